/*
 * Checks how windows are ordered, laid out, removed, searched and hit by a point, running the
 * tree's routines on windows built by hand in guest memory. The fixture maps host versions of the
 * list operations and the rectangle clip at their guest addresses, so the links and rectangles
 * read back come from actual calls. Top-level windows go through Renderer_AddItem, which also lays
 * them out; children are only linked, so a test that needs screen rectangles attaches the children
 * first and adds the root last.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/memory.h"
#include "title/engine/core/renderer_base.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"

namespace window_tree_test {

constexpr uint32_t kRenderer = 0x520000;
constexpr uint32_t kWindows = 0x600000;  // window n at + 0x1000 n
constexpr uint32_t kPoint = 0x540000;

uint32_t win(uint32_t n) { return kWindows + 0x1000 * n; }

// Host stand-ins for the list operations (their own library's), so that the orders are real.
void list_append() {
  // ECX holds the list and the stack argument the node. A list is {head, tail} and a node
  // {previous, next}, each at +0 and +4; an empty list has tail 0, and its first node becomes head
  // as well as tail.
  GuestContext& g = guest_ctx();
  const uint32_t list = g.g_ecx, node = g.arg(0), tail = ld32(list + 4);
  st32(node + 0, tail);
  st32(node + 4, 0);
  if (tail != 0)
    st32(tail + 4, node);
  else
    st32(list + 0, node);
  st32(list + 4, node);
  g.ret(4);
}
void list_push_front() {
  GuestContext& g = guest_ctx();
  const uint32_t list = g.g_ecx, node = g.arg(0), head = ld32(list + 0);
  st32(node + 0, 0);
  st32(node + 4, head);
  // The tail must be set here too: a plain window added to an empty list arrives by this path, and
  // with the tail left 0 the next plain one would also go to the head, giving 2, 1 instead of 1,
  // 2.
  if (head != 0)
    st32(head + 0, node);
  else
    st32(list + 4, node);
  st32(list + 0, node);
  g.ret(4);
}
void node_insert_after() {
  GuestContext& g = guest_ctx();
  // The list itself is not passed, so its tail cannot be updated here; link_after sends an
  // insertion after the tail to List_Append for that reason.
  const uint32_t at = g.g_ecx, node = g.arg(0), next = ld32(at + 4);
  st32(node + 0, at);
  st32(node + 4, next);
  if (next != 0) st32(next + 0, node);
  st32(at + 4, node);
  g.ret(4);
}
void list_remove() {
  GuestContext& g = guest_ctx();
  const uint32_t list = g.g_ecx, node = g.arg(0), prev = ld32(node), next = ld32(node + 4);
  if (prev != 0)
    st32(prev + 4, next);
  else
    st32(list + 0, next);
  if (next != 0)
    st32(next + 0, prev);
  else
    st32(list + 4, prev);
  st32(node, 0);
  st32(node + 4, 0);
  g.ret(4);
}
// Rect_ClipTo (out, rect, bounds), cdecl: each edge clamped into the bounds.
void rect_clip() {
  GuestContext& g = guest_ctx();
  const uint32_t out = g.arg(0), r = g.arg(1), b = g.arg(2);
  for (uint32_t axis = 0; axis < 2; ++axis) {
    const int32_t lo = lds32(b + 4 * axis), hi = lo + lds32(b + 8 + 4 * axis);
    auto clamp = [&](int32_t v) { return v < lo ? lo : v > hi ? hi : v; };
    // The size is the difference of the two clamped edges, so a rectangle wholly outside collapses
    // to size 0 on the nearest bound.
    const int32_t a = clamp(lds32(r + 4 * axis)),
                  e = clamp(lds32(r + 4 * axis) + lds32(r + 8 + 4 * axis));
    st32(out + 4 * axis, static_cast<uint32_t>(a));
    st32(out + 8 + 4 * axis, static_cast<uint32_t>(e - a));
  }
  g.g_eax = out;
  // The caller removes the arguments of a cdecl call, while the list operations above pop their
  // own.
  g.ret(0);
}

class WindowTreeTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    map(guest_addr::List_Append, list_append);
    map(guest_addr::List_PushFront, list_push_front);
    map(guest_addr::ListNode_InsertAfter, node_insert_after);
    map(guest_addr::List_Remove, list_remove);
    map(guest_addr::Rect_ClipTo, rect_clip);
    // Layout of a top-level window reads the screen size through this pointer, as 16-bit fields,
    // and removal clears the active and second window through it.
    st32(guest_data::RendererObject, kRenderer);
    st16(kRenderer + RendererBase::kWidth, 640);
    st16(kRenderer + RendererBase::kHeight, 480);
  }
  void add(uint32_t n, uint32_t flags) {
    // The flags go in first because Renderer_AddItem picks the place from them, and later
    // insertions read them again from the linked windows.
    st32(win(n) + TextConsole::kViewFlags, flags);
    EXPECT_EQ(call_this(Renderer_AddItem, kRenderer, win(n)), 4);
    EXPECT_EQ(c.g_eax, win(n));
  }
  std::vector<uint32_t> order(uint32_t list) const {
    std::vector<uint32_t> out;
    // The division drops the node's offset inside its window, which works while that offset is
    // below 0x1000. Only next links are followed, so the tail needs its own check.
    for (uint32_t node = ld32(list); node != 0; node = ld32(node + 4))
      out.push_back((node - kWindows) / 0x1000);
    return out;
  }
  void rect(uint32_t n, int32_t x, int32_t y, int32_t w, int32_t h) {
    put_words(win(n) + TextConsole::kWindowRect,
              {static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(w),
               static_cast<uint32_t>(h)});
  }
  void child(uint32_t parent, uint32_t n, uint32_t flags = 0) {
    st32(win(n) + TextConsole::kViewFlags, flags);
    EXPECT_EQ(call_this(ItemList_InsertFlaggedFirst, win(parent), win(n)), 4);
    EXPECT_EQ(c.g_eax, win(n));
  }
  std::vector<int32_t> rect_at(uint32_t addr) const {
    return {lds32(addr), lds32(addr + 4), lds32(addr + 8), lds32(addr + 12)};
  }
};

TEST_F(WindowTreeTest, TopLevelWindowsTakeTheirPlaceByTheirFlags) {
  const uint32_t list = kRenderer + RendererBase::kList;
  add(1, 0);
  add(2, 0);
  add(3, 0);
  EXPECT_EQ(order(list), (std::vector<uint32_t>{1, 2, 3}));
  add(4, 0x2000);
  EXPECT_EQ(order(list), (std::vector<uint32_t>{4, 1, 2, 3}));
  add(5, 0x80000000);
  // The walk back from the tail passes negative window 5 and stops at 3, so 6 goes between them.
  add(6, 0x1000);
  EXPECT_EQ(order(list), (std::vector<uint32_t>{4, 1, 2, 3, 6, 5}));
  add(7, 0);  // plain: after the plain ones, before 0x1000 and negative
  add(8, 0x2000);
  EXPECT_EQ(order(list), (std::vector<uint32_t>{8, 4, 1, 2, 3, 7, 6, 5}));
  EXPECT_EQ(ld32(list + 4), win(5) + TextConsole::kNode);
}

TEST_F(WindowTreeTest, EdgeOrdersOfTheTopLevelList) {
  const uint32_t list = kRenderer + RendererBase::kList;
  add(1, 0x80000000);
  // Only the sign bit puts a window in the negative group; the extra low bit changes nothing, and
  // 2 is appended after 1.
  add(2, 0x80000001);
  add(3, 0x1000);  // every window negative: at the head
  EXPECT_EQ(order(list), (std::vector<uint32_t>{3, 1, 2}));
  add(4, 0);  // no plain window yet: at the head
  EXPECT_EQ(order(list), (std::vector<uint32_t>{4, 3, 1, 2}));
}

TEST_F(WindowTreeTest, ChildrenGoBeforeTheirParentsLaterChildren) {
  child(1, 2, 0x1000);
  child(1, 3, 0x1000);  // every child has 0x1000: at the head
  child(1, 4);
  EXPECT_EQ(order(win(1) + TextConsole::kChildren), (std::vector<uint32_t>{4, 3, 2}));
  child(1, 5, 0x1000);  // the child's own flags are not looked at
  EXPECT_EQ(order(win(1) + TextConsole::kChildren), (std::vector<uint32_t>{4, 5, 3, 2}));
  EXPECT_EQ(ld32(win(5) + TextConsole::kParent), win(1));
}

TEST_F(WindowTreeTest, LayoutMovesByTheParentAndClipsToIt) {
  st32(guest_data::ScreenOffsetX, 10);
  st32(guest_data::ScreenOffsetY, 20);
  rect(1, 100, 50, 600, 300);
  rect(2, 5, 6, 40, 30);
  rect(3, 590, -10, 100, 40);
  child(1, 2);
  child(1, 3);
  add(1, 0);
  EXPECT_EQ(rect_at(win(1) + TextConsole::kViewRect), (std::vector<int32_t>{110, 70, 600, 300}));
  // The right edge 110 + 600 = 710 is cut at the screen's 10 + 640 = 650, leaving width 540.
  EXPECT_EQ(rect_at(win(1) + TextConsole::kClipRect), (std::vector<int32_t>{110, 70, 540, 300}));
  EXPECT_EQ(rect_at(win(2) + TextConsole::kViewRect), (std::vector<int32_t>{115, 76, 40, 30}));
  EXPECT_EQ(rect_at(win(3) + TextConsole::kViewRect), (std::vector<int32_t>{700, 60, 100, 40}));
  // The bounds are the parent's clip rectangle, which ends at x = 650; against its screen
  // rectangle, ending at 710, a width of 10 would remain. Vertically, 60 to 100 loses the part
  // above 70.
  EXPECT_EQ(rect_at(win(3) + TextConsole::kClipRect), (std::vector<int32_t>{650, 70, 0, 30}));
}

TEST_F(WindowTreeTest, ReleaseMarksTheWindowAndTheRendererForgetsIt) {
  st32(win(1) + TextConsole::kViewFlags, 0x4);
  st32(kRenderer + RendererBase::kCachedItemA, win(1));
  st32(kRenderer + RendererBase::kCachedItemB, win(2));
  EXPECT_EQ(call_this(Renderer_ReleaseItem, kRenderer, win(1)), 4);
  // The release marks are ORed in, so the earlier 0x4 stays.
  EXPECT_EQ(ld32(win(1) + TextConsole::kViewFlags), 0x18004u);
  EXPECT_EQ(ld32(kRenderer + RendererBase::kCachedItemA), 0u);
  EXPECT_EQ(ld32(kRenderer + RendererBase::kCachedItemB), win(2));
}

TEST_F(WindowTreeTest, ChildrenAreRemovedOrDeleted) {
  child(1, 2);
  child(1, 3);
  st32(kRenderer + RendererBase::kCachedItemB, win(2));
  EXPECT_EQ(call_this(Window_RemoveChild, win(1), win(2)), 4);
  EXPECT_EQ(order(win(1) + TextConsole::kChildren), (std::vector<uint32_t>{3}));
  EXPECT_EQ(ld32(kRenderer + RendererBase::kCachedItemB), 0u);
  FakeGuestFunction& del = fake(0x610000, "Delete").pops(4);
  // Deletion calls entry 0 of the window's table with the argument 1, so window 3 needs a table
  // before it is removed.
  put_vtable(0x611000, {0x610000});
  put_object(win(3), 0x611000);
  EXPECT_EQ(call_this(ItemList_RemoveAndDelete, win(1), win(3)), 4);
  EXPECT_TRUE(order(win(1) + TextConsole::kChildren).empty());
  EXPECT_EQ(del.call(0).ecx, win(3));
  EXPECT_EQ(del.call(0).args[0], 1u);
}

TEST_F(WindowTreeTest, AncestryAndTheRenderersTree) {
  child(1, 2);
  child(2, 3);
  child(1, 4);
  // The pair 1, 4 needs the walk to go on after the subtree of 2 fails; 1, 1 shows that a window
  // is not its own ancestor.
  for (auto [a, t, want] :
       {std::tuple<uint32_t, uint32_t, int>{1, 3, 1}, {1, 4, 1}, {2, 4, 0}, {3, 1, 0}, {1, 1, 0}}) {
    // AL starts at 0, so an answer of 1 has to come from the call; the upper bits are not part of
    // the answer.
    c.g_eax = 0xFFFFFF00;
    EXPECT_EQ(call_this(Window_IsAncestorOf, win(a), win(t)), 4);
    EXPECT_EQ(c.al(), want) << a << " " << t;
  }
  FakeGuestFunction& reached =
      fake(guest_addr::RendererBase_IsItemReached, "Reached").pops(4).returns(1);
  EXPECT_EQ(call_this(Window_IsInRendererTree, win(3)), 0);
  EXPECT_EQ(reached.call(0).ecx, kRenderer);
  EXPECT_EQ(reached.call(0).args[0], win(3));
  EXPECT_EQ(c.al(), 1);
}

TEST_F(WindowTreeTest, HitTestFindsTheDeepestLastWindowEdgesIncluded) {
  child(1, 2);
  child(1, 3);
  child(3, 4);
  // Screen rectangles are written directly, without layout, so window 4 can lie outside its
  // parent.
  put_words(win(1) + TextConsole::kViewRect, {0, 0, 100, 100});
  put_words(win(2) + TextConsole::kViewRect, {10, 10, 50, 50});
  put_words(win(3) + TextConsole::kViewRect, {40, 40, 50, 50});
  put_words(win(4) + TextConsole::kViewRect, {150, 150, 10, 10});  // outside its parent
  struct Case {
    int32_t x, y;
    uint32_t want;
  };
  // Point 45,45 is in both 2 and 3, and the later child wins. Window 3 covers 40 to 40 + 50 - 1 =
  // 89, so 90,90 falls back to window 1.
  for (Case k :
       {Case{5, 5, win(1)}, Case{20, 20, win(2)}, Case{45, 45, win(3)}, Case{89, 89, win(3)},
        Case{90, 90, win(1)}, Case{99, 99, win(1)}, Case{100, 5, 0}, Case{155, 159, win(4)}}) {
    put_words(kPoint, {static_cast<uint32_t>(k.x), static_cast<uint32_t>(k.y)});
    EXPECT_EQ(call_this(Window_HitTest, win(1), kPoint), 4);
    EXPECT_EQ(c.g_eax, k.want) << k.x << "," << k.y;
  }
  st32(win(3) + TextConsole::kViewFlags,
       TextConsole::kReleased);  // released: skipped, children too
  put_words(kPoint, {45, 45});
  call_this(Window_HitTest, win(1), kPoint);
  EXPECT_EQ(c.g_eax, win(2));
}

}  // namespace window_tree_test
