/*
 * Runs the opponent's update against faked guest functions and checks the frame it builds, its
 * writes to the object and the order of its calls. The fixtures share a pattern: their setup
 * routes state numbers to bodies through the jump table, registers fakes for the calls those
 * bodies make and seeds guest memory; a test then runs one state and inspects the log. The first
 * fixture covers the prologue, the dispatch and the common end, and the others cover the
 * proximity, notify and hold bodies. Call counts are compared per run, so several cases can share
 * one test.
 */
#include <bit>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "title/game/state_object/fake_opponent.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"
#include "title/symbols/game_state_object.h"

namespace update_test {

using namespace fake_opponent;

// Captures what a body finds on entry. The words are copied while the fake runs, since the frame
// is dropped by the time the update returns.
class OpponentUpdateTest : public UpdateTest {
 protected:
  static constexpr uint32_t kBody = 0x2A0000;
  // State 4 runs a stand-in body that takes the frame (60 words) and EBP as the prologue leaves them.
  FakeGuestFunction& frame_body() {
    route_word(4, kBody);
    // The fake pops the whole frame and returns 7, a value the common end does not produce, so a
    // result of 7 proves that the body ended the update.
    return fake(kBody, "Body").pops(384).returns(7).does([this](GuestContext& g, const FakeCall& k) {
      frame_ = words_at(k.esp, 60);
      body_ebp_ = g.g_ebp;
    });
  }
  std::vector<uint32_t> frame_;
  uint32_t body_ebp_ = 0;
};

TEST_F(OpponentUpdateTest, OutOfRangeStatesRunOnlyTheCommonEnd) {
  put_floats(kCharScene + 200, {5.0f, 6.0f, 7.0f, 8.0f});
  for (uint32_t s : {25u, 1000u, 0xFFFFFFFFu}) {
    // Cleared for each state so that the comparison below cannot pass on values left by the
    // previous run.
    put_floats(kObj + 2796, {0.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_EQ(run(s), 2u);
    EXPECT_EQ(floats_at(kObj + 2796, 4), (std::vector<float>{5.0f, 6.0f, 7.0f, 8.0f}));
    // The first three calls belong to the prologue, which runs even for a state without a table
    // entry; the last two are the common end's.
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Axes", "SyncCamera", "Lerp", "NodeStep", "DropFinished"}));
  }
  EXPECT_EQ(axes_->call(0).ecx, kObj);
  EXPECT_EQ(axes_->call(0).args[0], kObj + 1128);
  EXPECT_EQ(step_->call(0).ecx, kObj + 1304);
  EXPECT_EQ(drop_->call(0).ecx, kObj);
  // A table word naming the common end does the same.
  route(3, 0);
  EXPECT_EQ(run(3), 2u);
  EXPECT_TRUE(ran_common_end());
}

TEST_F(OpponentUpdateTest, PrologueFillsTheFrameFromPositionsReadBeforeItsCalls) {
  put_floats(kCharScene + 200, {1.0f, -1.0f, 2.0f, 0.5f});
  // The character moves while the camera axes are applied: nothing of this update sees it.
  axes_->does([this](GuestContext&, const FakeCall&) { put_floats(kCharScene + 200, {9.0f, 9.0f, 9.0f, 9.0f}); });
  auto& body = frame_body();
  // The fakes fix the inputs: this object at (3, 1, 4, 1) and the character at (1, -1, 2, 0.5), so
  // every component of the offset can be worked out by hand.
  EXPECT_EQ(run(4, false), 7u);
  EXPECT_EQ(body.call(0).esp, frame_base());
  EXPECT_EQ(body_ebp_, kObj);
  EXPECT_FALSE(ran_common_end());
  auto at = [&](uint32_t off) { return std::bit_cast<float>(frame_[off / 4]); };
  // selfPos (3, 1, 4, 1) and its copies; charPos (1, -1, 2, 0.5) as read first.
  EXPECT_EQ(at(20), 3.0f);
  EXPECT_EQ(at(24), 1.0f);
  EXPECT_EQ(at(28), 4.0f);
  EXPECT_EQ(at(32), 1.0f);
  EXPECT_EQ(at(68), 1.0f);
  EXPECT_EQ(at(72), 4.0f);
  EXPECT_EQ(at(76), 1.0f);
  EXPECT_EQ(at(224), 1.0f);
  EXPECT_EQ(at(100), -1.0f);
  EXPECT_EQ(at(96), 2.0f);
  EXPECT_EQ(at(104), 0.5f);
  // toSelf twice, the yaw, the eased heading and the squared x/z distance (2 x 2 + 2 x 2).
  for (uint32_t base : {36u, 52u}) {
    // The offsets are 3 - 1, 1 - (-1), 4 - 2 and 1 - 0.5. Had the prologue read the moved
    // position, x would be 3 - 9 = -6.
    EXPECT_EQ(at(base), 2.0f);
    EXPECT_EQ(at(base + 4), 2.0f);
    EXPECT_EQ(at(base + 8), 2.0f);
    EXPECT_EQ(at(base + 12), 0.5f);
  }
  EXPECT_EQ(at(84), 0.5f);
  // This slot holds what the faked AngleLerp returned, which shows that the result was popped from
  // the x87 stack and stored.
  EXPECT_EQ(at(16), 0.75f);
  EXPECT_EQ(at(172), 8.0f);
  // AngleLerp (yaw, atan2(2, 2) - 0.25, 0.1).
  EXPECT_EQ(lerp_->call(0).arg_f32(0), 0.5f);
  EXPECT_FLOAT_EQ(lerp_->call(0).arg_f32(1), static_cast<float>(std::atan2(2.0, 2.0) - 0.25));
  EXPECT_EQ(lerp_->call(0).args[2], 0x3DCCCCCDu);
}

TEST_F(OpponentUpdateTest, PrologueSumsTheKeptSquaresOfTheOffset) {
  // toSelf = (x, z) of this object with the character at the origin, stored as floats; the squares
  // stay on the x87 stack and only their sum is stored. At 0x037F both squares are exact and the
  // sum rounds once to a float; at 0x007F each square rounds to 24 bits first, and the stored sum
  // comes out one float step lower (python: the squares and the sum rounded to 53 or 24 bits).
  put_floats(kScene + 200, {0x1.0d985ep+2f, 1.0f, -0x1.a9fe9ep+2f, 1.0f});
  frame_body();
  // The same input is run under both control words; the expected words differ by one in the last
  // bit, so a sum computed at a fixed precision fails one of the two.
  for (auto [cw, want] : {std::pair<uint16_t, uint32_t>{0x037F, 0x4278323Eu}, {0x007F, 0x4278323Du}}) {
    c.g_fpu_cw = cw;
    EXPECT_EQ(run(4, false), 7u);
    EXPECT_EQ(frame_[172 / 4], want) << std::hex << cw;
  }
}

TEST_F(OpponentUpdateTest, CommonEndKeepsThePositionSampledFirst) {
  put_floats(kCharScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
  sync_->does([this](GuestContext&, const FakeCall&) { put_floats(kCharScene + 200, {9.0f, 9.0f, 9.0f, 9.0f}); });
  // State 30 is out of range, so no body runs between the prologue and the common end. The
  // position changes during the camera synchronisation, after sampling, and the stored value must
  // still be the first one.
  EXPECT_EQ(run(30), 2u);
  EXPECT_EQ(floats_at(kObj + 2796, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
}

TEST_F(OpponentUpdateTest, UnresolvedTableWordReturnsZeroWithABalancedStack) {
  // No fake stands at this address, so the indirect jump finds nothing to run.
  route_word(2, 0x2A1000);
  EXPECT_EQ(run(2, false), 0u);
  EXPECT_FALSE(ran_common_end());
  EXPECT_EQ(c.g_esp, GuestTest::kStackTop);
}

class ProximityTest : public UpdateTest {
 protected:
  void SetUp() override {
    UpdateTest::SetUp();
    route(7, 0x143);
    // The limits are squared: 400, 100 and 25 stand for distances of 20, 10 and 5. With this
    // object at the origin, the character's coordinates are the offsets themselves.
    stf32(guest_data::Float_315CCC, 400.0f);
    stf32(guest_data::TriggerEnterRange, 100.0f);
    stf32(guest_data::TriggerCrossRange, 25.0f);
    put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
    release_ = &fake(guest_addr::TwentyFiveStateObject_ReleaseAreaPackages, "Release");
    acquire_ = &fake(guest_addr::TwentyFiveStateObject_AcquireAreaPackages, "Acquire");
    // Computes the real squared x/z distance and leaves it on the x87 stack, where the body pops
    // it.
    dist_ = &fake(guest_addr::DistanceSquaredXZ, "Dist").does([this](GuestContext& g, const FakeCall& k) {
      std::vector<float> a = floats_at(k.args[0], 4), b = floats_at(k.args[1], 4);
      g.fpush((a[0] - b[0]) * (a[0] - b[0]) + (a[2] - b[2]) * (a[2] - b[2]));
    });
  }
  // The character now at (x, 0, z) and at the previous update at (px, 0, pz), in behaviour state s.
  void place(float x, float z, float px, float pz, int32_t s) {
    put_floats(kCharScene + 200, {x, 0.0f, z, 1.0f});
    put_floats(kObj + 2796, {px, 0.0f, pz, 1.0f});
    st32(kChar + 2028, static_cast<uint32_t>(s));
  }
  FakeGuestFunction *release_, *acquire_, *dist_;
};

TEST_F(ProximityTest, AreaPackagesFollowTwoDistances) {
  struct Case {
    float x;
    bool release, acquire;
  };
  // Squared distances 900, 400 (neither: not above), 200 (between), 100 (neither), 64 (acquire).
  for (const Case& k : {Case{30.0f, true, false}, Case{20.0f, false, false}, Case{std::sqrt(200.0f), false, false},
                        Case{10.0f, false, false}, Case{8.0f, false, true}}) {
    // Previous and present position are equal, so no case can count as a crossing.
    place(k.x, 0.0f, k.x, 0.0f, 1);
    EXPECT_EQ(run(7), 2u);
    EXPECT_EQ(release_->count(), k.release ? 1u : 0u) << k.x;
    EXPECT_EQ(acquire_->count(), k.acquire ? 1u : 0u) << k.x;
    EXPECT_EQ(ld32(kObj + 956), 7u);
    // Even the nearest case, 64, lies outside the squared radius of 25, so the previous position
    // is not measured at all.
    EXPECT_EQ(dist_->count(), 0u);
  }
}

TEST_F(ProximityTest, TheEnterRangeComparesTheKeptSquares) {
  // d = (4 - 2^-21, 2^-9 - 2^-33) (stored floats): d.x² + d.z² = 16 - 2^-42 with 53-bit steps,
  // below the enter range 16 (acquired); 24-bit steps round it up to 16, not below (exact
  // fractions, each step rounded).
  stf32(guest_data::TriggerEnterRange, 16.0f);
  // The position lies inside the crossing radius but did not change, so only the acquire call can
  // differ between the two runs.
  place(0x1.fffffcp+1f, 0x1.fffffep-10f, 0x1.fffffcp+1f, 0x1.fffffep-10f, 1);
  for (auto [cw, acquired] : {std::pair<uint16_t, size_t>{0x037F, 1}, {0x007F, 0}}) {
    c.g_fpu_cw = cw;
    EXPECT_EQ(run(7), 2u);
    EXPECT_EQ(acquire_->count(), acquired) << std::hex << cw;
  }
}

TEST_F(ProximityTest, CrossingIntoTheRadiusStartsTheEncounter) {
  // From 10 units to 4: the previous square 100 is above 25 and the present 16 is below it.
  place(4.0f, 0.0f, 10.0f, 0.0f, 1);
  EXPECT_EQ(run(7), 2u);
  EXPECT_EQ(ld32(kObj + 956), 2u);
  EXPECT_EQ(ld8(kObj + 2816), 0u);
  EXPECT_EQ(dist_->call(0).args[0], kObj + 2796);
  EXPECT_EQ(dist_->call(0).args[1], frame_base() + 20);
  // Standing inside: no crossing; d2 exactly at the radius is none either.
  for (float px : {3.0f, 5.0f}) {
    // The previous squares are 9 and 25. Neither is above 25, so the state stays 7.
    place(4.0f, 0.0f, px, 0.0f, 1);
    EXPECT_EQ(run(7), 2u);
    EXPECT_EQ(ld32(kObj + 956), 7u) << px;
  }
}

TEST_F(ProximityTest, HoldingBehaviourStatesKeepTheTriggerPending) {
  for (int32_t held : {5, 19, 21, 40, 8, 11, 28}) {
    // Cleared for each behaviour state, so the 1 expected below must come from this run's own
    // crossing.
    st8(kObj + 2816, 0);
    place(4.0f, 0.0f, 10.0f, 0.0f, held);
    EXPECT_EQ(run(7), 2u);
    EXPECT_EQ(ld32(kObj + 956), 7u) << held;
    EXPECT_EQ(ld8(kObj + 2816), 1u);
  }
  // The character has left the radius meanwhile: the pending trigger still fires.
  place(40.0f, 0.0f, 40.0f, 0.0f, 1);
  // At 40 units the square 1600 fails the radius test, so only the pending byte can fire the
  // trigger.
  EXPECT_EQ(run(7), 2u);
  EXPECT_EQ(ld32(kObj + 956), 2u);
  EXPECT_EQ(ld8(kObj + 2816), 0u);
  EXPECT_EQ(release_->count(), 1u);  // the area calls still ran first
}

class NotifyTest : public UpdateTest {
 protected:
  void SetUp() override {
    UpdateTest::SetUp();
    gauge_ = &fake(guest_addr::TwentyFiveStateObject_SyncPhaseGauge, "Gauge");
    hud_ = &fake(guest_addr::ScreenObject_SetByte585Word616, "Hud").pops(8);
    res_ = &fake(guest_addr::RegisteredObject_GetResourceData, "Resource").pops(8);
    // Pops four words and records the state word at the moment of the call, which is how the test
    // sees that the state is set before the notification.
    notify_ = &slot_fake(118, 16, "Notify").does([this](GuestContext&, const FakeCall&) {
      state_at_notify_ = ld32(kObj + 956);
    });
    ready_ = &char_slot_fake(126, 4, "Ready");
    stf32(guest_data::GameClock, 33.0f);
  }
  uint32_t state_at_notify_ = 0;
  FakeGuestFunction *gauge_, *hud_, *res_, *notify_, *ready_;
};

TEST_F(NotifyTest, EachNotifyBodyAnnouncesAndHolds) {
  struct Case {
    uint32_t body, id, state;
    bool hud, resources;
  };
  for (const Case& k : {Case{0x263, 0x04000150, 6, false, false}, Case{0x2B7, 0x04000195, 6, true, false},
                        Case{0x31B, 0x04000196, 6, true, false}, Case{0x346, 0x04000197, 7, true, true}}) {
    // State 9 is used for all four bodies: the table's target decides what runs, not the state
    // number.
    route(9, k.body);
    // Starting values that differ from the expected pair, so the check on the timer cannot pass
    // without a write.
    put_floats(kObj + 3204, {0.25f, 1.0f});
    EXPECT_EQ(run(9), 2u);
    EXPECT_EQ(ld32(kObj + 956), k.state);
    EXPECT_EQ(state_at_notify_, k.state);
    EXPECT_EQ(notify_->call(0).ecx, kObj);
    EXPECT_EQ(notify_->call(0).args[0], 0x01000102u);
    EXPECT_EQ(notify_->call(0).args[1], k.id);
    EXPECT_EQ(notify_->call(0).args[2], 1u);
    EXPECT_EQ(notify_->call(0).args[3], 1u);
    EXPECT_EQ(ready_->call(0).ecx, kChar);
    EXPECT_EQ(ready_->call(0).args[0], 1u);
    EXPECT_EQ(floats_at(kObj + 3204, 2), (std::vector<float>{1.0f, 33.0f}));
    EXPECT_EQ(hud_->count(), k.hud ? 1u : 0u);
    if (k.hud) {
      EXPECT_EQ(hud_->call(0).ecx, kHud);
      EXPECT_EQ(hud_->call(0).args[0], 0u);
      EXPECT_EQ(hud_->call(0).args[1], 0u);
    }
    EXPECT_EQ(res_->count(), k.resources ? 4u : 0u);
    for (uint32_t i = 0; i < res_->count(); ++i) EXPECT_EQ(res_->call(i).args[0], i);
    // Index 3 is the first call after the prologue's three, so the gauge is synchronised before
    // anything else in the body.
    EXPECT_EQ(call_log()[3], "Gauge");
    EXPECT_TRUE(ran_common_end());
  }
}

class HoldTest : public UpdateTest {
 protected:
  void SetUp() override {
    UpdateTest::SetUp();
    route(6, 0x3A0);
    route(7, 0x4DF);
    // The low byte is 1 here. The answers used by this fixture often carry set upper bytes, so
    // that code testing all of EAX would fail.
    held_ = &slot_fake(119, 0, "StillHeld").returns(0x0101);
    tick_ = &fake(guest_addr::CountdownTimer_TickRunning, "Tick").returns(1);
    typed_ = &recording(guest_addr::CreateTypedObject, "Typed", 12, typed_args_);
    hud_ = &fake(guest_addr::ScreenObject_SetByte585Word616, "Hud").pops(8);
    mask_ = &fake(guest_addr::Object_SetModelGroupMask, "Mask").pops(4);
    stage_ = &fake(guest_addr::TwentyFiveStateObject_AdvanceStage, "Stage");
    release_ = &fake(guest_addr::TwentyFiveStateObject_ReleaseAreaPackages, "ReleaseArea");
    flag_ = &fake(guest_addr::SetProgressFlag, "Flag").pops(4);
    screen_ = &fake(guest_addr::AreaFlags_Set, "Screen").pops(12);
    timed_ = &fake(guest_addr::ScreenGroup_ApplyTimed, "Timed").pops(8);
    engaged_ = &char_slot_fake(127, 4, "Engaged");
    finale_ = &char_slot_fake(130, 4, "Finale");
    fill_durations();
    st32(guest_data::DurationRowSelector, 1);
    // These words, with the selector above, choose the duration: the engaging test expects
    // duration_value(1, 2, 1, 0) for them.
    st32(kObj + 1028, 2);
    st32(kObj + 1032, 1);
    st32(kObj + 588, 0x16000004);
    st32(kScene + 248, 1);
    put_floats(guest_data::DefaultOrientation, {0.0f, 1.0f, 0.0f, 0.0f});
    stf32(guest_data::GameClock, 20.0f);
    // The bodies write 0 or 1 to this word, so a remaining 7 shows that it was not touched.
    st32(kObj + 1024, 7);
  }
  FakeGuestFunction *held_, *tick_, *typed_, *hud_, *mask_, *stage_, *release_, *flag_, *screen_, *timed_, *engaged_,
      *finale_;
  std::vector<std::vector<uint32_t>> typed_args_;
};

TEST_F(HoldTest, WhileHeldTheCameraIsRequestedAfterTheHold) {
  for (uint32_t s : {6u, 7u}) {
    // Low byte 1 means the timer is still running, and 0 in the second half means it has run out.
    // Both words are non-zero as a whole.
    tick_->returns(0xFFFFFF01u);
    st32(kObj + 1024, 7);
    EXPECT_EQ(run(s), 2u);
    EXPECT_EQ(tick_->call(0).ecx, kObj + 3204);
    EXPECT_EQ(ld32(kObj + 1024), 7u);
    EXPECT_EQ(sync_->count(), 1u);  // the prologue's only
    tick_->returns(0xFFFFFF00u);
    EXPECT_EQ(run(s), 2u);
    // State 6 runs the engaging body, which requests 0, and state 7 the completing one, which
    // requests 1; the state itself stays in both cases.
    EXPECT_EQ(ld32(kObj + 1024), s == 6 ? 0u : 1u);
    EXPECT_EQ(sync_->count(), 2u);
    EXPECT_EQ(ld32(kObj + 956), s);
  }
}

TEST_F(HoldTest, ReleasedHoldEngagesInStateEight) {
  // Non-zero as a whole but with a low byte of 0, which the body must take as no longer held.
  held_->returns(0x0100);
  EXPECT_EQ(run(6), 2u);
  EXPECT_EQ(ld32(kObj + 956), 8u);
  EXPECT_EQ(ld32(kObj + 588), 0u);
  EXPECT_EQ(anim_->call(0).args[0], 0x090000F1u);
  EXPECT_EQ(ld32(kObj + 1024), 0u);
  EXPECT_EQ(typed_args_[0], (std::vector<uint32_t>{0x01000087u, 0x0400010Fu, 0, bits(1.0f), 0, 0, 0, bits(1.0f), 0, 0,
                                                   0, bits(1.0f)}));
  EXPECT_EQ(hud_->call(0).ecx, kHud);
  EXPECT_EQ(hud_->call(0).args[0], 1u);
  EXPECT_EQ(hud_->call(0).args[1], 1u);
  EXPECT_EQ(floats_at(kObj + 1272, 2), (std::vector<float>{duration_value(1, 2, 1, 0), 20.0f}));
  // The scene object's mask starts at 1, and 1 | 4 is 5.
  EXPECT_EQ(mask_->call(0).args[0], 5u);
  EXPECT_EQ(stage_->count(), 1u);
  EXPECT_EQ(engaged_->call(0).args[0], 1u);
  // Once the hold is released the timer is not consulted, so engaging does not wait for the second
  // to pass.
  EXPECT_EQ(tick_->count(), 0u);
  EXPECT_TRUE(ran_common_end());
}

TEST_F(HoldTest, ReleasedHoldAfterTheLastPhaseCompletesTheEncounter) {
  held_->returns(0);
  // Bits already set have to survive: 3 | 0x40 gives 0x43, and 0x10 | 1 gives 0x11.
  st32(guest_data::ProgressDerivedBits, 0x3);
  st32(kObj + 952, 0x10);
  put_floats(kObj + 2796, {6.0f, 6.0f, 6.0f, 6.0f});
  EXPECT_EQ(run(7), 0xFFFFFFFFu);
  EXPECT_EQ(c.g_esp, GuestTest::kStackTop);
  EXPECT_FALSE(ran_common_end());
  EXPECT_EQ(drop_->count(), 0u);
  // Still the seeded values, as this exit bypasses the common end that would store the new
  // position.
  EXPECT_EQ(floats_at(kObj + 2796, 4), (std::vector<float>{6.0f, 6.0f, 6.0f, 6.0f}));
  EXPECT_EQ(ld32(kObj + 956), 1u);
  EXPECT_EQ(ld32(kObj + 1024), 1u);
  EXPECT_EQ(flag_->call(0).ecx, guest_data::ProgressFlags);
  EXPECT_EQ(flag_->call(0).args[0], 0x44000081u);
  EXPECT_EQ(screen_->call(0).ecx, guest_data::AreaFlagTable);
  EXPECT_EQ(screen_->call(0).args[0], 0x0100003Bu);
  EXPECT_EQ(screen_->call(0).args[1], 0xFFFFFFFFu);
  EXPECT_EQ(screen_->call(0).args[2], 1u);
  EXPECT_EQ(ld32(guest_data::ProgressDerivedBits), 0x43u);
  EXPECT_EQ(finale_->call(0).args[0], 8u);
  EXPECT_EQ(timed_->call(0).ecx, kHud);
  EXPECT_EQ(timed_->call(0).args[0], 4u);
  EXPECT_EQ(timed_->call(0).arg_f32(1), 180.0f);
  EXPECT_EQ(ld32(kObj + 952), 0x11u);
  // Skips the prologue's three calls and the question whether the hold lasts; what remains is the
  // completion's full sequence in order.
  std::vector<std::string> tail = call_log().from(4);
  EXPECT_EQ(tail, (std::vector<std::string>{"Flag", "Screen", "Finale", "Timed", "Engaged", "Stage", "ReleaseArea"}));
}

}  // namespace update_test
