/*
 * Runs the spawner and its launched object on a small guest scene: a spawner with its record, an
 * object with its scene object, a point list and an active character. LaunchTest fills the
 * constants and the record, and its put_list supplies the points and the fakes that hand them out;
 * FlightTest builds on it with an object in flight and a character close by. The time step of 0.5
 * and the gravity of 2 or -4 are powers of two, so many results can be compared exactly.
 */
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_g/character_g.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"

namespace character_g_launch_spawner_test {

constexpr uint32_t kSpawner = 0x500000;
constexpr uint32_t kSpawnerScene = 0x501000;
constexpr uint32_t kRecord = 0x502000;
constexpr uint32_t kObj = 0x510000;
constexpr uint32_t kScene = 0x511000;
constexpr uint32_t kList = 0x520000;
constexpr uint32_t kEntries = 0x521000;
constexpr uint32_t kActive = 0x530000;
constexpr uint32_t kActiveScene = 0x531000;
constexpr uint32_t kActiveVtable = 0x532000;
// Stands for the character's virtual contact function, which FlightTest puts in the vtable.
constexpr uint32_t kFn = 0x600000;

class LaunchTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kSpawner + 4, kSpawnerScene);
    // The serial id that the setup copies to the object's +1048.
    st32(kSpawner + 8, 0x5151);
    st32(kSpawner + 16, kRecord);
    st32(kObj + 4, kScene);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::Float_2F0790, 0.5f);
    stf32(guest_data::FloatTenThousandth, 0.0001f);
    stf32(guest_data::ProximityStrengthScale, 0.01f);
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    // Record layout as the code reads it: list id at +52, interval base and range at +56 and +60,
    // gravity at +64, radius at +68, then the start id, the landing id and the first id, which
    // CreateTypedObject takes as its first argument.
    st32(kRecord + 52, 0x1B000007);
    stf32(kRecord + 56, 4.0f);
    stf32(kRecord + 60, 2.0f);
    stf32(kRecord + 64, 2.0f);
    stf32(kRecord + 68, 0.75f);
    st32(kRecord + 72, 0x04000072);
    st32(kRecord + 76, 0x04000076);
    st32(kRecord + 80, 0x01000080);
  }
  // A point list of n entries, entry i at kEntries + 40 i.
  void put_list(int32_t n, std::initializer_list<std::initializer_list<float>> points) {
    // n is written as given and need not match the number of points, which lets the failure cases
    // claim 2 or -5 entries. The entry fake does no range check.
    st32(kList + 72, static_cast<uint32_t>(n));
    uint32_t i = 0;
    for (auto p : points) put_floats(kEntries + 40 * i++, p);
    fake(guest_addr::AssetManager_Find, "Find").pops(4).returns(kList);
    fake(guest_addr::ListAsset_GetEntry, "Entry").pops(4).does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = kEntries + 40 * k.args[0];
    });
  }
};

TEST_F(LaunchTest, SpawnerLaunchesWhenItsCountdownRunsOut) {
  auto& random = fake(guest_addr::Random_Float, "RandomFloat").returns_st0(0.25);
  // Five 4-byte arguments make the 20 bytes popped. Returning 0 means no object, so the setup is
  // not run here.
  auto& factory = fake(guest_addr::RegisteredObject_CreateFromFactory, "Factory").pops(20).returns(0);
  put_floats(kSpawnerScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
  stf32(kSpawner + 1020, 0.5f);  // reaches the threshold this frame: launches
  EXPECT_EQ(call_this(LaunchSpawner_FrameStep, kSpawner), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(random.calls()[0].ecx, guest_data::GameRandomSeed);
  // 0.5 x 4 + 0.5 x 2 x 0.25
  EXPECT_EQ(ldf32(kSpawner + 1020), 2.25f);
  ASSERT_EQ(factory.calls().size(), 1u);
  const FakeCall& k = factory.calls()[0];
  EXPECT_EQ(k.ecx, kSpawner) << "the spawner is the object that joins its small object's list";
  EXPECT_EQ(k.args[0], 0x41000106u);
  EXPECT_EQ(k.args[1], 0x41000001u);
  EXPECT_EQ(floats_at(k.args[2], 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_NE(k.args[2], kSpawnerScene + 200) << "a copy of the position";
  EXPECT_EQ(k.args[3], 0u);
  EXPECT_EQ(k.args[4], 0u);

  // 1.0 less the step of 0.5 is still above zero, so the factory count stays at 1.
  stf32(kSpawner + 1020, 1.0f);
  EXPECT_EQ(call_this(LaunchSpawner_FrameStep, kSpawner), 0);
  EXPECT_EQ(ldf32(kSpawner + 1020), 0.5f);
  EXPECT_EQ(factory.calls().size(), 1u);

  st32(kSpawner + 16, 0);
  EXPECT_EQ(call_this(LaunchSpawner_FrameStep, kSpawner), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

TEST_F(LaunchTest, ArmIntervalDrawsTheSameFormula) {
  fake(guest_addr::Random_Float, "RandomFloat").returns_st0(0.5);
  // A value well above zero shows that arming replaces the countdown without waiting for it: 0.5 x
  // 4 + 0.5 x 2 x 0.5 = 2.5.
  stf32(kSpawner + 1020, 99.0f);
  EXPECT_EQ(call_this(LaunchSpawner_ArmInterval, kSpawner), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ldf32(kSpawner + 1020), 2.5f);
  st32(kSpawner + 16, 0);
  EXPECT_EQ(call_this(LaunchSpawner_ArmInterval, kSpawner), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

TEST_F(LaunchTest, ClearSpawnerId) {
  st32(kObj + 1048, 7);
  EXPECT_EQ(call_this(LaunchedObject_ClearSpawnerId, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObj + 1048), 0u);
}

TEST_F(LaunchTest, SetupWorksOutTheFlightToEntryTwo) {
  put_list(3, {{1.0f, 0.0f, 2.0f}, {0.0f, 4.0f, 0.0f}, {5.0f, 4.0f, 6.0f}});
  // Installed to prove that it isn't called: with three entries the divisor n - 3 would be 0.
  auto& random = fake(guest_addr::Random_Int, "RandomInt").returns(7);
  auto& model = fake(guest_addr::CreateModelForObject, "Model").pops(4);
  auto& create = fake(guest_addr::CreateTypedObject, "Create");
  auto& destroy = fake(guest_addr::RegisteredObject_RequestDestroy, "Destroy");
  put_floats(kScene + 216, {0.1f, 0.2f, 0.3f, 0.4f});
  std::vector<float> set_position;
  // The position is a local of the setup, so its contents are copied during the call.
  fake(guest_addr::SceneObject_SetPosition, "SetPosition").pops(4).does(
      [&](GuestContext&, const FakeCall& k) { set_position = floats_at(k.args[0], 4); });
  EXPECT_EQ(call_this(LaunchedObject_SetupFromSpawner, kObj, kSpawner), 4);
  EXPECT_TRUE(destroy.calls().empty());
  EXPECT_TRUE(random.calls().empty()) << "three entries draw no number";
  EXPECT_EQ(model.calls()[0].ecx, kScene);
  EXPECT_EQ(model.calls()[0].args[0], kRecord);
  EXPECT_EQ(ld32(kObj + 1048), 0x5151u);
  // h1 = 4, h2 = 0: vy = sqrt(16) = 4, T = 4 / 2 = 2, q = 0.5, vx = vz = 0.5 x 4.
  EXPECT_EQ(floats_at(kObj + 1032, 4), (std::vector<float>{2.0f, 4.0f, 2.0f, 0.0f}));
  EXPECT_EQ(ldf32(kObj + 1020), 2.0f);
  EXPECT_EQ(ldf32(kObj + 1024), 2.0f);
  EXPECT_EQ(ldf32(kObj + 1028), 0.75f);
  EXPECT_EQ(set_position, (std::vector<float>{1.0f, 0.0f, 2.0f, 0.0f}));
  ASSERT_EQ(create.calls().size(), 1u);
  const FakeCall& k = create.calls()[0];
  EXPECT_EQ(k.args[0], 0x01000080u);
  EXPECT_EQ(k.args[1], 0x04000072u);
  // Start position with w 0, then the scene object's orientation, then the constants 0 and 1.
  EXPECT_EQ(floats_at(k.esp + 12, 10),
            (std::vector<float>{1.0f, 0.0f, 2.0f, 0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.0f, 1.0f}));
}

TEST_F(LaunchTest, SetupWithAFallDrawsTheLandingPoint) {
  // Six entries: entry 2 + (11 mod 3) = entry 4 at height 1 (a fall of 3).
  put_list(6, {{1.0f, 0.0f, 2.0f}, {0.0f, 4.0f, 0.0f}, {9.0f, 9.0f, 9.0f}, {9.0f, 9.0f, 9.0f},
               {5.0f, 1.0f, 6.0f}, {9.0f, 9.0f, 9.0f}});
  auto& random = fake(guest_addr::Random_Int, "RandomInt").returns(11);
  fake(guest_addr::CreateModelForObject, "Model").pops(4);
  fake(guest_addr::SceneObject_SetPosition, "SetPosition").pops(4);
  fake(guest_addr::CreateTypedObject, "Create");
  EXPECT_EQ(call_this(LaunchedObject_SetupFromSpawner, kObj, kSpawner), 4);
  EXPECT_EQ(random.calls()[0].ecx, guest_data::GameRandomSeed);
  // The climb of 4 takes 2 and the fall of 3 takes sqrt(2 x 3 / 2) = sqrt(3). The gap is 4 in both
  // x and z. The root isn't exact, hence the tolerance, while vy = sqrt(16) stays exact.
  double t = 2.0 + std::sqrt(3.0);
  EXPECT_NEAR(ldf32(kObj + 1020), t, 1e-6);
  EXPECT_NEAR(ldf32(kObj + 1032), 4.0 / t, 1e-6);
  EXPECT_EQ(ldf32(kObj + 1036), 4.0f);
  EXPECT_NEAR(ldf32(kObj + 1040), 4.0 / t, 1e-6);

  // Four entries land on entry 2 but draw a number.
  put_list(4, {{1.0f, 0.0f, 2.0f}, {0.0f, 4.0f, 0.0f}, {5.0f, 4.0f, 6.0f}, {9.0f, 9.0f, 9.0f}});
  EXPECT_EQ(call_this(LaunchedObject_SetupFromSpawner, kObj, kSpawner), 4);
  // The first setup's draw is still in the log, so the count is 2. 11 mod 1 = 0 picks entry 2, and
  // a flight time of 2 gives x speed 4 / 2.
  EXPECT_EQ(random.calls().size(), 2u);
  EXPECT_EQ(ldf32(kObj + 1032), 2.0f);
}

TEST_F(LaunchTest, SetupFailuresDestroyTheObject) {
  struct Case { const char* name; uint32_t spawner; uint32_t scene; uint32_t record; uint32_t list; int32_t n;
                float g; float apex; uint32_t id; };
  // The last column is the id left at +1048: 0 without a spawner, since the id is stored right
  // after that check, and 0x5151 in the later failures. The test g > 0.0001 refuses both equality
  // and NaN.
  const Case cases[] = {
      {"no spawner", 0, kScene, kRecord, kList, 3, 2.0f, 4.0f, 0},
      {"no scene object", kSpawner, 0, kRecord, kList, 3, 2.0f, 4.0f, 0x5151},
      {"no record", kSpawner, kScene, 0, kList, 3, 2.0f, 4.0f, 0x5151},
      {"no list", kSpawner, kScene, kRecord, 0, 3, 2.0f, 4.0f, 0x5151},
      {"two entries", kSpawner, kScene, kRecord, kList, 2, 2.0f, 4.0f, 0x5151},
      {"negative count", kSpawner, kScene, kRecord, kList, -5, 2.0f, 4.0f, 0x5151},
      {"g at the threshold", kSpawner, kScene, kRecord, kList, 3, 0.0001f, 4.0f, 0x5151},
      {"g NaN", kSpawner, kScene, kRecord, kList, 3, std::nanf(""), 4.0f, 0x5151},
  };
  for (const Case& k : cases) {
    clear_calls();
    put_list(k.n, {{1.0f, 0.0f, 2.0f}, {0.0f, k.apex, 0.0f}, {5.0f, 4.0f, 6.0f}});
    // Replaces put_list's fake so that a row can make the list lookup return 0.
    fake(guest_addr::AssetManager_Find, "Find").pops(4).returns(k.list);
    fake(guest_addr::CreateModelForObject, "Model").pops(4);
    auto& create = fake(guest_addr::CreateTypedObject, "Create");
    auto& destroy = fake(guest_addr::RegisteredObject_RequestDestroy, "Destroy");
    // Links and gravity are written in each round because earlier rows leave other values behind.
    st32(kObj + 4, k.scene);
    st32(kSpawner + 16, k.record);
    stf32(kRecord + 64, k.g);
    // Cleared so that the id of the previous row can't pass for one stored in this round.
    st32(kObj + 1048, 0);
    // The failure path pops the argument as well, so the result is 4 in each row.
    EXPECT_EQ(call_this(LaunchedObject_SetupFromSpawner, kObj, k.spawner), 4) << k.name;
    ASSERT_EQ(destroy.calls().size(), 1u) << k.name;
    EXPECT_EQ(destroy.calls()[0].ecx, kObj);
    EXPECT_TRUE(create.calls().empty()) << k.name;
    EXPECT_EQ(ld32(kObj + 1048), k.id) << k.name;
  }
}

// The climb S -> apex must be at least the title's threshold (0.01 here): below it, in either
// direction, the title reaches its assertion trap.
TEST_F(LaunchTest, AClimbBelowTheThresholdStops) {
  for (float apex : {0.0f, 0.005f, -0.005f}) {
    put_list(3, {{1.0f, 0.0f, 2.0f}, {0.0f, apex, 0.0f}, {5.0f, 4.0f, 6.0f}});
    fake(guest_addr::AssetManager_Find, "Find").pops(4).returns(kList);
    fake(guest_addr::CreateModelForObject, "Model").pops(4);
    st32(kObj + 4, kScene);
    st32(kSpawner + 16, kRecord);
    stf32(kRecord + 64, 2.0f);
    // The death test runs the call in a child process, so the stop does not end the test run and
    // the loop goes on.
    EXPECT_DEATH(call_this(LaunchedObject_SetupFromSpawner, kObj, kSpawner), "the climb to the apex is too small")
        << apex;
  }
}

class FlightTest : public LaunchTest {
 protected:
  void SetUp() override {
    LaunchTest::SetUp();
    put_object(kActive, kActiveVtable);
    // The contact call goes through vtable slot 122, at 4 bytes a slot.
    st32(kActiveVtable + 4 * 122, kFn);
    st32(kActive + 4, kActiveScene);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.001f);
    stf32(guest_data::FloatThreeQuarters, 0.75f);
    // One step of 0.5 takes the object from the origin to (0.5, 1, 1.5), exactly 2 below the
    // character at (0.5, 3, 1.5). D is then (0, 2, 0), and the radius a test sets decides on
    // contact.
    put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
    put_floats(kObj + 1032, {1.0f, 2.0f, 3.0f, 0.0f});
    stf32(kObj + 1020, 2.0f);
    // Negative, to show that just the size of gravity counts.
    stf32(kObj + 1024, -4.0f);
    stf32(kObj + 1028, 0.5f);
    put_floats(kActiveScene + 200, {0.5f, 3.0f, 1.5f, 1.0f});
    // Nine marked bytes, which the contact test looks for at the start of the message.
    for (uint32_t i = 0; i < 9; ++i) st8(guest_data::LaunchedObject_ContactMessage + i, static_cast<uint8_t>(0xA0 + i));
  }
};

TEST_F(FlightTest, MovesThenFallsWithoutContact) {
  st32(guest_data::ActiveCharacter, kActive);
  // Starts at 1 so that the check for 0 proves the move clears it.
  st8(kScene + 126, 1);
  EXPECT_EQ(call_this(LaunchedObject_FrameStep12D650, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ldf32(kObj + 1020), 1.5f);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{0.5f, 1.0f, 1.5f, 1.0f}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
  // |g| x dt whatever the sign: 2 - 2.
  EXPECT_EQ(floats_at(kObj + 1032, 4), (std::vector<float>{1.0f, 0.0f, 3.0f, 0.0f}));
  EXPECT_TRUE(call_log().empty()) << "distance 2 is outside 0.5 + 1";

  st32(guest_data::ActiveCharacter, 0);
  EXPECT_EQ(call_this(LaunchedObject_FrameStep12D650, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
}

TEST_F(FlightTest, ContactNotifiesPushesOutAndBounces) {
  st32(guest_data::ActiveCharacter, kActive);
  stf32(kObj + 1028, 2.0f);  // Rc = 3
  std::vector<uint8_t> message;
  std::vector<uint32_t> words;
  // Fourteen 4-byte arguments make the 56 bytes popped. They are read from esp + 4 during the
  // call, and word 12 is the address of the message, a local that is gone afterwards.
  auto& slot = fake(kFn, "Contact").pops(56).does([&](GuestContext&, const FakeCall& k) {
    for (uint32_t i = 0; i < 14; ++i) words.push_back(ld32(k.esp + 4 + 4 * i));
    for (uint32_t i = 0; i < 32; ++i) message.push_back(ld8(words[12] + i));
  });
  std::vector<float> normal, velocity;
  auto& reflect = fake(guest_addr::Vector_ReflectAboutNormal, "Reflect").does([&, this](GuestContext&, const FakeCall& k) {
    normal = floats_at(k.args[1], 4);
    // Captured during the call, as the step overwrites the velocity afterwards. It already holds
    // this frame's gravity: 2 - 4 x 0.5 = 0.
    velocity = floats_at(k.args[2], 4);
    put_floats(k.args[0], {1.0f, 2.0f, -4.0f, 8.0f});
  });
  EXPECT_EQ(call_this(LaunchedObject_FrameStep12D650, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Contact", "Reflect"}));
  ASSERT_EQ(slot.calls().size(), 1u);
  EXPECT_EQ(slot.calls()[0].ecx, kActive);
  EXPECT_EQ(words[0], 32u);
  EXPECT_EQ(words[1], 0u);
  EXPECT_EQ(words[2], 2u);
  // Words 3 to 6 are the character's position and words 7 to 10 are D.
  EXPECT_EQ(words[3], bits(0.5f));
  EXPECT_EQ(words[4], bits(3.0f));
  EXPECT_EQ(words[7], bits(0.0f));   // D = (0, 2, 0, 0)
  EXPECT_EQ(words[8], bits(2.0f));
  EXPECT_EQ(words[11], bits(0.5f));
  EXPECT_EQ(words[13], 0u);
  for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(message[i], i < 9 ? 0xA0 + i : 0u) << i;
  // pen = 2 - 3; the unit normal (0, 1, 0) moves y from 1 to 0.
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{0.5f, 0.0f, 1.5f, 1.0f}));
  EXPECT_EQ(normal, (std::vector<float>{0.0f, 2.0f, 0.0f, 0.0f})) << "the unscaled D";
  EXPECT_EQ(velocity, (std::vector<float>{1.0f, 0.0f, 3.0f, 0.0f}));
  // The fake's output times 0.75, w included.
  EXPECT_EQ(floats_at(kObj + 1032, 4), (std::vector<float>{0.75f, 1.5f, -3.0f, 6.0f}));
  EXPECT_EQ(reflect.calls().size(), 1u);
}

// The push-out direction D x (1 / L) stays on the x87 stack; P and D are stored. Object at
// (0.3, 0.7, -0.1) moving (1.3, 0.2, -0.7) for 0.5, character at (0.9, 1.1, 0.2), Rc = 3:
// rounding the direction first would give (0x3F8DF45E, 0xBE1DD17E) at 53 bits. Worked out with
// exact fractions rounded to 53 or 24 bits at each step.
TEST_F(FlightTest, PushOutAlongTheUnroundedNormal) {
  st32(guest_data::ActiveCharacter, kActive);
  fake(kFn, "Contact").pops(56);
  fake(guest_addr::Vector_ReflectAboutNormal, "Reflect").does(
      [this](GuestContext&, const FakeCall& k) { put_floats(k.args[0], {0.0f, 0.0f, 0.0f, 0.0f}); });
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> position;
  };
  // The words are about (1.109, -0.154, -2.517): the move gives (0.95, 0.8, -0.45), D is (-0.05,
  // 0.3, 0.65) with length about 0.718, and pen is about -2.282. The first row holds the 53-bit
  // results and the second the 24-bit ones.
  const std::vector<Case> cases = {{0x037F, {0x3F8DF45D, 0xBE1DD17F, 0xC0211AC4}},
                                   {0x007F, {0x3F8DF45E, 0xBE1DD184, 0xC0211AC5}}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    // The step changes position, velocity and time, so each round writes them again.
    put_floats(kScene + 200, {0.3f, 0.7f, -0.1f, 1.0f});
    put_floats(kObj + 1032, {1.3f, 0.2f, -0.7f, 0.0f});
    stf32(kObj + 1020, 2.0f);
    stf32(kObj + 1028, 2.0f);
    put_floats(kActiveScene + 200, {0.9f, 1.1f, 0.2f, 1.0f});
    EXPECT_EQ(call_this(LaunchedObject_FrameStep12D650, kObj), 0);
    EXPECT_EQ((std::vector<uint32_t>{ld32(kScene + 200), ld32(kScene + 204), ld32(kScene + 208)}), k.position)
        << k.cw;
  }
}

TEST_F(FlightTest, LandingCreatesTheSpawnersObjectOnceTheTimeRunsOut) {
  stf32(kObj + 1020, 0.5f);  // exactly 0 after the frame: still flying
  EXPECT_EQ(call_this(LaunchedObject_FrameStep12D650, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);

  // 0.25 - 0.5 is below zero, so this frame lands.
  stf32(kObj + 1020, 0.25f);
  st32(kObj + 1048, 0x5151);
  put_floats(kScene + 200, {7.0f, 8.0f, 9.0f, 1.0f});
  put_floats(kScene + 216, {0.1f, 0.2f, 0.3f, 0.4f});
  auto& find = fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kSpawner);
  auto& create = fake(guest_addr::CreateTypedObject, "Create");
  EXPECT_EQ(call_this(LaunchedObject_FrameStep12D650, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{7.0f, 8.0f, 9.0f, 1.0f})) << "no motion";
  EXPECT_EQ(find.calls()[0].ecx, guest_data::AssetManager);
  EXPECT_EQ(find.calls()[0].args[0], 0x5151u);
  EXPECT_EQ(find.calls()[0].args[1], 0u);
  ASSERT_EQ(create.calls().size(), 1u);
  EXPECT_EQ(create.calls()[0].args[0], 0x01000080u);
  EXPECT_EQ(create.calls()[0].args[1], 0x04000076u);
  EXPECT_EQ(floats_at(create.calls()[0].esp + 12, 10),
            (std::vector<float>{7.0f, 8.0f, 9.0f, 1.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.0f, 1.0f}));

  // Id 0 skips the lookup, while 0x5151 is looked up and, with the fake now returning 0, gives no
  // spawner. Neither creates an object, yet the flight still ends with -1.
  for (uint32_t id : {0u, 0x5151u}) {
    clear_calls();
    stf32(kObj + 1020, 0.25f);
    st32(kObj + 1048, id);
    fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(0);
    EXPECT_EQ(call_this(LaunchedObject_FrameStep12D650, kObj), 0);
    EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
    EXPECT_EQ(call_log(), id == 0 ? std::vector<std::string>{} : std::vector<std::string>{"Find"});
  }
}

TEST_F(FlightTest, ContactAtTheCentreKeepsTheZeroNormal) {
  st32(guest_data::ActiveCharacter, kActive);
  // Equals the object's position after the move in x, y and z, so the squared distance is 0 and
  // counts as contact. w differs by 2 to show that it takes no part in the distance.
  put_floats(kActiveScene + 200, {0.5f, 1.0f, 1.5f, 3.0f});
  fake(kFn, "Contact").pops(56);
  fake(guest_addr::Vector_ReflectAboutNormal, "Reflect").does([this](GuestContext&, const FakeCall& k) {
    put_floats(k.args[0], {4.0f, 4.0f, 4.0f, 4.0f});
  });
  EXPECT_EQ(call_this(LaunchedObject_FrameStep12D650, kObj), 0);
  // D = (0, 0, 0, 2): pen = 0 - 1.5; x, y, z stay, w moves by pen x 0.
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{0.5f, 1.0f, 1.5f, 1.0f}));
  EXPECT_EQ(floats_at(kObj + 1032, 4), (std::vector<float>{3.0f, 3.0f, 3.0f, 3.0f}));
}

}  // namespace character_g_launch_spawner_test
