// The progress panel item's layout reset (the grid of progress icons, or the rows of collected
// items by kind) and model matrix, and the kind selector's per-frame step.
#include "runtime/core/guest.h"
#include "title/engine/core/pad_manager.h"
#include "title/game/screen_classes/progress_items.h"
#include "title/game/screen_classes/screen_item.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

namespace PPL = ProgressPanelLayout;
namespace PGC = ProgressGridCell;
namespace PI = ProgressIcon;
namespace KSL = KindSelectorLayout;

constexpr uint32_t kProgressGridElement = 0x61000054u;
constexpr uint32_t kProgressRowsElement = 0x61000016u;
// The same bit makes the item's draw routine leave out the count-80 text, so the rows of icons
// take the place of the number.
constexpr uint32_t kProgressRowsFlag = 0x2;  // bit 1 of the element record's flags

// The icons of kinds 3 to 9. The title picks them through a jump table no document places;
// they are given here in the order of the title's cases, one per kind in turn.
constexpr uint32_t kProgressKindIcons[] = {0x040001E2u, 0x040001E3u, 0x040001E4u, 0x040001E5u,
                                           0x040001E6u, 0x040001E7u, 0x040001E8u};

constexpr float kProgressLockedColour[4] = {0.15f, 0.6f, 0.15f, 1.0f};
constexpr float kKindCollectedColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kKindMissingColour[4] = {0.0f, 0.0f, 0.0f, 1.0f};

uint32_t progress_element_id(uint32_t self) {
  return ld32(ld32(self + ScreenItemA::kRecord) + ScreenElementRecord::kElementId);
}

// The flag counts only together with the collection element's id; on another element the same bit
// does not give rows.
bool progress_has_rows(uint32_t self, uint32_t id) {
  return id == kProgressRowsElement &&
         (ld16(ld32(self + ScreenItemA::kRecord) + ScreenElementRecord::kElementFlags) & kProgressRowsFlag) != 0;
}

// Writes just the four components; callers also set kColourInUse in the item's colour flags.
void progress_set_colour(uint32_t item, const float (&colour)[4]) {
  for (uint32_t i = 0; i < 4; ++i) stf32(item + PI::kColour + 4 * i, colour[i]);
}

// An attached icon at (x, y) of the panel's model space, placed and marked for update.
void progress_place_icon(uint32_t item, float x, float y) {
  // Only this bit is added, so the item's other draw flags survive.
  st8(item + PI::kDrawFlags, ld8(item + PI::kDrawFlags) | PI::kPlaced);
  stf32(item + PI::kX, x);
  stf32(item + PI::kY, y);
  stf32(item + PI::kZ, 0.0f);
  stf32(item + PI::kW, 0.0f);
  st8(item + PI::kDirty, 0);
}

// Multiplies in double, rounds through c.fprec and narrows to float last; the order of these steps
// decides the exact bits of the positions.
float progress_scaled(GuestContext& c, uint32_t constant, float scale) {
  return static_cast<float>(c.fprec(static_cast<double>(ldf32(constant)) * scale));
}

// The first kind has its own constant and the table starts one kind later, so kind 3 reads entry 0
// and kind 9 entry 6. Kinds outside that span would index past the table.
uint32_t progress_kind_icon(uint32_t kind) {
  return kind == PPL::kFirstKind ? PPL::kFirstKindIcon : kProgressKindIcons[kind - PPL::kFirstKind - 1];
}

}  // namespace

// The grid element attaches one icon per row of the grid table, five to a row, dimming those
// still locked; the collection element attaches ten icons per kind, the kind's own icon for
// each item held and the empty icon for the rest. Every element then resets its layout.
GUEST_FUNCTION(0x1B5D30, ProgressPanelItem_ResetLayout) {
  const uint32_t self = c.g_ecx;
  const uint32_t id = progress_element_id(self);
  // Applied to horizontal positions and steps only; the vertical ones are the same on both screen
  // shapes.
  const float scale = ld8(guest_data::WidescreenFlag) != 0 ? PPL::kWideScale : 1.0f;
  if (id == kProgressGridElement) {
    // The flag is in place before the resource is created.
    st32(self + PPL::kScreenFlags, ld32(self + PPL::kScreenFlags) | PPL::kLightsFlag);
    c.icall_this(site(1), guest_addr::ScreenObject_CreateResource, self);
    // Must be reset before the caption lookup at the end of this branch, which uses it as an index
    // into the grid table.
    st32(self + PPL::kSelected, 0);
    guest_fill32(self + PPL::kHighlights, 0, PPL::kHighlightCount);
    st8(self + PPL::kWideMemory, 0);
    const float x0 = progress_scaled(c, guest_data::Float_336E18, scale);
    const float dx = progress_scaled(c, guest_data::Float_30B1D8, scale);
    float x = x0;
    float y = PPL::kGridFirstY;
    uint32_t n = 0;
    // Walks the same table as the item's drawing and breaks rows by the same rule, so icons and
    // values stay in step.
    for (uint32_t row = guest_data::ProgressPanelGridTable; ld32(row + PGC::kKey) != PGC::kEnd; row += PGC::kSize) {
      c.icall_this(site(2), guest_addr::ScreenObject_AttachByKey, self, PPL::kTemplateKey, ld32(row + PGC::kKey));
      const uint32_t item = c.g_eax;
      // When nothing was attached the cell stays empty, but x and the column count still advance
      // and later icons keep their places.
      if (item != 0) {
        progress_place_icon(item, x, y);
        const int32_t required = lds32(row + PGC::kRequiredBits);
        bool locked = false;
        // A positive mask decides alone, and all its bits are needed: with 6 required and only 2
        // present, 2 is not 6 and the icon is locked.
        if (required > 0) {
          const uint32_t bits = static_cast<uint32_t>(required);
          locked = (ld32(guest_data::ProgressDerivedBits) & bits) != bits;
        } else if ((ld8(row + PGC::kFlags) & PGC::kUseTest) != 0 && ld32(row + PGC::kTest) != 0) {
          c.icall_this(site(3), ld32(row + PGC::kTest), guest_data::GameProgressRecord);
          // The answer is a signed byte, so both 0 and 0xFF (-1) mean locked.
          locked = static_cast<int8_t>(c.g_eax & 0xFFu) <= 0;
        }
        if (locked) {
          st8(item + PI::kColourFlags, ld8(item + PI::kColourFlags) | PI::kColourInUse);
          progress_set_colour(item, kProgressLockedColour);
        }
      }
      // Each step is rounded to float before the next, so positions build up from cell to cell
      // rather than being computed from the column number.
      x = static_cast<float>(c.fprec(static_cast<double>(x) + dx));
      if (++n == PPL::kCellsPerRow) {
        // Model space counts upwards, so a lower row has a smaller y; the values drawn over the
        // grid use rectangles whose y grows downwards.
        y = static_cast<float>(c.fprec(static_cast<double>(y) - ldf32(guest_data::Float_2F8E90)));
        n = 0;
        // The next table row's key decides where the new line starts. After the last cell this
        // reads the closing row, which the loop test then stops on.
        x = ld32(row + PGC::kSize + PGC::kKey) == PPL::kWideRowKey
                ? progress_scaled(c, guest_data::Float_336E14, scale)
                : x0;
      }
    }
    c.icall_this(site(4), guest_addr::ScreenItemB_FindElementByKey, ld32(self + ScreenItemA::kGroup),
                 PPL::kTextElement);
    const uint32_t text = c.g_eax;
    if (text != 0) {
      // Shows the caption of the selected row, which is the table's first after the reset above.
      c.icall_this(site(5), guest_addr::ScreenObject_SetWord652, text,
                   ld32(guest_data::ProgressPanelGridTable + ld32(self + PPL::kSelected) * PGC::kSize + PGC::kCaption));
    }
  } else if (progress_has_rows(self, id)) {
    c.icall_this(site(6), guest_addr::ScreenObject_CreateResource, self);
    const float x0 = progress_scaled(c, guest_data::Float_336E1C, scale);
    const float dx = progress_scaled(c, guest_data::Float_31C0B0, scale);
    float y = PPL::kRowsFirstY;
    for (uint32_t kind = PPL::kFirstKind; kind <= PPL::kLastKind; ++kind) {
      // Chosen once per kind, outside the slot loop, because the loop below may replace it.
      uint32_t icon = progress_kind_icon(kind);
      float x = x0;
      for (int32_t slot = 1; slot <= PPL::kSlotsPerKind; ++slot) {
        c.icall_this(site(7), guest_addr::GameProgress_CountItem, guest_data::GameProgressRecord, kind);
        // Once replaced, the icon stays empty for the rest of the row. With 3 items held, slots 1
        // to 3 show the kind's icon and slots 4 to 10 the empty one.
        if (static_cast<int32_t>(c.g_eax) < slot) icon = PPL::kEmptyIcon;
        c.icall_this(site(8), guest_addr::ScreenObject_AttachByKey, self, PPL::kTemplateKey, icon);
        if (c.g_eax != 0) progress_place_icon(c.g_eax, x, y);
        x = static_cast<float>(c.fprec(static_cast<double>(x) + dx));
      }
      y = static_cast<float>(c.fprec(static_cast<double>(y) - ldf32(guest_data::FloatThree)));
    }
  }
  // The calls above changed g_ecx, so it is set again before the tail jump, whose target takes the
  // item from there.
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenObjectA_ResetLayout);
}

// viewer: the grid and collection elements keep a fixed matrix, the identity pushed one unit
// along z; every other element places its model as any screen object.
GUEST_FUNCTION(0x1B6040, ProgressPanelItem_UpdateModelMatrix) {
  const uint32_t self = c.g_ecx;
  const uint32_t id = progress_element_id(self);
  if (id != kProgressGridElement && !progress_has_rows(self, id)) {
    // No call has been made yet, so g_ecx still holds the item and the viewer argument is still on
    // the stack for the target to use and pop.
    c.ijump(guest_addr::ScreenObject_UpdateModelMatrix, 4);
    return;
  }
  // Works directly on the matrix inside the item, so there is nothing to copy back.
  GuestMat4 m{self + PPL::kModelMatrix};
  for (uint32_t r = 0; r < 4; ++r) {
    for (uint32_t col = 0; col < 4; ++col) m.set(r, col, r == col ? 1.0f : 0.0f);
  }
  // Row 3 holds the translation, and column 2 is its z part.
  m.set(3, 2, 1.0f);
  c.ret(4);
}

// Moves the row with the pad, shows the row's caption and its kind's model (lit when an item of
// the kind is held) and eases the item towards the row's position.
GUEST_FUNCTION(0x1B6160, KindSelectorItem_Step) {
  const uint32_t self = c.g_ecx;
  const uint32_t pads = ld32(guest_data::PadManagerObject);
  // Each pad has one 32-bit word of pressed buttons, chosen by the active pad's index.
  const uint32_t pressed = ld32(pads + PadManagerBase::kPressed + 4 * ld8(guest_data::ActivePadIndex));
  int32_t row = lds32(self + KSL::kRow);
  // Up is looked at first, so pressing both directions moves up. At either end of the list nothing
  // moves and no sound plays; the row does not wrap round.
  if ((pressed & KSL::kUp) != 0) {
    if (row > 0) {
      c.icall_cdecl(site(1), guest_addr::Sound_Start, KSL::kMoveSound);
      st32(self + KSL::kRow, static_cast<uint32_t>(row - 1));
    }
  } else if ((pressed & KSL::kDown) != 0) {
    if (row < KSL::kLastRow) {
      c.icall_cdecl(site(2), guest_addr::Sound_Start, KSL::kMoveSound);
      st32(self + KSL::kRow, static_cast<uint32_t>(row + 1));
    }
  }
  // Read again because the pad may have just changed it. It indexes the table without a check, so
  // it has to stay between 0 and kLastRow.
  row = lds32(self + KSL::kRow);
  const uint32_t entry = guest_data::KindSelectorTable + static_cast<uint32_t>(row) * KSL::kTableRow;
  const uint32_t group = ld32(self + KSL::kGroup);
  c.icall_this(site(3), guest_addr::ScreenItemB_FindElementByKey, group, KSL::kCaptionElement);
  const uint32_t caption = c.g_eax;
  if (caption != 0) {
    c.icall_this(site(4), guest_addr::ScreenItemA_ShowTree, caption, 0xFFFFFFFFu, 1u);
    c.icall_this(site(5), guest_addr::ScreenObject_SetWord652, caption, ld32(entry + KSL::kCaption));
  }
  c.icall_this(site(6), guest_addr::ScreenItemB_FindElementByKey, group, KSL::kModelElement);
  const uint32_t model = c.g_eax;
  if (model != 0) {
    stf32(model + KSL::kModelScale, KSL::kModelScaleValue);
    const uint32_t scene = ld32(model + KSL::kScene);
    const uint32_t link = scene != 0 ? ld32(scene + PI::kSceneFirstItem) : 0;
    if (link != 0) {
      // The scene's list points at a link inside the item, so the link's offset is taken off to
      // get the item itself.
      c.icall_this(site(7), guest_addr::ModelItem_FindId, link - PI::kSceneLink, KSL::kModelSubId);
      const uint32_t sub = c.g_eax;
      if (sub != 0) {
        c.icall_cdecl(site(8), guest_addr::SortedKeyTable_Find, KSL::kModelPackage);
        const uint32_t package = c.g_eax;
        const uint32_t kind_model = ld32(entry + KSL::kModel);
        // Binds only when the package or the model differs from what is bound, so resting on a row
        // does not bind again each frame. Without the package the old model stays, but its colour
        // is still updated below.
        if (package != 0 &&
            (ld32(sub + PI::kBoundPackage) != package || ld32(sub + PI::kBoundId) != kind_model)) {
          c.vcall(site(9), sub, PI::kSlotBind, package, kind_model);
        }
        st8(sub + PI::kColourFlags, ld8(sub + PI::kColourFlags) | PI::kColourInUse);
        // Rows count from 0 and kinds from kFirstKind, hence the sum.
        c.icall_this(site(10), guest_addr::GameProgress_CountItem, guest_data::GameProgressRecord,
                     static_cast<uint32_t>(row) + KSL::kFirstKind);
        // White when at least one item of the kind is held, black when none is.
        progress_set_colour(sub, static_cast<int32_t>(c.g_eax) > 0 ? kKindCollectedColour : kKindMissingColour);
      }
    }
  }
  // The height of one row comes back on the floating-point stack, so it has to be popped before
  // any other floating-point work.
  c.icall_this(site(11), guest_addr::ScreenLayout_UnmapY, self + KSL::kLayoutBox, KSL::kRowHeight);
  const double unit = c.fpop();
  const double target =
      c.fprec(static_cast<double>(ldf32(self + KSL::kKeyframeY)) + c.fprec_mul(row, unit));
  const double y = ldf32(self + KSL::kBoxY);
  // Moves a fixed share of the remaining distance each frame, so the item slows as it nears the
  // row. With a factor of 0.25, a start of 0 and a target of 40, it goes to 10, then 17.5.
  const double eased =
      c.fprec(y + c.fprec(static_cast<double>(ldf32(guest_data::FollowEasingFactor)) * c.fprec(target - y)));
  stf32(self + KSL::kBoxY, static_cast<float>(eased));
  // The animation runs last, after the new y is stored, and its result becomes the step's own.
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenItem_Animate);
}
