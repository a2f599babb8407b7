/*
 * Runs the interactive NPC's routines one at a time against a hand-built NPC in guest memory and
 * checks what they leave behind. The shared fixture links an object, its scene object, a vtable
 * and a node at fixed addresses and fills in the float constants that the routines read. Each test
 * then replaces the guest functions it does not want to run with fakes, sets flags and fields by
 * byte offset, makes the call, and compares fields, registers and recorded calls. Tests on angles
 * also switch the x87 control word, because the results depend on where a value is rounded.
 */
#include <bit>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_screen_objects_1.h"

namespace interactive_npc_test {

// The blocks lie at least 0x1000 bytes apart, so the NPC's fields, which are used up to offset
// 1412, cannot run into the scene or the vtable.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kVt = 0x520000;
constexpr uint32_t kNode = 0x530000;
constexpr uint32_t kNodeVt = 0x531000;
constexpr uint32_t kItem = 0x540000;
constexpr uint32_t kMember = 0x550000;

class NpcTest : public GuestTest {
 protected:
  // The base set-up has to come first, since everything after it writes into guest memory. Tests
  // may overwrite these constants afterwards, as the test of the unrounded parameter does.
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kVt);
    st32(kObj + 4, kScene);
    st32(kObj + 16, kNode);
    st32(kNode, kNodeVt);
    // A parameter below this mark asks for a random one: the tests pass -1000, which is below
    // -999, and get the draw, while 0.3 or 0.5 is stored as given.
    stf32(guest_data::Float_30EA9C, -999.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatTwo, 2.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatPi, 3.1415927f);
    stf32(guest_data::FloatTenth, 0.1f);
    stf32(guest_data::Float_311514, -2.3561945f);
    stf32(guest_data::FloatMinusQuarterPi, -0.7853982f);
    stf32(guest_data::FloatThreeQuarterPi, 2.3561945f);
    stf32(guest_data::FloatQuarterPi, 0.7853982f);
    stf32(guest_data::Float_30EAA4, 0.5f);
    // 0.625 is exact in binary, so a drawn parameter can be recognised at any rounding precision.
    // The answer goes on the x87 stack, where the callers expect a float result.
    random_ = &fake(guest_addr::Random_Float, "Random").does([](GuestContext& g, const FakeCall&) { g.fpush(0.625); });
  }
  FakeGuestFunction* random_ = nullptr;
};

TEST_F(NpcTest, ConstructAndDestroy) {
  auto& ctor = fake(guest_addr::GameObject_Construct, "Ctor");
  auto& block = fake(guest_addr::ObjectParamBlockEx_Construct, "Params");
  // The filler tells the fields that the constructor clears from those it leaves alone: a cleared
  // one reads 0, an untouched one 0x99999999.
  guest_fill(kObj + 1020, 0x99, 1416 - 1020);
  // The word at the fs base heads the thread's exception handler chain, so a constructor that
  // links in a handler must put the old head back before it returns.
  uint32_t fs0 = ld32(c.g_fs_base);
  EXPECT_EQ(call_this(InteractiveNpc_Construct, kObj), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(ld32(c.g_fs_base), fs0);
  EXPECT_EQ(ctor.call(0).ecx, kObj);
  EXPECT_EQ(block.call(0).ecx, kObj + 1080);
  EXPECT_EQ(ld32(kObj), guest_data::InteractiveNpc_vtable);
  EXPECT_EQ(ld32(kObj + 1080), guest_data::NpcParamBlock_vtable);
  for (uint32_t off : {1020u, 1024u, 1028u, 1032u, 1040u, 1044u, 1048u, 1052u, 1056u, 1388u, 1392u, 1396u, 1404u, 1412u}) {
    EXPECT_EQ(ld32(kObj + off), 0u) << off;
  }
  EXPECT_FLOAT_EQ(ldf32(kObj + 1036), 10000.0f);
  // The target point at +1064 is not initialised by the constructor, so it holds nothing useful
  // until a routine such as TurnTowards has written it.
  EXPECT_EQ(ld32(kObj + 1064), 0x99999999u);
  auto& base = fake(guest_addr::GameObject_Destruct, "Destruct");
  expect_deleting_dtor(InteractiveNpc_DeletingDestruct, guest_addr::MemFree, kObj, [&](uint32_t self, uint32_t) {
    EXPECT_EQ(ld32(self), guest_data::InteractiveNpc_vtable);
  });
  EXPECT_FALSE(base.calls().empty());
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0x560000);
  call_std(NpcParamBlock_Create);
  EXPECT_EQ(c.g_eax, 0x560000u);
  // 308 bytes is also the room between the block built at +1080 and the field at +1388 (1080 + 308
  // = 1388), so a larger block would run into the NPC's own fields.
  EXPECT_EQ(alloc.call(0).args[0], 308u);
  EXPECT_EQ(ld32(0x560000), guest_data::NpcParamBlock_vtable);
  call_this(InteractiveNpc_GetTypeDescriptorA, kObj);
  EXPECT_EQ(c.g_eax, guest_data::InteractiveNpc_TypeDescriptorA_Record);
  call_this(InteractiveNpc_GetTypeDescriptorB, kObj);
  EXPECT_EQ(c.g_eax, guest_data::InteractiveNpc_TypeDescriptorB_Record);
}

TEST_F(NpcTest, SmallQueries) {
  // The value compared with 4 is the number of argument bytes the routine pops: one word here, 8
  // for two words, 0 for none.
  EXPECT_EQ(call_this(InteractiveNpc_SetQueuedAnim, kObj, 0x09000029u), 4);
  EXPECT_EQ(ld32(kObj + 1052), 0x09000029u);
  EXPECT_EQ(c.g_eax, 0x09000029u);
  struct Flags {
    uint32_t arg, npc;
    uint8_t want;
  };
  // The rows isolate the vetoes: 0x1 alone is accepted, but refused once 0x400000 joins it or the
  // NPC itself carries 0x2000. 0x10 is refused with no veto present, and 0x300 shows that
  // acceptance does not depend on bit 0x1.
  for (const Flags& k : {Flags{0x400001, 0, 0}, Flags{0x1, 0, 1}, Flags{0x1, 0x2000, 0}, Flags{0x10, 0, 0},
                         Flags{0x300, 0, 1}}) {
    st32(kObj + 1032, k.npc);
    EXPECT_EQ(call_this(InteractiveNpc_AcceptsMessageFlags, kObj, k.arg), 4);
    EXPECT_EQ(c.al(), k.want) << std::hex << k.arg;
  }
  st32(kObj + 1032, 0x1000);
  call_this(InteractiveNpc_IsShown, kObj, 0u);
  EXPECT_EQ(c.al(), 1u);
  st32(kObj + 1032, 0x2000);
  call_this(InteractiveNpc_IsShown, kObj, 0u);
  EXPECT_EQ(c.al(), 0u);
  call_this(InteractiveNpc_AlwaysTrue, kObj, 0u);
  EXPECT_EQ(c.al(), 1u);
  st32(kObj + 1032, 0);
  EXPECT_EQ(call_this(InteractiveNpc_RequestInteraction, kObj, 0u), 4);
  EXPECT_EQ(ld32(kObj + 1032), 0x8000u);
  // The bit joins the flags already set (the word is not overwritten); one already set stays; the
  // argument is not read; the answer is 1.
  for (const auto& [before, after] : {std::pair<uint32_t, uint32_t>{0x80020841u, 0x80028841u},
                                      std::pair<uint32_t, uint32_t>{0xFFFFFFFFu, 0xFFFFFFFFu},
                                      std::pair<uint32_t, uint32_t>{0x00008000u, 0x00008000u}}) {
    st32(kObj + 1032, before);
    // A known value in EAX proves that the 1 checked below comes from the routine and is not left
    // over from an earlier call.
    c.g_eax = 0x12345678u;
    EXPECT_EQ(call_this(InteractiveNpc_RequestInteraction, kObj, 0xFFFFFFFFu), 4);
    EXPECT_EQ(ld32(kObj + 1032), after) << std::hex << before;
    EXPECT_EQ(c.g_eax, 1u);
  }
  struct Anim {
    uint32_t anim, flags;
    uint8_t turning, busy, a29;
  };
  // Each row sets one animation and asks all three questions, so an id that answers yes to the
  // wrong one is caught as well. The last row reaches the busy answer with flag 0x20 set.
  for (const Anim& k : {Anim{0x09000085, 0, 1, 0, 0}, Anim{0x09000062, 0, 0, 1, 0}, Anim{0x09000003, 0, 0, 1, 0},
                        Anim{0x09000029, 0, 0, 0, 1}, Anim{0x09000002, 0x20, 0, 1, 0}}) {
    st32(kObj + 1048, k.anim);
    st32(kObj + 1032, k.flags);
    call_this(InteractiveNpc_IsTurning, kObj);
    EXPECT_EQ(c.al(), k.turning);
    call_this(InteractiveNpc_IsBusy, kObj);
    EXPECT_EQ(c.al(), k.busy);
    call_this(InteractiveNpc_IsAnim29, kObj);
    EXPECT_EQ(c.al(), k.a29);
  }
  st8(kObj + 1060, 1);
  call_this(InteractiveNpc_GetAnimEnded, kObj);
  EXPECT_EQ(c.al(), 1u);
  st32(kObj + 1032, 0x800);
  call_this(InteractiveNpc_HasScreenRequest, kObj);
  EXPECT_EQ(c.g_eax, 1u);
}

TEST_F(NpcTest, ReadyQueryHoldsNineTimes) {
  auto& state = fake(0x600000, "NodeState").returns(3);
  // Vtable entries are 4 bytes wide, so slot 15 lies at +60 and slot 119 at +476.
  st32(kNodeVt + 4 * 15, 0x600000);
  auto& held = fake(0x601000, "Slot119").returns(1);
  st32(kVt + 4 * 119, 0x601000);
  std::vector<uint32_t> answers;
  for (int i = 0; i < 11; ++i) {
    call_this(InteractiveNpc_QueryReadyState, kObj);
    answers.push_back(c.g_eax);
    // Slot 119 answers 1 for the first query and 0 from then on. The answer 4 still lasts for nine
    // queries, the first and eight more, before the node's own state 3 comes through.
    held.returns(0);
  }
  EXPECT_EQ(answers, (std::vector<uint32_t>{4, 4, 4, 4, 4, 4, 4, 4, 4, 3, 3}));
  state.returns(2);
  call_this(InteractiveNpc_QueryReadyState, kObj);
  EXPECT_EQ(c.g_eax, 2u);
}

TEST_F(NpcTest, PlayAnimationRemapsAndRequests) {
  auto& has = fake(guest_addr::ResourceObj_HasEntry140, "HasEntry").pops(4).returns(1);
  auto& req = fake(guest_addr::GameObject_RequestAnimation, "Request").pops(4);
  auto& entry = fake(guest_addr::GameObject_SetModelEntryValue, "EntryValue").pops(8);
  st32(kObj + 1044, 2);
  // The scene holds a pointer 4 bytes into the model object, and the check below expects the
  // routine to take those 4 bytes off again: kItem + 4 becomes kItem.
  st32(kScene + 316, kItem + 4);
  // With flag 0x10000 set, the requested 0x09000029 is swapped for 0x090001F6 before the model is
  // asked, so the check, the request and the stored id must agree on the new one.
  st32(kObj + 1032, 0x10000);
  st32(kObj + 1052, 0x777);
  EXPECT_EQ(call_this(InteractiveNpc_PlayAnimation, kObj, 0x09000029u, bits(0.5f)), 8);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(has.call(0).ecx, kItem);
  EXPECT_EQ(has.call(0).args[0], 0x090001F6u);
  EXPECT_EQ(req.call(0).args[0], 0x090001F6u);
  EXPECT_EQ(ld32(kObj + 1048), 0x090001F6u);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1056), 0.5f);
  EXPECT_EQ(ld32(kObj + 1052), 0u);
  // The model entry is given the address of the parameter field and not its value, so the field
  // has to stay at +1056 for as long as the model uses it.
  EXPECT_EQ(entry.call(0).args[0], kObj + 1056);
  EXPECT_EQ(entry.call(0).args[1], 0u);
  EXPECT_TRUE(random_->calls().empty());
  // The model lacks it: nothing changes.
  has.returns(0);
  // The queued id is put back because the successful call cleared it; a refused animation must
  // leave it in place.
  st32(kObj + 1052, 0x777);
  call_this(InteractiveNpc_PlayAnimation, kObj, 0x09000002u, bits(0.25f));
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(kObj + 1048), 0x090001F6u);
  EXPECT_EQ(ld32(kObj + 1052), 0x777u);
  // Mode 1 with a random parameter: no request.
  st32(kObj + 1044, 1);
  st32(kObj + 1032, 0);
  // Emptying the log lets the next check show that the draw is the one faked call made in this
  // mode.
  clear_calls();
  call_this(InteractiveNpc_PlayAnimation, kObj, 0x09000002u, bits(-1000.0f));
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Random"}));
  EXPECT_EQ(random_->call(0).ecx, guest_data::GameRandomSeed);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1056), 0.625f);
  EXPECT_EQ(ld32(kObj + 1048), 0x09000002u);
}

TEST_F(NpcTest, ParameterStepsAndPendingInteraction) {
  call_this(InteractiveNpc_SetAnimParam, kObj, bits(0.3f));
  EXPECT_FLOAT_EQ(ldf32(kObj + 1056), 0.3f);
  call_this(InteractiveNpc_SetAnimParam, kObj, bits(-1000.0f));
  EXPECT_FLOAT_EQ(ldf32(kObj + 1056), 0.625f);
  // With the ended byte at +1060 still 0 the reroll must do nothing; once the byte is 1, the same
  // call replaces 0.0 by the draw.
  stf32(kObj + 1056, 0.0f);
  call_this(InteractiveNpc_RerollAnimParamOnEnd, kObj);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1056), 0.0f);
  st8(kObj + 1060, 1);
  call_this(InteractiveNpc_RerollAnimParamOnEnd, kObj);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1056), 0.625f);
  // EAX starts as all ones, so a routine that forgot to set its answer would read as true here.
  c.g_eax = 0xFFFFFFFFu;
  call_this(InteractiveNpc_StartPendingInteraction, kObj);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(kObj + 1048), 0u);
  st32(kObj + 1032, 0x8000);
  call_this(InteractiveNpc_StartPendingInteraction, kObj);
  EXPECT_EQ(c.al(), 1u);
  // Starting the interaction uses up the request bit 0x8000, so a second call would find nothing
  // pending.
  EXPECT_EQ(ld32(kObj + 1032), 0u);
  EXPECT_EQ(ld32(kObj + 1048), 0x090001F3u);
}

TEST_F(NpcTest, TurnTowardsBands) {
  // WrapAngle answers its argument; the NPC at the origin facing yaw 0; the point's bearing gives rel.
  fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) {
    g.fpush(std::bit_cast<float>(k.args[0]));
  });
  std::vector<uint32_t> played;
  auto& has = fake(guest_addr::ResourceObj_HasEntry140, "HasEntry").pops(4).returns(1);
  fake(guest_addr::GameObject_RequestAnimation, "Request").pops(4);
  fake(guest_addr::GameObject_SetModelEntryValue, "EntryValue").pops(8);
  st32(kObj + 1044, 2);
  st32(kScene + 316, kItem + 4);
  struct Case {
    float yaw;  // scene yaw, so that rel = pi - yaw for a point straight ahead in +z
    float v;
  };
  constexpr uint32_t kPoint = 0x570000;
  put_floats(kPoint, {0.0f, 0.0f, 5.0f, 1.0f});  // bearing atan2(0, 5) + pi = pi
  // The yaws give rel = 2.5, 1.0, 0.5, -0.5, -1.0 and -2.5. Beyond three quarters of pi (2.356)
  // the parameter is 2, beyond a quarter of pi (0.785) it is 1, and the sign follows rel; nearer
  // than that no turn is started.
  for (const Case& k : {Case{3.1415927f - 2.5f, 2.0f}, Case{3.1415927f - 1.0f, 1.0f}, Case{3.1415927f - 0.5f, 0.0f},
                        Case{3.1415927f + 0.5f, 0.0f}, Case{3.1415927f + 1.0f, -1.0f},
                        Case{3.1415927f + 2.5f, -2.0f}}) {
    SCOPED_TRACE(k.v);
    // Marker values that no turn would write, so that the two small angles can be seen to leave
    // both fields alone.
    st32(kObj + 1048, 0x1234);
    stf32(kObj + 1056, 9.0f);
    stf32(kScene + 220, k.yaw);
    EXPECT_EQ(call_this(InteractiveNpc_TurnTowards, kObj, kPoint), 4);
    EXPECT_EQ(floats_at(kObj + 1064, 4), (std::vector<float>{0.0f, 0.0f, 5.0f, 1.0f}));
    if (k.v == 0.0f) {
      EXPECT_EQ(ld32(kObj + 1048), 0x1234u);
    } else {
      EXPECT_EQ(ld32(kObj + 1048), 0x09000085u);
      EXPECT_FLOAT_EQ(ldf32(kObj + 1056), k.v);
    }
  }
  // Without the turn animation: recorded by hand and the easing flag set.
  has.returns(0);
  stf32(kScene + 220, 3.1415927f - 2.5f);
  call_this(InteractiveNpc_TurnTowards, kObj, kPoint);
  EXPECT_EQ(ld32(kObj + 1048), 0x09000085u);
  EXPECT_EQ(ld32(kObj + 1032) & 0x100u, 0x100u);
}

// The offset to the point is kept unrounded into the arctangent: from (1.67, 0, -0.64) to (-2.9, 0,
// 2.0) with yaw 1.85 the angle handed to WrapAngle is 0x3E7A83A5 at 0x037F (0x3E7A83A3 with the
// offset rounded to floats) and 0x3E7A83A8 at 0x007F. Worked out with exact fractions for the
// differences and the sums, each rounded to 53 or 24 bits, and the double arctangent.
TEST_F(NpcTest, TurnTowardsKeepsTheOffset) {
  const struct {
    uint16_t cw;
    uint32_t arg;
  } cases[] = {{0x037F, 0x3E7A83A5u}, {0x007F, 0x3E7A83A8u}};
  // The answer 0.1 lies within a quarter of pi, so no turn animation is started and the argument
  // is all that this test observes.
  auto& wrap = fake(guest_addr::WrapAngle, "Wrap").returns_st0(0.1);
  constexpr uint32_t kPoint = 0x570000;
  put_floats(kPoint, {-2.9f, 0.0f, 2.0f, 1.0f});
  put_floats(kScene + 200, {1.67f, 0.0f, -0.64f, 1.0f});
  stf32(kScene + 220, 1.85f);
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    call_this(InteractiveNpc_TurnTowards, kObj, kPoint);
    // Both passes add to the same call log, so the newest entry is the one that belongs to the
    // current control word.
    EXPECT_EQ(wrap.call(wrap.calls().size() - 1).args[0], k.arg) << std::hex << k.cw;
  }
}

TEST_F(NpcTest, StateSteps) {
  auto& delta = fake(guest_addr::GameObject_ApplyModelDeltaFull, "Delta").pops(4);
  fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) {
    g.fpush(std::bit_cast<float>(k.args[0]));
  });
  // Turning by the model, then by easing towards the bearing.
  call_this(InteractiveNpc_StepTurn, kObj);
  // One step by the model makes two calls, first with 4 and then with 1, and the order is part of
  // the check.
  EXPECT_EQ(delta.call(0).args[0], 4u);
  EXPECT_EQ(delta.call(1).args[0], 1u);
  st32(kObj + 1032, 0x100);
  stf32(kScene + 220, 1.0f);
  stf32(kObj + 1040, 2.0f);
  call_this(InteractiveNpc_StepTurn, kObj);
  // The yaw moves a tenth of the way to the bearing: 1.0 + (2.0 - 1.0) x 0.1 = 1.1. The count of
  // model calls stays at 2, since easing replaces the model's own turn.
  EXPECT_FLOAT_EQ(ldf32(kScene + 220), 1.1f);
  EXPECT_EQ(delta.calls().size(), 2u);
  EXPECT_EQ(ld32(kObj + 1048), 0u);
  // The ended byte stays set for the rest of this test, and it is what lets each step below move
  // on to the next animation.
  st8(kObj + 1060, 1);
  call_this(InteractiveNpc_StepTurn, kObj);
  EXPECT_EQ(ld32(kObj + 1048), 0x09000002u);
  call_this(InteractiveNpc_StepThenAnim03, kObj);
  EXPECT_EQ(ld32(kObj + 1048), 0x09000003u);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1056), 1.0f);
  call_this(InteractiveNpc_StepThenIdle, kObj);
  EXPECT_EQ(ld32(kObj + 1048), 0x09000002u);
  // From 0.2 the choice is 0x0900002A with a fresh draw of 0.625; the second call starts from that
  // 0.625 and returns to 0x09000002.
  stf32(kObj + 1056, 0.2f);
  call_this(InteractiveNpc_ChooseIdleOnEnd, kObj);
  EXPECT_EQ(ld32(kObj + 1048), 0x0900002Au);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1056), 0.625f);
  call_this(InteractiveNpc_ChooseIdleOnEnd, kObj);
  EXPECT_EQ(ld32(kObj + 1048), 0x09000002u);
}

TEST_F(NpcTest, EasedTurnKeepsTheProductOnTheX87Stack) {
  // yaw + rel × 0.1 with the product kept (rel as WrapAngle answers it: the float difference);
  // only the new yaw is stored. Expected bits from exact fractions, each step rounded to 53 or
  // 24 bits, the stores to floats.
  fake(guest_addr::GameObject_ApplyModelDeltaFull, "Delta").pops(4);
  fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) {
    g.fpush(std::bit_cast<float>(k.args[0]));
  });
  st32(kObj + 1032, 0x100);
  stf32(kObj + 1040, 0x1.9fce06p+0f);
  for (auto [cw, want] : {std::pair<uint16_t, uint32_t>{0x037F, 0x3E6CACB5}, {0x007F, 0x3E6CACB4}}) {
    c.g_fpu_cw = cw;
    // The step writes the new yaw over the old one, so it is put back for each control word. About
    // 0.0763 + (1.6242 - 0.0763) x 0.1 gives 0.2311, and the two modes differ in the last bit
    // alone.
    stf32(kScene + 220, 0x1.38adc2p-4f);
    call_this(InteractiveNpc_StepTurn, kObj);
    EXPECT_EQ(ld32(kScene + 220), want) << std::hex << cw;
  }
}

TEST_F(NpcTest, StepTowardsTargetReportsArrivalOnce) {
  fake(guest_addr::GameObject_ApplyModelDeltaFull, "Delta").pops(4);
  fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) {
    g.fpush(std::bit_cast<float>(k.args[0]));
  });
  auto& start = fake(guest_addr::ScriptMachine_StartEvent, "StartEvent").pops(4);
  // The script machine that receives the arrival event is reached through the pointer at +860.
  st32(kObj + 860, kMember);
  put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
  put_floats(kObj + 1064, {0.0f, 0.0f, 1.5f, 1.0f});
  stf32(kScene + 220, 0.0f);
  call_this(InteractiveNpc_StepTowardsTarget, kObj);
  // a = atan2(0, -1.5) = pi; b = pi x 0.5 + 1.
  EXPECT_FLOAT_EQ(ldf32(kObj + 1056), static_cast<float>(std::numbers::pi * 0.5 + 1.0));
  EXPECT_EQ(ld32(kObj + 1032), 0x40u);
  EXPECT_EQ(start.call(0).args[0], 0x104u);
  // Bit 0x40 is still set and the target still 1.5 away, so the arrival is not reported a second
  // time.
  call_this(InteractiveNpc_StepTowardsTarget, kObj);
  EXPECT_EQ(start.calls().size(), 1u);
  // At a distance of 3.0 the NPC no longer counts as arrived. The bit is cleared, which allows a
  // later arrival to be reported again.
  put_floats(kObj + 1064, {0.0f, 0.0f, 3.0f, 1.0f});
  call_this(InteractiveNpc_StepTowardsTarget, kObj);
  EXPECT_EQ(ld32(kObj + 1032), 0u);
}

// The walking parameter b = rel x k + 1 is tested against the random mark before it is stored:
// with rel = -0.4 (a double from WrapAngle), k = 1 and the mark at 0.6f, b is 0.6 in double and
// below the mark at 0x037F, so a draw (0.625) is stored; at 0x007F b rounds to 0.6f, which is not
// below, and is stored itself. Worked out with exact fractions.
TEST_F(NpcTest, StepTowardsTargetTestsTheParameterUnrounded) {
  const struct {
    uint16_t cw;
    float param;
  } cases[] = {{0x037F, 0.625f}, {0x007F, 0.6f}};
  fake(guest_addr::GameObject_ApplyModelDeltaFull, "Delta").pops(4);
  fake(guest_addr::WrapAngle, "Wrap").returns_st0(-0.4);
  // Replaces two of the fixture's constants: the factor k goes from 0.5 to 1, and the random mark
  // from -999 up to 0.6, right where b falls.
  stf32(guest_data::Float_30EAA4, 1.0f);
  stf32(guest_data::Float_30EA9C, 0.6f);
  // A target 9 units away keeps the arrival event, which is not faked here, out of the test.
  put_floats(kObj + 1064, {0.0f, 0.0f, 9.0f, 1.0f});
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    call_this(InteractiveNpc_StepTowardsTarget, kObj);
    EXPECT_EQ(bits(ldf32(kObj + 1056)), bits(k.param)) << std::hex << k.cw;
  }
}

TEST_F(NpcTest, SetVisibleRestartsTheAnimation) {
  auto& vis = fake(guest_addr::GameObject_SetAttachmentsActive, "SetVisible").pops(4);
  st32(kObj + 1048, 0x09000029);
  stf32(kObj + 1056, 0.7f);
  call_this(InteractiveNpc_SetVisible, kObj, 1u);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1056), 0.0f);
  EXPECT_EQ(vis.call(0).args[0], 1u);
  // The value is set again because showing the NPC reset it to 0; hiding has to leave it as it is.
  stf32(kObj + 1056, 0.7f);
  call_this(InteractiveNpc_SetVisible, kObj, 0u);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1056), 0.7f);
  EXPECT_EQ(vis.call(1).args[0], 0u);
}

}  // namespace interactive_npc_test

