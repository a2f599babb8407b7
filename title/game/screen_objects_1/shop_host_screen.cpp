// The shop host screen's methods (opening with an offer flag, enter and leave around the shop,
// the pending character switch), and small accessors of the same stretch.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/screen_objects_1/shop_offer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"

namespace SHS = ShopHostScreen;

// Keeps the low byte of the argument as the offer flag, then reuses the caller's stack slot for
// the attach call. Because control jumps instead of calling, ScreenObject_Attach finds its
// argument in that same slot and returns straight to the original caller.
GUEST_FUNCTION(0x1A4CD0, ShopHostScreen_OpenWithFlag) {
  uint32_t self = c.g_ecx;
  st8(self + SHS::kOfferFlag, static_cast<uint8_t>(c.arg(0)));
  st32(c.arg_addr(0), 0);  // the flag's slot becomes the argument 0
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenObject_Attach, 4);
}

// Forgets an earlier character choice before the base activation runs. The pending flag is not
// touched here; Enter clears that one.
GUEST_FUNCTION(0x1A4CF0, ShopHostScreen_Open) {
  uint32_t self = c.g_ecx;
  st32(self + SHS::kSwitchIndex, SHS::kNone);
  st32(self + SHS::kSwitchRecord, SHS::kNone);
  c.ijump(guest_addr::ScreenItemB_Activate);
}

// Adds one to the idle count on each step, then continues in the base step. Enter sets the count
// back to 0.
GUEST_FUNCTION(0x1A4D10, ShopHostScreen_Step) {
  uint32_t self = c.g_ecx;
  st32(self + SHS::kIdleFrames, ld32(self + SHS::kIdleFrames) + 1);
  c.ijump(guest_addr::ScreenItemB_Step);
}

// Prepares the active character and the display for the shop, saves the progress word and resets
// the per-visit state before starting the show sequence. Leave undoes the character flag and
// restores the saved word, so the two belong in pairs.
GUEST_FUNCTION(0x1A5CD0, ShopHostScreen_Enter) {
  uint32_t self = c.g_ecx;
  uint32_t character = ld32(guest_data::ActiveCharacter);
  // Having no active character is allowed; the rest of the entry still runs.
  if (character != 0) {
    c.vcall(site(1), character, SHS::kSlotEnterShop, 0u);
    c.icall_this(site(2), guest_addr::Character_SetFlag1356Bit5, character, 1u);
  }
  uint32_t display = ld32(guest_data::GameStateInGameScreen);
  c.icall_this(site(3), guest_addr::ScreenGroup_ApplyOp1, display, SHS::kAllElements);
  c.icall_this(site(4), guest_addr::ScreenGroup_ApplyTimed, display, SHS::kDisplaySelector, -1.0f);
  c.icall_this(site(5), guest_addr::ScreenGroup_ApplyTimed, display, SHS::kDisplaySelector4, -1.0f);
  // Leave writes this copy back, so it has to be taken before anything in the shop changes the
  // progress word. Each run of Enter, including one through Refresh, takes a new copy.
  st32(self + SHS::kSavedMode, ld32(guest_data::GameProgressRecord));
  st32(self + SHS::kIdleFrames, 0);
  st8(self + SHS::kByte416, 0);
  st8(self + SHS::kEntered, 1);
  // A switch has to be requested after entering, since a request made earlier is dropped here.
  st8(self + SHS::kSwitchPending, 0);
  c.icall_this(site(6), guest_addr::ScreenItemB_SelectTrack, self, SHS::kShowSequence);
  c.icall_this(site(7), guest_addr::ScreenItemB_PlayElements, self, 0u, 1u);
  c.ret(0);
}

// Reverses Enter, stores a newly computed offer mask, and then carries out a character switch if
// one was requested during the visit.
GUEST_FUNCTION(0x1A5D70, ShopHostScreen_Leave) {
  uint32_t self = c.g_ecx;
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (character != 0) {
    c.vcall(site(1), character, SHS::kSlotLeaveShop, 0u);
    c.icall_this(site(2), guest_addr::Character_SetFlag1356Bit5, character, 0u);
  }
  uint32_t display = ld32(guest_data::GameStateInGameScreen);
  c.icall_this(site(3), guest_addr::ScreenGroup_ApplyOp1, display, SHS::kDisplaySelector);
  c.icall_this(site(4), guest_addr::ScreenGroup_ApplyOp1, display, SHS::kDisplaySelector4);
  // Restored before the mask is computed, so a read of this word during that computation gets the
  // saved value.
  st32(guest_data::GameProgressRecord, ld32(self + SHS::kSavedMode));
  c.icall_std(site(5), guest_addr::ShopOffer_ComputeMask);
  st32(guest_data::StoredShopOfferMask, c.g_eax);
  st8(self + SHS::kEntered, 0);
  if (ld8(self + SHS::kSwitchPending) != 0) {
    uint32_t record = ld32(self + SHS::kSwitchRecord);
    // A chosen record is applied to the registry entry picked by the index; kNone means falling
    // back to the default record for the currently registered object.
    if (record != SHS::kNone) {
      uint32_t index = ld32(self + SHS::kSwitchIndex);
      // Entries are four bytes wide, so index 3 reads the word at offset 12. The index is not
      // checked, so whoever sets a record must set a matching index too.
      uint32_t entry = ld32(guest_data::SmallObjectRegistry + 4 * index);
      c.icall_this(site(6), guest_addr::SmallObject_SetRecordWord0, entry, record);
      st32(guest_data::GameProgressAreaIndex, index);
    } else {
      c.icall_this(site(7), guest_addr::SmallObject_GetRegistered, guest_data::GameProgress);
      uint32_t cur = c.g_eax;
      // The current object's key is used to look up an object in the registry. That object then
      // supplies the area index and receives the default record. The result is used without a null
      // test, so the lookup has to succeed.
      c.icall_this(site(8), guest_addr::FindSmallObjectByNumbers, guest_data::SmallObjectRegistry,
                   ld32(cur + SmallObjectKeyView::kKey), 1u, 0u);
      uint32_t o = c.g_eax;
      st32(guest_data::GameProgressAreaIndex, ld32(o + SmallObjectKeyView::kIndex));
      c.icall_this(site(9), guest_addr::SmallObject_SetRecordWord0, o, SHS::kDefaultRecord);
    }
    // Read again rather than reusing the earlier value, so a change of active character made by
    // the calls above is respected. Without a character, the sound and the state change are both
    // skipped.
    uint32_t now = ld32(guest_data::ActiveCharacter);
    if (now != 0) {
      c.icall_cdecl(site(10), guest_addr::Sound_Start, SHS::kSwitchSound);
      c.icall_this(site(11), guest_addr::Character_SetBehaviourState, now, SHS::kSwitchState, 0u, 0u);
    }
    // Cleared so that leaving again without a new request does not repeat the switch.
    st8(self + SHS::kSwitchPending, 0);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x1A5E70, ShopHostScreen_Refresh) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), ShopHostScreen_Enter, self);
  // Enter makes calls that use g_ecx for other objects, so the object is loaded again before
  // jumping to the base function.
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenItemB_EnsureDrawTarget);
}

// Leave runs first, while the screen still holds its resources, because it reads the saved word
// and the switch fields from the object.
GUEST_FUNCTION(0x1A5E80, ShopHostScreen_Close) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), ShopHostScreen_Leave, self);
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenItemB_Release);
}

GUEST_FUNCTION(0x1A5BD0, ShopHostScreen_DeletingDestruct) {
  deleting_dtor(c, site, guest_addr::ShopHostScreen_Destruct);
}

namespace {

constexpr uint32_t kRecordByte21 = 21;
constexpr uint32_t kRecordByte25 = 25;
constexpr uint32_t kRecordByte29 = 29;
constexpr uint32_t kRecordByte33 = 33;

// The result is in the low byte of the register alone; callers should not rely on the upper 24
// bits.
void host_byte(GuestContext& c, uint32_t offset) {
  c.set_al(ld8(c.g_ecx + offset));
  c.ret(0);
}

// Returns a fixed address and ignores g_ecx, so the answer does not depend on the object's
// contents.
void host_record(GuestContext& c, uint32_t record) {
  c.g_eax = record;
  c.ret(0);
}

}  // namespace

GUEST_FUNCTION(0x1A4D20, Record_GetByte21) { host_byte(c, kRecordByte21); }
GUEST_FUNCTION(0x1A4D30, Record_GetByte25) { host_byte(c, kRecordByte25); }
GUEST_FUNCTION(0x1A4D40, Record_GetByte29) { host_byte(c, kRecordByte29); }
GUEST_FUNCTION(0x1A4D50, Record_GetByte33) { host_byte(c, kRecordByte33); }
GUEST_FUNCTION(0x1A3EA0, GetClassRecord_335C6C) { host_record(c, guest_data::TypeDescriptor_335C6C); }
GUEST_FUNCTION(0x1A4D60, GetClassRecord_335DE8) { host_record(c, guest_data::TypeDescriptor_335DE8); }
GUEST_FUNCTION(0x1A4D70, GetClassRecord_33A2A8) { host_record(c, guest_data::TypeDescriptor_33A2A8); }
GUEST_FUNCTION(0x1A4DE0, GetClassRecord_335DF8) { host_record(c, guest_data::TypeDescriptor_335DF8); }
GUEST_FUNCTION(0x1A4DF0, GetClassRecord_335E08) { host_record(c, guest_data::TypeDescriptor_335E08); }

// A plain jump: the object in g_ecx and the caller's stack reach the target unchanged.
GUEST_FUNCTION(0x1A4B40, ScreenItem_ReleaseForward) {
  c.ijump(guest_addr::ScreenObject_ReleaseResource);
}

// Attaches the shared frame screen as a child and lays it out.
GUEST_FUNCTION(0x1A4E00, ScreenItemB_AttachFrame) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::MapPanel_AttachForMode1, self, FrameScreenView::kAttachFlags);
  uint32_t f = c.g_eax;
  // The frame is remembered in the item and written to straight away, so the attach call must
  // return a real object.
  st32(self + FrameScreenView::kItemFrame, f);
  st32(f + FrameScreenView::kOwnerWord, ld32(self + FrameScreenView::kItemWord));
  // Both coordinates take the same origin and both sizes the same extent, replacing whatever
  // layout the frame had before.
  stf32(f + FrameScreenView::kX, FrameScreenView::kOrigin);
  stf32(f + FrameScreenView::kY, FrameScreenView::kOrigin);
  stf32(f + FrameScreenView::kWidth, FrameScreenView::kExtent);
  stf32(f + FrameScreenView::kHeight, FrameScreenView::kExtent);
  c.ret(0);
}
