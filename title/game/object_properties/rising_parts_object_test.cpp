/*
 * Exercises an object that lifts its scene object in fixed steps, from creation and default ids
 * through start, reset and update. The fixture links one object to one scene object and fills in
 * the two float constants the sums below rely on. The word at kRiseState steers everything: 0
 * waits, 1 rises and 2 is raised, while the height at kScene + 204 climbs to kTargetHeight. Calls
 * that leave the object go to recording fakes, so order and arguments can be checked too.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/game_state/small_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_core/resource_node.h"
#include "title/game/object_properties/turnable_parts_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_properties.h"

namespace rising_parts_object_test {

namespace Tp = TurnablePartsObject;
namespace Rp = RisingPartsObject;
using Log = std::vector<std::string>;

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kOwner = 0x530000;
constexpr uint32_t kSlot37 = 0x600000;

class RisingTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Precision-control bits of 00 make the x87 round its results to 24 bits, the width of a
    // float.
    c.g_fpu_cw = 0x007F;
    for (uint32_t n = 0; n < 40; ++n) st32(kVtable + 4 * n, 0);
    // Entries are 4 bytes wide, so slot 37 sits at offset 148; the other 39 cleared entries stay
    // 0.
    st32(kVtable + 4 * 37, kSlot37);
    put_object(kObj, kVtable);
    st32(kObj + RegisteredObject::kSceneObject, kScene);
    stf32(guest_data::FloatTwenty, 20.0f);
    stf32(guest_data::Float_2FCE58, 0.75f);
  }
};

TEST_F(RisingTest, CreateAndDescriptor) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kObj);
  fake(guest_addr::GameObject_Construct, "GameObject_Construct");
  auto& params = fake(guest_addr::ObjectParamBlock_ctor, "ObjectParamBlock_ctor");
  EXPECT_EQ(icall_std(guest_addr::RisingPartsObject_Create_Entry7E530), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(alloc.call(0).args[0], 1212u);
  EXPECT_EQ(params.call(0).ecx, kObj + 1064);
  EXPECT_EQ(call_log(), (Log{"MemAlloc", "GameObject_Construct", "ObjectParamBlock_ctor"}));
  EXPECT_EQ(ld32(kObj), guest_data::RisingPartsObject_vtable);
  // With the allocation answering 0, the creator has to hand that 0 back in EAX.
  alloc.returns(0);
  EXPECT_EQ(call_std(RisingPartsObject_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_this(RisingPartsObject_GetTypeDescriptor, kObj), 0);
  EXPECT_EQ(c.g_eax, guest_data::RisingPartsObject_TypeDescriptor);
}

TEST_F(RisingTest, DefaultIdsWithTheOwnersPackage) {
  EXPECT_EQ(call_this(RisingPartsObject_SetDefaultIds, kObj), 0);
  EXPECT_EQ(ld32(kObj + Tp::kPackage), 0x0100006Bu);
  EXPECT_EQ(ld32(kObj + Tp::kPackage3), 0x0100006Bu);
  EXPECT_EQ(ld32(kObj + Tp::kPart1), 0x0200009Au);
  EXPECT_EQ(ld32(kObj + Tp::kPart2), 0x02000099u);
  EXPECT_EQ(ld32(kObj + Tp::kPart3), 0x020000EBu);
  // The node's owner has not been written yet at this point, and the default package is still
  // expected.
  st32(kObj + RegisteredObject::kResourceNode, kNode);
  EXPECT_EQ(call_this(RisingPartsObject_SetDefaultIds, kObj), 0);
  EXPECT_EQ(ld32(kObj + Tp::kPackage3), 0x0100006Bu);
  st32(kNode + ResourceNode::kOwner, kOwner);
  st32(kOwner + SmallObject::kPackageKey, 0x01000123);
  EXPECT_EQ(call_this(RisingPartsObject_SetDefaultIds, kObj), 0);
  EXPECT_EQ(ld32(kObj + Tp::kPackage3), 0x01000123u);
  // Only kPackage3 follows the owner's key; kPackage keeps the default.
  EXPECT_EQ(ld32(kObj + Tp::kPackage), 0x0100006Bu);
}

TEST_F(RisingTest, StartRiseOnlyFromWaiting) {
  const struct {
    uint32_t before, after;
  } cases[] = {{0, 1}, {1, 1}, {2, 2}};
  for (const auto& k : cases) {
    st32(kObj + Rp::kRiseState, k.before);
    // The 8 is the number of stack bytes the callee removes, two 4-byte arguments. EAX carries the
    // state from before the call, so only the 0 case differs from the state left behind.
    EXPECT_EQ(call_this(RisingPartsObject_StartRise, kObj, 5u, 6u), 8);
    EXPECT_EQ(c.g_eax, k.before);
    EXPECT_EQ(ld32(kObj + Rp::kRiseState), k.after);
  }
}

TEST_F(RisingTest, ResetPlacesTheTargetAndSnapsARaisedObject) {
  auto& s37 = fake(kSlot37, "slot37").pops(8);
  stf32(kScene + 204, 3.0f);
  EXPECT_EQ(call_this(RisingPartsObject_Reset, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(s37.call(0).args[0], 1u);
  EXPECT_EQ(s37.call(0).args[1], 0u);
  // The target is the current height plus the constant: 3 + 20 = 23. A waiting object gets the
  // target but is not moved.
  EXPECT_EQ(ldf32(kObj + Rp::kTargetHeight), 23.0f);
  EXPECT_EQ(ldf32(kScene + 204), 3.0f);

  st32(kObj + Rp::kRiseState, 2);
  // Set to 1 beforehand so that the clearing, which must go with a changed position, can be seen.
  st8(kScene + 126, 1);
  EXPECT_EQ(call_this(RisingPartsObject_Reset, kObj), 0);
  EXPECT_EQ(ldf32(kScene + 204), 23.0f);
  EXPECT_EQ(ld8(kScene + 126), 0u);

  // Without a scene object the base height counts as 0, so the target is 0 + 20.
  st32(kObj + RegisteredObject::kSceneObject, 0);
  EXPECT_EQ(call_this(RisingPartsObject_Reset, kObj), 0);
  EXPECT_EQ(ldf32(kObj + Rp::kTargetHeight), 20.0f);
}

TEST_F(RisingTest, UpdateRisesAStepAndKeepsTheOvershoot) {
  auto& base = fake(guest_addr::TurnablePartsObject_Update, "TurnablePartsObject_Update").returns(2);
  stf32(kScene + 204, 1.0f);
  stf32(kObj + Rp::kTargetHeight, 2.0f);
  EXPECT_EQ(call_this(RisingPartsObject_Update, kObj), 0);  // waiting: no step
  EXPECT_EQ(ldf32(kScene + 204), 1.0f);
  EXPECT_EQ(base.call(0).ecx, kObj);
  st32(kObj + Rp::kRiseState, 1);
  EXPECT_EQ(call_this(RisingPartsObject_Update, kObj), 0);
  // 1.0 + 0.75 = 1.75 is still below 2.0, so the state stays 1; the next step gives 2.5, passes
  // the target and ends the rise.
  EXPECT_EQ(ldf32(kScene + 204), 1.75f);
  EXPECT_EQ(ld32(kObj + Rp::kRiseState), 1u);
  EXPECT_EQ(call_this(RisingPartsObject_Update, kObj), 0);
  EXPECT_EQ(ldf32(kScene + 204), 2.5f);
  EXPECT_EQ(ld32(kObj + Rp::kRiseState), 2u);
  EXPECT_EQ(call_this(RisingPartsObject_Update, kObj), 0);
  // A raised object is no longer stepped, nor pulled back from 2.5 to the target of 2.0.
  EXPECT_EQ(ldf32(kScene + 204), 2.5f);
  EXPECT_EQ(c.g_eax, 2u);

  // Reaching the target exactly raises; a NaN target never does.
  st32(kObj + Rp::kRiseState, 1);
  // 1.25 + 0.75 is exactly 2.0 in binary, so this hits the equality case without rounding.
  stf32(kScene + 204, 1.25f);
  EXPECT_EQ(call_this(RisingPartsObject_Update, kObj), 0);
  EXPECT_EQ(ld32(kObj + Rp::kRiseState), 2u);
  st32(kObj + Rp::kRiseState, 1);
  // Comparisons with NaN are false, so the rise has no end here and the state stays 1.
  stf32(kObj + Rp::kTargetHeight, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(call_this(RisingPartsObject_Update, kObj), 0);
  EXPECT_EQ(ld32(kObj + Rp::kRiseState), 1u);
}

}  // namespace rising_parts_object_test
