/*
 * Drives SeekerObject_Update through its animation bodies over hand-built guest records, with the
 * guest callees replaced by fakes. The fixture lays out the seeker, its scene object, a target and
 * a three-point path, and fills the two case tables so that a small body number picks a body. A
 * test then sets the state words it needs, calls run and checks both the words left in guest
 * memory and the calls the fakes recorded. State carries over between runs inside one test, so an
 * id or counter must be set again where a run has consumed it.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"

namespace seeker_update_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRes = 0x520000;
constexpr uint32_t kPath = 0x530000;
constexpr uint32_t kItem = 0x531000;
constexpr uint32_t kAsset = 0x532000;
constexpr uint32_t kPoints = 0x533000;
constexpr uint32_t kTarget = 0x540000;
constexpr uint32_t kTargetScene = 0x541000;
constexpr uint32_t kVt = 0x5E0000;
constexpr uint32_t kPathVt = 0x5E1000;
constexpr uint32_t kSlot43 = 0x5E2000;
constexpr uint32_t kSlotPoint = 0x5E3000;
// In table order: wait, turn, idle, walk, take and end, so run(3, 0) enters the walk body.
constexpr uint32_t kBodies[] = {0x68A36, 0x68AF3, 0x68B78, 0x68BEA, 0x68D44, 0x68DAE};

class SeekerUpdateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kVt);
    st32(kVt + 4 * 43, kSlot43);
    st32(kObj + 4, kScene);
    st32(kObj + 16, kRes);
    // Home is at the origin and the seeker stands ten units along x. The clock value of 8.0 is
    // what a timer restart must store.
    put_floats(kObj + 672, {0.0f, 0.0f, 0.0f, 1.0f});
    put_floats(kScene + 200, {10.0f, 0.0f, 0.0f, 1.0f});
    put_floats(guest_data::GameClock, {8.0f});
    put_floats(guest_data::FloatTwo, {2.0f});
    put_floats(guest_data::FloatFour, {4.0f});
    put_floats(guest_data::Float_2F7754, {1.0f});
    put_floats(guest_data::Float_30A208, {1.0f});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::FloatZero, {0.0f});
    // Offsets 0 to 5 pick the body of the same number; the rest, up to the walk animation at 0xB9,
    // fall to entry 2, the idle body, which adds nothing of its own to the checks.
    for (uint32_t k = 0; k <= 0xB9; ++k) st8(guest_data::SeekerObject_Update_CaseIndex + k, k < 6 ? k : 2);
    for (uint32_t k = 0; k < 6; ++k) st32(guest_data::SeekerObject_Update_JumpTable + 4 * k, kBodies[k]);
    // The path record: point i at kPoints + 16 i, three points.
    st32(kPath, kPathVt);
    st32(kPathVt + 4, kSlotPoint);
    st32(kPath + 4, kItem);
    st32(kItem + 8, kAsset);
    st32(kAsset + 72, 3);
    // The point comes back only as an address in EAX. The buffer in args[0] stays unwritten, so
    // the update has to read through the returned pointer.
    fake(kSlotPoint, "Point").pops(8).does([](GuestContext& g, const FakeCall& k) { g.g_eax = kPoints + 16 * k.args[1]; });
    fake(kSlot43, "Step");
    // Defaults: no target found, owner test passed, a free direction available, and a ground
    // distance of 100, beyond the radii set above.
    find_ = &fake(guest_addr::FindObjectByIdOfClass, "Find").returns(0);
    owner_ = &fake(guest_addr::TestOwnerClassState, "Owner").returns(1);
    anim_ = &fake(guest_addr::RequestAnimationEx, "Anim").pops(12);
    choose_ = &fake(guest_addr::SeekerObject_ChooseFreeDirection, "Choose").pops(4).returns(1);
    dxz_ = &fake(guest_addr::DistanceXZ, "DistXZ").returns_st0(100.0);
    st32(kTarget + 4, kTargetScene);
    put_floats(kTargetScene + 200, {5.0f, 6.0f, 7.0f, 1.0f});
  }
  // The animation is written before each call because the faked RequestAnimationEx does not change
  // it. Body n is animation 0x09000027 + n.
  uint32_t run(uint32_t body, uint32_t event) {
    st32(kObj + 964, 0x09000027 + body);
    st32(kObj + 588, event);
    EXPECT_EQ(call_this(SeekerObject_Update, kObj), 0);
    return c.g_eax;
  }
  FakeGuestFunction* find_ = nullptr;
  FakeGuestFunction* owner_ = nullptr;
  FakeGuestFunction* anim_ = nullptr;
  FakeGuestFunction* choose_ = nullptr;
  FakeGuestFunction* dxz_ = nullptr;
};

TEST_F(SeekerUpdateTest, OutsideTheTableOnlyTheCommonStep) {
  // One id below the table and one above it. The lower one wraps to 0xFFFFFFFF in the unsigned
  // subtraction and fails the same comparison as 0xBA.
  for (uint32_t anim : {0x09000026u, 0x090000E1u}) {
    st32(kObj + 964, anim);
    st32(kObj + 588, 0x16000001);
    st32(kObj + 1052, 7);
    EXPECT_EQ(call_this(SeekerObject_Update, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(ld32(kObj + 588), 0u);
    EXPECT_EQ(ld32(kObj + 1052), 8u);
  }
  // There is no Owner entry: the class test is skipped when no object is found, and with a zero
  // target id the way home is not taken either.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "Step", "Find", "Step"}));
}

TEST_F(SeekerUpdateTest, GoalFollowsThePathPoints) {
  st32(kObj + 1036, kPath);
  st32(kObj + 1044, 0x41000099);
  st32(kObj + 1056, 1);
  find_->returns(kTarget);
  put_floats(kPoints + 32, {20.0f, 0.0f, 0.0f, 1.0f});
  auto& walk_snap = fake(guest_addr::GameObject_MoveLocalAndSnap, "Snap");
  std::vector<float> goal;
  fake(guest_addr::GameObject_YawFromPoint, "Yaw").pops(4).returns_st0(0.5).does(
      [&](GuestContext&, const FakeCall& k) { goal = floats_at(k.args[0], 4); });
  fake(guest_addr::AngleLerp, "Lerp").returns_st0(0.25);
  // Point 1 passed (distance 1.9 < 2): the goal is point 2.
  dxz_->returns_st0(1.9);
  EXPECT_EQ(run(3, 0), 2u);
  EXPECT_EQ(ld32(kObj + 1056), 2u);
  EXPECT_EQ(goal, (std::vector<float>{20.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(walk_snap.count(), 1u);
  // Exactly at the radius: not passed. The last point passed: -1 and the target's position.
  dxz_->returns_st0(2.0);
  EXPECT_EQ(run(3, 0), 2u);
  EXPECT_EQ(ld32(kObj + 1056), 2u);
  // Index 2 plus one reaches the count of three. The turn body is used because the walk body would
  // also take the same 0.5 as an arrival.
  dxz_->returns_st0(0.5);
  EXPECT_EQ(run(1, 0), 2u);
  EXPECT_EQ(ld32(kObj + 1056), 0xFFFFFFFFu);
  EXPECT_EQ(goal, (std::vector<float>{5.0f, 6.0f, 7.0f, 1.0f}));
  EXPECT_EQ(floats_at(kScene + 220, 1), (std::vector<float>{0.25f}));
}

TEST_F(SeekerUpdateTest, TargetGoneSendsTheSeekerHome) {
  st32(kObj + 1044, 0x41000099);
  auto& dist = fake(guest_addr::GameObject_DistanceTo, "Dist").pops(4).returns_st0(5.0);
  // A refused direction makes the update clear both the mode bits, 0x30 here, and the target
  // pointer.
  choose_->returns(0);
  st8(kObj + 560, 0x30);
  st32(kObj + 736, kObj + 740);
  EXPECT_EQ(run(2, 0), 2u);  // the idle body
  EXPECT_EQ(ld32(kObj + 1044), 0u);
  EXPECT_EQ(ld32(kObj + 1056), 0xFFFFFFFFu);
  EXPECT_EQ(choose_->call(0).args[0], kObj + 672);
  EXPECT_EQ(ld8(kObj + 560), 0u);
  EXPECT_EQ(ld32(kObj + 736), 0u);
  EXPECT_EQ(anim_->call(0).args[0], 0x090000E0u);
  EXPECT_EQ(dist.call(0).ecx, kObj);
  // Home reached while walking: the walk animation restarted with 1.0.
  st32(kObj + 1044, 0x41000099);
  // Equal to Float_2F7754, which still counts as home.
  dist.returns_st0(1.0);
  // Offset 0xB9 is the walk animation itself, mapped here to the idle body, so the only request
  // comes from the homeward branch.
  EXPECT_EQ(run(0xB9, 0), 2u);  // 0x090000E0
  EXPECT_EQ(anim_->call(1).args[0], 0x090000E0u);
  EXPECT_EQ(anim_->call(1).args[1], bits(1.0f));
  EXPECT_EQ(anim_->call(1).args[2], 1u);
}

TEST_F(SeekerUpdateTest, WaitBodyStartsATripOrRetries) {
  auto& timer = fake(guest_addr::CountdownTimer_Update, "Timer").returns(1);
  auto& acquire = fake(guest_addr::SeekerObject_AcquireTarget, "Acquire").pops(4).returns(1);
  auto& rnd = fake(guest_addr::Random_Int, "Random").returns(7);
  auto& ref = fake(guest_addr::AssetRef_Acquire, "RefAcquire").pops(4);
  st32(kObj + 1036, kPath);
  st32(kObj + 1048, 3);
  put_words(kObj + 1068, {0x0B000001, 0x0B000002, 0x0B000003});
  st32(kObj + 1052, 4);
  EXPECT_EQ(run(0, 0x16000001), 2u);
  EXPECT_EQ(ld32(kObj + 1052), 0u);
  EXPECT_EQ(ld32(kObj + 1056), 0u);
  EXPECT_EQ(rnd.call(0).ecx, guest_data::GameRandomSeed);
  EXPECT_EQ(ref.call(0).ecx, kPath);
  EXPECT_EQ(ref.call(0).args[0], 0x0B000002u);  // 7 mod 3
  // No target: the timer restarts with 3 seconds.
  acquire.returns(0);
  EXPECT_EQ(run(0, 0x16000001), 2u);
  EXPECT_EQ(floats_at(kObj + 1060, 2), (std::vector<float>{3.0f, 8.0f}));
  // Timer running, or another event: nothing.
  timer.returns(0);
  EXPECT_EQ(run(0, 0x16000001), 2u);
  timer.returns(1);
  EXPECT_EQ(run(0, 0x16000002), 2u);
  // Both calls come from the first two runs: the update asks for a target only when the timer and
  // the event agree.
  EXPECT_EQ(acquire.count(), 2u);
}

TEST_F(SeekerUpdateTest, TurnBodyReactsToItsEvent) {
  fake(guest_addr::GameObject_MoveLocalAndSnap, "Snap");
  fake(guest_addr::GameObject_YawFromPoint, "Yaw").pops(4).returns_st0(0.5);
  auto& lerp = fake(guest_addr::AngleLerp, "Lerp").returns_st0(0.25);
  auto& value = fake(guest_addr::GameObject_GetModelValueSlot, "Value").returns_st0(0.0);
  EXPECT_EQ(run(1, 0x16000018), 2u);
  EXPECT_EQ(lerp.call(0).arg_f32(1), 0.5f);
  EXPECT_EQ(lerp.call(0).arg_f32(2), 0.05f);
  EXPECT_EQ(anim_->call(0).args[0], 0x0900003Bu);
  // With no target id set, a value of 1 leads to the idle animation and a rest of 10 seconds, not
  // to the take animation.
  value.returns_st0(1.0);
  st32(kObj + 1044, 0);
  EXPECT_EQ(run(1, 0x16000018), 2u);
  EXPECT_EQ(anim_->call(1).args[0], 0x0900002Au);
  EXPECT_EQ(anim_->call(1).args[1], bits(10.0f));
  EXPECT_EQ(floats_at(kObj + 1060, 2), (std::vector<float>{10.0f, 8.0f}));
  // Between 0 and 1 the event has no effect, so the request count stays at two.
  value.returns_st0(0.5);
  EXPECT_EQ(run(1, 0x16000018), 2u);
  EXPECT_EQ(anim_->count(), 2u);
}

TEST_F(SeekerUpdateTest, WalkBodyArrivesAndReplans) {
  fake(guest_addr::GameObject_MoveLocalAndSnap, "Snap");
  fake(guest_addr::GameObject_YawFromPoint, "Yaw").pops(4).returns_st0(0.5);
  auto& lerp = fake(guest_addr::AngleLerp, "Lerp").returns_st0(0.25);
  // Above FloatTwo, so nearness cannot trigger the re-plan and only the counter can.
  auto& d2 = fake(guest_addr::GameObject_DistanceToTargetOrCharacter, "D2").returns_st0(10.0);
  auto& heading = fake(guest_addr::Vector_SubtractHeadingOffset, "Heading");
  // Arrival close by: stop animation and no target.
  dxz_->returns_st0(0.5);
  // No path is set, so the arrival test runs. It clears this pointer before the re-plan step is
  // reached, hence no D2 call.
  st32(kObj + 736, kObj + 740);
  EXPECT_EQ(run(3, 0), 2u);
  EXPECT_EQ(lerp.call(0).arg_f32(2), 0.07f);
  EXPECT_EQ(anim_->call(0).args[0], 0x090000E0u);
  EXPECT_EQ(anim_->call(0).args[1], bits(1.0f));
  EXPECT_EQ(ld32(kObj + 736), 0u);
  EXPECT_EQ(d2.count(), 0u);
  // Far, counter at 5: no re-plan; at 6: re-plan, no free heading: one step ahead.
  dxz_->returns_st0(50.0);
  st32(kObj + 736, kObj + 740);
  st32(kObj + 1052, 4);  // becomes 5
  EXPECT_EQ(run(3, 0), 2u);
  EXPECT_EQ(choose_->count(), 0u);
  choose_->returns(0);
  // The run before left the counter at 5; it becomes 6 here and the re-plan resets it.
  EXPECT_EQ(run(3, 0), 2u);
  EXPECT_EQ(ld32(kObj + 1052), 0u);
  // The heading fake leaves the vector alone, so the target point still equals the copied scene
  // position.
  EXPECT_EQ(floats_at(kObj + 740, 4), (std::vector<float>{10.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(heading.call(0).args[0], kObj + 740);
  EXPECT_EQ(heading.call(0).args[2], bits(1.0f));
}

TEST_F(SeekerUpdateTest, TakeAndEndBodies) {
  auto& take = fake(guest_addr::ReservableTarget_TakeAmount, "Take").pops(4);
  auto& release = fake(guest_addr::ReservableTarget_ReleaseReservation, "Release");
  auto& spawn = fake(guest_addr::SpawnTypedObjectAtObject, "Spawn");
  st32(kObj + 1044, 0x41000099);
  find_->returns(kTarget);
  EXPECT_EQ(run(4, 0x16000008), 2u);
  EXPECT_EQ(take.call(0).ecx, kTarget);
  EXPECT_EQ(take.call(0).args[0], 100u);
  EXPECT_EQ(release.call(0).ecx, kTarget);
  EXPECT_EQ(ld32(kObj + 1044), 0u);
  // No object found: +1044 still cleared (and the distance home measured, far enough to walk on).
  auto& home = fake(guest_addr::GameObject_DistanceTo, "Home").pops(4).returns_st0(5.0);
  // With the id set and nothing found, the homeward branch measures the distance and clears the id
  // first; the take body then has no object to take from.
  find_->returns(0);
  st32(kObj + 1044, 0x41000099);
  EXPECT_EQ(run(4, 0x16000008), 2u);
  EXPECT_EQ(ld32(kObj + 1044), 0u);
  EXPECT_EQ(take.count(), 1u);
  EXPECT_EQ(home.count(), 1u);
  // Body 6: the reservation dropped; the final spawn on 0x16000020 keeps the event.
  find_->returns(kTarget);
  st16(kTarget + 1024, 2);
  st32(kObj + 1044, 0x41000099);
  EXPECT_EQ(run(5, 0), 2u);
  EXPECT_EQ(ld16(kTarget + 1024), 1u);
  EXPECT_EQ(spawn.count(), 0u);
  st32(kObj + 1044, 0x41000099);
  // A count of zero must stay zero and not wrap to 0xFFFF.
  st16(kTarget + 1024, 0);
  EXPECT_EQ(run(5, 0x16000020), 0xFFFFFFFFu);
  EXPECT_EQ(ld16(kTarget + 1024), 0u);
  EXPECT_EQ(ld32(kObj + 588), 0x16000020u);
  EXPECT_EQ(spawn.call(0).args[0], 0x0400006Au);
  EXPECT_EQ(spawn.call(0).args[1], kScene);
}

}  // namespace seeker_update_test
