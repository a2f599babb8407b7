/*
 * Tests the trail list functions against guest memory laid out by hand. The fixture fakes both
 * distance functions and the angle wrap, so each test picks the distance moved and sets headings
 * directly in the scene objects. Push and drop are tried alone on both lists; the recorder is then
 * run on empty, short and nearly full trails, and with each taker absent. Offsets are written as
 * plain numbers, so a changed layout constant shows up as a failure.
 */
#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_world_entities_4.h"

namespace trail_points_test {

constexpr uint32_t kCharScene = 0x500000;
constexpr uint32_t kLinked = 0x510000;
constexpr uint32_t kLinkedScene = 0x520000;
constexpr uint32_t kPoint = 0x530000;

class TrailTest : public GuestTest {
 protected:
  // The count follows twenty points of 16 bytes each: 20 * 16 = 320.
  uint32_t count(uint32_t list) { return ld32(list + 320); }
  std::vector<float> entry(uint32_t list, uint32_t i) { return floats_at(list + 16 * i, 4); }
  FakeGuestFunction* dist_ = nullptr;
  FakeGuestFunction* dist3_ = nullptr;
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatTwo, 2.0f);
    stf32(guest_data::Float_32A9E8, 0.5f);
    // Both fakes report 3.0, which is beyond the 2.0 limit, so by default only the heading decides
    // whether a point is added.
    dist_ = &fake(guest_addr::DistanceFromActiveCharacter, "Dist").returns_st0(3.0);
    dist3_ = &fake(guest_addr::Distance3D, "Dist3").returns_st0(3.0);
    // Returns its argument unchanged, so the turn is the plain difference between the two
    // headings.
    fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(0)); });
    // The 9 is a marker: it must not reach the trail, because the recorder puts the heading 0.25
    // in that place.
    put_floats(guest_data::RecordPool + 9628, {1, 2, 3, 9});
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    stf32(kCharScene + 220, 0.25f);
  }
  // Writes the index into X so that a shift can be seen, and leaves every heading at zero.
  void fill(uint32_t list, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) put_floats(list + 16 * i, {float(i), 0, 0, 0});
    st32(list + 320, n);
  }
};

TEST_F(TrailTest, PushAppendsUntilTwentyPoints) {
  put_floats(kPoint, {1, 2, 3, 4});
  fill(guest_data::LinkedObjectTrail, 19);
  // The extra bit 0x10 shows that only bit 2 selects the list.
  EXPECT_EQ(call_std(TrailPoints_Push, kPoint, 4u | 0x10u), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(count(guest_data::LinkedObjectTrail), 20u);
  EXPECT_EQ(entry(guest_data::LinkedObjectTrail, 19), (std::vector<float>{1, 2, 3, 4}));
  put_floats(kPoint, {5, 6, 7, 8});
  call_std(TrailPoints_Push, kPoint, 4u);
  // A full list refuses the point: the result is 0, and the count and the last entry stay as they
  // were.
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(count(guest_data::LinkedObjectTrail), 20u);
  EXPECT_EQ(entry(guest_data::LinkedObjectTrail, 19), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(count(guest_data::CharacterTrail), 0u);
  call_std(TrailPoints_Push, kPoint, 1u);  // any flags without bit 2: the character's list
  EXPECT_EQ(count(guest_data::CharacterTrail), 1u);
}

TEST_F(TrailTest, DropOldestShiftsAllEntries) {
  fill(guest_data::CharacterTrail, 1);
  put_floats(guest_data::CharacterTrail + 16, {7, 7, 7, 7});  // stale entry 1
  call_std(TrailPoints_DropOldest, 1u);
  EXPECT_EQ(count(guest_data::CharacterTrail), 0u);
  // The stale value arrives in entry 0 although the count was 1, which proves that the shift
  // ignores the count.
  EXPECT_EQ(entry(guest_data::CharacterTrail, 0), (std::vector<float>{7, 7, 7, 7}));
  call_std(TrailPoints_DropOldest, 1u);  // empty: nothing
  EXPECT_EQ(count(guest_data::CharacterTrail), 0u);
  fill(guest_data::LinkedObjectTrail, 5);
  call_std(TrailPoints_DropOldest, 4u);
  EXPECT_EQ(count(guest_data::LinkedObjectTrail), 4u);
  EXPECT_EQ(entry(guest_data::LinkedObjectTrail, 0)[0], 1.0f);
  EXPECT_EQ(entry(guest_data::LinkedObjectTrail, 3)[0], 4.0f);
}

TEST_F(TrailTest, EmptyCharacterTrailTakesThePoolPointAtOnce) {
  // A distance of zero would fail the move test, so the point can only come from the empty-trail
  // branch; the empty call list confirms that no distance was asked for.
  dist_->returns_st0(0.0);
  call_std(TrailPoints_Record);
  EXPECT_EQ(count(guest_data::CharacterTrail), 1u);
  EXPECT_EQ(entry(guest_data::CharacterTrail, 0), (std::vector<float>{1, 2, 3, 0.25f}));
  EXPECT_TRUE(dist_->calls().empty());
}

// One recorder run: the distance the fake reports, the character's new heading, and whether a
// third point is expected.
struct MoveCase {
  double distance;
  float heading;
  bool added;
};

TEST_F(TrailTest, CharacterPointNeedsBothMoveAndTurn) {
  const MoveCase cases[] = {
      {3.0, 1.0f, true},    // moved 3 > 2, turned 0.75 > 0.5
      {2.0, 1.0f, false},   // not farther than 2
      {3.0, 0.75f, false},  // turned exactly 0.5
      {3.0, -0.5f, true},   // turned 0.75 the other way
      {std::nan(""), 1.0f, false},
  };
  for (const MoveCase& k : cases) {
    // Resets the trail for each case, since an added point would otherwise carry over into the
    // next one.
    fill(guest_data::CharacterTrail, 2);
    // Heading of entry 1, the last point: 16 bytes for entry 0, then 12 to reach W.
    stf32(guest_data::CharacterTrail + 16 + 12, 0.25f);
    dist_->returns_st0(k.distance);
    stf32(kCharScene + 220, k.heading);
    call_std(TrailPoints_Record);
    EXPECT_EQ(count(guest_data::CharacterTrail), k.added ? 3u : 2u) << k.distance << " " << k.heading;
  }
  // The distance is asked for the last point with the character raised by 1.0.
  const FakeCall& call = dist_->call(0);
  // The first argument is the address of the recorder's copy of the last point, whose X is 1
  // because fill wrote the index there.
  EXPECT_EQ(ldf32(call.args[0]), 1.0f);
  EXPECT_EQ(call.arg_f32(1), 1.0f);
}

TEST_F(TrailTest, NineteenPointsDropTheOldestFirst) {
  fill(guest_data::CharacterTrail, 19);
  stf32(kCharScene + 220, 2.0f);
  call_std(TrailPoints_Record);
  // One point is dropped and one added: 19 to 18 to 19. Old entry 1 is now entry 0, and the new
  // point sits in entry 18.
  EXPECT_EQ(count(guest_data::CharacterTrail), 19u);
  EXPECT_EQ(entry(guest_data::CharacterTrail, 0)[0], 1.0f);
  EXPECT_EQ(entry(guest_data::CharacterTrail, 18), (std::vector<float>{1, 2, 3, 2.0f}));
}

TEST_F(TrailTest, LinkedObjectTrailFollowsItsSceneObject) {
  st32(guest_data::CurrentThirteenModeObject, kLinked);
  st32(kLinked + 4, kLinkedScene);
  // The W of 1 must be replaced by the heading, as the expected entry below shows.
  put_floats(kLinkedScene + 200, {4, 5, 6, 1});
  stf32(kLinkedScene + 220, 1.5f);
  st32(kLinked + 1188, 7);
  call_std(TrailPoints_Record);
  EXPECT_EQ(count(guest_data::LinkedObjectTrail), 0u);  // mode 7: absent
  st32(kLinked + 1188, 0);
  call_std(TrailPoints_Record);
  EXPECT_EQ(count(guest_data::LinkedObjectTrail), 1u);
  EXPECT_EQ(entry(guest_data::LinkedObjectTrail, 0), (std::vector<float>{4, 5, 6, 1.5f}));
  // Turns from 1.5 to 0.5, a difference of 1.0, which passes the 0.5 limit.
  stf32(kLinkedScene + 220, 0.5f);
  call_std(TrailPoints_Record);
  EXPECT_EQ(count(guest_data::LinkedObjectTrail), 2u);
  EXPECT_EQ(dist3_->call(0).args[1], kLinkedScene + 200);
  fill(guest_data::LinkedObjectTrail, 19);
  stf32(kLinkedScene + 220, 3.0f);
  call_std(TrailPoints_Record);
  EXPECT_EQ(count(guest_data::LinkedObjectTrail), 19u);
  EXPECT_EQ(entry(guest_data::LinkedObjectTrail, 18), (std::vector<float>{4, 5, 6, 3.0f}));
}

TEST_F(TrailTest, NoActiveCharacterLeavesTheCharacterTrail) {
  st32(guest_data::ActiveCharacterSceneObject, 0);
  call_std(TrailPoints_Record);
  EXPECT_EQ(count(guest_data::CharacterTrail), 0u);
}

}  // namespace trail_points_test
