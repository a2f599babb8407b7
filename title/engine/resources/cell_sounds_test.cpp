/*
 * Runs the cell set's sound functions on guest memory laid out by hand, with fakes standing in for
 * the sound queue, list and manager calls so that their arguments can be checked. The base fixture
 * sets frame 100, a live queue and a live manager; the derived one adds a section whose cell 3 has
 * two triggers. Results are read back from the slots, items and cell states. Memory carries over
 * from one call to the next within a test, so the order of the calls matters.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/resources/cell_set.h"
#include "title/engine/resources/record_arrays.h"
#include "title/engine/resources/section.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"

namespace cell_sounds_test {

constexpr uint32_t kSet = 0x500000;
constexpr uint32_t kStates = 0x510000;
constexpr uint32_t kSource = 0x520000;
// The fake start returns this address. The tests also use kItem + 0x100 and kItem + 0x200 as
// items, so kQueue has to stay clear of them.
constexpr uint32_t kItem = 0x521000;
constexpr uint32_t kQueue = 0x522000;
constexpr uint32_t kManager = 0x523000;
constexpr uint32_t kManagerTable = 0x523100;
constexpr uint32_t kManagerSlot2 = 0x5F0020;
constexpr uint32_t kSection = 0x530000;
constexpr uint32_t kEmitters = 0x540000;
constexpr uint32_t kTriggers = 0x541000;
constexpr uint32_t kAmbient = 0x542000;
constexpr uint32_t kMaskWords = 0x543000;

// Repeats the slot address arithmetic because cell_set_slot is local to the other source file.
uint32_t slot(uint32_t k) { return kSet + CellSet::kSlots + CellSet::kSlotSize * k; }
uint32_t emitter(uint32_t j) { return kEmitters + SoundEmitter::kSize * j; }
uint32_t cell(uint32_t k) { return kSection + Section::kCells + SectionCell::kSize * k; }
// Stores the distance from the field to its target, the form guest_self_relative turns back into
// an address.
void link(uint32_t field, uint32_t target) { st32(field, target - field); }

class CellSoundsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The code reads these two constants from guest memory, so smoothing and the zero radius test
    // depend on them being set here.
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatZero, 0.0f);
    st32(guest_data::SoundQueueObject, kQueue);
    // At frame 100 a slot stamped 99 is still fresh and one stamped 98 is stale.
    st32(guest_data::ModelFrameCounter, 100);
    put_floats(guest_data::ViewPoint, {0, 0, 0, 1});
    st32(kSet + CellSet::kStateCount, 4);
    st32(kSet + CellSet::kStateData, kStates);
    // The callee pops its stack arguments: seven words of 4 bytes make 28.
    start_ = &fake(guest_addr::SoundQueue_StartOnList2, "SoundQueue_StartOnList2")
                  .pops(28)
                  .returns(kItem);
    // Both vectors are copied during the call, because the guest stack they lie on is given up
    // once the function returns.
    send30_ = &fake(guest_addr::SoundList_SendCmd30, "SoundList_SendCmd30")
                   .pops(8)
                   .does([this](GuestContext&, const FakeCall& k) {
                     target_ = floats_at(k.args[0], 4);
                     delta_ = floats_at(k.args[1], 4);
                   });
    set_all_ = &fake(guest_addr::SoundList_SetValueAll, "SoundList_SetValueAll").pops(4);
    stop_ = &fake(guest_addr::SoundQueue_PostStop, "SoundQueue_PostStop").pops(4);
    detach_ = &fake(guest_addr::ListNode_Detach, "ListNode_Detach");
    field76_ = &fake(guest_addr::SetField76, "SetField76").pops(4);
    // Two empty entries put the faked method third in the table, where the request call looks it
    // up.
    put_vtable(kManagerTable, {0, 0, kManagerSlot2});
    put_object(kManager, kManagerTable);
    request_ = &fake(kManagerSlot2, "manager slot 2").pops(16);
    st32(guest_data::ActiveAssetManager, kManager);
  }
  uint32_t update(uint32_t s, std::vector<float> at, uint32_t smooth) {
    EXPECT_EQ(call_std(CellSound_Update, kSource, s, at[0], at[1], at[2], at[3], smooth), 28);
    return c.g_eax;
  }
  std::vector<float> target_, delta_;
  FakeGuestFunction *start_, *send30_, *set_all_, *stop_, *detach_, *field76_, *request_;
};

TEST_F(CellSoundsTest, ASoundSourceStartsInAnEmptySlot) {
  put_words(kSource + SoundEmitter::kId, {0x1A000005});
  st8(kSource + SoundEmitter::kParameter, 0x90);
  put_floats(kSource + SoundEmitter::kVolume, {0.75f, 12.0f});
  start_->returns(0);
  c.g_eax = 0;
  update(slot(2), {1, 2, 3, 4}, 0);
  EXPECT_EQ(c.al(), 1u) << "a failed start: EAX = 1";
  EXPECT_EQ(ld32(slot(2) + SoundSlot::kState), 0u);
  EXPECT_EQ(ld32(slot(2) + SoundSlot::kPosition), 0u) << "slot untouched";
  start_->returns(kItem);
  c.g_eax = 0xFFFFFFFFu;
  update(slot(2), {1, 2, 3, 4}, 0);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(slot(2) + SoundSlot::kState), 2u);
  EXPECT_EQ(ld32(slot(2) + SoundSlot::kSoundId), 0x1A000005u);
  EXPECT_THAT(floats_at(slot(2) + SoundSlot::kPosition, 4), ::testing::ElementsAre(1, 2, 3, 4));
  // Call 0 was the failed start. Argument 4 is the radius as raw bits, 12.0f being 0x41400000, and
  // the parameter byte 0x90 must arrive without sign extension.
  const FakeCall& call = start_->call(1);
  EXPECT_EQ(call.ecx, slot(2));
  EXPECT_EQ(call.args[0], 0x1A000005u);
  EXPECT_EQ(call.args[4], 0x41400000u) << "source +36";
  EXPECT_EQ(call.args[5], 0x90u);
  EXPECT_EQ(call.args[6], 0u);
}

TEST_F(CellSoundsTest, APlayingSoundMovesWithOrWithoutSmoothing) {
  put_words(kSource + SoundEmitter::kId, {0x1A000005});
  st8(kSource + SoundEmitter::kParameter, 7);
  st32(slot(0) + SoundSlot::kItem, kItem);
  // The slot begins at 0, so half way to (2, 4, 6, 8) is (1, 2, 3, 4), and old minus new is the
  // negative of that.
  update(slot(0), {2, 4, 6, 8}, 1);
  EXPECT_THAT(floats_at(slot(0) + SoundSlot::kPosition, 4), ::testing::ElementsAre(1, 2, 3, 4));
  EXPECT_THAT(target_, ::testing::ElementsAre(1, 2, 3, 4));
  EXPECT_THAT(delta_, ::testing::ElementsAre(-1, -2, -3, -4));
  EXPECT_EQ(ld8(kItem + SoundItem::kMoved), 4u);
  EXPECT_EQ(ld32(slot(0) + SoundSlot::kState), 2u);
  EXPECT_EQ(set_all_->call(0).args[0], 7u);
  // Back to 0, so that the unsmoothed move shows its whole step: the delta is 0 - 2 = -2 for x.
  put_floats(slot(0) + SoundSlot::kPosition, {0, 0, 0, 0});
  update(slot(0), {2, 4, 6, 8}, 0x100);  // only the low byte counts
  EXPECT_THAT(floats_at(slot(0) + SoundSlot::kPosition, 4), ::testing::ElementsAre(2, 4, 6, 8));
  EXPECT_THAT(delta_, ::testing::ElementsAre(-2, -4, -6, -8));
  EXPECT_EQ(start_->count(), 0u);
}

TEST_F(CellSoundsTest, RequestsAndSettings) {
  put_words(kSource + SoundEmitter::kFlags, {0x44, 0x1B000001});
  st8(kSource + SoundEmitter::kRequest1, 3);
  st8(kSource + SoundEmitter::kRequest2, 9);
  update(slot(1), {5, 5, 5, 5}, 0);
  ASSERT_EQ(request_->count(), 1u);
  // The two request bytes arrive in reverse: kRequest2, the 9, comes before kRequest1, the 3.
  EXPECT_THAT(std::vector<uint32_t>(request_->call(0).args, request_->call(0).args + 4),
              ::testing::ElementsAre(0x1B000001u, 0x44u, 9u, 3u));
  EXPECT_EQ(ldf32(slot(1) + SoundSlot::kPosition), 5.0f);
  st32(kSource + SoundEmitter::kId, 0x1C000001);
  st8(kSource + SoundEmitter::kParameter, 0x21);
  update(slot(1), {5, 5, 5, 5}, 0);
  ASSERT_EQ(field76_->count(), 1u);
  EXPECT_EQ(field76_->call(0).ecx, kQueue);
  EXPECT_EQ(field76_->call(0).args[0], 0x21u);
  // With both objects gone the two updates add no call, so the total stays 1 + 1 = 2.
  st32(guest_data::SoundQueueObject, 0);
  st32(guest_data::ActiveAssetManager, 0);
  update(slot(1), {5, 5, 5, 5}, 0);
  st32(kSource + SoundEmitter::kId, 0x1B000001);
  update(slot(1), {5, 5, 5, 5}, 0);
  EXPECT_EQ(field76_->count() + request_->count(), 2u) << "nothing without the objects";
}

TEST_F(CellSoundsTest, AgingAndStoppingSlots) {
  // One case per slot: playing in the aged group, playing in another group, state 1, already
  // marked for stopping, and idle.
  const struct {
    uint32_t channels, state, frame;
  } slots[] = {{0x1, 2, 99}, {0x2, 2, 99}, {0x1, 1, 98}, {0x1, 3, 0}, {0x1, 0, 0}};
  for (uint32_t k = 0; k < 5; ++k) {
    st32(slot(k) + SoundSlot::kItem, kItem + 0x10 * k);
    st32(slot(k) + SoundSlot::kChannels, slots[k].channels);
    st32(slot(k) + SoundSlot::kState, slots[k].state);
    st32(slot(k) + SoundSlot::kFrame, slots[k].frame);
  }
  EXPECT_EQ(call_this(CellSet_AgeSlots, kSet, 0x1u), 4);
  EXPECT_EQ(ld32(slot(0) + SoundSlot::kFrame), 98u);
  EXPECT_EQ(ld32(slot(1) + SoundSlot::kFrame), 99u) << "another group";
  EXPECT_EQ(ld32(slot(2) + SoundSlot::kFrame), 98u) << "state 1 does not age";
  // First pass: slots 0 and 2 hold 98, below the limit of 99, and are only marked; slot 3 was
  // marked already, so it is stopped and becomes idle.
  call_this(CellSet_UpdateSounds, kSet);
  EXPECT_EQ(ld32(slot(0) + SoundSlot::kState), 3u) << "98 < 100 - 1";
  EXPECT_EQ(ld32(slot(2) + SoundSlot::kState), 3u);
  EXPECT_EQ(ld32(slot(3) + SoundSlot::kState), 0u);
  ASSERT_EQ(stop_->count(), 1u) << "only the slot marked before: stale ones stop next time";
  EXPECT_EQ(stop_->call(0).args[0], kItem + 0x30);
  EXPECT_EQ(stop_->call(0).ecx, kQueue);
  EXPECT_EQ(ld32(slot(1) + SoundSlot::kState), 2u);
  // Second pass: slots 0 and 2 are stopped now, which makes 1 + 2 = 3 stops, while slot 1 at 99 is
  // not below 99.
  call_this(CellSet_UpdateSounds, kSet);
  EXPECT_EQ(ld32(slot(1) + SoundSlot::kState), 2u) << "the frame before stays playing";
  EXPECT_EQ(stop_->count(), 3u);
}

TEST_F(CellSoundsTest, ReleasedPlainItemsStop) {
  const uint32_t a = kItem, b = kItem + 0x100, d = kItem + 0x200;
  st32(kSet + CellSet::kSounds, a);
  st32(a + SoundItem::kNext, b);
  st32(b + SoundItem::kNext, d);
  // Of the three flag values 0xFF and 0x80 contain the release bit; 1 is the in-reach mark and is
  // just cleared.
  st8(a + SoundItem::kFlags, 1);
  st8(b + SoundItem::kFlags, 0xFF);
  st8(d + SoundItem::kFlags, 0x80);
  // Cutting the link here makes the test fail if the loop reads the next item after the detach: it
  // would stop at b and never reach d.
  detach_->does([](GuestContext&, const FakeCall& k) { st32(k.ecx + SoundItem::kNext, 0); });
  call_this(CellSet_UpdateSounds, kSet);
  EXPECT_EQ(ld8(a + SoundItem::kFlags), 0u);
  ASSERT_EQ(stop_->count(), 2u) << "the next item is read before one is detached";
  EXPECT_EQ(stop_->call(1).args[0], d);
  EXPECT_EQ(detach_->call(0).ecx, b);
  st32(guest_data::SoundQueueObject, 0);
  st8(a + SoundItem::kFlags, 0x80);
  call_this(CellSet_UpdateSounds, kSet);
  EXPECT_EQ(stop_->count(), 2u) << "no sound queue: nothing";
}

TEST_F(CellSoundsTest, MaskMerges) {
  auto merge = [&](std::initializer_list<uint32_t> w, uint32_t force) {
    put_words(kMaskWords, w);
    EXPECT_EQ(call_this(CellSet_MergeMask, kSet, kMaskWords, force), 8);
    return ld32(kSet + CellSet::kLevelMask);
  };
  EXPECT_EQ(merge({0xF0, 0, 0, 0, 0, 0, 0, 1}, 0), 0xF0u);
  // Byte 28 is word 7, the last of the eight, so the whole mask is merged.
  EXPECT_EQ(ld32(kSet + CellSet::kLevelMask + 28), 1u);
  // Second merge: 0xF0 & 0x3C = 0x30.
  EXPECT_EQ(merge({0x3C, 0, 0, 0, 0, 0, 0, 1}, 0), 0x30u);
  // 0x30 & 0x31 = 0x30, whereas an OR would have given 0x31, so this tells the two apart.
  EXPECT_EQ(merge({0x31, 0, 0, 0, 0, 0, 0, 0}, 0x100), 0x30u) << "force is the low byte: ANDed";
  EXPECT_EQ(merge({0x01, 0, 0, 0, 0, 0, 0, 0}, 1), 0x31u);
  EXPECT_EQ(ld8(kSet + CellSet::kMergeMode), 2u);
  // An AND with zeros would have cleared the mask.
  EXPECT_EQ(merge({0, 0, 0, 0, 0, 0, 0, 0}, 0), 0x31u) << "forced: unforced merges are ignored";
}

TEST_F(CellSoundsTest, CellLevelsMerge) {
  // Each row is level, pending level and expected result: both positive, a positive pending over a
  // negative, both negative, a positive kept, pending 0, and level 0 with a negative pending.
  const int8_t cases[][3] = {{3, 5, 3},  {-2, 5, 5}, {-2, -7, -7},
                             {4, -7, 4}, {6, 0, 6},  {0, -1, -1}};
  // The base fixture has four cells; with that count the last two rows would not be merged.
  st32(kSet + CellSet::kStateCount, 6);
  for (uint32_t i = 0; i < 6; ++i) {
    st8(kStates + CellState::kSize * i + CellState::kLevel, static_cast<uint8_t>(cases[i][0]));
    st8(kStates + CellState::kSize * i + CellState::kPendingLevel,
        static_cast<uint8_t>(cases[i][1]));
  }
  st8(kStates + CellState::kSize * 2 + CellState::kRequest, 1);
  EXPECT_EQ(call_this(CellSet_MergeCellLevels, kSet), 0);
  for (uint32_t i = 0; i < 6; ++i)
    EXPECT_EQ(static_cast<int8_t>(ld8(kStates + CellState::kSize * i + CellState::kLevel)),
              cases[i][2])
        << i;
  EXPECT_EQ(ld8(kStates + CellState::kSize * 2 + CellState::kMark), 1u);
  EXPECT_EQ(ld8(kStates + CellState::kSize * 1 + CellState::kMark), 0u);
}

// --- the cell sound passes
// ------------------------------------------------------------------------

class CellSoundPassTest : public CellSoundsTest {
 protected:
  void SetUp() override {
    CellSoundsTest::SetUp();
    link(kSection + Section::kEmitters, kEmitters);
    // Cell 3's triggers: channel 0 -> emitter 0, channel 4 -> emitter 1.
    st32(cell(3) + SectionCell::kTriggerCount, 2);
    link(cell(3) + SectionCell::kTriggers, kTriggers);
    // The low byte is the channel and the high half the emitter index: 0x00010004 is channel 4,
    // emitter 1.
    put_words(kTriggers, {0x00000000, 0x00010004});
    put_words(emitter(0) + SoundEmitter::kId, {0x1A000010});
    put_words(emitter(1) + SoundEmitter::kId, {0x1A000011});
    put_floats(guest_data::ViewPoint, {1, 2, 3, 1});
    // The sound source update starts each sound in its slot: record the slot and the position.
    start_->does([this](GuestContext&, const FakeCall& k) {
      started_.push_back({k.ecx, k.args[0], floats_at(k.args[1], 4)});
    });
  }
  void trigger(uint32_t portal, uint32_t code, uint32_t mask, uint32_t tag) {
    EXPECT_EQ(call_this(CellSet_TriggerSounds, kSet, kSection, portal, code, mask, tag), 20);
  }
  struct Started {
    uint32_t slot, id;
    std::vector<float> at;
  };
  std::vector<Started> started_;
};

TEST_F(CellSoundPassTest, TriggersTakeSlotsForTheirChannels) {
  // The low byte of 0x0203 picks cell 3, and mask 0x1 lets only channel 0 through.
  trigger(0, 0x0203, 0x1, 0);
  ASSERT_EQ(started_.size(), 1u) << "channel 4 is not in the mask";
  EXPECT_EQ(started_[0].slot, slot(0));
  EXPECT_EQ(started_[0].id, 0x1A000010u);
  EXPECT_THAT(started_[0].at, ::testing::ElementsAre(1, 2, 3, 1))
      << "without a portal: the view point";
  EXPECT_EQ(ld16(slot(0) + SoundSlot::kLocation), 0x0203u);
  EXPECT_EQ(ld32(slot(0) + SoundSlot::kFrame), 100u);
  EXPECT_EQ(ld32(slot(0) + SoundSlot::kChannels), 1u);
  EXPECT_EQ(ld32(slot(0) + SoundSlot::kState), 2u);
  // The slot now plays the sound: the same trigger moves it instead of starting another.
  st32(slot(0) + SoundSlot::kItem, kItem);
  // Tag 7 differs from the slot's 0, so the match rests on the equal location code 0x0203; mask
  // 0x11 now lets channel 4 through as well.
  trigger(0, 0x0203, 0x11, 7);
  EXPECT_EQ(send30_->call(0).ecx, slot(0)) << "same code: the playing slot";
  ASSERT_EQ(started_.size(), 2u);
  EXPECT_EQ(started_[1].slot, slot(1)) << "the other sound takes a free slot";
  EXPECT_EQ(ld32(slot(1) + SoundSlot::kChannels), 0x10u);
  EXPECT_EQ(ld32(slot(1) + SoundSlot::kTag), 7u);
}

TEST_F(CellSoundPassTest, AllSlotsBusyDropsTheTrigger) {
  // All eight slots are active with a foreign id, so neither the search by sound nor the one for a
  // free slot finds one.
  for (uint32_t k = 0; k < 8; ++k) {
    st32(slot(k) + SoundSlot::kState, 2);
    st32(slot(k) + SoundSlot::kSoundId, 0x1A000099);
  }
  trigger(0, 3, 0x11, 0);
  EXPECT_TRUE(started_.empty());
  EXPECT_EQ(send30_->count(), 0u);
}

TEST_F(CellSoundPassTest, ThroughAPortalTheRadiusDecides) {
  constexpr uint32_t kPortal = 0x560000;
  // Captured by reference in the fake, so changing it later changes the next distance.
  double measure = 5.0;
  fake(guest_addr::ShapeQuery_Run, "ShapeQuery_Run")
      .pops(8)
      .does([&](GuestContext& g, const FakeCall& k) {
        // The second argument is where the function expects the point; the distance goes back on
        // the x87 stack.
        put_floats(k.args[1], {7, 8, 9, 1});
        g.fpush(measure);
      });
  auto& bank = fake(guest_addr::SoundQueue_FindBankEntry, "SoundQueue_FindBankEntry")
                   .pops(4)
                   .returns(0x570000);
  st16(0x570000 + SoundBankEntry::kMaxDistance, 6);
  stf32(emitter(0) + SoundEmitter::kRadius, 0.0f);  // the marker: the bank's default radius, 6
  stf32(emitter(1) + SoundEmitter::kRadius, 4.0f);
  // Emitter 0 has the bank's 6 and 5 is within it; emitter 1 has 4, so it is skipped.
  trigger(kPortal, 3, 0x11, 0);
  ASSERT_EQ(started_.size(), 1u) << "5 is beyond emitter 1's 4";
  EXPECT_EQ(started_[0].id, 0x1A000010u);
  EXPECT_THAT(started_[0].at, ::testing::ElementsAre(7, 8, 9, 1)) << "the portal's point";
  EXPECT_EQ(bank.call(0).args[0], 0x1A000010u);
  measure = 4.0;
  trigger(kPortal, 3, 0x10, 0);
  EXPECT_EQ(started_.size(), 2u) << "exactly at the radius is in reach";
  start_->returns(0);  // a start that fails: the update answers 1
  // Code 0x0503 is again cell 3 but another location, and tag 9 rules out the untagged match, so
  // slot 2, the first free one, is tried.
  trigger(kPortal, 0x0503, 0x10, 9);
  EXPECT_NE(ld32(slot(2) + SoundSlot::kTag), 9u) << "the slot's record is left";
}

TEST_F(CellSoundPassTest, AmbientEmittersStartAndPlayingOnesAreMarked) {
  st16(cell(0) + SectionCell::kAmbientCount, 3);
  link(cell(0) + SectionCell::kAmbientList, kAmbient);
  // Each word holds two 16-bit indices, low half first; the fourth one lies past the count of 3.
  put_words(kAmbient, {0x00010000, 0x00000002});  // emitters 0, 1, 2
  // Emitter 0 in reach and eligible by its flag; 1 in reach, cell 2 not requested; 2 far.
  put_floats(emitter(0) + SoundEmitter::kPosition, {3, 4, 0});
  put_words(emitter(0) + SoundEmitter::kFlags, {0x40, 0x1A000010});
  stf32(emitter(0) + SoundEmitter::kRadius, 5.0f);
  put_floats(emitter(1) + SoundEmitter::kPosition, {1, 0, 0});
  put_words(emitter(1) + SoundEmitter::kFlags, {0, 0x1A000011});
  stf32(emitter(1) + SoundEmitter::kRadius, 5.0f);
  st32(emitter(1) + SoundEmitter::kCell, 2);
  put_floats(emitter(2) + SoundEmitter::kPosition, {30, 0, 0});
  put_words(emitter(2) + SoundEmitter::kFlags, {0x40, 0x1C000001});
  stf32(emitter(2) + SoundEmitter::kRadius, 5.0f);
  // From the view point (1, 2, 3) the squared distances are 4 + 4 + 9 = 17 for emitter 0, 13 for
  // emitter 1 and 854 for emitter 2, against 25.
  EXPECT_EQ(call_this(CellSet_UpdateAmbientSounds, kSet, kSection, cell(0)), 8);
  ASSERT_EQ(start_->count(), 1u);
  EXPECT_EQ(start_->call(0).ecx, kSet + CellSet::kSounds);
  EXPECT_EQ(start_->call(0).args[0], 0x1A000010u);
  EXPECT_EQ(ld32(kItem + SoundItem::kHandle), 0x30000001u);
  EXPECT_EQ(field76_->count(), 0u) << "emitter 2 is out of reach";

  // Next frame: the item plays; emitter 1's cell is requested now, emitter 0 moved away.
  st32(kSet + CellSet::kSounds, kItem);
  // The fake start only returns an address and links nothing, so the test builds the one-item list
  // by hand.
  st32(kItem + SoundItem::kNext, 0);
  st8(kStates + CellState::kSize * 2 + CellState::kRequest, 1);
  call_this(CellSet_UpdateAmbientSounds, kSet, kSection, cell(0));
  EXPECT_EQ(ld8(kItem + SoundItem::kFlags), 1u) << "in reach";
  EXPECT_EQ(start_->count(), 2u) << "emitter 1 starts; emitter 0 is not started twice";
  EXPECT_EQ(start_->call(1).args[0], 0x1A000011u);
  put_floats(emitter(0) + SoundEmitter::kPosition, {30, 40, 0});
  // Emitter 1's start returned the same kItem and so overwrote its handle; this puts emitter 0's
  // back.
  st32(kItem + SoundItem::kHandle, 0x30000001u);
  // The flag must be 0 here, as an item already marked in reach is not set for release.
  st8(kItem + SoundItem::kFlags, 0);
  call_this(CellSet_UpdateAmbientSounds, kSet, kSection, cell(0));
  EXPECT_EQ(ld8(kItem + SoundItem::kFlags), 0xFFu) << "out of reach: release";
  st32(guest_data::SoundQueueObject, 0);
  st8(kItem + SoundItem::kFlags, 0);
  call_this(CellSet_UpdateAmbientSounds, kSet, kSection, cell(0));
  EXPECT_EQ(ld8(kItem + SoundItem::kFlags), 0u) << "no sound queue: nothing";
}

// The squared distance and the squared radius are compared as the x87 holds them. With the
// offset (1 + 2^-23, 2^-20, 0) and the radius 1 + 2^-23 the distance's square is 2^-40 above the
// radius's at 53 bits, while at 24 bits both round to 1 + 2^-22; at 2^70 with a radius of 2^69
// both squares pass the float range, where floats would compare two infinities.
TEST_F(CellSoundPassTest, AmbientReachComparesTheUnroundedSquares) {
  st16(cell(0) + SectionCell::kAmbientCount, 1);
  link(cell(0) + SectionCell::kAmbientList, kAmbient);
  put_words(kAmbient, {0x00000000});  // emitter 0
  put_words(emitter(0) + SoundEmitter::kFlags, {0x40, 0x1A000010});
  // With the view point at the origin the emitter's position is the whole offset.
  put_floats(guest_data::ViewPoint, {0, 0, 0, 1});
  const float one_up = 1.0f + 0x1p-23f;
  struct Case {
    uint32_t cw;
    float x, y, radius;
    bool starts;
  };
  // The last row puts 2^140 against 2^142: both pass the float range, and the sound still has to
  // start.
  const Case cases[] = {
      {0x007F, one_up, 0x1p-20f, one_up, true},
      {0x037F, one_up, 0x1p-20f, one_up, false},
      {0x007F, 0x1p70f, 0.0f, 0x1p69f, false},
      {0x037F, 0x1p70f, 0.0f, 0x1p69f, false},
      {0x037F, 0x1p70f, 0.0f, 0x1p71f, true},
  };
  for (const Case& k : cases) {
    put_floats(emitter(0) + SoundEmitter::kPosition, {k.x, k.y, 0});
    stf32(emitter(0) + SoundEmitter::kRadius, k.radius);
    // The fake counts over all rows, and as nothing links the started item, no row finds it
    // already playing.
    const size_t before = start_->count();
    c.g_fpu_cw = k.cw;
    call_this(CellSet_UpdateAmbientSounds, kSet, kSection, cell(0));
    EXPECT_EQ(start_->count() - before, k.starts ? 1u : 0u) << std::hex << k.cw << " " << k.x;
  }
}

}  // namespace cell_sounds_test
