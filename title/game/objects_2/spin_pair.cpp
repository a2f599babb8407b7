// The spin-pair holder: reset, binding of the pairs from its resource slots, placement on the
// anchors, the spin, the step reset and the clearing of the arrangement. The title reads B's scene
// object without a test where it only tests A; a slot with A and no B leaves B alone here.
#include "title/game/objects_2/spin_pair.h"

#include "runtime/core/guest.h"
#include "title/game/objects_2/objects_2.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_7.h"

namespace {

// The six 32-byte slots run from +1024 up to +1216, where the level word begins, so an index of 6
// would already address the level.
uint32_t spin_slot(uint32_t self, uint32_t i) { return self + SpinPairHolder::kSlots + i * SpinPairSlot::kSize; }

// Reads through the object without a test, so callers must rule out zero first.
uint32_t spin_scene(uint32_t object) { return ld32(object + RegisteredObject::kSceneObject); }

// Clears the shown bit and keeps the other flag bits. Zero is accepted, which lets callers pass a
// slot's B without testing it.
void spin_disable(uint32_t object) {
  if (object == 0) return;
  uint32_t scene = spin_scene(object);
  st8(scene + SpinPairHolder::kSceneFlags, ld8(scene + SpinPairHolder::kSceneFlags) & ~Objects2Scene::kShown);
}

}  // namespace

// EAX = 2 (continues in ReturnTwo).
GUEST_FUNCTION(0x47640, SpinPairHolderObject_Reset) {
  // Brings every slot to the empty state and gives it a default increment and a random limit. The
  // old A and B are dropped without being hidden, so BindPairs has to run before the slots can be
  // used again.
  uint32_t self = c.g_ecx;
  st32(self + SpinPairHolder::kWord1020, 0);
  st32(self + SpinPairHolder::kLevel, 0);
  for (uint32_t i = 0; i < SpinPairHolder::kSlotCount; ++i) {
    uint32_t s = spin_slot(self, i);
    st32(s + SpinPairSlot::kA, 0);
    st32(s + SpinPairSlot::kB, 0);
    st32(s + SpinPairSlot::kAnchor, 0);
    st32(s + SpinPairSlot::kHeight, 0);
    st8(s + SpinPairSlot::kActive, 0);
    st32(s + SpinPairSlot::kRate, 0);
    c.icall_this(site(1 + i), guest_addr::Random_Float, guest_data::GameRandomSeed);
    // The draw comes back on the x87 stack and must be popped in each pass to keep that stack
    // balanced over the six calls.
    double r = c.fpop();
    st32(s + SpinPairSlot::kIncrement, SpinPairHolder::kIncrementBits);
    // The sum stays at the precision of the current control word, and the product is narrowed to a
    // float at the store. With constants 1 and 0.5, a draw of 0.25 gives a limit of 0.625.
    double sum = c.fprec_add(static_cast<double>(ldf32(guest_data::FloatOne)), r);
    stf32(s + SpinPairSlot::kLimit, static_cast<float>(c.fprec(static_cast<double>(ldf32(guest_data::Float_2F7768)) * sum)));
  }
  c.ijump(guest_addr::ReturnTwo);
}

// EAX = 2.
GUEST_FUNCTION(0x48320, SpinPairHolderObject_BindPairs) {
  // Fills each slot from a chain: resource i of the holder is A, and a resource of A is B. Anchor,
  // height, active byte and spin values are not touched.
  uint32_t self = c.g_ecx;
  for (uint32_t i = 0; i < SpinPairHolder::kSlotCount; ++i) {
    uint32_t s = spin_slot(self, i);
    // The two calls of pass i use sites 1 + 2i and 2 + 2i, so all twelve call sites stay distinct.
    c.icall_this(site(1 + 2 * i), guest_addr::RegisteredObject_GetResourceData, self, i, 1u);
    uint32_t a = c.g_eax;
    st32(s + SpinPairSlot::kA, a);
    if (a != 0) {
      c.icall_this(site(2 + 2 * i), guest_addr::RegisteredObject_GetResourceDataLoaded, a, 1u);
      st32(s + SpinPairSlot::kB, c.g_eax);
    }
    // When A was not found, B still holds whatever the slot had before, so the else branch must
    // clear both words. A slot therefore ends with a full pair or with none.
    if (ld32(s + SpinPairSlot::kA) != 0 && ld32(s + SpinPairSlot::kB) != 0) {
      // A bound pair starts hidden; ArrangePairs shows the ones it puts to use.
      spin_disable(ld32(s + SpinPairSlot::kA));
      spin_disable(ld32(s + SpinPairSlot::kB));
    } else {
      st32(s + SpinPairSlot::kA, 0);
      st32(s + SpinPairSlot::kB, 0);
    }
  }
  c.g_eax = 2;
  c.ret(0);
}

// Puts the ramp step of each active pair back to 0.1, from where SpinPairs raises it again. The
// active byte must be exactly 1 here, while PlacePairs and SpinPairs accept any nonzero value.
GUEST_FUNCTION(0x476B0, SpinPairHolderObject_ResetPairSteps) {
  uint32_t self = c.g_ecx;
  for (uint32_t i = 0; i < SpinPairHolder::kSlotCount; ++i) {
    uint32_t s = spin_slot(self, i);
    uint32_t a = ld32(s + SpinPairSlot::kA);
    if (ld8(s + SpinPairSlot::kActive) != 1 || a == 0) continue;
    st32(a + SpinPairHolder::kRampStep, SpinPairHolder::kStepBits);
    uint32_t b = ld32(s + SpinPairSlot::kB);
    if (b != 0) st32(b + SpinPairHolder::kRampStep, SpinPairHolder::kStepBits);
  }
  c.ret(0);
}

// Moves both objects of each active slot to the anchor's position, raised by the slot's height.
// Slots without an anchor are skipped, which is the state ClearPairs leaves.
GUEST_FUNCTION(0x477A0, SpinPairHolderObject_PlacePairs) {
  uint32_t self = c.g_ecx;
  for (uint32_t i = 0; i < SpinPairHolder::kSlotCount; ++i) {
    uint32_t s = spin_slot(self, i);
    uint32_t a = ld32(s + SpinPairSlot::kA);
    uint32_t anchor = ld32(s + SpinPairSlot::kAnchor);
    if (ld8(s + SpinPairSlot::kActive) == 0 || a == 0 || anchor == 0) continue;
    uint32_t p = spin_scene(anchor) + SceneObjectApi::kPosition;
    // Worked out once per slot, so A and B get the identical height: an anchor at 2 with slot
    // height 0.5 puts both at 2.5.
    float y = static_cast<float>(c.fprec(static_cast<double>(ldf32(s + SpinPairSlot::kHeight)) + ldf32(p + Vec4::kY)));
    for (uint32_t object : {a, ld32(s + SpinPairSlot::kB)}) {
      if (object == 0) continue;
      uint32_t scene = spin_scene(object);
      uint32_t at = scene + SceneObjectApi::kPosition;
      st32(at + Vec4::kX, ld32(p + Vec4::kX));
      stf32(at + Vec4::kY, y);
      st32(at + Vec4::kZ, ld32(p + Vec4::kZ));
      st32(at + Vec4::kW, ld32(p + Vec4::kW));
      // Every change of position or yaw in these routines is followed by zeroing this byte; new
      // code that moves an object here should keep to that.
      st8(scene + SceneObjectApi::kWorldValid, 0);
    }
  }
  c.ret(0);
}

// Advances each active pair by one step: the rate grows up to the slot's limit, the rate turns A,
// B is set half a turn from A, and the ramp step of both climbs to a cap.
GUEST_FUNCTION(0x47B90, SpinPairHolderObject_SpinPairs) {
  uint32_t self = c.g_ecx;
  double k3 = ldf32(guest_data::Float_2FC2A4);
  double k4 = ldf32(guest_data::FloatMinusPi);
  double k5 = ldf32(guest_data::FloatPi);
  double k6 = ldf32(guest_data::Float_2F1A28);
  for (uint32_t i = 0; i < SpinPairHolder::kSlotCount; ++i) {
    uint32_t s = spin_slot(self, i);
    uint32_t a = ld32(s + SpinPairSlot::kA);
    if (ld8(s + SpinPairSlot::kActive) == 0 || a == 0) continue;
    uint32_t b = ld32(s + SpinPairSlot::kB);
    uint32_t a_scene = spin_scene(a);
    double yaw = ldf32(a_scene + SpinPairHolder::kSceneYaw);
    double sum = c.fprec(static_cast<double>(ldf32(s + SpinPairSlot::kRate)) + k3);
    stf32(s + SpinPairSlot::kRate, static_cast<float>(sum));
    // The comparison uses the sum before it is narrowed to a float. The rate is then read back
    // from the slot, so the yaw uses the stored value, or the limit itself once that is reached.
    if (sum >= static_cast<double>(ldf32(s + SpinPairSlot::kLimit))) st32(s + SpinPairSlot::kRate, ld32(s + SpinPairSlot::kLimit));
    double v = ldf32(s + SpinPairSlot::kRate);
    double y = c.fprec(v + yaw);
    // Falling below -pi restarts from v + pi without the old yaw. The next test sees that new
    // value, so a positive v goes on to -pi, while a negative v stays just under pi.
    if (y < k4) y = c.fprec(v + k5);
    if (y > k5) y = k4;
    stf32(a_scene + SpinPairHolder::kSceneYaw, static_cast<float>(y));
    st8(a_scene + SceneObjectApi::kWorldValid, 0);
    if (b != 0) {
      uint32_t b_scene = spin_scene(b);
      // B's angle is not wrapped, so it can pass pi: a yaw of 2 for A gives about 5.14 for B.
      stf32(b_scene + SpinPairHolder::kSceneYaw, static_cast<float>(c.fprec(k5 + y)));
      st8(b_scene + SceneObjectApi::kWorldValid, 0);
    }
    // The new step comes from A's value alone and is copied to B, so the two can't drift apart.
    // From the reset value 0.1 with the default increment 0.25, the first call gives 0.35 unless
    // the cap is lower.
    double step = c.fprec(static_cast<double>(ldf32(a + SpinPairHolder::kRampStep)) + ldf32(s + SpinPairSlot::kIncrement));
    if (step > k6) step = k6;
    stf32(a + SpinPairHolder::kRampStep, static_cast<float>(step));
    if (b != 0) stf32(b + SpinPairHolder::kRampStep, static_cast<float>(step));
  }
  c.ret(0);
}

// Ends an arrangement by hiding the pairs and dropping anchor, height and active byte. The
// bindings to A and B stay, so ArrangePairs can follow without another BindPairs; rate, limit and
// increment stay too.
GUEST_FUNCTION(0x48A50, SpinPairHolderObject_ClearPairs) {
  uint32_t self = c.g_ecx;
  for (uint32_t i = 0; i < SpinPairHolder::kSlotCount; ++i) {
    uint32_t s = spin_slot(self, i);
    if (ld32(s + SpinPairSlot::kA) != 0) {
      spin_disable(ld32(s + SpinPairSlot::kA));
      spin_disable(ld32(s + SpinPairSlot::kB));
    }
    st32(s + SpinPairSlot::kAnchor, 0);
    st32(s + SpinPairSlot::kHeight, 0);
    st8(s + SpinPairSlot::kActive, 0);
  }
  c.ret(0);
}

namespace {

// Fills `count` slots from `first` with heights H, 2H, ..., the anchor and the active byte.
void spin_fill_group(GuestContext& c, uint32_t self, uint32_t first, uint32_t count, uint32_t anchor) {
  // Heights start at one step and restart with each call: with a step of 2, three slots get 2, 4
  // and 6. The second loop condition stops at the last slot whatever the count.
  double step = ldf32(guest_data::FloatTwo);
  double h = step;
  for (uint32_t i = first; i < first + count && i < SpinPairHolder::kSlotCount; ++i) {
    uint32_t s = spin_slot(self, i);
    stf32(s + SpinPairSlot::kHeight, static_cast<float>(h));
    h = c.fprec(step + h);
    st8(s + SpinPairSlot::kActive, 1);
    st32(s + SpinPairSlot::kAnchor, anchor);
  }
}

// Sets the shown bit through a 16-bit access, where spin_disable uses a byte; both keep the other
// bits.
void spin_enable(uint32_t object) {
  if (object == 0) return;
  uint32_t scene = spin_scene(object);
  st16(scene + SpinPairHolder::kSceneFlags, ld16(scene + SpinPairHolder::kSceneFlags) | Objects2Scene::kShown);
  st8(scene + SceneObjectApi::kWorldValid, 0);
}

}  // namespace

// (flags, count, anchor1, anchor2, anchor3), pops 20. Bits 31, 30 and 29 of flags select the
// anchors; the level and the clamped count pick the pair count and the spin limit from the title's
// tables. A pair count above the holder's six slots fills the six (the title would write past
// them).
GUEST_FUNCTION(0x48390, SpinPairHolderObject_ArrangePairs) {
  // Chooses how many slots each selected anchor gets, marks those slots, then shows and primes
  // them. Slots marked by an earlier call are not cleared here, so ClearPairs must come first when
  // the new layout may use fewer or different slots.
  uint32_t self = c.g_ecx;
  uint32_t flags = c.arg(0);
  int32_t n = static_cast<int32_t>(c.arg(1));
  const uint32_t anchors[3] = {c.arg(2), c.arg(3), c.arg(4)};
  const bool group[3] = {(flags & (1u << 31)) != 0, (flags & (1u << 30)) != 0, (flags & (1u << 29)) != 0};
  int k = group[0] + group[1] + group[2];
  if (n < 1) n = 1;
  if (n > 2) n = 2;
  int32_t level = lds32(self + SpinPairHolder::kLevel);
  // Each level owns two neighbouring entries, one for each clamped count: level 0 uses 1 and 2,
  // level 1 uses 3 and 4. The same index serves the count and the limit table.
  uint32_t t = static_cast<uint32_t>(2 * level + n);
  int32_t pairs = lds32(guest_data::SpinPairCountTable + 4 * t);
  // With no anchor selected the call leaves before the final pass, so an arrangement already shown
  // stays as it is.
  if (k == 0) return c.ret(20);
  if (k == 1) {
    // This guard keeps a negative table value from turning into a huge unsigned count in the cast
    // below.
    if (pairs >= 1) {
      uint32_t anchor = group[0] ? anchors[0] : group[1] ? anchors[1] : anchors[2];
      // A single group fills slots from 0 without gaps, unlike the fixed two slots per group used
      // further down.
      spin_fill_group(c, self, 0, static_cast<uint32_t>(pairs), anchor);
    }
  } else {
    uint32_t counts[3] = {0, 0, 0};
    if (k == 3) {
      // Drawn for every three-group call, even where the count makes no use of it, so the
      // generator advances the same way each time.
      c.icall_this(site(1), guest_addr::Random_Int, guest_data::GameRandomSeed);
      uint32_t m = c.g_eax % 3;
      if (pairs <= 3) {
        counts[0] = counts[1] = counts[2] = 1;
      } else if (pairs == 4) {
        counts[0] = counts[1] = counts[2] = 1;
        // The drawn group takes the odd one out: the extra pair when there are four, the missing
        // one when there are five. A draw of 7 picks group 1.
        counts[m] = 2;
      } else if (pairs == 5) {
        counts[0] = counts[1] = counts[2] = 2;
        counts[m] = 1;
      } else {
        counts[0] = counts[1] = counts[2] = 2;
      }
    } else {
      // Two groups get one pair each unless the table says exactly three, so a count of 4 still
      // places two.
      uint32_t a = 1, b = 1;
      if (pairs == 3) {
        c.icall_this(site(2), guest_addr::Random_Int, guest_data::GameRandomSeed);
        if ((c.g_eax & 1) == 0) {
          a = 2;
        } else {
          b = 2;
        }
      }
      bool first = true;
      for (int j = 0; j < 3; ++j) {
        if (!group[j]) continue;
        // The first selected group in anchor order takes a, the other b. With bits 31 and 29 set
        // and an odd draw, the counts become 1, 0, 2.
        counts[j] = first ? a : b;
        first = false;
      }
    }
    for (uint32_t j = 0; j < 3; ++j) {
      // Group j owns slots 2j and 2j + 1; no count exceeds 2, so groups can't overwrite each
      // other.
      if (counts[j] > 0) spin_fill_group(c, self, 2 * j, counts[j], anchors[j]);
    }
  }
  double k7 = ldf32(guest_data::FloatOneAndHalf);
  double k8 = ldf32(guest_data::Float_2FC2A8);
  // Covers all six slots, not just those filled above, so that pairs outside the layout are
  // hidden.
  for (uint32_t i = 0; i < SpinPairHolder::kSlotCount; ++i) {
    uint32_t s = spin_slot(self, i);
    uint32_t a = ld32(s + SpinPairSlot::kA);
    uint32_t b = ld32(s + SpinPairSlot::kB);
    if (ld8(s + SpinPairSlot::kActive) == 1 && a != 0) {
      spin_enable(a);
      spin_enable(b);
      st32(a + SpinPairHolder::kRampStep, SpinPairHolder::kStepBits);
      if (b != 0) st32(b + SpinPairHolder::kRampStep, SpinPairHolder::kStepBits);
      double inc = c.fprec(
          c.fprec_add(c.fprec_mul(k7, static_cast<double>(level)), static_cast<double>(n)) * k8);
      stf32(s + SpinPairSlot::kIncrement, static_cast<float>(inc));
      // The table's limit replaces the random one from Reset. The rate is not written, so a pair
      // that was already turning goes on from its present rate.
      st32(s + SpinPairSlot::kLimit, ld32(guest_data::SpinPairLimitTable + 4 * t));
    } else {
      spin_disable(a);
      spin_disable(b);
    }
  }
  c.ret(20);
}
