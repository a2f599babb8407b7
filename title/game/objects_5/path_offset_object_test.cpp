/*
 * Runs the target calculation and the per-frame update against a small hand-built guest memory
 * image, with fakes in place of the other guest functions. The first fixture lays out an object,
 * its path asset and the float constants; the second derives from it and adds the scene's position
 * and rotation and the group head. A test fills in points and follower state, calls the method,
 * then checks the floats written, the call order, the arguments and the bytes popped. The
 * constants in guest memory are often replaced by values that make the expected results exact.
 */
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_objects_6.h"

namespace path_offset_object_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kItem = 0x520000;
constexpr uint32_t kAsset = 0x530000;
// The table offset field lies at 76 and SetUp stores 0x10 in it; entries start that far after the
// field itself.
constexpr uint32_t kEntries = kAsset + 76 + 0x10;
constexpr uint32_t kOut = 0x540000;

class PathOffsetObjectTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Offsets are written as plain numbers rather than taken from the layout constants, so a
    // changed constant shows up as a failing test.
    st32(kObj + 4, kScene);
    st32(kObj + 1024, kItem);
    st32(kItem + 8, kAsset);
    st32(kAsset + 72, 3);
    st32(kAsset + 76, 0x10);
    put_floats(kObj + 1028, {1.0f, 2.0f, 3.0f, 1.0f});  // follower position
    // A scale of 0.5 is exact in binary, which lets most results be compared for equality instead
    // of within a tolerance.
    put_floats(guest_data::FloatHundredth, {0.5f});      // width unit
    put_floats(guest_data::FloatZero, {0.0f});
    // With pi replaced by zero the yaw is the bare arctangent, so a segment along +z offsets along
    // +x; one test puts the real value back.
    put_floats(guest_data::FloatPi, {0.0f});
    // An answer of 0 is not positive, so the default width of 8.0 applies unless a test replaces
    // this fake.
    slots_ = &fake(guest_addr::PackedSlots_GetValue, "Slots").pops(4).returns(0);
  }
  // Entries are 40 bytes apart. A width of 0 selects the default, and progress is the path
  // distance at the point.
  void entry(uint32_t n, float x, float y, float z, uint16_t width, float progress) {
    uint32_t e = kEntries + 40 * n;
    put_floats(e, {x, y, z});
    st16(e + 26, width);
    put_floats(e + 32, {progress});
  }
  // Follower at index i with progress s; roll and amplitude of the object.
  void ride(int32_t i, float s, float roll, float amplitude) {
    st32(kObj + 1072, static_cast<uint32_t>(i));
    put_floats(kObj + 1060, {s});
    // Roll and amplitude are neighbouring words, so one write sets both.
    put_floats(kObj + 1084, {roll, amplitude});
  }
  std::vector<float> target() {
    // The filler makes an untouched out visible: a call without a target must leave all four
    // values at -7.
    put_floats(kOut, {-7.0f, -7.0f, -7.0f, -7.0f});
    // The returned 4 is the number of argument bytes the method pops, here the one out pointer.
    EXPECT_EQ(call_this(PathOffsetObject_ComputeTarget, kObj, kOut), 4);
    return floats_at(kOut, 4);
  }
  FakeGuestFunction* slots_ = nullptr;
};

TEST_F(PathOffsetObjectTest, TargetBesideASegmentAlongZ) {
  // Segment along +z: pitch 0, yaw 0, roll 0: the offset is along +x.
  // Widths 8.0 (default) and 4 units x 0.5 = 2.0; t = 0.5: width 5.0; amplitude 2: r = 10.
  entry(0, 0.0f, 0.0f, 0.0f, 0, 0.0f);
  entry(1, 0.0f, 0.0f, 10.0f, 4, 10.0f);
  ride(0, 5.0f, 0.0f, 2.0f);
  EXPECT_EQ(target(), (std::vector<float>{11.0f, 2.0f, 3.0f, 1.0f}));
  EXPECT_EQ(c.al(), 1);
  // The answer of 0 stops after the sign test, so there is no second read of the slot.
  ASSERT_EQ(slots_->count(), 1u);
  EXPECT_EQ(slots_->call(0).ecx, kAsset);
  EXPECT_EQ(slots_->call(0).args[0], 3u);

  // At the ends of the segment: amplitude x w0, amplitude x w1; amplitude 0: the follower itself.
  ride(0, 0.0f, 0.0f, 2.0f);
  // 1 + 2 x 8 = 17 at the first point; at the second the sum is 1 + 2 x 2 = 5.
  EXPECT_EQ(target(), (std::vector<float>{17.0f, 2.0f, 3.0f, 1.0f}));
  ride(0, 10.0f, 0.0f, 2.0f);
  EXPECT_EQ(target(), (std::vector<float>{5.0f, 2.0f, 3.0f, 1.0f}));
  ride(0, 5.0f, 0.0f, 0.0f);
  EXPECT_EQ(target(), (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
}

TEST_F(PathOffsetObjectTest, TargetTurnsWithRollAndHeading) {
  // Three points give two segments meeting at a right angle; all widths are the default 8.0, so
  // the offset has length 8 at amplitude 1.
  entry(0, 0.0f, 0.0f, 0.0f, 0, 0.0f);
  entry(1, 0.0f, 0.0f, 10.0f, 0, 10.0f);
  entry(2, 10.0f, 0.0f, 10.0f, 0, 20.0f);
  // Roll a quarter turn: row 0 = (cr, sr, 0): the offset goes up.
  ride(0, 5.0f, std::numbers::pi_v<float> / 2, 1.0f);
  std::vector<float> t = target();
  // A tolerance is needed because the float nearest to a quarter turn has a cosine that is tiny
  // but not zero. The y below is 2 + 8.
  EXPECT_NEAR(t[0], 1.0f, 1e-5);
  EXPECT_EQ(t[1], 10.0f);
  EXPECT_EQ(t[2], 3.0f);
  EXPECT_EQ(t[3], 1.0f);
  // Segment along +x (index 1): yaw a quarter turn: row 0 = (cy, 0, -sy): the offset along -z.
  ride(1, 15.0f, 0.0f, 1.0f);
  t = target();
  EXPECT_NEAR(t[0], 1.0f, 1e-5);
  EXPECT_EQ(t[1], 2.0f);
  // 3 - 8: the whole offset goes into z, while x keeps only the rounding remainder of the cosine.
  EXPECT_EQ(t[2], -5.0f);
  // The half turn added to the heading: a segment along +z offsets along -x.
  put_floats(guest_data::FloatPi, {std::numbers::pi_v<float>});
  ride(0, 5.0f, 0.0f, 1.0f);
  t = target();
  // This is 1 - 8 and only happens to equal the filler of target(); the y and z checks show that
  // out was really written.
  EXPECT_EQ(t[0], -7.0f);
  EXPECT_EQ(t[1], 2.0f);
  EXPECT_NEAR(t[2], 3.0f, 1e-5);
}

// The pitch is used as the arctangent leaves it (only its sine is rounded): for the segment from
// (-2.2, 0, 2.0) to (6.28, 3.8, 8.1) with roll -0.31 and r = 10 the target's y is 0x3FCE9E42 at
// 0x037F and 0x3FCE9E40 at 0x007F (0x3FCE9E40 and 0x3FCE9E3E with the pitch rounded to a float).
// Worked out with exact fractions from the double arctangents, sines and cosines, each step
// rounded to 53 or 24 bits and the stores to float.
TEST_F(PathOffsetObjectTest, TargetFromTheUnroundedPitch) {
  const struct {
    uint16_t cw;
    uint32_t y, z;
  } cases[] = {{0x037F, 0x3FCE9E42u, 0xC0A9AAAAu}, {0x007F, 0x3FCE9E40u, 0xC0A9AAAAu}};
  entry(0, -2.2f, 0.0f, 2.0f, 0, 0.0f);
  entry(1, 6.28f, 3.8f, 8.1f, 4, 10.0f);
  ride(0, 5.0f, -0.31f, 2.0f);
  for (const auto& k : cases) {
    // Set before each run because fprec rounds to the precision chosen by this word; the two
    // settings differ in the last bits of y only.
    c.g_fpu_cw = k.cw;
    target();
    // Compared as raw words, since a tolerance would hide the differences of a few last places
    // that this test is about.
    EXPECT_EQ(ld32(kOut), 0x40D1F514u) << std::hex << k.cw;
    EXPECT_EQ(ld32(kOut + 4), k.y) << std::hex << k.cw;
    EXPECT_EQ(ld32(kOut + 8), k.z) << std::hex << k.cw;
    EXPECT_EQ(ld32(kOut + 12), 0x3F800000u) << std::hex << k.cw;
  }
}

TEST_F(PathOffsetObjectTest, TargetWidthsFromSlotThree) {
  entry(0, 0.0f, 0.0f, 0.0f, 0, 0.0f);
  entry(1, 0.0f, 0.0f, 10.0f, 10, 10.0f);  // its own width 5.0
  // Slot 3 present and positive: read again; default 6 x 0.5 = 3.0.
  std::vector<uint32_t> answers = {1, 6};
  size_t n = 0;
  slots_ = &fake(guest_addr::PackedSlots_GetValue, "Slots").pops(4).does(
      [&](GuestContext& g, const FakeCall&) { g.g_eax = answers[n++]; });
  ride(0, 0.0f, 0.0f, 1.0f);
  // 1 + 3: at the first point the width is the slot's default alone. At the second the point's own
  // 5.0 wins and gives 6.
  EXPECT_EQ(target(), (std::vector<float>{4.0f, 2.0f, 3.0f, 1.0f}));
  EXPECT_EQ(slots_->count(), 2u);
  n = 0;
  ride(0, 10.0f, 0.0f, 1.0f);
  EXPECT_EQ(target(), (std::vector<float>{6.0f, 2.0f, 3.0f, 1.0f}));
  // Slot 3 not positive: the default stays 8.0.
  answers = {0xFFFFFFFFu};
  n = 0;
  slots_->clear();
  ride(0, 0.0f, 0.0f, 1.0f);
  EXPECT_EQ(target(), (std::vector<float>{9.0f, 2.0f, 3.0f, 1.0f}));
  EXPECT_EQ(slots_->count(), 1u);
}

TEST_F(PathOffsetObjectTest, NoPointsNoTarget) {
  st32(kAsset + 76, 0);
  // ESI and EDI belong to the caller under the x86 calling conventions, so the early return has to
  // leave them as they were.
  c.g_esi = 0x11;
  c.g_edi = 0x22;
  EXPECT_EQ(target(), (std::vector<float>{-7.0f, -7.0f, -7.0f, -7.0f}));
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(c.g_esi, 0x11u);
  EXPECT_EQ(c.g_edi, 0x22u);
  // No asset at all: no target either.
  st32(kItem + 8, 0);
  EXPECT_EQ(target(), (std::vector<float>{-7.0f, -7.0f, -7.0f, -7.0f}));
  EXPECT_EQ(c.al(), 0);
}

class PathOffsetUpdateTest : public PathOffsetObjectTest {
 protected:
  void SetUp() override {
    PathOffsetObjectTest::SetUp();
    put_floats(kScene + 200, {4.0f, 5.0f, 6.0f, 1.0f});
    // The y component at 220 is the yaw; the start must keep its 0.4 while x and z become zero.
    put_floats(kScene + 216, {0.3f, 0.4f, 0.5f, 0.0f});
    put_floats(guest_data::Float_3090CC, {0.25f});
    // A limit this low lets steps of 0.001 land on either side of it: 0.003 stays below, 0.004
    // goes over.
    put_floats(guest_data::FloatTenth, {0.0035f});
    st32(kObj + 556, 0x0B0000CC);
    head_ = &fake(guest_addr::GameObject_NotifyGroupHead, "Head").pops(4);
  }
  FakeGuestFunction* head_ = nullptr;
};

TEST_F(PathOffsetUpdateTest, StartPlacesTheFollowerAndDraws) {
  auto& init = fake(guest_addr::PathFollower_Init, "Init").pops(12).returns(1);
  auto& place = fake(guest_addr::PathFollower_PlaceAtNearest, "Place").pops(20);
  auto& back = fake(guest_addr::PathFollower_SetBackward, "Back");
  // The roll uses the low four bits of the first value, the amplitude the remainder of the second,
  // so swapped draws would fail.
  std::vector<uint32_t> draws = {0x12345677u, 1234567u};
  size_t n = 0;
  auto& rnd = fake(guest_addr::Random_Int, "Random").does([&](GuestContext& g, const FakeCall&) { g.g_eax = draws[n++]; });
  // Set beforehand, so that the zero found afterwards proves the start cleared it.
  st8(kScene + 126, 1);
  EXPECT_EQ(call_this(PathOffsetObject_Update, kObj, 0u), 4);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Init", "Place", "Back", "Random", "Random"}));
  EXPECT_EQ(init.call(0).ecx, kObj + 1020);
  EXPECT_EQ(init.call(0).args[0], 0x0B0000CCu);
  EXPECT_EQ(init.call(0).args[1], 0u);
  EXPECT_EQ(init.call(0).args[2], 1u);
  EXPECT_EQ(place.call(0).ecx, kObj + 1020);
  EXPECT_EQ(place.call(0).arg_f32(0), 4.0f);
  EXPECT_EQ(place.call(0).arg_f32(2), 6.0f);
  EXPECT_EQ(place.call(0).args[4], 0u);
  EXPECT_EQ(back.call(0).ecx, kObj + 1020);
  EXPECT_EQ(rnd.call(0).ecx, guest_data::GameRandomSeed);
  EXPECT_EQ(floats_at(kScene + 216, 3), (std::vector<float>{0.0f, 0.4f, 0.0f}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(ld32(kObj + 1080), 1u);
  // Roll: 7 x 0.25; amplitude: 1234567 mod 100 = 67, x 0.5.
  EXPECT_EQ(floats_at(kObj + 1084, 4), (std::vector<float>{1.75f, 33.5f, 0.13f, 0.001f}));
}

TEST_F(PathOffsetUpdateTest, StartFailsWhenThePathDoesNotResolve) {
  // The low byte is zero and the rest is set, so this counts as failure only if AL alone is
  // tested.
  fake(guest_addr::PathFollower_Init, "Init").pops(12).returns(0xFFFFFF00u);
  EXPECT_EQ(call_this(PathOffsetObject_Update, kObj, 0u), 4);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // Neither a placement nor a random draw follows the failed Init, and the state word stays at
  // start.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Init", "Head"}));
  EXPECT_EQ(head_->call(0).args[0], 0u);
  EXPECT_EQ(ld32(kObj + 1080), 0u);
}

TEST_F(PathOffsetUpdateTest, RidingSteersAndRaisesTheTurnRate) {
  entry(0, 0.0f, 0.0f, 0.0f, 0, 0.0f);
  entry(1, 0.0f, 0.0f, 10.0f, 4, 10.0f);
  ride(0, 5.0f, 0.0f, 2.0f);
  st32(kObj + 1080, 1);
  put_floats(kObj + 1092, {0.13f, 0.002f});
  auto& adv = fake(guest_addr::PathFollower_Advance, "Advance").pops(8);
  auto& end = fake(guest_addr::PathFollower_AtEnd, "AtEnd").returns(0xFFFFFF00u);
  auto& set = fake(guest_addr::GameObject_SetTargetPoint, "Target").pops(16);
  // Leaves 0.75 on the FPU stack as the real call leaves its result; the stack check below fails
  // if Update does not pop it.
  auto& turn = fake(guest_addr::GameObject_PitchYawTowardsTarget, "Turn").pops(4).returns_st0(0.75);
  auto& move = fake(guest_addr::GameObject_MoveLocal, "Move").pops(4);
  // This constant is also the width scale, so the target's position changes with it; only its w is
  // checked below.
  put_floats(guest_data::FloatHundredth, {0.001f});
  EXPECT_EQ(call_this(PathOffsetObject_Update, kObj, 0u), 4);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Advance", "AtEnd", "Slots", "Target", "Turn", "Move"}));
  EXPECT_EQ(adv.call(0).ecx, kObj + 1020);
  EXPECT_EQ(adv.call(0).arg_f32(0), 0.13f);
  EXPECT_EQ(adv.call(0).args[1], 0u);
  EXPECT_EQ(end.call(0).ecx, kObj + 1020);
  EXPECT_EQ(set.call(0).ecx, kObj);
  EXPECT_EQ(set.call(0).arg_f32(3), 1.0f);
  // The turn receives the old 0.002, although 0.003 is stored by the end of the same call.
  EXPECT_EQ(turn.call(0).arg_f32(0), 0.002f);
  EXPECT_EQ(move.call(0).arg_f32(0), -0.13f);
  EXPECT_EQ(c.g_fpu_top, 0u);  // the turn result popped
  EXPECT_EQ(floats_at(kObj + 1096, 1), (std::vector<float>{0.002f + 0.001f}));
  // Past the limit: back to 0.1.
  put_floats(kObj + 1096, {0.003f});
  EXPECT_EQ(call_this(PathOffsetObject_Update, kObj, 0u), 4);
  EXPECT_EQ(ld32(kObj + 1096), bits(0.1f));
  // No target: no steering, the rate still rises.
  st32(kAsset + 76, 0);
  // The limit is lifted so that 0.101 is kept; otherwise the cut back to 0.1 would hide the
  // increase.
  put_floats(guest_data::FloatTenth, {1.0f});
  EXPECT_EQ(call_this(PathOffsetObject_Update, kObj, 0u), 4);
  // Still the two calls from the frames before: this frame set no target.
  EXPECT_EQ(set.count(), 2u);
  EXPECT_EQ(floats_at(kObj + 1096, 1), (std::vector<float>{0.1f + 0.001f}));
}

TEST_F(PathOffsetUpdateTest, RidingEndsAtTheStartOfThePath) {
  st32(kObj + 1080, 1);
  fake(guest_addr::PathFollower_Advance, "Advance").pops(8);
  fake(guest_addr::PathFollower_AtEnd, "AtEnd").returns(1);
  EXPECT_EQ(call_this(PathOffsetObject_Update, kObj, 0u), 4);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // No Slots entry: the end of the path is handled before a target is computed.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Advance", "AtEnd", "Head"}));
  EXPECT_EQ(head_->call(0).args[0], 0u);
  EXPECT_EQ(ld32(kObj + 1080), 1u);
}

TEST_F(PathOffsetUpdateTest, FinishingWaitsForTheEventOfItsVariant) {
  auto& spawn = fake(guest_addr::SpawnTypedObjectAtObject, "Spawn");
  auto& kind = fake(guest_addr::RandomDirectionAndIdChoice, "Kind");
  st32(kObj + 1080, 5);
  st32(kScene + 220, 0x3F000000u);
  struct Case {
    uint32_t variant, event;
    bool finishes;
  } cases[] = {
      {0x03000057, 0x16000020, true},
      {0x03000057, 0x16000021, false},
      {0x03000056, 0, false},
      {0x03000058, 0x16000021, true},
  };
  for (const Case& k : cases) {
    // The fakes are emptied for each case so that the counts belong to it; head_ is not, so its
    // first call comes from the first case.
    spawn.clear();
    kind.clear();
    st32(kObj + 1108, k.variant);
    st32(kObj + 588, k.event);
    EXPECT_EQ(call_this(PathOffsetObject_Update, kObj, 0u), 4);
    EXPECT_EQ(c.g_eax, k.finishes ? 0xFFFFFFFFu : 2u) << k.variant;
    EXPECT_EQ(spawn.count(), k.finishes ? 1u : 0u);
    EXPECT_EQ(ld32(kObj + 1080), 5u);
  }
  EXPECT_EQ(spawn.call(0).args[0], 0x0400006Au);
  EXPECT_EQ(spawn.call(0).args[1], kScene);
  EXPECT_EQ(spawn.call(0).args[2], 0u);
  EXPECT_EQ(head_->call(0).args[0], 1u);
  const FakeCall& r = kind.call(0);
  EXPECT_EQ(r.arg_f32(0), 4.0f);
  EXPECT_EQ(r.arg_f32(2), 6.0f);
  EXPECT_EQ(r.args[4], 0x50000011u);
  EXPECT_EQ(r.args[5], 1u);
  // The yaw arrives as the same raw word that was stored in the scene.
  EXPECT_EQ(r.args[6], 0x3F000000u);
}

TEST_F(PathOffsetUpdateTest, OtherStatesDoNothing) {
  // The last value is -1 once read as signed; it must fall through like the gaps between the known
  // states.
  for (uint32_t state : {2u, 3u, 4u, 6u, 0xFFFFFFFFu}) {
    st32(kObj + 1080, state);
    EXPECT_EQ(call_this(PathOffsetObject_Update, kObj, 0u), 4);
    EXPECT_EQ(c.g_eax, 2u);
  }
  EXPECT_TRUE(call_log().empty());
}

}  // namespace path_offset_object_test
