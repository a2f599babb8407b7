/*
 * Tests the sound item pool, the start functions, the recent starts, the activity checks and the
 * list stop and free loops against memory laid out by hand. SetUp builds a queue with an empty
 * pool and replaces the bank lookup, the start post and the command append with fakes. Starts then
 * end up in starts_ and appended commands in records_, while items, links and chunks are checked
 * directly in guest memory. Pushes go to the front of a list, so the expected command orders
 * follow from the order of the starts. The number compared with a call_this result is the count of
 * argument bytes the function pops.
 */
#include "title/engine/sound/queue/sound_items.h"

#include <cmath>
#include <limits>
#include <vector>

#include "title/engine/core/fake_title_heap.h"
#include "title/engine/lists/lists.h"
#include "title/engine/sound/queue/sound_commands.h"
#include "title/engine/sound/queue/sound_queue.h"
#include "title/engine/sound/queue/sound_tables.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"

namespace sound_items_test {

constexpr uint32_t kQueue = 0x500000;
constexpr uint32_t kStatus = 0x510000;
constexpr uint32_t kEntry = 0x520000;  // a SoundBankEntry
// The start functions forward these two addresses without reading through them, so the tests
// compare pointers and need no vector data here.
constexpr uint32_t kPos = 0x530000;
constexpr uint32_t kVec = 0x530010;
constexpr uint32_t kList = 0x540000;   // an owner list
// The pool lies inside the queue object, so direct allocations and the start functions draw on the
// same chunks.
constexpr uint32_t kPool = kQueue + SoundQueue::kItemPool;

// A start as SoundQueue_PostStart received it.
struct Start {
  // Fields follow the argument order of SoundQueue_PostStart. The ID arrives already masked to 24
  // bits, and the distances are integer words, not float bits.
  uint32_t id, pos, vec, handle, volume, min, max, value;
};

class SoundItemsTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    // Capacity 0, growth 16, no chunks, no table, 32 items per chunk. The first allocation
    // therefore has to create the table as well as a chunk.
    put_words(kPool, {0, 16, 0, 0, 32});
    // SoundQueue_IsItemActive follows this pointer to the playing list, so it must be set before
    // any activity check.
    st32(kQueue + SoundQueue::kStatus, kStatus);
    // The owner-list functions get the list as this and find the queue through this global.
    st32(guest_data::SoundQueueObject, kQueue);
    // The first word packs two s16 distances: 0x0014 = 20 in the low half, 0x00C8 = 200 in the
    // high half. In the third word the low byte is stop on release and the next byte is
    // positional.
    put_words(kEntry, {0x00C80014, 0, 0x0101});  // min 20, max 200, stop on release, positional
    fake(guest_addr::SoundQueue_FindBankEntry, "FindEntry").pops(4).returns(kEntry);
    // Eight arguments of 4 bytes make the 32 popped. The fake just records them, so a start leaves
    // no command in records_ and no recent start.
    post_ = &fake(guest_addr::SoundQueue_PostStart, "PostStart").pops(32).does(
        [this](GuestContext&, const FakeCall& k) {
          starts_.push_back({k.args[0], k.args[1], k.args[2], k.args[3], k.args[4], k.args[5],
                             k.args[6], k.args[7]});
        });
    fake(guest_addr::SoundQueue_Append, "Append").pops(4).does(
        [this](GuestContext&, const FakeCall& k) {
          std::vector<uint32_t> w;
          // The second word of a record is its size in bytes, so a size of 20 copies five words,
          // type and size included.
          for (uint32_t i = 0; i < ld32(k.args[0] + 4); i += 4) w.push_back(ld32(k.args[0] + i));
          records_.push_back(w);
        });
  }
  // Takes an item straight from the pool: it is linked to no list and its start fields are not
  // cleared.
  uint32_t alloc() {
    call_this(SoundQueue_AllocItem, kPool);
    return c.g_eax;
  }
  void free_item(uint32_t item) { EXPECT_EQ(call_this(SoundItemPool_Free, kPool, item), 4); }
  uint32_t chunks() const { return ld32(kPool + SoundItemPool::kChunkCount); }
  // Table entries are 8 bytes, the free count first and the base at +4. Freeing a chunk shifts
  // later entries down, so an index can name another chunk afterwards.
  uint32_t chunk_base(uint32_t i) const { return ld32(ld32(kPool + SoundItemPool::kChunks) + 8 * i + 4); }
  uint32_t start(uint32_t id) {
    call_this(SoundQueue_StartItem, kQueue, id);
    return c.g_eax;
  }
  // An item on the owner list, started plainly.
  uint32_t start_on_list(uint32_t id) {
    call_this(SoundList_Start, kList, id);
    return c.g_eax;
  }
  static uint32_t fbits(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return u;
  }
  FakeGuestFunction* post_ = nullptr;
  std::vector<Start> starts_;
  std::vector<std::vector<uint32_t>> records_;
};

TEST_F(SoundItemsTest, ANewChunkHandsOutItsItemsFromTheTopAndTheThirtyThirdItemAddsAChunk) {
  std::vector<uint32_t> items;
  for (int i = 0; i < 33; ++i) items.push_back(alloc());
  ASSERT_EQ(chunks(), 2u);
  // Two chunks still fit the 16 table entries reserved by the first growth, so the table did not
  // grow again.
  EXPECT_EQ(ld32(kPool + SoundItemPool::kCapacity), 16u);
  uint32_t base = chunk_base(0);
  // 50 bytes per item are 48 for the item and 2 for its index on the free stack: 1536 + 64 = 1600.
  EXPECT_EQ(heap_.size(base), 32u * 50);
  EXPECT_EQ(items[0], base + 31 * 48);
  EXPECT_EQ(items[1], base + 30 * 48);
  EXPECT_EQ(items[31], base);
  EXPECT_EQ(items[32], chunk_base(1) + 31 * 48);
  // The last chunk with a free item is searched first; within a chunk, last in, first out.
  free_item(items[5]);
  // These are indices 26 and 24 of chunk 0, pushed in that order, so 24 is on top and comes back
  // first.
  free_item(items[7]);
  // Chunk 1 has given out index 31 alone, so its indices 30 down to 0 must go before chunk 0 is
  // used again.
  for (uint32_t i = 31; i-- > 0;) EXPECT_EQ(alloc(), chunk_base(1) + i * 48);
  EXPECT_EQ(alloc(), items[7]);
  EXPECT_EQ(alloc(), items[5]);
  EXPECT_EQ(chunks(), 2u);
}

TEST_F(SoundItemsTest, AnEmptiedChunkIsFreedAndTheTableShortened) {
  std::vector<uint32_t> items;
  for (int i = 0; i < 40; ++i) items.push_back(alloc());
  // Both bases are read before the frees, because the removal of chunk 0 moves the second entry to
  // index 0.
  uint32_t first = chunk_base(0), second = chunk_base(1);
  for (int i = 0; i < 32; ++i) free_item(items[i]);
  EXPECT_FALSE(heap_.live(first));
  ASSERT_EQ(chunks(), 1u);
  EXPECT_EQ(chunk_base(0), second);
  // Entry 0 now describes the former second chunk, whose free count moved with it: 8 of its 32
  // items are taken, 24 are free.
  EXPECT_EQ(lds32(ld32(kPool + SoundItemPool::kChunks)), 32 - 8);
}

TEST_F(SoundItemsTest, FreeingAnItemTwiceOrAForeignPointerChangesNothing) {
  uint32_t a = alloc();
  // b stays taken, which keeps the chunk from being emptied and freed when a goes back.
  uint32_t b = alloc();
  free_item(a);
  uint32_t entry = ld32(kPool + SoundItemPool::kChunks);
  // Two taken left 30 free, and the return of a makes 31. The three refused calls below must leave
  // this count alone.
  EXPECT_EQ(ld32(entry), 31u);
  free_item(a);                   // already free
  free_item(b + 4);               // not an item's address
  free_item(0x7000000);           // held by no chunk
  EXPECT_EQ(ld32(entry), 31u);
  EXPECT_EQ(alloc(), a);
  // a was index 31 and b is 30. With 31 handed out again, the stack top is 29, one item of 48
  // bytes below b.
  EXPECT_EQ(alloc(), b - 48);     // the next index from the top
}

TEST_F(SoundItemsTest, AFailedChunkAllocationGivesNoItemAndNoStart) {
  alloc_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  EXPECT_EQ(alloc(), 0u);
  // The chunk count is written after the allocation is known to have succeeded, so a failure
  // leaves no entry without a chunk.
  EXPECT_EQ(chunks(), 0u);
  // The start function gets 0 from the pool and returns it before it touches the active list or
  // posts anything.
  EXPECT_EQ(start(0x1A000005), 0u);
  EXPECT_TRUE(starts_.empty());
}

TEST_F(SoundItemsTest, PlainStartPostsTheDefaultsAndListsTheItem) {
  uint32_t item = start(0x1A123456);
  ASSERT_NE(item, 0u);
  // The list head is the address of the active node inside the item, not of the item. The owner
  // word of that node leads back to the item.
  EXPECT_EQ(ld32(kQueue + SoundQueue::kActiveList + List::kHead), item + SoundItem::kActiveNode);
  EXPECT_EQ(ld32(item + SoundItem::kActiveOwner), item);
  EXPECT_EQ(ld32(item + SoundItem::kOwnerList), 0u);
  EXPECT_EQ(ld32(item + SoundItem::kSoundId), 0x1A123456u);
  EXPECT_EQ(ld32(item + SoundItem::kInstance), 0u);
  EXPECT_EQ(ld8(item + SoundItem::kAge), 0u);
  EXPECT_EQ(ld8(item + SoundItem::kStopOnRelease), 0u);
  ASSERT_EQ(starts_.size(), 1u);
  const Start& s = starts_[0];
  EXPECT_EQ(s.id, 0x123456u);
  EXPECT_EQ(s.pos, guest_data::SoundZeroVector);
  EXPECT_EQ(s.vec, guest_data::SoundZeroVector);
  // The handle is the address of the instance word, 0x18 = 24 bytes into the item.
  EXPECT_EQ(s.handle, item + 24);
  // The AND is all ones only if each of the three words is, so one check covers the three
  // defaults.
  EXPECT_EQ(s.volume & s.min & s.max, 0xFFFFFFFFu);
  EXPECT_EQ(s.value, 0u);
  EXPECT_EQ(call_this(SoundQueue_Start, kQueue, 0x1A000001u), 4);
  EXPECT_EQ(c.al(), 1);
}

TEST_F(SoundItemsTest, PositionalStartTakesTheEntrysDistancesUnlessTheSoundIsNotPlaced) {
  uint32_t item = 0;
  EXPECT_EQ(call_this(SoundQueue_StartItemAt, kQueue, 0x1A000007u, kPos, kVec, 80u, 9u), 20);
  item = c.g_eax;
  ASSERT_EQ(starts_.size(), 1u);
  EXPECT_EQ(starts_[0].pos, kPos);
  EXPECT_EQ(starts_[0].vec, kVec);
  EXPECT_EQ(starts_[0].volume, 80u);
  EXPECT_EQ(starts_[0].min, 20u);
  EXPECT_EQ(starts_[0].max, 200u);
  EXPECT_EQ(starts_[0].value, 9u);
  // The byte comes from the bank entry. A plain start leaves it 0.
  EXPECT_EQ(ld8(item + SoundItem::kStopOnRelease), 1u);
  put_words(kEntry, {0xFF9CFFF6, 0, 0x0001});  // -10, -100; not positional
  EXPECT_EQ(call_this(SoundQueue_StartAt, kQueue, 0x1A000007u, kPos, kVec, 80u, 9u), 20);
  EXPECT_EQ(c.al(), 1);
  ASSERT_EQ(starts_.size(), 2u);
  EXPECT_EQ(starts_[1].pos, guest_data::SoundZeroVector);
  EXPECT_EQ(starts_[1].volume, 0xFFFFFFFFu);
  // The default shows that the entry's -10 was passed over: a sound that is not positional takes
  // the plain start even through this function.
  EXPECT_EQ(starts_[1].min, 0xFFFFFFFFu);
  EXPECT_EQ(starts_[1].value, 0u);
  put_words(kEntry, {0xFF9CFFF6, 0, 0x0101});
  call_this(SoundQueue_StartItemAt, kQueue, 0x1A000007u, kPos, kVec, 80u, 9u);
  EXPECT_EQ(starts_[2].min, 0xFFFFFFF6u);  // s16 sign-extended
  EXPECT_EQ(starts_[2].max, 0xFFFFFF9Cu);
}

TEST_F(SoundItemsTest, ExplicitDistancesAreTruncatedUnlessTheMaximumSaysFromTheEntry) {
  // The code compares the maximum with this guest constant, so the test has to put the value there
  // itself.
  stf32(guest_data::FloatZero, 0.0f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct { float min, max; uint32_t want_min, want_max; } cases[] = {
      {5.9f, 300.7f, 5, 300},
      {-2.5f, 10.0f, 0xFFFFFFFE, 10},
      {77.0f, 0.0f, 20, 200},  // the constant: both from the entry
      {77.0f, -0.0f, 20, 200}, // equal to it as a float
      {1.0f, nan, 1, 0x80000000},
  };
  put_words(kEntry, {0x00C80014, 0, 0x0000});  // not positional: not consulted here
  for (const auto& k : cases) {
    starts_.clear();
    EXPECT_EQ(call_this(SoundQueue_StartItemEx, kQueue, 0x1A000003u, kPos, kVec, k.min, k.max,
                        70u, 4u),
              28);
    // A distance is cut toward zero, so 5.9 gives 5 and -2.5 gives -2, which is 0xFFFFFFFE as a
    // word. NaN equals nothing, so it is not replaced by the entry's distances and converts to
    // 0x80000000.
    ASSERT_EQ(starts_.size(), 1u);
    EXPECT_EQ(starts_[0].min, k.want_min) << k.min;
    EXPECT_EQ(starts_[0].max, k.want_max) << k.max;
    EXPECT_EQ(starts_[0].pos, kPos);
    EXPECT_EQ(starts_[0].volume, 70u);
    EXPECT_EQ(starts_[0].value, 4u);
  }
  EXPECT_EQ(call_this(SoundQueue_StartEx, kQueue, 0x1A000003u, kPos, kVec, 1.0f, 2.0f, 70u, 4u),
            28);
  EXPECT_EQ(c.al(), 1);
}

TEST_F(SoundItemsTest, ListStartsPushTheItemOnTheOwnerList) {
  uint32_t a = start_on_list(0x1A000001);
  EXPECT_EQ(call_this(SoundQueue_StartOnList, kList, 0x1A000002u, kPos, kVec, 0xFFFFFFFFu, 0u), 20);
  uint32_t b = c.g_eax;
  EXPECT_EQ(call_this(SoundQueue_StartOnList2, kList, 0x1A000003u, kPos, kVec, 1.0f, 2.0f,
                      0xFFFFFFFFu, 0u),
            28);
  uint32_t d = c.g_eax;
  // Each start pushes at the front, so the list reads newest first: d, b, a.
  EXPECT_EQ(ld32(kList + List::kHead), d);
  EXPECT_EQ(ld32(d + ListNode::kNext), b);
  EXPECT_EQ(ld32(b + ListNode::kNext), a);
  EXPECT_EQ(ld32(a + SoundItem::kOwnerList), kList);
  EXPECT_EQ(starts_.size(), 3u);
}

TEST_F(SoundItemsTest, RecentStartsFillTheFirstFreeSlotAndAge) {
  const uint32_t slots = kQueue + SoundQueue::kRecentStarts;
  // A slot is 12 bytes with its counter at +8, so the counters of slots 0 to 4 are at +8, +20,
  // +32, +44 and +56.
  st32(slots + 8, 2);  // slot 0 busy
  EXPECT_EQ(call_this(SoundQueue_NoteRecentStart, kQueue, 0x55u, 0x1234u), 8);
  EXPECT_EQ(ld32(slots + 12), 0x55u);
  EXPECT_EQ(ld32(slots + 16), 0x1234u);
  EXPECT_EQ(ld32(slots + 20), 5u);
  call_this(SoundQueue_NoteRecentStart, kQueue, 0xFFFFFFFFu, 0u);  // ignored
  // Slot 2 would have been the next free one; its counter of 0 shows that the pair of ID
  // 0xFFFFFFFF and handle 0 was dropped.
  EXPECT_EQ(ld32(slots + 32), 0u);
  call_this(SoundQueue_NoteRecentStart, kQueue, 0xFFFFFFFFu, 8u);  // not ignored
  EXPECT_EQ(ld32(slots + 32), 5u);
  st32(slots + 44, 0xFFFFFFFF);  // a negative counter is not aged
  EXPECT_EQ(call_this(SoundQueue_AgeRecentStarts, kQueue), 0);
  EXPECT_EQ(ld32(slots + 8), 1u);
  EXPECT_EQ(ld32(slots + 20), 4u);
  EXPECT_EQ(ld32(slots + 44), 0xFFFFFFFFu);
  // A free slot stays at 0 and does not wrap to 0xFFFFFFFF, which would make it look busy.
  EXPECT_EQ(ld32(slots + 56), 0u);
  // A full table notes nothing.
  for (uint32_t i = 0; i < 60; ++i) st32(slots + 12 * i + 8, 1);
  call_this(SoundQueue_NoteRecentStart, kQueue, 0x66u, 0x99u);
  for (uint32_t i = 0; i < 60; ++i) EXPECT_NE(ld32(slots + 12 * i), 0x66u);
}

TEST_F(SoundItemsTest, AnItemIsActiveWhileRecentlyStartedOrReportedByTheEngine) {
  uint32_t item = start(0x1A000042);
  const uint32_t handle = item + 24;
  auto active = [&] {
    EXPECT_EQ(call_this(SoundQueue_IsItemActive, kQueue, item), 4);
    return c.al() != 0;
  };
  EXPECT_FALSE(active());  // the PostStart fake noted nothing
  call_this(SoundQueue_NoteRecentStart, kQueue, 0x42u, handle);
  // The counter starts at 5 and is above 0 at the five checks, 5 down to 1. The fifth ageing
  // brings it to 0 and the item is no longer active.
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(active()) << i;
    call_this(SoundQueue_AgeRecentStarts, kQueue);
  }
  EXPECT_FALSE(active());
  // A count of 2, then two pairs of ID and handle. The first pair has the right ID but a wrong
  // handle, so the match must come from the second.
  put_words(kStatus + SoundEngineStatus::kPlayingCount, {2, 0x42, handle + 1, 0x42, handle});
  EXPECT_TRUE(active());
  // The second pair is still in memory, but a count of 1 ends the search before it.
  st32(kStatus + SoundEngineStatus::kPlayingCount, 1);
  EXPECT_FALSE(active());
  st32(item + SoundItem::kSoundId, 0x09000042);  // only the low 24 bits are compared
  st32(kStatus + SoundEngineStatus::kPlayingCount, 2);
  EXPECT_TRUE(active());
}

TEST_F(SoundItemsTest, ListActivityComparesTheFullId) {
  uint32_t a = start_on_list(0x1A000042);
  start_on_list(0x1A000043);
  put_words(kStatus + SoundEngineStatus::kPlayingCount, {1, 0x42, a + 24});
  auto id_active = [&](uint32_t id) {
    EXPECT_EQ(call_this(SoundList_IsIdActive, kList, id), 4);
    return c.al() != 0;
  };
  EXPECT_TRUE(id_active(0x1A000042));
  // The low 24 bits match the playing sound, but the list compares the full ID first and no item
  // carries this one.
  EXPECT_FALSE(id_active(0x09000042));
  // This item is on the list, but the engine does not report its handle.
  EXPECT_FALSE(id_active(0x1A000043));
  EXPECT_EQ(call_this(SoundList_IsAnyActive, kList), 0);
  EXPECT_EQ(c.al(), 1);
  st32(kStatus + SoundEngineStatus::kPlayingCount, 0);
  call_this(SoundList_IsAnyActive, kList);
  EXPECT_EQ(c.al(), 0);
}

TEST_F(SoundItemsTest, SetValueCommandsCarryTheHandleAndId24) {
  uint32_t a = start_on_list(0x1A000001);
  uint32_t b = start_on_list(0x1A000002);
  EXPECT_EQ(call_this(SoundList_SetValueById, kList, 0x1A000001u, 77u), 8);
  EXPECT_EQ(call_this(SoundList_SetValueAll, kList, 5u), 4);
  EXPECT_EQ(call_this(SoundList_SetValueAll2, kList, 6u), 4);
  // Each record is type, size, value, handle, ID without its top byte. The loops run head first,
  // so b, started last, precedes a.
  const std::vector<std::vector<uint32_t>> want = {
      {28, 20, 77, a + 24, 1}, {28, 20, 5, b + 24, 2}, {28, 20, 5, a + 24, 1},
      {29, 20, 6, b + 24, 2},  {29, 20, 6, a + 24, 1}};
  EXPECT_EQ(records_, want);
}

TEST_F(SoundItemsTest, ListStopDetachesEveryItemAndStopsThoseThatAskForIt) {
  uint32_t a = start_on_list(0x1A000001);
  uint32_t b = start_on_list(0x1A000002);
  st8(a + SoundItem::kStopOnRelease, 1);
  st8(b + SoundItem::kTracked, 1);
  // Only the low byte of the argument counts, so 0x100 does not force. a is stopped through its
  // own byte, and b leaves the list without a command.
  EXPECT_EQ(call_this(SoundList_Stop, kList, 0x100u), 4);  // force byte 0
  EXPECT_EQ(records_, (std::vector<std::vector<uint32_t>>{{7, 16, a + 24, 1}}));
  EXPECT_EQ(ld32(kList + List::kHead), 0u);
  EXPECT_EQ(ld32(b + SoundItem::kOwnerList), 0u);
  EXPECT_EQ(ld8(b + SoundItem::kTracked), 0u);
  // Still on the active list: the update frees them.
  EXPECT_NE(ld32(kQueue + SoundQueue::kActiveList + List::kHead), 0u);
  records_.clear();
  uint32_t d = start_on_list(0x1A000003);
  // The plain start left d's stop byte at 0, so this stop command is due to the force alone.
  call_this(SoundList_Stop, kList, 1u);
  EXPECT_EQ(records_, (std::vector<std::vector<uint32_t>>{{7, 16, d + 24, 3}}));
}

TEST_F(SoundItemsTest, StopByIdReleasesOnlyTheMatchingItems) {
  uint32_t a = start_on_list(0x1A000001);
  uint32_t b = start_on_list(0x1A000002);
  uint32_t d = start_on_list(0x1A000001);
  EXPECT_EQ(call_this(SoundList_StopById, kList, 0x1A000001u, 1u), 8);
  // The list is d, b, a. The next link is read before an item is released, so the walk gets past
  // the detached d and still reaches a.
  EXPECT_EQ(records_, (std::vector<std::vector<uint32_t>>{{7, 16, d + 24, 1}, {7, 16, a + 24, 1}}));
  EXPECT_EQ(ld32(kList + List::kHead), b);
  // The removals took the old head and the old tail, so both ends must now point to b.
  EXPECT_EQ(ld32(kList + List::kTail), b);
}

TEST_F(SoundItemsTest, FreeAllReturnsEveryItemToThePool) {
  uint32_t a = start_on_list(0x1A000001);
  uint32_t b = start(0x1A000002);
  EXPECT_EQ(call_this(SoundQueue_FreeAllItems, kQueue, 1u), 4);
  EXPECT_EQ(records_, (std::vector<std::vector<uint32_t>>{{7, 16, b + 24, 2}, {7, 16, a + 24, 1}}));
  EXPECT_EQ(ld32(kQueue + SoundQueue::kActiveList + List::kHead), 0u);
  // a was on an owner list too. Freeing detaches it there, so the list keeps no link into the
  // freed chunk.
  EXPECT_EQ(ld32(kList + List::kHead), 0u);
  EXPECT_EQ(chunks(), 0u);  // both items back: the chunk was freed
}

TEST_F(SoundItemsTest, FreeByInstanceWordWalksFromTheTail) {
  uint32_t a = start(0x1A000001);
  uint32_t b = start(0x1A000002);
  uint32_t d = start(0x1A000003);
  st32(a + SoundItem::kInstance, 0x20000005);
  st32(d + SoundItem::kInstance, 0x20000005);
  EXPECT_EQ(call_this(SoundQueue_StopByInstanceWord, kQueue, 0x20000005u, 1u), 8);
  // The active list is d, b, a from the head. The walk starts at the tail, so a is stopped before
  // d.
  EXPECT_EQ(records_, (std::vector<std::vector<uint32_t>>{{7, 16, a + 24, 1}, {7, 16, d + 24, 3}}));
  EXPECT_EQ(ld32(kQueue + SoundQueue::kActiveList + List::kHead), b + SoundItem::kActiveNode);
  EXPECT_EQ(ld32(kQueue + SoundQueue::kActiveList + List::kTail), b + SoundItem::kActiveNode);
  records_.clear();
  // A fresh item has instance word 0, so word 0 matches b. With the post byte 0 it is freed
  // without a stop command.
  call_this(SoundQueue_StopByInstanceWord, kQueue, 0u, 0u);
  EXPECT_TRUE(records_.empty());
  EXPECT_EQ(ld32(kQueue + SoundQueue::kActiveList + List::kHead), 0u);
}

}  // namespace sound_items_test
