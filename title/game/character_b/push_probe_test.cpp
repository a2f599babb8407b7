/*
 * Runs the push probe against a small guest memory scene in which its engine calls are replaced by
 * fakes. The fixture first builds an arrangement that passes, and the tests then disturb single
 * values of it, move values onto their limits or choose angles that expose rounding. The fakes for
 * the segment query and the surface word read hit_t and surface from the fixture, so a test can
 * change these after the fakes are installed. The outcome is read from AL, the recorded calls and
 * the contact angle stored in the character.
 */
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"

namespace push_probe_test {

// The blocks lie 0x10000 bytes apart, far more than the largest offset used here, so a write to
// one cannot reach the next.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kOwner = 0x530000;
constexpr uint32_t kCamera = 0x540000;
constexpr uint32_t kSamples = 0x550000;  // 13 samples, 28 bytes apart

// Yaw 0: heading (0, 0, -1); the contact vector (0, 0, 1) faces against it (dot -1); its angle
// a = atan2(0, 1) = 0; a stick at angle 0 under a camera at 0 points along it.
class PushProbeTest : public GuestTest {
 public:
  void SetUp() override {
    GuestTest::SetUp();
    arrange();
  }
  // The passing arrangement.
  void arrange() {
    // Both members are reset here because the table test calls arrange() again between cases that
    // change them.
    hit_t = 0.5f;
    surface = 0x0008;
    st32(kChar + 4, kScene);
    st32(kScene + 328, kRecord);
    // 0x10 is the contact bit; the table test clears it with 0xEF, which leaves the other seven
    // bits set.
    st8(kRecord + 10, 0x10);
    put_floats(kRecord + 208, {0.0f, 0.0f, 1.0f, 0.0f});
    put_floats(kScene + 200, {10.0f, 1.0f, 20.0f, 1.0f});
    stf32(kScene + 220, 0.0f);
    // The probe offset has just a height, so the yaw does not move the start point unless a test
    // gives it an x or z part.
    put_floats(kChar + 2084, {0.0f, 0.5f, 0.0f, 0.0f});
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCamera);
    stf32(kCamera + 564, 0.0f);
    stf32(guest_data::FloatTenth, 0.1f);         // K_level
    stf32(guest_data::Float_31509C, -0.5f);      // K_facing
    stf32(guest_data::Float_2F0AF0, 0.5f);       // K_stick
    // The limits are stand-alone test values. 0.25 is exact as a float, so a stick deviation can
    // be placed precisely on it.
    stf32(guest_data::FloatQuarterPi, 0.25f);    // K_aim
    stf32(guest_data::Float_306E5C, 1.0f);       // K_lift
    stf32(guest_data::Float_30A208, 1.0f);       // K_reach
    for (uint32_t n = 0; n < 13; ++n) {
      stf32(kSamples + 28 * n + 16, 0.0f);
      stf32(kSamples + 28 * n + 20, 1.0f);
    }
    // The heading follows the yaw stored in the scene. At yaw 0 its x is -sin(0) = -0.0, which
    // explains the negative zero in the expected extent.
    fake(guest_addr::Character_GetHeadingNegZAxis, "Heading").pops(4).does(
        [](GuestContext&, const FakeCall& k) {
          float yaw = ldf32(kScene + 220);
          stf32(k.args[0], -std::sin(yaw));
          stf32(k.args[0] + 4, 0.0f);
          stf32(k.args[0] + 8, -std::cos(yaw));
          stf32(k.args[0] + 12, 0.0f);
        });
    // The angle is handed back unwrapped on the x87 stack, where the probe pops it, so the tests
    // keep to angles that need no wrapping.
    fake(guest_addr::WrapAngle, "Wrap").does(
        [](GuestContext& g, const FakeCall& k) { g.fpush(static_cast<double>(k.arg_f32(0))); });
    fake(guest_addr::Character_GetInputSample, "Sample").pops(4).does(
        [](GuestContext& g, const FakeCall& k) { g.g_eax = kSamples + 28 * k.args[0]; });
    // Offset 144 is the limit that the probe reads back from the query frame and doubles.
    fake(guest_addr::AssetManager_SegmentQueryPackage, "Query").pops(8).does(
        [this](GuestContext&, const FakeCall& k) { stf32(k.args[0] + 144, hit_t); });
    fake(guest_addr::EntryRef_GetU16At6, "Surface").does(
        [this](GuestContext& g, const FakeCall&) { g.g_eax = surface; });
  }
  float hit_t = 0.5f;  // distance 2 x 0.5 = 1.0, exactly the reach
  uint32_t surface = 0x0008;
  uint8_t probe() {
    // EAX starts as all ones, so an AL that was left unwritten would read 0xFF and match neither
    // expected answer.
    c.g_eax = 0xFFFFFFFFu;
    // The expected 0 is the number of argument bytes released by the handler.
    EXPECT_EQ(call_this(CharacterB_CheckPushProbeToState87, kChar), 0);
    return c.al();
  }
};

TEST_F(PushProbeTest, AllTestsPassSetsState87) {
  auto& seg = fake(guest_addr::Segment_Set, "SegSet").pops(24);
  auto& set = fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
  EXPECT_EQ(probe(), 1u);
  ASSERT_EQ(set.calls().size(), 1u);
  EXPECT_EQ(set.calls()[0].args[0], 87u);
  // Contact angle: yaw 0 less atan2(0, 1) = 0.
  EXPECT_EQ(ldf32(kChar + 2232), 0.0f);
  // P = (10, (1 + 1) + 0.5, 20, 1); D = 2 h.
  EXPECT_EQ(floats_at(seg.calls()[0].args[0], 4), (std::vector<float>{10.0f, 2.5f, 20.0f, 1.0f}));
  EXPECT_EQ(floats_at(seg.calls()[0].args[1], 4), (std::vector<float>{-0.0f, 0.0f, -2.0f, 0.0f}));
}

// Each case breaks one condition of the passing arrangement. The angle_written column tells on
// which side of the contact angle's store the probe stopped: the first three cases fail before it,
// the others after it.
TEST_F(PushProbeTest, EachFailingTestAnswersZero) {
  struct Case { const char* what; std::function<void(PushProbeTest&)> set_up; bool angle_written; };
  const Case cases[] = {
      {"no contact bit", [](PushProbeTest&) { st8(kRecord + 10, 0xEF); }, false},
      {"steep vector", [](PushProbeTest&) { stf32(kRecord + 212, 0.2f); }, false},
      {"facing along", [](PushProbeTest&) { stf32(kRecord + 216, -1.0f); }, false},
      {"weak oldest sample", [](PushProbeTest&) { stf32(kSamples + 28 * 12 + 20, 0.4f); }, true},
      {"stick off", [](PushProbeTest&) { stf32(kSamples + 28 * 3 + 16, 0.3f); }, true},
      {"out of reach", [](PushProbeTest& t) { t.hit_t = 0.6f; }, true},
      {"not pushable", [](PushProbeTest& t) { t.surface = 0xFFF7; }, true},
  };
  for (const Case& k : cases) {
    // Restores the passing values first, so that a case does not inherit the fault of the one
    // before it.
    arrange();
    fake(guest_addr::Segment_Set, "SegSet").pops(24);
    auto& set = fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
    // 9.0 is a marker that the arrangement cannot produce; finding it afterwards shows that the
    // angle was not written.
    stf32(kChar + 2232, 9.0f);
    k.set_up(*this);
    EXPECT_EQ(probe(), 0u) << k.what;
    EXPECT_TRUE(set.calls().empty()) << k.what;
    EXPECT_EQ(ldf32(kChar + 2232), k.angle_written ? 0.0f : 9.0f) << k.what;
  }
}

// Puts four comparisons on their limits at once, and the default hit_t adds the reach as a fifth.
// The probe must reject only what lies beyond a limit, so an inclusive test in any of these places
// would make this fail.
TEST_F(PushProbeTest, BoundsThemselvesPass) {
  fake(guest_addr::Segment_Set, "SegSet").pops(24);
  auto& set = fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
  stf32(kRecord + 212, 0.1f);                      // |v.y| = K_level
  stf32(kSamples + 28 * 5 + 20, 0.5f);             // magnitude = K_stick
  stf32(kSamples + 28 * 7 + 16, 0.25f);            // deviation = K_aim
  stf32(guest_data::Float_31509C, -0.99498743f);   // d = -sqrt(1 - 0.01) rounded
  // The vector keeps unit length, 0.1 squared plus 0.99498743 squared being about 1. With heading
  // (0, 0, -1) the dot product is -0.99498743, equal to the facing limit, and the contact angle
  // stays 0.
  put_floats(kRecord + 208, {0.0f, 0.1f, 0.99498743f, 0.0f});
  EXPECT_EQ(probe(), 1u);
  EXPECT_EQ(set.calls().size(), 1u);
}

TEST_F(PushProbeTest, AngleAndSineAreFloatsTheCosineIsNot) {
  // a = atan2(v.x, v.z) and sin yaw are stored as floats, cos yaw keeps its width. With o = (0,
  // 0.5, oz, 0) at the origin: +2232 = float(yaw - a), P.x = oz x float(sin yaw), P.z = oz x cos
  // yaw; each form the other way round gives another float at both precision settings.
  const float yaw = 0x1.1e9084p-1f, oz = 0x1.f2dee6p-1f;
  auto& seg = fake(guest_addr::Segment_Set, "SegSet").pops(24);
  fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
  for (uint16_t cw : {uint16_t{0x037F}, uint16_t{0x007F}}) {
    SCOPED_TRACE(testing::Message() << "cw 0x" << std::hex << cw);
    c.g_fpu_cw = cw;
    stf32(kScene + 220, yaw);
    // The vector points along the yaw while the faked heading points the opposite way, so the dot
    // product is about -1 and the facing test passes.
    put_floats(kRecord + 208, {0x1.0fd5e8p-1f, 0.0f, 0x1.b1e09p-1f, 0.0f});  // sin, cos of yaw
    put_floats(kScene + 200, {0.0f, 1.0f, 0.0f, 1.0f});
    put_floats(kChar + 2084, {0.0f, 0.5f, oz, 0.0f});
    // The samples carry the yaw as their angle, so under a camera at 0 they deviate from the
    // contact angle by just 2^-24.
    for (uint32_t n = 0; n < 13; ++n) stf32(kSamples + 28 * n + 16, yaw);
    // Drops the recorded call of the previous precision setting, so that index 0 below belongs to
    // this pass.
    seg.clear();
    ASSERT_EQ(probe(), 1u);
    // One float step for values between 0.5 and 1: the arctangent, once rounded to a float, lies
    // one step below the yaw.
    EXPECT_EQ(ld32(kChar + 2232), 0x33800000u);  // 2^-24
    ASSERT_EQ(seg.calls().size(), 1u);
    auto p = floats_at(seg.calls()[0].args[0], 4);
    // With the character at x = z = 0 and no x offset, P.x and P.z are the rotated offset itself,
    // so no later addition hides the last bits.
    EXPECT_EQ(bits(p[0]), 0x3F046EB3u);
    EXPECT_EQ(p[1], 2.5f);
    EXPECT_EQ(bits(p[2]), 0x3F536027u);
  }
}

}  // namespace push_probe_test
