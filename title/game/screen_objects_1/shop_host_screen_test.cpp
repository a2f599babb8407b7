/*
 * These tests run the shop host screen's guest functions, and a few small neighbours, against a
 * block of guest memory at kHost. The functions they call are replaced by fakes that record
 * arguments and order. Each test presets fields of the screen or global words, makes the call,
 * then reads back memory, the recorded calls and the value left in EAX. The number that call_this
 * returns is the count of argument bytes the function removed from the stack. Refresh, Close and
 * Leave share the fields from +396 to +416, so the tests seed those by offset.
 */
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"

namespace shop_host_screen_test {

constexpr uint32_t kHost = 0x560000;
constexpr uint32_t kDisplay = 0x561000;
constexpr uint32_t kChar = 0x562000;
constexpr uint32_t kCharVt = 0x563000;
constexpr uint32_t kEnterSlot = 0x564000;
constexpr uint32_t kLeaveSlot = 0x564100;
constexpr uint32_t kEntry = 0x565000;
constexpr uint32_t kCur = 0x566000;
constexpr uint32_t kFound = 0x567000;

// Fixture with a character whose vtable has only the two shop slots filled, and fakes for the
// calls shared by several tests. The fakes kept in members are the ones whose arguments or counts
// the tests look at.
class ShopHostScreenTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::GameStateInGameScreen, kDisplay);
    // Slots 126 and 127 are four-byte entries, so they lie at +504 and +508 of the vtable.
    // Entering the shop goes through the first and leaving through the second.
    st32(kCharVt + 4 * 126, kEnterSlot);
    st32(kCharVt + 4 * 127, kLeaveSlot);
    put_object(kChar, kCharVt);
    // Each pops value is the argument bytes that the callee itself removes. It has to match the
    // calling code, or the guest stack pointer would be off after the call.
    fake(kEnterSlot, "CharEnter").pops(4);
    fake(kLeaveSlot, "CharLeave").pops(4);
    flag_ = &fake(guest_addr::Character_SetFlag1356Bit5, "CharFlag").pops(4);
    op1_ = &fake(guest_addr::ScreenGroup_ApplyOp1, "Op1").pops(4);
    timed_ = &fake(guest_addr::ScreenGroup_ApplyTimed, "Timed").pops(8);
    fake(guest_addr::ScreenItemB_SelectTrack, "PlayAll").pops(4);
    fake(guest_addr::ScreenItemB_PlayElements, "StartAll").pops(8);
    // An arbitrary mask that is easy to recognise when CloseLeavesAndRestores finds it in the
    // stored word.
    fake(guest_addr::ShopOffer_ComputeMask, "Mask").returns(0x77);
    set_word_ = &fake(guest_addr::SmallObject_SetRecordWord0, "SetWord").pops(4);
  }
  FakeGuestFunction* flag_ = nullptr;
  FakeGuestFunction* op1_ = nullptr;
  FakeGuestFunction* timed_ = nullptr;
  FakeGuestFunction* set_word_ = nullptr;
};

TEST_F(ShopHostScreenTest, OpenStepAndOpenWithFlag) {
  auto& attach = fake(guest_addr::ScreenObject_Attach, "Attach").pops(4);
  // The argument's low byte is 1, and the byte at +401 must read 1 afterwards. Attach receives its
  // own argument, 0, and not this one.
  EXPECT_EQ(call_this(ShopHostScreen_OpenWithFlag, kHost, 0x101u), 4);
  EXPECT_EQ(ld8(kHost + 401), 1u);
  EXPECT_EQ(attach.call(0).ecx, kHost);
  EXPECT_EQ(attach.call(0).args[0], 0u);
  map(guest_addr::ScreenObject_Attach, nullptr);  // nothing there: still removes 4
  EXPECT_EQ(call_this(ShopHostScreen_OpenWithFlag, kHost, 0x101u), 4);
  fake(guest_addr::ScreenItemB_Activate, "BaseOpen").returns(3);
  // The pending byte is set beforehand to show that Open resets the switch index and record to -1
  // but leaves this byte alone.
  st8(kHost + 402, 1);
  EXPECT_EQ(call_this(ShopHostScreen_Open, kHost), 0);
  EXPECT_EQ(ld32(kHost + 404), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kHost + 408), 0xFFFFFFFFu);
  EXPECT_EQ(ld8(kHost + 402), 1u);
  fake(guest_addr::ScreenItemB_Step, "BaseStep").returns(0x52);
  // One step adds one to the idle counter, so 41 becomes 42.
  st32(kHost + 412, 41);
  EXPECT_EQ(call_this(ShopHostScreen_Step, kHost), 0);
  EXPECT_EQ(ld32(kHost + 412), 42u);
  EXPECT_EQ(c.g_eax, 0x52u);  // the base step's answer is the step's answer
}

TEST_F(ShopHostScreenTest, RefreshEntersTheShop) {
  fake(guest_addr::ScreenItemB_EnsureDrawTarget, "BaseRefresh").returns(0x31);
  st32(guest_data::ActiveCharacter, kChar);
  // The progress word 5 is what Refresh must save at +396, from where Close later puts it back.
  st32(guest_data::GameProgressRecord, 5);
  // Nonzero values in the idle counter and in the byte at +416 make it visible that entering
  // clears both.
  put_words(kHost + 412, {9, 0xFF});
  st8(kHost + 402, 1);
  EXPECT_EQ(call_this(ShopHostScreen_Refresh, kHost), 0);
  EXPECT_EQ(c.g_eax, 0x31u);
  // The order is part of the contract: the character enters first, then the display calls are
  // made, and the base refresh comes last, so that its 0x31 is still in EAX on return.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"CharEnter", "CharFlag", "Op1", "Timed", "Timed", "PlayAll",
                                                  "StartAll", "BaseRefresh"}));
  EXPECT_EQ(flag_->call(0).args[0], 1u);
  EXPECT_EQ(op1_->call(0).ecx, kDisplay);
  EXPECT_EQ(op1_->call(0).args[0], 0xFFFFFFFFu);
  EXPECT_EQ(timed_->call(0).args[0], 0u);
  EXPECT_EQ(timed_->call(1).args[0], 4u);
  EXPECT_EQ(timed_->call(1).arg_f32(1), -1.0f);
  EXPECT_EQ(ld32(kHost + 396), 5u);
  EXPECT_EQ(ld32(kHost + 412), 0u);
  EXPECT_EQ(ld8(kHost + 416), 0u);
  EXPECT_EQ(ld8(kHost + 400), 1u);
  // Entering also drops a switch that was left pending.
  EXPECT_EQ(ld8(kHost + 402), 0u);
}

TEST_F(ShopHostScreenTest, CloseLeavesAndRestores) {
  fake(guest_addr::ScreenItemB_Release, "BaseClose");
  // With no active character, Close must still restore the progress word, store the mask and clear
  // the entered byte.
  st32(guest_data::ActiveCharacter, 0);
  // The saved word 3 has to replace the current 8 in the progress record.
  st32(kHost + 396, 3);
  st32(guest_data::GameProgressRecord, 8);
  st8(kHost + 400, 1);
  EXPECT_EQ(call_this(ShopHostScreen_Close, kHost), 0);
  EXPECT_EQ(ld32(guest_data::GameProgressRecord), 3u);
  EXPECT_EQ(ld32(guest_data::StoredShopOfferMask), 0x77u);
  EXPECT_EQ(ld8(kHost + 400), 0u);
  EXPECT_EQ(op1_->call(0).args[0], 0u);
  EXPECT_EQ(op1_->call(1).args[0], 4u);
  // No switch was requested in this test, so no small object gets a new record word.
  EXPECT_EQ(set_word_->count(), 0u);
  EXPECT_EQ(call_log().back(), "BaseClose");
}

TEST_F(ShopHostScreenTest, PendingSwitchToAGivenObject) {
  auto& sound = fake(guest_addr::Sound_Start, "Sound");
  auto& state = fake(guest_addr::Character_SetBehaviourState, "State").pops(12);
  st32(guest_data::ActiveCharacter, kChar);
  st8(kHost + 402, 1);
  // Index 3 selects the registry's fourth word, at +12, which is where kEntry is placed below. The
  // same index becomes the progress area index.
  st32(kHost + 404, 3);
  // A record other than -1 is handed to the small object unchanged.
  st32(kHost + 408, 0x4A000010);
  st32(guest_data::SmallObjectRegistry + 12, kEntry);
  EXPECT_EQ(call_this(ShopHostScreen_Leave, kHost), 0);
  EXPECT_EQ(set_word_->call(0).ecx, kEntry);
  EXPECT_EQ(set_word_->call(0).args[0], 0x4A000010u);
  EXPECT_EQ(ld32(guest_data::GameProgressAreaIndex), 3u);
  EXPECT_EQ(sound.call(0).args[0], 0x1AF0001Cu);
  EXPECT_EQ(state.call(0).ecx, kChar);
  EXPECT_EQ(state.call(0).args[0], 0x2Au);
  // The pending byte is cleared once the switch is carried out, so the request is used up.
  EXPECT_EQ(ld8(kHost + 402), 0u);
}

TEST_F(ShopHostScreenTest, PendingSwitchDerivedFromTheCurrentObject) {
  fake(guest_addr::SmallObject_GetRegistered, "Registered").returns(kCur);
  auto& find = fake(guest_addr::FindSmallObjectByNumbers, "FindByKey").pops(12).returns(kFound);
  st32(guest_data::ActiveCharacter, 0);
  st8(kHost + 402, 1);
  // A record of -1 means that the target is derived: the current object's key at +140 is looked up
  // in the registry, and the index at +200 of the object found becomes the area index.
  st32(kHost + 408, 0xFFFFFFFFu);
  st32(kCur + 140, 0x0100005F);
  st32(kFound + 200, 6);
  call_this(ShopHostScreen_Leave, kHost);
  EXPECT_EQ(find.call(0).ecx, guest_data::SmallObjectRegistry);
  EXPECT_EQ(find.call(0).args[0], 0x0100005Fu);
  EXPECT_EQ(find.call(0).args[1], 1u);
  EXPECT_EQ(find.call(0).args[2], 0u);
  EXPECT_EQ(ld32(guest_data::GameProgressAreaIndex), 6u);
  EXPECT_EQ(set_word_->call(0).ecx, kFound);
  // As no record was given, the found object receives the default word 0x4A00000B.
  EXPECT_EQ(set_word_->call(0).args[0], 0x4A00000Bu);
}

TEST_F(ShopHostScreenTest, DeletingDestruct) {
  auto& destruct = fake(guest_addr::ShopHostScreen_Destruct, "Destruct");
  expect_deleting_dtor(ShopHostScreen_DeletingDestruct, guest_addr::MemFree, kHost, [&](uint32_t self, uint32_t) {
    // The count is asserted first because the next line reads the record of call 0. The destructor
    // must have run exactly once, on the same object.
    ASSERT_EQ(destruct.count(), 1u);
    EXPECT_EQ(destruct.call(0).ecx, self);
  });
}

TEST_F(ShopHostScreenTest, SmallAccessors) {
  // Guest words are little-endian, so 0x00001100 puts 0x11 at +21 and zeros around it. A getter
  // that read a neighbouring byte would return 0 and fail.
  put_words(kHost + 20, {0x00001100, 0x00002200, 0x00003300, 0x00004400});
  struct Case {
    GuestFn fn;
    uint8_t want;
  };
  for (const Case& k : {Case{Record_GetByte21, 0x11}, Case{Record_GetByte25, 0x22}, Case{Record_GetByte29, 0x33},
                        Case{Record_GetByte33, 0x44}}) {
    EXPECT_EQ(call_this(k.fn, kHost), 0);
    EXPECT_EQ(c.al(), k.want);  // the byte, in AL
  }
  struct Rec {
    GuestFn fn;
    uint32_t want;
  };
  // Each getter must return the address of its own type descriptor, whatever object it is called
  // on.
  for (const Rec& k : {Rec{GetClassRecord_335C6C, guest_data::TypeDescriptor_335C6C},
                       Rec{GetClassRecord_335DE8, guest_data::TypeDescriptor_335DE8},
                       Rec{GetClassRecord_33A2A8, guest_data::TypeDescriptor_33A2A8},
                       Rec{GetClassRecord_335DF8, guest_data::TypeDescriptor_335DF8},
                       Rec{GetClassRecord_335E08, guest_data::TypeDescriptor_335E08}}) {
    EXPECT_EQ(call_this(k.fn, kHost), 0);
    EXPECT_EQ(c.g_eax, k.want);
  }
  auto& release = fake(guest_addr::ScreenObject_ReleaseResource, "Release");
  EXPECT_EQ(call_this(ScreenItem_ReleaseForward, kHost), 0);
  EXPECT_EQ(release.call(0).ecx, kHost);
  // The callee sees the test's own return address, which shows that the forwarder jumps to it and
  // pushes no new return address.
  EXPECT_EQ(release.call(0).ret, kTestReturn);
}

TEST_F(ShopHostScreenTest, AttachFrameLaysTheFrameOut) {
  auto& attach = fake(guest_addr::MapPanel_AttachForMode1, "AttachFrame").returns(0x570000);
  // This word at +352 of the screen must turn up at +84 of the attached frame, while the frame's
  // address is kept at +348.
  st32(kHost + 352, 0x99);
  EXPECT_EQ(call_this(ScreenItemB_AttachFrame, kHost), 0);
  EXPECT_EQ(attach.call(0).args[0], kHost);
  EXPECT_EQ(attach.call(0).args[1], 8u);
  EXPECT_EQ(ld32(kHost + 348), 0x570000u);
  EXPECT_EQ(ld32(0x570000 + 84), 0x99u);
  EXPECT_EQ(floats_at(0x570000 + 204, 2), (std::vector<float>{50.0f, 50.0f}));
  EXPECT_EQ(floats_at(0x570000 + 216, 2), (std::vector<float>{800.0f, 800.0f}));
}

}  // namespace shop_host_screen_test
