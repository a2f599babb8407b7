/*
 * Drives the drop cycle object through its set-up, its three states and its touch handling, with
 * the engine calls faked and the fields addressed by byte offset. The base fixture provides the
 * object, its scene object, the constants and a fixed wait of 40 frames; a second fixture adds an
 * active character whose push slot keeps its stack words. The state, timer and heights live in
 * guest memory, so the cycle test depends on the order of its calls, each update carrying on from
 * the one before.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_objects_5.h"

namespace drop_cycle_test {

constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kItem = 0x520000;
constexpr uint32_t kRecord = 0x530000;
constexpr uint32_t kAsset = 0x540000;
constexpr uint32_t kChar = 0x550000;
constexpr uint32_t kCharVtable = 0x551000;
constexpr uint32_t kToucher = 0x560000;
constexpr uint32_t kFn = 0x600000;

class DropCycleTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kSelf, kVtable);
    st32(kSelf + 4, kScene);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    // With an acceleration of 1.0 each step adds 0.5 to the speed. Such values are exact in
    // binary, so the heights can be compared for equality.
    stf32(guest_data::Float_2FCE70, 0.5f);
    stf32(guest_data::FloatTenth, 0.1f);
    // Returned on the x87 stack, where DropCycleObject_BeginWait pops it.
    wait = &fake(guest_addr::FramesUntilCyclePoint, "Frames").returns_st0(40.0);
  }
  FakeGuestFunction* wait;
};

TEST_F(DropCycleTest, CreateAndStateQuery) {
  // Both entry addresses have to behave as the same creator.
  for (uint32_t entry : {guest_addr::DropCycleObject_Create, guest_addr::DropCycleObject_Create_Entry4B310}) {
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0x580000);
    fake(guest_addr::GameObject_Construct, "Ctor");
    EXPECT_EQ(icall_std(entry), 0);
    EXPECT_EQ(alloc.call(0).args[0], 1076u);
    EXPECT_EQ(ld32(0x580000), guest_data::DropCycleObject_vtable);
  }
  // Of the three states, only 1 may answer yes; the item's drop and the wait answer no.
  for (uint32_t state : {0u, 1u, 2u}) {
    st32(kSelf + 1028, state);
    EXPECT_EQ(call_this(DropCycleObject_IsObjectDropping, kSelf, 0u), 4);
    EXPECT_EQ(c.al(), state == 1 ? 1 : 0);
  }
}

TEST_F(DropCycleTest, TheCycleThroughItsStates) {
  put_floats(kScene + 200, {1.0f, 10.0f, 3.0f, 1.0f});
  put_floats(kSelf + 1040, {10.0f, 4.0f, 1.0f});  // top 10, distance 4, acceleration 1
  // Phase 5 and period 60, which have to arrive at the frame counter unchanged and in this order.
  put_words(kSelf + 1020, {5, 60});
  st32(kSelf + 1056, kItem);
  auto& place = fake(guest_addr::SceneObject_SetPosition, "Place").pops(4);
  // The wait: 40 frames from the frame counter.
  EXPECT_EQ(call_this(DropCycleObject_BeginWait, kSelf), 0);
  EXPECT_EQ(wait->call(0).args[0], 5u);
  EXPECT_EQ(wait->call(0).args[1], 60u);
  EXPECT_EQ(ldf32(kSelf + 1032), 40.0f);
  call_this(DropCycleObject_Update, kSelf);
  EXPECT_EQ(ldf32(kSelf + 1032), 39.0f);
  // Skips the remaining 39 counts; the next update sees zero and starts the item's drop.
  stf32(kSelf + 1032, 0.0f);
  // Cleared first, so the 1 checked below shows that the drop itself made the item visible.
  st8(kItem + 16, 0);
  call_this(DropCycleObject_Update, kSelf);  // timer out: the item drops
  EXPECT_EQ(ld32(kSelf + 1028), 0u);
  EXPECT_EQ(ld8(kItem + 16), 1u);
  EXPECT_EQ(floats_at(kItem + 200, 4), (std::vector<float>{0, 0, 0, 0}));
  // Item speeds 0.5, 1.0, 1.5, 2.0: y -0.5, -1.5, -3.0, -5.0 (below -4: the object drops).
  const float ys[] = {-0.5f, -1.5f, -3.0f};
  for (float y : ys) {
    call_this(DropCycleObject_Update, kSelf);
    EXPECT_EQ(ldf32(kSelf + 1064), y);
    EXPECT_EQ(place.calls().back().args[0], kSelf + 1060);
  }
  // The fourth step reaches -5.0 and changes the state in the same call. The item takes the
  // object's position and is hidden, and the speed returns to 0 for the object's own fall.
  call_this(DropCycleObject_Update, kSelf);
  EXPECT_EQ(ld32(kSelf + 1028), 1u);
  EXPECT_EQ(floats_at(kItem + 200, 4), (std::vector<float>{1.0f, 10.0f, 3.0f, 1.0f}));
  EXPECT_EQ(ld8(kItem + 16), 0u);
  EXPECT_EQ(ldf32(kSelf + 1036), 0.0f);
  // The object: speeds 0.5, 1.0, 1.5, 2.0: y 9.5, 8.5, 7.0, then 5.0 < 6: wait.
  for (float y : {9.5f, 8.5f, 7.0f}) {
    call_this(DropCycleObject_Update, kSelf);
    EXPECT_EQ(ldf32(kScene + 204), y);
  }
  call_this(DropCycleObject_Update, kSelf);
  EXPECT_EQ(ld32(kSelf + 1028), 2u);
  // The height of 5.0 that ended the drop was not stored, so the last valid one remains.
  EXPECT_EQ(ldf32(kScene + 204), 7.0f);
}

// The active character with its push slot (the fourteen stack words kept), the object's slot 32
// answering 0x31, at (1, 2, 3, 4).
class DropCycleTouchTest : public DropCycleTest {
 protected:
  void SetUp() override {
    DropCycleTest::SetUp();
    // Pi only goes into the argument of the wrap, which the tests fake, so its value has no effect
    // on the push.
    stf32(guest_data::FloatPi, 0.0f);
    stf32(guest_data::FloatThree, 3.0f);
    st32(guest_data::ActiveCharacter, kChar);
    put_object(kChar, kCharVtable);
    // Slot 122 of the character takes the push. Adding the slot number to the base address gives
    // each fake its own address.
    st32(kCharVtable + 4 * 122, kFn + 122);
    st32(kVtable + 4 * 32, kFn + 32);
    fake(kFn + 32, "Value").returns(0x31);
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
    // The callee pops its fourteen words, 56 bytes. They are read from just above the return
    // address.
    push = &fake(kFn + 122, "Push").pops(56).does([this](GuestContext&, const FakeCall& q) {
      for (uint32_t i = 0; i < 14; ++i) words.push_back(ld32(q.esp + 4 + 4 * i));
    });
  }
  std::vector<uint32_t> words;
  FakeGuestFunction* push = nullptr;
};

TEST_F(DropCycleTouchTest, TouchPushesOncePerDrop) {
  fake(guest_addr::WrapAngle, "Wrap").returns_st0(0.0);  // sin 0, cos 1: (1, 0, -2, 0)
  auto& push = *this->push;
  struct Case { uint32_t state; uint8_t pushed; bool pushes; };
  // The item's drop, the wait and an already pushed drop send nothing. The one case that pushes
  // comes last, so its words and the pushed flag are still there after the loop.
  for (const Case& k : {Case{0, 0, false}, Case{2, 0, false}, Case{1, 1, false}, Case{1, 0, true}}) {
    st32(kSelf + 1028, k.state);
    st8(kSelf + 1052, k.pushed);
    // Bit 0x10 has to survive the marking, so the result is 0x12 and not 0x02.
    st32(kToucher + 60, 0x10);
    push.clear();
    words.clear();
    EXPECT_EQ(call_this(DropCycleObject_OnTouch, kSelf, kToucher), 4);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(ld32(kToucher + 60), 0x12u);
    EXPECT_EQ(push.count(), k.pushes ? 1u : 0u);
  }
  auto fb = [](float f) { return std::bit_cast<uint32_t>(f); };
  // Words 7 to 10 are the direction: 1 - 3 * 0 = 1, then 0, 1 - 3 * 1 = -2, and 0.
  EXPECT_EQ(words, (std::vector<uint32_t>{32, 0, 1, fb(1), fb(2), fb(3), fb(4), fb(1), 0, fb(-2), 0, fb(10), 0x31, 0}));
  EXPECT_EQ(ld8(kSelf + 1052), 1u);
}

TEST_F(DropCycleTouchTest, PushVectorKeepsTheWrappedAngleAndProducts) {
  // The wrapped angle stays on the x87 stack for the sine and cosine, and each scaled sine and
  // cosine for the subtraction. Bits worked out with exact fractions, each x87 step rounded to 53
  // or 24 bits, the sine and cosine (of an angle below pi/4) from the C library.
  fake(guest_addr::WrapAngle, "Wrap").returns_st0(0x1.f85e826dd75c6p-2);
  stf32(guest_data::FloatThree, 0x1.11f4b2p+1f);
  struct Case {
    uint16_t cw;
    uint32_t dx, dz;
  };
  // The same angle and scale must give slightly different bits under the two control words. A
  // version that ignored the precision setting, or rounded only at the end, would miss one of the
  // pairs.
  for (const Case& k : {Case{0x037F, 0xBC45E9EB, 0xBF62C829}, Case{0x007F, 0xBC45EA00, 0xBF62C828}}) {
    c.g_fpu_cw = k.cw;
    st32(kSelf + 1028, 1);
    // The case before left the flag set, which would block this push.
    st8(kSelf + 1052, 0);
    words.clear();
    EXPECT_EQ(call_this(DropCycleObject_OnTouch, kSelf, kToucher), 4);
    ASSERT_EQ(words.size(), 14u);
    EXPECT_EQ(words[7], k.dx) << std::hex << k.cw;
    EXPECT_EQ(words[9], k.dz) << std::hex << k.cw;
  }
}

TEST_F(DropCycleTest, SetUpFromRecordAndPointList) {
  st32(kSelf + 16, kRecord);
  put_floats(kScene + 200, {0.0f, 7.0f, 0.0f, 0.0f});
  // From offset 52: phase 3, period 0, acceleration 0.05 and the point list's id. The period and
  // acceleration are chosen to be replaced by their defaults.
  put_words(kRecord + 52, {3, 0, std::bit_cast<uint32_t>(0.05f), 0x0B000009});
  // Bit 0 asks for the attached item.
  st32(kRecord + 36, 1);
  fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  fake(guest_addr::CreateModelForObject, "Model").pops(4);
  fake(guest_addr::AssetManager_Find, "Find").pops(4).returns(kAsset);
  st32(kAsset + 72, 2);
  // The lower point comes first, so the set-up has to sort the two heights: top 20.0, distance
  // 20.0 - 12.0 = 8.0.
  put_floats(0x545004, {12.0f});
  put_floats(0x546004, {20.0f});
  fake(guest_addr::ListAsset_GetEntry, "Entry").pops(4).does([](GuestContext& g, const FakeCall& q) {
    g.g_eax = q.args[0] == 0 ? 0x545000u : 0x546000u;
  });
  auto& key = fake(guest_addr::SortedKeyTable_Find, "Key").returns(0x5A0000);
  auto& create = fake(guest_addr::CreateItemForTypedRecord, "Item").returns(kItem);
  auto& attach = fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
  EXPECT_EQ(call_this(DropCycleObject_Setup, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ldf32(kSelf + 1040), 20.0f);
  EXPECT_EQ(ldf32(kSelf + 1044), 8.0f);
  EXPECT_EQ(ldf32(kScene + 204), 20.0f);
  EXPECT_EQ(ldf32(kSelf + 1048), 1.0f);  // below the minimum
  EXPECT_EQ(ld32(kSelf + 1024), 300u);   // period 0
  EXPECT_EQ(ld32(kSelf + 1020), 3u);
  // No type record is set, so the search uses the default key.
  EXPECT_EQ(key.call(0).args[0], 0x01000038u);
  EXPECT_EQ(create.call(0).args[1], 0x020000CBu);
  EXPECT_EQ(attach.call(0).args[0], kItem);
  EXPECT_EQ(ld8(kItem + 124), 3u);
  // Set-up ends in the wait, with the 40 frames already loaded.
  EXPECT_EQ(ld32(kSelf + 1028), 2u);
  EXPECT_EQ(ldf32(kSelf + 1032), 40.0f);
  // A list of one point leaves the scene height and the 25.0 distance.
  st32(kAsset + 72, 1);
  EXPECT_EQ(call_this(DropCycleObject_Setup, kSelf), 0);
  // The 20.0 now comes from the scene object, which the first set-up raised to that height, and no
  // longer from the list. The distance falls back from 8.0 to its default.
  EXPECT_EQ(ldf32(kSelf + 1040), 20.0f);
  EXPECT_EQ(ldf32(kSelf + 1044), 25.0f);
}

}  // namespace drop_cycle_test
