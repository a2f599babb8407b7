/*
 * Checks CharacterG_ImpulseStateHandler and CharacterG_TakeOffStateHandler against guest memory
 * laid out by hand, with the guest functions they call replaced by recording fakes. The shared
 * fixture links character, scene object and record, loads the constants and makes each named query
 * answer 0, so a test turns on just the answers it is about. A first argument of 1 runs a
 * handler's enter step and 0 its frame step. The checks then read the fields left in guest memory,
 * the arguments the fakes logged and, where it matters, the call log.
 */
#include <cmath>
#include <map>
#include <tuple>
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
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_scene_setters.h"

namespace character_g_impulse_states_test {

// The blocks stand 0x10000 apart, so the largest offset used here, +2352 in the character, stays
// clear of the next one.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kPads = 0x530000;

class ImpulseStatesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    st32(kScene + 328, kRecord);
    st32(guest_data::PadManagerObject, kPads);
    st8(guest_data::ActivePadIndex, 1);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::Float_2F0790, 0.5f);
    stf32(guest_data::Float_2F61A0, 10.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.001f);
    stf32(guest_data::Float_30E270, 0.5f);
    stf32(guest_data::Float_3090D8, -1.0f);
    // The third value is the number of argument bytes the guest function removes itself; a wrong
    // one would leave the guest stack out of balance after the call. 12, for example, stands for
    // three 4-byte arguments.
    for (auto [name, addr, pops] : std::vector<std::tuple<std::string, uint32_t, uint32_t>>{
             {"Default", guest_addr::Character_ReturnToDefaultState, 0},
             {"Queued", guest_addr::Character_ApplyQueuedBehaviourState, 0},
             {"Motion", guest_addr::Character_TestMotionCondition, 4},
             {"Bit56", guest_addr::CharacterG_TestModelFlagBit5Or6, 4},
             {"Bit5", guest_addr::CharacterG_TestModelFlagBit5, 4},
             {"Flags1", guest_addr::Character_TestModelFlags1Not8, 4},
             {"Scene3", guest_addr::IsSceneState3Sub1, 0},
             {"SetState", guest_addr::Character_SetBehaviourState, 12},
             {"Restart", guest_addr::Character_RestartAnimation, 4},
             {"Request", guest_addr::Character_RequestAnimation, 4},
             {"AccumB", guest_addr::Character_AddFrameScaledVecToAccumB, 4},
             {"AccumA", guest_addr::Character_AddFrameScaledXyzToAccumA, 12},
             {"Steer", guest_addr::CharacterG_StickHeadingStep, 12},
             {"Set1720", guest_addr::Character_SetWord1720, 8},
             {"Speed", guest_addr::SqrtScaledSpeed, 4},
             {"Rumble", guest_addr::PadManager_RequestRumble, 12}}) {
      fakes_[name] = &fake(addr, name).pops(pops).returns(0);
    }
    // Arguments start at esp + 4, so esp + 12 is the third one: the ten floats from there are
    // position, orientation and the last two arguments. They are copied during the call, while the
    // guest stack still holds them.
    create = &fake(guest_addr::CreateTypedObject, "Create").does([this](GuestContext&, const FakeCall& k) {
      created.push_back(k.args[1]);
      created_at.push_back(floats_at(k.esp + 12, 10));
    });
    fake(guest_addr::Character_GetOffsetPosition, "Offset").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      put_floats(k.args[0], {1.0f, 4.0f, 2.0f, 0.0f});
      g.g_eax = k.args[0];
    });
  }
  const std::vector<FakeCall>& calls(const std::string& name) { return fakes_.at(name)->calls(); }
  std::map<std::string, FakeGuestFunction*> fakes_;
  FakeGuestFunction* create;
  std::vector<uint32_t> created;
  std::vector<std::vector<float>> created_at;
};

TEST_F(ImpulseStatesTest, ImpulseEnterGivesSpeedAndVelocity) {
  stf32(kChar + 1816, 2.0f);
  put_floats(kChar + 2324, {3.0f, 9.0f, 4.0f, 1.0f});  // |(3, 0, 4)| = 5 < 10: m = 5
  stf32(kRecord + 416, 0.0f);
  stf32(kRecord + 424, -2.0f);
  put_floats(kRecord + 304, {7.0f, 8.0f, 9.0f, 1.0f});
  st32(kChar + 1776, 5);
  // call_this gives back the argument bytes the handler popped: two arguments, 8 bytes.
  EXPECT_EQ(call_this(CharacterG_ImpulseStateHandler, kChar, 1u, 0u), 8);
  EXPECT_EQ(calls("Restart")[0].args[0], 0x090000F7u);
  EXPECT_EQ(ldf32(kRecord + 124), 4.0f) << "4 x 2 x 0.5";
  EXPECT_EQ(ldf32(kChar + 2328), 0.0f);
  // The direction (0, -2) from record +416 and +424 is normalised to (0, -1) and scaled by m = 5.
  // The y of 9 at +2328 takes no part in m and is cleared.
  EXPECT_EQ(floats_at(kChar + 2340, 4), (std::vector<float>{0.0f, 0.0f, -5.0f, 0.0f}));
  EXPECT_EQ(created, (std::vector<uint32_t>{0x040000F0u}));
  EXPECT_EQ(create->calls()[0].args[0], 0x0100008Au);
  EXPECT_EQ(created_at[0], (std::vector<float>{7, 8, 9, 1, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(calls("Rumble")[0].ecx, kPads);
  EXPECT_EQ(calls("Rumble")[0].args[0], 1u);
  EXPECT_EQ(calls("Rumble")[0].args[1], 128u);
  EXPECT_EQ(calls("Rumble")[0].args[2], 30u);
  // Started at 5 above, so the 0 proves that entering clears the word.
  EXPECT_EQ(ld32(kChar + 1776), 0u);

  // A fast character takes 0.2; a short motion direction is not normalised.
  put_floats(kChar + 2324, {30.0f, 0.0f, 40.0f, 0.0f});
  // |(30, 40)| = 50 is past the limit of 10, and the direction's length 0.0005 is under the
  // minimum 0.001, so z is -0.0005 x 0.2 with no division by the length.
  stf32(kRecord + 424, -0.0005f);
  EXPECT_EQ(call_this(CharacterG_ImpulseStateHandler, kChar, 1u, 0u), 8);
  EXPECT_EQ(ldf32(kChar + 2348), static_cast<float>(-0.0005 * static_cast<double>(0.2f)));
}

// W.y = P.y x s and the normalised motion direction D stay on the x87 stack until +124 and I are
// stored. P.y 4.1, s 1.3, K 0.7; D from (2.1, -2.9), m = |(0.7, 2.3)|: rounding W.y and D first
// gives the 24-bit results at 53 bits too. Worked out with exact fractions rounded to 53 or 24
// bits at each step.
TEST_F(ImpulseStatesTest, ImpulseEnterKeepsTheIntermediatesOnTheX87Stack) {
  // The factors used here have no exact binary form, so an early rounding shows in the last bit.
  // The speed is about 4.1 x 1.3 x 0.7 = 3.731.
  stf32(guest_data::Float_2F0790, 0.7f);
  fake(guest_addr::Character_GetOffsetPosition, "Offset").pops(4).does([this](GuestContext& g, const FakeCall& k) {
    put_floats(k.args[0], {1.0f, 4.1f, 2.0f, 0.0f});
    g.g_eax = k.args[0];
  });
  struct Case {
    uint16_t cw;
    uint32_t speed, x, z;
  };
  // Bits 8 and 9 of the x87 control word select the precision: 0x007F selects 24 bits, and 0x037F
  // the wider setting, whose row holds the 53-bit results. The rows differ by one unit in the last
  // place, so the results are compared as raw words.
  for (const Case& k : {Case{0x037F, 0x406EC8B3u, 0x3FB47D04u, 0xBFF93EEEu},
                        Case{0x007F, 0x406EC8B2u, 0x3FB47D03u, 0xBFF93EEDu}}) {
    c.g_fpu_cw = k.cw;
    stf32(kChar + 1816, 1.3f);
    // Written again in each round because entering clears the y at +2328.
    put_floats(kChar + 2324, {0.7f, 9.0f, 2.3f, 1.0f});
    stf32(kRecord + 416, 2.1f);
    stf32(kRecord + 424, -2.9f);
    EXPECT_EQ(call_this(CharacterG_ImpulseStateHandler, kChar, 1u, 0u), 8);
    EXPECT_EQ(ld32(kRecord + 124), k.speed) << k.cw;
    EXPECT_EQ(ld32(kChar + 2340), k.x) << k.cw;
    EXPECT_EQ(ld32(kChar + 2344), 0u) << k.cw;
    EXPECT_EQ(ld32(kChar + 2348), k.z) << k.cw;
    EXPECT_EQ(ld32(kChar + 2352), 0u) << k.cw;
  }
}

TEST_F(ImpulseStatesTest, ImpulseFrameDampsAndLeaves) {
  put_floats(kChar + 2340, {2.0f, 4.0f, 6.0f, 8.0f});
  EXPECT_EQ(call_this(CharacterG_ImpulseStateHandler, kChar, 0u, 0u), 8);
  EXPECT_EQ(ldf32(kChar + 1828), 150.0f);
  EXPECT_EQ(calls("AccumB")[0].args[0], kChar + 2340);
  EXPECT_EQ(floats_at(kChar + 2340, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_TRUE(calls("SetState").empty());

  struct Case { const char* fires; uint32_t events; int32_t state; };
  // Each row gives the query that answers 1, the event bits and the expected state; an empty name
  // matches no fake, and -1 means no state change. The last row has event bit 4 set, which gives
  // state 5 on its own, yet Default answering 1 keeps that state from being requested.
  const Case cases[] = {{"Motion", 0, 46}, {"", 4, 5}, {"Bit56", 0, 26}, {"Bit5", 0, 49}, {"Default", 4, -1}};
  for (const Case& k : cases) {
    clear_calls();
    for (auto& [name, f] : fakes_) f->returns(name == k.fires ? 1 : 0);
    st32(kChar + 1960, k.events);
    st32(kChar + 1776, 0);
    EXPECT_EQ(call_this(CharacterG_ImpulseStateHandler, kChar, 0u, 0u), 8) << k.fires;
    if (k.state >= 0) {
      ASSERT_EQ(calls("SetState").size(), 1u) << k.fires;
      EXPECT_EQ(calls("SetState")[0].args[0], static_cast<uint32_t>(k.state));
    } else {
      EXPECT_TRUE(calls("SetState").empty());
    }
  }
  // The end of the animation requests 0x09000002 before the checks.
  clear_calls();
  // The last row left Default answering 1, so the answers go back to 0 first.
  for (auto& [name, f] : fakes_) f->returns(0);
  st32(kChar + 1960, 1);
  EXPECT_EQ(call_this(CharacterG_ImpulseStateHandler, kChar, 0u, 0u), 8);
  EXPECT_EQ(calls("Restart")[0].args[0], 0x09000002u);
}

TEST_F(ImpulseStatesTest, TakeOffEnterSpawnsByTheGround) {
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
  put_floats(kScene + 216, {5.0f, 6.0f, 7.0f, 8.0f});
  // Motion decides whether an object is created; Scene3 decides which one, and whether it takes
  // the orientation at scene +216.
  fakes_["Motion"]->returns(1);
  EXPECT_EQ(call_this(CharacterG_TakeOffStateHandler, kChar, 1u, 0u), 8);
  EXPECT_EQ(calls("Request")[0].args[0], 0x09000006u);
  EXPECT_EQ(created, (std::vector<uint32_t>{0x0400003Cu}));
  EXPECT_EQ(created_at[0], (std::vector<float>{1, 2, 3, 4, 0, 0, 0, 0, 0, 1}));
  fakes_["Scene3"]->returns(1);
  EXPECT_EQ(call_this(CharacterG_TakeOffStateHandler, kChar, 1u, 0u), 8);
  EXPECT_EQ(created.back(), 0x04000186u);
  EXPECT_EQ(created_at.back(), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 0, 1}));
  fakes_["Motion"]->returns(0);
  EXPECT_EQ(call_this(CharacterG_TakeOffStateHandler, kChar, 1u, 0u), 8);
  EXPECT_EQ(created.size(), 2u);
}

TEST_F(ImpulseStatesTest, TakeOffFrame) {
  // The push's third argument is 2 x 0.25 with its sign turned, -0.5.
  stf32(kChar + 1732, 2.0f);
  stf32(kChar + 1712, 0.25f);
  st32(kChar + 1964, 0x800);
  st32(kChar + 1960, 0x801);
  st32(kScene + 376, 0x09000035);
  stf32(kRecord + 124, -1.0f);  // at the limit: reached
  EXPECT_EQ(call_this(CharacterG_TakeOffStateHandler, kChar, 0u, 0u), 8);
  EXPECT_EQ(calls("Steer")[0].args[0], 0x3DCCCCCDu);
  EXPECT_EQ(calls("Set1720")[0].args[0], 0x3DCCCCCDu);
  EXPECT_EQ(calls("Set1720")[0].args[1], 0u);
  EXPECT_EQ(calls("AccumA")[0].args[2], bits(-0.5f));
  EXPECT_EQ(calls("Speed")[0].ecx, kRecord);
  EXPECT_EQ(calls("Speed")[0].args[0], bits(2.0f));
  EXPECT_EQ(calls("SetState").size(), 2u) << "the end and the speed limit both ask for state 5";

  // Another animation: only steering, +1720, the push and the shared checks.
  clear_calls();
  // The event bits and the speed at the limit stay as they were, so the missing SetState calls
  // come from the animation id.
  st32(kScene + 376, 0x09000002);
  EXPECT_EQ(call_this(CharacterG_TakeOffStateHandler, kChar, 0u, 0u), 8);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Steer", "Set1720", "AccumA", "Default", "Queued"}));
  // A NaN vertical speed does not reach the limit.
  clear_calls();
  st32(kScene + 376, 0x09000006);
  // With the event bits cleared, the speed limit is what could still ask for a state.
  st32(kChar + 1960, 0);
  stf32(kRecord + 124, std::nanf(""));
  EXPECT_EQ(call_this(CharacterG_TakeOffStateHandler, kChar, 0u, 0u), 8);
  EXPECT_TRUE(calls("SetState").empty());
}

}  // namespace character_g_impulse_states_test
