/*
 * Runs the load, unload and buffer release routines of a mesh part against a part laid out by hand
 * in guest memory. The graphics, memory and base-class calls are replaced by fakes that log their
 * order and arguments, while the chunk lookup and the colour set buffer routine are not faked. A
 * test plants self-relative offsets and slot pointers, calls one routine, then checks the words
 * written and the call log. The log matters because a block may be freed only after the waits on
 * it.
 */
#include "runtime/core/testing/guest_test.h"
#include "title/engine/renderer/mesh_block.h"
#include "title/platform/gfx_buffers.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/platform.h"

namespace mesh_part_test {

constexpr uint32_t kPart = 0x500000;
// The data the part's offsets denote lies in the contiguous window (only the addresses are used).
constexpr uint32_t kWindow = 0x80000000;
constexpr uint32_t kSlots2 = 0x600000;
constexpr uint32_t kSlots5 = 0x610000;

// The subtraction wraps modulo 2^32, so a target at any address can be stored; adding the word to
// its own address gives the target back.
void set_selfrel(uint32_t at, uint32_t target) { st32(at, target - at); }

// Chunk n at part + offset, entry k of the directory.
void add_chunk(uint32_t k, uint32_t n, uint32_t offset) {
  // The bit is ORed into the mask so that chunks added earlier stay present. The mask is 16 bits
  // wide, so n has to be below 16.
  st16(kPart + MeshBlock::kChunkMask,
       static_cast<uint16_t>(ld16(kPart + MeshBlock::kChunkMask) | (1u << n)));
  uint32_t entry = kPart + MeshBlock::kChunkDirectory + 4 * k;
  // The offset counts from the entry itself, not from the part, and shares the word with the chunk
  // number in the low bits.
  st32(entry, ((kPart + offset - entry) << ChunkEntry::kOffsetShift) | n);
}

class MeshPartTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    fake(guest_addr::TaggedObjects_Create, "TaggedObjects_Create").pops(8);
    fake(guest_addr::TaggedObjects_BroadcastSlot2, "TaggedObjects_BroadcastSlot2").pops(8);
    fake(guest_addr::MeshBlock_BuildMorphTargetSlots, "BuildMorphTargetSlots");
    fake(guest_addr::MeshBlock_BuildVertexFrameSlots, "BuildVertexFrameSlots");
    fake(guest_addr::MeshBlock_BuildColourSetSlots, "BuildColourSetSlots");
    fake(guest_addr::MeshBlock_ReleaseVertexBuffer, "ReleaseVertexBuffer");
    // The popped bytes match the stdcall arguments, two words here and one for the wait below. The
    // unbind and free fakes pop nothing because their callers use cdecl.
    indices_ = &fake(guest_addr::Gfx_SetIndices, "Gfx_SetIndices").pops(8);
    wait_ = &fake(guest_addr::Gfx_BlockUntilNotBusy, "Gfx_BlockUntilNotBusy").pops(4);
    unbind_ = &fake(guest_addr::VertexBuffer_UnbindAndWait, "VertexBuffer_UnbindAndWait");
    free_ = &fake(guest_addr::MemFree, "MemFree");
  }
  FakeGuestFunction *indices_, *wait_, *unbind_, *free_;
};

TEST_F(MeshPartTest, LoadBuildsTheHeadersAndRecords) {
  set_selfrel(kPart + MeshBlock::kVertexData, kWindow + 0x1000);
  set_selfrel(kPart + MeshBlock::kStripIndices, kWindow + 0x2000);
  EXPECT_EQ(call_this(MeshPart_Load, kPart, 0x11u, 0x22u), 8);
  ASSERT_EQ(call_log().size(), 4u);
  EXPECT_EQ(call_log()[0], "TaggedObjects_Create");
  EXPECT_EQ(call_log()[1], "BuildMorphTargetSlots");
  EXPECT_EQ(call_log()[2], "BuildVertexFrameSlots");
  EXPECT_EQ(call_log()[3], "BuildColourSetSlots");
  EXPECT_EQ(ld32(kPart + 144), 1u);
  // The vertex address loses its window bit: 0x80001000 is stored as 0x1000.
  EXPECT_EQ(ld32(kPart + 148), 0x1000u);
  EXPECT_EQ(ld32(kPart + 152), 0u);
  EXPECT_EQ(ld32(kPart + 140), kPart + 144);
  EXPECT_EQ(ld32(kPart + 160), 0x10001u);
  EXPECT_EQ(ld32(kPart + 164), kWindow + 0x2000);  // bit 31 kept
  EXPECT_EQ(ld32(kPart + 156), kPart + 160);
  EXPECT_EQ(ld16(kPart + 138), 255u);
}

// An offset word of 0 means no data and must give a null address, not the address of the offset
// field itself.
TEST_F(MeshPartTest, LoadWithoutVertexData) {
  call_this(MeshPart_Load, kPart, 0u, 0u);
  EXPECT_EQ(ld32(kPart + 148), 0u);
  EXPECT_EQ(ld32(kPart + 164), 0u);
}

TEST_F(MeshPartTest, UnloadInOrder) {
  st32(kPart + MeshBlock::kPlaneCache, 0x620000);
  st32(kPart + MeshBlock::kIndexBuffer, kPart + 160);
  EXPECT_EQ(call_this(MeshPart_Unload, kPart, 0x11u, 0x22u), 8);
  // Both slot pointers are 0 here, so the two chunk releases return at once and the wait on the
  // index header ends the log.
  ASSERT_EQ(call_log().size(), 5u);
  EXPECT_EQ(call_log()[0], "MemFree");
  EXPECT_EQ(free_->calls()[0].args[0], 0x620000u);
  EXPECT_EQ(call_log()[1], "TaggedObjects_BroadcastSlot2");
  EXPECT_EQ(call_log()[2], "ReleaseVertexBuffer");
  EXPECT_EQ(call_log()[3], "Gfx_SetIndices");
  EXPECT_EQ(indices_->calls()[0].args[0], 0u);
  EXPECT_EQ(indices_->calls()[0].args[1], 0u);
  EXPECT_EQ(call_log()[4], "Gfx_BlockUntilNotBusy");
  EXPECT_EQ(wait_->calls()[0].args[0], kPart + 160);
  EXPECT_EQ(ld32(kPart + MeshBlock::kPlaneCache), 0u);
  EXPECT_EQ(ld32(kPart + MeshBlock::kIndexBuffer), 0u);
  // Without the part's own block no free for it.
  call_this(MeshPart_Unload, kPart, 0u, 0u);
  EXPECT_EQ(free_->calls().size(), 1u);
}

TEST_F(MeshPartTest, Chunk2RecordsAreRebuiltWaitedOnAndFreed) {
  add_chunk(0, 2, 0x3000);
  set_selfrel(kPart + 0x3000, kWindow + 0x5000);
  set_selfrel(kPart + 0x3004, kWindow + 0x6000);
  st32(kPart + MeshBlock::kMorphTargetCount, 2);
  st32(kPart + MeshBlock::kAnimSlots, kSlots2);
  EXPECT_EQ(call_this(MeshPart_ReleaseChunk2Buffers, kPart), 0);
  ASSERT_EQ(unbind_->calls().size(), 2u);
  for (uint32_t i = 0; i < 2; ++i) {
    // A record is 16 bytes: a pointer to its header, then the header's three words. For i = 1 the
    // record is at 0x600010, its header at 0x600014, and its data word 0x80006000 becomes 0x6000.
    uint32_t r = kSlots2 + 16 * i;
    EXPECT_EQ(ld32(r), r + 4);
    EXPECT_EQ(ld32(r + 4), 1u);
    EXPECT_EQ(ld32(r + 8), 0x5000 + 0x1000 * i);
    EXPECT_EQ(ld32(r + 12), 0u);
    EXPECT_EQ(unbind_->calls()[i].args[0], r + 4);
  }
  ASSERT_EQ(free_->calls().size(), 1u);
  EXPECT_EQ(free_->calls()[0].args[0], kSlots2);
  EXPECT_EQ(call_log().back(), "MemFree");
  // Freed once: a second release does nothing.
  call_this(MeshPart_ReleaseChunk2Buffers, kPart);
  EXPECT_EQ(free_->calls().size(), 1u);
}

// The slot pointer alone decides whether the array is freed. With a target count of 0 the loop
// never runs, yet the array still goes back.
TEST_F(MeshPartTest, Chunk2ArrayWithoutRecordsIsStillFreed) {
  st32(kPart + MeshBlock::kAnimSlots, kSlots2);
  call_this(MeshPart_ReleaseChunk2Buffers, kPart);
  EXPECT_TRUE(unbind_->calls().empty());
  EXPECT_EQ(free_->calls().size(), 1u);
  st32(kPart + MeshBlock::kAnimSlots, 0);
  call_this(MeshPart_ReleaseChunk2Buffers, kPart);
  EXPECT_EQ(free_->calls().size(), 1u);
}

TEST_F(MeshPartTest, WithoutChunk5OneRecordFromTheDefaultBlock) {
  set_selfrel(kPart + MeshBlock::kColourData, kWindow + 0x7000);
  st32(kPart + MeshBlock::kColourSetSlots, kSlots5);
  EXPECT_EQ(call_this(MeshPart_ReleaseChunk5Buffers, kPart), 0);
  ASSERT_EQ(unbind_->calls().size(), 1u);
  // With no chunk the set count falls back to 1, and that one record takes its data from the
  // part's own colour offset.
  EXPECT_EQ(unbind_->calls()[0].args[0], kSlots5 + 4);
  EXPECT_EQ(ld32(kSlots5 + 8), 0x7000u);
  EXPECT_EQ(free_->calls().at(0).args[0], kSlots5);
}

TEST_F(MeshPartTest, Chunk5BlocksAreAllReleased) {
  set_selfrel(kPart + MeshBlock::kColourData, kWindow + 0x7000);
  add_chunk(0, 5, 0x4000);
  // The count of 3 includes the part's own block as set 0, so the chunk supplies only sets 1 and
  // 2, whose offsets lie at 0x4008 and 0x400C.
  st32(kPart + 0x4000, 3);
  set_selfrel(kPart + 0x4008, kWindow + 0x8000);
  set_selfrel(kPart + 0x400C, kWindow + 0x9000);
  st32(kPart + MeshBlock::kColourSetSlots, kSlots5);
  call_this(MeshPart_ReleaseChunk5Buffers, kPart);
  ASSERT_EQ(unbind_->calls().size(), 3u);
  const uint32_t data[3] = {0x7000, 0x8000, 0x9000};
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(unbind_->calls()[i].args[0], kSlots5 + 16 * i + 4);
    EXPECT_EQ(ld32(kSlots5 + 16 * i + 8), data[i]);
  }
  EXPECT_EQ(call_log().back(), "MemFree");
}

}  // namespace mesh_part_test
