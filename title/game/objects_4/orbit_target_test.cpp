/*
 * Runs the orbiting object's two methods on hand-filled guest memory, with the random draws, the
 * muzzle query and the spawn replaced by fakes. The fixture lays out a home point, a radius of 5
 * and a height range of 2, and each test then changes the fields it needs, makes the call and
 * reads back the angle, the target or the flag word. The call log carries as much weight as the
 * numbers: random draws mark the wandering branch, and an empty log marks the branch that faces a
 * character.
 */
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_world_entities_6.h"
#include "title/symbols/game_world_entities_8.h"

namespace orbit_target_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kChar = 0x520000;
constexpr float kPi = 3.14159265f;

class OrbitTargetTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj + 4, kScene);
    // This word comes out at +76 of the spawn record, which FiresAtTheCharacter checks.
    st32(kObj + 8, 0x1234);
    stf32(guest_data::FloatPi, kPi);
    stf32(guest_data::LargeDistanceSentinel, 1.0e6f);
    // The wandering step: one call moves the angle by this much, up or down.
    stf32(guest_data::Float_306C70, 0.25f);
    stf32(guest_data::Float_2F0AF0, 0.5f);
    put_floats(kObj + 672, {10, 1, 20});
    stf32(kObj + 1188, 5.0f);
    stf32(kObj + 1228, 2.0f);
    put_floats(kScene + 200, {10, 1, 20, 1});
    // Kept as a pointer because each test chooses its own integer draw, while the float draw stays
    // at 0.5 unless replaced.
    random_ = &fake(guest_addr::Random_Int, "RandomInt");
    fake(guest_addr::Random_Float, "RandomFloat").returns_st0(0.5);
  }
  FakeGuestFunction* random_;
};

// Rounds the product to float before subtracting. The third test shows the method keeps that
// product unrounded, so results from this helper are compared with EXPECT_FLOAT_EQ and not bit for
// bit.
float behind(float home, float trig, float r) {
  return static_cast<float>(static_cast<double>(home) - static_cast<double>(static_cast<float>(trig * r)));
}

TEST_F(OrbitTargetTest, FacesACharacterInsideTheCircle) {
  st32(guest_data::ActiveCharacterSceneObject, kChar);
  put_floats(kChar + 200, {13, 7, 24, 1});  // 3² + 4² = 25: on the circle, outside
  put_floats(kObj + 740, {0, 0, 0, 0});
  stf32(kObj + 692, 0.0f);
  random_->returns(1);
  EXPECT_EQ(call_this(PickOrbitTargetPoint, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"RandomInt", "RandomFloat"}));
  EXPECT_EQ(ldf32(kObj + 692), 0.25f);  // 1 mod 10 < 2: the step added
  EXPECT_EQ(ldf32(kObj + 744), 2.0f);   // 1 + 2 * 0.5
  clear_calls();
  // 3² + 3.9² = 24.21 is below 25. The height difference of 6 is not counted, as its 36 would put
  // the character outside.
  put_floats(kChar + 200, {13, 7, 23.9f, 1});  // inside
  EXPECT_EQ(call_this(PickOrbitTargetPoint, kObj), 0);
  EXPECT_TRUE(call_log().empty());
  // The target is home minus sine and cosine times r, so adding pi turns it to the character's
  // side: atan2(3, 3.9) + pi is about 3.80, which gives x of about 13.05 and z of about 23.96.
  float a = static_cast<float>(std::atan2(3.0, static_cast<double>(23.9f) - 20.0) + static_cast<double>(kPi));
  EXPECT_FLOAT_EQ(ldf32(kObj + 692), a);
  // Facing a character puts the target at home height, with no draw added.
  EXPECT_EQ(ldf32(kObj + 744), 1.0f);
  float got = ldf32(kObj + 692);
  EXPECT_FLOAT_EQ(ldf32(kObj + 740), behind(10, static_cast<float>(std::sin(static_cast<double>(got))), 5));
  EXPECT_FLOAT_EQ(ldf32(kObj + 748), behind(20, static_cast<float>(std::cos(static_cast<double>(got))), 5));
}

TEST_F(OrbitTargetTest, WandersWithoutACharacter) {
  st32(guest_data::ActiveCharacterSceneObject, 0);
  struct Case {
    uint32_t n;
    float angle;
  };
  // The draw is taken modulo 10: 10 and 21 leave 0 and 1, which add the step, while 2 and 9
  // subtract it. 2 is the first value on the subtracting side.
  for (const Case& k : {Case{10, 0.25f}, Case{21, 0.25f}, Case{2, -0.25f}, Case{9, -0.25f}}) {
    random_->returns(k.n);
    stf32(kObj + 692, 0.0f);
    EXPECT_EQ(call_this(PickOrbitTargetPoint, kObj), 0);
    EXPECT_EQ(ldf32(kObj + 692), k.angle) << k.n;
    EXPECT_EQ(random_->calls().back().ecx, guest_data::GameRandomSeed);
  }
  // Angle -0.25: x = 10 - sin(-0.25) * 5, z = 20 - cos(-0.25) * 5.
  EXPECT_FLOAT_EQ(ldf32(kObj + 740), behind(10, static_cast<float>(std::sin(-0.25)), 5));
  EXPECT_FLOAT_EQ(ldf32(kObj + 748), behind(20, static_cast<float>(std::cos(-0.25)), 5));
  // A radius whose square exceeds the sentinel faces the (absent) character's origin instead.
  stf32(kObj + 1188, 2000.0f);
  // 2000² is 4,000,000, above the sentinel of 1,000,000, so no draw is made even without a
  // character.
  clear_calls();
  call_this(PickOrbitTargetPoint, kObj);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(OrbitTargetTest, TargetAndCircleTestKeepTheProductsOnTheStack) {
  // sin(a) x r, cos(a) x r and +1228 x the draw stay on the x87 stack until the target is stored;
  // the squared distance to the character and r² are compared unstored. Expected bits from a
  // separate model of the steps with exact fractions, each x87 step rounded to 53 or 24 bits, the
  // sine and cosine (below pi/4) from the C library.
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> target;  // +740, +744, +748
    bool inside;                   // the character at a distance that parts from r below a float step
  };
  // Bits 8 and 9 of the control word choose the x87 precision: 0x007F clears both for 24 bits,
  // 0x037F sets both for the wider case. The expected targets differ by only one or two units in
  // the last place, so one extra rounding to float would show.
  for (const Case& k : {Case{0x037F, {0x409a3609, 0x4006f8a1, 0x3f5e7b32}, true},
                        Case{0x007F, {0x409a3608, 0x4006f8a0, 0x3f5e7b30}, false}}) {
    c.g_fpu_cw = k.cw;
    st32(guest_data::ActiveCharacterSceneObject, 0);
    random_->returns(1);
    // 0.3 has no exact binary form, unlike the fixture's 0.5, so the rounding of its product can
    // be seen.
    fake(guest_addr::Random_Float, "RandomFloat").returns_st0(0.3);
    put_floats(kObj + 672, {0x1.efc466p+2f, 0x1.bbbd4cp+0f, 0x1.6a23ccp+2f});
    stf32(kObj + 692, 0x1.2bb042p-2f);
    stf32(guest_data::Float_306C70, 0x1.0617d4p-2f);
    stf32(kObj + 1188, 0x1.673d16p+2f);
    stf32(kObj + 1228, 0x1.407c0ap+0f);
    call_this(PickOrbitTargetPoint, kObj);
    EXPECT_EQ(words_at(kObj + 740, 3), k.target) << std::hex << k.cw;

    st32(guest_data::ActiveCharacterSceneObject, kChar);
    put_floats(kObj + 672, {0x1.16d118p+3f, 0, 0x1.44bbd8p+3f});
    put_floats(kChar + 200, {0x1.897d82p+1f, 0, 0x1.2d15c6p+3f, 1});
    // Radius and distance are both about 5.69, so rounding alone decides the side: inside with the
    // wide setting, outside with 24 bits.
    stf32(kObj + 1188, 0x1.6bf97ep+2f);
    clear_calls();
    call_this(PickOrbitTargetPoint, kObj);
    EXPECT_EQ(call_log().empty(), k.inside) << std::hex << k.cw;
  }
}

TEST_F(OrbitTargetTest, FiresAtTheCharacter) {
  st32(guest_data::ActiveCharacterSceneObject, kChar);
  put_floats(kChar + 200, {13, 7, 24, 1});
  // Stands in for a muzzle point that was found: it writes the point through the second argument
  // and answers 1.
  auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does(
      [](GuestContext& g, const FakeCall& k) {
        const float p[4] = {1, 2, 3, 4};
        for (int i = 0; i < 4; ++i) stf32(k.args[1] + 4 * i, p[i]);
        g.g_eax = 1;
      });
  std::vector<uint32_t> rec;
  auto& spawn = fake(guest_addr::SpawnConfiguredEntity, "Spawn").does([&](GuestContext&, const FakeCall& k) {
    // 22 words are the record's 88 bytes, copied while the call runs, because the test has the
    // record's address only there.
    for (uint32_t i = 0; i < 22; ++i) rec.push_back(ld32(k.args[0] + 4 * i));
  });
  st32(kObj + 1220, 0x7);
  EXPECT_EQ(call_this(FireAimedEntityAtCharacter, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Query", "Spawn"}));
  EXPECT_EQ(query.call(0).ecx, kScene);
  EXPECT_EQ(query.call(0).args[0], 0x10000040u);
  EXPECT_EQ(query.call(0).args[2], 0x10u);
  EXPECT_EQ(spawn.call(0).args[1], 0x11E8u);
  // The aim point is the character's position with y raised from 7 to 7.5. The zeros matter too,
  // since they show that the words not filled were cleared.
  EXPECT_EQ(rec, (std::vector<uint32_t>{kScene, bits(1), bits(2), bits(3), bits(4), bits(50.0f), bits(13), bits(7.5f),
                                        bits(24), bits(1), 0x010000D0, 0x04000067, 0x010000D0, 0x0400016D, 0, 0, 0,
                                        bits(0.3f), 0, 0x1234, 0, 0}));
  // 0x7 without bit 0x2 is 0x5, so the neighbouring bits survive the shot.
  EXPECT_EQ(ld32(kObj + 1220), 0x5u);
  // No muzzle point: nothing fired, the bit kept.
  clear_calls();
  query.does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  st32(kObj + 1220, 0x7);
  EXPECT_EQ(call_this(FireAimedEntityAtCharacter, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Query"}));
  EXPECT_EQ(ld32(kObj + 1220), 0x7u);
}

}  // namespace orbit_target_test
