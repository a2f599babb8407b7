/*
 * Drives Renderer_DrawScreenPass and Renderer_CaptureScreenRect with faked library routines and
 * checks the order of their calls, the arguments passed and the guest memory left behind. The base
 * fixture installs fakes that answer fixed surface addresses, and its log joins the call names
 * into one string, so an order is checked in one comparison. The second fixture adds the level
 * description that the rectangle capture reads. A test changes a fake's answer before its call to
 * reach the paths where a surface is missing.
 */
#include <string>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/renderer/screen_pass.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/platform.h"

namespace screen_capture_test {

constexpr uint32_t kPass = 0x500000;
constexpr uint32_t kRenderer = 0x510000;
constexpr uint32_t kBack = 0x520000;
constexpr uint32_t kDepth = 0x521000;
constexpr uint32_t kColour = 0x522000;
constexpr uint32_t kLevel = 0x523000;
constexpr uint32_t kTexture = 0x524000;
constexpr uint32_t kScratch = 0x525000;
// The black fill of 128 x 128 texels of 4 bytes covers 0x10000 bytes from here, so this range must
// stay clear of the addresses above.
constexpr uint32_t kTexels = 0x600000;

class ScreenCaptureTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::RendererObject, kRenderer);
    st32(kPass + ScreenPassObject::kCaptureTexture, 0x530000);
    fake(guest_addr::Gfx_GetBackBuffer, "GetBackBuffer").pops(4).returns(kBack);
    depth_ = &fake(guest_addr::Gfx_GetDepthStencilSurface, "GetDepth").returns(kDepth);
    fake(guest_addr::Gfx_GetRenderTarget, "GetRenderTarget").returns(kColour);
    level_ = &fake(guest_addr::Gfx_GetSurfaceLevel, "GetSurfaceLevel").pops(8).returns(kLevel);
    release_ = &fake(guest_addr::Gfx_Release, "Release").pops(4);
    target_ = &fake(guest_addr::Renderer_SetRenderTarget, "SetRenderTarget").pops(8).returns(1);
    // RenderSubmit takes twelve words; they are copied from the guest stack during the call, past
    // the return address at esp, because the stack is reused afterwards.
    submit_ = &fake(guest_addr::RenderSubmit, "RenderSubmit")
                   .does([this](GuestContext&, const FakeCall& k) {
                     for (int i = 0; i < 12; ++i) submit_args_[i] = ld32(k.esp + 4 + 4 * i);
                   });
    create_ = &fake(guest_addr::Renderer_CreateTexture, "CreateTexture")
                   .does([](GuestContext& g, const FakeCall& k) {
                     // The texture address goes into the slot given as the seventh argument, which
                     // is where the pass looks for it; eax is not what it reads.
                     st32(k.args[6], kScratch);
                     g.g_eax = 0;
                   });
    fake(guest_addr::Gfx_LockTextureRect, "Lock").pops(20).does([](GuestContext& g, const FakeCall& k) {
      st32(k.args[2] + 4, kTexels);
      g.g_eax = 0;
    });
    blur_ = &fake(guest_addr::Renderer_BlurByResampling, "Blur").pops(20);
  }
  std::string log() {
    std::string s;
    for (const std::string& n : call_log()) s += n + ",";
    return s;
  }
  uint32_t submit_args_[12] = {};
  FakeGuestFunction *depth_, *level_, *release_, *target_, *submit_, *create_, *blur_;
};

TEST_F(ScreenCaptureTest, NothingButTheBackBuffer) {
  // 0xFE sets seven flag bits but not bit 0, the blur bit, and texture 0 rules out the copy; 20 is
  // the five stdcall arguments at 4 bytes each.
  EXPECT_EQ(call_this(Renderer_DrawScreenPass, kPass, 0u, 256u, 256u, 0xFEu, 3u), 20);
  EXPECT_EQ(ld32(kPass + ScreenPassObject::kBackBuffer), kBack);
  EXPECT_EQ(log(), "GetBackBuffer,Release,");
  EXPECT_EQ(release_->calls()[0].args[0], kBack);
}

TEST_F(ScreenCaptureTest, CopiesTheScreenAndPutsTheTargetsBack) {
  call_this(Renderer_DrawScreenPass, kPass, kTexture, 256u, 128u, 0u, 0u);
  EXPECT_EQ(log(),
            "GetBackBuffer,Release,GetDepth,GetRenderTarget,GetSurfaceLevel,SetRenderTarget,"
            "RenderSubmit,Release,SetRenderTarget,Release,Release,");
  EXPECT_EQ(level_->calls()[0].args[0], kTexture);
  EXPECT_EQ(level_->calls()[0].args[1], 0u);
  EXPECT_EQ(target_->calls()[0].ecx, kRenderer);
  EXPECT_EQ(target_->calls()[0].args[0], kLevel);
  // No depth buffer is bound with the texture level; the second call puts back both saved
  // surfaces.
  EXPECT_EQ(target_->calls()[0].args[1], 0u);
  EXPECT_EQ(target_->calls()[1].args[0], kColour);
  EXPECT_EQ(target_->calls()[1].args[1], kDepth);
  const FakeCall& s = submit_->calls().at(0);
  EXPECT_EQ(s.args[0], kBack);
  EXPECT_EQ(s.args[1], 0u);
  EXPECT_EQ(s.args[2], 0u);
  EXPECT_EQ(s.arg_f32(3), 256.0f);
  EXPECT_EQ(s.arg_f32(4), 128.0f);
  EXPECT_EQ(s.args[5], 2u);
  EXPECT_EQ(s.args[6], 0u);
  // The texel extent travels as plain integers while the quad size above travels as floats, so 640
  // is compared as a word.
  EXPECT_EQ(s.args[7], 640u);
  // arguments 9 to 12, read at the call
  EXPECT_EQ(submit_args_[8], 480u);
  EXPECT_EQ(submit_args_[9], 0u);
  EXPECT_EQ(submit_args_[10], 0u);
  EXPECT_EQ(submit_args_[11], 0x808080FFu);
  // Entry 0 is the back buffer's release, made right after the fetch, so the level surface comes
  // at 1.
  EXPECT_EQ(release_->calls()[1].args[0], kLevel);
  EXPECT_EQ(release_->calls()[2].args[0], kDepth);
  EXPECT_EQ(release_->calls()[3].args[0], kColour);
  EXPECT_TRUE(blur_->calls().empty());
}

TEST_F(ScreenCaptureTest, NoLevelSurfaceStillRestores) {
  // With no level the one SetRenderTarget is the restoring call, and the missing depth surface is
  // passed on as 0 but not released, leaving two releases in the log.
  level_->returns(0);
  depth_->returns(0);
  call_this(Renderer_DrawScreenPass, kPass, kTexture, 256u, 256u, 0u, 0u);
  EXPECT_EQ(log(),
            "GetBackBuffer,Release,GetDepth,GetRenderTarget,GetSurfaceLevel,SetRenderTarget,"
            "Release,");
  EXPECT_EQ(target_->calls()[0].args[1], 0u);
  EXPECT_EQ(release_->calls()[1].args[0], kColour);
}

TEST_F(ScreenCaptureTest, BlurMakesTheScratchTextureOnce) {
  call_this(Renderer_DrawScreenPass, kPass, 0u, 0u, 0u, 1u, 0u);
  const FakeCall& k = create_->calls().at(0);
  const uint32_t want[7] = {128, 128, 1, 1, 6, 0, kPass + 0x20};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(k.args[i], want[i]);
  EXPECT_EQ(ld32(kTexels), 0xFF000000u);
  // 128 x 128 is 16384 texels, so index 16383 is the last one filled and 16384 must still read 0.
  EXPECT_EQ(ld32(kTexels + 4 * 16383), 0xFF000000u);
  EXPECT_EQ(ld32(kTexels + 4 * 16384), 0u);
  const FakeCall& b = blur_->calls().at(0);
  EXPECT_EQ(b.args[0], kScratch);
  EXPECT_EQ(b.args[1], 0x530000u);
  EXPECT_EQ(b.arg_f32(2), 256.0f);
  EXPECT_EQ(b.args[3], 3u);
  EXPECT_EQ(b.args[4], 0u);
  // The fake left the scratch address in the slot, so the second pass goes straight to the blur.
  call_this(Renderer_DrawScreenPass, kPass, 0u, 0u, 0u, 1u, 0u);
  EXPECT_EQ(create_->calls().size(), 1u);
  EXPECT_EQ(blur_->calls().size(), 2u);
}

}  // namespace screen_capture_test

namespace screen_rect_capture_test {

using screen_capture_test::ScreenCaptureTest;

class ScreenRectCaptureTest : public ScreenCaptureTest {
 protected:
  void SetUp() override {
    ScreenCaptureTest::SetUp();
    fake(guest_addr::Gfx_GetLevelDesc, "GetLevelDesc").pops(12).does([](GuestContext& g, const FakeCall& k) {
      st32(k.args[2] + 0x14, 256);
      st32(k.args[2] + 0x18, 256);
      g.g_eax = 0;
    });
  }
};

TEST_F(ScreenRectCaptureTest, NoTextureOnlyRecordsTheBackBuffer) {
  EXPECT_EQ(call_this(Renderer_CaptureScreenRect, screen_capture_test::kPass, 0u, 1u, 2u, 3u, 4u), 20);
  EXPECT_EQ(log(), "GetBackBuffer,Release,");
  EXPECT_EQ(ld32(screen_capture_test::kPass + ScreenPassObject::kBackBuffer),
            screen_capture_test::kBack);
}

TEST_F(ScreenRectCaptureTest, StretchesTheRectangleOverTheLevel) {
  // -8 passes through the guest stack as 0xFFFFFFF8 and must be read as signed, or the origin
  // would become 4294967288 instead of -8.
  EXPECT_EQ(call_this(Renderer_CaptureScreenRect, screen_capture_test::kPass,
                      screen_capture_test::kTexture, static_cast<uint32_t>(-8), 20u, 300u, 200u),
            20);
  EXPECT_EQ(log(),
            "GetBackBuffer,Release,GetLevelDesc,GetDepth,GetRenderTarget,GetSurfaceLevel,"
            "SetRenderTarget,RenderSubmit,Release,SetRenderTarget,Release,Release,");
  // A 300 x 200 source rectangle goes over a 256 x 256 level: quad size and origin are float bits,
  // the source extent stays integer.
  const uint32_t want[12] = {screen_capture_test::kBack, 0, 0, bits(256.0f), bits(256.0f), 2,
                             bits(1.0f), 300, 200, bits(-8.0f), bits(20.0f), 0x808080FF};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(submit_args_[i], want[i]) << i;
  EXPECT_EQ(target_->calls()[1].args[0], screen_capture_test::kColour);
  EXPECT_EQ(target_->calls()[1].args[1], screen_capture_test::kDepth);
}

TEST_F(ScreenRectCaptureTest, NoLevelSurfaceStillRestores) {
  level_->returns(0);
  call_this(Renderer_CaptureScreenRect, screen_capture_test::kPass, screen_capture_test::kTexture,
            0u, 0u, 8u, 8u);
  EXPECT_EQ(log(),
            "GetBackBuffer,Release,GetLevelDesc,GetDepth,GetRenderTarget,GetSurfaceLevel,"
            "SetRenderTarget,Release,Release,");
}

}  // namespace screen_rect_capture_test
