// The per-class set-up routines: the class's model item, a new motion record, the update groups,
// the home position and the starting values; some start the trail emitters, lay the first rows of
// their ribbons, scale the model or create a companion that follows the object.
#include "runtime/core/guest.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_family/family_maths.h"
#include "title/game/object_family/family_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_object_interface.h"

namespace {

// Prepares newly created objects of a family, one routine per class, each built from the shared
// steps of a small helper. The helper holds the object, its scene object, the motion record and
// the last attached item, and the steps pass data to each other through these fields. A motion
// record must therefore be made before its flags, speed or volume are set, and an item attached
// before it is adjusted. Routines that attach an item answer with a failure code when that does
// not work, and with 2 once everything is set.
constexpr uint32_t kTrailKey = 0x01000040;
constexpr uint32_t kTrailEffectA = 0x19000005;
constexpr uint32_t kTrailEffectB = 0x19000006;
constexpr uint32_t kTrailSlotA = 1;
constexpr uint32_t kTrailSlotB = 2;
constexpr uint32_t kTrailCount = 20;
constexpr float kWarmUpHalfWidth = 0.05f;
constexpr int kWarmUpRows = 3;
constexpr uint32_t kCompanionPoint = 0x1000002b;
constexpr uint32_t kCompanionUnbound = 0x20;
constexpr uint32_t kSlotMotionRestart = 1;
constexpr uint32_t kSlotParams = 83;
constexpr uint32_t kAllFlags = 0x3f;
// All bits set, which keeps a failure distinct from the 2 of a finished set-up.
constexpr uint32_t kSetupFailed = 0xFFFFFFFFu;
constexpr uint32_t kSetupDone = 2;
constexpr uint32_t kSceneModeWord = 4;          // scene +384 of family class 7
constexpr uint8_t kNoGravity = 0x1;
constexpr uint8_t kAlwaysGravity = 0x2;
constexpr uint8_t kFrozen = 0x4;

// One set-up routine's steps, with its call sites numbered in the order the calls are made.
struct Setup {
  // Carries the state that the steps of one routine share. The record and item start as 0 and are
  // filled by the motion and item steps, so steps that use them must come later. The scene object
  // is read once, on construction.
  GuestContext& c;
  GuestSite site;
  uint32_t self;
  uint32_t so;
  uint32_t m = 0;
  uint32_t item = 0;
  uint32_t n = 0;

  Setup(GuestContext& ctx, GuestSite s) : c(ctx), site(s), self(ctx.g_ecx), so(ld32(ctx.g_ecx + FamilyObject::kSceneObject)) {}
  // Numbers start at 1 and follow the order of use, so adding, dropping or moving a step renumbers
  // the call sites after it.
  uint32_t next() { return site(++n); }

  // Item(K, I): false when the record or the item is missing.
  bool item_step(uint32_t key, uint32_t item_id, bool test_record = true) {
    c.icall_cdecl(next(), guest_addr::SortedKeyTable_Find, key);
    uint32_t record = c.g_eax;
    // With the default test a missing record ends the step before anything is created.
    if (test_record && record == 0) return false;
    c.icall_cdecl(next(), guest_addr::CreateItemForTypedRecord, record, item_id);
    item = c.g_eax;
    // In the other variant the record goes on untested, and it is the item that must exist before
    // the attach call.
    if (!test_record && item == 0) return false;  // tested before the attach
    // In the default variant a zero item still reaches this call, and the failure is reported only
    // afterwards.
    c.icall_this(next(), guest_addr::SceneObject_Attach, so, item);
    return item != 0;
  }
  // Takes the scene object's current position as home, so the object must already be in place. The
  // seeking flight measures its pull back from this point.
  void home(float w) {
    stf32(self + FamilyObject::kLaunchValue, w);
    guest_copy(self + FamilyObject::kHome, so + FamilyScene::kPosition, Vec4::kSize);
  }
  // The matrix is marked stale because a new rotation mode changes how the rotation has to be
  // read.
  void orient() {
    st8(so + FamilyScene::kRotationMode, FamilyScene::kRotationModeFamily);
    st8(so + FamilyScene::kMatrixValid, 0);
  }
  // Motion: a new record linked at +328, then its restart; gravity (when given) before it.
  void motion(bool half_gravity = false) {
    c.icall(next(), ld32(guest_data::FamilyClassDescriptor01 + FamilyClassDescriptor::kCreate));
    // The flag, speed and volume steps write through this field; before this point it is 0 and
    // they would write to low addresses.
    m = c.g_eax;
    c.icall_this(next(), guest_addr::SceneObject_SetLink328, so, m);
    if (half_gravity) stf32(m + FamilyMotionRecord::kGravity, 0.5f);
    c.vcall(next(), m, kSlotMotionRestart);
  }
  // Only adds bits, so several calls build up and none can undo an earlier one.
  void flags(uint8_t bits) { st8(m + FamilyMotionRecord::kMotionFlags, ld8(m + FamilyMotionRecord::kMotionFlags) | bits); }
  void high_flags(uint8_t bits) {
    st8(m + FamilyMotionRecord::kMotionFlagsHigh, ld8(m + FamilyMotionRecord::kMotionFlagsHigh) | bits);
  }
  // The flags of the record read back from the scene object.
  void linked_flags(uint8_t bits) {
    // Goes through the scene object's link instead of the kept record, so it needs the motion step
    // to have linked one.
    uint32_t linked = ld32(so + FamilyScene::kMotion);
    st8(linked + FamilyMotionRecord::kMotionFlags, ld8(linked + FamilyMotionRecord::kMotionFlags) | bits);
  }
  // A zero word is also 0.0 as a float, so this stops the vertical speed.
  void still() { st32(m + FamilyMotionRecord::kVerticalSpeed, 0); }
  // Defaults: the segment from the origin along (0, 0, 2.0, 0), radius 0.9.
  void defaults() {
    // Six words cover the centre's four and the vector's x and y; the vector's z and w are stored
    // separately below.
    guest_fill32(m + FamilyMotionRecord::kVolumeCentre, 0, 6);
    stf32(m + FamilyMotionRecord::kVolumeVector + Vec4::kZ, 2.0f);
    st32(m + FamilyMotionRecord::kVolumeVector + Vec4::kW, 0);
    st32(m + FamilyMotionRecord::kSegmentRadius, 0x3F666666u);  // 0.9
    st32(m + FamilyMotionRecord::kVolumeKind, FamilyMotionRecord::kVolumeSegment);
  }
  void volume_from_attachment(float radius) {
    c.icall_this(next(), guest_addr::MotionRecord_SetVolumeFromAttachment, m, radius);
  }
  void groups(uint32_t mask) {
    c.icall_this(next(), guest_addr::SceneObject_SetGroupMask, so, guest_data::AssetManager, mask);
  }
  void emitters() {
    // Both numbers are taken before either call, which fixes which emitter belongs to which site.
    uint32_t first = next();
    uint32_t second = next();
    c.icall_cdecl(first, guest_addr::SpawnEmitterByKey, kTrailKey, kTrailEffectA, so, kTrailSlotA, 0xFFFFFFFFu, 0xFFFFFFFFu,
                  kTrailCount);
    c.icall_cdecl(second, guest_addr::SpawnEmitterByKey, kTrailKey, kTrailEffectB, so, kTrailSlotB, 0xFFFFFFFFu, 0xFFFFFFFFu,
                  kTrailCount);
  }
  void warm_up() {
    // The offset is zero for each row, so the rows are laid without any motion. This uses the
    // emitters' ribbons, so routines call it after the emitter step.
    GuestLocal offset(c, Vec4::kSize, 4);
    guest_fill32(offset.addr(), 0, 4);
    for (int i = 0; i < kWarmUpRows; ++i)
      c.icall_this(next(), guest_addr::FamilyObject_UpdateTrailRibbons, self, kWarmUpHalfWidth, offset.addr(), 1u);
  }
  // Companion(T, P): created at the scene position and bound to this object's point 0x1000002b.
  void companion(uint32_t type, uint32_t spawn) {
    uint32_t pos = so + FamilyScene::kPosition;
    c.icall_cdecl(next(), guest_addr::CreateTypedObject, type, spawn, ld32(pos + Vec4::kX), ld32(pos + Vec4::kY),
                  ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW), 0u, 0u, 0u, 0u, 0u, 1.0f);
    uint32_t other = c.g_eax;
    // Taken before the test for a missing companion, so the steps that follow get the same numbers
    // whether or not one was made.
    uint32_t bind_site = next();
    if (other == 0) return;
    c.icall_this(bind_site, guest_addr::SpawnedObject_BindToObjectById, other, ld32(self + FamilyObject::kSerialId),
                 kCompanionPoint, 0u, 0u);
    if (c.al() == 0) {
      // A companion that could not be bound is kept and flagged, and its ID is not stored in this
      // object.
      st32(other + GameObject::kFlags, ld32(other + GameObject::kFlags) | kCompanionUnbound);
    } else {
      // Written only on success, so a caller that wants 0 to mean no companion must clear the
      // field beforehand.
      st32(self + FamilyObject::kCompanionId, ld32(other + FamilyObject::kSerialId));
    }
  }
  void set_flags() { c.icall_this(next(), guest_addr::GameObject_SetFlags, self, kAllFlags); }
  double random() {
    // The number comes back on the x87 stack and must be popped, or later floating-point results
    // would sit one place too deep.
    c.icall_this(next(), guest_addr::Random_Float, guest_data::GameRandomSeed);
    return c.fpop();
  }
  void put(uint32_t off, float v) { stf32(self + off, v); }
  void word(uint32_t off, uint32_t v) { st32(self + off, v); }
  // Sets the answer and performs the guest return without removing arguments, so a routine has to
  // leave right after it.
  void done(uint32_t result) {
    c.g_eax = result;
    c.ret(0);
  }
};

// The stores at the end of the fullest routine.
void setup03_tail_stores(Setup& s) {
  s.word(FamilyObject::kPhase, FamilyObject::kPhaseSetUp);
  s.word(FamilyObject::kTargetStage, 0);
  // A default only: setup03_like stores its own mode over it afterwards, while Setup12 keeps the
  // 0.
  s.word(FamilyObject::kMode, 0);
  s.word(FamilyObject::kWord1324, 0);
  s.word(FamilyObject::kLinkedIdA, 0);
  s.word(FamilyObject::kLinkedIdB, 0);
  s.word(FamilyObject::kPresetTarget, 0xFFFFFFFFu);
}

// The fullest routine from its home step to its groups.
void setup03_body(Setup& s) {
  // Shared by Setup12 and the two routines built on setup03_like. The record is made before the
  // flags and volume because these write into it.
  s.home(5.0f);
  s.orient();
  s.motion();
  s.flags(kNoGravity);
  s.defaults();
  s.linked_flags(kAlwaysGravity);
  s.put(FamilyObject::kRemaining, 3.0f);
  s.put(FamilyObject::kBlastTime, 0.0f);
  s.groups(5);
}

// Serves Setup13 and Setup14, which differ in their item and gate value. Mode 1 goes with an
// object that carries an attachment in the seeking flight, and accordingly no emitters or ribbons
// are started here. The item is tested first, so a failure leaves the home, record and starting
// values untouched.
void setup13_like(Setup& s, uint32_t item_id, float gate) {
  if (!s.item_step(0x01000012, item_id)) return s.done(kSetupFailed);
  s.home(5.0f);
  s.orient();
  s.motion();
  s.flags(kNoGravity);
  s.defaults();
  s.linked_flags(kAlwaysGravity);
  s.put(FamilyObject::kBlastTime, 0.0f);
  s.word(FamilyObject::kTargetStage, 0);
  s.word(FamilyObject::kWord1324, 0);
  s.word(FamilyObject::kLinkedIdA, 0);
  s.word(FamilyObject::kLinkedIdB, 0);
  s.put(FamilyObject::kRemaining, 3.0f);
  s.word(FamilyObject::kPhase, FamilyObject::kPhaseSetUp);
  s.word(FamilyObject::kPresetTarget, 0xFFFFFFFFu);
  s.put(FamilyObject::kGate, gate);
  s.word(FamilyObject::kMode, 1);
  s.done(kSetupDone);
}

// Serves Setup03 and Setup17, which differ in item and mode. The emitters come before the warm-up
// rows, and both wait until the body has made the motion record.
void setup03_like(Setup& s, uint32_t item_id, uint32_t mode) {
  if (!s.item_step(0x0100008a, item_id)) return s.done(kSetupFailed);
  setup03_body(s);
  s.emitters();
  s.warm_up();
  setup03_tail_stores(s);
  // Has to follow the tail stores, which reset the mode to 0 and would otherwise wipe out the 1
  // given by Setup17.
  s.word(FamilyObject::kMode, mode);
  s.done(kSetupDone);
}

}  // namespace

// Attaches its item near the end, so a failure here leaves the home, the motion record and the
// remaining time already set.
GUEST_FUNCTION(0xD0F60, FamilyObject_Setup01) {
  Setup s(c, site);
  s.home(2.0f);
  s.motion();
  s.flags(kNoGravity);
  s.volume_from_attachment(0.75f);
  s.put(FamilyObject::kRemaining, 3.0f);
  s.word(FamilyObject::kMode, 0);
  if (!s.item_step(kTrailKey, 0x04000079)) return s.done(kSetupFailed);
  // The item field is certain to be non-zero here, since the failed case has returned above.
  st8(s.item + FamilyAttachment::kTransformFlags, FamilyAttachment::kTransformRotationScale);
  s.groups(5);
  s.done(kSetupDone);
}

GUEST_FUNCTION(0xD1210, FamilyObject_Setup02) {
  Setup s(c, site);
  // Uses the variant that tests the item instead of the record, so a missing key still leads to
  // the create call.
  if (!s.item_step(0x01000033, 0x02000095, false)) return s.done(kSetupFailed);
  s.home(5.0f);
  // The seeking flight takes a non-zero word here as its target; 0 leaves the choice to its cone
  // search.
  s.word(FamilyObject::kPresetTarget, 0);
  s.orient();
  s.motion();
  s.flags(kNoGravity);
  s.defaults();
  s.linked_flags(kAlwaysGravity);
  s.put(FamilyObject::kRemaining, 4.0f);
  s.groups(5);
  s.word(FamilyObject::kTargetStage, 0);
  s.word(FamilyObject::kPhase, FamilyObject::kPhaseSetUp);
  s.word(FamilyObject::kMode, 0);
  // Starts frozen. In the seeking flight this flag is lifted at once without targeting, or when
  // the target stage locks.
  s.flags(kFrozen);
  s.done(kSetupDone);
}

GUEST_FUNCTION(0xD1330, FamilyObject_Setup03) {
  Setup s(c, site);
  setup03_like(s, 0x020000d5, 0);
}

GUEST_FUNCTION(0xD1630, FamilyObject_Setup04) {
  Setup s(c, site);
  if (!s.item_step(0x0100008a, 0x020000d7)) return s.done(kSetupFailed);
  s.home(5.0f);
  s.orient();
  s.motion();
  s.flags(kNoGravity);
  // Follows the motion step because it writes into the new record, whose vertical speed is then
  // set to zero.
  s.still();
  s.defaults();
  s.put(FamilyObject::kRemaining, 3.0f);
  s.groups(5);
  s.emitters();
  s.word(FamilyObject::kTargetStage, 0);
  s.word(FamilyObject::kMode, 0);
  s.word(FamilyObject::kWord1316, 0);
  s.word(FamilyObject::kPresetTarget, 0);
  s.word(FamilyObject::kPhase, FamilyObject::kPhaseSetUp);
  s.done(kSetupDone);
}

GUEST_FUNCTION(0xD1950, FamilyObject_Setup05) {
  Setup s(c, site);
  if (!s.item_step(0x0100006b, 0x0200009b)) return s.done(kSetupFailed);
  s.home(5.0f);
  // Gravity becomes 0.5 before the record is restarted, so the restart already finds the lower
  // value.
  s.motion(true);
  s.flags(kAlwaysGravity);
  s.put(FamilyObject::kRemaining, 2.5f);
  s.groups(5);
  s.word(FamilyObject::kMode, 4);
  s.word(FamilyObject::kPhase, FamilyObject::kPhaseSetUp);
  // Cleared before the companion step, which writes an ID only when the binding works; a failure
  // therefore leaves 0.
  s.word(FamilyObject::kCompanionId, 0);
  s.companion(0x0100006b, 0x040000be);
  s.done(kSetupDone);
}

// Has no item step and so no failing path: the answer is 2 in every case.
GUEST_FUNCTION(0xD1BD0, FamilyObject_Setup06) {
  Setup s(c, site);
  s.home(2.0f);
  s.motion();
  s.put(FamilyObject::kRemaining, 2.5f);
  s.groups(5);
  s.word(FamilyObject::kCompanionId, 0);
  s.word(FamilyObject::kWord1316, 0);
  s.word(FamilyObject::kMode, 4);
  s.word(FamilyObject::kPhase, FamilyObject::kPhaseSetUp);
  s.flags(kNoGravity | kAlwaysGravity);
  s.still();
  s.done(kSetupDone);
}

// (key, item ID, spawn ID): AL = 1 when the item is attached and the companion made; otherwise
// the object is handed to destruction and AL = 0.
GUEST_FUNCTION(0xD1C80, FamilyObject_AttachAndSpawnByKeys) {
  Setup s(c, site);
  uint32_t key = c.arg(0);
  uint32_t item_id = c.arg(1);
  uint32_t spawn = c.arg(2);
  if (s.item_step(key, item_id)) {
    s.companion(key, spawn);
    s.word(FamilyObject::kWord1316, key);
    // The answer depends on the item alone. The companion step reports nothing back, so AL is 1
    // even if it created none.
    c.set_al(1);
  } else {
    // Only a destroy request is made here; the key is not stored and no companion is tried.
    c.icall_this(s.next(), guest_addr::RegisteredObject_RequestDestroy, s.self);
    c.set_al(0);
  }
  // Three arguments of four bytes are removed from the guest stack, on both paths.
  c.ret(12);
}

GUEST_FUNCTION(0xD1EB0, FamilyObject_Setup07) {
  Setup s(c, site);
  if (!s.item_step(kTrailKey, 0x040001a5)) return s.done(kSetupFailed);
  s.home(1.0f);
  s.motion(true);
  s.flags(kAlwaysGravity);
  s.put(FamilyObject::kRemaining, 0.0f);
  s.put(FamilyObject::kBlastTime, 5.0f);
  s.groups(1);
  uint32_t n = ld32(guest_data::FamilySequenceCounter);
  // The object keeps the number before the increase, so with the counter at 7 it gets 7 and the
  // next object 8. The counter is shared by all objects set up here and wraps to 0 after its
  // largest value.
  s.word(FamilyVariantObject::kSequence, n);
  st32(guest_data::FamilySequenceCounter, n + 1);
  s.word(FamilyObject::kMode, 4);
  s.word(FamilyObject::kPhase, FamilyObject::kPhaseSetUp);
  s.word(FamilyVariantObject::kWord1536, 0);
  s.word(FamilyVariantObject::kWord1540, 0);
  s.word(FamilyVariantObject::kWord1544, 0);
  // Drawn once and rounded once, so all three axes get the same scale and the model keeps its
  // proportions; a draw of 0.25 gives 1.25.
  float r = static_cast<float>(family_fp::add(c, s.random(), ldf32(guest_data::FloatOne)));
  for (uint32_t i = 0; i < 3; ++i) stf32(s.so + FamilyScene::kScale + 4 * i, r);
  st8(s.so + FamilyScene::kMatrixValid, 0);
  if (s.so != 0) st32(s.so + FamilyScene::kOrder, kSceneModeWord);
  s.done(kSetupDone);
}

GUEST_FUNCTION(0xD2060, FamilyObject_Setup08) {
  Setup s(c, site);
  if (!s.item_step(0x01000088, 0x04000180)) return s.done(kSetupFailed);
  s.home(1.0f);
  s.orient();
  s.motion();
  s.flags(kNoGravity);
  s.still();
  // Reads its volume from the attachment, which the item step at the top has already put in place.
  s.volume_from_attachment(0.52f);
  s.high_flags(0x18);
  s.flags(kAlwaysGravity);
  s.put(FamilyObject::kRemaining, 3.5f);
  s.groups(5);
  s.word(FamilyObject::kPhase, FamilyObject::kPhaseSetUp);
  s.word(FamilyObject::kTargetStage, 0);
  s.word(FamilyObject::kMode, 0);
  s.done(kSetupDone);
}

GUEST_FUNCTION(0xD2270, FamilyObject_Setup09) {
  Setup s(c, site);
  if (!s.item_step(0x01000088, 0x020000d7)) return s.done(kSetupFailed);
  uint32_t pos = s.item + FamilyAttachment::kPosition;
  {
    // Copies x, z and w as raw words so their bits stay the same; only y goes through
    // floating-point arithmetic and is lowered.
    uint32_t x = ld32(pos + Vec4::kX), z = ld32(pos + Vec4::kZ), w = ld32(pos + Vec4::kW);
    double y = family_fp::sub(c, ldf32(pos + Vec4::kY), ldf32(guest_data::Float_30B7E0));
    st32(pos + Vec4::kX, x);
    stf32(pos + Vec4::kY, static_cast<float>(y));
    st32(pos + Vec4::kZ, z);
    st32(pos + Vec4::kW, w);
  }
  // The item has moved within the object, so its own matrix is stale; the scene object's is
  // handled separately below.
  st8(s.item + FamilyAttachment::kMatrixValid, 0);
  s.home(3.0f);
  s.orient();
  s.motion();
  s.high_flags(0x28);
  s.put(FamilyObject::kRemaining, 3.0f);
  s.groups(5);
  st32(s.so + FamilyScene::kScale + Vec4::kW, 0);
  // Shrinks the whole object to a tenth of its size, unlike the position change above, which
  // affects only the item.
  for (uint32_t i = 0; i < 3; ++i) stf32(s.so + FamilyScene::kScale + 4 * i, 0.1f);
  st8(s.so + FamilyScene::kMatrixValid, 0);
  s.word(FamilyObject::kTargetStage, 0);
  s.word(FamilyObject::kWord1324, 0);
  s.word(FamilyObject::kPhase, FamilyObject::kPhaseSetUp);
  // 24 is 0x18, so neither of the two low mode bits that the seeking flight tests is set.
  s.word(FamilyObject::kMode, 24);
  s.done(kSetupDone);
}

GUEST_FUNCTION(0xD23D0, FamilyObject_Setup10) {
  Setup s(c, site);
  if (!s.item_step(kTrailKey, 0x04000128)) return s.done(kSetupFailed);
  s.home(5.0f);
  s.orient();
  s.motion();
  s.flags(kNoGravity);
  s.still();
  s.put(FamilyObject::kRemaining, 3.0f);
  s.groups(5);
  s.word(FamilyObject::kTargetStage, 0);
  s.word(FamilyObject::kPhase, FamilyObject::kPhaseSetUp);
  s.word(FamilyObject::kMode, 1);
  // Non-zero, so code that checks this word against 0, as the seeking flight does, sees a preset.
  s.word(FamilyObject::kPresetTarget, 0xFFFFFFFFu);
  s.done(kSetupDone);
}

GUEST_FUNCTION(0xD24C0, FamilyObject_Setup11) {
  Setup s(c, site);
  if (!s.item_step(0x01000012, 0x04000288)) return s.done(kSetupFailed);
  st8(s.item + FamilyAttachment::kTransformFlags, FamilyAttachment::kTransformRotationScale);
  st32(s.item + FamilyAttachment::kScale + Vec4::kW, 0);
  // Halves the attached item and not the scene object, so the object's own scale stays as it was.
  for (uint32_t i = 0; i < 3; ++i) stf32(s.item + FamilyAttachment::kScale + 4 * i, 0.5f);
  st8(s.item + FamilyAttachment::kMatrixValid, 0);
  s.home(5.0f);
  s.orient();
  s.motion();
  s.still();
  s.flags(kNoGravity);
  s.put(FamilyObject::kRemaining, 0.5f);
  s.word(FamilyObject::kTargetStage, 0);
  s.word(FamilyObject::kMode, 1);
  s.word(FamilyObject::kPhase, FamilyObject::kPhaseSetUp);
  s.done(kSetupDone);
}

GUEST_FUNCTION(0xD2640, FamilyObject_Setup12) {
  Setup s(c, site);
  if (!s.item_step(0x01000012, 0x0400009f)) return s.done(kSetupFailed);
  setup03_body(s);
  // The starting values are stored before the emitters and rows here, the reverse of setup03_like,
  // and the call numbering is unaffected because these stores make no calls.
  setup03_tail_stores(s);
  s.emitters();
  s.warm_up();
  s.done(kSetupDone);
}

GUEST_FUNCTION(0xD2910, FamilyObject_Setup13) {
  Setup s(c, site);
  setup13_like(s, 0x04000067, 2.0f);
}

GUEST_FUNCTION(0xD2A40, FamilyObject_Setup14) {
  Setup s(c, site);
  setup13_like(s, 0x0400024d, 4.0f);
}

GUEST_FUNCTION(0xD2C70, FamilyObject_Setup15) {
  Setup s(c, site);
  if (!s.item_step(0x0100008a, 0x020000a7)) return s.done(kSetupFailed);
  s.home(5.0f);
  s.orient();
  s.motion();
  s.flags(kNoGravity);
  s.still();
  s.put(FamilyObject::kRemaining, 2.5f);
  s.groups(5);
  // Added after the group step to the flag set earlier, so the record ends with both gravity bits.
  s.flags(kAlwaysGravity);
  s.word(FamilyObject::kTargetStage, 0);
  s.word(FamilyObject::kPhase, FamilyObject::kPhaseSetUp);
  s.word(FamilyObject::kMode, 1);
  s.emitters();
  s.set_flags();
  s.done(kSetupDone);
}

GUEST_FUNCTION(0xD2EA0, FamilyObject_Setup16) {
  Setup s(c, site);
  if (!s.item_step(0x01000157, 0x020000d8)) return s.done(kSetupFailed);
  s.home(5.0f);
  s.orient();
  s.motion();
  s.flags(kNoGravity);
  s.still();
  s.put(FamilyObject::kRemaining, 4.0f);
  s.groups(5);
  s.flags(kAlwaysGravity);
  s.word(FamilyObject::kTargetStage, 0);
  s.word(FamilyObject::kPhase, FamilyObject::kPhaseSetUp);
  s.word(FamilyObject::kMode, 1);
  s.emitters();
  s.set_flags();
  // Comes last, so the virtual call sees the object with its item, record, phase and mode in
  // place.
  c.vcall(s.next(), s.self, kSlotParams, s.self + FamilyObject::kParamBlock);
  s.done(kSetupDone);
}

GUEST_FUNCTION(0xD3120, FamilyObject_Setup17) {
  Setup s(c, site);
  setup03_like(s, 0x020000a7, 1);
}

GUEST_FUNCTION(0xD32F0, FamilyObject_Setup18) {
  Setup s(c, site);
  if (!s.item_step(0x01000012, 0x04000193)) return s.done(kSetupFailed);
  s.home(5.0f);
  s.orient();
  s.motion();
  s.flags(kNoGravity);
  s.still();
  s.put(FamilyObject::kRemaining, 5.5f);
  // The group mask is set to 1 here and given again as 5 near the end, after the random draw.
  s.groups(1);
  s.flags(kAlwaysGravity);
  s.word(FamilyObject::kTargetStage, 0);
  s.word(FamilyObject::kPhase, FamilyObject::kPhaseSetUp);
  s.word(FamilyObject::kMode, 1);
  s.word(FamilyObject::kWord1316, 0);
  double r = family_fp::mul(c, s.random(), ldf32(guest_data::Float_310404));
  // The draw is multiplied and then shifted by a constant without rounding in between; only the
  // sum is rounded to a float.
  s.put(FamilyObject::kValue1320, static_cast<float>(family_fp::add(c, r, ldf32(guest_data::Float_315090))));
  s.groups(5);
  s.set_flags();
  s.done(kSetupDone);
}

GUEST_FUNCTION(0xD3AB0, FamilyObject_Setup19) {
  Setup s(c, site);
  st32(s.so + FamilyScene::kScale + Vec4::kW, 0);
  for (uint32_t i = 0; i < 3; ++i) stf32(s.so + FamilyScene::kScale + 4 * i, 0.5f);
  st8(s.so + FamilyScene::kMatrixValid, 0);
  s.home(6.5f);
  s.motion();
  s.put(FamilyObject::kRemaining, 2.0f);
  // Starts in the flying phase, where most routines here store the set-up phase.
  s.word(FamilyObject::kPhase, FamilyObject::kPhaseFlying);
  s.word(FamilyObject::kMode, 4);
  // Comes after the scale, home, record and phase are written, so a failure leaves those changes
  // in place and skips only the groups.
  if (!s.item_step(kTrailKey, 0x04000067)) return s.done(kSetupFailed);
  s.groups(5);
  s.done(kSetupDone);
}
