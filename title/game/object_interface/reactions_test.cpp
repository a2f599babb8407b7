/*
 * Runs the object-interface reaction routines on one object, scene and model item laid out in
 * guest memory, with the functions they call replaced by recording fakes. The set-up builds that
 * layout afresh, together with a vtable and a fixed clock, before each test body runs. A test then
 * writes raw fields by offset, calls the routine through call_this, and checks the argument bytes
 * it removed, the fields it left behind and what the fakes saw.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_interface/object_interface_test_support.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

namespace reactions_test {

using namespace object_interface_support;

constexpr uint32_t kVt = 0x5F0000;
constexpr uint32_t kHook53 = 0x5F1000, kHook55 = 0x5F1100, kHook62 = 0x5F1200;
constexpr uint32_t kRecord = 0x530000;
constexpr uint32_t kOwned = 0x531000;
constexpr uint32_t kPads = 0x532000;

class ReactionsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object_with_model();
    std::vector<uint32_t> slots(64, 0);
    slots[53] = kHook53;
    slots[55] = kHook55;
    slots[62] = kHook62;
    // Slot n lies at kVt + 4 * n, so slot 53 is at kVt + 212. The other slots stay null, so a call
    // through one of them reaches no fake.
    for (uint32_t i = 0; i < slots.size(); ++i) st32(kVt + 4 * i, slots[i]);
    put_object(kObj, kVt);
    // 42.5 is exact in a float, so the start stamps copied from the clock can be compared for
    // equality.
    stf32(guest_data::GameClock, 42.5f);
  }
};

// The low byte of the kind decides: 0x80 and above gives flags 0x1010 and 2.0, below gives 0x0010
// and 0.8. 0x180 and 0x100 show that the bits above that byte are ignored.
TEST_F(ReactionsTest, StartReactionAKinds) {
  auto& hook = fake(kHook62, "Start");
  struct Case {
    uint32_t kind;
    uint16_t bits;
    float main;
  } cases[] = {{0x80, 0x1010, 2.0f}, {0xFF, 0x1010, 2.0f}, {0x7F, 0x0010, 0.8f}, {0x180, 0x1010, 2.0f},
               {0x100, 0x0010, 0.8f}};
  for (const Case& k : cases) {
    // The word is reset on each turn, since a 0x0010 left by the turn before would lead into the
    // restart path of the next test. 0x0100 stands for an unrelated flag that has to survive.
    st16(kObj + 608, 0x0100);
    EXPECT_EQ(call_this(GameObject_StartReactionA, kObj, k.kind), 4);
    EXPECT_EQ(ld16(kObj + 608), 0x0100u | k.bits) << k.kind;
    EXPECT_EQ(ldf32(kObj + 640), k.main);
    EXPECT_EQ(ldf32(kObj + 644), 42.5f);
    EXPECT_EQ(ldf32(kObj + 648), 0.1f);
    EXPECT_EQ(ldf32(kObj + 652), 42.5f);
  }
  EXPECT_EQ(hook.calls().size(), 5u);
  EXPECT_EQ(hook.call(0).ecx, kObj);
}

// With 0x0010 already set, the flags and the pair at +640 and +644 stay as they were. Just the
// pair at +648 and +652 is rewritten, and slot 62 is not called again.
TEST_F(ReactionsTest, SecondStartOnlyRestartsTheShortTimer) {
  auto& hook = fake(kHook62, "Start");
  st16(kObj + 608, 0x0010);
  stf32(kObj + 640, 0.3f);
  stf32(kObj + 644, 1.0f);
  stf32(kObj + 648, 0.0f);
  EXPECT_EQ(call_this(GameObject_StartReactionA, kObj, 0x80u), 4);
  EXPECT_EQ(ld16(kObj + 608), 0x0010u);
  EXPECT_EQ(ldf32(kObj + 640), 0.3f);
  EXPECT_EQ(ldf32(kObj + 644), 1.0f);
  EXPECT_EQ(ldf32(kObj + 648), 0.1f);
  EXPECT_EQ(ldf32(kObj + 652), 42.5f);
  EXPECT_TRUE(hook.calls().empty());
}

TEST_F(ReactionsTest, EndExpiryReleasesTheSpawnedObject) {
  auto& destroy = fake(guest_addr::RegisteredObject_Destroy, "Destroy");
  st16(kObj + 608, 0x1011);
  st32(kObj + 636, kOwned);
  stf32(kItem + 248, 0.0f);
  EXPECT_EQ(call_this(GameObject_EndExpiry, kObj), 0);
  // 0x1011 loses 0x1000 and 0x0001, while 0x0010 stays.
  EXPECT_EQ(ld16(kObj + 608), 0x0010u);
  EXPECT_EQ(destroy.call(0).ecx, kOwned);
  EXPECT_EQ(ld32(kObj + 636), 0u);
  EXPECT_EQ(ldf32(kItem + 248), 1.0f);
  // The first call zeroed +636, so the second finds nothing to destroy and the count stays at one.
  EXPECT_EQ(call_this(GameObject_EndExpiry, kObj), 0);
  EXPECT_EQ(destroy.calls().size(), 1u);
}

TEST_F(ReactionsTest, PauseAndResume) {
  stf32(kItem + 248, 0.5f);
  EXPECT_EQ(call_this(GameObject_PauseModel, kObj), 0);
  EXPECT_EQ(ldf32(kItem + 248), 0.0f);
  EXPECT_EQ(call_this(GameObject_ResumeModel, kObj), 0);
  // Resuming writes 1.0; the 0.5 from before the pause is not restored.
  EXPECT_EQ(ldf32(kItem + 248), 1.0f);
  put_object_with_model(0);
  EXPECT_EQ(call_this(GameObject_PauseModel, kObj), 0);
  EXPECT_EQ(ldf32(kItem + 248), 1.0f);
}

TEST_F(ReactionsTest, HooksThenRumble) {
  fake(kHook53, "H53");
  // pops gives the argument bytes a fake removes as callee, 4 for each word, so it has to match
  // what the routine pushes.
  auto& h55 = fake(kHook55, "H55").pops(4);
  auto& rumble = fake(guest_addr::PadManager_RequestRumble, "Rumble").pops(12);
  st32(guest_data::PadManagerObject, kPads);
  st8(guest_data::ActivePadIndex, 2);
  EXPECT_EQ(call_this(GameObject_RunHooksAndRumble, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"H53", "H55", "Rumble"}));
  EXPECT_EQ(h55.call(0).args[0], 4u);
  EXPECT_EQ(rumble.call(0).ecx, kPads);
  EXPECT_EQ(rumble.call(0).args[0], 2u);
  EXPECT_EQ(rumble.call(0).args[1], 0x40u);
  EXPECT_EQ(rumble.call(0).args[2], 50u);
}

TEST_F(ReactionsTest, RecordFadeStep) {
  // The step is 2.0 x 0.125 = 0.25, taken off the current value at +612 and bounded by the target
  // at +616.
  stf32(guest_data::Float_2F7768, 2.0f);
  stf32(guest_data::BaseOverFrameRate, 0.125f);
  stf32(guest_data::FloatThreeQuarters, 0.75f);
  auto& rec = fake(guest_addr::RegisteredObject_GetAttachedRecord, "Record").returns(kRecord);
  auto& spawn = fake(guest_addr::SpawnTypedObjectAtObject, "Spawn");
  // 1.0 - 2.0 x 0.125 = 0.75 to the item; x 0.75 = 0.5625 kept and to the record.
  put_floats(kObj + 612, {1.0f, 0.5f});
  put_floats(kItem + 76, {9, 9, 9, 9});
  EXPECT_EQ(call_this(GameObject_UpdateRecordFade, kObj), 0);
  EXPECT_EQ(floats_at(kItem + 76, 4), (std::vector<float>{0.75f, 0.75f, 0.75f, 0.0f}));
  EXPECT_EQ(ldf32(kObj + 612), 0.5625f);
  EXPECT_EQ(floats_at(kRecord + 100, 4), (std::vector<float>{0.5625f, 0.5625f, 0.5625f, 0.0f}));
  EXPECT_EQ(rec.call(0).ecx, kObj);
  // Below the target it stops at the target before the scaling.
  put_floats(kObj + 612, {0.6f, 0.5f});
  EXPECT_EQ(call_this(GameObject_UpdateRecordFade, kObj), 0);
  // 0.6 - 0.25 = 0.35 lies below the target 0.5, so the item gets 0.5 and the kept value is 0.5 x
  // 0.75 = 0.375.
  EXPECT_EQ(ldf32(kItem + 76), 0.5f);
  EXPECT_EQ(ldf32(kObj + 612), 0.375f);
  // Equal: nothing written.
  put_floats(kObj + 612, {0.5f, 0.5f});
  put_floats(kItem + 76, {9, 9, 9, 9});
  EXPECT_EQ(call_this(GameObject_UpdateRecordFade, kObj), 0);
  EXPECT_EQ(ldf32(kItem + 76), 9.0f);
  // Three updates but two record look-ups: the equal case returns to the caller without asking for
  // the record.
  EXPECT_EQ(rec.calls().size(), 2u);
  EXPECT_TRUE(spawn.calls().empty());
  // The event spawns on every step, with or without a fade.
  st32(kObj + 588, 0x16000052);
  EXPECT_EQ(call_this(GameObject_UpdateRecordFade, kObj), 0);
  EXPECT_EQ(call_this(GameObject_UpdateRecordFade, kObj), 0);
  ASSERT_EQ(spawn.calls().size(), 2u);
  EXPECT_EQ(spawn.call(0).args[0], 0x0400022Eu);
  EXPECT_EQ(spawn.call(0).args[1], kScene);
  EXPECT_EQ(spawn.call(0).args[2], 0u);
  // The event word is left set, which is why the second step spawned again.
  EXPECT_EQ(ld32(kObj + 588), 0x16000052u);
  // No scene object: nothing at all.
  st32(kObj + 4, 0);
  EXPECT_EQ(call_this(GameObject_UpdateRecordFade, kObj), 0);
  EXPECT_EQ(spawn.calls().size(), 2u);
}

}  // namespace reactions_test
