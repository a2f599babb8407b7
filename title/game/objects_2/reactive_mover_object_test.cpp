#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_2.h"

namespace reactive_mover_object_test {

constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kBlock = 0x580000;

class ReactiveMoverObjectTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::GameClock, 8.5f);
    stf32(guest_data::Float_2FE660, 100.0f);
    stf32(guest_data::FloatThousandth, 0.001f);
  }
};

TEST_F(ReactiveMoverObjectTest, Creators) {
  for (uint32_t entry : {guest_addr::ReactiveMover_Create, guest_addr::ReactiveMover_Create_Entry51090}) {
    guest_fill(kBlock, 0xCD, 1132);
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
    auto& base = fake(guest_addr::GameObject_Construct, "Base");
    EXPECT_EQ(icall_std(entry), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(alloc.call(0).args[0], 1132u);
    EXPECT_EQ(base.call(0).ecx, kBlock);
    EXPECT_EQ(ld32(kBlock), guest_data::ReactiveMoverObject_vtable);
    EXPECT_EQ(ld32(kBlock + 1080), 0u);
    EXPECT_EQ(ldf32(kBlock + 1084), 8.5f);
    EXPECT_EQ(ld32(kBlock + 1116), 0u);
    EXPECT_EQ(ld32(kBlock + 1120), 0u);
    EXPECT_EQ(ld32(kBlock + 1124), 0xCDCDCDCDu);
    fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
    auto& base2 = fake(guest_addr::GameObject_Construct, "Base");
    EXPECT_EQ(icall_std(entry), 0);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(base2.count(), 0u);
  }
}

TEST_F(ReactiveMoverObjectTest, DestructorsStopTheSounds) {
  auto& stop = fake(guest_addr::SoundList_Stop, "Stop").pops(4);
  fake(guest_addr::GameObject_Destruct, "Base");
  expect_deleting_dtor(ReactiveMover_DeletingDestructor, guest_addr::MemFree, kSelf, [&](uint32_t self, uint32_t) {
    EXPECT_EQ(stop.call(stop.count() - 1).ecx, self + 1116);
    EXPECT_EQ(stop.call(stop.count() - 1).args[0], 0u);
    EXPECT_EQ(call_log().at(0), "Stop");
    EXPECT_EQ(call_log().at(1), "Base");
  });
}

TEST_F(ReactiveMoverObjectTest, AlarmOnlyShortens) {
  struct Case { float remaining_after_update; float t; uint32_t state; float alarm; float below; uint32_t state_after; bool updated; };
  const Case cases[] = {
      {10.0f, 4.0f, 2, 4.0f, 4.0f, 2, true},       // shortened
      {3.0f, 4.0f, 2, 9.0f, 7.0f, 2, true},        // not lengthened
      {0.0f, 4.0f, 2, 9.0f, 7.0f, 2, true},        // a run-out countdown stays out
      {10.0f, 100.0f, 2, 9.0f, 7.0f, 2, false},    // at the upper limit: nothing
      {10.0f, 0.0005f, 3, 9.0f, 7.0f, 4, false},   // below the lower limit: release at once
      {10.0f, 0.0f, 5, 9.0f, 7.0f, 5, false},
      {10.0f, 0.0f, 4, 9.0f, 7.0f, 4, false},
  };
  for (const Case& k : cases) {
    put_floats(kSelf + 1080, {9.0f, 1.0f});
    stf32(kSelf + 1092, 7.0f);
    st32(kSelf + 1124, k.state);
    auto& update = fake(guest_addr::CountdownTimer_UpdateB, "Update").returns_st0(k.remaining_after_update);
    EXPECT_EQ(call_this(ReactiveMover_StartAlarm, kSelf, k.t), 4);
    EXPECT_EQ(update.count(), k.updated ? 1u : 0u) << k.t;
    if (k.updated) {
      EXPECT_EQ(update.call(0).ecx, kSelf + 1080);
    }
    EXPECT_EQ(ldf32(kSelf + 1080), k.alarm) << k.t;
    EXPECT_EQ(ldf32(kSelf + 1092), k.below) << k.t;
    EXPECT_EQ(ld32(kSelf + 1124), k.state_after) << k.t;
    EXPECT_EQ(ldf32(kSelf + 1084), k.alarm == 4.0f ? 8.5f : 1.0f);
    EXPECT_EQ(c.g_fpu_top, 0u);
  }
}

}  // namespace reactive_mover_object_test
