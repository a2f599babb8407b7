/*
 * Runs the companion functions on objects laid out by hand in guest memory, with fakes in place of
 * the functions they call. A call helper's return value is the number of stack bytes popped, and
 * the result itself is read from g_eax. The tests share one state word at object + 1020: the item
 * 239 functions use it as a broken flag, while the item 235 functions keep a hit count in its low
 * byte and a build mark in bit 0x100. Keys, the hit limit and the debris count come from the node
 * at object + 16, so zeroing that pointer tests the early exits.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_f/character_f.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_world_entities_4.h"

namespace companions_test {

// Made-up addresses at least 0x1000 bytes apart, so the largest field offset written here, 1208,
// cannot reach into the next object.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kVtable = 0x502000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kBody = 0x530000;
constexpr uint32_t kView = 0x531000;
constexpr uint32_t kOwner = 0x540000;
constexpr uint32_t kCamera = 0x541000;
constexpr uint32_t kActive = 0x550000;
constexpr uint32_t kActiveScene = 0x551000;
constexpr uint32_t kFn = 0x600000;

// Links one object to its scene at + 4 and its node at + 16, and sets up a camera owner and an
// active character. Tests cut a link by storing 0 in it and put it back when later steps need it.
class CompanionsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kObj, kVtable);
    // Virtual table entries are 4 bytes wide, so slot 83 lies at byte 332. The build functions
    // reach kFn through it.
    st32(kVtable + 4 * 83, kFn);
    st32(kObj + 4, kScene);
    st32(kObj + 16, kNode);
    // The scene holds a pointer 4 bytes into the body. The break test expects kBody itself as the
    // argument of Destroy, so the code has to take the 4 off again.
    st32(kScene + 316, kBody + 4);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCamera);
    st32(guest_data::ActiveCharacter, kActive);
    st32(kActive + 4, kActiveScene);
    // This is the active character's position, not the object's own. The burst tests expect 1, 2,
    // 3 in what they spawn, which shows whose position is used.
    put_floats(kActiveScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
  }
};

// Both creators go through the same steps and differ in the final virtual table. The second half
// of the loop covers a failed allocation.
TEST_F(CompanionsTest, CreatorsBuildTheClassesInOrder) {
  struct Case { GuestFn fn; uint32_t vtable; };
  for (const Case& k : {Case{ParamBlockObjectA_CreateForwarder, guest_data::ParamBlockObjectA_vtable},
                        Case{ParamBlockObjectB_CreateForwarder, guest_data::ParamBlockObjectB_vtable}}) {
    clear_calls();
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0x580000);
    // The base constructor leaves its own value in the first word. Finding k.vtable there
    // afterwards proves that the creator stores its table after the base has run; the other order
    // would leave 0x1111.
    auto& base = fake(guest_addr::GameObject_Construct, "Base").does(
        [](GuestContext&, const FakeCall& f) { st32(f.ecx, 0x1111); });
    auto& block = fake(guest_addr::ObjectParamBlock_ctor, "Params");
    EXPECT_EQ(call_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, 0x580000u);
    EXPECT_EQ(alloc.calls()[0].args[0], 1168u);
    EXPECT_EQ(alloc.calls()[0].args[1], 0u);
    EXPECT_EQ(base.calls()[0].ecx, 0x580000u);
    // The parameter block is part of the same allocation: it starts at byte 1024 of 1168, the same
    // + 1024 that slot 83 later receives.
    EXPECT_EQ(block.calls()[0].ecx, 0x580000u + 1024);
    EXPECT_EQ(ld32(0x580000), k.vtable);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc", "Base", "Params"}));
    // With no memory the creator must return 0 without constructing anything, so the base count
    // stays at the 1 from the first call.
    fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
    EXPECT_EQ(call_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(base.calls().size(), 1u);
  }
}

TEST_F(CompanionsTest, GettersAnswerTheirDescriptors) {
  EXPECT_EQ(call_this(TypeDescriptorGetter_31DA34, 0x1234u), 0);
  EXPECT_EQ(c.g_eax, guest_data::TypeDescriptor_31DA34);
  EXPECT_EQ(call_this(TypeDescriptorGetter_31DA44, 0x1234u), 0);
  EXPECT_EQ(c.g_eax, guest_data::TypeDescriptor_31DA44);
  EXPECT_EQ(call_this(TypeDescriptorGetter_31DA54, 0x1234u), 0);
  EXPECT_EQ(c.g_eax, guest_data::TypeDescriptor_31DA54);
  // Each is a this-call whose this is not read: callers set ECX, as through the virtual tables.
  for (uint32_t getter : {guest_addr::TypeDescriptorGetter_31DA34, guest_addr::TypeDescriptorGetter_31DA44,
                          guest_addr::TypeDescriptorGetter_31DA54}) {
    // The interface table tells callers which convention to use. The row is asserted first because
    // the next check reads through the pointer.
    const GuestIfaceRow* row = guest_iface_at(getter);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->iface.conv, GuestConv::kThiscall) << row->name;
  }
}

class CompanionBuildTest : public CompanionsTest {
 protected:
  // Fakes the callees of both build functions. A test may register an address again afterwards,
  // either to keep a reference to its recorded calls or to give it another return value, as the
  // item 235 test does with Indexed.
  void fake_build(uint32_t item) {
    fake(guest_addr::CreateModelForObject, "Model").pops(4);
    fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
    // 0x888 is an arbitrary marker; seeing it again as the first argument of Route proves that the
    // looked-up record is passed on.
    fake(guest_addr::ResourceNode_FindTypeRecord, "TypeRecord").returns(0x888);
    fake(guest_addr::ResourceNode_GetIndexedRecord, "Indexed").returns(1);
    fake(guest_addr::CreateItemForTypedRecord, "Route").returns(item);
    fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
    fake(kFn, "Slot83").pops(4);
  }
};

TEST_F(CompanionBuildTest, Item239BuildsTheModelWithTheItemDisabled) {
  fake_build(kView);
  auto& route = fake(guest_addr::CreateItemForTypedRecord, "Route").returns(kView);
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  auto& slot = fake(kFn, "Slot83").pops(4);
  // With all bits set beforehand, 0xFE afterwards shows that bit 0 alone was cleared and the other
  // flags were kept.
  st8(kView + 16, 0xFF);
  EXPECT_EQ(call_this(ParamBlockObject_BuildModelWithItem239, kObj, 0u), 4);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Model", "Mask", "TypeRecord", "Route", "Attach", "Slot83"}));
  EXPECT_EQ(mask.calls()[0].args[0], guest_data::AssetManager);
  EXPECT_EQ(mask.calls()[0].args[1], 3u);
  EXPECT_EQ(route.calls()[0].args[0], 0x888u);
  EXPECT_EQ(route.calls()[0].args[1], 0x02000239u);
  EXPECT_EQ(ld8(kView + 16), 0xFEu);
  EXPECT_EQ(slot.calls()[0].args[0], kObj + 1024);
  // Once broken only the parameter slot runs.
  clear_calls();
  // A nonzero state word skips the model and the item, yet the parameter block still has to go
  // through slot 83.
  st32(kObj + 1020, 1);
  EXPECT_EQ(call_this(ParamBlockObject_BuildModelWithItem239, kObj, 0u), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Slot83"}));
  // Without a scene object or node: -1 and nothing else.
  for (uint32_t off : {4u, 16u}) {
    clear_calls();
    uint32_t keep = ld32(kObj + off);
    // One pointer is removed at a time and restored below. The state word is still 1 here, so the
    // empty log also shows that the pointer check comes before the broken branch, which would have
    // run slot 83.
    st32(kObj + off, 0);
    EXPECT_EQ(call_this(ParamBlockObject_BuildModelWithItem239, kObj, 0u), 4);
    EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
    EXPECT_TRUE(call_log().empty());
    st32(kObj + off, keep);
  }
}

TEST_F(CompanionBuildTest, Item235BuildsUntilTheHitLimitThenTheBrokenItem) {
  // flags is the state word before the call, hits the node's limit at + 72, broken the item key at
  // + 68, and indexed what the record lookup returns. The count is compared with the smaller of
  // the limit and 100: 2 of 3 still builds the model, 3 of 3 takes the broken item. A key of
  // 0x02000000 counts as no item, just like 0, and a failed lookup leaves slot 83 alone.
  struct Case { uint32_t flags, hits, broken, indexed; std::vector<std::string> log; };
  const Case cases[] = {
      {0x02, 3, 0x02000300, 1, {"Model", "Mask", "TypeRecord", "Route", "Attach", "Slot83"}},
      {0x03, 3, 0x02000300, 1, {"Indexed", "TypeRecord", "Route", "Attach", "Slot83"}},
      {0x63, 250, 0x02000300, 1, {"Model", "Mask", "TypeRecord", "Route", "Attach", "Slot83"}},  // 99 < 100
      {0x64, 250, 0x02000300, 1, {"Indexed", "TypeRecord", "Route", "Attach", "Slot83"}},
      {0x05, 3, 0, 1, {"Slot83"}},
      {0x05, 3, 0x02000000, 1, {"Slot83"}},
      {0x05, 3, 0x02000300, 0, {"Indexed", "Slot83"}},
  };
  for (const Case& k : cases) {
    clear_calls();
    fake_build(kView);
    fake(guest_addr::ResourceNode_GetIndexedRecord, "Indexed").returns(k.indexed);
    auto& route = fake(guest_addr::CreateItemForTypedRecord, "Route").returns(kView);
    st32(kObj + 1020, k.flags);
    st32(kNode + 72, k.hits);
    st32(kNode + 68, k.broken);
    st8(kView + 16, 0xFF);
    EXPECT_EQ(call_this(ParamBlockObject_BuildModelWithItem235, kObj, 0u), 4);
    // The result is 2 even in the rows where no item gets attached.
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(call_log(), k.log) << k.flags;
    // Building sets bit 0x100 and keeps the count below it, so 0x63 becomes 0x163. The burst step
    // masks the bit off again.
    EXPECT_EQ(ld32(kObj + 1020), k.flags | 0x100);
    if (!route.calls().empty()) {
      bool model = k.log[0] == "Model";
      EXPECT_EQ(route.calls()[0].args[1], model ? 0x02000235u : k.broken);
      EXPECT_EQ(ld8(kView + 16), model ? 0xFEu : 0xFFu);  // the broken item stays as created
    }
  }
  clear_calls();
  st32(kObj + 16, 0);
  st32(kObj + 1020, 0);
  EXPECT_EQ(call_this(ParamBlockObject_BuildModelWithItem235, kObj, 0u), 4);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // The mark is set even though the call fails with -1 for the missing node.
  EXPECT_EQ(ld32(kObj + 1020), 0x100u);
}

TEST_F(CompanionsTest, ViewItem239FollowsTheAimingCamera) {
  // Aiming needs both camera type 3 and a nonzero word at + 916; the second row has the type
  // without the word and must count as not aiming.
  struct Case { uint32_t type, valid; bool aiming; };
  for (const Case& k : {Case{3, 1, true}, Case{3, 0, false}, Case{1, 1, false}}) {
    fake(guest_addr::SceneObject_FindAttachmentByKey, "Find").pops(4).returns(kView);
    st32(kCamera + 988, k.type);
    st32(kCamera + 916, k.valid);
    // Both items start in the opposite state to the one expected, so a function that did nothing
    // would fail. The upper seven bits are set to show that they survive.
    st8(kBody + 16, k.aiming ? 0xFF : 0xFE);
    st8(kView + 16, k.aiming ? 0xFE : 0xFF);
    st8(kBody + 126, 1);
    st8(kView + 126, 1);
    EXPECT_EQ(call_this(ParamBlockObject_SelectViewItem239, kObj, 0u), 4);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(ld8(kBody + 16), k.aiming ? 0xFEu : 0xFFu);
    EXPECT_EQ(ld8(kView + 16), k.aiming ? 0xFFu : 0xFEu);
    // Byte 126 is cleared on the item being switched on and left at 1 on the one being switched
    // off.
    EXPECT_EQ(ld8(kBody + 126), k.aiming ? 1u : 0u);
    EXPECT_EQ(ld8(kView + 126), k.aiming ? 0u : 1u);
  }
  // Missing view item, body, node or camera: nothing changes.
  st8(kBody + 16, 0x10);
  fake(guest_addr::SceneObject_FindAttachmentByKey, "Find").pops(4).returns(0);
  call_this(ParamBlockObject_SelectViewItem239, kObj, 0u);
  fake(guest_addr::SceneObject_FindAttachmentByKey, "Find").pops(4).returns(kView);
  st32(kOwner + 1208, 0);
  call_this(ParamBlockObject_SelectViewItem239, kObj, 0u);
  st32(kOwner + 1208, kCamera);
  st32(kObj + 16, 0);
  call_this(ParamBlockObject_SelectViewItem239, kObj, 0u);
  EXPECT_EQ(ld8(kBody + 16), 0x10u);
}

TEST_F(CompanionsTest, ViewItem235IsLeftAloneOnceBroken) {
  st32(kNode + 68, 0x02000300);
  auto& find = fake(guest_addr::SceneObject_FindAttachmentByKey, "Find").pops(4).does(
      [](GuestContext& g, const FakeCall& f) { g.g_eax = f.args[0] == 0x02000235u ? kView : 0; });
  st32(kCamera + 988, 1);
  st8(kBody + 16, 0);
  st8(kView + 16, 1);
  EXPECT_EQ(call_this(ParamBlockObject_SelectViewItem235, kObj, 0u), 4);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(find.calls()[0].args[0], 0x02000300u);
  EXPECT_EQ(ld8(kBody + 16), 1u);
  EXPECT_EQ(ld8(kView + 16), 0u);
  // Without a body only the item changes.
  st32(kScene + 316, 0);
  st32(kCamera + 988, 3);
  st32(kCamera + 916, 1);
  EXPECT_EQ(call_this(ParamBlockObject_SelectViewItem235, kObj, 0u), 4);
  EXPECT_EQ(ld8(kView + 16), 1u);
  // Broken: the node's item is attached, nothing changes.
  st32(kScene + 316, kBody + 4);
  fake(guest_addr::SceneObject_FindAttachmentByKey, "Find").pops(4).returns(0x9999);
  // The camera is still aiming, so a switch would set this bit and clear the body's. Both keeping
  // their values shows that finding the broken item ends the call.
  st8(kView + 16, 0);
  EXPECT_EQ(call_this(ParamBlockObject_SelectViewItem235, kObj, 0u), 4);
  EXPECT_EQ(ld8(kBody + 16), 1u);
  EXPECT_EQ(ld8(kView + 16), 0u);
}

// The body goes first, then the view item if it is found, then the replacement is spawned at the
// object's own scene position. The state word turns 1 and blocks a second run.
TEST_F(CompanionsTest, BreakingHappensOnce) {
  auto& destroy = fake(guest_addr::SceneObject_DestroyAttachment, "Destroy").pops(4);
  fake(guest_addr::SceneObject_FindAttachmentByKey, "Find").pops(4).returns(kView);
  auto& spawn = fake(guest_addr::CreateTypedObject, "Spawn");
  st32(kNode + 52, 0x01000099);
  st32(kNode + 56, 0x04000077);
  put_floats(kScene + 200, {5.0f, 6.0f, 7.0f, 1.0f});
  EXPECT_EQ(call_this(ParamBlockObject_BreakWithItem239, kObj, 0u), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Destroy", "Find", "Destroy", "Spawn"}));
  EXPECT_EQ(destroy.calls()[0].args[0], kBody);
  EXPECT_EQ(destroy.calls()[1].args[0], kView);
  // The first two arguments are the node's words at + 52 and + 56; the position follows as four
  // raw float words.
  const FakeCall& s = spawn.calls()[0];
  EXPECT_EQ(s.args[0], 0x01000099u);
  EXPECT_EQ(s.args[1], 0x04000077u);
  EXPECT_EQ(s.args[2], bits(5.0f));
  EXPECT_EQ(s.args[5], bits(1.0f));
  EXPECT_EQ(s.args[6], 0u);
  EXPECT_EQ(ld32(kObj + 1020), 1u);
  clear_calls();
  EXPECT_EQ(call_this(ParamBlockObject_BreakWithItem239, kObj, 0u), 4);
  EXPECT_TRUE(call_log().empty());
  // Without a node the attachments still go and the object is marked broken.
  st32(kObj + 1020, 0);
  // The spawn keys live in the node, so without it there is nothing to spawn, but the rest of the
  // break still happens.
  st32(kObj + 16, 0);
  call_this(ParamBlockObject_BreakWithItem239, kObj, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Destroy", "Find", "Destroy"}));
  EXPECT_EQ(ld32(kObj + 1020), 1u);
}

// Follows one object through five hits with a limit of 3. The count moves 0, 1, 2, 3, 4 and then
// stays at 4, which keeps the break from happening twice.
TEST_F(CompanionsTest, BurstCountsHitsToTheLimitAndBreaksAtIt) {
  auto& spawn = fake(guest_addr::CreateTypedObject, "Spawn");
  auto& destroy = fake(guest_addr::SceneObject_DestroyAttachment, "Destroy").pops(4);
  fake(guest_addr::SceneObject_FindAttachmentByKey, "Find").pops(4).returns(kView);
  fake(guest_addr::ResourceNode_GetIndexedRecord, "Indexed").returns(1);
  fake(guest_addr::ResourceNode_FindTypeRecord, "TypeRecord").returns(0x888);
  auto& route = fake(guest_addr::CreateItemForTypedRecord, "Route").returns(0x9000);
  auto& attach = fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
  auto& rnd = fake(guest_addr::Random_Float, "Random").returns_st0(0.5);
  // The record is checked inside the fake, while the call is running, so the test does not rely on
  // its memory afterwards.
  auto& pool = fake(guest_addr::RecordPool_Add, "Pool").pops(4).does([](GuestContext&, const FakeCall& f) {
    EXPECT_EQ(ldf32(f.args[0]), 1.0f);
    EXPECT_EQ(ld16(f.args[0] + 64), 5u);
  });
  st32(kNode + 72, 3);
  st32(kNode + 76, 5);
  st32(kNode + 68, 0x02000300);
  st32(kNode + 52, 0x01000099);
  st32(kNode + 56, 0x04000077);
  // Starts with the build mark set and a count of 0; three hits must give 3, not 0x103.
  st32(kObj + 1020, 0x100);
  // Calls 1..3: a hit object and debris each, count 0 -> 3.
  for (uint32_t i = 0; i < 3; ++i) call_this(ParamBlockObject_StepBurstWithItem235, kObj, 0u);
  EXPECT_EQ(ld32(kObj + 1020), 3u);
  EXPECT_EQ(spawn.calls().size(), 3u);
  EXPECT_TRUE(destroy.calls().empty());
  EXPECT_EQ(rnd.calls()[0].ecx, guest_data::GameRandomSeed);
  // Call 4: count = limit: the model is replaced, the node's object spawned, debris added.
  call_this(ParamBlockObject_StepBurstWithItem235, kObj, 0u);
  EXPECT_EQ(ld32(kObj + 1020), 4u);
  EXPECT_EQ(destroy.calls().size(), 2u);
  EXPECT_EQ(route.calls()[0].args[1], 0x02000300u);
  EXPECT_EQ(attach.calls()[0].args[0], 0x9000u);
  // Three earlier hit objects, the one for this hit and the node's object make 5. The node's
  // object comes last, at index 4.
  ASSERT_EQ(spawn.calls().size(), 5u);
  EXPECT_EQ(spawn.calls()[4].args[0], 0x01000099u);
  EXPECT_EQ(spawn.calls()[4].args[2], bits(1.0f));
  // Call 5: count above the limit: only the hit object.
  call_this(ParamBlockObject_StepBurstWithItem235, kObj, 0u);
  EXPECT_EQ(ld32(kObj + 1020), 4u);
  EXPECT_EQ(spawn.calls().size(), 6u);
  // Random and Pool stop at 4 because the fifth hit adds no debris.
  EXPECT_EQ(rnd.calls().size(), 4u);
  EXPECT_EQ(pool.calls().size(), 4u);
  EXPECT_EQ(pool.calls()[0].ecx, guest_data::RecordPool);
  for (const FakeCall& s : spawn.calls()) {
    // Leaves out the node's object, which has other keys; the five hit objects must share one pair
    // of keys and the active character's position.
    if (s.args[0] != 0x01000088u) continue;
    EXPECT_EQ(s.args[1], 0x0400005Cu);
    EXPECT_EQ(s.args[2], bits(1.0f));
    EXPECT_EQ(s.args[3], bits(2.0f));
    EXPECT_EQ(s.args[4], bits(3.0f));
  }
}

TEST_F(CompanionsTest, DebrisRecordFields) {
  fake(guest_addr::CreateTypedObject, "Spawn");
  fake(guest_addr::Random_Float, "Random").returns_st0(0.5);
  std::vector<uint32_t> rec;
  fake(guest_addr::RecordPool_Add, "Pool").pops(4).does([&rec](GuestContext&, const FakeCall& f) {
    // Copies the 17 words, 68 bytes, out of guest memory. Word 16 is the one at byte 64 that holds
    // the debris count.
    for (uint32_t i = 0; i < 17; ++i) rec.push_back(ld32(f.args[0] + 4 * i));
  });
  // This is the word at + 20 from the position, used as the yaw. The constants below get simple
  // binary fractions in place of their real values, so the expected angle, 4.125, is exact and
  // each term can be told apart.
  stf32(kActiveScene + 220, 1.0f);
  stf32(guest_data::FloatQuarterPi, 0.75f);
  stf32(guest_data::Float_3090CC, 0.25f);
  stf32(guest_data::FloatPi, 3.0f);
  st32(kNode + 72, 100);
  st32(kNode + 76, 300);  // at most 100
  st32(kObj + 1020, 0xFFFF0007);
  call_this(ParamBlockObject_StepBurstWithItem235, kObj, 0u);
  ASSERT_EQ(rec.size(), 17u);
  EXPECT_EQ(rec[0], bits(1.0f));
  EXPECT_EQ(rec[1], bits(2.0f));
  EXPECT_EQ(rec[2], bits(3.0f));
  EXPECT_EQ(rec[8], bits(0.0f));
  EXPECT_EQ(rec[9], bits(0.3f));
  EXPECT_EQ(rec[10], bits(1.0f));
  EXPECT_EQ(rec[11], bits(0.5f));
  EXPECT_EQ(rec[12], bits(1.0f + 0.375f - 0.25f + 3.0f));  // yaw + 0.5 x 0.75 - 0.25 + 3.0
  EXPECT_EQ(rec[13], 0x3EA0D97Cu);
  EXPECT_EQ(rec[14], 0u);
  EXPECT_EQ(rec[15], 0u);
  // The low half is the debris count, 300 cut to 100; the high half is 2.
  EXPECT_EQ(rec[16], 100u | (2u << 16));
  EXPECT_EQ(ld32(kObj + 1020), 8u);  // bits above the low byte cleared, one hit counted
}

// A hit is counted together with its debris: with a debris count of 0 the state word stays 0
// although the limit is 3.
TEST_F(CompanionsTest, BurstWithoutDebrisDoesNotCount) {
  fake(guest_addr::CreateTypedObject, "Spawn");
  auto& pool = fake(guest_addr::RecordPool_Add, "Pool").pops(4);
  st32(kNode + 72, 3);
  st32(kNode + 76, 0);
  call_this(ParamBlockObject_StepBurstWithItem235, kObj, 0u);
  EXPECT_TRUE(pool.calls().empty());
  EXPECT_EQ(ld32(kObj + 1020), 0u);
  st32(kObj + 16, 0);
  clear_calls();
  st32(kObj + 1020, 0x105);
  call_this(ParamBlockObject_StepBurstWithItem235, kObj, 0u);
  EXPECT_TRUE(call_log().empty());
  // The mask is applied before the node is checked: 0x105 becomes 5 even though nothing else runs.
  EXPECT_EQ(ld32(kObj + 1020), 5u);
}

}  // namespace companions_test
