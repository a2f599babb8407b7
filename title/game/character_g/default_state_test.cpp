/*
 * Runs Character G's default-state code against guest memory filled by hand, with the routines it
 * calls replaced by recording fakes. The first fixture seeds constants, a camera chain and stick
 * samples, then calls the smaller checks directly and reads AL and the recorded state changes. The
 * second fixture builds on it but fakes those same checks too, so the frame handler is judged by
 * the order of its calls, their arguments and the words it writes. Fakes and memory persist inside
 * one test, so tests that run several cases clear the logs and seed the changed words again.
 */
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <tuple>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_g/character_g.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_progress_flags.h"

namespace character_g_default_state_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kOwner = 0x520000;
constexpr uint32_t kCamera = 0x521000;
constexpr uint32_t kSamples = 0x530000;  // sample n at +28 n

// Fakes receive arguments as raw 32-bit words; copying the bytes recovers the float without
// converting the integer value.
float as_float(uint32_t w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}

class DefaultStateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    // The camera is reached in two hops, from the global to the owner and from owner + 1208 to the
    // camera, so both links must be set before a test writes the camera type at +988.
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCamera);
    stf32(guest_data::FloatTenth, 0.1f);
    stf32(guest_data::Float_2F8EA8, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatThreeTenths, 0.3f);
    // Pi is seeded as 3 and two pi as 6, so expected angles have to be worked out with these
    // numbers and not with the true constants.
    stf32(guest_data::FloatPi, 3.0f);
    stf32(guest_data::FloatTwoPi, 6.0f);
    stf32(guest_data::BaseOverFrameRate, 1.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::Float_30D630, 0.01f);
    // Answers the address of a sample, not its value: index 2 gives kSamples + 56, where
    // put_sample(2, ...) wrote. The pops count has to equal the bytes of arguments the real callee
    // removes, or the guest stack pointer drifts.
    fake(guest_addr::Character_GetInputSample, "Sample").pops(4).does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = kSamples + 28 * k.args[0];
    });
    // Hands the angle back unchanged on the x87 stack, so -4.5 stays -4.5 and the tests control
    // exactly which angle the code sees.
    fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) {
      g.fpush(static_cast<double>(as_float(k.args[0])));
    });
    set_state = &fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
  }

 public:
  // Public because SweepIsRejected calls it through a DefaultStateTest reference, which C++ does
  // not allow a derived test class to do for a protected member.
  void put_sample(uint32_t n, float angle, float magnitude) {
    stf32(kSamples + 28 * n + 16, angle);
    stf32(kSamples + 28 * n + 20, magnitude);
  }
  // A sweep: the stick at 0 against a yaw of 2, then nine samples turning by 0.5 each.
  void put_sweep() {
    put_sample(0, 0.0f, 1.0f);
    // The angles run from -0.5 to -4.5 with magnitude 0, so sample 0 is the one with the stick
    // pushed.
    for (uint32_t i = 1; i <= 9; ++i) put_sample(i, -0.5f * static_cast<float>(i), 0.0f);
    stf32(kScene + 220, 2.0f);
    // With a frame time of 1.0 this gives b = -(-1 / 1) = 1, which is above a limit of 0 but not
    // above a limit of 1.
    stf32(kChar + 2092, -1.0f);
  }
 protected:
  int sweep(float limit) { return call_this(CharacterG_DetectStickSweep, kChar, limit); }
  FakeGuestFunction* set_state;
};

TEST_F(DefaultStateTest, StickCheckAndState16) {
  // The threshold is the seeded 0.1: 0.2 passes, exactly 0.1 fails, and so does NaN. With apply 0
  // the check still answers 1 but leaves the state alone.
  struct Case { float magnitude; uint32_t apply; int al; bool state; };
  const Case cases[] = {{0.2f, 1, 1, true}, {0.2f, 0, 1, false}, {0.1f, 1, 0, false}, {std::nanf(""), 1, 0, false}};
  for (const Case& k : cases) {
    clear_calls();
    stf32(kChar + 1708, k.magnitude);
    // call_this gives the bytes of arguments the callee popped, so 4 stands for one argument; the
    // answer itself is in AL.
    EXPECT_EQ(call_this(Character_CheckStickToState16, kChar, k.apply), 4);
    EXPECT_EQ(c.al(), k.al) << k.magnitude;
    ASSERT_EQ(set_state->calls().size(), k.state ? 1u : 0u);
    if (k.state) {
      EXPECT_EQ(set_state->calls()[0].args[0], 16u);
      EXPECT_EQ(set_state->calls()[0].args[1], 0u);
      EXPECT_EQ(set_state->calls()[0].args[2], 0u);
    }
  }
}

TEST_F(DefaultStateTest, Action0ToState8) {
  // With use_pressed set, the pressed test decides and a hit consumes the action; with 0 the held
  // test decides and nothing is consumed. A value of 3 behaves as 1 does, and a false motion
  // condition refuses even when both tests would pass.
  struct Case { bool motion; uint32_t use_pressed; bool pressed, held; int al; bool consumed; };
  const Case cases[] = {
      {false, 1, true, true, 0, false}, {true, 1, true, false, 1, true}, {true, 1, false, true, 0, false},
      {true, 0, false, true, 1, false}, {true, 0, true, false, 0, false}, {true, 3, true, false, 1, true},
  };
  for (const Case& k : cases) {
    clear_calls();
    fake(guest_addr::Character_TestMotionCondition, "Motion").pops(4).returns(k.motion);
    fake(guest_addr::Character_WasActionPressed, "Pressed").pops(4).returns(k.pressed);
    fake(guest_addr::Character_IsActionHeld, "Held").pops(4).returns(k.held);
    // Registered again in each round, so the reference used for the count belongs to the current
    // case.
    auto& consume = fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    EXPECT_EQ(call_this(CharacterG_TryAction0ToState8, kChar, k.use_pressed), 4);
    EXPECT_EQ(c.al(), k.al);
    EXPECT_EQ(consume.calls().size(), k.consumed ? 1u : 0u);
    EXPECT_EQ(set_state->calls().size(), k.al ? 1u : 0u);
    if (k.al) {
      EXPECT_EQ(set_state->calls()[0].args[0], 8u);
    }
  }
}

TEST_F(DefaultStateTest, SweepIsDetected) {
  put_sweep();
  EXPECT_EQ(sweep(0.0f), 4);
  EXPECT_EQ(c.al(), 1);
  // Detection only reports through AL; the change to state 23 is made by the default handler, as
  // ChecksChangeTheState shows.
  EXPECT_TRUE(set_state->calls().empty());
}

// b = -(+2092 / frame time) meets the limit as the x87 leaves it: 1 / 1.7 is 0.58823527761809
// at 53 bits, above the limit 0x3F169696 that it rounds down to; at 24 bits it is the limit.
TEST_F(DefaultStateTest, SweepLimitReadsTheUnroundedQuotient) {
  struct Case {
    uint16_t cw;
    int al;
  };
  for (const Case& k : {Case{0x037F, 1}, Case{0x007F, 0}}) {
    // Bits 8 and 9 of the x87 control word choose the precision of results: 0x007F clears both,
    // which rounds the quotient to 24 bits, while 0x037F leaves both set.
    c.g_fpu_cw = k.cw;
    put_sweep();
    stf32(guest_data::BaseOverFrameRate, 1.7f);
    EXPECT_EQ(sweep(std::bit_cast<float>(0x3F169696u)), 4);
    EXPECT_EQ(c.al(), k.al) << k.cw;
  }
}

TEST_F(DefaultStateTest, SweepIsRejected) {
  // Each case starts from a sweep that would be detected and breaks one condition, so a 0 in AL
  // can be traced to that condition.
  struct Case { const char* name; std::function<void(DefaultStateTest&)> setup; float limit; };
  const Case cases[] = {
      {"camera type 3", [](DefaultStateTest&) { st32(kCamera + 988, 3); }, 0.0f},
      {"stick at the threshold", [](DefaultStateTest& t) { t.put_sample(0, 0.0f, 0.1f); }, 0.0f},
      {"b not above the limit", [](DefaultStateTest&) {}, 1.0f},
      {"facing", [](DefaultStateTest&) { stf32(kScene + 220, 1.0f); }, 0.0f},
      {"too little turning", [](DefaultStateTest& t) {
         // Steps of 0.1 end at -0.9 where the detected sweep ends at -4.5.
         for (uint32_t i = 1; i <= 9; ++i) t.put_sample(i, -0.1f * static_cast<float>(i), 0.0f);
       }, 0.0f},
      {"sideways", [](DefaultStateTest& t) { t.put_sample(2, -1.0f, 1.0f); }, 0.0f},
  };
  for (const Case& k : cases) {
    put_sweep();
    // put_sweep does not touch the camera type, so without this the 3 from the first case would
    // reject the later ones for the wrong reason.
    st32(kCamera + 988, 0);
    k.setup(*this);
    EXPECT_EQ(sweep(k.limit), 4) << k.name;
    EXPECT_EQ(c.al(), 0) << k.name;
  }
}

// Replaces each check the handler makes with a named fake, so a test can let one of them fire with
// answer() and read the order from the call log.
class DefaultHandlerTest : public DefaultStateTest {
 protected:
  void SetUp() override {
    DefaultStateTest::SetUp();
    // The third column is the argument bytes each callee pops: 4 for checks with one argument, 0
    // for those without.
    for (auto [name, addr, pops] : std::vector<std::tuple<std::string, uint32_t, uint32_t>>{
             {"Default", guest_addr::Character_ReturnToDefaultState, 0},
             {"Bit56", guest_addr::CharacterG_TestModelFlagBit5Or6, 4},
             {"Bit5", guest_addr::CharacterG_TestModelFlagBit5, 4},
             {"Analog", guest_addr::ActivePadIsIdle, 0},
             {"Sweep", guest_addr::CharacterG_DetectStickSweep, 4},
             {"Stick16", guest_addr::Character_CheckStickToState16, 4},
             {"State5", guest_addr::Character_CheckState5Trigger, 4},
             {"Action0", guest_addr::CharacterG_TryAction0ToState8, 4},
             {"Queued", guest_addr::Character_ApplyQueuedBehaviourState, 0},
             {"Held", guest_addr::Character_IsActionHeld, 4}}) {
      fakes_[name] = &fake(addr, name).pops(pops).returns(0);
    }
    // The quiet setting is 1 here, unlike the other checks: an answer of 0 makes the handler write
    // 15 to +1896.
    fakes_["Analog"]->returns(1);
    request = &fake(guest_addr::Character_RequestAnimation, "Request").pops(4);
    entry = &fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
    steer = &fake(guest_addr::CharacterG_StickHeadingStep, "Steer").pops(12);
    consume = &fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    // The routine returns a float, so the fake has to leave a value on the x87 stack for the
    // handler to take off.
    move = &fake(guest_addr::MoveFloatTowards, "Move").does([](GuestContext& g, const FakeCall&) { g.fpush(0.0); });
  }
  // at() throws on a name missing from the table, where operator[] would add a null pointer.
  void answer(const std::string& name, uint32_t value) { fakes_.at(name)->returns(value); }
  // Code 0 is the per-frame call; the enter test passes 1, and 2 is used as a code with no work of
  // its own.
  int step() { return call_this(CharacterG_DefaultStateHandler, kChar, 0u, 0u); }
  std::map<std::string, FakeGuestFunction*> fakes_;
  FakeGuestFunction *request, *entry, *steer, *consume, *move;
};

TEST_F(DefaultHandlerTest, EnterAndEveryCallMark) {
  st32(kChar + 1328, 0x10);
  stf32(kChar + 1724, 0.5f);
  st32(kChar + 1772, 7);
  EXPECT_EQ(call_this(CharacterG_DefaultStateHandler, kChar, 1u, 0u), 8);
  EXPECT_EQ(request->calls()[0].args[0], 0x09000002u);
  EXPECT_EQ(ld32(kChar + 1724), 0u);
  EXPECT_EQ(ld32(kChar + 1772), 0u);
  // 0x10 becomes 0x11: bit 0 is added and the other bits stay. The second call shows the mark is
  // made even for a code that does nothing else.
  EXPECT_EQ(ld32(kChar + 1328), 0x11u);
  clear_calls();
  st32(kChar + 1328, 0);
  EXPECT_EQ(call_this(CharacterG_DefaultStateHandler, kChar, 2u, 0u), 8);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld32(kChar + 1328), 1u);
}

TEST_F(DefaultHandlerTest, FrameRunsTheWeightSteeringAndChecks) {
  // Counter 100 gives a weight target of 60 x 0.01 = 0.6 and counter 0 gives 1.6 before limiting,
  // which fits (160 - counter) x 0.01.
  st32(guest_data::GameProgressRecord + 4, 100);
  st32(kChar + 1896, 0);
  stf32(kScene + 376, 0.0f);
  EXPECT_EQ(step(), 8);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Default", "Bit56", "Bit5", "Move", "Analog", "Sweep", "Steer",
                                                  "Stick16", "State5", "Action0", "Queued", "Held"}));
  const FakeCall& m = move->calls()[0];
  EXPECT_EQ(m.args[0], kChar + 1724);
  EXPECT_EQ(m.args[1], bits(static_cast<float>(60.0 * static_cast<double>(0.01f))));
  EXPECT_EQ(m.args[2], 0x3C23D70Au);
  EXPECT_EQ(ld32(kChar + 1896), 0u) << "the analogue input is beyond its threshold";
  EXPECT_EQ(fakes_["Sweep"]->calls()[0].args[0], bits(0.0f));
  // Steering arguments are compared as raw float bits, so even a difference in the last place
  // fails.
  EXPECT_EQ(steer->calls()[0].args[0], 0x3DCCCCCDu);
  EXPECT_EQ(steer->calls()[0].args[1], 0x3D80ADFDu);
  EXPECT_EQ(steer->calls()[0].args[2], 0x3E567750u);
  EXPECT_EQ(fakes_["Stick16"]->calls()[0].args[0], 1u);
  EXPECT_EQ(fakes_["State5"]->calls()[0].args[0], 15u);
  EXPECT_EQ(fakes_["Action0"]->calls()[0].args[0], 1u);

  // Counter 0: target 1.6 is limited to 1.0; analogue at rest marks +1896.
  clear_calls();
  st32(guest_data::GameProgressRecord + 4, 0);
  answer("Analog", 0);
  EXPECT_EQ(step(), 8);
  EXPECT_EQ(move->calls()[0].args[1], bits(1.0f));
  EXPECT_EQ(ld32(kChar + 1896), 15u);
}

TEST_F(DefaultHandlerTest, ChecksChangeTheState) {
  // A state of -1 means the handler must not set a state itself when that check fires. cleared
  // tells whether the vector at +2324 is zeroed, which happens on the way to states 26 and 49.
  struct Case { const char* fires; int32_t state; uint32_t param; bool cleared; };
  const Case cases[] = {
      {"Default", -1, 0, false}, {"Bit56", 26, 0, true}, {"Bit5", 49, 0, true}, {"Sweep", 23, 1, false},
      {"Stick16", -1, 0, false}, {"State5", -1, 0, false}, {"Action0", -1, 0, false}, {"Queued", -1, 0, false},
      {"Held", 5, 0, false},
  };
  for (const Case& k : cases) {
    clear_calls();
    // Puts back the quiet answers, since the check that fired in the previous case would otherwise
    // fire again.
    for (auto& [name, f] : fakes_) f->returns(name == "Analog" ? 1 : 0);
    answer(k.fires, 1);
    // Seeded for each case because a clearing case leaves zeros, which would hide whether the next
    // one clears.
    put_floats(kChar + 2324, {1.0f, 2.0f, 3.0f, 4.0f});
    EXPECT_EQ(step(), 8) << k.fires;
    if (k.state >= 0) {
      ASSERT_EQ(set_state->calls().size(), 1u) << k.fires;
      EXPECT_EQ(set_state->calls()[0].args[0], static_cast<uint32_t>(k.state));
      EXPECT_EQ(set_state->calls()[0].args[2], k.param);
    } else {
      EXPECT_TRUE(set_state->calls().empty()) << k.fires;
    }
    EXPECT_EQ(ldf32(kChar + 2324), k.cleared ? 0.0f : 1.0f) << k.fires;
    EXPECT_EQ(consume->calls().size(), std::string(k.fires) == "Held" ? 1u : 0u);
  }
}

TEST_F(DefaultHandlerTest, AnimationRequests) {
  // 0x090000D2: the weight is forced to 0; the default animation comes when it ends.
  st32(kScene + 376, 0x090000D2);
  stf32(kChar + 1724, 0.5f);
  st32(kChar + 1960, 0);
  EXPECT_EQ(step(), 8);
  EXPECT_EQ(ld32(kChar + 1724), 0u);
  EXPECT_TRUE(request->calls().empty());
  // Bit 0 at +1960 reports the end of the animation. It stays set for the rest of this test, so
  // the later steps also see an ended animation.
  st32(kChar + 1960, 1);
  EXPECT_EQ(step(), 8);
  ASSERT_GE(request->calls().size(), 1u);
  EXPECT_EQ(request->calls()[0].args[0], 0x09000002u);
  EXPECT_EQ(entry->calls()[0].args[0], kChar + 1724);
  EXPECT_EQ(entry->calls()[0].args[1], 0u);

  // Any other ended animation is replaced at the end of the chain; 0x09000002 is not restarted.
  clear_calls();
  st32(kScene + 376, 0x09000033);
  EXPECT_EQ(step(), 8);
  EXPECT_EQ(request->calls().size(), 1u);
  // Entry being last in the log shows that the replacement is made after the whole chain of checks
  // has declined.
  EXPECT_EQ(call_log().back(), "Entry");
  clear_calls();
  st32(kScene + 376, 0x09000002);
  EXPECT_EQ(step(), 8);
  EXPECT_TRUE(request->calls().empty());
}

}  // namespace character_g_default_state_test
