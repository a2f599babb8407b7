/*
 * Drives the hit reaction against fake guest functions and checks the memory it writes, the order
 * of its calls and their arguments. The fixture lays out a hit record in guest memory and lets
 * each test choose what the angle wrap and the two hit slots answer. The tests cover the fixed
 * parameter of the early states, the limits of the frontal range, and the optional calls for the
 * scene group, the exit hook and the hit amount. Field offsets are written as plain numbers, so a
 * layout change has to be carried over here by hand.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_1/world_entity_fixture.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_1.h"

namespace hit_reaction_test {

using world_entity_fixture::kEnt;
using world_entity_fixture::kScene;

// Guest address of the hit record: the direction lies at +24 and the value handed to slot 69 at
// +64.
constexpr uint32_t kHit = 0x580000;

class HitReactionTest : public world_entity_fixture::WorldEntityTest {
 protected:
  void SetUp() override {
    WorldEntityTest::SetUp();
    // The answer is pushed on the x87 stack, where the code under test pops it. The lambda reads
    // `wrapped_` at call time, so a test can change it between calls.
    wrap_ = &fake(guest_addr::WrapAngle, "Wrap").does([this](GuestContext& g, const FakeCall&) { g.fpush(wrapped_); });
    anim_ = &fake(guest_addr::GameObject_RequestAnimation, "Anim").pops(4);
    fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
    clear_ = &fake(guest_addr::SceneObject_ClearGroupBits, "Clear").pops(8);
    slot(86);
    // Answers no by default, which keeps slot 70 out of the call log unless a test changes it.
    s69_ = &slot(69, 4).returns(0);
    s70_ = &slot(70, 4);
    put_floats(kHit + 24, {0.0f, 0.0f, 1.0f});
    st32(kHit + 64, 0x77);
  }
  FakeGuestFunction* wrap_ = nullptr;
  FakeGuestFunction* anim_ = nullptr;
  FakeGuestFunction* clear_ = nullptr;
  FakeGuestFunction* s69_ = nullptr;
  FakeGuestFunction* s70_ = nullptr;
  double wrapped_ = 0.0;
};

// "Wrap" is absent from the expected log, which shows that the direction is not even looked at in
// these states.
TEST_F(HitReactionTest, EarlyStatesTakeTwoWhateverTheDirection) {
  for (uint32_t state : {0u, 1u, 2u}) {
    clear_calls();
    st32(kEnt + 956, state);
    // A leftover event, set so that the later check for 0 proves it was cleared.
    st32(kEnt + 588, 0x16000004);
    EXPECT_EQ(call_this(WorldEntity_OnHit, kEnt, kHit), 4);
    EXPECT_EQ(c.g_eax, 1u);
    EXPECT_EQ(ldf32(kEnt + 1192), 2.0f);
    EXPECT_EQ(ld32(kEnt + 588), 0u);
    EXPECT_EQ(ld32(kEnt + 956), 12u);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Anim", "Entry", "slot69"}));
    EXPECT_EQ(anim_->call(0).args[0], 0x09000054u);
    EXPECT_EQ(s69_->call(0).args[0], 0x77u);
  }
}

TEST_F(HitReactionTest, FacingFromTheWrappedAngle) {
  // Direction (x 1, z 1): atan2 = pi/4; plus pi, less the yaw 0.5, is what WrapAngle is given.
  put_floats(kHit + 24, {1.0f, 0.0f, 1.0f});
  put_floats(kScene + 216, {0.0f, 0.5f, 0.0f});
  // Set once only: the first call leaves state 12, which is still at least 3, so the later cases
  // also go through the angle.
  st32(kEnt + 956, 5);
  // Rounded to float at the same point as in the code under test, so the argument can be compared
  // exactly: 3.9270 - 0.5 = 3.4270.
  float sum = static_cast<float>(std::atan2(1.0, 1.0) + static_cast<double>(3.1415927f));
  float expect_arg = sum - 0.5f;
  const float quarter = 0.7853982f;
  struct Case {
    double wrapped;
    float param;
  };
  // The nearest doubles inside a quarter pi, on both sides, still count as frontal. The limit
  // itself, -2.0 and NaN do not.
  for (const Case& k : {Case{0.0, 0.0f}, Case{std::nextafter(static_cast<double>(quarter), 0.0), 0.0f},
                        Case{-std::nextafter(static_cast<double>(quarter), 0.0), 0.0f}, Case{quarter, 1.0f},
                        Case{-2.0, 1.0f}, Case{std::numeric_limits<double>::quiet_NaN(), 1.0f}}) {
    SCOPED_TRACE(k.wrapped);
    clear_calls();
    wrapped_ = k.wrapped;
    call_this(WorldEntity_EnterHitState12, kEnt, kHit);
    ASSERT_EQ(wrap_->count(), 1u);
    EXPECT_EQ(wrap_->call(0).arg_f32(0), expect_arg);
    EXPECT_EQ(ldf32(kEnt + 1192), k.param);
  }
}

TEST_F(HitReactionTest, GroupExitHooksAndHitAmount) {
  st32(kEnt + 956, 0);
  // Bits 1 and 2 are both set, yet the clear call must name bit 1 alone.
  st32(kScene + 248, 0x3);
  st8(kEnt + 952, 0x80);
  // Low byte 1 under a filled upper part: only the low byte decides.
  s69_->returns(0xFFFFFF01u);
  EXPECT_EQ(call_this(WorldEntity_EnterHitState12, kEnt, kHit), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Anim", "Entry", "Clear", "slot86", "slot69", "slot70"}));
  EXPECT_EQ(clear_->call(0).ecx, kScene);
  EXPECT_EQ(clear_->call(0).args[0], guest_data::AssetManager);
  EXPECT_EQ(clear_->call(0).args[1], 1u);
  EXPECT_EQ(s70_->call(0).args[0], 0x3F000000u);
  EXPECT_EQ(ld32(kEnt + 956), 12u);
}

// The reverse of each condition: group bit 2 without 1, every hook bit except 0x80, and an answer
// that is nonzero as a whole but zero in its low byte. None of the optional calls may appear.
TEST_F(HitReactionTest, NotInGroupOneKeepsItsMask) {
  st32(kEnt + 956, 1);
  st32(kScene + 248, 0x2);
  st8(kEnt + 952, 0x7F);
  s69_->returns(0xFFFFFF00u);
  call_this(WorldEntity_EnterHitState12, kEnt, kHit);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Anim", "Entry", "slot69"}));
}

}  // namespace hit_reaction_test
