/*
 * Runs the script commands against guest memory and checks the bytes they leave, the registers
 * they return and the calls they make. Routines outside the commands are replaced by fakes that
 * record ECX and the stack arguments and answer with a chosen EAX. The value returned by call_this
 * is the number of argument bytes the command pops, 4 for one argument and 0 for none. One fixture
 * fills the level-counter tables and the key mapping, the other the float constants that the
 * transition commands read, so each must be set up before its commands run. Most cases first try
 * the missing object, then put its pointer in place and repeat the command.
 */
#include "title/game/object_properties/progress_commands.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/game_state/small_object.h"
#include "title/game/object_properties/object_script_context.h"
#include "title/game/progress_flags/progress_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_objects_1.h"

namespace progress_commands_test {

namespace Ss = ScriptScreen;
using Log = std::vector<std::string>;

// Guest addresses for the pretend objects, far enough apart that the field offsets used here do
// not run into the next object. kObj is the ECX given to commands that do not read it.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kLevel = 0x510000;
constexpr uint32_t kLevelRecord = 0x511000;
constexpr uint32_t kScreen = 0x520000;
constexpr uint32_t kTransition = 0x530000;
constexpr uint32_t kItem = 0x540000;

// Supplies what the level-counter commands need before they can turn an argument into a kind, and
// short access to the 8-bit counter and its maximum.
class ProgressCommandsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The three level-counter tables, entries in the order of their bodies (kinds 2..9).
    const uint32_t count_bodies[] = {0x7B712, 0x7B725, 0x7B738, 0x7B74B,
                                     0x7B75E, 0x7B771, 0x7B784, 0x7B797};
    // Each address is the routine's entry plus a body offset from the command file: 0x7B7D0 + 0x33
    // is 0x7B803. A change to either side has to be made in both.
    const uint32_t dec_bodies[] = {0x7B803, 0x7B80A, 0x7B811, 0x7B818,
                                   0x7B81F, 0x7B826, 0x7B82D, 0x7B834};
    const uint32_t get_bodies[] = {0x7B8BA, 0x7B8CB, 0x7B8DC, 0x7B8ED,
                                   0x7B8FE, 0x7B90F, 0x7B920, 0x7B931};
    for (uint32_t i = 0; i < 8; ++i) {
      st32(guest_data::ScriptCmd_CountLevelItem_JumpTable + 4 * i, count_bodies[i]);
      st32(guest_data::ScriptCmd_DecrementLevelCounter_JumpTable + 4 * i, dec_bodies[i]);
      st32(guest_data::ScriptCmd_GetLevelCounter_JumpTable + 4 * i, get_bodies[i]);
    }
    // Kinds 1..8 map to keys 0x4200004D..; anything else passes through.
    fake(guest_addr::CharacterKeyFromKind, "CharacterKeyFromKind")
        .does([](GuestContext& g, const FakeCall& k) {
          // The comparison is unsigned, so 0 wraps round and passes through unchanged, while 1
          // becomes 0x4200004D and 8 becomes 0x42000054.
          g.g_eax = k.args[0] - 1 <= 7 ? 0x4200004C + k.args[0] : k.args[0];
        });
  }
  uint32_t record() { return guest_data::GameProgressRecord; }
  // Writes the bytes directly, past the bounding in the commands, so that a case can start from a
  // negative value or maximum.
  void put_counter(int8_t value, int8_t max) {
    st8(record() + GameProgressRecord::kGroupA, static_cast<uint8_t>(value));
    st8(record() + ScriptLevel::kCounterMax, static_cast<uint8_t>(max));
  }
  int8_t counter() { return static_cast<int8_t>(ld8(record() + GameProgressRecord::kGroupA)); }
};

// Goes through the upper bound, the lower bound, 8-bit wrapping and the narrowing of the argument
// for the three commands that write the counter.
TEST_F(ProgressCommandsTest, Counter16IsBoundedByItsMaximumAndZero) {
  const struct {
    int8_t value, max;
    GuestFn fn;
    uint32_t arg;
    int8_t expected;
  } cases[] = {
      {100, 120, GameProgress_AddCounter16, 25, 120},
      {100, 120, GameProgress_AddCounter16, 30, 0},    // wraps to -126
      {100, 120, GameProgress_AddCounter16, 5, 105},
      {5, 120, GameProgress_SubtractCounter16, 10, 0},
      {5, 120, GameProgress_SubtractCounter16, 0x103, 2},  // low byte used
      {5, 120, GameProgress_SetCounter16, 0xFFFFFFFFu, 0},
      {5, -1, GameProgress_SetCounter16, 7, -1},
      {5, 120, GameProgress_SetCounter16, 0x150, 80},
  };
  for (const auto& k : cases) {
    put_counter(k.value, k.max);
    // The record is passed as ECX for each case because the setter takes it from there; the add
    // and subtract commands use the global record, which is the same address.
    EXPECT_EQ(call_this(k.fn, record(), k.arg), 4);
    // The cast to int makes a failure print the start value as a number, since an int8_t would be
    // streamed as a character.
    EXPECT_EQ(counter(), k.expected) << int(k.value) << " " << k.arg;
  }
  put_counter(-7, 10);
  EXPECT_EQ(call_this(GameProgress_GetCounter16, record()), 0);
  // -7 as an unsigned byte is 256 - 7 = 249, or 0xF9, which shows that the getter neither bounds
  // nor widens the value.
  EXPECT_EQ(c.al(), 0xF9u);  // AL = the byte
}

TEST_F(ProgressCommandsTest, SubtractCounter8StopsAtZero) {
  uint32_t word = record() + GameProgressRecord::kBalance;
  st32(word, 10);
  // ECX is an unrelated object here, so a correct result also shows that the command finds the
  // record by itself.
  EXPECT_EQ(call_this(GameProgress_SubtractCounter8, kObj, 4u), 4);
  EXPECT_EQ(ld32(word), 6u);
  // 6 - 7 is -1 and must end as 0 rather than as 0xFFFFFFFF.
  EXPECT_EQ(call_this(GameProgress_SubtractCounter8, kObj, 7u), 4);
  EXPECT_EQ(ld32(word), 0u);
}

TEST_F(ProgressCommandsTest, CountLevelItemByKind) {
  // The fake pops 12 bytes for the three stack arguments; a wrong number would upset the guest
  // stack for the command that called it.
  auto& add = fake(guest_addr::GameProgress_AddObjectKindCount, "AddKindCount").pops(12);
  for (uint32_t k = 1; k <= 8; ++k) {
    // Emptying the record makes call 0 the one from this round.
    add.clear();
    EXPECT_EQ(call_this(ScriptCmd_CountLevelItem, kObj, k), 4);
    ASSERT_EQ(add.count(), 1u);
    EXPECT_EQ(add.call(0).ecx, record());
    EXPECT_EQ(add.call(0).args[0], 1u);
    // Argument 1 becomes the first key, index 0, and so kind 2; argument 8 becomes index 7 and
    // kind 9.
    EXPECT_EQ(add.call(0).args[1], k + 1);
    EXPECT_EQ(add.call(0).args[2], 0u);
  }
  add.clear();
  // 0x42000055 is one past the last key, giving index 8, and the 0 on the next line lies below the
  // first key and wraps. Together they try both ends of the range.
  EXPECT_EQ(call_this(ScriptCmd_CountLevelItem, kObj, 0x42000055u), 4);
  EXPECT_EQ(call_this(ScriptCmd_CountLevelItem, kObj, 0u), 4);
  EXPECT_EQ(add.count(), 0u);
}

// Starts without a current level, where neither counter routine may be reached, then repeats the
// commands with one.
TEST_F(ProgressCommandsTest, LevelCountersOfTheCurrentLevel) {
  auto& current = fake(guest_addr::SmallObject_GetRegistered, "GetRegistered").returns(0);
  auto& get = fake(guest_addr::SmallObject_GetRecordCounter, "GetCounter").pops(4).returns(0);
  auto& set = fake(guest_addr::SmallObject_SetRecordCounter, "SetCounter").pops(8);
  // A leftover 5 in EAX makes sure that the 0 read afterwards was produced by the call.
  c.g_eax = 5;
  EXPECT_EQ(call_this(ScriptCmd_GetLevelCounter, kObj, 3u), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_this(ScriptCmd_DecrementLevelCounter, kObj, 3u), 4);
  EXPECT_EQ(get.count() + set.count(), 0u);

  current.returns(kLevel);
  get.returns(4);
  EXPECT_EQ(call_this(ScriptCmd_GetLevelCounter, kObj, 3u), 4);
  EXPECT_EQ(c.g_eax, 4u);
  EXPECT_EQ(get.call(0).ecx, kLevel);
  // Argument 3 is the third key, index 2, and therefore kind 4.
  EXPECT_EQ(get.call(0).args[0], 4u);
  EXPECT_EQ(current.call(1).ecx, guest_data::GameProgress);
  // This value passes through the key mapping unchanged and has no table entry, so the getter is
  // asked for kind -1.
  EXPECT_EQ(call_this(ScriptCmd_GetLevelCounter, kObj, 0x09000001u), 4);  // no key: the sum
  EXPECT_EQ(get.call(1).args[0], 0xFFFFFFFFu);

  EXPECT_EQ(call_this(ScriptCmd_DecrementLevelCounter, kObj, 8u), 4);
  // The getter's calls 0 and 1 came from the two reads above, so call 2 belongs to the decrement.
  // Argument 8 selects kind 9, and the 4 it returns is written back as 3.
  EXPECT_EQ(get.call(2).args[0], 9u);
  EXPECT_EQ(set.call(0).ecx, kLevel);
  EXPECT_EQ(set.call(0).args[0], 3u);
  EXPECT_EQ(set.call(0).args[1], 9u);
  get.returns(0);
  EXPECT_EQ(call_this(ScriptCmd_DecrementLevelCounter, kObj, 1u), 4);
  // With the counter at 0 the command still calls the setter, with 0 and not -1.
  EXPECT_EQ(set.call(1).args[0], 0u);
  EXPECT_EQ(set.call(1).args[1], 2u);
}

// Adding goes through the progress record's routine, whereas reducing writes the level's record in
// memory, so the first half checks a call and the second half a stored word.
TEST_F(ProgressCommandsTest, LevelRecordWord52) {
  auto& add = fake(guest_addr::GameProgress_AddObjectCount52, "AddCount52").pops(8);
  EXPECT_EQ(call_this(ScriptCmd_AddLevelRecordWord52, kObj, 7u), 4);
  EXPECT_EQ(add.call(0).ecx, record());
  EXPECT_EQ(add.call(0).args[0], 7u);
  EXPECT_EQ(add.call(0).args[1], 0u);

  fake(guest_addr::SmallObject_GetRegistered, "GetRegistered").returns(kLevel);
  // The level has to point to its record before the command runs, because the word is reached
  // through that pointer.
  st32(kLevel + SmallObject::kRecord, kLevelRecord);
  st32(kLevelRecord + ScriptLevel::kRecordWord52, 10);
  EXPECT_EQ(call_this(ScriptCmd_ReduceLevelRecordWord52, kObj, 3u), 4);
  EXPECT_EQ(ld32(kLevelRecord + ScriptLevel::kRecordWord52), 7u);
  // 7 - 9 is -2 and is held at 0.
  EXPECT_EQ(call_this(ScriptCmd_ReduceLevelRecordWord52, kObj, 9u), 4);
  EXPECT_EQ(ld32(kLevelRecord + ScriptLevel::kRecordWord52), 0u);
}

// The find, open and poke commands share one lookup. It first fails, so that no action may follow,
// and then returns the level.
TEST_F(ProgressCommandsTest, LevelObjectsByKey) {
  auto& find = fake(guest_addr::FindSmallObjectByKeys, "Find").pops(8).returns(0);
  auto& open = fake(guest_addr::GameState_OpenNode, "OpenNode").pops(4);
  auto& poke = fake(guest_addr::GameState_PokeChildNode, "Poke").pops(4);
  auto& enter = fake(guest_addr::GameState_EnterSmallObject, "Enter").pops(12);
  EXPECT_EQ(call_this(ScriptCmd_ActivateSmallObject, kObj, 0x33u), 4);
  EXPECT_EQ(call_this(ScriptCmd_PokeSmallObject, kObj, 0x33u), 4);
  EXPECT_EQ(call_this(ScriptCmd_IsSmallObjectBusy, kObj, 0x33u), 4);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(open.count() + poke.count(), 0u);
  EXPECT_EQ(find.call(0).ecx, guest_data::SmallObjectRegistry);
  EXPECT_EQ(find.call(0).args[0], 0x33u);
  // The second key of the lookup is fixed at 0 by the commands and does not come from the script.
  EXPECT_EQ(find.call(0).args[1], 0u);

  find.returns(kLevel);
  EXPECT_EQ(call_this(ScriptCmd_ActivateSmallObject, kObj, 0x33u), 4);
  EXPECT_EQ(call_this(ScriptCmd_PokeSmallObject, kObj, 0x33u), 4);
  EXPECT_EQ(open.call(0).ecx, guest_data::GameState);
  EXPECT_EQ(open.call(0).args[0], kLevel);
  EXPECT_EQ(poke.call(0).ecx, guest_data::GameState);
  EXPECT_EQ(poke.call(0).args[0], kLevel);
  // The states on either side of 2 and 3 are included, so a test for a wider range in the command
  // would fail here.
  for (uint32_t state : {0u, 1u, 2u, 3u, 4u}) {
    st32(kLevel + ScriptLevel::kState, state);
    EXPECT_EQ(call_this(ScriptCmd_IsSmallObjectBusy, kObj, 0x33u), 4);
    EXPECT_EQ(c.al(), state == 2 || state == 3 ? 1 : 0) << state;
  }

  // The overlay pointer has not been set yet, so this first call must hand on 0 as the point; the
  // second one, after the pointer is stored, hands on an address inside the transition.
  EXPECT_EQ(call_this(ScriptCmd_EnterSmallObject, kObj, 0x44u), 4);
  st32(guest_data::OverlayObjectPtr, kTransition);
  EXPECT_EQ(call_this(ScriptCmd_EnterSmallObject, kObj, 0x45u), 4);
  EXPECT_EQ(enter.call(0).ecx, guest_data::GameState);
  EXPECT_EQ(enter.call(0).args[0], 0x44u);
  EXPECT_EQ(enter.call(0).args[1], 0xFFFFFFFFu);
  EXPECT_EQ(enter.call(0).args[2], 0u);
  EXPECT_EQ(enter.call(1).args[0], 0x45u);
  // The offset is written out as 624 so that a changed constant in the header is noticed.
  EXPECT_EQ(enter.call(1).args[2], kTransition + 624);
}

// With no screen object the commands must return normally, make no calls and read as 0; the rest
// of the test repeats them with a screen in place.
TEST_F(ProgressCommandsTest, ScreenCommandsNeedTheScreen) {
  auto& word = fake(guest_addr::ScreenObject_GetWord456, "GetWord456").returns(9);
  auto& step = fake(guest_addr::ScreenObject_StepMember396, "Step396").pops(4);
  auto& scaled = fake(guest_addr::ScreenObject_SetScaledFloat568, "SetScaled").pops(4);
  auto& select = fake(guest_addr::ScreenGroup_SelectElement, "Select").pops(4);
  auto& update = fake(guest_addr::ScreenGroup_AddTimeBonus, "Update").pops(8);
  EXPECT_EQ(call_this(ScriptCmd_StepScreenIfWord456, kObj, 9u), 4);
  EXPECT_EQ(call_this(ScreenCmd_SetScaledValue, kObj, 9u), 4);
  EXPECT_EQ(call_this(ScreenCmd_UpdateElements, kObj, 9u), 4);
  EXPECT_EQ(call_this(ScreenCmd_SetValue600, kObj, 9u), 4);
  c.g_eax = 5;
  EXPECT_EQ(call_this(ScreenCmd_GetValue600, kObj), 0);
  EXPECT_EQ(c.g_eax, 0u);
  // An empty log covers the fakes together, including the getter of word 456, which must not be
  // called on a missing screen.
  EXPECT_TRUE(call_log().empty());

  st32(guest_data::GameStateInGameScreen, kScreen);
  // The fake word is 9, so 8 must not cause a step and the 9 that follows must cause exactly one.
  EXPECT_EQ(call_this(ScriptCmd_StepScreenIfWord456, kObj, 8u), 4);
  EXPECT_EQ(step.count(), 0u);
  EXPECT_EQ(call_this(ScriptCmd_StepScreenIfWord456, kObj, 9u), 4);
  ASSERT_EQ(step.count(), 1u);
  EXPECT_EQ(step.call(0).ecx, kScreen);
  EXPECT_EQ(step.call(0).args[0], 0u);
  EXPECT_EQ(word.call(0).ecx, kScreen);

  // Clearing the log lets the next check compare it as a whole, which fixes the order of the two
  // calls as well as their number.
  clear_calls();
  EXPECT_EQ(call_this(ScreenCmd_SetScaledValue, kObj, 12u), 4);
  EXPECT_EQ(call_log(), (Log{"SetScaled", "Select"}));
  EXPECT_EQ(scaled.call(0).args[0], 12u);
  EXPECT_EQ(select.call(0).args[0], 5u);

  EXPECT_EQ(call_this(ScreenCmd_UpdateElements, kObj, 3u), 4);
  EXPECT_EQ(call_this(ScreenCmd_UpdateElementsNegated, kObj, 3u), 4);
  EXPECT_EQ(update.call(0).args[0], 3u);
  EXPECT_EQ(update.call(0).args[1], 0u);
  // The negated command passes the 32-bit two's complement of 3, that is 0xFFFFFFFD.
  EXPECT_EQ(update.call(1).args[0], static_cast<uint32_t>(-3));

  // The low byte of 0x100 is zero, so this fails if the command tests a byte instead of the word.
  EXPECT_EQ(call_this(ScreenCmd_SetFlag582, kObj, 0x100u), 4);
  EXPECT_EQ(ld8(kScreen + Ss::kTimerRunning), 1u);
  EXPECT_EQ(ld8(kScreen + Ss::kTimerShown), 1u);
  EXPECT_EQ(call_this(ScreenCmd_SetFlag582, kObj, 0u), 4);
  EXPECT_EQ(ld8(kScreen + Ss::kTimerRunning), 0u);

  EXPECT_EQ(call_this(ScreenCmd_SetValue608, kObj, 7u), 4);
  EXPECT_EQ(ld8(kScreen + Ss::kShown), 1u);
  EXPECT_EQ(ld32(kScreen + Ss::kCounterKind), 7u);
  EXPECT_EQ(call_this(ScreenCmd_SetValue608, kObj, 0u), 4);
  EXPECT_EQ(ld8(kScreen + Ss::kShown), 0u);

  EXPECT_EQ(call_this(ScreenCmd_SetValue604, kObj, 44u), 4);
  EXPECT_EQ(ld32(kScreen + Ss::kCounterTotal), 44u);
  EXPECT_EQ(call_this(ScreenCmd_SetValue600, kObj, 3u), 4);
  // 0xFFFFFFF6 is -10, so 3 falls to -7 and is stored as 0. The 1 added next then reads back as 1,
  // which shows that no debt was kept.
  EXPECT_EQ(call_this(ScreenCmd_AddValue600, kObj, 0xFFFFFFF6u), 4);
  EXPECT_EQ(ld32(kScreen + Ss::kCounterShown), 0u);
  EXPECT_EQ(call_this(ScreenCmd_AddValue600, kObj, 1u), 4);
  EXPECT_EQ(call_this(ScreenCmd_GetValue600, kObj), 0);
  EXPECT_EQ(c.g_eax, 1u);
}

TEST_F(ProgressCommandsTest, FrontScreenItemChanged) {
  auto& diff = fake(guest_addr::ShopOffer_HasChanged, "HasChanged");
  // With every bit of EAX set, a zero in AL can only come from the command itself, as the fake is
  // not called while the pointer is 0.
  c.g_eax = 0xFFFFFFFF;
  EXPECT_EQ(call_this(ScriptCmd_IsFrontScreenItemChanged, kObj), 0);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(diff.count(), 0u);
  st32(guest_data::MainScreenObjectPtr, kItem);
  // 0x101 shows that the upper bytes are ignored, and 2 and 0xFF that a non-zero low byte is not
  // enough.
  const struct {
    uint32_t eax, result;
  } cases[] = {{1, 1}, {0x101, 1}, {2, 0}, {0, 0}, {0xFF, 0}};
  for (const auto& k : cases) {
    diff.returns(k.eax);
    EXPECT_EQ(call_this(ScriptCmd_IsFrontScreenItemChanged, kObj), 0);
    EXPECT_EQ(c.al(), k.result) << k.eax;
  }
}

}  // namespace progress_commands_test

namespace progress_commands_transition_test {

namespace St = ScriptTransition;
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kT = 0x530000;
constexpr uint32_t kOwner = 0x560000;
constexpr uint32_t kOwnerVtable = 0x561000;
// A made-up code address where a fake is placed; the owner's table points to it so that the
// virtual call can be observed.
constexpr uint32_t kOwnerSlot4 = 0x600040;

// The commands read one and zero from guest memory rather than from constants of their own, so
// without these two stores the quotients would not be 1/n.
class TransitionTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
  }
};

// Each row gives a direction, the old rate, the argument, the expected new rate and whether the
// word survives. The NaN rows cover the unordered case, and the row with 0xFFFFFFFE is -2, whose
// backwards rate comes out as +0.5.
TEST_F(TransitionTest, RateAndItsTurningWord) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    bool negative;
    float old;
    uint32_t n;
    float rate;
    bool kept;
  } cases[] = {
      {false, 0.5f, 4, 0.25f, true},    {false, 0.0f, 4, 0.25f, false},
      {false, -0.5f, 2, 0.5f, false},   {false, nan, 2, 0.5f, true},
      {true, -0.5f, 4, -0.25f, true},   {true, 0.0f, 4, -0.25f, false},
      {true, 0.5f, 0xFFFFFFFEu, 0.5f, false},  {true, nan, 1, -1.0f, true},
  };
  st32(guest_data::OverlayObjectPtr, kT);
  for (const auto& k : cases) {
    stf32(kT + St::kRate, k.old);
    // A non-zero marker, restored for each row, tells a kept word from a cleared one.
    st32(kT + St::kWord632, 0x77);
    EXPECT_EQ(call_this(k.negative ? ScriptCmd_SetTransitionRateNegative : ScriptCmd_SetTransitionRate,
                        kObj, k.n),
              4);
    // Exact comparison works because 1/4, 1/2 and 1 have exact binary forms; a row with n = 3
    // would need a rounded expectation.
    EXPECT_EQ(ldf32(kT + St::kRate), k.rate) << k.old << " " << k.n;
    EXPECT_EQ(ld32(kT + St::kWord632), k.kept ? 0x77u : 0u) << k.old << " " << k.n;
  }
  // n = 0 stores the infinity.
  EXPECT_EQ(call_this(ScriptCmd_SetTransitionRate, kObj, 0u), 4);
  EXPECT_TRUE(std::isinf(ldf32(kT + St::kRate)));
  // No transition object: nothing.
  st32(guest_data::OverlayObjectPtr, 0);
  EXPECT_EQ(call_this(ScriptCmd_SetTransitionRate, kObj, 2u), 4);
}

TEST_F(TransitionTest, StartOwnerTransition) {
  auto& owner_of = fake(guest_addr::RegisteredObject_GetResourceOwner, "GetOwner").returns(0);
  auto& ramp = fake(guest_addr::TaskNode_SetRamp, "SetRamp").pops(12);
  auto& start = fake(kOwnerSlot4, "slot4").pops(4);
  // Without an owner the command returns before the ramp, so it needs neither a transition object
  // nor a virtual table at this point.
  EXPECT_EQ(call_this(ScriptCmd_StartOwnerTransition, kObj), 0);
  EXPECT_EQ(ramp.count(), 0u);

  // The start routine sits at index 4 of the table, the slot the command calls.
  put_vtable(kOwnerVtable, {0, 0, 0, 0, kOwnerSlot4});
  put_object(kOwner, kOwnerVtable);
  // A flag already set must still be there afterwards, hence 0x801 and not 0x800 below.
  st32(kOwner + St::kOwnerFlags, 0x1);
  owner_of.returns(kOwner);
  st32(guest_data::OverlayObjectPtr, kT);
  // A backwards rate is the case in which starting has to clear the marker word.
  stf32(kT + St::kRate, -1.0f);
  st32(kT + St::kWord632, 0x77);
  EXPECT_EQ(call_this(ScriptCmd_StartOwnerTransition, kObj), 0);
  EXPECT_EQ(owner_of.call(0).ecx, kObj);
  ASSERT_EQ(ramp.count(), 1u);
  EXPECT_EQ(ramp.call(0).ecx, kOwner);
  EXPECT_EQ(ramp.call(0).args[0], kT + 624);
  EXPECT_EQ(ramp.call(0).args[1], 1u);
  EXPECT_EQ(ramp.call(0).arg_f32(2), 0.0f);
  EXPECT_EQ(ld32(kOwner + St::kOwnerFlags), 0x801u);
  EXPECT_EQ(ld32(kT + St::kWord632), 0u);
  // Compares the stored bits, which avoids any rounding question about 0.05.
  EXPECT_EQ(ld32(kT + St::kRate), 0x3D4CCCCDu);
  ASSERT_EQ(start.count(), 1u);
  EXPECT_EQ(start.call(0).ecx, kOwner);
  EXPECT_EQ(start.call(0).args[0], 0u);
  // The virtual start must be the last call in the log, after the ramp has been set.
  EXPECT_EQ(call_log().back(), "slot4");
}

}  // namespace progress_commands_transition_test
