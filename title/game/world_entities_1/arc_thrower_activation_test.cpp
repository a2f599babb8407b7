/*
 * Checks activation and the configured spawn by running them on hand-laid guest memory with their
 * callees replaced by fakes. The fixture sets up one thrower with a node, a scene position and an
 * active character, and individual tests then change options or node fields before calling.
 * Results are read back by raw byte offset, and the order of calls is compared through the fakes'
 * log. The fakes must remove the right number of argument bytes and leave the x87 results the code
 * pops.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_1/world_entity_fixture.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_1.h"
#include "title/symbols/game_world_entities_6.h"

namespace arc_thrower_activation_test {

using world_entity_fixture::kEnt;
using world_entity_fixture::kScene;

// Guest addresses for objects the tests lay out by hand: the node goes into the thrower's resource
// field, the character into the active-character global, and the data object is what the resource
// lookup can return.
constexpr uint32_t kNode = 0x580000;
constexpr uint32_t kChar = 0x590000;
constexpr uint32_t kData = 0x5A0000;

// Defaults give the non-plain, non-circle path with the default model type, so a test changes just
// the fields its own case needs. The fakes whose arguments or results matter are kept in pointers.
class ActivationTest : public world_entity_fixture::WorldEntityTest {
 protected:
  void SetUp() override {
    WorldEntityTest::SetUp();
    // Activation compares the scale with these two guest values but stores its own constants, so
    // both must be in memory for the clamp to work.
    put_floats(guest_data::FloatFive, {5.0f});
    put_floats(guest_data::FloatTenth, {0.1f});
    put_floats(guest_data::FloatHalfPi, {1.5707964f});
    // The bit pattern of 100.0, which activation should copy unchanged into timer C's stamp.
    st32(guest_data::GameClock, 0x42C80000u);
    st32(kEnt + 16, kNode);
    st32(kEnt + 856, 0x01000149);
    st32(guest_data::ActiveCharacter, kChar);
    st32(kChar + 8, 0x777);
    // The position is at +200 of the scene object and the rotation at +216, which puts the yaw at
    // +220.
    put_floats(kScene + 200, {10.0f, 1.0f, 20.0f, 1.0f});
    put_floats(kScene + 216, {0.0f, 0.0f, 0.0f, 0.0f});
    slot(37, 8);
    ensure_ = &fake(guest_addr::GameObject_EnsureAttachment, "Ensure").pops(16);
    reset_ = &fake(guest_addr::ArcThrower_ResetToIdle, "Reset");
    anim_ = &fake(guest_addr::GameObject_RequestAnimation, "Anim").pops(4);
    fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
    handle_ = &fake(guest_addr::GameObject_EnsureAreaRecord1176, "Handle").pops(8);
    ref_ = &fake(guest_addr::GameObject_CreateAssetRef1168, "Ref").pops(4);
    // Returning 0 means no object in the resource slot, so the active character's serial 0x777
    // stays linked.
    data_ = &fake(guest_addr::RegisteredObject_GetResourceData, "Data").pops(8).returns(0);
    // Writes the home position during the call. The flanks can match it only if activation copies
    // them afterwards, so this also checks the order.
    save_ = &fake(guest_addr::Object_SaveModelTransform, "Save").does([this](GuestContext&, const FakeCall&) {
      put_floats(kEnt + 672, {10.0f, 1.0f, 20.0f, 1.0f});
    });
    spread_ = &fake(guest_addr::ArcThrower_SpreadFlankPoints, "Spread").pops(8);
  }
  FakeGuestFunction *ensure_ = nullptr, *reset_ = nullptr, *anim_ = nullptr, *handle_ = nullptr, *ref_ = nullptr,
                    *data_ = nullptr, *save_ = nullptr, *spread_ = nullptr;
};

// With options 0 the thrower gets its marker attachment and the idle reset. No start slot appears
// in the log because the node's start bit is clear.
TEST_F(ActivationTest, PreparesTheFields) {
  // Three neighbouring IDs at +1192, +1196 and +1200. The first goes to the asset reference, the
  // other two to the area record, as the argument checks below confirm.
  put_words(kEnt + 1192, {0x11, 0x22, 0x33});
  stf32(kNode + 80, 3.0f);
  EXPECT_EQ(call_this(ArcThrower_Activate, kEnt), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot37", "Ensure", "Reset", "Handle", "Ref", "Data", "Save", "Spread"}));
  EXPECT_EQ(floats_at(kEnt + 1356, 1)[0], 40.0f);
  EXPECT_EQ(ldf32(kEnt + 1368), 40.0f);
  EXPECT_EQ(ldf32(kEnt + 1376), 20.0f);
  EXPECT_EQ(ldf32(kEnt + 1400), 30.0f);
  EXPECT_EQ(ldf32(kEnt + 1412), 50.0f);
  EXPECT_EQ(ldf32(kEnt + 1416), 2.0f);
  EXPECT_EQ(ldf32(kEnt + 1524), 1.0f);
  EXPECT_EQ(ldf32(kEnt + 1492), 1.0f);
  EXPECT_EQ(ldf32(kEnt + 1496), 100.0f);
  EXPECT_EQ(ensure_->call(0).args[0], 0u);
  EXPECT_EQ(ensure_->call(0).args[2], 0x0200005Fu);
  EXPECT_EQ(handle_->call(0).args[0], 0x22u);
  EXPECT_EQ(handle_->call(0).args[1], 0x33u);
  EXPECT_EQ(ref_->call(0).args[0], 0x11u);
  EXPECT_EQ(data_->call(0).args[0], 7u);
  EXPECT_EQ(data_->call(0).args[1], 1u);
  EXPECT_EQ(ld8(kEnt + 1343) & 1, 1);
  EXPECT_EQ(ld32(kEnt + 1508), 0x777u);
  EXPECT_EQ(ldf32(kEnt + 628), 1.0f);
  EXPECT_EQ(floats_at(kScene + 232, 4), (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f}));
  EXPECT_EQ(floats_at(kEnt + 1572, 4), (std::vector<float>{10.0f, 1.0f, 20.0f, 1.0f}));
  EXPECT_EQ(floats_at(kEnt + 1588, 4), (std::vector<float>{10.0f, 1.0f, 20.0f, 1.0f}));
  // Yaw is 0, so the spread angle is 0 - pi/2, and the distance is the 3.0 stored at the node's
  // +80.
  EXPECT_FLOAT_EQ(spread_->call(0).arg_f32(0), -1.5707964f);
  EXPECT_EQ(spread_->call(0).arg_f32(1), 3.0f);
  EXPECT_EQ(ldf32(kEnt + 1568), 5.0f);
  EXPECT_EQ(ld32(kEnt + 1564), 0u);
}

// Combines three independent variations: the plain option, a linked object from the resource slot,
// and a model type other than the default. Attachment and idle reset must be absent from the log.
TEST_F(ActivationTest, PlainStartLinkedObjectAndOtherModel) {
  st32(kEnt + 1564, 1);
  st32(kEnt + 856, 0x01000150);
  st32(kData + 8, 0x999);
  data_->returns(kData);
  // The start bit. On the plain path it leads to slot 127, and the event ID preset to 5 must then
  // be cleared.
  st32(kNode + 92, 0x200);
  slot(127);
  st32(kEnt + 588, 5);
  call_this(ArcThrower_Activate, kEnt);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot37", "Anim", "Entry", "Handle", "Ref", "Data", "slot127", "Save",
                                                  "Spread"}));
  EXPECT_EQ(anim_->call(0).args[0], 0x09000185u);
  EXPECT_EQ(ld32(kEnt + 1508), 0x999u);
  EXPECT_EQ(ld32(kEnt + 1296), 0x09000117u);
  EXPECT_EQ(ld32(kEnt + 588), 0u);
  // The plain bit 0x1 was there before the call; activation adds 0x200 for the other model type.
  EXPECT_EQ(ld32(kEnt + 1564), 0x201u);
  EXPECT_EQ(ldf32(kEnt + 1568), 3.0f);
}

TEST_F(ActivationTest, ScaleBounds) {
  struct Case {
    float node_scale, scale;
  };
  // Zero and negative scales fall back to 1.0, 2.5 lies inside the range, and the last two are cut
  // to the upper and lower bounds.
  for (const Case& k : {Case{0.0f, 1.0f}, Case{-2.0f, 1.0f}, Case{2.5f, 2.5f}, Case{7.0f, 5.0f}, Case{0.05f, 0.1f}}) {
    stf32(kNode + 56, k.node_scale);
    call_this(ArcThrower_Activate, kEnt);
    EXPECT_EQ(ldf32(kEnt + 628), k.scale);
    EXPECT_EQ(ldf32(kScene + 240), k.scale);
    // The scale's fourth component stays 1.0 whatever the node holds.
    EXPECT_EQ(ldf32(kScene + 244), 1.0f);
  }
}

TEST_F(ActivationTest, CircleModeCentreAheadOfTheObject) {
  // Passes its argument straight through on the x87 stack, so the test sees the unwrapped angle
  // pi/2 - pi in both the call and the stored field.
  auto& wrap = fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) {
    g.fpush(static_cast<double>(k.arg_f32(0)));
  });
  st32(kEnt + 1564, 0x10);
  stf32(kNode + 80, 2.0f);
  stf32(kScene + 220, 1.5707964f);  // facing +x
  stf32(kEnt + 1632, 0.5f);
  call_this(ArcThrower_Activate, kEnt);
  EXPECT_FLOAT_EQ(wrap.call(0).arg_f32(0), 1.5707964f - 3.1415927f);
  EXPECT_FLOAT_EQ(ldf32(kEnt + 1636), 1.5707964f - 3.1415927f);
  std::vector<float> m = floats_at(kEnt + 1620, 4);
  // Position x 10 plus radius 2 times sin(pi/2) gives 12. The cosine is about 0, so z stays at 20.
  EXPECT_NEAR(m[0], 12.0f, 1e-5f);
  EXPECT_EQ(m[1], 1.0f);
  EXPECT_NEAR(m[2], 20.0f, 1e-5f);
  EXPECT_EQ(m[3], 2.0f);  // w + r x the earlier fourth word
  // The eight calls of the default path plus the angle wrap. Option 0x20 is clear, so the turn
  // toward the character is not made.
  EXPECT_EQ(call_log().size(), 9u);
}

// The centre adds r x (sin, 0, cos, w) to the position with each product unrounded: radius 2.3,
// heading 0.35, position (0.3, 1.1, 0.7, 1), fourth word 0.5. Worked out with exact fractions from
// the host's sin and cos of 0.35f stored as floats, each step rounded to 53 or 24 bits; products
// rounded to float give x 0x3F8B5960 and z 0x4037135F at 0x037F, as the 24-bit steps do.
TEST_F(ActivationTest, CircleCentreAddsTheUnroundedProducts) {
  fake(guest_addr::WrapAngle, "Wrap").returns_st0(0.0);
  st32(kEnt + 1564, 0x10);
  stf32(kNode + 80, 2.3f);
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> centre;
  };
  // Control word 0x007F selects 24-bit precision. It moves x and z by one unit in the last place,
  // while y and the fourth word, 1 + 2.3 x 0.5 = 2.15, agree in both cases.
  const Case cases[] = {{0x037F, {0x3F8B595Fu, 0x3F8CCCCDu, 0x4037135Eu, 0x4009999Au}},
                        {0x007F, {0x3F8B5960u, 0x3F8CCCCDu, 0x4037135Fu, 0x4009999Au}}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kScene + 200, {0.3f, 1.1f, 0.7f, 1.0f});
    stf32(kScene + 220, 0.35f);
    // Must be restored for each case, because the previous run replaced this word with its result
    // of 2.15.
    stf32(kEnt + 1632, 0.5f);
    call_this(ArcThrower_Activate, kEnt);
    std::vector<uint32_t> got;
    for (float f : floats_at(kEnt + 1620, 4)) got.push_back(bits(f));
    EXPECT_EQ(got, k.centre) << k.cw;
  }
}

// Options 0x30 join circle mode with facing the character. The angle wrap and slot 35 each leave a
// value on the x87 stack, so an unchanged stack top shows that activation popped both.
TEST_F(ActivationTest, CircleModeFacingTheCharacterAndZeroRadius) {
  fake(guest_addr::WrapAngle, "Wrap").returns_st0(0.0);
  auto& orbit = fake(guest_addr::ArcThrower_OrbitTowardCharacter, "Orbit").pops(4);
  slot(35).returns_st0(1.0);
  st32(kEnt + 1564, 0x30);
  stf32(kNode + 80, 0.0f);
  uint32_t top = c.g_fpu_top;
  call_this(ArcThrower_Activate, kEnt);
  EXPECT_EQ(c.g_fpu_top, top);
  EXPECT_EQ(orbit.call(0).args[0], 1u);
  // With radius 0 the centre falls on the object's own position.
  EXPECT_EQ(floats_at(kEnt + 1620, 3), (std::vector<float>{10.0f, 1.0f, 20.0f}));
}

TEST_F(ActivationTest, SpawnConfiguredFillsTheRecord) {
  st32(kEnt + 8, 0x4321);
  std::vector<uint32_t> rec;
  auto& spawn = fake(guest_addr::SpawnConfiguredEntity, "Spawn").does([&](GuestContext&, const FakeCall& k) {
    // The record is copied out during the call because it sits on the guest stack and is released
    // once the spawn returns. Word i is at byte offset 4 x i, so entry 17 is the field at +68.
    for (uint32_t i = 0; i < 20; ++i) rec.push_back(ld32(k.args[0] + 4 * i));
  });
  EXPECT_EQ(call_this(ArcThrower_SpawnConfigured, kEnt, 1.0f, 2.0f, 3.0f, 4.0f), 16);
  EXPECT_EQ(spawn.call(0).args[1], 0x10ECu);
  ASSERT_EQ(rec.size(), 20u);
  EXPECT_EQ(rec[0], kScene);
  EXPECT_EQ(rec[1], 0x41200000u);  // 10.0
  EXPECT_EQ(rec[3], 0x41A00000u);  // 20.0
  EXPECT_EQ(rec[5], 0x43480000u);  // 200.0
  // Words 6 to 9 hold the target (1, 2, 3, 4) in the order it was passed.
  EXPECT_EQ(rec[6], 0x3F800000u);
  EXPECT_EQ(rec[9], 0x40800000u);
  EXPECT_EQ(rec[10], 0x010000E8u);
  EXPECT_EQ(rec[11], 0x04000299u);
  EXPECT_EQ(rec[12], 0x010000E8u);
  EXPECT_EQ(rec[13], 0x04000278u);
  EXPECT_EQ(rec[15], 0x04000299u);
  EXPECT_EQ(rec[17], 0x3E4CCCCDu);  // 0.2
  EXPECT_EQ(rec[19], 0x4321u);
}

}  // namespace arc_thrower_activation_test
