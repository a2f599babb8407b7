// Test fixture of the runtime-library bridges: guest RAM with a configured guest heap, and calls
// of a bridge with its stack arguments, checking that the bridge leaves ESP where it found it.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/core/guest_alloc_test_util.h"
#include "runtime/kernel/kernel_bridge.h"

class RtlTest : public GuestTest {
 protected:
  // Guest areas the tests place their strings and records in.
  static constexpr uint32_t kRec = 0x00100000;   // string records, 16 bytes apart
  static constexpr uint32_t kRec2 = 0x00100010;
  static constexpr uint32_t kBuf = 0x00110000;   // buffers, 64 KB apart
  static constexpr uint32_t kBuf2 = 0x00120000;
  static constexpr uint32_t kBuf3 = 0x00130000;
  static constexpr uint32_t kOut = 0x00150000;   // output words
  static constexpr uint8_t kFill = 0xCC;

  void SetUp() override {
    GuestTest::SetUp();
    guest_alloc_configure(test_layout());
    std::memset(guest_ptr(kRec), kFill, 0x60000);
  }

  // Calls the bridge with these stack arguments; returns g_eax.
  uint32_t call(KernelBridge bridge, std::initializer_list<uint32_t> args) {
    uint32_t esp0 = c.g_esp;
    uint32_t sp = esp0 - 4 * static_cast<uint32_t>(args.size());
    uint32_t at = sp;
    for (uint32_t a : args) {
      st32(at, a);
      at += 4;
    }
    c.g_esp = sp;
    c.g_eax = 0xDEADBEEF;
    c.g_edx = 0xDEADBEEF;
    bridge();
    EXPECT_EQ(c.g_esp, sp) << "the bridge moved ESP";
    c.g_esp = esp0;
    return c.g_eax;
  }

  void put_record(uint32_t record, uint16_t length, uint16_t maximum, uint32_t buffer) {
    st16(record, length);
    st16(record + 2, maximum);
    st32(record + 4, buffer);
  }
  uint16_t rec_length(uint32_t record) { return ld16(record); }
  uint16_t rec_maximum(uint32_t record) { return ld16(record + 2); }
  uint32_t rec_buffer(uint32_t record) { return ld32(record + 4); }

  // Bytes without a terminator.
  void put_bytes(uint32_t a, const std::string& s) {
    if (!s.empty()) std::memcpy(guest_ptr(a), s.data(), s.size());
  }
  std::string bytes_at(uint32_t a, uint32_t n) {
    return std::string(reinterpret_cast<const char*>(guest_ptr(a)), n);
  }
  // Units without a terminator.
  void put_units(uint32_t a, const std::u16string& s) {
    for (size_t i = 0; i < s.size(); ++i) st16(a + 2 * static_cast<uint32_t>(i), s[i]);
  }
  // Units and a zero unit.
  void put_wide(uint32_t a, const std::u16string& s) {
    put_units(a, s);
    st16(a + 2 * static_cast<uint32_t>(s.size()), 0);
  }
  std::u16string units_at(uint32_t a, uint32_t n) {
    std::u16string s;
    for (uint32_t i = 0; i < n; ++i) s.push_back(static_cast<char16_t>(ld16(a + 2 * i)));
    return s;
  }
  // A counted string in a record over its own buffer.
  void put_ansi_string(uint32_t record, uint32_t buffer, const std::string& s, uint16_t maximum) {
    put_bytes(buffer, s);
    put_record(record, static_cast<uint16_t>(s.size()), maximum, buffer);
  }
  void put_unicode_string(uint32_t record, uint32_t buffer, const std::u16string& s,
                          uint16_t maximum) {
    put_units(buffer, s);
    put_record(record, static_cast<uint16_t>(2 * s.size()), maximum, buffer);
  }
  uint32_t heap_records() {
    std::vector<HeapBlock> out(kHeapMaxRecords);
    return guest_heap_records(out.data(), kHeapMaxRecords);
  }
};
