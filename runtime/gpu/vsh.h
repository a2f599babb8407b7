// The vertex-program store and interpreter: 136 program slots of four words, 192 constants, the
// upload pointers the methods drive, the program information the back end keys its shader cache
// on, a listing for diagnosis, and a software run of the program on one vertex. Device thread
// only. No Windows header.
#pragma once

#include <cstdint>

inline constexpr uint32_t kVshSlots = 136;
inline constexpr uint32_t kVshConstants = 192;

struct VshProgramInfo {
  int32_t first;  // the start slot, or -1 when there are no instructions
  uint32_t count;
  uint32_t input_mask;
  uint64_t hash;
  uint32_t final;
  uint32_t writes_constants;
};

// The fields of one instruction (four words), as the interpreter and the Direct3D 11 back end's
// shader translation read them.
struct VshInstruction {
  uint32_t a_swizzle, a_negate, input, constant, mac, ilu;
  uint32_t a_source, a_temp, b_source, b_temp, b_swizzle, b_negate;
  uint32_t c_source, c_temp, c_swizzle, c_negate;
  uint32_t final, relative, out_ilu, out_address, out_kind, out_mask, ilu_mask, temp, mac_mask;
};

VshInstruction vsh_decode(const uint32_t w[4]);

// Method handlers.
void vsh_program_upload(uint32_t word);
void vsh_program_load(uint32_t slot);
void vsh_program_start(uint32_t slot);
void vsh_set_cxt_write(uint32_t value);
void vsh_constant_load(uint32_t index);
void vsh_constant_upload(uint32_t word);
void vsh_constant_set_component(uint32_t index, uint32_t component, uint32_t word);

// Readers.
float* vsh_constant_ptr(uint32_t index);
const VshProgramInfo& vsh_program_info();
const uint32_t* vsh_slot_words(uint32_t slot);  // null at 136 and beyond
// Runs the program from the start slot on one vertex: 16 input vectors; the output record is
// position, oD0, oD1 (limited to [0, 1]), fog, oT0..oT3. 1 when a FINAL instruction was reached.
// The program is decoded once (found again by its hash while the store holds it) and run from
// its decoded form.
int vsh_run(const float inputs[16][4], float out[8][4]);
// The same run decoding every instruction as it goes: the reference the decoded form must match
// bit for bit (tests).
int vsh_run_interpreted(const float inputs[16][4], float out[8][4]);
// Logs the listing from a slot up to its FINAL instruction.
void vsh_list_program(uint32_t slot);
// 1 when the device was made with RECOMP_VSH_DUMP.
int vsh_dump_enabled();
