/*
 * Checks the path-sound object's creator, frame method and destructors on raw guest memory, with
 * allocation, listener, sound and base-class calls faked. The update test is a table: each row
 * sets the mode byte, follower, follower state and latch, then states the message, sound and latch
 * expected afterwards. The destructor test relies on the call log for order, because the sounds
 * must be stopped before the base is destroyed.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/objects_2/path_sound.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_objects_2.h"

namespace path_sound_test {

constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kFollower = 0x520000;
constexpr uint32_t kVtable = 0x530000;
constexpr uint32_t kSlot124 = 0x600000;

class PathSoundTest : public GuestTest {};

TEST_F(PathSoundTest, CreateBuildsTheObjectAtBothEntries) {
  for (uint32_t entry : {guest_addr::PathSoundObject_Create, guest_addr::PathSoundObject_Create_Entry43AE0}) {
    // The fill covers the object's full 1192 bytes, so the zeros found later at 1180 and 1184 must
    // have been written by the creator.
    guest_fill(kSelf, 0xCD, 1192);
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kSelf);
    auto& ctor = fake(guest_addr::HandleTimedObject_Construct, "Ctor");
    EXPECT_EQ(icall_std(entry), 0);
    EXPECT_EQ(c.g_eax, kSelf);
    EXPECT_EQ(alloc.call(0).args[0], 1192u);
    EXPECT_EQ(alloc.call(0).args[1], 0u);
    EXPECT_EQ(ctor.call(0).ecx, kSelf);
    EXPECT_EQ(ld32(kSelf), guest_data::PathSoundObject_vtable);
    EXPECT_EQ(ld32(kSelf + 1180), 0u);
    EXPECT_EQ(ld32(kSelf + 1184), 0u);
    EXPECT_EQ(ld32(kSelf + 1188), 0xCDCDCDCDu);  // the latch is not set
    // The second half repeats the call with a failed allocation: EAX must be 0 and the base
    // constructor must not run on a null block.
    fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
    auto& ctor2 = fake(guest_addr::HandleTimedObject_Construct, "Ctor");
    EXPECT_EQ(icall_std(entry), 0);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(ctor2.count(), 0u);
  }
}

TEST_F(PathSoundTest, UpdatePlaysEachDirectionSoundOncePerChange) {
  struct Case { uint8_t mode; uint32_t follower; uint8_t state; uint32_t latch; uint32_t message; uint32_t sound; uint32_t latch_after; };
  // In the last row 0xEF has all bits but 0x10, so the method must test that one bit. It then
  // sends message 1 and plays nothing, although state 1 with latch 0 would otherwise start the
  // forwards sound.
  const Case cases[] = {
      {0x10, kFollower, 1, 0, 2, 0x1AF006AA, 1},
      {0x10, kFollower, 1, 1, 2, 0, 1},             // no repeat
      {0x10, kFollower, 0xFF, 1, 2, 0x1AF006AB, 0},
      {0x10, kFollower, 0xFF, 0, 2, 0, 0},
      {0x10, kFollower, 0, 0, 2, 0, 0},             // stopped
      {0x10, 0, 1, 0, 2, 0, 0},                     // no follower: no sound
      {0xEF, kFollower, 1, 0, 1, 0, 0},             // bit 4 clear: the latch keeps its value
  };
  put_object(kSelf, kVtable);
  // Table entries are 4 bytes wide, so slot 124 is written 496 bytes into the table.
  st32(kVtable + 4 * 124, kSlot124);
  st32(kSelf + 4, kScene);
  for (const Case& k : cases) {
    clear_calls();
    auto& notify = fake(guest_addr::ListenerRegistry_NotifyMaskBits, "Notify").pops(12);
    auto& sound = fake(guest_addr::Sound_StartAtObject, "Sound").returns(1);
    // The 77 reappears in EAX only if the update passes on the slot's own result.
    auto& next = fake(kSlot124, "Slot124").returns(77);
    st8(kSelf + 561, k.mode);
    st32(kSelf + 1176, k.follower);
    st8(kFollower + 59, k.state);
    st32(kSelf + 1188, k.latch);
    EXPECT_EQ(call_this(PathSoundObject_Update, kSelf), 0);
    EXPECT_EQ(c.g_eax, 77u);
    ASSERT_EQ(notify.count(), 1u);
    EXPECT_EQ(notify.call(0).ecx, guest_data::ListenerRegistry);
    EXPECT_EQ(notify.call(0).args[0], kSelf);
    EXPECT_EQ(notify.call(0).args[1], k.message);
    EXPECT_EQ(notify.call(0).args[2], 0u);
    ASSERT_EQ(sound.count(), k.sound ? 1u : 0u) << int(k.state) << " " << k.latch;
    if (k.sound) {
      EXPECT_EQ(sound.call(0).args[0], k.sound);
      EXPECT_EQ(sound.call(0).args[1], kScene);
    }
    EXPECT_EQ(ld32(kSelf + 1188), k.latch_after);
    ASSERT_EQ(next.count(), 1u);
    EXPECT_EQ(next.call(0).ecx, kSelf);
    // The slot sees the test's own return address because it is reached by a jump; a call would
    // have pushed another one.
    EXPECT_EQ(next.call(0).ret, kTestReturn);
    EXPECT_EQ(call_log().back(), "Slot124");
  }
}

TEST_F(PathSoundTest, DestructorStopsTheSoundsThenTheBase) {
  for (uint8_t active : {0, 1}) {
    clear_calls();
    // A junk table pointer, so the check inside the base fake passes only if the destructor stores
    // its class's table before calling the base.
    st32(kSelf, 0x12345678);
    auto& any = fake(guest_addr::SoundList_IsAnyActive, "Any").returns(active);
    auto& stop_list = fake(guest_addr::Sound_StopList, "StopList");
    auto& stop = fake(guest_addr::SoundList_Stop, "Stop").pops(4);
    fake(guest_addr::HandleTimedObject_Destruct, "Base").does([&](GuestContext&, const FakeCall&) {
      EXPECT_EQ(ld32(kSelf), guest_data::PathSoundObject_vtable);
    });
    EXPECT_EQ(call_this(PathSoundObject_Destruct, kSelf), 0);
    std::vector<std::string> want = {"Any", "Stop", "Base"};
    // The extra call goes in at index 1, giving Any, StopList, Stop, Base for an active list.
    if (active) want.insert(want.begin() + 1, "StopList");
    EXPECT_EQ(call_log(), want);
    EXPECT_EQ(any.call(0).ecx, kSelf + 1180);
    if (active) {
      EXPECT_EQ(stop_list.call(0).ecx, kSelf + 1180);
    }
    EXPECT_EQ(stop.call(0).ecx, kSelf + 1180);
    EXPECT_EQ(stop.call(0).args[0], 0u);
  }
  fake(guest_addr::SoundList_IsAnyActive, "Any").returns(0);
  // Finding the list query first in the log shows that the deleting form runs the plain
  // destructor's steps.
  expect_deleting_dtor(PathSoundObject_DeletingDtor, guest_addr::MemFree, kSelf, [&](uint32_t, uint32_t) {
    EXPECT_EQ(call_log()[0], "Any");
  });
}

}  // namespace path_sound_test
