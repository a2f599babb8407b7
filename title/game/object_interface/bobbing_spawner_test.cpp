/*
 * Runs the BobbingSpawner functions and TestGameProgressGate on guest memory, with recorded fakes
 * in place of the guest routines they call. The fixture lays out an object, its method table and
 * the jump table of the update; a test then stores fields and constants, calls a function and
 * checks EAX, memory and the recorded arguments. Two words of the object drive the update: the
 * animation at +964 picks the body and the event at +588 triggers its action. The update consumes
 * the event word, so a test stores it again before the next triggered call.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_interface/object_interface_test_support.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_6.h"

namespace bobbing_spawner_test {

using namespace object_interface_support;

constexpr uint32_t kVt = 0x5F0000;
constexpr uint32_t kSlotBase = 0x5F1000;
// Gives slot n its own guest address, 16 bytes from the next, so that a fake can be bound to a
// single slot: slot 35 is 0x5F1230 and slot 48 is 0x5F1300.
uint32_t slot_fn(uint32_t n) { return kSlotBase + 0x10 * n; }
// Table entries 0..4 name the five bodies; animation 0x09000117 + i selects entry i.
constexpr uint32_t kBodies[5] = {0x132, 0x1B2, 0x202, 0x38D, 0x3A1};

class BobbingSpawnerTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object_with_model();
    for (uint32_t i = 0; i < 60; ++i) st32(kVt + 4 * i, slot_fn(i));
    put_object(kObj, kVt);
    stf32(guest_data::FloatZero, 0.0f);
    // Update dispatches in two steps: the animation minus 0x09000117 picks a byte of the case
    // index, and that byte picks a word of the jump table. With byte i equal to i, animation
    // 0x09000119 gives 2 and lands at Update + 0x202.
    for (uint32_t i = 0; i < 5; ++i) {
      st32(guest_data::BobbingSpawner_Update_JumpTable + 4 * i, guest_addr::BobbingSpawner_Update + kBodies[i]);
      st8(guest_data::BobbingSpawner_Update_CaseIndex + i, static_cast<uint8_t>(i));
    }
    // A state of 1 keeps Update off its first-run path; FirstRunAndBobbing stores 0 to take it.
    st32(kObj + 1020, 1);
  }
};

TEST_F(BobbingSpawnerTest, SetupAttachesAndConfigures) {
  // pops gives the argument bytes the callee removes, here five words of four bytes, which matches
  // the five arguments compared below. A wrong figure would leave the guest stack pointer off.
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(kItem);
  auto& slot = fake(guest_addr::AnimatedModel_SetChannelPruning, "Slot").pops(12);
  auto& rate = fake(guest_addr::RateNode_SetRate, "Rate").pops(4);
  fake(guest_addr::Object_SaveModelTransform, "Save");
  auto& bits = fake(guest_addr::GameObject_SetLinkedWordBits, "Bits").pops(4);
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  auto& flags = fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  auto& req = fake(guest_addr::GameObject_RequestAnimation, "Request").pops(4);
  auto& entry = fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
  st32(kObj + 1020, 5);
  stf32(kObj + 1028, 5.0f);
  stf32(kObj + 1032, 5.0f);
  EXPECT_EQ(call_this(BobbingSpawner_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ldf32(kObj + 1028), 0.0f);
  EXPECT_EQ(ldf32(kObj + 1032), 0.0f);
  // Comparing the whole log checks the order of the calls as well as their presence. The attach
  // has to come first because the model it returns is the ECX of the pruning call.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Attach", "Slot", "Rate", "Save", "Bits", "Mask",
                                                  "Flags", "Request", "Entry"}));
  std::vector<uint32_t> a(attach.call(0).args, attach.call(0).args + 5);
  EXPECT_EQ(a, (std::vector<uint32_t>{0x03000030, 0x010000BE, 0, 0, 1}));
  EXPECT_EQ(slot.call(0).ecx, kItem);
  EXPECT_EQ(slot.call(0).args[0], 0u);
  EXPECT_EQ(slot.call(0).args[1], 6u);
  EXPECT_EQ(slot.call(0).args[2], 1u);
  EXPECT_EQ(rate.call(0).args[0], 0x42700000u);
  EXPECT_EQ(bits.call(0).args[0], 3u);
  EXPECT_EQ(mask.call(0).args[0], guest_data::AssetManager);
  EXPECT_EQ(mask.call(0).args[1], 65u);
  EXPECT_EQ(flags.call(0).args[0], 63u);
  EXPECT_EQ(req.call(0).args[0], 0x09000117u);
  EXPECT_EQ(entry.call(0).args[0], kObj + 1032);
  EXPECT_EQ(ld32(kObj + 1020), 0u);
  EXPECT_EQ(ld32(kObj + 980), 0xFFFFu);
  EXPECT_EQ(ld16(kObj + 1024), 10u);
  // No model: -1, nothing else.
  clear_calls();
  attach.returns(0);
  // State 5 is stored again, so that finding 5 afterwards proves Setup gave up before it reset
  // this word.
  st32(kObj + 1020, 5);
  EXPECT_EQ(call_this(BobbingSpawner_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Attach"}));
  EXPECT_EQ(ld32(kObj + 1020), 5u);
}

TEST_F(BobbingSpawnerTest, SmallMethods) {
  // The comparison is strict: at 0.5 against a limit of 0.5 the countdown counts as finished,
  // while 0.75 counts as running.
  stf32(guest_data::WindClothMeshWindY, 0.5f);
  stf32(kObj + 1036, 0.5f);
  EXPECT_EQ(call_this(BobbingSpawner_CountdownRunning, kObj), 0);
  EXPECT_EQ(c.al(), 0u);
  stf32(kObj + 1036, 0.75f);
  EXPECT_EQ(call_this(BobbingSpawner_CountdownRunning, kObj), 0);
  EXPECT_EQ(c.al(), 1u);
  st32(kObj + 964, 0x09000198);
  EXPECT_EQ(call_this(BobbingSpawner_NotInAnimation198, kObj, 5u), 4);
  EXPECT_EQ(c.al(), 0u);
  st32(kObj + 964, 0x09000197);
  EXPECT_EQ(call_this(BobbingSpawner_NotInAnimation198, kObj, 5u), 4);
  EXPECT_EQ(c.al(), 1u);
  // Countdown = r x span + base.
  stf32(guest_data::Float_2F0A9C, 4.0f);
  stf32(guest_data::BodyImpulseLimit, 1.5f);
  auto& rnd = fake(guest_addr::Random_Float, "Rand").returns_st0(0.25);
  EXPECT_EQ(call_this(BobbingSpawner_RandomiseCountdown, kObj), 0);
  EXPECT_EQ(ldf32(kObj + 1036), 2.5f);
  EXPECT_EQ(rnd.call(0).ecx, guest_data::GameRandomSeed);
}

// The requested phase is kept up to and including the limit; above it a random draw takes its
// place. Here 2.0 is stored unchanged and the generator stays idle, while 2.5 becomes 0.625.
TEST_F(BobbingSpawnerTest, RequestWithPhase) {
  stf32(guest_data::Float_30D778, 2.0f);
  auto& rnd = fake(guest_addr::Random_Float, "Rand").returns_st0(0.625);
  auto& req = fake(guest_addr::GameObject_RequestAnimation, "Request").pops(4);
  auto& entry = fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
  EXPECT_EQ(call_this(BobbingSpawner_RequestAnimationWithPhase, kObj, 0x0900013Bu, bits(2.0f)), 8);
  EXPECT_EQ(ldf32(kObj + 1032), 2.0f);
  EXPECT_TRUE(rnd.calls().empty());
  EXPECT_EQ(req.call(0).args[0], 0x0900013Bu);
  EXPECT_EQ(entry.call(0).args[0], kObj + 1032);
  EXPECT_EQ(entry.call(0).args[1], 0u);
  EXPECT_EQ(call_this(BobbingSpawner_RequestAnimationWithPhase, kObj, 0x0900013Bu, bits(2.5f)), 8);
  EXPECT_EQ(ldf32(kObj + 1032), 0.625f);
}

// Slot 48 decides whether the animation is entered: its 0 leads to EAX = 1 and no request, its 1
// requests 0x09000198 and resets the phase from 0.5 to 0.
TEST_F(BobbingSpawnerTest, EnterAnimation198AndShape) {
  auto& test = fake(slot_fn(48), "Slot48").pops(4).returns(0);
  auto& req = fake(guest_addr::GameObject_RequestAnimation, "Request").pops(4);
  fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
  stf32(kObj + 1032, 0.5f);
  EXPECT_EQ(call_this(BobbingSpawner_EnterAnimation198, kObj, 9u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(test.call(0).args[0], 9u);
  EXPECT_TRUE(req.calls().empty());
  test.returns(1);
  EXPECT_EQ(call_this(BobbingSpawner_EnterAnimation198, kObj, 9u), 4);
  EXPECT_EQ(req.call(0).args[0], 0x09000198u);
  EXPECT_EQ(ldf32(kObj + 1032), 0.0f);
  constexpr uint32_t kOut = 0x540000;
  stf32(guest_data::Float_30B1D8, 2.0f);
  auto& shape = fake(guest_addr::GameObject_GetShape, "Shape").pops(4).returns(1);
  // Of the three floats at +32 the first two are doubled by the factor 2.0 and the third keeps its
  // 5.0, which a uniform scale would fail.
  put_floats(kOut + 32, {1.0f, 3.0f, 5.0f});
  EXPECT_EQ(call_this(BobbingSpawner_GetShapeScaled, kObj, kOut), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(floats_at(kOut + 32, 3), (std::vector<float>{2.0f, 6.0f, 5.0f}));
  shape.returns(0);
  EXPECT_EQ(call_this(BobbingSpawner_GetShapeScaled, kObj, kOut), 4);
  EXPECT_EQ(c.g_eax, 0u);
}

// The gate is open while the progress counter is 0, without a lookup. With a nonzero counter it
// depends on the registered object: no object keeps it shut, a word of 10 at +296 keeps it shut,
// and 9 opens it.
TEST_F(BobbingSpawnerTest, ProgressGate) {
  auto& reg = fake(guest_addr::SmallObject_GetRegistered, "Registered").returns(0);
  EXPECT_EQ(call_std(TestGameProgressGate), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_TRUE(reg.calls().empty());
  st32(guest_data::ProgressClampedValue, 3);
  EXPECT_EQ(call_std(TestGameProgressGate), 0);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(reg.call(0).ecx, guest_data::GameProgress);
  constexpr uint32_t kOwner = 0x540000;
  reg.returns(kOwner);
  st32(kOwner + 296, 10);
  EXPECT_EQ(call_std(TestGameProgressGate), 0);
  EXPECT_EQ(c.al(), 0u);
  st32(kOwner + 296, 9);
  EXPECT_EQ(call_std(TestGameProgressGate), 0);
  EXPECT_EQ(c.al(), 1u);
}

TEST_F(BobbingSpawnerTest, FirstRunAndBobbing) {
  auto& first = fake(slot_fn(35), "FirstRun");
  st32(kObj + 1020, 0);
  put_floats(kObj + 672, {1, 2, 3, 4});
  stf32(guest_data::Float_2F0AA4, 0.5f);
  stf32(guest_data::FloatTenth, 0.25f);
  stf32(guest_data::FloatTwoPi, 6.0f);
  st32(kObj + 964, 0x09000117 + 200);  // outside the table
  EXPECT_EQ(call_this(BobbingSpawner_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(first.calls().size(), 1u);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(ld32(kObj + 1020), 1u);
  // Bobbing: height = 2 + 0.5 sin(phase); the phase steps and wraps past one turn.
  st32(kObj + 964, 0x0900013B);
  // The index byte of this animation lies 0x24 = 36 places into the table, past the five that the
  // fixture fills, so the test points it at entry 4 itself.
  st8(guest_data::BobbingSpawner_Update_CaseIndex + (0x0900013B - 0x09000117), 4);
  // 5.875 + 0.25 = 6.125 passes the turn of 6.0 and leaves 0.125. The height uses the sine of
  // 5.875, the phase before the step.
  stf32(kObj + 1028, 5.875f);
  EXPECT_EQ(call_this(BobbingSpawner_Update, kObj), 0);
  EXPECT_EQ(ldf32(kScene + 204), static_cast<float>(2.0 + 0.5 * std::sin(5.875)));
  EXPECT_EQ(ldf32(kObj + 1028), 0.125f);
  EXPECT_EQ(first.calls().size(), 1u);
}

// The stepped phase is wrapped before it is rounded: 6.2f + 0.1f - 6.2831855f keeps the low bits of
// the unrounded sum at 0x037F. Worked out with exact fractions, rounding to 53 or 24 bits at each step.
TEST_F(BobbingSpawnerTest, PhaseIsWrappedOnTheX87Stack) {
  st32(kObj + 1020, 1);
  stf32(guest_data::FloatTenth, 0.1f);
  stf32(guest_data::FloatTwoPi, 6.2831855f);
  st32(kObj + 964, 0x0900013B);
  st8(guest_data::BobbingSpawner_Update_CaseIndex + (0x0900013B - 0x09000117), 4);
  // The precision bits of the control word, 8 and 9, are both set in 0x037F and both clear in
  // 0x007F, which rounds to 24 bits. Near 6.3 a 24-bit value moves in steps of 2^-21, while the
  // result near 0.0168 can hold steps of 2^-29. Those eight lost bits are why the second pattern
  // ends in 00 and not in 34.
  const struct {
    uint16_t cw;
    uint32_t phase;
  } cases[] = {{0x037F, 0x3C89BE34u}, {0x007F, 0x3C89BE00u}};
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    stf32(kObj + 1028, 6.2f);
    EXPECT_EQ(call_this(BobbingSpawner_Update, kObj), 0);
    EXPECT_EQ(bits(ldf32(kObj + 1028)), k.phase) << std::hex << k.cw;
  }
}

TEST_F(BobbingSpawnerTest, CountdownAndEventLatch) {
  // One update takes 0.25 off a positive countdown without clamping at zero, so 0.125 becomes
  // -0.125. After that the value stands still, as does an exact 0.
  stf32(guest_data::TickOverFrameRate, 0.25f);
  st32(kObj + 964, 0x09000117 + 4);  // nothing
  stf32(kObj + 1036, 0.125f);
  st32(kObj + 588, 0x16000004);
  EXPECT_EQ(call_this(BobbingSpawner_Update, kObj), 0);
  EXPECT_EQ(ldf32(kObj + 1036), -0.125f);
  // The byte at +1040 reports the event for one update: it is 1 after the call that consumes the
  // event word and back to 0 after the next.
  EXPECT_EQ(ld8(kObj + 1040), 1u);
  EXPECT_EQ(ld32(kObj + 588), 0u);
  EXPECT_EQ(call_this(BobbingSpawner_Update, kObj), 0);
  EXPECT_EQ(ldf32(kObj + 1036), -0.125f);
  EXPECT_EQ(ld8(kObj + 1040), 0u);
  stf32(kObj + 1036, 0.0f);
  EXPECT_EQ(call_this(BobbingSpawner_Update, kObj), 0);
  EXPECT_EQ(ldf32(kObj + 1036), 0.0f);
}

TEST_F(BobbingSpawnerTest, FinishLowersTheModelSpawnerCount) {
  st32(kObj + 964, 0x09000117);  // body 0
  st32(kObj + 588, 0x16000004);
  stf32(kObj + 1032, 0.5f);
  constexpr uint32_t kHead = 0x540000, kHeadVt = 0x5E0000, kDescGetter = 0x5E1000, kDesc = 0x5E2000;
  put_vtable(kHeadVt, {kDescGetter});
  put_object(kHead, kHeadVt);
  // The getter returns kDesc, whose first word holds the ModelSpawner descriptor, so the class is
  // recognised through that word and not by the returned address itself.
  st32(kDesc, guest_data::ModelSpawner_TypeDescriptor);
  auto& desc = fake(kDescGetter, "Desc").returns(kDesc);
  auto& first = fake(guest_addr::ListNode_FirstPayload, "First").pops(4).returns(kHead);
  st32(kHead + 1264, 5);
  EXPECT_EQ(call_this(BobbingSpawner_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(first.call(0).args[0], kObj + 884);
  EXPECT_EQ(ld32(kHead + 1264), 4u);
  // Another class: no change.
  desc.returns(0x5E3000);
  st32(kObj + 588, 0x16000004);
  EXPECT_EQ(call_this(BobbingSpawner_Update, kObj), 0);
  EXPECT_EQ(ld32(kHead + 1264), 4u);
  // Phase at zero: a new countdown and the wait animation.
  stf32(kObj + 1032, 0.0f);
  st32(kObj + 588, 0x16000004);
  fake(guest_addr::Random_Float, "Rand").returns_st0(0.0);
  auto& req = fake(guest_addr::GameObject_RequestAnimation, "Request").pops(4);
  fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
  EXPECT_EQ(call_this(BobbingSpawner_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(req.call(0).args[0], 0x0900013Bu);
  // Without the event nothing happens.
  EXPECT_EQ(call_this(BobbingSpawner_Update, kObj), 0);
  EXPECT_EQ(req.calls().size(), 1u);
}

TEST_F(BobbingSpawnerTest, GateAndEndBodies) {
  auto& gate_owner = fake(guest_addr::SmallObject_GetRegistered, "Registered").returns(0);
  auto& req = fake(guest_addr::GameObject_RequestAnimation, "Request").pops(4);
  fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
  fake(guest_addr::Random_Float, "Rand").returns_st0(0.0);  // a phase of 1.0 is drawn again
  stf32(guest_data::WindClothMeshWindY, 0.5f);
  st32(kObj + 964, 0x09000117 + 1);  // body 1
  st32(kObj + 588, 0x16000004);
  EXPECT_EQ(call_this(BobbingSpawner_Update, kObj), 0);
  EXPECT_EQ(req.call(0).args[0], 0x09000117u);  // the gate is open (counter 0)
  st32(guest_data::ProgressClampedValue, 1);
  stf32(kObj + 1036, 1.0f);
  st32(kObj + 588, 0x16000004);
  EXPECT_EQ(call_this(BobbingSpawner_Update, kObj), 0);
  EXPECT_EQ(req.calls().size(), 1u);  // the countdown runs
  stf32(kObj + 1036, 0.0f);
  st32(kObj + 588, 0x16000004);
  EXPECT_EQ(call_this(BobbingSpawner_Update, kObj), 0);
  EXPECT_EQ(req.call(1).args[0], 0x09000197u);
  // The first pass saw counter 0 and made no lookup; the other two made one apiece. The gate is
  // therefore asked even when the running countdown then holds the request back.
  EXPECT_EQ(gate_owner.calls().size(), 2u);
  st32(kObj + 964, 0x09000117 + 3);  // body 3
  EXPECT_EQ(call_this(BobbingSpawner_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  st32(kObj + 588, 0x16000004);
  EXPECT_EQ(call_this(BobbingSpawner_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

TEST_F(BobbingSpawnerTest, SpawnAtThePointOrInFront) {
  constexpr uint32_t kOwner = 0x540000;
  st32(guest_data::CameraOwnerPtr, kOwner);
  put_words(kOwner + 1036, {0x11, 0x22, 0x33, 0x44});
  st16(kObj + 1024, 10);
  bool answers = true;
  auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does(
      [&](GuestContext& g, const FakeCall& k) {
        stf32(k.args[1], 7.0f);
        stf32(k.args[1] + 4, 8.0f);
        stf32(k.args[1] + 8, 9.0f);
        stf32(k.args[1] + 12, 1.0f);
        g.g_eax = answers ? 1 : 0;
      });
  // The record is copied while the spawn call runs, before the guest can reuse the memory behind
  // the pointer.
  std::vector<uint32_t> rec;
  auto& spawn = fake(guest_addr::SpawnConfiguredEntity, "Spawn").does(
      [&](GuestContext&, const FakeCall& k) {
        rec.clear();
        for (uint32_t i = 0; i < 18; ++i) rec.push_back(ld32(k.args[0] + 4 * i));
      });
  auto& broadcast = fake(guest_addr::SceneObject_BroadcastSlot19, "Broadcast").pops(8);
  fake(guest_addr::Random_Float, "Rand").returns_st0(0.0);
  auto& req = fake(guest_addr::GameObject_RequestAnimation, "Request").pops(4);
  fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
  st32(kObj + 964, 0x09000117 + 2);  // body 2
  st32(kObj + 588, 0x1600002E);
  EXPECT_EQ(call_this(BobbingSpawner_Update, kObj), 0);
  EXPECT_EQ(query.call(0).args[0], 0x1000001Bu);
  EXPECT_EQ(query.call(0).args[2], 16u);
  EXPECT_EQ(spawn.call(0).args[1], 0x10323u);
  EXPECT_EQ(rec[0], kScene);
  EXPECT_EQ(rec[1], bits(7.0f));
  EXPECT_EQ(rec[4], bits(1.0f));
  EXPECT_EQ(rec[5], bits(200.0f));
  EXPECT_EQ(rec[6], 0x11u);
  EXPECT_EQ(rec[9], 0x44u);
  EXPECT_EQ(rec[10], 0x010000BEu);
  EXPECT_EQ(rec[11], 0x0200009Du);
  EXPECT_EQ(rec[12], 0x01000040u);
  EXPECT_EQ(rec[13], 0x04000068u);
  EXPECT_EQ(rec[16] & 0xFFFF, 10u);
  EXPECT_EQ(rec[17], bits(0.08f));
  EXPECT_EQ(broadcast.call(0).args[0], 0x020000BAu);
  EXPECT_EQ(broadcast.call(0).args[1], 0u);
  EXPECT_TRUE(req.calls().empty());
  // No point: in front of the object; the event 0x16000004 only requests the idle animation.
  answers = false;
  // The fake still writes its point, but the answer 0 means it must be ignored. From (1, 2, 3)
  // with the word at +220 zero, y gains 1.5 to reach 3.5, z moves by 2.0 from 3 to 1, and x stays
  // at 1.
  stf32(guest_data::Float_2FD954, 2.0f);
  stf32(guest_data::FloatOneAndHalf, 1.5f);
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
  stf32(kScene + 220, 0.0f);
  st32(kObj + 588, 0x1600002E);
  EXPECT_EQ(call_this(BobbingSpawner_Update, kObj), 0);
  EXPECT_EQ(rec[1], bits(1.0f));
  EXPECT_EQ(rec[2], bits(3.5f));
  EXPECT_EQ(rec[3], bits(1.0f));
  st32(kObj + 588, 0x16000004);
  EXPECT_EQ(call_this(BobbingSpawner_Update, kObj), 0);
  EXPECT_EQ(spawn.calls().size(), 2u);
  EXPECT_EQ(req.call(0).args[0], 0x09000117u);
}

}  // namespace bobbing_spawner_test
