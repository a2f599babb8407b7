// The launching object's set-up, query test, hit counting and reaction to the active character,
// and the set-up of the classes that keep a burst state at +1020.
#include "runtime/core/guest.h"
#include "title/game/class_factories/class_layouts.h"
#include "title/game/class_factories/turret_object.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

namespace {

namespace LauncherSetup {
inline constexpr uint32_t kModelRecord = 0x01000157u;
inline constexpr uint32_t kModelId = 0x0300003Eu;
inline constexpr uint32_t kItemSlotInit = 6;      // the model item's (record, ID) set-up
inline constexpr uint32_t kSlotCount = 3;
inline constexpr uint32_t kSlotByte = 6;
inline constexpr uint32_t kSlotHalf = 1;
inline constexpr uint32_t kGroupMask = 1;
inline constexpr uint32_t kObjectFlags = 63;
inline constexpr uint32_t kNodeCooldown = 52;     // f32
inline constexpr uint32_t kNodeHits = 56;         // s32
inline constexpr float kMaxCooldown = 10.0f;
inline constexpr uint32_t kHitRecordFlags = 64;   // u8 of the hit record
inline constexpr uint8_t kUncountedHit = 0x4;
inline constexpr uint32_t kPercent = 100;
// A draw of 0 to 89 gives the value 0 and a draw of 90 to 99 gives 1, so the limit is the number
// of draws out of kPercent that choose zero.
inline constexpr uint32_t kIdleZeroBelow = 90;
inline constexpr uint32_t kFinishZeroBelow = 50;
inline constexpr uint32_t kReactABelow = 80;
}  // namespace LauncherSetup

uint32_t percent_draw(GuestContext& c, uint32_t ret) {
  // Random_Int leaves its result in EAX. The remainder is taken unsigned, so a result with the top
  // bit set still lands in 0 to 99: 0xFFFFFFFF gives 95, where a signed remainder would give -1.
  c.icall_this(ret, guest_addr::Random_Int, guest_data::GameRandomSeed);
  return c.g_eax % LauncherSetup::kPercent;
}

}  // namespace

// Returns 2 in EAX when the set-up runs to its end, and 0xFFFFFFFF when the scene object, the
// resource node or the new item is missing. The word at kWord1020 is cleared before these tests,
// so it is zero after a failed set-up too.
GUEST_FUNCTION(0xAA030, LaunchingObject_Setup) {
  uint32_t self = c.g_ecx;
  st32(self + LaunchingObject::kWord1020, 0);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (scene == 0 || node == 0) {
    c.g_eax = 0xFFFFFFFFu;
    return c.ret(0);
  }
  c.icall_cdecl(site(1), guest_addr::NewObject396);
  uint32_t item = c.g_eax;
  // Without an item the set-up ends here, before the scene has been written to or anything
  // attached.
  if (item == 0) {
    c.g_eax = 0xFFFFFFFFu;
    return c.ret(0);
  }
  c.icall_cdecl(site(2), guest_addr::SortedKeyTable_Find, LauncherSetup::kModelRecord);
  // The record found by the key lookup is still in EAX and goes straight in as the first argument,
  // so no other call may come between the two.
  c.vcall(site(3), item, LauncherSetup::kItemSlotInit, c.g_eax, LauncherSetup::kModelId);
  // This is a direct store into the field that LaunchingObject_MatchQuery compares with kFinish.
  // The idle animation is requested only further down, once the item is attached and configured.
  st32(scene + SceneFields::kCurrentAnimation, LauncherAnimation::kModelStart);
  c.icall_this(site(4), guest_addr::SceneObject_Attach, scene, item);
  // The loop uses call sites 5, 6 and 7, and the next call is site 8. A larger kSlotCount would
  // run into the numbers that follow.
  for (uint32_t i = 0; i < LauncherSetup::kSlotCount; ++i) {
    c.icall_this(site(5 + i), guest_addr::AnimatedModel_SetChannelPruning, item, i, LauncherSetup::kSlotByte,
                 LauncherSetup::kSlotHalf);
  }
  c.icall_this(site(8), guest_addr::Random_Float, guest_data::GameRandomSeed);
  // Random_Float returns on the x87 stack, and the pop takes the value off so that the stack depth
  // is as it was.
  double r = c.fpop();
  // Both the product and the sum are rounded as the FPU control word asks, and the result is
  // narrowed to a float only when it is handed over. With constants 30 and 5, a draw of 0.5 gives
  // 32.5.
  double rate = c.fprec(static_cast<double>(ldf32(guest_data::Float_2F0790)) +
                        c.fprec_mul(static_cast<double>(ldf32(guest_data::FloatFive)), r));
  c.icall_this(site(9), guest_addr::RateNode_SetRate, item, static_cast<float>(rate));
  c.vcall(site(10), self, LaunchingObject::kSlotAttachBlock, self + LaunchingObject::kParamBlock);
  c.icall_this(site(11), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager,
               LauncherSetup::kGroupMask);
  c.icall_this(site(12), guest_addr::GameObject_SetFlags, self, LauncherSetup::kObjectFlags);
  c.icall_this(site(13), guest_addr::GameObject_RequestAnimation, self, LauncherAnimation::kIdle);
  c.icall_this(site(14), guest_addr::GameObject_SetModelEntryValue, self, self + LaunchingObject::kModelValue, 0u);
  uint32_t n = percent_draw(c, site(15));
  // The chosen constant is copied as a raw 32-bit word, with no trip through the FPU.
  st32(self + LaunchingObject::kModelValue,
       ld32(n < LauncherSetup::kIdleZeroBelow ? guest_data::FloatZero : guest_data::FloatOne));
  st8(item + SceneFields::kTransformFlags, TurretIds::kPartItemKind);
  st32(self + GameObject::kEventId, 0);

  // The cooldown is held to the range 0 to 10 before scaling. g_fpu_cmp is -1 when the first
  // operand is the smaller, so each test replaces v unless it lies strictly inside its limit: -1
  // becomes 0, 12 becomes 10, and 9.5 stays.
  double v = ldf32(node + LauncherSetup::kNodeCooldown);
  c.fcom(ldf32(guest_data::FloatZero), v);
  if (c.g_fpu_cmp != -1) v = 0.0;
  c.fcom(v, ldf32(guest_data::FloatTen));
  if (c.g_fpu_cmp != -1) v = LauncherSetup::kMaxCooldown;
  float cooldown = static_cast<float>(c.fprec(static_cast<double>(ldf32(guest_data::Float_2F0790)) * v));
  // The reload time and the running cooldown start out equal. With a scale of 30, a record value
  // of 0.5 stores 15 in both.
  stf32(self + LaunchingObject::kReload, cooldown);
  stf32(self + LaunchingObject::kCooldown, cooldown);

  int32_t hits = lds32(node + LauncherSetup::kNodeHits);
  // The count is read as signed, so a negative record value becomes 0 instead of the maximum. A
  // value equal to kMaxHits takes the second branch and is stored unchanged.
  if (hits <= 0) {
    hits = 0;
  } else if (hits > static_cast<int32_t>(LaunchingObject::kMaxHits) - 1) {
    hits = LaunchingObject::kMaxHits;
  }
  st32(self + LaunchingObject::kHitsLeft, static_cast<uint32_t>(hits));
  c.icall_this(site(16), guest_addr::GameObject_ShrinkScale, self);
  c.g_eax = 2;
  c.ret(0);
}

// The scene object is read without a test: the object must have one.
GUEST_FUNCTION(0xAA200, LaunchingObject_MatchQuery) {
  constexpr uint32_t kExcluded = 1u << 20;
  constexpr uint32_t kMatchBits = 0x10D;
  uint32_t q = c.arg(0);
  uint32_t scene = ld32(c.g_ecx + RegisteredObject::kSceneObject);
  // The object matches only while its scene is not at the finishing animation, bit 20 is clear and
  // at least one of bits 0, 2, 3 and 8 is set. A query of 0x100001 fails although bit 0 is set,
  // because bit 20 rules it out.
  bool match = ld32(scene + SceneFields::kCurrentAnimation) != LauncherAnimation::kFinish && (q & kExcluded) == 0 &&
               (q & kMatchBits) != 0;
  c.set_al(match ? 1 : 0);
  c.ret(4);
}

// Counted hits use up kHitsLeft, and the one that finds it at zero asks for the finishing
// animation. With 1 left, the first counted hit leaves 0 and the second finishes. EAX is 1 on each
// path.
GUEST_FUNCTION(0xAA240, LaunchingObject_TakeHit) {
  uint32_t self = c.g_ecx;
  uint32_t hit = c.arg(0);
  if ((ld8(hit + LauncherSetup::kHitRecordFlags) & LauncherSetup::kUncountedHit) != 0) {
    c.icall_this(site(1), guest_addr::GameObject_RequestAnimation, self, LauncherAnimation::kHit);
  } else if (lds32(self + LaunchingObject::kHitsLeft) > 0) {
    c.icall_this(site(2), guest_addr::GameObject_RequestAnimation, self, LauncherAnimation::kHit);
    // The count is loaded again after the animation request, so the decrement works on what the
    // field holds at that moment.
    st32(self + LaunchingObject::kHitsLeft, ld32(self + LaunchingObject::kHitsLeft) - 1);
  } else {
    c.icall_this(site(3), guest_addr::GameObject_RequestAnimation, self, LauncherAnimation::kFinish);
    // The call is given the address of the value field before the new value is drawn and stored;
    // LaunchingObject_Setup keeps the same order.
    c.icall_this(site(4), guest_addr::GameObject_SetModelEntryValue, self, self + LaunchingObject::kModelValue, 0u);
    uint32_t n = percent_draw(c, site(5));
    stf32(self + LaunchingObject::kModelValue, n < LauncherSetup::kFinishZeroBelow ? 0.0f : 1.0f);
  }
  c.g_eax = 1;
  c.ret(4);
}

GUEST_FUNCTION(0xAA3F0, LaunchingObject_ReactToActiveCharacter) {
  uint32_t self = c.g_ecx;
  uint32_t character = ld32(guest_data::ActiveCharacter);
  // The null test must come first, because the serial ID is read through the pointer. When there
  // is no match, no random number is drawn and the event ID keeps its value.
  if (character != 0 && ld32(character + RegisteredObject::kSerialId) == c.arg(0)) {
    uint32_t n = percent_draw(c, site(1));
    c.icall_this(site(2), guest_addr::GameObject_RequestAnimation, self,
                 n < LauncherSetup::kReactABelow ? LauncherAnimation::kReactA : LauncherAnimation::kReactB);
    st32(self + GameObject::kEventId, 0);
  }
  c.ret(4);
}

// Follows the same protocol as LaunchingObject_Setup: the state is cleared first, then 0xFFFFFFFF
// reports a missing scene or node and 2 a finished set-up. The result of CreateModelForObject does
// not affect the answer.
GUEST_FUNCTION(0xA9F00, Object_ResetStateAndCreateModel) {
  uint32_t self = c.g_ecx;
  st32(self + SlotObject::kBurstState, 0);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (scene == 0 || node == 0) {
    c.g_eax = 0xFFFFFFFFu;
    return c.ret(0);
  }
  c.icall_this(site(1), guest_addr::CreateModelForObject, scene, node);
  c.icall_this(site(2), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, TurretIds::kGroupMask);
  c.icall_this(site(3), guest_addr::GameObject_SetFlags, self, 1u);
  c.g_eax = 2;
  c.ret(0);
}
