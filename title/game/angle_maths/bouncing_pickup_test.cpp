#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_state_object.h"
#include "title/symbols/game_world_entities_2.h"

namespace bouncing_pickup_test {

constexpr uint32_t kObject = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kCharacter = 0x520000, kCharVtable = 0x521000, kCharScene = 0x522000;
constexpr uint32_t kOwner = 0x530000, kCamera = 0x531000;

class BouncingPickupTest : public GuestTest {
 protected:
  FakeGuestFunction *create_ = nullptr, *hit_ = nullptr, *shake_ = nullptr, *rumble_ = nullptr,
                    *sound_ = nullptr, *sphere_ = nullptr;
  float sphere_radius_ = 1.0f;
  float centre_[4] = {100, 100, 100, 1};
  void SetUp() override {
    GuestTest::SetUp();
    guest_fill32(kVtable, 0, 50);
    st32(kVtable + 4 * 32, 0x5F0000);
    st32(kVtable + 4 * 37, 0x5F0010);
    st32(kVtable + 4 * 40, 0x5F0020);
    put_object(kObject, kVtable);
    st32(kObject + 4, kScene);
    fake(0x5F0000, "value").returns(0x99);
    fake(0x5F0010, "slot37").pops(8);
    fake(0x5F0020, "slot40");
    guest_fill32(kCharVtable, 0, 130);
    st32(kCharVtable + 4 * 122, 0x5F0030);
    put_object(kCharacter, kCharVtable);
    st32(guest_data::ActiveCharacter, kCharacter);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    hit_ = &fake(0x5F0030, "hit").pops(56);
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatHundredth, 2.0f);        // pull
    stf32(guest_data::FloatDegreesToRadians, 1.0f);
    stf32(guest_data::Float_2F7760, -0.5f);         // bounce speed factor
    stf32(guest_data::Float_2F0AF0, 0.5f);          // spin factor
    stf32(guest_data::Float_2F0DB0, 100.0f);        // shake range (squared)
    stf32(guest_data::SpawnHeightOffset, 8.0f);
    stf32(guest_data::Float_2F0AA4, 0.25f);
    stf32(guest_data::Float_2F61A4, 300.0f);
    create_ = &fake(guest_addr::CreateTypedObject, "Create");
    fake(guest_addr::ListenerRegistry_NotifyGroup, "Group").pops(8);
    shake_ = &fake(guest_addr::CameraType13_StartShake, "Shake").pops(12);
    rumble_ = &fake(guest_addr::PadManager_RequestRumble, "Rumble").pops(12);
    sound_ = &fake(guest_addr::Sound_StartAtObject, "Sound");
    sphere_ = &fake(guest_addr::InvokeLinked324Slot75, "Sphere").does([this](GuestContext& g, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, centre_[i]);
      stf32(k.args[0] + 32, sphere_radius_);
      g.g_eax = 1;
    });
    // Falling from y = 10 over ground 0 with radius 2: speed 0, spin 4.
    put_floats(kScene + 200, {0.0f, 10.0f, 0.0f, 1.0f});
    put_floats(kObject + 1040, {0.0f, 4.0f, 0.0f, 2.0f});
    st32(kObject + 1056, 0);
    put_words(kObject + 1020, {0x01000001u, 0x04000001u, 0x01000050u, 0x0A000007u, 0x1AF00001u});
  }
  uint32_t update() {
    EXPECT_EQ(call_this(BouncingPickup_Update, kObject), 0);
    return c.g_eax;
  }
};

TEST_F(BouncingPickupTest, FallsAndSpins) {
  EXPECT_EQ(update(), 2u);
  EXPECT_EQ(ldf32(kObject + 1040), -1.0f);       // 0 - 2 x 0.5
  EXPECT_EQ(ldf32(kScene + 204), 9.5f);          // 10 + (-1) x 0.5
  EXPECT_EQ(ldf32(kScene + 216), 2.0f);          // 4 x 0.5 x 1
  EXPECT_EQ(ldf32(kScene + 224), 2.0f);
  EXPECT_EQ(ld8(kObject + 604) & 4u, 4u);
  EXPECT_EQ(create_->count(), 0u);
}

TEST_F(BouncingPickupTest, PickedUpInsideTheSumOfSquares) {
  // Centre 2 above: dist^2 = (2 - 0.5)^2 = 2.25 after the fall... position y 9.5, centre 11.
  centre_[0] = 0.0f; centre_[1] = 11.0f; centre_[2] = 0.0f;
  sphere_radius_ = 0.5f;  // 2^2 + 0.5^2 = 4.25 > 2.25
  EXPECT_EQ(update(), 0xFFFFFFFFu);
  ASSERT_EQ(create_->count(), 1u);
  EXPECT_EQ(create_->call(0).args[0], 0x01000050u);
  EXPECT_EQ(create_->call(0).args[1], 0x0A000007u);
  EXPECT_EQ(create_->call(0).arg_f32(3), 9.5f);
  ASSERT_EQ(hit_->count(), 1u);
  EXPECT_EQ(hit_->call(0).args[0], 32u);
  EXPECT_EQ(hit_->call(0).args[1], 1u);
  EXPECT_EQ(hit_->call(0).arg_f32(4), 11.0f);
  EXPECT_EQ(call_log().back(), "Group");
  EXPECT_EQ(ld8(kObject + 604) & 4u, 0u);
}

TEST_F(BouncingPickupTest, FirstBounceSoundsAndShakesSecondEnds) {
  st32(guest_data::CameraOwnerPtr, kOwner);
  st32(kOwner + 1208, kCamera);
  st32(kCamera + 988, 13);
  st8(guest_data::ActivePadIndex, 2);
  st32(guest_data::PadManagerObject, 0x540000);
  put_floats(kScene + 200, {0.0f, 2.0f, 0.0f, 1.0f});  // falls below ground + radius
  centre_[0] = 0.0f; centre_[1] = 5.5f; centre_[2] = 0.0f;  // dist^2 = (5.5 - 1.5)^2 = 16
  sphere_radius_ = 0.0f;
  EXPECT_EQ(update(), 2u);
  EXPECT_EQ(ldf32(kScene + 204), 2.0f);          // put on ground + radius
  EXPECT_EQ(ldf32(kObject + 1040), 0.5f);        // -1 x -0.5
  EXPECT_EQ(ldf32(kObject + 1044), 2.0f);
  EXPECT_EQ(ld32(kObject + 1056), 1u);
  ASSERT_EQ(sound_->count(), 1u);
  EXPECT_EQ(sound_->call(0).args[0], 0x1AF00001u);
  // k = (8 - 4) x 0.25 = 1; h = 1 x (0.5 x 2) = 1; shake 0.5; rumble 300 -> 255.
  ASSERT_EQ(shake_->count(), 1u);
  EXPECT_EQ(shake_->call(0).ecx, kCamera);
  EXPECT_EQ(shake_->call(0).arg_f32(0), 0.5f);
  EXPECT_EQ(shake_->call(0).args[1], 0x3F91361Eu);
  EXPECT_EQ(shake_->call(0).args[2], 70u);
  ASSERT_EQ(rumble_->count(), 1u);
  EXPECT_EQ(rumble_->call(0).ecx, 0x540000u);
  EXPECT_EQ(rumble_->call(0).args[0], 2u);
  EXPECT_EQ(rumble_->call(0).args[1], 255u);
  EXPECT_EQ(rumble_->call(0).args[2], 15u);
  // Second bounce: the pick-up is made and the object ends.
  stf32(kScene + 204, 1.0f);
  EXPECT_EQ(update(), 0xFFFFFFFFu);
  EXPECT_EQ(create_->count(), 1u);
  EXPECT_EQ(sound_->count(), 1u);
}

// The shake factor k = (8 - sqrt(dist^2)) x 0.11 is kept unrounded through its limits: with the
// The fall and the spin bit for bit: the speed's pull dt x 0.01 and the spin's spin x dt x the
// degree factor stay on the x87 stack into their sums, which are stored. Speed 0.000862 at
// height 3e-6, spin 3.599469 and the rotation (0.035355, 0.052482) with dt = 1/60, worked out with
// exact fractions, each step rounded to 53 or 24 bits and the stores to float.
TEST_F(BouncingPickupTest, FallAndSpinBitExact) {
  stf32(guest_data::BaseOverFrameRate, 1.0f / 60.0f);
  stf32(guest_data::FloatHundredth, 0.01f);
  stf32(guest_data::FloatDegreesToRadians, 0.017453292f);
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> out;  // speed, height, rotation x and z
  };
  const Case cases[] = {
      {0x037F, {0x3A364707u, 0x3774C2CDu, 0x3D151A4Fu, 0x3D5B4145u}},
      {0x007F, {0x3A364708u, 0x3774C2CEu, 0x3D151A50u, 0x3D5B4146u}},
  };
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kScene + 200, {0.0f, 3e-6f, 0.0f, 1.0f});
    put_floats(kScene + 216, {0.035355f, 0.0f, 0.052482f, 0.0f});
    put_floats(kObject + 1040, {0.000862f, 3.599469f, -5.0f, 2.0f});  // speed, spin, ground, radius
    EXPECT_EQ(update(), 2u);
    EXPECT_EQ(create_->count(), 0u);
    EXPECT_EQ((std::vector<uint32_t>{bits(ldf32(kObject + 1040)), bits(ldf32(kScene + 204)),
                                     bits(ldf32(kScene + 216)), bits(ldf32(kScene + 224))}),
              k.out)
        << k.cw;
  }
}

// centre at (1.0, 6.2, 0.7) and a radius of 2.3 the shake is 0x3E4BA2B1 at 0x037F (0x3E4BA2B0 with
// k rounded to a float, and at 0x007F). Worked out with exact fractions, rounding to 53 or 24 bits
// at each step and to float at the stores.
TEST_F(BouncingPickupTest, ShakeFactorStaysOnTheX87Stack) {
  const struct {
    uint16_t cw;
    uint32_t shake;
  } cases[] = {{0x037F, 0x3E4BA2B1u}, {0x007F, 0x3E4BA2B0u}};
  st32(guest_data::CameraOwnerPtr, kOwner);
  st32(kOwner + 1208, kCamera);
  st32(kCamera + 988, 13);
  st32(guest_data::PadManagerObject, 0x540000);
  stf32(guest_data::Float_2F0AA4, 0.11f);
  centre_[0] = 1.0f; centre_[1] = 6.2f; centre_[2] = 0.7f;
  sphere_radius_ = 0.0f;
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kScene + 200, {0.0f, 2.0f, 0.0f, 1.0f});
    put_floats(kObject + 1040, {0.0f, 4.0f, 0.0f, 2.3f});
    st32(kObject + 1056, 0);
    EXPECT_EQ(update(), 2u);
    EXPECT_EQ(bits(shake_->call(shake_->count() - 1).arg_f32(0)), k.shake) << std::hex << k.cw;
    EXPECT_EQ(rumble_->call(rumble_->count() - 1).args[1], 119u) << std::hex << k.cw;
  }
}

TEST_F(BouncingPickupTest, NoShakeWithoutATypeThirteenCamera) {
  st32(guest_data::CameraOwnerPtr, kOwner);
  st32(kOwner + 1208, kCamera);
  st32(kCamera + 988, 12);
  put_floats(kScene + 200, {0.0f, 2.0f, 0.0f, 1.0f});
  EXPECT_EQ(update(), 2u);
  EXPECT_EQ(sound_->count(), 1u);
  EXPECT_EQ(shake_->count(), 0u);
  EXPECT_EQ(rumble_->count(), 0u);
}

TEST_F(BouncingPickupTest, SetUpAndScale) {
  fake(guest_addr::Random_Float, "Random").returns_st0(0.5);
  auto& find = fake(guest_addr::SortedKeyTable_Find, "Find").returns(0);
  const uint32_t kRecord = 0x550000;
  put_words(kRecord, {0x0100008Eu, 0x04000010u, 0x01000051u, 0x0A000008u, 0u});
  stf32(guest_data::FloatFour, 4.0f);
  EXPECT_EQ(call_this(BouncingPickup_SetUp, kObject, 0u), 4);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ldf32(kObject + 1044), 5.0f);  // 4 + 0.5 x 2
  EXPECT_EQ(ldf32(kObject + 1052), 2.0f);
  EXPECT_EQ(ldf32(kObject + 1048), 2.0f);  // 10 - 8
  EXPECT_EQ(call_this(BouncingPickup_SetUp, kObject, kRecord), 4);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);  // no model record
  EXPECT_EQ(ld32(kObject + 1028), 0x01000051u);
  find.returns(0x560000);
  fake(guest_addr::CreateItemForTypedRecord, "Item").returns(0x570000);
  auto& attach = fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
  auto& ensure = fake(guest_addr::GameObject_EnsureAttachment, "Ensure");
  stf32(guest_data::Float_2F775C, 6.0f);
  put_floats(kScene + 216, {1.0f, 7.0f, 1.0f, 7.0f});
  EXPECT_EQ(call_this(BouncingPickup_SetUp, kObject, kRecord), 4);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(attach.call(0).args[0], 0x570000u);
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{4.0f, 7.0f, 4.0f, 7.0f}));  // + 0.5 x 6 x 1
  EXPECT_EQ(ensure.call(0).args[0], 20u);
  EXPECT_EQ(ensure.call(0).arg_f32(1), 2.0f);
  EXPECT_EQ(ensure.call(0).args[2], 0x0200005Fu);
  EXPECT_EQ(ensure.call(0).args[3], 0x0100000Du);
  // Scale 2.0: the radius doubles, the scale is 2.0 itself.
  EXPECT_EQ(call_this(BouncingPickup_SetScale, kObject, 2.0f), 4);
  EXPECT_EQ(ldf32(kObject + 1052), 4.0f);
  EXPECT_EQ(floats_at(kScene + 232, 4), (std::vector<float>{2.0f, 2.0f, 2.0f, 0.0f}));
  // Zero: 0.5 x 0.75 + 0.25.
  stf32(guest_data::FloatThreeQuarters, 0.75f);
  stf32(guest_data::FloatQuarter, 0.25f);
  EXPECT_EQ(call_this(BouncingPickup_SetScale, kObject, 0.0f), 4);
  EXPECT_EQ(ldf32(kScene + 232), 0.625f);
}

// The random draws bit for bit: the draw 0.317102302342 answered as a double gives the spin
// 4 + 2r, the turn r x 279.254303 x 0.017484 added to the rotation (0.610711, 0.794237) and the
// random scale 0.75r + 0.25 (stored), which scales the radius 1.714557. Worked out with exact
// fractions, each step rounded to 53 or 24 bits and the stores to float.
TEST_F(BouncingPickupTest, SetUpAndScaleDrawsBitExact) {
  fake(guest_addr::Random_Float, "Random").returns_st0(0.317102302342);
  fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x560000);
  fake(guest_addr::CreateItemForTypedRecord, "Item").returns(0x570000);
  fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
  fake(guest_addr::GameObject_EnsureAttachment, "Ensure");
  const uint32_t kRecord = 0x550000;
  put_words(kRecord, {0x0100008Eu, 0x04000010u, 0x01000051u, 0x0A000008u, 0u});
  stf32(guest_data::FloatFour, 4.0f);
  stf32(guest_data::Float_2F775C, 279.254303f);
  stf32(guest_data::FloatDegreesToRadians, 0.017484f);
  stf32(guest_data::FloatThreeQuarters, 0.75f);
  stf32(guest_data::FloatQuarter, 0.25f);
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> out;  // spin, rotation x and z, scale, radius
  };
  const Case cases[] = {
      {0x037F, {0x40944B67u, 0x400A2C5Bu, 0x4015EB3Fu, 0x3EF9C46Du, 0x3F561EC1u}},
      {0x007F, {0x40944B68u, 0x400A2C5Cu, 0x4015EB40u, 0x3EF9C46Cu, 0x3F561EC0u}},
  };
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kScene + 216, {0.610711f, 0.0f, 0.794237f, 0.0f});
    EXPECT_EQ(call_this(BouncingPickup_SetUp, kObject, kRecord), 4);
    EXPECT_EQ(c.g_eax, 2u);
    stf32(kObject + 1052, 1.714557f);
    EXPECT_EQ(call_this(BouncingPickup_SetScale, kObject, 0.0f), 4);
    EXPECT_EQ((std::vector<uint32_t>{bits(ldf32(kObject + 1044)), bits(ldf32(kScene + 216)),
                                     bits(ldf32(kScene + 224)), bits(ldf32(kScene + 232)),
                                     bits(ldf32(kObject + 1052))}),
              k.out)
        << k.cw;
  }
}

}  // namespace bouncing_pickup_test
