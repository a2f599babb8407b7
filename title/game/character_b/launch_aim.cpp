// Character B's aim-and-launch state: while the launch action is held the aim value follows the
// stick and the marker stays on the best target; releasing it after the window opened launches,
// then the state ends into movement, strike or jump-like states or the default state.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/engine/core/pad_manager.h"
#include "title/game/character_b/character_b.h"
#include "title/game/progress_flags/progress_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

namespace LA = CharacterBLaunchAim;

// Works on one frame of the state and is built anew for each. The at arguments number the call
// sites, and a helper that makes several calls uses a run of them: exits(43) takes 43 to 49, so
// the next call starts at 50. Adding a call to a helper means checking the numbers that follow it.
struct LaunchAim {
  GuestContext& c;
  const GuestSite& site;
  uint32_t self;
  bool alt;

  // The answer is the low byte of eax; the upper bytes are not looked at.
  bool test(int at, uint32_t fn) {
    c.icall_this(site(at), fn, self);
    return c.al() != 0;
  }
  bool test1(int at, uint32_t fn, uint32_t arg) {
    c.icall_this(site(at), fn, self, arg);
    return c.al() != 0;
  }
  void set_state(int at, uint32_t state, uint32_t param = 0) {
    c.icall_this(site(at), guest_addr::Character_SetBehaviourState, self, state, 0u, param);
  }
  void request(int at, uint32_t anim) { c.icall_this(site(at), guest_addr::Character_RequestAnimation, self, anim); }
  // Read from memory on each use and not cached, because a call in between, such as an animation
  // request, may change the bits.
  uint32_t events() const { return ld32(self + CharacterBObject::kEventBits); }

  // The launch action of the launch mode is held (action 8 counts only while launches remain).
  bool held(int at) {
    // With both mode bits set, action 4 is asked first and action 8 just when that fails.
    uint32_t mode = ld32(self + LA::kLaunchMode);
    if ((mode & 1u) != 0 && test1(at, guest_addr::Character_IsActionHeld, 4u)) return true;
    // The counter is read as a signed 16-bit value, so zero and negative counts both mean that
    // action 8 does not count.
    if ((mode & 2u) != 0 && test1(at + 1, guest_addr::Character_IsActionHeld, 8u) &&
        lds16(guest_data::GameProgressRecord + ::GameProgressRecord::kCounterF) > 0) {
      return true;
    }
    return false;
  }
  // The launch window has to open again before charge() can launch. after_launch() passes false
  // and so leaves the follow window as it was.
  void reaim(int at, bool clear_follow) {
    request(at, LA::kAnimReaim);
    st32(self + LA::kLaunchWindow, 0);
    if (clear_follow) st32(self + LA::kFollowWindow, 0);
  }
  // The stick, strike and action-0 exits in order; true when one ended the frame.
  bool exits(int at) {
    if (test(at, guest_addr::Character_TakeDelayedStickSample)) {
      set_state(at + 1, alt ? 92u : 16u);
      return true;
    }
    if (test(at + 2, guest_addr::Character_WasAction1Pressed)) {
      set_state(at + 3, alt ? 96u : 81u);
      return true;
    }
    if (alt) {
      if (test(at + 4, guest_addr::Character_WasAction0Pressed)) {
        set_state(at + 5, 95u);
        return true;
      }
      return false;
    }
    // No set_state follows, as the called routine's answer alone decides whether the frame ends
    // here.
    return test1(at + 6, guest_addr::Character_TryAction0ToState8, 1u);
  }
  void launch(int at) {
    c.icall_this(site(at), guest_addr::CharacterB_LaunchProjectile, self, 0u);
    request(at + 1, LA::kAnimRelease);
  }

  void charge() {
    if ((events() & 0x800u) != 0) c.icall_this(site(20), guest_addr::CharacterB_SignalModelItem, self, 1u);
    if ((ld8(self + LA::kEventByte2) & 0x10u) != 0) st32(self + LA::kItemSignal, 1);
    // This comes before the release test below, so a release on the very frame that opens the
    // window already launches.
    if ((events() & 0x4u) != 0) {
      st32(self + LA::kLaunchWindow, 1);
      st32(self + LA::kWindowFrame, ld32(guest_data::SteppedFrameCount));
    }
    // At the end of the animation the frame stops here, so a release on that frame does not
    // launch.
    if ((events() & 1u) != 0) {
      request(21, LA::kAnimCharge);
      c.icall_this(site(22), guest_addr::GameObject_SetModelEntryValue, self, self + LA::kAimValue, 0u);
      return;
    }
    if (held(23) || ld32(self + LA::kLaunchWindow) == 0) return;
    launch(25);
  }

  // A launch here does not need the launch window. The point test after it runs either way, so one
  // frame can launch and also leave for state 32.
  void quick_release() {
    st32(self + LA::kItemSignal, 1);
    if (!held(30)) {
      launch(32);
      // Lowers the stamp just for a launch made here; in the test 100 becomes 50. The arithmetic
      // is unsigned, so a stamp smaller than the drop wraps.
      st32(self + LA::kWindowFrame, ld32(self + LA::kWindowFrame) - LA::kQuickStampDrop);
    }
    if (test1(34, guest_addr::Character_TestPoint10000010, 1u)) {
      set_state(35, 32u, 1u);
      c.icall_this(site(36), guest_addr::Character_SuppressAction, self, 4u);
      c.icall_this(site(37), guest_addr::Character_SuppressAction, self, 8u);
      c.icall_this(site(38), guest_addr::CharacterB_SignalModelItem, self, 1u);
    }
  }

  void release() {
    // The window stays open on later frames until a re-aim or a new entry clears it, so the event
    // needs to be seen just once.
    if ((ld8(self + CharacterBObject::kEventBits) & 0x8u) != 0) st32(self + LA::kFollowWindow, 1);
    if (ld32(self + LA::kFollowWindow) != 0) {
      // There is no return after this re-aim: the exits still run, and the animation end below can
      // request the re-aim a second time in the same frame.
      if (held(40)) reaim(42, true);
      if (exits(43)) return;
    }
    if ((events() & 1u) != 0) {
      if (held(50)) {
        reaim(52, true);
      } else {
        request(53, LA::kAnimDone);
      }
      return;
    }
    if (test1(54, guest_addr::Character_TestPoint10000010, 1u)) {
      set_state(55, 32u);
      c.icall_this(site(56), guest_addr::Character_SuppressAction, self, 4u);
    }
  }

  void after_launch() {
    // Clearing the field makes the reaction happen once for each request. The frame then carries
    // on with the normal checks.
    if (ld32(self + LA::kReactRequest) != 0) {
      request(60, LA::kAnimReact);
      st32(self + LA::kReactRequest, 0);
      c.icall_this(site(61), guest_addr::Random_Int, guest_data::GameRandomSeed);
      // Taken from eax before the next call overwrites it. The remainder is unsigned: 149 gives 49
      // and picks kCompanionA, 250 gives 50 and picks kCompanionB.
      uint32_t r = c.g_eax % 100u;
      uint32_t companion = ld32(guest_data::CurrentThirteenModeObject);
      if (companion != 0) {
        c.icall_this(site(62), guest_addr::ThirteenModeObject_RequestAnimationInMode3, companion,
                     r < 50 ? LA::kCompanionA : LA::kCompanionB);
      }
    }
    // Being held wins over each way out below, including the end of the animation.
    if (held(63)) {
      reaim(65, false);
      return;
    }
    if (test1(66, guest_addr::Character_TestPoint10000010, 1u)) {
      set_state(67, 32u);
      c.icall_this(site(68), guest_addr::Character_SuppressAction, self, 4u);
      return;
    }
    if (exits(69)) return;
    if ((events() & 1u) != 0) {
      st32(self + LA::kExitValue, 0);
      set_state(76, alt ? 92u : 1u);
    }
  }
};

// The current camera, or 0 without a camera owner or a current camera.
uint32_t launch_aim_camera() {
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  return owner != 0 ? ld32(owner + CharacterBStick::kCameraOwnerCamera) : 0;
}

// The marker is looked up by its serial on each call, so one that is gone gives 0 and is skipped.
// The flag is OR-ed in, which keeps the other bits.
void launch_aim_flag_marker(GuestContext& c, const GuestSite& site, int at, uint32_t self) {
  c.icall_this(site(at), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
               ld32(self + CharacterBAimMarker::kMarkerSerial), 0u);
  uint32_t marker = c.g_eax;
  if (marker != 0) {
    st32(marker + CharacterBAimMarker::kMarkerFlags,
         ld32(marker + CharacterBAimMarker::kMarkerFlags) | CharacterBAimMarker::kNotPlaced);
  }
}

}  // namespace

// thiscall (code, param), 8 bytes released; param 0x8001 selects the second set of exit states.
GUEST_FUNCTION(0x106960, CharacterB_LaunchAimState) {
  uint32_t self = c.g_ecx;
  uint32_t code = c.arg(0);
  uint32_t param = c.arg(1);
  uint32_t scene = ld32(self + CharacterB::kSceneObject);
  if (code == 1) {
    // 0x8001 also has bit 0 set, so it has to be excluded by name. Param 1 starts directly in the
    // charge animation; 0 and 0x8001 start from kAnimStart.
    if (param != LA::kAlt && (param & 1u) != 0) {
      c.icall_this(site(1), guest_addr::Character_RequestAnimation, self, LA::kAnimCharge);
      c.icall_this(site(2), guest_addr::GameObject_SetModelEntryValue, self, self + LA::kAimValue, 0u);
      c.icall_this(site(3), guest_addr::CharacterB_SignalModelItem, self, 1u);
    } else {
      c.icall_this(site(4), guest_addr::Character_RequestAnimation, self, LA::kAnimStart);
    }
    st32(self + LA::kFollowWindow, 0);
    st32(self + LA::kLaunchWindow, 0);
    // 0.5 is the middle: with FloatHalf at 0.5, a centred stick gives the same target.
    stf32(self + LA::kAimValue, 0.5f);
    c.icall_this(site(5), guest_addr::SlotRecord_Clear, self + LA::kTargetRecord);
    // Without a current camera there is no camera to mark.
    uint32_t camera = launch_aim_camera();
    if (camera != 0) st32(camera + LA::kCameraFlags, ld32(camera + LA::kCameraFlags) | LA::kCameraAiming);
    c.icall_this(site(6), guest_addr::Character_SetFlag1504OrController, self, 0u, 0u);
  } else if (code == 2) {
    // Leaving undoes the entry: the camera bit is cleared, the Flag1504 argument goes back to 1,
    // and the item signal is 0.
    uint32_t camera = launch_aim_camera();
    if (camera != 0) st32(camera + LA::kCameraFlags, ld32(camera + LA::kCameraFlags) & ~LA::kCameraAiming);
    c.icall_this(site(7), guest_addr::Character_SetFlag1504OrController, self, 1u, 0u);
    c.icall_this(site(8), guest_addr::CharacterB_SignalModelItem, self, 0u);
    launch_aim_flag_marker(c, site, 9, self);
  } else if (code == 0) {
    // The alternative set is taken from param on each frame and is not stored, so the caller has
    // to keep passing 0x8001.
    LaunchAim s{c, site, self, param == LA::kAlt};
    c.icall_this(site(10), guest_addr::Character_SetModelFlag, self, 1u, 0u);
    uint32_t pads = ld32(guest_data::PadManagerObject);
    uint32_t port = ld8(guest_data::ActivePadIndex);
    double x = ldf32(pads + PadManagerBase::kAnalog + port * PadAnalogRecord::kSize + PadAnalogRecord::kLeftX);
    double half = ldf32(guest_data::FloatHalf);
    double scale = s.alt ? static_cast<double>(ldf32(guest_data::Float_2F61A0)) : half;
    double target = c.fprec(c.fprec(x * scale) + half);
    double v = ldf32(self + LA::kAimValue);
    // Moves a fraction of the remaining distance. With the test's constants, stick 1.0 and value 0
    // give target 1.0 and a step of 0.5, which the bound cuts to 0.25.
    double d = c.fprec(c.fprec(target - v) * ldf32(guest_data::FloatQuarter));
    double largest = ldf32(guest_data::Float_2F0AA4);
    // The negative bound is a separate constant, so the two limits are symmetric just as long as
    // both constants agree.
    if (std::fabs(d) > largest) {
      d = d < static_cast<double>(ldf32(guest_data::FloatZero)) ? static_cast<double>(ldf32(guest_data::Float_2FF594))
                                                                 : largest;
    }
    stf32(self + LA::kAimValue, static_cast<float>(c.fprec(v + d)));
    // Read once, so the dispatch below uses this number even if a call in between changes the
    // animation.
    uint32_t anim = ld32(scene + CharacterBStrike::kSceneAnimation);
    // During the start animation held() is not even called, and the marker is flagged as not
    // placed.
    if (anim != LA::kAnimStart && s.held(11)) {
      c.icall_this(site(13), guest_addr::CharacterB_UpdateAimMarker, self, ld32(self + LA::kLaunchMode));
    } else {
      launch_aim_flag_marker(c, site, 14, self);
    }
    // The subtraction is unsigned, so a number below the first animation wraps to a huge index and
    // the single comparison rejects both sides.
    uint32_t i = anim - LA::kFirstAnimation;
    if (i > LA::kLastIndex) {
      c.ret(8);
      return;
    }
    // Two lookups: a byte table turns the animation index into a case number, and the jump table
    // turns that into a guest address. The switch compares the address as an offset from the start
    // of the handler, so both tables have to be loaded.
    uint32_t b = ld8(guest_data::CharacterB_LaunchAimState_CaseIndex + i);
    uint32_t t = ld32(guest_data::CharacterB_LaunchAimState_JumpTable + 4 * b);
    switch (t - guest_addr::CharacterB_LaunchAimState) {
      case LA::kCaseCharge:
        s.charge();
        break;
      case LA::kCaseQuick:
        s.quick_release();
        break;
      case LA::kCaseRelease:
        s.release();
        break;
      case LA::kCaseAfter:
        s.after_launch();
        break;
      case LA::kCaseNone:
        break;
      default:
        // A case address the handler does not hold: the runtime's indirect path.
        c.ijump(t, 8);
        // Skips the c.ret(8) below, since the jump has been given the 8 bytes to release.
        return;
    }
  }
  c.ret(8);
}
