#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_progress_flags.h"

namespace sequence_records_test {

constexpr uint32_t kTrack = 0x500000;
constexpr uint32_t kNode = 0x501000;
constexpr uint32_t kChild = 0x502000;
constexpr uint32_t kTrackVtable = 0x503000;
constexpr uint32_t kChildVtable = 0x503100;
constexpr uint32_t kDef = 0x510000;
constexpr uint32_t kStream = kDef + 68;
constexpr uint32_t kItems = 0x520000;  // sound items, 0x40 apart
constexpr uint32_t kBank = 0x530000;
constexpr uint32_t kSoundSystem = 0x531000;
constexpr uint32_t kJumpFn = 0x120000;
constexpr uint32_t kSustainFn = 0x120010;
constexpr uint32_t kOneShotFn = 0x120020;

using W = std::vector<uint32_t>;

class SequenceRecordsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatThousandth, 0.001f);
    stf32(guest_data::Float_318B8C, -0.001f);
    // The jump table: six case bodies inside the routine in the handlers' order, then the
    // routine's skip path; kinds 3 child event, 4 jump, 5 channel sound, 6 channel stop,
    // 11 one-shot, 18 end.
    uint32_t base = guest_addr::SequencedTrack_RunRecords;
    put_words(guest_data::SequencedTrack_RunRecords_JumpTable,
              {base + 0x100, base + 0x180, base + 0x200, base + 0x280, base + 0x300, base + 0x380, base + 0x500});
    for (uint32_t k = 3; k <= 18; ++k) st8(guest_data::SequencedTrack_RunRecords_CaseIndex + k - 3, 6);
    st8(guest_data::SequencedTrack_RunRecords_CaseIndex + 0, 0);
    st8(guest_data::SequencedTrack_RunRecords_CaseIndex + 1, 1);
    st8(guest_data::SequencedTrack_RunRecords_CaseIndex + 2, 3);
    st8(guest_data::SequencedTrack_RunRecords_CaseIndex + 3, 4);
    st8(guest_data::SequencedTrack_RunRecords_CaseIndex + 8, 2);
    st8(guest_data::SequencedTrack_RunRecords_CaseIndex + 15, 5);
    st32(kTrack, kTrackVtable);
    put_vtable(kTrackVtable, {0, 0, 0, 0, 0, kJumpFn});
    st32(kChild, kChildVtable);
    put_vtable(kChildVtable, {0, 0, 0, 0, 0, kSustainFn, kOneShotFn});
    fake(guest_addr::SceneNode_FindSceneObjectLink, "FindChild").returns(kChild);
    sustained_ = &fake(kSustainFn, "sustained").pops(8);
    one_shot_ = &fake(kOneShotFn, "oneshot").pops(8);
    jump_ = &fake(kJumpFn, "jump").pops(4);
    attach_ = &fake(guest_addr::SequencedTrack_AttachModel, "AttachModel").pops(16);
    fake(guest_addr::SoundQueue_FindBankEntry, "Bank").pops(4).returns(kBank);
    st8(kBank + 8, 1);
    start_ = &fake(guest_addr::SoundQueue_StartOnList2, "Start").pops(28).does([this](GuestContext& g, const FakeCall& k) {
      uint32_t item = kItems + 0x40 * next_item_++;
      st32(item + 4, ld32(k.ecx));  // pushed at the head of the list
      st32(k.ecx, item);
      g.g_eax = item;
    });
    st32(guest_data::SoundQueueObject, kSoundSystem);
    st8(kDef + 8, 8);  // eight sound channels
    put_floats(kNode + 184, {1, 2, 3, 4});
  }
  // Appends a record of `size` bytes of kind at frame p; returns its address.
  uint32_t record(uint8_t kind, int16_t p, uint8_t size = 40) {
    uint32_t rec = kStream + used_;
    st8(rec, kind);
    st8(rec + 1, size);
    st16(rec + 4, static_cast<uint16_t>(p));
    used_ += size;
    st8(kStream + used_, 18);
    st8(kStream + used_ + 1, 4);
    return rec;
  }
  uint32_t channel_sound(uint8_t channel, int16_t p, uint32_t id) {
    uint32_t rec = record(5, p);
    st8(rec + 10, channel);
    st8(rec + 20, 1);
    st32(rec + 32, id);
    return rec;
  }
  int run(float step, float prev, float cur) {
    return call_this(SequencedTrack_RunRecords, kTrack, kNode, kDef, std::bit_cast<uint32_t>(step),
                     std::bit_cast<uint32_t>(prev), std::bit_cast<uint32_t>(cur));
  }
  W hit_records() {
    W r;
    for (uint32_t i = 0; i < sustained_->count(); ++i) r.push_back(sustained_->call(i).args[0]);
    return r;
  }
  uint32_t used_ = 0;
  uint32_t next_item_ = 0;
  FakeGuestFunction* sustained_ = nullptr;
  FakeGuestFunction* one_shot_ = nullptr;
  FakeGuestFunction* jump_ = nullptr;
  FakeGuestFunction* attach_ = nullptr;
  FakeGuestFunction* start_ = nullptr;
};

TEST_F(SequenceRecordsTest, WindowOfTheStep) {
  const int16_t frames[] = {0, 5, 10, 20, 50, 96, 100};
  W at;
  for (int16_t f : frames) at.push_back(record(3, f));
  struct Case {
    float step, prev, cur;
    W hit;
  };
  const Case cases[] = {
      {1.0f, 10, 20, {at[3]}},                         // (10, 20]
      {1.0f, 95, 5, {at[0], at[1], at[5], at[6]}},     // wrapped: above 95 or up to 5
      {-1.0f, 20, 10, {at[2]}},                        // [10, 20)
      {-1.0f, 5, 95, {at[0], at[5], at[6]}},           // wrapped back: below 5 or from 95
      {0.0005f, 10, 20, {}},                           // between the thresholds
  };
  for (const Case& t : cases) {
    clear_calls();
    EXPECT_EQ(run(t.step, t.prev, t.cur), 20);
    EXPECT_EQ(c.al(), 1u);
    EXPECT_EQ(hit_records(), t.hit) << t.step << " " << t.prev << " " << t.cur;
    if (!t.hit.empty()) {
      EXPECT_EQ(sustained_->call(0).args[1], kNode);
    }
  }
}

TEST_F(SequenceRecordsTest, SustainedEventsAndOneShots) {
  uint32_t held = record(3, 10);
  st8(held + 18, 1);
  st16(held + 6, 5);  // held over [10, 14)
  uint32_t once = record(11, 15);
  run(0.0f, 12, 13);  // no window, but inside the held range
  EXPECT_EQ(hit_records(), (W{held}));
  clear_calls();
  run(1.0f, 14, 16);
  EXPECT_EQ(hit_records(), W{});  // 14 is past 10 + 5 - 1, and 10 is outside the window
  ASSERT_EQ(one_shot_->count(), 1u);
  EXPECT_EQ(one_shot_->call(0).args[0], once);
  // Flag 0x40 silences the child events; def flags 1 or 4 the one-shots.
  clear_calls();
  st32(kTrack + 32, 0x40);
  st16(kDef + 10, 0x1);
  run(0.0f, 12, 13);
  run(1.0f, 14, 16);
  EXPECT_EQ(sustained_->count(), 0u);
  EXPECT_EQ(one_shot_->count(), 0u);
}

TEST_F(SequenceRecordsTest, JumpEndsThePass) {
  uint32_t jump = record(4, 15);
  st32(jump + 20, 0x80000000u);
  record(3, 18);
  EXPECT_EQ(run(1.0f, 10, 20), 20);
  EXPECT_EQ(c.al(), 0u);
  ASSERT_EQ(jump_->count(), 1u);
  EXPECT_EQ(jump_->call(0).ecx, kTrack);
  EXPECT_EQ(jump_->call(0).arg_f32(0), 2147483648.0f);  // unsigned
  EXPECT_EQ(sustained_->count(), 0u);
}

TEST_F(SequenceRecordsTest, ChannelSoundsFollowTheLatestRecord) {
  channel_sound(3, 10, 0x1A000001);
  uint32_t later = channel_sound(3, 30, 0x1A000002);
  channel_sound(4, 5, 0x1A000003);
  uint32_t stop = record(6, 20);
  st8(stop + 8, 1);
  st8(stop + 9, 4);
  channel_sound(5, 60, 0x1A000004);  // beyond cur
  EXPECT_EQ(run(0.0f, 40, 40), 20);   // no window: channels still follow cur
  ASSERT_EQ(start_->count(), 1u);
  const FakeCall& k = start_->call(0);
  EXPECT_EQ(k.ecx, kTrack + 120);
  EXPECT_EQ(k.args[0], 0x1A000002u);
  EXPECT_EQ(floats_at(k.args[1], 4), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(floats_at(k.args[2], 4), (std::vector<float>{0, 0, 0, 0}));
  uint32_t item = ld32(kTrack + 120);
  EXPECT_EQ(ld32(item + 24), 4u | (((later - kStream) | 0x100000u) << 8));
  EXPECT_NE(ld32(kTrack + 32) & (1u << 21), 0u);
  EXPECT_EQ(ld8(kNode + 281), 1u);
  // The same pass again: the channel's sound plays its current record; neither released nor
  // restarted.
  clear_calls();
  run(0.0f, 40, 40);
  EXPECT_EQ(start_->count(), 0u);
  EXPECT_EQ(ld16(item + 40), 0u);
  // Back before frame 30: the frame-10 record is current, so the playing sound is released (the
  // channel starts again only in a later pass); before the stop at 20, channel 4 plays.
  run(0.0f, 15, 15);
  EXPECT_EQ(ld16(item + 40), 1u);
  ASSERT_EQ(start_->count(), 1u);
  EXPECT_EQ(start_->call(0).args[0], 0x1A000003u);
}

TEST_F(SequenceRecordsTest, SoundsOnlyWhenHitOrAlways) {
  channel_sound(2, 10, 0x1A000001);
  st8(kBank + 8, 0);  // starts only when its record lies in the window
  run(0.0f, 20, 20);
  EXPECT_EQ(start_->count(), 0u);
  run(1.0f, 5, 20);
  EXPECT_EQ(start_->count(), 1u);
  // A channel no longer active releases its sound.
  clear_calls();
  run(1.0f, 5, 8);
  EXPECT_EQ(ld16(kItems + 40), 1u);
}

TEST_F(SequenceRecordsTest, ModelDrivenSequencesBindTheModel) {
  channel_sound(2, 10, 0x1A000001);
  st32(kDef + 64, 0x20);
  st16(kDef + 10, 0x4);
  run(1.0f, 5, 20);
  EXPECT_EQ(start_->count(), 0u);
  ASSERT_EQ(attach_->count(), 1u);
  EXPECT_EQ(attach_->call(0).args[0], kNode);
  EXPECT_EQ(attach_->call(0).args[1], kDef);
  EXPECT_EQ(attach_->call(0).arg_f32(2), 20.0f);
  EXPECT_EQ(attach_->call(0).args[3], 0x20u);
  clear_calls();
  st16(kDef + 10, 0x1);
  st32(kDef + 64, 0x8);
  run(1.0f, 5, 20);
  EXPECT_EQ(attach_->call(0).args[3], 0x626FAu);
  // Neither bit and no sound system: nothing starts.
  clear_calls();
  st16(kDef + 10, 0);
  st32(guest_data::SoundQueueObject, 0);
  run(1.0f, 5, 20);
  EXPECT_EQ(start_->count(), 0u);
  EXPECT_EQ(attach_->count(), 0u);
}

}  // namespace sequence_records_test
