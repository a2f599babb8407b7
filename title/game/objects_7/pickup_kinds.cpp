// The pick-up kinds: initialisation, collection on contact, the collection point, the model
// set-ups, the collect tests and the collect effects on the game-progress record, the gauge, the
// character and the screen.
#include <bit>

#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_7/pickup.h"
#include "title/game/progress_flags/progress_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_objects_1.h"

namespace {

namespace Pick = PickupObject;
namespace Progress = GameProgressRecord;

// Pickup_Init passes these three values, with a zero in third place, to
// GameObject_EnsureAttachment. The type 0x0100000D is also the one the spinning set-ups attach
// with.
constexpr uint32_t kPickupEnsureOptions = 4;
constexpr uint32_t kPickupEnsureParam = 0x0200005Fu;
constexpr uint32_t kPickupEnsureType = 0x0100000Du;
constexpr uint32_t kPickupGaugeSound = 0x1AF00099u;
// Pickup_FillGauge adds this when the node is absent or its amount is below 1.
constexpr int32_t kPickupGaugeDefault = 32;
constexpr int32_t kPickupGaugeFull = 160;
// Bit 18 is 0x40000. Pickup_SetDerivedBit40000 sets it and Pickup_TestDerivedBit40000 refuses once
// it is set.
constexpr uint32_t kPickupDerivedBit = 1u << 18;
constexpr int32_t kPickupWord80Limit = 5;
constexpr int32_t kPickupWord82Limit = 12;
constexpr int32_t kPickupWord84Limit = 10;
constexpr uint32_t kContactMark = 2;

// The answer may be 0 for a pick-up without a resource node, so callers check it before reading an
// amount or flags through it.
uint32_t pickup_node(uint32_t self) { return ld32(self + RegisteredObject::kResourceNode); }

// Flags are ORed in and nothing here clears any, so bits from an earlier set-up stay until another
// writer removes them.
void pickup_set_flags(uint32_t self, uint32_t set) { st32(self + Pick::kFlags, ld32(self + Pick::kFlags) | set); }

// One model attach: 2 on success, -1 when no item came back.
bool pickup_attach(GuestContext& c, uint32_t ret, uint32_t self, uint32_t variant, uint32_t type) {
  // The callee leaves the item in EAX and the object goes in ECX, so callers copy self out of ECX
  // before coming here.
  c.icall_this(ret, guest_addr::GameObject_AttachModelById, self, variant, type);
  return c.g_eax != 0;
}

// This also performs the guest return, so it must be the last guest action of a function and the
// caller has to leave straight after it.
void pickup_result(GuestContext& c, bool ok) {
  c.g_eax = ok ? 2u : 0xFFFFFFFFu;
  c.ret(0);
}

// The spinning set-up shared by six kinds.
void pickup_spin_setup(GuestContext& c, GuestSite site, uint32_t variant) {
  uint32_t self = c.g_ecx;
  // A failed attach leaves before the flag, the random draw and the record call, so a refused kind
  // has neither changed the pick-up nor advanced the random seed.
  if (!pickup_attach(c, site(1), self, variant, 0x0100000Du)) {
    pickup_result(c, false);
    return;
  }
  pickup_set_flags(self, PickupFlags::kSpin);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  c.icall_this(site(2), guest_addr::Random_Float, guest_data::GameRandomSeed);
  // The random value comes back on the x87 stack and has to be popped exactly once to keep that
  // stack level.
  double r = c.fpop();
  // The start angle is the draw times the constant, so a draw of 0.5 with a constant of 10 gives
  // 5. Pickups set up together therefore need not turn in step.
  stf32(scene + SceneNode::kRotation + Vec4::kY, static_cast<float>(c.fprec_mul(r, ldf32(guest_data::Float_2F1A40))));
  st8(scene + SceneNode::kWorldValid, 0);
  // The lift is added to the current height, so running the set-up twice on one scene object would
  // raise it twice. The valid byte is cleared after each direct write to the node.
  stf32(scene + SceneNode::kPosition + Vec4::kY,
        static_cast<float>(c.fprec_add(ldf32(scene + SceneNode::kPosition + Vec4::kY), ldf32(guest_data::FloatOneAndHalf))));
  st8(scene + SceneNode::kWorldValid, 0);
  // The slot receives the address of the record inside the pick-up, not a copy of it.
  c.vcall(site(3), self, Pick::kSlotRecord, self + Pick::kRecord);
  pickup_result(c, true);
}

// The record goes in ECX and the step of 1 is the single argument. No cap is applied here; that is
// left to the adder passed in.
void pickup_counter(GuestContext& c, uint32_t ret, uint32_t adder) {
  c.icall_this(ret, adder, guest_data::GameProgressRecord, 1u);
  c.ret(0);
}

// Counter tests: the character's kind first (0 = none needed), then not full.
void pickup_counter_test(GuestContext& c, uint32_t counter, uint32_t max, bool wide, uint32_t kinds) {
  bool ok = true;
  if (kinds != 0) {
    uint32_t character = ld32(guest_data::ActiveCharacter);
    uint32_t kind = character != 0 ? ld32(character + PickupProgress::kCharacterKind) : 0;
    // Bit n of the mask admits kind n. With 0x182, kind 7 shifts down to 3 and passes, while kind
    // 3 shifts down to 0x30 and fails. The bound of 32 comes first because a wider shift is
    // undefined in C++.
    ok = character != 0 && kind < 32 && ((kinds >> kind) & 1u) != 0;
  }
  if (ok) {
    uint32_t rec = guest_data::GameProgressRecord;
    // The test is for inequality, not for less-than: 9 of 9 is refused, but a counter of 10 with a
    // maximum of 9 still passes.
    ok = wide ? ld16(rec + counter) != ld16(rec + max) : ld8(rec + counter) != ld8(rec + max);
  }
  c.set_al(ok ? 1 : 0);
  c.ret(0);
}

constexpr uint32_t kKinds178 = (1u << 1) | (1u << 7) | (1u << 8);
constexpr uint32_t kKind2 = 1u << 2;

// A missing node, a zero or a negative amount all count as 1, so a collected pick-up adds at least
// one.
int32_t pickup_amount_52(uint32_t self) {
  uint32_t node = pickup_node(self);
  int32_t v = node != 0 ? static_cast<int32_t>(ld32(node + PickupNode::kAmount)) : 0;
  return v >= 1 ? v : 1;
}

// The same rule as pickup_amount_52 for the second amount. This reads the word as an integer,
// whereas Pickup_AddProgressFloat72 reads the same field as a float, so its meaning depends on the
// kind.
int32_t pickup_amount_56(uint32_t self) {
  uint32_t node = pickup_node(self);
  int32_t v = node != 0 ? static_cast<int32_t>(ld32(node + PickupNode::kSecondAmount)) : 0;
  return v > 0 ? v : 1;
}

}  // namespace

// EAX = 2, or -1 when the pick-up refuses.
GUEST_FUNCTION(0x915C0, Pickup_Init) {
  uint32_t self = c.g_ecx;
  uint32_t node = pickup_node(self);
  if (node != 0) {
    // The placement flags are added to those already held, so a repeated initialisation keeps the
    // earlier bits and the refusal below can be met by bits from two calls.
    pickup_set_flags(self, ld32(node + PickupNode::kPlacementFlags));
    // Only a pick-up with a node is put to rest here; without one the state it already has is
    // kept.
    st32(self + Pick::kState, Pick::kStateRest);
    uint32_t f = ld32(self + Pick::kFlags);
    if ((f & PickupFlags::kRefuseA) != 0 && (f & PickupFlags::kFinished) != 0) {
      pickup_result(c, false);
      return;
    }
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene == 0) {
    pickup_result(c, false);
    return;
  }
  // The default is stored before slot 41 runs, so a radius written by that slot would stand.
  stf32(self + Pick::kRadius, Pick::kRadiusDefault);
  c.vcall(site(1), self, Pick::kSlot41);
  // Only -1 is a refusal; zero, for example, is accepted. The two bytes, the group mask and the
  // attachment below are left untouched when the slot refuses.
  if (c.g_eax == 0xFFFFFFFFu) {
    pickup_result(c, false);
    return;
  }
  st8(self + Pick::kDisabled, 0);
  st8(self + Pick::kFaded, 0);
  c.icall_this(site(2), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, Pick::kGroupMask);
  c.icall_this(site(3), guest_addr::GameObject_EnsureAttachment, self, kPickupEnsureOptions, 0u, kPickupEnsureParam,
               kPickupEnsureType);
  pickup_result(c, true);
}

GUEST_FUNCTION(0x913E0, Pickup_MarkContactIfCollectable) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  uint32_t state = ld32(self + Pick::kState);
  bool ok = false;
  // The range runs from the first appear state up to attraction. In flight, or once collection has
  // begun, the slot is not asked at all.
  if (state >= Pick::kStateAppear1 && state <= Pick::kStateAttract) {
    c.vcall(site(1), self, Pick::kSlotTest);
    // A pick-up with the attraction flag is refused even when its test passes, because
    // Pickup_Update brings it to the collect state by itself. The flag lies in the low byte, so a
    // byte read is enough.
    ok = c.al() != 0 && (ld8(self + Pick::kFlags) & PickupFlags::kAttract) == 0;
  }
  // The mark is ORed in so that other marks in the contact record survive.
  if (ok) st32(record + PickupContact::kMarks, ld32(record + PickupContact::kMarks) | kContactMark);
  c.set_al(ok ? 1 : 0);
  c.ret(4);
}

// Only the state changes here. The effect slot runs when Pickup_Update next handles the collect
// state. The single argument is popped without being read.
GUEST_FUNCTION(0x91420, Pickup_StartCollect) {
  st32(c.g_ecx + Pick::kState, Pick::kStateCollect);
  c.g_eax = 0;
  c.ret(4);
}

// ECX is the record pool and the argument is the address that receives all four components.
// Pickup_Update uses the point as the target of the attraction hop.
GUEST_FUNCTION(0x91590, RecordPool_GetCollectPoint) {
  uint32_t out = c.arg(0);
  GuestVec4{out}.copy_from(GuestVec4{c.g_ecx + RecordPoolCollect::kPoint});
  c.ret(4);
}

GUEST_FUNCTION(0x91500, Pickup_StartCharacterTimer) {
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (character == 0) {
    c.ret(0);
    return;
  }
  c.g_ecx = character;
  // This is a tail jump: the character replaces the pick-up in ECX and the target returns to this
  // function's caller, so there must be no return of our own after it.
  c.ijump(guest_addr::CharacterB_SetFlag4860Countdown600);
}

GUEST_FUNCTION(0x91430, Pickup_AttachModel040000E5) {
  uint32_t self = c.g_ecx;
  if (pickup_attach(c, site(1), self, 0x040000E5u, 0x0100008Au)) {
    pickup_result(c, true);
    return;
  }
  // The second type is tried only when the first gives no item, and only this fallback sets the
  // attraction flag.
  bool ok = pickup_attach(c, site(2), self, 0x040000E5u, 0x01000012u);
  if (ok) pickup_set_flags(self, PickupFlags::kAttract);
  pickup_result(c, ok);
}

GUEST_FUNCTION(0x91480, Pickup_AttachModel040000E6) {
  uint32_t self = c.g_ecx;
  bool ok = pickup_attach(c, site(1), self, 0x040000E6u, 0x01000012u);
  if (ok) pickup_set_flags(self, PickupFlags::kAttract);
  pickup_result(c, ok);
}

GUEST_FUNCTION(0x914B0, Pickup_AttachModel0400017F) {
  uint32_t self = c.g_ecx;
  bool ok = pickup_attach(c, site(1), self, 0x0400017Fu, 0x0100000Du);
  if (ok) {
    pickup_set_flags(self, PickupFlags::kAttract);
    // The flag is already set when the slot is called, and a failed attach skips both.
    c.vcall(site(2), self, Pick::kSlotRecord, self + Pick::kRecord);
  }
  pickup_result(c, ok);
}

GUEST_FUNCTION(0x91510, Pickup_AttachModel040001BA) {
  pickup_result(c, pickup_attach(c, site(1), c.g_ecx, 0x040001BAu, 0x01000088u));
}

GUEST_FUNCTION(0x91A50, Pickup_AttachModel020001B1) {
  uint32_t self = c.g_ecx;
  bool ok = pickup_attach(c, site(1), self, 0x020001B1u, 0x0100000Du);
  if (ok) {
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    // Raises the model from its current height, as the spinning set-ups do, but without a spin
    // flag, a random angle or a record call.
    stf32(scene + SceneNode::kPosition + Vec4::kY,
          static_cast<float>(c.fprec_add(ldf32(scene + SceneNode::kPosition + Vec4::kY), ldf32(guest_data::FloatOneAndHalf))));
    st8(scene + SceneNode::kWorldValid, 0);
  }
  pickup_result(c, ok);
}

GUEST_FUNCTION(0x91B10, Pickup_AttachModel040000E4) {
  uint32_t self = c.g_ecx;
  bool ok = pickup_attach(c, site(1), self, 0x040000E4u, 0x01000012u);
  if (ok) pickup_set_flags(self, PickupFlags::kAttract);
  pickup_result(c, ok);
}

GUEST_FUNCTION(0x91BE0, Pickup_AttachModel040001EC) {
  uint32_t self = c.g_ecx;
  bool ok = pickup_attach(c, site(1), self, 0x040001ECu, 0x01000012u);
  if (ok) pickup_set_flags(self, PickupFlags::kAttract);
  pickup_result(c, ok);
}

// Each of the six hands on its own site object, so the calls inside the shared set-up are still
// made from that function's sites.
GUEST_FUNCTION(0x91D30, Pickup_AttachSpinModel02000077) { pickup_spin_setup(c, site, 0x02000077u); }
GUEST_FUNCTION(0x91E20, Pickup_AttachSpinModel020002C6) { pickup_spin_setup(c, site, 0x020002C6u); }
GUEST_FUNCTION(0x91F10, Pickup_AttachSpinModel020000A1) { pickup_spin_setup(c, site, 0x020000A1u); }
GUEST_FUNCTION(0x92000, Pickup_AttachSpinModel02000114) { pickup_spin_setup(c, site, 0x02000114u); }
GUEST_FUNCTION(0x920F0, Pickup_AttachSpinModel020000A7) { pickup_spin_setup(c, site, 0x020000A7u); }
GUEST_FUNCTION(0x921E0, Pickup_AttachSpinModel0200014C) { pickup_spin_setup(c, site, 0x0200014Cu); }

GUEST_FUNCTION(0x92A00, Pickup_AttachModel040000E7) {
  uint32_t self = c.g_ecx;
  uint32_t node = pickup_node(self);
  // Only an amount of exactly 2 selects 0x040000E8; a missing node or any other amount gives
  // 0x040000E7.
  uint32_t variant = (node != 0 && ld32(node + PickupNode::kAmount) == 2) ? 0x040000E8u : 0x040000E7u;
  pickup_result(c, pickup_attach(c, site(1), self, variant, 0x0100008Au));
}

GUEST_FUNCTION(0x91580, Pickup_IncrementCounter16) { pickup_counter(c, site(1), guest_addr::GameProgress_AddCapped8_16); }
GUEST_FUNCTION(0x91530, Pickup_IncrementCounter20) { pickup_counter(c, site(1), guest_addr::GameProgress_AddCapped8_20); }
GUEST_FUNCTION(0x91550, Pickup_IncrementCounter24) { pickup_counter(c, site(1), guest_addr::GameProgress_AddCapped8_24); }
GUEST_FUNCTION(0x91560, Pickup_IncrementCounter28) { pickup_counter(c, site(1), guest_addr::GameProgress_AddCapped8_28); }
GUEST_FUNCTION(0x91570, Pickup_IncrementCounter32) { pickup_counter(c, site(1), guest_addr::GameProgress_AddCapped8_32); }
// The one counter here that uses the 16-bit adder; its test likewise compares 16-bit words.
GUEST_FUNCTION(0x91540, Pickup_IncrementCounter36) { pickup_counter(c, site(1), guest_addr::GameProgress_AddCapped16); }

GUEST_FUNCTION(0x91DB0, Pickup_TestCounter20) {
  pickup_counter_test(c, Progress::kGroupB + CappedCounter8::kCounter, Progress::kGroupB + CappedCounter8::kMax, false, kKinds178);
}
GUEST_FUNCTION(0x91F90, Pickup_TestCounter24) {
  pickup_counter_test(c, Progress::kGroupC + CappedCounter8::kCounter, Progress::kGroupC + CappedCounter8::kMax, false, kKinds178);
}
GUEST_FUNCTION(0x92080, Pickup_TestCounter28) {
  pickup_counter_test(c, Progress::kGroupD + CappedCounter8::kCounter, Progress::kGroupD + CappedCounter8::kMax, false, kKinds178);
}
GUEST_FUNCTION(0x92170, Pickup_TestCounter32) {
  pickup_counter_test(c, Progress::kGroupE + CappedCounter8::kCounter, Progress::kGroupE + CappedCounter8::kMax, false, kKinds178);
}
GUEST_FUNCTION(0x91EA0, Pickup_TestCounter36) {
  pickup_counter_test(c, Progress::kCounterF, Progress::kCounterFMax, true, kKind2);
}
// A mask of 0 skips the character check, so this test can pass with no active character.
GUEST_FUNCTION(0x92260, Pickup_TestCounter16) {
  pickup_counter_test(c, Progress::kGroupA + CappedCounter8::kCounter, Progress::kGroupA + CappedCounter8::kMax, false, 0);
}

GUEST_FUNCTION(0x91870, Pickup_TestProgressFloat72) {
  float f = ldf32(guest_data::GameProgressRecord + Progress::kClampedFloat);
  // The negated comparison also passes a value that is not a number. With a limit of 10, 9.5
  // passes and 10 does not.
  c.set_al(!(f >= ldf32(guest_data::Float_311A54)) ? 1 : 0);
  c.ret(0);
}

GUEST_FUNCTION(0x918C0, Pickup_TestProgressWord82) {
  int32_t v = static_cast<int16_t>(ld16(guest_data::GameProgressRecord + PickupProgress::kLauncherBStock));
  // The whole amount has to fit: a stock of 11 accepts 1 but refuses 2, since 13 is over 12. The
  // stock is read as signed.
  c.set_al(v + pickup_amount_56(c.g_ecx) <= kPickupWord82Limit ? 1 : 0);
  c.ret(0);
}

GUEST_FUNCTION(0x91B60, Pickup_TestProgressWord80) {
  int32_t v = static_cast<int16_t>(ld16(guest_data::GameProgressRecord + PickupProgress::kLauncherCStock));
  c.set_al(v + pickup_amount_52(c.g_ecx) <= kPickupWord80Limit ? 1 : 0);
  c.ret(0);
}

GUEST_FUNCTION(0x91CB0, Pickup_TestProgressWord84) {
  int32_t v = static_cast<int16_t>(ld16(guest_data::GameProgressRecord + PickupProgress::kWord84));
  // With the flag, anything other than exactly 10 passes, including 11. Without it there must be
  // room for one, whatever amount the node holds, because the add clamps the rest.
  bool ok = (ld32(c.g_ecx + Pick::kFlags) & PickupFlags::kFullTen) != 0 ? v != kPickupWord84Limit
                                                                          : v + 1 <= kPickupWord84Limit;
  c.set_al(ok ? 1 : 0);
  c.ret(0);
}

GUEST_FUNCTION(0x91A90, Pickup_TestDerivedBit40000) {
  bool ok = ld32(guest_data::ActiveCharacter) != 0 && (ld32(guest_data::ProgressDerivedBits) & kPickupDerivedBit) == 0;
  c.set_al(ok ? 1 : 0);
  c.ret(0);
}

GUEST_FUNCTION(0x91820, Pickup_AddProgressFloat72) {
  uint32_t self = c.g_ecx;
  uint32_t node = pickup_node(self);
  float amount = ldf32(guest_data::FloatTen);
  // The second amount is read as a float here and must exceed a small threshold; otherwise the
  // default of FloatTen is used.
  if (node != 0 && ldf32(node + PickupNode::kSecondAmount) > ldf32(guest_data::FloatTenThousandth)) {
    amount = ldf32(node + PickupNode::kSecondAmount);
  }
  float sum = static_cast<float>(c.fprec_add(ldf32(guest_data::GameProgressRecord + Progress::kClampedFloat), amount));
  // Arguments are 32-bit words, so the float is passed by its bits. The sum goes over unclamped, 5
  // plus 10 as 15, and the setter is left to limit it.
  c.icall_this(site(1), guest_addr::GameProgress_SetClampedFloat72, guest_data::GameProgressRecord,
               std::bit_cast<uint32_t>(sum));
  c.fpop();  // the stored value the setter answers is not kept
  c.ret(0);
}

GUEST_FUNCTION(0x91890, Pickup_AddProgressWord82) {
  uint32_t a = guest_data::GameProgressRecord + PickupProgress::kLauncherBStock;
  // There is no clamp on this store, so the limit of 12 holds only if Pickup_TestProgressWord82
  // has passed for the same amount first. Pickup_AddProgressWord80 depends on its own test in the
  // same way.
  st16(a, static_cast<uint16_t>(ld16(a) + pickup_amount_56(c.g_ecx)));
  c.ret(0);
}

GUEST_FUNCTION(0x91B40, Pickup_AddProgressWord80) {
  uint32_t a = guest_data::GameProgressRecord + PickupProgress::kLauncherCStock;
  st16(a, static_cast<uint16_t>(ld16(a) + pickup_amount_52(c.g_ecx)));
  c.ret(0);
}

GUEST_FUNCTION(0x91C60, Pickup_AddProgressWord84) {
  uint32_t self = c.g_ecx;
  uint32_t node = pickup_node(self);
  int32_t amount;
  // A node decides the amount alone and the flag is then ignored. Without a node the flag chooses
  // between ten and one.
  if (node != 0) {
    amount = pickup_amount_52(self);
  } else {
    amount = (ld32(self + Pick::kFlags) & PickupFlags::kFullTen) != 0 ? kPickupWord84Limit : 1;
  }
  uint32_t a = guest_data::GameProgressRecord + PickupProgress::kWord84;
  int16_t v = static_cast<int16_t>(ld16(a) + amount);
  // From 7, an amount of 10 makes 17 and is stored as 10, while an amount of 1 is stored as 8.
  if (v > kPickupWord84Limit) v = kPickupWord84Limit;
  st16(a, static_cast<uint16_t>(v));
  c.ret(0);
}

GUEST_FUNCTION(0x91AB0, Pickup_SetDerivedBit40000) {
  // Without an active character nothing is recorded, matching the test, which refuses in that case
  // too.
  if (ld32(guest_data::ActiveCharacter) != 0) {
    st32(guest_data::ProgressDerivedBits, ld32(guest_data::ProgressDerivedBits) | kPickupDerivedBit);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x91970, Pickup_FillGauge) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::SmallObject_GetRegistered, guest_data::GameProgress);
  if (c.g_eax == 0) {
    c.ret(0);
    return;
  }
  uint32_t character = ld32(guest_data::ActiveCharacter);
  bool gauge = false;
  // The title asks the character unchecked; without one the record's gauge is filled.
  if (character != 0) {
    // Slot 0 of the character answers its class descriptor, whose chain is then searched for
    // CharacterC.
    c.vcall(site(2), character, 0);
    gauge = class_chain_contains(c.g_eax, guest_data::CharacterC_TypeDescriptor);
  }
  if (gauge) {
    c.icall_cdecl(site(3), guest_addr::Sound_StartAtObject, kPickupGaugeSound, ld32(self + RegisteredObject::kSceneObject));
    uint32_t node = pickup_node(self);
    int32_t v = node != 0 ? static_cast<int32_t>(ld32(node + PickupNode::kAmount)) : 0;
    int32_t amount = v >= 1 ? v : kPickupGaugeDefault;
    int32_t sum = static_cast<int32_t>(ld32(character + PickupProgress::kGaugeWord)) + amount;
    // A gauge of 150 plus the default 32 is 182 and is held at 160; 100 plus 32 is stored as 132.
    if (sum >= kPickupGaugeFull + 1) sum = kPickupGaugeFull;
    st32(character + PickupProgress::kGaugeWord, static_cast<uint32_t>(sum));
  } else {
    c.icall_this(site(4), guest_addr::GameProgress_SetClampedInt4, guest_data::GameProgressRecord,
                 static_cast<uint32_t>(kPickupGaugeFull));
  }
  c.ret(0);
}

GUEST_FUNCTION(0x91940, Pickup_NotifyScreenAmount) {
  uint32_t self = c.g_ecx;
  uint32_t screen = ld32(guest_data::GameStateInGameScreen);
  if (screen != 0) {
    uint32_t node = pickup_node(self);
    // The amount is passed as it stands, without the minimum of 1 used for the stocks, so a
    // missing node reports 0.
    c.icall_this(site(1), guest_addr::ScreenGroup_AddTimeBonus, screen, node != 0 ? ld32(node + PickupNode::kAmount) : 0u,
                 0u);
  }
  c.ret(0);
}

