/*
 * Checks the release, stop, entry, point-record and placement routines against simulated guest
 * memory. The fixture gives an object an item, a screen and a sound queue, and fakes stand in for
 * the functions the routines call. Several tests call a routine twice on the same object, because
 * clearing its pointers and flag bits is what makes the second call harmless. The call log
 * verifies order, while field reads verify the state left behind.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/engine_sound.h"

namespace sequence_release_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kVtable = 0x501000, kSlot26 = 0x502000;
constexpr uint32_t kItem = 0x510000;
constexpr uint32_t kScreen = 0x520000;
constexpr uint32_t kQueue = 0x530000;
constexpr uint32_t kRequester = 0x540000;
constexpr uint32_t kOwner = 0x550000;
constexpr uint32_t kCamera = 0x551000;
constexpr uint32_t kEntry = 0x560000;

class SequenceReleaseTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kObj, kVtable);
    // Slot 26 is at byte 104 of the vtable; ReleaseItem reaches the fake through it.
    st32(kVtable + 4 * 26, kSlot26);
    st32(kObj + 1032, kItem);
    st32(guest_data::GameStateInGameScreen, kScreen);
    st32(guest_data::SoundQueueObject, kQueue);
    drop_ = &fake(kSlot26, "Slot26").pops(8);
    shown_ = &fake(guest_addr::ScreenGroup_SetHeldBack, "Shown").pops(8);
    flags_ = &fake(guest_addr::SoundQueue_SetModeFlags, "ModeFlags").pops(8);
    mode_ = &fake(guest_addr::ModelItem_SetMode, "Mode").pops(4);
    // Finding the requester succeeds by default, so the stop test reaches the detach call.
    find_ = &fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kRequester);
    detach_ = &fake(guest_addr::InteractiveNpc_DetachHeldItem, "Detach");
  }
  // Holds the four rotation words as the angles fake saw them, since the routine passes a local
  // copy that is gone after the call.
  std::vector<uint32_t> rotation_seen_;
  FakeGuestFunction *drop_, *shown_, *flags_, *mode_, *find_, *detach_;
};

TEST_F(SequenceReleaseTest, ReleaseItemEndsTheTakeOverOnce) {
  // Only the take-over bit is set, which makes the screen and queue calls appear before the item
  // is dropped.
  st32(kObj + 1100, 0x4);
  st8(kItem + 16, 0x3);
  EXPECT_EQ(call_this(SequenceObject_ReleaseItem, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Shown", "ModeFlags", "Slot26", "Mode"}));
  EXPECT_EQ(ld32(guest_data::GameStateInGameKeysEnabled), 1u);
  EXPECT_EQ(shown_->call(0).ecx, kScreen);
  EXPECT_EQ(shown_->call(0).args[0], 0xFFFFFFFFu);
  EXPECT_EQ(shown_->call(0).args[1], 0u);
  EXPECT_EQ(flags_->call(0).args[0], 0u);
  EXPECT_EQ(flags_->call(0).args[1], 0u);
  EXPECT_EQ(drop_->call(0).ecx, kObj);
  EXPECT_EQ(drop_->call(0).args[0], kItem);
  EXPECT_EQ(drop_->call(0).args[1], 0u);
  EXPECT_EQ(mode_->call(0).ecx, kItem);
  EXPECT_EQ(mode_->call(0).args[0], 1u);
  EXPECT_EQ(ld8(kItem + 16), 0x13);
  EXPECT_EQ(ld32(kObj + 1032), 0u);
  // 0x4 plus the no-item bit 0x1; the take-over bit remains.
  EXPECT_EQ(ld32(kObj + 1100), 0x5u);

  // The item pointer is now 0, so the second call must make no calls even though the take-over bit
  // is still set.
  clear_calls();
  EXPECT_EQ(call_this(SequenceObject_ReleaseItem, kObj), 0);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(SequenceReleaseTest, StopUncountsOnceAndHandsTheCameraBack) {
  st32(guest_data::SequenceObjectActiveCount, 2);
  // 0x10000002 combines the counted bit with the counter-raised bit 28; the stop lowers the
  // counter only when both are present.
  st32(kObj + 1100, 0x10000002);
  st32(kObj + 1280, kEntry);
  st32(kObj + 1028, 0x77);
  st32(guest_data::CameraOwnerPtr, kOwner);
  st32(kOwner + 1208, kCamera);
  st32(kCamera + 904, 0x80001);
  auto& linked = fake(guest_addr::Camera_SwitchToLinked, "Linked").pops(4).returns(1);
  EXPECT_EQ(call_this(SequenceObject_Stop, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // Without the take-over bit, the screen and sound queue fakes must not appear between Detach and
  // Slot26.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "Detach", "Slot26", "Mode", "Linked"}));
  EXPECT_EQ(detach_->call(0).ecx, kRequester);
  EXPECT_EQ(ld32(kObj + 1280), 0u);
  EXPECT_EQ(ld32(kObj + 1028), 0u);
  EXPECT_EQ(ld32(guest_data::SequenceObjectActiveCount), 1u);
  // Bit 28 is gone, while the counted bit 0x2 stays and releasing the item adds 0x1. This fails if
  // the stop writes back flags read before the release.
  EXPECT_EQ(ld32(kObj + 1100), 0x3u);
  // Only bit 19 is removed from 0x80001; the unrelated low bit must survive.
  EXPECT_EQ(ld32(kCamera + 904), 0x1u);
  EXPECT_EQ(linked.call(0).ecx, kCamera);
  EXPECT_EQ(linked.call(0).args[0], 0u);

  clear_calls();
  // A second stop still answers 2 in EAX, but the taken entry, item, counter bit and camera bit
  // have been used up, so it changes nothing.
  EXPECT_EQ(call_this(SequenceObject_Stop, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld32(guest_data::SequenceObjectActiveCount), 1u);
}

TEST_F(SequenceReleaseTest, OnEntryReleasesThePartnerOrEndsATypeEightCamera) {
  auto& partner = fake(guest_addr::SequenceObject_ReleasePartnerItem, "Partner");
  auto& leave = fake(guest_addr::CameraType8_Release, "Leave");
  st32(guest_data::CameraOwnerPtr, kOwner);
  st32(kOwner + 1208, kCamera);
  st32(kCamera + 988, 8);
  // kEntry is the taken entry and stays so throughout, because the faked partner release does not
  // clear the field.
  st32(kObj + 1280, kEntry);
  EXPECT_EQ(call_this(SequenceObject_OnEntry, kObj, 0u, kEntry), 8);
  EXPECT_EQ(partner.count(), 1u);
  EXPECT_EQ(leave.count(), 0u);

  constexpr uint32_t kOther = 0x570000;
  // An entry of kind 1 that is not the taken one leads to the camera branch.
  st8(kOther + 12, 1);
  EXPECT_EQ(call_this(SequenceObject_OnEntry, kObj, 0u, kOther), 8);
  EXPECT_EQ(leave.count(), 0u);  // no camera started for the object
  // Bit 29 marks a camera as started for the object; with it set, the same entry now ends the
  // camera.
  st32(kObj + 1100, 0x20000000);
  EXPECT_EQ(call_this(SequenceObject_OnEntry, kObj, 0u, kOther), 8);
  ASSERT_EQ(leave.count(), 1u);
  EXPECT_EQ(leave.call(0).ecx, kCamera);
  // With a current camera of another type the same entry must be ignored, so the count stays at 1.
  st32(kCamera + 988, 7);
  EXPECT_EQ(call_this(SequenceObject_OnEntry, kObj, 0u, kOther), 8);
  EXPECT_EQ(leave.count(), 1u);
  // A null entry pops its 8 bytes of arguments and touches neither fake.
  EXPECT_EQ(call_this(SequenceObject_OnEntry, kObj, 0u, 0u), 8);
  EXPECT_EQ(partner.count(), 1u);
}

TEST_F(SequenceReleaseTest, OnePointRecordAtATime) {
  auto& add = fake(guest_addr::AssetManager_AddPointMarker, "Add").pops(16).returns(0x580000);
  auto& remove = fake(guest_addr::ListNode_RemoveAndFree, "Remove").pops(4);
  EXPECT_EQ(call_this(SequenceObject_AddPointRecord, kObj, 1u, 2u, 3u, 4u), 16);
  EXPECT_EQ(c.g_eax, 0x580000u);
  EXPECT_EQ(add.call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(add.call(0).args[3], 4u);
  // The second set of coordinates is dropped, and EAX still gives the first record.
  EXPECT_EQ(call_this(SequenceObject_AddPointRecord, kObj, 5u, 6u, 7u, 8u), 16);
  EXPECT_EQ(c.g_eax, 0x580000u);
  EXPECT_EQ(add.count(), 1u);
  EXPECT_EQ(call_this(SequenceObject_RemovePointRecord, kObj), 0);
  EXPECT_EQ(remove.call(0).args[0], 0x580000u);
  EXPECT_EQ(ld32(kObj + 1428), 0u);
  // With the field already 0 there is nothing to free, so the removal count stays at 1.
  EXPECT_EQ(call_this(SequenceObject_RemovePointRecord, kObj), 0);
  EXPECT_EQ(remove.count(), 1u);
  // A failed creation leaves the field at 0, so each of the next two calls asks again: 1 + 2 = 3
  // calls in total.
  add.returns(0);
  EXPECT_EQ(call_this(SequenceObject_AddPointRecord, kObj, 1u, 2u, 3u, 4u), 16);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_this(SequenceObject_AddPointRecord, kObj, 1u, 2u, 3u, 4u), 16);
  EXPECT_EQ(add.count(), 3u);  // tried again
}

TEST_F(SequenceReleaseTest, PlacementFromTheItemOrItsLocator) {
  constexpr uint32_t kPos = 0x590000, kAngles = 0x590010, kRecord = 0x5A0000;
  // Position starts at item +200 and rotation at +216. Consecutive numbers make a shifted or
  // swapped copy show up at once.
  put_words(kItem + 200, {1, 2, 3, 4, 5, 6, 7, 8});
  auto& angles = fake(guest_addr::Transform_GetAngles, "Angles").pops(8).does([this](GuestContext&, const FakeCall& k) {
    rotation_seen_ = {ld32(k.ecx), ld32(k.ecx + 4), ld32(k.ecx + 8), ld32(k.ecx + 12)};
  });
  // 0x100 has a low byte of 0, so the item's own placement is used although the argument is not
  // zero.
  EXPECT_EQ(call_std(ModelItem_GetPlacement, kItem, kPos, kAngles, 0x100u), 16);
  EXPECT_EQ((std::vector<uint32_t>{ld32(kPos), ld32(kPos + 4), ld32(kPos + 8), ld32(kPos + 12)}),
            (std::vector<uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(rotation_seen_, (std::vector<uint32_t>{5, 6, 7, 8}));
  EXPECT_EQ(angles.call(0).args[0], kAngles);
  EXPECT_EQ(angles.call(0).args[1], 4u);

  auto& find = fake(guest_addr::AnimatedModel_FindRecord72, "Find72").pops(8).returns(kRecord);
  // Words 11 to 14 land at record +24 and 15 to 18 at +40, matching the locator's position and
  // rotation.
  put_words(kRecord + 24, {11, 12, 13, 14, 15, 16, 17, 18});
  EXPECT_EQ(call_std(ModelItem_GetPlacement, kItem, kPos, kAngles, 1u), 16);
  EXPECT_EQ(find.call(0).ecx, kItem);
  EXPECT_EQ(find.call(0).args[0], 0x0E000000u);
  EXPECT_EQ(find.call(0).args[1], 0x20u);
  // Checking the fourth word shows that all 16 bytes of the position are copied, not just x, y and
  // z.
  EXPECT_EQ(ld32(kPos + 12), 14u);
  EXPECT_EQ(rotation_seen_, (std::vector<uint32_t>{15, 16, 17, 18}));

  find.returns(0);
  // The marker must survive when no locator record is found, and the angles count stays at 2, one
  // for each earlier call.
  st32(kPos, 0xAA);
  EXPECT_EQ(call_std(ModelItem_GetPlacement, kItem, kPos, kAngles, 1u), 16);
  EXPECT_EQ(ld32(kPos), 0xAAu);
  EXPECT_EQ(angles.count(), 2u);
}

}  // namespace sequence_release_test
