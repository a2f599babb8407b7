/*
 * Runs one step of the object against faked guest calls and reads the results back from guest
 * memory. The fixture lays out the object, its scene, the character and the tuning constants as
 * raw addresses, and each test picks a mode and sets the answers of the fakes that steer the
 * branches. Steering is faked too, so the object moves only where a test rewrites its position or
 * the respawn body sets it. Timer, target, item flags and call counts carry over between steps of
 * one test, so later expectations build on earlier steps.
 */
#include <cmath>
#include <numbers>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/float_objects/float_objects_shared.h"

namespace zigzag_step_test {

constexpr uint32_t kG = 0x500000;
constexpr uint32_t kVt = 0x508000;
constexpr uint32_t kValueFn = 0x5F0000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kItem = 0x511000;
constexpr uint32_t kChar = 0x520000;
constexpr uint32_t kCharVt = 0x528000;
constexpr uint32_t kStrikeFn = 0x5F1000;
constexpr uint32_t kCharScene = 0x521000;
constexpr uint32_t kOthers = 0x530000;  // other object i at +0x1000 i, its scene at +0x800
constexpr uint32_t kSpawn = 0x540000;

const float kPi = static_cast<float>(std::numbers::pi);

// Stands in for the guest rotation: output address, four components by value, then the angle. The
// sign matters to the expected targets, since a positive quarter turn takes +z to +x: (0, 0, 5)
// becomes (5, 0, 0).
void rot_y(GuestContext&, const FakeCall& k) {
  float x = k.arg_f32(1), y = k.arg_f32(2), z = k.arg_f32(3), w = k.arg_f32(4);
  double a = k.arg_f32(5);
  stf32(k.args[0] + 0, static_cast<float>(x * std::cos(a) + z * std::sin(a)));
  stf32(k.args[0] + 4, y);
  stf32(k.args[0] + 8, static_cast<float>(z * std::cos(a) - x * std::sin(a)));
  stf32(k.args[0] + 12, w);
}

class ZigzagStepTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kG, kVt);
    // The step calls through the vtables, so each fake must sit at the slot the code uses: 32 on
    // the object for the value, 121 on the character for the strike, which takes six words and so
    // pops 24 bytes.
    st32(kVt + 4 * 32, kValueFn);
    fake(kValueFn, "Value").returns(0x55);
    st32(kG + 4, kScene);
    st32(kScene + 316, kItem + 4);
    st8(kItem + 16, 0x2);
    st32(guest_data::ActiveCharacter, kChar);
    st32(kChar, kCharVt);
    st32(kCharVt + 4 * 121, kStrikeFn);
    strike_ = &fake(kStrikeFn, "Strike").pops(24);
    st32(kChar + 4, kCharScene);
    put_floats(kCharScene + 200, {0.0f, 0.0f, 3.0f, 1.0f});
    put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
    put_floats(kG + 1572, {0.0f, 0.0f, 1.0f, 1.0f});  // home
    put_floats(kG + 1588, {7.0f, 7.0f, 7.0f, 1.0f});  // target
    put_floats(kG + 1032, {2.0f});                    // speed
    put_floats(kG + 1040, {0.75f});
    put_floats(guest_data::BaseOverFrameRate, {0.5f});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::FloatHalf, {0.5f});
    put_floats(guest_data::FloatTwoPi, {2 * kPi});
    // The guest constant holds 4 here whatever its name says, so a draw of 0.25 gives a respawn
    // radius of 1.
    put_floats(guest_data::FloatTen, {4.0f});
    // The range limits are compared with squared distances: 16 means 4 units from the character, 4
    // means 2 units from home, and the leash of 25 means 5 units.
    put_floats(guest_data::Float_30D778, {16.0f});  // character range
    put_floats(guest_data::Float_2F0DB0, {4.0f});   // home range
    put_floats(guest_data::Float_31BA1C, {25.0f});  // leash
    put_floats(guest_data::Float_3090D0, {3.0f});   // chase scale
    put_floats(guest_data::Float_2FC2AC, {0.5f});   // close to target
    put_floats(guest_data::Float_318258, {0.25f});  // arrival
    put_floats(guest_data::Float_31BA18, {10.0f});  // wander time
    uint32_t base = guest_addr::ZigzagPathObject_Step;
    // Entries serve modes 1 to 5 in order; mode 0 bypasses the table. The step compares the entry
    // with its own base plus known offsets, so an unmatched nonzero address would make it jump
    // there instead of running a body.
    put_words(guest_data::ZigzagPathObject_Step_JumpTable, {base + 0x249, base + 0x596, base + 0x29F, base + 0x35B, base + 0x399});
    keys_ = &fake(guest_addr::AssetManager_FindObjectByKeys, "Keys").pops(16).does([this](GuestContext& g, const FakeCall& k) {
      if (k.args[0] == 0x41000188) {
        g.g_eax = k.args[2] == 0 ? spawn_ : 0;
        return;
      }
      // Continues the search from the object passed as the previous result: 0 gives the first,
      // object i gives i + 1, and 0 comes back once others_ is reached, which ends the step's
      // loop.
      uint32_t i = k.args[2] == 0 ? 0 : (k.args[2] - kOthers) / 0x1000 + 1;
      g.g_eax = i < others_ ? kOthers + 0x1000 * i : 0;
    });
    // A squared distance of 100 is above each arrival limit, so nothing counts as reached until a
    // test lowers this answer.
    steer_ = &fake(guest_addr::ZigzagPathObject_SteerStep, "Steer").pops(8).returns_st0(100.0);
    steer_b_ = &fake(guest_addr::ZigzagPathObject_SteerStepB, "SteerB").pops(8).returns_st0(100.0);
    flags_ = &fake(guest_addr::Character_TestFlags, "Flags").pops(4).returns(0);
    touch_ = &fake(guest_addr::Object_TouchesActiveCharacter, "Touch").does([](GuestContext& g, const FakeCall& k) {
      // The record must be filled in before the contact query, so the fake checks its fields at
      // call time; the answer 1 then leads to a strike.
      EXPECT_EQ(ld32(k.args[1] + 56), 0xFFFFFFFFu);
      EXPECT_EQ(ld32(k.args[1] + 68), 0u);
      g.g_eax = 1;
    });
    frames_ = &fake(guest_addr::ZigzagPathObject_BuildPathFrames, "Frames").pops(12);
    fake(guest_addr::RotateVectorAboutY, "RotY").does(rot_y);
    // With each draw at 0.25, random angles come out as a quarter turn.
    fake(guest_addr::Random_Float, "Rand").returns_st0(0.25);
    setpos_ = &fake(guest_addr::SceneObject_SetPosition, "SetPos").pops(4).does([](GuestContext& g, const FakeCall& k) {
      guest_copy(g.g_ecx + 200, k.args[0], 16);
    });
  }
  // Places an object on the z axis and sets its mode; the search finds it only if others_ covers
  // its index.
  void other(uint32_t i, int32_t mode, float z) {
    uint32_t o = kOthers + 0x1000 * i;
    st32(o + 4, o + 0x800);
    st32(o + 1020, static_cast<uint32_t>(mode));
    put_floats(o + 0x800 + 200, {0.0f, 0.0f, z, 1.0f});
  }
  // Writes the mode before each run, so a mode change made by the previous step does not carry
  // over.
  uint32_t step(int32_t mode) {
    st32(kG + 1020, static_cast<uint32_t>(mode));
    EXPECT_EQ(call_this(ZigzagPathObject_Step, kG), 0);
    return c.g_eax;
  }
  uint32_t others_ = 0;
  uint32_t spawn_ = 0;
  FakeGuestFunction *strike_, *keys_, *steer_, *steer_b_, *flags_, *touch_, *frames_, *setpos_;
};

TEST_F(ZigzagStepTest, IdleNearTheCharacterStartsTheChase) {
  // The squared distances are 9 to the character (below 16) and 1 to home (below 4). The mode
  // changes at once, but the idle body still finishes, steering to the wander target at half
  // speed.
  EXPECT_EQ(step(0), 2u);
  EXPECT_EQ(lds32(kG + 1020), 2);
  EXPECT_EQ(steer_->calls()[0].args[0], kG + 1588);
  EXPECT_EQ(steer_->calls()[0].arg_f32(1), 1.0f);  // 0.5 x speed 2
  EXPECT_EQ(ld8(kItem + 16), 0x3u);
  EXPECT_EQ(floats_at(kG + 1052, 1)[0], 0.5f);
  EXPECT_EQ(floats_at(kG + 1588, 1)[0], 7.0f);  // far from the target: kept
  // Contact reported with the object's value, the frames rebuilt.
  EXPECT_EQ(strike_->calls()[0].args[0], 0x20u);
  EXPECT_EQ(strike_->calls()[0].args[2], 1u);
  EXPECT_EQ(strike_->calls()[0].args[3], touch_->calls()[0].args[1]);
  EXPECT_EQ(strike_->calls()[0].args[4], 0x55u);
  EXPECT_EQ(touch_->calls()[0].args[0], kScene);
  EXPECT_EQ(frames_->calls()[0].args[0], kG + 1060);
  EXPECT_EQ(frames_->calls()[0].args[1], 20u);
  EXPECT_EQ(frames_->calls()[0].args[2], bits(0.75f));
}

TEST_F(ZigzagStepTest, OnlyIdleAndChasingObjectsCountAsCloser) {
  others_ = 3;
  // Both objects stand exactly on the character, yet modes 1 and 5 are passed over, so the chase
  // still starts.
  other(0, 1, 3.0f);
  other(1, 5, 3.0f);
  step(0);
  EXPECT_EQ(lds32(kG + 1020), 2);
  // In mode 0 at a squared distance of 0.25 against 9, this one blocks the chase.
  other(2, 0, 2.5f);
  step(0);
  EXPECT_EQ(lds32(kG + 1020), 0);
}

// Another object's squared distance is compared with the best unrounded: the object at
// (1.5, 2, 0) has the best 6.25; one at (1.5 - 2^-23, 2, 2^-11) lies 6.25 - 2^-23 + 2^-46 away at
// 0x037F, so it counts as closer and the chase does not start; at 0x007F the sum rounds to 6.25.
// Worked out with exact fractions.
TEST_F(ZigzagStepTest, CloserObjectIsFoundUnrounded) {
  put_floats(kCharScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
  put_floats(kScene + 200, {1.5f, 2.0f, 0.0f, 1.0f});
  // Home moves along with the object to keep their squared distance at 1; the fixture's home would
  // give 7.25, above the limit of 4, and prevent the chase at either precision.
  put_floats(kG + 1572, {1.5f, 2.0f, 1.0f, 1.0f});
  others_ = 1;
  other(0, 0, 0x1p-11f);
  // Must follow other(), which writes x and y as zero.
  put_floats(kOthers + 0x800 + 200, {1.5f - 0x1p-23f, 2.0f, 0x1p-11f, 1.0f});
  struct Case {
    uint16_t cw;
    int32_t mode;
  } cases[] = {{0x037F, 0}, {0x007F, 2}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    step(0);
    EXPECT_EQ(lds32(kG + 1020), k.mode) << k.cw;
  }
}

TEST_F(ZigzagStepTest, WanderTargetUnlessTheCharacterIsBusy) {
  steer_->returns_st0(0.1);
  step(0);
  // a = 2 pi x 0.25: (0, 0, 5) turned a quarter turn = (5, 0, 0), added to home.
  std::vector<float> t = floats_at(kG + 1588, 4);
  EXPECT_NEAR(t[0], 5.0f, 1e-5);
  EXPECT_NEAR(t[2], 1.0f, 1e-5);
  EXPECT_EQ(floats_at(kG + 1052, 1)[0], 0.5f);  // reset, then one frame
  // Both triggers now hold, a near target and a timer above 10, but the busy character blocks the
  // new target. The timer is not reset either, so it runs on to 11.5.
  flags_->returns(0x100);
  put_floats(kG + 1588, {7.0f, 7.0f, 7.0f, 1.0f});
  put_floats(kG + 1052, {11.0f});
  step(0);
  EXPECT_EQ(floats_at(kG + 1588, 1)[0], 7.0f);
  EXPECT_EQ(floats_at(kG + 1052, 1)[0], 11.5f);
  EXPECT_EQ(flags_->calls()[0].args[0], 0x103u);
}

TEST_F(ZigzagStepTest, ArrivalAndDiveStart) {
  // 0.2 is below the arrival limit of 0.25, so the object turns idle.
  steer_b_->returns_st0(0.2);
  step(1);
  EXPECT_EQ(lds32(kG + 1020), 0);
  EXPECT_EQ(ld8(kItem + 16), 0x3u);
  EXPECT_EQ(touch_->count(), 0u);  // not visible in this body
  EXPECT_EQ(frames_->count(), 1u);
  put_floats(kScene + 216, {0.0f, kPi / 2, 0.0f, 0.0f});
  // The dive target is laid from the current position, not from home: (1, 2, 3) + (4, -1, 0) = (5,
  // 1, 3).
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
  step(3);
  EXPECT_EQ(lds32(kG + 1020), 4);
  std::vector<float> t = floats_at(kG + 1588, 4);
  EXPECT_NEAR(t[0], 5.0f, 1e-5);  // (0, -1, 4) turned a quarter turn: (4, -1, 0)
  EXPECT_EQ(t[1], 1.0f);
  EXPECT_NEAR(t[2], 3.0f, 1e-5);
}

TEST_F(ZigzagStepTest, DiveEndsTheObject) {
  // 0.5 is below the limit of 1, so the step answers -1 and skips both contact and path frames;
  // 1.5 keeps the dive going.
  steer_b_->returns_st0(0.5);
  EXPECT_EQ(step(4), 0xFFFFFFFFu);
  EXPECT_EQ(frames_->count(), 0u);
  steer_b_->returns_st0(1.5);
  EXPECT_EQ(step(4), 2u);
}

TEST_F(ZigzagStepTest, HiddenRespawn) {
  st8(kItem + 16, 0x3);
  put_floats(kG + 1052, {1.0f});
  step(5);
  EXPECT_EQ(ld8(kItem + 16), 0x2u);
  EXPECT_EQ(floats_at(kG + 1052, 1)[0], 0.5f);
  EXPECT_EQ(lds32(kG + 1020), 5);
  put_floats(kG + 1052, {0.0f});
  // The mode is set before the spawn object is looked up, so it changes even when the search finds
  // nothing. The timer stays at 0, which lets the next call respawn without waiting.
  step(5);  // no spawn object: mode 1, nothing moved
  EXPECT_EQ(lds32(kG + 1020), 1);
  EXPECT_EQ(setpos_->count(), 0u);
  spawn_ = kSpawn;
  st32(kSpawn + 4, kSpawn + 0x800);
  put_floats(kSpawn + 0x800 + 200, {10.0f, 10.0f, 10.0f, 1.0f});
  step(5);
  // radius 4 x 0.25 = 1 at a quarter turn: (1, 0, 0); lowered by one.
  std::vector<float> p = floats_at(kScene + 200, 4);
  EXPECT_NEAR(p[0], 11.0f, 1e-5);
  EXPECT_EQ(p[1], 9.0f);
  EXPECT_NEAR(p[2], 10.0f, 1e-5);
  EXPECT_NEAR(floats_at(kScene + 220, 1)[0], kPi / 2, 1e-6);
  std::vector<float> t = floats_at(kG + 1588, 4);
  EXPECT_NEAR(t[0], 13.0f, 1e-5);  // + (0, 1, 2) turned: (2, 1, 0)
  EXPECT_EQ(t[1], 10.0f);
}

TEST_F(ZigzagStepTest, ChaseFallsBackButStillSteers) {
  step(2);
  EXPECT_EQ(lds32(kG + 1020), 2);
  // The chase steers to the step's copy of the character's position, not to the stored wander
  // target, with a step of 3 x speed 2 = 6.
  EXPECT_EQ(floats_at(steer_->calls()[0].args[0], 4), (std::vector<float>{0.0f, 0.0f, 3.0f, 1.0f}));
  EXPECT_EQ(steer_->calls()[0].arg_f32(1), 6.0f);
  put_floats(kScene + 200, {0.0f, 0.0f, 7.0f, 1.0f});  // 36 > 25 from home
  step(2);
  EXPECT_EQ(lds32(kG + 1020), 0);
  EXPECT_EQ(steer_->count(), 2u);
  // Back within the leash, so the busy flag alone must end the chase; any nonzero answer counts.
  put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
  flags_->returns(1);
  step(2);
  EXPECT_EQ(lds32(kG + 1020), 0);
  // Falling back to idle does not cancel the rest of the chase body, so contact is tested in all
  // three steps.
  EXPECT_EQ(touch_->count(), 3u);
}

TEST_F(ZigzagStepTest, NoActiveCharacterDoesNothing) {
  st32(guest_data::ActiveCharacter, 0);
  EXPECT_EQ(step(0), 2u);
  // The empty log shows that the step returns before its first guest call, even the object search.
  EXPECT_TRUE(call_log().empty());
}

}  // namespace zigzag_step_test
