/*
 * Tests the linked-spawn object's frame step and its bonus by laying out the object, scene, record
 * and active character in guest memory and faking the engine calls around them. The fixture
 * scripts the facing axis that each rotation call returns, so a test picks the plane before and
 * after the spin and reads the outcome from which hook ran and what EAX holds. The bonus fixture
 * builds on it, adding the jump table, pad state and creation fakes that the bonus code reads.
 * Call logs check the order of the engine calls.
 */
#include <bit>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_g/character_g.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_1.h"

namespace character_g_linked_spawn_step_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kActive = 0x530000;
constexpr uint32_t kActiveScene = 0x531000;
constexpr uint32_t kEffect = 0x540000;
constexpr uint32_t kLinked = 0x550000;
constexpr uint32_t kLinkedScene = 0x551000;
constexpr uint32_t kScreen = 0x560000;
constexpr uint32_t kPads = 0x570000;
constexpr uint32_t kFn = 0x600000;

class LinkedSpawnStepTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kObj, kVtable);
    // Slot 121 is the forward hook and 122 the back hook. Their distinct answers, 0x121 and 0x122,
    // let a test see that the hook's result reaches EAX.
    st32(kVtable + 4 * 121, kFn + 0x10);
    st32(kVtable + 4 * 122, kFn + 0x20);
    st32(kObj + 4, kScene);
    st32(kObj + 16, kRecord);
    st32(kActive + 4, kActiveScene);
    st32(kActive + 8, 0x7777);
    st32(guest_data::ActiveCharacter, kActive);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatTenThousandth, 0.0001f);
    stf32(kRecord + 52, 4.0f);  // r = 2
    put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 0.0f});
    put_floats(kScene + 216, {1.0f, 2.0f, 3.0f, 4.0f});
    // By default no attachment point is found, so the scene position at the origin is the centre.
    fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(0);
    forward = &fake(kFn + 0x10, "Forward").returns(0x121);
    back = &fake(kFn + 0x20, "Back").returns(0x122);
    axes = {{0.0f, 0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, -1.0f, 0.0f}};
    rotate = &fake(guest_addr::RotateVector, "Rotate").does([this](GuestContext&, const FakeCall& k) {
      // The first rotation in a step gets axes[0] and later ones axes[1], matching the axis before
      // the spin and the one after it.
      const std::vector<float>& f = axes[std::min<size_t>(rotate_calls++, 1)];
      // Above the return address and the output pointer, the eight floats at esp + 8 are the
      // vector and then the rotation. They take 32 bytes, which puts the mode at esp + 40.
      rotate_inputs.push_back(floats_at(k.esp + 8, 8));
      rotate_modes.push_back(ld32(k.esp + 40));
      put_floats(k.args[0], {f[0], f[1], f[2], f[3]});
    });
  }
  // The character's current point and reference point as the test wants them (y already
  // raised by one half).
  void put_points(std::initializer_list<float> p1, std::initializer_list<float> p2) {
    put_floats(kActiveScene + 200, p1);
    put_floats(kActive + 2164, p2);
    // Takes off the half that the frame step adds to y, so the tests can state the points as they
    // are compared.
    stf32(kActiveScene + 204, ldf32(kActiveScene + 204) - 0.5f);
    stf32(kActive + 2168, ldf32(kActive + 2168) - 0.5f);
  }
  int step() {
    // Without this reset, a second step in the same test would get the turned axis for both
    // rotations.
    rotate_calls = 0;
    return call_this(LinkedSpawnObject_FrameStep, kObj);
  }
  FakeGuestFunction* forward;
  FakeGuestFunction* back;
  FakeGuestFunction* rotate;
  std::vector<std::vector<float>> axes;
  std::vector<std::vector<float>> rotate_inputs;
  std::vector<uint32_t> rotate_modes;
  size_t rotate_calls = 0;
};

TEST_F(LinkedSpawnStepTest, PassageFromTheBackCallsSlot121) {
  // The differences are z 1 and z -1; against the axis (0, 0, -1) they give a = -1 and b = 1, the
  // forward case.
  put_points({0.0f, 0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f});
  EXPECT_EQ(step(), 0);
  EXPECT_EQ(c.g_eax, 0x121u);
  ASSERT_EQ(forward->calls().size(), 1u);
  EXPECT_EQ(forward->calls()[0].ecx, kObj);
  EXPECT_TRUE(back->calls().empty());
  // The facing axis: (0, 0, -1, 0) by the rotation block, mode 4.
  EXPECT_EQ(rotate_inputs[0], (std::vector<float>{0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(rotate_modes[0], 4u);
}

TEST_F(LinkedSpawnStepTest, PassageToTheBackCallsSlot122) {
  // The same points swapped give a = 1 and b = -1, so the signs alone select the other hook.
  put_points({0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, -1.0f, 0.0f});
  EXPECT_EQ(step(), 0);
  EXPECT_EQ(c.g_eax, 0x122u);
  EXPECT_EQ(back->calls().size(), 1u);
  EXPECT_TRUE(forward->calls().empty());
}

// The points hold y as compared, after the raise; the loop takes the half off. The radius field is
// the raw record value, twice the radius.
struct NoPassCase { const char* name; std::vector<float> p1, p2; float radius_field; };

TEST_F(LinkedSpawnStepTest, NoPassageAnswersTwo) {
  // Row by row: a and b are both 0; a = 1 and b = 0.5 share a sign; a field of 2 makes the radius
  // 1, equal to the distance; a squared distance of 9 exceeds 4. The last two rows would be
  // forward passages if the radius let them through.
  const NoPassCase cases[] = {
      {"both on the plane", {1.0f, 0.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f, 0.0f}, 4.0f},
      {"same side", {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.5f, 0.0f}, 4.0f},
      {"exactly at the radius", {0.0f, 0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, 2.0f},
      {"outside the radius", {0.0f, 0.0f, -3.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, 4.0f},
  };
  for (const NoPassCase& k : cases) {
    put_floats(kActiveScene + 200, {k.p1[0], k.p1[1] - 0.5f, k.p1[2], k.p1[3]});
    put_floats(kActive + 2164, {k.p2[0], k.p2[1] - 0.5f, k.p2[2], k.p2[3]});
    stf32(kRecord + 52, k.radius_field);
    EXPECT_EQ(step(), 0) << k.name;
    EXPECT_EQ(c.g_eax, 2u) << k.name;
  }
  EXPECT_TRUE(forward->calls().empty());
  EXPECT_TRUE(back->calls().empty());
}

TEST_F(LinkedSpawnStepTest, TheRadiusAndThePlaneTestsKeepTheirSums) {
  // The object at the origin, so D1 = -P1 and D2 = -P2 are exact and both points' y is 0.75. The
  // radius rows: D1.x^2 + D1.y^2 + D1.z^2 with the squares and the first sum kept lies just below
  // r x r at 53 bits and not below it at 24 bits. The plane rows: a = F . D1 with the terms and
  // the partial sums kept lies just below 0 at 53 bits and at 0 or above at 24 bits; the second
  // axis is zero (no passage). Signs from a python model of those steps (exact fractions, one
  // rounding per x87 step to 53 or 24 bits); rounding a kept square, term or sum turns a row's
  // answer at 53 bits for one of its inputs.
  struct Row { uint32_t p1[4]; uint32_t radius_field; uint32_t axis[4]; uint32_t p2[4]; };
  // Floats are given as bit patterns because a change in the last bit would flip the outcome. The
  // first row has clear plane signs, so the radius test decides it. The other two use a field of
  // 100, a radius of 50, so the sign of a decides them.
  const Row rows[] = {
      {{0x3F87BB67, 0x3F400000, 0xBEF36699, 0}, 0x4031095A, {0, 0, 0xBF800000, 0}, {0, 0x3F400000, 0x3F800000, 0}},
      {{0xBF0ED2E9, 0x3F400000, 0xBFCD85DB, 0x4079972B}, 0x42C80000, {0xBDC598E8, 0xBE8B41A1, 0xBF4BADBB, 0xBE9400CA},
       {0x3F800000, 0x3F400000, 0x3F800000, 0x3F800000}},
      {{0x3F05E8E9, 0x3F400000, 0x3E14CEEB, 0xBF3AA8E3}, 0x42C80000, {0x3EA8A7BF, 0xBF24512D, 0x3E79D92A, 0xBEC02520},
       {0xBF800000, 0x3F400000, 0xBF800000, 0x3F800000}},
  };
  for (const Row& k : rows) {
    // Bits 8 and 9 of the x87 control word select the precision. They are set in 0x037F and clear
    // in 0x007F, which means single precision.
    for (uint32_t cw : {0x037Fu, 0x007Fu}) {
      SCOPED_TRACE(testing::Message() << std::hex << k.p1[0] << " " << cw);
      c.g_fpu_cw = cw;
      forward->clear();
      // The y of 0.25 becomes exactly 0.75 after the raise, so no rounding error enters before the
      // sums under test.
      put_words(kActiveScene + 200, {k.p1[0], bits(0.25f), k.p1[2], k.p1[3]});
      put_words(kActive + 2164, {k.p2[0], bits(0.25f), k.p2[2], k.p2[3]});
      st32(kRecord + 52, k.radius_field);
      axes = {{std::bit_cast<float>(k.axis[0]), std::bit_cast<float>(k.axis[1]), std::bit_cast<float>(k.axis[2]),
               std::bit_cast<float>(k.axis[3])},
              {0.0f, 0.0f, 0.0f, 0.0f}};
      // The same inputs must pass at the wider precision and fail at the narrow one; a result
      // rounded to a fixed width would get one of the two wrong.
      step();
      EXPECT_EQ(c.g_eax, cw == 0x037F ? 0x121u : 2u);
      EXPECT_EQ(forward->calls().size(), cw == 0x037F ? 1u : 0u);
    }
  }
}

TEST_F(LinkedSpawnStepTest, SpinStepMovesTheFlaggedComponentsAndTheTurnedPlaneCanReport) {
  stf32(kRecord + 60, 0.5f);  // s = 0.25
  // These two flags select x and z, so 1 becomes 1.25 and 3 becomes 3.25 while y and w stay as
  // they were.
  st32(kRecord + 36, 0x8000 | 0x2000);
  auto& set = fake(guest_addr::SceneObject_SetVector216, "SetVector").pops(4);
  std::vector<float> v;
  // The vector lies in a guest local that ends with the call, so it has to be read while the fake
  // runs.
  set.does([&](GuestContext&, const FakeCall& k) { v = floats_at(k.args[0], 4); });
  // The points differ only in z, so the first axis, along x, gives 0 for both products and reports
  // nothing. The passage can come from the second axis alone.
  axes = {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f, 0.0f}};
  put_points({0.0f, 0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f});
  EXPECT_EQ(step(), 0);
  EXPECT_EQ(v, (std::vector<float>{1.25f, 2.0f, 3.25f, 4.0f}));
  EXPECT_EQ(set.calls()[0].ecx, kScene);
  // The setter must run between the two rotations; otherwise both would see the same orientation.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Query", "Rotate", "SetVector", "Rotate", "Forward"}));
  EXPECT_EQ(c.g_eax, 0x121u) << "the turned axis reports what the first did not";

  // A step not above the minimum leaves the block alone.
  clear_calls();
  // Half of 0.0002f is exactly 0.0001f, equal to the minimum, so this row also pins down that the
  // comparison is strict.
  stf32(kRecord + 60, 0.0002f);
  EXPECT_EQ(step(), 0);
  EXPECT_TRUE(set.calls().empty());
}

TEST_F(LinkedSpawnStepTest, ModelPointReplacesThePosition) {
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([this](GuestContext& g, const FakeCall& k) {
    // The second query argument is the output node, and its first four floats are taken as the
    // centre.
    put_floats(k.args[1], {0.0f, 0.0f, 10.0f, 0.0f});
    g.g_eax = 1;
  });
  // These points give a forward passage around the origin. With the centre at z = 10 the
  // difference is 11, and 121 is far above the squared radius of 4.
  put_points({0.0f, 0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f});
  EXPECT_EQ(step(), 0);
  EXPECT_EQ(c.g_eax, 2u) << "the point at z = 10 puts the character outside the radius";
}

TEST_F(LinkedSpawnStepTest, WithoutCharacterOrRecord) {
  auto& set = fake(guest_addr::SceneObject_SetVector216, "SetVector").pops(4);
  // Spin and flag are set so that a spin on either early return would show up as a setter call.
  stf32(kRecord + 60, 1.0f);
  st32(kRecord + 36, 0x8000);
  st32(guest_data::ActiveCharacter, 0);
  st32(kObj + 16, 0);
  EXPECT_EQ(step(), 0);
  EXPECT_EQ(c.g_eax, 2u) << "the character is looked at first";
  EXPECT_TRUE(call_log().empty());
  st32(guest_data::ActiveCharacter, kActive);
  // Going through the stub here also shows that it passes ECX on and returns the step's answer.
  EXPECT_EQ(call_this(LinkedSpawnObject_FrameStepStub, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_TRUE(set.calls().empty());
}

class BonusTest : public LinkedSpawnStepTest {
 protected:
  void SetUp() override {
    // The base fixture must run first, since the scene vectors it sets are replaced below with
    // eight distinct values that make a swapped argument visible.
    LinkedSpawnStepTest::SetUp();
    // The title's table: kinds 0x32..0x35 to counter B, popup, float, counter A.
    const uint32_t offsets[4] = {0x1D2, 0x137, 0x1B6, 0x1A4};
    for (uint32_t i = 0; i < 4; ++i) {
      // The code subtracts its own entry address from each table word, so the words are stored as
      // entry plus offset.
      st32(guest_data::LinkedSpawnObject_ApplyBonus_JumpTable + 4 * i,
           guest_addr::LinkedSpawnObject_ApplyBonus + offsets[i]);
    }
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
    put_floats(kScene + 216, {5.0f, 6.0f, 7.0f, 8.0f});
    st32(guest_data::PadManagerObject, kPads);
    st8(guest_data::ActivePadIndex, 2);
    create = &fake(guest_addr::CreateTypedObject, "Create").returns(kEffect);
    place = &fake(guest_addr::SpawnedObject_PlaceAtObjectById, "Place").pops(20).returns(1);
    rumble = &fake(guest_addr::PadManager_RequestRumble, "Rumble").pops(12);
    // The field at 68 becomes the first creation argument and the one at 64 the second.
    st32(kRecord + 64, 0x04000064);
    st32(kRecord + 68, 0x01000068);
  }
  FakeGuestFunction* create;
  FakeGuestFunction* place;
  FakeGuestFunction* rumble;
};

TEST_F(BonusTest, EffectObjectRecordObjectAndRumble) {
  // The kind lies 14 above the first one, 0x42000032, and so falls outside the four table entries.
  st32(kRecord + 72, 0x42000040);  // no bonus
  st32(kEffect + 552, 0);
  std::vector<std::vector<float>> vectors;  // the ten words after the IDs, as each call saw them
  // The words start at esp + 12, past the return address and two IDs: position, rotation, a zero
  // and 1.0. They are copied during the call because later calls reuse the stack.
  create->does([&, this](GuestContext&, const FakeCall& k) { vectors.push_back(floats_at(k.esp + 12, 10)); });
  EXPECT_EQ(call_this(LinkedSpawnObject_ApplyBonus, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Create", "Place", "Create", "Rumble"}));
  const FakeCall& e = create->calls()[0];
  EXPECT_EQ(e.args[0], 0x0100008Au);
  EXPECT_EQ(e.args[1], 0x040000E3u);
  // The effect gets the object's position but a zero rotation, while the record's object below
  // gets both.
  EXPECT_EQ(vectors[0], (std::vector<float>{1, 2, 3, 4, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(place->calls()[0].ecx, kEffect);
  EXPECT_EQ(place->calls()[0].args[0], 0x7777u);
  EXPECT_EQ(ld32(kEffect + 552), 0u);
  const FakeCall& o = create->calls()[1];
  EXPECT_EQ(o.args[0], 0x01000068u);
  EXPECT_EQ(o.args[1], 0x04000064u);
  EXPECT_EQ(vectors[1], (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 0, 1}));
  EXPECT_EQ(rumble->calls()[0].ecx, kPads);
  EXPECT_EQ(rumble->calls()[0].args[0], 2u);
  EXPECT_EQ(rumble->calls()[0].args[1], 64u);
  EXPECT_EQ(rumble->calls()[0].args[2], 20u);
}

TEST_F(BonusTest, FailedPlacementMarksTheEffectReleasedAndNoRecordSkipsTheRest) {
  fake(guest_addr::SpawnedObject_PlaceAtObjectById, "Place").pops(20).returns(0);
  // A flag that is already set shows that the release bit is added and not assigned: 0x1 becomes
  // 0x21.
  st32(kEffect + 552, 0x1);
  st32(kObj + 16, 0);
  EXPECT_EQ(call_this(LinkedSpawnObject_ApplyBonus, kObj), 0);
  EXPECT_EQ(ld32(kEffect + 552), 0x21u);
  // Without a record the second object and the bonus are skipped, but the rumble is still
  // requested.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Create", "Place", "Rumble"}));

  clear_calls();
  st32(kObj + 16, kRecord);
  st32(kRecord + 68, 0x01000000);  // no low bits: no second object
  // Kind 0 is below the first kind; the unsigned subtraction wraps it to a large index, so no
  // bonus applies.
  st32(kRecord + 72, 0);
  // With no effect there is nothing to place, so the log must not contain Place.
  fake(guest_addr::CreateTypedObject, "Create").returns(0);
  EXPECT_EQ(call_this(LinkedSpawnObject_ApplyBonus, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Create", "Rumble"}));
}

TEST_F(BonusTest, CountersAddTheTruncatedAmount) {
  struct Case { uint32_t kind; float amount; uint32_t at; uint16_t before, after; };
  // Truncation goes toward zero: 10 + 2 is 12, and 10 - 2 is 8, where rounding down would give 7.
  // The last two rows cross the 16-bit limit in both directions.
  const Case cases[] = {
      {0x42000035, 2.7f, 76, 10, 12},
      {0x42000035, -2.7f, 76, 10, 8},
      {0x42000032, 2.7f, 78, 0xFFFF, 1},
      {0x42000032, -2.7f, 78, 1, 0xFFFF},
  };
  for (const Case& k : cases) {
    // Both counters start at 100 before the tested one is overwritten, so the check on the other
    // one detects a write to the wrong field.
    st16(guest_data::GameProgressRecord + 76, 100);
    st16(guest_data::GameProgressRecord + 78, 100);
    st16(guest_data::GameProgressRecord + k.at, k.before);
    st32(kRecord + 72, k.kind);
    stf32(kRecord + 76, k.amount);
    EXPECT_EQ(call_this(LinkedSpawnObject_ApplyBonus, kObj), 0);
    EXPECT_EQ(ld16(guest_data::GameProgressRecord + k.at), k.after) << k.amount;
    EXPECT_EQ(ld16(guest_data::GameProgressRecord + (k.at == 76 ? 78 : 76)), 100u);
  }
}

TEST_F(BonusTest, FloatBonusGoesThroughTheClampedSetter) {
  // The fake leaves a value in ST0, as the caller expects of the setter, so a missing pop would
  // show as a moved stack top.
  auto& setf = fake(guest_addr::GameProgress_SetClampedFloat72, "SetFloat").pops(4).returns_st0(10.0);
  stf32(guest_data::GameProgressRecord + 72, 9.5f);
  st32(kRecord + 72, 0x42000034);
  stf32(kRecord + 76, 1.25f);
  uint32_t top = c.g_fpu_top;
  EXPECT_EQ(call_this(LinkedSpawnObject_ApplyBonus, kObj), 0);
  ASSERT_EQ(setf.calls().size(), 1u);
  EXPECT_EQ(setf.calls()[0].ecx, guest_data::GameProgressRecord);
  // 9.5 + 1.25 is passed as 10.75, with its fraction kept and not limited by the caller.
  EXPECT_EQ(setf.calls()[0].args[0], bits(10.75f));
  EXPECT_EQ(c.g_fpu_top, top) << "the setter's ST0 is dropped";
}

TEST_F(BonusTest, PopupShowsTheValueAtTheLinkedObject) {
  auto& find = fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kLinked);
  auto& show = fake(guest_addr::ScreenGroup_AddTimeBonus, "Show").pops(8);
  std::vector<float> at;
  // The position argument points to a guest local, so it is read before the call returns.
  show.does([&](GuestContext&, const FakeCall& k) { at = floats_at(k.args[1], 4); });
  st32(kLinked + 4, kLinkedScene);
  put_floats(kLinkedScene + 200, {9.0f, 8.0f, 7.0f, 6.0f});
  st32(kObj + 1020, 0x4444);
  st32(guest_data::GameStateInGameScreen, kScreen);
  st32(kRecord + 72, 0x42000033);
  stf32(kRecord + 76, 5.9f);
  EXPECT_EQ(call_this(LinkedSpawnObject_ApplyBonus, kObj), 0);
  EXPECT_EQ(find.calls()[0].ecx, guest_data::AssetManager);
  EXPECT_EQ(find.calls()[0].args[0], 0x4444u);
  EXPECT_EQ(find.calls()[0].args[1], 0u);
  ASSERT_EQ(show.calls().size(), 1u);
  EXPECT_EQ(show.calls()[0].ecx, kScreen);
  // 5.9 is cut to 5, not rounded to 6.
  EXPECT_EQ(show.calls()[0].args[0], 5u);
  EXPECT_EQ(at, (std::vector<float>{9.0f, 8.0f, 7.0f, 6.0f}));
  // Equal contents at a different address show that the popup was given a copy.
  EXPECT_NE(show.calls()[0].args[1], kLinkedScene + 200);

  // The popup needs both a screen and a linked object. Each is taken away in turn, so the count
  // stays at one from the first call, while the rumble runs in all three.
  st32(guest_data::GameStateInGameScreen, 0);
  EXPECT_EQ(call_this(LinkedSpawnObject_ApplyBonus, kObj), 0);
  fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(0);
  st32(guest_data::GameStateInGameScreen, kScreen);
  EXPECT_EQ(call_this(LinkedSpawnObject_ApplyBonus, kObj), 0);
  EXPECT_EQ(show.calls().size(), 1u);
  EXPECT_EQ(rumble->calls().size(), 3u);
}

}  // namespace character_g_linked_spawn_step_test
