/*
 * Checks the key-record functions on hand-laid guest memory, with the ID-table search and the
 * package lookup replaced by fakes that record their arguments and return sites. The first fixture
 * holds one key and a root with a clip table; its tests follow an ID from the key into the lookup
 * cache, and from there to a table entry and the clip at that entry's offset 12. The second writes
 * key positions and a parameter, runs the segment search and reads the fraction back from the
 * address that held the parameter.
 */
#include <bit>
#include <cstdint>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/typed_id.h"
#include "title/engine/float_classes_b/anim_track.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_vector_maths.h"

namespace track_keys_test {

constexpr uint32_t kKey = 0x500000;
constexpr uint32_t kRoot = 0x501000;
constexpr uint32_t kEntry = 0x502000;
constexpr uint32_t kClip = 0x503000;
constexpr uint32_t kTrack = 0x504000;
constexpr uint32_t kKeys = 0x505000;
constexpr uint32_t kParam = 0x506000;
constexpr uint32_t kTableEntries = 0x501400;  // the clip table's 32-byte entries

class TrackKeysTest : public GuestTest {
 protected:
  // The stored word is an offset from the field's own address: 0x501400 - 0x501070 = 0x390. Entry
  // i then lies at kTableEntries + 32 i.
  void SetUp() override {
    GuestTest::SetUp();
    // The clip table of the root: entries at kTableEntries (self-relative from +112).
    st32(kRoot + TrackRoot::kClips + IdTable::kEntries, kTableEntries - (kRoot + TrackRoot::kClips + IdTable::kEntries));
  }
};

TEST_F(TrackKeysTest, PrepareLookupIdKeepsPlainAndTypedIds) {
  auto& find = fake(guest_addr::IdTable_Find, "IdTable_Find").returns(3);
  // Bit 31 is clear in the first and last ID. It is set in -1, which has to be excluded by its own
  // comparison before the flag is tested.
  for (uint32_t id : {0x03000005u, 0xFFFFFFFFu, 0x00000007u}) {
    st32(kKey + PackageRef::kId, id);
    // A stale cache value shows that the ID is copied again on each call.
    st32(kKey + TrackKey::kLookupId, 0x12345678u);
    // The 4 is the number of argument bytes the function pops, as in its c.ret(4).
    EXPECT_EQ(call_this(TrackKey_PrepareLookupId, kKey, kRoot), 4);
    EXPECT_EQ(c.g_eax, id);
    EXPECT_EQ(ld32(kKey + TrackKey::kLookupId), id);
  }
  EXPECT_EQ(find.count(), 0u);
}

TEST_F(TrackKeysTest, PrepareLookupIdChecksIndexFormIds) {
  struct Case {
    uint32_t id;
    uint32_t found;
    uint32_t want;
  };
  // The found index replaces the low 24 bits; the class byte and bit 31 stay.
  for (Case k : {Case{0x83000002u, 2u, 0x83000002u}, Case{0x83000002u, 5u, 0x83000005u},
                 Case{0x84000009u, 0xFFFFFFFFu, 0x84000009u}}) {
    // A new fake for each case starts the call count again, so one call is expected every time. A
    // found index of -1 must leave the copied ID alone.
    auto& find = fake(guest_addr::IdTable_Find, "IdTable_Find").returns(k.found);
    st32(kKey + PackageRef::kId, k.id);
    EXPECT_EQ(call_this(TrackKey_PrepareLookupId, kKey, kRoot), 4);
    EXPECT_EQ(c.g_eax, k.want);
    EXPECT_EQ(ld32(kKey + TrackKey::kLookupId), k.want);
    ASSERT_EQ(find.count(), 1u);
    EXPECT_EQ(find.call(0).args[0], k.id);
    EXPECT_EQ(find.call(0).args[1], kRoot + 108);
    EXPECT_EQ(find.call(0).args[2], 32u);
    // Return sites are the function's address plus the site number, so this pins the search to
    // site 1.
    EXPECT_EQ(find.call(0).ret, guest_addr::TrackKey_PrepareLookupId + 1);
  }
}

TEST_F(TrackKeysTest, GetClipThroughTheKeysPackage) {
  auto& get = fake(guest_addr::PackageRef_Get108, "Get108").returns(kEntry);
  auto& find = fake(guest_addr::IdTable_Find, "IdTable_Find").returns(0);
  st32(kKey + PackageRef::kPackage, 0x508000);
  st32(kEntry + 12, kClip);
  // A root of 0 does no harm here, because the key's package is tested before the root is looked
  // at.
  EXPECT_EQ(call_this(TrackKey_GetClip, kKey, 0u), 4);
  EXPECT_EQ(c.g_eax, kClip);
  ASSERT_EQ(get.count(), 1u);
  EXPECT_EQ(get.call(0).ecx, kKey);
  get.returns(0);
  // With a package set, a null entry answers 0 and does not fall back to the root's table, even
  // though a root is given.
  EXPECT_EQ(call_this(TrackKey_GetClip, kKey, kRoot), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(find.count(), 0u);
}

TEST_F(TrackKeysTest, GetClipWithoutPackageOrRootIsZero) {
  auto& find = fake(guest_addr::IdTable_Find, "IdTable_Find").returns(0);
  st32(kKey + TrackKey::kLookupId, 0xFFFFFFFFu);
  EXPECT_EQ(call_this(TrackKey_GetClip, kKey, 0u), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(find.count(), 0u);
}

TEST_F(TrackKeysTest, GetClipResolvesInTheRootByItsPreparedId) {
  auto& find = fake(guest_addr::IdTable_Find, "IdTable_Find").returns(1);
  // Bit 31 is clear, so the preparation step copies this ID without a search and the single
  // recorded call is TrackKey_GetClip's own, from site 3.
  st32(kKey + PackageRef::kId, 0x03000007u);
  st32(kKey + TrackKey::kLookupId, 0xFFFFFFFFu);
  st32(kTableEntries + 32 + 12, kClip);
  EXPECT_EQ(call_this(TrackKey_GetClip, kKey, kRoot), 4);
  EXPECT_EQ(c.g_eax, kClip);
  EXPECT_EQ(ld32(kKey + TrackKey::kLookupId), 0x03000007u);
  ASSERT_EQ(find.count(), 1u);
  EXPECT_EQ(find.call(0).args[0], 0x03000007u);
  EXPECT_EQ(find.call(0).args[1], kRoot + 108);
  EXPECT_EQ(find.call(0).args[2], 32u);
  EXPECT_EQ(find.call(0).ret, guest_addr::TrackKey_GetClip + 3);
  // A prepared cache is used as it is.
  st32(kKey + TrackKey::kLookupId, 0x83000001u);
  // The key's ID is still 0x03000007; seeing 0x83000001 in the call shows that the cache was not
  // rebuilt.
  call_this(TrackKey_GetClip, kKey, kRoot);
  EXPECT_EQ(find.call(1).args[0], 0x83000001u);
  EXPECT_EQ(c.g_eax, kClip);
}

TEST_F(TrackKeysTest, GetClipAnswersZeroForAbsentIdsAndEmptyTables) {
  // ID -1 without a package: the lookup finds nothing.
  fake(guest_addr::IdTable_Find, "IdTable_Find").returns(0xFFFFFFFFu);
  st32(kKey + PackageRef::kId, 0xFFFFFFFFu);
  st32(kKey + TrackKey::kLookupId, 0xFFFFFFFFu);
  st32(kTableEntries + 12, kClip);
  call_this(TrackKey_GetClip, kKey, kRoot);
  EXPECT_EQ(c.g_eax, 0u);
  // A table without entries.
  fake(guest_addr::IdTable_Find, "IdTable_Find").returns(0);
  st32(kRoot + TrackRoot::kClips + IdTable::kEntries, 0);
  // If the empty table's base of 0 were used, entry 0's clip would be read from address 0 + 12. A
  // clip planted there makes a missing base test show up.
  st32(12, kClip);
  call_this(TrackKey_GetClip, kKey, kRoot);
  EXPECT_EQ(c.g_eax, 0u);
}

// FindSegment: keys at the given positions, the title constants as the tests set them (minimum
// width 0.001, roll-over 0.999, upper bound 1).
class FindSegmentTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::Float_33A558, 0.001f);
    stf32(guest_data::Float_31D7D4, 0.999f);
    st32(kTrack + BlendTrack::kKeys, kKeys);
  }
  // Writes 28-byte keys with the position at offset 20, then searches. kParam holds p before the
  // call and the fraction after it, so it is rewritten on each run. Keys left by a longer earlier
  // case lie beyond the count and are not read.
  uint32_t run(const std::vector<float>& positions, float p, uint32_t flags = 0) {
    for (size_t i = 0; i < positions.size(); ++i) stf32(kKeys + 28 * i + 20, positions[i]);
    st8(kTrack + BlendTrack::kTimedKeyCount, static_cast<uint8_t>(positions.size()));
    st32(kTrack + AnimTrack::kFlags, flags);
    stf32(kParam, p);
    EXPECT_EQ(call_this(BlendTrack_FindSegment, kTrack, kParam), 4);
    return c.g_eax;
  }
};

TEST_F(FindSegmentTest, Segments) {
  struct Case {
    std::vector<float> keys;
    float p;
    uint32_t flags;
    uint32_t index;
    float fraction;
  };
  // In the 2.5 case the first key beyond it is 3, so the segment runs from 1 to 3 and gives (2.5 -
  // 1) / 2 = 0.75. A parameter equal to the last key is not below any key and takes the end path.
  // The equal keys get width 0.001, so -0.5 / 0.001 = -500 is clamped to 0.
  const Case cases[] = {
      {{0.0f}, 5.0f, 0, 0, 0.0f},                      // one key
      {{}, 5.0f, 0, 0, 0.0f},                          // none
      {{0.0f, 2.0f}, 1.0f, 0, 0, 0.5f},                // mid-segment
      {{0.0f, 2.0f}, -3.0f, 0, 0, 0.0f},               // below the first key
      {{0.0f, 2.0f}, 2.0f, 0, 1, 0.0f},                // at the last key
      {{0.0f, 2.0f}, 7.0f, 0, 1, 0.0f},                // beyond it
      {{0.0f, 1.0f, 3.0f}, 2.5f, 0, 1, 0.75f},         // second segment
      {{0.0f, 1.0f, 3.0f}, 2.999f, 0, 2, 0.0f},        // 0.9995 rolls over to the next key
      {{0.0f, 1.0f, 3.0f}, 2.5f, 0x80, 1, 0.0f},       // no blending
      {{1.0f, 1.0f}, 0.5f, 0, 0, 0.0f},                // equal keys: finite, clamped to 0
      {{0.0f, 0.0005f, 4.0f}, 0.0002f, 0, 0, std::bit_cast<float>(0x3E4CCCCCu)},  // width 0.001: 0.2 - 1 ulp
  };
  for (const Case& k : cases) {
    EXPECT_EQ(run(k.keys, k.p, k.flags), k.index) << k.p;
    // Comparing bits tells -0 from 0 and catches a difference in the last place.
    EXPECT_EQ(bits(ldf32(kParam)), bits(k.fraction)) << k.p;
  }
}

TEST_F(FindSegmentTest, FractionFollowsThePrecisionControl) {
  // Keys -1 and 2, parameter 0x3FBA9641 (1.45771...): (p + 1) / 3 rounds differently when the
  // sum is rounded to single precision first (worked out with float32 arithmetic apart).
  float p = std::bit_cast<float>(0x3FBA9641u);
  // Bits 8 and 9 of the control word select the precision: 0x007F rounds to single, 0x027F to
  // double. The parameter's last mantissa bit is set, and p + 1 passes 2, where floats lie twice
  // as far apart, so single precision loses that bit before the division.
  c.g_fpu_cw = 0x007F;
  EXPECT_EQ(run({-1.0f, 2.0f}, p), 0u);
  EXPECT_EQ(bits(ldf32(kParam)), 0x3F51B980u);
  c.g_fpu_cw = 0x027F;
  EXPECT_EQ(run({-1.0f, 2.0f}, p), 0u);
  EXPECT_EQ(bits(ldf32(kParam)), 0x3F51B981u);
}

}  // namespace track_keys_test
