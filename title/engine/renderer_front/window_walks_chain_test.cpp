// A frame's two walks over the renderer's windows through the real functions: the assets' frame
// hook runs the renderer's sweep, whose step is the window update; the renderer's frame hook runs
// the renderer's frame pass, whose item step is each top-level window's projector pass and draw.
// Both walks reach the children through the windows' own update and draw. The windows' own hooks
// are fakes that count what ran.

#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/memory.h"
#include "title/engine/core/renderer_base.h"
#include "title/engine/core/subsystem_hooks.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"

namespace window_walks_chain_test {

constexpr uint32_t kApp = 0x500000;
constexpr uint32_t kRenderer = 0x510000;
constexpr uint32_t kRendererTable = 0x511000;
constexpr uint32_t kRendererHooks = 0x512000;  // the renderer's slots 9 and 10
constexpr uint32_t kWindows = 0x600000;        // window n at + 0x1000 n
constexpr uint32_t kTables = 0x580000;         // window n's table at + 0x100 n
constexpr uint32_t kHooks = 0x590000;          // window n, slot s at + 0x100 n + 4 s
constexpr uint32_t kSlots = 20;

uint32_t win(uint32_t n) { return kWindows + 0x1000 * n; }
uint32_t node(uint32_t n) { return win(n) + TextConsole::kNode; }

class WindowWalksChainTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    fake(guest_addr::RenderParams_ApplyGlobalMode, "AssetManager_Frame");
    fake(guest_addr::BlockList_Age, "BlockList_Age");
    // The step that the frame pass runs over the windows before their draw: its body is not
    // known; it answers true so that the walk goes on.
    frame_step_ = &fake(guest_addr::RenderItem_FrameCallback, "RenderItem_FrameCallback").returns(1);
    st32(kRendererTable + 4 * Singletons::kRendererSlotFrameBefore, kRendererHooks);
    st32(kRendererTable + 4 * Singletons::kRendererSlotFrameAfter, kRendererHooks + 4);
    fake(kRendererHooks, "RendererFrameBefore");
    fake(kRendererHooks + 4, "RendererFrameAfter");
    put_object(kRenderer, kRendererTable);
    st32(guest_data::RendererObject, kRenderer);
  }
  // Window n: its update, projector pass and draw in their slots, counting fakes for the rest.
  void make(uint32_t n) {
    for (uint32_t s = 0; s < kSlots; ++s) {
      uint32_t at = kHooks + 0x100 * n + 4 * s;
      const std::string name = "w" + std::to_string(n) + "." + std::to_string(s);
      fake(at, name).returns(1).does([this, name](GuestContext&, const FakeCall&) { ++runs_[name]; });
      if (s == TextConsole::kSlotUpdate) at = guest_addr::TextConsole_Update;
      if (s == TextConsole::kSlotProjectorPass) at = guest_addr::TextConsole_ProjectorPass;
      if (s == TextConsole::kSlotDraw) map(at, TextConsole_Draw);
      st32(kTables + 0x100 * n + 4 * s, at);
    }
    put_object(win(n), kTables + 0x100 * n);
    put_words(win(n) + TextConsole::kClipRect, {0, 0, 10, 10});
  }
  // The nodes of the windows linked in order as the list whose {head, tail} is at `list`.
  static void link(uint32_t list, const std::vector<uint32_t>& windows) {
    uint32_t prev = 0;
    for (uint32_t n : windows) {
      st32(node(n), prev);
      st32(node(n) + 4, 0);
      st32(prev != 0 ? prev + 4 : list, node(n));
      prev = node(n);
    }
    st32(list + 4, prev);
  }
  void frame() {
    EXPECT_EQ(call_this(Application_FrameAssets, kApp), 0);
    EXPECT_EQ(call_this(Application_FrameRenderer, kApp), 0);
  }
  int runs(uint32_t n, uint32_t slot) { return runs_["w" + std::to_string(n) + "." + std::to_string(slot)]; }

  std::map<std::string, int> runs_;
  FakeGuestFunction* frame_step_ = nullptr;
};

// Two top-level windows, the first with a child: every frame each window's own update step and
// its own draw run once, and the projector pass once for each top-level window.
TEST_F(WindowWalksChainTest, EachWindowIsUpdatedAndDrawnOnceAFrame) {
  for (uint32_t n : {1u, 2u, 3u}) make(n);
  link(kRenderer + RendererBase::kListHead, {1, 2});
  link(win(1) + TextConsole::kChildren, {3});
  for (int f = 1; f <= 3; ++f) {
    SCOPED_TRACE(f);
    frame();
    for (uint32_t n : {1u, 2u, 3u}) {
      SCOPED_TRACE(n);
      EXPECT_EQ(runs(n, TextConsole::kSlotOnFirstUpdate), 1) << "the first update only once";
      EXPECT_EQ(runs(n, TextConsole::kSlotOnUpdate), f);
      EXPECT_EQ(runs(n, TextConsole::kSlotBuildOverlay), f);
      EXPECT_EQ(runs(n, TextConsole::kSlotOnDraw), f);
    }
    EXPECT_EQ(frame_step_->count(), 2u * f) << "once a frame for each top-level window";
  }
  // Depth first, parents before children, in each walk.
  clear_calls();
  frame();
  std::vector<std::string> steps;
  for (const std::string& name : call_log()) {
    if (name.ends_with(".9") || name.ends_with(".16")) steps.push_back(name);
  }
  EXPECT_EQ(steps, (std::vector<std::string>{"w1.9", "w3.9", "w2.9", "w1.16", "w3.16", "w2.16"}));
}

// A released window is passed over by both walks, and so is its child.
TEST_F(WindowWalksChainTest, AReleasedWindowIsNeitherUpdatedNorDrawn) {
  for (uint32_t n : {1u, 2u, 3u}) make(n);
  link(kRenderer + RendererBase::kListHead, {1, 2});
  link(win(1) + TextConsole::kChildren, {3});
  st32(win(1) + TextConsole::kViewFlags, TextConsole::kReleased);
  frame();
  for (uint32_t n : {1u, 3u}) {
    EXPECT_EQ(runs(n, TextConsole::kSlotOnUpdate), 0) << n;
    EXPECT_EQ(runs(n, TextConsole::kSlotOnDraw), 0) << n;
  }
  EXPECT_EQ(runs(2, TextConsole::kSlotOnUpdate), 1);
  EXPECT_EQ(runs(2, TextConsole::kSlotOnDraw), 1);
}

}  // namespace window_walks_chain_test
