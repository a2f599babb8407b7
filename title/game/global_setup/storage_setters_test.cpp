/*
 * Checks the options screen's build step, the storage flow's start, reset and state 20 methods,
 * the two request starters and the two vibration setters. The routines run on hand-laid guest
 * memory with their guest calls faked, and the tests compare the stored fields, the recorded
 * arguments and the bytes of arguments removed. Fields are often given a wrong value first, so
 * that a store that fails to happen shows up.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/global_setup/object_tree.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"

namespace storage_setters_test {

constexpr uint32_t kFlow = 0x500000;
constexpr uint32_t kSave = 0x600000;  // the front-end save object (138,040 bytes and more)
constexpr uint32_t kPads = 0x520000;
constexpr uint32_t kVtable = 0x530000;
// Made-up code addresses for the vtable's methods, 16 bytes apart: slot 3, which starts a request,
// is at 0x630030.
constexpr uint32_t kSlots = 0x630000;
constexpr uint32_t kRequest = 0x540000;

class StorageSettersTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::FrontEndSaveInstance, kSave);
    for (uint32_t n = 0; n < 8; ++n) st32(kVtable + 4 * n, kSlots + 16 * n);
  }
};

TEST_F(StorageSettersTest, OptionsScreenBuildStoresTheScreenAndThePanel) {
  constexpr uint32_t kScreen = 0x550000;
  // The second pass makes the allocation fail. The panel pointer must then become 0 in place of
  // the old 0x1234, and no constructor may run on it.
  for (uint32_t block : {0x560000u, 0u}) {
    clear_calls();
    fake(guest_addr::MenuHolder_Instantiate, "Instantiate").returns(kScreen);
    fake(guest_addr::MemAlloc, "MemAlloc").returns(block);
    fake(guest_addr::ScreenObject_ctor, "ScreenCtor");
    auto& init = fake(guest_addr::Init364Block, "Init364");
    // Bit 8 marks a task made by a holder. The build clears that bit alone, so 0x0E becomes 0x06.
    st32(kScreen + TaskNode::kFlags, 0x0E);
    st32(guest_data::OptionsPanelInstance, 0x1234);
    // The head of the exception frame chain must be the same afterwards, whether or not the panel
    // was allocated.
    uint32_t fs = ld32(c.g_fs_base);
    EXPECT_EQ(call_std(OptionsScreen_Build), 0);
    EXPECT_EQ(ld32(c.g_fs_base), fs);
    EXPECT_EQ(ld32(guest_data::OptionsMenuScreen), kScreen);
    EXPECT_EQ(ld32(kScreen + TaskNode::kFlags), 0x06u);
    EXPECT_EQ(ld32(guest_data::OptionsPanelInstance), block);
    if (block != 0) {
      EXPECT_EQ(ld32(block), guest_data::OptionsPanel_vtable);
      EXPECT_EQ(init.calls()[0].ecx, block);
      EXPECT_EQ(ld32(block + 436), 0u);
    }
  }
}

TEST_F(StorageSettersTest, StorageFlowStartAndReset) {
  auto& release = fake(guest_addr::FrontEndSave_ReleasePanelHold, "ReleasePanel");
  for (uint32_t mode : {0u, 1u}) {
    // Word +16 is the save mode. Only 0 drops the selected slot; with 1 the selection of 2
    // survives the start.
    st32(kFlow + 16, mode);
    st8(kSave + 137916, 9);
    st32(kSave + 137912, 2);
    EXPECT_EQ(call_this(StorageFlow_Start, kFlow), 0);
    EXPECT_EQ(ld32(kFlow + 4), 1u);
    EXPECT_EQ(ld8(kSave + 137916), 0u);
    EXPECT_EQ(ld32(kSave + 137912), mode == 0 ? 0xFFFFFFFFu : 2u);
  }
  EXPECT_EQ(release.calls()[0].ecx, kSave);
  auto& restart = fake(guest_addr::FrontEndSave_EndTask, "Restart").pops(4);
  EXPECT_EQ(call_this(StorageFlow_Reset, kFlow, 7u), 4);
  EXPECT_EQ(restart.calls()[0].args[0], 7u);
  // The reset jumps to its target instead of calling it, so the target sees the test's own return
  // address and the original argument, and removes that argument itself.
  EXPECT_EQ(restart.calls()[0].ret, kTestReturn);
  for (uint32_t off : {8u, 16u, 20u}) EXPECT_EQ(ld32(kFlow + off), 0xFFFFFFFFu);
  map(guest_addr::FrontEndSave_EndTask, nullptr);  // nothing there: still removes 4
  EXPECT_EQ(call_this(StorageFlow_Reset, kFlow, 7u), 4);
}

TEST_F(StorageSettersTest, State20BuildsTheSavingRequestOnly) {
  auto& build = fake(guest_addr::DrawSavingIcon, "BuildRequest");
  for (uint32_t state : {19u, 20u}) {
    st32(kFlow + 4, state);
    // A leftover value in EAX shows that 0 is returned in both states, even when nothing is drawn.
    c.g_eax = 0xDEAD;
    EXPECT_EQ(call_this(StorageFlow_HandleState20, kFlow, 0x44u), 4);
    EXPECT_EQ(c.g_eax, 0u);
  }
  ASSERT_EQ(build.calls().size(), 1u);
  EXPECT_EQ(std::vector<uint32_t>(build.calls()[0].args, build.calls()[0].args + 3),
            (std::vector<uint32_t>{0x44, 50, 20}));
}

TEST_F(StorageSettersTest, RequestsStartAndBecomeTheRunningOne) {
  put_object(kRequest, kVtable);
  auto& start = fake(kSlots + 16 * 3, "Start");
  // The request flag is added to the bits already set: 0x6 becomes 0x4006.
  st32(kSave + 60, 0x6);
  EXPECT_EQ(call_this(FrontEndSave_StartRequest, kSave, kRequest), 4);
  EXPECT_EQ(start.calls()[0].ecx, kRequest);
  EXPECT_EQ(ld32(kSave + 138028), kRequest);
  // A null request is not started, but it still sets the flag and replaces the running request
  // with 0.
  EXPECT_EQ(call_this(FrontEndSave_StartRequest, kSave, 0u), 4);
  EXPECT_EQ(ld32(kSave + 138028), 0u);
  EXPECT_EQ(ld32(kSave + 60), 0x4006u);
  EXPECT_EQ(start.calls().size(), 1u);

  put_object(guest_data::StaticStorageRequest, kVtable);
  st32(kSave + 60, 0);
  // The second argument goes to +16 and the third to +12. One of the first two must be 0, or the
  // routine stops the title.
  EXPECT_EQ(call_std(FrontEndSave_StartStaticRequest, 1u, 0u, 3u), 0);  // the caller removes them
  EXPECT_EQ(ld32(guest_data::StaticStorageRequest + 8), 1u);
  EXPECT_EQ(ld32(guest_data::StaticStorageRequest + 16), 0u);
  EXPECT_EQ(ld32(guest_data::StaticStorageRequest + 12), 3u);
  EXPECT_EQ(start.calls()[1].ecx, guest_data::StaticStorageRequest);
  EXPECT_EQ(ld32(kSave + 138028), guest_data::StaticStorageRequest);
  EXPECT_EQ(ld32(kSave + 60), 0x4000u);
}

TEST_F(StorageSettersTest, VibrationSettersStopTheRumbleOfADisabledPort) {
  auto& stop = fake(guest_addr::PadManager_StopRumble, "StopRumble").pops(4);
  EXPECT_EQ(call_this(PadManager_SetVibration, kPads, 1u, 0x100u), 8);  // only the low byte
  EXPECT_EQ(ld8(kPads + 2924 + 1), 0u);
  ASSERT_EQ(stop.calls().size(), 1u);
  EXPECT_EQ(stop.calls()[0].args[0], 1u);
  EXPECT_EQ(call_this(PadManager_SetVibration, kPads, 3u, 1u), 8);
  EXPECT_EQ(ld8(kPads + 2924 + 3), 1u);
  // Switching a port on must not stop its rumble, so the count stays at 1.
  EXPECT_EQ(stop.calls().size(), 1u);

  st32(guest_data::PadManagerObject, kPads);
  st32(guest_data::ActivePadIndex, 2);
  // Any nonzero choice is stored as 1, so 5 must not reach the pad's byte unchanged.
  st32(guest_data::OptionsBlock + 28, 5);
  EXPECT_EQ(call_this(OptionsBlock_ApplyVibration, guest_data::OptionsBlock), 0);
  EXPECT_EQ(ld8(kPads + 2924 + 2), 1u);
  st32(guest_data::OptionsBlock + 28, 0);
  call_this(OptionsBlock_ApplyVibration, guest_data::OptionsBlock);
  EXPECT_EQ(ld8(kPads + 2924 + 2), 0u);
  EXPECT_EQ(stop.calls().back().args[0], 2u);
  EXPECT_EQ(stop.calls().back().ecx, kPads);
}

}  // namespace storage_setters_test
