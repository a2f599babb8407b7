/*
 * Checks the commands that move the player relative to a script object and those that spawn an
 * entity above the player. SetUp links the object and the player to scene objects and stores the
 * float constants that the commands read from guest memory. The tests then vary yaw, distance,
 * kind or FPU control word and compare the points and arguments received by fakes of the movement,
 * slot and spawn functions. Points are passed by address in the command's temporary stack space,
 * so the fakes copy them during the call.
 */
#include <cmath>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/object_properties/character_commands.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/platform.h"

namespace character_placement_test {

namespace Sc = ScriptCharacter;
namespace Sapi = SceneObjectApi;

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kChar = 0x520000;
constexpr uint32_t kCharVtable = 0x521000;
constexpr uint32_t kPlayerScene = 0x530000;
constexpr uint32_t kChild = 0x540000;
constexpr uint32_t kEntity = 0x550000;
constexpr uint32_t kSlot139 = 0x600000;

// Starts with a player present, so the tests for a missing player clear ActiveCharacter
// themselves.
class PlacementTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatHundredth, 0.01f);
    // 2^32 is the amount by which a signed load of a word with its top bit set falls short of the
    // unsigned value.
    stf32(guest_data::FloatTwoPow32, 4294967296.0f);
    // This constant is the height added to the player's position for a spawn point.
    stf32(guest_data::Float_2FD954, 0.5f);
    st32(kObj + RegisteredObject::kSceneObject, kScene);
    put_floats(kScene + Sapi::kPosition, {10.0f, 2.0f, 20.0f, 1.0f});
    // Only the place-at slot gets a target; the others stay 0, so a call through a wrong slot
    // can't reach the fake.
    for (uint32_t n = 0; n < 150; ++n) st32(kCharVtable + 4 * n, 0);
    st32(kCharVtable + 4 * Sc::kSlotPlaceAt, kSlot139);
    put_object(kChar, kCharVtable);
    st32(kChar + RegisteredObject::kSceneObject, kPlayerScene);
    st32(guest_data::ActiveCharacter, kChar);
    // The player's scene object is reached in two ways: placing at the object reads the
    // character's field, while the spawn commands read this global. Both have to agree.
    st32(guest_data::ActiveCharacterSceneObject, kPlayerScene);
  }
};

TEST_F(PlacementTest, ApproachZeroOnlyResetsTheCamera) {
  auto& reset = fake(guest_addr::ResetCameraForActiveCharacter, "ResetCamera");
  // The 16 bytes are four words: target address, radius, object and mode.
  auto& approach = fake(guest_addr::Character_BeginObjectApproach, "Approach").pops(16);
  EXPECT_EQ(call_this(ScriptCmd_ApproachObject, kObj, 0u), 4);
  ASSERT_EQ(reset.count(), 1u);
  EXPECT_EQ(reset.call(0).ecx, kChar);
  EXPECT_EQ(approach.count(), 0u);
}

TEST_F(PlacementTest, ApproachTargetsThePointInFrontOfTheObject) {
  std::vector<float> target;
  auto& approach = fake(guest_addr::Character_BeginObjectApproach, "Approach")
                       .pops(16)
                       .does([&](GuestContext&, const FakeCall& k) {
                         target = floats_at(k.args[0], 4);
                       });
  // This control word selects 24-bit precision, so the product of distance and scale is rounded as
  // a float.
  c.g_fpu_cw = 0x007F;
  // Yaw 0: the target lies at x + k, z - d; d = 300 hundredths = 3 (0.01f rounded times 300).
  stf32(kScene + Sapi::kYaw, 0.0f);
  // With yaw 0 the sine is 0 and the cosine 1, so x stays 10 and z becomes 20 - 3 = 17, while y
  // and w are copied from the object.
  EXPECT_EQ(call_this(ScriptCmd_ApproachObject, kObj, 300u), 4);
  ASSERT_EQ(approach.count(), 1u);
  EXPECT_EQ(approach.call(0).ecx, kChar);
  EXPECT_EQ(approach.call(0).arg_f32(1), 1.5f);
  EXPECT_EQ(approach.call(0).args[2], kObj);
  EXPECT_EQ(approach.call(0).args[3], 3u);
  float d = static_cast<float>(300.0f * 0.01f);
  EXPECT_EQ(target, (std::vector<float>{10.0f, 2.0f, 20.0f - d, 1.0f}));

  // Yaw pi/2: the target lies at x - d (sin 1), z about unchanged.
  stf32(kScene + Sapi::kYaw, 1.5707963705062866f);
  // 100 hundredths give d = 1, so x = 10 - 1 = 9. The float nearest pi/2 has a cosine that is tiny
  // but not 0, hence the tolerance.
  EXPECT_EQ(call_this(ScriptCmd_ApproachObject, kObj, 100u), 4);
  EXPECT_NEAR(target[0], 9.0f, 1e-6);
  EXPECT_NEAR(target[2], 20.0f, 1e-6);
  EXPECT_EQ(target[1], 2.0f);
}

TEST_F(PlacementTest, ApproachCountIsUnsigned) {
  std::vector<float> target;
  fake(guest_addr::Character_BeginObjectApproach, "Approach").pops(16).does(
      [&](GuestContext&, const FakeCall& k) { target = floats_at(k.args[0], 4); });
  c.g_fpu_cw = 0x007F;
  stf32(kScene + Sapi::kYaw, 0.0f);
  // At the origin z is simply -d, with no rounding from adding a position.
  put_floats(kScene + Sapi::kPosition, {0.0f, 0.0f, 0.0f, 0.0f});
  // Read as signed, this count would be -1 and put the target 0.01 behind the object instead of
  // about 42.9 million in front.
  EXPECT_EQ(call_this(ScriptCmd_ApproachObject, kObj, 0xFFFFFFFFu), 4);
  // 2^32 - 1 rounds to 2^32 in single precision; times 0.01f.
  float d = static_cast<float>(4294967296.0 * static_cast<double>(0.01f));
  EXPECT_EQ(target[2], -d);
  EXPECT_GT(d, 4.0e7f);
}

// The count 0x80000065 is the unsigned 2^31 + 101, loaded as 2^31 at 24 bits: d, its product with
// 0.01f, and the target's z = -d (yaw 0, at the origin) come out one float apart at the two
// precisions. Worked out with exact fractions, the product rounded to 53 or 24 bits and the store
// to float.
TEST_F(PlacementTest, ApproachCountWithTheTopBitAtEachPrecision) {
  std::vector<float> target;
  fake(guest_addr::Character_BeginObjectApproach, "Approach").pops(16).does(
      [&](GuestContext&, const FakeCall& k) { target = floats_at(k.args[0], 4); });
  stf32(kScene + Sapi::kYaw, 0.0f);
  put_floats(kScene + Sapi::kPosition, {0.0f, 0.0f, 0.0f, 0.0f});
  // Neighbouring floats are 2 apart at this size: the first pattern is -21474838 and the second
  // -21474836. The lower precision drops the 101 from the count before multiplying.
  for (const auto& [cw, z] :
       {std::pair<uint16_t, uint32_t>{0x037F, 0xCBA3D70Bu}, {0x007F, 0xCBA3D70Au}}) {
    c.g_fpu_cw = cw;
    EXPECT_EQ(call_this(ScriptCmd_ApproachObject, kObj, 0x80000065u), 4);
    ASSERT_EQ(target.size(), 4u);
    EXPECT_EQ(bits(target[2]), z) << cw;
  }
}

TEST_F(PlacementTest, BesideAndAtChildUseSlot139) {
  std::vector<std::vector<float>> points;
  // The slot removes three words: point address, radius and object. Here the mode of the approach
  // call is absent.
  auto& place = fake(kSlot139, "slot139").pops(12).does([&](GuestContext&, const FakeCall& k) {
    points.push_back(floats_at(k.args[0], 4));
  });
  stf32(kScene + Sapi::kYaw, 0.0f);
  // 0 just returns here, whereas the approach command takes it as a request to reset the camera.
  EXPECT_EQ(call_this(ScriptCmd_PlaceActiveCharacterBeside, kObj, 0u), 4);
  EXPECT_EQ(place.count(), 0u);
  EXPECT_EQ(call_this(ScriptCmd_PlaceActiveCharacterBeside, kObj, 100u), 4);
  ASSERT_EQ(place.count(), 1u);
  EXPECT_EQ(place.call(0).ecx, kChar);
  EXPECT_EQ(place.call(0).arg_f32(1), 1.5f);
  EXPECT_EQ(place.call(0).args[2], kObj);
  EXPECT_EQ(points[0][2], 19.0f);

  auto& child = fake(guest_addr::RegisteredObject_GetResourceChild, "GetResourceChild")
                    .pops(4)
                    .returns(kChild);
  // The child supplies x, y and z only; the command sets the fourth float to 0 itself.
  put_floats(kChild + 4, {7.0f, 8.0f, 9.0f});
  EXPECT_EQ(call_this(ScriptCmd_PlaceActiveCharacterAtChild, kObj, 3u), 4);
  EXPECT_EQ(child.call(0).ecx, kObj);
  // Scripts count children from 1, so 3 asks for index 2.
  EXPECT_EQ(child.call(0).args[0], 2u);
  ASSERT_EQ(place.count(), 2u);
  EXPECT_EQ(points[1], (std::vector<float>{7.0f, 8.0f, 9.0f, 0.0f}));

  child.returns(0);
  EXPECT_EQ(call_this(ScriptCmd_PlaceActiveCharacterAtChild, kObj, 3u), 4);
  // The child is valid again, so the missing player alone must prevent the placement.
  child.returns(kChild);
  st32(guest_data::ActiveCharacter, 0);
  EXPECT_EQ(call_this(ScriptCmd_PlaceActiveCharacterAtChild, kObj, 3u), 4);
  EXPECT_EQ(place.count(), 2u);
}

TEST_F(PlacementTest, PlaceAtObjectCopiesThePlacement) {
  // Distinct integer patterns show that the eight words are copied bit for bit and in order.
  for (uint32_t i = 0; i < 8; ++i) st32(kScene + Sapi::kPosition + 4 * i, 0x1000 + i);
  // This word lies just past the 32 copied bytes and must survive.
  st32(kPlayerScene + Sapi::kPosition + 32, 0xAAAA);
  // Set to 1 beforehand so that the command's clearing of the byte after the move shows up.
  st8(kPlayerScene + Sapi::kWorldValid, 1);
  EXPECT_EQ(call_this(ScriptCmd_PlaceActiveCharacterAtObject, kObj), 0);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(ld32(kPlayerScene + Sapi::kPosition + 4 * i), 0x1000 + i);
  EXPECT_EQ(ld32(kPlayerScene + Sapi::kPosition + 32), 0xAAAAu);
  EXPECT_EQ(ld8(kPlayerScene + Sapi::kWorldValid), 0u);

  // A player without a scene object has nowhere to copy to, and the command must return without
  // writing.
  st32(kChar + RegisteredObject::kSceneObject, 0);
  EXPECT_EQ(call_this(ScriptCmd_PlaceActiveCharacterAtObject, kObj), 0);
}

TEST_F(PlacementTest, SpawnsAboveThePlayerAndMarkTheEntity) {
  put_floats(kPlayerScene + Sapi::kPosition, {1.0f, 2.0f, 3.0f, 1.0f});
  std::vector<float> point;
  auto& keyed = fake(guest_addr::CollectibleItem_SpawnKeyed, "SpawnKeyed")
                    .returns(kEntity)
                    .does([&](GuestContext&, const FakeCall& k) { point = floats_at(k.args[0], 4); });
  // A spawn that returns 0 leaves no entity to mark, so the command must skip the flag byte.
  auto& fixed = fake(guest_addr::CollectibleItem_SpawnFixed, "SpawnFixed").returns(0);
  auto& key = fake(guest_addr::CharacterKeyFromKind, "CharacterKeyFromKind").returns(0x4200004E);
  st32(kChar + Sc::kKind, 2);
  // The mark is OR-ed in, so existing bits stay: 0x81 | 0x10 = 0x91.
  st8(kEntity + 848, 0x81);
  EXPECT_EQ(call_std(ScriptCmd_SpawnKeyedEntityAtActiveCharacter, 2u), 4);
  EXPECT_EQ(key.call(0).args[0], 2u);
  ASSERT_EQ(keyed.count(), 1u);
  // Only y changes: 2 + 0.5 = 2.5.
  EXPECT_EQ(point, (std::vector<float>{1.0f, 2.5f, 3.0f, 1.0f}));
  EXPECT_EQ(keyed.call(0).args[1], 0x10000u);
  EXPECT_EQ(keyed.call(0).args[2], 4u);
  EXPECT_EQ(keyed.call(0).args[3], 0x4200004Eu);
  EXPECT_EQ(keyed.call(0).arg_f32(4), 4.0f);
  EXPECT_EQ(keyed.call(0).arg_f32(5), 0.0f);
  EXPECT_EQ(ld8(kEntity + 848), 0x91u);

  // Kind 2 spawned at speed 4 above; kind 3 gets the slower 2.5.
  st32(kChar + Sc::kKind, 3);
  EXPECT_EQ(call_std(ScriptCmd_SpawnEntityAtActiveCharacter), 0);
  ASSERT_EQ(fixed.count(), 1u);
  EXPECT_EQ(fixed.call(0).args[1], 0x10000u);
  EXPECT_EQ(fixed.call(0).args[2], 4u);
  EXPECT_EQ(fixed.call(0).arg_f32(3), 2.5f);
  EXPECT_EQ(fixed.call(0).arg_f32(4), 0.0f);

  // The scene object global is still set, so it is the cleared character pointer that stops both
  // spawns.
  st32(guest_data::ActiveCharacter, 0);
  EXPECT_EQ(call_std(ScriptCmd_SpawnEntityAtActiveCharacter), 0);
  EXPECT_EQ(call_std(ScriptCmd_SpawnKeyedEntityAtActiveCharacter, 2u), 4);
  EXPECT_EQ(fixed.count(), 1u);
  EXPECT_EQ(keyed.count(), 1u);
}

}  // namespace character_placement_test
