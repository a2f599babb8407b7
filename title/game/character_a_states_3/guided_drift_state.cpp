// Character A's guided-drift state: seven animation phases in which the character waits, sinks
// while keeping its distance from a wall, drifts along a guide vector with ledge checks and a
// press-timed end, or flies along a launch vector; the animation events drive the latches and
// the exits.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_a_states_3/character_a_states_3.h"
#include "title/game/character_base/character_object.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_progress_flags.h"

namespace {
namespace CA = CharacterAState;
namespace CS = CharacterAScene;
namespace MR = CharacterMotionRecord;
namespace SC = SideClearance;
namespace GD = GuidedDriftState;
namespace GC = GuidedDriftCamera;
namespace DM = DriftMotionRecord;

// step() indexes the phase table with the id minus this one, so the ids 0x0900007C to 0x09000082
// must stay one unbroken run; 0x0900007F, for example, gives entry 3.
constexpr uint32_t kGdAnimFirst = 0x0900007C;
constexpr uint32_t kGdAnimTurn = 0x0900007E;
constexpr uint32_t kGdAnimShort = 0x0900007D;
constexpr uint32_t kGdAnimLong = 0x09000082;
constexpr uint32_t kGdAnimLaunch = 0x0900007F;
constexpr uint32_t kGdPhases = 7;
constexpr uint32_t kGdEnterCases = 4;
constexpr uint32_t kGdProgressFlag = 0x44000178;
// Labels of the two switches, as offsets into the routine.
constexpr uint32_t kGdEnterFirst = 0x190;
constexpr uint32_t kGdEnterTurn = 0x197;
constexpr uint32_t kGdEnterShort = 0x19E;
constexpr uint32_t kGdEnterLong = 0x1A5;
constexpr uint32_t kGdPhaseWait = 0x2A2;
constexpr uint32_t kGdPhaseSink = 0x365;
constexpr uint32_t kGdPhaseDrift = 0x47E;
constexpr uint32_t kGdPhaseLaunched = 0x7C5;
constexpr uint32_t kGdPhaseNone = 0x84C;
// step() turns bits 2 and 3 into latches that outlast the frame, while the phases test bits 0, 2
// and 11 directly. drift_phase() also sets bit 0 itself once the press time has run out.
constexpr uint32_t kGdEventEnd = 1u << 0;
constexpr uint32_t kGdEventSink = 1u << 2;
constexpr uint32_t kGdEventChecks = 1u << 3;
constexpr uint32_t kGdEventLaunch = 1u << 11;
constexpr float kGdCameraPitch = 0.39269909f;
constexpr float kGdSinkTarget = 0.075f;
constexpr float kGdSinkStep = 0.0015f;
constexpr float kGdLaunchFall = -0.075f;
constexpr float kGdPressTime = 10.0f;
constexpr float kGdRateNormal = 60.0f;
constexpr float kGdRatePressed = 180.0f;

// Bundles one call's context, character and scene. It lives for that call only, so whatever must
// last from frame to frame is kept in guest memory behind self.
struct Drift {
  GuestContext& c;
  const GuestSite& site;
  uint32_t self;
  uint32_t scene;

  // Rounds to the precision of the x87 control word, then to float. Intermediates that stay on the
  // x87 stack must not pass through here, or their last bits change.
  float f(double v) { return static_cast<float>(c.fprec(v)); }
  double fl(uint32_t at) { return static_cast<double>(ldf32(at)); }
  uint32_t model() const { return ld32(scene + kCharacterASceneMotionRecord); }
  uint32_t events() const { return ld32(self + CA::kEventBits); }
  // Gives 0 both without an owner and without a current camera, so callers need a single test
  // before writing.
  static uint32_t camera() {
    uint32_t owner = ld32(guest_data::CameraOwnerPtr);
    return owner == 0 ? 0 : ld32(owner + CameraOwner::kCurrent);
  }
  void state(uint32_t ret, uint32_t s) {
    c.icall_this(ret, guest_addr::Character_SetBehaviourState, self, s, 0u, 0u);
  }
  // The answer is the low byte of eax; the upper bits do not count.
  bool ask(uint32_t ret, uint32_t fn, uint32_t arg) {
    c.icall_this(ret, fn, self, arg);
    return c.al() != 0;
  }
  void anim(uint32_t ret, uint32_t id) { c.icall_this(ret, guest_addr::Character_RequestAnimation, self, id); }
  void model_flag(uint32_t ret, uint32_t on) {
    c.icall_this(ret, guest_addr::Character_SetModelFlag, self, on, 1u);
  }
  void probe(uint32_t ret, uint32_t both) {
    c.icall_this(ret, guest_addr::CharacterA_ProbeSideClearances, self, both);
  }
  bool ledge(uint32_t ret, uint32_t param) {
    return ask(ret, guest_addr::CharacterA_CheckLedgeProbeToState45, param);
  }
  // The bounds are strict. With a threshold of 0.5 and an upper bound of 4, sides 2 and 2 give
  // true, while side A at 0.5 or at 4 gives false.
  bool clearances_favour_long() {
    double least = fl(guest_data::FloatTenThousandth);
    return fl(self + SC::kSideA) > least && fl(self + SC::kSideB) > least &&
           fl(self + SC::kSideA) < fl(guest_data::FloatFour);
  }
  // Without the valid bit the earlier probe vector is kept.
  void refresh_probe_vector() {
    uint32_t m = model();
    if ((ld8(m + DM::kVectorValid) & DM::kValid) != 0) guest_copy(self + SC::kProbe, m + DM::kVector, Vec4::kSize);
  }
  void sink(uint32_t ret_move, uint32_t ret_add) {
    c.icall_cdecl(ret_move, guest_addr::MoveFloatTowards, self + GD::kSinkSpeed, kGdSinkTarget, kGdSinkStep);
    // Leaving it there would use up one of the eight x87 registers on every call.
    c.fpop();  // the routine's ST0 result is dropped
    c.icall_this(ret_add, guest_addr::Character_AddFrameScaledXyzToAccumB, self, 0.0f, -ldf32(self + GD::kSinkSpeed),
                 0.0f);
  }
  void first_attachment_rate(uint32_t ret_get, uint32_t ret_set, float rate) {
    c.icall_this(ret_get, guest_addr::SceneObject_GetFirstAttachment, scene);
    uint32_t item = c.g_eax;
    if (item != 0) c.icall_this(ret_set, guest_addr::RateNode_SetRate, item, rate);  // none: nothing to set
  }
  void action0_animation(uint32_t ret) {
    anim(ret, clearances_favour_long() ? kGdAnimLong : kGdAnimShort);
  }

  // enter() finishes the guest call itself; after leave(), or a step() that returns true, the
  // entry routine still has to pop the arguments.
  void enter(uint32_t p);
  void leave();
  bool step();  // false when it continued at a label of its own
  void wait_phase();
  void sink_phase();
  void drift_phase();
  void launched_phase();
};

// Takes back the faster rate of a press and the camera's drift bit, keeping the other camera
// flags. The latches stay as they are, since enter() clears them.
void Drift::leave() {
  uint32_t head = ld32(scene + kCharacterASceneAttachments);
  // The list head points at the link inside the attachment, so the link's offset is taken off to
  // reach the item.
  if (head != 0) c.icall_this(site(1), guest_addr::RateNode_SetRate, head - kCharacterAAttachmentLink, kGdRateNormal);
  uint32_t cam = camera();
  if (cam != 0) st32(cam + CameraModeState::kFlags, ld32(cam + CameraModeState::kFlags) & ~GC::kFlagDrift);
  c.icall_this(site(2), guest_addr::Character_SetModelFlag, self, 0u, 1u);
}

// Parameters 0 and 2 zero both clearances and probe afresh before they decide: 0 aims the camera,
// 2 may turn into 3 and so start the long animation instead of the short one.
void Drift::enter(uint32_t p) {
  if (p == 2) {
    stf32(self + SC::kSideA, 0.0f);
    stf32(self + SC::kSideB, 0.0f);
    probe(site(3), 1);
    if (clearances_favour_long()) p = 3;
  } else if (p == 0) {
    stf32(self + SC::kSideA, 0.0f);
    stf32(self + SC::kSideB, 0.0f);
    probe(site(4), 1);
    // fpatan divides the deeper entry by the top one, so pushing X before Z gives atan2(X, Z). The
    // angle is not rounded to float until the camera stores it.
    c.fpush(fl(self + GD::kGuide + Vec4::kX));
    c.fpush(fl(self + GD::kGuide + Vec4::kZ));
    x87_op_fpatan(c);
    double a = c.fprec_add(c.fpop(), fl(guest_data::Float_31C75C));
    if (fl(self + SC::kSideA) < fl(guest_data::FloatFour)) a = c.fprec(a - fl(guest_data::FloatPi));
    uint32_t cam = camera();
    if (cam != 0) {
      stf32(cam + GC::kAngle, static_cast<float>(a));
      stf32(cam + GC::kPitch, kGdCameraPitch);
      st32(cam + GC::kWord796, 0);
      st32(cam + GC::kWord800, 0);
    }
    c.vcall(site(5), self, GD::kSlotEnter);
  }
  uint32_t cam = camera();
  if (cam != 0) st32(cam + CameraModeState::kFlags, ld32(cam + CameraModeState::kFlags) | GC::kFlagDrift);
  if (p < kGdEnterCases) {
    uint32_t label = ld32(guest_data::CharacterA_GuidedDriftState_EnterJumpTable + 4 * p);
    uint32_t id = 0;
    if (label == site.entry + kGdEnterFirst) id = kGdAnimFirst;
    if (label == site.entry + kGdEnterTurn) id = kGdAnimTurn;
    if (label == site.entry + kGdEnterShort) id = kGdAnimShort;
    if (label == site.entry + kGdEnterLong) id = kGdAnimLong;
    if (id == 0) {
      // Execution carries on at that label, so neither the clearing below nor c.ret may run here
      // as well.
      c.ijump(label, 8);  // a label the title's table does not hold: continue there
      return;
    }
    c.icall_this(site(6), guest_addr::Character_RestartAnimation, self, id);
  }
  c.icall_this(site(7), guest_addr::Character_ConsumeAction, self, 0u);
  // This has to follow the decisions above, which read the clearances. The press timer is left out
  // because it is set together with the latch.
  st32(self + GD::kPressLatch, 0);
  st32(self + GD::kSinkSpeed, 0);
  st32(self + GD::kSinkArmed, 0);
  st32(self + GD::kChecksArmed, 0);
  st32(self + SC::kSideA, 0);
  st32(self + SC::kSideB, 0);
  c.icall_this(site(8), guest_addr::SetProgressFlag, guest_data::ProgressFlags, kGdProgressFlag);
  c.ret(8);
}

// Both requests can fall in one frame: the end event asks for the turn animation first, then a
// press asks for the long or short one.
void Drift::wait_phase() {
  refresh_probe_vector();
  if ((events() & kGdEventEnd) != 0) anim(site(20), kGdAnimTurn);
  if (ask(site(21), guest_addr::Character_WasActionPressed, 0)) {
    action0_animation(site(22));
    st32(self + GD::kPressLatch, 0);
    st32(self + GD::kSinkSpeed, 0);
  }
}

// The exit to state 10 comes before the sinking, so that frame adds no move. A press zeroes the
// speed after this frame's move has used it, so the next frame builds up from zero.
void Drift::sink_phase() {
  if (ask(site(23), guest_addr::Character_TestMotionCondition, 0)) {
    state(site(24), 10);
    return;
  }
  refresh_probe_vector();
  sink(site(25), site(26));
  if (ask(site(27), guest_addr::Character_WasActionPressed, 0)) {
    action0_animation(site(28));
    st32(self + GD::kSinkSpeed, 0);
    st32(self + GD::kPressLatch, 0);
  }
  if ((events() & kGdEventEnd) == 0) {
    c.icall_this(site(29), guest_addr::CharacterA_KeepSideClearance, self);
  } else {
    state(site(30), 5);
  }
}

// Movement is added before the exits are tested, so a frame that leaves the state has still moved.
// A launch returns early and thus takes precedence over the sink and end events.
void Drift::drift_phase() {
  // step() has set this flag to 1 earlier in the same frame, so the order of the two calls
  // matters.
  model_flag(site(31), 0);
  stf32(self + CharacterObject::kWord1720, 1.0f);
  stf32(self + CharacterObject::kWord1716, 1.0f);
  if (ld32(self + GD::kSinkArmed) != 0) sink(site(32), site(33));
  {
    GuestLocal g(c, Vec4::kSize, 4);
    double scale = fl(guest_data::FloatHundredth);
    for (uint32_t k = 0; k < 4; ++k) stf32(g + 4 * k, f(scale * fl(self + GD::kGuide + 4 * k)));
    c.icall_this(site(34), guest_addr::Character_AddFrameScaledVecToAccumB, self, g.addr());
  }
  if (ld32(self + GD::kChecksArmed) != 0) {
    // The answer is dropped: unlike the ledge tests further down, this one does not cut the frame
    // short.
    ledge(site(35), 2);
    // The press is asked for even while the latch is set; the latch only blocks a second speed-up
    // and a restart of the timer.
    if (ask(site(36), guest_addr::Character_WasActionPressed, 0) && ld32(self + GD::kPressLatch) != 1) {
      st32(self + GD::kPressLatch, 1);
      first_attachment_rate(site(37), site(38), kGdRatePressed);
      stf32(self + GD::kPressTimer, kGdPressTime);
    }
  }
  if ((events() & kGdEventLaunch) != 0 && ask(site(39), guest_addr::CharacterA_ProbeAheadClear, 0)) {
    double s = fl(self + CA::kSpeedScale);
    for (uint32_t k = 0; k < 4; ++k) {
      stf32(self + GD::kLaunchVelocity + 4 * k, f(s * fl(self + GD::kLaunchDir + 4 * k)));
    }
    // The vertical part must be taken before Y is zeroed. With a speed scale of 2, a direction Y
    // of 2 and a factor of 0.5, velocity Y is 4 and the vertical speed 2.
    stf32(model() + MR::kVerticalSpeed,
          f(fl(guest_data::Float_2F0790) * fl(self + GD::kLaunchVelocity + Vec4::kY)));
    stf32(self + GD::kLaunchVelocity + Vec4::kY, 0.0f);
    anim(site(40), kGdAnimLaunch);
    return;
  }
  // The countdown starts in the frame of the press. With a frame step of 0.5, twenty frames bring
  // 10 down to 0 and the next one sets the end bit.
  if (ld32(self + GD::kPressLatch) == 1) {
    if (fl(self + GD::kPressTimer) > fl(guest_data::FloatZero)) {
      stf32(self + GD::kPressTimer, f(fl(self + GD::kPressTimer) - fl(guest_data::BaseOverFrameRate)));
    } else {
      st32(self + CA::kEventBits, events() | kGdEventEnd);  // the press time is over: end the phase
    }
  }
  // Read again so that an end bit set by the timer counts in this same frame.
  uint32_t e = events();
  if ((e & kGdEventSink) != 0 && (ld8(model() + DM::kVectorValid) & DM::kValid) == 0) {
    state(site(42), ledge(site(41), 0) ? 45 : 5);
    return;
  }
  if ((e & kGdEventEnd) == 0) return;
  first_attachment_rate(site(43), site(44), kGdRateNormal);
  if (ledge(site(45), 0)) {
    state(site(46), 45);
    return;
  }
  // A latched press tries mode 2 first; if that is refused, or there was no press, mode 1 is
  // tried. A nonzero answer keeps this state, and a refusal of mode 1 leads to state 5.
  bool stays = false;
  if (ld32(self + GD::kPressLatch) == 1) {
    st32(self + GD::kPressLatch, 0);
    c.vcall(site(47), self, GD::kSlotTryLeave, 2u, 1.0f);
    stays = c.al() != 0;
  }
  if (!stays) {
    c.vcall(site(48), self, GD::kSlotTryLeave, 1u, 1.0f);
    if (c.al() == 0) {
      state(site(49), 5);
      return;
    }
  }
  refresh_probe_vector();
}

// The velocity is damped after the move, so the first frame travels at the full launch speed.
void Drift::launched_phase() {
  model_flag(site(50), 0);
  if (ask(site(51), guest_addr::Character_TestMotionCondition, 0)) {
    state(site(52), 10);
    return;
  }
  c.icall_this(site(53), guest_addr::Character_AddFrameScaledVecToAccumB, self, self + GD::kLaunchVelocity);
  c.icall_this(site(54), guest_addr::Character_AddFrameScaledXyzToAccumA, self, 0.0f, 0.0f, kGdLaunchFall);
  double damp = fl(guest_data::Float_2F3018);
  for (uint32_t k = 0; k < 4; ++k) {
    uint32_t at = self + GD::kLaunchVelocity + 4 * k;
    stf32(at, f(fl(at) * damp));
  }
  if ((events() & kGdEventEnd) != 0) state(site(55), 5);
}

bool Drift::step() {
  probe(site(9), 0);
  model_flag(site(10), 1);
  uint32_t anim_id = ld32(scene + CharacterScene::kAnimationId);
  // The launch animation is exempt because drift_phase() has stored its vertical speed in the
  // model, and clearing it here would lose it.
  if (anim_id != kGdAnimLaunch) {
    uint32_t m = model();
    st8(m + MR::kMotionFlags, ld8(m + MR::kMotionFlags) | 1);
    st32(m + MR::kVerticalSpeed, 0);
    st32(self + CA::kInputFlags, ld32(self + CA::kInputFlags) & ~1u);
  }
  uint32_t e = events();
  if ((e & kGdEventSink) != 0) st32(self + GD::kSinkArmed, 1);
  if ((e & kGdEventChecks) != 0) st32(self + GD::kChecksArmed, 1);
  st8(scene + CS::kTransformCurrent, 0);
  // Both results come from the old offset: with both factors at 0.5, yaw 1 and offset 0.5 become
  // yaw 0.75 and offset 0.25.
  double offset = fl(self + SC::kYawOffset);
  stf32(scene + CS::kYaw, f(fl(scene + CS::kYaw) - c.fprec(fl(guest_data::FloatTenth) * offset)));
  stf32(self + SC::kYawOffset, f(fl(guest_data::Float_30E270) * offset));
  // An id below the first wraps to a huge unsigned index and fails the range test like one past
  // the last.
  uint32_t i = ld32(scene + CharacterScene::kAnimationId) - kGdAnimFirst;
  if (i >= kGdPhases) return true;
  uint32_t label = ld32(guest_data::CharacterA_GuidedDriftState_JumpTable + 4 * i);
  if (label == site.entry + kGdPhaseWait) {
    wait_phase();
  } else if (label == site.entry + kGdPhaseSink) {
    sink_phase();
  } else if (label == site.entry + kGdPhaseDrift) {
    drift_phase();
  } else if (label == site.entry + kGdPhaseLaunched) {
    launched_phase();
  } else if (label != site.entry + kGdPhaseNone) {
    c.ijump(label, 8);  // a label the title's table does not hold: continue there
    return false;
  }
  return true;
}
}  // namespace

// (code, param); pops 8.
GUEST_FUNCTION(0x101450, CharacterA_GuidedDriftState) {
  uint32_t self = c.g_ecx;
  uint32_t code = c.arg(0);
  Drift d{c, site, self, ld32(self + CA::kSceneObject)};
  // Code 0 runs a frame, 1 enters and 2 leaves; another code just pops the arguments.
  if (code == 1) {
    d.enter(c.arg(1));  // returns through its own end
    return;
  }
  if (code == 0) {
    if (!d.step()) return;
  } else if (code == 2) {
    d.leave();
  }
  c.ret(8);
}
