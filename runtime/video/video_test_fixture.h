// The fixture of the video library's tests: the real guest memory layout built from a small test
// image (so guest RAM and the contiguous window exist on both hosts), the video switches cleared
// and a video output of the default settings, current for the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/guest_context.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/memory_layout.h"
#include "runtime/core/testing/test_env.h"
#include "runtime/core/xbe_test_writer.h"
#include "runtime/video/fb_window.h"
#include "runtime/video/video_output.h"

inline constexpr const char* kVideoSwitches[] = {
    "RECOMP_FB_WINDOW",     "RECOMP_FB_VA",         "RECOMP_FB_DUMP",
    "RECOMP_FB_WINDOW_DUMP_EVERY", "RECOMP_WINDOW_SCALE", "RECOMP_FULLSCREEN",
    "RECOMP_CLOSE_KEEPS_RUNNING",  "RECOMP_KEY_TRACE",    "RECOMP_D3D_PRESENT",
    "RECOMP_PRESENT_VSYNC",        "RECOMP_PRESENT_FILTER", "RECOMP_FMV_HOST",
    "RECOMP_FMV_DUMP"};

class VideoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kVideoSwitches) test_setenv(name, nullptr);
    test_setenv("RECOMP_WIN_PLACEHOLDER", "1");
    output_ = video_output_create(initial_config(), initial_ops());
    video_output_set_current(output_);
    saved_fs_ = guest_ctx().g_fs_base;
    saved_esp_ = guest_ctx().g_esp;
    saved_base_ = guest_base;
    layout_hooks() = LayoutHooks{};
    layout_hooks().fb_set_title = fb_set_title;
    TestXbe x = test_xbe_small();
    x.title_name = u"Ember Road Test";
    const std::vector<uint8_t> image = test_xbe_write(x);
    ::testing::internal::CaptureStderr();
    const bool ok = xbox_MemoryLayoutInit(image.data(), image.size());
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok) << log;
    ASSERT_NE(layout_info().contig_window, nullptr);
  }

  void TearDown() override {
    ::testing::internal::CaptureStderr();
    if (mem_base_view()) xbox_MemoryLayoutShutdown();
    ::testing::internal::GetCapturedStderr();
    layout_hooks() = LayoutHooks{};
    video_output_destroy(output_);
    output_ = nullptr;
    for (const char* name : kVideoSwitches) test_setenv(name, nullptr);
    test_setenv("RECOMP_WIN_PLACEHOLDER", nullptr);
    guest_ctx().g_fs_base = saved_fs_;
    guest_ctx().g_esp = saved_esp_;
    guest_base = saved_base_;
  }

  // The settings and services of the output the memory layout meets (it shows the certificate's
  // name).
  virtual VideoConfig initial_config() const { return VideoConfig{}; }
  virtual VideoHostOps initial_ops() const { return VideoHostOps{}; }

  // A new video output with these settings (and the services of the one before) in place of the
  // test's current one.
  void recreate(const VideoConfig& config = VideoConfig{}) {
    VideoHostOps ops;
    if (output_ != nullptr) {
      ops.fb = output_->fb.ops;
      ops.fmv = output_->fmv.ops;
    }
    video_output_destroy(output_);
    output_ = video_output_create(config, ops);
    video_output_set_current(output_);
  }

  static uint8_t* guest(uint32_t a) { return mem_guest_base() + a; }
  static void put32(uint32_t a, uint32_t v) { std::memcpy(guest(a), &v, 4); }
  static void put16(uint32_t a, uint16_t v) { std::memcpy(guest(a), &v, 2); }

  VideoOutput* output_ = nullptr;

 private:
  uint32_t saved_fs_ = 0, saved_esp_ = 0;
  uint8_t* saved_base_ = nullptr;
};
