#include "runtime/gpu/d3d11/d3d11_diag.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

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

}  // namespace
