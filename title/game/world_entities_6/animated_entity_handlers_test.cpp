/*
 * Runs the spawn, hit and pool-record handlers against a fake object laid out in guest memory,
 * with each virtual slot and engine call replaced by a recording fake. A test pokes raw field
 * offsets, calls one handler and then checks the recorded arguments, the fields and the returned
 * register. The base fixture supplies the object, its scene pointer, the vtable and the float
 * constants; a derived one adds the fakes that hits need. Since tests use numeric offsets, a
 * change to the object layout has to be repeated here.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_4.h"
#include "title/symbols/game_world_entities_6.h"
#include "title/symbols/engine_core.h"

namespace animated_entity_handlers_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kRecord = 0x530000;
constexpr uint32_t kSlotBase = 0x600000;

// Gives every slot an address of its own, so that one can be faked without the others: slot 34 is
// at 0x602200.
uint32_t slot_at(uint32_t n) { return kSlotBase + 0x100 * n; }

class HandlersTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The handlers load these constants from guest memory, so they must be written before any
    // call. The clock of 5.0 is easy to recognise when it turns up in a timer.
    const std::pair<uint32_t, float> constants[] = {
        {guest_data::FloatZero, 0.0f}, {guest_data::FloatOne, 1.0f},
        {guest_data::FloatThreeTenths, 0.3f}, {guest_data::FloatHalf, 0.5f},
        {guest_data::GameClock, 5.0f}};
    for (auto [at, v] : constants) stf32(at, v);
    put_object(kObj, kVtable);
    put_vtable(kVtable, {});
    // 190 entries reach past slot 185, the highest one the handlers call.
    for (uint32_t n = 0; n < 190; ++n) st32(kVtable + 4 * n, slot_at(n));
    st32(kObj + 4, kScene);
    // This is the serial ID, expected again as the last checked word of the spawn order.
    st32(kObj + 8, 0x4444);
  }
  // The pops argument is the number of stack bytes the fake removes, and has to match the
  // arguments the handler pushes.
  FakeGuestFunction& slot(uint32_t n, const std::string& name, int pops = 0) {
    return fake(slot_at(n), name).pops(pops);
  }
};

TEST_F(HandlersTest, SpawnEventSpawnsAtThePoint) {
  slot(34, "S34", 4).returns_st0(0.0);
  // Stands in for a found attachment: it writes x = 7 and w = 1 into the handler's vector and
  // returns nonzero.
  auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does(
      [](GuestContext& g, const FakeCall& k) {
        stf32(k.args[1], 7.0f);
        stf32(k.args[1] + 12, 1.0f);
        g.g_eax = 1;
      });
  std::vector<uint32_t> order;
  // The order lives in the handler's locals, so its words are copied during the call; afterwards
  // the memory is released.
  auto& spawn = fake(guest_addr::SpawnConfiguredEntity, "Spawn").does([&](GuestContext&, const FakeCall& k) {
    for (uint32_t w = 0; w < 20; ++w) order.push_back(ld32(k.args[0] + 4 * w));
  });
  auto& bc = fake(guest_addr::SceneObject_BroadcastSlot19, "Broadcast").pops(8);
  put_words(kRecord, {11, 12, 13, 14});
  st32(kObj + 588, 0x1600001A);
  st32(kObj + 1516, 3);
  EXPECT_EQ(call_this(WorldEntity330E08_HandleSpawnEvents, kObj, kRecord), 4);
  EXPECT_EQ(query.calls()[0].args[0], 0x1000001Bu);
  EXPECT_EQ(spawn.calls()[0].args[1], 0x1028u);
  EXPECT_EQ(order[0], kScene);
  EXPECT_EQ(order[1], bits(7.0f));
  EXPECT_EQ(order[5], bits(200.0f));
  // Words 6 to 9 are the target taken from kRecord, 10 and 11 the model type and variant, 12 and
  // 13 the end types, and 19 the serial ID.
  EXPECT_EQ((std::vector<uint32_t>{order[6], order[9], order[10], order[11], order[12], order[13], order[19]}),
            (std::vector<uint32_t>{11, 14, 0x0100006E, 0x0200009D, 0x01000040, 0x04000068, 0x4444}));
  EXPECT_EQ(bc.calls()[0].args[1], 0u);
  EXPECT_EQ(ld32(kObj + 1516), 2u);
  // With the query failing, neither the number of spawns nor the count of 2 may change.
  query.does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  call_this(WorldEntity330E08_HandleSpawnEvents, kObj, kRecord);
  EXPECT_EQ(spawn.calls().size(), 1u);
  EXPECT_EQ(ld32(kObj + 1516), 2u);
}

TEST_F(HandlersTest, CycleEventRestartsOrReloads) {
  slot(34, "S34", 4).returns_st0(0.0);
  auto& restart = fake(guest_addr::GameObject_RestartAnimation, "Restart").pops(4);
  fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
  st32(kObj + 588, 0x16000017);
  // These words are the reload value 4 and the spawn count 2; the pause follows at 1520.
  put_words(kObj + 1512, {4, 2});
  stf32(kObj + 1520, 1.5f);
  call_this(WorldEntity330E08_HandleSpawnEvents, kObj, kRecord);
  EXPECT_EQ(restart.calls()[0].args[0], 0x09000119u);
  // The three floats are the wait, the timer's remaining time and its clock reading. Spawns are
  // left, so the wait is 0.
  EXPECT_EQ(floats_at(kObj + 1220, 3), (std::vector<float>{0.0f, 0.0f, 5.0f}));
  EXPECT_EQ(ld32(kObj + 1516), 2u);
  // With the count used up, the same event now waits for the pause of 1.5 and reloads the count to
  // 4.
  st32(kObj + 1516, 0);
  call_this(WorldEntity330E08_HandleSpawnEvents, kObj, kRecord);
  EXPECT_EQ(floats_at(kObj + 1220, 3), (std::vector<float>{1.5f, 1.5f, 5.0f}));
  EXPECT_EQ(ld32(kObj + 1516), 4u);
}

// By default the mask test and the timer both accept, so a hit reaches the damage code unless a
// test changes one of them.
class OnHitTest : public HandlersTest {
 protected:
  FakeGuestFunction& mask_ = fake(guest_addr::GameObject_TestHitMask, "Mask").pops(4).returns(1);
  FakeGuestFunction& timer_ = fake(guest_addr::CountdownTimer_Update, "Timer").returns(1);
  // These fakes are made at construction, before SetUp fills the vtable. That works because slot()
  // computes the address instead of reading the table.
  FakeGuestFunction& react_ = slot(153, "React", 12);
  FakeGuestFunction& pass_ = slot(185, "Pass", 4).returns(0x185);
  // Sends one hit with the given flags, checks that the handler pops its one argument, and returns
  // its answer from EAX.
  uint32_t hit(uint32_t f) {
    st32(kRecord + 64, f);
    EXPECT_EQ(call_this(WorldEntity330E08_OnHit, kObj, kRecord), 4);
    return c.g_eax;
  }
};

TEST_F(OnHitTest, DamageWithCooldownAndClamp) {
  stf32(kObj + 1436, 1.5f);
  st32(kObj + 1324, 0x77);
  EXPECT_EQ(hit(0x1000), 0x77u);  // no bits of 0x8FF
  EXPECT_EQ(ldf32(kObj + 1436), 0.5f);
  EXPECT_EQ(floats_at(kObj + 936, 2), (std::vector<float>{1.0f, 5.0f}));
  EXPECT_EQ(react_.calls()[0].args[0], bits(0.5f));
  EXPECT_EQ(react_.calls()[0].args[1], 1u);
  // The timer fake still answers 1, so the cooldown armed by the first hit does not block this
  // one. Health goes from 0.5 to -0.5 and is clamped to 0.
  EXPECT_EQ(hit(0x800), 0u);  // a 0x8FF bit, none of 0xEE: damage
  EXPECT_EQ(ldf32(kObj + 1436), 0.0f);  // clamped
  EXPECT_EQ(react_.calls()[1].args[0], bits(1.0f));
  EXPECT_EQ(react_.calls()[1].args[1], 0u);
  stf32(kObj + 1436, 3.0f);
  EXPECT_EQ(hit(0x2), 0u);  // a 0xEE bit: reaction without damage
  EXPECT_EQ(ldf32(kObj + 1436), 3.0f);
}

TEST_F(OnHitTest, PassOnAndRefusals) {
  // A refusal by the timer here, and by the mask test below, must both end in slot 185, whose
  // return value comes back unchanged.
  timer_.returns(0);
  EXPECT_EQ(hit(0x800), 0x185u);
  EXPECT_EQ(pass_.calls()[0].args[0], kRecord);
  timer_.returns(1);
  mask_.returns(0);
  EXPECT_EQ(hit(0x1000), 0x185u);
  mask_.returns(1);
  st16(kObj + 1346, 1u << 11);
  EXPECT_EQ(hit(0x1000), 2u);
  st16(kObj + 1346, 0);
  st16(kObj + 608, 0x4);
  EXPECT_EQ(hit(0x1000), 0u);  // o & 0x14
  EXPECT_EQ(hit(0x800), 0u);   // bit 2 without 0x22
  st16(kObj + 608, 0x1);
  auto& s53 = slot(53, "S53");
  auto& s54 = slot(54, "S54");
  EXPECT_EQ(hit(0x11), 0u);
  EXPECT_EQ(s53.calls().size(), 1u);
  // 0x1700 has no bit of 0x8FF but some of 0x700, so it takes the second branch and reaches slot
  // 54 instead of slot 53.
  EXPECT_EQ(hit(0x1700), 0u);
  EXPECT_EQ(s54.calls().size(), 1u);
  st16(kObj + 608, 0);
  // Sets the death bit together with one of the two reaction animations, which must swallow the
  // hit without a new reaction.
  st8(kObj + 956, 8);
  st32(kObj + 964, 0x09000073);
  size_t before = react_.calls().size();
  EXPECT_EQ(hit(0x1000), 0u);
  EXPECT_EQ(react_.calls().size(), before);
}

TEST_F(HandlersTest, PoolRecordOrClass52HandOff) {
  auto& dispatch = fake(guest_addr::DispatchClass52Id, "Dispatch").pops(20).returns(1);
  st32(kObj + 1204, 0x52100003);
  put_floats(kScene + 200, {1, 2, 3, 4});
  EXPECT_EQ(call_this(WorldEntity330E08_EmitPoolRecord, kObj), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(dispatch.calls()[0].args[0], 0x52100003u);
  EXPECT_EQ(dispatch.calls()[0].args[1], bits(1.0f));

  auto& s75 = slot(75, "S75", 4).does([](GuestContext& g, const FakeCall& k) {
    stf32(k.args[0] + 32, 2.0f);
    g.g_eax = 1;
  });
  fake(guest_addr::GameObject_GetPointPosition, "Point").pops(4).does([](GuestContext&, const FakeCall& k) {
    stf32(k.args[0], 9.0f);
  });
  auto& notify = fake(guest_addr::ListenerRegistry_NotifyMaskBits, "Notify").pops(12);
  std::vector<uint32_t> rec;
  auto& add = fake(guest_addr::RecordPool_Add, "Add").pops(4).does([&](GuestContext& g, const FakeCall& k) {
    for (uint32_t w = 0; w < 17; ++w) rec.push_back(ld32(k.args[0] + 4 * w));
    g.g_eax = 1;
  });
  // This ID counts as none, so the dispatcher must not be called a second time and the pool path
  // runs.
  st32(kObj + 1204, 0x52100000);
  put_floats(kScene + 216, {0, 0.75f, 0, 0});
  st16(kObj + 1340, 0x33);
  EXPECT_EQ(call_this(WorldEntity330E08_EmitPoolRecord, kObj), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(dispatch.calls().size(), 1u);
  EXPECT_EQ(notify.calls()[0].args[1], 1u);
  EXPECT_EQ(add.calls()[0].ecx, guest_data::RecordPool);
  EXPECT_EQ(rec[0], bits(9.0f));
  // Words 9 and 11 follow from the size of 2.0: 2.0 times 0.3 and 2.0 times 0.5. Word 12 is the
  // yaw taken from the scene's rotation.
  EXPECT_EQ((std::vector<uint32_t>{rec[8], rec[9], rec[10], rec[11], rec[12], rec[13], rec[14], rec[15]}),
            (std::vector<uint32_t>{0, bits(0.6f), bits(2.0f), bits(1.0f), bits(0.75f), 0x40C90FDB, 0, 0}));
  // Two 16-bit fields share this word: the code in the low half and the no-model value in the high
  // half.
  EXPECT_EQ(rec[16], 0x00080033u);  // code 0x33, no model record: 8
  // With the pool flag set and a model link present, the code becomes 5 and the high half 0.
  st8(kObj + 1556, 1);
  st32(kScene + 328, 0x5C0000);
  rec.clear();
  call_this(WorldEntity330E08_EmitPoolRecord, kObj);
  EXPECT_EQ(rec[15], 0x5100001Cu);
  EXPECT_EQ(rec[16], 5u);
  // Slot 75 now declines, so the count of added records has to stay at 2. The ID 0xFFFFFFFF checks
  // the other value that skips the dispatcher.
  s75.does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  st32(kObj + 1204, 0xFFFFFFFFu);
  call_this(WorldEntity330E08_EmitPoolRecord, kObj);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(add.calls().size(), 2u);
}

}  // namespace animated_entity_handlers_test
