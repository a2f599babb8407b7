/*
 * Runs the platform's guest functions on objects laid out by hand in guest memory, with engine
 * calls replaced by fakes that record their arguments and order. The first fixture covers set-up
 * from the record, separation from other platforms and the orbit step; the second covers the frame
 * update, creation and destruction. A case writes the fields it needs, clears the call log, runs
 * one function with the object as its this pointer, then checks EAX or AL, the stored fields and
 * the log. Fields keep their values between passes of a loop, so loops rewrite what the previous
 * pass changed.
 */
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/objects_2/stand_trigger.h"
#include "title/common/deleting_dtor.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/platform.h"

namespace stand_trigger_test {

// The addresses lie at least 0x1000 bytes apart, more than the platform's 1256 bytes, so a write
// to one object's fields can't land in another.
constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kCentre = 0x530000;
constexpr uint32_t kCentreScene = 0x531000;
constexpr uint32_t kOther = 0x540000;
constexpr uint32_t kOtherScene = 0x541000;
constexpr uint32_t kVtable = 0x560000;
// Base for faked virtual functions: slot n is faked at kFn + n, so two slots can't share a fake.
constexpr uint32_t kFn = 0x600000;
constexpr uint32_t kPath = 0x570000;

// Fixture for set-up, separation and orbiting. It links each object to its scene object through
// the word at offset 4 and gives the engine's constants values that are exact in binary, which
// lets many results be compared for equality.
class StandTriggerTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kSelf, kVtable);
    // Slots are 4 bytes wide, so slot 37 is read at byte 148 of the table and slot 44 at byte 176.
    st32(kVtable + 4 * 37, kFn + 37);
    st32(kVtable + 4 * 44, kFn + 44);
    slot37 = &fake(kFn + 37, "Slot37").pops(8);
    slot44 = &fake(kFn + 44, "Slot44").pops(4);
    st32(kSelf + 4, kScene);
    st32(kCentre + 4, kCentreScene);
    st32(kOther + 4, kOtherScene);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatMinusOne, -1.0f);
    stf32(guest_data::WindClothMeshWindY, 0.5f);  // separation margin
    stf32(guest_data::Float_2F3888, 0.25f);       // rate easing
    // With a frame time of 0.5, a rate of 1 turns the platform by 0.5 radians in one step.
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    // A clock value found nowhere else in these tests, so a 42 in the pause timer can only have
    // come from the clock.
    stf32(guest_data::GameClock, 42.0f);
  }
  // The resource data of slot 0 (the centre) and the platforms of the type, in list order.
  void world(uint32_t centre, std::vector<uint32_t> platforms) {
    fake(guest_addr::RegisteredObject_GetResourceData, "Data").pops(8).returns(centre);
    // Acts as the engine's walk over objects of one type: the third argument is the previous
    // object, 0 asks for the first, and the answer 0 ends the walk. For {kOther} the answers are
    // kOther, then 0. The addresses in the list must differ, because a repeated one would make the
    // walk go round for ever.
    find = &fake(guest_addr::AssetManager_FindObjectByKeys, "Find").pops(16).does(
        [platforms](GuestContext& g, const FakeCall& k) {
          uint32_t next = 0;
          if (k.args[2] == 0) {
            next = platforms.empty() ? 0 : platforms[0];
          } else {
            for (size_t i = 0; i + 1 < platforms.size(); ++i)
              if (platforms[i] == k.args[2]) next = platforms[i + 1];
          }
          g.g_eax = next;
        });
  }
  // The slot fakes are set in SetUp, but find stays null until a test calls world().
  FakeGuestFunction *slot37, *slot44, *find = nullptr;
};

TEST_F(StandTriggerTest, InitFromRecordCopiesTheRecordAndBuildsTheModel) {
  st32(kSelf + 16, kRecord);
  put_words(kRecord + 4, {11, 12, 13});
  st32(kRecord + 36, 3);
  stf32(kRecord + 52, 0.125f);
  put_words(kRecord + 56, {0x0B000123, 7});
  stf32(kRecord + 64, 2.5f);
  st32(kRecord + 68, 0x02000055);
  // The two ids take the two ways to a model: 0x02000000 stands for no id and has the model
  // created from the record, while another id is handed to virtual slot 44.
  for (uint32_t id_off : {0x02000000u, 0x02000066u}) {
    clear_calls();
    // Fills offsets 1176 to 1255, up to the end of the object, so a zero read back later must have
    // been written by the function.
    guest_fill(kSelf + 1176, 0xAB, 80);
    st32(kRecord + 72, id_off);
    auto& ref = fake(guest_addr::AssetRefB_Create, "Ref").pops(8).returns(0x5A0000);
    auto& model = fake(guest_addr::CreateModelForObject, "Model").pops(4);
    auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
    auto& flags = fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
    EXPECT_EQ(call_this(StandTriggerObject_InitFromRecord, kSelf), 0);
    EXPECT_EQ(c.g_eax, 2u);
    // The platform starts held (phase 1), not orbiting.
    EXPECT_EQ(ld32(kSelf + 1180), 1u);
    EXPECT_EQ(ld32(kSelf + 1176), 3u);
    EXPECT_EQ(ld32(kSelf + 1184), 11u);
    EXPECT_EQ(ld32(kSelf + 1188), 12u);
    EXPECT_EQ(ld32(kSelf + 1192), 13u);
    EXPECT_EQ(ld32(kSelf + 1196), 0u);
    EXPECT_EQ(ld32(kSelf + 1200), 0u);
    EXPECT_EQ(ld32(kSelf + 1204), 0x5A0000u);
    EXPECT_EQ(ld8(kSelf + 1208), 0u);
    // Direction starts at +1 and the rate at 0, so the first orbit steps ease the rate up from
    // rest to the target.
    EXPECT_EQ(ldf32(kSelf + 1212), 1.0f);
    EXPECT_EQ(ldf32(kSelf + 1216), 0.0f);
    EXPECT_EQ(ldf32(kSelf + 1220), 0.125f);
    EXPECT_EQ(ldf32(kSelf + 1224), 2.5f);
    EXPECT_EQ(ld32(kSelf + 1236), 0x02000055u);
    EXPECT_EQ(ld32(kSelf + 1240), id_off);
    EXPECT_EQ(ld8(kSelf + 1252), 0u);
    EXPECT_EQ(ref.call(0).ecx, kSelf);
    EXPECT_EQ(ref.call(0).args[0], 0x0B000123u);
    EXPECT_EQ(ref.call(0).args[1], 7u);
    bool own_model = id_off == 0x02000000u;
    // The order is part of the check: the path reference comes first, then the model, then the
    // group mask, with slot 37 and the flags last.
    std::vector<std::string> want = {"Ref", own_model ? "Model" : "Slot44", "Mask", "Slot37", "Flags"};
    EXPECT_EQ(call_log(), want);
    if (own_model) {
      EXPECT_EQ(model.call(0).ecx, kScene);
      EXPECT_EQ(model.call(0).args[0], kRecord);
    } else {
      EXPECT_EQ(slot44->calls().back().args[0], id_off);
    }
    // The mask goes to the scene object, not to the platform, which is why a platform without a
    // scene object can't have one.
    EXPECT_EQ(mask.call(0).ecx, kScene);
    EXPECT_EQ(mask.call(0).args[0], guest_data::AssetManager);
    EXPECT_EQ(mask.call(0).args[1], 3u);
    EXPECT_EQ(slot37->calls().back().args[0], 0u);
    EXPECT_EQ(slot37->calls().back().args[1], 0u);
    EXPECT_EQ(flags.call(0).args[0], 1u);
  }
}

TEST_F(StandTriggerTest, InitFromRecordWithoutRecordOrSceneKeepsTheDefaults) {
  struct Case { uint32_t scene, record; std::vector<std::string> log; };
  // Either pointer alone isn't enough to read the record. In both rows the ids, target rate and
  // radius must keep their defaults, and slot 37 and the flags call still run.
  const Case cases[] = {
      {kScene, 0, {"Mask", "Slot37", "Flags"}},
      {0, kRecord, {"Slot37", "Flags"}},  // no scene object: no group mask either
  };
  for (const Case& k : cases) {
    clear_calls();
    guest_fill(kSelf + 1176, 0xAB, 80);
    st32(kSelf + 4, k.scene);
    st32(kSelf + 16, k.record);
    fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
    fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
    EXPECT_EQ(call_this(StandTriggerObject_InitFromRecord, kSelf), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(call_log(), k.log);
    EXPECT_EQ(ld32(kSelf + 1176), 0u);
    EXPECT_EQ(ld32(kSelf + 1180), 1u);
    EXPECT_EQ(ld32(kSelf + 1204), 0u);
    EXPECT_EQ(ldf32(kSelf + 1212), 1.0f);
    // The default target rate, stored as the float bits 0x3CA3D70A.
    EXPECT_EQ(ldf32(kSelf + 1220), 0.02f);
    EXPECT_EQ(ldf32(kSelf + 1224), 0.0f);
    EXPECT_EQ(ld32(kSelf + 1236), 0x02000000u);
    EXPECT_EQ(ld32(kSelf + 1240), 0x02000000u);
    EXPECT_EQ(ld8(kSelf + 1208), 0u);
    EXPECT_EQ(ld8(kSelf + 1252), 0u);
  }
}

// P = (0, 5, 0, 7); the other platform at x 3, z 4 (distance 5) with radius 2.
TEST_F(StandTriggerTest, SeparationPushesOutAlongTheXzDirection) {
  // r is the tested platform's own radius. It is added to the other's 2, so the three rows compare
  // the distance 5 with sums of 4, 5 and 6.
  struct Case { float r; bool moved; float x, z; };
  const Case cases[] = {
      {2.0f, false, 0.0f, 0.0f},   // 5 < 4 fails
      {3.0f, false, 0.0f, 0.0f},   // exactly the sum of the radii: not separated
      {4.0f, true, -0.9f, -1.2f},  // push = (0.5 + 6) - 5 = 1.5 along (-0.6, -0.8)
  };
  constexpr uint32_t kP = 0x580000;
  stf32(kOther + 1224, 2.0f);
  // The height of 100 is far from P's 5. The push still happens in the last row, which shows that
  // only x and z count towards the distance.
  put_floats(kOtherScene + 200, {3.0f, 100.0f, 4.0f, 1.0f});
  world(kCentre, {kOther});
  for (const Case& k : cases) {
    // P is changed in place, so each pass starts again from the same point; the 5 and the 7 must
    // come through untouched.
    put_floats(kP, {0.0f, 5.0f, 0.0f, 7.0f});
    EXPECT_EQ(call_this(StandTriggerObject_SeparateFromOthers, kSelf, k.r, kP), 8);
    EXPECT_EQ(c.al(), k.moved ? 1 : 0) << k.r;
    EXPECT_FLOAT_EQ(ldf32(kP), k.x);
    EXPECT_FLOAT_EQ(ldf32(kP + 8), k.z);
    EXPECT_EQ(ldf32(kP + 4), 5.0f);
    EXPECT_EQ(ldf32(kP + 12), 7.0f);
  }
  // Calls pile up over the three passes, so calls 0 and 1 are the first pass: start with 0, then
  // continue from kOther.
  EXPECT_EQ(find->call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(find->call(0).args[0], 0x41000114u);
  EXPECT_EQ(find->call(0).args[1], 0x42000001u);
  EXPECT_EQ(find->call(0).args[2], 0u);
  EXPECT_EQ(find->call(0).args[3], 0u);
  EXPECT_EQ(find->call(1).args[2], kOther);
}

TEST_F(StandTriggerTest, SeparationKeepsItsChainAtTheControlWord) {
  // The sum of the radii, the squared distance, its root and reciprocal and the push stay on the
  // x87 stack; the difference and the unit direction are stored. Bits worked out with exact
  // fractions, each x87 step rounded to 53 or 24 bits and each store to a float.
  constexpr uint32_t kP = 0x580000;
  // In round numbers the radii add up to 4.588, the margin is 0.453 and the distance is 2.685, so
  // the push is 2.356 along (0.679, -0.734). That takes P from (5.649, 0.800) to about (7.250,
  // -0.929).
  stf32(kOther + 1224, 0x1.714318p+1f);
  stf32(guest_data::WindClothMeshWindY, 0x1.cfcf8p-2f);
  put_floats(kOtherScene + 200, {0x1.e990cp+1f, 100.0f, 0x1.629f6ap+1f, 1.0f});
  world(kCentre, {kOther});
  struct Case {
    uint16_t cw;
    uint32_t x, z;
  };
  // The control word's precision bits are all set in 0x037F and clear in 0x007F, which selects 24
  // bits. The results differ by one unit in the last place for x and three for z, so an extra or
  // absent rounding shows up.
  for (const Case& k : {Case{0x037F, 0x40E7FF25, 0xBF6DBD0D}, Case{0x007F, 0x40E7FF24, 0xBF6DBD0A}}) {
    c.g_fpu_cw = k.cw;
    put_floats(kP, {0x1.69874p+2f, 5.0f, 0x1.99d0a4p-1f, 7.0f});
    EXPECT_EQ(call_this(StandTriggerObject_SeparateFromOthers, kSelf, 0x1.b41dd2p+0f, kP), 8);
    EXPECT_EQ(c.al(), 1);
    // Compares raw bits, since a tolerance would hide a difference of one unit in the last place.
    EXPECT_EQ(ld32(kP), k.x) << std::hex << k.cw;
    EXPECT_EQ(ld32(kP + 8), k.z) << std::hex << k.cw;
    EXPECT_EQ(ldf32(kP + 4), 5.0f);
  }
}

TEST_F(StandTriggerTest, SeparationSkipsItselfAndItsCentre) {
  constexpr uint32_t kP = 0x580000;
  // Both objects sit 1 away from P with radius 10, well inside the sum of 11, so either would push
  // P if it weren't skipped.
  for (uint32_t o : {kSelf, kCentre}) {
    st32(o + 4, kOtherScene);
    stf32(o + 1224, 10.0f);
  }
  put_floats(kOtherScene + 200, {1.0f, 0.0f, 0.0f, 0.0f});
  world(kCentre, {kSelf, kCentre});
  put_floats(kP, {0.0f, 0.0f, 0.0f, 0.0f});
  EXPECT_EQ(call_this(StandTriggerObject_SeparateFromOthers, kSelf, 1.0f, kP), 8);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(ldf32(kP), 0.0f);
  // Three calls mean that a skipped object doesn't end the walk: from 0 to kSelf, on to kCentre,
  // then to the end.
  EXPECT_EQ(find->count(), 3u);
}

// Places the platform 2 units along x from its centre, with no tilt and no path asset. Tests then
// change only the rate, tilt or path they are about.
class OrbitStepTest : public StandTriggerTest {
 protected:
  void SetUp() override {
    StandTriggerTest::SetUp();
    put_floats(kCentreScene + 200, {10.0f, 1.0f, 20.0f, 1.0f});
    put_floats(kScene + 200, {12.0f, 1.0f, 20.0f, 1.0f});  // offset (2, 0, 0, 0)
    // Marker values: a step that is refused must leave them in the base position.
    put_floats(kSelf + 1024, {-1.0f, -2.0f, -3.0f, -4.0f});
    stf32(kSelf + 1212, 1.0f);
    // With the rate equal to its target, easing adds 0.25 x 0 and the rate stays at 1 until a test
    // changes one of them.
    stf32(kSelf + 1216, 1.0f);
    stf32(kSelf + 1220, 1.0f);
    stf32(kSelf + 1224, 1.5f);
    stf64(guest_data::Double_2F8958, 0.0);
  }
};

TEST_F(OrbitStepTest, WithoutCentreNothingChanges) {
  world(0, {});
  // A target away from the rate exposes easing that runs too early: it would turn the rate into 1
  // + 0.25 x 2 = 1.5.
  stf32(kSelf + 1220, 3.0f);
  EXPECT_EQ(call_this(StandTriggerObject_OrbitStep, kSelf), 0);
  EXPECT_EQ(ldf32(kSelf + 1216), 1.0f);
  EXPECT_EQ(ld32(kSelf + 1200), 0u);
  EXPECT_EQ(ldf32(kSelf + 1024), -1.0f);
}

// Without tilt the step turns the offset about y by b = direction x (frame time x rate):
// out = (ox cos b + oz sin b, oy, -ox sin b + oz cos b).
TEST_F(OrbitStepTest, UntiltedStepTurnsAboutTheVerticalAndEasesTheRate) {
  world(kCentre, {});
  stf32(kSelf + 1216, 0.5f);
  stf32(kSelf + 1220, 2.5f);  // eased: 0.5 + 0.25 x 2 = 1.0; b = 1 x (0.5 x 1.0) = 0.5
  EXPECT_EQ(call_this(StandTriggerObject_OrbitStep, kSelf), 0);
  EXPECT_EQ(ldf32(kSelf + 1216), 1.0f);
  EXPECT_EQ(ldf32(kSelf + 1200), 0.5f);
  // The offset (2, 0) becomes about (1.755, -0.959), so the platform lands near (11.755, 19.041).
  EXPECT_NEAR(ldf32(kSelf + 1024), 10.0 + 2.0 * std::cos(0.5), 1e-5);
  EXPECT_NEAR(ldf32(kSelf + 1028), 1.0, 1e-6);
  EXPECT_NEAR(ldf32(kSelf + 1032), 20.0 - 2.0 * std::sin(0.5), 1e-5);
  EXPECT_NEAR(ldf32(kSelf + 1036), 1.0, 1e-6);
  EXPECT_EQ(ld32(kSelf + 1180), 0u);  // not blocked: the phase stays
  EXPECT_EQ(find->count(), 0u);       // no path asset: no tests at all
}

// Whatever the tilt and the angle, the matrix handed to the transform is a rotation.
TEST_F(OrbitStepTest, TheMatrixIsARotation) {
  world(kCentre, {});
  std::vector<float> m;
  // The matrix is copied while the call is running. The fake writes no result vector, so this test
  // says nothing about the position.
  fake(guest_addr::Xgx_VectorTransform, "Transform").pops(12).does([&](GuestContext&, const FakeCall& k) {
    m = floats_at(k.args[2], 16);
  });
  // The middle tilt is a right angle, where cos a is almost 0 and the first row is nearly
  // vertical.
  const double tilts[] = {0.3, std::numbers::pi / 2, -1.2};
  const float rates[] = {0.7f, 2.0f, -3.0f};
  for (double a : tilts) {
    for (float rate : rates) {
      stf64(guest_data::Double_2F8958, a);
      stf32(kSelf + 1216, rate);
      // An equal target keeps easing out of it, so the angle follows directly from the rate: -3
      // gives 0.5 x -3 = -1.5.
      stf32(kSelf + 1220, rate);
      call_this(StandTriggerObject_OrbitStep, kSelf);
      ASSERT_EQ(m.size(), 16u);
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m[4 * i + 3], 0.0f);
        EXPECT_EQ(m[12 + i], 0.0f);
        for (int j = 0; j < 3; ++j) {
          // Rows of a rotation have length 1 and are at right angles, so a row's product with
          // itself must be 1 and with another row 0.
          double dot = 0;
          for (int k = 0; k < 3; ++k) dot += double(m[4 * i + k]) * m[4 * j + k];
          EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-6) << a << " " << rate << " " << i << j;
        }
      }
      EXPECT_EQ(m[15], 1.0f);
      // The first row is (cos b cos a, sin a, -cos a sin b).
      double b = 1.0 * (0.5 * rate);  // direction x (frame time x rate)
      EXPECT_NEAR(m[0], std::cos(b) * std::cos(a), 1e-6);
      EXPECT_NEAR(m[1], std::sin(a), 1e-6);
      EXPECT_NEAR(m[2], -std::cos(a) * std::sin(b), 1e-6);
    }
  }
}

TEST_F(OrbitStepTest, RateAngleAndMatrixKeepTheirProductsAtTheControlWord) {
  // The eased rate's product, the frame's step and the products of the sines and cosines stay on
  // the x87 stack until the rate, the angle and each matrix element are stored. Bits worked out
  // with exact fractions, each x87 step rounded to 53 or 24 bits and each store to a float; the
  // sines and cosines (of 0.6 and of the stored angle, both below pi/4) from the C library.
  world(kCentre, {});
  std::vector<uint32_t> m;
  fake(guest_addr::Xgx_VectorTransform, "Transform").pops(12).does([&](GuestContext&, const FakeCall& k) {
    // Only the three rotation rows are kept, as raw words, because the two precisions differ just
    // in the last bits.
    m = words_at(k.args[2], 12);
  });
  // In round numbers the rate eases from 0.4808 by 0.4817 x (1.2805 - 0.4808) to 0.8660, and the
  // angle is -1.4306 x (0.5366 x 0.8660) = -0.6648.
  stf32(guest_data::Float_2F3888, 0x1.ed4024p-2f);
  stf32(guest_data::BaseOverFrameRate, 0x1.12ba9ep-1f);
  stf64(guest_data::Double_2F8958, 0.6);
  struct Case {
    uint16_t cw;
    uint32_t rate, angle;
    std::vector<uint32_t> rows;  // three rows of four
  };
  const Case cases[] = {
      {0x037F, 0x3F5DAFBB, 0xBF2A2D52,
       {0x3F264BE7, 0x3F108C69, 0x3F0255C3, 0, 0xBF3710A7, 0x3F2E61BD, 0x3E20B51F, 0, 0xBE843117, 0xBEEE9A1D,
        0x3F58A4DB, 0}},
      {0x007F, 0x3F5DAFBB, 0xBF2A2D53,
       {0x3F264BE7, 0x3F108C69, 0x3F0255C4, 0, 0xBF3710A6, 0x3F2E61BD, 0x3E20B51A, 0, 0xBE84311A, 0xBEEE9A1D,
        0x3F58A4DA, 0}},
  };
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    stf32(kSelf + 1212, -0x1.6e3dc4p+0f);
    // The step stores the eased rate, so without this reset the second precision would start from
    // 0.8660 and not from 0.4808.
    stf32(kSelf + 1216, 0x1.ec4c5ap-2f);
    stf32(kSelf + 1220, 0x1.47cb92p+0f);
    EXPECT_EQ(call_this(StandTriggerObject_OrbitStep, kSelf), 0);
    EXPECT_EQ(ld32(kSelf + 1216), k.rate) << std::hex << k.cw;
    EXPECT_EQ(ld32(kSelf + 1200), k.angle) << std::hex << k.cw;
    EXPECT_EQ(m, k.rows) << std::hex << k.cw;
  }
}

TEST_F(OrbitStepTest, BlockingTestsRunInOrderUntilOneAnswers) {
  struct Case { uint8_t project, push; uint32_t others; bool blocked; std::vector<std::string> log; };
  // The first Data fetches the centre to orbit. The second comes from the separation walk, which
  // needs the centre again to tell it from a neighbour; the last Find ends that walk.
  const std::vector<std::string> all = {"Data", "Project", "PushOut", "Find", "Data", "Find"};
  const Case cases[] = {
      {1, 0, 0, true, {"Data", "Project"}},
      {0, 1, 0, true, {"Data", "Project", "PushOut"}},
      {0, 0, 1, true, all},
      {0, 0, 0, false, all},
  };
  st32(kSelf + 1204, kPath);
  st32(kOther + 4, kOtherScene);
  stf32(kOther + 1224, 1.0f);
  for (const Case& k : cases) {
    // The other platform sits on the new place (blocks) or far away.
    put_floats(kOtherScene + 200, {k.others ? 10.0f + 2.0f * std::cos(0.5f) : 500.0f, 0.0f, 20.0f, 0.0f});
    put_floats(kSelf + 1024, {-1.0f, -2.0f, -3.0f, -4.0f});
    // A blocked pass leaves the phase paused, the direction turned and the rate at 0, so all of
    // these are set again for the next row.
    st32(kSelf + 1180, 0);
    stf32(kSelf + 1212, 1.0f);
    stf32(kSelf + 1216, 1.0f);
    put_floats(kSelf + 1228, {0.0f, 0.0f});
    world(kCentre, {kOther});
    clear_calls();
    auto& project = fake(guest_addr::PathAsset_ProjectPosition, "Project").pops(12).returns(k.project);
    auto& push = fake(guest_addr::PathAsset_PushOutOfCircles, "PushOut").pops(8).returns(k.push);
    call_this(StandTriggerObject_OrbitStep, kSelf);
    EXPECT_EQ(call_log(), k.log);
    EXPECT_EQ(project.call(0).ecx, kPath);
    EXPECT_EQ(project.call(0).arg_f32(2), 1.5f);
    // The projection gets two separate vectors, and the push-out test then works on the first of
    // them.
    EXPECT_NE(project.call(0).args[0], project.call(0).args[1]);
    if (push.count() != 0) {
      EXPECT_EQ(push.call(0).arg_f32(0), 1.5f);
      EXPECT_EQ(push.call(0).args[1], project.call(0).args[0]);
    }
    // When blocked, the platform keeps its old base position, stops, turns its direction round and
    // pauses. The timer pair becomes {1, 42}: a length of 1 and the clock at its start.
    if (k.blocked) {
      EXPECT_EQ(ld32(kSelf + 1180), 2u);
      EXPECT_EQ(ldf32(kSelf + 1216), 0.0f);
      EXPECT_EQ(ldf32(kSelf + 1212), -1.0f);
      EXPECT_EQ(floats_at(kSelf + 1024, 4), (std::vector<float>{-1.0f, -2.0f, -3.0f, -4.0f}));
      EXPECT_EQ(floats_at(kSelf + 1228, 2), (std::vector<float>{1.0f, 42.0f}));
    } else {
      EXPECT_EQ(ld32(kSelf + 1180), 0u);
      EXPECT_EQ(ldf32(kSelf + 1212), 1.0f);
      EXPECT_NEAR(ldf32(kSelf + 1024), 10.0 + 2.0 * std::cos(0.5), 1e-5);
      EXPECT_EQ(floats_at(kSelf + 1228, 2), (std::vector<float>{0.0f, 0.0f}));
    }
  }
}

}  // namespace stand_trigger_test

namespace stand_trigger_update_test {

using stand_trigger_test::kSelf;
using stand_trigger_test::kScene;
using stand_trigger_test::kVtable;
using stand_trigger_test::kFn;
constexpr uint32_t kItem = 0x5C0000;
constexpr uint32_t kChar = 0x5D0000;

// Fixture for the frame update. Its callees are faked, so a test sees only which of them ran and
// how the phase, the sound flag and the character byte end up.
class StandTriggerUpdateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kSelf, kVtable);
    st32(kVtable + 4 * 44, kFn + 44);
    slot44 = &fake(kFn + 44, "Slot44").pops(4);
    st32(kSelf + 4, kScene);
    // The scene object's word 316 points 4 bytes into the model item; a 0 there means that there
    // is no item.
    st32(kScene + 316, kItem + 4);
    st32(guest_data::ActiveCharacter, kChar);
    put_words(kSelf + 1236, {0x02000011, 0x02000022});
    fake(guest_addr::GameObject_SnapshotTransform, "Snapshot");
    fake(guest_addr::Object_ClearModelSlotA, "SlotA");
    fake(guest_addr::Object_ClearModelSlotB, "SlotB");
    fake(guest_addr::Object_UpdateMotionRecordLoad, "Scale");
    fake(guest_addr::TimedObject_MoveAndCarry, "Move");
    fake(guest_addr::RegisteredObject_GetResourceData, "Orbit").pops(8).returns(0);  // the orbit step's first call
    notify = &fake(guest_addr::ListenerRegistry_NotifySlot, "Notify").pops(12);
    // An answer of 1 means the pause is still running, 0 that it has run out.
    tick = &fake(guest_addr::CountdownTimer_TickRunning, "Tick").returns(1);
    stop = &fake(guest_addr::SoundList_Stop, "Stop").pops(4);
    send = &fake(guest_addr::SoundList_SendCmd30, "Send").pops(8);
    start = &fake(guest_addr::SoundQueue_StartOnList, "Start").pops(20);
  }
  // Runs one frame with the given flags, link-list answer and phase. The log is cleared just
  // before the call, so counts afterwards belong to this frame alone.
  void run(uint32_t flags, uint8_t on, uint32_t phase) {
    on_it = &fake(guest_addr::Object_IsInLinkList, "OnIt").pops(4).returns(on);
    st32(kSelf + 1176, flags);
    st32(kSelf + 1180, phase);
    clear_calls();
    EXPECT_EQ(call_this(StandTriggerObject_Update, kSelf), 0);
    EXPECT_EQ(c.g_eax, 2u);
    // The byte reads 0 after the update even when the character is on the platform, so it can't be
    // used to ask about it between frames.
    EXPECT_EQ(ld8(kSelf + 1208), 0u);
  }
  // The orbit step's own first call stands for the step: it finds no centre and goes no further,
  // but its log entry shows that the step was entered.
  bool orbited() {
    for (const std::string& n : call_log())
      if (n == "Orbit") return true;
    return false;
  }
  FakeGuestFunction *slot44, *notify, *tick, *stop, *send, *start, *on_it = nullptr;
};

TEST_F(StandTriggerUpdateTest, NotifiesOrDrivesThePhase) {
  struct Case { uint32_t flags; uint8_t on; uint32_t phase; uint32_t tick; int message; uint32_t phase_after; bool orbit; };
  // With flag bit 0 clear the update reports 0 (on) or 1 (off) to the listeners and leaves the
  // phase alone; with it set nothing is sent and the character drives the phase. Release acts in
  // the same frame, so row 3 orbits at once, while row 6 still orbits in the frame that ends up
  // held.
  const Case cases[] = {
      {0, 1, 1, 1, 0, 1, false},
      {0, 0, 0, 1, 1, 0, true},
      {1, 1, 1, 1, -1, 0, true},   // standing on a held platform releases it
      {1, 1, 2, 1, -1, 2, false},  // a paused one stays paused
      {1, 1, 2, 0, -1, 0, false},  // resumes, but orbits from the next frame
      {1, 0, 0, 1, -1, 1, true},   // stepping off holds it again
      {2, 1, 1, 1, 1, 1, false},   // no character test: never on it
  };
  for (const Case& k : cases) {
    tick->returns(k.tick);
    run(k.flags, k.on, k.phase);
    // Flag bit 1 skips the link-list test altogether, so its answer of 1 in the last row has no
    // effect.
    EXPECT_EQ(on_it->count(), (k.flags & 2) ? 0u : 1u);
    if (on_it->count() != 0) {
      EXPECT_EQ(on_it->call(0).ecx, kSelf);
      EXPECT_EQ(on_it->call(0).args[0], kChar);
    }
    ASSERT_EQ(notify->count(), k.message < 0 ? 0u : 1u) << k.flags << int(k.on) << k.phase;
    if (k.message >= 0) {
      EXPECT_EQ(notify->call(0).ecx, guest_data::ListenerRegistry);
      EXPECT_EQ(notify->call(0).args[0], kSelf);
      EXPECT_EQ(notify->call(0).args[1], static_cast<uint32_t>(k.message));
      EXPECT_EQ(notify->call(0).args[2], 0u);
    }
    EXPECT_EQ(ld32(kSelf + 1180), k.phase_after) << k.flags << int(k.on) << k.phase;
    EXPECT_EQ(orbited(), k.orbit) << k.flags << int(k.on) << k.phase;
    // The timer is ticked only in a frame that begins paused.
    EXPECT_EQ(tick->count(), k.phase == 2 ? 1u : 0u);
    if (tick->count()) {
      EXPECT_EQ(tick->call(0).ecx, kSelf + 1228);
    }
  }
}

TEST_F(StandTriggerUpdateTest, LoopSoundStartsOnceAndFollowsWhileOn) {
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
  st8(kSelf + 1252, 0);
  std::vector<float> offset;
  // The offset vector is read during the call, while the memory behind its pointer is still sure
  // to hold it.
  start->does([&](GuestContext&, const FakeCall& q) { offset = floats_at(q.args[2], 4); });
  run(1, 1, 1);
  ASSERT_EQ(start->count(), 1u);
  EXPECT_EQ(start->call(0).ecx, kSelf + 1244);
  EXPECT_EQ(start->call(0).args[0], 0x1AF005A9u);
  EXPECT_EQ(start->call(0).args[1], kScene + 200);
  EXPECT_EQ(start->call(0).args[3], 0xFFFFFFFFu);
  EXPECT_EQ(start->call(0).args[4], 0u);
  EXPECT_EQ(offset, (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(slot44->call(0).args[0], 0x02000011u);
  EXPECT_EQ(ld8(kSelf + 1252), 1u);
  // The sound flag is now 1, so a second frame on the platform sends the position to the running
  // sound and doesn't start another.
  run(1, 1, 1);
  EXPECT_EQ(start->count(), 0u);
  ASSERT_EQ(send->count(), 1u);
  EXPECT_EQ(send->call(0).ecx, kSelf + 1244);
  EXPECT_EQ(send->call(0).args[0], kScene + 200);
  // Stepping off swaps to the off id, stops the list with argument 1 and clears the flag, so the
  // next step on starts the sound again.
  run(1, 0, 1);
  EXPECT_EQ(slot44->call(0).args[0], 0x02000022u);
  ASSERT_EQ(stop->count(), 1u);
  EXPECT_EQ(stop->call(0).args[0], 1u);
  EXPECT_EQ(ld8(kSelf + 1252), 0u);
  // Without a model item: no slot 44 and no sound.
  st32(kScene + 316, 0);
  run(1, 1, 1);
  run(1, 0, 1);
  EXPECT_EQ(slot44->count() + start->count() + send->count() + stop->count(), 0u);
}

TEST_F(StandTriggerUpdateTest, CreatorAndDestructors) {
  stf32(guest_data::GameClock, 8.0f);
  for (uint32_t entry : {guest_addr::StandTriggerObject_Create, guest_addr::StandTriggerObject_Create_Entry45390}) {
    // The base constructor is faked and writes nothing, so whatever differs from 0xCD afterwards
    // was written by the creator itself.
    guest_fill(0x580000, 0xCD, 1256);
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0x580000);
    fake(guest_addr::TimedObject_Construct, "Ctor");
    EXPECT_EQ(icall_std(entry), 0);
    EXPECT_EQ(c.g_eax, 0x580000u);
    EXPECT_EQ(alloc.call(0).args[0], 1256u);
    EXPECT_EQ(ld32(0x580000), guest_data::StandTriggerObject_vtable);
    // The pause timer starts with length 0 and the current clock, 8.
    EXPECT_EQ(floats_at(0x580000 + 1228, 2), (std::vector<float>{0.0f, 8.0f}));
    EXPECT_EQ(ld32(0x580000 + 1244), 0u);
    EXPECT_EQ(ld32(0x580000 + 1248), 0u);
    // When the allocation fails, the creator must return 0.
    fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
    EXPECT_EQ(icall_std(entry), 0);
    EXPECT_EQ(c.g_eax, 0u);
  }
  fake(guest_addr::GameObject_Destruct, "Base");
  st32(kSelf, 0x1234);
  expect_deleting_dtor(StandTriggerObject_DeletingDtor, guest_addr::MemFree, kSelf, [&](uint32_t, uint32_t) {
    // The sounds are stopped before the base destructor runs, here with argument 0 where stepping
    // off uses 1.
    EXPECT_EQ(call_log()[0], "Stop");
    EXPECT_EQ(call_log()[1], "Base");
    EXPECT_EQ(stop->calls().back().ecx, kSelf + 1244);
    EXPECT_EQ(stop->calls().back().args[0], 0u);
    EXPECT_EQ(ld32(kSelf), 0x1234u);  // no virtual table stored
  });
}

}  // namespace stand_trigger_update_test
