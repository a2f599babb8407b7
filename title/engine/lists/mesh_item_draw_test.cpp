/*
 * Runs the mesh item's routines on hand-built guest memory, with the engine calls they make
 * replaced by fakes that record arguments and order. The fixture lays out one bound item, its
 * entry, model and renderer, and installs the fakes that the draw visit needs; each test then adds
 * the level table, effects, children or extra fakes for its own path. Expectations cover the
 * returned registers, the bytes popped, the globals during and after a draw, and the balance of
 * the guest and x87 stacks.
 */
#include <cstring>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/lists/mesh_item.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace mesh_item_draw_test {

// Guest addresses of the objects. The root, instance, asset and parent-parameter addresses serve
// purely as recognisable pointer values; no test stores anything behind them.
constexpr uint32_t kItem = 0x500000;
constexpr uint32_t kPackage = 0x510000;
constexpr uint32_t kRoot = 0x511000;
constexpr uint32_t kEntry = 0x520000;
constexpr uint32_t kLevelEntry = 0x521000;
constexpr uint32_t kModel = 0x530000;
constexpr uint32_t kModelVtable = 0x531000;
constexpr uint32_t kModelDraw = 0x532000;  // slot 3
constexpr uint32_t kRenderer = 0x540000;
constexpr uint32_t kRendererVtable = 0x541000;
constexpr uint32_t kRendererApply = 0x542000;  // slot 8
constexpr uint32_t kParentMatrix = 0x550000;
constexpr uint32_t kParentParams = 0x551000;
constexpr uint32_t kInstances0 = 0x560000;
constexpr uint32_t kInstances2 = 0x562000;
constexpr uint32_t kAssets = 0x570000;

// Starts each test from an item that is bound and has instances, but whose entry has no level
// table and which has no effects or children set. A test that wants those paths must store the
// words itself.
class MeshDrawTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kPackage + 36, kRoot);
    // The item's reference: package, ID and generation in consecutive words.
    put_words(kItem + 28, {kPackage, 0x0A000001, 0xFFFFFFFF});
    st32(kItem + MeshItem::kLevelArrays, kInstances0);
    // Level 2's array lies 16 bytes in, at 8 bytes a level. Its pointer differs from level 0's, so
    // a test can tell which level was indexed.
    st32(kItem + MeshItem::kLevelArrays + 16, kInstances2);
    st32(kEntry + 12, kModel);
    st32(kLevelEntry + 12, kModel);
    st32(kModel, kModelVtable);
    put_vtable(kModelVtable, {0, 0, 0, kModelDraw});
    st32(guest_data::RendererObject, kRenderer);
    st32(kRenderer, kRendererVtable);
    put_vtable(kRendererVtable, {0, 0, 0, 0, 0, 0, 0, 0, kRendererApply});
    st32(guest_data::ActiveAssetManager, kAssets);
    // With a scale of 255 a fade of 0.5 becomes 127.5, stored as 127.
    stf32(guest_data::Float_2F61A4, 255.0f);
    // Sets bit 0x100 through the flags pointer, which lets a test see whether the children receive
    // the flags as changed by this step or as first passed.
    apply_ = &fake(guest_addr::SceneNode_ApplyLocalTransform, "ApplyLocal")
                  .pops(8)
                  .does([](GuestContext&, const FakeCall& k) {
                    st32(k.args[1], ld32(k.args[1]) | 0x100);
                  });
    combine_ = &fake(guest_addr::RenderParams_Combine, "Combine");
    get_ = &fake(guest_addr::PackageRef_Get100, "Get100").returns(kEntry);
    world_ = &fake(guest_addr::Renderer_SetWorldMatrix, "SetWorldMatrix");
    global_ = &fake(guest_addr::RenderParams_ApplyGlobal, "ApplyGlobal");
    renderer_ = &fake(kRendererApply, "renderer apply");
    draw_ = &fake(kModelDraw, "model draw").pops(8);
    effects_ = &fake(guest_addr::EffectList_BroadcastSlot2, "DrawEffects").pops(4);
    // The answer avoids bit 0, so the children's part of the result can be told from the item's
    // own.
    children_ = &fake(guest_addr::ItemList_BroadcastSlot5Any, "Children").returns(0x10);
  }
  FakeGuestFunction* apply_ = nullptr;
  FakeGuestFunction* combine_ = nullptr;
  FakeGuestFunction* get_ = nullptr;
  FakeGuestFunction* world_ = nullptr;
  FakeGuestFunction* global_ = nullptr;
  FakeGuestFunction* renderer_ = nullptr;
  FakeGuestFunction* draw_ = nullptr;
  FakeGuestFunction* effects_ = nullptr;
  FakeGuestFunction* children_ = nullptr;
};

// Binds four times in a row: success, level creation refused, a package with no root, and no
// package.
TEST_F(MeshDrawTest, BindSizesTheLevelsOrLeavesTheItemUnbound) {
  auto& clear = fake(guest_addr::Array104_ClearFour, "ClearFour");
  auto& load = fake(guest_addr::LevelArrays_CreateForModel, "LoadLevels").pops(8).returns(1);
  // Leftover values, so that the reset checks below do not pass on untouched memory.
  put_words(kItem + 292, {0x0201});
  stf32(kItem + MeshItem::kViewDistance, 9.0f);
  // The value returned by the call is the number of argument bytes popped, here two words.
  EXPECT_EQ(call_this(MeshItem_Bind, kItem, kPackage, 0x0A000005u), 8);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(clear.call(0).ecx, kItem + 260);
  EXPECT_EQ(load.call(0).ecx, kItem + 260);
  EXPECT_EQ(load.call(0).args[0], kRoot);
  EXPECT_EQ(load.call(0).args[1], 0x0A000005u);
  EXPECT_EQ(ld32(kItem + 28), kPackage);
  EXPECT_EQ(ld32(kItem + 32), 0x0A000005u);
  EXPECT_EQ(ld32(kItem + 36), 0xFFFFFFFFu);
  EXPECT_EQ(ld8(kItem + MeshItem::kLowestLevel), 0u);
  EXPECT_EQ(ld8(kItem + MeshItem::kHighestLevel), 3u);
  EXPECT_EQ(ldf32(kItem + MeshItem::kViewDistance), 0.0f);
  // Non-zero upper bytes with AL = 0: a test of the whole register would take this for success.
  load.returns(0xFFFFFF00);
  call_this(MeshItem_Bind, kItem, kPackage, 0x0A000005u);
  EXPECT_EQ(c.al(), 0u);
  // The first bind had stored the package here, so zero shows that a failed bind drops the old
  // reference.
  EXPECT_EQ(ld32(kItem + 28), 0u);
  st32(kPackage + 36, 0);
  call_this(MeshItem_Bind, kItem, kPackage, 0x0A000005u);
  EXPECT_EQ(c.al(), 0u);
  call_this(MeshItem_Bind, kItem, 0u, 0x0A000005u);
  // The last two binds stop before level creation, while the clearing ran on all four.
  EXPECT_EQ(load.count(), 2u);
  EXPECT_EQ(clear.count(), 4u);
}

TEST_F(MeshDrawTest, LevelRangeSetters) {
  // The range before the call, the requested level and the range expected afterwards.
  struct Case {
    GuestFn fn;
    uint8_t lowest, highest;
    uint32_t level;
    uint8_t want_lowest, want_highest;
  };
  // The rows cover clamping, dragging the other bound and leaving it alone. In the fifth, 9 clamps
  // to 3 and 1..1 widens to 1..3; in the sixth, 0..3 narrows to 0..2.
  const Case cases[] = {
      {MeshItem_SetLowestLevel, 0, 1, 7, 3, 3},  {MeshItem_SetLowestLevel, 0, 3, 2, 2, 3},
      {MeshItem_SetLowestLevel, 1, 1, 0, 0, 1},  {MeshItem_SetHighestLevel, 2, 3, 0, 0, 0},
      {MeshItem_SetHighestLevel, 1, 1, 9, 1, 3}, {MeshItem_SetHighestLevel, 0, 3, 2, 0, 2},
  };
  for (const Case& k : cases) {
    st8(kItem + MeshItem::kLowestLevel, k.lowest);
    st8(kItem + MeshItem::kHighestLevel, k.highest);
    EXPECT_EQ(call_this(k.fn, kItem, k.level), 4);
    EXPECT_EQ(ld8(kItem + MeshItem::kLowestLevel), k.want_lowest);
    EXPECT_EQ(ld8(kItem + MeshItem::kHighestLevel), k.want_highest);
  }
}

TEST_F(MeshDrawTest, ModelGetterAndEffectFlag) {
  auto& lookup = fake(guest_addr::PackageRef_Lookup100, "Lookup100").returns(kEntry);
  call_this(MeshItem_GetModel, kItem);
  EXPECT_EQ(c.g_eax, kModel);
  EXPECT_EQ(lookup.call(0).ecx, kItem + 28);
  lookup.returns(0);
  call_this(MeshItem_GetModel, kItem);
  EXPECT_EQ(c.g_eax, 0u);
  auto& find = fake(guest_addr::ItemList_FindByClass, "FindByClass").pops(4).returns(0x580000);
  auto& get = fake(guest_addr::KeyValueArray_Get, "KeyValueArray_Get").pops(4).returns(0x590000);
  // A value wider than a byte, to show that only its low byte, 7, reaches the record.
  EXPECT_EQ(call_this(MeshItem_SetEffectEntryFlag, kItem, 0x1207u), 4);
  EXPECT_EQ(find.call(0).ecx, kItem + 300);
  EXPECT_EQ(find.call(0).args[0], guest_data::DefaultNode_TypeDescriptor);
  EXPECT_EQ(get.call(0).ecx, 0x580000u);
  EXPECT_EQ(get.call(0).args[0], kItem);
  EXPECT_EQ(ld8(0x590000 + 468), 7u);
  // With no record for the item the second value must go nowhere, so the byte is still 7 and not
  // 9.
  get.returns(0);
  call_this(MeshItem_SetEffectEntryFlag, kItem, 9u);
  EXPECT_EQ(ld8(0x590000 + 468), 7u);
}

TEST_F(MeshDrawTest, DrawWithoutLevelTableDrawsLevelZeroThenEffectsThenChildren) {
  // Bit 0 asks for the world matrices and bit 1 for drawing; 3 sets both.
  st32(guest_data::VisitMode, 3);
  st32(kItem + MeshItem::kEffects, 0x5A0004);
  st32(kItem + 20, 0x5B0004);
  EXPECT_EQ(call_this(MeshItem_Visit, kItem, kParentMatrix, kParentParams, 0x2u), 12);
  // The item's own bit 0 combined with the children's 0x10.
  EXPECT_EQ(c.g_eax, 0x11u);
  // The order matters: matrix and parameters are set before the renderer's slot runs, the model is
  // drawn after it, and effects and children follow the model.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"ApplyLocal", "Combine", "Get100",
                                                  "SetWorldMatrix", "ApplyGlobal", "renderer apply",
                                                  "model draw", "DrawEffects", "Children"}));
  // This block is a local of the visit, so its address is taken from the first call and compared
  // with what later calls receive.
  uint32_t params = combine_->call(0).args[0];
  EXPECT_EQ(combine_->call(0).args[1], kItem + 76);
  EXPECT_EQ(combine_->call(0).args[2], kParentParams);
  EXPECT_EQ(ld32(guest_data::CurrentPackageRoot), kRoot);
  EXPECT_EQ(world_->call(0).args[0], kItem + 136);
  EXPECT_EQ(global_->call(0).args[0], params);
  EXPECT_EQ(renderer_->call(0).ecx, kRenderer);
  EXPECT_EQ(draw_->call(0).ecx, kModel);
  EXPECT_EQ(draw_->call(0).args[0], kInstances0);
  EXPECT_EQ(draw_->call(0).args[1], 0u);
  EXPECT_EQ(effects_->call(0).ecx, kItem + 300);
  EXPECT_EQ(effects_->call(0).args[0], params);
  EXPECT_EQ(children_->call(0).args[0], kItem + 136);
  // The children get the parent's parameters, not the combined ones given to the effects.
  EXPECT_EQ(children_->call(0).args[1], kParentParams);
  // 0x2 as passed, plus the 0x100 that the matrix fake added in place.
  EXPECT_EQ(children_->call(0).args[2], 0x102u);
  EXPECT_EQ(children_->call(0).args[3], 0x5B0000u);
  // The guest stack pointer is back where it began, so the visit's locals and all call arguments
  // were released.
  EXPECT_EQ(c.g_esp, kStackTop);
}

// Three visits: matrices only, drawing with an unloaded package, and drawing with a loaded package
// whose entry is not found.
TEST_F(MeshDrawTest, WithoutDrawingOrALoadedPackageOnlyTheChildrenAreVisited) {
  st32(kItem + MeshItem::kEffects, 0x5A0004);
  st32(kItem + 20, 0x5B0004);
  st32(guest_data::VisitMode, 1);
  call_this(MeshItem_Visit, kItem, kParentMatrix, kParentParams, 0x2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"ApplyLocal", "Children"}));
  st32(guest_data::VisitMode, 2);
  st32(kPackage + 36, 0);
  call_this(MeshItem_Visit, kItem, kParentMatrix, kParentParams, 0x2u);
  EXPECT_EQ(c.g_eax, 0x10u);
  EXPECT_EQ(get_->count(), 0u);
  EXPECT_EQ(effects_->count(), 0u);
  // Mode 2 skips the matrix step, so the flags arrive without 0x100.
  EXPECT_EQ(children_->call(1).args[2], 0x2u);
  // Loaded, but the entry is missing: only the effects.
  st32(kPackage + 36, kRoot);
  get_->returns(0);
  // With no child the result is the item's own answer, 0, because effects do not count as a drawn
  // model.
  st32(kItem + 20, 0);
  call_this(MeshItem_Visit, kItem, kParentMatrix, kParentParams, 0x2u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(effects_->count(), 1u);
  EXPECT_EQ(draw_->count(), 0u);
}

TEST_F(MeshDrawTest, LevelTableSelectsByTheParentPositionAndAppliesElementOptions) {
  st32(guest_data::VisitMode, 2);
  st32(kEntry + 16, (0x40u << 8) | 0x12);  // a level table at entry + 16 + 0x40
  put_floats(kParentMatrix + 48, {100, 0, 0, 1});
  auto& nearest = fake(guest_addr::PointList_NearestDistance, "Nearest").pops(4).returns_st0(42.5);
  st8(kItem + MeshItem::kLowestLevel, 1);
  st8(kItem + MeshItem::kHighestLevel, 2);
  // Set before the visit and cleared by the draw fake, so finding it again afterwards proves that
  // it was restored.
  st8(guest_data::CurrentRenderParamsFlags, 0x10);
  uint32_t fade_seen = 0xFFFF;
  std::vector<uint32_t> words_seen;
  auto& select = fake(guest_addr::LodList_Select, "SelectLevels")
                     .returns(2)
                     .does([this](GuestContext&, const FakeCall& k) {
                       uint32_t list = k.args[0];
                       // The second word packs the level in its low half and the options in its
                       // high half: level 2, options 5, which turns on both the fade and the two
                       // words.
                       put_words(list, {kLevelEntry, 0x00050002, bits(0.5f), 0xAA, 0xBB});
                       // An element with no entry must be skipped, which is why two selected
                       // elements lead to one draw.
                       put_words(list + 20, {0, 0, 0, 0, 0});
                     });
  // The globals are captured during the draw because the visit resets them before it returns.
  draw_->does([&](GuestContext&, const FakeCall&) {
    fade_seen = ld8(guest_data::CurrentRenderParams + 41);
    words_seen = {ld32(guest_data::RendererElementWordA), ld32(guest_data::RendererElementWordB),
                  ld8(guest_data::RendererElementWordsSet)};
    st8(guest_data::CurrentRenderParamsFlags, 0x00);
  });
  EXPECT_EQ(call_this(MeshItem_Visit, kItem, kParentMatrix, kParentParams, 0u), 12);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(nearest.call(0).ecx, kAssets);
  EXPECT_EQ(nearest.call(0).args[0], kParentMatrix + 48);
  EXPECT_EQ(ldf32(kItem + MeshItem::kViewDistance), 42.5f);
  const FakeCall& k = select.call(0);
  EXPECT_EQ(k.args[1], kEntry);
  EXPECT_EQ(k.args[2], 1u);
  EXPECT_EQ(k.args[3], 2u);
  EXPECT_EQ(k.args[4], bits(42.5f));
  ASSERT_EQ(draw_->count(), 1u);
  // Level 2 in the element picks the third array, not the level-0 instances.
  EXPECT_EQ(draw_->call(0).args[0], kInstances2);
  EXPECT_EQ(fade_seen, 127u);  // 0.5 x 255 towards zero
  EXPECT_EQ(words_seen, (std::vector<uint32_t>{0xAA, 0xBB, 1}));
  // Restored afterwards: the saved bit 4, the override byte, the shade words, the fade.
  EXPECT_EQ(ld8(guest_data::CurrentRenderParamsFlags), 0x10u);
  EXPECT_EQ(ld8(guest_data::RendererElementWordsSet), 0u);
  EXPECT_EQ(ld16(guest_data::CurrentRenderParams + 36), 0u);
  EXPECT_EQ(ld16(guest_data::CurrentRenderParams + 38), 1u);
  EXPECT_EQ(ld8(guest_data::CurrentRenderParams + 41), 0u);
  // The distance and the fade product have both left the x87 stack.
  EXPECT_EQ(c.g_fpu_top, 0u);
}

// The fade x the scale stays on the x87 stack for the conversion: 0.96f x 100, worked out with
// exact fractions, is 95.99999785... at 53 bits (95) and 96 once rounded to 24 bits.
TEST_F(MeshDrawTest, ElementFadeAtEachPrecision) {
  st32(guest_data::VisitMode, 2);
  st32(kEntry + 16, (0x40u << 8) | 0x12);
  stf32(guest_data::Float_2F61A4, 100.0f);
  fake(guest_addr::PointList_NearestDistance, "Nearest").pops(4).returns_st0(42.5);
  st8(kItem + MeshItem::kLowestLevel, 1);
  st8(kItem + MeshItem::kHighestLevel, 2);
  fake(guest_addr::LodList_Select, "SelectLevels")
      .returns(1)
      .does([this](GuestContext&, const FakeCall& k) {
        // Options 4 asks for the fade without the words, and 0x3F75C28F is the bit pattern of
        // 0.96f.
        put_words(k.args[0], {kLevelEntry, 0x00040002, 0x3F75C28F, 0, 0});
      });
  std::vector<uint32_t> fades;
  draw_->does([&](GuestContext&, const FakeCall&) {
    fades.push_back(ld8(guest_data::CurrentRenderParams + 41));
  });
  // Bits 8 and 9 of the control word choose the precision: 0x037F is the full 64 bits and 0x007F
  // is 24. A product of two floats needs at most 48 bits, so the first setting keeps it exact,
  // just under 96, and it is cut to 95; the second rounds it up to 96 first.
  for (uint32_t cw : {0x037Fu, 0x007Fu}) {
    c.g_fpu_cw = cw;
    EXPECT_EQ(call_this(MeshItem_Visit, kItem, kParentMatrix, kParentParams, 0u), 12);
  }
  EXPECT_EQ(fades, (std::vector<uint32_t>{95, 96}));
}

TEST_F(MeshDrawTest, CameraFacingModelsGetTheirOwnMatrixAndMissingInstancesStillCount) {
  st32(guest_data::VisitMode, 2);
  // The flag bit that marks the model as camera-facing.
  st8(kModel + 4, 0x4);
  // Without level-0 instances the model's draw slot must not be called, yet the visit still
  // answers 1.
  st32(kItem + MeshItem::kLevelArrays, 0);
  auto& billboard = fake(guest_addr::SceneNode_BuildMatrixKeepScale, "Billboard").pops(12);
  EXPECT_EQ(call_this(MeshItem_Visit, kItem, kParentMatrix, kParentParams, 0x5u), 12);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(billboard.call(0).ecx, kItem);
  EXPECT_EQ(billboard.call(0).args[0], kItem + 136);
  EXPECT_EQ(billboard.call(0).args[2], 0x5u);
  // The matrix handed to the renderer is the one the camera-facing step was told to fill.
  EXPECT_EQ(world_->call(1).args[0], billboard.call(0).args[1]);
  // Once for the item's world matrix and once more after the camera-facing matrix replaced it.
  EXPECT_EQ(renderer_->count(), 2u);
  EXPECT_EQ(draw_->count(), 0u);
}

}  // namespace mesh_item_draw_test
