/*
 * Takes the flyby object through its life on hand-made guest memory: creation, set-up on a path,
 * waiting, riding, counting down and saving the done bit. The path step is a fake that moves one
 * unit along x per call, so positions and yaws follow from the number of steps taken. Limits and
 * time factors are read from guest memory by the code under test, so the fixture stores them there
 * first. Many tests write the state directly, to enter the update at the phase they are about.
 */
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/camera_modes/camera.h"
#include "title/game/character_base/character_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"

namespace path_flyby_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRec = 0x520000;
constexpr uint32_t kChar = 0x530000;
constexpr uint32_t kCharScene = 0x531000;
constexpr uint32_t kCharVtable = 0x532000;
// Made-up code addresses: the tables below point at them, and fakes registered there answer the
// virtual calls.
constexpr uint32_t kStepFn = 0x540000;
constexpr uint32_t kRideFn = 0x540100;
constexpr uint32_t kStream = 0x550000;
constexpr uint32_t kPath = 0x0B000044;

class PathFlybyTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::FloatFifty, {50.0f});
    put_floats(guest_data::FloatFive, {5.0f});
    put_floats(guest_data::FloatHundredth, {0.01f});
    put_floats(guest_data::FloatTen, {10.0f});
    // Factor from end delay to countdown: a delay of 0.05 becomes 1.5.
    put_floats(guest_data::Float_2F0790, {30.0f});
    // A squared distance, so the character has to come nearer than 10.
    put_floats(guest_data::Float_2FD964, {100.0f});
    put_floats(guest_data::FloatTenThousandth, {1e-4f});
    put_floats(guest_data::FloatPi, {std::numbers::pi_v<float>});
    // Taken off the countdown at each update. One half is exact in binary, so the remaining values
    // can be compared exactly.
    put_floats(guest_data::BaseOverFrameRate, {0.5f});
    put_vtable(guest_data::InterfaceMemberA_vtable, {kStepFn});
    // The set-up does not write this word; it relies on creation having done so, which the fixture
    // stands in for.
    st32(kObj + PathFlybyObject::kQuery, guest_data::InterfaceMemberA_vtable);
    st32(kObj + PathFlybyObject::kSceneObject, kScene);
    st32(kObj + PathFlybyObject::kModelSet, kRec);
    st32(kRec + PathFlybyObject::kSetPath, kPath);
    // Three neighbouring floats: the parameter, the speed and the end delay.
    put_floats(kRec + PathFlybyObject::kSetParam, {20.0f, 1.0f, 2.0f});
    put_floats(kScene + CameraTarget::kPosition, {0, 0, 0, 1});
    st32(kChar + CharacterObject::kSceneObject, kCharScene);
    put_object(kChar, kCharVtable);
    // The table is filled beyond slot 126, so the ride call on the character finds its fake.
    for (uint32_t n = 0; n < 130; ++n) st32(kCharVtable + 4 * n, kRideFn);
    segment_ = &fake(guest_addr::PointListQuery_SegmentAtDistance, "SegmentAtDistance").pops(12).returns(0);
    // The path step: each call moves 1 along x from the last point written.
    step_ = &fake(kStepFn, "Step").pops(12).does([this](GuestContext& g, const FakeCall& k) {
      // Keeps the step lengths in order, to tell the 0.1 of the set-up, the 2.0 of the start and
      // the object's own speed apart.
      steps_.push_back(k.arg_f32(0));
      at_ += 1.0f;
      GuestVec4{k.args[1]}.store({at_, 0, 0, 0});
      g.g_eax = status_;
    });
  }
  uint32_t run(GuestFn fn) {
    // The functions run through here take no stack arguments, so each must pop 0 bytes.
    EXPECT_EQ(call_this(fn, kObj), 0);
    return c.g_eax;
  }
  // The x of the last point handed out. It carries on across calls within one test, so two steps
  // end at 2.
  float at_ = 0;
  // Returned by each path step; a test changes it to report the end of the path.
  uint32_t status_ = 0;
  std::vector<float> steps_;
  FakeGuestFunction *segment_, *step_;
};

TEST_F(PathFlybyTest, SetupRefusals) {
  st32(kObj + PathFlybyObject::kModelSet, 0);
  EXPECT_EQ(run(PathFlybyObject_Setup), 0xFFFFFFFFu);
  st32(kObj + PathFlybyObject::kModelSet, kRec);
  // The done bit is on the object and the single-ride bit on the placement, so the refusal depends
  // on the two words being merged first.
  st32(kObj + PathFlybyObject::kFlags, 0x8000);
  st32(kRec + PathFlybyObject::kSetFlags, 0x1);
  EXPECT_EQ(run(PathFlybyObject_Setup), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kObj + PathFlybyObject::kFlags), 0x8001u);
  // Neither refusal gets as far as the segment search.
  EXPECT_TRUE(call_log().empty());
  // Missing point list.
  st32(kRec + PathFlybyObject::kSetFlags, 0);
  // The refused run stored 0x8001 in the object, so clearing the placement's bit alone would not
  // lift the refusal.
  st32(kObj + PathFlybyObject::kFlags, 0x8000);  // done but not single ride: set up again
  segment_->returns(0xFFFFFFFFu);
  EXPECT_EQ(run(PathFlybyObject_Setup), 0xFFFFFFFFu);
  // The index is stored before it is tested, so the failure can be seen in the record.
  EXPECT_EQ(ld32(kObj + PathFlybyObject::kQuery + InterfaceMemberA::kIndex), 0xFFFFFFFFu);
  EXPECT_EQ(step_->count(), 0u);
  EXPECT_EQ(floats_at(kScene + CameraTarget::kPosition, 4), (std::vector<float>{0, 0, 0, 1}));
}

TEST_F(PathFlybyTest, SetupPlacesTheObjectOnItsPath) {
  // Starts after the table pointer in the first word, which the path step still needs. The pattern
  // shows up any field the set-up fails to write.
  guest_fill(kObj + PathFlybyObject::kQuery + 4, 0x66, 24);
  // A value outside the known states, to prove that the set-up goes back to 0.
  st32(kObj + PathFlybyObject::kState, 9);
  EXPECT_EQ(run(PathFlybyObject_Setup), 2u);
  uint32_t q = kObj + PathFlybyObject::kQuery;
  EXPECT_EQ(ld32(q + InterfaceMemberA::kId), kPath);
  EXPECT_EQ(ld32(q + InterfaceMemberA::kId2), 0u);
  EXPECT_EQ(ld32(q + InterfaceMemberA::kFlags), 0u);
  EXPECT_EQ(ld32(q + InterfaceMemberA::kIndex), 0u);
  EXPECT_EQ(segment_->call(0).ecx, q);
  EXPECT_EQ(segment_->call(0).args[0], kPath);
  EXPECT_EQ(segment_->call(0).arg_f32(1), 0.0f);
  EXPECT_EQ(segment_->call(0).args[2], q + InterfaceMemberA::kStartLength);
  EXPECT_EQ(steps_, (std::vector<float>{0.1f, 0.1f}));
  EXPECT_EQ(step_->call(0).args[1], step_->call(0).args[2]);
  // Two steps of the fake end at x 2. The facing comes from the move between the points at x 1 and
  // x 2, so the arctangent is pi/2 and the yaw is pi more.
  EXPECT_EQ(floats_at(kScene + CameraTarget::kPosition, 4), (std::vector<float>{2, 0, 0, 0}));
  EXPECT_FLOAT_EQ(ldf32(kScene + CameraTarget::kYaw), std::numbers::pi_v<float> / 2 + std::numbers::pi_v<float>);
  EXPECT_EQ(ld32(kObj + PathFlybyObject::kState), 0u);
  EXPECT_EQ(floats_at(kObj + PathFlybyObject::kParam, 2), (std::vector<float>{20, 1}));
  EXPECT_EQ(ldf32(kObj + PathFlybyObject::kEndDelay), 2.0f);
}

TEST_F(PathFlybyTest, SetupLimitsUpperFirstThenLower) {
  struct Row {
    float in[3];
    float want[3];
  };
  // One row above the upper limits, one below the lower ones and one exactly on the upper ones,
  // which must pass unchanged.
  for (Row r : {Row{{60, 6, 11}, {50, 5, 10}}, Row{{0.5f, 0.001f, 0.001f}, {1, 0.01f, 0.01f}},
                Row{{50, 5, 10}, {50, 5, 10}}}) {
    put_floats(kRec + PathFlybyObject::kSetParam, {r.in[0], r.in[1], r.in[2]});
    run(PathFlybyObject_Setup);
    EXPECT_EQ(ldf32(kObj + PathFlybyObject::kParam), r.want[0]);
    EXPECT_EQ(ldf32(kObj + PathFlybyObject::kSpeed), r.want[1]);
    EXPECT_EQ(ldf32(kObj + PathFlybyObject::kEndDelay), r.want[2]);
  }
  // A value replaced by 5.0 is still tested against the lower limit (here above 5.0).
  put_floats(guest_data::FloatHundredth, {5.5f});
  // 6.0 is over the limit and becomes 5.0; that is below 5.5 and so becomes the literal 0.01, not
  // the 5.5 held in memory.
  put_floats(kRec + PathFlybyObject::kSetSpeed, {6.0f});
  run(PathFlybyObject_Setup);
  EXPECT_EQ(ldf32(kObj + PathFlybyObject::kSpeed), 0.01f);
}

TEST_F(PathFlybyTest, WaitsForTheCharacterThenStartsTheRide) {
  EXPECT_EQ(run(PathFlybyObject_Update), 2u);  // no character
  st32(guest_data::ActiveCharacter, kChar);
  put_floats(kCharScene + CameraTarget::kPosition, {10, 0, 0, 0});  // 100: not below the limit
  EXPECT_EQ(run(PathFlybyObject_Update), 2u);
  // Neither a missing character nor one exactly at the limit may cause a call.
  EXPECT_TRUE(call_log().empty());
  auto& set_pos = fake(guest_addr::SceneObject_SetPosition, "SetPosition").pops(4).does(
      [](GuestContext&, const FakeCall& k) { GuestVec4{kScene + CameraTarget::kPosition}.store({1, 0, 0, 0}); (void)k; });
  fake(guest_addr::RotateVectorAboutY, "RotY").does([](GuestContext& g, const FakeCall& k) {
    GuestVec4{k.args[0]}.store({0.5f, 1, 2, 0});
    g.g_eax = k.args[0];
  });
  // Copied inside the fake, since both vectors are guest locals of the update and do not outlive
  // it.
  std::vector<float> eye, look;
  auto& create = fake(guest_addr::CameraCreateByTypeAt, "CreateAt").does([&](GuestContext&, const FakeCall& k) {
    eye = floats_at(k.args[2], 3);
    look = floats_at(k.args[3], 3);
  });
  auto& ride = fake(kRideFn, "Ride").pops(4);
  // With the object at (0, 3, 0) the squared distance is 81 + 9 = 90, below 100, so the ride
  // starts.
  put_floats(kCharScene + CameraTarget::kPosition, {9, 0, 0, 0});
  put_floats(kScene + CameraTarget::kPosition, {0, 3, 0, 1});
  EXPECT_EQ(run(PathFlybyObject_Update), 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Step", "SetPosition", "RotY", "CreateAt", "Ride"}));
  EXPECT_EQ(steps_, (std::vector<float>{2.0f}));
  EXPECT_EQ(set_pos.call(0).ecx, kScene);
  // The position before the step, (0, 3, 0), plus the rotated offset (0.5, 1, 2). The look-at is
  // the position after SceneObject_SetPosition.
  EXPECT_EQ(eye, (std::vector<float>{0.5f, 4, 2}));
  EXPECT_EQ(look, (std::vector<float>{1, 0, 0}));
  const FakeCall& k = create.call(0);
  EXPECT_EQ(k.args[0], 16u);
  EXPECT_EQ(k.args[1], 2u);
  EXPECT_EQ(k.args[4], kScene);
  EXPECT_EQ(k.args[5], 0u);
  EXPECT_EQ(k.args[6], 0u);
  EXPECT_EQ(ride.call(0).ecx, kChar);
  EXPECT_EQ(ride.call(0).args[0], 0u);
  EXPECT_EQ(ld32(kObj + PathFlybyObject::kState), 1u);
}

// d = character - object is not stored: the object at x 2^-24 and the character at x 10 are
// 10 - 2^-24 apart, below the limit 100 squared at 0x037F (the ride starts); rounded to 24 bits the
// difference is 10 and the object keeps waiting at 0x007F.
TEST_F(PathFlybyTest, TheCharactersDistanceIsKept) {
  st32(guest_data::ActiveCharacter, kChar);
  fake(guest_addr::SceneObject_SetPosition, "SetPosition").pops(4);
  fake(guest_addr::RotateVectorAboutY, "RotY").does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.args[0];
  });
  fake(guest_addr::CameraCreateByTypeAt, "CreateAt");
  fake(kRideFn, "Ride").pops(4);
  struct Case {
    uint16_t cw;
    uint32_t state;
  };
  // Floats between 8 and 16 are 2^-20 apart, so at 24 bits 10 - 2^-24 rounds back to 10. Its
  // square is then 100, which is not below the limit.
  for (const Case& k : {Case{0x037F, 1}, Case{0x007F, 0}}) {
    c.g_fpu_cw = k.cw;
    // The first case starts the ride and leaves state 1, so the second has to be put back to
    // waiting.
    st32(kObj + PathFlybyObject::kState, 0);
    put_floats(kScene + CameraTarget::kPosition, {0x1.0p-24f, 0, 0, 1});
    put_floats(kCharScene + CameraTarget::kPosition, {10, 0, 0, 0});
    EXPECT_EQ(run(PathFlybyObject_Update), 2u);
    EXPECT_EQ(ld32(kObj + PathFlybyObject::kState), k.state) << std::hex << k.cw;
  }
}

TEST_F(PathFlybyTest, RidesUntilTheEndThenCountsDownAndFinishes) {
  st32(guest_data::ActiveCharacter, kChar);
  st32(kObj + PathFlybyObject::kState, 1);
  put_floats(kObj + PathFlybyObject::kSpeed, {0.75f});
  // Multiplied by the factor 30 this gives a countdown of 1.5, which lasts three subtractions of
  // 0.5.
  put_floats(kObj + PathFlybyObject::kEndDelay, {0.05f});
  put_floats(kScene + CameraTarget::kYaw, {0.3f});
  EXPECT_EQ(run(PathFlybyObject_Update), 2u);
  EXPECT_EQ(steps_, (std::vector<float>{0.75f}));
  EXPECT_EQ(floats_at(kScene + CameraTarget::kPosition, 4), (std::vector<float>{1, 0, 0, 0}));
  // The move from x 0 to x 1 gives pi/2 + pi, replacing the 0.3 set above.
  EXPECT_FLOAT_EQ(ldf32(kScene + CameraTarget::kYaw), 1.5f * std::numbers::pi_v<float>);
  EXPECT_EQ(ld32(kObj + PathFlybyObject::kState), 1u);
  status_ = 0xA;  // the end
  EXPECT_EQ(run(PathFlybyObject_Update), 2u);
  EXPECT_EQ(ld32(kObj + PathFlybyObject::kState), 2u);
  EXPECT_FLOAT_EQ(ldf32(kObj + PathFlybyObject::kCountdown), 1.5f);
  auto& restore = fake(guest_addr::Camera_SwitchToFollowCamera, "Restore").returns(1);
  // 1.5 falls to 1.0, 0.5 and 0.0, and the call that reaches 0.0 still returns 2.
  for (float left : {1.0f, 0.5f, 0.0f}) {
    EXPECT_EQ(run(PathFlybyObject_Update), 2u);
    EXPECT_EQ(ldf32(kObj + PathFlybyObject::kCountdown), left);
  }
  EXPECT_EQ(restore.count(), 0u);
  EXPECT_EQ(run(PathFlybyObject_Update), 0xFFFFFFFFu);  // compared before subtracting
  EXPECT_EQ(restore.count(), 1u);
  EXPECT_EQ(ld32(kObj + PathFlybyObject::kFlags) & 0x8000u, 0x8000u);
  // No branch handles this state, so the update returns 2 and does nothing.
  st32(kObj + PathFlybyObject::kState, 5);
  EXPECT_EQ(run(PathFlybyObject_Update), 2u);
}

TEST_F(PathFlybyTest, ShortMovesKeepTheYaw) {
  st32(guest_data::ActiveCharacter, kChar);
  st32(kObj + PathFlybyObject::kState, 1);
  // The fake's first point is at x 1, so the move is 0.005 long. Its square, 0.000025, is below
  // 0.0001 and the yaw stays.
  put_floats(kScene + CameraTarget::kPosition, {0.995f, 0, 0, 0});
  put_floats(kScene + CameraTarget::kYaw, {0.3f});
  run(PathFlybyObject_Update);
  EXPECT_EQ(ldf32(kScene + CameraTarget::kYaw), 0.3f);
}

TEST_F(PathFlybyTest, SerializeDoneBit) {
  auto& get = fake(guest_addr::GetBitStream, "GetBitStream").returns(kStream);
  auto& bits = fake(guest_addr::BitStream_SerializeBits, "SerializeBits").pops(8);
  st32(kObj + PathFlybyObject::kModelSet, 0);
  run(PathFlybyObject_SerializeDone);
  // Without placement the stream is not even fetched.
  EXPECT_TRUE(call_log().empty());
  st32(kObj + PathFlybyObject::kModelSet, kRec);
  run(PathFlybyObject_SerializeDone);
  EXPECT_EQ(get.count(), 1u);
  ASSERT_EQ(bits.count(), 1u);
  EXPECT_EQ(bits.call(0).ecx, kStream);
  EXPECT_EQ(bits.call(0).args[0], 0x8000u);
  // The address of the flags word is passed, not its value, so the bit is handled in place under
  // the mask 0x8000.
  EXPECT_EQ(bits.call(0).args[1], kObj + PathFlybyObject::kFlags);
}

TEST_F(PathFlybyTest, CreatorsBuildTheObject) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kObj);
  auto& construct = fake(guest_addr::GameObject_Construct, "GameObject_Construct");
  for (GuestFn fn : {PathFlybyObject_Create, PathFlybyObject_CreateForward}) {
    // Both table words are cleared for each creator, so the second cannot pass on what the first
    // one wrote.
    st32(kObj, 0);
    st32(kObj + PathFlybyObject::kQuery, 0);
    EXPECT_EQ(call_std(fn), 0);
    EXPECT_EQ(c.g_eax, kObj);
    EXPECT_EQ(alloc.calls().back().args[0], 1072u);
    EXPECT_EQ(construct.calls().back().ecx, kObj);
    EXPECT_EQ(ld32(kObj), guest_data::PathFlybyObject_vtable);
    EXPECT_EQ(ld32(kObj + PathFlybyObject::kQuery), guest_data::InterfaceMemberA_vtable);
  }
  alloc.returns(0);
  // Forgets the two successful runs, so the count below belongs to the failed allocation alone.
  construct.clear();
  call_std(PathFlybyObject_Create);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(construct.count(), 0u);
  // A null object is enough, since the descriptor's address does not depend on it.
  call_this(PathFlybyObject_GetDescriptor, 0u);
  EXPECT_EQ(c.g_eax, guest_data::PathFlybyObject_Descriptor);
}

}  // namespace path_flyby_test
