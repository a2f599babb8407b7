/*
 * Calls the start and impact functions of the diving forager and the set-up of the path forager on
 * hand-built guest memory, then reads back the words they wrote and the arguments their engine
 * calls received. The state word at +956 decides whether a start record is accepted, and the low
 * bits of a random draw decide whether the path forager gets a timer. The value returned by
 * call_this is the number of argument bytes the function removed from the stack.
 */
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_5.h"

namespace forager_methods_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kItem = 0x530000;
constexpr uint32_t kRecord = 0x540000;
constexpr uint32_t kSub = 0x541000;
constexpr uint32_t kPos = 0x542000;

class ForagerMethodsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj + 4, kScene);
    // The list head points 4 bytes into the item, so the code steps back to the item's start
    // before it reads the word at +28, which becomes the owner of each spawn.
    st32(kScene + 316, kItem + 4);
    st32(kItem + 28, 0x888);
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
    put_floats(guest_data::GameClock, {6.0f});
  }
};

TEST_F(ForagerMethodsTest, StartFromRecordOnlyWhileWaiting) {
  st32(kRecord + 24, kSub);
  // The position is held through a pointer, while the id at +12 of the same block is stored
  // directly.
  st32(kSub + 4, kPos);
  st32(kSub + 12, 0x41000055);
  put_floats(kPos, {7.0f, 8.0f, 9.0f, 1.0f});
  // Set beforehand to show that the move clears it; a new position makes the stored world
  // transform out of date.
  st8(kScene + 126, 1);
  EXPECT_EQ(call_this(DivingForager_StartFromRecord, kObj, 0u, kRecord), 8);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{7.0f, 8.0f, 9.0f, 1.0f}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(ld32(kObj + 956), 1u);
  EXPECT_EQ(ld32(kObj + 1032), 0x41000055u);
  // Flying: a second record changes nothing; a null record neither.
  put_floats(kPos, {0.0f, 0.0f, 0.0f, 0.0f});
  // The state is now 1, so the zeroed position must not reach the scene object.
  EXPECT_EQ(call_this(DivingForager_StartFromRecord, kObj, 0u, kRecord), 8);
  EXPECT_EQ(floats_at(kScene + 200, 1), (std::vector<float>{7.0f}));
  st32(kObj + 956, 0);
  EXPECT_EQ(call_this(DivingForager_StartFromRecord, kObj, 0u, 0u), 8);
  EXPECT_EQ(ld32(kObj + 956), 0u);
}

TEST_F(ForagerMethodsTest, SpawnImpact) {
  auto& spawn = fake(guest_addr::SpawnAtPosition, "Spawn");
  std::vector<float> at;
  // The point lives in a stack local of the function, so it has to be read while the call is
  // running.
  auto& sound = fake(guest_addr::Sound_StartAtPoint, "Sound").does(
      [&](GuestContext&, const FakeCall& k) { at = floats_at(k.args[1], 4); });
  st32(kObj + 1020, 0x04000011);
  st32(kObj + 1024, 0x04000012);
  EXPECT_EQ(call_this(DivingForager_SpawnImpact, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Spawn", "Spawn", "Sound"}));
  EXPECT_EQ(spawn.call(0).args[0], 0x888u);
  EXPECT_EQ(spawn.call(0).args[1], 0x04000011u);
  EXPECT_EQ(spawn.call(1).args[1], 0x04000012u);
  // Arguments run owner, id, x, y, z, which makes index 4 the z value.
  EXPECT_EQ(spawn.call(0).arg_f32(4), 3.0f);
  EXPECT_EQ(sound.call(0).args[0], 0x1AF00171u);
  EXPECT_EQ(at, (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
  st32(kObj + 1020, 0x04000000);
  st32(kObj + 1024, 0x04000000);
  EXPECT_EQ(call_this(DivingForager_SpawnImpact, kObj), 0);
  // An id of 0x04000000 means no object: both spawns are skipped, but the sound still plays a
  // second time.
  EXPECT_EQ(spawn.count(), 2u);
  EXPECT_EQ(sound.count(), 2u);
}

TEST_F(ForagerMethodsTest, PathForagerSetup) {
  // 2 has just bit 1 set, the bit that asks for a timer.
  auto& rnd = fake(guest_addr::Random_Int, "Random").returns(2);
  auto& rf = fake(guest_addr::Random_Float, "RandomF").returns_st0(0.5);
  auto& scale = fake(guest_addr::GameObject_ApplyStoredScale, "Scale");
  auto& flags = fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  put_floats(guest_data::Float_30A204, {4.0f});
  put_floats(guest_data::FloatTenth, {0.25f});
  st32(kObj + 1228, 9);
  EXPECT_EQ(call_this(PathForager_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObj + 1228), 0u);
  EXPECT_EQ(rnd.call(0).ecx, guest_data::GameRandomSeed);
  EXPECT_EQ(rf.call(0).ecx, guest_data::GameRandomSeed);
  EXPECT_EQ(floats_at(kObj + 1232, 2), (std::vector<float>{2.25f, 6.0f}));  // 0.5 x 4 + 0.25
  EXPECT_EQ(floats_at(kObj + 620, 1), (std::vector<float>{0.1f}));
  EXPECT_EQ(scale.call(0).ecx, kObj);
  EXPECT_EQ(flags.call(0).args[0], 1u);
  // Bit 1 clear: the timer stays.
  rnd.returns(0xFFFFFFFDu);
  // The draw 0xFFFFFFFD has every bit but bit 1, so no other bit may start the timer, and the old
  // 9.0 pair must survive.
  put_floats(kObj + 1232, {9.0f, 9.0f});
  EXPECT_EQ(call_this(PathForager_Setup, kObj), 0);
  EXPECT_EQ(floats_at(kObj + 1232, 2), (std::vector<float>{9.0f, 9.0f}));
  EXPECT_EQ(rf.count(), 1u);
}

TEST_F(ForagerMethodsTest, PathForagerTimerKeepsTheProductOnTheX87Stack) {
  // r × K stays on the stack for + 0.1; only the sum is stored. Expected bits from exact
  // fractions, the product and the sum each rounded to 53 or 24 bits, the store to a float.
  fake(guest_addr::Random_Int, "Random").returns(2);
  fake(guest_addr::Random_Float, "RandomF").returns_st0(0x1.132d9p-3f);
  fake(guest_addr::GameObject_ApplyStoredScale, "Scale");
  fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  put_floats(guest_data::Float_30A204, {0x1.18f16ap+2f});
  put_floats(guest_data::FloatTenth, {0.1f});
  // The sum differs by one unit in the last place: at 0x007F the product is already rounded to 24
  // bits before the addition.
  for (auto [cw, want] : {std::pair<uint16_t, uint32_t>{0x037F, 0x3F309844}, {0x007F, 0x3F309845}}) {
    c.g_fpu_cw = cw;
    EXPECT_EQ(call_this(PathForager_Setup, kObj), 0);
    EXPECT_EQ(ld32(kObj + 1232), want) << std::hex << cw;
  }
}

}  // namespace forager_methods_test
