/*
 * Checks the spawner and walker methods by placing field values in a guest object, calling one
 * method and reading back the fields and the arguments that reached the faked engine calls. Fields
 * are addressed by plain byte offsets, so the tests also pin the object layout. Many tests run the
 * same method several times on one object, so later steps depend on what earlier ones left behind,
 * and call indexes keep counting through a test. The number expected from each call is the count
 * of argument bytes the method pops.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_interface/object_interface_test_support.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

namespace spawner_methods_test {

using namespace object_interface_support;

// Every test starts with an object that has a scene object, which most of the methods read without
// checking.
class SpawnerMethodsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object_with_model();
  }
};

TEST_F(SpawnerMethodsTest, PickFreeSlot) {
  std::vector<uint32_t> draws;
  size_t d = 0;
  // Hands out the scripted draws in order, so d tells how many were used.
  fake(guest_addr::Random_Int, "Rand").does([&](GuestContext& g, const FakeCall&) { g.g_eax = draws[d++]; });
  EXPECT_EQ(call_this(SpawnerBase_PickFreeSlot, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  st32(kObj + 1152, 3);
  // 1036 is the first occupant word, 1032 + 4, and entries are 12 bytes apart; any non-zero value
  // marks a slot as taken.
  for (uint32_t i = 0; i < 3; ++i) st32(kObj + 1036 + 12 * i, 1);
  EXPECT_EQ(call_this(SpawnerBase_PickFreeSlot, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // Slots 0 and 2 free: the first is the fallback; the draws decide.
  st32(kObj + 1036, 0);
  st32(kObj + 1036 + 24, 0);
  // Three draws: one to stop at slot 0, then one to replace and one to stop at slot 2.
  draws = {0, 0, 0};  // no early end, no replacement
  d = 0;
  EXPECT_EQ(call_this(SpawnerBase_PickFreeSlot, kObj), 0);
  EXPECT_EQ(c.g_eax, 0u);
  // The 2 is the replacement draw of slot 2. The draw after it refuses to stop, but no slots are
  // left and the choice stands.
  draws = {0, 2, 0};  // slot 2 replaces
  d = 0;
  EXPECT_EQ(call_this(SpawnerBase_PickFreeSlot, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  draws = {2};  // slot 0 ends at once
  d = 0;
  EXPECT_EQ(call_this(SpawnerBase_PickFreeSlot, kObj), 0);
  EXPECT_EQ(c.g_eax, 0u);
  // A single draw shows that the search really ended at slot 0 instead of looking further.
  EXPECT_EQ(d, 1u);
}

TEST_F(SpawnerMethodsTest, Spawns) {
  auto& create = fake(guest_addr::ObjectFactory_Create, "Create").pops(20).returns(0);
  EXPECT_EQ(call_this(Object_SpawnFromFactory, 0u, 0x540000u, 0x41000002u, 0x42000003u), 12);
  EXPECT_EQ(create.call(0).ecx, guest_data::ObjectFactory);
  std::vector<uint32_t> a(create.call(0).args, create.call(0).args + 5);
  // The position, passed first, must arrive third, after the two keys.
  EXPECT_EQ(a, (std::vector<uint32_t>{0x41000002, 0x42000003, 0x540000, 0, 0}));
  auto& restart = fake(guest_addr::GameObject_RestartAnimation, "Restart").pops(4);
  st32(kObj + 1264, 4);
  EXPECT_EQ(call_this(ModelSpawner_SpawnObject, kObj, 0x540000u, 0x41000002u, 0x42000003u), 12);
  EXPECT_EQ(c.g_eax, 0u);
  // The count went from 4 to 5 although the factory returned 0.
  EXPECT_EQ(ld32(kObj + 1264), 5u);
  EXPECT_TRUE(restart.calls().empty());
  // Option 0x08 turns the spawn animation on; without it the restart fake had no calls.
  st32(kObj + 1260, 0x08);
  create.returns(0x550000);
  EXPECT_EQ(call_this(ModelSpawner_SpawnObject, kObj, 0x540000u, 0x41000002u, 0x42000003u), 12);
  EXPECT_EQ(c.g_eax, 0x550000u);
  EXPECT_EQ(restart.call(0).args[0], 0x0900019Eu);
}

TEST_F(SpawnerMethodsTest, TakeHit) {
  constexpr uint32_t kRec = 0x540000;
  // Flags and record share only bit 12 here, with nothing outside bits 12 to 15, so no hit is
  // taken though the result is 1.
  st32(kObj + 980, 0xF800);
  st32(kObj + 1276, 1);
  st32(kRec + 64, 0x1000);
  EXPECT_EQ(call_this(ModelSpawner_TakeHit, kObj, kRec), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kObj + 1276), 1u);
  st32(kObj + 980, 0xFFFFF800);
  st32(kRec + 64, 0x1000u | (1u << 16));  // a bit inside and one outside bits 12..15
  EXPECT_EQ(call_this(ModelSpawner_TakeHit, kObj, kRec), 4);
  // The last hit takes the count from 1 to 0 and sets the used-up bit.
  EXPECT_EQ(ld32(kObj + 1276), 0u);
  EXPECT_EQ(ld32(kObj + 956) & 2u, 2u);
  // The same record again: the used-up bit now blocks it, and the count stays 0 instead of going
  // to -1.
  EXPECT_EQ(call_this(ModelSpawner_TakeHit, kObj, kRec), 4);
  EXPECT_EQ(ld32(kObj + 1276), 0u);
}

TEST_F(SpawnerMethodsTest, MemberGone) {
  constexpr uint32_t kMember = 0x540000, kMemberScene = 0x541000;
  auto& count = fake(guest_addr::ListNode_CountAfter, "Count").pops(4).returns(1);
  auto& choice = fake(guest_addr::RandomDirectionAndIdChoice, "Choice");
  put_floats(kScene + 200, {1, 2, 3, 4});
  stf32(kScene + 220, 0.5f);
  // A limit of 2 with one member already gone, so the next counted one completes it.
  st32(kObj + 1024, 2);
  st32(kObj + 1268, 1);
  st32(kObj + 1280, 0x77);
  EXPECT_EQ(call_this(ModelSpawner_MemberGone, kObj, kMember, 1u), 8);
  EXPECT_EQ(ld32(kObj + 1268), 2u);
  std::vector<uint32_t> a(choice.call(0).args, choice.call(0).args + 7);
  // The member has no scene object yet, so the position and the yaw of 0.5 both come from the
  // spawner.
  EXPECT_EQ(a, (std::vector<uint32_t>{bits(1.0f), bits(2.0f), bits(3.0f), bits(4.0f), 0x77, 1, bits(0.5f)}));
  st32(kMember + 4, kMemberScene);
  put_floats(kMemberScene + 200, {5, 6, 7, 8});
  // An uncounted report leaves the count at 2, which still equals the limit, and the member's own
  // position is now used.
  EXPECT_EQ(call_this(ModelSpawner_MemberGone, kObj, kMember, 0u), 8);
  EXPECT_EQ(ld32(kObj + 1268), 2u);
  EXPECT_EQ(choice.call(1).args[0], bits(5.0f));
  // With two nodes still in the list nothing more is given, even though the count is full.
  count.returns(2);
  EXPECT_EQ(call_this(ModelSpawner_MemberGone, kObj, kMember, 0u), 8);
  EXPECT_EQ(choice.calls().size(), 2u);
  EXPECT_EQ(count.call(0).args[0], kObj + 884);
}

TEST_F(SpawnerMethodsTest, WalkerSetup) {
  // Without a scene object the set-up must fail with -1.
  st32(kObj + 4, 0);
  EXPECT_EQ(call_this(PathWalker_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  st32(kObj + 4, kScene);
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(0);
  fake(guest_addr::ReturnTwo, "Two").returns(2);
  // Values that differ from the defaults, so the checks can tell the state being reset from the
  // drive value being kept when no model is attached.
  st32(kObj + 1080, 7);
  stf32(kObj + 1088, 0.25f);
  EXPECT_EQ(call_this(PathWalker_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObj + 1080), 0u);
  EXPECT_EQ(ldf32(kObj + 1088), 0.25f);
  EXPECT_EQ(attach.call(0).args[1], 0x01000098u);
  attach.returns(kItem);
  fake(guest_addr::RateNode_SetRate, "Rate").pops(4);
  fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
  auto& req = fake(guest_addr::GameObject_RequestAnimation, "Request").pops(4);
  fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  constexpr uint32_t kLink = 0x540000;
  // The link record appears only when the link call runs, so the set-up has to read the field
  // after that call.
  fake(guest_addr::GameObject_LinkObject, "Link").pops(4).does(
      [](GuestContext&, const FakeCall&) { st32(kScene + 328, kLink); });
  EXPECT_EQ(call_this(PathWalker_Setup, kObj), 0);
  EXPECT_EQ(ldf32(kObj + 1088), 1.0f);
  EXPECT_EQ(req.call(0).args[0], 0x09000117u);
  EXPECT_EQ(ldf32(kLink + 128), 4.0f);
  EXPECT_EQ(ldf32(kLink + 136), 50.0f);
}

TEST_F(SpawnerMethodsTest, WalkerRecordAndStates) {
  constexpr uint32_t kRec = 0x540000;
  put_words(kRec + 12, {0x16000005});
  // 2.9 distinguishes cutting off from rounding: the stored step count must be 2, not 3.
  stf32(kRec + 20, 2.9f);
  EXPECT_EQ(call_this(PathWalker_SetupFromRecord, kObj, kRec, 0u), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kObj + 588), 0x16000005u);
  EXPECT_EQ(ld16(kObj + 1086), 2u);
  auto& req = fake(guest_addr::GameObject_RequestAnimation, "Request").pops(4);
  EXPECT_EQ(call_this(PathWalker_SetAnimationState, kObj, 0x09000062u, bits(0.6f), 3u), 12);
  EXPECT_EQ(req.call(0).args[0], 0x09000062u);
  EXPECT_EQ(ldf32(kObj + 1088), 0.6f);
  EXPECT_EQ(ld32(kObj + 1080), 3u);
  EXPECT_EQ(ld32(kObj + 588), 0u);
  // Towards the target: straight ahead walks, behind turns.
  stf32(guest_data::FloatQuarterPi, 0.75f);
  fake(guest_addr::GameObject_YawFromPoint, "Yaw").pops(4).returns_st0(0.0);
  auto& diff = fake(guest_addr::AngleDifference, "Diff").returns_st0(0.0);
  EXPECT_EQ(call_this(PathWalker_StartTowardsTarget, kObj), 0);
  EXPECT_EQ(ld32(kObj + 1080), 3u);
  EXPECT_EQ(req.call(1).args[0], 0x09000062u);
  diff.returns_st0(-2.0);
  // A leftover turn rate, which the start of a turn must clear.
  stf32(kObj + 1100, 5.0f);
  EXPECT_EQ(call_this(PathWalker_StartTowardsTarget, kObj), 0);
  EXPECT_EQ(ld32(kObj + 1080), 8u);
  EXPECT_EQ(ldf32(kObj + 1088), 0.5f);
  EXPECT_EQ(ldf32(kObj + 1100), 0.0f);
  EXPECT_EQ(req.call(2).args[0], 0x09000061u);
  // The opposite sign of the same angle still turns, but with the drive value 1.0 instead of 0.5.
  diff.returns_st0(2.0);
  EXPECT_EQ(call_this(PathWalker_StartTowardsTarget, kObj), 0);
  EXPECT_EQ(ldf32(kObj + 1088), 1.0f);
}

TEST_F(SpawnerMethodsTest, WalkerHoldReleaseAndPointBehind) {
  constexpr uint32_t kLink = 0x540000;
  st32(kScene + 328, kLink);
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  auto& setb = fake(guest_addr::GameObject_SetLinkedWordBits, "SetBits").pops(4);
  auto& clrb = fake(guest_addr::GameObject_ClearLinkedWordBits, "ClearBits").pops(4);
  fake(guest_addr::GameObject_RequestAnimation, "Request").pops(4);
  // A walker in state 9 cannot be held, so no group call may happen.
  st32(kObj + 1080, 9);
  EXPECT_EQ(call_this(PathWalker_BeginHold, kObj, 1u), 4);
  EXPECT_TRUE(mask.calls().empty());
  st32(kObj + 1080, 3);
  // Non-zero distance and link value, so that the hold can be seen to clear both.
  stf32(kObj + 1092, 2.0f);
  stf32(kLink + 124, 7.0f);
  EXPECT_EQ(call_this(PathWalker_BeginHold, kObj, 1u), 4);
  EXPECT_EQ(ld32(kObj + 1080), 5u);
  EXPECT_EQ(ldf32(kObj + 1092), 0.0f);
  EXPECT_EQ(ldf32(kLink + 124), 0.0f);
  EXPECT_EQ(mask.call(0).args[1], 0u);
  EXPECT_EQ(setb.call(0).args[0], 3u);
  // The point behind is the plain position now.
  put_floats(kScene + 200, {1, 2, 3, 4});
  constexpr uint32_t kOut = 0x550000;
  EXPECT_EQ(call_this(PathWalker_GetPointBehind, kObj, kOut), 4);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{1, 2, 3, 4}));
  stf32(kObj + 1092, 2.0f);
  stf32(kScene + 220, 0.0f);
  EXPECT_EQ(call_this(PathWalker_GetPointBehind, kObj, kOut), 4);
  // At yaw 0 the sine is 0 and the cosine 1, so only Z changes: 3 - 2 = 1.
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{1, 2, 1, 4}));
  // Release from state 5: 8 seconds, state 6.
  stf32(guest_data::GameClock, 2.0f);
  // The rotation starts at +216 with the yaw at +220. Release must zero the components on either
  // side and keep the 1.5.
  put_floats(kScene + 216, {0.5f, 1.5f, 0.25f, 0});
  st16(kLink + 10, 0xFF);
  EXPECT_EQ(call_this(PathWalker_Release, kObj), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ldf32(kObj + 1104), 8.0f);
  EXPECT_EQ(ldf32(kObj + 1108), 2.0f);
  EXPECT_EQ(ld32(kObj + 1080), 6u);
  EXPECT_EQ(ldf32(kObj + 1096), 2.0f);
  EXPECT_EQ(floats_at(kScene + 216, 3), (std::vector<float>{0.0f, 1.5f, 0.0f}));
  EXPECT_EQ(ld16(kLink + 10), 0u);
  EXPECT_EQ(clrb.call(0).args[0], 3u);
  // The walker is in state 6 now, so a second release does nothing and reports 0.
  EXPECT_EQ(call_this(PathWalker_Release, kObj), 0);
  EXPECT_EQ(c.al(), 0u);
}

// The point behind: the distance 1.2703 x the sine (and cosine) of the yaw 0.5018 comes off the
// position (2.013, 1.4158) in one more rounding. Worked out with exact fractions, each step
// rounded to 53 or 24 bits, the sine and cosine the C library's and the stores rounded to float.
TEST_F(SpawnerMethodsTest, PointBehindBitExact) {
  constexpr uint32_t kOut = 0x550000;
  put_floats(kScene + 200, {2.013f, 2, 1.4158f, 4});
  stf32(kScene + 220, 0.5018f);
  stf32(kObj + 1092, 1.2703f);
  struct Case {
    uint16_t cw;
    // Bits 8 and 9 of the x87 control word select the precision; they are set in 0x037F and clear
    // in 0x007F, which means 24-bit steps. The expected X and Z differ between the two in the last
    // bit only, so the comparison is on bits and not on float values.
    uint32_t x, z;
  } cases[] = {{0x037F, 0x3FB37415u, 0x3E9AAD7Du}, {0x007F, 0x3FB37416u, 0x3E9AAD7Cu}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(PathWalker_GetPointBehind, kObj, kOut), 4);
    EXPECT_EQ(bits(ldf32(kOut)), k.x) << k.cw;
    EXPECT_EQ(bits(ldf32(kOut + 8)), k.z) << k.cw;
  }
}

TEST_F(SpawnerMethodsTest, WalkerMovesByModelMotion) {
  // Writes only the Z component, so the other three must come out as the zeros the method filled
  // in.
  fake(guest_addr::GameObject_ApplyModelOffset, "Offset").pops(8).does(
      [](GuestContext&, const FakeCall& k) { stf32(k.args[0] + 8, 1.5f); });
  fake(guest_addr::BuildRotationMatrix, "Matrix").pops(8);
  // Copies the vector unchanged, as an identity rotation would, so the translation can be compared
  // with the model's motion directly.
  fake(guest_addr::Xgx_VectorTransform, "Transform").pops(12).does(
      [](GuestContext&, const FakeCall& k) {
        for (uint32_t i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, ld32(k.args[1] + 4 * i));
      });
  // The vector is copied during the call, because it is a local of the method and is gone once the
  // method returns.
  std::vector<float> moved;
  fake(guest_addr::SceneObject_Translate, "Translate").pops(4).does(
      [&](GuestContext&, const FakeCall& k) { moved = floats_at(k.args[0], 4); });
  EXPECT_EQ(call_this(PathWalker_MoveByModelMotion, kObj), 0);
  EXPECT_EQ(ldf32(kObj + 1092), 1.5f);
  EXPECT_EQ(moved, (std::vector<float>{0, 0, 1.5f, 0}));
}

}  // namespace spawner_methods_test
