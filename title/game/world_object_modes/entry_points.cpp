// The operations through which the rest of the game changes the companion's mode: the pending
// event, modes 9 and 10 for the object-property code, the random reaction and mode 11.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/lists/model_item.h"
#include "title/game/character_base/character_object.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

constexpr int32_t kEntryMode0 = 0;
constexpr int32_t kEntryMode1 = 1;
constexpr int32_t kEntryMode2 = 2;
constexpr int32_t kEntryMode4 = 4;
constexpr int32_t kEntryMode8 = 8;
constexpr int32_t kEntryMode9 = 9;
constexpr int32_t kEntryMode10 = 10;
constexpr int32_t kEntryMode11 = 11;
// In mode 8 at this step a release event is consumed without a change of mode.
constexpr int32_t kMode8ReleaseStep = 2;
constexpr int32_t kMode10ReadyStep = 1;
constexpr int32_t kMode7ParkedStep = 10;
// Tested against the active character's control flags; while the bit is set no reaction is
// started.
constexpr uint32_t kReactionBlocked = 0x10;
constexpr uint32_t kPercent = 100;
constexpr uint32_t kChanceMode0 = 30;
// The second draw picks mode 2 for remainders 60 to 99 and mode 1 for 0 to 59. With even draws the
// overall shares are 30 % for mode 0, 28 % for mode 2 (70 % of 40 %) and 42 % for mode 1.
constexpr uint32_t kChanceMode1Limit = 59;

int32_t entry_mode(uint32_t self) { return lds32(self + ThirteenModeObject::kMode); }

// The mode must be stored before the call, since SetMode receives just the object and the enter
// argument and is not told the new mode in any other way. Callers first check the current mode, so
// the enter work is not repeated for a mode already active. That work may itself change the mode
// or step, so reread them afterwards.
void entry_enter(GuestContext& c, uint32_t ret, uint32_t self, int32_t mode) {
  st32(self + ThirteenModeObject::kMode, static_cast<uint32_t>(mode));
  c.icall_this(ret, guest_addr::ThirteenModeObject_SetMode, self, ThirteenModeObject::kArgEnter);
}

// Reads the word afresh instead of using a copy taken earlier, so bits posted during the enter
// work survive the clearing.
void clear_event_bits(uint32_t self, uint32_t bits) {
  st32(self + ThirteenModeObject::kPendingEvent, ld32(self + ThirteenModeObject::kPendingEvent) & ~bits);
}

}  // namespace

// Consumes one pending event. The code is the whole word without the pending bit and is compared
// for equality, so a combination such as 1 | 8 = 9 matches neither branch. An unmatched code loses
// its pending bit but keeps its code bits: 0x08000002 becomes 2.
GUEST_FUNCTION(0x0A4450, ThirteenModeObject_HandlePendingEvent) {
  uint32_t self = c.g_ecx;
  uint32_t word = ld32(self + ThirteenModeObject::kPendingEvent);
  if ((word & CompanionEvent::kPending) == 0) {
    c.ret(0);
    return;
  }
  uint32_t code = word & ~CompanionEvent::kPending;
  if (code == CompanionEvent::kCodeApproach) {
    if (entry_mode(self) != kEntryMode8) entry_enter(c, site(1), self, kEntryMode8);
    clear_event_bits(self, CompanionEvent::kCodeApproach);
  } else if (code == CompanionEvent::kCodeRelease) {
    // The release takes effect in mode 8 alone, and not at step 2 of it. The event is cleared in
    // every case, so a release that comes at the wrong moment is dropped and not kept for later.
    if (entry_mode(self) == kEntryMode8 &&
        lds32(self + ThirteenModeObject::kStep) != kMode8ReleaseStep) {
      entry_enter(c, site(2), self, kEntryMode4);
    }
    clear_event_bits(self, CompanionEvent::kCodeRelease);
  }
  clear_event_bits(self, CompanionEvent::kPending);
  c.ret(0);
}

// thiscall (a, b) -> AL = 1: the vectors are stored after the enter work, which still sees the
// previous ones.
GUEST_FUNCTION(0x0A48E0, ThirteenModeObject_EnterMode9WithVectors) {
  uint32_t self = c.g_ecx;
  uint32_t a = c.arg(0);
  uint32_t b = c.arg(1);
  // When mode 9 is already active the enter work is skipped, yet both vectors are still replaced,
  // so repeated calls can move the target and aim points.
  if (entry_mode(self) != kEntryMode9) entry_enter(c, site(1), self, kEntryMode9);
  GuestVec4{self + ThirteenModeObject::kTargetPoint}.copy_from(GuestVec4{a});
  GuestVec4{self + ThirteenModeObject::kAimPoint}.copy_from(GuestVec4{b});
  c.set_al(1);
  c.ret(8);
}

// Does nothing outside mode 9, so calling it in another mode does not disturb that mode.
GUEST_FUNCTION(0x0A49C0, ThirteenModeObject_LeaveMode9) {
  uint32_t self = c.g_ecx;
  if (entry_mode(self) == kEntryMode9) entry_enter(c, site(1), self, kEntryMode4);
  c.ret(0);
}

// thiscall (pointListId) -> AL: mode 10 has reached its step 1 (read after the enter work).
GUEST_FUNCTION(0x0A4970, ThirteenModeObject_EnterMode10WithValue) {
  uint32_t self = c.g_ecx;
  // Stored before the enter call so that the enter work can already read the new list. It is also
  // replaced when mode 10 is active, without entering again.
  st32(self + ThirteenModeObject::kPointListId, c.arg(0));
  if (entry_mode(self) != kEntryMode10) entry_enter(c, site(1), self, kEntryMode10);
  // The mode is tested again because the enter work may have moved on to another one, whose step 1
  // would mean something else.
  bool ready = entry_mode(self) == kEntryMode10 &&
               lds32(self + ThirteenModeObject::kStep) == kMode10ReadyStep;
  c.set_al(ready ? 1 : 0);
  c.ret(4);
}

// From mode 3 only: mode 0 with 30 %, else mode 2 when a second draw is above 59, else mode 1.
GUEST_FUNCTION(0x0A49E0, ThirteenModeObject_ReactRandomly) {
  uint32_t self = c.g_ecx;
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  // These tests come before the first draw, so a refused reaction takes no number from the shared
  // random seed.
  if (entry_mode(self) != ThirteenModeObject::kModeFollow || ch == 0 ||
      (ld32(ch + CharacterObject::kControlFlags) & kReactionBlocked) != 0) {
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::Random_Int, guest_data::GameRandomSeed);
  // The remainder is taken unsigned: 0xFFFFFFFF gives 95, where a signed remainder would give -1
  // and fall below 30.
  if (c.g_eax % kPercent < kChanceMode0) {
    if (entry_mode(self) != kEntryMode0) entry_enter(c, site(2), self, kEntryMode0);
  } else {
    c.icall_this(site(3), guest_addr::Random_Int, guest_data::GameRandomSeed);
    if (c.g_eax % kPercent > kChanceMode1Limit) {
      if (entry_mode(self) != kEntryMode2) entry_enter(c, site(4), self, kEntryMode2);
    } else {
      if (entry_mode(self) != kEntryMode1) entry_enter(c, site(5), self, kEntryMode1);
    }
  }
  c.ret(0);
}

// thiscall (partner) -> AL: false for no partner. A companion parked out of view (mode 7, step 10)
// is first put two unit steps in front of the camera, its model hidden.
GUEST_FUNCTION(0x0A4AA0, ThirteenModeObject_EnterMode11FromRecord) {
  uint32_t self = c.g_ecx;
  uint32_t partner = c.arg(0);
  if (partner == 0) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  // The partner is kept by its serial id, not by its address, and before the enter work runs.
  st32(self + ThirteenModeObject::kPartnerSerial, ld32(partner + RegisteredObject::kSerialId));
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  uint32_t camera = owner != 0 ? ld32(owner + CameraOwner::kCurrent) : 0;
  if (entry_mode(self) == ThirteenModeObject::kModeLeaveView &&
      lds32(self + ThirteenModeObject::kStep) == kMode7ParkedStep && camera != 0) {
    GuestVec4 a{camera + CompanionCamera::kPointA};
    GuestVec4 b{camera + CompanionCamera::kPointB};
    // d = A - B and its normalisation stay on the x87 stack; only the point A + (d + d) is stored.
    double k0 = ldf32(guest_data::FloatZero);
    // The direction runs from B to A, so the new point lies beyond A on the side away from B. With
    // A = (10, 0, 0, 1) and B = (7, 0, 4, 2), d is (3, 0, -4), its length 5, and the point (11.2,
    // 0, -1.6, 1). The fourth component of d is K0, not the difference of the two.
    double d[4] = {c.fprec_sub(a.get(0), b.get(0)), c.fprec_sub(a.get(1), b.get(1)),
                   c.fprec_sub(a.get(2), b.get(2)), k0};
    double q = c.fprec_mul(d[0], d[0]);
    q = c.fprec_add(q, c.fprec_mul(d[1], d[1]));
    q = c.fprec_add(q, c.fprec_mul(d[2], d[2]));
    if (q >= k0) {
      double len = c.fprec_sqrt(q);
      // A direction too short to divide by is left unscaled. If A and B coincide and K0 is 0, the
      // companion is placed at A itself.
      if (len > static_cast<double>(ldf32(guest_data::NormaliseMinLength_2F03A0))) {
        double s = c.fprec_div(ldf32(guest_data::FloatOne), len);
        for (double& v : d) v = c.fprec_mul(v, s);
      }
    }
    uint32_t scene = ld32(self + ThirteenModeObject::kSceneObject);
    GuestVec4 pos{scene + SceneObjectApi::kPosition};
    for (uint32_t i = 0; i < 4; ++i) {
      double twice = c.fprec_add(d[i], d[i]);
      pos.set(i, static_cast<float>(c.fprec_add(a.get(i), twice)));
    }
    // The position was written straight into the scene object, so its world-valid byte is cleared
    // along with it.
    st8(scene + SceneObjectApi::kWorldValid, 0);
    uint32_t model = object_interface_model_item_of_scene(scene);
    // Clears bit 0 and keeps the others, for example 0x03 becomes 0x02. A scene without a model
    // item is skipped.
    if (model != 0) st8(model + ModelItem::kFlags, ld8(model + ModelItem::kFlags) & 0xFEu);
  }
  // Entering comes last, so the enter work finds the partner's serial and, for a parked companion,
  // the new position in place.
  if (entry_mode(self) != kEntryMode11) entry_enter(c, site(1), self, kEntryMode11);
  c.set_al(1);
  c.ret(4);
}
