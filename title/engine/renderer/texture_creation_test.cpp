/*
 * Runs the texture creation routine against a faked graphics library and small format tables
 * written into guest memory. Each test goes through the fixture's create helper, then checks the
 * returned code, the out slot, the arguments that reached the library or the renderer's running
 * byte count. The count lives in guest memory and is set once per test, so several creations
 * within one test add up.
 */
#include "title/engine/renderer/texture_creation.h"

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/platform.h"

namespace texture_creation_test {

constexpr uint32_t kRenderer = 0x500000;
constexpr uint32_t kOut = 0x510000;
constexpr uint32_t kTexture = 0x80600000;

class TextureCreationTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::RendererObject, kRenderer);
    st32(kRenderer + RendererObject::kTextureBytes, 1000);
    // formats 6 -> 4 bytes, 0 -> 1, 6 again -> 2 (never used), 0x12 -> 4, then the end word
    const uint32_t formats[] = {6, 0, 6, 0x12, 0xFFFFFFFF};
    // The 99 sits beside the end word. The search stops there before reading a size, so an
    // unlisted format adds 0 and not 99 per texel.
    const uint32_t bytes[] = {4, 1, 2, 4, 99};
    for (int i = 0; i < 5; ++i) {
      st32(guest_data::TextureFormatTable + 4 * i, formats[i]);
      st32(guest_data::TextureBytesPerPixel + 4 * i, bytes[i]);
    }
    // A non-zero filler, so that the zero stored on failure can be told from a slot left
    // untouched.
    st32(kOut, 0xDEADBEEF);
    // Seven argument words of four bytes make the 28 bytes the library call takes off the stack.
    create_ = &fake(guest_addr::Gfx_CreateTexture, "Gfx_CreateTexture").pops(28).returns(kTexture);
  }
  uint32_t create(uint32_t w, uint32_t h, uint32_t levels, uint32_t usage, uint32_t format,
                  uint32_t pool = 0) {
    // The routine is cdecl and ends in ret(0), so it pops none of its seven arguments; its result
    // code is read from eax.
    EXPECT_EQ(call_std(Renderer_CreateTexture, w, h, levels, usage, format, pool, kOut), 0);
    return c.g_eax;
  }
  uint32_t count() { return ld32(kRenderer + RendererObject::kTextureBytes); }
  FakeGuestFunction* create_ = nullptr;
};

TEST_F(TextureCreationTest, MadeTextureCountsItsTopLevel) {
  struct Case {
    uint32_t w, h, levels, format, added;
  };
  const Case cases[] = {
      {256, 256, 1, 6, 262144},       // 4 bytes per texel
      {1024, 1024, 11, 6, 4194304},   // levels add nothing
      {1024, 1024, 1, 6, 4194304},
      {16, 16, 1, 0, 256},            // 1 byte
      {128, 256, 1, 0x12, 131072},
      {64, 64, 1, 5, 0},              // not in the table: made, nothing counted
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.format);
    // The count carries over from case to case, so only the difference is compared.
    uint32_t before = count();
    EXPECT_EQ(create(k.w, k.h, k.levels, 1, k.format), 0u);
    EXPECT_EQ(ld32(kOut), kTexture);
    EXPECT_EQ(count() - before, k.added);
  }
}

TEST_F(TextureCreationTest, PassesAPlainTextureRequest) {
  create(128, 64, 3, 1, 0x12, 0x77);
  ASSERT_EQ(create_->calls().size(), 1u);
  const FakeCall& k = create_->calls()[0];
  // Width, height, depth, levels, usage, format, kind: the fixed depth of 1 goes in ahead of the
  // caller's levels.
  const uint32_t want[7] = {128, 64, 1, 3, 1, 0x12, 3};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(k.args[i], want[i]);
  EXPECT_EQ(k.ret, guest_addr::Renderer_CreateTexture + 1);
  // The pool is not read: another value makes the same call.
  create(128, 64, 3, 1, 0x12, 0x12345);
  const FakeCall& k2 = create_->calls()[1];
  for (int i = 0; i < 7; ++i) EXPECT_EQ(k2.args[i], want[i]);
}

TEST_F(TextureCreationTest, FirstMatchingFormatWins) {
  create(10, 10, 1, 0, 6);
  EXPECT_EQ(count(), 1000u + 400u);  // index 0 (4 bytes), not index 2 (2 bytes)
}

TEST_F(TextureCreationTest, CountWrapsModulo32Bits) {
  // 16 x 16 x 4 adds 0x400, and 0xFFFFFF00 + 0x400 leaves 0x300 in 32 bits.
  st32(kRenderer + RendererObject::kTextureBytes, 0xFFFFFF00u);
  create(16, 16, 1, 0, 6);
  EXPECT_EQ(count(), 0x300u);
}

TEST_F(TextureCreationTest, NoTextureStoresZeroAndReportsOutOfMemory) {
  create_->returns(0);
  EXPECT_EQ(create(256, 256, 1, 0, 6), 0x8007000Eu);
  EXPECT_EQ(ld32(kOut), 0u);
  // The failure path returns before the format lookup, so the starting 1000 stays.
  EXPECT_EQ(count(), 1000u);
}

}  // namespace texture_creation_test
