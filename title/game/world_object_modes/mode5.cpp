// Mode 5: the companion visits the points that placed objects offer, one after the other, as the
// point search chooses them.
#include <bit>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

constexpr uint32_t kM5IntensityBits = 0x3F400000;  // 0.75
constexpr uint32_t kM5MarginBits = 0x38D1B717;     // 0.0001
constexpr uint32_t kM5ClampFlag = 1;
constexpr uint32_t kM5SlotOfferedPoint = 121;
// This is the replacement value only. The threshold it goes with is read from guest data, so the
// two can differ.
constexpr float kM5LeastSpeed = 0.25f;
constexpr int32_t kM5Waiting = 1;
constexpr int32_t kM5Mode4 = 4;
constexpr int32_t kM5SearchIdle = 1;

float m5_f32(double v) { return static_cast<float>(v); }

// SetMode is given only the enter argument, not a mode number, so the new mode has to be in kMode
// before the call. If mode 4 is already set, nothing happens and it is not entered twice.
void m5_enter_mode4(GuestContext& c, uint32_t ret, uint32_t self) {
  if (lds32(self + ThirteenModeObject::kMode) == kM5Mode4) return;
  st32(self + ThirteenModeObject::kMode, static_cast<uint32_t>(kM5Mode4));
  c.icall_this(ret, guest_addr::ThirteenModeObject_SetMode, self, ThirteenModeObject::kArgEnter);
}

// The waypoint count is cleared even when the mode is already 4, because the early return sits in
// m5_enter_mode4.
void m5_leave(GuestContext& c, uint32_t ret, uint32_t self) {
  st32(self + ThirteenModeObject::kWaypointCount, 0);
  m5_enter_mode4(c, ret, self);
}

}  // namespace

// thiscall (arg), pops 4.
GUEST_FUNCTION(0x09FAA0, ThirteenModeObject_Mode5) {
  uint32_t self = c.g_ecx;
  uint32_t arg = c.arg(0);
  if (arg == ThirteenModeObject::kArgEnter) {
    st32(self + ThirteenModeObject::kStep, 0);
    c.ret(4);
    return;
  }
  if (arg != ThirteenModeObject::kArgStep) {
    c.ret(4);
    return;
  }
  c.icall_this(site(1), guest_addr::ThirteenModeObject_SettleIdleAnimation, self, 0u);
  int32_t step = lds32(self + ThirteenModeObject::kStep);
  // Step 0 travels to the chosen point and step 1 waits for the search to choose another. The two
  // alternate until the search runs dry or the line is blocked.
  if (step == 0) {
    st32(self + ThirteenModeObject::kIntensityTarget, kM5IntensityBits);
    uint32_t id = ld32(self + ThirteenModeObject::kSearchChosenSerial);
    uint32_t offering = 0;
    // Serial 0 means no choice and skips the lookup. A failed lookup ends the same way, differing
    // only in the call site passed on.
    if (id != 0) {
      c.icall_this(site(2), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, id, 0u);
      offering = c.g_eax;
    }
    if (offering == 0) {
      m5_leave(c, id != 0 ? site(3) : site(4), self);
      c.ret(4);
      return;
    }
    GuestLocal point(c, 16, 4);
    GuestLocal scratch(c, 16, 4);
    c.vcall(site(5), offering, kM5SlotOfferedPoint, ld32(self + ThirteenModeObject::kSearchChosenIndex),
            point.addr());
    // A nonzero answer means the object declines. The written point is then ignored, and waiting
    // starts without a move.
    if (c.g_eax != 0) {
      st32(self + ThirteenModeObject::kStep, static_cast<uint32_t>(kM5Waiting));
    } else {
      GuestVec4 l{point.addr()};
      // The point is raised along y before the move, so with 0.5 in FloatHalf a y of 8.0 becomes
      // 8.5.
      l.set(1, m5_f32(c.fprec(static_cast<double>(l.get(1)) + ldf32(guest_data::FloatHalf))));
      c.icall_cdecl(site(6), guest_addr::ActiveCharacterKindValue);
      float h = m5_f32(c.fpop());
      // The line is tested to this object's own position, not to the offered point. Only AL
      // decides; the point written to scratch is not read.
      GuestVec4 p{ld32(self + ThirteenModeObject::kSceneObject) + SceneObjectApi::kPosition};
      c.icall_cdecl(site(7), guest_addr::ClampToClearLineFromActiveCharacter, p.get(0), p.get(1),
                    p.get(2), p.get(3), scratch.addr(), std::bit_cast<float>(kM5MarginBits), h,
                    kM5ClampFlag);
      if (c.al() == 0) {
        c.icall_this(site(8), guest_addr::Character_DistanceToPoint2164,
                     ld32(guest_data::ActiveCharacter));
        // The speed is compared as the x87 holds it and stored as a float argument.
        double v = c.fprec_mul(c.fpop(), static_cast<double>(ldf32(guest_data::Float_3090D0)));
        float speed = ldf32(guest_data::FloatQuarter) >= v ? kM5LeastSpeed : m5_f32(v);
        c.icall_this(site(9), guest_addr::ThirteenModeObject_TurnAndMoveTowardsA, self, point.addr(),
                     speed);
        // The move leaves the remaining distance on the x87 stack, so it has to be popped whatever
        // the outcome. Arrival needs a value strictly below the limit.
        double r = c.fpop();
        if (r < static_cast<double>(ldf32(guest_data::FloatTenth))) {
          st32(self + ThirteenModeObject::kStep, static_cast<uint32_t>(kM5Waiting));
        }
      } else {
        // This exit leaves the waypoint count to ResetWaypoints and so does not go through
        // m5_leave.
        c.icall_this(site(10), guest_addr::ThirteenModeObject_ResetWaypoints, self,
                     self + ThirteenModeObject::kCharacterPosition);
        m5_enter_mode4(c, site(11), self);
      }
    }
  } else if (step == kM5Waiting) {
    c.icall_this(site(12), guest_addr::ThirteenModeObject_SearchPointInView, self);
    // A find returns to step 0, which reads the chosen serial and index afresh on the next call.
    // Without a find, the mode is left only once the search is idle; a search still running keeps
    // it waiting.
    if (c.g_eax != 0) {
      st32(self + ThirteenModeObject::kStep, 0);
    } else if (lds32(self + ThirteenModeObject::kSearchState) == kM5SearchIdle) {
      m5_leave(c, site(13), self);
    }
  }
  c.ret(4);
}
