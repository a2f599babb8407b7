/*
 * Checks the model creation routines on one object with a scene, a resource node and a single
 * progress entry, all in guest memory at fixed addresses. The fixture's fakes stand for model
 * creation, the progress lookup and the value read through slot 21, and the tests change their
 * answers to steer each routine down its branches. What counts is which calls appear in the log
 * and in what order, together with EAX and the flag bits left in the object and the entry. Several
 * tests run their cases in sequence on the same memory, so a later step can depend on what an
 * earlier one stored.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_small_classes.h"

namespace model_routines_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kEntry = 0x530000;
constexpr uint32_t kVtable = 0x540000;
constexpr uint32_t kSlot21 = 0x541000;
constexpr uint32_t kSlot118 = 0x541010;
constexpr uint32_t kSlot41 = 0x541020;

// The shared forwarder of another library: a jump into virtual slot 41 of ECX with the caller's
// stack, so that slot 41 answers and removes the arguments.
void invoke_virtual164() {
  // The jump pushes no new return address, so the target sees the stack just as the forwarder's
  // caller left it.
  GuestContext& g = guest_ctx();
  g.ijump(ld32(ld32(g.g_ecx) + 4 * 41));
}

// By default a model is made, the progress lookup gives kEntry, and slot 21 answers 4.0, below the
// constant 5.0. Slots 118 and 41 are left to the one test that needs them.
class ModelRoutinesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kObj, kVtable);
    st32(kVtable + 4 * 21, kSlot21);
    st32(kVtable + 4 * 118, kSlot118);
    st32(kObj + 4, kScene);
    st32(kObj + 16, kNode);
    // The registry index that the routines pass to the progress lookup; the tests expect to see
    // this 7 as its argument.
    st32(kNode + 200, 7);
    stf32(guest_data::FloatFive, 5.0f);
    create_ = &fake(guest_addr::CreateModelForObject, "Create").pops(4).returns(0x550000);
    element_ = &fake(guest_addr::ArrayElement32, "Element").pops(4).returns(kEntry);
    value_ = &fake(kSlot21, "Slot21").returns_st0(4.0);
  }
  FakeGuestFunction* create_;
  FakeGuestFunction* element_;
  FakeGuestFunction* value_;
};

TEST_F(ModelRoutinesTest, CreateFromMemberNeedsSceneAndNode) {
  EXPECT_EQ(call_this(Object_CreateModelFromMember16, kObj), 0);
  // The routine sets no result of its own on this path, so the creator's EAX reaches the caller.
  // With the scene or node missing it is 0.
  EXPECT_EQ(c.g_eax, 0x550000u);
  EXPECT_EQ(create_->call(0).ecx, kScene);
  EXPECT_EQ(create_->call(0).args[0], kNode);
  for (uint32_t field : {4u, 16u}) {
    clear_calls();
    uint32_t keep = ld32(kObj + field);
    st32(kObj + field, 0);
    EXPECT_EQ(call_this(Object_CreateModelFromMember16, kObj), 0);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_TRUE(call_log().empty());
    st32(kObj + field, keep);
  }
}

TEST_F(ModelRoutinesTest, EnsureModelAttachesTheDefaultItemWhenNoModelIsMade) {
  auto& find = fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x560000);
  auto& item = fake(guest_addr::CreateItemForTypedRecord, "Item").returns(0x570000);
  auto& attach = fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
  EXPECT_EQ(call_this(Object_EnsureModelOrDefault, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Create"}));

  clear_calls();
  // A zero from the creator counts as no model, which opens the path to the default item.
  create_->returns(0);
  EXPECT_EQ(call_this(Object_EnsureModelOrDefault, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Create", "Find", "Item", "Attach"}));
  EXPECT_EQ(find.calls().back().args[0], 0x01000008u);
  EXPECT_EQ(item.calls().back().args[0], 0x560000u);
  EXPECT_EQ(item.calls().back().args[1], 0x02000002u);
  EXPECT_EQ(attach.calls().back().ecx, kScene);
  EXPECT_EQ(attach.calls().back().args[0], 0x570000u);

  clear_calls();  // no resource node: the default item at once
  st32(kObj + 16, 0);
  EXPECT_EQ(call_this(Object_EnsureModelOrDefault, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "Item", "Attach"}));

  clear_calls();  // no item made: nothing attached
  item.returns(0);
  EXPECT_EQ(call_this(Object_EnsureModelOrDefault, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "Item"}));
  EXPECT_EQ(c.g_eax, 2u);

  clear_calls();  // neither: nothing at all
  // The scene is needed even for the default item, because the item is attached to it. The answer
  // is still 2.
  st32(kObj + 4, 0);
  EXPECT_EQ(call_this(Object_EnsureModelOrDefault, kObj), 0);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(c.g_eax, 2u);
}

TEST_F(ModelRoutinesTest, InitProgressModelByNodeTypeAndProgressBit) {
  struct Case {
    uint32_t type, progress;
    bool marks, creates;
  };
  // Both accepted types mark the object, but a model is made only if the entry's bit 0 is set. The
  // last case has that bit and an unaccepted type, so neither happens.
  for (const Case& k : {Case{0x4A000012, 1, true, true}, Case{0x4A00000B, 1, true, true},
                        Case{0x4A000012, 0, true, false}, Case{0x4A000013, 1, false, false}}) {
    clear_calls();
    st32(kNode + 52, k.type);
    st32(kEntry + 20, k.progress);
    // Starting from 0x10 shows that the mark is added by OR: 0x11 afterwards, with the other bit
    // kept.
    st32(kObj + 952, 0x10);
    EXPECT_EQ(call_this(Object_InitProgressModel, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(ld32(kObj + 952), k.marks ? 0x11u : 0x10u);
    EXPECT_EQ(create_->count(), k.creates ? 1u : 0u);
    if (k.marks) {
      EXPECT_EQ(element_->calls().back().ecx, guest_data::GameProgress);
      EXPECT_EQ(element_->calls().back().args[0], 7u);
    }
    create_->clear();
    element_->clear();
  }
}

TEST_F(ModelRoutinesTest, UpdateProgressModelMakesTheModelOnceBelowTheConstant) {
  st32(kObj + 952, 0);
  EXPECT_EQ(call_this(Object_UpdateProgressModel, kObj), 0);  // not governed
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_TRUE(call_log().empty());

  st32(kObj + 952, 1);
  value_->returns_st0(5.0);  // equal: not below
  EXPECT_EQ(call_this(Object_UpdateProgressModel, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Element", "Slot21"}));
  EXPECT_EQ(ld32(kEntry + 20), 0u);

  clear_calls();
  value_->returns_st0(4.999);
  // The unrelated bit 0x100 must survive when bit 0 is added, giving 0x101.
  st32(kEntry + 20, 0x100);
  int depth = c.g_fpu_top;
  EXPECT_EQ(call_this(Object_UpdateProgressModel, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Element", "Slot21", "Create"}));
  EXPECT_EQ(ld32(kEntry + 20), 0x101u);
  EXPECT_EQ(c.g_fpu_top, depth);  // the value is popped

  // The entry now holds bit 0 from the step before, so the routine stops after the lookup: slot 21
  // is not asked and no second model is made.
  clear_calls();
  EXPECT_EQ(call_this(Object_UpdateProgressModel, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Element"}));
}

TEST_F(ModelRoutinesTest, SlotRequestThenSlot41WithTheCallersArguments) {
  // Slot 118 takes four arguments and removes their 16 bytes itself, which leaves the caller's two
  // arguments on top of the stack for slot 41.
  auto& request = fake(kSlot118, "Slot118").pops(16);
  st32(kVtable + 4 * 41, kSlot41);
  map(guest_addr::InvokeVirtual164, invoke_virtual164);
  auto& forward = fake(kSlot41, "Slot41").pops(8).returns(0x99);
  // The 8 bytes are those removed by slot 41, since the routine ends in a jump and does no
  // clean-up of its own.
  EXPECT_EQ(call_this(Object_InvokeSlot118Then41, kObj, 0xA1u, 0xA2u), 8);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Slot118", "Slot41"}));
  EXPECT_EQ(request.call(0).ecx, kObj);
  EXPECT_EQ(request.call(0).args[0], 0x01000029u);
  EXPECT_EQ(request.call(0).args[1], 0x04000150u);
  EXPECT_EQ(request.call(0).args[2], 1u);
  EXPECT_EQ(request.call(0).args[3], 1u);
  EXPECT_EQ(forward.call(0).ecx, kObj);
  // Slot 41 returns directly to the test's return address, which proves that it was reached by a
  // jump and not by a call.
  EXPECT_EQ(forward.call(0).ret, kTestReturn);
  EXPECT_EQ(forward.call(0).args[0], 0xA1u);
  EXPECT_EQ(forward.call(0).args[1], 0xA2u);
  EXPECT_EQ(c.g_eax, 0x99u);
}

}  // namespace model_routines_test
