/*
 * Runs the sheet grid, cell numbering and reveal functions on sheet records written straight into
 * guest memory. Only the bit writer and the area lookup are faked, so a reveal passes through the
 * real cell lookup and cell numbering before its bit number lands in written_. The sheet table and
 * its count are shared guest state, so each test lays out its sheets before calling anything, and
 * clears written_ between reveals that it compares separately.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/game_state/small_object.h"
#include "title/game/screen_objects_2/map_panel.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_2.h"

namespace map_sheets_test {

constexpr uint32_t kPanel = 0x500000;
constexpr uint32_t kOut = 0x510000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kArea = 0x530000;
constexpr uint32_t kKeyA = 0x01000040;
constexpr uint32_t kOther = 0x01000041;

// The edges are listed left, top, right, bottom because sheets() writes them in that order from
// kXLeft on. Pictures can have cell sizes of 0, since the numbering and reveal loops skip them by
// kind before any division.
struct Sheet {
  uint32_t key_a;
  int32_t key_b;
  int32_t kind;
  float left, top, right, bottom;
  float cell_w, cell_d;
};

// Not checked against the count, so record(5) also gives a usable address just past the five
// sheets of the standard map.
uint32_t record(uint32_t i) { return guest_data::MapSheetTable + MapSheet::kSize * i; }

class MapSheetsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The 16 bytes popped are the four stack arguments, the third being the bit number. The flag
    // byte is read inside the callback because it lives in a local of the caller that is gone
    // after the return.
    write_ = &fake(guest_addr::BitStream_WriteBits, "WriteBits").pops(16).does([this](GuestContext&, const FakeCall& k) {
      EXPECT_EQ(k.ecx, guest_data::SaveBitStream);
      EXPECT_EQ(k.args[0], 1u);
      EXPECT_EQ(ld8(k.args[1]), 1u);
      EXPECT_EQ(k.args[3], 0u);
      written_.push_back(k.args[2]);
    });
  }
  // Records left by an earlier, longer list stay in memory; only the count hides them.
  void sheets(const std::vector<Sheet>& list) {
    st32(guest_data::MapSheetTableCount, static_cast<uint32_t>(list.size()));
    for (uint32_t i = 0; i < list.size(); ++i) {
      const Sheet& s = list[i];
      put_words(record(i), {s.key_a, static_cast<uint32_t>(s.key_b), static_cast<uint32_t>(s.kind), 0, 0});
      put_floats(record(i) + MapSheet::kXLeft, {s.left, s.top, s.right, s.bottom, 4.0f, 0.0f, s.cell_w, s.cell_d});
    }
  }
  // The map used by most tests: a picture, an 11 x 3 cell sheet, a picture, a 3 x 3 cell sheet of
  // the same area covering part of the first, and a cell sheet of another area.
  void standard_map() {
    // The cell sheets hold 11 x 3 = 33, 3 x 3 = 9 and 33 cells, so they start at numbers 0, 33 and
    // 42, and the total is 75.
    sheets({{kKeyA, -1, 0, 0, 50, 100, -25, 0, 0},
            {kKeyA, -1, 1, 0, 50, 100, -25, 10, 30},
            {kKeyA, 7, 2, 0, 50, 100, -25, 0, 0},
            {kKeyA, 7, 1, 80, 20, 100, 0, 10, 10},
            {kOther, -1, 1, 0, 50, 100, -25, 10, 30}});
  }
  std::vector<uint32_t> written_;
  FakeGuestFunction* write_ = nullptr;
};

TEST_F(MapSheetsTest, GridSizeCountsOneMoreThanTheWholeCells) {
  // In the last case 9.5 / 10 has no whole cell, giving 0 + 1 = 1 column, and 1 / 1 gives 1 + 1 =
  // 2 rows.
  struct Case {
    Sheet sheet;
    uint32_t columns, rows;
  } cases[] = {
      {{0, 0, 1, 0, 50, 100, -25, 10, 30}, 11, 3},  // exact width: the +1 column starts at xRight
      {{0, 0, 1, 100, -25, 0, 50, 10, 30}, 11, 3},  // edges given the other way round
      {{0, 0, 1, 0, 1, 9.5f, 0, 10, 1}, 1, 2},
  };
  for (const Case& k : cases) {
    sheets({k.sheet});
    EXPECT_EQ(call_this(MapSheet_GetGridSize, record(0), kOut, kOut + 4), 8);
    EXPECT_EQ(ld32(kOut), k.columns);
    EXPECT_EQ(ld32(kOut + 4), k.rows);
  }
}

TEST_F(MapSheetsTest, CellAtNumbersRowsFromTheBottom) {
  standard_map();
  // Rows are multiplied by the full column count, extra column included: (99.9, 49.9) gives 2 x 11
  // + 9 = 31, not 2 x 10 + 9.
  struct Case {
    float x, z;
    int32_t cell;
  } cases[] = {
      {0.0f, -25.0f, 0},    // the bottom-left corner is inside
      {15.0f, -25.0f, 1},
      {99.9f, 49.9f, 31},   // row 2, column 9 of 11
      {5.0f, 5.0f, 11},     // row 1 (z - bottom = 30 = one cell depth), column 0
      {100.0f, 0.0f, -1},   // on xRight: outside
      {50.0f, 50.0f, -1},   // on zTop: outside
      {-0.01f, 0.0f, -1},
      {50.0f, -25.5f, -1},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(call_this(MapSheet_CellAt, record(1), k.x, k.z), 8);
    EXPECT_EQ(static_cast<int32_t>(c.g_eax), k.cell) << k.x << ", " << k.z;
  }
}

TEST_F(MapSheetsTest, CellNumbersFollowTheCellSheetsInTableOrder) {
  standard_map();
  // A picture adds no cells but is still found by address, so it reports the sum reached so far:
  // 33 for record(2), the same as the cell sheet after it. Addresses that the counted records
  // don't include give -1.
  struct Case {
    uint32_t sheet;
    int32_t first;
  } cases[] = {{record(0), 0}, {record(1), 0}, {record(2), 33}, {record(3), 33}, {record(4), 42},
               {record(5), -1}, {kOut, -1}};
  for (const Case& k : cases) {
    EXPECT_EQ(call_std(MapSheet_FirstCellBit, k.sheet), 0);
    EXPECT_EQ(static_cast<int32_t>(c.g_eax), k.first) << std::hex << k.sheet;
  }
  EXPECT_EQ(call_std(MapSheets_CellCount), 0);
  EXPECT_EQ(c.g_eax, 75u);
  sheets({});
  call_std(MapSheets_CellCount);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(MapSheetsTest, RevealMarksEveryMatchingCellSheet) {
  standard_map();
  // A base of 1000 keeps the three parts of a bit number apart: 1000 + first cell of the sheet +
  // cell within the sheet, so 1000 + 33 + 0 = 1033 for sheet 3.
  st32(kPanel + MapPanel::kFirstCellBit, 1000);
  // (85, 5): cell 1 x 11 + 8 = 19 of sheet 1 and cell 0 of sheet 3 (key B 7).
  EXPECT_EQ(call_this(MapPanel_RevealCellAt, kPanel, 85.0f, 5.0f, kKeyA, 7u), 16);
  EXPECT_EQ(written_, (std::vector<uint32_t>{1019, 1033}));
  written_.clear();
  call_this(MapPanel_RevealCellAt, kPanel, 85.0f, 5.0f, kKeyA, 8u);  // sheet 3 is for key B 7
  EXPECT_EQ(written_, (std::vector<uint32_t>{1019}));
  written_.clear();
  call_this(MapPanel_RevealCellAt, kPanel, 0.0f, -25.0f, kOther, 0u);
  EXPECT_EQ(written_, (std::vector<uint32_t>{1042}));
  written_.clear();
  call_this(MapPanel_RevealCellAt, kPanel, 500.0f, 5.0f, kKeyA, 7u);  // outside every sheet
  EXPECT_TRUE(written_.empty());
  st32(kPanel + MapPanel::kFirstCellBit, 0x7FFFFFFF);  // nothing reserved yet
  call_this(MapPanel_RevealCellAt, kPanel, 85.0f, 5.0f, kKeyA, 7u);
  EXPECT_TRUE(written_.empty());
}

TEST_F(MapSheetsTest, RevealAtCharacterUsesTheCachedAreaAndThePosition) {
  standard_map();
  st32(kPanel + MapPanel::kFirstCellBit, 0);
  // The middle value is one the reveal must not use; taking it for z would put the point outside
  // both sheets.
  put_floats(kScene + MapCharacterScene::kX, {85.0f, 777.0f, 5.0f});
  st32(guest_data::ActiveCharacterSceneObject, kScene);
  st32(kArea + SmallObject::kPackageKey, kKeyA);
  st32(kArea + SmallObject::kSectionKey, 7);
  auto& at = fake(guest_addr::FindSmallObjectAtCharacter, "At").returns(kArea);
  struct Case {
    uint32_t character, panel;
    size_t writes;
  } cases[] = {{0, kPanel, 0}, {1, 0, 0}, {1, kPanel, 2}};
  for (const Case& k : cases) {
    written_.clear();
    st32(guest_data::ActiveCharacter, k.character);
    st32(guest_data::MapPanelObject, k.panel);
    EXPECT_EQ(call_std(MapPanel_RevealAtCharacter), 0);
    EXPECT_EQ(written_.size(), k.writes);
  }
  // One lookup over the three cases: without a character or a panel the function leaves before
  // asking for the area.
  EXPECT_EQ(at.count(), 1u);
  EXPECT_EQ(at.call(0).args[0], 0u);  // the cached answer
  EXPECT_EQ(written_, (std::vector<uint32_t>{19, 33}));
  at.returns(0);
  written_.clear();
  call_std(MapPanel_RevealAtCharacter);
  EXPECT_TRUE(written_.empty());
}

}  // namespace map_sheets_test
