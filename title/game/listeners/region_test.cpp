/*
 * Checks the guest functions that work on a region record: whether a position lies within its
 * outline, height window and circles, how it is pushed out of the circles, and how the record is
 * filled in. The fixture writes a record, its item and a square outline into guest memory, and
 * answers asset lookups from a map that tests can edit. Tests then overwrite points, circles or
 * record words, call a function through a helper that also checks the bytes it removes from the
 * stack, and compare AL and the memory left behind. The last test covers the starting of a sound
 * list, which uses no record.
 */
#include <map>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/engine_core.h"

namespace region_test {

constexpr uint32_t kOutline = 0x600000;
constexpr uint32_t kCircles = 0x608000;
constexpr uint32_t kItem = 0x610000;
constexpr uint32_t kRec = 0x620000;
constexpr uint32_t kPos = 0x630000;
constexpr uint32_t kCircleId = 0x0C000021;
constexpr uint32_t kOutlineId = 0x0C000022;

// The three floats at the head of a list entry. For an outline they are a position; for a circle
// list y carries the radius and x and z the centre.
struct P3 {
  float x, y, z;
};

// Record words as these tests use them: +4 the item, +8 the circle list's asset ID (0 for none),
// +12, +16 and +20 the floats of the height window, +24 its flags.
class RegionTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    // The extra distance the circle push adds beyond radius plus margin. A quarter is exact in
    // binary, so the expected positions can be compared for equality.
    stf32(guest_data::WindClothMeshWindY, 0.25f);
    assets_ = {{kCircleId, kCircles}, {kOutlineId, kOutline}};
    find_ = &fake(guest_addr::AssetManager_Find, "AssetManager_Find").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      EXPECT_EQ(k.ecx, guest_data::AssetManager);
      auto it = assets_.find(k.args[0]);
      // An ID missing from the map resolves to 0, so erasing an entry makes its list unresolvable.
      g.g_eax = it == assets_.end() ? 0 : it->second;
    });
    // The item links the record to the outline: its address at +8 and its asset ID at +12.
    put_words(kItem, {0, 0, kOutline, kOutlineId, 0});
    put_words(kRec, {0, kItem, 0, 0, 0, 0, 0});
    outline({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}});
  }
  // Writes a point list: the count at +72, and at +76 an offset, counted from +76 itself, to the
  // first 40-byte entry. value goes to +12 of each entry, which ResolveAndScale turns into the
  // radius.
  static void entries(uint32_t asset, const std::vector<P3>& pts, float value = 0) {
    st32(asset + 72, static_cast<uint32_t>(pts.size()));
    st32(asset + 76, 0x20);
    for (size_t i = 0; i < pts.size(); ++i) {
      uint32_t e = asset + 76 + 0x20 + 40 * static_cast<uint32_t>(i);
      stf32(e, pts[i].x);
      stf32(e + 4, pts[i].y);
      stf32(e + 8, pts[i].z);
      stf32(e + 12, value);
    }
  }
  void outline(const std::vector<P3>& pts) { entries(kOutline, pts); }
  // Circles (x, radius, z).
  void circles(const std::vector<P3>& cs) {
    entries(kCircles, cs);
    // The record holds the list's ID, not its address, so functions that use the circles have to
    // look it up.
    st32(kRec + 8, kCircleId);
  }
  uint8_t test(GuestFn fn, float x, float y, float z) {
    put_floats(kPos, {x, y, z, 7});
    EXPECT_EQ(call_this(fn, kRec, kPos), 4);
    return c.al();
  }
  // Passes the position as four floats on the stack instead of by address, hence 16 bytes removed
  // rather than 4.
  uint8_t by_value(GuestFn fn, float x, float y, float z) {
    EXPECT_EQ(call_this(fn, kRec, x, y, z, 7.0f), 16);
    return c.al();
  }
  std::map<uint32_t, uint32_t> assets_;
  // Kept so that tests can count lookups and show when none was made.
  FakeGuestFunction* find_ = nullptr;
};

TEST_F(RegionTest, ResolveAndScaleAttachesTheCircleList) {
  // Each radius becomes half the entry's value, 6 x 0.5 = 3, replacing the 0 and 9 written here.
  entries(kCircles, {{1, 0, 2}, {3, 9, 4}}, 6.0f);
  EXPECT_EQ(call_this(ListAsset_ResolveAndScale, kRec, kCircleId), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld32(kRec + 8), kCircleId);
  EXPECT_EQ(ldf32(kCircles + 76 + 0x20 + 4), 3.0f);
  // Offset 44 is the second entry's radius: 40 for the first entry plus 4.
  EXPECT_EQ(ldf32(kCircles + 76 + 0x20 + 44), 3.0f);
  // Again: the same radii, from the stored value.
  EXPECT_EQ(call_this(ListAsset_ResolveAndScale, kRec, kCircleId), 4);
  EXPECT_EQ(ldf32(kCircles + 76 + 0x20 + 4), 3.0f);
  // Unresolved: +8 kept; the ID of no asset: +8 cleared without a lookup.
  uint32_t lookups = static_cast<uint32_t>(find_->count());
  EXPECT_EQ(call_this(ListAsset_ResolveAndScale, kRec, 0x0C000099u), 4);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(kRec + 8), kCircleId);
  EXPECT_EQ(call_this(ListAsset_ResolveAndScale, kRec, 0x0B000000u), 4);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(kRec + 8), 0u);
  EXPECT_EQ(find_->count(), lookups + 1);
  // An empty list is still attached.
  entries(kCircles, {});
  EXPECT_EQ(call_this(ListAsset_ResolveAndScale, kRec, kCircleId), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld32(kRec + 8), kCircleId);
}

TEST_F(RegionTest, MeanHeight) {
  // The mean is (1 + 2 + 6) / 3 = 3, and only a height strictly above it passes.
  outline({{0, 1, 0}, {10, 2, 0}, {10, 6, 10}});
  EXPECT_EQ(test(PointListAsset_IsAboveMeanHeight, 0, 3.5f, 0), 1u);
  EXPECT_EQ(test(PointListAsset_IsAboveMeanHeight, 0, 3.0f, 0), 0u);  // exactly the mean
  outline({});
  EXPECT_EQ(test(PointListAsset_IsAboveMeanHeight, 0, 100.0f, 0), 0u);  // 0 / 0
}

// The square (0,0) (10,0) (10,10) (0,10): (x, z) -> inside.
TEST_F(RegionTest, OutlineTest) {
  struct Case {
    float x, z;
    uint8_t inside;
  };
  // The edges x = 0, x = 10 and z = 0 count as inside and z = 10 does not.
  const Case cases[] = {{5, 5, 1}, {15, 5, 0}, {5, -1, 0}, {0, 5, 1}, {10, 5, 1}, {5, 0, 1}, {5, 10, 0}};
  for (const Case& k : cases) EXPECT_EQ(test(PointListAsset_TestPosition, k.x, 0, k.z), k.inside) << k.x << " " << k.z;
  // Reversed order: the edges settle the other way.
  outline({{0, 0, 10}, {10, 0, 10}, {10, 0, 0}, {0, 0, 0}});
  // Reversing the order turns the edges x = 0 and x = 10 to outside, while z = 0 stays inside.
  const Case reversed[] = {{0, 5, 0}, {10, 5, 0}, {5, 0, 1}, {5, 5, 1}};
  for (const Case& k : reversed) EXPECT_EQ(test(PointListAsset_TestPosition, k.x, 0, k.z), k.inside) << k.x << " " << k.z;
  outline({});
  EXPECT_EQ(test(PointListAsset_TestPosition, 5, 0, 5), 0u);
  // One point encloses nothing, not even itself.
  outline({{5, 0, 5}});
  EXPECT_EQ(test(PointListAsset_TestPosition, 5, 0, 5), 0u);
}

// With 0, 5 and 2 stored, the expected limits are 0 + 2 = 2 below and 5 + 2 = 7 above, both
// inclusive. Flags 1 checks the lower limit alone, 3 checks both and 0 neither.
TEST_F(RegionTest, VerticalWindow) {
  put_floats(kRec + 12, {0.0f, 5.0f, 2.0f});
  st32(kRec + 24, 1);
  EXPECT_EQ(test(PointListAsset_TestPosition, 5, 1, 5), 0u);
  EXPECT_EQ(test(PointListAsset_TestPosition, 5, 2, 5), 1u);
  EXPECT_EQ(test(PointListAsset_TestPosition, 5, 100, 5), 1u);
  st32(kRec + 24, 3);
  EXPECT_EQ(test(PointListAsset_TestPosition, 5, 7, 5), 1u);
  EXPECT_EQ(test(PointListAsset_TestPosition, 5, 7.5f, 5), 0u);
  // A NaN height passes both limits, so rewriting the comparisons in their negated form would
  // change this result.
  EXPECT_EQ(test(PointListAsset_TestPosition, 5, std::nanf(""), 5), 1u);
  st32(kRec + 24, 0);
  EXPECT_EQ(test(PointListAsset_TestPosition, 5, -100, 5), 1u);
}

TEST_F(RegionTest, CirclesAndTheCombinedTests) {
  circles({{0, 2, 0}, {5, 1, 5}});
  // The rim belongs to the circle: distance 2 is inside radius 2, and 2.001 is not.
  EXPECT_EQ(test(PathAsset_InAnyCircle, 2, 0, 0), 1u);
  EXPECT_EQ(test(PathAsset_InAnyCircle, 2.001f, 0, 0), 0u);
  EXPECT_EQ(test(PathAsset_InAnyCircle, 5.5f, 0, 5.5f), 1u);
  struct Case {
    float x, y, z;
    uint8_t clear;
  };
  put_floats(kRec + 12, {0.0f, 0.0f, 0.0f});
  st32(kRec + 24, 1);
  // In a circle, clear, outside the outline, below the window.
  const Case cases[] = {{5, 0, 5, 0}, {8, 0, 8, 1}, {15, 0, 5, 0}, {8, -1, 8, 0}};
  for (const Case& k : cases) {
    EXPECT_EQ(by_value(PathAsset_TestInsideClear, k.x, k.y, k.z), k.clear) << k.x << " " << k.y;
    // The two tests are exact complements, so a position outside the outline or below the window
    // also counts as not clear.
    EXPECT_EQ(by_value(PathAsset_TestNotClear, k.x, k.y, k.z), 1 - k.clear) << k.x << " " << k.y;
  }
}

// The squared distance is compared unrounded: the floats 0.6 and 0.8 from the centre of a circle
// of radius 1 give 1 + 13421773 x 2^-48 at 53 bits (outside) and exactly 1 at 24 bits (on the
// rim: inside). Worked out with exact fractions.
TEST_F(RegionTest, InAnyCircleComparesTheUnroundedDistance) {
  circles({{0, 1, 0}});
  struct Case {
    uint16_t cw;
    uint8_t inside;
  } cases[] = {{0x037F, 0}, {0x007F, 1}};
  // Position and circle are the same in both turns; only the control word's rounding precision
  // decides the answer.
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(test(PathAsset_InAnyCircle, 0.6f, 0, 0.8f), k.inside) << k.cw;
  }
}

TEST_F(RegionTest, AnUnresolvedCircleListIsDroppedForGood) {
  circles({{5, 1, 5}});
  assets_.erase(kCircleId);
  EXPECT_EQ(test(PathAsset_InAnyCircle, 5, 0, 5), 0u);
  // The failed lookup clears the ID, so later calls see a record without circles and (5, 5), the
  // circle's own centre, counts as clear.
  EXPECT_EQ(ld32(kRec + 8), 0u);
  uint32_t lookups = static_cast<uint32_t>(find_->count());
  EXPECT_EQ(by_value(PathAsset_TestInsideClear, 5, 0, 5), 1u);
  EXPECT_EQ(by_value(PathAsset_TestNotClear, 5, 0, 5), 0u);
  EXPECT_EQ(find_->count(), lookups);
  st32(kRec + 8, 0x0B000000);
  EXPECT_EQ(test(PathAsset_InAnyCircle, 5, 0, 5), 0u);
  EXPECT_EQ(ld32(kRec + 8), 0u);
  EXPECT_EQ(find_->count(), lookups);
}

TEST_F(RegionTest, PushOutOfCircles) {
  circles({{0, 2, 0}});
  struct Case {
    float x, z;
    uint8_t moved;
    float x_out;
  };
  // Margin 1, radius 2: R = 3; t = (0.25 + 3) - len.
  const Case cases[] = {{1, 0, 1, 1 + (3.25f - 1)}, {3, 0, 0, 3}, {0, 0, 0, 0}};
  for (const Case& k : cases) {
    put_floats(kPos, {k.x, 9, k.z, 7});
    EXPECT_EQ(call_this(PathAsset_PushOutOfCircles, kRec, 1.0f, kPos), 8);
    EXPECT_EQ(c.al(), k.moved) << k.x;
    EXPECT_EQ(floats_at(kPos, 4), (std::vector<float>{k.x_out, 9, k.z, 7})) << k.x;
  }
  // Each circle sees the position the earlier ones left.
  circles({{0, 2, 0}, {4, 1, 0}});
  // Margin 0 gives the first circle R = 2 and a push of 2.25 - 1 = 1.25.
  put_floats(kPos, {1, 9, 0, 7});
  EXPECT_EQ(call_this(PathAsset_PushOutOfCircles, kRec, 0.0f, kPos), 8);
  EXPECT_EQ(c.al(), 1u);
  // First to x = 2.25, then the second circle (R = 1, len 1.75) leaves it alone.
  EXPECT_EQ(ldf32(kPos), 2.25f);
  st32(kRec + 8, 0);
  EXPECT_EQ(call_this(PathAsset_PushOutOfCircles, kRec, 0.0f, kPos), 8);
  EXPECT_EQ(c.al(), 0u);
}

// The push bit for bit: margin 1.456 on a circle of radius 1.1131 at (0.8957, -0.8303) and the
// title's extra 0.3009, from (0.671, 0.4719): the distance, its reciprocal and the push length
// stay on the x87 stack, the radius and the unit vector are stored. Worked out with exact
// fractions, each step rounded to 53 or 24 bits and the stores to float.
TEST_F(RegionTest, PushOutOfCirclesBitExact) {
  stf32(guest_data::WindClothMeshWindY, 0.3009f);
  circles({{0.8957f, 1.1131f, -0.8303f}});
  struct Case {
    uint16_t cw;
    uint32_t x, z;
  } cases[] = {{0x037F, 0x3ED0BBA9u, 0x3FFFBB52u}, {0x007F, 0x3ED0BBA8u, 0x3FFFBB53u}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    // Written afresh for each case because the call moves the position in place.
    put_floats(kPos, {0.671f, 9, 0.4719f, 7});
    EXPECT_EQ(call_this(PathAsset_PushOutOfCircles, kRec, 1.456f, kPos), 8);
    EXPECT_EQ(c.al(), 1u);
    EXPECT_EQ(bits(ldf32(kPos)), k.x) << k.cw;
    EXPECT_EQ(bits(ldf32(kPos + 8)), k.z) << k.cw;
  }
}

class RegionInitTest : public RegionTest {
 protected:
  void SetUp() override {
    RegionTest::SetUp();
    acquire_ = &fake(guest_addr::AssetRefCache_Acquire, "Acquire").pops(4).returns(kItem);
  }
  // Sets the fields of outline entry 0 that Init reads: the height at +4, the extent at +16 and
  // the flags at +28.
  void first_point(float y, float extent, uint8_t flags) {
    uint32_t e0 = kOutline + 76 + 0x20;
    stf32(e0 + 4, y);
    stf32(e0 + 16, extent);
    st8(e0 + 28, flags);
  }
  FakeGuestFunction* acquire_ = nullptr;
};

TEST_F(RegionInitTest, InitTakesTheWindowFromTheFirstPoint) {
  struct Case {
    uint8_t point_flags;
    uint32_t flags_before, flags_after;
    float upper;
  };
  // Bit 2 of the point's flags makes the upper limit 3 + 4 = 7; without it the limit equals the
  // height, 3. The third case shows that the record's old flags are replaced, not merged.
  const Case cases[] = {{0, 0, 0, 3}, {2, 0, 2, 7}, {1, 2, 1, 3}, {3, 0, 3, 7}};
  entries(kCircles, {{1, 0, 1}}, 4.0f);
  for (const Case& k : cases) {
    put_words(kRec, {0, 0, 0, 0, 0, 0, k.flags_before});
    first_point(3.0f, 4.0f, k.point_flags);
    EXPECT_EQ(call_this(AssetRefB_Init, kRec, kOutlineId, kCircleId), 8);
    EXPECT_EQ(c.al(), 1u);
    EXPECT_EQ(ld32(kRec + 4), kItem);
    EXPECT_EQ(ld32(kRec + 24), k.flags_after) << int(k.point_flags);
    EXPECT_EQ(ldf32(kRec + 12), 3.0f);
    EXPECT_EQ(ldf32(kRec + 16), k.upper) << int(k.point_flags);
    EXPECT_EQ(ld32(kRec + 8), kCircleId);
  }
  EXPECT_EQ(acquire_->call(0).ecx, guest_data::AssetRefCache);
  EXPECT_EQ(acquire_->call(0).args[0], kOutlineId);
  acquire_->returns(0);
  put_words(kRec, {0, 0x55, 0, 0, 0, 0, 0});
  EXPECT_EQ(call_this(AssetRefB_Init, kRec, kOutlineId, kCircleId), 8);
  EXPECT_EQ(c.al(), 0u);
  // A failed acquire leaves the old item word in place and attaches no circle list.
  EXPECT_EQ(ld32(kRec + 4), 0x55u);
  EXPECT_EQ(ld32(kRec + 8), 0u);
}

TEST_F(RegionTest, ActiveCharacterAndObjectPush) {
  constexpr uint32_t kCharScene = 0x640000;
  // No active character has been set yet, which gives 0 rather than a read through a null pointer.
  EXPECT_EQ(call_this(TestActiveCharacterAgainstRecord, kRec), 0);
  EXPECT_EQ(c.al(), 0u);
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  put_floats(kCharScene + 200, {5, 0, 5, 0});
  EXPECT_EQ(call_this(TestActiveCharacterAgainstRecord, kRec), 0);
  EXPECT_EQ(c.al(), 1u);
  put_floats(kCharScene + 200, {5, 0, 15, 0});
  EXPECT_EQ(call_this(TestActiveCharacterAgainstRecord, kRec), 0);
  EXPECT_EQ(c.al(), 0u);

  // Stands in for the query that supplies the object's margin, here 1.0 at +32 of the caller's
  // buffer. Its return value says whether there is a margin to use.
  auto& shape = fake(guest_addr::InvokeLinked324Slot75, "InvokeLinked324Slot75").returns(1).does(
      [](GuestContext&, const FakeCall& k) { stf32(k.args[0] + 32, 1.0f); });
  constexpr uint32_t kObj = 0x650000;
  put_floats(kPos, {1, 0, 0, 0});
  EXPECT_EQ(call_this(AssetRefB_PushOutForObject, kRec, kObj, kPos), 8);
  EXPECT_EQ(c.al(), 0u);  // no circle list: nothing asked
  EXPECT_EQ(shape.count(), 0u);
  circles({{0, 2, 0}});
  EXPECT_EQ(call_this(AssetRefB_PushOutForObject, kRec, kObj, kPos), 8);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(shape.call(0).args[1], kObj);
  // Radius 2 and margin 1 give R = 3, so the push is 3.25 - 1 = 2.25 from x = 1.
  EXPECT_EQ(ldf32(kPos), 3.25f);
  shape.returns(0);
  put_floats(kPos, {1, 0, 0, 0});
  EXPECT_EQ(call_this(AssetRefB_PushOutForObject, kRec, kObj, kPos), 8);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ldf32(kPos), 1.0f);
}

TEST_F(RegionTest, SoundListTryStart) {
  // The low byte of this result is 0, so AL = 1 below shows that the whole word is tested and not
  // just passed on.
  auto& start = fake(guest_addr::SoundList_Start, "SoundList_Start").pops(4).returns(0x660000);
  EXPECT_EQ(call_this(SoundList_TryStart, 0x670000u, 0x07000005u), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(start.call(0).ecx, 0x670000u);
  EXPECT_EQ(start.call(0).args[0], 0x07000005u);
  start.returns(0);
  EXPECT_EQ(call_this(SoundList_TryStart, 0x670000u, 0x07000005u), 4);
  EXPECT_EQ(c.al(), 0u);
}

}  // namespace region_test
