// The back end's switches, read once into its settings.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/test_env.h"
#include "runtime/gpu/d3d11/d3d11_backend.h"

namespace {

constexpr const char* kBackendSwitches[] = {
    "RECOMP_GPU_NOWBUF", "RECOMP_GPU_PXSHIFT",  "RECOMP_VIDEO_FLAGS",  "RECOMP_GPU_SCALE",
    "RECOMP_GPU_NOSTENCIL", "RECOMP_PROMPTS",   "RECOMP_GPU_TRAP",     "RECOMP_GPU_LUMA",
    "RECOMP_GPU_DUMP_DIR", "RECOMP_SHOT",       "RECOMP_SHOT_AT",      "RECOMP_GPU_NOPACE",
    "RECOMP_FENCE_MIRROR", "RECOMP_VSH_DUMP_DIR", "RECOMP_TEX_DUMP_DIR"};

class D3d11Config : public ::testing::Test {
 protected:
  void SetUp() override { clear(); }
  void TearDown() override { clear(); }
  static void clear() {
    for (const char* name : kBackendSwitches) test_setenv(name, nullptr);
  }
};

TEST_F(D3d11Config, UnsetSwitchesGiveTheDefaults) {
  const GpuD3d11Config c = gpu_d3d11_config_from_switches();
  EXPECT_FALSE(c.no_wbuf);
  EXPECT_EQ(c.pixel_shift, 0.0);
  EXPECT_FALSE(c.widescreen);
  EXPECT_EQ(c.scale, 0);
  EXPECT_FALSE(c.no_stencil);
  EXPECT_EQ(c.prompts, -1);
  EXPECT_FALSE(c.trap);
  EXPECT_FALSE(c.luma);
  EXPECT_EQ(c.dump_dir, "");
  EXPECT_EQ(c.shot_prefix, "");
  EXPECT_TRUE(c.shot_seconds.empty());
  EXPECT_FALSE(c.no_pace);
  EXPECT_FALSE(c.fence_mirror);
  EXPECT_FALSE(c.vsh_dump);
  EXPECT_FALSE(c.tex_dump);
}

TEST_F(D3d11Config, SwitchesAreRead) {
  test_setenv("RECOMP_GPU_NOWBUF", "1");
  test_setenv("RECOMP_GPU_PXSHIFT", "0.25");
  test_setenv("RECOMP_VIDEO_FLAGS", "1");
  test_setenv("RECOMP_GPU_SCALE", "3");
  test_setenv("RECOMP_GPU_NOSTENCIL", "1");
  test_setenv("RECOMP_GPU_TRAP", "1");
  test_setenv("RECOMP_GPU_LUMA", "1");
  test_setenv("RECOMP_GPU_DUMP_DIR", "dumps");
  test_setenv("RECOMP_GPU_NOPACE", "1");
  test_setenv("RECOMP_FENCE_MIRROR", "1");
  test_setenv("RECOMP_VSH_DUMP_DIR", "vsh");
  test_setenv("RECOMP_TEX_DUMP_DIR", "tex");
  const GpuD3d11Config c = gpu_d3d11_config_from_switches();
  EXPECT_TRUE(c.no_wbuf);
  EXPECT_EQ(c.pixel_shift, 0.25);
  EXPECT_TRUE(c.widescreen);
  EXPECT_EQ(c.scale, 3);
  EXPECT_TRUE(c.no_stencil);
  EXPECT_TRUE(c.trap);
  EXPECT_TRUE(c.luma);
  EXPECT_EQ(c.dump_dir, "dumps");
  EXPECT_TRUE(c.no_pace);
  EXPECT_TRUE(c.fence_mirror);
  EXPECT_TRUE(c.vsh_dump);
  EXPECT_EQ(c.vsh_dump_dir, "vsh");
  EXPECT_TRUE(c.tex_dump);
  EXPECT_EQ(c.tex_dump_dir, "tex");
  // Widescreen is bit 0 of the video flags only.
  test_setenv("RECOMP_VIDEO_FLAGS", "2");
  EXPECT_FALSE(gpu_d3d11_config_from_switches().widescreen);
}

TEST_F(D3d11Config, PromptsModes) {
  const struct {
    const char* value;
    int mode;
  } cases[] = {{"kb", 1}, {"pad", 0}, {"KB", -1}, {"keyboard", -1}, {nullptr, -1}};
  for (const auto& c : cases) {
    test_setenv("RECOMP_PROMPTS", c.value);
    EXPECT_EQ(gpu_d3d11_config_from_switches().prompts, c.mode) << (c.value ? c.value : "unset");
  }
}

TEST_F(D3d11Config, ScreenshotSecondsNeedThePrefixAndStopAtSixteen) {
  test_setenv("RECOMP_SHOT_AT", "5,10");
  EXPECT_TRUE(gpu_d3d11_config_from_switches().shot_seconds.empty()) << "no prefix: no times";
  test_setenv("RECOMP_SHOT", "shots/frame");
  test_setenv("RECOMP_SHOT_AT", "5,10,x,20");
  GpuD3d11Config c = gpu_d3d11_config_from_switches();
  EXPECT_EQ(c.shot_prefix, "shots/frame");
  EXPECT_EQ(c.shot_seconds, (std::vector<uint32_t>{5, 10, 0, 20}));
  std::string many;
  for (int i = 1; i <= 20; ++i) many += std::to_string(i) + ",";
  test_setenv("RECOMP_SHOT_AT", many.c_str());
  c = gpu_d3d11_config_from_switches();
  ASSERT_EQ(c.shot_seconds.size(), 16u);
  EXPECT_EQ(c.shot_seconds[15], 16u);
  // A prefix longer than the 259 characters of the system's narrow calls is kept whole, whatever
  // its characters: the pictures are written in the long-path form.
  const std::string long_prefix(300, 'p');
  test_setenv("RECOMP_SHOT", long_prefix.c_str());
  EXPECT_EQ(gpu_d3d11_config_from_switches().shot_prefix, long_prefix);
  std::string any = "C:\\";
  for (int i = 0; i < 20; ++i) any += "ゲーム-Кириллица-😀";
  test_setenv("RECOMP_SHOT", any.c_str());
  EXPECT_EQ(gpu_d3d11_config_from_switches().shot_prefix, any);
#ifndef _WIN32
  // One longer than any path (with its "-<second>.bmp") is refused with a line that says so,
  // never cut to a path not named. (Windows' environment cannot hold a value that long.)
  const std::string endless(40000, 'p');
  test_setenv("RECOMP_SHOT", endless.c_str());
  ::testing::internal::CaptureStderr();
  c = gpu_d3d11_config_from_switches();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[gpu] RECOMP_SHOT is longer than a path can be (40000 characters): no timed "
            "screenshots\n");
  EXPECT_EQ(c.shot_prefix, "");
  EXPECT_TRUE(c.shot_seconds.empty());
#endif
}

}  // namespace
