/*
 * Runs the step functions of the three-stage object on hand-laid guest memory and checks the
 * fields, call arguments and call order they leave behind. The fixture lays out the object, its
 * scene object and the active character, and puts logging fakes at the addresses the steps call. A
 * test then sets the mode, counters or target, makes a step through call_this and reads the same
 * offsets back. Fakes answer fixed values and move nothing, so a position changes only where the
 * step itself writes it. Tests that loop over cases set the fields again on each pass, because a
 * step overwrites its own inputs.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"

namespace three_stage_steps_test {

using Log = std::vector<std::string>;

// Guest addresses, spaced so that the blocks do not overlap: the highest offset used from kSelf is
// 1520 (0x5F0), far short of kVtable.
constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kCharacter = 0x530000;
constexpr uint32_t kCharacterVtable = 0x531000;
constexpr uint32_t kCharacterScene = 0x532000;
// Addresses of faked virtual methods; SetUp stores them in the vtables so that a virtual call
// lands in a fake.
constexpr uint32_t kSlot34 = 0x600000;
constexpr uint32_t kCharSlot143 = 0x601000;
constexpr uint32_t kRegions[3] = {0x540000, 0x541000, 0x542000};

// Holds the default scene for the tests. The pointers refer to fakes set up here, so a test can
// change an answer, such as the flags from test_, or read the recorded arguments without
// registering the fake again.
class ThreeStageStepsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kSelf, kVtable);
    st32(kSelf + 4, kScene);
    st32(guest_data::ActiveCharacter, kCharacter);
    st32(guest_data::ActiveCharacterSceneObject, kCharacterScene);
    put_object(kCharacter, kCharacterVtable);
    // Slot n of a vtable lies at 4 * n, so slot 34 is at offset 136 and slot 143 at offset 572.
    st32(kVtable + 4 * 34, kSlot34);
    st32(kCharacterVtable + 4 * 143, kCharSlot143);
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::FloatHalf, {0.5f});
    put_floats(guest_data::FloatFour, {4.0f});
    put_floats(guest_data::FloatFive, {5.0f});
    // Zero keeps the phase from advancing, since the circling step adds this constant to it; tests
    // that need a moving phase put their own value here.
    put_floats(guest_data::FloatDegreesToRadians, {0.0f});
    put_floats(guest_data::Float_3176C8, {2.0f});
    // This fake and Slot34 leave a result on the x87 stack. The step has to take it off, which the
    // g_fpu_top checks confirm.
    towards_ = &fake(guest_addr::StepVectorTowards, "Towards").returns_st0(3.0);
    slot34_ = &fake(kSlot34, "Slot34").pops(4).returns_st0(1.0);
    fake(guest_addr::ThreeStageObject_PlaceEscortObject, "Escort");
    // With 0 the character counts as not busy, and the region fake likewise answers that no region
    // holds the point, so neither disturbs a test that does not set them.
    test_ = &fake(guest_addr::Character_TestFlags, "Test").pops(4).returns(0);
    region_ = &fake(guest_addr::PointListAsset_TestPosition, "Region").pops(4).returns(0);
    fake(guest_addr::ThreeStageObject_EnterMode6, "Enter6");
    fake(guest_addr::ThreeStageObject_EnterMode1, "Enter1");
    // Circle: centre (100, 0, 200), radii 10 and 30; the point (1, 2, 3, 4), the target (1, 9, 3, 9).
    put_floats(kSelf + 1436, {100.0f, 0.0f, 200.0f, 0.0f});
    put_floats(kSelf + 1500, {10.0f, 30.0f});
    put_floats(kSelf + 1452, {1.0f, 2.0f, 3.0f, 4.0f});
    put_floats(kSelf + 1468, {1.0f, 9.0f, 3.0f, 9.0f});
    stf32(kSelf + 1352, 0.2f);
  }
  FakeGuestFunction* towards_ = nullptr;
  FakeGuestFunction* slot34_ = nullptr;
  FakeGuestFunction* test_ = nullptr;
  FakeGuestFunction* region_ = nullptr;
};

// The point and the target agree in x and z but differ by 7 in y. The target still counts as
// reached, so the distance is taken in the ground plane only.
TEST_F(ThreeStageStepsTest, CirclingPicksTheNextPointOnTheCircleOnceTheTargetIsReached) {
  stf32(kSelf + 1432, 0.0f);
  // call_this gives the bytes of stack arguments the function pops: 0 here, 4 for a function that
  // takes one argument.
  EXPECT_EQ(call_this(ThreeStageObject_StepCircling, kSelf), 0);
  EXPECT_EQ(call_log(), (Log{"Towards", "Escort", "Slot34"}));
  EXPECT_EQ(towards_->call(0).args[0], kSelf + 1452);
  EXPECT_EQ(towards_->call(0).args[1], kSelf + 1468);
  // The step length comes from the field at 1352, while the approach step passes a constant of its
  // own.
  EXPECT_EQ(towards_->call(0).arg_f32(2), 0.2f);
  EXPECT_EQ(towards_->call(0).args[3], 0u);
  // 0x3DCCCCCD is the bit pattern of 0.1f.
  EXPECT_EQ(slot34_->call(0).args[0], 0x3DCCCCCDu);
  // Phase 0: radius 10 + 10 + 10 x sin 0 = 20, straight down z from the centre.
  EXPECT_EQ(ldf32(kSelf + 1468), 100.0f);
  EXPECT_EQ(ldf32(kSelf + 1476), 180.0f);
  // Only x and z of the target are replaced; y and w keep the 9 they started with.
  EXPECT_EQ(ldf32(kSelf + 1472), 9.0f);
  EXPECT_EQ(ldf32(kSelf + 1480), 9.0f);
  // The point is copied to the scene object's position at 200 to 212. It is still (1, 2, 3, 4)
  // because the fake Towards does not move it.
  EXPECT_EQ(ldf32(kScene + 200), 1.0f);
  EXPECT_EQ(ldf32(kScene + 212), 4.0f);
  EXPECT_EQ(c.g_fpu_top, 0u);
}

TEST_F(ThreeStageStepsTest, CircleTargetKeepsTheRadiusOnTheX87Stack) {
  // φ (stored) = phase + step; a = (outer - inner) / 2, r = (inner + a) + a sin 5φ and the target
  // centre - r sin φ, centre - r cos φ with every step kept; the target is stored. Expected bits
  // from exact fractions, each x87 step rounded to 53 or 24 bits, sine and cosine of the C library
  // (arguments below pi/4), the stores to floats.
  struct Case {
    float phase, step, inner, outer, cx, cz;
    uint16_t cw;
    uint32_t x, z;
  };
  // Each input appears twice, once per control word, and the expected bits differ by one in the
  // last place of x or z. Rounding therefore has to follow the precision field of the control word
  // at every step.
  const Case cases[] = {
      {0x1.4757f2p-4f, 0x1.4013dap-5f, 0x1.72fb36p+2f, 0x1.1dd2bap+5f, 0x1.7c7d3p+6f, 0x1.65156ep+7f, 0x037F, 0x42B752E2,
       0x43159915},
      {0x1.4757f2p-4f, 0x1.4013dap-5f, 0x1.72fb36p+2f, 0x1.1dd2bap+5f, 0x1.7c7d3p+6f, 0x1.65156ep+7f, 0x007F, 0x42B752E2,
       0x43159916},
      {0x1.5affdcp-4f, 0x1.aa46b2p-6f, 0x1.ce4066p+3f, 0x1.736056p+4f, 0x1.ff50cp+5f, 0x1.ee5f52p+7f, 0x037F, 0x427650FB,
       0x43622ED0},
      {0x1.5affdcp-4f, 0x1.aa46b2p-6f, 0x1.ce4066p+3f, 0x1.736056p+4f, 0x1.ff50cp+5f, 0x1.ee5f52p+7f, 0x007F, 0x427650FC,
       0x43622ED0},
  };
  for (const Case& k : cases) {
    put_floats(guest_data::FloatDegreesToRadians, {k.step});
    put_floats(kSelf + 1436, {k.cx, 0.0f, k.cz, 0.0f});
    put_floats(kSelf + 1500, {k.inner, k.outer});
    // Put back on each pass, because the step writes a far-off target and the next pass would then
    // not count as having reached it.
    put_floats(kSelf + 1468, {1.0f, 9.0f, 3.0f, 9.0f});
    stf32(kSelf + 1432, k.phase);
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(ThreeStageObject_StepCircling, kSelf), 0);
    // Compared as raw bits, since a difference of one unit in the last place is what matters here.
    EXPECT_EQ(ld32(kSelf + 1468), k.x) << std::hex << k.cw << " " << k.phase;
    EXPECT_EQ(ld32(kSelf + 1476), k.z) << std::hex << k.cw << " " << k.phase;
  }
}

TEST_F(ThreeStageStepsTest, CirclingKeepsThePhaseUntilTheTargetIsReached) {
  put_floats(guest_data::FloatDegreesToRadians, {0.5f});
  stf32(kSelf + 1432, 1.0f);
  put_floats(kSelf + 1468, {3.0f, 9.0f, 3.0f, 9.0f});  // d2 = 4, not below 4
  EXPECT_EQ(call_this(ThreeStageObject_StepCircling, kSelf), 0);
  EXPECT_EQ(ldf32(kSelf + 1432), 1.0f);
  EXPECT_EQ(ldf32(kSelf + 1468), 3.0f);
  // Now d2 = 1.9 x 1.9 = 3.61, below 4, so the phase moves on from 1.0 to 1.5.
  put_floats(kSelf + 1468, {2.9f, 9.0f, 3.0f, 9.0f});
  EXPECT_EQ(call_this(ThreeStageObject_StepCircling, kSelf), 0);
  EXPECT_EQ(ldf32(kSelf + 1432), 1.5f);
}

// Regions 0 and 2 hold the point. Region 0 switches to mode 6; region 2 then only writes its
// column, as the mode is already 6, which gives column 2 and one entry.
TEST_F(ThreeStageStepsTest, CirclingEntersMode6OnceForTheRegionsTheRegionsHold) {
  region_ = &fake(guest_addr::PointListAsset_TestPosition, "Region").pops(4).does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx == kRegions[1] ? 0 : 0x101; });
  auto& enter6 = fake(guest_addr::ThreeStageObject_EnterMode6, "Enter6");
  struct Case { uint32_t mode; uint32_t flags; bool character; uint8_t used0; uint32_t column; uint32_t enters; };
  // In the second case the flags are 0x100, whose low byte is zero, yet the character counts as
  // busy: the whole result is tested. The regions are still asked, but column and mode stay. With
  // no character the regions act as for an idle one.
  for (const Case& k : {Case{0, 0, true, 0, 2, 1}, Case{0, 0x100, true, 0, 9, 0}, Case{0, 0, false, 0, 2, 1},
                        Case{6, 0, true, 0, 2, 0}, Case{0, 0, true, 1, 2, 1}}) {
    enter6.clear();
    region_->clear();
    test_->returns(k.flags);
    st32(guest_data::ActiveCharacter, k.character ? kCharacter : 0);
    for (uint32_t i = 0; i < 3; ++i) st32(kSelf + 1372 + 4 * i, kRegions[i]);
    put_words(kSelf + 1384, {k.used0});
    put_words(kSelf + 1292, {k.mode, 99});
    // 9 is no region's index, so finding it afterwards means that no column was written.
    st32(kSelf + 1424, 9);
    EXPECT_EQ(call_this(ThreeStageObject_StepCircling, kSelf), 0);
    EXPECT_EQ(ld32(kSelf + 1424), k.column);
    EXPECT_EQ(enter6.count(), k.enters);
    // A set mark for region 0 skips its test altogether, leaving two calls.
    EXPECT_EQ(region_->count(), k.used0 ? 2u : 3u);
    EXPECT_EQ(region_->calls().back().args[0], kSelf + 1452);
    if (k.enters != 0) {
      EXPECT_EQ(ld32(kSelf + 1292), 6u);
      EXPECT_EQ(ld32(kSelf + 1296), k.mode);
    }
  }
}

TEST_F(ThreeStageStepsTest, ApproachSwitchesToMode5WhenClose) {
  auto& enter5 = fake(guest_addr::ThreeStageObject_EnterMode5, "Enter5");
  put_floats(kSelf + 1468, {1.5f, 9.0f, 3.5f, 9.0f});  // d2 = 0.5 < 1
  put_words(kSelf + 1292, {9, 0});
  EXPECT_EQ(call_this(ThreeStageObject_StepApproachTarget, kSelf), 0);
  // On the switch the step ends at once: nothing is moved or placed in that frame.
  EXPECT_EQ(call_log(), (Log{"Enter5"}));
  EXPECT_EQ(ld32(kSelf + 1292), 5u);
  EXPECT_EQ(ld32(kSelf + 1296), 9u);
  clear_calls();
  put_floats(kSelf + 1468, {2.0f, 9.0f, 3.0f, 9.0f});  // d2 = 1, not below 1
  EXPECT_EQ(call_this(ThreeStageObject_StepApproachTarget, kSelf), 0);
  EXPECT_EQ(call_log(), (Log{"Towards", "Escort", "Slot34"}));
  // 0x3ECCCCCD is 0.4f, the approach's fixed step length.
  EXPECT_EQ(towards_->call(0).args[2], 0x3ECCCCCDu);
  EXPECT_EQ(enter5.count(), 0u);
}

TEST_F(ThreeStageStepsTest, DescendWaits180FramesThenLowersEverything) {
  auto& enter0 = fake(guest_addr::ThreeStageObject_EnterMode0, "Enter0");
  auto& height = fake(guest_addr::HeightPlatform_SetHeight, "Height").pops(4);
  // Eight floats, 32 bytes: the character's position followed by the four values after it.
  auto& place = fake(kCharSlot143, "Place").pops(32);
  // Five links 0x2000 apart, each with its scene object 0x1000 further on; link i starts at height
  // 100 + i.
  for (uint32_t i = 0; i < 5; ++i) {
    uint32_t link = 0x550000 + 0x2000 * i;
    st32(kSelf + 1316 + 4 * i, link);
    st32(link + 4, link + 0x1000);
    stf32(link + 0x1000 + 204, 100.0f + i);
  }
  put_floats(kCharacterScene + 200, {5.0f, 60.0f, 7.0f, 1.0f, 0.1f, 0.2f, 0.3f, 0.4f});
  put_words(kSelf + 1292, {3, 0});
  stf32(kSelf + 1340, 1.5f);
  st32(kSelf + 1428, 0);
  // The first 180 calls do nothing but count; the 181st does the lowering.
  for (int i = 0; i < 180; ++i) EXPECT_EQ(call_this(ThreeStageObject_StepDescend, kSelf), 0);
  EXPECT_EQ(ld32(kSelf + 1428), 180u);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(call_this(ThreeStageObject_StepDescend, kSelf), 0);
  EXPECT_EQ(call_log(), (Log{"Height", "Place", "Enter0"}));
  // The bits of 38.6f, the distance used for all that is lowered except link 0.
  EXPECT_EQ(ld32(kSelf + 1336), 0x421A6666u);
  const float step = 38.6f;
  // Link 0 goes down by Float_3176C8, set to 2 in SetUp: 100 - 2 = 98. The new heights go to
  // offset 1028 of the link, not back to the scene object they were read from.
  EXPECT_EQ(ldf32(0x550000 + 1028), 98.0f);  // link 0 by the constant
  EXPECT_EQ(ldf32(0x552000 + 1028), 101.0f - step);
  EXPECT_EQ(ldf32(0x556000 + 1028), 103.0f - step);
  // Link 4 gets its height through HeightPlatform_SetHeight instead of a direct store.
  EXPECT_EQ(height.call(0).ecx, 0x558000u);
  EXPECT_EQ(height.call(0).arg_f32(0), 104.0f - step);
  EXPECT_EQ(ldf32(kSelf + 1456), 2.0f - step);
  EXPECT_EQ(ldf32(kScene + 204), 2.0f - step);
  EXPECT_EQ(place.call(0).ecx, kCharacter);
  EXPECT_EQ(place.call(0).arg_f32(0), 5.0f);
  // Only the height changes; the other seven values are passed on as read from the character's
  // scene object.
  EXPECT_EQ(place.call(0).arg_f32(1), 60.0f - step);
  EXPECT_EQ(place.call(0).arg_f32(3), 1.0f);
  EXPECT_EQ(place.call(0).arg_f32(4), 0.1f);
  EXPECT_EQ(place.call(0).arg_f32(7), 0.4f);
  EXPECT_EQ(ldf32(kSelf + 1468), 1.0f);
  EXPECT_EQ(ldf32(kSelf + 1472), 97.0f);
  EXPECT_EQ(ldf32(kSelf + 1440), 97.0f);
  // The target's w was 9 and is now the point's 4, so the target is taken from the point, with its
  // own height of 97.
  EXPECT_EQ(ldf32(kSelf + 1480), 4.0f);
  EXPECT_EQ(ld32(kSelf + 1292), 0u);
  EXPECT_EQ(ld32(kSelf + 1296), 3u);
  EXPECT_EQ(ldf32(kSelf + 1340), 1.5f + step);
  // As the counter stays at 180, a further call lowers again at once, with no new wait.
  EXPECT_EQ(ld32(kSelf + 1428), 180u);  // not reset
  // Already in mode 0: no entry, the lowering is still counted.
  clear_calls();
  EXPECT_EQ(call_this(ThreeStageObject_StepDescend, kSelf), 0);
  EXPECT_EQ(enter0.count(), 0u);
  // Added in two steps as the object does, so that the float rounding is the same.
  EXPECT_EQ(ldf32(kSelf + 1340), (1.5f + step) + step);
}

// The field at 1520 takes the animation number whenever the character is busy, even in mode 8
// already; the request and the mode change come only on entry.
TEST_F(ThreeStageStepsTest, WatchEntersMode8WhileTheCharacterIsBusy) {
  auto& anim = fake(guest_addr::GameObject_RequestAnimation, "Anim").pops(4);
  struct Case { bool character; uint32_t flags; uint32_t mode; uint32_t mode_after; uint32_t anim520; size_t anims; };
  for (const Case& k : {Case{false, 1, 0, 0, 5, 0}, Case{true, 0, 0, 0, 5, 0}, Case{true, 0x100, 0, 8, 0x0900020D, 1},
                        Case{true, 1, 8, 8, 0x0900020D, 0}}) {
    anim.clear();
    st32(guest_data::ActiveCharacter, k.character ? kCharacter : 0);
    test_->returns(k.flags);
    put_words(kSelf + 1292, {k.mode, 77});
    st32(kSelf + 1520, 5);
    EXPECT_EQ(call_this(ThreeStageObject_StepWatchCharacter, kSelf), 0);
    EXPECT_EQ(ld32(kSelf + 1292), k.mode_after);
    EXPECT_EQ(ld32(kSelf + 1520), k.anim520);
    EXPECT_EQ(anim.count(), k.anims);
    if (k.anims != 0) {
      EXPECT_EQ(anim.call(0).args[0], 0x0900020Du);
      EXPECT_EQ(ld32(kSelf + 1296), k.mode);
    }
  }
  // 0x103 is the mask of character flags the step asks about.
  EXPECT_EQ(test_->calls().back().args[0], 0x103u);
}

TEST_F(ThreeStageStepsTest, Mode8TurnsIntoTheHitOnAHitRecord) {
  auto& enter4 = fake(guest_addr::ThreeStageObject_EnterMode4, "Enter4");
  constexpr uint32_t kRecord = 0x560000;
  struct Case { uint32_t mode, flags, eax, mode_after; };
  // Only bit 0x100 of the record's flags decides: 0xFEFF has every other low bit set and is
  // refused, 0x1FF is taken. The mode must also be 8, so mode 7 with the bit set is refused.
  for (const Case& k : {Case{8, 0x100, 4, 4}, Case{8, 0xFEFF, 0, 8}, Case{7, 0x100, 0, 7}, Case{8, 0x1FF, 4, 4}}) {
    enter4.clear();
    put_words(kSelf + 1292, {k.mode, 1});
    st32(kRecord + 64, k.flags);
    EXPECT_EQ(call_this(ThreeStageObject_TakeHitInMode8, kSelf, kRecord), 4);
    // The result is 4 when the hit is taken and 0 when it is not.
    EXPECT_EQ(c.g_eax, k.eax);
    EXPECT_EQ(ld32(kSelf + 1292), k.mode_after);
    EXPECT_EQ(ld32(kSelf + 1296), k.eax ? 8u : 1u);
    EXPECT_EQ(enter4.count(), k.eax ? 1u : 0u);
  }
}

TEST_F(ThreeStageStepsTest, IdleTriggersCountTheIdleAndTestTheRegions) {
  // Region 1 answers 0xFF00: only the low byte counts, so it does not hold the point.
  region_ = &fake(guest_addr::PointListAsset_TestPosition, "Region").pops(4).does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx == kRegions[1] ? 0xFF00 : 1; });
  auto& enter6 = fake(guest_addr::ThreeStageObject_EnterMode6, "Enter6");
  auto& enter1 = fake(guest_addr::ThreeStageObject_EnterMode1, "Enter1");
  for (uint32_t i = 0; i < 3; ++i) st32(kSelf + 1372 + 4 * i, kRegions[i]);
  // The count is raised before it is compared with the length: 49 becomes 50 and ends the idle,
  // while with length 0 it is already 1 at the first comparison.
  struct Case { uint32_t mode, countdown, count, length; uint32_t mode_after, count_after; size_t ones, sixes; uint32_t column; };
  const Case cases[] = {
      {0, 1, 0, 50, 0, 0, 0, 0, 9},      // countdown still running
      {2, 0, 0, 50, 2, 0, 0, 0, 9},      // another mode
      {0, 0, 49, 50, 1, 50, 1, 0, 9},    // the idle ends, no region tested
      {0, 0, 3, 50, 6, 4, 0, 1, 2},      // regions 0 and 2: one entry, column 2
      {0, 0, 0, 0, 6, 1, 0, 1, 2},       // a length of 0 is never reached
  };
  for (const Case& k : cases) {
    enter1.clear();
    enter6.clear();
    put_words(kSelf + 1292, {k.mode, 77});
    // Memory order is countdown, length, count, unlike the order in Case.
    put_words(kSelf + 1356, {k.countdown, k.length, k.count});
    st32(kSelf + 1424, 9);
    EXPECT_EQ(call_this(ThreeStageObject_CheckIdleTriggers, kSelf), 0);
    EXPECT_EQ(ld32(kSelf + 1292), k.mode_after) << k.count;
    EXPECT_EQ(ld32(kSelf + 1364), k.count_after);
    EXPECT_EQ(enter1.count(), k.ones);
    EXPECT_EQ(enter6.count(), k.sixes);
    EXPECT_EQ(ld32(kSelf + 1424), k.column);
  }
}

TEST_F(ThreeStageStepsTest, IdleCirclingCountsTheCountdownDown) {
  // The step reaches the trigger code without calling through this address: the count at 1364
  // still rises below, which this fake would not do.
  auto& check = fake(guest_addr::ThreeStageObject_CheckIdleTriggers, "Check");
  (void)check;
  put_words(kSelf + 1292, {2, 0});
  for (uint32_t countdown : {5u, 1u, 0u}) {
    clear_calls();
    st32(kSelf + 1356, countdown);
    EXPECT_EQ(call_this(ThreeStageObject_StepCirclingIdle, kSelf), 0);
    EXPECT_EQ(call_log(), (Log{"Towards", "Escort", "Slot34"}));
    // A countdown of 0 stays 0 and does not wrap round.
    EXPECT_EQ(ld32(kSelf + 1356), countdown == 0 ? 0u : countdown - 1);
  }
  // With countdown 1 the triggers are off in that step.
  put_words(kSelf + 1292, {0, 0});
  // The first call sees countdown 1, so the idle count stays 0 while the countdown drops to 0; the
  // second call is the first to count.
  put_words(kSelf + 1356, {1, 50, 0});
  EXPECT_EQ(call_this(ThreeStageObject_StepCirclingIdle, kSelf), 0);
  EXPECT_EQ(ld32(kSelf + 1364), 0u);
  EXPECT_EQ(ld32(kSelf + 1356), 0u);
  EXPECT_EQ(call_this(ThreeStageObject_StepCirclingIdle, kSelf), 0);
  EXPECT_EQ(ld32(kSelf + 1364), 1u);
  EXPECT_EQ(c.g_fpu_top, 0u);
}

}  // namespace three_stage_steps_test
