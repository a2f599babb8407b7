// The spawner methods (free-slot choice, factory spawns, hits and the report of a member that
// goes) and the path walker's methods (set-ups, animation states, the start towards its target,
// the move by its model's motion, and being held, released and followed).
#include <cmath>

#include "runtime/core/guest.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_interface/game_object_classes.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint32_t kSmSlotsUsed = 1152;
// Entries of 12 bytes start at +1032 with the occupant 4 bytes in, so the occupant of slot 2 is at
// 1032 + 24 + 4 = +1060. The count at +1152 leaves room for ten entries.
constexpr uint32_t kSmSlots = 1032;
constexpr uint32_t kSmSlotSize = 12;
constexpr uint32_t kSmSlotOccupant = 4;
constexpr uint32_t kSmDrawBit = 0x02;
constexpr uint32_t kSmAnimSpawn = 0x0900019E;
// This mask is bits 12 to 15, and the next one is every other bit, above as well as below them. A
// hit needs a common bit in both.
constexpr uint32_t kSmHitHigh = 0xF000;
constexpr uint32_t kSmHitLow = 0xFFFF0FFF;
constexpr uint32_t kSmUsedUp = 0x02;
constexpr uint32_t kPwkVariant = 0x0300002E;
constexpr uint32_t kPwkModelType = 0x01000098;
constexpr uint32_t kPwkRate = 0x42700000u;      // 60.0
// The bit patterns of 1.0, 4.0, 8.0, 50.0, 0.5 and 0.6, kept as integers because they are stored
// or passed as raw words.
constexpr uint32_t kPwkOne = 0x3F800000u;
constexpr uint32_t kPwkFour = 0x40800000u;
constexpr uint32_t kPwkEight = 0x41000000u;
constexpr uint32_t kPwkFifty = 0x42480000u;
constexpr uint32_t kPwkHalf = 0x3F000000u;
constexpr uint32_t kPwkSixTenths = 0x3F19999Au;
constexpr uint32_t kPwkAnimIdle = 0x09000117;
constexpr uint32_t kPwkAnimWalk = 0x09000062;
constexpr uint32_t kPwkAnimTurn = 0x09000061;
constexpr uint32_t kPwkAnimReleased = 0x09000005;

// Widening a float to double is exact, so rounding only comes from the arithmetic that follows.
double pwk_c(uint32_t a) { return static_cast<double>(ldf32(a)); }

}  // namespace

// EAX = the index of a free spawn slot (the first, or a later one on half of the draws), or -1.
GUEST_FUNCTION(0x6F6C0, SpawnerBase_PickFreeSlot) {
  uint32_t self = c.g_ecx;
  // Stays -1 when there are no slots or all are occupied, and no random number is drawn in that
  // case.
  int32_t chosen = -1;
  int32_t used = lds32(self + kSmSlotsUsed);
  for (int32_t i = 0; i < used; ++i) {
    // An occupied slot is passed over before any draw, so only free slots advance the random seed.
    if (ld32(self + kSmSlots + kSmSlotSize * static_cast<uint32_t>(i) + kSmSlotOccupant) != 0) continue;
    if (chosen == -1) {
      chosen = i;
    } else {
      // A later free slot replaces the current choice on one draw, and the separate draw below
      // decides whether to stop. The number and order of draws shape the sequence that follows
      // from the same seed, so they must not be merged.
      c.icall_this(site(1), guest_addr::Random_Int, guest_data::GameRandomSeed);
      if ((c.g_eax & kSmDrawBit) != 0) chosen = i;
    }
    c.icall_this(site(2), guest_addr::Random_Int, guest_data::GameRandomSeed);
    // Stopping takes the current slot even if the replacement draw said no. With even, independent
    // draws and slots 0 and 2 free, slot 0 wins at once half the time; otherwise slot 2 is refused
    // only if both its draws fail, which gives slot 0 a share of 1/2 + 1/8 = 5/8 and slot 2 a
    // share of 3/8.
    if ((c.g_eax & kSmDrawBit) != 0) {
      chosen = i;
      break;
    }
  }
  c.g_eax = static_cast<uint32_t>(chosen);
  c.ret(0);
}

// (position, key41, key42): EAX = the object the factory makes, or 0.
GUEST_FUNCTION(0x6F8C0, Object_SpawnFromFactory) {
  // The caller's order is position first, but the factory takes the two keys first and the
  // position third. Its result stays in EAX as this function's own.
  c.icall_this(site(1), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, c.arg(1),
               c.arg(2), c.arg(0), 0u, 0u);
  c.ret(12);
}

// (position, key41, key42): counted, with the spawn animation under option 0x08.
GUEST_FUNCTION(0x70380, ModelSpawner_SpawnObject) {
  uint32_t self = c.g_ecx;
  uint32_t position = c.arg(0);
  uint32_t kind = c.arg(1);
  uint32_t variant = c.arg(2);
  // Counted before the factory is asked, so a spawn for which it returns 0 counts as well.
  st32(self + ModelSpawner::kCount, ld32(self + ModelSpawner::kCount) + 1);
  if ((ld32(self + ModelSpawner::kFlags) & ModelSpawner::kFlagEvent) != 0) {
    c.icall_this(site(1), guest_addr::GameObject_RestartAnimation, self, kSmAnimSpawn);
  }
  // Has to be the last call, since its EAX is what the caller receives.
  c.icall_this(site(2), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, kind, variant,
               position, 0u, 0u);
  c.ret(12);
}

// (record): EAX = 1; a matching hit takes one of the hits left and may use the spawner up.
GUEST_FUNCTION(0x703D0, ModelSpawner_TakeHit) {
  uint32_t self = c.g_ecx;
  // Only bits set in both the record and the spawner's query flags count. A record of 0x11000
  // against flags of 0xFFFFF800 leaves bits 12 and 16, one in each mask, and hits; 0x1000 alone
  // has nothing outside bits 12 to 15 and does not.
  uint32_t m = ld32(c.arg(0) + HitRecord::kMask) & ld32(self + GameObject::kQueryFlags);
  if ((m & kSmHitHigh) != 0 && (m & kSmHitLow) != 0 &&
      (ld32(self + GameObject::kBehaviourState) & kSmUsedUp) == 0) {
    // Signed, so a count that was already 0 becomes -1 and still uses the spawner up. Once the
    // used-up bit is set, the test above stops the count from falling further.
    int32_t hits = lds32(self + ModelSpawner::kHits) - 1;
    st32(self + ModelSpawner::kHits, static_cast<uint32_t>(hits));
    if (hits <= 0) {
      st32(self + GameObject::kBehaviourState, ld32(self + GameObject::kBehaviourState) | kSmUsedUp);
    }
  }
  // The answer is 1 whether or not the hit counted, so callers cannot learn the outcome from EAX.
  c.g_eax = 1;
  c.ret(4);
}

// (member, counted): counts the member gone; the last one of a full count leaves a reward.
GUEST_FUNCTION(0x70420, ModelSpawner_MemberGone) {
  uint32_t self = c.g_ecx;
  uint32_t member = c.arg(0);
  uint8_t counted = static_cast<uint8_t>(c.arg(1));
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  {
    GuestLocal pos(c, Vec4::kSize);
    // The spawner's own position is the fallback, replaced below by the member's when the member
    // still has a scene object.
    GuestVec4{pos.addr()}.copy_from(GuestVec4{scene + SceneObjectApi::kPosition});
    // Raised before the comparison, so the member being reported can itself complete the count.
    if (counted != 0) st32(self + ModelSpawner::kGone, ld32(self + ModelSpawner::kGone) + 1);
    c.icall_std(site(1), guest_addr::ListNode_CountAfter, self + GameObject::kGroupLink);
    // Needs exactly one node behind the spawner's link and a gone count equal to the limit. With a
    // limit of 2 and one already gone, a counted member makes 2 and passes; an uncounted one
    // leaves 1 and does not.
    if (c.g_eax == 1 && ld32(self + ModelSpawner::kGone) == ld32(self + ModelSpawner::kLimitB)) {
      uint32_t member_scene = ld32(member + RegisteredObject::kSceneObject);
      if (member_scene != 0) {
        GuestVec4{pos.addr()}.copy_from(GuestVec4{member_scene + SceneObjectApi::kPosition});
      }
      // The position goes by value as four raw words, so its float bits arrive unchanged. The yaw
      // is the spawner's even when the position is the member's.
      c.icall_cdecl(site(2), guest_addr::RandomDirectionAndIdChoice, ld32(pos + Vec4::kX),
                    ld32(pos + Vec4::kY), ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW),
                    ld32(self + ModelSpawner::kLastValue), 1u, ld32(scene + SceneObjectApi::kYaw));
    }
  }
  c.ret(8);
}

// EAX = 2, or -1 without a scene object.
GUEST_FUNCTION(0x6FB00, PathWalker_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // Returns before any store, so the walker keeps its earlier state and distance.
  if (scene == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, kPwkVariant, kPwkModelType,
               0u, 0u, 1u);
  uint32_t item = c.g_eax;
  // Without a model the animation, group and link steps are skipped, but the state is still reset
  // and the result is still 2.
  if (item != 0) {
    c.icall_this(site(2), guest_addr::RateNode_SetRate, item, kPwkRate);
    // Stored first because the next call is given the address of this field.
    st32(self + PathWalker::kValue, kPwkOne);
    c.icall_this(site(3), guest_addr::GameObject_SetModelEntryValue, self, self + PathWalker::kValue, 0u);
    c.icall_this(site(4), guest_addr::GameObject_RequestAnimation, self, kPwkAnimIdle);
    // Read again, since the calls above might have changed the scene object since it was loaded.
    scene = ld32(self + RegisteredObject::kSceneObject);
    if (scene != 0) {
      c.icall_this(site(5), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 1u);
    }
    c.icall_this(site(6), guest_addr::GameObject_LinkObject, self, 0u);
    // Must follow GameObject_LinkObject: the record is reached through the scene object's link
    // field, which has to be filled by then.
    uint32_t link = ld32(ld32(self + RegisteredObject::kSceneObject) + SceneObject::kLinkB);
    st32(link + WalkerLinkRecord::kFloat128, kPwkFour);
    st32(link + WalkerLinkRecord::kFloat136, kPwkFifty);
  }
  st32(self + GameObject::kBehaviourState, 0);
  st32(self + PathWalker::kState, 0);
  st32(self + PathWalker::kDistance, 0);
  // A jump rather than a call: ReturnTwo supplies the 2 in EAX and returns to this function's
  // caller, so there is no c.ret on this path.
  c.ijump(guest_addr::ReturnTwo);
}

// (record, ignored): EAX = 0; the event of the record and its turn length.
GUEST_FUNCTION(0x6F690, PathWalker_SetupFromRecord) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  st32(self + GameObject::kEventId, ld32(record + PathWalkerRecord::kEvent));
  // Despite the record's prefix, this offset is applied to the walker and not to the record.
  stf32(self + PathWalkerRecord::kObjectFloat592, 0.0f);
  c.fpush(static_cast<double>(ldf32(record + PathWalkerRecord::kTurnSteps)));
  // Takes the value from the x87 stack and cuts it towards zero, so 2.9 gives 2 steps.
  c.icall_cdecl(site(1), guest_addr::Crt_ftol);
  // Only the low 16 bits are kept: 65537 would be stored as 1. EAX still holds the converted
  // number, which is why it is cleared afterwards.
  st16(self + PathWalker::kTurnSteps, static_cast<uint16_t>(c.g_eax));
  c.g_eax = 0;
  c.ret(8);
}

// (animationId, driveValue, state)
GUEST_FUNCTION(0x6F650, PathWalker_SetAnimationState) {
  uint32_t self = c.g_ecx;
  uint32_t animation = c.arg(0);
  uint32_t value = c.arg(1);
  uint32_t state = c.arg(2);
  st32(self + GameObject::kEventId, 0);
  // The drive value arrives as raw float bits and is stored before the animation is requested; the
  // state follows the request. PathWalker_StartTowardsTarget writes out the same sequence inline.
  st32(self + PathWalker::kValue, value);
  c.icall_this(site(1), guest_addr::GameObject_RequestAnimation, self, animation);
  st32(self + PathWalker::kState, state);
  c.ret(12);
}

// Walks on when the target lies within the limit of the heading, else turns towards it.
GUEST_FUNCTION(0x6FC90, PathWalker_StartTowardsTarget) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  c.icall_this(site(1), guest_addr::GameObject_YawFromPoint, self, self + GameObject::kTargetPoint);
  // The yaw comes back on the x87 stack and must be popped; it is narrowed to float before being
  // passed on.
  float h = static_cast<float>(c.fpop());
  c.icall_cdecl(site(2), guest_addr::AngleDifference, ldf32(scene + SceneObjectApi::kYaw), h);
  double d = c.fpop();
  // Written as a negated comparison, so a difference exactly at the limit walks, and so does one
  // that is not a number.
  if (!(std::fabs(d) > pwk_c(guest_data::FloatQuarterPi))) {
    st32(self + GameObject::kEventId, 0);
    st32(self + PathWalker::kValue, kPwkSixTenths);
    c.icall_this(site(3), guest_addr::GameObject_RequestAnimation, self, kPwkAnimWalk);
    st32(self + PathWalker::kState, 3);
  } else {
    st32(self + PathWalker::kTurnRate, 0);
    st32(self + GameObject::kEventId, 0);
    // The sign of the difference picks the drive value of the turn: a difference of -2.0 gives 0.5
    // and one of 2.0 gives 1.0, both with state 8.
    st32(self + PathWalker::kValue, d < 0 ? kPwkHalf : kPwkOne);
    c.icall_this(site(4), guest_addr::GameObject_RequestAnimation, self, kPwkAnimTurn);
    st32(self + PathWalker::kState, 8);
  }
  c.ret(0);
}

// The object moves by its model's motion turned into its orientation; +1092 keeps the forward part.
GUEST_FUNCTION(0x6FBD0, PathWalker_MoveByModelMotion) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  {
    GuestLocal v(c, Vec4::kSize);
    GuestLocal m(c, Matrix4::kSize);
    GuestLocal w(c, Vec4::kSize);
    // Starts from zero motion, so a component that the model offset does not write adds nothing.
    guest_fill32(v.addr(), 0, 4);
    c.icall_this(site(1), guest_addr::GameObject_ApplyModelOffset, self, v.addr(), 0u);
    c.icall_this(site(2), guest_addr::BuildRotationMatrix, m.addr(), scene + SceneObjectApi::kRotation,
                 kObjectInterfaceRotationMode);
    // Taken before the transform, while Z still means forward for the model.
    // PathWalker_GetPointBehind later steps back by this amount.
    st32(self + PathWalker::kDistance, ld32(v + Vec4::kZ));
    // The rotated motion goes to a separate vector, and only that one moves the scene object.
    c.icall_std(site(3), guest_addr::Xgx_VectorTransform, w.addr(), v.addr(), m.addr());
    c.icall_this(site(4), guest_addr::SceneObject_Translate, scene, w.addr());
  }
  c.ret(0);
}

// (mode): the walker is held (state 4 or 5) out of every group, unless it is held or at rest.
GUEST_FUNCTION(0x6FD70, PathWalker_BeginHold) {
  uint32_t self = c.g_ecx;
  uint8_t mode = static_cast<uint8_t>(c.arg(0));
  uint32_t state = ld32(self + PathWalker::kState);
  // States 4 and 5 are already held, and state 9 is refused as well. The mode is only the low byte
  // of the argument, so 0x100 counts as 0, while 2 and above do nothing.
  if (state != 4 && state != 5 && state != 9 && mode <= 1) {
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    if (scene != 0) {
      c.icall_this(site(1), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 0u);
    }
    c.icall_this(site(2), guest_addr::GameObject_SetLinkedWordBits, self, 3u);
    // With no distance, PathWalker_GetPointBehind gives the plain position while the walker is
    // held.
    st32(self + PathWalker::kDistance, 0);
    // Mode 0 gives state 4 and mode 1 gives state 5; PathWalker_Release chooses its timer by this
    // difference.
    st32(self + PathWalker::kState, mode == 0 ? 4u : 5u);
    scene = ld32(self + RegisteredObject::kSceneObject);
    uint32_t link = scene != 0 ? ld32(scene + SceneObject::kLinkB) : 0;
    if (link != 0) st32(link + WalkerLinkRecord::kFloat124, 0);
  }
  c.ret(4);
}

// AL = 1 when a held walker was let go: its timer, groups, link flags and animation reset.
GUEST_FUNCTION(0x6FE20, PathWalker_Release) {
  uint32_t self = c.g_ecx;
  uint32_t state = ld32(self + PathWalker::kState);
  if (state != 4 && state != 5) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  // State 4 leaves 4.0 on the timer and state 5 leaves 8.0. The stamp on the next line makes that
  // time run from the release.
  st32(self + PathWalker::kTimer + CountdownTimer::kRemaining, state == 4 ? kPwkFour : kPwkEight);
  st32(self + PathWalker::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // This and the clearing of bits 3 below undo what PathWalker_BeginHold did to the groups and the
  // linked word.
  if (scene != 0) {
    c.icall_this(site(1), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 1u);
  }
  c.icall_this(site(2), guest_addr::GameObject_ClearLinkedWordBits, self, 3u);
  scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t link = scene != 0 ? ld32(scene + SceneObject::kLinkB) : 0;
  if (link != 0) st16(link + WalkerLinkRecord::kFlags, 0);
  st32(self + GameObject::kEventId, 0);
  stf32(self + PathWalker::kValue, 0.0f);
  c.icall_this(site(3), guest_addr::GameObject_RequestAnimation, self, kPwkAnimReleased);
  st32(self + PathWalker::kState, 6);
  // Remembers the height at which the walker was let go.
  st32(self + PathWalker::kHeight, ld32(scene + SceneObjectApi::kPosition + Vec4::kY));
  // X and Z are cleared but the middle component, the yaw, is kept, so the walker stands upright
  // and still faces the same way.
  st32(scene + SceneObjectApi::kRotation + Vec4::kX, 0);
  st32(scene + SceneObjectApi::kRotation + Vec4::kZ, 0);
  // The rotation was changed by plain stores, so the world-valid mark is withdrawn along with it.
  st8(scene + SceneObjectApi::kWorldValid, 0);
  c.set_al(1);
  c.ret(0);
}

// (out): the scene position, moved back along the heading by +1092 when that is non-zero.
GUEST_FUNCTION(0x6FEF0, PathWalker_GetPointBehind) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  GuestVec4{out}.copy_from(GuestVec4{scene + SceneObjectApi::kPosition});
  double k = pwk_c(self + PathWalker::kDistance);
  // A zero distance skips the sine and cosine, so the output is a bit-for-bit copy of the
  // position.
  if (k != 0.0) {
    double yaw = pwk_c(scene + SceneObjectApi::kYaw);
    c.fpush(yaw);
    x87_op_fsin(c);
    double s = c.fpop();
    c.fpush(yaw);
    x87_op_fcos(c);
    double co = c.fpop();
    // The product is rounded to the current x87 precision, then the difference, and then the store
    // rounds to float. Folding these steps into one expression can change the last bit. With yaw 0
    // and distance 2, a position of (1, 2, 3) becomes (1, 2, 1).
    stf32(out + Vec4::kX, static_cast<float>(c.fprec(pwk_c(out + Vec4::kX) - c.fprec_mul(s, k))));
    stf32(out + Vec4::kZ, static_cast<float>(c.fprec(pwk_c(out + Vec4::kZ) - c.fprec_mul(co, k))));
  }
  c.g_eax = out;
  c.ret(4);
}
