/*
 * Runs the watcher's set-up, wander-target, pose-record and offset-length routines on an object
 * laid out by hand in guest memory. Fakes take the place of the guest functions these routines
 * call; they log each call's name and keep its registers and arguments, so a test can check both
 * the order of calls and what was passed. The fixtures build on one another: a base with object,
 * vtable and scene, one for set-up, one with the wander constants, and one that adds the path
 * query. The bit-exact tests repeat a calculation under two x87 control words and compare raw bits
 * rather than rounded values.
 */
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_properties/steering_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/platform.h"

namespace steering_watcher_test {

using Log = std::vector<std::string>;
constexpr uint32_t kObj = 0x500000;
// The vtable sits 0x1000 bytes above the object. The highest object field touched here is at
// offset 1212, so object writes do not run into it; keep that distance if fields further out are
// added.
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kNode = 0x530000;
constexpr uint32_t kItem = 0x540000;
// Code addresses put into vtable slots 83 and 74. A test registers a fake at the address, so a
// virtual call made through the object's vtable shows up in the call log.
constexpr uint32_t kSlot83 = 0x601000;
constexpr uint32_t kSlot74 = 0x602000;
constexpr uint32_t kOut = 0x550000;

class SteeringWatcherTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kObj, kVtable);
    // Entries are four bytes wide, so slot 83 lies at byte 332 and slot 74 at byte 296.
    st32(kVtable + 4 * 83, kSlot83);
    st32(kVtable + 4 * 74, kSlot74);
    st32(kObj + RegisteredObject::kSceneObject, kScene);
  }
  // Random_Int answers these values in turn.
  FakeGuestFunction& random_ints(std::vector<uint32_t> values) {
    // Loading a new list also rewinds the cursor, so every loop pass starts at its own first
    // value. Drawing more values than were supplied makes at() throw, which exposes an extra draw.
    randoms_ = values;
    next_random_ = 0;
    return fake(guest_addr::Random_Int, "Random_Int").does([this](GuestContext& g, const FakeCall& k) {
      EXPECT_EQ(k.ecx, guest_data::GameRandomSeed);
      g.g_eax = randoms_.at(next_random_++);
    });
  }
  std::vector<uint32_t> randoms_;
  size_t next_random_ = 0;
};

// Holds the set-up's callees as fakes whose answers let it run to the end; a test then spoils one
// condition at a time.
class WatcherSetUpTest : public SteeringWatcherTest {
 protected:
  void SetUp() override {
    SteeringWatcherTest::SetUp();
    // pops gives the argument bytes the callee removes from the guest stack: 20 here for five
    // words, 12 for the three of the pruning call. It has to match the real convention, or the
    // stack pointer drifts after the call.
    attach_ = &fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(kItem);
    prune_ = &fake(guest_addr::AnimatedModel_SetChannelPruning, "Prune").pops(12);
    rate_ = &fake(guest_addr::RateNode_SetRate, "SetRate").pops(4);
    slot83_ = &fake(kSlot83, "slot83").pops(4);
    mask_ = &fake(guest_addr::SceneObject_SetGroupMask, "SetGroupMask").pops(8);
    follow_ = &fake(guest_addr::SteeringObject_EnterFollowUp, "EnterFollowUp").pops(8);
  }
  FakeGuestFunction *attach_, *prune_, *rate_, *slot83_, *mask_, *follow_;
};

// Takes away one requirement at a time, in the order the set-up meets them: the scene object, the
// attached model, the resource node. The log shows how far each attempt got before it gave up with
// EAX = -1.
TEST_F(WatcherSetUpTest, FailsWithoutSceneModelOrPlacement) {
  st32(kObj + RegisteredObject::kSceneObject, 0);
  EXPECT_EQ(call_this(SteeringWatcher_SetUp, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // With no scene object the set-up gives up before its first call. The log is still empty
  // afterwards, so the next attempt needs no clearing.
  EXPECT_EQ(call_log(), Log{});

  st32(kObj + RegisteredObject::kSceneObject, kScene);
  attach_->returns(0);
  EXPECT_EQ(call_this(SteeringWatcher_SetUp, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (Log{"Attach"}));

  // Clearing makes call(0) below refer to this third attempt and not to the failed attach before
  // it.
  clear_calls();
  attach_->returns(kItem);
  st32(kObj + RegisteredObject::kResourceNode, 0);
  EXPECT_EQ(call_this(SteeringWatcher_SetUp, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // The missing node is noticed only after the model has been configured and slot 83 has run, so
  // those effects have already happened when the set-up fails.
  EXPECT_EQ(call_log(), (Log{"Attach", "Prune", "Prune", "Prune", "SetRate", "slot83"}));
  EXPECT_EQ(attach_->call(0).ecx, kObj);
  EXPECT_EQ(std::vector<uint32_t>(attach_->call(0).args, attach_->call(0).args + 5),
            (std::vector<uint32_t>{0x03000002, 0, 0, 0, 1}));
  // Three prune calls run over channels 0, 1 and 2 in that order, with the same two settings for
  // each.
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(prune_->call(i).ecx, kItem);
    EXPECT_EQ(prune_->call(i).args[0], i);
    EXPECT_EQ(prune_->call(i).args[1], 6u);
    EXPECT_EQ(prune_->call(i).args[2], 1u);
  }
  EXPECT_EQ(rate_->call(0).ecx, kItem);
  EXPECT_EQ(rate_->call(0).arg_f32(0), 60.0f);
  EXPECT_EQ(slot83_->call(0).ecx, kObj);
  // Offset 1024 is the object's parameter block, handed to the virtual call by address.
  EXPECT_EQ(slot83_->call(0).args[0], kObj + 1024);
}

TEST_F(WatcherSetUpTest, ReadsThePlacementAndEntersTheFollowUp) {
  st32(kObj + RegisteredObject::kResourceNode, kNode);
  // The placement values start at byte 52 of the resource node. Zero, a negative and a positive
  // number are mixed to tell "not given" apart from "given but unusual".
  put_floats(kNode + 52, {0.0f, -2.0f, 7.0f, 0.0f});
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
  stf32(kScene + 220, 0.75f);
  EXPECT_EQ(call_this(SteeringWatcher_SetUp, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(),
            (Log{"Attach", "Prune", "Prune", "Prune", "SetRate", "slot83", "SetGroupMask", "EnterFollowUp"}));
  // 0.0 takes the default; a negative value is used as it is
  EXPECT_EQ(floats_at(kObj + 1200, 3), (std::vector<float>{10.0f, -2.0f, 7.0f}));
  // Offset 1184 is the radius the wander tests work with; it comes out as 3.0 although the fourth
  // placement value is 0.0. Offset 1212 is the display factor, which starts at the neutral 1.0.
  EXPECT_EQ(ldf32(kObj + 1184), 3.0f);
  EXPECT_EQ(ldf32(kObj + 1212), 1.0f);
  EXPECT_EQ(mask_->call(0).ecx, kScene);
  EXPECT_EQ(mask_->call(0).args[0], guest_data::AssetManager);
  EXPECT_EQ(mask_->call(0).args[1], 1u);
  // The scene position is copied to offset 672 as the home point, and the scene value at 220
  // becomes the starting heading at 1176. The wander routines measure from these two.
  EXPECT_EQ(floats_at(kObj + 672, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
  EXPECT_EQ(ldf32(kObj + 1176), 0.75f);
  EXPECT_EQ(follow_->call(0).ecx, kObj);
  EXPECT_EQ(follow_->call(0).arg_f32(0), 0.0f);
  // Set-up ends in the follow-up with 0.0 and code 2, the same pair the update passes when a
  // display has finished falling.
  EXPECT_EQ(follow_->call(0).args[1], 2u);
}

// Supplies the constants and object fields the wander maths reads: radius 2 and home (10, 1, 20).
// The numbers are simple enough to work the expected targets out by hand.
class WatcherWanderTest : public SteeringWatcherTest {
 protected:
  void SetUp() override {
    SteeringWatcherTest::SetUp();
    stf32(guest_data::Float_30F208, 0.5f);              // base turn
    stf32(guest_data::FloatDegreesToRadians, 0.125f);  // turn per step
    stf32(guest_data::FloatHalf, 0.5f);
    // Written as raw bits to be an exact power of two: exponent field 96 less the bias 127 gives
    // -31. It scales a 31-bit integer to below 1.
    st32(guest_data::Float_30F204, 0x30000000u);        // 2^-31
    stf32(guest_data::FloatMinusOne, -1.0f);
    stf32(guest_data::FloatHalfPi, std::numbers::pi_v<float> / 2);
    stf32(guest_data::FloatPi, std::numbers::pi_v<float>);
    stf32(kObj + 1184, 2.0f);
    put_floats(kObj + 672, {10.0f, 1.0f, 20.0f, 1.0f});
  }
  // A linear congruential step; the uint32_t arithmetic wraps modulo 2^32, which the sequence
  // depends on.
  static uint32_t next_seed(uint32_t s) { return s * 1664525u + 1013904223u; }
  // Dropping the lowest bit leaves a value below 2^31, so the result lies in [0, 1) and is exact
  // in a double.
  static double unit(uint32_t s) { return std::ldexp(static_cast<double>(s >> 1), -31); }
};

TEST_F(WatcherWanderTest, PickWanderTarget) {
  // The first draw picks the turn step: 39 gives 19 and 20 gives 0, as a remainder by 20 does. The
  // second draw decides the sign of the turn and the third the sign of the height offset; 10 and
  // 49 flip, 60 and 70 do not. In the first row the turn is -(0.5 + 2.375) = -2.875, which takes
  // heading 0.25 to -2.625.
  const struct {
    std::vector<uint32_t> randoms;
    double turn;    // with the sign flip
    bool h_flip;
  } cases[] = {
      {{39, 10, 70}, -(0.5 + 0.125 * 19), false},  // q = 19, turn flipped, height kept
      {{20, 60, 49}, 0.5, true},                   // q = 0, turn kept, height flipped
  };
  for (const auto& k : cases) {
    random_ints(k.randoms);
    st32(guest_data::RandomSeed, 777);
    // The routine adds its turn to the stored heading, so this must be reset for each case.
    stf32(kObj + 1176, 0.25f);
    // A marker in the target's fourth component, to show that this routine leaves it alone.
    st32(kObj + 752, 0xDEADBEEFu);
    EXPECT_EQ(call_this(SteeringWatcher_PickWanderTarget, kObj), 0);
    // Three seed steps are used in a fixed order: the first scales the height offset, the second
    // the horizontal distance, the third fills the field at 1172. Swapping them would keep the
    // final seed but change the target.
    uint32_t s1 = next_seed(777), s2 = next_seed(s1), s3 = next_seed(s2);
    EXPECT_EQ(ld32(guest_data::RandomSeed), s3);
    // With radius 2 and a unit value in [0, 1), both distances fall in [1, 3).
    double r1 = 2.0 * (0.5 + unit(s1));
    double r2 = 2.0 * (0.5 + unit(s2));
    double heading = 0.25 + k.turn;
    EXPECT_NEAR(ldf32(kObj + 1176), heading, 1e-6);
    EXPECT_NEAR(ldf32(kObj + 740), 10.0 - r2 * std::sin(heading), 1e-5);
    EXPECT_NEAR(ldf32(kObj + 744), 1.0 + (k.h_flip ? -r1 : r1), 1e-5);
    EXPECT_NEAR(ldf32(kObj + 748), 20.0 - r2 * std::cos(heading), 1e-5);
    EXPECT_EQ(ld32(kObj + 752), 0xDEADBEEFu);
    // 0x7F7FFFFF is the largest finite float. State 3 is the one whose update step approaches the
    // target.
    EXPECT_EQ(ld32(kObj + 1192), 0x7F7FFFFFu);
    EXPECT_EQ(ld32(kObj + SteeringObject::kState), 3u);
    EXPECT_NEAR(ldf32(kObj + 1172), unit(s3), 1e-7);
    EXPECT_EQ(next_random_, 3u);
  }
}

// The wander target bit for bit (the heading below pi/4, so that its sine and cosine are the C
// library's): draws 37, 60 and 70 (step 17, no flips) from seed 777, base turn 0.0101, turn step
// 0.0166, radius 3.8156, draw scale 4.6566e-10, heading 0.0373 and home (5.6811, 1.3815, 21.6589).
// The turn and the two radii keep their products on the x87 stack and are stored, the target's
// radius x sine (cosine) comes off the home in one more rounding. Worked out with exact fractions,
// each step rounded to 53 or 24 bits and the stores to float: heading, target x, y, z, speed.
TEST_F(WatcherWanderTest, PickWanderTargetBitExact) {
  stf32(guest_data::Float_30F208, 0.0101f);
  stf32(guest_data::FloatDegreesToRadians, 0.0166f);
  stf32(guest_data::Float_30F204, 4.6566e-10f);
  stf32(kObj + 1184, 3.8156f);
  put_floats(kObj + 672, {5.6811f, 1.3815f, 21.6589f, 1.0f});
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> out;
  };
  // The control words differ in the precision bits: 0x007F selects 24-bit results, while the
  // 0x037F row expects 53-bit ones. Heading and target differ by one in the last place between the
  // rows; the final value is the same in both.
  const Case cases[] = {{0x037F, {0x3EA8C154u, 0x40842EE6u, 0x40AAD941u, 0x4189036Du, 0x3F567DEFu}},
                        {0x007F, {0x3EA8C155u, 0x40842EE5u, 0x40AAD940u, 0x4189036Cu, 0x3F567DEFu}}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    random_ints({37, 60, 70});
    st32(guest_data::RandomSeed, 777);
    stf32(kObj + 1176, 0.0373f);
    EXPECT_EQ(call_this(SteeringWatcher_PickWanderTarget, kObj), 0);
    std::vector<uint32_t> got{bits(ldf32(kObj + 1176))};
    for (float f : floats_at(kObj + 740, 3)) got.push_back(bits(f));
    got.push_back(bits(ldf32(kObj + 1172)));
    EXPECT_EQ(got, k.out) << k.cw;
  }
}

// Adds a scripted path query, so that a test chooses whether the proposed target is blocked and
// where the path is cut.
class WatcherNextTargetTest : public WatcherWanderTest {
 protected:
  void SetUp() override {
    WatcherWanderTest::SetUp();
    put_floats(kScene + 200, {11.0f, 5.0f, 20.0f, 1.0f});  // bearing pi/2 from home
    lvra_ = &fake(guest_addr::LargeVectorRoutineA, "LargeVectorRoutineA")
                 .does([this](GuestContext& g, const FakeCall& k) {
                   // The proposal is copied during the call because it is passed in the object's
                   // own target field, which the routine may overwrite before it returns.
                   first_ = floats_at(k.args[1], 4);
                   pos_ = floats_at(k.args[0], 4);
                   if (hit_) put_floats(k.args[4], {cut_[0], cut_[1], cut_[2], cut_[3]});
                   // The miss answer 0x100 is nonzero with AL = 0, so a test of the whole of EAX
                   // would wrongly take it for a hit.
                   g.g_eax = hit_ ? 1 : 0x100;  // only AL counts
                 });
  }
  FakeGuestFunction* lvra_ = nullptr;
  bool hit_ = false;
  std::vector<float> cut_ = {11.0f, 0.0f, 21.0f, 1.0f};
  std::vector<float> first_, pos_;
};

TEST_F(WatcherNextTargetTest, WithoutHitTurnsAQuarterEitherWay) {
  const struct {
    uint32_t random;
    double x, z;
  } cases[] = {
      {10, 10.0, 22.0},  // bearing + pi/2 = pi
      {50, 10.0, 18.0},  // bearing - pi/2 = 0
  };
  // Both rows propose (10, 22) first. The draw of 10 keeps it, while the draw of 50 moves the
  // target across home to (10, 18).
  for (const auto& k : cases) {
    random_ints({k.random});
    clear_calls();
    st32(kObj + SteeringObject::kState, 0);
    EXPECT_EQ(call_this(SteeringWatcher_NextWanderTarget, kObj), 0);
    EXPECT_NEAR(ldf32(kObj + 740), k.x, 1e-5);
    EXPECT_EQ(ldf32(kObj + 744), 1.0f);
    EXPECT_NEAR(ldf32(kObj + 748), k.z, 1e-5);
    // Unlike the random pick, this routine does write the fourth component.
    EXPECT_EQ(ldf32(kObj + 752), 1.0f);
    EXPECT_EQ(ld32(kObj + SteeringObject::kState), 5u);
    // the first proposal: a quarter turn on, handed over with the position, home and radius
    EXPECT_NEAR(first_[0], 10.0, 1e-5);
    EXPECT_NEAR(first_[2], 22.0, 1e-5);
    EXPECT_EQ(pos_, (std::vector<float>{11.0f, 5.0f, 20.0f, 1.0f}));
    const auto& call = lvra_->call(0);
    EXPECT_EQ(call.args[1], kObj + 740);
    EXPECT_EQ(call.args[2], kObj + 672);
    EXPECT_EQ(call.arg_f32(3), 2.0f);
    // The query fake pops nothing, so a balanced stack means the caller removed the five arguments
    // itself.
    EXPECT_EQ(c.g_esp, kStackTop);
  }
}

// Without a hit, bit for bit: from home (12.1688, 18.3887) at (9.8313, 16.7872) the offsets stay on
// the x87 stack for the bearing (stored), a quarter turn on is below pi/4 (so that its sine and
// cosine are the C library's), and the radius 3.197 x sine (cosine) comes off the home in one more
// rounding. Worked out with exact fractions, each step rounded to 53 or 24 bits and the stores to
// float.
TEST_F(WatcherNextTargetTest, TurnBitExact) {
  stf32(kObj + 1184, 3.197f);
  put_floats(kObj + 672, {12.1688f, 1.0f, 18.3887f, 1.0f});
  put_floats(kScene + 200, {9.8313f, 5.0f, 16.7872f, 1.0f});
  struct Case {
    uint16_t cw;
    uint32_t x, z;
  } cases[] = {{0x037F, 0x415F9CAFu, 0x417C0571u}, {0x007F, 0x415F9CAEu, 0x417C0570u}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    random_ints({10});
    EXPECT_EQ(call_this(SteeringWatcher_NextWanderTarget, kObj), 0);
    EXPECT_EQ(bits(first_[0]), k.x) << k.cw;
    EXPECT_EQ(bits(first_[2]), k.z) << k.cw;
    EXPECT_EQ(bits(ldf32(kObj + 740)), k.x) << k.cw;
    EXPECT_EQ(bits(ldf32(kObj + 748)), k.z) << k.cw;
  }
}

// When the query reports a hit, the quarter turn is corrected by an angle built from the distances
// proposal to cut point and cut point to position.
TEST_F(WatcherNextTargetTest, HitBendsTheTurn) {
  hit_ = true;
  random_ints({10});
  EXPECT_EQ(call_this(SteeringWatcher_NextWanderTarget, kObj), 0);
  // first proposal (10, 22); cut point (11, 21); position (11, 20)
  double d1 = std::sqrt(2.0), d2 = 1.0;
  // In numbers: atan2(0.7071, 1.7071) is pi/8, so corr is 9pi/8 and the turn is pi - 9pi/8 =
  // -pi/8. The target lands near (10.765, 18.152).
  double corr = std::numbers::pi + std::atan2(2.0 * (d1 / 4.0), 0.5 * d1 + d2);
  double turn = std::numbers::pi / 2 + (std::numbers::pi / 2 - corr);
  EXPECT_NEAR(ldf32(kObj + 740), 10.0 - 2.0 * std::sin(turn), 1e-5);
  EXPECT_NEAR(ldf32(kObj + 748), 20.0 - 2.0 * std::cos(turn), 1e-5);
  EXPECT_EQ(ld32(kObj + SteeringObject::kState), 5u);
}

// Checks the pose record field by field: position at 0, quaternion at 16, three scaled floats at
// 32, a halfword at 44 and a byte at 47. Byte 46 must keep its old value.
TEST_F(SteeringWatcherTest, FillPoseRecord) {
  uint32_t built = 0, quat_matrix = 0, quat_out = 0;
  std::vector<float> transform_in;
  fake(guest_addr::SceneNode_BuildLocalMatrix, "BuildLocalMatrix").pops(4).does(
      [&](GuestContext&, const FakeCall& k) { built = k.args[0]; });
  fake(guest_addr::MatrixToQuat, "MatrixToQuat").pops(4).does([&](GuestContext&, const FakeCall& k) {
    quat_out = k.ecx;
    quat_matrix = k.args[0];
  });
  auto& xform = fake(guest_addr::Xgx_VectorTransform, "Transform").pops(12).does(
      [&](GuestContext& g, const FakeCall& k) {
        EXPECT_EQ(k.args[2], built);
        transform_in = floats_at(k.args[1], 4);
        put_floats(k.args[0], {9.0f, 8.0f, 7.0f, 6.0f});
        g.g_eax = k.args[0];
      });
  fake(kSlot74, "slot74");
  put_floats(kObj + 804, {1.0f, 2.0f, 3.0f});
  put_floats(kObj + 792, {0.5f, -1.0f, 4.0f});
  stf32(kObj + 1212, 2.0f);
  st16(kObj + 788, 0xBEEF);
  st8(kObj + 790, 0x5A);
  st8(kOut + 46, 0x33);

  st8(kObj + 848, 0);
  // AL starts at 0 here, so the 1 expected below has to be written by the routine.
  c.g_eax = 0x12345600u;
  EXPECT_EQ(call_this(SteeringWatcher_FillPoseRecord, kObj, kOut), 4);
  EXPECT_EQ(c.g_eax & 0xFF, 1u);
  EXPECT_EQ(call_log(), (Log{"slot74", "BuildLocalMatrix", "MatrixToQuat"}));
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
  // The floats at 792 are multiplied by the display factor 2.0: 0.5, -1 and 4 become 1, -2 and 8.
  EXPECT_EQ(floats_at(kOut + 32, 3), (std::vector<float>{1.0f, -2.0f, 8.0f}));
  EXPECT_EQ(quat_out, kOut + 16);
  EXPECT_EQ(quat_matrix, built);
  EXPECT_EQ(ld16(kOut + 44), 0xBEEFu);
  EXPECT_EQ(ld8(kOut + 46), 0x33u);
  EXPECT_EQ(ld8(kOut + 47), 0x5Au);
  EXPECT_EQ(c.g_esp, kStackTop);

  clear_calls();
  st8(kObj + 848, 5);  // no state step; the point transformed
  EXPECT_EQ(call_this(SteeringWatcher_FillPoseRecord, kObj, kOut), 4);
  EXPECT_EQ(call_log(), (Log{"BuildLocalMatrix", "Transform", "MatrixToQuat"}));
  EXPECT_EQ(transform_in, (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
  EXPECT_NE(xform.call(0).args[0], kOut);  // into a temporary, then copied back
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{9.0f, 8.0f, 7.0f, 6.0f}));
}

// The length covers all four components: (1, 2, 2, 4) gives sqrt(1 + 4 + 4 + 16) = 5, where three
// components would give 3.
TEST_F(SteeringWatcherTest, ModelOffsetLength) {
  std::vector<float> offset;
  auto& apply = fake(guest_addr::GameObject_ApplyModelOffset, "ApplyModelOffset").pops(8).does(
      [&](GuestContext&, const FakeCall& k) { put_floats(k.args[0], {offset[0], offset[1], offset[2], offset[3]}); });
  const struct {
    std::vector<float> v;
    double length;
  } cases[] = {{{1.0f, 2.0f, 2.0f, 4.0f}, 5.0}, {{0.0f, 0.0f, 0.0f, 0.0f}, 0.0}, {{-3.0f, 0.0f, 4.0f, 0.0f}, 5.0}};
  for (const auto& k : cases) {
    offset = k.v;
    EXPECT_EQ(call_this(GameObject_ModelOffsetLength, kObj), 0);
    // The answer comes back on the x87 stack, so every call needs one pop to keep that stack
    // level.
    EXPECT_EQ(c.fpop(), k.length);
  }
  EXPECT_EQ(apply.call(0).ecx, kObj);
  EXPECT_EQ(apply.call(0).args[1], 0u);
  EXPECT_EQ(c.g_esp, kStackTop);
}

// The squares and sums stay on the x87 stack for the root, which is answered unrounded: the offset
// (-1.5722, 0.2654, -0.7803, 0.6235), worked out with exact fractions, each step rounded to 53 or
// 24 bits.
TEST_F(SteeringWatcherTest, ModelOffsetLengthBitExact) {
  fake(guest_addr::GameObject_ApplyModelOffset, "ApplyModelOffset").pops(8).does([this](GuestContext&, const FakeCall& k) {
    put_floats(k.args[0], {-1.5722f, 0.2654f, -0.7803f, 0.6235f});
  });
  struct Case {
    uint16_t cw;
    uint64_t length;
  } cases[] = {{0x037F, 0x3FFE1A6FCADD029Au}, {0x007F, 0x3FFE1A6FE0000000u}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(GameObject_ModelOffsetLength, kObj), 0);
    double d = c.fpop();
    uint64_t u;
    // Comparing the copied bits catches a last-place difference and shows it in hexadecimal terms
    // a printed double would hide.
    std::memcpy(&u, &d, 8);
    EXPECT_EQ(u, k.length) << k.cw;
  }
}

}  // namespace steering_watcher_test
