// The progress flags: set, clear and test by ProgressFlagId, with the derived bits of the first
// 157 IDs chosen through the title's byte and jump tables.
#include "title/game/progress_flags/progress_flags.h"

#include "runtime/core/guest.h"
#include "title/symbols/game_progress_flags.h"

namespace {

// Word index and mask of a valid ID; false for an invalid one.
bool progress_flag_position(uint32_t id, uint32_t& word, uint32_t& mask) {
  if ((id & ProgressFlagId::kClassBits) != ProgressFlagId::kClassBits) return false;
  if (id == ProgressFlagId::kClassBits) return false;
  uint32_t k = (id & ProgressFlagId::kLowMask) - 1u;
  if (k > ProgressFlagId::kLastIndex) return false;
  word = k >> 5;
  mask = 1u << (k & 31);
  return true;
}

// The derived bit a set-side table address raises; 0 for the "none" case, and false for an
// address that is none of the cases.
bool progress_set_case_bit(uint32_t target, uint32_t& bit) {
  switch (target) {
    case ProgressFlagCase::kSetOr1: bit = ProgressDerivedBit::kBit1; return true;
    case ProgressFlagCase::kSetNone: bit = 0; return true;
    case ProgressFlagCase::kSetOr10: bit = ProgressDerivedBit::kBit10; return true;
    case ProgressFlagCase::kSetOr4000: bit = ProgressDerivedBit::kBit4000; return true;
    case ProgressFlagCase::kSetOr8000: bit = ProgressDerivedBit::kBit8000; return true;
    case ProgressFlagCase::kSetOr10000: bit = ProgressDerivedBit::kBit10000; return true;
    default: return false;
  }
}

// The derived bit a test-side table address reports; 0 for "the flag's own bit", false for an
// address that is none of the cases.
bool progress_test_case_bit(uint32_t target, uint32_t& bit) {
  switch (target) {
    case ProgressFlagCase::kTestBit1: bit = ProgressDerivedBit::kBit1; return true;
    case ProgressFlagCase::kTestBit10: bit = ProgressDerivedBit::kBit10; return true;
    case ProgressFlagCase::kTestBit4000: bit = ProgressDerivedBit::kBit4000; return true;
    case ProgressFlagCase::kTestBit8000: bit = ProgressDerivedBit::kBit8000; return true;
    case ProgressFlagCase::kTestBit10000: bit = ProgressDerivedBit::kBit10000; return true;
    case ProgressFlagCase::kTestOwnBit: bit = 0; return true;
    default: return false;
  }
}

}  // namespace

GUEST_FUNCTION(0x0CC320, ProgressFlags_ClearAll) {
  guest_fill32(c.g_ecx, 0, ProgressFlags::kWordCount);
  c.g_eax = 0;
  c.ret(0);
}

GUEST_FUNCTION(0x0CC360, ProgressFlags_SaveLayoutValue) {
  c.g_eax = ProgressFlags::kSaveLayoutValue;
  c.ret(0);
}

// A flag that was clear and is one of the mapped IDs raises its derived bit.
GUEST_FUNCTION(0x0CC370, SetProgressFlag) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t word = 0, mask = 0;
  if (!progress_flag_position(id, word, mask)) {
    c.ret(4);
    return;
  }
  uint32_t at = self + 4 * word;
  uint32_t v = ld32(at);
  if ((v & mask) != 0) {
    c.ret(4);
    return;
  }
  st32(at, v | mask);
  uint32_t offset = id - ProgressFlagId::kFirstMapped;
  if (offset > ProgressFlagId::kLastMappedOffset) {
    c.ret(4);
    return;
  }
  uint32_t target = ld32(guest_data::SetProgressFlag_JumpTable +
                         4 * ld8(guest_data::SetProgressFlag_CaseIndex + offset));
  uint32_t bit = 0;
  if (!progress_set_case_bit(target, bit)) {
    c.ijump(target, 4);
    return;
  }
  if (bit != 0) st32(guest_data::ProgressDerivedBits, ld32(guest_data::ProgressDerivedBits) | bit);
  c.ret(4);
}

GUEST_FUNCTION(0x0CC500, ClearProgressFlag) {
  uint32_t word = 0, mask = 0;
  if (progress_flag_position(c.arg(0), word, mask)) {
    uint32_t at = c.g_ecx + 4 * word;
    st32(at, ld32(at) & ~mask);
  }
  c.ret(4);
}

// AL = 1 and *out = 0/1 for a valid ID. A mapped ID whose derived bit is raised answers 1 and
// sets its flag again.
GUEST_FUNCTION(0x0CC550, TestProgressFlag) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t out = c.arg(1);
  uint32_t word = 0, mask = 0;
  if (!progress_flag_position(id, word, mask)) {
    c.set_al(0);
    c.ret(8);
    return;
  }
  uint32_t offset = id - ProgressFlagId::kFirstMapped;
  if (offset <= ProgressFlagId::kLastMappedOffset) {
    uint32_t target = ld32(guest_data::TestProgressFlag_JumpTable +
                           4 * ld8(guest_data::TestProgressFlag_CaseIndex + offset));
    uint32_t bit = 0;
    if (!progress_test_case_bit(target, bit)) {
      c.ijump(target, 8);
      return;
    }
    if (bit != 0) {
      uint32_t v = (ld32(guest_data::ProgressDerivedBits) & bit) != 0 ? 1u : 0u;
      st32(out, v);
      if (v != 0) c.call_this(site(1), SetProgressFlag, self, id);
      c.set_al(1);
      c.ret(8);
      return;
    }
  }
  st32(out, (ld32(self + 4 * word) & mask) != 0 ? 1u : 0u);
  c.set_al(1);
  c.ret(8);
}
