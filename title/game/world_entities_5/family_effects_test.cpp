/*
 * Runs the effect functions on an entity laid out in guest memory, with the guest functions and
 * virtual slots they call replaced by fakes that log each call. A test sets event ids, rates and
 * flags, calls one function, then checks the call order, the arguments, the fields written and the
 * number of argument bytes popped. The shared fixture supplies constants and default answers, and
 * the derived fixtures add the camera, the start flags or the timers. Entity memory carries over
 * between calls within a test, so several tests call twice to check the follow-up, using
 * clear_calls where the log must start afresh.
 */
#include <cmath>
#include <string>
#include <vector>

#include "title/common/random_step.h"
#include "title/game/world_entities_5/family_fixture.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_5.h"

namespace family_effects_test {

using namespace family_fixture;

// Arbitrary guest addresses, spaced so that the small structures written at them do not overlap.
constexpr uint32_t kOwned = 0x560000;
constexpr uint32_t kOwnedScene = 0x561000;
constexpr uint32_t kFound = 0x570000;
constexpr uint32_t kFoundVtable = 0x571000;
constexpr uint32_t kPing = 0x572000;
constexpr uint32_t kSpawned = 0x580000;
constexpr uint32_t kOwner = 0x590000;
constexpr uint32_t kCamera = 0x591000;
constexpr uint32_t kPad = 0x592000;

// Base fixture: it plants the guest constants that the functions read from memory and fakes their
// common callees. By default each callee succeeds, so a test overrides only the answer it is
// about.
class FamilyEffectsTest : public FamilyTest {
 protected:
  void SetUp() override {
    FamilyTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    // The amplitude scale, and below it the rumble scale. The simple values keep the expected
    // results exact: a ratio of 0.75 gives 0.375 and then 150.
    stf32(guest_data::Float_2F61A8, 0.5f);
    stf32(guest_data::Float_2F61A4, 400.0f);
    put_floats(guest_data::DefaultOrientation, {0.0f, 1.0f, 0.0f, 0.0f});
    st32(kItem + SpawnModelItem::kPackage, 0xABC);
    st32(kFound, kFoundVtable);
    // Virtual slots are 4 bytes each, so slot 127 lies 508 bytes into the table.
    st32(kFoundVtable + 4 * 127, kPing);
    ping_ = &fake(kPing, "Ping");
    near_ = &fake(guest_addr::GameObject_FindNearestByKeys, "Nearest").pops(12).returns(kFound);
    // The fake writes the point even when answer_ is 0. A test that expects no spawn then proves
    // that the code obeys the return value and does not just look at the record.
    query_ = &fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([this](GuestContext& g, const FakeCall& k) {
      put_floats(k.args[1], {1.0f, 2.0f, 3.0f, 4.0f});
      g.g_eax = answer_;
    });
    spawn_ = &fake(guest_addr::SpawnAtPosition, "Spawn").returns(kSpawned);
    destroy_ = &fake(guest_addr::RegisteredObject_Destroy, "Destroy");
    // The floats are copied during the call because the argument points to a guest local that is
    // released once the helper returns.
    setpos_ = &fake(guest_addr::SceneObject_SetPosition, "SetPos").pops(4).does([this](GuestContext&, const FakeCall& k) {
      moved_to_ = floats_at(k.args[0], 4);
    });
    st32(kOwned + EntityFamilyE::kSceneObject, kOwnedScene);
  }
  // The arguments start at esp + 4, just above the return address. They are read live from the
  // guest stack, so check them before later guest calls can overwrite that memory.
  std::vector<uint32_t> spawn_args(size_t i) {
    std::vector<uint32_t> v;
    for (uint32_t n = 0; n < 12; ++n) v.push_back(ld32(spawn_->call(i).esp + 4 + 4 * n));
    return v;
  }
  // The twelve words are the package, the type, the four position floats from the query fake, the
  // four floats of DefaultOrientation, a zero and 1.0.
  std::vector<uint32_t> want_spawn(uint32_t type) {
    return {0xABC, type, bits(1.0f), bits(2.0f), bits(3.0f), bits(4.0f), bits(0.0f), bits(1.0f), bits(0.0f),
            bits(0.0f), 0, bits(1.0f)};
  }
  uint32_t answer_ = 1;
  std::vector<float> moved_to_;
  FakeGuestFunction *ping_, *near_, *query_, *spawn_, *destroy_, *setpos_;
};

// At rate 10.0 the near key is used and the far ping must stay silent, so the log holds a single
// Nearest.
TEST_F(FamilyEffectsTest, NearPingAtRateTenQueriesThePointAndMovesTowardIt) {
  auto& s168 = slot(168, 8);
  st32(kSelf + EntityFamilyE::kEventId, 0x1600001A);
  stf32(kSelf + EntityFamilyE::kRate, 10.0f);
  EXPECT_EQ(call_this(EntityFamilyE_HandleEffectEvent, kSelf), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Nearest", "Ping", "Query", "slot168"}));
  EXPECT_EQ(near_->call(0).args[0], 0x41000010u);
  EXPECT_EQ(near_->call(0).args[1], 0x42000015u);
  EXPECT_EQ(near_->call(0).arg_f32(2), 100.0f);
  EXPECT_EQ(ping_->call(0).ecx, kFound);
  EXPECT_EQ(query_->call(0).ecx, kScene);
  EXPECT_EQ(query_->call(0).args[0], 0x1000002Fu);
  EXPECT_EQ(query_->call(0).args[2], 16u);
  EXPECT_EQ(floats_at(s168.call(0).args[0], 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(s168.call(0).arg_f32(1), 20.0f);
}

TEST_F(FamilyEffectsTest, NearPingWithoutAnObjectQueriesNothing) {
  // With no object found, the query and the move must both be skipped although the event and the
  // rate match.
  near_->returns(0);
  st32(kSelf + EntityFamilyE::kEventId, 0x1600001A);
  stf32(kSelf + EntityFamilyE::kRate, 10.0f);
  call_this(EntityFamilyE_HandleEffectEvent, kSelf);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Nearest"}));
}

// The far key goes with rate 2.0 for one event and 1.0 for the other. The two negative rows show
// that a rate belonging to neither, or to the other event, does nothing.
TEST_F(FamilyEffectsTest, FarPingByEventAndRate) {
  const struct {
    uint32_t event;
    float rate;
    bool far;
  } cases[] = {{0x1600001A, 2.0f, true}, {0x1600001A, 3.0f, false}, {0x1600001B, 1.0f, true},
               {0x1600001B, 2.0f, false}};
  for (const auto& k : cases) {
    // Without this, call(0) would still refer to the first case and the empty-log check would
    // fail.
    clear_calls();
    st32(kSelf + EntityFamilyE::kEventId, k.event);
    stf32(kSelf + EntityFamilyE::kRate, k.rate);
    call_this(EntityFamilyE_HandleEffectEvent, kSelf);
    if (k.far) {
      EXPECT_EQ(call_log(), (std::vector<std::string>{"Nearest", "Ping"}));
      EXPECT_EQ(near_->call(0).args[1], 0x42000014u);
    } else {
      EXPECT_TRUE(call_log().empty());
    }
  }
}

TEST_F(FamilyEffectsTest, CarryEventSpawnsOnceThenMovesAndOtherEventsDestroy) {
  // The spawn returns kOwned because SetUp gave that object a scene object; without one the second
  // call would have nothing to move.
  spawn_->returns(kOwned);
  st32(kSelf + EntityFamilyE::kEventId, 0x1600001C);
  call_this(EntityFamilyE_HandleEffectEvent, kSelf);
  ASSERT_EQ(spawn_->count(), 1u);
  EXPECT_EQ(spawn_args(0), want_spawn(0x040001A9));
  EXPECT_EQ(query_->call(0).args[0], 0x1000004Cu);
  EXPECT_EQ(query_->call(0).args[2], 0x11u);
  EXPECT_EQ(ld32(kSelf + TimedAnimatedObjectB::kEffectObject), kOwned);
  call_this(EntityFamilyE_HandleEffectEvent, kSelf);
  EXPECT_EQ(spawn_->count(), 1u);
  ASSERT_EQ(setpos_->count(), 1u);
  EXPECT_EQ(setpos_->call(0).ecx, kOwnedScene);
  EXPECT_EQ(moved_to_, (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  // Zero is none of the handled event ids, so it reaches the branch that destroys the object and
  // clears the field.
  st32(kSelf + EntityFamilyE::kEventId, 0);
  call_this(EntityFamilyE_HandleEffectEvent, kSelf);
  ASSERT_EQ(destroy_->count(), 1u);
  EXPECT_EQ(destroy_->call(0).ecx, kOwned);
  EXPECT_EQ(ld32(kSelf + TimedAnimatedObjectB::kEffectObject), 0u);
}

// The two requirements are removed one at a time. The model goes last because no_model changes the
// entity for the rest of the test.
TEST_F(FamilyEffectsTest, CarryEventNeedsModelAndPoint) {
  st32(kSelf + EntityFamilyE::kEventId, 0x1600001C);
  answer_ = 0;
  call_this(EntityFamilyE_HandleEffectEvent, kSelf);
  EXPECT_EQ(spawn_->count(), 0u);
  answer_ = 1;
  no_model();
  call_this(EntityFamilyE_HandleEffectEvent, kSelf);
  EXPECT_EQ(spawn_->count(), 0u);
  EXPECT_EQ(ld32(kSelf + TimedAnimatedObjectB::kEffectObject), 0u);
}

// Adds a camera owner, a camera and a rumble pad, and puts the entity at x = 10 so that distances
// are easy to work out.
class ShakeTest : public FamilyEffectsTest {
 protected:
  void SetUp() override {
    FamilyEffectsTest::SetUp();
    st32(guest_data::CameraOwnerPtr, kOwner);
    // The offset of the current camera is written out because the named constant is private to the
    // source file; 644 in camera_at is there for the same reason.
    st32(kOwner + 1208, kCamera);
    st32(guest_data::PadManagerObject, kPad);
    st8(guest_data::ActivePadIndex, 2);
    put_floats(kScene + 200, {10.0f, 0.0f, 0.0f, 1.0f});
    // Four 4-byte arguments make 16 bytes, and the camera itself travels in ecx.
    effect_ = &fake(guest_addr::Camera_StartTimedEffect, "Shake").pops(16);
    rumble_ = &fake(guest_addr::PadManager_RequestRumble, "Rumble").pops(12);
  }
  void camera_at(float x, float y, float z) { put_floats(kCamera + 644, {x, y, z}); }
  FakeGuestFunction *effect_, *rumble_;
};

TEST_F(ShakeTest, NearerCameraShakesHarder) {
  // Camera 6 away in x and 8 in z: distance 10, radius 40: ratio 0.75, amplitude 0.375,
  // rumble 400 x 0.375 = 150.
  camera_at(4.0f, 0.0f, -8.0f);
  // The first argument is unused by the function, but it still counts in the 8 bytes popped.
  EXPECT_EQ(call_this(EntityFamilyE_ShakeCameraAndSpawn, kSelf, 0u, 40.0f), 8);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Shake", "Rumble", "Query", "Spawn"}));
  EXPECT_EQ(effect_->call(0).ecx, kCamera);
  EXPECT_EQ(effect_->call(0).arg_f32(0), 0.15f);
  EXPECT_EQ(effect_->call(0).arg_f32(1), 0.375f);
  EXPECT_EQ(effect_->call(0).arg_f32(2), 20.0f);
  EXPECT_EQ(effect_->call(0).arg_f32(3), 3.1415927f);
  EXPECT_EQ(rumble_->call(0).ecx, kPad);
  EXPECT_EQ(rumble_->call(0).args[0], 2u);
  EXPECT_EQ(rumble_->call(0).args[1], 150u);
  EXPECT_EQ(rumble_->call(0).args[2], 20u);
  EXPECT_EQ(spawn_args(0), want_spawn(0x0400020D));
  EXPECT_EQ(query_->call(0).args[0], 0x1000002Fu);
  EXPECT_EQ(query_->call(0).args[2], 16u);
}

// Camera at (4.1, 0.3, -7.7), radius 29.9, K2 = 0.37: the distance and the ratio stay on the
// x87 stack, the amplitude K2 x ratio is stored as a float and the rumble takes 400 x that float.
// Expected bits with each step rounded once by the control word, worked out apart with exact
// fractions; the ratio rounded to a float gives 0x3E7FE685 at 0x037F.
TEST_F(ShakeTest, AmplitudeAtBothPrecisions) {
  // With 0.37 the product is not exact, so a rounding in the wrong place shows up in the last bit
  // of the amplitude.
  stf32(guest_data::Float_2F61A8, 0.37f);
  camera_at(4.1f, 0.3f, -7.7f);
  const struct {
    uint16_t cw;
    uint32_t amplitude;
  } cases[] = {{0x037F, 0x3E7FE684}, {0x007F, 0x3E7FE685}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.cw);
    // The control word selects the x87 precision: 0x037F rounds to a 64-bit significand and 0x007F
    // to a 24-bit one.
    c.g_fpu_cw = k.cw;
    clear_calls();
    call_this(EntityFamilyE_ShakeCameraAndSpawn, kSelf, 0u, 29.9f);
    EXPECT_EQ(effect_->call(0).args[1], k.amplitude);
    // The amplitude is about 0.2499, so the product is about 99.96. Getting 99 rather than 100
    // shows that the conversion truncates.
    EXPECT_EQ(rumble_->call(0).args[1], 99u);
  }
}

TEST_F(ShakeTest, RatioIsCappedAndStrengthClampsTo255) {
  // Camera on the object: distance is the zero constant, ratio 1.0 (capped at K1 = 0.8 here),
  // amplitude 0.4, rumble 400 x 0.4 = 160; with K3 = 1000 the strength 400 clamps to 255.
  stf32(guest_data::FloatOne, 0.8f);
  // The cap of 0.8 times the scale of 0.5 gives amplitude 0.4, and 1000 x 0.4 = 400 is over the
  // byte limit.
  stf32(guest_data::Float_2F61A4, 1000.0f);
  camera_at(10.0f, 0.0f, 0.0f);
  call_this(EntityFamilyE_ShakeCameraAndSpawn, kSelf, 0u, 5.0f);
  EXPECT_EQ(effect_->call(0).arg_f32(1), 0.4f);
  EXPECT_EQ(rumble_->call(0).args[1], 255u);
}

// The distance is sqrt(36 + 64) = 10, equal to the radius, and the strict comparison leaves the
// camera still.
TEST_F(ShakeTest, CameraAtTheRadiusOnlySpawns) {
  camera_at(4.0f, 0.0f, -8.0f);
  call_this(EntityFamilyE_ShakeCameraAndSpawn, kSelf, 0u, 10.0f);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Query", "Spawn"}));
}

// First the owner has no camera, then there is no owner at all. The second part also removes the
// model, and the query still appears in the log because the model is looked up only after the
// point is found.
TEST_F(ShakeTest, MissingCameraSkipsTheShakeButSpawns) {
  st32(kOwner + 1208, 0);
  call_this(EntityFamilyE_ShakeCameraAndSpawn, kSelf, 0u, 100.0f);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Query", "Spawn"}));
  st32(guest_data::CameraOwnerPtr, 0);
  no_model();
  clear_calls();
  call_this(EntityFamilyE_ShakeCameraAndSpawn, kSelf, 0u, 100.0f);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Query"}));
}

// Fixture for the start tests. Fields begin with values that the function would not write itself,
// so an untouched field can be told from one that was set.
class StartRateTest : public FamilyEffectsTest {
 protected:
  void SetUp() override {
    FamilyEffectsTest::SetUp();
    // The four different words show that the reference point reaches slot 184 complete and in
    // order.
    slot(33, 4).does([](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, 11 + i);
    });
    slot(186);
    s184_ = &slot(184, 16).returns(0);
    slot(131);
    slot(132);
    restart_ = &fake(guest_addr::GameObject_RestartAnimation, "Restart").pops(4);
    entry_ = &fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
    st32(kSelf + EntityFamilyE::kAnimation1300, 0x09000100);
    st32(kSelf + EntityFamilyE::kAnimation1304, 0x09000104);
    st32(kSelf + EntityFamilyE::kRepeatSeed, 6);
    st32(kSelf + EntityFamilyE::kWord1440, 9);
    st8(kSelf + EntityFamilyE::kFlags1347, 0xCF);  // the high byte of +1346: bits 12 and 13 clear
    // All bits are set except the forced start, so the mask at the end of the function has
    // something to clear.
    st8(kSelf + EntityFamilyE::kFlags1348, 0xFF & ~0x10);
    // 7 is neither 0 nor 1, so finding it afterwards proves that the branch did not write the
    // flag.
    st8(kSelf + EntityE1::kMarkerWanted, 7);
    st32(guest_data::RandomSeed, 12345);
    // The draw is a 31-bit number, and a scale of 2 to the power of -31 brings it into the range 0
    // to 1.
    stf32(guest_data::RandomFloatScale, 1.0f / 2147483648.0f);
  }
  FakeGuestFunction *s184_, *restart_, *entry_;
};

TEST_F(StartRateTest, PlainStartUsesAnimation1300AndTheArgument) {
  EXPECT_EQ(call_this(EntityE1_StartRateAnimation, kSelf, 1.5f), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot33", "slot186", "slot184", "Restart", "Entry"}));
  EXPECT_EQ(std::vector<uint32_t>(s184_->call(0).args, s184_->call(0).args + 4),
            (std::vector<uint32_t>{11, 12, 13, 14}));
  EXPECT_EQ(restart_->call(0).args[0], 0x09000100u);
  EXPECT_EQ(ld8(kSelf + EntityE1::kMarkerWanted), 0u);
  EXPECT_EQ(ldf32(kSelf + EntityFamilyE::kRate), 1.5f);
  // A positive rate must not use up a random number, so the seed stays as it was.
  EXPECT_EQ(ld32(guest_data::RandomSeed), 12345u);
  EXPECT_EQ(ld32(kSelf + EntityFamilyE::kRepeatCount), 6u);
  EXPECT_EQ(ld32(kSelf + EntityFamilyE::kWord1440), 0u);
  EXPECT_EQ(entry_->call(0).args[0], kSelf + EntityFamilyE::kRate);
  EXPECT_EQ(entry_->call(0).args[1], 0u);
  // Only bit 6 of the old 0xCF lies inside the kept mask 0x70, and bit 0 is then set: 0x40 | 0x01
  // = 0x41.
  EXPECT_EQ(ld8(kSelf + EntityFamilyE::kFlags1347), 0x41u);
  EXPECT_EQ(ld8(kSelf + EntityFamilyE::kFlags1348), 0xEFu & 0xAFu);
}

TEST_F(StartRateTest, ZeroRateDrawsFromTheSeed) {
  call_this(EntityE1_StartRateAnimation, kSelf, 0.0f);
  // The expected seed comes from the same step function, so this test checks that the seed is
  // stored and scaled, not the generator itself.
  uint32_t seed = next_random_seed(12345u);
  EXPECT_EQ(ld32(guest_data::RandomSeed), seed);
  EXPECT_EQ(ldf32(kSelf + EntityFamilyE::kRate),
            static_cast<float>(static_cast<double>(seed >> 1) / 2147483648.0));
}

TEST_F(StartRateTest, ForcedStartSkipsTheQueries) {
  // Only the forced bit is set. The reference point and slot 186 are still called, but slot 184 is
  // not, and the argument 1.5 loses to the fixed 2.0.
  st8(kSelf + EntityFamilyE::kFlags1348, 0x10);
  call_this(EntityE1_StartRateAnimation, kSelf, 1.5f);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot33", "slot186", "Restart", "Entry"}));
  EXPECT_EQ(restart_->call(0).args[0], 0x09000104u);
  EXPECT_EQ(ldf32(kSelf + EntityFamilyE::kRate), 2.0f);
  EXPECT_EQ(ld8(kSelf + EntityE1::kMarkerWanted), 1u);
  // The forced bit is gone after one start, so the next one goes through the queries again.
  EXPECT_EQ(ld8(kSelf + EntityFamilyE::kFlags1348), 0x00u);
}

// One row for each outcome of the decision not covered by the plain and forced tests. An anim of 0
// marks the rows that hand over to slot 131 or 132 and return early.
TEST_F(StartRateTest, QueryAnswersPickTheBranch) {
  const struct {
    uint32_t answer;
    uint16_t start;
    uint32_t options;
    std::vector<std::string> log;
    uint32_t anim;
    uint8_t wanted;
  } cases[] = {
      {1, 0, 0, {"slot33", "slot186", "slot184", "slot131"}, 0, 7},
      {1, 0x1000, 0, {"slot33", "slot186", "slot184", "Restart", "Entry"}, 0x09000104, 1},
      {0, 0x3000, 0, {"slot33", "slot186", "slot184", "slot132"}, 0, 7},
      {0, 0x1000, 0, {"slot33", "slot186", "slot184", "Restart", "Entry"}, 0x09000104, 1},
      {0, 0, 0x1000, {"slot33", "slot186", "slot184", "Restart", "Entry"}, 0x090000E4, 7},
  };
  for (const auto& k : cases) {
    clear_calls();
    s184_->returns(k.answer);
    // The 16-bit store also covers the byte at +1347, which erases the started bit left there by
    // an earlier row.
    st16(kSelf + EntityFamilyE::kStartFlags, k.start);
    st32(kSelf + EntityFamilyE::kOptions, k.options);
    st8(kSelf + EntityE1::kMarkerWanted, 7);
    // 9.0 differs from the argument, so it survives only when the function returns before the rate
    // step.
    stf32(kSelf + EntityFamilyE::kRate, 9.0f);
    EXPECT_EQ(call_this(EntityE1_StartRateAnimation, kSelf, 1.5f), 4);
    EXPECT_EQ(call_log(), k.log);
    if (k.anim != 0) {
      EXPECT_EQ(restart_->call(0).args[0], k.anim);
      EXPECT_EQ(ldf32(kSelf + EntityFamilyE::kRate), 1.5f);
    } else {
      EXPECT_EQ(ldf32(kSelf + EntityFamilyE::kRate), 9.0f);
    }
    EXPECT_EQ(ld8(kSelf + EntityE1::kMarkerWanted), k.wanted);
  }
}

class StepEventsTest : public FamilyEffectsTest {
 protected:
  void SetUp() override {
    FamilyEffectsTest::SetUp();
    s177_ = &slot(177, 8).returns(0);
    s183_ = &slot(183, 4).returns(0);
    s150_ = &slot(150, 4);
    s128_ = &slot(128, 4);
    snap_ = &fake(guest_addr::GameObjectP_MoveInAreaByRootMotion, "Snap");
    // The clock is copied into the timers as a raw word, so a recognisable float can be checked in
    // the second timer field.
    stf32(guest_data::GameClock, 42.0f);
  }
  FakeGuestFunction *s177_, *s183_, *s150_, *s128_, *snap_;
};

TEST_F(StepEventsTest, PauseEventStartsTheTimerAndAsksForAResume) {
  st32(kSelf + EntityFamilyE::kEventId, 0x16000017);
  // A duration other than zero means that slot 177 is not asked, so it must be missing from the
  // log.
  stf32(kSelf + EntityFamilyE::kPauseDuration, 1.25f);
  st8(kSelf + EntityFamilyE::kTargetMode, 0x10);
  s183_->returns(1);
  EXPECT_EQ(call_this(EntityE1_StepEvents, kSelf, 77u), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot183", "slot150", "Snap"}));
  EXPECT_EQ(s183_->call(0).args[0], 77u);
  EXPECT_EQ(s150_->call(0).args[0], 0u);
  EXPECT_EQ(floats_at(kSelf + EntityFamilyE::kPauseTimer, 2), (std::vector<float>{1.25f, 42.0f}));
  clear_calls();
  // Slot 183 would still answer 1, but with the mode bit clear it is not asked and the pause slot
  // runs with 10.0.
  st8(kSelf + EntityFamilyE::kTargetMode, 0);
  call_this(EntityE1_StepEvents, kSelf, 77u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot128", "Snap"}));
  EXPECT_EQ(s128_->call(0).arg_f32(0), 10.0f);
}

// The pause duration is left at zero here. An answer of 2 cancels the pause, while 1 lets it go
// ahead.
TEST_F(StepEventsTest, ZeroPauseAsksSlot177First) {
  st32(kSelf + EntityFamilyE::kEventId, 0x16000017);
  s177_->returns(2);
  // A leftover value that must survive the cancelled pause; in the second call it is overwritten
  // by the zero duration.
  stf32(kSelf + EntityFamilyE::kPauseTimer, 3.0f);
  call_this(EntityE1_StepEvents, kSelf, 77u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot177", "Snap"}));
  EXPECT_EQ(s177_->call(0).args[0], 77u);
  EXPECT_EQ(s177_->call(0).arg_f32(1), 1.0f);
  EXPECT_EQ(ldf32(kSelf + EntityFamilyE::kPauseTimer), 3.0f);
  clear_calls();
  s177_->returns(1);
  call_this(EntityE1_StepEvents, kSelf, 77u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot177", "slot128", "Snap"}));
  EXPECT_EQ(ldf32(kSelf + EntityFamilyE::kPauseTimer), 0.0f);
}

// The rate tested here is kAnimationRate, a different field from the kRate used by the family's
// ping events.
TEST_F(StepEventsTest, PingAtRateFiveSpawnsAndStartsTheEffectTimer) {
  st32(kSelf + EntityFamilyE::kEventId, 0x1600001B);
  stf32(kSelf + EntityFamilyE::kAnimationRate, 5.0f);
  stf32(kSelf + EntityFamilyE::kEffectDuration, 0.36f);
  st8(kSelf + EntityE1::kMarkerWanted, 1);
  call_this(EntityE1_StepEvents, kSelf, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Query", "Spawn", "Snap"}));
  EXPECT_EQ(query_->call(0).args[0], 0x1000004Bu);
  EXPECT_EQ(query_->call(0).args[2], 1u);
  EXPECT_EQ(spawn_args(0), want_spawn(0x04000129));
  EXPECT_EQ(ld8(kSelf + EntityE1::kMarkerWanted), 0u);
  EXPECT_EQ(floats_at(kSelf + EntityFamilyE::kEffectTimer, 2), (std::vector<float>{0.36f, 42.0f}));
  EXPECT_EQ(floats_at(kSelf + EntityFamilyE::kEffectPosition, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  // Without the point: the flag is still cleared, nothing is spawned.
  clear_calls();
  answer_ = 0;
  st8(kSelf + EntityE1::kMarkerWanted, 1);
  call_this(EntityE1_StepEvents, kSelf, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Query", "Snap"}));
  EXPECT_EQ(ld8(kSelf + EntityE1::kMarkerWanted), 0u);
}

// Follows one marker through its whole life: spawned while wanted, moved on the second call
// without a second spawn, then destroyed when the flag drops.
TEST_F(FamilyEffectsTest, MarkerFollowsItsFlag) {
  spawn_->returns(kOwned);
  st8(kSelf + EntityE1::kMarkerWanted, 1);
  EXPECT_EQ(call_this(EntityE1_UpdateMarkerObject, kSelf), 0);
  EXPECT_EQ(spawn_args(0), want_spawn(0x04000128));
  EXPECT_EQ(ld32(kSelf + EntityE1::kMarkerObject), kOwned);
  call_this(EntityE1_UpdateMarkerObject, kSelf);
  EXPECT_EQ(setpos_->count(), 1u);
  EXPECT_EQ(spawn_->count(), 1u);
  st8(kSelf + EntityE1::kMarkerWanted, 0);
  call_this(EntityE1_UpdateMarkerObject, kSelf);
  EXPECT_EQ(destroy_->count(), 1u);
  EXPECT_EQ(ld32(kSelf + EntityE1::kMarkerObject), 0u);
  // The field is empty again after the destroy, and the count shows that the same call did not
  // spawn a replacement.
  EXPECT_EQ(spawn_->count(), 1u);
}

TEST_F(FamilyEffectsTest, MarkerRemovedByHookBitEvenWhenWanted) {
  st32(kSelf + EntityE1::kMarkerObject, kOwned);
  st8(kSelf + EntityE1::kMarkerWanted, 1);
  st8(kSelf + EntityFamilyE::kHookFlags, 1);
  call_this(EntityE1_UpdateMarkerObject, kSelf);
  // No Query in the log: the remove bit is handled before the model and the point are looked up.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Destroy"}));
  EXPECT_EQ(ld32(kSelf + EntityE1::kMarkerObject), 0u);
}

}  // namespace family_effects_test
