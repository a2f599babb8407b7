/*
 * Runs CreateVertexPrograms in guest memory against two fake library functions and checks what it
 * passes, stores and leaves alone. The fixture fills the vertex program set with a marker byte,
 * gives the source constants distinct values and lets each fake record its arguments, numbered by
 * one shared counter. Each test calls run() once and then reads the recorded calls or the set's
 * words in guest memory. Declarations and vectors are copied during the calls because they sit in
 * the routine's stack frame. A test that wants creations to fail must set fail_ before run().
 */
#include "title/engine/vertex_programs/vertex_programs.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/renderer/vertex_program_set.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_vertex_programs.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/platform.h"

namespace vertex_programs_test {

constexpr uint32_t kSet = guest_data::VertexProgramSet;
constexpr uint32_t kMicrocode = guest_data::VertexProgramMicrocode;

// The declarations as the graphics library reads them, by name.
const std::vector<std::vector<uint32_t>> kDecl = {
    {0xFFFFFFFF},
    {0x20000000, 0x40320000, 0x40160001, 0x40220003, 0x20000001, 0x40400002, 0x20000002,
     0x40400005, 0x40420004, 0xFFFFFFFF},
    {0x20000000, 0x40320000, 0x40160001, 0x40220003, 0x20000001, 0x40400002, 0x20000002,
     0x40400005, 0x20000003, 0x40420006, 0x20000004, 0x40420007, 0x20000005, 0x40420008,
     0x20000006, 0x40420009, 0x20000007, 0x4042000A, 0x20000008, 0x4042000B, 0x20000009,
     0x4042000C, 0x2000000A, 0x4042000D, 0xFFFFFFFF},
    {0x20000000, 0x40320000, 0x40400002, 0xFFFFFFFF},
    {0x20000000, 0x40320000, 0x20000002, 0x40400005, 0xFFFFFFFF},
    {0x20000000, 0x40320000, 0x40400002, 0x40220003, 0xFFFFFFFF},
    {0x20000000, 0x40420000, 0x40400002, 0x40220003, 0xFFFFFFFF},
    {0x20000000, 0x40320000, 0x40160001, 0x40400002, 0x40220003, 0xFFFFFFFF},
    {0x20000000, 0x40320000, 0x40160001, 0x40400002, 0x40220003, 0xFFFFFFFF},
    {0x20000000, 0x40320000, 0x40400002, 0x40220003, 0x40220004, 0x40220005, 0xFFFFFFFF},
};

// One call of the creation fake: decl_addr, microcode, slot and usage are its four arguments in
// order, and esp is the stack pointer at the call.
struct Creation {
  uint32_t ret, decl_addr, microcode, slot, usage, esp;
  std::vector<uint32_t> decl;  // the words read at the call, to the end word
  size_t order;                // position among all fake calls
};

struct ConstantLoad {
  uint32_t ret, reg, vector;
  uint32_t words[4];
  size_t order;
};

// Gives each creation a handle of its own, none equal to the marker word: creation 1 gets
// 0x01000101 and creation 529 gets 0x01021101.
uint32_t handle_of(uint32_t n) { return 0x01000001u + 0x100u * n; }

// The sizes 256 and 16 are written out, so a change to the layout's row or entry size fails here
// instead of moving both sides together.
uint32_t attribute_at(uint32_t table, uint32_t reg) {
  return kSet + VertexProgramSet::kAttributeRows + 256 * table + 16 * reg;
}

class VertexProgramsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::Float_33ABF4, 3.5f);
    stf32(guest_data::Float_2F61A4, -7.25f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatQuarter, 0.25f);
    stf32(guest_data::FloatTwo, 2.0f);
    st32(guest_data::Float_2F1A24, 0x7FC00123u);  // a NaN pattern: copied bit for bit
    // Everything of the set the routine does not own holds a marker.
    guest_fill(kSet, 0xAB, VertexProgramSet::kStreams + 16 * 16);
    create_ = &fake(guest_addr::Gfx_CreateVertexShader, "Gfx_CreateVertexShader")
                   .pops(16)
                   .does([this](GuestContext& g, const FakeCall& k) {
                     Creation cr{k.ret, k.args[0], k.args[1], k.args[2], k.args[3], k.esp, {},
                                 order_++};
                     // Reads up to the end word; the limit stops the loop after 41 words when no
                     // end word turns up, and the longest declaration has 25.
                     for (uint32_t a = k.args[0];; a += 4) {
                       cr.decl.push_back(ld32(a));
                       if (ld32(a) == 0xFFFFFFFF || cr.decl.size() > 40) break;
                     }
                     creations_.push_back(cr);
                     // On failure the slot is not written, so its marker stays visible.
                     if (fail_) {
                       g.g_eax = VertexProgramCreation::kFailed;
                     } else {
                       st32(k.args[2], handle_of(static_cast<uint32_t>(creations_.size())));
                       g.g_eax = 0;
                     }
                   });
    fake(guest_addr::Gfx_SetVertexShaderConstant4, "Gfx_SetVertexShaderConstant4")
        .does([this](GuestContext& g, const FakeCall& k) {
          ConstantLoad l{k.ret, g.g_ecx, g.g_edx, {}, order_++};
          for (int i = 0; i < 4; ++i) l.words[i] = ld32(g.g_edx + 4 * i);
          loads_.push_back(l);
          // Junk in the three registers shows whether the routine keeps its own copy of the set's
          // address across the loads: the selection table is written after them.
          g.g_eax = 0x5555;
          g.g_ecx = 0x6666;
          g.g_edx = 0x7777;
        });
  }

  // Gives the four callee-saved registers known values, then checks that they and the stack
  // pointer come back. Answers the bytes of arguments the routine popped.
  uint32_t run() {
    c.g_ebx = 0x11;
    c.g_ebp = 0x22;
    c.g_esi = 0x33;
    c.g_edi = 0x44;
    uint32_t esp = c.g_esp;
    uint32_t popped = call_this(CreateVertexPrograms, kSet);
    EXPECT_EQ(c.g_esp, esp);
    EXPECT_EQ(c.g_ebx, 0x11u);
    EXPECT_EQ(c.g_ebp, 0x22u);
    EXPECT_EQ(c.g_esi, 0x33u);
    EXPECT_EQ(c.g_edi, 0x44u);
    return popped;
  }

  // Which declaration D1..D10 a creation passed, by its words (D8 and D9 alike: 8).
  int decl_number(const Creation& cr) {
    for (size_t d = 0; d < kDecl.size(); ++d)
      if (cr.decl == kDecl[d]) return static_cast<int>(d) + 1;
    return 0;
  }

  FakeGuestFunction* create_ = nullptr;
  std::vector<Creation> creations_;
  std::vector<ConstantLoad> loads_;
  size_t order_ = 0;
  bool fail_ = false;
};

// Spot checks against literal values. Blocks can be shared: creations 6 and 7 use the one at
// 0x8F660 with D5 and D3, and 4 and 10 the one at 0x8F570. Creations 15 and 16 fill their slots in
// swapped order, 2116 before 2112.
TEST_F(VertexProgramsTest, TellingRowsOfTheTable) {
  EXPECT_EQ(run(), 0u);
  ASSERT_EQ(creations_.size(), 529u);
  struct Row {
    uint32_t n, ret;
    int decl;
    uint32_t microcode, slot;  // microcode: offset from the first main block
  };
  const Row rows[] = {
      {1, 0x2278f1, 8, 0x8F3A0, 2056},   {2, 0x22790b, 4, 0x8F4C8, 2060},
      {4, 0x22793f, 6, 0x8F570, 2068},   {5, 0x227959, 8, 0x8F5D8, 2072},
      {6, 0x227973, 5, 0x8F660, 2076},   {7, 0x22798a, 3, 0x8F660, 2080},
      {9, 0x2279b8, 2, 0x8FA78, 2088},   {10, 0x2279d2, 10, 0x8F570, 2092},
      {11, 0x2279ec, 7, 0x8FCB0, 2096},  {13, 0x227a1a, 3, 0x900E8, 2104},
      {14, 0x227a31, 1, 0x8FFB0, 2108},  {15, 0x227a48, 1, 0x903E0, 2116},
      {16, 0x227a5f, 3, 0x904B8, 2112},  {17, 0x227a76, 1, 0x90740, 2120},
      {18, 0x227a87, 1, 0x0, 0},     {19, 0x227a9b, 3, 0x168, 4},
      {20, 0x227aaf, 2, 0x350, 8},     {21, 0x227ac3, 3, 0x608, 12},
      {529, 0x22a813, 3, 0x8EC08, 2044},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE("creation " + std::to_string(r.n));
    const Creation& cr = creations_[r.n - 1];
    EXPECT_EQ(cr.ret, r.ret);
    EXPECT_EQ(decl_number(cr), r.decl);
    EXPECT_EQ(cr.microcode, kMicrocode + r.microcode);
    EXPECT_EQ(cr.slot, kSet + r.slot);
    EXPECT_EQ(cr.usage, 0u);
  }
  // D8 and D9 are separate arrays with the same words.
  EXPECT_NE(creations_[0].decl_addr, creations_[4].decl_addr);
}

TEST_F(VertexProgramsTest, EveryCreationInOrder) {
  run();
  ASSERT_EQ(creations_.size(), 529u);
  int per_decl[11] = {};
  // The same stack pointer at each call means no creation leaves arguments behind.
  const uint32_t frame_esp = creations_[0].esp;
  for (uint32_t n = 1; n <= 529; ++n) {
    const Creation& cr = creations_[n - 1];
    SCOPED_TRACE("creation " + std::to_string(n));
    ++per_decl[decl_number(cr)];
    EXPECT_EQ(cr.esp, frame_esp);
    EXPECT_EQ(cr.usage, 0u);
    // Creation 1 has no predecessor to measure from. The spacing of return addresses varies:
    // 0x22790b - 0x2278f1 is 26 for creation 2, and 0x227a87 - 0x227a76 is 17 for creation 18.
    if (n >= 2) {
      uint32_t step = cr.ret - creations_[n - 2].ret;
      uint32_t want = (n <= 6 || n == 10 || n == 11) ? 26 : n == 18 ? 17 : (n >= 19 && n <= 49) ? 20 : 23;
      EXPECT_EQ(step, want);
    }
    if (n >= 18) {
      // p counts the main programs from 0. Their declarations repeat D1, D3, D2, D3, so the last
      // one, p = 511, has remainder 3, takes D3 and fills the slot at byte 2044.
      uint32_t p = n - 18;
      const int by_mod[4] = {1, 3, 2, 3};
      EXPECT_EQ(decl_number(cr), by_mod[p % 4]);
      EXPECT_EQ(cr.slot, kSet + 4 * p);
      // Creation 18 is left out because the block before it belongs to a special program, above
      // the main ones. Consecutive main blocks run upwards: 0x168 to 0x350 is 488 bytes, and 488 %
      // 16 is 8.
      if (n >= 19) {
        uint32_t gap = cr.microcode - creations_[n - 2].microcode;
        EXPECT_GE(gap, 360u);
        EXPECT_LE(gap, 1944u);
        EXPECT_EQ(gap % 16, 8u);
      }
      EXPECT_LT(cr.microcode, kMicrocode + 0x8F3A0);  // below the special blocks
    }
  }
  // The 512 main programs give 128 of D1, 128 of D2 and 256 of D3; the special programs add 3 to
  // each. Counter 9 stays 0 because decl_number answers 8 for D9.
  EXPECT_EQ(per_decl[0], 0);
  EXPECT_EQ(per_decl[1], 131);
  EXPECT_EQ(per_decl[2], 131);
  EXPECT_EQ(per_decl[3], 259);
  EXPECT_EQ(per_decl[4], 2);
  EXPECT_EQ(per_decl[5], 1);
  EXPECT_EQ(per_decl[6], 1);
  EXPECT_EQ(per_decl[7], 1);
  EXPECT_EQ(per_decl[8], 2);  // D8 and D9
  EXPECT_EQ(per_decl[10], 1);
}

TEST_F(VertexProgramsTest, AttributeTablesGetTheirFirstContents) {
  run();
  struct Entry {
    uint32_t table, reg, stream, offset, format;
  };
  const Entry set[] = {
      {0, 0, 0, 0, 0x32},  {0, 1, 0, 12, 0x16}, {0, 2, 1, 0, 0x40},  {0, 3, 0, 16, 0x22},
      {1, 0, 0, 0, 0x32},  {1, 1, 0, 12, 0x16}, {1, 2, 1, 0, 0x40},  {1, 3, 0, 16, 0x22},
      {1, 4, 2, 4, 0x42},  {1, 5, 2, 0, 0x40},  {2, 0, 0, 0, 0x32},  {2, 1, 0, 12, 0x16},
      {2, 2, 1, 0, 0x40},  {2, 3, 0, 16, 0x22}, {2, 4, 2, 4, 0x42},  {2, 5, 2, 0, 0x40},
      {3, 0, 0, 0, 0x32},  {3, 1, 0, 12, 0x16}, {3, 5, 0, 16, 0x40}, {3, 3, 0, 20, 0x22},
      {4, 0, 0, 0, 0x32},  {4, 5, 0, 12, 0x40}, {6, 0, 0, 0, 0x32},  {6, 5, 0, 12, 0x40},
      {6, 3, 0, 16, 0x22}, {7, 0, 0, 0, 0x32},  {7, 1, 0, 12, 0x16}, {7, 5, 0, 16, 0x40},
      {7, 3, 0, 20, 0x22}, {8, 0, 0, 0, 0x32},  {8, 5, 2, 0, 0x40},
  };
  for (uint32_t table : {0u, 1u, 2u, 3u, 4u, 6u, 7u, 8u}) {
    for (uint32_t reg = 0; reg < 16; ++reg) {
      SCOPED_TRACE("table " + std::to_string(table) + " v" + std::to_string(reg));
      // What a register without a listed entry must read after the reset: stream 0, offset 0,
      // format 2 and a zero fourth word.
      uint32_t want[4] = {0, 0, 0x02, 0};
      for (const Entry& e : set)
        if (e.table == table && e.reg == reg) {
          want[0] = e.stream;
          want[1] = e.offset;
          want[2] = e.format;
        }
      uint32_t a = attribute_at(table, reg);
      for (int w = 0; w < 4; ++w) EXPECT_EQ(ld32(a + 4 * w), want[w]);
    }
  }
  // Tables outside the eight keep the marker, here in the format word of register 7.
  for (uint32_t table : {5u, 9u, 12u, 19u}) EXPECT_EQ(ld32(attribute_at(table, 7) + 8), 0xABABABABu);
  EXPECT_EQ(ld32(attribute_at(19, 15) + 12), 0xABABABABu);
  EXPECT_EQ(ld32(kSet + VertexProgramSet::kFeatureMask), 0xABABABABu);
  EXPECT_EQ(ld32(kSet + VertexProgramSet::kLoadedMask), 0xABABABABu);
  EXPECT_EQ(ld32(kSet + VertexProgramSet::kStreams), 0xABABABABu);
  EXPECT_EQ(ld32(kSet + VertexProgramSet::kStreams + 16 * 16 - 4), 0xABABABABu);
}

TEST_F(VertexProgramsTest, ThreeConstantLoadsAfterTheLastCreation) {
  run();
  ASSERT_EQ(loads_.size(), 3u);
  // The counter starts at 0, so the 529 creations hold 0 to 528 and the first load comes straight
  // after them.
  EXPECT_EQ(loads_[0].order, 529u);
  const uint32_t regs[3] = {104, 126, 170};
  const uint32_t rets[3] = {0x22a863, 0x22a8b8, 0x22a8f5};
  // Compared as raw words, because a NaN never equals itself as a float.
  const uint32_t words[3][4] = {
      {0, bits(1.0f), bits(3.5f), bits(-7.25f)},
      {bits(0.5f), bits(0.25f), bits(2.0f), 0x7FC00123u},
      {bits(1.0f), bits(1.0f), bits(1.0f), bits(1.0f)},
  };
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(loads_[i].reg, regs[i]);
    EXPECT_EQ(loads_[i].ret, rets[i]);
    for (int w = 0; w < 4; ++w) EXPECT_EQ(loads_[i].words[w], words[i][w]);
  }
}

TEST_F(VertexProgramsTest, SelectionTableTakesTheSpecialHandles) {
  st32(kSet + VertexProgramSet::kCurrentSpecial, 5);
  run();
  // creation -> selection entry, flag
  const uint32_t entry_of[18] = {0, 3, 4, 5, 6, 7, 8, 9, 10, 16, 11, 12, 13, 15, 14, 17, 18, 19};
  const uint8_t flag_of[18] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1};
  for (uint32_t n = 1; n <= 17; ++n) {
    SCOPED_TRACE("creation " + std::to_string(n));
    EXPECT_EQ(ld32(kSet + VertexProgramSet::kSpecialPrograms + 4 * entry_of[n]), handle_of(n));
    EXPECT_EQ(ld8(kSet + VertexProgramSet::kSpecialIsProgram + entry_of[n]), flag_of[n]);
  }
  EXPECT_EQ(ld32(kSet + 2112), handle_of(16));
  EXPECT_EQ(ld32(kSet + 2116), handle_of(15));
  for (uint32_t e = 0; e < 3; ++e) {
    EXPECT_EQ(ld32(kSet + VertexProgramSet::kSpecialPrograms + 4 * e), 0xABABABABu);
    EXPECT_EQ(ld8(kSet + VertexProgramSet::kSpecialIsProgram + e), 0xABu);
  }
  EXPECT_EQ(ld32(kSet + VertexProgramSet::kCurrentSpecial), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kSet + 4 * 511), handle_of(529));
}

// The routine ignores the out-of-memory answer, so the constant loads, the copies and the final
// reset take place all the same.
TEST_F(VertexProgramsTest, FailedCreationsLeaveSlotsAndStillRunEverything) {
  fail_ = true;
  run();
  EXPECT_EQ(creations_.size(), 529u);
  EXPECT_EQ(loads_.size(), 3u);
  EXPECT_EQ(ld32(kSet), 0xABABABABu);
  EXPECT_EQ(ld32(kSet + 4 * 511), 0xABABABABu);
  EXPECT_EQ(ld32(kSet + VertexProgramSet::kSpecialSlots), 0xABABABABu);
  // The copies carry the old slot words.
  EXPECT_EQ(ld32(kSet + VertexProgramSet::kSpecialPrograms + 4 * 19), 0xABABABABu);
  EXPECT_EQ(ld32(kSet + VertexProgramSet::kCurrentSpecial), 0xFFFFFFFFu);
}

}  // namespace vertex_programs_test
