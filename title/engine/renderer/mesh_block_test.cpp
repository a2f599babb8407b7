#include "title/engine/renderer/mesh_block.h"

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_renderer.h"

namespace mesh_block_test {

constexpr uint32_t kMesh = 0x600000;       // a MeshBlock
constexpr uint32_t kAnimSlots = 0x610000;  // its BufferSlot arrays
constexpr uint32_t kColourSlots = 0x611000;

// A directory entry for kind at entry address `at` pointing to `chunk`.
uint32_t chunk_entry(uint32_t kind, uint32_t at, uint32_t chunk) {
  return ((chunk - at) << 8) | kind;
}

class MeshBlockTest : public GuestTest {
 protected:
  uint32_t entry_at(uint32_t i) const { return kMesh + MeshBlock::kChunkDirectory + 4 * i; }
  // A directory with the given (kind, chunk) pairs in order; the mask lists their kinds.
  void directory(std::initializer_list<std::pair<uint32_t, uint32_t>> entries) {
    uint32_t mask = 0;
    uint32_t i = 0;
    for (const auto& e : entries) {
      st32(entry_at(i), chunk_entry(e.first, entry_at(i), e.second));
      mask |= 1u << e.first;
      ++i;
    }
    st16(kMesh + MeshBlock::kChunkMask, static_cast<uint16_t>(mask));
  }
  uint32_t find(uint32_t kind) {
    EXPECT_EQ(call_this(ChunkDirectory_Find, kMesh, kind), 4);
    return c.g_eax;
  }
};

TEST_F(MeshBlockTest, FindAnswersTheChunkOfAPresentKindInAnyEntryOrder) {
  directory({{5, kMesh + 0x800}, {2, kMesh + 0x400}, {4, kMesh + 0x600}});
  EXPECT_EQ(find(2), kMesh + 0x400);
  EXPECT_EQ(find(4), kMesh + 0x600);
  EXPECT_EQ(find(5), kMesh + 0x800);
  EXPECT_EQ(find(3), 0u);
}

TEST_F(MeshBlockTest, AClearPresenceBitHidesAnEntryOfThatKind) {
  directory({{2, kMesh + 0x400}});
  st16(kMesh + MeshBlock::kChunkMask, 0);
  EXPECT_EQ(find(2), 0u);
}

TEST_F(MeshBlockTest, ANegativeOffsetPlacesTheChunkBeforeItsEntry) {
  directory({{3, kMesh + 0x40}});
  EXPECT_EQ(ld32(entry_at(0)) >> 24, 0xFFu);  // the offset is negative
  EXPECT_EQ(find(3), kMesh + 0x40);
}

// Only the low byte of the argument names the kind; the presence bit is taken modulo 32.
TEST_F(MeshBlockTest, TheKindIsTheArgumentsLowByte) {
  directory({{5, kMesh + 0x800}});
  EXPECT_EQ(find(0x105), kMesh + 0x800);
}

// A malformed block: a presence bit without an entry. The scan stops at the largest directory.
TEST_F(MeshBlockTest, AMissingEntryStopsAfterSixteenEntries) {
  directory({{2, kMesh + 0x400}});
  st16(kMesh + MeshBlock::kChunkMask, (1u << 2) | (1u << 7));
  // An entry of kind 7 just past the largest directory is not reached.
  st32(entry_at(16), chunk_entry(7, entry_at(16), kMesh + 0x900));
  EXPECT_EQ(find(7), 0u);
}

TEST_F(MeshBlockTest, MorphTargetBufferRewritesTheSlotForTheTarget) {
  constexpr uint32_t kChunk = kMesh + 0x400;
  directory({{2, kChunk}});
  st32(kMesh + MeshBlock::kAnimSlots, kAnimSlots);
  // Target 1 lies in the contiguous window (bit 31 set): data has it cleared.
  st32(kChunk + 4, 0x80700000u - (kChunk + 4));
  put_words(kAnimSlots + 16, {0xDEAD, 0xDEAD, 0xDEAD, 0xDEAD});
  EXPECT_EQ(call_this(MeshBlock_GetMorphTargetBuffer, kMesh, 1), 4);
  uint32_t header = kAnimSlots + 16 + BufferSlot::kHeader;
  EXPECT_EQ(c.g_eax, header);
  EXPECT_EQ(ld32(kAnimSlots + 16), header);
  EXPECT_EQ(ld32(header + GfxBufferHeader::kCommon), 1u);
  EXPECT_EQ(ld32(header + GfxBufferHeader::kData), 0x00700000u);
  EXPECT_EQ(ld32(header + GfxBufferHeader::kLock), 0u);
}

// An entry of 0 in the morph-target chunk points at the entry itself.
TEST_F(MeshBlockTest, AnEmptyMorphTargetEntryGivesTheEntrysOwnAddress) {
  constexpr uint32_t kChunk = kMesh + 0x400;
  directory({{2, kChunk}});
  st32(kMesh + MeshBlock::kAnimSlots, kAnimSlots);
  call_this(MeshBlock_GetMorphTargetBuffer, kMesh, 0);
  EXPECT_EQ(ld32(kAnimSlots + BufferSlot::kHeader + GfxBufferHeader::kData), kChunk);
}

struct ColourCase {
  const char* what;
  bool chunk;
  uint32_t index;
  uint32_t want_data;
};

constexpr uint32_t kColourChunk = kMesh + 0x800;
constexpr uint32_t kDefaultColours = kMesh + 0x1000;
constexpr uint32_t kSetOne = kMesh + 0x2000;

TEST_F(MeshBlockTest, ColourSetBufferPicksTheDefaultOrTheChunksSet) {
  const ColourCase cases[] = {
      {"set 0 with the chunk: default colours", true, 0, kDefaultColours},
      {"set 1 from the chunk", true, 1, kSetOne},
      {"set 2, an empty entry", true, 2, 0},
      {"set 1 without the chunk: default colours", false, 1, kDefaultColours},
  };
  for (const ColourCase& k : cases) {
    SCOPED_TRACE(k.what);
    guest_fill(kMesh, 0, 0x3000);
    if (k.chunk) directory({{5, kColourChunk}});
    put_words(kColourChunk, {2, 0xFFFF});
    st32(kColourChunk + 8, kSetOne - (kColourChunk + 8));
    st32(kColourChunk + 12, 0);
    st32(kMesh + MeshBlock::kColourData, kDefaultColours - (kMesh + MeshBlock::kColourData));
    st32(kMesh + MeshBlock::kColourSetSlots, kColourSlots);
    EXPECT_EQ(call_this(MeshBlock_GetColourSetBuffer, kMesh, k.index), 4);
    uint32_t slot = kColourSlots + 16 * k.index;
    EXPECT_EQ(c.g_eax, slot + 4);  // the slot's embedded header, word 1 on
    EXPECT_EQ(ld32(slot), slot + 4);
    EXPECT_EQ(ld32(slot + 4), 1u);
    EXPECT_EQ(ld32(slot + 8), k.want_data);
    EXPECT_EQ(ld32(slot + 12), 0u);
  }
}

TEST_F(MeshBlockTest, NoDefaultColoursGiveDataZero) {
  st32(kMesh + MeshBlock::kColourSetSlots, kColourSlots);
  call_this(MeshBlock_GetColourSetBuffer, kMesh, 0);
  EXPECT_EQ(ld32(kColourSlots + 8), 0u);
}

}  // namespace mesh_block_test
