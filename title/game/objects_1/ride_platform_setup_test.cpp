/*
 * Runs the ride platform's setup, its dock variant, two further entries into setup and its frame
 * update on hand-laid guest memory, with the routines they call replaced by recording fakes. The
 * fixture ties one object to a vtable, a scene and a record; the tests adjust these, run the code
 * and read back object fields, scene positions and the arguments the fakes saw. Whether a path
 * follower exists is decided by follower_, which the Ensure fake hands over, so it has to be set
 * before setup runs. The frame update is judged by the order of names in the shared call log.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"

namespace ride_platform_setup_test {

constexpr uint32_t kObj = 0x530000, kVtable = 0x531000, kScene = 0x532000, kRec = 0x533000;
constexpr uint32_t kF = 0x534000, kItem = 0x535000, kAsset = 0x536000;
constexpr uint32_t kChar = 0x537000, kCharScene = 0x538000, kArea = 0x539000, kChild = 0x53A000;
constexpr uint32_t kSlot37 = 0x560000, kSlot125 = 0x560100, kSlot128 = 0x560200;

class RidePlatformSetupTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kVtable + 4 * 37, kSlot37);
    st32(kVtable + 4 * 125, kSlot125);
    st32(kVtable + 4 * 128, kSlot128);
    st32(kObj, kVtable);
    st32(kObj + 4, kScene);
    st32(kObj + 16, kRec);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatMinusOne, -1.0f);
    // Not the true conversion factor: 0.5 keeps the scaling exact and easy to spot, as 6 becomes
    // 3.
    stf32(guest_data::FloatDegreesToRadians, 0.5f);
    stf32(guest_data::GameClock, 4.0f);
    st32(kF + 4, kItem);
    st32(kItem + 8, kAsset);
    st32(kAsset + 72, 6);
    put_floats(kF + 8, {7.0f, 8.0f, 9.0f, 0.0f});
    // The number given to pops is the bytes of stack arguments the callee removes, 4 for each
    // argument; a wrong number would leave the stack pointer off after the call.
    fake(kSlot37, "S37").pops(8);
    fake(guest_addr::GameObject_SnapshotTransform, "Snap");
    fake(guest_addr::CreateModelForObject, "Model").pops(4);
    fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
    fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
    // The follower goes both into the object's field at 1196 and into g_eax, as a caller may read
    // either. With follower_ left at 0, setup runs without a path.
    ensure_ = &fake(guest_addr::RidePlatform_EnsurePathFollower, "Ensure").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) {
          st32(k.ecx + 1196, follower_);
          g.g_eax = follower_;
        });
    // Writes 0, the point's entry in p1_ and 3 to the address in the second argument. An index
    // past the end of p1_ gives 0, the marker for a point without a target.
    params_ = &fake(guest_addr::RidePlatform_GetPointParams, "Params").pops(8).does(
        [this](GuestContext&, const FakeCall& k) {
          uint32_t i = k.args[0];
          put_floats(k.args[1], {0.0f, i < p1_.size() ? p1_[i] : 0.0f, 3.0f});
        });
    set_ = &fake(guest_addr::PathFollower_SetPoint, "Set").pops(4);
    end_ = &fake(guest_addr::PathFollower_AtEnd, "End").returns(0);
  }
  // Clears the record before storing the flags, so a test has to write its other record fields
  // after this call.
  void setup_record(uint32_t flags) {
    guest_fill32(kRec, 0, 40);
    st32(kRec + 36, flags);
  }
  uint32_t follower_ = 0;
  std::vector<float> p1_;
  FakeGuestFunction *ensure_, *params_, *set_, *end_;
};

TEST_F(RidePlatformSetupTest, AllMarkerRecordKeepsTheDefaults) {
  setup_record(0);
  st32(kRec + 80, 0x1AF00077u);
  put_floats(kObj + 1024, {1, 2, 3, 4});
  st32(kObj + 1256, 0);
  c.g_ebx = 0x55;
  c.g_esi = 0x66;
  c.g_ebp = 0x77;
  EXPECT_EQ(call_this(RidePlatform_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(c.g_ebx, 0x55u);
  EXPECT_EQ(c.g_esi, 0x66u);
  EXPECT_EQ(c.g_ebp, 0x77u);
  EXPECT_EQ(ldf32(kObj + 1184), 0.0f);
  // The record holds 0 at offset 72, and the default 0.02 takes its place; the next test's 0.3 is
  // kept as given.
  EXPECT_EQ(ldf32(kObj + 1204), 0.02f);
  EXPECT_EQ(ldf32(kObj + 1200), 1.0f);
  EXPECT_EQ(ld32(kObj + 1280), 0x1AF00077u);
  EXPECT_EQ(ld32(kObj + 1296), 0xFFFFFFFFu);
  EXPECT_EQ(floats_at(kObj + 1260, 4), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(ld32(kObj + 1252), 0u);
}

TEST_F(RidePlatformSetupTest, ParametersAndTheTurnTargetScaling) {
  setup_record(0x800);
  // These floats fill offsets 56 to 72. The 6.0 at 68 is the turn target, stored as 6 x 0.5 = 3 in
  // both 1208 and 1212.
  put_floats(kRec + 56, {2.0f, 1.5f, 2.5f, 6.0f, 0.3f});
  st32(kRec + 76, 0x0302);
  call_this(RidePlatform_Setup, kObj);
  EXPECT_EQ(ldf32(kObj + 1184), 2.0f);
  EXPECT_EQ(ldf32(kObj + 1208), 3.0f);
  EXPECT_EQ(ldf32(kObj + 1212), 3.0f);
  EXPECT_EQ(floats_at(kObj + 1216, 2), (std::vector<float>{1.5f, 4.0f}));
  EXPECT_EQ(ldf32(kObj + 1232), 1.5f);
  EXPECT_EQ(ldf32(kObj + 1236), 2.5f);
  EXPECT_EQ(ldf32(kObj + 1204), 0.3f);
  EXPECT_EQ(ld32(kObj + 1244), 0x0302u);
  EXPECT_EQ(ld32(kObj + 1252), 1u);
  // A target of exactly -1 is stored unscaled.
  stf32(kRec + 68, -1.0f);
  // If the marker were scaled it would come out as -0.5.
  call_this(RidePlatform_Setup, kObj);
  EXPECT_EQ(ldf32(kObj + 1208), -1.0f);
  EXPECT_EQ(ldf32(kObj + 1212), -1.0f);
}

TEST_F(RidePlatformSetupTest, FollowerPointParametersAndTheSavedFarEnd) {
  follower_ = kF;
  setup_record(0);
  // The search for parameters starts at the follower's point 3 and walks down to 0, which makes
  // four calls.
  st32(kF + 52, 3);
  p1_ = {0.75f, 0.0f, 0.0f, 0.0f};
  st32(kObj + 1256, 1);
  call_this(RidePlatform_Setup, kObj);
  EXPECT_EQ(set_->calls()[0].args[0], 5u);  // the last point
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{7.0f, 8.0f, 9.0f, 0.0f}));
  EXPECT_EQ(ld32(kObj + 1280), 0x1AF00001u);
  EXPECT_EQ(ld32(kObj + 1252), 0u);
  // Points 3, 2, 1 carry the marker; point 0 gives the target.
  ASSERT_EQ(params_->calls().size(), 4u);
  EXPECT_EQ(params_->calls()[3].args[0], 0u);
  // A target from a point is stored as it is; with the degree factor it would be 0.375.
  EXPECT_EQ(ldf32(kObj + 1208), 0.75f);
  EXPECT_EQ(ldf32(kObj + 1212), 0.75f);
  EXPECT_EQ(ldf32(kObj + 1236), 3.0f);
  EXPECT_EQ(floats_at(kObj + 1024, 4), (std::vector<float>{7.0f, 8.0f, 9.0f, 0.0f}));
  // With the keep bit the follower stays where it was placed.
  setup_record(0x4);
  set_->calls();
  // The list of calls carries on across setups, so an unchanged count shows that the second setup
  // placed no point.
  size_t before = set_->calls().size();
  call_this(RidePlatform_Setup, kObj);
  EXPECT_EQ(set_->calls().size(), before);
}

TEST_F(RidePlatformSetupTest, StartAtTheRiderPicksTheDirection) {
  follower_ = kF;
  setup_record(0x800);
  st32(kObj + 1256, 0);
  st32(guest_data::ActiveCharacter, kChar);
  st32(kChar + 4, kCharScene);
  // Point 0 away from the end gives direction argument 1; the second run, with point 4 and the end
  // reported, gives 0.
  auto& find = fake(guest_addr::PathFollower_FindPointForPosition, "Find").pops(4).returns(0);
  auto& dir = fake(guest_addr::PathFollower_SetDirectionByLimit, "Dir").pops(4);
  call_this(RidePlatform_Setup, kObj);
  EXPECT_EQ(find.calls()[0].ecx, kF);
  EXPECT_EQ(find.calls()[0].args[0], kCharScene + 200);
  EXPECT_EQ(dir.calls()[0].args[0], 1u);
  find.returns(4);
  end_->returns(1);
  // The values set here differ from the expected ones, and the follower fakes do not write these
  // fields, so the 4 and the 255 must come from setup itself. 255 is -1 as a signed byte.
  st16(kF + 56, 0);
  st8(kF + 59, 1);
  call_this(RidePlatform_Setup, kObj);
  EXPECT_EQ(dir.calls()[1].args[0], 0u);
  EXPECT_EQ(ld16(kF + 56), 4u);
  EXPECT_EQ(ld8(kF + 59), 255u);
}

TEST_F(RidePlatformSetupTest, SecondAndThirdEntriesUseTheCallersFrame) {
  setup_record(0);
  // These entries expect the caller's registers to be on the stack already, so the frame is laid
  // out by hand. Taking off EBX and the return address moves ESP up by 8; the second entry also
  // takes off EBP, which makes 12.
  c.push(0xDEAD);   // return address
  c.push(0x5151);   // the caller's EBX
  c.g_ebx = 0;
  c.g_ebp = 0x7272;
  c.g_ecx = kObj;
  uint32_t esp = c.g_esp;
  RidePlatform_Setup_Entry41446();
  EXPECT_EQ(c.g_esp, esp + 8);
  EXPECT_EQ(c.g_ebx, 0x5151u);
  EXPECT_EQ(c.g_ebp, 0x7272u);
  c.push(0xDEAD);
  c.push(0x5151);
  c.push(0x6161);   // the caller's EBP
  c.g_ecx = kObj;
  esp = c.g_esp;
  RidePlatform_Setup_Entry41447();
  EXPECT_EQ(c.g_esp, esp + 12);
  EXPECT_EQ(c.g_ebp, 0x6161u);
}

TEST_F(RidePlatformSetupTest, SetupAtDockUsesTheAreasDockChild) {
  setup_record(0);
  auto& area = fake(guest_addr::FindSmallObjectAtCharacter, "Area").returns(0);
  auto& child = fake(guest_addr::RegisteredObject_GetResourceChild, "Child").pops(4).returns(kChild);
  // The child supplies three floats; the fourth one in the scene is written as 0 and replaces the
  // earlier 5.
  put_floats(kChild + 4, {11.0f, 12.0f, 13.0f});
  put_floats(kObj + 1024, {1, 2, 3, 4});
  put_floats(kScene + 200, {5, 5, 5, 5});
  EXPECT_EQ(call_this(RidePlatform_SetupAtDock, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(area.calls()[0].args[0], 1u);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{5, 5, 5, 5}));
  area.returns(kArea);
  // The two area values differ only in their low byte: 0x3B leads to child 7 and 0x5B to child 6.
  st32(kArea + 220, 0x0100003B);
  call_this(RidePlatform_SetupAtDock, kObj);
  EXPECT_EQ(child.calls()[0].args[0], 7u);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{11.0f, 12.0f, 13.0f, 0.0f}));
  st32(kArea + 220, 0x0100005B);
  call_this(RidePlatform_SetupAtDock, kObj);
  EXPECT_EQ(child.calls()[1].args[0], 6u);
}

TEST_F(RidePlatformSetupTest, FrameUpdateStepsOnlyWhenNotReady) {
  fake(guest_addr::Object_ClearModelSlotA, "A");
  fake(guest_addr::Object_ClearModelSlotB, "B");
  auto& tick = fake(guest_addr::CountdownTimer_TickRunning, "Tick").returns(0);
  fake(kSlot125, "Step");
  fake(guest_addr::RidePlatform_UpdateRotation, "Turn");
  fake(kSlot128, "Riders");
  fake(guest_addr::TimedObject_MoveAndCarry, "Carry");
  auto& children = fake(guest_addr::RidePlatform_CarryChildren, "Children").pops(4);
  st32(kObj + 1252, 0);
  size_t mark = call_log().size();
  EXPECT_EQ(call_this(RidePlatform_FrameUpdate, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  std::vector<std::string> log(call_log().begin() + mark, call_log().end());
  EXPECT_EQ(log, (std::vector<std::string>{"Snap", "A", "B", "Tick", "Step", "Turn", "Riders", "Carry", "Children"}));
  EXPECT_EQ(tick.calls()[0].ecx, kObj + 1188);
  EXPECT_EQ(children.calls()[0].args[0], 0u);
  // A timer result of 1 leaves out Step alone; the rotation still runs.
  tick.returns(1);
  mark = call_log().size();
  call_this(RidePlatform_FrameUpdate, kObj);
  log.assign(call_log().begin() + mark, call_log().end());
  EXPECT_EQ(log, (std::vector<std::string>{"Snap", "A", "B", "Tick", "Turn", "Riders", "Carry", "Children"}));
  // A nonzero value at 1252 leaves out the timer, the step and the rotation, while riders and
  // children are still carried.
  st32(kObj + 1252, 1);
  mark = call_log().size();
  call_this(RidePlatform_FrameUpdate, kObj);
  log.assign(call_log().begin() + mark, call_log().end());
  EXPECT_EQ(log, (std::vector<std::string>{"Snap", "A", "B", "Riders", "Carry", "Children"}));
}

}  // namespace ride_platform_setup_test
