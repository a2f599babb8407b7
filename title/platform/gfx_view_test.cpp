#include "title/platform/gfx_view.h"

#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/platform.h"

namespace gfx_view_test {

using Pushes = std::vector<std::pair<uint32_t, uint32_t>>;

// The word count of an NV2A method header starts at bit 18, so one data word for method 0x394
// arrives in ECX as 0x40394.
constexpr uint32_t kOneWord = 1u << 18;

class GfxViewTest : public GuestTest {
 protected:
  Pushes pushed;
  void SetUp() override {
    GuestTest::SetUp();
    fake(guest_addr::Gfx_PushMethod, "Gfx_PushMethod")
        .does([this](GuestContext& g, const FakeCall&) { pushed.emplace_back(g.g_ecx, g.g_edx); });
  }
};

// The near and far values go to the clip-min and clip-max methods as their float bits.
TEST_F(GfxViewTest, DepthClipPlanesPushNearThenFar) {
  // 16777215 is 2^24 - 1, which a float holds exactly as 0x4B7FFFFF. The 12 is three stack
  // arguments of 4 bytes.
  EXPECT_EQ(call_std(Gfx_SetDepthClipPlanes, 0.5f, 16777215.0f, 1u), 12);
  EXPECT_EQ(pushed, (Pushes{{kOneWord | 0x394u, 0x3F000000u}, {kOneWord | 0x398u, 0x4B7FFFFFu}}));
}

// The register, then the four words to the upload methods in order.
TEST_F(GfxViewTest, OneConstantLoadsTheRegisterAndFourWords) {
  constexpr uint32_t kData = 0x500000;
  // The fifth word lies just past the constant: a loop running one step too far would push it and
  // fail the comparison.
  put_words(kData, {0x3F800000u, 0x40000000u, 0x40400000u, 0x40800000u, 0xDEADBEEFu});
  c.g_ecx = 168;
  c.g_edx = kData;
  EXPECT_EQ(call_std(Gfx_SetVertexShaderConstant4), 0);
  EXPECT_EQ(pushed, (Pushes{{kOneWord | 0x1EA4u, 168u},
                            {kOneWord | 0xB80u, 0x3F800000u},
                            {kOneWord | 0xB84u, 0x40000000u},
                            {kOneWord | 0xB88u, 0x40400000u},
                            {kOneWord | 0xB8Cu, 0x40800000u}}));
}

// The scissor rectangles become the window clip: the mode, then eight rectangles (both ends
// inclusive), the places past the last one repeating it.
TEST_F(GfxViewTest, ScissorsBecomeTheWindowClip) {
  constexpr uint32_t kRects = 0x500000;
  // Takes inclusive ends: x from 10 to 110 exclusive is span(10, 109), or 0x006D000A.
  auto span = [](uint32_t lo, uint32_t hi) { return lo | hi << 16; };
  struct Case {
    const char* what;
    uint32_t count, exclusive, rects;
    std::vector<uint32_t> words;  // the rectangles at kRects
    uint32_t type;
    std::vector<std::pair<uint32_t, uint32_t>> clips;  // the eight {horizontal, vertical}
  };
  // The empty list needs its own zero pair, because back() on an empty vector is undefined.
  const auto eight = [](std::vector<std::pair<uint32_t, uint32_t>> given) {
    while (given.size() < 8) given.push_back(given.empty() ? std::make_pair(0u, 0u) : given.back());
    return given;
  };
  // Exclusive is 5 in one case to show that a non-zero value is sent as 1, not passed through. In
  // the last case the ninth rectangle, {8, 0, 9, 1}, must leave no trace.
  const Case cases[] = {
      {"the renderer's one inclusive rectangle", 1, 0, kRects, {10, 20, 110, 70}, 0,
       eight({{span(10, 109), span(20, 69)}})},
      {"the whole 640 x 480 target", 1, 0, kRects, {0, 0, 640, 480}, 0,
       eight({{span(0, 639), span(0, 479)}})},
      {"two rectangles, exclusive", 2, 5, kRects, {0, 0, 8, 8, 100, 50, 200, 60}, 1,
       eight({{span(0, 7), span(0, 7)}, {span(100, 199), span(50, 59)}})},
      {"no rectangles: the clip cleared", 0, 0, kRects, {10, 20, 110, 70}, 0, eight({})},
      {"a count without rectangles", 3, 0, 0, {}, 0, eight({})},
      {"more than eight: the first eight", 9, 0, kRects,
       {0, 0, 1, 1, 1, 0, 2, 1, 2, 0, 3, 1, 3, 0, 4, 1, 4, 0, 5, 1, 5, 0, 6, 1, 6, 0, 7, 1, 7, 0, 8, 1,
        8, 0, 9, 1},
       0,
       {{span(0, 0), span(0, 0)}, {span(1, 1), span(0, 0)}, {span(2, 2), span(0, 0)},
        {span(3, 3), span(0, 0)}, {span(4, 4), span(0, 0)}, {span(5, 5), span(0, 0)},
        {span(6, 6), span(0, 0)}, {span(7, 7), span(0, 0)}}},
  };
  for (const Case& k : cases) {
    pushed.clear();
    for (size_t i = 0; i < k.words.size(); ++i) st32(kRects + 4 * static_cast<uint32_t>(i), k.words[i]);
    EXPECT_EQ(call_std(Gfx_SetScissors, k.count, k.exclusive, k.rects), 12) << k.what;
    Pushes want{{kOneWord | 0x2B4u, k.type}};
    // Horizontal and vertical alternate, so i = 1 expects 0x2C4 and then 0x2E4.
    for (uint32_t i = 0; i < 8; ++i) {
      want.emplace_back(kOneWord | (0x2C0u + 4 * i), k.clips[i].first);
      want.emplace_back(kOneWord | (0x2E0u + 4 * i), k.clips[i].second);
    }
    EXPECT_EQ(pushed, want) << k.what;
  }
}

}  // namespace gfx_view_test
