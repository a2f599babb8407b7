/*
 * Drives the guest LaunchedObject_Update against a fixture that holds the object, its scene
 * object, the active character and an item in guest memory at fixed addresses. Each test writes
 * fields by raw offset, runs one or more updates and reads back fields and recorded calls. The
 * state word at +1020 picks the path: 0 waits and may lob, 1 flies until it lands and waits again,
 * an expired lifetime explodes and ends in 3. Position persists between updates because the fake
 * setter writes it back into the scene object, so consecutive updates form one trajectory.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_state_object.h"

namespace launched_update_test {

// Guest addresses spaced at least 0x1000 apart, so the largest offset used on the object, +1128,
// stays clear of the next block. The last four are code addresses, to be registered as fakes.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kVtable = 0x520000;
constexpr uint32_t kChar = 0x530000;
constexpr uint32_t kCharScene = 0x531000;
constexpr uint32_t kCharVtable = 0x532000;
constexpr uint32_t kItem = 0x540000;
constexpr uint32_t kSlot77 = 0x600000;
constexpr uint32_t kSlot40 = 0x601000;
constexpr uint32_t kSlot32 = 0x602000;
constexpr uint32_t kStrike = 0x603000;

// In a row-by-row 4 x 4 matrix the diagonal elements are 0, 5, 10 and 15, which are the multiples
// of 5.
void identity(uint32_t m) {
  for (uint32_t i = 0; i < 16; ++i) stf32(m + 4 * i, (i % 5 == 0) ? 1.0f : 0.0f);
}

class LaunchedUpdateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    uint32_t u = guest_addr::LaunchedObject_Update;
    // Four entries match the states 0 to 3 in order. The blink test uses state 9 to stay outside
    // them.
    put_words(guest_data::LaunchedObject_Update_JumpTable, {u + 0x2F2, u + 0x93, u + 0x71F, u + 0x875});
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatFive, 5.0f);
    stf32(guest_data::FloatHundredth, 10.0f);  // gravity per second in this fixture
    stf32(guest_data::NormaliseMinLength, 0.001f);
    // This is the time step: with gravity 10 an update changes vy by 10 x 0.5 = 5 and then moves
    // the object by half its velocity.
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    stf32(guest_data::GameClock, 20.0f);
    stf32(guest_data::MarkerHeight, 1.0f);
    st32(kObj, kVtable);
    st32(kObj + 4, kScene);
    // Virtual slots are 4-byte words, so slot n lies at vtable + 4 * n.
    st32(kVtable + 4 * 77, kSlot77);
    st32(kVtable + 4 * 40, kSlot40);
    st32(kVtable + 4 * 32, kSlot32);
    st32(kChar, kCharVtable);
    st32(kChar + 4, kCharScene);
    st32(kCharVtable + 4 * 122, kStrike);
    st32(guest_data::ActiveCharacter, kChar);
    // The object starts at y = 5, which is 3 above the floor of 1.0 (+1072) + 1.0 (MarkerHeight) =
    // 2.0.
    put_floats(kScene + 200, {0.0f, 5.0f, 0.0f, 1.0f});
    stf32(kObj + 1072, 1.0f);  // floor = 2.0
    // AL = 0 lets the flight go on. A test that wants the flight stopped replaces this answer with
    // 1.
    after_ = &fake(kSlot77, "Slot77").pops(4).does([](GuestContext& g, const FakeCall&) { g.set_al(0); });
    above_ = &fake(kSlot40, "Slot40");
    // The matrix fakes write an identity through ECX, so the rotation code reads defined values
    // and the tests need no real trigonometry.
    fake(guest_addr::BuildRotationMatrix, "Rotation").pops(8).does(
        [](GuestContext&, const FakeCall& k) { identity(k.ecx); });
    fake(guest_addr::Matrix4_FromAxisAngle, "FromAxisAngle").pops(4).does(
        [](GuestContext&, const FakeCall& k) { identity(k.ecx); });
    euler_ = &fake(guest_addr::RotationToEuler, "Euler").pops(8);
    fake(guest_addr::SceneObject_SetVector216, "SetVector216").pops(4);
    sound_ = &fake(guest_addr::Sound_StartAtObject, "Sound");
    // The four floats arrive by value, hence 16 bytes popped. Storing them in the scene object
    // lets a second update continue from the moved position.
    fake(guest_addr::Object_SetModelPosition, "SetPosition").pops(16).does([](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) st32(kScene + 200 + 4 * i, k.args[i]);
    });
  }
  // The expected 0 is the number of argument bytes the callee removes from the stack. The return
  // value is EAX: 2 normally, 0xFFFFFFFF once the object has finished.
  uint32_t update() {
    EXPECT_EQ(call_this(LaunchedObject_Update, kObj), 0);
    return c.g_eax;
  }
  FakeGuestFunction *after_ = nullptr, *above_ = nullptr, *euler_ = nullptr, *sound_ = nullptr;
};

TEST_F(LaunchedUpdateTest, FlightFallsSpinsAndLandsOnItsFloor) {
  // State 1 is flight. The 3.0 at +1044 below is the wait time that landing copies into the wait
  // timer.
  st32(kObj + 1020, 1);
  put_floats(kObj + 1076, {2.0f, 1.0f, 0.0f, 0.0f});
  stf32(kObj + 1044, 3.0f);
  EXPECT_EQ(update(), 2u);
  // vy = 1 - 10 x 0.5 = -4; position += v x 0.5.
  EXPECT_EQ(floats_at(kObj + 1076, 2), (std::vector<float>{2.0f, -4.0f}));
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1.0f, 3.0f, 0.0f, 1.0f}));
  EXPECT_EQ(euler_->call(0).args[1], 4u);
  EXPECT_EQ(after_->call(0).args[0], 4u);
  EXPECT_EQ(above_->calls().size(), 1u);  // 3.0 is not below the floor 2.0
  EXPECT_EQ(ld8(kObj + 604) & 4, 4);
  // vy goes from -4 to -9, so y would be 3 - 9 x 0.5 = -1.5. Landing puts y on the floor at 2 but
  // keeps the x step, 1 + 1 = 2.
  update();  // 3 - 4.5 = -1.5 < 2: lands
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{2.0f, 2.0f, 0.0f, 1.0f}));
  EXPECT_EQ(floats_at(kObj + 1076, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(ld32(kObj + 1020), 0u);
  // The wait timer is a pair of remaining time and start time: 3.0 from +1044 and 20.0 from
  // GameClock.
  EXPECT_EQ(floats_at(kObj + 1108, 2), (std::vector<float>{3.0f, 20.0f}));
  ASSERT_EQ(sound_->calls().size(), 1u);
  EXPECT_EQ(sound_->call(0).args[0], 0x1AF005A2u);
  EXPECT_EQ(sound_->call(0).args[1], kScene);
  EXPECT_EQ(above_->calls().size(), 2u);  // exactly on the floor counts as not below
}

TEST_F(LaunchedUpdateTest, RisingObjectNeverLandsAndSlot77StopsTheSpin) {
  st32(kObj + 1020, 1);
  stf32(guest_data::FloatHundredth, 0.0f);
  // Starting at y = -5 puts the object under its floor of 2 the whole time. With gravity 0 it
  // keeps vy = 2 and rises to -5 + 1 = -4, so the missing landing comes from the direction of
  // motion, not from the height.
  put_floats(kScene + 200, {0.0f, -5.0f, 0.0f, 1.0f});
  put_floats(kObj + 1076, {0.0f, 2.0f, 0.0f, 0.0f});
  auto& stop = fake(guest_addr::AxisAngle_FromEuler, "FromEuler").pops(8);
  update();
  EXPECT_EQ(ld32(kObj + 1020), 1u);
  EXPECT_FLOAT_EQ(ldf32(kScene + 204), -4.0f);
  EXPECT_TRUE(stop.calls().empty());
  EXPECT_TRUE(above_->calls().empty());  // below its floor
  // The non-zero answer makes the update pass the turn at +1092 to AxisAngle_FromEuler, with
  // rotation order 4, and clear the velocity.
  after_->does([](GuestContext& g, const FakeCall&) { g.set_al(1); });
  update();
  ASSERT_EQ(stop.calls().size(), 1u);
  EXPECT_EQ(stop.call(0).ecx, kObj + 1092);
  EXPECT_EQ(stop.call(0).args[1], 4u);
  EXPECT_EQ(floats_at(kObj + 1076, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
}

TEST_F(LaunchedUpdateTest, WaitingLobsStraightAtANearCharacter) {
  // AL = 0 means the countdown is no longer running, which lets the waiting state go on to the
  // distance check.
  auto& tick = fake(guest_addr::CountdownTimer_TickRunning, "Tick").does(
      [](GuestContext& g, const FakeCall&) { g.set_al(0); });
  auto& dist = fake(guest_addr::DistanceSquaredFromActiveCharacter, "Distance").returns_st0(50.0);
  // The answer is written through the pointer argument, which is also returned in EAX. From (0, 5,
  // 0, 1) to this point the difference is (3, 4, 4, 0).
  fake(guest_addr::Object_GetModelPosition, "CharPosition").pops(4).does([](GuestContext& g, const FakeCall& k) {
    const float q[4] = {3.0f, 9.0f, 4.0f, 1.0f};
    for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, q[i]);
    g.g_eax = k.args[0];
  });
  // The direction is copied inside the fake, during the call, so the check does not depend on what
  // the pointed-to memory holds afterwards.
  std::vector<float> dir;
  auto& axis = fake(guest_addr::BuildTurnAxis, "TurnAxis").pops(4).does(
      [&](GuestContext&, const FakeCall& k) { dir = floats_at(k.args[0], 4); });
  auto& rnd = fake(guest_addr::Random_Float, "Random").returns_st0(0.5);
  // The lob range is compared as a squared distance: 50 is outside 40, 10 is inside. The speed of
  // 2.0 at +1036 multiplies the unit direction.
  stf32(kObj + 1032, 40.0f);
  stf32(kObj + 1036, 2.0f);
  stf32(kObj + 1044, 3.0f);
  update();  // 50 is not below 40: the wait restarts
  EXPECT_EQ(tick.call(0).ecx, kObj + 1108);
  EXPECT_EQ(floats_at(kObj + 1108, 2), (std::vector<float>{3.0f, 20.0f}));
  EXPECT_EQ(ld32(kObj + 1020), 0u);
  dist.returns_st0(10.0);
  update();
  // A near character gets a lob aimed straight at it, so no random number is drawn.
  EXPECT_TRUE(rnd.calls().empty());
  // D = (3, 4, 4, 0) -> x, z, w by 1/sqrt(41), y = 1 -> all by 1/sqrt(1 + 25/41); y = that factor.
  double n1 = 1.0 / std::sqrt(41.0);
  // With y set to 1, the squared length is 1 + 25/41 = 66/41, so l is about 1.269 and the upward
  // speed 2 / l about 1.576.
  double l = std::sqrt(1.0 + (9.0 + 16.0) / 41.0);
  ASSERT_EQ(dir.size(), 4u);
  EXPECT_NEAR(dir[0], 3.0 * n1 / l, 1e-6);
  EXPECT_NEAR(dir[1], 1.0 / l, 1e-6);
  EXPECT_NEAR(dir[2], 4.0 * n1 / l, 1e-6);
  EXPECT_NEAR(ldf32(kObj + 1080), 2.0 / l, 1e-6);
  EXPECT_EQ(axis.call(0).ecx, kObj);
  EXPECT_EQ(ld32(kObj + 1020), 1u);
}

TEST_F(LaunchedUpdateTest, WaitingDoesNothingWithTheBlinkFlagOrARunningTimer) {
  auto& tick = fake(guest_addr::CountdownTimer_TickRunning, "Tick").does(
      [](GuestContext& g, const FakeCall&) { g.set_al(1); });
  auto& dist = fake(guest_addr::DistanceSquaredFromActiveCharacter, "Distance").returns_st0(0.0);
  update();
  EXPECT_EQ(tick.calls().size(), 1u);
  EXPECT_TRUE(dist.calls().empty());
  // The blink flag bypasses the wait timer, so the tick count stays at 1. The life timer of 100 is
  // far from the range where the blink test sees tinting.
  st32(kObj + 1024, 1);
  stf32(kObj + 1116, 100.0f);
  update();
  EXPECT_EQ(tick.calls().size(), 1u);
}

TEST_F(LaunchedUpdateTest, LifetimeRunsOutIntoTheExplosionWhichStrikesWhenNear) {
  st32(kObj + 1020, 0);
  // Flag 2 enables the lifetime. The fake tick reports it expired, and the same update runs the
  // explosion and reaches state 3.
  st32(kObj + 1024, 2);
  st32(kObj + 1060, 0x41000055u);
  st32(kObj + 1064, 0x0D000066u);
  // The squared hit range of 9 exceeds the faked squared distance of 5, so the strike is sent.
  stf32(kObj + 1048, 9.0f);
  put_floats(guest_data::DefaultOrientation, {0.0f, 0.0f, 0.0f, 1.0f});
  put_floats(kCharScene + 200, {1.0f, 5.0f, 2.0f, 1.0f});
  auto& tick = fake(guest_addr::CountdownTimer_TickRunning, "Tick").does(
      [](GuestContext& g, const FakeCall&) { g.set_al(0); });
  std::vector<uint32_t> create, strike;
  fake(guest_addr::CreateTypedObject, "Create").does([&](GuestContext&, const FakeCall& k) {
    // The twelve words are read from the guest stack, where esp + 4 skips the return address.
    for (uint32_t i = 0; i < 12; ++i) create.push_back(ld32(k.esp + 4 + 4 * i));
  });
  fake(guest_addr::DistanceSquaredFromActiveCharacter, "Distance").returns_st0(5.0);
  fake(kSlot32, "Slot32").returns(0x77);
  fake(kStrike, "Strike").pops(56).does([&](GuestContext&, const FakeCall& k) {
    for (uint32_t i = 0; i < 14; ++i) strike.push_back(ld32(k.esp + 4 + 4 * i));
  });
  EXPECT_EQ(update(), 2u);
  EXPECT_EQ(tick.call(0).ecx, kObj + 1116);
  uint32_t one = bits(1.0f);
  // Effect key and type, the object's position (0, 5, 0, 1), the default orientation (0, 0, 0, 1),
  // then 0 and 1.0.
  EXPECT_EQ(create, (std::vector<uint32_t>{0x41000055u, 0x0D000066u, 0, bits(5.0f), 0, one, 0, 0, 0, one, 0, one}));
  EXPECT_EQ(sound_->call(0).args[0], 0x1AF005A8u);
  // After 0x20, 0, 1 come the character's position (1, 5, 2, 1) and its offset from the object,
  // (1, 0, 2, 0), then 10.0, the word from Slot32 and 0.
  EXPECT_EQ(strike, (std::vector<uint32_t>{0x20, 0, 1, one, bits(5.0f), bits(2.0f), one, one, 0, bits(2.0f), 0,
                                           0x41200000u, 0x77, 0}));
  EXPECT_EQ(ld32(kObj + 1020), 3u);
  EXPECT_TRUE(above_->calls().empty());
  // State 3 answers 0xFFFFFFFF without ticking the lifetime again.
  EXPECT_EQ(update(), 0xFFFFFFFFu);
  EXPECT_EQ(tick.calls().size(), 1u);
}

TEST_F(LaunchedUpdateTest, BlinkSwingsThePhaseAndTintsTheFirstItem) {
  st32(kObj + 1020, 9);  // out of range: only the common end
  st32(kObj + 1024, 1);
  put_floats(kObj + 1116, {4.0f, 19.5f});
  // The scene object's list head points 4 bytes into the item, so the item itself starts at kItem.
  st32(kScene + 316, kItem + 4);
  stf32(kObj + 1124, 0.98f);
  EXPECT_EQ(update(), 2u);
  // The clock is 0.5 past the stored start of 19.5, so 4.0 becomes 3.5 and the start moves to
  // 20.0.
  EXPECT_EQ(floats_at(kObj + 1116, 2), (std::vector<float>{3.5f, 20.0f}));
  // Step 0.04: 1.02 is not below 1, so the step turns and the phase steps back to 0.98.
  EXPECT_FLOAT_EQ(ldf32(kObj + 1128), -0.04f);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1124), 0.98f);
  EXPECT_EQ(ld8(kItem + 100) & 4, 4);
  EXPECT_EQ(floats_at(kItem + 80, 3), (std::vector<float>{1.0f, 1.0f, 1.0f}));
  // The first tint component is 1 + 5 x 0.98 = 5.9, computed from the phase after it has stepped
  // back.
  EXPECT_FLOAT_EQ(ldf32(kItem + 76), 1.0f + 5.0f * 0.98f);
  update();
  EXPECT_FLOAT_EQ(ldf32(kObj + 1124), 0.94f);
  // With 6.0 left the blink is not active: the phase stays at 0.94 and the zeroed tint is not
  // rewritten.
  put_floats(kObj + 1116, {6.0f, 20.0f});
  stf32(kItem + 76, 0.0f);
  update();
  EXPECT_FLOAT_EQ(ldf32(kObj + 1124), 0.94f);
  EXPECT_EQ(ldf32(kItem + 76), 0.0f);
}

// The floor +1072 + MarkerHeight = 100.3 + 0.0123 is 100.3123030513525 on the x87 stack at
// 0x037F, above the float 100.31230163574219 it rounds to: a flight that ends exactly on that
// float is below the floor and lands (and is not above it at the end). At 0x007F the floor is
// that float: the object is on it, does not land and counts as not below. Worked out with exact
// fractions.
TEST_F(LaunchedUpdateTest, FloorIsComparedUnrounded) {
  stf32(guest_data::FloatHundredth, 0.0f);
  stf32(kObj + 1072, 100.3f);
  stf32(guest_data::MarkerHeight, 0.0123f);
  const float on_floor = 100.31230163574219f;
  struct Case {
    uint32_t cw, state;
    size_t above;
  };
  // Control word 0x037F selects extended x87 precision and 0x007F single precision.
  for (Case k : {Case{0x037F, 0u, 0u}, Case{0x007F, 1u, 1u}}) {
    c.g_fpu_cw = k.cw;
    above_->clear();
    st32(kObj + 1020, 1);
    // One step of -1.0 x 0.5 brings the object exactly onto on_floor. The added 0.5 loses nothing,
    // since both values lie between 64 and 128 and share one float spacing.
    put_floats(kScene + 200, {0.0f, on_floor + 0.5f, 0.0f, 1.0f});
    put_floats(kObj + 1076, {0.0f, -1.0f, 0.0f, 0.0f});
    update();
    EXPECT_EQ(ld32(kObj + 1020), k.state) << std::hex << k.cw;
    // The stored height is the same float in both cases, so the state and the Slot40 count are
    // what tell the two comparisons apart.
    EXPECT_EQ(bits(ldf32(kScene + 204)), bits(on_floor)) << std::hex << k.cw;
    EXPECT_EQ(above_->calls().size(), k.above) << std::hex << k.cw;
  }
}

}  // namespace launched_update_test
