/*
 * Checks the ramp value object's creation, set-up, mode changes, ramp steps and per-frame update
 * on hand-made guest memory. The routines choose their case bodies through jump tables in guest
 * data, so the tests write those tables themselves, in an unusual order, to prove that the table
 * decides and not the mode or state number. Base class routines and mode entries are fakes, whose
 * call log shows which ran and in what order. Marker values such as 9, 77 and 99 reveal whether a
 * previous-state word was written.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_state_object.h"

namespace ramp_value_test {

constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kSlot124 = 0x600000;

class RampValueTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kSelf, kVtable);
    // The update ends by jumping through this slot, so it must be filled before any update runs.
    st32(kVtable + 4 * 124, kSlot124);
  }
};

TEST_F(RampValueTest, CreateDestructAndSetUp) {
  for (uint32_t entry : {guest_addr::RampValueObject_Create, guest_addr::RampValueObject_Create_Entry482D0}) {
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0x580000);
    auto& base = fake(guest_addr::RidePlatform_Construct, "Base");
    EXPECT_EQ(icall_std(entry), 0);
    EXPECT_EQ(c.g_eax, 0x580000u);
    EXPECT_EQ(alloc.call(0).args[0], 1316u);
    EXPECT_EQ(base.call(0).ecx, 0x580000u);
    EXPECT_EQ(ld32(0x580000), guest_data::RampValueObject_vtable);
    fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
    EXPECT_EQ(icall_std(entry), 0);
    EXPECT_EQ(c.g_eax, 0u);
  }
  auto& dtor = fake(guest_addr::RidePlatform_Destruct, "BaseDtor");
  EXPECT_EQ(call_this(RampValueObject_Destruct, kSelf), 0);
  EXPECT_EQ(dtor.call(0).ecx, kSelf);
  // The recorded return address is the test's own, so the routine jumped to the base destructor
  // and did not call it.
  EXPECT_EQ(dtor.call(0).ret, kTestReturn);
  auto& setup = fake(guest_addr::RidePlatform_Setup, "BaseSetup").returns(0xFFFFFFFF);
  // A running ramp of 3 is parked: 3 moves to the previous word and the state becomes 0. With no
  // ramp running, the previous word keeps its 9.
  for (uint32_t ramp : {0u, 3u}) {
    put_words(kSelf + 1300, {ramp, 9});
    stf32(kSelf + 1312, 5.0f);
    EXPECT_EQ(call_this(RampValueObject_Setup, kSelf), 0);
    EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
    EXPECT_EQ(ldf32(kSelf + 1308), 0.1f);
    EXPECT_EQ(ldf32(kSelf + 1312), 0.0f);
    EXPECT_EQ(ld32(kSelf + 1300), 0u);
    EXPECT_EQ(ld32(kSelf + 1304), ramp ? 3u : 9u);
    EXPECT_EQ(setup.calls().back().ecx, kSelf);
  }
}

// Mode m selects the body of the entry routine 11 - m, to show that the table decides.
TEST_F(RampValueTest, SetModeRunsTheEntryTheTableNames) {
  const uint32_t entries[12] = {
      guest_addr::ThreeStageObject_EnterMode0, guest_addr::ThreeStageObject_EnterMode1, guest_addr::EmptyFunction,
      guest_addr::ThreeStageObject_EnterMode3, guest_addr::ThreeStageObject_EnterMode4, guest_addr::ThreeStageObject_EnterMode5,
      guest_addr::ThreeStageObject_EnterMode6, guest_addr::ThreeStageObject_EnterMode7, guest_addr::ThreeStageObject_EnterMode8,
      guest_addr::ThreeStageObject_EnterMode9, guest_addr::ThreeStageObject_EnterMode10, guest_addr::ThreeStageObject_EnterMode11};
  for (uint32_t m = 0; m < 12; ++m) {
    // Bodies lie 12 bytes apart from offset 0x5A. Mode 0 gets 0x5A + 132 = 0xDE, the body of entry
    // 11, and mode 2 gets that of entry 9.
    st32(guest_data::RampValueObject_SetMode_JumpTable + 4 * m, guest_addr::RampValueObject_SetMode + 0x5A + 12 * (11 - m));
    fake(entries[m], "Entry" + std::to_string(m));
  }
  fake(guest_addr::ThreeStageObject_LeaveMode7, "Release");
  struct Case { uint32_t old_mode, mode; uint32_t mode_after, previous_after; std::vector<std::string> log; };
  // Going from 7 to 11 shows the order of the steps: the held object is released first, then the
  // change is refused, so the mode stays 7 and the previous word is untouched. Mode 15 is past the
  // twelve table entries, so it is stored without a table lookup.
  const Case cases[] = {
      {3, 3, 3, 99, {}},
      {7, 7, 7, 99, {}},
      {0, 2, 2, 0, {"Entry9"}},
      {7, 4, 4, 7, {"Release", "Entry7"}},
      {7, 11, 7, 99, {"Release"}},       // 11 only from 0 and 1
      {1, 11, 11, 1, {"Entry0"}},
      {2, 11, 2, 99, {}},
      {5, 15, 15, 5, {}},                // stored, no entry
  };
  for (const Case& k : cases) {
    clear_calls();
    put_words(kSelf + 1292, {k.old_mode, 99});
    EXPECT_EQ(call_this(RampValueObject_SetMode, kSelf, k.mode), 4);
    EXPECT_EQ(ld32(kSelf + 1292), k.mode_after) << k.old_mode << " " << k.mode;
    EXPECT_EQ(ld32(kSelf + 1296), k.previous_after);
    EXPECT_EQ(call_log(), k.log) << k.old_mode << " " << k.mode;
  }
}

TEST_F(RampValueTest, StepsStopAtTheLimit) {
  struct Case { bool up; float value, step, limit; uint32_t ramp; float value_after, limit_after; uint32_t ramp_after, previous_after; };
  const float nan = std::nanf("");
  // The values are exact in binary, so landing on the limit is exact: 0.75 - 0.25 gives 0.5, which
  // counts as reached, and state 4 becomes 2 with the limit reset to 0. A NaN in the value or the
  // limit fails either comparison, so that ramp keeps running.
  const Case cases[] = {
      {false, 1.0f, 0.25f, 0.5f, 4, 0.75f, 0.5f, 4, 77},
      {false, 0.75f, 0.25f, 0.5f, 4, 0.5f, 0.0f, 2, 4},   // exactly on the limit
      {false, 0.75f, 0.5f, 0.5f, 3, 0.5f, 0.5f, 0, 3},    // another state returns to 0
      {false, 0.25f, 0.5f, 0.5f, 0, 0.5f, 0.5f, 0, 77},   // idle: clamped only
      {false, nan, 0.5f, 0.5f, 4, nan, 0.5f, 4, 77},
      {true, 0.25f, 0.25f, 0.5f, 3, 0.5f, 0.0f, 1, 3},
      {true, 0.0f, 0.25f, 0.5f, 3, 0.25f, 0.5f, 3, 77},
      {true, 0.0f, 1.0f, 0.5f, 4, 0.5f, 0.5f, 0, 4},
      {true, 0.0f, 1.0f, nan, 3, 1.0f, nan, 3, 77},
  };
  for (const Case& k : cases) {
    put_floats(kSelf + 1308, {k.step, k.limit});
    stf32(kSelf + 1100, k.value);
    put_words(kSelf + 1300, {k.ramp, 77});
    EXPECT_EQ(call_this(k.up ? RampValueObject_StepUp : RampValueObject_StepDown, kSelf), 0);
    float v = ldf32(kSelf + 1100);
    // NaN compares unequal even to itself, so an ordinary equality check would fail here.
    if (std::isnan(k.value_after)) {
      EXPECT_TRUE(std::isnan(v));
    } else {
      EXPECT_EQ(v, k.value_after) << k.up << " " << k.value;
    }
    float l = ldf32(kSelf + 1312);
    if (std::isnan(k.limit_after)) {
      EXPECT_TRUE(std::isnan(l));
    } else {
      EXPECT_EQ(l, k.limit_after);
    }
    EXPECT_EQ(ld32(kSelf + 1300), k.ramp_after) << k.up << " " << k.value;
    EXPECT_EQ(ld32(kSelf + 1304), k.previous_after);
  }
}

TEST_F(RampValueTest, UpdateStepsByTheTableThenContinues) {
  // States 0..4 name: hold, up, down, down, up.
  const uint32_t bodies[5] = {0x1E, 0x19, 0x12, 0x12, 0x19};
  // Table words are full guest addresses, the routine's entry plus the body's offset; the routine
  // subtracts the entry again before it compares.
  for (uint32_t s = 0; s < 5; ++s) st32(guest_data::RampValueObject_Update_JumpTable + 4 * s, guest_addr::RampValueObject_Update + bodies[s]);
  auto& next = fake(kSlot124, "Slot124").returns(33);
  struct Case { uint32_t state; float after; };
  // State 9 is beyond the five table entries, so nothing is stepped, yet the routine still
  // continues in slot 124.
  for (const Case& k : {Case{0, 1.0f}, Case{1, 1.5f}, Case{2, 0.5f}, Case{9, 1.0f}}) {
    stf32(kSelf + 1100, 1.0f);
    put_floats(kSelf + 1308, {0.5f, 10.0f});
    // State 2 steps down here. A limit of 10 would count as reached at once and pull the value up
    // to 10, so the limit is moved below it.
    if (k.state == 2) {
      stf32(kSelf + 1312, -10.0f);
    }
    st32(kSelf + 1300, k.state);
    next.clear();
    EXPECT_EQ(call_this(RampValueObject_Update, kSelf), 0);
    // The result of slot 124 passes through unchanged.
    EXPECT_EQ(c.g_eax, 33u);
    EXPECT_EQ(ldf32(kSelf + 1100), k.after) << k.state;
    EXPECT_EQ(next.call(0).ecx, kSelf);
  }
}

}  // namespace ramp_value_test
