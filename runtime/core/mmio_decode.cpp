// The trapped-access decoder: see mmio_decode.h.
#include "runtime/core/mmio_decode.h"

#include <cstring>

namespace {

// The longest x86 instruction; a run of prefixes longer than this is not an instruction.
constexpr unsigned kMaxInstruction = 15;

constexpr uint32_t kArithFlags = kMmioFlagCF | kMmioFlagZF | kMmioFlagSF | kMmioFlagOF;

enum AluOp : unsigned { kAdd = 0, kOr = 1, kAdc = 2, kSbb = 3, kAnd = 4, kSub = 5, kXor = 6, kCmp = 7 };

uint64_t size_mask(unsigned size) { return size >= 8 ? ~0ull : (1ull << (8 * size)) - 1; }
uint64_t sign_bit(unsigned size) { return 1ull << (8 * size - 1); }

struct Prefixes {
  bool opsize = false;  // 0x66
  uint8_t rex = 0;      // the last REX byte, 0 when none
  unsigned count = 0;
  bool rex_w() const { return (rex & 0x08) != 0; }
  bool rex_r() const { return (rex & 0x04) != 0; }
  unsigned operand_size() const { return rex_w() ? 8 : opsize ? 2 : 4; }
};

// Number of the ModRM reg field, with REX.R.
unsigned reg_number(const Prefixes& p, uint8_t modrm) { return ((modrm >> 3) & 7) + (p.rex_r() ? 8 : 0); }

uint64_t get_reg(const MmioDecodeContext& ctx, const Prefixes& p, unsigned number, unsigned size) {
  if (size == 1 && p.rex == 0 && number >= 4 && number <= 7)
    return (ctx.gpr[number - 4] >> 8) & 0xFF;  // AH, CH, DH, BH
  return ctx.gpr[number] & size_mask(size);
}

void set_reg(const MmioDecodeContext& ctx, const Prefixes& p, unsigned number, uint64_t value,
             unsigned size) {
  if (size == 1 && p.rex == 0 && number >= 4 && number <= 7) {
    uint64_t& r = ctx.gpr[number - 4];
    r = (r & ~0xFF00ull) | ((value & 0xFF) << 8);
    return;
  }
  uint64_t& r = ctx.gpr[number];
  switch (size) {
    case 1: r = (r & ~0xFFull) | (value & 0xFF); break;
    case 2: r = (r & ~0xFFFFull) | (value & 0xFFFF); break;
    case 4: r = value & 0xFFFFFFFFull; break;
    default: r = value; break;
  }
}

// Result of op on a and b at the size, with CF, ZF, SF and OF set in *eflags (the others kept).
uint64_t alu(unsigned op, uint64_t a, uint64_t b, unsigned size, uint32_t* eflags) {
  const uint64_t mask = size_mask(size);
  const uint64_t sign = sign_bit(size);
  a &= mask;
  b &= mask;
  uint64_t result = 0;
  bool cf = false;
  bool of = false;
  switch (op) {
    case kAdd:
      result = (a + b) & mask;
      cf = result < a;
      of = ((~(a ^ b) & (a ^ result)) & sign) != 0;
      break;
    case kOr: result = a | b; break;
    case kAnd: result = a & b; break;
    case kXor: result = a ^ b; break;
    default:  // kSub, kCmp
      result = (a - b) & mask;
      cf = a < b;
      of = (((a ^ b) & (a ^ result)) & sign) != 0;
      break;
  }
  uint32_t f = *eflags & ~kArithFlags;
  if (cf) f |= kMmioFlagCF;
  if (result == 0) f |= kMmioFlagZF;
  if (result & sign) f |= kMmioFlagSF;
  if (of) f |= kMmioFlagOF;
  *eflags = f;
  return result;
}

bool alu_op_known(unsigned op) { return op != kAdc && op != kSbb; }

uint64_t load_imm(const uint8_t* p, unsigned bytes) {
  switch (bytes) {
    case 1: return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int8_t>(p[0])));
    case 2: {
      int16_t v;
      std::memcpy(&v, p, 2);
      return static_cast<uint64_t>(static_cast<int64_t>(v));
    }
    default: {
      int32_t v;
      std::memcpy(&v, p, 4);
      return static_cast<uint64_t>(static_cast<int64_t>(v));
    }
  }
}

// Whether the decoder knows an opcode byte (after the prefixes). Anything else is refused before
// a byte after it is read.
bool opcode_decoded(uint8_t opcode) {
  if (opcode < 0x40 && opcode != 0x0F) return (opcode & 7) < 4 && alu_op_known(opcode >> 3);
  switch (opcode) {
    case 0x0F:  // MOVZX, checked on its second byte
    case 0x80: case 0x81: case 0x83:
    case 0x84: case 0x85:
    case 0x88: case 0x89: case 0x8A: case 0x8B:
    case 0xC6: case 0xC7:
    case 0xF6: case 0xF7:
      return true;
    default:
      return false;
  }
}

// Bytes of the immediate operand that follows the ModRM bytes of an opcode.
unsigned immediate_length(uint8_t opcode, unsigned opsize) {
  switch (opcode) {
    case 0x80: case 0x83: case 0xC6: case 0xF6: return 1;
    case 0x81: case 0xC7: case 0xF7: return opsize == 2 ? 2 : 4;
    default: return 0;
  }
}

}  // namespace

unsigned mmio_decode_modrm_length(const uint8_t* modrm) {
  const unsigned mod = modrm[0] >> 6;
  const unsigned rm = modrm[0] & 7;
  if (mod == 3) return 1;
  unsigned length = 1;
  bool base5 = false;
  if (rm == 4) {
    ++length;
    base5 = (modrm[1] & 7) == 5;
  }
  if (mod == 1) length += 1;
  else if (mod == 2) length += 4;
  else if (rm == 5 || base5) length += 4;
  return length;
}

uint64_t& mmio_decode_context_reg(const MmioDecodeContext& ctx, unsigned number) {
  return ctx.gpr[number & 15];
}

bool mmio_decode_access(const MmioDecodeContext& ctx, void* device, uint32_t offset,
                        MmioReadFn read, MmioWriteFn write) {
  if (read == nullptr || write == nullptr || ctx.gpr == nullptr || ctx.eflags == nullptr ||
      ctx.rip == nullptr)
    return false;
  // The code is read a byte at a time, only as far as the bytes read so far say the instruction
  // goes, and never past its 15th byte: the instruction may end at the end of a readable page.
  const uint8_t* code = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(*ctx.rip));

  Prefixes p;
  for (;; ++p.count) {
    if (p.count >= kMaxInstruction) return false;
    const uint8_t b = code[p.count];
    if (b == 0x66) p.opsize = true;
    else if (b == 0xF2 || b == 0xF3) continue;
    else if (b >= 0x40 && b <= 0x4F) p.rex = b;
    else break;
  }
  unsigned at = p.count;
  const uint8_t opcode = code[at++];
  if (!opcode_decoded(opcode)) return false;
  uint8_t opcode2 = 0;  // the second byte of a two-byte opcode (0x0F): only MOVZX
  if (opcode == 0x0F) {
    if (at >= kMaxInstruction) return false;
    opcode2 = code[at++];
    if (opcode2 != 0xB6 && opcode2 != 0xB7) return false;
  }
  if (at >= kMaxInstruction) return false;
  const uint8_t modrm = code[at];
  // Every recognised form has a memory operand: a register-only form cannot have faulted here.
  if ((modrm >> 6) == 3) return false;
  const unsigned field = (modrm >> 3) & 7;
  if ((opcode == 0x80 || opcode == 0x81 || opcode == 0x83) && !alu_op_known(field)) return false;
  if ((opcode == 0xF6 || opcode == 0xF7) && field > 1) return false;
  if ((modrm & 7) == 4 && at + 1 >= kMaxInstruction) return false;  // the SIB byte
  const unsigned L = mmio_decode_modrm_length(code + at);
  const unsigned opsize = p.operand_size();
  const unsigned imm_len = immediate_length(opcode, opsize);
  const unsigned length = at + L + imm_len;
  if (length > kMaxInstruction) return false;
  const uint8_t* imm = code + at + L;

  auto mem_read = [&](unsigned size) { return read(device, offset, size) & size_mask(size); };
  auto mem_write = [&](uint64_t value, unsigned size) { write(device, offset, value & size_mask(size), size); };
  const unsigned reg = reg_number(p, modrm);

  if (opcode == 0x0F) {
    const unsigned src = opcode2 == 0xB6 ? 1 : 2;
    const unsigned dst = p.rex_w() ? 8 : p.opsize ? 2 : 4;
    set_reg(ctx, p, reg, mem_read(src), dst);
  } else if (opcode < 0x40) {
    const unsigned aop = opcode >> 3;
    const unsigned size = (opcode & 1) ? opsize : 1;
    const uint64_t m = mem_read(size);
    if (opcode & 2) {
      const uint64_t r = alu(aop, get_reg(ctx, p, reg, size), m, size, ctx.eflags);
      if (aop != kCmp) set_reg(ctx, p, reg, r, size);
    } else {
      const uint64_t r = alu(aop, m, get_reg(ctx, p, reg, size), size, ctx.eflags);
      if (aop != kCmp) mem_write(r, size);
    }
  } else {
    const unsigned size = (opcode & 1) ? opsize : 1;
    switch (opcode) {
      case 0x80:
      case 0x81:
      case 0x83: {
        const uint64_t r = alu(field, mem_read(size), load_imm(imm, imm_len), size, ctx.eflags);
        if (field != kCmp) mem_write(r, size);
        break;
      }
      case 0x84:
      case 0x85: alu(kAnd, mem_read(size), get_reg(ctx, p, reg, size), size, ctx.eflags); break;
      case 0x88:
      case 0x89: mem_write(get_reg(ctx, p, reg, size), size); break;
      case 0x8A:
      case 0x8B: set_reg(ctx, p, reg, mem_read(size), size); break;
      case 0xC6:
      case 0xC7: mem_write(imm_len == 1 ? imm[0] : load_imm(imm, imm_len), size); break;
      default:  // 0xF6, 0xF7
        alu(kAnd, mem_read(size), load_imm(imm, imm_len), size, ctx.eflags);
        break;
    }
  }
  *ctx.rip += length;
  return true;
}
