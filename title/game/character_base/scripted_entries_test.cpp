/*
 * Checks the entry points that lock a character's controls, send it to a point or change its
 * state, by running them on a character laid out by hand in guest memory and comparing raw fields
 * afterwards. The fixture puts a fake in vtable slot 123 that logs the notifications of a state
 * change, and hangs a camera below the camera owner. A completed change is checked by one helper
 * over the state words, the history and the logged modes, while a refused or redundant one must
 * leave the log empty. The helper compares the whole log, so tests clear it between steps.
 */
#include "title/game/character_base/character_object.h"

#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"

namespace scripted_entries_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kVtable = 0x520000;
constexpr uint32_t kNotify = 0x530000;
constexpr uint32_t kOwner = 0x540000;
constexpr uint32_t kCamera = 0x550000;
constexpr uint32_t kPartner = 0x560000;
constexpr uint32_t kPoint = 0x570000;

class ScriptedEntriesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kChar, kVtable);
    // The tested code finds the fake through the object's vtable, so the slot's place, byte 492,
    // is part of what is checked.
    st32(kVtable + 4 * 123, kNotify);
    // The callee removes its two arguments, mode and parameter, hence the 8 bytes.
    notify_ = &fake(kNotify, "Notify").pops(8).does([this](GuestContext&, const FakeCall& k) {
      modes_.push_back(k.args[0]);
      params_.push_back(k.args[1]);
      // Plays an enter notification that itself changes the state: mode 1 overwrites +2028 before
      // the caller looks at it again. Zero switches this off.
      if (k.args[0] == 1 && redirect_ != 0) st32(kChar + 2028, redirect_);
    });
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCamera);
    const uint32_t masks[9] = {0x2000, 0x8000, 0x2000, 0x1000, 0x4000, 0x8000, 0x8000, 0x100000, 0x400000};
    // The nine words fill +1916 to +1948 and end right before +1952, the word in which the tests
    // watch bits being cleared. Some masks repeat, so entries 0 and 2 cannot be told apart by
    // their effect.
    for (uint32_t i = 0; i < 9; ++i) st32(kChar + 1916 + 4 * i, masks[i]);
    st32(kChar + 2028, 1);
  }
  // The index is the history entry the change must have written: from 0, the first change lands in
  // entry 1 at +2044. The mode 2 notification has to come before mode 1.
  void expect_changed_to(uint32_t state, uint32_t history_index) {
    EXPECT_EQ(ld32(kChar + 2028), state);
    EXPECT_EQ(ld32(kChar + 2036), state);
    EXPECT_EQ(ld32(kChar + 2072), history_index);
    EXPECT_EQ(ld32(kChar + 2040 + 4 * history_index), state);
    EXPECT_EQ(ldf32(kChar + 1820), 10.0f);
    EXPECT_EQ(modes_, (std::vector<uint32_t>{2, 1}));
  }
  FakeGuestFunction* notify_ = nullptr;
  std::vector<uint32_t> modes_, params_;
  uint32_t redirect_ = 0;
};

TEST_F(ScriptedEntriesTest, LockAndUnlock) {
  st32(kChar + 1360, 0x1);
  st32(kChar + 1356, 0x1);
  c.g_eax = 0;
  // The call yields the argument bytes the callee removes, 4 for one argument.
  EXPECT_EQ(call_this(Character_LockControls, kChar, 9u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  // Argument 9 selects bit 9, 0x200, and the bit already set survives.
  EXPECT_EQ(ld32(kChar + 1360), 0x201u);
  EXPECT_EQ(ld32(kChar + 1356), 0x11u);

  st32(kChar + 1952, 0xFFFFFFFFu);
  EXPECT_EQ(call_this(Character_UnlockControls, kChar, 9u), 4);
  EXPECT_EQ(ld32(kChar + 1360), 0x1u);
  // Unlocking swaps 0x10 for 0x80 and leaves 0x1 alone.
  EXPECT_EQ(ld32(kChar + 1356), 0x81u);
  // The result is 0xFFFF0FFF: four mask values from the table are cleared, while 0x100000 and
  // 0x400000, its last two entries, stay set.
  EXPECT_EQ(ld32(kChar + 1952), 0xFFFFFFFFu & ~0x4000u & ~0x1000u & ~0x8000u & ~0x2000u);
  EXPECT_EQ(ld32(kChar + 1956), 0xFFFFFFFFu);
  EXPECT_EQ(ldf32(kChar + 1828), 150.0f);
}

TEST_F(ScriptedEntriesTest, BeginAndEndMoveToPoint) {
  put_floats(kPoint, {1, 2, 3, 4});
  // The partner's word at +8 must turn up in the character's +2008.
  st32(kPartner + 8, 0xABCD);
  st32(kChar + 1356, 0x80);
  EXPECT_EQ(call_this(Character_BeginMoveToPoint, kChar, kPoint, 2.5f, kPartner), 12);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(floats_at(kChar + 2308, 4), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(ldf32(kChar + 1752), 2.5f);
  EXPECT_EQ(ld32(kChar + 2008), 0xABCDu);
  EXPECT_EQ(ld32(kChar + 2032), 3u);
  EXPECT_EQ(ld32(kChar + 1356), 0x90u);
  expect_changed_to(61, 1);
  EXPECT_EQ(params_, (std::vector<uint32_t>{0, 0}));

  // Again while in state 61: the fields and +2036 only.
  modes_.clear();
  put_floats(kPoint, {5, 6, 7, 8});
  call_this(Character_BeginMoveToPoint, kChar, kPoint, 1.0f, kPartner);
  EXPECT_EQ(c.al(), 1u);
  // The target is still refreshed, but no second history entry is made, so the index stays 1.
  EXPECT_TRUE(modes_.empty());
  EXPECT_EQ(ldf32(kChar + 2308), 5.0f);
  EXPECT_EQ(ld32(kChar + 2072), 1u);

  st32(kChar + 1952, 0xFFFFFFFFu);
  EXPECT_EQ(call_this(Character_EndMoveToPoint, kChar), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld32(kChar + 2028), 1u);
  EXPECT_EQ(modes_, (std::vector<uint32_t>{2, 1}));
  EXPECT_EQ(ld32(kChar + 1356), 0x80u);
  EXPECT_EQ(ld32(kChar + 1952), ~0x2000u);

  // In state 1 already: no notification, the flags still change.
  modes_.clear();
  // Starting without 0x80 shows that ending the move sets this bit and does not merely keep it, as
  // the 0x90 to 0x80 step above could suggest.
  st32(kChar + 1356, 0x10);
  st32(kChar + 1952, 0xFFFFFFFFu);
  call_this(Character_EndMoveToPoint, kChar);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_TRUE(modes_.empty());
  EXPECT_EQ(ld32(kChar + 1356), 0x80u);
  EXPECT_EQ(ld32(kChar + 1952), ~0x2000u);
}

TEST_F(ScriptedEntriesTest, StateFifteenRefuses) {
  st32(kChar + 2028, 15);
  st32(kChar + 2036, 15);
  st32(kChar + 1356, 0x10);
  put_floats(kPoint, {1, 2, 3, 4});
  // All bits set beforehand, so an AL of 0 must have been written by the callee.
  c.g_eax = 0xFFFFFFFFu;
  EXPECT_EQ(call_this(Character_BeginMoveToPoint, kChar, kPoint, 2.5f, kPartner), 12);
  EXPECT_EQ(c.al(), 0u);
  c.g_eax = 0xFFFFFFFFu;
  EXPECT_EQ(call_this(Character_EndMoveToPoint, kChar), 0);
  EXPECT_EQ(c.al(), 0u);
  c.g_eax = 0xFFFFFFFFu;
  EXPECT_EQ(call_this(Character_TryEnterState63, kChar, 5u), 4);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_TRUE(modes_.empty());
  EXPECT_EQ(ld32(kChar + 2036), 15u);
  EXPECT_EQ(ld32(kChar + 1356), 0x10u);
  // A refusal has to come before the target point is stored, or +2308 would hold 1.0.
  EXPECT_EQ(ld32(kChar + 2308), 0u);
}

TEST_F(ScriptedEntriesTest, State63AndState75) {
  EXPECT_EQ(call_this(Character_TryEnterState63, kChar, 0x55u), 4);
  EXPECT_EQ(c.al(), 1u);
  expect_changed_to(63, 1);
  // State 63 hands its argument to both notifications.
  EXPECT_EQ(params_, (std::vector<uint32_t>{0x55, 0x55}));
  // The enter notification moves on to another state: 0.
  modes_.clear();
  st32(kChar + 2028, 1);
  redirect_ = 20;
  // The state reads 20 instead of 63 once the notification returns, so the entry reports failure
  // although the change was recorded.
  call_this(Character_TryEnterState63, kChar, 0u);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(kChar + 2044 + 4), 20u);  // history records what +2028 holds after the enter

  redirect_ = 0;
  modes_.clear();
  params_.clear();
  st32(kChar + 2028, 1);
  // Rewinds the history so that the next change lands in entry 1 again.
  st32(kChar + 2072, 0);
  EXPECT_EQ(call_this(Character_EnterState75, kChar, 0x99u), 4);
  expect_changed_to(75, 1);
  // Unlike state 63, the argument 0x99 is not passed on.
  EXPECT_EQ(params_, (std::vector<uint32_t>{0, 0}));
}

TEST_F(ScriptedEntriesTest, State74Mode) {
  // Kind 2 at +1352 is turned away before any flag or state changes; the loop below covers three
  // kinds that are accepted.
  st32(kChar + 1352, 2);
  EXPECT_EQ(call_this(Character_SetState74Mode, kChar, 1u), 4);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_TRUE(modes_.empty());
  EXPECT_EQ(ld32(kChar + 1360), 0u);

  for (uint32_t kind : {1u, 7u, 8u}) {
    modes_.clear();
    st32(kChar + 1352, kind);
    st32(kChar + 2028, 1);
    st32(kChar + 2072, 0);
    st32(kChar + 1360, 0);
    c.g_eax = 0xFFFFFFFFu;
    // Only the low byte switches the mode: 0x101 means on here, and 0x100 means off further down.
    EXPECT_EQ(call_this(Character_SetState74Mode, kChar, 0x101u), 4);
    EXPECT_EQ(c.al(), 0u);
    EXPECT_EQ(ld32(kChar + 1360), 0x40u);
    expect_changed_to(74, 1);
  }
  // In state 74: the camera's +916.
  modes_.clear();
  st32(kCamera + 916, 3);
  call_this(Character_SetState74Mode, kChar, 1u);
  EXPECT_EQ(c.al(), 1u);
  st32(kCamera + 916, 0);
  call_this(Character_SetState74Mode, kChar, 1u);
  EXPECT_EQ(c.al(), 0u);
  st32(kCamera + 916, 3);
  st32(kOwner + 1208, 0);  // no current camera
  call_this(Character_SetState74Mode, kChar, 1u);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_TRUE(modes_.empty());

  // Off: mode bit cleared, every action suppressed, the state kept.
  st32(kChar + 1956, 0);
  c.g_eax = 0xFFFFFFFFu;
  EXPECT_EQ(call_this(Character_SetState74Mode, kChar, 0x100u), 4);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(kChar + 1360), 0u);
  EXPECT_EQ(ld32(kChar + 1956), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kChar + 2028), 74u);
}

}  // namespace scripted_entries_test

namespace scripted_entries_test {

constexpr uint32_t kScene = 0x580000;
constexpr uint32_t kItem = 0x590000;
constexpr uint32_t kPad = 0x5A0000;

TEST_F(ScriptedEntriesTest, MarkedStateChange) {
  st32(kChar + 4, kScene);
  // The scene points 4 bytes into the item, so the byte at item +16 lies 12 past the stored
  // pointer.
  st32(kScene + 316, kItem + 4);
  st8(kItem + 16, 0xFF);
  st32(kChar + 1360, 0x1);
  // Return without the mark: nothing at all.
  st32(kChar + 2036, 0x77);
  // A low byte of 1 asks for the return and 0 for the mark, which is why 0x100 marks below.
  EXPECT_EQ(call_this(Character_SetStateToggleFlag8, kChar, 1u, 30u), 8);
  EXPECT_EQ(ld32(kChar + 2036), 0x77u);
  EXPECT_TRUE(modes_.empty());
  // Mark: change to 30.
  EXPECT_EQ(call_this(Character_SetStateToggleFlag8, kChar, 0x100u, 30u), 8);
  expect_changed_to(30, 1);
  // The mark is bit 0x8, added to the 0x1 that was there.
  EXPECT_EQ(ld32(kChar + 1360), 0x9u);
  EXPECT_EQ(ld8(kItem + 16), 0xFEu);
  // Return: back to 1, mark lifted, the item bit stays clear.
  modes_.clear();
  call_this(Character_SetStateToggleFlag8, kChar, 1u, 1u);
  expect_changed_to(1, 2);
  EXPECT_EQ(ld32(kChar + 1360), 0x1u);
  EXPECT_EQ(ld8(kItem + 16), 0xFEu);
  // A second return does nothing.
  modes_.clear();
  call_this(Character_SetStateToggleFlag8, kChar, 1u, 40u);
  EXPECT_TRUE(modes_.empty());
  EXPECT_EQ(ld32(kChar + 2036), 1u);
  // Marking in the requested state: no notification, mark and item bit still set.
  st8(kItem + 16, 0x01);
  call_this(Character_SetStateToggleFlag8, kChar, 0u, 1u);
  EXPECT_TRUE(modes_.empty());
  EXPECT_EQ(ld32(kChar + 1360), 0x9u);
  EXPECT_EQ(ld8(kItem + 16), 0x00u);
  // No attachment: the mark without an item.
  st32(kScene + 316, 0);
  st32(kChar + 1360, 0);
  call_this(Character_SetStateToggleFlag8, kChar, 0u, 1u);
  EXPECT_EQ(ld32(kChar + 1360), 0x8u);
}

TEST_F(ScriptedEntriesTest, NonZero) {
  // 0x100 and 0xABCD0000 have a zero low byte, so a test of that byte alone would fail here.
  const struct { uint32_t value, al; } cases[] = {{0, 0}, {1, 1}, {0x100, 1}, {0xABCD0000u, 1}, {0xFF, 1}};
  for (const auto& k : cases) {
    EXPECT_EQ(call_this(Character_IsNonZero, 0u, k.value), 4);
    EXPECT_EQ(c.al(), k.al) << k.value;
  }
}

TEST_F(ScriptedEntriesTest, ButtonPair) {
  st32(guest_data::PadManagerObject, kPad);
  st8(guest_data::ActivePadIndex, 1);
  // Either bit of 0x300000 is enough. Control bits 0x10 and 0x80 and camera type 8 block the
  // answer, while control bit 0x100 does not.
  const struct { uint32_t control, camera_type, held; uint8_t want; } cases[] = {
      {0, 1, 0x200000, 1}, {0, 1, 0x100000, 1}, {0, 1, 0x400000, 0}, {0x10, 1, 0x300000, 0},
      {0x80, 1, 0x300000, 0}, {0x100, 1, 0x100000, 1}, {0, 8, 0x300000, 0}};
  for (const auto& k : cases) {
    st32(kChar + 1356, k.control);
    st32(kCamera + 988, k.camera_type);
    // The held word of port 1 sits at +4 + 4 * 1; port 0 always has both buttons down, so reading
    // the wrong port would break the cases that want 0.
    st32(kPad + 4 + 4, k.held);
    st32(kPad + 4, 0x300000);  // another port
    c.g_eax = 0xFFFFFF77u;
    EXPECT_EQ(call_this(Character_IsButtonPairHeld, kChar, 0u), 4);
    EXPECT_EQ(c.al(), k.want) << k.control << " " << k.camera_type << " " << k.held;
  }
  // Without a camera the type check cannot block, and the buttons held in the last case now count.
  st32(kOwner + 1208, 0);
  st32(kChar + 1356, 0);
  call_this(Character_IsButtonPairHeld, kChar, 0u);
  EXPECT_EQ(c.al(), 1u);
}

}  // namespace scripted_entries_test
