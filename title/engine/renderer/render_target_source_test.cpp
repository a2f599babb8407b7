/*
 * Checks the making and releasing of a render target with the allocator, both record fills,
 * texture creation and texture release replaced by fakes. The fakes record their arguments, so the
 * tests compare what the code passes on, and the source's entry and current-texture words are read
 * back from guest memory. By default the allocation and the texture creation succeed; the failure
 * tests override one of them.
 */
#include "runtime/core/testing/guest_test.h"
#include "title/engine/renderer/package_texture.h"
#include "title/engine/renderer/texture_creation.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/platform.h"

namespace render_target_source_test {

constexpr uint32_t kSrc = 0x500000;
constexpr uint32_t kBlock = 0x510000;
constexpr uint32_t kRenderer = 0x520000;
constexpr uint32_t kTexture = 0x80700000;

class RenderTargetSourceTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::RendererObject, kRenderer);
    st32(kRenderer + RendererObject::kRenderTargetFormat, 0x12);
    alloc_ = &fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
    free_ = &fake(guest_addr::MemFree, "MemFree");
    // The pop counts match the arguments on the stack: 20 bytes for five, 24 for six. The
    // allocator, free and creation calls are cdecl, so their fakes pop nothing.
    entry_ = &fake(guest_addr::RenderRecord_Fill, "RenderRecord_Fill").pops(20);
    record_ = &fake(guest_addr::RenderRecord_FillWithFlags, "RenderRecord_FillWithFlags").pops(24);
    create_ = &fake(guest_addr::Renderer_CreateTexture, "Renderer_CreateTexture")
                   .does([](GuestContext& g, const FakeCall& k) {
                     // The seventh argument is the address that receives the texture, and an
                     // answer of 0 means success.
                     st32(k.args[6], kTexture);
                     g.g_eax = 0;
                   });
    release_ = &fake(guest_addr::Gfx_Release, "Gfx_Release").pops(4);
  }
  FakeGuestFunction *alloc_, *free_, *entry_, *record_, *create_, *release_;
};

TEST_F(RenderTargetSourceTest, CreatesBlockRecordAndTexture) {
  c.g_eax = 0xFFFFFFFF;
  // The width has a bit above the low 16 on purpose: both fills receive 0x10280 whole, while
  // texture creation receives 0x10280 & 0xFFFF = 0x280.
  EXPECT_EQ(call_this(TextureSource_CreateRenderTarget, kSrc, 0x10280u, 480u, 32u), 12);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld32(kSrc + TextureSource::kEntry), kBlock);
  EXPECT_EQ(ld32(kSrc + TextureSource::kCurrent), kTexture);
  EXPECT_EQ(alloc_->calls()[0].args[0], 72u);
  EXPECT_EQ(alloc_->calls()[0].args[1], 1u);
  const FakeCall& e = entry_->calls().at(0);
  EXPECT_EQ(e.ecx, kBlock);
  const uint32_t want_e[5] = {kBlock + 28, 0x10280, 480, 0, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(e.args[i], want_e[i]);
  const FakeCall& r = record_->calls().at(0);
  EXPECT_EQ(r.ecx, kBlock + 28);
  const uint32_t want_r[6] = {0x10280, 480, 6, 0, 0, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(r.args[i], want_r[i]);
  const FakeCall& t = create_->calls().at(0);
  const uint32_t want_t[7] = {0x280, 480, 1, 1, 0x12, 0, kSrc + 64};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(t.args[i], want_t[i]);
  // Four calls in all: the allocation, the two fills and, last, the texture creation.
  ASSERT_EQ(call_log().size(), 4u);
  EXPECT_EQ(call_log()[3], "Renderer_CreateTexture");
}

TEST_F(RenderTargetSourceTest, FormatIndexByBitsPerPixel) {
  struct Case {
    uint32_t bpp, index;
  };
  // Only the low byte of the depth counts: 0x110 & 0xFF is 16 and gives index 1 like 16 itself,
  // while other values, 0 included, give 6.
  for (const Case& k : {Case{16, 1}, Case{0x110, 1}, Case{32, 6}, Case{24, 6}, Case{0, 6}}) {
    call_this(TextureSource_CreateRenderTarget, kSrc, 64u, 64u, k.bpp);
    EXPECT_EQ(record_->calls().back().args[2], k.index) << k.bpp;
  }
}

TEST_F(RenderTargetSourceTest, NoTextureAnswersZeroAndKeepsTheBlock) {
  create_->does([](GuestContext& g, const FakeCall& k) {
    st32(k.args[6], 0);
    // Any non-zero answer is a failure. Only AL is defined by the function: EAX ends as
    // 0x80070000, so the test reads al().
    g.g_eax = 0x8007000E;
  });
  call_this(TextureSource_CreateRenderTarget, kSrc, 64u, 64u, 32u);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(kSrc + TextureSource::kCurrent), 0u);
  // The block stays in the entry word after a failed creation, so
  // TextureSource_ReleaseRenderTarget can still free it.
  EXPECT_EQ(ld32(kSrc + TextureSource::kEntry), kBlock);
}

TEST_F(RenderTargetSourceTest, NoBlockFillsNothing) {
  alloc_->returns(0);
  // The early return must pop the same 12 bytes as the full path.
  EXPECT_EQ(call_this(TextureSource_CreateRenderTarget, kSrc, 64u, 64u, 32u), 12);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_TRUE(entry_->calls().empty());
  EXPECT_TRUE(record_->calls().empty());
  EXPECT_TRUE(create_->calls().empty());
}

TEST_F(RenderTargetSourceTest, ReleaseFreesAndReleasesOnce) {
  st32(kSrc + TextureSource::kEntry, kBlock);
  st32(kSrc + TextureSource::kCurrent, kTexture);
  EXPECT_EQ(call_this(TextureSource_ReleaseRenderTarget, kSrc), 0);
  ASSERT_EQ(free_->calls().size(), 1u);
  EXPECT_EQ(free_->calls()[0].args[0], kBlock);
  ASSERT_EQ(release_->calls().size(), 1u);
  EXPECT_EQ(release_->calls()[0].args[0], kTexture);
  EXPECT_EQ(ld32(kSrc + TextureSource::kCurrent), 0u);
  // A second release frees nothing again and releases nothing.
  call_this(TextureSource_ReleaseRenderTarget, kSrc);
  // MemFree is called again, but with the cleared entry, 0. Gfx_Release is skipped because the
  // current-texture word is 0.
  EXPECT_EQ(free_->calls()[1].args[0], 0u);
  EXPECT_EQ(release_->calls().size(), 1u);
}

}  // namespace render_target_source_test
