/*
 * Runs ScreenObject_DrawFrame against a simulated target and sprite package, then checks which
 * sprites it draws, in what order, and with what rectangles and repeat counts. The fixture writes
 * a sprite set of IDs into guest memory and installs fakes that resolve each ID to a record,
 * remember the last bound record and tile flag, and pair them with the next draw call in a list.
 * Tests change the sprites, the package or a constant first, call the draw helper, and read that
 * list by index, so the drawing order is part of what they check.
 */
#include <map>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_2.h"

namespace framed_panel_test {

constexpr uint32_t kTarget = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kBegin = 0x5F0000, kBind = 0x5F0010, kDraw = 0x5F0020;
constexpr uint32_t kFile = 0x510000, kPackage = 0x511000;
constexpr uint32_t kSet = 0x520000;
constexpr uint32_t kRecords = 0x530000;  // record i at +0x100 i, its image at +0x80

struct Drawn {
  uint32_t slot;  // offset in the sprite set
  uint32_t tile;
  int x, y, w, h;
  float u1, v1;
  uint32_t colour;
};

// A draw call carries no sprite, only a quad, so bound_ and tile_ hold the state of the latest
// bind until the draw fake reads them. This works only while each bind comes before its own draw.
class FramedPanelTest : public GuestTest {
 protected:
  std::map<uint32_t, uint32_t> record_of_id_;
  std::map<uint32_t, uint32_t> slot_of_record_;
  std::vector<Drawn> drawn_;
  uint32_t bound_ = 0, tile_ = 0;
  FakeGuestFunction* find_ = nullptr;
  FakeGuestFunction* begin_ = nullptr;

  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatQuarter, 0.25f);
    // The table is 44 words long because the highest slot used is 43. The other slots stay zero,
    // so only begin, bind and draw have an address.
    guest_fill32(kVtable, 0, 44);
    st32(kVtable + 4 * 38, kBegin);
    st32(kVtable + 4 * 39, kBind);
    st32(kVtable + 4 * 43, kDraw);
    put_object(kTarget, kVtable);
    // The package is reached in two steps: the table lookup answers kFile, and the word at +36 of
    // that holds the package. Clearing that word simulates a package that is not loaded.
    fake(guest_addr::SortedKeyTable_Find, "Find").returns(kFile);
    st32(kFile + 36, kPackage);
    find_ = &fake(guest_addr::Package_FindRecord196, "FindRecord").pops(4).does(
        [this](GuestContext& g, const FakeCall& k) {
          EXPECT_EQ(k.ecx, kPackage);
          auto it = record_of_id_.find(k.args[0]);
          // Zero stands for a sprite that the package does not have, which is what remove() relies
          // on.
          g.g_eax = it == record_of_id_.end() ? 0 : it->second;
        });
    begin_ = &fake(kBegin, "begin").pops(4);
    fake(kBind, "bind").pops(12).does([this](GuestContext&, const FakeCall& k) {
      bound_ = k.args[0];
      tile_ = k.args[2];
      EXPECT_EQ(k.args[1], 0u);
    });
    fake(kDraw, "draw").pops(4).does([this](GuestContext&, const FakeCall& k) {
      uint32_t q = k.args[0];
      // Position is read as signed 16-bit and size as unsigned, so a quad placed left of or above
      // the origin keeps its negative coordinates.
      drawn_.push_back({slot_of_record_[bound_], tile_, static_cast<int16_t>(ld16(q + 4)),
                        static_cast<int16_t>(ld16(q + 6)), ld16(q + 8), ld16(q + 10),
                        ldf32(q + 20), ldf32(q + 24), ld32(q)});
      // Texture coordinates start at zero, so u1 and v1 can be read directly as the number of
      // repeats.
      EXPECT_EQ(ldf32(q + 12), 0.0f);
      EXPECT_EQ(ldf32(q + 16), 0.0f);
    });
    // Every sprite: ID 0x06000100 + slot; corner images 16 x 12, edges 8 x 6, ornaments 40 x 10.
    for (uint32_t slot = 0; slot < 56; slot += 4) {
      uint32_t w = 8, h = 6;
      if (slot == 4 || slot == 12 || slot == 20 || slot == 28 || slot == 40 || slot == 48) w = 16, h = 12;
      if (slot == 44 || slot == 52) w = 40, h = 10;
      sprite(slot, w, h);
    }
  }
  void sprite(uint32_t slot, uint32_t w, uint32_t h) {
    uint32_t id = 0x06000100u + slot;
    uint32_t rec = kRecords + 0x100 * (slot / 4);
    st32(kSet + slot, id);
    st32(rec + 16, rec + 0x80);
    st16(rec + 0x80 + 16, static_cast<uint16_t>(w));
    st16(rec + 0x80 + 18, static_cast<uint16_t>(h));
    record_of_id_[id] = rec;
    slot_of_record_[rec] = slot;
  }
  // Only the lookup entry goes; the ID stays in the sprite set, so the code under test still asks
  // for it and gets zero. Calling sprite() again restores it.
  void remove(uint32_t slot) { record_of_id_.erase(0x06000100u + slot); }
  std::vector<uint32_t> slots() const {
    std::vector<uint32_t> out;
    for (const auto& d : drawn_) out.push_back(d.slot);
    return out;
  }
  void draw(int x, int y, int w, int h, uint32_t expand, uint32_t mode, uint32_t set = kSet) {
    // The draws and the lookups start afresh with each call, but begin_ keeps counting through the
    // whole test.
    drawn_.clear();
    find_->clear();
    // The expected 32 is the size of the eight stack arguments, x to set, at four bytes each.
    EXPECT_EQ(call_this(ScreenObject_DrawFrame, kTarget, static_cast<uint32_t>(x),
                        static_cast<uint32_t>(y), static_cast<uint32_t>(w), static_cast<uint32_t>(h),
                        expand, mode, 0x80808080u, set),
              32);
  }
};

TEST_F(FramedPanelTest, ModeZeroDrawsTheWholeBorder) {
  draw(100, 50, 200, 120, 0, 0);
  EXPECT_EQ(find_->count(), 10u);
  EXPECT_EQ(begin_->count(), 1u);
  EXPECT_EQ(begin_->call(0).args[0], 0u);
  ASSERT_EQ(slots(), (std::vector<uint32_t>{4, 8, 12, 20, 28, 24, 32, 16, 0}));
  const Drawn& tl = drawn_[0];
  EXPECT_EQ((std::vector<int>{tl.x, tl.y, tl.w, tl.h}), (std::vector<int>{100, 50, 16, 12}));
  EXPECT_EQ(tl.tile, 0u);
  EXPECT_EQ(tl.colour, 0x80808080u);
  const Drawn& top = drawn_[1];  // width 200 - 32 = 168 over 8: 21 tiles; height kept from +4
  EXPECT_EQ((std::vector<int>{top.x, top.y, top.w, top.h}), (std::vector<int>{116, 50, 168, 12}));
  EXPECT_EQ(top.u1, 21.0f);
  EXPECT_EQ(top.v1, 1.0f);
  EXPECT_EQ(top.tile, 1u);
  const Drawn& tr = drawn_[2];
  EXPECT_EQ((std::vector<int>{tr.x, tr.y, tr.w, tr.h}), (std::vector<int>{284, 50, 16, 12}));
  EXPECT_EQ(tr.u1, 1.0f);
  const Drawn& br = drawn_[3];
  // The far corner is placed back from the outer edges: 100 + 200 - 16 = 284 and 50 + 120 - 12 =
  // 158.
  EXPECT_EQ((std::vector<int>{br.x, br.y}), (std::vector<int>{284, 158}));
  const Drawn& bottom = drawn_[5];
  EXPECT_EQ((std::vector<int>{bottom.x, bottom.y, bottom.w, bottom.h}), (std::vector<int>{116, 158, 168, 12}));
  const Drawn& left = drawn_[6];  // height 120 - 24 = 96 over 6: 16 tiles, vertical
  EXPECT_EQ((std::vector<int>{left.x, left.y, left.w, left.h}), (std::vector<int>{100, 62, 16, 96}));
  EXPECT_EQ(left.u1, 1.0f);
  EXPECT_EQ(left.v1, 16.0f);
  const Drawn& right = drawn_[7];
  EXPECT_EQ((std::vector<int>{right.x, right.y}), (std::vector<int>{284, 62}));
  const Drawn& centre = drawn_[8];
  EXPECT_EQ((std::vector<int>{centre.x, centre.y, centre.w, centre.h}), (std::vector<int>{116, 62, 168, 96}));
  // The centre is stretched, not repeated: one copy of its 8 x 6 image covers 168 x 96.
  EXPECT_EQ(centre.u1, 1.0f);
  EXPECT_EQ(centre.v1, 1.0f);
  EXPECT_EQ(centre.tile, 0u);
}

TEST_F(FramedPanelTest, ExpandTreatsTheRectangleAsTheInnerArea) {
  draw(116, 62, 168, 96, 0x100, 0);  // only the low byte counts: not expanded
  EXPECT_EQ(drawn_[0].x, 116);
  // The border grows outwards by one corner image: 116 - 16 = 100 and 62 - 12 = 50, while the
  // centre keeps the 168 x 96 passed in.
  draw(116, 62, 168, 96, 1, 0);
  EXPECT_EQ(drawn_[0].x, 100);
  EXPECT_EQ(drawn_[0].y, 50);
  EXPECT_EQ(drawn_[8].w, 168);
  EXPECT_EQ(drawn_[8].h, 96);
}

TEST_F(FramedPanelTest, OtherModesDrawNoTopRow) {
  draw(0, 0, 64, 48, 0, 3);
  EXPECT_EQ(find_->count(), 7u);
  EXPECT_EQ(slots(), (std::vector<uint32_t>{20, 28, 24, 32, 16, 0}));
}

TEST_F(FramedPanelTest, ModeOnePlacesTheOrnamentAfterAQuarter) {
  // free = 168 - 40 = 128, left = 32, right = 96.
  draw(100, 50, 200, 120, 0, 1);
  EXPECT_EQ(find_->count(), 13u);
  ASSERT_EQ(slots(), (std::vector<uint32_t>{40, 12, 36, 52, 8, 20, 28, 24, 32, 16, 0}));
  EXPECT_EQ((std::vector<int>{drawn_[0].x, drawn_[0].w, drawn_[0].h}), (std::vector<int>{100, 16, 12}));
  EXPECT_EQ((std::vector<int>{drawn_[1].x, drawn_[1].w}), (std::vector<int>{284, 16}));
  EXPECT_EQ((std::vector<int>{drawn_[2].x, drawn_[2].w, drawn_[2].h}), (std::vector<int>{116, 32, 6}));
  EXPECT_EQ(drawn_[2].u1, 4.0f);
  EXPECT_EQ((std::vector<int>{drawn_[3].x, drawn_[3].w, drawn_[3].h}), (std::vector<int>{148, 40, 10}));
  // The longer piece takes the ornament's height of 10, not its own 6, and starts where the
  // ornament ends: 148 + 40 = 188. It repeats 96 / 8 = 12 times.
  EXPECT_EQ((std::vector<int>{drawn_[4].x, drawn_[4].w, drawn_[4].h}), (std::vector<int>{188, 96, 10}));
  EXPECT_EQ(drawn_[4].u1, 12.0f);
  // Without the ornament: the quarter and the rest of the whole inner width.
  remove(52);
  // With no ornament width to subtract, the quarter is 168 / 4 = 42, and the remaining 126 starts
  // at 116 + 42 = 158.
  draw(100, 50, 200, 120, 0, 1);
  ASSERT_EQ(slots(), (std::vector<uint32_t>{40, 12, 36, 8, 20, 28, 24, 32, 16, 0}));
  EXPECT_EQ((std::vector<int>{drawn_[2].x, drawn_[2].w}), (std::vector<int>{116, 42}));
  EXPECT_EQ((std::vector<int>{drawn_[3].x, drawn_[3].w}), (std::vector<int>{158, 126}));
}

TEST_F(FramedPanelTest, ModeTwoMirrorsIt) {
  draw(100, 50, 200, 120, 0, 2);
  EXPECT_EQ(find_->count(), 13u);
  ASSERT_EQ(slots(), (std::vector<uint32_t>{4, 48, 8, 44, 36, 20, 28, 24, 32, 16, 0}));
  // The long piece now comes first: 116 + 96 = 212 starts the ornament, and 212 + 40 = 252 starts
  // the short piece, which ends at the right corner, 284.
  EXPECT_EQ((std::vector<int>{drawn_[2].x, drawn_[2].w}), (std::vector<int>{116, 96}));
  EXPECT_EQ((std::vector<int>{drawn_[3].x, drawn_[3].w, drawn_[3].h}), (std::vector<int>{212, 40, 10}));
  EXPECT_EQ((std::vector<int>{drawn_[4].x, drawn_[4].w, drawn_[4].h}), (std::vector<int>{252, 32, 6}));
}

// K = 0.3f and free = 172 - 32 - 40 = 100: left = 30 + 2^-19 as a float (0x41F00001), and
// free - left = 70 - 2^-19 needs 26 bits. At 0x007F the subtraction rounds it to 70 before the
// truncation; at 0x037F it stays below 70 and truncates to 69. Worked out with exact fractions.
TEST_F(FramedPanelTest, TheRestOfTheTopRoundsAtTheControlWord) {
  st32(guest_data::FloatQuarter, 0x3E99999Au);
  const struct {
    uint16_t cw;
    int rest;
  } cases[] = {{0x007F, 70}, {0x037F, 69}};
  for (const auto& k : cases) {
    // The precision bits of the control word select 24-bit results at 0x007F and 64-bit results at
    // 0x037F.
    c.g_fpu_cw = k.cw;
    draw(100, 50, 172, 120, 0, 1);
    ASSERT_EQ(slots(), (std::vector<uint32_t>{40, 12, 36, 52, 8, 20, 28, 24, 32, 16, 0}))
        << std::hex << k.cw;
    EXPECT_EQ(drawn_[2].w, 30) << std::hex << k.cw;
    // The rest is measured back from the right corner, not on from the ornament, which ends at
    // 186. A rest of 70 starts at 186, but 69 starts at 187.
    EXPECT_EQ((std::vector<int>{drawn_[4].x, drawn_[4].w}),
              (std::vector<int>{100 + 172 - 16 - k.rest, k.rest}))
        << std::hex << k.cw;
    draw(100, 50, 172, 120, 0, 2);
    ASSERT_EQ(slots(), (std::vector<uint32_t>{4, 48, 8, 44, 36, 20, 28, 24, 32, 16, 0}))
        << std::hex << k.cw;
    EXPECT_EQ(drawn_[2].w, k.rest) << std::hex << k.cw;
    // Here the ornament follows the rest, at 186 or 185, while the short piece stays fixed at 226
    // from the right.
    EXPECT_EQ(drawn_[3].x, k.rest + 16 + 100) << std::hex << k.cw;
    EXPECT_EQ((std::vector<int>{drawn_[4].x, drawn_[4].w}),
              (std::vector<int>{100 + 172 - 30 - 16, 30}))
        << std::hex << k.cw;
  }
}

TEST_F(FramedPanelTest, ShortEdgesTileOnceAndMissingSpritesAreSkipped) {
  remove(8);
  draw(0, 0, 32, 24, 0, 0);  // inner sizes 0
  ASSERT_EQ(slots(), (std::vector<uint32_t>{4, 12, 20, 28, 24, 32, 16, 0}));
  EXPECT_EQ(drawn_[4].w, 0);
  // An inner width of 0 would give 0 / 8 = 0 repeats; the count is held at one, and the empty edge
  // is still drawn.
  EXPECT_EQ(drawn_[4].u1, 1.0f);
  EXPECT_EQ(drawn_[5].v1, 1.0f);
}

TEST_F(FramedPanelTest, NothingWithoutPackageOrCorner) {
  // Unlike the missing top edge, a missing top left corner stops the whole frame before begin is
  // called.
  remove(4);
  draw(0, 0, 64, 48, 0, 0);
  EXPECT_TRUE(drawn_.empty());
  EXPECT_EQ(begin_->count(), 0u);
  st32(kFile + 36, 0);
  // The corner is put back so that the empty package word alone accounts for the second empty
  // result, this time without a single lookup.
  sprite(4, 16, 12);
  draw(0, 0, 64, 48, 0, 0);
  EXPECT_TRUE(drawn_.empty());
  EXPECT_EQ(find_->count(), 0u);
}

TEST_F(FramedPanelTest, NullSetSelectsTheDefault) {
  for (uint32_t slot = 0; slot < 56; slot += 4) {
    // The default set receives the same IDs, so the lookups reach the same records and the full
    // nine sprites of mode zero are expected.
    st32(guest_data::DefaultFrameSpriteSet + slot, ld32(kSet + slot));
  }
  draw(100, 50, 200, 120, 0, 0, 0);
  EXPECT_EQ(drawn_.size(), 9u);
}

}  // namespace framed_panel_test
