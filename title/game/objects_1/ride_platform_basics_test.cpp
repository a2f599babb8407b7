/*
 * Runs the ride platform's functions against a small object laid out by hand in guest memory, with
 * the functions they call replaced by fakes that log their names and arguments. The fixture links
 * the object to a vtable, a scene object and a follower record; each test then sets the fields it
 * needs, calls one function and checks eax, the stack bytes popped, the fields written and, where
 * it matters, the order of calls. Fields are addressed by raw byte offsets, so a change of layout
 * in the code shows up here.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/objects_1/rock_test_support.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

namespace ride_platform_basics_test {

// Guest addresses chosen by the test and spaced apart so that the records do not overlap; kDelete
// and kSlot124 serve as function addresses for fakes.
constexpr uint32_t kObj = 0x530000;
constexpr uint32_t kVtable = 0x531000;
constexpr uint32_t kScene = 0x532000;
constexpr uint32_t kFollower = 0x534000, kFollowerVtable = 0x535000, kDelete = 0x560000;
constexpr uint32_t kSlot124 = 0x560100;

class RidePlatformBasicsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Slots 0 to 124, all 0 but the last, which lies 4 x 124 = 496 bytes into the vtable. Rock is
    // expected to call just that one.
    std::vector<uint32_t> slots(125, 0);
    slots[124] = kSlot124;
    for (size_t i = 0; i < slots.size(); ++i) st32(kVtable + 4 * static_cast<uint32_t>(i), slots[i]);
    st32(kObj, kVtable);
    st32(kObj + 4, kScene);
    // The follower's delete function is its slot 0, so one entry is enough.
    put_vtable(kFollowerVtable, {kDelete});
    st32(kFollower, kFollowerVtable);
  }
  // Names of the fakes called after mark, in order. Take mark from call_log().size() just before
  // the call under test, or earlier calls are included.
  std::vector<std::string> since(size_t mark) {
    return std::vector<std::string>(call_log().begin() + mark, call_log().end());
  }
};

TEST_F(RidePlatformBasicsTest, CreateAndItsEntry) {
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kObj);
  auto& ctor = fake(guest_addr::RidePlatform_Construct, "Ctor");
  // Both entry addresses must behave alike, so by the end of the loop the constructor has run
  // twice.
  for (uint32_t fn : {guest_addr::RidePlatform_Create, guest_addr::RidePlatform_Create_Entry3C5F0}) {
    EXPECT_EQ(icall_std(fn), 0);
    EXPECT_EQ(c.g_eax, kObj);
    EXPECT_EQ(alloc.calls().back().args[0], 1300u);
    EXPECT_EQ(ctor.calls().back().ecx, kObj);
  }
  // With no memory the constructor must not run: its count stays at the 2 from the loop.
  alloc.returns(0);
  icall_std(guest_addr::RidePlatform_Create);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ctor.calls().size(), 2u);
}

TEST_F(RidePlatformBasicsTest, DestructDeletesTheFollowerStopsSoundsThenTheBase) {
  auto& del = fake(kDelete, "Del").pops(4);
  auto& stop = fake(guest_addr::SoundList_Stop, "Stop").pops(4);
  fake(guest_addr::HandleTimedObject_Destruct, "Base");
  // A junk vtable word, so the check below proves that the destructor wrote its own.
  st32(kObj, 0x1234);
  st32(kObj + 1196, kFollower);
  size_t mark = call_log().size();
  EXPECT_EQ(call_this(RidePlatform_Destruct, kObj), 0);
  EXPECT_EQ(since(mark), (std::vector<std::string>{"Del", "Stop", "Base"}));
  EXPECT_EQ(ld32(kObj), guest_data::RidePlatform_vtable);
  EXPECT_EQ(del.calls()[0].args[0], 1u);
  EXPECT_EQ(ld32(kObj + 1196), 0u);
  EXPECT_EQ(stop.calls()[0].ecx, kObj + 1284);
  EXPECT_EQ(stop.calls()[0].args[0], 0u);
  mark = call_log().size();
  // The first pass cleared the follower field, so this one logs no second delete.
  call_this(RidePlatform_Destruct, kObj);
  EXPECT_EQ(since(mark), (std::vector<std::string>{"Stop", "Base"}));
}

TEST_F(RidePlatformBasicsTest, RockWithoutTheFlagZeroesTheOffset) {
  // 0x77 is returned so that the check for 2 fails if Rock lets the slot's result through.
  fake(kSlot124, "S124").returns(0x77);
  st32(kObj + 1248, 0);
  // Non-zero start values, so the zeros checked below can only come from the call.
  put_floats(kObj + 1096, {1, 2, 3, 4});
  size_t mark = call_log().size();
  EXPECT_EQ(call_this(RidePlatform_Rock, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(since(mark), (std::vector<std::string>{"S124"}));
  EXPECT_EQ(floats_at(kObj + 1096, 4), (std::vector<float>{0, 0, 0, 0}));
}

TEST_F(RidePlatformBasicsTest, RockWithTheFlag) {
  fake(kSlot124, "S124");
  std::vector<float> added;
  // The vector is copied while the fake runs, because it is a local of Rock and is gone once Rock
  // returns.
  fake(guest_addr::SceneObject_AddVector216, "Add").pops(4).does(
      [&](GuestContext&, const FakeCall& k) { added = floats_at(k.args[0], 4); });
  // A rate of 2^-32 turns the counter 2^31 into t = 0.5; read as signed it would give -0.5 and the
  // x offset would change sign.
  stf32(guest_data::Float_2F0AA4, 1.0f / 4294967296.0f);
  // The half and the 2.0 make the cosine arguments 0.25 and 1.0. The amplitudes 3, 5, 7 and 11 all
  // differ, so a swapped constant shows in the results.
  stf32(guest_data::FloatHalf, 0.5f);
  stf32(guest_data::PortalFadeScale, 2.0f);
  stf32(guest_data::FloatThousandth, 3.0f);
  stf32(guest_data::Float_2F3880, 5.0f);
  stf32(guest_data::Float_2F61A0, 7.0f);
  stf32(guest_data::FloatTenth, 11.0f);
  stf32(guest_data::FloatTwoPow32, 4294967296.0f);
  st32(guest_data::FrameCounter, 0x80000000u);  // 2^31, not a negative count
  st32(kObj + 1248, 0x400);
  EXPECT_EQ(call_this(RidePlatform_Rock, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  const double t = 0.5, s = std::sin(t), a = std::cos(0.25), b = std::cos(1.0);
  EXPECT_NEAR(ldf32(kObj + 1096), 5.0 * s, 1e-5);
  EXPECT_NEAR(ldf32(kObj + 1100), 7.0 * s + 11.0 * a, 1e-5);
  EXPECT_NEAR(ldf32(kObj + 1104), 3.0 * b, 1e-5);
  EXPECT_EQ(ld32(kObj + 1108), 0u);
  ASSERT_EQ(added.size(), 4u);
  EXPECT_EQ(added[0], 0.0f);
  EXPECT_EQ(added[1], 0.0f);
  EXPECT_NEAR(added[2], 3.0 * a, 1e-5);
  EXPECT_EQ(added[3], 0.0f);
}

// The rock bit for bit, as the path shuttle's (the operands in the other order, no turn about x).
TEST_F(RidePlatformBasicsTest, RockBitExact) {
  fake(kSlot124, "S124");
  std::vector<float> added;
  fake(guest_addr::SceneObject_AddVector216, "Add").pops(4).does(
      [&](GuestContext&, const FakeCall& k) { added = floats_at(k.args[0], 4); });
  rock_test_support::put_rock_rates();
  st32(kObj + 1248, 0x400);
  for (const rock_test_support::RockCase& k : rock_test_support::kRockCases) {
    // The precision control is set for each case, since the rounding of the intermediate steps
    // depends on it.
    c.g_fpu_cw = k.cw;
    st32(guest_data::FrameCounter, k.counter);
    EXPECT_EQ(call_this(RidePlatform_Rock, kObj), 0);
    std::vector<float> rock = floats_at(kObj + 1096, 3);
    for (int i = 0; i < 3; ++i) {
      // Bit patterns are compared, not values within a tolerance, so a difference in the last
      // place fails.
      EXPECT_EQ(bits(rock[i]), k.rock[i]) << k.cw << " " << k.counter << " " << i;
    }
    EXPECT_EQ(bits(added[2]), k.turn_z) << k.cw << " " << k.counter;
  }
}

// The frame counter is read as unsigned, rounded as the precision control says (the support's
// top-bit case).
TEST_F(RidePlatformBasicsTest, RockOfATopBitFrameCount) {
  fake(kSlot124, "S124");
  fake(guest_addr::SceneObject_AddVector216, "Add").pops(4);
  rock_test_support::put_top_bit_rock_rates();
  st32(kObj + 1248, 0x400);
  st32(guest_data::FrameCounter, rock_test_support::kTopBitCounter);
  for (const rock_test_support::TopBitRockCase& k : rock_test_support::kTopBitRockCases) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(RidePlatform_Rock, kObj), 0);
    // The x offset alone is checked: it depends on the counter through a single sine and one
    // product.
    EXPECT_EQ(ld32(kObj + 1096), k.rock_x) << k.cw;
  }
}

TEST_F(RidePlatformBasicsTest, EnsurePathFollower) {
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kFollower);
  fake(guest_addr::PathFollowerTimed_Construct, "Ctor");
  auto& init = fake(guest_addr::PathFollower_Init, "Init").pops(12).returns(1);
  auto& place = fake(guest_addr::PathFollower_PlaceObject, "Place").pops(20);
  // Four distinct coordinates, so that a mixed-up argument order would be noticed.
  put_floats(kScene + 200, {1, 2, 3, 4});
  st32(kObj + 1196, 0);
  EXPECT_EQ(call_this(RidePlatform_EnsurePathFollower, kObj, 0x0B000003u, 1u), 8);
  EXPECT_EQ(c.g_eax, kFollower);
  EXPECT_EQ(alloc.calls()[0].args[0], 92u);
  EXPECT_EQ(init.calls()[0].args[0], 0x0B000003u);
  EXPECT_EQ(init.calls()[0].args[1], 1u);
  EXPECT_EQ(init.calls()[0].args[2], 1u);
  // The position takes arguments 0 to 3, which puts z = 3.0 at index 2 and the scene object at
  // index 4.
  EXPECT_EQ(place.calls()[0].args[2], bits(3.0f));
  EXPECT_EQ(place.calls()[0].args[4], kScene);
  // A second call keeps the follower; the none ID answers 0 even then.
  size_t mark = call_log().size();
  // The path ID differs from the first call's, yet the old follower is returned and the log
  // checked below stays empty: nothing is allocated or initialised again.
  call_this(RidePlatform_EnsurePathFollower, kObj, 0x0B000004u, 0u);
  EXPECT_EQ(c.g_eax, kFollower);
  call_this(RidePlatform_EnsurePathFollower, kObj, 0xFFFFFFFFu, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_TRUE(since(mark).empty());
  // A failed init deletes the record.
  auto& del = fake(kDelete, "Del").pops(4);
  // The allocation still returns kFollower, so the delete goes through the vtable set in SetUp and
  // reaches the fake at kDelete.
  init.returns(0);
  st32(kObj + 1196, 0);
  call_this(RidePlatform_EnsurePathFollower, kObj, 0x0B000003u, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(del.calls().size(), 1u);
  EXPECT_EQ(ld32(kObj + 1196), 0u);
}

TEST_F(RidePlatformBasicsTest, TriggerPlaysItsSoundOnceOrEveryTime) {
  auto& sound = fake(guest_addr::Sound_StartAtObject, "Sound");
  st32(kObj + 1280, 0x1AF00077u);
  st32(kObj + 1252, 1);
  st32(kObj + 1256, 0);
  // 0x300 is the active bit 0x200 together with the once bit 0x100.
  st32(kObj + 1248, 0x300);
  EXPECT_EQ(call_this(RidePlatform_Trigger, kObj, 0u, 0u), 8);
  EXPECT_EQ(ld32(kObj + 1252), 0u);
  EXPECT_EQ(ld32(kObj + 1256), 3u);
  // The first call left the saved bits at 3, so this one starts no sound and the count stays at 1.
  call_this(RidePlatform_Trigger, kObj, 0u, 0u);
  ASSERT_EQ(sound.calls().size(), 1u);
  EXPECT_EQ(sound.calls()[0].args[0], 0x1AF00077u);
  EXPECT_EQ(sound.calls()[0].args[1], kScene);
  st32(kObj + 1256, 0);
  // Active without the once bit: both calls play, which takes the count from 1 to 3, and the saved
  // bits stay 0.
  st32(kObj + 1248, 0x200);
  call_this(RidePlatform_Trigger, kObj, 0u, 0u);
  call_this(RidePlatform_Trigger, kObj, 0u, 0u);
  EXPECT_EQ(sound.calls().size(), 3u);
  EXPECT_EQ(ld32(kObj + 1256), 0u);
  // The two IDs that stand for no sound. The saved bits are still 0 here, so the ID alone must
  // stop the call.
  for (uint32_t none : {0x1AF00001u, 0x1AF00544u}) {
    st32(kObj + 1280, none);
    call_this(RidePlatform_Trigger, kObj, 0u, 0u);
  }
  EXPECT_EQ(sound.calls().size(), 3u);
  // Inactive: nothing at all.
  st32(kObj + 1248, 0x100);
  // Ready is set back to 1 so that its survival shows the inactive trigger wrote nothing.
  st32(kObj + 1252, 1);
  call_this(RidePlatform_Trigger, kObj, 0u, 0u);
  EXPECT_EQ(ld32(kObj + 1252), 1u);
  EXPECT_EQ(ld32(kObj + 1256), 0u);
}

TEST_F(RidePlatformBasicsTest, SaveAndVariantDescriptor) {
  fake(guest_addr::GetBitStream, "Stream").returns(0x53C000);
  auto& bitsf = fake(guest_addr::BitStream_SerializeBits, "Bits").pops(8);
  EXPECT_EQ(call_this(RidePlatform_SerializeState, kObj), 0);
  // The mask 3 covers both bits that a once-only trigger sets, and the address is that of the same
  // field at 1256.
  EXPECT_EQ(bitsf.calls()[0].args[0], 3u);
  EXPECT_EQ(bitsf.calls()[0].args[1], kObj + 1256);
  EXPECT_EQ(call_this(RidePlatformVariant_GetClassDescriptor, kObj), 0);
  EXPECT_EQ(c.g_eax, guest_data::RidePlatformVariant_ClassDescriptor);
}

}  // namespace ride_platform_basics_test
