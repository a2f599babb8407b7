/*
 * Checks list insertion, the owner's update pass and the fade overlay by calling the guest
 * functions on hand-built objects in guest memory, then reading back memory and registers. The
 * fixture points the virtual slots at fake addresses, so a test can record which calls were made,
 * with what arguments and in what order. Offsets are written as plain numbers instead of the
 * header's names, so a shifted field shows up here as a failure. Nodes must be attached before the
 * update runs, because the pass finds them only through the owner's list.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

namespace screen_owner_test {

constexpr uint32_t kList = 0x500000;
constexpr uint32_t kLinkA = 0x500100, kLinkB = 0x500200, kLinkC = 0x500300;
constexpr uint32_t kOwner = 0x510000;
constexpr uint32_t kOwnerVtable = 0x520000;
constexpr uint32_t kNodeVtable = 0x521000;
constexpr uint32_t kNodes = 0x530000;  // node i at kNodes + 0x100 i
constexpr uint32_t kBindSlot = 0x560000, kDrawSlot = 0x560010, kStepSlot = 0x560020;

uint32_t node(int i) { return kNodes + 0x100u * static_cast<uint32_t>(i); }

class ScreenOwnerTest : public GuestTest {
 protected:
  // The vtable is zeroed before its slots are written, since the fill would wipe them if it came
  // later.
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::NormaliseMinLength, 0.001f);
    stf32(guest_data::FloatColourMax, 255.0f);
    guest_fill32(kOwnerVtable, 0, 44);
    st32(kOwnerVtable + 4 * 39, kBindSlot);
    st32(kOwnerVtable + 4 * 43, kDrawSlot);
    st32(kNodeVtable + 4 * 23, kStepSlot);
    put_object(kOwner, kOwnerVtable);
    // The high half is filled to show that the quad's width takes only the low 16 bits.
    st32(kOwner + 32, 0x12340280u);  // 640 in the low half
    st32(kOwner + 36, 0x000001E0u);  // 480
  }
  uint32_t push_back(uint32_t list, uint32_t link) {
    EXPECT_EQ(call_this(TaskList_PushBack, list, link), 4);
    return c.g_eax;
  }
  void attach(int i, uint32_t flags, uint32_t suspend = 0) {
    put_object(node(i), kNodeVtable);
    st32(node(i) + 60, flags);
    st32(node(i) + 68, suspend);
    // Attaching does not write this field, yet the update pass reads it to get from a link to its
    // node, so it has to be set here.
    st32(node(i) + 28 + 12, node(i));  // the link's owning node
    EXPECT_EQ(call_this(TaskList_AttachToOwner, kOwner, node(i)), 4);
  }
};

TEST_F(ScreenOwnerTest, PushBackLinksAtTheEndAndAnswersTheIndex) {
  // On an empty list the last link is 0, so the new link becomes both first and last.
  EXPECT_EQ(push_back(kList, kLinkA), 0u);
  EXPECT_EQ(c.g_ecx, 1u);
  EXPECT_EQ(ld32(kList), kLinkA);
  EXPECT_EQ(ld32(kList + 4), kLinkA);
  EXPECT_EQ(ld32(kLinkA + 8), kList);
  EXPECT_EQ(push_back(kList, kLinkB), 1u);
  EXPECT_EQ(push_back(kList, kLinkC), 2u);
  EXPECT_EQ(push_back(kList, 0x500400u), 3u);  // a list of three: index 3
  EXPECT_EQ(c.g_ecx, 4u);
  EXPECT_EQ(ld32(kList), kLinkA);
  EXPECT_EQ(ld32(kLinkA), kLinkB);
  EXPECT_EQ(ld32(kLinkB + 4), kLinkA);
  EXPECT_EQ(ld32(kLinkC), 0x500400u);
  EXPECT_EQ(ld32(0x500400u + 4), kLinkC);
  EXPECT_EQ(ld32(0x500400u), 0u);
  EXPECT_EQ(ld32(kList + 8), 4u);
}

TEST_F(ScreenOwnerTest, PushFrontLinksAtTheHead) {
  // A non-zero start value proves that the function itself clears EAX.
  c.g_eax = 0x55;
  EXPECT_EQ(call_this(TaskList_PushFront, kList, kLinkA), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kList), kLinkA);
  EXPECT_EQ(ld32(kList + 4), kLinkA);
  // Stale data in the previous-link field must be overwritten with 0, because the head has no
  // predecessor.
  st32(kLinkB + 4, 0xDDDD);
  EXPECT_EQ(call_this(TaskList_PushFront, kList, kLinkB), 4);
  EXPECT_EQ(ld32(kList), kLinkB);
  EXPECT_EQ(ld32(kList + 4), kLinkA);
  EXPECT_EQ(ld32(kLinkB), kLinkA);
  EXPECT_EQ(ld32(kLinkB + 4), 0u);
  EXPECT_EQ(ld32(kLinkB + 8), kList);
  EXPECT_EQ(ld32(kLinkA + 4), kLinkB);
  EXPECT_EQ(ld32(kList + 8), 2u);
}

TEST_F(ScreenOwnerTest, AttachAndMembership) {
  attach(0, 0);
  attach(1, 0);
  // The list holds the address of the link inside the node, 28 bytes in, not the node's own
  // address.
  EXPECT_EQ(ld32(kOwner + 636), node(0) + 28);
  EXPECT_EQ(ld32(kOwner + 640), node(1) + 28);
  EXPECT_EQ(ld32(kOwner + 644), 2u);
  EXPECT_EQ(ld32(node(1) + 28 + 8), kOwner + 636);
  for (int i : {0, 1}) {
    // AL starts at 0 here and at 0xFF in the negative case below, so neither answer can be a value
    // left over in the register.
    c.g_eax = 0xFFFFFF00u;
    EXPECT_EQ(call_this(TaskList_IsAttachedToOwner, kOwner, node(i)), 4);
    EXPECT_EQ(c.al(), 1u) << i;
  }
  // A node attached to another owner.
  constexpr uint32_t kOther = 0x540000;
  // Membership is decided by walking the given owner's list, so a link that sits on another list
  // is not found.
  put_object(node(2), kNodeVtable);
  EXPECT_EQ(call_this(TaskList_AttachToOwner, kOther, node(2)), 4);
  c.g_eax = 0xFFFFFFFFu;
  EXPECT_EQ(call_this(TaskList_IsAttachedToOwner, kOwner, node(2)), 4);
  EXPECT_EQ(c.al(), 0u);
}

// The groups, in list order, around the ramp step and the overlay.
TEST_F(ScreenOwnerTest, UpdateStepsEarlyNodesThenFadeThenLateNodes) {
  attach(0, 0x4000);          // late
  attach(1, 0);               // early
  attach(2, 0x4040);          // skip and late: never
  attach(3, 0x0040);          // skip: never
  attach(4, 0, 1);            // suspended: never
  attach(5, 0x4000, 2);       // suspended late: never
  attach(6, 0x0001);          // early
  // This is above the 0.001 threshold and the faked ramp leaves it unchanged, so the overlay is
  // drawn in this pass.
  stf32(kOwner + 624, 0.5f);
  std::vector<std::string> order;
  auto& step = fake(kStepSlot, "step").pops(4).does([&](GuestContext& g, const FakeCall& k) {
    // Nodes lie 0x100 apart, so the division turns the object address back into its index.
    order.push_back("node" + std::to_string((g.g_ecx - kNodes) / 0x100));
    EXPECT_EQ(k.args[0], kOwner);
  });
  fake(guest_addr::Ramp_Advance, "Ramp_Advance").does([&](GuestContext& g, const FakeCall&) {
    EXPECT_EQ(g.g_ecx, kOwner + 624);
    order.push_back("ramp");
  });
  fake(kBindSlot, "bind").pops(12).does([&](GuestContext&, const FakeCall&) { order.push_back("bind"); });
  fake(kDrawSlot, "draw").pops(4).does([&](GuestContext&, const FakeCall&) { order.push_back("draw"); });
  c.g_eax = 0xFFFFFF00u;
  EXPECT_EQ(call_this(ScreenOwner_UpdateAttached, kOwner), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(order, (std::vector<std::string>{"node1", "node6", "ramp", "bind", "draw", "node0"}));
  // The return sites tell the two passes apart: call 0 is node1 from the early pass at site 1,
  // call 2 is node0 from the late pass at site 4.
  EXPECT_EQ(step.call(0).ret, guest_addr::ScreenOwner_UpdateAttached + 1);
  EXPECT_EQ(step.call(2).ret, guest_addr::ScreenOwner_UpdateAttached + 4);
}

TEST_F(ScreenOwnerTest, FadeOverlayIsABlackQuadOverThePixelSize) {
  stf32(kOwner + 624, 0.5f);
  std::vector<uint32_t> quad;
  auto& bind = fake(kBindSlot, "bind").pops(12);
  auto& draw = fake(kDrawSlot, "draw").pops(4).does([&](GuestContext&, const FakeCall& k) {
    // The words are copied during the call because the quad is a local of the drawing function; 7
    // words cover its 28 bytes.
    for (uint32_t i = 0; i < 7; ++i) quad.push_back(ld32(k.args[0] + 4 * i));
  });
  EXPECT_EQ(call_this(ScreenOwner_DrawFade, kOwner), 0);
  ASSERT_EQ(bind.count(), 1u);
  EXPECT_EQ(bind.call(0).ecx, kOwner);
  EXPECT_EQ(bind.call(0).args[0], 0u);
  EXPECT_EQ(bind.call(0).args[1], 0u);
  EXPECT_EQ(bind.call(0).args[2], 0u);
  ASSERT_EQ(draw.count(), 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"bind", "draw"}));
  // 0.5 x 255 = 127.5, truncated to 127: colour (0, 0, 0, 127); 640 x 480 at 0, 0; 0, 0, 1, 1.
  EXPECT_EQ(quad, (std::vector<uint32_t>{0x7F000000u, 0, 0x01E00280u, 0, 0, 0x3F800000u,
                                         0x3F800000u}));
}

TEST_F(ScreenOwnerTest, FadeAtOrBelowTheThresholdDrawsNothing) {
  auto& bind = fake(kBindSlot, "bind").pops(12);
  auto& draw = fake(kDrawSlot, "draw").pops(4);
  // 0.001 equals the threshold exactly and the comparison is strict, so even that value draws
  // nothing.
  for (float v : {0.001f, 0.0f, -1.0f}) {
    stf32(kOwner + 624, v);
    EXPECT_EQ(call_this(ScreenOwner_DrawFade, kOwner), 0);
  }
  st32(kOwner + 624, 0x7FC00000u);  // NaN: not greater
  EXPECT_EQ(call_this(ScreenOwner_DrawFade, kOwner), 0);
  EXPECT_EQ(bind.count(), 0u);
  EXPECT_EQ(draw.count(), 0u);
  // Full fade: alpha 255.
  std::vector<uint32_t> colour;
  // The draw slot is faked a second time only after the counts above have been checked.
  fake(kDrawSlot, "draw").pops(4).does([&](GuestContext&, const FakeCall& k) {
    colour.push_back(ld32(k.args[0]));
  });
  stf32(kOwner + 624, 1.0f);
  EXPECT_EQ(call_this(ScreenOwner_DrawFade, kOwner), 0);
  EXPECT_EQ(colour, (std::vector<uint32_t>{0xFF000000u}));
}

}  // namespace screen_owner_test
