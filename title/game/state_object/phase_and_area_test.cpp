/*
 * Drives the package, gauge and stage routines against fake guest callees, then checks the
 * recorded calls and the words left in guest memory. The fixture lays out an area object whose
 * descriptor reaches the controller's through one link, so the class check passes until a test
 * changes what the lookup or the descriptor call answers. A second fixture adds the callees of the
 * stage step. Guest memory carries over between calls within a test, while clearing the recorded
 * calls leaves it alone, so repeated calls exercise the held flag and the stage counter.
 */
#include <string>
#include <utility>
#include <vector>

#include "title/game/state_object/fake_opponent.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_state_object.h"

namespace phase_and_area_test {

using namespace fake_opponent;

constexpr uint32_t kArea = 0x6C0000;
constexpr uint32_t kAreaVt = 0x6C1000;
constexpr uint32_t kAreaDesc = 0x6C2000;  // a class derived from the area controller's
// Its first word is 0, so the class chain ends here without reaching the controller's descriptor.
constexpr uint32_t kOtherDesc = 0x6C3000;

class PhaseAreaTest : public OpponentTest {
 protected:
  void SetUp() override {
    OpponentTest::SetUp();
    st32(kArea, kAreaVt);
    // The descriptor call goes through slot 0 of this table, the slot the class check reads.
    st32(kAreaVt, 0x5C2000);
    desc_ = &fake(0x5C2000, "Descriptor").returns(kAreaDesc);
    // The link from the derived descriptor to the controller's. A check comparing just the first
    // descriptor would turn this area away.
    st32(kAreaDesc, guest_data::TypeDescriptor2F7618);
    st32(kOtherDesc, 0);
    at_char_ = &fake(guest_addr::FindSmallObjectAtCharacter, "AtCharacter").returns(kArea);
    // The two key words are popped by the callee, unlike the cdecl lookup at the character above,
    // whose argument the caller removes.
    by_keys_ = &fake(guest_addr::FindSmallObjectByKeys, "ByKeys").pops(8).returns(kArea);
    acquire_ = &fake(guest_addr::StageSwitchObject_AcquirePackages, "Acquire");
    release_ = &fake(guest_addr::StageSwitchObject_ReleasePackages, "Release");
    set_value_ = &fake(guest_addr::StageSwitchObject_SetModeAndSound, "SetValue").pops(4);
    set_level_ = &fake(guest_addr::StageSwitchObject_SetMode, "SetLevel").pops(8);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::PortalFadeScale, 0.25f);
  }
  FakeGuestFunction *desc_, *at_char_, *by_keys_, *acquire_, *release_, *set_value_, *set_level_;
};

// The held byte at +1292 is tested before the lookup, so the second acquire returns without
// searching for the area. Releasing clears the byte, which lets the last acquire reach the
// controller again.
TEST_F(PhaseAreaTest, AreaPackagesAreAcquiredOnceUntilReleased) {
  EXPECT_EQ(call_this(TwentyFiveStateObject_AcquireAreaPackages, kObj), 0);
  EXPECT_EQ(call_this(TwentyFiveStateObject_AcquireAreaPackages, kObj), 0);
  EXPECT_EQ(at_char_->count(), 1u);
  EXPECT_EQ(at_char_->call(0).args[0], 0u);
  ASSERT_EQ(acquire_->count(), 1u);
  EXPECT_EQ(acquire_->call(0).ecx, kArea);
  EXPECT_EQ(ld8(kObj + 1292), 1u);
  EXPECT_EQ(call_this(TwentyFiveStateObject_ReleaseAreaPackages, kObj), 0);
  EXPECT_EQ(call_this(TwentyFiveStateObject_ReleaseAreaPackages, kObj), 0);
  ASSERT_EQ(release_->count(), 1u);
  EXPECT_EQ(release_->call(0).ecx, kArea);
  EXPECT_EQ(ld8(kObj + 1292), 0u);
  EXPECT_EQ(call_this(TwentyFiveStateObject_AcquireAreaPackages, kObj), 0);
  EXPECT_EQ(acquire_->count(), 2u);
}

// The held byte is written before the area is looked up, so it changes even when no packages do.
// The descriptor is asked once in total: the acquire finds an object of another class, and the
// release finds none and stops before the class check.
TEST_F(PhaseAreaTest, FlagChangesWithoutAController) {
  desc_->returns(kOtherDesc);
  EXPECT_EQ(call_this(TwentyFiveStateObject_AcquireAreaPackages, kObj), 0);
  EXPECT_EQ(ld8(kObj + 1292), 1u);
  at_char_->returns(0);
  EXPECT_EQ(call_this(TwentyFiveStateObject_ReleaseAreaPackages, kObj), 0);
  EXPECT_EQ(ld8(kObj + 1292), 0u);
  EXPECT_EQ(desc_->count(), 1u);
  EXPECT_EQ(acquire_->count() + release_->count(), 0u);
}

TEST_F(PhaseAreaTest, GaugeFollowsThePhase) {
  struct Case {
    // Signed, because the routine reads the phase as a signed word: -1 gives 1 + 0.25 = 1.25,
    // which also shows that the gauge has no upper limit.
    int32_t phase;
    float gauge;
  };
  // 1 - phase x 0.25, not below 0.
  for (const Case& k : {Case{0, 1.0f}, Case{1, 0.75f}, Case{2, 0.5f}, Case{4, 0.0f}, Case{5, 0.0f}, Case{-1, 1.25f}}) {
    clear_calls();
    st32(kObj + 1028, static_cast<uint32_t>(k.phase));
    EXPECT_EQ(call_this(TwentyFiveStateObject_SyncPhaseGauge, kObj), 0);
    EXPECT_EQ(ldf32(kObj + 1036), k.gauge) << k.phase;
    // The display holds its own copy of the gauge, taken after the limit at 0 is applied.
    EXPECT_EQ(ldf32(kHud + 588), k.gauge);
    EXPECT_EQ(by_keys_->call(0).ecx, guest_data::SmallObjectRegistry);
    EXPECT_EQ(by_keys_->call(0).args[0], 0x01000087u);
    EXPECT_EQ(set_value_->call(0).ecx, kArea);
    EXPECT_EQ(set_value_->call(0).args[0], static_cast<uint32_t>(k.phase));
  }
  // Without a controller the value call is skipped, but the gauge is still worked out.
  by_keys_->returns(0);
  set_value_->clear();
  st32(kObj + 1028, 2);
  EXPECT_EQ(call_this(TwentyFiveStateObject_SyncPhaseGauge, kObj), 0);
  EXPECT_EQ(set_value_->count(), 0u);
  EXPECT_EQ(ldf32(kObj + 1036), 0.5f);
}

TEST_F(PhaseAreaTest, GaugeKeepsTheProductOnTheX87Stack) {
  // 1 - 3 × K with the product kept; the gauge is stored. Expected bits from exact fractions, each
  // step rounded to 53 or 24 bits, the store to a float.
  stf32(guest_data::PortalFadeScale, 0x1.0c249ep-2f);
  // Three times this K needs 25 significant bits. In 24-bit mode the product is a tie and rounds
  // to the even neighbour below, so the difference from 1 comes out two units higher in the last
  // place: ...28 instead of ...26.
  st32(kObj + 1028, 3);
  for (auto [cw, want] : {std::pair<uint16_t, uint32_t>{0x037F, 0x3E5B9226}, {0x007F, 0x3E5B9228}}) {
    c.g_fpu_cw = cw;
    EXPECT_EQ(call_this(TwentyFiveStateObject_SyncPhaseGauge, kObj), 0);
    EXPECT_EQ(ld32(kObj + 1036), want) << std::hex << cw;
  }
}

class AdvanceStageTest : public PhaseAreaTest {
 protected:
  void SetUp() override {
    PhaseAreaTest::SetUp();
    put_floats(kCharScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
    // The point is copied during the call because it lives in the routine's stack local, which is
    // gone once the routine returns.
    ring_ = &fake(guest_addr::EventObjectBase_SpawnRing, "Ring").pops(8).does([this](GuestContext&, const FakeCall& k) {
      ring_point_ = floats_at(k.args[1], 4);
    });
    typed_ = &recording(guest_addr::CreateTypedObject, "Typed", 12, typed_args_).returns(kMade);
    // Success is the low byte alone. The set upper bytes make sure the result is read as a byte.
    bind_ = &fake(guest_addr::SpawnedObject_BindToObjectById, "Bind").pops(16).returns(0xFFFFFF01u);
    st32(kMade + 8, 0x4242);
    put_floats(guest_data::DefaultOrientation, {0.5f, 0.0f, 0.0f, 1.0f});
  }
  static constexpr uint32_t kMade = 0x6E0000;
  FakeGuestFunction *ring_, *typed_, *bind_;
  std::vector<float> ring_point_;
  std::vector<std::vector<uint32_t>> typed_args_;
};

// The counter is raised before the ring is requested, so the first call asks for 1. At the limit
// the count stays at 3 but a ring is still spawned. The phase is 0 here, so no typed object is
// made.
TEST_F(AdvanceStageTest, StagesCountUpToThreeBeforePhaseThree) {
  for (uint32_t want : {1u, 2u, 3u, 3u}) {
    clear_calls();
    EXPECT_EQ(call_this(TwentyFiveStateObject_AdvanceStage, kObj), 0);
    EXPECT_EQ(ld32(kObj + 1048), want);
    EXPECT_EQ(ring_->call(0).ecx, kObj);
    EXPECT_EQ(ring_->call(0).args[0], want);
    EXPECT_EQ(ring_point_, (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
    EXPECT_EQ(set_level_->call(0).args[0], 0u);
    EXPECT_EQ(set_level_->call(0).args[1], 0u);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Ring", "ByKeys", "Descriptor", "SetLevel"}));
  }
  EXPECT_EQ(typed_->count(), 0u);
}

TEST_F(AdvanceStageTest, PhaseTwoBindsAnObjectToTheHand) {
  st32(kObj + 1028, 2);
  st32(kObj + 1048, 3);
  EXPECT_EQ(call_this(TwentyFiveStateObject_AdvanceStage, kObj), 0);
  EXPECT_EQ(ld32(kObj + 1048), 3u);
  EXPECT_EQ(ring_->call(0).args[0], 3u);
  EXPECT_EQ(set_level_->call(0).args[0], 2u);
  ASSERT_EQ(typed_args_.size(), 1u);
  // The orientation goes in twice by value, four words each time, followed by the word 2 and the
  // scale 1.0.
  EXPECT_EQ(typed_args_[0], (std::vector<uint32_t>{0x01000087u, 0x04000290u, bits(0.5f), 0, 0, bits(1.0f), bits(0.5f),
                                                   0, 0, bits(1.0f), 2u, bits(1.0f)}));
  EXPECT_EQ(bind_->call(0).ecx, kMade);
  // The opponent's own serial ID, so the new object is bound to the opponent.
  EXPECT_EQ(bind_->call(0).args[0], 0x777u);
  EXPECT_EQ(bind_->call(0).args[1], 0x1000003Bu);
  EXPECT_EQ(bind_->call(0).args[2], 0u);
  EXPECT_EQ(bind_->call(0).args[3], 0u);
  EXPECT_EQ(ld32(kObj + 2784), 0x4242u);
  EXPECT_EQ(ld32(kMade + 552), 0u);
  // A failed bind (low byte 0) releases the new object and keeps the remembered one.
  bind_->returns(0x100);
  // A different serial ID, so that storing it after the failed bind would show in the remembered
  // word.
  st32(kMade + 8, 0x4343);
  EXPECT_EQ(call_this(TwentyFiveStateObject_AdvanceStage, kObj), 0);
  EXPECT_EQ(ld32(kMade + 552), 0x20u);
  EXPECT_EQ(ld32(kObj + 2784), 0x4242u);
  // With no object made there is nothing to bind or release.
  typed_->returns(0);
  bind_->clear();
  EXPECT_EQ(call_this(TwentyFiveStateObject_AdvanceStage, kObj), 0);
  EXPECT_EQ(bind_->count(), 0u);
}

// From phase 3 on (4 is the completed encounter) the stage no longer counts and nothing spawns.
TEST_F(AdvanceStageTest, CompletedPhaseOnlySetsTheController) {
  for (uint32_t phase : {3u, 4u}) {
    clear_calls();
    st32(kObj + 1028, phase);
    EXPECT_EQ(call_this(TwentyFiveStateObject_AdvanceStage, kObj), 0);
    EXPECT_EQ(ring_->count(), 0u) << phase;
    // The counter stays at 0 because the increment and the ring share the same phase test.
    EXPECT_EQ(ld32(kObj + 1048), 0u) << phase;
    EXPECT_EQ(set_level_->call(0).args[0], phase);
    EXPECT_EQ(typed_->count(), 0u) << phase;
  }
  // The phase is still 4. An area of another class is treated like a missing one, so even the mode
  // call is dropped.
  desc_->returns(kOtherDesc);
  set_level_->clear();
  EXPECT_EQ(call_this(TwentyFiveStateObject_AdvanceStage, kObj), 0);
  EXPECT_EQ(set_level_->count(), 0u);
}

}  // namespace phase_and_area_test
