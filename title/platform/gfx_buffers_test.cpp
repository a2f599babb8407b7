#include "title/platform/gfx_buffers.h"

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/platform.h"

namespace gfx_buffers_test {

constexpr uint32_t kHeader = 0x500000;

class GfxBuffersTest : public GuestTest {};

TEST_F(GfxBuffersTest, LockWaitsForTheGpuThenAnswersTheWindowAddress) {
  auto& wait = fake(guest_addr::Gfx_BlockUntilNotBusy, "Gfx_BlockUntilNotBusy").pops(4);
  put_words(kHeader, {1, 0x00345678, 0});
  EXPECT_EQ(call_std(Gfx_LockVertexBuffer, kHeader, 0u), 8);
  EXPECT_EQ(c.g_eax, 0x80345678u);
  ASSERT_EQ(wait.count(), 1u);
  EXPECT_EQ(wait.call(0).args[0], kHeader);
}

}  // namespace gfx_buffers_test
