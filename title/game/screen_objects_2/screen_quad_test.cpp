/*
 * Runs the quad routines against a faked renderer and faked package lookups, and checks the
 * rectangles that come out. The fixture builds a vtable in guest memory whose draw slot records
 * each quad it receives in a shared list. The drawing tests compare that list with the expected
 * bars, while the quad-filling test reads the output record directly. Because the list persists
 * between calls within a test, it has to be cleared before each new run that is compared.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/screen_objects_2/screen_record.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_objects_2.h"

namespace screen_quad_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kOut = 0x510000;
constexpr uint32_t kTexture = 0x520000;
constexpr uint32_t kHeader = 0x521000;
constexpr uint32_t kRenderer = 0x530000;
constexpr uint32_t kVtable = 0x531000;
constexpr uint32_t kRect = 0x540000;
constexpr uint32_t kPackage = 0x550000;
constexpr uint32_t kEntry = 0x560000;
constexpr uint32_t kDrawAnswer = 0x43A1;  // what the renderer's quad slot answers

// One drawn quad: x, y, width, height.
struct Bar {
  // Signed positions and unsigned sizes match the quad record, so a bar starting left of the edge
  // compares as -5 and not as 65531.
  int16_t x, y;
  uint16_t w, h;
  bool operator==(const Bar&) const = default;
};

class ScreenQuadTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatTenThousandth, 0.0001f);
    // Slots 0 to 43 are filled because 43 is the highest one used. Slot i points to 0x600000 + 16
    // * i, which is how the fakes below pick out slots 39 and 43.
    for (uint32_t i = 0; i < 44; ++i) st32(kVtable + 4 * i, 0x600000 + 16 * i);
    put_object(kRenderer, kVtable);
    // Any nonzero data word makes the package count as loaded.
    st32(kPackage + ScreenModel::kPackageData, 1);
    fake(guest_addr::SortedKeyTable_Find, "Find").returns(kPackage);
    fake(guest_addr::CommonPackage_FindEntry28, "Entry").returns(kEntry);
    // Three 4-byte arguments follow the renderer: the entry and two zeros.
    select_ = &fake(0x600000 + 16 * 39, "Select").pops(12);
    fake(0x600000 + 16 * 43, "Draw")
        .pops(4)
        .returns(kDrawAnswer)
        .does([this](GuestContext&, const FakeCall& f) {
          // The quad has to be read during the call: a frame reuses one quad for all its bars, so
          // afterwards only the last rectangle would remain.
          uint32_t q = f.args[0];
          bars_.push_back({static_cast<int16_t>(ld16(q + FrontQuad::kX)),
                           static_cast<int16_t>(ld16(q + FrontQuad::kY)),
                           ld16(q + FrontQuad::kWidth), ld16(q + FrontQuad::kHeight)});
        });
  }
  // Draws one frame at (10, 20) and returns its bars in drawing order. The expected 0 reflects
  // that the routine leaves its arguments for the caller to remove.
  std::vector<Bar> frame(uint32_t w, uint32_t h, uint32_t t, uint32_t flags) {
    bars_.clear();
    put_words(kRect, {10, 20, w, h});
    EXPECT_EQ(call_std(ScreenQuad_DrawFrame, kRenderer, kRect, 0x80FFFFFFu, t, flags), 0);
    return bars_;
  }
  FakeGuestFunction* select_ = nullptr;
  std::vector<Bar> bars_;
};

TEST_F(ScreenQuadTest, FrameDrawsTheFlaggedBars) {
  // All four bars: the bottom one sits at 20 + 50 - 4 = 66, the sides run from 24 for 42, and the
  // right one starts at 10 + 100 - 4 = 106.
  EXPECT_EQ(frame(100, 50, 4, 0x0F),
            (std::vector<Bar>{{10, 20, 100, 4}, {10, 66, 100, 4}, {10, 24, 4, 42}, {106, 24, 4, 42}}));
  // 0x1C is left, right and stretch, so the sides start at the rectangle's top; 0x1D adds the top
  // bar, which pushes them down to 24 with the height still 46.
  EXPECT_EQ(frame(100, 50, 4, 0x1C), (std::vector<Bar>{{10, 20, 4, 46}, {106, 20, 4, 46}}));
  EXPECT_EQ(frame(100, 50, 4, 0x1D),
            (std::vector<Bar>{{10, 20, 100, 4}, {10, 24, 4, 46}, {106, 24, 4, 46}}));
  // A zero width drops only the horizontal bars and puts the right side at 10 + 0 - 4 = 6. A zero
  // height drops only the sides and puts the bottom bar at 16.
  EXPECT_EQ(frame(0, 50, 4, 0x0F), (std::vector<Bar>{{10, 24, 4, 42}, {6, 24, 4, 42}}));
  EXPECT_EQ(frame(100, 0, 4, 0x0F), (std::vector<Bar>{{10, 20, 100, 4}, {10, 16, 100, 4}}));
  EXPECT_EQ(select_->call(0).args[0], kEntry);
  EXPECT_EQ(ld32(guest_data::ScreenQuad_FrameQuad + FrontQuad::kColour), 0x80FFFFFFu);
  EXPECT_EQ(ldf32(guest_data::ScreenQuad_FrameQuad + FrontQuad::kTexRight), 1.0f);
}

TEST_F(ScreenQuadTest, NothingIsDrawnWithoutTheCommonPackage) {
  // Covers both ways the package can be missing: found but without data, then not found at all. In
  // neither case may even the texture be selected.
  st32(kPackage + ScreenModel::kPackageData, 0);
  EXPECT_TRUE(frame(100, 50, 4, 0x0F).empty());
  fake(guest_addr::SortedKeyTable_Find, "Find").returns(0);
  EXPECT_EQ(call_std(ScreenQuad_DrawFill, kRenderer, kRect, 1u), 0);
  EXPECT_TRUE(bars_.empty());
  EXPECT_EQ(select_->count(), 0u);
}

TEST_F(ScreenQuadTest, FillCoversTheRectangle) {
  put_words(kRect, {static_cast<uint32_t>(-5), 7, 30, 40});
  EXPECT_EQ(call_std(ScreenQuad_DrawFill, kRenderer, kRect, 0x11223344u), 0);
  EXPECT_EQ(bars_, (std::vector<Bar>{{-5, 7, 30, 40}}));
  uint32_t quad = guest_data::ScreenQuad_FillQuad;
  EXPECT_EQ(ld32(quad), 0x11223344u);
  EXPECT_EQ(floats_at(quad + FrontQuad::kTexLeft, 4), (std::vector<float>{0, 0, 1, 1}));
  EXPECT_EQ(select_->call(0).args[0], kEntry);
  // The draw being the last call shows that the texture was selected before it.
  EXPECT_EQ(call_log().back(), "Draw");
}

TEST_F(ScreenQuadTest, GetQuadTakesTheBoxOrTheTextureSize) {
  fake(guest_addr::ScreenObject_GetTintColour, "Tint").pops(4).does(
      [](GuestContext& g, const FakeCall& f) {
        st32(f.args[0], 0x80808080u);
        // A nonzero leftover in eax gives the later check for 0 its meaning. In the own-surface
        // case no layout call follows, so this 1 would otherwise be the answer.
        g.g_eax = 1;
      });
  fake(guest_addr::ScreenLayout_GetPixelWidth, "W").returns(60);
  fake(guest_addr::ScreenLayout_GetPixelHeight, "H").returns(30);
  fake(guest_addr::ScreenLayout_GetPixelX, "X").returns(100);
  fake(guest_addr::ScreenLayout_GetPixelY, "Y").returns(200);
  // Stored as left, right, top, bottom. The four values differ, so a mix-up while reordering them
  // for the quad would show.
  put_floats(kObj + ScreenModel::kTexLeft, {0.25f, 0.75f, 0.125f, 0.5f});
  st32(kTexture + FrontQuad::kTextureHeader, kHeader);
  st16(kHeader + FrontQuad::kHeaderWidth, 64);
  st16(kHeader + FrontQuad::kHeaderHeight, 16);
  struct Case {
    uint32_t texture;
    float box_w;
    uint32_t box_flags, screen_flags;
    Bar want;
  };
  // In turn: no texture, so the box's 60 x 30; texture size centred on both axes, 100 - 32 = 68
  // and 200 - 8 = 192; box width with texture height, centred in x only, 100 - 30 = 70; and an own
  // surface, which forces the origin.
  const Case cases[] = {
      {0, 0, 0, 0, {100, 200, 60, 30}},
      {kTexture, 0, 3, 0, {68, 192, 64, 16}},
      {kTexture, 500, 1, 0, {70, 200, 60, 16}},
      {kTexture, 0, 3, 0x10, {0, 0, 64, 16}},
  };
  for (const Case& k : cases) {
    uint32_t box = kObj + ScreenRecord::kLayout;
    stf32(box + ScreenBox::kWidth, k.box_w);
    stf32(box + ScreenBox::kHeight, 0);
    st32(box + ScreenBox::kFlags, k.box_flags);
    st32(kObj + ScreenRecord::kScreenFlags, k.screen_flags);
    EXPECT_EQ(call_this(ScreenObject_GetQuad, kObj, kOut, k.texture), 8);
    EXPECT_EQ(c.g_eax, 0u);
    Bar got{static_cast<int16_t>(ld16(kOut + FrontQuad::kX)),
            static_cast<int16_t>(ld16(kOut + FrontQuad::kY)), ld16(kOut + FrontQuad::kWidth),
            ld16(kOut + FrontQuad::kHeight)};
    EXPECT_TRUE(got == k.want) << got.x << " " << got.y << " " << got.w << " " << got.h;
    EXPECT_EQ(ld32(kOut), 0x80808080u);
    EXPECT_EQ(floats_at(kOut + FrontQuad::kTexLeft, 4),
              (std::vector<float>{0.25f, 0.125f, 0.75f, 0.5f}));
  }
}

TEST_F(ScreenQuadTest, DrawQuadPulsesTheBorderAndContinuesInTheRenderer) {
  struct Case {
    uint32_t flags, counter;
    Bar want;
  };
  // Counters 0 and 1 both halve to no growth, 31 gives 15 pixels on every side, and without the
  // flag the counter is ignored.
  const Case cases[] = {{0x02, 0, {10, 20, 30, 40}},
                        {0x02, 1, {10, 20, 30, 40}},
                        {0x02, 31, {-5, 5, 60, 70}},
                        {0x00, 31, {10, 20, 30, 40}}};
  for (const Case& k : cases) {
    bars_.clear();
    // Refilled on every pass because the draw writes the grown rectangle back into this quad.
    uint32_t quad = kObj + FrontQuad::kObjectQuad;
    st16(quad + FrontQuad::kX, 10);
    st16(quad + FrontQuad::kY, 20);
    st16(quad + FrontQuad::kWidth, 30);
    st16(quad + FrontQuad::kHeight, 40);
    st32(kObj + ScreenRecord::kScreenFlags, k.flags);
    st32(kObj + ScreenRecord::kCounter, k.counter);
    EXPECT_EQ(call_this(ScreenObject_DrawQuad, kObj, kRenderer), 4);
    ASSERT_EQ(bars_.size(), 1u);
    EXPECT_TRUE(bars_[0] == k.want) << k.counter;
    EXPECT_EQ(c.g_eax, kDrawAnswer);  // the renderer's answer is the object's answer
  }
}

// The renderer's slot 43 not there: the renderer argument is still removed.
TEST_F(ScreenQuadTest, AnUnresolvedQuadSlotStillRemovesTheRenderer) {
  // The vtable still holds the slot's address, but nothing is mapped there any more.
  map(0x600000 + 16 * 43, nullptr);
  EXPECT_EQ(call_this(ScreenObject_DrawQuad, kObj, kRenderer), 4);
  EXPECT_TRUE(bars_.empty());
}

}  // namespace screen_quad_test
