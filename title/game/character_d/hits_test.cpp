/*
 * Runs the ejection out of mode 1, the hit handlers, the emitter removal and some small state
 * methods on a character laid out by hand in guest memory. The fixture writes the pointers those
 * methods follow and replaces their callees with fakes, which add their names to one shared call
 * log and keep their arguments. A test sets up memory, calls a method through call_this, whose
 * result is the number of argument bytes the method pops, then checks memory, log and arguments.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_d/character_d.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"

namespace hits_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kCharVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kPart1 = 0x520000;
constexpr uint32_t kPart2 = 0x521000;
constexpr uint32_t kPart3 = 0x522000;
constexpr uint32_t kModel = 0x530000;
constexpr uint32_t kOwner = 0x540000;
constexpr uint32_t kSet = 0x541000;
constexpr uint32_t kSetVtable = 0x542000;
constexpr uint32_t kPad = 0x550000;
constexpr uint32_t kSource = 0x560000;
constexpr uint32_t kScreen = 0x570000;
constexpr uint32_t kFn = 0x600000;

class HitsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kChar, kCharVtable);
    // Virtual slot 126 sits 504 bytes into the table; the address stored there only has to match
    // the fake registered for it below.
    st32(kCharVtable + 4 * 126, kFn + 126);
    st32(kChar + 4, kScene);
    st32(kChar + 4884, kPart1);
    st32(kChar + 4888, kPart2);
    st32(kChar + 4892, kPart3);
    st32(kChar + 4908, kModel);
    // The character starts in mode 1, without which the ejection returns before making a call.
    st32(kChar + 4968, 1);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(guest_data::PadManagerObject, kPad);
    st8(guest_data::ActivePadIndex, 1);
    put_object(kSet, kSetVtable);
    st32(kSetVtable + 4 * 2, kFn + 2);
    // Four different values, so that each position argument of the spawn call can be told from its
    // neighbours.
    put_floats(kScene + 200, {5.0f, 6.0f, 7.0f, 8.0f});
    // This fake does real work: it masks the flag word at 1360, so the hit gate follows whatever a
    // test stores there.
    flags_ = &fake(guest_addr::Character_TestFlags, "TestFlags").pops(4).does(
        [](GuestContext& g, const FakeCall& k) { g.g_eax = ld32(k.ecx + 1360) & k.args[0]; });
    fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x888);
    spawn_ = &fake(guest_addr::SpawnAtPosition, "Spawn");
    slot126_ = &fake(kFn + 126, "Slot126").pops(4);
    // Key 1 yields e1_ and any other key e2_; both start at zero, which stands for no emitter
    // found.
    find_emitter_ = &fake(guest_addr::FindEmitterByOwnerAndKey, "FindEmitter").does(
        [this](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[1] == 1 ? e1_ : e2_; });
    ensure_ = &fake(guest_addr::Object_EnsureSub216, "EnsureSet").returns(kSet);
    remove_ = &fake(kFn + 2, "RemoveEmitter").pops(4);
    rumble_ = &fake(guest_addr::PadManager_RequestRumble, "Rumble").pops(12);
  }
  uint32_t e1_ = 0, e2_ = 0;
  FakeGuestFunction* flags_ = nullptr;
  FakeGuestFunction* spawn_ = nullptr;
  FakeGuestFunction* slot126_ = nullptr;
  FakeGuestFunction* find_emitter_ = nullptr;
  FakeGuestFunction* ensure_ = nullptr;
  FakeGuestFunction* remove_ = nullptr;
  FakeGuestFunction* rumble_ = nullptr;
};

TEST_F(HitsTest, EjectLeavesMode1) {
  // 0x13 has the two low bits set plus 0x10; the ejection must clear just the low two and leave
  // 0x10.
  st8(kModel + 8, 0x13);
  // Part 2 starts with bit 0 set, so the later 0x11 proves that 0x10 is ORed in rather than stored
  // over the halfword.
  st16(kPart2 + 16, 0x1);
  // With an emitter for key 1 alone, both keys are looked up but RemoveEmitter appears once in the
  // log.
  e1_ = 0x5A0000;
  EXPECT_EQ(call_this(CharacterD_Eject, kChar), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "Spawn", "Slot126", "FindEmitter", "FindEmitter",
                                                  "EnsureSet", "RemoveEmitter", "Rumble"}));
  EXPECT_EQ(spawn_->call(0).args[0], 0x888u);
  EXPECT_EQ(spawn_->call(0).args[1], 0x040001F6u);
  // 0x40A00000 is 5.0f and 0x41000000 is 8.0f: the scene position travels as raw float bits in
  // arguments 2 to 5.
  EXPECT_EQ(spawn_->call(0).args[2], 0x40A00000u);
  EXPECT_EQ(spawn_->call(0).args[5], 0x41000000u);
  EXPECT_EQ(spawn_->call(0).args[6], 0u);
  EXPECT_EQ(slot126_->call(0).args[0], 1u);
  EXPECT_EQ(ld32(kChar + 4968), 0u);
  EXPECT_EQ(ld8(kModel + 8), 0x10u);
  // Bits 1 and 2 are now both set, and HitGate shows that either one blocks a further hit at a
  // point.
  EXPECT_EQ(ld32(kChar + 1360), 3u);
  EXPECT_EQ(ld16(kPart2 + 16), 0x11u);
  EXPECT_EQ(ld16(kPart3 + 16), 0x10u);
  EXPECT_EQ(ld16(kPart1 + 16), 0x10u);
  for (uint32_t off : {4884u, 4888u, 4892u}) EXPECT_EQ(ld32(kChar + off), 0u);
  EXPECT_EQ(remove_->call(0).args[0], 0x5A0000u);
  EXPECT_EQ(rumble_->call(0).ecx, kPad);
  EXPECT_EQ(rumble_->call(0).args[0], 1u);
  EXPECT_EQ(rumble_->call(0).args[1], 0x80u);
  EXPECT_EQ(rumble_->call(0).args[2], 30u);
  // Outside mode 1 the ejection does nothing.
  size_t mark = call_log().size();
  call_this(CharacterD_Eject, kChar);
  EXPECT_EQ(call_log().size(), mark);
}

TEST_F(HitsTest, HitWithRecordFillsTheRecordThenEjects) {
  // Fourteen arguments make 56 popped bytes. The first thirteen land in consecutive words from
  // 1528 to 1576, and the word after them stays zero.
  EXPECT_EQ(call_this(CharacterD_HitWithRecord, kChar, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u,
                      14u),
            56);
  for (uint32_t i = 0; i < 13; ++i) EXPECT_EQ(ld32(kChar + 1528 + 4 * i), i + 1);
  EXPECT_EQ(ld32(kChar + 1580), 0u);
  EXPECT_EQ(ld32(kChar + 4968), 0u);
  // Mask 3 tests both blocking bits in a single call.
  EXPECT_EQ(flags_->call(0).args[0], 3u);
}

TEST_F(HitsTest, HitGate) {
  struct Case {
    uint8_t free_mode;
    uint32_t state, flags;
  };
  // Each row raises one blocking condition by itself, so a row fails if its own check is lost.
  for (Case k : {Case{1, 0, 0}, Case{0, 15, 0}, Case{0, 0, 1}, Case{0, 0, 2}}) {
    st8(kChar + 1368, k.free_mode);
    st32(kChar + 2028, k.state);
    st32(kChar + 1360, k.flags);
    // Cleared on each pass, since a hit that got through would leave the first argument, 7, here.
    st32(kChar + 1528, 0);
    EXPECT_EQ(call_this(CharacterD_HitAtPoint, kChar, 7u, 8u, 9u, kSource, 10u, 11u), 24);
    EXPECT_EQ(ld32(kChar + 1528), 0u);
    EXPECT_EQ(ld32(kChar + 4968), 1u);
  }
}

TEST_F(HitsTest, HitAtPointFromTheSource) {
  st32(kChar + 4968, 0);  // outside mode 1: the record is filled, nothing else
  put_floats(kSource + 24, {1.0f, 2.0f, 3.0f, 4.0f});
  // A marker in the one word between the copied floats and the word at 1576; it must survive the
  // call.
  st32(kChar + 1572, 0x5555);
  EXPECT_EQ(call_this(CharacterD_HitAtPoint, kChar, 7u, 8u, 9u, kSource, 10u, 11u), 24);
  EXPECT_EQ(ld32(kChar + 1528), 7u);
  // The first argument is stored twice, and the second, 8, does not show up in this word.
  EXPECT_EQ(ld32(kChar + 1532), 7u);
  EXPECT_EQ(ld32(kChar + 1536), 9u);
  EXPECT_EQ(floats_at(kChar + 1540, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  // The source vector's fourth component, 4.0, appears in all four floats.
  EXPECT_EQ(floats_at(kChar + 1556, 4), (std::vector<float>{4.0f, 4.0f, 4.0f, 4.0f}));
  EXPECT_EQ(ld32(kChar + 1572), 0x5555u);
  EXPECT_EQ(ld32(kChar + 1576), 10u);
  EXPECT_EQ(spawn_->calls().size(), 0u);
}

TEST_F(HitsTest, StopOwnedEmitters) {
  // Both lookups give zero on this first call, so the method must finish without asking for the
  // effect set.
  call_this(Object_StopOwnedEmitters, kChar);
  EXPECT_EQ(ensure_->calls().size(), 0u);  // the effect set is not made
  EXPECT_EQ(find_emitter_->call(0).args[0], kScene);
  e1_ = 0x5A0000;
  e2_ = 0x5B0000;
  call_this(Object_StopOwnedEmitters, kChar);
  ASSERT_EQ(remove_->calls().size(), 2u);
  // Removal runs in the opposite order to the key numbers: the emitter that is not under key 1
  // goes first.
  EXPECT_EQ(remove_->call(0).args[0], 0x5B0000u);
  EXPECT_EQ(remove_->call(1).args[0], 0x5A0000u);
  // The set is requested from the object behind CameraOwnerPtr, and the returned set is then the
  // receiver of each removal.
  EXPECT_EQ(ensure_->call(0).ecx, kOwner);
  EXPECT_EQ(remove_->call(0).ecx, kSet);
}

TEST_F(HitsTest, DeactivateAndSmallMethods) {
  st32(guest_data::ActiveCharacter, kChar);
  st32(guest_data::GameStateInGameScreen, kScreen);
  st8(kScreen + 580, 1);
  st32(kScreen + 612, 3);
  st32(kChar + 4904, 0x4242);
  fake(guest_addr::Character_ReleaseResources, "Release").returns(2);
  auto& find = fake(guest_addr::AssetManager_FindObjectById, "FindObject").pops(8).returns(0x5C0000);
  EXPECT_EQ(call_this(CharacterD_Deactivate, kChar), 0);
  // The 2 returned by the faked release comes through as the result of the deactivation.
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(guest_data::ActiveCharacter), 0u);
  EXPECT_EQ(ld8(kScreen + 580), 0u);
  EXPECT_EQ(ld32(kScreen + 612), 0u);
  EXPECT_EQ(find.call(0).args[0], 0x4242u);
  EXPECT_EQ(ld32(0x5C0000 + 552), 0x20u);

  // The argument 99 is popped but has no bearing on the result: bit 4, value 0x10, is set either
  // way.
  EXPECT_EQ(call_this(CharacterD_SetFlag1356Bit4, kChar, 99u), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld32(kChar + 1356), 0x10u);
  EXPECT_EQ(call_this(CharacterD_ClearFlag1356Bit4, kChar, 99u), 4);
  EXPECT_EQ(ld32(kChar + 1356), 0u);

  // 0x101 does not fit in a byte; the flag reads back as 1.
  EXPECT_EQ(call_this(CharacterD_SetStopPending, kChar, 0x101u), 4);
  EXPECT_EQ(c.g_eax, kModel);
  EXPECT_EQ(ld8(kModel + 504), 1u);
  EXPECT_EQ(call_this(CharacterD_GetStopPending, kChar), 0);
  EXPECT_EQ(c.al(), 1u);
  // With a null model pointer the setter returns zero and the getter reports false.
  st32(kChar + 4908, 0);
  call_this(CharacterD_SetStopPending, kChar, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  call_this(CharacterD_GetStopPending, kChar);
  EXPECT_EQ(c.al(), 0u);
}

}  // namespace hits_test
