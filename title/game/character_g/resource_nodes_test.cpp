/*
 * Runs the resource-node creators and table methods against a node laid out by hand in guest
 * memory, with the routines they call replaced by fakes. The fixture gives the node a table whose
 * slots 5 and 7 lead to fake addresses, and a helper calls a method, checks how many stack bytes
 * it removed and hands back EAX. The tests then compare answers, memory and the order of the
 * recorded calls. Several fakes look at guest memory while they run, which is how states that
 * exist only in the middle of a method are checked.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_g/character_g.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"

namespace character_g_resource_nodes_test {

// Made-up guest addresses, spaced far enough apart that the offsets used below do not run into
// each other.
constexpr uint32_t kNode = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kOwner = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kFn = 0x600000;

// Each test starts with a node whose first word is the table, so virtual calls through slots 5 and
// 7 land on kFn + 0x10 and kFn + 0x20. A test has to install a fake there before it calls a method
// that uses the slot.
class ResourceNodesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kNode, kVtable);
    // Table entries are 4 bytes, so slot 5 lies at +20 and slot 7 at +28.
    st32(kVtable + 4 * 5, kFn + 0x10);
    st32(kVtable + 4 * 7, kFn + 0x20);
  }
  uint32_t answer(GuestFn fn, uint32_t arg_bytes = 0) {
    // Passes either nothing or a single zero word, so arg_bytes can only be 0 or 4.
    int popped = arg_bytes == 0 ? call_this(fn, kNode) : call_this(fn, kNode, 0u);
    EXPECT_EQ(popped, static_cast<int>(arg_bytes));
    return c.g_eax;
  }
};

TEST_F(ResourceNodesTest, CreatorsBuildTheBaseThenTheirTable) {
  struct Case { GuestFn create; uint32_t size; uint32_t vtable; };
  const Case cases[] = {
      {ResourceNodeType1_Create, 200, guest_data::ResourceNodeType1_vtable},
      {ResourceNodeType2_Create, 200, guest_data::ResourceNodeType2_vtable},
      {ResourceNodeType3_Create, 200, guest_data::ResourceNodeType3_vtable},
      {ResourceNodeType4_Create, 200, guest_data::ResourceNodeType4_vtable},
      {ResourceNodeType5_Create, 200, guest_data::ResourceNodeType5_vtable},
      {ResourceNodeType6_Create, 204, guest_data::ResourceNodeType6_vtable},
      {ResourceNodeType7_Create, 200, guest_data::ResourceNodeType7_vtable},
      {ResourceNodeType8_Create, 200, guest_data::ResourceNodeType8_vtable},
      {ResourceNodeType9_Create, 200, guest_data::ResourceNodeType9_vtable},
  };
  for (const Case& k : cases) {
    clear_calls();
    // Non-zero filler over more than the largest block, so the zero checks below pass only if the
    // construction really clears those fields.
    guest_fill(0x580000, 0xCD, 256);
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0x580000);
    uint32_t seen_vtable = 0;
    auto& model = fake(guest_addr::ModelQuery_Construct, "Model").does([&](GuestContext&, const FakeCall&) {
      // Taken while the embedded record is being built; by the time the creator returns, the
      // class's table has replaced this value.
      seen_vtable = ld32(0x580000);
    });
    // Starts at 1 so that the check fails if the initialisation fake never runs. The three fields
    // are joined with OR, so one left uncleared is enough to make it non-zero.
    uint32_t word144 = 1;
    auto& init = fake(guest_addr::ResourceNode_Init, "Init").does([&](GuestContext&, const FakeCall&) {
      word144 = ld32(0x580000 + 144) | ld32(0x580000 + 152) | ld16(0x580000 + 156);
    });
    EXPECT_EQ(call_std(k.create), 0);
    EXPECT_EQ(c.g_eax, 0x580000u);
    EXPECT_EQ(alloc.calls()[0].args[0], k.size);
    EXPECT_EQ(model.calls()[0].ecx, 0x580000u + 28);
    EXPECT_EQ(seen_vtable, guest_data::ResourceNode_vtable);
    EXPECT_EQ(init.calls()[0].ecx, 0x580000u);
    EXPECT_EQ(word144, 0u) << "cleared before the base initialisation";
    EXPECT_EQ(ld32(0x580000), k.vtable);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc", "Model", "Init"}));
    // Second run with a failed allocation: the answer is 0, and the count of model constructions
    // stays at the 1 from the first run.
    fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
    EXPECT_EQ(call_std(k.create), 0);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(model.calls().size(), 1u);
  }
}

TEST_F(ResourceNodesTest, SmallMethods) {
  st16(kNode + 36, 0x9234);
  st16(kNode + 200, 0x1111);
  // 0x9234 has bit 15 set, so 0x8000 is answered and replaces the old 0x1111. The next check
  // relies on that stored bit to find the node disabled.
  EXPECT_EQ(answer(NodeMethod_CopyHighBit36), 0x8000u);
  EXPECT_EQ(ld16(kNode + 200), 0x8000u);

  auto& slot5 = fake(kFn + 0x10, "Slot5").returns(7);
  EXPECT_EQ(answer(NodeMethod_QuerySlot5UnlessDisabled), 4u) << "disabled by bit 15 of +200";
  EXPECT_TRUE(slot5.calls().empty());
  // With the bit gone slot 5 is reached, and its 7 is turned into 1 by one method and 0 by the
  // other.
  st16(kNode + 200, 0);
  EXPECT_EQ(answer(NodeMethod_QuerySlot5UnlessDisabled), 1u);
  EXPECT_EQ(answer(NodeMethod_NotSlot5), 0u);
  fake(kFn + 0x10, "Slot5").returns(0);
  EXPECT_EQ(answer(NodeMethod_QuerySlot5UnlessDisabled), 4u);
  EXPECT_EQ(answer(NodeMethod_NotSlot5), 1u);

  EXPECT_EQ(answer(NodeMethod_Return5), 5u);
  EXPECT_EQ(answer(NodeMethod_Return4), 4u);
  st8(kNode + 24, 0xFF);
  answer(NodeMethod_ClearFlag24Bit1);
  // 0xFF without bit 1 is 0xFD; the other seven bits must survive.
  EXPECT_EQ(ld8(kNode + 24), 0xFDu);
  stf32(guest_data::FloatHundred, 100.0f);
  answer(NodeMethod_LoadConstant2EFCAC);
  EXPECT_EQ(c.fpop(), 100.0);

  st32(guest_data::NodeWalkStamp, 5);
  fake(kFn + 0x20, "Slot7").returns(1);
  EXPECT_EQ(answer(NodeMethod_CountedSlot7), 3u);
  fake(kFn + 0x20, "Slot7").returns(0);
  EXPECT_EQ(answer(NodeMethod_CountedSlot7), 4u);
  // Two calls take the count from 5 to 7, whichever way slot 7 answered.
  EXPECT_EQ(ld32(guest_data::NodeWalkStamp), 7u);
}

TEST_F(ResourceNodesTest, IdMethods) {
  st32(kNode + 168, kOwner);
  struct Case { uint32_t id; bool published; };
  // 0x2A and 0x2B sit on either side of the limit. The last case has a bit set above the compared
  // part and is still published.
  const Case cases[] = {{0x0B000007, true}, {0x0B00002A, true}, {0x0B00002B, false}, {0xFFFFFFFF, false},
                        {0x0B100000, true}};
  for (const Case& k : cases) {
    // A marker put back for each case, so an owner that was not written can be told from one that
    // was.
    st32(kOwner + 176, 0x99);
    st32(kNode + 52, k.id);
    EXPECT_EQ(answer(NodeMethod_PublishId52), k.id);
    EXPECT_EQ(ld32(kOwner + 176), k.published ? k.id : 0x99u) << std::hex << k.id;
  }
  // The second ID differs from the first only in its top bit, which is not part of the class.
  for (auto [id, want] : std::vector<std::pair<uint32_t, uint32_t>>{
           {0x28000005, 0x28000005}, {0xA8000005, 0xA8000005}, {0x29000005, 0xFFFFFFFF}}) {
    st32(kNode + 56, id);
    EXPECT_EQ(answer(NodeMethod_GetId56IfClass28), want);
  }
}

TEST_F(ResourceNodesTest, ForwardersAndCountedPoll) {
  struct Fwd { GuestFn fn; uint32_t target; uint32_t arg_bytes; };
  const Fwd fwd[] = {{NodeMethod_IsWithinInnerRange, guest_addr::ResourceNode_IsInEnterRange, 0},
                     {NodeMethod_IsOutsideOuterRange, guest_addr::ResourceNode_IsOutOfLeaveRange, 0},
                     {NodeMethod_RadiusStep, guest_addr::ResourceNode_StateFromSlot5, 0},
                     {NodeMethod_AcquirePackage, guest_addr::ResourceNode_BeginLoad, 0},
                     {NodeMethod_CreateObject, guest_addr::ResourceNode_EnsureObject, 4}};  // one unread word
  for (const Fwd& k : fwd) {
    auto& f = fake(k.target, "Target").returns(0x42);
    EXPECT_EQ(answer(k.fn, k.arg_bytes), 0x42u);
    EXPECT_EQ(f.calls()[0].ecx, kNode);
    // The target sees the test's own return address, which proves that the method jumped to it
    // instead of calling it.
    EXPECT_EQ(f.calls()[0].ret, GuestTest::kTestReturn);
  }
  clear_calls();
  fake(guest_addr::ResourceNode_LoadChildren, "Load").returns(2);
  fake(guest_addr::ResourceNode_BeginLoad, "Begin").returns(4);
  // The answer is the 4 from BeginLoad, not the 2 from loading the children.
  EXPECT_EQ(answer(NodeMethod_LoadChildAndAcquire), 4u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Load", "Begin"}));

  clear_calls();
  auto& unload = fake(guest_addr::ResourceNode_UnloadChildren, "Unload");
  auto& release = fake(guest_addr::ResourceNode_ReleaseObject, "Release").pops(4).returns(5);
  EXPECT_EQ(call_this(NodeMethod_DestroyObject, kNode, 0u), 4);
  EXPECT_EQ(c.g_eax, 5u);
  EXPECT_EQ(unload.calls().size(), 1u);
  EXPECT_EQ(release.calls()[0].args[0], 0u);
  EXPECT_EQ(call_this(NodeMethod_DestroyObject, kNode, 1u), 4);
  // Still 1 after the second call: a non-zero argument skips the unloading but reaches
  // ReleaseObject unchanged.
  EXPECT_EQ(unload.calls().size(), 1u);
  EXPECT_EQ(release.calls()[1].args[0], 1u);

  st32(guest_data::NodePollDepth, 3);
  uint32_t depth_seen = 0;
  // Reads the counter from inside the first question: 3 on entry, 4 here and 3 again after the
  // return.
  fake(guest_addr::ResourceNode_IsActive, "Poll").returns(1).does([&](GuestContext&, const FakeCall&) {
    depth_seen = ld32(guest_data::NodePollDepth);
  });
  // The 7 must come back as 1, since the method reduces the answer to 0 or 1.
  fake(guest_addr::ResourceNode_AreChildrenActive, "Refresh").returns(7);
  EXPECT_EQ(answer(NodeMethod_PollChildCounted), 1u);
  EXPECT_EQ(depth_seen, 4u);
  EXPECT_EQ(ld32(guest_data::NodePollDepth), 3u);
  fake(guest_addr::ResourceNode_AreChildrenActive, "Refresh").returns(0);
  EXPECT_EQ(answer(NodeMethod_PollChildCounted), 0u);
  auto& refresh = fake(guest_addr::ResourceNode_AreChildrenActive, "Refresh").returns(1);
  fake(guest_addr::ResourceNode_IsActive, "Poll").returns(0);
  EXPECT_EQ(answer(NodeMethod_PollChildCounted), 0u);
  // An inactive node settles the answer, so its children are never asked.
  EXPECT_TRUE(refresh.calls().empty());
}

// The node's object routine not there: the forwarder still removes its unread word.
TEST_F(ResourceNodesTest, AnUnresolvedCreateObjectStillRemovesItsWord) {
  // Leaves the target address with no routine behind it, so the removed word can only be the
  // forwarder's doing.
  map(guest_addr::ResourceNode_EnsureObject, nullptr);
  EXPECT_EQ(call_this(NodeMethod_CreateObject, kNode, 0u), 4);
}

TEST_F(ResourceNodesTest, RegionTestsAndDescriptors) {
  st32(kNode + 200, kRecord);
  // The upper bytes are filled on purpose: only the low byte, 1, may decide. The 0x100 further
  // down is the reverse, non-zero as a word but 0 in its low byte.
  auto& test = fake(guest_addr::TestActiveCharacterAgainstRecord, "Test").returns(0xFFFFFF01u);
  EXPECT_EQ(answer(NodeMethod_TestActiveCharacterInRegion), 1u);
  EXPECT_EQ(test.calls()[0].ecx, kRecord);
  EXPECT_EQ(answer(NodeMethod_TestActiveCharacterOutsideRegion), 0u);
  fake(guest_addr::TestActiveCharacterAgainstRecord, "Test").returns(0x100u);
  EXPECT_EQ(answer(NodeMethod_TestActiveCharacterInRegion), 0u);
  EXPECT_EQ(answer(NodeMethod_TestActiveCharacterOutsideRegion), 1u);

  const std::pair<GuestFn, uint32_t> getters[] = {
      {NodeDescriptorGetter_31F2A8, guest_data::NodeDescriptor_31F2A8},
      {NodeDescriptorGetter_31F2B8, guest_data::NodeDescriptor_31F2B8},
      {NodeDescriptorGetter_31F2C8, guest_data::NodeDescriptor_31F2C8},
      {NodeDescriptorGetter_31F2D8, guest_data::NodeDescriptor_31F2D8},
      {NodeDescriptorGetter_31F2E8, guest_data::NodeDescriptor_31F2E8},
      {NodeDescriptorGetter_31F2F8, guest_data::NodeDescriptor_31F2F8},
      {NodeDescriptorGetter_31F308, guest_data::NodeDescriptor_31F308},
      {NodeDescriptorGetter_31F318, guest_data::NodeDescriptor_31F318},
      {NodeDescriptorGetter_31F328, guest_data::NodeDescriptor_31F328},
      {NodeDescriptorGetter_31F338, guest_data::NodeDescriptor_31F338},
      {NodeDescriptorGetter_31F748, guest_data::NodeDescriptor_31F748},
  };
  for (const auto& k : getters) EXPECT_EQ(answer(k.first), k.second);
}

}  // namespace character_g_resource_nodes_test
