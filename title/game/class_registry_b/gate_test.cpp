/*
 * Checks how the gate picks its model and message from a setup record, and how its timer, ride-end
 * and rider-placement routines change shared state. Set-up reads the mode and flag bits from the
 * record, weighs the progress count and a progress flag, and attaches an open or closed item; a
 * later refresh swaps that item once the count has changed. The count, flag and attach fakes are
 * kept in fixture members so that a test can alter an answer between two calls. The ride tests
 * cover the fields at +588, +1072, +1096 and +1108 that message handling and the frame step also
 * use.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"

namespace gate_test {

constexpr uint32_t kGate = 0x500000;
constexpr uint32_t kScene = 0x510000;
// The record here hangs off the gate at +16 and holds its set-up words. The object at +328 of the
// character's scene object, which the frame tests call kRecord, is kModel in these tests.
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kCharacter = 0x530000;
constexpr uint32_t kCharScene = 0x540000;
constexpr uint32_t kModel = 0x550000;
constexpr uint32_t kOwner = 0x560000;
constexpr uint32_t kCamera = 0x570000;

// Links the objects and installs the three fakes that decide between open and closed. The defaults
// are a count of 0 and a flag value of 1, so a test only needs to state what differs.
class GateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kGate + 4, kScene);
    st32(kGate + 16, kRecord);
    st32(guest_data::ActiveCharacter, kCharacter);
    st32(kCharacter + 4, kCharScene);
    st32(kCharScene + 328, kModel);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCamera);
    fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
    count_ = &fake(guest_addr::GameProgress_GetByte86, "Count").returns(0);
    // The flag's value goes back through the pointer in the second argument, while EAX carries a
    // separate answer of 1. The lambda reads flag_value_ when it is called, so changing the member
    // affects the next call.
    flag_ = &fake(guest_addr::TestProgressFlag, "Test").pops(8).does([this](GuestContext& g, const FakeCall& k) {
      st32(k.args[1], flag_value_);
      g.g_eax = 1;
    });
    attach_ = &fake(guest_addr::LinkFlagObjectB_AttachModelVariant, "Attach").pops(8);
  }
  FakeGuestFunction* count_ = nullptr;
  FakeGuestFunction* flag_ = nullptr;
  FakeGuestFunction* attach_ = nullptr;
  uint32_t flag_value_ = 1;
};

TEST_F(GateTest, ModeTwoOpensAtFortyOnTheNextRefresh) {
  // Six words starting at +36: the first holds flag bits and the sixth, at +56, the mode. Here no
  // flag is set and the mode is 2.
  put_words(kRecord + 36, {0, 0, 0, 0, 0, 2});
  // One below the threshold: 39 attaches the closed item 0x0400020A, and 40 further down brings in
  // the open one, 0x04000209.
  count_->returns(39);
  EXPECT_EQ(call_this(LinkFlagObjectB_SetUp, kGate), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(flag_->call(0).args[0], 0x440000DBu);
  EXPECT_EQ(flag_->call(0).args[1], guest_data::GateCountFlag);
  EXPECT_EQ(attach_->call(0).args[0], 0x01000161u);
  EXPECT_EQ(attach_->call(0).args[1], 0x0400020Au);
  EXPECT_EQ(ld32(kGate + 1024), 0x2800042Bu);
  EXPECT_EQ(ld32(kGate + 1084), 0xFFFFFFFFu);
  EXPECT_EQ(ld8(kGate + 1060), 1u);
  // The count reaches 40: the closed item is swapped for the open one.
  count_->returns(40);
  constexpr uint32_t kItem = 0x580000;
  auto& find = fake(guest_addr::SceneObject_FindAttachmentByKey, "Find").pops(4).returns(kItem);
  // Refresh has to find the closed item recorded at +1088. It looks that item up by key, sets bit
  // 0x10 in its byte at +16 and zeroes the field before attaching the new variant.
  st32(kGate + 1088, kItem);
  call_this(LinkFlagObjectB_RefreshGate, kGate);
  EXPECT_EQ(find.call(0).args[0], 0x0400020Au);
  EXPECT_EQ(ld8(kItem + 16) & 0x10u, 0x10u);
  EXPECT_EQ(ld32(kGate + 1088), 0u);
  EXPECT_EQ(attach_->calls().back().args[1], 0x04000209u);
  EXPECT_EQ(ld32(kGate + 1024), 0x2800010Eu);
  // The count just used is remembered, which is how the next refresh can tell that nothing has
  // changed and leave the item alone.
  EXPECT_EQ(ld32(kGate + 1076), 40u);
  // Unchanged count and flag: nothing.
  clear_calls();
  call_this(LinkFlagObjectB_RefreshGate, kGate);
  EXPECT_EQ(find.count(), 0u);
}

TEST_F(GateTest, WaivedCountNeedsTheProgressFlag) {
  // Bit 8 in the flag word waives the count in mode 3. The count stays at 0 throughout, so the
  // change from the closed to the open item comes from the progress flag alone.
  put_words(kRecord + 36, {8, 0, 0, 0, 0, 3});
  flag_value_ = 0;
  call_this(LinkFlagObjectB_SetUp, kGate);
  EXPECT_EQ(attach_->call(0).args[1], 0x04000208u);
  EXPECT_EQ(ld32(kGate + 1024), 0x2800042Cu);
  flag_value_ = 1;
  call_this(LinkFlagObjectB_SetUp, kGate);
  EXPECT_EQ(attach_->call(1).args[1], 0x04000207u);
  EXPECT_EQ(ld32(kGate + 1024), 0x28000110u);
}

TEST_F(GateTest, ModeZeroWithShutFlagStaysClosed) {
  // Bit 4 keeps a mode 0 gate closed even at a count of 200. Clearing that word later, with the
  // same count, gives the open item 0x04000111.
  put_words(kRecord + 36, {4, 0, 0, 0, 0, 0});
  st32(kCharacter + 1352, 1);
  count_->returns(200);
  fake(guest_addr::ResourceNode_FindTypeRecord, "Type").returns(0);
  call_this(LinkFlagObjectB_SetUp, kGate);
  EXPECT_EQ(attach_->call(0).args[0], 0x01000000u);
  EXPECT_EQ(attach_->call(0).args[1], 0x04000126u);
  EXPECT_EQ(ldf32(kGate + 1032), 1.5f);
  EXPECT_EQ(ld32(kGate + 1024), 0x28000000u);
  // Without the shut flag the count opens it.
  st32(kRecord + 36, 0);
  call_this(LinkFlagObjectB_SetUp, kGate);
  EXPECT_EQ(attach_->call(1).args[1], 0x04000111u);
}

TEST_F(GateTest, TimersAndPoll) {
  stf32(guest_data::Float_2F0790, 60.0f);
  stf32(kGate + 1040, 2.0f);
  call_this(LinkFlagObjectB_StartTimerB, kGate);
  // The gate's 2.0 at +1040 is multiplied by the 60.0 constant, and the product 120 goes into both
  // +56 and +60 of the progress record.
  EXPECT_EQ(ldf32(guest_data::GameProgressRecord + 56), 120.0f);
  EXPECT_EQ(ldf32(guest_data::GameProgressRecord + 60), 120.0f);
  EXPECT_EQ(ld32(guest_data::GameProgressRecord + 40), 0x2000u);
  EXPECT_EQ(ld8(kGate + 1020), 1u);
  constexpr uint32_t kPads = 0x590000;
  st32(guest_data::PadManagerObject, kPads);
  st8(guest_data::ActivePadIndex, 2);
  // Pad words start at +68 and are four bytes each, so active pad 2 is read at 68 + 2 x 4 = 76.
  st32(kPads + 68 + 8, 0x1000);
  stf32(guest_data::GameProgressRecord + 48, 0.0f);
  call_this(LinkFlagObjectB_PollTimerButton, kGate);
  EXPECT_EQ(ld8(kGate + 1021), 0u);
  // The 0x2000 set by StartTimerB survives and the poll adds 0x0800, giving 0x2800. That depends
  // on the two calls running in this order.
  EXPECT_EQ(ld32(guest_data::GameProgressRecord + 40), 0x2800u);
  EXPECT_EQ(ldf32(guest_data::GameProgressRecord + 44), 900.0f);
  EXPECT_EQ(ld8(kGate + 1020), 0u);
  st32(kPads + 68 + 8, 0);
  // With no button held and 3.0 at +48, the same poll sets both gate bytes back to 1.
  stf32(guest_data::GameProgressRecord + 48, 3.0f);
  call_this(LinkFlagObjectB_PollTimerButton, kGate);
  EXPECT_EQ(ld8(kGate + 1020), 1u);
  EXPECT_EQ(ld8(kGate + 1021), 1u);
}

// Begins from the state the ride message leaves, +588 and bit 0 of +1072, and expects both
// cleared. The Update tests fake this routine, so its effects are checked here, including
// RiderActive going to 1.
TEST_F(GateTest, EndRideRestoresTheRider) {
  stf32(guest_data::FloatFive, 5.0f);
  st32(kCharacter + 1352, 6);
  stf32(kCharScene + 204, 12.0f);
  st8(kModel + 8, 0xFF);
  st32(kCamera + 904, 0x200004);
  st32(kGate + 588, 0x16000004);
  st32(kGate + 1072, 1);
  call_this(LinkFlagObjectB_EndRide, kGate);
  // Only 0x200000 is removed from the camera's flags; the 4 beside it has to stay.
  EXPECT_EQ(ld32(kCamera + 904), 4u);
  EXPECT_EQ(ld32(kGate + 1072), 0u);
  EXPECT_EQ(ld8(kModel + 8), 0xFCu);
  EXPECT_EQ(ld8(guest_data::RiderActive), 1u);
  // The rider's height, y at +204, less the constant five: 12 - 5 = 7.
  EXPECT_EQ(ldf32(kGate + 1096), 7.0f);
  EXPECT_EQ(ld32(kGate + 588), 0u);
}

TEST_F(GateTest, PlaceRiderSeatsTheKindSixCharacter) {
  constexpr uint32_t kModelVtable = 0x5A0000, kCharVtable = 0x5B0000, kCamVtable = 0x5C0000;
  put_object(kModel, kModelVtable);
  put_object(kCharacter, kCharVtable);
  put_object(kCamera, kCamVtable);
  // Repeats the fixture's link after put_object, so that it holds whatever that helper does to the
  // character's memory.
  st32(kCharacter + 4, kCharScene);
  st32(kModelVtable + 4 * 20, 0x600000);
  st32(kModelVtable + 4 * 15, 0x600100);
  st32(kCharVtable + 4 * 126, 0x600200);
  st32(kCamVtable + 4 * 16, 0x600300);
  std::vector<float> seen;
  fake(0x600000, "ModelPosition").pops(4).does([&](GuestContext&, const FakeCall& k) { seen = floats_at(k.args[0], 4); });
  fake(0x600100, "ModelVelocity").pops(4);
  auto& ctl = fake(0x600200, "Control").pops(4);
  fake(0x600300, "CameraSlot16");
  auto& rot = fake(guest_addr::CharacterD_SetPartRotations, "Rotations").pops(8);
  auto& cam = fake(guest_addr::CameraCreateByType, "Camera");
  st32(kCharacter + 1352, 6);
  put_floats(kScene + 200, {1, 10, 3, 0});
  // The 99 shows that the stored y offset is overwritten and not added. It becomes -3, so the seat
  // is (1 + 0.5, 10 - 3, 3, 0) = (1.5, 7, 3, 0), which is both stored in the scene object and
  // passed to the model.
  put_floats(kGate + 1092, {0.5f, 99, 0, 0});
  call_this(LinkFlagObjectB_PlaceRider, kGate);
  EXPECT_EQ(rot.call(0).args[0], kScene + 216);
  EXPECT_EQ(ldf32(kGate + 1096), -3.0f);
  EXPECT_EQ(floats_at(kCharScene + 200, 4), (std::vector<float>{1.5f, 7, 3, 0}));
  EXPECT_EQ(seen, (std::vector<float>{1.5f, 7, 3, 0}));
  EXPECT_EQ(ctl.call(0).args[0], 1u);
  EXPECT_EQ(cam.call(0).args[0], 0x11u);
  EXPECT_EQ(cam.call(0).args[1], 1u);
  EXPECT_EQ(ld32(kCamera + 904) & 4u, 4u);
  EXPECT_EQ(ld8(kGate + 1108), 1u);
  st32(kCharacter + 1352, 2);
  clear_calls();
  call_this(LinkFlagObjectB_PlaceRider, kGate);
  // For kind 2 the routine must do nothing, and an empty log covers every fake at once; the log
  // was cleared just before, so calls from the seated case do not count.
  EXPECT_TRUE(call_log().empty());
}

}  // namespace gate_test
