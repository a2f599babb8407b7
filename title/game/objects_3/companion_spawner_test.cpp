/*
 * Drives the projectile's update against fake guest functions and checks the memory it writes, the
 * arguments it passes and the order of its calls. The fixture lays out an object, its scene, a
 * character and their vtables at fixed guest addresses, with fakes standing in for the matrix and
 * character helpers. Each test then sets the state, target or frame time it needs and runs one or
 * more updates. Rotation matrices are faked as identity, so the forward axis stays -Z whatever
 * angles are stored, which keeps the expected numbers easy to work out by hand.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_3.h"

namespace companion_spawner_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kChar = 0x520000;
constexpr uint32_t kCharScene = 0x521000;
constexpr uint32_t kCharVtable = 0x522000;
constexpr uint32_t kVtable = 0x530000;
constexpr uint32_t kRecord = 0x540000;
// These three are code addresses rather than data: they are stored in vtable slots and have fakes
// registered on them, so virtual calls land in the test.
constexpr uint32_t kSlot77 = 0x600000;
constexpr uint32_t kSlot32 = 0x601000;
constexpr uint32_t kStrike = 0x602000;

// The diagonal of a 4 x 4 matrix sits at indices 0, 5, 10 and 15, the multiples of 5.
void identity(uint32_t m) {
  for (uint32_t i = 0; i < 16; ++i) stf32(m + 4 * i, (i % 5 == 0) ? 1.0f : 0.0f);
}

class CompanionSpawnerTest : public GuestTest {
 protected:
  // The base set-up has to run first. The defaults then describe an unarmed object at the origin
  // with the character 11 units ahead on -Z, outside the arming distance of 5.
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatTwenty, 20.0f);
    stf32(guest_data::NormaliseMinLength, 0.001f);
    stf32(guest_data::FloatMinusOne, -1.0f);
    stf32(guest_data::FloatPi, 3.1415927f);
    stf32(guest_data::FloatHundredth, 0.01f);
    // A frame time of 0.5 is exact in binary, so the moved position can be compared for equality.
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    st32(kObj, kVtable);
    st32(kObj + 4, kScene);
    // Slots are four bytes wide, so the slot number is multiplied by 4 to give the offset of its
    // entry.
    st32(kVtable + 4 * 77, kSlot77);
    st32(kVtable + 4 * 32, kSlot32);
    st32(kChar, kCharVtable);
    st32(kCharVtable + 4 * 122, kStrike);
    st32(kChar + 4, kCharScene);
    put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
    put_floats(kScene + 216, {0.0f, 0.0f, 0.0f, 0.0f});
    put_floats(kCharScene + 200, {0.0f, 0.0f, -11.0f, 1.0f});
    stf32(kObj + 1080, 2.0f);   // speed
    stf32(kObj + 1068, 0.2f);   // largest turn
    stf32(kObj + 1072, 5.0f);   // arming distance
    rot_ = &fake(guest_addr::BuildRotationMatrix, "BuildRotationMatrix").pops(8).does(
        [](GuestContext&, const FakeCall& k) { identity(k.ecx); });
    axis_ = &fake(guest_addr::Matrix4_FromAxisAngle, "FromAxisAngle").pops(4).does(
        [this](GuestContext&, const FakeCall& k) {
          // The axis lives in a guest local that is gone once the update returns, so its words are
          // copied during the call.
          axis_words_ = floats_at(k.args[0], 4);
          identity(k.ecx);
        });
    euler_ = &fake(guest_addr::RotationToEuler, "RotationToEuler").pops(8).does(
        [](GuestContext&, const FakeCall& k) {
          // Fixed angles, unrelated to the matrix passed in, show that the update stores what the
          // conversion wrote.
          const float e[4] = {0.5f, 0.6f, 0.7f, 0.0f};
          for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, e[i]);
        });
    after_ = &fake(kSlot77, "Slot77").pops(4);
    flags_ = &fake(guest_addr::Character_TestFlags, "TestFlags").pops(4).returns(0);
    offset_ = &fake(guest_addr::Character_GetOffsetPosition, "Offset").pops(4).does(
        [](GuestContext& g, const FakeCall& k) {
          stf32(k.args[0], 0.1f);
          for (uint32_t i = 1; i < 4; ++i) stf32(k.args[0] + 4 * i, 0.0f);
          g.g_eax = k.args[0];
        });
  }
  // The 0 checked here is the number of argument bytes popped, as the update takes nothing on the
  // stack; its answer is read from EAX.
  uint32_t update() {
    EXPECT_EQ(call_this(CompanionSpawnerObject_Update, kObj), 0);
    return c.g_eax;
  }
  FakeGuestFunction *rot_ = nullptr, *axis_ = nullptr, *euler_ = nullptr, *after_ = nullptr, *flags_ = nullptr,
                    *offset_ = nullptr;
  std::vector<float> axis_words_;
};

TEST_F(CompanionSpawnerTest, FlightMovesLeadsTurnsAndStaysUnarmedWhenFar) {
  st32(guest_data::ActiveCharacter, kChar);
  // The flag starts at 1 so that the later check for 0 proves the update cleared it.
  st8(kScene + 126, 1);
  EXPECT_EQ(update(), 2u);
  // Moved one unit along -Z (speed 2 x frame 0.5).
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{0.0f, 0.0f, -1.0f, 1.0f}));
  // Target: the character's position plus the offset 0.1 x (1 / 0.5) x 20 on x.
  EXPECT_EQ(floats_at(kObj + 1048, 4), (std::vector<float>{4.0f, 0.0f, -11.0f, 1.0f}));
  EXPECT_EQ(flags_->call(0).ecx, kChar);
  EXPECT_EQ(flags_->call(0).args[0], 0x103u);
  EXPECT_EQ(offset_->call(0).ecx, kChar);
  // D = (4, 0, -10, 0): N = D / sqrt(116); the axis F x N = (0, -4 / sqrt(116), 0), the step 0.2 x 0.5.
  ASSERT_EQ(axis_words_.size(), 4u);
  EXPECT_FLOAT_EQ(axis_words_[0], 0.0f);
  EXPECT_NEAR(axis_words_[1], -0.37139068f, 1e-6f);
  EXPECT_FLOAT_EQ(axis_words_[2], 0.0f);
  EXPECT_FLOAT_EQ(axis_words_[3], 0.1f);
  // Two builds are expected: one for the forward axis and one for the turn, which happens only
  // when the angle is large enough.
  EXPECT_EQ(rot_->calls().size(), 2u);
  EXPECT_EQ(rot_->call(0).args[1], 4u);
  EXPECT_EQ(euler_->call(0).args[1], 4u);
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{0.5f, 0.6f, 0.7f, 0.0f}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(ld32(kObj + 1020), 0u);  // 10.77 is not below 5
  ASSERT_EQ(after_->calls().size(), 1u);
  EXPECT_EQ(after_->call(0).ecx, kObj);
  EXPECT_EQ(after_->call(0).args[0], 4u);
}

// No character is set, so the target written here stays in force. After the move the distance is
// sqrt(16 + 100), about 10.77, which is below 11 and arms the object.
TEST_F(CompanionSpawnerTest, ArmsNearTheTargetOrOnContact) {
  stf32(kObj + 1072, 11.0f);
  put_floats(kObj + 1048, {4.0f, 0.0f, -11.0f, 1.0f});
  update();
  EXPECT_EQ(ld32(kObj + 1020), 1u);
  st32(kObj + 1020, 0);
  // The second move leaves the object at z = -2, about 9.85 from the target. That is far above 1,
  // so only the contact word can arm it.
  stf32(kObj + 1072, 1.0f);
  st32(kScene + 328, kRecord);
  st16(kRecord + 10, 4);
  update();
  EXPECT_EQ(ld32(kObj + 1020), 1u);
}

TEST_F(CompanionSpawnerTest, ZeroFrameTimeNeitherMovesNorLeads) {
  stf32(guest_data::BaseOverFrameRate, 0.0f);
  st32(guest_data::ActiveCharacter, kChar);
  // The character stands exactly on the object, giving a zero difference vector and a length of 0,
  // which is below the arming distance of 0.5.
  put_floats(kCharScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
  stf32(kObj + 1072, 0.5f);
  update();
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_TRUE(offset_->calls().empty());
  EXPECT_EQ(floats_at(kObj + 1048, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
  // At the target: N = 0, dot = 0, acos(0) turns by a step of 0; the orientation is still rebuilt.
  ASSERT_EQ(axis_words_.size(), 4u);
  EXPECT_EQ(axis_words_[3], 0.0f);
  EXPECT_EQ(euler_->calls().size(), 1u);
  EXPECT_EQ(ld32(kObj + 1020), 1u);
}

// Covers both ways of keeping the old target: first no character at all, then one whose flag test
// answers nonzero. The target is 49 and then 48 units away, so the object stays in flight for both
// updates.
TEST_F(CompanionSpawnerTest, BlockedOrMissingCharacterKeepsTheTarget) {
  put_floats(kObj + 1048, {0.0f, 0.0f, -50.0f, 1.0f});  // straight ahead: no turn
  update();
  EXPECT_TRUE(flags_->calls().empty());
  EXPECT_EQ(floats_at(kObj + 1048, 4), (std::vector<float>{0.0f, 0.0f, -50.0f, 1.0f}));
  EXPECT_TRUE(euler_->calls().empty());
  st32(guest_data::ActiveCharacter, kChar);
  flags_->returns(0x100);
  update();
  EXPECT_EQ(floats_at(kObj + 1048, 4), (std::vector<float>{0.0f, 0.0f, -50.0f, 1.0f}));
  EXPECT_TRUE(offset_->calls().empty());
}

TEST_F(CompanionSpawnerTest, ArmedDetonatesStrikesAndFinishes) {
  st32(kObj + 1020, 1);
  st32(kObj + 1032, 0x0D000001u);
  // The two ids differ so that swapped arguments would show up in the recorded words.
  st32(kObj + 1036, 0x02000002u);
  stf32(kObj + 1076, 9.0f);
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
  put_floats(kScene + 216, {0.1f, 0.2f, 0.3f, 0.0f});
  put_floats(kCharScene + 200, {2.0f, 2.0f, 5.0f, 1.0f});
  st32(guest_data::ActiveCharacter, kChar);
  std::vector<uint32_t> create_words, strike_words;
  fake(guest_addr::CreateTypedObject, "Create").returns(0x700000).does([&](GuestContext&, const FakeCall& k) {
    // The word at ESP is the return address, so the first argument is at ESP + 4.
    for (uint32_t i = 0; i < 12; ++i) create_words.push_back(ld32(k.esp + 4 + 4 * i));
  });
  std::vector<float> point;
  auto& dist = fake(guest_addr::DistanceSquaredFromActiveCharacter, "Distance").returns_st0(5.0).does(
      [&](GuestContext&, const FakeCall& k) { point = floats_at(k.args[0], 4); });
  fake(kSlot32, "Slot32").returns(0x1234);
  // Fourteen words of four bytes make the 56 that the strike pops itself.
  fake(kStrike, "Strike").pops(56).does([&](GuestContext&, const FakeCall& k) {
    for (uint32_t i = 0; i < 14; ++i) strike_words.push_back(ld32(k.esp + 4 + 4 * i));
  });
  auto& sound = fake(guest_addr::Sound_StartAtObject, "Sound").returns(1);
  EXPECT_EQ(update(), 2u);
  EXPECT_EQ(create_words, (std::vector<uint32_t>{0x0D000001u, 0x02000002u, bits(1.0f), bits(2.0f), bits(3.0f),
                                                 bits(1.0f), bits(0.1f), bits(0.2f), bits(0.3f), 0, 0,
                                                 bits(1.0f)}));
  EXPECT_EQ(point, (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
  EXPECT_NE(dist.call(0).args[0], kScene + 200);  // a copy
  EXPECT_EQ(dist.call(0).args[1], 0u);
  // Words 7 to 10, counted from 0, hold the character's position minus the projectile's: (2, 2, 5,
  // 1) - (1, 2, 3, 1) = (1, 0, 2, 0).
  EXPECT_EQ(strike_words,
            (std::vector<uint32_t>{0x20, 0, 1, bits(1.0f), bits(2.0f), bits(3.0f), bits(1.0f), bits(1.0f), 0,
                                   bits(2.0f), 0, 0x41200000u, 0x1234, 0}));
  EXPECT_EQ(sound.call(0).args[0], 0x1AF005A1u);
  EXPECT_EQ(sound.call(0).args[1], kScene);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Create", "Distance", "Slot32", "Strike", "Sound"}));
  EXPECT_EQ(ld32(kObj + 1020), 2u);
  EXPECT_EQ(update(), 0xFFFFFFFFu);
  // The log still has five entries, so the finished state answered -1 without calling anything.
  EXPECT_EQ(call_log().size(), 5u);
}

TEST_F(CompanionSpawnerTest, FarDetonationDoesNotStrikeAndOtherStatesDoNothing) {
  st32(kObj + 1020, 1);
  stf32(kObj + 1076, 4.0f);
  fake(guest_addr::CreateTypedObject, "Create");
  // The squared distance equals the squared radius of 4, which pins the comparison as strictly
  // less than.
  fake(guest_addr::DistanceSquaredFromActiveCharacter, "Distance").returns_st0(4.0);
  fake(guest_addr::Sound_StartAtObject, "Sound");
  update();
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Create", "Distance", "Sound"}));
  clear_calls();
  // State 7 is none of the handled ones; the update answers 2 and makes no calls.
  st32(kObj + 1020, 7);
  EXPECT_EQ(update(), 2u);
  EXPECT_TRUE(call_log().empty());
}

}  // namespace companion_spawner_test
