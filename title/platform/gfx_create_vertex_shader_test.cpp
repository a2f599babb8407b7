/*
 * Feeds Gfx_CreateVertexShader declarations and microcode blocks written into guest memory and
 * checks the program object it builds. The fixture fakes the physical allocator so that the object
 * lands at kObject, where the tests read back the instruction count, the instructions and the
 * sixteen input entries, while the handle arrives in kSlot. A test that needs another allocation
 * result changes or replaces the fake before its call.
 */
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/platform/gfx_buffers.h"
#include "title/platform/gfx_vertex_shader.h"
#include "title/symbols/platform.h"

namespace gfx_create_vertex_shader_test {

constexpr uint32_t kDeclaration = 0x520000;
constexpr uint32_t kMicrocode = 0x521000;
constexpr uint32_t kSlot = 0x522000;
constexpr uint32_t kObject = 0x600000;

// The first three words of a 16-byte input entry, in their order in memory.
struct Input {
  uint32_t stream, offset, format;
};

class GfxCreateVertexShaderTest : public GuestTest {
 protected:
  FakeGuestFunction* alloc = nullptr;
  void SetUp() override {
    GuestTest::SetUp();
    alloc = &fake(guest_addr::Xapi_AllocatePhysicalMemory, "Xapi_AllocatePhysicalMemory")
                 .pops(16)
                 .returns(kObject);
    // Fills the object's memory with a non-zero pattern, so a field the creator fails to write
    // cannot pass for a zero.
    guest_fill(kObject, 0xEE, 0x1000);
  }
  Input input(uint32_t reg) {
    uint32_t e = kObject + GfxVertexShader::kInputs + 16 * reg;
    return {ld32(e), ld32(e + 4), ld32(e + 8)};
  }
  // Checks all sixteen registers, not just those listed: a register missing from the list must
  // read as stream 0, offset 0 and format 0x02, the unused state.
  void expect_inputs(const std::vector<std::pair<uint32_t, Input>>& used) {
    for (uint32_t r = 0; r < 16; ++r) {
      Input want{0, 0, 0x02};
      for (const auto& [reg, in] : used)
        if (reg == r) want = in;
      Input got = input(r);
      EXPECT_EQ(got.stream, want.stream) << "v" << r;
      EXPECT_EQ(got.offset, want.offset) << "v" << r;
      EXPECT_EQ(got.format, want.format) << "v" << r;
      // The entry's last word is cleared for used and unused registers alike.
      EXPECT_EQ(ld32(kObject + GfxVertexShader::kInputs + 16 * r + 12), 0u) << "v" << r;
    }
  }
};

// The renderer's second declaration: three streams, registers given consecutive offsets within
// their stream in the order listed.
TEST_F(GfxCreateVertexShaderTest, MakesTheProgramObjectAndItsInputMapping) {
  // Format 0x32 is three floats, 12 bytes, so v1 starts at 12; 0x16 is one packed word of 4, so v3
  // starts at 16. Each stream token sets the offset back to 0, and in stream 2 the 4 bytes of v5
  // put v4 at 4.
  put_words(kDeclaration, {0x20000000, 0x40320000, 0x40160001, 0x40220003, 0x20000001, 0x40400002,
                           0x20000002, 0x40400005, 0x40420004, 0xFFFFFFFF});
  put_words(kMicrocode, {0x00032078});  // kind 0x2078, three instructions
  // Three instructions of 16 bytes are twelve words, starting after the block's 4-byte head.
  for (uint32_t i = 0; i < 12; ++i) st32(kMicrocode + 4 + 4 * i, 0xC0DE0000u + i);
  st32(kMicrocode + 52, 0xBADBAD);
  st32(kSlot, 0x5A5A);
  EXPECT_EQ(call_std(Gfx_CreateVertexShader, kDeclaration, kMicrocode, kSlot, 0u), 16);
  EXPECT_EQ(c.g_eax, 0u);
  // The object is 16-byte aligned, which leaves bit 0 free to mark the handle.
  EXPECT_EQ(ld32(kSlot), kObject | 1u);
  // Physical memory anywhere, 16-byte aligned, read-write, returning into the creator.
  ASSERT_EQ(alloc->count(), 1u);
  EXPECT_EQ(alloc->call(0).args[0], GfxVertexShader::kMicrocode + 48);
  EXPECT_EQ(alloc->call(0).args[1], 0xFFFFFFFFu);
  EXPECT_EQ(alloc->call(0).args[2], 16u);
  EXPECT_EQ(alloc->call(0).args[3], 4u);
  EXPECT_EQ(alloc->call(0).ret, guest_addr::Gfx_CreateVertexShader + 1);
  EXPECT_EQ(ld32(kObject + GfxVertexShader::kInstructionCount), 3u);
  for (uint32_t i = 0; i < 12; ++i)
    EXPECT_EQ(ld32(kObject + GfxVertexShader::kMicrocode + 4 * i), 0xC0DE0000u + i) << i;
  expect_inputs({{0, {0, 0, 0x32}},
                 {1, {0, 12, 0x16}},
                 {3, {0, 16, 0x22}},
                 {2, {1, 0, 0x40}},
                 {5, {2, 0, 0x40}},
                 {4, {2, 4, 0x42}}});
}

TEST_F(GfxCreateVertexShaderTest, AnEmptyDeclarationLeavesEveryInputUnused) {
  put_words(kDeclaration, {0xFFFFFFFF});
  put_words(kMicrocode, {0x00012078, 1, 2, 3, 4});
  EXPECT_EQ(call_std(Gfx_CreateVertexShader, kDeclaration, kMicrocode, kSlot, 0u), 16);
  EXPECT_EQ(ld32(kObject + GfxVertexShader::kInstructionCount), 1u);
  expect_inputs({});
}

// A skip moves the stream's offset by its words; constants and their four words per register
// are passed over.
TEST_F(GfxCreateVertexShaderTest, SkipsAndConstantsInTheDeclaration) {
  // The skip of 2 words moves stream 3 to offset 8, where v7 goes; its four floats take 16 bytes,
  // so v2 lands at 24. The constant token does not move the offset.
  put_words(kDeclaration, {0x20000003, 0x50020000, 0x40420007, 0x82000010, 1, 2, 3, 4, 5, 6, 7, 8,
                           0x40400002, 0xFFFFFFFF});
  // An instruction count of 0: the object is still made, but no microcode is copied.
  put_words(kMicrocode, {0x00002078});
  EXPECT_EQ(call_std(Gfx_CreateVertexShader, kDeclaration, kMicrocode, kSlot, 0u), 16);
  expect_inputs({{7, {3, 8, 0x42}}, {2, {3, 24, 0x40}}});
}

TEST_F(GfxCreateVertexShaderTest, WithoutMemoryTheSlotIsLeftAlone) {
  alloc->returns(0);
  put_words(kDeclaration, {0xFFFFFFFF});
  put_words(kMicrocode, {0x00012078});
  st32(kSlot, 0x5A5A);
  EXPECT_EQ(call_std(Gfx_CreateVertexShader, kDeclaration, kMicrocode, kSlot, 0u), 16);
  EXPECT_EQ(c.g_eax, 0x8007000Eu);
  // The creator returns before its store to the out word, so the old value must survive.
  EXPECT_EQ(ld32(kSlot), 0x5A5Au);
}

// The same block twice makes two programs of their own.
TEST_F(GfxCreateVertexShaderTest, EachCreationHasItsOwnObject) {
  uint32_t next = kObject;
  // The fixture's fake answers the same address every time; this one hands out successive blocks,
  // each size rounded up to 16 so the next object stays aligned.
  fake(guest_addr::Xapi_AllocatePhysicalMemory, "Xapi_AllocatePhysicalMemory")
      .pops(16)
      .does([&](GuestContext& g, const FakeCall& k) {
        g.g_eax = next;
        next += (k.args[0] + 15) & ~15u;
      });
  put_words(kDeclaration, {0xFFFFFFFF});
  put_words(kMicrocode, {0x00012078});
  call_std(Gfx_CreateVertexShader, kDeclaration, kMicrocode, kSlot, 0u);
  const uint32_t first = ld32(kSlot);
  call_std(Gfx_CreateVertexShader, kDeclaration, kMicrocode, kSlot + 4, 0u);
  EXPECT_NE(first, ld32(kSlot + 4));
  EXPECT_EQ(first & 1u, 1u);
  EXPECT_EQ(ld32(kSlot + 4) & 1u, 1u);
}

// A declaration without its end token is read no further than 1024 tokens: the stream tokens
// after that are never taken, and the call comes back.
TEST_F(GfxCreateVertexShaderTest, AnUnterminatedDeclarationStopsAtItsLongestLength) {
  // These tokens only choose a stream and name no register, so they leave every input entry
  // unused.
  for (uint32_t i = 0; i < 1024; ++i) st32(kDeclaration + 4 * i, 0x20000001u);  // stream 1
  st32(kDeclaration + 4 * 1024, 0x40420003u);  // v3 from the stream: beyond the longest length
  st32(kDeclaration + 4 * 1025, 0xFFFFFFFFu);
  put_words(kMicrocode, {0x00002078});
  EXPECT_EQ(call_std(Gfx_CreateVertexShader, kDeclaration, kMicrocode, kSlot, 0u), 16);
  EXPECT_EQ(c.g_eax, 0u);
  expect_inputs({});
}

}  // namespace gfx_create_vertex_shader_test
