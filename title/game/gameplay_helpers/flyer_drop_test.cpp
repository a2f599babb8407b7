/*
 * Runs the flyer's drop attack on hand-placed guest memory with the engine calls faked. The
 * fixture lays out a flyer, its scene object and a character close enough to be a target; the
 * tests change a few fields, call drop() and compare the order of the faked calls and the points
 * put into the record. With the fixture's own fakes a drop logs seven calls, while a refused one
 * stops after the timer. The last two tests cover the offset start point and the matrix that turns
 * it.
 */
#include "title/game/gameplay_helpers/flyer_group.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_interface/rotation_matrix_test_support.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_world_entities_8.h"
#include "title/symbols/platform.h"

namespace flyer_drop_test {

using L = std::vector<std::string>;
constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kCharScene = 0x520000;
constexpr uint32_t kRec = 0x530000;
constexpr uint32_t kRef = 0x540000;
constexpr uint32_t kItem = 0x541000;
constexpr uint32_t kAsset = 0x542000;

class FlyerDropTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::LargeDistanceSentinel, 1.0e10f);
    st32(guest_data::GameClock, 0x41000000u);
    st32(kSelf + 4, kScene);
    put_floats(kScene + 200, {10, 5, 20, 1});
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    put_floats(kCharScene + 200, {12, 0, 20, 1});
    // The reach is stored squared, so 16 means 4 units, and height does not count: the character
    // is 2 away in x, giving 4, while the 5 units of height would make it 4 + 25 = 29 and out of
    // reach.
    stf32(kSelf + 1208, 16.0f);
    stf32(kSelf + 1216, 3.0f);
    timer_ = &fake(guest_addr::CountdownTimer_Update, "timer").returns(1);
    fake(guest_addr::SmallRecord28_Create, "create").pops(4).returns(kRec);
    // The points are copied out during the call, so the tests can still compare them after the
    // attack has returned.
    append_ = &fake(guest_addr::PairArray_AppendB, "append").pops(8).does([this](GuestContext&, const FakeCall& k) {
      points.push_back(floats_at(k.args[0], 4));
    });
    notify_ = &fake(guest_addr::ListenerRegistry_NotifyAllAttachments, "notify").pops(12);
    fake(guest_addr::SmallRecord28_dtor, "dtor");
    fake(guest_addr::MemFree, "free");
  }
  // Clears the log and the points first, so a test can drop several times and see just the latest
  // attempt. The expected 0 is the count of argument bytes the function pops.
  L drop() {
    clear_calls();
    points.clear();
    EXPECT_EQ(call_this(PathFlyer_DropAttack, kSelf), 0);
    return call_log();
  }
  // Links flyer, reference, cache item and asset in a chain. An entry is ten floats, the position
  // in the first three and the radius in the fourth. The count is passed separately, so a list can
  // be present yet empty.
  void target_list(std::initializer_list<float> entries, int32_t count) {
    st32(kSelf + 1024, kRef);
    st32(kRef + 4, kItem);
    st32(kItem + 8, kAsset);
    st32(kAsset + 72, static_cast<uint32_t>(count));
    st32(kAsset + 76, 4);  // entries at asset + 80
    put_floats(kAsset + 80, entries);
  }
  FakeGuestFunction* timer_ = nullptr;
  FakeGuestFunction* append_ = nullptr;
  FakeGuestFunction* notify_ = nullptr;
  std::vector<std::vector<float>> points;
};

TEST_F(FlyerDropTest, DropsAtTheNearCharacter) {
  EXPECT_EQ(drop(), (L{"timer", "create", "append", "append", "notify", "dtor", "free"}));
  EXPECT_EQ(timer_->call(0).ecx, kSelf + 936);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0], (std::vector<float>{10, 5, 20, 1}));
  EXPECT_EQ(points[1], (std::vector<float>{12, 0, 20, 1}));
  EXPECT_EQ(notify_->call(0).ecx, guest_data::ListenerRegistry);
  EXPECT_EQ(notify_->call(0).args[0], kSelf);
  EXPECT_EQ(notify_->call(0).args[1], kRec);
  EXPECT_EQ(notify_->call(0).args[2], 0xFFFFFFFFu);
  // A drop rearms the timer with the interval from +1216 and stamps it with the current game
  // clock.
  EXPECT_EQ(ldf32(kSelf + 936), 3.0f);
  EXPECT_EQ(ld32(kSelf + 940), 0x41000000u);
}

TEST_F(FlyerDropTest, NothingWhileRunningOrOutOfReach) {
  timer_->returns(0);
  EXPECT_EQ(drop(), (L{"timer"}));
  timer_->returns(1);
  put_floats(kCharScene + 200, {14, 0, 20, 1});  // 4 away: 16 is not below 16
  EXPECT_EQ(drop(), (L{"timer"}));
  st32(guest_data::ActiveCharacterSceneObject, 0);
  EXPECT_EQ(drop(), (L{"timer"}));
}

TEST_F(FlyerDropTest, TargetListPicksTheFirstPointBelow) {
  // Entry 0 is too far; entries 1 and 2 both qualify: the lower index wins.
  target_list({0, 0, 0, 1, 0, 0, 0, 0, 0, 0,
               10, -3, 21, 4, 0, 0, 0, 0, 0, 0,
               10, -7, 20, 4, 0, 0, 0, 0, 0, 0}, 3);
  EXPECT_EQ(drop(), (L{"timer", "create", "append", "append", "notify", "dtor", "free"}));
  // The drop goes straight down: x and z stay the flyer's 10 and 20, and y comes from entry 1,
  // whose own z is 21.
  EXPECT_EQ(points[1], (std::vector<float>{10, -3, 20, 1}));
  // An empty list still replaces the character as target, although the character is within reach.
  target_list({}, 0);
  EXPECT_EQ(drop(), (L{"timer"}));
  // With bit 3 the character must be within the point's radius too.
  target_list({10, -3, 21, 2, 0, 0, 0, 0, 0, 0}, 1);
  st32(kSelf + 952, 8);
  // The character is 3 and 1 away from the point: 9 + 1 = 10 against a squared radius of 4. The
  // flyer itself is inside, at 1.
  put_floats(kCharScene + 200, {13, 0, 20, 1});
  EXPECT_EQ(drop(), (L{"timer"}));
  put_floats(kCharScene + 200, {10.5f, 0, 20.5f, 1});
  EXPECT_EQ(drop().size(), 7u);
}

TEST_F(FlyerDropTest, DropOffsetTurnsWithTheFlyer) {
  st32(kSelf + 952, 2);
  put_floats(kSelf + 1176, {1, 2, 3, 0});
  EXPECT_EQ(drop().size(), 7u);  // the transform is the platform one
  EXPECT_EQ(points[0], (std::vector<float>{11, 7, 23, 1}));  // unturned: the offset added as it is
  // The turn takes the offset's x = 1, z = 3 to x = 3, z = -1. The float angle is not exactly half
  // of pi, hence the tolerance.
  stf32(kScene + 220, 1.5707964f);  // a quarter turn about y
  drop();
  EXPECT_NEAR(points[0][0], 10 + 3, 1e-5);
  EXPECT_NEAR(points[0][2], 20 - 1, 1e-5);
}

// The turn matrix bit for bit at both precisions.
TEST_F(FlyerDropTest, DropMatrixBitExact) {
  namespace rm = rotation_matrix_test_support;
  // The fake keeps the matrix from the third argument, and its elements are compared as raw words,
  // so a difference in the last bit fails.
  std::vector<uint32_t> matrix;
  fake(guest_addr::Xgx_VectorTransform, "transform").pops(12).does(
      [&](GuestContext&, const FakeCall& k) { matrix = rm::upper_elements(k.args[2]); });
  st32(kSelf + 952, 2);
  put_floats(kScene + 216, {rm::kAngles[0], rm::kAngles[1], rm::kAngles[2], 0});
  for (const rm::MatrixCase& k : rm::kMatrixCases) {
    c.g_fpu_cw = k.cw;
    drop();
    EXPECT_EQ(matrix, k.upper) << k.cw;
  }
}

}  // namespace flyer_drop_test
