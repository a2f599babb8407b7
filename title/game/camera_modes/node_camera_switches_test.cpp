/*
 * Runs the two volume-node camera switches against guest memory laid out by the fixture, with the
 * engine calls replaced by fakes that record their arguments. The fakes also carry state: the push
 * fake stores the new camera as the owner's current one, which the start method reads back before
 * it sets the path. The tests check the order of calls, the arguments passed and the node flags
 * left behind. Node flags and recorded calls must be reset between runs in one test, or a later
 * check would see the earlier run.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/camera_modes/camera.h"
#include "title/game/character_base/character_object.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"

namespace node_camera_switches_test {

// Guest addresses for the objects, spaced so that the fields written here do not overlap.
constexpr uint32_t kNode = 0x500000;
constexpr uint32_t kNodeVtable = 0x501000;
constexpr uint32_t kCamVtable = 0x502000;
constexpr uint32_t kSlots = 0x503000;
constexpr uint32_t kOwner = 0x510000;
constexpr uint32_t kCurrent = 0x520000;
constexpr uint32_t kNew = 0x530000;
constexpr uint32_t kChar = 0x540000;
constexpr uint32_t kCharScene = 0x541000;

// Sets up a node that is ready to start a path camera over a current camera of type 5; each test
// then changes just the fields it is about.
class NodeCameraSwitchesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_floats(guest_data::FloatHundredth, {0.01f});
    // Gives each virtual slot its own fake address, 16 bytes apart. The 40 node slots take 0x280
    // bytes, so they end well before the camera slots at offset 0x800.
    for (uint32_t n = 0; n < 40; ++n) {
      st32(kNodeVtable + 4 * n, kSlots + 16 * n);
      st32(kCamVtable + 4 * n, kSlots + 0x800 + 16 * n);
    }
    put_object(kNode, kNodeVtable);
    put_object(kNew, kCamVtable);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + CameraOwner::kCurrent, kCurrent);
    st32(kCurrent + Camera::kType, 5);
    st32(kNode + CameraSwitchNode::kFlags, 0x1000);
    st32(kNode + CameraSwitchNode::kEvent, 0x4100008A);
    st32(kNode + CameraSwitchNode::kPath, 0x0B000099);
    put_floats(kNode + CameraSwitchNode::kRange, {3.0f});
    // The low four bits are set so that the check can tell the one cleared bit from those that
    // must survive.
    st32(kNode + CameraSwitchNode::kNodeFlags, 0x0F);
    factory_ = &fake(guest_addr::CameraFactory, "Factory").returns(kNew);
    // Slot 32 of the camera table; the fake pops 8 bytes for its two stack arguments, the node and
    // 0.
    target_ = &fake(kSlots + 0x800 + 16 * 32, "SetTarget").pops(8).returns(1);
    take_over_ = &fake(kSlots + 0x800 + 16 * 35, "TakeOver").pops(4);
    // Must update the owner as a push does, because the method sets the path on the camera it
    // reads back from there.
    push_ = &fake(guest_addr::CameraOwner_PushCamera, "Push").pops(8).does(
        [](GuestContext& g, const FakeCall& k) { st32(g.g_ecx + CameraOwner::kCurrent, k.args[0]); });
    // Writes four different values, so a swapped or missing component would show in the side
    // test's arguments.
    eye_ = &fake(guest_addr::Camera_GetVector644, "GetEye").pops(4).does([](GuestContext& g, const FakeCall& k) {
      GuestVec4{k.args[0]}.store({1, 2, 3, 4});
      g.g_eax = k.args[0];
    });
    // Takes the vector by value, four words or 16 bytes, and by default answers nonzero, which
    // toggles the reversed bit.
    side_ = &fake(kSlots + 16 * 20, "SideOf").pops(16).returns(1);
    path_ = &fake(guest_addr::CameraType7_SetPath, "SetPath").pops(16).returns(2);
  }
  // Runs the start and checks what holds on every path: no stack arguments popped, 4 in eax, and
  // node flags 0x0F turned into 0x87 by clearing 0x08 and setting 0x80.
  void start() {
    EXPECT_EQ(call_this(VolumeNode_StartPathCamera, kNode), 0);
    EXPECT_EQ(c.g_eax, 4u);
    EXPECT_EQ(ld32(kNode + CameraSwitchNode::kNodeFlags), 0x87u);
  }
  FakeGuestFunction *factory_, *target_, *take_over_, *push_, *eye_, *side_, *path_;
};

// Follows a full start with a current camera and a side test, and checks that the eye is asked of
// the new camera, not of the one it replaced.
TEST_F(NodeCameraSwitchesTest, StartBuildsAPathCameraOverTheCurrentOne) {
  start();
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Factory", "SetTarget", "TakeOver", "Push", "GetEye", "SideOf",
                                                   "SetPath"}));
  EXPECT_EQ(factory_->call(0).args[0], 7u);
  EXPECT_EQ(target_->call(0).args[0], kNode);
  EXPECT_EQ(target_->call(0).args[1], 0u);
  EXPECT_EQ(ld32(kNew + Camera::kPreviousType), 5u);
  EXPECT_EQ(take_over_->call(0).args[0], kCurrent);
  EXPECT_EQ(push_->call(0).args[0], kNew);
  EXPECT_EQ(push_->call(0).args[1], 0u);
  EXPECT_EQ(eye_->call(0).ecx, kNew);
  EXPECT_EQ(side_->call(0).ecx, kNode);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(side_->call(0).arg_f32(i), 1.0f + i);
  EXPECT_EQ(path_->call(0).ecx, kNew);
  EXPECT_EQ(path_->call(0).args[0], 0x0B000099u);
  EXPECT_EQ(path_->call(0).arg_f32(1), 1.0f);
  EXPECT_EQ(path_->call(0).arg_f32(2), 3.0f);
  EXPECT_EQ(path_->call(0).args[3], 0x9000u);  // the side answer toggles bit 15 of a copy
  EXPECT_EQ(ld32(kNode + CameraSwitchNode::kFlags), 0x1000u);
}

// Covers two starts in a row: one with no current camera, no side test and a range that is too
// short, then one where the side test answers 0.
TEST_F(NodeCameraSwitchesTest, StartOptionsAndDefaults) {
  // Without a side test the flags pass unchanged; a short range becomes 7.
  st32(kNode + CameraSwitchNode::kFlags, 0xD000);
  put_floats(kNode + CameraSwitchNode::kRange, {0.001f});
  // With no current camera TakeOver drops out of the call log and the previous type falls back to
  // 1.
  st32(kOwner + CameraOwner::kCurrent, 0);
  start();
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Factory", "SetTarget", "Push", "SetPath"}));
  EXPECT_EQ(ld32(kNew + Camera::kPreviousType), 1u);
  EXPECT_EQ(path_->call(0).args[3], 0xD000u);
  EXPECT_EQ(path_->call(0).arg_f32(2), 7.0f);
  // The side test answering 0 keeps bit 15.
  st32(kNode + CameraSwitchNode::kFlags, 0x9000);
  // The first start left 0x87, which would satisfy the check in start() even if the node were not
  // marked again.
  st32(kNode + CameraSwitchNode::kNodeFlags, 0x0F);
  side_->returns(0);
  // Drops the first start's record so that call(0) below is the second start's.
  path_->clear();
  start();
  EXPECT_EQ(path_->call(0).args[3], 0x9000u);
}

// Breaks one condition per row and expects no push and no path, while start() still checks the
// mark and the answer.
TEST_F(NodeCameraSwitchesTest, StartDoesNothingButMarkTheNode) {
  struct Row {
    uint32_t state, flags, event, camera;
  };
  // In turn: the blocking state 15, the start flag missing, an event off by one, and a factory
  // that returns no camera.
  for (Row r : {Row{15, 0x1000, 0x4100008A, kNew}, Row{3, 0x0000, 0x4100008A, kNew}, Row{3, 0x1000, 0x4100008B, kNew},
                Row{3, 0x1000, 0x4100008A, 0}}) {
    st32(guest_data::ActiveCharacter, kChar);
    st32(kChar + CharacterObject::kState, r.state);
    st32(kNode + CameraSwitchNode::kFlags, r.flags);
    st32(kNode + CameraSwitchNode::kEvent, r.event);
    st32(kNode + CameraSwitchNode::kNodeFlags, 0x0F);
    factory_->returns(r.camera);
    // The fakes count across rows, so the records are emptied before each run.
    clear_calls();
    start();
    EXPECT_EQ(push_->count(), 0u);
    EXPECT_EQ(path_->count(), 0u);
  }
}

// Checks the type chosen from the character's kind, and that nothing is created when the type
// already matches or the node lacks the flag.
TEST_F(NodeCameraSwitchesTest, SelectCharacterCamera) {
  auto& create = fake(guest_addr::CameraCreateByType, "CreateByType").returns(1);
  st32(guest_data::ActiveCharacter, kChar);
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  struct Row {
    uint32_t flags, kind, current_type;
    int want_type;  // -1: nothing created
  };
  // Kind 6 wants type 11 and the other kinds used here want type 1; rows three and four already
  // have that type, and the last has flag 0x2000 clear.
  for (Row r : {Row{0x2000, 6, 5, 11}, Row{0x2000, 2, 5, 1}, Row{0x2000, 6, 11, -1}, Row{0x2000, 1, 1, -1},
                Row{0x0000, 2, 5, -1}}) {
    st32(kNode + CameraSwitchNode::kFlags, r.flags);
    st32(kChar + CharacterObject::kKind, r.kind);
    st32(kCurrent + Camera::kType, r.current_type);
    // Here bit 0x10 is the pending one: 0x1F loses it and gains 0x80, giving 0x8F, while 0x08
    // stays set.
    st32(kNode + CameraSwitchNode::kNodeFlags, 0x1F);
    create.clear();
    EXPECT_EQ(call_this(VolumeNode_SelectCharacterCamera, kNode), 0);
    EXPECT_EQ(c.g_eax, 4u);
    EXPECT_EQ(ld32(kNode + CameraSwitchNode::kNodeFlags), 0x8Fu);
    if (r.want_type < 0) {
      EXPECT_EQ(create.count(), 0u);
    } else {
      ASSERT_EQ(create.count(), 1u);
      const FakeCall& k = create.call(0);
      EXPECT_EQ(k.args[0], static_cast<uint32_t>(r.want_type));
      EXPECT_EQ(k.args[1], 2u);
      EXPECT_EQ(k.args[2], kCharScene);
      EXPECT_EQ(k.args[3], r.kind);
      EXPECT_EQ(k.args[4], 0u);
    }
  }
}

}  // namespace node_camera_switches_test
