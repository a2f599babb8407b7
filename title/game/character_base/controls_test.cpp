/*
 * Exercises the button-mask set-up, the press test and the return to the default state on a
 * character built in guest memory. The press test starts from masks left by the real set-up and
 * then edits them by hand to imitate later frames. The state test records what a notification
 * callback sees, so it checks the order of the steps as well as the final fields.
 */
#include "title/game/character_base/character_object.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_progress_flags.h"

namespace controls_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kNotify = 0x520000;
constexpr uint32_t kPad = 0x530000;
constexpr uint32_t kOwner = 0x540000;
constexpr uint32_t kRecords = 0x550000;
constexpr uint32_t kOther = 0x560000;
// A non-zero pad index, so code that ignored the active index would read the wrong words and fail.
constexpr uint32_t kPort = 2;

class ControlsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kChar, kVtable);
    st32(kVtable + 4 * 123, kNotify);
    st32(guest_data::PadManagerObject, kPad);
    st8(guest_data::ActivePadIndex, kPort);
    st32(guest_data::CameraOwnerPtr, kOwner);
  }
  // The two arrays start at +4 and +68 of the manager, so with pad 2 the words land at +12 and
  // +76.
  void pad(uint32_t held, uint32_t pressed) {
    st32(kPad + 4 + 4 * kPort, held);
    st32(kPad + 68 + 4 * kPort, pressed);
  }
};

TEST_F(ControlsTest, InitControls) {
  auto& ensure = fake(guest_addr::Object_EnsureSub212, "Ensure").returns(kRecords);
  auto& set = fake(guest_addr::KeyValueArray_Set, "Set").pops(8);
  // Different buttons for held and pressed keep the two masks apart: swapping the sources would
  // change both expected values.
  pad(0x00002000u, 0x00008000u);
  st32(kChar + 1952, 0x1);
  st32(kOwner + 116, 0xFF);
  // The fields to be reset start with non-zero junk, since a zero found in untouched memory would
  // prove nothing.
  put_words(kChar + 1992, {1, 2, 3, 4});
  st8(kChar + 4840, 9);
  st8(kChar + 1632, 9);
  put_words(kChar + 3336, {5, 6});
  st32(kChar + 1844, 7);
  st32(kChar + 1364, 7);
  // Clears EAX so the 2 checked below must come from the function.
  c.g_eax = 0;
  EXPECT_EQ(call_this(Character_InitControls, kChar), 0);
  EXPECT_EQ(c.g_eax, 2u);
  const uint32_t masks[9] = {0x2000, 0x8000, 0x2000, 0x1000, 0x4000, 0x8000, 0x8000, 0x100000, 0x400000};
  for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(ld32(kChar + 1916 + 4 * i), masks[i]) << i;
  EXPECT_EQ(ld32(kChar + 1952), ~0x2000u);  // held now: not armed; bit 0 stayed armed
  EXPECT_EQ(ld32(kChar + 1956), ~0x8000u);  // pressed this frame: not suppressed
  EXPECT_EQ(ld32(kChar + 1504), 3u);
  EXPECT_EQ(ld32(kOwner + 116), 0xFBu);
  // ORing the words gives zero only if every one of them is zero, and 0.0 is also all zero bits.
  EXPECT_EQ(ld32(kChar + 1844) | ld32(kChar + 1364) | ld32(kChar + 1828), 0u);
  EXPECT_EQ(ld8(kChar + 4840) | ld8(kChar + 1632), 0u);
  EXPECT_EQ(ldf32(kChar + 1816), 1.0f);
  EXPECT_EQ(ldf32(kChar + 1836), 1.0f);
  EXPECT_EQ(ldf32(kChar + 1840), 1.0f);
  EXPECT_EQ(ldf32(kChar + 1824), 100.0f);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(kChar + 1992 + 4 * i), 0u);
  EXPECT_EQ(ld32(kChar + 3336) | ld32(kChar + 3340), 0u);
  EXPECT_EQ(ensure.call(0).ecx, kOwner);
  ASSERT_EQ(set.count(), 6u);
  const uint32_t keys[6] = {0x17000005, 0x17000001, 0x17000002, 0x17000006, 0x1700000E, 0x1700000F};
  const uint32_t values[6] = {guest_data::TypeDescriptor_31894C, guest_data::TypeDescriptor_31892C,
                              guest_data::TypeDescriptor_31890C, guest_data::TypeDescriptor_31895C,
                              guest_data::TypeDescriptor_31896C, guest_data::TypeDescriptor_31893C};
  for (uint32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(set.call(i).ecx, kRecords);
    EXPECT_EQ(set.call(i).args[0], keys[i]);
    EXPECT_EQ(set.call(i).args[1], values[i]);
  }
  // Without the sub-object no pairs are set.
  ensure.returns(0);
  call_this(Character_InitControls, kChar);
  // The count is still 6 from the first run, so the second one added no calls.
  EXPECT_EQ(set.count(), 6u);
}

TEST_F(ControlsTest, WasActionPressed) {
  fake(guest_addr::Object_EnsureSub212, "Ensure").returns(0);
  auto& held = fake(guest_addr::Character_IsActionHeld, "Held").pops(4).returns(1);
  // Held but not newly pressed: the set-up leaves 0x2000 suppressed and not armed, so the query
  // below must answer no.
  pad(0x2000, 0x0);  // held through the set-up
  call_this(Character_InitControls, kChar);
  EXPECT_EQ(call_this(Character_WasActionPressed, kChar, 0u), 4);
  EXPECT_EQ(c.al(), 0u);
  // Released, then pressed again: counts in that frame and while armed and held.
  st32(kChar + 1952, ld32(kChar + 1952) | 0x2000);
  pad(0x2000, 0x2000);
  st32(kChar + 1956, ld32(kChar + 1956) & ~0x2000u);
  // Action 2 shares the 0x2000 button with action 0, so it answers to the same press.
  call_this(Character_WasActionPressed, kChar, 2u);
  EXPECT_EQ(c.al(), 1u);
  // A new press is answered from the pad word alone, without asking whether the action is held.
  EXPECT_EQ(held.count(), 0u);
  pad(0x2000, 0);
  call_this(Character_WasActionPressed, kChar, 0u);
  EXPECT_EQ(c.al(), 1u);
  ASSERT_EQ(held.count(), 1u);
  EXPECT_EQ(held.call(0).ecx, kChar);
  EXPECT_EQ(held.call(0).args[0], 0u);
  // With the masks unchanged, the answer now follows the held test, which shows that its result is
  // passed on.
  held.returns(0);
  call_this(Character_WasActionPressed, kChar, 0u);
  EXPECT_EQ(c.al(), 0u);
  // Blocked even for a new press.
  for (uint32_t flags : {0x10u, 0x80u}) {
    st32(kChar + 1356, flags);
    pad(0x2000, 0x2000);
    call_this(Character_WasActionPressed, kChar, 0u);
    EXPECT_EQ(c.al(), 0u);
  }
  // Not armed: no held test.
  st32(kChar + 1356, 0);
  pad(0x8000, 0);
  // Everything except 0x8000 is armed and nothing is suppressed, so the missing armed bit is the
  // sole reason for action 5 to be refused.
  st32(kChar + 1952, ~0x8000u);
  st32(kChar + 1956, 0);
  held.clear();
  call_this(Character_WasActionPressed, kChar, 5u);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(held.count(), 0u);
}

TEST_F(ControlsTest, ReturnToDefaultState) {
  std::vector<uint32_t> modes;
  std::vector<uint32_t> states;
  fake(kNotify, "Notify").pops(8).does([&](GuestContext&, const FakeCall& k) {
    modes.push_back(k.args[0]);
    // Samples the state during the callback, which is how the test tells a store made before the
    // notification from one made after.
    states.push_back(ld32(kChar + 2028));
  });
  auto& camera = fake(guest_addr::CameraCreateByType, "Camera");
  st32(guest_data::ActiveCharacter, kOther);
  // The kind is set on a different character from the one under test, so the 7 expected in the
  // camera call proves which one was read.
  st32(kOther + 1352, 7);
  st32(guest_data::ActiveCharacterSceneObject, 0x570000);
  st32(kChar + 2028, 12);
  // The last index of the ring; the next entry has to wrap to index 0, whose word is at +2040.
  st32(kChar + 2072, 7);
  // All ones in EAX, so a zero in AL must have been written by the call.
  c.g_eax = 0xFFFFFFFFu;
  EXPECT_EQ(call_this(Character_ReturnToDefaultState, kChar), 0);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_TRUE(modes.empty());
  EXPECT_EQ(camera.count(), 0u);

  st8(kChar + 1368, 1);
  EXPECT_EQ(call_this(Character_ReturnToDefaultState, kChar), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld8(kChar + 1368), 0u);
  EXPECT_EQ(modes, (std::vector<uint32_t>{2, 1}));
  // State 12 is seen while leaving and state 1 while entering.
  EXPECT_EQ(states, (std::vector<uint32_t>{12, 1}));
  EXPECT_EQ(ld32(kChar + 2072), 0u);
  EXPECT_EQ(ld32(kChar + 2040), 1u);
  EXPECT_EQ(ldf32(kChar + 1820), 10.0f);
  ASSERT_EQ(camera.count(), 1u);
  const uint32_t want[5] = {1, 2, 0x570000, 7, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(camera.call(0).args[i], want[i]) << i;

  // In state 1 already: no notification, the camera still reset.
  modes.clear();
  st8(kChar + 1368, 1);
  // A stale request value shows that the requested state is rewritten even when no transition
  // takes place.
  st32(kChar + 2036, 9);
  call_this(Character_ReturnToDefaultState, kChar);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_TRUE(modes.empty());
  EXPECT_EQ(ld32(kChar + 2036), 1u);
  EXPECT_EQ(camera.count(), 2u);
}

}  // namespace controls_test
