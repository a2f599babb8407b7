// Loads and stores of the calling kit on guest addresses, compiled at the product's optimisation
// level, so the trapped-page test meets the instruction forms translated code contains.
#pragma once

#include <cstdint>

namespace mmio_probe {

// Fixed register addresses, as translated code writes them.
void store_fixed();                        // st32 0x12345678 at 0xFE801000, st16 0xBEEF at +4, st8 0x5A at +6
uint32_t load_fixed();                     // ld32 at 0xFE801000
// Register addresses in a variable.
void st8_at(uint32_t a, uint8_t v);
void st16_at(uint32_t a, uint16_t v);
void st32_at(uint32_t a, uint32_t v);
uint8_t ld8_at(uint32_t a);
uint16_t ld16_at(uint32_t a);
uint32_t ld32_at(uint32_t a);
// A read-modify-write and tests of bits.
void set_bits32(uint32_t a, uint32_t bits);
bool bit_set8(uint32_t a, uint8_t bit);
bool bits_set32(uint32_t a, uint32_t mask);
bool equals32(uint32_t a, uint32_t value);

}  // namespace mmio_probe
