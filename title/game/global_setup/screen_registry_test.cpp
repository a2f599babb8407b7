/*
 * Exercises the screen registry and the small object entries beside it, with the routines they
 * call replaced by fakes that log their names, arguments and return addresses. Registration is
 * checked through the three parallel arrays in guest memory, and toggling through the order of the
 * logged calls. The fakes must remove the same number of argument bytes as the routines they stand
 * for, or the stack would be off after the call. A logged return address tells a plain call from a
 * tail jump: after a jump the callee sees the address that its caller's caller pushed.
 */
#include "title/game/global_setup/screen_registry.h"

#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/global_setup/object_tree.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_scene_setters.h"

namespace screen_registry_test {

constexpr uint32_t kScreen = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kSlots = 0x601000;
constexpr uint32_t kObj = 0x510000;

class ScreenRegistryTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Slot n of the table leads to kSlots + 16 * n, so a virtual call through slot 4 lands on
    // 0x601040, where the toggle test puts its Close fake.
    for (uint32_t n = 0; n < 8; ++n) st32(kVtable + 4 * n, kSlots + 16 * n);
    put_object(kScreen, kVtable);
  }
  // The entry removes its three arguments, 12 bytes, whether it stores or refuses; the index stays
  // in EAX for the caller to check.
  void add(uint32_t object, uint32_t word, uint32_t flags) {
    EXPECT_EQ(call_this(ScreenRegistry_Add, guest_data::ScreenRegistry, object, word, flags), 12);
  }
};

TEST_F(ScreenRegistryTest, AddAnswersSuccessiveIndicesAndRefusesAnEleventh) {
  for (uint32_t n = 0; n < 10; ++n) {
    // Registration only stores the object's address and never reads through it, so made-up
    // addresses serve to tell the entries apart.
    add(kScreen + n, n, n * 2);
    EXPECT_EQ(c.g_eax, n);
  }
  // Objects, words and flags lie at +0, +40 and +80, ten words each, so the last flag word is at
  // +116 and the registry ends at +120.
  EXPECT_EQ(ld32(guest_data::ScreenRegistry + 4 * 9), kScreen + 9);
  EXPECT_EQ(ld32(guest_data::ScreenRegistry + 40 + 4 * 9), 9u);
  EXPECT_EQ(ld32(guest_data::ScreenRegistry + 80 + 4 * 9), 18u);
  // An eleventh entry's flags would go to 80 + 4 * 10 = 120, so this marker shows whether the
  // refusal stored anything there.
  st32(guest_data::ScreenRegistry + 120, 0x5A5A5A5A);  // the word behind the registry
  add(kObj, 1, 1);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(guest_data::ScreenRegistryCount), 10u);
  EXPECT_EQ(ld32(guest_data::ScreenRegistry + 120), 0x5A5A5A5Au);
}

// The flag bits are 1 for the transition, 2 for the pause and 4 for the game state's flag 2; calls
// holds the expected log in order.
struct ToggleCase {
  uint32_t flags;
  bool open;
  std::vector<std::string> calls;
};

TEST_F(ScreenRegistryTest, ToggleOpensOrClosesWithTheFlagActionsInOrder) {
  // With the flags 7 the opening actions run before the screen is added. Closing starts with the
  // screen itself and then goes through the flags from 4 down to 1.
  const ToggleCase cases[] = {
      {7, true, {"BeginUnload", "Pause", "ClearFlag2", "AddChild"}},
      {7, false, {"Close", "SetFlag2", "Resume", "BeginTransition"}},
      {2, true, {"Pause", "AddChild"}},
      {0, false, {"Close"}},
  };
  // The closing transition looks up its area through this index: 4 * 3 = 12 is the offset of the
  // word that holds 0x520000.
  st32(guest_data::GameProgressAreaIndex, 3);
  st32(guest_data::SmallObjectRegistry + 12, 0x520000);
  for (const ToggleCase& k : cases) {
    clear_calls();
    fake(guest_addr::GameState_BeginUnload, "BeginUnload");
    fake(guest_addr::GameState_Pause, "Pause").pops(4);
    fake(guest_addr::GameState_ClearFlag2, "ClearFlag2").pops(4);
    auto& add_child = fake(guest_addr::TaskNode_AddChild, "AddChild").pops(8);
    auto& close = fake(kSlots + 16 * 4, "Close").pops(4);
    fake(guest_addr::GameState_SetFlag2, "SetFlag2").pops(4);
    fake(guest_addr::GameState_Resume, "Resume").pops(4);
    auto& transition = fake(guest_addr::GameState_BeginTransition, "BeginTransition").pops(8);
    // The entry is written straight into place 2 without a registration. That is enough, because
    // toggling tests the index against the ten places and the object against zero, not the count
    // of entries.
    st32(guest_data::ScreenRegistry + 4 * 2, kScreen);
    st32(guest_data::ScreenRegistry + 80 + 4 * 2, k.flags);
    // Opening needs both the initial state and a second state word that isn't zero; otherwise the
    // toggle closes the screen.
    st32(kScreen + TaskNode::kState, k.open ? 4 : 3);
    st32(kScreen + TaskNode::kState2, k.open ? 1 : 0);
    // 0x00F00002 & 0xFF0FFFFF = 2, so the handle names place 2.
    EXPECT_EQ(call_std(ScreenRegistry_Toggle, 0x00F00002u), 4);  // bits 20..23 are ignored
    EXPECT_EQ(call_log(), k.calls) << k.flags << k.open;
    if (k.open) {
      EXPECT_EQ(add_child.calls()[0].ecx, guest_data::FrontEndRoot);
      EXPECT_EQ(add_child.calls()[0].args[0], kScreen);
      EXPECT_EQ(add_child.calls()[0].args[1], 0x10u);
    } else {
      EXPECT_EQ(close.calls()[0].args[0], 0u);
    }
    if (!transition.calls().empty()) {
      EXPECT_EQ(transition.calls()[0].args[0], 0x520000u);
      EXPECT_EQ(transition.calls()[0].args[1], 0u);
    }
  }
}

TEST_F(ScreenRegistryTest, ToggleOfAnEmptyOrUnknownEntryDoesNothing) {
  // Handle 5 is a place that holds no object, and 10 is the first index beyond the places. The
  // refused handle 0xFFFFFFFF becomes 0xFF0FFFFF under the mask and is still out of range, so a
  // caller may pass it on unchecked.
  for (uint32_t handle : {5u, 0xFFFFFFFFu, 10u}) {
    EXPECT_EQ(call_std(ScreenRegistry_Toggle, handle), 4);
  }
  EXPECT_TRUE(call_log().empty());
}

TEST_F(ScreenRegistryTest, Object2f0400SettersAndDestructors) {
  EXPECT_EQ(call_this(Object2f0400_SetPair, kObj, 0x11u, 0x22u), 8);
  EXPECT_EQ(ld32(kObj + 1196), 0x11u);
  EXPECT_EQ(ld32(kObj + 1200), 0x22u);
  EXPECT_EQ(ld8(kObj + 1204), 1u);
  // A 32-bit store at +1206 would put the argument's upper half, 0xABCD, over this marker.
  st16(kObj + 1208, 0x7777);
  EXPECT_EQ(call_this(Object2f0400_SetWord1206, kObj, 0xABCD1234u), 4);
  EXPECT_EQ(ld16(kObj + 1206), 0x1234u);
  EXPECT_EQ(ld16(kObj + 1208), 0x7777u);
  EXPECT_EQ(call_this(Object2f0400_ClearWord1206, kObj), 0);
  EXPECT_EQ(ld16(kObj + 1206), 0u);

  auto& view = fake(guest_addr::Item33993c_dtor, "ViewDtor");
  auto& host = fake(guest_addr::ArrayHost_dtor, "HostDtor");
  // The screen view at +1008 goes before the host it is part of, and the memory is freed only when
  // bit 0 of the flags is set. The class's own vtable is back in place by then.
  expect_deleting_dtor(
      Object2f0400_DeletingDtor, guest_addr::MemFree, kObj, [&](uint32_t, uint32_t flags) {
        std::vector<std::string> expect = {"ViewDtor", "HostDtor"};
        if (flags & 1) expect.push_back("MemFree");
        EXPECT_EQ(call_log(), expect);
        EXPECT_EQ(view.calls()[0].ecx, kObj + 1008);
        EXPECT_EQ(host.calls()[0].ecx, kObj);
        EXPECT_EQ(ld32(kObj), guest_data::Object2f0400_vtable);
      });
  clear_calls();
  EXPECT_EQ(call_this(Object2f0400_DtorJump, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"ViewDtor", "HostDtor"}));  // no MemFree
}

TEST_F(ScreenRegistryTest, FloatPairSetterTracesOnlyWhenAsked) {
  constexpr uint32_t kPair = 0x530000;
  put_floats(kPair, {1.5f, -2.0f});
  auto& print = fake(guest_addr::Debug_Printf, "Debug_Printf");
  for (uint8_t flags : {0x00, 0x40}) {
    // Cleared in each pass so that the count covers one call; after the loop only the traced call
    // of the second pass is left to inspect.
    print.clear();
    st8(kObj + 100, flags);
    EXPECT_EQ(call_this(Item_SetFloatPair104, kObj, kPair), 4);
    EXPECT_EQ(floats_at(kObj + 104, 2), (std::vector<float>{1.5f, -2.0f}));
    ASSERT_EQ(print.calls().size(), flags != 0 ? 1u : 0u);
  }
  const FakeCall& k = print.calls()[0];
  EXPECT_EQ(k.args[0], kObj);
  EXPECT_EQ(k.args[1], guest_data::TextDebugCentreFormat);
  double a, b;
  // The floats are passed as doubles, two stack words each with the low word first. 1.5 arrives as
  // 0 and 0x3FF80000, which join to 0x3FF8000000000000.
  uint64_t wa = k.args[2] | (static_cast<uint64_t>(k.args[3]) << 32);
  uint64_t wb = k.args[4] | (static_cast<uint64_t>(k.args[5]) << 32);
  std::memcpy(&a, &wa, 8);
  std::memcpy(&b, &wb, 8);
  EXPECT_EQ(a, 1.5);
  EXPECT_EQ(b, -2.0);
}

TEST_F(ScreenRegistryTest, SmallEntries) {
  st32(kObj, 9);
  EXPECT_EQ(call_this(WordHandle_ctor, kObj), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(ld32(kObj), 0u);

  // (x, y, code, scale, anchor mode, texture parameter), removed by the glyph drawing.
  auto& glyph = fake(guest_addr::ScreenObject_DrawGlyph, "DrawGlyph").pops(24);
  uint32_t code = 0;
  // Keeps the glyph code as the drawing routine received it, since the entry changes that argument
  // on the stack before it jumps.
  glyph.does([&](GuestContext&, const FakeCall& k) { code = k.args[2]; });
  EXPECT_EQ(call_this(ScreenObject_DrawGlyphByte, kObj, 1u, 2u, 0xABCD12F0u, 1.0f, 4u, 5u), 24);
  EXPECT_EQ(code, 0xABCD00F0u);  // the byte widened to 16 bits, the upper half kept
  // The test's own return address shows that the entry jumped with the caller's frame and
  // arguments in place.
  EXPECT_EQ(glyph.calls()[0].ret, kTestReturn);
  EXPECT_EQ(glyph.calls()[0].args[5], 5u);
  EXPECT_EQ(call_this(ScreenObject_DrawGlyphJump, kObj, 1u, 2u, 0xABCD12F0u, 1.0f, 4u, 5u), 24);
  EXPECT_EQ(code, 0xABCD12F0u);
  // Nothing at the glyph drawing: both entries still remove its six words.
  map(guest_addr::ScreenObject_DrawGlyph, nullptr);
  EXPECT_EQ(call_this(ScreenObject_DrawGlyphByte, kObj, 1u, 2u, 0xABCD12F0u, 1.0f, 4u, 5u), 24);
  EXPECT_EQ(call_this(ScreenObject_DrawGlyphJump, kObj, 1u, 2u, 0xABCD12F0u, 1.0f, 4u, 5u), 24);

  auto& release = fake(guest_addr::ResourceHandle_Release, "Release");
  EXPECT_EQ(call_this(ResourceHandle_ReleaseJump, kObj), 0);
  // The release is reached by a jump as well, so it returns directly to the test.
  EXPECT_EQ(release.calls()[0].ret, kTestReturn);
}

TEST_F(ScreenRegistryTest, TitleMenuPageOverTheInspectorPage) {
  auto& base = fake(guest_addr::InspectorPageB_ctor, "BaseCtor");
  EXPECT_EQ(call_this(TitleMenuPage_ctor, kObj), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(base.calls()[0].ecx, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::TitleMenuPage_vtable);
  auto& dtor = fake(guest_addr::InspectorPageB_dtor, "BaseDtor");
  expect_deleting_dtor(TitleMenuPage_DeletingDtor, guest_addr::MemFree, kObj,
                       [&](uint32_t, uint32_t) {
                         EXPECT_EQ(dtor.calls()[0].ecx, kObj);
                         // The page's destructor is only a jump, so the base destructor sees the
                         // return address of call site 1 in the deleting destructor.
                         EXPECT_EQ(dtor.calls()[0].ret, guest_addr::TitleMenuPage_DeletingDtor + 1);
                       });
}

}  // namespace screen_registry_test
