/*
 * Exercises the path-steered object's routines, and two of the routed creature's, one at a time on
 * hand-laid guest memory. The shared fixture builds one object with a model and a vtable of
 * distinct slot addresses; each test then pokes fields by raw byte offset, puts fakes at the
 * addresses the routine calls, runs it and reads back fields, registers and recorded arguments.
 * Routines that are not faked run for real, so a set-up test also passes through the choice of the
 * next point. The number call_this returns is compared with four bytes for each stack argument.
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
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/platform.h"

namespace path_steered_object_test {

using namespace object_interface_support;

constexpr uint32_t kVt = 0x5F0000;
constexpr uint32_t kSlotBase = 0x5F1000;
// Gives each vtable slot its own address, 0x10 apart, so a fake can stand on one slot alone: slot
// 41 is 0x5F1290 and slot 48 is 0x5F1300.
uint32_t slot_fn(uint32_t n) { return kSlotBase + 0x10 * n; }
constexpr uint32_t kRef = 0x530000, kRefVt = 0x5E0000, kRefPoint = 0x5E1000;
constexpr uint32_t kCache = 0x531000, kAsset = 0x532000;

class PathSteeredObjectTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object_with_model();
    // Sixty slots take 240 bytes, which ends well below the slot addresses that start 0x1000 above
    // the table.
    for (uint32_t i = 0; i < 60; ++i) st32(kVt + 4 * i, slot_fn(i));
    put_object(kObj, kVt);
    stf32(guest_data::FloatZero, 0.0f);
  }
  // A point list of n points (10 i, 1, 2, 3) behind the AssetRef at +1028.
  void put_list(uint32_t n) {
    // The count and the points come by different ways. The count is reached through object +1028,
    // ref +4, cache +8 and asset +72, while a point comes from a call to the second slot of the
    // ref's own vtable. Both must be laid out before a routine that walks the list runs.
    st32(kObj + 1028, kRef);
    put_vtable(kRefVt, {0, kRefPoint});
    put_object(kRef, kRefVt);
    st32(kRef + 4, kCache);
    st32(kCache + 8, kAsset);
    st32(kAsset + 72, n);
    // Takes an output address and an index, and hands the output address back in EAX, which
    // callers may read instead of their own buffer. Index 2 gives (20, 1, 2, 3).
    fake(kRefPoint, "Point").pops(8).does([](GuestContext& g, const FakeCall& k) {
      put_floats_at(k.args[0], 10.0f * static_cast<float>(k.args[1]));
      g.g_eax = k.args[0];
    });
  }
  static void put_floats_at(uint32_t a, float x) {
    stf32(a, x);
    stf32(a + 4, 1.0f);
    stf32(a + 8, 2.0f);
    stf32(a + 12, 3.0f);
  }
};

TEST_F(PathSteeredObjectTest, StartMoveAnimation) {
  auto& req = fake(guest_addr::GameObject_RequestAnimation, "Request").pops(4);
  auto& entry = fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
  // A non-zero value is planted at +588 so that the later check for 0 proves the routine clears
  // it.
  st32(kObj + 588, 5);
  EXPECT_EQ(call_this(PathSteeredObject_StartMoveAnimation, kObj, bits(0.5f), 3u), 8);
  EXPECT_EQ(req.call(0).args[0], 0x09000025u);
  // The drive is handed over by address, so the model entry refers to the field at +1068 itself,
  // which has to hold the new value as well.
  EXPECT_EQ(entry.call(0).args[0], kObj + 1068);
  EXPECT_EQ(ldf32(kObj + 1068), 0.5f);
  EXPECT_EQ(ld32(kObj + 956), 3u);
  EXPECT_EQ(ld32(kObj + 588), 0u);
  // With the top bit of the byte at +561 set, the same call asks for a different animation; the
  // arguments and the return stay the same.
  st8(kObj + 561, 0x80);
  EXPECT_EQ(call_this(PathSteeredObject_StartMoveAnimation, kObj, bits(0.5f), 3u), 8);
  EXPECT_EQ(req.call(1).args[0], 0x09000126u);
}

TEST_F(PathSteeredObjectTest, PickNextPoint) {
  put_list(2);
  // With two points and index 1 current, the other one is index 0. No random fake is in place yet,
  // as this case is settled without a draw.
  st32(kObj + 1064, 1);
  EXPECT_EQ(call_this(PathSteeredObject_PickNextPoint, kObj, 0u), 4);
  EXPECT_EQ(ld32(kObj + 1064), 0u);  // two points alternate
  EXPECT_EQ(floats_at(kObj + 740, 4), (std::vector<float>{0, 1, 2, 3}));
  // These are the bits of the largest finite float. A reset to it means the first distance
  // measured toward the new point cannot count as moving away.
  EXPECT_EQ(ld32(kObj + 1060), 0x7F7FFFFFu);
  // Five points from index 3 use a draw modulo 3. Remainders 0, 1 and 2 lead to indices 4, 0 and
  // 1, so neither the current point nor the one just before it can come up.
  put_list(5);
  auto& rnd = fake(guest_addr::Random_Int, "Rand").returns(7);
  st32(kObj + 1064, 3);
  EXPECT_EQ(call_this(PathSteeredObject_PickNextPoint, kObj, 2u), 4);
  // (7 mod 3) + 3 + 1 = 5 mod 5 = 0.
  EXPECT_EQ(ld32(kObj + 1064), 0u);
  EXPECT_EQ(ld32(kObj + 956), 2u);
  EXPECT_EQ(rnd.call(0).ecx, guest_data::GameRandomSeed);
}

// Walks the set-up through its early exits in order: no model, then no memory for the first
// reference, then a zero word at object +4. The first two report -1 in EAX.
TEST_F(PathSteeredObjectTest, SetupDefaultsAndFailures) {
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(0);
  EXPECT_EQ(call_this(PathSteeredObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(attach.call(0).args[1], 0x01000085u);
  // From here the model attaches, so the next run gets as far as the allocation, which is made to
  // fail by returning 0.
  attach.returns(kItem);
  fake(guest_addr::RateNode_SetRate, "Rate").pops(4);
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(0);
  put_floats(kObj + 1044, {0.02f, 0.3f, 0.2f});
  constexpr uint32_t kNode = 0x540000;
  st32(kObj + 16, kNode);
  // The fifth word lands at node +68. It differs from the first so that the value found at +1024
  // shows which of the two was taken.
  put_words(kNode + 52, {0x0B000000, 0, 0, 0, 0x0B000007});
  // Holds -1 beforehand, and the set-up is expected to leave it so instead of replacing it with a
  // value from the node.
  st32(kObj + 1020, 0xFFFFFFFF);
  EXPECT_EQ(call_this(PathSteeredObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(lds32(kObj + 1020), -1);
  EXPECT_EQ(ld32(kObj + 1024), 0x0B000007u);
  EXPECT_EQ(floats_at(kObj + 1044, 3), (std::vector<float>{0.02f, 0.3f, 0.2f}));
  // The current speed at +1040 and the target speed at +1056 both start from the base speed at
  // +1052, here 0.2, so there is no speed change to ease at the start.
  EXPECT_EQ(ldf32(kObj + 1040), 0.2f);
  EXPECT_EQ(ldf32(kObj + 1056), 0.2f);
  // A failed allocation must leave the reference field null, since no object stands behind it.
  EXPECT_EQ(ld32(kObj + 1028), 0u);
  EXPECT_EQ(alloc.call(0).args[0], 8u);
  // Zero at +4 ends the set-up before the model is attached: the call count stays at the two made
  // by the earlier runs.
  st32(kObj + 4, 0);
  EXPECT_EQ(call_this(PathSteeredObject_Setup, kObj), 0);
  EXPECT_EQ(attach.calls().size(), 2u);
}

TEST_F(PathSteeredObjectTest, SetupSucceeds) {
  fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(kItem);
  fake(guest_addr::RateNode_SetRate, "Rate").pops(4);
  uint32_t next = 0x550000;
  // Hands out blocks 0x100 apart, so the addresses stored later reveal the order of allocation:
  // the first goes to +1028 and the second to +1032.
  fake(guest_addr::MemAlloc, "Alloc").does([&](GuestContext& g, const FakeCall&) {
    g.g_eax = next;
    next += 0x100;
  });
  // The constructor returns its own this pointer in EAX, which the set-up goes on to use as the
  // new reference.
  fake(guest_addr::AssetRef_Construct, "RefCtor").does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx; });
  fake(guest_addr::AssetRef_Acquire, "Acquire").pops(4).returns(1);
  fake(guest_addr::PathFollower_FindPointForPosition, "FindPoint").pops(4).returns(1);
  fake(guest_addr::AssetRefB_Construct, "RefBCtor").does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx; });
  fake(guest_addr::ListAsset_ResolveAndScale, "Resolve").pops(4).returns(1);
  fake(guest_addr::Object_SetModelGroupMask, "Mask").pops(4);
  fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  fake(guest_addr::PathSteeredObject_ResetFlap, "Flap");
  fake(guest_addr::GameObject_RequestAnimation, "Request").pops(4);
  fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
  // The point list made by the set-up: three points.
  put_vtable(kRefVt, {0, kRefPoint});
  fake(kRefPoint, "Point").pops(8).does([](GuestContext& g, const FakeCall& k) {
    stf32(k.args[0], 10.0f * static_cast<float>(k.args[1]));
    g.g_eax = k.args[0];
  });
  fake(guest_addr::Random_Int, "Rand").returns(0);
  // Acquiring fills in the reference as a real list would be: its vtable, the cache, the asset and
  // a count of three. The point choice that runs inside the set-up depends on this chain.
  fake(guest_addr::AssetRef_Acquire, "Acquire").pops(4).does([](GuestContext& g, const FakeCall& k) {
    st32(k.ecx, kRefVt);
    st32(k.ecx + 4, kCache);
    st32(kCache + 8, kAsset);
    st32(kAsset + 72, 3);
    g.g_eax = 1;
  });
  stf64(guest_data::Double_30C748, -1.5);
  stf32(guest_data::FloatHalf, 0.5f);
  EXPECT_EQ(call_this(PathSteeredObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObj + 1028), 0x550000u);
  EXPECT_EQ(ld32(kObj + 1032), 0x550100u);
  EXPECT_EQ(ldf32(kObj + 1076), 2.0f);
  EXPECT_EQ(ldf32(kObj + 1072), 5.10953f);
  EXPECT_EQ(ld32(kObj + 980), 0xFFFFFFFFu);
  // The position search answers 1 and the draw is 0, so with three points the next index is (0 mod
  // 1) + 1 + 1 = 2. Its x is 10 times 2, the 20.0 found in the target point.
  EXPECT_EQ(ld32(kObj + 1064), 2u);  // from point 1 on to point 2
  EXPECT_EQ(ldf32(kObj + 740), 20.0f);
  EXPECT_EQ(ldf32(kObj + 1068), 1.0f);
}

TEST_F(PathSteeredObjectTest, SetupFromRecordAndHit) {
  auto& s41 = fake(slot_fn(41), "S41").returns(2);
  // A null record gives -1 and the slot 41 call is skipped, yet the flag at +1088 is set all the
  // same.
  EXPECT_EQ(call_this(PathSteeredObject_SetupFromRecord, kObj, 0u, 0u), 8);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld8(kObj + 1088), 1u);
  EXPECT_TRUE(s41.calls().empty());
  constexpr uint32_t kRec = 0x540000;
  // The two words at record +60 and +64 go to +1020 and +1024. The result of slot 41 is then both
  // stored at +944 and returned.
  put_words(kRec + 60, {0x0B000011, 0x0B000012});
  EXPECT_EQ(call_this(PathSteeredObject_SetupFromRecord, kObj, 0u, kRec), 8);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObj + 944), 2u);
  EXPECT_EQ(ld32(kObj + 1020), 0x0B000011u);
  EXPECT_EQ(ld32(kObj + 1024), 0x0B000012u);
  // Slot 48 decides whether the hit counts. A refusal still returns 1 but starts no animation; on
  // acceptance the object goes to state 4, the hit state of the per-frame routine, with full
  // drive.
  auto& accept = fake(slot_fn(48), "S48").pops(4).returns(0);
  auto& req = fake(guest_addr::GameObject_RequestAnimation, "Request").pops(4);
  fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
  fake(guest_addr::GameObject_LeaveFlaggedList, "Leave");
  fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  EXPECT_EQ(call_this(PathSteeredObject_TakeHit, kObj, 0x77u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(accept.call(0).args[0], 0x77u);
  EXPECT_TRUE(req.calls().empty());
  accept.returns(1);
  EXPECT_EQ(call_this(PathSteeredObject_TakeHit, kObj, 0x77u), 4);
  EXPECT_EQ(req.call(0).args[0], 0x09000054u);
  EXPECT_EQ(ld32(kObj + 956), 4u);
  EXPECT_EQ(ldf32(kObj + 1068), 1.0f);
  EXPECT_EQ(call_this(PathSteeredObject_IsMode561Bit4Clear, kObj, 0u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  // Bit 0x10 of the same mode byte turns the answer from 1 to 0.
  st8(kObj + 561, 0x10);
  EXPECT_EQ(call_this(PathSteeredObject_IsMode561Bit4Clear, kObj, 0u), 4);
  EXPECT_EQ(c.g_eax, 0u);
  fake(guest_addr::MemFree, "MemFree");
  auto& dtor = fake(guest_addr::PathSteeredObject_Destruct, "Dtor");
  // The lambda checks that the plain destructor ran on the very object the deleting one was given.
  expect_deleting_dtor(PathSteeredObject_DeletingDestruct, guest_addr::MemFree, kObj,
                       [&](uint32_t self, uint32_t) { EXPECT_EQ(dtor.calls().back().ecx, self); });
}

TEST_F(PathSteeredObjectTest, SteerStepHeadsStraightAndMoves) {
  // Bit 0x08 makes the step head straight for the target point; the check on the steer fake proves
  // that the path query is skipped.
  st8(kObj + 561, 0x08);
  put_floats(kScene + 200, {0, 0, 10, 1});
  put_floats(kScene + 216, {0, 0, 0, 0});
  put_floats(kObj + 740, {0, 0, 0, 1});
  // Current speed 2.0 at +1040, then 0.5 in the fields that follow, the last of them the base
  // speed at +1052. The easing fake changes nothing, so the move is made at 2.0.
  put_floats(kObj + 1040, {2.0f, 0.5f, 0.5f, 0.5f});
  stf32(guest_data::FloatSixthPi, 0.5f);
  stf32(guest_data::Float_306E64, -0.5f);
  stf32(guest_data::FloatFifty, 1.0f);
  auto& steer = fake(guest_addr::PathAsset_SteerQuery, "Steer").pops(16);
  auto& ease = fake(guest_addr::EaseAngleTowards, "Ease");
  fake(guest_addr::WrapAngle, "Wrap").returns_st0(0.0);
  auto& easef = fake(guest_addr::EaseFloatTowards, "EaseF");
  fake(guest_addr::BuildRotationMatrix, "Matrix").pops(8);
  // Copies the input vector to the output, as an identity rotation would, which leaves the
  // movement along -z.
  fake(guest_addr::Xgx_VectorTransform, "Transform").pops(12).does(
      [](GuestContext&, const FakeCall& k) {
        for (uint32_t i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, ld32(k.args[1] + 4 * i));
      });
  EXPECT_EQ(call_this(PathSteeredObject_SteerStep, kObj, bits(30.0f), bits(20.0f), bits(10.0f)), 12);
  EXPECT_TRUE(steer.calls().empty());
  // Yaw target atan2(0, 10) = 0 with the yaw divisor; pitch target -atan2(0, 10) = 0.
  EXPECT_EQ(ease.call(0).args[1], bits(0.0f));
  // Yaw is eased first but takes the second argument; pitch comes next with the first argument.
  // The distinct values 30, 20 and 10 would expose a swap.
  EXPECT_EQ(ease.call(0).args[2], bits(20.0f));
  EXPECT_EQ(ease.call(1).args[2], bits(30.0f));
  EXPECT_EQ(ease.call(2).args[2], bits(10.0f));
  // Level: the base speed factor, drive towards 1.0, speed towards 0.5.
  EXPECT_EQ(easef.call(0).args[0], kObj + 1068);
  EXPECT_EQ(easef.call(0).args[1], bits(1.0f));
  EXPECT_EQ(easef.call(1).args[1], bits(0.5f));
  // Moved along -z by the speed 2.
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{0, 0, 8, 1}));
}

// The offsets to the target stay on the x87 stack for both arctangents (and the horizontal
// length under the pitch's), the climb's speed terms for the target speed: from (2.6098, 0.4443,
// 1.9464) toward (0.0114, -1.4696, -1.3308), pitched by -0.3822, base 0.5383, climb factor 0.7204
// and slope factor 1.4299. Worked out with exact fractions, each step rounded to 53 or 24 bits,
// the arctangents the C library's and the stores rounded to float.
TEST_F(PathSteeredObjectTest, SteerStepTargetsBitExact) {
  st8(kObj + 561, 0x08);
  // Offsets are position minus target: x 2.5984, y 1.9139, z 3.2772. The yaw target is
  // atan2(2.5984, 3.2772), about 0.6704. The horizontal length is about 4.1823, so the pitch
  // target is -atan2(1.9139, 4.1823), about -0.429.
  put_floats(kObj + 740, {0.0114f, -1.4696f, -1.3308f, 1});
  put_floats(kObj + 1040, {0.5f, 0.5f, 0.7204f, 0.5383f});
  stf32(guest_data::FloatSixthPi, 0.5236f);
  stf32(guest_data::Float_306E64, -0.5236f);
  // With the climb factor this gives the target speed: 0.5383 + 0.3822 * 0.7204 * 1.4299, about
  // 0.9320.
  stf32(guest_data::Float_306E60, 1.4299f);
  stf32(guest_data::Float_30C750, 1.0f);
  stf32(guest_data::FloatFifty, 1.0f);
  auto& ease = fake(guest_addr::EaseAngleTowards, "Ease");
  fake(guest_addr::WrapAngle, "Wrap").returns_st0(0.0);
  fake(guest_addr::EaseFloatTowards, "EaseF");
  fake(guest_addr::BuildRotationMatrix, "Matrix").pops(8);
  fake(guest_addr::Xgx_VectorTransform, "Transform").pops(12);
  // The control word picks the rounding of each intermediate step. 0x037F runs the 53-bit case and
  // 0x007F, with its precision bits clear, the 24-bit one. The expected results differ by one unit
  // in the last place, so a step rounded at the wrong point shows up.
  struct Case {
    uint16_t cw;
    uint32_t yaw, pitch, speed;
  } cases[] = {{0x037F, 0x3F2B9DFDu, 0xBEDBBC47u, 0x3F6E97D4u}, {0x007F, 0x3F2B9DFCu, 0xBEDBBC46u, 0x3F6E97D3u}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    // Position and rotation are laid out anew for each case because the step writes to the scene
    // object, and the recorded calls are cleared so that call 0 belongs to this pass.
    put_floats(kScene + 200, {2.6098f, 0.4443f, 1.9464f, 1});
    put_floats(kScene + 216, {-0.3822f, 0, 0, 0});
    ease.clear();
    EXPECT_EQ(call_this(PathSteeredObject_SteerStep, kObj, bits(30.0f), bits(20.0f), bits(10.0f)), 12);
    EXPECT_EQ(ease.call(0).args[1], k.yaw) << k.cw;
    EXPECT_EQ(ease.call(1).args[1], k.pitch) << k.cw;
    EXPECT_EQ(bits(ldf32(kObj + 1056)), k.speed) << k.cw;
  }
}

TEST_F(PathSteeredObjectTest, ClaimNearbyWalker) {
  constexpr uint32_t kWalker = 0x540000;
  auto& search = fake(guest_addr::PickNearestTargetByKeys, "Search").returns(0);
  EXPECT_EQ(call_this(PathSteeredObject_ClaimNearbyWalker, kObj), 0);
  EXPECT_EQ(c.al(), 0u);
  search.returns(55);
  fake(guest_addr::FindObjectByIdOfClass, "Find").returns(kWalker);
  fake(guest_addr::PathWalker_GetPointBehind, "Behind").pops(4).does(
      [](GuestContext&, const FakeCall& k) {
        stf32(k.args[0], 1.0f);
        stf32(k.args[0] + 4, 2.0f);
        stf32(k.args[0] + 8, 3.0f);
        stf32(k.args[0] + 12, 4.0f);
      });
  // At 60 the walker found lies beyond the limit of 50, so the claim is refused and the walker's
  // count stays 0.
  auto& dist = fake(guest_addr::GameObject_DistanceTo, "Dist").pops(4).returns_st0(60.0);
  stf32(guest_data::FloatFifty, 50.0f);
  EXPECT_EQ(call_this(PathSteeredObject_ClaimNearbyWalker, kObj), 0);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld16(kWalker + 1084), 0u);
  // Exactly 50 is accepted, so the limit is inclusive.
  dist.returns_st0(50.0);
  stf32(kObj + 1076, 0.5f);
  stf32(guest_data::GameClock, 9.0f);
  EXPECT_EQ(call_this(PathSteeredObject_ClaimNearbyWalker, kObj), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld32(kObj + 1036), 55u);
  // The target is the point behind the walker, raised by the height at +1076: 2.0 + 0.5 = 2.5.
  EXPECT_EQ(floats_at(kObj + 740, 4), (std::vector<float>{1.0f, 2.5f, 3.0f, 4.0f}));
  EXPECT_EQ(ld32(kObj + 956), 1u);
  EXPECT_EQ(ldf32(kObj + 1080), 0.2f);
  EXPECT_EQ(ldf32(kObj + 1084), 9.0f);
  // The claim is counted on the walker itself; the per-frame routine takes the count down again
  // when it lets the walker go.
  EXPECT_EQ(ld16(kWalker + 1084), 1u);
}

TEST_F(PathSteeredObjectTest, HeadBesideTarget) {
  constexpr uint32_t kChar = 0x540000;
  st32(guest_data::ActiveCharacterSceneObject, kChar);
  stf32(guest_data::FloatHalfPi, 1.0f);
  stf32(guest_data::Float_30C744, 0.01f);
  fake(guest_addr::GameObject_YawFromTarget, "YawT").returns_st0(0.0);
  fake(guest_addr::GameObject_YawFromPoint, "YawC").pops(4).returns_st0(0.0);
  std::vector<double> diffs;
  size_t i = 0;
  // Each call of the routine uses three scripted differences in order, so the index must be set
  // back to 0 before the next call or it would run off the end of the list.
  fake(guest_addr::AngleDifference, "Diff").does([&](GuestContext& g, const FakeCall&) { g.fpush(diffs[i++]); });
  auto& lerp = fake(guest_addr::AngleLerp, "Lerp").returns_st0(0.25);
  // The first two differences choose the side: 0.5 against 1.5 gives -1 and a clear flag at +1512,
  // and swapping them gives +1 and a set flag. The result comes back on the x87 stack and must be
  // popped.
  diffs = {0.5, 1.5, 1.0};
  EXPECT_EQ(call_this(RoutedCreature_HeadBesideTarget, kObj), 0);
  EXPECT_EQ(c.fpop(), -1.0);
  EXPECT_EQ(ld8(kObj + 1512), 0u);
  EXPECT_EQ(lerp.call(0).args[2], bits(0.05f));
  // The blended angle goes to scene +220, the second component of the rotation at +216, which is
  // the yaw.
  EXPECT_EQ(ldf32(kScene + 220), 0.25f);
  diffs = {1.5, 0.5, 1.0};
  i = 0;
  EXPECT_EQ(call_this(RoutedCreature_HeadBesideTarget, kObj), 0);
  EXPECT_EQ(c.fpop(), 1.0);
  EXPECT_EQ(ld8(kObj + 1512), 1u);
  // A tie keeps the side.
  diffs = {1.0, 1.0, 0.0};
  i = 0;
  EXPECT_EQ(call_this(RoutedCreature_HeadBesideTarget, kObj), 0);
  EXPECT_EQ(c.fpop(), 1.0);
  // The same tie with the flag cleared by hand gives -1, so the side really comes from the stored
  // flag.
  st8(kObj + 1512, 0);
  i = 0;
  EXPECT_EQ(call_this(RoutedCreature_HeadBesideTarget, kObj), 0);
  EXPECT_EQ(c.fpop(), -1.0);
}

TEST_F(PathSteeredObjectTest, ShapeDoubled) {
  constexpr uint32_t kOut = 0x540000;
  auto& shape = fake(guest_addr::GameObject_GetShape, "Shape").pops(4).returns(1);
  // Only the middle of the three values is doubled, 1.5 to 3.0.
  put_floats(kOut + 32, {1.0f, 1.5f, 2.0f});
  EXPECT_EQ(call_this(RoutedCreature_GetShapeDoubled, kObj, kOut), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(floats_at(kOut + 32, 3), (std::vector<float>{1.0f, 3.0f, 2.0f}));
  shape.returns(0);
  EXPECT_EQ(call_this(RoutedCreature_GetShapeDoubled, kObj, kOut), 4);
  EXPECT_EQ(c.al(), 0u);
  // When the base call reports no shape, the buffer is left alone: 3.0 stays and does not become
  // 6.0.
  EXPECT_EQ(ldf32(kOut + 36), 3.0f);
}

}  // namespace path_steered_object_test
