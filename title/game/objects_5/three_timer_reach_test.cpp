/*
 * Checks ThreeTimerObject_IsActiveCharacterInReach on guest memory laid out by hand, with the four
 * guest functions it calls replaced by fakes. The fixture starts from a state in which the gates
 * pass, so a case alters a little of it and watches the answer turn. The helper reach() makes the
 * call, checks that 4 bytes of arguments are popped and returns AL. Call counts and the call log
 * then show which gates were asked and in what order.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"

namespace three_timer_reach_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kChar = 0x530000;
constexpr uint32_t kCharScene = 0x531000;

class ThreeTimerReachTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj + 4, kScene);
    st32(kObj + 16, kNode);
    put_floats(kScene + 200, {1.0f, 10.0f, 2.0f, 1.0f});
    // Heights 10 and 12 differ by 2, within the tolerance of 5 stored below.
    put_floats(kCharScene + 200, {5.0f, 12.0f, 6.0f, 1.0f});
    st32(guest_data::ActiveCharacter, kChar);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    put_floats(guest_data::FloatFive, {5.0f});
    owner_ = &fake(guest_addr::TestOwnerClassState, "Owner").returns(1);
    // Reads char_flags_ at the moment of the call, so a test can change the flags after SetUp.
    flags_ = &fake(guest_addr::Character_TestFlags, "Flags").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      g.g_eax = char_flags_ & k.args[0];
    });
    region_ = &fake(guest_addr::Object_CharacterInReachUnlessBusy, "Region").returns(1);
    dist_ = &fake(guest_addr::GroundDistanceSqFromActiveCharacter, "Dist").returns_st0(25.0);
  }
  uint32_t reach(float max_sq) {
    EXPECT_EQ(call_this(ThreeTimerObject_IsActiveCharacterInReach, kObj, max_sq), 4);
    return c.g_eax & 0xFF;
  }
  uint32_t char_flags_ = 0;
  FakeGuestFunction* owner_ = nullptr;
  FakeGuestFunction* flags_ = nullptr;
  FakeGuestFunction* region_ = nullptr;
  FakeGuestFunction* dist_ = nullptr;
};

TEST_F(ThreeTimerReachTest, InReachCallsInOrder) {
  EXPECT_EQ(reach(25.5f), 1u);
  EXPECT_EQ(owner_->call(0).args[0], kNode);
  EXPECT_EQ(flags_->call(0).ecx, kChar);
  EXPECT_EQ(flags_->call(0).args[0], 0x103u);
  EXPECT_EQ(flags_->call(1).args[0], 0x10u);
  EXPECT_EQ(dist_->call(0).args[0], kScene + 200);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Owner", "Flags", "Flags", "Dist"}));  // region not asked
}

TEST_F(ThreeTimerReachTest, EachGateRefuses) {
  struct Case {
    const char* what;
    uint32_t owner, flags;
    float char_y, max_sq;
    uint32_t options, region, expect;
  };
  // The height test is strict: 15 against 10 gives 5 and is refused, 5.5 gives 4.5 and passes. In
  // the last case 0x20C shares no bit with 0x103 or 0x10, and 0xF7 lacks 0x08, so the region's
  // refusal has no effect.
  for (const Case& k : {Case{"owner", 0, 0, 12.0f, 30.0f, 0, 1, 0}, Case{"busy", 1, 0x100, 12.0f, 30.0f, 0, 1, 0},
                        Case{"held", 1, 0x10, 12.0f, 30.0f, 0, 1, 0},
                        Case{"at the height tolerance", 1, 0, 15.0f, 30.0f, 0, 1, 0},
                        Case{"below the tolerance", 1, 0, 5.5f, 30.0f, 0, 1, 1},
                        Case{"at the distance", 1, 0, 12.0f, 25.0f, 0, 1, 0},
                        Case{"outside the region", 1, 0, 12.0f, 30.0f, 0x08, 0, 0},
                        Case{"inside the region", 1, 0, 12.0f, 30.0f, 0x08, 1, 1},
                        Case{"other option bits", 1, 0x20C, 12.0f, 30.0f, 0xF7, 0, 1}}) {
    SCOPED_TRACE(k.what);
    clear_calls();
    owner_->returns(k.owner);
    char_flags_ = k.flags;
    put_floats(kCharScene + 204, {k.char_y});
    st8(kObj + 1080, static_cast<uint8_t>(k.options));
    region_->returns(k.region);
    EXPECT_EQ(reach(k.max_sq), k.expect);
    EXPECT_EQ(region_->count(), (k.options & 0x08) != 0 ? 1u : 0u);
  }
}

TEST_F(ThreeTimerReachTest, WithoutCharacter) {
  // The character and its scene object are separate words: clearing the first only skips the flag
  // calls, clearing the second refuses.
  st32(guest_data::ActiveCharacter, 0);
  EXPECT_EQ(reach(30.0f), 1u);  // the flag gate lets it through
  EXPECT_EQ(flags_->count(), 0u);
  clear_calls();
  st32(guest_data::ActiveCharacterSceneObject, 0);
  EXPECT_EQ(reach(30.0f), 0u);  // nothing to measure
  EXPECT_EQ(dist_->count(), 0u);
}

}  // namespace three_timer_reach_test
