/*
 * Tests the two-state object's set-up and switching, the notification of the active character,
 * three resource-node variants and the ride platform's deleting destructor. The fixture builds
 * vtables in guest memory whose entries point to fakes, so virtual calls made by the tested code
 * are recorded like direct ones. The recorded arguments show which ID was entered, and the
 * object's words show the state that was stored.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"

namespace two_state_variants_test {

constexpr uint32_t kObj = 0x530000, kVtable = 0x531000, kScene = 0x532000, kNode = 0x533000;
constexpr uint32_t kChar = 0x534000, kCharVtable = 0x535000;
// The number in each name is the index of a vtable slot; the fixture stores the address at four
// times that index.
constexpr uint32_t kSlot32 = 0x560000, kSlot37 = 0x560100, kSlot44 = 0x560200, kSlot121 = 0x560300;

class TwoStateVariantsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kVtable + 4 * 32, kSlot32);
    st32(kVtable + 4 * 37, kSlot37);
    st32(kVtable + 4 * 44, kSlot44);
    st32(kCharVtable + 4 * 121, kSlot121);
    st32(kObj, kVtable);
    st32(kObj + 4, kScene);
    st32(kObj + 16, kNode);
    st32(kChar, kCharVtable);
    fake(kSlot37, "S37").pops(8);
    enter_ = &fake(kSlot44, "Enter").pops(4);
    mask_ = &fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  }
  FakeGuestFunction *enter_, *mask_;
};

TEST_F(TwoStateVariantsTest, SetupPicksTheStartState) {
  put_words(kNode + 52, {0x02000011u, 0x02000022u});
  struct Case {
    // The columns after the flags are the state word before, the state word after and the ID
    // entered. Flag 1 asks for state 1 and flag 2 keeps the old state, and keeping wins: flags 3
    // with state 2 stay at 2. The last row keeps 3, whose bit 0 selects the first ID.
    uint32_t flags, state_before, state, id;
  } cases[] = {{0, 1, 2, 0x02000022u}, {1, 2, 1, 0x02000011u}, {3, 2, 2, 0x02000022u},
               {2, 1, 1, 0x02000011u}, {2, 3, 3, 0x02000011u}};
  for (const Case& k : cases) {
    st32(kNode + 36, k.flags);
    st32(kObj + 956, k.state_before);
    EXPECT_EQ(call_this(TwoStateObject_Setup, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(ld32(kObj + 956), k.state) << k.flags;
    EXPECT_EQ(enter_->calls().back().args[0], k.id) << k.flags;
    EXPECT_EQ(ld32(kObj + 1032), k.flags);
  }
  EXPECT_EQ(mask_->calls()[0].args[1], 2u);
  // Without a placement: the none IDs, the flags as they were.
  st32(kObj + 16, 0);
  // The flags left in the object still count, so this 1 selects state 1, whose ID is the none
  // value.
  st32(kObj + 1032, 1);
  call_this(TwoStateObject_Setup, kObj);
  EXPECT_EQ(ld32(kObj + 1024), 0x2000000u);
  EXPECT_EQ(ld32(kObj + 1028), 0x2000000u);
  EXPECT_EQ(ld32(kObj + 1032), 1u);
  EXPECT_EQ(enter_->calls().back().args[0], 0x2000000u);
}

TEST_F(TwoStateVariantsTest, SetStateEntersOnlyANewState) {
  put_words(kObj + 1024, {0x02000011u, 0x02000022u});
  st32(kObj + 956, 2);
  EXPECT_EQ(call_this(TwoStateObject_SetState, kObj, 1u, 0u), 8);
  // The repeated request still pops its 8 bytes but must not enter the state a second time.
  EXPECT_EQ(call_this(TwoStateObject_SetState, kObj, 1u, 0u), 8);
  ASSERT_EQ(enter_->calls().size(), 1u);
  EXPECT_EQ(enter_->calls()[0].args[0], 0x02000011u);
  EXPECT_EQ(ld32(kObj + 956), 1u);
  call_this(TwoStateObject_SetState, kObj, 2u, 0u);
  EXPECT_EQ(enter_->calls().back().args[0], 0x02000022u);
  EXPECT_EQ(ld32(kObj + 956), 2u);
  // State 3 matches neither branch, so both the call count and the state word stay as they were.
  call_this(TwoStateObject_SetState, kObj, 3u, 0u);
  EXPECT_EQ(enter_->calls().size(), 2u);
  EXPECT_EQ(ld32(kObj + 956), 2u);
}

TEST_F(TwoStateVariantsTest, NotifyPassesThePositionAndTheObjectsValue) {
  fake(kSlot32, "S32").pops(4).returns(0x5151);
  std::vector<float> pos;
  // The position starts 20 bytes into the record. It is read inside the fake because the record is
  // a stack local of the caller and is gone once the method returns.
  auto& notice = fake(kSlot121, "Notice").pops(20).does(
      [&](GuestContext&, const FakeCall& k) { pos = floats_at(k.args[3] + 20, 4); });
  st32(guest_data::ActiveCharacter, kChar);
  put_floats(kScene + 200, {1, 2, 3, 4});
  EXPECT_EQ(call_this(GameObject_NotifyActiveCharacter, kObj, 0u), 4);
  EXPECT_EQ(c.g_eax, 0u);
  const FakeCall& k = notice.calls()[0];
  EXPECT_EQ(k.ecx, kChar);
  EXPECT_EQ(k.args[0], 0x20u);
  EXPECT_EQ(k.args[1], 0u);
  EXPECT_EQ(k.args[2], 1u);
  // The last argument is what the object's own slot 32 returned just before.
  EXPECT_EQ(k.args[4], 0x5151u);
  EXPECT_EQ(pos, (std::vector<float>{1, 2, 3, 4}));
}

TEST_F(TwoStateVariantsTest, VariantConstructorsInOrder) {
  constexpr uint32_t kBlock = 0x540000;
  uint32_t vtable_at_init = 0;
  auto& query = fake(guest_addr::ModelQuery_Construct, "Query");
  // Capturing the vtable during the call shows the order: the base vtable is in place while Init
  // runs, and the variant's own one replaces it afterwards.
  auto& init = fake(guest_addr::ResourceNode_Init, "Init").does(
      [&](GuestContext&, const FakeCall& k) { vtable_at_init = ld32(k.ecx); });
  struct Case {
    GuestFn fn, getter;
    uint32_t vtable, descriptor;
  } cases[] = {
      {ResourceNodeVariantA_Construct, ResourceNodeVariantA_GetClassDescriptor,
       guest_data::ResourceNodeVariantA_vtable, guest_data::ResourceNodeVariantA_ClassDescriptor},
      {ResourceNodeVariantB_Construct, ResourceNodeVariantB_GetClassDescriptor,
       guest_data::ResourceNodeVariantB_vtable, guest_data::ResourceNodeVariantB_ClassDescriptor},
      {ResourceNodeVariantC_Construct, ResourceNodeVariantC_GetClassDescriptor,
       guest_data::ResourceNodeVariantC_vtable, guest_data::ResourceNodeVariantC_ClassDescriptor},
  };
  for (const Case& k : cases) {
    // The fill of 129 words, 516 bytes, reaches just past the last word checked, at +512.
    guest_fill32(kBlock, 0xA5A5A5A5u, 129);
    EXPECT_EQ(call_this(k.fn, kBlock), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(ld32(kBlock), k.vtable);
    EXPECT_EQ(vtable_at_init, guest_data::ResourceNode_vtable);
    EXPECT_EQ(query.calls().back().ecx, kBlock + 28);
    EXPECT_EQ(init.calls().back().ecx, kBlock);
    for (uint32_t off : {144u, 152u, 504u, 508u, 512u}) EXPECT_EQ(ld32(kBlock + off), 0u) << off;
    EXPECT_EQ(ld16(kBlock + 156), 0u);
    // The neighbouring half-word keeps the fill, so the clear at +156 is 16 bits wide and not a
    // full word.
    EXPECT_EQ(ld16(kBlock + 158), 0xA5A5u);
    EXPECT_EQ(call_this(k.getter, kBlock), 0);
    EXPECT_EQ(c.g_eax, k.descriptor);
  }
}

TEST_F(TwoStateVariantsTest, RidePlatformDeletingDestructor) {
  // The destructor body is a fake, which leaves the deleting wrapper around it as the code under
  // test.
  fake(guest_addr::RidePlatform_Destruct, "Dtor");
  expect_deleting_dtor(RidePlatform_DeletingDtor, guest_addr::MemFree, kObj, [](uint32_t, uint32_t) {});
}

}  // namespace two_state_variants_test
