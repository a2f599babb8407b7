/*
 * Checks the life of a thrown projectile: building its looped path, launching it, advancing it
 * each step, stopping it, and reacting when it meets the active character. Each test lays objects
 * out at fixed guest addresses, replaces the callees with named fakes, runs one routine, then
 * compares the result, the memory it wrote and the order of the fake calls. The routines share
 * state on the projectile: the path record at +1084, the timer at +1020, the thrower's id at
 * +1088, the sent-back byte at +1092 and the state word at +956. Later fixtures build on the first
 * one's constants, so their SetUp must call the base SetUp first.
 */
#include "title/game/gameplay_helpers/path_animated.h"

#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_2.h"

namespace projectile_flight_test {

using L = std::vector<std::string>;
// Guest addresses are spaced so that the fields poked through them do not overlap: the projectile
// is used up to +1092 and its vtable starts 4096 bytes after it. kA and kB are 16 bytes apart,
// exactly one four-float vector each.
constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kMotion = 0x520000;
constexpr uint32_t kRec = 0x530000;
constexpr uint32_t kTable = 0x540000;
constexpr uint32_t kA = 0x550000;
constexpr uint32_t kB = 0x550010;
constexpr uint32_t kItem = 0x560000;
constexpr uint32_t kThrower = 0x570000;
constexpr uint32_t kSlot121 = 0x7E0000;

class ProjectileFlightTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatQuarter, 0.25f);
    stf32(guest_data::FloatOneAndHalf, 1.5f);
    stf32(guest_data::FloatFive, 5.0f);
    stf32(guest_data::FloatTwenty, 20.0f);
    stf32(guest_data::PortalFadeScale, 0.5f);
    stf32(guest_data::Float_2FD954, 1.5f);
    stf32(guest_data::Float_2F61A0, 2.0f);
    stf32(guest_data::NormaliseMinLength, 0.01f);
    stf32(guest_data::FloatTenThousandth, 1e-4f);
    stf32(guest_data::BaseOverFrameRate, 2.0f);
    stf32(guest_data::Float_315CB4, 0.25f);
    // A recognisable bit pattern: Stop and Launch must copy the clock to kSelf + 1024, and the
    // tests compare it as a raw word.
    st32(guest_data::GameClock, 0x42000000u);
    st32(kSelf, kVtable);
    st32(kSelf + 4, kScene);
  }
  // Fakes the four calls that build a path record, with init_ok choosing whether Init reports
  // success. The constructor fake hands back its own this pointer in eax, as the builder takes the
  // record's address from there.
  void path_fakes(bool init_ok) {
    fake(guest_addr::MemAlloc, "alloc").returns(kRec);
    fake(guest_addr::PathRecordD_Construct, "construct").does([](GuestContext& g, const FakeCall&) { g.g_eax = g.g_ecx; });
    fake(guest_addr::PathRecordD_Init, "init").pops(8).does([=](GuestContext& g, const FakeCall&) {
      // The builder writes its points through the pointer at record + 4, so Init has to supply a
      // table before any point can be stored.
      st32(kRec + 4, kTable);
      g.g_eax = init_ok ? 1 : 0;
    });
    fake(guest_addr::PathRecordD_MeasureLengths, "measure");
  }
  // Rows of the table are 20 bytes apart; the four floats read here leave the fifth word of each
  // row unchecked.
  std::vector<float> point(uint32_t i) { return floats_at(kTable + 20 * i, 4); }
};

TEST_F(ProjectileFlightTest, ArcPathRunsOutPastTheTargetAndHome) {
  path_fakes(true);
  put_floats(kA, {0, 0, 0, 1});
  put_floats(kB, {10, 0, 0, 1});
  // The value call_this returns is checked against the stack bytes of the arguments, four per
  // argument: two pointers give 8. The routine's own result is read from eax.
  EXPECT_EQ(call_this(ReturningProjectile_BuildArcPath, kSelf, kA, kB), 8);
  EXPECT_EQ(c.g_eax, kRec);
  EXPECT_EQ(ld32(kSelf + 1084), kRec);
  EXPECT_EQ(call_log(), (L{"alloc", "construct", "init", "measure"}));
  // L = 10: n = (1, 0, 0), k = 20 / 20, h = 5, side (0, 0, -1); M1 = (5, 0, 0, 1), M2 = (7.5, 0, 0, 1).
  EXPECT_EQ(point(0), (std::vector<float>{0, 0, 0, 1}));
  // The sideways offsets are h x k times 0.25, 0.5, 1 and 1.5 for points 1, 2, 4 and 5. With h = 5
  // and k = 1 that is 1.25 and 2.5 along the side vector on the way out, so z is -1.25 and -2.5.
  EXPECT_EQ(point(1), (std::vector<float>{5, 0, -1.25f, 1}));
  EXPECT_EQ(point(2), (std::vector<float>{7.5f, 0, -2.5f, 1}));
  EXPECT_EQ(point(3), (std::vector<float>{10, 0, 0, 1}));
  // The return leg passes M2 and then M1 again, on the opposite side: z is +5 and +7.5, y is
  // lowered by 2 and 1.5, and w is 0 instead of the start point's w.
  EXPECT_EQ(point(4), (std::vector<float>{7.5f, -2, 5, 0}));
  EXPECT_EQ(point(5), (std::vector<float>{5, -1.5f, 7.5f, 0}));
  EXPECT_EQ(point(6), (std::vector<float>{0, 0, 0, 1}));
}

TEST_F(ProjectileFlightTest, NearAndVeryNearTargets) {
  path_fakes(true);
  put_floats(kA, {0, 0, 0, 0});
  put_floats(kB, {3, 0, 0, 0});  // below 5: k = 1.5; h = 1.5
  EXPECT_EQ(call_this(ReturningProjectile_BuildArcPath, kSelf, kA, kB), 8);
  EXPECT_EQ(point(1), (std::vector<float>{1.5f, 0, -0.5625f, 0}));
  put_floats(kB, {0.005f, 0, 0, 0});  // not above 0.01: n keeps the raw difference
  EXPECT_EQ(call_this(ReturningProjectile_BuildArcPath, kSelf, kA, kB), 8);
  float h = 0.5f * 0.005f;
  // The raw difference (0.005, 0, 0) stands in for the unit vector, so the offset shrinks twice: h
  // = 0.0025, times 0.005 gives 0.0000125, not 0.0025. The side vector is built from the same
  // short vector, hence the extra 0.005 in z.
  EXPECT_FLOAT_EQ(point(1)[0], h * 0.005f);
  EXPECT_FLOAT_EQ(point(1)[2], -(h * 0.25f * 1.5f) * 0.005f);
}

// The difference, its unit vector, the side vector and M1, M2 stay at x87 precision until the
// points are written: at 0x037F most words differ from those built from rounded vectors. The
// expected bits come from the steps evaluated apart, each x87 result a double at 0x037F and a
// float at 0x007F, each point rounded to floats where it is written.
TEST_F(ProjectileFlightTest, ArcPointsAtBothPrecisions) {
  // One x87 control word with the expected bits of four points. 0x037F selects extended precision
  // and 0x007F single precision.
  struct Precision {
    uint32_t cw;
    uint32_t p1[4], p2[4], p4[4], p5[4];
  };
  // The words are compared as bits because the two modes often differ in the last place, such as
  // point 1's z, 0x3F8F1605 against 0x3F8F1604. Point 5's x differs by 8 units, as it is a small
  // remainder (about 0.27) of larger numbers that nearly cancel.
  const Precision cases[] = {
      {0x037F,
       {0x4088AD18, 0x3F866666, 0x3F8F1605, 0x3F333333},
       {0x40D48D64, 0x3FBCCCCD, 0x3F7C5815, 0x3F333333},
       {0x404DCA73, 0xBF066667, 0x40EF5061, 0},
       {0x3E8BE3C8, 0xBEE66667, 0x410B15E2, 0}},
      {0x007F,
       {0x4088AD18, 0x3F866666, 0x3F8F1604, 0x3F333333},
       {0x40D48D63, 0x3FBCCCCC, 0x3F7C5814, 0x3F333333},
       {0x404DCA73, 0xBF066668, 0x40EF5060, 0},
       {0x3E8BE3D0, 0xBEE66668, 0x410B15E2, 0}},
  };
  path_fakes(true);
  for (const Precision& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    put_floats(kA, {0.1f, 0.2f, 0.3f, 0.7f});
    put_floats(kB, {7.3f, 1.9f, 4.1f, 0.9f});
    EXPECT_EQ(call_this(ReturningProjectile_BuildArcPath, kSelf, kA, kB), 8);
    // Points 0, 3 and 6 are plain copies of the two inputs, so precision can show in rows 1, 2, 4
    // and 5 alone.
    const std::pair<uint32_t, const uint32_t*> points[] = {{1, k.p1}, {2, k.p2}, {4, k.p4}, {5, k.p5}};
    for (const auto& [row, want] : points) {
      for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(kTable + 20 * row + 4 * i), want[i]) << row << " " << i;
    }
  }
}

TEST_F(ProjectileFlightTest, ArcPathFailures) {
  fake(guest_addr::MemAlloc, "alloc").returns(0);
  auto& construct = fake(guest_addr::PathRecordD_Construct, "construct");
  // A stale value, so that the zero expected below must have been written by the call. A failed
  // allocation clears the field, and the constructor must not run on a null record.
  st32(kSelf + 1084, 0x1234);
  EXPECT_EQ(call_this(ReturningProjectile_BuildArcPath, kSelf, kA, kB), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kSelf + 1084), 0u);
  EXPECT_TRUE(construct.calls().empty());
  // Now the allocation succeeds and Init fails: the record is still returned, but the lengths are
  // not measured.
  path_fakes(false);
  clear_calls();
  EXPECT_EQ(call_this(ReturningProjectile_BuildArcPath, kSelf, kA, kB), 8);
  EXPECT_EQ(c.g_eax, kRec);
  EXPECT_EQ(call_log(), (L{"alloc", "construct", "init"}));
}

// Sets up a projectile in mid-flight, with a motion record, a path record and both ways of ending
// the flight faked. The tests tell the branches of StepFlight apart by the call log.
class StepFlightTest : public ProjectileFlightTest {
 protected:
  void SetUp() override {
    ProjectileFlightTest::SetUp();
    st32(kScene + 328, kMotion);
    st32(kSelf + 1084, kRec);
    st32(kVtable + 4 * 121, kSlot121);
    fake(kSlot121, "slot121");
    // The velocity handed to the motion record is the path's current point minus the scene
    // position: (4, 4, 4, 1) - (1, 2, 3, 0) = (3, 2, 1, 1).
    put_floats(kScene + 200, {1, 2, 3, 0});
    put_floats(kRec + 12, {4, 4, 4, 1});
    timer_ = &fake(guest_addr::CountdownTimer_Update, "timer").returns(0);
    advance_ = &fake(guest_addr::PathRecordD_Advance, "advance").pops(8);
    fake(guest_addr::SceneObject_SetVector216, "rotate").pops(4);
    // The argument is the address of a vector, so the floats are copied out while the call is
    // running.
    motion_ = &fake(guest_addr::MotionRecord_SetFromVector, "motion").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { velocity = floats_at(k.args[0], 4); });
    fake(guest_addr::AssetManager_FindObjectById, "find").pops(8).returns(kThrower);
    fake(guest_addr::PathAnimatedObject_PlayAnim73, "anim73");
    fake(guest_addr::PathAnimatedObject_SpawnAtSelf, "spawn").returns(2);
  }
  // Runs one step and returns the calls of that step alone, since the log is cleared first. want
  // is the expected eax: 2, or 0xFFFFFFFF when the projectile is stopped or has no motion record.
  L step(uint32_t want) {
    clear_calls();
    EXPECT_EQ(call_this(ReturningProjectile_StepFlight, kSelf), 0);
    EXPECT_EQ(c.g_eax, want);
    return call_log();
  }
  FakeGuestFunction* timer_ = nullptr;
  FakeGuestFunction* advance_ = nullptr;
  FakeGuestFunction* motion_ = nullptr;
  std::vector<float> velocity;
};

TEST_F(StepFlightTest, FlyingAlongThePath) {
  stf32(kSelf + 1072, 1.0f);
  EXPECT_EQ(step(2), (L{"timer", "advance", "rotate", "motion"}));
  EXPECT_EQ(timer_->call(0).ecx, kSelf + 1020);
  EXPECT_EQ(advance_->call(0).ecx, kRec);
  EXPECT_EQ(advance_->call(0).arg_f32(0), 1.0f);  // 2 x 0.5
  EXPECT_EQ(advance_->call(0).args[1], 1u);
  EXPECT_EQ(ldf32(kSelf + 1072), 1.25f);
  EXPECT_EQ(velocity, (std::vector<float>{3, 2, 1, 1}));
  EXPECT_EQ(motion_->call(0).ecx, kMotion);
}

TEST_F(StepFlightTest, EndOfTheLoop) {
  // The byte at record + 62 marks the end of the path. What follows depends on the sent-back byte:
  // without it the projectile's own vtable slot 121 is called, with it the thrower is looked up,
  // plays its animation and the spawn call is made.
  st8(kRec + 62, 1);
  EXPECT_EQ(step(2), (L{"timer", "advance", "rotate", "motion", "slot121"}));
  st8(kSelf + 1092, 1);
  st32(kSelf + 1088, 77);
  EXPECT_EQ(step(2), (L{"timer", "advance", "rotate", "motion", "find", "anim73", "spawn"}));
}

TEST_F(StepFlightTest, FlightEnds) {
  // The timer fake keeps reporting expiry for the rest of this test, so the later cases differ by
  // the fields changed between steps.
  timer_->returns(1);
  EXPECT_EQ(step(2), (L{"timer", "spawn"}));   // timer out, not sent back
  st8(kSelf + 1092, 1);
  EXPECT_EQ(step(2), (L{"timer", "advance", "rotate", "motion"}));  // sent back: no 2.5 s ending
  // A non-zero value here ends the flight before the timer is even updated.
  stf32(kMotion + 228, 1.0f);
  EXPECT_EQ(step(2), (L{"spawn"}));
  stf32(kMotion + 228, 0.0f);
  // A null path ends the flight in the same way. BuildArcPath leaves this null when its allocation
  // fails, so such a projectile ends on its first step instead of following a missing record. The
  // motion field is reset above so that it cannot be the cause.
  st32(kSelf + 1084, 0);
  EXPECT_EQ(step(2), (L{"spawn"}));
}

TEST_F(StepFlightTest, StoppedFinishedAndMotionless) {
  // State 1 is what Stop stores. States 1 and 2 both return before any call, but with different
  // results.
  st32(kSelf + 956, 1);
  EXPECT_EQ(step(0xFFFFFFFFu), L{});
  st32(kSelf + 956, 2);
  EXPECT_EQ(step(2), L{});
  st32(kSelf + 956, 0);
  st32(kScene + 328, 0);
  EXPECT_EQ(step(0xFFFFFFFFu), L{});
}

TEST_F(ProjectileFlightTest, StopHaltsTheMotionForFiftySeconds) {
  st32(kScene + 328, kMotion);
  // The scene holds a pointer 4 bytes into the item, so the flag byte checked at item + 16 lies 12
  // bytes past that pointer.
  st32(kScene + 316, kItem + 4);
  st8(kItem + 16, 0xFF);
  st8(kMotion + 8, 0x01);
  std::vector<float> v;
  fake(guest_addr::MotionRecord_SetFromVector, "motion").pops(4).does(
      [&](GuestContext&, const FakeCall& k) { v = floats_at(k.args[0], 4); });
  EXPECT_EQ(call_this(ReturningProjectile_Stop, kSelf), 0);
  // Bit 2 is added and bit 0 kept: 0x01 becomes 0x05. On the item the reverse happens, with bit 0
  // cleared and the other bits kept, 0xFF to 0xFE.
  EXPECT_EQ(ld8(kMotion + 8), 0x05u);
  EXPECT_EQ(v, (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(ld8(kItem + 16), 0xFEu);
  // Stop restarts the timer pair that Launch fills with 2.5: the duration at +1020 and the clock
  // reading at +1024.
  EXPECT_EQ(ldf32(kSelf + 1020), 50.0f);
  EXPECT_EQ(ld32(kSelf + 1024), 0x42000000u);
  EXPECT_EQ(ld32(kSelf + 956), 1u);
}

TEST_F(ProjectileFlightTest, ThrowCreatesLaunchesAndLinks) {
  stf32(guest_data::Float_30E270, 0.75f);
  put_floats(kScene + 200, {1, 2, 3, 4});
  std::vector<float> p;
  // The third factory argument is the address of the start position, which must match the
  // thrower's scene position at +200.
  auto& factory = fake(guest_addr::ObjectFactory_Create, "factory").pops(20).does([&](GuestContext& g, const FakeCall& k) {
    p = floats_at(k.args[2], 4);
    g.g_eax = 0x600000;
  });
  auto& launch = fake(guest_addr::ReturningProjectile_Launch, "launch").pops(20).returns(2);
  auto& link = fake(guest_addr::ListNode_InsertAfterIfUnlinked, "link").pops(4);
  EXPECT_EQ(call_this(PathAnimatedObject_ThrowProjectile, kSelf, 5.0f, 6.0f, 7.0f, 8.0f), 16);
  EXPECT_EQ(c.g_eax, 0x600000u);
  EXPECT_EQ(call_log(), (L{"factory", "launch", "link"}));
  EXPECT_EQ(factory.call(0).ecx, guest_data::ObjectFactory);
  EXPECT_EQ(factory.call(0).args[0], 0x41000111u);
  EXPECT_EQ(factory.call(0).args[1], 0x41000001u);
  EXPECT_EQ(p, (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(launch.call(0).ecx, 0x600000u);
  EXPECT_EQ(launch.call(0).args[0], kSelf);
  EXPECT_EQ(launch.call(0).arg_f32(1), 5.0f);
  EXPECT_EQ(launch.call(0).arg_f32(2), 6.75f);  // target y raised
  // The list nodes are embedded at +884 in both objects: the thrower's node is the this pointer
  // and the new projectile's node is the argument.
  EXPECT_EQ(link.call(0).ecx, kSelf + 884);
  EXPECT_EQ(link.call(0).args[0], 0x600000u + 884);
  factory.returns(0);
  // A fresh fake is registered without the first one's action, which writes 0x600000 into eax.
  // With no object created, neither launch nor link may be called.
  fake(guest_addr::ObjectFactory_Create, "factory").pops(20).returns(0);
  clear_calls();
  EXPECT_EQ(call_this(PathAnimatedObject_ThrowProjectile, kSelf, 5.0f, 6.0f, 7.0f, 8.0f), 16);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), (L{"factory"}));
}


// Provides a thrower with a scene and an item, and a motion record made through a function pointer
// held in guest data, so that Launch can run from start to finish.
class LaunchTest : public ProjectileFlightTest {
 protected:
  static constexpr uint32_t kThrowerScene = 0x580000;
  static constexpr uint32_t kThrowerItem = 0x581000;
  static constexpr uint32_t kModel = 0x590000;
  static constexpr uint32_t kMotionFn = 0x7E1000;
  static constexpr uint32_t kMotionVt = 0x5A0000;
  void SetUp() override {
    ProjectileFlightTest::SetUp();
    stf32(guest_data::Float_320E68, 2.0f);
    stf32(guest_data::Float_30C744, 0.5f);
    put_floats(kScene + 200, {1, 1, 1, 1});
    st32(kThrower + 4, kThrowerScene);
    st32(kThrower + 8, 4242);
    st32(kThrowerScene + 316, kThrowerItem + 4);
    st32(kThrowerItem + 28, 0xAB);
    st32(guest_data::ReturningProjectile_MotionCreator, kMotionFn);
    fake(kMotionFn, "new motion").returns(kMotion);
    st32(kMotion, kMotionVt);
    // Launch calls slot 1 of the new motion record's vtable after linking it to the scene, so the
    // record needs a vtable of its own.
    st32(kMotionVt + 4, kMotionFn + 16);
    fake(kMotionFn + 16, "motion slot1");
    create_ = &fake(guest_addr::CreateItemForTypedRecord, "item").returns(kModel);
    fake(guest_addr::SceneObject_QueryAttachments, "query").pops(16).does([this](GuestContext& g, const FakeCall& k) {
      put_floats(k.args[1], {4, 5, 6, 1});
      g.g_eax = 1;
    });
    fake(guest_addr::SceneObject_SetPosition, "set position").pops(4);
    fake(guest_addr::SceneObject_Attach, "attach").pops(4);
    fake(guest_addr::SceneObject_SetLink328, "link").pops(4);
    fake(guest_addr::MotionRecord_SetFromVector, "velocity").pops(4);
    fake(guest_addr::Record_SetVector76, "vector76").pops(16);
    fake(guest_addr::SceneObject_SetGroupMask, "groups").pops(8);
    // The null allocation cuts path building short, so the log ends at "alloc" and no constructor
    // fake is needed. Launch still reports 2.
    fake(guest_addr::MemAlloc, "alloc").returns(0);
  }
  uint32_t launch(uint32_t thrower) {
    clear_calls();
    EXPECT_EQ(call_this(ReturningProjectile_Launch, kSelf, thrower, 7.0f, 5.0f, 6.0f, 1.0f), 20);
    return c.g_eax;
  }
  FakeGuestFunction* create_ = nullptr;
};

TEST_F(LaunchTest, LaunchFromTheThrowersPoint) {
  EXPECT_EQ(launch(kThrower), 2u);
  EXPECT_EQ(call_log(), (L{"item", "query", "set position", "attach", "new motion", "link", "motion slot1", "velocity",
                           "vector76", "groups", "alloc"}));
  EXPECT_EQ(create_->call(0).args[0], 0xABu);
  EXPECT_EQ(create_->call(0).args[1], 0x0200014Eu);
  // The thrower is remembered by the id at its +8, not by address; StepFlight and the contact
  // routine look the object up again when they need it.
  EXPECT_EQ(ld32(kSelf + 1088), 4242u);
  EXPECT_EQ(floats_at(kSelf + 1036, 4), (std::vector<float>{7, 5, 6, 1}));
  EXPECT_EQ(ld8(kScene + 128), 5u);
  EXPECT_EQ(ldf32(kSelf + 1056), -0.04f);
  EXPECT_EQ(ldf32(kSelf + 1020), 2.5f);
  EXPECT_EQ(ld32(kSelf + 1024), 0x42000000u);
  EXPECT_EQ(ldf32(kSelf + 1028), 10.0f);
  EXPECT_EQ(ldf32(kMotion + 128), 0.0f);
}

TEST_F(LaunchTest, LaunchFailures) {
  // A stale id shows that Launch clears the field even when the thrower is null, before it returns
  // without calling anything.
  st32(kSelf + 1088, 9);
  EXPECT_EQ(launch(0), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kSelf + 1088), 0u);
  EXPECT_TRUE(call_log().empty());
  create_->returns(0);
  EXPECT_EQ(launch(kThrower), 0xFFFFFFFFu);
  // The id is stored before the item is created, so it stays set when that creation fails.
  EXPECT_EQ(ld32(kSelf + 1088), 4242u);
  EXPECT_EQ(call_log(), (L{"item"}));
}

// Covers both outcomes of touching the active character: being deflected back to the thrower, or
// hitting the character.
class ContactTest : public ProjectileFlightTest {
 protected:
  static constexpr uint32_t kCharacter = 0x5B0000;
  static constexpr uint32_t kCharVt = 0x5B1000;
  static constexpr uint32_t kThrowerScene = 0x580000;
  void SetUp() override {
    ProjectileFlightTest::SetUp();
    st32(guest_data::ActiveCharacter, kCharacter);
    st32(kCharacter, kCharVt);
    st32(kCharVt + 4 * 121, 0x7E2000);
    hit_ = &fake(0x7E2000, "character hit").pops(24);
    st32(kVtable + 4 * 32, 0x7E2100);
    fake(0x7E2100, "slot32").returns(0x33);
    st32(kSelf + 1084, kRec);
    st32(kRec + 4, kTable);
    // Rows 4 and 5 of the point table, at 4 x 20 and 5 x 20 bytes, are the points that a
    // deflection bends.
    put_floats(kTable + 80, {0, 2, 0, 0});  // P4
    put_floats(kTable + 100, {0, 4, 0, 0}); // P5
    st32(kThrower + 4, kThrowerScene);
    stf32(guest_data::PortalFadeScale, 0.25f);
    fake(guest_addr::Sound_StartAtObject, "sound");
    fake(guest_addr::SetProgressFlag, "flag").pops(4);
    fake(guest_addr::AssetManager_FindObjectById, "find").pops(8).returns(kThrower);
    fake(guest_addr::SceneObject_QueryAttachments, "query").pops(16).does([this](GuestContext& g, const FakeCall& k) {
      put_floats(k.args[1], {9, 10, 11, 1});
      g.g_eax = 1;
    });
    fake(guest_addr::CreateTypedObject, "create");
    fake(guest_addr::PathAnimatedObject_SpawnAtSelf, "spawn").returns(2);
    rumble_ = &fake(guest_addr::PadManager_RequestRumble, "rumble").pops(12);
  }
  // flags is what the character's flag test returns, and it picks the branch: 0x10 deflects the
  // projectile and 0 lets it hit.
  L contact(uint32_t flags) {
    fake(guest_addr::Character_TestFlags, "flags").pops(4).returns(flags);
    clear_calls();
    EXPECT_EQ(call_this(ReturningProjectile_OnCharacterContact, kSelf, 0x77u), 4);
    EXPECT_EQ(c.g_eax, 0u);
    return call_log();
  }
  FakeGuestFunction* hit_ = nullptr;
  FakeGuestFunction* rumble_ = nullptr;
};

TEST_F(ContactTest, DeflectionBendsTheLoopBackOnce) {
  EXPECT_EQ(contact(0x10), (L{"flags", "sound", "flag", "find", "query", "create"}));
  // The last point becomes the thrower's point, so the loop now ends where the thrower is, not
  // where the throw began.
  EXPECT_EQ(floats_at(kTable + 120, 4), (std::vector<float>{9, 10, 11, 1}));
  EXPECT_EQ(ldf32(kTable + 104), 4.0f + 0.5f * 6.0f);   // P5.y half way to the thrower's point
  EXPECT_EQ(ldf32(kTable + 84), 2.0f + 0.25f * 8.0f);   // P4.y a quarter
  // This byte makes StepFlight ignore the expired timer and finish the path at the thrower.
  EXPECT_EQ(ld8(kSelf + 1092), 1u);
  // A second contact repeats the sound, the flag and the lookup but leaves out "create" and the
  // bending. Point 5's y stays at 7; bending again would give 7 + 0.5 x 3 = 8.5.
  EXPECT_EQ(contact(0x10), (L{"flags", "sound", "flag", "find", "query"}));
  EXPECT_EQ(ldf32(kTable + 104), 7.0f);
}

TEST_F(ContactTest, PlainContactHitsTheCharacter) {
  EXPECT_EQ(contact(0), (L{"flags", "spawn", "slot32", "character hit", "rumble"}));
  const FakeCall& k = hit_->call(0);
  EXPECT_EQ(k.ecx, kCharacter);
  // The fourth argument is the value the contact routine received, and the fifth is the result of
  // the projectile's slot 32, which therefore has to be called before the hit.
  EXPECT_EQ((std::vector<uint32_t>{k.args[0], k.args[1], k.args[2], k.args[3], k.args[4], k.args[5]}),
            (std::vector<uint32_t>{0x20, 0, 1, 0x77, 0x33, 0}));
  EXPECT_EQ(rumble_->call(0).args[1], 0x80u);
  EXPECT_EQ(rumble_->call(0).args[2], 0x14u);
}

}  // namespace projectile_flight_test
