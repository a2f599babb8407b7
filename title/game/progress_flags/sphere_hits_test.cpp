/*
 * Checks which volumes a sphere is tested against, when the search stops and what slot 49
 * receives. The fixture builds one object with a scene and a vtable, and fakes stand in for its
 * slots, the volume queries and the shape test. A test sets the answer fields first, makes the
 * call and then reads the copied records and the call counts. Call counts matter as much as
 * results, because they show which route was taken and how far it went.
 */
#include "title/game/progress_flags/sphere_hits.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_angle_maths.h"

namespace sphere_hits_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kVtable = 0x520000;
constexpr uint32_t kSlot45 = 0x700000;
constexpr uint32_t kSlot49 = 0x700100;
constexpr uint32_t kItemSlot12 = 0x700200;
constexpr uint32_t kItemVtable = 0x530000;
constexpr uint32_t kItems = 0x540000;  // attachment items 0x100 apart
constexpr uint32_t kCentre = 0x550000;

// The answer fields steer the fakes and can be changed between calls in one test. records_ and
// spheres_ keep growing until the test ends.
class SphereHitsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kVtable);
    st32(kObj + 4, kScene);
    // A slot's entry is at 4 times its number: 180 for slot 45, 196 for slot 49 and 48 for an
    // item's slot 12.
    st32(kVtable + 180, kSlot45);
    st32(kVtable + 196, kSlot49);
    st32(kItemVtable + 48, kItemSlot12);
    put_floats(kScene + 200, {1, 2, 3, 4});
    accept_ = &fake(kSlot45, "slot 45").pops(4).does([this](GuestContext& g, const FakeCall&) { g.set_al(accept_answer_); });
    hit_ = &fake(kSlot49, "slot 49").pops(4).does([this](GuestContext&, const FakeCall& k) {
      records_.push_back(std::vector<uint32_t>());
      // The record is a local of the code under test, so its 76 bytes are copied during the call.
      // That gives 19 words, and word n is the field at offset 4n.
      for (uint32_t i = 0; i < 76; i += 4) records_.back().push_back(ld32(k.args[0] + i));
    });
    // The mask is written even when the answer is no, so a caller has to go by AL.
    own_ = &fake(guest_addr::InvokeLinked324Slot75, "InvokeLinked324Slot75").does([this](GuestContext& g, const FakeCall& k) {
      st16(k.args[0] + 44, own_mask_);
      g.set_al(own_answer_);
    });
    state_ = &fake(guest_addr::GameObject_TryStateStep, "TryStateStep").does([this](GuestContext& g, const FakeCall&) { g.set_al(use_attachments_); });
    shape_ = &fake(guest_addr::ShapePair_Test, "ShapePair_Test").does([this](GuestContext& g, const FakeCall& k) {
      spheres_.push_back(floats_at(k.args[0], 4));
      // Checked on every shape test: the sphere's kind byte is 1 and the record's test flags are
      // already 2 on entry.
      EXPECT_EQ(ld8(k.args[0] + 47), 1u);
      EXPECT_EQ(ld8(k.args[3] + 60), 2u);
      st32(k.args[3] + 8, 0x12345678u);  // the test's own contact values, overwritten before slot 49
      // Answers are used up from the front, one per shape test; an empty list means a miss.
      g.set_al(shape_answers_.empty() ? 0 : shape_answers_.front());
      if (!shape_answers_.empty()) shape_answers_.erase(shape_answers_.begin());
    });
    query_ = &fake(guest_addr::SceneObject_QueryAttachments, "QueryAttachments").pops(16).does([this](GuestContext& g, const FakeCall& k) {
      // The continuation doubles as the volume's index. With three volumes the calls carry 0, 1, 2
      // and 3 and are answered 1, 2, 3 and 0, and mask 0x200 + n tells which volume was hit.
      uint32_t n = k.args[3];
      if (n < attachment_volumes_) {
        st16(k.args[1] + 44, 0x200 + n);
        g.g_eax = n + 1;
      } else {
        g.g_eax = 0;
      }
    });
    fake(guest_addr::GetActiveCharacterKindMask, "KindMask").returns(0x2000);
    item_ = &fake(kItemSlot12, "item slot 12").pops(16).does([](GuestContext& g, const FakeCall& k) {
      // Each item must be asked from the start, with its continuation word at 0.
      EXPECT_EQ(ld32(k.args[3]), 0u);
      st16(k.args[1] + 44, 0x300);
      g.g_eax = 1;
    });
    // Both only pop their argument, so the item's volume stays as slot 12 wrote it.
    fake(guest_addr::SceneNode_BuildLocalMatrix, "BuildLocalMatrix").pops(4);
    fake(guest_addr::TransformRecord_ApplyMatrix, "ApplyMatrix").pops(4);
  }
  uint8_t hit_object(uint32_t flags = 0x40) {
    EXPECT_EQ(call_std(GameObject_HitWithSphere, kObj, 5.0f, 6.0f, 7.0f, 8.0f, 0.5f, flags), 0);
    return c.al();
  }
  // Attachment items: `active` per item.
  void items(std::vector<bool> active) {
    // prev is the address of the link to fill in next: first the scene's list head, then the
    // previous item's next field. The links hold item + 4, the node inside the item.
    uint32_t prev = kScene + 316;
    for (size_t i = 0; i < active.size(); ++i) {
      uint32_t item = kItems + 0x100 * static_cast<uint32_t>(i);
      st32(item, kItemVtable);
      st8(item + 16, active[i] ? 1 : 0);
      st32(item + 8, 0);
      st32(prev, item + 4);
      prev = item + 8;
    }
  }
  FakeGuestFunction *accept_, *hit_, *own_, *state_, *shape_, *query_, *item_;
  uint8_t accept_answer_ = 1, own_answer_ = 1, use_attachments_ = 0;
  uint16_t own_mask_ = 0x11;
  size_t attachment_volumes_ = 0;
  std::vector<uint8_t> shape_answers_;
  std::vector<std::vector<uint32_t>> records_;
  std::vector<std::vector<float>> spheres_;
};

TEST_F(SphereHitsTest, OwnVolumeHitFillsTheRecord) {
  shape_answers_ = {1};
  EXPECT_EQ(hit_object(0x40), 1u);
  ASSERT_EQ(records_.size(), 1u);
  const std::vector<uint32_t>& r = records_[0];
  EXPECT_EQ(r[0], 0x11u);
  // Words 2 to 9 cover contact and position, including the 0x12345678 that the shape fake left at
  // offset 8.
  for (int i = 2; i <= 9; ++i) EXPECT_EQ(r[i], 0u) << i;
  EXPECT_EQ(r[10], 0x40A00000u);  // 5.0
  EXPECT_EQ(r[13], 0x41000000u);  // 8.0
  // Only the low byte is compared, as the field is one byte and the rest of the word is not
  // filled.
  EXPECT_EQ(r[15] & 0xFF, 2u);
  EXPECT_EQ(r[16], 0x80040u);
  EXPECT_EQ(r[18], 0u);
  EXPECT_EQ(spheres_[0], (std::vector<float>{5, 6, 7, 8}));
  EXPECT_EQ(accept_->call(0).args[0], 0x40u);
  // Refused, missed or without a volume: false, no slot 49.
  accept_answer_ = 0;
  EXPECT_EQ(hit_object(), 0u);
  accept_answer_ = 1;
  shape_answers_ = {0};
  EXPECT_EQ(hit_object(), 0u);
  own_answer_ = 0;
  EXPECT_EQ(hit_object(), 0u);
  // Still the one hit from the start: none of the three refused calls reached slot 49.
  EXPECT_EQ(hit_->count(), 1u);
}

TEST_F(SphereHitsTest, AttachmentVolumesUntilTheFirstHit) {
  use_attachments_ = 1;
  attachment_volumes_ = 3;
  // The first volume misses and the second hits, so the third answer is never used. The mask 0x201
  // below belongs to the second volume.
  shape_answers_ = {0, 1, 1};
  EXPECT_EQ(hit_object(), 1u);
  EXPECT_EQ(shape_->count(), 2u);
  ASSERT_EQ(records_.size(), 1u);
  EXPECT_EQ(records_[0][0], 0x201u);
  // On this route the object's own volume is not asked for.
  EXPECT_EQ(own_->count(), 0u);
  attachment_volumes_ = 0;
  EXPECT_EQ(hit_object(), 0u);
}

TEST_F(SphereHitsTest, FlaggedOwnVolumeGoesThroughEveryActiveAttachment) {
  // Bit 0x4 in the own mask sends the sphere to the attachment walk.
  own_mask_ = 0x4;
  items({true, false, true});
  shape_answers_ = {1, 1};
  EXPECT_EQ(hit_object(0x1), 1u);
  ASSERT_EQ(records_.size(), 2u);
  EXPECT_EQ(records_[0][18], kItems);
  // The middle item is inactive and skipped, so the second record names the third item, 0x200
  // further on.
  EXPECT_EQ(records_[1][18], kItems + 0x200);
  EXPECT_EQ(records_[0][0], 0x300u);
  EXPECT_EQ(item_->count(), 2u);
  EXPECT_EQ(item_->call(0).args[0], 0x10000005u);
  // Refused flags: nothing tried.
  accept_answer_ = 0;
  // Drops the two calls counted above, so that the 0 below speaks for the refused call alone.
  item_->clear();
  EXPECT_EQ(call_std(GameObject_HitAttachmentVolumesWithSphere, kObj, 5.0f, 6.0f, 7.0f, 8.0f, 0.5f, 1u), 0);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(item_->count(), 0u);
}

TEST_F(SphereHitsTest, FlaggedListStopsAtTheFirstHit) {
  constexpr uint32_t kNodes = 0x560000;
  constexpr uint32_t kObj2 = 0x570000, kScene2 = 0x571000;
  st32(kObj2, kVtable);
  st32(kObj2 + 4, kScene2);
  put_floats(kScene2 + 200, {0, 0, 3, 99});  // distance 3 from the centre: q = 9
  put_floats(kScene + 200, {0, 2, 0, -99});  // q = 4
  stf32(guest_data::Float_2F0DB0, 9.0f);
  put_floats(kCentre, {0, 0, 0, 0});
  // Nodes: an empty one, kObj2 (too far: q equal to kNear), kObj, kObj again.
  put_words(kNodes, {0, kNodes + 0x10, 0});
  // A node's words are an unused one, the next node and the object. The empty first node has a
  // null object and must be stepped over.
  put_words(kNodes + 0x10, {0, kNodes + 0x20, kObj2});
  put_words(kNodes + 0x20, {0, kNodes + 0x30, kObj});
  put_words(kNodes + 0x30, {0, 0, kObj});
  st32(guest_data::FlaggedObjectList, kNodes);
  // A single answer is enough: the walk ends at the first kObj node, and the second is not
  // reached.
  shape_answers_ = {1};
  EXPECT_EQ(call_std(FlaggedObjects_HitWithSphere, 0x5u, kCentre, 1.5f), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(accept_->count(), 3u);  // kObj2, then kObj twice (its gate and its hit test)
  EXPECT_EQ(accept_->call(0).args[0], 0x12005u);
  EXPECT_EQ(hit_->count(), 1u);
  // The list's flags 0x12005 with the hit bit 0x80000 added.
  EXPECT_EQ(records_[0][16], 0x92005u);
  st32(guest_data::FlaggedObjectList, 0);
  clear_calls();
  EXPECT_EQ(call_std(FlaggedObjects_HitWithSphere, 0x5u, kCentre, 1.5f), 0);
  EXPECT_EQ(c.al(), 0u);
  // The kind mask is fetched before the walk, so it is the one call made for an empty list.
  EXPECT_EQ(call_log(), std::vector<std::string>{"KindMask"});
}

// The squared distance is compared unrounded with the near bound: an object at the floats
// (0.28, 0, 0.96) from the centre is just inside the bound 1 at 53 bits (its hit test runs, with a
// second call of its gate) and exactly on it at 24 bits (passed over). Worked out with exact
// fractions.
TEST_F(SphereHitsTest, FlaggedListSeesTheUnroundedDistance) {
  constexpr uint32_t kNodes = 0x560000;
  put_floats(kScene + 200, {0.28f, 0, 0.96f, 5});
  stf32(guest_data::Float_2F0DB0, 1.0f);
  put_floats(kCentre, {0, 0, 0, 0});
  put_words(kNodes, {0, 0, kObj});
  st32(guest_data::FlaggedObjectList, kNodes);
  // The hit test always misses, so the number of gate calls alone tells whether it ran.
  shape_answers_ = {0};
  struct Case {
    uint16_t cw;
    size_t gate_calls;
  } cases[] = {{0x037F, 2}, {0x007F, 1}};
  for (const Case& k : cases) {
    // The x87 control word keeps its precision in bits 8 and 9. They are 0 in 0x007F, which rounds
    // each result to 24 bits.
    c.g_fpu_cw = k.cw;
    clear_calls();
    EXPECT_EQ(call_std(FlaggedObjects_HitWithSphere, 0x5u, kCentre, 1.5f), 0);
    EXPECT_EQ(accept_->count(), k.gate_calls) << k.cw;
  }
}

TEST_F(SphereHitsTest, VolumeTouchesSphereTellsNobody) {
  shape_answers_ = {1};
  EXPECT_EQ(call_std(SceneObject_VolumeTouchesSphere, kScene, 1.0f, 2.0f, 3.0f, 4.0f, 0.5f), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(hit_->count(), 0u);
  EXPECT_EQ(own_->call(0).args[1], kScene);
  own_answer_ = 0;
  EXPECT_EQ(call_std(SceneObject_VolumeTouchesSphere, kScene, 1.0f, 2.0f, 3.0f, 4.0f, 0.5f), 0);
  EXPECT_EQ(c.al(), 0u);
  // Without an own volume the shape test is not run again, so the count stays at 1.
  EXPECT_EQ(shape_->count(), 1u);
}

}  // namespace sphere_hits_test
