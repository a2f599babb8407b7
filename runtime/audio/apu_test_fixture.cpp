/*
 * Builds a fresh device record over the guest test memory for each test and tears it down again.
 * SetUp makes the record before it fills the SGE table and voice links, and restart swaps the
 * record while leaving guest memory as it is.
 */
#include "runtime/audio/apu_test_fixture.h"

#include "runtime/audio/apu_host.h"

bool ApuTest::ram_ok(uint32_t guest, uint32_t size) {
  // The sum is taken in 64 bits, so a guest address near 4 GB cannot wrap round and pass.
  return guest >= 0x10000 && uint64_t{guest} + size <= kRamSize;
}

void ApuTest::SetUp() {
  GuestTest::SetUp();
  make_record();
  for (uint32_t i = 0; i < kDataPages; ++i) st32(kSge + i * 8, kData + i * 0x1000);
  for (uint32_t v = 0; v < kApuVoices; ++v) set_field(v, kVdLink, 0xFFFF);
}

void ApuTest::restart() {
  apu_state_destroy(s);
  make_record();
}

void ApuTest::make_record() {
  s = apu_state_create(guest_base);
  ASSERT_NE(s, nullptr);
  s->guest_ok = ram_ok;
  apu_reg_set(s, kApuVoiceBase, kVoices);
  apu_reg_set(s, kApuSgeBase, kSge);
  apu_reg_set(s, kApuSslBase, kSsl);
  apu_reg_set(s, kApuNotifierBase, kNotifiers);
  // 0xFFFF as a list's top marks it empty.
  for (uint32_t l = 0; l < 3; ++l) apu_reg_set(s, kApuList1Top + 12 * l, 0xFFFF);
}

void ApuTest::TearDown() {
  apu_state_destroy(s);
  s = nullptr;
  g_apu_solo_voice = -1;
  GuestTest::TearDown();
}

void ApuTest::buffer_voice(uint32_t voice, uint32_t format, uint32_t end, uint32_t loop) {
  set_field(voice, kVdFormat, format);
  set_field(voice, kVdBase, 0);
  set_field(voice, kVdEnd, end);
  set_field(voice, kVdLoop, loop);
  set_field(voice, kVdPosition, 0);
  set_field(voice, kVdState, kVsActive);
  set_field(voice, kVdHrtf, 0xFFFF);
}
