/*
 * Runs Character_SpawnEffectAndSound on a hand-built character and scene object, with the
 * functions it calls replaced by fakes. The fixture sets up the successful case, where motion
 * passes, creation gives an effect and placement works, and each test changes only what it needs.
 * The tests then read the result in AL, the request word and the arguments the fakes recorded.
 * Fakes keep counting across calls, so tests that call the spawner several times clear the ones
 * they check again.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_objects_2.h"

namespace effect_spawner_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x530000;
constexpr uint32_t kEffect = 0x580000;

class EffectSpawnerTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The word at +4 is the scene object pointer and +8 is the serial later handed to the
    // placement call.
    st32(kChar + 4, kScene);
    st32(kChar + 8, 0x77);
    // Position at +200 and orientation at +216. The orientation's second component, 0.5, is the
    // yaw.
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
    put_floats(kScene + 216, {0.0f, 0.5f, 0.0f, 1.0f});
    // The two thresholds differ, so a comparison against the wrong one changes the outcome. The
    // values can be represented exactly in binary, which lets the tests hit equality.
    stf32(guest_data::FloatTenth, 0.5f);
    stf32(guest_data::Float_2F1DB8, 0.25f);
    motion_ = &fake(guest_addr::Character_TestMotionCondition, "Motion").pops(4).returns(1);
    // Reads the scale straight from the guest stack: esp + 4 steps over the return address, and 4
    // * 11 more reaches the twelfth argument, at esp + 48.
    create_ = &fake(guest_addr::CreateTypedObject, "Create")
                   .does([this](GuestContext&, const FakeCall& k) { scale_ = ldf32(k.esp + 4 + 4 * 11); })
                   .returns(kEffect);
    place_ = &fake(guest_addr::SpawnedObject_PlaceAtObjectById, "Place").pops(20).returns(1);
    sound_ = &fake(guest_addr::Sound_StartAtObject, "Sound");
    not8_ = &fake(guest_addr::Character_TestModelFlags1Not8, "Not8").pops(4).returns(0);
    scene3_ = &fake(guest_addr::IsSceneState3Sub1, "Scene3").returns(0);
    // Writes a fixed vector through the output pointer in argument 0, so the test does not depend
    // on the real rotation.
    rotate_ = &fake(guest_addr::RotateVectorAboutY, "Rotate").does([](GuestContext& g, const FakeCall& k) {
      put_floats_at(k.args[0], {-0.25f, 0.0f, -0.75f, 0.0f});
      g.g_eax = k.args[0];
    });
  }
  static void put_floats_at(uint32_t a, std::initializer_list<float> v) {
    for (float f : v) {
      stf32(a, f);
      a += 4;
    }
  }
  float scale_ = 0.0f;  // the twelfth word of the last creation
  FakeGuestFunction* motion_ = nullptr;
  FakeGuestFunction* create_ = nullptr;
  FakeGuestFunction* place_ = nullptr;
  FakeGuestFunction* sound_ = nullptr;
  FakeGuestFunction* not8_ = nullptr;
  FakeGuestFunction* scene3_ = nullptr;
  FakeGuestFunction* rotate_ = nullptr;
};

TEST_F(EffectSpawnerTest, MotionTestFails) {
  motion_->returns(0);
  st32(kChar + 1960, 0x400);
  EXPECT_EQ(call_this(Character_SpawnEffectAndSound, kChar, 1.0f, 0u), 8);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(kChar + 1960), 0x400u);
  // The motion test is the only call logged, so nothing further ran, and the request above is
  // still pending.
  EXPECT_EQ(call_log().size(), 1u);
}

TEST_F(EffectSpawnerTest, PeriodicBranchEveryEighthFrame) {
  st8(kChar + 4840, 1);
  stf32(kChar + 4844, 0.5f);
  stf32(kChar + 1712, 0.75f);
  // A request is posted as well, to show that the periodic branch leaves it alone and starts no
  // sound.
  st32(kChar + 1960, 0x400);
  int spawned = 0;
  for (uint32_t frame = 0; frame < 16; ++frame) {
    st8(guest_data::SteppedFrameCount, static_cast<uint8_t>(frame));
    EXPECT_EQ(call_this(Character_SpawnEffectAndSound, kChar, 3.0f, 0u), 8);
    EXPECT_EQ(c.al(), 1u);
  }
  spawned = static_cast<int>(create_->count());
  // Of frames 0 to 15 only 0 and 8 have their low three bits clear.
  EXPECT_EQ(spawned, 2);
  const FakeCall& k = create_->call(0);
  EXPECT_EQ(k.args[1], 0x040000B8u);
  EXPECT_EQ(k.arg_f32(3), 2.5f);  // y + 0.5
  EXPECT_EQ(k.arg_f32(7), 0.5f);  // the yaw of the orientation
  EXPECT_EQ(ld32(kChar + 1960), 0x400u);
  EXPECT_EQ(sound_->count(), 0u);
  // At the threshold: nothing.
  create_->clear();
  stf32(kChar + 1712, 0.5f);
  // Frame 8 passes the frame mask, so only the stick, equal to its threshold, can hold the effect
  // back.
  st8(guest_data::SteppedFrameCount, 8);
  EXPECT_EQ(call_this(Character_SpawnEffectAndSound, kChar, 3.0f, 0u), 8);
  EXPECT_EQ(create_->count(), 0u);
}

TEST_F(EffectSpawnerTest, NoRequestNoWork) {
  EXPECT_EQ(call_this(Character_SpawnEffectAndSound, kChar, 1.0f, 0u), 8);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(create_->count(), 0u);
  EXPECT_EQ(sound_->count(), 0u);
}

// Each row sets both special tests, the state, the stick and the options, then names the expected
// effect and sound. The sound is checked in every row, including the two that create no effect.
TEST_F(EffectSpawnerTest, RequestTable) {
  const struct {
    const char* name;
    uint32_t options, state, not8, scene3;
    float stick;
    uint32_t kind, sound;  // kind 0: none
  } cases[] = {
      {"ordinary", 0, 1, 0, 0, 0, 0x0400003C, 0x1AF000FD},
      {"ordinary suppressed", 2, 17, 0, 0, 0, 0, 0x1AF000D1},
      {"special state 18", 0, 18, 1, 0, 0, 0x04000187, 0x1AF000FD},
      {"special state 29 by scene", 0, 29, 0, 1, 0, 0x04000187, 0x1AF000D1},
      {"special fast stick", 0, 1, 1, 0, 0.5f, 0x04000186, 0x1AF000FD},
      {"special stick at threshold", 0, 1, 1, 0, 0.25f, 0, 0x1AF000FD},
  };
  for (auto k : cases) {
    SCOPED_TRACE(k.name);
    create_->clear();
    sound_->clear();
    scene3_->clear();
    // Bit 0 is set next to the request bit so that the check for 1 below proves only the request
    // was cleared.
    st32(kChar + 1960, 0x401);
    st32(kChar + 2028, k.state);
    stf32(kChar + 1712, k.stick);
    not8_->returns(k.not8);
    scene3_->returns(k.scene3);
    EXPECT_EQ(call_this(Character_SpawnEffectAndSound, kChar, 2.0f, k.options), 8);
    EXPECT_EQ(c.al(), 1u);
    EXPECT_EQ(ld32(kChar + 1960), 1u);
    if (k.kind) {
      ASSERT_EQ(create_->count(), 1u);
      EXPECT_EQ(create_->call(0).args[0], 0x01000040u);
      EXPECT_EQ(create_->call(0).args[1], k.kind);
      EXPECT_EQ(scale_, 2.0f);
    } else {
      EXPECT_EQ(create_->count(), 0u);
    }
    // When the first special test succeeds, the second must not be called.
    if (k.not8) {
      EXPECT_EQ(scene3_->count(), 0u);
    }
    ASSERT_EQ(sound_->count(), 1u);
    EXPECT_EQ(sound_->call(0).args[0], k.sound);
    EXPECT_EQ(sound_->call(0).args[1], kScene);
  }
}

TEST_F(EffectSpawnerTest, AheadAndBinding) {
  st32(kChar + 1960, 0x400);
  // Placement fails here, which is what makes the spawner set flag 0x20, checked at +552 of the
  // effect.
  place_->returns(0);
  EXPECT_EQ(call_this(Character_SpawnEffectAndSound, kChar, 1.0f, 1u), 8);
  ASSERT_EQ(rotate_->count(), 1u);
  // Argument 0 is the output pointer, so argument 3 is the z of the vector to turn, and argument 5
  // is the yaw.
  EXPECT_EQ(rotate_->call(0).arg_f32(3), -1.0f);
  EXPECT_EQ(rotate_->call(0).arg_f32(5), 0.5f);
  const FakeCall& k = create_->call(0);
  // Arguments 2 to 5 are the position: x is 1 - 0.25, z is 3 - 0.75, and w stays 1 because the
  // turned vector's w is 0.
  EXPECT_EQ(k.arg_f32(2), 0.75f);
  EXPECT_EQ(k.arg_f32(4), 2.25f);
  EXPECT_EQ(k.arg_f32(5), 1.0f);
  ASSERT_EQ(place_->count(), 1u);
  EXPECT_EQ(place_->call(0).ecx, kEffect);
  EXPECT_EQ(place_->call(0).args[0], 0x77u);
  EXPECT_EQ(place_->call(0).arg_f32(3), 0.5f);
  EXPECT_EQ(ld32(kEffect + 552), 0x20u);
  // A failed creation still plays the sound.
  create_->returns(0);
  // Only the placement fake is cleared. The sound fake keeps its earlier call, hence the total of
  // two below.
  place_->clear();
  st32(kChar + 1960, 0x400);
  EXPECT_EQ(call_this(Character_SpawnEffectAndSound, kChar, 1.0f, 0u), 8);
  EXPECT_EQ(place_->count(), 0u);
  EXPECT_EQ(sound_->count(), 2u);
}

}  // namespace effect_spawner_test
