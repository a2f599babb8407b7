/*
 * Runs the two view-drawing functions against a small guest scene: two packages in slots 1 and 2,
 * their cell states, sections and environment records at fixed addresses. The fixture replaces the
 * functions they call with fakes that log their arguments, and some fakes also capture globals at
 * the moment of the call, since those change again before the function returns. Each test marks
 * cells as loaded, fills the item's cell list, calls the function and then compares the logged
 * calls and the words left in guest memory. The cell pass is tested alone first, then inside the
 * whole view draw.
 */
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/data_packages/asset_manager.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/data_packages/render_params.h"
#include "title/engine/resources/box_tree.h"
#include "title/engine/resources/cell_set.h"
#include "title/engine/resources/record_arrays.h"
#include "title/engine/resources/section.h"
#include "title/engine/vector_maths/effect_instance.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_world_entities_8.h"
#include "title/symbols/platform.h"

namespace view_draw_test {

// These are guest addresses, not host pointers. They are spaced far enough apart that the records
// built at them do not overlap.
constexpr uint32_t kMgr = 0x1000000;
constexpr uint32_t kPackageList = 0x1010000;
constexpr uint32_t kSlots = 0x1020000;
constexpr uint32_t kItem = 0x1030000;
constexpr uint32_t kCellList = 0x1040000;
constexpr uint32_t kPackages = 0x1100000;  // 0x1000 apart
constexpr uint32_t kStates = 0x1200000;    // CellState arrays, 0x1000 apart
constexpr uint32_t kSections = 0x1300000;
constexpr uint32_t kEnvs = 0x1400000;  // environment records, 0x100 apart
constexpr uint32_t kTarget = 0x1500000;
constexpr uint32_t kRenderer = 0x1510000;
constexpr uint32_t kRendererVtable = 0x1520000;
constexpr uint32_t kWorldFn = 0x1530000;
constexpr uint32_t kLighting = 0x1540000;
constexpr uint32_t kFile = 0x1550000;

uint32_t package(uint32_t i) { return kPackages + 0x1000 * i; }
// Uses the same base and stride that SetUp stores as each package's state array, so a cell found
// through its location code is the one the test wrote. Package 1, cell 3 lies at 0x1201000 plus
// three state sizes.
uint32_t state(uint32_t p, uint32_t z) { return kStates + 0x1000 * p + CellState::kSize * z; }
uint32_t env(uint32_t k) { return kEnvs + 0x100 * k; }

// Holds the shared scene and keeps pointers to the fakes whose calls the tests inspect. The scene
// is rebuilt for each test, so a test may freely change packages and records.
class ViewDrawTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::Float_338B1C, 0.25f);
    stf32(guest_data::LargeDistanceSentinel, 1e9f);
    // Two packages in slots 1 and 2, both active.
    put_words(kPackageList, {package(0), package(1)});
    st32(kMgr + AssetManager::kPackages + WordList::kCount, 2);
    st32(kMgr + AssetManager::kPackages + WordList::kData, kPackageList);
    // Four words per slot: slot 0 stays empty, slot 1 ends in package 0 and slot 2 in package 1.
    // Package numbers here are therefore one lower than their slots.
    put_words(kSlots, {0, 0, 0, 0, 0, 0, 1, package(0), 0, 0, 2, package(1)});
    st32(kMgr + AssetManager::kSlots + WordList::kCount, 3);
    st32(kMgr + AssetManager::kSlots + WordList::kData, kSlots);
    st32(kMgr + AssetManager::kLighting, kLighting);
    for (uint32_t p = 0; p < 2; ++p) {
      st8(package(p) + Package::kActive, 1);
      st32(package(p) + Package::kCellSet + CellSet::kStateData, kStates + 0x1000 * p);
    }
    // Package 1 is left without a file on purpose, so its cells must be drawn with a package root
    // of 0.
    st32(package(0) + Package::kFile, kFile);
    st32(kFile + PackageFile::kDataPackage, 0x1560000);
    st32(kItem + ViewItem::kCells0 + WordList::kData, kCellList);
    st32(guest_data::CurrentConsole, kTarget);
    st32(guest_data::RendererObject, kRenderer);
    // The world reload is expected at entry 8 of the renderer's table, so eight empty entries come
    // first.
    put_vtable(kRendererVtable, {0, 0, 0, 0, 0, 0, 0, 0, kWorldFn});
    put_object(kRenderer, kRendererVtable);
    fake(kWorldFn, "ReloadWorld");
    fake(guest_addr::ResourceObj_GetObject132, "GetSection")
        .does([](GuestContext& g, const FakeCall& k) {
          g.g_eax = k.ecx == package(0) ? kSections : k.ecx == package(1) ? kSections + 0x1000 : 0;
        });
    // Cell k of either section has the environment record env(k); cell 9 has none.
    fake(guest_addr::ResourceObj_GetEntryData, "GetEnvironment")
        .pops(4)
        .does([](GuestContext& g, const FakeCall& k) {
          g.g_eax = k.args[0] == 9 ? 0 : env(k.args[0]);
        });
    combine_ = &fake(guest_addr::RenderParams_Combine, "Combine")
                    .does([](GuestContext& g, const FakeCall& k) {
                      // Checked inside the fake because the parameter block is a local of the
                      // drawing function and is gone once that returns.
                      EXPECT_EQ(ld16(k.args[0] + RenderParams::kFlags), 0);
                      g.g_eax = k.args[0];
                    });
    objects_ = &fake(guest_addr::Section_DrawCellObjects, "DrawObjects")
                    .pops(12)
                    .does([this](GuestContext&, const FakeCall&) {
                      // The root is a global that is rewritten for each drawn cell, so it has to
                      // be sampled while the draw call is running.
                      roots_.push_back(ld32(guest_data::CurrentPackageRoot));
                    });
    portals_ = &fake(guest_addr::Section_DrawPortalSurfaces, "DrawPortals").pops(8);
    carrier_ = &fake(guest_addr::AssetManager_DrawCellObject, "DrawCellObject").pops(8);
    // A zeroed word would mean slot 0 and make each cell a carrier, so the records start at -1.
    for (uint32_t k = 0; k < 10; ++k) st32(env(k) + CellInfo::kOwnedSlot, 0xFFFFFFFF);
  }
  void cells(std::vector<uint32_t> list) {
    for (uint32_t i = 0; i < list.size(); ++i) st32(kCellList + 4 * i, list[i]);
    st32(kItem + ViewItem::kCells0 + WordList::kCount, static_cast<uint32_t>(list.size()));
  }
  // Cell z of package p, loaded, with its location code.
  uint32_t loaded(uint32_t p, uint32_t z) {
    st8(state(p, z) + CellState::kLoaded, 1);
    // The slot is p + 1: package 1, cell 3 gets the code 0x0203.
    st16(state(p, z) + CellState::kLocation, static_cast<uint16_t>(((p + 1) << 8) | z));
    return state(p, z);
  }
  FakeGuestFunction *combine_, *objects_, *portals_, *carrier_;
  std::vector<uint32_t> roots_;
};

TEST_F(ViewDrawTest, CellsAreDrawnAndTheFirstMarkedOnesGiveColourAndCarrier) {
  uint32_t a = loaded(0, 1), b = loaded(0, 2), cc = loaded(1, 3), d = loaded(1, 4);
  // Its location code is valid, so the clear loaded byte is the one reason for it to be left out.
  uint32_t unloaded = state(0, 5);
  st16(unloaded + CellState::kLocation, 0x0105);
  // Two records offer a colour. The one of b comes earlier in the list and has to win over that of
  // cc, whatever their values.
  st32(env(2) + CellInfo::kEnvironmentFlags, CellInfo::kHasPassColour);
  st32(env(2) + CellInfo::kPassColour, 0xAA123456);
  st32(env(3) + CellInfo::kEnvironmentFlags, CellInfo::kHasPassColour);
  st32(env(3) + CellInfo::kPassColour, 0x00654321);
  // Slot 0 is the lowest value that counts. Cell d also owns a slot but comes later, so cc must be
  // the carrier.
  st32(env(3) + CellInfo::kOwnedSlot, 0);
  st32(env(4) + CellInfo::kOwnedSlot, 2);
  cells({a, unloaded, b, cc, d});
  std::vector<float> base;
  // Sixteen different values from -3.0 to 4.5, so a swapped or dropped matrix element would show
  // in the comparison at the end.
  for (int k = 0; k < 16; ++k) base.push_back(0.5f * k - 3.0f);
  for (int k = 0; k < 16; ++k) stf32(guest_data::DrawBaseMatrix + 4 * k, base[k]);
  // The result compared here is the number of argument bytes the function removes from the stack,
  // one word in this case.
  EXPECT_EQ(call_this(AssetManager_DrawCells, kMgr, kItem), 4);
  ASSERT_EQ(objects_->count(), 4u);
  EXPECT_EQ(objects_->call(0).ecx, kSections);
  EXPECT_EQ(objects_->call(0).args[0], package(0) + Package::kCellSet);
  EXPECT_EQ(objects_->call(0).args[1], a);
  // The unloaded cell takes no call number: calls 0 to 3 are a, b, cc and d, and call 2 is thus
  // the first from package 1.
  EXPECT_EQ(objects_->call(2).ecx, kSections + 0x1000);
  EXPECT_EQ(portals_->call(3).args[0], d);
  EXPECT_EQ(portals_->call(3).args[1], objects_->call(3).args[2]);  // the local parameters
  EXPECT_EQ(combine_->call(0).args[1], package(0) + Package::kRenderParams);
  EXPECT_EQ(combine_->call(0).args[2], kMgr + AssetManager::kRenderParams);
  EXPECT_EQ(roots_, (std::vector<uint32_t>{0x1560000, 0x1560000, 0, 0}));
  ASSERT_EQ(carrier_->count(), 1u);
  EXPECT_EQ(carrier_->call(0).args[0], kItem);
  EXPECT_EQ(carrier_->call(0).args[1], cc);
  // The top byte 0xAA of the record's colour is masked off and replaced by the set mark.
  EXPECT_EQ(ld32(kTarget + DrawTarget::kPassColour), 0x80123456u);
  EXPECT_EQ(ld8(guest_data::DrawMatrixDirty), 1);
  EXPECT_EQ(floats_at(guest_data::WorldMatrix, 16), base);  // identity x the base matrix
}

TEST_F(ViewDrawTest, InactiveOrMissingPackagesAndRecordsAddNothing) {
  // Cell 9 has no environment record but still has to be drawn. Cell b has a record with a colour,
  // which must not be used.
  uint32_t a = loaded(0, 9), b = loaded(1, 1);
  // The value is nonzero with bit 0 clear, which tells a test of that bit from a plain test
  // against zero.
  st8(package(1) + Package::kActive, 2);
  st32(env(1) + CellInfo::kEnvironmentFlags, CellInfo::kHasPassColour);
  st32(env(1) + CellInfo::kPassColour, 0x111111);
  uint32_t lost = state(0, 7);
  st8(lost + CellState::kLoaded, 1);
  st16(lost + CellState::kLocation, 0x0707);  // slot 7 does not exist
  cells({a, b, lost});
  call_this(AssetManager_DrawCells, kMgr, kItem);
  EXPECT_EQ(objects_->count(), 1u);  // a, whose cell has no record
  EXPECT_EQ(carrier_->count(), 0u);
  EXPECT_EQ(ld32(kTarget + DrawTarget::kPassColour), 0x80000000u);
  // Without the draw target nothing is done at all.
  st32(guest_data::CurrentConsole, 0);
  // The earlier call count is dropped so that the zero below speaks for the second run alone.
  objects_->clear();
  call_this(AssetManager_DrawCells, kMgr, kItem);
  EXPECT_EQ(objects_->count(), 0u);
}

TEST_F(ViewDrawTest, DrawViewSetsTheLightDefaultsAroundItsPasses) {
  const uint32_t e = guest_data::CurrentCellEnvironment;
  // Six different words, so a value restored to the wrong place would be noticed. The low byte of
  // the last one is the flag, and the bytes above it have to survive.
  put_words(e, {0x11, 0x22, 0x33, 0x44, 0x55, 0xAABBCC01});
  auto& prepare = fake(guest_addr::LightPool_AssignToLeaves, "Prepare").pops(4);
  std::vector<uint32_t> during;
  fake(guest_addr::AssetManager_DrawMirrorPass, "Mirror").does([&](GuestContext&, const FakeCall&) {
    // Taken from within the mirror pass, because the saved words are back in place by the time the
    // function returns.
    for (uint32_t k = 0; k < 6; ++k) during.push_back(ld32(e + 4 * k));
    during.push_back(ld32(guest_data::ActiveLightingObject));
  });
  fake(guest_addr::AssetManager_DrawSceneObjects, "SceneObjects");
  // With no cells the real cell pass still runs and stores its colour word, which is how its call
  // is recognised further down.
  cells({});
  clear_calls();
  EXPECT_EQ(call_this(AssetManager_DrawView, kMgr, kItem), 4);
  EXPECT_EQ(prepare.call(0).ecx, kLighting);
  EXPECT_EQ(prepare.call(0).args[0], kSections);
  EXPECT_EQ(call_log().last(2), (std::vector<std::string>{"Mirror", "SceneObjects"}));
  float q = 0.25f, big = 1e9f;
  uint32_t qb, bb;
  // The floats are compared as bit patterns, since the captured words are raw integers.
  std::memcpy(&qb, &q, 4);
  std::memcpy(&bb, &big, 4);
  EXPECT_EQ(during, (std::vector<uint32_t>{0x80808080u, qb, bb, qb, bb, 0xAABBCC00u, kLighting}));
  EXPECT_EQ(ld32(e + CellEnvironment::kFlag), 0xAABBCC01u);  // all of the word restored
  EXPECT_EQ(ld32(e), 0x11u);
  EXPECT_EQ(ld32(guest_data::ActiveLightingObject), 0u);
  EXPECT_EQ(ld32(kTarget + DrawTarget::kPassColour), 0x80000000u);
  // No first package: nothing at all.
  st32(kPackageList, 0);
  // The log is emptied so that it can show that the early return comes before the first outside
  // call.
  clear_calls();
  call_this(AssetManager_DrawView, kMgr, kItem);
  EXPECT_TRUE(call_log().empty());
}

}  // namespace view_draw_test
