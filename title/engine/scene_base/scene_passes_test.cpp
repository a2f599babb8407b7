/*
 * Runs the scene object and node routines on objects laid out in guest memory and checks whom they
 * call, in what order and with which arguments and flags. The fixture points a shared vtable at
 * recording stubs and replaces the engine helpers too, so a pass over the attachments shows up as
 * a log of slot numbers and helper names. A test sets up the object, links attachments where it
 * needs them, and invokes the routine through call_this or call_std, whose result is the number of
 * argument bytes the callee popped. It then reads EAX, the stubs' records and the changed memory.
 * Clearing a stub's records keeps its behaviour, and later cases rely on that.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace scene_passes_test {

constexpr uint32_t kObject = 0x500000;
constexpr uint32_t kVtable = 0x5F0000;   // the attachments' and linked objects' table
constexpr uint32_t kSlots = 0x4C0100;    // slot n at kSlots + 0x10 n (outside the image)
constexpr uint32_t kLinkA = 0x570000;
constexpr uint32_t kLinkB = 0x570100;
constexpr uint32_t kOther = 0x571000;
constexpr uint32_t kOtherLink = 0x571400;
constexpr uint32_t kView = 0x572000;
constexpr uint32_t kQuery = 0x573000;
constexpr uint32_t kMatrix = 0x574000;
constexpr uint32_t kParams = 0x574100;
constexpr uint32_t kChangeBits = 0x83;   // what the world update adds to the change word

class ScenePassesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_floats(guest_data::FloatOne, {1.0f});
    // Vtable word n holds the address of slot n's stub: word 3, at kVtable + 12, holds kSlots +
    // 0x30, so a virtual call through it lands in slot_[3] and is logged as "slot 3".
    for (uint32_t n = 0; n < 20; ++n) {
      st32(kVtable + 4 * n, kSlots + 0x10 * n);
      slot_[n] = &fake(kSlots + 0x10 * n, "slot " + std::to_string(n));
    }
    // The pops value is the number of argument bytes a stub removes on return: 4 for one word, 12
    // for three, 16 for four. It has to match what the tested code pushes, or the caller's stack
    // pointer ends up wrong after the call.
    for (uint32_t n : {0u, 10u, 11u}) slot_[n]->pops(4);
    slot_[5]->pops(12);
    slot_[9]->pops(8);
    slot_[12]->pops(16);
    for (uint32_t n : {14u, 15u, 16u, 18u}) slot_[n]->pops(12);
    put_object(kObject, kVtable);
    // Reproduces the two effects that callers depend on. The change bits are ORed into the word
    // behind the second argument, so bits already there survive, and EAX returns the address of
    // the world matrix, which attachments are expected to receive as kObject + 136.
    world_ = &fake(guest_addr::SceneNode_ApplyLocalTransform, "SceneNode_ApplyLocalTransform")
                  .pops(8)
                  .does([](GuestContext& g, const FakeCall& k) {
                    st32(k.args[1], ld32(k.args[1]) | kChangeBits);
                    g.g_eax = g.g_ecx + SceneNode::kWorld;
                  });
    remove_ = &fake(guest_addr::List_Remove, "List_Remove").pops(4);
    bounds_ = &fake(guest_addr::SceneNode_UpdateBounds, "SceneNode_UpdateBounds").pops(4);
    // This stub and the one for SceneNode_BuildLocalMatrix write nothing, so a box passes through
    // them unchanged and the tests can compare its values and its address before and after.
    transform_ = &fake(guest_addr::Aabb_Transform, "Aabb_Transform").pops(4);
    local_ = &fake(guest_addr::SceneNode_BuildLocalMatrix, "SceneNode_BuildLocalMatrix").pops(4);
  }
  // Attachment i at 0x510000 + 0x100 i with the given flags, linked in order under kObject.
  static uint32_t item(int i) { return 0x510000 + 0x100 * static_cast<uint32_t>(i); }
  // Builds a doubly linked list whose links hold the item's address plus 4, with 0 at both ends,
  // while the owner field holds the plain object address. For two flags, item 0 gets next 0x510104
  // and item 1 gets prev 0x510004. An empty vector sets head and tail to 0. Calling it again
  // replaces the list, so each case can start from fresh flags.
  void attach(std::vector<uint16_t> flags) {
    int n = static_cast<int>(flags.size());
    for (int i = 0; i < n; ++i) {
      put_object(item(i), kVtable);
      st32(item(i) + TreeNode::kPrev, i == 0 ? 0 : item(i - 1) + 4);
      st32(item(i) + TreeNode::kNext, i + 1 == n ? 0 : item(i + 1) + 4);
      st32(item(i) + TreeNode::kOwner, kObject);
      st16(item(i) + TreeNode::kFlags, flags[i]);
    }
    st32(kObject + SceneObject::kAttachHead, n == 0 ? 0 : item(0) + 4);
    st32(kObject + SceneObject::kAttachTail, n == 0 ? 0 : item(n - 1) + 4);
  }
  // The objects (ECX) that slot n was called on, in order.
  std::vector<uint32_t> called(uint32_t n) const {
    // The slots are called with the receiver in ECX, so the recorded ECX identifies the attachment
    // or link.
    std::vector<uint32_t> who;
    for (const FakeCall& k : slot_[n]->calls()) who.push_back(k.ecx);
    return who;
  }
  FakeGuestFunction* slot_[20] = {};
  FakeGuestFunction* world_ = nullptr;
  FakeGuestFunction* remove_ = nullptr;
  FakeGuestFunction* bounds_ = nullptr;
  FakeGuestFunction* transform_ = nullptr;
  FakeGuestFunction* local_ = nullptr;
};

// Flag 2 gates the whole update, and flag 8 is cleared whether or not it runs. With a link
// present, its slot 3 comes before the attachments, and flag 4 adds a call of the link's slot 4
// after them.
TEST_F(ScenePassesTest, UpdateCallsTheLinkAroundTheAttachmentsAndClearsNew) {
  struct Case {
    uint16_t flags;
    bool link;
    std::vector<std::string> calls;
  };
  // The first "slot 4" in a row and the bounds call belong to the single attachment; the trailing
  // "slot 4" in the 0x0E row belongs to the link, as it vanishes when there is none. 0x0D has 8
  // and 4 but not 2, so nothing is called, yet the word still becomes 0x05.
  for (const Case& k : std::vector<Case>{
           {0x0A, true, {"slot 3", "slot 4", "SceneNode_UpdateBounds"}},
           {0x0E, true, {"slot 3", "slot 4", "SceneNode_UpdateBounds", "slot 4"}},
           {0x0E, false, {"slot 4", "SceneNode_UpdateBounds"}},
           {0x0D, true, {}}}) {
    attach({0x02});
    put_object(kLinkA, kVtable);
    st32(kObject + SceneObject::kLinkA, k.link ? kLinkA : 0);
    st16(kObject + TreeNode::kFlags, k.flags);
    clear_calls();
    for (auto* s : slot_) s->clear();
    EXPECT_EQ(call_this(SceneObject_Update, kObject), 0);
    EXPECT_EQ(call_log(), k.calls) << k.flags << " " << k.link;
    EXPECT_EQ(ld16(kObject + TreeNode::kFlags), k.flags & ~8) << k.flags;
    if (k.link && (k.flags & 2) != 0) {
      EXPECT_EQ(slot_[3]->call(0).ecx, kLinkA);
    }
  }
}

TEST_F(ScenePassesTest, UpdateAttachmentsDeletesMarkedOnesAndRefreshesTheOthers) {
  // One item per outcome: 0x0A is updated and loses flag 8; 0x12 has the delete mark 0x10 and is
  // updated, then removed; 0x92 adds 0x80, which keeps it in the list despite the mark; 0x10 lacks
  // flag 2 and is removed without its slot 4 being called.
  attach({0x0A, 0x12, 0x92, 0x10});
  // Deleted attachments lose their links when they go; the walk must have the next one already.
  slot_[0]->does([](GuestContext& g, const FakeCall&) { st32(g.g_ecx + TreeNode::kNext, 0); });
  EXPECT_EQ(call_this(SceneObject_UpdateAttachments, kObject), 0);
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"slot 4", "SceneNode_UpdateBounds",          // item 0
                                      "slot 4", "List_Remove", "slot 0",           // item 1
                                      "slot 4", "SceneNode_UpdateBounds",          // item 2
                                      "List_Remove", "slot 0"}));                  // item 3
  EXPECT_EQ(called(4), (std::vector<uint32_t>{item(0), item(1), item(2)}));
  EXPECT_EQ(called(0), (std::vector<uint32_t>{item(1), item(3)}));
  EXPECT_EQ(ld16(item(0) + TreeNode::kFlags), 0x02u);
  // The list is addressed by its place inside the owner and the entry by its link address, item +
  // 4, whereas slot 0 is called on the item itself.
  EXPECT_EQ(remove_->call(0).ecx, kObject + 316);
  EXPECT_EQ(remove_->call(0).args[0], item(1) + 4);
  EXPECT_EQ(slot_[0]->call(0).args[0], 1u);
  EXPECT_EQ(bounds_->call(0).ecx, item(0));
  EXPECT_EQ(bounds_->call(0).args[0], 0u);
}

TEST_F(ScenePassesTest, DrawRootFillsTheDefaultRecordOnceAndStartsAtSlot9) {
  const uint32_t r = guest_data::DefaultRenderParams;
  // The fill pattern exposes partial writes: of the words at +28 and +40 only the low 16 bits may
  // change, giving 0xEEEE7FFF and 0xEEEE0000, and the word at +44 must stay as it was.
  for (uint32_t k = 0; k < 12; ++k) st32(r + 4 * k, 0xEEEEEEEEu);
  // Bit 0 of the guard records that the record has been filled. Starting from 0x40 shows that the
  // other bits are kept, since the expected result is 0x41.
  st32(guest_data::DefaultRenderParamsGuard, 0x40);
  st8(kObject + SceneNode::kTransformFlags, 0x13);
  std::vector<float> matrix_seen;
  // The matrix is copied during the call because its storage need not outlive the draw; reading it
  // afterwards could show other data.
  slot_[9]->does([&](GuestContext&, const FakeCall& k) { matrix_seen = floats_at(k.args[0], 16); });
  EXPECT_EQ(call_this(SceneObject_DrawRoot, kObject), 0);
  EXPECT_EQ(ld32(guest_data::DefaultRenderParamsGuard), 0x41u);
  EXPECT_EQ(ld32(guest_data::VisitMode), 1u);
  EXPECT_EQ(floats_at(r, 4), (std::vector<float>{1, 1, 1, 1}));
  struct Word {
    uint32_t off, value;
  };
  for (const Word& w : std::vector<Word>{{16, 0}, {20, 0}, {24, 0}, {28, 0xEEEE7FFFu}, {32, 0},
                                         {36, 0}, {40, 0xEEEE0000u}, {44, 0xEEEEEEEEu}}) {
    EXPECT_EQ(ld32(r + w.off), w.value) << "+" << w.off;
  }
  ASSERT_EQ(slot_[9]->count(), 1u);
  EXPECT_EQ(slot_[9]->call(0).ecx, kObject);
  EXPECT_EQ(slot_[9]->call(0).args[1], r);
  EXPECT_EQ(matrix_seen, (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  // Starting the pass sets 0x20 in the transform flags and keeps the rest: 0x13 becomes 0x33.
  EXPECT_EQ(ld8(kObject + SceneNode::kTransformFlags), 0x33u);
  // The altered word has to survive a second draw, because guard bit 0 is now set and the fill is
  // skipped.
  st32(r + 16, 5);
  call_this(SceneObject_DrawRoot, kObject);
  EXPECT_EQ(ld32(r + 16), 5u) << "filled once";
}

TEST_F(ScenePassesTest, DrawCombinesTheParamsAndOrsTheActiveAttachmentsAnswers) {
  auto& combine = fake(guest_addr::RenderParams_Combine, "RenderParams_Combine");
  // Flag 1 marks an attachment as active, so item 1 with 0x02 is passed over. Items 0 and 2 answer
  // 4 and 1, and the draw returns 4 | 1 = 5.
  attach({0x01, 0x02, 0x03});
  slot_[5]->does([](GuestContext& g, const FakeCall&) { g.g_eax = g.g_ecx == item(0) ? 4 : 1; });
  st32(guest_data::VisitMode, 1);
  st16(kObject + TreeNode::kFlags, 0x01);
  EXPECT_EQ(call_this(SceneObject_Draw, kObject, kMatrix, kParams), 8);
  EXPECT_EQ(c.g_eax, 5u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"SceneNode_ApplyLocalTransform",
                                                  "RenderParams_Combine", "slot 5", "slot 5"}));
  EXPECT_EQ(world_->call(0).args[0], kMatrix);
  // The object's own parameters at +76 are combined with the incoming ones into a separate record,
  // and that record is what the attachments receive.
  EXPECT_EQ(combine.call(0).args[1], kObject + 76);
  EXPECT_EQ(combine.call(0).args[2], kParams);
  EXPECT_EQ(called(5), (std::vector<uint32_t>{item(0), item(2)}));
  for (const FakeCall& k : slot_[5]->calls()) {
    EXPECT_EQ(k.args[0], kObject + 136);
    EXPECT_EQ(k.args[1], combine.call(0).args[0]) << "the combined record";
    EXPECT_EQ(k.args[2], kChangeBits);
  }
  // World updates switched off: the change word stays 0.
  st32(guest_data::VisitMode, 0);
  slot_[5]->clear();
  call_this(SceneObject_Draw, kObject, kMatrix, kParams);
  // The count is still 1 from the first draw, as world_ was not cleared, so the second draw made
  // no update.
  EXPECT_EQ(world_->count(), 1u);
  EXPECT_EQ(slot_[5]->call(0).args[2], 0u);
}

TEST_F(ScenePassesTest, DrawOfAnInactiveObjectStillUpdatesItsWorldMatrix) {
  attach({0x01});
  st32(guest_data::VisitMode, 1);
  st16(kObject + TreeNode::kFlags, 0x02);
  // EAX is preset to a nonzero value so that the 0 below must come from the function. Item 0 is
  // active, but it is not visited because its owner is not.
  c.g_eax = 7;
  call_this(SceneObject_Draw, kObject, kMatrix, kParams);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), std::vector<std::string>{"SceneNode_ApplyLocalTransform"});
}

TEST_F(ScenePassesTest, NodeDrawUpdatesThroughItsOwnFlagsArgument) {
  struct Case {
    uint16_t flags;
    uint32_t visit;
    size_t updates;
  };
  // The update needs both flag 1 on the node and visit mode 1. This differs from SceneObject_Draw,
  // which updates the world matrix of an inactive object as well.
  for (const Case& k : std::vector<Case>{{1, 1, 1}, {0, 1, 0}, {1, 2, 0}}) {
    world_->clear();
    world_->does([](GuestContext& g, const FakeCall& call) {
      EXPECT_EQ(ld32(call.args[1]), 0x40u) << "the incoming flags are the start value";
      // A nonzero EAX left by the helper must not leak out as the draw's answer, which is 0 in all
      // three cases.
      g.g_eax = 99;
    });
    st16(kObject + TreeNode::kFlags, k.flags);
    st32(guest_data::VisitMode, k.visit);
    EXPECT_EQ(call_this(SceneNode_Draw, kObject, kMatrix, kParams, 0x40u), 12);
    EXPECT_EQ(c.g_eax, 0u);
    ASSERT_EQ(world_->count(), k.updates);
    if (k.updates != 0) {
      EXPECT_EQ(world_->call(0).args[0], kMatrix);
      // From the stub's ESP, 12 bytes cover its return address and two arguments. Another 12 cover
      // the draw's return address, matrix and params, which leads to its third argument. The
      // helper thus edits the caller's flags in place.
      EXPECT_EQ(world_->call(0).args[1], world_->call(0).esp + 12 + 12) << "the flags slot";
    }
  }
}

TEST_F(ScenePassesTest, BroadcastSlot5AnyOrsTheActiveItemsFromTheFirst) {
  EXPECT_EQ(call_std(ItemList_BroadcastSlot5Any, 1u, 2u, 3u, 0u), 0) << "cdecl";
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_TRUE(call_log().empty());
  // Only bit 0 decides: 0x101 counts as active and 0x00 does not. The answers 2 and 8 are ORed to
  // 10. The walk starts from the item address itself, not from its link address.
  attach({0x01, 0x00, 0x101});
  slot_[5]->does([](GuestContext& g, const FakeCall&) { g.g_eax = g.g_ecx == item(0) ? 2 : 8; });
  // cdecl: the kit's call_std pops nothing for a callee that pops nothing.
  call_std(ItemList_BroadcastSlot5Any, 1u, 2u, 3u, item(0));
  EXPECT_EQ(c.g_eax, 10u);
  EXPECT_EQ(called(5), (std::vector<uint32_t>{item(0), item(2)}));
  EXPECT_EQ(slot_[5]->call(1).args[0], 1u);
  EXPECT_EQ(slot_[5]->call(1).args[1], 2u);
  EXPECT_EQ(slot_[5]->call(1).args[2], 3u);
}

TEST_F(ScenePassesTest, PropagationsUpdateTheWorldThenCallTheirSlot) {
  struct Case {
    GuestFn fn;
    uint32_t slot;
  };
  for (const Case& k : std::vector<Case>{{SceneObject_PropagateSlot18, 18},
                                         {SceneObject_PropagateSlot15, 15},
                                         {SceneObject_PropagateSlot14, 14}}) {
    attach({});
    world_->clear();
    EXPECT_EQ(call_this(k.fn, kObject, kMatrix, 0xBu), 8);
    EXPECT_EQ(world_->count(), 0u) << "no attachments: the world matrix is left alone";
    // Flags of 0 still get the call, so these propagations, unlike the slot 5 broadcast, do not
    // look at the active bit.
    attach({0, 0});
    EXPECT_EQ(call_this(k.fn, kObject, kMatrix, 0xBu), 8);
    EXPECT_EQ(world_->call(0).args[0], kMatrix);
    ASSERT_EQ(called(k.slot), (std::vector<uint32_t>{item(0), item(1)})) << k.slot;
    EXPECT_EQ(slot_[k.slot]->call(1).args[0], kObject + 136);
    EXPECT_EQ(slot_[k.slot]->call(1).args[1], 0xBu);
    EXPECT_EQ(slot_[k.slot]->call(1).args[2], kChangeBits);
    slot_[k.slot]->clear();
  }
}

TEST_F(ScenePassesTest, CulledSlot18IsSkippedByTheLinkFlags) {
  put_object(kLinkB, kVtable);
  struct Case {
    bool other_link;
    uint8_t other_flags;
    uint32_t view_flags;
    bool own_link;
    uint8_t own_flags;
    bool runs;
  };
  // The object's own link flag 0x08 blocks the pass, as rows 6 and 7 show by differing only in
  // that bit. Flag 0x10 depends on the view word: it blocks when 0x800 is set (row 3) and lets the
  // pass run when it is clear (row 5). Without an own link the pass runs in the last row, but a
  // missing link on the other object stops it.
  for (const Case& k : std::vector<Case>{{false, 0, 0, false, 0, false},
                                         {true, 0x02, 0, false, 0, false},
                                         {true, 0xFD, 0x800, true, 0x10, false},
                                         {true, 0, 0, true, 0x08, false},
                                         {true, 0, 0, true, 0x10, true},
                                         {true, 0, 0x800, true, 0xEF, false},
                                         {true, 0, 0x800, true, 0xE7, true},
                                         {true, 0, 0x800, false, 0, true}}) {
    attach({0});
    world_->clear();
    st32(kOther + SceneObject::kLinkB, k.other_link ? kOtherLink : 0);
    st8(kOtherLink + 8, k.other_flags);
    st32(kView + 320, k.view_flags);
    st32(kObject + SceneObject::kLinkB, k.own_link ? kLinkB : 0);
    st8(kLinkB + 8, k.own_flags);
    EXPECT_EQ(call_this(SceneObject_PropagateCulledSlot18, kObject, kMatrix, kOther, kView), 12);
    // With one attachment present, the world update happens exactly when the link checks let the
    // pass through, so its count tells whether the pass ran.
    EXPECT_EQ(world_->count(), k.runs ? 1u : 0u)
        << k.other_link << int{k.other_flags} << k.view_flags << k.own_link << int{k.own_flags};
  }
}

TEST_F(ScenePassesTest, CulledSlot18CallsOnlyAttachmentsWhoseBoxHoldsTheViewPoint) {
  st32(kOther + SceneObject::kLinkB, kOtherLink);
  attach({0, 0, 0});
  st8(item(0) + SceneNode::kState, 0xFD);  // box never computed: always called
  // State bit 2 says that the box may be used for culling. 0xFD above sets every other bit, which
  // shows that only this one is looked at.
  st8(item(1) + SceneNode::kState, 0x02);
  st8(item(2) + SceneNode::kState, 0x02);
  for (int i = 0; i < 3; ++i) st8(item(i) + SceneNode::kWorldValid, 1);
  put_floats(item(1) + SceneNode::kBox, {1, 2, 3, 4, 5, 6, 7, 8});
  put_floats(kView + 40, {0.25f});
  std::vector<float> carried;
  transform_->does([&](GuestContext& g, const FakeCall& k) {
    carried = floats_at(g.g_ecx, 8);
    EXPECT_EQ(k.args[0], kObject + 136) << "carried by the world matrix";
  });
  // Item 1 passes, item 2 fails.
  int tests = 0;
  auto& contains = fake(guest_addr::Aabb_ContainsPoint, "Aabb_ContainsPoint")
                       .pops(8)
                       .does([&](GuestContext& g, const FakeCall&) { g.set_al(tests++ == 0 ? 1 : 0); });
  EXPECT_EQ(call_this(SceneObject_PropagateCulledSlot18, kObject, kMatrix, kOther, kView), 12);
  EXPECT_EQ(called(18), (std::vector<uint32_t>{item(0), item(1)}));
  // Each transform call overwrites the capture, so it ends with item 2's box. The helper works in
  // place, hence it must be given a copy and not the attachment's stored box.
  EXPECT_EQ(carried, floats_at(item(2) + SceneNode::kBox, 8));
  // Two tests for three attachments, because item 0 has no usable box and goes straight to its
  // slot.
  ASSERT_EQ(contains.count(), 2u);
  EXPECT_EQ(contains.call(0).args[0], kView + 24);
  EXPECT_EQ(contains.call(0).arg_f32(1), 0.25f);
  EXPECT_EQ(contains.call(0).ecx, transform_->call(0).ecx) << "the carried copy is tested";
  EXPECT_EQ(ld8(item(1) + SceneNode::kWorldValid), 1u);
  EXPECT_EQ(ld8(item(2) + SceneNode::kWorldValid), 0u) << "culled: rebuilt when next reached";
  EXPECT_EQ(slot_[18]->call(1).args[0], kObject + 136);
  EXPECT_EQ(slot_[18]->call(1).args[1], kView);
  EXPECT_EQ(slot_[18]->call(1).args[2], kChangeBits);
}

TEST_F(ScenePassesTest, CulledSlot16TestsTheSegmentAndStopsWhenTheQueryAsks) {
  // The transform stub leaves boxes unchanged, so the segment stub can recognise item 1 by the
  // bits of its minimum x and report a miss for it alone.
  auto& segment = fake(guest_addr::Aabb_IntersectsSegment, "Aabb_IntersectsSegment")
                      .pops(8)
                      .does([](GuestContext& g, const FakeCall&) {
                        g.set_al(ld32(g.g_ecx) == 0x3F800000u ? 0 : 1);  // min x 1: misses
                      });
  // All bits are set beforehand so that AL = 0 on the empty list has to be written by the
  // function.
  c.g_eax = 0xFFFFFFFFu;
  EXPECT_EQ(call_this(SceneObject_PropagateCulledSlot16, kObject, kMatrix, kQuery), 8);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(world_->count(), 0u) << "no attachments";
  struct Case {
    uint8_t stop_enabled;
    uint8_t stop;
    std::vector<uint32_t> called;
    uint8_t al;
  };
  // The walk ends early only if byte 193 enables it and byte 192 becomes nonzero after a call: the
  // first row stops at item 0 and returns 7. If either is 0, the walk goes on to the end and AL is
  // 0. Item 1 is missing from both longer lists because the segment misses its box.
  for (const Case& k : std::vector<Case>{{1, 7, {item(0)}, 7},
                                         {0, 7, {item(0), item(2), item(3)}, 0},
                                         {1, 0, {item(0), item(2), item(3)}, 0}}) {
    attach({0, 0, 0, 0});
    st8(item(1) + SceneNode::kState, 2);
    put_floats(item(1) + SceneNode::kBox, {1, 0, 0, 0, 2, 2, 2, 0});
    st8(item(2) + SceneNode::kState, 2);
    put_floats(item(2) + SceneNode::kBox, {-1, 0, 0, 0, 2, 2, 2, 0});
    st8(kQuery + 193, k.stop_enabled);
    st8(kQuery + 192, 0);
    slot_[16]->clear();
    slot_[16]->does([&](GuestContext&, const FakeCall&) { st8(kQuery + 192, k.stop); });
    segment.clear();
    EXPECT_EQ(call_this(SceneObject_PropagateCulledSlot16, kObject, kMatrix, kQuery), 8);
    EXPECT_EQ(called(16), k.called) << int{k.stop_enabled} << int{k.stop};
    EXPECT_EQ(c.al(), k.al);
  }
  EXPECT_EQ(segment.call(0).args[0], kQuery + 32);
  EXPECT_EQ(segment.call(0).args[1], kQuery + 48);
  EXPECT_EQ(ld8(item(1) + SceneNode::kWorldValid), 0u);
  EXPECT_EQ(slot_[16]->call(2).args[1], kQuery);
  EXPECT_EQ(slot_[16]->call(2).args[2], kChangeBits);
}

TEST_F(ScenePassesTest, QueryCarriesTheFirstFoundTransformIntoTheParentSpace) {
  auto& apply = fake(guest_addr::TransformRecord_ApplyMatrix, "TransformRecord_ApplyMatrix").pops(4);
  attach({0, 0, 0});
  // The first nonzero answer ends the search: item 1 returns 6 and item 2 is never asked.
  slot_[12]->does([](GuestContext& g, const FakeCall& k) {
    EXPECT_EQ(ld32(k.args[3]), 0x5150u) << "the out argument's own slot";
    g.g_eax = g.g_ecx == item(1) ? 6 : 0;
  });
  constexpr uint32_t kRecord = 0x575000;
  EXPECT_EQ(call_this(SceneObject_QueryAttachments, kObject, 0xAu, kRecord, 3u, 0x5150u), 16);
  EXPECT_EQ(c.g_eax, 6u);
  EXPECT_EQ(called(12), (std::vector<uint32_t>{item(0), item(1)}));
  EXPECT_EQ(slot_[12]->call(0).args[0], 0xAu);
  EXPECT_EQ(slot_[12]->call(0).args[1], kRecord);
  EXPECT_EQ(slot_[12]->call(0).args[2], 3u);
  ASSERT_EQ(local_->count(), 1u);
  EXPECT_EQ(local_->call(0).ecx, kObject);
  EXPECT_EQ(apply.call(0).ecx, kRecord);
  // The matrix built for the parent is the one applied to the record, so both helpers must be
  // given the same address.
  EXPECT_EQ(apply.call(0).args[0], local_->call(0).args[0]);
  EXPECT_EQ(call_log().back(), "TransformRecord_ApplyMatrix");
  // Flags bit 2: the answer without touching the record.
  clear_calls();
  call_this(SceneObject_QueryAttachments, kObject, 0xAu, kRecord, 4u, 0x5150u);
  EXPECT_EQ(c.g_eax, 6u);
  EXPECT_EQ(local_->count(), 0u);
  EXPECT_EQ(apply.count(), 0u);
  // Nobody answers.
  slot_[12]->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  call_this(SceneObject_QueryAttachments, kObject, 0xAu, kRecord, 0u, 0x5150u);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(ScenePassesTest, AttachmentBoundsUnitesTheCarriedBoxes) {
  constexpr uint32_t kBox = 0x576000;
  put_floats(guest_data::EmptyBoxMinimum, {1e30f});
  put_floats(guest_data::EmptyBoxMaximum, {-1e30f});
  auto& unite = fake(guest_addr::BoundingBox_Union, "BoundingBox_Union").pops(4);
  std::vector<float> start;
  // Only the first union sees the box in its starting state, so the capture is taken once per
  // case. The start is an inverted box, minimum 1e30 and maximum -1e30, which lets the first real
  // box replace both corners.
  unite.does([&](GuestContext& g, const FakeCall&) {
    if (start.empty()) start = floats_at(g.g_ecx, 8);
  });
  // No attachments: a zero box, AL = 0.
  put_floats(kBox, {1, 1, 1, 1, 1, 1, 1, 1});
  c.g_eax = 0xAAAAAAAAu;
  EXPECT_EQ(call_this(SceneObject_AttachmentBounds, kObject, kBox, 0u), 8);
  EXPECT_EQ(c.g_eax & 0xFF, 0u);
  EXPECT_EQ(floats_at(kBox, 8), std::vector<float>(8, 0.0f));
  attach({0, 0});
  put_floats(item(1) + SceneNode::kBox, {1, 2, 3, 4, 5, 6, 7, 8});
  struct Case {
    uint32_t flags;
    std::vector<std::string> calls;
  };
  const std::vector<std::string> per_item = {"SceneNode_BuildLocalMatrix", "Aabb_Transform",
                                             "BoundingBox_Union"};
  // After the two attachments, flags 0 carries the united box through the object's own local
  // matrix as well; flag 2 leaves that step out, so the box stays in the object's space.
  for (const Case& k : std::vector<Case>{{0, {"SceneNode_BuildLocalMatrix", "Aabb_Transform"}},
                                         {2, {}}}) {
    clear_calls();
    start.clear();
    EXPECT_EQ(call_this(SceneObject_AttachmentBounds, kObject, kBox, k.flags), 8);
    EXPECT_EQ(c.g_eax & 0xFF, 1u);
    std::vector<std::string> expected = per_item;
    expected.insert(expected.end(), per_item.begin(), per_item.end());
    expected.insert(expected.end(), k.calls.begin(), k.calls.end());
    EXPECT_EQ(call_log(), expected) << k.flags;
    EXPECT_EQ(start, (std::vector<float>{1e30f, 1e30f, 1e30f, 0, -1e30f, -1e30f, -1e30f, 0}));
    EXPECT_EQ(local_->call(1).ecx, item(1));
    // The box handed to the transform equals the attachment's stored one but is united from that
    // working address, so each attachment is first carried by its own local matrix and then merged
    // into the output box.
    EXPECT_EQ(floats_at(transform_->call(1).ecx, 8), floats_at(item(1) + SceneNode::kBox, 8));
    EXPECT_EQ(transform_->call(1).args[0], local_->call(1).args[0]);
    EXPECT_EQ(unite.call(1).ecx, kBox);
    EXPECT_EQ(unite.call(1).args[0], transform_->call(1).ecx);
    if (k.flags == 0) {
      EXPECT_EQ(local_->call(2).ecx, kObject);
      EXPECT_EQ(transform_->call(2).ecx, kBox);
    }
    local_->clear();
    transform_->clear();
    unite.clear();
  }
  // The same union is accumulated directly in the object's own box at +44 instead of a caller's
  // buffer.
  call_this(SceneObject_SetBoundsFromAttachments, kObject, 2u);
  EXPECT_EQ(unite.call(0).ecx, kObject + 44);
}

}  // namespace scene_passes_test
