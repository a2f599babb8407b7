/*
 * Takes in vertex-program words and constants through an auto-advancing upload pointer, then runs
 * the program from the start slot on one vertex at a time. A run resolves the stored words once
 * into steps, caches them by hash and contents, and executes them with SSE over one flat register
 * file; a second, scalar run decodes each instruction as it goes and gives the reference result.
 * Both share the store of the current device, so constants written by a program stay there for
 * later runs. Changing the slots, the load slot or the start slot raises a generation number,
 * which makes the next run look its program up again. Both runs refuse a start slot outside the
 * store, and both fill the output record only when a FINAL instruction is reached.
 */
#include "runtime/gpu/vsh.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <unordered_map>
#include <vector>

#include <emmintrin.h>

#include "runtime/gpu/gpu_device_record.h"
#include "runtime/gpu/gpu_words.h"

// Unpacks the bit fields of words 1 to 3; word 0 is not read. C's temporary number straddles two
// words: its high two bits are the lowest bits of w[2], its low two the top bits of w[3]. For R13,
// w[2] ends in 3 and w[3] starts with 1, giving (3 << 2) | 1 = 13.
VshInstruction vsh_decode(const uint32_t w[4]) {
  VshInstruction i;
  i.a_swizzle = w[1] & 0xFF;
  i.a_negate = (w[1] >> 8) & 1;
  i.input = (w[1] >> 9) & 0xF;
  i.constant = (w[1] >> 13) & 0xFF;
  i.mac = (w[1] >> 21) & 0xF;
  i.ilu = (w[1] >> 25) & 7;
  i.c_swizzle = (w[2] >> 2) & 0xFF;
  i.c_negate = (w[2] >> 10) & 1;
  i.b_source = (w[2] >> 11) & 3;
  i.b_temp = (w[2] >> 13) & 0xF;
  i.b_swizzle = (w[2] >> 17) & 0xFF;
  i.b_negate = (w[2] >> 25) & 1;
  i.a_source = (w[2] >> 26) & 3;
  i.a_temp = (w[2] >> 28) & 0xF;
  i.final = w[3] & 1;
  i.relative = (w[3] >> 1) & 1;
  i.out_ilu = (w[3] >> 2) & 1;
  i.out_address = (w[3] >> 3) & 0xFF;
  i.out_kind = (w[3] >> 11) & 1;
  i.out_mask = (w[3] >> 12) & 0xF;
  i.ilu_mask = (w[3] >> 16) & 0xF;
  i.temp = (w[3] >> 20) & 0xF;
  i.mac_mask = (w[3] >> 24) & 0xF;
  i.c_source = (w[3] >> 28) & 3;
  i.c_temp = ((w[2] & 3) << 2) | ((w[3] >> 30) & 3);
  return i;
}

namespace {

// load_slot and load_word say where the next program word goes, constant_index and
// constant_component where the next constant word goes. dirty marks info as out of date, while
// generation does the same for the decoded program.
struct VshStore {
  uint32_t slots[kVshSlots][4];
  float constants[kVshConstants][4];
  uint32_t load_slot, load_word, start_slot;
  uint32_t constant_index, constant_component;
  uint32_t constant_write_enable;
  bool dirty;
  uint64_t generation;  // changes with every change of the slots or the start slot
  VshProgramInfo info;
};

// The registers of one run as one file of vectors: r0-r11, the position (r12), o0-o12 and the
// sixteen inputs.
constexpr uint16_t kFilePos = 12, kFileOut = 13, kFileInputs = 26, kFileVectors = 42;

struct DecodedOperand {
  __m128 negate;     // the sign bits to flip
  uint16_t index;    // the register-file vector, or the constant
  uint8_t constant;  // 1: read from the constants (relative to a0 when relative is 1)
  uint8_t relative;
  uint8_t lane[4];   // the swizzle
  uint8_t identity;  // the swizzle is x, y, z, w
};

// One instruction with every field resolved: which operands it reads, where each result goes.
struct DecodedStep {
  DecodedOperand a, b, c;
  __m128 mac_mask, ilu_mask, out_mask;         // all-ones lanes where written
  int16_t mac_target, ilu_target, out_target;  // register-file vector, or -1
  int16_t out_constant;                        // constant written (with the enable), or -1
  uint8_t mac, ilu, out_ilu, reads;            // reads: bit 0 A, bit 1 B, bit 2 C
};

// A program in executable form. final is false when the slots ran out before a FINAL instruction;
// its steps still run, but vsh_run then reports failure.
struct DecodedProgram {
  uint64_t hash = 0;
  std::vector<uint32_t> words;  // the slots decoded, to tell programs of one hash apart
  std::vector<DecodedStep> steps;
  bool final = false;
};

// Programs decoded so far, by hash; the one the store holds now and the store's generation it
// was looked up for.
struct DecodedCache {
  // Each hash holds a list, since two different programs may share one hash; the words kept in
  // each entry decide between them.
  std::unordered_map<uint64_t, std::vector<DecodedProgram>> programs;
  size_t count = 0;
  // Points into programs, so it must be set again whenever the list it points into grows or the
  // map is cleared.
  const DecodedProgram* current = nullptr;
  uint64_t current_generation = ~uint64_t{0};
};
}  // namespace

// The store's part of the device: the device thread's alone.
struct VshState {
  VshStore store{};
  bool info_ready = false;
  bool dump = false;  // listings and constant lines
  uint32_t dropped_lines = 0, constant_lines = 0;
  uint32_t dumped[16] = {};  // hashes of the programs listed
  uint32_t dumped_count = 0;
  DecodedCache decoded;
};

// The caller owns the result and releases it with vsh_state_free. The store starts zeroed, with
// the generation at 1, which differs from the all-ones value the cache starts with.
VshState* vsh_state_make(const GpuConfig& config) {
  auto* v = new VshState;
  v->dump = config.vsh_dump;
  v->store.generation = 1;
  return v;
}

void vsh_state_free(VshState* s) { delete s; }

namespace {

VshState& vsh() { return *gpu_device().vsh; }

constexpr const char* kMacNames[16] = {"nop", "mov", "mul", "add", "mad", "dp3", "dph",   "dp4",
                                       "dst", "min", "max", "slt", "sge", "arl", "mac14", "mac15"};
constexpr const char* kIluNames[8] = {"nop", "mov", "rcp", "rcc", "rsq", "exp", "log", "lit"};

struct Registers {
  float r[12][4];
  float pos[4];
  float o[13][4];  // o[1]..o[12]
  int32_t a0;
};

struct Vec {
  float v[4];
};

// Reads one operand: source 1 is a temporary, 2 the instruction's single input register, and both
// 0 and 3 a constant. Temporary 12 reads back the position and 13 to 15 read r0. decode_operand
// repeats these rules, so a change here has to be made there too.
Vec fetch(const VshStore& store, const Registers& regs, const float inputs[16][4],
          const VshInstruction& in, uint32_t source, uint32_t temp, uint32_t swizzle,
          uint32_t negate) {
  const float* src;
  if (source == 1) {
    src = temp == 12 ? regs.pos : temp >= 13 ? regs.r[0] : regs.r[temp];
  } else if (source == 2) {
    src = inputs[in.input];
  } else {
    // An index outside 0..191 (a negative one after the address register included) reads c[0].
    int64_t index = in.constant;
    // The sum is taken in 64 bits because a0 can be as large as 2147483647, where adding the
    // constant number would overflow 32 bits.
    if (in.relative) index += regs.a0;
    src = store.constants[index < 0 || index >= kVshConstants ? 0 : index];
  }
  Vec out;
  for (int k = 0; k < 4; ++k) {
    // Two bits per lane, x in the highest pair: 0x6C is 01 10 11 00, which selects y, z, w, x.
    out.v[k] = src[(swizzle >> (6 - 2 * k)) & 3];
    if (negate) out.v[k] = -out.v[k];
  }
  return out;
}

// The highest mask bit stands for x and the lowest for w, so a mask of 0xC writes x and y and
// leaves z and w as they were.
void write_masked(float* dst, const Vec& value, uint32_t mask) {
  for (int k = 0; k < 4; ++k)
    if (mask & (8u >> k)) dst[k] = value.v[k];
}

// Writes to temporaries 13 to 15 are dropped by the null result, unlike reads of them, which give
// r0.
float* temp_target(Registers& regs, uint32_t t) {
  if (t == 12) return regs.pos;
  if (t >= 13) return nullptr;
  return regs.r[t];
}

Vec splat(float f) { return {{f, f, f, f}}; }

float clamp01(float f) { return f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f; }

// Converting a float outside the int32 range is undefined in C++, so the ends are saturated and
// NaN becomes 0. The upper constant rounds to 2147483648 as a float, so the first value that does
// not fit is already caught.
int32_t to_int32(float f) {
  if (std::isnan(f)) return 0;
  if (f >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
  if (f <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(f);
}

// The ILU operation op on the C operand, with the edge values of the hardware's units.
Vec ilu_result(uint32_t op, const Vec& c) {
  // Magnitude limits of rcc, about 5.42e-20 and 1.88e19; the next pair limits the exponent of lit
  // to about 127.996 either way.
  const float rcc_low = word_as_float(0x1F7FFFFD), rcc_high = word_as_float(0x5F82C2DC);
  const float lit_low = word_as_float(0xC2FFFE01), lit_high = word_as_float(0x42FFFE01);
  const float inf = std::numeric_limits<float>::infinity();
  Vec ilu = splat(0.0f);
  const float x = c.v[0];
  switch (op) {
    case 1:
      ilu = c;
      break;
    case 2:
      // The comparison holds for minus zero too, so either zero gives plus infinity here.
      ilu = splat(x == 0.0f ? inf : 1.0f / x);
      break;
    case 3: {
      // No zero test: 1 / -0 is minus infinity, which the upper limit turns into about -1.88e19,
      // keeping the sign. An input of 1e30 gives 1e-30, which is raised to the lower limit.
      float d = 1.0f / x;
      if (std::fabs(d) < rcc_low) d = std::copysign(rcc_low, d);
      if (std::fabs(d) > rcc_high) d = std::copysign(rcc_high, d);
      ilu = splat(d);
      break;
    }
    case 4:
      // The sign is dropped first, so -4 gives 0.5 and either zero gives plus infinity.
      ilu = splat(1.0f / std::sqrt(std::fabs(x)));
      break;
    case 5: {
      // For 1.5 the result is (2, 0.5, 2.828..., 1): the power of the whole part, the fraction,
      // the full power and 1.
      const float e = std::floor(x);
      ilu = {{std::exp2(e), x - e, std::exp2(x), 1.0f}};
      break;
    }
    case 6: {
      const float ax = std::fabs(x);
      // Zero needs its own case: the general path would divide 0 by exp2(-infinity), which is also
      // 0, and put NaN in y.
      if (ax == 0.0f) {
        ilu = {{-inf, 1.0f, -inf, 1.0f}};
      } else {
        // For -6 the magnitude is 6, l is about 2.585 and e is 2, so y is 6 / 4 = 1.5.
        const float l = std::log2(ax), e = std::floor(l);
        ilu = {{e, ax / std::exp2(e), l, 1.0f}};
      }
      break;
    }
    case 7: {
      float w = c.v[3];
      // x and y are floored at zero and w is limited before the power. The input (2, 0.5, any, 2)
      // gives (1, 2, 0.25, 1); with x at or below zero the third lane is 0 whatever y and w hold.
      w = w < lit_low ? lit_low : w > lit_high ? lit_high : w;
      const float nl = c.v[0] > 0.0f ? c.v[0] : 0.0f;
      const float nh = c.v[1] > 0.0f ? c.v[1] : 0.0f;
      ilu = {{1.0f, nl, c.v[0] > 0.0f ? std::pow(nh, w) : 0.0f, 1.0f}};
      break;
    }
    default:
      break;
  }
  return ilu;
}

// Hashes the words from the start slot to FINAL or the end of the store. vsh_run uses it only to
// list each program once in the dump; the decode cache goes by the 64-bit hash in VshProgramInfo.
uint32_t hash32_from_start(const VshStore& store) {
  uint32_t h = 0x811C9DC5u;
  for (uint32_t s = store.start_slot; s < kVshSlots; ++s) {
    for (int k = 0; k < 4; ++k) h = (h ^ store.slots[s][k]) * 0x01000193u;
    if (store.slots[s][3] & 1) break;
  }
  return h;
}

// Prints the raw register field, so a temporary of 13 shows as R13 although fetch reads r0 for it.
// Source 3 prints as a constant, as it is read.
void operand_text(char* out, size_t size, const VshInstruction& in, uint32_t source, uint32_t temp,
                  uint32_t swizzle, uint32_t negate) {
  const char* sign = negate ? "-" : "";
  int n;
  if (source == 1)
    n = std::snprintf(out, size, "%sR%u", sign, temp);
  else if (source == 2)
    n = std::snprintf(out, size, "%sv%u", sign, in.input);
  else
    n = std::snprintf(out, size, "%sc[%s%u]", sign, in.relative ? "a0.x+" : "", in.constant);
  // The swizzle suffix needs five characters and a terminator. The longest prefix, such as
  // -c[a0.x+255], has 12 characters, so the suffix fits the 48-byte buffers of vsh_list_program.
  if (n >= 0 && static_cast<size_t>(n) + 6 < 40) {
    static const char kXyzw[] = "xyzw";
    std::snprintf(out + n, size - n, ".%c%c%c%c", kXyzw[(swizzle >> 6) & 3],
                  kXyzw[(swizzle >> 4) & 3], kXyzw[(swizzle >> 2) & 3], kXyzw[swizzle & 3]);
  }
}

}  // namespace

int vsh_dump_enabled() { return vsh().dump ? 1 : 0; }

// Four uploads fill one slot and move on to the next. Words past slot 135 are dropped while the
// pointer still advances: after a load slot of 135, five uploads fill that slot and lose the fifth
// word.
void vsh_program_upload(uint32_t word) {
  VshStore& store = vsh().store;
  if (store.load_slot < kVshSlots) store.slots[store.load_slot][store.load_word] = word;
  store.dirty = true;
  ++store.generation;
  if (++store.load_word == 4) {
    store.load_word = 0;
    ++store.load_slot;
  }
}

// Moves only the upload pointer, back to the first word of the slot. The program that runs is
// chosen separately by vsh_program_start.
void vsh_program_load(uint32_t slot) {
  VshStore& store = vsh().store;
  store.load_slot = slot;
  store.load_word = 0;
  store.dirty = true;
  ++store.generation;
}

// The slot is stored unchecked; vsh_program_info and both runs test it against kVshSlots before
// touching the slots.
void vsh_program_start(uint32_t slot) {
  VshStore& store = vsh().store;
  store.start_slot = slot;
  store.dirty = true;
  ++store.generation;
}

// Gates only the constants a program itself writes, not the uploads below. It leaves the
// generation alone, so decoded steps must not depend on it.
void vsh_set_cxt_write(uint32_t value) { vsh().store.constant_write_enable = value; }

void vsh_constant_load(uint32_t index) {
  VshStore& store = vsh().store;
  store.constant_index = index;
  store.constant_component = 0;
  if (vsh_dump_enabled()) std::fprintf(stderr, "  [VSH] constant load -> c[%u]\n", index);
}

// Copies the word's bits unchanged into the current component. Four uploads complete a constant
// and move to the next, and the pointer advances even when the index is past c[191] and the word
// is dropped.
void vsh_constant_upload(uint32_t word) {
  VshState& v = vsh();
  VshStore& store = v.store;
  const uint32_t index = store.constant_index;
  const uint32_t component = store.constant_component;
  if (index < kVshConstants) {
    std::memcpy(&store.constants[index][component], &word, 4);
  } else if (v.dump && v.dropped_lines < 8) {
    ++v.dropped_lines;
    std::fprintf(stderr, "  [VSH] constant write DROPPED (c[%u] >= %u)\n", index, kVshConstants);
  }
  // Waits for the fourth component so that the whole constant is printed, and stops after 96
  // lines.
  if (v.dump && component == 3 && index >= 64 && index < kVshConstants && v.constant_lines < 96) {
    ++v.constant_lines;
    const float* c = store.constants[index];
    std::fprintf(stderr, "  [VSH] c[%u] = %.6g %.6g %.6g %.6g\n", index, c[0], c[1], c[2], c[3]);
  }
  if (++store.constant_component == 4) {
    store.constant_component = 0;
    ++store.constant_index;
  }
}

// Writes one component directly, without moving the upload pointer; an index or component out of
// range is ignored.
void vsh_constant_set_component(uint32_t index, uint32_t component, uint32_t word) {
  VshStore& store = vsh().store;
  if (index < kVshConstants && component < 4)
    std::memcpy(&store.constants[index][component], &word, 4);
}

// An index past the end gives c[0], so the result is never null. The pointer leads into the store
// itself, so writes through it are seen by the next run.
float* vsh_constant_ptr(uint32_t index) {
  return vsh().store.constants[index < kVshConstants ? index : 0];
}

const uint32_t* vsh_slot_words(uint32_t slot) {
  return slot < kVshSlots ? vsh().store.slots[slot] : nullptr;
}

// Scans the program from the start slot and keeps the answer until the store is marked dirty. The
// reference is to that one kept record, which a later scan overwrites.
const VshProgramInfo& vsh_program_info() {
  VshState& v = vsh();
  VshStore& store = v.store;
  if (!store.dirty && v.info_ready) return store.info;
  store.dirty = false;
  v.info_ready = true;
  VshProgramInfo& info = store.info;
  info = {};
  info.first = -1;
  // With no valid start slot the record keeps first at -1 and a count and hash of zero.
  if (store.start_slot >= kVshSlots) return info;
  info.first = static_cast<int32_t>(store.start_slot);
  uint64_t hash = 0xCBF29CE484222325ull;
  // The count includes the FINAL instruction. Without one the scan goes on to slot 135 and final
  // stays 0.
  for (uint32_t s = store.start_slot; s < kVshSlots; ++s) {
    const uint32_t* w = store.slots[s];
    for (int k = 0; k < 4; ++k) hash = (hash ^ w[k]) * 0x100000001B3ull;
    const VshInstruction in = vsh_decode(w);
    // Goes by the source fields alone, so an input counts even when the operation ignores that
    // operand.
    if (in.a_source == 2 || in.b_source == 2 || in.c_source == 2) info.input_mask |= 1u << in.input;
    if (in.out_mask != 0 && in.out_kind == 0) info.writes_constants = 1;
    ++info.count;
    if (in.final) {
      info.final = 1;
      break;
    }
  }
  info.hash = hash;
  return info;
}

int vsh_run_interpreted(const float inputs[16][4], float out[8][4]) {
  VshStore& store = vsh().store;
  // A start slot past the store has no program: refused rather than read beyond the slots.
  if (store.start_slot >= kVshSlots) return 0;
  Registers regs{};
  // Both colours and the four texture coordinates start with w = 1; a program that leaves w
  // unwritten yields 1 there. Everything else starts at zero.
  for (uint32_t o : {3u, 4u, 9u, 10u, 11u, 12u}) regs.o[o][3] = 1.0f;
  const float arl_bias = word_as_float(0x3A83126F);
  for (uint32_t s = store.start_slot; s < kVshSlots; ++s) {
    const VshInstruction in = vsh_decode(store.slots[s]);
    // All three operands are read before anything is written, so an instruction that overwrites
    // its own source, or changes a0, still works from the old values.
    const Vec a = fetch(store, regs, inputs, in, in.a_source, in.a_temp, in.a_swizzle, in.a_negate);
    const Vec b = fetch(store, regs, inputs, in, in.b_source, in.b_temp, in.b_swizzle, in.b_negate);
    const Vec c = fetch(store, regs, inputs, in, in.c_source, in.c_temp, in.c_swizzle, in.c_negate);
    Vec mac = splat(0.0f);
    switch (in.mac) {
      case 1:
      case 14:
      case 15:
        mac = a;
        break;
      case 2:
        for (int k = 0; k < 4; ++k) mac.v[k] = a.v[k] * b.v[k];
        break;
      case 3:
        for (int k = 0; k < 4; ++k) mac.v[k] = a.v[k] + c.v[k];
        break;
      case 4:
        for (int k = 0; k < 4; ++k) {
          // The product and the sum are separate steps, matching the multiply and add of vsh_run,
          // since the two runs must agree bit for bit.
          const float product = a.v[k] * b.v[k];
          mac.v[k] = product + c.v[k];
        }
        break;
      case 5:
      case 6:
      case 7: {
        // The order of the sums fixes the rounding and has to match vsh_run. With A = (1.5, -2, 3,
        // 0.5) and B = (2, 4, -1, 3): -8 + 3 - 3 = -8 for dp3, plus B's w for dph = -5, or plus
        // 1.5 for dp4 = -6.5.
        const float yy = a.v[1] * b.v[1], xx = a.v[0] * b.v[0], zz = a.v[2] * b.v[2];
        float d = yy + xx;
        d = d + zz;
        if (in.mac == 6) d = d + b.v[3];
        if (in.mac == 7) {
          const float ww = a.v[3] * b.v[3];
          d = d + ww;
        }
        mac = splat(d);
        break;
      }
      case 8:
        mac = {{1.0f, a.v[1] * b.v[1], a.v[2], b.v[3]}};
        break;
      case 9:
        // When the values are equal or one is NaN the second operand is taken, as _mm_min_ps and
        // _mm_max_ps do; this decides which sign a zero keeps.
        for (int k = 0; k < 4; ++k) mac.v[k] = a.v[k] < b.v[k] ? a.v[k] : b.v[k];
        break;
      case 10:
        for (int k = 0; k < 4; ++k) mac.v[k] = a.v[k] > b.v[k] ? a.v[k] : b.v[k];
        break;
      case 11:
        for (int k = 0; k < 4; ++k) mac.v[k] = a.v[k] < b.v[k] ? 1.0f : 0.0f;
        break;
      case 12:
        for (int k = 0; k < 4; ++k) mac.v[k] = b.v[k] <= a.v[k] ? 1.0f : 0.0f;
        break;
      case 13:
        // The bias of about 0.001 lifts values just under a whole number: 2.9999 becomes 3.0009
        // and gives 3. The result goes to a0 alone; mac stays zero.
        regs.a0 = to_int32(std::floor(a.v[0] + arl_bias));
        break;
      default:
        break;
    }
    const Vec ilu = ilu_result(in.ilu, c);
    if (in.mac != 0 && in.mac != 13 && in.mac_mask != 0)
      if (float* t = temp_target(regs, in.temp)) write_masked(t, mac, in.mac_mask);
    // With a MAC operation present, arl included, the ILU result goes to r1 whatever the temporary
    // field says. It is written after the MAC result, so it wins in lanes both write to r1.
    if (in.ilu != 0 && in.ilu_mask != 0)
      if (float* t = in.mac != 0 ? regs.r[1] : temp_target(regs, in.temp))
        write_masked(t, ilu, in.ilu_mask);
    if (in.out_mask != 0) {
      const Vec& value = in.out_ilu ? ilu : mac;
      if (in.out_kind == 1) {
        // Output 0 and temporary 12 are the same register, so a position written here can be read
        // back. Addresses above 12 are dropped.
        if (in.out_address == 0)
          write_masked(regs.pos, value, in.out_mask);
        else if (in.out_address <= 12)
          write_masked(regs.o[in.out_address], value, in.out_mask);
      } else if (store.constant_write_enable && in.out_address < kVshConstants) {
        write_masked(store.constants[in.out_address], value, in.out_mask);
      }
    }
    if (in.final) {
      std::memcpy(out[0], regs.pos, sizeof regs.pos);
      for (int k = 0; k < 4; ++k) {
        out[1][k] = clamp01(regs.o[3][k]);
        out[2][k] = clamp01(regs.o[4][k]);
      }
      std::memcpy(out[3], regs.o[5], sizeof regs.pos);
      for (int t = 0; t < 4; ++t) std::memcpy(out[4 + t], regs.o[9 + t], sizeof regs.pos);
      return 1;
    }
  }
  return 0;
}

// --- the decoded programs
// -------------------------------------------------------------------------

namespace {

constexpr size_t kDecodedLimit = 4096;  // programs kept before the cache starts again

// Turns the four mask bits into lanes of all ones or all zeros for write_vector, x first: 0xC
// gives x and y.
__m128 lane_mask(uint32_t mask) {
  const auto lane = [&](int k) { return (mask & (8u >> k)) ? -1 : 0; };
  return _mm_castsi128_ps(_mm_setr_epi32(lane(0), lane(1), lane(2), lane(3)));
}

// Resolves the register choice of fetch ahead of time. A relative constant keeps only its base,
// because a0 is known only while the program runs.
DecodedOperand decode_operand(const VshInstruction& in, uint32_t source, uint32_t temp,
                              uint32_t swizzle, uint32_t negate) {
  DecodedOperand op{};
  if (source == 1) {
    op.index = static_cast<uint16_t>(temp == 12 ? kFilePos : temp >= 13 ? 0 : temp);
  } else if (source == 2) {
    op.index = static_cast<uint16_t>(kFileInputs + in.input);
  } else {
    op.constant = 1;
    op.relative = static_cast<uint8_t>(in.relative);
    op.index = static_cast<uint16_t>(in.constant);
  }
  for (int k = 0; k < 4; ++k) op.lane[k] = static_cast<uint8_t>((swizzle >> (6 - 2 * k)) & 3);
  op.identity = swizzle == 0x1B ? 1 : 0;
  // Flipping the sign bit by exclusive or negates zeros as well; subtracting from zero would turn
  // +0 into +0.
  op.negate = negate ? _mm_set1_ps(-0.0f) : _mm_setzero_ps();
  return op;
}

int16_t temp_vector(uint32_t t) {
  if (t == 12) return kFilePos;
  return t >= 13 ? -1 : static_cast<int16_t>(t);
}

// Settles every choice that depends on the instruction words alone, so that the run only has to
// test targets for -1.
DecodedStep decode_step(const uint32_t w[4]) {
  const VshInstruction in = vsh_decode(w);
  DecodedStep st{};
  st.a = decode_operand(in, in.a_source, in.a_temp, in.a_swizzle, in.a_negate);
  st.b = decode_operand(in, in.b_source, in.b_temp, in.b_swizzle, in.b_negate);
  st.c = decode_operand(in, in.c_source, in.c_temp, in.c_swizzle, in.c_negate);
  st.mac = static_cast<uint8_t>(in.mac);
  st.ilu = static_cast<uint8_t>(in.ilu);
  st.out_ilu = static_cast<uint8_t>(in.out_ilu);
  // The operands each operation reads (the others are never fetched: a read has no effect).
  static constexpr uint8_t kMacReads[16] = {0, 1, 3, 5, 7, 3, 3, 3, 3, 3, 3, 3, 3, 1, 1, 1};
  // Add, for example, reads A and C and has the value 5; any ILU operation adds bit 2 for C.
  st.reads = static_cast<uint8_t>(kMacReads[in.mac] | (in.ilu != 0 ? 4 : 0));
  st.mac_target = in.mac != 0 && in.mac != 13 && in.mac_mask != 0 ? temp_vector(in.temp) : -1;
  st.ilu_target = -1;
  if (in.ilu != 0 && in.ilu_mask != 0) st.ilu_target = in.mac != 0 ? 1 : temp_vector(in.temp);
  st.mac_mask = lane_mask(in.mac_mask);
  st.ilu_mask = lane_mask(in.ilu_mask);
  st.out_mask = lane_mask(in.out_mask);
  st.out_target = -1;
  st.out_constant = -1;
  if (in.out_mask != 0) {
    if (in.out_kind == 1) {
      if (in.out_address <= 12)
        st.out_target =
            static_cast<int16_t>(in.out_address == 0 ? kFilePos : kFileOut + in.out_address);
    } else if (in.out_address < kVshConstants) {
      // Only the address is kept; whether the write happens is decided at run time, since the
      // enable can change without a new generation.
      st.out_constant = static_cast<int16_t>(in.out_address);
    }
  }
  return st;
}

// The program from the start slot, decoded once per program and found again by its hash.
const DecodedProgram& decoded_program(VshState& v) {
  VshStore& store = v.store;
  DecodedCache& decoded = v.decoded;
  // The usual path while a program stays loaded: no hashing and no lookup. The caller must have
  // checked the start slot, as the code below indexes the slots with it.
  if (decoded.current != nullptr && decoded.current_generation == store.generation) {
    return *decoded.current;
  }
  const VshProgramInfo& info = vsh_program_info();
  const uint32_t first = store.start_slot;
  const uint32_t* words = &store.slots[first][0];
  const size_t word_count = size_t{info.count} * 4;
  std::vector<DecodedProgram>& same_hash = decoded.programs[info.hash];
  for (const DecodedProgram& p : same_hash) {
    if (p.words.size() == word_count && std::memcmp(p.words.data(), words, word_count * 4) == 0) {
      decoded.current = &p;
      decoded.current_generation = store.generation;
      return p;
    }
  }
  // Clearing the map also destroys the list same_hash refers to, so the lookup starts afresh. With
  // the count back at zero this cannot repeat.
  if (decoded.count >= kDecodedLimit) {
    decoded.programs.clear();
    decoded.count = 0;
    decoded.current = nullptr;
    return decoded_program(v);
  }
  DecodedProgram p;
  p.hash = info.hash;
  p.words.assign(words, words + word_count);
  p.final = info.final != 0;
  p.steps.reserve(info.count);
  for (uint32_t s = 0; s < info.count; ++s) p.steps.push_back(decode_step(&words[4 * s]));
  // Growing the list may move the programs in it, which is why current is taken from the list only
  // afterwards.
  same_hash.push_back(std::move(p));
  ++decoded.count;
  decoded.current = &same_hash.back();
  decoded.current_generation = store.generation;
  return same_hash.back();
}

// Uses an unaligned load because the store's constants are plain float arrays. An index out of
// range after adding a0 reads c[0], as in fetch.
inline __m128 fetch_decoded(const float (*constants)[4], const DecodedOperand& op,
                            const float (*file)[4], int32_t a0) {
  const float* src;
  if (op.constant) {
    int64_t index = op.index;
    if (op.relative) index += a0;
    src = constants[index < 0 || index >= kVshConstants ? 0 : index];
  } else {
    src = file[op.index];
  }
  const __m128 v =
      op.identity ? _mm_loadu_ps(src)
                  : _mm_setr_ps(src[op.lane[0]], src[op.lane[1]], src[op.lane[2]], src[op.lane[3]]);
  return _mm_xor_ps(v, op.negate);
}

// Replaces the lanes set in mask and keeps the others. dst must lie on a 16-byte boundary, which
// the aligned load and store require.
inline void write_vector(float* dst, __m128 value, __m128 mask) {
  const __m128 old = _mm_load_ps(dst);
  _mm_store_ps(dst, _mm_or_ps(_mm_and_ps(mask, value), _mm_andnot_ps(mask, old)));
}

inline float lane(__m128 v, int k) {
  alignas(16) float f[4];
  _mm_store_ps(f, v);
  return f[k];
}

}  // namespace

// Runs the cached steps over the register file; results must equal those of vsh_run_interpreted
// bit for bit.
int vsh_run(const float inputs[16][4], float out[8][4]) {
  VshState& v = vsh();
  VshStore& store = v.store;
  // A start slot past the store has no program: refused rather than read beyond the slots.
  if (store.start_slot >= kVshSlots) return 0;
  // Lists each program the first time it runs, up to 16 different ones.
  if (v.dump) {
    const uint32_t h = hash32_from_start(store);
    bool known = false;
    for (uint32_t i = 0; i < v.dumped_count; ++i) known = known || v.dumped[i] == h;
    if (!known && v.dumped_count < 16) {
      v.dumped[v.dumped_count++] = h;
      vsh_list_program(store.start_slot);
    }
  }
  const DecodedProgram& program = decoded_program(v);
  float (*const constants)[4] = store.constants;
  const bool constant_writes = store.constant_write_enable != 0;
  alignas(16) float file[kFileVectors][4];
  // Clears the first 26 vectors, the temporaries, position and outputs; the inputs then fill the
  // remaining 16, so no vector is left unset.
  std::memset(file, 0, sizeof(float) * 4 * kFileInputs);
  std::memcpy(file[kFileInputs], inputs, sizeof(float) * 16 * 4);
  for (uint32_t o : {3u, 4u, 9u, 10u, 11u, 12u}) file[kFileOut + o][3] = 1.0f;
  int32_t a0 = 0;
  const float arl_bias = word_as_float(0x3A83126F);
  const __m128 one = _mm_set1_ps(1.0f);
  for (const DecodedStep& st : program.steps) {
    const __m128 a = (st.reads & 1) ? fetch_decoded(constants, st.a, file, a0) : _mm_setzero_ps();
    const __m128 b = (st.reads & 2) ? fetch_decoded(constants, st.b, file, a0) : _mm_setzero_ps();
    const __m128 c = (st.reads & 4) ? fetch_decoded(constants, st.c, file, a0) : _mm_setzero_ps();
    __m128 mac = _mm_setzero_ps();
    switch (st.mac) {
      case 1:
      case 14:
      case 15:
        mac = a;
        break;
      case 2:
        mac = _mm_mul_ps(a, b);
        break;
      case 3:
        mac = _mm_add_ps(a, c);
        break;
      case 4:
        mac = _mm_add_ps(_mm_mul_ps(a, b), c);
        break;
      case 5:
      case 6:
      case 7: {
        // ((y + x) + z), then w's term, each sum rounded as the scalar steps round it.
        const __m128 p = _mm_mul_ps(a, b);
        // The shuffles bring y, z and w into the lowest lane, where the sums are made; the last
        // one spreads the sum to all four.
        __m128 d = _mm_add_ss(_mm_shuffle_ps(p, p, 0x55), p);
        d = _mm_add_ss(d, _mm_shuffle_ps(p, p, 0xAA));
        if (st.mac == 6) d = _mm_add_ss(d, _mm_shuffle_ps(b, b, 0xFF));
        if (st.mac == 7) d = _mm_add_ss(d, _mm_shuffle_ps(p, p, 0xFF));
        mac = _mm_shuffle_ps(d, d, 0);
        break;
      }
      case 8:
        mac = _mm_setr_ps(1.0f, lane(a, 1) * lane(b, 1), lane(a, 2), lane(b, 3));
        break;
      case 9:
        mac = _mm_min_ps(a, b);  // a < b ? a : b, lane by lane
        break;
      case 10:
        mac = _mm_max_ps(a, b);  // a > b ? a : b
        break;
      case 11:
        // The comparison gives all ones or zeros per lane, and masking the bits of 1.0 with it
        // leaves exactly 1 or 0.
        mac = _mm_and_ps(_mm_cmplt_ps(a, b), one);
        break;
      case 12:
        mac = _mm_and_ps(_mm_cmple_ps(b, a), one);
        break;
      case 13:
        a0 = to_int32(std::floor(_mm_cvtss_f32(a) + arl_bias));
        break;
      default:
        break;
    }
    __m128 ilu = _mm_setzero_ps();
    if (st.ilu != 0) {
      Vec cv;
      _mm_storeu_ps(cv.v, c);
      // Calls the same scalar routine as the interpreter, so the edge values cannot differ between
      // the two runs.
      ilu = _mm_loadu_ps(ilu_result(st.ilu, cv).v);
    }
    if (st.mac_target >= 0) write_vector(file[st.mac_target], mac, st.mac_mask);
    if (st.ilu_target >= 0) write_vector(file[st.ilu_target], ilu, st.ilu_mask);
    const __m128 value = st.out_ilu ? ilu : mac;
    if (st.out_target >= 0) {
      write_vector(file[st.out_target], value, st.out_mask);
    } else if (st.out_constant >= 0 && constant_writes) {
      // The constants may not be 16-byte aligned, so the masked write is done on an aligned copy.
      // Later steps and later vertices see the new value.
      float* dst = constants[st.out_constant];
      alignas(16) float old[4];
      std::memcpy(old, dst, sizeof old);
      write_vector(old, value, st.out_mask);
      std::memcpy(dst, old, sizeof old);
    }
  }
  // Constants the steps have written stay changed even when the run fails here; only the output
  // record is left untouched.
  if (!program.final) return 0;
  std::memcpy(out[0], file[kFilePos], sizeof(float) * 4);
  for (int k = 0; k < 4; ++k) {
    out[1][k] = clamp01(file[kFileOut + 3][k]);
    out[2][k] = clamp01(file[kFileOut + 4][k]);
  }
  // Record entry 3 comes from o5, and entries 4 to 7 from o9 to o12.
  std::memcpy(out[3], file[kFileOut + 5], sizeof(float) * 4);
  for (int t = 0; t < 4; ++t) std::memcpy(out[4 + t], file[kFileOut + 9 + t], sizeof(float) * 4);
  return 1;
}

// Prints all operand fields, including those the operation does not read. A slot past the store
// prints the heading only.
void vsh_list_program(uint32_t slot) {
  VshStore& store = vsh().store;
  std::fprintf(stderr, "  [VSH] program at slot %u:\n", slot);
  for (uint32_t s = slot; s < kVshSlots; ++s) {
    const VshInstruction in = vsh_decode(store.slots[s]);
    char a[48], b[48], c[48];
    operand_text(a, sizeof a, in, in.a_source, in.a_temp, in.a_swizzle, in.a_negate);
    operand_text(b, sizeof b, in, in.b_source, in.b_temp, in.b_swizzle, in.b_negate);
    operand_text(c, sizeof c, in, in.c_source, in.c_temp, in.c_swizzle, in.c_negate);
    std::fprintf(stderr, "  [VSH] %3u %-4s %-4s A=%s B=%s C=%s  R%u mac%X ilu%X out%s%u m%X%s%s\n",
                 s, kMacNames[in.mac], kIluNames[in.ilu], a, b, c, in.temp, in.mac_mask,
                 in.ilu_mask, in.out_kind ? "o" : "c", in.out_address, in.out_mask,
                 in.out_ilu ? " ilu" : " mac", in.final ? " FINAL" : "");
    if (in.final) break;
  }
}
