/*
 * Runs the Entity324E50 reaction, rating, cloning, growth, group-turn and update functions against
 * guest memory laid out by hand, with the functions they call replaced by fakes. A test writes
 * fields at raw offsets from kObj or kScene, calls through call_this, then checks EAX or AL, the
 * stored fields and the ordered names in call_log. The value of call_this is the number of stack
 * argument bytes popped, so 0, 4 and 8 mean no, one and two arguments. Call records pile up until
 * clear_calls, so tests that compare a whole log after several runs clear it in between.
 */
#include <string>
#include <vector>

#include "title/game/world_entities_2/placed_fixture.h"

namespace entity_groups_test {

using placed_fixture::kObj;
using placed_fixture::kScene;

// Guest addresses for the stand-alone objects. The blocks lie far enough apart that field offsets
// do not run into the next one: the largest offset used on the clone, 1548, ends well below
// kCloneVt at kClone + 0x1000.
constexpr uint32_t kPoint = 0x600000;
constexpr uint32_t kClone = 0x610000;
constexpr uint32_t kCloneVt = 0x611000;
constexpr uint32_t kCloneSetUp = 0x612000;
constexpr uint32_t kCloneReady = 0x613000;
constexpr uint32_t kMemberA = 0x620000;
constexpr uint32_t kMemberB = 0x630000;
constexpr uint32_t kMemberVt = 0x640000;
constexpr uint32_t kLead = 0x641000;

// Shared constants for the groups below. The base SetUp has to run first because the writes go
// into the guest memory it prepares. The clock value 12.5 is what a restarted timer must show as
// its second word.
class EntityGroupsTest : public placed_fixture::PlacedTest {
 protected:
  void SetUp() override {
    PlacedTest::SetUp();
    put_floats(guest_data::GameClock, {12.5f});
    put_floats(guest_data::FloatQuarterPi, {0.7853982f});
    put_floats(guest_data::NormaliseMinLength, {1e-6f});
    put_floats(guest_data::Float_2EE920, {0.5f});
  }
};

// Puts event 0x16000017 at +588 and a hold duration of 0.75 at +1220, the two inputs the reaction
// tests share. The point test in slot 177 answers 1 by default, and a test that needs a miss
// changes it through reach_.
class ReactTest : public EntityGroupsTest {
 protected:
  void SetUp() override {
    EntityGroupsTest::SetUp();
    // The caller expects this slot's float result on the x87 stack, so the fake has to push one.
    slot(34, 4).returns_st0(0.0);
    slot(176, 8);
    reach_ = &slot(177, 8).returns(1);
    slot(128, 4);
    slot(133, 4);
    slot(148);
    // Faked for every variant, so the call records show the root-motion move wherever it is made
    // (only the snapped variant makes it).
    fake(guest_addr::GameObjectP_MoveInAreaByRootMotion, "Snap");
    put_floats(kObj + 1220, {0.75f});
    st32(kObj + 588, 0x16000017);
  }
  FakeGuestFunction* reach_ = nullptr;
};

TEST_F(ReactTest, OtherEventsRunOnlyThePreamble) {
  // One above the handled event, so the functions must stop after their opening calls. The zero
  // expected at +1224 shows that the hold timer was not started either.
  st32(kObj + 588, 0x16000018);
  EXPECT_EQ(call_this(Entity324E50_ReactToEvent17, kObj, kPoint), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot34", "slot176"}));
  EXPECT_EQ(ld32(kObj + 1224), 0u);
  clear_calls();
  EXPECT_EQ(call_this(Entity324E50_ReactToEvent17Twice, kObj, kPoint), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot176"}));
}

// The plain and the snapped variant differ only by the root-motion move after the preamble.
TEST_F(ReactTest, ReachedPointKeepsTheModeAndRestartsTheHold) {
  struct Case {
    GuestFn fn;
    std::vector<std::string> log;
  };
  // Both variants run against the same object, so the timer words are zeroed each time. Otherwise
  // the values left by the first variant would satisfy the check for the second.
  for (const Case& k : {Case{Entity324E50_ReactToEvent17, {"slot34", "slot176", "slot177", "slot128"}},
                        Case{Entity324E50_ReactToEvent17Snapped, {"slot34", "slot176", "Snap", "slot177", "slot128"}}}) {
    clear_calls();
    st32(kObj + 1224, 0);
    st32(kObj + 1228, 0);
    EXPECT_EQ(call_this(k.fn, kObj, kPoint), 4);
    EXPECT_EQ(call_log(), k.log);
    EXPECT_EQ(reach_->call(0).args[0], kPoint);
    // 0x40000000 is the bit pattern of 2.0f, passed to the point test as its second argument.
    EXPECT_EQ(reach_->call(0).args[1], 0x40000000u);
    // The remaining time is copied from the duration at +1220 and the second word from the game
    // clock, which gives 0.75 and 12.5.
    EXPECT_EQ(floats_at(kObj + 1224, 2), (std::vector<float>{0.75f, 12.5f}));
  }
}

// The branch after a miss depends on the count at +1484 and the limit at +1476. With 1 against 2
// the target word at +736 is zeroed and slot 148 runs; with 2 against 2 there is no room left and
// slot 128 runs instead.
TEST_F(ReactTest, MissedPointFreesTheTargetWhileChildrenMayBeAdded) {
  reach_->returns(0);
  st32(kObj + 1484, 1);
  st32(kObj + 1476, 2);
  st32(kObj + 736, 0x777);
  st16(kObj + 560, 0xFFFF);
  EXPECT_EQ(call_this(Entity324E50_ReactToEvent17, kObj, kPoint), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot34", "slot176", "slot177", "slot148"}));
  EXPECT_EQ(ld32(kObj + 736), 0u);
  // Bit 0x20 alone is removed: 0xFFFF becomes 0xFFDF. Starting from all ones exposes any other bit
  // that gets cleared by mistake.
  EXPECT_EQ(ld16(kObj + 560), 0xFFDF);
  clear_calls();
  st32(kObj + 1484, 2);
  EXPECT_EQ(call_this(Entity324E50_ReactToEvent17, kObj, kPoint), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot34", "slot176", "slot177", "slot128"}));
}

// Three runs of the two-test variant. Two hits end in slot 133, a hit followed by a miss calls no
// further slot but leaves the hold running, and with +1480 raised to 1, equal to the 1 at +1472,
// the second test is skipped and slot 128 follows the first hit.
TEST_F(ReactTest, TwiceMakesASecondTestWhileTheCountAllows) {
  st32(kObj + 1472, 1);
  EXPECT_EQ(call_this(Entity324E50_ReactToEvent17Twice, kObj, kPoint), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot176", "slot177", "slot177", "slot133"}));
  // The second test passes 1.0f (0x3F800000) where the first test of the plain variant passes
  // 2.0f.
  EXPECT_EQ(reach_->call(1).args[1], 0x3F800000u);
  clear_calls();
  int n = 0;
  // Answers 1 to the first test and 0 to later ones. The counter is captured by reference and
  // outlives a run, so it must be reset before the next one or that run would begin with a miss.
  auto& reach2 = slot(177, 8).does([&](GuestContext& g, const FakeCall&) { g.g_eax = n++ == 0 ? 1 : 0; });
  EXPECT_EQ(call_this(Entity324E50_ReactToEvent17Twice, kObj, kPoint), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot176", "slot177", "slot177"}));
  EXPECT_EQ(floats_at(kObj + 1224, 2), (std::vector<float>{0.75f, 12.5f}));
  clear_calls();
  st32(kObj + 1480, 1);
  n = 0;
  EXPECT_EQ(call_this(Entity324E50_ReactToEvent17Twice, kObj, kPoint), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot176", "slot177", "slot128"}));
  EXPECT_EQ(reach2.calls().size(), 1u);  // the third run's only test
}

TEST_F(EntityGroupsTest, RatePointByBandReachAndFacing) {
  put_floats(kScene + 216, {0.0f, 0.3f});
  put_floats(kObj + 1376, {4.0f});
  put_floats(kObj + 1412, {1.0f});
  auto& yaw = fake(guest_addr::GameObject_YawFromPoint, "Yaw").pops(4).returns_st0(0.25);
  struct Case {
    float x, y, z;
    double diff;
    uint32_t want;
    bool rating;
  };
  const Case cases[] = {
      {0.0f, 1.0f, 3.0f, 0.05, 3, true},   {0.0f, 1.0f, 3.0f, -0.05, 3, true}, {0.0f, 1.0f, 3.0f, 0.5, 2, true},
      {0.0f, -1.0f, 3.0f, -1.0, 1, true},  {0.0f, 1.5f, 0.0f, 0.0, 0, true},   {0.0f, 0.0f, 4.0f, 0.0, 0, false},
      {3.0f, 0.0f, 2.0f, 0.0, 3, true}};
  for (const Case& k : cases) {
    // Faked again for each case because the angle difference is the input that varies, while the
    // yaw answer stays at 0.25.
    auto& diff = fake(guest_addr::AngleDifference, "Diff").returns_st0(k.diff);
    put_floats(kPoint, {k.x, k.y, k.z, 0.0f});
    // Cleared for each case, since a 4 left by the case before would hide a missing write.
    st8(kObj + 1346, 0);
    EXPECT_EQ(call_this(Entity324E50_RatePoint, kObj, kPoint, 1.0f), 8);
    EXPECT_EQ(c.g_eax, k.want) << k.x << k.y << k.z << " " << k.diff;
    EXPECT_EQ(ld8(kObj + 1346) == 4, k.rating);
    // A rejected point may not get as far as the angle comparison, so the arguments are checked
    // just when there is a record to look at.
    if (diff.calls().size() == 1) {
      EXPECT_EQ(diff.call(0).args[0], 0x3E99999Au);  // the scene yaw 0.3
      EXPECT_EQ(diff.call(0).args[1], 0x3E800000u);  // the point's yaw 0.25
    }
  }
  EXPECT_EQ(yaw.call(0).args[0], kPoint);
  // The factor scales the reach: 3.16 is out of reach at half of 4.0.
  fake(guest_addr::AngleDifference, "Diff").returns_st0(0.0);
  put_floats(kPoint, {0.0f, 1.0f, 3.0f, 0.0f});
  EXPECT_EQ(call_this(Entity324E50_RatePoint, kObj, kPoint, 0.5f), 8);
  EXPECT_EQ(c.g_eax, 0u);
}

// The differences are stored; the sum of squares, its root and the limit reach x factor stay on the
// x87 stack. The inputs put the limit just above the distance at 53 bits, while at 24 bits the
// distance rounds up to the rounded limit: rated at 0x037F, out of reach at 0x007F (a stored sum
// or a stored limit would be out of reach either way). Worked out with exact fractions, each x87
// step rounded to 53 or 24 bits as the control word says.
TEST_F(EntityGroupsTest, RatePointComparesTheKeptDistanceWithTheKeptLimit) {
  fake(guest_addr::GameObject_YawFromPoint, "Yaw").pops(4).returns_st0(0.25);
  fake(guest_addr::AngleDifference, "Diff").returns_st0(0.0);
  put_floats(kScene + 200, {-0x1.4958f4p+1f, -0x1.0505d4p-5f, -0x1.f8af98p+1f, -0x1.328510p-1f});
  put_floats(kPoint, {0x1.323900p+1f, -0x1.92e684p-1f, -0x1.ed99fep+1f, -0x1.5d7c5cp-1f});
  put_floats(kObj + 1376, {0x1.107504p+2f});
  // A wide band takes height out of the question: the points differ by about 0.75 vertically, so
  // the distance comparison alone decides between 3 and 0.
  put_floats(kObj + 1412, {10.0f});
  for (const auto& [cw, rating] : {std::pair<uint16_t, uint32_t>{0x037F, 3}, {0x007F, 0}}) {
    c.g_fpu_cw = cw;
    EXPECT_EQ(call_this(Entity324E50_RatePoint, kObj, kPoint, 0x1.2e1c0ap+0f), 8);
    EXPECT_EQ(c.g_eax, rating) << cw;
  }
}

// Builds a complete successful spawn that the tests then bend. The object stands at (1, 2, 3) and
// the point at (1, 2, 0), so the offset is (0, 0, 3) with length 3; scaled to unit length and then
// by the 0.5 at Float_2EE920, it gives a drift of (0, 0, 0.5).
class CloneTest : public EntityGroupsTest {
 protected:
  void SetUp() override {
    EntityGroupsTest::SetUp();
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
    put_floats(kPoint, {1.0f, 2.0f, 0.0f, 1.0f});
    put_words(kObj + 1504, {0x41000082, 0x42000001});
    // The clone's first word is its vtable pointer and slot n lies at 4 * n, so slots 41 and 127
    // resolve to the two fakes below.
    st32(kClone, kCloneVt);
    st32(kCloneVt + 41 * 4, kCloneSetUp);
    st32(kCloneVt + 127 * 4, kCloneReady);
    // The third argument is a pointer, so the position behind it is read while the call is
    // running. Its z must be the object's 3.0.
    factory_ = &fake(guest_addr::ObjectFactory_Create, "Factory").pops(20).returns(kClone).does(
        [](GuestContext&, const FakeCall& k) { EXPECT_EQ(ldf32(k.args[2] + 8), 3.0f); });
    // 2 is the answer that lets the clone live; FailedSetUpDestroysTheClone tries others.
    setup_ = &fake(kCloneSetUp, "SetUp").returns(2);
    fake(kCloneReady, "Ready");
    insert_ = &fake(guest_addr::ListNode_InsertAfterIfUnlinked, "Insert").pops(4);
    destroy_ = &fake(guest_addr::RegisteredObject_Destroy, "Destroy");
  }
  FakeGuestFunction* factory_ = nullptr;
  FakeGuestFunction* setup_ = nullptr;
  FakeGuestFunction* insert_ = nullptr;
  FakeGuestFunction* destroy_ = nullptr;
};

TEST_F(CloneTest, CloneCopiesThePlacementAndDriftsAway) {
  put_words(kObj + 1188, {0x11, 0x12, 0x13, 0x14});
  st32(kObj + 980, 0xC00);
  st32(kObj + 1500, 9);
  put_floats(kObj + 1532, {0.8f, 1.0f});
  st32(kObj + 1548, 2);
  EXPECT_EQ(call_this(Entity324E50_SpawnClone, kObj, kPoint), 4);
  EXPECT_EQ(c.g_eax, kClone);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Factory", "SetUp", "Insert", "Ready"}));
  EXPECT_EQ(factory_->call(0).ecx, guest_data::ObjectFactory);
  EXPECT_EQ(factory_->call(0).args[0], 0x41000082u);
  EXPECT_EQ(factory_->call(0).args[1], 0x42000001u);
  EXPECT_EQ(factory_->call(0).args[3], 0u);
  EXPECT_EQ(factory_->call(0).args[4], 0u);
  // These words must match the source bit for bit. The size at +1536 is left out on purpose: the
  // source holds 1.0 there while the clone starts at 0.1 and has to grow to the copied target of
  // 0.8.
  for (uint32_t off : {1188u, 1192u, 1196u, 1200u, 980u, 1500u, 1532u, 1548u})
    EXPECT_EQ(ld32(kClone + off), ld32(kObj + off)) << off;
  EXPECT_EQ(ldf32(kClone + 1536), 0.1f);
  EXPECT_EQ(floats_at(kClone + 1512, 4), (std::vector<float>{0.0f, 0.0f, 0.5f, 0.0f}));
  // Group links are nodes embedded at +884, so the clone's node is inserted after the source's
  // node, and neither argument is an object's base address.
  EXPECT_EQ(insert_->call(0).ecx, kObj + 884);
  EXPECT_EQ(insert_->call(0).args[0], kClone + 884);
}

// The squared length, its root and 1/len stay on the x87 stack, the offset is stored after each of
// the two scalings. Expected bits from a model of the steps with exact fractions, each x87 step
// rounded to 53 or 24 bits as the control word says and each store rounded to f32.
TEST_F(CloneTest, DriftIsScaledByTheKeptInverseLength) {
  put_floats(kScene + 200, {0x1.0f3792p+2f, 0x1.116996p+2f, 3.0f, 0x1.4c9c96p-2f});
  put_floats(kPoint, {-0x1.b5451ap+3f, -0x1.62f8b0p+1f, -0x1.108efcp+2f, 0x1.1d749ap+3f});
  put_floats(guest_data::Float_2EE920, {0x1.cb3564p-1f});
  // The control words change the third component alone, by one f32 step (…78 against …76). The
  // nonzero fourth component shows that w takes part in the offset and in its length.
  const std::pair<uint16_t, std::vector<float>> cases[] = {
      {0x037F, {0x1.70de60p-1f, 0x1.2253c2p-2f, 0x1.2b1f78p-2f, -0x1.62376ep-2f}},
      {0x007F, {0x1.70de60p-1f, 0x1.2253c2p-2f, 0x1.2b1f76p-2f, -0x1.62376ep-2f}},
  };
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    EXPECT_EQ(call_this(Entity324E50_SpawnClone, kObj, kPoint), 4);
    EXPECT_EQ(floats_at(kClone + 1512, 4), want);
  }
}

TEST_F(CloneTest, FailedSetUpDestroysTheClone) {
  // Each answer other than 2 tried here, -1, 0 and 1, must destroy the clone before it is linked
  // or made ready, and return null.
  for (uint32_t answer : {0xFFFFFFFFu, 0u, 1u}) {
    setup_->returns(answer);
    clear_calls();
    EXPECT_EQ(call_this(Entity324E50_SpawnClone, kObj, kPoint), 4);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Factory", "SetUp", "Destroy"}));
    EXPECT_EQ(destroy_->calls().back().ecx, kClone);
  }
  // With no object from the factory there is nothing to set up or destroy, so the log ends after
  // one call.
  factory_->returns(0);
  clear_calls();
  EXPECT_EQ(call_this(Entity324E50_SpawnClone, kObj, kPoint), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Factory"}));
}

// Starts at size 0.5 with target 1.0 and growth 0.25. The first step gives 0.75 and moves the
// scene by the drift, x from 1.0 to 1.5; the second reaches 1.0 and moves x to 2.0. The third
// finds the size at its target and leaves both alone.
TEST_F(EntityGroupsTest, GrowStepScalesAndDrifts) {
  slot(34, 4).returns_st0(0.0);
  auto& mode = slot(128, 4);
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
  put_floats(kObj + 1512, {0.5f, 0.0f, -0.5f, 0.0f});
  put_floats(kObj + 1532, {1.0f, 0.5f, 0.25f});
  EXPECT_EQ(call_this(Entity324E50_GrowStep, kObj), 0);
  EXPECT_EQ(ldf32(kObj + 1536), 0.75f);
  EXPECT_EQ(floats_at(kScene + 232, 4), (std::vector<float>{0.75f, 0.75f, 0.75f, 0.0f}));
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1.5f, 2.0f, 2.5f, 1.0f}));
  EXPECT_EQ(call_this(Entity324E50_GrowStep, kObj), 0);
  EXPECT_EQ(ldf32(kObj + 1536), 1.0f);  // clamped at the target
  EXPECT_EQ(ldf32(kScene + 232), 1.0f);
  EXPECT_EQ(ldf32(kScene + 200), 2.0f);
  // At the target: neither scaled nor moved; the grow event still handled.
  st32(kObj + 588, 0x16000001);
  EXPECT_EQ(call_this(Entity324E50_GrowStep, kObj), 0);
  EXPECT_EQ(ldf32(kScene + 200), 2.0f);
  // One call in total over three steps shows that the event written before the last step triggered
  // it. The argument is 10.0f.
  EXPECT_EQ(mode.calls().size(), 1u);
  EXPECT_EQ(mode.call(0).args[0], 0x41200000u);
}

// A growth that passes the target size stops on it.
TEST_F(EntityGroupsTest, GrowStepStopsAtTheTarget) {
  slot(34, 4).returns_st0(0.0);
  // 0.875 + 0.25 would be 1.125, so an unclamped sum would show up both in the size and in the
  // scale.
  put_floats(kObj + 1532, {1.0f, 0.875f, 0.25f});  // target, size, growth
  EXPECT_EQ(call_this(Entity324E50_GrowStep, kObj), 0);
  EXPECT_EQ(ldf32(kObj + 1536), 1.0f);
  EXPECT_EQ(floats_at(kScene + 232, 4), (std::vector<float>{1.0f, 1.0f, 1.0f, 0.0f}));
}

// Models a group of three as a plain vector, which the list fakes walk in order. Standings at
// +1464 are 2, 1 and 3, so kObj is the lowest and kMemberB the highest. In byte +1347 bit 0 admits
// a member to claiming and bit 1 to leading, so 3 allows both.
class GroupTurnTest : public EntityGroupsTest {
 protected:
  void SetUp() override {
    EntityGroupsTest::SetUp();
    st32(kObj + 884, kMemberA + 884);  // linked
    st32(kObj + 1476, 3);
    chain_ = {kMemberA, kObj, kMemberB};
    fake(guest_addr::ListNode_FirstPayload, "First").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      EXPECT_EQ(k.ecx, k.args[0]);
      g.g_eax = chain_.empty() ? 0 : chain_[0];
    });
    fake(guest_addr::ListNode_NextPayload, "Next").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      // The list functions receive the node address, 884 bytes into the member, so the fake steps
      // back to the member's base to find it in the chain.
      uint32_t member = k.args[0] - 884;
      g.g_eax = 0;
      // The last member matches no pair, which leaves 0 as the end-of-list answer.
      for (size_t i = 0; i + 1 < chain_.size(); ++i)
        if (chain_[i] == member) g.g_eax = chain_[i + 1];
    });
    for (uint32_t m : {kMemberA, kObj, kMemberB}) st8(m + 1347, 3);
    put_floats(kMemberA + 1464, {2.0f});
    put_floats(kObj + 1464, {1.0f});
    put_floats(kMemberB + 1464, {3.0f});
    st32(kMemberA, kMemberVt);
    st32(kMemberB, kMemberVt);
    st32(kMemberVt + 149 * 4, kLead);
  }
  std::vector<uint32_t> chain_;
};

// The first claim needs no draw. Later ones depend on the last digit: 13 gives 3 and is refused,
// 17 gives 7 and is granted. A granted claim raises the count at +1484 in each of the three
// members, not just in the claimant.
TEST_F(GroupTurnTest, LowestStandingClaimsAndEveryMemberCounts) {
  EXPECT_EQ(call_this(Entity324E50_TryClaimGroupTurn, kObj), 0);
  EXPECT_EQ(c.al(), 1);
  for (uint32_t m : {kMemberA, kObj, kMemberB}) EXPECT_EQ(ld32(m + 1484), 1u);
  // With turns taken a draw below 5 (mod 10) refuses.
  auto& rnd = fake(guest_addr::Random_Int, "Random").returns(13);
  EXPECT_EQ(call_this(Entity324E50_TryClaimGroupTurn, kObj), 0);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(rnd.call(0).ecx, guest_data::GameRandomSeed);
  rnd.returns(17);
  EXPECT_EQ(call_this(Entity324E50_TryClaimGroupTurn, kObj), 0);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(ld32(kMemberB + 1484), 2u);
  // The limit reached: refused without a draw.
  st32(kObj + 1480, 1);
  EXPECT_EQ(call_this(Entity324E50_TryClaimGroupTurn, kObj), 0);
  EXPECT_EQ(c.al(), 0);
  // Still the two draws from before, so the limit is tested ahead of the random call.
  EXPECT_EQ(rnd.calls().size(), 2u);
}

// Walks through who may block kObj: an equal standing in kMemberA does, the same standing without
// bit 0 does not. With bit 0 cleared everywhere the claim fails, and an object that is in no list
// is granted its claim.
TEST_F(GroupTurnTest, OthersWinTiesAndBits) {
  put_floats(kMemberA + 1464, {1.0f});  // equal, first in the chain
  EXPECT_EQ(call_this(Entity324E50_TryClaimGroupTurn, kObj), 0);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(ld32(kObj + 1484), 0u);
  st8(kMemberA + 1347, 2);  // may not claim
  EXPECT_EQ(call_this(Entity324E50_TryClaimGroupTurn, kObj), 0);
  EXPECT_EQ(c.al(), 1);
  for (uint32_t m : {kMemberA, kObj, kMemberB}) st8(m + 1347, 0);
  EXPECT_EQ(call_this(Entity324E50_TryClaimGroupTurn, kObj), 0);
  EXPECT_EQ(c.al(), 0);
  st32(kObj + 884, 0);
  EXPECT_EQ(call_this(Entity324E50_TryClaimGroupTurn, kObj), 0);
  EXPECT_EQ(c.al(), 1);
}

// kMemberB at 3.0 is 2 above kObj, so its slot 149 is called with 1.0f. A lead of exactly 1 is not
// enough, because the comparison is strict. With bit 1 cleared on both other members there is no
// one to signal, while an unlinked object still answers 1.
TEST_F(GroupTurnTest, LeaderSignalledWhenFarAbove) {
  auto& lead = fake(kLead, "Lead").pops(4);
  EXPECT_EQ(call_this(Entity324E50_SignalGroupLeader, kObj), 0);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(lead.call(0).ecx, kMemberB);
  EXPECT_EQ(lead.call(0).args[0], 0x3F800000u);
  put_floats(kMemberB + 1464, {2.0f});  // exactly one above
  EXPECT_EQ(call_this(Entity324E50_SignalGroupLeader, kObj), 0);
  EXPECT_EQ(c.al(), 0);
  st8(kMemberA + 1347, 1);
  st8(kMemberB + 1347, 1);  // nobody may lead
  EXPECT_EQ(call_this(Entity324E50_SignalGroupLeader, kObj), 0);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(lead.calls().size(), 1u);
  st32(kObj + 884, 0);
  EXPECT_EQ(call_this(Entity324E50_SignalGroupLeader, kObj), 0);
  EXPECT_EQ(c.al(), 1);
}

TEST_F(EntityGroupsTest, UpdateStepByKind) {
  attach_item();
  slot(33, 4);
  fake(guest_addr::GameObjectP_EnterState2, "State").returns(2);
  auto& axes = fake(guest_addr::GameObject_ApplyCameraAxes, "Axes").pops(4);
  auto& spread = fake(guest_addr::GameObject_SeparateFromGroup, "Spread").pops(4);
  slot(40);
  slot(122);
  slot(123);
  slot(124);
  // Kinds 1 and 3 share slot 123, while 4 and -1 both land in slot 124. The negative value checks
  // that it is not taken for kind 0.
  const std::pair<int32_t, const char*> kinds[] = {{0, "slot122"}, {1, "slot123"}, {3, "slot123"},
                                                   {4, "slot124"}, {-1, "slot124"}};
  for (const auto& [kind, want] : kinds) {
    clear_calls();
    st32(kObj + 1500, static_cast<uint32_t>(kind));
    st32(kObj + 588, 0x16000005);
    EXPECT_EQ(call_this(Entity324E50_UpdateStepByKind, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"slot33", "State", "Axes", want, "Spread", "slot40"}));
    // The state answer is both returned and stored at +944, and the pending event at +588 is
    // consumed.
    EXPECT_EQ(ld32(kObj + 944), 2u);
    EXPECT_EQ(ld32(kObj + 588), 0u);
  }
  // clear_calls at the top of each round leaves the records of the last round, so these arguments
  // come from kind -1.
  EXPECT_EQ(axes.call(0).args[0], kObj + 1020);
  EXPECT_EQ(spread.call(0).args[0], 0x3FC00000u);
  clear_calls();
  // Without the word at scene +316 the step stops after the state call and returns -1, so neither
  // the kind's slot nor the group separation runs.
  st32(kScene + 316, 0);
  EXPECT_EQ(call_this(Entity324E50_UpdateStepByKind, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot33", "State"}));
}

}  // namespace entity_groups_test
