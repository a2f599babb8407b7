// The search for a point that placed objects offer, near the character, inside the camera's view
// cone and on a clear line: a small state machine that makes at most one line test per frame.
#include <array>
#include <bit>
#include <cmath>
#include <limits>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

constexpr uint32_t kProviderKey = 0x41000097;
constexpr uint32_t kSearchSlots = 4;
constexpr uint32_t kSlotSize = 8;        // {serial ID, point index}
constexpr uint32_t kSlotIndex = 4;
constexpr int32_t kNoPoint = -1;
constexpr float kDefaultRange = 15.0f;
constexpr uint32_t kRangeFlag = 1;
constexpr uint8_t kProviderExcluded = 1;
constexpr uint32_t kProviderExclusion = 548;  // byte of a point provider
constexpr uint32_t kSlotEnumerate = 122;
constexpr uint32_t kSlotPointAt = 123;
constexpr uint32_t kSearchMarginBits = 0x3A83126F;  // 0.001
constexpr uint32_t kStepTableEntries = 6;

// The caller turns 1 into 3. States 4 to 7 try slots 0 to 3, 8 and 9 pass without a line test, and
// 10 ends the search. A search with no clear line therefore takes seven calls from collecting to
// done.
constexpr int32_t kStateIdle = 1;
constexpr int32_t kStateCollect = 3;
constexpr int32_t kStateFirstTest = 4;
constexpr int32_t kStateEmpty = 8;
constexpr int32_t kStateLastTest = 9;
constexpr int32_t kStateDone = 10;

// The six step bodies by their offsets in the routine: the slot each prepares (-1 none) and the
// state it sets.
struct SearchStep {
  uint32_t offset;
  int32_t slot;
  int32_t next;
};
constexpr std::array<SearchStep, kStepTableEntries> kSearchSteps = {{
    {0x32, 0, 5}, {0x40, 1, 6}, {0x51, 2, 7}, {0x62, 3, 8}, {0x73, -1, 9}, {0x7F, -1, 10},
}};

float ps_f32(double v) { return static_cast<float>(v); }

// v normalised over x, y, z as the search does it (w takes K0 scaled alike). The difference and
// its normalisation stay on the x87 stack; the view direction is stored where it is passed on.
void ps_normalise(GuestContext& c, double v[4]) {
  // On either early return x, y and z stay unscaled and w is the zero constant, so a vector too
  // short to normalise is passed on with its own length.
  double k0 = ldf32(guest_data::FloatZero);
  double l2 = c.fprec_mul(v[0], v[0]);
  l2 = c.fprec_add(l2, c.fprec_mul(v[1], v[1]));
  l2 = c.fprec_add(l2, c.fprec_mul(v[2], v[2]));
  v[3] = k0;
  if (l2 < k0) return;
  double len = c.fprec_sqrt(l2);
  // The negated compare also sends a NaN length out here, before the division.
  if (!(len > static_cast<double>(ldf32(guest_data::NormaliseMinLength_2F03A0)))) return;
  // One reciprocal multiplies all three lanes. Three separate divisions would round differently
  // and change the resulting bits.
  double q = c.fprec_div(ldf32(guest_data::FloatOne), len);
  for (int i = 0; i < 3; ++i) v[i] = c.fprec_mul(v[i], q);
  v[3] = c.fprec_mul(k0, q);
}

uint32_t ps_slot(uint32_t self, uint32_t k) {
  return self + ThirteenModeObject::kSearchCandidates + k * kSlotSize;
}

}  // namespace

// thiscall (object, point, origin, direction, range, extra), pops 24 -> AL.
GUEST_FUNCTION(0x09E480, ThirteenModeObject_AcceptSearchPoint) {
  // The provider's exclusion bit is tested before any guest call, then the distance, then the
  // cone. The sixth argument counts towards the 24 popped bytes but is not read.
  uint32_t object = c.arg(0);
  uint32_t point = c.arg(1);
  uint32_t origin = c.arg(2);
  uint32_t direction = c.arg(3);
  float range = c.arg_f32(4);
  if ((ld8(object + kProviderExclusion) & kProviderExcluded) != 0) {
    c.set_al(0);
    c.ret(24);
    return;
  }
  c.icall_cdecl(site(1), guest_addr::DistanceSquaredFromActiveCharacter, point, 0.0f);
  double d2 = c.fpop();
  // Both limits are strict: with range 10 a squared distance of 100 is refused. Written as negated
  // compares, they refuse NaN as well.
  if (!(d2 < c.fprec(static_cast<double>(range) * range)) ||
      !(d2 > static_cast<double>(ldf32(guest_data::Float_3150A8)))) {
    c.set_al(0);
    c.ret(24);
    return;
  }
  GuestVec4 o{origin};
  GuestVec4 p{point};
  double v[4];
  // The offset runs from the point to the origin, and the caller's view direction is built just as
  // backwards (A minus B). With origin 0, point (0, 0, -10) and direction (0, 0, 1) the dot is +1;
  // reversing one of them alone would turn the cone round.
  for (uint32_t i = 0; i < 4; ++i) v[i] = c.fprec_sub(o.get(i), p.get(i));
  ps_normalise(c, v);
  GuestVec4 d{direction};
  double dot = c.fprec_mul(v[0], d.get(0));
  dot = c.fprec_add(dot, c.fprec_mul(v[1], d.get(1)));
  dot = c.fprec_add(dot, c.fprec_mul(v[2], d.get(2)));
  // The angle is measured from the axis to the cone's edge. An angle of 0.5 needs a dot above
  // 0.8776, and a point exactly on the edge is refused.
  c.set_al(dot > x87_step::fcos(c, ldf64(guest_data::OrbitElevationAngle)) ? 1 : 0);
  c.ret(24);
}

// thiscall (Vec4 origin, Vec4 direction, range), pops 36 -> EAX: the state after the step.
GUEST_FUNCTION(0x09E5F0, ThirteenModeObject_StepPointSearch) {
  uint32_t self = c.g_ecx;
  int32_t state = lds32(self + ThirteenModeObject::kSearchState);
  if (state == kStateCollect) {
    // A zero in the fourth argument starts the walk over the providers; the call at the end of the
    // loop passes the current object there to get the next one.
    c.icall_this(site(1), guest_addr::AssetManager_FindObjectByKeys, guest_data::AssetManager,
                 kProviderKey, SummonedObject::kAnyKey42, 0u, 0u);
    uint32_t object = c.g_eax;
    if (object == 0) {
      st32(self + ThirteenModeObject::kSearchState, static_cast<uint32_t>(kStateEmpty));
      c.g_eax = static_cast<uint32_t>(kStateEmpty);
      c.ret(36);
      return;
    }
    // The keys live for this call alone, while the slots in guest memory carry the candidates over
    // to the later test steps.
    std::array<float, kSearchSlots> keys;
    for (uint32_t k = 0; k < kSearchSlots; ++k) {
      // Serial 0 is what marks a slot as empty for the test steps; the index of -1 goes with it.
      st32(ps_slot(self, k), 0);
      st32(ps_slot(self, k) + kSlotIndex, static_cast<uint32_t>(kNoPoint));
      keys[k] = std::numeric_limits<float>::max();
    }
    st32(self + ThirteenModeObject::kSearchChosenSerial, 0);
    st32(self + ThirteenModeObject::kSearchChosenIndex, static_cast<uint32_t>(kNoPoint));
    // The arguments by address, taken while ESP is as on entry.
    float key = c.arg_f32(8);
    uint32_t origin = c.arg_addr(0);
    uint32_t direction = c.arg_addr(4);
    uint32_t range = c.arg_addr(8);
    GuestLocal point(c, 16, 4);
    GuestLocal index(c, 4, 4);
    while (object != 0) {
      uint32_t handle = 0;
      for (;;) {
        // The provider writes a point and its index and returns the handle for the next call, with
        // handle 0 both starting and ending the enumeration.
        c.vcall(site(2), object, kSlotEnumerate, point.addr(), index.addr(), handle);
        handle = c.g_eax;
        int32_t found = lds32(index.addr());
        // A provider may have no point to give, so the index is checked before the point buffer is
        // used.
        if (found == kNoPoint) break;
        c.icall_this(site(3), guest_addr::ThirteenModeObject_AcceptSearchPoint, self, object,
                     point.addr(), origin, direction, key, range);
        if (c.al() != 0) {
          for (uint32_t k = 0; k < kSearchSlots; ++k) {
            if (key < keys[k]) {
              // Shifting starts at the last slot so that no entry is overwritten before it has
              // been copied; the entry in slot 3 falls off.
              for (uint32_t m = kSearchSlots - 1; m > k; --m) {
                st32(ps_slot(self, m), ld32(ps_slot(self, m - 1)));
                st32(ps_slot(self, m) + kSlotIndex, ld32(ps_slot(self, m - 1) + kSlotIndex));
                keys[m] = keys[m - 1];
              }
              st32(ps_slot(self, k), ld32(object + RegisteredObject::kSerialId));
              st32(ps_slot(self, k) + kSlotIndex, static_cast<uint32_t>(found));
              keys[k] = key;
              // Without this break one point would go on to fill the remaining slots too.
              break;
            }
          }
        }
        // The last point arrives together with handle 0, so the handle is tested after the point
        // has been handled.
        if (handle == 0) break;
      }
      c.icall_this(site(4), guest_addr::AssetManager_FindObjectByKeys, guest_data::AssetManager,
                   kProviderKey, SummonedObject::kAnyKey42, object, 0u);
      object = c.g_eax;
    }
    // The locals go back in reverse order before the return, which needs the stack pointer as it
    // was on entry.
    index.release();
    point.release();
    st32(self + ThirteenModeObject::kSearchState, static_cast<uint32_t>(kStateFirstTest));
    c.g_eax = static_cast<uint32_t>(kStateFirstTest);
    c.ret(36);
    return;
  }
  if (state >= kStateFirstTest && state <= kStateLastTest) {
    // The state check above keeps the index within 0 to 5. State 5, for example, reads entry 1,
    // which is matched to a step by its address within the routine.
    uint32_t target = ld32(guest_data::ThirteenModeObject_StepPointSearch_JumpTable +
                           4 * static_cast<uint32_t>(state - kStateFirstTest));
    const SearchStep* step = nullptr;
    for (const SearchStep& s : kSearchSteps) {
      if (target == guest_addr::ThirteenModeObject_StepPointSearch + s.offset) step = &s;
    }
    // An entry that matches none of the six bodies is jumped to as guest code, along with the 36
    // argument bytes still to be popped.
    if (step == nullptr) {
      c.ijump(target, 36);
      return;
    }
    // The next state is stored before the test. An empty slot, an object that is gone or a blocked
    // line then needs no handling of its own to advance; a clear line overwrites it with the done
    // state.
    st32(self + ThirteenModeObject::kSearchState, static_cast<uint32_t>(step->next));
    if (step->slot >= 0) {
      uint32_t slot = ps_slot(self, static_cast<uint32_t>(step->slot));
      uint32_t id = ld32(slot);
      if (id != 0) {
        // The slot keeps a serial ID, not an address, because frames pass between collecting and
        // testing and the object may have gone by then.
        c.icall_this(site(5), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, id,
                     0u);
        uint32_t object = c.g_eax;
        if (object != 0) {
          GuestLocal p(c, 16, 4);
          GuestLocal scratch(c, 16, 4);
          // The position is asked for again by index, so the test uses where the point is now.
          c.vcall(site(6), object, kSlotPointAt, p.addr(), ld32(slot + kSlotIndex));
          GuestVec4 pv{p.addr()};
          // The line test takes the point raised by the half constant: a height of 1.0 is tested
          // at 1.5.
          pv.set(1, ps_f32(c.fprec(static_cast<double>(pv.get(1)) + ldf32(guest_data::FloatHalf))));
          GuestVec4 start{ld32(self + ThirteenModeObject::kSceneObject) + SceneObjectApi::kPosition};
          c.icall_cdecl(site(7), guest_addr::ClampToClearLine, pv.get(0), pv.get(1), pv.get(2),
                        pv.get(3), start.get(0), start.get(1), start.get(2), start.get(3),
                        scratch.addr(), std::bit_cast<float>(kSearchMarginBits));
          // AL of 0 means nothing blocks the line from the point to the object's own position.
          if (c.al() == 0) {
            st32(self + ThirteenModeObject::kSearchChosenSerial,
                 ld32(object + RegisteredObject::kSerialId));
            st32(self + ThirteenModeObject::kSearchChosenIndex, ld32(slot + kSlotIndex));
            st32(self + ThirteenModeObject::kSearchState, static_cast<uint32_t>(kStateDone));
          } else {
            // A blocked line clears the choice, so it can't be reported when the last state is
            // reached.
            st32(self + ThirteenModeObject::kSearchChosenSerial, 0);
            st32(self + ThirteenModeObject::kSearchChosenIndex, static_cast<uint32_t>(kNoPoint));
          }
        }
      }
    }
  }
  // Read back from memory, since a clear line may have replaced the table's next state. A state
  // outside 3 to 9 is returned unchanged.
  c.g_eax = ld32(self + ThirteenModeObject::kSearchState);
  c.ret(36);
}

// thiscall -> EAX: the object whose point was chosen when a search finishes this frame, else 0.
GUEST_FUNCTION(0x09EA90, ThirteenModeObject_SearchPointInView) {
  uint32_t self = c.g_ecx;
  uint32_t camera = ld32(ld32(guest_data::CameraOwnerPtr) + CameraOwner::kCurrent);
  GuestVec4 o{camera + CompanionCamera::kPointA};
  GuestVec4 b{camera + CompanionCamera::kPointB};
  double v[4];
  for (uint32_t i = 0; i < 4; ++i) v[i] = c.fprec_sub(o.get(i), b.get(i));
  ps_normalise(c, v);
  // An idle search starts collecting within this same call.
  if (lds32(self + ThirteenModeObject::kSearchState) == kStateIdle) {
    st32(self + ThirteenModeObject::kSearchState, static_cast<uint32_t>(kStateCollect));
  }
  // The step uses the range while collecting, so a change made during the test steps has no effect
  // until the next search.
  float range = (ld8(self + ThirteenModeObject::kSearchFlags) & kRangeFlag) != 0
                    ? ldf32(self + ThirteenModeObject::kSearchRange)
                    : kDefaultRange;
  c.icall_this(site(1), guest_addr::ThirteenModeObject_StepPointSearch, self, o.get(0), o.get(1),
               o.get(2), o.get(3), ps_f32(v[0]), ps_f32(v[1]), ps_f32(v[2]), ps_f32(v[3]), range);
  uint32_t result = 0;
  if (static_cast<int32_t>(c.g_eax) == kStateDone) {
    // Going back to idle at once means the next call begins a new search, so a chosen object is
    // reported by one call per search.
    st32(self + ThirteenModeObject::kSearchState, static_cast<uint32_t>(kStateIdle));
    uint32_t chosen = ld32(self + ThirteenModeObject::kSearchChosenSerial);
    if (chosen != 0) {
      c.icall_this(site(2), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
                   chosen, 0u);
      result = c.g_eax;
    }
  }
  c.g_eax = result;
  c.ret(0);
}
