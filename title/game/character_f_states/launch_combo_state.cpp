// Character F's launch combo state: the current animation, classified through six case tables of
// the title, chains the combo's animations, fires the two spawning steps, starts the effects bound
// to animation events and leaves for the states the pad and the scene ask for. While the state
// runs it holds four of the camera's values and marks the camera with a flag.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_f_states/character_f_states.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_progress_flags.h"

namespace {

namespace F = CharacterFStateFields;
namespace S = CharacterFStateScene;
namespace M = CharacterFStateModel;
namespace C = CharacterFStateCamera;

// Describes one animation classifier for combo_case: two guest tables, the lowest animation id
// covered, the reach above it, and the code offsets to match. For table B, 0x090000F8 plus 229
// (0xE5) is 0x090001DD, the highest animation id requested here.
struct ComboTable {
  uint32_t index_table, jump_table, base, last;
  const uint32_t* offsets;
  // Must equal the length of the offsets array, because the pointer alone carries no size.
  uint32_t count;
};

constexpr uint32_t kComboA[] = {0x1A4, 0x1A8, 0x1AA};
constexpr uint32_t kComboB[] = {0x1C8, 0x210, 0x3AC, 0x446, 0x4EA, 0x592};
constexpr uint32_t kComboC[] = {0x30D, 0x314, 0x320};
constexpr uint32_t kComboD[] = {0x358, 0x35F, 0x36B};
constexpr uint32_t kComboE[] = {0x691, 0x698};
constexpr uint32_t kComboF[] = {0x6D2, 0x6D9, 0x6E5, 0x6FA};

// Bit 16 (0x10000) of the camera's flags, set in phase 1 and cleared in phase 2.
constexpr uint32_t kComboCameraFlag = 1u << 16;
constexpr float kComboCameraValue = 10.0f;
constexpr uint32_t kComboProgressFlag = 0x44000187;
constexpr uint32_t kComboEffectPackage = 0x01000088;
constexpr uint32_t kComboEffectItem = 0x040000F5;
constexpr uint32_t kComboPointB = 0x10000036;
constexpr uint32_t kComboPointA = 0x10000035;
constexpr uint32_t kComboEventB = 0x2;   // of +1960
constexpr uint32_t kComboEventA = 0x8;
constexpr uint32_t kComboEventSpawn = 0x4;
// Tested in two different words: combo_b2 looks at the current event bits, while case 1 of
// combo_frame looks at the seen bits.
constexpr uint32_t kComboEventLate = 0x800;
constexpr uint32_t kComboSeen10 = 0x10;   // of +1964
constexpr uint32_t kComboAction4 = 4;

// A guest bool comes back in the low byte of the return register, so the upper bits must be
// ignored.
bool combo_al(GuestContext& c) { return c.al() != 0; }

// Follows the scene object afresh at each call, so a caller sees an animation changed earlier in
// the same pass. The scene object pointer must not be null.
uint32_t combo_anim(uint32_t self) { return ld32(ld32(self + F::kSceneObject) + S::kAnimationId); }

// Classifies the animation current at the moment of the call. Two calls in one pass can therefore
// disagree if a restart or request came between them.
uint32_t combo_case(const GuestSite& site, uint32_t self, const ComboTable& t) {
  return character_f_states_table_case(site.entry, t.index_table, t.jump_table, t.base, t.last, combo_anim(self),
                                       t.offsets, t.count);
}

// Table F sits in the default branch, so a letter outside A to E selects it as well.
ComboTable combo_table(char which) {
  switch (which) {
    case 'A':
      return {guest_data::CharacterF_StateHandler129E60_CaseIndexA, guest_data::CharacterF_StateHandler129E60_JumpTableA,
              0x090000FD, 224, kComboA, 3};
    case 'B':
      return {guest_data::CharacterF_StateHandler129E60_CaseIndexB, guest_data::CharacterF_StateHandler129E60_JumpTableB,
              0x090000F8, 229, kComboB, 6};
    case 'C':
      return {guest_data::CharacterF_StateHandler129E60_CaseIndexC, guest_data::CharacterF_StateHandler129E60_JumpTableC,
              0x090000FD, 12, kComboC, 3};
    case 'D':
      return {guest_data::CharacterF_StateHandler129E60_CaseIndexD, guest_data::CharacterF_StateHandler129E60_JumpTableD,
              0x09000105, 214, kComboD, 3};
    case 'E':
      return {guest_data::CharacterF_StateHandler129E60_CaseIndexE, guest_data::CharacterF_StateHandler129E60_JumpTableE,
              0x090000FB, 11, kComboE, 2};
    default:
      return {guest_data::CharacterF_StateHandler129E60_CaseIndexF, guest_data::CharacterF_StateHandler129E60_JumpTableF,
              0x090000F8, 14, kComboF, 4};
  }
}

// Returns 0 when there is no owner or the owner has no current camera, and callers must check for
// that before writing.
uint32_t combo_camera() {
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  return owner != 0 ? ld32(owner + C::kOwnerCurrent) : 0;
}

// Sets the adjustable vector to (10, 10, 0, 0). Zero has the same bits as an integer and as a
// float, so the last two words are stored as plain integers.
void combo_hold_camera(uint32_t camera) {
  if (camera == 0) return;
  stf32(camera + C::kAdjustableVector, kComboCameraValue);
  stf32(camera + C::kAdjustableVector + Vec4::kY, kComboCameraValue);
  st32(camera + C::kAdjustableVector + Vec4::kZ, 0);
  st32(camera + C::kAdjustableVector + Vec4::kW, 0);
}

// The comparison is strict: a stick magnitude exactly equal to the threshold does not count as
// pushed.
bool combo_stick_pushed(uint32_t self) {
  return ldf32(self + F::kStickMagnitude) > ldf32(guest_data::FloatHalf);
}

void combo_restart(GuestContext& c, uint32_t ret, uint32_t self, uint32_t anim) {
  c.icall_this(ret, guest_addr::Character_RestartAnimation, self, anim);
}

void combo_request(GuestContext& c, uint32_t ret, uint32_t self, uint32_t anim) {
  c.icall_this(ret, guest_addr::Character_RequestAnimation, self, anim);
}

bool combo_test(GuestContext& c, uint32_t ret, uint32_t self, uint32_t target, uint32_t arg) {
  c.icall_this(ret, target, self, arg);
  return combo_al(c);
}

// Carries results between the steps of one frame. Table A sets group for combo_b2, combo_b2 or
// combo_b3 sets press, and combo_b5 sets push; combo_frame acts on the last two after the case has
// run. A fresh one is made per frame, so nothing carries over.
struct ComboPass {
  bool group = false;
  bool press = false;
  bool push = false;
};

// Handles case 2 of table B. The group flag selects between two parallel sets of animations and
// launch arguments: with group set, the first launch passes 0 and restarts 0x090001CE, otherwise
// it passes 1 and restarts 0x090001D9.
void combo_b2(GuestContext& c, const GuestSite& site, uint32_t self, ComboPass& pass) {
  if (combo_test(c, site(20), self, guest_addr::CharacterF_ScanAheadAndTestAction4, 0)) {
    c.icall_this(site(21), guest_addr::CharacterF_LaunchAtFacingTarget, self, pass.group ? 0u : 1u, 0u);
    combo_restart(c, site(22), self, pass.group ? 0x090001CEu : 0x090001D9u);
  }
  // Read after the possible restart above, so the guard below judges the animation that is current
  // now.
  uint32_t anim = combo_anim(self);
  bool launching = anim == 0x090001DA || anim == 0x090001DB;
  // The test with 1 runs only when the test with 0 fails. If 0x090001DA or 0x090001DB is already
  // current, the tests still run but start nothing, which keeps that animation from being started
  // over on each frame.
  if (combo_test(c, site(23), self, guest_addr::CharacterF_TestLaunchCharge, 0)) {
    if (!launching) combo_restart(c, site(24), self, pass.group ? 0x090001DAu : 0x090001DBu);
  } else if (combo_test(c, site(25), self, guest_addr::CharacterF_TestLaunchCharge, 1)) {
    if (!launching) combo_request(c, site(26), self, pass.group ? 0x090001DCu : 0x090001DDu);
  }
  // Short-circuit order matters: the surface probe is called only while action 4 is not held, and
  // the stick is checked last.
  if (!combo_test(c, site(27), self, guest_addr::Character_IsActionHeld, kComboAction4) &&
      combo_test(c, site(28), self, guest_addr::CharacterF_ProbeOverheadSurface, 1) && combo_stick_pushed(self)) {
    uint32_t which = combo_case(site, self, combo_table('C'));
    if (which == 1) combo_request(c, site(29), self, 0x09000104);
    if (which == 2) combo_request(c, site(30), self, 0x09000103);
  }
  pass.press = combo_test(c, site(31), self, guest_addr::Character_WasActionPressed, 0);
  if ((ld32(self + F::kEventBits) & CharacterFEventBits::kHandOver) != 0) {
    uint32_t which = combo_case(site, self, combo_table('D'));
    if (which == 1) combo_request(c, site(32), self, 0x090000FD);
    if (which == 2) combo_request(c, site(33), self, 0x090000FE);
  }
  // The animation id is read again because the steps above may have changed it. It then selects
  // the launch argument: 0x090001DA gives 0 and 0x090001DB gives 1, and other animations launch
  // nothing.
  if ((ld32(self + F::kEventBits) & kComboEventLate) != 0) {
    anim = combo_anim(self);
    if (anim == 0x090001DA) c.icall_this(site(34), guest_addr::CharacterF_LaunchObject, self, 0u);
    if (anim == 0x090001DB) c.icall_this(site(35), guest_addr::CharacterF_LaunchObject, self, 1u);
  }
}

// Serves cases 3 and 4 with the same steps; b4 swaps the animation ids and the launch argument. It
// also shifts the call sites by ten, so the press test is site 47 for case 3 and site 57 for case
// 4.
void combo_b3(GuestContext& c, const GuestSite& site, uint32_t self, ComboPass& pass, bool b4) {
  uint32_t n = b4 ? 50 : 40;
  if (!combo_test(c, site(n), self, guest_addr::CharacterF_ProbeOverheadSurface, 0)) {
    if ((ld32(self + F::kEventBitsSeen) & kComboSeen10) != 0) {
      combo_restart(c, site(n + 1), self, b4 ? 0x09000109u : 0x09000108u);
    }
    // The offset is cleared whenever the probe fails, whether or not the restart above took place.
    guest_fill32(self + F::kProbeOffset, 0, 4);
  }
  // Runs after the failed-probe restart, so when both apply in one pass this later restart is the
  // last one issued.
  if ((ld32(self + F::kEventBits) & CharacterFEventBits::kHandOver) != 0) {
    if (combo_stick_pushed(self) && combo_test(c, site(n + 2), self, guest_addr::CharacterF_ProbeOverheadSurface, 1)) {
      combo_restart(c, site(n + 3), self, b4 ? 0x090000FAu : 0x090000FBu);
    } else {
      combo_restart(c, site(n + 4), self, b4 ? 0x09000106u : 0x09000105u);
    }
  }
  if ((ld32(self + F::kEventBits) & kComboEventSpawn) != 0 &&
      combo_test(c, site(n + 5), self, guest_addr::CharacterF_ScanAheadAndTestAction4, 0)) {
    c.icall_this(site(n + 6), guest_addr::CharacterF_LaunchAtFacingTarget, self, b4 ? 0u : 1u, 0u);
  }
  pass.press = combo_test(c, site(n + 7), self, guest_addr::Character_WasActionPressed, 0);
}

// true when the case ended the pass.
bool combo_b5(GuestContext& c, const GuestSite& site, uint32_t self, ComboPass& pass) {
  // The exits below are ordered by priority. The first that applies sets the state and returns
  // true, so the later tests, some of which take input, are not called.
  auto set_state = [&](uint32_t n, uint32_t state) {
    c.icall_this(site(n), guest_addr::Character_SetBehaviourState, self, state, 0u, 0u);
  };
  c.icall_this(site(60), guest_addr::Character_SetModelFlag, self, 0u, 1u);
  if ((ld32(self + F::kEventBits) & CharacterFEventBits::kHandOver) != 0) {
    set_state(61, 5);
    return true;
  }
  c.icall_this(site(62), guest_addr::Character_TestMotionCondition, self, 0u);
  if (combo_al(c)) {
    c.icall_this(site(63), guest_addr::Character_TakeDelayedStickSample, self);
    // The delayed stick sample decides between the two states: 16 when the call reports true, 10
    // otherwise.
    set_state(64, combo_al(c) ? 16 : 10);
    return true;
  }
  c.icall_this(site(65), guest_addr::Character_TakeAction1Press, self);
  if (combo_al(c)) {
    set_state(66, 89);
    return true;
  }
  // The product is formed in double and narrowed to float at the call, where it is negated and
  // passed as the third component, with the first two zero.
  double push = c.fprec(static_cast<double>(ldf32(self + F::kSmoothedStick)) * ldf32(guest_data::FloatTenth));
  c.icall_this(site(67), guest_addr::Character_AddFrameScaledXyzToAccumA, self, 0.0f, 0.0f, static_cast<float>(-push));
  pass.push = true;
  return false;
}

void combo_effect(GuestContext& c, uint32_t ret_point, uint32_t ret_spawn, uint32_t self, uint32_t point_id) {
  // The point lives in guest memory because the callee writes it through a guest address.
  GuestLocal point(c, Vec4::kSize, 4);
  c.icall_this(ret_point, guest_addr::Character_GetModelPointById, self, point_id, 0u, point.addr());
  if (!combo_al(c)) return;
  // Coordinates are loaded as raw 32-bit words, so their float bits reach the callee without
  // conversion.
  c.icall_cdecl(ret_spawn, guest_addr::CreateTypedObject, kComboEffectPackage, kComboEffectItem, ld32(point + Vec4::kX),
                ld32(point + Vec4::kY), ld32(point + Vec4::kZ), ld32(point + Vec4::kW), 0.0f, 0.0f, 0.0f, 0.0f, 0u,
                1.0f);
}

void combo_frame(GuestContext& c, const GuestSite& site, uint32_t self) {
  // Done ahead of the calls that can end the frame, so the camera values are rewritten even on a
  // pass that returns early.
  combo_hold_camera(combo_camera());
  c.icall_this(site(5), guest_addr::Character_ReturnToDefaultState, self);
  if (combo_al(c)) return;
  c.icall_this(site(6), guest_addr::CharacterF_LaunchOnEventThenApplyQueuedState, self);
  if (combo_al(c)) return;
  c.icall_this(site(7), guest_addr::Character_SetModelFlag, self, 1u, 1u);
  c.icall_this(site(8), guest_addr::CharacterF_SteerWithSquaredStick, self, 0u);
  ComboPass pass;
  // Must be classified before the switch, since combo_b2 depends on the group flag. Results other
  // than 1 leave it false.
  uint32_t group = combo_case(site, self, combo_table('A'));
  if (group == 1) pass.group = true;
  switch (combo_case(site, self, combo_table('B'))) {
    case 1:
      if ((ld32(self + F::kEventBitsSeen) & kComboEventLate) != 0 && combo_stick_pushed(self)) {
        combo_request(c, site(10), self, 0x09000103);
      }
      if ((ld32(self + F::kEventBits) & CharacterFEventBits::kHandOver) != 0) combo_restart(c, site(11), self, 0x09000109);
      break;
    case 2:
      combo_b2(c, site, self, pass);
      break;
    case 3:
      combo_b3(c, site, self, pass, false);
      break;
    case 4:
      combo_b3(c, site, self, pass, true);
      break;
    case 5:
      // A true result means a new state has been set, so the effects, the press handling and the
      // model update below are skipped.
      if (combo_b5(c, site, self, pass)) return;
      break;
    default:
      break;
  }
  // Both event bits are tested independently, so one frame can create both effects.
  if ((ld32(self + F::kEventBits) & kComboEventB) != 0) combo_effect(c, site(70), site(71), self, kComboPointB);
  if ((ld32(self + F::kEventBits) & kComboEventA) != 0) combo_effect(c, site(72), site(73), self, kComboPointA);
  if (pass.press) {
    c.icall_this(site(74), guest_addr::Character_ConsumeAction, self, 0u);
    // Result 1 from table E picks 0x09000100; everything else, including an animation the table
    // does not match, gets 0x090000FF.
    combo_restart(c, site(75), self, combo_case(site, self, combo_table('E')) == 1 ? 0x09000100u : 0x090000FFu);
  }
  c.icall_this(site(76), guest_addr::Character_TestPoint10000010, self, 1u);
  if (combo_al(c)) {
    uint32_t which = combo_case(site, self, combo_table('F'));
    if (which == 1) combo_restart(c, site(77), self, 0x090000FE);
    if (which == 2) combo_restart(c, site(78), self, 0x090000FD);
    // Result 3 changes state without restarting an animation, while 1 and 2 do both. Other results
    // stay in the combo and continue to the model update.
    if (which >= 1 && which <= 3) {
      c.icall_this(site(79), guest_addr::Character_SetBehaviourState, self, 32u, 0u, 66u);
      return;
    }
  }
  // Bit 0 of the model flags is cleared on a pass where combo_b5 pushed the character, and
  // otherwise set with the speed zeroed. For example, flags 0x05 become 0x04 after a push, and
  // 0x04 become 0x05 without one.
  uint32_t model = ld32(ld32(self + F::kSceneObject) + S::kModel);
  if (pass.push) {
    st8(model + M::kFlags, static_cast<uint8_t>(ld8(model + M::kFlags) & ~1u));
  } else {
    st8(model + M::kFlags, static_cast<uint8_t>(ld8(model + M::kFlags) | 1u));
    stf32(model + M::kSpeed, 0.0f);
  }
}

}  // namespace

// thiscall (phase, param), pops 8: the launch combo; param 0 on entry starts its first animation.
GUEST_FUNCTION(0x129E60, CharacterF_StateHandler129E60) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  if (phase == 1) {
    uint32_t camera = combo_camera();
    if (camera != 0) st32(camera + C::kFlags, ld32(camera + C::kFlags) | kComboCameraFlag);
    if (c.arg(1) == 0) combo_request(c, site(1), self, 0x090000F8);
    // This is the same action 0 whose press combo_b2 and combo_b3 look for, so it is consumed on
    // entry before the first frame runs.
    c.icall_this(site(2), guest_addr::Character_ConsumeAction, self, 0u);
    combo_hold_camera(camera);
    c.icall_this(site(3), guest_addr::SetProgressFlag, guest_data::ProgressFlags, kComboProgressFlag);
  } else if (phase == 2) {
    uint32_t camera = combo_camera();
    if (camera != 0) {
      st32(camera + C::kFlags, ld32(camera + C::kFlags) & ~kComboCameraFlag);
      // Undoes combo_hold_camera by copying the four default words back over the adjustable
      // vector, bit for bit.
      for (uint32_t i = 0; i < 4; ++i) st32(camera + C::kAdjustableVector + 4 * i, ld32(camera + C::kDefaultVector + 4 * i));
    }
    // Passes 0 where combo_frame passes 1, so the setting made during frames does not outlast the
    // state.
    c.icall_this(site(4), guest_addr::Character_SetModelFlag, self, 0u, 1u);
  } else if (phase == 0) {
    combo_frame(c, site, self);
  }
  c.ret(8);
}
