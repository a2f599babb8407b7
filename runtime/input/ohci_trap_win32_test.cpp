// The controllers' register pages trapped for real: plain loads and stores fault, the vectored
// handler hands them to the decoder and the controller model. A program of its own, since the
// controller thread runs on after the test.
#include <windows.h>

#include <gtest/gtest.h>

#include "runtime/core/device_traps.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/guest_space.h"
#include "runtime/core/testing/test_env.h"
#include "runtime/core/watch.h"
#include "runtime/input/input.h"
#include "runtime/input/ohci.h"

namespace {

LONG CALLBACK device_handler(EXCEPTION_POINTERS* ep) {
  return watch_exception_handler(ep) ? EXCEPTION_CONTINUE_EXECUTION : EXCEPTION_CONTINUE_SEARCH;
}

// Single MOV instructions, as translated code accesses a register.
uint32_t load32(uint32_t a) { return *reinterpret_cast<volatile uint32_t*>(guest_base + a); }
uint8_t load8(uint32_t a) { return *reinterpret_cast<volatile uint8_t*>(guest_base + a); }
void store32(uint32_t a, uint32_t v) { *reinterpret_cast<volatile uint32_t*>(guest_base + a) = v; }

TEST(OhciTrap, RegisterPagesTrapped) {
  // Without guest memory the controllers stay off.
  test_setenv("RECOMP_USB", "1");
  input_register();
  ASSERT_NE(device_trap_hooks().ohci_mmio_fault, nullptr);
  guest_base = guest_space_reserve();
  ASSERT_NE(guest_base, nullptr);
  ASSERT_TRUE(guest_space_commit(guest_base, kOhciBase0, kOhciPageSize));
  ASSERT_TRUE(guest_space_commit(guest_base, kOhciBase1, kOhciPageSize));
  EXPECT_FALSE(ohci_is_mmio_address(kOhciBase0));  // not started yet
  ohci_init();
  ASSERT_TRUE(ohci_enabled());
  EXPECT_TRUE(ohci_is_mmio_address(kOhciBase0 + 0x54));
  EXPECT_TRUE(ohci_is_mmio_address(kOhciBase1 + 0xFFF));
  EXPECT_FALSE(ohci_is_mmio_address(kOhciBase0 + 0x1000));
  PVOID handler = AddVectoredExceptionHandler(1, device_handler);
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(load32(kOhciBase0 + Ohci::kRevision), 0x10u);
  EXPECT_EQ(load32(kOhciBase1 + Ohci::kRhDescriptorA), 0x204u);
  store32(kOhciBase0 + Ohci::kHcca, 0x00100000);
  EXPECT_EQ(ohci_controller(0)->HcHCCA, 0x00100000u);
  EXPECT_EQ(load32(kOhciBase0 + Ohci::kHcca), 0x00100000u);
  store32(kOhciBase1 + Ohci::kInterruptEnable, 0x80000042);
  EXPECT_EQ(ohci_controller(1)->HcInterruptEnable, 0x80000042u);
  EXPECT_EQ(load8(kOhciBase0 + 1), 0u);
  // An instruction the decoder does not know (LOCK XADD) is counted and left unhandled.
  static const uint8_t kLockXadd[16] = {0xF0, 0x0F, 0xC1, 0x08, 0x90, 0x90};
  CONTEXT ctx = {};
  ctx.Rip = reinterpret_cast<DWORD64>(kLockXadd);
  const uint32_t before = ohci_controller(0)->undecoded;
  EXPECT_EQ(ohci_mmio_fault(&ctx, kOhciBase0 + 0x10), 0);
  EXPECT_EQ(ohci_controller(0)->undecoded, before + 1);
  RemoveVectoredExceptionHandler(handler);
  ohci_init();  // a second call returns at once
  test_setenv("RECOMP_USB", nullptr);
}

}  // namespace
