/*
 * Runs the reservable target's functions on an object laid out by hand in guest memory, with plain
 * offsets: the amount at 1020, the 16-bit reservation count at 1024 and the state at 1028. The
 * state links the functions: taking an amount sets it, and the update consumes it and may spawn a
 * replacement. Model creation, group mask and spawning are faked, so their arguments and call
 * counts can be checked.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/engine_scene_base.h"

namespace reservable_target_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRes = 0x520000;
constexpr uint32_t kItem = 0x530000;

class ReservableTargetTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj + 4, kScene);
    st32(kObj + 16, kRes);
    st32(kScene + 316, kItem + 4);
    // The owner word of the model item, which the update must pass on as the first spawn argument.
    st32(kItem + 28, 0x777);
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
    put_floats(guest_data::DefaultOrientation, {0.5f, 0.25f, 0.125f, 1.0f});
  }
};

TEST_F(ReservableTargetTest, Setup) {
  auto& model = fake(guest_addr::CreateModelForObject, "Model").pops(4);
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  // Non-zero values in all three fields, so that each reset made by the set-up is visible.
  put_words(kObj + 1020, {5, 0xFFFF, 9});
  EXPECT_EQ(call_this(ReservableTarget_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObj + 1020), 100u);
  EXPECT_EQ(ld16(kObj + 1024), 0u);
  EXPECT_EQ(ld32(kObj + 1028), 0u);
  EXPECT_EQ(model.call(0).ecx, kScene);
  EXPECT_EQ(model.call(0).args[0], kRes);
  EXPECT_EQ(mask.call(0).args[0], guest_data::AssetManager);
  EXPECT_EQ(mask.call(0).args[1], 3u);
  // Without a resource node no model is made, but the group mask is still set: one model call, two
  // mask calls. Without a scene object, further down, both are skipped.
  st32(kObj + 16, 0);
  EXPECT_EQ(call_this(ReservableTarget_Setup, kObj), 0);
  EXPECT_EQ(model.count(), 1u);
  EXPECT_EQ(mask.count(), 2u);
  st32(kObj + 4, 0);
  EXPECT_EQ(call_this(ReservableTarget_Setup, kObj), 0);
  EXPECT_EQ(mask.count(), 2u);
}

TEST_F(ReservableTargetTest, TakeAndRelease) {
  // Taking exactly what is left (30 of 30) already counts as used up, and taking 50 of 30 stops at
  // 0 instead of -20. A negative take adds: 30 - (-5) = 35, state 1.
  struct Case {
    int32_t amount, take;
    int32_t want_amount;
    uint32_t want_state;
  } cases[] = {{100, 30, 70, 1}, {30, 30, 0, 2}, {30, 50, 0, 2}, {30, -5, 35, 1}};
  for (const Case& k : cases) {
    st32(kObj + 1020, static_cast<uint32_t>(k.amount));
    st32(kObj + 1028, 0);
    EXPECT_EQ(call_this(ReservableTarget_TakeAmount, kObj, static_cast<uint32_t>(k.take)), 4);
    EXPECT_EQ(lds32(kObj + 1020), k.want_amount);
    EXPECT_EQ(ld32(kObj + 1028), k.want_state);
    EXPECT_EQ(call_this(ReservableTarget_GetAmount, kObj), 0);
    EXPECT_EQ(c.g_eax, static_cast<uint32_t>(k.want_amount));
  }
  // Two reservations and three releases: the third finds none, gives 0 and leaves the count at 0
  // instead of wrapping to 0xFFFF.
  st16(kObj + 1024, 2);
  EXPECT_EQ(call_this(ReservableTarget_ReleaseReservation, kObj), 0);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(call_this(ReservableTarget_ReleaseReservation, kObj), 0);
  EXPECT_EQ(call_this(ReservableTarget_ReleaseReservation, kObj), 0);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(ld16(kObj + 1024), 0u);
}

TEST_F(ReservableTargetTest, UpdateByState) {
  auto& spawn = fake(guest_addr::SpawnAtPosition, "Spawn");
  st32(kRes + 52, 0x04000123);
  // State 3 is none that the update handles, so it is left alone and gives 2. State 1 falls back
  // to 0 without a spawn; only state 2 gives -1.
  struct Case {
    uint32_t state, want_eax;
  } cases[] = {{0, 2}, {1, 2}, {3, 2}, {2, 0xFFFFFFFF}};
  for (const Case& k : cases) {
    st32(kObj + 1028, k.state);
    EXPECT_EQ(call_this(ReservableTarget_Update, kObj), 0);
    EXPECT_EQ(c.g_eax, k.want_eax);
    EXPECT_EQ(ld32(kObj + 1028), k.state == 3 ? 3u : 0u);
  }
  ASSERT_EQ(spawn.count(), 1u);
  // The arguments run owner, ID, four position words from index 2, then four orientation words
  // from index 6.
  const FakeCall& s = spawn.call(0);
  EXPECT_EQ(s.args[0], 0x777u);
  EXPECT_EQ(s.args[1], 0x04000123u);
  EXPECT_EQ(s.arg_f32(2), 1.0f);
  EXPECT_EQ(s.arg_f32(4), 3.0f);
  EXPECT_EQ(s.arg_f32(6), 0.5f);
  // No replacement: -1 without a spawn.
  st32(kRes + 52, 0x04000000);
  st32(kObj + 1028, 2);
  EXPECT_EQ(call_this(ReservableTarget_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(spawn.count(), 1u);
}

}  // namespace reservable_target_test
