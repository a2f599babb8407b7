// The two viewer browse items: creators, initialisers and per-frame steps.
#include "runtime/core/guest.h"
#include "title/common/pad_input.h"
#include "title/game/screen_classes/viewer_browse.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_2.h"
#include "title/symbols/platform.h"

namespace {

// One kind of browse item: its entry layout and what it does with the viewer.
struct BrowseKind {
  uint32_t size;
  uint32_t vtable;
  uint32_t key;
  uint32_t entry_size;
  uint32_t item_id;
  uint32_t flags;
  bool wide;  // 16-byte entries: an argument word and a pending rebind
};

const BrowseKind kBrowse16{ViewerBrowseItem::kSize16, guest_data::ViewerBrowseItem16_vtable,
                           ViewerBrowseItem::kKey16, ViewerEntry16::kSize, ViewerEntry16::kItemId,
                           ViewerEntry16::kFlags, true};
const BrowseKind kBrowse12{ViewerBrowseItem::kSize12, guest_data::ViewerBrowseItem12_vtable,
                           ViewerBrowseItem::kKey12, ViewerEntry12::kSize, ViewerEntry12::kItemId,
                           ViewerEntry12::kFlags, false};

// Bit 0 of the flag byte hides an entry unless the global override is non-zero. Init counts and
// the step walks with this same test, so the count and the cursor speak of the same entries.
bool browse_listed(uint32_t entry, const BrowseKind& kind) {
  return (ld8(entry + kind.flags) & 1u) == 0 || ld8(guest_data::PictureAlwaysShown) != 0;
}

uint32_t browse_viewer(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::ScreenItemB_FindElementByKey, ld32(self + ViewerBrowseItem::kGroup),
               ViewerBrowseItem::kViewerKey);
  return c.g_eax;
}

void browse_rebind(GuestContext& c, uint32_t ret, uint32_t viewer, uint32_t entry, const BrowseKind& kind) {
  // The narrow kind passes all ones in place of an argument word. The asset is read at the 16-byte
  // entry's offset for both kinds, so both layouts must keep it there.
  uint32_t arg = kind.wide ? ld32(entry + ViewerEntry16::kArg) : 0xFFFFFFFFu;
  c.icall_this(ret, guest_addr::ScreenObject_Rebind, viewer, ld32(entry + kind.item_id),
               ld32(entry + ViewerEntry16::kAsset), arg);
}

// Binds the package entry on a stack reference; n and the entries when bound.
bool browse_bind(GuestContext& c, GuestSite site, int at, const BrowseKind& kind, uint32_t& n,
                 uint32_t& entries) {
  GuestLocal ref(c, ViewerEntryRef::kSize, 4);
  // No constructor is called on this stack block, so it is put in its empty state by hand before
  // the bind.
  st32(ref + ViewerEntryRef::kVtable, guest_data::PackageEntryRef_vtable);
  st32(ref + ViewerEntryRef::kEntry, 0);
  st32(ref + ViewerEntryRef::kWord, 0xFFFFFFFFu);
  // Uses three site numbers from `at` on: 1 to 3 for init, 8 to 10 for the step. On failure n and
  // entries keep the callers' zeros.
  c.icall_this(site(at), guest_addr::PackageEntryRef_BindByKey, ref.addr(), ViewerBrowseItem::kPackage, kind.key);
  if (c.g_eax == 0) return false;
  c.icall_this(site(at + 1), guest_addr::PackageEntryRef_GetItemWord, ref.addr(), 0u);
  n = c.g_eax;
  c.icall_this(site(at + 2), guest_addr::PackageEntryRef_GetItem, ref.addr(), 0u);
  entries = c.g_eax;
  return true;
}

uint32_t browse_create(GuestContext& c, GuestSite site, const BrowseKind& kind) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, kind.size, 0u);
  uint32_t obj = c.g_eax;
  if (obj != 0) {
    c.icall_this(site(2), guest_addr::ScreenItemA_Construct, obj);
    st32(obj, kind.vtable);
  }
  return obj;
}

void browse_init(GuestContext& c, GuestSite site, const BrowseKind& kind) {
  uint32_t self = c.g_ecx;
  st32(self + ViewerBrowseItem::kEntryCount, 0);
  st32(self + ViewerBrowseItem::kEntryCursor, 0);
  // Makes the first step bind the entry at the cursor without a button press.
  if (kind.wide) st8(self + ViewerBrowseItem::kRebindPending, 1);
  uint32_t n = 0, entries = 0;
  if (browse_bind(c, site, 1, kind, n, entries)) {
    st32(self + ViewerBrowseItem::kEntryCount, n);
    bool has_first = entries != 0 && static_cast<int32_t>(n) > 0;
    if (has_first) {
      uint32_t viewer = browse_viewer(c, site(4), self);
      if (viewer != 0) {
        browse_rebind(c, site(5), viewer, entries, kind);
        if (kind.wide) {
          stf32(viewer + ViewerBrowseItem::kModelX, 640.0f);
          stf32(viewer + ViewerBrowseItem::kModelY, 900.0f);
          stf32(viewer + ViewerBrowseItem::kModelDepth, 10.0f);
          stf32(viewer + ViewerBrowseItem::kModelScale, 5.0f);
        } else {
          c.icall_this(site(6), guest_addr::ScreenObject_AttachSurface, viewer,
                       ld32(guest_data::OverlayObjectPtr));
          // Read after the attach, so the draw target gets the own-surface word as that call left
          // it.
          st32(viewer + ViewerBrowseItem::kViewerDrawTarget, ld32(viewer + ViewerBrowseItem::kViewerOwnSurface));
        }
      }
      // Replaces the raw count with the listed one: 5 entries of which 2 are hidden give 3. This
      // happens whether or not the viewer was found.
      uint32_t listed = 0;
      for (uint32_t i = 0; i < n; ++i) {
        if (browse_listed(entries + i * kind.entry_size, kind)) ++listed;
      }
      st32(self + ViewerBrowseItem::kEntryCount, listed);
    }
  }
  c.icall_this(site(7), guest_addr::ClearField112, self);
  // Returns 1 on each path, also when the package entry could not be bound; set last because calls
  // return their results in eax.
  c.g_eax = 1;
  c.ret(0);
}

void browse_step(GuestContext& c, GuestSite site, const BrowseKind& kind) {
  uint32_t self = c.g_ecx;
  // Going back does not end the step: the rest still runs, so the close call must leave the item
  // usable until then.
  if (take_pressed_once(c, site(1), ViewerBrowseItem::kBackButton)) {
    c.icall_cdecl(site(2), guest_addr::Sound_Start, ViewerBrowseItem::kClickSound);
    c.vcall(site(3), ld32(self + ViewerBrowseItem::kGroup), ViewerBrowseItem::kSlotClose, 0u);
  }
  int32_t count = lds32(self + ViewerBrowseItem::kEntryCount);
  int32_t cursor = lds32(self + ViewerBrowseItem::kEntryCursor);
  bool apply = true;
  if (take_pressed_once(c, site(4), ViewerBrowseItem::kPrevButtons)) {
    c.icall_cdecl(site(5), guest_addr::Sound_Start, ViewerBrowseItem::kClickSound);
    // With 3 listed entries, cursor 0 goes to -1 and wraps to 2; the other way, 2 goes to 3 and
    // wraps to 0. Previous is tested first, so Next is not looked at when it was pressed.
    if (--cursor < 0) cursor += count;
    st32(self + ViewerBrowseItem::kEntryCursor, static_cast<uint32_t>(cursor));
  } else if (take_pressed_once(c, site(6), ViewerBrowseItem::kNextButtons)) {
    c.icall_cdecl(site(7), guest_addr::Sound_Start, ViewerBrowseItem::kClickSound);
    if (++cursor >= count) cursor -= count;
    st32(self + ViewerBrowseItem::kEntryCursor, static_cast<uint32_t>(cursor));
  } else {
    apply = kind.wide && ld8(self + ViewerBrowseItem::kRebindPending) != 0;
  }
  if (apply) {
    // Cleared before the bind, so a failed one is not repeated on the next step; it then takes a
    // new press.
    if (kind.wide) st8(self + ViewerBrowseItem::kRebindPending, 0);
    uint32_t n = 0, entries = 0;
    if (browse_bind(c, site, 8, kind, n, entries)) {
      int32_t listed = 0;
      for (uint32_t i = 0; i < n; ++i) {
        uint32_t entry = entries + i * kind.entry_size;
        if (!browse_listed(entry, kind)) continue;
        // The cursor counts listed entries only. With entries 0, 1 and 2 and entry 1 hidden,
        // cursor 1 skips it and binds entry 2.
        if (listed == cursor) {
          uint32_t viewer = browse_viewer(c, site(11), self);
          if (viewer != 0) browse_rebind(c, site(12), viewer, entry, kind);
          break;
        }
        ++listed;
      }
    }
  }
  // Written on each step from the stored words, so it follows any move made above; cursor 0 shows
  // as 1.
  c.icall_cdecl(site(13), guest_addr::Crt_sprintf, self + ViewerBrowseItem::kCounterText,
                guest_data::ViewerCounterFormat, ld32(self + ViewerBrowseItem::kEntryCursor) + 1,
                ld32(self + ViewerBrowseItem::kEntryCount));
  c.icall_this(site(14), guest_addr::ScreenObject_SetWord652, self, ViewerBrowseItem::kNoTextId);
  // Points at the buffer inside this same item, so the text lives as long as the pointer to it.
  st32(self + ViewerBrowseItem::kSubText, self + ViewerBrowseItem::kCounterText);
  // The calls above changed ecx; the animation must get the item there, and its result becomes the
  // step's.
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenItem_Animate);
}

}  // namespace

GUEST_FUNCTION(0x1B6A60, ViewerBrowseItem16_Create) {
  c.g_eax = browse_create(c, site, kBrowse16);
  c.ret(0);
}
GUEST_FUNCTION(0x1B6E40, ViewerBrowseItem12_Create) {
  c.g_eax = browse_create(c, site, kBrowse12);
  c.ret(0);
}
GUEST_FUNCTION(0x1B6AD0, ViewerBrowseItem16_Init) { browse_init(c, site, kBrowse16); }
GUEST_FUNCTION(0x1B6EB0, ViewerBrowseItem12_Init) { browse_init(c, site, kBrowse12); }
GUEST_FUNCTION(0x1B6BF0, ViewerBrowseItem16_Step) { browse_step(c, site, kBrowse16); }
GUEST_FUNCTION(0x1B6FB0, ViewerBrowseItem12_Step) { browse_step(c, site, kBrowse12); }
