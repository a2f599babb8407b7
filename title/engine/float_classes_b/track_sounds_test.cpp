/*
 * Checks two guest functions against fakes of the calls they make: one starts a clip's sounds as
 * the phase passes them, the other gives a track its sequence node. Guest memory is laid out by
 * raw byte offsets, so the tests also pin the layouts behind the functions' named constants. The
 * fakes record their calls and supply results; the tests then check arguments, call counts and the
 * memory left behind.
 */
#include <bit>
#include <cstdint>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/float_classes_b/anim_track.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/platform.h"

namespace track_sounds_test {

constexpr uint32_t kTrack = 0x500000;
constexpr uint32_t kNode = 0x510000;
constexpr uint32_t kClip = 0x520000;
constexpr uint32_t kBlock = 0x530000;
constexpr uint32_t kItem = 0x540000;

class SoundEventsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatTwoPow32, 4294967296.0f);
    // With 100 frames, an event on frame n sits at phase n / 100.
    st16(kClip + AnimClip::kFrameCount, 100);
    put_floats(kNode + 184, {1.0f, 2.0f, 3.0f, 4.0f});
    find_ = &fake(guest_addr::TaggedBlock_Find, "TaggedBlock_Find").pops(4).returns(kBlock);
    // Seven stack arguments make the 28 bytes. The vectors are read during the call because the
    // function holds them in locals that end with each loop pass.
    start_ = &fake(guest_addr::SoundQueue_StartOnList2, "StartOnList2").pops(28).does([this](GuestContext& g, const FakeCall& k) {
      positions_.push_back(floats_at(k.args[1], 4));
      zeros_.push_back(floats_at(k.args[2], 4));
      g.g_eax = kItem;
    });
  }
  // The count leads the block and 44-byte entries start at offset 24, each with the sound id first
  // and the frame sixth. The third word, 0x1F0 + i, overflows a byte, so passing the whole word
  // would show.
  void events(std::vector<uint32_t> frames) {
    st32(kBlock, static_cast<uint32_t>(frames.size()));
    for (uint32_t i = 0; i < frames.size(); ++i) {
      uint32_t e = kBlock + 24 + 44 * i;
      put_words(e, {0x05000000u + i, 0, 0x1F0u + i, 0xA0u + i, 0xB0u + i, frames[i]});
    }
  }
  // Returns the indexes of the events started, in call order. Clearing drops the recorded calls
  // but keeps the fake's action; positions_ and zeros_ keep growing. The 12 is three popped stack
  // arguments.
  std::vector<uint32_t> fired(float prev, float phase, int32_t direction) {
    start_->clear();
    stf32(kTrack + 104, prev);
    stf32(kTrack + 40, phase);
    EXPECT_EQ(call_this(BlendTrack_FireSoundEvents, kTrack, kNode, static_cast<uint32_t>(direction), kClip), 12);
    std::vector<uint32_t> ids;
    for (const FakeCall& k : start_->calls()) ids.push_back(k.args[0] - 0x05000000u);
    return ids;
  }
  std::vector<std::vector<float>> positions_;
  std::vector<std::vector<float>> zeros_;
  FakeGuestFunction* find_ = nullptr;
  FakeGuestFunction* start_ = nullptr;
};

TEST_F(SoundEventsTest, EventsInThePassedRange) {
  // The last two events, at 0.95 and 0.05, make the wrap result 0, 5, 6 show that sounds start in
  // table order, not in the order the phase meets them.
  events({10, 20, 30, 40, 50, 95, 5});
  using V = std::vector<uint32_t>;
  EXPECT_EQ(fired(0.2f, 0.4f, 1), (V{2, 3}));        // 0.2 excluded, 0.4 included
  EXPECT_EQ(fired(0.9f, 0.1f, 1), (V{0, 5, 6}));     // wrap: 0.95 and 0.05 (and 0.1)
  EXPECT_EQ(fired(0.4f, 0.2f, -1), (V{1, 2}));       // backwards: 0.2 included, 0.4 excluded
  EXPECT_EQ(fired(0.1f, 0.9f, -1), (V{5, 6}));       // backwards wrap: below 0.1 or from 0.9
  EXPECT_EQ(fired(0.2f, 0.4f, 0), (V{}));
}

TEST_F(SoundEventsTest, StartArguments) {
  events({30});
  fired(0.2f, 0.4f, 1);
  ASSERT_EQ(start_->count(), 1u);
  const FakeCall& k = start_->call(0);
  EXPECT_EQ(k.ecx, kTrack + 120);
  EXPECT_EQ(k.args[3], 0xA0u);
  EXPECT_EQ(k.args[4], 0xB0u);
  EXPECT_EQ(k.args[5], 0xF0u);  // the byte, zero-extended
  EXPECT_EQ(k.args[6], 0u);
  EXPECT_EQ(positions_[0], (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(zeros_[0], (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(ldf32(kItem + 24), 0.0f);
  EXPECT_EQ(find_->call(0).ecx, kClip + 60);
  EXPECT_EQ(find_->call(0).args[0] & 0xFF, 1u);
  // A sound that does not start is skipped.
  st32(kItem + 24, 0x12345678);
  // With no item returned, the pattern at offset 24 must survive; a stray 0.0f would wipe it.
  start_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  fired(0.2f, 0.4f, 1);
  EXPECT_EQ(ld32(kItem + 24), 0x12345678u);
}

TEST_F(SoundEventsTest, NoBlockOrNoEvents) {
  events({});
  EXPECT_TRUE(fired(0.0f, 0.9f, 1).empty());
  // Without a block the count is taken as 0 and the null address is not read.
  find_->returns(0);
  EXPECT_TRUE(fired(0.0f, 0.9f, 1).empty());
}

// By default creation and load both succeed; load is virtual slot 6 of the node.
class AttachModelTest : public GuestTest {
 protected:
  static constexpr uint32_t kOwner = 0x550000;
  static constexpr uint32_t kDef = 0x560000;
  static constexpr uint32_t kSeqNode = 0x570000;
  static constexpr uint32_t kNodeVtable = 0x571000;
  static constexpr uint32_t kLoadFn = 0x120000;
  void SetUp() override {
    GuestTest::SetUp();
    put_words(kOwner + 28, {0x580000, 0x04000007u});
    put_vtable(kNodeVtable, {0, 0, 0, 0, 0, 0, kLoadFn});
    st32(kSeqNode, kNodeVtable);
    create_ = &fake(guest_addr::RateNode_CreateForId, "CreateForId").returns(kSeqNode);
    load_ = &fake(kLoadFn, "load").pops(8).returns(1);
    release_ = &fake(guest_addr::RateNode_Release, "Release");
    apply_ = &fake(guest_addr::ModelItem_ApplyIfResolved, "ApplyIfResolved").pops(4);
    // A bit already set, to show that the function ORs its flags in.
    st32(kTrack + 32, 0x2);
  }
  void attach(float value) {
    EXPECT_EQ(call_this(SequencedTrack_AttachModel, kTrack, kOwner, kDef, std::bit_cast<uint32_t>(value), 0x626FAu), 16);
  }
  FakeGuestFunction* create_ = nullptr;
  FakeGuestFunction* load_ = nullptr;
  FakeGuestFunction* release_ = nullptr;
  FakeGuestFunction* apply_ = nullptr;
};

TEST_F(AttachModelTest, CreatesTheNodeOnceThenPassesTheValue) {
  st32(kOwner + 264, 0x590000);
  st16(kDef + 10, 0x2);
  attach(12.5f);
  ASSERT_EQ(create_->count(), 1u);
  EXPECT_EQ(create_->call(0).args[0], 0x04000000u);
  EXPECT_EQ(create_->call(0).args[1], 0u);
  EXPECT_EQ(load_->call(0).ecx, kSeqNode);
  EXPECT_EQ(load_->call(0).args[0], 0x580000u);
  EXPECT_EQ(load_->call(0).args[1], 0x04000007u);
  EXPECT_EQ(ld32(kTrack + 140), kSeqNode);
  EXPECT_EQ(ld32(kSeqNode + 276), 0x626FAu);
  EXPECT_EQ(ld32(kSeqNode + 12), kOwner);
  // The old 0x2, 0x100000 for having a node, and 0x400000 because the definition's flag 0x2 is
  // set.
  EXPECT_EQ(ld32(kTrack + 32), 0x500002u);
  EXPECT_EQ(ld8(kOwner + 281), 1u);
  EXPECT_EQ(ld32(kSeqNode + 284), 0x590000u);
  ASSERT_EQ(apply_->count(), 1u);
  EXPECT_EQ(apply_->call(0).ecx, kSeqNode);
  EXPECT_EQ(apply_->call(0).arg_f32(0), 12.5f);
  // The track now holds a node, so only the value is passed on.
  attach(13.0f);
  EXPECT_EQ(create_->count(), 1u);
  EXPECT_EQ(apply_->count(), 2u);
  EXPECT_EQ(apply_->call(1).arg_f32(0), 13.0f);
}

TEST_F(AttachModelTest, WithoutTheDefFlagTheFallbackObject) {
  attach(1.0f);
  EXPECT_EQ(ld32(kTrack + 32), 0x100002u);
  EXPECT_EQ(ld32(kSeqNode + 284), guest_data::SequenceNodeFallbackObject);
}

TEST_F(AttachModelTest, AFailedLoadReleasesTheNodeAndTriesAgainLater) {
  // Only the low byte counts, so this non-zero word is still a failed load.
  load_->returns(0xFFFFFF00u);
  attach(1.0f);
  EXPECT_EQ(release_->count(), 1u);
  EXPECT_EQ(release_->call(0).args[0], kSeqNode);
  EXPECT_EQ(ld32(kTrack + 140), 0u);
  EXPECT_EQ(ld32(kTrack + 32), 0x2u);
  EXPECT_EQ(apply_->count(), 0u);
  // The failed load put 0 back in the track, so creation is tried again; without a node, load and
  // apply are skipped.
  create_->returns(0);  // an empty pool
  attach(1.0f);
  EXPECT_EQ(create_->count(), 2u);
  EXPECT_EQ(load_->count(), 1u);
  EXPECT_EQ(apply_->count(), 0u);
}

}  // namespace track_sounds_test
