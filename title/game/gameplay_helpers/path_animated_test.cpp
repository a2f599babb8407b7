/*
 * Runs the guest routines of the path-animated object and the returning projectile on hand-built
 * guest memory and checks what they leave behind. The base fixture sets the shared constants and
 * points a fake object at a fake vtable; each test then fills in fields, replaces callees with
 * named fakes and makes the call. Results are read back from object fields, from the return
 * registers and from the call log, which also pins the order of the callees. The number a call
 * returns is the count of argument bytes the routine pops, 4 for one stack argument, so a wrong
 * calling convention fails too. Memory, fakes and the log persist within a test, so later steps
 * build on earlier ones unless they are reset.
 */
#include "title/game/gameplay_helpers/path_animated.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_1.h"

namespace path_animated_test {

using L = std::vector<std::string>;

// The blocks lie at least 0x10000 apart, so the 1540-byte object and the offsets used on the other
// records cannot run into a neighbour.
constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kSetup = 0x530000;
constexpr uint32_t kRecord = 0x540000;
constexpr uint32_t kCharacter = 0x550000;
constexpr uint32_t kCharScene = 0x560000;
constexpr uint32_t kPos = 0x570000;
constexpr uint32_t kRange = 0x580000;
constexpr uint32_t kSlotFns = 0x7E0000;  // scratch addresses for the virtual-slot fakes

// Gives each test an object with a vtable and a scene object but no set-up record; a test that
// needs one stores its address at +16.
class PathAnimatedTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatThreeTenths, 0.3f);
    stf32(guest_data::FloatTen, 10.0f);
    // This scale is 2^-31, which maps a 31-bit draw into 0 up to but not including 1. As a power
    // of two it adds no rounding of its own.
    stf32(guest_data::RandomFloatScale, 1.0f / 2147483648.0f);
    // The clock is stored as the bit pattern of 10.0f. Tests compare the clock fields as raw
    // words, which shows that the clock was copied at the time of the call.
    st32(guest_data::GameClock, 0x41200000u);
    st32(kSelf, kVtable);
    st32(kSelf + 4, kScene);
  }
  // Installs a fake as virtual slot n and returns it for further set-up. Slot 34, for example, is
  // the vtable word at +136 and gets the function address 0x7E0220. A slot that was never
  // installed has no function address in the vtable, so a test must install each slot its routine
  // reaches.
  FakeGuestFunction& slot(uint32_t n) {
    st32(kVtable + 4 * n, kSlotFns + 16 * n);
    return fake(kSlotFns + 16 * n, "slot" + std::to_string(n));
  }
  // Makes a character active and decides the outcome of its flag test. The tested routines go by
  // zero or non-zero, so 3 merely stands for a non-zero result. Tests that store 0 as the active
  // character see no flag call in the log.
  void flagged_character(bool flagged) {
    st32(guest_data::ActiveCharacter, kCharacter);
    fake(guest_addr::Character_TestFlags, "flags").pops(4).returns(flagged ? 3 : 0);
  }
};

// The fill covers 160 words from +900, which ends exactly at the object's size of 1540. A stray
// write to any field in that range therefore breaks the pattern.
TEST_F(PathAnimatedTest, ApplySetupWithoutARecordChangesNothing) {
  guest_fill32(kSelf + 900, 0xABABABABu, 160);
  EXPECT_EQ(call_this(PathAnimatedObject_ApplySetup, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0u);
  for (uint32_t i = 0; i < 160; ++i) ASSERT_EQ(ld32(kSelf + 900 + 4 * i), 0xABABABABu) << i;
}

// The record's words do not land in the order they are stored: +60 goes to +1192, +64 to +1196,
// +68 to +980 and +72 to +1188. The distinct numbers put in beforehand show which fields survive a
// zero in the record.
TEST_F(PathAnimatedTest, ApplySetupTakesTheRecordsValues) {
  st32(kSelf + 16, kSetup);
  put_words(kSelf + 1188, {11, 12, 13});
  st32(kSelf + 980, 14);
  put_words(kSetup + 36, {0x24});
  st16(kSetup + 52, 0x3D);
  put_words(kSetup + 56, {56, 0, 64, 0, 72, 0});  // +60, +68 and +76 zero: kept, count falls back to 1
  stf32(kSetup + 80, 0.0f);
  EXPECT_EQ(call_this(PathAnimatedObject_ApplySetup, kSelf), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kSelf + 952), 0x24u);
  EXPECT_EQ(ld16(kSelf + 1276), 0x3Du);
  EXPECT_EQ(ld32(kSelf + 1500), 56u);
  EXPECT_EQ(ld32(kSelf + 1192), 12u);  // kept
  EXPECT_EQ(ld32(kSelf + 1196), 64u);
  EXPECT_EQ(ld32(kSelf + 1188), 72u);
  EXPECT_EQ(ld32(kSelf + 980), 14u);   // kept
  EXPECT_EQ(ld32(kSelf + 1512), 1u);
  EXPECT_EQ(ld32(kSelf + 1516), 1u);
  EXPECT_EQ(ldf32(kSelf + 1520), 0.0f);
  // The low three bits of the set-up word are stored as a float: 0x3D is 111101 in binary, its low
  // bits 101 give 5.
  EXPECT_EQ(ldf32(kSelf + 1436), 5.0f);  // 0x3D & 7
  EXPECT_EQ(ldf32(kSelf + 1220), 0.0f);
  EXPECT_EQ(ldf32(kSelf + 1224), 0.0f);
  EXPECT_EQ(ld32(kSelf + 1228), 0x41200000u);
  // Non-zero words and a value at +80.
  put_words(kSetup + 56, {56, 60, 64, 68, 72, 3});
  // A negative value shows that +80 is copied unclamped, into the interval and both floats of the
  // timed value. The return value follows the count, 3 this time and 1 for the zero count above.
  stf32(kSetup + 80, -2.5f);
  EXPECT_EQ(call_this(PathAnimatedObject_ApplySetup, kSelf), 0);
  EXPECT_EQ(c.g_eax, 3u);
  EXPECT_EQ(ld32(kSelf + 1192), 60u);
  EXPECT_EQ(ld32(kSelf + 980), 68u);
  EXPECT_EQ(ld32(kSelf + 1516), 3u);
  EXPECT_EQ(ldf32(kSelf + 1520), -2.5f);
  EXPECT_EQ(ldf32(kSelf + 1220), -2.5f);
  EXPECT_EQ(ldf32(kSelf + 1224), -2.5f);
}

// The record is copied by offset, with +12 going to +980, +20 to +1196, +24 to +1192 and +28 to
// +1200. Slot 41's result is kept at +944 and is still the return value after the two later calls.
TEST_F(PathAnimatedTest, StartFromRecordTargetsTheCharacterAndLiftsItself) {
  put_words(kRecord + 12, {12, 0, 20, 24, 28});
  auto& s41 = slot(41).returns(77);
  slot(137);
  st32(guest_data::ActiveCharacter, kCharacter);
  st32(kCharacter + 4, kCharScene);
  put_floats(kCharScene + 200, {1, 2, 3, 4});
  // The target point is passed by value as four floats, hence 16 bytes popped.
  auto& target = fake(guest_addr::GameObject_SetTargetPoint, "target").pops(16);
  put_floats(kScene + 200, {0, 5, 0, 1});
  st8(kScene + 126, 1);
  EXPECT_EQ(call_this(PathAnimatedObject_StartFromRecord, kSelf, kRecord), 4);
  EXPECT_EQ(c.g_eax, 77u);
  EXPECT_EQ(call_log(), (L{"slot41", "slot137", "target"}));
  EXPECT_EQ(s41.call(0).ecx, kSelf);
  EXPECT_EQ(ld32(kSelf + 944), 77u);
  EXPECT_EQ(ld32(kSelf + 1500), 8u);
  EXPECT_EQ(ld32(kSelf + 1196), 20u);
  EXPECT_EQ(ld32(kSelf + 1192), 24u);
  EXPECT_EQ(ld32(kSelf + 1200), 28u);
  EXPECT_EQ(ld32(kSelf + 980), 12u);
  EXPECT_EQ(ld8(kSelf + 1524), 1u);
  EXPECT_EQ(ldf32(kSelf + 1528), 1.3f);
  EXPECT_EQ(ld32(kSelf + 1532), 0x41200000u);
  EXPECT_EQ(target.call(0).ecx, kSelf);
  EXPECT_EQ(target.call(0).arg_f32(0), 1.0f);
  EXPECT_EQ(target.call(0).arg_f32(3), 4.0f);
  // The height goes from 5 to 5.3 by adding the 0.3 constant set by the fixture. The scene byte at
  // +126 starts as 1 so that its clearing can be seen.
  EXPECT_EQ(ldf32(kScene + 204), 5.3f);
  EXPECT_EQ(ld8(kScene + 126), 0u);
}

// Runs once with bit 10 of the notify flags clear and once with it set; the group notification may
// appear just in the second run.
TEST_F(PathAnimatedTest, SetRateAnimD3) {
  for (uint16_t notify : {0, 0x400}) {
    SCOPED_TRACE(notify);
    auto& anim = fake(guest_addr::GameObject_RequestAnimation, "anim").pops(4);
    auto& entry = fake(guest_addr::GameObject_SetModelEntryValue, "entry").pops(8);
    auto& group = fake(guest_addr::ListenerRegistry_NotifyGroup, "group").pops(8);
    st16(kSelf + 1342, notify);
    st8(kSelf + 1347, 0xFF);
    st8(kSelf + 1348, 0xFF);
    clear_calls();
    EXPECT_EQ(call_this(PathAnimatedObject_SetRateAnimD3, kSelf, 0.75f), 4);
    EXPECT_EQ(anim.call(0).args[0], 0x090000D3u);
    EXPECT_EQ(ldf32(kSelf + 1216), 0.75f);
    // The model entry receives the address of the field, not the rate itself, so the rate has to
    // live in the object at +1216.
    EXPECT_EQ(entry.call(0).args[0], kSelf + 1216);
    EXPECT_EQ(entry.call(0).args[1], 0u);
    if (notify) {
      ASSERT_EQ(group.calls().size(), 1u);
      EXPECT_EQ(group.call(0).ecx, guest_data::ListenerRegistry);
      EXPECT_EQ(group.call(0).args[0], kSelf);
      EXPECT_EQ(group.call(0).args[1], 1024u);
    } else {
      EXPECT_TRUE(group.calls().empty());
    }
    // Starting from all ones shows exactly which bits are cleared: 0x74 has lost bits 0, 1, 3 and
    // 7, and 0xEF has lost bit 4, the bit StepTowards sets while a flagged character holds the
    // object.
    EXPECT_EQ(ld8(kSelf + 1347), 0x74u);
    EXPECT_EQ(ld8(kSelf + 1348), 0xEFu);
  }
}

// With no path entry the routine falls back to a waypoint and returns the target pointer as it
// stands after the pick. The unchanged seed proves that no random number was drawn.
TEST_F(PathAnimatedTest, PickPauseWithoutARangeChoosesAWaypoint) {
  fake(guest_addr::GameObject_GetPathEntry1168, "entry").pops(12).returns(0);
  fake(guest_addr::GameObjectP_PickWaypoint, "pick").does([](GuestContext&, const FakeCall&) {
    st32(kSelf + 736, 0x1234);
  });
  st32(guest_data::RandomSeed, 99);
  EXPECT_EQ(call_this(PathAnimatedObject_PickPause, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0x1234u);
  EXPECT_EQ(ld32(guest_data::RandomSeed), 99u);
}

// A pause is drawn when bit 0 of the entry's flags is set; otherwise a waypoint is picked. For 10
// to 20 the pause is 10 + 10 x 0.23645554, about 12.36. Equal bounds give the bound itself but
// still use up a draw, as the seed check shows.
TEST_F(PathAnimatedTest, PickPauseDrawsBetweenTheRangeBounds) {
  struct Case {
    uint32_t flags;
    uint16_t lo, hi;
    float want;
    bool waypoint;
  };
  // Seed 1 -> 1015568748; r = 507784374; r / 2^31 = 0.23645554...
  const Case cases[] = {
      {0x1, 10, 20, 10.0f + 10.0f * 0.23645554f, false},
      {0x3, 7, 7, 7.0f, false},
      {0x2, 10, 20, 0, true},   // bit 0 clear
      {0x10, 10, 20, 0, true},  // low four bits clear
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.flags);
    st32(guest_data::RandomSeed, 1);
    // Both 16-bit bounds share one little-endian word, low bound first: 10 and 20 become
    // 0x0014000A.
    put_words(kRange, {static_cast<uint32_t>(k.lo) | (static_cast<uint32_t>(k.hi) << 16)});
    st32(kSelf + 1208, 6);
    st32(kSelf + 736, 0x5555);
    // The first two arguments are addresses the callee fills with the range pointer and the flags;
    // the third is the path index, checked below. The non-zero return says that an entry was
    // found.
    auto& entry = fake(guest_addr::GameObject_GetPathEntry1168, "entry").pops(12).does(
        [&](GuestContext& g, const FakeCall& a) {
          st32(a.args[0], kRange);
          st32(a.args[1], k.flags);
          g.g_eax = 0x9000;
        });
    auto& pick = fake(guest_addr::GameObjectP_PickWaypoint, "pick");
    EXPECT_EQ(call_this(PathAnimatedObject_PickPause, kSelf), 0);
    EXPECT_EQ(entry.call(0).args[2], 6u);
    if (k.waypoint) {
      EXPECT_EQ(pick.calls().size(), 1u);
      EXPECT_EQ(ld32(guest_data::RandomSeed), 1u);
    } else {
      EXPECT_TRUE(pick.calls().empty());
      EXPECT_EQ(c.g_eax, 0u);
      // A drawn pause clears the target pointer, preset to 0x5555, and stamps the clock next to
      // the pause length.
      EXPECT_EQ(ld32(kSelf + 736), 0u);
      EXPECT_EQ(ld32(guest_data::RandomSeed), 1015568748u);
      EXPECT_FLOAT_EQ(ldf32(kSelf + 1456), k.want);
      EXPECT_EQ(ld32(kSelf + 1460), 0x41200000u);
    }
  }
}

// The span x the 31-bit draw and its product with the scale stay on the x87 stack for the sum
// with the low bound, which is stored: the range 13..777 from seed 1 with the scale 4.6566e-10.
// Worked out with exact fractions, each step rounded to 53 or 24 bits and the store to float.
TEST_F(PathAnimatedTest, PickPauseBitExact) {
  // Unlike the fixture's power of two, this scale makes the product round, so the working
  // precision can show in the last bit of the result.
  stf32(guest_data::RandomFloatScale, 4.6566e-10f);
  put_words(kRange, {13u | (777u << 16)});
  fake(guest_addr::GameObject_GetPathEntry1168, "entry").pops(12).does([](GuestContext& g, const FakeCall& a) {
    st32(a.args[0], kRange);
    st32(a.args[1], 1);
    g.g_eax = 0x9000;
  });
  // The control words differ in the precision field, bits 8 and 9; 0x007F has both clear, which
  // selects 24-bit precision. The two results, about 193.65, differ by one unit in the last place.
  struct Case {
    uint16_t cw;
    uint32_t pause;
  } cases[] = {{0x037F, 0x4341A6CAu}, {0x007F, 0x4341A6CBu}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    // Reseeding gives both precisions the same draw, so a difference can come from rounding alone.
    st32(guest_data::RandomSeed, 1);
    EXPECT_EQ(call_this(PathAnimatedObject_PickPause, kSelf), 0);
    EXPECT_EQ(bits(ldf32(kSelf + 1456)), k.pause) << k.cw;
  }
}

// The calls build on one another, because the outcome depends on the rate left at +1452 as well as
// on the argument. A rate of 0 asks for a random one, and with a flagged character the same
// request of 3.0 gives 1.5 first and 3.0 the next time.
TEST_F(PathAnimatedTest, SetRateAnim2A) {
  auto& anim = fake(guest_addr::GameObject_RequestAnimation, "anim").pops(4);
  auto& entry = fake(guest_addr::GameObject_SetModelEntryValue, "entry").pops(8);
  fake(guest_addr::Random_Float, "random").returns_st0(0.25);
  st32(kSelf + 588, 0x16000008);
  st32(guest_data::ActiveCharacter, 0);
  EXPECT_EQ(call_this(PathAnimatedObject_SetRateAnim2A, kSelf, 3.0f), 4);
  EXPECT_EQ(ldf32(kSelf + 1452), 3.0f);
  EXPECT_EQ(ld32(kSelf + 588), 0u);
  EXPECT_EQ(ld32(kSelf + 968), 4u);
  EXPECT_EQ(anim.call(0).args[0], 0x0900002Au);
  EXPECT_EQ(entry.call(0).args[0], kSelf + 1452);
  EXPECT_EQ(call_this(PathAnimatedObject_SetRateAnim2A, kSelf, 0.0f), 4);
  EXPECT_EQ(ldf32(kSelf + 1452), 2.5f);  // 10 x the random 0.25
  flagged_character(true);
  EXPECT_EQ(call_this(PathAnimatedObject_SetRateAnim2A, kSelf, 3.0f), 4);
  EXPECT_EQ(ldf32(kSelf + 1452), 1.5f);
  EXPECT_EQ(call_this(PathAnimatedObject_SetRateAnim2A, kSelf, 3.0f), 4);  // already 1.5
  EXPECT_EQ(ldf32(kSelf + 1452), 3.0f);
}

// Starts from a leg already under way and no active character, so a step goes straight to the
// handling of the current event. Each test changes just the inputs that lead to its branch and
// compares the whole call log.
class StepTowardsTest : public PathAnimatedTest {
 protected:
  void SetUp() override {
    PathAnimatedTest::SetUp();
    st32(guest_data::ActiveCharacter, 0);
    put_floats(kPos, {1, 2, 3, 4});
    // The popped sizes must match what the caller pushes, two arguments for slots 177 and 181 and
    // one for the others, or the guest stack would be left unbalanced.
    for (uint32_t n : {135u, 149u, 151u, 177u, 181u}) slot(n).pops(n == 177 || n == 181 ? 8 : 4);
    slot(34).pops(4).returns_st0(9.0);
    fake(guest_addr::GameObject_SteerQueryOnRecord, "steer").pops(4);
    fake(guest_addr::GameObjectP_MoveInAreaByRootMotion, "snap");
    // Bit 4 marks the leg as running; with it clear, the step would take up the next target
    // instead of moving.
    st16(kSelf + 560, 0x10);
  }
  // Runs one step and returns just that step's calls, so a test can take several steps with
  // different inputs.
  L step() {
    clear_calls();
    EXPECT_EQ(call_this(PathAnimatedObject_StepTowards, kSelf, kPos), 4);
    return call_log();
  }
};

// A flagged character ends the step after slot 149: nothing steers or moves, and bit 4 of +1348 is
// set.
TEST_F(StepTowardsTest, FlaggedCharacterHoldsTheObject) {
  flagged_character(true);
  st8(kSelf + 1348, 0);
  EXPECT_EQ(step(), (L{"flags", "slot149"}));
  EXPECT_EQ(ld8(kSelf + 1348), 0x10u);
}

// The next target is copied into the object and the target pointer is aimed at that copy, so a
// later change at +672 does not move the target of the running leg. The step ends after slot 151,
// without any movement.
TEST_F(StepTowardsTest, ANewLegTakesTheNextTarget) {
  st16(kSelf + 560, 0);
  put_floats(kSelf + 672, {5, 6, 7, 8});
  EXPECT_EQ(step(), (L{"slot151"}));
  EXPECT_EQ(floats_at(kSelf + 740, 4), (std::vector<float>{5, 6, 7, 8}));
  EXPECT_EQ(ld16(kSelf + 560), 0x20u);
  EXPECT_EQ(ld32(kSelf + 736), kSelf + 740);
}

// An event other than the step event skips the slot 177 and 181 queries and goes directly to
// steering and movement.
TEST_F(StepTowardsTest, OtherEventsSteerAndSnap) {
  st32(kSelf + 588, 0x16000001);
  EXPECT_EQ(step(), (L{"steer", "slot34", "snap"}));
}

// With behaviour 0x20 slot 177 is not asked. A non-zero answer from slot 181 leads to slot 135 and
// ends the step without movement.
TEST_F(StepTowardsTest, StepEventWithSlot181) {
  st32(kSelf + 588, 0x16000008);
  st32(kSelf + 952, 0x20);
  fake(kSlotFns + 16 * 181, "slot181").pops(8).returns(1);
  EXPECT_EQ(step(), (L{"slot181", "slot135"}));
  fake(kSlotFns + 16 * 181, "slot181").pops(8).returns(0);
  // The point list is tested once a path record is present; its answer 0 adds a call to slot 149
  // before the movement.
  st32(kSelf + 1176, 0x9000);
  fake(guest_addr::PointListAsset_TestPosition, "points").pops(4).returns(0);
  EXPECT_EQ(step(), (L{"slot181", "points", "slot149", "steer", "slot34", "snap"}));
}

// With behaviour 0 both queries are made. Each non-zero answer calls slot 149 but, unlike the case
// of behaviour 0x20, the object still steers and moves. When both answer 0 and the point list
// accepts the position, slot 149 is not called at all.
TEST_F(StepTowardsTest, StepEventWithSlots177And181) {
  st32(kSelf + 588, 0x16000008);
  fake(kSlotFns + 16 * 177, "slot177").pops(8).returns(1);
  fake(kSlotFns + 16 * 181, "slot181").pops(8).returns(1);
  EXPECT_EQ(step(), (L{"slot177", "slot149", "slot181", "slot149", "steer", "slot34", "snap"}));
  st32(kSelf + 1176, 0x9000);
  fake(guest_addr::PointListAsset_TestPosition, "points").pops(4).returns(1);
  fake(kSlotFns + 16 * 177, "slot177").pops(8).returns(0);
  fake(kSlotFns + 16 * 181, "slot181").pops(8).returns(0);
  EXPECT_EQ(step(), (L{"slot177", "slot181", "points", "steer", "slot34", "snap"}));
}

// Each row gives an event, the two fields that can gate it, and the expected AL and calls. The
// words 0x3000 and 0x1000 differ in bit 13, and just the former reaches slot 169. Event 0x16000020
// returns 1 whether or not behaviour 4 makes it notify, and an unlisted event does nothing.
TEST_F(PathAnimatedTest, HandleEventCases) {
  struct Case {
    uint32_t event;
    uint16_t setup_word;
    uint32_t behaviour;
    uint8_t al;
    L log;
  };
  const Case cases[] = {
      {0x16000057, 0, 0, 0, {"spawn", "slot86"}},
      {0x16000016, 0, 0, 0, {"spawn"}},
      {0x16000019, 0x3000, 0, 0, {"slot169"}},
      {0x16000019, 0x1000, 0, 0, {}},
      {0x16000020, 0, 4, 1, {"notify"}},
      {0x16000020, 0, 0, 1, {}},
      {0x16000001, 0, 0, 0, {"restart"}},
      {0x16000002, 0, 0, 0, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.event);
    auto& spawn = fake(guest_addr::SpawnTypedObjectAtObject, "spawn");
    slot(86);
    slot(169);
    auto& notify = fake(guest_addr::ListenerRegistry_NotifyMaskBits, "notify").pops(12);
    fake(guest_addr::ArcThrower_ResetToIdle, "restart");
    st32(kSelf + 588, k.event);
    st16(kSelf + 1276, k.setup_word);
    st32(kSelf + 952, k.behaviour);
    // A known value at +944 makes the reset visible: it becomes 0xFFFFFFFF in the cases that
    // return 1 and stays 5 in the others.
    st32(kSelf + 944, 5);
    clear_calls();
    EXPECT_EQ(call_this(PathAnimatedObject_HandleEvent, kSelf), 0);
    EXPECT_EQ(c.al(), k.al);
    EXPECT_EQ(call_log(), k.log);
    if (!spawn.calls().empty()) {
      EXPECT_EQ(spawn.call(0).args[0], 0x0400006Au);
      EXPECT_EQ(spawn.call(0).args[1], kScene);
      EXPECT_EQ(spawn.call(0).args[2], 0u);
    }
    if (!notify.calls().empty()) {
      EXPECT_EQ(notify.call(0).args[0], kSelf);
      EXPECT_EQ(notify.call(0).args[1], 1u);
    }
    EXPECT_EQ(ld32(kSelf + 944), k.al ? 0xFFFFFFFFu : 5u);
  }
}

// Slot 34 is called for any event tested here, but the restart needs event 0x16000017. The set-up
// count 3 then becomes 3.0 in both timed floats.
TEST_F(PathAnimatedTest, OnEvent17RestartsTheRateFromTheSetupCount) {
  slot(34).pops(4).returns_st0(1.0);
  auto& anim = fake(guest_addr::GameObject_RequestAnimation, "anim").pops(4);
  fake(guest_addr::GameObject_SetModelEntryValue, "entry").pops(8);
  // Without an active character the rate routine stores the requested rate unchanged, so 10.0 can
  // be expected below.
  st32(guest_data::ActiveCharacter, 0);
  st32(kSelf + 16, kSetup);
  st32(kSetup + 76, 3);
  st32(kSelf + 588, 0x16000017);
  EXPECT_EQ(call_this(PathAnimatedObject_OnEvent17, kSelf, 0xDEADu), 4);
  EXPECT_EQ(ldf32(kSelf + 1220), 3.0f);
  EXPECT_EQ(ldf32(kSelf + 1224), 3.0f);
  EXPECT_EQ(ldf32(kSelf + 1452), 10.0f);
  EXPECT_EQ(anim.calls().size(), 1u);
  // Another event: only the slot.
  st32(kSelf + 588, 0x16000018);
  clear_calls();
  EXPECT_EQ(call_this(PathAnimatedObject_OnEvent17, kSelf, 0u), 4);
  EXPECT_EQ(call_log(), (L{"slot34"}));
}

TEST_F(PathAnimatedTest, PlayAnim73AndSpawnAtSelf) {
  auto& anim = fake(guest_addr::GameObject_RequestAnimation, "anim").pops(4);
  st32(kSelf + 956, 1);
  EXPECT_EQ(call_this(PathAnimatedObject_PlayAnim73, kSelf), 0);
  EXPECT_EQ(anim.call(0).args[0], 0x09000073u);
  // Bit 3 is added to the flags already there: 1 becomes 9.
  EXPECT_EQ(ld32(kSelf + 956), 9u);
  auto& create = fake(guest_addr::CreateTypedObject, "create").returns(0x1234);
  slot(121);
  put_floats(kScene + 200, {1, 2, 3, 4});
  put_floats(guest_data::DefaultOrientation, {5, 6, 7, 8});
  clear_calls();
  EXPECT_EQ(call_this(PathAnimatedObject_SpawnAtSelf, kSelf), 0);
  // The result is the constant 2, not the created object, whose address the fake gives as 0x1234.
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (L{"create", "slot121"}));
  EXPECT_EQ(create.call(0).args[0], 0x01000040u);
  EXPECT_EQ(create.call(0).args[1], 0x0400005Cu);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(create.call(0).arg_f32(2 + i), 1.0f + i);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(create.call(0).arg_f32(6 + i), 5.0f + i);
}

// The owned path record must go before the base destructor runs, and a null owner field must skip
// that step.
TEST_F(PathAnimatedTest, ReturningProjectileDestructors) {
  constexpr uint32_t kOwned = 0x590000;
  constexpr uint32_t kOwnedVtable = 0x591000;
  st32(kOwned, kOwnedVtable);
  // The owned object's first virtual slot is its deleting destructor; the argument 1 checked below
  // asks it to free the memory as well.
  st32(kOwnedVtable, kSlotFns + 0x8000);
  auto& owned_dtor = fake(kSlotFns + 0x8000, "owned").pops(4);
  auto& base = fake(guest_addr::GameObject_Destruct, "base");
  st32(kSelf + 1084, kOwned);
  EXPECT_EQ(call_this(ReturningProjectile_Destruct, kSelf), 0);
  // The destructor first puts its own class's vtable back. The faked base destructor leaves that
  // word alone, so it can still be read here.
  EXPECT_EQ(ld32(kSelf), guest_data::ReturningProjectile_vtable);
  EXPECT_EQ(call_log(), (L{"owned", "base"}));
  EXPECT_EQ(owned_dtor.call(0).ecx, kOwned);
  EXPECT_EQ(owned_dtor.call(0).args[0], 1u);
  EXPECT_EQ(base.call(0).ecx, kSelf);
  // With nothing owned, the base destructor has to be the first call in the log.
  st32(kSelf + 1084, 0);
  expect_deleting_dtor(ReturningProjectile_DeletingDestruct, guest_addr::MemFree, kSelf,
                       [&](uint32_t, uint32_t) { EXPECT_EQ(call_log().front(), "base"); });
  EXPECT_EQ(call_this(ReturningProjectile_GetDescriptor, kSelf), 0);
  EXPECT_EQ(c.g_eax, guest_data::ReturningProjectile_Descriptor);
}

}  // namespace path_animated_test
