// The progress list screen: rows unlocked by progress flags, grouped into pages, with a selection
// moved by the pad (with auto-repeat), page buttons and arrow elements on the owning screen.
#include "runtime/core/guest.h"
#include "title/engine/core/pad_manager.h"
#include "title/game/gameplay_helpers/package_entry_ref.h"
#include "title/game/screen_objects_1/screen_items.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"

namespace {

namespace PLS = ProgressListScreen;

// Does no range check: p must be an index within the entries the object holds. The current page
// index meets this, as it is set only to 0 or to a page that Open or FindPage has walked over.
uint32_t progress_page(uint32_t self, int32_t p) {
  return self + PLS::kPages + static_cast<uint32_t>(p) * ProgressPageEntry::kSize;
}

// Binds a fresh local reference to the screen's package entry; answers whether it bound.
bool progress_bind(GuestContext& c, uint32_t ret, uint32_t ref) {
  // The caller only reserves the memory, so the reference's words are set here before the bind
  // call uses them.
  st32(ref + PackageEntryRef::kVtable, guest_data::PackageEntryRef_vtable);
  st32(ref + PackageEntryRef::kTable, 0);
  st32(ref + PackageEntryRef::kWord8, PackageEntryRef::kWord8Initial);
  c.icall_this(ret, guest_addr::PackageEntryRef_BindByKey, ref, PLS::kPackageKey, PLS::kPackageEntry);
  return c.g_eax != 0;
}

// Whether a page of this place belongs to the player's current state.
bool progress_page_matches(GuestContext& c, uint32_t ret, int16_t kind, int16_t sub) {
  // A different kind is refused before the cursor is asked, so the guest call is made only when
  // the kind agrees.
  if (static_cast<int32_t>(kind) != lds32(guest_data::LastSpawnedCharacterKind)) return false;
  c.icall_this(ret, guest_addr::ObjectTableCursor_GetWord40, guest_data::ObjectTableCursor);
  // A sub-place of 0 accepts any cursor word: kind 1 with sub 0 fits every state of kind 1, while
  // kind 1 with sub 3 fits only when the word is 3.
  return static_cast<int32_t>(sub) == static_cast<int32_t>(c.g_eax) || sub == 0;
}

// Whether the progress flag of a row is valid and set.
bool progress_flag_set(GuestContext& c, uint32_t ret, uint32_t flag) {
  GuestLocal v(c, 4, 4);
  // Cleared first, so a lookup that writes nothing reads as not set. The answer needs both a true
  // AL and a nonzero value.
  st32(v.addr(), 0);
  c.icall_this(ret, guest_addr::TestProgressFlag, guest_data::ProgressFlags, flag, v.addr());
  return c.al() != 0 && ld32(v.addr()) != 0;
}

bool progress_pages_enabled() {
  // The area menu's pointer is followed without a check, so the menu object must exist whenever
  // this is called.
  uint32_t menu = ld32(guest_data::AreaMenuScreenObject);
  return ld32(menu + PLS::kAreaMenuMode) != PLS::kAreaMenuNoPages;
}

uint32_t progress_pad_word(uint32_t offset) {
  uint32_t pad = ld32(guest_data::PadManagerObject);
  // The manager keeps one word per pad at each offset: pad 0 at the offset itself, pad 1 four
  // bytes on.
  return ld32(pad + offset + 4 * ld8(guest_data::ActivePadIndex));
}

}  // namespace

GUEST_FUNCTION(0x19D170, ProgressListScreen_Construct) {
  uint32_t self = c.g_ecx;
  // The base constructor runs first; the virtual table is stored after it so that this class's
  // table is the one that stays.
  c.icall_this(site(1), guest_addr::ScreenItemA_Construct, self);
  st32(self + PLS::kUnlocked, 0);
  st32(self + PLS::kSelected, 0);
  st32(self + PLS::kRowCount, 0);
  stf32(self + PLS::kScrollTarget, 0.0f);
  stf32(self + PLS::kScroll, 0.0f);
  st32(self + PLS::kFirstVisible, 0);
  st32(self + PLS::kPage, 0);
  st32(self + PLS::kPageCount, 0);
  st32(self, guest_data::ProgressListScreen_vtable);
  c.g_eax = self;
  c.ret(0);
}

// AL = 1 when row i is unlocked and belongs to the current page.
GUEST_FUNCTION(0x19D1C0, ProgressListScreen_IsRowListed) {
  // A row passes four tests in turn: the row data exists, the index is within the item's count,
  // the row shares a mask bit with the current page, and its progress flag is set. The flag lookup
  // comes last and is skipped once another test has failed.
  uint32_t self = c.g_ecx;
  uint32_t ref = c.arg(0);
  int32_t i = static_cast<int32_t>(c.arg(1));
  c.icall_this(site(1), guest_addr::PackageEntryRef_GetItem, ref, PLS::kRowItem);
  // Kept at once, because the count call below overwrites EAX.
  uint32_t rows = c.g_eax;
  bool listed = false;
  if (rows != 0) {
    c.icall_this(site(2), guest_addr::PackageEntryRef_GetItemWord, ref, PLS::kRowItem);
    if (i >= 0 && i < static_cast<int32_t>(c.g_eax)) {
      uint32_t row = rows + static_cast<uint32_t>(i) * ProgressRowRecord::kSize;
      // Only the low byte of the page's 16-bit mask is compared, the size of the mask in the row
      // record.
      uint8_t page_mask = ld8(progress_page(self, lds32(self + PLS::kPage)) + ProgressPageEntry::kMask);
      if ((ld8(row + ProgressRowRecord::kMask) & page_mask) != 0)
        listed = progress_flag_set(c, site(3), ld32(row + ProgressRowRecord::kFlag));
    }
  }
  // Only AL carries the answer, so callers must test AL and not the whole of EAX.
  c.set_al(listed ? 1 : 0);
  c.ret(8);
}

// EAX = the next page in the step's direction that lists rows or is the player's own, or -1.
GUEST_FUNCTION(0x19D240, ProgressListScreen_FindPage) {
  // The search starts one step away, so the current page is never the answer by itself. From page
  // 2 of 5, a step of 1 tries 3 and 4, and a step of -1 tries 1 and 0.
  uint32_t self = c.g_ecx;
  int32_t step = static_cast<int32_t>(c.arg(0));
  int32_t count = lds32(self + PLS::kPageCount);
  int32_t p = lds32(self + PLS::kPage) + step;
  int32_t found = -1;
  // The step must not be 0, or p would never move; the callers here pass 1 or -1.
  while (step > 0 ? p < count : p >= 0) {
    uint32_t page = progress_page(self, p);
    // The row count is tested first, so the guest state is looked up only for pages without rows.
    // The player's own page can be opened even when it is empty.
    if (lds16(page + ProgressPageEntry::kRows) > 0 ||
        progress_page_matches(c, site(1), lds16(page + ProgressPageEntry::kPlace),
                              lds16(page + ProgressPageEntry::kSubPlace))) {
      found = p;
      break;
    }
    p += step;
  }
  c.g_eax = static_cast<uint32_t>(found);
  c.ret(4);
}

GUEST_FUNCTION(0x19D350, ProgressListScreen_GetClassRecord) {
  c.g_eax = guest_data::ProgressListScreen_ClassRecord;
  c.ret(0);
}

namespace {

// The four arrows of the owning screen for the current selection and page.
void progress_show_arrows(GuestContext& c, GuestSite site, int first, uint32_t self, uint32_t animated) {
  // Uses six call sites from first on, so callers must keep that run of numbers free. It reads the
  // page's row count and searches the page table, so both must be up to date.
  uint32_t owner = ld32(self + ScreenItemAView::kOwner);
  int32_t selected = lds32(self + PLS::kSelected);
  int32_t rows = lds16(progress_page(self, lds32(self + PLS::kPage)) + ProgressPageEntry::kRows);
  c.icall_this(site(first), guest_addr::ScreenItemB_ShowElement, owner, ScreenElementIdView::kRowsAbove,
               static_cast<uint8_t>(selected > 0 ? 1 : 0), static_cast<uint8_t>(animated));
  // On the last row nothing is below: with 3 rows and selection 2, 2 < 2 is false. An empty page
  // gives 0 < -1, so both row arrows are hidden.
  c.icall_this(site(first + 1), guest_addr::ScreenItemB_ShowElement, owner, ScreenElementIdView::kRowsBelow,
               static_cast<uint8_t>(selected < rows - 1 ? 1 : 0), static_cast<uint8_t>(animated));
  // The search runs before the mode is tested, so both searches are made even when the menu allows
  // no page change.
  c.call_this(site(first + 2), ProgressListScreen_FindPage, self, static_cast<uint32_t>(-1));
  bool previous = static_cast<int32_t>(c.g_eax) >= 0 && progress_pages_enabled();
  c.icall_this(site(first + 3), guest_addr::ScreenItemB_ShowElement, owner, ScreenElementIdView::kPreviousPage,
               static_cast<uint8_t>(previous ? 1 : 0), static_cast<uint8_t>(animated));
  c.call_this(site(first + 4), ProgressListScreen_FindPage, self, 1u);
  bool next = static_cast<int32_t>(c.g_eax) >= 0 && progress_pages_enabled();
  c.icall_this(site(first + 5), guest_addr::ScreenItemB_ShowElement, owner, ScreenElementIdView::kNextPage,
               static_cast<uint8_t>(next ? 1 : 0), static_cast<uint8_t>(animated));
}

// The place kind and sub-place of a page mask; false for a table word that names none of the
// routine's cases (then *target is that word).
struct ProgressPlaceCase {
  // Distance of the case's code from the start of Open, compared with the jump table's word.
  uint32_t offset;
  int16_t kind;
  int16_t sub;
};
// The sub-place is 0 in all but one case, and 0 matches any state of that kind.
constexpr ProgressPlaceCase kProgressPlaceCases[] = {
    {0xCC, 6, 0}, {0xD3, 2, 0}, {0xDA, 5, 0}, {0xE1, 4, 0}, {0xE8, 3, 0}, {0xEF, 1, 3}, {0xF4, 1, 0},
};

bool progress_place_of(uint32_t mask, int16_t* kind, int16_t* sub, uint32_t* target) {
  *kind = PLS::kPlaceDefault;
  *sub = 0;
  // Unsigned on purpose: a mask below the first one wraps to a huge number, so the single test
  // below sends masks on either side of the range to the default place.
  uint32_t k = mask - PLS::kPlaceFirstMask;
  if (k > PLS::kPlaceMaskSpan) return true;
  // Two lookups in guest memory: a byte picks the case number and that number picks a code
  // address, which is then matched against the known cases.
  uint8_t b = ld8(guest_data::ProgressListScreen_Open_CaseIndex + k);
  *target = ld32(guest_data::ProgressListScreen_Open_JumpTable + 4 * b);
  for (const ProgressPlaceCase& pc : kProgressPlaceCases) {
    if (*target == guest_addr::ProgressListScreen_Open + pc.offset) {
      *kind = pc.kind;
      *sub = pc.sub;
      return true;
    }
  }
  // The default place is still in *kind here, but the caller has to go to *target instead of using
  // it.
  return false;
}

}  // namespace

// Rebuilds the page table from the package data and the progress flags and opens on the page of
// the player's state; EAX = 1.
GUEST_FUNCTION(0x19D360, ProgressListScreen_Open) {
  // The order matters: the page entries are built first, then the rows are counted into them, and
  // only then are the arrows set from those counts. If the package doesn't bind, the old tables
  // stay, yet the routine still clears the field and answers 1.
  uint32_t self = c.g_ecx;
  {
    GuestLocal ref(c, PackageEntryRef::kSize, 4);
    uint32_t r = ref.addr();
    if (progress_bind(c, site(1), r)) {
      c.icall_this(site(2), guest_addr::PackageEntryRef_GetItemWord, r, PLS::kRowItem);
      st32(self + PLS::kRowCount, c.g_eax);
      st32(self + PLS::kUnlocked, 0);
      st32(self + PLS::kSelected, 0);
      st32(self + PLS::kFirstVisible, 0);
      st32(self + PLS::kRepeatCount, 0);
      st32(self + PLS::kRepeatWait, 0);
      c.icall_this(site(3), guest_addr::PackageEntryRef_GetItem, r, PLS::kPageItem);
      uint32_t pages = c.g_eax;
      c.icall_this(site(4), guest_addr::PackageEntryRef_GetItemWord, r, PLS::kPageItem);
      // The object has room for ten page entries: further page records are not taken.
      int32_t page_count = static_cast<int32_t>(c.g_eax);
      if (page_count > static_cast<int32_t>(PLS::kMaxPages)) page_count = static_cast<int32_t>(PLS::kMaxPages);
      // Stored after the limit is applied, so FindPage and the counting loop below stay within the
      // entries of the object.
      st32(self + PLS::kPageCount, static_cast<uint32_t>(page_count));
      st32(self + PLS::kPage, 0);
      for (int32_t j = 0; j < page_count; ++j) {
        uint32_t rec = pages + static_cast<uint32_t>(j) * ProgressPageRecord::kSize;
        uint32_t entry = progress_page(self, j);
        uint8_t mask = ld8(rec + ProgressPageRecord::kMask);
        st32(entry + ProgressPageEntry::kTitle, ld32(rec + ProgressPageRecord::kTitle));
        // Must be zero before the row loop, which only adds to it, as the screen can be opened
        // again with old counts.
        st16(entry + ProgressPageEntry::kRows, 0);
        st16(entry + ProgressPageEntry::kMask, mask);
        int16_t kind = 0;
        int16_t sub = 0;
        uint32_t target = 0;
        if (!progress_place_of(mask, &kind, &sub, &target)) {
          // The jump leaves this routine for good, so the reference has to give back its guest
          // stack space first.
          ref.release();
          c.ijump(target);  // a table word that names none of the place cases
          return;
        }
        st16(entry + ProgressPageEntry::kPlace, static_cast<uint16_t>(kind));
        st16(entry + ProgressPageEntry::kSubPlace, static_cast<uint16_t>(sub));
        // There is no break, so the last matching page wins; page 0 stays when none matches. In a
        // state of kind 1 with word 3, pages for both (1, 3) and (1, 0) match and the later one
        // opens.
        if (progress_page_matches(c, site(5), kind, sub)) st32(self + PLS::kPage, static_cast<uint32_t>(j));
      }
      c.icall_this(site(6), guest_addr::PackageEntryRef_GetItem, r, PLS::kRowItem);
      uint32_t rows = c.g_eax;
      int32_t row_count = lds32(self + PLS::kRowCount);
      for (int32_t i = 0; i < row_count; ++i) {
        uint32_t row = rows + static_cast<uint32_t>(i) * ProgressRowRecord::kSize;
        if (!progress_flag_set(c, site(7), ld32(row + ProgressRowRecord::kFlag))) continue;
        // Counts every row whose flag is set, even if no page takes it; Update ignores the pad
        // while this is 0.
        st32(self + PLS::kUnlocked, ld32(self + PLS::kUnlocked) + 1);
        uint8_t mask = ld8(row + ProgressRowRecord::kMask);
        int32_t n = lds32(self + PLS::kPageCount);
        for (int32_t p = 0; p < n; ++p) {
          uint32_t entry = progress_page(self, p);
          if ((ld16(entry + ProgressPageEntry::kMask) & mask) != 0) {
            st16(entry + ProgressPageEntry::kRows, static_cast<uint16_t>(lds16(entry + ProgressPageEntry::kRows) + 1));
            // A row is counted once, on the first page that shares a bit with it: a row mask of 3
            // with page masks 1 and 2 adds to the first only.
            break;
          }
        }
      }
      // The last argument is 0 here and 1 in Update, and is passed on to each arrow as its
      // animated flag.
      progress_show_arrows(c, site, 8, self, 0);
    }
  }
  c.icall_this(site(14), guest_addr::ClearField112, self);
  c.g_eax = 1;
  c.ret(0);
}

// Per frame: the selection with auto-repeat, the page buttons and the arrows; then the animation.
GUEST_FUNCTION(0x19DB30, ProgressListScreen_Update) {
  // Input is handled before the arrows, so these show the selection and page of this same frame.
  // All of it depends on the package binding; the base animation runs in any case.
  uint32_t self = c.g_ecx;
  {
    GuestLocal ref(c, PackageEntryRef::kSize, 4);
    if (progress_bind(c, site(1), ref.addr())) {
      bool unlocked = lds32(self + PLS::kUnlocked) > 0;
      if (unlocked) {
        uint32_t held = progress_pad_word(PadManagerBase::kHeld);
        bool up = (held & PLS::kHeldUp) != 0;
        // Up wins when both directions are held.
        bool down = !up && (held & PLS::kHeldDown) != 0;
        if (up || down) {
          int32_t wait = lds32(self + PLS::kRepeatWait);
          // A wait of 3 lets three frames pass and moves on the fourth. The page buttons below are
          // not held back by it.
          if (wait > 0) {
            st32(self + PLS::kRepeatWait, static_cast<uint32_t>(wait - 1));
          } else {
            int32_t sel = lds32(self + PLS::kSelected);
            int32_t first = lds32(self + PLS::kFirstVisible);
            int32_t fit = lds32(self + PLS::kFitting);
            if (up) {
              if (sel > 0) {
                sel -= 1;
                st32(self + PLS::kSelected, static_cast<uint32_t>(sel));
                c.icall_cdecl(site(2), guest_addr::Sound_Start, PLS::kMoveSound);
                // The view follows only when the new selection is in its upper half. With 6 rows
                // fitting and first 4, moving from 7 to 6 gives 2 < 3, so first becomes 3. It
                // never goes below 0.
                if (sel - first < fit / 2 && first > 0) st32(self + PLS::kFirstVisible, static_cast<uint32_t>(first - 1));
              }
            } else {
              int32_t n = lds16(progress_page(self, lds32(self + PLS::kPage)) + ProgressPageEntry::kRows);
              if (sel < n - 1) {
                sel += 1;
                st32(self + PLS::kSelected, static_cast<uint32_t>(sel));
                c.icall_cdecl(site(3), guest_addr::Sound_Start, PLS::kMoveSound);
                // The mirror case: with 20 rows and 6 fitting, moving to 4 with first 0 gives 4 >
                // 3, so first becomes 1. It stops at 20 - 6 = 14, which keeps the last view full.
                // The fitting count comes from the latest Draw.
                if (sel - first > fit / 2 && first < n - fit) st32(self + PLS::kFirstVisible, static_cast<uint32_t>(first + 1));
              }
            }
            // Grows on each repeat, even at the end of the list where nothing moves. It is at
            // least 1 here, so the division below is always valid.
            int32_t repeats = lds32(self + PLS::kRepeatCount) + 1;
            st32(self + PLS::kRepeatCount, static_cast<uint32_t>(repeats));
            // The waits shrink as the whole, a half and a third of the base count, rounded down,
            // until the minimum holds them.
            int32_t next_wait = PLS::kRepeatFrames / repeats;
            if (next_wait < PLS::kRepeatMinimum) next_wait = PLS::kRepeatMinimum;
            st32(self + PLS::kRepeatWait, static_cast<uint32_t>(next_wait));
          }
        } else {
          // Letting go resets both, so the next press moves at once and starts again from the
          // longest wait.
          st32(self + PLS::kRepeatCount, 0);
          st32(self + PLS::kRepeatWait, 0);
        }
        uint32_t pressed = progress_pad_word(PadManagerBase::kPressed);
        const uint32_t buttons[2] = {PLS::kPressedPrevious, PLS::kPressedNext};
        const int32_t steps[2] = {-1, 1};
        // Each button uses its own pair of call sites, 4 and 5 or 6 and 7. If both are pressed in
        // one frame both are handled, the second starting from the page the first has chosen.
        for (int b = 0; b < 2; ++b) {
          if ((pressed & buttons[b]) == 0 || !progress_pages_enabled()) continue;
          c.call_this(site(4 + 2 * b), ProgressListScreen_FindPage, self, static_cast<uint32_t>(steps[b]));
          int32_t p = static_cast<int32_t>(c.g_eax);
          // With no page that way there is no sound and the selection stays.
          if (p < 0) continue;
          c.icall_cdecl(site(5 + 2 * b), guest_addr::Sound_Start, PLS::kMoveSound);
          st32(self + PLS::kPage, static_cast<uint32_t>(p));
          st32(self + PLS::kFirstVisible, 0);
          st32(self + PLS::kSelected, 0);
          // Scroll and target are cleared together, so the new page appears at its top at once
          // instead of easing there from the old position.
          stf32(self + PLS::kScrollTarget, 0.0f);
          stf32(self + PLS::kScroll, 0.0f);
        }
      }
      progress_show_arrows(c, site, 8, self, 1);
    }
  }
  // This ends in a jump, not a call: the base routine takes the object in ECX and returns straight
  // to this routine's caller. The local reference must be gone by now, which the block above sees
  // to.
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenItem_Animate);
}
