/*
 * Covers the timer pop-up's life outside the per-frame work: construction, the single shared
 * instance, starting in mode 0 or 1, announcing, dismissing, closing and destroying. The entry
 * points without an object argument go through the instance pointer in guest data, so the tests
 * set that pointer to zero or to a hand-made object and watch which fakes are called. Whether the
 * object counts as active decides between acting and doing nothing on a start, and between two
 * ways of ending it on a destroy.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/platform.h"

namespace timer_popup_test {

constexpr uint32_t kPopup = 0x560000;
constexpr uint32_t kVt = 0x561000;
constexpr uint32_t kHalt = 0x562000;
constexpr uint32_t kDestroySlot = 0x562100;
constexpr uint32_t kGroup = 0x563000;

// Gives the object a table with only two slots filled, halt and destroy, since those are the
// virtual calls these tests expect.
class TimerPopupTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::BaseRate, 60);
    // The constant 2^32 is what x87 code adds after loading an unsigned 32-bit value as signed,
    // when its top bit was set.
    put_floats(guest_data::FloatTwoPow32, {4294967296.0f});
    attach_ = &fake(guest_addr::ScreenObject_Attach, "Attach").pops(4);
    halt_ = &fake(kHalt, "Halt").pops(4);
    destroy_ = &fake(kDestroySlot, "DestroySlot").pops(4);
    st32(kVt + 4 * 4, kHalt);
    // Slot 28 lies at byte offset 112, as table entries are 4 bytes wide.
    st32(kVt + 4 * 28, kDestroySlot);
  }
  // Writes the object and makes it the shared instance. State 4 at +88 with a non-zero +92 counts
  // as active and state 3 does not, the same pair of conditions the step applies to the companion.
  void make_instance(bool active) {
    put_object(kPopup, kVt);
    st32(guest_data::TimerPopupInstance, kPopup);
    st32(kPopup + 88, active ? 4 : 3);
    st32(kPopup + 92, 1);
  }
  FakeGuestFunction* attach_ = nullptr;
  FakeGuestFunction* halt_ = nullptr;
  FakeGuestFunction* destroy_ = nullptr;
};

TEST_F(TimerPopupTest, ConstructCreateAndInstance) {
  auto& base = fake(guest_addr::ScreenItemB_Construct, "BaseConstruct").does(
      [](GuestContext& g, const FakeCall&) { st32(g.g_ecx + 384, 3); });
  EXPECT_EQ(call_this(TimerPopup_Construct, kPopup), 0);
  EXPECT_EQ(c.g_eax, kPopup);
  EXPECT_EQ(ld32(kPopup), guest_data::TimerPopup_vtable);
  // The base fake left 3 here. Reading 8, and not 11, shows that the constructor overwrites the
  // value after the base constructor instead of adding a bit.
  EXPECT_EQ(ld32(kPopup + 384), 8u);
  EXPECT_EQ(ld32(kPopup + 356), guest_data::LinkedScreenItemMember_vtable);
  EXPECT_EQ(ld32(kPopup + 364), 0x6100001Fu);
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0x570000);
  EXPECT_EQ(call_std(TimerPopup_Create), 0);
  EXPECT_EQ(c.g_eax, 0x570000u);
  // 444 bytes are just enough for the last field used here, the 4-byte float at +440.
  EXPECT_EQ(alloc.call(0).args[0], 444u);
  EXPECT_EQ(ld32(guest_data::TimerPopupInstance), 0u);  // a private instance
  // The singleton is created once.
  EXPECT_EQ(call_std(TimerPopup_GetInstance), 0);
  EXPECT_EQ(c.g_eax, 0x570000u);
  EXPECT_EQ(call_std(TimerPopup_GetInstance), 0);
  // Two allocations are the private one and the first GetInstance; the second GetInstance
  // allocated nothing. The base constructor ran three times because the direct construct call
  // counts as well.
  EXPECT_EQ(alloc.count(), 2u);
  EXPECT_EQ(base.count(), 3u);
  // A failed allocation leaves no instance.
  st32(guest_data::TimerPopupInstance, 0);
  alloc.returns(0);
  call_std(TimerPopup_GetInstance);
  EXPECT_EQ(c.g_eax, 0u);
  // The constructor must not run on a null block, so the count stays at 3.
  EXPECT_EQ(base.count(), 3u);
}

TEST_F(TimerPopupTest, StartOnlyWhenActive) {
  make_instance(false);
  stf32(kPopup + 440, 5.0f);
  EXPECT_EQ(call_std(TimerPopup_StartMode0, 10u), 0);
  // An inactive pop-up ignores the start: the old time of 5 stays and nothing is attached.
  EXPECT_EQ(ldf32(kPopup + 440), 5.0f);
  EXPECT_EQ(attach_->count(), 0u);
  make_instance(true);
  st8(kPopup + 436, 1);
  call_std(TimerPopup_StartMode1, 10u);
  // The argument is in seconds and is stored in frames: 10 x 60 = 600.
  EXPECT_EQ(ldf32(kPopup + 440), 600.0f);
  EXPECT_EQ(ld8(kPopup + 436), 0u);
  EXPECT_EQ(ld32(kPopup + 432), 1u);
  EXPECT_EQ(attach_->call(0).ecx, kPopup);
  EXPECT_EQ(attach_->call(0).args[0], 0u);
  call_std(TimerPopup_StartMode0, 0x02222223u);  // 60 x that is 2^31 + 4: unsigned
  // The argument is 35791395, and 60 times that is 2147483700, whose nearest float is 2147483648.
  // A signed reading of the product would come out negative.
  EXPECT_EQ(ldf32(kPopup + 440), 2147483648.0f);
  EXPECT_EQ(ld32(kPopup + 432), 0u);
}

TEST_F(TimerPopupTest, AnnounceFinishes) {
  auto& sound = fake(guest_addr::Sound_Start, "Sound");
  st32(guest_data::TimerPopupInstance, 0);
  call_std(TimerPopup_Announce);
  EXPECT_EQ(sound.count(), 0u);
  make_instance(true);
  EXPECT_EQ(call_std(TimerPopup_Announce), 0);
  EXPECT_EQ(sound.call(0).args[0], 0x1AF005F5u);
  EXPECT_EQ(ld8(kPopup + 436), 1u);
  EXPECT_EQ(ld32(kPopup + 432), 1u);
  // The order is part of the check: the sound starts before the pop-up is attached.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Sound", "Attach"}));
}

TEST_F(TimerPopupTest, Dismiss) {
  auto& release = fake(guest_addr::TaskNode_ReleaseHold64Recursive, "Release").pops(4);
  auto& pad = fake(guest_addr::Input_IsActivePadPresent, "Pad").returns(1);
  st32(guest_data::TimerPopupInstance, 0);
  // Clearing eax first means the 1 read back must come from the function, not from a leftover
  // value.
  c.g_eax = 0;
  EXPECT_EQ(call_std(TimerPopup_Dismiss, 1u), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_TRUE(call_log().empty());
  make_instance(true);
  // A finished pop-up with the flag is halted out of sight; it still waits: 0.
  st8(kPopup + 436, 1);
  EXPECT_EQ(call_std(TimerPopup_Dismiss, 1u), 0);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld8(kPopup + 416), 1u);
  EXPECT_EQ(halt_->call(0).args[0], 0u);
  EXPECT_EQ(release.call(0).ecx, kPopup);
  EXPECT_EQ(release.call(0).args[0], 1u);
  // Releasing the hold and turning the keys on reverses what the confirmation in TimerPopup_Step
  // did.
  EXPECT_EQ(ld32(guest_data::GameStateInGameKeysEnabled), 1u);
  // Not finished: shown again when a pad is present, else hidden on request.
  st8(kPopup + 436, 0);
  st8(kPopup + 416, 0);
  st32(kPopup + 60, 0x41);
  call_std(TimerPopup_Dismiss, 1u);
  EXPECT_EQ(c.al(), 1u);
  // Only the hidden bit 0x40 is removed from 0x41; the other bit has to survive.
  EXPECT_EQ(ld32(kPopup + 60), 0x01u);
  EXPECT_EQ(ld8(kPopup + 416), 0u);
  pad.returns(0);
  call_std(TimerPopup_Dismiss, 0u);
  EXPECT_EQ(ld8(kPopup + 416), 1u);
  // Still the one halt from the finished case: hiding for want of a pad only sets the flag at
  // +416.
  EXPECT_EQ(halt_->count(), 1u);
}

TEST_F(TimerPopupTest, CloseShowsAHiddenPopupAgain) {
  auto& base = fake(guest_addr::ScreenItemB_Release, "BaseClose");
  st32(guest_data::GameStateInGameScreen, kGroup);
  st8(kGroup + 583, 1);
  st32(kPopup + 60, 0x48);
  st8(kPopup + 416, 1);
  EXPECT_EQ(call_this(TimerPopup_Close, kPopup), 0);
  EXPECT_EQ(ld8(kGroup + 583), 0u);
  EXPECT_EQ(ld32(kPopup + 60), 0x08u);
  EXPECT_EQ(ld8(kPopup + 416), 0u);
  // The flag at +416 is now 0, so this second close must leave both the hidden bit and the group's
  // suspended byte alone. The base release runs either way.
  st8(kGroup + 583, 1);
  st32(kPopup + 60, 0x48);
  call_this(TimerPopup_Close, kPopup);
  EXPECT_EQ(ld8(kGroup + 583), 1u);
  EXPECT_EQ(ld32(kPopup + 60), 0x48u);
  EXPECT_EQ(base.count(), 2u);
}

TEST_F(TimerPopupTest, DestroyForgetsTheInstance) {
  st32(guest_data::TimerPopupInstance, 0);
  EXPECT_EQ(call_std(TimerPopup_Destroy), 0);
  EXPECT_TRUE(call_log().empty());
  make_instance(true);
  call_std(TimerPopup_Destroy);
  // An active pop-up is destroyed at once through its table slot, with 1 as the argument.
  EXPECT_EQ(destroy_->call(0).args[0], 1u);
  EXPECT_EQ(ld32(guest_data::TimerPopupInstance), 0u);
  make_instance(false);
  st32(kPopup + 60, 0x1);
  call_std(TimerPopup_Destroy);
  // An inactive one instead gets bit 0x8 added to its flags, 0x1 becoming 0x9, and is halted. The
  // destroy slot is not called, yet the instance pointer is cleared all the same.
  EXPECT_EQ(ld32(kPopup + 60), 0x9u);
  EXPECT_EQ(halt_->call(0).args[0], 0u);
  EXPECT_EQ(ld32(guest_data::TimerPopupInstance), 0u);
  EXPECT_EQ(destroy_->count(), 1u);
}

}  // namespace timer_popup_test
