#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/platform.h"
#include "title/symbols/game_game_state.h"

namespace spinner_test {

constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;

// Ka 60, Kb 1, Kc 1, Kd 2: A = 60 / 30 = 2 frames a turn... B = 0.5 turns a frame; the yaw is
// base + 2 x ((F - 2 n) x 0.5) with n = trunc(0.5 F).
class SpinnerTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kSelf + 4, kScene);
    stf32(guest_data::Float_2F775C, 60.0f);
    stf32(guest_data::Float_2F0790, 1.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatTwoPi, 2.0f);
    stf32(kSelf + 1176, 30.0f);
    wrap = &fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& q) { g.fpush(q.arg_f32(0)); });
  }
  double yaw(uint32_t frame) {
    st32(guest_data::SteppedFrameCount, frame);
    EXPECT_EQ(call_this(FrameSyncedSpinner_ComputeYaw, kSelf), 0);
    return c.fpop();
  }
  FakeGuestFunction* wrap;
};

TEST_F(SpinnerTest, YawFromTheFrameCounter) {
  stf32(kSelf + 1180, 0.25f);
  EXPECT_EQ(yaw(0), 0.25);
  EXPECT_EQ(yaw(1), 1.25);   // n 0: 0.25 + 2 x 0.5
  EXPECT_EQ(yaw(2), 0.25);   // n 1: back to the base
  EXPECT_EQ(yaw(1001), 1.25);
  st8(kSelf + 1184, 1);
  EXPECT_EQ(yaw(1), -1.25);  // the whole sum negated
  EXPECT_EQ(yaw(0), -0.25);
}

// The whole chain at both precision controls with a rate whose quotients are no floats: Ka = 60,
// Kb = 1, rate 7.3, Kd = 6.2831855, base 0.25; A, B and the fraction stay on the x87 stack and
// the angle is rounded when stored. Worked out with exact fractions, one rounding per step.
TEST_F(SpinnerTest, YawAtBothPrecisions) {
  stf32(kSelf + 1176, 7.3f);
  stf32(guest_data::FloatTwoPi, 6.2831855f);
  stf32(kSelf + 1180, 0.25f);
  struct Case {
    uint32_t cw, frame, yaw;
  };
  for (Case k : {Case{0x037F, 1001, 0x40A68125u}, Case{0x007F, 1001, 0x40A680D8u}, Case{0x037F, 12345, 0x40CC0B14u},
                 Case{0x007F, 12345, 0x40CC08E3u}}) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(bits(static_cast<float>(yaw(k.frame))), k.yaw) << std::hex << k.cw << " " << std::dec << k.frame;
  }
}

TEST_F(SpinnerTest, CreateInitAndUpdate) {
  for (uint32_t entry : {guest_addr::FrameSyncedSpinner_Create, guest_addr::FrameSyncedSpinner_Create_Entry4D230}) {
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0x580000);
    fake(guest_addr::TimedObject_Construct, "Ctor");
    EXPECT_EQ(icall_std(entry), 0);
    EXPECT_EQ(alloc.call(0).args[0], 1188u);
    EXPECT_EQ(ld32(0x580000), guest_data::FrameSyncedSpinner_vtable);
  }
  auto& model = fake(guest_addr::CreateModelForObject, "Model").pops(4);
  st32(kSelf + 16, kRecord);
  st8(kRecord + 36, 2);
  stf32(kScene + 220, 0.5f);
  st32(guest_data::SteppedFrameCount, 1);
  st8(kScene + 126, 1);
  EXPECT_EQ(call_this(FrameSyncedSpinner_Init, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(model.call(0).ecx, kScene);
  EXPECT_EQ(ldf32(kSelf + 1176), 30.0f);
  EXPECT_EQ(ldf32(kSelf + 1180), 0.5f);
  EXPECT_EQ(ld8(kSelf + 1184), 1u);
  EXPECT_EQ(ldf32(kScene + 220), -1.5f);
  EXPECT_EQ(ld8(kScene + 126), 0u);
  fake(guest_addr::GameObject_SnapshotTransform, "Snapshot");
  fake(guest_addr::Object_ClearModelSlotA, "SlotA");
  fake(guest_addr::Object_ClearModelSlotB, "SlotB");
  fake(guest_addr::Object_UpdateMotionRecordLoad, "Scale");
  fake(guest_addr::TimedObject_MoveAndCarry, "Move");
  st32(guest_data::SteppedFrameCount, 2);
  clear_calls();
  EXPECT_EQ(call_this(FrameSyncedSpinner_Update, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ldf32(kScene + 220), -0.5f);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Snapshot", "SlotA", "SlotB", "Wrap", "Scale", "Move"}));
  st32(kSelf + 4, 0);
  EXPECT_EQ(call_this(FrameSyncedSpinner_Init, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

}  // namespace spinner_test
