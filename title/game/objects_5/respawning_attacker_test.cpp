/*
 * Runs a guest object's update and hit handlers against hand-laid guest memory and scripted guest
 * functions. SetUp places the object, its scene object, its node and the active character, then
 * puts fakes in place of the calls the handlers make. update() stores an animation and an event
 * before it runs the update handler, and hit() stores hit flags before it runs the hit handler;
 * the tests then read the recorded calls and the object's fields. Fields keep their values through
 * a test body, so later steps build on what earlier ones left behind.
 */
#include <bit>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"

namespace respawning_attacker_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kVt = 0x5D0000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kChar = 0x530000;
constexpr uint32_t kCharVt = 0x5D2000;
constexpr uint32_t kCharScene = 0x531000;
constexpr uint32_t kHit = 0x540000;

class RespawningAttackerTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kVt);
    // A virtual slot is 4 bytes wide, so slot 32 lies at +128 of the table. The entry is a made-up
    // code address that fake() answers for.
    st32(kVt + 32 * 4, 0x5D1000);
    st32(kVt + 75 * 4, 0x5D1004);
    kind_ = &fake(0x5D1000, "Kind").returns(0x66);
    // own_r_ is read when the fake runs, not when it is set up, so a test can change the radius
    // after SetUp.
    fake(0x5D1004, "OwnInfo").pops(4).does([this](GuestContext&, const FakeCall& k) { stf32(k.args[0] + 32, own_r_); });
    st32(kChar, kCharVt);
    st32(kCharVt + 75 * 4, 0x5D3004);
    st32(kCharVt + 122 * 4, 0x5D3000);
    fake(0x5D3004, "CharInfo").pops(4).does([](GuestContext&, const FakeCall& k) { stf32(k.args[0] + 32, 1.5f); });
    push_ = &fake(0x5D3000, "Push").pops(56).does([this](GuestContext&, const FakeCall& k) {
      args_.clear();
      // The 56 popped bytes are 14 argument words. The first lies at esp + 4, just past the return
      // address.
      for (uint32_t i = 0; i < 14; ++i) args_.push_back(ld32(k.esp + 4 + 4 * i));
    });
    st32(guest_data::ActiveCharacter, kChar);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    st32(kObj + 4, kScene);
    st32(kObj + 16, kNode);
    // Six floats fill +200 to +220. The 0.75 at +220 comes back later as a stack word of the
    // Choice call.
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f, 0.0f, 0.75f});
    put_floats(kCharScene + 200, {4.0f, 2.5f, 7.0f, 1.0f});
    put_floats(guest_data::FloatFour, {4.0f});
    put_floats(guest_data::FloatTen, {10.0f});
    stf32(guest_data::GameClock, 3.0f);
    // Hits left before a defeat: from 2, one counted hit leaves 1 and the next brings the defeat.
    st32(kObj + 1032, 2);
    st32(kObj + 1036, 0x50000042);
    // This 8.0 is the value a defeat puts at +1044, where an ordinary hit puts 0.2.
    stf32(kObj + 1040, 8.0f);
    fake(guest_addr::GameObject_ApplyCameraAxes, "Axes").pops(4);
    fake(guest_addr::GameObject_TurnTowardsTarget, "Turn").pops(4).returns_st0(0.3);
    // The distance is returned on the x87 stack, so the handler has to pop it; update() checks
    // that it did.
    fake(guest_addr::GameObject_DistanceToTargetOrCharacter, "Dist").does([this](GuestContext& g, const FakeCall&) {
      g.fpush(dist_);
    });
    owner_ = &fake(guest_addr::TestOwnerClassState, "Owner").returns(1);
    rint_ = &fake(guest_addr::Random_Int, "Int").returns(13);
    rfloat_ = &fake(guest_addr::Random_Float, "Float").returns_st0(0.5);
    anim_ = &fake(guest_addr::RequestAnimationEx, "Anim").pops(12);
    timer_ = &fake(guest_addr::CountdownTimer_Update, "Timer").returns(1);
    flat_ = &fake(guest_addr::FlatDistanceFromActiveCharacter, "Flat").does([this](GuestContext& g, const FakeCall&) {
      g.fpush(flat_d_);
    });
    choice_ = &fake(guest_addr::RandomDirectionAndIdChoice, "Choice");
    mask_ = &fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
    flags_ = &fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
    marker_ = &fake(guest_addr::SpawnTypedObjectAtObject, "Marker");
    fake(guest_addr::GameObject_LeaveFlaggedList, "Leave");
  }
  uint32_t update(uint32_t anim, uint32_t event) {
    clear_calls();
    st32(kObj + 964, anim);
    st32(kObj + 588, event);
    // Every value the fakes push must be gone when the handler returns, so the stack top has to
    // match the one taken here.
    uint32_t top = c.g_fpu_top;
    EXPECT_EQ(call_this(RespawningAttacker_Update, kObj), 0);
    EXPECT_EQ(c.g_fpu_top, top);
    return c.g_eax;
  }
  void hit(uint32_t f) {
    clear_calls();
    // The hit flags are read from +64 of the hit record: 0x1 is an ordinary hit in these tests,
    // 0x800 a fatal one.
    st32(kHit + 64, f);
    EXPECT_EQ(call_this(RespawningAttacker_OnHit, kObj, kHit), 4);
    EXPECT_EQ(c.g_eax, 1u);
  }
  // Added to the character's 1.5 this gives a reach of 2.5 unless a test changes it.
  float own_r_ = 1.0f;
  double dist_ = 3.0;
  double flat_d_ = 3.0;
  std::vector<uint32_t> args_;
  FakeGuestFunction *kind_, *push_, *owner_, *rint_, *rfloat_, *anim_, *timer_, *flat_, *choice_, *mask_, *flags_,
      *marker_;
};

TEST_F(RespawningAttackerTest, IdleChoosesAnAttackOrIdlesOn) {
  struct Case {
    uint32_t draw, anim;
  };
  // The draw modulo 10 (unsigned: 0xFFFFFFFF gives 5): below 5 the first attack, else the second.
  for (const Case& k : {Case{13, 0x09000012}, Case{17, 0x09000027}, Case{14, 0x09000012}, Case{15, 0x09000027},
                        Case{0xFFFFFFFF, 0x09000027}}) {
    // 13 leaves 3 and 17 leaves 7, one on each side of 5. The last draw tells signed from
    // unsigned: read as -1 it would leave -1, fall below 5 and pick the other attack.
    rint_->returns(k.draw);
    EXPECT_EQ(update(0x09000002, 0), 2u);
    EXPECT_EQ(anim_->call(0).args[0], k.anim) << k.draw;
  }
  EXPECT_EQ(rint_->call(0).ecx, guest_data::GameRandomSeed);
  // 4.5 lies beyond the 4.0 in FloatFour, so the event starts the idle animation again instead of
  // an attack, and the event word is cleared.
  dist_ = 4.5;
  EXPECT_EQ(update(0x09000002, 0x16000004), 2u);
  EXPECT_EQ(std::bit_cast<float>(anim_->call(0).args[1]), 5.0f);
  EXPECT_EQ(anim_->call(0).args[0], 0x09000002u);
  EXPECT_EQ(ld32(kObj + 588), 0u);
  dist_ = 4.0;
  // With Owner answering 0 and no event pending, no animation is requested.
  owner_->returns(0);
  EXPECT_EQ(update(0x09000002, 0), 2u);
  EXPECT_EQ(anim_->count(), 0u);
}

TEST_F(RespawningAttackerTest, AttackStrikesAtTheHitEvent) {
  EXPECT_EQ(update(0x09000012, 0x16000008), 2u);
  ASSERT_EQ(args_.size(), 14u);
  EXPECT_EQ(push_->call(0).ecx, kChar);
  EXPECT_EQ(args_[0], 32u);
  EXPECT_EQ(args_[2], 1u);
  EXPECT_EQ(std::bit_cast<float>(args_[3]), 1.0f);
  // Words 7 to 10 hold the character's position minus the object's: (4, 2.5, 7, 1) - (1, 2, 3, 1)
  // = (3, 0.5, 4, 0).
  EXPECT_EQ(std::bit_cast<float>(args_[7]), 3.0f);
  EXPECT_EQ(std::bit_cast<float>(args_[8]), 0.5f);
  EXPECT_EQ(std::bit_cast<float>(args_[9]), 4.0f);
  EXPECT_EQ(std::bit_cast<float>(args_[10]), 0.0f);
  EXPECT_EQ(std::bit_cast<float>(args_[11]), 10.0f);
  // Word 12 is the answer of the object's own virtual slot 32, faked as 0x66.
  EXPECT_EQ(args_[12], 0x66u);
  // Just past the 4.0 limit the same event no longer pushes the character.
  dist_ = 4.01;
  EXPECT_EQ(update(0x09000027, 0x16000008), 2u);
  EXPECT_EQ(push_->count(), 0u);
  EXPECT_EQ(update(0x09000027, 0x16000004), 2u);
  EXPECT_EQ(anim_->call(0).args[0], 0x09000002u);
}

TEST_F(RespawningAttackerTest, DefeatComparesTheKeptReach) {
  // The two radii are summed on the x87 stack for the compare: 2^-24 + 1.5 stays above the
  // distance 1.5 + 2^-25 with 53-bit steps; 24-bit steps round the sum to 1.5 (ties to even),
  // below the distance (exact fractions).
  own_r_ = 0x1p-24f;
  flat_d_ = 1.5 + 0x1p-25;
  // The control word sets the rounding width of each x87 step; 0x007F has its precision bits
  // clear, which means 24 bits.
  for (auto [cw, returns] : {std::pair<uint16_t, size_t>{0x037F, 0}, {0x007F, 1}}) {
    c.g_fpu_cw = cw;
    EXPECT_EQ(update(0x09000073, 0), 2u);
    EXPECT_EQ(anim_->count(), returns) << std::hex << cw;
  }
}

TEST_F(RespawningAttackerTest, DefeatReturnsOrEnds) {
  flat_d_ = 2.5;  // exactly the summed reach 1.0 + 1.5: stays hidden
  EXPECT_EQ(update(0x09000073, 0), 2u);
  EXPECT_EQ(flat_->call(0).args[0], kScene + 200);
  EXPECT_EQ(anim_->count(), 0u);
  // 2.6 is past the summed reach of 2.5, so the return animation is requested.
  flat_d_ = 2.6;
  EXPECT_EQ(update(0x09000073, 0), 2u);
  EXPECT_EQ(anim_->call(0).args[0], 0x09000117u);
  EXPECT_EQ(update(0x09000117, 0x16000004), 2u);
  // The end of the return animation goes back to idle, then sets group mask 1 and flags 63,
  // undoing the mask of 0 that a defeat sets.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Axes", "Anim", "Mask", "Flags"}));
  EXPECT_EQ(mask_->call(0).args[1], 1u);
  EXPECT_EQ(flags_->call(0).args[0], 63u);
  // With no hits left the same event ends the object: EAX is -1 and the event word stays as it
  // was.
  st32(kObj + 1032, 0);
  EXPECT_EQ(update(0x09000073, 0x16000004), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kObj + 588), 0x16000004u);
  // Choice has its arguments read straight from the stack: + 4 skips the return address, + 16 the
  // first four words.
  EXPECT_EQ(ld32(choice_->call(0).esp + 4 + 16), 0x50000042u);
  EXPECT_EQ(ld32(choice_->call(0).esp + 4 + 20), 2u);
  EXPECT_EQ(std::bit_cast<float>(ld32(choice_->call(0).esp + 4 + 24)), 0.75f);
  EXPECT_EQ(update(0x09000028, 0x16000004), 2u);
  EXPECT_EQ(anim_->call(0).args[0], 0x09000002u);
}

TEST_F(RespawningAttackerTest, HitsCountDownAndDefeat) {
  hit(0x1);
  EXPECT_EQ(ld32(kObj + 1032), 1u);
  EXPECT_EQ(anim_->call(0).args[0], 0x09000028u);
  EXPECT_EQ(floats_at(kObj + 1044, 2), (std::vector<float>{0.2f, 3.0f}));
  // While the timer answers 0 the hit is still answered with EAX = 1, but the count does not move.
  timer_->returns(0);
  hit(0x1);
  EXPECT_EQ(ld32(kObj + 1032), 1u);
  timer_->returns(1);
  // The count goes from 1 to 0 and is refilled. A node word of 0 gives 3; the last step of this
  // test shows that 5 gives 5.
  st32(kNode + 52, 0);
  hit(0x1);
  EXPECT_EQ(ld32(kObj + 1032), 3u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Timer", "Marker", "Anim", "Mask", "Leave"}));
  EXPECT_EQ(marker_->call(0).args[0], 0x0400006Au);
  EXPECT_EQ(marker_->call(0).args[1], kScene);
  EXPECT_EQ(anim_->call(0).args[0], 0x09000073u);
  EXPECT_EQ(mask_->call(0).args[1], 0u);
  EXPECT_EQ(floats_at(kObj + 1044, 2), (std::vector<float>{8.0f, 3.0f}));
  // While the defeat plays an ordinary hit changes nothing; a fatal one clears the count.
  st32(kObj + 964, 0x09000073);
  // The faked Anim does not store the animation, so the test has put the defeat animation at +964
  // itself.
  hit(0x1);
  EXPECT_TRUE(call_log().empty());
  // A fatal hit skips the timer, so the log starts with Marker.
  hit(0x800);
  EXPECT_EQ(ld32(kObj + 1032), 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Marker", "Anim", "Mask", "Leave"}));
  // The count is already 0, so a second fatal hit does nothing.
  hit(0x800);
  EXPECT_TRUE(call_log().empty());
  st32(kObj + 964, 0x09000002);
  st32(kObj + 1032, 2);
  st32(kNode + 52, 5);
  hit(0x1);
  hit(0x1);
  EXPECT_EQ(ld32(kObj + 1032), 5u);
}

}  // namespace respawning_attacker_test
