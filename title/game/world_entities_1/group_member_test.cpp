/*
 * Checks a group member's initialisation and its per-frame update with the surrounding guest
 * routines faked. Two fixtures build on the shared world entity fixture: one prepares a
 * configuration block, the other a jump table that leads each state to a chosen handler. Most
 * expectations compare the log of faked calls, so they fix the order of steps as well as their
 * presence. Memory is set and read by raw offset: +956 is the behaviour state, +588 the event, and
 * +1236 to +1239 are the status, selected, sent-off and gone bytes.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_1/world_entity_fixture.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_world_entities_1.h"

namespace group_member_test {

using world_entity_fixture::kEnt;
using world_entity_fixture::kScene;

constexpr uint32_t kConfig = 0x580000;
constexpr uint32_t kPathRec = 0x590000;
constexpr uint32_t kParams = 0x5A0000;
constexpr uint32_t kElsewhere = 0x5B0000;
// The handler offsets in the order of the constants beside WorldEntity_UpdateMember; index 1 is
// the common end.
constexpr uint32_t kBodies[8] = {0x28, 0x39, 0x78, 0x81, 0xAE, 0x178, 0x184, 0x193};

class InitFromGroupTest : public world_entity_fixture::WorldEntityTest {
 protected:
  void SetUp() override {
    WorldEntityTest::SetUp();
    put_floats(guest_data::FloatTwoPi, {6.2831855f});
    // The block has the layout that the group keeps from +1224: +8 is the record id with its word,
    // +36 the speed per frame and +52 the marker mask.
    put_words(kConfig + 8, {0x0D000010, 0x22});
    put_floats(kConfig + 36, {1.25f});
    put_words(kConfig + 52, {0x200});
    refb_ = &fake(guest_addr::AssetRefB_Create, "RefB").returns(kPathRec);
    sel_ = &fake(guest_addr::GameObject_SetSlotFromFlag, "Slot").pops(4).returns(1);
    ensure_ = &fake(guest_addr::GameObject_EnsureAttachment, "Ensure").pops(16);
    copy_ = &fake(guest_addr::GameObject_CopyParamColour, "Copy").pops(12);
    fake(guest_addr::Random_Float, "Random").returns_st0(0.5);
    // Writes a different point on each pick, (1, 2, 3) and then (2, 3, 4), so a test can tell
    // which one became the position and which the target.
    pick_ = &fake(guest_addr::WorldEntity_PickRandomTargetPoint, "Pick").does([this](GuestContext&, const FakeCall&) {
      float n = static_cast<float>(pick_->count());
      put_floats(kEnt + 740, {n, n + 1, n + 2, 1.0f});
    });
    start_ = &fake(guest_addr::WorldEntity_StartAnim25, "Start25").pops(8);
    fake(guest_addr::GameObject_HighlightAttachment, "Highlight");
  }
  FakeGuestFunction *refb_ = nullptr, *sel_ = nullptr, *ensure_ = nullptr, *copy_ = nullptr, *pick_ = nullptr,
                    *start_ = nullptr;
};

TEST_F(InitFromGroupTest, ActiveMemberStartsRoaming) {
  // Set beforehand so that the expected 0 shows the flag being cleared and not merely left alone.
  st8(kEnt + 1237, 1);
  // The 3 is a remaining count as the group would pass it; any non-zero low byte means active. The
  // result 12 is the size of the three arguments taken off the stack.
  EXPECT_EQ(call_this(WorldEntity_InitFromGroup, kEnt, kConfig, 3u, kParams), 12);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"RefB", "Slot", "Ensure", "Copy", "Random", "Pick", "Pick", "Start25",
                                                  "Highlight"}));
  EXPECT_EQ(ld32(kEnt + 1228), kConfig);
  EXPECT_EQ(refb_->call(0).args[0], 0x0D000010u);
  EXPECT_EQ(refb_->call(0).args[1], 0x22u);
  EXPECT_EQ(ld32(kEnt + 1020), kPathRec);
  EXPECT_EQ(sel_->call(0).args[0], 0x200u);
  EXPECT_EQ(ensure_->call(0).args[0], 4u);
  EXPECT_EQ(ensure_->call(0).args[2], 0x0200005Fu);
  EXPECT_EQ(ensure_->call(0).args[3], 0x0100000Du);
  EXPECT_EQ(ldf32(kEnt + 1200), 1.25f);
  EXPECT_EQ(copy_->call(0).args[0], kParams);
  EXPECT_EQ(copy_->call(0).args[1], kEnt + 1024);
  EXPECT_EQ(copy_->call(0).args[2], kEnt);
  EXPECT_EQ(ld8(kEnt + 1236), 1u);
  EXPECT_EQ(ld8(kEnt + 1237), 0u);
  // Half of two pi, from the faked random value 0.5.
  EXPECT_EQ(ldf32(kEnt + 692), 3.1415927f);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));  // the first point
  EXPECT_EQ(floats_at(kEnt + 740, 4), (std::vector<float>{2.0f, 3.0f, 4.0f, 1.0f}));    // the second
  // The bit pattern of 1.0f.
  EXPECT_EQ(start_->call(0).args[0], 0x3F800000u);
  EXPECT_EQ(start_->call(0).args[1], 4u);
}

TEST_F(InitFromGroupTest, InactiveMemberWaitsAndOnlyTheLowByteCounts) {
  // Only al is tested after this call, so a result with a zero low byte counts as no even though
  // eax is not 0, and no attachment is made.
  sel_->returns(0xFFFFFF00u);
  // 0x100 has a zero low byte, so the member stays inactive and the log ends after the colour
  // copy.
  EXPECT_EQ(call_this(WorldEntity_InitFromGroup, kEnt, kConfig, 0x100u, kParams), 12);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"RefB", "Slot", "Copy"}));
  EXPECT_EQ(ld8(kEnt + 1236), 0u);
}

TEST_F(InitFromGroupTest, NoPathRecord) {
  refb_->returns(0);
  EXPECT_EQ(call_this(WorldEntity_InitFromGroup, kEnt, kConfig, 1u, kParams), 12);
  EXPECT_EQ(c.al(), 0u);
  // Nothing may follow the failed record, neither the slot test nor the attachment.
  EXPECT_EQ(call_log(), std::vector<std::string>{"RefB"});
}

// State numbers here follow the table built in SetUp, not the meaning of the state constants:
// state 5 runs the approach handler, although the code's approach state is 6.
class UpdateMemberTest : public world_entity_fixture::WorldEntityTest {
 protected:
  void SetUp() override {
    WorldEntityTest::SetUp();
    put_floats(guest_data::FloatFour, {4.0f});
    // State k uses body k of the list (states 8 to 12 the common end).
    for (uint32_t k = 0; k < 13; ++k)
      st32(guest_data::WorldEntity_UpdateMember_JumpTable + 4 * k,
           guest_addr::WorldEntity_UpdateMember + (k < 8 ? kBodies[k] : kBodies[1]));
    cam_ = &fake(guest_addr::GameObject_ApplyCameraAxes, "Camera").pops(4);
    slot(40);
    fake(guest_addr::WorldEntity_EnterState5, "Enter5");
    fake(guest_addr::WorldEntity_EnterState0, "Enter0");
    pick_ = &fake(guest_addr::WorldEntity_PickRandomTargetPoint, "Pick");
    start_ = &fake(guest_addr::WorldEntity_StartAnim25, "Start25").pops(8);
    ease_ = &fake(guest_addr::EaseFloatTowards, "EaseF");
    steer_ = &fake(guest_addr::WorldEntity_SteerStep, "Steer").pops(32);
    // Returns the distance on the floating-point stack, where the update pops it. Reading d2_ at
    // call time lets a test change it between updates.
    dist_ = &fake(guest_addr::DistanceSquaredXZ, "DistXZ").does([this](GuestContext& g, const FakeCall&) { g.fpush(d2_); });
  }
  // Clears the log and rewrites state and event before each run, so no update inherits them from
  // the one before.
  int update(uint32_t state, uint32_t event = 0) {
    clear_calls();
    st32(kEnt + 956, state);
    st32(kEnt + 588, event);
    return call_this(WorldEntity_UpdateMember, kEnt);
  }
  // The camera call closes each update that reaches the shared ending, so it is appended to the
  // expected log here.
  std::vector<std::string> with_end(std::vector<std::string> v) {
    v.push_back("Camera");
    return v;
  }
  FakeGuestFunction *cam_ = nullptr, *pick_ = nullptr, *start_ = nullptr, *ease_ = nullptr, *steer_ = nullptr,
                    *dist_ = nullptr;
  // Above the limit of 4, so by default a roaming member has not yet reached its target.
  double d2_ = 10.0;
};

TEST_F(UpdateMemberTest, GoneMemberIsRemovedFirst) {
  st8(kEnt + 1239, 1);
  EXPECT_EQ(update(0), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(UpdateMemberTest, WaitingAndCommonEnd) {
  EXPECT_EQ(update(0), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), with_end({}));
  EXPECT_EQ(cam_->call(0).args[0], kEnt + 1024);
  // The event is the end of the animation; without the status byte it leads to state 0.
  update(0, 0x16000004);
  EXPECT_EQ(call_log(), with_end({"Enter0"}));
  st8(kEnt + 1236, 1);
  // A second attachment, which adds the call through slot 40 to each later ending in this test.
  st32(kEnt + 596, 0x700000);
  // Status byte and end event hold together, and only the activation call may appear.
  update(0, 0x16000004);
  EXPECT_EQ(call_log(), with_end({"Enter5", "slot40"}));
  // A state above 12 must not index the table and goes straight to the common end.
  update(0xFFFFFFFFu);
  EXPECT_EQ(call_log(), with_end({"slot40"}));
  update(1);
  EXPECT_EQ(call_log(), with_end({"slot40"}));
}

TEST_F(UpdateMemberTest, WalkInTurnsIntoRoamingOnlyWhenActivated) {
  // Imitates a walk step that has arrived, by moving the member to state 6.
  auto& walk = fake(guest_addr::WorldEntity_WalkTowardAimStep, "Walk").does([](GuestContext&, const FakeCall&) {
    st32(kEnt + 956, 6);
  });
  (void)walk;
  update(3);
  EXPECT_EQ(call_log(), with_end({"Walk"}));
  EXPECT_EQ(ld32(kEnt + 956), 6u);
  // With the status byte set, the same arrival picks a target and puts the member in state 4.
  st8(kEnt + 1236, 1);
  update(3);
  EXPECT_EQ(call_log(), with_end({"Walk", "Pick"}));
  EXPECT_EQ(ld32(kEnt + 956), 4u);
}

TEST_F(UpdateMemberTest, Roaming) {
  put_floats(kEnt + 740, {4.0f, 5.0f, 6.0f, 1.0f});
  // Set so that its clearing can be seen; that happens only when the target is reached.
  st8(kEnt + 1238, 1);
  update(4);
  EXPECT_EQ(call_log(), with_end({"EaseF", "Steer", "DistXZ"}));
  EXPECT_EQ(ease_->call(0).args[0], kEnt + 1188);
  EXPECT_EQ(ease_->call(0).arg_f32(2), 30.0f);
  std::vector<float> sargs;
  // The target is passed by value as four floats, followed by three factors of 15 and a zero.
  for (int i = 0; i < 8; ++i) sargs.push_back(steer_->call(0).arg_f32(i));
  EXPECT_EQ(sargs, (std::vector<float>{4.0f, 5.0f, 6.0f, 1.0f, 15.0f, 15.0f, 15.0f, 0.0f}));
  EXPECT_EQ(dist_->call(0).args[0], kScene + 200);
  EXPECT_EQ(dist_->call(0).args[1], kEnt + 740);
  // Just under the squared limit of 4, so this update picks a new target; the end event also
  // restarts the animation.
  d2_ = 3.9;
  update(4, 0x16000004);
  EXPECT_EQ(call_log(), with_end({"EaseF", "Steer", "DistXZ", "Pick", "Start25"}));
  EXPECT_EQ(ld8(kEnt + 1238), 0u);
  EXPECT_EQ(start_->call(0).args[1], 4u);
}

TEST_F(UpdateMemberTest, SelectedMemberLeavesRoamingButTheEndEventCanPutItBack) {
  st8(kEnt + 1237, 1);
  update(4);
  // No distance call appears, because the selected branch replaces that test.
  EXPECT_EQ(call_log(), with_end({"EaseF", "Steer"}));
  EXPECT_EQ(ld32(kEnt + 956), 6u);
  // Makes the animation start store the state it is given, 4, which overwrites the 6 set earlier
  // in the same update.
  start_->does([](GuestContext&, const FakeCall&) { st32(kEnt + 956, 4); });
  update(4, 0x16000004);
  EXPECT_EQ(call_log(), with_end({"EaseF", "Steer", "Start25"}));
  EXPECT_EQ(ld32(kEnt + 956), 4u);
}

TEST_F(UpdateMemberTest, OtherHandlers) {
  auto& face = fake(guest_addr::WorldEntity_FaceTargetStep, "Face");
  auto& approach = fake(guest_addr::WorldEntity_ApproachTargetStep, "Approach");
  slot(125);
  update(2);
  EXPECT_EQ(call_log(), with_end({"Face"}));
  update(5);
  EXPECT_EQ(call_log(), with_end({"Approach"}));
  update(6);
  EXPECT_EQ(call_log(), with_end({"slot125"}));
  auto& spawn = fake(guest_addr::WorldEntity_SpawnOnEndStep, "Spawn").returns(1);
  update(7);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // No camera call here: the removal returns before the shared ending.
  EXPECT_EQ(call_log(), std::vector<std::string>{"Spawn"});
  spawn.returns(0);
  update(7);
  EXPECT_EQ(c.g_eax, 2u);
  (void)face;
  (void)approach;
}

TEST_F(UpdateMemberTest, UnknownTableEntryContinuesThere) {
  // State 9 now points outside the eight known bodies.
  st32(guest_data::WorldEntity_UpdateMember_JumpTable + 4 * 9, kElsewhere);
  fake(kElsewhere, "Elsewhere").returns(5);
  update(9);
  // The 5 comes from the routine jumped to, and the log without a camera call shows that the
  // update did not resume afterwards.
  EXPECT_EQ(c.g_eax, 5u);
  EXPECT_EQ(call_log(), std::vector<std::string>{"Elsewhere"});
}

}  // namespace group_member_test
