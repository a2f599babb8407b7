/*
 * Runs Character D's object functions on guest memory, with engine callees replaced by fakes that
 * record ECX, arguments and call order. Checks look at registers, at memory words and at the
 * shared call log, which shows the order across different fakes. The value returned by call_this
 * or call_std is the number of stack bytes the function removed, so it checks the calling
 * convention too. Field offsets are mostly written as plain numbers, so a shifted layout constant
 * makes a test fail. The release tests share a fixture that supplies an overlay with a small
 * vtable.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_d/character_d.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"

namespace character_d_object_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kOverlay = 0x520000;
constexpr uint32_t kOverlayVtable = 0x521000;
constexpr uint32_t kFn = 0x600000;

class CharacterDObjectTest : public GuestTest {};

TEST_F(CharacterDObjectTest, ConstructEmptiesTheSoundListsAndExpiresTheTimer) {
  // A non-zero pattern shows which words the constructor writes and which it leaves alone.
  guest_fill32(kChar, 0xA5A5A5A5u, CharacterD::kSize / 4);
  stf32(guest_data::GameClock, 12.5f);
  auto& base = fake(guest_addr::Character_Construct, "Character_Construct");
  EXPECT_EQ(call_this(CharacterD_Construct, kChar), 0);
  EXPECT_EQ(c.g_eax, kChar);
  EXPECT_EQ(base.calls().size(), 1u);
  EXPECT_EQ(base.call(0).ecx, kChar);
  EXPECT_EQ(ld32(kChar), guest_data::CharacterD_vtable);
  // Twelve words, 4916 to 4960, are the six 8-byte lists.
  for (uint32_t off = 4916; off < 4964; off += 4) EXPECT_EQ(ld32(kChar + off), 0u) << off;
  EXPECT_EQ(ld32(kChar + 4964), 0xA5A5A5A5u);  // the next field is left alone
  EXPECT_EQ(ld32(kChar + 5000), 0u);
  // The timer is the pair at 5000 and 5004: nothing remaining, and the clock value set above.
  EXPECT_EQ(ldf32(kChar + 5004), 12.5f);
}

TEST_F(CharacterDObjectTest, CreateAllocatesAndConstructsOrAnswersZero) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kChar);
  uint32_t handler = 0;
  fake(guest_addr::Character_Construct, "Character_Construct").does([&](GuestContext& g, const FakeCall&) {
    // Read while the constructor runs, the only time the record is linked: the word at FS:0 points
    // to the newest record, whose handler is at +4.
    handler = ld32(ld32(g.g_fs_base) + 4);
  });
  uint32_t fs0 = ld32(c.g_fs_base);
  // Going through the forwarder covers it and CharacterD_Create in one call.
  EXPECT_EQ(call_std(CharacterD_ForwardCreate), 0);
  EXPECT_EQ(c.g_eax, kChar);
  EXPECT_EQ(alloc.call(0).args[0], 5012u);
  EXPECT_EQ(alloc.call(0).args[1], 0u);
  EXPECT_EQ(handler, guest_addr::CharacterD_Create_Unwind);
  // The head of the handler chain must be back to its earlier value, or the chain would point into
  // a dead frame.
  EXPECT_EQ(ld32(c.g_fs_base), fs0);
  EXPECT_EQ(ld32(kChar), guest_data::CharacterD_vtable);

  // From here the allocator fails. The mark cuts off the log of the first half, and a lone
  // MemAlloc proves that the constructor was not entered.
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  size_t mark = call_log().size();
  EXPECT_EQ(call_std(CharacterD_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(std::vector<std::string>(call_log().begin() + mark, call_log().end()),
            (std::vector<std::string>{"MemAlloc"}));
}

TEST_F(CharacterDObjectTest, DeletingDestructStopsTheListsInReverseThenTheBase) {
  std::vector<uint32_t> lists;
  // The callee removes its one stack argument, hence 4 bytes.
  fake(guest_addr::SoundList_Stop, "SoundList_Stop").pops(4).does([&](GuestContext&, const FakeCall& k) {
    // Stored as offsets from the object, so the order can be compared with plain numbers.
    lists.push_back(k.ecx - kChar);
    EXPECT_EQ(k.args[0], 0u);
  });
  fake(guest_addr::Character_Destruct, "Character_Destruct");
  expect_deleting_dtor(CharacterD_DeletingDestruct, guest_addr::MemFree, kChar, [&](uint32_t self, uint32_t) {
    EXPECT_EQ(ld32(self), guest_data::CharacterD_vtable);
  });
  // The helper may run the destructor more than once, so only the first six stops are compared;
  // the assert keeps lists.begin() + 6 within the vector.
  ASSERT_GE(lists.size(), 6u);
  EXPECT_EQ(std::vector<uint32_t>(lists.begin(), lists.begin() + 6),
            (std::vector<uint32_t>{4956, 4948, 4940, 4932, 4924, 4916}));
}

TEST_F(CharacterDObjectTest, TypeDescriptorAndBit11) {
  EXPECT_EQ(call_this(CharacterD_GetTypeDescriptor, kChar), 0);
  EXPECT_EQ(c.g_eax, guest_data::CharacterD_TypeDescriptor);
  struct Case {
    uint32_t value;
    uint8_t al;
  };
  // 0x7FF sets all the bits below bit 11 and 0x1000 only the one above, so a mask that is off by
  // one fails.
  for (Case k : {Case{0x800, 1}, Case{0x7FF, 0}, Case{0x1000, 0}, Case{0xFFFFFFFFu, 1}}) {
    EXPECT_EQ(call_this(CharacterD_TestBit11, kChar, k.value), 4);
    EXPECT_EQ(c.al(), k.al) << k.value;
  }
}

TEST_F(CharacterDObjectTest, ForwardSetStateToggleFlag8KeepsArguments) {
  auto& target = fake(guest_addr::Character_SetStateToggleFlag8, "Toggle").pops(8);
  EXPECT_EQ(call_this(CharacterD_ForwardSetStateToggleFlag8, kChar, 1u, 22u), 8);
  ASSERT_EQ(target.calls().size(), 1u);
  EXPECT_EQ(target.call(0).ecx, kChar);
  EXPECT_EQ(target.call(0).args[0], 1u);
  EXPECT_EQ(target.call(0).args[1], 22u);
  map(guest_addr::Character_SetStateToggleFlag8, nullptr);  // nothing there: still removes 8
  EXPECT_EQ(call_this(CharacterD_ForwardSetStateToggleFlag8, kChar, 1u, 22u), 8);
}

class CharacterDReleaseTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    fake(guest_addr::Character_ReleaseResources, "ReleaseResources").returns(2);
    fake(guest_addr::RegisteredObject_RequestDestroy, "RequestDestroy");
    put_object(kOverlay, kOverlayVtable);
    // Slots 5 and 28 are Close and Delete, at byte offsets 20 and 112 in the vtable.
    st32(kOverlayVtable + 4 * 5, kFn + 0x10);
    st32(kOverlayVtable + 4 * 28, kFn + 0x20);
    close_ = &fake(kFn + 0x10, "Close");
    // Delete takes one stack argument and removes it; Close takes none.
    delete_ = &fake(kFn + 0x20, "Delete").pops(4);
  }
  FakeGuestFunction* close_ = nullptr;
  FakeGuestFunction* delete_ = nullptr;
};

TEST_F(CharacterDReleaseTest, ReleasesTheHeldObjectTheGlobalsAndTheOverlay) {
  // Just an address: it is only handed to the faked RequestDestroy, so nothing needs to be there.
  st32(guest_data::CurrentThirteenModeObject, 0x530000);
  st32(guest_data::ActiveCharacter, kChar);
  st32(guest_data::ActiveCharacterSceneObject, 0x510000);
  st32(kChar + 3336, kOverlay);
  EXPECT_EQ(call_this(CharacterD_Release, kChar), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"ReleaseResources", "RequestDestroy", "Close", "Delete"}));
  EXPECT_EQ(ld32(guest_data::CurrentThirteenModeObject), 0u);
  EXPECT_EQ(ld32(guest_data::ActiveCharacter), 0u);
  EXPECT_EQ(ld32(guest_data::ActiveCharacterSceneObject), 0u);
  EXPECT_EQ(ld32(kChar + 3336), 0u);
  EXPECT_EQ(delete_->call(0).ecx, kOverlay);
  EXPECT_EQ(delete_->call(0).args[0], 1u);
}

TEST_F(CharacterDReleaseTest, OverlayCloseDependsOnItsWords) {
  struct Case {
    uint32_t w88, w92;
    std::vector<std::string> log;
  };
  // Only 4 together with a non-zero second word leaves out Close; Delete appears in all three
  // cases.
  for (const Case& k : {Case{4, 1, {"ReleaseResources", "Delete"}},
                        Case{4, 0, {"ReleaseResources", "Close", "Delete"}},
                        Case{3, 1, {"ReleaseResources", "Close", "Delete"}}}) {
    size_t mark = call_log().size();
    // Set again for each case, because Release clears the field.
    st32(kChar + 3336, kOverlay);
    st32(kOverlay + 88, k.w88);
    st32(kOverlay + 92, k.w92);
    call_this(CharacterD_Release, kChar);
    EXPECT_EQ(std::vector<std::string>(call_log().begin() + mark, call_log().end()), k.log) << k.w88 << "," << k.w92;
  }
}

TEST_F(CharacterDReleaseTest, OverlayThatClosesItselfIsNotDeletedAgain) {
  st32(kChar + 3336, kOverlay);
  // Stands for an overlay that detaches itself while closing. Release reads the field again, finds
  // 0 and leaves out Delete.
  close_->does([](GuestContext&, const FakeCall&) { st32(kChar + 3336, 0); });
  call_this(CharacterD_Release, kChar);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"ReleaseResources", "Close"}));
}

TEST_F(CharacterDReleaseTest, NothingHeldOnlyReleasesResources) {
  // With no held object and no overlay both branches are skipped, yet the result is still 2.
  EXPECT_EQ(call_this(CharacterD_Release, kChar), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"ReleaseResources"}));
}

}  // namespace character_d_object_test
