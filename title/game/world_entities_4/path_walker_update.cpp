// PathWalker: the per-frame update and its eleven state handlers.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/random_step.h"
#include "title/common/x87_steps.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/character_base/character_object.h"
#include "title/game/listeners/path_follower.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_4/path_walker.h"
#include "title/game/world_entities_4/record_pool.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_4.h"

namespace {

// Left in eax when a frame runs through to the end; the handlers of states 10 and 11 that return
// early do not set it.
inline constexpr uint32_t kUpdateGoOn = 2;
inline constexpr uint32_t kUpdateWideState = 17;
// Virtual slots of the walker. 43 runs before the state handler, 40 closes a normal frame, and 139
// and 140 take the place of that closing call in states 10 and 11.
inline constexpr uint32_t kUpdateSlotTick = 43;
inline constexpr uint32_t kUpdateSlotEnd = 40;
inline constexpr uint32_t kUpdateSlotFinal = 139;
inline constexpr uint32_t kUpdateSlotHold = 140;
inline constexpr uint32_t kUpdateOutSize = 64;
// A tiny step for FollowPath, used where the follower was just reversed or moved to another point,
// so that its new pose reaches the scene with hardly any travel.
inline constexpr float kUpdateLandingStep = 0.01f;
inline constexpr uint16_t kUpdateTurnFrames = 12;
inline constexpr float kUpdateRestBoost = 0.95f;
inline constexpr float kUpdateEaseDivisor = 15.0f;
inline constexpr uint32_t kUpdateSpawnType = 0x0400006A;
inline constexpr uint32_t kUpdateItemWord = 28;     // the first attachment's word handed to the spawn
inline constexpr uint32_t kUpdateDeltaMode = 2;
inline constexpr uint16_t kUpdateBackwardBit = 4;   // path record flags +56
inline constexpr uint32_t kUpdateStateCount = 11;

// The handlers of the states 1 to 11, by their place in the update.
constexpr uint32_t kUpdateHandlerOffsets[kUpdateStateCount] = {0xCE,  0x1C0, 0x242, 0x299, 0x361, 0x3CC,
                                                              0x486, 0x4A7, 0x598, 0x5C9, 0x661};

uint32_t upd_scene(uint32_t self) { return ld32(self + RegisteredObject::kSceneObject); }
// Looked up through the path set at each use, so a handler works on the follower that is current
// at that moment.
uint32_t upd_follower(uint32_t self) { return ld32(ld32(self + PathSetWalker::kPathSet) + WalkerPathSet::kCurrent); }
// Widens to double so that sums are carried like x87 intermediates; c.fprec then rounds each step,
// and the cast back to float happens at the store.
double upd_f(uint32_t a) { return ldf32(a); }

}  // namespace

// One frame of the walker. Unless the state is 11 it first updates the character measure and calls
// the tick slot; then the handler of the current state moves the walker and may enter another
// state; last, the linked object's rotation goes to the scene. State, scene and linked object are
// read once at the top, so a state entered during the frame gets its handler on the next one. A
// state outside 1 to 11 skips the handlers but not the closing part.
GUEST_FUNCTION(0x17C950, PathWalker_Update) {
  uint32_t self = c.g_ecx;
  uint32_t character = ld32(guest_data::ActiveCharacter);
  uint32_t scene = upd_scene(self);
  uint32_t m = ld32(scene + WalkerScene::kLinked);
  uint32_t s = ld32(self + PathSetWalker::kState);
  bool k17 = ld32(character + CharacterObject::kState) == kUpdateWideState;
  if (s != kUpdateStateCount) {
    double len;
    {
      GuestLocal out(c, kUpdateOutSize, 4);
      c.icall_this(site(1), guest_addr::Character_GetOffsetPosition, character, out.addr());
      double vx = upd_f(out + Vec4::kX), vy = upd_f(out + Vec4::kY), vz = upd_f(out + Vec4::kZ);
      double sum = c.fprec(c.fprec(c.fprec(vx * vx) + c.fprec(vy * vy)) + c.fprec(vz * vz));
      len = sum < 0.0 ? 0.0 : x87_step::fsqrt(c, sum);
    }
    // The scaling comes before the comparison below, so a fast character can lift the measure
    // again in the same frame. Outside character state 17 the measure holds its peak: at 2.0 a
    // length of 3.0 raises it to 3.0, a length of 1.0 leaves it. State 8 derives its target speed
    // from it.
    if (k17)
      stf32(self + PathSetWalker::kCharacterMeasure,
            static_cast<float>(c.fprec(upd_f(self + PathSetWalker::kCharacterMeasure) * ldf32(guest_data::Float_315094))));
    if (len > upd_f(self + PathSetWalker::kCharacterMeasure)) stf32(self + PathSetWalker::kCharacterMeasure, static_cast<float>(len));
    c.icall_this(site(2), guest_addr::GameObject_ApplyCameraAxes, self, self + PathSetWalker::kParamBlock);
    c.vcall(site(3), self, kUpdateSlotTick);
  }
  // Read after the tick slot, so an event that call stores is handled in this frame. Handlers test
  // this copy, which stays valid after they clear the field.
  uint32_t ev = ld32(self + PathSetWalker::kEventId);
  const uint16_t resume = ld16(self + PathSetWalker::kResume);
  if (s >= 1 && s <= kUpdateStateCount) {
    // The handler is picked by the address in the guest table, not by the state number itself:
    // state 1 reads entry 0, and if that is the function's start plus 0xCE, handler 1 runs. An
    // address that matches none leaves -1 and goes to the default case.
    uint32_t target = ld32(guest_data::PathWalker_Update_JumpTable + 4 * (s - 1));
    int handler = -1;
    for (uint32_t i = 0; i < kUpdateStateCount; ++i)
      if (target == guest_addr::PathWalker_Update + kUpdateHandlerOffsets[i]) handler = static_cast<int>(i) + 1;
    switch (handler) {
      case 1:
        if (ev == PathSetWalker::kEventJumpTakeOff) {
          // The event is cleared because the lines below turn the stored heading into a step per
          // frame in the same field; handling it twice would treat that step as a heading.
          st32(self + PathSetWalker::kEventId, 0);
          float t = static_cast<float>(c.fprec(c.fprec(upd_f(self + PathSetWalker::kReverseHeading) - upd_f(scene + WalkerScene::kYaw)) *
                                               ldf32(guest_data::Float_32B468)));
          stf32(self + PathSetWalker::kReverseHeading, t);
          // A positive step is negated, so the turn runs towards smaller yaw whichever way the
          // difference pointed: 0.2 becomes -0.2, and -0.2 stays.
          if (t > 0.0f)
            stf32(self + PathSetWalker::kReverseHeading, static_cast<float>(c.fprec(static_cast<double>(t) * ldf32(guest_data::FloatMinusOne))));
          st16(self + PathSetWalker::kTurnFrames, kUpdateTurnFrames);
        } else if (ev == PathSetWalker::kEventDone) {
          uint32_t rec = upd_follower(self);
          // Reversing takes both changes, the toggled flag bit and the negated direction byte,
          // where 1 becomes 0xFF, that is -1, and back. FollowPath comes after them so that the
          // scene takes its pose from the reversed follower.
          st16(rec + PathFollower::kMode, ld16(rec + PathFollower::kMode) ^ kUpdateBackwardBit);
          st8(rec + PathFollower::kDirection, static_cast<uint8_t>(-ld8(rec + PathFollower::kDirection)));
          c.icall_this(site(4), guest_addr::PathWalker_FollowPath, self, kUpdateLandingStep);
          if (resume == 6) c.icall_this(site(5), guest_addr::PathWalker_EnterState2, self, 0u, 6u);
          else c.icall_this(site(6), guest_addr::PathWalker_EnterState2, self, 1u, 8u);
        } else if (ld16(self + PathSetWalker::kTurnFrames) != 0) {
          st16(self + PathSetWalker::kTurnFrames, static_cast<uint16_t>(ld16(self + PathSetWalker::kTurnFrames) - 1));
          stf32(scene + WalkerScene::kYaw, static_cast<float>(c.fprec(upd_f(scene + WalkerScene::kYaw) + upd_f(self + PathSetWalker::kReverseHeading))));
          st8(scene + SceneNode::kWorldValid, 0);
        }
        break;
      case 2:
        c.icall_this(site(7), guest_addr::PathWalker_TryStartJump, self, resume != 6 ? 1u : 0u);
        // A nonzero al means a jump has begun and state 4 is already entered. Going on would move
        // the follower and could replace that state, so the frame's path step is dropped.
        if (c.al() != 0) break;
        c.icall_this(site(8), guest_addr::PathWalker_FollowPathByAnimation, self);
        if (ev == PathSetWalker::kEventDone) {
          if (resume == 6) {
            c.icall_this(site(9), guest_addr::PathWalker_CheckCharacterNear, self);
            if (c.al() == 0) c.icall_this(site(10), guest_addr::PathWalker_EnterGivenState, self, 6u);
          } else if (resume == 8) {
            // Copied as a raw word, so the target gets exactly the bits of the current speed and
            // state 8 starts without a jump in pace.
            st32(self + PathSetWalker::kTargetSpeed, ld32(self + PathSetWalker::kSpeed));
            c.icall_this(site(11), guest_addr::PathWalker_EnterGivenState, self, 8u);
          }
        }
        break;
      case 3:
        c.icall_this(site(12), guest_addr::PathWalker_TryStartJump, self, resume != 5 ? 1u : 0u);
        if (c.al() != 0) break;
        c.icall_this(site(13), guest_addr::PathWalker_FollowPathByAnimation, self);
        if (ev == PathSetWalker::kEventDone) {
          if (resume == 5) c.icall_this(site(14), guest_addr::PathWalker_EnterState5, self);
          else c.icall_this(site(15), guest_addr::PathWalker_EnterState9, self);
        }
        break;
      // A jump passes through three flagged phases: model motion up to the take-off event, scaled
      // jump motion up to the landing event, then model motion again until the animation is done.
      // The frames that switch phase apply no motion of their own.
      case 4: {
        uint32_t f = ld32(self + PathSetWalker::kFlags);
        if ((f & PathSetWalker::kJumpPhase1) != 0) {
          if (ev == PathSetWalker::kEventJumpTakeOff) {
            st32(self + PathSetWalker::kFlags, (f & ~PathSetWalker::kJumpPhase1) | PathSetWalker::kJumpPhase2);
            c.icall_this(site(16), guest_addr::PathWalker_PrepareJump, self);
          } else {
            c.icall_this(site(17), guest_addr::GameObject_ApplyModelDeltaFull, self, kUpdateDeltaMode);
          }
        } else if ((f & PathSetWalker::kJumpPhase2) != 0) {
          if (ev == PathSetWalker::kEventJumpLand)
            st32(self + PathSetWalker::kFlags, (f & ~PathSetWalker::kJumpPhase2) | PathSetWalker::kJumpPhase3);
          else
            c.icall_this(site(18), guest_addr::PathWalker_ApplyJumpMotion, self);
        } else if (ev == PathSetWalker::kEventDone) {
          st32(self + PathSetWalker::kFlags, f & ~PathSetWalker::kJumpPhase3);
          // The follower has to be put on the landing point before FollowPath, which copies the
          // follower's pose to the scene; the other way round the walker would snap back to where
          // it jumped off.
          c.icall_this(site(19), guest_addr::PathFollower_SetPoint, upd_follower(self), ld32(self + PathSetWalker::kLandingIndex));
          c.icall_this(site(20), guest_addr::PathWalker_FollowPath, self, kUpdateLandingStep);
          c.icall_this(site(21), guest_addr::PathWalker_EnterGivenState, self, static_cast<uint32_t>(ld16(self + PathSetWalker::kResume)));
          if (m != 0) st8(m + WalkerScene::kLinkedFlags, ld8(m + WalkerScene::kLinkedFlags) & ~1u);
          c.icall_this(site(22), guest_addr::GameObject_UnhighlightAttachment, self);
        } else {
          c.icall_this(site(23), guest_addr::GameObject_ApplyModelDeltaFull, self, kUpdateDeltaMode);
        }
        break;
      }
      case 5:
        c.icall_this(site(24), guest_addr::PathWalker_CheckCharacterNearAndRun, self);
        if (c.al() == 0 && ev == PathSetWalker::kEventDone) {
          st32(self + PathSetWalker::kEventId, 0);
          // Repeats is tested before it is lowered, so the unsigned count can't wrap. With 2
          // stored, two finished animations bring it to 0 and the third starts the walk.
          if (ld32(self + PathSetWalker::kRepeats) == 0) {
            c.icall_this(site(25), guest_addr::PathWalker_StartWalkTransition, self);
          } else {
            st32(self + PathSetWalker::kRepeats, ld32(self + PathSetWalker::kRepeats) - 1);
            uint32_t seed = next_random_seed(ld32(guest_data::RandomSeed));
            st32(guest_data::RandomSeed, seed);
            // Shifting the seed right by one clears the top bit, so the signed conversion can't
            // turn negative and the weight keeps the sign of the scale.
            stf32(self + PathSetWalker::kWeight,
                  static_cast<float>(c.fprec_mul(static_cast<double>(static_cast<int32_t>(seed >> 1)), ldf32(guest_data::RandomFloatScale))));
          }
        }
        break;
      case 6:
        c.icall_this(site(26), guest_addr::PathWalker_TryStartJump, self, 0u);
        if (c.al() != 0) break;
        c.icall_this(site(27), guest_addr::PathWalker_FollowPathByAnimation, self);
        c.icall_this(site(28), guest_addr::PathWalker_CheckCharacterNear, self);
        if (c.al() == 0 && ev == PathSetWalker::kEventDone) {
          st32(self + PathSetWalker::kEventId, 0);
          // The timer is stepped once per finished animation, not once per frame. When it reports
          // nonzero the walker goes through state 3, with 5 as the state to resume.
          c.icall_this(site(29), guest_addr::CountdownTimer_Update, self + PathSetWalker::kTimer);
          if (c.al() != 0) c.icall_this(site(30), guest_addr::PathWalker_EnterState3, self, 0u, 5u);
        }
        break;
      case 7:
        c.icall_this(site(31), guest_addr::PathWalker_FollowPathByAnimation, self);
        if (ev == PathSetWalker::kEventDone) c.icall_this(site(32), guest_addr::PathWalker_EnterGivenState, self, 8u);
        break;
      case 8: {
        // StepOrTurn does the moving in this state; 0 means it did not step because the character
        // is nearer to the path ahead, so the walker turns in state 1 and comes back to 8.
        c.icall_this(site(33), guest_addr::PathWalker_StepOrTurn, self, 0u);
        if (c.al() == 0) {
          c.icall_this(site(34), guest_addr::PathWalker_EnterState1, self, 8u);
          break;
        }
        c.icall_cdecl(site(35), guest_addr::DistanceFromActiveCharacter, scene + SceneNode::kPosition, 0.0f);
        // The distance comes back on the x87 stack, so it has to be popped here before any other
        // call uses that stack.
        double d = c.fpop();
        if (d > upd_f(self + PathSetWalker::kFarRange)) {
          // Beyond the far range the speed is eased each frame, and state 3, with 9 to resume, is
          // entered once EaseSpeed reports nonzero. Jumps and the boost are left out meanwhile.
          c.icall_this(site(36), guest_addr::PathWalker_EaseSpeed, self);
          if (c.al() != 0) c.icall_this(site(37), guest_addr::PathWalker_EnterState3, self, 1u, 9u);
          break;
        }
        c.icall_this(site(38), guest_addr::PathWalker_TryStartJump, self, 1u);
        if (c.al() != 0) break;
        const double top = ldf32(guest_data::Float_2F3018);
        double boost = upd_f(self + PathSetWalker::kBoost);
        if (boost > top) stf32(self + PathSetWalker::kBoost, static_cast<float>(c.fprec(boost - upd_f(self + PathSetWalker::kBoostStep))));
        else stf32(self + PathSetWalker::kBoost, kUpdateRestBoost);
        boost = upd_f(self + PathSetWalker::kBoost);
        // A boost below 1 applies at any distance, so after the reset to 0.95 a measure of 2.0
        // gives a target speed of about 1.9. A boost of 1.05 counts just while the character is
        // inside the near range; farther off, top is used.
        double factor = (boost < ldf32(guest_data::FloatOne) || d < upd_f(self + PathSetWalker::kNearRange)) ? boost : top;
        c.icall_cdecl(site(39), guest_addr::EaseFloatTowards, self + PathSetWalker::kSpeed,
                      static_cast<float>(c.fprec(factor * upd_f(self + PathSetWalker::kCharacterMeasure))), kUpdateEaseDivisor);
        break;
      }
      case 9:
        c.icall_this(site(40), guest_addr::PathWalker_CheckCharacterNearAndRun, self);
        // The check above runs every frame, and al still holds its answer here because testing the
        // event makes no call.
        if (ev == PathSetWalker::kEventDone && c.al() == 0) c.icall_this(site(41), guest_addr::PathWalker_StartWalkTransition, self);
        break;
      case 10:
        if (ev != PathSetWalker::kEventDone) break;
        {
          c.icall_this(site(42), guest_addr::SceneObject_GetFirstAttachment, scene);
          uint32_t item = c.g_eax;
          GuestLocal p(c, Vec4::kSize, 4);
          c.icall_this(site(43), guest_addr::GameObject_GetPointPosition, self, p.addr());
          const uint32_t dv = guest_data::DefaultOrientation;
          // Position and orientation are passed as raw words, which keeps the float bits unchanged
          // on their way to the spawn.
          c.icall_cdecl(site(44), guest_addr::SpawnAtPosition, ld32(item + kUpdateItemWord), kUpdateSpawnType,
                        ld32(p + Vec4::kX), ld32(p + Vec4::kY), ld32(p + Vec4::kZ), ld32(p + Vec4::kW), ld32(dv + Vec4::kX),
                        ld32(dv + Vec4::kY), ld32(dv + Vec4::kZ), ld32(dv + Vec4::kW), 0u, 1.0f);
        }
        c.vcall(site(45), self, kUpdateSlotFinal);
        // Returns straight after the slot call, so neither the walker nor its scene is touched
        // again once the final slot has run.
        c.ret(0);
        return;
      case 11:
        c.vcall(site(46), self, kUpdateSlotHold);
        c.ret(0);
        return;
      default:
        // The table's target takes over the rest of the frame, return included, so nothing more
        // may run here.
        c.ijump(target);
        return;
    }
  }
  if (m != 0) {
    GuestLocal out(c, Vec4::kSize, 4);
    // Uses the yaw as the handler left it, so a turn made in this frame counts. The result is read
    // through the address in eax and copied while the local buffer still exists.
    c.icall_this(site(47), guest_addr::SmoothedMotionBody_RotatedDirection, m, out.addr(), ldf32(scene + WalkerScene::kYaw));
    GuestVec4{scene + SceneNode::kRotation}.copy_from(GuestVec4{c.g_eax});
    st8(scene + SceneNode::kWorldValid, 0);
  }
  c.vcall(site(48), self, kUpdateSlotEnd);
  // Set after the slot call, which may leave its own value in eax.
  c.g_eax = kUpdateGoOn;
  c.ret(0);
}
