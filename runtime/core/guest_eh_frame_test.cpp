#include "runtime/core/guest_eh_frame.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "runtime/core/testing/guest_test.h"

namespace {

constexpr uint32_t kHandler = 0x27E828;
constexpr uint32_t kMemAlloc = 0x1C1000;
constexpr uint32_t kCtor = 0x1C2000;
constexpr uint32_t kEndOfChain = 0xFFFFFFFFu;  // the fixture's empty chain

class GuestEhFrameTest : public GuestTest {
 protected:
  uint32_t head() const { return ld32(kThreadBlock); }
};

TEST_F(GuestEhFrameTest, LinkPushesStateHandlerPreviousAndSetsTheHead) {
  const uint32_t esp0 = c.g_esp;
  c.g_eax = 0x12345678;
  const uint32_t frame = guest_eh_link(c, kHandler);
  EXPECT_EQ(frame, esp0 - 12);
  EXPECT_EQ(c.g_esp, frame);
  EXPECT_EQ(ld32(esp0 - 4), 0xFFFFFFFFu) << "state -1, pushed first";
  EXPECT_EQ(ld32(esp0 - 8), kHandler);
  EXPECT_EQ(ld32(esp0 - 12), kEndOfChain) << "the previous head, pushed last";
  EXPECT_EQ(head(), frame);
  EXPECT_EQ(c.g_eax, kEndOfChain) << "MOV EAX, FS:[0]";

  guest_eh_set_state(frame, 0);
  EXPECT_EQ(ld32(esp0 - 4), 0u);
  EXPECT_EQ(guest_eh_state(frame), 0);
  guest_eh_set_state(frame, -1);
  EXPECT_EQ(guest_eh_state(frame), -1);

  c.g_esp -= 0x20;  // locals below the frame are given back with it
  guest_eh_unlink(c, frame);
  EXPECT_EQ(head(), kEndOfChain);
  EXPECT_EQ(c.g_esp, esp0);
}

// In a function with an EBP frame the state word is [EBP-4] and the unlink leaves ESP = EBP for
// the epilogue.
TEST_F(GuestEhFrameTest, UnderAnEbpFrameTheStateIsAtEbpMinusFour) {
  const uint32_t esp0 = c.g_esp;
  const uint32_t fp = c.frame_enter();
  const uint32_t frame = guest_eh_link(c, kHandler);
  c.g_esp -= 0x10;
  EXPECT_EQ(frame, fp - 12);
  guest_eh_set_state(frame, 2);
  EXPECT_EQ(ld32(fp - 4), 2u);
  EXPECT_EQ(ld32(fp - 8), kHandler);
  EXPECT_EQ(ld32(fp - 12), kEndOfChain);
  guest_eh_unlink(c, frame);
  EXPECT_EQ(c.g_esp, fp);
  c.frame_leave(fp);
  EXPECT_EQ(c.g_esp, esp0);
}

TEST_F(GuestEhFrameTest, NestedFramesChainAndUnwindInOrder) {
  const uint32_t esp0 = c.g_esp;
  const uint32_t outer = guest_eh_link(c, 0x27CDB4);
  c.push(0xAAAA);  // a saved register between the frames
  const uint32_t inner = guest_eh_link(c, kHandler);
  EXPECT_EQ(inner, outer - 16);
  EXPECT_EQ(ld32(inner), outer) << "the inner frame's previous head is the outer frame";
  EXPECT_EQ(c.g_eax, outer);
  EXPECT_EQ(head(), inner);
  guest_eh_set_state(inner, 0);
  EXPECT_EQ(guest_eh_state(outer), -1) << "each frame has its own state";

  guest_eh_unlink(c, inner);
  EXPECT_EQ(head(), outer);
  EXPECT_EQ(c.g_esp, outer - 4);
  EXPECT_EQ(c.pop(), 0xAAAAu);
  guest_eh_unlink(c, outer);
  EXPECT_EQ(head(), kEndOfChain);
  EXPECT_EQ(c.g_esp, esp0);
}

// A creator as the title's compiler builds it: the frame is the chain's head during the
// allocation and the construction, the state 0 while the constructor runs, and the caller sees
// the chain and the stack as they were.
void Creator() {
  GuestContext& c = guest_ctx();
  const uint32_t eh = guest_eh_link(c, kHandler);
  c.icall_cdecl(0x1C3001, kMemAlloc, 64u, 0u);  // MemAlloc
  const uint32_t block = c.g_eax;
  guest_eh_set_state(eh, 0);
  if (block != 0) c.icall_this(0x1C3002, kCtor, block);
  guest_eh_unlink(c, eh);
  c.g_eax = block;
  c.ret(0);
}

TEST_F(GuestEhFrameTest, CreatorKeepsTheFrameLinkedAroundItsCalls) {
  uint32_t seen_head = 0;
  int32_t alloc_state = 0;
  int32_t ctor_state = 1;
  fake(kMemAlloc, "MemAlloc").returns(0x300000).does([&](GuestContext& g, const FakeCall&) {
    seen_head = ld32(g.g_fs_base);
    alloc_state = guest_eh_state(seen_head);
  });
  fake(kCtor, "Ctor").does(
      [&](GuestContext& g, const FakeCall&) { ctor_state = guest_eh_state(ld32(g.g_fs_base)); });
  const uint32_t esp0 = c.g_esp;
  EXPECT_EQ(call_std(Creator), 0);
  EXPECT_EQ(seen_head, esp0 - 4 - 12) << "the frame lies below the return address";
  EXPECT_EQ(ld32(seen_head + kGuestEhHandler), kHandler);
  EXPECT_EQ(alloc_state, -1);
  EXPECT_EQ(ctor_state, 0);
  EXPECT_EQ(c.g_eax, 0x300000u);
  EXPECT_EQ(head(), kEndOfChain);
  EXPECT_EQ(c.g_esp, esp0);
}

}  // namespace
