/*
 * Checks the own-surface functions by the calls they make and the object fields they leave. The
 * fixture points the renderer global at a fixed address, and one helper fakes the allocation, list
 * and ramp calls under short names. Most tests run a table of cases, resetting the fields and the
 * call log for each row, and compare the log with the expected names. Some then repeat a call on
 * the state the table left behind, to look at arguments or at a second use.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/screen_objects_2/screen_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"

// Declared at global scope because the same declarations inside the test namespace would name
// different functions.
void ScreenObject_AttachSurface();
void ScreenObject_DetachSurface();
void ScreenObject_EnsureDrawTarget();
void ScreenObject_SetUpView();

namespace own_surface_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kSurface = 0x510000;
constexpr uint32_t kHolder = 0x520000;
constexpr uint32_t kRenderer = 0x530000;
constexpr uint32_t kOther = 0x540000;
constexpr uint32_t kViewVtable = 0x550000;

class OwnSurfaceTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The global holds a pointer to the renderer, so the code loads this address from it before
    // adding or removing a surface.
    st32(guest_data::RendererObject, kRenderer);
  }
  // Fakes the calls of both attaching and detaching. The argument is what the active-ramp query
  // returns: 0 lets the code go on to set a ramp, anything else stops it. The pop counts match the
  // stack arguments, four bytes for each.
  void fake_attach_calls(uint32_t ramp_link) {
    fake(guest_addr::MemAlloc, "MemAlloc").returns(kSurface);
    fake(guest_addr::Object2f0400_ctor, "ctor").returns(kSurface);
    fake(guest_addr::TaskNode_AttachToOwner, "AddToDrawList").pops(4);
    fake(guest_addr::ItemList_InsertFlaggedFirst, "InsertHolder").pops(4);
    fake(guest_addr::Renderer_AddItem, "AddRenderer").pops(4);
    fake(guest_addr::TaskNode_GetActiveRamp, "GetRamp").returns(ramp_link);
    fake(guest_addr::TaskNode_SetRamp, "SetRamp").pops(12);
    fake(guest_addr::Window_RemoveChild, "RemoveHolder").pops(4);
    fake(guest_addr::TextConsole_ResetAll, "ReleaseResources");
    fake(guest_addr::RendererBase_RemoveItem, "RemoveRenderer").pops(4);
  }
};

// Covers both lists and both answers of the ramp query, then attaches again without clearing the
// surface.
TEST_F(OwnSurfaceTest, AttachCreatesTheSurfaceOnceAndPicksTheList) {
  struct Case {
    uint32_t holder;
    uint32_t flags;
    uint32_t ramp_link;
    std::vector<std::string> log;
  };
  // Flag 0x100 makes the object follow the surface's ramp. Without it the ramp is not even
  // queried, and with a ramp already active it is queried but not set.
  const Case cases[] = {
      {0, 0, 0, {"MemAlloc", "ctor", "AddToDrawList", "AddRenderer"}},
      {kHolder, 0, 0, {"MemAlloc", "ctor", "AddToDrawList", "InsertHolder"}},
      {kHolder, 0x100, 0, {"MemAlloc", "ctor", "AddToDrawList", "InsertHolder", "GetRamp", "SetRamp"}},
      {kHolder, 0x100, 0x777, {"MemAlloc", "ctor", "AddToDrawList", "InsertHolder", "GetRamp"}},
  };
  for (const Case& k : cases) {
    clear_calls();
    // Clears the surface and the host, which are neighbouring words, so that each row has to
    // allocate afresh.
    put_words(kObj + ScreenRecord::kOwnSurface, {0, 0});
    st32(kObj + ScreenRecord::kScreenFlags, k.flags);
    // Attaching must drop bit 0x10 from this word and keep the rest, giving 0x06. In the screen
    // flags checked below, 0x10 is a different bit and gets set.
    st32(kObj + ScreenRecord::kFlags, 0x16);
    fake_attach_calls(k.ramp_link);
    EXPECT_EQ(call_this(ScreenObject_AttachSurface, kObj, k.holder), 4);
    EXPECT_EQ(call_log(), k.log);
    EXPECT_EQ(ld32(kObj + ScreenRecord::kOwnSurface), kSurface);
    EXPECT_EQ(ld32(kObj + ScreenRecord::kSurfaceHost), k.holder);
    EXPECT_EQ(ld32(kObj + ScreenRecord::kFlags), 0x06u);
    EXPECT_EQ(ld32(kObj + ScreenRecord::kScreenFlags), k.flags | 0x10u);
  }
  // The recorded arguments of the last case and of a second attach, which allocates nothing.
  clear_calls();
  fake_attach_calls(0);
  // Faked again only to get hold of the records, whose arguments are checked below.
  auto& set_ramp = fake(guest_addr::TaskNode_SetRamp, "SetRamp").pops(12);
  auto& add = fake(guest_addr::Renderer_AddItem, "AddRenderer").pops(4);
  auto& draw = fake(guest_addr::TaskNode_AttachToOwner, "AddToDrawList").pops(4);
  // The flags still hold 0x100 from the last row, so the ramp is followed, but the holder is now 0
  // and the surface goes to the renderer.
  EXPECT_EQ(call_this(ScreenObject_AttachSurface, kObj, 0u), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"AddToDrawList", "AddRenderer", "GetRamp",
                                                  "SetRamp"}));
  EXPECT_EQ(draw.call(0).ecx, kObj);
  EXPECT_EQ(draw.call(0).args[0], kSurface);
  EXPECT_EQ(add.call(0).ecx, kRenderer);
  EXPECT_EQ(add.call(0).args[0], kSurface);
  EXPECT_EQ(set_ramp.call(0).ecx, kObj);
  EXPECT_EQ(set_ramp.call(0).args[0], kSurface + SurfaceTarget::kRamp);
  EXPECT_EQ(set_ramp.call(0).args[1], 1u);
  EXPECT_EQ(set_ramp.call(0).args[2], 1u);
}

TEST_F(OwnSurfaceTest, AttachWithAFailedAllocationStillSetsTheFlag) {
  fake_attach_calls(0);
  // Replaces the helper's successful allocation with a failing one.
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  st32(kObj + ScreenRecord::kScreenFlags, 0x100);
  auto& set_ramp = fake(guest_addr::TaskNode_SetRamp, "SetRamp").pops(12);
  EXPECT_EQ(call_this(ScreenObject_AttachSurface, kObj, kHolder), 4);
  // The constructor and both list calls are skipped, while the ramp step still runs.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc", "GetRamp", "SetRamp"}));
  // The ramp has to be a plain 0, not the field offset added to a null surface.
  EXPECT_EQ(set_ramp.call(0).args[0], 0u);
  EXPECT_EQ(ld32(kObj + ScreenRecord::kOwnSurface), 0u);
  EXPECT_EQ(ld32(kObj + ScreenRecord::kScreenFlags), 0x110u);
}

// The holder decides which list is left. The rows without a surface make no calls at all, yet the
// flag and the host must still be cleared.
TEST_F(OwnSurfaceTest, DetachLeavesTheListItWasIn) {
  struct Case {
    uint32_t holder;
    uint32_t surface;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {kHolder, kSurface, {"RemoveHolder", "ReleaseResources"}},
      {0, kSurface, {"RemoveRenderer"}},
      {kHolder, 0, {}},
      {0, 0, {}},
  };
  for (const Case& k : cases) {
    clear_calls();
    fake_attach_calls(0);
    st32(kObj + ScreenRecord::kOwnSurface, k.surface);
    st32(kObj + ScreenRecord::kSurfaceHost, k.holder);
    // Only bit 0x10 may go, so 0x114 becomes 0x104.
    st32(kObj + ScreenRecord::kScreenFlags, 0x114);
    EXPECT_EQ(call_this(ScreenObject_DetachSurface, kObj), 0);
    EXPECT_EQ(call_log(), k.log);
    EXPECT_EQ(ld32(kObj + ScreenRecord::kScreenFlags), 0x104u);
    EXPECT_EQ(ld32(kObj + ScreenRecord::kSurfaceHost), 0u);
    // Detaching does not forget the surface; the pointer has to survive for the next attach.
    EXPECT_EQ(ld32(kObj + ScreenRecord::kOwnSurface), k.surface);
  }
  clear_calls();
  auto& remove = fake(guest_addr::RendererBase_RemoveItem, "RemoveRenderer").pops(4);
  // The last row left the host at 0, so this call takes the renderer path.
  st32(kObj + ScreenRecord::kOwnSurface, kSurface);
  EXPECT_EQ(call_this(ScreenObject_DetachSurface, kObj), 0);
  EXPECT_EQ(remove.call(0).ecx, kRenderer);
  EXPECT_EQ(remove.call(0).args[0], kSurface);
}

// The rows cover no target, a target already linked, a foreign target that needs only the link,
// and the object's own surface, which is also put back in the holder's list.
TEST_F(OwnSurfaceTest, EnsureDrawTargetReregistersOnlyWhenMissing) {
  struct Case {
    uint32_t target;
    uint32_t has;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {0, 0, {"StepRamp"}},
      {kOther, 0xFFFFFF01u, {"HasObject", "StepRamp"}},  // only the low byte counts
      {kOther, 0xFFFFFF00u, {"HasObject", "AddToDrawList", "StepRamp"}},
      {kSurface, 0, {"HasObject", "AddToDrawList", "InsertHolder", "StepRamp"}},
  };
  for (const Case& k : cases) {
    clear_calls();
    fake_attach_calls(0);
    // Sets the surface and its host together, since re-attaching reads the host back from the
    // object.
    put_words(kObj + ScreenRecord::kOwnSurface, {kSurface, kHolder});
    st32(kObj + ScreenRecord::kDrawTarget, k.target);
    st32(kObj + ScreenRecord::kScreenFlags, 0);
    auto& has = fake(guest_addr::TaskList_IsAttachedToOwner, "HasObject").pops(4).returns(k.has);
    auto& draw = fake(guest_addr::TaskNode_AttachToOwner, "AddToDrawList").pops(4);
    fake(guest_addr::TaskNode_BeginOpen, "StepRamp").returns(0x42);
    EXPECT_EQ(call_this(ScreenObject_EnsureDrawTarget, kObj), 0);
    EXPECT_EQ(call_log(), k.log) << k.target;
    // The value from the final call has to come through in eax untouched.
    EXPECT_EQ(c.g_eax, 0x42u);
    // The first row has no target and so makes no query; reading its record without this check
    // would fail.
    if (has.count() == 1) {
      EXPECT_EQ(has.call(0).ecx, k.target);
      EXPECT_EQ(has.call(0).args[0], kObj);
    }
    if (draw.count() == 1) {
      EXPECT_EQ(draw.call(0).args[0], k.target);
    }
  }
  EXPECT_EQ(ld32(kObj + ScreenRecord::kSurfaceHost), kHolder);  // re-attached to the same holder
}

// An odd width and a negative odd height show the rounding: 641 / 2 gives 320 and -481 / 2 gives
// -240, where rounding down would give -241.
TEST_F(OwnSurfaceTest, SetUpViewCentresOnTheViewportAndApplies) {
  const uint32_t view = kSurface + SurfaceTarget::kViewParams;
  put_words(kSurface + SurfaceTarget::kViewport, {10, 20, 641, static_cast<uint32_t>(-481)});
  // The apply method is the second slot, so a call to 0x600010 identifies it.
  put_vtable(kViewVtable, {0x600000, 0x600010});
  put_object(view, kViewVtable);
  // Filled with nines so that each expected zero must have been written by the function.
  put_floats(view + ScreenViewParams::kWords28, {9, 9, 9, 9, 9, 9, 9, 9});
  auto& viewport = fake(guest_addr::View_SetViewportFromIntRect, "SetViewport").pops(8);
  auto& apply = fake(0x600010, "Apply");
  auto& print = fake(guest_addr::Debug_Printf, "Printf");
  EXPECT_EQ(call_this(ScreenObject_SetUpView, kObj, kSurface, 0.75f), 8);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"SetViewport", "Apply"}));
  EXPECT_EQ(ldf32(view + ScreenViewParams::kCentreX), 320.0f);
  EXPECT_EQ(ldf32(view + ScreenViewParams::kCentreY), -240.0f);
  EXPECT_EQ(viewport.call(0).ecx, view);
  EXPECT_EQ(viewport.call(0).args[0], kSurface + SurfaceTarget::kViewport);
  EXPECT_EQ(viewport.call(0).arg_f32(1), 0.75f);
  EXPECT_EQ(ld16(view + ScreenViewParams::kWidth16), 641u);
  EXPECT_EQ(ld16(view + ScreenViewParams::kMode16), 1152u);
  EXPECT_EQ(ld8(view + ScreenViewParams::kByte116), 1u);
  // Eight consecutive floats cover both cleared groups; the 1 at index 6 is the word set after the
  // second group is cleared.
  EXPECT_EQ(floats_at(view + ScreenViewParams::kWords28, 8),
            (std::vector<float>{0, 0, 0, 0, 0, 0, 1, 0}));
  EXPECT_EQ(apply.call(0).ecx, view);

  // Debug bits hand the set-up to the (silent) debug print, one line per bit.
  clear_calls();
  // 0xC3 sets bits 0, 1, 6 and 7, one for each of the four debug lines.
  st8(view + ScreenViewParams::kDebugFlags, 0xC3);
  EXPECT_EQ(call_this(ScreenObject_SetUpView, kObj, kSurface, 0.75f), 8);
  ASSERT_EQ(print.count(), 4u);
  const uint32_t formats[] = {guest_data::TextDebugCentreFormat, guest_data::TextDebugSizeFormat,
                              guest_data::TextDebugTargetFormat, guest_data::TextDebugEyeFormat};
  // The view is argument 0 and the format argument 1; the loop also fixes the order of the lines.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(print.call(i).args[1], formats[i]);
}

}  // namespace own_surface_test
