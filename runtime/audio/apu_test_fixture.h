// A device record over the test fixture's guest memory, with helpers that lay out voice
// descriptors, tables and sample data at guest physical addresses (which map 1:1 here).
#pragma once

#include <cstring>
#include <vector>

#include "runtime/audio/apu.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/testing/guest_test.h"

class ApuTest : public GuestTest {
 protected:
  static constexpr uint32_t kVoices = 0x100000;     // descriptors (register 0x202C)
  static constexpr uint32_t kSge = 0x110000;        // SGE table (0x2030)
  static constexpr uint32_t kSsl = 0x118000;        // SSL table (0x2034)
  static constexpr uint32_t kNotifiers = 0x120000;  // notifier area (0x115C)
  static constexpr uint32_t kData = 0x200000;       // sample pages
  static constexpr uint32_t kDataPages = 64;

  void SetUp() override;
  void TearDown() override;
  // A new record over the same memory and tables, so that the switches a test has set are read
  // afresh (a record reads them when it is made, or at its first use).
  void restart();

  // The record's memory check: RAM from 64 KB to the fixture's RAM size.
  static bool ram_ok(uint32_t guest, uint32_t size);

  uint32_t vd(uint32_t voice, uint32_t offset) const { return kVoices + voice * 128 + offset; }
  uint32_t field(uint32_t voice, uint32_t offset) const { return ld32(vd(voice, offset)); }
  void set_field(uint32_t voice, uint32_t offset, uint32_t v) { st32(vd(voice, offset), v); }
  // A buffer-mode voice whose SGE offset 0 is kData (pages in order).
  void buffer_voice(uint32_t voice, uint32_t format, uint32_t end, uint32_t loop = 0);
  void method(uint32_t m, uint32_t data) { apu_reg_write(s, kApuMethodBase + m, data, 4); }
  void reg(uint32_t offset, uint32_t v) { apu_reg_write(s, offset, v, 4); }

  MCPXAPUState* s = nullptr;

 private:
  // The record over the fixture's memory, with the tables' registers set and the lists empty.
  void make_record();
};
