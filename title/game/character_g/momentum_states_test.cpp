/*
 * Checks two behaviour-state handlers and one vector getter by running them on hand-filled guest
 * memory while their callees are replaced by fakes. A test writes words and floats at fixed
 * offsets of a character, scene, record and item, calls the handler with a phase (1 enters, 0 is a
 * frame, 2 leaves), then compares memory, recorded arguments and, in some tests, the order of
 * calls. The second fixture builds on the first and swaps in the other handler. Guest memory and
 * fake answers live on between runs within one test, so a case must set again whatever an earlier
 * run changed.
 */
#include <bit>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_g/character_g.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/game_character_d.h"

namespace character_g_momentum_states_test {

// Guest addresses picked by hand, 0x10000 apart. The largest offset used below is 2340 plus four
// floats, so the objects can't overlap.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kPads = 0x530000;
constexpr uint32_t kItem = 0x540000;

class MomentumStatesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The handlers get from object to object through guest memory: character + 4 leads to the
    // scene, scene + 328 to the record. Both links must be in place before the first run.
    st32(kChar + 4, kScene);
    st32(kScene + 328, kRecord);
    st32(guest_data::PadManagerObject, kPads);
    st8(guest_data::ActivePadIndex, 2);
    // These values don't follow the symbols' names: FloatTenth holds 0.5 and FloatQuarter holds 3.
    // Work out expected results from the numbers stored here, not from the names.
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatTenth, 0.5f);             // slow speed; easing factor
    stf32(guest_data::FloatQuarterPi, 1.0f);         // top of the angle window
    stf32(guest_data::Float_2F0AA4, 0.125f);         // lowest speed
    stf32(guest_data::Float_3150BC, 2.0f);           // damped above
    stf32(guest_data::Float_319064, 0.5f);           // damping
    stf32(guest_data::FloatQuarter, 3.0f);           // top speed
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.001f);
    stf32(guest_data::Float_31EDC0, 0.25f);          // roll per unit of speed
    stf32(guest_data::FloatTenThousandth, 0.01f);    // entry direction test
    stf32(guest_data::BaseOverFrameRate, 1.0f);
    // The timer starts high enough that a single frame, which takes off 1, can't end the state by
    // itself.
    stf32(kChar + 1744, 100.0f);
    st32(kScene + 376, 0x09000005);
    // The third column is the number of argument bytes the fake removes from the guest stack, so
    // 12 means three words. A wrong number would leave the guest stack pointer off after the call.
    for (auto [name, addr, pops] : std::vector<std::tuple<std::string, uint32_t, uint32_t>>{
             {"Default", guest_addr::Character_ReturnToDefaultState, 0},
             {"Queued", guest_addr::Character_ApplyQueuedBehaviourState, 0},
             {"State5", guest_addr::Character_CheckState5Trigger, 4},
             {"Motion", guest_addr::Character_TestMotionCondition, 4},
             {"Bit56", guest_addr::CharacterG_TestModelFlagBit5Or6, 4},
             {"Bit5", guest_addr::CharacterG_TestModelFlagBit5, 4},
             {"SetState", guest_addr::Character_SetBehaviourState, 12},
             {"Restart", guest_addr::Character_RestartAnimation, 4},
             {"Request", guest_addr::Character_RequestAnimation, 4},
             {"AccumB", guest_addr::Character_AddFrameScaledVecToAccumB, 4},
             {"Held", guest_addr::CharacterG_Step1301F0, 12},
             {"Rumble", guest_addr::PadManager_RequestRumble, 12}}) {
      // An answer of 0 means "condition not met" for the tests among these, so by default a frame
      // runs through to its end. The pointer is kept so that a test can change the answer later.
      fakes_[name] = &fake(addr, name).pops(pops).returns(0);
    }
    // On entry esp points at the return address and the two IDs sit at esp + 4 and esp + 8, which
    // puts the ten floats at esp + 12.
    fakes_["Create"] = &fake(guest_addr::CreateTypedObject, "Create").does([this](GuestContext&, const FakeCall& k) {
      created_at.push_back(floats_at(k.esp + 12, 10));  // the words after the two IDs
    });
    // WrapAngle answers its argument.
    fakes_["Wrap"] = &fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) {
      // Arguments are recorded as raw words, hence the bit_cast. The result goes onto the x87
      // stack, where the caller picks it up.
      g.fpush(static_cast<double>(std::bit_cast<float>(k.args[0])));
    });
    fakes_["Offset"] = &fake(guest_addr::CharacterA_RotatedOffsetDelta, "Offset").does(
        [this](GuestContext&, const FakeCall& k) {
          // args[5] is a pointer, so the start rotation has to be read during the call: the frame
          // writes the new angles to the scene's rotation and a later read could see those.
          offset_start = floats_at(k.args[5], 4);
          put_floats(k.args[0], {1.0f, 2.0f, 3.0f, 4.0f});
        });
    // Answers 0.625 whatever it is asked, so a test can tell the turned angle from both the old
    // heading and the target.
    fakes_["Turn"] = &fake(guest_addr::TurnAngleTowardsByMode, "Turn").pops(20).returns_st0(0.625);
    fakes_["Attach"] = &fake(guest_addr::SceneObject_GetFirstAttachment, "Attach").returns(kItem);
    fakes_["Set216"] = &fake(guest_addr::SceneObject_SetVector216, "Set216").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { item_vector = floats_at(k.args[0], 4); });
    fakes_["RotY"] = &fake(guest_addr::RotateVectorAboutY, "RotY").does([this](GuestContext&, const FakeCall& k) {
      // Has length 2 on purpose of the arithmetic: a handler that normalises it and scales by 0.25
      // ends at z = -0.25, one that skips the normalising would end at -0.5.
      put_floats(k.args[0], {0.0f, 0.0f, -2.0f, 0.0f});
    });
  }
  // Uses at(), so a misspelt name throws instead of adding a null entry to the map.
  FakeGuestFunction& f(const std::string& name) { return *fakes_.at(name); }
  // The four words of a vector, for bit-exact compares.
  std::vector<uint32_t> words_at(uint32_t at) { return {ld32(at), ld32(at + 4), ld32(at + 8), ld32(at + 12)}; }
  const std::vector<FakeCall>& calls(const std::string& name) { return fakes_.at(name)->calls(); }
  // Passes two words, the phase and a 0. The tests expect 8 back, which matches the bytes of those
  // two arguments, just as the getter with its single argument gives 4.
  uint32_t run(uint32_t phase) { return call_this(CharacterG_StateHandler132200, kChar, phase, 0u); }
  // The state asked for in this run, -1 for none.
  int32_t state_set() {
    // The default of -1 lets tables state "no change" as a plain value. A second state change in
    // the same run counts as a failure even if the first one was the expected state.
    if (calls("SetState").empty()) return -1;
    EXPECT_EQ(calls("SetState").size(), 1u);
    return static_cast<int32_t>(calls("SetState")[0].args[0]);
  }
  // Forgets the recorded calls but keeps the fakes' answers: behaviour given to a fake before a
  // loop still works after the reset inside it. Guest memory and the captured vectors below are
  // left alone too.
  void reset() {
    clear_calls();
    for (auto& [name, fk] : fakes_) fk->clear();
  }

  std::map<std::string, FakeGuestFunction*> fakes_;
  // Grows by one entry per Create call and isn't emptied by reset(), so index 0 is the first spawn
  // of the whole test.
  std::vector<std::vector<float>> created_at;
  // Hold what the last Offset and Set216 calls saw.
  std::vector<float> offset_start, item_vector;
};

// The getter copies four floats to the caller's buffer and hands the buffer's address back in eax.
TEST_F(MomentumStatesTest, GetVector304CopiesTheSpawnPoint) {
  put_floats(kRecord + 304, {1.0f, -2.0f, 3.5f, 1.0f});
  EXPECT_EQ(call_this(ModelRecord_GetVector304, kRecord, 0x560000u), 4);
  EXPECT_EQ(c.g_eax, 0x560000u);
  EXPECT_EQ(floats_at(0x560000, 4), (std::vector<float>{1.0f, -2.0f, 3.5f, 1.0f}));
}

TEST_F(MomentumStatesTest, EnterCapsTheSpeedAndKeepsTheDirection) {
  // A = 0.25 when 3 <= L, otherwise L; the direction of (x, 0, z) normalised, times A.
  struct Case { std::vector<float> v; std::vector<float> want; };
  // L takes in all three components while the direction leaves y out: (-4, 3, 0) measures 5, which
  // caps A at 0.25, and only x survives in the direction, giving (-0.25, 0, 0). The fourth input,
  // 7, never reaches the result.
  const std::vector<Case> cases = {
      {{-4, 3, 0, 7}, {-0.25f, 0, 0, 0}},   // L = 5
      {{3, 0, 0, 7}, {0.25f, 0, 0, 0}},     // L = 3 exactly
      {{0.5f, 0, 0, 7}, {0.5f, 0, 0, 0}},   // L = 0.5
      {{0, 4, 0.5f, 0}, {0, 0, -0.25f, 0}},  // x^2 + 0 below 0.01: the default direction
      {{0.05f, 5, 7, 0}, {0, 0, -0.25f, 0}},  // whatever z is
  };
  put_floats(kScene + 216, {0.0f, 1.25f, 0.0f, 0.0f});
  for (const Case& k : cases) {
    reset();
    put_floats(kChar + 2324, {k.v[0], k.v[1], k.v[2], k.v[3]});
    // Cleared first so that the 300 found afterwards must have been written by this entry.
    stf32(kChar + 1744, 0.0f);
    EXPECT_EQ(run(1), 8);
    EXPECT_EQ(floats_at(kChar + 2324, 4), k.want) << k.v[0] << " " << k.v[1] << " " << k.v[2];
    EXPECT_EQ(ldf32(kChar + 1744), 300.0f);
    EXPECT_EQ(calls("Restart")[0].args[0], 0x090000F6u);
    EXPECT_EQ(calls("AccumB")[0].args[0], kChar + 2324);
  }
  // The default direction: forward and up, turned by the heading.
  ASSERT_EQ(calls("RotY").size(), 1u);
  EXPECT_EQ(calls("RotY")[0].args[0], kChar + 2324);
  EXPECT_EQ(std::bit_cast<float>(calls("RotY")[0].args[1]), 0.0f);
  EXPECT_EQ(std::bit_cast<float>(calls("RotY")[0].args[2]), 0.5f);
  EXPECT_EQ(std::bit_cast<float>(calls("RotY")[0].args[3]), -1.0f);
  // The arguments are the destination, the vector (0, 0.5, -1, 0) and the angle. 1.25 is the
  // second float at scene + 216, set before the loop.
  EXPECT_EQ(std::bit_cast<float>(calls("RotY")[0].args[4]), 0.0f);
  EXPECT_EQ(std::bit_cast<float>(calls("RotY")[0].args[5]), 1.25f);
  // The log covers the last case alone, because reset() runs at the top of the loop. Cases whose x
  // is large enough don't call RotY.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Restart", "RotY", "AccumB"}));
}

// The rescale keeps the normalised components on the x87 stack and stores only f x component.
// V = (0.7, 0.3, 1.7): A = |V| (stored as a float), V = A x (V.x, 0, V.z) normalised; rounding the
// normalised components first would give 0x3FDC7A5F for z. Worked out with exact fractions
// rounded to 53 or 24 bits at each step.
TEST_F(MomentumStatesTest, EnterRescalesFromTheUnroundedDirection) {
  // Bits 8 and 9 of the x87 control word choose the precision: 0x007F clears both for 24 bits,
  // 0x037F sets both for the widest. The same four words must come out either way.
  for (uint16_t cw : {uint16_t{0x037F}, uint16_t{0x007F}}) {
    c.g_fpu_cw = cw;
    put_floats(kChar + 2324, {0.7f, 0.3f, 1.7f, 1.0f});
    EXPECT_EQ(run(1), 8);
    EXPECT_EQ(words_at(kChar + 2324), (std::vector<uint32_t>{0x3F3591F4u, 0u, 0x3FDC7A60u, 0u})) << cw;
  }
}

TEST_F(MomentumStatesTest, EnterWithAVelocityTooShortToMeasure) {
  // Zero constant 1/16: |(0.1, 0.1, 0.1)|^2 = 0.03 is below it, so L = A = 1/16; the rescale
  // keeps (0.1, 0, 0.1) with the fourth component 1/16, all times 1/16.
  stf32(guest_data::FloatZero, 0.0625f);
  // x^2 is about 0.01, right at the fixture's limit for the direction test. Lowering the limit to
  // 0.001 makes sure the given direction is kept and RotY doesn't replace it.
  stf32(guest_data::FloatTenThousandth, 0.001f);
  put_floats(kChar + 2324, {0.1f, 0.1f, 0.1f, 5.0f});
  EXPECT_EQ(run(1), 8);
  // The horizontal part, 0.02, is below 1/16 as well, so nothing is normalised and the fourth
  // component is simply 1/16 x 1/16 = 0.00390625.
  EXPECT_EQ(floats_at(kChar + 2324, 4), (std::vector<float>{0.1f * 0.0625f, 0.0f, 0.1f * 0.0625f, 0.00390625f}));
}

TEST_F(MomentumStatesTest, FrameTravelsRollsAndTurns) {
  put_floats(kChar + 2324, {-4.0f, 0.0f, 0.0f, 8.0f});
  put_floats(kChar + 2116, {10.0f, 20.0f, 30.0f, 40.0f});
  put_floats(kScene + 216, {0.5f, 0.25f, 7.0f, 9.0f});
  put_floats(kItem + 216, {1.0f, 2.0f, 3.0f, 4.0f});
  // Three bits are set so that the check for 0x6 shows bit 0 being cleared and its neighbours left
  // alone.
  st32(kChar + 1356, 0x7);
  st8(kScene + 126, 1);
  EXPECT_EQ(run(0), 8);
  // Wrap appears three times: for the roll, for the turned heading and for the attachment's angle.
  // The indexes into calls("Wrap") below rely on that order.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Default", "Queued", "State5", "Rumble", "Motion", "AccumB", "Wrap",
                                                  "Offset", "Turn", "Wrap", "Attach", "Wrap", "Set216", "Held", "Bit56",
                                                  "Bit5"}));
  EXPECT_EQ(ld32(kChar + 1356), 0x6u);
  EXPECT_EQ(calls("State5")[0].args[0], 15u);
  EXPECT_EQ(calls("Rumble")[0].ecx, kPads);
  EXPECT_EQ(calls("Rumble")[0].args[0], 2u);
  EXPECT_EQ(calls("Rumble")[0].args[1], 0x80u);
  EXPECT_EQ(calls("Rumble")[0].args[2], 10u);
  // One frame costs 1.0 x BaseOverFrameRate, here 1, so 100 becomes 99.
  EXPECT_EQ(ldf32(kChar + 1744), 99.0f);
  // len = 4: damped by half to (-2, 0, 0, 4), then (as 4 > 3) rescaled to length 3.
  EXPECT_EQ(floats_at(kChar + 2324, 4), (std::vector<float>{-3.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(calls("AccumB")[0].args[0], kChar + 2324);
  // Roll: 0.5 - 0.25 x 4; the offset holds the point 0.75 up, from the start rotation.
  EXPECT_EQ(std::bit_cast<float>(calls("Wrap")[0].args[0]), -0.5f);
  const FakeCall& off = calls("Offset")[0];
  EXPECT_EQ(std::vector<float>({std::bit_cast<float>(off.args[1]), std::bit_cast<float>(off.args[2]),
                                std::bit_cast<float>(off.args[3]), std::bit_cast<float>(off.args[4])}),
            (std::vector<float>{-0.5f, 0.25f, 7.0f, 9.0f}));
  EXPECT_EQ(offset_start, (std::vector<float>{0.5f, 0.25f, 7.0f, 9.0f}));
  // The range stops before args + 8, so it compares two words: x = 0 and y = 0.75 of the point
  // that is to stay in place.
  EXPECT_EQ(std::vector<uint32_t>(off.args + 6, off.args + 8), (std::vector<uint32_t>{0, bits(0.75f)}));
  // The fake's delta (1, 2, 3, 4) is added to the old position, fourth component included.
  EXPECT_EQ(floats_at(kChar + 2116, 4), (std::vector<float>{11.0f, 22.0f, 33.0f, 44.0f}));
  // Heading towards atan2(3, 0) = pi/2, turned by the character base's routine, then wrapped.
  const FakeCall& turn = calls("Turn")[0];
  EXPECT_EQ(turn.args[0], bits(0.25f));
  // The target comes from the velocity after the rescale, (-3, 0, 0), with its signs turned round.
  EXPECT_EQ(turn.args[1], bits(static_cast<float>(std::numbers::pi / 2)));
  EXPECT_EQ(turn.args[2], bits(0.15f));
  // These bits are the float 0.0418879, the same limit that Character G's movement step hands to
  // this routine.
  EXPECT_EQ(turn.args[3], 0x3D2B92A6u);
  EXPECT_EQ(turn.args[4], 0u);
  EXPECT_EQ(calls("Wrap")[1].args[0], bits(0.625f));
  // Roll and heading are replaced while the last two floats keep their values. The byte at scene +
  // 126 goes from 1 to 0 along with them.
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{-0.5f, 0.625f, 7.0f, 9.0f}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
  // The attachment's second angle eased back: 2 + 0.5 x wrap(-2).
  EXPECT_EQ(calls("Attach")[0].ecx, kScene);
  EXPECT_EQ(calls("Wrap")[2].args[0], bits(-2.0f));
  EXPECT_EQ(calls("Set216")[0].ecx, kItem);
  EXPECT_EQ(item_vector, (std::vector<float>{1.0f, 1.0f, 3.0f, 4.0f}));
  EXPECT_EQ(calls("Held")[0].args[0], bits(1.0f));
  EXPECT_EQ(calls("Held")[0].args[1], 0x040000EEu);
  EXPECT_EQ(calls("Held")[0].args[2], 0u);
  EXPECT_EQ(state_set(), -1);

  // Without an attachment nothing is eased; between 2 and 3 the speed is only damped.
  reset();
  f("Attach").returns(0);
  put_floats(kChar + 2324, {0.0f, 0.0f, 2.5f, 2.0f});
  EXPECT_EQ(run(0), 8);
  EXPECT_TRUE(calls("Set216").empty());
  // The fourth component is halved from 2 to 1 here, whereas the rescale above 3 turned it into 0.
  // That tells the two paths apart.
  EXPECT_EQ(floats_at(kChar + 2324, 4), (std::vector<float>{0.0f, 0.0f, 1.25f, 1.0f}));
}

TEST_F(MomentumStatesTest, FrameSpawnsWhileTheMotionConditionHolds) {
  put_floats(kRecord + 304, {5.0f, 6.0f, 7.0f, 1.0f});
  put_floats(kChar + 2324, {0.0f, 0.0f, 1.0f, 0.0f});
  f("Motion").returns(1);
  EXPECT_EQ(run(0), 8);
  ASSERT_EQ(calls("Create").size(), 1u);
  const FakeCall& k = calls("Create")[0];
  EXPECT_EQ(k.args[0], 0x0100008Au);
  EXPECT_EQ(k.args[1], 0x040000EFu);
  // The first four floats are the record's spawn point, then come five zeros and a 1.
  EXPECT_EQ(created_at[0], (std::vector<float>{5, 6, 7, 1, 0, 0, 0, 0, 0, 1}));
}

TEST_F(MomentumStatesTest, FrameExits) {
  // One frame per row: anim is the running animation, angle the first float of the scene's
  // rotation, events the word at character + 1960, fires the fake that answers 1, and state the
  // expected change or -1.
  struct Case {
    const char* what;
    uint32_t anim;
    std::vector<float> v;
    float angle;
    float timer;
    uint32_t events;
    const char* fires;
    int32_t state;
  };
  const float nan = std::nanf("");
  // Limits from the fixture: slow is below 0.5, too slow below 0.125, and the angle window lies
  // strictly between 0 and 1. So 0.25 with angle 0.5 leads to 46, while angles of exactly 0 or 1
  // stay. The timer has to drop below zero: 0.5 - 1 leaves, 1 - 1 = 0 doesn't. A NaN angle or
  // timer keeps the state.
  const std::vector<Case> cases = {
      {"default", 0x09000005, {0, 0, 1, 0}, 0.5f, 100, 0, "Default", -1},
      {"queued", 0x09000005, {0, 0, 1, 0}, 0.5f, 100, 0, "Queued", -1},
      {"height", 0x09000005, {0, 0, 1, 0}, 0.5f, 100, 0, "State5", -1},
      {"slow in the window", 0x090000F6, {0, 0, 0.25f, 0}, 0.5f, 100, 0, "", 46},
      {"slow, window top", 0x09000005, {0, 0, 0.25f, 0}, 1.0f, 100, 0, "", -1},
      {"slow, window bottom", 0x09000005, {0, 0, 0.25f, 0}, 0.0f, 100, 0, "", -1},
      {"slow, NaN angle", 0x09000005, {0, 0, 0.25f, 0}, nan, 100, 0, "", -1},
      {"fast: no window test", 0x090000F6, {0, 0, 1, 0}, 0.5f, 100, 0, "", -1},
      {"slow animation ended", 0x09000110, {0, 0, 0.25f, 0}, 0.5f, 100, 1, "", 46},
      {"too slow", 0x09000005, {0, 0, 0.0625f, 0}, 2.0f, 100, 0, "", 46},
      {"stopped", 0x09000005, {0, 0, 0, 0}, 2.0f, 100, 0, "", 46},
      {"timer out", 0x09000005, {0, 0, 1, 0}, 0.5f, 0.5f, 0, "", 46},
      {"timer at zero", 0x09000005, {0, 0, 1, 0}, 0.5f, 1.0f, 0, "", -1},
      {"NaN timer", 0x09000005, {0, 0, 1, 0}, 0.5f, nan, 0, "", -1},
      {"model bits 5 or 6", 0x09000005, {0, 0, 1, 0}, 0.5f, 100, 0, "Bit56", 26},
      {"model bit 5", 0x09000005, {0, 0, 1, 0}, 0.5f, 100, 0, "Bit5", 49},
  };
  for (const Case& k : cases) {
    reset();
    // Needed because reset() keeps answers; without it the fake fired by the previous row would
    // fire again.
    for (const char* name : {"Default", "Queued", "State5", "Bit56", "Bit5"}) f(name).returns(0);
    if (*k.fires != 0) f(k.fires).returns(1);
    st32(kScene + 376, k.anim);
    put_floats(kChar + 2324, {k.v[0], k.v[1], k.v[2], k.v[3]});
    put_floats(kScene + 216, {k.angle, 0.0f, 0.0f, 0.0f});
    stf32(kChar + 1744, k.timer);
    st32(kChar + 1960, k.events);
    EXPECT_EQ(run(0), 8) << k.what;
    EXPECT_EQ(state_set(), k.state) << k.what;
    bool early = std::string(k.fires) == "Default" || std::string(k.fires) == "Queued" ||
                 std::string(k.fires) == "State5";
    // Rumble and timer on every frame that passes the first checks, also on one that leaves.
    EXPECT_EQ(calls("Rumble").size(), early ? 0u : 1u) << k.what;
    if (k.state == 46) {
      // A change to 46 happens before the frame travels. The changes to 26 and 49 come after it,
      // so they aren't held to this.
      EXPECT_TRUE(calls("AccumB").empty()) << k.what;
    }
  }
  // The animation changes of the two slow rows.
  reset();
  // The last row left Bit5 answering 1, which would lead to state 49 and fail the check for -1
  // below.
  f("Bit5").returns(0);
  st32(kScene + 376, 0x090000F6);
  put_floats(kChar + 2324, {0, 0, 0.25f, 0});
  // An angle of 2 lies above the window, so the slow speed alone can't cause state 46 and the
  // animation change can be seen by itself.
  put_floats(kScene + 216, {2.0f, 0, 0, 0});
  EXPECT_EQ(run(0), 8);
  EXPECT_EQ(calls("Request")[0].args[0], 0x09000110u);
  EXPECT_EQ(state_set(), -1);
  reset();
  st32(kScene + 376, 0x09000110);
  // Event bit 0 together with animation 0x09000110 brings the restart; the run after this one
  // clears the bit and expects none.
  st32(kChar + 1960, 1);
  EXPECT_EQ(run(0), 8);
  EXPECT_EQ(calls("Restart")[0].args[0], 0x09000002u);
  reset();
  st32(kChar + 1960, 0);
  EXPECT_EQ(run(0), 8);
  EXPECT_TRUE(calls("Restart").empty());
}

// Leaving makes a single call with a strength of 0, and an unknown phase makes no call at all.
TEST_F(MomentumStatesTest, LeaveAndOtherPhases) {
  EXPECT_EQ(run(2), 8);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Held"}));
  EXPECT_EQ(calls("Held")[0].args[0], bits(0.0f));
  EXPECT_EQ(calls("Held")[0].args[1], 1u);
  EXPECT_EQ(calls("Held")[0].args[2], 0u);
  reset();
  EXPECT_EQ(run(3), 8);
  EXPECT_TRUE(call_log().empty());
}

// Reuses the memory layout and fakes of the first fixture for the second handler.
class MomentumImpulseTest : public MomentumStatesTest {
 protected:
  void SetUp() override {
    // Must come first: the base fills the links and constants, and the record's spawn point and
    // motion are added on top.
    MomentumStatesTest::SetUp();
    stf32(guest_data::Float_2F0790, 0.5f);
    stf32(guest_data::Float_2F61A0, 10.0f);
    stf32(guest_data::Float_30E270, 0.5f);
    put_floats(kRecord + 304, {7.0f, 8.0f, 9.0f, 1.0f});
    put_floats(kRecord + 416, {0.0f, 3.0f, -2.0f, 5.0f});
  }
  // Hides the base's run() rather than overriding it. Tests of this fixture get the second handler
  // because the name is looked up in the derived class.
  uint32_t run(uint32_t phase) { return call_this(CharacterG_StateHandler132A10, kChar, phase, 0u); }
};

TEST_F(MomentumImpulseTest, EnterPushesAlongTheModelMotion) {
  put_floats(kChar + 2324, {3.0f, 9.0f, 4.0f, 1.0f});
  // Any value other than 0 would do; the entry has to clear the word, since a 1 left there would
  // make a later frame change to state 5.
  st32(kChar + 1776, 5);
  EXPECT_EQ(run(1), 8);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Restart", "Create", "Rumble"}));
  EXPECT_EQ(calls("Restart")[0].args[0], 0x090000F7u);
  EXPECT_EQ(ldf32(kRecord + 124), 4.5f);
  // y is zeroed in place and the fourth component keeps its 1, so the speed is measured as 5 and
  // not as the length of (3, 9, 4).
  EXPECT_EQ(floats_at(kChar + 2324, 4), (std::vector<float>{3.0f, 0.0f, 4.0f, 1.0f}));
  // L = |(3, 0, 4)| = 5 below 10: the unit model direction (0, 0, -1) times 5.
  EXPECT_EQ(floats_at(kChar + 2340, 4), (std::vector<float>{0.0f, 0.0f, -5.0f, 0.0f}));
  EXPECT_EQ(calls("Create")[0].args[0], 0x0100008Au);
  EXPECT_EQ(calls("Create")[0].args[1], 0x040000F0u);
  EXPECT_EQ(created_at[0], (std::vector<float>{7, 8, 9, 1, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(calls("Rumble")[0].ecx, kPads);
  EXPECT_EQ(calls("Rumble")[0].args[0], 2u);
  EXPECT_EQ(calls("Rumble")[0].args[1], 0x80u);
  EXPECT_EQ(calls("Rumble")[0].args[2], 30u);
  EXPECT_EQ(ld32(kChar + 1776), 0u);
}

TEST_F(MomentumImpulseTest, EnterSpeedCapAndShortVectors) {
  struct Case { std::vector<float> v; std::vector<float> motion; std::vector<float> want; };
  // The limit is 10 and counts as reached when L equals it: (6, 7, 8) has a horizontal length of
  // exactly 10 and gets 0.2. In the last row the motion's length, 0.0005, is under the minimum of
  // 0.001, so it is scaled by 5 without being normalised.
  const std::vector<Case> cases = {
      {{30, 0, 40, 0}, {0, 0, -2, 0}, {0, 0, -0.2f, 0}},    // L = 50: capped at 0.2
      {{6, 7, 8, 0}, {0, 0, -2, 0}, {0, 0, -0.2f, 0}},      // L = 10 exactly
      {{3, 0, 4, 0}, {0, 0, -0.0005f, 0}, {0, 0, static_cast<float>(-0.0005f * 5.0), 0}},  // too short to normalise
  };
  for (const Case& k : cases) {
    put_floats(kChar + 2324, {k.v[0], k.v[1], k.v[2], k.v[3]});
    put_floats(kRecord + 416, {k.motion[0], k.motion[1], k.motion[2], k.motion[3]});
    EXPECT_EQ(run(1), 8);
    EXPECT_EQ(floats_at(kChar + 2340, 4), k.want) << k.v[0];
  }
  // An old velocity too short to measure: L = the zero constant 1/16; the fourth component is
  // 1/16 normalised by |(0, 0, -2)| and scaled by 1/16.
  stf32(guest_data::FloatZero, 0.0625f);
  put_floats(kChar + 2324, {0.1f, 5.0f, 0.1f, 0});
  put_floats(kRecord + 416, {0, 0, -2.0f, 0});
  EXPECT_EQ(run(1), 8);
  EXPECT_EQ(floats_at(kChar + 2340, 4), (std::vector<float>{0.0f, 0.0f, -0.0625f, 0.001953125f}));
}

// L = |(V.x, 0, V.z)| and B stay on the x87 stack into the rescale, and so do the normalised
// components. V = (0.7, 9, 2.3), motion (1.3, 1.7): rounding them first would give z 0x3FF47335
// at 53 bits. Worked out with exact fractions rounded to 53 or 24 bits at each step.
TEST_F(MomentumImpulseTest, EnterScalesByTheUnroundedSpeed) {
  // Runs at both precisions, wide and 24-bit, and expects identical words.
  for (uint16_t cw : {uint16_t{0x037F}, uint16_t{0x007F}}) {
    c.g_fpu_cw = cw;
    put_floats(kChar + 2324, {0.7f, 9.0f, 2.3f, 1.0f});
    put_floats(kRecord + 416, {1.3f, 0.0f, 1.7f, 0.0f});
    EXPECT_EQ(run(1), 8);
    EXPECT_EQ(words_at(kChar + 2340), (std::vector<uint32_t>{0x3FBAEEAFu, 0u, 0x3FF47334u, 0u})) << cw;
  }
}

TEST_F(MomentumImpulseTest, FrameMovesDampsAndLeaves) {
  std::vector<float> at_accum;
  // Copies the vector during the call, because the handler halves it in place afterwards and only
  // the pointer is recorded. The lambda refers to a local, which lives as long as the test body
  // uses the fake.
  f("AccumB").does([&](GuestContext&, const FakeCall& k) { at_accum = floats_at(k.args[0], 4); });
  struct Case { const char* fires; uint32_t events; int32_t state; uint32_t word1776; };
  // word1776 is the note that event bit 2 has been seen. In the Motion row both causes are
  // present: the motion condition wins with 46, yet the note is still set to 1.
  const Case cases[] = {
      {"", 0, -1, 0},
      {"Default", 4, -1, 0},   // left before the event bits are looked at
      {"Queued", 0, -1, 0},
      {"Motion", 4, 46, 1},    // motion condition before the seen event
      {"", 4, 5, 1},
      {"Bit56", 0, 26, 0},
      {"Bit5", 0, 49, 0},
  };
  for (const Case& k : cases) {
    reset();
    for (const char* name : {"Default", "Queued", "Motion", "Bit56", "Bit5"}) f(name).returns(0);
    if (*k.fires != 0) f(k.fires).returns(1);
    put_floats(kChar + 2340, {2.0f, 4.0f, 6.0f, 8.0f});
    st32(kChar + 1960, k.events);
    // The note outlives a frame, so a 1 from the row before would cause state 5 in rows that
    // expect something else.
    st32(kChar + 1776, 0);
    EXPECT_EQ(run(0), 8) << k.fires;
    EXPECT_EQ(calls("AccumB")[0].args[0], kChar + 2340);
    EXPECT_EQ(at_accum, (std::vector<float>{2, 4, 6, 8})) << "the frame moves by U before the damping";
    // Holds for the Default and Queued rows as well: the move and the damping come before any
    // check that can end the frame.
    EXPECT_EQ(floats_at(kChar + 2340, 4), (std::vector<float>{1, 2, 3, 4})) << k.fires;
    EXPECT_EQ(state_set(), k.state) << k.fires;
    EXPECT_EQ(ld32(kChar + 1776), k.word1776) << k.fires;
  }
  EXPECT_EQ(calls("Bit5")[0].args[0], 0u);

  // Bits 0 and 2 together: the restart comes first; when it clears the event bits, bit 2 is
  // not seen in this frame.
  for (const char* name : {"Default", "Queued", "Motion", "Bit56", "Bit5"}) f(name).returns(0);
  reset();
  st32(kChar + 1960, 5);
  EXPECT_EQ(run(0), 8);
  EXPECT_EQ(calls("Restart")[0].args[0], 0x09000002u);
  EXPECT_EQ(state_set(), 5);
  reset();
  // Stands in for a restart that wipes the event word. Bit 2 is then gone before the handler tests
  // it, and the note stays 0.
  f("Restart").does([](GuestContext&, const FakeCall&) { st32(kChar + 1960, 0); });
  st32(kChar + 1960, 5);
  st32(kChar + 1776, 0);
  EXPECT_EQ(run(0), 8);
  EXPECT_EQ(state_set(), -1);
  // Bit 2 seen once holds in later frames.
  reset();
  st32(kChar + 1776, 1);
  st32(kChar + 1960, 0);
  EXPECT_EQ(run(0), 8);
  EXPECT_EQ(state_set(), 5);
}

TEST_F(MomentumImpulseTest, LeaveDoesNothing) {
  put_floats(kChar + 2340, {2.0f, 4.0f, 6.0f, 8.0f});
  for (uint32_t phase : {2u, 3u}) {
    reset();
    EXPECT_EQ(run(phase), 8);
    EXPECT_TRUE(call_log().empty());
    // Leaving must not damp the vector either, so it is compared as well as the empty log.
    EXPECT_EQ(floats_at(kChar + 2340, 4), (std::vector<float>{2, 4, 6, 8}));
  }
}

}  // namespace character_g_momentum_states_test
