/*
 * Runs the thrower's allocation and event handler against guest memory filled in by hand, with the
 * functions and vtable slots they call replaced by fakes. Each test writes an event id into the
 * entity, calls the handler and then checks the call log, the arguments and the fields at their
 * raw byte offsets. The fixture gives the slots default answers, which single tests override to
 * reach the other branches. Several tests call the handler more than once, so later checks build
 * on state left by the earlier ones.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_1/world_entity_fixture.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_world_entities_1.h"

namespace thrower_events_test {

using world_entity_fixture::kEnt;
using world_entity_fixture::kScene;

constexpr uint32_t kBlock = 0x600000;
constexpr uint32_t kPoint = 0x580000;
constexpr uint32_t kNode = 0x581000;
constexpr uint32_t kChar = 0x590000;
constexpr uint32_t kCharScene = 0x591000;

class ThrowerEventsTest : public world_entity_fixture::WorldEntityTest {
 protected:
  void SetUp() override {
    WorldEntityTest::SetUp();
    // These are the bits of 100.0f, the value the timers' clock fields are expected to hold later.
    st32(guest_data::GameClock, 0x42C80000u);
    // The handler pops one x87 value after this slot, so the fake has to push one.
    slot(34, 4).returns_st0(0.0);
    s176_ = &slot(176, 8);
    // An answer of 1 sends the end event down the animation branch unless a test changes it.
    s177_ = &slot(177, 8).returns(1);
    put_floats(kPoint, {1.0f, 2.0f, 3.0f, 4.0f});
  }
  FakeGuestFunction *s176_ = nullptr, *s177_ = nullptr;
};

TEST_F(ThrowerEventsTest, NewBuildsTheObject) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
  auto& base = fake(guest_addr::AnimatedGameObjectBase_Construct, "Base");
  EXPECT_EQ(call_std(Entity322740_Create), 0);
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_EQ(alloc.call(0).args[0], 1640u);
  EXPECT_EQ(base.call(0).ecx, kBlock);
  EXPECT_EQ(ld32(kBlock), guest_data::ArcThrower_vtable);
  EXPECT_EQ(ldf32(kBlock + 1516), 0.0f);
  EXPECT_EQ(ldf32(kBlock + 1520), 100.0f);
  EXPECT_EQ(ld32(kBlock + 852), 0x0300002Eu);
  EXPECT_EQ(ld32(kBlock + 856), 0x01000149u);
  // With a null block the log may hold only the allocation: neither the base constructor nor a
  // field store may follow.
  alloc.returns(0);
  clear_calls();
  EXPECT_EQ(call_std(Entity322740_New), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), std::vector<std::string>{"MemAlloc"});
}

TEST_F(ThrowerEventsTest, OtherEventsOnlyCallTheTwoSlots) {
  // An id that is neither the hook nor the end event, so both branches are skipped.
  st32(kEnt + 588, 0x16000011);
  EXPECT_EQ(call_this(Entity322740_HandleEvent, kEnt, kPoint), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot34", "slot176"}));
  EXPECT_EQ(s176_->call(0).args[0], 0x20u);
  EXPECT_EQ(s176_->call(0).args[1], 0u);
}

TEST_F(ThrowerEventsTest, HookEventSpawnsAtThePointMovedWithTheCharacter) {
  st32(kEnt + 588, 0x1600001A);
  st32(guest_data::ActiveCharacter, kChar);
  st32(kChar + 4, kCharScene);
  put_floats(kCharScene + 200, {5.0f, 5.0f, 5.0f, 1.0f});
  put_floats(kChar + 2164, {4.0f, 5.0f, 3.0f, 1.0f});
  auto& spawn = fake(guest_addr::Entity322740_SpawnObject4100012D, "Spawn").pops(16);
  call_this(Entity322740_HandleEvent, kEnt, kPoint);
  EXPECT_EQ(spawn.call(0).arg_f32(0), 1.0f);  // no linked object: unchanged
  // Any non-zero link word switches the move on. Position less reference is (1, 0, 2, 0), so the
  // point (1, 2, 3, 4) is expected at (2, 2, 5, 4).
  st32(kCharScene + 328, 0x700000);
  call_this(Entity322740_HandleEvent, kEnt, kPoint);
  EXPECT_EQ(spawn.call(1).arg_f32(0), 2.0f);
  EXPECT_EQ(spawn.call(1).arg_f32(1), 2.0f);
  EXPECT_EQ(spawn.call(1).arg_f32(2), 5.0f);
  EXPECT_EQ(spawn.call(1).arg_f32(3), 4.0f);
  st32(kEnt + 1564, 0x200);
  auto& conf = fake(guest_addr::ArcThrower_SpawnConfigured, "Configured").pops(16);
  call_this(Entity322740_HandleEvent, kEnt, kPoint);
  // The configured spawn gets the point as it came: z is 3, not the moved 5, although the
  // character is still linked.
  EXPECT_EQ(conf.call(0).arg_f32(2), 3.0f);
  EXPECT_EQ(spawn.count(), 2u);
}

TEST_F(ThrowerEventsTest, EndEventStartsTheCountdown) {
  st32(kEnt + 588, 0x16000004);
  st32(kEnt + 16, kNode);
  stf32(kNode + 84, 2.5f);
  auto& anim = fake(guest_addr::GameObject_RequestAnimation, "Anim").pops(4);
  fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
  // Two bits are set so the check can tell clearing one bit from clearing the whole byte.
  st8(kEnt + 1348, 0x11);
  call_this(Entity322740_HandleEvent, kEnt, kPoint);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot34", "slot176", "slot177", "Anim", "Entry"}));
  EXPECT_EQ(anim.call(0).args[0], 0x09000185u);
  EXPECT_EQ(ld8(kEnt + 1348), 0x01u);
  EXPECT_EQ(ldf32(kEnt + 1220), 2.5f);
  EXPECT_EQ(ldf32(kEnt + 1224), 2.5f);
  EXPECT_EQ(ldf32(kEnt + 1228), 100.0f);
  // Slot 177 answering 0 with the base word set hands over to slot 137; no node gives 4 s.
  clear_calls();
  s177_->returns(0);
  slot(137);
  st32(kEnt + 1168, 1);
  st32(kEnt + 16, 0);
  call_this(Entity322740_HandleEvent, kEnt, kPoint);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot34", "slot176", "slot177", "slot137"}));
  EXPECT_EQ(ldf32(kEnt + 1224), 4.0f);
  clear_calls();
  // The slot still answers 0, but without the base word the handler must go back to its own
  // animation.
  st32(kEnt + 1168, 0);
  call_this(Entity322740_HandleEvent, kEnt, kPoint);
  EXPECT_EQ(call_log().back(), "Entry");
}

}  // namespace thrower_events_test
