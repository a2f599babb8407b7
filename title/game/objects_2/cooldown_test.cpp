/*
 * Checks the cooldown object function by function with the engine calls replaced by fakes, then
 * drives its per-frame update state by state. The base fixture builds an object whose vtable slots
 * lead to distinct fake addresses. The update fixture adds a jump table in guest memory and a
 * helper that sets state and event before each frame. Results are read from the recorded calls,
 * from EAX and from the object's fields, and flags persist between runs unless a test resets them.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_world_entities_6.h"

namespace cooldown_test {

constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kHit = 0x530000;
constexpr uint32_t kCharScene = 0x551000;
constexpr uint32_t kFn = 0x600000;

// A free function, because the fake that uses it captures nothing and so has no fixture to call.
// The four falling values make a swapped component show up.
void put_floats_static(uint32_t at) {
  stf32(at, 9.0f);
  stf32(at + 4, 8.0f);
  stf32(at + 8, 7.0f);
  stf32(at + 12, 6.0f);
}

// Supplies the scene, serial id, placement record and clock that the functions read. The clock of
// 6.0 is the stamp expected in the timer wherever a cooldown is set.
class CooldownTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kSelf, kVtable);
    st32(kSelf + 4, kScene);
    st32(kSelf + 8, 0x1234);
    st32(kSelf + 16, kRecord);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::GameClock, 6.0f);
    // Slot s points to kFn + s, so a fake at kFn + 43 stands for slot 43 and the tests can name
    // slots by number.
    for (uint32_t s : {34u, 40u, 43u, 71u, 122u, 123u, 124u}) st32(kVtable + 4 * s, kFn + s);
  }
};

// All three entry addresses are called, the last one being a second entry to the variant's
// creator. Each must also return 0 when the allocation does.
TEST_F(CooldownTest, CreatorsStartWithTheCooldownRunOut) {
  struct Case { uint32_t entry, vtable; };
  const Case cases[] = {{guest_addr::CooldownObject_Create, guest_data::CooldownObject_vtable},
                        {guest_addr::CooldownObjectVariant_Create, guest_data::CooldownObjectVariant_vtable},
                        {guest_addr::CooldownObjectVariant_Create_Entry464C0, guest_data::CooldownObjectVariant_vtable}};
  for (const Case& k : cases) {
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0x580000);
    fake(guest_addr::BehaviourObject_Construct, "Ctor");
    EXPECT_EQ(icall_std(k.entry), 0);
    EXPECT_EQ(c.g_eax, 0x580000u);
    EXPECT_EQ(alloc.call(0).args[0], 1232u);
    EXPECT_EQ(ld32(0x580000), k.vtable);
    // The remaining time is 0 and the clock stamp is the current 6.0.
    EXPECT_EQ(floats_at(0x580000 + 1224, 2), (std::vector<float>{0.0f, 6.0f}));
    fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
    EXPECT_EQ(icall_std(k.entry), 0);
    EXPECT_EQ(c.g_eax, 0u);
  }
}

// The rows give the placement flags, the two stored ranges and the near and far ranges expected.
// They cover a second range ignored without the cue flag, one used with it, and the defaults for
// zero in both modes.
TEST_F(CooldownTest, SetUpRangesAndFailures) {
  auto& model = fake(guest_addr::GameObject_AttachAnimatedModel, "Model").pops(16).returns(1);
  fake(guest_addr::GameObject_ShrinkScale, "Shrink");
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  auto& flags = fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  auto& attach = fake(guest_addr::GameObject_EnsureAttachment, "Attach").pops(16);
  auto& enter9 = fake(guest_addr::BehaviourObject_EnterState9, "Enter9").pops(8);
  struct Case { uint32_t flags; float a, b; float r1, r2; };
  const Case cases[] = {
      {0x00, 12.0f, 7.0f, 12.0f, 10.0f}, {0x10, 12.0f, 7.0f, 12.0f, 7.0f}, {0x10, 0.0f, 0.0f, 30.0f, 20.0f},
      {0x00, 0.0f, 0.0f, 30.0f, 10.0f},
  };
  for (const Case& k : cases) {
    // Set-up adds the record's flags to this word, so without the reset the cue flag 0x10 of one
    // row would leak into the last one.
    st32(kSelf + 952, 0);
    st32(kSelf + 980, 0xFF);
    put_words(kRecord + 36, {k.flags});
    put_floats(kRecord + 52, {k.a, k.b});
    EXPECT_EQ(call_this(CooldownObject_SetUp, kSelf), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(ldf32(kSelf + 1204), k.r1);
    EXPECT_EQ(ldf32(kSelf + 1208), k.r2);
    // Set-up must clear 0x22 from the query flags: 0xFF becomes 0xDD.
    EXPECT_EQ(ld32(kSelf + 980), 0xDDu);
  }
  EXPECT_EQ(model.call(0).args[1], 0x010000ACu);
  EXPECT_EQ(mask.call(0).args[1], 1u);
  EXPECT_EQ(flags.call(0).args[0], 0x8FFu);
  EXPECT_EQ(attach.call(0).args[2], 0x0200005Fu);
  EXPECT_EQ(enter9.call(0).arg_f32(0), 45.0f);
  EXPECT_EQ(enter9.call(0).args[1], 1u);
  EXPECT_EQ(ld32(kSelf + 1220) & 4, 4u);
  // Both bits together must fail the set-up, although the model is attached successfully.
  st32(kRecord + 36, 0x8080);
  EXPECT_EQ(call_this(CooldownObject_SetUp, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  st32(kRecord + 36, 0);
  // The previous case left 0x8080 in the object. Clearing it makes the missing model the only
  // cause of the next failure.
  st32(kSelf + 952, 0);
  model.returns(0);
  EXPECT_EQ(call_this(CooldownObject_SetUp, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

TEST_F(CooldownTest, HitHandlerAndSecondRange) {
  struct Case { uint8_t check, start; uint32_t word; uint32_t result; bool exit; };
  // The first two rows stop at one of the timer calls and skip the exit sequence. The last two
  // reach it and differ only in bit 19 of the hit word, which gives 1 instead of 2.
  const Case cases[] = {{1, 0, 0, 1, false}, {0, 1, 0, 1, false}, {0, 0, 0x80000, 1, true}, {0, 0, 0, 2, true}};
  for (const Case& k : cases) {
    clear_calls();
    fake(guest_addr::BehaviourObject_CheckTimerOnHit, "Check").pops(4).returns(k.check);
    fake(guest_addr::BehaviourObject_StartHitTimers, "Start").pops(4).returns(k.start);
    auto& exit = fake(guest_addr::BehaviourObject_RunExitSequence, "Exit").pops(8);
    st32(kHit + 64, k.word);
    st32(kSelf + 952, 0);
    // The low four bits are set so that the result 0xC shows two of them cleared and two kept.
    st32(kSelf + 1220, 0xF);
    EXPECT_EQ(call_this(CooldownObject_HandleHit, kSelf, kHit), 4);
    EXPECT_EQ(c.g_eax, k.result);
    EXPECT_EQ(exit.count(), k.exit ? 1u : 0u);
    if (!k.exit) continue;
    EXPECT_EQ(exit.call(0).args[0], kHit + 64);
    EXPECT_EQ(exit.call(0).args[1], 0u);
    EXPECT_EQ(ld32(kSelf + 952), 0x8000u);
    EXPECT_EQ(ld32(kSelf + 1220), 0xCu);
  }
  // The range fake answers 1 in both rounds, so a result of 0 can only come from the running
  // timer, and its call count shows that the range was not asked.
  for (uint8_t out : {0, 1}) {
    auto& timer = fake(guest_addr::CountdownTimer_Update, "Timer").returns(out);
    auto& far = fake(guest_addr::BehaviourObject_IsCharacterInFarRange, "Far").pops(4).returns(1);
    EXPECT_EQ(call_this(CooldownObject_InRange2, kSelf, 1u), 4);
    EXPECT_EQ(c.al(), out);
    EXPECT_EQ(timer.call(0).ecx, kSelf + 1224);
    EXPECT_EQ(far.count(), out ? 1u : 0u);
  }
}

TEST_F(CooldownTest, SpawnFromAttachmentAimsAtTheCharacter) {
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  put_floats(kCharScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
  stf32(guest_data::Float_2F0AF0, 0.5f);
  // The first pass finds no attachment, and the log must end with the query.
  auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(0);
  call_this(CooldownObject_SpawnFromAttachment, kSelf);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Query"}));
  EXPECT_EQ(query.call(0).ecx, kScene);
  EXPECT_EQ(query.call(0).args[0], 0x10000040u);
  EXPECT_EQ(query.call(0).args[2], 0x10u);
  EXPECT_EQ(query.call(0).args[3], 0u);
  // The second pass replaces the fake with one that writes a point into the answer buffer given as
  // its second argument and reports success.
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([](GuestContext& g, const FakeCall& q) {
    put_floats_static(q.args[1]);
    g.g_eax = 1;
  });
  std::vector<uint32_t> words;
  auto& spawn = fake(guest_addr::SpawnConfiguredEntity, "Spawn").does([&](GuestContext&, const FakeCall& q) {
    // The record lives in a temporary guest block that is released before the function returns, so
    // its words are copied while the spawn call is running. Twenty words reach up to and including
    // the owner id at offset 76.
    for (uint32_t i = 0; i < 20; ++i) words.push_back(ld32(q.args[0] + 4 * i));
  });
  auto& cast = fake(guest_addr::SceneObject_BroadcastSlot19, "Broadcast").pops(8);
  st32(kSelf + 1220, 0x7);
  call_this(CooldownObject_SpawnFromAttachment, kSelf);
  EXPECT_EQ(spawn.call(0).args[1], 0x1DE8u);
  ASSERT_EQ(words.size(), 20u);
  auto fb = [](float f) { return std::bit_cast<uint32_t>(f); };
  EXPECT_EQ(words[0], kScene);
  EXPECT_EQ(std::vector<uint32_t>(words.begin() + 1, words.begin() + 5), (std::vector<uint32_t>{fb(9), fb(8), fb(7), fb(6)}));
  EXPECT_EQ(words[5], fb(50.0f));
  // The target is the character's position with only the second component raised, 2.0 plus 0.5.
  EXPECT_EQ(std::vector<uint32_t>(words.begin() + 6, words.begin() + 10), (std::vector<uint32_t>{fb(1), fb(2.5f), fb(3), fb(4)}));
  EXPECT_EQ(words[10], 0x01000160u);
  EXPECT_EQ(words[11], 0x020000BAu);
  EXPECT_EQ(words[12], 0x01000160u);
  EXPECT_EQ(words[13], 0x0400016Du);
  EXPECT_EQ(words[17], fb(0.3f));
  EXPECT_EQ(words[18], 0x3DD67750u);
  EXPECT_EQ(words[19], 0x1234u);
  EXPECT_EQ(cast.call(0).args[0], 0x020000BAu);
  EXPECT_EQ(cast.call(0).args[1], 0u);
  // From 0x7 only bit 1 goes, leaving 0x5.
  EXPECT_EQ(ld32(kSelf + 1220), 0x5u);
}

TEST_F(CooldownTest, NotifyThenPostThePoolRecord) {
  for (uint32_t flags : {0u, 8u}) {
    clear_calls();
    st32(kSelf + 952, flags);
    auto& notify = fake(guest_addr::ListenerRegistry_NotifyMaskBits, "Notify").pops(12);
    auto& post = fake(guest_addr::BehaviourObject_PostPoolRecord, "Post").returns(0);
    EXPECT_EQ(call_this(CooldownObject_NotifyAndQueueTarget, kSelf), 0);
    EXPECT_EQ(notify.count(), flags ? 1u : 0u);
    if (flags) {
      EXPECT_EQ(notify.call(0).args[0], kSelf);
      EXPECT_EQ(notify.call(0).args[1], 1u);
    }
    EXPECT_EQ(post.call(0).ecx, kSelf);
    // The pool call must see the test's own return address, which proves that it was reached by a
    // jump and not by a nested call.
    EXPECT_EQ(post.call(0).ret, kTestReturn);
  }
  EXPECT_EQ(call_this(GetTypeDescriptor_2FB65C, 0u), 0);
  EXPECT_EQ(c.g_eax, guest_data::TypeDescriptor2FB65C);
}

// The state numbers used in these tests follow from the table built here: 0 is the timed body, 3
// wait, 5 idle, 7 attack and 10 spawn.
class CooldownUpdateTest : public CooldownTest {
 protected:
  static constexpr uint32_t kBodies[11] = {0x2F, 0x47, 0x5F, 0x8A, 0xC4, 0xEF, 0x134, 0x191, 0x223, 0x232, 0x24E};
  void SetUp() override {
    CooldownTest::SetUp();
    for (uint32_t i = 0; i < 17; ++i) {
      // States 0 to 10 take the eleven bodies in order, and 11 to 16 share index 4, the body that
      // does nothing. The entry address is added because the update subtracts it again.
      st32(guest_data::CooldownObject_Update_JumpTable + 4 * i, guest_addr::CooldownObject_Update + kBodies[i < 11 ? i : 4]);
    }
    fake(guest_addr::GameObject_ApplyCameraAxes, "Axes").pops(4);
    fake(kFn + 43, "Step43");
    range1 = &fake(kFn + 122, "Range1").pops(4).returns(0);
    range2 = &fake(kFn + 123, "Range2").pops(4).returns(0);
    chase = &fake(kFn + 34, "Chase").pops(4);
    idle = &fake(kFn + 40, "Idle");
    enter9 = &fake(guest_addr::BehaviourObject_EnterState9, "Enter9").pops(8);
    enter10 = &fake(guest_addr::BehaviourObject_EnterState10, "Enter10").pops(8);
    enter11 = &fake(guest_addr::BehaviourObject_EnterState11, "Enter11").pops(8);
  }
  // Sets the state and event words by hand, runs one frame and returns EAX. The faked state-entry
  // calls do not change the state word, so each call chooses its state anew.
  uint32_t run(uint32_t state, uint32_t event) {
    st32(kSelf + 956, state);
    st32(kSelf + 588, event);
    clear_calls();
    EXPECT_EQ(call_this(CooldownObject_Update, kSelf), 0);
    return c.g_eax;
  }
  FakeGuestFunction *range1, *range2, *chase, *idle, *enter9, *enter10, *enter11;
};

TEST_F(CooldownUpdateTest, IdleTurnsAggressiveInRange) {
  range1->returns(1);
  // With the character in range at the cycle end, the chase bit set in this frame must already
  // lead to the chase step, and the idle slot still comes last.
  EXPECT_EQ(run(5, 0x16000004), 2u);
  EXPECT_EQ(enter10->call(0).arg_f32(0), 0.0f);
  EXPECT_EQ(enter10->call(0).args[1], 11u);
  EXPECT_EQ(ld32(kSelf + 1220) & 1, 1u);
  EXPECT_EQ(chase->call(0).arg_f32(0), 0.1f);
  EXPECT_EQ(call_log().back(), "Idle");
  range1->returns(0);
  // The flags carry over from the first frame, so this also shows that losing the character clears
  // the chase bit.
  run(5, 0x16000004);
  EXPECT_EQ(enter9->call(0).args[1], 0u);
  EXPECT_EQ(ld32(kSelf + 1220) & 1, 0u);
  EXPECT_EQ(chase->count(), 0u);
}

TEST_F(CooldownUpdateTest, AttackSpawnsOnTheCueAndRestartsTheCooldown) {
  // The query finds no attachment, so the spawn function ends right after it. Its single call is
  // enough to show that the cue was taken.
  auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(0);
  st32(kSelf + 952, 0x10);
  run(7, 0x16000023);
  EXPECT_EQ(query.count(), 1u);
  EXPECT_EQ(ld32(kSelf + 588), 0u);
  auto& cast = fake(guest_addr::SceneObject_BroadcastSlot19, "Broadcast").pops(8);
  // At the cycle end the timer must hold 2.0 remaining, stamped at 6.0. The bit for state 14 is
  // not set, so state 11 follows.
  run(7, 0x16000004);
  EXPECT_EQ(enter11->call(0).arg_f32(0), 20.0f);
  EXPECT_EQ(floats_at(kSelf + 1224, 2), (std::vector<float>{2.0f, 6.0f}));
  EXPECT_EQ(cast.call(0).args[1], 1u);
  st32(kSelf + 952, 0);
  auto& attack = fake(kFn + 124, "Attack");
  st32(kVtable + 4 * 124, kFn + 124);
  // Without the cue flag and before the cycle end, the attack slot is called instead.
  run(7, 0);
  EXPECT_EQ(attack.count(), 1u);
}

TEST_F(CooldownUpdateTest, TimedBodiesSkipTheChaseStepAndSpawnReturns) {
  auto& timed = fake(guest_addr::BehaviourObject_UpdateTimedState, "Timed");
  // The chase bit is set on purpose, so the missing chase call can only be due to the timed body.
  st32(kSelf + 1220, 1);
  run(0, 0);
  EXPECT_EQ(timed.count(), 1u);
  EXPECT_EQ(chase->count(), 0u);
  EXPECT_EQ(idle->count(), 1u);
  fake(guest_addr::BehaviourObject_SpawnAtPoint, "Spawn").pops(4).returns(0x66);
  // The spawn's 0x66 must come back in place of the usual 2, with the idle slot left out.
  EXPECT_EQ(run(10, 0x16000004), 0x66u);
  EXPECT_EQ(idle->count(), 0u);
  // A return state 11 after the timed wait.
  st32(kSelf + 1216, 11);
  run(3, 0x16000004);
  EXPECT_EQ(enter11->call(0).arg_f32(0), 20.0f);
}

}  // namespace cooldown_test
