// The three-stage object's mode entries, the leaving of mode 7, the hit of mode 4 and the start of
// a stage change.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/game/camera_modes/camera.h"
#include "title/game/message_objects/three_stage_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_state_object.h"

namespace {
namespace T = ThreeStageObject;
namespace P = ThreeStageSpawn;

// The focus camera: created unless the current camera already is of type 13.
void three_stage_focus_camera(GuestContext& c, uint32_t ret) {
  // Nothing is created while there is no camera owner or no current camera. Otherwise a current
  // camera of another type leads to a new one on the active character's scene object.
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  if (owner == 0) return;
  uint32_t cam = ld32(owner + CameraOwner::kCurrent);
  if (cam == 0 || lds32(cam + Camera::kType) == FocusCamera::kTypeFocus) return;
  c.icall_cdecl(ret, guest_addr::CameraCreateByType, static_cast<uint32_t>(FocusCamera::kTypeFocus),
                FocusCamera::kCreateMode, ld32(guest_data::ActiveCharacterSceneObject), 0u, 0u);
}

// An idle length: base + a random part below range, no draw when the range is 0.
uint32_t three_stage_idle_length(GuestContext& c, uint32_t ret, uint32_t base, uint32_t range) {
  // A range of 0 must return before the draw, because the modulo below would divide by zero. The
  // random sequence then does not advance either. Otherwise the result runs from base to base +
  // range - 1.
  if (range == 0) return base;
  c.icall_this(ret, guest_addr::Random_Int, guest_data::GameRandomSeed);
  return base + c.g_eax % range;
}

// Lets the escort go by setting a release bit in its flags, leaving its other bits alone, and then
// forgets the pointer. Clearing the pointer makes a second call do nothing, so mode 3 can call
// this and then start a stage change, which calls it again.
void three_stage_release_escort(uint32_t self) {
  uint32_t escort = ld32(self + T::kEscort);
  if (escort == 0) return;
  st32(escort + GameObject::kFlags, ld32(escort + GameObject::kFlags) | EventObjectBase::kReleaseSpawned);
  st32(self + T::kEscort, 0);
}

void three_stage_request(GuestContext& c, uint32_t ret, uint32_t self, uint32_t animation) {
  c.icall_this(ret, guest_addr::GameObject_RequestAnimation, self, animation);
}

// Creates an object of the given type and binds it to the host named by serial ID. The object is
// reported even when the binding fails, so the caller can still release it. With no object
// created, spawned is 0 and bound is false, and no binding is tried.
void three_stage_spawn_bound(GuestContext& c, uint32_t spawn_ret, uint32_t bind_ret, uint32_t type,
                             const uint32_t pos[4], uint32_t host_id, bool* bound, uint32_t* spawned) {
  c.icall_cdecl(spawn_ret, guest_addr::CreateTypedObject, P::kModel, type, pos[0], pos[1], pos[2], pos[3], 0u, 0u,
                0u, 0u, 0u, P::kScale);
  uint32_t obj = c.g_eax;
  *spawned = obj;
  *bound = false;
  if (obj == 0) return;
  c.icall_this(bind_ret, guest_addr::SpawnedObject_BindToObjectById, obj, host_id, P::kBindKey, 0u, 0.0f);
  *bound = c.al() != 0;
}
}  // namespace

// The idle wait shrinks with the stage through both base and range: stage 0 gives 75 to 299, stage
// 1 gives 50 to 199 and stage 2 gives 25 to 99. At stage 3 both terms are 0, so the length is 0
// without a draw. The count restarts from 0 on each entry.
GUEST_FUNCTION(0xB45D0, ThreeStageObject_EnterMode0) {
  uint32_t self = c.g_ecx;
  st32(self + T::kLinkFlags, 0);
  three_stage_focus_camera(c, site(1));
  three_stage_request(c, site(2), self, T::kAnimIdle);
  uint32_t stage = ld32(self + T::kStage);
  st32(self + T::kIdleLength, three_stage_idle_length(c, site(3), 75u - 25u * stage, 225u - 75u * stage));
  st32(self + T::kIdleCount, 0);
  c.ret(0);
}

// Takes two draws in a fixed order, the first for the animation and the second for the length. Two
// remainders out of three choose kAnimIdleA. The length runs from 140 to 374 at stage 0, 105 to
// 249 at stage 1 and 70 to 124 at stage 2.
GUEST_FUNCTION(0xB4670, ThreeStageObject_EnterMode1) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Random_Int, guest_data::GameRandomSeed);
  three_stage_request(c, site(2), self, c.g_eax % 3 != 0 ? T::kAnimIdleA : T::kAnimIdleB);
  uint32_t stage = ld32(self + T::kStage);
  st32(self + T::kIdleLength, three_stage_idle_length(c, site(3), 140u - 35u * stage, 235u - 90u * stage));
  st32(self + T::kIdleCount, 0);
  c.ret(0);
}

// The next stage: links refreshed, the stage advanced and its point lists taken, the escort
// released, then the stage change unless it already runs.
GUEST_FUNCTION(0xB50A0, ThreeStageObject_EnterMode3) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ThreeStageObject_ResolveLinks, self);
  st32(self + T::kHeightStep, T::kTenthBits);
  st32(self + T::kHits, 0);
  uint32_t stage = ld32(self + T::kStage) + 1;
  // The new stage is stored before LoadStageRefs is called, so that call finds the advanced number
  // in the object. The strike set gets a copy of the same number.
  st32(self + T::kStage, stage);
  st32(ld32(self + T::kStrikeSet) + ThreeStageLink::kStrikeStage, stage);
  c.icall_this(site(2), guest_addr::ThreeStageObject_LoadStageRefs, self);
  st32(self + T::kCountdown, static_cast<uint32_t>(T::kModeCountdown));
  st32(self + T::kCycleCount, 0);
  three_stage_release_escort(self);
  // With the phase already set, the entry still advances the stage and resets the counters, but no
  // second sequence is started.
  if (lds32(self + T::kPhase) == T::kPhaseStageChange) return c.ret(0);
  st32(self + T::kPhase, static_cast<uint32_t>(T::kPhaseStageChange));
  // The calls above may have changed ecx, so self is put back for the callee. This is a tail call:
  // StartStageChange does the guest return for both, and a c.ret here would return twice.
  c.g_ecx = self;
  ThreeStageObject_StartStageChange();
}

// The hand-over to the stage object of the region reached. The title indexes the table without a
// bound check; a stage outside rows 0..2 (after the ending) or a column past 2 hands over nothing.
GUEST_FUNCTION(0xB4100, ThreeStageObject_EnterMode5) {
  uint32_t self = c.g_ecx;
  st32(self + T::kCountdown, static_cast<uint32_t>(T::kModeCountdown));
  int32_t stage = lds32(self + T::kStage);
  // The special animation needs both more than two hits and the last stage. Three hits at an
  // earlier stage still use the ordinary hand-over animation.
  bool last = lds32(self + T::kHits) > 2 && stage == T::kLastStage;
  three_stage_request(c, site(1), self, last ? T::kAnimHandOverLast : T::kAnimHandOver);
  int32_t column = lds32(self + T::kColumn);
  if (column < 0 || column >= static_cast<int32_t>(T::kStageColumns) || stage < 0 || stage > T::kLastStage) {
    return c.ret(0);
  }
  // The table is stored row by row, one row for each stage and one 4-byte pointer for each column.
  // With 12-byte rows, stage 2 and column 1 lie 2 x 12 + 4 = 28 bytes into it. An empty entry ends
  // the mode entry without a hand-over.
  uint32_t target = ld32(self + T::kStageObjects + T::kStageRowSize * static_cast<uint32_t>(stage) +
                         4 * static_cast<uint32_t>(column));
  if (target == 0) return c.ret(0);
  // The target becomes the this pointer and its virtual function is entered by a jump, not a call.
  // That function returns straight to our caller, so there is no c.ret on this path.
  c.g_ecx = target;
  c.ijump(ld32(ld32(target) + 4 * T::kSlotHandOver));
}

// Refreshes the links before the animation is requested, then restarts the same countdown that
// modes 3 and 5 set.
GUEST_FUNCTION(0xB46F0, ThreeStageObject_EnterMode6) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ThreeStageObject_ResolveLinks, self);
  three_stage_request(c, site(2), self, T::kAnimRegion);
  st32(self + T::kCountdown, static_cast<uint32_t>(T::kModeCountdown));
  c.ret(0);
}

// The companion: looked up by its serial ID, created and bound when missing.
GUEST_FUNCTION(0xB4710, ThreeStageObject_EnterMode7) {
  uint32_t self = c.g_ecx;
  three_stage_request(c, site(1), self, T::kAnimCompanion);
  c.icall_this(site(2), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
               ld32(self + T::kCompanionId), 0u);
  if (c.g_eax == 0) {
    // The companion starts at the position of this object's own scene object. The four components
    // are copied as raw words, so no float conversion can change their bits.
    uint32_t pos = ld32(self + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition;
    uint32_t p[4] = {ld32(pos + Vec4::kX), ld32(pos + Vec4::kY), ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW)};
    bool bound = false;
    uint32_t obj = 0;
    three_stage_spawn_bound(c, site(3), site(4), P::kCompanionType, p, ld32(self + RegisteredObject::kSerialId),
                            &bound, &obj);
    if (obj != 0) {
      // An object that could not be bound is flagged for release, and its ID is not stored, so
      // kCompanionId keeps its old value. The animation for mode 8 is still set before this early
      // return, as on the other paths.
      if (!bound) {
        st32(obj + GameObject::kFlags, ld32(obj + GameObject::kFlags) | EventObjectBase::kReleaseSpawned);
        st32(self + T::kMode8Animation, T::kAnimAfterCompanion);
        return c.ret(0);
      }
      st32(self + T::kCompanionId, ld32(obj + RegisteredObject::kSerialId));
    }
  }
  st32(self + T::kMode8Animation, T::kAnimAfterCompanion);
  c.ret(0);
}

// Plays whatever animation was stored beforehand. Mode 7 stores kAnimAfterCompanion there, whether
// or not a companion could be made.
GUEST_FUNCTION(0xB4160, ThreeStageObject_EnterMode8) {
  uint32_t self = c.g_ecx;
  three_stage_request(c, site(1), self, ld32(self + T::kMode8Animation));
  c.ret(0);
}

GUEST_FUNCTION(0xB47F0, ThreeStageObject_EnterMode9) {
  uint32_t self = c.g_ecx;
  three_stage_request(c, site(1), self, T::kAnimStrike);
  st32(self + T::kCycleCount, 0);
  st32(self + T::kLinkFlags, 0);
  three_stage_release_escort(self);
  c.ret(0);
}

// Requests the animation before the focus camera, the reverse of the order in mode 0.
GUEST_FUNCTION(0xB4830, ThreeStageObject_EnterMode10) {
  uint32_t self = c.g_ecx;
  three_stage_request(c, site(1), self, T::kAnimDescend);
  three_stage_focus_camera(c, site(2));
  c.ret(0);
}

GUEST_FUNCTION(0xB4880, ThreeStageObject_EnterMode11) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Character_TestFlags, ld32(guest_data::ActiveCharacter),
               EncounterCharacter::kGrabFlags);
  uint32_t animation = T::kAnimGrabbed;
  // Only when the flag test gives 0 is a random number drawn, and its lowest bit then chooses: a
  // draw of 4 gives kAnimGrabbedA, a draw of 5 gives kAnimGrabbedB. A nonzero test result keeps
  // kAnimGrabbed and uses no draw.
  if (c.g_eax == 0) {
    c.icall_this(site(2), guest_addr::Random_Int, guest_data::GameRandomSeed);
    animation = (c.g_eax & 1) == 0 ? T::kAnimGrabbedA : T::kAnimGrabbedB;
  }
  three_stage_request(c, site(3), self, animation);
  c.ret(0);
}

GUEST_FUNCTION(0xB48E0, ThreeStageObject_LeaveMode7) {
  three_stage_leave_companion(c, site(1), c.g_ecx);
  c.ret(0);
}

// The hit: the meter lowered and shown, the hit counted and its region marked used, a new point
// on the same side of the centre, an effect bound to the character.
GUEST_FUNCTION(0xB5130, ThreeStageObject_EnterMode4) {
  uint32_t self = c.g_ecx;
  three_stage_request(c, site(1), self, T::kAnimHit);
  // The difference is rounded to a float once, and that same value goes to the object and the HUD,
  // so the two agree exactly.
  float meter = static_cast<float>(c.fprec_sub(ldf32(self + EventObjectBase::kMeter), ldf32(guest_data::Float_31748C)));
  stf32(self + EventObjectBase::kMeter, meter);
  stf32(ld32(guest_data::GameStateInGameScreen) + HudMeter::kValue, meter);
  st32(self + T::kHits, ld32(self + T::kHits) + 1);
  // The title marks the byte at +1384 plus the column unchecked; with no region reached (-1)
  // that would be a byte of the third point-list reference, so only a real column is marked.
  int32_t column = lds32(self + T::kColumn);
  if (column >= 0 && column < static_cast<int32_t>(T::kStageColumns)) {
    st8(self + T::kRegionUsed + static_cast<uint32_t>(column), 1);
  }
  double zero = ldf32(guest_data::FloatZero);
  // Only x and z count for the direction. A height difference between the point and the centre has
  // no effect on the length or on the result.
  double dx = c.fprec_sub(ldf32(self + T::kPoint + Vec4::kX), ldf32(self + T::kCentre + Vec4::kX));
  double dz = c.fprec_sub(ldf32(self + T::kPoint + Vec4::kZ), ldf32(self + T::kCentre + Vec4::kZ));
  double s = c.fprec_add(c.fprec_mul(dx, dx), c.fprec_mul(dz, dz));
  double k = 1.0;
  // k stays 1 when the length is not above the minimum, which also keeps a zero length out of the
  // division. A NaN sum enters this branch but fails the length test, so it leaves k at 1 too.
  if (!(s < zero)) {
    double len = c.fprec_sqrt(s);
    if (len > static_cast<double>(ldf32(guest_data::NormaliseMinLength_2F03A0))) {
      k = c.fprec_div(ldf32(guest_data::FloatOne), len);
    }
  }
  double scale = ldf32(guest_data::Float_3176BC);
  // With an offset of 10 along x and a scale of 20, k is 0.1 and the new offset is 10 x 0.1 x 20 =
  // 20. The y and w terms start from zero, so the target takes the centre's height and w. The
  // fprec helpers keep each step at the guest's floating-point precision, so regrouping the
  // products can change the last bits.
  double d[4] = {c.fprec_mul(c.fprec_mul(dx, k), scale), c.fprec_mul(c.fprec_mul(0.0, k), scale),
                 c.fprec_mul(c.fprec_mul(dz, k), scale), c.fprec_mul(c.fprec_mul(zero, k), scale)};
  for (uint32_t i = 0; i < 4; ++i) {
    stf32(self + T::kTarget + 4 * i, static_cast<float>(c.fprec_add(ldf32(self + T::kCentre + 4 * i), d[i])));
  }
  uint32_t character = ld32(guest_data::ActiveCharacter);
  static constexpr uint32_t kOrigin[4] = {0, 0, 0, 0};
  bool bound = false;
  uint32_t obj = 0;
  three_stage_spawn_bound(c, site(2), site(3), P::kHitEffectType, kOrigin, ld32(character + RegisteredObject::kSerialId),
                          &bound, &obj);
  // The hit was counted above, so this is first true on the third hit of a stage. Mode 3 sets the
  // count back to 0.
  if (lds32(self + T::kHits) > 2) {
    c.vcall(site(4), ld32(guest_data::ActiveCharacter), EncounterCharacter::kSlotEnterEncounter, 1u);
  }
  c.ret(0);
}

// The start of a stage change: the stage's sequence object, the character told, the HUD hidden,
// the escort and the stage's spawned objects released.
GUEST_FUNCTION(0xB49F0, ThreeStageObject_StartStageChange) {
  uint32_t self = c.g_ecx;
  // Mode 3 has already advanced the stage when it comes here, so the first change sees stage 1.
  // Any other value selects the second sequence.
  uint32_t type = lds32(self + T::kStage) == 1 ? P::kSequenceStage1 : P::kSequenceStage2;
  c.vcall(site(1), self, T::kSlotSpawnSequence, P::kSequenceModel, type, 1u, 1u);
  c.vcall(site(2), ld32(guest_data::ActiveCharacter), EncounterCharacter::kSlotEnterEncounter, 1u);
  c.icall_this(site(3), guest_addr::ScreenObject_SetByte585Word616, ld32(guest_data::GameStateInGameScreen), 0u, 0u);
  three_stage_release_escort(self);
  // Empty slots are skipped. The release bit goes into a different word from the escort's, and the
  // pointers stay in their slots.
  for (uint32_t i = 0; i < T::kSpawnedCount; ++i) {
    uint32_t obj = ld32(self + T::kSpawned + 4 * i);
    if (obj != 0) st32(obj + GameObject::kWord952, ld32(obj + GameObject::kWord952) | EventObjectBase::kReleaseHeld);
  }
  c.ret(0);
}
