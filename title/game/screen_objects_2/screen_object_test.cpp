/*
 * Tests the base screen object's functions one at a time on hand-built objects in guest memory.
 * The engine calls they make are replaced by fakes that record their arguments and order, and some
 * fakes write rectangles or colours back or sample the object in the middle of a call. Each test
 * sets the flags, links and tables it needs, makes the call, then checks memory, eax and the
 * popped argument bytes that the call helpers return. The parent-list helper is shared by the
 * release and notify tests.
 */
#include <cmath>
#include <limits>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/screen_objects_2/screen_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_2.h"

void ScreenObject_Create();
void ScreenObjectA_Create();
void ScreenBase_Destruct();
void ScreenObject_Release();
void ScreenObject_Update();
void ScreenObject_AdvanceRamp();
void ScreenObject_Refresh();
void ScreenObject_GetRect();
void ScreenObject_NotifyParent();
void ScreenObject_LinkLayoutToParent();

namespace screen_object_test {

// The objects sit at least 0x1000 bytes apart, more than the larger screen size of 728, so a write
// to one cannot land in its neighbour.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kParent = 0x501000;
constexpr uint32_t kSib1 = 0x502000;
constexpr uint32_t kSib3 = 0x503000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kSurface = 0x520000;
constexpr uint32_t kSurfaceVtable = 0x521000;
constexpr uint32_t kTarget = 0x530000;
constexpr uint32_t kOut = 0x540000;

class ScreenObjectTest : public GuestTest {};

// Three objects linked, in order, into the parent's screen-child list.
void link_three(uint32_t a, uint32_t b, uint32_t d, uint32_t parent) {
  uint32_t head = parent + ScreenRecord::kChildList;
  const uint32_t objs[] = {a, b, d};
  for (int i = 0; i < 3; ++i) {
    uint32_t node = objs[i] + ScreenRecord::kSiblingLink;
    // Links hold the address of the link block inside the next or previous object, not the address
    // of the object itself; the owner word written below leads back to the object.
    st32(node + ScreenListLink::kNext, i < 2 ? objs[i + 1] + ScreenRecord::kSiblingLink : 0u);
    st32(node + ScreenListLink::kPrev, i > 0 ? objs[i - 1] + ScreenRecord::kSiblingLink : 0u);
    st32(node + ScreenListLink::kList, head);
    st32(node + ScreenListLink::kNodeOwner, objs[i]);
  }
  st32(head + ScreenListLink::kFirst, a + ScreenRecord::kSiblingLink);
  st32(head + ScreenListLink::kLast, d + ScreenRecord::kSiblingLink);
  st32(head + ScreenListLink::kCount, 3);
  // The parent is reached in two hops: the list head points at the parent's self-reference word,
  // and that word holds the parent's address. The notify test breaks these words one by one.
  st32(parent + ScreenRecord::kSelfRef, parent);
  st32(head + ScreenListLink::kHeadOwnerRef, parent + ScreenRecord::kSelfRef);
}

TEST_F(ScreenObjectTest, CreatorsAllocateTheirSizeAndConstructOrAnswerZero) {
  struct Case {
    GuestFn fn;
    uint32_t size;
    uint32_t ctor;
  };
  const Case cases[] = {{ScreenObject_Create, 348, guest_addr::ScreenObject_ctor},
                        {ScreenObjectA_Create, 728, guest_addr::ScreenObjectA_ctor}};
  for (const Case& k : cases) {
    // The first pass makes the allocation fail, so the constructor must not run and eax must be 0.
    // The second hands out kObj, which must reach the constructor in ecx.
    for (uint32_t mem : {0u, kObj}) {
      auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(mem);
      auto& ctor = fake(k.ctor, "ctor").returns(kObj);
      EXPECT_EQ(call_std(k.fn), 0);
      ASSERT_EQ(alloc.count(), 1u);
      EXPECT_EQ(alloc.call(0).args[0], k.size);
      EXPECT_EQ(alloc.call(0).args[1], 0u);
      EXPECT_EQ(ctor.count(), mem == 0 ? 0u : 1u);
      if (mem != 0) {
        EXPECT_EQ(ctor.call(0).ecx, kObj);
      }
      EXPECT_EQ(c.g_eax, mem);
    }
  }
}

TEST_F(ScreenObjectTest, DestructDeletesTheOwnSurfaceUnderTheScreenTable) {
  // The one-entry table puts the fake destructor in slot 0, the slot the surface must be deleted
  // through.
  put_vtable(kSurfaceVtable, {0x600000});
  put_object(kSurface, kSurfaceVtable);
  // This start value is neither of the tables the destructor stores, so both later checks depend
  // on real writes.
  st32(kObj, kVtable);
  st32(kObj + ScreenRecord::kOwnSurface, kSurface);
  uint32_t table_seen = 0;
  auto& dtor = fake(0x600000, "surface dtor").pops(4).does([&](GuestContext&, const FakeCall&) {
    // Sampled during the surface's deletion, because by the time the call returns the word has
    // been overwritten with the TaskNode table.
    table_seen = ld32(kObj);
  });
  EXPECT_EQ(call_this(ScreenBase_Destruct, kObj), 0);
  ASSERT_EQ(dtor.count(), 1u);
  EXPECT_EQ(dtor.call(0).ecx, kSurface);
  EXPECT_EQ(dtor.call(0).args[0], 1u);
  EXPECT_EQ(table_seen, guest_data::ScreenObject_vtable);
  EXPECT_EQ(ld32(kObj + ScreenRecord::kOwnSurface), 0u);
  EXPECT_EQ(ld32(kObj), guest_data::TaskNode_vtable);

  // Without a surface nothing is called.
  dtor.clear();
  // The first run cleared the surface word, so the same object now serves as the case with no
  // surface.
  EXPECT_EQ(call_this(ScreenBase_Destruct, kObj), 0);
  EXPECT_EQ(dtor.count(), 0u);
  EXPECT_EQ(ld32(kObj), guest_data::TaskNode_vtable);
}

TEST_F(ScreenObjectTest, ReleaseEndsMembershipsInOrderAndRelinksTheSiblings) {
  // The object under test is the middle of three, so both neighbours need relinking while the
  // list's first and last must stay put.
  link_three(kSib1, kObj, kSib3, kParent);
  st32(kObj + ScreenRecord::kScreenFlags, ScreenRecord::kOwnSurfaceAttached);
  fake(guest_addr::ScreenObject_DetachSurface, "DetachSurface");
  fake(guest_addr::TaskNode_DetachFromOwner, "DetachFromOwner");
  fake(guest_addr::TaskNode_DestroyChildren, "DestroyChildren");
  fake(guest_addr::TaskNode_ReleaseAsset, "ReleaseAsset").does(
      [&](GuestContext&, const FakeCall&) {
        // The list is left before the asset goes.
        EXPECT_EQ(ld32(kObj + ScreenRecord::kSiblingList), 0u);
      });
  EXPECT_EQ(call_this(ScreenObject_Release, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"DetachSurface", "DetachFromOwner",
                                                  "DestroyChildren", "ReleaseAsset"}));
  uint32_t head = kParent + ScreenRecord::kChildList;
  EXPECT_EQ(ld32(head + ScreenListLink::kFirst), kSib1 + ScreenRecord::kSiblingLink);
  EXPECT_EQ(ld32(head + ScreenListLink::kLast), kSib3 + ScreenRecord::kSiblingLink);
  EXPECT_EQ(ld32(head + ScreenListLink::kCount), 2u);
  EXPECT_EQ(ld32(kSib1 + ScreenRecord::kSiblingNext), kSib3 + ScreenRecord::kSiblingLink);
  EXPECT_EQ(ld32(kSib3 + ScreenRecord::kSiblingPrev), kSib1 + ScreenRecord::kSiblingLink);
  EXPECT_EQ(ld32(kObj + ScreenRecord::kSiblingNext), 0u);
  EXPECT_EQ(ld32(kObj + ScreenRecord::kSiblingPrev), 0u);
  // The link's owner word is outside the three that are cleared and must still name the object.
  EXPECT_EQ(ld32(kObj + ScreenRecord::kSiblingOwner), kObj);
}

TEST_F(ScreenObjectTest, ReleasingTheOnlyChildEmptiesTheListAndSkipsTheSurface) {
  uint32_t head = kParent + ScreenRecord::kChildList;
  // Only the list word is set; next and prev are left at zero, which is what an only child has.
  st32(kObj + ScreenRecord::kSiblingList, head);
  st32(head + ScreenListLink::kFirst, kObj + ScreenRecord::kSiblingLink);
  st32(head + ScreenListLink::kLast, kObj + ScreenRecord::kSiblingLink);
  st32(head + ScreenListLink::kCount, 1);
  auto& detach = fake(guest_addr::ScreenObject_DetachSurface);
  fake(guest_addr::TaskNode_DetachFromOwner);
  fake(guest_addr::TaskNode_DestroyChildren);
  fake(guest_addr::TaskNode_ReleaseAsset);
  EXPECT_EQ(call_this(ScreenObject_Release, kObj), 0);
  EXPECT_EQ(detach.count(), 0u);
  EXPECT_EQ(ld32(head + ScreenListLink::kFirst), 0u);
  EXPECT_EQ(ld32(head + ScreenListLink::kLast), 0u);
  EXPECT_EQ(ld32(head + ScreenListLink::kCount), 0u);

  // An object in no list releases without touching any list.
  EXPECT_EQ(call_this(ScreenObject_Release, kObj), 0);
  // A second decrement would have wrapped the count from 0 to 0xFFFFFFFF.
  EXPECT_EQ(ld32(head + ScreenListLink::kCount), 0u);
}

TEST_F(ScreenObjectTest, UpdateStepsTheMorphAndSizesAnAttachedSurface) {
  struct Case {
    uint32_t flags;
    uint32_t surface;
    bool applies;
  };
  // 0x10 is the attached-surface flag. The surface is sized only when both the flag and the
  // pointer are present, and the other two rows take away one of them each.
  const Case cases[] = {{0x10, kSurface, true}, {0x10, 0, false}, {0, kSurface, false}};
  for (const Case& k : cases) {
    st32(kObj + ScreenRecord::kScreenFlags, k.flags);
    st32(kObj + ScreenRecord::kOwnSurface, k.surface);
    auto& update = fake(guest_addr::TaskNode_Update22950, "Update").returns(1);
    auto& morph = fake(guest_addr::ScreenLayout_StepMorph, "StepMorph").returns(5);
    auto& apply = fake(guest_addr::ScreenLayout_ApplyToConsole, "Apply").pops(4).returns(6);
    EXPECT_EQ(call_this(ScreenObject_Update, kObj), 0);
    EXPECT_EQ(update.count(), 1u);
    ASSERT_EQ(morph.count(), 1u);
    EXPECT_EQ(morph.call(0).ecx, kObj + ScreenRecord::kLayout);
    ASSERT_EQ(apply.count(), k.applies ? 1u : 0u);
    if (k.applies) {
      EXPECT_EQ(apply.call(0).ecx, kObj + ScreenRecord::kLayout);
      EXPECT_EQ(apply.call(0).args[0], kSurface);
    }
    // The fakes return 1, 5 and 6, so a 1 here can only be the base update's answer, kept across
    // the later calls.
    EXPECT_EQ(c.g_eax, 1u);
  }
}

TEST_F(ScreenObjectTest, AdvanceRampSetsTheFadeRateFromTheFlag) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    uint32_t flags;
    float old_rate;
    float new_rate;
    bool counter_kept;
  };
  // 0x02 is the rising flag. For each direction the rows cover a rate going the opposite way, one
  // already going the right way, and zero; the counter survives only in the second. The NaN rows
  // keep it too, since neither <= nor >= holds for NaN, yet the rate is still replaced.
  const Case cases[] = {
      {0x02, -1.0f, 2.0f, false}, {0x02, 0.5f, 2.0f, true}, {0x02, 0.0f, 2.0f, false},
      {0x00, 0.5f, -2.0f, false}, {0x00, -0.5f, -2.0f, true}, {0x00, 0.0f, -2.0f, false},
      {0x02, nan, 2.0f, true},    {0x00, nan, -2.0f, true},
  };
  stf32(guest_data::FloatZero, 0.0f);
  for (const Case& k : cases) {
    st32(kObj + ScreenRecord::kScreenFlags, k.flags);
    stf32(kObj + ScreenRecord::kFadeRate, k.old_rate);
    stf32(kObj + ScreenRecord::kFadeSpeed, 2.0f);
    st32(kObj + ScreenRecord::kFadeCounter, 9);
    float rate_seen = 0;
    auto& ramp = fake(guest_addr::Ramp_Advance, "Ramp").does([&](GuestContext&, const FakeCall& f) {
      // Sampled only on the fade ramp's call, to prove that the new rate was stored before the
      // ramp ran and not after.
      if (f.ecx == kObj + ScreenRecord::kFade) rate_seen = ldf32(kObj + ScreenRecord::kFadeRate);
    });
    // The function ends by jumping here, so this fake supplies the 0 found in eax.
    fake(guest_addr::RegisteredObject_DefaultFalse, "False").returns(0);
    EXPECT_EQ(call_this(ScreenObject_AdvanceRamp, kObj), 0);
    ASSERT_EQ(ramp.count(), 2u);
    EXPECT_EQ(ramp.call(0).ecx, kObj + ScreenRecord::kTint);
    EXPECT_EQ(ramp.call(1).ecx, kObj + ScreenRecord::kFade);
    EXPECT_EQ(rate_seen, k.new_rate);
    EXPECT_EQ(ld32(kObj + ScreenRecord::kFadeCounter), k.counter_kept ? 9u : 0u)
        << k.flags << " " << k.old_rate;
    EXPECT_EQ(c.g_eax, 0u);
  }
}

TEST_F(ScreenObjectTest, RefreshDrawsBackgroundFrameAndContentsAsFlagged) {
  struct Case {
    uint32_t flags;
    int32_t state;
    std::vector<std::string> log;
  };
  // 0x04 asks for the background, 0x10 marks an attached surface and 0x80 asks for the frame;
  // state 3 is the one that draws contents. In the second row 0x14 has both background and
  // surface, so the fill is suppressed and only the contents remain. The third row has state 4, so
  // it ends after the frame.
  const Case cases[] = {
      {0x04, 3, {"PixelRect", "Modulate", "Fill", "Slot22"}},
      {0x14, 3, {"Slot22"}},
      {0x84, 4, {"PixelRect", "Modulate", "Fill", "Rect192", "Frame"}},
      {0x80, 3, {"Rect192", "Frame", "Slot22"}},
      {0x00, 4, {}},
  };
  // The table needs 23 entries for slot 22 to exist. The other slots share a different address, so
  // a call through the wrong slot cannot be logged as Slot22.
  std::vector<uint32_t> slots(23, 0x600000);
  slots[22] = 0x600220;
  put_vtable(kVtable, {});
  for (uint32_t i = 0; i < slots.size(); ++i) st32(kVtable + 4 * i, slots[i]);
  for (const Case& k : cases) {
    // Without this, the log compared below would still hold the calls of earlier rows.
    clear_calls();
    put_object(kObj, kVtable);
    st32(kObj + ScreenRecord::kScreenFlags, k.flags);
    st32(kObj + ScreenRecord::kState, static_cast<uint32_t>(k.state));
    st32(kObj + ScreenRecord::kColour, 0x80402010u);
    uint32_t rect_addr = 0;
    fake(guest_addr::ScreenLayout_GetPixelRect, "PixelRect").pops(4).does(
        [&](GuestContext&, const FakeCall& f) {
          rect_addr = f.args[0];
          put_words(f.args[0], {1, 2, 3, 4});
        });
    auto& modulate = fake(guest_addr::TintRamp_ModulateColour, "Modulate").pops(8).does(
        [&](GuestContext& g, const FakeCall& f) {
          // Differs from the object's own colour of 0x80402010, so the fill check can tell the
          // modulated colour from the raw one.
          st32(f.args[0], 0x11223344u);
          g.g_eax = f.args[0];
        });
    auto& fill = fake(guest_addr::ScreenObject_FillRect, "Fill").pops(8);
    fake(guest_addr::ScreenObject_GetRect192, "Rect192").pops(4).does(
        [&](GuestContext&, const FakeCall& f) { put_words(f.args[0], {5, 6, 7, 8}); });
    auto& frame = fake(guest_addr::ScreenObject_DrawFrame, "Frame").pops(32);
    auto& slot22 = fake(0x600220, "Slot22").pops(4);
    EXPECT_EQ(call_this(ScreenObject_Refresh, kObj, kTarget), 4);
    EXPECT_EQ(call_log(), k.log) << k.flags;
    EXPECT_EQ(c.g_eax, 0u);
    if (fill.count() == 1) {
      EXPECT_EQ(modulate.call(0).ecx, kObj + ScreenRecord::kTint);
      EXPECT_EQ(modulate.call(0).args[1], 0x80402010u);
      EXPECT_EQ(fill.call(0).ecx, kTarget);
      EXPECT_EQ(fill.call(0).args[0], rect_addr);
      EXPECT_EQ(fill.call(0).args[1], 0x11223344u);
    }
    if (frame.count() == 1) {
      // The rectangle from GetRect192 is passed as four separate words, followed by the two fixed
      // frame words, the frame colour and a final 0: eight words, matching the 32 bytes the fake
      // pops.
      const uint32_t want[] = {5, 6, 7, 8, 1, 0, 0x80808080u, 0};
      EXPECT_EQ(frame.call(0).ecx, kTarget);
      for (int i = 0; i < 8; ++i) EXPECT_EQ(frame.call(0).args[i], want[i]) << i;
    }
    if (slot22.count() == 1) {
      EXPECT_EQ(slot22.call(0).ecx, kObj);
      EXPECT_EQ(slot22.call(0).args[0], kTarget);
    }
  }
}

TEST_F(ScreenObjectTest, GetRectZeroesThePositionOnAnOwnSurface) {
  // With the surface flag clear the layout's position 10, 20 passes through; with it set both
  // become 0. The size stays 300 by 400 either way.
  for (uint32_t flags : {0u, 0x10u}) {
    st32(kObj + ScreenRecord::kScreenFlags, flags);
    auto& px = fake(guest_addr::ScreenLayout_GetPixelRect).pops(4).does(
        [&](GuestContext&, const FakeCall& f) { put_words(f.args[0], {10, 20, 300, 400}); });
    EXPECT_EQ(call_this(ScreenObject_GetRect, kObj, kOut), 4);
    EXPECT_EQ(px.call(0).ecx, kObj + ScreenRecord::kLayout);
    EXPECT_EQ(c.g_eax, kOut);
    EXPECT_EQ(ld32(kOut + ViewRect::kX), flags ? 0u : 10u);
    EXPECT_EQ(ld32(kOut + ViewRect::kY), flags ? 0u : 20u);
    EXPECT_EQ(ld32(kOut + ViewRect::kWidth), 300u);
    EXPECT_EQ(ld32(kOut + ViewRect::kHeight), 400u);
  }
}

TEST_F(ScreenObjectTest, NotifyParentPassesItselfAsTheSender) {
  link_three(kSib1, kObj, kSib3, kParent);
  std::vector<uint32_t> slots(31, 0x600000);
  for (uint32_t i = 0; i < slots.size(); ++i) st32(kVtable + 4 * i, slots[i]);
  // The notification has to arrive through slot 30; the rest of the table leads to another
  // address.
  st32(kVtable + 4 * 30, 0x600300);
  put_object(kParent, kVtable);
  auto& notify = fake(0x600300, "Slot30").pops(24).returns(0x55);
  // 0x999 stands in the sender's place and must not reach the parent, which has to see kObj there
  // instead.
  EXPECT_EQ(call_this(ScreenObject_NotifyParent, kObj, 0x999u, 2u, 3u, 4u, 5u, 6u), 24);
  ASSERT_EQ(notify.count(), 1u);
  EXPECT_EQ(notify.call(0).ecx, kParent);
  const uint32_t want[] = {kObj, 2, 3, 4, 5, 6};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(notify.call(0).args[i], want[i]);
  EXPECT_EQ(c.g_eax, 0x55u);

  // Each missing link answers 0 without a call.
  const uint32_t breaks[] = {kObj + ScreenRecord::kSiblingList,
                             kParent + ScreenRecord::kChildOwnerRef,
                             kParent + ScreenRecord::kSelfRef};
  for (uint32_t word : breaks) {
    // The links are rebuilt on each pass so that only the one word broken below is missing;
    // otherwise an earlier break could account for the 0.
    link_three(kSib1, kObj, kSib3, kParent);
    st32(word, 0);
    notify.clear();
    // A stale non-zero value, so the 0 checked below must have been written by the function
    // itself.
    c.g_eax = 0x1234;
    EXPECT_EQ(call_this(ScreenObject_NotifyParent, kObj, 1u, 2u, 3u, 4u, 5u, 6u), 24);
    EXPECT_EQ(notify.count(), 0u);
    EXPECT_EQ(c.g_eax, 0u);
  }
}

TEST_F(ScreenObjectTest, LinkLayoutToParentPointsTheChosenBoxAtTheParentsBox) {
  for (uint32_t index : {0u, 1u}) {
    uint32_t box = kObj + ScreenRecord::kLayout + index * ScreenBox::kSize;
    // Two flags are already set, so the expected 0x07 shows that 0x04 was added without losing
    // them.
    st32(box + ScreenBox::kFlags, 0x03);
    EXPECT_EQ(call_this(ScreenObject_LinkLayoutToParent, kObj, kParent, index), 8);
    EXPECT_EQ(ld32(box + ScreenBox::kParent),
              kParent + ScreenRecord::kLayout + index * ScreenBox::kSize);
    EXPECT_EQ(ld32(box + ScreenBox::kFlags), 0x07u);
  }
  // Confirms that index 1 in the loop above is the fit layout's box, directly after the main one.
  EXPECT_EQ(ScreenRecord::kFitLayout, ScreenRecord::kLayout + ScreenBox::kSize);
}

}  // namespace screen_object_test
