#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_a/character_a.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"

namespace setup_release_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kSubVtable = 0x520000;
constexpr uint32_t kSubSlot8 = 0x521000;
constexpr uint32_t kOverlay = 0x530000;
constexpr uint32_t kOverlayVtable = 0x531000;
constexpr uint32_t kOverlaySlot5 = 0x532000;
constexpr uint32_t kOverlaySlot28 = 0x533000;
constexpr uint32_t kThirteen = 0x540000;
constexpr uint32_t kCompanion = 0x550000;

class SetupReleaseTest : public GuestTest {};

TEST_F(SetupReleaseTest, SetupDefaultResetsControlsAroundTheSetup) {
  FakeGuestFunction& init = fake(guest_addr::Character_InitControls, "InitControls").returns(2);
  FakeGuestFunction& setup = fake(guest_addr::CharacterA_Setup, "Setup").pops(4).returns(2);
  EXPECT_EQ(call_this(CharacterA_SetupDefault, kChar), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"InitControls", "Setup", "InitControls"}));
  EXPECT_EQ(setup.call(0).ecx, kChar);
  EXPECT_EQ(setup.call(0).args[0], 0x0300001Au);
  EXPECT_EQ(init.call(1).ecx, kChar);
}

class ReleaseTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kSubVtable + 4 * 8, kSubSlot8);
    for (uint32_t sub : {5104u, 5160u, 5216u, 5272u}) put_object(kChar + sub, kSubVtable);
    st32(kOverlayVtable + 4 * 5, kOverlaySlot5);
    st32(kOverlayVtable + 4 * 28, kOverlaySlot28);
    put_object(kOverlay, kOverlayVtable);
    fake(guest_addr::Character_ReleaseResources, "ReleaseResources").returns(2);
    destroy_ = &fake(guest_addr::RegisteredObject_RequestDestroy, "RequestDestroy");
    find_ = &fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(0);
    fake(guest_addr::CharacterA_CreateSlotItems, "CreateSlotItems");
    slot8_ = &fake(kSubSlot8, "mode8");
    owned_ = &fake(guest_addr::CharacterA_UpdateRadarOverlay, "OwnedObjects").pops(8);
    active_ = &fake(guest_addr::SoundList_IsAnyActive, "IsAnyActive").returns(1);
    stop_ = &fake(guest_addr::Sound_StopList, "StopList");
    slot5_ = &fake(kOverlaySlot5, "overlay5");
    slot28_ = &fake(kOverlaySlot28, "overlay28").pops(4);
    st32(guest_data::ActiveCharacter, kChar);
    st32(guest_data::ActiveCharacterSceneObject, kChar + 0x100);
  }
  FakeGuestFunction* destroy_ = nullptr;
  FakeGuestFunction* find_ = nullptr;
  FakeGuestFunction* slot8_ = nullptr;
  FakeGuestFunction* owned_ = nullptr;
  FakeGuestFunction* active_ = nullptr;
  FakeGuestFunction* stop_ = nullptr;
  FakeGuestFunction* slot5_ = nullptr;
  FakeGuestFunction* slot28_ = nullptr;
};

TEST_F(ReleaseTest, ReleasesEverythingInOrder) {
  st32(guest_data::CurrentThirteenModeObject, kThirteen);
  st32(kChar + 3336, kOverlay);
  st32(kChar + 5048, 0x66);
  find_->returns(kCompanion);
  EXPECT_EQ(call_this(CharacterA_Release, kChar), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"ReleaseResources", "RequestDestroy", "overlay5",
                                      "overlay28", "Find", "CreateSlotItems", "mode8", "mode8",
                                      "mode8", "mode8", "OwnedObjects", "IsAnyActive", "StopList",
                                      "IsAnyActive", "StopList"}));
  EXPECT_EQ(destroy_->call(0).ecx, kThirteen);
  EXPECT_EQ(ld32(guest_data::CurrentThirteenModeObject), 0u);
  EXPECT_EQ(ld32(guest_data::ActiveCharacter), 0u);
  EXPECT_EQ(ld32(guest_data::ActiveCharacterSceneObject), 0u);
  EXPECT_EQ(slot28_->call(0).args[0], 1u);
  EXPECT_EQ(ld32(kChar + 3336), 0u);
  EXPECT_EQ(find_->call(0).args[0], 0x66u);
  EXPECT_EQ(ld32(kCompanion + 552), 0x20u);
  EXPECT_EQ(ld32(kChar + 5048), 0u);
  const uint32_t subs[] = {5104, 5160, 5216, 5272};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(slot8_->call(i).ecx, kChar + subs[i]);
  EXPECT_EQ(owned_->call(0).args[0], 0xFFFFFFFFu);
  EXPECT_EQ(owned_->call(0).args[1], 0u);
  EXPECT_EQ(active_->call(0).ecx, kChar + 4968);
  EXPECT_EQ(active_->call(1).ecx, kChar + 4952);
  EXPECT_EQ(stop_->call(1).ecx, kChar + 4952);
}

TEST_F(ReleaseTest, KeptOverlaySkipsItsHideAndQuietListsAreNotStopped) {
  st32(kChar + 3336, kOverlay);
  st32(kOverlay + 88, 4);
  st32(kOverlay + 92, 1);
  st32(kChar + 5048, 0x66);
  active_->returns(0);
  EXPECT_EQ(call_this(CharacterA_Release, kChar), 0);
  EXPECT_EQ(slot5_->count(), 0u);
  EXPECT_EQ(slot28_->count(), 1u);
  EXPECT_EQ(destroy_->count(), 0u);
  EXPECT_EQ(stop_->count(), 0u);
  EXPECT_EQ(ld32(kChar + 5048), 0x66u);  // nothing found: the ID stays
  EXPECT_EQ(ld32(guest_data::ActiveCharacter), 0u);
}

}  // namespace setup_release_test
