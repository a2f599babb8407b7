/*
 * Exercises the guest RateNode routines: each test sets registers and guest memory, runs a
 * routine, then checks what it left in EAX, on the x87 stack, in the node's fields and in the log
 * of faked calls. The call helpers' return value is the number of argument bytes the routine
 * popped. Allocation goes through the fixture's fake heap, while most field tests use a fixed
 * address that no constructor has filled, so they write the fields they need first. The
 * conversions read the tick rate from guest memory, so a test changes it there between calls.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/scene_base/rate_node.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/platform.h"

namespace rate_node_test {

constexpr uint32_t kNode = 0x500000;
constexpr uint32_t kVtable = 0x5F0000;

class RateNodeTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    put_floats(guest_data::FloatOne, {1.0f});
    // 2^32 is what a signed read of a rate with bit 31 set falls short by: 0xFFFFFFFF reads as -1,
    // and -1 + 2^32 = 4294967295.
    put_floats(guest_data::FloatTwoPow32, {4294967296.0f});
    st32(guest_data::TickRate, 60);
  }
};

TEST_F(RateNodeTest, NewBuildsTheSceneNodeThenItsOwnFields) {
  call_std(RateNode_New);
  uint32_t n = c.g_eax;
  ASSERT_NE(n, 0u);
  EXPECT_EQ(heap_.size(n), 260u);
  EXPECT_EQ(ld32(n), guest_data::RateNode_vtable);
  EXPECT_EQ(ldf32(n + RateNode::kRate), 1.0f);
  EXPECT_EQ(ld32(n + RateNode::kTicks), 0u);
  EXPECT_EQ(ld8(n + RateNode::kPooled), 0u);
  EXPECT_EQ(ld8(n + 257), 0x51u) << "not written";
  EXPECT_EQ(ld32(n + SceneNode::kId36), 0xFFFFFFFFu) << "the SceneNode part";
  // 11 is binary 1011, the flags SceneNode_ctor stores last; bit 1 is the one
  // SceneNode_UpdateChildren tests before it updates a child.
  EXPECT_EQ(ld16(n + TreeNode::kFlags), 11u);
  EXPECT_EQ(call_this(RateNode_ctor, kNode), 0);
  EXPECT_EQ(c.g_eax, kNode);
  EXPECT_EQ(ld32(kNode), guest_data::RateNode_vtable);
  // Flag bit 0 asks for the block to be freed as well as destroyed. The node built at kNode is not
  // a heap block, so the live count must come back to 0.
  call_this(RateNode_DeletingDtor, n, 1u);
  EXPECT_EQ(heap_.live_count(), 0);
}

TEST_F(RateNodeTest, NewWhenTheHeapIsFull) {
  alloc_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  call_std(RateNode_New);
  EXPECT_EQ(c.g_eax, 0u);
  // The null from MemAlloc is itself the result, and no other recorded call follows it.
  EXPECT_EQ(call_log(), std::vector<std::string>{"MemAlloc"});
}

TEST_F(RateNodeTest, RateAndTicksConvertAgainstTheTickRate) {
  // The rate is divided on the way in (60 / 60 = 1 per tick) and multiplied on the way out; ticks
  // go the other way, 0.5 x 60 = 30 stored and 30 / 60 = 0.5 read back.
  EXPECT_EQ(call_this(RateNode_SetRate, kNode, 60.0f), 4);
  EXPECT_EQ(c.g_ecx, kNode);
  EXPECT_EQ(ldf32(kNode + RateNode::kRate), 1.0f);
  EXPECT_EQ(call_this(RateNode_GetRate, kNode), 0);
  EXPECT_EQ(c.g_ecx, kNode);
  EXPECT_EQ(c.fpop(), 60.0);
  EXPECT_EQ(call_this(RateNode_SetTicks, kNode, 0.5f), 4);
  EXPECT_EQ(ldf32(kNode + RateNode::kTicks), 30.0f);
  call_this(RateNode_GetTicks, kNode);
  EXPECT_EQ(c.fpop(), 0.5);
}

TEST_F(RateNodeTest, ResultsLeftOnTheX87FollowThePrecisionControl) {
  struct Case {
    // Bits 8 and 9 of the control word choose the x87 precision: 00 in 0x007F rounds results to 24
    // bits, 11 in 0x037F does not.
    uint16_t cw;
    double rate, ticks;
  };
  // 0.1f x 3 and 2^32 / (2^32 - 1): exact in the double, rounded to single at 24 bits.
  for (const Case& k : std::vector<Case>{{0x037F, static_cast<double>(0.1f) * 3, 4294967296.0 / 4294967295.0},
                                         {0x007F, static_cast<double>(0.1f * 3), 1.0}}) {
    c.g_fpu_cw = k.cw;
    // Set again for each case, because the previous pass ended with the tick rate at 0xFFFFFFFF.
    st32(guest_data::TickRate, 3);
    put_floats(kNode + RateNode::kRate, {0.1f});
    call_this(RateNode_GetRate, kNode);
    EXPECT_EQ(c.fpop(), k.rate) << k.cw;
    // A tick rate with bit 31 set is unsigned: 2^32 - 1 (2^32 at 24 bits).
    st32(guest_data::TickRate, 0xFFFFFFFFu);
    put_floats(kNode + RateNode::kTicks, {4294967296.0f});
    call_this(RateNode_GetTicks, kNode);
    EXPECT_EQ(c.fpop(), k.ticks) << k.cw;
  }
  c.g_fpu_cw = 0x037F;
  // 2^31 is the smallest rate with bit 31 set; read as signed it would store a negative tick
  // count.
  st32(guest_data::TickRate, 0x80000000u);
  call_this(RateNode_SetTicks, kNode, 1.0f);
  EXPECT_EQ(ldf32(kNode + RateNode::kTicks), 2147483648.0f);
}

// A tick rate above 2^24 carries up to 31 significant bits: at 24-bit precision the quotient or
// product is rounded once from the exact value (rounding it to the double first can stop on a
// midpoint between two floats). Expected values worked out in exact arithmetic.
TEST_F(RateNodeTest, WideTickRatesRoundOnceAtEachPrecision) {
  struct Case {
    uint16_t cw;
    uint32_t tick_rate;
    float operand;
    // A row that tests only a setter leaves the other expectation at 0, and a getter row does the
    // same here; those zeros are not compared.
    uint32_t stored;  // SetRate / SetTicks: the float written
    double left;      // GetRate / GetTicks: ST0
  };
  // SetRate 6042421 / 1546859315 and GetTicks 14898520 / 1907010219 lie just above a midpoint.
  for (const Case& k : std::vector<Case>{
           {0x007F, 1546859315u, 6042421.0f, 0x3B800003u, 0.0},
           {0x037F, 1546859315u, 6042421.0f, 0x3B800002u, 0.0},
       }) {
    c.g_fpu_cw = k.cw;
    st32(guest_data::TickRate, k.tick_rate);
    call_this(RateNode_SetRate, kNode, k.operand);
    // The quotient is 2^-8 x (1 + 461 / 1546859315), a hair above 1 + 2.5 x 2^-23. Rounded once to
    // 24 bits it goes up to ...03; through the double it becomes the exact midpoint, and the store
    // then ties to the even ...02.
    EXPECT_EQ(ld32(kNode + RateNode::kRate), k.stored) << std::hex << k.cw;
  }
  for (const Case& k : std::vector<Case>{
           {0x007F, 1907010219u, 14898520.0f, 0, 0x1.000002p-7},
           {0x037F, 1907010219u, 14898520.0f, 0, 0x1.000003p-7},
       }) {
    c.g_fpu_cw = k.cw;
    st32(guest_data::TickRate, k.tick_rate);
    put_floats(kNode + RateNode::kTicks, {k.operand});
    call_this(RateNode_GetTicks, kNode);
    // The quotient is 2^-7 x (1 + 341 / 1907010219), a hair under 1 + 1.5 x 2^-23, so 24 bits
    // round it down to 1 + 2^-23 while the double shows the midpoint itself.
    EXPECT_EQ(c.fpop(), k.left) << std::hex << k.cw;
  }
  // 8395513 x 2146928457: one above an odd multiple of 2^30.
  for (const Case& k : std::vector<Case>{
           {0x007F, 2146928457u, 8395513.0f, 0x5A80127Fu, 0x1.0024fep+54},
           {0x037F, 2146928457u, 8395513.0f, 0x5A80127Eu, 0x1.0024fdp+54},
       }) {
    c.g_fpu_cw = k.cw;
    st32(guest_data::TickRate, k.tick_rate);
    call_this(RateNode_SetTicks, kNode, k.operand);
    // Near 2^54 a double steps by 4, so the extra one is lost and the store ties to the even
    // ...7E; a single rounding to 24 bits still sees it and gives ...7F.
    EXPECT_EQ(ld32(kNode + RateNode::kTicks), k.stored) << std::hex << k.cw;
    put_floats(kNode + RateNode::kRate, {k.operand});
    call_this(RateNode_GetRate, kNode);
    EXPECT_EQ(c.fpop(), k.left) << std::hex << k.cw;
  }
}

TEST_F(RateNodeTest, ClassQueriesAndStubs) {
  call_this(RateNode_GetClass, kNode);
  EXPECT_EQ(c.g_eax, guest_data::RateNode_ClassDescriptor);
  call_this(RateNode_GetTypeRecord, kNode);
  EXPECT_EQ(c.g_eax, guest_data::RateNode_TypeRecord);
  call_this(RateNode_GetSize, kNode);
  EXPECT_EQ(c.g_eax, 260u);
  // The callee removes its own arguments, so even a stub that does nothing must pop the right
  // amount: two words are 8 bytes, three are 12.
  EXPECT_EQ(call_this(RateNode_TrueStub, kNode, 1u, 2u), 8);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(call_this(RateNode_FalseStub, kNode, 1u, 2u, 3u), 12);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(call_this(RateNode_NoOpStub, kNode, 1u, 2u, 3u), 12);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(RateNodeTest, ForwardToSlot8RunsOnTheCallersArguments) {
  put_vtable(kVtable, {0, 0, 0, 0, 0, 0, 0, 0, 0x120100});
  put_object(kNode, kVtable);
  auto& slot8 = fake(0x120100, "slot 8").pops(8).returns(77);
  EXPECT_EQ(call_this(RateNode_ForwardToSlot8, kNode, 5u, 6u), 8);
  ASSERT_EQ(slot8.count(), 1u);
  // Seeing the test's own return address means the slot was jumped to, not called. The target's
  // pop of 8 is then the whole clean-up, and both arguments are still where it expects them.
  EXPECT_EQ(slot8.call(0).ret, kTestReturn);
  EXPECT_EQ(slot8.call(0).ecx, kNode);
  EXPECT_EQ(slot8.call(0).args[0], 5u);
  EXPECT_EQ(slot8.call(0).args[1], 6u);
  EXPECT_EQ(c.g_eax, 77u);
}

TEST_F(RateNodeTest, DrawUpdatesTheWorldThroughTheExtraArgumentsSlot) {
  auto& world = fake(guest_addr::SceneNode_ApplyLocalTransform, "SceneNode_ApplyLocalTransform")
                    .pops(8)
                    .does([](GuestContext& g, const FakeCall& k) {
                      EXPECT_EQ(ld32(k.args[1]), 0x99u) << "the slot, not the value";
                      // A nonzero result here shows that Draw clears EAX itself after the call.
                      g.g_eax = 5;
                    });
  st8(guest_data::VisitMode, 2);
  EXPECT_EQ(call_this(RateNode_Draw, kNode, 0x520000u, 0x520100u, 0x99u), 12);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(world.count(), 0u);
  st8(guest_data::VisitMode, 1);
  EXPECT_EQ(call_this(RateNode_Draw, kNode, 0x520000u, 0x520100u, 0x99u), 12);
  EXPECT_EQ(c.g_eax, 0u);
  ASSERT_EQ(world.count(), 1u);
  EXPECT_EQ(world.call(0).ecx, kNode);
  EXPECT_EQ(world.call(0).args[0], 0x520000u);
  // From the callee's entry, 12 bytes (return address and two arguments) lead back to Draw's entry
  // stack, and 12 more (its return address and first two arguments) reach its third argument.
  EXPECT_EQ(world.call(0).args[1], world.call(0).esp + 12 + 12);
}

TEST_F(RateNodeTest, DerivedClassesAreAllocatedAndConstructedByTailJump) {
  struct Case {
    GuestFn fn;
    uint32_t size;
    uint32_t ctor;
  };
  for (const Case& k : std::vector<Case>{{Node33a340_New, 288, guest_addr::SoundNode_Construct},
                                         {Node33b270_New, 280, guest_addr::LightNode_ctor},
                                         {Node33a1c8_New, 328, guest_addr::ModelItem_Construct},
                                         {Node2f1418_New, 816, guest_addr::PackageBase_ctor}}) {
    auto& ctor = fake(k.ctor, "ctor").does([](GuestContext& g, const FakeCall&) { g.g_eax = g.g_ecx; });
    EXPECT_EQ(call_std(k.fn), 0);
    uint32_t block = c.g_eax;
    ASSERT_NE(block, 0u);
    EXPECT_EQ(heap_.size(block), k.size);
    ASSERT_EQ(ctor.count(), 1u);
    EXPECT_EQ(ctor.call(0).ecx, block);
    EXPECT_EQ(ctor.call(0).ret, kTestReturn) << "entered by a tail jump";
    // The constructor is a fake and nothing else owns the block, so the test frees it.
    heap_.free(block);
    alloc_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
    call_std(k.fn);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(ctor.count(), 1u);
    // Puts the working allocator back; otherwise the next case would get a null block and stop at
    // its first assertion.
    alloc_->does([this](GuestContext& g, const FakeCall& a) { g.g_eax = heap_.alloc(a.args[0]); });
  }
}

TEST_F(RateNodeTest, DestructorsContinueInTheSceneNodeDestructor) {
  auto& base = fake(guest_addr::SceneNode_dtor, "SceneNode_dtor");
  put_object(kNode, kVtable);
  EXPECT_EQ(call_this(RateNode_dtor, kNode), 0);
  // The faked base destructor leaves the vtable word alone, so RateNode's own store can be seen;
  // the real SceneNode_dtor overwrites it with its own table.
  EXPECT_EQ(ld32(kNode), guest_data::RateNode_vtable);
  ASSERT_EQ(base.count(), 1u);
  EXPECT_EQ(base.call(0).ecx, kNode);
  EXPECT_EQ(base.call(0).ret, kTestReturn) << "a tail jump";
  auto place = [&] {
    uint32_t n = heap_.alloc(260);
    // No constructor runs on this block, so the pooled byte must be cleared by hand for the
    // release to go to MemFree.
    st8(n + RateNode::kPooled, 0);
    return n;
  };
  expect_deleting_dtor(RateNode_DeletingDtor, guest_addr::MemFree, place,
                       [&](uint32_t n, uint32_t flags) {
                         EXPECT_EQ(call_log().front(), "SceneNode_dtor");
                         // The base destructor is one call, and an odd flags value adds the free:
                         // flags 1 gives 2 entries, flags 0 gives 1.
                         EXPECT_EQ(call_log().size(), 1u + (flags & 1));
                         if ((flags & 1) == 0) heap_.free(n);
                       });
}

}  // namespace rate_node_test
