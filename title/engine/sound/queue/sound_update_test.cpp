/*
 * Runs the update, listener, hearing and tracked-item functions on a fake guest heap, with the
 * engine calls around them replaced by fakes. The queue, status block, bank entry and vectors sit
 * at fixed guest addresses that the fixture fills in before each test. Commands that reach the
 * append fake are copied into records_, so a test checks behaviour by reading command types and
 * payload words. A second fixture adds a listener at the origin and marks it as sent, which the
 * hearing test needs before a tracked item can start.
 */
#include "title/engine/sound/queue/sound_update.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "title/engine/core/fake_title_heap.h"
#include "title/engine/lists/lists.h"
#include "title/engine/sound/queue/sound_commands.h"
#include "title/engine/sound/queue/sound_items.h"
#include "title/engine/sound/queue/sound_queue.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"

namespace sound_update_test {

constexpr uint32_t kQueue = 0x500000;
constexpr uint32_t kStatus = 0x510000;
constexpr uint32_t kEntry = 0x520000;
constexpr uint32_t kList = 0x530000;
constexpr uint32_t kPos = 0x540000;
constexpr uint32_t kVec = 0x540010;
constexpr uint32_t kMatrix = 0x540100;
constexpr uint32_t kAssets = 0x550000;

namespace a = guest_addr;

class SoundUpdateTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    // The words are capacity 0 and growth step 4, then an empty array with no data, so the first
    // added listener already goes through the resize fake.
    put_words(kQueue + SoundQueue::kListeners, {0, 4, 0, 0});
    put_words(kQueue + SoundQueue::kItemPool, {0, 16, 0, 0, 32});
    st32(kQueue + SoundQueue::kStatus, kStatus);
    st32(guest_data::SoundQueueObject, kQueue);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 1e-4f);
    // The first word packs two 16-bit distances: the low half 0x0014 is 20 and the high half
    // 0x00C8 is 200.
    put_words(kEntry, {0x00C80014, 0, 0x0101});  // min 20, max 200, stop on release, positional
    fake(a::SoundQueue_FindBankEntry, "FindEntry").pops(4).returns(kEntry);
    // Capacity grows in whole steps until it covers the request: asking for 1 gives 4, and asking
    // for 5 gives 8. The step must not be 0, or the loop would not end.
    fake(a::Array_Resize, "Resize").pops(4).does([this](GuestContext&, const FakeCall& k) {
      uint32_t cap = ld32(k.ecx) + ld32(k.ecx + 4);
      while (cap < k.args[0]) cap += ld32(k.ecx + 4);
      uint32_t data = heap_.realloc(ld32(k.ecx + 12), cap * 4);
      st32(k.ecx, cap);
      st32(k.ecx + 12, data);
    });
    // A record's second word is its size in bytes, so a size of 12 yields three words. Copying
    // them during the call keeps each record as it was when appended.
    fake(a::SoundQueue_Append, "Append").pops(4).does([this](GuestContext&, const FakeCall& k) {
      std::vector<uint32_t> w;
      for (uint32_t i = 0; i < ld32(k.args[0] + 4); i += 4) w.push_back(ld32(k.args[0] + i));
      records_.push_back(w);
    });
    tick_ = &fake(a::SoundQueue_Tick, "Tick").pops(4);
    st32(guest_data::ActiveAssetManager, kAssets);
    // The 16-bit code goes through the first argument, which points at the caller's local; 0xFFFF
    // there means the point lies in no location.
    fake(a::AssetManager_LocatePoint, "Locate").pops(8).does(
        [this](GuestContext&, const FakeCall& k) { st16(k.args[0], location_); });
    fake(a::AssetManager_CellFlag108, "Zone").pops(4).does(
        [this](GuestContext& g, const FakeCall&) { g.set_al(zone_ ? 1 : 0); });
    put_floats(kPos, {0, 0, 0, 0});
    put_floats(kVec, {0, 0, 0, 0});
  }
  // call_this gives the number of argument bytes the callee pops, 0 here because there are no
  // stack arguments. The listener address comes back in EAX and is 0 when allocation fails.
  uint32_t add_listener() {
    EXPECT_EQ(call_this(SoundQueue_AddListener, kQueue), 0);
    return c.g_eax;
  }
  uint32_t start(uint32_t id) {
    call_this(SoundQueue_StartItem, kQueue, id);
    return c.g_eax;
  }
  void update() { EXPECT_EQ(call_this(SoundQueue_Update, kQueue), 0); }
  // List nodes are embedded in the items, so membership is found by comparing node addresses with
  // the item's own active node.
  bool listed(uint32_t item) const {
    for (uint32_t n = ld32(kQueue + SoundQueue::kActiveList); n != 0; n = ld32(n + 4))
      if (n == item + SoundItem::kActiveNode) return true;
    return false;
  }
  std::vector<uint32_t> types() const {
    std::vector<uint32_t> t;
    for (const auto& r : records_) t.push_back(r[0]);
    return t;
  }
  // Overwrites kPos, so a test that needs the position afterwards must set it again.
  bool near(float x, float y, float z, float w, float radius) {
    put_floats(kPos, {x, y, z, w});
    EXPECT_EQ(call_this(SoundQueue_IsNearListener, kQueue, kPos, radius), 8);
    return c.al() != 0;
  }
  // Payload floats are compared by bit pattern, since records hold raw 32-bit words.
  static uint32_t fbits(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return u;
  }
  uint16_t location_ = 0x0102;
  bool zone_ = true;
  FakeGuestFunction* tick_ = nullptr;
  std::vector<std::vector<uint32_t>> records_;
};

TEST_F(SoundUpdateTest, SendsTheActiveListenersAndTheSettingsThenTicks) {
  uint32_t first = add_listener();
  uint32_t second = add_listener();
  st8(first + SoundListener::kActive, 0);
  put_floats(second, {1, 2, 3, 4});
  st32(kQueue + SoundQueue::kCmd18Value, 9);
  // Mode bytes are sign-extended into the settings record, so 0xFF must arrive as 0xFFFFFFFF while
  // 2 stays 2.
  st8(kQueue + SoundQueue::kModeA, 0xFF);
  st8(kQueue + SoundQueue::kModeB, 2);
  update();
  EXPECT_EQ(ld32(kQueue + SoundQueue::kListenersSent), 1u);
  ASSERT_EQ(records_.size(), 3u);
  // Five vectors of three components follow the type and size, so position starts at word 2, front
  // at word 8 and the listener index sits at 2 + 5 * 3 = 17.
  EXPECT_EQ(records_[0][0], 14u);
  EXPECT_EQ(records_[0][2], fbits(1));
  EXPECT_EQ(records_[0][4], fbits(3));
  EXPECT_EQ(records_[0][10], fbits(1.0f));  // front (0, 0, 1): its z
  EXPECT_EQ(records_[0][17], 0u);               // listener index 0
  EXPECT_EQ(records_[1], (std::vector<uint32_t>{15, 12, 1}));
  EXPECT_EQ(records_[2], (std::vector<uint32_t>{18, 20, 9, 0xFFFFFFFF, 2}));
  ASSERT_EQ(tick_->count(), 1u);
  EXPECT_EQ(tick_->call(0).args[0], 16u);
  // Only the first record counts for hearing: it is inactive, so nothing is heard.
  EXPECT_FALSE(near(1, 2, 3, 4, 100.0f));
}

// Ages 0 and 1 count as young: the first two updates only raise the age and set the started flag,
// without asking whether the engine still plays the item.
TEST_F(SoundUpdateTest, ItemsStayWhileYoungThenLeaveWhenTheEngineDropsThem) {
  uint32_t item = start(0x1A000001);
  update();
  EXPECT_EQ(ld8(item + SoundItem::kAge), 1u);
  EXPECT_EQ(ld8(item + SoundItem::kStarted), 1u);
  update();
  EXPECT_EQ(ld8(item + SoundItem::kAge), 2u);
  EXPECT_TRUE(listed(item));
  // Third update: the engine reports it (after the recent start ran out), so it stays.
  for (uint32_t i = 0; i < 60; ++i) st32(kQueue + SoundQueue::kRecentStarts + 12 * i + 8, 0);
  // The count is followed by two words per playing item; the second, item + 24, is the same handle
  // that start and move records carry.
  put_words(kStatus + SoundEngineStatus::kPlayingCount, {1, 1, item + 24});
  update();
  update();
  EXPECT_TRUE(listed(item));
  st32(kStatus + SoundEngineStatus::kPlayingCount, 0);
  update();
  EXPECT_FALSE(listed(item));
  // Freeing the only item must also leave the pool without chunks.
  EXPECT_EQ(ld32(kQueue + SoundQueue::kItemPool + SoundItemPool::kChunkCount), 0u);
  EXPECT_TRUE(records_.size() > 0);
  for (uint32_t t : types()) EXPECT_NE(t, 7u);  // no stop command
}

TEST_F(SoundUpdateTest, ALifetimeEndsTheItemEvenWhilePlaying) {
  uint32_t item = start(0x1A000001);
  uint32_t keep = start(0x1A000002);
  // A lifetime counts down only past the young ages, hence the ages preset to 2. It goes 3, 2, 1,
  // and the third update takes it to 0 and frees the item, although the engine still reports it as
  // playing.
  st16(item + SoundItem::kLifetime, 3);
  st8(item + SoundItem::kAge, 2);
  st8(keep + SoundItem::kAge, 2);
  put_words(kStatus + SoundEngineStatus::kPlayingCount,
            {2, 1, item + 24, 2, keep + 24});
  update();
  update();
  EXPECT_TRUE(listed(item));
  EXPECT_EQ(ld16(item + SoundItem::kLifetime), 1u);
  update();
  EXPECT_FALSE(listed(item));
  EXPECT_TRUE(listed(keep));  // lifetime 0 and playing: stays
}

TEST_F(SoundUpdateTest, ATrackedItemStaysAndLosesItsStartedFlag) {
  uint32_t item = start(0x1A000001);
  st8(item + SoundItem::kAge, 2);
  st8(item + SoundItem::kTracked, 1);
  st8(item + SoundItem::kStarted, 1);
  // Clearing the third word of all 60 recent-start slots keeps the fresh start from counting as
  // activity.
  for (uint32_t i = 0; i < 60; ++i) st32(kQueue + SoundQueue::kRecentStarts + 12 * i + 8, 0);
  update();
  EXPECT_TRUE(listed(item));
  // With the flag cleared, the next tracked step within hearing starts the sound again instead of
  // moving it.
  EXPECT_EQ(ld8(item + SoundItem::kStarted), 0u);
}

TEST_F(SoundUpdateTest, ListenersAreAddedWithDefaultsAndRemoved) {
  std::vector<uint32_t> ls;
  for (int i = 0; i < 5; ++i) ls.push_back(add_listener());
  EXPECT_EQ(ld32(kQueue + SoundQueue::kListenerCount), 5u);
  EXPECT_EQ(ld32(kQueue + SoundQueue::kListeners), 8u);
  // The ones at indexes 10, 13 and 16 are front z, top y and right x; position and velocity are
  // zero.
  EXPECT_EQ(floats_at(ls[0], 20), (std::vector<float>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0,
                                                      0, 1, 0, 0, 0}));
  EXPECT_EQ(ld8(ls[0] + SoundListener::kActive), 1u);
  EXPECT_EQ(call_this(SoundQueue_RemoveListener, kQueue, ls[1]), 4);
  EXPECT_FALSE(heap_.live(ls[1]));
  EXPECT_EQ(ld32(kQueue + SoundQueue::kListenerCount), 4u);
  uint32_t data = ld32(kQueue + SoundQueue::kListenerData);
  // Removal closes the gap and keeps the order, so the third listener moves into slot 1.
  EXPECT_EQ(ld32(data + 4), ls[2]);
  call_this(SoundQueue_RemoveListener, kQueue, ls[1]);  // not there: nothing
  EXPECT_EQ(ld32(kQueue + SoundQueue::kListenerCount), 4u);
  // A failed allocation must return 0 before the array is touched, leaving the count at 4.
  alloc_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  EXPECT_EQ(add_listener(), 0u);
  EXPECT_EQ(ld32(kQueue + SoundQueue::kListenerCount), 4u);
}

TEST_F(SoundUpdateTest, SetNormalisesTheMatrixRowsIntoFrontTopAndRight) {
  uint32_t l = add_listener();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  put_floats(kMatrix, {0, 0, 0, 9,         // row 0: zero -> right (0, 0, 0, 0)
                       0, 1e-5f, 0, 9,     // row 1: too short -> top as it is
                       3, 0, 4, 9});       // row 2: length 5 -> front (0.6, 0, 0.8, 0)
  put_floats(kPos, {1, 2, 3, 4});
  put_floats(kVec, {5, 6, 7, 8});
  EXPECT_EQ(call_this(SoundListener_Set, l, kPos, kVec, kMatrix), 12);
  EXPECT_EQ(floats_at(l, 8), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));
  // The code multiplies by the reciprocal of the length, so the expectation does the same; a
  // direct 3 / 5 could round differently.
  EXPECT_EQ(floats_at(l + SoundListener::kFront, 4),
            (std::vector<float>{3 * (1.0f / 5), 0, 4 * (1.0f / 5), 0}));
  EXPECT_EQ(floats_at(l + SoundListener::kTop, 4), (std::vector<float>{0, 1e-5f, 0, 0}));
  EXPECT_EQ(floats_at(l + SoundListener::kRight, 4), (std::vector<float>{0, 0, 0, 0}));
  // The NaN makes the squared sum NaN, which skips the scaling: x stays NaN but y keeps its 1.
  put_floats(kMatrix, {nan, 1, 1, 0});
  call_this(SoundListener_Set, l, kPos, kVec, kMatrix);
  EXPECT_TRUE(std::isnan(ldf32(l + SoundListener::kRight)));
  EXPECT_EQ(ldf32(l + SoundListener::kRight + 4), 1.0f);  // not normalised
}

TEST_F(SoundUpdateTest, HearingIsStrictlyWithinTheRadiusOverFourComponents) {
  uint32_t l = add_listener();
  put_floats(l, {0, 0, 0, 0});
  st32(kQueue + SoundQueue::kListenersSent, 1);
  // The distance is sqrt(9 + 16) = 5, so a radius of 5.5 hears it and exactly 5.0 does not.
  EXPECT_TRUE(near(3, 4, 0, 0, 5.5f));
  EXPECT_FALSE(near(3, 4, 0, 0, 5.0f));   // not strictly greater
  EXPECT_FALSE(near(0, 0, 0, 2, 1.0f));   // the fourth component counts
  EXPECT_TRUE(near(0, 0, 0, 0, 0.5f));
  EXPECT_FALSE(near(0, 0, 0, 0, 0.0f));   // a zero radius hears nothing
  // The search covers the smaller of the listener count and the number sent, here 0 of 1.
  st32(kQueue + SoundQueue::kListenersSent, 0);  // added after the last update
  EXPECT_FALSE(near(0, 0, 0, 0, 0.5f));
}

// Fixture for tracked items, whose start and step both depend on hearing. Setting the sent count
// by hand stands in for an update, so no listener records are produced.
class SoundTrackedTest : public SoundUpdateTest {
 protected:
  void SetUp() override {
    SoundUpdateTest::SetUp();
    listener_ = add_listener();
    put_floats(listener_, {0, 0, 0, 0});
    st32(kQueue + SoundQueue::kListenersSent, 1);
    fake(a::SoundQueue_NoteRecentStart, "Note").pops(8);
  }
  uint32_t tracked(float min, float max, float x) {
    put_floats(kPos, {x, 0, 0, 0});
    EXPECT_EQ(call_this(SoundList_StartTracked, kList, 0x1A000007u, kPos, kVec, min, max), 20);
    return c.g_eax;
  }
  void step(uint32_t item, float x) {
    put_floats(kPos, {x, 0, 0, 0});
    EXPECT_EQ(call_this(SoundItem_UpdateTracked, item, kPos, kVec), 8);
  }
  uint32_t listener_ = 0;
};

TEST_F(SoundTrackedTest, StartsWithinHearingWithTheEntrysDistancesUnlessItHasItsOwn) {
  // An own maximum of 0 means the item has no distances of its own, so its minimum of 5 is ignored
  // as well.
  uint32_t item = tracked(5.0f, 0.0f, 100.0f);  // within 200 (the entry's maximum)
  ASSERT_NE(item, 0u);
  EXPECT_EQ(ld32(kList), item);
  EXPECT_EQ(ld8(item + SoundItem::kTracked), 1u);
  EXPECT_EQ(ld8(item + SoundItem::kStarted), 1u);
  EXPECT_EQ(ld8(item + SoundItem::kStopOnRelease), 1u);
  ASSERT_EQ(records_.size(), 1u);
  EXPECT_EQ(records_[0][0], 5u);
  EXPECT_EQ(records_[0][2], 7u);
  EXPECT_EQ(records_[0][10], 0xFFFFFFFFu);  // volume
  EXPECT_EQ(records_[0][11], 20u);          // both distances from the entry
  EXPECT_EQ(records_[0][12], 200u);
  records_.clear();
  // Own distances are truncated, not rounded: 5.9 is sent as 5 and 50.5 as 50. Hearing still uses
  // the full 50.5.
  uint32_t own = tracked(5.9f, 50.5f, 40.0f);
  ASSERT_EQ(records_.size(), 1u);
  EXPECT_EQ(records_[0][11], 5u);
  EXPECT_EQ(records_[0][12], 50u);
  records_.clear();
  step(own, 10.0f);  // started and heard: moved
  ASSERT_EQ(records_.size(), 1u);
  EXPECT_EQ(records_[0][0], 30u);
  records_.clear();
  tracked(5.0f, 50.0f, 60.0f);  // out of hearing: nothing sent
  EXPECT_TRUE(records_.empty());
}

TEST_F(SoundTrackedTest, AStartedItemOutOfHearingOrZoneIsStoppedOnEveryStep) {
  uint32_t item = tracked(1.0f, 10.0f, 5.0f);
  records_.clear();
  step(item, 20.0f);
  step(item, 20.0f);
  // A stop leaves the started flag set, so each further step out of hearing sends another one
  // until the flag is cleared.
  EXPECT_EQ(types(), (std::vector<uint32_t>{7, 7}));
  records_.clear();
  zone_ = false;
  step(item, 5.0f);
  zone_ = true;
  // Without a location the zone flag is not consulted, so an enabled zone makes no difference.
  location_ = 0xFFFF;
  step(item, 5.0f);
  EXPECT_EQ(types(), (std::vector<uint32_t>{7, 7}));
  records_.clear();
  st8(item + SoundItem::kStarted, 0);
  step(item, 20.0f);
  EXPECT_TRUE(records_.empty());
}

TEST_F(SoundTrackedTest, MovingAListStepsTrackedItemsAndMovesTheOthers) {
  uint32_t t = tracked(1.0f, 10.0f, 50.0f);  // not started
  call_this(SoundList_Start, kList, 0x1A000008u);
  uint32_t plain = c.g_eax;
  records_.clear();
  // Distance 2 is inside the tracked item's maximum of 10, so one pass over the list both moves
  // the plain item and starts the tracked one.
  put_floats(kPos, {2, 0, 0, 0});
  EXPECT_EQ(call_this(SoundList_SendCmd30, kList, kPos, kVec), 8);
  ASSERT_EQ(records_.size(), 2u);
  EXPECT_EQ(records_[0][0], 30u);  // the plain item, at the head
  EXPECT_EQ(records_[0][8], plain + 24);
  EXPECT_EQ(records_[1][0], 5u);   // the tracked one is now heard and starts
  EXPECT_EQ(records_[1][9], t + 24);
}

}  // namespace sound_update_test
