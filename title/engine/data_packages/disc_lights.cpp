// The disc activity lights overlay and the registration of its four settings.
#include "title/engine/data_packages/disc_lights.h"

#include "runtime/core/guest.h"
#include "title/engine/core/renderer_base.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/platform.h"

namespace {

// Where the row of lights goes. Modes 1..5 pick the column and modes 3..7 the row from these
// tables; the others keep the left column and the top row. The eight modes run clockwise round
// the screen from the top-left corner: top-left, top-centre, top-right, right-middle,
// bottom-right, bottom-centre, bottom-left, left-middle.
enum class DiscLightsAlong { kNear, kCentre, kFar };
// First and last mode of each table; the first is subtracted to get the table index. Modes outside
// a range, including values above 7, take kNear for that axis.
constexpr uint32_t kDiscLightsColumnFirst = 1, kDiscLightsColumnLast = 5;
constexpr uint32_t kDiscLightsRowFirst = 3, kDiscLightsRowLast = 7;
// Mode 4 reads column[3] and row[1], both kFar, for the bottom-right corner. Mode 6 is past the
// column range, so it stays left, and row[3] puts it at the bottom.
constexpr DiscLightsAlong kDiscLightsColumn[5] = {DiscLightsAlong::kCentre, DiscLightsAlong::kFar,
                                                  DiscLightsAlong::kFar, DiscLightsAlong::kFar,
                                                  DiscLightsAlong::kCentre};
constexpr DiscLightsAlong kDiscLightsRow[5] = {DiscLightsAlong::kCentre, DiscLightsAlong::kFar,
                                               DiscLightsAlong::kFar, DiscLightsAlong::kFar,
                                               DiscLightsAlong::kCentre};

// The setting texts and their places in the record, in the order of registration.
struct DiscLightsNumberSetting {
  // The guest address of the label, the byte offset of the setting within DiscLights and its
  // highest allowed value.
  uint32_t text;
  uint32_t offset;
  uint32_t last;
};

// Fills a square's record. Positions and sizes are stored as 16-bit values, and the texture
// coordinates span 0 to 1 on both axes.
void disc_light_rect(uint32_t rect, uint32_t colour, int32_t x, int32_t y, int32_t size) {
  st32(rect + DiscLightRect::kColour, colour);
  st16(rect + DiscLightRect::kX, static_cast<uint16_t>(x));
  st16(rect + DiscLightRect::kY, static_cast<uint16_t>(y));
  st16(rect + DiscLightRect::kWidth, static_cast<uint16_t>(size));
  st16(rect + DiscLightRect::kHeight, static_cast<uint16_t>(size));
  // The float is copied as raw bits; the integer 0 stored for left and top has the same bits as
  // 0.0f.
  uint32_t one = ld32(guest_data::FloatOne);
  st32(rect + DiscLightRect::kLeft, 0);
  st32(rect + DiscLightRect::kTop, 0);
  st32(rect + DiscLightRect::kRight, one);
  st32(rect + DiscLightRect::kBottom, one);
}

}  // namespace

// (renderer): the four lights, each fading by one step per drawn frame.
GUEST_FUNCTION(0x1CEF00, DiscLights_Draw) {
  // The object arrives in ecx and the renderer as the one stack argument, so both exits must pop 4
  // bytes. While the overlay is disabled the fade counters stand still, since they are only
  // lowered in the drawing loop.
  uint32_t self = c.g_ecx;
  uint32_t renderer = c.arg(0);
  if (ld8(self + DiscLights::kEnabled) == 0) {
    c.ret(4);
    return;
  }
  // Without a sound queue (sound off) there is no current operation to ask for.
  uint32_t queue = ld32(guest_data::SoundQueueObject);
  if (queue != 0) {
    c.icall_this(site(1), guest_addr::SoundQueue_CopyOutputCode, queue);  // UpdateDiscLights
  }

  // For s = 0 the frame is 6, the square 4 and the step 10 pixels; for s = 7 they are 34, 32 and
  // 38.
  int32_t s = ld8(self + DiscLights::kSizeSetting);
  int32_t frame = DiscLights::kSizeScale * s + DiscLights::kFrameExtra;
  int32_t square = DiscLights::kSizeScale * s + DiscLights::kSquareExtra;
  int32_t step = DiscLights::kSizeScale * s + DiscLights::kStepExtra;
  int32_t row = static_cast<int32_t>(DiscLights::kLightCount) * step;
  int32_t width = lds32(renderer + DiscLightsRenderer::kScreenWidth);
  int32_t height = lds32(renderer + DiscLightsRenderer::kScreenHeight);
  uint32_t mode = ld8(self + DiscLights::kPositionMode);
  DiscLightsAlong column = mode >= kDiscLightsColumnFirst && mode <= kDiscLightsColumnLast
                               ? kDiscLightsColumn[mode - kDiscLightsColumnFirst]
                               : DiscLightsAlong::kNear;
  DiscLightsAlong line = mode >= kDiscLightsRowFirst && mode <= kDiscLightsRowLast
                             ? kDiscLightsRow[mode - kDiscLightsRowFirst]
                             : DiscLightsAlong::kNear;
  // The far column needs no explicit margin: the last step ends 4 pixels beyond its frame. With a
  // width of 640 and s = 0 the row starts at 600, the last frame at 630, and it ends at 636.
  int32_t x = column == DiscLightsAlong::kNear     ? DiscLights::kMargin
              : column == DiscLightsAlong::kCentre ? width / 2 - row / 2
                                                   : width - row;
  int32_t y = line == DiscLightsAlong::kNear     ? DiscLights::kMargin
              : line == DiscLightsAlong::kCentre ? height / 2 - step / 2
                                                 : height - frame - DiscLights::kMargin;

  c.vcall(site(2), renderer, DiscLightsRenderer::kSlotBeginQuads, 0u);
  c.vcall(site(3), renderer, DiscLightsRenderer::kSlotQuadState, 0u, 0u, 0u);
  // Widened to unsigned before the shift, so an alpha of 128 or more does not shift into the sign
  // bit of an int.
  uint32_t alpha = static_cast<uint32_t>(ld8(self + DiscLights::kAlpha)) << DiscLights::kAlphaShift;
  {
    // One record serves all the quads and is refilled before each draw. The inner block ends its
    // lifetime before the routine returns to its caller.
    GuestLocal rect(c, DiscLightRect::kSize, 4);
    for (uint32_t k = 0; k < DiscLights::kLightCount; ++k, x += step) {
      disc_light_rect(rect.addr(), DiscLights::kFrameColour | alpha, x, y, frame);
      c.vcall(site(4), renderer, DiscLightsRenderer::kSlotDrawQuad, rect.addr());

      uint32_t counter = self + DiscLights::kCounters + k;
      uint8_t count = ld8(counter);
      // Taken from the counter before it is lowered. With a factor of 1/8, a counter of 8 gives
      // full brightness and 4 gives half; at 0 the square is still drawn, in black.
      double brightness =
          c.fprec(static_cast<double>(count) * static_cast<double>(ldf32(guest_data::FloatEighth)));
      // The test keeps a counter at 0; lowering it further would wrap to 255 and light the square
      // again.
      if (count != 0) st8(counter, static_cast<uint8_t>(count - 1));
      uint32_t colour = alpha;
      for (uint32_t i = 0; i < DiscLights::kColourChannels; ++i) {
        uint32_t channel = self + DiscLights::kColours + k * DiscLights::kColourSize + 4 * i;
        // Crt_ftol takes its operand from the x87 stack and leaves the integer in eax, hence the
        // push just before the call.
        c.fpush(c.fprec(brightness * static_cast<double>(ldf32(channel))));
        c.icall(site(5), guest_addr::Crt_ftol);
        // Channel i fills byte i, so the three floats are in blue, green, red order. Half
        // brightness on (0, 200, 0) with alpha 0x80 gives 0x80006400. The mask keeps a large value
        // out of the neighbouring byte.
        colour |= (c.g_eax & 0xFFu) << (8 * i);
      }
      // Drawn after the frame so that it lies on top. One pixel in and two pixels smaller, it
      // leaves a one-pixel grey border on each side.
      disc_light_rect(rect.addr(), colour, x + 1, y + 1, square);
      c.vcall(site(6), renderer, DiscLightsRenderer::kSlotDrawQuad, rect.addr());
    }
  }
  c.ret(4);
}

// Registers the lights' settings under their group of the debug settings table.
GUEST_FUNCTION(0x1CEB50, PackageManager_RegisterDebugSettings) {
  uint32_t table = ld32(guest_data::NamedTableObject);
  // The group found here is left in eax and becomes the parent passed to the next call, so nothing
  // may run in between.
  c.icall_this(site(1), guest_addr::NamedTable_Find, table, guest_data::TextSettingsRootGroup, 1u);
  c.icall_this(site(2), guest_addr::NamedTable_AddGroup, table, guest_data::TextDiscLightsGroup,
               c.g_eax);  // NamedTable_BuildPath
  // Saved at once because the later calls overwrite eax. It is an index into the table's records,
  // and the registrations below use it as their parent.
  uint32_t group = c.g_eax;
  st16(ld32(table + NamedTable::kRecords) + group * NamedTable::kRecordSize +
           NamedTable::kRecordShown,
       1);
  c.icall_this(site(3), guest_addr::NamedTable_Register, table, guest_data::TextToolsMenu, group,
               NamedTable::kKindByte, guest_data::DiscLights + DiscLights::kEnabled);
  // eax still holds the entry that was just registered, the enable byte.
  c.icall_this(site(4), guest_addr::NamedTable_ResetEntry, table, c.g_eax, 1u);
  // Each of these settings is a single byte in DiscLights, which the upper limits of 7, 7 and 255
  // fit.
  const DiscLightsNumberSetting numbers[] = {
      {guest_data::TextDiscLightsPosition, DiscLights::kPositionMode,
       DiscLights::kPositionModeLast},
      {guest_data::TextUnitSection, DiscLights::kSizeSetting, DiscLights::kSizeSettingLast},
      {guest_data::TextDiscLightsAlpha, DiscLights::kAlpha, DiscLights::kAlphaLast},
  };
  for (const DiscLightsNumberSetting& n : numbers) {
    c.icall_this(site(5), guest_addr::NamedTable_Register, table, n.text, group,
                 DiscLights::kSettingNumber, guest_data::DiscLights + n.offset);
    // Applies to the entry just returned in eax. The range starts at 0, and for the position it
    // ends at 7, the last mode the placement tables cover.
    c.icall_this(site(6), guest_addr::SettingsTable_SetEntryRangeInt, table, c.g_eax, 0u, n.last,
                 1u, 1u);  // NamedTable_SetRange
  }
  c.ret(0);
}
