/*
 * Tests the wait with GET and PUT as plain words in a committed page. No GPU runs here, so the
 * fake sleep has to move GET or the loop would not end.
 */
#include "title/platform/gfx_state.h"

#include "runtime/core/guest_space.h"
#include "runtime/core/testing/guest_test.h"
#include "title/symbols/platform.h"

namespace gfx_wait_test {

constexpr uint32_t kRegisterPage = 0xFD800000;
constexpr uint32_t kDmaPut = 0xFD800040;
constexpr uint32_t kDmaGet = 0xFD800044;
constexpr uint32_t kDevice = 0x540000;

class GfxWaitTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The page must be committed before the two stores below; they leave GET 0x40 bytes behind
    // PUT.
    ASSERT_TRUE(guest_space_commit(guest_base, kRegisterPage, 0x1000));
    st32(kDmaPut, 0x600040);
    st32(kDmaGet, 0x600000);
  }
  void TearDown() override {
    guest_space_decommit(guest_base, kRegisterPage, 0x1000);
    GuestTest::TearDown();
  }
};

TEST_F(GfxWaitTest, WithoutADeviceReturnsAtOnce) {
  // GET still differs from PUT here, so zero sleeps shows that the device check alone skipped the
  // loop.
  auto& sleep = fake(guest_addr::Xapi_Sleep, "Sleep").pops(4);
  EXPECT_EQ(call_std(Gfx_BlockUntilNotBusy, 0x700000u), 4);
  EXPECT_EQ(sleep.count(), 0u);
}

// The GPU reads on while the caller sleeps: the wait ends when GET reaches PUT.
TEST_F(GfxWaitTest, SleepsUntilTheGpuHasReadEverything) {
  st32(guest_data::Gfx_DevicePointer, kDevice);
  auto& sleep =
      fake(guest_addr::Xapi_Sleep, "Sleep").pops(4).does([](GuestContext&, const FakeCall& k) {
        EXPECT_EQ(k.args[0], 1u);
        // Two steps of 0x20 take GET from 0x600000 to 0x600040, hence two sleeps.
        st32(kDmaGet, ld32(kDmaGet) + 0x20);
      });
  EXPECT_EQ(call_std(Gfx_BlockUntilNotBusy, 0x700000u), 4);
  EXPECT_EQ(sleep.count(), 2u);
  EXPECT_EQ(call_std(Gfx_BlockUntilNotBusy, 0x700000u), 4);
  EXPECT_EQ(sleep.count(), 2u);
}

}  // namespace gfx_wait_test
