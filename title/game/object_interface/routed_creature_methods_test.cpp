/*
 * Checks the routed creature's methods one at a time on an object, scene and model item in guest
 * memory. Every vtable slot up to 199 points at an address of its own, so a test can fake exactly
 * the slots and engine functions its method should reach. Results are read in three places: the
 * return of call_this for the argument bytes removed, the guest registers for the answer, and the
 * object's fields by raw offset. Several tests call the method twice with changed fields or fake
 * answers to cover both branches, so their call counts add up.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_interface/object_interface_test_support.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/platform.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_scene_setters.h"

namespace routed_creature_methods_test {

using namespace object_interface_support;

constexpr uint32_t kVt = 0x5F0000;
constexpr uint32_t kSlotBase = 0x5F1000;
// Sixteen bytes apart, so the address tells the slot: slot 37 is at 0x5F1000 + 0x250 = 0x5F1250.
uint32_t slot_fn(uint32_t n) { return kSlotBase + 0x10 * n; }
constexpr uint32_t kRef = 0x530000;
constexpr uint32_t kWalker = 0x531000;
constexpr uint32_t kPoint = 0x532000;
constexpr uint32_t kRecord = 0x533000;

class RoutedCreatureMethodsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object_with_model();
    // 200 entries cover the highest slot faked here, 183, and give the unfaked ones an address
    // too.
    for (uint32_t i = 0; i < 200; ++i) st32(kVt + 4 * i, slot_fn(i));
    put_object(kObj, kVt);
    stf32(guest_data::GameClock, 33.0f);
    // This is the limit for the squared distance, so the creature counts as near up to 2 units
    // away.
    stf32(guest_data::Float_30C740, 4.0f);
  }
};

TEST_F(RoutedCreatureMethodsTest, Setup) {
  auto& s37 = fake(slot_fn(37), "S37").pops(8);
  auto& ensure = fake(guest_addr::GameObject_EnsureAttachment, "Ensure").pops(16);
  auto& ref1168 = fake(guest_addr::GameObject_CreateAssetRef1168, "Ref1168").pops(4);
  auto& s128 = fake(guest_addr::GameObject_CallSlot128Zero, "S128");
  auto& bits = fake(guest_addr::GameObject_SetLinkedWordBits, "Bits").pops(4);
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kRef);
  // Answers with the address it was given, as a constructor does, because the set-up takes the
  // reference from EAX after this call.
  auto& make = fake(guest_addr::AssetRefB_Construct, "MakeRef").does(
      [](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx; });
  auto& resolve = fake(guest_addr::ListAsset_ResolveAndScale, "Resolve").pops(4).returns(1);
  st32(kObj + 1192, 0x0B000007);
  st32(kObj + 1200, 0x0E000003);
  // The fields the set-up has to clear start non-zero, so the zero checks below prove that they
  // were written.
  st32(kObj + 1520, 9);
  st8(kObj + 1524, 1);
  st8(kObj + 1512, 1);
  for (uint32_t off : {1356u, 1364u, 1368u, 1384u, 1404u}) st32(kObj + off, 5);
  EXPECT_EQ(call_this(RoutedCreature_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(s37.call(0).args[0], 0u);
  EXPECT_EQ(s37.call(0).args[1], 0u);
  EXPECT_EQ(ensure.call(0).args[2], 0x0200005Fu);
  EXPECT_EQ(ensure.call(0).args[3], 0x0100000Du);
  for (uint32_t off : {1356u, 1364u, 1368u, 1384u, 1404u}) EXPECT_EQ(ld32(kObj + off), 0u) << off;
  EXPECT_EQ(ldf32(kObj + 1400), 100.0f);
  EXPECT_EQ(ldf32(kObj + 1376), 2.5f);
  EXPECT_EQ(ldf32(kObj + 1380), 1.5f);
  EXPECT_EQ(ldf32(kObj + 1416), 1.5f);
  EXPECT_EQ(ld32(kObj + 980), 0xFFFFFFFFu);
  EXPECT_EQ(ldf32(kObj + 1492), 1.0f);
  // The timer's second word has to equal the clock from the fixture, 33.0.
  EXPECT_EQ(ldf32(kObj + 1496), 33.0f);
  EXPECT_EQ(ref1168.call(0).args[0], 0x0B000007u);
  EXPECT_EQ(s128.call(0).ecx, kObj);
  EXPECT_EQ(ld32(kObj + 1520), 0u);
  EXPECT_EQ(ld8(kObj + 1524), 0u);
  EXPECT_EQ(ld8(kObj + 1512), 0u);
  EXPECT_EQ(bits.call(0).args[0], 3u);
  EXPECT_EQ(alloc.call(0).args[0], 28u);
  EXPECT_EQ(make.call(0).ecx, kRef);
  EXPECT_EQ(ld32(kObj + 1516), kRef);
  EXPECT_EQ(resolve.call(0).ecx, kRef);
  EXPECT_EQ(resolve.call(0).args[0], 0x0E000003u);
  // An unresolvable route: -1, the reference kept.
  resolve.returns(0xFFFFFF00u);
  // The fake now answers 0xFFFFFF00: non-zero as a word but zero in AL, which is the part that
  // counts.
  EXPECT_EQ(call_this(RoutedCreature_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kObj + 1516), kRef);
  // A failed allocation: 2, no route.
  alloc.returns(0);
  EXPECT_EQ(call_this(RoutedCreature_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObj + 1516), 0u);
  // Still two each, from the first two calls: with a null allocation neither the constructor nor
  // the look-up runs.
  EXPECT_EQ(resolve.calls().size(), 2u);
  EXPECT_EQ(make.calls().size(), 2u);
}

TEST_F(RoutedCreatureMethodsTest, SetupFromRecord) {
  auto& s41 = fake(slot_fn(41), "S41").returns(2);
  // The fake overwrites the 2 that slot 41 left at +944, so an EAX of 7 proves the field is read
  // after slot 136 and not before.
  auto& s136 = fake(slot_fn(136), "S136").pops(4).does([](GuestContext&, const FakeCall&) {
    st32(kObj + 944, 7);
  });
  // The route id sits at +64 of the record and has to arrive at +1200 of the object.
  st32(kRecord + 64, 0x0E000005);
  EXPECT_EQ(call_this(RoutedCreature_SetupFromRecord, kObj, 0u, kRecord), 8);
  EXPECT_EQ(ld32(kObj + 1200), 0x0E000005u);
  EXPECT_EQ(s41.calls().size(), 1u);
  EXPECT_EQ(ld8(kObj + 1524), 1u);
  EXPECT_EQ(s136.call(0).args[0], 0xBF800000u);
  EXPECT_EQ(c.g_eax, 7u);
}

TEST_F(RoutedCreatureMethodsTest, StepWithoutFixedPointTargetsHome) {
  auto& s151 = fake(slot_fn(151), "S151").pops(4);
  auto& s183 = fake(slot_fn(183), "S183").pops(4);
  auto& move = fake(guest_addr::GameObject_MoveLocalAndSnap, "Move");
  for (uint32_t i = 0; i < 4; ++i) stf32(kObj + 672 + 4 * i, 1.0f + i);
  // Bit 0x10 is clear, so the home branch is taken. The low byte 0x01 gains 0x20 and the high byte
  // 0x01 stays, which gives 0x0121.
  st16(kObj + 560, 0x0101);
  EXPECT_EQ(call_this(RoutedCreature_StepTowardsPoint, kObj, kPoint), 4);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ldf32(kObj + 740 + 4 * i), 1.0f + i);
  EXPECT_EQ(ld16(kObj + 560), 0x0121u);
  // The pointer refers to the object's own copy of the home point at +740, not to the home field
  // at +672.
  EXPECT_EQ(ld32(kObj + 736), kObj + 740);
  EXPECT_EQ(s151.call(0).args[0], 0u);
  // The home branch returns early: neither slot 183 nor the move is reached.
  EXPECT_TRUE(s183.calls().empty());
  EXPECT_TRUE(move.calls().empty());
}

TEST_F(RoutedCreatureMethodsTest, StepWithFixedPoint) {
  auto& s183 = fake(slot_fn(183), "S183").pops(4).returns(1);
  auto& s149 = fake(slot_fn(149), "S149").pops(4);
  auto& steer = fake(guest_addr::GameObject_SteerQueryOnRecord, "Steer").pops(4);
  // Leaves a value on the x87 stack, since the routine pops one after the turn.
  auto& turn = fake(guest_addr::GameObject_TurnTowardsTarget, "Turn").pops(4).returns_st0(0.5);
  auto& move = fake(guest_addr::GameObject_MoveLocalAndSnap, "Move");
  auto& find = fake(guest_addr::FindObjectByIdOfClass, "Find").returns(kWalker);
  auto& hold = fake(guest_addr::PathWalker_BeginHold, "Hold").pops(4);
  st16(kObj + 560, 0x10);
  stf32(kScene + 200, 1.0f);
  stf32(kScene + 208, 1.0f);
  // The 9.0 is the height and takes no part in the distance; the offsets that count are 1.0 in x
  // and 1.5 in z.
  const float pts[4] = {2.0f, 9.0f, 2.5f, 1.0f};
  for (uint32_t i = 0; i < 4; ++i) stf32(kPoint + 4 * i, pts[i]);
  // d² = 1 + 2.25, within 4: near.
  EXPECT_EQ(call_this(RoutedCreature_StepTowardsPoint, kObj, kPoint), 4);
  EXPECT_EQ(ldf32(kObj + 1440), 1.0f);
  EXPECT_EQ(s183.call(0).args[0], kPoint);
  EXPECT_TRUE(s149.calls().empty());
  ASSERT_EQ(steer.calls().size(), 1u);
  uint32_t local = steer.call(0).args[0];
  // Steering works on a copy on the guest stack, while slot 183 above got the caller's own
  // address.
  EXPECT_NE(local, kPoint);
  EXPECT_EQ(turn.call(0).args[0], 0x3DCCCCCDu);
  EXPECT_EQ(move.calls().size(), 1u);
  // Farther and arrived: the walker is held.
  stf32(kPoint + 8, 4.0f);
  // With z now 4.0, d² is 1 + 9 = 10, above the limit of 4, so the flag drops to 0.0. The answer
  // has a zero AL, which opens the walker branch.
  s183.returns(0xFFFFFF00u);
  st32(kObj + 1520, 21);
  st8(kObj + 561, 0x01);
  EXPECT_EQ(call_this(RoutedCreature_StepTowardsPoint, kObj, kPoint), 4);
  EXPECT_EQ(ldf32(kObj + 1440), 0.0f);
  // 0x40 is added to the 0x01 that was already in the byte.
  EXPECT_EQ(ld8(kObj + 561), 0x41u);
  EXPECT_EQ(s149.call(0).args[0], 0x3F800000u);
  EXPECT_EQ(find.call(0).args[0], 21u);
  EXPECT_EQ(hold.call(0).ecx, kWalker);
  EXPECT_EQ(hold.call(0).args[0], 0u);
  // Two moves for two calls: holding the walker does not stop the creature's own step.
  EXPECT_EQ(move.calls().size(), 2u);
}

TEST_F(RoutedCreatureMethodsTest, DropTypedObject) {
  auto& s132 = fake(slot_fn(132), "S132");
  uint32_t tail[2] = {9, 9};
  auto& create = fake(guest_addr::CreateTypedObject, "Create").does([&](GuestContext&, const FakeCall& k) {
    // Arguments 10 and 11 are taken from the stack itself. On entry k.esp holds the return
    // address, so argument n lies at k.esp + 4 + 4 * n. They have to be read inside the fake,
    // while the frame still exists.
    tail[0] = ld32(k.esp + 4 + 4 * 10);
    tail[1] = ld32(k.esp + 4 + 4 * 11);
  });
  // No walker is claimed yet: nothing is created, but slot 132 still runs.
  EXPECT_EQ(call_this(RoutedCreature_DropTypedObject, kObj, 0u), 4);
  EXPECT_TRUE(create.calls().empty());
  EXPECT_EQ(s132.calls().size(), 1u);
  st32(kObj + 1520, 3);
  // The position becomes (10, 11, 12, 13). With all angles zero the drop point is x 10 - 0 = 10
  // and z 12 - 1 = 11, so height and z are both expected as 11.
  for (uint32_t i = 0; i < 4; ++i) stf32(kScene + 200 + 4 * i, 10.0f + i);
  for (uint32_t i = 0; i < 4; ++i) stf32(kScene + 216 + 4 * i, 0.0f);
  EXPECT_EQ(call_this(RoutedCreature_DropTypedObject, kObj, 0u), 4);
  ASSERT_EQ(create.calls().size(), 1u);
  const auto& a = create.call(0).args;
  EXPECT_EQ(a[0], 0x01000098u);
  EXPECT_EQ(a[1], 0x04000038u);
  EXPECT_EQ(a[2], bits(10.0f));
  EXPECT_EQ(a[3], bits(11.0f));
  EXPECT_EQ(a[4], bits(11.0f));
  EXPECT_EQ(a[5], bits(13.0f));
  EXPECT_EQ(a[6], 0u);
  EXPECT_EQ(tail[0], 0u);
  EXPECT_EQ(tail[1], 0x3F800000u);
  EXPECT_EQ(ld8(kObj + 561) & 0x80, 0x80);
  EXPECT_EQ(s132.calls().size(), 2u);
}

TEST_F(RoutedCreatureMethodsTest, StartDriveAnimation) {
  auto& restart = fake(guest_addr::GameObject_RestartAnimation, "Restart").pops(4);
  auto& entry = fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
  st32(kObj + 588, 9);
  EXPECT_EQ(call_this(RoutedCreature_StartDriveAnimation, kObj), 0);
  EXPECT_EQ(ld32(kObj + 588), 0u);
  EXPECT_EQ(ld32(kObj + 1452), 0x3F19999Au);
  EXPECT_EQ(ld32(kObj + 968), 4u);
  EXPECT_EQ(restart.call(0).args[0], 0x0900002Au);
  // What is passed is the address of the drive field, not its value.
  EXPECT_EQ(entry.call(0).args[0], kObj + 1452);
  // Setting the fixed-point bit switches the drive value from 0.6 to 10.0.
  st8(kObj + 560, 0x10);
  EXPECT_EQ(call_this(RoutedCreature_StartDriveAnimation, kObj), 0);
  EXPECT_EQ(ldf32(kObj + 1452), 10.0f);
}

TEST_F(RoutedCreatureMethodsTest, MoveByModelMotion) {
  // Writes x alone, so the zeros expected in the other components show that the routine cleared
  // the vector beforehand.
  fake(guest_addr::GameObject_ApplyModelOffset, "Offset").pops(8).does([](GuestContext&, const FakeCall& k) {
    stf32(k.args[0], 1.0f);
  });
  auto& matrix = fake(guest_addr::BuildRotationMatrix, "Matrix").pops(8);
  // Copies input to output unrotated, so the result shows nothing but the mirroring.
  fake(guest_addr::Xgx_VectorTransform, "Transform").pops(12).does([](GuestContext& g, const FakeCall& k) {
    for (uint32_t i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, ld32(k.args[1] + 4 * i));
    g.g_eax = k.args[0];
  });
  std::vector<float> moved;
  // The vector is copied out inside the fake because it is a guest local that is released before
  // the routine returns.
  auto& translate = fake(guest_addr::SceneObject_Translate, "Translate").pops(4).does(
      [&](GuestContext&, const FakeCall& k) { moved = floats_at(k.args[0], 4); });
  EXPECT_EQ(call_this(RoutedCreature_MoveByModelMotion, kObj), 0);
  EXPECT_EQ(moved, (std::vector<float>{1.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(matrix.call(0).args[0], kScene + 216);
  EXPECT_EQ(matrix.call(0).args[1], 4u);
  EXPECT_EQ(translate.call(0).ecx, kScene);
  st8(kObj + 1512, 1);
  EXPECT_EQ(call_this(RoutedCreature_MoveByModelMotion, kObj), 0);
  // With the side byte set, the same motion arrives with x negated.
  EXPECT_EQ(moved, (std::vector<float>{-1.0f, 0.0f, 0.0f, 0.0f}));
}

TEST_F(RoutedCreatureMethodsTest, HandleMessageContinuesInTheBase) {
  // The base handler takes (value, flag, hits), removes them and answers nothing.
  auto& base = fake(guest_addr::RegionCreature_ReactToHit, "Base");
  st32(kObj + 588, 0x16000004);
  EXPECT_EQ(call_this(RoutedCreature_HandleMessage, kObj, 1u, 2u, 3u), 12);
  EXPECT_EQ(ld32(kObj + 588), 0u);
  EXPECT_EQ(base.call(0).ecx, kObj);
  // The base handler sees the test's own return address, which proves it was jumped to and not
  // called.
  EXPECT_EQ(base.call(0).ret, kTestReturn);
  EXPECT_EQ(base.call(0).args[0], 1u);
  EXPECT_EQ(base.call(0).args[1], 2u);
  EXPECT_EQ(base.call(0).args[2], 3u);
  map(guest_addr::RegionCreature_ReactToHit, nullptr);  // nothing there: still removes 12
  EXPECT_EQ(call_this(RoutedCreature_HandleMessage, kObj, 1u, 2u, 3u), 12);
}

}  // namespace routed_creature_methods_test
