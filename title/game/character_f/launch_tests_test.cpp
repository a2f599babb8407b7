/*
 * Checks the two launch readiness functions by setting guest memory and reading the answer from
 * AL. The charge test is a plain table, since CharacterF_TestLaunchCharge calls nothing. For
 * CharacterF_ScanAheadAndTestAction4 the rotation, the target query and the action test are fakes,
 * so both the arguments handed from one to the next and the points where the function stops early
 * can be seen.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_f/character_f.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_progress_flags.h"

namespace launch_tests_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;

class CharacterFLaunchTestsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    // The meter's limit; 500 and 500.5 below lie on either side of the comparison.
    stf32(guest_data::Float_31DAAC, 500.0f);
  }
};

// Any phase other than 1 asks for charge state -1, which is why 0, 2 and -1 all pass with it.
// Charge state 0 matches neither phase, and the counter is signed, so -5 counts as no launches
// left.
TEST_F(CharacterFLaunchTestsTest, ChargeTestNeedsLaunchesLeftAndThePhase) {
  struct Case { int16_t counter; int32_t phase; int32_t charge; bool want; };
  const Case cases[] = {
      {3, 1, 1, true},   {3, 1, -1, false}, {3, 0, -1, true}, {3, 2, -1, true}, {3, -1, -1, true},
      {3, 0, 1, false},  {3, 0, 0, false},  {0, 1, 1, false}, {0, 0, -1, false}, {-5, 1, 1, false},
  };
  for (const Case& k : cases) {
    st16(guest_data::GameProgressRecord + 84, static_cast<uint16_t>(k.counter));
    st32(kChar + 1980, static_cast<uint32_t>(k.charge));
    EXPECT_EQ(call_this(CharacterF_TestLaunchCharge, kChar, static_cast<uint32_t>(k.phase)), 4);
    EXPECT_EQ(c.al(), k.want ? 1u : 0u) << k.counter << " " << k.phase << " " << k.charge;
  }
}

TEST_F(CharacterFLaunchTestsTest, ScanRefreshesTheTargetAndTestsAction4) {
  // The fake writes a unit vector with distinct parts, so the query's direction arguments can be
  // told apart.
  auto& rotate = fake(guest_addr::RotateVector, "Rotate").does([](GuestContext&, const FakeCall& k) {
    stf32(k.args[0], 0.6f);
    stf32(k.args[0] + 4, 0.0f);
    stf32(k.args[0] + 8, -0.8f);
    stf32(k.args[0] + 12, 0.0f);
  });
  std::vector<uint32_t> query_args;
  // Twelve arguments make 48 bytes. They are read from esp + 4, past the return address, as raw
  // words because integers and floats are mixed.
  auto& query = fake(guest_addr::Character_LargeStep12E440, "Query").pops(48).does(
      [&query_args](GuestContext&, const FakeCall& k) {
        for (uint32_t i = 0; i < 12; ++i) query_args.push_back(ld32(k.esp + 4 + 4 * i));
      });
  auto& held = fake(guest_addr::Character_IsActionHeld, "Held").pops(4).returns(1);
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f, 0.1f, 0.2f, 0.3f, 0.4f});
  stf32(guest_data::GameProgressRecord + 44, 500.0f);  // at the limit: not over it
  stf32(kChar + 4856, 0.0f);
  EXPECT_EQ(call_this(CharacterF_ScanAheadAndTestAction4, kChar, 0u), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Rotate", "Query", "Held"}));
  const FakeCall& r = rotate.calls()[0];
  EXPECT_EQ(r.args[1], bits(0.0f));
  EXPECT_EQ(r.args[2], bits(0.0f));
  EXPECT_EQ(r.args[3], bits(-1.0f));
  EXPECT_EQ(r.args[4], bits(0.0f));
  EXPECT_EQ(r.args[5], bits(0.1f));
  EXPECT_EQ(r.args[7], bits(0.3f));
  // The query runs on the record inside the character at +4864, not on the character itself.
  EXPECT_EQ(query.calls()[0].ecx, kChar + 4864);
  ASSERT_EQ(query_args.size(), 12u);
  // The position (1, 2, 3, 4) arrives as (1, 3, 3, 4): y is raised by FloatOne before the query.
  EXPECT_EQ(query_args,
            (std::vector<uint32_t>{0x801u, bits(1.0f), bits(3.0f), bits(3.0f), bits(4.0f), bits(0.6f), bits(0.0f),
                                   bits(-0.8f), bits(0.0f), 4u, bits(100.0f), bits(0.975f)}));
  EXPECT_EQ(held.calls()[0].args[0], 4u);
  // Action 4 not held: false after the query.
  fake(guest_addr::Character_IsActionHeld, "Held").pops(4).returns(0);
  EXPECT_EQ(call_this(CharacterF_ScanAheadAndTestAction4, kChar, 0u), 4);
  EXPECT_EQ(c.al(), 0u);
}

// The meter test is "greater than", which is false for NaN, so the scan goes on. The countdown
// test is "at most 0", also false for NaN, so there the action is not read. A countdown of -3
// counts as run out.
TEST_F(CharacterFLaunchTestsTest, ScanGatesOnTheMeterAndTheCountdown) {
  struct Case { float meter, countdown; bool queried, read_pad; };
  const Case cases[] = {
      {500.5f, 0.0f, false, false},
      {std::nanf(""), 0.0f, true, true},   // an unordered meter does not stop the scan
      {0.0f, 0.5f, true, false},
      {0.0f, -3.0f, true, true},
      {0.0f, std::nanf(""), true, false},
  };
  for (const Case& k : cases) {
    clear_calls();
    fake(guest_addr::RotateVector, "Rotate");
    auto& query = fake(guest_addr::Character_LargeStep12E440, "Query").pops(48);
    auto& held = fake(guest_addr::Character_IsActionHeld, "Held").pops(4).returns(1);
    stf32(guest_data::GameProgressRecord + 44, k.meter);
    stf32(kChar + 4856, k.countdown);
    EXPECT_EQ(call_this(CharacterF_ScanAheadAndTestAction4, kChar, 0u), 4);
    // The held fake answers 1 throughout, so AL is 1 exactly when the action was read.
    EXPECT_EQ(c.al(), k.read_pad ? 1u : 0u) << k.meter << " " << k.countdown;
    EXPECT_EQ(query.calls().size(), k.queried ? 1u : 0u);
    EXPECT_EQ(held.calls().size(), k.read_pad ? 1u : 0u);
  }
}

}  // namespace launch_tests_test
