/*
 * Checks the spinning object's set-up, its per-update turning and its notification handlers on an
 * object, scene node and resource node placed in guest memory. The helper spin() writes the whole
 * turning state, runs one update and leaves the new angle, the messages sent and the sound calls
 * for the test to inspect. Engine calls are fakes, so the angle arithmetic and the choice of
 * message or sound come from the methods under test. The scale constants are read from guest
 * memory too, and expected values follow from the numbers planted there.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

namespace spinning_test {

constexpr uint32_t kObject = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kNode = 0x520000;

class SpinningTest : public GuestTest {
 protected:
  // Messages of the latest update, in the order sent; spin() empties it before each run.
  std::vector<uint32_t> messages_;
  FakeGuestFunction *active_ = nullptr, *start_ = nullptr, *stop_ = nullptr;
  // By default no sound is active, so an update with a speed other than zero starts one.
  void SetUp() override {
    GuestTest::SetUp();
    guest_fill32(kVtable, 0, 40);
    put_object(kObject, kVtable);
    st32(kObject + 4, kScene);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    // The first constant scales the angle into the model's rotation, the second scales the maximum
    // into the step factor.
    stf32(guest_data::Float_2F6B50, 2.0f);
    stf32(guest_data::Float_2F6B4C, 0.01f);
    for (uint32_t a : {guest_addr::GameObject_SnapshotTransform, guest_addr::Object_ClearModelSlotA,
                       guest_addr::Object_ClearModelSlotB, guest_addr::TimedObject_MoveAndCarry}) {
      fake(a, "step");
    }
    active_ = &fake(guest_addr::SoundList_IsAnyActive, "IsAnyActive").returns(0);
    start_ = &fake(guest_addr::Sound_StartOnListAtObject, "Start").pops(8).returns(1);
    stop_ = &fake(guest_addr::Sound_StopList, "StopList");
    // The three words removed are the sender, the message and a zero; the sender must be the
    // object itself.
    fake(guest_addr::ListenerRegistry_NotifyMaskBits, "Notify").pops(12).does(
        [this](GuestContext&, const FakeCall& k) {
          EXPECT_EQ(k.args[0], kObject);
          messages_.push_back(k.args[1]);
        });
  }
  // Every field that steers the update is written again, since an update can zero the speed and
  // the moving flag. The counts of the sound fakes are not reset and add up over the runs of a
  // test.
  void spin(float angle, float speed, float factor, float maximum, uint32_t mode, uint8_t moving = 1) {
    stf32(kObject + 1184, angle);
    stf32(kObject + 1060, speed);
    stf32(kObject + 1176, factor);
    stf32(kObject + 1180, maximum);
    st32(kObject + 956, mode);
    st8(kObject + 1212, moving);
    messages_.clear();
    EXPECT_EQ(call_this(SpinningObject_Update, kObject), 0);
    EXPECT_EQ(c.g_eax, 2u);
  }
  float angle() { return ldf32(kObject + 1184); }
};

TEST_F(SpinningTest, TurnsUpAndStopsAtTheMaximum) {
  spin(1.0f, 0.5f, 2.0f, 4.0f, 1);  // 1 + 0.5 x 2 = 2: exactly half, no message
  EXPECT_EQ(angle(), 2.0f);
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(ldf32(kObject + 1100), 1.0f);       // the previous angle
  // The rotation is written before the angle advances, so the model shows 1 x 2 = 2 and trails the
  // stored angle by one update.
  EXPECT_EQ(ldf32(kScene + 220), 2.0f);         // the old angle x 2 turns the model
  EXPECT_EQ(ld8(kScene + 126), 0u);
  ASSERT_EQ(start_->count(), 1u);
  EXPECT_EQ(start_->call(0).ecx, kObject + 1196);
  EXPECT_EQ(start_->call(0).args[0], 0x1AF0016Fu);
  EXPECT_EQ(start_->call(0).args[1], kScene);
  spin(2.0f, 0.5f, 2.0f, 4.0f, 1);  // 3: past half way
  EXPECT_EQ(messages_, (std::vector<uint32_t>{0x1000}));
  // 3.5 + 0.5 x 2 = 4.5 is above 4. The end is tested before the half-way mark, so the half
  // message is not sent as well, and clearing the moving flag zeroes the speed in the same update.
  spin(3.5f, 0.5f, 2.0f, 4.0f, 1);  // overshoots: clamped, one end message, stopped
  EXPECT_EQ(angle(), 4.0f);
  EXPECT_EQ(messages_, (std::vector<uint32_t>{0x2000}));
  EXPECT_EQ(ld8(kObject + 1212), 0u);
  EXPECT_EQ(ldf32(kObject + 1060), 0.0f);
}

// The step speed x factor stays on the x87 stack for the sum that is stored: 0.001261 +
// 0.984683 x 0.00949 worked out with exact fractions, rounded to 53 or 24 bits at each step.
TEST_F(SpinningTest, StepBitExact) {
  struct Case {
    uint16_t cw;
    uint32_t angle;
  } cases[] = {{0x037F, 0x3C2DC349u}, {0x007F, 0x3C2DC348u}};
  // The control words differ in the precision bits 8 and 9. With both clear, each step rounds to
  // 24 bits and the sum ends one unit lower in the last place.
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    spin(0.001261f, 0.984683f, 0.00949f, 4.0f, 1);
    EXPECT_EQ(bits(angle()), k.angle) << k.cw;
  }
}

TEST_F(SpinningTest, TurnsBackAndClampsAtZero) {
  // 1 - 5 x 2 = -9 falls below zero; without mode bit 0 it is the lower end that is checked.
  spin(1.0f, -5.0f, 2.0f, 4.0f, 2);
  EXPECT_EQ(angle(), 0.0f);
  EXPECT_EQ(messages_, (std::vector<uint32_t>{0x2000}));
  EXPECT_EQ(ldf32(kObject + 1060), 0.0f);
  // 3 - 0.5 x 2 = 2. The half-way message belongs to the upward branch, so turning down sends
  // nothing before the end.
  spin(3.0f, -0.5f, 2.0f, 4.0f, 0);
  EXPECT_EQ(angle(), 2.0f);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(SpinningTest, SoundStartsOnceAndStopsAtRest) {
  active_->returns(1);
  spin(1.0f, 0.1f, 1.0f, 4.0f, 1);
  EXPECT_EQ(start_->count(), 0u);  // already playing
  // At zero speed an active sound is stopped and the angle stays where it is.
  spin(1.0f, 0.0f, 1.0f, 4.0f, 1);
  EXPECT_EQ(stop_->count(), 1u);
  EXPECT_EQ(stop_->call(0).ecx, kObject + 1196);
  EXPECT_EQ(angle(), 1.0f);
  active_->returns(0);
  spin(1.0f, 0.0f, 1.0f, 4.0f, 1);
  // Nothing is active any more, so the count stays at the one earlier stop.
  EXPECT_EQ(stop_->count(), 1u);
  // Without the moving flag the speed lasts one update.
  spin(1.0f, 0.25f, 1.0f, 4.0f, 1, 0);
  EXPECT_EQ(angle(), 1.25f);
  EXPECT_EQ(ldf32(kObject + 1060), 0.0f);
}

TEST_F(SpinningTest, SetUpReadsTheResourceNode) {
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20);
  auto& slot37 = fake(0x5F0000, "slot37").pops(8);
  st32(kVtable + 4 * 37, 0x5F0000);
  // Return speed 0.5 and forward speed 1.0 are in place beforehand, to show which of them the node
  // replaces.
  put_floats(kObject + 1188, {0.5f, 1.0f});
  st32(kObject + 16, kNode);
  put_floats(kNode + 56, {90.0f, 3.0f, 0.0f, 0.0f});  // maximum, forward speed, -, return 0
  EXPECT_EQ(call_this(SpinningObject_SetUp, kObject), 0);
  EXPECT_EQ(c.g_eax, 2u);
  std::vector<uint32_t> args(attach.call(0).args, attach.call(0).args + 5);
  EXPECT_EQ(args, (std::vector<uint32_t>{0x02000030, 0, 0, 0, 1}));
  EXPECT_EQ(slot37.call(0).args[0], 1u);
  EXPECT_EQ(ldf32(kObject + 1180), 90.0f);
  EXPECT_EQ(ldf32(kObject + 1192), 3.0f);
  EXPECT_EQ(ldf32(kObject + 1188), 0.5f);  // kept: the node's value is 0
  // 90 x 0.01, the maximum times the constant planted by the fixture.
  EXPECT_EQ(ldf32(kObject + 1176), 0.9f);
  EXPECT_EQ(ld32(kObject + 956), 0u);
  // Zeros everywhere: the maximum stays 0 and so does the factor.
  st32(kObject + 16, 0);
  EXPECT_EQ(call_this(SpinningObject_SetUp, kObject), 0);
  // The maximum is cleared before the node is looked at, so the earlier 90 does not survive a
  // set-up without a node; the two speeds are not cleared.
  EXPECT_EQ(ld32(kObject + 1180), 0u);
  EXPECT_EQ(ld32(kObject + 1176), 0u);
  // Without a scene object set-up ends at once with -1.
  st32(kObject + 4, 0);
  EXPECT_EQ(call_this(SpinningObject_SetUp, kObject), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

TEST_F(SpinningTest, Handlers) {
  const uint32_t kList = 0x530000, kData = 0x531000;
  st32(kList + 24, kData);
  // Two elements of two words each; the handlers read the second word of each, 0.75 as the speed
  // and 5 as the mode.
  put_words(kData, {0x48000003u, 0x3F400000u /* 0.75 */, 0x48000000u, 5u});
  EXPECT_EQ(call_this(SpinningObject_OnNotifyList, kObject, 9u, kList), 8);
  EXPECT_EQ(ldf32(kObject + 1060), 0.75f);
  EXPECT_EQ(ld32(kObject + 956), 5u);
  // List or back: the message becomes the mode; back from above zero takes the return speed.
  put_floats(kObject + 1184, {1.0f, 0.5f, 2.0f});
  // The list's 0.75 is stored first and then replaced by the negated return speed, because the
  // back bit is set and the angle, 1.0, is above zero.
  EXPECT_EQ(call_this(SpinningObject_OnNotifyListOrBack, kObject, 2u, kList), 8);
  EXPECT_EQ(ld32(kObject + 956), 2u);
  EXPECT_EQ(ldf32(kObject + 1060), -0.5f);
  // Message 1 lacks the back bit, so the speed from the list stands.
  EXPECT_EQ(call_this(SpinningObject_OnNotifyListOrBack, kObject, 1u, kList), 8);
  EXPECT_EQ(ldf32(kObject + 1060), 0.75f);
  // Mode: bit 0 turns up at the forward speed and sets the moving flag.
  st8(kObject + 1212, 0);
  EXPECT_EQ(call_this(SpinningObject_OnNotifyMode, kObject, 1u, 0u), 8);
  EXPECT_EQ(ldf32(kObject + 1060), 2.0f);
  EXPECT_EQ(ld8(kObject + 1212), 1u);
  st8(kObject + 1212, 0);
  stf32(kObject + 1184, 0.0f);  // at zero the back bit does nothing
  EXPECT_EQ(call_this(SpinningObject_OnNotifyMode, kObject, 2u, 0u), 8);
  EXPECT_EQ(ld8(kObject + 1212), 0u);
  // The speed is still the forward 2.0 from the call before.
  EXPECT_EQ(ldf32(kObject + 1060), 2.0f);
}

}  // namespace spinning_test
