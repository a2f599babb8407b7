/*
 * Drives CharacterG_PivotTurnStateHandler on a character and a scene object laid out by hand in
 * guest memory, with its callees replaced by fakes. A first argument of 1 runs the state's entry
 * and 0 runs one frame; the 8 compared after each call is the number of stack bytes the handler
 * pops. SetUp makes every check answer 0, so a plain frame gets as far as moving the character,
 * and each test then changes fields or single fakes. Guest memory carries over between the steps
 * of one test, so later cases start from what earlier ones left.
 */
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_g/character_g.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

namespace character_g_pivot_turn_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;

class PivotTurnTest : public GuestTest {
 protected:
  // The character finds its scene object through the pointer at +4. The float constants are
  // written to guest memory, and the speeds in the entry test are chosen around 0.001 and 0.2.
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    stf32(guest_data::FloatThousandth, 0.001f);
    stf32(guest_data::Float_2F61A0, 0.2f);
    stf32(guest_data::FloatTenth, 0.1f);
    // Each row gives a name, a guest address and the bytes of arguments the callee pops. A wrong
    // pop count would leave the guest stack pointer shifted after the call.
    for (auto [name, addr, pops] : std::vector<std::tuple<std::string, uint32_t, uint32_t>>{
             {"Default", guest_addr::Character_ReturnToDefaultState, 0},
             {"Action0", guest_addr::CharacterG_TryAction0ToState8, 4},
             {"State5", guest_addr::Character_CheckState5Trigger, 4},
             {"Queued", guest_addr::Character_ApplyQueuedBehaviourState, 0},
             {"Held", guest_addr::Character_IsActionHeld, 4},
             {"Bit56", guest_addr::CharacterG_TestModelFlagBit5Or6, 4},
             {"Bit5", guest_addr::CharacterG_TestModelFlagBit5, 4},
             {"Consume", guest_addr::Character_ConsumeAction, 4},
             {"SetState", guest_addr::Character_SetBehaviourState, 12},
             {"Request", guest_addr::Character_RequestAnimation, 4},
             {"Translate", guest_addr::SceneObject_Translate, 4}}) {
      // The pointer is kept so that a test can change the answer later. Answer 0 means that no
      // check fires.
      fakes_[name] = &fake(addr, name).pops(pops).returns(0);
    }
    // Steering turns the yaw from 0 to pi/2.
    fakes_["Steer"] = &fake(guest_addr::CharacterG_StickHeadingStep, "Steer").pops(12).does(
        [](GuestContext&, const FakeCall&) { stf32(kScene + 220, static_cast<float>(std::numbers::pi / 2)); });
    // Point A at (2, 0, 0), point B at (1, 0, 0): d = (1, 0, 0, 0).
    fakes_["Query"] = &fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does(
        [this](GuestContext& g, const FakeCall& k) {
          put_floats(k.args[1], {k.args[0] == 0x1000002Du ? 2.0f : 1.0f, 0.0f, 0.0f, 0.0f});
          // Read when the query runs, so a test can switch between found and not found without
          // installing a new fake.
          g.g_eax = points_found;
        });
    // Hands back its first argument and writes no matrix. That is enough, because the Transform
    // fake ignores the matrix.
    fakes_["Inverse"] = &fake(guest_addr::Matrix4_Inverse, "Inverse").pops(4).does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.args[0];
    });
    // The identity transform.
    fakes_["Transform"] = &fake(guest_addr::Xgx_VectorTransform, "Transform").pops(12).does(
        [this](GuestContext& g, const FakeCall& k) {
          // The input is copied out before the output is written, so the result is right even if
          // both are the same vector.
          std::vector<float> v = floats_at(k.args[1], 4);
          put_floats(k.args[0], {v[0], v[1], v[2], v[3]});
          g.g_eax = k.args[0];
        });
    fakes_["RotY"] = &fake(guest_addr::RotateVectorAboutY, "RotY").does([this](GuestContext& g, const FakeCall& k) {
      // Above the return address and the output pointer come five floats: the vector's four
      // components, then the angle.
      std::vector<float> a = floats_at(k.esp + 8, 5);
      double cs = std::cos(static_cast<double>(a[4])), sn = std::sin(static_cast<double>(a[4]));
      // x' = x cos + z sin and z' = z cos - x sin, so (1, 0, 0) turned by pi/2 becomes (0, 0, -1).
      put_floats(k.args[0], {static_cast<float>(a[0] * cs + a[2] * sn), a[1], static_cast<float>(a[2] * cs - a[0] * sn),
                             a[3]});
      g.g_eax = k.args[0];
    });
    // Needs the entry made in the loop above, since indexing a missing name would give a null
    // pointer. The vector is copied during the call, while the argument still points at it.
    fakes_["Translate"]->does([this](GuestContext&, const FakeCall& k) { moved = floats_at(k.args[0], 4); });
  }
  // Uses at(), so a misspelt name throws instead of inserting a null pointer.
  const std::vector<FakeCall>& calls(const std::string& name) { return fakes_.at(name)->calls(); }
  int step() { return call_this(CharacterG_PivotTurnStateHandler, kChar, 0u, 0u); }
  std::map<std::string, FakeGuestFunction*> fakes_;
  uint32_t points_found = 1;
  // Holds the last translation and is not emptied between steps. Whether a step moved at all has
  // to be read from the Translate calls.
  std::vector<float> moved;
};

// A speed of 0.0005, under the 0.001 threshold, sends the character to state 1 with no animation
// request. The 7 in +1744 is a marker value that shows the rejected entry leaves that field alone.
TEST_F(PivotTurnTest, EnterChecksTheSpeed) {
  stf32(kChar + 1712, 0.0005f);
  stf32(kChar + 1744, 7.0f);
  EXPECT_EQ(call_this(CharacterG_PivotTurnStateHandler, kChar, 1u, 0u), 8);
  EXPECT_EQ(calls("SetState")[0].args[0], 1u);
  EXPECT_EQ(calls("SetState")[0].args[2], 0u);
  EXPECT_TRUE(calls("Request").empty());
  EXPECT_EQ(ldf32(kChar + 1744), 7.0f);

  // 0.1 is raised to 0.2, 0.2 sits on the limit and stays, and 0.5 passes unchanged. The same
  // value must land in both +1712 and +1744.
  for (float speed : {0.1f, 0.2f, 0.5f}) {
    clear_calls();
    stf32(kChar + 1712, speed);
    // A nonzero start value, so that the 0 expected below proves a write.
    st32(kChar + 1748, 9);
    EXPECT_EQ(call_this(CharacterG_PivotTurnStateHandler, kChar, 1u, 0u), 8);
    EXPECT_EQ(calls("Request")[0].args[0], 0x0900000Du);
    float v = speed <= 0.2f ? 0.2f : speed;
    EXPECT_EQ(ldf32(kChar + 1712), v);
    EXPECT_EQ(ldf32(kChar + 1744), v);
    EXPECT_EQ(ld32(kChar + 1748), 0u);
  }
}

TEST_F(PivotTurnTest, FramePivotsAboutTheModelPoint) {
  stf32(kChar + 1712, 0.75f);
  // The old yaw. The Steer fake overwrites this field during the step, so the handler has to take
  // the old value before it steers.
  stf32(kScene + 220, 0.0f);
  stf32(kChar + 1708, 1.0f);
  st32(kScene + 376, 0x0900000D);
  EXPECT_EQ(step(), 8);
  EXPECT_EQ(ldf32(kChar + 1744), 0.75f);
  EXPECT_EQ(ldf32(kChar + 1716), 1.0f);
  EXPECT_EQ(ldf32(kChar + 1720), 1.0f);
  // Arguments are compared as raw words; 0x3DCCCCCD is the bit pattern of 0.1f.
  EXPECT_EQ(calls("Steer")[0].args[0], 0x3DCCCCCDu);
  EXPECT_EQ(calls("Query")[0].args[2], 16u);
  EXPECT_EQ(calls("Inverse")[0].ecx, kScene + 136);
  // v = (1, 0, 0): turned by the new yaw pi/2 it is (0, 0, -1), by the old yaw 0 it stays;
  // the character moves by (1, 0, 0) - (0, 0, -1).
  ASSERT_EQ(moved.size(), 4u);
  // Compared with a tolerance because pi/2 rounded to float has a cosine that is tiny but not
  // zero.
  EXPECT_NEAR(moved[0], 1.0f, 1e-6);
  EXPECT_NEAR(moved[2], 1.0f, 1e-6);
  EXPECT_EQ(calls("Translate")[0].ecx, kScene);

  clear_calls();
  // With nothing found, the first query ends the pivot: the second point is not asked for and the
  // character stays put.
  points_found = 0;
  EXPECT_EQ(step(), 8);
  EXPECT_TRUE(calls("Translate").empty());
  EXPECT_EQ(calls("Query").size(), 1u);
}

TEST_F(PivotTurnTest, ClosingAnimationsAndChecks) {
  // `events` is a bit mask in which bit 0 marks the animation's end and bit 2 the event. A `state`
  // of -1 means that the row does not examine the SetState calls.
  struct Case { const char* name; uint32_t anim, events; float stick; std::vector<uint32_t> requests; int32_t state;
                bool translated; };
  // Events 5 sets both bits and expects 0x0900010E, so the end wins over event 2, which alone
  // gives 0x0900010D. When a closing animation ends, a released stick leads to state 1 and a
  // pushed one back to 0x0900000D.
  const Case cases[] = {
      {"end, released", 0x0900000D, 5, 0.0f, {0x0900010E}, -1, false},
      {"event 2, released", 0x0900000D, 4, 0.0f, {0x0900010D}, -1, false},
      {"end, pushed", 0x0900000D, 1, 0.5f, {}, -1, true},
      {"closing ends, released", 0x0900010D, 1, 0.0f, {}, 1, false},
      {"closing ends, pushed", 0x0900010E, 1, 0.5f, {0x0900000D}, -1, true},
      {"closing plays", 0x0900010E, 0, 0.0f, {}, -1, true},
  };
  for (const Case& k : cases) {
    clear_calls();
    points_found = 1;
    st32(kScene + 376, k.anim);
    st32(kChar + 1960, k.events);
    stf32(kChar + 1708, k.stick);
    EXPECT_EQ(step(), 8) << k.name;
    // Collecting the requests in order lets one comparison catch a missing, an extra or a wrong
    // request.
    std::vector<uint32_t> requests;
    for (const FakeCall& f : calls("Request")) requests.push_back(f.args[0]);
    EXPECT_EQ(requests, k.requests) << k.name;
    if (k.state >= 0) {
      ASSERT_EQ(calls("SetState").size(), 1u) << k.name;
      EXPECT_EQ(calls("SetState")[0].args[0], 1u);
      EXPECT_EQ(calls("SetState")[0].args[2], 1u);
    }
    EXPECT_EQ(calls("Translate").size(), k.translated ? 1u : 0u) << k.name;
  }

  // `fires` names the one fake that answers 1 in that pass.
  struct Check { const char* fires; int32_t state; };
  const Check checks[] = {{"Default", -1}, {"Action0", -1}, {"State5", -1}, {"Queued", -1}, {"Held", 5},
                          {"Bit56", 26}, {"Bit5", 49}};
  for (const Check& k : checks) {
    // Memory still holds the last case above, a closing animation in play, which by itself does
    // translate. A step without Translate therefore shows that the firing check ended the frame
    // early.
    clear_calls();
    for (const char* n : {"Default", "Action0", "State5", "Queued", "Held", "Bit56", "Bit5"}) {
      fakes_[n]->returns(std::string(n) == k.fires ? 1 : 0);
    }
    // Filled with ones so that clearing is visible. Just the switches to states 26 and 49 are
    // expected to zero the first component.
    put_floats(kChar + 2324, {1.0f, 1.0f, 1.0f, 1.0f});
    EXPECT_EQ(step(), 8) << k.fires;
    if (k.state >= 0) {
      ASSERT_EQ(calls("SetState").size(), 1u) << k.fires;
      EXPECT_EQ(calls("SetState")[0].args[0], static_cast<uint32_t>(k.state));
    }
    EXPECT_TRUE(calls("Translate").empty()) << k.fires;
    bool cleared = k.state == 26 || k.state == 49;
    EXPECT_EQ(ldf32(kChar + 2324), cleared ? 0.0f : 1.0f) << k.fires;
  }
}

}  // namespace character_g_pivot_turn_test
