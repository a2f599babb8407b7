// The decoder under Wine: a real no-access page of the guest space, accessed with the kit's loads
// and stores; a vectored handler hands each fault there to the decoder and a small device.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "runtime/core/mmio_decode.h"
#include "runtime/core/mmio_decode_win32_probe.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/guest_space.h"

namespace {

constexpr uint32_t kWindow = 0xFE800000;
// The window ends before 0xFE830000, so 0x2FFFF is its last offset.
constexpr uint32_t kWindowSize = 0x30000;

// Plain memory behind the window, one byte for each offset, with counts of the callbacks that
// arrived.
struct ByteDevice {
  uint8_t regs[kWindowSize] = {};
  int reads = 0;
  int writes = 0;
};
// A vectored handler is given no user pointer, so the device reaches it through this global; while
// it is null the handler passes every fault on.
ByteDevice* g_dev = nullptr;
int g_refused = 0;

uint64_t dev_read(void* d, uint32_t offset, unsigned size) {
  auto* dev = static_cast<ByteDevice*>(d);
  ++dev->reads;
  // Zeroed first, because a read of fewer than eight bytes fills only the low ones.
  uint64_t v = 0;
  std::memcpy(&v, dev->regs + offset, size);
  return v;
}
void dev_write(void* d, uint32_t offset, uint64_t value, unsigned size) {
  auto* dev = static_cast<ByteDevice*>(d);
  ++dev->writes;
  std::memcpy(dev->regs + offset, &value, size);
}

// Takes only access violations inside the window and passes all others on, so a genuine crash
// elsewhere in the test still surfaces.
LONG CALLBACK trap_handler(EXCEPTION_POINTERS* ep) {
  const EXCEPTION_RECORD* rec = ep->ExceptionRecord;
  if (rec->ExceptionCode != EXCEPTION_ACCESS_VIOLATION || rec->NumberParameters < 2 || g_dev == nullptr)
    return EXCEPTION_CONTINUE_SEARCH;
  // For an access violation the second parameter is the data address that was touched; the first
  // one tells a read from a write.
  const uintptr_t host = rec->ExceptionInformation[1];
  const uintptr_t start = reinterpret_cast<uintptr_t>(guest_base) + kWindow;
  if (host < start || host >= start + kWindowSize) return EXCEPTION_CONTINUE_SEARCH;
  // The device sees offsets from the window's start: a fault at guest 0xFE801004 arrives as
  // 0x1004.
  if (!mmio_emulate_access(ep->ContextRecord, static_cast<uint32_t>(host - start), g_dev, dev_read,
                           dev_write)) {
    // Resuming an instruction that was not emulated would only fault again, so the fault goes on
    // to other handlers and the count records it.
    ++g_refused;
    return EXCEPTION_CONTINUE_SEARCH;
  }
  return EXCEPTION_CONTINUE_EXECUTION;
}

class TrappedPage : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_base_ = guest_base;
    base_ = guest_space_reserve();
    ASSERT_NE(base_, nullptr);
    guest_base = base_;  // nothing committed: the whole window is no-access
    dev_ = new ByteDevice;
    g_dev = dev_;
    g_refused = 0;
    // The 1 puts this handler ahead of the vectored handlers already registered. The device is set
    // before it, so the first trapped access finds one.
    handler_ = AddVectoredExceptionHandler(1, trap_handler);
    ASSERT_NE(handler_, nullptr);
  }
  void TearDown() override {
    // The handler goes first, so that no fault can reach it once the device is deleted.
    RemoveVectoredExceptionHandler(handler_);
    g_dev = nullptr;
    delete dev_;
    guest_space_release(base_);
    guest_base = saved_base_;
  }
  // Reads the device's bytes directly, without a trap, so that a check of a store does not lean on
  // the load path.
  uint32_t reg32(uint32_t off) const {
    uint32_t v;
    std::memcpy(&v, dev_->regs + off, 4);
    return v;
  }
  uint8_t* saved_base_ = nullptr;
  uint8_t* base_ = nullptr;
  ByteDevice* dev_ = nullptr;
  void* handler_ = nullptr;
};

TEST_F(TrappedPage, KitStoresAndLoadsReachTheDevice) {
  mmio_probe::store_fixed();
  EXPECT_EQ(reg32(0x1000), 0x12345678u);
  // The device keeps the value as little-endian bytes, so 0xBEEF puts 0xEF at the lower offset.
  EXPECT_EQ(dev_->regs[0x1004], 0xEF);
  EXPECT_EQ(dev_->regs[0x1005], 0xBE);
  EXPECT_EQ(dev_->regs[0x1006], 0x5A);
  EXPECT_EQ(mmio_probe::load_fixed(), 0x12345678u);

  mmio_probe::st32_at(kWindow + 0x2000, 0xCAFEF00D);
  mmio_probe::st16_at(kWindow + 0x2004, 0x1234);
  mmio_probe::st8_at(kWindow + 0x2006, 0x99);
  EXPECT_EQ(mmio_probe::ld32_at(kWindow + 0x2000), 0xCAFEF00Du);
  EXPECT_EQ(mmio_probe::ld16_at(kWindow + 0x2004), 0x1234u);
  EXPECT_EQ(mmio_probe::ld8_at(kWindow + 0x2006), 0x99u);
  // The window's last byte, which nothing has written, so it still holds its initial zero.
  EXPECT_EQ(mmio_probe::ld8_at(kWindow + 0x2FFFF), 0u);
  EXPECT_EQ(g_refused, 0);
}

TEST_F(TrappedPage, ReadModifyWriteAndBitTests) {
  mmio_probe::st32_at(kWindow + 0x1004, 0x1);
  mmio_probe::set_bits32(kWindow + 0x1004, 0x18);
  // 0x1 | 0x18 is 0x19, that is bits 0, 3 and 4; the tests below probe set and clear bits of this
  // value.
  EXPECT_EQ(reg32(0x1004), 0x19u);
  EXPECT_TRUE(mmio_probe::bits_set32(kWindow + 0x1004, 0x10));
  EXPECT_FALSE(mmio_probe::bits_set32(kWindow + 0x1004, 0x20));
  EXPECT_TRUE(mmio_probe::bit_set8(kWindow + 0x1004, 0x8));
  EXPECT_FALSE(mmio_probe::bit_set8(kWindow + 0x1004, 0x80));
  EXPECT_TRUE(mmio_probe::equals32(kWindow + 0x1004, 0x19));
  EXPECT_FALSE(mmio_probe::equals32(kWindow + 0x1004, 0x18));
  EXPECT_EQ(g_refused, 0);
  EXPECT_GT(dev_->reads, 0);
}

}  // namespace
