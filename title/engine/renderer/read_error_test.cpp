#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_renderer.h"

namespace read_error_test {

class ReadErrorTest : public GuestTest {};

TEST_F(ReadErrorTest, IsShownAnswersTheFlag) {
  for (uint32_t flag : {0u, 1u}) {
    st32(guest_data::ReadErrorShown, flag);
    c.g_eax = 77;
    EXPECT_EQ(call_std(ReadError_IsShown), 0);
    EXPECT_EQ(c.g_eax, flag);
  }
}

}  // namespace read_error_test
