/*
 * Runs the page creators, getters, releases and small overrides against fake engine functions and
 * checks guest memory, registers and the order of calls. The fixture replaces MemAlloc with a
 * counter over guest addresses and the group construction with a stub, so a case can read next_
 * beforehand and know where the next object will land. Words are preset where a write, or its
 * absence, must show. Offsets and flag values are written as plain numbers, so a changed constant
 * in ScreenPages shows up here instead of moving both sides.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_2.h"

namespace screen_pages_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kTarget = 0x510000;
constexpr uint32_t kOwner = 0x520000;
constexpr uint32_t kOwnerTarget = 0x521000;

// next_ is the address MemAlloc gives out next. Each success moves it on by 0x1000, so the objects
// do not overlap; 0 stands for a failed allocation and stays 0 until a case sets it again.
class ScreenPagesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    next_ = kObj;
    alloc_ = &fake(guest_addr::MemAlloc, "MemAlloc").does([this](GuestContext& g, const FakeCall&) {
      g.g_eax = next_;
      if (next_ != 0) next_ += 0x1000;
    });
    construct_ = &fake(guest_addr::ScreenItemB_Construct, "Construct").does(
        [](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx; });
  }
  uint32_t next_;
  FakeGuestFunction *alloc_, *construct_;
};

// One row per page class for the looped cases. `release` is null for the class that has only the
// Forget function, which takes another path in the getter case.
struct Page {
  GuestFn create, get, release;
  uint32_t vtable, layout, singleton;
};

const Page kPages[] = {
    {ScreenPage4B_Create, ScreenPage4B_Get, ScreenPage4B_Release, guest_data::ScreenPage4B_vtable, 0x6100004Bu,
     guest_data::ScreenPage4BSingleton},
    {ScreenPage4C_Create, ScreenPage4C_Get, ScreenPage4C_Release, guest_data::ScreenPage4C_vtable, 0x6100004Cu,
     guest_data::ScreenPage4CSingleton},
    {ScreenPage5F_Create, ScreenPage5F_Get, nullptr, guest_data::ScreenPage5F_vtable, 0x6100005Fu,
     guest_data::ScreenPage5FSingleton},
};

TEST_F(ScreenPagesTest, CreatorsBuildAPageWithoutTouchingTheSingleton) {
  for (const Page& p : kPages) {
    uint32_t at = next_;
    // Filled with a value so the later 0 proves a write; the flags word starts at 0 to show that
    // creation sets no bit in it.
    st32(at + 348, 0x77);
    st32(at + 60, 0);
    EXPECT_EQ(call_std(p.create), 0);
    EXPECT_EQ(c.g_eax, at);
    EXPECT_EQ(alloc_->calls().back().args[0], 396u);
    EXPECT_EQ(construct_->calls().back().ecx, at);
    EXPECT_EQ(ld32(at), p.vtable);
    EXPECT_EQ(ld32(at + 356), guest_data::ScreenPagePackageKey);
    EXPECT_EQ(ld32(at + 348), 0u);
    EXPECT_EQ(ld32(at + 364), p.layout);
    EXPECT_EQ(ld32(at + 60), 0u);
    EXPECT_EQ(ld32(p.singleton), 0u);
  }
  // Now the allocation fails, and the creator has to pass the 0 on.
  next_ = 0;
  call_std(ScreenPage4B_Create);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(ScreenPagesTest, GettersKeepOneSingletonUntilReleased) {
  fake(guest_addr::ScreenItemB_Release, "Release");
  for (const Page& p : kPages) {
    call_std(p.get);
    uint32_t first = c.g_eax;
    EXPECT_NE(first, 0u);
    EXPECT_EQ(ld32(p.singleton), first);
    EXPECT_EQ(ld32(first + 60) & 0x08u, 0x08u);
    call_std(p.get);
    EXPECT_EQ(c.g_eax, first);
    // A release runs on into the faked group release; Forget must end by itself, so the log is
    // cleared first and has to stay empty.
    if (p.release != nullptr) {
      EXPECT_EQ(call_this(p.release, first), 0);
    } else {
      clear_calls();
      EXPECT_EQ(call_this(ScreenPage5F_Forget, first), 0);
      EXPECT_TRUE(call_log().empty());
    }
    EXPECT_EQ(ld32(p.singleton), 0u);
    call_std(p.get);
    // The fake does not hand out the first block again, so a different address proves that a new
    // page was built.
    EXPECT_NE(c.g_eax, first);
  }
  // A failed allocation leaves the word 0 for the next try.
  st32(guest_data::ScreenPage4BSingleton, 0);
  next_ = 0;
  call_std(ScreenPage4B_Get);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(guest_data::ScreenPage4BSingleton), 0u);
}

TEST_F(ScreenPagesTest, TypeGetters) {
  struct Case {
    GuestFn fn;
    uint32_t want;
  } cases[] = {{ScreenPage4B_GetType, guest_data::ScreenPage4B_TypeDescriptor},
               {ScreenPage4C_GetType, guest_data::ScreenPage4C_TypeDescriptor},
               {ScreenPage5F_GetType, guest_data::ScreenPage5F_TypeDescriptor},
               {ScreenType_Get336E20, guest_data::ClassDescriptor_336E20},
               {ScreenType_Get336E30, guest_data::ClassDescriptor_336E30}};
  for (const Case& k : cases) {
    EXPECT_EQ(call_this(k.fn, kObj), 0);
    EXPECT_EQ(c.g_eax, k.want);
  }
}

TEST_F(ScreenPagesTest, DeletingDtorRunsTheGroupDestruction) {
  auto& destruct = fake(guest_addr::ScreenItemB_Destruct, "Destruct");
  // The callback receives the object and checks that the group destruction was called with it, so
  // the jump in ScreenPage_Destruct is covered too.
  expect_deleting_dtor(ScreenPage_DeletingDtor, guest_addr::MemFree, kObj, [&](uint32_t self, uint32_t) {
    ASSERT_FALSE(destruct.calls().empty());
    EXPECT_EQ(destruct.calls().back().ecx, self);
  });
}

TEST_F(ScreenPagesTest, BareCreators) {
  auto& ctor = fake(guest_addr::ScreenObject_ctor, "ctor").does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.ecx;
  });
  for (auto [fn, vtable] : {std::pair<GuestFn, uint32_t>{BareScreenA_Create, guest_data::BareScreenA_vtable},
                            {BareScreenB_Create, guest_data::BareScreenB_vtable}}) {
    uint32_t at = next_;
    call_std(fn);
    EXPECT_EQ(c.g_eax, at);
    EXPECT_EQ(alloc_->calls().back().args[0], 348u);
    EXPECT_EQ(ctor.calls().back().ecx, at);
    EXPECT_EQ(ld32(at), vtable);
  }
  next_ = 0;
  call_std(BareScreenA_Create);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(ScreenPagesTest, ReleaseResumingGameUndoesThePause) {
  st32(guest_data::CameraOwnerPtr, kOwner);
  st32(kOwner + 1360, kOwnerTarget);
  // Bit 0x1 beside the paused bit must survive: 0x8001 has to become 0x1.
  st32(kOwnerTarget + 112, 0x8001);
  auto& hold = fake(guest_addr::TaskNode_ReleaseHoldRecursive, "Unhold").pops(4);
  auto& resume = fake(guest_addr::GameState_Resume, "Resume").pops(4);
  auto& release = fake(guest_addr::ScreenObject_Release, "Release");
  EXPECT_EQ(call_this(Screen_ReleaseResumingGame, kObj), 0);
  EXPECT_EQ(ld32(kOwnerTarget + 112), 0x1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Unhold", "Resume", "Release"}));
  EXPECT_EQ(hold.calls()[0].ecx, guest_data::GameState);
  EXPECT_EQ(hold.calls()[0].args[0], 0u);
  EXPECT_EQ(resume.calls()[0].args[0], 1u);
  // The release must see the screen in ecx again, although the two calls before it ran with the
  // game state there.
  EXPECT_EQ(release.calls()[0].ecx, kObj);
}

TEST_F(ScreenPagesTest, BindStyleToTarget) {
  // The fake fills the box at 988 itself, so the 50s checked below can only come from writes made
  // after it, and the 1280 at 996 shows that the rest is left alone.
  auto& style = fake(guest_addr::TextRenderer_BeginPrint, "Style").pops(20).does(
      [this](GuestContext&, const FakeCall& k) { put_words(k.ecx + 988, {0, 0, 1280, 960}); });
  auto& sequence = fake(guest_addr::TextRenderer_PrintBlockAlt, "Sequence").pops(4);
  auto& update = fake(guest_addr::TaskNode_UpdateChildren, "Update").pops(4);
  EXPECT_EQ(call_this(Screen_BindStyleToTarget, kObj, kTarget), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Style", "Sequence", "Update"}));
  EXPECT_EQ(style.calls()[0].ecx, kTarget);
  EXPECT_EQ(std::vector<uint32_t>(style.calls()[0].args, style.calls()[0].args + 5),
            (std::vector<uint32_t>{0x01000028u, 0x07000001u, 0x80808080u, bits(1.0f), 0}));
  EXPECT_EQ(ld32(kTarget + 988), 50u);
  EXPECT_EQ(ld32(kTarget + 992), 50u);
  EXPECT_EQ(ld32(kTarget + 996), 1280u);
  EXPECT_EQ(sequence.calls()[0].ecx, kTarget);
  EXPECT_EQ(sequence.calls()[0].args[0], guest_data::ScreenStyleSequence);
  EXPECT_EQ(update.calls()[0].ecx, kObj);
  EXPECT_EQ(update.calls()[0].args[0], kTarget);
}

TEST_F(ScreenPagesTest, ForwardersAndBackdropActivation) {
  auto& draw = fake(guest_addr::ScreenItem_Draw, "Draw").pops(4).returns(3);
  EXPECT_EQ(call_this(ScreenItem_DrawForward, kObj, kTarget), 4);
  EXPECT_EQ(c.g_eax, 3u);
  EXPECT_EQ(draw.calls()[0].ecx, kObj);
  EXPECT_EQ(draw.calls()[0].args[0], kTarget);
  map(guest_addr::ScreenItem_Draw, nullptr);  // nothing there: still removes 4
  EXPECT_EQ(call_this(ScreenItem_DrawForward, kObj, kTarget), 4);

  // Taken inside the fake, as what matters is the state of the flags on entry to the activation:
  // 0x3 | 0x80 = 0x83.
  uint32_t flags_seen = 0;
  fake(guest_addr::ScreenItemB_Activate, "Activate").returns(1).does([&](GuestContext&, const FakeCall& k) {
    flags_seen = ld32(k.ecx + 384);
  });
  st32(kObj + 384, 0x3);
  EXPECT_EQ(call_this(ScreenItemB_ActivateWithBackdrop, kObj), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(flags_seen, 0x83u);
}

TEST_F(ScreenPagesTest, ResetMatrixWritesIdentity) {
  // All 16 floats start as 7, so a skipped element shows. The word at 424, which is 360 + 16 * 4,
  // lies just past the matrix and must stay 0.
  guest_fill32(kObj + 360, bits(7.0f), 16);
  EXPECT_EQ(call_this(Screen_ResetMatrix360, kObj), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(floats_at(kObj + 360, 16), (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  EXPECT_EQ(ld32(kObj + 424), 0u);
}

}  // namespace screen_pages_test
