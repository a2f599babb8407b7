#include "runtime/core/guest_string_ops.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runtime/core/guest_space.h"
#include "runtime/core/testing/guest_test.h"

namespace {

constexpr uint32_t kBuf = 0x100000;
constexpr uint32_t kTopPage = 0xFFFF0000u;

// Besides the fixture's RAM, the top 64 KB of the guest space, so that blocks can wrap at 4 GB.
// The slack past 4 GB stays inaccessible: an access that ran past the top instead of wrapping
// would fault.
class StringOpsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    ASSERT_TRUE(guest_space_commit(guest_base, kTopPage, 0x10000));
  }
  void TearDown() override {
    guest_space_decommit(guest_base, kTopPage, 0x10000);
    GuestTest::TearDown();
  }

  // Bytes 1, 2, 3, ... at a.
  static void Pattern(uint32_t a, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) st8(a + i, static_cast<uint8_t>(i + 1));
  }
  static std::vector<uint8_t> Bytes(uint32_t a, uint32_t n) {
    std::vector<uint8_t> v(n);
    for (uint32_t i = 0; i < n; ++i) v[i] = ld8(a + i);
    return v;
  }
  void Regs(uint32_t esi, uint32_t edi, uint32_t ecx, uint32_t df) {
    c.g_esi = esi;
    c.g_edi = edi;
    c.g_ecx = ecx;
    c.g_df = df;
  }
};

using Bytes8 = std::vector<uint8_t>;

// --- REP MOVSB / MOVSD -----------------------------------------------------------------------

TEST_F(StringOpsTest, RepMovsbForwardAndBackward) {
  Pattern(kBuf, 8);
  Regs(kBuf, kBuf + 0x100, 8, 0);
  x86_rep_movsb(c);
  EXPECT_EQ(Bytes(kBuf + 0x100, 8), (Bytes8{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(c.g_esi, kBuf + 8);
  EXPECT_EQ(c.g_edi, kBuf + 0x108);
  EXPECT_EQ(c.g_ecx, 0u);

  // Backwards ESI and EDI name the last byte; the same block lands, registers one below it.
  Regs(kBuf + 7, kBuf + 0x207, 8, 1);
  x86_rep_movsb(c);
  EXPECT_EQ(Bytes(kBuf + 0x200, 8), (Bytes8{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(c.g_esi, kBuf - 1);
  EXPECT_EQ(c.g_edi, kBuf + 0x1FF);
  EXPECT_EQ(c.g_ecx, 0u);
  EXPECT_EQ(ld8(kBuf + 0x1FF), 0) << "nothing written below the block";
  EXPECT_EQ(ld8(kBuf + 0x208), 0) << "nothing written above the block";
}

// Overlaps, both directions, element by element as the processor copies them.
TEST_F(StringOpsTest, RepMovsOverlapsActElementByElement) {
  const struct {
    const char* name;
    bool dwords;
    uint32_t src_off, dst_off, count, df;
    Bytes8 want;  // the 12 bytes at kBuf afterwards (pattern 1..12 before)
  } cases[] = {
      // Forward with the destination one ahead: the first byte spreads.
      {"movsb fwd +1", false, 0, 1, 8, 0, {1, 1, 1, 1, 1, 1, 1, 1, 1, 10, 11, 12}},
      // Forward with the destination three ahead: a three-byte period.
      {"movsb fwd +3", false, 0, 3, 8, 0, {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 12}},
      // Forward with the destination behind: an ordinary move.
      {"movsb fwd -2", false, 2, 0, 8, 0, {3, 4, 5, 6, 7, 8, 9, 10, 9, 10, 11, 12}},
      // Backward with the destination behind (below): the last byte spreads downwards.
      {"movsb bwd -1", false, 8, 7, 8, 1, {9, 9, 9, 9, 9, 9, 9, 9, 9, 10, 11, 12}},
      // Backward with the destination ahead (above): an ordinary move.
      {"movsb bwd +2", false, 7, 9, 8, 1, {1, 2, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12}},
      // Dwords forward, destination one byte ahead: each dword is read whole before it is
      // stored, so the second reads 4 (just stored) and 6, 7, 8 (not yet overwritten); a byte
      // copy would spread the 1.
      {"movsd fwd +1", true, 0, 1, 2, 0, {1, 1, 2, 3, 4, 4, 6, 7, 8, 10, 11, 12}},
      // Dwords forward, destination four ahead: a four-byte period.
      {"movsd fwd +4", true, 0, 4, 2, 0, {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}},
      // Dwords backward, destination four below: the last dword spreads downwards.
      {"movsd bwd -4", true, 8, 4, 2, 1, {9, 10, 11, 12, 9, 10, 11, 12, 9, 10, 11, 12}},
      // Dwords backward, destination two above: an ordinary move of the dwords at 4 and 0.
      {"movsd bwd +2", true, 4, 6, 2, 1, {1, 2, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    Pattern(kBuf, 12);
    Regs(kBuf + t.src_off, kBuf + t.dst_off, t.count, t.df);
    if (t.dwords) {
      x86_rep_movsd(c);
    } else {
      x86_rep_movsb(c);
    }
    EXPECT_EQ(Bytes(kBuf, 12), t.want);
    const uint32_t moved = t.count * (t.dwords ? 4 : 1);
    EXPECT_EQ(c.g_esi, t.df ? kBuf + t.src_off - moved : kBuf + t.src_off + moved);
    EXPECT_EQ(c.g_edi, t.df ? kBuf + t.dst_off - moved : kBuf + t.dst_off + moved);
    EXPECT_EQ(c.g_ecx, 0u);
  }
}

TEST_F(StringOpsTest, RepFormsWithZeroCountChangeNothing) {
  Pattern(kBuf, 8);
  using Op = void (*)(GuestContext&);
  for (Op op : {Op{x86_rep_movsb}, Op{x86_rep_movsd}, Op{x86_rep_stosb}, Op{x86_rep_stosd}}) {
    for (uint32_t df : {0u, 1u}) {
      Regs(kBuf, kBuf + 1, 0, df);
      c.g_eax = 0xEEEEEEEE;
      op(c);
      EXPECT_EQ(c.g_esi, kBuf);
      EXPECT_EQ(c.g_edi, kBuf + 1);
      EXPECT_EQ(c.g_ecx, 0u);
      EXPECT_EQ(Bytes(kBuf, 8), (Bytes8{1, 2, 3, 4, 5, 6, 7, 8}));
    }
  }
}

TEST_F(StringOpsTest, RepMovsdLargeBlockAndRegisters) {
  for (uint32_t i = 0; i < 0x400; ++i) st32(kBuf + 4 * i, 0x1000 + i);
  Regs(kBuf, kBuf + 0x2000, 0x400, 0);
  x86_rep_movsd(c);
  for (uint32_t i = 0; i < 0x400; i += 0x3F) EXPECT_EQ(ld32(kBuf + 0x2000 + 4 * i), 0x1000 + i);
  EXPECT_EQ(c.g_esi, kBuf + 0x1000);
  EXPECT_EQ(c.g_edi, kBuf + 0x3000);
  // Backwards the registers name the last dword and end one dword below the first.
  Regs(kBuf + 0xFFC, kBuf + 0x5FFC, 0x400, 1);
  x86_rep_movsd(c);
  EXPECT_EQ(ld32(kBuf + 0x5000), 0x1000u);
  EXPECT_EQ(ld32(kBuf + 0x5FFC), 0x13FFu);
  EXPECT_EQ(c.g_esi, kBuf - 4);
  EXPECT_EQ(c.g_edi, kBuf + 0x4FFC);
}

// Blocks that run past 0xFFFFFFFF go on at guest 0 (registers wrap too).
TEST_F(StringOpsTest, RepMovsWrapsAtFourGigabytes) {
  Pattern(kBuf, 8);
  Regs(kBuf, 0xFFFFFFFDu, 8, 0);
  x86_rep_movsb(c);
  EXPECT_EQ(Bytes(0xFFFFFFFDu, 3), (Bytes8{1, 2, 3}));
  EXPECT_EQ(Bytes(0, 5), (Bytes8{4, 5, 6, 7, 8}));
  EXPECT_EQ(c.g_edi, 5u);

  // Dwords from a source that straddles the top: the dword at 0xFFFFFFFE is FFFFFFFE, FFFFFFFF,
  // 0, 1.
  st32(0, 0x44332211);
  st8(0xFFFFFFFEu, 0xAA);
  st8(0xFFFFFFFFu, 0xBB);
  st32(0xFFFFFFFAu, 0x99887766);
  Regs(0xFFFFFFFAu, kBuf + 0x40, 2, 0);
  x86_rep_movsd(c);
  EXPECT_EQ(ld32(kBuf + 0x40), 0x99887766u);
  EXPECT_EQ(ld32(kBuf + 0x44), 0x2211BBAAu);
  EXPECT_EQ(c.g_esi, 2u);

  // Backwards across guest 0: elements at 4, 0, 0xFFFFFFFC.
  st32(4, 0x05050505);
  st32(0, 0x00000000);
  st32(0xFFFFFFFCu, 0xFCFCFCFC);
  Regs(4, kBuf + 0x88, 3, 1);
  x86_rep_movsd(c);
  EXPECT_EQ(ld32(kBuf + 0x80), 0xFCFCFCFCu);
  EXPECT_EQ(ld32(kBuf + 0x84), 0u);
  EXPECT_EQ(ld32(kBuf + 0x88), 0x05050505u);
  EXPECT_EQ(c.g_esi, 0xFFFFFFF8u);
  EXPECT_EQ(c.g_edi, kBuf + 0x7C);
}

TEST_F(StringOpsTest, SingleMovsAndStosStepOnceAndKeepEcx) {
  st32(kBuf, 0x11223344);
  Regs(kBuf, kBuf + 0x10, 7, 0);
  x86_movsd(c);
  EXPECT_EQ(ld32(kBuf + 0x10), 0x11223344u);
  EXPECT_EQ(c.g_esi, kBuf + 4);
  EXPECT_EQ(c.g_edi, kBuf + 0x14);
  EXPECT_EQ(c.g_ecx, 7u);
  c.g_df = 1;
  x86_movsb(c);
  EXPECT_EQ(c.g_esi, kBuf + 3);
  EXPECT_EQ(c.g_edi, kBuf + 0x13);
  c.g_eax = 0xA1B2C3D4;
  x86_stosb(c);
  EXPECT_EQ(ld8(kBuf + 0x13), 0xD4);
  EXPECT_EQ(c.g_edi, kBuf + 0x12);
  x86_stosd(c);
  EXPECT_EQ(ld32(kBuf + 0x12), 0xA1B2C3D4u);
  EXPECT_EQ(c.g_edi, kBuf + 0x0E);
  EXPECT_EQ(c.g_ecx, 7u);
  EXPECT_EQ(c.g_esi, kBuf + 3);
  // A dword at the top of the space wraps.
  c.g_df = 0;
  c.g_edi = 0xFFFFFFFFu;
  x86_stosd(c);
  EXPECT_EQ(ld8(0xFFFFFFFFu), 0xD4);
  EXPECT_EQ(Bytes(0, 3), (Bytes8{0xC3, 0xB2, 0xA1}));
  EXPECT_EQ(c.g_edi, 3u);
}

// --- REP STOSB / STOSD -----------------------------------------------------------------------

TEST_F(StringOpsTest, RepStosFillsInEitherDirection) {
  c.g_eax = 0x12345678;
  Regs(0, kBuf + 4, 3, 0);
  x86_rep_stosd(c);
  EXPECT_EQ(ld32(kBuf + 4), 0x12345678u);
  EXPECT_EQ(ld32(kBuf + 12), 0x12345678u);
  EXPECT_EQ(ld32(kBuf + 16), 0u);
  EXPECT_EQ(ld32(kBuf), 0u);
  EXPECT_EQ(c.g_edi, kBuf + 16);
  EXPECT_EQ(c.g_ecx, 0u);
  EXPECT_EQ(c.g_esi, 0u);

  Regs(0, kBuf + 0x108, 3, 1);
  x86_rep_stosd(c);
  EXPECT_EQ(ld32(kBuf + 0xFC), 0u);
  EXPECT_EQ(ld32(kBuf + 0x100), 0x12345678u);
  EXPECT_EQ(ld32(kBuf + 0x108), 0x12345678u);
  EXPECT_EQ(ld32(kBuf + 0x10C), 0u);
  EXPECT_EQ(c.g_edi, kBuf + 0xFC);

  Regs(0, kBuf + 0x205, 4, 1);
  x86_rep_stosb(c);  // AL = 0x78
  EXPECT_EQ(Bytes(kBuf + 0x201, 6), (Bytes8{0, 0x78, 0x78, 0x78, 0x78, 0}));
  EXPECT_EQ(c.g_edi, kBuf + 0x201);
}

TEST_F(StringOpsTest, RepStosWrapsAtFourGigabytes) {
  c.g_eax = 0xCAFEF00D;
  Regs(0, 0xFFFFFFFAu, 3, 0);  // dwords at FFFFFFFA, FFFFFFFE (straddling) and 2
  x86_rep_stosd(c);
  EXPECT_EQ(ld32(0xFFFFFFFAu), 0xCAFEF00Du);
  EXPECT_EQ(Bytes(0xFFFFFFFEu, 2), (Bytes8{0x0D, 0xF0}));
  EXPECT_EQ(Bytes(0, 6), (Bytes8{0xFE, 0xCA, 0x0D, 0xF0, 0xFE, 0xCA}));
  EXPECT_EQ(c.g_edi, 6u);

  Regs(0, 1, 4, 1);  // bytes at 1, 0, FFFFFFFF, FFFFFFFE
  c.g_eax = 0x5A;
  x86_rep_stosb(c);
  EXPECT_EQ(Bytes(0xFFFFFFFEu, 2), (Bytes8{0x5A, 0x5A}));
  EXPECT_EQ(Bytes(0, 3), (Bytes8{0x5A, 0x5A, 0x0D}));
  EXPECT_EQ(c.g_edi, 0xFFFFFFFDu);
}

// --- guest_copy / guest_fill -----------------------------------------------------------------

TEST_F(StringOpsTest, CopyIsMemmoveBothWays) {
  Pattern(kBuf, 12);
  guest_copy(kBuf + 2, kBuf, 8);  // destination ahead: no replication
  EXPECT_EQ(Bytes(kBuf, 12), (Bytes8{1, 2, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12}));
  Pattern(kBuf, 12);
  guest_copy(kBuf, kBuf + 2, 8);
  EXPECT_EQ(Bytes(kBuf, 12), (Bytes8{3, 4, 5, 6, 7, 8, 9, 10, 9, 10, 11, 12}));
  guest_copy(kBuf, kBuf + 100, 0);
  EXPECT_EQ(ld8(kBuf), 3);
}

TEST_F(StringOpsTest, CopyAndFillWrapAtFourGigabytes) {
  Pattern(0xFFFFFFFCu, 4);
  Pattern(0, 4);
  st32(0, 0x08070605);
  // Overlapping across the top, destination ahead: from the top down, as memmove.
  guest_copy(0xFFFFFFFEu, 0xFFFFFFFCu, 8);
  EXPECT_EQ(Bytes(0xFFFFFFFCu, 4), (Bytes8{1, 2, 1, 2}));
  EXPECT_EQ(Bytes(0, 8), (Bytes8{3, 4, 5, 6, 7, 8, 0, 0}));
  // Overlapping across the top, destination behind.
  guest_copy(0xFFFFFFFCu, 0xFFFFFFFEu, 6);
  EXPECT_EQ(Bytes(0xFFFFFFFCu, 4), (Bytes8{1, 2, 3, 4}));
  EXPECT_EQ(Bytes(0, 4), (Bytes8{5, 6, 5, 6}));

  guest_fill(0xFFFFFFFEu, 0x77, 5);
  EXPECT_EQ(Bytes(0xFFFFFFFCu, 2), (Bytes8{1, 2}));
  EXPECT_EQ(Bytes(0xFFFFFFFEu, 2), (Bytes8{0x77, 0x77}));
  EXPECT_EQ(Bytes(0, 4), (Bytes8{0x77, 0x77, 0x77, 6}));

  guest_fill32(0xFFFFFFFEu, 0x04030201, 2);
  EXPECT_EQ(Bytes(0xFFFFFFFEu, 2), (Bytes8{1, 2}));
  EXPECT_EQ(Bytes(0, 7), (Bytes8{3, 4, 1, 2, 3, 4, 0}));
}

TEST_F(StringOpsTest, FillWritesExactlyTheBlock) {
  guest_fill(kBuf + 1, 0xAB, 3);
  EXPECT_EQ(Bytes(kBuf, 5), (Bytes8{0, 0xAB, 0xAB, 0xAB, 0}));
  guest_fill32(kBuf + 0x11, 0x01020304, 2);
  EXPECT_EQ(Bytes(kBuf + 0x10, 10), (Bytes8{0, 4, 3, 2, 1, 4, 3, 2, 1, 0}));
  guest_fill(kBuf, 0xCD, 0);
  guest_fill32(kBuf, 0, 0);
  EXPECT_EQ(ld8(kBuf), 0);
}

}  // namespace
