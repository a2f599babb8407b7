/*
 * Drives the init, configure, animation-start, chase and react functions of the creature against a
 * block of guest memory, with the functions they call replaced by named fakes. A test writes
 * fields of the object by raw offset, runs one function, compares the log of fake calls with the
 * expected order, and reads back the fields that should have changed. The chase and react tests
 * share a fixture that supplies the fakes and default field values. Within one test the object
 * keeps its state from run to run, so the order of the runs matters.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_7/creature_fixture.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_7.h"

namespace world_entity_331d28_test {

using creature_fixture::kObj;
using creature_fixture::kScene;
using Log = std::vector<std::string>;

// Each block starts 0x10000 bytes after the one before, so the small offsets used here cannot run
// from one block into the next.
constexpr uint32_t kChar = 0x570000;
constexpr uint32_t kPoint = 0x580000;
constexpr uint32_t kPlacement = 0x590000;
constexpr uint32_t kParams = 0x5A0000;

class W331D28Test : public creature_fixture::CreatureTest {
 protected:
  void SetUp() override {
    CreatureTest::SetUp();
    // Pins the game clock, so a timer stamp taken from it can be compared exactly:
    // ChaseSnappingMotion expects this 3.5 at +1228.
    put_floats(guest_data::GameClock, {3.5f});
  }
};

TEST_F(W331D28Test, InitScalesTheSceneObjectWhenThereIsOne) {
  // pops is the number of argument bytes the faked callee removes from the guest stack, so 16
  // means four words; a wrong count would leave the stack unbalanced for the function under test.
  auto& attach = fake(guest_addr::GameObject_EnsureAttachment, "Attach").pops(16);
  auto& ref = fake(guest_addr::GameObject_CreateAssetRef1168, "Ref").pops(4);
  auto& area = fake(guest_addr::GameObject_EnsureAreaRecord1176, "Area").pops(8);
  // Two different values show which field feeds which call: 0x41 must reach Ref and 0x42 must
  // reach Area.
  st32(kObj + 1192, 0x41);
  st32(kObj + 1196, 0x42);
  st16(kObj + 606, 0x0100);
  // call_this answers the argument bytes popped on return, 0 here and 8 for the two arguments of
  // Configure; the function's own result is read from g_eax.
  EXPECT_EQ(call_this(WorldEntity331D28_Init, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (Log{"Attach", "Ref", "Area"}));
  EXPECT_EQ(attach.calls()[0].args[2], 0x0200005Fu);
  EXPECT_EQ(attach.calls()[0].args[3], 0x0100000Du);
  EXPECT_EQ(ref.calls()[0].args[0], 0x41u);
  EXPECT_EQ(area.calls()[0].args[0], 0x42u);
  EXPECT_EQ(area.calls()[0].args[1], 0u);
  // From 0x0100 to 0x1001: bit 8 is cleared while bits 0 and 12 are set.
  EXPECT_EQ(ld16(kObj + 606), 0x1001);
  EXPECT_EQ(ldf32(kObj + 620), 0.1f);
  EXPECT_EQ(floats_at(kScene + 232, 4), (std::vector<float>{0.1f, 0.1f, 0.1f, 1.0f}));
  EXPECT_EQ(ld8(kObj + 1343), 1);
  const std::pair<uint32_t, float> fields[] = {{1356, 100.0f}, {1368, 100.0f}, {1400, 100.0f},
                                               {1376, 5.0f},   {1380, 4.0f},   {1220, 2.0f}};
  for (const auto& f : fields) EXPECT_EQ(ldf32(kObj + f.first), f.second) << f.first;

  // Without a scene object: tuning and references, no scale.
  st32(kObj + 4, 0);
  // Puts back the values the first run changed, so finding 0x0100 and 0 afterwards proves the
  // scale branch did not run.
  st16(kObj + 606, 0x0100);
  stf32(kObj + 620, 0.0f);
  EXPECT_EQ(call_this(WorldEntity331D28_Init, kObj), 0);
  EXPECT_EQ(ld16(kObj + 606), 0x0100);
  EXPECT_EQ(ldf32(kObj + 620), 0.0f);
}

TEST_F(W331D28Test, ConfigureCopiesTheRecords) {
  auto& s41 = slot(41).returns(0xFFFFFFFE);
  put_words(kPlacement + 12, {0xAA});
  // The digits of each value repeat its source offset, which makes crossed copies visible: 0x20
  // lands at +1196 and 0x24 at +1192, and below 0x44 lands at +852 and 0x40 at +856.
  put_words(kPlacement + 20, {0x20, 0x24, 0x28});
  put_words(kParams + 36, {0x36, 0x40, 0x44});
  // The second pass hands over a null params record: +952, +852 and +856 must keep their seeds 1,
  // 2 and 3, while the placement is still accepted.
  for (uint32_t params : {kParams, 0u}) {
    put_words(kObj + 952, {0x1});
    put_words(kObj + 852, {0x2, 0x3});
    EXPECT_EQ(call_this(WorldEntity331D28_Configure, kObj, kPlacement, params), 8);
    EXPECT_EQ(ld32(kObj + 952), params ? 0x36u : 0x1u);
    EXPECT_EQ(ld32(kObj + 852), params ? 0x44u : 0x2u);
    EXPECT_EQ(ld32(kObj + 856), params ? 0x40u : 0x3u);
    EXPECT_EQ(ld32(kObj + 1500), 9u);
    EXPECT_EQ(ld32(kObj + 1196), 0x20u);
    EXPECT_EQ(ld32(kObj + 1192), 0x24u);
    EXPECT_EQ(ld32(kObj + 1200), 0x28u);
    EXPECT_EQ(ld32(kObj + 980), 0xAAu);
    EXPECT_EQ(ld32(kObj + 944), 0xFFFFFFFEu);
  }
  EXPECT_EQ(s41.calls().size(), 2u);
}

TEST_F(W331D28Test, StartAnimation1312) {
  auto& req = fake(guest_addr::GameObject_RequestAnimation, "Request").pops(4);
  auto& group = fake(guest_addr::ListenerRegistry_NotifyGroup, "Group").pops(8);
  auto& bind = fake(guest_addr::GameObject_SetModelEntryValue, "Bind").pops(8);
  st32(kObj + 1312, 0x09000777);
  // 0x0200 has bit 9 alone and 0xFDFF has every bit except 9, so the pair proves that no other bit
  // of +1342 decides the group notification.
  for (uint16_t w : {0x0200, 0xFDFF}) {
    clear_calls();
    st16(kObj + 1342, w);
    // Starting from all ones exposes the cleared bits: 0x72 means bits 0, 2, 3 and 7 of +1347 were
    // dropped, and 0xAF means bits 4 and 6 of +1348.
    st8(kObj + 1347, 0xFF);
    st8(kObj + 1348, 0xFF);
    stf32(kObj + 1440, 5.0f);
    EXPECT_EQ(call_this(WorldEntity331D28_StartAnimation1312, kObj), 0);
    EXPECT_EQ(call_log(),
              w == 0x0200 ? (Log{"Request", "Group", "Bind"}) : (Log{"Request", "Bind"}));
    EXPECT_EQ(ldf32(kObj + 1508), 0.2f);
    EXPECT_EQ(ldf32(kObj + 1440), 0.0f);
    EXPECT_EQ(ld8(kObj + 1347), 0x72);
    EXPECT_EQ(ld8(kObj + 1348), 0xAF);
    if (w == 0x0200) {
      EXPECT_EQ(group.calls()[0].ecx, guest_data::ListenerRegistry);
      EXPECT_EQ(group.calls()[0].args[1], 0x200u);
    }
  }
  EXPECT_EQ(req.calls()[0].args[0], 0x09000777u);
  // The address of +1440 is handed over, not its value; it is the same field the function has set
  // to 0.
  EXPECT_EQ(bind.calls()[0].args[0], kObj + 1440);
}

class D28StepTest : public W331D28Test {
 protected:
  void SetUp() override {
    W331D28Test::SetUp();
    test_ = &fake(guest_addr::Character_TestFlags, "Test").pops(4).returns(0);
    // Slot 183 is registered again below, where it gets an answer and a handle that ReactPaths
    // uses to change it.
    for (uint32_t s : {128u, 149u, 151u, 183u}) slot(s, 4);
    s177_ = &slot(177, 8).returns(0);
    s176_ = &slot(176, 8).returns(0);
    s183_ = &slot(183, 4).returns(0);
    slot(34, 4).returns_st0(0.0);
    fake(guest_addr::GameObject_SteerQueryOnRecord, "Steer").pops(4);
    turn_ = &fake(guest_addr::GameObject_TurnTowardsTargetGuarded, "Turn").pops(8).returns_st0(0.0);
    bounded_ = &fake(guest_addr::WorldEntity331D28_EaseSpeedAndMoveBounded, "Bounded").returns(1);
    fake(guest_addr::WorldEntity331D28_EaseSpeedAndMove, "Free");
    reach_ = &fake(guest_addr::GameObjectP_UpdateTargetInReach, "Reach").pops(4).returns(1);
    fake(guest_addr::GameObject_TargetHomePoint, "Home");
    fake(guest_addr::GameObject_UpdatePoint41, "Point41").pops(4);
    fake(guest_addr::GameObject_NotifyCameraOwner, "Camera").pops(4);
    fake(guest_addr::GameObject_RequestAnimation, "Request").pops(4);
    fake(guest_addr::GameObject_SetModelEntryValue, "Bind").pops(8);
    put_floats(kPoint, {1.0f, 2.0f, 3.0f, 4.0f});
    st16(kObj + 560, 0x10);
    stf32(kObj + 1220, 2.0f);
    stf32(kObj + 1508, 0.7f);
  }
  void chase() {
    clear_calls();
    EXPECT_EQ(call_this(WorldEntity331D28_ChaseStep, kObj, kPoint), 4);
  }
  void react() {
    clear_calls();
    EXPECT_EQ(call_this(WorldEntity331D28_ReactStep, kObj, kPoint), 4);
  }
  FakeGuestFunction *test_, *s177_, *s176_, *s183_, *turn_, *bounded_, *reach_;
};

TEST_F(D28StepTest, ChaseEarlyExits) {
  // The runs below share one object, so fields a step writes, such as +1348 and +736, carry over
  // unless the test sets them again.
  st32(guest_data::ActiveCharacter, kChar);
  test_->returns(2);
  chase();
  EXPECT_EQ(call_log(), (Log{"Test", "slot128"}));
  EXPECT_EQ(ld8(kObj + 1348), 0x10);
  test_->returns(0);  // the character has none of the flags
  st16(kObj + 560, 0);
  chase();
  EXPECT_EQ(call_log(), (Log{"Test", "slot151"}));
  EXPECT_EQ(ld16(kObj + 560), 0x20);
  // The target pointer now leads to the point stored inside the object itself, at +740.
  EXPECT_EQ(ld32(kObj + 736), kObj + 740);
  // The alert event with the watch bit set.
  st16(kObj + 560, 0x10);
  st32(kObj + 588, 0x16000008);
  chase();
  EXPECT_EQ(call_log(), (Log{"Test", "slot128"}));
}

TEST_F(D28StepTest, ChaseAsksTheRateUnlessAlerted) {
  st32(kObj + 952, 0x10);
  // 3 and 2 lie on either side of the threshold: 3 adds the slot 149 call and zeroes the speed at
  // +1508, while 2 leaves the 0.7 alone.
  s177_->returns(3);
  chase();
  EXPECT_EQ(call_log(), (Log{"slot177", "slot149", "slot176", "Steer", "Turn", "Free"}));
  EXPECT_EQ(s177_->calls()[0].args[0], kPoint);
  // 0x3F800000 is the bit pattern of 1.0f, compared as a raw stack word.
  EXPECT_EQ(s177_->calls()[0].args[1], 0x3F800000u);
  EXPECT_EQ(ldf32(kObj + 1508), 0.0f);
  EXPECT_EQ(turn_->calls()[0].args[0], 0x3F800000u);
  EXPECT_EQ(turn_->calls()[0].arg_f32(1), 0.1f);
  s177_->returns(2);
  stf32(kObj + 1508, 0.7f);
  chase();
  EXPECT_EQ(call_log(), (Log{"slot177", "slot176", "Steer", "Turn", "Free"}));
  EXPECT_EQ(ldf32(kObj + 1508), 0.7f);
  // The alert event without the watch bit skips slot 177 whatever +952 holds.
  st32(kObj + 588, 0x16000008);
  chase();
  EXPECT_EQ(call_log(), (Log{"slot176", "Steer", "Turn", "Free"}));
}

TEST_F(D28StepTest, ChaseSnappingMotion) {
  st32(kObj + 952, 0x400);
  s176_->returns(1);
  // A negative time left makes the timer run out: it is reloaded with the 2.0 from +1220 and
  // stamped with the clock.
  stf32(kObj + 1224, -1.0f);
  chase();
  EXPECT_EQ(call_log(), (Log{"slot176", "Steer", "Turn", "Bounded", "Reach", "slot149"}));
  EXPECT_EQ(ldf32(kObj + 1224), 2.0f);
  EXPECT_EQ(ldf32(kObj + 1228), 3.5f);
  EXPECT_EQ(ldf32(kObj + 1508), 0.0f);
  EXPECT_EQ(reach_->calls()[0].args[0], kPoint);
  reach_->returns(0);
  chase();
  EXPECT_EQ(call_log(), (Log{"slot176", "Steer", "Turn", "Bounded", "Reach", "Home", "slot151"}));
  // 0x100 is nonzero but its low byte is 0, so the step must take it as a no and stop before
  // Reach.
  bounded_->returns(0x100);
  chase();
  EXPECT_EQ(call_log(), (Log{"slot176", "Steer", "Turn", "Bounded"}));
}

TEST_F(D28StepTest, ReactPaths) {
  // Each react log below opens with these three calls and closes with Bounded, so the rows spell
  // out only what differs.
  const Log head = {"slot34", "slot176", "Point41"};
  auto with = [&](Log tail) {
    Log l = head;
    l.insert(l.end(), tail.begin(), tail.end());
    return l;
  };
  react();
  EXPECT_EQ(call_log(), with({"Bounded"}));
  st32(kObj + 588, 0x16000017);
  stf32(kObj + 1224, -1.0f);
  react();  // timer restarted, no fixed-target bit test passes: slot 183 answers 0
  EXPECT_EQ(call_log(), with({"Camera", "slot183", "slot128", "Bounded"}));
  EXPECT_EQ(ldf32(kObj + 1224), 2.0f);
  // With the timer still due to its earlier restart, a yes from slot 183 swaps the slot 128 call
  // for an animation request and its bind.
  s183_->returns(1);
  react();
  EXPECT_EQ(call_log(), with({"Camera", "slot183", "Request", "Bind", "Bounded"}));
  // With +560 at 0, slot 183 is no longer asked and slot 128 runs directly.
  st16(kObj + 560, 0);
  react();
  EXPECT_EQ(call_log(), with({"Camera", "slot128", "Bounded"}));
  // Without a timer duration slot 177 decides: 2 or more ends the step.
  stf32(kObj + 1220, 0.0f);
  s177_->returns(2);
  react();
  EXPECT_EQ(call_log(), with({"Camera", "slot177", "Bounded"}));
  s177_->returns(1);
  react();
  EXPECT_EQ(call_log(), with({"Camera", "slot177", "slot128", "Bounded"}));
}

}  // namespace world_entity_331d28_test
