/*
 * Runs the contact, hit, wheel-value and mode-query functions of the five-mode object against
 * hand-written guest memory. The fixture lays out an object, its scene block, a character and two
 * vtables, and puts fakes in place of callees so that their order and arguments can be read back.
 * A test sets the mode word at +1052 and often the state word at +956, calls through call_this,
 * then checks EAX, the call log and the words left in memory. The 4 or 8 expected from call_this
 * equals four bytes for each stack argument passed.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_5.h"

namespace five_mode_contact_test {

// The blocks start at least 0x1000 bytes apart, so an offset as large as +1052 in one block stays
// clear of the next.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kChar = 0x530000;
constexpr uint32_t kCharScene = 0x540000;
constexpr uint32_t kMsg = 0x550000;
constexpr uint32_t kLinked = 0x560000;
constexpr uint32_t kOwnLink = 0x570000;
constexpr uint32_t kObjVt = 0x5E0000;
constexpr uint32_t kCharVt = 0x5E1000;
constexpr uint32_t kSlot32 = 0x5E2000;
constexpr uint32_t kSlot122 = 0x5E3000;

class FiveModeContactTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kObjVt);
    st32(kObj + 4, kScene);
    // Vtable entries are four bytes wide, so slot 32 lies at byte 128 and slot 122 at byte 488.
    st32(kObjVt + 4 * 32, kSlot32);
    st32(kChar, kCharVt);
    st32(kCharVt + 4 * 122, kSlot122);
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
    put_floats(kScene + 216, {0.1f, 0.5f, 0.2f, 0.0f});
    st32(guest_data::ActiveCharacter, kChar);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    // Less the scene position (1, 2, 3) this gives (3, 4, 0.5), the vector that the default-mode
    // test expects.
    put_floats(kCharScene + 200, {4.0f, 6.0f, 3.5f, 1.0f});
    // Pi is set to 3.0, so a half turn added to the yaw of 0.5 comes out as exactly 3.5.
    put_floats(guest_data::FloatPi, {3.0f});
    put_floats(guest_data::Float_308EC8, {2.5f});
    put_floats(guest_data::GameClock, {42.0f});
    fake(kSlot32, "Value").returns(0x77);
    // The 56 bytes popped are 14 words. The first eight come from the recorded arguments and the
    // other six straight from the guest stack, where the extra 4 steps over the return address.
    strike_ = &fake(kSlot122, "Strike").pops(56).does([this](GuestContext&, const FakeCall& k) {
      strike_args_.assign(k.args, k.args + 8);
      for (uint32_t i = 8; i < 14; ++i) strike_args_.push_back(ld32(k.esp + 4 + 4 * i));
    });
    matrix_ = &fake(guest_addr::BuildRotationMatrix, "Matrix").pops(8).does([this](GuestContext& g, const FakeCall& k) {
      rotation_ = floats_at(k.args[0], 4);
      // Indices 0, 5, 10 and 15 get 1.0, which makes an identity matrix: the direction passes
      // through unturned, and the angles that were asked for are checked apart from it in
      // rotation_.
      for (uint32_t i = 0; i < 16; ++i) stf32(g.g_ecx + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
    });
  }
  uint32_t fbits(float f) { return bits(f); }
  // The strike words: kind, 0, amount, position, direction, 10.0, value, 0.0.
  std::vector<uint32_t> strike_words(uint32_t amount, std::vector<float> u) {
    // Seven words here, four for the direction and three at the end make up the 14 that the fake
    // collects.
    std::vector<uint32_t> w = {0x20, 0, amount, fbits(1.0f), fbits(2.0f), fbits(3.0f), fbits(1.0f)};
    for (float f : u) w.push_back(fbits(f));
    w.push_back(fbits(10.0f));
    w.push_back(0x77);
    w.push_back(0);
    return w;
  }
  FakeGuestFunction* strike_ = nullptr;
  FakeGuestFunction* matrix_ = nullptr;
  std::vector<uint32_t> strike_args_;
  std::vector<float> rotation_;
};

TEST_F(FiveModeContactTest, SpinnerStrikesUnlessTheMessageIsNegative) {
  st32(kObj + 1052, 0x1 | 0x2 | 0x8);  // the spinner bit wins
  // Read as a signed byte, 0x80 is -128 and 0x7F is 127, so the two calls sit on either side of
  // the sign test.
  st8(kMsg + 56, 0x80);
  EXPECT_EQ(call_this(FiveModeObject_HandleContact, kObj, kMsg), 4);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_TRUE(call_log().empty());

  st8(kMsg + 56, 0x7F);
  EXPECT_EQ(call_this(FiveModeObject_HandleContact, kObj, kMsg), 4);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Matrix", "Value", "Strike"}));
  EXPECT_EQ(matrix_->call(0).args[0], kScene + 216);  // the scene's own block
  EXPECT_EQ(matrix_->call(0).args[1], 4u);
  EXPECT_EQ(strike_->call(0).ecx, kChar);
  EXPECT_EQ(strike_args_, strike_words(1, {0.0f, 0.0f, 1.0f, 0.0f}));
  EXPECT_EQ(ld32(kObj + 956), 0u);
}

TEST_F(FiveModeContactTest, WheelStrikesUpToTheLimit) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  st32(kObj + 1052, 0x2 | 0x4);
  // Every ordered comparison with NaN is false, so a NaN radius has to end up on the no-strike
  // side together with 2.6, which is over the limit of 2.5.
  for (float radius : {2.6f, nan}) {
    put_floats(kObj + 1032, {radius});
    EXPECT_EQ(call_this(FiveModeObject_HandleContact, kObj, kMsg), 4);
    EXPECT_EQ(c.g_eax, 2u);
  }
  EXPECT_TRUE(call_log().empty());
  put_floats(kObj + 1032, {2.5f});
  // An unrelated state bit is set beforehand: 0x41 afterwards shows that bit 0x1 was added and the
  // rest of the word kept.
  st32(kObj + 956, 0x40);
  EXPECT_EQ(call_this(FiveModeObject_HandleContact, kObj, kMsg), 4);
  EXPECT_EQ(c.g_eax, 4u);
  EXPECT_EQ(rotation_, (std::vector<float>{0.0f, 3.5f, 0.0f, 0.0f}));  // yaw + half turn
  EXPECT_EQ(strike_args_, strike_words(3, {0.0f, 0.0f, 2.0f, 0.0f}));
  EXPECT_EQ(ld32(kObj + 956), 0x41u);
  EXPECT_EQ(ld32(kObj + 1044), fbits(0.04f));
}

TEST_F(FiveModeContactTest, ShuttleStrikesOnlyWhileMovingBack) {
  st32(kObj + 1052, 0x4 | 0x8);
  st32(kObj + 956, 0x1DD);  // no 0x2, no 0x20
  EXPECT_EQ(call_this(FiveModeObject_HandleContact, kObj, kMsg), 4);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_TRUE(call_log().empty());
  // Either bit is enough by itself, and the strike leaves the state word as it was.
  for (uint32_t state : {0x2u, 0x20u}) {
    st32(kObj + 956, state);
    EXPECT_EQ(call_this(FiveModeObject_HandleContact, kObj, kMsg), 4);
    EXPECT_EQ(c.g_eax, 4u);
    // The shuttle passes the scene's yaw of 0.5 as it stands, where the wheel adds the half turn.
    EXPECT_EQ(rotation_, (std::vector<float>{0.0f, 0.5f, 0.0f, 0.0f}));
    EXPECT_EQ(strike_args_, strike_words(3, {0.0f, 0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(ld32(kObj + 956), state);
  }
}

TEST_F(FiveModeContactTest, FallingObjectStrikesDownwards) {
  st32(kObj + 1052, 0x8);
  EXPECT_EQ(call_this(FiveModeObject_HandleContact, kObj, kMsg), 4);
  EXPECT_EQ(c.g_eax, 2u);
  // No matrix is built here, because the direction is the fixed (0, -1, 0) whatever way the object
  // faces.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Value", "Strike"}));
  EXPECT_EQ(strike_args_, strike_words(1, {0.0f, -1.0f, 0.0f, 0.0f}));
}

TEST_F(FiveModeContactTest, DefaultModeStartsPushing) {
  // 0x70 has none of the four low mode bits set, so the object falls through to the default mode.
  st32(kObj + 1052, 0x70);
  put_floats(kObj + 1032, {1.5f});
  st32(kCharScene + 328, kLinked);
  st32(kScene + 328, kOwnLink);
  auto& mask = fake(guest_addr::Object_SetModelGroupMask, "Mask").pops(4);
  auto& state = fake(guest_addr::CharacterB_EnterState102Or103, "State").pops(4).returns(1);
  auto& dist = fake(guest_addr::Distance3D, "Distance").returns_st0(2.5);
  std::vector<float> d;
  auto& nearest = fake(guest_addr::Cloth_GrabNearestParticle, "Nearest").pops(4).does(
      [&](GuestContext&, const FakeCall& k) { d = floats_at(k.args[0], 4); });
  EXPECT_EQ(call_this(FiveModeObject_HandleContact, kObj, kMsg), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Mask", "State", "Distance", "Nearest"}));
  EXPECT_EQ(mask.call(0).ecx, kObj);
  EXPECT_EQ(mask.call(0).args[0], 0u);
  EXPECT_EQ(state.call(0).ecx, kChar);
  EXPECT_EQ(state.call(0).args[0], 1u);
  // The distance runs from the point at +76 of the character's linked object to the character's
  // scene position.
  EXPECT_EQ(dist.call(0).args[0], kLinked + 76);
  EXPECT_EQ(dist.call(0).args[1], kCharScene + 200);
  EXPECT_EQ(nearest.call(0).ecx, kOwnLink);
  EXPECT_EQ(d, (std::vector<float>{3.0f, 4.0f, 0.5f, 0.0f}));
  EXPECT_EQ(ld32(kObj + 956), 1u);
  // The 1.5 at +1032 is copied to +1024 with the game clock beside it, and the measured distance
  // of 2.5 goes into both +1036 and +1040.
  EXPECT_EQ(floats_at(kObj + 1024, 2), (std::vector<float>{1.5f, 42.0f}));
  EXPECT_EQ(floats_at(kObj + 1036, 2), (std::vector<float>{2.5f, 2.5f}));
  EXPECT_EQ(c.g_esp, kStackTop);

  // Already pushing: nothing changes.
  put_floats(kObj + 1032, {9.0f});
  // State bit 0x1 is set by now, so the 9.0 must not reach +1024 and the mask must not be set a
  // second time.
  EXPECT_EQ(call_this(FiveModeObject_HandleContact, kObj, kMsg), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(mask.count(), 1u);
  EXPECT_EQ(floats_at(kObj + 1024, 1), (std::vector<float>{1.5f}));
}

TEST_F(FiveModeContactTest, DefaultModeWithoutLinkedObjects) {
  // The 7.0 values make the zeroes expected below prove a write, not just untouched memory.
  put_floats(kObj + 1036, {7.0f, 7.0f});
  fake(guest_addr::Object_SetModelGroupMask, "Mask").pops(4);
  fake(guest_addr::CharacterB_EnterState102Or103, "State").pops(4);
  fake(guest_addr::Distance3D, "Distance").returns_st0(2.5);
  fake(guest_addr::Cloth_GrabNearestParticle, "Nearest").pops(4);
  EXPECT_EQ(call_this(FiveModeObject_HandleContact, kObj, kMsg), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Mask", "State"}));
  EXPECT_EQ(floats_at(kObj + 1036, 2), (std::vector<float>{0.0f, 0.0f}));
}

TEST_F(FiveModeContactTest, HitsCountDown) {
  // Each row gives the mode, state and count before a hit, then the state and count after it, and
  // whether the model mask must be set.
  struct Case {
    uint32_t flags, state, count;
    uint32_t want_state, want_count;
    bool mask;
  } cases[] = {
      {0x0, 0x0, 3, 0x4, 2, false},     // an aim request
      {0x0, 0x0, 1, 0x8, 0, true},      // the last hit: interaction request
      {0x0, 0x8, 3, 0x8, 3, false},     // interaction pending
      {0x0, 0x10, 3, 0x10, 3, false},   // after the interaction
      {0x1, 0x0, 3, 0x0, 3, false},     // spinner
      {0x2, 0x0, 3, 0x0, 3, false},     // wheel
      {0x4, 0x0, 3, 0x0, 3, false},     // shuttle
      {0x8, 0x1, 3, 0x11, 3, false},    // falling: vanish request
      {0x9, 0x0, 3, 0x10, 3, false},    // falling wins over the spinner
      {0x0, 0x0, 0, 0x4, 0xFFFFFFFF, false},  // a count of 0 wraps
  };
  for (const Case& k : cases) {
    // The fake is installed anew for each row, and the count checked at the end of the loop is
    // that row's alone.
    auto& mask = fake(guest_addr::Object_SetModelGroupMask, "Mask").pops(4);
    st32(kObj + 1052, k.flags);
    st32(kObj + 956, k.state);
    st32(kObj + 1048, k.count);
    EXPECT_EQ(call_this(FiveModeObject_HandleHit, kObj, 0u), 4);
    EXPECT_EQ(c.g_eax, 1u);
    EXPECT_EQ(ld32(kObj + 956), k.want_state) << k.flags << " " << k.state << " " << k.count;
    EXPECT_EQ(ld32(kObj + 1048), k.want_count);
    EXPECT_EQ(mask.count(), k.mask ? 1u : 0u);
  }
}

TEST_F(FiveModeContactTest, WheelValueSetsRadiusAndAngle) {
  // With these factors the value 2.0 gives a radius of 2 x 0.5 + 0.25 = 1.25 with no rounding.
  put_floats(guest_data::Float_308ED4, {0.5f});
  put_floats(guest_data::Float_308ED0, {0.25f});
  put_floats(guest_data::FloatFive, {5.0f});
  put_floats(guest_data::FloatFifty, {50.0f});
  put_floats(guest_data::Float_308ECC, {0.125f});
  st32(kObj + 1052, 0x2);
  // The byte starts at 1, so the 0 checked later shows that the call cleared it when it changed
  // the angle.
  st8(kScene + 126, 1);
  EXPECT_EQ(call_this(FiveModeObject_SetWheelFromValue, kObj, 2.0f, 0u), 8);
  EXPECT_EQ(floats_at(kObj + 1032, 1), (std::vector<float>{1.25f}));
  EXPECT_EQ(floats_at(kScene + 224, 1), (std::vector<float>{23.4375f}));  // (5 - 1.25) x 50 x 0.125
  EXPECT_EQ(ld8(kScene + 126), 0u);

  // Radius changing, or no wheel: nothing.
  for (uint32_t flags : {0x2u, 0xFDu}) {
    st32(kObj + 1052, flags);
    st32(kObj + 956, flags == 0x2u ? 1u : 0u);
    st8(kScene + 126, 1);
    EXPECT_EQ(call_this(FiveModeObject_SetWheelFromValue, kObj, 6.0f, 0u), 8);
    EXPECT_EQ(floats_at(kObj + 1032, 1), (std::vector<float>{1.25f}));
    EXPECT_EQ(ld8(kScene + 126), 1u);
  }
}

// The radius v = value x k + k2 is stored and the angle goes on from the stored float: with the
// value 2.91, k = 0.22, k2 = 0.65 and 0.0045 for the last factor the angle is 0x3F55AF39 at
// 0x037F (0x3F55AF3A from the unrounded v, and at 0x007F). Worked out with exact fractions, each
// step rounded to 53 or 24 bits and the stores to float.
TEST_F(FiveModeContactTest, WheelAngleFromTheStoredRadius) {
  const struct {
    uint16_t cw;
    uint32_t angle;
  } cases[] = {{0x037F, 0x3F55AF39u}, {0x007F, 0x3F55AF3Au}};
  put_floats(guest_data::Float_308ED4, {0.22f});
  put_floats(guest_data::Float_308ED0, {0.65f});
  put_floats(guest_data::FloatFive, {5.0f});
  put_floats(guest_data::FloatFifty, {50.0f});
  put_floats(guest_data::Float_308ECC, {0.0045f});
  st32(kObj + 1052, 0x2);
  for (const auto& k : cases) {
    // Bits 8 and 9 of the x87 control word select the precision: both are set in 0x037F and both
    // clear in 0x007F, which means 24 bits.
    c.g_fpu_cw = k.cw;
    call_this(FiveModeObject_SetWheelFromValue, kObj, 2.91f, 0u);
    // The stored radius is the same under both control words, so the difference in the angle comes
    // from the steps after that store.
    EXPECT_EQ(ld32(kObj + 1032), 0x3FA52546u) << std::hex << k.cw;
    EXPECT_EQ(ld32(kScene + 224), k.angle) << std::hex << k.cw;
  }
}

TEST_F(FiveModeContactTest, DefaultOrFallingTest) {
  // The rows show that bits 0x1, 0x2 and 0x4 decide the answer: 0xF8 and 0xF00 still give 1, while
  // 0x7 gives 0.
  struct Case {
    uint32_t flags;
    uint8_t want;
  } cases[] = {{0x0, 1}, {0x8, 1}, {0xF8, 1}, {0x1, 0}, {0x2, 0}, {0x4, 0}, {0xF00, 1}, {0x7, 0}};
  for (const Case& k : cases) {
    st32(kObj + 1052, k.flags);
    // EAX starts with junk whose low byte is 0x55, so AL has to be written in both outcomes; the
    // upper bytes are not compared.
    c.g_eax = 0xABCDEF55u;
    EXPECT_EQ(call_this(FiveModeObject_IsDefaultOrFalling, kObj, 0u), 4);
    EXPECT_EQ(c.al(), k.want) << k.flags;
  }
}

}  // namespace five_mode_contact_test
