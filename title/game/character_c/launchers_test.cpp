/*
 * Runs the aim point update and the three launchers against guest memory with the factory, facing,
 * motion and orientation functions replaced by fakes. The fixture lays out a character, its scene
 * object, a camera with its owner and a settings block, and the fakes copy the vectors they are
 * handed, since those sit in guest locals that end with the launcher. Tests then compare the
 * copied vectors, the call order, the cooldowns and the progress counters. The value returned by
 * call_this is the number of stack bytes popped; the launcher's own answer is read from al. A
 * launch restarts its cooldown, so a test that fires the same launcher again has to clear that
 * field first.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_progress_flags.h"

namespace launchers_test {

// The blocks lie 0x10000 apart, more than the largest field offset used here (5020), so writes to
// one cannot reach the next.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kOwner = 0x520000;
constexpr uint32_t kCam = 0x530000;
constexpr uint32_t kSettings = 0x540000;
constexpr uint32_t kObj = 0x550000;
// Two adjacent halfwords, the one of launcher C directly below the one of launcher B. A 32-bit
// decrement of C would borrow from B, which the counter checks would show.
const uint32_t kCounterB = guest_data::GameProgressRecord + 82;
const uint32_t kCounterC = guest_data::GameProgressRecord + 80;

class LaunchersTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.001f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHundred, 100.0f);
    stf32(guest_data::FloatOneAndHalf, 1.5f);
    st32(guest_data::SettingsBlockPointer, kSettings);
    st32(guest_data::CameraOwnerPtr, kOwner);
    // The owner's current-camera field. Writing 0 here is how the tests take the camera away while
    // keeping the owner.
    st32(kOwner + 1208, kCam);
    put_floats(kCam + 644, {0, 0, 10, 1});
    st32(kChar + 4, kScene);
    // Character and camera differ only in z, by 10, so the direction away from the camera comes
    // out as exactly (0, 0, -1, 0).
    put_floats(kScene + 200, {0, 0, 0, 1});
    put_floats(kScene + 216, {0.5f, 0.25f, 0.125f, 1});
    // A facing along -x, at right angles to the camera direction, so a motion vector shows which
    // of the two sources was used.
    fake(guest_addr::Character_GetRotatedNegZAxis, "Facing").pops(4).does([](GuestContext&, const FakeCall& k) {
      put_floats(k.args[0], {-1, 0, 0, 0});
    });
    factory_ = &fake(guest_addr::RegisteredObject_CreateFromFactory, "Factory").pops(20).returns(kObj);
    // Reads the start point during the call, while the launcher's local buffer still holds it.
    factory_->does([this](GuestContext&, const FakeCall& k) { start_ = floats_at(k.args[2], 4); });
    fake(guest_addr::Character_SetMotionFromVector, "Motion").pops(4).does([this](GuestContext&, const FakeCall& k) {
      motion_ = floats_at(k.args[0], 4);
    });
    fake(guest_addr::ObjectModel_SetVector216, "Orient").pops(4).does([this](GuestContext&, const FakeCall& k) {
      orient_ = floats_at(k.args[0], 4);
    });
  }
  static void put_floats(uint32_t at, std::initializer_list<float> v) {
    uint32_t i = 0;
    for (float f : v) stf32(at + 4 * i++, f);
  }
  FakeGuestFunction* factory_;
  std::vector<float> start_, motion_, orient_;
};

// The difference (0, 0, 4) has length 4, so its unit times 100 adds 100 to the camera's z of 3.
// The w of 9 is ignored and the camera's 4 is kept.
TEST_F(LaunchersTest, AimPointLiesAtAFixedDistanceFromTheCameraTowardsTheCharacterPoint) {
  st8(kSettings + 128, 1);
  put_floats(kCam + 644, {1, 2, 3, 4});
  put_floats(kChar + 4948, {1, 2, 7, 9});
  EXPECT_EQ(call_this(CharacterC_UpdateCameraOffsetPoint, kChar, 0u), 4);
  EXPECT_EQ(floats_at(kChar + 4968, 4), (std::vector<float>{1, 2, 103, 4}));

  // Standing on the camera: the zero difference is not normalised.
  put_floats(kChar + 4948, {1, 2, 3, 9});
  // Only w differs now (9 against 4), and it is replaced by 0 before the length is taken. The zero
  // direction adds nothing, which leaves the camera position itself.
  call_this(CharacterC_UpdateCameraOffsetPoint, kChar, 0u);
  EXPECT_EQ(floats_at(kChar + 4968, 4), (std::vector<float>{1, 2, 3, 4}));
}

// Each case takes away one of the three conditions and keeps the other two. The -7 values would be
// overwritten by any update, so finding them intact proves that nothing was stored.
TEST_F(LaunchersTest, AimPointNeedsTheFlagAnOwnerAndACamera) {
  put_floats(kChar + 4948, {1, 2, 7, 9});
  put_floats(kChar + 4968, {-7, -7, -7, -7});
  struct Case {
    uint8_t flag;
    uint32_t owner;
    uint32_t cam;
  };
  for (const Case& k : {Case{0, kOwner, kCam}, Case{1, 0, kCam}, Case{1, kOwner, 0}}) {
    st8(kSettings + 128, k.flag);
    st32(guest_data::CameraOwnerPtr, k.owner);
    st32(kOwner + 1208, k.cam);
    EXPECT_EQ(call_this(CharacterC_UpdateCameraOffsetPoint, kChar, 0u), 4);
    EXPECT_EQ(floats_at(kChar + 4968, 4), (std::vector<float>{-7, -7, -7, -7}));
  }
}

// The bound is inclusive, so exactly 0 fires, while NaN counts as still running because no
// comparison with it holds.
TEST_F(LaunchersTest, CooldownsAboveZeroOrUnorderedWait) {
  struct Case {
    float cooldown;
    bool fires;
  };
  const Case cases[] = {{0.5f, false}, {std::numeric_limits<float>::quiet_NaN(), false}, {0.0f, true}, {-3.0f, true}};
  for (const Case& k : cases) {
    for (uint32_t off : {5012u, 5016u, 5020u}) {
      clear_calls();
      stf32(kChar + off, k.cooldown);
      GuestFn fn = off == 5012 ? CharacterC_LaunchObjectA : off == 5016 ? CharacterC_LaunchObjectB : CharacterC_LaunchObjectC;
      EXPECT_EQ(call_this(fn, kChar), 0);
      // The answer is 1 for waiting and for firing alike, so the factory's call count is what
      // tells the two apart.
      EXPECT_EQ(c.al(), 1u);
      EXPECT_EQ(factory_->calls().size(), k.fires ? 1u : 0u) << off << " " << k.cooldown;
    }
  }
}

TEST_F(LaunchersTest, LauncherAVariantPicksItsCooldownAndKey) {
  for (uint8_t variant : {0, 1}) {
    clear_calls();
    // Bit 7 is set in both values to show that just the lowest bit matters.
    st8(kChar + 4860, variant ? 0x81 : 0x80);
    stf32(kChar + 5012, 0.0f);
    call_this(CharacterC_LaunchObjectA, kChar);
    EXPECT_EQ(ldf32(kChar + 5012), variant ? 5.0f : 8.0f);
    const FakeCall& k = factory_->calls()[0];
    EXPECT_EQ(k.ecx, kChar);
    EXPECT_EQ(k.args[0], variant ? 0x41000196u : 0x410000E4u);
    EXPECT_EQ(k.args[1], 0x41000001u);
    EXPECT_EQ(k.args[3], 0u);
    EXPECT_EQ(k.args[4], 0u);
  }
}

TEST_F(LaunchersTest, LauncherAFiresAlongTheFacingOrAtTheAimPoint) {
  // The fixture sets neither the aim point flag nor the cooldown, so this call relies on both
  // reading as zero: it fires at once and along the facing axis.
  call_this(CharacterC_LaunchObjectA, kChar);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Facing", "Factory", "Motion", "Orient"}));
  EXPECT_EQ(start_, (std::vector<float>{0, 0, 0, 1}));
  EXPECT_EQ(motion_, (std::vector<float>{-1.5f, 0, 0, 0}));
  EXPECT_EQ(orient_, (std::vector<float>{0.5f, 0.25f, 0.125f, 1}));
  EXPECT_EQ(ldf32(kObj + 1056), 0.05f);

  st8(kSettings + 128, 1);
  // From the scene at (0, 0, 0, 1) the difference is (0, 0, -10, 0), its unit is (0, 0, -1, 0),
  // and times 1.5 it gives the expected motion.
  put_floats(kChar + 4968, {0, 0, -10, 1});
  // The first launch left 8 in this field; without the reset the second call would just wait.
  stf32(kChar + 5012, 0.0f);
  call_this(CharacterC_LaunchObjectA, kChar);
  EXPECT_EQ(motion_, (std::vector<float>{0, 0, -1.5f, 0}));
}

// The cooldown is already back at 8 when the factory fails, and the motion and orientation calls
// must not happen, since they would work on object 0.
TEST_F(LaunchersTest, LauncherAWithoutAnObjectAnswersFalseAfterTheRestart) {
  factory_->returns(0);
  EXPECT_EQ(call_this(CharacterC_LaunchObjectA, kChar), 0);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ldf32(kChar + 5012), 8.0f);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Facing", "Factory"}));
}

TEST_F(LaunchersTest, LaunchersBAndCFireAwayFromTheCameraAndCount) {
  struct Case {
    GuestFn fn;
    uint32_t cooldown;
    float reset;
    uint32_t key;
    uint32_t counter;
  };
  const Case cases[] = {{CharacterC_LaunchObjectB, 5016, 60.0f, 0x410000DB, kCounterB},
                        {CharacterC_LaunchObjectC, 5020, 10.0f, 0x410000DA, kCounterC}};
  for (const Case& k : cases) {
    clear_calls();
    // Both counters are set again in each round, so each launcher is checked for lowering its own
    // and leaving the other: B takes 5 to 4, C takes 0 to 0xFFFF with B still at 5.
    st16(kCounterB, 5);
    st16(kCounterC, 0);
    EXPECT_EQ(call_this(k.fn, kChar), 0);
    EXPECT_EQ(c.al(), 1u);
    EXPECT_EQ(ldf32(kChar + k.cooldown), k.reset);
    EXPECT_EQ(factory_->calls()[0].args[0], k.key);
    EXPECT_EQ(start_, (std::vector<float>{-1, 0, 0, 1}));   // one facing length ahead
    EXPECT_EQ(motion_, (std::vector<float>{0, 0, -1, 0}));  // the unit vector away from the camera
    EXPECT_EQ(orient_, (std::vector<float>{0.5f, 0.25f, 0.125f, 1}));
    EXPECT_EQ(ldf32(kObj + 1056), 0.25f);
    EXPECT_EQ(ld16(kCounterB), k.counter == kCounterB ? 4u : 5u);
    EXPECT_EQ(ld16(kCounterC), k.counter == kCounterC ? 0xFFFFu : 0u);  // wraps as 16 bits
  }
}

// The same failed creation has opposite outcomes: B answers 0 with its counter still 5, C answers
// 1 with its counter at 4. Both cooldowns restart.
TEST_F(LaunchersTest, WithoutAnObjectBKeepsItsCounterAndCLowersIt) {
  factory_->returns(0);
  st16(kCounterB, 5);
  st16(kCounterC, 5);
  EXPECT_EQ(call_this(CharacterC_LaunchObjectB, kChar), 0);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld16(kCounterB), 5u);
  EXPECT_EQ(call_this(CharacterC_LaunchObjectC, kChar), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld16(kCounterC), 4u);
  EXPECT_EQ(ldf32(kChar + 5016), 60.0f);
  EXPECT_EQ(ldf32(kChar + 5020), 10.0f);
}

// A camera at the scene position gives a zero difference, which is passed on unnormalised as a
// zero motion. With no current camera the facing (-1, 0, 0, 0) is used unscaled, without launcher
// A's factor of 1.5.
TEST_F(LaunchersTest, AtTheCameraTheDirectionStaysZeroAndWithoutOneItFollowsTheFacing) {
  put_floats(kCam + 644, {0, 0, 0, 1});
  call_this(CharacterC_LaunchObjectB, kChar);
  EXPECT_EQ(motion_, (std::vector<float>{0, 0, 0, 0}));
  st32(kOwner + 1208, 0);
  stf32(kChar + 5016, 0.0f);
  call_this(CharacterC_LaunchObjectB, kChar);
  EXPECT_EQ(motion_, (std::vector<float>{-1, 0, 0, 0}));
}

}  // namespace launchers_test
