/*
 * Drives the idle timer's step, the asset wait and the panel draw with their callees faked, and
 * checks the fields they write and the calls they make. The idle timer runs through a table of
 * cases, each rewriting all its inputs so that none leaks into the next. The asset wait is called
 * three times in a row because its countdown carries over between calls. The draw tests feed a
 * fixed rectangle through a fake and follow its numbers into the target's fields and the ring
 * arguments.
 */
#include "title/game/global_setup/panel_draw.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/global_setup/front_end_root.h"
#include "title/game/global_setup/front_end_screen.h"
#include "title/game/global_setup/object_tree.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_2.h"

namespace panel_draw_test {

constexpr uint32_t kTask = 0x500000;
constexpr uint32_t kPads = 0x510000;
constexpr uint32_t kScreen = 0x520000;
constexpr uint32_t kCharacter = 0x530000;
constexpr uint32_t kTarget = 0x540000;
constexpr uint32_t kTargetVtable = 0x541000;
// Slot n is faked at 16 * n past this address, so the draw-entry slot 39 is 0x641270.
constexpr uint32_t kTargetSlots = 0x641000;

class IdleTimerTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::PadManagerObject, kPads);
    st32(guest_data::FrontEndRoot + FrontEndRoot::kScreen, kScreen);
    // The step copies this word into the stamp, so a stamp of 12.5 afterwards means restarted, 0.0
    // means only cleared and 7.0 means untouched.
    stf32(guest_data::FramePeriod, 12.5f);
    // The step ends by jumping here, so this fake supplies its final EAX.
    fake(guest_addr::RegisteredObject_DefaultFalse, "DefaultFalse").returns(0);
  }
};

struct IdleCase {
  const char* what;
  uint32_t held;  // port 2's held word
  int32_t screen_state, screen_step;
  // A difference below 3 counts as recent: 10 - 8 = 2 restarts the stamp, 10 - 0 = 10 does not.
  int32_t frames, last_change;
  int32_t game_state, game_requested;
  // A character of 0 skips the flag test; otherwise an answer of 0 restarts the stamp and a
  // nonzero one does not.
  uint32_t character, character_answer;
  uint8_t options;
  float stamp;  // afterwards, from 7.0
};

TEST_F(IdleTimerTest, RestartsTheStampWhileIdle) {
  // The conditions are tried in order, so a case for a later one must make the earlier ones fail.
  // The press mask 0xFFFFF00F ignores bits 4 to 11, hence 0xFF0 is no press while 0x1 and 0x1000
  // are. A press clears the stamp before the restart is decided, so a press with an idle screen
  // still ends at 12.5.
  const IdleCase cases[] = {
      {"busy: nothing changes", 0, 3, 6, 10, 0, 3, 0, 0, 0, 0, 7.0f},
      {"a press only clears", 0x1, 3, 6, 10, 0, 3, 0, 0, 0, 0, 0.0f},
      {"direction bits are no press", 0xFF0, 3, 6, 10, 0, 3, 0, 0, 0, 0, 7.0f},
      {"screen waiting", 0, 3, 7, 10, 0, 3, 0, 0, 0, 0, 12.5f},
      {"press, then restart", 0x1000, 3, 9, 10, 0, 3, 0, 0, 0, 0, 12.5f},
      {"recent change", 0, 4, 9, 10, 8, 3, 0, 0, 0, 0, 12.5f},
      {"game state requesting", 0, 4, 9, 10, 0, 4, 1, 0, 0, 0, 12.5f},
      {"character idle", 0, 4, 9, 10, 0, 3, 0, kCharacter, 0, 0, 12.5f},
      {"character busy", 0, 4, 9, 10, 0, 3, 0, kCharacter, 1, 0, 7.0f},
      {"restart forbidden", 0, 3, 7, 10, 0, 3, 0, 0, 0, 1, 7.0f},
  };
  for (const IdleCase& k : cases) {
    clear_calls();
    fake(guest_addr::Character_TestFlag1356Bit4Or1360Bit6, "TestFlag").returns(k.character_answer);
    // The held words start at +4, one per port; using port 2 shows that the loop goes beyond the
    // first port.
    put_words(kPads + 4, {0, 0, k.held, 0});
    st32(kScreen + TaskNode::kState, static_cast<uint32_t>(k.screen_state));
    st32(kScreen + FrontEndScreen::kState, static_cast<uint32_t>(k.screen_step));
    st32(kTask + TaskNode::kFrameCounter, static_cast<uint32_t>(k.frames));
    st32(kTask + IdleTimer::kLastChange, static_cast<uint32_t>(k.last_change));
    st32(guest_data::GameStateTaskState, static_cast<uint32_t>(k.game_state));
    st32(guest_data::GameState + TaskNode::kState2, static_cast<uint32_t>(k.game_requested));
    st32(guest_data::ActiveCharacter, k.character);
    st8(kTask + IdleTimer::kOptions, k.options);
    stf32(kTask + IdleTimer::kStamp, 7.0f);
    // A leftover value in EAX would show up if the step did not reach its tail call.
    c.g_eax = 0xDEAD;
    EXPECT_EQ(call_this(IdleTimer_Step, kTask), 0);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(ldf32(kTask + IdleTimer::kStamp), k.stamp) << k.what;
  }
}

class AssetWaitTest : public GuestTest {};

TEST_F(AssetWaitTest, NeedsTwoQuietCallsAfterAPendingOne) {
  // The fake reads its answer from guest memory, so the count can change between calls without
  // replacing the fake.
  fake(guest_addr::AssetRefManager_CountNotReady, "Count")
      .does([](GuestContext& g, const FakeCall&) {
        g.g_eax = ld32(0x5F0000);  // the pending count this test sets
      });
  auto& request = fake(guest_addr::TaskNode_AssetsReady, "Request").returns(0x66);
  // Any nonzero count arms the countdown with 1; the amount itself is not kept.
  st32(0x5F0000, 2);
  EXPECT_EQ(call_this(TaskNode_WaitAssetsThenRequest, kTask), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kTask + AssetWait::kCountdown), 1u);
  // The first quiet call only lowers the countdown from 1 to 0 and still answers 0; the second
  // finds 0 and jumps to the request, whose 0x66 becomes the answer.
  st32(0x5F0000, 0);
  call_this(TaskNode_WaitAssetsThenRequest, kTask);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_TRUE(request.calls().empty());
  call_this(TaskNode_WaitAssetsThenRequest, kTask);
  EXPECT_EQ(c.g_eax, 0x66u);
  ASSERT_EQ(request.calls().size(), 1u);
  EXPECT_EQ(request.calls()[0].ecx, kTask);
  EXPECT_EQ(request.calls()[0].ret, kTestReturn);
}

class ScreenPanelDrawTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Forty entries are needed because the highest slot the draw uses is 39.
    for (uint32_t n = 0; n < 40; ++n) st32(kTargetVtable + 4 * n, kTargetSlots + 16 * n);
    put_object(kTarget, kTargetVtable);
    // The draw must save this 0x31 and return it, although later calls overwrite EAX.
    fake(guest_addr::ScreenObjectA_Draw, "Build").pops(4).returns(0x31);
    auto& rect = fake(guest_addr::Rect_FromScreenPercent, "Rect").pops(16);
    // The rectangle is written through the this pointer, whatever percentages were passed.
    rect.does([](GuestContext& g, const FakeCall&) { put_rect(g.g_ecx); });
    fill = &fake(guest_addr::ScreenObject_FillRect, "FillRect").pops(8);
    fake(guest_addr::TextRenderer_BeginPrint, "Bind").pops(20);
    text = &fake(guest_addr::TextRenderer_PrintTextById, "Text").pops(4);
    apply = &fake(guest_addr::TextRenderer_PrintBlockAlt, "Apply").pops(4);
    fake(guest_addr::CommonPackage_FindEntry28, "FindEntry").returns(0x550000);
    entry = &fake(kTargetSlots + 16 * 39, "DrawEntry").pops(12);
    large = &fake(guest_addr::DrawRingArcGradient, "Large");
    small = &fake(guest_addr::DrawRingArc, "Small");
    // Both fractions are exact in binary, so the sums with the frame number can be compared for
    // equality.
    stf32(guest_data::Float_2EEC6C, 0.5f);
    stf32(guest_data::Float_2EEC68, 0.25f);
  }
  static void put_rect(uint32_t at) {
    st32(at + 0, 0xFFFFFFF6u);  // -10
    st32(at + 4, 100);
    st32(at + 8, 0x00010005u);  // low half 5; the centre uses the whole word
    st32(at + 12, 40);
  }
  FakeGuestFunction *fill, *text, *apply, *entry, *large, *small;
};

TEST_F(ScreenPanelDrawTest, DrawsTheBoxTextIconAndRings) {
  st32(kTask + TaskNode::kFrameCounter, 0x25);  // (0x25 >> 4) & 3 = 2
  // The stack pointer must come back unchanged, which also covers the two local buffers the draw
  // takes from the guest stack.
  uint32_t esp = c.g_esp;
  EXPECT_EQ(call_this(ScreenPanel_Draw, kTask, kTarget), 4);
  EXPECT_EQ(c.g_esp, esp);
  EXPECT_EQ(c.g_eax, 0x31u);
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"Build", "Rect", "FillRect", "Bind", "Text", "Apply",
                                      "FindEntry", "DrawEntry", "Large", "Small"}));
  EXPECT_EQ(fill->calls()[0].args[1], 0x80000000u);
  EXPECT_EQ(text->calls()[0].args[0], 0x28000851u);
  EXPECT_EQ(apply->calls()[0].args[0], guest_data::ScreenPanel_Sequence2);
  EXPECT_EQ(std::vector<uint32_t>(entry->calls()[0].args, entry->calls()[0].args + 3),
            (std::vector<uint32_t>{0x550000u, 0, 0}));
  // The target's x is the low 16 bits sign-extended, so 0xFFF6 gives -10, while the width is
  // masked to 16 bits, so 0x10005 gives 5.
  EXPECT_EQ(lds32(kTarget + 988), -10);
  EXPECT_EQ(ld32(kTarget + 996), 5u);
  // centre {-10 + (0x10005 >> 1), 100 + 20}
  const FakeCall& l = large->calls()[0];
  // Half of the full width 0x10005 is 32770, giving a centre x of 32760; the masked width would
  // give -8.
  EXPECT_EQ(l.args[0], static_cast<uint32_t>(-10 + (0x10005 >> 1)));
  EXPECT_EQ(l.args[1], 120u);
  EXPECT_EQ(l.arg_f32(2), 20.0f);
  EXPECT_EQ(l.arg_f32(3), 40.0f);
  // The large ring starts at the frame counter, 0x25 = 37, and ends at 37 + 0.5.
  EXPECT_EQ(l.arg_f32(4), 37.0f);
  EXPECT_EQ(l.arg_f32(5), 37.5f);
  EXPECT_EQ(l.args[6], 0u);
  EXPECT_EQ(l.args[7], 0u);
  const FakeCall& s = small->calls()[0];
  // The small ring starts where the large one ends, but its end is added to the frame number and
  // not to that start: 37 + 0.25 = 37.25.
  EXPECT_EQ(s.arg_f32(4), 37.5f);
  EXPECT_EQ(s.arg_f32(5), 37.25f);
  EXPECT_EQ(s.args[6], 0x70002000u);
  EXPECT_EQ(s.args[7], 0x80006000u);
}

TEST_F(ScreenPanelDrawTest, TheSequenceChangesEvery16Frames) {
  const uint32_t expected[] = {guest_data::ScreenPanel_Sequence0, guest_data::ScreenPanel_Sequence0,
                               guest_data::ScreenPanel_Sequence1, guest_data::ScreenPanel_Sequence3,
                               guest_data::ScreenPanel_Sequence0};
  // Shifting right by 4 and keeping two bits gives 0, 0, 1, 3 and 0; frame 64 gives 4, which wraps
  // to the first sequence.
  const uint32_t frames[] = {0, 15, 16, 63, 64};
  for (int i = 0; i < 5; ++i) {
    // Earlier calls are dropped so that index 0 below is this pass's call.
    apply->clear();
    st32(kTask + TaskNode::kFrameCounter, frames[i]);
    call_this(ScreenPanel_Draw, kTask, kTarget);
    EXPECT_EQ(apply->calls()[0].args[0], expected[i]) << frames[i];
  }
}

}  // namespace panel_draw_test
