/*
 * Checks the effect host node's guest functions against fake callees, by answer, guest memory and
 * order of calls. The first fixture fakes the release, spawn and find functions of the effect list
 * and places a small effect object with a virtual table in guest memory; tests change
 * attach_answer_ and find_answer_ to steer those fakes. The second fixture builds on it with fakes
 * for the transform, parameter combination, effect draw and child broadcast, and gives the list a
 * non-zero head so that Draw searches it. The numbers that call_this returns, such as 12 for three
 * arguments, check the stack bytes each function pops.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/vector_maths/effect_host_node.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace effect_host_node_test {

constexpr uint32_t kNode = 0x500000;
constexpr uint32_t kEffect = 0x510000;
constexpr uint32_t kEffectVtable = 0x511000;
constexpr uint32_t kEffectDrawFn = 0x120100;
constexpr uint32_t kMatrix = 0x520000;
constexpr uint32_t kParams = 0x520100;
constexpr uint32_t kList = kNode + EffectHostNode::kEffectList;

class EffectHostNodeTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    release_all_ = &fake(guest_addr::EffectList_ReleaseAll, "EffectList_ReleaseAll");
    // The label is what call_log() shows, so the order checks below look for EffectList_AttachById
    // although the faked symbol is EffectList_Spawn. It pops 16 bytes for the node, ID, key and
    // extra; the list travels in ECX.
    attach_ = &fake(guest_addr::EffectList_Spawn, "EffectList_AttachById")
                   .pops(16)
                   .does([this](GuestContext& g, const FakeCall&) { g.g_eax = attach_answer_; });
    find_ = &fake(guest_addr::ItemList_FindByClass, "ItemList_FindByClass")
                 .pops(4)
                 .does([this](GuestContext& g, const FakeCall& k) {
                   EXPECT_EQ(k.args[0], guest_data::DefaultNode_TypeDescriptor);
                   // The answer is read when the fake runs, so a test can change find_answer_
                   // after SetUp, with 0 standing for a list that holds no effect object.
                   g.g_eax = find_answer_;
                 });
    // Draw calls slot 2 of the effect, so only the third entry needs a function.
    put_vtable(kEffectVtable, {0, 0, kEffectDrawFn});
    put_object(kEffect, kEffectVtable);
  }
  FakeGuestFunction* release_all_ = nullptr;
  FakeGuestFunction* attach_ = nullptr;
  FakeGuestFunction* find_ = nullptr;
  uint32_t attach_answer_ = kEffect;
  uint32_t find_answer_ = kEffect;
};

TEST_F(EffectHostNodeTest, TypeQueries) {
  call_this(EffectHostNode_GetClass, kNode);
  EXPECT_EQ(c.g_eax, guest_data::EffectHostNode_ClassDescriptor);
  call_this(EffectHostNode_GetTypeRecord, kNode);
  EXPECT_EQ(c.g_eax, guest_data::EffectHostNode_TypeRecord);
  call_this(EffectHostNode_GetSize, kNode);
  EXPECT_EQ(c.g_eax, 272u);
}

TEST_F(EffectHostNodeTest, SetEffectAttachesAndClearsTheSuspendedByte) {
  st32(kList, 0x530004);  // items in the list, but no ID yet: nothing is released
  // 479 is the suspended byte, set here so that the later zero can only come from SetEffect.
  st8(kEffect + 479, 1);
  st8(kNode + EffectHostNode::kDrawn, 1);
  EXPECT_EQ(call_this(EffectHostNode_SetEffect, kNode, 0x1000005u, 9u, 3u), 12);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(release_all_->count(), 0u);
  ASSERT_EQ(attach_->count(), 1u);
  EXPECT_EQ(attach_->call(0).ecx, kList);
  EXPECT_EQ(attach_->call(0).args[0], kNode);
  EXPECT_EQ(attach_->call(0).args[1], 0x1000005u);
  EXPECT_EQ(attach_->call(0).args[2], 9u);
  EXPECT_EQ(attach_->call(0).args[3], 3u);
  EXPECT_EQ(ld8(kEffect + 479), 0);
  EXPECT_EQ(ld32(kNode + EffectHostNode::kEffectId), 0x1000005u);
  EXPECT_EQ(ld32(kNode + EffectHostNode::kEffectKey), 9u);
  EXPECT_EQ(ld32(kNode + SceneNode::kId36), 0xFFFFFFFFu);
  EXPECT_EQ(ld8(kNode + EffectHostNode::kDrawn), 0);
}

TEST_F(EffectHostNodeTest, SameEffectAgainAnswersOneWithoutAnyCall) {
  // The three words land at offsets 28, 32 and 36: the ID, the key and the word at kId36. The 0x55
  // there and the drawn byte show that the early answer leaves the node's state alone.
  put_words(kNode + EffectHostNode::kEffectId, {7, 8, 0x55});
  st8(kNode + EffectHostNode::kDrawn, 1);
  call_this(EffectHostNode_SetEffect, kNode, 7u, 8u, 0u);
  EXPECT_EQ(c.al(), 1);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld32(kNode + SceneNode::kId36), 0x55u);
  EXPECT_EQ(ld8(kNode + EffectHostNode::kDrawn), 1);
}

TEST_F(EffectHostNodeTest, DifferentEffectReleasesTheListFirstAndFailureStillStores) {
  put_words(kNode + EffectHostNode::kEffectId, {7, 8});
  attach_answer_ = 0;
  // The ID stays 7 and just the key changes from 8 to 9, which is enough to count as a different
  // effect.
  call_this(EffectHostNode_SetEffectDefault, kNode, 7u, 9u);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"EffectList_ReleaseAll", "EffectList_AttachById"}));
  EXPECT_EQ(release_all_->call(0).ecx, kList);
  EXPECT_EQ(attach_->call(0).args[3], 0u) << "the default extra";
  // The new key is stored before the spawn call, so it remains even when that call answers 0.
  EXPECT_EQ(ld32(kNode + EffectHostNode::kEffectKey), 9u);
  EXPECT_EQ(ld32(kNode + SceneNode::kId36), 0xFFFFFFFFu);
}

TEST_F(EffectHostNodeTest, SetEffectEnabledReachesTheEffectObjectOnly) {
  call_this(EffectHostNode_SetEffectEnabled, kNode, 0u);
  EXPECT_EQ(find_->count(), 0u) << "empty list";
  st32(kList, 0x530004);
  st8(kEffect + 468, 1);
  // The flag is cut to its low byte: 0x100 becomes 0, so the enabled byte goes from 1 to 0.
  EXPECT_EQ(call_this(EffectHostNode_SetEffectEnabled, kNode, 0x100u), 4);
  EXPECT_EQ(ld8(kEffect + 468), 0);
  // With no effect object found, the flag of 1 must not be written anywhere, and the byte keeps
  // its 0.
  find_answer_ = 0;
  call_this(EffectHostNode_SetEffectEnabled, kNode, 1u);
  EXPECT_EQ(ld8(kEffect + 468), 0);
}

TEST_F(EffectHostNodeTest, ConstructionCreationAndDestruction) {
  auto& base = fake(guest_addr::RateNode_ctor, "RateNode_ctor");
  // The fake captures block by reference, so setting it to 0 further down makes the next
  // allocation fail.
  uint32_t block = 0x540000;
  auto& alloc =
      fake(guest_addr::MemAlloc, "MemAlloc").does([&](GuestContext& g, const FakeCall& k) {
        EXPECT_EQ(k.args[0], 272u);
        EXPECT_EQ(k.args[1], 0u);
        g.g_eax = block;
      });
  // Non-zero words in the list head and tail prove that the constructor clears them itself.
  put_words(kNode + EffectHostNode::kEffectList, {5, 5});
  call_this(EffectHostNode_ctor, kNode);
  EXPECT_EQ(c.g_eax, kNode);
  EXPECT_EQ(ld32(kNode), guest_data::EffectHostNode_vtable);
  EXPECT_EQ(ld32(kNode + EffectHostNode::kEffectList), 0u);
  EXPECT_EQ(ld32(kNode + EffectHostNode::kEffectList + 4), 0u);
  EXPECT_EQ(ld32(kNode + SceneNode::kId36), 0xFFFFFFFFu);
  call_std(EffectHostNode_Create);
  EXPECT_EQ(c.g_eax, block);
  EXPECT_EQ(ld32(block), guest_data::EffectHostNode_vtable);
  EXPECT_EQ(base.count(), 2u);
  block = 0;
  call_std(EffectHostNode_Create);
  EXPECT_EQ(c.g_eax, 0u);
  // Still 2, one from the constructor and one from the first Create: a failed allocation must not
  // reach the base constructor.
  EXPECT_EQ(base.count(), 2u);
  EXPECT_EQ(alloc.count(), 2u);

  clear_calls();
  fake(guest_addr::EffectList_ReleaseIfAny, "EffectList_ReleaseIfAny");
  fake(guest_addr::RateNode_dtor, "RateNode_dtor");
  expect_deleting_dtor(
      EffectHostNode_DeletingDtor, guest_addr::MemFree, kNode, [&](uint32_t, uint32_t flags) {
        std::vector<std::string> expect = {"EffectList_ReleaseIfAny", "RateNode_dtor"};
        // Bit 0 of the flags asks for the memory to be freed, which must come after both
        // destructor calls.
        if (flags & 1) expect.push_back("MemFree");
        EXPECT_EQ(call_log(), expect);
      });
}

TEST_F(EffectHostNodeTest, ReleaseEffectObjectsByClass) {
  auto& rel = fake(guest_addr::EffectList_ReleaseClass, "EffectList_ReleaseByClass").pops(4);
  EXPECT_EQ(call_this(EffectHostNode_ReleaseEffectObjects, kNode), 0);
  EXPECT_EQ(rel.call(0).ecx, kList);
  EXPECT_EQ(rel.call(0).args[0], guest_data::DefaultNode_TypeDescriptor);
}

// ---------------------------------------------------------------------------------------------
// Draw
// ---------------------------------------------------------------------------------------------

class EffectHostNodeDrawTest : public EffectHostNodeTest {
 protected:
  // The base SetUp goes first because these tests also rely on its find fake and on the effect's
  // virtual table.
  void SetUp() override {
    EffectHostNodeTest::SetUp();
    // The transform marks the world matrix for recomputation in the flags word through the slot.
    local_ = &fake(guest_addr::SceneNode_ApplyLocalTransform, "ApplyLocalTransform")
                  .pops(8)
                  .does([this](GuestContext&, const FakeCall& k) {
                    flags_seen_ = ld32(k.args[1]);
                    // The slot holds 0xE7 on entry and 0x1E7 afterwards, which lets the tests tell
                    // whether the children get the old or the updated word.
                    st32(k.args[1], flags_seen_ | 0x100);
                  });
    combine_ = &fake(guest_addr::RenderParams_Combine, "RenderParams_Combine");
    effect_draw_ = &fake(kEffectDrawFn, "effect draw").pops(4);
    children_ =
        &fake(guest_addr::ItemList_BroadcastSlot5Any, "BroadcastSlot5Any")
             .does([this](GuestContext& g, const FakeCall&) { g.g_eax = children_answer_; });
    st32(kList, 0x530004);
  }
  uint32_t draw() {
    EXPECT_EQ(call_this(EffectHostNode_Draw, kNode, kMatrix, kParams, 0xE7u), 12);
    return c.g_eax;
  }
  FakeGuestFunction* local_ = nullptr;
  FakeGuestFunction* combine_ = nullptr;
  FakeGuestFunction* effect_draw_ = nullptr;
  FakeGuestFunction* children_ = nullptr;
  uint32_t children_answer_ = 0;
  uint32_t flags_seen_ = 0;
};

TEST_F(EffectHostNodeDrawTest, DrawsTheEffectWithCombinedParamsThenTheChildren) {
  st8(guest_data::VisitMode, 3);
  // Child links point 4 bytes into the child, so 0x560004 must reach the broadcast as 0x560000.
  st32(kNode + EffectHostNode::kFirstChild, 0x560004);
  EXPECT_EQ(draw(), 1u);
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"ApplyLocalTransform", "ItemList_FindByClass",
                                      "RenderParams_Combine", "effect draw", "BroadcastSlot5Any"}));
  EXPECT_EQ(local_->call(0).args[0], kMatrix);
  EXPECT_EQ(flags_seen_, 0xE7u) << "the address of the flags argument";
  // The combined record is a temporary on the guest stack with no fixed address, so the test
  // checks that the effect's draw gets the same address that the combination wrote to.
  uint32_t rec = combine_->call(0).args[0];
  EXPECT_EQ(combine_->call(0).args[1], kNode + EffectHostNode::kParams);
  EXPECT_EQ(combine_->call(0).args[2], kParams);
  EXPECT_EQ(effect_draw_->call(0).args[0], rec);
  EXPECT_EQ(ld8(kNode + EffectHostNode::kDrawn), 1);
  const FakeCall& k = children_->call(0);
  EXPECT_EQ(k.args[0], kNode + EffectHostNode::kMatrix);
  EXPECT_EQ(k.args[1], kParams);
  EXPECT_EQ(k.args[2], 0x1E7u) << "the flags word as the transform left it";
  EXPECT_EQ(k.args[3], 0x560000u);
}

TEST_F(EffectHostNodeDrawTest, DrawResultCases) {
  // One row of the table: flags goes to VisitMode, pass to AuxPassFlag, child to the first-child
  // link and found to the find fake; the last three members are expectations.
  struct Case {
    const char* name;
    uint8_t flags;
    uint8_t pass;
    uint32_t child;
    uint32_t found;
    uint32_t children_answer;
    uint32_t result;
    size_t effect_draws;
    size_t child_draws;
  };
  // The rows cover each way through Draw. The pass byte stops the children as well as the effect;
  // a link of 4 gives a child address of 0 and is skipped; a children's answer of 6 comes back as
  // 6, since it is ORed and not reduced to 0 or 1.
  const Case cases[] = {
      {"pass byte set", 3, 1, 0x560004, kEffect, 1, 0, 0, 0},
      {"bit 1 clear: children only", 1, 0, 0x560004, kEffect, 1, 1, 0, 1},
      {"no effect object, no child", 2, 0, 0, 0, 0, 0, 0, 0},
      {"child link 4 means none", 2, 0, 4, kEffect, 1, 1, 1, 0},
      {"children answer ORed", 2, 0, 0x560004, 0, 6, 6, 0, 1},
  };
  for (const Case& k : cases) {
    // Call counts and guest bytes carry over between rows, so each pass clears the counts and sets
    // all its inputs again.
    clear_calls();
    st8(guest_data::VisitMode, k.flags);
    st8(guest_data::AuxPassFlag, k.pass);
    st32(kNode + EffectHostNode::kFirstChild, k.child);
    find_answer_ = k.found;
    children_answer_ = k.children_answer;
    EXPECT_EQ(draw(), k.result) << k.name;
    EXPECT_EQ(effect_draw_->count(), k.effect_draws) << k.name;
    EXPECT_EQ(children_->count(), k.child_draws) << k.name;
    EXPECT_EQ(local_->count(), (k.flags & 1) != 0 ? 1u : 0u) << k.name;
    if (k.child_draws != 0) {
      // Without bit 0 of VisitMode the transform does not run, and the children get the caller's
      // 0xE7 unchanged.
      EXPECT_EQ(children_->call(0).args[2], (k.flags & 1) != 0 ? 0x1E7u : 0xE7u) << k.name;
    }
  }
}

}  // namespace effect_host_node_test
