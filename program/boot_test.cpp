// The start-up's verdict on what the memory layout could not lay out (boot.h): the layout goes on
// over a title it cannot place, and the start-up step tells when the title cannot run so. Each
// case lays out its image in a process of its own (a death test's child), as the layout is built
// once per process. The game program turns each verdict into its "[BOOT]" line, its box and exit
// code 1; the images here are ones its judgement of default.xbe refuses before the layout, so
// only these cases reach the steps' own checks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "program/boot.h"
#include "runtime/core/xbe.h"
#include "runtime/core/xbe_test_writer.h"

namespace boot_test {

// Lays out the image as the program does, then the thunk bridge when the layout leaves the title
// able to run, and ends with 0 when each step's verdict is the one wanted (its words on standard
// error either way).
[[noreturn]] void lay_out(const std::vector<uint8_t>& image, const std::string& want_layout,
                          const std::string& want_bridge) {
  boot_install_title();
  if (!boot_memory_layout(image.data(), image.size())) {
    std::fputs("the layout was not built\n", stderr);
    std::fflush(stderr);
    std::_Exit(2);
  }
  const std::string layout = boot_layout_cannot_run(image.data(), image.size());
  const std::string bridge = layout.empty() ? boot_thunk_bridge() : std::string();
  std::fprintf(stderr, "layout: \"%s\", bridge: \"%s\"\n", layout.c_str(), bridge.c_str());
  std::fflush(stderr);
  std::_Exit(layout == want_layout && bridge == want_bridge ? 0 : 1);
}

// A title with code at 0x11000 and its thunk table at 0x20000, which imports two ordinals.
TestXbe runnable() {
  TestXbe x = test_xbe_small();
  std::vector<uint8_t>& data = x.sections[1].data;
  const uint32_t thunks[] = {0x80000031u, 0x800000FFu, 0};
  std::memcpy(data.data(), thunks, sizeof thunks);
  return x;
}

class BootSteps : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(BootSteps, ATitleLaidOutWholeRuns) {
  EXPECT_EXIT(lay_out(test_xbe_write(runnable()), "", ""), ::testing::ExitedWithCode(0),
              "layout: \"\", bridge: \"\"");
}

// Each warning of the layout after which the title cannot run is a verdict of the step.
TEST_F(BootSteps, WhatTheLayoutCouldNotPlaceIsTold) {
  TestXbe none = runnable();
  none.sections.clear();
  EXPECT_EXIT(lay_out(test_xbe_write(none), "it has no sections", ""),
              ::testing::ExitedWithCode(0), "");

  // Below the guest memory of the layout (0x10000 up): skipped, so none is placed.
  TestXbe low = runnable();
  low.base = 0x8000;
  low.kernel_thunk = 0x9000;
  low.sections = {{".text", kXbeSectionExecutable, 0x9000, 0x1000, std::vector<uint8_t>(16, 1)}};
  EXPECT_EXIT(lay_out(test_xbe_write(low), "none of its 1 sections could be placed in guest memory",
                      ""),
              ::testing::ExitedWithCode(0), "");

  std::vector<uint8_t> cut = test_xbe_write(runnable());
  cut.resize(cut.size() - 1);  // the last section's data runs past the end
  EXPECT_EXIT(lay_out(cut, "the data of 1 of its 2 sections is not in it", ""),
              ::testing::ExitedWithCode(0), "");

  TestXbe no_thunks = runnable();
  no_thunks.kernel_thunk = 0x7FFFF000u;  // with either key outside guest memory
  EXPECT_EXIT(lay_out(test_xbe_write(no_thunks), "its kernel thunk table lies outside guest memory",
                      ""),
              ::testing::ExitedWithCode(0), "");

  TestXbe past = runnable();
  past.kernel_thunk = 0x3000000;  // in guest memory, past the image's end at 0x21000
  EXPECT_EXIT(lay_out(test_xbe_write(past),
                      "its kernel thunk table at 0x03000000 lies outside its image at 0x00010000 "
                      "to 0x00021000",
                      ""),
              ::testing::ExitedWithCode(0), "");

  // In guest memory, below the image's base.
  TestXbe below = runnable();
  below.base = 0x11000;
  below.entry_point = 0x12000;
  below.sections[0].virtual_address = 0x12000;
  below.kernel_thunk = 0x10000;
  EXPECT_EXIT(lay_out(test_xbe_write(below),
                      "its kernel thunk table at 0x00010000 lies outside its image at 0x00011000 "
                      "to 0x00021000",
                      ""),
              ::testing::ExitedWithCode(0), "");

  // Inside the image, but not one ordinal import in it: the title reaches no kernel export.
  TestXbe empty = runnable();
  empty.kernel_thunk = 0x20100;  // zeros
  EXPECT_EXIT(lay_out(test_xbe_write(empty), "",
                      "its kernel thunk table at 0x00020100 imports nothing from the kernel"),
              ::testing::ExitedWithCode(0), "");
}

}  // namespace boot_test
