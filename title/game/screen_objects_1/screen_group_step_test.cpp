/*
 * Drives the display's step one frame at a time with every routine it calls replaced by a fake,
 * then checks the chosen element set, the call order and the timer flags. The fixture lays out a
 * small element-set table and two settled elements, and each test disturbs only what it is about.
 * Creation and the two destructors are tested separately at the end, without the step.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"

namespace screen_group_step_test {

constexpr uint32_t kGroup = 0x560000;
constexpr uint32_t kArr = 0x561000;
constexpr uint32_t kEl = 0x570000;

class ScreenGroupStepTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    fake(guest_addr::DialogueBox_Update, "Dialogue");
    fake(guest_addr::CaptionBox_Tick, "Caption");
    // The cursor's word comes from cursor_word_ at call time, so a test can change it between
    // steps without installing the fake again.
    fake(guest_addr::ObjectTableCursor_GetWord40, "CursorWord").does([this](GuestContext& g, const FakeCall&) {
      EXPECT_EQ(g.g_ecx, guest_data::ObjectTableCursor);
      g.g_eax = cursor_word_;
    });
    change_ = &fake(guest_addr::ScreenItemB_ChangeLayout, "ChangeSet").pops(4);
    tick_ = &fake(guest_addr::ScreenGroup_TickTimer, "Tick").pops(4);
    fake(guest_addr::ScreenItemB_Step, "BaseStep").returns(0x31);
    put_floats(guest_data::FloatZero, {0.0f});
    // Element-set table: kind 3 word 7, kind 3 word 9, kind 5 word 1, end.
    put_words(guest_data::ScreenGroup_ElementSetTable,
              {3, 7, 0x61000030, 3, 9, 0x61000031, 5, 1, 0x61000032, 0, 0, 0});
    // The group points at an array of two element pointers. Each element gets the three values
    // that make it settled: halted at +763, task state 4 at +88 and a non-zero request at +92.
    st32(kGroup + 376, kArr);
    st32(kGroup + 380, 2);
    for (uint32_t i = 0; i < 2; ++i) {
      uint32_t e = kEl + 0x400 * i;
      st32(kArr + 4 * i, e);
      st8(e + 763, 1);
      st32(e + 88, 4);
      st32(e + 92, 1);
    }
  }
  // 0x31 is what the base-step fake returns, so seeing it in EAX shows that the step ended in that
  // routine and kept its result.
  void step() {
    EXPECT_EQ(call_this(ScreenGroup_Step, kGroup), 0);
    EXPECT_EQ(c.g_eax, 0x31u);
  }
  uint32_t cursor_word_ = 0;
  FakeGuestFunction* change_ = nullptr;
  FakeGuestFunction* tick_ = nullptr;
};

// Each case sets the cursor's kind and word, runs one step and checks both the set handed on and
// the pair stored at +592 and +596. With word 0 the stored word becomes 7, taken from the first
// record of kind 3.
TEST_F(ScreenGroupStepTest, ChoosesTheElementSetOfTheCursor) {
  struct Case {
    int32_t kind;
    uint32_t word;
    uint32_t want_set, want_kind, want_word;
  };
  const Case cases[] = {
      {3, 9, 0x61000031, 3, 9},          // exact match
      {3, 0, 0x61000030, 3, 7},          // word 0: the first record of the kind
      {5, 2, 0x61000004, 5, 2},          // no match: the display's own set, cursor kept
      {0, 0, 0x61000004, 0, 0},
  };
  for (const Case& k : cases) {
    st32(guest_data::ObjectTableCursor + 36, static_cast<uint32_t>(k.kind));
    cursor_word_ = k.word;
    change_->clear();
    step();
    ASSERT_EQ(change_->count(), 1u);
    EXPECT_EQ(change_->call(0).args[0], k.want_set) << k.kind << " " << k.word;
    EXPECT_EQ(ld32(kGroup + 592), k.want_kind);
    EXPECT_EQ(ld32(kGroup + 596), k.want_word);
  }
  EXPECT_EQ(call_log().front(), "Dialogue");
  EXPECT_EQ(call_log().back(), "BaseStep");
}

TEST_F(ScreenGroupStepTest, BoxesStepOnTheirMembers) {
  step();
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Dialogue", "Caption", "CursorWord", "ChangeSet", "BaseStep"}));
}

// Breaks one condition at a time on the second element, so a check that looked only at the first
// would fail here.
TEST_F(ScreenGroupStepTest, UnsettledElementKeepsTheSet) {
  const uint32_t fields[3] = {763, 88, 92};
  for (uint32_t f : fields) {
    SCOPED_TRACE(f);
    uint32_t e = kEl + 0x400;
    // Four bytes are saved and restored even for the byte at +763, so the write below puts back
    // its neighbours unchanged as well.
    uint32_t saved = ld32(e + f);
    if (f == 763) st8(e + f, 0); else st32(e + f, f == 88 ? 3 : 0);
    // These marker values differ from anything the step would store, so finding them afterwards
    // proves that the cursor fields were left alone.
    st32(kGroup + 592, 0x11);
    st32(kGroup + 596, 0x22);
    change_->clear();
    step();
    EXPECT_EQ(change_->count(), 0u);
    EXPECT_EQ(ld32(kGroup + 592), 0x11u);
    EXPECT_EQ(ld32(kGroup + 596), 0x22u);
    st32(e + f, saved);
  }
  st32(kGroup + 380, 0);  // no elements: the set is chosen
  step();
  EXPECT_EQ(change_->count(), 1u);
}

// Covers timer mode off, time remaining and time run out. The tick fake writes the timer itself,
// so only the step's reaction is tested: 0.5 keeps the mode on, while 0.0 clears both the mode at
// +582 and the shown flag at +586.
TEST_F(ScreenGroupStepTest, TimerEndsAtExactlyZero) {
  st8(kGroup + 582, 0);
  step();
  EXPECT_EQ(tick_->count(), 0u);
  st8(kGroup + 582, 1);
  st8(kGroup + 586, 1);
  tick_->does([](GuestContext&, const FakeCall&) { stf32(kGroup + 568, 0.5f); });
  step();
  EXPECT_EQ(tick_->call(0).args[0], 0xFFFFFFFFu);
  EXPECT_EQ(tick_->call(0).ecx, kGroup);
  EXPECT_EQ(ld8(kGroup + 582), 1u);
  tick_->does([](GuestContext&, const FakeCall&) { stf32(kGroup + 568, 0.0f); });
  step();
  EXPECT_EQ(ld8(kGroup + 582), 0u);
  EXPECT_EQ(ld8(kGroup + 586), 0u);
}

TEST_F(ScreenGroupStepTest, CreateAllocatesAndConstructs) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0x590000);
  // The fake constructor returns its own object, as the creator passes on the constructor's EAX
  // and not the allocated address.
  auto& ctor = fake(guest_addr::ScreenGroup_Construct, "Construct").does(
      [](GuestContext& g, const FakeCall&) { g.g_eax = g.g_ecx; });
  // The word at the FS base heads the exception-handler chain, and it must be the same after the
  // call, or the creator would leave its frame linked.
  uint32_t fs0 = ld32(c.g_fs_base);
  EXPECT_EQ(call_std(ScreenGroup_Create), 0);
  EXPECT_EQ(c.g_eax, 0x590000u);
  EXPECT_EQ(alloc.call(0).args[0], 700u);
  EXPECT_EQ(alloc.call(0).args[1], 0u);
  EXPECT_EQ(ctor.call(0).ecx, 0x590000u);
  EXPECT_EQ(ld32(c.g_fs_base), fs0);
  // A failed allocation must give 0 and leave the constructor uncalled.
  alloc.returns(0);
  ctor.clear();
  EXPECT_EQ(call_std(ScreenGroup_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ctor.count(), 0u);
}

TEST_F(ScreenGroupStepTest, OverlayConsoleDeletingDestruct) {
  fake(guest_addr::OverlayConsole_Destruct, "ConsoleDestruct");
  expect_deleting_dtor(OverlayConsole_DeletingDestruct, guest_addr::MemFree, 0x5A0000u,
                       [this](uint32_t, uint32_t) { EXPECT_EQ(call_log().front(), "ConsoleDestruct"); });
}

// The object address must reach the text panel's destructor unchanged in ECX, and nothing else may
// be called.
TEST_F(ScreenGroupStepTest, PanelBoxDestructContinuesInTextPanel) {
  fake(guest_addr::TextPanel_Destruct, "TextPanelDestruct").does([](GuestContext& g, const FakeCall&) {
    EXPECT_EQ(g.g_ecx, 0x5B0000u);
    g.g_eax = 0;
  });
  EXPECT_EQ(call_this(PanelBox_Destruct, 0x5B0000u), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"TextPanelDestruct"}));
}

}  // namespace screen_group_step_test
