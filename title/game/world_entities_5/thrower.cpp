// EntityE14, the thrower: construction and tuning table, animation starts, placement values,
// range and facing queries, target choice, contact reaction, bursts and effect records; and the
// destructor pair of its projectile EntityE13.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/random_step.h"
#include "title/game/gameplay_helpers/package_entry_ref.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/world_entities_5/world_entities_5.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_3.h"
#include "title/symbols/game_world_entities_4.h"
#include "title/symbols/game_world_entities_5.h"

namespace {

// Keys and codes that the routines below compare or pass on. The names starting kThrowerEvent are
// matched against the event id that ReceiveAnimationEvent stores in the object.
constexpr uint32_t kThrowerTuningEntry = 0x14000025;
constexpr uint32_t kThrowerTuningItem = 0;
// The key an object has until its placement gives one. All bits set, it matches no tuning record
// unless the table holds that very key.
constexpr uint32_t kThrowerNoKey = 0xFFFFFFFFu;
constexpr uint32_t kKindKey = 0x41000007;
constexpr uint32_t kKindAnyKey = 0x42000001;
constexpr uint32_t kTouchPoint = 0x10000005;
constexpr uint32_t kThrowerEventPick = 0x16000001;
constexpr uint32_t kThrowerEventSpawn = 0x16000016;
constexpr uint32_t kThrowerEventBurst = 0x16000020;
constexpr uint32_t kThrowerBurstType = 0x0400006A;
constexpr uint32_t kThrowerContactPoint = 0x1000000E;
constexpr uint32_t kThrowerResultGone = 0xFFFFFFFFu;
constexpr uint8_t kThrowerContactBit = 0x10;

// One record of the thrower's tuning table.
namespace ThrowerTuningRecord {
// Records are walked in steps of kSize. A zero value in a record means that the object keeps what
// it has.
inline constexpr uint32_t kKey = 0;
inline constexpr uint32_t kRangeNear = 4;
inline constexpr uint32_t kRangeFar = 8;
inline constexpr uint32_t kFrontRange = 12;
inline constexpr uint32_t kFrontRangeClose = 16;
inline constexpr uint32_t kFlags = 20;     // u16
inline constexpr uint32_t kHold = 24;
inline constexpr uint32_t kSize = 28;
}  // namespace ThrowerTuningRecord

// The placement record's thrower values.
namespace ThrowerPlacement {
// ReadPlacementParams copies the behaviour word as it is, while zero in the other fields means not
// given.
inline constexpr uint32_t kBehaviour = 36;
inline constexpr uint32_t kRangeNear = 52;
inline constexpr uint32_t kRangeFar = 56;
inline constexpr uint32_t kFrontRange = 60;
inline constexpr uint32_t kFrontRangeClose = 64;
inline constexpr uint32_t kContactMask = 76;
inline constexpr uint32_t kTuningKey = 80;
}  // namespace ThrowerPlacement

// The hit record the volume test fills.
namespace ThrowerTouchRecord {
// TriggerTouchingObjects fills the named words before each volume test; the rest of the 76 bytes
// are for the callee.
inline constexpr uint32_t kFlagsA = 0;
inline constexpr uint32_t kPoint = 4;
inline constexpr uint32_t kMask = 56;
inline constexpr uint32_t kWord60 = 60;
inline constexpr uint32_t kWord64 = 64;
inline constexpr uint32_t kFlagsB = 68;
inline constexpr uint32_t kSize = 76;
}  // namespace ThrowerTouchRecord

// The 68-byte effect record handed to RecordPool_Add.
namespace ThrowerEffectRecord {
// The position comes first, so a pointer to the record can also be used as a pointer to its
// position. Both emitters rely on this.
inline constexpr uint32_t kPosition = 0;    // Vec4
inline constexpr uint32_t kHeight = 32;
inline constexpr uint32_t kScale = 36;
inline constexpr uint32_t kSpread = 40;
inline constexpr uint32_t kLife = 44;
inline constexpr uint32_t kYaw = 48;
inline constexpr uint32_t kArc = 52;
inline constexpr uint32_t kWord56 = 56;
inline constexpr uint32_t kWord60 = 60;
inline constexpr uint32_t kCount = 64;      // u16
inline constexpr uint32_t kCountHigh = 66;  // u16
inline constexpr uint32_t kSize = 68;
}  // namespace ThrowerEffectRecord

// Virtual slots.
constexpr uint32_t kThrowerSlotTarget = 33;
// These are slot indices, not byte offsets.
constexpr uint32_t kThrowerSlot52 = 52;
constexpr uint32_t kThrowerSlot56 = 56;
constexpr uint32_t kThrowerSlot57 = 57;
constexpr uint32_t kThrowerSlot69 = 69;
constexpr uint32_t kThrowerSlot70 = 70;
constexpr uint32_t kThrowerSlot86 = 86;

// The result isn't checked for null here. Callers that read a position or yaw through it need an
// object that has a scene object.
uint32_t thrower_scene(uint32_t self) { return ld32(self + EntityFamilyE::kSceneObject); }

// Request (or restart) an animation, write the field and bind model entry 0 to it.
void thrower_start(GuestContext& c, uint32_t ret, uint32_t self, uint32_t fn, uint32_t anim, uint32_t field,
                   float value) {
  // Two call sites are used, ret and ret + 1, so a caller that numbers its own calls must leave
  // the next number free.
  c.icall_this(ret, fn, self, anim);
  stf32(self + field, value);
  // The field's address is passed, not its value, so the value has to be stored first.
  c.icall_this(ret + 1, guest_addr::GameObject_SetModelEntryValue, self, self + field, 0u);
}

// Tests as a float but copies the raw word. Both +0.0 and -0.0 leave the field alone, and any
// other bit pattern is carried over exactly.
void thrower_copy_nonzero_float(uint32_t field, uint32_t value) {
  if (!(ldf32(value) == ldf32(guest_data::FloatZero))) st32(field, ld32(value));
}

// The four-component distance from the object's position to a point.
double thrower_distance(GuestContext& c, uint32_t self, uint32_t point) {
  // Each difference, square and sum is rounded to the precision of the current control word, in
  // this order; regrouping the steps could change the last bits. The fourth component counts too,
  // and adds nothing when both points have the same w.
  uint32_t pos = thrower_scene(self) + SceneObjectApi::kPosition;
  double s = 0;
  for (uint32_t k = 0; k < 4; ++k) {
    double d = c.fprec(static_cast<double>(ldf32(pos + 4 * k)) - ldf32(point + 4 * k));
    s = k == 0 ? c.fprec(d * d) : c.fprec(s + c.fprec(d * d));
  }
  double zero = ldf32(guest_data::FloatZero);
  // Compares before the root so that a negative sum could never reach it; a NaN fails the
  // comparison and passes through the root.
  return s < zero ? zero : c.fprec_sqrt(s);
}

// The shared range test: the active character's flags (mask 0 = none), the range, the facing.
bool thrower_in_range(GuestContext& c, GuestSite site, uint32_t self, uint32_t point, uint32_t mask, uint32_t field,
                      bool ahead) {
  // Uses call sites 1 to 3 of the calling routine, so that routine can't use those numbers itself.
  // With no active character the flag test is skipped and the range alone decides.
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  if (mask != 0 && ch != 0) {
    c.icall_this(site(1), guest_addr::Character_TestFlags, ch, mask);
    if (c.g_eax != 0) return false;
  }
  double d = thrower_distance(c, self, point);
  // Strictly nearer: a point exactly at the range is refused, and so is a NaN distance.
  if (!(ldf32(self + field) > d)) return false;
  if (!ahead) return true;
  c.icall_this(site(2), guest_addr::GameObject_YawFromPoint, self, point);
  // The yaw comes back on the x87 stack and is narrowed to float before it's passed on, which
  // fixes its rounding.
  float yaw = static_cast<float>(c.fpop());
  c.icall_cdecl(site(3), guest_addr::AngleDifference, ldf32(thrower_scene(self) + SceneObjectApi::kYaw), yaw);
  // The sign of the difference is dropped, so the sector reaches equally far to both sides of the
  // object's yaw.
  return std::fabs(c.fpop()) < ldf32(guest_data::FloatQuarterPi);
}

// Ends the guest routine: it puts the answer in AL and returns, popping the arguments. Nothing may
// touch the guest stack after it, hence the callers return at once.
void thrower_answer(GuestContext& c, bool v, uint32_t pops) {
  c.set_al(v ? 1 : 0);
  c.ret(pops);
}

// Changes only bit 0x10 of the low byte; the other contact flags stay as they are.
void thrower_clear_contact_bit(uint32_t self) {
  st8(self + EntityE14::kContactFlags, static_cast<uint8_t>(ld8(self + EntityE14::kContactFlags) & ~kThrowerContactBit));
}

}  // namespace

// ---- construction -------------------------------------------------------------------------------

GUEST_FUNCTION(0x185C30, EntityE14_Construct) {
  // The base constructor runs first, and the class's own vtable is stored after it so that it's
  // the one left in place.
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  st32(self, guest_data::EntityE14_vtable);
  c.icall_this(site(2), guest_addr::ObjectParamBlock_ctor, self + EntityE14::kParamBlock);
  // The hold timer starts with nothing left, stamped with the current clock. StartAnimationD6
  // loads it with the hold duration.
  st32(self + EntityE14::kHoldTimer + CountdownTimer::kRemaining, 0);
  st32(self + EntityE14::kHoldTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  st16(self + EntityE14::kContactFlags, 0);
  st32(self + EntityE14::kState, 2);
  // Defaults for an object whose placement and tuning entry say nothing. Both readers replace a
  // value only when theirs isn't zero, so these must be set before either runs.
  stf32(self + EntityE14::kRangeNear, 10.0f);
  stf32(self + EntityE14::kFrontRange, 4.0f);
  stf32(self + EntityE14::kFrontRangeClose, 3.0f);
  stf32(self + EntityE14::kRangeFar, 14.0f);
  stf32(self + EntityE14::kHoldDuration, 6.0f);
  st32(self + EntityE14::kTuningKey, kThrowerNoKey);
  stf32(self + EntityE14::kWord1200, 1.0f);
  stf32(self + EntityE14::kWord1196, 1.0f);
  c.g_eax = self;
  c.ret(0);
}

// (The title keeps an exception-unwind frame around the construction; no document gives its
// handler, so none is linked here.)
GUEST_FUNCTION(0x185D40, EntityE14_Create) {
  // A failed allocation skips construction and answers null; otherwise the new object's address is
  // returned in EAX.
  c.icall_cdecl(site(1), guest_addr::MemAlloc, EntityE14::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) c.call_this(site(2), EntityE14_Construct, block);
  c.g_eax = block;
  c.ret(0);
}

// The guest return happens inside the called routine, so this one must not return a second time.
GUEST_FUNCTION(0x185DA0, EntityE14_CreateStub) { EntityE14_Create(); }

// Looks up the object's tuning key in the package's table and overlays the values found. The key
// comes from ReadPlacementParams, so that has to run earlier for a placement's key to count, and
// nonzero tuning values then win over the placement's.
GUEST_FUNCTION(0x184080, EntityE14_ReadTuningEntry) {
  uint32_t self = c.g_ecx;
  uint32_t package = c.arg(0);
  {
    // The reference lives on the guest stack. The enclosing braces release it before the return,
    // which needs the stack pointer back at the return address.
    GuestLocal ref(c, PackageEntryRef::kSize);
    st32(ref + PackageEntryRef::kVtable, guest_data::PackageEntryRef_vtable);
    st32(ref + PackageEntryRef::kTable, 0);
    st32(ref + PackageEntryRef::kWord8, PackageEntryRef::kWord8Initial);
    // If the package doesn't yield the entry, the object keeps all its present values.
    c.icall_this(site(1), guest_addr::PackageEntryRef_Bind, ref.addr(), package, kThrowerTuningEntry);
    if (c.g_eax != 0) {
      c.icall_this(site(2), guest_addr::PackageEntryRef_GetItemWord, ref.addr(), kThrowerTuningItem);
      uint32_t count = c.g_eax;
      c.icall_this(site(3), guest_addr::PackageEntryRef_GetItem, ref.addr(), kThrowerTuningItem);
      uint32_t rec = c.g_eax;
      // The search doesn't stop at a match. If two records share the key and give near ranges of
      // 12 and 0, the first sets 12 and the second leaves it.
      for (uint32_t i = 0; i < count; ++i, rec += ThrowerTuningRecord::kSize) {
        if (ld32(rec + ThrowerTuningRecord::kKey) != ld32(self + EntityE14::kTuningKey)) continue;
        thrower_copy_nonzero_float(self + EntityE14::kRangeNear, rec + ThrowerTuningRecord::kRangeNear);
        thrower_copy_nonzero_float(self + EntityE14::kRangeFar, rec + ThrowerTuningRecord::kRangeFar);
        thrower_copy_nonzero_float(self + EntityE14::kFrontRange, rec + ThrowerTuningRecord::kFrontRange);
        thrower_copy_nonzero_float(self + EntityE14::kFrontRangeClose, rec + ThrowerTuningRecord::kFrontRangeClose);
        // Flags are added to those already set, so a record can switch bits on but not off.
        uint16_t flags = ld16(rec + ThrowerTuningRecord::kFlags);
        if (flags != 0)
          st16(self + EntityE14::kTuningFlags, static_cast<uint16_t>(ld16(self + EntityE14::kTuningFlags) | flags));
        thrower_copy_nonzero_float(self + EntityE14::kHoldDuration, rec + ThrowerTuningRecord::kHold);
      }
    }
  }
  c.ret(4);
}

// ---- animation starts and placement values ------------------------------------------------------

GUEST_FUNCTION(0x183DF0, EntityE14_StartAnimation29) {
  // The whole start sequence is in thrower_start; the animation routines differ in the animation,
  // the float field bound to it and the starting value.
  thrower_start(c, site(1), c.g_ecx, guest_addr::GameObject_RequestAnimation, 0x09000029u, EntityE14::kStartValue, 0.0f);
  c.ret(0);
}

GUEST_FUNCTION(0x183E20, EntityE14_StartAnimation97) {
  uint32_t self = c.g_ecx;  // the controller call leaves ECX undefined
  c.icall_this(site(1), guest_addr::GameObject_SetControllerValue140, self, 60u);
  thrower_start(c, site(2), self, guest_addr::GameObject_RequestAnimation, 0x09000097u, EntityE14::kStartValue, 1.0f);
  c.ret(0);
}

GUEST_FUNCTION(0x183E50, EntityE14_StartAnimation2A) {
  thrower_start(c, site(1), c.g_ecx, guest_addr::GameObject_RequestAnimation, 0x0900002Au, EntityE14::kStartValue, 0.0f);
  c.ret(0);
}

GUEST_FUNCTION(0x183E80, EntityE14_StartAnimation9D) {
  thrower_start(c, site(1), c.g_ecx, guest_addr::GameObject_RequestAnimation, 0x0900009Du, EntityE14::kStartValue, 0.0f);
  c.ret(0);
}

// Builds the starting value from two independent parts: 0.5 for a target farther than FloatThree,
// and FloatOne more when coming from animation 0x0900002A. With a distance limit of 3 and a step
// of 1, a target 4 away gives 0.5, or 1.5 out of that animation. Without a target the value stays
// 0.
GUEST_FUNCTION(0x183EB0, EntityE14_StartAnimation96) {
  uint32_t self = c.g_ecx;
  float value = 0.0f;
  if (ld32(self + EntityE14::kTargetPointer) != 0) {
    c.icall_this(site(1), guest_addr::GameObject_DistanceTo, self, self + EntityE14::kTargetPoint);
    if (c.fpop() > ldf32(guest_data::FloatThree)) value = 0.5f;
    // Has to be read before the request below, which may replace the current animation.
    if (ld32(self + EntityE14::kCurrentAnimation) == 0x0900002Au)
      value = static_cast<float>(c.fprec(static_cast<double>(value) + ldf32(guest_data::FloatOne)));
  }
  thrower_start(c, site(2), self, guest_addr::GameObject_RequestAnimation, 0x09000096u, EntityE14::kRateValue, value);
  c.ret(0);
}

// Restarts instead of requesting, and uses a field of its own. The next routine does the same with
// 1.0 as the value.
GUEST_FUNCTION(0x183F30, EntityE14_RestartAnimation129Zero) {
  thrower_start(c, site(1), c.g_ecx, guest_addr::GameObject_RestartAnimation, 0x09000129u, EntityE14::kRestartValue,
                0.0f);
  c.ret(0);
}

GUEST_FUNCTION(0x183F60, EntityE14_RestartAnimation129One) {
  thrower_start(c, site(1), c.g_ecx, guest_addr::GameObject_RestartAnimation, 0x09000129u, EntityE14::kRestartValue,
                1.0f);
  c.ret(0);
}

GUEST_FUNCTION(0x183FA0, EntityE14_RestartAnimation1C6) {
  thrower_start(c, site(1), c.g_ecx, guest_addr::GameObject_RestartAnimation, 0x090001C6u, EntityE14::kRestartValue,
                0.0f);
  c.ret(0);
}

// Only records the animation id: nothing is requested and no model value is bound. The one stack
// argument is popped unread.
GUEST_FUNCTION(0x183F90, EntityE14_MarkAnimation186) {
  st32(c.g_ecx + EntityE14::kCurrentAnimation, 0x09000186u);
  c.ret(4);
}

GUEST_FUNCTION(0x184010, EntityE14_ReadPlacementParams) {
  uint32_t self = c.g_ecx;
  // An object without a placement record keeps its defaults.
  uint32_t place = ld32(self + EntityE14::kPlacement);
  if (place != 0) {
    // Copied even when zero, unlike the six values below, so a placement can clear all behaviour
    // bits.
    st32(self + EntityE14::kBehaviour, ld32(place + ThrowerPlacement::kBehaviour));
    // The two lists are paired by index; an entry added or moved in one needs the same change in
    // the other.
    const uint32_t from[6] = {ThrowerPlacement::kRangeNear,       ThrowerPlacement::kRangeFar,
                              ThrowerPlacement::kFrontRange,      ThrowerPlacement::kFrontRangeClose,
                              ThrowerPlacement::kContactMask,     ThrowerPlacement::kTuningKey};
    const uint32_t to[6] = {EntityE14::kRangeNear,        EntityE14::kRangeFar,    EntityE14::kFrontRange,
                            EntityE14::kFrontRangeClose, EntityE14::kContactMask, EntityE14::kTuningKey};
    for (uint32_t i = 0; i < 6; ++i) {
      // Compares and copies whole words, because the list mixes floats with a mask and a key. A
      // float of -0.0 therefore counts as given here.
      uint32_t w = ld32(place + from[i]);
      if (w != 0) st32(self + to[i], w);
    }
  }
  c.ret(0);
}

// ---- range, facing and target queries -----------------------------------------------------------

GUEST_FUNCTION(0x184730, EntityE14_IsPointInNearRange) {
  thrower_answer(c, thrower_in_range(c, site, c.g_ecx, c.arg(0), 0x203, EntityE14::kRangeNear, false), 4);
}

GUEST_FUNCTION(0x1847F0, EntityE14_IsPointInFarRange) {
  thrower_answer(c, thrower_in_range(c, site, c.g_ecx, c.arg(0), 0x203, EntityE14::kRangeFar, false), 4);
}

// Needs the point inside the front range and within the facing sector, and uses a different flag
// mask from the two plain range tests.
GUEST_FUNCTION(0x1848B0, EntityE14_IsPointInFrontRange) {
  thrower_answer(c, thrower_in_range(c, site, c.g_ecx, c.arg(0), 0x103, EntityE14::kFrontRange, true), 4);
}

// The zero mask skips the character's flags, so only distance and facing decide.
GUEST_FUNCTION(0x1849B0, EntityE14_IsPointInCloseFrontRange) {
  thrower_answer(c, thrower_in_range(c, site, c.g_ecx, c.arg(0), 0, EntityE14::kFrontRangeClose, true), 4);
}

// A registered object of the kind without a scene object has no position: it is passed over
// (the title would read a position from the bottom of memory).
GUEST_FUNCTION(0x184A90, EntityE14_AcquireTarget) {
  // Takes the first object found inside the front range, not the nearest. An unsuccessful search
  // leaves any earlier target in place.
  uint32_t self = c.g_ecx;
  // Without behaviour bit 2 the object never looks for a target.
  if ((ld32(self + EntityE14::kBehaviour) & 2) == 0) return thrower_answer(c, false, 0);
  c.icall_this(site(1), guest_addr::AssetManager_FindObjectByKeys, guest_data::AssetManager, kKindKey, kKindAnyKey, 0u,
               0u);
  uint32_t o = c.g_eax;
  while (o != 0) {
    uint32_t scene = ld32(o + EntityFamilyE::kSceneObject);
    if (scene != 0) {
      uint32_t p = scene + SceneObjectApi::kPosition;
      if (thrower_distance(c, self, p) < ldf32(self + EntityE14::kFrontRange)) {
        // The position is copied and the pointer aimed at that copy, so the target stays where it
        // was found even if the other object moves. StartAnimation96 reads the same point and
        // treats a null pointer as no target.
        guest_copy(self + EntityE14::kTargetPoint, p, Vec4::kSize);
        st32(self + EntityE14::kTargetPointer, self + EntityE14::kTargetPoint);
        return thrower_answer(c, true, 0);
      }
    }
    // Passing the last object continues the search after it; the zero in the first call starts
    // from the beginning.
    c.icall_this(site(2), guest_addr::AssetManager_FindObjectByKeys, guest_data::AssetManager, kKindKey, kKindAnyKey,
                 o, 0u);
    o = c.g_eax;
  }
  thrower_answer(c, false, 0);
}

// Unlike AcquireTarget this goes through the whole list, so several objects can be triggered in
// one call.
GUEST_FUNCTION(0x184C00, EntityE14_TriggerTouchingObjects) {
  uint32_t self = c.g_ecx;
  uint32_t s = thrower_scene(self);
  c.icall_this(site(1), guest_addr::AssetManager_FindObjectByKeys, guest_data::AssetManager, kKindKey, kKindAnyKey, 0u,
               0u);
  uint32_t o = c.g_eax;
  while (o != 0) {
    uint32_t other = ld32(o + EntityFamilyE::kSceneObject);
    if (other != 0) {
      // A fresh record is set up for each pair, so nothing that one volume test wrote carries over
      // into the next. It leaves the guest stack at the end of this block, before the search goes
      // on.
      GuestLocal r(c, ThrowerTouchRecord::kSize);
      st32(r + ThrowerTouchRecord::kFlagsA, 0);
      st32(r + ThrowerTouchRecord::kPoint, kTouchPoint);
      st32(r + ThrowerTouchRecord::kMask, 0xFFFFFFFFu);
      st32(r + ThrowerTouchRecord::kWord60, 1);
      st32(r + ThrowerTouchRecord::kWord64, 1);
      st32(r + ThrowerTouchRecord::kFlagsB, 0);
      c.icall_cdecl(site(2), guest_addr::SceneObjectPair_TestVolumes, s, other, r.addr(), kTouchPoint);
      // Only AL holds the answer of the volume test.
      if (c.al() != 0) c.icall_this(site(3), guest_addr::PathBoundObject_ForceState28, o);
    }
    c.icall_this(site(4), guest_addr::AssetManager_FindObjectByKeys, guest_data::AssetManager, kKindKey, kKindAnyKey,
                 o, 0u);
    o = c.g_eax;
  }
  c.ret(0);
}

// Points the controller at a target that is held at least FloatTwo above the object's own height.
// With 2 as that constant and the object at height 1, a point at 0.5 is raised to 3, while one at
// 4 is kept.
GUEST_FUNCTION(0x1846C0, EntityE14_AimAtPoint) {
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  uint32_t value = c.arg(1);
  {
    GuestLocal p(c, Vec4::kSize);
    // Works on a copy so that the caller's point isn't changed by the raise.
    guest_copy(p.addr(), point, Vec4::kSize);
    double h = c.fprec(static_cast<double>(ldf32(thrower_scene(self) + SceneObjectApi::kPosition + Vec4::kY)) +
                       ldf32(guest_data::FloatTwo));
    if (ldf32(p + Vec4::kY) < h) stf32(p + Vec4::kY, static_cast<float>(h));
    c.icall_this(site(1), guest_addr::GameObject_SetControllerTarget, self, p.addr(), value);
  }
  c.ret(8);
}

// ---- animation starts with the hold timer, contact reaction, bursts, effects --------------------

GUEST_FUNCTION(0x184470, EntityE14_StartAnimation27) {
  uint32_t self = c.g_ecx;
  // This value stands when behaviour bit 1 is clear. With the bit set it's replaced by 0, 0.5, 1
  // or 1.5 for constants of 0.5 and 1, built as in StartAnimation96.
  float r = 5.0f;
  {
    GuestLocal t(c, Vec4::kSize);
    // Slot 33 is called whether or not the behaviour bit is set; only the use of its point depends
    // on the bit.
    c.vcall(site(1), self, kThrowerSlotTarget, t.addr());
    if ((ld32(self + EntityE14::kBehaviour) & 1) != 0) {
      r = 0.0f;
      c.icall_this(site(2), guest_addr::GameObject_DistanceTo, self, t.addr());
      if (c.fpop() > ldf32(guest_data::FloatThree)) r = 0.5f;
      if (ld32(self + EntityE14::kCurrentAnimation) == 0x0900002Au)
        r = static_cast<float>(c.fprec(static_cast<double>(r) + ldf32(guest_data::FloatOne)));
    }
  }
  thrower_start(c, site(3), self, guest_addr::GameObject_RequestAnimation, 0x09000027u, EntityE14::kRateValue, r);
  c.ret(0);
}

GUEST_FUNCTION(0x184510, EntityE14_StartAnimationD6) {
  uint32_t self = c.g_ecx;
  thrower_start(c, site(1), self, guest_addr::GameObject_RequestAnimation, 0x090000D6u, EntityE14::kRateValue, 0.0f);
  // Loads the full hold duration and stamps the clock in the same step. Both words are needed,
  // since a new duration with an old stamp would count time that passed before this start.
  st32(self + EntityE14::kHoldTimer + CountdownTimer::kRemaining, ld32(self + EntityE14::kHoldDuration));
  st32(self + EntityE14::kHoldTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  c.ret(0);
}

// Sorts the contact flags by priority. 0x88 wins over all else and 0x44 comes next, while 0x11 and
// 0x22 can both act. For 0x33, slot 69 runs, then perhaps 70, then 57. For 0x11 alone, slot 69 is
// followed by the animation at the end, and with no flag set only that animation starts.
GUEST_FUNCTION(0x184550, EntityE14_ReactToContact) {
  uint32_t self = c.g_ecx;
  float value = c.arg_f32(0);
  uint32_t flags = c.arg(1);
  if ((flags & 0x88) != 0) {
    // The bit is dropped before the virtual call, here and in the other branches, so that the
    // handler finds it clear.
    thrower_clear_contact_bit(self);
    c.vcall(site(1), self, kThrowerSlot56, flags);
  } else if ((flags & 0x44) != 0) {
    thrower_clear_contact_bit(self);
    c.vcall(site(2), self, kThrowerSlot52);
  } else {
    if ((flags & 0x11) != 0) {
      thrower_clear_contact_bit(self);
      c.vcall(site(3), self, kThrowerSlot69, flags);
      if (c.al() != 0) {
        // Slot 69 ran since the last clearing, so the bit is dropped again before slot 70 is
        // entered.
        thrower_clear_contact_bit(self);
        c.vcall(site(4), self, kThrowerSlot70, 0.5f);
      }
    }
    if ((flags & 0x22) != 0) {
      thrower_clear_contact_bit(self);
      c.vcall(site(5), self, kThrowerSlot57, flags);
    } else {
      // Starts with the caller's value. This path is taken whenever 0x22 is absent, even after
      // slot 69 has run.
      thrower_start(c, site(6), self, guest_addr::GameObject_RequestAnimation, 0x09000073u, EntityE14::kStartValue, value);
    }
  }
  c.ret(8);
}

// Ends the object at once. The state bit is set before the listeners are told, so a listener that
// looks at the object already sees it, and the result marking it as gone is written last.
GUEST_FUNCTION(0x184600, EntityE14_Burst) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::SpawnTypedObjectAtObject, kThrowerBurstType, thrower_scene(self), 0u);
  // Adds bit 8 to what is there: the constructor's state of 2 becomes 10.
  st32(self + EntityE14::kState, ld32(self + EntityE14::kState) | 8);
  c.icall_this(site(2), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry, self, 1u, 0u);
  c.vcall(site(3), self, kThrowerSlot86);
  st32(self + EntityE14::kResult, kThrowerResultGone);
  c.ret(0);
}

// The animation-driven form of the burst, spread over two events: one spawns the effect, the other
// ends the object. It answers true only for the ending event.
GUEST_FUNCTION(0x184650, EntityE14_HandleBurstEvents) {
  uint32_t self = c.g_ecx;
  uint32_t event = ld32(self + EntityE14::kEventId);
  // Without a model item the spawn event passes with no effect.
  if (event == kThrowerEventSpawn && we5_model_item(self) != 0)
    c.icall_cdecl(site(1), guest_addr::SpawnTypedObjectAtObject, kThrowerBurstType, thrower_scene(self), 0u);
  // The id is read again from the object instead of using the local, as the spawn above has run
  // other code in between.
  if (ld32(self + EntityE14::kEventId) == kThrowerEventBurst) {
    // Here slot 86 comes before the listeners, the reverse of the order in Burst, and state bit 8
    // isn't set.
    c.vcall(site(2), self, kThrowerSlot86);
    c.icall_this(site(3), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry, self, 1u, 0u);
    st32(self + EntityE14::kResult, kThrowerResultGone);
    return thrower_answer(c, true, 0);
  }
  thrower_answer(c, false, 0);
}

// Stores the event for later handling, for example by HandleBurstEvents. A pick event also chooses
// the start value: one random draw followed by one or two picks of zero.
GUEST_FUNCTION(0x184CA0, EntityE14_ReceiveAnimationEvent) {
  uint32_t self = c.g_ecx;
  uint32_t id = ld32(c.arg(0) + AnimationEventRecord::kEventId);
  st32(self + EntityE14::kEventId, id);
  stf32(self + EntityE14::kEventValue, 0.0f);
  if (id == kThrowerEventPick) {
    // Counts the zero picks still due. After a draw that leaves 2, the next two picks give 0.0 and
    // the third draws again.
    uint32_t count = ld32(self + EntityE14::kRepeat);
    if (count == 0) {
      uint32_t seed = next_random_seed(ld32(guest_data::RandomSeed));
      // Dropping the lowest bit leaves 31 bits, which RandomFloatScale then scales to the start
      // value.
      stf32(self + EntityE14::kStartValue,
            static_cast<float>(c.fprec_mul(static_cast<double>(seed >> 1), ldf32(guest_data::RandomFloatScale))));
      // The second step of the generator decides the repeat count by its lowest bit, giving 1 or
      // 2. Only this final seed is stored, so one draw uses up two steps of the shared sequence.
      seed = next_random_seed(seed);
      st32(guest_data::RandomSeed, seed);
      st32(self + EntityE14::kRepeat, (seed & 1) + 1);
    } else {
      st32(self + EntityE14::kRepeat, count - 1);
      stf32(self + EntityE14::kStartValue, 0.0f);
    }
  }
  c.g_eax = 0;
  // Two arguments are popped, though only the first is used.
  c.ret(8);
}

GUEST_FUNCTION(0x184D30, EntityE14_EmitPointEffect) {
  uint32_t self = c.g_ecx;
  {
    GuestLocal r(c, ThrowerEffectRecord::kSize);
    // Writes the position straight into the start of the record, which works because kPosition is
    // 0.
    c.icall_this(site(1), guest_addr::GameObject_GetPointPosition, self, r.addr());
    stf32(r + ThrowerEffectRecord::kHeight, 0.0f);
    // The bits of a float one step above the nearest value to 0.45; a plain 0.45f would give
    // 0x3EE66666.
    st32(r + ThrowerEffectRecord::kScale, 0x3EE66667u);
    stf32(r + ThrowerEffectRecord::kSpread, 1.5f);
    stf32(r + ThrowerEffectRecord::kLife, 0.75f);
    st32(r + ThrowerEffectRecord::kYaw, ld32(thrower_scene(self) + SceneObjectApi::kYaw));
    // The float 2 pi, so the arc is a full circle. EmitContactEffect passes pi / 8 in the same
    // field.
    st32(r + ThrowerEffectRecord::kArc, 0x40C90FDBu);
    st32(r + ThrowerEffectRecord::kWord56, 0);
    st32(r + ThrowerEffectRecord::kWord60, 0);
    st16(r + ThrowerEffectRecord::kCount, 15);
    st16(r + ThrowerEffectRecord::kCountHigh, 0);
    c.icall_this(site(2), guest_addr::RecordPool_Add, guest_data::RecordPool, r.addr());
  }
  c.ret(0);
}

GUEST_FUNCTION(0x184DE0, EntityE14_EmitContactEffect) {
  uint32_t self = c.g_ecx;
  uint32_t scene = thrower_scene(self);
  {
    // Two guest locals are stacked, q below r in order of creation, and must be given up in
    // reverse.
    GuestLocal q(c, AttachmentPointRecord::kSize);
    GuestLocal r(c, ThrowerEffectRecord::kSize);
    if (!we5_query_point(c, site(1), scene, kThrowerContactPoint, q.addr(), AttachmentQuery::kFlagsPlain)) {
      // This exit returns from inside the block, so both locals are released by hand first.
      // Otherwise the guest return would take its address from the wrong place on the stack.
      r.release();
      q.release();
      c.set_al(0);
      c.ret(0);
      return;
    }
    // The effect sits at the object's own height, with the contact point's x and z. The difference
    // goes into kHeight: for an object at 2 and a point at 3.5, y is 2 and the height 1.5.
    float sy = ldf32(scene + SceneObjectApi::kPosition + Vec4::kY);
    st32(r + Vec4::kX, ld32(q + Vec4::kX));
    stf32(r + Vec4::kY, sy);
    st32(r + Vec4::kZ, ld32(q + Vec4::kZ));
    st32(r + Vec4::kW, ld32(q + Vec4::kW));
    stf32(r + ThrowerEffectRecord::kHeight, static_cast<float>(c.fprec(static_cast<double>(ldf32(q + Vec4::kY)) - sy)));
    stf32(r + ThrowerEffectRecord::kScale, 1.0f);
    stf32(r + ThrowerEffectRecord::kSpread, 4.0f);
    stf32(r + ThrowerEffectRecord::kLife, 2.0f);
    st32(r + ThrowerEffectRecord::kYaw, ld32(scene + SceneObjectApi::kYaw));
    // The float pi / 8, about 0.393, a narrow arc around the object's yaw.
    st32(r + ThrowerEffectRecord::kArc, 0x3EC90FDBu);
    st32(r + ThrowerEffectRecord::kWord56, 0);
    st32(r + ThrowerEffectRecord::kWord60, 0);
    st16(r + ThrowerEffectRecord::kCount, 25);
    st16(r + ThrowerEffectRecord::kCountHigh, 0);
    c.icall_this(site(2), guest_addr::RecordPool_Add, guest_data::RecordPool, r.addr());
  }
  c.ret(0);
}

// ---- EntityE13's destructor pair ------------------------------------------------------------------

GUEST_FUNCTION(0x183FD0, EntityE13_Destruct) {
  // Puts the class's own vtable back before the base destructor takes over. The jump leaves the
  // return address untouched, so the base routine returns directly to the caller and no return is
  // made here.
  st32(c.g_ecx, guest_data::EntityE13_vtable);
  c.ijump(guest_addr::GameObject_Destruct);
}

// The shared helper runs the destructor above and deals with the deleting part.
GUEST_FUNCTION(0x183FF0, EntityE13_DeletingDestruct) { deleting_dtor(c, site, EntityE13_Destruct); }

GUEST_FUNCTION(0x183FE0, EntityE13_GetDescriptor) {
  // Answers a fixed guest address and reads nothing from the object, so the result is the same for
  // all instances.
  c.g_eax = guest_data::EntityE13_TypeDescriptor;
  c.ret(0);
}
