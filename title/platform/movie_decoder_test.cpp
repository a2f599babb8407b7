#include "title/platform/movie_decoder.h"

#include <string>

#include "runtime/core/movie_feed.h"
#include "runtime/core/testing/guest_test.h"
#include "title/platform/fake_save_drive.h"
#include "title/symbols/platform.h"

namespace movie_decoder_test {

constexpr uint32_t kOut = 0x500000;

constexpr uint32_t kPath = 0x510000;

// The kernel's file exports over a fake drive; a successful open of a ".wmv" file starts the
// fake player (the playing flag goes up) unless `player_starts_` is off or a movie still plays.
class MovieDecoderTest : public FakeSaveDriveTest<GuestTest> {
 protected:
  void SetUp() override {
    FakeSaveDriveTest<GuestTest>::SetUp();
    movie_feed_reset();
    kernel_fake(XapiKernel::kNtCreateFile).does([this](GuestContext& g, const FakeCall& k) {
      g.g_eax = open(arg(k, 0), arg(k, 2), arg(k, 3), arg(k, 7), arg(k, 8));
      const std::string p = object_path(arg(k, 2));
      if (g.g_eax == NtStatus::kSuccess && player_starts_ && p.size() > 4 &&
          FakeSaveDrive::key(p.substr(p.size() - 4)) == ".WMV")
        movie_feed_set_playing(true);
    });
    drive_.make_dir("U:\\MEDIA");
    drive_.make_dir("U:\\MEDIA.D");
    drive_.put_file("U:\\MEDIA\\intro.wmv", std::vector<uint8_t>(16));
    drive_.put_file("U:\\MEDIA\\intro", std::vector<uint8_t>(16));
    drive_.put_file("U:\\MEDIA.D\\end.wmv", std::vector<uint8_t>(16));
    drive_.put_file("U:\\MEDIA.D\\end.a.wmv", std::vector<uint8_t>(16));
  }
  void TearDown() override {
    movie_feed_reset();
    FakeSaveDriveTest<GuestTest>::TearDown();
  }
  // Mdec_Open on `path`; its status, with the decoder word at kOut (preset to 0x1234).
  uint32_t open_movie(const std::string& path) {
    guest_write_string(kPath, path);
    st32(kOut, 0x1234u);
    EXPECT_EQ(call_std(Mdec_Open, 4u, kPath, kOut), 12);
    return c.g_eax;
  }
  uint32_t next_frame(uint32_t decoder) {
    st32(kOut + 0x10, 0xFFu);
    EXPECT_EQ(call_std(Mdec_GetNextFrame, decoder, 0x710000u, kOut + 0x10, 0u), 16);
    EXPECT_EQ(c.g_eax, 0u);
    return ld32(kOut + 0x10);
  }
  FakeGuestFunction& create() { return kernel_fake(XapiKernel::kNtCreateFile); }
  FakeGuestFunction& close() { return kernel_fake(XapiKernel::kNtClose); }

  bool player_starts_ = true;
};

TEST_F(MovieDecoderTest, OpenFindsNoPlayerAndLeavesTheDecoderWord) {
  st32(kOut, 0x1234u);
  EXPECT_EQ(call_std(Mdec_Open, 4u, 0x600000u, kOut), 12);
  EXPECT_NE(c.g_eax, 0u);
  EXPECT_EQ(ld32(kOut), 0x1234u);
}

// The title's path with its extension replaced by ".wmv" is opened for reading through the kernel.
TEST_F(MovieDecoderTest, OpensTheWmvCopyOfTheTitlesPath) {
  const struct {
    const char* title;
    const char* opened;
  } cases[] = {
      {"U:\\MEDIA\\intro.xmv", "U:\\MEDIA\\intro.wmv"},
      {"U:\\MEDIA\\intro.WMV", "U:\\MEDIA\\intro.wmv"},
      {"U:\\MEDIA\\intro", "U:\\MEDIA\\intro.wmv"},
      {"U:\\MEDIA.D\\end", "U:\\MEDIA.D\\end.wmv"},  // a dot of a directory stays
      {"U:\\MEDIA.D\\end.a.b", "U:\\MEDIA.D\\end.a.wmv"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.title);
    movie_feed_reset();
    create().clear();
    ASSERT_EQ(open_movie(k.title), 0u);
    ASSERT_EQ(create().count(), 1u);
    const FakeCall& call = create().call(0);
    EXPECT_EQ(object_path(arg(call, 2)), k.opened);
    EXPECT_EQ(arg(call, 1), XapiFile::kGenericRead | NtFile::kSynchronize);
    EXPECT_EQ(arg(call, 7), NtFile::kOpen) << "an existing file only: nothing is created";
    EXPECT_EQ(arg(call, 8) & NtFile::kDirectoryFile, 0u);
    EXPECT_NE(ld32(kOut), 0x1234u);
    EXPECT_TRUE(drive_.handles.count(ld32(kOut))) << "the decoder holds the copy open";
    EXPECT_EQ(call_std(Mdec_Close, ld32(kOut)), 4);
    EXPECT_TRUE(drive_.handles.empty());
  }
}

// One first frame (the title's open waits for it), then no new frame while the player plays, and
// "ended" from the moment it stops; a closed decoder has ended too.
TEST_F(MovieDecoderTest, FramesFollowThePlayer) {
  ASSERT_EQ(open_movie("U:\\MEDIA\\intro.xmv"), 0u);
  const uint32_t decoder = ld32(kOut);
  EXPECT_EQ(next_frame(decoder), MdecAnswer::kNewFrame);
  EXPECT_EQ(next_frame(decoder), MdecAnswer::kNoFrame);
  EXPECT_EQ(next_frame(decoder), MdecAnswer::kNoFrame);
  movie_feed_set_playing(false);
  EXPECT_EQ(next_frame(decoder), MdecAnswer::kEnded);
  EXPECT_EQ(next_frame(decoder), MdecAnswer::kEnded);
  EXPECT_EQ(call_std(Mdec_Close, decoder), 4);
  ASSERT_EQ(close().count(), 1u);
  EXPECT_EQ(close().call(0).args[0], decoder);
  EXPECT_TRUE(drive_.handles.empty());
  // A second close of the same decoder closes nothing more.
  EXPECT_EQ(call_std(Mdec_Close, decoder), 4);
  EXPECT_EQ(close().count(), 1u);

  // The next movie starts at its first frame again; a player that stopped before the first frame
  // ends it at once; the old decoder has ended.
  ASSERT_EQ(open_movie("U:\\MEDIA.D\\end.xmv"), 0u);
  const uint32_t second = ld32(kOut);
  EXPECT_EQ(next_frame(decoder), MdecAnswer::kEnded);
  EXPECT_EQ(next_frame(second), MdecAnswer::kNewFrame);
  call_std(Mdec_Close, second);
  movie_feed_set_playing(false);
  ASSERT_EQ(open_movie("U:\\MEDIA\\intro.xmv"), 0u);
  movie_feed_set_playing(false);
  EXPECT_EQ(next_frame(ld32(kOut)), MdecAnswer::kEnded);
}

// A failed open leaves the decoder word, answers a failure status and leaves no file open.
TEST_F(MovieDecoderTest, OpenFailsWithoutTheCopyOrAPlayer) {
  const std::string too_long = "U:\\MEDIA\\" + std::string(260, 'a') + ".xmv";
  const struct {
    const char* what;
    std::string path;
    bool player_starts;
    bool already_playing;
    bool kernel_called;
  } cases[] = {
      {"no .wmv copy", "U:\\MEDIA\\none.xmv", true, false, true},
      {"the player does not start", "U:\\MEDIA\\intro.xmv", false, false, true},
      {"another movie still plays", "U:\\MEDIA\\intro.xmv", true, true, true},
      {"a path longer than the limit", too_long, true, false, false},
      {"an empty path", "", true, false, false},
      {"a name that is only an extension", "U:\\MEDIA\\.xmv", true, false, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    movie_feed_reset();
    if (k.already_playing) movie_feed_set_playing(true);
    player_starts_ = k.player_starts;
    create().clear();
    EXPECT_EQ(open_movie(k.path), MdecAnswer::kFailed);
    EXPECT_EQ(ld32(kOut), 0x1234u);
    EXPECT_EQ(create().count(), k.kernel_called ? 1u : 0u);
    EXPECT_TRUE(drive_.handles.empty());
  }
}

// The longest path taken still opens (its copy's path fits the limit).
TEST_F(MovieDecoderTest, APathAtTheLimitOpens) {
  const std::string name(MdecAnswer::kPathMax - 13, 'b');  // 9 + name + 4 characters
  drive_.put_file("U:\\MEDIA\\" + name + ".wmv", {});
  ASSERT_EQ(open_movie("U:\\MEDIA\\" + name + ".wmv"), 0u);
  EXPECT_EQ(object_path(arg(create().call(0), 2)).size(), MdecAnswer::kPathMax);
  movie_feed_reset();
  EXPECT_EQ(open_movie("U:\\MEDIA\\" + name + "b.wmv"), MdecAnswer::kFailed);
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
