// The sequence object's release of its item, its stop, its entry notice, the point record it
// keeps with the asset manager, and the placement read from a scene item or its locator record.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/class_factories/class_layouts.h"
#include "title/game/class_factories/sequence_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/engine_sound.h"

namespace {

namespace SequenceRelease {
inline constexpr uint32_t kSlotDropItem = 26;
inline constexpr uint32_t kItemFlags = 16;      // u8 of the item
inline constexpr uint8_t kItemReleased = 0x10;
inline constexpr uint32_t kAllElements = 0xFFFFFFFFu;
// Bit 19, or 0x80000, of the camera's flag word at +904.
inline constexpr uint32_t kCameraHandBack = 1u << 19;
inline constexpr uint32_t kEntryKind = 12;       // u8 of an entry
inline constexpr uint8_t kCameraEntry = 1;
inline constexpr uint32_t kLocatorKey = 0x0E000000u;
inline constexpr uint32_t kLocatorFlags = 0x20;
inline constexpr uint32_t kAnglesMode = 4;
}  // namespace SequenceRelease

// A 72-byte locator record of a model's package.
namespace LocatorRecord {
// Position takes the 16 bytes from 24 to 39 and rotation follows directly at 40, each copied as
// four words.
inline constexpr uint32_t kPosition = 24;
inline constexpr uint32_t kRotation = 40;
}  // namespace LocatorRecord

// Folds a missing owner and a missing camera into the same 0, so callers need a single test.
uint32_t current_camera() {
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  return owner != 0 ? ld32(owner + SequenceView::kOwnerCamera) : 0;
}

}  // namespace

// Undoes what SequenceObject_Setup did for the item. The held pointer doubles as the guard: once
// it is 0, a further call returns at once and cannot end the take-over twice.
GUEST_FUNCTION(0xADCE0, SequenceObject_ReleaseItem) {
  uint32_t self = c.g_ecx;
  uint32_t item = ld32(self + SequenceObject::kItem);
  if (item == 0) return c.ret(0);
  // Mirrors the take-over in Setup: the keys word goes from 0 back to 1, the held-back argument
  // from 1 to 0, and the last mode-flags argument from 1 to 0. The kTakeOver bit itself stays set.
  if ((ld32(self + SequenceObject::kFlags) & SequenceObject::kTakeOver) != 0) {
    st32(guest_data::GameStateInGameKeysEnabled, 1);
    uint32_t screen = ld32(guest_data::GameStateInGameScreen);
    if (screen != 0) {
      c.icall_this(site(1), guest_addr::ScreenGroup_SetHeldBack, screen, SequenceRelease::kAllElements, 0u);
    }
    uint32_t queue = ld32(guest_data::SoundQueueObject);
    if (queue != 0) c.icall_this(site(2), guest_addr::SoundQueue_SetModeFlags, queue, 0u, 0u);
  }
  c.vcall(site(3), self, SequenceRelease::kSlotDropItem, item, 0u);
  c.icall_this(site(4), guest_addr::ModelItem_SetMode, item, 1u);
  // The bit is added to the existing byte, so 0x03 becomes 0x13.
  st8(item + SequenceRelease::kItemFlags, ld8(item + SequenceRelease::kItemFlags) | SequenceRelease::kItemReleased);
  st32(self + SequenceObject::kItem, 0);
  st32(self + SequenceObject::kFlags, ld32(self + SequenceObject::kFlags) | SequenceObject::kNoItem);
  c.ret(0);
}

GUEST_FUNCTION(0xADF20, SequenceObject_Stop) {
  uint32_t self = c.g_ecx;
  uint32_t requester_id = ld32(self + SequenceObject::kRequesterId);
  // Both fields must be set. The requester is looked up by serial ID and may not be found; the
  // detach is then skipped, but both fields are still cleared so that a second stop does not
  // repeat this step.
  if (ld32(self + SequenceObject::kTakenEntry) != 0 && requester_id != 0) {
    c.icall_this(site(1), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, requester_id, 0u);
    uint32_t requester = c.g_eax;
    if (requester != 0) c.icall_this(site(2), guest_addr::InteractiveNpc_DetachHeldItem, requester);
    st32(self + SequenceObject::kTakenEntry, 0);
    st32(self + SequenceObject::kRequesterId, 0);
  }
  // The flags must be read after this call, because ReleaseItem sets kNoItem in the same word. A
  // copy taken earlier and written back below would lose that bit.
  c.call_this(site(3), SequenceObject_ReleaseItem, self);
  uint32_t flags = ld32(self + SequenceObject::kFlags);
  uint32_t counted = SequenceObject::kCounted | SequenceObject::kCounterRaised;
  // Both bits are needed, so an object that asked to be counted but never raised the counter does
  // not lower it. Clearing kCounterRaised limits the decrement to once: 0x10000003 becomes 0x3.
  if ((flags & counted) == counted) {
    st32(guest_data::SequenceObjectActiveCount, ld32(guest_data::SequenceObjectActiveCount) - 1);
    st32(self + SequenceObject::kFlags, flags & ~SequenceObject::kCounterRaised);
  }
  uint32_t camera = current_camera();
  if (camera != 0 && (ld32(camera + SequenceView::kCameraFlags) & SequenceRelease::kCameraHandBack) != 0) {
    // The bit is cleared before the switch, so a later stop finds nothing to hand back on this
    // camera.
    st32(camera + SequenceView::kCameraFlags, ld32(camera + SequenceView::kCameraFlags) & ~SequenceRelease::kCameraHandBack);
    c.icall_this(site(4), guest_addr::Camera_SwitchToLinked, camera, 0u);
  }
  // EAX is set last because the calls above may overwrite it.
  c.g_eax = 2;
  c.ret(0);
}

// (unused, entry): the requester gives back the item of the entry it took; a camera entry ends a
// type-8 camera started for the object.
GUEST_FUNCTION(0xADEC0, SequenceObject_OnEntry) {
  uint32_t self = c.g_ecx;
  uint32_t entry = c.arg(1);
  // The taken entry is 0 when none is held, so a null entry would otherwise match it in the next
  // comparison.
  if (entry == 0) return c.ret(8);
  if (entry == ld32(self + SequenceObject::kTakenEntry)) {
    c.icall_this(site(1), guest_addr::SequenceObject_ReleasePartnerItem, self);
    return c.ret(8);
  }
  if (ld8(entry + SequenceRelease::kEntryKind) == SequenceRelease::kCameraEntry &&
      (ld32(self + SequenceObject::kFlags) & SequenceObject::kCameraStarted) != 0) {
    // The current camera is looked up afresh and its type checked, since kCameraStarted records
    // only that a camera was started, not that it is still the current one.
    uint32_t camera = current_camera();
    if (camera != 0 && ld32(camera + SequenceView::kCameraType) == SequenceView::kType8) {
      c.icall_this(site(2), guest_addr::CameraType8_Release, camera);
    }
  }
  c.ret(8);
}

// (x, y, z, w): at most one record at a time; EAX = the record held.
GUEST_FUNCTION(0xAD340, SequenceObject_AddPointRecord) {
  uint32_t self = c.g_ecx;
  // While a record is held, new coordinates are ignored. If the asset manager returns 0, the field
  // stays 0 and the next call tries again.
  if (ld32(self + SequenceObject::kPointRecord) == 0) {
    c.icall_this(site(1), guest_addr::AssetManager_AddPointMarker, guest_data::AssetManager, c.arg(0), c.arg(1),
                 c.arg(2), c.arg(3));
    st32(self + SequenceObject::kPointRecord, c.g_eax);
  }
  // Reading the field back gives the same result whether the record is new or was already held.
  c.g_eax = ld32(self + SequenceObject::kPointRecord);
  c.ret(16);
}

GUEST_FUNCTION(0xAD390, SequenceObject_RemovePointRecord) {
  uint32_t self = c.g_ecx;
  uint32_t record = ld32(self + SequenceObject::kPointRecord);
  if (record != 0) c.icall_this(site(1), guest_addr::ListNode_RemoveAndFree, guest_data::AssetManager, record);
  // Clearing the field lets AddPointRecord create a record again and keeps a repeated removal from
  // freeing the old one twice.
  st32(self + SequenceObject::kPointRecord, 0);
  c.ret(0);
}

// (item, out position, out angles, use locator): the item's own position and rotation, or those
// of its locator record 0 (both outputs left as they were when it has none).
GUEST_FUNCTION(0xAD260, ModelItem_GetPlacement) {
  uint32_t item = c.arg(0);
  uint32_t out_position = c.arg(1);
  uint32_t out_angles = c.arg(2);
  // Only the low byte counts as the flag, so 0x100 means false.
  bool use_locator = (c.arg(3) & 0xFF) != 0;
  uint32_t position = item + SceneFields::kPosition;
  uint32_t rotation = item + SceneFields::kRotation;
  if (use_locator) {
    c.icall_this(site(1), guest_addr::AnimatedModel_FindRecord72, item, SequenceRelease::kLocatorKey,
                 SequenceRelease::kLocatorFlags);
    uint32_t record = c.g_eax;
    // Returns before either output is written.
    if (record == 0) return c.ret(16);
    position = record + LocatorRecord::kPosition;
    rotation = record + LocatorRecord::kRotation;
  }
  GuestVec4{out_position}.copy_from(GuestVec4{position});
  {
    // The angles call works on a local copy of the rotation, not on the item or locator record.
    // The inner braces end the local's life before the function returns.
    GuestLocal block(c, Vec4::kSize);
    GuestVec4{block.addr()}.copy_from(GuestVec4{rotation});
    c.icall_this(site(2), guest_addr::Transform_GetAngles, block.addr(), out_angles, SequenceRelease::kAnglesMode);
  }
  c.ret(16);
}
