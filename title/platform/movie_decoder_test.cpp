#include "title/platform/movie_decoder.h"

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/platform.h"

namespace movie_decoder_test {

constexpr uint32_t kOut = 0x500000;

class MovieDecoderTest : public GuestTest {};

TEST_F(MovieDecoderTest, OpenFindsNoPlayerAndLeavesTheDecoderWord) {
  st32(kOut, 0x1234u);
  EXPECT_EQ(call_std(Mdec_Open, 4u, 0x600000u, kOut), 12);
  EXPECT_NE(c.g_eax, 0u);
  EXPECT_EQ(ld32(kOut), 0x1234u);
}

TEST_F(MovieDecoderTest, DescriptorIs640By480WithoutAudio) {
  guest_fill32(kOut, 0xCCCCCCCCu, 4);
  EXPECT_EQ(call_std(Mdec_GetDescriptor, 0x700000u, kOut), 8);
  EXPECT_EQ(ld32(kOut), 640u);
  EXPECT_EQ(ld32(kOut + 4), 480u);
  EXPECT_EQ(ld32(kOut + 8), 0xCCCCCCCCu);
  EXPECT_EQ(ld32(kOut + 12), 0u);
}

TEST_F(MovieDecoderTest, EveryFrameIsTheEndAndNoStream) {
  st32(kOut, 0xFFu);
  EXPECT_EQ(call_std(Mdec_GetNextFrame, 0x700000u, 0x710000u, kOut, 0u), 16);
  EXPECT_EQ(ld32(kOut), 2u);
  st32(kOut, 0xFFu);
  EXPECT_EQ(call_std(Mdec_GetAudioStream, 0x700000u, 0u, kOut), 12);
  EXPECT_EQ(ld32(kOut), 0u);
  EXPECT_EQ(call_std(Mdec_EnableAudioTrack, 0x700000u, 0u, 0u, 0u, 0u), 20);
  EXPECT_EQ(call_std(Mdec_Close, 0x700000u), 4);
  EXPECT_EQ(call_std(Dsound_DoWork), 0);
}

TEST_F(MovieDecoderTest, ResourceDataKeepsTheLow28Bits) {
  st32(kOut + 4, 0xFFFFFFFFu);
  EXPECT_EQ(call_std(Gfx_SetResourceData, kOut, 0x83456780u), 8);
  EXPECT_EQ(ld32(kOut + 4), 0x03456780u);
  EXPECT_EQ(ld32(kOut), 0u);
}

}  // namespace movie_decoder_test
