/*
 * Drives the linked-object state handler through its enter, leave and step phases with its callees
 * faked. The fixture supplies a character, a vtable, a partner and a thirteen-mode object; each
 * test then sets the countdown and sub-phase words by hand and looks at the stored values and
 * recorded calls. The faked state change does not alter the character, so countdowns carry over
 * from one step to the next and the order of steps within a test matters.
 */
#include "title/game/character_base/character_object.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_world_object_modes.h"

namespace linked_state_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kSlot134 = 0x520000;
constexpr uint32_t kLinked = 0x530000;
constexpr uint32_t kCompanion = 0x540000;

class LinkedStateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kChar, kVtable);
    // Vtable entries are 4 bytes, so slot 134 sits at byte 536.
    st32(kVtable + 4 * 134, kSlot134);
    st32(kChar + 2008, 0x99);
    // A half is exact in binary, so the countdown results can be compared for equality.
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    stf32(guest_data::FloatZero, 0.0f);
    find_ = &fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kLinked);
    set_ = &fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
    // Answers 0 by default, which lets a step go on to the countdowns.
    back_ = &fake(guest_addr::Character_ReturnToDefaultState, "Back").returns(0);
    st32(guest_data::CurrentThirteenModeObject, kCompanion);
  }
  void step() { EXPECT_EQ(call_this(Character_LinkedObjectStateHandler, kChar, 0u, 0u), 8); }
  FakeGuestFunction* find_ = nullptr;
  FakeGuestFunction* set_ = nullptr;
  FakeGuestFunction* back_ = nullptr;
};

TEST_F(LinkedStateTest, EnterAndLeave) {
  auto& anim = fake(guest_addr::Character_RequestAnimation, "Anim").pops(4);
  auto& link = fake(guest_addr::ThirteenModeObject_EnterMode11FromRecord, "Link").pops(4);
  auto& slot = fake(kSlot134, "Slot134");
  // Nonzero beforehand, so that the 0 checked below must come from the entry phase.
  st32(kChar + 2076, 5);
  EXPECT_EQ(call_this(Character_LinkedObjectStateHandler, kChar, 1u, 0u), 8);
  EXPECT_EQ(find_->call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(find_->call(0).args[0], 0x99u);
  EXPECT_EQ(anim.call(0).args[0], 0x09000002u);
  EXPECT_EQ(link.call(0).ecx, kCompanion);
  EXPECT_EQ(link.call(0).args[0], kLinked);
  EXPECT_EQ(ldf32(kChar + 1772), 600.0f);
  EXPECT_EQ(slot.count(), 1u);
  EXPECT_EQ(ld32(kChar + 2076), 0u);
  EXPECT_EQ((std::vector<std::string>{"Find", "Anim", "Link", "Slot134"}), call_log());
  // No thirteen-mode object: the link call is skipped.
  st32(guest_data::CurrentThirteenModeObject, 0);
  // The link count stays at 1 from the first entry, which shows that this second one made no such
  // call.
  call_this(Character_LinkedObjectStateHandler, kChar, 1u, 0u);
  EXPECT_EQ(link.count(), 1u);

  auto& camera = fake(guest_addr::ResetCameraForActiveCharacter, "Camera");
  st32(kChar + 1356, 0x31);
  EXPECT_EQ(call_this(Character_LinkedObjectStateHandler, kChar, 2u, 0u), 8);
  EXPECT_EQ(camera.count(), 1u);
  EXPECT_EQ(ld32(kChar + 1356), 0x21u);
}

TEST_F(LinkedStateTest, StepCountdowns) {
  stf32(kChar + 1772, 1.0f);
  st32(kChar + 2076, 0);
  step();  // the flag is clear: only the entry countdown
  EXPECT_EQ(ldf32(kChar + 1828), 60.0f);
  EXPECT_EQ(ldf32(kChar + 1772), 0.5f);
  EXPECT_EQ(set_->count(), 0u);
  st8(kCompanion + 1224, 0x20);
  // The entry countdown falls from 0.5 to 0.0 without a state request, because the level is tested
  // before the subtraction.
  step();  // the flag starts the second countdown
  EXPECT_EQ(ldf32(kChar + 1772), 0.0f);
  EXPECT_EQ(ldf32(kChar + 1768), 150.0f);
  EXPECT_EQ(ld32(kChar + 2076), 1u);
  step();  // entry countdown at the level: state 1, and the second countdown still runs
  ASSERT_EQ(set_->count(), 1u);
  EXPECT_EQ(set_->call(0).ecx, kChar);
  EXPECT_EQ(set_->call(0).args[0], 1u);
  EXPECT_EQ(set_->call(0).args[1], 0u);
  EXPECT_EQ(ldf32(kChar + 1768), 149.5f);
  // Entry is lifted well above zero so that the one new request can only come from the second
  // countdown.
  stf32(kChar + 1772, 5.0f);
  stf32(kChar + 1768, 0.0f);
  step();  // second countdown at the level: state 1
  EXPECT_EQ(set_->count(), 2u);
  EXPECT_EQ(ldf32(kChar + 1768), 0.0f);
  // No thirteen-mode object while waiting: state 1.
  st32(kChar + 2076, 0);
  st32(guest_data::CurrentThirteenModeObject, 0);
  // Entry still holds 4.5 after the previous step, so the third request is due to the absent
  // object alone.
  step();
  EXPECT_EQ(set_->count(), 3u);
  // A pending return ends the step after the timer store.
  back_->returns(1);
  // Clearing the timer first shows that this very step stored 60.0, while the untouched 5.0 shows
  // that the countdown was not reached.
  stf32(kChar + 1828, 0.0f);
  stf32(kChar + 1772, 5.0f);
  step();
  EXPECT_EQ(ldf32(kChar + 1828), 60.0f);
  EXPECT_EQ(ldf32(kChar + 1772), 5.0f);
  EXPECT_EQ(set_->count(), 3u);
  // Other phases: the look-up only.
  size_t calls = call_log().size();
  call_this(Character_LinkedObjectStateHandler, kChar, 7u, 0u);
  // The single extra log entry is the partner look-up, which precedes the phase test.
  EXPECT_EQ(call_log().size(), calls + 1);
}

}  // namespace linked_state_test
