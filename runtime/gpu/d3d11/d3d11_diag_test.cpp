#include "runtime/gpu/d3d11/d3d11_diag.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/test_env.h"
#include "runtime/gpu/dump_path_testing.h"

namespace {

TEST(D3d11Diag, DrawTraceLines) {
  GpuStateSnapshot s{};
  s.v[0] = 1;
  s.v[1] = 0x302;
  s.v[9] = 0x203;
  s.v[11] = 0x01010101;
  s.v[28] = 24;
  const float near = 1.0f, far = 2.0f;
  std::memcpy(&s.v[16], &near, 4);
  std::memcpy(&s.v[17], &far, 4);
  GpuVertex v[3] = {};
  v[0].x = 1.25f;
  v[0].y = 2.5f;
  v[0].rhw = 0.5f;
  v[0].diffuse = 0xFF00FF00;
  GpuTextureDesc tex{};
  tex.address = 0x12340;
  tex.width = 64;
  tex.height = 32;
  tex.format = 6;
  tex.normalized = 1;
  GpuDrawArgs a{};
  a.vertices = v;
  a.vertex_count = 3;
  a.state = &s;
  a.simple_texture = &tex;
  const std::string t = trace_draw_text(0x1000, 0, a, [](const GpuTextureDesc&) {
    return TraceTargetHit{0x10000, 640, 480, 384, 1};
  });
  EXPECT_EQ(t,
            "draw rt 00001000 ds 00000000 n 3 p0 1.2 2.5 z 0.0 rhw 0.5000 c FF00FF00 t 00012340 "
            "00000000 00000000 00000000 bl 1 302 0 zt 0 f 203 w 0 at 0 f 0 r 0 cm 1010101 cull 0 "
            "st 0 rc 0 prog 0 sf 0 ref 0 m 0 wm 0 ops 0 0 0\n"
            "   depth range 1..2 bits 24 zfunc 203 near_z 0 control0 00000000 poly 0 0 0\n"
            "   st0 00012340 64x32 pitch 0 fmt 06 norm 1 addr 0/0 filt 00000000 lv 0 -> 00010000 "
            "640x480 off 384.0,1.0\n");
  EXPECT_EQ(trace_clear_text(0x1000, s, 0xF3, 0xFF000000, 0xFFFFFF00),
            "clear rt 00001000 zeta 00000000 flags F3 argb FF000000 zs FFFFFF00 rect 00000000 "
            "00000000 bits 24\n");
}

TEST(D3d11Diag, TriggerLiesBesideTheDumpFolder) {
  EXPECT_EQ(dump_trigger_path(nullptr), "dump.now");
  EXPECT_EQ(dump_trigger_path(""), "dump.now");
  EXPECT_EQ(dump_trigger_path("dumps"), "dump.now");
  EXPECT_EQ(dump_trigger_path("C:\\work\\dumps\\"), "C:\\work\\dump.now");
  EXPECT_EQ(dump_trigger_path("/tmp/gpu/dumps"), "/tmp/gpu/dump.now");
}

TEST(D3d11Diag, DumpFilesGoIntoTheDumpFolder) {
  EXPECT_EQ(dump_folder_path("", "frame.txt"), "frame.txt");
  EXPECT_EQ(dump_folder_path("dumps", "t0.txt"), "dumps/t0.txt");
  EXPECT_EQ(dump_folder_path("C:\\work\\dumps\\", "00E00000.tga"), "C:\\work\\dumps\\00E00000.tga");
  EXPECT_EQ(dump_folder_path("/tmp/gpu/", "b0_frame.txt"), "/tmp/gpu/b0_frame.txt");
}

// A vertex program's dump file: the folder, the running number of three digits at least and the
// instruction count, whole, however long (the writer, not the name, holds the system's limit).
TEST(D3d11Diag, ShaderDumpPathsAreWhole) {
  EXPECT_EQ(vsh_dump_path("C:\\vsh", 0, 12), "C:\\vsh\\vsh000_12ins.hlsl");
  EXPECT_EQ(vsh_dump_path("dumps", 1234, 1), "dumps\\vsh1234_1ins.hlsl");
  // 301 characters of 899 bytes.
  std::string folder = "C:";
  for (int i = 0; i < 299; ++i) folder += "\xE8\xAA\x9E";
  EXPECT_EQ(vsh_dump_path(folder, 7, 136), folder + "\\vsh007_136ins.hlsl");
}

// A 32-bit top-down BMP header of 3 x 2 pixels, byte by byte: file size 54 + 24, pixel data at
// 54, a 40-byte info header, height -2 (rows top-down), one plane, 32 bits; no compression, and
// the image size, resolutions and colour counts 0.
TEST(D3d11Diag, Bmp32HeaderBytes) {
  uint8_t h[54];
  std::memset(h, 0xCC, sizeof h);
  bmp32_header(h, 3, 2);
  const uint8_t want[54] = {'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
                            40, 0, 0, 0, 3, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF,   // size, w, h
                            1, 0, 32, 0, 0, 0, 0, 0, 0, 0, 0, 0,               // planes .. image
                            0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(h, want, sizeof want), 0);
}

TEST(D3d11Diag, TgaHeaderAndMeans) {
  uint8_t h[18];
  tga_header(h, 640, 480);
  const uint8_t want[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 2, 0xE0, 1, 32, 0x20};
  EXPECT_EQ(std::memcmp(h, want, 18), 0);
  // 10 × 10 pixels, grey 30 except the sampled ones at (8, 8), which are 90.
  std::vector<uint8_t> p(10 * 10 * 4, 30);
  for (int c = 0; c < 3; ++c) p[(8 * 10 + 8) * 4 + c] = 90;
  EXPECT_DOUBLE_EQ(sampled_brightness(p.data(), 40, 10, 10, 8), (30.0 * 3 + 90) / 4);
  EXPECT_DOUBLE_EQ(row_brightness(p.data() + 8 * 40, 10), 30.0);  // pixels 0 and 7
  EXPECT_TRUE(luma_jump(60, 0.5));
  EXPECT_FALSE(luma_jump(60, 50));
  EXPECT_TRUE(luma_jump(10, 20));
  EXPECT_FALSE(luma_jump(0, 100));
}

// Picture files from rows with padding: the TGA keeps the pixels as they are, the BMP makes alpha
// opaque and swaps red and blue of R8G8B8A8 rows.
TEST(D3d11Diag, PictureFiles) {
  const std::filesystem::path dir = test_temp_path("pictures");
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // Two rows of three pixels, 16 bytes apart; the padding word is 0xEE.
  std::vector<uint8_t> rows(32, 0xEE);
  for (int i = 0; i < 3; ++i)
    for (int y = 0; y < 2; ++y)
      for (int c = 0; c < 4; ++c)
        rows[y * 16 + i * 4 + c] = static_cast<uint8_t>(y * 0x40 + i * 0x10 + c);
  auto bytes_of = [](const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  };
  const std::string tga = (dir / "t.tga").string();
  write_tga32(tga.c_str(), rows.data(), 16, 3, 2);
  std::vector<uint8_t> f = bytes_of(tga);
  ASSERT_EQ(f.size(), 18u + 24);
  uint8_t header[18];
  tga_header(header, 3, 2);
  EXPECT_EQ(std::memcmp(f.data(), header, 18), 0);
  EXPECT_EQ(std::memcmp(f.data() + 18, rows.data(), 12), 0);
  EXPECT_EQ(std::memcmp(f.data() + 30, rows.data() + 16, 12), 0);

  const std::string bmp = (dir / "b.bmp").string();
  for (const bool swap : {false, true}) {
    ASSERT_TRUE(write_bmp32(bmp.c_str(), rows.data(), 16, 3, 2, swap));
    f = bytes_of(bmp);
    ASSERT_EQ(f.size(), 54u + 24);
    uint8_t bh[54];
    bmp32_header(bh, 3, 2);
    EXPECT_EQ(std::memcmp(f.data(), bh, 54), 0);
    // Row 1, pixel 2: bytes 0x60..0x63.
    const uint8_t* p = f.data() + 54 + 12 + 8;
    EXPECT_EQ(p[0], swap ? 0x62 : 0x60);
    EXPECT_EQ(p[1], 0x61);
    EXPECT_EQ(p[2], swap ? 0x60 : 0x62);
    EXPECT_EQ(p[3], 0xFF);
  }
  const std::string missing = (dir / "none" / "b.bmp").string();
  EXPECT_FALSE(write_bmp32(missing.c_str(), rows.data(), 16, 3, 2, false));
  std::filesystem::remove_all(dir);
}

// Timed screenshots: each second of the list once it has passed, in order.
TEST(D3d11Diag, TimedScreenshots) {
  const std::vector<uint32_t> seconds = {5, 10, 4294968};
  EXPECT_EQ(timed_shot_path("shots/f", seconds, 0, 4999), "");
  EXPECT_EQ(timed_shot_path("shots/f", seconds, 0, 5000), "shots/f-5.bmp");
  EXPECT_EQ(timed_shot_path("shots/f", seconds, 1, 9999), "");
  EXPECT_EQ(timed_shot_path("shots/f", seconds, 1, 10000), "shots/f-10.bmp");
  EXPECT_EQ(timed_shot_path("shots/f", seconds, 2, 0xFFFFFFFFu), "") << "beyond the tick counter";
  EXPECT_EQ(timed_shot_path("shots/f", seconds, 3, 0xFFFFFFFFu), "") << "all taken";
  EXPECT_EQ(timed_shot_path("", seconds, 0, 60000), "") << "no prefix";
}

// The statistics lines of a five-second window at 1,000 ticks per second.
TEST(D3d11Diag, StatisticsLines) {
  FrameStats s;
  s.frames = 300;
  s.outside_ticks = 3000;
  s.draw_ticks = 1500;
  s.present_ticks = 600;
  s.pace_ticks = 300;
  s.longest_pass_gap = 25;
  s.draws = 30000;
  s.tris = 60000;
  s.tex_checks = 900;
  s.uploads = 12;
  s.upload_bytes = 3u << 20;
  s.new_shaders = 4;
  s.skipped_draws = 17;
  EXPECT_EQ(frame_stats_timing(s, 600, 1000),
            "[tm] ms/frame: outside-flip 10.0 (draw 5.0) present 2.0 pace 1.0\n"
            "[tk] kicks/frame 0.0 spin ms/frame 0.0 longest 0.0 ms; passes/frame 2.0 longest "
            "25.0 ms\n");
  EXPECT_EQ(frame_stats_totals(s, 5000, 1000),
            "[gpu] 60.0 fps, per frame: 100 draws 200 tris 3 tex-checks; uploads 12 (3 MB) new "
            "shaders 4; skipped draws 17\n");
  // A window without frames counts as one frame.
  FrameStats none;
  none.draws = 7;
  none.outside_ticks = 2;
  EXPECT_EQ(frame_stats_timing(none, 3, 1000),
            "[tm] ms/frame: outside-flip 2.0 (draw 0.0) present 0.0 pace 0.0\n"
            "[tk] kicks/frame 0.0 spin ms/frame 0.0 longest 0.0 ms; passes/frame 3.0 longest "
            "0.0 ms\n");
  EXPECT_EQ(frame_stats_totals(none, 5000, 1000),
            "[gpu] 0.0 fps, per frame: 7 draws 0 tris 0 tex-checks; uploads 0 (0 MB) new shaders "
            "0; skipped draws 0\n");
}

// The frame trace in a dump folder: nothing without a reason to trace, one dumped frame for the
// trigger file, the trap's two alternating traces and its copies, a pending dump by its prefix.
// The dump folder lies in a folder of a plain name, and in one whose name holds Latin-1, Japanese
// and Cyrillic letters and an emoji (the folder's name is UTF-8 text, as the program's paths are;
// on Windows the test program runs with the UTF-8 code page, as the program does).
class FrameTraceTest : public ::testing::TestWithParam<const char8_t*> {
 protected:
  void SetUp() override {
    std::filesystem::remove_all(test_temp_path("frame_trace"));
    parent_ = test_temp_path("frame_trace") / std::filesystem::path(GetParam());
    std::filesystem::create_directories(parent_ / "dumps");
    const std::u8string folder = (parent_ / "dumps").u8string();
    trace_.folder.assign(folder.begin(), folder.end());
  }
  void TearDown() override {
    frame_trace_close(trace_);
    std::filesystem::remove_all(test_temp_path("frame_trace"));
  }
  std::string read(const char* name) const {
    std::ifstream in(parent_ / "dumps" / name);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static void record(void* context, int index, const char* name) {
    static_cast<std::vector<std::pair<int, std::string>>*>(context)->emplace_back(index, name);
  }

  std::filesystem::path parent_;
  FrameTrace trace_;
  std::vector<std::pair<int, std::string>> dumped_;
};

TEST_P(FrameTraceTest, TriggerFileDumpsOneFrame) {
  frame_trace_begin(trace_, 5);
  EXPECT_EQ(trace_.file, nullptr) << "no trigger, no trap: not traced";
  std::ofstream(parent_ / "dump.now") << "";
  frame_trace_begin(trace_, 6);
  ASSERT_NE(trace_.file, nullptr);
  EXPECT_FALSE(std::filesystem::exists(parent_ / "dump.now")) << "the trigger is consumed";
  std::fputs("draw\n", trace_.file);
  const TargetInfo targets[] = {{0x00E00000, 64, 4, 16, 8, 6},
                                {0x00F00000, 64, 4, 16, 8, 5},  // not used this frame
                                {0x01000000, 1280, 4, 320, 240, 6}};
  frame_trace_end(trace_, 6, 0x01000000, targets, 3, record, &dumped_);
  EXPECT_EQ(trace_.file, nullptr);
  EXPECT_EQ(read("frame.txt"),
            "draw\npresent 01000000\ntarget 00E00000 16x8 pitch 64 bpp 4\n"
            "target 01000000 320x240 pitch 1280 bpp 4\n");
  EXPECT_EQ(dumped_, (std::vector<std::pair<int, std::string>>{{0, "00E00000.tga"},
                                                                {2, "01000000.tga"}}));
  frame_trace_begin(trace_, 7);
  EXPECT_EQ(trace_.file, nullptr) << "one frame only";
}

TEST_P(FrameTraceTest, TrapTracesEveryFrameAndCopiesWhenItGoesOff) {
  trace_.trap = true;
  for (uint32_t frame = 10; frame < 12; ++frame) {
    frame_trace_begin(trace_, frame);
    ASSERT_NE(trace_.file, nullptr);
    std::fprintf(trace_.file, "frame %u\n", frame);
    if (frame == 11) trace_.trap_pending = true;
    ::testing::internal::CaptureStderr();
    frame_trace_end(trace_, frame, 0xA, nullptr, 0, record, &dumped_);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, frame == 11 ? "[trap] hit 0 at frame 11\n" : "");
  }
  EXPECT_EQ(read("t0.txt"), "frame 10\npresent 0000000A\n");
  EXPECT_EQ(read("t1.txt"), "frame 11\npresent 0000000A\n");
  EXPECT_EQ(read("hit0_cur.txt"), read("t1.txt"));
  EXPECT_EQ(read("hit0_prev.txt"), read("t0.txt"));
  EXPECT_FALSE(trace_.trap_pending);
  EXPECT_EQ(trace_.trap_hits, 1u);
  EXPECT_TRUE(dumped_.empty());
  // A pending dump takes the next frame, by its prefix, over the trap's file.
  std::snprintf(trace_.dump_prefix, sizeof trace_.dump_prefix, "b0_");
  trace_.dump_pending = true;
  frame_trace_begin(trace_, 12);
  ASSERT_NE(trace_.file, nullptr);
  EXPECT_FALSE(trace_.dump_pending);
  const TargetInfo target{0x00E00000, 64, 4, 16, 8, 12};
  frame_trace_end(trace_, 12, 0x00E00000, &target, 1, record, &dumped_);
  EXPECT_EQ(read("b0_frame.txt"), "present 00E00000\ntarget 00E00000 16x8 pitch 64 bpp 4\n");
  EXPECT_EQ(dumped_, (std::vector<std::pair<int, std::string>>{{0, "b0_00E00000.tga"}}));
  EXPECT_EQ(read("t0.txt"), "frame 10\npresent 0000000A\n") << "the trap's trace is kept";
}

INSTANTIATE_TEST_SUITE_P(Folders, FrameTraceTest,
                         ::testing::Values(u8"plain", u8"ünï-ゲーム-Кириллица-😀"),
                         [](const ::testing::TestParamInfo<const char8_t*>& info) {
                           return info.index == 0 ? "PlainName" : "AnyName";
                         });

// The trace of a frame in a dump folder whose paths keep within the system's 259 characters is
// written; in one that makes them longer none is, neither there nor where a path cut short would
// lead, and one line says so the first time.
TEST(FrameTraceFolder, TracesUpToTheSystemsLimit) {
  FrameTrace trace;
  dump_path_limit_cases(
      {.units = 7,  // the separator and "t0.txt"
       .start =
           [&](const std::string& folder) {
             trace = FrameTrace{};
             trace.folder = folder;
             trace.trap = true;  // every frame traced, the even ones to "t0.txt"
             return folder;
           },
       .next = [&] { return dump_folder_path(trace.folder, "t0.txt"); },
       .dump =
           [&] {
             frame_trace_begin(trace, 0);
             frame_trace_end(trace, 0, 0, nullptr, 0, nullptr, nullptr);
           },
       .written = [](const std::string&) { return std::string(); },
       .who = "[gpu] RECOMP_GPU_DUMP_DIR",
       .why = "a dump's path there passes 259 characters; the frame traces and dumps are not "
              "written",
       .cut = 1023},
      test_temp_path("frame_trace_limit").string());
}

// The bloom probe asks for at most four dumps, 90 frames apart, of bright frames.
TEST(FrameTraceProbes, BloomDumps) {
  FrameTrace t;
  frame_trace_bloom(t, 30, 1.0);
  EXPECT_FALSE(t.dump_pending) << "not brighter than 1";
  frame_trace_bloom(t, 60, 1.5);
  EXPECT_TRUE(t.dump_pending);
  EXPECT_STREQ(t.dump_prefix, "b0_");
  t.dump_pending = false;
  frame_trace_bloom(t, 149, 9.0);
  EXPECT_FALSE(t.dump_pending) << "within 90 frames";
  uint32_t frame = 150;
  for (const char* prefix : {"b1_", "b2_", "b3_"}) {
    frame_trace_bloom(t, frame, 9.0);
    EXPECT_TRUE(t.dump_pending) << prefix;
    EXPECT_STREQ(t.dump_prefix, prefix);
    t.dump_pending = false;
    frame += 90;
  }
  frame_trace_bloom(t, frame + 1000, 9.0);
  EXPECT_FALSE(t.dump_pending) << "four at most";
  EXPECT_EQ(t.bloom_triggers, 4u);
}

// With the trap on, a picture that goes dark sets it off, for the first six hits.
TEST(FrameTraceProbes, LumaTrap) {
  FrameTrace t;
  frame_trace_luma(t, 0.5, 10);
  EXPECT_FALSE(t.trap_pending) << "the trap is off";
  t.trap = true;
  const struct {
    double mean, previous;
    bool pending;
  } cases[] = {{0.5, 10, true}, {1.0, 10, false}, {0.5, 5, false}, {0.0, 5.5, true}};
  for (const auto& c : cases) {
    t.trap_pending = false;
    frame_trace_luma(t, c.mean, c.previous);
    EXPECT_EQ(t.trap_pending, c.pending) << c.mean << " after " << c.previous;
  }
  t.trap_pending = false;
  t.trap_hits = 6;
  frame_trace_luma(t, 0.5, 10);
  EXPECT_FALSE(t.trap_pending);
}

}  // namespace

namespace {

// The compiler's message ends at the buffer's end or at its first zero, whichever comes first.
TEST(ShaderMessage, EndsWithItsBuffer) {
  const char unterminated[] = {'b', 'a', 'd', '\n', 'X', 'Y'};
  EXPECT_EQ(shader_message(unterminated, 4), "bad\n");
  const char zero[] = "bad\0after";
  EXPECT_EQ(shader_message(zero, sizeof zero), "bad");
  EXPECT_EQ(shader_message(nullptr, 0), "");
}

}  // namespace
