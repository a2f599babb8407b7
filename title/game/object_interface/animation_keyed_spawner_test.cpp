/*
 * Runs the spawner's guest functions against faked callees and checks the calls they make, the
 * state they leave and the value they return. The fixture lays out an object, its vtable, its keys
 * and both jump tables in guest memory. A test then maps an animation to a table entry, sets the
 * flag and event, and runs an update. Object state and recorded calls carry over between updates
 * within a test, so later call indexes and expectations depend on the steps before them.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_interface/object_interface_test_support.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_6.h"

namespace animation_keyed_spawner_test {

using namespace object_interface_support;

// Guest addresses picked for the fake vtable, the function in its slot 34 and the keys record.
constexpr uint32_t kVt = 0x5F0000;
constexpr uint32_t kSlot34 = 0x5F1000;
constexpr uint32_t kKeys = 0x530000;
// Low-table bodies (entries 0..6) and high-table bodies (entries 0..4), by offset.
constexpr uint32_t kLow[7] = {0x4E, 0x9D, 0x119, 0x170, 0x1C9, 0x226, 0x284};
// The position in each array is the entry number passed to the mapping helpers. Entry 0 means the
// gate body in the low table but the default exit in the high one.
constexpr uint32_t kHigh[5] = {0x9D, 0x2FA, 0x361, 0x3F9, 0x4A0};
constexpr uint32_t kRandomPhase = 0xC47A0000u;

// Fixture that gives each test a plain, switchable object and working jump tables. The
// per-animation index bytes are left to the tests, which write just the ones they use.
class AksTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object_with_model();
    std::vector<uint32_t> slots(50, 0);
    // Slot 34 is the one virtual call the update makes itself; the other slots stay zero.
    slots[34] = kSlot34;
    for (uint32_t i = 0; i < slots.size(); ++i) st32(kVt + 4 * i, slots[i]);
    put_object(kObj, kVt);
    st32(kObj + 12, kKeys);
    // The second word is the one compared with the special key. 0x42000010 does not match, so
    // tests begin with a plain object and write 0x42000059 to change that.
    put_words(kKeys, {0x41000010, 0x42000010});
    for (uint32_t i = 0; i < 7; ++i) {
      // Entries hold absolute addresses, as the update subtracts its own entry address before
      // choosing a case.
      st32(guest_data::AnimationKeyedSpawner_Update_JumpTableLow + 4 * i,
           guest_addr::AnimationKeyedSpawner_Update + kLow[i]);
    }
    for (uint32_t i = 0; i < 5; ++i) {
      st32(guest_data::AnimationKeyedSpawner_Update_JumpTableHigh + 4 * i,
           guest_addr::AnimationKeyedSpawner_Update + kHigh[i]);
    }
    // The update reads its phase limit from guest data, so the tests have to supply it.
    stf32(guest_data::FloatHalf, 0.5f);
    pre_ = &fake(guest_addr::PhasedObject_BaseUpdate, "Pre");
    // Pops 12 bytes for the three stack arguments: animation, phase and a zero. The object goes in
    // a register and is not among the recorded arguments.
    req_ = &fake(guest_addr::Object_RequestAnimationWithPhase, "Request").pops(12).returns(1);
    phase_ = &fake(guest_addr::Object_SetPhase1028, "Phase").pops(4);
  }
  // Animation a in the low range mapped to low entry e, or in the high range to high entry e.
  void animation_low(uint32_t a, uint32_t e) {
    st32(kObj + 1024, a);
    // For example, animation 0x09000005 with entry 0 writes 0 into index byte 3.
    st8(guest_data::AnimationKeyedSpawner_Update_CaseIndexLow + (a - 0x09000002), static_cast<uint8_t>(e));
  }
  // Works like the low helper but counts from 0x090000D3, so 0x090000D5 with entry 3 writes 3 into
  // index byte 2.
  void animation_high(uint32_t a, uint32_t e) {
    st32(kObj + 1024, a);
    st8(guest_data::AnimationKeyedSpawner_Update_CaseIndexHigh + (a - 0x090000D3), static_cast<uint8_t>(e));
  }
  // Writes the flag and event afresh on each call, because a normal exit clears the event. The
  // default event is neither the on nor the off event, so it triggers no switching.
  uint32_t update(bool flag, uint32_t event = 0x16000001) {
    st8(kObj + 1032, flag ? 1 : 0);
    st32(kObj + 588, event);
    EXPECT_EQ(call_this(AnimationKeyedSpawner_Update, kObj), 0);
    return c.g_eax;
  }
  // Flattens the requests into animation and phase pairs, counted from the start of the test and
  // not from the last update.
  std::vector<uint32_t> requested() {
    std::vector<uint32_t> v;
    for (const FakeCall& k : req_->calls()) {
      v.push_back(k.args[0]);
      v.push_back(k.args[1]);
    }
    return v;
  }
  FakeGuestFunction *pre_, *req_, *phase_;
};

// Covers the plain and special variants and then both failure exits, in that order, on the same
// object.
TEST_F(AksTest, Setup) {
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(kItem);
  fake(guest_addr::AnimatedModel_SetChannelPruning, "Slot").pops(12);
  fake(guest_addr::RateNode_SetRate, "Rate").pops(4);
  auto& target = fake(guest_addr::GameObject_SetTargetPoint, "Target").pops(16);
  auto& bc = fake(guest_addr::SceneObject_BroadcastSlot19, "Broadcast").pops(8);
  // Small integers serve as coordinates because setup copies the position word by word without
  // doing arithmetic on it.
  put_words(kScene + 200, {1, 2, 3, 4});
  EXPECT_EQ(call_this(AnimationKeyedSpawner_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(attach.call(0).args[0], 0x0300002Eu);
  EXPECT_EQ(attach.call(0).args[1], 0x010000BEu);
  EXPECT_EQ(attach.call(0).args[4], 1u);
  EXPECT_EQ(req_->call(0).args[0], 0x090000E0u);
  EXPECT_EQ(req_->call(0).args[1], 0u);
  std::vector<uint32_t> t(target.call(0).args, target.call(0).args + 4);
  EXPECT_EQ(t, (std::vector<uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(ld8(kObj + 956) & 1u, 1u);
  EXPECT_EQ(bc.call(0).args[0], 0x020000BAu);
  EXPECT_EQ(bc.call(0).args[1], 0u);
  EXPECT_EQ(ld32(kObj + 1208), 0x40000000u);
  put_words(kKeys, {0x41000010, 0x42000059});
  EXPECT_EQ(call_this(AnimationKeyedSpawner_Setup, kObj), 0);
  EXPECT_EQ(attach.call(1).args[0], 0x03000050u);
  attach.returns(0);
  EXPECT_EQ(call_this(AnimationKeyedSpawner_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // With no scene object, setup leaves before attaching, which is why the attach count below stays
  // at 3 after four calls.
  st32(kObj + 4, 0);
  EXPECT_EQ(call_this(AnimationKeyedSpawner_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(attach.calls().size(), 3u);
}

TEST_F(AksTest, Switches) {
  auto& bc = fake(guest_addr::SceneObject_BroadcastSlot19, "Broadcast").pops(8);
  // Bit 0 is set next to the off bit to show that switching on and off leaves unrelated bits
  // alone.
  st32(kObj + 1208, 0x40000001);
  EXPECT_EQ(call_this(AnimationKeyedSpawner_SwitchOn, kObj, 0x020000BAu), 4);
  EXPECT_EQ(ld32(kObj + 1208), 1u);
  EXPECT_EQ(bc.call(0).args[1], 1u);
  EXPECT_EQ(call_this(AnimationKeyedSpawner_SwitchOff, kObj, 0x020000BAu), 4);
  EXPECT_EQ(ld32(kObj + 1208), 0x40000001u);
  EXPECT_EQ(bc.call(1).args[1], 0u);
  // Starts from zero so that the off bit seen afterwards must come from this call.
  st32(kObj + 1208, 0);
  EXPECT_EQ(call_this(AnimationKeyedSpawner_SwitchOffWithAnimation73, kObj, 5u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kObj + 1208), 0x40000000u);
  EXPECT_EQ(requested(), (std::vector<uint32_t>{0x09000073, kRandomPhase}));
}

TEST_F(AksTest, SpawnAtPoint0E) {
  constexpr uint32_t kOwner = 0x540000;
  st32(guest_data::CameraOwnerPtr, kOwner);
  // Lets one fake first refuse the point and then provide it.
  bool answers = false;
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does(
      [&](GuestContext& g, const FakeCall& k) {
        // Fills the record even when answering 0, so the first call proves that the result decides
        // and not the record's contents.
        stf32(k.args[1], 5.0f);
        g.g_eax = answers ? 1 : 0;
      });
  std::vector<uint32_t> rec;
  auto& spawn = fake(guest_addr::SpawnConfiguredEntity, "Spawn").does(
      [&](GuestContext&, const FakeCall& k) {
        rec.clear();
        // The record is a guest local that does not outlive the call, so its words are copied
        // inside the fake. Word i is at byte offset 4 * i: 17 is offset 68 and 18 is offset 72.
        for (uint32_t i = 0; i < 19; ++i) rec.push_back(ld32(k.args[0] + 4 * i));
      });
  EXPECT_EQ(call_this(AnimationKeyedSpawner_SpawnAtPoint0E, kObj), 0);
  EXPECT_TRUE(spawn.calls().empty());
  answers = true;
  EXPECT_EQ(call_this(AnimationKeyedSpawner_SpawnAtPoint0E, kObj), 0);
  EXPECT_EQ(spawn.call(0).args[1], 0x10323u);
  // Word 1 is where the spawn point begins, so the 5.0 written by the query must turn up here.
  EXPECT_EQ(rec[1], bits(5.0f));
  EXPECT_EQ(rec[11], 0x020000D8u);
  EXPECT_EQ(rec[17], bits(0.14f));
  put_words(kKeys, {0x41000010, 0x42000059});
  EXPECT_EQ(call_this(AnimationKeyedSpawner_SpawnAtPoint0E, kObj), 0);
  EXPECT_EQ(spawn.call(1).args[1], 0x10F03u);
  EXPECT_EQ(rec[11], 0x0200017Du);
  EXPECT_EQ(rec[18], 0xBE20D97Cu);
}

TEST_F(AksTest, PreparationAndExitB) {
  auto& save = fake(guest_addr::Object_SaveModelTransform, "Save");
  // Both state bits are set, to check that the save clears its own bit and leaves 0x02.
  st8(kObj + 956, 0x03);
  st32(kObj + 1024, 0x09000001);  // below the low range: exit B
  EXPECT_EQ(update(true), 2u);
  EXPECT_EQ(save.calls().size(), 1u);
  EXPECT_EQ(ld8(kObj + 956), 0x02u);
  EXPECT_EQ(phase_->call(0).args[0], kRandomPhase);
  EXPECT_EQ(ld32(kObj + 588), 0u);
  // The transform has to be saved before the base update runs.
  EXPECT_EQ(call_log()[0], "Save");
  EXPECT_EQ(call_log()[1], "Pre");
  // Edge cases of the ranges: just above the split value, just below the high range and just past
  // its end. With the flag clear, none of them may set a phase or request anything.
  for (uint32_t a : {0x09000092u, 0x090000D2u, 0x090001ABu}) {
    st32(kObj + 1024, a);
    EXPECT_EQ(update(false), 2u);
  }
  EXPECT_EQ(phase_->calls().size(), 1u);
  EXPECT_TRUE(req_->calls().empty());
}

TEST_F(AksTest, Split91) {
  st32(kObj + 1024, 0x09000091);
  EXPECT_EQ(update(false), 2u);
  EXPECT_TRUE(req_->calls().empty());
  EXPECT_EQ(update(true), 2u);
  EXPECT_EQ(requested(), (std::vector<uint32_t>{0x09000125, kRandomPhase}));
}

// The failing gate requests at once, even without the flag, and the key selects the animation and
// phase.
TEST_F(AksTest, GateLow) {
  animation_low(0x09000005, 0);
  auto& gate = fake(guest_addr::TestGameProgressGate, "Gate").returns(0);
  auto& target = fake(guest_addr::GameObject_SetTargetPoint, "Target").pops(16);
  EXPECT_EQ(update(false), 2u);
  EXPECT_EQ(requested(), (std::vector<uint32_t>{0x09000029, 0}));
  put_words(kKeys, {0x41000010, 0x42000059});
  EXPECT_EQ(update(false), 2u);
  EXPECT_EQ(req_->call(1).args[0], 0x090001AAu);
  EXPECT_EQ(req_->call(1).args[1], kRandomPhase);
  gate.returns(1);
  put_floats(kObj + 672, {1, 2, 3, 4});
  // The flag is set here to show that the default exit still runs after the homeward request,
  // giving the single phase call checked below.
  EXPECT_EQ(update(true), 2u);
  EXPECT_EQ(target.call(0).args[0], bits(1.0f));
  EXPECT_EQ(req_->call(2).args[0], 0x090000E0u);
  EXPECT_EQ(ld8(kObj + 956) & 2u, 2u);
  EXPECT_EQ(phase_->calls().size(), 1u);
}

TEST_F(AksTest, TurnBodies) {
  auto& turn = fake(kSlot34, "Turn").pops(4);
  animation_low(0x09000029, 2);
  stf32(kObj + 1028, 0.25f);
  EXPECT_EQ(update(false), 2u);
  EXPECT_EQ(turn.call(0).args[0], bits(0.1f));
  EXPECT_TRUE(req_->calls().empty());
  EXPECT_EQ(update(true), 2u);
  EXPECT_EQ(requested(), (std::vector<uint32_t>{0x0900002A, 0}));
  // Exactly the limit counts as the second half, so the turn count stays at 2.
  stf32(kObj + 1028, 0.5f);  // not below: exit C
  EXPECT_EQ(update(true), 2u);
  EXPECT_EQ(req_->call(1).args[0], 0x09000002u);
  EXPECT_EQ(turn.calls().size(), 2u);
  // Entry 3: the turn, then by key and switch-off state.
  animation_low(0x0900002A, 3);
  // This body requests without the flag, unlike entry 4 further down.
  EXPECT_EQ(update(false), 2u);
  EXPECT_EQ(req_->call(2).args[0], 0x090000D3u);
  st32(kObj + 1208, 0x40000000);
  EXPECT_EQ(update(false), 2u);
  EXPECT_EQ(req_->call(3).args[0], 0x09000125u);
  // The off bit is still set from the previous step, so this shows that the special key takes
  // precedence over it.
  put_words(kKeys, {0x41000010, 0x42000059});
  EXPECT_EQ(update(false), 2u);
  EXPECT_EQ(req_->call(4).args[0], 0x090001AAu);
  // Entry 4: waits for the flag.
  animation_low(0x0900002B, 4);
  // Remembers the running count, since earlier steps have already made requests.
  size_t n = req_->calls().size();
  EXPECT_EQ(update(false), 2u);
  EXPECT_EQ(req_->calls().size(), n);
  EXPECT_EQ(update(true), 2u);
  EXPECT_EQ(req_->calls().back().args[0], 0x09000125u);  // still switched off
  st32(kObj + 1208, 0);
  EXPECT_EQ(update(true), 2u);
  EXPECT_EQ(req_->calls().back().args[0], 0x0900002Au);
  EXPECT_EQ(req_->calls().back().args[1], kRandomPhase);
}

TEST_F(AksTest, WalkHomeAndSpawnEnd) {
  animation_low(0x09000011, 5);
  auto& delta = fake(guest_addr::GameObject_ApplyModelDeltaFull, "Delta").pops(4);
  auto& dist = fake(guest_addr::GameObject_DistanceToTarget, "Dist").returns_st0(5.0);
  // The fake leaves a value on the floating-point stack because the update pops one after this
  // call.
  auto& turn = fake(guest_addr::GameObject_TurnTowardsTarget, "Turn").pops(4).returns_st0(0);
  stf32(guest_data::Float_30D77C, 1.0f);
  EXPECT_EQ(update(false), 2u);
  EXPECT_EQ(delta.call(0).args[0], 4u);
  EXPECT_EQ(turn.call(0).args[0], bits(0.1f));
  EXPECT_TRUE(req_->calls().empty());
  // 5.0 was beyond the limit of 1.0 and led to a turn; 0.5 is within it and leads to the request
  // instead.
  dist.returns_st0(0.5);
  EXPECT_EQ(update(false), 2u);
  EXPECT_EQ(requested(), (std::vector<uint32_t>{0x090000E0, bits(1.0f)}));
  animation_low(0x09000012, 6);
  auto& spawn = fake(guest_addr::SpawnTypedObjectAtObject, "Spawn");
  EXPECT_EQ(update(false), 2u);
  EXPECT_TRUE(spawn.calls().empty());
  EXPECT_EQ(update(true, 0x16000033), 0xFFFFFFFFu);
  EXPECT_EQ(spawn.call(0).args[0], 0x0400006Au);
  EXPECT_EQ(spawn.call(0).args[1], kScene);
  // The ending exit must leave the event id in place, where a normal exit would have zeroed it.
  EXPECT_EQ(ld32(kObj + 588), 0x16000033u);
}

TEST_F(AksTest, SwitchBody) {
  animation_high(0x090000D3, 1);
  auto& bc = fake(guest_addr::SceneObject_BroadcastSlot19, "Broadcast").pops(8);
  // Answering 0 stops the spawn step early, so this test needs no spawn fake.
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(0);
  // The flag is clear, so the switch must come from the event alone; the request appears in the
  // second update, where the flag is set.
  EXPECT_EQ(update(false, 0x1600002E), 2u);
  EXPECT_EQ(bc.call(0).args[1], 0u);
  EXPECT_EQ(ld32(kObj + 1208), 0x40000000u);
  EXPECT_EQ(update(true, 0x1600002F), 2u);
  EXPECT_EQ(bc.call(1).args[1], 1u);
  EXPECT_EQ(ld32(kObj + 1208), 0u);
  EXPECT_EQ(requested(), (std::vector<uint32_t>{0x09000167, kRandomPhase}));
}

TEST_F(AksTest, RequestBitsBody) {
  animation_high(0x090000D4, 2);
  // Both request bits are set at once, so each update should consume one, bit 29 first.
  st32(kObj + 1208, 0x30000000);
  EXPECT_EQ(update(false), 2u);
  EXPECT_EQ(ld32(kObj + 1208), 0x10000000u);
  EXPECT_EQ(update(false), 2u);
  EXPECT_EQ(ld32(kObj + 1208), 0u);
  EXPECT_EQ(requested(), (std::vector<uint32_t>{0x09000091, 0, 0x09000091, bits(1.0f)}));
  // With both bits used up, the body falls back to waiting for the flag.
  EXPECT_EQ(update(false), 2u);
  EXPECT_EQ(req_->calls().size(), 2u);
  EXPECT_EQ(update(true), 2u);
  EXPECT_EQ(req_->call(2).args[0], 0x09000125u);
  put_words(kKeys, {0x41000010, 0x42000059});
  EXPECT_EQ(update(true), 2u);
  EXPECT_EQ(req_->call(3).args[0], 0x09000002u);
}

TEST_F(AksTest, GateHighAndReturn) {
  animation_high(0x090000D5, 3);
  auto& gate = fake(guest_addr::TestGameProgressGate, "Gate").returns(0);
  auto& bc = fake(guest_addr::SceneObject_BroadcastSlot19, "Broadcast").pops(8);
  fake(guest_addr::GameObject_SetTargetPoint, "Target").pops(16);
  // A failing gate handles the switch-on event first and then takes the exit that requests
  // 0x09000002.
  EXPECT_EQ(update(true, 0x1600002F), 2u);
  EXPECT_EQ(bc.calls().size(), 1u);
  EXPECT_EQ(requested(), (std::vector<uint32_t>{0x09000002, 0}));
  gate.returns(1);
  EXPECT_EQ(update(false), 2u);
  EXPECT_EQ(req_->call(1).args[0], 0x090000E0u);
  EXPECT_EQ(ld8(kObj + 956) & 2u, 2u);
  // Unlike the low gate body, this one never takes the exit that sets the phase.
  EXPECT_TRUE(phase_->calls().empty());
  // The return body: ends on the flag once the target was pointed home.
  animation_high(0x090000D6, 4);
  fake(guest_addr::GameObject_ApplyModelDeltaFull, "Delta").pops(4);
  auto& turn_target = fake(guest_addr::GameObject_TurnTowardsTarget, "TurnTarget").pops(4).returns_st0(0);
  auto& turn = fake(kSlot34, "Turn").pops(4);
  stf32(kObj + 1028, 0.75f);
  // The returning bit is left over from the passed gate above, and together with the flag and a
  // phase of 0.75 it ends the object.
  EXPECT_EQ(update(true, 0x16000044), 0xFFFFFFFFu);
  EXPECT_EQ(turn.calls().size(), 1u);
  EXPECT_EQ(ld32(kObj + 588), 0x16000044u);
  // Clearing the bit leaves the same phase and flag but makes the body request 0x0900002A instead
  // of ending.
  st8(kObj + 956, 0);
  EXPECT_EQ(update(true), 2u);
  EXPECT_EQ(req_->calls().back().args[0], 0x0900002Au);
  stf32(kObj + 1028, 0.25f);
  EXPECT_EQ(update(true), 2u);
  // The count of 1 shows that the two second-half updates did not steer towards the target.
  EXPECT_EQ(turn_target.calls().size(), 1u);
  EXPECT_EQ(req_->calls().back().args[0], 0x09000011u);
  EXPECT_EQ(req_->calls().back().args[1], bits(1.0f));
}

}  // namespace animation_keyed_spawner_test
