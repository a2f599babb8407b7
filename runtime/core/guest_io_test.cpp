/*
 * Runs the guest instruction routines on a fixture's GuestContext, first with no hooks, then with
 * lambdas playing the kernel. The hooks are plain function pointers, so the lambdas cannot
 * capture; the OUT one records its arguments in namespace-level variables.
 */
#include "runtime/core/guest_io.h"

#include <gtest/gtest.h>

namespace {

uint16_t g_port = 0;
uint32_t g_value = 0;
int g_size = 0;

class GuestIoTest : public ::testing::Test {
 protected:
  // The table is global, so hooks left set would carry over into later tests.
  void TearDown() override { guest_io_hooks = GuestIoHooks{}; }
  GuestContext c;
};

TEST_F(GuestIoTest, WithoutHooksEverythingReadsZero) {
  c.g_eax = 1;
  c.g_ebx = c.g_ecx = c.g_edx = 7;
  guest_cpuid(c);
  EXPECT_EQ(c.g_eax | c.g_ebx | c.g_ecx | c.g_edx, 0u);
  c.g_eax = c.g_edx = 9;
  guest_rdtsc_op(c);
  EXPECT_EQ(c.g_eax | c.g_edx, 0u);
  c.g_eax = 0xAABBCCDD;
  guest_in(c, 0x80C0, 4);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(GuestIoTest, PortWidthsTouchOnlyTheirPartOfEax) {
  guest_io_hooks.port_in = [](uint16_t, int) -> uint32_t { return 0x11223344; };
  guest_io_hooks.port_out = [](uint16_t port, uint32_t value, int size) {
    g_port = port;
    g_value = value;
    g_size = size;
  };
  struct Row {
    int size;
    uint32_t after_in;
    uint32_t out_value;
  };
  for (const Row& r : {Row{1, 0xAABBCC44, 0xDD}, Row{2, 0xAABB3344, 0xCCDD},
                       Row{4, 0x11223344, 0xAABBCCDD}}) {
    // Reloaded on each pass because guest_in changes EAX. For size 2, OUT sends 0xCCDD, then IN
    // keeps 0xAABB above the new 0x3344.
    c.g_eax = 0xAABBCCDD;
    guest_out(c, 0x80C0, r.size);
    EXPECT_EQ(g_port, 0x80C0);
    EXPECT_EQ(g_value, r.out_value) << r.size;
    EXPECT_EQ(g_size, r.size);
    guest_in(c, 0x80C0, r.size);
    EXPECT_EQ(c.g_eax, r.after_in) << r.size;
  }
}

TEST_F(GuestIoTest, CpuidPassesLeafAndSubLeafAndSplitsTheTimeStamp) {
  guest_io_hooks.cpuid = [](uint32_t leaf, uint32_t sub, uint32_t out[4]) {
    out[0] = leaf;
    out[1] = sub;
    out[2] = 3;
    out[3] = 4;
  };
  guest_io_hooks.rdtsc = []() -> uint64_t { return 0x0102030405060708ull; };
  c.g_eax = 0x80000001;
  // ECX is both input and output: sub-leaf 2 comes back in EBX, while ECX ends as 3.
  c.g_ecx = 2;
  guest_cpuid(c);
  EXPECT_EQ(c.g_eax, 0x80000001u);
  EXPECT_EQ(c.g_ebx, 2u);
  EXPECT_EQ(c.g_ecx, 3u);
  EXPECT_EQ(c.g_edx, 4u);
  guest_rdtsc_op(c);
  EXPECT_EQ(c.g_edx, 0x01020304u);
  EXPECT_EQ(c.g_eax, 0x05060708u);
}

}  // namespace
