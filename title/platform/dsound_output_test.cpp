#include "title/platform/dsound_output.h"

#include <cmath>
#include <vector>

#include "runtime/core/guest_space.h"
#include "runtime/core/kernel_imports.h"
#include "runtime/core/testing/guest_test.h"
#include "title/symbols/platform.h"

namespace dsound_output_test {

constexpr uint32_t kSlots = 0x500000;
constexpr uint32_t kAlloc = 0x510000;     // the kernel's contiguous allocation (fake)
constexpr uint32_t kPhysical = 0x510100;  // the kernel's physical address query (fake)
constexpr uint32_t kDevice = 0x1000000;   // the block the allocation answers
constexpr uint32_t kOut = 0x520000;
constexpr uint32_t kDesc = 0x520100;
constexpr uint32_t kFormat = 0x520200;
// Starts 0xBD8 into a page, so two pages' worth of bytes ends at 0x541BD8 and touches a third
// page.
constexpr uint32_t kRing = 0x53FBD8;      // 8,192 bytes over three pages
constexpr uint32_t kBins = 0x540000;
constexpr uint32_t kPairs = 0x540010;
constexpr uint32_t kPhysicalOffset = 0x100000;  // the fake's physical = guest - this

namespace a = guest_addr;

// The method words written to the processor's window, in order.
struct Method {
  uint32_t method, data;
  bool operator==(const Method&) const = default;
};

class DsoundOutputTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Must come before the device is created, which writes registers here; 0x30000 bytes reach
    // past the method block at +0x20000.
    ASSERT_TRUE(guest_space_commit(guest_base, DsoundApu::kWindow, 0x30000));
    kernel_import_slots_reset();
    kernel_import_slot_record(DsoundKernel::kMmAllocateContiguousMemory, kSlots);
    kernel_import_slot_record(DsoundKernel::kMmGetPhysicalAddress, kSlots + 4);
    st32(kSlots, kAlloc);
    st32(kSlots + 4, kPhysical);
    fake(kAlloc, "Alloc").pops(4).returns(kDevice);
    fake(kPhysical, "Physical").pops(4).does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.args[0] - kPhysicalOffset;
    });
    st32(kDesc + 12, kFormat);
    // One channel makes a frame 2 bytes, which is why the frame values expected below are half the
    // byte values.
    st16(kFormat + 2, 1);
    // The expected 12 is the size of the three stack arguments; later calls are checked the same
    // way.
    EXPECT_EQ(call_std(Dsound_CreateDevice, 0u, kOut, 0u), 12);
    EXPECT_EQ(c.g_eax, 0u);
  }
  void TearDown() override {
    guest_space_decommit(guest_base, DsoundApu::kWindow, 0x30000);
    kernel_import_slots_reset();
    GuestTest::TearDown();
  }
  static uint32_t reg(uint32_t r) { return ld32(DsoundApu::kWindow + r); }
  static uint32_t method(uint32_t m) { return ld32(DsoundApu::kMethods + m); }
  // Each call overwrites kOut, so the record's address is returned for the test to keep.
  uint32_t create() {
    EXPECT_EQ(call_std(Dsound_CreateBuffer, kDevice, kDesc, kOut, 0u), 16);
    EXPECT_EQ(c.g_eax, 0u);
    return ld32(kOut);
  }
  static uint32_t descriptor(uint32_t voice) { return kDevice + voice * 128; }
};

TEST_F(DsoundOutputTest, TheDevicePointsTheProcessorAtItsDescriptorsAndTable) {
  EXPECT_EQ(ld32(kOut), kDevice);
  EXPECT_EQ(reg(DsoundApu::kRegVoiceBase), kDevice - kPhysicalOffset);
  EXPECT_EQ(reg(DsoundApu::kRegSgeBase), kDevice + DsoundDevice::kSge - kPhysicalOffset);
  EXPECT_EQ(reg(0x2054), 0xFFFFu);
  EXPECT_EQ(reg(0x2060), 0xFFFFu);
  EXPECT_EQ(reg(0x206C), 0xFFFFu);
  EXPECT_EQ(reg(DsoundApu::kRegSectl) & 0x18, 0x18u);
  EXPECT_EQ(reg(DsoundApu::kRegFectl), 0u);
  // A voice without a buffer: pitch 0 in the high half, the end-of-list mark in the low half.
  EXPECT_EQ(ld32(descriptor(200) + DsoundApu::kVdLink), 0xFFFFu);
}

TEST_F(DsoundOutputTest, ABufferIsALoopingPcmVoiceOverItsRing) {
  uint32_t b = create();
  EXPECT_EQ(ld32(b + DsoundBuffer::kVoice), 64u);
  const uint32_t d = descriptor(64);
  call_std(Dsound_BufferSetData, b, kRing, 8192u);
  // The ring spans three pages: table entries 0..2 (voice 64's first entries), base = offset.
  for (uint32_t p = 0; p < 3; ++p)
    EXPECT_EQ(ld32(kDevice + DsoundDevice::kSge + 8 * p), 0x53F000u + 0x1000 * p - kPhysicalOffset);
  EXPECT_EQ(ld32(d + DsoundApu::kVdBase), 0xBD8u);
  EXPECT_EQ(ld32(d + DsoundApu::kVdLoop), 0u);
  // The last frame, not the count: 8192 / 2 - 1.
  EXPECT_EQ(ld32(d + DsoundApu::kVdEnd), 4095u);
  call_std(Dsound_BufferSetFrequency, b, 44100u);
  // The pitch is signed: log2(44100 / 48000) x 4096 rounds to -501, stored in 16 bits as 0xFE0B.
  EXPECT_EQ(ld32(d + DsoundApu::kVdLink) >> 16,
            static_cast<uint32_t>(std::lround(4096 * std::log2(44100.0 / 48000.0))) & 0xFFFF);
  // Pitch and list link share this word, so setting the frequency has to leave the low half alone.
  EXPECT_EQ(ld32(d + DsoundApu::kVdLink) & 0xFFFF, 0xFFFFu);
  // Ring 1's mix bins: pair 1 full, the others silent, pair 5 at -602.
  const int32_t volumes[6] = {-10000, 0, -10000, -10000, -10000, -602};
  put_words(kBins, {6, kPairs});
  for (uint32_t i = 0; i < 6; ++i) put_words(kPairs + 8 * i, {i, static_cast<uint32_t>(volumes[i])});
  call_std(Dsound_BufferSetMixBins, b, kBins);
  // Five bits a bin, with bit 15 skipped, so the fourth bin starts at bit 16.
  EXPECT_EQ(ld32(d + DsoundApu::kVdBins), 0u | 1u << 5 | 2u << 10 | 3u << 16 | 4u << 21 | 5u << 26);
  const uint32_t at5 = 602 * 64 / 100;  // 385 in 1/64 dB
  // Each half word holds a 12-bit attenuation above a spare nibble. The spare nibbles are all ones
  // because the six pairs leave two of the eight slots silent.
  EXPECT_EQ(ld32(d + DsoundApu::kVdVol0), 0xFFFu << 4 | 0u << 20 | 0xF | 0xF << 16);
  EXPECT_EQ(ld32(d + DsoundApu::kVdVol2), 0xFFFu << 4 | at5 << 20 | 0xF | 0xF << 16);
  call_std(Dsound_BufferSetVolume, b, static_cast<uint32_t>(-100));
  // Slot 1 had no attenuation of its own, so 1 dB of buffer volume appears alone as 64 units.
  EXPECT_EQ((ld32(d + DsoundApu::kVdVol0) >> 20) & 0xFFF, 64u);
  // Played held: nothing starts until the synchronised start.
  EXPECT_EQ(call_std(Dsound_BufferPlay, b, 0u, 0u, 5u), 16);
  EXPECT_EQ(ld32(d + DsoundApu::kVdFormat),
            DsoundApu::kFormatPcm16 | DsoundApu::kFormatLoop);
  EXPECT_EQ(method(DsoundApu::kMethodVoiceOn), 0u);
  EXPECT_EQ(call_std(Dsound_DeviceSynchPlayback, kDevice), 4);
  EXPECT_EQ(method(DsoundApu::kMethodCurrentVoice), 64u);
  EXPECT_EQ(method(DsoundApu::kMethodAntecedent), 1u << 16);
  EXPECT_EQ(method(DsoundApu::kMethodVoiceOn), 64u);
}

TEST_F(DsoundOutputTest, ThePlayCursorIsTheVoicePositionInBytes) {
  uint32_t b = create();
  st32(descriptor(64) + DsoundApu::kVdPosition, 0xAB000123);  // only the low 24 bits
  const uint32_t play = 0x550000, write = 0x550004;
  EXPECT_EQ(call_std(Dsound_BufferGetPosition, b, play, 0u), 12);
  // 0x123 frames of 2 bytes; the 0xAB above the 24-bit field must not leak in. The null write
  // pointer of the first call is accepted.
  EXPECT_EQ(ld32(play), 0x246u);
  call_std(Dsound_BufferGetPosition, b, play, write);
  EXPECT_EQ(ld32(write), 0x246u);
  call_std(Dsound_BufferSetPosition, b, 0x100u);
  EXPECT_EQ(ld32(descriptor(64) + DsoundApu::kVdPosition), 0x80u);
}

TEST_F(DsoundOutputTest, StopAndReleaseTurnTheVoiceOffAndFreeIt) {
  uint32_t b0 = create();
  uint32_t b1 = create();
  EXPECT_EQ(ld32(b1 + DsoundBuffer::kVoice), 65u);
  call_std(Dsound_BufferPlay, b1, 0u, 0u, 1u);  // not held: starts at once
  EXPECT_EQ(method(DsoundApu::kMethodVoiceOn), 65u);
  EXPECT_EQ(call_std(Dsound_BufferStop, b1), 4);
  EXPECT_EQ(method(DsoundApu::kMethodVoiceOff), 65u);
  // Clears the word left by the first stop, since a second write of 65 would otherwise go
  // unnoticed.
  st32(DsoundApu::kMethods + DsoundApu::kMethodVoiceOff, 0);
  call_std(Dsound_BufferStop, b1);  // not playing: no method
  EXPECT_EQ(method(DsoundApu::kMethodVoiceOff), 0u);
  EXPECT_EQ(call_std(Dsound_Release, b0), 4);
  EXPECT_EQ(c.g_eax, 0u);
  // The same record address comes back while b1 still holds voice 65.
  EXPECT_EQ(create(), b0);  // its voice is free again
}

TEST_F(DsoundOutputTest, HeadroomOfAMixBinIsASubmixMethod) {
  EXPECT_EQ(call_std(Dsound_DeviceSetMixBinHeadroom, kDevice, 4u, 2u), 12);
  // Bin 4 lies at 4 x 4 = 16 bytes past the first bin's method.
  EXPECT_EQ(method(DsoundApu::kMethodSubmixHeadroom + 16), 2u);
  EXPECT_EQ(call_std(Dsound_DeviceSetFactor, kDevice, 1.0f, 0u), 12);
  for (auto fn : {Dsound_StreamSetMixBins, Dsound_StreamSetHeadroom, Dsound_StreamSetVolume})
    EXPECT_EQ(call_std(fn, 0x560000u, 0u), 8);
}

TEST_F(DsoundOutputTest, NoDeviceWithoutTheKernelsContiguousMemory) {
  // Undoes the slots recorded by SetUp, so the allocation can't be reached; the 0x77 then proves
  // that a failed call leaves the output word alone.
  kernel_import_slots_reset();
  st32(kOut, 0x77);
  EXPECT_EQ(call_std(Dsound_CreateDevice, 0u, kOut, 0u), 12);
  EXPECT_NE(c.g_eax, 0u);
  EXPECT_EQ(ld32(kOut), 0x77u);
}

}  // namespace dsound_output_test
