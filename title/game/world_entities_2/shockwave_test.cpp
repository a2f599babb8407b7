/*
 * Drives the shockwave's update on an object laid out by hand in guest memory, with the functions
 * it calls replaced by fakes. The shared fixture gives a radius of 1.8, a step of 0.2, a maximum
 * of 4.5 and a last frame of 50. Tests then set the playing byte (+1204) or the running byte
 * (+1205) to reach one half of the update without the other. Results are read from EAX, the
 * object's fields and the recorded calls.
 */
#include <string>
#include <vector>

#include "title/game/world_entities_2/placed_fixture.h"

namespace shockwave_test {

using placed_fixture::kItem;
using placed_fixture::kObj;
using placed_fixture::kScene;

constexpr uint32_t kChar = 0x600000;
constexpr uint32_t kCharVt = 0x601000;
constexpr uint32_t kCharHit = 0x602000;

class ShockwaveTest : public placed_fixture::PlacedTest {
 protected:
  void SetUp() override {
    PlacedTest::SetUp();
    attach_item();
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
    put_floats(kObj + 1188, {1.8f, 0.2f, 4.5f, 50.0f});
    st32(guest_data::ActiveCharacter, kChar);
    st32(kChar, kCharVt);
    // The hit goes through slot 121 of the character's own table, and its five stack arguments
    // make the fake pop 20 bytes.
    st32(kCharVt + 121 * 4, kCharHit);
    hit_ = &fake(kCharHit, "Hit").pops(20);
    // Frame 10 lies below the last frame 50, so a playing wave carries on unless a test changes
    // the answer.
    frame_ = &fake(guest_addr::ModelItem_GetFloat252, "Frame").returns_st0(10.0);
  }
  FakeGuestFunction* hit_ = nullptr;
  FakeGuestFunction* frame_ = nullptr;
};

TEST_F(ShockwaveTest, FinishedWithoutModelOrAtTheLastFrame) {
  // Only the playing byte is set, so the answer depends on the model and its frame alone. Frame 50
  // already counts as finished because the limit is inclusive, while 49 goes on.
  st8(kObj + 1204, 1);
  frame_->returns_st0(50.0);
  EXPECT_EQ(call_this(Shockwave323A08_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  frame_->returns_st0(49.0);
  EXPECT_EQ(call_this(Shockwave323A08_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // Emptying the scene object's attachment field leaves no model item, which ends the entity
  // before any frame is asked.
  st32(kScene + 316, 0);
  EXPECT_EQ(call_this(Shockwave323A08_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

TEST_F(ShockwaveTest, TriggerEventStartsTheWave) {
  st8(kObj + 1204, 1);
  st32(kObj + 588, 0x16000023);
  auto& shake = fake(guest_addr::CameraShakeAndRumbleAt, "Shake");
  auto& taken = slot(86);
  auto& dist = fake(guest_addr::DistanceFromActiveCharacter, "Distance").returns_st0(100.0);
  EXPECT_EQ(call_this(Shockwave323A08_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // The new wave also makes its first growth step in the update that takes the event, hence the
  // distance call at the end.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Frame", "Shake", "slot86", "Distance"}));
  const auto& a = shake.call(0).args;
  EXPECT_EQ(std::vector<uint32_t>(a, a + 7),
            (std::vector<uint32_t>{0x3F800000u, 0x40000000u, 0x40400000u, 0x3F800000u, 0x41F00000u, 0x3E800000u, 1u}));
  EXPECT_EQ(taken.calls().size(), 1u);
  EXPECT_EQ(ld32(kObj + 952), 0x80u);
  EXPECT_EQ(ld32(kObj + 588), 0u);
  EXPECT_EQ(ld8(kObj + 1205), 1);
  // One step has been made: 1.8 + 0.2 = 2.0.
  EXPECT_EQ(ldf32(kObj + 1188), 2.0f);
  EXPECT_EQ(dist.call(0).args[0], kScene + 200);
  EXPECT_EQ(dist.call(0).args[1], 0u);
}

TEST_F(ShockwaveTest, EventWhileNotPlayingStaysPending) {
  // The playing byte stays 0, so the event is neither acted on nor cleared.
  st32(kObj + 588, 0x16000023);
  EXPECT_EQ(call_this(Shockwave323A08_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld32(kObj + 588), 0x16000023u);
}

// The radii grow by 0.2 from 1.8; the wave stops at the update after the first radius >= 4.5.
TEST_F(ShockwaveTest, WaveGrowsToTheMaximum) {
  st8(kObj + 1205, 1);
  std::vector<float> radii;
  // The radius is stored before the distance is asked, so the fake sees the grown value of each
  // step.
  fake(guest_addr::DistanceFromActiveCharacter, "Distance").returns_st0(100.0).does(
      [&](GuestContext&, const FakeCall&) { radii.push_back(ldf32(kObj + 1188)); });
  std::vector<float> want;
  // Repeats the same float additions so that the rounding matches exactly. It gives 14 radii, from
  // 2.0 to about 4.6.
  for (float r = 1.8f; r < 4.5f;) {
    r = r + 0.2f;
    want.push_back(r);
  }
  // Of the three extra updates the first clears the running byte and the others find the wave
  // stopped; none asks for the distance.
  for (size_t i = 0; i < want.size() + 3; ++i) {
    EXPECT_EQ(call_this(Shockwave323A08_Update, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
  }
  EXPECT_EQ(radii, want);
  EXPECT_GE(radii.size(), 13u);
  EXPECT_EQ(ld8(kObj + 1205), 0);
  EXPECT_EQ(hit_->calls().size(), 0u);
}

TEST_F(ShockwaveTest, CharacterInsideIsHitOnce) {
  st8(kObj + 1205, 1);
  auto& dist = fake(guest_addr::DistanceFromActiveCharacter, "Distance").returns_st0(2.0);
  auto& value = slot(32, 4).returns(0x77);
  std::vector<float> at;
  // The position argument points to a temporary guest copy that is released after the call, so it
  // has to be read during the hit.
  hit_->does([&](GuestContext&, const FakeCall& k) { at = floats_at(k.args[3], 4); });
  // Exactly at the radius 2.0: not hit.
  EXPECT_EQ(call_this(Shockwave323A08_Update, kObj), 0);
  EXPECT_EQ(hit_->calls().size(), 0u);
  // The second update grows the radius to 2.2, which puts 2.1 inside.
  dist.returns_st0(2.1);
  EXPECT_EQ(call_this(Shockwave323A08_Update, kObj), 0);
  ASSERT_EQ(hit_->calls().size(), 1u);
  EXPECT_EQ(value.call(0).args[0], 0u);
  EXPECT_EQ(hit_->call(0).ecx, kChar);
  EXPECT_EQ(hit_->call(0).args[0], 0x20u);
  EXPECT_EQ(hit_->call(0).args[1], 0u);
  EXPECT_EQ(hit_->call(0).args[2], 1u);
  EXPECT_EQ(hit_->call(0).args[4], 0x77u);
  EXPECT_EQ(at, (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
  EXPECT_EQ(ld8(kObj + 1205), 0);
  // The distance is still inside, but the hit cleared the running byte, so no second hit follows.
  EXPECT_EQ(call_this(Shockwave323A08_Update, kObj), 0);
  EXPECT_EQ(hit_->calls().size(), 1u);
}

}  // namespace shockwave_test
