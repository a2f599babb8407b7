/*
 * Checks the update routines of two timer-driven objects, and of the object the second one
 * launches, against faked engine calls. The fixture lays out one object, its scene object and a
 * chain of two linked objects in guest memory, while its fakes record arguments and offered
 * positions. Each test picks the timer's answer, runs an update through call_this, then compares
 * the recorded calls, the guest result and the words written back. The first routine creates
 * travellers that follow a path; the second launches objects with a lifetime, and the last test
 * covers such an object in flight.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

namespace convoy_updates_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kNew = 0x520000;
constexpr uint32_t kT1 = 0x530000;
constexpr uint32_t kT2 = 0x540000;
constexpr uint32_t kT1Scene = 0x550000;
constexpr uint32_t kT2Scene = 0x560000;
constexpr uint32_t kExt = 0x570000;  // extenders at kExt + 0x1000 * slot

class ConvoyUpdatesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The clock stands still at 30, so a timer restarted by an update reads {4, 30}: its length,
    // then its start time.
    stf32(guest_data::GameClock, 30.0f);
    stf32(guest_data::FloatTwo, 2.0f);
    st32(kObj + 4, kScene);
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
    st32(kObj + 1028, 0x0B000005u);
    // A linked object keeps its scene object at +4 and, at +8, the number that goes to Approach
    // along with its position.
    st32(kT1 + 4, kT1Scene);
    st32(kT1 + 8, 0x111);
    put_floats(kT1Scene + 200, {5.0f, 6.0f, 7.0f, 1.0f});
    st32(kT2 + 4, kT2Scene);
    st32(kT2 + 8, 0x222);
    put_floats(kT2Scene + 200, {-5.0f, 0.0f, 9.0f, 1.0f});
    // Chain: spawner -> T1 -> T2.
    fake(guest_addr::ListNode_NextPayload, "Next")
        .pops(4)
        .does([](GuestContext& g, const FakeCall& call) {
          // The argument is the address of the link at +884 inside the current object, so the walk
          // goes from kObj + 884 to kT1, from kT1 + 884 to kT2, and then gets 0, which ends it.
          uint32_t node = call.args[0];
          g.g_eax = node == kObj + 884 ? kT1 : node == kT1 + 884 ? kT2 : 0u;
        });
  }
  FakeGuestFunction& create_ =
      fake(guest_addr::ObjectFactory_Create, "Create").pops(20).returns(kNew);
  FakeGuestFunction& follow_ = fake(guest_addr::GameObject_StartPathFollower, "StartPath").pops(8);
  FakeGuestFunction& link_ = fake(guest_addr::ListNode_InsertAfterIfUnlinked, "Link").pops(4);
  // With 0 for every slot nothing is offered to an extender, unless a test installs its own fake
  // at the same address.
  FakeGuestFunction& data_ =
      fake(guest_addr::RegisteredObject_GetResourceData, "Data").pops(8).returns(0);
  struct Offer {
    uint32_t extender;
    std::vector<float> position;
    uint32_t serial;
  };
  std::vector<Offer> offers_;
  FakeGuestFunction& approach_ =
      fake(guest_addr::ExtenderObject_Approach, "Approach")
          .pops(8)
          .does([this](GuestContext&, const FakeCall& call) {
            // The position arrives as a guest pointer, so its four floats are copied during the
            // call, before later code can reuse that memory.
            offers_.push_back({call.ecx, floats_at(call.args[0], 4), call.args[1]});
          });
  FakeGuestFunction& timer(bool run_out) {
    return fake(guest_addr::CountdownTimer_Update, "Timer")
        .does([run_out](GuestContext& g, const FakeCall&) { g.set_al(run_out ? 1 : 0); });
  }
};

TEST_F(ConvoyUpdatesTest, SpawnsATravellerWhenTheTimerRunsOut) {
  auto& t = timer(true);
  // call_this returns the number of argument bytes the routine pops, 0 here; the routine's own
  // result is read from EAX.
  EXPECT_EQ(call_this(TimerIdObjectA_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(t.call(0).ecx, kObj + 1020);
  const FakeCall& made = create_.call(0);
  EXPECT_EQ(made.ecx, guest_data::ObjectFactory);
  EXPECT_EQ(made.args[0], 0x410000B4u);
  EXPECT_EQ(made.args[1], 0x42000001u);
  // No rotation and no fifth word are passed here, whereas TimerIdObjectB_Update supplies both.
  EXPECT_EQ(made.args[3], 0u);
  EXPECT_EQ(made.args[4], 0u);
  EXPECT_EQ(follow_.call(0).ecx, kNew);
  EXPECT_EQ(follow_.call(0).args[0], 0x0B000005u);
  EXPECT_EQ(follow_.call(0).args[1], 0u);
  EXPECT_EQ(link_.call(0).ecx, kObj + 884);
  EXPECT_EQ(link_.call(0).args[0], kNew + 884);
  EXPECT_EQ(floats_at(kObj + 1020, 2), (std::vector<float>{4.0f, 30.0f}));
}

TEST_F(ConvoyUpdatesTest, AFailedCreationStillRestartsTheTimer) {
  timer(true);
  // With no object there is nothing to put on a path or link, so both calls are skipped. The timer
  // pair is still rewritten; otherwise it would stay run out and creation would be tried again on
  // the next update.
  create_.returns(0);
  call_this(TimerIdObjectA_Update, kObj);
  EXPECT_TRUE(follow_.calls().empty());
  EXPECT_TRUE(link_.calls().empty());
  EXPECT_EQ(floats_at(kObj + 1020, 2), (std::vector<float>{4.0f, 30.0f}));
  timer(false);
  // The restart value is 4, so finding 2.5 afterwards proves that a timer still running is left
  // alone.
  stf32(kObj + 1020, 2.5f);
  clear_calls();
  call_this(TimerIdObjectA_Update, kObj);
  EXPECT_TRUE(create_.calls().empty());
  EXPECT_EQ(ldf32(kObj + 1020), 2.5f);
}

TEST_F(ConvoyUpdatesTest, EveryTravellerIsOfferedToEveryLoadedSlotInOrder) {
  timer(false);
  auto& data = fake(guest_addr::RegisteredObject_GetResourceData, "Data")
                   .pops(8)
                   .does([](GuestContext& g, const FakeCall& call) {
                     uint32_t slot = call.args[0];
                     EXPECT_EQ(call.args[1], 0u);  // no loading
                     g.g_eax = (slot == 1 || slot == 6) ? kExt + 0x1000 * slot : 0u;
                   });
  call_this(TimerIdObjectA_Update, kObj);
  // Two travellers times eight slots: empty slots are asked too. The traveller is the outer loop,
  // so T1 goes to slots 1 and 6 before T2 goes to the same two.
  EXPECT_EQ(data.calls().size(), 16u);
  ASSERT_EQ(offers_.size(), 4u);
  std::vector<float> p1{5.0f, 6.0f, 7.0f, 1.0f}, p2{-5.0f, 0.0f, 9.0f, 1.0f};
  EXPECT_EQ(offers_[0].extender, kExt + 0x1000);
  EXPECT_EQ(offers_[0].position, p1);
  EXPECT_EQ(offers_[0].serial, 0x111u);
  EXPECT_EQ(offers_[1].extender, kExt + 0x6000);
  EXPECT_EQ(offers_[1].serial, 0x111u);
  EXPECT_EQ(offers_[2].extender, kExt + 0x1000);
  EXPECT_EQ(offers_[2].position, p2);
  EXPECT_EQ(offers_[2].serial, 0x222u);
  EXPECT_EQ(offers_[3].extender, kExt + 0x6000);
}

TEST_F(ConvoyUpdatesTest, LauncherLaunchesWithItsLifetimeAndRestartsItsTimer) {
  timer(true);
  put_floats(kScene + 216, {0.5f, 1.5f, 2.5f, 0.0f});
  st32(kObj + 16, 0x5A5A00);
  // The launcher's +1032 becomes the length of the new object's timer at +1028, the one
  // ParamBlockObject_Update checks for its lifetime.
  stf32(kObj + 1032, 8.0f);
  struct Seen {
    std::vector<float> p, r;
  } seen;
  create_.does([&seen](GuestContext& g, const FakeCall& call) {
    seen.p = std::vector<float>{ldf32(call.args[2]), ldf32(call.args[2] + 4),
                                ldf32(call.args[2] + 8), ldf32(call.args[2] + 12)};
    seen.r = std::vector<float>{ldf32(call.args[3]), ldf32(call.args[3] + 4),
                                ldf32(call.args[3] + 8), ldf32(call.args[3] + 12)};
    g.g_eax = kNew;
  });
  EXPECT_EQ(call_this(TimerIdObjectB_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(create_.call(0).args[0], 0x41000120u);
  EXPECT_EQ(create_.call(0).args[1], 0x42000001u);
  EXPECT_EQ(create_.call(0).args[4], 0x5A5A00u);
  EXPECT_EQ(seen.p, (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
  EXPECT_EQ(seen.r, (std::vector<float>{0.5f, 1.5f, 2.5f, 0.0f}));
  EXPECT_EQ(link_.call(0).ecx, kObj + 884);
  EXPECT_EQ(link_.call(0).args[0], kNew + 884);
  EXPECT_EQ(floats_at(kNew + 1028, 2), (std::vector<float>{8.0f, 30.0f}));
  EXPECT_EQ(floats_at(kObj + 1020, 2), (std::vector<float>{4.0f, 30.0f}));
  // A failed launch still restarts the timer.
  create_.does({}).returns(0);
  // Clearing the length shows that the second run writes 4 again. The link count stays at 1
  // because the first run's call is still recorded.
  stf32(kObj + 1020, 0.0f);
  call_this(TimerIdObjectB_Update, kObj);
  EXPECT_EQ(link_.calls().size(), 1u);
  EXPECT_EQ(ldf32(kObj + 1020), 4.0f);
}

TEST_F(ConvoyUpdatesTest, OnlyObjectsInFlightNearTheTargetSwitchTheirModel) {
  timer(false);
  constexpr uint32_t kTarget = 0x580000, kTargetScene = 0x590000;
  st32(kTarget + 4, kTargetScene);
  // Only x and z count. T2 at x -5, z 9 gives 10.5 squared plus 1.5 squared, 112.5, far above the
  // limit of 2.
  put_floats(kTargetScene + 200,
             {5.5f, 100.0f, 7.5f, 1.0f});  // T1: 0.25 + 0.25 < 2; height ignored
  fake(guest_addr::RegisteredObject_GetResourceData, "Data").pops(8).returns(kTarget);
  auto& sw = fake(guest_addr::ParamBlockObject_SwitchModel, "Switch");
  st32(kT1 + 964, 0x09000002u);
  st32(kT2 + 964, 0x09000002u);  // T2 is far away
  call_this(TimerIdObjectB_Update, kObj);
  ASSERT_EQ(sw.calls().size(), 1u);
  EXPECT_EQ(sw.call(0).ecx, kT1);
  st32(kT1 + 964, 0x09000004u);  // still launching: not tested
  clear_calls();
  call_this(TimerIdObjectB_Update, kObj);
  EXPECT_TRUE(sw.calls().empty());
  // Exactly at the squared distance 2: not near.
  st32(kT1 + 964, 0x09000002u);
  // From T1 at x 5, z 7 this gives 1 + 1 = 2, so the comparison has to be strictly less than.
  put_floats(kTargetScene + 200, {6.0f, 0.0f, 8.0f, 1.0f});
  call_this(TimerIdObjectB_Update, kObj);
  EXPECT_TRUE(sw.calls().empty());
}

TEST_F(ConvoyUpdatesTest, AStoppedLauncherBurstsAndDestroysEveryLinkedObject) {
  auto& t = timer(true);
  auto& burst = fake(guest_addr::SpawnTypedObjectAtObject, "Burst");
  auto& destroy = fake(guest_addr::RegisteredObject_Destroy, "Destroy");
  // With 8 in this word the update goes straight to clearing the chain: no timer check, no launch,
  // and -1 as the result.
  st32(kObj + 956, 8);
  st32(kT2 + 4, 0);  // without a scene object: destroyed without a burst
  EXPECT_EQ(call_this(TimerIdObjectB_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_TRUE(t.calls().empty());
  EXPECT_TRUE(create_.calls().empty());
  ASSERT_EQ(burst.calls().size(), 1u);
  EXPECT_EQ(burst.call(0).args[0], 0x0400006Au);
  EXPECT_EQ(burst.call(0).args[1], kT1Scene);
  EXPECT_EQ(burst.call(0).args[2], 0u);
  ASSERT_EQ(destroy.calls().size(), 2u);
  EXPECT_EQ(destroy.call(0).ecx, kT1);
  EXPECT_EQ(destroy.call(1).ecx, kT2);
}

TEST_F(ConvoyUpdatesTest, LaunchedObjectStartsItsFlightOnceAndMovesForward) {
  auto& t = timer(false);
  auto& axes = fake(guest_addr::GameObject_ApplyCameraAxes, "Axes").pops(4);
  auto& restart = fake(guest_addr::GameObject_RestartAnimation, "Restart").pops(4);
  auto& entry = fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
  auto& rot = fake(guest_addr::BuildRotationMatrix, "Rotation").pops(8);
  std::vector<float> ahead;
  auto& xform = fake(guest_addr::Xgx_VectorTransform, "Transform")
                    .pops(12)
                    .does([this, &ahead](GuestContext&, const FakeCall& call) {
                      ahead = std::vector<float>{ldf32(call.args[1]), ldf32(call.args[1] + 4),
                                                 ldf32(call.args[1] + 8), ldf32(call.args[1] + 12)};
                      put_floats(call.args[0], {0.1f, 0.0f, -0.1f, 0.0f});
                    });
  auto& move = fake(guest_addr::SceneObject_Translate, "Translate").pops(4);
  st32(kObj + 944, 2);
  st32(kObj + 964, 0x09000004u);
  st32(kObj + 968, 0);
  EXPECT_EQ(call_this(ParamBlockObject_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // The order carries the data: the matrix must be built from the scene object's rotation before
  // the forward vector goes through it, and the transformed vector is what moves the scene object.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Timer", "Axes", "Restart", "Entry", "Rotation",
                                                  "Transform", "Translate"}));
  EXPECT_EQ(t.call(0).ecx, kObj + 1028);
  EXPECT_EQ(axes.call(0).ecx, kObj);
  EXPECT_EQ(axes.call(0).args[0], kObj + 1036);
  EXPECT_EQ(restart.call(0).args[0], 0x09000002u);
  EXPECT_EQ(ldf32(kObj + 1024), 10.0f);
  EXPECT_EQ(ld32(kObj + 968), 1u);
  EXPECT_EQ(entry.call(0).args[0], kObj + 1024);
  EXPECT_EQ(entry.call(0).args[1], 0u);
  EXPECT_EQ(rot.call(0).args[0], kScene + 216);
  EXPECT_EQ(rot.call(0).args[1], 4u);
  // Comparing addresses proves the hand-over: Transform reads the matrix that Rotation filled, and
  // Translate further down receives Transform's output.
  EXPECT_EQ(rot.call(0).ecx, xform.call(0).args[2]);
  EXPECT_EQ(ahead, (std::vector<float>{0.0f, 0.0f, -0.17f, 0.0f}));
  EXPECT_EQ(move.call(0).ecx, kScene);
  EXPECT_EQ(move.call(0).args[0], xform.call(0).args[0]);
  // Another animation is left alone; a lifetime that ran out answers -1 from then on.
  timer(true);
  st32(kObj + 964, 0x09000002u);
  clear_calls();
  call_this(ParamBlockObject_Update, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_TRUE(restart.calls().empty());
  // The timer now says that time is left, yet the answer stays -1, so the end of the lifetime is
  // remembered in the object and not taken from the timer again.
  timer(false);
  call_this(ParamBlockObject_Update, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

}  // namespace convoy_updates_test
