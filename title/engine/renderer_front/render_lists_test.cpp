/*
 * Checks the growth of a render list and the passes that draw and empty one, by draw order, call
 * log, remaining count and AL. The record draw, the vector transform and the projector's target
 * calls are fakes, while the sorting and the state shadow are the real code. A list is built
 * inside the view with its sort keys planted in the records' matrices, and the fake transform
 * hands those words back as z and w, so a test chooses the order directly. List blocks come from
 * the fake heap and have to be freed once, either by the test or at teardown.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/renderer/mesh_block.h"
#include "title/engine/renderer/render_record.h"
#include "title/engine/renderer_front/render_state.h"
#include "title/engine/renderer_front/view_base.h"
#include "title/platform/gfx_state.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/platform.h"

namespace render_lists_test {

constexpr uint32_t kView = 0x600000;
// The spacing lets a drawn mesh's address be turned back into its number.
constexpr uint32_t kMeshes = 0x620000;  // mesh n at + 0x200 n
using Log = std::vector<std::string>;

class RenderListsTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    // The draw gets the mesh as this and the record as its argument. The call history keeps the
    // first for drawn_meshes, and drawn_ keeps the second.
    draw_ = &fake_unplaced(guest_unplaced::RenderRecord_Draw).pops(4).does(
        [this](GuestContext&, const FakeCall& k) { drawn_.push_back(k.args[0]); });
    // The transform answers (0, 0, z, w) with z and w the first two words of the matrix.
    transform_ = &fake(guest_addr::Xgx_VectorTransform, "Transform").pops(12).does(
        [](GuestContext&, const FakeCall& k) {
          // Copies the words as they are, so a planted key comes back with no rounding.
          put_words_at(k.args[0], {0, 0, ld32(k.args[2]), ld32(k.args[2] + 4)});
        });
    fake_unplaced(guest_unplaced::TextureProjector_BeginOwnTarget);
    fake_unplaced(guest_unplaced::TextureProjector_EndOwnTarget);
    fake_unplaced(guest_unplaced::TextureProjector_BeginSharedTarget);
    fake_unplaced(guest_unplaced::TextureProjector_EndSharedTarget);
    fake_unplaced(guest_unplaced::RenderStateShadow_SetDefaultBlend);
    fake(guest_addr::Gfx_PushMethod, "Push");
    // With a scale of 0.5 the sort point is the middle of the two bounds.
    put_floats(unplaced_datum(guest_unplaced_data::KeyCentreScale), {0.5f});
    put_floats(unplaced_datum(guest_unplaced_data::PointW), {1.0f});
  }
  void TearDown() override {
    for (uint32_t n = 0; n < ArrayHost::kListCount; ++n) {
      const uint32_t data = ld32(view_render_list(kView, n) + RenderList::kRecords);
      // A zero pointer marks a list that was not filled, or one whose block the test has already
      // freed. Tests that free a block early must therefore clear the pointer, or it would be
      // freed twice here.
      if (data != 0) heap_.free(data);
    }
    FakeTitleHeapTest::TearDown();
  }
  // Static, so that the transform's lambda in SetUp can call it without capturing the fixture.
  static void put_words_at(uint32_t at, std::initializer_list<uint32_t> words) {
    uint32_t a = at;
    for (uint32_t w : words) {
      st32(a, w);
      a += 4;
    }
  }
  // List n with one record per key pair {front-to-back key w, back-to-front key z}; record i
  // draws mesh i and has the pose given.
  uint32_t put_list(uint32_t n, const std::vector<std::pair<float, float>>& keys,
                    const std::vector<uint32_t>& poses = {}) {
    const uint32_t list = view_render_list(kView, n);
    // Room for one record more than is filled, so the block has a size even when no keys are
    // given.
    const uint32_t data = heap_.alloc(RenderRecord::kSize * (keys.size() + 1));
    // The header words are capacity, growth step, count and block: three keys give {4, 16, 3,
    // data}.
    put_words(list, {static_cast<uint32_t>(keys.size() + 1), 16, static_cast<uint32_t>(keys.size()),
                     data});
    for (uint32_t i = 0; i < keys.size(); ++i) {
      const uint32_t r = data + RenderRecord::kSize * i;
      st32(r + RenderRecord::kDrawable, kMeshes + 0x200 * i);
      // The front-to-back pass reads w through this matrix and the back-to-front pass reads z
      // through the next one. The other word of each pair is 0, so a pass that used the wrong
      // matrix or component would see equal keys and keep the list order.
      put_floats(r + RenderRecord::kCombinedMatrix, {0, keys[i].first});
      put_floats(r + RenderRecord::kModelViewProjection, {keys[i].second, 0});
      // Records past the end of poses count as not posed.
      st32(r + RenderRecord::kPose, i < poses.size() ? poses[i] : 0);
    }
    return list;
  }
  std::vector<uint32_t> drawn_meshes() const {
    std::vector<uint32_t> out;
    // A this pointer of 0x620400 gives mesh 2. The whole history of the fake is read, so a test
    // that draws more than once has to clear it in between.
    for (uint32_t i = 0; i < draw_->count(); ++i) out.push_back((draw_->call(i).ecx - kMeshes) / 0x200);
    return out;
  }
  FakeGuestFunction* draw_ = nullptr;
  FakeGuestFunction* transform_ = nullptr;
  std::vector<uint32_t> drawn_;
};

// Capacity rises in steps of 16 and by at least one step: a need of 40 from 0 takes three steps to
// 48, while a need of 0 or -4 still adds one. From 16, a need of 17 gives 32.
TEST_F(RenderListsTest, GrowAddsWholeStepsOfRecordsAndKeepsThem) {
  struct Case {
    int32_t capacity, needed, expected;
  };
  for (const Case& k : {Case{0, 1, 16}, Case{0, 40, 48}, Case{0, 0, 16}, Case{0, -4, 16},
                        Case{16, 17, 32}}) {
    const uint32_t list = 0x540000;
    const uint32_t block = k.capacity > 0 ? heap_.alloc(RenderRecord::kSize * k.capacity) : 0;
    // A mark in the last old record, to show that the contents survive the move to the larger
    // block.
    if (block != 0) st32(block + RenderRecord::kSize * (k.capacity - 1), 0x5EC0);
    put_words(list, {static_cast<uint32_t>(k.capacity), 16, static_cast<uint32_t>(k.capacity), block});
    EXPECT_EQ(call_this(RenderList_Grow, list, static_cast<uint32_t>(k.needed)), 4);
    EXPECT_EQ(lds32(list), k.expected);
    const uint32_t data = ld32(list + 12);
    // The size asked for covers the whole new capacity in bytes, not just the added steps.
    EXPECT_EQ(realloc_->calls().back().args[1], RenderRecord::kSize * k.expected);
    if (block != 0) {
      EXPECT_EQ(ld32(data + RenderRecord::kSize * (k.capacity - 1)), 0x5EC0u);
    }
    // This list lies outside the view, so TearDown does not see its block.
    heap_.free(data);
  }
}

// A list whose block cannot grow keeps its block and capacity: it never claims more room than the
// block has.
TEST_F(RenderListsTest, GrowKeepsTheListWhenTheHeapHasNoRoom) {
  const uint32_t list = 0x540000;
  const uint32_t block = heap_.alloc(RenderRecord::kSize * 16);
  put_words(list, {16, 16, 16, block});
  // A realloc that answers 0 has not released the old block, so the list must go on pointing to
  // it.
  realloc_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  call_this(RenderList_Grow, list, 17u);
  EXPECT_EQ(ld32(list), 16u);
  EXPECT_EQ(ld32(list + 12), block);
  heap_.free(block);
}

TEST_F(RenderListsTest, PlainPassDrawsInListOrderAndEmptiesTheList) {
  const uint32_t list = put_list(7, {{0, 0}, {0, 0}, {0, 0}});
  const uint32_t data = ld32(list + 12);
  EXPECT_EQ(call_this(ArrayHost_DrawList, kView), 0);
  EXPECT_EQ(drawn_meshes(), (std::vector<uint32_t>{0, 1, 2}));
  // The records are passed by their address inside the block, not as copies.
  EXPECT_EQ(drawn_, (std::vector<uint32_t>{data, data + RenderRecord::kSize,
                                           data + 2 * RenderRecord::kSize}));
  EXPECT_EQ(ld32(list + 8), 0u);
  EXPECT_EQ(ld32(list + 12), data) << "the block is kept";
}

TEST_F(RenderListsTest, OwnTargetPassWrapsTheRecordsInTheTarget) {
  EXPECT_EQ(call_this(ArrayHost_DrawListToOwnTarget, kView), 0);
  EXPECT_EQ(c.al(), 0);
  EXPECT_TRUE(call_log().empty()) << "an empty list leaves the target alone";
  put_list(2, {{0, 0}, {0, 0}});
  call_this(ArrayHost_DrawListToOwnTarget, kView);
  EXPECT_EQ(c.al(), 1);
  // The target is opened once before the first record and closed once after the last, not for each
  // record.
  EXPECT_EQ(call_log(), (Log{"TextureProjector_BeginOwnTarget", "RenderRecord_Draw",
                             "RenderRecord_Draw", "TextureProjector_EndOwnTarget"}));
  EXPECT_EQ(ld32(view_render_list(kView, 2) + 8), 0u);
}

TEST_F(RenderListsTest, BlendedPassSetsTheBlendStateAndRestoresTheDefault) {
  EXPECT_EQ(call_this(ArrayHost_DrawBlendedListToSharedTarget, kView), 0);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(call_log(), (Log{"RenderStateShadow_SetDefaultBlend"}));
  EXPECT_EQ(ld32(shadow_render_state(GfxRenderState::kBlendEnable)), 0u) << "nothing else";
  clear_calls();
  put_list(4, {{0, 0}});
  // Cleared so that the flags checked at the end come from this pass alone.
  st32(guest_data::Gfx_DirtyFlags, 0);
  call_this(ArrayHost_DrawBlendedListToSharedTarget, kView);
  EXPECT_EQ(c.al(), 1);
  // The four pushes are blend enable, alpha test enable, blend source and blend destination. The
  // stage 0 operations and state 103 go only to the shadow and the dirty flags, so they do not
  // show in the log.
  EXPECT_EQ(call_log(), (Log{"Push", "Push", "Push", "Push", "TextureProjector_BeginSharedTarget",
                             "RenderRecord_Draw", "TextureProjector_EndSharedTarget",
                             "RenderStateShadow_SetDefaultBlend"}));
  // The blended values can still be read after the pass because the call that restores the default
  // is a fake and changes nothing.
  EXPECT_EQ(ld32(shadow_render_state(GfxRenderState::kBlendEnable)), 1u);
  EXPECT_EQ(ld32(shadow_render_state(GfxRenderState::kAlphaTestEnable)), 1u);
  EXPECT_EQ(ld32(shadow_render_state(GfxRenderState::kBlendSource)), 0x302u);
  EXPECT_EQ(ld32(shadow_render_state(GfxRenderState::kBlendDestination)), 0x303u);
  EXPECT_EQ(ld32(shadow_stage_state(0, GfxStageState::kColourOperation)), 5u);
  EXPECT_EQ(ld32(shadow_stage_state(0, GfxStageState::kAlphaOperation)), 4u);
  // Both stage 0 writes raise the same combiner flag, which leaves a single bit.
  EXPECT_EQ(ld32(guest_data::Gfx_DirtyFlags), 0x800u) << "state 103 already 0";
}

TEST_F(RenderListsTest, CapturePassCopiesTheBackBufferOnlyWhenItHasRecords) {
  // Stores a texture through the pointer it is given. The screen pass must then receive 0x7E0000,
  // which shows that the pass loads the texture only after this call.
  auto& ensure = fake(guest_addr::Renderer_EnsureBlackTexture, "EnsureBlack").pops(12).does(
      [](GuestContext&, const FakeCall& k) { st32(k.args[1], 0x7E0000); });
  auto& pass = fake(guest_addr::Renderer_DrawScreenPass, "ScreenPass").pops(20);
  call_this(ArrayHost_DrawListAfterCapture, kView);
  EXPECT_TRUE(call_log().empty());
  put_list(5, {{0, 0}});
  call_this(ArrayHost_DrawListAfterCapture, kView);
  EXPECT_EQ(call_log(), (Log{"EnsureBlack", "ScreenPass", "RenderRecord_Draw"}));
  EXPECT_EQ(ensure.call(0).args[0], 256u);
  EXPECT_EQ(ensure.call(0).args[1], guest_data::ScreenPassObject + 0x1C);
  EXPECT_EQ(ensure.call(0).args[2], 0u);
  EXPECT_EQ(pass.call(0).ecx, guest_data::ScreenPassObject);
  // The texture, its width and height of 256, then two zeros.
  EXPECT_EQ(std::vector<uint32_t>(pass.call(0).args, pass.call(0).args + 5),
            (std::vector<uint32_t>{0x7E0000, 256, 256, 0, 0}));
  EXPECT_EQ(ld32(view_render_list(kView, 5) + 8), 0u);
}

TEST_F(RenderListsTest, FrontToBackPassDrawsSmallestWFirstKeepingTies) {
  // Mesh 0's bounds (2, 4, 6) and (4, 0, 2): the sort point is their sum times the centre scale.
  put_floats(kMeshes + MeshBlock::kBoundsA, {2, 4, 6, 9});
  // The fourth word of each bound is 9 so that it would show if it got into the point; w must come
  // from PointW instead.
  put_floats(kMeshes + MeshBlock::kBoundsB, {4, 0, 2, 9});
  std::vector<float> point;
  transform_->does([&](GuestContext&, const FakeCall& k) {
    // Only the first call is kept, which is record 0 and so mesh 0, the one mesh with bounds set.
    if (point.empty()) point = floats_at(k.args[1], 4);
    put_words_at(k.args[0], {0, 0, ld32(k.args[2]), ld32(k.args[2] + 4)});
  });
  const uint32_t list = put_list(1, {{3, 0}, {1, 0}, {2, 0}, {1, 0}});
  EXPECT_EQ(call_this(ArrayHost_DrawSortedList, kView, list), 4);
  // x = (2 + 4) * 0.5 = 3, y = (4 + 0) * 0.5 = 2, z = (6 + 2) * 0.5 = 4.
  EXPECT_EQ(point, (std::vector<float>{3, 2, 4, 1}));
  EXPECT_EQ(transform_->call(0).args[2], ld32(list + 12) + RenderRecord::kCombinedMatrix);
  // The w keys are 3, 1, 2, 1. Records 1 and 3 tie and keep their list order, then come 2 and 0.
  EXPECT_EQ(drawn_meshes(), (std::vector<uint32_t>{1, 3, 2, 0}));
  EXPECT_EQ(ld32(list + 8), 0u);
  // Four sort entries of 16 bytes each.
  EXPECT_EQ(alloc_->calls().back().args[0], 4u * 16u);
  EXPECT_EQ(free_->count(), 1u) << "the entries are freed";
}

// The sum of the bounds stays on the x87 stack until the product with the centre scale is stored
// as the point's float. Bounds (0.1, 1.1, 0.7) and (3.3, 2.9, 5.3), scale 1.7: rounding the sum
// first would give x = 0x40B8F5C2 at 53 bits too. Worked out with exact fractions rounded to 53
// or 24 bits at each step.
TEST_F(RenderListsTest, SortPointKeepsTheBoundsSumUnrounded) {
  put_floats(unplaced_datum(guest_unplaced_data::KeyCentreScale), {1.7f});
  put_floats(kMeshes + MeshBlock::kBoundsA, {0.1f, 1.1f, 0.7f, 9});
  put_floats(kMeshes + MeshBlock::kBoundsB, {3.3f, 2.9f, 5.3f, 9});
  std::vector<uint32_t> point;
  transform_->does([&](GuestContext&, const FakeCall& k) {
    for (uint32_t i = 0; i < 4; ++i) point.push_back(ld32(k.args[1] + 4 * i));
    put_words_at(k.args[0], {0, 0, 0, 0});
  });
  struct Case {
    uint16_t cw;
    uint32_t x;
  };
  // The control words differ in the x87 precision field: 0x037F selects the widest setting and
  // 0x007F single precision. In single precision the sum itself is rounded to 24 bits, which moves
  // x by one unit in the last place; y and z come out the same either way.
  for (const Case& k : {Case{0x037F, 0x40B8F5C3u}, Case{0x007F, 0x40B8F5C2u}}) {
    c.g_fpu_cw = k.cw;
    point.clear();
    const uint32_t list = put_list(1, {{1, 0}});
    call_this(ArrayHost_DrawSortedList, kView, list);
    EXPECT_EQ(point, (std::vector<uint32_t>{k.x, 0x40D9999Au, 0x41233334u, bits(1.0f)})) << k.cw;
    // The next round builds its list in the same slot, which would lose this block. Clearing the
    // pointer keeps TearDown from freeing the last one again.
    heap_.free(ld32(list + 12));
    st32(list + 12, 0);
  }
}

TEST_F(RenderListsTest, SortedPassesLeaveTheListWhenNoEntriesCanBeHad) {
  const uint32_t list = put_list(1, {{3, 0}, {1, 0}});
  alloc_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  call_this(ArrayHost_DrawSortedList, kView, list);
  EXPECT_EQ(draw_->count(), 0u);
  EXPECT_EQ(ld32(list + 8), 2u) << "kept for the next frame";
  call_this(ArrayHost_DrawSortedListToOwnTarget, kView, list);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(ld32(list + 8), 2u);
  // One failed allocation for each pass and nothing more: no transform, no target opened and
  // nothing to free.
  EXPECT_EQ(call_log(), (Log{"MemAlloc", "MemAlloc"}));
}

// Layers start at 2 and rise by 18, except where a posed record follows a posed one in a run.
// Record 0 does not open a run, so four posed records get 2, 20, 20, 20. With poses {0, 5, 5, 0},
// record 1 moves to 20, record 2 shares it and record 3 moves on to 38.
TEST_F(RenderListsTest, BackToFrontPassGivesRunsOfPosedRecordsOneLayer) {
  struct Case {
    std::vector<uint32_t> poses;
    std::vector<uint16_t> layers;
  };
  for (const Case& k : {Case{{0, 0, 0, 0}, {2, 20, 38, 56}}, Case{{1, 1, 1, 1}, {2, 20, 20, 20}},
                        Case{{0, 5, 5, 0}, {2, 20, 20, 38}}}) {
    // z keys 4, 3, 2, 1 keep the list order.
    const uint32_t list = put_list(3, {{0, 4}, {0, 3}, {0, 2}, {0, 1}}, k.poses);
    clear_calls();
    EXPECT_EQ(call_this(ArrayHost_DrawSortedListToOwnTarget, kView, list), 4);
    EXPECT_EQ(c.al(), 1);
    for (uint32_t i = 0; i < 4; ++i) {
      EXPECT_EQ(ld16(kMeshes + 0x200 * i + MeshBlock::kPassLayer), k.layers[i]) << i;
    }
    EXPECT_EQ(call_log().front(), "MemAlloc");
    // Entry 0 is the allocation and 1 to 4 are the transforms, so all keys are worked out before
    // the target opens. Entries 6 to 9 are the draws, and 10 closes the target.
    EXPECT_EQ(call_log()[5], "TextureProjector_BeginOwnTarget");
    EXPECT_EQ(call_log()[10], "TextureProjector_EndOwnTarget");
    EXPECT_EQ(transform_->call(0).args[2], ld32(list + 12) + RenderRecord::kModelViewProjection);
    heap_.free(ld32(list + 12));
    st32(list + 12, 0);
  }
  // Largest z first.
  const uint32_t list = put_list(3, {{0, 1}, {0, 3}, {0, 2}});
  // Drops the draws of the cases above, which drawn_meshes would otherwise count too.
  draw_->clear();
  call_this(ArrayHost_DrawSortedListToOwnTarget, kView, list);
  EXPECT_EQ(drawn_meshes(), (std::vector<uint32_t>{1, 2, 0}));
  // Three records without poses take layers 2, 20 and 38, and the counter keeps the last.
  EXPECT_EQ(ld32(unplaced_datum(guest_unplaced_data::PassLayerCounter)), 38u);
  // An empty list reports 0 and touches nothing.
  clear_calls();
  // The same list again, emptied by the pass before. Its count of 0 ends the call before anything
  // is allocated.
  call_this(ArrayHost_DrawSortedListToOwnTarget, kView, list);
  EXPECT_EQ(c.al(), 0);
  EXPECT_TRUE(call_log().empty());
}

}  // namespace render_lists_test
