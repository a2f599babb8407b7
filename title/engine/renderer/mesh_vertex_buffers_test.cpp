/*
 * Tests the vertex buffer builders and the per-instance copy ring on guest memory laid out by
 * hand. The fixture replaces the heap allocation, stream binding and GPU wait calls with recording
 * fakes, so a test writes mesh, chunk or instance words, runs one guest function, then reads back
 * the memory and the recorded arguments. The derived fixture adds a two-vertex mesh for the copy
 * ring, whose state stays in the instance between hand-outs. Expected sizes and offsets are mostly
 * plain numbers, so a changed layout constant shows up as a failure.
 */
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/renderer/mesh_block.h"
#include "title/engine/renderer/mesh_instance.h"
#include "title/platform/gfx_buffers.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/platform.h"

namespace mesh_vertex_buffers_test {

constexpr uint32_t kMesh = 0x600000;        // a MeshBlock
constexpr uint32_t kInstance = 0x640000;    // a MeshInstance
constexpr uint32_t kSecondHeap = 0x4A0000;  // the second heap's object

// Shared setup: a second heap that can be made to run dry, plus helpers that write chunk entries
// and self-relative words in the form the builders read.
class MeshVertexBuffersTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    // The code under test loads the heap object from this slot for each allocation, so it must be
    // set before any builder runs; the fake then checks that it arrives in ecx.
    st32(guest_data::HeapTableSlot1, kSecondHeap);
    heap_alloc_ = &fake(guest_addr::Heap_Alloc, "Heap_Alloc")
                       .pops(8)
                       .does([this](GuestContext& g, const FakeCall& k) {
                         EXPECT_EQ(k.ecx, kSecondHeap);
                         // room_ is read at call time through the captured this, so a test can
                         // empty the heap halfway through.
                         g.g_eax = room_ ? heap_.alloc(k.args[0]) : 0;
                       });
    streams_ = &fake(guest_addr::Gfx_SetStreamSource, "Gfx_SetStreamSource").pops(12);
    wait_ = &fake(guest_addr::Gfx_BlockUntilNotBusy, "Gfx_BlockUntilNotBusy").pops(4);
  }
  // A directory entry of kind at directory position i for the chunk at `chunk`.
  void chunk(uint32_t i, uint32_t kind, uint32_t at) {
    // The distance is counted from the entry itself and sits above the low 8 bits, which hold the
    // kind.
    uint32_t entry = kMesh + MeshBlock::kChunkDirectory + 4 * i;
    st32(entry, ((at - entry) << 8) | kind);
    // The mask is a 16-bit word with one bit per kind, so kind must stay below 16; kind 2 sets
    // 0x4.
    st16(kMesh + MeshBlock::kChunkMask, ld16(kMesh + MeshBlock::kChunkMask) | (1u << kind));
  }
  // A self-relative word at `at` for the target.
  static void rel(uint32_t at, uint32_t target) { st32(at, target - at); }
  // Slot k of an array: handle and header.
  static void expect_slot(uint32_t slots, uint32_t k, uint32_t data) {
    // A slot is 16 bytes: the handle, then a 12-byte header. The handle must point at its own
    // slot's header, hence slot + 4.
    uint32_t slot = slots + 16 * k;
    EXPECT_EQ(ld32(slot), slot + 4) << "slot " << k;
    EXPECT_EQ(ld32(slot + 4), 1u) << "slot " << k;
    EXPECT_EQ(ld32(slot + 8), data) << "slot " << k;
    EXPECT_EQ(ld32(slot + 12), 0u) << "slot " << k;
  }

  bool room_ = true;
  // These point at the registered fakes so that tests can count calls, read arguments or swap the
  // behaviour.
  FakeGuestFunction* heap_alloc_ = nullptr;
  FakeGuestFunction* streams_ = nullptr;
  FakeGuestFunction* wait_ = nullptr;
};

TEST_F(MeshVertexBuffersTest, MorphTargetSlotsFollowTheChunkWords) {
  constexpr uint32_t kChunk = kMesh + 0x400;
  st32(kMesh + MeshBlock::kMorphTargetCount, 3);
  chunk(0, 2, kChunk);
  rel(kChunk, 0x80700000u);  // in the contiguous window: bit 31 cleared
  st32(kChunk + 4, 0);       // a zero word: the word's own address
  rel(kChunk + 8, kMesh + 0x3000);
  EXPECT_EQ(call_this(MeshBlock_BuildMorphTargetSlots, kMesh), 0);
  ASSERT_EQ(heap_alloc_->count(), 1u);
  // Three targets at 16 bytes per slot.
  EXPECT_EQ(heap_alloc_->call(0).args[0], 48u);
  EXPECT_EQ(heap_alloc_->call(0).args[1], 0u);
  uint32_t slots = ld32(kMesh + MeshBlock::kAnimSlots);
  expect_slot(slots, 0, 0x00700000u);
  expect_slot(slots, 1, kChunk + 4);
  expect_slot(slots, 2, kMesh + 0x3000);
}

TEST_F(MeshVertexBuffersTest, NoMorphTargetsAndNoFramesLeaveAnimSlotsAlone) {
  // A marker value that neither builder could produce here; with a zero target count and no kind 4
  // chunk, both must return before they allocate or store.
  st32(kMesh + MeshBlock::kAnimSlots, 0xABCD);
  call_this(MeshBlock_BuildMorphTargetSlots, kMesh);
  call_this(MeshBlock_BuildVertexFrameSlots, kMesh);
  EXPECT_EQ(ld32(kMesh + MeshBlock::kAnimSlots), 0xABCDu);
  EXPECT_EQ(heap_alloc_->count(), 0u);
}

TEST_F(MeshVertexBuffersTest, VertexFrameSlotsReplaceTheMorphSlots) {
  constexpr uint32_t kChunk = kMesh + 0x500;
  chunk(0, 4, kChunk);
  // The first word is the frame count, so the frame words start at kChunk + 4.
  put_words(kChunk, {2});
  rel(kChunk + 4, kMesh + 0x2000);
  st32(kChunk + 8, 0);  // the word's own address
  st32(kMesh + MeshBlock::kAnimSlots, 0xABCD);
  EXPECT_EQ(call_this(MeshBlock_BuildVertexFrameSlots, kMesh), 0);
  uint32_t slots = ld32(kMesh + MeshBlock::kAnimSlots);
  EXPECT_EQ(heap_alloc_->call(0).args[0], 32u);
  expect_slot(slots, 0, kMesh + 0x2000);
  expect_slot(slots, 1, kChunk + 8);
}

TEST_F(MeshVertexBuffersTest, WithoutColourSetsTwoSlotsTheSecondZero) {
  rel(kMesh + MeshBlock::kColourData, kMesh + 0x1000);
  EXPECT_EQ(call_this(MeshBlock_BuildColourSetSlots, kMesh), 0);
  uint32_t slots = ld32(kMesh + MeshBlock::kColourSetSlots);
  // Without a kind 5 chunk the set count is taken as 1, and the extra zero slot makes it 2 * 16
  // bytes.
  EXPECT_EQ(heap_alloc_->call(0).args[0], 32u);
  expect_slot(slots, 0, kMesh + 0x1000);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(slots + 16 + 4 * i), 0u);
}

TEST_F(MeshVertexBuffersTest, ColourSetSlotsFromTheChunkWithEmptyEntriesZero) {
  constexpr uint32_t kChunk = kMesh + 0x800;
  chunk(0, 5, kChunk);
  // The second word stands where set 0 would be. Slot 0 takes the mesh's default colours instead,
  // so 0xFFFF must not show up in any slot.
  put_words(kChunk, {3, 0xFFFF});
  rel(kChunk + 8, kMesh + 0x2000);  // set 1
  st32(kChunk + 12, 0);             // set 2: none
  rel(kMesh + MeshBlock::kColourData, kMesh + 0x1000);
  call_this(MeshBlock_BuildColourSetSlots, kMesh);
  uint32_t slots = ld32(kMesh + MeshBlock::kColourSetSlots);
  EXPECT_EQ(heap_alloc_->call(0).args[0], 64u);  // 3 + 1 slots
  expect_slot(slots, 0, kMesh + 0x1000);
  expect_slot(slots, 1, kMesh + 0x2000);
  // Unlike morph targets and vertex frames, a zero word here gives data 0, not the word's own
  // address; the slot still gets its handle and header.
  expect_slot(slots, 2, 0);
  EXPECT_EQ(ld32(slots + 48), 0u);  // the last slot stays zero
}

TEST_F(MeshVertexBuffersTest, NoRoomForSlotsWritesNothingThroughTheMissingBlock) {
  room_ = false;
  st32(kMesh + MeshBlock::kMorphTargetCount, 1);
  chunk(0, 2, kMesh + 0x400);
  call_this(MeshBlock_BuildMorphTargetSlots, kMesh);
  call_this(MeshBlock_BuildColourSetSlots, kMesh);
  EXPECT_EQ(ld32(kMesh + MeshBlock::kAnimSlots), 0u);
  EXPECT_EQ(ld32(kMesh + MeshBlock::kColourSetSlots), 0u);
  // Eight words cover the two slots the colour builder would fill or clear at address 0; a stray
  // slot 0 would leave 4 in the first word and 1 in the second.
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(ld32(4 * i), 0u);  // nothing at guest 0
}

// Adds a mesh of two vertices, 24 bytes each, filled with the twelve words 0x100 to 0x10B so that
// a copy can be recognised.
class InstanceVerticesTest : public MeshVertexBuffersTest {
 protected:
  void SetUp() override {
    MeshVertexBuffersTest::SetUp();
    st32(kMesh + MeshBlock::kVertexCount, 2);
    rel(kMesh + MeshBlock::kVertexData, kMesh + 0x1000);
    for (uint32_t i = 0; i < 12; ++i) st32(kMesh + 0x1000 + 4 * i, 0x100 + i);
  }
  uint32_t hand_out() {
    // Two stack arguments are popped, 8 bytes, although the second is never read.
    EXPECT_EQ(call_this(MeshBlock_GetInstanceVertices, kMesh, kInstance, 1u), 8);
    return c.g_eax;
  }
  // A copy's handle is the address of its 12-byte header inside the instance.
  uint32_t handle(uint32_t k) const { return kInstance + MeshInstance::kCopyHeaders + 12 * k; }
};

TEST_F(InstanceVerticesTest, FirstHandOutMakesThreeCopiesAndLocksTheFirst) {
  uint32_t data = hand_out();
  ASSERT_EQ(heap_alloc_->count(), 3u);
  for (uint32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(heap_alloc_->call(k).args[0], 48u);
    EXPECT_EQ(heap_alloc_->call(k).args[1], 1u);
    uint32_t block = ld32(kInstance + MeshInstance::kCopyBlocks + 4 * k);
    // Offset 44 is the last word of the 48-byte block, so this catches a copy that stops short.
    EXPECT_EQ(ld32(block + 44), 0x10Bu) << "copy " << k;
    EXPECT_EQ(ld32(kInstance + MeshInstance::kCopyHandles + 4 * k), handle(k));
    EXPECT_EQ(ld32(handle(k)), 1u);
    EXPECT_EQ(ld32(handle(k) + 4), block);
  }
  uint32_t first = ld32(kInstance + MeshInstance::kCopyBlocks);
  // The header stores the address with bit 31 cleared, while the lock returns it with bit 31 set.
  EXPECT_EQ(data, first | 0x80000000u);
  EXPECT_EQ(ld32(kInstance + MeshInstance::kCurrentCopy), handle(0));
  EXPECT_EQ(ld32(kInstance + MeshInstance::kNextCopy), handle(1));
  EXPECT_EQ(ld32(kInstance + MeshInstance::kInstanceFlags), 0x101u);
  ASSERT_EQ(wait_->count(), 1u);  // the lock waited on copy 0
  EXPECT_EQ(wait_->call(0).args[0], handle(0));
}

TEST_F(InstanceVerticesTest, TheCursorPicksTheCopyAndItsSuccessor) {
  hand_out();
  const struct { uint32_t cursor, current, next; } cases[] = {{0, 0, 1}, {1, 1, 2}, {2, 2, 0}};
  for (const auto& k : cases) {
    // The hand-out does not advance the cursor, so the test moves it by hand; from cursor 2 the
    // successor wraps to copy 0.
    st32(kInstance + MeshInstance::kCopyCursor, k.cursor);
    uint32_t data = hand_out();
    EXPECT_EQ(data, ld32(kInstance + MeshInstance::kCopyBlocks + 4 * k.current) | 0x80000000u);
    EXPECT_EQ(ld32(kInstance + MeshInstance::kCurrentCopy), handle(k.current));
    EXPECT_EQ(ld32(kInstance + MeshInstance::kNextCopy), handle(k.next));
    EXPECT_EQ(ld32(kInstance + MeshInstance::kCopyCursor), k.cursor);  // left to the draw
  }
  EXPECT_EQ(heap_alloc_->count(), 3u);  // the copies are made once
}

TEST_F(InstanceVerticesTest, AnotherCursorLocksNothing) {
  hand_out();
  st32(kInstance + MeshInstance::kCopyCursor, 3);
  // Dropping the changed bit first shows that the call sets it again even when the cursor is out
  // of range and nothing is locked.
  st32(kInstance + MeshInstance::kInstanceFlags, MeshInstance::kHasCopies);
  wait_->clear();
  EXPECT_EQ(hand_out(), 0u);
  EXPECT_EQ(wait_->count(), 0u);
  // Still the copy from the first hand-out: an out-of-range cursor leaves the current and next
  // handles untouched.
  EXPECT_EQ(ld32(kInstance + MeshInstance::kCurrentCopy), handle(0));
  EXPECT_EQ(ld32(kInstance + MeshInstance::kInstanceFlags), 0x101u);
}

TEST_F(InstanceVerticesTest, NoRoomForTheCopiesAnswersZeroAndFreesWhatItGot) {
  int calls = 0;
  heap_alloc_->does([&](GuestContext& g, const FakeCall& k) {
    // Only the second request fails. The third is still made, so blocks 0 and 2 are the two that
    // must be freed.
    g.g_eax = ++calls == 2 ? 0 : heap_.alloc(k.args[0]);
  });
  EXPECT_EQ(hand_out(), 0u);
  EXPECT_EQ(free_->count(), 2u);
  EXPECT_EQ(ld32(kInstance + MeshInstance::kInstanceFlags), 0u);
  for (uint32_t k = 0; k < 3; ++k)
    EXPECT_EQ(ld32(kInstance + MeshInstance::kCopyBlocks + 4 * k), 0u);
}

TEST_F(MeshVertexBuffersTest, ClearInstanceFlag4ClearsOnlyBitTwo) {
  // The flags are addressed as the instance's first word; with all bits set, clearing 0x4 leaves
  // 0xFFFFFFFB.
  st32(kInstance, 0xFFFFFFFF);
  EXPECT_EQ(call_this(MeshBlock_ClearInstanceFlag4, kMesh, kInstance), 4);
  EXPECT_EQ(ld32(kInstance), 0xFFFFFFFBu);
}

TEST_F(MeshVertexBuffersTest, UnbindAndWaitUnbindsStreamsZeroToNineThenWaits) {
  EXPECT_EQ(call_std(VertexBuffer_UnbindAndWait, 0x123450u), 0);  // cdecl: nothing popped
  ASSERT_EQ(streams_->count(), 10u);
  for (uint32_t s = 0; s < 10; ++s) {
    EXPECT_EQ(streams_->call(s).args[0], s);
    EXPECT_EQ(streams_->call(s).args[1], 0u);
    EXPECT_EQ(streams_->call(s).args[2], 0u);
  }
  ASSERT_EQ(wait_->count(), 1u);
  EXPECT_EQ(wait_->call(0).args[0], 0x123450u);
  // The wait being the last logged call proves that it came after the ten unbinds.
  EXPECT_EQ(call_log().back(), "Gfx_BlockUntilNotBusy");
}

TEST_F(MeshVertexBuffersTest, ReleaseRebuildsTheBaseHeaderWaitsAndForgetsIt) {
  rel(kMesh + MeshBlock::kVertexData, 0x80620000u);
  // The handle is zero again once the release returns, so the rebuilt one can only be seen from
  // inside the wait.
  wait_->does([](GuestContext&, const FakeCall& k) {
    EXPECT_EQ(k.args[0], kMesh + MeshBlock::kVertexBufferHeader);
    EXPECT_EQ(ld32(kMesh + MeshBlock::kVertexBuffer), kMesh + MeshBlock::kVertexBufferHeader);
  });
  EXPECT_EQ(call_this(MeshBlock_ReleaseVertexBuffer, kMesh), 0);
  EXPECT_EQ(streams_->count(), 10u);
  EXPECT_EQ(wait_->count(), 1u);
  EXPECT_EQ(ld32(kMesh + MeshBlock::kVertexBufferHeader), 1u);
  // The mesh's vertex address 0x80620000 loses bit 31 in the header.
  EXPECT_EQ(ld32(kMesh + MeshBlock::kVertexBufferHeader + 4), 0x00620000u);
  EXPECT_EQ(ld32(kMesh + MeshBlock::kVertexBufferHeader + 8), 0u);
  EXPECT_EQ(ld32(kMesh + MeshBlock::kVertexBuffer), 0u);
}

TEST_F(MeshVertexBuffersTest, InitHeaderWritesTheHeaderAndItsHandle) {
  constexpr uint32_t kHeader = 0x650000, kOut = 0x650100;
  EXPECT_EQ(call_std(VertexBuffer_InitHeader, kHeader, 0x80123400u, kOut), 12);
  EXPECT_EQ(ld32(kHeader), 1u);
  EXPECT_EQ(ld32(kHeader + 4), 0x00123400u);
  EXPECT_EQ(ld32(kHeader + 8), 0u);
  EXPECT_EQ(ld32(kOut), kHeader);
}

TEST_F(MeshVertexBuffersTest, SecondHeapAllocAsksTheSecondHeap) {
  EXPECT_EQ(call_std(SecondHeap_Alloc, 64u, 1u), 0);  // cdecl
  EXPECT_NE(c.g_eax, 0u);
  EXPECT_EQ(heap_alloc_->call(0).args[0], 64u);
  EXPECT_EQ(heap_alloc_->call(0).args[1], 1u);
  // With the heap empty, the allocator's 0 must reach the caller unchanged.
  room_ = false;
  call_std(SecondHeap_Alloc, 64u, 0u);
  EXPECT_EQ(c.g_eax, 0u);
}

}  // namespace mesh_vertex_buffers_test
