/*
 * Runs the movie player with the heap, graphics, decoder and sound calls it makes replaced by
 * fakes, and checks both the calls and the state they leave. Most fakes append their name and some
 * hexadecimal arguments to one event list, so comparing the joined text checks order and arguments
 * together. Decode results come from a queue that a test fills before opening or stepping.
 * Addresses are predictable: blocks lie at a fixed spacing and a surface is its texture plus
 * 0x100, so expected text can be built from them.
 */
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/renderer/movie.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/platform.h"

namespace movie_test {

constexpr uint32_t kHeap = 0x500000;
constexpr uint32_t kQueue = 0x501000;
constexpr uint32_t kRenderer = 0x502000;
constexpr uint32_t kConsole = 0x503000;
constexpr uint32_t kDecoder = 0x504000;
constexpr uint32_t kStream = 0x505000;
constexpr uint32_t kStreamVtable = 0x506000;
constexpr uint32_t kPath = 0x507000;
constexpr uint32_t kBlocks = 0x1000000;

// Upper case, with no prefix or leading zeros, so the expected texts must write numbers the same
// way: 640 is 280.
std::string hex(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "%X", v);
  return b;
}

uint32_t st(uint32_t field) { return guest_data::MoviePlayerState + field; }

// SetUp installs the fakes once per test, and they read the members when called, so a test may
// change the size, track count, queue or failing allocation between opens.
class MovieTest : public GuestTest {
 protected:
  std::vector<std::string> ev;
  std::deque<uint32_t> frames;  // decode results to give, then 0
  // The default size makes each frame buffer 640 * 480 * 4 + 128 = 1228928 bytes, the 12C080 in
  // the expected texts.
  int32_t movie_width = 640, movie_height = 480, tracks = 2;
  uint32_t next_block = kBlocks;
  uint32_t fail_alloc_at = 0;  // the nth allocation (1-based) gives 0
  uint32_t allocs = 0;
  std::vector<std::vector<uint32_t>> submits;

  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::HeapTableSlot1, kHeap);
    st32(guest_data::SoundQueueObject, kQueue);
    st32(guest_data::RendererObject, kRenderer);
    // Nonzero lets Movie_Close wait for and free the texture headers; zero makes it skip them.
    st32(kRenderer + MoviePlayer::kRendererReleases, 1);
    st32(guest_data::MovieVolume, 80);
    st32(kStream, kStreamVtable);
    log_fake(guest_addr::SoundQueue_PostCmd22, "Cmd22", 0, 0);
    log_fake(guest_addr::SoundQueue_PostCmd23, "Cmd23", 0, 0);
    fake(guest_addr::Heap_Alloc, "Alloc").pops(8).does([this](GuestContext& g, const FakeCall& k) {
      EXPECT_EQ(k.ecx, kHeap);
      EXPECT_EQ(k.args[1], 0u);
      ++allocs;
      // The count runs on through the whole test and is raised before the comparison, so 0 never
      // matches. One complete open makes four allocations: buffer, header, buffer, header.
      if (allocs == fail_alloc_at) {
        g.g_eax = 0;
      } else {
        // The offset makes the alignment visible: block 0x1000010 must give texels at 0x1000080.
        g.g_eax = next_block + 16;  // not 128-aligned
        next_block += 0x400000;
      }
      ev.push_back("Alloc" + hex(k.args[0]) + "=" + hex(g.g_eax));
    });
    log_fake(guest_addr::Heap_FreeUser, "Free", 4, 1);
    fake(guest_addr::Xgx_SetTextureHeader, "Header")
        .pops(36)
        .does([this](GuestContext&, const FakeCall& k) {
          // The ninth argument is read from the stack: past the 4-byte return address and eight
          // arguments, 4 + 8 * 4 = 36.
          std::string s = "Header";
          for (int i = 0; i < 8; ++i) s += hex(k.args[i]) + ",";
          s += hex(ld32(k.esp + 36));
          ev.push_back(s);
        });
    log_fake(guest_addr::Gfx_SetResourceData, "Data", 8, 2);
    fake(guest_addr::Gfx_GetSurfaceLevel, "Level")
        .pops(8)
        .does([this](GuestContext& g, const FakeCall& k) {
          g.g_eax = k.args[0] + 0x100;
          ev.push_back("Level" + hex(k.args[0]));
        });
    log_fake(guest_addr::Gfx_Release, "Release", 4, 1);
    log_fake(guest_addr::Gfx_SetTexture, "Tex", 8, 2);
    log_fake(guest_addr::Gfx_BlockUntilNotBusy, "Wait", 4, 1);
    fake(guest_addr::Mdec_Open, "Open").pops(12).does([this](GuestContext&, const FakeCall& k) {
      ev.push_back("Open" + hex(k.args[0]) + "," + hex(k.args[1]));
      // Movie_Open judges success by the decoder stored through this pointer, which is the
      // player's own state field, and not by EAX.
      st32(k.args[2], kDecoder);
    });
    fake(guest_addr::Mdec_GetDescriptor, "Desc")
        .pops(8)
        .does([this](GuestContext&, const FakeCall& k) {
          // Offset 8 is a field this fake leaves alone, so reading 0 there shows that Movie_Open
          // cleared its stack descriptor before the call.
          EXPECT_EQ(ld32(k.args[1] + 8), 0u);
          st32(k.args[1], static_cast<uint32_t>(movie_width));
          st32(k.args[1] + 4, static_cast<uint32_t>(movie_height));
          st32(k.args[1] + 12, static_cast<uint32_t>(tracks));
          ev.push_back("Desc");
        });
    log_fake(guest_addr::Mdec_EnableAudioTrack, "Enable", 20, 2);
    fake(guest_addr::Mdec_GetAudioStream, "Stream")
        .pops(12)
        .does([this](GuestContext&, const FakeCall& k) {
          st32(k.args[2], kStream);
          ev.push_back("Stream" + hex(k.args[1]));
        });
    fake(guest_addr::Mdec_GetNextFrame, "Next")
        .pops(16)
        .does([this](GuestContext&, const FakeCall& k) {
          // An empty queue answers 0, no frame yet. Movie_Open polls until it gets 1, 2 or 3, so a
          // test whose open reaches the polling must queue one of these or the loop does not end.
          uint32_t r = 0;
          if (!frames.empty()) {
            r = frames.front();
            frames.pop_front();
          }
          st32(k.args[2], r);
          ev.push_back("Next" + hex(k.args[1]) + "=" + std::to_string(r));
        });
    log_fake(guest_addr::Mdec_Close, "Close", 4, 1);
    log_fake(guest_addr::Dsound_DoWork, "Work", 0, 0);
    log_fake(guest_addr::SoundMovieAudio_Route, "Route", 0, 1);
    log_fake(guest_addr::SoundMovieAudio_SetVolume, "Volume", 0, 2);
    log_fake(kStreamVtable + 0x100, "StreamRelease", 4, 1);
    // Movie_Close releases the stream through the second entry of its function table, so that
    // entry has to lead to the fake.
    st32(kStreamVtable + 4, kStreamVtable + 0x100);
    fake(guest_addr::RenderSubmit, "Submit").does([this](GuestContext&, const FakeCall& k) {
      std::vector<uint32_t> a;
      // All twelve arguments are kept as raw words from just above the return address; floats stay
      // as bit patterns until a test copies them out.
      for (int i = 0; i < 12; ++i) a.push_back(ld32(k.esp + 4 + 4 * i));
      submits.push_back(a);
      ev.push_back("Submit" + hex(a[0]));
    });
  }
  // The pops value is the bytes of arguments the callee removes, 0 for cdecl, while nargs only
  // limits what is logged: Enable removes five arguments but logs two. The name is captured by
  // value because the fake runs after this call has returned.
  void log_fake(uint32_t addr, const std::string& name, uint32_t pops, int nargs) {
    fake(addr, name).pops(pops).does([this, name, nargs](GuestContext&, const FakeCall& k) {
      std::string s = name;
      for (int i = 0; i < nargs; ++i) s += (i ? "," : "") + hex(k.args[i]);
      ev.push_back(s);
    });
  }
  std::string log() const {
    std::string s;
    for (const auto& e : ev) s += e + " ";
    return s;
  }
  // Clearing the events first makes the log begin with the Cmd22 of the close that every open
  // performs, followed by Cmd23.
  int open(uint32_t track = 0) {
    ev.clear();
    return call_std(Movie_Open, kPath, track);
  }
  bool playing() {
    call_std(Movie_IsPlaying);
    return c.g_eax == 1;
  }
};

TEST_F(MovieTest, CloseWithNothingOpenOnlyPostsTheEnd) {
  EXPECT_EQ(call_std(Movie_Close), 0);
  EXPECT_EQ(log(), "Cmd22 ");
  for (uint32_t i = 0; i < MoviePlayer::kWords; ++i)
    EXPECT_EQ(ld32(guest_data::MoviePlayerState + 4 * i), 0u);
  EXPECT_FALSE(playing());
}

TEST_F(MovieTest, OpenBuildsTheTexturesAndWaitsForTheFirstFrame) {
  // Two empty polls and then a frame: all three must target surface 0. Track 5 is beyond the two
  // available, so track 0 is chosen.
  frames = {0, 0, 1};
  // cdecl: nothing popped. The open declares no result (its failures give none); the 1 that its
  // write-back entry leaves is checked with that entry below.
  EXPECT_EQ(open(5), 0);
  const uint32_t b0 = kBlocks + 16, b1 = kBlocks + 0x400000 + 16, b2 = kBlocks + 0x800000 + 16,
                 b3 = kBlocks + 0xC00000 + 16;
  // In the header call 280 and 1E0 are 640 and 480, 24 is format 36, and 500 is the row size of
  // 640 * 2 = 1280 bytes.
  EXPECT_EQ(log(),
            "Cmd22 Cmd23 Open4," + hex(kPath) + " Desc Alloc12C080=" + hex(b0) + " Alloc14=" +
                hex(b1) + " Header280,1E0,1,0,24,0," + hex(b1) + ",0,500 Data" + hex(b1) + "," +
                hex(kBlocks + 0x80) + " Level" + hex(b1) + " Alloc12C080=" + hex(b2) +
                " Alloc14=" + hex(b3) + " Header280,1E0,1,0,24,0," + hex(b3) + ",0,500 Data" +
                hex(b3) + "," + hex(kBlocks + 0x800080) + " Level" + hex(b3) +
                " Enable504000,0 Stream0 Route505000 Volume505000,50 Next" + hex(b1 + 0x100) +
                "=0 Next" + hex(b1 + 0x100) + "=0 Next" + hex(b1 + 0x100) + "=1 ");
  EXPECT_TRUE(playing());
  EXPECT_EQ(ld32(st(MoviePlayer::kDecodeIndex)), 1u);
  EXPECT_EQ(ld32(st(MoviePlayer::kDisplayIndex)), 0u);
  // The first frame is already in texture 0, so the first step must draw it without decoding.
  EXPECT_EQ(ld8(st(MoviePlayer::kSkipNextDecode)), 1u);
  EXPECT_EQ(ld32(st(MoviePlayer::kWidth)), 640u);
  EXPECT_EQ(ld32(st(MoviePlayer::kFrameSurfaces) + 4), b3 + 0x100);
}

TEST_F(MovieTest, TrackWithinTheCountIsKeptAndNoTracksMeansNoStream) {
  frames = {1};
  open(1);
  EXPECT_NE(log().find("Enable504000,1 Stream1 "), std::string::npos);
  call_std(Movie_Close);
  // With no tracks the stream field stays 0, yet the volume call is still made, with 0 as its
  // stream.
  tracks = 0;
  frames = {1};
  open(1);
  EXPECT_EQ(log().find("Enable"), std::string::npos);
  EXPECT_NE(log().find("Volume0,50 "), std::string::npos);
}

// Both limits are inclusive. A rejected size goes from the descriptor straight to the close,
// before anything is allocated.
TEST_F(MovieTest, OpenRejectsSizesOutsideEightTo1024) {
  struct Case {
    int32_t w, h;
    bool ok;
  } cases[] = {
      {1024, 1024, true}, {8, 8, true}, {7, 480, false}, {640, 1025, false}, {1025, 8, false}};
  for (const Case& k : cases) {
    movie_width = k.w;
    movie_height = k.h;
    frames = {1};
    open();
    EXPECT_EQ(playing(), k.ok) << k.w << "x" << k.h;
    if (!k.ok) {
      EXPECT_EQ(log().find("Alloc"), std::string::npos);
      EXPECT_NE(log().find("Desc Close504000 Cmd22 "), std::string::npos) << log();
    }
    call_std(Movie_Close);
  }
}

TEST_F(MovieTest, FailuresCloseEverythingBuilt) {
  fail_alloc_at = 3;  // the second frame buffer
  frames = {1};
  open();
  EXPECT_FALSE(playing());
  // The texture header is still made over the missing buffer, then all is taken apart.
  std::string l = log();
  EXPECT_NE(l.find("Alloc12C080=0 Alloc14="), std::string::npos) << l;
  // Audio is set up only after both textures succeed, so no stream release comes between the
  // decoder's close and the first surface release.
  EXPECT_NE(l.find("Close504000 Release"), std::string::npos) << l;
  EXPECT_EQ(l.substr(l.size() - 6), "Cmd22 ");
  for (uint32_t i = 0; i < MoviePlayer::kWords; ++i)
    EXPECT_EQ(ld32(guest_data::MoviePlayerState + 4 * i), 0u);

  fail_alloc_at = 0;
  // This failure comes after the audio is running and the playing byte is set, so the closing call
  // has to undo those too.
  frames = {2};  // ended before the first frame
  open();
  EXPECT_FALSE(playing());
  EXPECT_EQ(log().substr(0, 12), "Cmd22 Cmd23 ");
}

TEST_F(MovieTest, CloseReleasesInOrderAndKeepsHeadersWithoutTheRenderer) {
  frames = {1};
  open();
  // Addresses are saved first because the close zeroes the state that holds them.
  uint32_t t0 = ld32(st(MoviePlayer::kFrameTextures));
  uint32_t t1 = ld32(st(MoviePlayer::kFrameTextures) + 4);
  uint32_t b0 = ld32(st(MoviePlayer::kFrameBuffers));
  uint32_t b1 = ld32(st(MoviePlayer::kFrameBuffers) + 4);
  // A nonzero shadow makes the close unbind the texture. It is cleared while handling the first
  // texture, so Tex0,0 appears once and not again for the second.
  st32(guest_data::RenderStateShadow, t0);
  ev.clear();
  call_std(Movie_Close);
  EXPECT_EQ(log(), "StreamRelease505000 Close504000 Release" + hex(t0 + 0x100) + " Tex0,0 Wait" +
                       hex(t0) + " Free" + hex(t0) + " Free" + hex(b0) + " Release" +
                       hex(t1 + 0x100) + " Wait" + hex(t1) + " Free" + hex(t1) + " Free" + hex(b1) +
                       " Cmd22 ");
  EXPECT_EQ(ld32(guest_data::RenderStateShadow), 0u);

  frames = {1};
  open();
  st32(kRenderer + MoviePlayer::kRendererReleases, 0);
  ev.clear();
  call_std(Movie_Close);
  EXPECT_EQ(log().find("Wait"), std::string::npos);
  EXPECT_EQ(log().find("Free" + hex(ld32(st(MoviePlayer::kFrameTextures)))), std::string::npos);
}

// Each step: decode unless the last step brought a frame, audio work, draw, then swap or close.
TEST_F(MovieTest, StepsAlternateDecodingAndCloseAtTheEnd) {
  frames = {1};
  open();
  uint32_t s0 = ld32(st(MoviePlayer::kFrameSurfaces));
  uint32_t s1 = ld32(st(MoviePlayer::kFrameSurfaces) + 4);
  uint32_t t0 = ld32(st(MoviePlayer::kFrameTextures));
  uint32_t t1 = ld32(st(MoviePlayer::kFrameTextures) + 4);
  auto step = [&] {
    ev.clear();
    submits.clear();
    EXPECT_EQ(call_std(Movie_DecodeAndDraw, 10.0f, 20.0f, 300.0f, 200.0f), 0);
    return log();
  };
  EXPECT_EQ(step(), "Work Submit" + hex(t0) + " ");
  frames = {1};
  // The decode goes to surface 1 while texture 0 is drawn; the swap follows the draw, so the new
  // frame is first shown by the next step, which skips decoding.
  EXPECT_EQ(step(), "Next" + hex(s1) + "=1 Work Submit" + hex(t0) + " ");
  EXPECT_EQ(ld32(st(MoviePlayer::kDisplayIndex)), 1u);
  EXPECT_EQ(ld32(st(MoviePlayer::kDecodeIndex)), 0u);
  // The frame decoded during the open is not counted.
  EXPECT_EQ(ld32(st(MoviePlayer::kFramesDecoded)), 1u);
  EXPECT_EQ(step(), "Work Submit" + hex(t1) + " ");
  // Without a new frame the indices stay put: the same surface is retried, the same texture is
  // redrawn and each try adds a missed poll.
  EXPECT_EQ(step(), "Next" + hex(s0) + "=0 Work Submit" + hex(t1) + " ");
  EXPECT_EQ(step(), "Next" + hex(s0) + "=0 Work Submit" + hex(t1) + " ");
  EXPECT_EQ(ld32(st(MoviePlayer::kMissedPolls)), 2u);
  EXPECT_TRUE(playing());
  // This refers into a list that the next step clears, so it must be read before then.
  const std::vector<uint32_t>& a = submits.at(0);
  float f[4];
  std::memcpy(f, &a[1], 16);
  EXPECT_EQ(f[0], 10.0f);
  EXPECT_EQ(f[3], 200.0f);
  EXPECT_EQ(a[5], 3u);
  EXPECT_EQ(a[6], 0u);
  EXPECT_EQ(a[7], 640u);
  EXPECT_EQ(a[8], 480u);
  EXPECT_EQ(a[11], 0x808080FFu);
  frames = {2};
  // The ending step still draws the shown frame before closing. Cutting the text at the stream
  // release leaves out the close's own calls.
  std::string last = step();
  EXPECT_EQ(last.substr(0, last.find("StreamRelease")),
            "Next" + hex(s0) + "=2 Work Submit" + hex(t1) + " ");
  EXPECT_FALSE(playing());
  EXPECT_EQ(ld32(st(MoviePlayer::kDecoder)), 0u);
  ev.clear();
  step();
  EXPECT_TRUE(ev.empty());
}

TEST_F(MovieTest, UpdateDrawsIntoTheConsoleRectangle) {
  frames = {1};
  open();
  ev.clear();
  EXPECT_EQ(call_std(Movie_Update), 0);
  EXPECT_TRUE(ev.empty());  // no console
  st32(guest_data::CurrentConsole, kConsole);
  // The negative x checks that the rectangle is converted as signed integers; read as unsigned, -4
  // would become about 4.29 billion.
  const int32_t rect[4] = {-4, 16, 640, 480};
  for (int i = 0; i < 4; ++i) st32(kConsole + 24 + 4 * i, static_cast<uint32_t>(rect[i]));
  call_std(Movie_Update);
  ASSERT_EQ(submits.size(), 1u);
  float f[4];
  std::memcpy(f, &submits[0][1], 16);
  EXPECT_EQ(f[0], -4.0f);
  EXPECT_EQ(f[1], 16.0f);
  EXPECT_EQ(f[2], 640.0f);
  EXPECT_EQ(f[3], 480.0f);
}

TEST_F(MovieTest, FrameTextureWithoutHeapRoom) {
  // With no header the routine returns 0 at once, so neither the header setup nor the data call
  // appears in the log.
  fail_alloc_at = 1;
  EXPECT_EQ(call_std(Movie_CreateFrameTexture, 0x2000001u), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(log(), "Alloc14=0 ");
}

// The two write-back entries finish their routines: the open answers 1; the step marks the next
// one to skip its decode, draws and swaps.
TEST_F(MovieTest, WriteBackEntriesFinishTheirRoutines) {
  EXPECT_EQ(call_std(Movie_OpenWriteBack), 0);
  EXPECT_EQ(c.g_eax, 1u);
  frames = {1};
  open();
  uint32_t t0 = ld32(st(MoviePlayer::kFrameTextures));
  // The open left this flag set; clearing it lets the later check show that the entry itself sets
  // it.
  st8(st(MoviePlayer::kSkipNextDecode), 0);
  ev.clear();
  EXPECT_EQ(call_std(Movie_StepWriteBack, 1.0f, 2.0f, 3.0f, 4.0f), 0);
  EXPECT_EQ(log(), "Work Submit" + hex(t0) + " ");
  EXPECT_EQ(ld8(st(MoviePlayer::kSkipNextDecode)), 1u);
  EXPECT_EQ(ld32(st(MoviePlayer::kDisplayIndex)), 1u);
  EXPECT_EQ(ld32(st(MoviePlayer::kFramesDecoded)), 1u);
}

}  // namespace movie_test
