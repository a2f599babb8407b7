/*
 * Runs the set-up, reach, throw-event and marker methods against hand-built objects in guest
 * memory, with the calls they make replaced by recording fakes. The fixtures lay out an object,
 * its vtable, scene, setup record, character and target at fixed addresses, and each test then
 * checks the answer, the bytes popped, the fields written and often the order of calls. Fields are
 * addressed by raw offsets instead of the layout constants, so a changed constant shows up as a
 * failure.
 */
#include "title/game/gameplay_helpers/path_animated.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_4.h"
#include "title/symbols/game_angle_maths.h"

namespace path_behaviour_test {

using L = std::vector<std::string>;
// The areas are at least 0x1000 bytes apart, which keeps the highest object offset used here,
// 1536, clear of the next one.
constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kSetup = 0x520000;
constexpr uint32_t kCharacter = 0x530000;
constexpr uint32_t kTarget = 0x540000;
constexpr uint32_t kChild = 0x550000;
constexpr uint32_t kSlotFns = 0x7E0000;

// Shared base: an object whose first word is the vtable and whose second is the scene object.
class PathBehaviourTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The methods read their constants from guest memory, so each one they compare or multiply
    // with has to be stored first.
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatFive, 5.0f);
    stf32(guest_data::FloatTenth, 0.1f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatHalfPi, 1.5707964f);
    stf32(guest_data::FloatThreeTenths, 0.3f);
    st32(guest_data::GameClock, 0x41000000u);
    st32(kSelf, kVtable);
    st32(kSelf + 4, kScene);
  }
  // Points vtable entry n at its own fake function and names it for the call log. Slot 37 is
  // stored at kVtable + 148 and leads to 0x7E0250.
  FakeGuestFunction& slot(uint32_t n) {
    st32(kVtable + 4 * n, kSlotFns + 16 * n);
    return fake(kSlotFns + 16 * n, "slot" + std::to_string(n));
  }
};

class SetupTest : public PathBehaviourTest {
 protected:
  void SetUp() override {
    PathBehaviourTest::SetUp();
    // The popped byte counts must match the arguments pushed, here two words, or the guest stack
    // would drift.
    slot(37).pops(8);
    slot(126);
    slot(127);
    fake(guest_addr::GameObject_EnsureAreaRecord1176, "area").pops(8);
    fake(guest_addr::GameObject_CreateAssetRef1168, "asset").pops(4);
    // By default neither resource child exists, so no list link is made and the aim comes from the
    // character.
    children_ = &fake(guest_addr::RegisteredObject_GetResourceData, "child").pops(8).returns(0);
    fake(guest_addr::ListNode_InsertBeforeIfUnlinked, "link").pops(4);
    st32(guest_data::ActiveCharacter, kCharacter);
    // Offset 8 holds the serial that set-up copies as the aim.
    st32(kCharacter + 8, 555);
  }
  FakeGuestFunction* children_ = nullptr;
};

TEST_F(SetupTest, TuningValuesAndScale) {
  struct Case {
    bool setup;
    float scale;
    uint32_t flags;
    float want;
    const char* start;
  };
  // The rows cover no setup record, a scale in range, one above 5, one below 0.1, and a negative
  // one that is ignored. The last row also sets flag 0x200 to reach the other start slot.
  const Case cases[] = {
      {false, 0, 0, 1.0f, "slot126"}, {true, 2.0f, 0, 2.0f, "slot126"}, {true, 9.0f, 0, 5.0f, "slot126"},
      {true, 0.05f, 0, 0.1f, "slot126"}, {true, -1.0f, 0x200, 1.0f, "slot127"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.want);
    st32(kSelf + 16, k.setup ? kSetup : 0);
    stf32(kSetup + 84, k.scale);
    st32(kSetup + 92, k.flags);
    put_words(kSelf + 1192, {11, 12, 13});
    clear_calls();
    EXPECT_EQ(call_this(PathAnimatedObject_Setup, kSelf), 0);
    EXPECT_EQ(c.g_eax, 2u);
    // The link call is missing from the log because child 0 is null, while both child lookups
    // still happen.
    EXPECT_EQ(call_log(), (L{"slot37", k.start, "area", "asset", "child", "child"}));
    EXPECT_EQ(ldf32(kSelf + 628), k.want);
    EXPECT_EQ(floats_at(kScene + 232, 4), (std::vector<float>{k.want, k.want, k.want, 1.0f}));
    EXPECT_EQ(ld32(kSelf + 1296), k.flags ? 0x09000117u : 0u);
    // Set-up writes this word only under flag 0x200, so it is cleared to keep one row's value out
    // of the next.
    st32(kSelf + 1296, 0);
  }
  // Thirteen floats from 1356 to 1404. The zeros at 1360, 1372, 1380, 1392 and 1396 are not
  // written by set-up; they are memory it left alone.
  EXPECT_EQ(floats_at(kSelf + 1356, 13), (std::vector<float>{40, 0, 0, 40, 0, 1, 0, 0, 20, 0, 0, 30, 0}));
  EXPECT_EQ(ldf32(kSelf + 1536), 1.0f);
  EXPECT_EQ(ldf32(kSelf + 1492), 1.0f);
  EXPECT_EQ(ld32(kSelf + 1496), 0x41000000u);
  EXPECT_EQ(ld8(kSelf + 1343) & 1, 1u);
  EXPECT_EQ(ld32(kSelf + 1508), 555u);
}

TEST_F(SetupTest, ResourceChildrenLinkAndAim) {
  // Tells the two lookups apart by their first argument: index 0 gives kChild, and index 7 gives a
  // second object 0x1000 further on.
  children_ = &fake(guest_addr::RegisteredObject_GetResourceData, "child").pops(8).does(
      [](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0] == 0 ? kChild : kChild + 0x1000; });
  st32(kChild + 0x1000 + 8, 777);
  auto& link = fake(guest_addr::ListNode_InsertBeforeIfUnlinked, "link").pops(4);
  EXPECT_EQ(call_this(PathAnimatedObject_Setup, kSelf), 0);
  // The call is made on the child's node and receives this object's node, both at offset 884.
  EXPECT_EQ(link.call(0).ecx, kChild + 884);
  EXPECT_EQ(link.call(0).args[0], kSelf + 884);
  EXPECT_EQ(children_->call(0).args[1], 1u);
  EXPECT_EQ(children_->call(1).args[0], 7u);
  // The serial of child 7 replaces the character's 555.
  EXPECT_EQ(ld32(kSelf + 1508), 777u);
}

// Starts from a state in which a target at the right distance is accepted: no character to block,
// the behaviour bit set, the timer finished, limits 2 and 10, and small angles. Each test then
// spoils one condition.
class ReachTest : public PathBehaviourTest {
 protected:
  void SetUp() override {
    PathBehaviourTest::SetUp();
    st32(guest_data::ActiveCharacter, 0);
    st8(kSelf + 952, 0x40);
    stf32(kSelf + 1388, 10.0f);
    stf32(kSelf + 1392, 2.0f);
    put_floats(kScene + 200, {0, 0, 0, 0});
    stf32(kScene + 220, 0.25f);
    timer_ = &fake(guest_addr::CountdownTimer_TickRunning, "timer").returns(0);
    elevation_ = &fake(guest_addr::GameObject_ElevationToPoint, "elevation").pops(4).returns_st0(0.1);
    fake(guest_addr::GameObject_YawFromPoint, "yaw").pops(4).returns_st0(0.5);
    diff_ = &fake(guest_addr::AngleDifference, "diff").returns_st0(-0.25);
  }
  // Places the target at height 0, checks that both arguments are popped, and returns the answer.
  uint32_t reach(float x, float z, float scale = 1.0f) {
    put_floats(kTarget, {x, 0, z, 0});
    EXPECT_EQ(call_this(PathAnimatedObject_TestTargetInReach, kSelf, kTarget, scale), 8);
    return c.g_eax;
  }
  FakeGuestFunction* timer_ = nullptr;
  FakeGuestFunction* elevation_ = nullptr;
  FakeGuestFunction* diff_ = nullptr;
};

TEST_F(ReachTest, InsideTheBandAndInFront) {
  st8(kSelf + 1346, 0);
  // A 3-4-5 triangle puts the target at distance 5, well inside the band.
  EXPECT_EQ(reach(3, 4), 3u);
  EXPECT_EQ(ld8(kSelf + 1346), 8u);
  EXPECT_EQ(timer_->call(0).ecx, kSelf + 1224);
  // The scene's own yaw goes first and the yaw towards the target second.
  EXPECT_EQ(diff_->call(0).arg_f32(0), 0.25f);
  EXPECT_EQ(diff_->call(0).arg_f32(1), 0.5f);
  // The size of -2.0 is above half pi, so the answer drops to 1 while the reach bit stays set.
  diff_->returns_st0(-2.0);
  EXPECT_EQ(reach(3, 4), 1u);
  EXPECT_EQ(ld8(kSelf + 1346), 8u);
}

TEST_F(ReachTest, BandLimitsAndElevation) {
  struct Case {
    float x, z, scale;
  };
  // In turn: on the outer limit, on the inner limit, on the outer limit doubled by the scale, and
  // nearer than the inner limit.
  for (Case k : {Case{0, 10, 1}, Case{0, 2, 1}, Case{0, 20, 2}, Case{0.5f, 0, 1}}) {
    SCOPED_TRACE(k.x);
    st8(kSelf + 1346, 0xFF);
    EXPECT_EQ(reach(k.x, k.z, k.scale), 0u);  // 10 and 2 are out: the band is strict
    EXPECT_EQ(ld8(kSelf + 1346), 0xF7u);
  }
  // Only the size counts, so -0.5 sits exactly on the elevation limit and is refused.
  elevation_->returns_st0(-0.5);
  st8(kSelf + 1346, 0xFF);
  EXPECT_EQ(reach(3, 4), 0u);
  EXPECT_EQ(ld8(kSelf + 1346), 0xF7u);
}

TEST_F(ReachTest, OuterLimitComparesTheKeptDistance) {
  // Distance and scaled limit both stay on the x87 stack. Here the distance at 53-bit steps reaches
  // scale x outer (out of reach), while at 24-bit steps it stays below it (in reach). Worked out in
  // python with each difference, square, sum, root and product rounded to 53 or 24 bits; rounding
  // the differences, the sum or the product to a float at 0x037F would answer in reach.
  put_floats(kScene + 200, {-0x1.5a0d4p+2f, 0, 0x1.4c597cp+2f, 0});
  stf32(kSelf + 1388, 0x1.1051cep+3f);
  struct Case {
    uint16_t cw;
    uint32_t result;
  };
  // The inputs are the same for both rows, so only the FPU control word can change the answer.
  for (const Case& k : {Case{0x037F, 0}, Case{0x007F, 3}}) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(reach(-0x1.e67f08p-4f, -0x1.4572f2p+1f, 0x1.19e21ep+0f), k.result) << std::hex << k.cw;
  }
}

TEST_F(ReachTest, NotAimingOrReloading) {
  st8(kSelf + 1346, 0);
  timer_->returns(1);
  EXPECT_EQ(reach(3, 4), 0u);
  EXPECT_EQ(ld8(kSelf + 1346), 8u);  // set while the interval runs
  // Reset so that the next two checks can show the bit is not set when the test stops early.
  st8(kSelf + 1346, 0);
  st8(kSelf + 952, 0);
  EXPECT_EQ(reach(3, 4), 0u);
  EXPECT_EQ(ld8(kSelf + 1346), 0u);
  st8(kSelf + 952, 0x40);
  st32(guest_data::ActiveCharacter, kCharacter);
  // One matching flag out of the 0x103 mask is enough to block.
  auto& flags = fake(guest_addr::Character_TestFlags, "flags").pops(4).returns(0x100);
  EXPECT_EQ(reach(3, 4), 0u);
  EXPECT_EQ(flags.call(0).args[0], 0x103u);
  EXPECT_EQ(ld8(kSelf + 1346), 0u);
}

TEST_F(ReachTest, ForwardOffsetMovesTheReachPoint) {
  stf32(kSelf + 1396, 5.0f);
  // An identity matrix keeps the offset on z, which puts the reach point at (0, 0, 5).
  auto& rot = fake(guest_addr::BuildRotationMatrix, "rotation").pops(8).does([this](GuestContext& g, const FakeCall&) {
    put_floats(g.g_ecx, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  });
  EXPECT_EQ(reach(0, 5 + 9.5f), 3u);  // 9.5 from the point 5 ahead: inside
  EXPECT_EQ(rot.call(0).args[0], kScene + 216);
  EXPECT_EQ(rot.call(0).args[1], 4u);
  EXPECT_EQ(reach(0, -9.5f), 0u);     // 14.5 from it: out
}

TEST_F(PathBehaviourTest, ThrowEventsCountTheVolley) {
  // The fake has to leave a value on the FPU stack, because the handler pops one.
  slot(34).pops(4).returns_st0(1.0);
  auto& thr = fake(guest_addr::PathAnimatedObject_ThrowProjectile, "throw").pops(16).returns(0x600000);
  auto& bc = fake(guest_addr::SceneObject_BroadcastSlot19, "broadcast").pops(8);
  auto& anim = fake(guest_addr::GameObject_RestartAnimation, "restart").pops(4);
  fake(guest_addr::GameObject_SetModelEntryValue, "entry").pops(8);
  put_floats(kTarget, {1, 2, 3, 4});
  st32(kSelf + 588, 0x1600001A);
  st32(kSelf + 1516, 0);
  clear_calls();
  EXPECT_EQ(call_this(PathAnimatedObject_HandleThrowEvents, kSelf, kTarget), 4);
  EXPECT_EQ(call_log(), (L{"slot34", "throw", "broadcast"}));
  // The second word passed is the target's y, still unchanged at this point.
  EXPECT_EQ(thr.call(0).arg_f32(1), 2.0f);
  EXPECT_EQ(bc.call(0).ecx, kScene);
  EXPECT_EQ(bc.call(0).args[0], 0x0200014Du);
  // Starting from 0, the count wraps to minus one instead of stopping.
  EXPECT_EQ(ld32(kSelf + 1516), 0xFFFFFFFFu);
  // The volley ends with throws left: the next may follow at once.
  st32(kSelf + 588, 0x16000004);
  // Two throws left out of a full count of 3, with an interval of 4.0.
  st32(kSelf + 1516, 2);
  stf32(kSelf + 1520, 4.0f);
  st32(kSelf + 1512, 3);
  st8(kSelf + 1348, 0xFF);
  EXPECT_EQ(call_this(PathAnimatedObject_HandleThrowEvents, kSelf, kTarget), 4);
  EXPECT_EQ(anim.call(0).args[0], 0x09000119u);
  EXPECT_EQ(ld8(kSelf + 1348), 0xEFu);
  EXPECT_EQ(ldf32(kSelf + 1220), 0.0f);
  EXPECT_EQ(ldf32(kSelf + 1224), 0.0f);
  EXPECT_EQ(ld32(kSelf + 1228), 0x41000000u);
  // The count is not refilled while throws remain.
  EXPECT_EQ(ld32(kSelf + 1516), 2u);
  // None left: reload after the interval.
  st32(kSelf + 1516, 0);
  EXPECT_EQ(call_this(PathAnimatedObject_HandleThrowEvents, kSelf, kTarget), 4);
  EXPECT_EQ(ldf32(kSelf + 1220), 4.0f);
  EXPECT_EQ(ldf32(kSelf + 1224), 4.0f);
  EXPECT_EQ(ld32(kSelf + 1516), 3u);
}

// Follows one marker from the volume slot to the pool, then repeats with the slot declining.
TEST_F(PathBehaviourTest, DropMarkerLeavesAPoolRecord) {
  // Stands in for the volume slot: it writes an extent of 2 at offset 32 and answers yes.
  slot(75).pops(4).does([](GuestContext& g, const FakeCall& k) {
    stf32(k.args[0] + 32, 2.0f);
    g.g_eax = 1;
  });
  fake(guest_addr::GameObject_GetPointPosition, "point").pops(4).does([this](GuestContext&, const FakeCall& k) {
    put_floats(k.args[0], {1, 2, 3, 4});
  });
  std::vector<uint32_t> words;
  auto& refresh = fake(guest_addr::TargetPoint_Refresh, "refresh").returns(0);
  auto& add = fake(guest_addr::RecordPool_Add, "add").pops(4).does([&](GuestContext& g, const FakeCall& k) {
    // The words are copied during the call because the record is a guest local that no longer
    // exists once the method returns.
    for (uint32_t i = 0; i < 17; ++i) words.push_back(ld32(k.args[0] + 4 * i));
    g.g_eax = 1;
  });
  stf32(kScene + 220, 0.75f);
  EXPECT_EQ(call_this(PathAnimatedObject_DropMarker, kSelf), 0);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(add.call(0).ecx, guest_data::RecordPool);
  EXPECT_EQ(refresh.call(0).args[0], kSelf);
  ASSERT_EQ(words.size(), 17u);
  // Reads the stored bits as a float without converting the number.
  auto f = [&](int i) { float v; std::memcpy(&v, &words[i], 4); return v; };
  EXPECT_EQ(f(0), 1.0f);
  EXPECT_EQ(f(8), 0.0f);
  EXPECT_FLOAT_EQ(f(9), 0.6f);
  EXPECT_EQ(f(10), 2.0f);
  EXPECT_EQ(f(11), 1.0f);
  EXPECT_EQ(f(12), 0.75f);
  EXPECT_EQ(words[13], 0x40C90FDBu);
  EXPECT_EQ(words[14], 0u);
  EXPECT_EQ(words[15], 0u);
  // Two 16-bit fields share this little-endian word: 25 in the low half and the flags in the high
  // half.
  EXPECT_EQ(words[16], 25u | (0x30u << 16));  // no target child: bit 4 joins 32
  slot(75).pops(4).returns(0);
  clear_calls();
  EXPECT_EQ(call_this(PathAnimatedObject_DropMarker, kSelf), 0);
  EXPECT_EQ(c.al(), 0);
  // When the volume slot declines, neither the refresh nor the pool is called.
  EXPECT_EQ(call_log(), (L{"slot75"}));
}

}  // namespace path_behaviour_test
