/*
 * Runs the vertex-buffer, vertex-input, fog and clear routines against guest memory, with the
 * library functions they call replaced by fakes. Headers and tables are laid out with put_words
 * first; call_std then answers the argument bytes the routine pops, and its result is read from
 * c.g_eax. Where NV2A methods are expected, the faked Gfx_PushMethod gives access to the ECX
 * header and EDX word of its calls, so order and count can be checked as well as values.
 */
#include "title/platform/gfx_buffers.h"
#include "title/platform/gfx_state.h"

#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/platform.h"

namespace gfx_buffers_test {

constexpr uint32_t kHeader = 0x500000;

class GfxBuffersTest : public GuestTest {};

// The header at the block's start with one reference and the library's kind, the data 16 bytes
// on (physical address); without memory, no buffer.
TEST_F(GfxBuffersTest, ANewVertexBufferIsItsHeaderAndDataInOneContiguousBlock) {
  auto& alloc = fake(guest_addr::Xapi_AllocatePhysicalMemory, "Alloc").returns(0x00600000u);
  EXPECT_EQ(call_std(Gfx_CreateVertexBuffer, 72000u), 4);
  EXPECT_EQ(c.g_eax, 0x00600000u);
  // 72000 bytes of data plus the 16-byte header make 72016; the third argument is the alignment.
  EXPECT_EQ(alloc.call(0).args[0], 72016u);
  EXPECT_EQ(alloc.call(0).args[2], 16u);
  // The library's kind 0x01000001 already holds the single reference in its low 16 bits;
  // kOwnMemory is combined with it.
  EXPECT_EQ(ld32(0x00600000u + GfxBufferHeader::kCommon), 0x01800001u);
  EXPECT_EQ(ld32(0x00600000u + GfxBufferHeader::kData), 0x00600010u);
  alloc.returns(0);
  // 16 + 16 passes the length check, so this 0 comes from the refused allocation.
  call_std(Gfx_CreateVertexBuffer, 16u);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(GfxBuffersTest, LockWaitsForTheGpuThenAnswersTheWindowAddress) {
  auto& wait = fake(guest_addr::Gfx_BlockUntilNotBusy, "Gfx_BlockUntilNotBusy").pops(4);
  put_words(kHeader, {1, 0x00345678, 0});
  EXPECT_EQ(call_std(Gfx_LockVertexBuffer, kHeader, 0u), 8);
  EXPECT_EQ(c.g_eax, 0x80345678u);
  ASSERT_EQ(wait.count(), 1u);
  EXPECT_EQ(wait.call(0).args[0], kHeader);
}

// Attribute 0 from stream 1 at offset 12, attribute 3 off; stream 1 over data at 0x00220000 with
// stride 24 and offset 8.
TEST_F(GfxBuffersTest, VertexInputPushesEachAttributesAddressAndFormat) {
  constexpr uint32_t kTable = 0x510000, kStreams = 0x511000, kBuffer = 0x512000;
  for (uint32_t i = 0; i < 16; ++i) put_words(kTable + 16 * i, {0, 0, 2, 0});
  put_words(kTable, {1, 12, 0x42, 0});
  put_words(kBuffer, {1, 0x00220000, 0});
  // Stream entries are 12 bytes long, so + 12 is stream 1. The call below gives a stream count of
  // 1, yet stream 1 is found, because the routine goes by the number in the table entry.
  put_words(kStreams + 12, {kBuffer, 24, 8});
  std::vector<std::pair<uint32_t, uint32_t>> pushed;
  fake(guest_addr::Gfx_PushMethod, "Gfx_PushMethod").does([&](GuestContext& g, const FakeCall&) {
    pushed.emplace_back(g.g_ecx, g.g_edx);
  });
  EXPECT_EQ(call_std(Gfx_SetVertexInput, kTable, 1u, kStreams), 12);
  // Attribute 0 takes two pushes, address and format; the fifteen unused ones take only a format:
  // 2 + 15 = 17.
  ASSERT_EQ(pushed.size(), 17u);
  EXPECT_EQ(pushed[0], std::make_pair(0x00041720u, 0x00220000u + 8 + 12));
  EXPECT_EQ(pushed[1], std::make_pair(0x00041760u, (24u << 8) | 0x42u));
  EXPECT_EQ(pushed[2], std::make_pair(0x00041764u, 2u));
  EXPECT_EQ(pushed[16], std::make_pair(0x0004179Cu, 2u));
}

TEST_F(GfxBuffersTest, VertexInputWithoutATableKeepsTheProgramsDeclaration) {
  auto& push = fake(guest_addr::Gfx_PushMethod, "Gfx_PushMethod");
  EXPECT_EQ(call_std(Gfx_SetVertexInput, 0u, 0u, 0u), 12);
  EXPECT_EQ(push.count(), 0u);
}

TEST_F(GfxBuffersTest, FogColourIsKeptAndPushedWithRedAndBlueExchanged) {
  auto& push = fake(guest_addr::Gfx_PushMethod, "Gfx_PushMethod");
  EXPECT_EQ(call_std(Gfx_SetFogColor, 0x80112233u), 4);
  EXPECT_EQ(ld32(guest_data::Gfx_RenderStates + 4 * GfxRenderState::kFogColour), 0x80112233u);
  ASSERT_EQ(push.count(), 1u);
  EXPECT_EQ(push.call(0).ecx, 0x000402A8u);
  EXPECT_EQ(push.call(0).edx, 0x80332211u);
}

// Method headers of one data word, written as header bits | method (0x41D90 as one number is
// the address of a listed routine).
constexpr uint32_t kOneWord = 1u << 18;

TEST_F(GfxBuffersTest, ClearPushesItsValuesThenClearsTheWholeSurface) {
  std::vector<std::pair<uint32_t, uint32_t>> pushed;
  fake(guest_addr::Gfx_PushMethod, "Gfx_PushMethod").does([&](GuestContext& g, const FakeCall&) {
    pushed.emplace_back(g.g_ecx, g.g_edx);
  });
  EXPECT_EQ(call_std(Gfx_Clear, 0u, 0u, 0xF0u, 0xFF000000u, 1.0f, 0x5Au), 24);
  // Depth 1.0 fills the upper 24 bits and stencil 0x5A the low 8. Without rectangles both extents
  // run from 0 to 0x0FFF. The flags must come last, as that method starts the clear with the
  // values already set.
  EXPECT_EQ(pushed, (std::vector<std::pair<uint32_t, uint32_t>>{{kOneWord | 0x1D8CU, 0xFFFFFF5Au},
                                                                {kOneWord | 0x1D90U, 0xFF000000u},
                                                                {kOneWord | 0x1D98U, 0x0FFF0000u},
                                                                {kOneWord | 0x1D9CU, 0x0FFF0000u},
                                                                {kOneWord | 0x1D94U, 0xF0u}}));
  pushed.clear();
  put_words(0x530000, {10, 20, 110, 70});
  call_std(Gfx_Clear, 1u, 0x530000u, 0x01u, 0u, 0.0f, 0u);
  EXPECT_EQ(pushed[0].second, 0u);
  // The rectangle's right and bottom edges are exclusive but the pushed ones inclusive: 110
  // becomes 109, and 70 becomes 69.
  EXPECT_EQ(pushed[2].second, (109u << 16) | 10u);
  EXPECT_EQ(pushed[3].second, (69u << 16) | 20u);
  EXPECT_EQ(pushed[4].second, 1u);
}

}  // namespace gfx_buffers_test
