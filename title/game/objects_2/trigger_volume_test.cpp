/*
 * Runs the three trigger volume functions against hand-built objects in guest memory, with fakes
 * standing in for the engine calls and virtual slots they reach. The fixture links a volume and a
 * character to their scene objects and vtables, and each test then writes the record or the fields
 * it needs by raw offset. The volume's position is set once in the fixture, while a test that gets
 * as far as the shape check must place the character itself. Results are read from EAX, from the
 * volume's fields and from the calls the fakes recorded.
 */
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_state_object.h"

namespace trigger_volume_test {

// The blocks lie far enough apart that fields written at offsets of up to about 1044 bytes do not
// run into the next block.
constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kRef = 0x530000;
constexpr uint32_t kRefVtable = 0x531000;
constexpr uint32_t kChar = 0x540000;
constexpr uint32_t kCharVtable = 0x541000;
constexpr uint32_t kCharScene = 0x542000;
constexpr uint32_t kPad = 0x550000;
constexpr uint32_t kFn = 0x600000;

class TriggerVolumeTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The offsets are written as plain numbers, not taken from the header, so a wrong constant
    // there makes a test fail instead of moving both sides together.
    put_object(kSelf, kVtable);
    st32(kSelf + 4, kScene);
    st32(kSelf + 16, kRecord);
    st32(kVtable + 4 * 32, kFn + 32);
    fake(kFn + 32, "Slot32").returns(0x66);
    put_object(kChar, kCharVtable);
    st32(kChar + 4, kCharScene);
    st32(kCharVtable + 4 * 122, kFn + 122);
    // The fourteen argument words are copied while the call is running, from just above the return
    // address; they make up the 56 bytes the fake pops. Words 0 to 2 are the code and two small
    // values, 3 to 6 the position, 7 to 10 the difference, 11 the strength, 12 the result of slot
    // 32 and 13 a zero.
    push = &fake(kFn + 122, "Push").pops(56).does([this](GuestContext&, const FakeCall& call) {
      push_words.clear();
      for (uint32_t i = 0; i < 14; ++i) push_words.push_back(ld32(call.esp + 4 + 4 * i));
    });
    st32(guest_data::ActiveCharacter, kChar);
    st32(guest_data::PadManagerObject, kPad);
    st8(guest_data::ActivePadIndex, 1);
    stf32(guest_data::Float_2F0DA4, 4.0f);  // vertical reach 2
    // 100 lies above the limit of 64, so the group leader check is skipped unless a test lowers
    // the value.
    st32(guest_data::ProgressClampedValue, 100);
    rumble = &fake(guest_addr::PadManager_RequestRumble, "Rumble").pops(12);
    // The fourth component is 1 here and 0 for the character in the hit test, which makes the
    // fourth word of the difference visible as 1.
    put_floats(kScene + 200, {10.0f, 5.0f, 10.0f, 1.0f});
  }
  float word_f32(uint32_t i) const {
    float f;
    uint32_t v = push_words.at(i);
    std::memcpy(&f, &v, 4);
    return f;
  }
  FakeGuestFunction *push, *rumble;
  std::vector<uint32_t> push_words;
};

TEST_F(TriggerVolumeTest, SphereRecord) {
  struct Case { uint8_t flags; uint32_t condition; uint8_t armed; };
  // The four flag bytes cover both conditions and both armed states with the point-list bit clear:
  // 0x06 gives condition 1 and armed 1, 0x00 gives condition 2 and armed 0.
  for (const Case& k : {Case{0x00, 2, 0}, Case{0x02, 1, 0}, Case{0x04, 2, 1}, Case{0x06, 1, 1}}) {
    // The 24 filled bytes run from the mode to the end of the object, so a field the reader skips
    // still shows 0xCD.
    guest_fill(kSelf + 1020, 0xCD, 24);
    st8(kRecord + 36, k.flags);
    stf32(kRecord + 56, 3.0f);
    EXPECT_EQ(call_this(TriggerVolume_ReadRecord, kSelf), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(ld32(kSelf + 1020), 2u);
    EXPECT_EQ(ldf32(kSelf + 1040), 9.0f);
    EXPECT_EQ(ld32(kSelf + 1024), k.condition);
    EXPECT_EQ(ld8(kSelf + 1028), k.armed);
    EXPECT_EQ(ld32(kSelf + 1036), 0xCDCDCDCDu);  // untouched in sphere mode
  }
}

TEST_F(TriggerVolumeTest, PointListRecordBindsItsAsset) {
  // 0x07 sets all three flag bits: point list, fire inside and armed.
  st8(kRecord + 36, 0x07);
  st32(kRecord + 52, 0x0B001234);
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kRef);
  auto& ctor = fake(guest_addr::AssetRefB_Construct, "Ctor").returns(kRef);
  auto& init = fake(guest_addr::AssetRefB_Init, "Init").pops(8).returns(1);
  EXPECT_EQ(call_this(TriggerVolume_ReadRecord, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(alloc.call(0).args[0], 28u);
  EXPECT_EQ(ctor.call(0).ecx, kRef);
  EXPECT_EQ(init.call(0).ecx, kRef);
  EXPECT_EQ(init.call(0).args[0], 0x0B001234u);
  EXPECT_EQ(init.call(0).args[1], 0u);
  EXPECT_EQ(ld32(kSelf + 1020), 1u);
  EXPECT_EQ(ld32(kSelf + 1032), 0x0B001234u);
  EXPECT_EQ(ld32(kSelf + 1036), kRef);
  EXPECT_EQ(ld32(kSelf + 1024), 1u);
  EXPECT_EQ(ld8(kSelf + 1028), 1u);
}

TEST_F(TriggerVolumeTest, UnboundAssetIsDeletedAndFails) {
  // 0x05 asks for an armed point-list volume. The armed byte starts at 0, so it would turn to 1 if
  // reading went on after the failed binding.
  st8(kRecord + 36, 0x05);
  st8(kSelf + 1028, 0);
  put_object(kRef, kRefVtable);
  // Slot 0 of the reference's vtable leads to the delete fake, which pops its single argument.
  st32(kRefVtable, kFn);
  auto& del = fake(kFn, "Delete").pops(4);
  fake(guest_addr::MemAlloc, "Alloc").returns(kRef);
  fake(guest_addr::AssetRefB_Construct, "Ctor").returns(kRef);
  fake(guest_addr::AssetRefB_Init, "Init").pops(8).returns(0);
  EXPECT_EQ(call_this(TriggerVolume_ReadRecord, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  ASSERT_EQ(del.count(), 1u);
  EXPECT_EQ(del.call(0).ecx, kRef);
  EXPECT_EQ(del.call(0).args[0], 1u);
  EXPECT_EQ(ld32(kSelf + 1036), 0u);
  EXPECT_EQ(ld8(kSelf + 1028), 0u);  // the rest of the record is not read
}

TEST_F(TriggerVolumeTest, FailedAllocationStillSucceeds) {
  // With the inside bit clear the condition becomes 2, which shows that the rest of the record is
  // read although the allocation failed.
  st8(kRecord + 36, 0x01);
  fake(guest_addr::MemAlloc, "Alloc").returns(0);
  auto& ctor = fake(guest_addr::AssetRefB_Construct, "Ctor");
  auto& init = fake(guest_addr::AssetRefB_Init, "Init").pops(8);
  EXPECT_EQ(call_this(TriggerVolume_ReadRecord, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ctor.count() + init.count(), 0u);
  EXPECT_EQ(ld32(kSelf + 1036), 0u);
  EXPECT_EQ(ld32(kSelf + 1024), 2u);
  // The test then fails for the missing asset.
  st8(kSelf + 1028, 1);
  // At the volume's own position the height check passes, so the test gets as far as the null
  // reference and answers -1.
  put_floats(kCharScene + 200, {10.0f, 5.0f, 10.0f, 1.0f});
  EXPECT_EQ(call_this(TriggerVolume_TestCharacter, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

TEST_F(TriggerVolumeTest, WithoutARecordNothingChanges) {
  st32(kSelf + 16, 0);
  guest_fill(kSelf + 1020, 0xCD, 24);
  EXPECT_EQ(call_this(TriggerVolume_ReadRecord, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kSelf + 1020), 0xCDCDCDCDu);
  EXPECT_EQ(ld8(kSelf + 1028), 0xCDu);
}

TEST_F(TriggerVolumeTest, SphereConditionAndReach) {
  // Radius 3 around (10, 5, 10).
  struct Case { float x, y, z; uint32_t condition; bool fires; };
  // The height difference decides first: y = 7 gives 4, which is not below 4, while y = 3.5 gives
  // 2.25 and passes. After that the squared distance is compared with 9, so x = 11 gives 1 and is
  // inside, and x = 13 gives 9 and is outside.
  const Case cases[] = {
      {11, 5, 10, 1, true},    // inside, fire inside
      {11, 5, 10, 2, false},
      {13, 5, 10, 1, false},   // exactly on the sphere: outside
      {13, 5, 10, 2, true},
      {20, 5, 10, 2, true},
      {20, 7, 10, 2, false},   // vertical reach exactly 2: never
      {10, 3.5f, 10, 1, true},
      {10, 8, 10, 2, false},   // above the reach though outside
  };
  for (const Case& k : cases) {
    st8(kSelf + 1028, 1);
    st32(kSelf + 1020, 2);
    stf32(kSelf + 1040, 9.0f);
    st32(kSelf + 1024, k.condition);
    put_floats(kCharScene + 200, {k.x, k.y, k.z, 0.0f});
    push->clear();
    rumble->clear();
    EXPECT_EQ(call_this(TriggerVolume_TestCharacter, kSelf), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(push->count(), k.fires ? 1u : 0u) << k.x << " " << k.y << " " << k.condition;
    EXPECT_EQ(rumble->count(), k.fires ? 1u : 0u);
  }
}

TEST_F(TriggerVolumeTest, HitPushesTheCharacterAndRumbles) {
  st8(kSelf + 1028, 1);
  st32(kSelf + 1020, 2);
  stf32(kSelf + 1040, 9.0f);
  st32(kSelf + 1024, 1);
  put_floats(kCharScene + 200, {11.0f, 4.0f, 9.0f, 0.0f});
  EXPECT_EQ(call_this(TriggerVolume_TestCharacter, kSelf), 0);
  ASSERT_EQ(push->count(), 1u);
  EXPECT_EQ(push->call(0).ecx, kChar);
  EXPECT_EQ(push_words.at(0), 32u);
  EXPECT_EQ(push_words.at(1), 0u);
  EXPECT_EQ(push_words.at(2), 1u);
  const float ch[4] = {11.0f, 4.0f, 9.0f, 0.0f};
  // Volume minus character, component by component: 10 - 11, 5 - 4, 10 - 9 and 1 - 0.
  const float d[4] = {-1.0f, 1.0f, 1.0f, 1.0f};
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(word_f32(3 + i), ch[i]) << i;
    EXPECT_EQ(word_f32(7 + i), d[i]) << i;
  }
  EXPECT_EQ(word_f32(11), 20.0f);
  EXPECT_EQ(push_words.at(12), 0x66u);
  EXPECT_EQ(push_words.at(13), 0u);
  EXPECT_EQ(rumble->call(0).ecx, kPad);
  EXPECT_EQ(rumble->call(0).args[0], 1u);
  EXPECT_EQ(rumble->call(0).args[1], 128u);
  EXPECT_EQ(rumble->call(0).args[2], 10u);
  // The stack pointer must be back at its start, which catches a callee that pops a different size
  // from what was pushed.
  EXPECT_EQ(c.g_esp, kStackTop);
}

TEST_F(TriggerVolumeTest, PointListModeAsksTheAssetRecord) {
  st8(kSelf + 1028, 1);
  st32(kSelf + 1020, 1);
  st32(kSelf + 1036, kRef);
  // The character stands far away in x and z but at the same height, so the answer can come only
  // from the asset's fake and not from a distance.
  put_floats(kCharScene + 200, {50.0f, 5.0f, 50.0f, 0.0f});
  for (uint32_t answer : {0u, 1u}) {
    for (uint32_t condition : {1u, 2u}) {
      st32(kSelf + 1024, condition);
      auto& test = fake(guest_addr::TestActiveCharacterAgainstRecord, "Inside").returns(answer);
      push->clear();
      EXPECT_EQ(call_this(TriggerVolume_TestCharacter, kSelf), 0);
      EXPECT_EQ(c.g_eax, 2u);
      EXPECT_EQ(test.call(0).ecx, kRef);
      // A hit needs the answer and the condition to agree: inside with 1, or outside with 2.
      EXPECT_EQ(push->count(), (answer == 1) == (condition == 1) ? 1u : 0u);
    }
  }
}

TEST_F(TriggerVolumeTest, DisarmedUnknownModeAndNoCharacter) {
  put_floats(kCharScene + 200, {10.0f, 5.0f, 10.0f, 0.0f});
  st32(kSelf + 1024, 1);
  st8(kSelf + 1028, 0);
  // Mode 7 stays in place for all three calls, so each answer shows which check came first.
  st32(kSelf + 1020, 7);
  EXPECT_EQ(call_this(TriggerVolume_TestCharacter, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);  // disarmed: the mode is not looked at
  st8(kSelf + 1028, 1);
  EXPECT_EQ(call_this(TriggerVolume_TestCharacter, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // The volume is still armed with the unknown mode, so an answer of 2 proves that the missing
  // character is noticed before the mode.
  st32(guest_data::ActiveCharacter, 0);
  EXPECT_EQ(call_this(TriggerVolume_TestCharacter, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(push->count(), 0u);
}

TEST_F(TriggerVolumeTest, ProtectedTargetSparesTheCharacter) {
  constexpr uint32_t kChild = 0x560000;
  constexpr uint32_t kTarget = 0x570000;
  constexpr uint32_t kClass = 0x571000;
  st8(kSelf + 1028, 1);
  st32(kSelf + 1020, 2);
  stf32(kSelf + 1040, 9.0f);
  st32(kSelf + 1024, 1);
  put_floats(kCharScene + 200, {10.0f, 5.0f, 10.0f, 0.0f});
  st32(kChild + 188, kTarget);
  // The target's vtable sits 0x400 bytes into its own block, and its slot 0 leads to the fake that
  // returns the class.
  put_object(kTarget, kTarget + 0x400);
  st32(kTarget + 0x400, kFn + 1);
  // The class links to the group leader descriptor, whose own first word of 0 ends the chain.
  st32(kClass, guest_data::GroupLeaderObject_TypeDescriptor);
  st32(guest_data::GroupLeaderObject_TypeDescriptor, 0);
  struct Case { int32_t progress; uint32_t child; uint32_t cls; uint32_t gate; bool fires; };
  // The character is spared only when the progress is at most 64, the child exists, the class
  // matches and the gate answers 1; four of the cases break one of these each. The -3 case needs a
  // signed comparison, since read as unsigned it would lie far above 64.
  const Case cases[] = {
      {64, kChild, kClass, 1, false}, {65, kChild, kClass, 1, true}, {64, kChild, kClass, 0, true},
      {64, 0, kClass, 1, true},       {64, kChild, 0x572000, 1, true}, {-3, kChild, kClass, 1, false},
  };
  for (const Case& k : cases) {
    st32(guest_data::ProgressClampedValue, static_cast<uint32_t>(k.progress));
    auto& child = fake(guest_addr::RegisteredObject_GetResourceChild, "Child").pops(4).returns(k.child);
    fake(kFn + 1, "Class").returns(k.cls);
    fake(guest_addr::GroupLeaderObject_TestModeGate, "Gate").returns(k.gate);
    push->clear();
    EXPECT_EQ(call_this(TriggerVolume_TestCharacter, kSelf), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(push->count(), k.fires ? 1u : 0u) << k.progress << " " << k.child << " " << k.cls << " " << k.gate;
    // Above the limit the child is not asked for, so there is no recorded call to look at.
    if (k.progress <= 64) {
      EXPECT_EQ(child.call(0).args[0], 0u);
    }
  }
}

TEST_F(TriggerVolumeTest, MessagesArmAndDisarm) {
  struct Case { uint8_t before; uint32_t message; uint8_t after; };
  // Messages 2 and 5 are neither arm nor disarm and must leave the byte as it was. The expected 8
  // is the two stack arguments the handler pops.
  for (const Case& k : {Case{0, 0, 1}, Case{1, 1, 0}, Case{1, 0, 1}, Case{0, 1, 0}, Case{1, 2, 1}, Case{0, 5, 0}}) {
    st8(kSelf + 1028, k.before);
    EXPECT_EQ(call_this(TriggerVolume_OnMessage, kSelf, k.message, 0u), 8);
    EXPECT_EQ(ld8(kSelf + 1028), k.after) << k.message;
  }
}

}  // namespace trigger_volume_test
