#include "title/platform/gfx_view.h"

#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/platform.h"

namespace gfx_view_test {

using Pushes = std::vector<std::pair<uint32_t, uint32_t>>;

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
  EXPECT_EQ(call_std(Gfx_SetDepthClipPlanes, 0.5f, 16777215.0f, 1u), 12);
  EXPECT_EQ(pushed, (Pushes{{kOneWord | 0x394u, 0x3F000000u}, {kOneWord | 0x398u, 0x4B7FFFFFu}}));
}

// The register, then the four words to the upload methods in order.
TEST_F(GfxViewTest, OneConstantLoadsTheRegisterAndFourWords) {
  constexpr uint32_t kData = 0x500000;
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

}  // namespace gfx_view_test
