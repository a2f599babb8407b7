// Test support: guest texts and RefString objects for the tests of code that works on the title's
// strings.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "runtime/core/guest.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/core/ref_string.h"
#include "title/symbols/engine_core.h"

// The classification tables of RefString_Format's length estimate, as the title image holds them.
// A test that formats through the real RefString_Format places them first.
inline void put_ref_string_format_tables() {
  auto words = [](uint32_t at, std::initializer_list<uint32_t> ws) {
    for (uint32_t w : ws) {
      st32(at, w);
      at += 4;
    }
  };
  words(guest_data::RefString_Format_SizeJumpTable,
        {guest_addr::RefString_Format + RefStringFormat::kSizeSkip,
         guest_addr::RefString_Format + RefStringFormat::kSizeKeep});
  for (char ch = RefStringFormat::kSizeFirst; ch <= RefStringFormat::kSizeLast; ++ch) {
    bool skip = ch == 'h' || ch == 'l' || ch == 'L' || ch == 'F' || ch == 'N';
    st8(guest_data::RefString_Format_SizeIndexTable + static_cast<uint32_t>(ch - RefStringFormat::kSizeFirst),
        skip ? 0 : 1);
  }
  words(guest_data::RefString_Format_TextJumpTable,
        {guest_addr::RefString_Format + RefStringFormat::kCharConversion,
         guest_addr::RefString_Format + RefStringFormat::kStringConversion,
         guest_addr::RefString_Format + RefStringFormat::kTextOther});
  for (char ch = RefStringFormat::kTextFirst; ch <= RefStringFormat::kTextLast; ++ch) {
    uint8_t i = (ch == 'c' || ch == 'C') ? 0 : (ch == 's' || ch == 'S') ? 1 : 2;
    st8(guest_data::RefString_Format_TextIndexTable + static_cast<uint32_t>(ch - RefStringFormat::kTextFirst), i);
  }
  words(guest_data::RefString_Format_NumberJumpTable,
        {guest_addr::RefString_Format + RefStringFormat::kIntConversion,
         guest_addr::RefString_Format + RefStringFormat::kFloatConversion,
         guest_addr::RefString_Format + RefStringFormat::kPointerConversion,
         guest_addr::RefString_Format + RefStringFormat::kCountConversion,
         guest_addr::RefString_Format + RefStringFormat::kNumberOther});
  for (char ch = RefStringFormat::kNumberFirst; ch <= RefStringFormat::kNumberLast; ++ch) {
    uint8_t i = std::string("diouxX").find(ch) != std::string::npos  ? 0
                : std::string("eEfgG").find(ch) != std::string::npos ? 1
                : ch == 'p'                                          ? 2
                : ch == 'n'                                          ? 3
                                                                     : 4;
    st8(guest_data::RefString_Format_NumberIndexTable + static_cast<uint32_t>(ch - RefStringFormat::kNumberFirst),
        i);
  }
}

// A FakeTitleHeapTest with RefString objects 16 bytes apart from `objects` and zero-terminated
// source texts placed from `texts` up.
class RefStringFixture : public FakeTitleHeapTest {
 protected:
  RefStringFixture(uint32_t objects, uint32_t texts) : objects_(objects), next_text_(texts) {}

  // The address of RefString object i.
  uint32_t obj(int i) const { return objects_ + 16 * static_cast<uint32_t>(i); }
  // A guest copy of text (a fresh address each time).
  uint32_t text(const std::string& s) {
    uint32_t at = next_text_;
    guest_write_string(at, s);
    next_text_ += (static_cast<uint32_t>(s.size()) + 16) & ~15u;
    return at;
  }
  // Object i constructed from s with RefString_InitFromCStr.
  uint32_t make(int i, const std::string& s) {
    call_this(RefString_InitFromCStr, obj(i), text(s));
    return obj(i);
  }

 private:
  uint32_t objects_;
  uint32_t next_text_;
};
