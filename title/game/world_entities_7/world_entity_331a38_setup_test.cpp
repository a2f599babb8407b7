/*
 * Runs the set-up half of WorldEntity331A38 against raw guest memory, with its engine calls
 * replaced by fakes. Each test writes fields by offset, calls one guest function, then checks the
 * call order, the recorded arguments and the fields afterwards. The returned number is the count
 * of argument bytes the function pops. A second fixture adds the fakes the initialiser needs and
 * copies positions while they are still on the guest stack. Many tests run several cases in a row,
 * so they clear the call log in between.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_7/creature_fixture.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_7.h"

namespace world_entity_331a38_setup_test {

using creature_fixture::floats_into;
using creature_fixture::kObj;
using creature_fixture::kScene;
using Log = std::vector<std::string>;

constexpr uint32_t kItem = 0x540000;
constexpr uint32_t kItem2 = 0x541000;
constexpr uint32_t kItem3 = 0x542000;
constexpr uint32_t kNode = 0x590000;
constexpr uint32_t kRec = 0x5A0000;
constexpr uint32_t kItemVt = 0x5B0000;

// Seeds the guest globals these tests depend on: a clock of 4.5, which Init copies into its timer,
// and 0.5 as the smallest distance used for the pitch.
class A38Test : public creature_fixture::CreatureTest {
 protected:
  void SetUp() override {
    CreatureTest::SetUp();
    put_floats(guest_data::GameClock, {4.5f});
    put_floats(guest_data::Float_2F7754, {0.5f});
  }
};

TEST_F(A38Test, ActivateByMode) {
  // The number given to pops is the argument bytes the fake removes, as the real callee would: 4
  // for one word, 8 for two.
  auto& req = fake(guest_addr::GameObject_RequestAnimation, "Request").pops(4);
  auto& bind = fake(guest_addr::GameObject_SetModelEntryValue, "Bind").pops(8);
  auto& group = fake(guest_addr::ListenerRegistry_NotifyGroup, "Group").pops(8);
  auto& count = fake(guest_addr::GameObjectP_CountInGroup, "Count");
  st32(kObj + 1308, 0x09000100);
  struct Row {
    // The rates are float bit patterns: 0xBE2E147B is -0.17 and 0x3E2E147B is 0.17. 0xFBFF has
    // each bit except bit 10, which shows that no other bit triggers the group message; mode 2
    // shows that values other than 1 act like 0.
    uint32_t mode;
    uint16_t bits;
    float value;
    uint32_t rate;
    Log log;
  } rows[] = {{1, 0x0400, 0.0f, 0xBE2E147B, {"Request", "Bind", "Group", "Count"}},
              {0, 0, 1.0f, 0x3E2E147B, {"Request", "Bind", "Count"}},
              {2, 0xFBFF, 1.0f, 0x3E2E147B, {"Request", "Bind", "Count"}}};
  for (const Row& r : rows) {
    clear_calls();
    st16(kObj + 1342, r.bits);
    // Starts the pitch at a non-zero value, so the later zero proves that it was written.
    stf32(kObj + 1556, 3.0f);
    st8(kObj + 1347, 0x8B);
    st8(kObj + 1348, 0xFF);
    EXPECT_EQ(call_this(WorldEntity331A38_Activate, kObj, r.mode), 4);
    EXPECT_EQ(call_log(), r.log);
    EXPECT_EQ(ldf32(kObj + 1216), r.value);
    EXPECT_EQ(ld32(kObj + 1552), r.rate);
    // The bits of -1.7 as a float.
    EXPECT_EQ(ld32(kObj + 1512), 0xBFD9999Au);
    EXPECT_EQ(ldf32(kObj + 1556), 0.0f);
    EXPECT_EQ(ld8(kObj + 1347), 0x14);
    EXPECT_EQ(ld8(kObj + 1348), 0xAF);
    if (r.mode == 1) {
      EXPECT_EQ(group.calls()[0].args[1], 0x400u);
    }
  }
  // The log was cleared at the start of each row, so these calls belong to the last one.
  EXPECT_EQ(req.calls()[0].args[0], 0x09000100u);
  EXPECT_EQ(bind.calls()[0].args[0], kObj + 1216);
  EXPECT_EQ(count.calls()[0].ecx, kObj);
}

// Target (0, 2, 0, 0) raised by 1.0 to height 3; the scene at (0, 0, 4, 0) gives D = (0, -3, 4, 0):
// distance 5, pitch atan2(3, 5).
TEST_F(A38Test, AimClampsYawAndPitch) {
  // The yaw fake leaves 1.0 in ST0, and the query answers 0, so the scene position at +200 is the
  // origin at first.
  auto& yaw = fake(guest_addr::GameObject_YawFromPoint, "Yaw").pops(4).returns_st0(1.0);
  auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(0);
  put_floats(kObj + 740, {0.0f, 2.0f, 0.0f, 0.0f});
  put_floats(kScene + 200, {0.0f, 0.0f, 4.0f, 0.0f});
  // The saved yaw is 0.25, so the turn is 1.0 - 0.25 = 0.75. The yaw limit at +1532 and the pitch
  // limit at +1536 are wide enough to leave both angles alone.
  stf32(kObj + 692, 0.25f);
  stf32(kObj + 1532, 1.5707964f);
  stf32(kObj + 1536, 1.0f);
  // The height is checked inside the fake because the point is a guest local that ends with the
  // call.
  yaw.does([](GuestContext&, const FakeCall& k) { EXPECT_EQ(ldf32(k.args[0] + 4), 3.0f); });
  EXPECT_EQ(call_this(WorldEntity331A38_AimAtTarget, kObj, 0.1f), 4);
  // Every call leaves its yaw in ST0, so each is followed by a pop to keep the x87 stack level.
  EXPECT_EQ(c.fpop(), 0.75);
  EXPECT_EQ(ldf32(kObj + 1560), 0.75f);
  EXPECT_EQ(ldf32(kObj + 1556), static_cast<float>(std::atan2(3.0, 5.0)));
  EXPECT_EQ(query.calls()[0].args[0], 0x1000002Du);
  // Removes the height check, since a later target has another height.
  yaw.does([](GuestContext&, const FakeCall&) {});
  // Limits: the yaw and the pitch clamp at their limits, both signs.
  stf32(kObj + 1532, 0.5f);
  stf32(kObj + 1536, 0.25f);
  // The same angles now exceed their limits: 0.75 is cut to 0.5, and atan2(3, 5), about 0.54, to
  // 0.25.
  EXPECT_EQ(call_this(WorldEntity331A38_AimAtTarget, kObj, 0.1f), 4);
  EXPECT_EQ(c.fpop(), 0.5);
  EXPECT_EQ(ldf32(kObj + 1556), 0.25f);
  // -2.0 - 0.25 = -2.25, which is cut to -0.5.
  yaw.returns_st0(-2.0);
  put_floats(kObj + 740, {0.0f, -10.0f, 4.0f, 0.0f});  // straight below: atan2(-9, 9)
  EXPECT_EQ(call_this(WorldEntity331A38_AimAtTarget, kObj, 0.1f), 4);
  EXPECT_EQ(c.fpop(), -0.5);
  EXPECT_EQ(ldf32(kObj + 1556), -0.25f);
  // The model point replaces the scene position when found.
  query.returns(1).does([](GuestContext&, const FakeCall& k) {
    floats_into(k.args[1], {0.0f, 3.0f, 1.0f, 0.0f});
  });
  // The raised target is (0, 3, 0) and the model point (0, 3, 1), so there is no height difference
  // and the distance is 1. The wider pitch limit lets the next case, about 0.785, through
  // unclamped.
  put_floats(kObj + 740, {0.0f, 2.0f, 0.0f, 0.0f});
  stf32(kObj + 1536, 1.0f);
  EXPECT_EQ(call_this(WorldEntity331A38_AimAtTarget, kObj, 0.1f), 4);
  c.fpop();
  EXPECT_EQ(ldf32(kObj + 1556), static_cast<float>(std::atan2(0.0, 1.0)));
  // One below the aim point: atan2(1, 1).
  query.does([](GuestContext&, const FakeCall& k) {
    floats_into(k.args[1], {0.0f, 2.0f, 0.0f, 0.0f});
  });
  EXPECT_EQ(call_this(WorldEntity331A38_AimAtTarget, kObj, 0.1f), 4);
  c.fpop();
  EXPECT_EQ(ldf32(kObj + 1556), static_cast<float>(std::atan2(1.0, 1.0)));
  // At the aim point itself the distance is raised to the floor: atan2(0, 0.5) = 0, finite.
  query.does([](GuestContext&, const FakeCall& k) {
    floats_into(k.args[1], {0.0f, 3.0f, 0.0f, 0.0f});
  });
  EXPECT_EQ(call_this(WorldEntity331A38_AimAtTarget, kObj, 0.1f), 4);
  c.fpop();
  EXPECT_EQ(ldf32(kObj + 1556), 0.0f);
}

// The raised target height is stored in the local point; D, the sums of squares and the distance
// stay on the x87 stack, and the pitch is FPATAN's result stored as a float. Expected bits from a
// model with exact fractions, each x87 step rounded to 53 or 24 bits as the control word says,
// the angle from the C library's atan2 and each store rounded to f32.
TEST_F(A38Test, AimPitchFromTheKeptDistance) {
  fake(guest_addr::GameObject_YawFromPoint, "Yaw").pops(4).returns_st0(1.0);
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(0);
  put_floats(kObj + 740, {0x1.b3d1e0p-1f, -0x1.f62a12p-3f, -0x1.1ff450p-2f, -0x1.48d06ep-7f});
  put_floats(kScene + 200, {-0x1.89f1ccp+3f, 0x1.a71136p+3f, -0x1.06ad92p+4f, -0x1.103258p-1f});
  // The limits below exceed both angles, so the pitch bits are compared without any clamping.
  stf32(kObj + 1532, 2.0f);
  stf32(kObj + 1536, 1.5f);
  // The expected values are one float step apart, so the comparison has to be on bits to tell the
  // two precisions from each other.
  for (const auto& [cw, want] : {std::pair<uint16_t, float>{0x037F, -0x1.e5cc4cp-2f}, {0x007F, -0x1.e5cc4ep-2f}}) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    EXPECT_EQ(call_this(WorldEntity331A38_AimAtTarget, kObj, 0.1f), 4);
    c.fpop();
    EXPECT_EQ(bits(ldf32(kObj + 1556)), bits(want));
  }
}

TEST_F(A38Test, FinishOnceAndTheThirdItemMessage) {
  auto& restart = fake(guest_addr::GameObject_RestartAnimation, "Restart").pops(4);
  auto& bcast = fake(guest_addr::SceneObject_BroadcastSlot19, "Broadcast").pops(8);
  fake(guest_addr::GameObject_SetModelEntryValue, "Bind").pops(8);
  auto& msg = fake(0x5C0000, "slot6").pops(8);
  // The third item gets a table whose entry at +24, slot 6, is the fake, and an owner word at +28
  // that should return as the first message argument.
  st32(kItem3, kItemVt);
  st32(kItemVt + 24, 0x5C0000);
  st32(kItem3 + 28, 0xABC);
  // The list links point 4 bytes into an item: +316 of the scene leads to the first, and +8 of
  // each item to the next.
  st32(kScene + 316, kItem + 4);
  st32(kItem + 8, kItem2 + 4);
  st32(kItem2 + 8, kItem3 + 4);
  // The fake records the animation at +964 as current. Without this the second call would not see
  // the finished state and would run again.
  restart.does([](GuestContext&, const FakeCall& k) { st32(k.ecx + 964, k.args[0]); });
  // Bit 0 is set beforehand to show that Finish keeps it: 0x1 becomes 0x9.
  st32(kObj + 956, 0x1);
  st32(kObj + 980, 0x77);
  EXPECT_EQ(call_this(WorldEntity331A38_Finish, kObj), 0);
  EXPECT_EQ(call_log(), (Log{"Restart", "Broadcast", "Bind", "slot6"}));
  EXPECT_EQ(restart.calls()[0].args[0], 0x0900020Bu);
  EXPECT_EQ(bcast.calls()[0].args[0], 0x020001C1u);
  EXPECT_EQ(msg.calls()[0].ecx, kItem3);
  EXPECT_EQ(msg.calls()[0].args[0], 0xABCu);
  EXPECT_EQ(msg.calls()[0].args[1], 0x02000280u);
  EXPECT_EQ(ldf32(kObj + 1512), -1.0f);
  EXPECT_EQ(ld32(kObj + 980), 0u);
  EXPECT_EQ(ld32(kObj + 956), 0x9u);
  clear_calls();
  EXPECT_EQ(call_this(WorldEntity331A38_Finish, kObj), 0);
  EXPECT_TRUE(call_log().empty());
  // Two items only: no message.
  st32(kObj + 964, 0);
  st32(kItem2 + 8, 0);
  clear_calls();
  EXPECT_EQ(call_this(WorldEntity331A38_Finish, kObj), 0);
  EXPECT_EQ(call_log(), (Log{"Restart", "Broadcast", "Bind"}));
}

TEST_F(A38Test, CompanionFollowsThePointUntilFinished) {
  put_floats(guest_data::DefaultOrientation, {0.0f, 0.0f, 0.0f, 1.0f});
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(1);
  auto& spawn = fake(guest_addr::SpawnAtPosition, "SpawnAt").returns(0x550000);
  fake(guest_addr::SceneObject_SetPosition, "SetPos").pops(4);
  auto& destroy = fake(guest_addr::RegisteredObject_Destroy, "Destroy");
  // One scene item is enough, as the companion is pinned to a point of the first.
  st32(kScene + 316, kItem + 4);
  EXPECT_EQ(call_this(WorldEntity331A38_UpdatePointObject, kObj), 0);
  EXPECT_EQ(call_log(), (Log{"Query", "SpawnAt"}));
  EXPECT_EQ(spawn.calls()[0].args[1], 0x0400018Au);
  EXPECT_EQ(ld32(kObj + 1568), 0x550000u);
  // With a non-zero word at +4 of the companion, the next update moves the held object rather than
  // spawning another.
  st32(0x550004, 0x560000);
  clear_calls();
  EXPECT_EQ(call_this(WorldEntity331A38_UpdatePointObject, kObj), 0);
  EXPECT_EQ(call_log(), (Log{"Query", "SetPos"}));
  // Makes the finished animation current, so the update destroys the companion and clears +1568.
  // The repeat below finds nothing held and makes no call.
  st32(kObj + 964, 0x0900020B);
  clear_calls();
  EXPECT_EQ(call_this(WorldEntity331A38_UpdatePointObject, kObj), 0);
  EXPECT_EQ(call_log(), (Log{"Destroy"}));
  EXPECT_EQ(destroy.calls()[0].ecx, 0x550000u);
  EXPECT_EQ(ld32(kObj + 1568), 0u);
  clear_calls();
  EXPECT_EQ(call_this(WorldEntity331A38_UpdatePointObject, kObj), 0);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(A38Test, SerializeTheFinishedBit) {
  fake(guest_addr::GetBitStream, "Stream").returns(0x5D0000);
  auto& bits = fake(guest_addr::BitStream_SerializeBits, "Bits").pops(8);
  EXPECT_EQ(call_this(WorldEntity331A38_SerializeState, kObj), 0);
  // The object of the second call must be the stream the first one returned, and the mask covers
  // the finished bit alone.
  EXPECT_EQ(bits.calls()[0].ecx, 0x5D0000u);
  EXPECT_EQ(bits.calls()[0].args[0], 0x400u);
  EXPECT_EQ(bits.calls()[0].args[1], kObj + 956);
}

// Fakes the calls made by Init. The tests keep pointers to some of the fakes, to inspect their
// arguments or change their answers.
class InitTest : public A38Test {
 protected:
  void SetUp() override {
    A38Test::SetUp();
    fake(guest_addr::Object_SaveModelTransform, "Save");
    mask_ = &fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
    find_ = &fake(guest_addr::SortedKeyTable_Find, "Find").returns(kRec);
    create_ = &fake(guest_addr::CreateItemForTypedRecord, "Create")
                   .does([](GuestContext& g, const FakeCall& k) {
                     // Answers a different item for each part id, so the writes to the two parts
                     // can be told apart.
                     g.g_eax = k.args[1] == 0x0200009A ? kItem : kItem2;
                   });
    fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
    pos_ = &fake(guest_addr::SceneObject_SetPosition, "SetPos")
                .pops(4)
                .does([this](GuestContext&, const FakeCall& k) {
                  // Copies the four floats during the call, since the guest local they lie in is
                  // gone when Init returns.
                  positions_.push_back(floats_at(k.args[0], 4));
                });
    fake(guest_addr::SceneObject_SetVector216, "SetRot").pops(4);
  }
  std::vector<std::vector<float>> positions_;
  FakeGuestFunction *mask_, *find_, *create_, *pos_;
};

TEST_F(InitTest, SetsUpAndAttachesTheTwoParts) {
  // The node's key word at +40 is not set here, so the lookup is expected to use the default key.
  st32(kObj + 16, kNode);
  // Starts with bit 0 set to show that the option is or-ed in: 1 with bit 18 gives 0x40001.
  st32(kObj + 1280, 1);
  EXPECT_EQ(call_this(WorldEntity331A38_Init, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // Each part is finished before the next is created, and no finish calls follow because the saved
  // flag is clear.
  EXPECT_EQ(call_log(), (Log{"Save", "Mask", "Find", "Create", "Attach", "SetPos", "SetRot",
                             "Create", "Attach", "SetPos", "SetRot"}));
  EXPECT_EQ(mask_->calls()[0].ecx, kScene);
  EXPECT_EQ(mask_->calls()[0].args[0], guest_data::AssetManager);
  EXPECT_EQ(mask_->calls()[0].args[1], 3u);
  EXPECT_EQ(find_->calls()[0].args[0], 0x01000143u);
  EXPECT_EQ(create_->calls()[0].args[0], kRec);
  EXPECT_EQ(positions_[0], (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(positions_[1], (std::vector<float>{0.0f, 2.38f, -2.4f, 0.0f}));
  EXPECT_EQ(pos_->calls()[1].ecx, kItem2);
  EXPECT_EQ(ld8(kItem + 124), 0x13);
  EXPECT_EQ(ld8(kItem2 + 124), 0x13);
  EXPECT_EQ(ld32(kObj + 1280), 0x40001u);
  EXPECT_EQ(ld32(kObj + 976), 1u);
  EXPECT_EQ(ldf32(kObj + 1456), 2.0f);
  EXPECT_EQ(ldf32(kObj + 1460), 4.5f);
  EXPECT_EQ(ldf32(kObj + 1520), 40.0f);
  const std::pair<uint32_t, float> fields[] = {
      {1356, 25.0f}, {1368, 30.0f}, {1400, 50.0f}, {1376, 5.0f}, {1380, 2.0f}};
  for (const auto& f : fields) EXPECT_EQ(ldf32(kObj + f.first), f.second) << f.first;
}

TEST_F(InitTest, KeysMissingPartsAndTheSavedFinish) {
  st32(kObj + 16, kNode);
  // A non-zero key in the node must be used in place of the default.
  st32(kNode + 40, 0x01000999);
  // Creation fails for both parts: Create is logged twice with no Attach after it, and the set-up
  // still goes on to the finish.
  create_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  fake(guest_addr::GameObject_RestartAnimation, "Restart").pops(4);
  fake(guest_addr::SceneObject_BroadcastSlot19, "Broadcast").pops(8);
  fake(guest_addr::GameObject_SetModelEntryValue, "Bind").pops(8);
  // The saved bit makes Init call Finish. The scene has no items here, so its log ends at Bind
  // with no item message.
  st32(kObj + 956, 0x400);
  EXPECT_EQ(call_this(WorldEntity331A38_Init, kObj), 0);
  EXPECT_EQ(call_log(),
            (Log{"Save", "Mask", "Find", "Create", "Create", "Restart", "Broadcast", "Bind"}));
  EXPECT_EQ(find_->calls()[0].args[0], 0x01000999u);
  // No record: no parts. No scene object: -1 after the fields.
  find_->returns(0);
  // Clears the whole word, so this run does not finish again.
  st32(kObj + 956, 0);
  clear_calls();
  EXPECT_EQ(call_this(WorldEntity331A38_Init, kObj), 0);
  EXPECT_EQ(call_log(), (Log{"Save", "Mask", "Find"}));
  st32(kObj + 4, 0);
  // A different value beforehand shows that the field is written even though Init then fails.
  stf32(kObj + 1520, 30.0f);
  clear_calls();
  EXPECT_EQ(call_this(WorldEntity331A38_Init, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (Log{"Save"}));
  EXPECT_EQ(ldf32(kObj + 1520), 40.0f);
}

}  // namespace world_entity_331a38_setup_test
