/*
 * Runs the world lookups on guest memory laid out by hand, with every guest function they call
 * replaced by a fake. The fakes write their answers into the query record at literal offsets, so
 * these tests also pin the record layout the lookups rely on. WorldLookupsTest supplies the float
 * constants. CameraShakeTest and GroundTest build on it with a camera and pad setup and with
 * scripted query answers. The checks cover results, arguments and call order.
 */
#include <bit>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"

namespace world_lookups_test {

// The addresses lie 0x10000 apart, so the small structures written at them cannot overlap.
constexpr uint32_t kObject = 0x500000;
constexpr uint32_t kPackage = 0x510000;
constexpr uint32_t kData = 0x520000;
constexpr uint32_t kOwner = 0x530000;
constexpr uint32_t kCamera = 0x540000;
constexpr uint32_t kPads = 0x550000;
constexpr uint32_t kOut = 0x560000;
constexpr uint32_t kId = 0x0A000007;

class WorldLookupsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The lookups read these constants from guest memory, so they must be in place before a call.
    // A test may overwrite one to show that it is really read.
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHundred, 100.0f);
    stf32(guest_data::FloatHalf, 0.5f);
  }
  // The segment query starts at the given fraction and nothing the queries reach lowers it.
  void fake_cast_queries(float fraction) {
    // The fake removes 24 bytes, the six argument words of Segment_Set. The record comes in ecx,
    // and 144 is the offset of its fraction.
    fake(guest_addr::Segment_Set, "Segment_Set").pops(24).does([=, this](GuestContext& g, const FakeCall&) {
      stf32(g.g_ecx + 144, fraction);
    });
    fake(guest_addr::AssetManager_SegmentQueryPackage, "package").pops(8);
    fake(guest_addr::AssetManager_SegmentQueryObjects, "objects").pops(4);
  }
};

TEST_F(WorldLookupsTest, SetStateByIdSwitchesTheAnsweringObject) {
  struct Case {
    uint32_t on, disabled;
  };
  // The last two cases pin the byte rule: 5 counts as on, while 0x100 has a zero low byte and
  // counts as off.
  for (Case k : {Case{0, 1}, Case{1, 0}, Case{5, 0}, Case{0x100, 1}}) {
    SCOPED_TRACE(k.on);
    // Both functions are faked anew on each pass, so the count of one call below refers to the
    // current case only.
    auto& query = fake(guest_addr::AssetManager_QueryPackages260, "query").pops(4).returns(kObject);
    auto& set = fake(guest_addr::PackageObject_SetDisabled, "set").pops(4);
    EXPECT_EQ(call_std(PackageObject_SetState128ById, kId, k.on), 0);
    EXPECT_EQ(c.al(), 1);
    EXPECT_EQ(query.call(0).ecx, guest_data::AssetManager);
    EXPECT_EQ(query.call(0).args[0], kId);
    ASSERT_EQ(set.calls().size(), 1u);
    EXPECT_EQ(set.call(0).ecx, kObject);
    EXPECT_EQ(set.call(0).args[0] & 0xFF, k.disabled);
  }
  // With no object for the ID, AL must be 0 and the setter must not be reached.
  fake(guest_addr::AssetManager_QueryPackages260, "query").pops(4).returns(0);
  auto& set = fake(guest_addr::PackageObject_SetDisabled, "set").pops(4);
  EXPECT_EQ(call_std(PackageObject_SetState128ById, kId, 1u), 0);
  EXPECT_EQ(c.al(), 0);
  EXPECT_TRUE(set.calls().empty());
}

TEST_F(WorldLookupsTest, CommonPackageIsSearchedOnceAndCached) {
  // 36 is the offset of the package's data pointer, which the record lookup must receive in ecx.
  st32(kPackage + 36, kData);
  auto& key = fake(guest_addr::SortedKeyTable_Find, "key").returns(0);
  auto& find = fake(guest_addr::Package_FindRecord196, "find").pops(4).returns(0x777000);
  EXPECT_EQ(call_std(CommonPackage_FindEntry28, kId), 0);
  EXPECT_EQ(c.g_eax, 0u);
  // A failed search must end before the record lookup, which has no data pointer to work on.
  EXPECT_TRUE(find.calls().empty());
  key.returns(kPackage);  // a failed search is tried again
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(call_std(CommonPackage_FindEntry28, kId), 0);
    EXPECT_EQ(c.g_eax, 0x777000u);
  }
  // Three calls make two searches: the first fails, the second succeeds and fills the cache, and
  // the third uses it.
  ASSERT_EQ(key.calls().size(), 2u);
  EXPECT_EQ(key.call(0).args[0], 0x01000050u);
  EXPECT_EQ(ld32(guest_data::CommonPackageCache), kPackage);
  ASSERT_EQ(find.calls().size(), 2u);
  EXPECT_EQ(find.call(1).ecx, kData);
  EXPECT_EQ(find.call(1).args[0], kId);
}

// Puts the camera's eye at (10, 0, 0), so a shake at x = 13, y = 4 lies (3, 4, 0) away, at
// distance 5. Both outputs are faked, and their recorded calls show what was asked for.
class CameraShakeTest : public WorldLookupsTest {
 protected:
  void SetUp() override {
    WorldLookupsTest::SetUp();
    st32(guest_data::CameraOwnerPtr, kOwner);
    // 1208 is the owner's slot for the current camera, and 644 below is where that camera keeps
    // its eye position.
    st32(kOwner + 1208, kCamera);
    put_floats(kCamera + 644, {10, 0, 0, 1});
    st32(guest_data::PadManagerObject, kPads);
    st32(guest_data::ActivePadIndex, 2);
    effect = &fake(guest_addr::Camera_StartTimedEffect, "effect").pops(16);
    rumble = &fake(guest_addr::PadManager_RequestRumble, "rumble").pops(12);
  }
  // Fixes z at 0 and w at 1, the same as the eye's, so that x and y alone set the distance.
  void shake(float x, float y, float range, float strength, uint32_t rumble_on) {
    EXPECT_EQ(call_std(CameraShakeAndRumbleAt, x, y, 0.0f, 1.0f, range, strength, rumble_on), 0);
  }
  // Set again in SetUp for each test, and used to read the arguments of the recorded calls.
  FakeGuestFunction* effect = nullptr;
  FakeGuestFunction* rumble = nullptr;
};

TEST_F(CameraShakeTest, StrengthFallsOffWithDistance) {
  shake(13, 4, 10, 100, 1);  // 5 away of 10: half strength
  ASSERT_EQ(effect->calls().size(), 1u);
  EXPECT_EQ(effect->call(0).ecx, kCamera);
  EXPECT_EQ(effect->call(0).arg_f32(0), 0.15f);
  // The only effect argument that depends on the distance: 100 x (10 - 5) / 10 = 50. The other
  // three are constants.
  EXPECT_EQ(effect->call(0).arg_f32(1), 50.0f);
  EXPECT_EQ(effect->call(0).arg_f32(2), 20.0f);
  EXPECT_EQ(effect->call(0).arg_f32(3), 3.14159274f);
  ASSERT_EQ(rumble->calls().size(), 1u);
  EXPECT_EQ(rumble->call(0).ecx, kPads);
  // The pad index and the strength are compared by their low byte only, while the duration is
  // compared as a whole word.
  EXPECT_EQ(rumble->call(0).args[0] & 0xFF, 2u);
  EXPECT_EQ(rumble->call(0).args[1] & 0xFF, 50u);
  EXPECT_EQ(rumble->call(0).args[2], 20u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"effect", "rumble"}));
}

TEST_F(CameraShakeTest, FullStrengthAtTheCameraRumblesAtMost255) {
  // At distance 0 the factor is 1, so the camera gets the full 300 while the rumble is held at
  // 255.
  shake(10, 0, 10, 300, 1);
  EXPECT_EQ(effect->call(0).arg_f32(1), 300.0f);
  EXPECT_EQ(rumble->call(0).args[1] & 0xFF, 255u);
}

TEST_F(CameraShakeTest, AtTheRangeNothingAndWithoutRumbleOnlyTheCamera) {
  shake(20, 0, 10, 100, 1);  // exactly at the range: strict
  EXPECT_TRUE(effect->calls().empty());
  EXPECT_TRUE(rumble->calls().empty());
  shake(12, 0, 10, 100, 0x100);  // only the low byte asks for rumble
  EXPECT_EQ(effect->calls().size(), 1u);
  // 2 away of 10 leaves a factor of 0.8, so 100 becomes 80.
  EXPECT_EQ(effect->call(0).arg_f32(1), 80.0f);
  EXPECT_TRUE(rumble->calls().empty());
}

// Each fake leaves a different fraction, 1, then 0.5, then 0.25, so the result shows at which step
// the fraction was read: only a read after the object query gives 0.25.
TEST_F(WorldLookupsTest, CastSegmentAsksThePackageThenTheObjects) {
  uint32_t query = 0;
  auto& set = fake(guest_addr::Segment_Set, "Segment_Set").pops(24).does([&](GuestContext& g, const FakeCall& k) {
    // The record's address is known only during the call, so it is kept here for the later fakes
    // and for the argument checks.
    query = g.g_ecx;
    EXPECT_EQ(ld32(query + 156), 0u);
    EXPECT_EQ(floats_at(k.args[0], 4), (std::vector<float>{1, 2, 3, 0}));
    // The w of 9 is passed on to the query but must stay out of the length, which is 5 from (3, 0,
    // 4).
    EXPECT_EQ(floats_at(k.args[1], 4), (std::vector<float>{3, 0, 4, 9}));
    stf32(query + 144, 1.0f);
  });
  auto& pkg = fake(guest_addr::AssetManager_SegmentQueryPackage, "package").pops(8).does(
      [&](GuestContext&, const FakeCall&) { stf32(query + 144, 0.5f); });
  auto& objs = fake(guest_addr::AssetManager_SegmentQueryObjects, "objects").pops(4).does(
      [&](GuestContext&, const FakeCall&) { stf32(query + 144, 0.25f); });
  EXPECT_EQ(call_std(World_CastSegment, 1.0f, 2.0f, 3.0f, 0.0f, 3.0f, 0.0f, 4.0f, 9.0f, kOut), 0);
  EXPECT_EQ(c.fpop(), 1.25);  // 0.25 of a length of 5
  EXPECT_EQ(ldf32(kOut), 0.25f);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Segment_Set", "package", "objects"}));
  for (int i = 2; i < 6; ++i) EXPECT_EQ(set.call(0).args[i], 0u);
  EXPECT_EQ(pkg.call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(pkg.call(0).args[0], query);
  EXPECT_EQ(pkg.call(0).args[1], 0u);
  EXPECT_EQ(objs.call(0).args[0], query);
}

TEST_F(WorldLookupsTest, CastSegmentWithNoDisplacementUsesTheLowerBound) {
  // A bound of 0.125 makes the fallback visible. The squared length 0 lies below it, so the bound
  // itself becomes the length, and times a fraction of 1 it gives 0.125.
  stf32(guest_data::FloatZero, 0.125f);
  fake_cast_queries(1.0f);
  EXPECT_EQ(call_std(World_CastSegment, 1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, kOut), 0);
  EXPECT_EQ(c.fpop(), 0.125);
  EXPECT_EQ(ldf32(kOut), 1.0f);
}

TEST_F(WorldLookupsTest, CastSegmentKeepsTheLengthForTheProduct) {
  // The squared length, its root and the product with the fraction are x87 steps with no store
  // between them; the result is left on the stack. Worked out in python with each square, sum,
  // root and product rounded to 53 or 24 bits (rounding the sum or the root to a float at 0x037F
  // gives 0x1.b9a949699ae7dp+0 or 0x1.b9a94a888714p+0 instead).
  fake_cast_queries(0x1.2a90cep-1f);
  struct Case {
    uint16_t cw;
    uint64_t result;
  };
  // The second result has its low 29 bits clear, as a double does when its value fits a float's
  // 24-bit mantissa.
  for (const Case& k : {Case{0x037F, 0x3FFB9A94A25B97CAull}, Case{0x007F, 0x3FFB9A94A0000000ull}}) {
    // The control word sets the precision of each rounded step, so the same input must give two
    // different results.
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_std(World_CastSegment, 1.0f, 2.0f, 3.0f, 0.0f, -0x1.4f67cp+1f, 0x1.c4e842p-2f, -0x1.4cea2ep+0f,
                       0.0f, kOut),
              0);
    EXPECT_EQ(std::bit_cast<uint64_t>(c.fpop()), k.result) << std::hex << k.cw;
  }
}

// Scripts the answers of both ground queries and records the inputs they were given, so that a
// test can check the searched band as well as the chosen height.
class GroundTest : public WorldLookupsTest {
 protected:
  // Package search: found (and its height) or not; segment test: hit (at its fraction) or not.
  void answers(bool package, float height, bool segment, float fraction) {
    fake(guest_addr::VectorRecords4_Construct, "construct");
    fake(guest_addr::PointProbe_Init, "probe").pops(20).does([this](GuestContext& g, const FakeCall& k) {
      // The probe fake runs before the other fakes that use the record, so its address is stored
      // here for them.
      query_ = g.g_ecx;
      probe_point_ = floats_at(k.args[0], 4);
      probe_band_ = {k.arg_f32(1), k.arg_f32(2), k.arg_f32(3), k.arg_f32(4)};
      // The found byte is cleared first, so only the package fake can report a height.
      st8(query_ + 352, 0);
    });
    fake(guest_addr::AssetManager_PackageCallAtPoint, "at point").pops(4).does([=, this](GuestContext&, const FakeCall&) {
      if (package) {
        // 352 is the found byte and 96 the height. Both stay untouched when no package answer is
        // wanted, and the height is then not read.
        st8(query_ + 352, 1);
        stf32(query_ + 96, height);
      }
    });
    fake(guest_addr::Segment_Set, "Segment_Set").pops(24).does([this](GuestContext&, const FakeCall& k) {
      EXPECT_EQ(ld32(query_ + 156), 0u);
      segment_start_ = floats_at(k.args[0], 4);
      segment_dir_ = floats_at(k.args[1], 4);
      // Setting up the segment resets the hit byte and puts the fraction at 1, so a hit can come
      // only from the object query that follows.
      st8(query_ + 192, 0);
      stf32(query_ + 144, 1.0f);
    });
    fake(guest_addr::AssetManager_SegmentQueryObjects, "objects").pops(4).does([=, this](GuestContext&, const FakeCall&) {
      if (segment) {
        st8(query_ + 192, 1);
        stf32(query_ + 144, fraction);
      }
    });
  }
  uint8_t ground(float offset) {
    // A fill pattern in the output makes a component that was not written show up in the
    // comparisons.
    guest_fill32(kOut, 0xEEEEEEEEu, 4);
    EXPECT_EQ(call_std(FindGroundBelowPoint, 1.0f, 10.0f, 3.0f, 4.0f, kOut, offset), 0);
    return c.al();
  }
  uint32_t query_ = 0;
  std::vector<float> probe_point_, probe_band_, segment_start_, segment_dir_;
};

TEST_F(GroundTest, QueriesRunOverTheBandAroundThePoint) {
  answers(false, 0, false, 0);
  // With neither query answering, AL is 0 and the output is still the full point with its original
  // y of 10, not the raised 10.5.
  EXPECT_EQ(ground(0.05f), 0);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{1, 10, 3, 4}));  // no offset
  EXPECT_EQ(probe_point_, (std::vector<float>{1, 10.5f, 3, 4}));
  // The band runs from 10 - 100 to 10 + 0.5, using the two constants stored in SetUp.
  EXPECT_EQ(probe_band_, (std::vector<float>{-90, 10.5f, 0, 0}));
  EXPECT_EQ(segment_start_, (std::vector<float>{1, 10.5f, 3, 4}));
  EXPECT_EQ(segment_dir_, (std::vector<float>{0, -90, 0, 0}));  // y is yLow itself
  EXPECT_EQ(call_log(), (std::vector<std::string>{"construct", "probe", "at point", "Segment_Set", "objects"}));
}

TEST_F(GroundTest, TheHigherAnswerWins) {
  struct Case {
    const char* name;
    bool package;
    float height;
    bool segment;
    float fraction;
    float y;
  };
  // In the last two cases both queries answer. At fraction 0.125 the segment height is -0.75 and
  // loses to 2, while at 0.0625 it is 10.5 - 5.625 = 4.875 and wins.
  const Case cases[] = {
      {"package only", true, 2, false, 0, 2.0f + 0.05f},
      {"package below the band", true, -500, false, 0, -500.0f + 0.05f},
      {"segment only", false, 0, true, 0.125f, -0.75f + 0.05f},          // 10.5 - 0.125 x 90
      {"segment below yLow", false, 0, true, 1.25f, 10.0f + 0.05f},     // keeps the point's y
      {"package higher", true, 2, true, 0.125f, 2.0f + 0.05f},
      {"segment higher", true, 2, true, 0.0625f, 4.875f + 0.05f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The fakes are installed again for each case because they capture the answers by value.
    answers(k.package, k.height, k.segment, k.fraction);
    EXPECT_EQ(ground(0.05f), 1);
    // The height goes through rounded sums, so it is compared with a tolerance. The other three
    // components are plain copies and must match exactly.
    EXPECT_FLOAT_EQ(ldf32(kOut + 4), k.y);
    EXPECT_EQ(ldf32(kOut), 1.0f);
    EXPECT_EQ(ldf32(kOut + 8), 3.0f);
    EXPECT_EQ(ldf32(kOut + 12), 4.0f);
  }
}

}  // namespace world_lookups_test
