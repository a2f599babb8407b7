/*
 * Checks, row by row, how choose_render_scale settles on a scale: a positive switch beats the
 * setting, a setting of 0 or below derives it from the monitor, and the texture limit is applied
 * last.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "runtime/gpu/d3d11/d3d11_logic.h"

namespace {

TEST(D3d11RenderScale, SettingSwitchMonitorAndTextureLimit) {
  struct Case {
    const char* what;
    int setting;
    // 64 bits wide, so the 1 << 40 row arrives whole and tests the clamp.
    int64_t switch_scale;
    int32_t monitor_w, monitor_h;
    bool widescreen;
    // wanted is the scale before the texture limit, scale the one after: 26 x 640 = 16,640 exceeds
    // Direct3D 11's 16,384 texels, so 25 is used.
    uint32_t scale, wanted;
    bool lowered;
  };
  // Automatic rows round up: 1080 / 480 = 2.25 gives 3, while 2160 / 480 = 4.5 would give 5 and is
  // held to 4.
  const Case cases[] = {
      {"the setting, the monitor unasked", 2, 0, 3840, 2160, false, 2, 2, false},
      {"setting 0: a 2560 x 1440 monitor", 0, 0, 2560, 1440, false, 3, 3, false},
      {"setting 0: a 3840 x 2160 monitor, clamped to 4", 0, 0, 3840, 2160, false, 4, 4, false},
      {"a negative setting counts as 0; monitor unknown: 1920 x 1080", -3, 0, 0, 0, false, 3, 3,
       false},
      {"a wide monitor, 4:3 picture: the height decides", 0, 0, 1920, 800, false, 2, 2, false},
      {"a wide monitor, 16:9 picture: the width decides", 0, 0, 1920, 800, true, 3, 3, false},
      {"the switch replaces the setting", 4, 1, 640, 480, false, 1, 1, false},
      {"the switch replaces an automatic setting too", 0, 2, 3840, 2160, false, 2, 2, false},
      {"a switch of 0 or below leaves the setting", 1, -1, 3840, 2160, false, 1, 1, false},
      {"25 fits a 640-wide target (16,000 texels)", 25, 0, 1920, 1080, false, 25, 25, false},
      {"26 does not: lowered to 25", 26, 0, 1920, 1080, false, 25, 26, true},
      {"a large switch is held to 0xFFFF, then lowered", 0, int64_t{1} << 40, 1920, 1080, false, 25,
       0xFFFF, true},
  };
  for (const Case& c : cases) {
    const RenderScaleChoice r =
        choose_render_scale(c.setting, c.switch_scale, c.monitor_w, c.monitor_h, c.widescreen);
    EXPECT_EQ(r.scale, c.scale) << c.what;
    EXPECT_EQ(r.wanted, c.wanted) << c.what;
    EXPECT_EQ(r.lowered, c.lowered) << c.what;
  }
}

}  // namespace
