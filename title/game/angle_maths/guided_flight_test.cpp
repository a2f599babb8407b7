/*
 * Drives the guided flight's setters, controller and view set-up, update and touch handler on an
 * object laid out by hand in guest memory, with fakes in place of the engine calls. The tests
 * write fields at raw byte offsets, call the method under test, then read back fields, registers
 * and recorded arguments. Two objects share the state: the flight object holds mode, timer,
 * velocity and hit mark, while its scene object holds the position at +200. An update moves that
 * position through Translate and, in mode 0, then derives the node set's two points from it, so
 * the order of those steps shows in the expected numbers.
 */
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

namespace guided_flight_test {

// The blocks are 0x1000 or more apart, which leaves room for the flight object's highest field
// used here, +2520, before the vtable begins.
constexpr uint32_t kObject = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
// Both end objects have a scene object of their own, so a point written to the wrong slot shows up
// as a wrong position.
constexpr uint32_t kEnd0 = 0x520000, kEnd1 = 0x521000, kEndScene0 = 0x522000, kEndScene1 = 0x523000;

// Supplies one flight object with a scene object and the clock at 10.0. Mode, timer and velocity
// are left to the tests, which must set what the called method reads.
class GuidedFlightTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The 130 entries reach past slot 122, the highest slot these tests use. They start at zero,
    // so a test that expects a virtual call has to install a fake in that slot first.
    guest_fill32(kVtable, 0, 130);
    put_object(kObject, kVtable);
    st32(kObject + 4, kScene);
    stf32(guest_data::FloatZero, 0.0f);
    // These values are exact in binary, which lets results be compared with plain equality. The
    // guided step's factor becomes 2.0 x 0.5 = 1.0, so the velocity is added unchanged.
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    stf32(guest_data::Float_2F7758, 2.0f);
    stf32(guest_data::Float_2F61A0, 1.0f);
    stf32(guest_data::GameClock, 10.0f);
    // Really adds the offset, because update works out the end points from the moved position. The
    // fourth float is added too, so an offset with w = 0 keeps the position's w at 1.
    fake(guest_addr::SceneObject_Translate, "Translate").pops(4).does([](GuestContext& g, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) {
        stf32(g.g_ecx + 200 + 4 * i, ldf32(g.g_ecx + 200 + 4 * i) + ldf32(k.args[0] + 4 * i));
      }
    });
  }
  // Returns the method's result: 2 while the flight goes on, 0xFFFFFFFF once it has ended. The 0
  // checked here is the number of argument bytes the method removes from the stack.
  uint32_t update() {
    EXPECT_EQ(call_this(GuidedFlightObject_Update, kObject), 0);
    return c.g_eax;
  }
};

TEST_F(GuidedFlightTest, VelocityAndModeSetters) {
  const uint32_t kVec = 0x530000;
  put_floats(kVec, {1.0f, 2.0f, 3.0f, 0.0f});
  EXPECT_EQ(call_this(GuidedFlightObject_SetVelocity, kObject, kVec), 4);
  EXPECT_EQ(floats_at(kObject + 1052, 4), (std::vector<float>{1, 2, 3, 0}));
  // The drift is kept apart from the guided velocity at +1052 and is expected at twice the vector
  // passed in.
  EXPECT_EQ(floats_at(kObject + 1036, 4), (std::vector<float>{2, 4, 6, 0}));
  // A lookup result of 0 plays a missing item, which must leave the hit mark set instead of
  // failing the call.
  auto& find = fake(guest_addr::SortedKeyTable_Find, "Find").returns(0);
  EXPECT_EQ(call_this(GuidedFlightObject_SetMode, kObject, 1u), 4);
  EXPECT_EQ(ld32(kObject + 1020), 1u);
  EXPECT_EQ(ld32(kObject + 956), 1u);  // no item: the flight ends at the next update
  EXPECT_EQ(ldf32(kObject + 1024), 1.0f);
  // The timer is a pair: the time left at +1024 and the clock reading it was taken at, here 10.0,
  // at +1028.
  EXPECT_EQ(ldf32(kObject + 1028), 10.0f);
  EXPECT_EQ(find.call(0).args[0], 0x01000087u);
  auto& group = fake(guest_addr::SetUpItemGroup47, "ItemGroup");
  EXPECT_EQ(call_this(GuidedFlightObject_SetMode, kObject, 0u), 4);
  EXPECT_EQ(group.call(0).ecx, kObject + 1068);
  EXPECT_EQ(group.call(0).args[0], kObject) << "the owner the items are bound to";
}

TEST_F(GuidedFlightTest, ControllerAndView) {
  st32(kObject + 1020, 0);
  // Starts with bit 3 set to show that the flag byte is changed, not just added to: 0x08 becomes
  // 0x05, with bit 3 cleared and bits 0 and 2 set.
  st8(kObject + 848, 0x08);
  EXPECT_EQ(call_this(GuidedFlightObject_SetUpController, kObject), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld16(kObject + 788), 3u);
  EXPECT_EQ(ld8(kObject + 790), 3u);
  EXPECT_EQ(ldf32(kObject + 796), 1.0f);
  EXPECT_EQ(ldf32(kObject + 792), 0.0f);
  EXPECT_EQ(ld8(kObject + 848), 0x05u);
  // Mode 2 differs from mode 0 in the byte at +790 (1, not 3) and in the controller value (1.0,
  // not 0.0).
  st32(kObject + 1020, 2);
  EXPECT_EQ(call_this(GuidedFlightObject_SetUpController, kObject), 0);
  EXPECT_EQ(ld8(kObject + 790), 1u);
  EXPECT_EQ(ldf32(kObject + 792), 1.0f);
  EXPECT_EQ(ldf32(kObject + 800), 0.0f);
  const uint32_t kView = 0x540000;
  auto& quat = fake(guest_addr::QuatFromEuler, "QuatFromEuler").pops(8);
  // The 9.0 in w must not reach the view, whose fourth position float is expected to be 1.0.
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 9.0f});
  // The speed is set to 7.0 so that the 1.0 expected in the view's value field can't have come
  // from it.
  stf32(kObject + 2520, 7.0f);
  EXPECT_EQ(call_this(GuidedFlightObject_FillView, kObject, kView), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(floats_at(kView, 4), (std::vector<float>{1, 2, 3, 1}));
  EXPECT_EQ(ldf32(kView + 32), 1.0f);  // mode 2: the controller value
  EXPECT_EQ(quat.call(0).ecx, kView + 16);
  EXPECT_EQ(quat.call(0).args[1], 4u);
  EXPECT_EQ(ld8(kView + 47), 1u);
  // Controller off and slot 74 says no: nothing.
  st8(kObject + 848, 0);
  // Slot 74 is filled in just now; the earlier call succeeded with that entry still zero because
  // the controller flags were on. With the flags cleared, the slot's answer decides, and 0 makes
  // the method return 0 in al.
  st32(kVtable + 4 * 74, 0x5F0000);
  fake(0x5F0000, "slot74").returns(0);
  EXPECT_EQ(call_this(GuidedFlightObject_FillView, kObject, kView), 4);
  EXPECT_EQ(c.al(), 0u);
}

TEST_F(GuidedFlightTest, DriftUntilTheTimerRunsOut) {
  st32(kObject + 1020, 2);
  put_floats(kObject + 1036, {2.0f, 0.0f, 0.0f, 0.0f});
  put_floats(kObject + 1024, {1.0f, 10.0f});
  put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
  // Half a second passes: 1.0 - (10.5 - 10.0) leaves 0.5 on the timer, so the flight goes on.
  stf32(guest_data::GameClock, 10.5f);
  EXPECT_EQ(update(), 2u);
  EXPECT_EQ(ldf32(kScene + 200), 1.0f);  // 2 x 0.5
  EXPECT_EQ(ldf32(kObject + 1024), 0.5f);
  stf32(guest_data::GameClock, 11.5f);
  EXPECT_EQ(update(), 0xFFFFFFFFu);
  // The time left is stored as exactly zero when it runs out, not as a negative rest, and zero is
  // what the next update takes as idle.
  EXPECT_EQ(ld32(kObject + 1024), 0u);
  // Idle timer: ends at once; a hit ends a running flight.
  EXPECT_EQ(update(), 0xFFFFFFFFu);
  // The start time equals the clock, so 5.0 seconds remain and the hit mark alone must account for
  // the end.
  put_floats(kObject + 1024, {5.0f, 11.5f});
  st32(kObject + 956, 1);
  EXPECT_EQ(update(), 0xFFFFFFFFu);
}

TEST_F(GuidedFlightTest, GuidedFlightFeedsTheNodeSetAndEndObjects) {
  st32(kObject + 1020, 0);
  put_floats(kObject + 1052, {0.0f, 0.0f, 1.0f, 0.0f});
  put_floats(kObject + 1024, {1.0f, 10.0f});
  put_floats(kScene + 200, {0.0f, 5.0f, 0.0f, 1.0f});
  stf32(kObject + 1032, 5.0f);
  stf32(kObject + 2520, 1.0f);
  fake(guest_addr::QuatFromEuler, "QuatFromEuler").pops(8);
  fake(guest_addr::QuatToMatrix, "QuatToMatrix").pops(4);
  // The first argument is the output vector. Since the two quaternion fakes write nothing, this
  // fake alone settles the facing.
  fake(guest_addr::Xgx_VectorTransform, "Transform").pops(12).does([](GuestContext&, const FakeCall& k) {
    stf32(k.args[0], 0.0f);  // facing forward and down
    stf32(k.args[0] + 4, -1.0f);
    stf32(k.args[0] + 8, 1.0f);
    stf32(k.args[0] + 12, 0.0f);
  });
  std::vector<float> behind, ahead;
  // Copies the points during the call, as they arrive by guest address and that memory may be
  // reused after it.
  fake(guest_addr::LinkedNodeSet_Start, "Start").pops(12).does([&](GuestContext&, const FakeCall& k) {
    for (uint32_t i = 0; i < 4; ++i) {
      behind.push_back(ldf32(k.args[0] + 4 * i));
      ahead.push_back(ldf32(k.args[1] + 4 * i));
    }
  });
  fake(guest_addr::LinkedNodeSet_Step, "Step");
  auto& stop = fake(guest_addr::LinkedNodeSet_Stop, "Stop");
  // No end object is found at first, so update has to spawn both.
  auto& find = fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(0);
  uint32_t spawned = 0;
  auto& spawn = fake(guest_addr::SpawnTypedObject, "Spawn").does([&](GuestContext& g, const FakeCall& k) {
    EXPECT_EQ(k.args[2], 0x0400024Au);
    g.g_eax = spawned++ == 0 ? kEnd0 : kEnd1;
  });
  // The word at +4 is the scene object and the one at +8 the serial ID. The flight keeps the IDs,
  // not the addresses, and looks the objects up again later.
  put_words(kEnd0 + 4, {kEndScene0, 0x111});
  put_words(kEnd1 + 4, {kEndScene1, 0x222});
  // Different values at the two end points reveal that they are crossed: slot 0 takes the second
  // point and slot 1 the first.
  put_floats(kObject + 1068, {1.0f, 1.0f, 1.0f, 1.0f});
  put_floats(kObject + 1084, {2.0f, 2.0f, 2.0f, 2.0f});
  EXPECT_EQ(update(), 2u);
  EXPECT_EQ(ldf32(kScene + 208), 1.0f);       // 1 x (2 x 0.5)
  EXPECT_EQ(ldf32(kObject + 2520), 2.0f);
  // F = (0, -2, 2, 0): behind (0, 7, -1, 1), ahead (0, 3 -> raised to 5, 3, 1).
  EXPECT_EQ(behind, (std::vector<float>{0.0f, 7.0f, -1.0f, 1.0f}));
  EXPECT_EQ(ahead, (std::vector<float>{0.0f, 5.0f, 3.0f, 1.0f}));
  EXPECT_EQ(ldf32(kObject + 1236), 1.0f);
  EXPECT_EQ(spawn.count(), 2u);
  EXPECT_EQ(ld32(kObject + 2512), 0x111u);
  EXPECT_EQ(ld32(kObject + 2516), 0x222u);
  EXPECT_EQ(floats_at(kEndScene0 + 200, 4), (std::vector<float>{2, 2, 2, 2}));  // slot 0: second point
  EXPECT_EQ(floats_at(kEndScene1 + 200, 4), (std::vector<float>{1, 1, 1, 1}));
  // The end: the node set stopped and the end objects marked.
  find.returns(kEnd0);
  // Both stored IDs now resolve to kEnd0, so its flag word is the one to check once the hit ends
  // the flight.
  st32(kObject + 956, 1);
  EXPECT_EQ(update(), 0xFFFFFFFFu);
  EXPECT_EQ(stop.count(), 1u);
  EXPECT_EQ(ld32(kEnd0 + 552) & 0x20u, 0x20u);
}

// The guided step bit for bit, with dt = 1/60: the factor 1.60722 x dt stays on the x87 stack for
// the three products of the velocity (1.78839, 0.13781, 0.95902); the speed 0.78821 + 0.59493 is
// stored, and facing x speed stays on the stack for both the point behind and the point ahead of
// the position (-0.8888, -0.39665, -0.26478), facing (-0.46681, 0.27351, -0.39365); the timer's
// elapsed time 999.10317 - 0.04565 stays on the stack for 1000.23605 minus it. Worked out with
// exact fractions, each step rounded to 53 or 24 bits and the stores to float.
TEST_F(GuidedFlightTest, GuidedStepBitExact) {
  stf32(guest_data::BaseOverFrameRate, 1.0f / 60.0f);
  stf32(guest_data::Float_2F7758, 1.60722f);
  stf32(guest_data::Float_2F61A0, 0.59493f);
  stf32(guest_data::GameClock, 999.10317f);
  std::vector<float> step, behind, ahead;
  // Records the step without moving the scene object, so the end points are worked out from the
  // same position in both cases.
  fake(guest_addr::SceneObject_Translate, "Translate").pops(4).does([&](GuestContext&, const FakeCall& k) {
    step = floats_at(k.args[0], 3);
  });
  fake(guest_addr::QuatFromEuler, "QuatFromEuler").pops(8);
  fake(guest_addr::QuatToMatrix, "QuatToMatrix").pops(4);
  fake(guest_addr::Xgx_VectorTransform, "Transform").pops(12).does([this](GuestContext&, const FakeCall& k) {
    put_floats(k.args[0], {-0.46681f, 0.27351f, -0.39365f, 0.0f});
  });
  fake(guest_addr::LinkedNodeSet_Start, "Start").pops(12).does([&](GuestContext&, const FakeCall& k) {
    behind = floats_at(k.args[0], 3);
    ahead = floats_at(k.args[1], 3);
  });
  fake(guest_addr::LinkedNodeSet_Step, "Step");
  fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(0);
  // Spawning fails here, and update must still return 2.
  fake(guest_addr::SpawnTypedObject, "Spawn").returns(0);
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> out;  // the step, then behind and ahead for x, y and z, then the timer
  };
  // Bits 8 and 9 of the control word choose the x87 precision; both clear, as in 0x007F, means 24
  // bits. The timer shows the effect best: floats near 1000 lie 2^-14 apart, so the 24-bit result
  // 0x3F96DA00 is a multiple of 2^-14, while the wider row keeps finer digits.
  const Case cases[] = {
      {0x037F, {0x3D4438ACu, 0x3B71ED61u, 0x3CD2724Fu, 0xBE78F8C5u, 0xBFC4694Du, 0xBF46634Bu, 0xBC964D35u,
                0x3E8F33EDu, 0xBF4F2B35u, 0x3F96D9DCu}},
      {0x007F, {0x3D4438ABu, 0x3B71ED60u, 0x3CD2724Eu, 0xBE78F8C4u, 0xBFC4694Eu, 0xBF46634Cu, 0xBC964D30u,
                0x3E8F33EDu, 0xBF4F2B36u, 0x3F96DA00u}},
  };
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    // Update overwrites the timer and speed, so the inputs are written again for both control
    // words.
    st32(kObject + 1020, 0);
    put_floats(kObject + 1052, {1.78839f, 0.13781f, 0.95902f, 0.0f});
    // A lowest height of -100 keeps the point ahead, at y of about -0.018, from being raised.
    put_floats(kObject + 1024, {1000.23605f, 0.04565f, -100.0f});  // timer, lowest height
    stf32(kObject + 2520, 0.78821f);
    put_floats(kScene + 200, {-0.8888f, -0.39665f, -0.26478f, 1.0f});
    EXPECT_EQ(update(), 2u);
    std::vector<uint32_t> got;
    for (float f : step) got.push_back(bits(f));
    for (int i = 0; i < 3; ++i) {
      got.push_back(bits(behind[i]));
      got.push_back(bits(ahead[i]));
    }
    got.push_back(bits(ldf32(kObject + 1024)));
    EXPECT_EQ(got, k.out) << k.cw;
  }
}

TEST_F(GuidedFlightTest, TouchHandsTheHitToTheCharacter) {
  const uint32_t kChar = 0x550000, kCharVtable = 0x551000, kCharScene = 0x552000, kContact = 0x553000;
  guest_fill32(kCharVtable, 0, 130);
  st32(kCharVtable + 4 * 122, 0x5F0010);
  put_object(kChar, kCharVtable);
  st32(guest_data::ActiveCharacter, kChar);
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  put_floats(kCharScene + 200, {3.0f, 4.0f, 5.0f, 1.0f});
  put_floats(kScene + 200, {1.0f, 1.0f, 1.0f, 1.0f});
  st32(kVtable + 4 * 32, 0x5F0020);
  fake(0x5F0020, "value").returns(0x44);
  std::vector<uint32_t> args;
  // Fourteen arguments take 56 bytes, which the callee removes. They begin at esp + 4, just above
  // the return address.
  fake(0x5F0010, "hit").pops(56).does([&](GuestContext&, const FakeCall& k) {
    for (uint32_t i = 0; i < 14; ++i) args.push_back(ld32(k.esp + 4 + 4 * i));
  });
  fake(guest_addr::ListenerRegistry_NotifyGroup, "Group").pops(8);
  auto& create = fake(guest_addr::CreateTypedObject, "Create");
  put_floats(kContact + 40, {7.0f, 8.0f, 9.0f, 1.0f});
  EXPECT_EQ(call_this(GuidedFlightObject_OnTouch, kObject, kContact), 4);
  EXPECT_EQ(c.g_eax, 2u);
  ASSERT_EQ(args.size(), 14u);
  EXPECT_EQ(args[0], 32u);
  EXPECT_EQ(args[1], 0u);
  float dx;
  // The argument was read as a raw word, so its bits are copied into a float. The value is
  // character x minus flight x: 3 - 1 = 2.
  std::memcpy(&dx, &args[7], 4);
  EXPECT_EQ(dx, 2.0f);
  EXPECT_EQ(args[12], 0x44u);
  EXPECT_EQ(ld32(kObject + 956), 1u);
  EXPECT_EQ(create.call(0).args[0], 0x01000087u);
  EXPECT_EQ(create.call(0).args[1], 0x04000249u);
  EXPECT_EQ(create.call(0).arg_f32(2), 7.0f);
  // The marker is created last, after the hit has been handed over.
  EXPECT_EQ(call_log().back(), "Create");
}

}  // namespace guided_flight_test
