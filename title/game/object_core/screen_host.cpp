// The screen-host SmallObject: its picture surface and linked screen item, and the prepare,
// activate, update and deactivate overrides that show the picture with a fade while the game
// progress allows it.
#include "title/game/object_core/screen_host.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/global_setup/ramp.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"

namespace {

namespace HostFlags {
// Any one of three conditions lets Activate show the picture; this flag is one, beside the
// progress total and the PictureAlwaysShown byte.
inline constexpr uint32_t kUnlocked = 0x44000194u;
// Set when a showing starts and cleared when Update ends it.
inline constexpr uint32_t kShown = 0x44000156u;
// Update polls this flag. Activate clears it at the start of a showing, and Update clears it again
// once the request has been served.
inline constexpr uint32_t kEndRequested = 0x44000157u;
// The bound is inclusive and compared as a signed number: a total of 99 does not show the picture
// by itself, 100 does.
inline constexpr int32_t kProgressNeeded = 100;
// A vtable slot index, not a byte offset: slot 126 lies 504 bytes into a table of 4-byte entries.
inline constexpr uint32_t kSlotCharacterHold = 126;
inline constexpr uint32_t kAll = 0xFFFFFFFFu;
}  // namespace HostFlags

// Answers 0 instead of the bare offset 624 when there is no overlay, so callers can test the
// result before they use it as an address.
uint32_t host_fade() {
  uint32_t overlay = ld32(guest_data::OverlayObjectPtr);
  return overlay != 0 ? overlay + PictureFade::kRamp : 0;
}

// The flag's value comes back through a guest stack word, not through EAX. The caller supplies ret
// so that each use keeps the return address of its own call site.
bool host_flag(GuestContext& c, uint32_t ret, uint32_t id) {
  GuestLocal flag(c, 4, 4);
  // Zeroed first, so a test that writes nothing reads as a clear flag.
  st32(flag.addr(), 0);
  c.icall_this(ret, guest_addr::TestProgressFlag, guest_data::ProgressFlags, id, flag.addr());
  return ld32(flag.addr()) != 0;
}

}  // namespace

// EAX = this.
GUEST_FUNCTION(0x2DBD0, PictureSurface_Construct) {
  uint32_t self = c.g_ecx;
  // The base constructor runs first so that the vtable and field values stored after it are the
  // ones that remain.
  c.icall_this(site(1), guest_addr::RenderTextureView_Construct, self);
  st32(self, guest_data::PictureSurface_vtable);
  uint32_t rect = self + PictureSurface::kRect;
  st32(rect + ViewRect::kX, 0);
  st32(rect + ViewRect::kY, 0);
  // The view rectangle is 640 by 480 while the surface is 512 by 512; the two pairs are separate
  // fields and must not be merged.
  st32(rect + ViewRect::kWidth, PictureSurface::kRectWidth);
  st32(rect + ViewRect::kHeight, PictureSurface::kRectHeight);
  st32(self + PictureSurface::kWidth, PictureSurface::kSurfaceSize);
  st32(self + PictureSurface::kHeight, PictureSurface::kSurfaceSize);
  // This value stands until Activate has called the surface creation and stores kWord120Ready over
  // it.
  st32(self + PictureSurface::kWord120, PictureSurface::kWord120Built);
  c.g_eax = self;
  c.ret(0);
}

// A plain tail jump: ECX and the return address stay as they were, so the base destructor returns
// straight to the caller.
GUEST_FUNCTION(0x2DC20, PictureSurface_Destruct) {
  c.ijump(guest_addr::RenderTextureView_Destruct);
}

// EAX = this.
GUEST_FUNCTION(0x2E890, LinkedScreenItem_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ScreenItemB_Construct, self);
  st32(self, guest_data::LinkedScreenItem_vtable);
  // Mode 19 means no source is shown; SetSource switches it to 0 when it is given a picture.
  st32(self + LinkedScreenItem::kMode, LinkedScreenItem::kModeIdle);
  st32(self + LinkedScreenItem::kMember, guest_data::LinkedScreenItemMember_vtable);
  st32(self + LinkedScreenItem::kWord348, 0);
  st32(self + LinkedScreenItem::kTypedId, LinkedScreenItem::kId);
  c.g_eax = self;
  c.ret(0);
}

// EAX = the new item, or 0 when the allocation fails; the constructor runs only on a real block.
GUEST_FUNCTION(0x2E950, LinkedScreenItem_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, LinkedScreenItem::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) c.call_this(site(2), LinkedScreenItem_Construct, block);
  c.g_eax = block;
  c.ret(0);
}

// (source): the item shows the source (mode 0) or nothing (mode 19), then links itself under the
// game state, its argument slot reused for the link's 0.
GUEST_FUNCTION(0x2DB70, LinkedScreenItem_SetSource) {
  uint32_t self = c.g_ecx;
  // Read before the slot is overwritten below; from then on the source is kept only in the item.
  uint32_t source = c.arg(0);
  st32(self + LinkedScreenItem::kSource, source);
  st32(self + LinkedScreenItem::kMode, source != 0 ? 0 : LinkedScreenItem::kModeIdle);
  st32(c.arg_addr(0), 0);
  // The jump leaves the stack argument in place: the attach routine takes the zeroed slot as its
  // own argument, and the 4 bytes are removed on its return.
  c.ijump(guest_addr::ScreenObject_Attach, 4);
}

// EAX = the linked screen item, made on first use (0 when the allocation failed).
GUEST_FUNCTION(0x2E8E0, ScreenHostSmallObject_EnsureScreenItem) {
  uint32_t self = c.g_ecx;
  // A failed allocation leaves kItem at 0, so the next call tries again. After a success the same
  // item is answered until Deactivate clears the field.
  if (ld32(self + ScreenHostSmallObject::kItem) == 0) {
    c.icall_cdecl(site(1), guest_addr::MemAlloc, LinkedScreenItem::kSize, 0u);
    uint32_t block = c.g_eax;
    if (block != 0) c.call_this(site(2), LinkedScreenItem_Construct, block);
    st32(self + ScreenHostSmallObject::kItem, block);
  }
  c.g_eax = ld32(self + ScreenHostSmallObject::kItem);
  c.ret(0);
}

// EAX = what the base's field reset answers: the picture made and the registry entry noted.
GUEST_FUNCTION(0x2DC30, ScreenHostSmallObject_Prepare) {
  uint32_t self = c.g_ecx;
  uint32_t entry = ld32(guest_data::SmallObjectRegistry + 4 * ld32(guest_data::GameProgressAreaIndex));
  // A host that finds itself in the registry slot of the current area stores 0, so kEntry names
  // another object or nothing.
  st32(self + ScreenHostSmallObject::kEntry, entry == self ? 0 : entry);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, ScreenHostSmallObject::kPictureSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) c.call_this(site(2), PictureSurface_Construct, block);
  st32(self + ScreenHostSmallObject::kPicture, block);
  st32(guest_data::GameStateInGameKeysEnabled, 0);
  // Must stay the last call, because its EAX passes through as this method's answer.
  c.icall_this(site(3), guest_addr::ClearField112, self);
  c.ret(0);
}

// EAX = the base activation's answer: the picture shown with a fade when the progress allows.
GUEST_FUNCTION(0x2DCD0, ScreenHostSmallObject_Activate) {
  uint32_t self = c.g_ecx;
  // Asked outside the || chain below, so the flag test runs on every activation, ahead of the
  // total.
  bool unlocked = host_flag(c, site(1), HostFlags::kUnlocked);
  c.icall_this(site(2), guest_addr::GameProgress_ComputeTotal, guest_data::GameProgress);
  bool show = static_cast<int32_t>(c.g_eax) >= HostFlags::kProgressNeeded || unlocked ||
              ld8(guest_data::PictureAlwaysShown) != 0;
  uint32_t item = ld32(self + ScreenHostSmallObject::kItem);
  if (show) {
    // The fade ramp is written only through an existing overlay object.
    uint32_t ramp = host_fade();
    if (ramp != 0) {
      stf32(ramp + Ramp::kValue, 1.0f);
      st32(ramp + Ramp::kRate, PictureFade::kRateBits);
      st32(ramp + Ramp::kCount, 0);
    }
    c.icall_this(site(3), guest_addr::SetProgressFlag, guest_data::ProgressFlags, HostFlags::kShown);
    // A request left over from earlier would let Update end the new showing as soon as the item is
    // linked.
    c.icall_this(site(4), guest_addr::ClearProgressFlag, guest_data::ProgressFlags, HostFlags::kEndRequested);
    c.icall_this(site(5), guest_addr::SceneObject_EnsureSubObject96, ld32(self + ScreenHostSmallObject::kScene));
    uint32_t array = c.g_eax;
    uint32_t picture = ld32(self + ScreenHostSmallObject::kPicture);
    // The flags and the ramp are already written at this point, so a missing array or picture only
    // skips the handover.
    if (array != 0 && picture != 0) {
      // Has to come before the record call, which passes on the surface word read from the picture
      // after this returns.
      c.icall_this(site(6), guest_addr::RenderTextureView_CreateSurface, picture);
      st32(picture + PictureSurface::kWord120, PictureSurface::kWord120Ready);
      c.icall_this(site(7), guest_addr::KeyedArray16_SetRecord, array, PictureSurface::kKey,
                   ld32(picture + PictureSurface::kSurface));
      st32(picture + PictureSurface::kHanded, 1);
      if (item != 0) c.call_this(site(8), LinkedScreenItem_SetSource, item, picture);
    }
  } else if (item != 0) {
    // The same stores and attach argument as SetSource with 0: the item is still linked, but in
    // idle mode.
    st32(item + LinkedScreenItem::kSource, 0);
    st32(item + LinkedScreenItem::kMode, LinkedScreenItem::kModeIdle);
    c.icall_this(site(9), guest_addr::ScreenObject_Attach, item, 0u);
  }
  uint32_t character = ld32(guest_data::ActiveCharacter);
  // The 1 passed here is matched by the 0 that Deactivate passes to the same slot.
  if (character != 0) c.vcall(site(10), character, HostFlags::kSlotCharacterHold, 1u);
  uint32_t group = ld32(guest_data::GameStateInGameScreen);
  if (group != 0) {
    c.icall_this(site(11), guest_addr::ScreenGroup_ApplyOp1, group, HostFlags::kAll);
    c.icall_this(site(12), guest_addr::ScreenGroup_SetHeldBack, group, HostFlags::kAll, 1u);
  }
  c.icall_this(site(13), guest_addr::SmallObject_Activate23d90, self);
  c.ret(0);
}

// EAX = the base update's answer: the showing ends once asked and the item is linked.
GUEST_FUNCTION(0x2DE30, ScreenHostSmallObject_Update) {
  uint32_t self = c.g_ecx;
  bool end = host_flag(c, site(1), HostFlags::kEndRequested);
  uint32_t item = ld32(self + ScreenHostSmallObject::kItem);
  if (end && item != 0) {
    // Both words must hold before the showing can end: state 4 and a non-zero link.
    if (ld32(item + LinkedScreenItem::kState) == LinkedScreenItem::kStateLinked &&
        ld32(item + LinkedScreenItem::kLinked) != 0) {
      uint32_t ramp = host_fade();
      if (ramp != 0) c.icall_this(site(2), guest_addr::Ramp_SetDirected, ramp, PictureFade::kRate);
      st32(item + LinkedScreenItem::kMode, LinkedScreenItem::kModeIdle);
      st32(item + LinkedScreenItem::kSource, 0);
      c.icall_this(site(3), guest_addr::ScreenObject_Attach, item, 0u);
      // Clearing the request keeps later updates from repeating the ending.
      c.icall_this(site(4), guest_addr::ClearProgressFlag, guest_data::ProgressFlags, HostFlags::kEndRequested);
      c.icall_this(site(5), guest_addr::ClearProgressFlag, guest_data::ProgressFlags, HostFlags::kShown);
    } else if ((ld8(item + LinkedScreenItem::kFlags) & 1) == 0) {
      // The request flag stays set on this path, so the check repeats at the next update; bit 0 of
      // the flag byte suppresses the call while it is set.
      c.vcall(site(6), item, LinkedScreenItem::kSlotHide, 0u);
    }
  }
  c.icall_this(site(7), guest_addr::SmallObject_Update23120, self);
  c.ret(0);
}

// The item released and the picture deleted, then the base's close.
GUEST_FUNCTION(0x2DEF0, ScreenHostSmallObject_Deactivate) {
  uint32_t self = c.g_ecx;
  uint32_t item = ld32(self + ScreenHostSmallObject::kItem);
  if (item != 0) {
    // Merged into the word so that the other flag bits survive, and stored before the virtual call
    // so that the call already sees it.
    st32(item + LinkedScreenItem::kFlags, ld32(item + LinkedScreenItem::kFlags) | LinkedScreenItem::kFlagReleased);
    c.vcall(site(1), item, LinkedScreenItem::kSlotHide, 0u);
    st32(self + ScreenHostSmallObject::kItem, 0);
    uint32_t picture = ld32(self + ScreenHostSmallObject::kPicture);
    if (picture != 0) {
      // Slot 0 with argument 1 is the deleting destructor. It runs after the item's call because
      // the item's source may still point at this picture.
      c.vcall(site(2), picture, 0, 1u);
      st32(self + ScreenHostSmallObject::kPicture, 0);
    }
  }
  st32(guest_data::GameStateInGameKeysEnabled, 1);
  uint32_t group = ld32(guest_data::GameStateInGameScreen);
  if (group != 0) c.icall_this(site(3), guest_addr::ScreenGroup_SetHeldBack, group, HostFlags::kAll, 0u);
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (character != 0) c.vcall(site(4), character, HostFlags::kSlotCharacterHold, 0u);
  // The calls above have used ECX for other objects, and the base's close takes its object from
  // there.
  c.g_ecx = self;
  c.ijump(guest_addr::SmallObject_Close);
}
