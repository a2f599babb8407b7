/*
 * Runs the cull, depth and vertex constant setters against a fake Gfx_PushMethod that appends each
 * (ecx, edx) pair to one list. Comparing that list checks the order of the pushes as well as their
 * values. The mode setters must also store the raw mode in the render state table in guest memory.
 * The 4 expected from call_std is the one stack argument popped.
 */
#include "title/platform/gfx_state.h"

#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/platform.h"

namespace gfx_state_test {

using Pushes = std::vector<std::pair<uint32_t, uint32_t>>;

// Method headers of one data word, written as header bits | method.
constexpr uint32_t kOneWord = 1u << 18;

class GfxStateTest : public GuestTest {
 protected:
  Pushes pushed;
  void SetUp() override {
    GuestTest::SetUp();
    fake(guest_addr::Gfx_PushMethod, "Gfx_PushMethod").does([this](GuestContext& g, const FakeCall&) {
      pushed.emplace_back(g.g_ecx, g.g_edx);
    });
  }
  // Entries are 4 bytes wide, so index 147 is read at byte offset 588.
  uint32_t render_state(uint32_t index) { return ld32(guest_data::Gfx_RenderStates + 4 * index); }
};

TEST_F(GfxStateTest, CullModeIsKeptAndTurnsCullingOnOrOff) {
  struct Case {
    uint32_t mode;
    Pushes expected;
  };
  // The nonzero modes differ only in the 0x3A0 word, which is 0x900 for mode 0x901 and 0x901 for
  // mode 0x900; mode 0 pushes just the 0x308 word.
  const Case cases[] = {
      {0, {{kOneWord | 0x308u, 0}}},
      {0x901, {{kOneWord | 0x3A0u, 0x900}, {kOneWord | 0x39Cu, 0x405}, {kOneWord | 0x308u, 1}}},
      {0x900, {{kOneWord | 0x3A0u, 0x901}, {kOneWord | 0x39Cu, 0x405}, {kOneWord | 0x308u, 1}}},
  };
  for (const Case& k : cases) {
    pushed.clear();
    EXPECT_EQ(call_std(Gfx_SetCullMode, k.mode), 4) << k.mode;
    EXPECT_EQ(render_state(147), k.mode);
    EXPECT_EQ(pushed, k.expected) << k.mode;
  }
}

TEST_F(GfxStateTest, DepthModeIsKeptAndAnyModeButZeroTestsDepth) {
  // Mode 2 must push 1, not 2, and the second 0 checks that the test can be turned off again.
  const std::pair<uint32_t, uint32_t> cases[] = {{0, 0}, {1, 1}, {2, 1}, {0, 0}};
  for (auto [mode, enable] : cases) {
    pushed.clear();
    EXPECT_EQ(call_std(Gfx_SetZEnable, mode), 4);
    EXPECT_EQ(render_state(143), mode);
    EXPECT_EQ(pushed, (Pushes{{kOneWord | 0x30Cu, enable}})) << mode;
  }
}

// 20 words from register 0x60: the load, then 16 words on methods 0xB80 to 0xBBC and the next 4
// from 0xB80 again; the count is popped.
TEST_F(GfxStateTest, ConstantsLoadTheRegisterThenUploadEveryWordInOrder) {
  constexpr uint32_t kData = 0x520000;
  for (uint32_t i = 0; i < 20; ++i) st32(kData + 4 * i, 0x3F800000u + i);
  st32(kData + 80, 0xDEADBEEF);
  c.g_ecx = 0x60;
  c.g_edx = kData;
  EXPECT_EQ(call_std(Gfx_SetVertexShaderConstants, 20u), 4);
  // Fatal on a mismatch, because the loop below indexes up to pushed[20].
  ASSERT_EQ(pushed.size(), 21u);
  EXPECT_EQ(pushed[0], std::make_pair(kOneWord | 0x1EA4u, 0x60u));
  for (uint32_t i = 0; i < 20; ++i)
    EXPECT_EQ(pushed[1 + i], std::make_pair(kOneWord | (0xB80u + 4 * (i % 16)), 0x3F800000u + i)) << i;
}

TEST_F(GfxStateTest, NoConstantsLoadOnlyTheRegister) {
  c.g_ecx = 0x10;
  c.g_edx = 0;
  EXPECT_EQ(call_std(Gfx_SetVertexShaderConstants, 0u), 4);
  EXPECT_EQ(pushed, (Pushes{{kOneWord | 0x1EA4u, 0x10u}}));
}

}  // namespace gfx_state_test
