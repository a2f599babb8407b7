/*
 * Wraps the kit's guest loads and stores in small functions of their own translation unit, so that
 * a call from the test runs a real access instruction. Some carry the address as a constant, the
 * others take it at run time.
 */
#include "runtime/core/mmio_decode_win32_probe.h"

#include "runtime/core/guest_memory.h"

namespace mmio_probe {

void store_fixed() {
  st32(0xFE801000, 0x12345678);
  st16(0xFE801004, 0xBEEF);
  st8(0xFE801006, 0x5A);
}
uint32_t load_fixed() { return ld32(0xFE801000); }
void st8_at(uint32_t a, uint8_t v) { st8(a, v); }
void st16_at(uint32_t a, uint16_t v) { st16(a, v); }
void st32_at(uint32_t a, uint32_t v) { st32(a, v); }
uint8_t ld8_at(uint32_t a) { return ld8(a); }
uint16_t ld16_at(uint32_t a) { return ld16(a); }
uint32_t ld32_at(uint32_t a) { return ld32(a); }
// A load and then a store at the same address, which the compiler may fold into one
// read-modify-write instruction.
void set_bits32(uint32_t a, uint32_t bits) { st32(a, ld32(a) | bits); }
bool bit_set8(uint32_t a, uint8_t bit) { return (ld8(a) & bit) != 0; }
bool bits_set32(uint32_t a, uint32_t mask) { return (ld32(a) & mask) != 0; }
bool equals32(uint32_t a, uint32_t value) { return ld32(a) == value; }

}  // namespace mmio_probe
