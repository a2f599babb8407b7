// Vertex-program decoding, translation, store and constants.
#include "runtime/video/device/d3d8_vsh.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runtime/video/device/d3d8_formats.h"
#include "runtime/video/device/d3d8_record.h"
#include "runtime/video/device/hlsl_writer.h"

namespace {

// The store belongs to whichever layer is current, and the pointer is used unchecked, so a layer
// must be current before any program or constant function runs. Decoding and translation do not
// come through here.
D3D8VshStore& store() { return d3d8_layer_current()->vsh; }

// The arguments after the words are bit positions, since the three operands keep the same fields
// at different places. The result is filled by position and so depends on the member order of
// D3D8VshOperand.
D3D8VshOperand operand(const uint32_t* w, uint32_t neg, uint32_t type, uint32_t temp, uint32_t sx,
                       uint32_t sy, uint32_t sz, uint32_t sw) {
  return {d3d8_vsh_bits(w, neg, 1),
          d3d8_vsh_bits(w, type, 2),
          d3d8_vsh_bits(w, temp, 4),
          {d3d8_vsh_bits(w, sx, 2), d3d8_vsh_bits(w, sy, 2), d3d8_vsh_bits(w, sz, 2),
           d3d8_vsh_bits(w, sw, 2)}};
}

// A null result means that the number names no output register, as for 1 and 2, and write_result
// then emits no output assignment.
const char* out_name(uint32_t r) {
  switch (r) {
    case 0:
      return "oPos";
    case 3:
      return "oD0";
    case 4:
      return "oD1";
    case 5:
      return "oFog";
    case 6:
      return "oPts";
    case 7:
      return "oB0";
    case 8:
      return "oB1";
    case 9:
      return "oT0";
    case 10:
      return "oT1";
    case 11:
      return "oT2";
    case 12:
      return "oT3";
    default:
      return nullptr;
  }
}

// An instruction has a single input number and a single constant number, so operands of type 1 or
// 2 take them from the instruction; only temporaries have a number per operand. With mac set the
// text keeps four components and leaves out an identity swizzle; otherwise it selects only the
// first swizzle component.
void operand_text(char* buf, size_t size, const D3D8VshOperand& o, const D3D8VshInstruction& in,
                  bool mac) {
  char reg[32];
  switch (o.type) {
    case 0:
      std::snprintf(reg, sizeof reg, "R%u", o.temp);
      break;
    case 1:
      std::snprintf(reg, sizeof reg, "v%u", in.input);
      break;
    case 2:
      if (in.relative) {
        std::snprintf(reg, sizeof reg, "c[a0 + %u]", in.constant);
      } else {
        std::snprintf(reg, sizeof reg, "c[%u]", in.constant);
      }
      break;
    default:
      std::snprintf(reg, sizeof reg, "float4(0,0,0,0)");
      break;
  }
  static const char kXyzw[] = "xyzw";
  char swz[8] = "";
  if (mac) {
    if (!(o.swizzle[0] == 0 && o.swizzle[1] == 1 && o.swizzle[2] == 2 && o.swizzle[3] == 3)) {
      std::snprintf(swz, sizeof swz, ".%c%c%c%c", kXyzw[o.swizzle[0]], kXyzw[o.swizzle[1]],
                    kXyzw[o.swizzle[2]], kXyzw[o.swizzle[3]]);
    }
  } else {
    std::snprintf(swz, sizeof swz, ".%c", kXyzw[o.swizzle[0]]);
  }
  // The parentheses keep the minus sign bound to the operand when the caller appends a suffix such
  // as ".xyz" or puts it in a product.
  if (o.negate) {
    std::snprintf(buf, size, "(-%s%s)", reg, swz);
  } else {
    std::snprintf(buf, size, "%s%s", reg, swz);
  }
}

// The highest bit is x, so 0xC gives ".xy" and 0x1 gives ".w". A full mask needs no suffix. A mask
// of 0 would leave a lone dot, which is why write_result returns first in that case.
void mask_text(char* buf, uint32_t mask) {
  if (mask == 0xF) {
    buf[0] = '\0';
    return;
  }
  int n = 0;
  buf[n++] = '.';
  if (mask & 8) buf[n++] = 'x';
  if (mask & 4) buf[n++] = 'y';
  if (mask & 2) buf[n++] = 'z';
  if (mask & 1) buf[n++] = 'w';
  buf[n] = '\0';
}

void write_result(HlslWriter& w, uint32_t temp, uint32_t mask, uint32_t out, const char* expr,
                  bool has_temp) {
  if (!mask) return;
  char m[8];
  mask_text(m, mask);
  // The mask goes on both sides so that the component counts agree, as in "R1.xy = (v0).xy;".
  // Temporaries above 12 are dropped because the generated program has no name for them.
  if (has_temp && temp <= 12) w.put("    R%u%s = (%s)%s;\n", temp, m, expr, m);
  if (const char* o = out_name(out)) w.put("    %s%s = (%s)%s;\n", o, m, expr, m);
}

}  // namespace

// Bit 0 is the lowest bit of the first word. Going bit by bit lets a field cross a word boundary:
// position 62 with width 4 takes the top two bits of word 1 as its low bits and the bottom two of
// word 2 as its high bits.
uint32_t d3d8_vsh_bits(const uint32_t* words, uint32_t pos, uint32_t width) {
  uint32_t v = 0;
  for (uint32_t i = 0; i < width; ++i) {
    const uint32_t bit = pos + i;
    v |= ((words[bit / 32] >> (bit % 32)) & 1u) << i;
  }
  return v;
}

D3D8VshInstruction d3d8_vsh_decode(const uint32_t w[4]) {
  D3D8VshInstruction in{};
  in.mac = d3d8_vsh_bits(w, 21, 4);
  in.ilu = d3d8_vsh_bits(w, 25, 4);
  in.constant = d3d8_vsh_bits(w, 13, 8);
  // The 8-bit field can hold a number past the constant array, so such a number is replaced by 0
  // to keep the index in the generated text inside the declared c array.
  if (in.constant >= kD3D8VshConstants) in.constant = 0;
  in.input = d3d8_vsh_bits(w, 9, 4);
  in.a = operand(w, 8, 6, 2, 38, 36, 34, 32);
  in.b = operand(w, 55, 53, 49, 47, 45, 43, 41);
  in.c = operand(w, 40, 66, 62, 60, 58, 56, 68);
  in.mac_temp = d3d8_vsh_bits(w, 64 + 12, 4);
  in.mac_mask = d3d8_vsh_bits(w, 64 + 8, 4);
  in.mac_out = d3d8_vsh_bits(w, 64 + 6, 4);
  in.ilu_temp = d3d8_vsh_bits(w, 96 + 12, 4);
  in.ilu_mask = d3d8_vsh_bits(w, 96 + 8, 4);
  in.ilu_out = d3d8_vsh_bits(w, 96 + 0, 4);
  in.relative = d3d8_vsh_bits(w, 96 + 13, 1);
  in.final = d3d8_vsh_bits(w, 96 + 0, 1);
  return in;
}

// Decodes first and writes text second, because the input struct at the top of the shader depends
// on which registers the instructions read. It returns the text length, or 0 with an empty string
// when the text does not fit. The input mask is still delivered in that case, and input_mask may
// be null.
size_t d3d8_vsh_hlsl(const uint32_t* words, int count, char* out, size_t size,
                     uint32_t* input_mask) {
  if (!out || !size) return 0;
  if (count > kD3D8VshMaxInstructions) count = kD3D8VshMaxInstructions;
  // The instructions up to the final one, and the inputs they read.
  int n = 0;
  uint32_t mask = 0;
  D3D8VshInstruction ins[kD3D8VshMaxInstructions];
  for (; n < count;) {
    ins[n] = d3d8_vsh_decode(words + 4 * n);
    const D3D8VshInstruction& in = ins[n];
    // An operand counts as reading its input even if the opcode ignores that operand, so the mask
    // may name more registers than the emitted expressions use.
    if (in.a.type == 1 || in.b.type == 1 || in.c.type == 1) mask |= 1u << in.input;
    // The count goes up before the test so that the final instruction is itself translated: if the
    // second of five is final, n ends as 2.
    ++n;
    if (in.final) break;
  }
  if (input_mask) *input_mask = mask;
  HlslWriter w{out, size};
  w.put(
      "/* Auto-generated NV2A vertex shader */\n\ncbuffer VSH_Constants : register(b1) {\n"
      "    float4 c[%d];\n};\n\n",
      kD3D8VshConstants);
  w.put("struct VS_IN {\n");
  for (int i = 0; i < 16; ++i) {
    if (mask & (1u << i)) w.put("    float4 v%d : ATTR%d;\n", i, i);
  }
  // Without any input register the struct would be empty, so it gets the vertex index, which the
  // body does not read.
  if (!mask) w.put("    uint vid : SV_VertexID;\n");
  w.put(
      "};\n\nstruct VS_OUT {\n    float4 oPos : SV_POSITION;\n    float4 oD0 : COLOR0;\n"
      "    float4 oD1 : COLOR1;\n    float4 oT0 : TEXCOORD0;\n    float4 oT1 : TEXCOORD1;\n"
      "    float4 oT2 : TEXCOORD2;\n    float4 oT3 : TEXCOORD3;\n    float oFog : FOG;\n"
      "    float oPts : PSIZE;\n    float4 oB0 : TEXCOORD4;\n    float4 oB1 : TEXCOORD5;\n};\n\n");
  w.put("VS_OUT main(VS_IN input) {\n    VS_OUT o;\n");
  for (int r = 0; r < 12; ++r) w.put("    float4 R%d = float4(0,0,0,0);\n", r);
  w.put("    int a0 = 0;\n");
  // All 16 names are declared, with zeros for those not supplied, so that any operand text
  // compiles.
  for (int i = 0; i < 16; ++i) {
    if (mask & (1u << i)) {
      w.put("    float4 v%d = input.v%d;\n", i, i);
    } else {
      w.put("    float4 v%d = float4(0,0,0,0);\n", i);
    }
  }
  // Fog and point size are four components wide here because a write mask may name any of them;
  // only x is copied out at the end. R12 is an alias of oPos, so a program can read back the
  // position it has written.
  w.put(
      "    float4 oPos = float4(0,0,0,1);\n    float4 oD0 = float4(0,0,0,1);\n"
      "    float4 oD1 = float4(0,0,0,1);\n    float4 oT0 = float4(0,0,0,0);\n"
      "    float4 oT1 = float4(0,0,0,0);\n    float4 oT2 = float4(0,0,0,0);\n"
      "    float4 oT3 = float4(0,0,0,0);\n    float4 oFog = float4(0,0,0,0);\n"
      "    float4 oPts = float4(0,0,0,0);\n    float4 oB0 = float4(0,0,0,0);\n"
      "    float4 oB1 = float4(0,0,0,0);\n#define R12 oPos\n");
  for (int i = 0; i < n; ++i) {
    const D3D8VshInstruction& in = ins[i];
    w.put("\n    /* Instruction %d */\n", i);
    char a[64], b[64], c[64], e[512];
    operand_text(a, sizeof a, in.a, in, true);
    operand_text(b, sizeof b, in.b, in, true);
    operand_text(c, sizeof c, in.c, in, true);
    e[0] = '\0';
    switch (in.mac) {
      case 1:
        std::snprintf(e, sizeof e, "%s", a);
        break;
      case 2:
        std::snprintf(e, sizeof e, "(%s * %s)", a, b);
        break;
      case 3:
        std::snprintf(e, sizeof e, "(%s + %s)", a, c);
        break;
      case 4:
        std::snprintf(e, sizeof e, "(%s * %s + %s)", a, b, c);
        break;
      case 5:
        // The scalar is spread over four components so that write_result can apply any mask to it.
        std::snprintf(e, sizeof e, "dot(%s.xyz, %s.xyz).xxxx", a, b);
        break;
      case 6:
        // The first operand's w is taken as 1: (1, 2, 3, 9) with (1, 1, 1, 5) gives 6 + 5 = 11.
        std::snprintf(e, sizeof e, "dot(float4(%s.xyz, 1.0), %s).xxxx", a, b);
        break;
      case 7:
        std::snprintf(e, sizeof e, "dot(%s, %s).xxxx", a, b);
        break;
      case 8:
        std::snprintf(e, sizeof e, "float4(1.0, %s.y * %s.y, %s.z, %s.w)", a, b, a, b);
        break;
      case 9:
        std::snprintf(e, sizeof e, "min(%s, %s)", a, b);
        break;
      case 10:
        std::snprintf(e, sizeof e, "max(%s, %s)", a, b);
        break;
      case 11:
        // HLSL's step(b, a) is 1 where a >= b, so this yields 1 where a < b. For a = 2 and b = 3
        // it is 1, and for equal values it is 0.
        std::snprintf(e, sizeof e, "(1.0 - step(%s, %s))", b, a);
        break;
      case 12:
        std::snprintf(e, sizeof e, "step(%s, %s)", b, a);
        break;
      case 13:
        // The address register is assigned directly, and e stays empty so that no other result is
        // written. The floor matters for negative values: -0.5 becomes -1, where the cast alone
        // would give 0.
        w.put("    a0 = (int)floor(%s.x);\n", a);
        break;
      default:
        break;
    }
    if (e[0]) write_result(w, in.mac_temp, in.mac_mask, in.mac_out, e, in.mac != 0);
    char ci[64];
    operand_text(ci, sizeof ci, in.c, in, false);
    e[0] = '\0';
    switch (in.ilu) {
      case 1:
        std::snprintf(e, sizeof e, "%s", ci);
        break;
      case 2:
        std::snprintf(e, sizeof e, "(1.0 / %s.x).xxxx", ci);
        break;
      case 3:
        std::snprintf(e, sizeof e, "clamp(1.0 / %s.x, 5.42101e-36, 1.884467e+19).xxxx", ci);
        break;
      case 4:
        std::snprintf(e, sizeof e, "rsqrt(abs(%s.x)).xxxx", ci);
        break;
      case 5:
        std::snprintf(e, sizeof e, "exp2(%s.x).xxxx", ci);
        break;
      case 6:
        // The lower bound keeps log2 away from zero, where it would be minus infinity.
        std::snprintf(e, sizeof e, "log2(max(abs(%s.x), 1.175494e-38)).xxxx", ci);
        break;
      case 7:
        // This uses the four-component text c, not ci, because it needs x, y and w of the operand.
        // The power is built as exp2(w * log2(y)), so x = 1, y = 4, w = 2 gives 16 in the third
        // component; the tiny addend keeps log2 finite at y = 0.
        std::snprintf(e, sizeof e,
                      "float4(1.0, max(%s.x, 0.0), %s.x > 0.0 ? exp2(clamp(%s.w, -128.0, 128.0) * "
                      "log2(max(%s.y, 0.0) + 1e-30)) : 0.0, 1.0)",
                      c, c, c, c);
        break;
      default:
        break;
    }
    if (e[0]) write_result(w, in.ilu_temp, in.ilu_mask, in.ilu_out, e, in.ilu != 0);
  }
  w.put("#undef R12\n");
  w.put(
      "    o.oPos = oPos;\n    o.oD0 = saturate(oD0);\n    o.oD1 = saturate(oD1);\n"
      "    o.oB0 = saturate(oB0);\n    o.oB1 = saturate(oB1);\n    o.oT0 = oT0;\n    o.oT1 = oT1;\n"
      "    o.oT2 = oT2;\n    o.oT3 = oT3;\n    o.oFog = oFog.x;\n    o.oPts = oPts.x;\n"
      "    return o;\n}\n");
  // Checked once at the end, since truncated source must not reach a shader compiler.
  if (!w.ok) {
    out[0] = '\0';
    return 0;
  }
  return w.len;
}

// The output bytes must not be null, as each path writes it. Registers 8 to 11 look up their own
// two bits of fvf, starting at bit 16, so register 9 reads bits 18 and 19; zero there stands for
// two floats.
uint32_t d3d8_vsh_input_format(uint32_t reg, uint32_t fvf, uint32_t* bytes) {
  switch (reg) {
    case 0:
    case 2:
      *bytes = 12;
      return kDxgiR32G32B32Float;
    case 3:
    case 4:
    case 7:
      *bytes = 4;
      return kDxgiR8G8B8A8Unorm;
    case 5:
    case 6:
      *bytes = 4;
      return kDxgiR32Float;
    case 8:
    case 9:
    case 10:
    case 11: {
      uint32_t floats = (fvf >> (16 + 2 * (reg - 8))) & 3;
      if (floats == 0) floats = 2;
      *bytes = 4 * floats;
      return floats == 1 ? kDxgiR32Float : (floats == 2 ? kDxgiR32G32Float : kDxgiR32G32B32Float);
    }
    default:
      *bytes = 16;
      return kDxgiR32G32B32A32Float;
  }
}

// The handle is the slot number plus 0x10000. The pointer leads into the store, so its contents
// change if the program is deleted and the slot is taken again.
D3D8VshProgram* d3d8_vsh_program(uint32_t handle) {
  if (handle < 0x10000 || handle > 0x1007F) return nullptr;
  D3D8VshProgram& p = store().programs[handle - 0x10000];
  return p.used ? &p : nullptr;
}

// Takes the first free slot and copies the words, 16 bytes per instruction, so the caller keeps
// its array. Longer programs are cut to the maximum. Handles are reused: after 0x10002 is deleted,
// the next create returns it again if the slots before it are taken.
D3D8Result d3d8_vsh_create_program(const uint32_t* instructions, int count, uint32_t* handle) {
  if (!instructions || count <= 0 || !handle) return kD3D8InvalidArg;
  D3D8VshStore& v = store();
  for (int s = 0; s < kD3D8VshSlots; ++s) {
    D3D8VshProgram& p = v.programs[s];
    if (p.used) continue;
    p.count = count < kD3D8VshMaxInstructions ? count : kD3D8VshMaxInstructions;
    std::memcpy(p.words, instructions, static_cast<size_t>(p.count) * 16);
    p.used = true;
    *handle = 0x10000u + static_cast<uint32_t>(s);
    std::fprintf(stderr, "D3D8 VSH: Created shader handle 0x%lX (%d instructions)\n",
                 static_cast<unsigned long>(*handle), p.count);
    return 0;
  }
  std::fputs("D3D8 VSH: No free shader slots\n", stderr);
  return kD3D8OutOfMemory;
}

// Only the mark is cleared, which is enough for d3d8_vsh_program to return null. Deleting an
// already free slot in range also succeeds.
D3D8Result d3d8_vsh_delete_program(uint32_t handle) {
  if (handle < 0x10000 || handle > 0x1007F) return kD3D8InvalidArg;
  store().programs[handle - 0x10000].used = false;
  return 0;
}

void d3d8_vsh_store_clear() {
  D3D8VshStore& v = store();
  for (D3D8VshProgram& p : v.programs) p.used = false;
  std::memset(v.constants, 0, sizeof v.constants);
  // Zeroing changes the constants too, so they have to be flagged like any other update.
  v.constants_dirty = true;
}

// This is the live array, and writing through it does not raise the dirty flag.
float (*d3d8_vsh_constants())[4] { return store().constants; }
bool& d3d8_vsh_constants_dirty() { return store().constants_dirty; }

void d3d8_vsh_set_constants(int32_t reg, const void* data, uint32_t count) {
  D3D8VshStore& v = store();
  if (data && reg >= 0 && reg < kD3D8VshConstants) {
    // The sum is made in 64 bits so that a huge count cannot wrap round and slip under the limit.
    // Starting two registers before the end with a count of 10 copies 2 registers, 32 bytes.
    uint64_t end = static_cast<uint64_t>(reg) + count;
    if (end > kD3D8VshConstants) end = kD3D8VshConstants;
    std::memcpy(v.constants[reg], data, static_cast<size_t>(end - static_cast<uint64_t>(reg)) * 16);
  }
  // The flag is raised even when nothing was copied, as for a null pointer or a register out of
  // range.
  v.constants_dirty = true;
}
