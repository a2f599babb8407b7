/*
 * Runs the set's functions on an object laid out by hand in guest memory, with the engine calls
 * they make replaced by recording fakes. The fixture supplies a display, six switches and frame
 * constants, and each test then writes the mode word or other fields directly, calls a function
 * and checks memory and recorded arguments. The modes are followed from creation through the start
 * sequence and counting to completion or time-out. Field offsets and IDs are mostly written as
 * plain numbers, so a change to the header's layout shows up here as a failure.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"

namespace timed_switch_set_test {

constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kRecord = 0x510000;
constexpr uint32_t kDisplay = 0x520000;
constexpr uint32_t kSwitches = 0x530000;  // switch s at +0x1000 s, serial 0x100 + s
// Base of the invented addresses for virtual functions; the table slot number is added, so each
// fake has its own address.
constexpr uint32_t kFn = 0x600000;

uint32_t switch_at(uint32_t s) { return kSwitches + 0x1000 * s; }

// Holds the common setup. The fakes kept as pointers are those whose calls the tests inspect or
// count.
class TimedSwitchSetTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kSelf, kVtable);
    // Table entries are four bytes wide, so slot 37 lies at offset 148.
    st32(kVtable + 4 * 37, kFn + 37);
    st32(kVtable + 4 * 118, kFn + 118);
    // The pop count is the size of the stack arguments in bytes: two words here, four for the
    // spawn call.
    fake(kFn + 37, "Slot37").pops(8);
    spawn = &fake(kFn + 118, "Spawn").pops(16);
    st32(guest_data::GameStateInGameScreen, kDisplay);
    // These values make the intervals easy to check: 60 x 3 = 180 when showing, 60 x 0.5 = 30 when
    // switching off, and a step of 1 per update.
    stf32(guest_data::FrameRateF, 60.0f);
    stf32(guest_data::FloatThree, 3.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::BaseOverFrameRate, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    for (uint32_t s = 0; s < 6; ++s) st32(switch_at(s) + 8, 0x100 + s);
    data = &fake(guest_addr::RegisteredObject_GetResourceData, "Data").pops(8).does([this](GuestContext& g, const FakeCall& q) {
      // The member is read at each call, so a test can empty a slot after setup by changing it.
      g.g_eax = q.args[0] < 6 && q.args[0] != missing ? switch_at(q.args[0]) : 0;
    });
    sound = &fake(guest_addr::Sound_Start, "Sound");
    flag582 = &fake(guest_addr::ScreenCmd_SetFlag582, "Flag582").pops(4);
    state = &fake(guest_addr::TimedSwitch_SetState, "SetState").pops(8);
  }
  // Outside 0 to 5, so every slot is filled unless a test says otherwise.
  uint32_t missing = 99;
  FakeGuestFunction *spawn, *data, *sound, *flag582, *state;
};

TEST_F(TimedSwitchSetTest, CreateAndModes) {
  // Both entry addresses must behave alike, so the same checks run on each.
  for (uint32_t entry : {guest_addr::TimedSwitchSet_Create, guest_addr::TimedSwitchSet_Create_Entry4B150}) {
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0x580000);
    fake(guest_addr::GameObject_Construct, "Ctor");
    // Dirties the word first, so the zero expected later can only come from the creator.
    st32(0x580000 + 1020, 0xAB);
    EXPECT_EQ(icall_std(entry), 0);
    EXPECT_EQ(c.g_eax, 0x580000u);
    EXPECT_EQ(alloc.call(0).args[0], 1044u);
    EXPECT_EQ(ld32(0x580000), guest_data::TimedSwitchSet_vtable);
    EXPECT_EQ(ld32(0x580000 + 1020), 0u);
  }
  struct Case { uint32_t word, mode; uint32_t word_after; float interval; uint32_t shown, off; };
  const Case cases[] = {
      {0x1FF00, 1, 0x01, 180.0f, 0, 0},     // bits 8-31 cleared; start sequence armed
      {0x3C, 3, 0x3F, 30.0f, 77, 0},        // switch bits kept
      {0x3E, 0, 0, -1.0f, 77, 77},          // idle clears everything
      {0x3D, 0xFFFFFFFFu, 0x3D, 180.0f, 0, 0},  // -1 re-arms the current mode
      {0x3C, 2, 0x3E, -1.0f, 77, 77},
  };
  for (const Case& k : cases) {
    put_words(kSelf + 1020, {k.word});
    // The 77s and the -1 interval are marks: where a case still expects them, the mode must leave
    // that field alone.
    put_words(kSelf + 1032, {77, 77});
    stf32(kSelf + 1040, -1.0f);
    EXPECT_EQ(call_this(TimedSwitchSet_SetMode, kSelf, k.mode), 4);
    EXPECT_EQ(ld32(kSelf + 1020), k.word_after) << k.word << " " << k.mode;
    EXPECT_EQ(ldf32(kSelf + 1040), k.interval);
    EXPECT_EQ(ld32(kSelf + 1032), k.shown);
    EXPECT_EQ(ld32(kSelf + 1036), k.off);
  }
}

TEST_F(TimedSwitchSetTest, FindSlotAndSwitchState) {
  // Slot 2 is now empty, so ID 0x102 is not found although that switch exists in memory, while
  // 0x105 shows that the search goes on past the gap.
  missing = 2;
  struct Case { uint32_t id; uint32_t slot; };
  for (const Case& k : {Case{0x100, 0}, Case{0x105, 5}, Case{0x102, 0xFFFFFFFF}, Case{0x999, 0xFFFFFFFF}}) {
    EXPECT_EQ(call_this(TimedSwitchSet_FindSlot, kSelf, k.id), 4);
    EXPECT_EQ(c.g_eax, k.slot);
  }
  EXPECT_EQ(data->call(0).args[1], 0u);  // never loads
  st32(kSelf + 1020, 0x3C);              // idle with switch bits
  EXPECT_EQ(call_this(TimedSwitchSet_GetSwitchState, kSelf, 0x100u), 4);
  EXPECT_EQ(c.g_eax, 0u);
  st32(kSelf + 1020, 0x06);  // counting, slot 0 set
  for (uint32_t id : {0x100u, 0x101u, 0x999u}) {
    call_this(TimedSwitchSet_GetSwitchState, kSelf, id);
    EXPECT_EQ(c.g_eax, id == 0x100 ? 2u : id == 0x101 ? 1u : 0u);
  }
}

TEST_F(TimedSwitchSetTest, SettingSwitchesCountsAndCompletes) {
  auto& notify = fake(guest_addr::ListenerRegistry_NotifySlot, "Notify").pops(12);
  auto& set_flag = fake(guest_addr::SetProgressFlag, "SetFlag").pops(4);
  st32(kSelf + 1020, 2);
  st32(kSelf + 1028, 0x44000055);
  // An unknown ID must return before the sound is played, and still pop its argument.
  EXPECT_EQ(call_this(TimedSwitchSet_SetSwitch, kSelf, 0x999u), 4);
  EXPECT_EQ(sound->count(), 0u);
  for (uint32_t s = 0; s < 6; ++s) {
    EXPECT_EQ(call_this(TimedSwitchSet_SetSwitch, kSelf, 0x100 + s), 4);
    // The n-th switch plays the first sound plus n - 1, so slot s, set in order, plays the first
    // plus s.
    EXPECT_EQ(sound->calls().back().args[0], 0x1AF004F7u + s);
    EXPECT_EQ(ld32(kDisplay + 600), s + 1);
    EXPECT_EQ(ld32(kDisplay + 604), 6u);
  }
  // Six switch bits make 0xFC and the counting mode adds 2; completion itself does not change the
  // mode.
  EXPECT_EQ(ld32(kSelf + 1020), 0xFEu);
  EXPECT_EQ(notify.call(0).args[0], kSelf);
  EXPECT_EQ(notify.call(0).args[1], 1u);
  EXPECT_EQ(notify.call(0).args[2], 6u);
  EXPECT_EQ(set_flag.call(0).args[0], 0x44000055u);
  EXPECT_EQ(spawn->call(0).args[0], 0x01000038u);
  EXPECT_EQ(spawn->call(0).args[1], 0x04000150u);
  EXPECT_EQ(ld32(kDisplay + 608), 7u);
  EXPECT_EQ(flag582->call(0).args[0], 0u);
  // Setting one again plays the current count again.
  call_this(TimedSwitchSet_SetSwitch, kSelf, 0x103u);
  // The count stays at six, so the sound is the first plus 5.
  EXPECT_EQ(sound->calls().back().args[0], 0x1AF004FCu);
  // A completed set is never abandoned by the update.
  st32(guest_data::ActiveCharacter, 0x5F0000);
  // Makes the abandon test answer yes, which would zero the word of an unfinished set.
  fake(guest_addr::Character_TestFlags, "Flags").pops(4).returns(1);
  call_this(TimedSwitchSet_Update, kSelf);
  EXPECT_EQ(ld32(kSelf + 1020), 0xFEu);
}

TEST_F(TimedSwitchSetTest, StartShowsTheSwitchesThenCounts) {
  auto& countdown = fake(guest_addr::ScreenCmd_SetScaledValue, "Countdown").pops(4);
  st32(kSelf + 1024, 45);
  // Six calls show one switch each, in slot order, and the seventh starts the countdown.
  for (uint32_t call = 0; call < 7; ++call) {
    EXPECT_EQ(call_this(TimedSwitchSet_Start, kSelf, 0u, 0u), 8);
    if (call < 6) {
      EXPECT_EQ(state->calls().back().ecx, switch_at(call));
      EXPECT_EQ(state->calls().back().args[0], 1u);
      EXPECT_EQ(state->calls().back().args[1], 1u);
      EXPECT_EQ(ld32(kSelf + 1020) & 3, 1u);
    }
  }
  // The seventh call passes on the object's own countdown field, not the default of 90.
  EXPECT_EQ(countdown.call(0).args[0], 45u);
  EXPECT_EQ(flag582->calls().back().args[0], 1u);
  EXPECT_EQ(ld32(kSelf + 1020) & 3, 2u);
  EXPECT_EQ(ld8(kDisplay + 584), 1u);
  EXPECT_EQ(ld32(kDisplay + 600), 0u);
}

TEST_F(TimedSwitchSetTest, InitFromRecordTruncatesTheSeconds) {
  st32(kSelf + 16, kRecord);
  stf32(kRecord + 52, 45.9f);
  st32(kRecord + 56, 0x44000010);
  // Mode 1 with the bits of slots 0 and 1. The word must come through unchanged, and the interval
  // of 180 shows that the current mode was armed again.
  st32(kSelf + 1020, 0x0D);
  EXPECT_EQ(call_this(TimedSwitchSet_InitFromRecord, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kSelf + 1024), 45u);
  EXPECT_EQ(ld32(kSelf + 1028), 0x44000010u);
  EXPECT_EQ(ld32(kSelf + 1020), 0x0Du);
  EXPECT_EQ(ldf32(kSelf + 1040), 180.0f);
  // With no record, the values left by the first call must be replaced by the defaults.
  st32(kSelf + 16, 0);
  EXPECT_EQ(call_this(TimedSwitchSet_InitFromRecord, kSelf), 0);
  EXPECT_EQ(ld32(kSelf + 1024), 90u);
  EXPECT_EQ(ld32(kSelf + 1028), 0u);
}

TEST_F(TimedSwitchSetTest, TimeOutThenSwitchingOff) {
  st32(kSelf + 1020, 0x0A);  // counting, slots 0 and 1 set
  // A remaining time of exactly zero already counts as run out.
  stf32(kDisplay + 568, 0.0f);
  call_this(TimedSwitchSet_Update, kSelf);
  // Only the mode bits change, from 2 to 3; the switch bits stay until the end of switching off.
  EXPECT_EQ(ld32(kSelf + 1020), 0x0Bu);
  EXPECT_EQ(ldf32(kSelf + 1040), 30.0f);
  EXPECT_EQ(ld32(kDisplay + 608), 7u);
  // A positive interval is only reduced, 1.5 - 1 = 0.5, and no switch is touched in that update.
  stf32(kSelf + 1040, 1.5f);
  call_this(TimedSwitchSet_Update, kSelf);
  EXPECT_EQ(ldf32(kSelf + 1040), 0.5f);
  EXPECT_EQ(state->count(), 0u);
  for (uint32_t k = 0; k < 6; ++k) {
    // Forces the interval to run out before each update, so every pass hides the next slot without
    // waiting through the 30 steps.
    stf32(kSelf + 1040, 0.0f);
    call_this(TimedSwitchSet_Update, kSelf);
    EXPECT_EQ(state->calls().back().ecx, switch_at(k));
    EXPECT_EQ(state->calls().back().args[0], 0u);
  }
  EXPECT_EQ(ld32(kSelf + 1020), 0u);  // back to idle in the same call as slot 5
}

}  // namespace timed_switch_set_test
