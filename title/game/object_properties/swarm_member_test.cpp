/*
 * Runs the routines of a single swarm member against guest memory and checks what they store, what
 * they return in eax and in which order they call out. The base fixture lays out the object, its
 * scene object and its parameter block, and replaces the two random sources with scripted lists,
 * so a picked wander point can be computed by hand. Derived fixtures add the fakes that Init and
 * Update need. A test writes the starting fields, makes the call, then compares the call log and
 * the fields. Several tests run more than one pass over the same object, so they clear the log and
 * reset whatever the previous pass changed.
 */
#include <bit>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_properties/steering_object.h"
#include "title/game/object_properties/swarm.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_2.h"

namespace swarm_member_test {

using Log = std::vector<std::string>;
using Floats = std::vector<float>;
// The blocks start at least 0x1000 bytes apart, and the object is 1212 bytes long (the size Create
// allocates), so a store through a field offset of one block cannot land in the next.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kParams = 0x530000;
constexpr uint32_t kRange = 0x531000;
constexpr uint32_t kColour = 0x532000;
constexpr uint32_t kItem = 0x533000;
constexpr uint32_t kChar = 0x540000;
constexpr uint32_t kCharScene = 0x550000;
// A code address, not data: SetUp stores it in the vtable and the Chase test puts a fake there to
// see the virtual call.
constexpr uint32_t kSlot124 = 0x601000;

class SwarmMemberTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kObj, kVtable);
    // Vtable entries are 4-byte pointers, so index 124 lies 496 bytes into the table.
    st32(kVtable + 4 * 124, kSlot124);
    st32(kObj + RegisteredObject::kSceneObject, kScene);
    st32(kObj + SwarmMember::kParams, kParams);
    // Centre of the wander area as x, y, z. The expected targets below are offsets from 10, 20 and
    // 30.
    put_floats(kParams + 12, {10.0f, 20.0f, 30.0f, 0.0f});
    // Inner radius, outer radius and height spread, in that order. A height draw of 0.5 gives 4 *
    // 0.5 = 2 up or down, and a distance draw of 0.25 gives 2 + 0.25 * (6 - 2) = 3.
    put_floats(kParams + 36, {2.0f, 6.0f, 4.0f});
    st8(kParams + 56, 0);
    // The amount the heading turns at each pick, so an expected heading moves by exactly 0.5 up or
    // down.
    stf32(guest_data::Float_306C70, 0.5f);
    // Written as a bit pattern: the exponent field is 0x60 = 96, and 96 - 127 = -31. Multiplying a
    // 31-bit integer by it gives a fraction from 0 to just under 1.
    st32(guest_data::Float_30F204, 0x30000000u);  // 2^-31
    st32(guest_data::Float_30F3F4, 0x30000000u);
    stf32(guest_data::FloatThreeQuarters, 0.75f);
    stf32(guest_data::FloatTwoPi, 2 * std::numbers::pi_v<float>);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::Float_2F1A40, 4.0f);
    // Integer draws come back in eax from the scripted list, starting again at its end. An empty
    // list yields 0, so tests that don't care about the draws need no script.
    rint_ = &fake(guest_addr::Random_Int, "Random_Int").does([this](GuestContext& g, const FakeCall&) {
      g.g_eax = ints_.empty() ? 0 : ints_.at(next_int_++ % ints_.size());
    });
    // The float result goes back on the x87 stack, where the caller pops it, and the list wraps
    // like the integer one.
    rfloat_ = &fake(guest_addr::Random_Float, "Random_Float").does([this](GuestContext& g, const FakeCall&) {
      g.fpush(floats_.empty() ? 0.0 : floats_.at(next_float_++ % floats_.size()));
    });
  }
  // Rewinds both cursors along with the lists. Without that, the next case would start partway
  // through its script and the checks on the number of draws would fail.
  void randoms(std::vector<uint32_t> ints, std::vector<double> floats) {
    ints_ = ints;
    floats_ = floats;
    next_int_ = next_float_ = 0;
  }
  // Mirrors how a seed becomes a fraction: the low bit is dropped and the rest scaled by 2^-31. A
  // seed of 0x80000000 becomes 0x40000000 and so 0.5.
  static double unit(uint32_t s) { return std::ldexp(static_cast<double>(s >> 1), -31); }
  std::vector<uint32_t> ints_;
  std::vector<double> floats_;
  // These run on past the list length and are reduced only when indexing, so they also count the
  // draws made since randoms().
  size_t next_int_ = 0, next_float_ = 0;
  FakeGuestFunction* rint_ = nullptr;
  FakeGuestFunction* rfloat_ = nullptr;
};

TEST_F(SwarmMemberTest, PickWanderTarget) {
  // With draws 0.5 and 0.25 the height offset is always 2, and only the integers decide the two
  // signs. The last row sets the outer radius to the inner one, so the distance is 2 + 0.25 * 0 =
  // 2 whatever the draw.
  const struct {
    uint32_t r1, r2;
    uint8_t flags;
    float max_radius;
    double sign, turn, distance, speed_add;
  } cases[] = {
      {4, 3, 0, 6.0f, 1.0, 0.5, 3.0, 0.0},      // +1 sign, heading turned up
      {15, 14, 2, 6.0f, -1.0, -0.5, 3.0, 0.75}, // -1 sign, turned down, second speed formula
      {9, 0, 0, 2.0f, -1.0, 0.5, 2.0, 0.0},     // equal radii: exactly that distance
  };
  for (const auto& k : cases) {
    randoms({k.r1, k.r2}, {0.5, 0.25});
    st8(kParams + 56, k.flags);
    stf32(kParams + 40, k.max_radius);
    stf32(kObj + SwarmMember::kHeading, 1.0f);
    // A marker in the word after the target's x, y and z; the pick must write three floats and
    // leave the fourth alone.
    st32(kObj + 752, 0xDEADBEEFu);
    // A known seed makes the speed predictable, since the speed comes from this generator and not
    // from the faked random functions.
    st32(guest_data::RandomSeed, 99);
    EXPECT_EQ(call_this(SwarmMember_PickWanderTarget, kObj), 0);
    double h = 1.0 + k.turn;
    EXPECT_NEAR(ldf32(kObj + SwarmMember::kHeading), h, 1e-6);
    EXPECT_NEAR(ldf32(kObj + 744), 20.0 + k.sign * 2.0, 1e-6);
    // The target lies at centre minus sine and cosine of the new heading times the distance, so
    // the heading must be turned before the point is computed.
    EXPECT_NEAR(ldf32(kObj + 740), 10.0 - std::sin(h) * k.distance, 1e-5);
    EXPECT_NEAR(ldf32(kObj + 748), 30.0 - std::cos(h) * k.distance, 1e-5);
    EXPECT_EQ(ld32(kObj + 752), 0xDEADBEEFu);
    // The bits of the largest finite float. With the closest distance reset to it, the first
    // measurement towards the new target counts as progress.
    EXPECT_EQ(ld32(kObj + SteeringObject::kClosest), 0x7F7FFFFFu);
    // One step of the generator in 32-bit unsigned arithmetic. From 99 it gives 1178692198, and
    // unit() turns that into about 0.2744, or 1.0244 with the 0.75 of the second speed formula.
    uint32_t seed = 99u * 1664525u + 1013904223u;
    EXPECT_EQ(ld32(guest_data::RandomSeed), seed);
    EXPECT_NEAR(ldf32(kObj + SteeringObject::kTargetSpeed), unit(seed) + k.speed_add, 1e-6);
    // Exactly two draws of each kind per pick. Init's script relies on this, because its two picks
    // share one list.
    EXPECT_EQ(next_int_, 2u);
    EXPECT_EQ(next_float_, 2u);
  }
}

// The wander target bit for bit: draws 4 and 3 (sign +1, turned up) and the doubles 0.6180339887
// and 0.4142135623; heading 0.2387 turned by 0.2477 (stored, below pi/4), height spread 1.1554,
// radii 0.6847..4.4397 and centre (0.9737, -0.2151, 2.3241). The spread's and the span's products
// round once from the doubles and stay on the x87 stack for their sums, and so does the distance
// for the sine and cosine products. Worked out with exact fractions, each step rounded to 53 or 24
// bits, the sine and cosine the C library's and the stores rounded to float: heading, x, y, z.
TEST_F(SwarmMemberTest, PickWanderTargetBitExact) {
  stf32(guest_data::Float_306C70, 0.2477f);
  put_floats(kParams + 12, {0.9737f, -0.2151f, 2.3241f, 0.0f});
  put_floats(kParams + 36, {0.6847f, 4.4397f, 1.1554f});
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> out;
  };
  // Bits 8 and 9 of the x87 control word choose the precision, and 0x007F clears both for 24-bit
  // results. The heading is the same in both rows, while x, y and z differ in their last bits, so
  // a step rounded at the wrong place shows up here.
  const Case cases[] = {{0x037F, {0x3EF9096Cu, 0xBD9659EFu, 0x3EFF79D9u, 0x3EB00A49u}},
                        {0x007F, {0x3EF9096Cu, 0xBD9659F8u, 0x3EFF79DAu, 0x3EB00A48u}}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    randoms({4, 3}, {0.6180339887, 0.4142135623});
    stf32(kObj + SwarmMember::kHeading, 0.2387f);
    EXPECT_EQ(call_this(SwarmMember_PickWanderTarget, kObj), 0);
    // Compared as bit patterns, because a tolerance would hide the differences of one unit in the
    // last place that separate the two rows.
    std::vector<uint32_t> got{bits(ldf32(kObj + SwarmMember::kHeading))};
    for (float f : floats_at(kObj + 740, 3)) got.push_back(bits(f));
    EXPECT_EQ(got, k.out) << k.cw;
  }
}

TEST_F(SwarmMemberTest, ResumeWander) {
  // The flags and the state start at values other than the expected ones, so each check proves a
  // store. The blocked flag matters to the swarm: Swarm_ChooseNearestMember skips a member while
  // it is set, and a later wander update clears it again.
  st8(kObj + SwarmMember::kChaseRequest, 1);
  st8(kObj + SwarmMember::kChaseBlocked, 0);
  st32(kObj + SteeringObject::kState, 4);
  EXPECT_EQ(call_this(SwarmMember_ResumeWander, kObj), 0);
  EXPECT_EQ(ld8(kObj + SwarmMember::kChaseRequest), 0u);
  EXPECT_EQ(ld8(kObj + SwarmMember::kChaseBlocked), 1u);
  EXPECT_EQ(ld32(kObj + SteeringObject::kState), 3u);
  EXPECT_EQ(rint_->count(), 2u);  // a new target was picked
  EXPECT_EQ(ld32(kObj + SteeringObject::kClosest), 0x7F7FFFFFu);
}

// Goes through the two failures and then the success on the same object. A missing scene object
// and a failed attach both return -1, success returns 2.
TEST_F(SwarmMemberTest, SetUpModel) {
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(0);
  fake(guest_addr::AnimatedModel_SetChannelPruning, "Prune").pops(12);
  auto& rate = fake(guest_addr::RateNode_SetRate, "SetRate").pops(4);
  auto& margin = fake(guest_addr::SteeringObject_UpdateVerticalMargin, "UpdateVerticalMargin");
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "SetGroupMask").pops(8);
  st32(kObj + RegisteredObject::kSceneObject, 0);
  EXPECT_EQ(call_this(SwarmMember_SetUpModel, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  st32(kObj + RegisteredObject::kSceneObject, kScene);
  EXPECT_EQ(call_this(SwarmMember_SetUpModel, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // One entry after two calls: the pass without a scene object returned before trying to attach
  // anything.
  EXPECT_EQ(call_log(), (Log{"Attach"}));
  clear_calls();
  attach.returns(kItem);
  // Set to 1 first, so that finding 0 afterwards shows that a successful set-up clears these four
  // bytes.
  for (uint32_t off : {1208u, 1209u, 1210u, 1211u}) st8(kObj + off, 1);
  EXPECT_EQ(call_this(SwarmMember_SetUpModel, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(),
            (Log{"Attach", "Prune", "Prune", "Prune", "SetRate", "UpdateVerticalMargin", "SetGroupMask"}));
  EXPECT_EQ(std::vector<uint32_t>(attach.call(0).args, attach.call(0).args + 5),
            (std::vector<uint32_t>{0x03000002, 0x01000073, 0, 0, 1}));
  EXPECT_EQ(rate.call(0).arg_f32(0), 60.0f);
  EXPECT_EQ(margin.call(0).ecx, kObj);
  EXPECT_EQ(mask.call(0).ecx, kScene);
  EXPECT_EQ(mask.call(0).args[0], guest_data::AssetManager);
  EXPECT_EQ(mask.call(0).args[1], 1u);
  for (uint32_t off : {1208u, 1209u, 1210u, 1211u}) EXPECT_EQ(ld8(kObj + off), 0u) << off;
  EXPECT_EQ(ldf32(kObj + SwarmMember::kScale), 1.0f);
}

// Fakes the calls Init makes besides the random draws. By default the range record is created
// successfully; the failure test overrides that.
class SwarmMemberInitTest : public SwarmMemberTest {
 protected:
  void SetUp() override {
    SwarmMemberTest::SetUp();
    // Cleared again after the base SetUp, so the pointer can only be back if Init stored its own
    // argument.
    st32(kObj + SwarmMember::kParams, 0);
    // These two words are the arguments Init must hand to AssetRefB_Create.
    st32(kParams + 4, 0x0B000123);
    st32(kParams + 8, 0x44);
    create_ = &fake(guest_addr::AssetRefB_Create, "AssetRefB_Create").pops(8).returns(kRange);
    request_ = &fake(guest_addr::GameObject_RequestAnimation, "RequestAnimation").pops(4);
    entry_ = &fake(guest_addr::GameObject_SetModelEntryValue, "SetModelEntryValue").pops(8);
    copy_ = &fake(guest_addr::GameObject_CopyParamColour, "CopyParamColour").pops(12);
  }
  FakeGuestFunction *create_, *request_, *entry_, *copy_;
};

TEST_F(SwarmMemberInitTest, FailsWithoutARangeRecord) {
  create_->returns(0);
  stf32(kObj + SwarmMember::kHeading, 0.25f);
  // Only AL carries the result. The low byte starts as 0x55, so reading 0 there proves it was
  // written, and the mask ignores the upper bytes.
  c.g_eax = 0xABCDEF55u;
  // The 8 is the number of stack bytes the callee pops, for its two arguments.
  EXPECT_EQ(call_this(SwarmMember_Init, kObj, kParams, kColour), 8);
  EXPECT_EQ(c.g_eax & 0xFF, 0u);
  EXPECT_EQ(call_log(), (Log{"AssetRefB_Create"}));
  EXPECT_EQ(create_->call(0).args[0], 0x0B000123u);
  EXPECT_EQ(create_->call(0).args[1], 0x44u);
  // The parameter pointer is stored before the record is requested, so it stays set after a
  // failure, while the heading has not been drawn yet.
  EXPECT_EQ(ld32(kObj + SwarmMember::kParams), kParams);
  EXPECT_EQ(ldf32(kObj + SwarmMember::kHeading), 0.25f);
}

TEST_F(SwarmMemberInitTest, PlacesAtTheFirstPointAndWandersToTheSecond) {
  const float pi = std::numbers::pi_v<float>;
  for (uint8_t flags : {uint8_t{0}, uint8_t{0x10}}) {
    clear_calls();
    // Used in order: 0.5 for the heading, 0.25 and 0.0 for height and distance of the first point,
    // 0.75 and 1.0 for the second. The single integer 0 repeats and gives the upward sign and turn
    // each time.
    randoms({0}, {0.5, 0.25, 0.0, 0.75, 1.0});
    st8(kParams + 56, flags);
    // A scale of 2 is neither the start value 0.01 nor the normal 1, so it shows whether Init
    // touched the scene object's scale.
    put_floats(kScene + 232, {2.0f, 2.0f, 2.0f, 2.0f});
    st8(kScene + 126, 1);
    st32(kObj + GameObject::kEventId, 0x16000004);
    c.g_eax = 0;
    EXPECT_EQ(call_this(SwarmMember_Init, kObj, kParams, kColour), 8);
    EXPECT_EQ(c.g_eax & 0xFF, 1u);
    EXPECT_EQ(ld32(kObj + SteeringObject::kRangeRecord), kRange);
    // heading pi from the draw, then +0.5 for each pick
    double h1 = pi + 0.5, h2 = pi + 1.0;
    EXPECT_NEAR(ldf32(kObj + SwarmMember::kHeading), h2, 1e-5);
    // First point: distance 2 + 0.0 * 4 = 2 and height 20 + 0.25 * 4 = 21. It becomes the member's
    // position, not its target.
    EXPECT_NEAR(ldf32(kScene + 200), 10.0 - std::sin(h1) * 2.0, 1e-5);
    EXPECT_NEAR(ldf32(kScene + 204), 21.0, 1e-6);
    EXPECT_NEAR(ldf32(kScene + 208), 30.0 - std::cos(h1) * 2.0, 1e-5);
    // Second point: distance 2 + 1.0 * 4 = 6 and height 20 + 0.75 * 4 = 23. This one stays as the
    // target to fly to.
    EXPECT_NEAR(ldf32(kObj + 740), 10.0 - std::sin(h2) * 6.0, 1e-5);
    EXPECT_NEAR(ldf32(kObj + 744), 23.0, 1e-6);
    EXPECT_EQ(ld32(kObj + GameObject::kEventId), 0u);
    // Speed starts equal to the target speed, so the first update has nothing to ease.
    EXPECT_EQ(ld32(kObj + SteeringObject::kSpeed), ld32(kObj + SteeringObject::kTargetSpeed));
    EXPECT_EQ(ld32(kObj + SteeringObject::kState), 3u);
    // One draw for the heading, then two picks of two integers and two floats. Reordering them
    // would hand the scripted values to the wrong quantities.
    EXPECT_EQ(call_log(), (Log{"AssetRefB_Create", "Random_Float", "Random_Int", "Random_Int", "Random_Float",
                               "Random_Float", "Random_Int", "Random_Int", "Random_Float", "Random_Float",
                               "RequestAnimation", "SetModelEntryValue", "CopyParamColour"}));
    EXPECT_EQ(request_->call(0).args[0], 0x09000003u);
    EXPECT_EQ(entry_->call(0).args[0], kObj + 1168);
    const auto& k = copy_->call(0);
    EXPECT_EQ(std::vector<uint32_t>({k.ecx, k.args[0], k.args[1], k.args[2]}),
              (std::vector<uint32_t>{kObj, kColour, kObj + 1024, kObj}));
    EXPECT_EQ(ld8(kScene + 126), 0u);
    // Flag 0x10 makes the member start at a hundredth of its size and grow in. Without it the
    // scale field is 1 and the scene object keeps the scale it had.
    if (flags == 0x10) {
      EXPECT_EQ(ld8(kObj + SwarmMember::kGrowing), 1u);
      EXPECT_EQ(ldf32(kObj + SwarmMember::kScale), 0.01f);
      EXPECT_EQ(floats_at(kScene + 232, 4), (Floats{0.01f, 0.01f, 0.01f, 1.0f}));
    } else {
      EXPECT_EQ(ld8(kObj + SwarmMember::kGrowing), 0u);
      EXPECT_EQ(ldf32(kObj + SwarmMember::kScale), 1.0f);
      EXPECT_EQ(floats_at(kScene + 232, 4), (Floats{2.0f, 2.0f, 2.0f, 2.0f}));
    }
  }
}

// Adds fakes for easing, steering and distance. The ease fake reports arrival or not but never
// changes the float it is given, so scales and speeds stay at the values a test wrote.
class SwarmMemberUpdateTest : public SwarmMemberTest {
 protected:
  void SetUp() override {
    SwarmMemberTest::SetUp();
    ease_ = &fake(guest_addr::EaseFloatTowards, "Ease").does([this](GuestContext& g, const FakeCall&) {
      // 0x100 means not done: AL is 0 although eax is not, so an update that tested the whole
      // register would fail.
      g.g_eax = ease_done_ ? 1 : 0x100;
    });
    steer_ = &fake(guest_addr::SteeringObject_SteerToPoint, "Steer").pops(24);
    axes_ = &fake(guest_addr::GameObject_ApplyCameraAxes, "ApplyCameraAxes").pops(4);
    dist2_ = &fake(guest_addr::DistanceSquared3D, "DistanceSquared3D").does(
        [this](GuestContext& g, const FakeCall&) { g.fpush(d2_); });
    put_floats(kObj + 740, {1.0f, 2.0f, 3.0f, 4.0f});
    st32(kObj + SteeringObject::kRangeRecord, kRange);
    st32(guest_data::ActiveCharacter, kChar);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    put_floats(kCharScene + 200, {5.0f, 6.0f, 7.0f, 1.0f});
    stf32(kObj + SteeringObject::kTargetSpeed, 0.5f);
    // The best squared distance so far. A measurement of 4 beats it and counts as progress towards
    // the target.
    stf32(kObj + SteeringObject::kClosest, 5.0f);
  }
  // The sixth argument is an integer word; it is cast to float so one vector comparison covers the
  // whole call.
  std::vector<float> steer_args(size_t i) {
    const auto& k = steer_->call(i);
    return {k.arg_f32(0), k.arg_f32(1), k.arg_f32(2), k.arg_f32(3), k.arg_f32(4),
            static_cast<float>(k.args[5])};
  }
  bool ease_done_ = false;
  double d2_ = 0;
  FakeGuestFunction *ease_, *steer_, *axes_, *dist2_;
};

// While the scale is still easing down to 0.01, the member keeps flying to its wander point and
// the update returns 2. Once the ease arrives, the update returns -1 without steering.
TEST_F(SwarmMemberUpdateTest, LeaveRequestShrinksThenEnds) {
  st8(kObj + SwarmMember::kLeaveRequest, 1);
  st8(kObj + SwarmMember::kGrowing, 1);  // no grow-in while leaving
  stf32(kObj + SwarmMember::kScale, 0.5f);
  st32(kObj + SteeringObject::kState, 3);
  EXPECT_EQ(call_this(SwarmMember_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (Log{"Ease", "Steer"}));
  EXPECT_EQ(ease_->call(0).args[0], kObj + 1204);
  EXPECT_EQ(ease_->call(0).arg_f32(1), 0.01f);
  EXPECT_EQ(ease_->call(0).arg_f32(2), 10.0f);
  // The scene object receives the member's scale on three axes, with 1 as the fourth component.
  EXPECT_EQ(floats_at(kScene + 232, 4), (Floats{0.5f, 0.5f, 0.5f, 1.0f}));
  EXPECT_EQ(steer_args(0), (Floats{1.0f, 2.0f, 3.0f, 4.0f, 30.0f, 1.0f}));
  clear_calls();
  ease_done_ = true;
  EXPECT_EQ(call_this(SwarmMember_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (Log{"Ease"}));
}

TEST_F(SwarmMemberUpdateTest, GrowInAndWander) {
  st8(kObj + SwarmMember::kGrowing, 1);
  stf32(kObj + SwarmMember::kScale, 0.3f);
  st32(kObj + SteeringObject::kState, 3);
  st8(kObj + SwarmMember::kChaseBlocked, 1);
  // The script keeps this distance for the second pass too, where it equals the stored closest
  // value.
  d2_ = 4.0;  // closer: kept
  EXPECT_EQ(call_this(SwarmMember_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // The first ease is for the scale of the grow-in, the second for the speed. Steering comes
  // before the distance test, which therefore decides about the next update's target.
  EXPECT_EQ(call_log(), (Log{"Ease", "Ease", "Steer", "DistanceSquared3D", "ApplyCameraAxes"}));
  EXPECT_EQ(ease_->call(0).arg_f32(1), 1.0f);
  EXPECT_EQ(ld8(kObj + SwarmMember::kGrowing), 1u);
  EXPECT_EQ(floats_at(kScene + 232, 4), (Floats{0.3f, 0.3f, 0.3f, 1.0f}));
  EXPECT_EQ(ease_->call(1).args[0], kObj + 1168);
  EXPECT_EQ(ease_->call(1).arg_f32(1), 0.5f);
  EXPECT_EQ(ease_->call(1).arg_f32(2), 30.0f);
  EXPECT_EQ(dist2_->call(0).args[0], kScene + 200);
  EXPECT_EQ(dist2_->call(0).args[1], kObj + 740);
  EXPECT_EQ(ldf32(kObj + SteeringObject::kClosest), 4.0f);
  EXPECT_EQ(ld8(kObj + SwarmMember::kChaseBlocked), 0u);
  EXPECT_EQ(axes_->call(0).ecx, kObj);
  EXPECT_EQ(axes_->call(0).args[0], kObj + 1024);
  EXPECT_EQ(rint_->count(), 0u);

  // no closer (equal): a new target; the grow-in ends when the ease arrives
  clear_calls();
  // The first pass left 4 as the closest value and the distance is still 4. Equal is not closer,
  // so the member is taken to have stopped approaching and a new point is picked.
  ease_done_ = true;
  EXPECT_EQ(call_this(SwarmMember_Update, kObj), 0);
  EXPECT_EQ(ld8(kObj + SwarmMember::kGrowing), 0u);
  EXPECT_EQ(rint_->count(), 2u);
  EXPECT_EQ(ld32(kObj + SteeringObject::kClosest), 0x7F7FFFFFu);

  // a chase request: state 4 at once, no distance test
  clear_calls();
  st8(kObj + SwarmMember::kChaseRequest, 1);
  st8(kObj + SwarmMember::kChaseBlocked, 1);
  EXPECT_EQ(call_this(SwarmMember_Update, kObj), 0);
  // Only the speed ease is left because the grow-in has ended. The member still steers once
  // towards its wander point in the update that switches it to chasing.
  EXPECT_EQ(call_log(), (Log{"Ease", "Steer", "ApplyCameraAxes"}));
  EXPECT_EQ(ld32(kObj + SteeringObject::kState), 4u);
  EXPECT_EQ(ld8(kObj + SwarmMember::kChaseBlocked), 0u);
}

// Four ways through the chase state, then one pass without an active character. The callbacks read
// the locals by reference, so a case takes effect as soon as they are assigned.
TEST_F(SwarmMemberUpdateTest, Chase) {
  uint32_t flags = 0;
  bool region = false;
  double d = 0;
  fake(guest_addr::Character_TestFlags, "TestFlags").pops(4).does(
      [&](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0] & flags; });
  auto& test = fake(guest_addr::PathAsset_TestNotClear, "RegionTest").pops(16).does(
      [&](GuestContext& g, const FakeCall&) { g.g_eax = region ? 1 : 0x100; });
  fake(guest_addr::DistanceFromActiveCharacter, "Distance").does(
      [&](GuestContext& g, const FakeCall&) { g.fpush(d); });
  fake(kSlot124, "slot124");
  // A flagged character triggers the virtual call and no steering. A positive region test makes
  // the same virtual call but still steers, at the character's height and with the speed
  // unchanged. Otherwise the goal is one unit higher, 6 + 1 = 7, and the speed is 1.5 below
  // distance 4 and 1.0 from 4 on.
  const struct {
    uint32_t flags;
    bool region;
    double d;
    Log log;
    float goal_y, speed;
  } cases[] = {
      {0x200, false, 0, {"TestFlags", "slot124", "ApplyCameraAxes"}, 0, 0.5f},
      {0, true, 0, {"TestFlags", "RegionTest", "slot124", "Ease", "Steer", "ApplyCameraAxes"}, 6.0f, 0.5f},
      {0, false, 3.9, {"TestFlags", "RegionTest", "Distance", "Ease", "Steer", "ApplyCameraAxes"}, 7.0f, 1.5f},
      {0, false, 4.0, {"TestFlags", "RegionTest", "Distance", "Ease", "Steer", "ApplyCameraAxes"}, 7.0f, 1.0f},
  };
  for (const auto& k : cases) {
    clear_calls();
    flags = k.flags;
    region = k.region;
    d = k.d;
    // State and target speed are written anew for each case, since a chase step may have changed
    // the speed.
    st32(kObj + SteeringObject::kState, 4);
    stf32(kObj + SteeringObject::kTargetSpeed, 0.5f);
    EXPECT_EQ(call_this(SwarmMember_Update, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(call_log(), k.log);
    EXPECT_EQ(ldf32(kObj + SteeringObject::kTargetSpeed), k.speed);
    if (steer_->count() != 0) {
      EXPECT_EQ(steer_args(0), (Floats{5.0f, k.goal_y, 7.0f, 1.0f, 5.0f, 1.0f}));
      EXPECT_EQ(ease_->call(0).arg_f32(2), 20.0f);
      EXPECT_EQ(ease_->call(0).arg_f32(1), k.speed);
      EXPECT_EQ(test.call(0).ecx, kRange);
      // The region test gets the character's own height of 6, not the raised goal of 7.
      EXPECT_EQ(test.call(0).arg_f32(1), 6.0f);
    }
  }
  // without an active character the flag test is skipped
  clear_calls();
  st32(guest_data::ActiveCharacter, 0);
  region = false;
  EXPECT_EQ(call_this(SwarmMember_Update, kObj), 0);
  EXPECT_EQ(call_log(), (Log{"RegionTest", "Distance", "Ease", "Steer", "ApplyCameraAxes"}));
}

TEST_F(SwarmMemberUpdateTest, ExitAndOtherStates) {
  auto& exit_step = fake(guest_addr::SteeringObject_ExitStep, "ExitStep").returns(0xFFFFFFFFu);
  st32(kObj + SteeringObject::kState, 6);
  EXPECT_EQ(call_this(SwarmMember_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (Log{"ExitStep"}));
  EXPECT_EQ(exit_step.call(0).ecx, kObj);
  // The return address seen by ExitStep is the test's own, so the update jumps to it instead of
  // calling it, and ExitStep's eax becomes the update's result.
  EXPECT_EQ(exit_step.call(0).ret, kTestReturn);
  clear_calls();
  // A state that is neither wandering, chasing nor exiting moves nothing; only the camera axes are
  // applied.
  st32(kObj + SteeringObject::kState, 1);
  EXPECT_EQ(call_this(SwarmMember_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (Log{"ApplyCameraAxes"}));
}

TEST_F(SwarmMemberTest, Create) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kObj);
  fake(guest_addr::GameObject_Construct, "GameObject_Construct").returns(kObj);
  auto& params = fake(guest_addr::ObjectParamBlock_ctor, "ObjectParamBlock_ctor");
  // Nonzero beforehand, since the faked constructors write nothing; the 0 found later must come
  // from Create itself.
  st32(kObj + SteeringObject::kRangeRecord, 0x1234);
  // The success path goes in through the alias address and the failure path below calls the
  // function directly, so both entries are covered.
  EXPECT_EQ(icall_std(guest_addr::SwarmMember_CreateAlias), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(call_log(), (Log{"MemAlloc", "GameObject_Construct", "ObjectParamBlock_ctor"}));
  EXPECT_EQ(alloc.call(0).args[0], 1212u);
  EXPECT_EQ(params.call(0).ecx, kObj + 1024);
  EXPECT_EQ(ld32(kObj), guest_data::SwarmMember_vtable);
  EXPECT_EQ(ld32(kObj + SteeringObject::kRangeRecord), 0u);
  clear_calls();
  // When the allocation fails, nothing is constructed and 0 is returned.
  alloc.returns(0);
  EXPECT_EQ(call_std(SwarmMember_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), (Log{"MemAlloc"}));
}

}  // namespace swarm_member_test
