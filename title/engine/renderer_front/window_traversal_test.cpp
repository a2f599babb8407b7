#include "title/engine/renderer_front/window_traversal.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/memory.h"
#include "title/engine/data_packages/disc_lights.h"
#include "title/engine/engine_classes/renderer_items.h"
#include "title/engine/large_routine_driver/light_node.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace window_traversal_test {

constexpr uint32_t kWindows = 0x600000;  // window n at + 0x1000 n
constexpr uint32_t kTable = 0x580000;    // window n's table at + 0x100 n
constexpr uint32_t kHooks = 0x590000;    // fake for window n, slot s at + 0x100 n + 4 s
using Log = std::vector<std::string>;

uint32_t win(uint32_t n) { return kWindows + 0x1000 * n; }

// List_ForEach (first node, callback, context): the callback on each node until one answers false.
void list_for_each() {
  GuestContext& g = guest_ctx();
  const uint32_t callback = g.arg(0), context = g.arg(1);
  uint8_t ok = 1;
  for (uint32_t node = g.g_ecx; node != 0 && ok != 0; node = ld32(node + 4)) {
    g.icall_cdecl(0x1234, callback, node, context);
    ok = g.al();
  }
  g.set_al(ok);
  g.ret(8);
}

class WindowTraversalTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    map(guest_addr::List_ForEach, list_for_each);
    age_ = &fake(guest_addr::BlockList_Age, "BlockList_Age");
  }
  // Window n with its hooks: the update and draw steps of this library in their slots (the update
  // and the projector pass at their own addresses, as the title's tables hold them), fakes for the
  // rest, each answering true unless told.
  void make(uint32_t n) {
    std::vector<uint32_t> slots(20);
    for (uint32_t s = 0; s < 20; ++s) {
      slots[s] = kHooks + 0x100 * n + 4 * s;
      hooks_[n][s] = &fake(slots[s], "w" + std::to_string(n) + "." + std::to_string(s)).returns(1);
    }
    slots[TextConsole::kSlotUpdate] = guest_addr::TextConsole_Update;
    slots[TextConsole::kSlotProjectorPass] = guest_addr::TextConsole_ProjectorPass;
    map(slots[TextConsole::kSlotDraw], TextConsole_Draw);
    for (uint32_t s = 0; s < 20; ++s) st32(kTable + 0x100 * n + 4 * s, slots[s]);
    put_object(win(n), kTable + 0x100 * n);
    put_words(win(n) + TextConsole::kClipRect, {0, 0, 10, 10});
  }
  void link(uint32_t parent, std::vector<uint32_t> children) {
    uint32_t prev = 0;
    for (uint32_t n : children) {
      const uint32_t node = win(n) + TextConsole::kNode;
      st32(node, prev);
      st32(node + 4, 0);
      if (prev != 0)
        st32(prev + 4, node);
      else
        st32(win(parent) + TextConsole::kChildren, node);
      prev = node;
    }
    st32(win(parent) + TextConsole::kChildren + 4, prev);
  }
  Log hooks_called() const {
    Log out;
    for (const auto& s : call_log()) out.push_back(s);
    return out;
  }
  FakeGuestFunction* hooks_[8][20] = {};
  FakeGuestFunction* age_ = nullptr;
};

TEST_F(WindowTraversalTest, UpdateRunsTheHooksThenTheChildrenDepthFirst) {
  for (uint32_t n : {1u, 2u, 3u, 4u}) make(n);
  link(1, {2, 4});
  link(2, {3});
  c.g_eax = 0;
  EXPECT_EQ(call_this(TextConsole_Update, win(1)), 0);
  EXPECT_EQ(c.al(), 1);
  // First update (8) once, then the own step (9), parents before children.
  EXPECT_EQ(hooks_called(), (Log{"w1.8", "w1.9", "w2.8", "w2.9", "w3.8", "w3.9", "w4.8", "w4.9"}));
  EXPECT_EQ(ld8(win(1) + TextConsole::kFirstUpdateDone), 1);
  clear_calls();
  call_this(TextConsole_Update, win(1));
  EXPECT_EQ(hooks_called(), (Log{"w1.9", "w2.9", "w3.9", "w4.9"}));
  EXPECT_EQ(ld32(guest_data::CurrentConsole), win(4));
}

// The walk step reaches the window's update through its table entry, the update's own address.
TEST_F(WindowTraversalTest, TheUpdateStepReachesTheUpdateAtItsAddress) {
  make(1);
  EXPECT_EQ(ld32(kTable + 0x100 + 4 * TextConsole::kSlotUpdate), guest_addr::TextConsole_Update);
  c.g_eax = 0;
  EXPECT_EQ(call_std(Window_UpdateNode, win(1) + TextConsole::kNode, 0u), 0);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(hooks_called(), (Log{"w1.8", "w1.9"}));
  EXPECT_EQ(ld32(guest_data::CurrentConsole), win(1));
}

// The flags word decides: released windows answer 1 without a call, any other bits pass the call
// on to the window's update with the window in ECX and the step's own arguments on the stack; its
// answer comes back.
TEST_F(WindowTraversalTest, TheUpdateStepSkipsReleasedWindowsAndPassesTheCallOn) {
  constexpr uint32_t kWindow = 0x520000, kWindowTable = 0x521000, kUpdate = 0x522000;
  constexpr uint32_t kContext = 0x5EED;
  st32(kWindow, kWindowTable);
  st32(kWindowTable + 4 * TextConsole::kSlotUpdate, kUpdate);
  uint32_t self = 0, node = 0, context = 0;
  FakeGuestFunction& update =
      fake(kUpdate, "Update").returns(0).does([&](GuestContext& g, const FakeCall& k) {
        self = g.g_ecx;
        node = k.args[0];
        context = k.args[1];
      });
  struct Row {
    uint32_t flags;
    bool runs;
  };
  for (Row r : {Row{TextConsole::kReleased, false}, Row{TextConsole::kReleaseMarks, false},
                Row{0, true}, Row{0x10000, true}, Row{0x7FFF, true}}) {
    SCOPED_TRACE(r.flags);
    update.clear();
    st32(kWindow + TextConsole::kViewFlags, r.flags);
    c.g_eax = 0xDEAD;
    EXPECT_EQ(call_std(Window_UpdateNode, kWindow + TextConsole::kNode, kContext), 0);  // cdecl
    ASSERT_EQ(update.count(), r.runs ? 1u : 0u);
    if (r.runs) {
      EXPECT_EQ(self, kWindow);
      EXPECT_EQ(node, kWindow + TextConsole::kNode);
      EXPECT_EQ(context, kContext);
    }
    EXPECT_EQ(c.al(), r.runs ? 0 : 1);  // the update's answer, or 1 for a released window
  }
}

TEST_F(WindowTraversalTest, AFalseUpdateStopsTheWalkAndReleasedChildrenAreSkipped) {
  for (uint32_t n : {1u, 2u, 3u, 4u}) make(n);
  link(1, {2, 3, 4});
  st32(win(2) + TextConsole::kViewFlags, TextConsole::kReleased);
  hooks_[3][TextConsole::kSlotOnUpdate]->returns(0);
  call_this(TextConsole_Update, win(1));
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(hooks_called(), (Log{"w1.8", "w1.9", "w3.8", "w3.9"}));
  // A false first update answers false before the own step.
  make(5);
  hooks_[5][TextConsole::kSlotOnFirstUpdate]->returns(0);
  clear_calls();
  call_this(TextConsole_Update, win(5));
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(hooks_called(), Log{"w5.8"});
}

TEST_F(WindowTraversalTest, UpdateClearsAndRunsTheSetsSteps) {
  make(1);
  FakeGuestFunction& clear = fake(guest_addr::Console_Clear, "Console_Clear");
  FakeGuestFunction& print = fake(guest_addr::Console_Printf, "Console_Printf");
  FakeGuestFunction& items =
      fake(guest_addr::RendererItemTable_BeginFrame, "RendererItemTable_BeginFrame");
  FakeGuestFunction& particles = fake(guest_addr::EffectRegistry_Update, "EffectRegistry_Update");
  FakeGuestFunction& effects = fake(guest_addr::EffectSet_Update, "EffectSet_Update");
  st32(win(1) + TextConsole::kViewFlags, TextConsole::kClearEachUpdate);
  st8(win(1) + TextConsole::kFirstUpdateDone, 1);
  constexpr uint32_t kMenu = 0x570000;
  st32(win(1) + TextConsole::kAttachedObject, kMenu);
  st32(kMenu + DebugMenuObject::kMenuLink, 0x1111);
  st8(kMenu + DebugMenuObject::kMenuActive, 1);
  put_words(win(1) + TextConsole::kItemTable, {0xA000});
  st32(win(1) + TextConsole::kParticleSet, 0xB000);
  st32(win(1) + TextConsole::kEffectSet, 0xC000);
  call_this(TextConsole_Update, win(1));
  EXPECT_EQ(hooks_called(), (Log{"Console_Clear", "Console_Printf", "RendererItemTable_BeginFrame", "w1.9",
                                 "EffectRegistry_Update", "EffectSet_Update"}));
  EXPECT_EQ(clear.call(0).ecx, win(1));
  EXPECT_EQ(print.call(0).args[1], unplaced_datum(guest_unplaced_data::ConsoleStatusText));
  EXPECT_EQ(items.call(0).ecx, 0xA000u);
  EXPECT_EQ(particles.call(0).ecx, 0xB000u);
  EXPECT_EQ(effects.call(0).ecx, 0xC000u);
  // Without an active menu the status text is not printed.
  st8(kMenu + DebugMenuObject::kMenuActive, 0);
  clear_calls();
  call_this(TextConsole_Update, win(1));
  EXPECT_EQ(print.count(), 0u);
}

// Each update starts the frame of the window's item table with the table's own routine: the
// entries and words used last frame are cleared and the counts start again; what the entries own
// stays.
TEST_F(WindowTraversalTest, EachUpdateStartsTheFrameOfTheWindowsItemTable) {
  constexpr uint32_t kItems = 0x640000, kEntries = 0x641000, kWords = 0x642000;
  make(1);
  st32(win(1) + TextConsole::kItemTable, kItems);
  put_words(kItems + RendererItemTable::kAllocated, {3, kEntries});
  st32(kItems + RendererItemTable::kWords, kWords);
  for (uint32_t frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    for (uint32_t e = 0; e < 3; ++e) {
      st32(kEntries + e * RendererItem::kSize + RendererItem::kFrameWord, 0x10 + e);
      st32(kEntries + e * RendererItem::kSize + RendererItem::kBlock, 0x20 + e);
    }
    put_words(kWords, {1, 2, 3});
    put_words(kItems + RendererItemTable::kEntriesInUse, {2, 2});
    st32(kItems + RendererItemTable::kWord48, 9);
    call_this(TextConsole_Update, win(1));
    EXPECT_EQ(c.al(), 1);
    for (uint32_t e = 0; e < 3; ++e) {
      EXPECT_EQ(ld32(kEntries + e * RendererItem::kSize + RendererItem::kFrameWord),
                e < 2 ? 0u : 0x12u)
          << e;
      EXPECT_EQ(ld32(kEntries + e * RendererItem::kSize + RendererItem::kBlock), 0x20 + e);
    }
    EXPECT_EQ(std::vector<uint32_t>({ld32(kWords), ld32(kWords + 4), ld32(kWords + 8)}),
              (std::vector<uint32_t>{0, 0, 3}));
    for (uint32_t field : {RendererItemTable::kEntriesInUse, RendererItemTable::kWordsInUse,
                           RendererItemTable::kWord48})
      EXPECT_EQ(ld32(kItems + field), 0u) << field;
    EXPECT_EQ(ld32(kItems + RendererItemTable::kAllocated), 3u);
  }
}

TEST_F(WindowTraversalTest, DrawRunsTheOverlayAndHooksThenTheChildren) {
  for (uint32_t n : {1u, 2u, 3u}) make(n);
  link(1, {2, 3});
  put_words(win(1) + TextConsole::kDrawClearedWords, {5, 6, 7});
  st8(win(1) + TextConsole::kCaptureRequested, 1);
  call_this(TextConsole_Draw, win(1));
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(ld32(win(1) + TextConsole::kOverlayColour), 0x80808080u);
  EXPECT_EQ(ld32(win(1) + TextConsole::kCurrentTexture), 0u);
  EXPECT_EQ(ld32(win(1) + TextConsole::kDrawClearedWords), 0u);
  EXPECT_EQ(ld8(win(1) + TextConsole::kCaptureRequested), 0);
  EXPECT_EQ(ld32(guest_data::VisitMode), 3u);
  const Log& log = call_log();
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(Log(log.begin(), log.begin() + 4),
            (Log{"BlockList_Age", "w1.15", "w1.16", "w1.17"}));
  EXPECT_EQ(age_->call(0).ecx, win(1));  // the overlay list is the window's block list
}

TEST_F(WindowTraversalTest, DrawOfAnEmptyClipIsSkippedAndDrawDoneRunsAfterAFalseDraw) {
  make(1);
  put_words(win(1) + TextConsole::kClipRect, {5, 5, 0, 0});
  call_this(TextConsole_Draw, win(1));
  EXPECT_EQ(c.al(), 1);
  EXPECT_TRUE(call_log().empty());
  put_words(win(1) + TextConsole::kClipRect, {5, 5, 0, 3});
  hooks_[1][TextConsole::kSlotOnDraw]->returns(0);
  st32(win(1) + TextConsole::kViewFlags, TextConsole::kQueueInPackages);
  FakeGuestFunction& lights = fake(guest_addr::DiscLights_Draw, "DiscLights_Draw");
  st8(win(1) + TextConsole::kCaptureRequested, 1);
  call_this(TextConsole_Draw, win(1));
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(call_log(), (Log{"BlockList_Age", "w1.15", "DiscLights_Draw", "w1.16", "w1.17"}));
  // The disc lights' record draws into the window.
  EXPECT_EQ(lights.call(0).ecx, guest_data::DiscLights);
  EXPECT_EQ(lights.call(0).args[0], win(1));
  EXPECT_EQ(ld8(win(1) + TextConsole::kCaptureRequested), 1);  // kept: the children were not drawn
}

// The disc activity lights of the package layer, reached at their address, draw their four
// squares through the window's own quad operations while its flag asks for them, and not without.
TEST_F(WindowTraversalTest, TheDiscLightsAreDrawnIntoTheWindowWhileItsFlagIsSet) {
  make(1);
  const uint32_t table = kTable + 0x100;
  st32(table + 4 * DiscLightsRenderer::kSlotBeginQuads, 0x5A0000);
  st32(table + 4 * DiscLightsRenderer::kSlotQuadState, 0x5A0010);
  st32(table + 4 * DiscLightsRenderer::kSlotDrawQuad, 0x5A0020);
  fake(0x5A0000, "BeginQuads").pops(4);
  fake(0x5A0010, "QuadState").pops(12);
  std::vector<uint32_t> colours;
  FakeGuestFunction& quad =
      fake(0x5A0020, "Quad").pops(4).does([&colours](GuestContext&, const FakeCall& k) {
        colours.push_back(ld32(k.args[0] + DiscLightRect::kColour));
      });
  put_words(win(1) + TextConsole::kWindowRect, {0, 0, 640, 480});
  st8(guest_data::DiscLights + DiscLights::kEnabled, 1);
  st8(guest_data::DiscLights + DiscLights::kAlpha, 0x40);
  call_this(TextConsole_Draw, win(1));
  EXPECT_EQ(quad.count(), 0u);
  st32(win(1) + TextConsole::kViewFlags, TextConsole::kQueueInPackages);
  clear_calls();
  call_this(TextConsole_Draw, win(1));
  Log want{"BlockList_Age", "w1.15", "BeginQuads", "QuadState"};
  for (int k = 0; k < 8; ++k) want.push_back("Quad");
  want.insert(want.end(), {"w1.16", "w1.17"});
  EXPECT_EQ(call_log(), want);
  EXPECT_EQ(quad.call(0).ecx, win(1));
  EXPECT_EQ(colours[0], 0x40808080u);  // the first light's frame, in the lights' alpha
}

// A light node without a record or children, and the answers of its traversals from a projector
// pass step.
constexpr uint32_t kLight = 0x700000;
std::vector<uint32_t> light_answers;
void traverse_light() {
  GuestContext& g = guest_ctx();
  g.icall_this(0x1234, guest_addr::LightNode_Traverse, kLight, 0x7100u, 0x7200u, 0u);
  light_answers.push_back(g.g_eax);
  g.ret(0);
}

// The scene's light nodes meet the projector pass through its flag: traversed from one of the
// window's pass steps, reached through the window's table entry for the pass, a light node
// returns at once (answer 0); after the pass the same traversal goes on (answer 1).
TEST_F(WindowTraversalTest, ALightNodeReturnsAtOnceDuringTheProjectorPass) {
  make(1);
  st32(win(1) + TextConsole::kViewFlags, TextConsole::kProjectorPass);
  guest_fill(kLight, 0, LightNode::kSize);
  FakeGuestFunction& transform =
      fake(guest_addr::SceneNode_ApplyLocalTransform, "SceneNode_ApplyLocalTransform");
  map(kHooks + 0x100 + 4 * TextConsole::kSlotProjectorStep1, traverse_light);
  light_answers.clear();
  EXPECT_EQ(vcall(win(1), TextConsole::kSlotProjectorPass), 0);
  EXPECT_EQ(light_answers, std::vector<uint32_t>{0});
  EXPECT_EQ(transform.count(), 1u);  // the pass's mode still asks for the world matrices
  EXPECT_EQ(ld8(guest_data::AuxPassFlag), 0);
  EXPECT_EQ(ld32(guest_data::VisitMode), 3u);
  c.g_eax = 0;
  icall_this(guest_addr::LightNode_Traverse, kLight, 0x7100u, 0x7200u, 0u);
  EXPECT_EQ(c.g_eax, 1u);
}

TEST_F(WindowTraversalTest, ProjectorPassAndSmallOperations) {
  make(1);
  call_this(TextConsole_ProjectorPass, win(1));
  EXPECT_TRUE(call_log().empty());
  st32(win(1) + TextConsole::kViewFlags, TextConsole::kProjectorPass);
  hooks_[1][TextConsole::kSlotProjectorStep2]->does([](GuestContext&, const FakeCall&) {
    EXPECT_EQ(ld8(guest_data::AuxPassFlag), 1);
  });
  call_this(TextConsole_ProjectorPass, win(1));
  EXPECT_EQ(call_log(), (Log{"w1.11", "w1.12", "w1.13"}));
  EXPECT_EQ(ld8(guest_data::AuxPassFlag), 0);
  EXPECT_EQ(ld32(guest_data::CurrentConsole), win(1));
  EXPECT_EQ(call_this(TextConsole_RequestCapture, win(1), 0xCAu), 4);
  EXPECT_EQ(ld8(win(1) + TextConsole::kCaptureRequested), 1);
  EXPECT_EQ(ld32(win(1) + TextConsole::kCaptureTarget), 0xCAu);
  EXPECT_EQ(call_this(TextConsole_PlayMovie, win(1), 1u, 2u, 3u, 4u, 5u, 6u), 24);
  EXPECT_EQ(ld8(win(1) + TextConsole::kMovieDone), 1);
}

TEST_F(WindowTraversalTest, TheAssetInstanceIsMadeOnceAndPlacedAndDrawnThroughTheManager) {
  make(1);
  FakeGuestFunction& create =
      fake(guest_addr::AssetManager_CreateViewItem, "Create").pops(4).returns(0x7100);
  FakeGuestFunction& begin = fake(guest_addr::AssetManager_BeginView, "BeginView").pops(12);
  FakeGuestFunction& draw = fake(guest_addr::AssetManager_DrawView, "DrawView").pops(4);
  // No manager: nothing is made and both operations answer false.
  EXPECT_EQ(call_this(TextConsole_EnsureInstance, win(1), 9u), 4);
  EXPECT_EQ(ld32(win(1) + TextConsole::kAssetInstance), 0u);
  st32(win(1) + TextConsole::kAssetInstance, 0x7200);
  EXPECT_EQ(call_this(TextConsole_UpdateInstance, win(1), 1u, 2u), 8);
  EXPECT_EQ(c.al(), 0);
  st32(win(1) + TextConsole::kAssetInstance, 0);
  st32(guest_data::ActiveAssetManager, 0x7000);
  EXPECT_EQ(call_this(TextConsole_UpdateAndDrawInstance, win(1), 1u, 2u), 8);
  EXPECT_EQ(c.al(), 0);
  EXPECT_TRUE(call_log().empty());
  // With the manager: made once, then placed, and placed and drawn.
  call_this(TextConsole_EnsureInstance, win(1), 9u);
  call_this(TextConsole_EnsureInstance, win(1), 9u);
  EXPECT_EQ(create.count(), 1u);
  EXPECT_EQ(create.call(0).ecx, 0x7000u);
  EXPECT_EQ(create.call(0).args[0], 9u);
  EXPECT_EQ(ld32(win(1) + TextConsole::kAssetInstance), 0x7100u);
  call_this(TextConsole_UpdateInstance, win(1), 0x51u, 0x52u);
  EXPECT_EQ(c.al(), 1);
  call_this(TextConsole_UpdateAndDrawInstance, win(1), 0x53u, 0x54u);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(call_log(), (Log{"Create", "BeginView", "BeginView", "DrawView"}));
  EXPECT_EQ(std::vector<uint32_t>(begin.call(1).args, begin.call(1).args + 3),
            (std::vector<uint32_t>{0x7100, 0x53, 0x54}));
  EXPECT_EQ(draw.call(0).ecx, 0x7000u);
  EXPECT_EQ(draw.call(0).args[0], 0x7100u);
}

}  // namespace window_traversal_test
