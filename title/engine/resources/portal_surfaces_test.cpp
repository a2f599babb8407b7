/*
 * Runs Section_DrawPortalSurfaces on a section, portals and surfaces laid out by hand in guest
 * memory, with fakes in place of the renderer's three slots and the record lookup. The fixture
 * builds four portals with an identity clip matrix, so a vertex's z is its depth. While a polygon
 * call runs, its fake copies the alphas and the first x into vectors, and the tests compare these
 * with worked fades. Tests change single portals or surfaces before calling run(), and those that
 * compare the vectors after a second run clear them first.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/resources/record_arrays.h"
#include "title/engine/resources/section.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_resources.h"

namespace portal_surfaces_test {

constexpr uint32_t kSection = 0x500000;
constexpr uint32_t kPortals = 0x520000;
constexpr uint32_t kLinks = 0x521000;
constexpr uint32_t kSurfaces = 0x530000;  // surface i at + 0x1000 i
constexpr uint32_t kState = 0x540000;
constexpr uint32_t kRenderer = 0x550000;
constexpr uint32_t kRendererTable = 0x550100;
constexpr uint32_t kSlots = 0x5F0000;
constexpr uint32_t kRoot = 0x560000;

// The offset counts from the field itself, so the field's own address must be passed, not that of
// its record.
void link(uint32_t field, uint32_t target) { st32(field, target - field); }
uint32_t portal(uint32_t i) { return kPortals + PortalRecord::kSize * i; }

class PortalSurfacesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatThree, 3.0f);
    stf32(guest_data::PortalFadeScale, 0.5f);
    put_floats(guest_data::WorldViewAuxA, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    st32(guest_data::CurrentPackageRoot, kRoot);
    // Slot 33 is the highest one used, hence 34 entries; the slots that the pass does not call
    // stay 0.
    std::vector<uint32_t> table(34, 0);
    table[30] = kSlots + 30 * 16;
    table[32] = kSlots + 32 * 16;
    table[33] = kSlots + 33 * 16;
    for (uint32_t i = 0; i < 34; ++i) st32(kRendererTable + 4 * i, table[i]);
    put_object(kRenderer, kRendererTable);
    st32(guest_data::CurrentConsole, kRenderer);
    // Begin and record take one stack argument (4 bytes), polygon takes a count and an address (8
    // bytes).
    begin_ = &fake(kSlots + 30 * 16, "begin").pops(4);
    record_ = &fake(kSlots + 32 * 16, "record").pops(4);
    polygon_ =
        &fake(kSlots + 33 * 16, "polygon").pops(8).does([this](GuestContext&, const FakeCall& k) {
          // The vertices lie in the routine's own locals and are overwritten by the next surface,
          // so they must be read during the call.
          std::vector<uint32_t> alphas;
          for (uint32_t v = 0; v < k.args[0]; ++v)
            alphas.push_back(ld32(k.args[1] + 32 * v + 28) >> 24);
          polygons_.push_back(alphas);
          first_x_.push_back(ldf32(k.args[1]));
        });
    find_ =
        &fake(guest_addr::Package_FindRecord196, "Package_FindRecord196").pops(4).returns(0x570000);
    // Cell 1: a group of three links (portals 0, 1, 2), then one of a single link (portal 3).
    st16(kState + CellState::kLocation, 0x0201);
    // The routine takes the cell index from the low byte of 0x0201, which is 1, so the cell lies
    // one cell size past the start.
    const uint32_t cell = kSection + Section::kCells + SectionCell::kSize;
    st32(cell + SectionCell::kLinkCount, 4);
    link(cell + SectionCell::kLinks, kLinks);
    const uint32_t portals[] = {0, 1, 2, 3};
    for (uint32_t i = 0; i < 4; ++i) {
      st16(kLinks + 8 * i + CellLink::kPortal, static_cast<uint16_t>(portals[i]));
      // A group's length is its first link's value plus one: 2 gives links 0 to 2, 0 gives link 3
      // alone. The 0xEE in links 1 and 2 is not a length, as they do not start a group.
      st8(kLinks + 8 * i + CellLink::kFurther, i == 0 ? 2 : (i == 3 ? 0 : 0xEE));
    }
    link(kSection + Section::kPortals, kPortals);
    const float distances[] = {0.99f, 1.0f, 3.0f, 10.0f};  // fade starts -2, 0 and 7
    for (uint32_t i = 0; i < 4; ++i) {
      stf32(portal(i) + 12, distances[i]);
      link(portal(i) + PortalRecord::kObjectData, kSurfaces + 0x1000 * i);
      // The first vertex's x is the portal's number, which lets first_x_ tell which surfaces were
      // drawn.
      surface(i, 7, {{static_cast<float>(i), 0, 0}, {0, 0, -1}, {0, 0, -3}});
    }
  }
  // Lays out the ID at +4, the vertex count at +8 and 32-byte vertices from +16. Six floats fill
  // the 24 bytes that the pass copies; the colour follows at +28.
  void surface(uint32_t i, uint32_t id, std::vector<std::array<float, 3>> vertices) {
    const uint32_t s = kSurfaces + 0x1000 * i;
    put_words(s + 4, {id, static_cast<uint32_t>(vertices.size())});
    for (uint32_t k = 0; k < vertices.size(); ++k) {
      put_floats(s + 16 + 32 * k,
                 {vertices[k][0], vertices[k][1], vertices[k][2], 1, 0.25f, 0.75f});
      st32(s + 16 + 32 * k + 28, 0xC8112233);  // alpha 200
    }
  }
  int run() { return call_this(Section_DrawPortalSurfaces, kSection, kState, 0u); }
  std::vector<std::vector<uint32_t>> polygons_;
  std::vector<float> first_x_;
  FakeGuestFunction *begin_, *record_, *polygon_, *find_;
};

TEST_F(PortalSurfacesTest, SurfacesFadeWithDepth) {
  EXPECT_EQ(run(), 8);
  // Portal 0 is below 1.0; portal 3's fade start (10 - 3) lies beyond every vertex depth.
  ASSERT_EQ(polygons_.size(), 2u);
  // Portal 2 starts its fade at 0 and its deepest vertex is at 0; only a start beyond the depth is
  // left out, so it is drawn.
  EXPECT_THAT(first_x_, ::testing::ElementsAre(1, 2));
  // Fade start 1 - 3 = -2: depth 0 -> t = 1 -> 200 / 2; depth -1 -> t = 0.5 -> 50; depth -3 -> 0.
  EXPECT_THAT(polygons_[0], ::testing::ElementsAre(100, 50, 0));
  // Portals 1 and 2 both carry ID 7, so the second reuses the record found for the first.
  EXPECT_EQ(find_->count(), 1u) << "the same record ID: one lookup";
  EXPECT_EQ(find_->call(0).ecx, kRoot);
  EXPECT_EQ(find_->call(0).args[0], 7u);
  EXPECT_THAT(call_log(), ::testing::ElementsAre("Package_FindRecord196", "begin", "record",
                                                 "polygon", "begin", "record", "polygon"));
  EXPECT_EQ(begin_->call(0).args[0], 0u);
  EXPECT_EQ(record_->call(1).args[0], 0x570000u);
  EXPECT_EQ(polygon_->call(0).args[0], 3u);
}

// Portal 1 at 3 + 2^-22 (0x40400001) fades from 2^-22; its vertex at depth 8 with the scale
// 0.125 gives t = (8 - 2^-22) / 8. At 0x007F the difference rounds to 8 (a tie, to even), t = 1
// and the alpha is 254 / 2 = 127; at 0x037F t = 1 - 2^-25, 254 t truncates to 253, halved 126.
TEST_F(PortalSurfacesTest, TheFadeRoundsAtTheControlWord) {
  stf32(guest_data::PortalFadeScale, 0.125f);
  st32(portal(1) + 12, 0x40400001u);
  // One vertex gives one alpha, and portal 1 is the first surface drawn, so polygons_[0] belongs
  // to it.
  surface(1, 7, {{1, 0, 8}});
  st32(kSurfaces + 0x1000 + 16 + 28, 0xFE112233u);
  const struct {
    uint16_t cw;
    uint32_t alpha;
  } cases[] = {{0x007F, 127}, {0x037F, 126}};
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    // The vector grows across runs; without this, the second case would compare the first case's
    // alpha again.
    polygons_.clear();
    run();
    ASSERT_FALSE(polygons_.empty()) << std::hex << k.cw;
    EXPECT_THAT(polygons_[0], ::testing::ElementsAre(k.alpha)) << std::hex << k.cw;
  }
}

// The fade start is not stored: 2^25 + 4 (0x4C000001) less 3 is 2^25 + 1, beyond a surface whose
// deepest vertex lies at 2^25, so at 0x037F portal 1 is left out. At 0x007F the start rounds to
// 2^25 and the surface is drawn, its vertex at the start with alpha 0.
TEST_F(PortalSurfacesTest, TheFadeStartIsComparedUnrounded) {
  st32(portal(1) + 12, 0x4C000001u);
  surface(1, 7, {{1, 0, 33554432.0f}});
  c.g_fpu_cw = 0x037F;
  run();
  // Portal 2 keeps distance 3 and is still drawn, which shows that leaving out portal 1 does not
  // end the pass.
  EXPECT_THAT(first_x_, ::testing::ElementsAre(2));
  c.g_fpu_cw = 0x007F;
  first_x_.clear();
  polygons_.clear();
  run();
  EXPECT_THAT(first_x_, ::testing::ElementsAre(1, 2));
  ASSERT_FALSE(polygons_.empty());
  EXPECT_THAT(polygons_[0], ::testing::ElementsAre(0u));
}

TEST_F(PortalSurfacesTest, AnotherRecordIdIsLookedUpAndAFailedLookupRepeats) {
  surface(2, 8, {{0, 0, 0}});
  find_->returns(0);
  run();
  EXPECT_EQ(find_->count(), 2u);
  // Both surfaces now have ID 7, so only the zero record can cause the second lookup.
  surface(2, 7, {{0, 0, 0}});
  find_->clear();
  run();
  EXPECT_EQ(find_->count(), 2u) << "a lookup that answered 0 is repeated";
}

TEST_F(PortalSurfacesTest, NothingWithoutThePrimitiveRenderer) {
  st32(guest_data::CurrentConsole, 0);
  // The early return still pops both arguments, 8 bytes.
  EXPECT_EQ(run(), 8);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(PortalSurfacesTest, ASurfaceWithTooManyVerticesIsCutToTheArray) {
  std::vector<std::array<float, 3>> many(40, {0, 0, 0});
  // All 40 depths are 0 and portal 1's fade starts at -2, so the surface is drawn and its count
  // reaches the polygon call.
  surface(1, 7, many);
  st32(kSurfaces + 0x1000 * 2 + PortalRecord::kObjectData, 0);
  link(portal(2) + PortalRecord::kObjectData, 0);
  st32(portal(2) + PortalRecord::kObjectData, 0);
  run();
  ASSERT_GE(polygon_->count(), 1u);
  EXPECT_EQ(polygon_->call(0).args[0], 28u);
}

}  // namespace portal_surfaces_test
