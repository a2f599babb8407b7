// The register file, the start condition, the interrupt line and the front-end methods.
#include <gtest/gtest.h>

#include <string>

#include "runtime/audio/apu_test_fixture.h"
#include "runtime/core/testing/test_env.h"

namespace {

using ApuRegs = ApuTest;

TEST_F(ApuRegs, SlotsArePerByteOffsetAndStatusWritesClearBits) {
  apu_reg_set(s, kApuIntStatus, 0x78);
  apu_reg_write(s, 0x1000, 0x08, 1);  // clears bit 3
  EXPECT_EQ(apu_reg(s, kApuIntStatus), 0x70u);
  apu_reg_write(s, 0x1001, 0xFF, 1);  // its own slot only
  EXPECT_EQ(apu_reg(s, 0x1001), 0xFFu);
  EXPECT_EQ(apu_reg(s, kApuIntStatus), 0x70u);
  apu_reg_write(s, 0x1000, 0, 4);  // clears nothing
  EXPECT_EQ(apu_reg(s, kApuIntStatus), 0x70u);
  apu_reg_write(s, 0x1102, 0xABCD, 2);
  EXPECT_EQ(apu_reg(s, 0x1102), 0xABCDu);
  EXPECT_EQ(apu_reg(s, 0x1100), 0u);
}

TEST_F(ApuRegs, SampleCounterAndMethodSpaceReads) {
  s->sample_counter = 0x123456789ull;
  EXPECT_EQ(apu_mmio_read_cb(s, 0x200C, 4), 0x123456789ull) << "the decoder masks to the size";
  apu_reg_set(s, 0x2010, 0xCAFE);
  EXPECT_EQ(apu_mmio_read_cb(s, 0x200C, 8), 0x0000CAFE23456789ull);
  apu_reg_write(s, 0x200C, 77, 4);
  EXPECT_EQ(s->sample_counter.load(), 77u);
  apu_reg_write(s, 0x20010, 5, 4);
  EXPECT_EQ(apu_reg_read(s, 0x20010, 4), 128u);
  EXPECT_EQ(apu_reg_read(s, 0x20014, 4), 0u);
  EXPECT_EQ(apu_reg_read(s, 0x30000, 4), 0u);
  // An 8-byte write is two 4-byte ones, low half first.
  apu_mmio_write_cb(s, 0x3000, 0x1111111122222222ull, 8);
  EXPECT_EQ(apu_reg(s, 0x3000), 0x22222222u);
  EXPECT_EQ(apu_reg(s, 0x3004), 0x11111111u);
}

TEST_F(ApuRegs, StartConditionOnEveryFrontEndModeButFour) {
  for (uint32_t mode = 0; mode < 8; ++mode) {
    s->start_pending = 1;
    reg(kApuFectl, mode << 5);
    reg(kApuSectl, 0x08);
    EXPECT_EQ(s->start_pending.load(), mode == 4 ? 1 : 0) << "mode " << mode;
    reg(kApuSectl, 0);
  }
  s->start_pending = 1;
  reg(kApuFectl, 0);
  EXPECT_EQ(s->start_pending.load(), 1) << "frames off";
}

TEST_F(ApuRegs, InterruptLineFollowsEnableAndStatus) {
  apu_raise(s, kApuIntPeriodBit);
  apu_update_irq(s);
  EXPECT_EQ(g_apu_irq_line.load(), 0u) << "master enable off";
  reg(kApuIntEnable, 0x9);
  apu_update_irq(s);
  EXPECT_EQ(g_apu_irq_line.load(), 1u);
  EXPECT_EQ(apu_reg(s, kApuIntStatus) & 1, 1u);
  reg(kApuIntStatus, kApuIntPeriodBit);
  EXPECT_EQ(g_apu_irq_line.load(), 0u);
  EXPECT_EQ(apu_reg(s, kApuIntStatus), 0u);
}

TEST_F(ApuRegs, FrontEndMemoryWriteGoesToGuestPhysical) {
  reg(kApuFeMemAddress, 0x130000);
  reg(kApuFeMemData, 0xDEADBEEF);
  EXPECT_EQ(ld32(0x130000), 0xDEADBEEFu);
  // Into memory that does not exist: dropped, nothing faults.
  reg(kApuFeMemAddress, 0x8000);
  reg(kApuFeMemData, 1);
}

// A range of guest physical memory maps only when all of it lies in guest memory: the last bytes
// of RAM map, a range that starts inside and runs one byte or a page past RAM's end does not, nor
// one that starts below the memory that exists and ends inside it.
TEST_F(ApuRegs, PhysicalRangesAreCheckedWhole) {
  struct Case {
    uint32_t phys, size;
    bool maps;
  } cases[] = {
      {kRamSize - 16, 16, true},     {kRamSize - 16, 17, false},
      {kRamSize - 0x1000, 0x1000, true}, {kRamSize - 0x800, 0x1000, false},
      {kRamSize - 4, 4, true},       {kRamSize - 4, 8, false},
      {0xFFF0, 0x20, false},         {0x10000, 0x20, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.phys << " + " << k.size);
    EXPECT_EQ(apu_phys_to_host(s, k.phys, k.size), k.maps ? guest_base + k.phys : nullptr);
  }
}

TEST_F(ApuRegs, VoiceOnLinksIntoListsAndSetsEnvelopes) {
  // List 2: the voice becomes the head, the old head follows.
  reg(0x2060, 7);
  method(0x120, 2u << 16);
  set_field(3, kVdEnvA0, 5u << 12);  // amplitude delay 5
  set_field(3, kVdEnvF1, 2u << 12);  // filter hold 2
  set_field(3, kVdPosition, 0xAB000123);
  method(0x124, 3 | (1u << 28) | (3u << 24));
  EXPECT_EQ(apu_reg(s, 0x2060), 3u);
  EXPECT_EQ(field(3, kVdLink) & 0xFFFF, 7u);
  EXPECT_EQ(field(3, kVdPosition), 0xAB000000u) << "position cleared, level kept";
  EXPECT_EQ(field(3, kVdState) >> 28, 1u);
  EXPECT_EQ((field(3, kVdState) >> 24) & 0xF, 3u);
  EXPECT_EQ(field(3, kVdCounters), (32u << 16) | 80u);
  EXPECT_TRUE(field(3, kVdState) & kVsActive);
  EXPECT_EQ(s->lock_flag[3].load(), 0) << "the lock flag is given back";

  // List 0: after the antecedent, keeping the rest of the chain.
  set_field(5, kVdLink, 9);
  method(0x120, 5);
  set_field(4, kVdCounters, 0x12345678);
  method(0x124, 4);
  EXPECT_EQ(field(5, kVdLink) & 0xFFFF, 4u);
  EXPECT_EQ(field(4, kVdLink) & 0xFFFF, 9u);
  EXPECT_EQ(field(4, kVdCounters), 0x12345678u) << "states 0 leave the counters";
}

TEST_F(ApuRegs, VoiceNumbersFromTheGuestAreChecked) {
  const uint32_t beyond = kVoices + 256 * 128;
  st32(beyond + kVdState, 0x5A5A5A5A);
  method(0x120, 300);  // antecedent beyond the voices
  method(0x124, 300);
  method(0x124, 2);    // a valid voice after an antecedent beyond: not linked
  method(0x12C, 256);
  method(0x128, 999);
  method(0x140, 0xFFFF | (1u << 18));
  method(0x2F8, 0x1234);
  method(0x304, 0xFFFFFFFF);
  method(0x320, 0xFFFFFFFF);
  EXPECT_EQ(ld32(beyond + kVdState), 0x5A5A5A5Au);
  EXPECT_EQ(field(2, kVdLink) & 0xFFFF, 0xFFFFu);
  // The current HRTF entry is not checked by the title either.
  method(0x160, 500);
  method(0x400, 0x7F7F7F7F);
  method(0x43C, 0xFF800000);
}

TEST_F(ApuRegs, MethodTable) {
  method(0x2F8, 10);
  method(0x304, 0xC8000000);
  EXPECT_EQ(field(10, kVdFormat), 0xC8000000u);
  method(0x37C, 0x1234ABCD);
  EXPECT_EQ(field(10, kVdLink) >> 16, 0x1234u);
  method(0x3A0, 0xFF123456);
  EXPECT_EQ(field(10, kVdBase), 0x00123456u);
  method(0x3DC, 99);
  EXPECT_EQ(field(10, kVdEnd) & 0xFFFFFF, 99u);
  method(0x320, 0x000503);
  EXPECT_EQ(s->stream[10].base[0], 5u);
  EXPECT_EQ(s->stream[10].count[0], 3u);
  method(0x204, 0xF);
  EXPECT_EQ(s->submix_headroom[1], 7u);
  method(0x2C0, 0x1F1E1D1C);
  EXPECT_EQ(s->hrtf_bins[0], 0x1Cu);
  EXPECT_EQ(s->hrtf_bins[3], 0x1Fu);
  method(0x804, 2);
  method(0x808, 0x12345678);
  EXPECT_EQ(ld32(kSge + 16), 0x12345000u);
  method(0x190, 1);
  method(0x604, 0x20040);
  EXPECT_EQ(ld32(kSsl + 8 + 4), 0x20040u);
  // HRTF entry coefficients and the time difference.
  method(0x160, 3);
  method(0x404, 0x80FF4001);
  EXPECT_FLOAT_EQ(s->hrtf_table[3][2], 1 / 128.0f);
  EXPECT_FLOAT_EQ(s->hrtf_table[3][31 + 2], 64 / 128.0f);
  EXPECT_FLOAT_EQ(s->hrtf_table[3][3], -1 / 128.0f);
  EXPECT_FLOAT_EQ(s->hrtf_table[3][31 + 3], -1.0f);
  method(0x43C, 0xFF800000);
  EXPECT_FLOAT_EQ(s->hrtf_table[3][62], -0.25f);
  EXPECT_EQ(apu_reg(s, kApuLastMethod), 0x43Cu);
  EXPECT_EQ(apu_reg(s, kApuLastMethodData), 0xFF800000u);
}

// The ranged methods at both ends of their ranges: the first and the last submix headroom, the
// first and the last coefficient pair of an HRTF entry, the first and the last SSL table word.
TEST_F(ApuRegs, RangedMethodsAtTheirEnds) {
  method(0x200, 5);
  method(0x27C, 6);
  method(0x280, 3);  // the HRTF headroom, not a submix's
  EXPECT_EQ(s->submix_headroom[0], 5u);
  EXPECT_EQ(s->submix_headroom[31], 6u);
  EXPECT_EQ(s->hrtf_headroom, 3u);
  method(0x160, 4);
  method(0x400, 0x04030201);
  method(0x438, 0x08070605);
  EXPECT_FLOAT_EQ(s->hrtf_table[4][0], 1 / 128.0f);
  EXPECT_FLOAT_EQ(s->hrtf_table[4][31], 2 / 128.0f);
  EXPECT_FLOAT_EQ(s->hrtf_table[4][1], 3 / 128.0f);
  EXPECT_FLOAT_EQ(s->hrtf_table[4][32], 4 / 128.0f);
  EXPECT_FLOAT_EQ(s->hrtf_table[4][28], 5 / 128.0f);
  EXPECT_FLOAT_EQ(s->hrtf_table[4][31 + 28], 6 / 128.0f);
  EXPECT_FLOAT_EQ(s->hrtf_table[4][29], 7 / 128.0f);
  EXPECT_FLOAT_EQ(s->hrtf_table[4][31 + 29], 8 / 128.0f);
  method(0x190, 2);
  method(0x600, 0xA0A0A0A0);
  method(0x800, 0xB0B0B0B0);
  EXPECT_EQ(ld32(kSsl + 16), 0xA0A0A0A0u);
  EXPECT_EQ(ld32(kSsl + 16 + 0x200), 0xB0B0B0B0u);
}

TEST_F(ApuRegs, FrontEndTrapOnlyWhenArmed) {
  method(0x8000, 1);
  EXPECT_EQ(apu_reg(s, kApuFectl), 0u);
  EXPECT_EQ(apu_reg(s, kApuIntStatus), 0u);
  reg(kApuFeTrapEnable, 1u << 15);
  method(0x8000, 1);
  EXPECT_EQ(apu_reg(s, kApuFectl) & 0xE0, 0xE0u);
  EXPECT_EQ(apu_reg(s, kApuIntStatus), kApuIntFeTrap);
  EXPECT_EQ(s->irq_pending.load(), 1);
}

TEST_F(ApuRegs, ListWalkStopsOnCyclesAndTrapsInactiveVoices) {
  reg(kApuFeTrapEnable, 1u << 15);
  // A cycle of two inactive voices: walked at most 256 times, and the first inactive voice
  // halts the front end, so no further traps.
  set_field(1, kVdLink, 2);
  set_field(2, kVdLink, 1);
  apu_reg_set(s, kApuList1Top, 1);
  ApuBins bins = {};
  vp_process_lists(s, bins);
  EXPECT_EQ(apu_counters().fe_traps.load(), 1u);
  // A link beyond the voices ends the list.
  apu_reg_set(s, kApuFectl, 0);
  apu_reg_set(s, kApuFeTrapEnable, 0);
  set_field(2, kVdLink, 0x1000);
  vp_process_lists(s, bins);
  EXPECT_EQ(apu_reg(s, 0x2058), 0x1000u);
}

}  // namespace

namespace {

TEST_F(ApuRegs, DoorbellsConfiguredByAddressAreCleared) {
  // Read at the record's first pass, not when it was made.
  test_setenv("RECOMP_APU_DSP_ACK", "0x130000,0,0x130010");
  st32(0x130000, 0x11);
  st32(0x130010, 0x22);
  st32(0x130020, 0x33);
  testing::internal::CaptureStderr();
  apu_dsp_doorbell_ack(s);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[APU] DSP doorbell ack: 2 address(es), first 0x00130000\n"), std::string::npos) << err;
  EXPECT_EQ(ld32(0x130000), 0u);
  EXPECT_EQ(ld32(0x130010), 0u);
  EXPECT_EQ(ld32(0x130020), 0x33u);
  test_setenv("RECOMP_APU_DSP_ACK", nullptr);
}

TEST_F(ApuRegs, DoorbellAutoFollowsGpsaddr) {
  test_setenv("RECOMP_APU_DSP_ACK", nullptr);
  st32(0x140000 + 0x810, 0x5);
  apu_dsp_doorbell_ack(s);
  EXPECT_EQ(ld32(0x140000 + 0x810), 0x5u) << "GPSADDR 0: nothing";
  st32(0x150000, 0x140000);  // the GP scratch SGE table's first entry
  apu_reg_set(s, kApuGpsAddr, 0x150000);
  apu_dsp_doorbell_ack(s);
  EXPECT_EQ(ld32(0x140000 + 0x810), 0u);
  // "off", read by a new record (a record reads the switch once): nothing.
  test_setenv("RECOMP_APU_DSP_ACK", "off");
  restart();
  st32(0x140000 + 0x810, 0x6);
  apu_dsp_doorbell_ack(s);
  EXPECT_EQ(ld32(0x140000 + 0x810), 0x6u);
  test_setenv("RECOMP_APU_DSP_ACK", nullptr);
}

}  // namespace
