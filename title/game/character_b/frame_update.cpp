// Character B's per-frame step: input sample, model-item orientation tracking, per-frame flags,
// the current state's handler with code 0 and the shared character frame steps; the model-flag
// state checks and the two keyed emitters that follow their requested levels.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/lists/animated_model.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_progress_flags.h"

namespace {

// One keyed emitter: its level follows the request; above the threshold the emitter exists and
// takes the two model points, at or below it the emitter goes.
void keyed_emitter_step(GuestContext& c, const GuestSite& site, uint32_t base, uint32_t self,
                        uint32_t level_at, uint32_t request_at, uint32_t key, uint32_t point_a,
                        uint32_t point_b) {
  uint32_t scene = ld32(self + CharacterB::kSceneObject);
  float level = ldf32(level_at);
  // The difference is rounded first and then added back, so the level lands on the request to
  // within rounding: from 0.25 towards 1, 0.75 is added. Storing the request directly could differ
  // in the last bit.
  stf32(level_at, static_cast<float>(c.fprec(static_cast<double>(level) +
                                             c.fprec(static_cast<double>(ldf32(request_at)) - level))));
  // The emitter is found by scene object and key each time, so no handle is kept that could go
  // stale between frames.
  c.icall_cdecl(site(base + 1), guest_addr::FindEmitterByOwnerAndKey, scene, key);
  uint32_t emitter = c.g_eax;
  // Written as a negated greater-than so that a level equal to the threshold, or a NaN, takes the
  // removal branch.
  if (!(ldf32(level_at) > ldf32(guest_data::Float_2F0AA4))) {
    if (emitter != 0) {
      c.icall_this(site(base + 2), guest_addr::Object_EnsureSub216, ld32(guest_data::CameraOwnerPtr));
      // The object returned in EAX by the call above is the one asked to remove the emitter, so
      // nothing may disturb EAX in between.
      c.vcall(site(base + 3), c.g_eax, CharacterBSetup::kSlotRemoveEmitter, emitter);
    }
  } else {
    if (emitter == 0) {
      c.icall_cdecl(site(base + 4), guest_addr::SpawnEmitterByKey, CharacterBFrame::kEmitterResource,
                    CharacterBFrame::kEmitterEffect, scene, key);
      emitter = c.g_eax;
    }
    // Tested again because the spawn may also give 0; the level is still updated and the request
    // still cleared.
    if (emitter != 0) {
      GuestLocal points(c, 2 * Vec4::kSize, 4);
      c.icall_this(site(base + 5), guest_addr::Character_GetModelPointById, self, point_a, 0u, points.addr());
      bool found = c.al() != 0;
      // The second point is looked up only after the first is found, and the grid is written only
      // with both. A failed lookup leaves the emitter's earlier points alone.
      if (found) {
        c.icall_this(site(base + 6), guest_addr::Character_GetModelPointById, self, point_b, 0u,
                     points + Vec4::kSize);
        found = c.al() != 0;
      }
      if (found) {
        c.icall_this(site(base + 7), guest_addr::PointGrid_SetPoint, emitter, 0u, points.addr());
        c.icall_this(site(base + 8), guest_addr::PointGrid_SetPoint, emitter, 1u, points + Vec4::kSize);
      }
    }
  }
  // A request lasts for one step. Whoever wants the emitter must raise it again each frame, or the
  // next step takes the level to 0.
  st32(request_at, 0);
}

}  // namespace

// State 93 when the level check says so; on a supported motion record, state 59 (bit 1 of the
// record's flag word) or the running minimum of +1840 (bit 0).
GUEST_FUNCTION(0x1024E0, CharacterB_CheckModelFlagStates) {
  uint32_t self = c.g_ecx;
  uint32_t record = ld32(ld32(self + CharacterB::kSceneObject) + SceneObject::kLinkB);
  // Read before the calls below, so the bit tests use the flags as they stood on entry, while the
  // record's support byte is read after them.
  uint32_t w = ld32(record + CharacterBFrame::kMotionFlags344);
  c.icall_this(site(1), guest_addr::CharacterB_IsBelowModelLevel, self);
  // There is no return after state 93 is requested, so the support checks still run in the same
  // call.
  if (c.al() != 0) c.icall_this(site(2), guest_addr::Character_SetBehaviourState, self, 93u, 0u, 0u);
  if ((ld8(record + CharacterBFrame::kMotionFlags10) & 1u) != 0) {
    // Read after the level check, so it sees any state change made there.
    uint32_t state = ld32(self + CharacterBDispatch::kState);
    // States 9 and 59 fall through to the bit 0 test: flags of 3 in state 59 skip the state change
    // and update the running minimum with 0.02.
    if ((w & 2u) != 0 && state != 9 && state != 59) {
      c.icall_this(site(3), guest_addr::Character_SetBehaviourState, self, 59u, 0u, 0u);
    } else if ((w & 1u) != 0) {
      c.icall_this(site(4), guest_addr::Character_SetFloat1840KeepMin1836, self,
                   state == 32 ? 0.075f : 0.02f, 0u);
      // The callee leaves its float on the x87 stack, and without this pop each call would use up
      // one more stack slot.
      c.fpop();  // the float result is discarded
    }
  }
  c.ret(0);
}

// Key 1 follows +4864 with the points 0x10000022 and 0x10000023; key 2 follows +4872 with the
// points 0x10000025 and 0x10000026.
GUEST_FUNCTION(0x1022C0, CharacterB_UpdateKeyedEmitters) {
  uint32_t self = c.g_ecx;
  // The site bases 0 and 8 keep the two emitters' call sites apart, as each step numbers its sites
  // base + 1 to base + 8.
  keyed_emitter_step(c, site, 0, self, self + CharacterBFrame::kEmitterLevel1,
                     self + CharacterBFrame::kEmitterRequest1, 1, 0x10000022u, 0x10000023u);
  keyed_emitter_step(c, site, 8, self, self + CharacterBFrame::kEmitterLevel2,
                     self + CharacterBFrame::kEmitterRequest2, 2, 0x10000025u, 0x10000026u);
  c.ret(0);
}

// EAX = 2, or -1 when the scene object has no model item.
GUEST_FUNCTION(0x102D20, CharacterB_FrameUpdate) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + CharacterB::kSceneObject);
  // Both vectors are views of guest memory, so each copy below reads whatever the fields hold at
  // that moment.
  GuestVec4 scene_orientation{scene + CharacterBSetup::kSceneOrientation};
  GuestVec4 frame_orientation{self + CharacterBFrame::kFrameOrientation};
  c.icall_this(site(1), guest_addr::Character_CommonFrameStep, self);
  frame_orientation.copy_from(scene_orientation);
  c.icall_cdecl(site(2), guest_addr::ActivePadIsIdle);
  if (c.al() != 0) {
    // Counts consecutive idle frames of the active pad; the first frame with input sets it back to
    // 0.
    st32(self + CharacterBFrame::kStickFrames, ld32(self + CharacterBFrame::kStickFrames) + 1);
  } else {
    st32(self + CharacterBFrame::kStickFrames, 0);
  }
  st32(self + CharacterB::kSegmentMode, 0);
  {
    GuestLocal code(c, 4, 4);
    // The routine takes (where the code goes, the point), as it is defined; passing the point
    // first wrote the code over the position's first float.
    c.icall_this(site(3), guest_addr::AssetManager_LocatePoint, guest_data::AssetManager,
                 code.addr(), scene + CharacterBSetup::kScenePosition);
    // Only the low 16 bits of the code are stored on the scene object.
    st16(scene + CharacterBFrame::kSceneLocation, ld16(code.addr()));
  }
  c.vcall(site(4), self, CharacterBFrame::kSlotFrameB);
  c.icall_this(site(5), guest_addr::Character_UpdateActionMasks, self);
  c.icall_this(site(6), guest_addr::Character_RecordInputSample, self);
  // Bit 0 is dropped before the dispatch, so a handler that wants it has to set it again each
  // frame.
  st32(self + CharacterBFrame::kStateBlockFlags, ld32(self + CharacterBFrame::kStateBlockFlags) & ~1u);

  // With this flag set the frame is cut short: the motion bits are forced, the state's handler
  // runs, and the function returns 2. Orientation tracking, emitters, the floor probe and the
  // clearing of the event word are skipped.
  c.icall_this(site(7), guest_addr::Character_TestFlags, self, CharacterBFrame::kToggleFlag);
  if (c.g_eax != 0) {
    uint32_t record = ld32(scene + SceneObject::kLinkB);
    st8(record + CharacterBFrame::kMotionByte8, ld8(record + CharacterBFrame::kMotionByte8) | 1u);
    st8(record + CharacterBFrame::kMotionByte8, ld8(record + CharacterBFrame::kMotionByte8) | 2u);
    st8(record + CharacterBFrame::kMotionByte9, ld8(record + CharacterBFrame::kMotionByte9) & ~4u);
    st32(record + CharacterBFrame::kMotionFloat124, 0);
    c.vcall(site(8), self, CharacterB::kSlotBehaviourDispatch, 0u, 0u);
    c.g_eax = CharacterBFrame::kFrameDone;
    c.ret(0);
    return;
  }
  // Copied a second time because the calls since the first copy may have turned the scene object.
  // This is the orientation before the tracked rotation is added, and it is what reaches
  // kOrientationCopy near the end.
  frame_orientation.copy_from(scene_orientation);
  uint32_t head = ld32(scene + SceneObject::kAttachHead);
  // No model item means no motion to track, so the frame ends here with -1 and the state's handler
  // is not run.
  if (head == 0) {
    c.g_eax = CharacterBFrame::kNoModelItem;
    c.ret(0);
    return;
  }
  // The list head points at the node inside the item, so the node's offset is subtracted to reach
  // the item's start.
  uint32_t item = head - CharacterBModelItem::kListNode;
  guest_fill32(item + CharacterBFrame::kItemVector200, 0, 4);
  st8(item + CharacterBFrame::kSceneByte126, 0);
  {
    GuestLocal tracked(c, MotionSample::kSize, 4);
    GuestLocal angles(c, Vec4::kSize, 4);
    c.icall_this(site(9), guest_addr::AnimatedModel_QueryMotion, item, tracked.addr(),
                 CharacterBFrame::kTrackMode, CharacterBFrame::kTrackMode);
    // Keeps the first four words of the motion sample on the character, since the sample itself is
    // a local.
    GuestVec4{self + CharacterBFrame::kTrackedWords}.copy_from(GuestVec4{tracked.addr()});
    float l[4];
    for (int i = 0; i < 4; ++i) l[i] = scene_orientation.get(i);
    c.icall_this(site(10), guest_addr::Transform_GetAngles, tracked + MotionSample::kRotation,
                 angles.addr(), CharacterBFrame::kAngleMode);
    GuestVec4 a{angles.addr()};
    for (int i = 0; i < 4; ++i) {
      // The tracked angles are added to a local copy; the scene object is written once, after the
      // correction below.
      l[i] = static_cast<float>(c.fprec(static_cast<double>(l[i]) + a.get(i)));
    }
    double a0 = a.get(0), a1 = a.get(1), a2 = a.get(2);
    // The grouping and the rounding of each step follow the x87 order, so regrouping the sum could
    // change the result near the limit. The fourth component is left out.
    double inner = c.fprec(c.fprec(a2 * a2) + c.fprec(a1 * a1));
    double s = c.fprec(c.fprec(a0 * a0) + inner);
    // When the tracked rotation is close to zero, components 0 and 2 are eased towards 0 and
    // component 1 keeps its value. With k = 0.5 and a wrapped value of -0.2, an angle of 0.2
    // becomes 0.1.
    if (s < static_cast<double>(ldf32(guest_data::FloatTenThousandth))) {
      for (int i : {0, 2}) {
        c.icall_cdecl(site(i == 0 ? 11 : 12), guest_addr::WrapAngle, -l[i]);
        // WrapAngle returns its result on the x87 stack, and the pop both fetches it and keeps the
        // stack balanced.
        double wrapped = c.fpop();
        double k = ldf32(guest_data::Float_2F0AA4);
        l[i] = static_cast<float>(c.fprec(static_cast<double>(l[i]) + c.fprec_mul(k, wrapped)));
      }
    }
    for (int i = 0; i < 4; ++i) scene_orientation.set(i, l[i]);
    st8(scene + CharacterBFrame::kSceneByte126, 0);
  }

  guest_fill32(self + CharacterBFrame::kAccumB, 0, 4);
  uint32_t record = ld32(scene + SceneObject::kLinkB);
  // The motion bits return to their defaults ahead of the dispatch, so a handler that wants them
  // set must do so each frame, as step 0 of CharacterB_Anim70FillCounterState does.
  st8(record + CharacterBFrame::kMotionByte8, ld8(record + CharacterBFrame::kMotionByte8) & ~1u);
  st8(record + CharacterBFrame::kMotionByte8, ld8(record + CharacterBFrame::kMotionByte8) & ~2u);
  st8(record + CharacterBFrame::kMotionByte9, ld8(record + CharacterBFrame::kMotionByte9) & ~2u);
  c.icall_this(site(13), guest_addr::Character_SetModelFlag, self, 0u, 0u);
  st32(self + CharacterB::kControlFlags, ld32(self + CharacterB::kControlFlags) | CharacterBFrame::kControlFrameBits);
  c.icall_this(site(14), guest_addr::Character_SetQueryMasks, self, 0u, 0u);
  st8(scene + CharacterBFrame::kSceneFlags124,
      ld8(scene + CharacterBFrame::kSceneFlags124) & ~CharacterBFrame::kSceneClearBits124);
  // A per-frame default of 0.2, set early so that a handler's own call in the dispatch below
  // replaces it.
  c.icall_this(site(15), guest_addr::Character_SetWord1720, self, 0.2f, 0u);
  // The model checks come before the dispatch, so if they change the state, the new state's
  // handler can run in this same frame.
  if (ld32(self + CharacterBDispatch::kState) != CharacterBFrame::kStateNoChecks) {
    c.vcall(site(16), self, CharacterBFrame::kSlotFrameA);
    c.call_this(site(17), CharacterB_CheckModelFlagStates, self);
  }
  c.icall_this(site(18), guest_addr::Character_GetDelayedStick, self,
               self + CharacterBFrame::kDelayedStickAngle, self + CharacterBFrame::kDelayedStickMagnitude);
  c.vcall(site(19), self, CharacterB::kSlotBehaviourDispatch, 0u, 0u);
  // Placed after the dispatch so that levels requested by the handler take effect in this frame,
  // before the step clears the requests.
  c.call_this(site(20), CharacterB_UpdateKeyedEmitters, self);
  c.icall_this(site(21), guest_addr::Character_FrameStepC6F10, self, 0u);
  // The state is read again because the handler may have changed it since the first test.
  if (ld32(self + CharacterBDispatch::kState) != CharacterBFrame::kStateNoChecks) {
    c.icall_this(site(22), guest_addr::CharacterB_FloorProbeStep, self);
    c.icall_this(site(23), guest_addr::Character_QueryObjects, self);
  }
  st32(self + CharacterBFrame::kLastEventId, 0);
  // Events are cleared after the handler has had its chance to read them; clearing them before the
  // dispatch would hide animation ends from states that wait on bit 0.
  st32(self + CharacterBObject::kEventBits, 0);
  // Stores the orientation captured before this frame's rotation was added, so it can be compared
  // with the scene object's new one.
  GuestVec4{self + CharacterBObject::kOrientationCopy}.copy_from(frame_orientation);
  c.icall_this(site(24), guest_addr::Character_SetFlag1356Bit5, self, 0u);
  // Read after the flag call above, so the store below does not undo that call's change to the
  // control flags.
  uint32_t flags = ld32(self + CharacterB::kControlFlags);
  if ((flags & CharacterB::kControlInputBlocked) != 0) {
    st32(self + CharacterB::kControlFlags, flags & ~CharacterBFrame::kControlBlockBits);
  }
  // The reciprocal of the guest's ratio, worked out anew each frame: a ratio of 0.5 gives a scale
  // of 2.
  stf32(self + CharacterBFrame::kFrameScale,
        static_cast<float>(c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) /
                                   ldf32(guest_data::BaseOverFrameRate))));
  c.icall_this(site(25), guest_addr::Character_FrameStepC6530, self);
  c.g_eax = CharacterBFrame::kFrameDone;
  c.ret(0);
}
