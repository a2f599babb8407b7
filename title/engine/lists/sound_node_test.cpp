/*
 * Runs the sound node's functions on a node laid out by hand in guest memory and checks fields,
 * stack bytes popped, EAX and calls made. The callees in the sound queue, sound lists and
 * scene-node base are fakes that log their calls and give set answers, so a test picks a path
 * through SoundNode_Update by typed ID, options, started byte and fake answers. Step, Refresh and
 * Visit are judged by how that update behaves inside them. State carries over between calls within
 * a test, so loops over cases reset the node's bytes and the fakes' counts first.
 */
#include "title/engine/lists/sound_node.h"

#include <cstring>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"

namespace sound_node_test {

constexpr uint32_t kNode = 0x500000;
constexpr uint32_t kQueue = 0x510000;
constexpr uint32_t kEntry = 0x520000;  // a sound-bank entry
constexpr uint32_t kItem = 0x530000;   // a SoundItem
// The class is bits 24 to 30 of the typed ID: (0x1A000042 >> 24) & 0x7F = 0x1A selects the sound
// path, and 0x1C000007 gives 0x1C, the listener zone.
constexpr uint32_t kSoundId = 0x1A000042;
constexpr uint32_t kZoneId = 0x1C000007;

class SoundNodeTest : public GuestTest {
 protected:
  // Sets up a node whose first update can start its sound: the queue pointer is non-zero, the bank
  // lookup gives an entry, a listener is near and both start calls return an item. Tests change
  // only what their path needs.
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    st32(guest_data::SoundQueueObject, kQueue);
    // Each pops value is four bytes per stack argument, with `this` in ECX not counted:
    // StartOnList2 takes seven, hence 28. A wrong value would leave the guest stack pointer off
    // after the call.
    bank_ = &fake(guest_addr::SoundQueue_FindBankEntry, "FindBankEntry").pops(4).returns(kEntry);
    near_ = &fake(guest_addr::SoundQueue_IsNearListener, "IsNearListener").pops(8).returns(1);
    start_ = &fake(guest_addr::SoundQueue_StartOnList2, "StartOnList2").pops(28).returns(kItem);
    add_ = &fake(guest_addr::SoundList_StartTracked, "AddOnList").pops(20).returns(kItem);
    send_ = &fake(guest_addr::SoundList_SendCmd30, "SendCmd30").pops(8);
    field_ = &fake(guest_addr::SetField76, "SetField76").pops(4);
    // The callees see the position and velocity at call time.
    near_->does([this](GuestContext&, const FakeCall& k) { seen_position_ = floats_at(k.args[0], 4); });
    for (FakeGuestFunction* f : {start_, add_}) {
      f->does([this](GuestContext&, const FakeCall& k) {
        seen_position_ = floats_at(k.args[1], 4);
        seen_velocity_ = floats_at(k.args[2], 4);
      });
    }
    send_->does([this](GuestContext&, const FakeCall& k) {
      seen_position_ = floats_at(k.args[0], 4);
      seen_velocity_ = floats_at(k.args[1], 4);
    });
    put_floats(kNode + SoundNode::kWorldPosition, {1, 2, 3, 1});
    st32(kNode + SoundNode::kTypedId, kSoundId);
    stf32(kNode + SoundNode::kParam, 0.75f);
    stf32(kNode + SoundNode::kRange, 12.0f);
    // Negative on purpose, so that the tests can tell sign extension from zero extension when the
    // byte is widened to a 32-bit argument.
    st8(kNode + SoundNode::kChannel, 0xFE);  // -2
    st32(kNode + SoundNode::kItemTag, 0x7A6);
  }
  uint8_t flags() { return ld8(kNode + SoundNode::kFlags); }

  FakeGuestFunction* bank_ = nullptr;
  FakeGuestFunction* near_ = nullptr;
  FakeGuestFunction* start_ = nullptr;
  FakeGuestFunction* add_ = nullptr;
  FakeGuestFunction* send_ = nullptr;
  FakeGuestFunction* field_ = nullptr;
  // Copies taken during the call. The update keeps both vectors in a stack local that ends before
  // it returns, so the pointers recorded in the call's arguments can't be relied on afterwards.
  std::vector<float> seen_position_;
  std::vector<float> seen_velocity_;
};

TEST_F(SoundNodeTest, ConstructAndBindSetTheStartValues) {
  auto& ctor = fake(guest_addr::RateNode_ctor, "RateNode_ctor");
  // Fills the node with a non-zero pattern, so a field that reads 0 afterwards must have been
  // written by the constructor.
  guest_fill(kNode, 0x51, SoundNode::kSize);
  EXPECT_EQ(call_this(SoundNode_Construct, kNode), 0);
  EXPECT_EQ(c.g_eax, kNode);
  EXPECT_EQ(ctor.call(0).ecx, kNode);
  EXPECT_EQ(ld32(kNode), guest_data::SoundNode_vtable);
  EXPECT_EQ(ld32(kNode + SoundNode::kItems), 0u);
  EXPECT_EQ(ld32(kNode + SoundNode::kItems + 4), 0u);
  EXPECT_EQ(ld32(kNode + SoundNode::kParam), 0u);
  EXPECT_EQ(ld32(kNode + SoundNode::kRange), 0u);
  EXPECT_EQ(ld32(kNode + SoundNode::kOptions), 0u);
  EXPECT_EQ(ld8(kNode + SoundNode::kChannel), 0xFFu);
  EXPECT_EQ(ld8(kNode + SoundNode::kStarted), 0u);
  EXPECT_EQ(ld32(kNode + SoundNode::kItemTag), 0u);

  // Puts non-start values in the fields, so that the checks after the bind show both what it
  // resets and what it keeps.
  put_words(kNode + SoundNode::kItems, {kItem, kItem});
  st32(kNode + SoundNode::kItemTag, 5);
  // Three adjacent words: kParam at 0x10C, kRange at 0x110 and kOptions at 0x114.
  put_words(kNode + SoundNode::kParam, {bits(1.0f), bits(2.0f), 0x20});
  st8(kNode + SoundNode::kStarted, 1);
  st8(kNode + SoundNode::kChannel, 3);
  st32(kNode + 40, 0xE0E0);  // the reference's entry word: not written
  // The result of call_this is the number of argument bytes the callee pops: two arguments make 8.
  EXPECT_EQ(call_this(SoundNode_Bind, kNode, 0x600000u, kSoundId), 8);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kNode + SoundNode::kPackage), 0x600000u);
  EXPECT_EQ(ld32(kNode + SoundNode::kTypedId), kSoundId);
  EXPECT_EQ(ld32(kNode + SoundNode::kGeneration), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kNode + 40), 0xE0E0u);
  EXPECT_EQ(ld32(kNode + SoundNode::kOptions), 0u);
  EXPECT_EQ(ld8(kNode + SoundNode::kStarted), 0u);
  EXPECT_EQ(ld32(kNode + SoundNode::kParam), 0u);
  EXPECT_EQ(ld32(kNode + SoundNode::kRange), 0u);
  EXPECT_EQ(ld8(kNode + SoundNode::kChannel), 0xFFu);
  EXPECT_EQ(ld32(kNode + SoundNode::kItems), kItem);  // kept
  EXPECT_EQ(ld32(kNode + SoundNode::kItemTag), 5u);   // kept
}

TEST_F(SoundNodeTest, SetParamsAndConstantGetters) {
  // Only the low byte of the channel argument is kept, so 0xABCDEF80 is stored as 0x80. Storing
  // more than a byte would put 0xEF into kStarted, which sits right after kChannel.
  EXPECT_EQ(call_this(SoundNode_SetParams, kNode, 0.5f, 9.0f, 0xABCDEF80u, 0x21u, 0x99u), 20);
  EXPECT_EQ(ldf32(kNode + SoundNode::kParam), 0.5f);
  EXPECT_EQ(ldf32(kNode + SoundNode::kRange), 9.0f);
  EXPECT_EQ(ld8(kNode + SoundNode::kChannel), 0x80u);
  EXPECT_EQ(ld8(kNode + SoundNode::kStarted), 0u);  // the byte after the channel is not written
  EXPECT_EQ(ld32(kNode + SoundNode::kOptions), 0x21u);
  EXPECT_EQ(ld32(kNode + SoundNode::kItemTag), 0x99u);
  struct Case {
    GuestFn fn;
    uint32_t eax;
  };
  for (const Case& k : {Case{SoundNode_ClassDescriptor, guest_data::SoundNode_TypeDescriptor},
                        Case{SoundNode_ClassRecord, guest_data::SoundNode_ClassConstant},
                        Case{SoundNode_ObjectSize, 288}}) {
    EXPECT_EQ(call_this(k.fn, kNode), 0);
    EXPECT_EQ(c.g_eax, k.eax);
  }
}

TEST_F(SoundNodeTest, UpdateWithoutASoundQueueDoesNothing) {
  st32(guest_data::SoundQueueObject, 0);
  // The listener check is on, yet the null queue ends the update before the typed ID is looked at.
  // The argument's 4 bytes must still be popped on this early return.
  EXPECT_EQ(call_this(SoundNode_Update, kNode, 1u), 4);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(flags(), 0u);
}

TEST_F(SoundNodeTest, FirstUpdateStartsTheSoundAtTheWorldPosition) {
  st8(kEntry + SoundBankEntry::kTestListener, 0);
  EXPECT_EQ(call_this(SoundNode_Update, kNode, 0u), 4);
  // The exact log also shows that the starting update sends no separate position: the start call
  // has already received it.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"FindBankEntry", "StartOnList2"}));
  EXPECT_EQ(bank_->call(0).args[0], kSoundId);
  const FakeCall& k = start_->call(0);
  // 260 is 0x104, the offset of kItems: the list inside the node is the callee's `this`.
  EXPECT_EQ(k.ecx, kNode + 260);
  EXPECT_EQ(k.args[0], kSoundId);
  EXPECT_EQ(k.args[3], bits(0.75f));
  EXPECT_EQ(k.args[4], bits(12.0f));
  EXPECT_EQ(k.args[5], 0xFFFFFFFEu);  // the channel sign-extended
  EXPECT_EQ(k.args[6], 0u);
  EXPECT_EQ(seen_position_, (std::vector<float>{1, 2, 3, 1}));
  EXPECT_EQ(seen_velocity_, (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(ld32(kItem + SoundNodeItem::kTag), 0x7A6u);
  EXPECT_EQ(ld8(kNode + SoundNode::kStarted), 1u);
  EXPECT_EQ(flags(), 0u);
  // The 32 bytes taken for the two vectors and all call arguments must be given back.
  EXPECT_EQ(c.g_esp, kStackTop);
}

// A range of 0 is replaced by the entry's distance for the listener test alone; the start call
// still gets the node's own 0.
TEST_F(SoundNodeTest, ListenerTestUsesTheBankRangeForRangeZeroButStartsWithTheRawRange) {
  struct Case {
    const char* name;
    float range;
    uint8_t test;
    uint32_t near;
    uint32_t tested_range;  // bits; 0 = no test
    bool starts;
  };
  const Case cases[] = {
      {"own range", 12.0f, 1, 1, bits(12.0f), true},
      {"bank range", 0.0f, 1, 1, bits(-40.0f), true},
      {"no listener near", 12.0f, 1, 0, bits(12.0f), false},
      {"no test asked", 12.0f, 0, 0, 0, true},
  };
  for (const Case& k : cases) {
    near_->clear();
    start_->clear();
    st8(kNode + SoundNode::kFlags, 0);
    // A successful start sets this byte, and the next case would then go to the item-list branch
    // instead of starting again.
    st8(kNode + SoundNode::kStarted, 0);
    stf32(kNode + SoundNode::kRange, k.range);
    // A negative distance shows that the 16-bit field is read as signed: the test range is -40,
    // where an unsigned read would give 65496.
    st16(kEntry + SoundBankEntry::kMaxDistance, static_cast<uint16_t>(-40));
    st8(kEntry + SoundBankEntry::kTestListener, k.test);
    // Only AL carries the answer. 0x1234500 is non-zero as a word but has AL = 0, so it must count
    // as no listener near.
    near_->returns(k.near ? 0x1234501u : 0x1234500u);
    call_this(SoundNode_Update, kNode, 0u);
    if (k.tested_range != 0) {
      ASSERT_EQ(near_->count(), 1u) << k.name;
      EXPECT_EQ(near_->call(0).ecx, kQueue);
      EXPECT_EQ(near_->call(0).args[1], k.tested_range) << k.name;
      EXPECT_EQ(seen_position_, (std::vector<float>{1, 2, 3, 1}));
    } else {
      EXPECT_EQ(near_->count(), 0u) << k.name;
    }
    EXPECT_EQ(start_->count(), k.starts ? 1u : 0u) << k.name;
    if (k.starts) {
      EXPECT_EQ(start_->call(0).args[4], bits(k.range)) << k.name;
    }
    EXPECT_EQ(flags(), k.starts ? 0u : SoundNode::kFinished) << k.name;
  }
}

TEST_F(SoundNodeTest, FailedStartOrEmptiedListFinishesTheNode) {
  st8(kEntry + SoundBankEntry::kTestListener, 0);
  start_->returns(0);
  // Other flag bits are set beforehand to show that finishing ORs its bit in: 0x81 | 0x10 = 0x91.
  st8(kNode + SoundNode::kFlags, 0x81);
  call_this(SoundNode_Update, kNode, 0u);
  EXPECT_EQ(flags(), 0x91u);
  EXPECT_EQ(ld8(kNode + SoundNode::kStarted), 0u);

  // Started: a non-empty list follows the position, an empty one finishes.
  st8(kNode + SoundNode::kFlags, 0);
  // Set by hand, because the failed start above left it 0 and the item list is looked at only once
  // the node has started.
  st8(kNode + SoundNode::kStarted, 1);
  st32(kNode + SoundNode::kItems, kItem);
  call_this(SoundNode_Update, kNode, 0u);
  ASSERT_EQ(send_->count(), 1u);
  EXPECT_EQ(send_->call(0).ecx, kNode + 260);
  EXPECT_EQ(seen_position_, (std::vector<float>{1, 2, 3, 1}));
  EXPECT_EQ(seen_velocity_, (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(flags(), 0u);
  st32(kNode + SoundNode::kItems, 0);
  call_this(SoundNode_Update, kNode, 0u);
  // Still the one call from before: an emptied list finishes the node instead of sending a
  // position.
  EXPECT_EQ(send_->count(), 1u);
  EXPECT_EQ(flags(), SoundNode::kFinished);
}

// With option bit 0x20 the update skips the bank lookup and the listener test, and no branch on
// this path sets the finished flag.
TEST_F(SoundNodeTest, AddOnlyOptionCreatesTheItemAndNeverFinishes) {
  st32(kNode + SoundNode::kOptions, SoundNode::kOptionAddOnly);
  call_this(SoundNode_Update, kNode, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"AddOnList"}));
  const FakeCall& k = add_->call(0);
  EXPECT_EQ(k.ecx, kNode + 260);
  EXPECT_EQ(k.args[0], kSoundId);
  EXPECT_EQ(k.args[3], bits(0.75f));
  EXPECT_EQ(k.args[4], bits(12.0f));
  EXPECT_EQ(ld32(kItem + SoundNodeItem::kTag), 0x7A6u);
  EXPECT_EQ(ld8(kNode + SoundNode::kStarted), 1u);
  // Started with an empty list: the position is still sent, the node stays.
  call_this(SoundNode_Update, kNode, 0u);
  EXPECT_EQ(send_->count(), 1u);
  EXPECT_EQ(flags(), 0u);
  // An add that answers 0: nothing sent (not started), not finished.
  st8(kNode + SoundNode::kStarted, 0);
  add_->returns(0);
  call_this(SoundNode_Update, kNode, 0u);
  EXPECT_EQ(send_->count(), 1u);
  EXPECT_EQ(flags(), 0u);
  EXPECT_EQ(ld8(kNode + SoundNode::kStarted), 0u);
}

TEST_F(SoundNodeTest, ListenerZoneWritesItsChannelOnlyWhenAskedAndNear) {
  st32(kNode + SoundNode::kTypedId, kZoneId);
  struct Case {
    uint32_t check;
    uint32_t near;
    bool writes;
  };
  // The check argument is cut to its low byte, so 0x100 counts as off. In that case and the last
  // one the listener isn't even asked, though the fake would answer yes.
  const Case cases[] = {{1, 1, true}, {0x100, 1, false}, {1, 0, false}, {0, 1, false}};
  for (const Case& k : cases) {
    near_->clear();
    field_->clear();
    near_->returns(k.near);
    call_this(SoundNode_Update, kNode, k.check);
    EXPECT_EQ(near_->count(), (k.check & 0xFF) != 0 ? 1u : 0u);
    if (near_->count() > 0) {
      // A zone passes its own range as it is; the replacement of 0 by a bank distance belongs to
      // the sound path, which is why no bank lookup is expected below.
      EXPECT_EQ(near_->call(0).args[1], bits(12.0f));
    }
    ASSERT_EQ(field_->count(), k.writes ? 1u : 0u);
    if (k.writes) {
      EXPECT_EQ(field_->call(0).ecx, kQueue);
      EXPECT_EQ(field_->call(0).args[0], 0xFFFFFFFEu);
    }
  }
  EXPECT_EQ(flags(), 0u);
  EXPECT_EQ(bank_->count(), 0u);
}

TEST_F(SoundNodeTest, OtherClassesDoNothing) {
  // Class values next to and far from the two handled ones: 0x1B lies between them, 0x05 well
  // below.
  st32(kNode + SoundNode::kTypedId, 0x1B000001);
  call_this(SoundNode_Update, kNode, 1u);
  st32(kNode + SoundNode::kTypedId, 0x05000001);
  call_this(SoundNode_Update, kNode, 1u);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(flags(), 0u);
}

TEST_F(SoundNodeTest, StepAndRefreshUpdateWithoutTheListenerCheck) {
  auto& world = fake(guest_addr::SceneNode_ComputeWorldMatrix, "ComputeWorld");
  auto& children = fake(guest_addr::SceneNode_UpdateChildren, "StepChildren").pops(4);
  // A zone makes the listener check visible: if Step or Refresh passed a non-zero check,
  // IsNearListener would show up in the call log.
  st32(kNode + SoundNode::kTypedId, kZoneId);
  st32(kNode + SoundNode::kFirstChild, 0x600004);
  EXPECT_EQ(call_this(SoundNode_Step, kNode), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"ComputeWorld", "StepChildren"}));
  EXPECT_EQ(world.call(0).ecx, kNode);
  EXPECT_EQ(children.call(0).ecx, kNode);
  EXPECT_EQ(children.call(0).args[0], 0x600000u);
  // The recorded return address is the function's address plus the site number, so this pins the
  // call to site(3) of SoundNode_Step.
  EXPECT_EQ(children.call(0).ret, guest_addr::SoundNode_Step + 3);
  // Link 0, or a link of 4 (child 0): no children's step.
  for (uint32_t link : {0u, 4u}) {
    // Link 0 needs its own guard, since 0 - 4 wraps to 0xFFFFFFFC and would pass as a child; link
    // 4 gives child 0.
    st32(kNode + SoundNode::kFirstChild, link);
    call_this(SoundNode_Step, kNode);
  }
  EXPECT_EQ(children.count(), 1u);
  EXPECT_EQ(call_this(SoundNode_Refresh, kNode, 0x1234u), 4);
  // One from the first step, two from the loop and one from the refresh: the matrix is computed
  // even when there are no children.
  EXPECT_EQ(world.count(), 4u);
  EXPECT_EQ(field_->count(), 0u);
}

TEST_F(SoundNodeTest, VisitAnswersAndPassesTheUpdatedFlagsToTheChildren) {
  auto& apply = fake(guest_addr::SceneNode_ApplyLocalTransform, "ApplyLocal")
                    .pops(8)
                    .does([](GuestContext&, const FakeCall& k) {
                      // Changes the flags through the pointer it is given. Visit must read the
                      // slot again after this call, so the children get 0x3 | 0x40 = 0x43 rather
                      // than the value passed in.
                      st32(k.args[1], ld32(k.args[1]) | 0x40);
                    });
  // No pops here: the broadcast is called as cdecl, so the caller removes its arguments.
  auto& cast = fake(guest_addr::ItemList_BroadcastSlot5Any, "Broadcast").returns(0);
  st32(kNode + SoundNode::kTypedId, kZoneId);
  struct Case {
    uint32_t mode;
    uint8_t aux;
    uint32_t child;       // first child link
    uint32_t children;    // what the broadcast answers
    uint32_t result;
    bool updated;
  };
  // In the last case the draw bit gives 1 and the children answer 4, so the result is 4 | 1 = 5.
  // With the auxiliary flag set, neither the update nor the 1 for drawing happens, but the
  // children are still visited and their 6 comes back unchanged.
  const Case cases[] = {
      {0, 0, 0, 0, 0, true},       {2, 0, 0, 0, 1, true},       {3, 0, 0, 0, 1, true},
      {3, 1, 0, 0, 0, false},      {1, 0, 0x600004, 0, 0, true}, {1, 1, 0x600004, 6, 6, false},
      {2, 0, 0x600004, 4, 5, true},
  };
  for (const Case& k : cases) {
    apply.clear();
    cast.clear();
    near_->clear();
    st32(guest_data::VisitMode, k.mode);
    st8(guest_data::AuxPassFlag, k.aux);
    st32(kNode + SoundNode::kFirstChild, k.child);
    cast.returns(k.children);
    EXPECT_EQ(call_this(SoundNode_Visit, kNode, 0x700000u, 0x710000u, 0x3u), 12);
    EXPECT_EQ(c.g_eax, k.result) << k.mode << " " << int(k.aux);
    // The node is a zone, so one listener query per visit means that the update ran with its
    // listener check on.
    EXPECT_EQ(near_->count(), k.updated ? 1u : 0u);
    EXPECT_EQ(near_->count() > 0 ? near_->call(0).ret : 0u,
              k.updated ? guest_addr::SoundNode_Update + 6 : 0u);
    ASSERT_EQ(apply.count(), (k.mode & 1) != 0 ? 1u : 0u);
    if (apply.count() > 0) {
      EXPECT_EQ(apply.call(0).ecx, kNode);
      EXPECT_EQ(apply.call(0).args[0], 0x700000u);
    }
    ASSERT_EQ(cast.count(), k.child != 0 ? 1u : 0u);
    if (cast.count() > 0) {
      // 136 is 0x88, the node's own world matrix, which takes the place of the parent matrix for
      // the children.
      EXPECT_EQ(cast.call(0).args[0], kNode + 136);
      EXPECT_EQ(cast.call(0).args[1], 0x710000u);
      EXPECT_EQ(cast.call(0).args[2], (k.mode & 1) != 0 ? 0x43u : 0x3u);
      EXPECT_EQ(cast.call(0).args[3], 0x600000u);
    }
  }
}

class SoundNodeHeapTest : public FakeTitleHeapTest {};

TEST_F(SoundNodeHeapTest, DeletingDestructorStopsItemsEndsTheBaseAndFrees) {
  auto& stop = fake(guest_addr::SoundList_Stop, "SoundList_Stop").pops(4);
  auto& dtor = fake(guest_addr::RateNode_dtor, "RateNode_dtor");
  uint32_t obj = heap_.alloc(SoundNode::kSize);
  // Bit 0 of the argument asks for the memory to be freed; EAX is still the object's address
  // afterwards.
  EXPECT_EQ(call_this(SoundNode_DeletingDestructor, obj, 1u), 4);
  EXPECT_EQ(c.g_eax, obj);
  EXPECT_EQ(stop.call(0).ecx, obj + 260);
  EXPECT_EQ(stop.call(0).args[0], 0u);
  EXPECT_EQ(dtor.call(0).ecx, obj);
  EXPECT_FALSE(heap_.live(obj));
  // The items must be stopped while the node is whole, before the base ends, and the memory goes
  // last because both calls work on it.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"SoundList_Stop", "RateNode_dtor", "MemFree"}));
  uint32_t obj2 = heap_.alloc(SoundNode::kSize);
  // With bit 0 clear the node is torn down but its memory stays allocated for the owner.
  call_this(SoundNode_DeletingDestructor, obj2, 0u);
  EXPECT_TRUE(heap_.live(obj2));
}

}  // namespace sound_node_test
