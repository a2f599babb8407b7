/*
 * Checks the routines that make the screen-pass textures on first use, with creation, locking and
 * the random draw faked. The creation fake writes a new address into the slot, and the fixture's
 * lock answers the same texel block each time, so a test reads the filled bytes there after the
 * call. Words placed just past the expected end catch a fill that runs too long, and a second call
 * shows that a filled slot is left alone.
 */
#include <functional>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/renderer/screen_pass.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/platform.h"

namespace screen_pass_textures_test {

constexpr uint32_t kPass = 0x500000;
constexpr uint32_t kTexels = 0x600000;  // what every lock answers
constexpr uint32_t kMadeTexture = 0x80680000;

class ScreenPassTexturesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    create_ = &fake(guest_addr::Renderer_CreateTexture, "Renderer_CreateTexture")
                   .does([this](GuestContext& g, const FakeCall& k) {
                     // A failed creation leaves the slot as it was and does not advance made_, so
                     // the next success still answers kMadeTexture itself.
                     if (!fail_) st32(k.args[6], kMadeTexture + 0x100 * static_cast<uint32_t>(made_++));
                     g.g_eax = fail_ ? 0x8007000E : 0;
                   });
    lock_ = &fake(guest_addr::Gfx_LockTextureRect, "Gfx_LockTextureRect")
                 .pops(20)
                 .does([](GuestContext& g, const FakeCall& k) {
                   st32(k.args[2], 1024);
                   st32(k.args[2] + 4, kTexels);
                   g.g_eax = 0;
                 });
    random_ = &fake(guest_addr::Random_Int, "Random_Int").does([this](GuestContext& g, const FakeCall&) {
      // The first draw is 0xFFFFFF00: modulo 255 it is 0 as unsigned but -1 as signed, which would
      // store 255, so the noise test tells the two apart.
      g.g_eax = draws_ * 1000003u + 0xFFFFFF00u;
      ++draws_;
    });
  }
  FakeGuestFunction *create_, *lock_, *random_;
  bool fail_ = false;
  int made_ = 0;
  uint32_t draws_ = 0;
};

TEST_F(ScreenPassTexturesTest, BlackTextureIsMadeAndClearedOnce) {
  constexpr uint32_t kSlot = kPass + 0x1C;
  // 256 x 256 texels of 4 bytes end at kTexels + 0x40000; this word is the first one past them.
  st32(kTexels + 4 * 256 * 256, 0x12345678);
  EXPECT_EQ(call_std(Renderer_EnsureBlackTexture, 256u, kSlot, 0u), 12);
  ASSERT_EQ(create_->calls().size(), 1u);
  const uint32_t want[7] = {256, 256, 1, 1, 6, 0, kSlot};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(create_->calls()[0].args[i], want[i]);
  ASSERT_EQ(lock_->calls().size(), 1u);
  EXPECT_EQ(lock_->calls()[0].args[0], kMadeTexture);
  EXPECT_EQ(lock_->calls()[0].args[1], 0u);
  EXPECT_EQ(lock_->calls()[0].args[3], 0u);
  EXPECT_EQ(lock_->calls()[0].args[4], 0xA0u);
  EXPECT_EQ(ld32(kTexels), 0xFF000000u);
  EXPECT_EQ(ld32(kTexels + 4 * 256 * 256 - 4), 0xFF000000u);
  EXPECT_EQ(ld32(kTexels + 4 * 256 * 256), 0x12345678u);
  // Already there: nothing again.
  call_std(Renderer_EnsureBlackTexture, 256u, kSlot, 0u);
  EXPECT_EQ(create_->calls().size(), 1u);
  EXPECT_EQ(lock_->calls().size(), 1u);
}

TEST_F(ScreenPassTexturesTest, BlackTextureFormatAndOddSizes) {
  call_std(Renderer_EnsureBlackTexture, 16u, kPass, 1u);
  EXPECT_EQ(create_->calls()[0].args[4], 0x12u);
  // 0 and 0xFFFFFFF0, which is -16 as signed, are still passed to creation, but the size > 0 test
  // then keeps the fill from running.
  for (uint32_t size : {0u, 0xFFFFFFF0u}) {
    // The call before left a texture in the slot, which would stop the next creation.
    st32(kPass, 0);
    st32(kTexels, 0x5A5A5A5A);
    call_std(Renderer_EnsureBlackTexture, size, kPass, 0u);
    EXPECT_EQ(create_->calls().back().args[0], size);
    EXPECT_EQ(ld32(kTexels), 0x5A5A5A5Au) << size;  // nothing filled
  }
}

TEST_F(ScreenPassTexturesTest, FailedCreationTriesAgainNextTime) {
  fail_ = true;
  EXPECT_EQ(call_this(Renderer_EnsureFeedbackTexture, kPass), 0);
  // The empty slot, not the error code in eax, is what stops the routine before the lock.
  EXPECT_TRUE(lock_->calls().empty());
  EXPECT_EQ(ld32(kPass + 0x8C), 0u);
  fail_ = false;
  call_this(Renderer_EnsureFeedbackTexture, kPass);
  EXPECT_EQ(ld32(kPass + 0x8C), kMadeTexture);
  EXPECT_EQ(create_->calls()[1].args[0], 256u);
  EXPECT_EQ(ld32(kTexels + 4 * 65535), 0xFF000000u);
}

TEST_F(ScreenPassTexturesTest, ScaledTexturesSkipAnExistingOne) {
  // Any value but 0 counts as a texture, so the 256 square one is skipped and 128 and 64 remain.
  st32(kPass + 0x64, 0x1234);
  // Both fills start at kTexels, so the larger, 128 x 128, decides where the guard word goes.
  st32(kTexels + 4 * 128 * 128, 0x77);
  EXPECT_EQ(call_this(Renderer_EnsureScaledTextures, kPass), 0);
  ASSERT_EQ(create_->calls().size(), 2u);
  EXPECT_EQ(create_->calls()[0].args[0], 128u);
  EXPECT_EQ(create_->calls()[0].args[6], kPass + 0x68);
  EXPECT_EQ(create_->calls()[1].args[0], 64u);
  EXPECT_EQ(create_->calls()[1].args[6], kPass + 0x6C);
  EXPECT_EQ(ld32(kPass + 0x64), 0x1234u);
  EXPECT_EQ(ld32(kTexels + 4 * 128 * 128 - 4), 0xFF000000u);
  EXPECT_EQ(ld32(kTexels + 4 * 128 * 128), 0x77u);
}

TEST_F(ScreenPassTexturesTest, NoiseBytesFollowTheDraws) {
  EXPECT_EQ(call_this(Renderer_EnsureNoiseTexture, kPass), 0);
  const FakeCall& k = create_->calls().at(0);
  const uint32_t want[7] = {256, 256, 1, 0, 0, 0, kPass + 0x24};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(k.args[i], want[i]);
  ASSERT_EQ(random_->calls().size(), 65536u);
  EXPECT_EQ(random_->calls()[0].ecx, guest_data::GameRandomSeed);
  bool any255 = false;
  for (uint32_t i = 0; i < 65536; ++i) {
    // The draws are worked out again in order, one byte per texel, so a skipped or repeated draw
    // would shift the remaining bytes.
    uint32_t v = i * 1000003u + 0xFFFFFF00u;
    ASSERT_EQ(ld8(kTexels + i), v % 255) << i;
    any255 |= ld8(kTexels + i) == 255;
  }
  EXPECT_FALSE(any255);
  EXPECT_EQ(ld8(kTexels), 0xFFFFFF00u % 255);  // 0xFFFFFF00 = 255 x 16843008 + 0
  // A filled slot must not use up draws, since that would move the shared random sequence on.
  call_this(Renderer_EnsureNoiseTexture, kPass);
  EXPECT_EQ(random_->calls().size(), 65536u);
}

TEST_F(ScreenPassTexturesTest, FeedbackTextureIsMadeBlackOnce) {
  st32(kTexels + 4 * 256 * 256, 0x12345678);
  EXPECT_EQ(call_this(Renderer_EnsureFeedbackTexture, kPass), 0);
  ASSERT_EQ(create_->calls().size(), 1u);
  const uint32_t want[7] = {256, 256, 1, 1, 6, 0, kPass + 0x8C};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(create_->calls()[0].args[i], want[i]);
  EXPECT_EQ(lock_->calls().at(0).args[4], 0xA0u);
  EXPECT_EQ(ld32(kTexels), 0xFF000000u);
  EXPECT_EQ(ld32(kTexels + 4 * 256 * 256 - 4), 0xFF000000u);
  EXPECT_EQ(ld32(kTexels + 4 * 256 * 256), 0x12345678u);
  call_this(Renderer_EnsureFeedbackTexture, kPass);
  EXPECT_EQ(create_->calls().size(), 1u);
}

// A lock that leaves the texel address 0 would have the fill write over the bottom of guest
// memory: the texture is made, and nothing is written.
TEST_F(ScreenPassTexturesTest, ALockWithoutTexelsFillsNothing) {
  // Replaces the fixture's lock: it reports success with eax 0 but gives no texel address.
  lock_->does([](GuestContext& g, const FakeCall& k) {
    st32(k.args[2], 1024);
    st32(k.args[2] + 4, 0);
    g.g_eax = 0;
  });
  const struct {
    const char* name;
    std::function<void()> call;
  } cases[] = {
      {"black", [this] { call_std(Renderer_EnsureBlackTexture, 64u, kPass + 0x1C, 0u); }},
      {"noise", [this] { call_this(Renderer_EnsureNoiseTexture, kPass); }},
      {"scaled", [this] { call_this(Renderer_EnsureScaledTextures, kPass); }},
      {"feedback", [this] { call_this(Renderer_EnsureFeedbackTexture, kPass); }},
  };
  for (const auto& k : cases) {
    // Sixty-four distinct words from address 0 reveal a write to the bottom of memory, and the
    // growing creation count proves that the routine got past the slot test.
    for (uint32_t i = 0; i < 64; ++i) st32(4 * i, 0xA5000000u + i);
    size_t made = create_->calls().size();
    k.call();
    EXPECT_GT(create_->calls().size(), made) << k.name;
    for (uint32_t i = 0; i < 64; ++i) ASSERT_EQ(ld32(4 * i), 0xA5000000u + i) << k.name << " " << i;
  }
}

}  // namespace screen_pass_textures_test
