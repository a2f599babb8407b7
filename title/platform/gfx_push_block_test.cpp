/*
 * Runs the reserve and end pair of the block writer on a small pushbuffer laid out in guest
 * memory. The fixture commits the register page, so DMA_PUT and DMA_GET are plain words a test can
 * set and read. No GPU advances DMA_GET here: a case that wraps has to move it from the faked
 * sleep, or the wait in gfx_push_wrap would not end.
 */
#include "title/platform/gfx_state.h"

#include "runtime/core/guest_space.h"
#include "runtime/core/testing/guest_test.h"
#include "title/symbols/platform.h"

namespace gfx_push_block_test {

constexpr uint32_t kRegisterPage = 0xFD800000;
constexpr uint32_t kDmaPut = 0xFD800040;
constexpr uint32_t kDmaGet = 0xFD800044;
constexpr uint32_t kDevice = 0x540000;
constexpr uint32_t kStart = 0x600000;
constexpr uint32_t kLimit = kStart + 0x400;

class GfxPushBlockTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    ASSERT_TRUE(guest_space_commit(guest_base, kRegisterPage, 0x1000));
    st32(kDmaPut, 0);
    st32(kDmaGet, 0);
    st32(guest_data::Gfx_DevicePointer, kDevice);
    // Words in the order kPushPut, kPushLimit, kPushStart: the buffer begins empty.
    put_words(kDevice, {kStart, kLimit, kStart});
  }
  void TearDown() override {
    guest_space_decommit(guest_base, kRegisterPage, 0x1000);
    GuestTest::TearDown();
  }
  uint32_t begin(uint32_t count) {
    EXPECT_EQ(call_std(Gfx_BeginPush, count), 4);
    return c.g_eax;
  }
};

// The block is written at the put position; only its end moves put and DMA_PUT, and the next
// single method follows the block's words.
TEST_F(GfxPushBlockTest, TheBlockEndsWhereTheCallerStoppedWriting) {
  st32(kDevice, kStart + 0x10);
  uint32_t p = begin(0x40);
  EXPECT_EQ(p, kStart + 0x10);
  EXPECT_EQ(ld32(kDevice), kStart + 0x10);
  EXPECT_EQ(ld32(kDmaPut), 0u);
  // Two of the 0x40 reserved words are used, so the end is p + 8; the size of the reservation
  // never reaches put.
  put_words(p, {0x00041EA4u, 136});
  EXPECT_EQ(call_std(Gfx_EndPush, p + 8), 4);
  EXPECT_EQ(ld32(kDevice), kStart + 0x18);
  EXPECT_EQ(ld32(kDmaPut), kStart + 0x18);
  c.g_ecx = 0x0004035Cu;
  c.g_edx = 1;
  call_std(Gfx_PushMethod);
  EXPECT_EQ(ld32(kStart + 0x18), 0x0004035Cu);
  EXPECT_EQ(ld32(kStart + 0x10), 0x00041EA4u);
}

// Room for count + 1 words: a block that just fits stays; one word more goes to the start after
// the GPU has caught up, with a jump left at the old put position.
TEST_F(GfxPushBlockTest, ABlockThatWouldPassTheLimitStartsOverAtTheStart) {
  // For 0x40 words the room asked is 4 * 0x41 = 0x104 bytes. From kLimit - 0x104 the sum equals
  // the limit and the block stays; from kLimit - 0x100 it is 4 bytes over and wraps.
  struct Case {
    uint32_t put;
    bool wraps;
  } cases[] = {{kLimit - 4 * 0x41, false}, {kLimit - 4 * 0x40, true}, {kLimit, true}};
  int sleeps = 0;
  fake(guest_addr::Xapi_Sleep, "Xapi_Sleep").pops(4).does([&](GuestContext&, const FakeCall&) {
    EXPECT_EQ(ld32(kDmaPut), kStart);
    if (++sleeps == 2) st32(kDmaGet, kStart);
  });
  for (const Case& k : cases) {
    SCOPED_TRACE(k.put);
    st32(kDevice, k.put);
    st32(k.put, 0xAAAAAAAAu);
    // Set again for each case: a wrap leaves DMA_GET at kStart, and the next wait would then end
    // without a sleep.
    st32(kDmaGet, 0x1234);
    sleeps = 0;
    uint32_t p = begin(0x40);
    if (k.wraps) {
      EXPECT_EQ(p, kStart);
      EXPECT_EQ(ld32(k.put), 0x20000000u | kStart);
      EXPECT_EQ(sleeps, 2);
      EXPECT_EQ(ld32(kDevice), kStart);
    } else {
      EXPECT_EQ(p, k.put);
      EXPECT_EQ(ld32(k.put), 0xAAAAAAAAu);
      EXPECT_EQ(sleeps, 0);
    }
  }
}

TEST_F(GfxPushBlockTest, EndPublishesThePhysicalAddress) {
  // 0x80600000 here; masked with 0x7FFFFFFF it is kStart, so only DMA_PUT loses the top bit.
  constexpr uint32_t kWindowStart = 0x80000000u | kStart;
  ASSERT_TRUE(guest_space_commit(guest_base, kWindowStart, 0x1000));
  put_words(kDevice, {kWindowStart, kWindowStart + 0x400, kWindowStart});
  EXPECT_EQ(begin(4), kWindowStart);
  call_std(Gfx_EndPush, kWindowStart + 20);
  EXPECT_EQ(ld32(kDevice), kWindowStart + 20);
  EXPECT_EQ(ld32(kDmaPut), kStart + 20);
  guest_space_decommit(guest_base, kWindowStart, 0x1000);
}

TEST_F(GfxPushBlockTest, WithoutADeviceTheBlockHasNoPlace) {
  st32(guest_data::Gfx_DevicePointer, 0);
  EXPECT_EQ(begin(0x40), 0u);
  EXPECT_EQ(call_std(Gfx_EndPush, kStart + 8), 4);
  EXPECT_EQ(ld32(kDmaPut), 0u);
}

}  // namespace gfx_push_block_test
