/*
 * Exercises the channel animation record on one model channel, with the engine's track start, list
 * deletion and float stepping faked. The fakes keep the channel's list head up to date: starting a
 * track sets it and deleting the items clears it, so the record's functions see a channel that
 * fills and empties as they act on it. Tests bind the record either through Init or by writing its
 * fields directly, then start, stop and update it. They check the record, the channel entry and
 * the calls that were made.
 */
#include "title/game/progress_flags/linked_entry.h"

#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_progress_flags.h"

namespace linked_entry_test {

constexpr uint32_t kRec = 0x500000;
constexpr uint32_t kItem = 0x510000;
// The entry's address is worked out by hand as 284 + 1 x 32 past the item, independently of the
// function under test.
constexpr uint32_t kEntry = kItem + 284 + 32;  // channel 1
constexpr uint32_t kPlaying = 0x520000;
constexpr uint32_t kPackage = 0x530000;
constexpr uint32_t kRoot = 0x531000;
constexpr uint32_t kObject = 0x532000;
constexpr uint32_t kCharacter = 0x540000;

class LinkedEntryTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatThousandth, 0.001f);
    // Each update moves the weight by the rate x 0.5, which keeps the expected weights exact in
    // binary.
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    play_ = &fake(guest_addr::AnimatedModel_StartTrack, "StartTrack").pops(16).does([](GuestContext&, const FakeCall&) {
      // The head must point at the node, 4 bytes into the playing item, because the code under
      // test subtracts those 4 bytes again.
      st32(kEntry, kPlaying + 4);
    });
    delete_ = &fake(guest_addr::ItemList_DeleteAll, "ItemList_DeleteAll").pops(4).does([](GuestContext& g, const FakeCall&) {
      // ECX is the channel entry and its first word is the list head, so later calls find the
      // channel empty.
      st32(g.g_ecx, 0);
    });
    // The engine's stepping: *value moved towards target by at most |step|.
    fake(guest_addr::MoveFloatTowards, "MoveFloatTowards").does([](GuestContext& g, const FakeCall& k) {
      // The sign of the step is ignored and the direction comes from the target, so a negative
      // fade rate works like a positive one.
      float v = ldf32(k.args[0]), target = k.arg_f32(1), step = std::fabs(k.arg_f32(2));
      float d = target - v;
      // A distance no larger than the step lands exactly on the target: from 0.75 towards 1.0 with
      // step 0.5 gives 1.0, not 1.25.
      v = std::fabs(d) <= step ? target : (d < 0 ? v - step : v + step);
      stf32(k.args[0], v);
      g.fpush(static_cast<double>(v));
    });
    controller_ = &fake(guest_addr::Character_SetFlag1504OrController, "SetFlag1504OrController").pops(8);
  }
  // Writes the fields of a bound record directly, so these tests do not depend on Init: a vector,
  // channel 1, the bound flag and no ID.
  void bound() {
    put_floats(kRec, {1, 2, 3, 4});
    st32(kRec + 16, 1);
    st32(kRec + 20, 1);
    st32(kRec + 24, 0);
  }
  // The default flags 0x15 contain the bit that Start drops and lack the one it adds, so both
  // changes show in the track call.
  uint8_t start(void (*fn)(), uint32_t id, float from, float to, float rate, uint32_t flags = 0x15) {
    EXPECT_EQ(call_this(fn, kRec, kItem, id, from, to, rate, flags), 24);
    return c.al();
  }
  void update() { EXPECT_EQ(call_this(LinkedEntry_Update, kRec, kItem), 4); }
  FakeGuestFunction *play_, *delete_, *controller_;
};

TEST_F(LinkedEntryTest, ClearAndInitBindToThePackageVector) {
  // Forty bytes are filled but the record has 36, so the last word shows that Clear does not write
  // past the end.
  guest_fill(kRec, 0xAB, 40);
  EXPECT_EQ(call_this(LinkedEntry_Clear, kRec), 0);
  EXPECT_EQ(c.g_eax, kRec);
  for (uint32_t i = 0; i < 36; i += 4) EXPECT_EQ(ld32(kRec + i), 0u);
  EXPECT_EQ(ld32(kRec + 36), 0xABABABABu);

  auto& find_key = fake(guest_addr::SortedKeyTable_Find, "SortedKeyTable_Find").returns(kPackage);
  auto& find_obj = fake(guest_addr::DataPackage_FindObject32, "FindObject32").pops(4).returns(kObject);
  fake(guest_addr::AnimClip_GetTag3Vector, "GetTag3Vector").pops(4).does([this](GuestContext& g, const FakeCall& k) {
    put_floats(k.args[0], {5, 6, 7, 8});
    g.g_eax = k.args[0];
  });
  st32(kPackage + 36, kRoot);
  EXPECT_EQ(call_this(LinkedEntry_Init, kRec, 0x01000004u, 0x03000064u, 1u), 12);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(find_key.call(0).args[0], 0x01000004u);
  EXPECT_EQ(find_obj.call(0).ecx, kRoot);
  EXPECT_EQ(find_obj.call(0).args[0], 0x03000064u);
  EXPECT_EQ(floats_at(kRec, 4), (std::vector<float>{5, 6, 7, 8}));
  EXPECT_EQ(ld32(kRec + 16), 1u);
  EXPECT_EQ(ld32(kRec + 20), 1u);
  EXPECT_EQ(ldf32(kRec + 28), 1.0f);
  // Not loaded, or no object: unbound.
  st32(kPackage + 36, 0);
  EXPECT_EQ(call_this(LinkedEntry_Init, kRec, 0x01000004u, 0x03000064u, 1u), 12);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(kRec + 20), 0u);
  st32(kPackage + 36, kRoot);
  // The root is back, so this time the object lookup itself is what fails.
  find_obj.returns(0);
  EXPECT_EQ(call_this(LinkedEntry_Init, kRec, 0x01000004u, 0x03000064u, 1u), 12);
  EXPECT_EQ(c.al(), 0u);
}

TEST_F(LinkedEntryTest, StartPlaysOnceAndRestartAgain) {
  EXPECT_EQ(start(LinkedEntry_Start, 0x09000001u, 0.25f, 0.75f, 2.0f), 0u);  // unbound
  bound();
  // The record is bound now, so the null item alone is the cause of the failure.
  EXPECT_EQ(call_this(LinkedEntry_Start, kRec, 0u, 1u, 0.0f, 0.0f, 0.0f, 0u), 24);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(start(LinkedEntry_Start, 0x09000001u, 0.25f, 0.75f, 2.0f), 1u);
  ASSERT_EQ(play_->count(), 1u);
  EXPECT_EQ(play_->call(0).ecx, kItem);
  EXPECT_EQ(std::vector<uint32_t>(play_->call(0).args, play_->call(0).args + 4), (std::vector<uint32_t>{1, 0x09000001u, 0x7, 5}));
  EXPECT_EQ(floats_at(kEntry + 16, 4), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(ldf32(kEntry + 12), 0.25f);
  EXPECT_EQ(ldf32(kRec + 28), 0.75f);
  EXPECT_EQ(ldf32(kRec + 32), 2.0f);
  EXPECT_EQ(ld32(kRec + 24), 0x09000001u);
  // Same ID while it plays: nothing; another ID: started, the blend float kept.
  stf32(kEntry + 12, 0.5f);
  EXPECT_EQ(start(LinkedEntry_Start, 0x09000001u, 0.0f, 0.0f, 0.0f), 1u);
  EXPECT_EQ(play_->count(), 1u);
  // Sets bound and fading together; the next start has to bring this back to 1.
  st32(kRec + 20, 3);
  // The starting weight 0.0 is passed but must be ignored, since the channel is occupied and holds
  // 0.5.
  EXPECT_EQ(start(LinkedEntry_Start, 0x09000002u, 0.0f, 0.9f, 1.0f), 1u);
  EXPECT_EQ(play_->count(), 2u);
  EXPECT_EQ(ldf32(kEntry + 12), 0.5f);
  EXPECT_EQ(ld32(kRec + 20), 1u);
  // The same ID is already playing, where Start would do nothing; Restart must reach the track
  // call again.
  EXPECT_EQ(start(LinkedEntry_Restart, 0x09000002u, 0.0f, 0.9f, 1.0f), 1u);
  EXPECT_EQ(play_->count(), 3u);
}

TEST_F(LinkedEntryTest, StopAtOnceOrByFading) {
  bound();
  EXPECT_EQ(start(LinkedEntry_Start, 0x09000001u, 0.25f, 0.75f, 2.0f), 1u);
  EXPECT_EQ(call_this(LinkedEntry_Stop, kRec, kItem, 0.5f, 1u, 0x09000002u), 16);  // another ID
  EXPECT_EQ(delete_->count(), 0u);
  // The low byte of 0x101 is 1, so the channel is emptied at once, and the ID 0 matches whatever
  // plays.
  EXPECT_EQ(call_this(LinkedEntry_Stop, kRec, kItem, 0.5f, 0x101u, 0u), 16);
  ASSERT_EQ(delete_->count(), 1u);
  EXPECT_EQ(delete_->call(0).ecx, kEntry);
  EXPECT_EQ(delete_->call(0).args[0], 0u);
  // The record still holds the ID after a stop at once, yet CurrentId answers 0 because the
  // channel is empty.
  EXPECT_EQ(ld32(kRec + 24), 0x09000001u);
  EXPECT_EQ(call_this(LinkedEntry_CurrentId, kRec, kItem), 4);
  EXPECT_EQ(c.g_eax, 0u);
  // The channel is empty: the same ID starts again.
  EXPECT_EQ(start(LinkedEntry_Start, 0x09000001u, 0.25f, 0.75f, 2.0f), 1u);
  EXPECT_EQ(play_->count(), 2u);
  EXPECT_EQ(call_this(LinkedEntry_CurrentId, kRec, kItem), 4);
  EXPECT_EQ(c.g_eax, 0x09000001u);
  // The low byte of 0x100 is 0, so this stop fades: flags 1 | 2 = 3, the rate is taken over, and
  // target and ID become 0.
  EXPECT_EQ(call_this(LinkedEntry_Stop, kRec, kItem, -0.5f, 0x100u, 0x09000001u), 16);
  EXPECT_EQ(ld32(kRec + 20), 3u);
  EXPECT_EQ(ldf32(kRec + 32), -0.5f);
  EXPECT_EQ(ld32(kRec + 28), 0u);
  EXPECT_EQ(ld32(kRec + 24), 0u);
}

TEST_F(LinkedEntryTest, UpdateFadesInThenOutAndEmptiesTheChannel) {
  bound();
  st32(guest_data::ActiveCharacter, kCharacter);
  update();  // nothing playing: the ID is forgotten
  EXPECT_EQ(start(LinkedEntry_Start, 0x09000001u, 0.25f, 1.0f, 1.0f), 1u);
  update();  // step 1.0 x 0.5
  EXPECT_EQ(ldf32(kEntry + 12), 0.75f);
  // From 0.75 a step of 0.5 would overshoot, so the weight ends on the target 1.0.
  update();
  EXPECT_EQ(ldf32(kEntry + 12), 1.0f);
  // Finished: fading starts, nothing moves this frame.
  st32(kPlaying + 32, 0x20000);
  update();
  EXPECT_EQ(ld32(kRec + 20), 3u);
  EXPECT_EQ(ld32(kRec + 32), 0xBDCCCCCDu);
  EXPECT_EQ(ldf32(kEntry + 12), 1.0f);
  // Fading to the lower limit: the last value above it stays, then the items go.
  stf32(kRec + 32, -1.0f);
  update();
  EXPECT_EQ(ldf32(kEntry + 12), 0.5f);
  // The step reaches 0, which is not above 0.001, so the items are deleted and the stored 0.5
  // stays.
  update();
  EXPECT_EQ(ldf32(kEntry + 12), 0.5f);
  EXPECT_EQ(delete_->count(), 1u);
  EXPECT_EQ(ld32(kRec + 20), 1u);
  EXPECT_EQ(controller_->count(), 0u);
}

TEST_F(LinkedEntryTest, WeightBelowTheLimitWithoutFadingCallsTheController) {
  bound();
  st32(guest_data::ActiveCharacter, kCharacter);
  // The step is 2.0 x 0.5 = 1.0, more than the weight of 0.25, so the very first update lands on
  // the target 0.
  EXPECT_EQ(start(LinkedEntry_Start, 0x09000001u, 0.25f, 0.0f, 2.0f), 1u);
  for (int i = 0; i < 2; ++i) update();
  // The zero weight is never stored, so both updates start from 0.25 and each makes the controller
  // call.
  EXPECT_EQ(ldf32(kEntry + 12), 0.25f);
  ASSERT_EQ(controller_->count(), 2u);
  EXPECT_EQ(controller_->call(0).ecx, kCharacter);
  EXPECT_EQ(controller_->call(0).args[0], 0u);
  EXPECT_EQ(controller_->call(0).args[1], 1u);
}

// The weight answered on the x87 stack is tested before it is rounded: 0.001f + 2^-40 lies above the
// lower limit 0.001f although it rounds to it, so the weight is stored (as 0.001f) and the channel
// kept, at either control word.
TEST_F(LinkedEntryTest, WeightIsTestedAsTheStepAnswersIt) {
  bound();
  st32(guest_data::ActiveCharacter, kCharacter);
  EXPECT_EQ(start(LinkedEntry_Start, 0x09000001u, 0.25f, 0.0f, 2.0f), 1u);
  // Neighbouring floats near 0.001 are 2^-33 apart, so 2^-40 is far below half a step and
  // disappears when rounded to float.
  fake(guest_addr::MoveFloatTowards, "MoveFloatTowards").returns_st0(static_cast<double>(0.001f) + 0x1p-40);
  for (uint16_t cw : {0x037F, 0x007F}) {
    c.g_fpu_cw = cw;
    // Put back for each control word, so that reading 0.001 afterwards proves a store in that very
    // pass.
    stf32(kEntry + 12, 0.25f);
    update();
    EXPECT_EQ(ldf32(kEntry + 12), 0.001f) << std::hex << cw;
  }
  EXPECT_EQ(controller_->count(), 0u);
}

}  // namespace linked_entry_test
