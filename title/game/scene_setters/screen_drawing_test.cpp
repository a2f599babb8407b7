/*
 * Checks the screen drawing helpers with the layer below them replaced by recording fakes. The
 * base fixture builds a target object whose virtual slots 39 and 43 lead to addresses that a test
 * can fake, so bind and draw calls can be observed. The gradient fixture adds a frame fake that
 * collects the rings as they are drawn. The blend, percentage and copy tests read their results
 * straight from guest memory.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_2.h"

namespace screen_drawing_test {

constexpr uint32_t kTarget = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kBind = 0x5F0000, kDraw = 0x5F0010;
constexpr uint32_t kOut = 0x510000;
constexpr uint32_t kRect = 0x520000;

class ScreenDrawingTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    guest_fill32(kVtable, 0, 44);
    st32(kVtable + 4 * 39, kBind);
    st32(kVtable + 4 * 43, kDraw);
    put_object(kTarget, kVtable);
    // The gradient divides this constant by the step count; left at 0, every ring would get the
    // first colour.
    stf32(guest_data::FloatOne, 1.0f);
  }
  // Blends into kOut and returns the stored colour. The callee pops nothing and hands back the
  // output address in eax.
  uint32_t lerp(uint32_t a, uint32_t b, float t) {
    EXPECT_EQ(call_std(Colour_Lerp, kOut, a, b, t), 0);
    EXPECT_EQ(c.g_eax, kOut);
    return ld32(kOut);
  }
};

TEST_F(ScreenDrawingTest, ColourLerpPerByte) {
  // Each byte gives 255 x 0.5 = 127.5, truncated to 127 = 0x7F.
  EXPECT_EQ(lerp(0x00000000u, 0xFFFFFFFFu, 0.5f), 0x7F7F7F7Fu);
  EXPECT_EQ(lerp(0x12345678u, 0xFFFFFFFFu, 0.0f), 0x12345678u);
  // The product -127.5 truncates to -127, so a falling channel ends at 128 where a rising one ends
  // at 127.
  EXPECT_EQ(lerp(0x000000FFu, 0x00000000u, 0.5f), 0x00000080u);  // 255 - 127
  // The factor is not clamped: 0x10 + 0x80 x 2 = 0x110, and the carry is dropped instead of
  // reaching the next byte.
  EXPECT_EQ(lerp(0x00000010u, 0x00000090u, 2.0f), 0x00000010u);  // 0x110 modulo 256
  EXPECT_EQ(lerp(0xFF000000u, 0x00FF0000u, 1.0f), 0x00FF0000u);
}

TEST_F(ScreenDrawingTest, RectFromScreenPercent) {
  const uint32_t kRenderer = 0x530000;
  st32(guest_data::RendererObject, kRenderer);
  st16(kRenderer + 10, 640);
  st16(kRenderer + 12, 480);
  // Width is 40 x 640 / 100 = 256, so x = 320 - 128 = 192. For y, 82 x 480 / 100 truncates to 393,
  // and 393 - 24 = 369.
  EXPECT_EQ(call_this(Rect_FromScreenPercent, kRect, 50u, 82u, 40u, 10u), 16);
  EXPECT_EQ(ld32(kRect), 192u);
  EXPECT_EQ(ld32(kRect + 4), 369u);
  EXPECT_EQ(ld32(kRect + 8), 256u);
  EXPECT_EQ(ld32(kRect + 12), 48u);
  // Negative percentages: divisions truncate toward zero.
  EXPECT_EQ(call_this(Rect_FromScreenPercent, kRect, 0xFFFFFFFFu, 0u, 3u, 1u), 16);
  EXPECT_EQ(lds32(kRect + 8), 19);              // 1920 / 100
  // Rounding down instead would give -7 - 9 = -16.
  EXPECT_EQ(lds32(kRect), -6 - 9);              // -640 / 100 = -6, minus 19 / 2
  EXPECT_EQ(lds32(kRect + 12), 4);
  EXPECT_EQ(lds32(kRect + 4), -2);
}

TEST_F(ScreenDrawingTest, FillAndFrameForwardToTheScreenLayer) {
  auto& fill = fake(guest_addr::ScreenQuad_DrawFill, "Fill");
  auto& frame = fake(guest_addr::ScreenQuad_DrawFrame, "Frame");
  EXPECT_EQ(call_this(ScreenObject_FillRect, kTarget, kRect, 0x80FF0000u), 8);
  // The target arrives in ecx but goes on as the first stack argument.
  EXPECT_EQ(fill.call(0).args[0], kTarget);
  EXPECT_EQ(fill.call(0).args[1], kRect);
  EXPECT_EQ(fill.call(0).args[2], 0x80FF0000u);
  EXPECT_EQ(call_this(ScreenObject_DrawRectFrame, kTarget, kRect, 7u, 2u, 0x1Fu), 16);
  EXPECT_EQ(frame.call(0).args[0], kTarget);
  EXPECT_EQ(frame.call(0).args[3], 2u);
  EXPECT_EQ(frame.call(0).args[4], 0x1Fu);
}

struct Ring {
  int32_t x, y, w, h;
  uint32_t colour;
  bool operator==(const Ring& o) const {
    return x == o.x && y == o.y && w == o.w && h == o.h && colour == o.colour;
  }
};

class GradientTest : public ScreenDrawingTest {
 protected:
  std::vector<Ring> rings_;
  void SetUp() override {
    ScreenDrawingTest::SetUp();
    // The rectangle must be read during the call: its address is a guest stack local that is
    // rewritten for each ring.
    fake(guest_addr::ScreenQuad_DrawFrame, "Frame").does([this](GuestContext&, const FakeCall& k) {
      EXPECT_EQ(k.args[0], kTarget);
      EXPECT_EQ(k.args[3], 1u);
      rings_.push_back({lds32(k.args[1]), lds32(k.args[1] + 4), lds32(k.args[1] + 8),
                        lds32(k.args[1] + 12), k.args[2]});
    });
  }
  // Draws from the fixed rectangle (10, 20, 100, 50) and returns only this call's rings. The 32 is
  // eight argument words popped.
  std::vector<Ring> draw(int32_t n, uint32_t edges, uint32_t from = 0, uint32_t to = 0) {
    rings_.clear();
    EXPECT_EQ(call_this(ScreenObject_DrawGradientFrame, kTarget, 10u, 20u, 100u, 50u, from, to,
                        static_cast<uint32_t>(n), edges),
              32);
    return rings_;
  }
};

TEST_F(GradientTest, RingsGrowOutwardOrShrinkInward) {
  // Zero steps draws nothing and so never reaches the division by the step count.
  EXPECT_TRUE(draw(0, 0xF).empty());
  EXPECT_EQ(draw(-3, 0xF), (std::vector<Ring>{{10, 20, 100, 50, 0}, {9, 19, 102, 52, 0}, {8, 18, 104, 54, 0}}));
  EXPECT_EQ(draw(2, 0xF), (std::vector<Ring>{{10, 20, 100, 50, 0}, {11, 21, 98, 48, 0}}));
  // With 0x10 set, the first edge missing in the order right, left, top, bottom picks the step,
  // and that side stays in place: here the right side remains at 10 + 100 = 11 + 99 = 110.
  EXPECT_EQ(draw(2, 0x17)[1], (Ring{11, 21, 99, 48, 0}));  // no right edge
  EXPECT_EQ(draw(2, 0x1B)[1], (Ring{10, 21, 99, 48, 0}));  // right, no left
  EXPECT_EQ(draw(2, 0x1E)[1], (Ring{11, 20, 98, 49, 0}));  // no top
  EXPECT_EQ(draw(2, 0x1D)[1], (Ring{11, 21, 98, 49, 0}));  // no bottom
  // With 0x10 and all four edges set the step is zero, so the rings lie on top of each other.
  EXPECT_EQ(draw(3, 0x1F)[2], (Ring{10, 20, 100, 50, 0}));  // the same ring every time
}

TEST_F(GradientTest, ColoursStartAtTheFirstAndStepTowardTheSecond) {
  // Four rings: t = 0, 0.25, 0.5, 0.75 of 0 -> 0xFF (the last ring does not reach the second).
  auto rings = draw(4, 0xF, 0x00000000u, 0x000000FFu);
  ASSERT_EQ(rings.size(), 4u);
  EXPECT_EQ(rings[0].colour, 0x00u);
  // 255 x 0.25 = 63.75 truncates to 63; the next two come from 127.5 and 191.25.
  EXPECT_EQ(rings[1].colour, 63u);
  EXPECT_EQ(rings[2].colour, 127u);
  EXPECT_EQ(rings[3].colour, 191u);
}

TEST_F(ScreenDrawingTest, QuadsGoToTheTarget) {
  const uint32_t kQuad = 0x540000;
  auto& bind = fake(kBind, "bind").pops(12);
  auto& draw = fake(kDraw, "draw").pops(4).returns(9);
  auto& query = fake(guest_addr::SceneObject_QueryPackageEntry, "Query").pops(16);
  EXPECT_EQ(call_this(ScreenQuad_Submit, kQuad, kTarget), 4);
  EXPECT_EQ(c.g_eax, 9u);
  EXPECT_EQ(draw.call(0).args[0], kQuad);
  clear_calls();
  // The image ID is set but the package at +36 is 0, and the package alone decides: the sprite is
  // unbound with three zeros.
  put_words(kQuad + 28, {0x0600001D, 0, 0});
  EXPECT_EQ(call_this(SpriteQuad_Draw, kQuad, kTarget), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"bind", "draw"}));
  EXPECT_EQ(bind.call(0).args[0], 0u);
  // The draw comes last, so its result is what remains in eax.
  EXPECT_EQ(c.g_eax, 9u);
  clear_calls();
  // With a package, the query on the target takes the place of the plain bind, and the draw still
  // follows.
  st32(kQuad + 36, 0x550000);
  EXPECT_EQ(call_this(SpriteQuad_Draw, kQuad, kTarget), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Query", "draw"}));
  EXPECT_EQ(query.call(0).ecx, kTarget);
  EXPECT_EQ(query.call(0).args[0], 0x550000u);
  EXPECT_EQ(query.call(0).args[1], 0x0600001Du);
  EXPECT_EQ(query.call(0).args[2], 0u);
}

TEST_F(ScreenDrawingTest, RectCopy) {
  put_words(kRect, {1, 2, 3, 4});
  EXPECT_EQ(call_this(Rect_Copy, kOut, kRect), 4);
  EXPECT_EQ(c.g_eax, kOut);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(kOut + 4 * i), i + 1);
}

}  // namespace screen_drawing_test
