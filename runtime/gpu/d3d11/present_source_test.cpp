#include <gtest/gtest.h>

#include <cstdint>

#include "runtime/gpu/d3d11/d3d11_logic.h"

namespace {

// address, pitch, bytes per pixel, width, height, last frame
TargetInfo target(uint32_t address, uint32_t pitch, uint32_t w, uint32_t h) {
  return TargetInfo{address, pitch, 4, w, h, 0};
}

TEST(D3d11PresentSource, TheLargestDrawnThisFrameTheLastOfEquals) {
  TargetInfo t[3] = {target(0xA000, 2560, 640, 480), target(0xB000, 1280, 320, 240),
                     target(0xC000, 2560, 640, 480)};
  PresentSource p;
  EXPECT_EQ(p.index, -1);  // nothing drawn yet

  present_source_note(p, 1, t[1], 7);
  EXPECT_EQ(p.index, 1);
  EXPECT_EQ(t[1].last_frame, 7u);  // the target is marked used
  present_source_note(p, 0, t[0], 7);
  EXPECT_EQ(p.index, 0);
  present_source_note(p, 1, t[1], 7);
  EXPECT_EQ(p.index, 0);  // smaller: the source stays
  present_source_note(p, 2, t[2], 7);
  EXPECT_EQ(p.index, 2);  // as large: the later one wins
  EXPECT_EQ(p.max_area, 640u * 480u);

  // After present the source is kept until the next frame draws; then the areas start afresh,
  // so a smaller target drawn alone becomes the source.
  present_source_frame_end(p);
  EXPECT_EQ(p.index, 2);
  EXPECT_EQ(p.max_area, 0u);
  present_source_note(p, 1, t[1], 8);
  EXPECT_EQ(p.index, 1);
  EXPECT_EQ(t[1].last_frame, 8u);
  EXPECT_EQ(t[0].last_frame, 7u);
}

TEST(D3d11PresentSource, FollowsTheDisplayPitch) {
  struct Case {
    const char* what;
    int source;
    uint32_t frame, pitch;
    int want;
  };
  // A and C of pitch 2560 used in frame 5 (C larger); B of pitch 1280 used in frame 5; D of
  // pitch 1280 and larger than B, but last used in frame 4.
  TargetInfo t[4] = {target(0xA000, 2560, 320, 240), target(0xB000, 1280, 320, 240),
                     target(0xC000, 2560, 640, 480), target(0xD000, 1280, 640, 480)};
  t[0].last_frame = t[1].last_frame = t[2].last_frame = 5;
  t[3].last_frame = 4;
  const Case cases[] = {
      {"pitch unknown: kept", 1, 5, 0, 1},
      {"no source: none", -1, 5, 2560, -1},
      {"the source has the display's pitch: kept though smaller", 0, 5, 2560, 0},
      {"another pitch: the largest of the display's pitch used this frame", 1, 5, 2560, 2},
      {"only targets of this frame count", 0, 5, 1280, 1},
      {"in frame 4 the larger one is used", 0, 4, 1280, 3},
      {"none of that pitch: kept", 1, 5, 999, 1},
  };
  for (const Case& c : cases) {
    PresentSource p;
    p.index = c.source;
    p.max_area = 1234;
    present_source_follow_pitch(p, t, 4, c.frame, c.pitch);
    EXPECT_EQ(p.index, c.want) << c.what;
    EXPECT_EQ(p.max_area, 1234u) << c.what;  // the frame's areas are left alone
  }
}

}  // namespace
