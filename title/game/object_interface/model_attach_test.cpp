/*
 * Exercises GameObject_AttachModelResource: which variant and type record it settles on, which
 * creation routine it calls, and what it has already written when it answers 0. The fixture lays
 * out an object, a scene object, a resource and their records at fixed guest addresses and puts
 * fakes in place of the guest routines the function calls. A test changes fields or fake answers,
 * calls attach, then compares guest memory, EAX and the recorded arguments. Fields are addressed
 * by plain byte offsets, so the tests also pin the layout behind the named constants.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_interface/object_interface_test_support.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

namespace model_attach_test {

using namespace object_interface_support;

constexpr uint32_t kRes = 0x530000;     // a resource node
constexpr uint32_t kScaleRec = 0x531000;
// Differs from kTypeRec so that the argument given to the creation routine reveals which lookup
// supplied the record.
constexpr uint32_t kRecord = 0x532000;  // the record SortedKeyTable_Find answers
constexpr uint32_t kTypeRec = 0x533000; // the record ResourceNode_FindTypeRecord answers
constexpr uint32_t kTypeData = 0x534000;
constexpr uint32_t kNew = 0x535000;     // the item made

// By default every lookup and creation succeeds and the object has no resource of its own; tests
// for failures override single answers through the stored fake pointers.
class ModelAttachTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // On the object, +4 is the scene object, +16 its own resource, +772 the scale, +852 the
    // variant ID and +856 the type ID.
    st32(kObj + 4, kScene);
    st32(kObj + 16, 0);
    put_floats(kObj + 772, {1.0f, 1.0f, 1.0f});
    // A marker no test passes as an ID; reading it back as -1 proves the field was not written.
    st32(kObj + 852, 0xFFFFFFFF);
    st32(kObj + 856, 0xFFFFFFFF);
    // Three different values, so a mixed-up axis would show.
    put_floats(kScaleRec + 36, {2.0f, 3.0f, 4.0f});
    // The path followed when no type ID is given: record +36 leads to the data, whose +4 holds the
    // type ID.
    st32(kTypeRec + 36, kTypeData);
    st32(kTypeData + 4, 0x01000038);
    find_ = &fake(guest_addr::SortedKeyTable_Find, "Find").returns(kRecord);
    type_rec_ = &fake(guest_addr::ResourceNode_FindTypeRecord, "TypeRecord").returns(kTypeRec);
    indexed_ = &fake(guest_addr::ResourceNode_GetIndexedRecord, "Indexed").returns(kScaleRec);
    create_ = &fake(guest_addr::CreateItemForTypedRecord, "CreateTyped").returns(kNew);
    create_anim_ = &fake(guest_addr::AnimatedModelEx_CreateFromPackage, "CreateAnimated").returns(kNew);
    // This routine and Attach take one stack argument and remove it themselves, hence 4 bytes; the
    // creation routines are called as cdecl and leave theirs to the caller.
    ensure_ = &fake(guest_addr::Object_EnsureSubObjects, "Ensure").pops(4);
    attach_ = &fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
  }
  // Answers the number of bytes the function popped, 20 for its five arguments; the new item is
  // read from c.g_eax.
  int attach(uint32_t variant, uint32_t type, uint32_t options, uint32_t res, uint32_t use_scale) {
    return call_this(GameObject_AttachModelResource, kObj, variant, type, options, res, use_scale);
  }
  FakeGuestFunction* find_;
  FakeGuestFunction* type_rec_;
  FakeGuestFunction* indexed_;
  FakeGuestFunction* create_;
  FakeGuestFunction* create_anim_;
  FakeGuestFunction* ensure_;
  FakeGuestFunction* attach_;
};

TEST_F(ModelAttachTest, VariantChoiceWithTheResourceScale) {
  struct Case {
    uint32_t variant_arg, res_variant, want;
  } cases[] = {
      {0x02000175, 0x0300002E, 0x0300002E},  // class 3 of the resource always wins
      {0x03000030, 0x040000B7, 0x040000B7},  // so does class 4
      {0x02000175, 0x02000010, 0x02000010},  // a caller's class 2 gives way
      {0x02000175, 0x01000010, 0x01000010},
      {0x03000030, 0x02000010, 0x03000030},  // a caller's class 3 stays
  };
  for (const Case& k : cases) {
    // On the resource, +44 is the variant ID and +40 the type ID.
    st32(kRes + 44, k.res_variant);
    st32(kRes + 40, 0x0100000B);
    EXPECT_EQ(attach(k.variant_arg, 0x01000099u, 0u, kRes, 1u), 20);
    EXPECT_EQ(c.g_eax, kNew);
    EXPECT_EQ(ld32(kObj + 852), k.want) << std::hex << k.res_variant;
    // The resource's type ID wins over the caller's.
    EXPECT_EQ(ld32(kObj + 856), 0x0100000Bu);
    EXPECT_EQ(find_->calls().back().args[0], 0x0100000Bu);
  }
  // The last case is the one where the caller's variant stays, so 0x03000030 must reach the
  // creation routine too.
  EXPECT_EQ(create_->calls().back().args[0], kRecord);
  EXPECT_EQ(create_->calls().back().args[1], 0x03000030u);
  // The scale of the indexed record, copied into the scene object with w = 0.
  EXPECT_EQ(ldf32(kObj + 772), 2.0f);
  EXPECT_EQ(ldf32(kObj + 780), 4.0f);
  EXPECT_EQ(ldf32(kScene + 232), 2.0f);
  EXPECT_EQ(ldf32(kScene + 236), 3.0f);
  EXPECT_EQ(ldf32(kScene + 240), 4.0f);
  EXPECT_EQ(ldf32(kScene + 244), 0.0f);
  // The resource had a type ID in each case, so its type record was never searched for.
  EXPECT_TRUE(type_rec_->calls().empty());
}

TEST_F(ModelAttachTest, ResourceWithoutVariantLeavesTheTypeToTheCaller) {
  st32(kRes + 44, 0);
  st32(kRes + 40, 0x0100000B);  // not read
  EXPECT_EQ(attach(0x02000175u, 0x01000099u, 0u, kRes, 1u), 20);
  EXPECT_EQ(ld32(kObj + 856), 0x01000099u);
  EXPECT_EQ(ld32(kObj + 852), 0x02000175u);
  // The scale record was still fetched: a missing variant does not cancel the scale copy.
  EXPECT_EQ(indexed_->calls().size(), 1u);
}

TEST_F(ModelAttachTest, ResourceVariantWithoutTypeTakesTheTypeRecord) {
  st32(kRes + 44, 0x0300002E);
  st32(kRes + 40, 0);
  EXPECT_EQ(attach(0x02000175u, 0x01000099u, 0u, kRes, 1u), 20);
  // The type record is used directly, with no lookup by ID.
  EXPECT_TRUE(find_->calls().empty());
  EXPECT_EQ(create_->call(0).args[0], kTypeRec);
  EXPECT_EQ(lds32(kObj + 856), -1);  // left as it was
  EXPECT_EQ(ld32(kObj + 852), 0x0300002Eu);
  // Without a type record the general path: the caller's type ID.
  type_rec_->returns(0);
  EXPECT_EQ(attach(0x02000175u, 0x01000099u, 0u, kRes, 1u), 20);
  EXPECT_EQ(ld32(kObj + 856), 0x01000099u);
  // The first attach made no lookup, so this single call belongs to the second.
  EXPECT_EQ(find_->calls().size(), 1u);
  EXPECT_EQ(create_->call(1).args[1], 0x0300002Eu);
}

TEST_F(ModelAttachTest, WithoutScaleTheTypeIdOrTheOwnTypeRecordDecides) {
  // The object's own resource has a variant and a type, but with use_scale 0 neither is consulted.
  st32(kObj + 16, kRes);
  st32(kRes + 44, 0x0300002E);
  st32(kRes + 40, 0x0100000B);
  EXPECT_EQ(attach(0x02000175u, 0x01000099u, 0u, 0u, 0u), 20);
  EXPECT_EQ(ld32(kObj + 856), 0x01000099u);
  EXPECT_EQ(ld32(kObj + 852), 0x02000175u);
  EXPECT_TRUE(indexed_->calls().empty());
  // Type 0: the object's own resource's type record, +856 from its data.
  EXPECT_EQ(attach(0x02000175u, 0u, 0u, 0u, 0u), 20);
  EXPECT_EQ(type_rec_->call(0).ecx, kRes);
  EXPECT_EQ(ld32(kObj + 856), 0x01000038u);
  EXPECT_EQ(create_->call(1).args[0], kTypeRec);
}

TEST_F(ModelAttachTest, AnimatedItemGetsItsControllerAndIsAttached) {
  // Option bit 1 selects the animated item. No resource exists here, so the type ID alone finds
  // the record.
  EXPECT_EQ(attach(0x02000175u, 0x0100000Bu, 1u, 0u, 0u), 20);
  EXPECT_EQ(c.g_eax, kNew);
  // The order matters as well as the calls: the controller is ensured before the item is attached.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "CreateAnimated", "Ensure", "Attach"}));
  EXPECT_EQ(create_anim_->call(0).args[0], kRecord);
  EXPECT_EQ(create_anim_->call(0).args[1], 0x02000175u);
  EXPECT_EQ(ensure_->call(0).ecx, kNew);
  EXPECT_EQ(ensure_->call(0).args[0], 2u);
  EXPECT_EQ(attach_->call(0).ecx, kScene);
  EXPECT_EQ(attach_->call(0).args[0], kNew);
}

TEST_F(ModelAttachTest, FailuresAnswerZero) {
  // No scene object: nothing of the scene, +852 kept, +856 already written.
  st32(kObj + 4, 0);
  EXPECT_EQ(attach(0x02000175u, 0x0100000Bu, 0u, 0u, 0u), 20);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kObj + 856), 0x0100000Bu);
  EXPECT_EQ(lds32(kObj + 852), -1);
  // No record: the scale copy still happens.
  st32(kObj + 4, kScene);
  // Non-zero seeds make the clearing of w and of the byte at +126 visible.
  stf32(kScene + 244, 9.0f);
  st8(kScene + 126, 1);
  find_->returns(0);
  EXPECT_EQ(attach(0x02000175u, 0x0100000Bu, 0u, 0u, 0u), 20);
  EXPECT_EQ(c.g_eax, 0u);
  // 1.0 is the object's own scale from SetUp, since use_scale is 0.
  EXPECT_EQ(ldf32(kScene + 232), 1.0f);
  EXPECT_EQ(ldf32(kScene + 244), 0.0f);
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(lds32(kObj + 852), -1);
  // A refused set-up: nothing attached, +852 holds the variant.
  find_->returns(kRecord);
  create_anim_->returns(0);
  create_->returns(0);
  // Options 1 and then 0 cover both creation routines; the second call's different variant shows
  // that +852 was written again.
  EXPECT_EQ(attach(0x02000175u, 0x0100000Bu, 1u, 0u, 0u), 20);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(attach(0x02000176u, 0x0100000Bu, 0u, 0u, 0u), 20);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kObj + 852), 0x02000176u);
  // Covers all four calls of this test, none of which produced an item.
  EXPECT_TRUE(ensure_->calls().empty());
  EXPECT_TRUE(attach_->calls().empty());
}

}  // namespace model_attach_test
