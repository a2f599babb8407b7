/*
 * Checks the register state that translated code works on, and the records behind guest setjmp and
 * longjmp. The first tests take the context straight from guest_ctx() to show that it belongs to
 * one thread. The later ones drive it through the fixture's c and compare exact flag, x87 and
 * general register values. The setjmp tests pass c to GUEST_SETJMP but give guest_longjmp only a
 * buffer address and a value, then read the outcome back from c.
 */
#include <cmath>
#include <limits>
#include <thread>

#include "runtime/core/testing/guest_test.h"

namespace {

TEST(GuestContextTest, NewThreadStartsFromTheInitialValues) {
  GuestContext seen;
  std::thread t([&] { seen = guest_ctx(); });
  t.join();
  EXPECT_EQ(seen.g_fs_base, 0x4000u);
  EXPECT_EQ(seen.g_fpu_cw, 0x037Fu);
  EXPECT_EQ(seen.g_fpu_sw, 0x4000u);
  EXPECT_EQ(seen.g_eflags, 0x202u);
  EXPECT_EQ(seen.g_mxcsr, 0x1F80u);
  EXPECT_EQ(seen.g_kernel_slot, -1);
  EXPECT_EQ(seen.g_kernel_ret, 0u);
  EXPECT_EQ(seen.g_esp, 0u);
  EXPECT_EQ(seen.g_eax, 0u);
  EXPECT_EQ(seen.g_fpu_top, 0u);
  EXPECT_EQ(seen.g_setjmp_count, 0);
}

TEST(GuestContextTest, EachThreadHasItsOwnRegisters) {
  GuestContext& mine = guest_ctx();
  mine.g_eax = 1;
  // Starts at a value neither thread writes, so the check below also proves that the lambda ran.
  uint32_t other = 0xFFFFFFFF;
  std::thread t([&] {
    guest_ctx().g_eax = 2;
    other = guest_ctx().g_eax;
  });
  t.join();
  EXPECT_EQ(other, 2u);
  EXPECT_EQ(mine.g_eax, 1u);
  EXPECT_EQ(&guest_ctx(), &mine);
}

#if defined(_WIN32)
TEST(GuestContextTest, WindowsFastPathFindsThisThreadsContext) {
  GuestContext& first = guest_ctx();
  EXPECT_EQ(&first, &t_guest_context);
  // The index stays 0xFFFFFFFF when TlsAlloc gives a slot of 64 or above, so this also fails in a
  // process that has already used up the low slots.
  EXPECT_LT(guest_ctx_tls_index, 64u);
  GuestContext* other = nullptr;
  std::thread t([&] { other = &guest_ctx(); });
  t.join();
  EXPECT_NE(other, &first);
  EXPECT_EQ(&guest_ctx(), &first);
}
#endif

class GuestRegisterTest : public GuestTest {};

TEST_F(GuestRegisterTest, PopfdKeepsOnlyTheDefinedBitsAndPushfdGivesThemBack) {
  c.push(0xFFFFFFFF);
  c.popfd();
  // Bits 3, 5, 15 to 17, 19, 20 and 22 upwards are dropped. DF, bit 10, is also copied to g_df.
  EXPECT_EQ(c.g_eflags, 0x247FD7u);
  EXPECT_EQ(c.g_df, 1u);
  c.pushfd();
  EXPECT_EQ(c.pop(), 0x247FD7u);

  c.push(0);
  c.popfd();
  // Bit 1 of EFLAGS always reads as set, so popping 0 leaves 2.
  EXPECT_EQ(c.g_eflags, 2u);
  EXPECT_EQ(c.g_df, 0u);
  c.g_df = 1;  // STD
  c.pushfd();
  // pushfd takes DF from g_df, not from the stale g_eflags: 2 | 0x400 = 0x402.
  EXPECT_EQ(c.pop(), 0x402u);
}

TEST_F(GuestRegisterTest, X87StackWrapsAndStIndexesFromTop) {
  // Each push lowers TOP modulo 8, so eight pushes go 7, 6, ... 0 and the first value ends up at
  // st(7).
  for (int i = 0; i < 8; ++i) c.fpush(i);
  EXPECT_EQ(c.g_fpu_top, 0u);
  EXPECT_EQ(c.st(0), 7.0);
  EXPECT_EQ(c.st(7), 0.0);
  c.fpush(8);  // ninth push overwrites the oldest register
  EXPECT_EQ(c.g_fpu_top, 7u);
  EXPECT_EQ(c.st(0), 8.0);
  EXPECT_EQ(c.st(1), 7.0);
  EXPECT_EQ(c.fpop(), 8.0);
  EXPECT_EQ(c.g_fpu_top, 0u);
}

struct CompareCase {
  double a;
  double b;
  // -1, 0 and 1 for less, equal and greater; 2 when either operand is NaN.
  int32_t cmp;
  uint32_t sw;
};

TEST_F(GuestRegisterTest, CompareSetsResultAndStatusWord) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const CompareCase cases[] = {
      {1, 2, -1, 0x0100}, {2, 2, 0, 0x4000}, {3, 2, 1, 0}, {nan, 2, 2, 0x4500}, {2, nan, 2, 0x4500},
  };
  for (const CompareCase& k : cases) {
    c.g_fpu_sw = 0x0200;  // C1 is overwritten too
    c.fcom(k.a, k.b);
    EXPECT_EQ(c.g_fpu_cmp, k.cmp) << k.a << " " << k.b;
    EXPECT_EQ(c.g_fpu_sw, k.sw) << k.a << " " << k.b;
  }
}

TEST_F(GuestRegisterTest, FnstswAfterUnorderedCompareCarriesTop) {
  c.fpush(1);
  c.fpush(2);  // TOP = 6
  c.g_eax = 0xABCD1234;
  c.fcom(std::numeric_limits<double>::quiet_NaN(), 1);
  c.fnstsw_ax();
  // Only AX is replaced. TOP is merged in at bits 11 to 13: 0x4500 | 0x3000 = 0x7500.
  EXPECT_EQ(c.g_eax, 0xABCD0000u | 0x4500u | (6u << 11));
}

TEST_F(GuestRegisterTest, PrecisionControlRoundsResultsToSingleKeepingTheExponent) {
  const double big = 1e39 + 12345.0;  // beyond single range: keeps its exponent
  // Bits 8 and 9 of the control word select the precision; 0 means 24 bits, the only setting in
  // which fprec rounds.
  c.g_fpu_cw = 0x007F;
  double r = c.fprec(big);
  EXPECT_FALSE(std::isinf(r));
  int e1 = 0;
  int e2 = 0;
  std::frexp(r, &e1);
  std::frexp(big, &e2);
  EXPECT_EQ(e1, e2);
  EXPECT_EQ(c.fprec(1.0 / 3.0), static_cast<double>(1.0f / 3.0f));
  c.g_fpu_cw = 0x027F;  // 53-bit
  EXPECT_EQ(c.fprec(1.0 / 3.0), 1.0 / 3.0);
  c.g_fpu_cw = 0x037F;  // 64-bit
  EXPECT_EQ(c.fprec(1.0 / 3.0), 1.0 / 3.0);
}

TEST_F(GuestRegisterTest, PartialResultsKeepTheUpperBits) {
  c.g_eax = 0x12345678;
  c.set_al(0xFF);
  EXPECT_EQ(c.g_eax, 0x123456FFu);
  c.set_ax(0xBEEF);
  EXPECT_EQ(c.g_eax, 0x1234BEEFu);
  c.set_edx_eax(0x0102030405060708ull);
  EXPECT_EQ(c.g_edx, 0x01020304u);
  EXPECT_EQ(c.g_eax, 0x05060708u);
  EXPECT_EQ(c.edx_eax(), 0x0102030405060708ull);
}

// --- setjmp / longjmp -------------------------------------------------------------------------

constexpr uint32_t kJmpBuf = 0x600000;
constexpr uint32_t kJmpBuf2 = 0x600040;

// The title's own setjmp and longjmp, as fakes: a direct setjmp return fills the guest buffer.
class GuestSetjmpTest : public GuestTest {
 protected:
  void fill_jump_buffer(uint32_t buf, uint32_t ebp, uint32_t esp) {
    // Word order is EBP, EBX, EDI, ESI, ESP, at offsets 0 to 16.
    put_words(buf, {ebp, 0xB0B0, 0xD0D0, 0x5050, esp});
  }
};

// Stands for a translated function that calls setjmp and then something that long-jumps.
uint32_t s_value_seen = 0;
// Static rather than local, because a local changed between setjmp and longjmp has no defined
// value after the jump.
int s_returns = 0;
void site_then_longjmp(GuestContext& c, uint32_t buf, uint32_t value) {
  s_returns = 0;
  // The setjmp and the jump share one function because the host frame that called setjmp must
  // still be active when the jump lands.
  if (GUEST_SETJMP(c, buf) == 0) {
    ++s_returns;
    guest_longjmp(buf, value);
    ADD_FAILURE() << "guest_longjmp returned although the buffer was recorded";
  } else {
    ++s_returns;
    s_value_seen = c.g_eax;
  }
}

TEST_F(GuestSetjmpTest, LongjmpRestoresRegistersAndDeliversTheValue) {
  fill_jump_buffer(kJmpBuf, 0x7F0000, 0x7E0000);
  // Cleared so that the values checked below can only have come from the guest buffer.
  c.g_ebx = c.g_esi = c.g_edi = 0;
  site_then_longjmp(c, kJmpBuf, 42);
  EXPECT_EQ(s_returns, 2);
  EXPECT_EQ(s_value_seen, 42u);
  EXPECT_EQ(c.g_ebx, 0xB0B0u);
  EXPECT_EQ(c.g_edi, 0xD0D0u);
  EXPECT_EQ(c.g_esi, 0x5050u);
  // Four above the stored ESP, as after a RET that pops setjmp's return address.
  EXPECT_EQ(c.g_esp, 0x7E0004u);
  EXPECT_EQ(c.g_ebp, 0x7F0000u);
  EXPECT_EQ(c.g_ebp_frame, 0x7F0000u);
  EXPECT_EQ(c.g_setjmp_count, 1);
}

// A delivered 0 would look like the direct return and send the site into its first branch again.
TEST_F(GuestSetjmpTest, LongjmpWithZeroDeliversOne) {
  fill_jump_buffer(kJmpBuf, 0, 0x7E0000);
  site_then_longjmp(c, kJmpBuf, 0);
  EXPECT_EQ(s_value_seen, 1u);
}

TEST_F(GuestSetjmpTest, LongjmpOnAnUnrecordedBufferReturnsZero) {
  c.g_esp = kStackTop;
  c.g_eax = 77;
  EXPECT_EQ(guest_longjmp(kJmpBuf, 5), 0u);
  EXPECT_EQ(c.g_esp, kStackTop);
  EXPECT_EQ(c.g_eax, 77u);
}

TEST_F(GuestSetjmpTest, LongjmpDropsNewerRecords) {
  // These calls only reserve records and save no host state, so a jump may go only through the one
  // that site_then_longjmp fills.
  guest_setjmp_slot(kJmpBuf);
  guest_setjmp_slot(kJmpBuf2);
  guest_setjmp_slot(kJmpBuf + 0x100);
  EXPECT_EQ(c.g_setjmp_count, 3);
  fill_jump_buffer(kJmpBuf2, 0, 0x7E0000);
  site_then_longjmp(c, kJmpBuf2, 9);  // finds the existing second record
  // The third record is newer than the target, so the jump discards it; the target itself stays
  // recorded.
  EXPECT_EQ(c.g_setjmp_count, 2);
  EXPECT_EQ(guest_longjmp(kJmpBuf + 0x100, 1), 0u);  // dropped
}

TEST_F(GuestSetjmpTest, SlotsAreReusedPerBufferAndTheThirtyThirdTakesOverTheLast) {
  HostJmpBuf* first = guest_setjmp_slot(kJmpBuf);
  EXPECT_EQ(guest_setjmp_slot(kJmpBuf), first);
  EXPECT_EQ(c.g_setjmp_count, 1);
  for (uint32_t i = 1; i < 32; ++i) guest_setjmp_slot(kJmpBuf + 0x100 * i);
  EXPECT_EQ(c.g_setjmp_count, 32);
  HostJmpBuf* last = guest_setjmp_slot(kJmpBuf + 0x100 * 31);
  HostJmpBuf* extra = guest_setjmp_slot(0x700000);
  // With all 32 records taken, a new buffer overwrites index 31, so 0x601F00 loses its record and
  // the count stays at 32.
  EXPECT_EQ(extra, last);
  EXPECT_EQ(c.g_setjmp_count, 32);
  EXPECT_EQ(c.g_setjmp[31].guest_buf, 0x700000u);
}

}  // namespace
