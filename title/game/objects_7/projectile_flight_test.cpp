/*
 * Runs the flight routines on hand-laid guest memory, with fakes in place of most of the guest
 * routines they call. The base fixture writes the constants and links object, scene and motion
 * record; the later fixtures add set-up fakes or put the object in mid-flight. Tests then read
 * back the stored fields, the arguments the fakes captured and the order of calls. Where rounding
 * matters, the same input runs under two x87 control words and the results are compared bit by
 * bit.
 */
#include <bit>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/platform.h"

namespace projectile_flight_test {

// The blocks lie far enough apart that the offsets used below, up to 1060 from the object, do not
// run into each other.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kVt = 0x520000;
constexpr uint32_t kMotion = 0x540000;
constexpr uint32_t kMotionVt = 0x541000;
constexpr uint32_t kCharScene = 0x550000;
constexpr uint32_t kRec = 0x560000;
constexpr uint32_t kTarget = 0x561000;

class FlightTest : public GuestTest {
 protected:
  // Derived fixtures call this first and then add to it. Fields not written here are expected to
  // read as zero, among them the state, the flown distance and the contact value.
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatMinusOne, -1.0f);
    stf32(guest_data::FloatHalfPi, 1.5707964f);
    stf32(guest_data::FloatMinusHalfPi, -1.5707964f);
    stf32(guest_data::FloatTenThousandth, 0.0001f);
    stf32(guest_data::FloatHundred, 100.0f);
    // The factors for the timer, roll and fall are powers of two, so the ordinary tests can expect
    // exact results.
    stf32(guest_data::Float_2F0A98, 1.0f);
    stf32(guest_data::Float_310404, 0.25f);
    stf32(guest_data::Float_2F3888, 0.5f);
    stf32(guest_data::Float_30C754, -4.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.001f);
    // With the factor of 1 above, each update takes 0.5 from the life timer.
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    // The chain the routines follow: the object's first word is its method table, its second the
    // scene object, and offset 328 of the scene object holds the motion record.
    st32(kObj, kVt);
    st32(kObj + 4, kScene);
    st32(kScene + 328, kMotion);
    st32(kMotion, kMotionVt);
    // The scene position, which the trail, refresh and launch tests take as their starting point.
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
  }
};

// --- trail ---

TEST_F(FlightTest, TrailCrossAboutThePosition) {
  std::vector<std::vector<float>> pts;
  std::vector<uint32_t> who;
  // The points are copied during the call, because the routine gives back their guest memory
  // before it returns.
  fake(guest_addr::PointGrid_SetPoint, "SetPoint").pops(8).does([&](GuestContext&, const FakeCall& k) {
    pts.push_back(floats_at(k.args[0], 4));
    // Packs the emitter and the point index into one number, so a single compare checks both the
    // receiver and the order.
    who.push_back(k.ecx * 16 + k.args[1]);
  });
  // Key 1 finds the first emitter and any other key the second. The reference is kept so that
  // later parts of the test can make one of them missing.
  auto& find = fake(guest_addr::FindEmitterByOwnerAndKey, "Find").does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.args[1] == 1 ? 0x570000u : 0x580000u;
  });
  constexpr uint32_t kOff = 0x590000;
  // Moves the centre from (1, 2, 3) to (2, 2, 2), and its zero w leaves the position's w at 1.
  put_floats(kOff, {1.0f, 0.0f, -1.0f, 0.0f});
  EXPECT_EQ(call_this(Projectile_UpdateTrail, kObj, bits(0.5f), kOff), 8);
  EXPECT_EQ(find.call(0).args[0], kScene);
  ASSERT_EQ(pts.size(), 4u);
  EXPECT_EQ(who, (std::vector<uint32_t>{0x570000u * 16, 0x570000u * 16 + 1, 0x580000u * 16, 0x580000u * 16 + 1}));
  // At yaw 0 the level ribbon runs along x, from 2 - 0.5 to 2 + 0.5. The upright one below does
  // the same along y.
  EXPECT_EQ(pts[0], (std::vector<float>{1.5f, 2.0f, 2.0f, 1.0f}));
  EXPECT_EQ(pts[1], (std::vector<float>{2.5f, 2.0f, 2.0f, 1.0f}));
  EXPECT_EQ(pts[2], (std::vector<float>{2.0f, 1.5f, 2.0f, 1.0f}));
  EXPECT_EQ(pts[3], (std::vector<float>{2.0f, 2.5f, 2.0f, 1.0f}));
  // A quarter turn of yaw, no offset, only the second emitter.
  pts.clear();
  stf32(kScene + 220, static_cast<float>(std::numbers::pi / 2));
  // With the first lookup returning zero, just the two upright points may arrive, and the yaw must
  // not have moved them.
  find.does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[1] == 1 ? 0u : 0x580000u; });
  call_this(Projectile_UpdateTrail, kObj, bits(0.5f), 0u);
  ASSERT_EQ(pts.size(), 2u);
  EXPECT_EQ(pts[0], (std::vector<float>{1.0f, 1.5f, 3.0f, 1.0f}));
  // h0 would be (x - w cos, y, z + w sin): checked through the first emitter.
  pts.clear();
  find.does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[1] == 1 ? 0x570000u : 0u; });
  call_this(Projectile_UpdateTrail, kObj, bits(0.5f), 0u);
  ASSERT_EQ(pts.size(), 2u);
  // The float nearest to half pi has a cosine that is not quite zero, so x is allowed a small
  // error.
  EXPECT_NEAR(pts[0][0], 1.0f, 1e-6f);
  EXPECT_FLOAT_EQ(pts[0][2], 3.5f);
  EXPECT_FLOAT_EQ(pts[1][2], 2.5f);
}

// The ribbon centre P = position + offset is kept unrounded into the four points: with the position
// (1.3, 2.7, -0.9, 1), the offset (0.35, 0.1, 2.2, 0), yaw 0.6 and half-width 0.3 the upright
// ribbon's top is at y 0x40466667 at 0x037F (0x40466666 with P rounded to floats, and at
// 0x007F). Worked out with exact fractions, each step rounded to 53 or 24 bits, and the double
// sine and cosine.
TEST_F(FlightTest, TrailKeepsTheCentreUnrounded) {
  const struct {
    uint16_t cw;
    uint32_t top_y;
  } cases[] = {{0x037F, 0x40466667u}, {0x007F, 0x40466666u}};
  // Points are kept as raw words so that a difference in the last bit shows.
  std::vector<std::vector<uint32_t>> pts;
  fake(guest_addr::PointGrid_SetPoint, "SetPoint").pops(8).does([&](GuestContext&, const FakeCall& k) {
    pts.push_back({ld32(k.args[0]), ld32(k.args[0] + 4), ld32(k.args[0] + 8), ld32(k.args[0] + 12)});
  });
  fake(guest_addr::FindEmitterByOwnerAndKey, "Find").does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.args[1] == 1 ? 0x570000u : 0x580000u;
  });
  constexpr uint32_t kOff = 0x590000;
  put_floats(kOff, {0.35f, 0.1f, 2.2f, 0.0f});
  put_floats(kScene + 200, {1.3f, 2.7f, -0.9f, 1.0f});
  stf32(kScene + 220, 0.6f);
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    pts.clear();
    call_this(Projectile_UpdateTrail, kObj, bits(0.3f), kOff);
    ASSERT_EQ(pts.size(), 4u);
    // This end of the level ribbon has the same bits under both control words; the top of the
    // upright ribbon is what tells them apart.
    EXPECT_EQ(pts[0], (std::vector<uint32_t>{0x3FB381D2u, 0x40333333u, 0x3FBC1510u, 0x3F800000u})) << std::hex << k.cw;
    EXPECT_EQ(pts[3], (std::vector<uint32_t>{0x3FD33333u, k.top_y, 0x3FA66667u, 0x3F800000u})) << std::hex << k.cw;
  }
}

// --- steering ---

TEST_F(FlightTest, RefreshFollowsTheTargetObjectOrTheCharacter) {
  // The target ID is still zero here, so the active character's position must be taken.
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  put_floats(kCharScene + 200, {4.0f, 5.0f, 6.0f, 1.0f});
  EXPECT_EQ(call_this(Projectile_RefreshTargetPosition, kObj), 0);
  EXPECT_EQ(c.g_eax, kObj + 740);
  EXPECT_EQ(ld32(kObj + 736), kObj + 740);
  EXPECT_EQ(floats_at(kObj + 740, 4), (std::vector<float>{4.0f, 5.0f, 6.0f, 1.0f}));
  // A target ID is now set but the lookup finds nothing. The pointer is cleared next so that a
  // wrongly stored one would show.
  auto& find = fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(0);
  st32(kObj + 1048, 55);
  st32(kObj + 736, 0);
  call_this(Projectile_RefreshTargetPosition, kObj);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(find.call(0).args[0], 55u);
  // Found without a scene object: that object answers, nothing changes.
  constexpr uint32_t kOther = 0x5A0000;
  // EAX is now non-zero although nothing was copied, so a caller cannot take a non-zero result as
  // proof of a new position.
  find.returns(kOther);
  call_this(Projectile_RefreshTargetPosition, kObj);
  EXPECT_EQ(c.g_eax, kOther);
  EXPECT_EQ(ld32(kObj + 736), 0u);
  // Once the object has a scene object the copy succeeds. The position is changed as well, so the
  // values left by the first part cannot pass.
  st32(kOther + 4, kCharScene);
  put_floats(kCharScene + 200, {7.0f, 8.0f, 9.0f, 1.0f});
  call_this(Projectile_RefreshTargetPosition, kObj);
  EXPECT_EQ(c.g_eax, kObj + 740);
  EXPECT_EQ(floats_at(kObj + 740, 4), (std::vector<float>{7.0f, 8.0f, 9.0f, 1.0f}));
}

// Goes through the three ways to be allowed a turn: inside the cone, no target set, or within the
// unit distance. The last case fails them all and must leave the rotation alone.
TEST_F(FlightTest, SteerTurnsByABoundedStep) {
  // The fakes capture these by reference, so each case sets its geometry by assigning to them.
  float elev = 0.0f, yaw = 0.0f, dist = 5.0f;
  fake(guest_addr::GameObject_ElevationToPoint, "Elevation").pops(4).does(
      [&](GuestContext& g, const FakeCall&) { g.fpush(elev); });
  fake(guest_addr::GameObject_YawFromPoint, "Yaw").pops(4).does([&](GuestContext& g, const FakeCall&) { g.fpush(yaw); });
  fake(guest_addr::GameObject_DistanceTo, "Distance").pops(4).does([&](GuestContext& g, const FakeCall&) { g.fpush(dist); });
  // A plain subtraction without wrapping, wanted minus current. The rotation starts at zero, so
  // the differences are simply the case's own angles.
  fake(guest_addr::AngleDifference, "AngleDifference").does([](GuestContext& g, const FakeCall& k) {
    g.fpush(static_cast<double>(std::bit_cast<float>(k.args[1])) - std::bit_cast<float>(k.args[0]));
  });
  // The cone is 0.5 and, in the field set next, the largest turn is 0.1; a pitch difference of 0.3
  // is therefore inside the cone and cut to 0.1.
  stf32(kObj + 1052, 0.5f);
  stf32(kObj + 1060, 0.1f);
  struct Case {
    const char* what;
    float elev, yaw, dist;
    uint32_t target;
    uint8_t turned;
    float pitch, yaw_out;
  };
  // The near and far cases share the same angles and differ only in distance: exactly 1 still
  // turns, 1.5 does not.
  for (const Case& k : {Case{"inside the cone", 0.3f, -0.2f, 50.0f, kObj + 740, 1, 0.1f, -0.2f},
                        Case{"outside, no target", -3.0f, 3.0f, 50.0f, 0, 1, -3.0f, 0.1f},
                        Case{"outside, near", 2.0f, 0.0f, 1.0f, kObj + 740, 1, 0.1f, 0.0f},
                        Case{"outside, far", 2.0f, 0.0f, 1.5f, kObj + 740, 0, 0.0f, 0.0f}}) {
    SCOPED_TRACE(k.what);
    // Pitch and yaw restart at zero for each case. The other two components are non-zero so that
    // losing them would be noticed.
    put_floats(kScene + 216, {0.0f, 0.0f, 0.7f, 0.2f});
    // Set beforehand so the test can see the flag cleared on a turn and left alone otherwise.
    st8(kScene + 126, 1);
    elev = k.elev;
    yaw = k.yaw;
    dist = k.dist;
    st32(kObj + 736, k.target);
    EXPECT_EQ(call_this(Projectile_SteerTowardsTarget, kObj), 0);
    EXPECT_EQ(c.al(), k.turned);
    EXPECT_FLOAT_EQ(ldf32(kScene + 216), k.pitch);
    EXPECT_FLOAT_EQ(ldf32(kScene + 220), k.yaw_out);
    EXPECT_EQ(floats_at(kScene + 224, 2), (std::vector<float>{0.7f, 0.2f}));
    EXPECT_EQ(ld8(kScene + 126), k.turned ? 0u : 1u);
  }
}

TEST_F(FlightTest, VelocityAlongTheHeading) {
  std::vector<float> rot;
  fake(guest_addr::BuildRotationMatrix, "Rotation").pops(8).does([&](GuestContext&, const FakeCall& k) {
    rot = floats_at(k.args[0], 4);
    EXPECT_EQ(k.args[1], 4u);
    // Writes an identity matrix: of the 16 floats, indices 0, 5, 10 and 15 are the diagonal. The
    // velocity then has to come out as the plain forward vector.
    for (uint32_t i = 0; i < 16; ++i) stf32(k.ecx + 4 * i, (i % 5 == 0) ? 1.0f : 0.0f);
  });
  std::vector<float> v;
  auto& set = fake(guest_addr::MotionRecord_SetFromVector, "Set").pops(4).does(
      [&](GuestContext&, const FakeCall& k) { v = floats_at(k.args[0], 4); });
  put_floats(kScene + 216, {0.1f, 0.2f, 0.3f, 0.0f});
  EXPECT_EQ(call_this(Projectile_SetVelocityFromHeading, kObj, kMotion, bits(2.5f)), 8);
  // Shows that the scene's rotation was passed on, which the identity matrix would otherwise hide.
  EXPECT_EQ(rot, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.0f}));
  EXPECT_EQ(set.call(0).ecx, kMotion);
  EXPECT_EQ(v, (std::vector<float>{0.0f, 0.0f, -2.5f, 0.0f}));
}

// --- homing ---

class HomingTest : public FlightTest {
 protected:
  // Prepares a set-up that succeeds, so a failure test only has to change one return value or
  // field.
  void SetUp() override {
    FlightTest::SetUp();
    st32(kObj + 852, 0x04000011);
    st32(kObj + 856, 0x01000022);
    stf32(kObj + 1056, 1.5f);
    attach_ = &fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(0x5B0000);
    creator_ = &fake(0x605000, "NewMotion").returns(kMotion);
    // The routine reaches the creator through this pointer, so the fake's address has to be stored
    // here as well as registered.
    st32(guest_data::ReturningProjectile_MotionCreator, 0x605000);
    fake(guest_addr::SceneObject_SetLink328, "Link").pops(4);
    fake(0x606000, "MotionStart");
    st32(kMotionVt + 4, 0x606000);
    // The second vector is read inside the call, since the routine's local is gone by the time the
    // test looks.
    vectors_ = &fake(guest_addr::MotionRecord_SetSegmentVolume, "Vectors").pops(12).does(
        [this](GuestContext&, const FakeCall& k) { b_ = floats_at(k.args[2], 4); });
    velocity_ = &fake(0x607000, "Velocity").pops(8);
    // Entry 124 of the object's method table, at four bytes per entry, is the velocity slot that
    // both the set-up and the update call.
    st32(kVt + 4 * 124, 0x607000);
    fake(guest_addr::Record_SetVector76, "Vector76").pops(16);
    group_ = &fake(guest_addr::SceneObject_SetGroupMask, "Group").pops(8);
    fake(guest_addr::GameObject_SpawnEmitterPair19, "Emitters");
  }
  FakeGuestFunction *attach_ = nullptr, *creator_ = nullptr, *vectors_ = nullptr, *velocity_ = nullptr,
                    *group_ = nullptr;
  std::vector<float> b_;
};

TEST_F(HomingTest, SetupStartsTheFlight) {
  EXPECT_EQ(call_this(Projectile_SetupHoming, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // The order matters: the record is linked and started before it is given its volume and
  // velocity, and the emitters come last.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Attach", "NewMotion", "Link", "MotionStart", "Vectors", "Velocity",
                                                  "Vector76", "Group", "Emitters"}));
  // Offset 852 is passed ahead of 856, so the two IDs have different values to expose a swap.
  EXPECT_EQ(std::vector<uint32_t>(attach_->call(0).args, attach_->call(0).args + 5),
            (std::vector<uint32_t>{0x04000011u, 0x01000022u, 0, 0, 1}));
  EXPECT_EQ(ld32(kObj + 856), 0x01000094u);
  EXPECT_EQ(vectors_->call(0).args[0], bits(0.9f));
  EXPECT_EQ(b_, (std::vector<float>{0.0f, 0.0f, 1.5f, 0.0f}));
  EXPECT_EQ(velocity_->call(0).args[0], kMotion);
  // The speed must arrive as the bits of 1.5, not as a converted integer.
  EXPECT_EQ(velocity_->call(0).args[1], bits(1.5f));
  EXPECT_EQ(ld8(kMotion + 8) & 1u, 1u);
  EXPECT_EQ(group_->call(0).args[1], 5u);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1020), 3.0f);
  // Zero is the flying state, which is why the update fixtures need not set it.
  EXPECT_EQ(ld32(kObj + 956), 0u);
}

// Three failures in the order the routine meets them: no model ID, a failed attach, and no motion
// record.
TEST_F(HomingTest, SetupFailures) {
  st32(kObj + 852, 0xFFFFFFFFu);
  call_this(Projectile_SetupHoming, kObj);
  EXPECT_EQ(c.g_eax, 1u);
  // A missing ID must be noticed before any guest call is made.
  EXPECT_TRUE(call_log().empty());
  st32(kObj + 852, 0x04000011);
  attach_->returns(0);
  call_this(Projectile_SetupHoming, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // A failed attach leaves the model type alone, whereas the failed creator further down happens
  // after it was replaced.
  EXPECT_EQ(ld32(kObj + 856), 0x01000022u);
  attach_->returns(1);
  creator_->returns(0);
  call_this(Projectile_SetupHoming, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kObj + 856), 0x01000094u);
  EXPECT_TRUE(vectors_->calls().empty());
}

class HomingUpdateTest : public HomingTest {
 protected:
  // Puts the object in mid-flight without running the set-up: timer 2, drop distance 4 and nothing
  // flown yet.
  void SetUp() override {
    HomingTest::SetUp();
    stf32(kObj + 1020, 2.0f);
    stf32(kObj + 1024, 4.0f);
    stf32(kObj + 1028, 0.0f);
    stf32(kMotion + 124, 0.0f);
    fake(0x608000, "Steer");
    st32(kVt + 4 * 122, 0x608000);
    // Non-zero means the target is still there, so by default the flight goes on.
    refresh_ = &fake(0x609000, "Refresh").returns(1);
    st32(kVt + 4 * 123, 0x609000);
    fake(guest_addr::MotionRecord_GetVector232, "GetVector").pops(4);
    trail_ = &fake(guest_addr::Projectile_UpdateTrail, "Trail").pops(8);
    // Returns 2, the same value as a continued flight, so tests must count calls to this fake to
    // tell the two apart.
    finish_ = &fake(guest_addr::Projectile_Finish, "Finish").returns(2);
  }
  FakeGuestFunction *refresh_ = nullptr, *trail_ = nullptr, *finish_ = nullptr;
};

TEST_F(HomingUpdateTest, FlyingFrame) {
  EXPECT_EQ(call_this(Projectile_UpdateHoming, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // The velocity follows the steering, the trail takes its vector just before it is moved, and the
  // target is refreshed last.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Steer", "Velocity", "GetVector", "Trail", "Refresh"}));
  EXPECT_FLOAT_EQ(ldf32(kObj + 1020), 1.5f);  // 2.0 - 1.0 x 0.5
  EXPECT_FLOAT_EQ(ldf32(kObj + 1028), 1.5f);
  EXPECT_FLOAT_EQ(ldf32(kScene + 224), 0.25f);
  EXPECT_EQ(trail_->call(0).args[0], bits(0.05f));
  EXPECT_FLOAT_EQ(ldf32(kMotion + 124), 0.0f);
  // Past the drop distance: the fall eases towards -4.
  stf32(kObj + 1028, 3.0f);
  // 3 + 1.5 = 4.5 is past the drop distance of 4 but within the range of 8. The speed goes from 0
  // by half of -4 to -2.
  call_this(Projectile_UpdateHoming, kObj);
  EXPECT_FLOAT_EQ(ldf32(kMotion + 124), -2.0f);
  EXPECT_TRUE(finish_->calls().empty());
}

TEST_F(HomingUpdateTest, LifeAndFallStepsKeepTheirProductsOnTheX87Stack) {
  // life - K1 × K2 and vs + K × (C - vs): the products and the difference are kept, the results
  // stored. Expected bits from exact fractions, each step rounded to 53 or 24 bits, the stores to
  // floats.
  stf32(guest_data::Float_2F0A98, 0x1.1e7526p+0f);
  stf32(guest_data::BaseOverFrameRate, 0x1.adb12p-2f);
  stf32(guest_data::Float_2F3888, 0x1.c1d6c4p-2f);
  stf32(guest_data::Float_30C754, -0x1.d66de4p+1f);
  struct Case {
    uint16_t cw;
    uint32_t life, vs;
  };
  // The narrower word changes the last bit of both results, so a product rounded too early would
  // fail the first case.
  for (const Case& k : {Case{0x037F, 0x3F9E530F, 0xBFE878E2}, Case{0x007F, 0x3F9E530E, 0xBFE878E3}}) {
    c.g_fpu_cw = k.cw;
    // The update overwrites the timer, distance and vertical speed, so each case has to write them
    // again.
    stf32(kObj + 1020, 0x1.b4da3ep+0f);
    stf32(kObj + 1028, 3.0f);
    stf32(kMotion + 124, -0x1.705116p-2f);
    call_this(Projectile_UpdateHoming, kObj);
    EXPECT_EQ(ld32(kObj + 1020), k.life) << std::hex << k.cw;
    EXPECT_EQ(ld32(kMotion + 124), k.vs) << std::hex << k.cw;
  }
}

TEST_F(HomingUpdateTest, EndsOfTheFlight) {
  struct Case {
    const char* what;
    float timer, flown, contact;
    uint32_t refresh;
    bool finished, trailed;
  };
  // After adding the speed of 1.5, the two range cases stand at 8 and 8.5 against a limit of 8. In
  // the last case the trail is still moved, because the refresh comes after it.
  for (const Case& k : {Case{"timer zero", 0.0f, 0.0f, 0.0f, 1, true, false},
                        Case{"contact", 2.0f, 0.0f, 0.5f, 1, true, false},
                        Case{"exactly twice the drop", 2.0f, 6.5f, 0.0f, 1, false, true},
                        Case{"beyond twice the drop", 2.0f, 7.0f, 0.0f, 1, true, false},
                        Case{"target gone", 2.0f, 0.0f, 0.0f, 0, true, true}}) {
    SCOPED_TRACE(k.what);
    // Drops the calls of the previous case so the counts below belong to this one alone.
    clear_calls();
    stf32(kObj + 1020, k.timer);
    stf32(kObj + 1028, k.flown);
    stf32(kMotion + 228, k.contact);
    refresh_->returns(k.refresh);
    call_this(Projectile_UpdateHoming, kObj);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(finish_->calls().size(), k.finished ? 1u : 0u);
    EXPECT_EQ(trail_->calls().size(), k.trailed ? 1u : 0u);
  }
}

TEST_F(HomingUpdateTest, StoppedWaitAndMissingMotion) {
  // State 1 is the stopped wait. The timer goes from 0.6 to 0.1 and then below the threshold, so
  // the second call asks for removal.
  st32(kObj + 956, 1);
  stf32(kObj + 1020, 0.6f);
  call_this(Projectile_UpdateHoming, kObj);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1020), 0.1f);
  call_this(Projectile_UpdateHoming, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // Neither flying nor stopped: the object is kept, although its timer has already run out.
  st32(kObj + 956, 7);
  call_this(Projectile_UpdateHoming, kObj);
  EXPECT_EQ(c.g_eax, 2u);
  // None of the calls so far may have steered, moved the trail or finished the flight.
  EXPECT_TRUE(call_log().empty());
  st32(kScene + 328, 0);
  call_this(Projectile_UpdateHoming, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

// --- aimed ---

class AimedTest : public HomingTest {
 protected:
  // Reuses the attach, creator, link and emitter fakes of the homing set-up and adds a launch
  // record, whose fields take the place of the object's model IDs.
  void SetUp() override {
    HomingTest::SetUp();
    st32(kRec + 44, 0x01000033);
    st32(kRec + 48, 0x04000044);
    stf32(kRec + 40, 12.0f);
    // The record holds the address of a position, so a test can move the target by rewriting
    // kTarget.
    st32(kRec + 20, kTarget);
    stf32(kObj + 1032, 2.0f);
    setv_ = &fake(guest_addr::MotionRecord_SetFromVector, "SetFromVector").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { v_ = floats_at(k.args[0], 4); });
    // Replaces the top of the x87 stack in place, since the routine pushes its argument there and
    // pops the result from the same spot.
    asin_ = &fake(guest_addr::Crt_asin, "asin").does([](GuestContext& g, const FakeCall&) {
      g.st(0) = std::asin(g.st(0));
    });
  }
  FakeGuestFunction *setv_ = nullptr, *asin_ = nullptr;
  std::vector<float> v_;
};

TEST_F(AimedTest, LaunchTowardsTheTarget) {
  put_floats(kTarget, {1.0f, 2.0f, -1.0f, 1.0f});  // D = (0, 0, -4, 0)
  EXPECT_EQ(call_this(Projectile_SetupAimed, kObj, kRec), 4);
  EXPECT_EQ(c.g_eax, 2u);
  // The variant at offset 48 of the record must come first, then the type at offset 44.
  EXPECT_EQ(std::vector<uint32_t>(attach_->call(0).args, attach_->call(0).args + 2),
            (std::vector<uint32_t>{0x04000044u, 0x01000033u}));
  EXPECT_EQ(ld32(kObj + 856), 0x01000078u);
  EXPECT_EQ(ld8(kScene + 128), 4u);
  EXPECT_FLOAT_EQ(ldf32(kScene + 220), 0.0f);  // atan2(-0, 4)
  EXPECT_FLOAT_EQ(ldf32(kScene + 216), 0.0f);
  // The offset of length 4 is scaled to (0, 0, -1) and multiplied by the speed of 2.
  EXPECT_EQ(v_, (std::vector<float>{0.0f, 0.0f, -2.0f, 0.0f}));
  EXPECT_EQ(vectors_->call(0).args[0], bits(0.5f));
  EXPECT_EQ(b_, (std::vector<float>{0.0f, 0.0f, 2.0f, 0.0f}));
  // The launch position kept in the motion record, from which the aimed update later measures its
  // pitch.
  EXPECT_EQ(floats_at(kMotion + 76, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
  EXPECT_EQ(ld8(kMotion + 8) & 1u, 1u);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1024), 12.0f);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1020), 3.0f);
  EXPECT_EQ(ld32(kObj + 956), 0u);
  // Straight up: D.y = 1, the arcsine of 1.
  put_floats(kTarget, {1.0f, 7.0f, 3.0f, 1.0f});
  // The target is now 5 straight above, so the direction is (0, 1, 0) and the whole speed goes
  // into y.
  call_this(Projectile_SetupAimed, kObj, kRec);
  EXPECT_FLOAT_EQ(ldf32(kScene + 216), static_cast<float>(std::numbers::pi / 2));
  EXPECT_EQ(v_, (std::vector<float>{0.0f, 2.0f, 0.0f, 0.0f}));
}

TEST_F(AimedTest, DirectionFromTheKeptLengthAsTheControlWordRounds) {
  // D (stored) normalised by 1 / √(D.x² + (D.z² + D.y²)) with the sum, the root and the factor
  // kept; the yaw is atan2(-D.x, -D.z), the pitch asin D.y, the velocity 2 D. Expected bits from
  // exact fractions, each x87 step rounded to 53 or 24 bits, atan2 and asin of the C library, the
  // stores to floats.
  struct Case {
    float t[3];
    uint16_t cw;
    uint32_t d[3], yaw, pitch;
  };
  // For the first target the control word changes just the last bit of the direction's x. The
  // second gives the same bits under both.
  const Case cases[] = {
      {{-0x1.8fbe96p+0f, 0x1.e9769ap+1f, 0x1.df0088p+0f}, 0x037F, {0xBF444546, 0x3F0BC16F, 0xBEACFFEC}, 0x3F93ED9B,
       0x3F13D633},
      {{-0x1.8fbe96p+0f, 0x1.e9769ap+1f, 0x1.df0088p+0f}, 0x007F, {0xBF444547, 0x3F0BC16F, 0xBEACFFEC}, 0x3F93ED9B,
       0x3F13D633},
      {{-0x1.d40386p+1f, 0x1.bcb716p+1f, 0x1.51a1aap+1f}, 0x037F, {0xBF7363C6, 0x3E9A20E2, 0xBD977B36}, 0x3FBF1FB4,
       0x3E9C8E84},
      {{-0x1.d40386p+1f, 0x1.bcb716p+1f, 0x1.51a1aap+1f}, 0x007F, {0xBF7363C6, 0x3E9A20E2, 0xBD977B36}, 0x3FBF1FB4,
       0x3E9C8E84},
  };
  for (const Case& k : cases) {
    put_floats(kTarget, {k.t[0], k.t[1], k.t[2], 1.0f});
    c.g_fpu_cw = k.cw;
    call_this(Projectile_SetupAimed, kObj, kRec);
    ASSERT_EQ(v_.size(), 4u);
    // Halving undoes the speed of 2 exactly, so the direction's own bits can be compared.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(bits(v_[i] / 2.0f), k.d[i]) << std::hex << k.cw << " " << i;
    EXPECT_EQ(ld32(kScene + 220), k.yaw) << std::hex << k.cw;
    EXPECT_EQ(ld32(kScene + 216), k.pitch) << std::hex << k.cw;
  }
}

TEST_F(AimedTest, TargetAtTheLaunchPointAndTheCharacterAimPoint) {
  // The offset is zero and its length not above the minimum, so it is left unscaled and the
  // velocity is zero. The arcsine is still called, with 0.
  put_floats(kTarget, {1.0f, 2.0f, 3.0f, 1.0f});
  call_this(Projectile_SetupAimed, kObj, kRec);
  EXPECT_EQ(v_, (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(asin_->calls().size(), 1u);
  // Without a target address the aim point must come from the active character. The fake puts it 3
  // further along x, which gives minus half pi of yaw.
  st32(kRec + 20, 0);
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  auto& aim = fake(guest_addr::InvokeLinked324Slot75, "Aim").does([](GuestContext&, const FakeCall& k) {
    stf32(k.args[0], 4.0f);
    stf32(k.args[0] + 4, 2.0f);
    stf32(k.args[0] + 8, 3.0f);
    stf32(k.args[0] + 12, 1.0f);
  });
  call_this(Projectile_SetupAimed, kObj, kRec);
  EXPECT_EQ(aim.call(0).args[1], kCharScene);
  EXPECT_FLOAT_EQ(ldf32(kScene + 220), static_cast<float>(-std::numbers::pi / 2));
  EXPECT_EQ(v_, (std::vector<float>{2.0f, 0.0f, 0.0f, 0.0f}));
}

TEST_F(AimedTest, SetupFailures) {
  // There is no case for a missing model ID, because this set-up does not test for one.
  attach_->returns(0);
  call_this(Projectile_SetupAimed, kObj, kRec);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  attach_->returns(1);
  creator_->returns(0);
  call_this(Projectile_SetupAimed, kObj, kRec);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // As in the homing set-up, the type has already been replaced when the creator fails.
  EXPECT_EQ(ld32(kObj + 856), 0x01000078u);
  EXPECT_TRUE(setv_->calls().empty());
}

class AimedUpdateTest : public FlightTest {
 protected:
  // Builds on the base fixture directly, because the aimed update calls nothing through the
  // object's method table.
  void SetUp() override {
    FlightTest::SetUp();
    stf32(kObj + 1020, 2.0f);
    stf32(kObj + 1024, 10.0f);
    stf32(kObj + 1032, 2.0f);
    // The fall speed of -10 and, right after it, the divisor of 4.
    put_floats(kObj + 1036, {-10.0f, 4.0f});
    fake(guest_addr::MotionRecord_GetVector232, "GetVector").pops(4);
    trail_ = &fake(guest_addr::Projectile_UpdateTrail, "Trail").pops(8);
    finish_ = &fake(guest_addr::Projectile_Finish, "Finish").returns(2);
  }
  FakeGuestFunction *trail_ = nullptr, *finish_ = nullptr;
};

TEST_F(AimedUpdateTest, StraightThenFalling) {
  // A non-zero pitch shows that the straight part, with 2 flown against a drop distance of 10,
  // leaves it alone.
  put_floats(kScene + 216, {0.3f, 0.0f, 0.0f, 0.0f});
  EXPECT_EQ(call_this(Projectile_UpdateAimed, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1028), 2.0f);
  EXPECT_FLOAT_EQ(ldf32(kScene + 216), 0.3f);
  EXPECT_FLOAT_EQ(ldf32(kMotion + 124), 0.0f);
  EXPECT_EQ(trail_->calls().size(), 1u);
  // Beyond the drop: vertical speed 0 + (-10 - 0) x 1/4, pitch along the path from the start.
  stf32(kObj + 1028, 9.0f);
  put_floats(kMotion + 76, {1.0f, 5.0f, 7.0f, 1.0f});  // d = (0, -3, -4)
  // 9 + 2 = 11 is beyond the drop distance of 10, so this update changes both the vertical speed
  // and the pitch.
  call_this(Projectile_UpdateAimed, kObj);
  EXPECT_FLOAT_EQ(ldf32(kMotion + 124), -2.5f);
  EXPECT_FLOAT_EQ(ldf32(kScene + 216), static_cast<float>(std::atan2(-3.0, 4.0)));
}

TEST_F(AimedUpdateTest, LifeAndFallStepsKeepTheirProductsOnTheX87Stack) {
  // life - K1 × K2 and vs + (fall - vs) × (1 / divisor): the products, the quotient and the
  // difference are kept, the results stored. Expected bits from exact fractions, each step
  // rounded to 53 or 24 bits, the stores to floats.
  stf32(guest_data::Float_2F0A98, 0x1.1e7526p+0f);
  stf32(guest_data::BaseOverFrameRate, 0x1.adb12p-2f);
  // Neither the fall speed nor the divisor is a round number, so the reciprocal and the product
  // both have to round.
  put_floats(kObj + 1036, {-0x1.78d0f4p+3f, 0x1.5eb8fcp+2f});
  struct Case {
    uint16_t cw;
    uint32_t life, vs;
  };
  // Timer and fall each differ in the last bit between the two words, so both are checked for
  // early rounding.
  for (const Case& k : {Case{0x037F, 0x3F9E530F, 0xC0639B2B}, Case{0x007F, 0x3F9E530E, 0xC0639B2A}}) {
    c.g_fpu_cw = k.cw;
    stf32(kObj + 1020, 0x1.b4da3ep+0f);
    stf32(kObj + 1028, 9.0f);
    stf32(kMotion + 124, -0x1.b8c32ap+0f);
    call_this(Projectile_UpdateAimed, kObj);
    EXPECT_EQ(ld32(kObj + 1020), k.life) << std::hex << k.cw;
    EXPECT_EQ(ld32(kMotion + 124), k.vs) << std::hex << k.cw;
  }
}

// The offset from the launch point is kept unrounded into the pitch: from (-0.75, -8.5, -4.87) to
// (0.7, 2.2, 2.0) the pitch is 0x3F7D757F at 0x037F (0x3F7D757E with the offset rounded to
// floats, and at 0x007F). Worked out with exact fractions, each step rounded to 53 or 24 bits,
// and the double arctangent.
TEST_F(AimedUpdateTest, PitchFromTheUnroundedOffset) {
  const struct {
    uint16_t cw;
    uint32_t pitch;
  } cases[] = {{0x037F, 0x3F7D757Fu}, {0x007F, 0x3F7D757Eu}};
  put_floats(kScene + 200, {0.7f, 2.2f, 2.0f, 1.0f});
  put_floats(kMotion + 76, {-0.75f, -8.5f, -4.87f, 1.0f});
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    // Timer and distance are reset for each case, which keeps both runs in flight and past the
    // drop distance.
    stf32(kObj + 1020, 2.0f);
    stf32(kObj + 1028, 9.0f);
    call_this(Projectile_UpdateAimed, kObj);
    EXPECT_EQ(ld32(kScene + 216), k.pitch) << std::hex << k.cw;
  }
}

TEST_F(AimedUpdateTest, RangeEdgeAndEnds) {
  stf32(kObj + 1028, 98.0f);  // 100 exactly: goes on
  call_this(Projectile_UpdateAimed, kObj);
  EXPECT_TRUE(finish_->calls().empty());
  // The distance is now 102, beyond the limit of 100, so the flight is finished.
  call_this(Projectile_UpdateAimed, kObj);
  EXPECT_EQ(finish_->calls().size(), 1u);
  EXPECT_EQ(c.g_eax, 2u);
  stf32(kObj + 1028, 0.0f);
  // A contact value above the threshold ends the flight, though the distance was just set back to
  // zero.
  stf32(kMotion + 228, 1.0f);
  call_this(Projectile_UpdateAimed, kObj);
  EXPECT_EQ(finish_->calls().size(), 2u);
  stf32(kMotion + 228, 0.0f);
  // A NaN timer is not greater than zero, so it has to end the flight rather than let it run for
  // ever.
  stf32(kObj + 1020, std::nanf(""));
  call_this(Projectile_UpdateAimed, kObj);
  EXPECT_EQ(finish_->calls().size(), 3u);
  st32(kObj + 956, 1);
  stf32(kObj + 1020, 0.5f);
  call_this(Projectile_UpdateAimed, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);  // 0.0 is below the threshold
}

}  // namespace projectile_flight_test
