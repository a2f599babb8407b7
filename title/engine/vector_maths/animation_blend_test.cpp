#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/vector_maths/animated_model.h"
#include "title/engine/vector_maths/model_animation.h"
#include "title/engine/vector_maths/package_tables.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_screen_objects_1.h"

namespace animation_blend_test {

constexpr uint32_t kModel = 0x500000;
constexpr uint32_t kPackage = 0x520000;
constexpr uint32_t kRoot = 0x530000;
constexpr uint32_t kTracks = 0x600000;      // tracks handed out by CreateTrack, 0x100 apart
constexpr uint32_t kTrackVtable = 0x5F0000;
constexpr uint32_t kTrackGetPos = 0x5F1000;
constexpr uint32_t kTrackSetPos = 0x5F1010;
constexpr uint32_t kData = 0x540000;        // AnimEntries, transitions, sets, records

struct Start {
  uint32_t slot, id, flags;
};

// A model whose package data are built by the test; IdTable_Find and PackageData_FindEntry140 look
// IDs up in host maps of (table, ID) -> index / entry.
class AnimationBlendTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    for (uint32_t s = 0; s < 3; ++s) stf32(slot(s) + AnimSlot::kWeight, 0.75f);
    st8(kModel + AnimatedModel::kSlotsInUse, 1);
    put_words(kModel + AnimatedModel::kPackageRef, {kPackage});
    put_words(kPackage + DataPackage::kRoot, {kRoot});
    put_vtable(kTrackVtable, {0, 0, kTrackGetPos, kTrackSetPos});
    find_ = &fake(guest_addr::IdTable_Find, "IdTable_Find")
                 .does([this](GuestContext& g, const FakeCall& k) {
                   auto it = index_.find({k.args[1], k.args[0]});
                   g.g_eax = it == index_.end() ? 0xFFFFFFFFu : it->second;
                 });
    fake(guest_addr::ResourceObj_FindEntry140, "FindEntry140")
        .pops(4)
        .does([this](GuestContext& g, const FakeCall& k) {
          auto it = entries_.find(k.args[0]);
          g.g_eax = it == entries_.end() ? 0 : it->second;
        });
    create_ = &fake(guest_addr::AnimatedModel_CreateChannelItem, "CreateTrack")
                   .pops(12)
                   .does([this](GuestContext& g, const FakeCall& k) {
                     starts_.push_back({k.args[0], k.args[1], k.args[2]});
                     if (k.args[1] == kFailingId) {
                       g.g_eax = 0;
                       return;
                     }
                     uint32_t t = kTracks + 0x100 * static_cast<uint32_t>(starts_.size());
                     put_object(t, kTrackVtable);
                     st32(t + AnimTrack::kPositionPtr, t + 0x80);
                     stf32(t + 0x80, 9.0f);
                     g.g_eax = t;
                   });
    push_ = &fake(guest_addr::AnimatedModel_AddChannelItem, "PushTrack").pops(8);
    hold_ = &fake(guest_addr::AnimatedModel_ReplaceChannelController, "HoldSlot").pops(4);
    holds_ = &fake(guest_addr::AnimatedModel_SetChannelsFromMask, "HoldSlots").pops(4);
    stop_ = &fake(guest_addr::AnimatedModel_PruneChannels, "StopOtherSlots").pops(4);
    word36_ = &fake(guest_addr::PoseLayer_SetEaseCurve, "SetWord36").pops(4);
    set_start_ = &fake(guest_addr::PoseLayer_SetFadeFrames, "SetStart").pops(4);
    delete_all_ = &fake(guest_addr::ItemList_DeleteAll, "DeleteAll").pops(4);
    push_front_ = &fake(guest_addr::List_PushFront, "PushFront").pops(4);
    fake(kTrackGetPos, "GetPosition").returns_st0(0.375);
    set_pos_ = &fake(kTrackSetPos, "SetPosition").pops(4);
  }

  static uint32_t slot(uint32_t s) { return kModel + AnimatedModel::kSlots + AnimSlot::kSize * s; }

  // An IdTable descriptor at `table` whose entries start at `base`.
  static void put_table(uint32_t table, uint32_t base) { st32(table + 4, base - (table + 4)); }

  // A blend set at `at`: records {slot, weight, starts {id, flags, value, word}}. Returns its end.
  struct StartRec {
    uint32_t id;
    uint16_t flags, value;
    uint32_t word;
  };
  struct RecordRec {
    uint16_t slot;
    float weight;
    std::vector<StartRec> starts;
  };
  uint32_t put_set(uint32_t set, uint32_t records, const std::vector<RecordRec>& recs) {
    st32(set + BlendSetEntry::kRecords, records);
    st32(set + BlendSetEntry::kCount, static_cast<uint32_t>(recs.size()));
    uint32_t r = records;
    for (const auto& rec : recs) {
      st16(r, rec.slot);
      st16(r + 2, static_cast<uint16_t>(rec.starts.size()));
      stf32(r + 4, rec.weight);
      r += 8;
      for (const auto& s : rec.starts) {
        st32(r, s.id);
        st16(r + 4, s.flags);
        st16(r + 6, s.value);
        st32(r + 8, s.word);
        r += 12;
      }
    }
    return r;
  }

  static constexpr uint32_t kFailingId = 0x03000BAD;
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> index_;
  std::map<uint32_t, uint32_t> entries_;
  std::vector<Start> starts_;
  FakeGuestFunction* find_ = nullptr;
  FakeGuestFunction* create_ = nullptr;
  FakeGuestFunction* push_ = nullptr;
  FakeGuestFunction* hold_ = nullptr;
  FakeGuestFunction* holds_ = nullptr;
  FakeGuestFunction* stop_ = nullptr;
  FakeGuestFunction* word36_ = nullptr;
  FakeGuestFunction* set_start_ = nullptr;
  FakeGuestFunction* delete_all_ = nullptr;
  FakeGuestFunction* push_front_ = nullptr;
  FakeGuestFunction* set_pos_ = nullptr;
};

TEST_F(AnimationBlendTest, StartValueFollowsTheKind) {
  const struct {
    uint32_t kind, value;
    uint16_t own;
    uint32_t start;
  } cases[] = {
      {0x0C000003, 5, 10, 15}, {0x0C000002, 0, 10, 10}, {0x0C000002, 5, 10, 5}, {0x0C000003, 0, 10, 10},
      {0x0C000004, 7, 0, 7},
  };
  for (const auto& k : cases) {
    clear_calls();
    put_set(kData, kData + 0x40, {{0, 0.5f, {{0x03000001, 0x20, k.own, 0x1234}}}});
    EXPECT_EQ(call_this(AnimatedModel_ApplyBlendSet, kModel, kData, k.value, 0u, k.kind), 16);
    ASSERT_EQ(set_start_->count(), 1u);
    EXPECT_EQ(set_start_->call(0).args[0], k.start) << std::hex << k.kind << " " << k.value;
    EXPECT_EQ(word36_->call(0).args[0], 0x1234u);
  }
}

TEST_F(AnimationBlendTest, ApplyBlendSetWeightsFlagsAndStops) {
  put_set(kData, kData + 0x40,
          {{0, 0.25f, {{0x03000001, 0x1, 0, 0}}},
           {1, 0.0f, {{0x03000002, 0x2, 0, 0}, {0x03000003, 0x4, 0, 0}}},
           {2, 0.5f, {}}});
  EXPECT_EQ(call_this(AnimatedModel_ApplyBlendSet, kModel, kData, 0u, 0u, 0x0C000002u), 16);
  EXPECT_EQ(ldf32(slot(0) + AnimSlot::kWeight), 1.0f);  // slot 0: the constant, whatever the record
  EXPECT_EQ(ldf32(slot(1) + AnimSlot::kWeight), 0.0f);  // a zero record weight is copied
  EXPECT_EQ(ldf32(slot(2) + AnimSlot::kWeight), 0.75f);  // a non-zero one leaves the slot alone
  ASSERT_EQ(starts_.size(), 3u);
  EXPECT_EQ(starts_[0].slot, 0u);
  EXPECT_EQ(starts_[1].slot, 1u);
  EXPECT_EQ(starts_[2].id, 0x03000003u);
  EXPECT_EQ(starts_[2].flags, 0x4u);  // each start's own flags when the record gives none
  ASSERT_EQ(stop_->count(), 1u);      // no start had bit 5
  EXPECT_EQ(stop_->call(0).args[0], kData);

  // Flags given by the caller replace the starts' own; bit 5 keeps the other slots.
  clear_calls();
  starts_.clear();
  EXPECT_EQ(call_this(AnimatedModel_ApplyBlendSet, kModel, kData, 0u, 0x21u, 0x0C000002u), 16);
  for (const auto& s : starts_) EXPECT_EQ(s.flags, 0x21u);
  EXPECT_EQ(stop_->count(), 0u);

  // A null set starts nothing and so stops every slot.
  clear_calls();
  EXPECT_EQ(call_this(AnimatedModel_ApplyBlendSet, kModel, 0u, 0u, 0x20u, 0x0C000002u), 16);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"StopOtherSlots"}));
}

TEST_F(AnimationBlendTest, ReplaceCopiesEveryWeightAndReplacesTracks) {
  put_set(kData, kData + 0x40,
          {{0, 0.25f, {{0x03000001, 0x1, 3, 0}}}, {2, 0.5f, {{0x03000002, 0x2, 3, 0}, {kFailingId, 0x2, 3, 0}}}});
  EXPECT_EQ(call_this(AnimatedModel_ReplaceFromBlendSet, kModel, kData, 0u), 8);
  EXPECT_EQ(ldf32(slot(0) + AnimSlot::kWeight), 1.0f);
  EXPECT_EQ(ldf32(slot(2) + AnimSlot::kWeight), 0.5f);
  EXPECT_EQ(ld8(kModel + AnimatedModel::kSlotsInUse), 3u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"CreateTrack", "DeleteAll", "PushFront", "CreateTrack", "DeleteAll",
                                                  "PushFront", "CreateTrack", "StopOtherSlots"}));
  EXPECT_EQ(delete_all_->call(1).ecx, slot(2));
  EXPECT_EQ(push_front_->call(1).ecx, slot(2));
  EXPECT_EQ(push_front_->call(1).args[0], kTracks + 0x200 + AnimTrack::kNode);
  EXPECT_EQ(set_start_->count(), 0u);
}

TEST_F(AnimationBlendTest, SlotBeyondTheThreeIsSkipped) {
  put_set(kData, kData + 0x40, {{7, 0.0f, {{0x03000001, 0x20, 0, 0}}}, {1, 0.0f, {{0x03000002, 0x20, 0, 0}}}});
  uint32_t past = slot(7) + AnimSlot::kWeight;
  stf32(past, 0.75f);
  EXPECT_EQ(call_this(AnimatedModel_ApplyBlendSet, kModel, kData, 0u, 0u, 0x0C000002u), 16);
  EXPECT_EQ(ldf32(past), 0.75f);
  ASSERT_EQ(starts_.size(), 1u);
  EXPECT_EQ(starts_[0].slot, 1u);
  EXPECT_EQ(call_this(AnimatedModel_ReplaceFromBlendSet, kModel, kData, 0u), 8);
  EXPECT_EQ(ldf32(past), 0.75f);
  EXPECT_EQ(ld8(kModel + AnimatedModel::kSlotsInUse), 2u);
}

TEST_F(AnimationBlendTest, StartTrackContinuesHoldsAndPushes) {
  // Bit 2 with a head track: its position goes to the new track.
  st32(slot(1) + AnimSlot::kHead, kTracks + 0x800 + 4);
  put_object(kTracks + 0x800, kTrackVtable);
  EXPECT_EQ(call_this(AnimatedModel_StartTrack, kModel, 1u, 0x03000001u, 0xCu, 6u), 16);
  EXPECT_EQ(c.g_eax, kTracks + 0x100);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"CreateTrack", "GetPosition", "SetPosition", "HoldSlot",
                                                  "PushTrack", "SetStart"}));
  EXPECT_EQ(set_pos_->call(0).ecx, kTracks + 0x100);
  EXPECT_EQ(set_pos_->call(0).arg_f32(0), 0.375f);
  EXPECT_EQ(hold_->call(0).args[0], 1u);
  EXPECT_EQ(push_->call(0).args[0], 1u);
  EXPECT_EQ(push_->call(0).args[1], kTracks + 0x100);
  EXPECT_EQ(ldf32(kTracks + 0x180), 0.0f);
  EXPECT_EQ(set_start_->call(0).args[0], 6u);

  // Bit 2 on an empty slot (head 0 or the node of track 0) starts from its own value.
  for (uint32_t head : {0u, 4u}) {
    clear_calls();
    st32(slot(1) + AnimSlot::kHead, head);
    EXPECT_EQ(call_this(AnimatedModel_StartTrack, kModel, 1u, 0x03000001u, 0x4u, 6u), 16);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"CreateTrack", "PushTrack", "SetStart"}));
  }

  clear_calls();
  EXPECT_EQ(call_this(AnimatedModel_StartTrack, kModel, 1u, kFailingId, 0xCu, 6u), 16);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"CreateTrack"}));
}

// Entries: 0x09000001 (index 0) with a transition to index 1 running four records (one of an
// unknown kind); 0x09000002 (index 1) without transitions; 0x09000003 (index 2) with a transition
// to index 1 that holds slots.
class TransitionTest : public AnimationBlendTest {
 protected:
  void SetUp() override {
    AnimationBlendTest::SetUp();
    const uint32_t entries = kData;  // three 20-byte AnimEntries
    put_table(kRoot + PackageRoot::kAnimEntries, entries);
    put_table(kRoot + PackageRoot::kBlendSets, kData + 0x800);
    for (uint32_t i = 0; i < 3; ++i) {
      st32(entries + 20 * i, 0x09000001 + i);
      index_[{kRoot + PackageRoot::kAnimEntries, 0x09000001 + i}] = i;
      entries_[0x09000001 + i] = entries + 20 * i;
    }
    // Entry 0: transitions to index 2 (no set) and to index 1.
    put_words(entries + AnimEntry::kTransitions, {kData + 0x100, 2});
    put_words(kData + 0x100, {2, 0, 1, 0});
    st32(kData + 0x10C, (kData + 0x200) - (kData + 0x10C));
    // Its set: four records.
    const uint32_t set = kData + 0x200;
    const uint32_t recs[] = {kData + 0x300, kData + 0x310, kData + 0x320, kData + 0x330};
    st32(set, 4);
    for (uint32_t k = 0; k < 4; ++k) st32(set + 4 + 4 * k, recs[k] - (set + 4 + 4 * k));
    put_words(recs[0], {0x0C000002, 0x0B000001, 0, 9});  // blend set; value 9 unused (bit 0 clear)
    put_words(recs[1], {0x0C000007, 0x0B000001, 0, 0});           // unknown kind: skipped
    put_words(recs[2], {0x0C000003, 0x0B000001, 0x00010000, static_cast<uint32_t>(-4)});  // positive only
    put_words(recs[3], {0x0C000004, 0x0B000002, 0x00000005, 0});   // replace, with a set not found
    // Entry 2: one transition to index 1 holding slots 0 and 2.
    put_words(entries + 40 + AnimEntry::kTransitions, {kData + 0x140, 1});
    put_words(kData + 0x140, {1, 0});
    st32(kData + 0x144, (kData + 0x400) - (kData + 0x144));
    put_words(kData + 0x400, {1, 4});
    put_words(kData + 0x408, {0x0C000005, 0, 0x5, 0});
    // The kinds' jump table: 2 -> blend set, 3 -> positive, 4 -> replace, 5 -> hold, 6 -> child.
    put_words(guest_data::AnimatedModel_ApplyTransition_JumpTable,
              {TransitionCase::kBlendSet, TransitionCase::kBlendSetPositive,
               TransitionCase::kReplace, TransitionCase::kHoldSlots, TransitionCase::kChild});
    // Blend set 0x0B000001 (index 0): one start on slot 0 with its own value 10.
    put_set(kData + 0x800, kData + 0x900, {{0, 1.0f, {{0x03000001, 0x20, 10, 0}}}});
    index_[{kRoot + PackageRoot::kBlendSets, 0x0B000001}] = 0;
  }
};

TEST_F(TransitionTest, RecordsRunThroughTheJumpTable) {
  EXPECT_EQ(call_this(ResourceObj_SelectEntry140, kModel, 0x09000001u, 0x09000002u, 0x09000003u), 12);
  EXPECT_EQ(c.g_eax, 0x09000001u);
  ASSERT_EQ(set_start_->count(), 2u);
  EXPECT_EQ(set_start_->call(0).args[0], 10u);  // option bit clear: the start's own value
  EXPECT_EQ(set_start_->call(1).args[0], 10u);  // kind 3 with a value that is not positive: 0 + 10
  // The replace record's set is not found: nothing starts and every slot stops.
  ASSERT_EQ(stop_->count(), 1u);
  EXPECT_EQ(stop_->call(0).args[0], 0u);
  EXPECT_EQ(holds_->count(), 0u);
}

TEST_F(TransitionTest, FallsBackToTheFallbackEntry) {
  // Entry 1 has no transition to index 1; entry 2 has.
  EXPECT_EQ(call_this(ResourceObj_SelectEntry140, kModel, 0x09000002u, 0x09000002u, 0x09000003u), 12);
  EXPECT_EQ(c.g_eax, 0x09000003u);
  ASSERT_EQ(holds_->count(), 1u);
  EXPECT_EQ(holds_->call(0).args[0], 5u);
  EXPECT_EQ(holds_->call(0).ecx, kModel);
}

TEST_F(TransitionTest, QueriesWithoutAnEntryChangeNothing) {
  const struct {
    uint32_t from, to, fallback;
  } cases[] = {{0x09000001, 0x09000009, 0x09000003}, {0x09000009, 0x09000002, 0x09000008},
               {0x09000002, 0x09000002, 0x09000009}};
  for (const auto& k : cases) {
    clear_calls();
    c.g_eax = 0x1234;
    EXPECT_EQ(call_this(ResourceObj_SelectEntry140, kModel, k.from, k.to, k.fallback), 12);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(create_->count(), 0u);
    EXPECT_EQ(stop_->count(), 0u);
  }
  // Without a loaded package nothing is looked up.
  st32(kPackage + DataPackage::kRoot, 0);
  clear_calls();
  EXPECT_EQ(call_this(ResourceObj_SelectEntry140, kModel, 0x09000001u, 0x09000002u, 0u), 12);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(TransitionTest, HasEntry) {
  const struct {
    uint32_t package_root, id;
    uint8_t al;
  } cases[] = {{kRoot, 0x09000002, 1}, {kRoot, 0x09000007, 0}, {0, 0x09000002, 0}};
  for (const auto& k : cases) {
    st32(kPackage + DataPackage::kRoot, k.package_root);
    c.g_eax = 0xFFFFFF55;
    EXPECT_EQ(call_this(ResourceObj_HasEntry140, kModel, k.id), 4);
    EXPECT_EQ(c.al(), k.al) << std::hex << k.id;
  }
}

}  // namespace animation_blend_test
