// Vertex programs for tests, written field by field: an instruction's operations, operands,
// masks and output, encoded into the four words the vertex-program store holds.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

struct VshTestOperand {
  uint32_t kind = 1, temp = 0, swizzle = 0x1B, negate = 0;  // r0.xyzw
};
struct VshTestInstruction {
  uint32_t ilu = 0, mac = 0, constant = 0, input = 0;
  VshTestOperand a, b, c;
  uint32_t mac_mask = 0, temp = 0, ilu_mask = 0, out_mask = 0, out_reg = 1, out_index = 0,
           from_ilu = 0, relative = 0;
};

// The words of a program, four per instruction (word 0 is 0).
inline std::vector<uint32_t> vsh_test_words(std::initializer_list<VshTestInstruction> program) {
  std::vector<uint32_t> w;
  for (const VshTestInstruction& i : program) {
    w.push_back(0);
    w.push_back(i.ilu << 25 | i.mac << 21 | i.constant << 13 | i.input << 9 | i.a.negate << 8 |
                i.a.swizzle);
    w.push_back(i.a.temp << 28 | i.a.kind << 26 | i.b.negate << 25 | i.b.swizzle << 17 |
                i.b.temp << 13 | i.b.kind << 11 | i.c.negate << 10 | i.c.swizzle << 2 |
                i.c.temp >> 2);
    w.push_back((i.c.temp & 3) << 30 | i.c.kind << 28 | i.mac_mask << 24 | i.temp << 20 |
                i.ilu_mask << 16 | i.out_mask << 12 | i.out_reg << 11 | i.out_index << 3 |
                i.from_ilu << 2 | i.relative << 1);
  }
  return w;
}
