/*
 * Runs the mode 5 handler against guest memory filled by hand, with each guest function it calls
 * replaced by a fake. SetUp lays out an object whose chosen point is offered, clear and still far
 * away, and each test changes one flag, field or fake result to steer the handler down another
 * path. The fakes record their arguments and the call order, while the handler's own state is read
 * back from raw offsets in the object: 1188 is the mode, 1208 the step, 1248 the intensity target,
 * 1408 the search state and 3056 the waypoint count.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_object_modes/speed_test_support.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/game_world_object_modes.h"

namespace mode5_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kOffer = 0x520000;
constexpr uint32_t kOfferVt = 0x521000;
constexpr uint32_t kOfferSlot = 0x3B00000;  // slot 121 (a test address)
constexpr uint32_t kChar = 0x530000;

class Mode5Test : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::Float_3090D0, 2.0f);
    // The speed threshold and the arrival limit get 1.0 and 0.25, so a handler using literals of
    // 0.25 and 0.1 would fail the tests below.
    stf32(guest_data::FloatQuarter, 1.0f);
    stf32(guest_data::FloatTenth, 0.25f);
    st32(kObj + 4, kScene);
    st32(kObj + 1188, 5);
    // The chosen serial and the index of the point, which must turn up as arguments of the lookup
    // and of the slot 121 call.
    st32(kObj + 1444, 0x44);
    st32(kObj + 1448, 3);
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
    st32(kOffer, kOfferVt);
    st32(kOfferVt + 4 * 121, kOfferSlot);
    st32(guest_data::ActiveCharacter, kChar);
    settle_ = &fake(guest_addr::ThirteenModeObject_SettleIdleAnimation, "settle").pops(4);
    find_ = &fake(guest_addr::AssetManager_FindObjectById, "find").pops(8).returns(kOffer);
    // The point is written even when the object declines, so a handler that ignored the answer
    // would have a usable target and move.
    offer_ = &fake(kOfferSlot, "offer").pops(8).does([this](GuestContext& g, const FakeCall& k) {
      put_floats(k.args[1], {7.0f, 8.0f, 9.0f, 0.0f});
      g.g_eax = declined_ ? 1 : 0;
    });
    fake(guest_addr::ActiveCharacterKindValue, "kind").returns_st0(0.75);
    clamp_ = &fake(guest_addr::ClampToClearLineFromActiveCharacter, "clamp").does(
        [this](GuestContext& g, const FakeCall&) { g.set_al(blocked_ ? 1 : 0); });
    fake(guest_addr::Character_DistanceToPoint2164, "moved").returns_st0(1.0);
    turn_ = &fake(guest_addr::ThirteenModeObject_TurnAndMoveTowardsA, "turnA").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) {
          // The target is copied during the call because it lives in a guest local of the handler,
          // which is gone once the handler returns.
          target_ = floats_at(k.args[0], 4);
          g.fpush(remaining_);
        });
    reset_ = &fake(guest_addr::ThirteenModeObject_ResetWaypoints, "reset").pops(4);
    search_ = &fake(guest_addr::ThirteenModeObject_SearchPointInView, "search").returns(0);
    enter_ = &fake(guest_addr::ThirteenModeObject_SetMode, "enter").pops(4);
  }
  // The result is the number of argument bytes popped, hence the comparisons with 4.
  int step(uint32_t arg = 0) { return call_this(ThirteenModeObject_Mode5, kObj, arg); }
  bool declined_ = false, blocked_ = false;
  double remaining_ = 3.0;
  std::vector<float> target_;
  FakeGuestFunction *settle_, *find_, *offer_, *clamp_, *turn_, *reset_, *search_, *enter_;
};

TEST_F(Mode5Test, EnterAndOtherArguments) {
  st32(kObj + 1208, 1);
  EXPECT_EQ(step(1), 4);
  EXPECT_EQ(ld32(kObj + 1208), 0u);
  // An argument that is neither enter nor step must pop its 4 bytes and call nothing, not even the
  // settle function.
  EXPECT_EQ(step(3), 4);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(Mode5Test, FliesToTheOfferedPointLifted) {
  step();
  EXPECT_EQ(ldf32(kObj + 1248), 0.75f);
  EXPECT_EQ(find_->call(0).args[0], 0x44u);
  EXPECT_EQ(offer_->call(0).ecx, kOffer);
  EXPECT_EQ(offer_->call(0).args[0], 3u);
  EXPECT_EQ(clamp_->call(0).arg_f32(0), 1.0f);  // from the object's own position
  EXPECT_EQ(clamp_->call(0).arg_f32(5), 0.0001f);
  EXPECT_EQ(clamp_->call(0).args[7], 1u);
  EXPECT_EQ(target_, (std::vector<float>{7.0f, 8.5f, 9.0f, 0.0f}));
  // The distance 1.0 times the factor 2.0 gives 2.0, which is above the threshold 1.0 and passes
  // unchanged.
  EXPECT_EQ(turn_->call(0).arg_f32(1), 2.0f);
  EXPECT_EQ(ld32(kObj + 1208), 0u);
  // 0.125 is below the limit 0.25, so this step arrives and starts waiting; the 3.0 before it did
  // not.
  remaining_ = 0.125;
  step();
  EXPECT_EQ(ld32(kObj + 1208), 1u);
}

TEST_F(Mode5Test, ADecliningObjectEndsTheVisitWithoutAMove) {
  declined_ = true;
  step();
  EXPECT_EQ(ld32(kObj + 1208), 1u);
  EXPECT_EQ(turn_->count(), 0u);
}

TEST_F(Mode5Test, NoObjectLeavesForMode4) {
  // The first round has no serial and the second has one that the lookup cannot find. Mode and
  // waypoint count are set again each round because the handler changes both.
  for (bool chosen : {false, true}) {
    st32(kObj + 1188, 5);
    st32(kObj + 3056, 7);
    st32(kObj + 1444, chosen ? 0x44 : 0);
    find_->returns(0);
    stf32(kObj + 1248, 0.0f);
    step();
    EXPECT_EQ(ldf32(kObj + 1248), 0.75f);
    EXPECT_EQ(ld32(kObj + 3056), 0u);
    EXPECT_EQ(ld32(kObj + 1188), 4u);
  }
  // Only the second round may reach the lookup, since serial 0 skips it.
  EXPECT_EQ(find_->count(), 1u);
}

TEST_F(Mode5Test, ABlockedLineResetsTheWaypointsToTheCharacter) {
  blocked_ = true;
  st32(kObj + 3056, 7);
  step();
  EXPECT_EQ(reset_->call(0).args[0], kObj + 3080);
  EXPECT_EQ(ld32(kObj + 1188), 4u);
  EXPECT_EQ(ld32(kObj + 3056), 7u);  // the fake reset left it; the handler does not clear it
  EXPECT_EQ(turn_->count(), 0u);
}

TEST_F(Mode5Test, WaitingForTheNextPoint) {
  st32(kObj + 1208, 1);
  // Any state other than 1 counts as a running search here.
  st32(kObj + 1408, 5);
  step();
  EXPECT_EQ(ld32(kObj + 1188), 5u);  // the search still runs
  EXPECT_EQ(ld32(kObj + 1208), 1u);
  search_->returns(kOffer);
  step();
  EXPECT_EQ(ld32(kObj + 1208), 0u);
  search_->returns(0);
  st32(kObj + 1208, 1);
  // State 1 is idle, so an empty search now ends the mode.
  st32(kObj + 1408, 1);
  step();
  EXPECT_EQ(ld32(kObj + 1188), 4u);
  // One settle call for each of the three steps, in the waiting state too.
  EXPECT_EQ(settle_->count(), 3u);
}

// The speed is compared as the x87 holds it and stored as the float argument after the choice:
// v = (0.5 + 2^-31) x 2 lies above the floor test 1 at 53 bits and is the speed, 1.0 once stored;
// at 24 bits the product is 1.0 itself and the floor applies.
TEST_F(Mode5Test, SpeedJustAboveTheFloorAtEachPrecision) {
  fake(guest_addr::Character_DistanceToPoint2164, "moved").returns_st0(0x1.00000001p-1);
  EXPECT_EQ(speed_testing::argument_at_both_precisions(c, *turn_, 1, [&] { step(); }),
            std::make_pair(1.0f, 0.25f));
}

}  // namespace mode5_test
