/*
 * Runs the map panel's drawing and panning against faked guest functions and hand-written sheet
 * tables. The fixture lays out a panel, a target with a table of fake methods, one picture of 256
 * x 256 texels and the constants the code reads from guest memory. Tests add sheets with
 * put_sheet, change the panel's size through rect_, and then check call counts, arguments and the
 * order in the call log. Bind fails by default, so a test of the whole draw covers sheet selection
 * without drawing sheet contents; tests of single sheets call the functions below it directly.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/pad_manager.h"
#include "title/game/screen_objects_2/map_panel.h"
#include "title/game/screen_objects_2/screen_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_2.h"

namespace map_panel_draw_test {

// Guest addresses spaced far enough apart that the objects written here do not overlap.
constexpr uint32_t kPanel = 0x500000;
constexpr uint32_t kTarget = 0x510000;
constexpr uint32_t kTargetVtable = 0x511000;
constexpr uint32_t kPackage = 0x520000;
constexpr uint32_t kRecord = 0x521000;
constexpr uint32_t kImage = 0x522000;
// Differs from kPackage because the code has two package lookups. An expectation on this address
// shows that the result of SortedKeyTable_Find was passed on, and not that of FindMember36.
constexpr uint32_t kPackageObject = 0x523000;
constexpr uint32_t kPad = 0x530000;
constexpr uint32_t kKeyA = 0x01000040;

// One made-up function address for each method slot, so a test can fake a single virtual call:
// slot 43 is 0x600000 + 16 x 43 = 0x6002B0.
uint32_t slot_addr(uint32_t i) { return 0x600000 + 16 * i; }
uint32_t sheet(uint32_t i) { return guest_data::MapSheetTable + MapSheet::kSize * i; }

// Compared as a whole, so a failed expectation covers position and size together.
struct Rect {
  int32_t x, y, w, h;
  bool operator==(const Rect&) const = default;
};

// Reads four consecutive words in the order x, y, width, height, the same order the GetRect fake
// writes.
Rect rect_at(uint32_t a) {
  return {static_cast<int32_t>(ld32(a)), static_cast<int32_t>(ld32(a + 4)), static_cast<int32_t>(ld32(a + 8)),
          static_cast<int32_t>(ld32(a + 12))};
}

// Holds the fakes shared by the tests and the helpers that fill guest memory. SetUp registers
// defaults; a test that needs another result registers the same address again or changes the
// stored fake.
class MapPanelDrawTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The table must reach past slot 43, the one through which a sheet's quad is drawn.
    for (uint32_t i = 0; i < 45; ++i) st32(kTargetVtable + 4 * i, slot_addr(i));
    put_object(kTarget, kTargetVtable);
    // Zoom 2 and view (50, 50), which the expected positions in the tests below are worked out
    // from.
    put_floats(kPanel + MapPanel::kZoom, {2.0f, 50.0f, 0.0f, 50.0f, 0.0f});
    put_floats(guest_data::FloatHalf, {0.5f});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::FloatHundredth, {0.01f});
    put_floats(guest_data::FloatTen, {10.0f});
    // The opacity threshold for the cell dots.
    put_floats(guest_data::Float_30E270, {0.5f});
    st32(guest_data::AreaFlagTable + AreaFlagTable::kCurrentKeyA, kKeyA);
    st32(guest_data::AreaFlagTable + AreaFlagTable::kCurrentKeyB, 2);
    // Reads rect_ when it is called, so a test can resize the panel between two calls.
    fake(guest_addr::ScreenObject_GetRect, "GetRect").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      put_words(k.args[0], {static_cast<uint32_t>(rect_.x), static_cast<uint32_t>(rect_.y),
                            static_cast<uint32_t>(rect_.w), static_cast<uint32_t>(rect_.h)});
      g.g_eax = k.args[0];
    });
    // Adds 1 to the colour, so that a modulated colour can be told from a raw one: 0x80808080
    // becomes 0x80808081. It also checks that the panel's own tint is used.
    modulate_ = &fake(guest_addr::TintRamp_ModulateColour, "Modulate").pops(8).does([](GuestContext& g, const FakeCall& k) {
      EXPECT_EQ(k.ecx, kPanel + ScreenRecord::kTint);
      st32(k.args[0], k.args[1] + 1);
      g.g_eax = k.args[0];
    });
    // The rectangle is copied during the call, because the code rewrites the same guest words for
    // its second fill.
    fill_ = &fake(guest_addr::ScreenObject_FillRect, "Fill").pops(8).does([this](GuestContext&, const FakeCall& k) {
      fills_.push_back(rect_at(k.args[0]));
    });
    frame_ = &fake(guest_addr::ScreenObject_DrawFrame, "Frame").pops(32);
    shade_ = &fake(guest_addr::ScreenObject_DrawGradientFrame, "Shade").pops(32);
    // Zero makes MapPanel_DrawSheet stop at once, while the count still tells how many sheets
    // reached it.
    bind_ = &fake(guest_addr::ResourceHandle_Bind, "Bind").returns(0);
    assign_ = &fake(guest_addr::ResourceHandle_Assign, "Assign").pops(8);
    fake(guest_addr::TaskNode_UpdateChildren, "Children").pops(4);
    fake(guest_addr::MapPanel_DrawObjectMarkers, "Markers").pops(4);
    fake(guest_addr::MapPanel_DrawPlayerArrow, "Arrow").pops(4);
    fake(guest_addr::SortedKeyTable_Find, "Find").returns(kPackageObject);
    fake(guest_addr::SortedKeyTable_FindMember36, "Member36").pops(4).returns(kPackage);
    fake(guest_addr::Package_FindRecord196, "Record").pops(4).returns(kRecord);
    query_ = &fake(guest_addr::SceneObject_QueryPackageEntry, "Query").pops(16);
    put_words(kRecord + MapSheet::kRecordImage, {kImage});
    st16(kImage + MapSheet::kImageWidth, 256);
    st16(kImage + MapSheet::kImageHeight, 256);
  }
  // A sheet: key A/B, kind, then xLeft, zTop, xRight, zBottom and the four words after.
  void put_sheet(uint32_t i, uint32_t a, int32_t b, int32_t kind, std::initializer_list<float> floats,
                 uint32_t package = 0x01000099, uint32_t picture = 0x06000123) {
    // Relies on the five words standing at the start of a sheet in this order.
    put_words(sheet(i), {a, static_cast<uint32_t>(b), static_cast<uint32_t>(kind), package, picture});
    // The last four values depend on the kind: texel edges left, top, right, bottom for pictures,
    // and for cells the marker half size, an unused word here, the cell width and the cell depth.
    // A list of four leaves those words untouched.
    put_floats(sheet(i) + MapSheet::kXLeft, floats);
    // The count only grows here, so a test that wants a shorter table has to reset it first.
    if (i + 1 > ld32(guest_data::MapSheetTableCount)) st32(guest_data::MapSheetTableCount, i + 1);
  }
  Rect rect_{100, 50, 400, 300};
  std::vector<Rect> fills_;
  FakeGuestFunction* modulate_ = nullptr;
  FakeGuestFunction* fill_ = nullptr;
  FakeGuestFunction* frame_ = nullptr;
  FakeGuestFunction* shade_ = nullptr;
  FakeGuestFunction* bind_ = nullptr;
  FakeGuestFunction* assign_ = nullptr;
  FakeGuestFunction* query_ = nullptr;
};

TEST_F(MapPanelDrawTest, AnAreaWithoutSheetsShowsTheDefaultPictureAndMessage) {
  // Key B is -1, yet the sheet stays out because its key A differs by one from kKeyA.
  put_sheet(0, 0x01000041, -1, 0, {0, 0, 1, 1});  // another area
  auto& sprite = fake(guest_addr::SpriteQuad_Draw, "Sprite").pops(4).does([this](GuestContext&, const FakeCall& k) {
    uint32_t q = k.ecx;
    EXPECT_EQ(k.args[0], kTarget);
    // The neutral colour after the tint, since the fake added 1. The offsets here are plain
    // numbers, so a change in the quad's layout constants would show up.
    EXPECT_EQ(ld32(q), 0x80808081u);
    EXPECT_EQ(static_cast<int16_t>(ld16(q + 4)), 100);
    EXPECT_EQ(static_cast<int16_t>(ld16(q + 6)), 50);
    EXPECT_EQ(ld16(q + 8), 400u);
    EXPECT_EQ(ld16(q + 10), 300u);
    EXPECT_EQ(floats_at(q + 12, 4), (std::vector<float>{0, 0, 1, 1}));
    EXPECT_EQ(ld32(q + 28), 0x0600006Du);
    EXPECT_EQ(ld32(q + 32), 0x010000BCu);
    EXPECT_EQ(ld32(q + 36), kPackageObject);
  });
  auto& style = fake(guest_addr::TextRenderer_BeginPrint, "Style").pops(20);
  auto& text = fake(guest_addr::TextRenderer_PrintTextById, "Text").pops(4).does([](GuestContext&, const FakeCall&) {
    // Checked inside the fake because the box has to be in the target at the moment the text is
    // printed.
    EXPECT_EQ(rect_at(kTarget + 988), (Rect{100, 50, 400, 300}));
  });
  EXPECT_EQ(call_this(MapPanel_Draw, kPanel, kTarget), 4);
  // An unframed panel makes one fill, over its full rectangle.
  EXPECT_EQ(fills_, (std::vector<Rect>{{100, 50, 400, 300}}));
  EXPECT_EQ(fill_->call(0).args[1], 0x80000001u);
  EXPECT_EQ(sprite.count(), 1u);
  EXPECT_EQ(style.call(0).args[0], 0x01000028u);
  EXPECT_EQ(style.call(0).args[1], 0x07000001u);
  EXPECT_EQ(style.call(0).args[2], 0x80808081u);
  EXPECT_EQ(style.call(0).arg_f32(3), 1.0f);
  EXPECT_EQ(style.call(0).args[4], 4u);
  EXPECT_EQ(text.call(0).args[0], 0x28000880u);
  // The only sheet is of another area, so MapPanel_DrawSheet is not reached.
  EXPECT_EQ(bind_->count(), 0u);
  const std::vector<uint32_t> shade_args(shade_->call(0).args, shade_->call(0).args + 8);
  EXPECT_EQ(shade_args, (std::vector<uint32_t>{100, 50, 400, 300, 0x80000001u, 0, 16, 15}));
  EXPECT_EQ(assign_->call(0).ecx, kPanel + 768);
  EXPECT_EQ(assign_->call(0).args[0], 0x010000BCu);
  EXPECT_EQ(assign_->call(0).args[1], 0x0600006Du);
  // The order of the end of a draw: edge shading, choice of the base picture, then the children.
  EXPECT_EQ(call_log().last(3), (std::vector<std::string>{"Shade", "Assign", "Children"}));
  for (const std::string& name : call_log()) EXPECT_TRUE(name != "Markers" && name != "Arrow");
}

TEST_F(MapPanelDrawTest, AFramedPanelDrawsItsAreasSheetsAndMarkers) {
  st32(kPanel + ScreenRecord::kScreenFlags, MapPanel::kFramed);
  put_sheet(0, kKeyA, 2, 1, {0, 0, 1, 1});
  // A kind-0 sheet that stands before the other two; it would become the base picture if key B
  // were ignored.
  put_sheet(1, kKeyA, 3, 0, {0, 0, 1, 1}, 0x01000077, 0x06000077);  // another key B
  put_sheet(2, kKeyA, -1, 0, {0, 0, 1, 1}, 0x01000088, 0x06000088);
  put_sheet(3, kKeyA, 2, 0, {0, 0, 1, 1}, 0x01000099, 0x06000099);
  EXPECT_EQ(call_this(MapPanel_Draw, kPanel, kTarget), 4);
  const std::vector<uint32_t> frame_args(frame_->call(0).args, frame_->call(0).args + 8);
  // The frame is inset by 16: 100 + 16 = 116 and 400 - 32 = 368. Its colour has no 1 added, so it
  // is passed without the tint.
  EXPECT_EQ(frame_args, (std::vector<uint32_t>{116, 66, 368, 268, 1, 0, 0x80808080u, 0}));
  // Insets of 4 and then 8, both measured from the outer rectangle: 400 - 8 = 392 and 400 - 16 =
  // 384.
  EXPECT_EQ(fills_, (std::vector<Rect>{{104, 54, 392, 292}, {108, 58, 384, 284}}));
  EXPECT_EQ(bind_->count(), 3u);  // sheets 0, 2 and 3
  std::vector<std::string> log = call_log();
  // Gives the first position of a name in the log. A missing name gives the log's length, so it
  // cannot pass as the earlier of two.
  auto pos = [&](const std::string& n) { return std::find(log.begin(), log.end(), n) - log.begin(); };
  EXPECT_LT(pos("Markers"), pos("Arrow"));
  EXPECT_LT(pos("Arrow"), pos("Shade"));
  // The shading follows the map area, whose left edge is 100 + 8 and whose height is 300 - 16.
  EXPECT_EQ(shade_->call(0).args[0], 108u);
  EXPECT_EQ(shade_->call(0).args[3], 284u);
  // The base picture: the first kind-0 sheet of the area (sheet 2).
  EXPECT_EQ(assign_->call(0).args[0], 0x01000088u);
  // Sheet 3 matches key B exactly, but sheet 2 with its -1 comes first in the table.
  EXPECT_EQ(assign_->call(0).args[1], 0x06000088u);
}

TEST_F(MapPanelDrawTest, BasePictureSkipsOtherKindsAndFallsBackToTheDefault) {
  struct Case {
    std::vector<std::pair<int32_t, int32_t>> sheets;  // (key B, kind) of the current area's sheets
    uint32_t package, picture;
  };
  // The keys written below end in the sheet's index, so an expected package ending in 102 means
  // that sheet 2 was chosen.
  const Case cases[] = {
      {{{2, 1}, {2, 2}}, 0x010000BCu, 0x0600006Du},          // only cell and picture sheets: default
      {{{2, 2}, {-1, 1}, {2, 0}}, 0x01000102u, 0x06000102u},  // the kind-0 sheet after the others
      {{{7, 0}, {2, 0}}, 0x01000101u, 0x06000101u},          // another key B is passed over
  };
  for (const Case& k : cases) {
    // Empties the table, as the previous case may have had more sheets than this one.
    st32(guest_data::MapSheetTableCount, 0);
    for (uint32_t i = 0; i < k.sheets.size(); ++i) {
      put_sheet(i, kKeyA, k.sheets[i].first, k.sheets[i].second, {0, 0, 1, 1}, 0x01000100 + i, 0x06000100 + i);
    }
    // Drops the calls of the previous case so that call 0 belongs to this one.
    assign_->clear();
    EXPECT_EQ(call_this(MapPanel_SelectBasePicture, kPanel), 0);
    ASSERT_EQ(assign_->count(), 1u);
    EXPECT_EQ(assign_->call(0).ecx, kPanel + 768);
    EXPECT_EQ(assign_->call(0).args[0], k.package);
    EXPECT_EQ(assign_->call(0).args[1], k.picture);
  }
}

TEST_F(MapPanelDrawTest, SheetsDrawByKindOnceTheBasePictureIsBound) {
  put_sheet(0, kKeyA, 2, 1, {0, 0, 1, 1});
  put_sheet(1, kKeyA, 2, 2, {0, 10, 10, 0, 0, 0, 10, 10});
  put_sheet(2, kKeyA, 2, 3, {0, 10, 10, 0, 0, 0, 10, 10});
  st32(kPanel + MapPanel::kFirstCellBit, 0x7FFFFFFF);  // the grid then stops at once
  auto& factor = fake(guest_addr::TintRamp_GetFactor, "Factor").pops(4).returns_st0(0.5);
  // With no package found, the picture and the grid both stop after this one lookup. Its count
  // therefore tells whether either drawing was entered.
  auto& member = fake(guest_addr::SortedKeyTable_FindMember36, "Member36").pops(4).returns(0);
  EXPECT_EQ(call_this(MapPanel_DrawSheet, kPanel, sheet(1), kTarget, 1u, 2u, 3u, 4u), 24);
  // The opacity is asked for only after a successful bind, and only for cell sheets.
  EXPECT_EQ(factor.count(), 0u);
  EXPECT_EQ(member.count(), 0u);  // not bound yet: nothing
  bind_->returns(1);
  EXPECT_EQ(call_this(MapPanel_DrawSheet, kPanel, sheet(1), kTarget, 1u, 2u, 3u, 4u), 24);
  EXPECT_EQ(member.count(), 1u);  // the picture
  EXPECT_EQ(call_this(MapPanel_DrawSheet, kPanel, sheet(2), kTarget, 1u, 2u, 3u, 4u), 24);
  EXPECT_EQ(member.count(), 1u);  // kind 3: nothing
  // Cells: only above the opacity threshold (0.5 is not).
  st32(kPanel + MapPanel::kFirstCellBit, 0);
  EXPECT_EQ(call_this(MapPanel_DrawSheet, kPanel, sheet(0), kTarget, 1u, 2u, 3u, 4u), 24);
  EXPECT_EQ(factor.call(0).ecx, kPanel + ScreenRecord::kTint);
  EXPECT_EQ(factor.call(0).args[0], 3u);
  EXPECT_EQ(member.count(), 1u);
  // Just above the threshold, so the grid is entered and makes its lookup.
  factor.returns_st0(0.51);
  EXPECT_EQ(call_this(MapPanel_DrawSheet, kPanel, sheet(0), kTarget, 1u, 2u, 3u, 4u), 24);
  EXPECT_EQ(member.count(), 2u);
}

TEST_F(MapPanelDrawTest, SheetPicturesArePlacedThroughTheViewTransform) {
  // World 0..100 x 0..100 at texels 0..200 of a 256 x 256 picture: the whole picture covers
  // x 0..128 and z -28..100.
  put_sheet(0, kKeyA, 2, 2, {0, 100, 100, 0, 0, 0, 200, 200});
  // Zero stands for a visible quad, so the drawing goes on.
  auto& clip = fake(guest_addr::ScreenSpriteRect_Clip, "Clip").returns(0);
  auto& draw = fake(slot_addr(43), "DrawQuad").pops(4);
  EXPECT_EQ(call_this(MapPanel_DrawSheetPicture, kPanel, sheet(0), kTarget, 100u, 50u, 400u, 300u), 24);
  // Centre (300, 200), zoom 2, view (50, 50).
  EXPECT_EQ(clip.call(0).args[1], kPanel + 588);
  EXPECT_EQ(rect_at(clip.call(0).args[0]), (Rect{100, 50, 400, 300}));
  // Left is 300 + (0 - 50) x 2 = 200, and right is 300 + (128 - 50) x 2 = 456.
  EXPECT_EQ(clip.call(0).arg_f32(2), 200.0f);
  EXPECT_EQ(clip.call(0).arg_f32(3), 456.0f);
  // Top is 200 - (100 - 50) x 2 = 100, and bottom is 200 - (-28 - 50) x 2 = 356.
  EXPECT_EQ(clip.call(0).arg_f32(4), 100.0f);
  EXPECT_EQ(clip.call(0).arg_f32(5), 356.0f);
  // Once before the clip and once more before the quad is drawn.
  EXPECT_EQ(query_->count(), 2u);
  EXPECT_EQ(query_->call(0).ecx, kTarget);
  EXPECT_EQ(query_->call(0).args[0], kPackageObject);
  EXPECT_EQ(query_->call(0).args[1], 0x06000123u);
  EXPECT_EQ(ld32(kPanel + 588), 0x80808081u);
  EXPECT_EQ(draw.call(0).args[0], kPanel + 588);
  // Wholly outside: selected once, not drawn.
  clip.returns(1);
  call_this(MapPanel_DrawSheetPicture, kPanel, sheet(0), kTarget, 100u, 50u, 400u, 300u);
  // One more than before, the selection made ahead of the clip.
  EXPECT_EQ(query_->count(), 3u);
  EXPECT_EQ(draw.count(), 1u);
  // Without the record nothing at all.
  fake(guest_addr::Package_FindRecord196, "Record").pops(4).returns(0);
  call_this(MapPanel_DrawSheetPicture, kPanel, sheet(0), kTarget, 100u, 50u, 400u, 300u);
  // Both counts stay as they were, because the missing record ends the call before the selection
  // and the clip.
  EXPECT_EQ(query_->count(), 3u);
  EXPECT_EQ(clip.count(), 2u);
}

TEST_F(MapPanelDrawTest, CellGridDotsTheRevealedCells) {
  // Cells of 4 x 6 from the corner (0, 10), with a marker half size of 7.5.
  put_sheet(0, kKeyA, 2, 1, {0, 99, 99, 10, 7.5f, 0, 4, 6});
  st32(kPanel + MapPanel::kFirstCellBit, 100);
  fake(guest_addr::MapSheet_GetGridSize, "Grid").pops(8).does([](GuestContext&, const FakeCall& k) {
    // Three columns and two rows, so swapping the two would move the second dot.
    st32(k.args[0], 3);
    st32(k.args[1], 2);
  });
  fake(guest_addr::MapSheet_FirstCellBit, "First").returns(5);
  std::vector<uint32_t> read;
  fake(guest_addr::BitStream_ReadBits, "Read").pops(16).does([&](GuestContext&, const FakeCall& k) {
    EXPECT_EQ(k.ecx, guest_data::SaveBitStream);
    EXPECT_EQ(k.args[0], 1u);
    read.push_back(k.args[2]);
    // Bits 105 and 109 are the first and the fifth of the grid. The others leave the byte alone,
    // which relies on the code clearing it before the read.
    if (k.args[2] == 105 || k.args[2] == 109) st8(k.args[1], 1);
  });
  auto& dot = fake(guest_addr::MapPanel_DrawClippedMarker, "Dot").pops(20);
  EXPECT_EQ(call_this(MapPanel_DrawCellGrid, kPanel, sheet(0), kTarget, 1u, 2u, 3u, 4u), 24);
  // The panel's 100 plus the sheet's 5 starts the run, and hidden cells use up a bit as well.
  EXPECT_EQ(read, (std::vector<uint32_t>{105, 106, 107, 108, 109, 110}));
  ASSERT_EQ(dot.count(), 2u);
  // Row 0 column 0 and row 1 column 1: centres (2, 13) and (6, 19).
  EXPECT_EQ(dot.call(0).arg_f32(0), 2.0f);
  EXPECT_EQ(dot.call(0).arg_f32(1), 13.0f);
  // Column 1 is centred at 4 + 2 = 6, and row 1 at 10 + 6 + 3 = 19.
  EXPECT_EQ(dot.call(1).arg_f32(0), 6.0f);
  EXPECT_EQ(dot.call(1).arg_f32(1), 19.0f);
  EXPECT_EQ(dot.call(0).args[2], 0x80808080u);
  EXPECT_EQ(dot.call(0).arg_f32(3), 7.5f);
  EXPECT_EQ(dot.call(0).args[4], kTarget);
  EXPECT_EQ(dot.call(0).ecx, kPanel);
  // One selection covers both dots.
  EXPECT_EQ(query_->count(), 1u);
  // No cells reserved, or no dot picture: nothing.
  st32(kPanel + MapPanel::kFirstCellBit, 0x7FFFFFFF);
  call_this(MapPanel_DrawCellGrid, kPanel, sheet(0), kTarget, 1u, 2u, 3u, 4u);
  st32(kPanel + MapPanel::kFirstCellBit, 100);
  fake(guest_addr::Package_FindRecord196, "Record").pops(4).returns(0);
  call_this(MapPanel_DrawCellGrid, kPanel, sheet(0), kTarget, 1u, 2u, 3u, 4u);
  // Neither of the two calls read a bit or selected a picture.
  EXPECT_EQ(read.size(), 6u);
  EXPECT_EQ(query_->count(), 1u);
}

TEST_F(MapPanelDrawTest, PanningMovesByTheStickAndClampsToTheBasePicture) {
  st32(guest_data::ItemModeCounter, 0x1234);
  st32(guest_data::PadManagerObject, kPad);
  // The second pad, so its stick values are written one record further on.
  st8(guest_data::ActivePadIndex, 1);
  uint32_t stick = kPad + PadManagerBase::kAnalog + PadAnalogRecord::kSize;
  // The second value equals the dead zone exactly, which must not pan.
  put_floats(stick, {0.5f, 0.01f});
  // The table has no sheets yet, so the moves are checked without any clamping.
  EXPECT_EQ(call_this(MapPanel_StepPan, kPanel), 0);
  EXPECT_EQ(ld32(guest_data::ScreenInputStamp), 0x1234u);
  EXPECT_EQ(ldf32(kPanel + MapPanel::kViewX), 52.5f);  // 0.5 x 10 / 2
  EXPECT_EQ(ldf32(kPanel + MapPanel::kViewZ), 50.0f);  // at the dead zone: no pan
  put_floats(stick, {-0.01f, -0.25f});
  call_this(MapPanel_StepPan, kPanel);
  EXPECT_EQ(ldf32(kPanel + MapPanel::kViewX), 52.5f);
  // -0.25 x 10 / 2 is -1.25, and taking it from 50 gives 51.25.
  EXPECT_EQ(ldf32(kPanel + MapPanel::kViewZ), 51.25f);
  // The base picture covers x 0..128, z -28..100; the panel of 40 x 30 pixels at zoom 2 shows
  // 20 x 15 world units: the view stays within x 10..118 and z -20.5..92.5.
  put_sheet(0, kKeyA, 2, 0, {0, 100, 100, 0, 0, 0, 200, 200});
  rect_ = {0, 0, 40, 30};
  // A stick at rest, so that just the clamp can change the view.
  put_floats(stick, {0, 0});
  struct Case {
    float x, z, want_x, want_z;
  } cases[] = {{5, -100, 10, -20.5f}, {200, 50, 118, 50}, {60, 95, 60, 92.5f}};
  for (const Case& k : cases) {
    stf32(kPanel + MapPanel::kViewX, k.x);
    stf32(kPanel + MapPanel::kViewZ, k.z);
    call_this(MapPanel_StepPan, kPanel);
    EXPECT_EQ(ldf32(kPanel + MapPanel::kViewX), k.want_x);
    EXPECT_EQ(ldf32(kPanel + MapPanel::kViewZ), k.want_z);
  }
  // A picture narrower than the panel: the maximum wins.
  rect_ = {0, 0, 400, 300};
  stf32(kPanel + MapPanel::kViewX, 50);
  call_this(MapPanel_StepPan, kPanel);
  EXPECT_EQ(ldf32(kPanel + MapPanel::kViewX), 28.0f);  // 128 - 100 (less than 0 + 100)
}

// A base sheet of world x 0.1..99.7 at texels 0.7..150.7 of a 256-texel picture: the ratio and
// the picture's left edge 0.1 - 0.7 x ratio stay on the x87 stack into the clamp's minimum
// left + 10 (half of 40 pixels at zoom 2). Expected bits with each step rounded once by the
// control word, worked out apart with exact fractions; the ratio and the edge rounded to floats
// give 0x411A29C8 at 0x037F.
TEST_F(MapPanelDrawTest, PanClampTakesThePictureEdgeAtBothPrecisions) {
  st32(guest_data::PadManagerObject, kPad);
  // Values with no exact binary form, so that the rounding of each step can reach the last bit.
  put_sheet(0, kKeyA, 2, 0, {0.1f, 100.1f, 99.7f, 0.3f, 0.7f, 0.7f, 150.7f, 200.3f});
  rect_ = {0, 0, 40, 30};
  const struct {
    uint16_t cw;
    uint32_t x;
  } cases[] = {{0x037F, 0x411A29C7}, {0x007F, 0x411A29C8}};
  // Control word 0x037F selects the x87's 64-bit significand and 0x007F its 24-bit one. The two
  // results differ by one unit in the last place of the float.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    // View x 0 lies below the minimum of about 9.635, so the clamp stores that minimum. View z 0
    // lies within its limits and must stay.
    put_floats(kPanel + MapPanel::kViewX, {0.0f, 0.0f, 0.0f});
    call_this(MapPanel_StepPan, kPanel);
    EXPECT_EQ(ld32(kPanel + MapPanel::kViewX), k.x);
    EXPECT_EQ(ldf32(kPanel + MapPanel::kViewZ), 0.0f);
  }
}

}  // namespace map_panel_draw_test
