// The two-bit states of class-0x45 IDs: cleared with the game progress, raised and read by the
// screens; a raise of a low bit sets the changed flag that is taken elsewhere.
#include "title/game/progress_flags/two_bit_states.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/symbols/game_progress_flags.h"

namespace {

// Word index and bit index of a valid ID; false for an invalid one.
bool two_bit_locate(uint32_t id, uint32_t& word, uint32_t& bit) {
  if ((id & TwoBitIdStates::kClassBits) != TwoBitIdStates::kClassBits) return false;
  if (id == TwoBitIdStates::kClassBits) return false;
  uint32_t p = 2u * (id & TwoBitIdStates::kLowMask) - 2u;
  if (p > TwoBitIdStates::kLastBit) return false;
  int32_t w = static_cast<int32_t>(p) >> 5;
  if (w < 0 || w >= static_cast<int32_t>(TwoBitIdStates::kWordCount)) return false;
  word = static_cast<uint32_t>(w);
  bit = p & 31;
  return true;
}

}  // namespace

GUEST_FUNCTION(0x0CFA00, TwoBitIdStates_Clear) {
  guest_fill32(c.g_ecx + TwoBitIdStates::kWords, 0, TwoBitIdStates::kWordCount);
  st8(c.g_ecx + TwoBitIdStates::kChanged, 0);
  c.g_eax = 0;
  c.ret(0);
}

GUEST_FUNCTION(0x0CFA20, TwoBitIdStates_TakeChanged) {
  c.set_al(ld8(c.g_ecx + TwoBitIdStates::kChanged));
  st8(c.g_ecx + TwoBitIdStates::kChanged, 0);
  c.ret(0);
}

GUEST_FUNCTION(0x0CFA30, TwoBitIdStates_Locate) {
  uint32_t word = 0, bit = 0;
  if (!two_bit_locate(c.arg(0), word, bit)) {
    c.set_al(0);
    c.ret(12);
    return;
  }
  st32(c.arg(1), word);
  st32(c.arg(2), bit);
  c.set_al(1);
  c.ret(12);
}

// Bits are only added: value 1..3 ORed into the state; a low bit raised from 0 marks a change.
GUEST_FUNCTION(0x0CFA90, TwoBitIdStates_Raise) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  uint8_t value = static_cast<uint8_t>(c.arg(1));
  if (value == 0 || value > 3) {
    c.ret(8);
    return;
  }
  uint32_t word = 0, bit = 0;
  {
    GuestLocal out(c, WordPair::kSize, 4);  // word index, bit index
    c.call_this(site(1), TwoBitIdStates_Locate, self, id, out + WordPair::kFirst, out + WordPair::kSecond);
    word = ld32(out + WordPair::kFirst);
    bit = ld32(out + WordPair::kSecond);
  }
  if (c.al() == 0) {
    c.ret(8);
    return;
  }
  uint32_t at = self + TwoBitIdStates::kWords + 4 * word;
  uint32_t old = ld32(at) >> bit;
  if ((old & 1u) == 0 && (value & 1u) != 0) st8(self + TwoBitIdStates::kChanged, 1);
  st32(at, ld32(at) | (static_cast<uint32_t>(value) << bit));
  c.ret(8);
}

GUEST_FUNCTION(0x0CFAF0, TwoBitIdStates_Get) {
  uint32_t word = 0, bit = 0;
  if (!two_bit_locate(c.arg(0), word, bit)) {
    c.set_al(0);
    c.ret(8);
    return;
  }
  uint32_t v = ld32(c.g_ecx + TwoBitIdStates::kWords + 4 * word);
  st8(c.arg(1), static_cast<uint8_t>((v & ((1u << (bit + 1)) | (1u << bit))) >> bit));
  c.set_al(1);
  c.ret(8);
}
