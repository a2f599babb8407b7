#include "title/platform/gfx_texture_stage.h"

#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/platform.h"

namespace gfx_texture_stage_test {

using Pushes = std::vector<std::pair<uint32_t, uint32_t>>;

constexpr uint32_t kOneWord = 1u << 18;  // method header of one data word
constexpr uint32_t kTextureA = 0x520000;
constexpr uint32_t kTextureB = 0x520100;
// A swizzled A8R8G8B8 texture (format 6) of 256 x 128 with 9 levels, DMA context A.
constexpr uint32_t kSwizzledFormat = (7u << 24) | (8u << 20) | (9u << 16) | (6u << 8) | 0x29;
// A linear A8R8G8B8 texture (format 0x12), one level, 640 x 480, pitch 2560.
constexpr uint32_t kLinearFormat = (1u << 16) | (0x12u << 8) | 0x29;
constexpr uint32_t kLinearSize = (39u << 24) | (479u << 12) | 639u;

class GfxTextureStageTest : public GuestTest {
 protected:
  Pushes pushed;
  void SetUp() override {
    GuestTest::SetUp();
    fake(guest_addr::Gfx_PushMethod, "Gfx_PushMethod")
        .does([this](GuestContext& g, const FakeCall&) { pushed.emplace_back(g.g_ecx, g.g_edx); });
    // Kind 4 (texture), reference count 1, not bound.
    put_words(kTextureA, {0x40001, 0x01234000, 0, kSwizzledFormat, 0});
    put_words(kTextureB, {0x40001, 0x02000000, 0, kLinearFormat, kLinearSize});
  }
  uint32_t stage_texture(uint32_t stage) {
    return ld32(unplaced_datum(guest_unplaced_data::Gfx_StageTextures) + 4 * stage);
  }
};

// Stage 1's methods from 0x1B40: the texels, the format, enabled up to level 8 (8 << 8 at bit 6).
TEST_F(GfxTextureStageTest, ASwizzledTexturePointsTheStageAtItsTexelsAndFormat) {
  EXPECT_EQ(call_std(Gfx_SetTexture, 1u, kTextureA), 8);
  EXPECT_EQ(pushed, (Pushes{{kOneWord | 0x1B40, 0x01234000},
                            {kOneWord | 0x1B44, kSwizzledFormat},
                            {kOneWord | 0x1B4C, 0x40000000u | (8u << 14)}}));
  EXPECT_EQ(stage_texture(1), kTextureA);
  EXPECT_EQ(ld32(kTextureA), 0x40001u + 0x80000u);  // bound once; kind and references kept
}

// A linear texture also gives its pitch (2560 << 16) and size (640 << 16 | 480).
TEST_F(GfxTextureStageTest, ALinearTextureAlsoGivesItsPitchAndSize) {
  EXPECT_EQ(call_std(Gfx_SetTexture, 0u, kTextureB), 8);
  EXPECT_EQ(pushed, (Pushes{{kOneWord | 0x1B00, 0x02000000},
                            {kOneWord | 0x1B04, kLinearFormat},
                            {kOneWord | 0x1B10, 2560u << 16},
                            {kOneWord | 0x1B1C, (640u << 16) | 480u},
                            {kOneWord | 0x1B0C, 0x40000000u}}));
}

TEST_F(GfxTextureStageTest, ReplacingATextureMovesTheBindAndNoneTurnsTheStageOff) {
  call_std(Gfx_SetTexture, 2u, kTextureA);
  call_std(Gfx_SetTexture, 2u, kTextureB);
  EXPECT_EQ(ld32(kTextureA), 0x40001u);
  EXPECT_EQ(ld32(kTextureB), 0x40001u + 0x80000u);
  pushed.clear();
  EXPECT_EQ(call_std(Gfx_SetTexture, 2u, 0u), 8);
  EXPECT_EQ(pushed, (Pushes{{kOneWord | 0x1B8C, 0}, {kOneWord | 0x1B80, 0}}));
  EXPECT_EQ(ld32(kTextureB), 0x40001u);
  EXPECT_EQ(stage_texture(2), 0u);
}

// One texture on two stages counts two binds; setting it again on a stage keeps the count.
TEST_F(GfxTextureStageTest, BindsAreCountedPerStage) {
  call_std(Gfx_SetTexture, 0u, kTextureA);
  call_std(Gfx_SetTexture, 3u, kTextureA);
  call_std(Gfx_SetTexture, 3u, kTextureA);
  EXPECT_EQ(ld32(kTextureA), 0x40001u + 2 * 0x80000u);
  call_std(Gfx_SetTexture, 0u, 0u);
  call_std(Gfx_SetTexture, 3u, 0u);
  EXPECT_EQ(ld32(kTextureA), 0x40001u);
  call_std(Gfx_SetTexture, 3u, 0u);  // nothing bound: nothing to take back
  EXPECT_EQ(ld32(kTextureA), 0x40001u);
}

// The count saturates rather than carry into the bits above it, and a header whose count is
// already 0 (bound before it was set up) does not borrow from the kind.
TEST_F(GfxTextureStageTest, TheBindCountStaysInItsBits) {
  st32(kTextureA, 0x40001u | 0x780000u);
  call_std(Gfx_SetTexture, 0u, kTextureA);
  EXPECT_EQ(ld32(kTextureA), 0x40001u | 0x780000u);
  st32(kTextureA, 0x40001u);
  call_std(Gfx_SetTexture, 0u, 0u);
  EXPECT_EQ(ld32(kTextureA), 0x40001u);
}

TEST_F(GfxTextureStageTest, StagesBeyondTheFourthChangeNothing) {
  EXPECT_EQ(call_std(Gfx_SetTexture, 4u, kTextureA), 8);
  EXPECT_TRUE(pushed.empty());
  EXPECT_EQ(ld32(kTextureA), 0x40001u);
}

}  // namespace gfx_texture_stage_test
