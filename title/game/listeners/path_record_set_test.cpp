/*
 * Tests moving an object along a set of up to five paths, and building such a set from a
 * descriptor of IDs. Sets, paths and objects are laid out by hand at fixed guest addresses, while
 * the routines that walk, restart or load one path are fakes that record their calls. In the first
 * fixture the Advance fake can report the end of a path, after which the set must choose the next
 * path and advance a second time on it. The second fixture starts from a constructed, empty set
 * and lets Init fill it.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/game/listeners/path_follower.h"
#include "title/game/listeners/path_remainder_test_support.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_listeners.h"

namespace path_record_set_test {

constexpr uint32_t kSet = 0x600000;
constexpr uint32_t kObj = 0x610000;
constexpr uint32_t kAsset = 0x620000;
constexpr uint32_t kItem = 0x628000;
constexpr uint32_t kRef = 0x62C000;
constexpr uint32_t kDesc = 0x630000;

uint32_t path_at(int i) { return 0x640000u + 0x100u * static_cast<uint32_t>(i); }

class PathRecordSetTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    // The mode at +56 is recorded during the call, because the set changes it for the second
    // Advance and puts it back before returning. The event byte at +58 is written on the first
    // recorded call only, so a test that advances repeatedly must clear the calls to get the event
    // again.
    advance_ = &fake(guest_addr::PathFollower_Advance, "Advance").pops(8).does([this](GuestContext&, const FakeCall& k) {
      modes_.push_back(ld16(k.ecx + 56));
      if (advance_->count() == 1) st8(k.ecx + 58, first_events_);
    });
    reroll_ = &fake(guest_addr::RandomInRecordRange, "Reroll");
    restart_ = &fake(guest_addr::PathFollower_Restart, "Restart");
    jump_ = &fake(guest_addr::PathFollower_JumpToEnd, "JumpToEnd");
    random_ = &fake(guest_addr::Random_Int, "Random_Int").returns(7);
  }
  // A set of n paths, path i with point (i, 10 + i, 20 + i, 30 + i), yaw 1.5 and pitch 0.25.
  void set(int n, int current, uint16_t flags, uint16_t path_mode = 0) {
    // Slots from n upwards are zeroed, so a smaller set keeps no path of an earlier, larger one.
    for (int i = 0; i < 5; ++i) st32(kSet + 4 + 4 * i, i < n ? path_at(i) : 0);
    for (int i = 0; i < n; ++i) {
      uint32_t p = path_at(i);
      put_floats(p + 8, {float(i), 10.0f + i, 20.0f + i, 30.0f + i, 0.25f, 1.5f});
      // Distance at +40, length at +44 and closing at +48, the inputs of the remainder carried on
      // to the next path.
      put_floats(p + 40, {3.0f, 20.0f, 5.0f});
      st16(p + 56, path_mode);
      st8(p + 58, 0);
    }
    st32(kSet + 24, path_at(current));
    st16(kSet + 28, flags);
    st8(kSet + 30, static_cast<uint8_t>(n));
    st8(kSet + 31, static_cast<uint8_t>(current));
    put_floats(kObj + 200, {-1, -2, -3, -4, -5, -6});
    st8(kObj + 126, 1);
  }
  void advance(float d) { EXPECT_EQ(call_this(PathRecordSet_AdvanceObject, kSet, kObj, d), 8); }
  FakeGuestFunction *advance_, *reroll_, *restart_, *jump_, *random_;
  uint8_t first_events_ = 0;
  std::vector<uint16_t> modes_;
};

TEST_F(PathRecordSetTest, InsideAPathTheObjectFollowsIt) {
  set(3, 1, 0x01);
  advance(2.0f);
  EXPECT_EQ(advance_->call(0).ecx, path_at(1));
  EXPECT_EQ(advance_->call(0).arg_f32(0), 2.0f);
  EXPECT_EQ(advance_->call(0).args[1], 1u);
  EXPECT_EQ(floats_at(kObj + 200, 6), (std::vector<float>{1, 11, 21, 31, -5, -6}));
  EXPECT_EQ(ld8(kObj + 126), 0u);
  EXPECT_EQ(reroll_->count(), 0u);
}

// (current, flags, random answer) -> the next path.
TEST_F(PathRecordSetTest, SwitchingAtTheEnd) {
  struct Case {
    int n, current;
    uint16_t flags;
    int next;
  };
  // Flag 0x02 steps up and wraps (2 to 0 of 3), 0x04 steps down and wraps (0 to 2). With both set
  // the step up wins, since 1 goes to 2 and not to 0. With neither, the random answer modulo the
  // count decides. A set of one path comes back to path 0 each way.
  const Case cases[] = {{3, 1, 0x02, 2}, {3, 2, 0x02, 0}, {3, 0, 0x04, 2}, {3, 1, 0x06, 2},
                        {3, 1, 0x00, 1},  // 7 % 3
                        {1, 0, 0x02, 0}, {1, 0, 0x04, 0}, {1, 0, 0x00, 0}};
  for (const Case& k : cases) {
    set(k.n, k.current, k.flags);
    advance_->clear();
    modes_.clear();
    first_events_ = 1;
    advance(2.0f);
    EXPECT_EQ(ld8(kSet + 31), static_cast<uint8_t>(k.next)) << k.current << " " << k.flags;
    EXPECT_EQ(ld32(kSet + 24), path_at(k.next));
    EXPECT_EQ(reroll_->calls().back().ecx, path_at(k.next));
    EXPECT_EQ(restart_->calls().back().ecx, path_at(k.next));
    ASSERT_EQ(advance_->count(), 2u);
    EXPECT_EQ(advance_->call(1).ecx, path_at(k.next));
    // The second Advance gets the 3.0 stored at +40, not the 2.0 passed in, which the first call
    // has already received.
    EXPECT_EQ(advance_->call(1).arg_f32(0), 3.0f);
    // Mode bit 0x08 is on during the second call and gone afterwards, so the path's own mode
    // survives the switch.
    EXPECT_EQ(modes_.back(), 0x08u);
    EXPECT_EQ(ld16(path_at(k.next) + 56), 0u);
    EXPECT_EQ(ldf32(kObj + 200), static_cast<float>(k.next));
  }
  EXPECT_EQ(random_->calls().back().ecx, guest_data::GameRandomSeed);
}

// Event 2, unlike event 1, makes the set call JumpToEnd on the next path in place of Restart,
// since a backward walk begins at the far end.
TEST_F(PathRecordSetTest, BackwardEndJumpsToTheEndOfTheNextPath) {
  set(2, 0, 0x02, 4);
  first_events_ = 2;
  advance(2.0f);
  EXPECT_EQ(jump_->calls().back().ecx, path_at(1));
  EXPECT_EQ(restart_->count(), 0u);
  EXPECT_EQ(advance_->call(1).arg_f32(0), 22.0f);  // (20 + 5) - 3
}

// The distance left past the start is rounded once more than the sum.
TEST_F(PathRecordSetTest, BackwardRemainderBitExact) {
  namespace prs = path_remainder_test_support;
  for (const prs::RemainderCase& k : prs::kRemainderCases) {
    c.g_fpu_cw = k.cw;
    set(2, 0, 0x02, 4);
    // Path 1 keeps 3, 20 and 5, so a remainder taken from the new path and not the one being left
    // would come out as 22.
    for (uint32_t i = 0; i < 3; ++i) stf32(path_at(0) + 40 + 4 * i, prs::kDistanceLengthClosing[i]);
    advance_->clear();
    first_events_ = 2;
    advance(2.0f);
    ASSERT_EQ(advance_->count(), 2u);
    EXPECT_EQ(bits(advance_->call(1).arg_f32(0)), k.rest) << k.cw;
  }
}

// Flag 0x08 leaves the height alone, so the mark -2 stays between x and z. Flags 0x10 and 0x20
// together write the two angles, and the path's pitch of 0.25 arrives negated.
TEST_F(PathRecordSetTest, HeightHeadingAndPitchFlags) {
  set(1, 0, 0x08);
  advance(1.0f);
  EXPECT_EQ(floats_at(kObj + 200, 6), (std::vector<float>{0, -2, 20, 30, -5, -6}));
  set(1, 0, 0x30);
  advance(1.0f);
  EXPECT_EQ(floats_at(kObj + 200, 6), (std::vector<float>{0, 10, 20, 30, -0.25f, 1.5f}));
}

TEST_F(PathRecordSetTest, EndPoints) {
  // The asset has 3 entries, and its table offset counts from the offset field itself, so entry 0
  // lies at +76 + 0x10. Entries are 40 bytes long, which puts the last one 80 bytes further on.
  st32(kAsset + 72, 3);
  st32(kAsset + 76, 0x10);
  put_floats(kAsset + 76 + 0x10, {1, 2, 3});
  put_floats(kAsset + 76 + 0x10 + 80, {7, 8, 9});
  put_words(kItem, {0, 0, kAsset});
  put_words(kRef, {0, kItem});
  constexpr uint32_t kA = 0x650000, kB = 0x650010;
  put_floats(kA, {0, 0, 0, 5});
  put_floats(kB, {0, 0, 0, 6});
  EXPECT_EQ(call_this(AssetRef_GetEndPoints, kRef, kA, kB), 8);
  EXPECT_EQ(floats_at(kA, 4), (std::vector<float>{1, 2, 3, 5}));
  EXPECT_EQ(floats_at(kB, 4), (std::vector<float>{7, 8, 9, 6}));
  put_floats(kA, {-1, -2, -3});
  put_floats(kB, {-7, -8, -9});
  EXPECT_EQ(call_this(AssetRef_SetEndPoints, kRef, kA, kB), 8);
  EXPECT_EQ(floats_at(kAsset + 76 + 0x10, 3), (std::vector<float>{-1, -2, -3}));
  EXPECT_EQ(floats_at(kAsset + 76 + 0x10 + 80, 3), (std::vector<float>{-7, -8, -9}));
}

class PathRecordSetInitTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    init_ = &fake(guest_addr::PathRecordE_Init, "Init").pops(8).returns(1);
    get_ = &fake(guest_addr::AssetRef_GetEndPoints, "GetEndPoints").pops(8);
    set_ = &fake(guest_addr::AssetRef_SetEndPoints, "SetEndPoints").pops(8);
    measure_ = &fake(guest_addr::PathRecordE_MeasureLengths, "Measure");
    call_this(PathRecordSet_Construct, kSet);
  }
  void descriptor(std::initializer_list<uint32_t> ids, uint8_t count) {
    uint32_t i = 0;
    for (uint32_t id : ids) st32(kDesc + 4 * i++, id);
    st8(kDesc + 20, count);
  }
  uint8_t init() {
    EXPECT_EQ(call_this(PathRecordSet_Init, kSet, kDesc, 5u), 8);
    return c.al();
  }
  FakeGuestFunction *init_, *get_, *set_, *measure_;
};

TEST_F(PathRecordSetInitTest, BuildsPathsThatShareTheFirstEnds) {
  // The entry 0x0B000000 ends the list: the ID after it is not counted, although the count byte
  // says 5.
  descriptor({0x0C000001, 0x0C000002, 0x0C000003, 0x0B000000, 0x0C000005}, 5);
  EXPECT_EQ(init(), 1u);
  EXPECT_EQ(ld8(kSet + 30), 3u);
  EXPECT_EQ(ld8(kSet + 31), 0u);
  EXPECT_EQ(ld32(kSet + 24), ld32(kSet + 4));
  EXPECT_EQ(ld32(kSet + 16), 0u);
  for (int i = 0; i < 3; ++i) {
    uint32_t r = ld32(kSet + 4 + 4 * i);
    EXPECT_EQ(heap_.size(r), 80u);
    EXPECT_EQ(ld32(r), guest_data::PathRecordE_vtable);
    EXPECT_EQ(init_->call(i).ecx, r);
    EXPECT_EQ(init_->call(i).args[0], 0x0C000001u + i);
    EXPECT_EQ(init_->call(i).args[1], 5u);
  }
  EXPECT_EQ(get_->count(), 1u);
  EXPECT_EQ(get_->call(0).ecx, ld32(kSet + 4));
  ASSERT_EQ(set_->count(), 2u);
  EXPECT_EQ(set_->call(0).args[0], get_->call(0).args[0]);
  EXPECT_EQ(set_->call(1).args[1], get_->call(0).args[1]);
  EXPECT_EQ(measure_->call(1).ecx, ld32(kSet + 12));
}

TEST_F(PathRecordSetInitTest, EmptyDescriptorAndFailures) {
  descriptor({0x0B000000}, 3);
  // A mark in the current path field: an empty list counts as success but leaves this field alone.
  st32(kSet + 24, 0x1234);
  EXPECT_EQ(init(), 1u);
  EXPECT_EQ(ld8(kSet + 30), 0u);
  EXPECT_EQ(ld32(kSet + 24), 0x1234u);
  descriptor({0x0C000001, 0x0C000002}, 2);
  call_this(PathRecordSet_Construct, kSet);
  // The second load fails: the first path stays, the second is not stored.
  init_ = &fake(guest_addr::PathRecordE_Init, "Init").pops(8).does(
      [this](GuestContext& g, const FakeCall&) { g.g_eax = init_->count() >= 2 ? 0 : 1; });
  EXPECT_EQ(call_this(PathRecordSet_Init, kSet, kDesc, 0u), 8);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld8(kSet + 30), 1u);
}

// A count byte above the five slots stores no more than five paths.
TEST_F(PathRecordSetInitTest, CountIsKeptToTheFiveSlots) {
  // The ID with index 5 falls on +20, the place of the count, so the count byte has to be written
  // afterwards.
  for (uint32_t i = 0; i < 8; ++i) st32(kDesc + 4 * i, 0x0C000001 + i);
  st8(kDesc + 20, 7);
  // This is the first word after the 32-byte set. A sixth slot would already fall on +24, the
  // current path.
  st32(kSet + 32, 0xCAFE);
  EXPECT_EQ(init(), 1u);
  EXPECT_EQ(ld8(kSet + 30), 5u);
  EXPECT_EQ(init_->count(), 5u);
  EXPECT_EQ(ld32(kSet + 32), 0xCAFEu);
}

}  // namespace path_record_set_test
