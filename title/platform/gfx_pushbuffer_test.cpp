/*
 * Drives the single-method writer through its registers and checks the words it queues, the
 * device's put word and DMA_PUT. The device record and both DMA registers are plain guest memory
 * set up by the fixture, with room for 32 methods before the limit. Since nothing reads the
 * pushbuffer, the limit test fakes the sleep and lets it move DMA_GET, which is what ends the
 * writer's wait.
 */
#include "title/platform/gfx_state.h"

#include "runtime/core/guest_space.h"
#include "runtime/core/testing/guest_test.h"
#include "title/symbols/platform.h"

namespace gfx_pushbuffer_test {

constexpr uint32_t kRegisterPage = 0xFD800000;
constexpr uint32_t kDmaPut = 0xFD800040;
constexpr uint32_t kDmaGet = 0xFD800044;
constexpr uint32_t kDevice = 0x540000;
constexpr uint32_t kStart = 0x600000;
constexpr uint32_t kLimit = kStart + 0x100;

class GfxPushbufferTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    ASSERT_TRUE(guest_space_commit(guest_base, kRegisterPage, 0x1000));
    st32(kDmaPut, 0);
    st32(kDmaGet, 0);
    st32(guest_data::Gfx_DevicePointer, kDevice);
    put_words(kDevice, {kStart, kLimit, kStart});
  }
  void TearDown() override {
    guest_space_decommit(guest_base, kRegisterPage, 0x1000);
    GuestTest::TearDown();
  }
  // Header and data travel in ECX and EDX, so the returned count of popped stack bytes is 0.
  int push(uint32_t header, uint32_t value) {
    c.g_ecx = header;
    c.g_edx = value;
    return call_std(Gfx_PushMethod);
  }
};

TEST_F(GfxPushbufferTest, MethodsAreQueuedInOrderAndPutMovesPastThem) {
  EXPECT_EQ(push(0x00040304u, 1), 0);
  EXPECT_EQ(push(0x00040350u, 0x8006), 0);
  EXPECT_EQ(ld32(kStart), 0x00040304u);
  EXPECT_EQ(ld32(kStart + 4), 1u);
  EXPECT_EQ(ld32(kStart + 8), 0x00040350u);
  EXPECT_EQ(ld32(kStart + 12), 0x8006u);
  // Two methods of 8 bytes each: put ends 16 bytes on, and DMA_PUT agrees with it.
  EXPECT_EQ(ld32(kDevice), kStart + 16);
  EXPECT_EQ(ld32(kDmaPut), kStart + 16);
}

// A pushbuffer in the contiguous window: DMA_PUT takes the physical address.
TEST_F(GfxPushbufferTest, PutIsPublishedAsAPhysicalAddress) {
  constexpr uint32_t kWindowStart = 0x80000000u | kStart;
  ASSERT_TRUE(guest_space_commit(guest_base, kWindowStart, 0x1000));
  put_words(kDevice, {kWindowStart, kWindowStart + 0x100, kWindowStart});
  push(0x00040308u, 0);
  EXPECT_EQ(ld32(kWindowStart), 0x00040308u);
  EXPECT_EQ(ld32(kDevice), kWindowStart + 8);
  EXPECT_EQ(ld32(kDmaPut), kStart + 8);
  guest_space_decommit(guest_base, kWindowStart, 0x1000);
}

// At the limit: a jump to the start, DMA_PUT at the start, and the writer sleeps until the GPU has
// read up to it before the method goes to the start.
TEST_F(GfxPushbufferTest, AtTheLimitItJumpsToTheStartOnceTheGpuHasCaughtUp) {
  st32(kDevice, kLimit);
  int sleeps = 0;
  auto& sleep = fake(guest_addr::Xapi_Sleep, "Xapi_Sleep").pops(4).does([&](GuestContext&, const FakeCall&) {
    EXPECT_EQ(ld32(kDmaPut), kStart);
    EXPECT_EQ(ld32(kLimit), 0x20000000u | kStart);
    // DMA_GET is 0 from SetUp, so the writer finds it short of kStart and sleeps; the third sleep
    // moves it and the next look ends the loop.
    if (++sleeps == 3) st32(kDmaGet, kStart);
  });
  EXPECT_EQ(push(0x0004035Cu, 0), 0);
  EXPECT_EQ(sleep.count(), 3u);
  EXPECT_EQ(ld32(kStart), 0x0004035Cu);
  EXPECT_EQ(ld32(kDevice), kStart + 8);
  EXPECT_EQ(ld32(kDmaPut), kStart + 8);
}

TEST_F(GfxPushbufferTest, WithoutADeviceNothingIsWritten) {
  st32(guest_data::Gfx_DevicePointer, 0);
  // With a device address of 0 the put word would be read from and written back to address 0; the
  // marker surviving there shows the writer returned first.
  st32(0, 0x12345678);
  EXPECT_EQ(push(0x00040304u, 1), 0);
  EXPECT_EQ(ld32(0), 0x12345678u);
  EXPECT_EQ(ld32(kDmaPut), 0u);
}

}  // namespace gfx_pushbuffer_test
