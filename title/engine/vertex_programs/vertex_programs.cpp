// The start-up routine that creates every vertex program of the renderer.
#include "title/engine/vertex_programs/vertex_programs.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/renderer/vertex_program_set.h"
#include "title/platform/gfx_buffers.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_vertex_programs.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/platform.h"

namespace {

// The ten declarations D1 to D10, one after another in the frame (D8 and D9 hold the same words
// in arrays of their own).
constexpr uint32_t kDeclarationWords[] = {
    // D1: no input
    0xFFFFFFFF,
    // D2
    0x20000000, 0x40320000, 0x40160001, 0x40220003, 0x20000001, 0x40400002, 0x20000002,
    0x40400005, 0x40420004, 0xFFFFFFFF,
    // D3
    0x20000000, 0x40320000, 0x40160001, 0x40220003, 0x20000001, 0x40400002, 0x20000002,
    0x40400005, 0x20000003, 0x40420006, 0x20000004, 0x40420007, 0x20000005, 0x40420008,
    0x20000006, 0x40420009, 0x20000007, 0x4042000A, 0x20000008, 0x4042000B, 0x20000009,
    0x4042000C, 0x2000000A, 0x4042000D, 0xFFFFFFFF,
    // D4
    0x20000000, 0x40320000, 0x40400002, 0xFFFFFFFF,
    // D5
    0x20000000, 0x40320000, 0x20000002, 0x40400005, 0xFFFFFFFF,
    // D6
    0x20000000, 0x40320000, 0x40400002, 0x40220003, 0xFFFFFFFF,
    // D7
    0x20000000, 0x40420000, 0x40400002, 0x40220003, 0xFFFFFFFF,
    // D8
    0x20000000, 0x40320000, 0x40160001, 0x40400002, 0x40220003, 0xFFFFFFFF,
    // D9
    0x20000000, 0x40320000, 0x40160001, 0x40400002, 0x40220003, 0xFFFFFFFF,
    // D10
    0x20000000, 0x40320000, 0x40400002, 0x40220003, 0x40220004, 0x40220005, 0xFFFFFFFF,
};
// Words per declaration, the end word included. They add up to 74, which at 4 bytes each gives the
// 296 of kVectors. The assertion below checks only that total, not how the words are split.
constexpr uint32_t kDeclarationLengths[VertexProgramFrame::kDeclarationCount] = {1, 10, 25, 4, 5,
                                                                                 5, 5, 6, 6, 7};
static_assert(sizeof(kDeclarationWords) == VertexProgramFrame::kVectors);

// The first entries of the attribute tables: {table, register, stream, offset, format}.
struct InitialAttribute {
  uint32_t table;
  uint32_t reg;
  uint32_t stream;
  uint32_t offset;
  uint32_t format;
};
// Table 5 is absent, so its row keeps whatever it held, as do the rows from 9 on.
constexpr uint32_t kInitialTables[] = {0, 1, 2, 3, 4, 6, 7, 8};
// Each line names its own table and register, so the order within a table has no effect. Table 1
// pairs with D2: stream 2 carries register 5 at offset 0 and register 4 at offset 4.
constexpr InitialAttribute kInitialAttributes[] = {
    {0, 0, 0, 0, 0x32},  {0, 1, 0, 12, 0x16}, {0, 2, 1, 0, 0x40},  {0, 3, 0, 16, 0x22},
    {1, 0, 0, 0, 0x32},  {1, 1, 0, 12, 0x16}, {1, 2, 1, 0, 0x40},  {1, 3, 0, 16, 0x22},
    {1, 4, 2, 4, 0x42},  {1, 5, 2, 0, 0x40},  {2, 0, 0, 0, 0x32},  {2, 1, 0, 12, 0x16},
    {2, 2, 1, 0, 0x40},  {2, 3, 0, 16, 0x22}, {2, 4, 2, 4, 0x42},  {2, 5, 2, 0, 0x40},
    {3, 0, 0, 0, 0x32},  {3, 1, 0, 12, 0x16}, {3, 5, 0, 16, 0x40}, {3, 3, 0, 20, 0x22},
    {4, 0, 0, 0, 0x32},  {4, 5, 0, 12, 0x40}, {6, 0, 0, 0, 0x32},  {6, 5, 0, 12, 0x40},
    {6, 3, 0, 16, 0x22}, {7, 0, 0, 0, 0x32},  {7, 1, 0, 12, 0x16}, {7, 5, 0, 16, 0x40},
    {7, 3, 0, 20, 0x22}, {8, 0, 0, 0, 0x32},  {8, 5, 2, 0, 0x40},
};

// The selection entry of each special slot, in slot order, and the flag of entries 3 to 19
// (1: the program is loaded into the library's program store rather than selected).
constexpr uint32_t kSelectionOfSlot[VertexProgramCreation::kSpecialCount] = {
    3, 4, 5, 6, 7, 8, 9, 10, 16, 11, 12, 13, 15, 14, 18, 17, 19};
constexpr uint32_t kFirstFlaggedEntry = 3;
// Indexed by entry minus 3, not by slot. Slot 8, for instance, goes to entry 16, whose flag is
// element 13, a 1, while element 8 belongs to entry 11 and is 0.
constexpr uint8_t kSelectionFlags[VertexProgramCreation::kSpecialCount] = {
    0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1};

// The calls of the three constant loads return this far into the routine.
constexpr uint32_t kConstantReturnA = 0x36E3;
constexpr uint32_t kConstantReturnB = 0x3738;
constexpr uint32_t kConstantReturnC = 0x3775;

uint32_t attribute_entry(uint32_t self, uint32_t table, uint32_t reg) {
  return self + VertexProgramSet::kAttributeRows + table * VertexProgramSet::kRowSize +
         reg * VertexAttributeFormat::kSize;
}

// The library call takes its arguments in ECX and EDX, not on the stack. vector is a guest
// address, so the four words must already be stored there; ret is the guest return address the
// call is given.
void load_start_constant(GuestContext& c, uint32_t ret, uint32_t reg, uint32_t vector) {
  c.g_ecx = reg;
  c.g_edx = vector;
  c.icall(ret, guest_addr::Gfx_SetVertexShaderConstant4);
}

}  // namespace

// Runs once at renderer start-up with the global VertexProgramSet as this. No creation result is
// read: a failed creation leaves its slot as it was.
GUEST_FUNCTION(0x227180, CreateVertexPrograms) {
  // Copied out of ECX at once, because the library calls below are free to overwrite that
  // register.
  uint32_t self = c.g_ecx;
  c.push(c.g_ebx);
  c.push(c.g_ebp);
  c.push(c.g_esi);
  c.push(c.g_edi);
  {
    // The frame lives until the closing brace, so it is off the guest stack again before the four
    // saved registers are popped.
    GuestLocal frame(c, VertexProgramFrame::kSize);

    uint32_t declarations[VertexProgramFrame::kDeclarationCount];
    uint32_t at = frame.addr();
    uint32_t word = 0;
    // word runs on through the flat table while at advances 4 bytes per word. D1 takes one word,
    // so D2 starts at frame + 4, D3 at frame + 44 and D4 at frame + 144; the end lands on
    // kVectors.
    for (uint32_t d = 0; d < VertexProgramFrame::kDeclarationCount; ++d) {
      declarations[d] = at;
      for (uint32_t k = 0; k < kDeclarationLengths[d]; ++k, ++word, at += 4) {
        st32(at, kDeclarationWords[word]);
      }
    }

    for (uint32_t table : kInitialTables) {
      uint32_t first = attribute_entry(self, table, 0);
      // Zero is not the format of an unused register, so clearing the row is followed by a pass
      // that writes kFormatNone into each entry.
      guest_fill(first, 0, VertexProgramSet::kRowSize);
      for (uint32_t reg = 0; reg < VertexAttributeFormat::kPerTable; ++reg) {
        st32(attribute_entry(self, table, reg) + VertexAttributeFormat::kFormat,
             VertexAttributeFormat::kFormatNone);
      }
    }
    // Has to come after the reset above, which would otherwise wipe these entries; registers not
    // listed keep kFormatNone.
    for (const InitialAttribute& a : kInitialAttributes) {
      uint32_t entry = attribute_entry(self, a.table, a.reg);
      st32(entry + VertexAttributeFormat::kStream, a.stream);
      st32(entry + VertexAttributeFormat::kOffset, a.offset);
      st32(entry + VertexAttributeFormat::kFormat, a.format);
      st8(entry + VertexAttributeFormat::kTessellationType, 0);
      st8(entry + VertexAttributeFormat::kTessellationSource, 0);
    }

    // n counts from 1, as vertex_program_creation expects. The library writes each handle straight
    // into the slot whose address is passed. Creation 19, for example, uses D3, the block 45 steps
    // (360 bytes) in and the slot at byte 4.
    for (uint32_t n = 1; n <= VertexProgramCreation::kCount; ++n) {
      VertexProgramCreationRow row = vertex_program_creation(n);
      c.icall_std(site.entry + row.return_offset, guest_addr::Gfx_CreateVertexShader,
                  declarations[row.declaration],
                  guest_data::VertexProgramMicrocode +
                      row.microcode_steps * VertexProgramCreation::kMicrocodeStep,
                  self + row.slot, 0u);
    }

    uint32_t va = frame + VertexProgramFrame::kVectors;
    uint32_t vb = va + VertexProgramFrame::kVectorSize;
    uint32_t vc = vb + VertexProgramFrame::kVectorSize;
    st32(va + Vec4::kX, 0);
    // Moved as words, so the bit patterns arrive unchanged, without a float conversion.
    st32(va + Vec4::kY, ld32(guest_data::FloatOne));
    st32(va + Vec4::kZ, ld32(guest_data::Float_33ABF4));
    st32(va + Vec4::kW, ld32(guest_data::Float_2F61A4));
    load_start_constant(c, site.entry + kConstantReturnA, VertexProgramStartConstant::kRegisterA,
                        va);
    st32(vb + Vec4::kX, ld32(guest_data::FloatHalf));
    st32(vb + Vec4::kY, ld32(guest_data::FloatQuarter));
    st32(vb + Vec4::kZ, ld32(guest_data::FloatTwo));
    st32(vb + Vec4::kW, ld32(guest_data::Float_2F1A24));
    load_start_constant(c, site.entry + kConstantReturnB, VertexProgramStartConstant::kRegisterB,
                        vb);
    uint32_t one = ld32(guest_data::FloatOne);
    st32(vc + Vec4::kX, one);
    st32(vc + Vec4::kY, one);
    st32(vc + Vec4::kZ, one);
    st32(vc + Vec4::kW, one);
    load_start_constant(c, site.entry + kConstantReturnC, VertexProgramStartConstant::kRegisterC,
                        vc);
  }

  uint32_t handle = 0;
  // Runs after the creations because it copies the handles out of the slots they filled. Slot
  // order differs from creation order near the end: creation 16 fills slot 14, which goes to entry
  // 18, and creation 15 fills slot 15, which goes to entry 17.
  for (uint32_t s = 0; s < VertexProgramCreation::kSpecialCount; ++s) {
    handle = ld32(self + VertexProgramSet::kSpecialSlots + 4 * s);
    st32(self + VertexProgramSet::kSpecialPrograms + 4 * kSelectionOfSlot[s], handle);
  }
  for (uint32_t k = 0; k < VertexProgramCreation::kSpecialCount; ++k) {
    st8(self + VertexProgramSet::kSpecialIsProgram + kFirstFlaggedEntry + k, kSelectionFlags[k]);
  }
  st32(self + VertexProgramSet::kCurrentSpecial, VertexProgramSet::kNone);
  // handle still holds the word of the last special slot, the one copied to entry 19.
  c.g_eax = handle;
  c.g_edi = c.pop();
  c.g_esi = c.pop();
  c.g_ebp = c.pop();
  c.g_ebx = c.pop();
  c.ret(0);
}
