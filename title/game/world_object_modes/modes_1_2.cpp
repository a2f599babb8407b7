// Modes 1 and 2, the idle reactions that last while the player leaves the pad alone: mode 1 hovers
// between spots in front of the camera, mode 2 keeps to a spot beside the character.
#include <bit>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/game_character_c.h"

namespace {

// The spot word holds two numbers: mode 1 keeps its slot, 0 to 7, in bits 4 to 6, and mode 2 reads
// its own from bits 0 to 2. Slot 5 of mode 1 is therefore stored as 0x50.
constexpr uint32_t kM12SlotShift = 4;
constexpr uint32_t kM12SlotBits = 0x70;
constexpr uint32_t kM12Mask7 = 7;
constexpr uint32_t kM12Mask3 = 3;
// A hover lasts (n mod 3) x 60 steps plus a base: 20, 80 or 140 for the first one, 60, 120 or 180
// for later ones.
constexpr uint32_t kM12HoverChoices = 3;
constexpr uint32_t kM12HoverStep = 60;
constexpr uint32_t kM12FirstHover = 20;
constexpr uint32_t kM12LaterHover = 60;
constexpr uint32_t kM12LeastSpots = 2;
constexpr uint32_t kM12HoverAnimation = 0x09000007;
constexpr int32_t kM12CameraType = 1;
constexpr uint32_t kM12LineMarginBits = 0x3C23D70A;  // 0.01
constexpr float kM12Margin = 0.5f;
constexpr float kM12Mode1Floor = 0.5f;
constexpr float kM12Mode2Floor = 0.25f;
constexpr int32_t kM12Hovering = 1;
constexpr int32_t kM12Mode4 = 4;
constexpr uint32_t kM12Mode2Steps = 300;
constexpr uint32_t kM12ClampFlag = 0;

float m12_f32(double v) { return static_cast<float>(v); }

// The mode word is written before the call because the dispatcher picks the handler from it. The
// new mode's entry code runs inside this call, so the callers return straight afterwards. Asking
// for the mode already set does nothing and does not repeat its entry.
void m12_enter(GuestContext& c, uint32_t ret, uint32_t self, int32_t mode) {
  if (lds32(self + ThirteenModeObject::kMode) == mode) return;
  st32(self + ThirteenModeObject::kMode, static_cast<uint32_t>(mode));
  c.icall_this(ret, guest_addr::ThirteenModeObject_SetMode, self, ThirteenModeObject::kArgEnter);
}

// The speed of the character's latest move scaled, or the floor when that is not above `test`.
float m12_speed(GuestContext& c, uint32_t ret, uint32_t test, float floor) {
  c.icall_this(ret, guest_addr::Character_DistanceToPoint2164, ld32(guest_data::ActiveCharacter));
  // Compared as the x87 holds it, returned as the float argument it becomes.
  double v = c.fprec_mul(c.fpop(), static_cast<double>(ldf32(guest_data::Float_2FE094)));
  // A product equal to the test value also gets the floor. Narrowing to float comes after the
  // comparison, as it could round a product just above the test value down onto it.
  return ldf32(test) >= v ? floor : m12_f32(v);
}

// Returns the raw draw, which the callers cut down with a mask or a remainder. All draws share one
// seed, so changing their order changes what each one receives.
uint32_t m12_random(GuestContext& c, uint32_t ret) {
  c.icall_this(ret, guest_addr::Random_Int, guest_data::GameRandomSeed);
  return c.g_eax;
}

// The count is cleared before the switch, so mode 4 starts with it at zero.
void m12_leave_for_mode4(GuestContext& c, uint32_t ret, uint32_t self) {
  st32(self + ThirteenModeObject::kWaypointCount, 0);
  m12_enter(c, ret, self, kM12Mode4);
}

}  // namespace

// thiscall (arg), pops 4.
GUEST_FUNCTION(0x09FCA0, ThirteenModeObject_Mode1) {
  // The argument selects entry or step, and any other value only releases the argument. An entry
  // draws the slot and the first hover time; a step checks the reasons to leave, then moves and
  // counts.
  uint32_t self = c.g_ecx;
  uint32_t arg = c.arg(0);
  if (arg == ThirteenModeObject::kArgEnter) {
    // The old slot has to be cleared before the new one is ORed in: 2 left under a new 5 would
    // read back as 7.
    st32(self + ThirteenModeObject::kSpotBits, ld32(self + ThirteenModeObject::kSpotBits) & ~kM12SlotBits);
    st32(self + ThirteenModeObject::kStep, 0);
    uint32_t slot = m12_random(c, site(1)) & kM12Mask7;
    st32(self + ThirteenModeObject::kSpotBits,
         ld32(self + ThirteenModeObject::kSpotBits) | (slot << kM12SlotShift));
    uint32_t n = m12_random(c, site(2));
    st32(self + ThirteenModeObject::kStepCounter, (n % kM12HoverChoices) * kM12HoverStep + kM12FirstHover);
    c.icall_this(site(3), guest_addr::ThirteenModeObject_RequestAnimation, self, kM12HoverAnimation);
    c.ret(4);
    return;
  }
  if (arg != ThirteenModeObject::kArgStep) {
    c.ret(4);
    return;
  }
  // The three reasons to leave are tried in turn, and once one holds the later ones are not asked.
  // With no active character the link question is skipped.
  bool leave = false;
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  if (ch != 0) {
    c.icall_this(site(4), guest_addr::Character_HasLink908Or912, ch);
    leave = c.al() != 0;
  }
  if (!leave) {
    c.icall_cdecl(site(5), guest_addr::ActivePadIsIdle);
    leave = c.al() == 0;
  }
  if (!leave) {
    uint32_t camera = ld32(ld32(guest_data::CameraOwnerPtr) + CameraOwner::kCurrent);
    leave = lds32(camera + CompanionCamera::kType) != kM12CameraType;
  }
  if (leave) {
    m12_leave_for_mode4(c, site(6), self);
    c.ret(4);
    return;
  }
  {
    // Both buffers are on the guest stack and must be gone before the return is made. The normal
    // path ends this block first; the early exits release them by hand, last one first.
    GuestLocal spot(c, 16, 4);
    GuestLocal aim(c, 16, 4);
    c.icall_this(site(7), guest_addr::ComputeSpotInCameraView, self, spot.addr(),
                 (ld32(self + ThirteenModeObject::kSpotBits) >> kM12SlotShift) & kM12Mask7);
    GuestVec4 s{spot.addr()};
    GuestVec4 p{ld32(self + ThirteenModeObject::kSceneObject) + SceneObjectApi::kPosition};
    // The spot goes in by value and its address is also the output, so the later moves use the
    // adjusted point. A non-zero result gives up the hover and goes to the follow mode before any
    // turning.
    c.icall_cdecl(site(8), guest_addr::ClampToClearLine, s.get(0), s.get(1), s.get(2), s.get(3),
                  p.get(0), p.get(1), p.get(2), p.get(3), spot.addr(),
                  std::bit_cast<float>(kM12LineMarginBits));
    if (c.al() != 0) {
      aim.release();
      spot.release();
      m12_enter(c, site(9), self, ThirteenModeObject::kModeFollow);
      c.ret(4);
      return;
    }
    c.icall_cdecl(site(10), guest_addr::CameraOwner_GetCurrentCamera);
    c.icall_this(site(11), guest_addr::Camera_GetVector644, c.g_eax, aim.addr());
    float speed = m12_speed(c, site(12), guest_data::FloatHalf, kM12Mode1Floor);
    // The first call has speed zero and its result is dropped, with the pop keeping the x87 stack
    // level. Only the second call gets the real speed, and its result decides whether the spot is
    // reached.
    c.icall_this(site(13), guest_addr::ThirteenModeObject_TurnAndMoveTowardsB, self, spot.addr(),
                 aim.addr(), 0.0f);
    c.fpop();
    c.icall_this(site(14), guest_addr::ThirteenModeObject_TurnAndMoveTowardsB, self, spot.addr(),
                 aim.addr(), speed);
    double r = c.fpop();
    int32_t step = lds32(self + ThirteenModeObject::kStep);
    if (step == 0) {
      // On arrival 2 to 5 spots are drawn. The hover time drawn on entry starts to run with the
      // next step, because the countdown is in the other branch.
      if (r < static_cast<double>(ldf32(guest_data::FloatHundredth))) {
        st32(self + ThirteenModeObject::kStep, static_cast<uint32_t>(kM12Hovering));
        st32(self + ThirteenModeObject::kCounter, (m12_random(c, site(15)) & kM12Mask3) + kM12LeastSpots);
      }
    } else if (step == kM12Hovering) {
      // A count already at zero is left alone, so the object goes on hovering without a new draw.
      int32_t hover = lds32(self + ThirteenModeObject::kStepCounter);
      if (hover > 0) {
        st32(self + ThirteenModeObject::kStepCounter, static_cast<uint32_t>(--hover));
        if (hover == 0) {
          // Zero here means no limit and is not counted down. Otherwise each finished hover uses
          // one up: from 3, two new spots follow and the third hover ends the mode.
          uint32_t spots = ld32(self + ThirteenModeObject::kCounter);
          bool more = spots == 0;
          if (!more) {
            st32(self + ThirteenModeObject::kCounter, --spots);
            more = spots != 0;
          }
          // The step stays at hovering, so the new time is already running while the object
          // travels to the new spot.
          if (more) {
            st32(self + ThirteenModeObject::kSpotBits,
                 ld32(self + ThirteenModeObject::kSpotBits) & ~kM12SlotBits);
            uint32_t slot = m12_random(c, site(16)) & kM12Mask7;
            st32(self + ThirteenModeObject::kSpotBits,
                 ld32(self + ThirteenModeObject::kSpotBits) | (slot << kM12SlotShift));
            uint32_t n = m12_random(c, site(17));
            st32(self + ThirteenModeObject::kStepCounter,
                 (n % kM12HoverChoices) * kM12HoverStep + kM12LaterHover);
          } else {
            aim.release();
            spot.release();
            m12_leave_for_mode4(c, site(18), self);
            c.ret(4);
            return;
          }
        }
      }
    }
  }
  c.ret(4);
}

// thiscall (arg), pops 4.
GUEST_FUNCTION(0x09FFA0, ThirteenModeObject_Mode2) {
  // Entry sets only the step count; the slot in bits 0 to 2 is used as it was left.
  uint32_t self = c.g_ecx;
  uint32_t arg = c.arg(0);
  if (arg == ThirteenModeObject::kArgEnter) {
    st32(self + ThirteenModeObject::kCounter, kM12Mode2Steps);
    c.ret(4);
    return;
  }
  if (arg != ThirteenModeObject::kArgStep) {
    c.ret(4);
    return;
  }
  c.icall_this(site(1), guest_addr::ThirteenModeObject_SettleIdleAnimation, self, 0u);
  c.icall_cdecl(site(2), guest_addr::ActivePadIsIdle);
  // A touched pad ends the mode without using up a step.
  bool stop = c.al() == 0;
  if (!stop) {
    uint32_t left = ld32(self + ThirteenModeObject::kCounter);
    // Zero means no time limit. From 300, the first 299 steps move the object, and the 300th
    // brings the count to zero and leaves before the move.
    if (left != 0) {
      st32(self + ThirteenModeObject::kCounter, --left);
      stop = left == 0;
    }
  }
  if (stop) {
    m12_enter(c, site(3), self, ThirteenModeObject::kModeFollow);
    c.ret(4);
    return;
  }
  c.icall_this(site(4), guest_addr::ThirteenModeObject_SettleIdleAnimation, self, 0u);
  {
    GuestLocal spot(c, 16, 4);
    c.icall_this(site(5), guest_addr::ComputeSpotAroundActiveCharacter, self, spot.addr(),
                 ld32(self + ThirteenModeObject::kSpotBits) & kM12Mask7);
    c.icall_cdecl(site(6), guest_addr::ActiveCharacterKindValue);
    // Popped and narrowed before the next call, which takes it as a float argument.
    float h = m12_f32(c.fpop());
    GuestVec4 s{spot.addr()};
    // Reads the spot by value and writes the result back over it. Unlike mode 1, the return value
    // is not looked at, so the step goes on either way.
    c.icall_cdecl(site(7), guest_addr::ClampToClearLineFromActiveCharacter, s.get(0), s.get(1),
                  s.get(2), s.get(3), spot.addr(), kM12Margin, h, kM12ClampFlag);
    uint32_t camera = ld32(ld32(guest_data::CameraOwnerPtr) + CameraOwner::kCurrent);
    GuestLocal aim(c, 16, 4);
    GuestVec4{aim.addr()}.copy_from(GuestVec4{camera + CompanionCamera::kPointA});
    float speed = m12_speed(c, site(8), guest_data::FloatQuarter, kM12Mode2Floor);
    c.icall_this(site(9), guest_addr::ThirteenModeObject_TurnAndMoveTowardsB, self, spot.addr(),
                 aim.addr(), speed);
    // The result is not needed here, but leaving it would fill up the x87 stack step by step.
    c.fpop();
  }
  c.ret(4);
}
