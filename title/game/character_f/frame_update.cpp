// Character F's per-frame update: the base's input and motion bookkeeping, the two countdowns, the
// root motion's turn, the per-frame behaviour event, the ground probes, the slot faders, the
// launch meter's decay and the camera's target.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/lists/animated_model.h"
#include "title/engine/scene_base/segment_query.h"
#include "title/game/character_f/character_f.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_progress_flags.h"

namespace {

// Twenty units straight down, the same length as the scale the hit fraction is multiplied by in
// the ground cast; change one without the other and the stored heights no longer match the cast.
inline constexpr float kCharacterFProbeDrop = -20.0f;

// Read from guest memory at each use, so a change of frame rate takes effect at once. It also
// serves as a divisor in the frame update and must not be zero there.
double character_f_frame_time() { return ldf32(guest_data::BaseOverFrameRate); }

// One countdown: lowered by the frame time while above the floor.
void character_f_count_down(GuestContext& c, uint32_t at) {
  // The value isn't clamped: with a frame time of 0.5, 0.25 becomes -0.25 and then stays there,
  // because the next call finds it below the floor. Readers must therefore test for "at or below
  // zero" and not for equality. A NaN fails the comparison and is left as it is.
  float v = ldf32(at);
  if (v > ldf32(guest_data::FloatZero)) {
    stf32(at, static_cast<float>(c.fprec(static_cast<double>(v) - character_f_frame_time())));
  }
}

// The argument that the callers don't choose is the middle one, passed as 0; `param` is the third.
void character_f_set_state(GuestContext& c, uint32_t ret, uint32_t self, uint32_t state, uint32_t param) {
  c.icall_this(ret, guest_addr::Character_SetBehaviourState, self, state, 0u, param);
}

// One downward cast from `point`: answers the fraction x the length scale less the start height,
// as stored.
float character_f_ground_cast(GuestContext& c, const GuestSite& site, uint32_t n, uint32_t query, uint32_t drop,
                              uint32_t point) {
  // A cast uses three consecutive call sites starting at n, so callers must keep their site
  // numbers at least three apart.
  c.icall_this(site(n), guest_addr::Segment_Set, query, point, drop, 0u, 0u, 0u, 0u);
  c.icall_this(site(n + 1), guest_addr::AssetManager_SegmentQueryPackage, guest_data::AssetManager, query, 0u);
  c.icall_this(site(n + 2), guest_addr::AssetManager_SegmentQueryObjects, guest_data::AssetManager, query);
  // The limit is read after both queries have run on the same segment, so a hit that the second
  // one writes counts. The product is rounded before the subtraction, as a separate x87 step.
  double r = c.fprec(static_cast<double>(ldf32(query + SegmentQuery::kLimit)) * ldf32(guest_data::FloatTwenty));
  // Casts start half a unit above the position, and taking that half off again gives the drop from
  // the position itself: 0.125 x 20 - 0.5 = 2.0 means ground two units below.
  return static_cast<float>(c.fprec(r - ldf32(guest_data::FloatHalf)));
}

}  // namespace

// State 73 for a fall the motion record reports; on a supported record, state 59 or the running
// minimum of +1840 from the record's flag word.
GUEST_FUNCTION(0x1201C0, CharacterF_ApplyModelFlagStates) {
  namespace Fr = CharacterFFrame;
  uint32_t self = c.g_ecx;
  uint32_t record = ld32(ld32(self + CharacterF::kSceneObject) + CharacterFScene::kMotionRecord);
  uint32_t state = ld32(self + CharacterF::kState);
  // A held or knocked character keeps its state, and one already falling isn't sent into the fall
  // again each frame.
  if ((ld8(record + CharacterFMotion::kFlags10) & Fr::kMotionFall) != 0 && state != Fr::kStateHeld &&
      state != Fr::kStateKnock && state != Fr::kStateFall) {
    character_f_set_state(c, site(1), self, Fr::kStateFall, 0);
  }
  // The flag byte and the state are read anew here, since the state change above may have altered
  // both. A record with the fall and supported bits both set can thus cause two state changes in
  // one call.
  if ((ld8(record + CharacterFMotion::kFlags10) & Fr::kMotionSupported) != 0) {
    uint32_t w = ld32(record + CharacterFMotion::kFlags344);
    state = ld32(self + CharacterF::kState);
    bool held = state == Fr::kStateHeld || state == Fr::kStateKnock;
    // The order of the tests is a priority: a knock flag ends the chain even if the held test then
    // suppresses the state change, so the running minimum isn't touched in that case.
    if ((w & Fr::kFlagsKnockA) != 0) {
      if (!held) character_f_set_state(c, site(2), self, Fr::kStateKnock, 1);
    } else if ((w & Fr::kFlagsKnockB) != 0) {
      if (!held) character_f_set_state(c, site(3), self, Fr::kStateKnock, 0);
    } else if ((w & Fr::kFlagsTrack) != 0) {
      c.icall_this(site(4), guest_addr::Character_SetFloat1840KeepMin1836, self,
                   state == Fr::kStateTrackFast ? 0.05f : 0.02f, 0u);
      // Without the pop, the returned value would stay on the x87 stack and shift the operands of
      // later steps.
      c.fpop();  // the float result is discarded
    }
  }
  c.ret(0);
}

GUEST_FUNCTION(0x121D90, CharacterF_ProbeGroundAndCheckAlign) {
  namespace G = CharacterFGroundProbe;
  uint32_t self = c.g_ecx;
  uint32_t guard = ld32(guest_data::CharacterF_ProbePointsGuard);
  // Only the guard word is written here; the two points it belongs to live at fixed guest
  // addresses and are filled by phase 0.
  if ((guard & G::kGuardBits) != G::kGuardBits) st32(guest_data::CharacterF_ProbePointsGuard, guard | G::kGuardBits);
  // With the bit clear the phase and the stored heights stay as they are, but the plane test
  // further down still runs.
  if ((ld32(self + CharacterF::kControlFlags) & G::kControlProbe) != 0) {
    GuestLocal query(c, G::kQuerySize, 4);
    GuestLocal drop(c, Vec4::kSize, 4);
    stf32(drop + Vec4::kX, 0.0f);
    stf32(drop + Vec4::kY, kCharacterFProbeDrop);
    stf32(drop + Vec4::kZ, 0.0f);
    stf32(drop + Vec4::kW, 0.0f);
    GuestVec4 start{guest_data::CharacterF_ProbeStartPoint};
    GuestVec4 ahead{guest_data::CharacterF_ProbeAheadPoint};
    uint32_t phase = ld32(self + CharacterF::kProbePhase);
    if (phase == 0) {
      // The work is split over two calls, one cast in each. Phase 0 computes both points, and the
      // ahead point waits in guest memory until the next call.
      st32(self + CharacterF::kProbePhase, 1);
      // The points come from the active character's scene object, while the results go into
      // `self`.
      uint32_t scene = ld32(guest_data::ActiveCharacterSceneObject);
      GuestVec4 pos{scene + CharacterFScene::kPosition};
      GuestVec4{self + CharacterF::kProbeOrigin}.copy_from(pos);
      float x = pos.get(0), y = pos.get(1), z = pos.get(2), w = pos.get(3);
      float yaw = ldf32(scene + CharacterFScene::kYaw);
      double h = ldf32(guest_data::FloatHalf);
      double d = ldf32(guest_data::Float_2F61A0);
      // The lift keeps the start of the cast above the ground the character stands on; both points
      // share it.
      float up = static_cast<float>(c.fprec(static_cast<double>(y) + h));
      start.set(0, x);
      start.set(1, up);
      start.set(2, z);
      start.set(3, w);
      // The sine and cosine are kept as doubles, not stored as floats first, because an early
      // rounding changes the last bits of the ahead point.
      c.fpush(static_cast<double>(yaw));
      x87_op_fsin(c);
      double s = c.fpop();
      c.fpush(static_cast<double>(yaw));
      x87_op_fcos(c);
      double co = c.fpop();
      // Yaw 0 points along +z: from x 1 and z 3 with a distance of 2, the ahead point gets x 1 and
      // z 5.
      ahead.set(0, static_cast<float>(c.fprec(static_cast<double>(x) + c.fprec_mul(s, d))));
      ahead.set(1, up);
      ahead.set(2, static_cast<float>(c.fprec(static_cast<double>(z) + c.fprec_mul(co, d))));
      ahead.set(3, w);
      float r = character_f_ground_cast(c, site, 1, query.addr(), drop.addr(), start.at(0));
      stf32(self + CharacterF::kGroundNear, r);
      // Puts the start point half a unit above the ground that was found: y 2 lifted to 2.5, less
      // a drop of 2, gives 0.5.
      start.set(1, static_cast<float>(c.fprec(static_cast<double>(start.get(1)) - r)));
    } else if (phase == 1) {
      // The value 2 matches neither branch, so it acts as a busy mark while the cast runs; the
      // reset to 0 at the end lets the next call start a new pair.
      st32(self + CharacterF::kProbePhase, 2);
      float r = character_f_ground_cast(c, site, 4, query.addr(), drop.addr(), ahead.at(0));
      stf32(self + CharacterF::kGroundAhead, r);
      ahead.set(1, static_cast<float>(c.fprec(static_cast<double>(ahead.get(1)) - r)));
      st32(self + CharacterF::kProbePhase, 0);
    }
  }
  c.icall_this(site(7), guest_addr::Character_TestPlaneCrossing, self);
  if (c.al() != 0) {
    character_f_set_state(c, site(8), self, G::kStateAligned, 0);
    // The bit is set after the state change and on a fresh read of the word, so whatever that call
    // did to the flags is kept.
    st32(self + CharacterF::kBehaviourFlags, ld32(self + CharacterF::kBehaviourFlags) | G::kBehaviourAligned);
    c.icall_cdecl(site(9), guest_addr::CameraCreateByType, G::kCameraType, G::kCameraMode,
                  ld32(guest_data::ActiveCharacterSceneObject), 0u, 0u);
  }
  c.ret(0);
}

// EAX = 2, or -1 when the scene object has no model item.
GUEST_FUNCTION(0x122880, CharacterF_FrameUpdate) {
  namespace F = CharacterF;
  namespace Fr = CharacterFFrame;
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + F::kSceneObject);
  GuestVec4 scene_rotation{scene + CharacterFScene::kRotation};
  GuestVec4 frame_rotation{self + F::kFrameRotation};
  c.icall_this(site(1), guest_addr::Character_CommonFrameStep, self);
  // Taken after the common step, so a turn made there is already included. The suspended path
  // leaves with this copy.
  frame_rotation.copy_from(scene_rotation);
  c.icall_cdecl(site(2), guest_addr::ActivePadIsIdle);
  if (c.al() != 0) {
    st32(self + F::kIdleFrames, ld32(self + F::kIdleFrames) + 1);
  } else {
    st32(self + F::kIdleFrames, 0);
  }
  // Both countdowns run before the suspend test, so they go on during suspended frames, unlike the
  // launch meter's decay.
  character_f_count_down(c, self + F::kCountdownA);
  character_f_count_down(c, self + F::kCountdownB);
  {
    GuestLocal code(c, 4, 4);
    c.icall_this(site(3), guest_addr::AssetManager_LocatePoint, guest_data::AssetManager, code.addr(),
                 scene + CharacterFScene::kPosition);
    // Just the low 16 bits of the located code are kept.
    st16(scene + CharacterFScene::kLocation, ld16(code.addr()));
  }
  c.vcall(site(4), self, F::kSlotFrameB);
  c.icall_this(site(5), guest_addr::Character_UpdateActionMasks, self);
  c.icall_this(site(6), guest_addr::Character_RecordInputSample, self);
  st32(self + F::kStateBlock, ld32(self + F::kStateBlock) & ~1u);

  c.icall_this(site(7), guest_addr::Character_TestFlags, self, Fr::kSuspendFlag);
  if (c.g_eax != 0) {
    uint32_t record = ld32(scene + CharacterFScene::kMotionRecord);
    // Flag byte 8 gains its two low bits, which the full path clears again on the next frame that
    // isn't suspended. Bit 2 of byte 9 is dropped too, and nothing in this function sets it again.
    st8(record + CharacterFMotion::kFlags8, ld8(record + CharacterFMotion::kFlags8) | 3u);
    st8(record + CharacterFMotion::kFlags9, ld8(record + CharacterFMotion::kFlags9) & ~4u);
    st32(record + CharacterFMotion::kVerticalSpeed, 0);
    // Behaviours still get their frame event while suspended, but the event fields and the
    // rotation are left alone.
    c.vcall(site(8), self, F::kSlotDispatch, F::kEventFrame, 0u);
    c.g_eax = Fr::kFrameDone;
    c.ret(0);
    return;
  }
  // Copied a second time because the calls since the first copy may have turned the scene object.
  frame_rotation.copy_from(scene_rotation);
  uint32_t head = ld32(scene + CharacterFScene::kAttachHead);
  // The test has to come before the subtraction below, which would turn a null link into a wild
  // item address.
  if (head == 0) {
    c.g_eax = Fr::kNoModelItem;
    c.ret(0);
    return;
  }
  uint32_t item = head - CharacterFScene::kAttachNode;
  guest_fill32(item + CharacterFItem::kLocalPosition, 0, 4);
  // A world transform built from the old local position no longer fits, so its valid byte goes
  // down with it.
  st8(item + CharacterFItem::kWorldValid, 0);
  {
    GuestLocal tracked(c, MotionSample::kSize, 4);
    GuestLocal angles(c, Vec4::kSize, 4);
    c.icall_this(site(9), guest_addr::AnimatedModel_QueryMotion, item, tracked.addr(), Fr::kTrackSelector,
                 Fr::kTrackFlags);
    GuestVec4{self + F::kRootMotion}.copy_from(GuestVec4{tracked.addr()});
    c.icall_this(site(10), guest_addr::Transform_GetAngles, tracked + MotionSample::kRotation, angles.addr(),
                 Fr::kAngleMode);
    GuestVec4 a{angles.addr()};
    // The rotation is worked on in locals and written back in one go after the WrapAngle calls.
    float l[4];
    for (int i = 0; i < 4; ++i) l[i] = scene_rotation.get(i);
    double a0 = a.get(0), a1 = a.get(1), a2 = a.get(2);
    // Of the root motion's three angles, the yaw alone is added; the other two count just in the
    // size test below. The sum isn't wrapped here.
    l[1] = static_cast<float>(c.fprec(static_cast<double>(l[1]) + a1));
    double s = c.fprec(c.fprec(c.fprec(a0 * a0) + c.fprec(a1 * a1)) + c.fprec(a2 * a2));
    // Compares the squared size of the turn: 0.005 gives 0.000025 and passes, 0.02 gives 0.0004
    // and doesn't. Pitch and roll are thus levelled only while the animation hardly turns the
    // character.
    if (s < static_cast<double>(ldf32(guest_data::FloatTenThousandth))) {
      for (int i : {0, 2}) {
        c.icall_cdecl(site(i == 0 ? 11 : 12), guest_addr::WrapAngle, -l[i]);
        double wrapped = c.fpop();
        double k = ldf32(guest_data::Float_2F0AA4);
        // Moves the angle a fixed share of the way to zero: with k = 0.25, 0.4 becomes 0.3.
        l[i] = static_cast<float>(c.fprec(static_cast<double>(l[i]) + c.fprec_mul(k, wrapped)));
      }
    }
    for (int i = 0; i < 4; ++i) scene_rotation.set(i, l[i]);
    st8(scene + CharacterFScene::kTransformValid, 0);
  }

  guest_fill32(self + F::kAccumB, 0, 4);
  uint32_t record = ld32(scene + CharacterFScene::kMotionRecord);
  st8(record + CharacterFMotion::kFlags8, ld8(record + CharacterFMotion::kFlags8) & ~3u);
  st8(record + CharacterFMotion::kFlags9, ld8(record + CharacterFMotion::kFlags9) & ~2u);
  c.icall_this(site(13), guest_addr::Character_SetModelFlag, self, 0u, 0u);
  // These bits include the one the ground probe asks for, so the probe runs later in this frame
  // unless a step in between clears it.
  st32(self + F::kControlFlags, ld32(self + F::kControlFlags) | Fr::kControlFrameBits);
  c.icall_this(site(14), guest_addr::Character_SetQueryMasks, self, 0u, 0u);
  st8(item + CharacterFItem::kTransform, ld8(item + CharacterFItem::kTransform) & ~Fr::kItemClearBits);
  c.icall_this(site(15), guest_addr::Character_SetWord1720, self, 0.2f, 0u);
  if (ld32(self + F::kState) != Fr::kStateNoChecks) {
    c.vcall(site(16), self, F::kSlotFrameA);
    c.icall_this(site(17), guest_addr::Character_FrameStepC8230, self);
    // Has to precede the frame event, so that the behaviour handler already sees a fall or knock
    // state.
    c.call_this(site(18), CharacterF_ApplyModelFlagStates, self);
  }
  c.icall_this(site(19), guest_addr::Character_GetDelayedStick, self, self + F::kStickAngle,
               self + F::kStickMagnitude);
  c.vcall(site(20), self, F::kSlotDispatch, F::kEventFrame, 0u);
  c.icall_this(site(21), guest_addr::Character_FrameStepC6F10, self, 0u);
  // The state is read again because the event may have changed it; one frame can run the first
  // group of checks and skip this one, or the reverse.
  if (ld32(self + F::kState) != Fr::kStateNoChecks) {
    c.call_this(site(22), CharacterF_ProbeGroundAndCheckAlign, self);
    c.icall_this(site(23), guest_addr::Character_QueryObjects, self);
  }
  // Cleared after the dispatch, so this function leaves the values in place for the handler.
  st32(self + F::kLastEventId, 0);
  st32(self + F::kEventBits, 0);
  // Stores the rotation from before the root motion's turn, not the turned one.
  GuestVec4{self + F::kPreviousRotation}.copy_from(frame_rotation);
  c.icall_this(site(24), guest_addr::Character_SetFlag1356Bit5, self, 0u);
  // Read after the call above, which works on the same word. The mask removed includes the
  // input-given bit itself: 0x9D becomes 0x0D.
  uint32_t flags = ld32(self + F::kControlFlags);
  if ((flags & F::kControlInputGiven) != 0) st32(self + F::kControlFlags, flags & ~uint32_t{F::kControlInputBlocked});
  stf32(self + F::kSpeedScale,
        static_cast<float>(c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) / character_f_frame_time())));
  c.icall_this(site(25), guest_addr::Character_FrameStepC6530, self);
  c.icall_this(site(26), guest_addr::LinkedEntry_Update, self + F::kFaderA, item);
  c.icall_this(site(27), guest_addr::LinkedEntry_Update, self + F::kFaderB, item);

  // The launch meter decays once the aimed-launch countdown has run out.
  double zero = ldf32(guest_data::FloatZero);
  // Uses the countdown as lowered earlier in this frame, so the decay starts in the very frame it
  // runs out.
  if (static_cast<double>(ldf32(self + F::kCountdownA)) <= zero) {
    uint32_t meter = guest_data::GameProgressRecord + CharacterFProgress::kLaunchMeter;
    double v = c.fprec(static_cast<double>(ldf32(meter)) -
                       c.fprec(character_f_frame_time() * ldf32(guest_data::Float_30EAAC)));
    // The meter stops at zero; a NaN also fails the comparison and is stored as zero.
    stf32(meter, v > zero ? static_cast<float>(v) : 0.0f);
  }

  // The camera's target.
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  uint32_t camera = owner != 0 ? ld32(owner + Fr::kOwnerCamera) : 0;
  if (camera != 0) {
    double limit = ldf32(guest_data::FloatTenThousandth);
    // There are three sources in order of priority. If the first or second applies but fails its
    // own checks, the camera keeps its earlier target and flag; just the last branch clears them.
    c.icall_this(site(28), guest_addr::Character_HasLink908Or912, self);
    if (c.al() != 0) {
      if (static_cast<double>(ldf32(record + CharacterFMotion::kCameraWeight)) > limit) {
        c.icall_this(site(29), guest_addr::Camera_SetVector820, camera, record + CharacterFMotion::kCameraVector);
        st32(camera + Fr::kCameraFlags904, ld32(camera + Fr::kCameraFlags904) | Fr::kCameraTargetBit);
      }
    } else if ((ld32(self + F::kControlFlags) & Fr::kControlLinkedTarget) != 0) {
      c.icall_this(site(30), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
                   ld32(self + F::kLinkedSerial), 0u);
      uint32_t o = c.g_eax;
      // The null test comes first, since the weight is read through the object.
      if (o != 0 && ld32(self + F::kLinkedSerial) == ld32(self + F::kLinkedSerialMatch) &&
          static_cast<double>(ldf32(o + Fr::kLinkedWeight)) > limit) {
        GuestLocal v(c, Vec4::kSize, 4);
        GuestVec4{v.addr()}.copy_from(GuestVec4{o + Fr::kLinkedVector});
        c.icall_this(site(31), guest_addr::Camera_SetVector820, camera, v.addr());
        st32(camera + Fr::kCameraFlags904, ld32(camera + Fr::kCameraFlags904) | Fr::kCameraTargetBit);
      }
    } else {
      // With no link of either kind, the flag is dropped and the vector zeroed, so no old target
      // remains.
      st32(camera + Fr::kCameraFlags904, ld32(camera + Fr::kCameraFlags904) & ~Fr::kCameraTargetBit);
      GuestLocal v(c, Vec4::kSize, 4);
      guest_fill32(v.addr(), 0, 4);
      c.icall_this(site(32), guest_addr::Camera_SetVector820, camera, v.addr());
    }
  }
  c.g_eax = Fr::kFrameDone;
  c.ret(0);
}
