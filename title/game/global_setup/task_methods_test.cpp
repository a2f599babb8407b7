/*
 * Small guest methods run here against a hand-built object in guest memory. Each test prepares the
 * fields or vtable its method reads, runs it through call_this, and checks the argument bytes
 * popped, the result in EAX and the words written. Functions that a method calls or jumps to are
 * replaced by fakes, which record ECX, stack arguments and return address. Those records are what
 * tell a jump from a call.
 */
#include "title/game/global_setup/task_methods.h"

#include <bit>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/global_setup/object_tree.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"

namespace task_methods_test {

constexpr uint32_t kTask = 0x500000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kOut = 0x520000;
constexpr uint32_t kIn = 0x520100;

class TaskMethodsTest : public GuestTest {};

// DescriptorQueriesAnswerTheirDescriptors reuses this type; there the target is the data address
// expected in EAX, and answers is not read.
struct Forwarder {
  GuestFn fn;
  uint32_t target;
  bool answers;  // the target has a result (the asset release has none)
};

// The targets take no stack arguments; the caller's frame reaches them as it was.
TEST_F(TaskMethodsTest, ForwardersAreTailCallsThatKeepTheCallersFrame) {
  const Forwarder forwarders[] = {
      {TaskNode_UpdateForward, guest_addr::TaskNode_Update22950, true},
      {TaskNode_StepRampForward, guest_addr::TaskNode_BeginOpen, true},
      {TaskNode_SetFlag8At100Forward, guest_addr::TaskNode_GrantState3, true},
      {TaskNode_ReleaseAssetForward, guest_addr::TaskNode_ReleaseAsset, false},
      {TaskNode_BroadcastSlot4Forward, guest_addr::TaskNode_BroadcastSlot4, true},
  };
  for (const Forwarder& f : forwarders) {
    auto& target = fake(f.target).returns(0x1234);
    // The word sits just above the return address, where a target would look for its first stack
    // argument. A forwarder that pushed anything of its own would shift it, and args[0] would no
    // longer be 0x77.
    c.push(0x77u);  // a word of the caller's frame
    EXPECT_EQ(call_this(f.fn, kTask), 0) << f.target;
    ASSERT_EQ(target.calls().size(), 1u) << f.target;
    EXPECT_EQ(target.calls()[0].ecx, kTask);
    // Seeing the test's own return address proves a jump; a call would have put an address inside
    // the forwarder here.
    EXPECT_EQ(target.calls()[0].ret, kTestReturn);
    EXPECT_EQ(target.calls()[0].args[0], 0x77u);
    // Neither side pops the word, so it is removed here before the next forwarder runs.
    c.pop();
    if (f.answers) {
      EXPECT_EQ(c.g_eax, 0x1234u);
    }
  }
}

TEST_F(TaskMethodsTest, CallVirtualSlot3JumpsThroughTheVtable) {
  constexpr uint32_t kSlot3 = 0x600030;
  put_vtable(kVtable, {0x600000, 0x600010, 0x600020, kSlot3});
  put_object(kTask, kVtable);
  // The fake pops both arguments itself. Since the method jumps to it, those 8 bytes are also what
  // call_this reports.
  auto& slot3 = fake(kSlot3, "slot3").pops(8).returns(9);
  EXPECT_EQ(call_this(CallVirtualSlot3, kTask, 1u, 2u), 8);
  ASSERT_EQ(slot3.calls().size(), 1u);
  EXPECT_EQ(slot3.calls()[0].ret, kTestReturn);
  EXPECT_EQ(c.g_eax, 9u);
}

struct StateCase {
  int32_t state;
  uint32_t field92;
  uint32_t eax;
};

TEST_F(TaskMethodsTest, IsState4WithField92NeedsBoth) {
  // A field92 of 0xFFFFFFFF must still give exactly 1, so the answer is a truth value and not the
  // field itself. The last two cases have a nonzero field but the wrong state.
  const StateCase cases[] = {{4, 1, 1}, {4, 0xFFFFFFFF, 1}, {4, 0, 0}, {3, 1, 0}, {0, 5, 0}};
  for (const StateCase& k : cases) {
    st32(kTask + TaskNode::kState, static_cast<uint32_t>(k.state));
    st32(kTask + TaskNode::kState2, k.field92);
    EXPECT_EQ(call_this(TaskNode_IsState4WithField92, kTask), 0);
    EXPECT_EQ(c.g_eax, k.eax) << k.state << " " << k.field92;
  }
}

TEST_F(TaskMethodsTest, SetField92To2AnswersOne) {
  EXPECT_EQ(call_this(TaskNode_SetField92To2, kTask), 0);
  EXPECT_EQ(ld32(kTask + TaskNode::kState2), 2u);
  EXPECT_EQ(c.g_eax, 1u);
}

TEST_F(TaskMethodsTest, ForwardSlot22OnlyWhenFinishedAndAlwaysAnswersZero) {
  constexpr uint32_t kSlot22 = 0x600220;
  // Slot 22 lies at byte 88 of the vtable, so 23 entries are needed to reach it; the others hold a
  // filler address.
  std::vector<uint32_t> slots(23, 0x600000);
  slots[22] = kSlot22;
  for (uint32_t i = 0; i < slots.size(); ++i) st32(kVtable + 4 * i, slots[i]);
  put_object(kTask, kVtable);
  auto& slot22 = fake(kSlot22, "slot22").pops(4).returns(5);
  for (int32_t state : {3, 4, 2}) {
    // Without this, the call recorded for state 3 would still be counted for states 4 and 2.
    slot22.clear();
    st32(kTask + TaskNode::kState, static_cast<uint32_t>(state));
    // The argument is popped in every state, so the method must clean up 4 bytes even when it does
    // not call the slot.
    EXPECT_EQ(call_this(TaskNode_ForwardSlot22IfState3, kTask, 0xABu), 4);
    // The slot answers 5, yet EAX must be 0: its result is dropped.
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(slot22.calls().size(), state == 3 ? 1u : 0u) << state;
    if (state == 3) {
      EXPECT_EQ(slot22.calls()[0].args[0], 0xABu);
      EXPECT_EQ(slot22.calls()[0].ecx, kTask);
    }
  }
}

TEST_F(TaskMethodsTest, AssetStepWalksTheTwoPackagesInOrder) {
  std::vector<uint32_t> keys;
  auto& step = fake(guest_addr::TaskNode_AssetStep, "AssetStep").pops(4);
  step.does([&](GuestContext&, const FakeCall& k) { keys.push_back(k.args[0]); });
  EXPECT_EQ(call_this(TaskNode_AssetStepTwoPackages, kTask), 0);
  EXPECT_EQ(keys, (std::vector<uint32_t>{0x010000A9u, 0x01000028u}));
  // Call sites are marked by small offsets from the function's entry, so the second step is
  // expected to return to entry plus 2.
  EXPECT_EQ(step.calls()[1].ret, guest_addr::TaskNode_AssetStepTwoPackages + 2);
}

TEST_F(TaskMethodsTest, ClearTwoOutputsLeavesTheThird) {
  // All three addresses are passed and popped (12 bytes), but the 9 in the third word must
  // survive.
  put_words(kOut, {7, 8, 9});
  EXPECT_EQ(call_this(ClearTwoOutputs, kTask, kOut, kOut + 4, kOut + 8), 12);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kOut), 0u);
  EXPECT_EQ(ld32(kOut + 4), 0u);
  EXPECT_EQ(ld32(kOut + 8), 9u);
}

TEST_F(TaskMethodsTest, EmptyMethod5PopsItsFiveWords) {
  // EAX is preset so that a write to it by the empty method would show.
  c.g_eax = 0x5555;
  EXPECT_EQ(call_this(EmptyMethod5, kTask, 1u, 2u, 3u, 4u, 5u), 20);
  EXPECT_EQ(c.g_eax, 0x5555u);
}

TEST_F(TaskMethodsTest, SetRect16WidensPositionSignedAndSizeUnsigned) {
  // The upper halves of the stack words are not part of the values.
  EXPECT_EQ(call_this(Object_SetRect16, kTask, 0xABCDFFFFu, 0x00000010u, 0x1234FFFFu, 0x8000u), 16);
  // The low half 0xFFFF becomes -1 as a position but 65535 as a size. Likewise 0x8000 must stay
  // 32768; sign extension would store 0xFFFF8000.
  EXPECT_EQ(lds32(kTask + 988), -1);
  EXPECT_EQ(lds32(kTask + 992), 16);
  EXPECT_EQ(ld32(kTask + 996), 65535u);
  EXPECT_EQ(ld32(kTask + 1000), 0x8000u);
}

TEST_F(TaskMethodsTest, DescriptorQueriesAnswerTheirDescriptors) {
  const Forwarder queries[] = {
      {TaskClass_GetDescriptor_115A0, guest_data::ClassDescriptor_2F111C, true},
      {TaskClass_GetDescriptor_116C0, guest_data::ClassDescriptor_2F1CB4, true},
      {TaskClass_GetDescriptor_117A0, guest_data::PanelHolder_DefaultDescriptor, true},
      {TaskClass_GetDescriptor_12750, guest_data::ClassDescriptor_3361C4, true},
  };
  for (const Forwarder& q : queries) {
    EXPECT_EQ(call_this(q.fn, kTask), 0);
    EXPECT_EQ(c.g_eax, q.target);
  }
}

// Inputs and outputs are kept as raw words, so float and integer conversions share one loop and
// compare bit for bit.
struct OriginCase {
  GuestFn fn;
  int32_t ox, oy;
  uint32_t in[4];
  uint32_t out[4];
};

TEST_F(TaskMethodsTest, OriginConversionsMoveByTheIntegerOrigin) {
  // The output is filled with this before each call, so a surviving marker shows a word the method
  // must leave alone.
  const uint32_t marker = 0xA5A5A5A5u;
  // For Origin_AddVec4, 1.5 + 10 gives 11.5 and 2 - 20 gives -18; the third word is copied and the
  // fourth becomes 0, not the input's 9. The two-component forms write two words only.
  // Origin_AddInt2 wraps: 0x7FFFFFFF + 1 gives 0x80000000.
  const OriginCase cases[] = {
      {Origin_AddVec4,
       10,
       -20,
       {bits(1.5f), bits(2.0f), bits(-3.0f), bits(9.0f)},
       {bits(11.5f), bits(-18.0f), bits(-3.0f), 0}},
      {Origin_SubVec4,
       10,
       -20,
       {bits(1.5f), bits(2.0f), bits(-3.0f), bits(9.0f)},
       {bits(-8.5f), bits(22.0f), bits(-3.0f), 0}},
      {Origin_AddVec2,
       3,
       4,
       {bits(0.25f), bits(-0.5f), 1, 2},
       {bits(3.25f), bits(3.5f), marker, marker}},
      {Origin_SubVec2,
       3,
       4,
       {bits(0.25f), bits(-0.5f), 1, 2},
       {bits(-2.75f), bits(-4.5f), marker, marker}},
      {Origin_AddInt2, 1, 7, {0x7FFFFFFF, 0, 1, 2}, {0x80000000u, 7, marker, marker}},
      {Origin_SubInt2,
       5,
       7,
       {0, 0, 1, 2},
       {static_cast<uint32_t>(-5), static_cast<uint32_t>(-7), marker, marker}},
  };
  for (const OriginCase& k : cases) {
    st32(kTask + OriginObject::kOriginX, static_cast<uint32_t>(k.ox));
    st32(kTask + OriginObject::kOriginY, static_cast<uint32_t>(k.oy));
    put_words(kIn, {k.in[0], k.in[1], k.in[2], k.in[3]});
    put_words(kOut, {marker, marker, marker, marker});
    EXPECT_EQ(call_this(k.fn, kTask, kOut, kIn), 8);
    EXPECT_EQ(c.g_eax, kOut);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(kOut + 4 * i), k.out[i]) << i;
  }
}

TEST_F(TaskMethodsTest, OriginAddVec4InPlaceClearsTheFourthWord) {
  st32(kTask + OriginObject::kOriginX, 1);
  st32(kTask + OriginObject::kOriginY, 2);
  put_floats(kIn, {1.0f, 1.0f, 5.0f});
  st32(kIn + 12, 0xFFFFFFFFu);
  // Input and output are the same address, so each component must be read before it is
  // overwritten: 1 + 1 gives 2, 1 + 2 gives 3, and 5 stays.
  call_this(Origin_AddVec4, kTask, kIn, kIn);
  EXPECT_EQ(floats_at(kIn, 3), (std::vector<float>{2.0f, 3.0f, 5.0f}));
  EXPECT_EQ(ld32(kIn + 12), 0u);
}

}  // namespace task_methods_test
