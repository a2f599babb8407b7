#include "title/platform/gfx_vertex_shader.h"

#include <utility>
#include <vector>

#include "runtime/core/guest_space.h"
#include "runtime/core/testing/guest_test.h"
#include "title/symbols/platform.h"

namespace gfx_vertex_shader_test {

using Pushes = std::vector<std::pair<uint32_t, uint32_t>>;

constexpr uint32_t kOneWord = 1u << 18;   // method header of one data word
constexpr uint32_t kProgram = 0x520000;  // a program object
constexpr uint32_t kVertices = 0x530000;

class GfxVertexShaderTest : public GuestTest {
 protected:
  Pushes pushed;
  void SetUp() override {
    GuestTest::SetUp();
    fake(guest_addr::Gfx_PushMethod, "Gfx_PushMethod")
        .does([this](GuestContext& g, const FakeCall&) { pushed.emplace_back(g.g_ecx, g.g_edx); });
  }
  // A program of `count` instructions whose words are 0xC0DE0000 + i, its inputs all off.
  void put_program(uint32_t count) {
    st32(kProgram, count);
    for (uint32_t i = 0; i < 16; ++i) put_words(kProgram + 4 + 16 * i, {0, 0, 0x02, 0});
    for (uint32_t i = 0; i < 4 * count + 8; ++i) st32(kProgram + 260 + 4 * i, 0xC0DE0000u + i);
  }
  void put_input(uint32_t reg, uint32_t stream, uint32_t offset, uint32_t format) {
    put_words(kProgram + 4 + 16 * reg, {stream, offset, format, 0});
  }
  uint32_t current() { return ld32(unplaced_datum(guest_unplaced_data::Gfx_CurrentVertexShader)); }
  // The pushes of loading `words` program words at `slot` and starting there.
  static Pushes load_pushes(uint32_t slot, uint32_t words) {
    Pushes p{{kOneWord | 0x1E9C, slot}};
    for (uint32_t i = 0; i < words; ++i)
      p.emplace_back(kOneWord | (0xB00 + 4 * (i % 32)), 0xC0DE0000u + i);
    p.emplace_back(kOneWord | 0x1EA0, slot);
    p.emplace_back(kOneWord | 0x1E94, 2);
    return p;
  }
};

// Two instructions at slot 5: the slot, the eight words, the start at 5 and the program mode.
TEST_F(GfxVertexShaderTest, LoadPutsTheInstructionsAtTheSlotAndRunsFromThere) {
  put_program(2);
  EXPECT_EQ(call_std(Gfx_LoadVertexShader, kProgram | 1, 5u), 8);
  EXPECT_EQ(pushed, load_pushes(5, 8));
  EXPECT_EQ(current(), kProgram | 1);
}

// Nine instructions are 36 words: the 32 upload methods, then the first four again.
TEST_F(GfxVertexShaderTest, LongProgramsGoThroughTheUploadMethodsInRuns) {
  put_program(9);
  EXPECT_EQ(call_std(Gfx_LoadVertexShader, kProgram | 1, 0u), 8);
  ASSERT_EQ(pushed.size(), 39u);
  EXPECT_EQ(pushed[32], std::make_pair(kOneWord | 0xB7Cu, 0xC0DE001Fu));
  EXPECT_EQ(pushed[33], std::make_pair(kOneWord | 0xB00u, 0xC0DE0020u));
  EXPECT_EQ(pushed, load_pushes(0, 36));
}

// The store holds 136 instructions: from slot 134 only two of five fit; from 136 none.
TEST_F(GfxVertexShaderTest, LoadStopsAtTheEndOfTheProgramStore) {
  put_program(5);
  EXPECT_EQ(call_std(Gfx_LoadVertexShader, kProgram | 1, 134u), 8);
  EXPECT_EQ(pushed, load_pushes(134, 8));
  pushed.clear();
  EXPECT_EQ(call_std(Gfx_LoadVertexShader, kProgram | 1, 136u), 8);
  EXPECT_EQ(pushed, load_pushes(136, 0));
}

TEST_F(GfxVertexShaderTest, SetLoadsAProgramAtSlotZero) {
  put_program(3);
  EXPECT_EQ(call_std(Gfx_SetVertexShader, kProgram | 1), 4);
  EXPECT_EQ(pushed, load_pushes(0, 12));
  EXPECT_EQ(current(), kProgram | 1);
}

// A handle with bit 0 clear is a vertex format: the fixed-function transform, nothing loaded.
TEST_F(GfxVertexShaderTest, AVertexFormatSelectsTheFixedFunctionTransform) {
  EXPECT_EQ(call_std(Gfx_SetVertexShader, 0x152u), 4);
  EXPECT_EQ(pushed, (Pushes{{kOneWord | 0x1E94, 0}}));
  EXPECT_EQ(current(), 0x152u);
}

// The trail's layout (28 bytes: x, y, z on v0, w on v1, colour on v2, two coordinates on v3),
// a three-vertex strip: the sixteen input formats with stride 28, begin 6, the 21 words, end.
TEST_F(GfxVertexShaderTest, DrawFromMemoryGivesTheProgramsInputsThenTheInlineVertices) {
  put_program(1);
  put_input(0, 0, 0, 0x32);
  put_input(1, 0, 12, 0x16);
  put_input(2, 0, 16, 0x40);
  put_input(3, 0, 20, 0x22);
  put_input(5, 1, 0, 0x40);  // another stream: the inline vertices do not carry it
  st32(unplaced_datum(guest_unplaced_data::Gfx_CurrentVertexShader), kProgram | 1);
  for (uint32_t i = 0; i < 22; ++i) st32(kVertices + 4 * i, 0x1000u + i);
  EXPECT_EQ(call_std(Gfx_DrawVerticesUP, 6u, 3u, kVertices, 28u), 16);
  Pushes want;
  const uint32_t formats[16] = {0x1C32, 0x1C16, 0x1C40, 0x1C22, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
  for (uint32_t i = 0; i < 16; ++i) want.emplace_back(kOneWord | (0x1760 + 4 * i), formats[i]);
  want.emplace_back(kOneWord | 0x17FC, 6);
  for (uint32_t i = 0; i < 21; ++i) want.emplace_back(kOneWord | 0x1818, 0x1000u + i);
  want.emplace_back(kOneWord | 0x17FC, 0);
  EXPECT_EQ(pushed, want);
}

// Without a program (a vertex format current) the inputs are left as they are.
TEST_F(GfxVertexShaderTest, DrawWithoutAProgramSendsOnlyThePrimitive) {
  st32(unplaced_datum(guest_unplaced_data::Gfx_CurrentVertexShader), 0x152);
  put_words(kVertices, {1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(call_std(Gfx_DrawVerticesUP, 2u, 2u, kVertices, 16u), 16);
  EXPECT_EQ(pushed, (Pushes{{kOneWord | 0x17FC, 2},
                            {kOneWord | 0x1818, 1},
                            {kOneWord | 0x1818, 2},
                            {kOneWord | 0x1818, 3},
                            {kOneWord | 0x1818, 4},
                            {kOneWord | 0x1818, 5},
                            {kOneWord | 0x1818, 6},
                            {kOneWord | 0x1818, 7},
                            {kOneWord | 0x1818, 8},
                            {kOneWord | 0x17FC, 0}}));
}

TEST_F(GfxVertexShaderTest, DrawOfNoVerticesSendsNothing) {
  put_program(1);
  st32(unplaced_datum(guest_unplaced_data::Gfx_CurrentVertexShader), kProgram | 1);
  EXPECT_EQ(call_std(Gfx_DrawVerticesUP, 6u, 0u, kVertices, 28u), 16);
  EXPECT_TRUE(pushed.empty());
}

// The indexed draw: the primitive, the indices two to a word (the first low), an odd last one
// alone, the end; each index raised by the binding's base vertex, a pair beyond 16 bits sent one
// at a time. No vertices, no draw.
TEST_F(GfxVertexShaderTest, IndexedDrawSendsTheIndicesInPairs) {
  constexpr uint32_t kIndexData = 0x540000;
  fake_unplaced(guest_unplaced::Gfx_ApplyDeferredStates);
  put_words(kIndexData, {0x00020001, 0x00040003, 0x0000FFFF});
  EXPECT_EQ(call_std(Gfx_DrawIndexedVertices, 6u, 5u, kIndexData), 12);
  EXPECT_EQ(pushed, (Pushes{{kOneWord | 0x17FC, 6},
                            {kOneWord | 0x1800, 0x00020001},
                            {kOneWord | 0x1800, 0x00040003},
                            {kOneWord | 0x1808, 0xFFFF},
                            {kOneWord | 0x17FC, 0}}));
  pushed.clear();
  st32(unplaced_datum(guest_unplaced_data::Gfx_Indices) + 4, 1);  // the base vertex
  EXPECT_EQ(call_std(Gfx_DrawIndexedVertices, 6u, 4u, kIndexData + 4), 12);
  EXPECT_EQ(pushed, (Pushes{{kOneWord | 0x17FC, 6},
                            {kOneWord | 0x1800, 0x00050004},
                            {kOneWord | 0x1808, 0x10000},
                            {kOneWord | 0x1808, 1},
                            {kOneWord | 0x17FC, 0}}));
  pushed.clear();
  EXPECT_EQ(call_std(Gfx_DrawIndexedVertices, 6u, 0u, kIndexData), 12);
  EXPECT_TRUE(pushed.empty());
}

// Through the real method writer: selecting a one-instruction program and drawing three vertices
// of two floats leaves every method as header and value in the pushbuffer, with DMA_PUT after
// the last.
class GfxDrawPushbufferTest : public GuestTest {
 protected:
  static constexpr uint32_t kRegisterPage = 0xFD800000;
  static constexpr uint32_t kDmaPut = 0xFD800040;
  static constexpr uint32_t kDevice = 0x540000;
  static constexpr uint32_t kStart = 0x600000;
  void SetUp() override {
    GuestTest::SetUp();
    ASSERT_TRUE(guest_space_commit(guest_base, kRegisterPage, 0x1000));
    st32(guest_data::Gfx_DevicePointer, kDevice);
    put_words(kDevice, {kStart, kStart + 0x400, kStart});
  }
  void TearDown() override {
    guest_space_decommit(guest_base, kRegisterPage, 0x1000);
    GuestTest::TearDown();
  }
};

TEST_F(GfxDrawPushbufferTest, SelectionAndDrawLandInThePushbufferInOrder) {
  st32(kProgram, 1);
  for (uint32_t i = 0; i < 16; ++i) put_words(kProgram + 4 + 16 * i, {0, 0, 0x02, 0});
  put_words(kProgram + 4, {0, 0, 0x22, 0});
  put_words(kProgram + 260, {0xA1, 0xA2, 0xA3, 0xA4});
  put_floats(kVertices, {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f});
  EXPECT_EQ(call_std(Gfx_SetVertexShader, kProgram | 1), 4);
  EXPECT_EQ(call_std(Gfx_DrawVerticesUP, 5u, 3u, kVertices, 8u), 16);
  std::vector<uint32_t> want = {kOneWord | 0x1E9C, 0,    kOneWord | 0xB00,  0xA1,
                                kOneWord | 0xB04,  0xA2, kOneWord | 0xB08,  0xA3,
                                kOneWord | 0xB0C,  0xA4, kOneWord | 0x1EA0, 0,
                                kOneWord | 0x1E94, 2,    kOneWord | 0x1760, 0x822};
  for (uint32_t i = 1; i < 16; ++i) {
    want.push_back(kOneWord | (0x1760 + 4 * i));
    want.push_back(2);
  }
  want.push_back(kOneWord | 0x17FC);
  want.push_back(5);
  for (uint32_t i = 0; i < 6; ++i) {
    want.push_back(kOneWord | 0x1818);
    want.push_back(ld32(kVertices + 4 * i));
  }
  want.push_back(kOneWord | 0x17FC);
  want.push_back(0);
  std::vector<uint32_t> got;
  for (uint32_t i = 0; i < want.size(); ++i) got.push_back(ld32(kStart + 4 * i));
  EXPECT_EQ(got, want);
  EXPECT_EQ(ld32(kDevice), kStart + 4 * static_cast<uint32_t>(want.size()));
  EXPECT_EQ(ld32(kDmaPut), kStart + 4 * static_cast<uint32_t>(want.size()));
  EXPECT_EQ(ld32(kVertices + 8), 0x40400000u);  // 3.0f went out as its bits
}

}  // namespace gfx_vertex_shader_test
