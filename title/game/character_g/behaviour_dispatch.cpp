// Character G's behaviour dispatcher, per-frame routine and ground probe.
#include <array>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/engine/scene_base/segment_query.h"
#include "title/game/character_g/character_g.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_global_setup.h"

namespace {

// The handler each jump stub reaches, by stub number.
const std::array<uint32_t, CharacterGDispatch::kHandlerStubs> kCharacterGHandlers = {
    guest_addr::CharacterG_PivotTurnStateHandler,  // 0
    guest_addr::CharacterG_TakeOffStateHandler,
    guest_addr::CharacterG_StateHandler131DA0,
    guest_addr::CharacterG_StateHandler1305F0,
    guest_addr::CharacterG_FrameCountdownStateHandler,
    guest_addr::CharacterG_TimedCountdownStateHandler,  // 5
    guest_addr::CharacterG_ImpulseStateHandler,
    guest_addr::Character_ApproachAndFaceStateHandler,
    guest_addr::CharacterF_EnterDefaultAnimationHandler,
    guest_addr::Character_PointListStateHandlerA,
    guest_addr::CharacterG_StateHandler132200,            // 10
    guest_addr::CharacterG_StateHandler132A10,
    guest_addr::CharacterG_StateHandler130C60,
    guest_addr::CharacterG_NearestObjectWatchStateHandler,
    guest_addr::CharacterG_DefaultStateHandler,
};

// Address of a numbered stub inside the dispatcher: stubs have a fixed size and lie one after
// another from the first offset. The dispatcher compares jump table words with these addresses.
uint32_t character_g_stub(uint32_t number) {
  return guest_addr::CharacterG_BehaviourDispatch + CharacterGDispatch::kFirstStubOffset +
         number * CharacterGDispatch::kStubSize;
}

// Follows the links afresh on each call, so it sees a record that a guest call has replaced in the
// meantime.
uint32_t character_g_model_record(uint32_t self) {
  return ld32(ld32(self + CharacterG::kSceneObject) + SceneObject::kLinkB);
}

// Casts the segment from `point` straight down and answers the height found, as the x87 holds
// it: k3 x the query's fraction less k1.
double character_g_probe_cast(GuestContext& c, const GuestSite& site, uint32_t n, uint32_t query,
                              uint32_t extent, uint32_t point) {
  // Uses call sites n to n + 2. The segment must be set before the queries, and the fraction is
  // valid only after both of them.
  c.icall_this(site(n), guest_addr::Segment_Set, query, point, extent, 0u, 0u, 0u, 0u);
  c.icall_this(site(n + 1), guest_addr::AssetManager_SegmentQueryPackage, guest_data::AssetManager, query, 0u);
  c.icall_this(site(n + 2), guest_addr::AssetManager_SegmentQueryObjects, guest_data::AssetManager, query);
  double k1 = ldf32(guest_data::FloatHalf);
  // The factor has to equal the length of the caller's extent, 20 downwards. The caller starts k1
  // above the position, and taking k1 off again makes the result relative to the position itself:
  // fraction 0.1 with k1 = 0.5 gives 20 x 0.1 - 0.5 = 1.5.
  return c.fprec(c.fprec(static_cast<double>(ldf32(guest_data::FloatTwenty)) *
                         ldf32(query + SegmentQuery::kLimit)) - k1);
}

// value + k x WrapAngle(-value), k = 0.1 from the title.
float character_g_ease_to_zero(GuestContext& c, const GuestSite& site, uint32_t n, float value) {
  // Wrapping the negated value gives the shortest turn back to zero. A value of 0.5 moves by 0.1 x
  // -0.5 to 0.45, so each call removes a tenth of what is left.
  c.icall_cdecl(site(n), guest_addr::WrapAngle, -value);
  double wrapped = c.fpop();
  double k = ldf32(guest_data::FloatTenth);
  return static_cast<float>(c.fprec(static_cast<double>(value) + c.fprec_mul(k, wrapped)));
}

}  // namespace

// thiscall (phase, param), 8 bytes released by whichever handler runs.
GUEST_FUNCTION(0x12EB70, CharacterG_BehaviourDispatch) {
  uint32_t self = c.g_ecx;
  // A pending return wins over every state, so it is tested before the state is even read.
  if (ld8(self + CharacterG::kPendingReturn) != 0) {
    // A jump, not a call: the target sees the same arguments and releases the 8 bytes itself, so
    // there is no ret on this path.
    c.ijump(guest_addr::Character_HandlePendingReturn, 8);
    return;
  }
  uint32_t state = ld32(self + CharacterG::kState);
  // Also keeps the byte table below from being indexed past its last state.
  if (state > CharacterGDispatch::kLastState) {
    c.ijump(guest_addr::CharacterG_DefaultStateHandler, 8);
    return;
  }
  // Two lookups: the state picks a byte, and that byte picks a word in the jump table, so several
  // states can share one stub.
  uint32_t index = ld8(guest_data::CharacterG_BehaviourDispatch_CaseIndex + state);
  uint32_t stub = ld32(guest_data::CharacterG_BehaviourDispatch_JumpTable + 4 * index);
  // The table holds stub addresses and not handlers, so the word is matched against each stub to
  // find the handler to jump to.
  for (uint32_t k = 0; k < CharacterGDispatch::kHandlerStubs; ++k) {
    if (stub == character_g_stub(k)) {
      c.ijump(kCharacterGHandlers[k], 8);
      return;
    }
  }
  // States mapped to this stub do nothing; only the arguments are released.
  if (stub == character_g_stub(CharacterGDispatch::kReturnStub)) {
    c.ret(8);
    return;
  }
  // A table word that names no stub: the runtime's indirect path, releasing the arguments if
  // nothing answers.
  c.ijump(stub, 8);
}

// EAX = 2, or -1 when the scene object has no model item.
GUEST_FUNCTION(0x12F2C0, CharacterG_FrameUpdate) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + CharacterG::kSceneObject);
  GuestVec4 scene_orientation{scene + CharacterGScene::kOrientation};
  GuestVec4 frame_orientation{self + CharacterG::kFrameOrientation};
  c.icall_this(site(1), guest_addr::Character_CommonFrameStep, self);
  frame_orientation.copy_from(scene_orientation);
  // Counts frames in a row for which the pad is reported idle; one active frame sets the count
  // back to 0.
  c.icall_cdecl(site(2), guest_addr::ActivePadIsIdle);
  if (c.al() != 0) {
    st32(self + CharacterG::kAnalogFrames, ld32(self + CharacterG::kAnalogFrames) + 1);
  } else {
    st32(self + CharacterG::kAnalogFrames, 0);
  }
  {
    GuestLocal code(c, 4, 4);
    c.icall_this(site(3), guest_addr::AssetManager_LocatePoint, guest_data::AssetManager, code.addr(),
                 scene + CharacterGScene::kPosition);
    // EAX is the address of the located code, so it is read while the local that may back it is
    // still in scope.
    st16(scene + CharacterGScene::kLocation, ld16(c.g_eax));
  }
  c.vcall(site(4), self, CharacterG::kSlotFrameB);
  c.icall_this(site(5), guest_addr::Character_UpdateActionMasks, self);
  c.icall_this(site(6), guest_addr::Character_RecordInputSample, self);
  st32(self + CharacterG::kStateBlockFlags, ld32(self + CharacterG::kStateBlockFlags) & ~1u);

  // A held behaviour still gets its dispatch, but the frame ends there: no animation motion,
  // ground probe, countdown or camera easing. The motion bits set in this block are cleared again
  // by the normal path further down.
  c.icall_this(site(7), guest_addr::Character_TestFlags, self, CharacterG::kBehaviourHeld);
  if (c.g_eax != 0) {
    uint32_t record = ld32(scene + SceneObject::kLinkB);
    st8(record + CharacterGScene::kMotionByte8, ld8(record + CharacterGScene::kMotionByte8) | 1u);
    st8(record + CharacterGScene::kMotionByte8, ld8(record + CharacterGScene::kMotionByte8) | 2u);
    st8(record + CharacterGScene::kMotionByte9, ld8(record + CharacterGScene::kMotionByte9) & ~4u);
    st32(record + CharacterGScene::kMotionFloat124, 0);
    c.vcall(site(8), self, CharacterG::kSlotDispatch, 0u, 0u);
    c.g_eax = CharacterG::kDone;
    c.ret(0);
    return;
  }
  // Taken again because the calls since the first copy may have turned the scene object. This
  // copy, from before the animation's rotation is added, becomes the previous orientation at the
  // end of the frame.
  frame_orientation.copy_from(scene_orientation);
  uint32_t head = ld32(scene + SceneObject::kAttachHead);
  // The list links to a node inside the item, so the item starts a fixed offset earlier. Null has
  // to stay null; subtracting from it would give a nonzero address and defeat the test below.
  uint32_t item = head != 0 ? head - CharacterGScene::kItemListNode : 0;
  if (item == 0) {
    c.g_eax = CharacterG::kFailed;
    c.ret(0);
    return;
  }
  guest_fill32(item + CharacterGDispatch::kItemVector200, 0, 4);
  // The valid byte is cleared after each change to a position or rotation, so that the stored
  // transform is not taken for current.
  st8(item + CharacterGScene::kTransformValid, 0);
  {
    GuestLocal track(c, CharacterGDispatch::kTrackRecordSize, 4);
    GuestLocal angles(c, Vec4::kSize, 4);
    c.icall_this(site(9), guest_addr::AnimatedModel_QueryMotion, item, track.addr(),
                 CharacterGDispatch::kTrackMode, CharacterGDispatch::kTrackMode);
    // The record has two parts: its first vector is kept as the tracked value, and the second half
    // is a transform whose angles are taken below.
    GuestVec4{self + CharacterG::kTracked}.copy_from(GuestVec4{track.addr()});
    // The orientation is saved before the angle call, so the sums use the values from before it.
    float saved[4];
    for (int i = 0; i < 4; ++i) saved[i] = scene_orientation.get(i);
    c.icall_this(site(10), guest_addr::Transform_GetAngles, track + CharacterGDispatch::kTrackSecondHalf,
                 angles.addr(), CharacterGDispatch::kAngleMode);
    GuestVec4 a{angles.addr()};
    for (int i = 0; i < 4; ++i) {
      // Adds the animation's rotation to the scene object's own, element by element.
      scene_orientation.set(i, static_cast<float>(c.fprec(static_cast<double>(saved[i]) + a.get(i))));
    }
    st8(scene + CharacterGScene::kTransformValid, 0);
  }

  guest_fill32(self + CharacterG::kAccumB, 0, 4);
  // Zeroed before the dispatch, so the camera value eases back to 0 at the end of the frame unless
  // something called in between sets a target.
  st32(self + CharacterG::kCameraTarget, 0);
  uint32_t record = ld32(scene + SceneObject::kLinkB);
  st8(record + CharacterGScene::kMotionByte8, ld8(record + CharacterGScene::kMotionByte8) & ~1u);
  st8(record + CharacterGScene::kMotionByte8, ld8(record + CharacterGScene::kMotionByte8) & ~2u);
  st8(record + CharacterGScene::kMotionByte9, ld8(record + CharacterGScene::kMotionByte9) & ~2u);
  st32(self + CharacterG::kControlFlags, ld32(self + CharacterG::kControlFlags) | CharacterG::kControlFrameBits);
  c.icall_this(site(11), guest_addr::Character_SetQueryMasks, self, 0u, 0u);
  st8(item + CharacterGScene::kItemFlags124,
      ld8(item + CharacterGScene::kItemFlags124) & ~CharacterGScene::kItemClearBits124);
  c.icall_this(site(12), guest_addr::Character_SetWord1720, self, 0.2f, 0u);
  // This one state skips the model checks here and the ground probe after the dispatch.
  if (ld32(self + CharacterG::kState) != CharacterGDispatch::kStateNoChecks) {
    c.vcall(site(13), self, CharacterG::kSlotFrameA);
    // Fetched again, since the virtual call just made may have changed the link.
    record = character_g_model_record(self);
    // Both bits must be set. The new state is requested ahead of the dispatch, so the dispatch
    // below already runs with that request made.
    if ((ld8(record + CharacterGScene::kMotionFlags10) & 1u) != 0 &&
        (ld8(record + CharacterGScene::kMotionFlags344) & 2u) != 0) {
      c.icall_this(site(14), guest_addr::Character_SetBehaviourState, self,
                   CharacterGDispatch::kStateModelFlag, 0u, 0u);
    }
  }
  // Refreshes the stored stick angle and magnitude before the state handlers run.
  c.icall_this(site(15), guest_addr::Character_GetDelayedStick, self, self + CharacterG::kStickAngle,
               self + CharacterG::kStickMagnitude);
  c.vcall(site(16), self, CharacterG::kSlotDispatch, 0u, 0u);
  c.icall_this(site(17), guest_addr::Character_FrameStepC6F10, self, 0u);
  // The state is read again because the dispatch may have changed it, so this test can differ from
  // the one above.
  if (ld32(self + CharacterG::kState) != CharacterGDispatch::kStateNoChecks) {
    c.call_this(site(18), CharacterG_GroundProbeStep, self);
    c.icall_this(site(19), guest_addr::Character_QueryObjects, self);
  }
  // Cleared only after the dispatch, so the handlers could still see the values for this frame.
  st32(self + CharacterG::kLastEventId, 0);
  st32(self + CharacterG::kEventBits, 0);
  GuestVec4{self + CharacterG::kPreviousOrientation}.copy_from(frame_orientation);
  c.icall_this(site(20), guest_addr::Character_SetFlag1356Bit5, self, 0u);
  uint32_t flags = ld32(self + CharacterG::kControlFlags);
  // The block bits are dropped here as a group, so an input block holds through this frame's
  // dispatch and ends after it unless it is set again.
  if ((flags & CharacterG::kControlInputBlocked) != 0) {
    st32(self + CharacterG::kControlFlags, flags & ~CharacterG::kControlBlockBits);
  }
  stf32(self + CharacterG::kFrameScale,
        static_cast<float>(c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) /
                                   ldf32(guest_data::BaseOverFrameRate))));
  c.icall_this(site(21), guest_addr::Character_FrameStepC6530, self);
  // A countdown steps only while above zero. The last step may overshoot, for example 0.25 less a
  // step of 0.5 leaves -0.25, and the value then stays there, so code that reads it should test
  // for "not above zero" and not for equality.
  for (uint32_t at : {CharacterG::kCountdownA, CharacterG::kCountdownB}) {
    float v = ldf32(self + at);
    if (v > ldf32(guest_data::FloatZero)) {
      stf32(self + at, static_cast<float>(c.fprec(static_cast<double>(v) - ldf32(guest_data::BaseOverFrameRate))));
    }
  }
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  double cur = ldf32(owner + CharacterGScene::kCameraOwnerFloat);
  double diff = c.fprec(static_cast<double>(ldf32(self + CharacterG::kCameraTarget)) - cur);
  // Moves the camera value a tenth of the way to the target each frame: from 1 towards 0 it goes
  // 0.9, 0.81 and so on.
  float eased = static_cast<float>(c.fprec(cur + c.fprec(diff * ldf32(guest_data::FloatTenth))));
  stf32(owner + CharacterGScene::kCameraOwnerFloat, eased);
  // Easing only gets closer to 0, so a small threshold decides when the effect counts as over and
  // the flag is dropped.
  if (eased < ldf32(guest_data::Float_2F7768)) {
    st32(owner + CharacterGScene::kCameraOwnerFlags,
         ld32(owner + CharacterGScene::kCameraOwnerFlags) & ~CharacterGScene::kCameraOwnerFlagBit);
  }
  c.g_eax = CharacterG::kDone;
  c.ret(0);
}

// Does up to three things, in order: one ground cast, easing the tilt to zero, and the plane
// crossing test. The first two each depend on a control flag; the crossing test runs on every
// call.
GUEST_FUNCTION(0x12EC80, CharacterG_GroundProbeStep) {
  uint32_t self = c.g_ecx;
  st32(guest_data::CharacterG_GroundProbeGuard,
       ld32(guest_data::CharacterG_GroundProbeGuard) | CharacterGGroundProbe::kGuardBits);
  uint32_t n = 0;
  {
    GuestLocal query(c, CharacterGGroundProbe::kQueryFrame, 4);
    GuestLocal extent(c, Vec4::kSize, 4);
    GuestVec4 v{extent.addr()};
    v.set(0, 0.0f);
    // Straight down by 20, the length that the cast helper scales its fraction with.
    v.set(1, -20.0f);
    v.set(2, 0.0f);
    v.set(3, 0.0f);
    // Sites 1 to 6 belong to the two casts, so easing starts at site 7 whether or not a cast was
    // made.
    n = 6;
    if ((ld32(self + CharacterG::kControlFlags) & CharacterG::kControlGroundProbe) != 0) {
      // The work is split over two calls: phase 0 sets up both points and casts below the
      // character, and phase 1 casts the point ahead. The points live in guest data because the
      // second must survive until the next call; the phase is kept per character.
      uint32_t phase = ld32(self + CharacterG::kProbePhase);
      GuestVec4 p0{guest_data::CharacterG_GroundProbeP0};
      GuestVec4 p1{guest_data::CharacterG_GroundProbeP1};
      if (phase == 0) {
        st32(self + CharacterG::kProbePhase, 1);
        // The probe follows the active character's scene object, while the easing below works on
        // this character's own.
        uint32_t active_scene = ld32(guest_data::ActiveCharacterSceneObject);
        GuestVec4 pos{active_scene + CharacterGScene::kPosition};
        GuestVec4{self + CharacterG::kProbeOrigin}.copy_from(pos);
        float yaw = ldf32(active_scene + CharacterGScene::kOrientation + Vec4::kY);
        double k1 = ldf32(guest_data::FloatHalf);
        double k2 = ldf32(guest_data::Float_2F61A0);
        float x = pos.get(0), y = pos.get(1), z = pos.get(2), w = pos.get(3);
        // Starts k1 above the feet position, so ground level with the character or slightly above
        // it is still under the start.
        float up = static_cast<float>(c.fprec(static_cast<double>(y) + k1));
        p0.set(0, x);
        p0.set(1, up);
        p0.set(2, z);
        p0.set(3, w);
        c.fpush(static_cast<double>(yaw));
        x87_op_fsin(c);
        double s = c.fpop();
        c.fpush(static_cast<double>(yaw));
        x87_op_fcos(c);
        double co = c.fpop();
        // The second point lies k2 away along the yaw: at yaw 0 only Z grows, by k2.
        p1.set(0, static_cast<float>(c.fprec(static_cast<double>(x) + c.fprec_mul(k2, s))));
        p1.set(1, up);
        p1.set(2, static_cast<float>(c.fprec(static_cast<double>(z) + c.fprec_mul(k2, co))));
        p1.set(3, w);
        float h = static_cast<float>(character_g_probe_cast(c, site, 1, query.addr(), extent.addr(), p0.at(0)));
        stf32(self + CharacterG::kHeightBelow, h);
        // Since h already has k1 taken off, the point ends k1 above the ground. With Y = 2 and k1
        // = 0.5 the start is 2.5; a drop of 2 gives h = 1.5 and leaves the point at 1.0, over
        // ground at 0.5.
        p0.set(1, static_cast<float>(c.fprec(static_cast<double>(p0.get(1)) - h)));
      } else if (phase == 1) {
        // Casts from the point stored by the earlier phase 0 call, so the height ahead belongs to
        // the position the character had then.
        float h = static_cast<float>(character_g_probe_cast(c, site, 4, query.addr(), extent.addr(), p1.at(0)));
        stf32(self + CharacterG::kHeightAhead, h);
        p1.set(1, static_cast<float>(c.fprec(static_cast<double>(p1.get(1)) - h)));
        st32(self + CharacterG::kProbePhase, 0);
      }
    }
  }
  if ((ld32(self + CharacterG::kControlFlags) & CharacterG::kControlTiltEase) != 0) {
    uint32_t scene = ld32(self + CharacterG::kSceneObject);
    GuestVec4 o{scene + CharacterGScene::kOrientation};
    // Only elements 0 and 2 are eased; the yaw in element 1 is left alone.
    o.set(0, character_g_ease_to_zero(c, site, ++n, o.get(0)));
    o.set(2, character_g_ease_to_zero(c, site, ++n, o.get(2)));
    st8(scene + CharacterGScene::kTransformValid, 0);
    uint32_t head = ld32(scene + SceneObject::kAttachHead);
    // Without an attached item there is no item yaw to ease, and the node offset must not be taken
    // from null.
    if (head != 0) {
      uint32_t item = head - CharacterGScene::kItemListNode;
      stf32(item + CharacterGDispatch::kItemYaw,
            character_g_ease_to_zero(c, site, ++n, ldf32(item + CharacterGDispatch::kItemYaw)));
      st8(item + CharacterGScene::kTransformValid, 0);
    }
  }
  c.icall_this(site(10), guest_addr::Character_TestPlaneCrossing, self);
  // On a crossing, the state is requested first, then the aligned flag is set, and then a camera
  // is created on the active character's scene object.
  if (c.al() != 0) {
    c.icall_this(site(11), guest_addr::Character_SetBehaviourState, self, CharacterGGroundProbe::kStateAligned, 0u, 0u);
    st32(self + CharacterG::kBehaviourFlags, ld32(self + CharacterG::kBehaviourFlags) | CharacterG::kBehaviourAligned);
    c.icall_cdecl(site(12), guest_addr::CameraCreateByType, CharacterGGroundProbe::kCameraType,
                  CharacterGGroundProbe::kCameraMode, ld32(guest_data::ActiveCharacterSceneObject), 0u, 0u);
  }
  c.ret(0);
}
