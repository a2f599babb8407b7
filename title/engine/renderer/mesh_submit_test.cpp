#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/engine/core/memory.h"
#include "title/engine/renderer/mesh_block.h"
#include "title/engine/renderer/render_record.h"
#include "title/engine/renderer/texture_projector.h"
#include "title/engine/renderer/vertex_program_set.h"
#include "title/engine/renderer_front/renderer.h"
#include "title/engine/renderer_front/view_base.h"
#include "title/engine/vector_maths/effect_instance.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vertex_programs.h"
#include "title/symbols/platform.h"

namespace mesh_submit_test {

constexpr uint32_t kMesh = 0x600000;
constexpr uint32_t kInstance = 0x601000;
constexpr uint32_t kOwner = 0x602000;
constexpr uint32_t kView = 0x603000;
constexpr uint32_t kRenderer = 0x610000;
constexpr uint32_t kLightBlock = 0x620000;
constexpr uint32_t kLightA = 0x621000, kLightB = 0x621100;

struct Appended {
  uint32_t list;
  std::vector<uint32_t> record;  // the record's words
};

class MeshSubmitTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(unplaced_datum(guest_unplaced_data::DefaultRangeBiasFactor), 0.5f);
    stf32(unplaced_datum(guest_unplaced_data::LevelScale), 0.25f);
    stf32(unplaced_datum(guest_unplaced_data::ThresholdConstant), 2.0f);
    stf32(guest_data::VertexProgramSet + VertexProgramSet::kProjectionDepthScale, 4.0f);
    st32(guest_data::CurrentPackageRoot, kOwner);
    st32(guest_data::CurrentConsole, kView);
    st32(guest_data::RendererObject, kRenderer);
    // World: a translation by (1, 2, 3); the renderer's view-projection scales by 2, the
    // projector's by 3.
    put_floats(guest_data::WorldMatrix, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1});
    put_floats(kRenderer + Renderer::kViewProjection,
               {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1});
    put_floats(guest_data::TextureProjector + TextureProjector::kViewProjectionMatrix,
               {3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1});
    for (uint32_t i = 0; i < 16; ++i) {
      stf32(guest_data::ViewMatrix + 4 * i, static_cast<float>(100 + i));
      stf32(guest_data::WorldViewAuxB + 4 * i, static_cast<float>(200 + i));
    }
    put_floats(guest_data::CurrentRenderParams, {0.1f, 0.2f, 0.3f, 0.4f});
    st16(guest_data::CurrentRenderParams + RenderParams::kLevel, 2);
    st32(guest_data::PartDrawRecord, 0xABC);
    st8(guest_data::FlipWinding, 1);
    st8(kMesh + MeshBlock::kDrawType, 0);
    append_ = &fake_unplaced(guest_unplaced::RenderList_AppendCopies)
                   .pops(8)
                   .does([this](GuestContext&, const FakeCall& k) {
                     EXPECT_EQ(k.args[1], 1u);
                     uint32_t list = (k.ecx - view_render_list(kView, 0)) / ArrayHost::kListBytes;
                     Appended a{list, {}};
                     for (uint32_t i = 0; i < RenderRecord::kSize; i += 4)
                       a.record.push_back(ld32(k.args[0] + i));
                     appended_.push_back(a);
                   });
    // The light selection of the active light set, cdecl (bounds box): what its pick leaves.
    lights_ = &fake(guest_addr::ActiveLighting_EvaluatePoint, "ActiveLighting_EvaluatePoint")
                   .does([this](GuestContext&, const FakeCall&) {
                     put_words(guest_data::PickedLights, {kLightA, kLightB, 0x99, 0x98});
                     st32(guest_data::PickedLightCount, 2);
                   });
  }
  void submit(uint32_t instance = kInstance) {
    appended_.clear();
    EXPECT_EQ(call_this(MeshBlock_Submit, kMesh, instance, 0x5555u), 8);
  }
  void current_fog_on() {
    const uint32_t fog = guest_data::CurrentCellEnvironment;
    st32(fog + FogSettings::kColour, 0x11223344);
    put_floats(fog + FogSettings::kFogParams, {1, 2, 0.25f, 0.75f});
    st8(fog + FogSettings::kEnabled, 3);
  }
  void set_pf(uint32_t pf) { st16(guest_data::CurrentRenderParams + RenderParams::kFlags, pf); }
  float rf(size_t k, uint32_t offset) const {
    return std::bit_cast<float>(appended_[k].record[offset / 4]);
  }
  uint32_t rw(size_t k, uint32_t offset) const { return appended_[k].record[offset / 4]; }
  uint32_t rb(size_t k, uint32_t offset) const { return (rw(k, offset & ~3u) >> (8 * (offset & 3))) & 0xFF; }
  std::vector<float> rv(size_t k, uint32_t offset, uint32_t n) const {
    std::vector<float> v;
    for (uint32_t i = 0; i < n; ++i) v.push_back(rf(k, offset + 4 * i));
    return v;
  }
  std::vector<uint32_t> lists() const {
    std::vector<uint32_t> l;
    for (const Appended& a : appended_) l.push_back(a.list);
    return l;
  }

  std::vector<Appended> appended_;
  FakeGuestFunction* append_ = nullptr;
  FakeGuestFunction* lights_ = nullptr;
};

TEST_F(MeshSubmitTest, NothingWithoutOwnerInstanceOrForANeverSubmittedMesh) {
  submit(0);
  EXPECT_TRUE(appended_.empty());
  st32(kMesh + MeshBlock::kMeshFlags, MeshBlock::kNeverSubmitted);
  submit();
  EXPECT_TRUE(appended_.empty());
  st32(kMesh + MeshBlock::kMeshFlags, 0);
  st32(guest_data::CurrentPackageRoot, 0);
  submit();
  EXPECT_TRUE(appended_.empty());
  EXPECT_EQ(lights_->count(), 0u);
}

// A plain mesh of draw type 0: one record in list 1 with the state of the moment.
TEST_F(MeshSubmitTest, ANormalRecordSamplesTheRenderersState) {
  submit();
  ASSERT_EQ(appended_.size(), 1u);
  EXPECT_EQ(appended_[0].list, 1u);
  EXPECT_EQ(rw(0, RenderRecord::kOwner), kOwner);
  EXPECT_EQ(rw(0, RenderRecord::kDrawable), kMesh);
  EXPECT_EQ(rw(0, RenderRecord::kInstance), kInstance);
  EXPECT_EQ(rv(0, RenderRecord::kModelMatrix + 48, 4), (std::vector<float>{1, 2, 3, 1}));
  EXPECT_EQ(rf(0, RenderRecord::kViewMatrix + 60), 115.0f);
  EXPECT_EQ(rf(0, RenderRecord::kCombinedMatrix + 4), 201.0f);
  // World x the renderer's view-projection: the translation doubled.
  EXPECT_EQ(rv(0, RenderRecord::kModelViewProjection, 4), (std::vector<float>{2, 0, 0, 0}));
  EXPECT_EQ(rv(0, RenderRecord::kModelViewProjection + 48, 4), (std::vector<float>{2, 4, 6, 1}));
  EXPECT_EQ(rf(0, RenderRecord::kRangeBias), 2.0f);  // depth scale 4 x factor 0.5
  EXPECT_EQ(rf(0, RenderRecord::kRangeScale), 1.0f);
  EXPECT_EQ(rb(0, RenderRecord::kRangeOverride), 0u);
  EXPECT_EQ(rb(0, RenderRecord::kProjectorPass), 0u);
  EXPECT_EQ(rb(0, RenderRecord::kFlipWinding), 1u);
  EXPECT_EQ(rv(0, RenderRecord::kTintColour, 4), (std::vector<float>{1, 1, 1, 1}));
  EXPECT_EQ(rv(0, RenderRecord::kSecondColour, 4), (std::vector<float>{1, 1, 1, 1}));
  EXPECT_EQ(rw(0, RenderRecord::kPose), 0xABCu);
  EXPECT_EQ(rv(0, RenderRecord::kParams, 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
  EXPECT_EQ(rb(0, RenderRecord::kFog + FogSettings::kEnabled), 0u);
  ASSERT_EQ(lights_->count(), 1u);
  EXPECT_EQ(lights_->call(0).args[0], kMesh + MeshBlock::kBoundsA);
  EXPECT_EQ(rw(0, RenderRecord::kLightCount), 2u);
  EXPECT_EQ(rw(0, RenderRecord::kLights), kLightA);
  EXPECT_EQ(rw(0, RenderRecord::kLights + 4), kLightB);
}

// The first rule that applies chooses the list.
TEST_F(MeshSubmitTest, TheListFollowsTheFlagsAndTheDrawType) {
  const struct {
    uint32_t pf, mesh_flags, draw_type;
    bool range;
    int32_t list;
  } cases[] = {
      {0x2000, 0, 7, false, 5},                       // pf bit 13 beats everything
      {0x4000, MeshBlock::kInstanceMaterials, 0, false, 7},
      {0x4000, 0, 0, false, 1},                       // bit 14 dropped without instance materials
      {0, 0, 5, false, 12},
      {0, 0, 1, false, 1},
      {0, 0, 2, false, 1},
      {0, 0x20000000, 0, false, 0},                   // mesh bit 29: not plain
      {0x2, 0, 0, false, 0},                          // pf bit 1: not plain
      {0, 0, 0, true, 0},                             // a depth range of its own: not plain
      {0, 0, 3, false, 8},
      {0, 0x80000000, 3, false, 10},
      {0, 0, 4, false, 9},
      {0, 0x40000000, 4, false, 11},
      {0, 0, 6, false, -1},
      {0, 0, 0xFF, false, -1},
  };
  for (const auto& k : cases) {
    set_pf(k.pf);
    st32(kMesh + MeshBlock::kMeshFlags, k.mesh_flags);
    st8(kMesh + MeshBlock::kDrawType, static_cast<uint8_t>(k.draw_type));
    st8(unplaced_datum(guest_unplaced_data::RangeEnabled), k.range ? 1 : 0);
    submit();
    if (k.list < 0) {
      EXPECT_TRUE(appended_.empty()) << k.pf << " " << k.mesh_flags << " " << k.draw_type;
      continue;
    }
    ASSERT_EQ(appended_.size(), 1u);
    EXPECT_EQ(appended_[0].list, static_cast<uint32_t>(k.list))
        << k.pf << " " << k.mesh_flags << " " << k.draw_type;
  }
}

TEST_F(MeshSubmitTest, ListFiveAndSevenAndTypeFiveAdjustTheRecord) {
  current_fog_on();
  set_pf(0x2000);
  submit();
  EXPECT_EQ(rb(0, RenderRecord::kFog + FogSettings::kEnabled), 0u);
  set_pf(0x4000);
  st32(kMesh + MeshBlock::kMeshFlags, MeshBlock::kInstanceMaterials);
  st8(unplaced_datum(guest_unplaced_data::RangeEnabled), 1);
  stf32(unplaced_datum(guest_unplaced_data::RangeFar), 3.0f);
  submit();
  EXPECT_EQ(appended_[0].list, 7u);
  EXPECT_EQ(rb(0, RenderRecord::kFog + FogSettings::kEnabled), 0u);
  EXPECT_EQ(rb(0, RenderRecord::kRangeOverride), 0u);
  EXPECT_EQ(rw(0, RenderRecord::kParams + RenderParams::kFlags) & 0xFFFF, 0x4000u);
  set_pf(0x1);
  st8(unplaced_datum(guest_unplaced_data::RangeEnabled), 0);
  st8(kMesh + MeshBlock::kDrawType, 5);
  submit();
  EXPECT_EQ(rw(0, RenderRecord::kParams + RenderParams::kFlags) & 0xFFFF, 0x31u);
}

// pf bit 1 takes the parameters' alpha (not with a depth range of its own), bit 2 their colour;
// a fixed-light block's further colour is the second colour when its sum passes the threshold.
TEST_F(MeshSubmitTest, TintAndSecondColourFromTheParameters) {
  set_pf(0x6);
  put_floats(kLightBlock + 96, {0.5f, 0.5f, 0.5f, 0.75f});  // sum 2.25 > 2
  st32(guest_data::CurrentRenderParams + RenderParams::kColourSource, kLightBlock);
  submit();
  EXPECT_EQ(rv(0, RenderRecord::kTintColour, 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
  EXPECT_EQ(rv(0, RenderRecord::kSecondColour, 4),
            (std::vector<float>{0.5f, 0.5f, 0.5f, 0.75f}));
  put_floats(kLightBlock + 96, {0.5f, 0.5f, 0.5f, 0.5f});  // exactly the threshold
  st8(unplaced_datum(guest_unplaced_data::RangeEnabled), 1);
  submit();
  EXPECT_EQ(rv(0, RenderRecord::kTintColour, 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 1.0f}));
  EXPECT_EQ(rv(0, RenderRecord::kSecondColour, 4), (std::vector<float>{1, 1, 1, 1}));
}

// A depth range of its own: bias s x near, scale 1 / (s x far - s x near), drawn blended; with
// far equal to near the default range stays.
TEST_F(MeshSubmitTest, TheRenderersDepthRangeOverridesTheDefault) {
  st8(unplaced_datum(guest_unplaced_data::RangeEnabled), 1);
  stf32(unplaced_datum(guest_unplaced_data::RangeNear), 0.5f);
  stf32(unplaced_datum(guest_unplaced_data::RangeFar), 1.0f);
  submit();
  EXPECT_EQ(rf(0, RenderRecord::kRangeBias), 2.0f);
  EXPECT_EQ(rf(0, RenderRecord::kRangeScale), 0.5f);
  EXPECT_EQ(rb(0, RenderRecord::kRangeOverride), 1u);
  stf32(unplaced_datum(guest_unplaced_data::RangeFar), 0.5f);
  submit();
  EXPECT_EQ(rf(0, RenderRecord::kRangeBias), 2.0f);  // 4 x 0.5 from the default factor
  EXPECT_EQ(rf(0, RenderRecord::kRangeScale), 1.0f);
  EXPECT_EQ(rb(0, RenderRecord::kRangeOverride), 0u);
  EXPECT_EQ(appended_[0].list, 0u);  // still not plain
}

// The two scaled depths stay on the x87 stack for the difference; the bias is stored from the
// first. Depth scale 4, near 0.1, far 0.9: rangeScale 1 / (3.6 - 0.4) is 0x3EA00000 at 53 bits
// and 0x3EA00001 at 24. Worked out with exact fractions rounded to 53 or 24 bits at each step.
TEST_F(MeshSubmitTest, TheDepthRangeFollowsThePrecisionControl) {
  st8(unplaced_datum(guest_unplaced_data::RangeEnabled), 1);
  stf32(unplaced_datum(guest_unplaced_data::RangeNear), 0.1f);
  stf32(unplaced_datum(guest_unplaced_data::RangeFar), 0.9f);
  struct Case {
    uint16_t cw;
    uint32_t scale;
  };
  for (const Case& k : {Case{0x037F, 0x3EA00000u}, Case{0x007F, 0x3EA00001u}}) {
    c.g_fpu_cw = k.cw;
    submit();
    EXPECT_EQ(rw(0, RenderRecord::kRangeBias), 0x3ECCCCCDu) << k.cw;
    EXPECT_EQ(rw(0, RenderRecord::kRangeScale), k.scale) << k.cw;
  }
}

TEST_F(MeshSubmitTest, TheRenderersFogUnlessTheMeshKeepsItOff) {
  current_fog_on();
  submit();
  EXPECT_EQ(rw(0, RenderRecord::kFog + FogSettings::kColour), 0x11223344u);
  EXPECT_EQ(rf(0, RenderRecord::kFog + FogSettings::kFogParams + 12), 0.75f);
  EXPECT_EQ(rb(0, RenderRecord::kFog + FogSettings::kEnabled), 3u);
  st32(kMesh + MeshBlock::kMeshFlags, MeshBlock::kSubmitWithoutFog);
  submit();
  EXPECT_EQ(rb(0, RenderRecord::kFog + FogSettings::kEnabled), 0u);
}

// The projector pass: the projector's view-projection, no lights, no fog; lists 4 and 3 by the
// mesh's flags (in that order) with the level's shade, or list 2 for a view in the pass.
TEST_F(MeshSubmitTest, AProjectorPassPreparesOffscreenRecords) {
  st8(guest_data::AuxPassFlag, 1);
  current_fog_on();
  st32(kMesh + MeshBlock::kMeshFlags, 0x88000);
  st8(kMesh + MeshBlock::kDrawType, 7);
  submit();
  EXPECT_EQ(lists(), (std::vector<uint32_t>{4, 3}));
  EXPECT_EQ(rb(0, RenderRecord::kProjectorPass), 1u);
  EXPECT_EQ(rw(0, RenderRecord::kLightCount), 0u);
  EXPECT_EQ(rb(0, RenderRecord::kFog + FogSettings::kEnabled), 0u);
  EXPECT_EQ(rv(0, RenderRecord::kModelViewProjection + 48, 4), (std::vector<float>{3, 6, 9, 1}));
  EXPECT_EQ(rv(0, RenderRecord::kTintColour, 4), (std::vector<float>{0.5f, 0.5f, 0.5f, 1}));
  EXPECT_EQ(lights_->count(), 0u);
  st32(kMesh + MeshBlock::kMeshFlags, 0x18000);  // list 4 only, keeping its materials: no shade
  submit();
  EXPECT_EQ(lists(), (std::vector<uint32_t>{4}));
  EXPECT_EQ(rv(0, RenderRecord::kTintColour, 4), (std::vector<float>{1, 1, 1, 1}));

  const struct {
    uint32_t mesh_flags, pf, view_flags;
    bool appended;
  } cases[] = {
      {0, 0, TextConsole::kProjectorPass, true},
      {0, 0, 0, false},
      {0x80000000, 0, TextConsole::kProjectorPass, false},  // bit 31 blocks
      {0, 0x2, TextConsole::kProjectorPass, false},         // pf bit 1 blocks
      {0x40000000, 0, TextConsole::kProjectorPass, false},  // bit 30: only the listed ones
      {0, 0x400, TextConsole::kProjectorPass, false},       // pf bit 10: nothing at all
  };
  for (const auto& k : cases) {
    st32(kMesh + MeshBlock::kMeshFlags, k.mesh_flags);
    set_pf(k.pf);
    st32(kView + TextConsole::kViewFlags, k.view_flags);
    submit();
    EXPECT_EQ(lists(), k.appended ? std::vector<uint32_t>{2} : std::vector<uint32_t>{})
        << k.mesh_flags << " " << k.pf;
    if (k.appended) {
      EXPECT_EQ(rv(0, RenderRecord::kTintColour, 4), (std::vector<float>{0.5f, 0.5f, 0.5f, 1}));
    }
  }
}

}  // namespace mesh_submit_test

namespace mesh_submit_test {

// Comparisons with a NaN: a further colour whose sum is NaN is not taken as the second colour; a
// NaN depth range counts as different from its other end, so the record takes its own range.
TEST_F(MeshSubmitTest, NaNsNeverPassTheThresholdAndMakeADepthRangeOfItsOwn) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  st32(guest_data::CurrentRenderParams + RenderParams::kColourSource, kLightBlock);
  put_floats(kLightBlock + 96, {nan, 1.5f, 1.5f, 1.5f});
  submit();
  EXPECT_EQ(rv(0, RenderRecord::kSecondColour, 4), (std::vector<float>{1, 1, 1, 1}));
  put_floats(kLightBlock + 96, {0.5f, 0.5f, 0.5f, 0.625f});  // 2.125 > 2
  submit();
  EXPECT_EQ(rv(0, RenderRecord::kSecondColour, 4),
            (std::vector<float>{0.5f, 0.5f, 0.5f, 0.625f}));

  st8(unplaced_datum(guest_unplaced_data::RangeEnabled), 1);
  stf32(unplaced_datum(guest_unplaced_data::RangeNear), 0.5f);
  stf32(unplaced_datum(guest_unplaced_data::RangeFar), nan);
  submit();
  EXPECT_EQ(rb(0, RenderRecord::kRangeOverride), 1u);
  EXPECT_EQ(rf(0, RenderRecord::kRangeBias), 2.0f);
  EXPECT_TRUE(std::isnan(rf(0, RenderRecord::kRangeScale)));
  EXPECT_EQ(appended_[0].list, 0u);
}

}  // namespace mesh_submit_test
