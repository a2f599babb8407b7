/*
 * Checks level selection and the per-level part arrays against lists built in guest memory.
 * LodTest writes a level list, calls the selection routine with an output record full of marker
 * values and reads back the level, entry, flags and ranges; some fade tests call SetFade directly
 * for distances at which the walk would not stop on that level. Two tests run the same input at
 * two x87 precisions, where a single rounding changes the outcome. LevelArraysTest fakes the table
 * lookup and the array calls and compares which holder received which part count.
 */
#include <initializer_list>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/large_routine_driver/dynamics_world.h"
#include "title/engine/large_routine_driver/lod.h"
#include "title/engine/vector_maths/effect_instance.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_vector_maths.h"

namespace lod_test {

constexpr uint32_t kEntry = 0x500000;
constexpr uint32_t kList = 0x500100;
constexpr uint32_t kLevelEntries = 0x501000;  // 20 bytes apart
constexpr uint32_t kOut = 0x502000;
constexpr uint32_t kObject = 0x503000;

// far, fade and near follow the order of the record's floats after the switch distance, so
// put_levels can write the four in one run.
struct Level {
  float sw;
  uint16_t flags = 0;
  float far = 0.0f, fade = 0.0f, near = 0.0f;
};

class LodTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    // A ceiling below 1 lets a test see the clamp at a factor that still lies between switch and
    // fade.
    stf32(guest_data::Float_33A55C, 0.75f);
  }
  void put_levels(std::initializer_list<Level> levels) {
    // The inverse of the shift in lod_list: 0x500100 - 0x500010 = 0xF0, stored as 0xF000.
    st32(kEntry + ModelTableEntry::kLevels, (kList - (kEntry + ModelTableEntry::kLevels)) << 8);
    uint32_t k = 0;
    for (const Level& l : levels) {
      uint32_t rec = kList + LodRecord::kSize * k;
      // Relative to the record: level 0 stores 0x501000 - 0x500100 = 0xF00.
      st32(rec, kLevelEntries + 20 * k - rec);
      put_floats(rec + LodRecord::kSwitch, {l.sw, l.far, l.fade, l.near});
      st16(rec + LodRecord::kFlags, l.flags);
      ++k;
    }
    // Just the offset word of the terminator is written. Its other fields, flags included, keep
    // what an earlier, longer list left there.
    st32(kList + LodRecord::kSize * k, 0);
  }
  uint32_t select(uint32_t min_level, uint32_t max_level, float distance) {
    // Markers over the 28 bytes of the record show which fields a call left alone. The second word
    // holds both the level and the flags, so an untouched level reads 0xFFFF.
    put_words(kOut, {0xEEEE, 0xFFFFFFFFu, 0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE});
    EXPECT_EQ(call_std(LodList_Select, kOut, kEntry, min_level, max_level, distance), 0);
    return c.g_eax;
  }
  uint32_t level() { return ld16(kOut + LodSelection::kLevel); }
  uint32_t entry() { return ld32(kOut + LodSelection::kEntry); }
};

TEST_F(LodTest, PlainWalkPicksTheFirstLevelBeyondTheDistance) {
  put_levels({{10.0f}, {20.0f}, {40.0f}});
  struct Case {
    uint32_t min_level, max_level;
    float distance;
    uint32_t level;
    // At distance 15 the switch of 10 is passed and 20 stops the walk at level 1. Distance 50
    // passes all three and ends on the terminator, level 3 with entry 0. The last two cases show
    // the limits: a minimum of 1 skips level 0 at distance 5, and a maximum of 1 holds level 1 at
    // distance 35.
    uint32_t entry;
  } cases[] = {{0, 3, 5.0f, 0, kLevelEntries},       {0, 3, 15.0f, 1, kLevelEntries + 20},
               {0, 3, 35.0f, 2, kLevelEntries + 40}, {0, 3, 50.0f, 3, 0},
               {1, 3, 5.0f, 1, kLevelEntries + 20},  {0, 1, 35.0f, 1, kLevelEntries + 20}};
  for (const Case& k : cases) {
    EXPECT_EQ(select(k.min_level, k.max_level, k.distance), 1u);
    EXPECT_EQ(level(), k.level) << k.distance;
    EXPECT_EQ(entry(), k.entry) << k.distance;
    EXPECT_EQ(ld16(kOut + LodSelection::kFlags), 0u);
  }
  // A switch distance of 0 is taken as soon as it is reached.
  put_levels({{10.0f}, {0.0f}, {40.0f}});
  select(0, 3, 100.0f);
  EXPECT_EQ(level(), 1u);
}

TEST_F(LodTest, NoListOrTheGlobalFlagSelectsTheEntry) {
  // No level word has been written yet, so the entry has no list.
  select(0, 3, 5.0f);
  EXPECT_EQ(entry(), kEntry);
  EXPECT_EQ(level(), 0u);
  EXPECT_EQ(ld16(kOut + LodSelection::kFlags), 0u);
  put_levels({{10.0f}});
  // The global flag wins over the list: at distance 50 the walk would pass the single level and
  // give entry 0.
  st16(guest_data::CurrentRenderParams + RenderParams::kFlags, 0x100);
  select(0, 3, 50.0f);
  EXPECT_EQ(entry(), kEntry);
}

TEST_F(LodTest, FadeFactorBetweenSwitchAndFade) {
  put_levels({{10.0f, LodRecord::kFadeFactor, 0.0f, 20.0f}, {40.0f}});
  // The walk stops at level 0 for distances below 10; SetFade itself for the rest.
  stf32(kOut + LodSelection::kFade, 9.0f);
  // SetFade only adds its flag, so the word must start at 0 for the check to mean anything.
  st16(kOut + LodSelection::kFlags, 0);
  call_std(LodSelection_SetFade, kOut, kList, 15.0f);
  EXPECT_EQ(ldf32(kOut + LodSelection::kFade), 0.5f);
  EXPECT_EQ(ld16(kOut + LodSelection::kFlags), 4u);
  // (19 - 10) / (20 - 10) = 0.9, above the ceiling of 0.75.
  call_std(LodSelection_SetFade, kOut, kList, 19.0f);
  EXPECT_EQ(ldf32(kOut + LodSelection::kFade), 0.75f);  // the ceiling
  stf32(kOut + LodSelection::kFade, 9.0f);
  st16(kOut + LodSelection::kFlags, 0);
  // (8 - 10) / 10 is negative, so the marker 9 and the cleared flags must survive.
  call_std(LodSelection_SetFade, kOut, kList, 8.0f);
  EXPECT_EQ(ldf32(kOut + LodSelection::kFade), 9.0f);
  EXPECT_EQ(ld16(kOut + LodSelection::kFlags), 0u);
  select(0, 3, 5.0f);
  EXPECT_EQ(ld16(kOut + LodSelection::kFlags), 0u);  // f < 0 at distance 5
}

// The differences and the quotient stay on the x87 stack; worked out apart: switch 0x1.2bf192p1,
// fade 0x1.de9b3ap4 and distance 0x1.e9dd7p3 give 0x1.e18cc2p-2 at 53 bits, one float below the
// quotient of the rounded differences; switch -1.5 x 2^127, fade 2^127 and distance 1.5 x 2^127
// have differences beyond the float range and the quotient 1.2 at both words (the ceiling).
TEST_F(LodTest, FadeKeepsTheDifferencesAndTheQuotient) {
  const struct {
    uint16_t cw;
    float sw, fade, distance;
    float got;
    uint16_t flags;
  } cases[] = {
      {0x007F, 0x1.2bf192p1f, 0x1.de9b3ap4f, 0x1.e9dd7p3f, 0x1.e18cc4p-2f, 4},
      {0x037F, 0x1.2bf192p1f, 0x1.de9b3ap4f, 0x1.e9dd7p3f, 0x1.e18cc2p-2f, 4},
      {0x007F, -0x1.8p127f, 0x1p127f, 0x1.8p127f, 0.75f, 4},
      {0x037F, -0x1.8p127f, 0x1p127f, 0x1.8p127f, 0.75f, 4},
  };
  for (const auto& k : cases) {
    // The control word limits the precision of a result but not its exponent range, which is why
    // the huge differences survive at both settings.
    c.g_fpu_cw = k.cw;
    put_levels({{k.sw, LodRecord::kFadeFactor, 0.0f, k.fade}});
    stf32(kOut + LodSelection::kFade, 9.0f);
    st16(kOut + LodSelection::kFlags, 0);
    call_std(LodSelection_SetFade, kOut, kList, k.distance);
    // Compared as bit patterns, since the expected values at the two precisions are one float
    // apart.
    EXPECT_EQ(bits(ldf32(kOut + LodSelection::kFade)), bits(k.got)) << std::hex << k.cw << " " << k.sw;
    EXPECT_EQ(ld16(kOut + LodSelection::kFlags), k.flags) << std::hex << k.cw << " " << k.sw;
  }
}

// The radius stays on the x87 stack for the thresholds: from the corners' difference
// (1 + 2^-12, 2^-6, 0, 0) the threshold 2 - radius is 0x1.7ff4004ff88p0 at 53 bits, above the
// distance 0x1.7ff4p0, which the float radius's threshold equals: the walk stops at level 0 only
// at 53 bits.
TEST_F(LodTest, RadiusWalkKeepsTheRadius) {
  st32(kEntry + ModelTableEntry::kObject, kObject);
  // The box starts 16 bytes into the object, with the four floats of the minimum corner before
  // those of the maximum.
  put_floats(kObject + 16, {0.0f, 0.0f, 0.0f, 0.0f, 1.0f + 0x1p-12f, 0x1p-6f, 0.0f, 0.0f});
  const struct {
    uint16_t cw;
    uint32_t level;
  } cases[] = {{0x007F, 1}, {0x037F, 0}};
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    // Bit 0x1 selects the radius walk; kLessRadius alone would not. Where the threshold only
    // equals the distance, the strict comparison lets the walk go on to level 1.
    put_levels({{2.0f, 1 | LodRecord::kLessRadius}, {100.0f}});
    EXPECT_EQ(select(0, 3, 0x1.7ff4p0f), 1u) << std::hex << k.cw;
    EXPECT_EQ(level(), k.level) << std::hex << k.cw;
  }
}

TEST_F(LodTest, RadiusWalkWithCrossFade) {
  // Radius = 0.5 x |(4, 0, 0, 0)| = 2.
  st32(kEntry + ModelTableEntry::kObject, kObject);
  put_floats(kObject + 16, {0.0f, 0.0f, 0.0f, 0.0f, 4.0f, 0.0f, 0.0f, 0.0f});
  put_levels({{10.0f, LodRecord::kCrossFade, 12.0f}, {30.0f}, {50.0f}});
  // kCrossFade is not among the bits that select the radius walk, so 0x1 has to be added.
  st16(kList + LodRecord::kFlags, LodRecord::kCrossFade | 1);
  // Level 0's threshold is 2 + 12 = 14: distance 11 stops there, 11 > 10 - 2 cross-fades.
  EXPECT_EQ(select(0, 3, 11.0f), 2u);
  EXPECT_EQ(level(), 0u);
  EXPECT_EQ(ld16(kOut + LodSelection::kFlags), 3u);
  // The range runs from the switch distance to the far distance, without the radius that widened
  // the tests.
  EXPECT_EQ(floats_at(kOut + LodSelection::kRangeStart, 2), (std::vector<float>{10.0f, 12.0f}));
  EXPECT_EQ(ld32(kOut + LodSelection::kSecond), kLevelEntries + 20);
  EXPECT_EQ(ld16(kOut + LodSelection::kSecondLevel), 1u);
  // Distance 7: no cross-fade.
  EXPECT_EQ(select(0, 3, 7.0f), 1u);
  // The cross-fade begins beyond 10 - 2 = 8, which 7 does not reach, while level 0 itself lasts
  // until 14.
  EXPECT_EQ(ld16(kOut + LodSelection::kFlags), 0u);
  // All exceeded with maxLevel 3: level 3's entry (the terminator: 0).
  EXPECT_EQ(select(0, 3, 100.0f), 1u);
  EXPECT_EQ(level(), 3u);
  EXPECT_EQ(entry(), 0u);
  // A cross-fading level that does not stop the walk and is the last: nothing, out untouched.
  put_levels({{10.0f, 1 | LodRecord::kCrossFade, 12.0f}});
  EXPECT_EQ(select(0, 3, 100.0f), 0u);
  EXPECT_EQ(ld16(kOut + LodSelection::kLevel), 0xFFFFu);  // only the flags were cleared
  EXPECT_EQ(entry(), 0xEEEEu);
}

TEST_F(LodTest, RadiusWalkNearFade) {
  // No model object is set, so the radius is 0 and the near fade applies below 3. Its flag is
  // enough to select the radius walk.
  put_levels({{10.0f, LodRecord::kNearFadeFlag, 0.0f, 0.0f, 3.0f}});
  select(0, 3, 2.0f);
  EXPECT_EQ(ld16(kOut + LodSelection::kFlags), 3u);
  // The range starts at the near-fade distance and ends at the constant 1.
  EXPECT_EQ(floats_at(kOut + LodSelection::kRangeStart, 2), (std::vector<float>{3.0f, 1.0f}));
}

class LevelArraysTest : public GuestTest {
 protected:
  static constexpr uint32_t kRoot = 0x510000;
  static constexpr uint32_t kArrays = 0x520000;
  void SetUp() override {
    GuestTest::SetUp();
    // Index 1 rather than 0, so the 20-byte stride and the array's base both have to be right for
    // the entry to be found.
    find_ = &fake(guest_addr::IdTable_Find, "Find").returns(1);
    create_ = &fake(guest_addr::Array104_Create, "Create").pops(4);
    st32(kRoot + PackageModels::kEntries, 0x100);
    // The array offset counts from the kEntries field itself; the last 20 skips entry 0.
    entry_ = kRoot + PackageModels::kEntries + 0x100 + 20;
  }
  uint8_t create() {
    // The routine pops its two arguments itself, and its result is in AL alone.
    EXPECT_EQ(call_this(LevelArrays_CreateForModel, kArrays, kRoot, 0x3000007u), 8);
    return c.al();
  }
  // Pairs the holder address, passed in ECX, with the part count, in call order.
  std::vector<std::pair<uint32_t, uint32_t>> creates() {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (uint32_t i = 0; i < create_->count(); ++i) out.push_back({create_->call(i).ecx, create_->call(i).args[0]});
    return out;
  }
  FakeGuestFunction *find_, *create_;
  uint32_t entry_;
};

TEST_F(LevelArraysTest, WithoutLevelsOneArrayForTheBaseModel) {
  uint32_t obj = 0x530000;
  st32(entry_ + ModelTableEntry::kObject, obj);
  // A cached count of 0 forces the query, whose answer of 5 must then reach the array call.
  st16(obj + ModelObject::kPartCount, 0);
  auto& ask = fake(guest_addr::Object_QuerySlot14Short, "Ask").returns(0x5);
  EXPECT_EQ(create(), 1u);
  EXPECT_EQ(find_->call(0).args[0], 0x3000007u);
  EXPECT_EQ(find_->call(0).args[1], kRoot + PackageModels::kTable);
  EXPECT_EQ(find_->call(0).args[2], 20u);
  EXPECT_EQ(ask.count(), 1u);
  EXPECT_EQ(creates(), (std::vector<std::pair<uint32_t, uint32_t>>{{kArrays, 5}}));
  // A lookup result of -1 means the id was not found, so no array may be created.
  find_->returns(0xFFFFFFFFu);
  create_->clear();
  EXPECT_EQ(create(), 0u);
  EXPECT_EQ(create_->count(), 0u);
}

TEST_F(LevelArraysTest, OneArrayPerLevelUpToFour) {
  uint32_t list = 0x540000, objs = 0x550000;
  st32(entry_ + ModelTableEntry::kLevels, (list - (entry_ + ModelTableEntry::kLevels)) << 8);
  // Five levels for four holders: the fifth, with 6 parts, must be left out. The counts 2 to 6
  // differ so that a swapped level would show.
  for (uint32_t k = 0; k < 5; ++k) {
    uint32_t rec = list + 24 * k;
    uint32_t level = 0x560000 + 20 * k;
    st32(rec, level - rec);
    st32(level + ModelTableEntry::kObject, objs + 0x100 * k);
    st16(objs + 0x100 * k + ModelObject::kPartCount, static_cast<uint16_t>(k + 2));
  }
  st32(list + 24 * 5, 0);
  EXPECT_EQ(create(), 1u);
  EXPECT_EQ(creates(), (std::vector<std::pair<uint32_t, uint32_t>>{
                           {kArrays, 2}, {kArrays + 8, 3}, {kArrays + 16, 4}, {kArrays + 24, 5}}));
  // A level without an object: 0, the earlier holders stay created.
  create_->clear();
  // Level 1 loses its object, so the loop stops after creating the array for level 0.
  st32(0x560000 + 20 + ModelTableEntry::kObject, 0);
  EXPECT_EQ(create(), 0u);
  EXPECT_EQ(create_->count(), 1u);
  auto& clear = fake(guest_addr::Array104_Clear, "Clear");
  call_this(Array104_ClearFour, kArrays);
  // The four holders are cleared even though the last create filled just one.
  ASSERT_EQ(clear.count(), 4u);
  EXPECT_EQ(clear.call(3).ecx, kArrays + 24);
}

}  // namespace lod_test
