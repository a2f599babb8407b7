/*
 * Tests the cell draw pass on a small scene built by hand: one cell that lists three objects, one
 * of them twice. The fixture fills guest memory with the section, the cell set, the model table
 * and the renderer, and puts fakes in place of the routines the pass calls. The fake draw copies
 * the renderer globals during each call, because the pass resets some of them right after it. The
 * mask of drawn objects lives on between runs, so a test that wants an object drawn again must
 * clear it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/resources/cell_set.h"
#include "title/engine/resources/record_arrays.h"
#include "title/engine/resources/section.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"

namespace cell_draw_test {

constexpr uint32_t kSection = 0x500000;
constexpr uint32_t kSet = 0x510000;
constexpr uint32_t kStates = 0x511000;
constexpr uint32_t kObjects = 0x512000;
constexpr uint32_t kMask = 0x513000;
constexpr uint32_t kLights = 0x514000;
constexpr uint32_t kParams = 0x515000;
constexpr uint32_t kRoot = 0x520000;
constexpr uint32_t kEntries = 0x521000;  // model entries of the root's +100 table
constexpr uint32_t kModels = 0x522000;   // model n at + 0x100 n
constexpr uint32_t kModelTable = 0x523000;
constexpr uint32_t kBlocks = 0x530000;
constexpr uint32_t kRenderer = 0x540000;
constexpr uint32_t kRendererTable = 0x540100;
constexpr uint32_t kSlots = 0x5F0000;

// Writes a self-relative link: a field at 0x530104 pointing to 0x530180 holds 0x7C.
void link(uint32_t field, uint32_t target) { st32(field, target - field); }
uint32_t state(uint32_t i) { return kStates + CellState::kSize * i; }
uint32_t object(uint32_t i) { return kObjects + PackageObject::kSize * i; }
uint32_t model(uint32_t n) { return kModels + 0x100 * n; }
uint32_t cell(uint32_t k) { return kSection + Section::kCells + SectionCell::kSize * k; }

// Draws cell 1, while the objects have cell 0 as their home. The defaults let the objects through,
// so a test breaks only the condition it is about.
class CellDrawTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::CurrentPackageRoot, kRoot);
    stf32(guest_data::Float_2F61A4, 256.0f);
    stf32(guest_data::TimeScale, 1.0f);
    st32(guest_data::TickRate, 60);
    st32(guest_data::ModelFrameCounter, 120);
    // With an identity base the product leaves a matrix unchanged, so world_x can be compared with
    // the object's own translation, and the entry matrix comes back as it was.
    put_floats(guest_data::DrawBaseMatrix, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    put_floats(guest_data::WorldMatrix, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 7, 7, 7, 1});
    put_vtable(kRendererTable, {0, 0, 0, 0, 0, 0, 0, 0, kSlots + 8 * 16});
    put_object(kRenderer, kRendererTable);
    st32(guest_data::RendererObject, kRenderer);
    world_slot_ = &fake(kSlots + 8 * 16, "renderer slot 8");
    put_vtable(kModelTable, {0, 0, 0, kSlots + 3 * 16});
    // The values must be taken inside the call: the weight, the override mark and the renderer bit
    // no longer hold them once the pass has moved on.
    draw_ = &fake(kSlots + 3 * 16, "draw").pops(8).does([this](GuestContext&, const FakeCall& k) {
      drawn_.push_back(
          {k.ecx, k.args[0], ldf32(guest_data::WorldMatrix + 48), ld8(guest_data::LightBlendFactor),
           ld16(guest_data::LightBlendPair), ld8(guest_data::RendererElementWordsSet),
           ld8(guest_data::CurrentRenderParamsFlags), ld8(guest_data::FrameBlendWeight)});
    });
    apply_ = &fake(guest_addr::RenderParams_ApplyGlobal, "RenderParams_ApplyGlobal");
    rect_ = &fake(guest_addr::Box_IsOnScreen, "Box_IsOnScreen").returns(0xFFFFFFFFu);
    sphere_ = &fake(guest_addr::Sphere_TransformCull, "Sphere_TransformCull").returns(1);
    build_ = &fake(guest_addr::PackageObject_BuildParts, "PackageObject_BuildParts").pops(4);
    fake(guest_addr::Package_FindEntry92, "Package_FindEntry92").pops(4).returns(0);
    // Section: cell 1 lists objects 0, 2, 0 and 1; its light channel 3.
    st32(kSection + Section::kWordCount, 4);
    link(cell(1) + SectionCell::kInfo, kBlocks);
    st32(kBlocks + 64, 3);
    link(cell(1) + SectionCell::kObjectBlock, kBlocks + 0x100);
    st32(kBlocks + 0x100 + CellObjects::kCount, 4);
    link(kBlocks + 0x100 + CellObjects::kIndices, kBlocks + 0x180);
    // The indices are 16-bit values in little-endian order: 0x00020000 reads as 0, 2 and
    // 0x00010000 as 0, 1.
    put_words(kBlocks + 0x180, {0x00020000, 0x00010000});
    // Cell set.
    st32(kSet + CellSet::kStateData, kStates);
    st32(kSet + CellSet::kObjectData, kObjects);
    st32(kSet + CellSet::kMaskData, kMask);
    st32(kSet + CellSet::kWordsData, kLights);
    put_floats(kLights, {0, 0.25f, 0, 2.75f});
    // The pass takes the low byte, 1, as the cell number, so the 4 above it must have no effect.
    st16(state(1) + CellState::kLocation, 0x0401);
    put_floats(state(1) + CellState::kCurrentLight, {0.1f, 0.2f, 0.3f, 0.4f});
    st32(state(1) + CellState::kCurrentLight + 16, 0xABCD);
    st8(state(1) + CellState::kCurrentLight + 20, 0x5A);
    st8(state(0) + CellState::kLoaded, 1);
    // Objects 0-2: models 0-2; home cell 0 (loaded); translation x = 10 + i; light base 5,
    // channel 1 (0.25) for object 0.
    st16(kRoot + PackageDataRoot::kObjectEntries, 3);
    st16(kRoot + PackageDataRoot::kObjectEntries + 2, 3);
    link(kRoot + PackageDataRoot::kObjectEntries + 4, kEntries);
    for (uint32_t i = 0; i < 3; ++i) {
      // The fourth word is the model's address. The fifth, at +16, is the level word; 0 there
      // means a single record at level 0.
      put_words(kEntries + 20 * i, {0x07000001 + i, 0, 0, model(i), 0});
      put_object(model(i), kModelTable);
      const uint32_t o = object(i);
      put_floats(o, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10.0f + i, 0, 0, 1});
      st32(o + PackageObject::kEntry, 0x07000001 + i);
      // Data address and count for levels 0 to 3. Level 0 has a count of 0, so the pass asks for
      // the parts to be built; the fake builds nothing, and the preset address reaches the draw.
      put_words(o + PackageObject::kParts,
                {0x600000 + 0x10 * i, 0, 0x700000 + 0x10 * i, 1, 0x800000, 1, 0, 0});
      st16(o + PackageObject::kLightBase, 5);
      // Reads as -1, no channel, so the blend comes from the base 5 alone and its factor is 0.
      st16(o + PackageObject::kLightChannel, 0xFFFF);
    }
    st16(object(0) + PackageObject::kLightChannel, 1);
    st32(object(2) + PackageObject::kParts + Array104::kCount,
         1);  // built: the rectangle test runs
  }
  int run() { return call_this(Section_DrawCellObjects, kSection, kSet, state(1), kParams); }
  struct Drawn {
    uint32_t model, part;
    float world_x;
    uint32_t factor, pair, override_on, flags, weight;
  };
  std::vector<Drawn> drawn_;
  FakeGuestFunction *world_slot_, *draw_, *apply_, *rect_, *sphere_, *build_;
};

TEST_F(CellDrawTest, NothingWithoutAPackageBeingDrawn) {
  st32(guest_data::CurrentPackageRoot, 0);
  EXPECT_EQ(run(), 12);
  // The empty log shows that the pass leaves before its first call of any kind, not merely before
  // a draw.
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld32(guest_data::CurrentCellEnvironment), 0u);
}

TEST_F(CellDrawTest, EachListedObjectIsDrawnOnceInItsFrameWithItsLight) {
  // This cannot stop objects 0 and 1: their part count is 0, so they skip the rectangle test.
  rect_->returns(0);  // object 2's rectangle test fails
  EXPECT_EQ(run(), 12);
  EXPECT_EQ(ld32(guest_data::CurrentCellEnvironment), 0xABCDu);
  EXPECT_EQ(ld8(guest_data::CurrentCellEnvironmentByte), 0x5Au);
  EXPECT_EQ(ldf32(guest_data::CurrentCellLightValues + 12), 0.4f);
  EXPECT_EQ(apply_->count(), 1u);
  ASSERT_EQ(drawn_.size(), 2u) << "objects 0 and 1; 0 only once, 2 fails its rectangle";
  EXPECT_EQ(drawn_[0].model, model(0));
  EXPECT_EQ(drawn_[0].part, 0x600000u);
  EXPECT_EQ(drawn_[0].world_x, 10.0f) << "the object's matrix x the base";
  EXPECT_EQ(drawn_[0].pair, 5u) << "light base 5 + 0.25";
  EXPECT_EQ(drawn_[0].factor, 64u) << "0.25 x 256";
  EXPECT_EQ(drawn_[1].model, model(1));
  EXPECT_EQ(drawn_[1].world_x, 11.0f);
  EXPECT_EQ(drawn_[1].factor, 0u);
  EXPECT_EQ(ld32(kMask), 0x3u) << "object 2 stays unmarked";
  EXPECT_EQ(build_->count(), 2u) << "objects 0 and 1 had no parts";
  // After the cell: the world transform found on entry, the pair reset.
  EXPECT_EQ(ldf32(guest_data::WorldMatrix + 48), 7.0f);
  EXPECT_EQ(ldf32(guest_data::WorldMatrix), 2.0f);
  EXPECT_EQ(ld16(guest_data::LightBlendPair), 0u);
  EXPECT_EQ(ld16(guest_data::LightBlendPairNext), 1u);
  // One call for each of the two drawn objects and one for the entry matrix at the end.
  EXPECT_EQ(world_slot_->count(), 3u);
  run();
  EXPECT_EQ(drawn_.size(), 2u) << "drawn objects are not drawn again this frame";
}

TEST_F(CellDrawTest, TestsAndTheirExceptions) {
  // The unloaded home cell shuts out objects 0 and 2. Object 1 has the same home, but its flag
  // 0x10 passes over both the rectangle and the home cell test.
  st8(state(0) + CellState::kLoaded, 0);         // the home cell is not loaded
  st8(object(1) + PackageObject::kFlags, 0x10);  // object 1 skips the tests
  run();
  ASSERT_EQ(drawn_.size(), 1u);
  EXPECT_EQ(drawn_[0].model, model(1));
  // Object 1 was marked by the first run and would otherwise be skipped before reaching the sphere
  // test.
  st32(kMask, 0);
  drawn_.clear();
  st8(state(0) + CellState::kLoaded, 1);
  st32(object(0) + PackageObject::kEntry, 0x07000009);  // not in the table
  sphere_->returns(0);
  run();
  EXPECT_TRUE(drawn_.empty());
  // Bits 1 and 2 are set and bit 0 is not: a failed lookup leaves before the marking, a failed
  // sphere test only skips the draw.
  EXPECT_EQ(ld32(kMask), 0x6u) << "the failed sphere tests mark; the unknown model does not";
}

TEST_F(CellDrawTest, DetailLevelsWithOverrides) {
  // This is the level word of the first entry: 0x100 >> 8 is 1, so object 0 alone takes the level
  // branch.
  st32(kEntries + 16, 0x100);  // model 0 has a level table
  fake(guest_addr::PointList_NearestDistance, "PointList_NearestDistance")
      .pops(4)
      .returns_st0(12.0);
  auto& select =
      fake(guest_addr::LodList_Select, "LodList_Select")
          .returns(2)
          .does([](GuestContext&, const FakeCall& k) {
            // Two records of five words. In the second, 0x00030002 is level 2 in the low half and
            // flags 3 in the high half, override plus renderer bit; 0x11 and 0x22 are the override
            // words.
            const uint32_t words[] = {k.args[1], 0, 0, 0, 0, k.args[1], 0x00030002, 0, 0x11, 0x22};
            for (uint32_t i = 0; i < 10; ++i) st32(k.args[0] + 4 * i, words[i]);
          });
  // Bit 0x10 is off and another bit is on, so the override draw must show 0x11 and the end 0x01
  // again.
  st8(guest_data::CurrentRenderParamsFlags, 0x01);
  run();
  ASSERT_GE(select.count(), 1u);
  EXPECT_EQ(select.call(0).args[2], 0u);
  EXPECT_EQ(select.call(0).args[3], 3u);
  EXPECT_EQ(select.call(0).arg_f32(4), 12.0f);
  ASSERT_GE(drawn_.size(), 2u);
  EXPECT_EQ(drawn_[0].part, 0x600000u);
  EXPECT_EQ(drawn_[1].part, 0x800000u) << "level 2's part data";
  EXPECT_EQ(drawn_[1].override_on, 1u);
  EXPECT_EQ(drawn_[1].flags, 0x11u) << "flags 0x02 set the renderer bit";
  // Word A outlives the draw; only the byte that marks the words as set is cleared.
  EXPECT_EQ(ld32(guest_data::RendererElementWordA), 0x11u);
  EXPECT_EQ(ld8(guest_data::RendererElementWordsSet), 0u);
  EXPECT_EQ(ld8(guest_data::CurrentRenderParamsFlags), 0x01u) << "restored";
}

TEST_F(CellDrawTest, StreamedContentDrawsItself) {
  constexpr uint32_t kEntry = 0x550000, kItem = 0x551000, kItemTable = 0x551100, kPairs = 0x552000;
  st32(state(1) + CellState::kItems + RecordArray::kCount, 1);
  st32(state(1) + CellState::kItems + RecordArray::kData, kPairs);
  st8(kEntry + CellEntry::kDependentCount, 1);
  st32(kEntry + CellEntry::kDependents, 9);
  st32(cell(1) + SectionCell::kEntry, 4);
  fake(guest_addr::Package_FindEntry92, "Package_FindEntry92")
      .pops(4)
      .does([](GuestContext& g, const FakeCall& k) {
        g.g_eax = k.args[0] == 4 ? kEntry : (k.args[0] == 9 ? kItem : 0);
      });
  // Slot 3 is the same fake as the models', so the item's draw lands in drawn_ too, ahead of the
  // objects because streamed content comes first.
  put_vtable(kItemTable, {0, 0, 0, kSlots + 3 * 16});
  put_object(kItem, kItemTable);
  // The item's own count is 0, so the pass has to ask for one, and this 3 is the size the creation
  // must receive.
  auto& count = fake(guest_addr::Object_QuerySlot14Short, "Object_QuerySlot14Short").returns(3);
  auto& create = fake(guest_addr::Array104_Create, "Array104_Create")
                     .pops(4)
                     .does([](GuestContext&, const FakeCall& k) {
                       st32(k.ecx, 0x660000);
                       st32(k.ecx + 4, k.args[0]);
                     });
  run();
  EXPECT_EQ(count.call(0).ecx, kItem);
  EXPECT_EQ(create.call(0).ecx, kPairs);
  EXPECT_EQ(create.call(0).args[0], 3u);
  ASSERT_GE(drawn_.size(), 1u);
  EXPECT_EQ(drawn_[0].model, kItem);
  EXPECT_EQ(drawn_[0].part, 0x660000u);
}

TEST_F(CellDrawTest, TheCellsLightBlend) {
  // A cell without objects: the cell's blend is in force until the end of the cell.
  st32(kBlocks + 0x100 + CellObjects::kCount, 0);
  std::vector<uint32_t> seen;
  // Without objects the renderer slot is called once, for the entry matrix, and that comes before
  // the blend is reset. The callback therefore sees the cell's own values.
  world_slot_->does([&](GuestContext&, const FakeCall&) {
    seen = {ld16(guest_data::LightBlendPair), ld16(guest_data::LightBlendPairNext),
            ld8(guest_data::LightBlendFactor)};
  });
  run();
  EXPECT_THAT(seen, ::testing::ElementsAre(2, 3, 192)) << "channel 3 holds 2.75";
  EXPECT_EQ(ld8(guest_data::LightBlendFactor), 0u) << "reset at the end of the cell";
  st32(kSection + Section::kWordCount, 0);
  run();
  EXPECT_THAT(seen, ::testing::ElementsAre(0, 1, 0)) << "no light channels: 0.0";
}

// The animation time (1 / 3) x 1.25 of an animated object: at 0x007F the quotient rounds to
// 0x3EAAAAAB first and the product to 0x3ED55556; at 0x037F the double steps store as 0x3ED55555.
// Worked out with exact fractions.
TEST_F(CellDrawTest, TheAnimationTimeRoundsAtTheControlWord) {
  st32(guest_data::ModelFrameCounter, 1);
  st32(guest_data::TickRate, 3);
  stf32(guest_data::TimeScale, 1.25f);
  // 0x20 is the animated flag. The other two objects lack it, so each run selects frame keys
  // exactly once.
  st8(object(0) + PackageObject::kFlags, 0x20);
  auto& select = fake(guest_addr::FrameKeys_SelectBlend, "FrameKeys_SelectBlend").pops(8);
  const struct {
    uint16_t cw;
    uint32_t time;
  } cases[] = {{0x007F, 0x3ED55556u}, {0x037F, 0x3ED55555u}};
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    // Without this the second case would find object 0 already marked and select no keys.
    st32(kMask, 0);
    select.clear();
    run();
    ASSERT_EQ(select.count(), 1u) << std::hex << k.cw;
    EXPECT_EQ(select.call(0).args[1], k.time) << std::hex << k.cw;
  }
}

// The blend factors with a blend scale of 100, worked out with exact fractions, each x87 step
// rounded to 53 or 24 bits: the cell's light 2.26f (0x4010A3D7) leaves 0.25999999046 x 100 =
// 25.99999904..., 26 once rounded to 24 bits; object 0's base 5 + channel 0.96f (0x3F75C28F) stays
// unstored, so its fraction is 0.96f itself and x 100 = 95.99999785..., 96 at 24 bits (a sum
// rounded to a float, 5.96000004, would give 96 at both words); the draw record's blend 0.96f gives
// the same two factors.
TEST_F(CellDrawTest, BlendFactorsRoundAtThePrecisionControl) {
  // Multiplying by 256 only shifts the exponent and does not round. A scale of 100 does round,
  // which is what tells the two control words apart.
  stf32(guest_data::Float_2F61A4, 100.0f);
  put_words(kLights, {0, 0x3F75C28Fu, 0, 0x4010A3D7u});
  st32(kEntries + 16, 0x100);  // model 0 has a level table
  fake(guest_addr::PointList_NearestDistance, "PointList_NearestDistance").pops(4).returns_st0(1.0);
  fake(guest_addr::LodList_Select, "LodList_Select")
      .returns(1)
      .does([this](GuestContext&, const FakeCall& k) {
        // 0x00040000 is level 0 with flag 0x04, so the record's blend sets the frame weight.
        put_words(k.args[0], {k.args[1], 0x00040000u, 0x3F75C28Fu, 0, 0});
      });
  std::vector<uint32_t> factors;  // at each change of the world transform: the cell's first
  // The first call comes with object 0's matrix, before that object's own light is blended, so
  // factors[0] is the cell's factor.
  world_slot_->does([&](GuestContext&, const FakeCall&) {
    factors.push_back(ld8(guest_data::LightBlendFactor));
  });
  struct Case {
    uint32_t cw, cell, object, record;
  };
  // Truncation makes the rounding visible: 25.99999904 becomes 25, while a product already rounded
  // up to 26 stays 26.
  const Case cases[] = {{0x037F, 25, 95, 95}, {0x007F, 26, 96, 96}};
  for (const Case& k : cases) {
    // The mask must be cleared for object 0 to be drawn again, and the records emptied so that
    // index 0 belongs to the current case.
    st32(kMask, 0);
    drawn_.clear();
    factors.clear();
    c.g_fpu_cw = k.cw;
    run();
    ASSERT_GE(drawn_.size(), 1u);
    ASSERT_GE(factors.size(), 1u);
    EXPECT_EQ(factors[0], k.cell) << std::hex << k.cw;
    EXPECT_EQ(drawn_[0].pair, 5u);
    EXPECT_EQ(drawn_[0].factor, k.object) << std::hex << k.cw;
    EXPECT_EQ(drawn_[0].weight, k.record) << std::hex << k.cw;
  }
}

}  // namespace cell_draw_test
