/*
 * Runs the guest functions of the record and view nodes on hand-filled guest memory and checks the
 * registers, the stored bytes, the argument bytes popped and what is passed on. The routines they
 * call are replaced by fakes that record ECX, the arguments and the number of calls. The base
 * fixture supplies the float constants, the rate node's constructor and the world matrix routine;
 * the query fixture adds a patterned record and a fake for the children's answer. Most
 * expectations use literal offsets instead of the header's constants, so a changed constant shows
 * up as a failure.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/effects/record_node.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"

namespace record_node_test {

// The scratch blocks lie at least 4096 bytes apart, far more than the 312 bytes of the larger
// node, so a store slightly past one block cannot pass for a result in the next.
constexpr uint32_t kNode = 0x500000;
constexpr uint32_t kRec = 0x501000;
constexpr uint32_t kOut = 0x502000;
constexpr uint32_t kArray = 0x503000;
constexpr uint32_t kKeyWord = 0x504000;
constexpr uint32_t kBlock = 0x510000;  // what the fake MemAlloc answers

class RecordNodeTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The view node loads its defaults from guest memory, so these words must be in place before a
    // constructor or a reset runs. Three different values make a mixed-up source visible.
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::Float_33B398, 0.25f);
    stf32(guest_data::Float_3157F4, 1000.0f);
    // Answers the object as a constructor does but writes nothing, so bytes below +260 keep
    // whatever fill the test gave them.
    rate_ctor_ = &fake(guest_addr::RateNode_ctor, "RateNode_ctor").does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.ecx;
    });
    world_ = &fake(guest_addr::SceneNode_ComputeWorldMatrix, "ComputeWorldMatrix");
  }
  // Shared by the constructor, reset and creator checks, since all three must end in the same
  // values: +264 takes the 0.25, +268 the 1000, and +260 and +272 both take FloatOne.
  void expect_view_defaults(uint32_t node) {
    EXPECT_EQ(floats_at(node + 260, 4), (std::vector<float>{1.0f, 0.25f, 1000.0f, 1.0f}));
    EXPECT_EQ(ld32(node + 276), 0u);
    EXPECT_EQ(ld32(node + 280), 0u);
    EXPECT_EQ(ld32(node + 284), 640u);
    EXPECT_EQ(ld32(node + 288), 480u);
  }
  FakeGuestFunction* rate_ctor_ = nullptr;
  FakeGuestFunction* world_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// RecordNode
// ---------------------------------------------------------------------------------------------

TEST_F(RecordNodeTest, ConstructorClearsTheRecordAndSetsTheKey) {
  // The fill is not zero, so a byte that the constructor fails to clear is told apart from one it
  // cleared.
  guest_fill(kNode, 0xAA, RecordNode::kSize);
  EXPECT_EQ(call_this(RecordNode_ctor, kNode), 0);
  EXPECT_EQ(c.g_eax, kNode);
  ASSERT_EQ(rate_ctor_->count(), 1u);
  EXPECT_EQ(rate_ctor_->call(0).ecx, kNode);
  EXPECT_EQ(ld32(kNode), guest_data::RecordNode_vtable);
  // Twelve words of four bytes cover +260 to +307, and the key follows directly at +308.
  for (uint32_t off = 260; off < 308; ++off) EXPECT_EQ(ld8(kNode + off), 0u) << off;
  EXPECT_EQ(ld32(kNode + 308), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kNode + 256), 0xAAAAAAAAu) << "the base's fields are the base constructor's";
}

// With the direction flag set the string store runs downwards from +260, as the guest's does.
TEST_F(RecordNodeTest, ConstructorStringStoreFollowsTheDirectionFlag) {
  guest_fill(kNode, 0xAA, RecordNode::kSize);
  c.g_df = 1;
  c.g_edi = 0x77;
  EXPECT_EQ(call_this(RecordNode_ctor, kNode), 0);
  // The first word goes to +260 and each later one four bytes lower, so the twelfth lands at 260 -
  // 44 = 216. The cleared bytes are +216 to +263, and the two checks below look at the neighbours
  // on either side.
  for (uint32_t off = 216; off < 264; ++off) EXPECT_EQ(ld8(kNode + off), 0u) << off;
  EXPECT_EQ(ld8(kNode + 264), 0xAAu);
  EXPECT_EQ(ld8(kNode + 215), 0xAAu);
  EXPECT_EQ(c.g_edi, 0x77u) << "EDI kept for the caller";
  c.g_df = 0;
}

TEST_F(RecordNodeTest, CreatorAllocatesAndConstructsOrAnswersZero) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
  EXPECT_EQ(call_std(RecordNode_Create), 0);
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_EQ(alloc.call(0).args[0], 312u);
  EXPECT_EQ(alloc.call(0).args[1], 0u);
  EXPECT_EQ(rate_ctor_->call(0).ecx, kBlock);
  EXPECT_EQ(ld32(kBlock), guest_data::RecordNode_vtable);
  EXPECT_EQ(ld32(kBlock + 308), 0xFFFFFFFFu);
  // The same fake now answers zero. Clearing the recorded constructor call first lets the last
  // count prove that no constructor runs on a failed allocation.
  alloc.returns(0);
  rate_ctor_->clear();
  EXPECT_EQ(call_std(RecordNode_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(rate_ctor_->count(), 0u);
}

TEST_F(RecordNodeTest, ClassQueries) {
  struct Case {
    GuestFn fn;
    uint32_t want;
  };
  const Case cases[] = {{RecordNode_GetTypeA, guest_data::RecordNode_ClassDescriptor},
                        {RecordNode_GetTypeB, guest_data::RecordNode_TypeRecord},
                        {RecordNode_GetSize, 312},
                        {ViewNode_GetTypeA, guest_data::ViewNode_ClassDescriptor},
                        {ViewNode_GetTypeB, guest_data::ViewNode_TypeRecord},
                        {ViewNode_GetSize, 292}};
  for (const Case& k : cases) {
    // These functions answer constants and do not read the node, so nothing is stored at kNode
    // beforehand.
    EXPECT_EQ(call_this(k.fn, kNode), 0);
    EXPECT_EQ(c.g_eax, k.want);
  }
}

TEST_F(RecordNodeTest, DeletingDestructorRunsTheRateNodeDestructor) {
  // Bit 0 of the argument asks for the memory to be freed. As the two cases are 0 and 1, the flag
  // value is also the expected number of MemFree calls.
  for (uint32_t flags : {0u, 1u}) {
    auto& dtor = fake(guest_addr::RateNode_dtor, "RateNode_dtor");
    auto& mem_free = fake(guest_addr::MemFree, "MemFree");
    EXPECT_EQ(call_this(RecordNode_DeletingDtor, kNode, flags), 4);
    EXPECT_EQ(c.g_eax, kNode);
    ASSERT_EQ(dtor.count(), 1u);
    EXPECT_EQ(dtor.call(0).ecx, kNode);
    EXPECT_EQ(mem_free.count(), flags);
  }
}

TEST_F(RecordNodeTest, InitFromRecord) {
  guest_fill(kNode, 0xAA, RecordNode::kSize);
  // The words lie at +0, +4 and so on: 0xCAFE at +12 is the key, the low byte 0x7F of the word at
  // +16 is the single byte taken, and the last three words are the floats 8, 9 and 10. The first
  // three words are not read.
  put_words(kRec, {1, 2, 3, 0xCAFE, 0x1234567F, 0x41000000, 0x41100000, 0x41200000});
  EXPECT_EQ(call_this(RecordNode_InitFromRecord, kNode, kRec), 4);
  EXPECT_EQ(c.g_eax, 0xCAFEu);
  EXPECT_EQ(floats_at(kNode + 260, 7), (std::vector<float>(7, 0.0f)));
  // +288 is the weight, from FloatOne, and the record's three floats follow it at +292.
  EXPECT_EQ(floats_at(kNode + 288, 4), (std::vector<float>{1.0f, 8.0f, 9.0f, 10.0f}));
  EXPECT_EQ(ld16(kNode + 304), 0u);
  EXPECT_EQ(ld8(kNode + 306), 0u);
  EXPECT_EQ(ld8(kNode + 307), 0x7Fu) << "the record's byte +16";
  EXPECT_EQ(ld32(kNode + 308), 0xCAFEu);
}

TEST_F(RecordNodeTest, TakeScaleClearsTheScaleFlagCopiesTheScaleAndRebuildsTheWorld) {
  // 0xFF must become 0xFD, while 0x11 already lacks the scale bit and must stay as it is. Together
  // they show that only this one bit is touched.
  for (uint8_t flags : {uint8_t{0xFF}, uint8_t{0x11}}) {
    world_->clear();
    st8(kNode + SceneNode::kTransformFlags, flags);
    // The fourth float is there to be ignored: the record's vector takes three.
    put_floats(kNode + SceneNode::kScale, {2, 3, 4, 5});
    put_floats(kNode + 292, {0, 0, 0});
    EXPECT_EQ(call_this(RecordNode_TakeScale, kNode, 0x99u), 4);
    EXPECT_EQ(ld8(kNode + SceneNode::kTransformFlags), flags & 0xFD);
    EXPECT_EQ(floats_at(kNode + 292, 3), (std::vector<float>{2, 3, 4}));
    ASSERT_EQ(world_->count(), 1u);
    EXPECT_EQ(world_->call(0).ecx, kNode);
  }
}

// Adds a recognisable record to the node and a fake for the children, so that the tests can tell
// this node's answer from one passed up from below.
class RecordNodeQueryTest : public RecordNodeTest {
 protected:
  void SetUp() override {
    RecordNodeTest::SetUp();
    // Gives the twelve record words the values 0x11111111 to 0xCCCCCCCC, so a word copied to the
    // wrong place differs from the one expected there.
    for (uint32_t i = 0; i < 12; ++i) st32(kNode + 260 + 4 * i, 0x11111111u * (i + 1));
    // The 16 popped bytes match the four argument words that the query passes on. 0x5150 cannot be
    // mistaken for the record's address.
    send_ = &fake(guest_addr::ItemList_SendUntilHandled, "SendUntilHandled").pops(16).returns(0x5150);
  }
  // The fourth argument is the address of a word, not the word itself, so the record the asker
  // holds is stored at kKeyWord first. The output is refilled each time to show whether anything
  // was copied.
  uint32_t query(uint32_t flags, uint32_t key_word) {
    st32(kKeyWord, key_word);
    guest_fill(kOut, 0xEE, 48);
    EXPECT_EQ(call_this(RecordNode_Query, kNode, 0xA1u, kOut, flags, kKeyWord), 16);
    return c.g_eax;
  }
  FakeGuestFunction* send_ = nullptr;
};

TEST_F(RecordNodeQueryTest, AnAnswerCopiesTheRecordAndNeverAsksTheChildren) {
  // The second case sets the child flag as well, to show that it has no effect once this node has
  // answered.
  for (uint32_t flags : {0u, 0x80u}) {
    EXPECT_EQ(query(flags, 0), kNode + 260);
    for (uint32_t off = 0; off < 48; ++off) EXPECT_EQ(ld8(kOut + off), ld8(kNode + 260 + off)) << off;
    EXPECT_EQ(send_->count(), 0u);
  }
}

TEST_F(RecordNodeQueryTest, TheAskerHoldingThisRecordGetsTheChildrensAnswerOrZero) {
  // 0x7F sets each of the seven lower bits, so only bit 7 can be what passes the query on.
  EXPECT_EQ(query(0x7F, kNode + 260), 0u);
  EXPECT_EQ(send_->count(), 0u);
  EXPECT_EQ(ld32(kOut), 0xEEEEEEEEu) << "nothing copied";
  EXPECT_EQ(query(0x80, kNode + 260), 0x5150u);
  ASSERT_EQ(send_->count(), 1u);
  const FakeCall& k = send_->call(0);
  EXPECT_EQ(k.ecx, kNode);
  EXPECT_EQ((std::vector<uint32_t>{k.args[0], k.args[1], k.args[2], k.args[3]}),
            (std::vector<uint32_t>{0xA1u, kOut, 0x80u, kKeyWord}));
}

TEST_F(RecordNodeTest, CollectAppendsOneRecordThenVisitsTheChildrenWithBitSeven) {
  for (uint32_t flags : {0x7Fu, 0x80u}) {
    // Faked anew in both rounds so that the counts and arguments belong to one flag value.
    auto& append = fake(guest_addr::Array48_Append, "Append").pops(8);
    auto& broadcast = fake(guest_addr::ItemList_BroadcastSlot11, "BroadcastSlot11").pops(12);
    EXPECT_EQ(call_this(RecordNode_Collect, kNode, 0xA1u, kArray, flags), 12);
    ASSERT_EQ(append.count(), 1u);
    EXPECT_EQ(append.call(0).ecx, kArray);
    EXPECT_EQ(append.call(0).args[0], kNode + 260);
    EXPECT_EQ(append.call(0).args[1], 1u);
    ASSERT_EQ(broadcast.count(), flags == 0x80u ? 1u : 0u);
    if (flags == 0x80u) {
      EXPECT_EQ(broadcast.call(0).ecx, kNode);
      EXPECT_EQ((std::vector<uint32_t>{broadcast.call(0).args[0], broadcast.call(0).args[1], broadcast.call(0).args[2]}),
                (std::vector<uint32_t>{0xA1u, kArray, 0x80u}));
    }
  }
}

TEST_F(RecordNodeTest, TheEntryInFrontGoesOnInTheLargeRoutine) {
  auto& routine = fake(guest_addr::EdgeFaceMesh_CollectWithin, "CollectWithin").pops(8).returns(1);
  c.g_ecx = 0x123;
  c.g_edx = 0x456;
  EXPECT_EQ(icall_this(guest_addr::LargeObjectRoutine_Entry, 0x123u, 7u, 8u), 8);
  ASSERT_EQ(routine.count(), 1u);
  EXPECT_EQ(routine.call(0).ecx, 0x123u);
  EXPECT_EQ(routine.call(0).edx, 0x456u);
  // The routine sees the test's own return address, because the entry jumps to it without pushing
  // another. A call in place of the jump would break this and shift the arguments.
  EXPECT_EQ(routine.call(0).ret, kTestReturn);
  EXPECT_EQ(routine.call(0).args[0], 7u);
  EXPECT_EQ(routine.call(0).args[1], 8u);
}

// ---------------------------------------------------------------------------------------------
// ViewNode
// ---------------------------------------------------------------------------------------------

TEST_F(RecordNodeTest, ViewNodeConstructorCreatorAndReset) {
  guest_fill(kNode, 0xAA, ViewNode::kSize);
  EXPECT_EQ(call_this(ViewNode_ctor, kNode), 0);
  EXPECT_EQ(c.g_eax, kNode);
  EXPECT_EQ(rate_ctor_->call(0).ecx, kNode);
  EXPECT_EQ(ld32(kNode), guest_data::ViewNode_vtable);
  expect_view_defaults(kNode);

  // The fill starts at +4 because the table word gets a marker of its own, which the reset must
  // leave alone.
  guest_fill(kNode + 4, 0xAA, ViewNode::kSize - 4);
  st32(kNode, 0x5555);
  // The low byte starts at zero, so the 1 found in AL afterwards must come from the reset.
  c.g_eax = 0x12345600;
  EXPECT_EQ(call_this(ViewNode_Reset, kNode, 1u, 2u), 8);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld32(kNode), 0x5555u) << "the reset keeps the table";
  expect_view_defaults(kNode);

  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
  EXPECT_EQ(call_std(ViewNode_Create), 0);
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_EQ(alloc.call(0).args[0], 292u);
  EXPECT_EQ(ld32(kBlock), guest_data::ViewNode_vtable);
  expect_view_defaults(kBlock);
  alloc.returns(0);
  EXPECT_EQ(call_std(ViewNode_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(RecordNodeTest, ViewNodeInitFromRecord) {
  guest_fill(kNode, 0xAA, ViewNode::kSize);
  // Each float equals its own offset in the record, so the expected list reads as a map: +260
  // comes from +28, +264 from +20, +268 from +24 and +272 from +32.
  put_floats(kRec + 20, {20, 24, 28, 32});
  EXPECT_EQ(call_this(ViewNode_InitFromRecord, kNode, kRec), 4);
  EXPECT_EQ(floats_at(kNode + 260, 4), (std::vector<float>{28, 20, 24, 32}));
  EXPECT_EQ(ld32(kNode + 276), 0u);
  EXPECT_EQ(ld32(kNode + 280), 0u);
  EXPECT_EQ(ld32(kNode + 284), 640u);
  EXPECT_EQ(ld32(kNode + 288), 480u);
}

TEST_F(RecordNodeTest, ViewNodePassTransformAnswersOneAndAppliesOnlyInTheTransformPass) {
  // 0xFE has every pass bit but the transform bit, and 0x01 has that bit alone.
  for (uint8_t pass : {uint8_t{0xFE}, uint8_t{0x01}}) {
    auto& apply = fake(guest_addr::SceneNode_ApplyLocalTransform, "ApplyLocalTransform").pops(8);
    st8(guest_data::VisitMode, pass);
    st16(kNode + 16, 0);  // the node's own active bit is not asked
    // Taken before the call pushes three arguments and the return address. From 0x1000, for
    // example, the function is entered at 0xFF0, and its ESP + 12 is 0xFFC, which is the value
    // here less four.
    uint32_t esp = c.g_esp;
    EXPECT_EQ(call_this(ViewNode_PassTransform, kNode, 0xA1u, 0xB2u, 0xC3u), 12);
    EXPECT_EQ(c.g_eax, 1u);
    ASSERT_EQ(apply.count(), pass & 1u);
    if (pass & 1u) {
      EXPECT_EQ(apply.call(0).ecx, kNode);
      EXPECT_EQ(apply.call(0).args[0], 0xA1u);
      // The third argument's slot: [ESP + 12] at entry, after the pushed return address.
      EXPECT_EQ(apply.call(0).args[1], esp - 4);
      // The address of the slot is handed on, not the value in it, so the word is read back
      // through that address.
      EXPECT_EQ(ld32(apply.call(0).args[1]), 0xC3u);
    }
  }
}

TEST_F(RecordNodeTest, ViewNodeUpdateWorld) {
  // The one argument is popped but not passed on; the matrix routine gets the node alone.
  EXPECT_EQ(call_this(ViewNode_UpdateWorld, kNode, 5u), 4);
  ASSERT_EQ(world_->count(), 1u);
  EXPECT_EQ(world_->call(0).ecx, kNode);
}

// The second entry runs the collection in place, on the caller's stack; when nothing answers for
// it, the two argument words are still removed.
TEST_F(RecordNodeTest, TheSecondEntryGoesOnInTheCollection) {
  auto& collect = fake(guest_addr::EdgeFaceMesh_CollectWithin, "Collect").pops(8).returns(1);
  EXPECT_EQ(call_this(LargeObjectRoutine_Entry, kNode, 5u, 6u), 8);
  ASSERT_EQ(collect.count(), 1u);
  EXPECT_EQ(collect.call(0).ecx, kNode);
  EXPECT_EQ(collect.call(0).ret, kTestReturn);
  EXPECT_EQ(collect.call(0).args[0], 5u);
  EXPECT_EQ(c.al(), 1u);
  // With no function at that address, the 8 popped bytes can only come from the count that the
  // entry gives to its jump.
  map(guest_addr::EdgeFaceMesh_CollectWithin, nullptr);
  EXPECT_EQ(call_this(LargeObjectRoutine_Entry, kNode, 5u, 6u), 8);
}

}  // namespace record_node_test
