// PathWalker: the set-up, the range checks with the active character and the piece drop.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/character_base/character_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_4/path_walker.h"
#include "title/game/world_entities_4/record_pool.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_4.h"

namespace {

inline constexpr float kCheckStartSpeed = 0.01f;
inline constexpr float kCheckBoost = 1.05f;
inline constexpr float kCheckTimerSeconds = 10.0f;
inline constexpr uint32_t kCheckWideState = 17;
inline constexpr uint32_t kCheckRunAnim = 0x0900006D;
inline constexpr uint32_t kCheckWalkAnim = 0x0900006E;
// The resume values pair with the animations, 6 with the walk and 8 with the run.
// PathWalker_PrepareJump later tests kResume for 6 to choose its parameter slots.
inline constexpr uint16_t kCheckResumeWalk = 6;
inline constexpr uint16_t kCheckResumeRun = 8;

inline constexpr uint32_t kSetUpModelVariant = 0x03000002;
inline constexpr uint32_t kSetUpModelType = 0x01000032;
inline constexpr float kSetUpRate = 60.0f;
inline constexpr uint32_t kSetUpSlotParamBlock = 83;
inline constexpr uint32_t kSetUpSlotFinish = 41;
inline constexpr uint32_t kSetUpPathSetSize = 32;
inline constexpr uint32_t kSetUpPathFlags = 28;    // PathSet byte
inline constexpr uint8_t kSetUpPathFlagBits = 0x99;
inline constexpr float kSetUpDefaultSpeed = 30.0f;
inline constexpr float kSetUpNearRange = 20.0f;
inline constexpr float kSetUpFarRange = 27.0f;
// The ID list PathSet_Init reads: five IDs and a count byte at +20.
inline constexpr uint32_t kSetUpIdListSize = 24;
inline constexpr uint32_t kSetUpIdCount = 20;

inline constexpr uint32_t kDropSlotSize = 75;
inline constexpr uint32_t kDropSizeBuffer = 36;
inline constexpr uint32_t kDropSize = 32;           // f32 in the buffer
inline constexpr uint16_t kDropValue = 200;
inline constexpr uint32_t kDropRangeBits = 0x40C90FDBu;  // 2 pi

uint32_t check_scene(uint32_t self) { return ld32(self + RegisteredObject::kSceneObject); }

// The range check: the character within +1200 (widened for state 17).
bool check_character_in_range(GuestContext& c, uint32_t ret, uint32_t self) {
  // Works on a local copy, so widening never changes the stored range. With a range of 20 and a
  // factor of 2, state 17 is accepted below 40.
  double r = ldf32(self + PathSetWalker::kNearRange);
  // An active character must exist, since its state is read through this pointer.
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (ld32(character + CharacterObject::kState) == kCheckWideState)
    r = static_cast<float>(c.fprec(r * ldf32(guest_data::Float_2F8E90)));
  c.icall_cdecl(ret, guest_addr::DistanceFromActiveCharacter, check_scene(self) + SceneNode::kPosition, 0.0f);
  // The comparison is strict: a character exactly at the range is outside. The pop also takes the
  // distance off the x87 stack.
  return c.fpop() < r;
}

// The path step and the entry of state 2 towards the resume state.
void check_enter_transition(GuestContext& c, uint32_t ret_move, uint32_t ret_anim, uint32_t ret_entry, uint32_t self,
                            uint16_t resume, uint32_t anim) {
  // The step length comes from kSpeed, so callers must store the speed before calling this.
  c.icall_this(ret_move, guest_addr::PathRecordSet_AdvanceObject, ld32(self + PathSetWalker::kPathSet), check_scene(self),
               ldf32(self + PathSetWalker::kSpeed));
  // The weight has to be in place before the model entry is set, because that call receives the
  // field's address.
  stf32(self + PathSetWalker::kWeight, 1.0f);
  st16(self + PathSetWalker::kResume, resume);
  st32(self + PathSetWalker::kEventId, 0);
  c.icall_this(ret_anim, guest_addr::GameObject_RequestAnimation, self, anim);
  c.icall_this(ret_entry, guest_addr::GameObject_SetModelEntryValue, self, self + PathSetWalker::kWeight, 0u);
  st32(self + PathSetWalker::kState, 2);
}

}  // namespace

GUEST_FUNCTION(0x17C730, PathWalker_CheckCharacterNear) {
  uint32_t self = c.g_ecx;
  if (!check_character_in_range(c, site(1), self)) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  // Must precede the turn-back test, which uses kSpeed as its probe distance, and the path step,
  // which uses it as its length.
  stf32(self + PathSetWalker::kSpeed, kCheckStartSpeed);
  // The argument 1 skips the distance and angle tests inside ShouldTurnBack, leaving only the
  // comparison of the path ahead and behind.
  c.icall_this(site(2), guest_addr::PathWalker_ShouldTurnBack, self, 1u);
  if (c.al() != 0) {
    c.icall_this(site(3), guest_addr::PathWalker_EnterState1, self, static_cast<uint32_t>(kCheckResumeRun));
  } else {
    c.icall_this(site(4), guest_addr::PathRecordSet_AdvanceObject, ld32(self + PathSetWalker::kPathSet), check_scene(self),
                 ldf32(self + PathSetWalker::kSpeed));
    c.icall_this(site(5), guest_addr::PathWalker_EnterState7, self);
  }
  // Reports that the character was in range, whether the walker turned back or went on to state 7.
  c.set_al(1);
  c.ret(0);
}

// Same decision as PathWalker_CheckCharacterNear, but without a turn the walker enters state 2
// with the run animation and resume state 8 instead of state 7.
GUEST_FUNCTION(0x17C870, PathWalker_CheckCharacterNearAndRun) {
  uint32_t self = c.g_ecx;
  if (!check_character_in_range(c, site(1), self)) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  stf32(self + PathSetWalker::kSpeed, kCheckStartSpeed);
  c.icall_this(site(2), guest_addr::PathWalker_ShouldTurnBack, self, 1u);
  if (c.al() != 0)
    c.icall_this(site(3), guest_addr::PathWalker_EnterState1, self, static_cast<uint32_t>(kCheckResumeRun));
  else
    check_enter_transition(c, site(4), site(5), site(6), self, kCheckResumeRun, kCheckRunAnim);
  c.set_al(1);
  c.ret(0);
}

// Has no range check and sets no result of its own: the caller has already decided that the walker
// should move.
GUEST_FUNCTION(0x17C7D0, PathWalker_StartWalkTransition) {
  uint32_t self = c.g_ecx;
  stf32(self + PathSetWalker::kSpeed, kCheckStartSpeed);
  c.icall_this(site(1), guest_addr::PathWalker_ShouldTurnBack, self, 1u);
  if (c.al() != 0)
    c.icall_this(site(2), guest_addr::PathWalker_EnterState1, self, static_cast<uint32_t>(kCheckResumeWalk));
  else
    check_enter_transition(c, site(3), site(4), site(5), self, kCheckResumeWalk, kCheckWalkAnim);
  // Boost and timer are set after both branches, so they also apply when the walker turns back
  // first.
  stf32(self + PathSetWalker::kBoost, kCheckBoost);
  stf32(self + PathSetWalker::kTimer, kCheckTimerSeconds);
  // The clock is copied as raw bits, which keeps the float exact as the start time for the
  // 10-second timer.
  st32(self + PathSetWalker::kTimerClock, ld32(guest_data::GameClock));
  c.ret(0);
}

GUEST_FUNCTION(0x17D0F0, PathWalker_SetUp) {
  uint32_t self = c.g_ecx;
  // Failure is reported as -1 in eax; steps already done stay in place.
  auto fail = [&] {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
  };
  // All bits of kStopFlags must be set to stop the set-up; a single one is not enough.
  if ((ld32(self + PathSetWalker::kFlags) & PathSetWalker::kStopFlags) == PathSetWalker::kStopFlags || check_scene(self) == 0)
    return fail();
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, kSetUpModelVariant, kSetUpModelType, 0u, 0u, 1u);
  uint32_t item = c.g_eax;
  if (item == 0) return fail();
  for (uint32_t slot = 0; slot < 3; ++slot)
    c.icall_this(site(2 + slot), guest_addr::AnimatedModel_SetChannelPruning, item, slot, 6u, 1u);
  c.icall_this(site(5), guest_addr::RateNode_SetRate, item, kSetUpRate);
  c.vcall(site(6), self, kSetUpSlotParamBlock, self + PathSetWalker::kParamBlock);
  uint32_t rn = ld32(self + RegisteredObject::kResourceNode);
  if (rn == 0) return fail();
  c.icall_cdecl(site(7), guest_addr::MemAlloc, kSetUpPathSetSize, 0u);
  uint32_t p = c.g_eax;
  // The constructor runs only on a successful allocation, and a null pointer is then turned into a
  // failure below.
  if (p != 0) c.icall_this(site(8), guest_addr::PathRecordSet_Construct, p);
  // Stored before the initialisation, so that a set whose Init fails still belongs to the walker
  // and is released by its destructor.
  st32(self + PathSetWalker::kPathSet, p);
  if (p == 0) return fail();
  bool ok;
  {
    // The list has room for five IDs, but only three are filled, and the count byte tells Init to
    // use three. The answer is copied to ok because the list's scope ends before the test.
    GuestLocal list(c, kSetUpIdListSize, 4);
    for (uint32_t i = 0; i < 3; ++i) st32(list + 4 * i, ld32(rn + WalkerNode::kPathIds + 4 * i));
    st8(list + kSetUpIdCount, 3);
    c.icall_this(site(9), guest_addr::PathRecordSet_Init, p, list.addr(), 1u);
    ok = c.al() != 0;
  }
  if (!ok) return fail();
  // The bits are added with OR, so flags set by the constructor or by Init survive.
  st8(p + kSetUpPathFlags, ld8(p + kSetUpPathFlags) | kSetUpPathFlagBits);
  double sp = ldf32(rn + WalkerNode::kSpeedParam);
  // A speed of zero in the resource node means that none was given, and 30 is used.
  if (sp == 0.0) sp = kSetUpDefaultSpeed;
  // Scale divided by speed times frame rate: 6 / (30 x 0.1) gives 2. The product keeps the
  // precision of the x87 control word, and only the quotient is rounded to a float.
  stf32(self + PathSetWalker::kBoostStep,
        static_cast<float>(c.fprec(ldf32(guest_data::ModelStartValueScale) / c.fprec(sp * ldf32(guest_data::FrameRateF)))));
  // Must be copied before the start on the path, which passes it on to create the linked object.
  st32(self + PathSetWalker::kLinkedArg, ld32(rn + WalkerNode::kLinkedArg));
  c.icall_this(site(10), guest_addr::PathWalker_StartOnPath, self);
  stf32(self + PathSetWalker::kNearRange, kSetUpNearRange);
  stf32(self + PathSetWalker::kFarRange, kSetUpFarRange);
  c.vcall(site(11), self, kSetUpSlotFinish);
  // Slot 41 can only veto: -1 stays -1, and any other answer becomes 2.
  c.g_eax = c.g_eax == 0xFFFFFFFFu ? 0xFFFFFFFFu : 2;
  c.ret(0);
}

// Asks slot 75 for a size, derives a ring of pieces from it and hands the description to the
// record pool. The result is 0 if the slot declines, otherwise the pool's own answer.
GUEST_FUNCTION(0x17CFF0, PathWalker_DropPieces) {
  uint32_t self = c.g_ecx;
  uint32_t result = 0;
  {
    GuestLocal buffer(c, kDropSizeBuffer, 4);
    GuestLocal desc(c, PoolRecordDesc::kSize, 4);
    c.vcall(site(1), self, kDropSlotSize, buffer.addr());
    if (c.al() != 0) {
      // The other lengths follow from this one. A size of 2 with a factor of 1.5 gives a ring base
      // of 3, and half of that, 1.5, is the ring scatter.
      float s = static_cast<float>(c.fprec(static_cast<double>(ldf32(buffer + kDropSize)) * ldf32(guest_data::FloatOneAndHalf)));
      c.icall_this(site(2), guest_addr::GameObject_GetPointPosition, self, desc.addr());
      stf32(desc + PoolRecordDesc::kHeight, 0.0f);
      stf32(desc + PoolRecordDesc::kStartScatter, static_cast<float>(c.fprec(static_cast<double>(s) * ldf32(guest_data::FloatThreeTenths))));
      stf32(desc + PoolRecordDesc::kRingBase, s);
      stf32(desc + PoolRecordDesc::kRingScatter, static_cast<float>(c.fprec(static_cast<double>(s) * ldf32(guest_data::FloatHalf))));
      st32(desc + PoolRecordDesc::kStartAngle, ld32(check_scene(self) + WalkerScene::kYaw));
      // Written as an integer store of the float's bits, so the range is one full turn exactly as
      // encoded.
      st32(desc + PoolRecordDesc::kAngleRange, kDropRangeBits);
      st32(desc + PoolRecordDesc::kDelayStep, 0);
      st32(desc + PoolRecordDesc::kKindId, 0);
      st16(desc + PoolRecordDesc::kValue, kDropValue);
      st16(desc + PoolRecordDesc::kFlags, 0);
      c.icall_this(site(3), guest_addr::RecordPool_Add, guest_data::RecordPool, desc.addr());
      // Only al holds the answer; widening it here clears the upper bytes of eax.
      result = c.al();
    }
  }
  c.g_eax = result;
  c.ret(0);
}
