/*
 * Runs the per-frame routines of an animated model against a small model in guest memory: pose
 * evaluation, stepping, track updates, broadcasts, bounds, drawing, attach points and a float
 * setter. The fixture lays out three slots, links tracks into them and replaces guest calls with
 * fakes that log their order and arguments. A test links tracks, sets weights or flags, calls a
 * routine, then compares the logs with the guest memory left behind. Track calls go to order_ and
 * the named fakes to call_log(), so a loop clears the logs it checks before calling again.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/vector_maths/animated_model.h"
#include "title/engine/vector_maths/model_animation.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace animated_model_frame_test {

constexpr uint32_t kModel = 0x500000;
constexpr uint32_t kInstance = 0x510000;
constexpr uint32_t kTrackVtable = 0x5F0000;
constexpr uint32_t kTrackFns = 0x5F1000;  // slot n's fake at kTrackFns + 16 n
constexpr uint32_t kTracks = 0x600000;
constexpr uint32_t kScratch = 0x700000;

// A small model built in guest memory: three slots whose track lists are built from track
// addresses; the tracks share one virtual table of fakes that log which track ran.
class AnimatedModelFrameTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    // The evaluation compares slot weights with this constant. At 0.01 the default weight of 1.0
    // counts, and the 0.005 given to slot 2 in a later case does not.
    stf32(guest_data::FloatThousandth, 0.01f);
    st32(kModel + AnimatedModel::kInstance, kInstance);
    // A recognisable count, because the merge must hand it on as its second argument.
    st32(kInstance + ModelInstance::kElementCount, 0xAB);
    st8(kModel + AnimatedModel::kSlotsInUse, 3);
    for (uint32_t s = 0; s < 3; ++s) stf32(slot(s) + AnimSlot::kWeight, 1.0f);
    std::vector<uint32_t> vt(13, 0);
    for (uint32_t n = 0; n < 13; ++n) vt[n] = kTrackFns + 16 * n;
    for (uint32_t n = 0; n < 13; ++n) st32(kTrackVtable + 4 * n, vt[n]);
    // The pops value is the number of argument bytes a fake removes from the stack: entry 9 takes
    // four words, so 16, entries 4 and 12 take two, so 8, and entries 5 and 8 take one, so 4. A
    // wrong figure would leave the guest stack unbalanced after the call.
    for (uint32_t n : {4u, 5u, 8u, 9u, 12u}) {
      uint32_t pops = n == 4 ? 8 : n == 9 ? 16 : n == 12 ? 8 : 4;
      fake(kTrackFns + 16 * n, "track" + std::to_string(n)).pops(pops).does([this, n](GuestContext& g, const FakeCall& k) {
        // The track number is worked out from the object address: ECX 0x600200 less 0x600000,
        // divided by 0x100, is 2, which entry 9 logs as "9:2".
        order_.push_back(std::to_string(n) + ":" + std::to_string((k.ecx - kTracks) / 0x100));
        if (n == 9) {
          targets_.push_back(k.args[2]);
          // The fourth argument is expected to be 0 for the first track of a slot and 1 for the
          // next, because this fake answers 1 in AL. Recording it shows that the answer is carried
          // along within a slot and starts again at 0 in the next one.
          answered_.push_back(k.args[3]);
          // The flags are raised while the tracks run, not before the call, because the evaluation
          // clears this word at its start and acts on what the tracks leave in it.
          st32(guest_data::PoseUpdateFlags, ld32(guest_data::PoseUpdateFlags) | eval_flags_);
          g.set_al(1);
        }
      });
    }
    // A successful reservation also fills the two-word mark at ECX with the block and its size.
    // With scratch_ok_ false the fake returns 0 and leaves the mark as it was.
    alloc_ = &fake(guest_addr::ScratchStack_Alloc, "ScratchAlloc")
                  .pops(4)
                  .does([this](GuestContext& g, const FakeCall& k) {
                    g.g_eax = scratch_ok_ ? kScratch : 0;
                    if (scratch_ok_) put_words(k.ecx, {kScratch, 0x2000});
                  });
    free_ = &fake(guest_addr::ScratchStack_Free, "ScratchFree");
    merge_ = &fake(guest_addr::AnimatedModel_BlendPoseBuffers, "Merge").pops(8);
    apply_ = &fake(guest_addr::ModelInstance_CopySharedPose, "ApplyPose");
  }

  static uint32_t slot(uint32_t s) { return kModel + AnimatedModel::kSlots + AnimSlot::kSize * s; }
  static uint32_t track(uint32_t n) { return kTracks + 0x100 * n; }

  // Slot s holds the tracks in list order from head to tail.
  void put_tracks(uint32_t s, std::vector<uint32_t> ids) {
    // Links point 4 bytes into a track, not at its start: +4 holds the previous link and +8 the
    // next. For {1, 2} the head is 0x600104, whose next is 0x600204, and the tail is 0x600204,
    // whose previous is 0x600104. The outer links are 0, and an empty list sets both head and tail
    // to 0.
    uint32_t prev = 0;
    for (size_t i = 0; i < ids.size(); ++i) {
      uint32_t t = track(ids[i]);
      put_object(t, kTrackVtable);
      st32(t + 4, prev);
      st32(t + 8, i + 1 < ids.size() ? track(ids[i + 1]) + 4 : 0);
      prev = t + 4;
    }
    st32(slot(s) + AnimSlot::kHead, ids.empty() ? 0 : track(ids.front()) + 4);
    st32(slot(s) + AnimSlot::kTail, ids.empty() ? 0 : track(ids.back()) + 4);
  }

  CallRecord<std::string> order_{"the track calls"};
  std::vector<uint32_t> targets_;
  std::vector<uint32_t> answered_;
  // ORed into the guest's flag word by each call of track entry 9; while it is 0, neither a merge
  // nor an apply is expected.
  uint32_t eval_flags_ = 0;
  bool scratch_ok_ = true;
  FakeGuestFunction* alloc_ = nullptr;
  FakeGuestFunction* free_ = nullptr;
  FakeGuestFunction* merge_ = nullptr;
  FakeGuestFunction* apply_ = nullptr;
};

// A merge needs its flag and a second weighted slot, while applying needs just its flag. The last
// row raises both flags with one slot above the threshold, so it applies without merging.
TEST_F(AnimatedModelFrameTest, EvaluationTargetsAndMerges) {
  const struct {
    const char* name;
    // Goes to slot 2; slots 0 and 1 keep the 1.0 from SetUp.
    float w1;
    uint32_t flags;  // what the tracks raise
    std::vector<std::string> order;
    std::vector<uint32_t> targets;
    std::vector<uint32_t> answered;
    size_t merges;
    bool applied;
  } cases[] = {
      // Slot 0 (tracks 1, 2) writes to the first record, walked from the tail; slot 2 (track 3) to
      // the second; slot 1 is empty and changes nothing.
      {"two slots, merge",
       1.0f,
       PoseScratch::kFlagMerge | PoseScratch::kFlagApply,
       {"9:2", "9:1", "9:3"},
       {guest_data::PoseScratchFirst, guest_data::PoseScratchFirst, guest_data::PoseScratchSecond},
       {0, 1, 0},
       1,
       true},
      {"no flags",
       1.0f,
       0,
       {"9:2", "9:1", "9:3"},
       {guest_data::PoseScratchFirst, guest_data::PoseScratchFirst, guest_data::PoseScratchSecond},
       {0, 1, 0},
       0,
       false},
      // Slot 2's weight below the constant: only slot 0, no merge.
      {"one weighted slot",
       0.005f,
       PoseScratch::kFlagMerge | PoseScratch::kFlagApply,
       {"9:2", "9:1"},
       {guest_data::PoseScratchFirst, guest_data::PoseScratchFirst},
       {0, 1},
       0,
       true},
  };
  for (const auto& k : cases) {
    clear_calls();
    order_.clear();
    targets_.clear();
    answered_.clear();
    put_tracks(0, {1, 2});
    put_tracks(1, {});
    put_tracks(2, {3});
    stf32(slot(2) + AnimSlot::kWeight, k.w1);
    eval_flags_ = k.flags;
    // The helper's result is the number of argument bytes the routine removed from the stack: 0
    // here, where it takes only ECX, and 4, 8 or 12 in the tests that pass one, two or three
    // arguments.
    EXPECT_EQ(call_this(AnimatedModel_EvaluatePose, kModel), 0) << k.name;
    EXPECT_EQ(order_, k.order) << k.name;
    EXPECT_EQ(targets_, k.targets) << k.name;
    EXPECT_EQ(answered_, k.answered) << k.name;
    EXPECT_EQ(merge_->count(), k.merges) << k.name;
    if (k.merges != 0) {
      // The merge is given the second weighted slot, not the first, with the element count SetUp
      // put in the instance.
      EXPECT_EQ(merge_->call(0).args[0], slot(2));
      EXPECT_EQ(merge_->call(0).args[1], 0xABu);
    }
    EXPECT_EQ(apply_->count(), k.applied ? 1u : 0u) << k.name;
    EXPECT_EQ(free_->count(), 1u);
    EXPECT_EQ(free_->call(0).ecx, alloc_->call(0).ecx);  // the same mark
    EXPECT_EQ(alloc_->call(0).args[0], 0x2000u);
    // One reservation of 0x2000 bytes serves both records, split in half: the first buffer starts
    // at 0x700000 and the second at 0x701000.
    EXPECT_EQ(ld32(guest_data::PoseScratchFirst + PoseScratch::kBuffer), kScratch);
    EXPECT_EQ(ld32(guest_data::PoseScratchSecond + PoseScratch::kBuffer), kScratch + 0x1000);
  }
}

// With no weight above the threshold the scratch block is still reserved and freed, so the two
// calls stay paired. The apply flag planted beforehand must have no effect: ApplyPose is absent
// from the log and the word reads 0 afterwards.
TEST_F(AnimatedModelFrameTest, NoWeightedSlotCallsNoTrack) {
  put_tracks(0, {1});
  put_tracks(2, {3});
  for (uint32_t s = 0; s < 3; ++s) stf32(slot(s) + AnimSlot::kWeight, 0.0f);
  st32(guest_data::PoseUpdateFlags, PoseScratch::kFlagApply);  // cleared at the start
  EXPECT_EQ(call_this(AnimatedModel_EvaluatePose, kModel), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"ScratchAlloc", "ScratchFree"}));
  EXPECT_EQ(ld32(guest_data::PoseUpdateFlags), 0u);
}

// The free call is expected even after a failed reservation, while the track is skipped. The
// planted 0x1234 shows that the first record's buffer pointer is not overwritten when there is no
// block.
TEST_F(AnimatedModelFrameTest, FailedScratchReservationSkipsTheEvaluation) {
  put_tracks(0, {1});
  scratch_ok_ = false;
  st32(guest_data::PoseScratchFirst + PoseScratch::kBuffer, 0x1234);
  EXPECT_EQ(call_this(AnimatedModel_EvaluatePose, kModel), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"ScratchAlloc", "ScratchFree"}));
  EXPECT_EQ(ld32(guest_data::PoseScratchFirst + PoseScratch::kBuffer), 0x1234u);
}

TEST_F(AnimatedModelFrameTest, StepChoosesTheLevelAdvancesEvaluatesAndUpdatesChildren) {
  FakeGuestFunction& lod = fake(guest_addr::AnimatedModel_ChooseLod, "ChooseLod");
  fake(guest_addr::AnimatedModel_AdvanceChannels, "AdvanceSlots");
  FakeGuestFunction& children =
      fake(guest_addr::SceneNode_UpdateChildren, "UpdateChildren").pops(4);
  put_tracks(0, {1});
  // A child link points 4 bytes into the child, so 0x580004 stands for the node at 0x580000. Both
  // 0 and 4 mean no child, the second because taking off the 4 gives address 0, and neither may
  // lead to an UpdateChildren call.
  for (uint32_t child : {0x580004u, 0u, 4u}) {
    clear_calls();
    st32(kModel + AnimatedModel::kFirstChild, child);
    EXPECT_EQ(call_this(AnimatedModel_Step, kModel), 0);
    // eval_flags_ stays 0 in this test, so the evaluation appears as the reservation, one track
    // call and the release, with no merge or apply between them.
    std::vector<std::string> expect = {"ChooseLod", "AdvanceSlots", "ScratchAlloc", "track9",
                                       "ScratchFree"};
    if (child == 0x580004u) expect.push_back("UpdateChildren");
    EXPECT_EQ(call_log(), expect);
    EXPECT_EQ(lod.call(0).ecx, kModel);
    EXPECT_EQ(lod.call(0).ret, guest_addr::AnimatedModel_Step + 1);
    if (child == 0x580004u) {
      EXPECT_EQ(children.call(0).args[0], 0x580000u);
    }
  }
}

TEST_F(AnimatedModelFrameTest, UpdateTracksRefreshesAndAdvancesFromTheTail) {
  FakeGuestFunction& refresh = fake(guest_addr::PoseLayerList_TrimNow, "Refresh");
  put_tracks(0, {1, 2, 3});
  put_tracks(1, {4});
  // Slot 1 alone carries the flag, and a single refresh on its address is expected, so slot 0 must
  // be passed over.
  st16(slot(1) + AnimSlot::kFlags, 1);
  st8(kModel + AnimatedModel::kSlotsInUse, 2);
  EXPECT_EQ(call_this(AnimatedModel_UpdateTracks, kModel), 0);
  ASSERT_EQ(refresh.count(), 1u);
  EXPECT_EQ(refresh.call(0).ecx, slot(1));
  // Four entries are compared because the evaluation that follows logs its own track calls in the
  // same record. The advance goes slot by slot, from the tail: 3, 2, 1 in slot 0, then 4 in slot
  // 1.
  std::vector<std::string> advance = order_.first(4);
  EXPECT_EQ(advance, (std::vector<std::string>{"8:3", "8:2", "8:1", "8:4"}));
  EXPECT_EQ(alloc_->count(), 1u);  // the evaluation followed
}

TEST_F(AnimatedModelFrameTest, BroadcastsWalkFromTheHead) {
  put_tracks(0, {1, 2});
  put_tracks(2, {3});
  // Replaces the fixture's fake for entry 4, so that the log also keeps the second argument and
  // the resync flag at the moment of the call. "4:1:1:1" reads as entry 4, track 1, argument 1,
  // flag 1.
  FakeGuestFunction& call4 =
      fake(kTrackFns + 16 * 4, "track4").pops(8).does([this](GuestContext&, const FakeCall& k) {
        order_.push_back("4:" + std::to_string((k.ecx - kTracks) / 0x100) + ":" +
                         std::to_string(k.args[1]) + ":" +
                         std::to_string(ld8(guest_data::TrackResyncFlag)));
      });
  // The flag is 1 during the broadcast and then returns to its earlier value; starting from 7
  // tells a restore from a plain reset to 0.
  for (uint8_t before : {0, 7}) {
    order_.clear();
    st8(guest_data::TrackResyncFlag, before);
    EXPECT_EQ(call_this(AnimatedModel_TracksCall4Flagged, kModel, 0x77u), 4);
    EXPECT_EQ(order_.first(3), (std::vector<std::string>{"4:1:1:1", "4:2:1:1", "4:3:1:1"}));
    EXPECT_EQ(ld8(guest_data::TrackResyncFlag), before);
  }
  EXPECT_EQ(call4.call(0).args[0], 0x77u);
  order_.clear();
  EXPECT_EQ(call_this(AnimatedModel_TracksCall4, kModel, 0x77u), 4);
  // The unflagged form passes 0 as the second argument and leaves the flag alone, so the track
  // sees the 7 from the last pass of the loop.
  EXPECT_EQ(order_.front(), "4:1:0:7");
  order_.clear();
  EXPECT_EQ(call_this(AnimatedModel_TracksCall5, kModel, 0x66u), 4);
  EXPECT_EQ(order_.first(3), (std::vector<std::string>{"5:1", "5:2", "5:3"}));
}

TEST_F(AnimatedModelFrameTest, BoundsFromTheHeadTracksOfWeightedSlots) {
  stf32(guest_data::EmptyBoxMinimum, -5.0f);
  stf32(guest_data::EmptyBoxMaximum, 5.0f);
  uint32_t box_seen = 0;
  fake(kTrackFns + 16 * 12, "track12").pops(8).does([&](GuestContext&, const FakeCall& k) {
    order_.push_back("12:" + std::to_string((k.ecx - kTracks) / 0x100));
    box_seen = k.args[0];
    EXPECT_EQ(k.args[1], 1u);
  });
  // Filled while the transform call runs, because its argument is only the address of the box.
  std::vector<float> copied;
  FakeGuestFunction& transform =
      fake(guest_addr::SceneNode_AccumulateBox, "TransformMatrix")
          .pops(12)
          .does([&](GuestContext&, const FakeCall& k) { copied = floats_at(k.args[0], 8); });
  // No weighted slot: AL = 0 and the box is all the low constant.
  put_tracks(0, {1, 2});
  for (uint32_t s = 0; s < 3; ++s) stf32(slot(s) + AnimSlot::kWeight, 0.0f);
  EXPECT_EQ(call_this(AnimatedModel_GetBounds, kModel, 0x580000u, 3u), 8);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(copied, std::vector<float>(8, -5.0f));
  EXPECT_EQ(transform.call(0).args[1], 0x580000u);
  EXPECT_EQ(transform.call(0).args[2], 3u);
  // Slot 0 weighted: only its head track is asked, with the initial box.
  stf32(slot(0) + AnimSlot::kWeight, 1.0f);
  EXPECT_EQ(call_this(AnimatedModel_GetBounds, kModel, 0x580000u, 0u), 8);
  EXPECT_EQ(c.al(), 1u);
  // order_ was not cleared between the two runs, so a single entry also shows that the unweighted
  // run asked no track and that track 2, behind the head, was passed over.
  EXPECT_EQ(order_, (std::vector<std::string>{"12:1"}));
  // The track fake leaves the box untouched, so this is the starting box: four low values, then
  // three high ones, with the low value again in the eighth place.
  EXPECT_EQ(copied, (std::vector<float>{-5, -5, -5, -5, 5, 5, 5, -5}));
  EXPECT_EQ(icall_this(guest_addr::AnimatedModel_GetBounds_Entry1FD520, kModel, 0x580000u, 0u),
            8);  // the second entry
  EXPECT_EQ(c.al(), 1u);
}

TEST_F(AnimatedModelFrameTest, DrawCullsTheModelButNotItsEffects) {
  constexpr uint32_t kRenderer = 0x590000;
  // Nine words put 0x592000 in table entry 8, the one the draw is expected to call on the
  // renderer.
  put_vtable(0x591000, {0, 0, 0, 0, 0, 0, 0, 0, 0x592000});
  put_object(kRenderer, 0x591000);
  st32(guest_data::RendererObject, kRenderer);
  fake(0x592000, "RendererSlot8");
  fake(guest_addr::SceneNode_ApplyLocalTransform, "ApplyLocalTransform")
      .pops(8)
      .does([](GuestContext&, const FakeCall& k) {
        st32(k.args[1], 0x55);  // updates the flags word in place
      });
  fake(guest_addr::RenderParams_Combine, "Combine");
  // Fills the destination with 0 to 15, so the float at byte 60 of the world matrix, number 15,
  // reads 15.0 once the product is there.
  fake(guest_addr::Xgx_MatrixMultiply, "MatrixMultiply")
      .pops(12)
      .does([](GuestContext&, const FakeCall& k) {
        for (uint32_t i = 0; i < 16; ++i) stf32(k.args[0] + 4 * i, static_cast<float>(i));
      });
  fake(guest_addr::SceneNode_UpdateBounds, "UpdateBounds").pops(4);
  uint32_t cull_answer = 0;
  fake(guest_addr::Box_TransformCornersCull, "Cull").does([&](GuestContext& g, const FakeCall&) {
    g.g_eax = cull_answer;
  });
  fake(guest_addr::ModelInstance_Draw, "ModelDraw").pops(8);
  fake(guest_addr::EffectList_BroadcastSlot2, "EffectsDraw").pops(4);
  FakeGuestFunction& attach =
      fake(guest_addr::AnimatedModel_UpdateChannelItems, "Attachments").pops(12);
  FakeGuestFunction& kids = fake(guest_addr::ItemList_BroadcastSlot5Any, "Children")
                                .does([](GuestContext& g, const FakeCall&) { g.set_al(0); });
  st8(guest_data::VisitMode, 3);
  st32(kModel + AnimatedModel::kEffects, 0x5A0000);
  st8(kModel + AnimatedModel::kDrawAttachments, 1);
  st32(kModel + AnimatedModel::kFirstChild, 0x5B0004);
  EXPECT_EQ(call_this(AnimatedModel_Draw, kModel, 0x5C0000u, 0x5D0000u, 0x11u), 12);
  // AL is 1 although both the cull and the children answered 0, so a culled model still reports a
  // draw.
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"ApplyLocalTransform", "Combine", "MatrixMultiply", "RendererSlot8",
                                                  "UpdateBounds", "Cull", "EffectsDraw", "Attachments", "Children"}));
  EXPECT_EQ(ldf32(guest_data::WorldMatrix + 60), 15.0f);
  EXPECT_EQ(ld8(guest_data::DrawMatrixDirty), 1u);
  EXPECT_EQ(attach.call(0).args[2], 0x55u);  // the flags as the transform left them
  EXPECT_EQ(kids.call(0).args[3], 0x5B0000u);

  // Visible: the model draws. Without a model instance only the children may draw.
  clear_calls();
  cull_answer = 1;
  EXPECT_EQ(call_this(AnimatedModel_Draw, kModel, 0x5C0000u, 0x5D0000u, 0x11u), 12);
  // Entry 6 comes straight after Cull, the place EffectsDraw held while the model was culled.
  EXPECT_EQ(call_log()[6], "ModelDraw");
  clear_calls();
  st32(kModel + AnimatedModel::kInstance, 0);
  kids.does([](GuestContext& g, const FakeCall&) { g.set_al(1); });
  EXPECT_EQ(call_this(AnimatedModel_Draw, kModel, 0x5C0000u, 0x5D0000u, 0x11u), 12);
  // The effects and attachment fields are still set, yet without an instance their calls drop out
  // along with the matrix, bounds and cull steps. AL then follows the children: 1 here, and 0 once
  // the child link is cleared.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"ApplyLocalTransform", "Combine", "Children"}));
  EXPECT_EQ(c.al(), 1u);
  clear_calls();
  st32(kModel + AnimatedModel::kFirstChild, 0);
  EXPECT_EQ(call_this(AnimatedModel_Draw, kModel, 0x5C0000u, 0x5D0000u, 0x11u), 12);
  EXPECT_EQ(c.al(), 0u);
}

TEST_F(AnimatedModelFrameTest, AttachPointFallsBackToTheChildrenWithBit7) {
  uint32_t own = 0;
  fake(guest_addr::AnimatedModel_FindMatrixPoint, "FindModelPoint")
      .pops(12)
      .does([&](GuestContext& g, const FakeCall&) { g.g_eax = own; });
  fake(guest_addr::ItemList_SendUntilHandledSlot13, "Forward").pops(12).returns(0x444);
  const struct {
    uint32_t own, flags, result;
    size_t forwarded;
  } cases[] = {{0x333, 0x80, 0x333, 0}, {0, 0x80, 0x444, 1}, {0, 0x40, 0, 0}};
  // An own point wins without a forward, a missing one with 0x80 gives the children's 0x444, and
  // with 0x40 the answer stays 0.
  for (const auto& k : cases) {
    clear_calls();
    own = k.own;
    EXPECT_EQ(call_this(AnimatedModel_FindAttachPoint, kModel, 7u, 8u, k.flags), 12);
    EXPECT_EQ(c.g_eax, k.result);
    EXPECT_EQ(call_log().size(), 1 + k.forwarded);
  }
}

TEST_F(AnimatedModelFrameTest, FloatSetOnObjectsOfOneClass) {
  constexpr uint32_t kObj = 0x5E0000;
  put_vtable(0x5E1000, {0x5E2000});
  put_object(kObj, 0x5E1000);
  uint32_t descriptor = 0;
  fake(0x5E2000, "GetClass").does([&](GuestContext& g, const FakeCall&) { g.g_eax = descriptor; });
  // From 0x5E3000 the wanted descriptor is two reads away, through 0x5E3010, so a match need not
  // be the first class returned. 0x5E3020 holds 0, which ends the search without a match, and a
  // class of 0 must not be followed.
  put_words(0x5E3000, {0x5E3010});
  put_words(0x5E3010, {guest_data::ClipPoseLayer_TypeDescriptor});
  put_words(0x5E3020, {0});
  stf32(0x5E4000, 2.5f);
  for (uint32_t d : {0x5E3000u, 0x5E3020u, 0u}) {
    descriptor = d;
    st32(kObj + 96, 0);
    stf32(kObj + 100, 0.0f);
    c.g_eax = 0x99;
    EXPECT_EQ(call_std(Node_SetFloat100IfKind, kObj, 0x5E4000u), 0);
    EXPECT_EQ(c.g_eax, 0u);
    // On a match the value goes to +100 and +96 is pointed at it; otherwise both keep the zeros
    // planted above.
    EXPECT_EQ(ld32(kObj + 96), d == 0x5E3000u ? kObj + 100 : 0u);
    EXPECT_EQ(ldf32(kObj + 100), d == 0x5E3000u ? 2.5f : 0.0f);
  }
  // Through the model's visitor (virtual slot 26) with the callback and the value's address.
  std::vector<uint32_t> vt(27, 0);
  vt[26] = 0x5E5000;
  for (uint32_t n = 0; n < 27; ++n) st32(0x5E6000 + 4 * n, vt[n]);
  put_object(kModel, 0x5E6000);
  // The value is passed by address, so it is read during the visit. The visitor's EAX, 0x42, must
  // come back from the outer routine unchanged.
  fake(0x5E5000, "Visit").pops(8).does([](GuestContext& g, const FakeCall& k) {
    EXPECT_EQ(k.args[0], guest_addr::Node_SetFloat100IfKind);
    EXPECT_EQ(ldf32(k.args[1]), 4.0f);
    g.g_eax = 0x42;
  });
  EXPECT_EQ(call_this(AnimatedModel_SetFloat100OnKind, kModel, 4.0f), 4);
  EXPECT_EQ(c.g_eax, 0x42u);
}

}  // namespace animated_model_frame_test
