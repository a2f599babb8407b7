#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/camera_types/camera_types.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_objects_5.h"

namespace camera_type1_test {

constexpr uint32_t kCam = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kTarget = 0x520000;
constexpr uint32_t kOut = 0x530000;
constexpr uint32_t kChar = 0x540000;
constexpr uint32_t kVtable = 0x550000;

class CameraType1Test : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The preset table: kinds 1..8 -> bodies in the routine; body order P1 < P2 < P3 < default.
    uint32_t body = guest_addr::CameraType1_Attach + 0x40;
    uint32_t p1 = body, p2 = body + 0x20, p3 = body + 0x40, dflt = body + 0x60;
    put_words(guest_data::CameraType1_Attach_JumpTable, {p2, p1, dflt, p3, p1, dflt, p2, dflt});
    stf32(guest_data::FloatEighth, 0.5f);
    stf32(guest_data::Float_2F7760, 0.5f);
    stf32(guest_data::Float_30E270, 0.5f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatTwo, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
  }
};

TEST_F(CameraType1Test, SetUpWritesTheDefaults) {
  guest_fill(kCam, 0x5A, CameraType1::kSize);
  st32(kCam + Camera::kSceneObject, kScene);
  fake(guest_addr::ReturnTrue, "ReturnTrue").returns(1);
  EXPECT_EQ(call_this(CameraType1_SetUp, kCam), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(floats_at(kCam + 740, 3), (std::vector<float>{3.0f, 6.0f, 2.0f}));
  EXPECT_EQ(ld32(kCam + 752), 0x5A5A5A5Au);
  EXPECT_EQ(ld32(kCam + 568), 0x3FB4F4ABu);
  EXPECT_EQ(ld32(kCam + 560), 0x3F860A92u);
  EXPECT_EQ(floats_at(kCam + 572, 2), (std::vector<float>{6.0f, 6.0f}));
  EXPECT_EQ(floats_at(kCam + 644, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
  for (uint32_t off : {564u, 580u, 596u, 608u, 660u, 672u, 724u, 736u, 900u, 904u, 912u, 948u, 996u, 1000u, 1004u})
    EXPECT_EQ(ld32(kCam + off), 0u) << off;
  EXPECT_EQ(ld8(kCam + 593), 0u);
  EXPECT_EQ(floats_at(kCam + 708, 4), (std::vector<float>{0.0f, 1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(floats_at(kCam + 756, 4), (std::vector<float>{4.0f, 10.0f, 6.0f, 0.0f}));
  EXPECT_EQ(floats_at(kCam + 772, 4), (std::vector<float>{4.0f, 10.0f, 6.0f, 0.0f}));
  EXPECT_EQ(ld32(kScene + 384), 1u);
}

struct AttachCase {
  uint32_t kind;
  std::vector<float> preset;  // near, far, height, fourth
};

TEST_F(CameraType1Test, AttachPicksThePresetOfTheKind) {
  const AttachCase cases[] = {
      {1, {2.0f, 10.0f, 0.25f, 0.1f}}, {2, {3.0f, 9.0f, 3.25f, 0.75f}}, {3, {3.0f, 7.0f, 2.25f, 0.75f}},
      {4, {3.0f, 7.0f, 1.75f, 0.7f}},  {0, {3.0f, 7.0f, 2.25f, 0.75f}}, {9, {3.0f, 7.0f, 2.25f, 0.75f}},
      {0xFFFFFFFFu, {3.0f, 7.0f, 2.25f, 0.75f}},
  };
  for (const AttachCase& k : cases) {
    st32(kCam + Camera::kFlags, 0xFFFFFFFFu);
    stf32(kCam + Camera::kViewAngle, 0.0f);
    c.g_eax = 0;
    EXPECT_EQ(call_this(CameraType1_Attach, kCam, kTarget, k.kind), 8);
    EXPECT_EQ(c.al(), 1u);
    EXPECT_EQ(ld32(kCam + 900), kTarget);
    EXPECT_EQ(floats_at(kCam + 740, 4), k.preset) << k.kind;
    EXPECT_EQ(ld32(kCam + 560), 0x3F860A92u);
    EXPECT_EQ(ld32(kCam + Camera::kFlags), 8u);
    EXPECT_EQ(floats_at(kCam + 572, 2), (std::vector<float>{k.preset[1], k.preset[1]}));
  }
}

TEST_F(CameraType1Test, GoalWithoutTargetIsTheLookAt) {
  put_floats(kCam + Camera::kLookAt, {1.0f, 2.0f, 3.0f, 4.0f});
  put_floats(kCam + 724, {5.0f, 5.0f, 5.0f, 5.0f});
  stf32(kCam + 584, 9.0f);
  EXPECT_EQ(call_this(CameraType1_ComputeGoal, kCam, kOut), 4);
  EXPECT_EQ(c.g_eax, kOut);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(ldf32(kCam + 584), 0.0f);
  EXPECT_EQ(floats_at(kCam + 724, 4), (std::vector<float>{5.0f, 5.0f, 5.0f, 5.0f}));
}

TEST_F(CameraType1Test, GoalApproachesTheAttachmentPoint) {
  st32(kCam + Camera::kTarget, kTarget);
  put_floats(kTarget + CameraTarget::kPosition, {10.0f, 0.0f, 0.0f, 1.0f});
  stf32(kCam + CameraType1::kHeight, 2.0f);
  put_floats(kCam + 724, {0.0f, 0.0f, 0.0f, 0.0f});
  auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([](GuestContext& g, const FakeCall& k) {
    GuestVec4{k.args[1]}.store({12.0f, 4.0f, 0.0f, 1.0f});
    g.g_eax = 1;
  });
  call_this(CameraType1_ComputeGoal, kCam, kOut);
  EXPECT_EQ(query.call(0).args[0], 0x10000008u);
  EXPECT_EQ(query.call(0).args[2], 17u);
  // Base (10, 2, 0, 1); e = (2, 2, 0, 0); the offset moves half way: (1, 1, 0, 0).
  EXPECT_EQ(floats_at(kCam + 724, 4), (std::vector<float>{1.0f, 1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{11.0f, 3.0f, 0.0f, 1.0f}));
  EXPECT_EQ(ldf32(kCam + 584), 0.0f);
}

// With the attachment point, bit for bit: (p - base) - offset and its eighth stay on the x87
// stack for the new offset (stored), which is added to the base: height 2.5811, point (-1.898,
// -1.355, -0.6674), target (0.0703, -0.4059, 0.772), offset (0.1598, -0.0638, -0.403), factor
// 0.3937. Worked out with exact fractions, each step rounded to 53 or 24 bits and the stores to
// float: the offset and the goal, component by component.
TEST_F(CameraType1Test, GoalTowardsTheAttachmentBitExact) {
  stf32(guest_data::FloatEighth, 0.3937f);
  st32(kCam + Camera::kTarget, kTarget);
  put_floats(kTarget + CameraTarget::kPosition, {0.0703f, -0.4059f, 0.772f, 0.0f});
  stf32(kCam + CameraType1::kHeight, 2.5811f);
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([](GuestContext& g, const FakeCall& k) {
    GuestVec4{k.args[1]}.store({-1.898f, -1.355f, -0.6674f, 0.0f});
    g.g_eax = 1;
  });
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> out;  // offset x, goal x, offset y, goal y, offset z, goal z
  };
  const Case cases[] = {{0x037F, {0xBF2D9392u, 0xBF1B9464u, 0xBFB6D9CDu, 0x3F3F264Eu, 0xBF4F9FB5u, 0xBD1FDEA0u}},
                        {0x007F, {0xBF2D9391u, 0xBF1B9463u, 0xBFB6D9CCu, 0x3F3F2650u, 0xBF4F9FB4u, 0xBD1FDE90u}}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kCam + 724, {0.1598f, -0.0638f, -0.403f, 0.0f});
    call_this(CameraType1_ComputeGoal, kCam, kOut);
    std::vector<uint32_t> got;
    for (uint32_t i = 0; i < 3; ++i) {
      got.push_back(ld32(kCam + 724 + 4 * i));
      got.push_back(ld32(kOut + 4 * i));
    }
    EXPECT_EQ(got, k.out) << k.cw;
  }
}

// Without it: the eye's distance from the target (the difference D not stored), its place between
// near 0.6297 and far 5.9373 and the rise k + u k stay on the x87 stack for the goal's y: height
// 1.0949, target (0.2654, -0.7803, 0.6235), offset y 0.1257, eye (-2.6068, -2.921, 2.0248). Worked
// out with exact fractions, each step rounded to 53 or 24 bits and the stores to float (D rounded
// to floats would give 0x3E660A2A at 0x037F).
TEST_F(CameraType1Test, GoalRiseBitExact) {
  st32(kCam + Camera::kTarget, kTarget);
  put_floats(kTarget + CameraTarget::kPosition, {0.2654f, -0.7803f, 0.6235f, 0.0f});
  put_floats(kCam + 740, {0.6297f, 5.9373f, 1.0949f});
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(0);
  put_floats(kCam + Camera::kEye, {-2.6068f, -2.921f, 2.0248f, 0.0f});
  struct Case {
    uint16_t cw;
    uint32_t y;
  } cases[] = {{0x037F, 0x3E660A2Bu}, {0x007F, 0x3E660A28u}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kCam + 724, {0.0f, 0.1257f, 0.0f, 0.0f});
    call_this(CameraType1_ComputeGoal, kCam, kOut);
    EXPECT_EQ(ld32(kOut + 4), k.y) << k.cw;
  }
}

// The raised base B and the goal G stay on the x87 stack until the goal is stored. Target (0, 1,
// 0, 0) in both. With the attachment point (0, 1, 0, 0), height 2^-30 and offset y 2^-23: B.y = 1
// + 2^-30, the new offset y 2^-24 - 2^-31 (0x337E0000) and the goal y 1 + 2^-24 + 2^-31, which
// rounds up to 0x3F800001; at 24 bits B.y is 1, the offset 2^-24 and the goal 1. Without it,
// offset y 2^-30, height 2^-23 and the eye on the target (u = 0, a rise of k = 2^-24): G.y = 1 +
// 2^-30 + 2^-24 rounds up to 0x3F800001; a G stored as floats (and every step at 24 bits) gives 1
// + 2^-24, which rounds to 1. Worked out by hand and with exact fractions.
TEST_F(CameraType1Test, BaseAndGoalAreKeptAtBothControlWords) {
  struct Case {
    uint16_t cw;
    bool attachment;
    float height, offset_y;
    uint32_t new_offset_y, goal_y;
  } cases[] = {
      {0x037F, true, 0x1p-30f, 0x1p-23f, 0x337E0000u, 0x3F800001u},
      {0x007F, true, 0x1p-30f, 0x1p-23f, 0x33800000u, 0x3F800000u},
      {0x037F, false, 0x1p-23f, 0x1p-30f, 0x30000000u, 0x3F800001u},
      {0x007F, false, 0x1p-23f, 0x1p-30f, 0x30000000u, 0x3F800000u},
  };
  st32(kCam + Camera::kTarget, kTarget);
  put_floats(kTarget + CameraTarget::kPosition, {0.0f, 1.0f, 0.0f, 0.0f});
  put_floats(kCam + Camera::kEye, {0.0f, 1.0f, 0.0f, 0.0f});
  auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16);
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    query.does([&k](GuestContext& g, const FakeCall& call) {
      GuestVec4{call.args[1]}.store({0.0f, 1.0f, 0.0f, 0.0f});
      g.g_eax = k.attachment ? 1u : 0u;
    });
    put_floats(kCam + 740, {3.0f, 7.0f, k.height});
    put_floats(kCam + 724, {0.0f, k.offset_y, 0.0f, 0.0f});
    call_this(CameraType1_ComputeGoal, kCam, kOut);
    EXPECT_EQ(ld32(kCam + 728), k.new_offset_y) << std::hex << k.cw << " " << k.attachment;
    EXPECT_EQ(words_at(kOut, 4), (std::vector<uint32_t>{0, k.goal_y, 0, 0})) << std::hex << k.cw << " " << k.attachment;
  }
}

struct HeightCase {
  float eye_z;
  float y;  // T.y + offset.y + k + u k with k = 0.5 x 2 = 1
};

TEST_F(CameraType1Test, GoalWithoutAttachmentRisesWithTheEyesDistance) {
  st32(kCam + Camera::kTarget, kTarget);
  put_floats(kTarget + CameraTarget::kPosition, {0.0f, 0.0f, 0.0f, 0.0f});
  put_floats(kCam + 740, {2.0f, 6.0f, 2.0f});
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(0);
  // u = (d - 2) / 4 within [0, 1].
  for (const HeightCase& k : {HeightCase{1.0f, 2.0f}, HeightCase{4.0f, 2.5f}, HeightCase{20.0f, 3.0f}}) {
    put_floats(kCam + 724, {0.0f, 1.0f, 0.0f, 0.0f});
    put_floats(kCam + Camera::kEye, {0.0f, 0.0f, k.eye_z, 0.0f});
    call_this(CameraType1_ComputeGoal, kCam, kOut);
    EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{0.0f, k.y, 0.0f, 0.0f})) << k.eye_z;
    EXPECT_EQ(floats_at(kCam + 724, 4), (std::vector<float>{0.0f, 0.5f, 0.0f, 0.0f}));
    EXPECT_EQ(ldf32(kCam + 584), 1.0f);
  }
}

TEST_F(CameraType1Test, FollowActiveCharacterAttachesThroughSlot32) {
  st32(guest_data::ActiveCharacter, kChar);
  st32(kChar + 4, kScene);
  st32(kCam, kVtable);
  st32(kVtable + 4 * 32, guest_addr::CameraType1_Attach);
  auto& attach = fake(guest_addr::CameraType1_Attach, "Attach").pops(8).does([](GuestContext& g, const FakeCall&) {
    st32(g.g_ecx + Camera::kFlags, 0xFF);
  });
  EXPECT_EQ(call_this(CameraType1_FollowActiveCharacter, kCam), 0);
  EXPECT_EQ(attach.call(0).ecx, kCam);
  EXPECT_EQ(attach.call(0).args[0], kScene);
  EXPECT_EQ(attach.call(0).args[1], 0u);
  EXPECT_EQ(ld32(kCam + Camera::kFlags), 8u);
}

}  // namespace camera_type1_test
