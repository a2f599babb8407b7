/*
 * Runs the node's constructor, type getter and creator against guest memory, with the allocator
 * and the base initialiser replaced by fakes. The fakes record what is visible while they run,
 * such as the vtable or the exception frame, since later steps overwrite or unlink it. The tests
 * then read the node back by raw byte offset, so a changed layout constant shows up as a failure.
 */
#include "title/game/gameplay_helpers/sound_stack_node.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"

namespace sound_stack_node_test {

constexpr uint32_t kNode = 0x500000;

class SoundStackNodeTest : public GuestTest {};

TEST_F(SoundStackNodeTest, ConstructBuildsTheTaskNodeThenAnEmptyStack) {
  // Fills exactly the 47 words of the object with a nonzero pattern, so a field that reads zero
  // later must have been written.
  guest_fill32(kNode, 0xCDCDCDCDu, 188 / 4);
  uint32_t vtable_at_init = 0;
  auto& init = fake(guest_addr::TaskNode_InitFields, "init").does([&](GuestContext& g, const FakeCall&) {
    vtable_at_init = ld32(g.g_ecx);
    // A junk return value shows that the constructor reloads eax with the node.
    g.g_eax = 0x1111u;
  });
  EXPECT_EQ(call_this(SoundStackNode_Construct, kNode), 0);
  EXPECT_EQ(c.g_eax, kNode);
  ASSERT_EQ(init.calls().size(), 1u);
  EXPECT_EQ(init.call(0).ecx, kNode);
  EXPECT_EQ(vtable_at_init, guest_data::TaskNode_vtable);
  // The links are in place before the base fields are set up.
  EXPECT_EQ(ld32(kNode), guest_data::SoundStackNode_vtable);
  EXPECT_EQ(ld32(kNode + 8), kNode);
  EXPECT_EQ(ld32(kNode + 24), kNode);
  EXPECT_EQ(ld32(kNode + 40), kNode);
  // Unlike the three links above, this one points at the node's +8 field, not its start.
  EXPECT_EQ(ld32(kNode + 56), kNode + 8);
  for (uint32_t off : {12u, 16u, 20u, 28u, 32u, 36u, 44u, 48u, 52u}) EXPECT_EQ(ld32(kNode + off), 0u) << off;
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ld32(kNode + 120 + 4 * i), 0xFFFFFFFFu) << i;
  EXPECT_EQ(ld32(kNode + 184), 0u);
  EXPECT_EQ(ld32(kNode + 188), 0u);  // nothing past the object
}

TEST_F(SoundStackNodeTest, TypeDescriptor) {
  EXPECT_EQ(call_this(SoundStackNode_GetTypeDescriptor, kNode), 0);
  EXPECT_EQ(c.g_eax, guest_data::SoundStackNode_TypeDescriptor);
}

TEST_F(SoundStackNodeTest, CreateAllocatesAndConstructsInsideTheExceptionFrame) {
  uint32_t fs0 = ld32(c.g_fs_base);
  uint32_t handler_seen = 0;
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").does([&](GuestContext& g, const FakeCall&) {
    // The head of the fs chain is the creator's frame: previous link at +0, handler at +4, state
    // at +8, still -1 during allocation.
    uint32_t frame = ld32(g.g_fs_base);
    handler_seen = ld32(frame + 4);
    EXPECT_EQ(ld32(frame), fs0);
    EXPECT_EQ(ld32(frame + 8), 0xFFFFFFFFu);
    g.g_eax = kNode;
  });
  auto& init = fake(guest_addr::TaskNode_InitFields, "init");
  EXPECT_EQ(call_std(SoundStackNode_Create), 0);
  EXPECT_EQ(c.g_eax, kNode);
  EXPECT_EQ(handler_seen, guest_addr::SoundStackNode_Create_Unwind);
  EXPECT_EQ(alloc.call(0).args[0], 188u);
  EXPECT_EQ(alloc.call(0).args[1], 0u);
  EXPECT_EQ(init.call(0).ecx, kNode);
  EXPECT_EQ(ld32(kNode), guest_data::SoundStackNode_vtable);
  EXPECT_EQ(ld32(c.g_fs_base), fs0);
}

TEST_F(SoundStackNodeTest, CreateOnAFullHeapReturnsZeroWithoutConstructing) {
  uint32_t fs0 = ld32(c.g_fs_base);
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  auto& init = fake(guest_addr::TaskNode_InitFields, "init");
  EXPECT_EQ(call_std(SoundStackNode_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_TRUE(init.calls().empty());
  // The early-out path must restore the chain head too.
  EXPECT_EQ(ld32(c.g_fs_base), fs0);
}

}  // namespace sound_stack_node_test
