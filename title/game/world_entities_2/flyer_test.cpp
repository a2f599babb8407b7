/*
 * Runs the flyer's path builder and set-up against fake guest functions and checks the guest
 * memory, the return values and the order of calls they leave behind. The first fixture loads the
 * float constants and can fake the path record, so that the points land in a table at a known
 * address. The second adds a creator, its model item and a motion record, and makes the allocation
 * fail by default, which keeps the path out of tests that do not need it. Calls return the number
 * of argument bytes popped, so 8 and 20 are checked beside EAX.
 */
#include <string>
#include <vector>

#include "title/game/world_entities_2/placed_fixture.h"

namespace flyer_test {

using placed_fixture::kObj;
using placed_fixture::kScene;

// The addresses lie far enough apart that the objects used here do not overlap; the path table,
// for one, takes 7 x 20 = 140 bytes.
constexpr uint32_t kStart = 0x600000;
constexpr uint32_t kTarget = 0x600100;
constexpr uint32_t kRecord = 0x610000;
constexpr uint32_t kTable = 0x611000;
constexpr uint32_t kCreator = 0x620000;
constexpr uint32_t kCreatorScene = 0x621000;
constexpr uint32_t kCreatorItem = 0x622000;
constexpr uint32_t kItem = 0x630000;
constexpr uint32_t kMotionCreator = 0x640000;
constexpr uint32_t kMotion = 0x650000;
constexpr uint32_t kMotionVt = 0x651000;
constexpr uint32_t kMotionStart = 0x652000;

class FlyerTest : public placed_fixture::PlacedTest {
 protected:
  void SetUp() override {
    PlacedTest::SetUp();
    // These values fix the worked numbers below: lines under 5 units get the factor 1.5, longer
    // ones 20 / (2 x length), and the two 0.5 fractions put the base points at a half and a
    // quarter of the way.
    put_floats(guest_data::NormaliseMinLength, {1e-6f});
    put_floats(guest_data::FloatFive, {5.0f});
    put_floats(guest_data::FloatOneAndHalf, {1.5f});
    put_floats(guest_data::FloatTwenty, {20.0f});
    put_floats(guest_data::PortalFadeScale, {0.5f});
    put_floats(guest_data::Float_2FD954, {0.5f});
    put_floats(guest_data::FloatQuarter, {0.25f});
    put_floats(guest_data::Float_2F61A0, {2.0f});
    put_floats(guest_data::GameClock, {12.5f});
  }
  // Must run before BuildPath is called in a test that expects points. Construct has to answer
  // kRecord as well, since the builder goes on with that result instead of the allocated address.
  void path_fakes() {
    alloc_ = &fake(guest_addr::MemAlloc, "Alloc").returns(kRecord);
    fake(guest_addr::PathRecordD_Construct, "Construct").returns(kRecord);
    // Init takes two arguments and cleans them up itself, hence 8 bytes. Its non-zero answer lets
    // the builder go on, and the table pointer it stores at +4 is where the points are then
    // written.
    init_ = &fake(guest_addr::PathRecordD_Init, "Init").pops(8).returns(1).does(
        [](GuestContext&, const FakeCall& k) { st32(k.ecx + 4, kTable); });
    measure_ = &fake(guest_addr::PathRecordD_MeasureLengths, "Measure");
  }
  // Entries are 20 bytes apart, but only the four floats of the point are read back.
  std::vector<float> entry(uint32_t i) { return floats_at(kTable + 20 * i, 4); }
  FakeGuestFunction* alloc_ = nullptr;
  FakeGuestFunction* init_ = nullptr;
  FakeGuestFunction* measure_ = nullptr;
};

// Ten units along x: unit direction, side factor 20 / 20 = 1, sideways vector (0, 0, -1).
TEST_F(FlyerTest, SevenPointLoop) {
  path_fakes();
  put_floats(kStart, {0.0f, 0.0f, 0.0f, 1.0f});
  put_floats(kTarget, {10.0f, 0.0f, 0.0f, 1.0f});
  EXPECT_EQ(call_this(Entity326540_BuildPath, kObj, kStart, kTarget), 8);
  EXPECT_EQ(c.g_eax, kRecord);
  EXPECT_EQ(ld32(kObj + 1084), kRecord);
  EXPECT_EQ(alloc_->call(0).args[0], 64u);
  EXPECT_EQ(init_->call(0).args[0], 7u);
  EXPECT_EQ(init_->call(0).args[1], 0u);
  EXPECT_EQ(entry(0), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
  // Half the length is 5, so the base is (5, 0, 0) and the offset is 5 x 0.25 = 1.25 along (0, 0,
  // -1).
  EXPECT_EQ(entry(1), (std::vector<float>{5.0f, 0.0f, -1.25f, 1.0f}));
  // The base is a quarter of the way, 2.5, and the offset 5 x 0.5 = 2.5 on the same side.
  EXPECT_EQ(entry(2), (std::vector<float>{2.5f, 0.0f, -2.5f, 1.0f}));
  EXPECT_EQ(entry(3), (std::vector<float>{10.0f, 0.0f, 0.0f, 1.0f}));
  // On the way back the offset is subtracted, which flips z to positive: 5 x 1 = 5, with y lowered
  // by 2.
  EXPECT_EQ(entry(4), (std::vector<float>{2.5f, -2.0f, 5.0f, 0.0f}));
  // The widest point, 5 x 1.5 = 7.5 to the side, with y lowered by 0.5.
  EXPECT_EQ(entry(5), (std::vector<float>{5.0f, -0.5f, 7.5f, 0.0f}));
  EXPECT_EQ(entry(6), (std::vector<float>{1.0f, -1.5f, 1.0f, 0.0f}));
  EXPECT_EQ(measure_->call(0).ecx, kRecord);
}

// A zero length is not above the 1e-6 minimum, so the direction is never normalised and stays
// zero. Both base points fall on the start.
TEST_F(FlyerTest, StartAtTheTarget) {
  path_fakes();
  put_floats(kStart, {1.0f, 2.0f, 3.0f, 1.0f});
  put_floats(kTarget, {1.0f, 2.0f, 3.0f, 1.0f});
  EXPECT_EQ(call_this(Entity326540_BuildPath, kObj, kStart, kTarget), 8);
  EXPECT_EQ(entry(1), (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
  EXPECT_EQ(entry(2), (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
  // The sideways offsets are gone but the drops remain: y is 2 - 2 = 0 here and 2 - 0.5 = 1.5 in
  // entry 5.
  EXPECT_EQ(entry(4), (std::vector<float>{1.0f, 0.0f, 3.0f, 0.0f}));
  EXPECT_EQ(entry(5), (std::vector<float>{1.0f, 1.5f, 3.0f, 0.0f}));
  EXPECT_EQ(entry(6), (std::vector<float>{2.0f, 0.5f, 4.0f, 0.0f}));
}

// A short line (below K1) uses the side factor 1.5; the offsets then grow with the distance.
TEST_F(FlyerTest, ShortLineSideFactor) {
  path_fakes();
  put_floats(kStart, {0.0f, 0.0f, 0.0f, 0.0f});
  put_floats(kTarget, {0.0f, 0.0f, 4.0f, 0.0f});
  EXPECT_EQ(call_this(Entity326540_BuildPath, kObj, kStart, kTarget), 8);
  // N = (0, 0, 1), P = (1, 0, 0); L = 2, s1 = 2 x 0.375 = 0.75.
  EXPECT_EQ(entry(1), (std::vector<float>{0.75f, 0.0f, 2.0f, 0.0f}));
  // The return offset is 2 x 1.5 x 1.5 = 4.5, subtracted along x.
  EXPECT_EQ(entry(5), (std::vector<float>{-4.5f, -0.5f, 2.0f, 0.0f}));
}

// The side factor, the fraction of the distance and the sideways scales stay on the x87 stack;
// the distance, the direction and the points are floats. From (0.3, 1.1, -0.7, 1) to
// (7.9, 2.3, 4.1, 1) with the constants C2 0.37, C4 0.45, K2 1.3, K3 17, K4 0.29, K5 0.55 and
// K6 1.7: entries 1, 2, 4 and 5. Worked out with exact fractions from the path's formulas, each
// step rounded to 53 or 24 bits and each stored value to float; the scales rounded to float give
// entry 1 z 0x3E9F90F5 and entry 4 x 0xBDCB3E53 at 0x037F.
TEST_F(FlyerTest, SidewaysScalesStayUnrounded) {
  path_fakes();
  put_floats(guest_data::PortalFadeScale, {0.37f});
  put_floats(guest_data::Float_2FD954, {0.45f});
  put_floats(guest_data::FloatOneAndHalf, {1.3f});
  put_floats(guest_data::FloatTwenty, {17.0f});
  put_floats(guest_data::FloatQuarter, {0.29f});
  put_floats(guest_data::FloatHalf, {0.55f});
  put_floats(guest_data::Float_2F61A0, {1.7f});
  put_floats(kStart, {0.3f, 1.1f, -0.7f, 1.0f});
  put_floats(kTarget, {7.9f, 2.3f, 4.1f, 1.0f});
  struct Case {
    uint16_t cw;
    std::vector<std::vector<uint32_t>> entries;  // 1, 2, 4, 5
  };
  // Bits 8 and 9 of the control word select the precision: both are set in 0x037F and both clear
  // in 0x007F, which means 24 bits. Entry 1 x shows the effect, ending in 50 for one and 4F for
  // the other, so the results are compared as bit patterns.
  const Case cases[] = {
      {0x037F,
       {{0x40661050u, 0x3FC5A1CBu, 0x3E9F90F4u, 0x3F800000u},
        {0x401EC7EBu, 0x3FA65FD9u, 0xBFACDAB2u, 0x3F800000u},
        {0xBDCB3E57u, 0xBECCE704u, 0x402F0846u, 0u},
        {0x3F72AE09u, 0x3F7E76C9u, 0x40901387u, 0u}}},
      {0x007F,
       {{0x4066104Fu, 0x3FC5A1CBu, 0x3E9F90F2u, 0x3F800000u},
        {0x401EC7EBu, 0x3FA65FD9u, 0xBFACDAB4u, 0x3F800000u},
        {0xBDCB3E80u, 0xBECCE704u, 0x402F0847u, 0u},
        {0x3F72AE04u, 0x3F7E76C9u, 0x40901388u, 0u}}},
  };
  for (const Case& k : cases) {
    // Set before each call because the builder rounds by the word held in the context; the second
    // pass then overwrites the same table.
    c.g_fpu_cw = k.cw;
    call_this(Entity326540_BuildPath, kObj, kStart, kTarget);
    const uint32_t which[] = {1, 2, 4, 5};
    for (int i = 0; i < 4; ++i) {
      std::vector<uint32_t> got;
      for (float f : entry(which[i])) got.push_back(bits(f));
      EXPECT_EQ(got, k.entries[i]) << "cw " << k.cw << " entry " << which[i];
    }
  }
}

TEST_F(FlyerTest, PathFailures) {
  path_fakes();
  alloc_->returns(0);
  // A stale pointer is planted so that the check for 0 proves the builder writes the field on
  // failure too.
  st32(kObj + 1084, 0x99);
  EXPECT_EQ(call_this(Entity326540_BuildPath, kObj, kStart, kTarget), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kObj + 1084), 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Alloc"}));
  alloc_->returns(kRecord);
  init_->returns(0);
  clear_calls();
  EXPECT_EQ(call_this(Entity326540_BuildPath, kObj, kStart, kTarget), 8);
  EXPECT_EQ(c.g_eax, kRecord);
  // Measure is absent, so a failed Init ends the build before any lengths are taken, though the
  // record is still returned.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Alloc", "Construct", "Init"}));
}

class FlyerSetupTest : public FlyerTest {
 protected:
  void SetUp() override {
    FlyerTest::SetUp();
    st32(kCreator + 4, kCreatorScene);
    // The scene's link points 4 bytes into the item, while the model record word below is counted
    // from the item's start.
    st32(kCreatorScene + 316, kCreatorItem + 4);
    st32(kCreatorItem + 28, 0x777);
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
    create_ = &fake(guest_addr::CreateItemForTypedRecord, "Create").returns(kItem);
    // The second argument is the address of the answer block, whose first 16 bytes the set-up
    // takes as the start point.
    query_ = &fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(1).does(
        [](GuestContext&, const FakeCall& k) { put_floats_here(k.args[1], {7.0f, 8.0f, 9.0f, 1.0f}); });
    fake(guest_addr::SceneObject_SetPosition, "Position").pops(4);
    fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
    // The set-up reads the creator's address from guest data and calls through it, so the fake is
    // registered at the address stored here.
    st32(guest_data::ReturningProjectile_MotionCreator, kMotionCreator);
    motion_ = &fake(kMotionCreator, "Motion").returns(kMotion);
    st32(kMotion, kMotionVt);
    // Slot 1 of the vtable, at 4 bytes a slot.
    st32(kMotionVt + 4, kMotionStart);
    fake(kMotionStart, "MotionStart");
    fake(guest_addr::SceneObject_SetLink328, "Link").pops(4);
    fake(guest_addr::MotionRecord_SetFromVector, "FromVector").pops(4);
    fake(guest_addr::Record_SetVector76, "Vector76").pops(16);
    fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
    // BuildPath gives up after this call, so the log shows Alloc with no other path call behind
    // it.
    fake(guest_addr::MemAlloc, "Alloc").returns(0);
    emitter_ = &fake(guest_addr::SpawnEmitterByKey, "Emitter");
  }
  // Static so that the fake's lambda, which captures nothing, can call it without an object.
  static void put_floats_here(uint32_t at, std::initializer_list<float> v) {
    for (float f : v) {
      stf32(at, f);
      at += 4;
    }
  }
  // The target goes in as four separate floats, as a by-value Vec4 lies on the guest stack: 4 + 16
  // = 20 bytes.
  uint32_t setup() { return call_this(Entity326540_Setup, kObj, kCreator, 4.0f, 5.0f, 6.0f, 1.0f); }
  FakeGuestFunction* create_ = nullptr;
  FakeGuestFunction* query_ = nullptr;
  FakeGuestFunction* motion_ = nullptr;
  FakeGuestFunction* emitter_ = nullptr;
};

TEST_F(FlyerSetupTest, SetsUpFromTheCreatorsPoint) {
  EXPECT_EQ(setup(), 20u);
  EXPECT_EQ(c.g_eax, 2u);
  // The order is part of the check: the object is placed before the item is attached, and the
  // motion record is linked before it is started.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Create", "Query", "Position", "Attach", "Motion", "Link",
                                                  "MotionStart", "FromVector", "Vector76", "Mask", "Alloc",
                                                  "Emitter"}));
  EXPECT_EQ(create_->call(0).args[0], 0x777u);
  EXPECT_EQ(create_->call(0).args[1], 0x020000B8u);
  EXPECT_EQ(query_->call(0).ecx, kCreatorScene);
  EXPECT_EQ(query_->call(0).args[0], 0x10000029u);
  EXPECT_EQ(std::vector<uint32_t>(emitter_->call(0).args, emitter_->call(0).args + 7),
            (std::vector<uint32_t>{0x0100006Cu, 0x19000005u, kScene, 1u, 0xFFFFFFFFu, 0xFFFFFFFFu, 20u}));
  EXPECT_EQ(floats_at(kObj + 1036, 4), (std::vector<float>{4.0f, 5.0f, 6.0f, 1.0f}));
  // The remaining time, the clock copied from GameClock and the word at 1028 lie side by side.
  EXPECT_EQ(floats_at(kObj + 1020, 3), (std::vector<float>{2.5f, 12.5f, 10.0f}));
  EXPECT_EQ(ld32(kObj + 1052), 0u);
  EXPECT_EQ(ld32(kObj + 1056), 0xBD23D70Au);
  EXPECT_EQ(ld32(kObj + 1060), 0u);
  EXPECT_EQ(ld8(kScene + 128), 5);
  EXPECT_EQ(ld32(kMotion + 128), 0u);
}

TEST_F(FlyerSetupTest, PathStartsAtTheAnsweredPointOrAtTheObject) {
  fake(guest_addr::MemAlloc, "Alloc").returns(kRecord);
  fake(guest_addr::PathRecordD_Construct, "Construct").returns(kRecord);
  fake(guest_addr::PathRecordD_Init, "Init").pops(8).returns(1).does(
      [](GuestContext&, const FakeCall& k) { st32(k.ecx + 4, kTable); });
  fake(guest_addr::PathRecordD_MeasureLengths, "Measure");
  EXPECT_EQ(setup(), 20u);
  EXPECT_EQ(entry(0), (std::vector<float>{7.0f, 8.0f, 9.0f, 1.0f}));
  EXPECT_EQ(entry(3), (std::vector<float>{4.0f, 5.0f, 6.0f, 1.0f}));
  // With no point found, the path starts at the position in the scene object. That is still (1, 2,
  // 3), because the faked SetPosition moves nothing.
  query_->returns(0);
  EXPECT_EQ(setup(), 20u);
  EXPECT_EQ(entry(0), (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
}

TEST_F(FlyerSetupTest, Failures) {
  // A marker that shows whether a failing set-up has already overwritten the target.
  put_floats(kObj + 1036, {9.0f});
  EXPECT_EQ(call_this(Entity326540_Setup, kObj, 0u, 4.0f, 5.0f, 6.0f, 1.0f), 20u);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ldf32(kObj + 1036), 9.0f);
  create_->returns(0);
  EXPECT_EQ(setup(), 20u);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // Item creation fails only after the target was copied, unlike the null creator above.
  EXPECT_EQ(ldf32(kObj + 1036), 4.0f);
  // Takes away the flyer's own scene object, the third way to get -1; the emitter check below
  // covers all three.
  st32(kObj + 4, 0);
  create_->returns(kItem);
  EXPECT_EQ(setup(), 20u);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(emitter_->calls().size(), 0u);
  // The motion-record creator giving 0 skips the motion steps.
  st32(kObj + 4, kScene);
  motion_->returns(0);
  clear_calls();
  EXPECT_EQ(setup(), 20u);
  EXPECT_EQ(c.g_eax, 2u);
  // Link, MotionStart, FromVector and Vector76 are missing, while the later steps still run.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Create", "Query", "Position", "Attach", "Motion", "Mask", "Alloc",
                                                  "Emitter"}));
}

}  // namespace flyer_test
