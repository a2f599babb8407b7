// Test support: guest texts and RefString objects for the tests of code that works on the title's
// strings.
#pragma once

#include <cstdint>
#include <string>

#include "title/engine/core/fake_title_heap.h"
#include "title/symbols/engine_core.h"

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
