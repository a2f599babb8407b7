/*
 * Tests of the path-steered object's frame update and its route point picker, run on guest memory
 * with called functions replaced by fakes. The fixture fills the update's jump table and fakes the
 * walker lookup and the steering step. A test then writes raw fields of the object, runs a frame
 * through update() and checks EAX, the fields and the recorded calls. Fields other than state and
 * event carry over between the frames of one test, so the order of the steps inside a test
 * matters. The last test pins exact float bits under two x87 precisions.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_interface/object_interface_test_support.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_scene_setters.h"

namespace path_steered_update_test {

using namespace object_interface_support;

// Code offsets from the update's entry, indexed by state: state 2 goes to entry + 0x3E2.
constexpr uint32_t kHandlers[5] = {0x237, 0x34D, 0x3E2, 0x63F, 0x685};
constexpr uint32_t kWalker = 0x530000, kWalkerScene = 0x531000;
constexpr uint32_t kCache = 0x532000, kData = 0x533000;

// Point i of the test route: (10 i, 1, 0, 0).
void put_point(uint32_t out, uint32_t i) {
  stf32(out, 10.0f * static_cast<float>(i));
  stf32(out + 4, 1.0f);
  stf32(out + 8, 0.0f);
  // The fourth component is 0 while the fallback point in RoutePoints ends in 1, so a target shows
  // which source it was copied from.
  stf32(out + 12, 0.0f);
}

class PathSteeredTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object_with_model();
    for (uint32_t i = 0; i < 5; ++i) {
      // The update picks its handler from this table in guest memory, so the table must be filled
      // before the first frame runs.
      st32(guest_data::PathSteeredObject_Update_JumpTable + 4 * i,
           guest_addr::PathSteeredObject_Update + kHandlers[i]);
    }
    st32(kWalker + 4, kWalkerScene);
    // By default the lookup finds no walker; a test that needs one switches the result to kWalker.
    find_ = &fake(guest_addr::FindObjectByIdOfClass, "Find").returns(0);
    // The callee drops its three stack words itself, which the fake must copy to keep the guest
    // stack level.
    steer_ = &fake(guest_addr::PathSteeredObject_SteerStep, "Steer").pops(12);
  }
  // Runs one frame from a given state and event and returns EAX: 2 while the object lives on,
  // 0xFFFFFFFF when it ends. Both fields are written each time, so an event left by an earlier
  // frame can't leak in.
  uint32_t update(uint32_t state, uint32_t event = 0) {
    st32(kObj + 956, state);
    st32(kObj + 588, event);
    EXPECT_EQ(call_this(PathSteeredObject_Update, kObj), 0);
    return c.g_eax;
  }
  FakeGuestFunction *find_, *steer_;
};

TEST_F(PathSteeredTest, StateAboveFourAndLostWalker) {
  // The five states are 0 to 4, so 5 is the first value without a handler; it neither steers nor
  // ends the object.
  EXPECT_EQ(update(5), 2u);
  EXPECT_TRUE(steer_->calls().empty());
  // A claimed walker that is gone: forgotten; not owned: next point, then a new claim.
  st32(kObj + 1036, 9);
  auto& owner = fake(guest_addr::TestOwnerClassState, "Owner").returns(0);
  auto& next = fake(guest_addr::PathSteeredObject_PickNextPoint, "Next").pops(4);
  auto& claim = fake(guest_addr::PathSteeredObject_ClaimNearbyWalker, "Claim").returns(0);
  // State 5 has no handler, yet the lost walker is still dropped and a new one sought, so this
  // work doesn't hang on the state.
  EXPECT_EQ(update(5), 2u);
  EXPECT_EQ(ld32(kObj + 1036), 0u);
  EXPECT_EQ(next.calls().size(), 2u);
  EXPECT_EQ(claim.calls().size(), 1u);
  EXPECT_EQ(owner.calls().size(), 1u);
}

TEST_F(PathSteeredTest, TravellingPassesAndArrives) {
  fake(guest_addr::CountdownTimer_Update, "Timer").returns(0);
  auto& next = fake(guest_addr::PathSteeredObject_PickNextPoint, "Next").pops(4);
  // Only x and z count: 3 * 3 + 4 * 4 = 25 is the stored square, and the height gap of 9 leaves no
  // trace in it.
  put_floats(kScene + 200, {3, 0, 4, 1});
  put_floats(kObj + 740, {0, 9, 0, 1});
  // The largest finite float as the best squared distance lets the first measured one replace it.
  st32(kObj + 1060, 0x7F7FFFFF);
  stf32(guest_data::Float_2FD964, 1.0f);
  EXPECT_EQ(update(0), 2u);
  EXPECT_EQ(steer_->call(0).args[0], bits(30.0f));
  EXPECT_EQ(ldf32(kObj + 1060), 25.0f);
  EXPECT_TRUE(next.calls().empty());
  // Farther than the best: the next point.
  put_floats(kScene + 200, {6, 0, 8, 1});
  // Now 36 + 64 = 100 exceeds the stored 25, which is taken as having passed the point.
  EXPECT_EQ(update(0), 2u);
  EXPECT_EQ(next.call(0).args[0], 0u);
  // Carrying on the second leg past the point: the walker is destroyed and the object ends.
  st32(kObj + 1036, 9);
  find_->returns(kWalker);
  // Bit 0x80 marks carrying and bit 0x08 the second leg; the picker sets the latter in
  // RoutePoints.
  st8(kObj + 561, 0x88);
  fake(guest_addr::PathWalker_GetPointBehind, "Behind").pops(4);
  fake(guest_addr::SceneObject_SetPosition, "Pos").pops(4);
  fake(guest_addr::SceneObject_SetVector216, "Rot").pops(4);
  fake(guest_addr::ModelItem_GetEntryItemRate, "Rate").returns_st0(0);
  fake(guest_addr::PathWalker_PlayReaction, "Play").pops(12);
  auto& destroy = fake(guest_addr::RegisteredObject_Destroy, "Destroy");
  // The distance is still 100 against a best of 25, so the passing branch runs again, this time
  // with a walker on the second leg.
  EXPECT_EQ(update(0), 0xFFFFFFFFu);
  EXPECT_EQ(destroy.call(0).ecx, kWalker);
  EXPECT_EQ(ld32(kObj + 1036), 0u);
  // Carrying on leg 1, reaching the point: arrived bit.
  st32(kObj + 1036, 0);
  // Without bit 0x08 the same carrying object is on its first leg, so reaching the point must not
  // end it.
  st8(kObj + 561, 0x80);
  st32(kObj + 1060, 0x7F7FFFFF);
  // The squared distance is 0.25, below the 1.0 set above; the arrival adds bit 0x10, giving 0x80
  // + 0x10 = 0x90.
  put_floats(kScene + 200, {0.5f, 0, 0, 1});
  EXPECT_EQ(update(0), 2u);
  EXPECT_EQ(ld8(kObj + 561), 0x90u);
}

TEST_F(PathSteeredTest, ApproachReachesTheWalker) {
  st32(kObj + 1036, 9);
  find_->returns(kWalker);
  fake(guest_addr::TestOwnerClassState, "Owner").returns(1);
  // The fake fills only y of the output point with 1.0; with the 2.0 at +1076 the target height
  // becomes 3.0.
  fake(guest_addr::PathWalker_GetPointBehind, "Behind").pops(4).does(
      [](GuestContext&, const FakeCall& k) { stf32(k.args[0] + 4, 1.0f); });
  stf32(kObj + 1076, 2.0f);
  auto& target = fake(guest_addr::GameObject_SetTargetPoint, "Target").pops(16);
  auto& dist = fake(guest_addr::Distance3D, "Dist").returns_st0(5.0);
  auto& flap = fake(guest_addr::PathSteeredObject_ResetFlap, "Flap");
  auto& hold = fake(guest_addr::PathWalker_BeginHold, "Hold").pops(4);
  // The reach is 5.0 and the first distance is exactly 5.0, which doesn't count as reached; 4.0
  // does.
  stf32(kObj + 1072, 5.0f);
  EXPECT_EQ(update(1), 2u);
  EXPECT_EQ(target.call(0).args[1], bits(3.0f));  // the walker point raised by +1076
  EXPECT_EQ(steer_->call(0).args[0], bits(10.0f));
  EXPECT_EQ(dist.call(0).args[0], kScene + 200);
  EXPECT_TRUE(flap.calls().empty());
  dist.returns_st0(4.0);
  EXPECT_EQ(update(1), 2u);
  // Reaching the walker moves the object to state 2 and starts the hold on the walker, not on the
  // object.
  EXPECT_EQ(ld32(kObj + 956), 2u);
  EXPECT_EQ(hold.call(0).ecx, kWalker);
  EXPECT_EQ(hold.call(0).args[0], 1u);
}

TEST_F(PathSteeredTest, LiftAndHit) {
  auto& start = fake(guest_addr::PathSteeredObject_StartMoveAnimation, "Start").pops(8);
  EXPECT_EQ(update(3), 2u);
  EXPECT_EQ(steer_->call(0).args[0], bits(25.0f));
  EXPECT_TRUE(start.calls().empty());
  // State 3 steers in each frame but starts the move animation only on this event, which is then
  // cleared so that it acts once.
  EXPECT_EQ(update(3, 0x16000004), 2u);
  EXPECT_EQ(start.call(0).args[0], bits(1.0f));
  EXPECT_EQ(start.call(0).args[1], 0u);
  EXPECT_EQ(ld32(kObj + 588), 0u);
  auto& spawn = fake(guest_addr::SpawnAtPosition, "Spawn");
  EXPECT_EQ(update(4), 2u);
  EXPECT_TRUE(spawn.calls().empty());
  st32(kItem + 28, 0x77);
  // Four different words make the orientation recognisable among the spawn arguments: argument 6
  // has to be its first word.
  put_words(guest_data::DefaultOrientation, {1, 2, 3, 4});
  // The same event in state 4 spawns at once and ends the object.
  EXPECT_EQ(update(4, 0x16000004), 0xFFFFFFFFu);
  EXPECT_EQ(spawn.call(0).args[0], 0x77u);
  EXPECT_EQ(spawn.call(0).args[1], 0x0400006Au);
  EXPECT_EQ(spawn.call(0).args[6], 1u);
}

TEST_F(PathSteeredTest, RoutePoints) {
  constexpr uint32_t kAssetVtBits = 0x5E0000;
  // The fake constructor leaves the reference pointing at kCache, through which the picker reaches
  // the route data later on.
  fake(guest_addr::AssetRef_Construct, "Construct").does([](GuestContext&, const FakeCall& k) {
    st32(k.ecx, kAssetVtBits);
    st32(k.ecx + 4, kCache);
  });
  auto& acquire = fake(guest_addr::AssetRef_Acquire, "Acquire").pops(4).returns(0);
  auto& destroy = fake(guest_addr::AssetRef_Destroy, "Destroy");
  // The point at +672 is the fallback target, used while the route asset can't be acquired.
  put_floats(kObj + 672, {7, 8, 9, 1});
  // The 4 is the size of the one argument the callee pops; the argument itself, 3, ends up as the
  // new state.
  EXPECT_EQ(call_this(PathSteeredObject_PickRoutePoint, kObj, 3u), 4);
  EXPECT_EQ(floats_at(kObj + 740, 4), (std::vector<float>{7, 8, 9, 1}));
  EXPECT_EQ(ld32(kObj + 956), 3u);
  EXPECT_EQ(ld32(kObj + 1060), 0x7F7FFFFFu);
  EXPECT_EQ(acquire.call(0).args[0], 0x0B000141u);
  // The asset reference is released even though acquiring it failed.
  EXPECT_EQ(destroy.calls().size(), 1u);
  // With the route: leg 1 takes the farther of points 1 and 2.
  acquire.returns(1);
  st32(kCache + 8, kData);
  // The offset at +76 counts from its own address: 76 + (0x100 - 76) = 0x100, where the points
  // start, 40 bytes apart.
  st32(kData + 76, 0x100 - 76);
  for (uint32_t i = 0; i < 4; ++i) put_floats(kData + 0x100 + 40 * i, {10.0f * i, 1.0f, 0.0f});
  // Handed out in turn, 5.0 for point 1 and 9.0 for point 2, so point 2 wins.
  std::vector<double> dists = {5.0, 9.0};
  size_t d = 0;
  fake(guest_addr::GameObject_DistanceTo, "Dist").pops(4).does(
      [&](GuestContext& g, const FakeCall&) { g.fpush(dists[d++ % 2]); });
  constexpr uint32_t kPoint = 0x540000;
  auto& get = fake(guest_addr::PathFollower_GetPoint, "Get").pops(8).does(
      [](GuestContext& g, const FakeCall& k) {
        put_point(k.args[0], k.args[1]);
        g.g_eax = k.args[0];
      });
  (void)kPoint;
  EXPECT_EQ(call_this(PathSteeredObject_PickRoutePoint, kObj, 3u), 4);
  EXPECT_EQ(get.call(0).args[1], 2u);
  EXPECT_EQ(floats_at(kObj + 740, 4), (std::vector<float>{20, 1, 0, 0}));
  // Bit 0x20 records that the first leg is chosen and makes the next pick a second leg.
  EXPECT_EQ(ld8(kObj + 561) & 0x20u, 0x20u);
  // Leg 2 from point 1 goes to point 0, from elsewhere to point 3.
  put_floats(kObj + 740, {10, 1, 0, 0});
  stf32(guest_data::FloatThousandth, 0.001f);
  EXPECT_EQ(call_this(PathSteeredObject_PickRoutePoint, kObj, 0u), 4);
  EXPECT_EQ(floats_at(kObj + 740, 4), (std::vector<float>{0, 1, 0, 0}));
  // Choosing the second leg swaps the marks: 0x20 goes off and 0x08 comes on.
  EXPECT_EQ(ld8(kObj + 561) & 0x28u, 0x08u);
  // The previous pick cleared 0x20, so it is put back to run the second leg choice again from
  // another point.
  st8(kObj + 561, 0x20);
  put_floats(kObj + 740, {20, 1, 0, 0});
  EXPECT_EQ(call_this(PathSteeredObject_PickRoutePoint, kObj, 0u), 4);
  EXPECT_EQ(ldf32(kObj + 740), 30.0f);
}

TEST_F(PathSteeredTest, DescendWithoutWalker) {
  put_floats(kScene + 200, {1, 5, 2, 1});
  put_floats(kScene + 216, {0.5f, 0.0f, 0.5f, 0});
  // The fake leaves the angles alone, so the yaw stays 0 and the expected position can be worked
  // out by hand.
  auto& ease = fake(guest_addr::EaseAngleTowards, "Ease");
  fake(guest_addr::GameObject_ApplyModelOffset, "Offset").pops(8).does(
      [](GuestContext&, const FakeCall& k) { stf32(k.args[0] + 8, 2.0f); });
  std::vector<float> rot;
  // The vector is copied during the call, as its storage may be reused afterwards.
  fake(guest_addr::SceneObject_SetVector216, "Rot").pops(4).does(
      [&](GuestContext&, const FakeCall& k) { rot = floats_at(k.args[0], 4); });
  auto& next = fake(guest_addr::PathSteeredObject_PickNextPoint, "Next").pops(4);
  // With yaw 0 and an offset of 2, z goes from 2 to 2 - 2 * 1 = 0 while x stays 1. The event also
  // asks for the next point and is cleared.
  EXPECT_EQ(update(2, 0x1600001A), 2u);
  EXPECT_EQ(ease.calls().size(), 3u);
  EXPECT_EQ(ease.call(0).args[2], bits(10.0f));
  EXPECT_EQ(ease.call(1).args[1], 0u);
  EXPECT_EQ(ease.call(1).args[2], bits(5.0f));
  // Yaw 0: x - 2 sin 0, z - 2 cos 0.
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1, 5, 0, 1}));
  EXPECT_EQ(rot, (std::vector<float>{0.5f, 0.0f, 0.5f, 0}));
  EXPECT_EQ(next.call(0).args[0], 3u);
  EXPECT_EQ(ld32(kObj + 588), 0u);
}

// Travelling: the offsets and their squares stay on the x87 stack for the squared distance, which
// is stored: from (2.7362, 2.687) to the target (-2.6607, -2.4908) in x and z. Descending without
// a walker: the step offset x sine (and cosine) of the yaw 0.5018 is taken off the position
// (2.013, 1.4158) in one more rounding, with the offset 1.2703. Worked out with exact fractions,
// each step rounded to 53 or 24 bits, the sine and cosine the C library's and the stores rounded
// to float.
TEST_F(PathSteeredTest, TravelAndDescendBitExact) {
  fake(guest_addr::CountdownTimer_Update, "Timer").returns(0);
  fake(guest_addr::EaseAngleTowards, "Ease");
  fake(guest_addr::GameObject_ApplyModelOffset, "Offset").pops(8).does(
      [](GuestContext&, const FakeCall& k) { stf32(k.args[0] + 8, 1.2703f); });
  fake(guest_addr::SceneObject_SetVector216, "Rot").pops(4);
  stf32(guest_data::Float_2FD964, 1.0f);
  struct Case {
    // The x87 control word: 0x007F selects 24-bit precision, 0x037F a wider one.
    uint16_t cw;
    // The expected bits differ by one unit in the last place between the two rows, so a tolerance
    // would hide a lost or added rounding.
    uint32_t best, x, z;
  } cases[] = {{0x037F, 0x425FBE9Cu, 0x3FB37415u, 0x3E9AAD7Du}, {0x007F, 0x425FBE9Du, 0x3FB37416u, 0x3E9AAD7Cu}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kScene + 200, {2.7362f, 0, 2.687f, 1});
    put_floats(kObj + 740, {-2.6607f, 9, -2.4908f, 1});
    // The best distance is reset on each pass; otherwise the second row would be compared with the
    // first row's result.
    st32(kObj + 1060, 0x7F7FFFFF);
    EXPECT_EQ(update(0), 2u);
    EXPECT_EQ(bits(ldf32(kObj + 1060)), k.best) << k.cw;
    // Both halves share the position field, so it is set anew before the descent.
    put_floats(kScene + 200, {2.013f, 5, 1.4158f, 1});
    put_floats(kScene + 216, {0.0f, 0.5018f, 0.0f, 0});
    EXPECT_EQ(update(2), 2u);
    EXPECT_EQ(bits(ldf32(kScene + 200)), k.x) << k.cw;
    EXPECT_EQ(bits(ldf32(kScene + 208)), k.z) << k.cw;
  }
}

}  // namespace path_steered_update_test
