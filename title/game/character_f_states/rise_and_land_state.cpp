// Character F's rise-and-land state: a small upward speed lifts the character and runs out, the
// fall speed approaches its terminal value, and the landing consumes the pending presses, queries
// objects, moves two camera vectors, plays the landing and scans the objects around; the landing
// animation's end restores the model's scale and returns to the default state. The phase comes
// from the current animation through the title's case table.
#include "runtime/core/guest.h"
#include "title/common/case_rank.h"
#include "title/common/layouts.h"
#include "title/game/character_f_states/character_f_states.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/engine_core.h"

namespace {

namespace F = CharacterFStateFields;
namespace S = CharacterFStateScene;
namespace M = CharacterFStateModel;
namespace E = CharacterFEventBits;

constexpr uint32_t kAnimAir = 0x09000071;
constexpr uint32_t kAnimLanding = 0x09000046;
// Phase indices count from this animation, which has index 0, and not from the airborne one that
// entry requests.
constexpr uint32_t kFirstPhaseAnim = 0x09000045;
// This equals kAnimAir - kFirstPhaseAnim: 0x71 - 0x45 = 0x2C = 44. Moving either end of the range
// means changing this bound, since it also limits the read from the case table.
constexpr uint32_t kLastPhaseIndex = 44;
constexpr uint32_t kPhaseTargets = 4;
constexpr uint32_t kRiseProgressFlag = 0x44000186;
constexpr uint32_t kRiseQueryMode = 3;
constexpr uint32_t kRiseQueryMask = 0x200;
constexpr uint32_t kLandingWindow = 0x4;  // of +1964
constexpr float kStartRise = 0.075f;
constexpr float kAirX = 3.0f, kAirY = 6.0f, kAirZ = 3.0f;
constexpr float kLandingLift = 1.8f;
constexpr float kScanRadius = 7.5f;
constexpr uint32_t kScanMode = 1;
constexpr uint32_t kLandingConsumed[] = {0, 1, 3, 4};

enum class RisePhase { kRise, kFall, kLanding, kNone };

// Guest routines return a bool in the low byte of eax. The upper bits may hold leftovers, so
// testing the whole register could turn a false answer into a true one.
bool rise_al(GuestContext& c) { return c.al() != 0; }

void rise_set_state(GuestContext& c, uint32_t ret, uint32_t self, uint32_t state) {
  c.icall_this(ret, guest_addr::Character_SetBehaviourState, self, state, 0u, 0u);
}

// The current Camera, or 0.
uint32_t rise_camera(GuestContext& c, uint32_t ret) {
  c.icall_cdecl(ret, guest_addr::CameraOwner_GetCurrentCamera);
  return c.g_eax;
}

// The airborne camera vector; without a current Camera there is none to raise.
void rise_raise_camera(GuestContext& c, uint32_t ret_camera, uint32_t ret_set) {
  uint32_t cam = rise_camera(c, ret_camera);
  if (cam != 0) c.icall_this(ret_set, guest_addr::Camera_SetVector756, cam, kAirX, kAirY, kAirZ);
}

// The query receives only self, so the mode and the mask have to be handed over by the call before
// it.
void rise_queries(GuestContext& c, uint32_t ret_masks, uint32_t ret_query, uint32_t self) {
  c.icall_this(ret_masks, guest_addr::Character_SetQueryMasks, self, kRiseQueryMode, kRiseQueryMask);
  c.icall_this(ret_query, guest_addr::Character_QueryObjectsAndReact, self);
}

// The index must already be at most 44. It picks a byte, the byte picks a target address, and the
// position of that address among the routine's targets gives the phase. With the test's tables,
// index 44 holds 1, entry 1 is base + 0x80, the second lowest target, so the rank is 1 and the
// phase is the fall.
RisePhase rise_phase(const GuestSite& site, uint32_t index) {
  uint32_t table = guest_data::CharacterF_RiseAndLandStateHandler_JumpTable;
  uint32_t b = ld8(guest_data::CharacterF_RiseAndLandStateHandler_CaseIndex + index);
  int32_t rank = routine_case_rank(table, kPhaseTargets, site.entry, table, ld32(table + 4 * b));
  switch (rank) {
    case 0: return RisePhase::kRise;
    case 1: return RisePhase::kFall;
    case 2: return RisePhase::kLanding;
    default: return RisePhase::kNone;
  }
}

// A true motion test plays the whole landing and returns, so on that frame the fall speed is
// neither updated nor applied.
void rise_fall(GuestContext& c, const GuestSite& site, uint32_t self) {
  rise_raise_camera(c, site(20), site(21));
  c.icall_this(site(22), guest_addr::Character_TestMotionCondition, self, 0u);
  if (rise_al(c)) {
    uint32_t n = 23;
    // The loop uses up sites 23 to 26, one for each entry of the list, and the next call is fixed
    // at site 27. Adding or removing an action would shift the numbers onto a neighbour's site or
    // leave a gap.
    for (uint32_t a : kLandingConsumed) c.icall_this(site(n++), guest_addr::Character_ConsumeAction, self, a);
    rise_queries(c, site(27), site(28), self);
    uint32_t cam = rise_camera(c, site(29));
    if (cam != 0) c.icall_this(site(30), guest_addr::Camera_SetVector724, cam, 0.0f, kLandingLift, 0.0f, 0.0f, 0u);
    c.icall_this(site(31), guest_addr::Character_RequestAnimation, self, kAnimLanding);
    cam = rise_camera(c, site(32));
    if (cam != 0) c.icall_this(site(33), guest_addr::Camera_ResetVector756, cam);
    // The position goes to the spawn call as raw 32-bit words, so its float bits arrive unchanged.
    uint32_t p = ld32(self + F::kSceneObject) + S::kPosition;
    c.icall_cdecl(site(34), guest_addr::CreateTypedObject, CharacterFStateEffects::kPackage,
                  CharacterFStateEffects::kLanding, ld32(p + Vec4::kX), ld32(p + Vec4::kY), ld32(p + Vec4::kZ),
                  ld32(p + Vec4::kW), 0.0f, 0.0f, 0.0f, 0.0f, 0u, 1.0f);
    c.icall_this(site(35), guest_addr::Character_ScanObjectList, self, kScanMode, kScanRadius);
    return;
  }
  double frame = ldf32(guest_data::BaseOverFrameRate);
  // The gain is 1 / (constant x frame value), and each frame closes that share of the gap to the
  // terminal speed. With a gain of 0.25 and a terminal speed of 10, a speed of 4 becomes 4 + 6 x
  // 0.25 = 5.5. Each fprec rounds one step to the guest's current precision, so merging or
  // reordering the steps can change the last bit of the result.
  double g = c.fprec(ldf32(guest_data::FloatOne) / c.fprec(ldf32(guest_data::Float_2F1A44) * frame));
  double v = ldf32(self + F::kFallSpeed);
  double moved = c.fprec(v + c.fprec(c.fprec(ldf32(guest_data::Float_2F0AF0) - v) * g));
  stf32(self + F::kFallSpeed, static_cast<float>(moved));
  // The speed is read back after the store, so the move uses the value rounded to float. It is
  // kept positive and negated here for the y component.
  c.icall_this(site(36), guest_addr::Character_AddFrameScaledXyzToAccumB, self, 0.0f, -ldf32(self + F::kFallSpeed),
               0.0f);
  rise_queries(c, site(37), site(38), self);
}

// The hand-over bit is tested first and ends the routine, so the cancel checks below it run only
// while the landing animation has not handed over.
void rise_landing(GuestContext& c, const GuestSite& site, uint32_t self) {
  c.icall_this(site(40), guest_addr::Character_SetModelFlag, self, 1u, 0u);
  if ((ld32(self + F::kEventBits) & E::kHandOver) != 0) {
    {
      // The callee takes an address in guest memory, so the vector needs a guest temporary. The
      // inner block limits its lifetime to this one call.
      GuestLocal one(c, Vec4::kSize, 4);
      GuestVec4 v{one.addr()};
      v.set(0, 1.0f);
      v.set(1, 1.0f);
      v.set(2, 1.0f);
      v.set(3, 0.0f);
      c.icall_this(site(41), guest_addr::SceneObject_SetScale, ld32(self + F::kSceneObject), one.addr());
    }
    c.icall_this(site(42), guest_addr::Character_ConsumeAction, self, 0u);
    c.icall_this(site(43), guest_addr::Character_ConsumeAction, self, 1u);
    stf32(self + F::kSmoothedStick, 0.0f);
    rise_set_state(c, site(44), self, 1);
    return;
  }
  // The window is read from the seen bits, a different word from the one that carries the
  // hand-over.
  if ((ld32(self + F::kEventBitsSeen) & kLandingWindow) == 0) return;
  // The order sets the priority: the first check that answers true ends the frame, so the stick
  // beats the state 5 trigger, which beats a press of action 0.
  c.icall_this(site(45), guest_addr::Character_CheckStickToState16, self, 1u);
  if (rise_al(c)) return;
  c.icall_this(site(46), guest_addr::Character_CheckState5Trigger, self, 15u);
  if (rise_al(c)) return;
  c.icall_this(site(47), guest_addr::Character_WasActionPressed, self, 0u);
  if (rise_al(c)) {
    c.icall_this(site(48), guest_addr::Character_ConsumeAction, self, 0u);
    rise_set_state(c, site(49), self, 8);
    return;
  }
  c.icall_this(site(50), guest_addr::CharacterF_CheckCommonTransitions, self, 0u);
}

void rise_frame(GuestContext& c, const GuestSite& site, uint32_t self) {
  rise_queries(c, site(10), site(11), self);
  uint32_t scene = ld32(self + F::kSceneObject);
  double rise = ldf32(self + F::kRiseSpeed);
  // A zero, negative or NaN speed fails this comparison and leaves the height, the speed and the
  // transform flag alone. Otherwise the height gets the old speed and the speed is lowered
  // afterwards. Neither step is scaled by the frame value.
  if (rise > ldf32(guest_data::FloatZero)) {
    st8(scene + S::kTransformValid, 0);
    stf32(scene + S::kHeight, static_cast<float>(c.fprec(static_cast<double>(ldf32(scene + S::kHeight)) + rise)));
    stf32(self + F::kRiseSpeed, static_cast<float>(c.fprec(rise - ldf32(guest_data::Float_31BE44))));
  }
  c.icall_this(site(12), guest_addr::Character_ReturnToDefaultState, self);
  if (rise_al(c)) return;
  c.icall_this(site(13), guest_addr::CharacterF_LaunchOnEventThenApplyQueuedState, self);
  if (rise_al(c)) return;
  // The subtraction is unsigned, so one comparison rejects both sides of the range: 0x09000044
  // wraps to 0xFFFFFFFF and 0x09000072 gives 45.
  uint32_t k = ld32(scene + S::kAnimationId) - kFirstPhaseAnim;
  if (k > kLastPhaseIndex) return;
  switch (rise_phase(site, k)) {
    case RisePhase::kRise: {
      uint32_t model = ld32(scene + S::kModel);
      // A model speed that has reached zero or gone below it is pinned to exactly zero, and bit 0
      // of the flags is set while the other bits are kept.
      if (ldf32(model + M::kSpeed) <= ldf32(guest_data::FloatZero)) {
        stf32(model + M::kSpeed, 0.0f);
        st8(model + M::kFlags, static_cast<uint8_t>(ld8(model + M::kFlags) | 1u));
      }
      if ((ld32(self + F::kEventBits) & E::kHandOver) != 0) {
        c.icall_this(site(14), guest_addr::Character_RequestAnimation, self, kAnimAir);
        rise_raise_camera(c, site(15), site(16));
      }
      break;
    }
    case RisePhase::kFall:
      rise_fall(c, site, self);
      break;
    case RisePhase::kLanding:
      rise_landing(c, site, self);
      break;
    case RisePhase::kNone:
      break;
  }
}

}  // namespace

// thiscall (event, param), pops 8: lifted, falling towards a terminal speed, landing.
GUEST_FUNCTION(0x1263D0, CharacterF_RiseAndLandStateHandler) {
  uint32_t self = c.g_ecx;
  // Event 1 enters the state, 2 leaves it and 0 runs a frame. Any other value does no work but
  // still pops the two arguments.
  uint32_t event = c.arg(0);
  if (event == 1) {
    c.icall_this(site(1), guest_addr::Character_RequestAnimation, self, kAnimAir);
    stf32(self + F::kRiseSpeed, kStartRise);
    stf32(self + F::kFallSpeed, 0.0f);
    st32(self + F::kLocal1776, 0);
    c.icall_this(site(2), guest_addr::Character_SetFlag1504OrController, self, 0u, 0u);
    c.icall_this(site(3), guest_addr::SetProgressFlag, guest_data::ProgressFlags, kRiseProgressFlag);
  } else if (event == 2) {
    // Leaving writes the scale straight into the scene object and clears the transform flag, so
    // exits that skipped the hand-over branch, such as the one to state 8, end with the same (1,
    // 1, 1, 0).
    uint32_t scene = ld32(self + F::kSceneObject);
    GuestVec4 scale{scene + S::kScale};
    scale.set(0, 1.0f);
    scale.set(1, 1.0f);
    scale.set(2, 1.0f);
    scale.set(3, 0.0f);
    st8(scene + S::kTransformValid, 0);
    // The reset is repeated here because the state can be left in mid-air, before the landing has
    // undone the airborne camera vector.
    uint32_t cam = rise_camera(c, site(4));
    if (cam != 0) c.icall_this(site(5), guest_addr::Camera_ResetVector756, cam);
    c.icall_this(site(6), guest_addr::Character_SetFlag1504OrController, self, 1u, 0u);
  } else if (event == 0) {
    rise_frame(c, site, self);
  }
  c.ret(8);
}
