/*
 * Runs small guest functions against faked callees and checks what they leave behind: the answer
 * in g_eax, the argument bytes popped, the guest memory written and the calls made. The second
 * fixture lays out an object that points to a scene object at +4 and a record at +16, and its
 * tests change parts of that layout before calling setup or release. Setup and release share the
 * word at +1020, which setup fills with the created object's ID and release looks up.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_g/character_g.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"

namespace character_g_small_classes_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kCreated = 0x530000;
constexpr uint32_t kSmall = 0x540000;
constexpr uint32_t kEntry = 0x550000;
constexpr uint32_t kVtable = 0x560000;
constexpr uint32_t kFn = 0x600000;

class SmallClassesTest : public GuestTest {};

struct CreatorCase { GuestFn create; GuestFn stub; uint32_t size; uint32_t vtable; };

TEST_F(SmallClassesTest, CreatorsBuildTheBaseAndSetTheirTable) {
  const CreatorCase cases[] = {
      {GameObject31E1E0_Create, GameObject31E1E0_CreateStub, 1024, guest_data::GameObject31E1E0_vtable},
      {GameObject31E3D0_Create, GameObject31E3D0_CreateStub, 1024, guest_data::GameObject31E3D0_vtable},
      {GameObject31E5C0_Create, GameObject31E5C0_CreateStub, 1020, guest_data::GameObject31E5C0_vtable},
      {GameObject31E7A8_Create, GameObject31E7A8_CreateStub, 1036, guest_data::GameObject31E7A8_vtable},
      {GameObject31E990_Create, GameObject31E990_CreateStub, 1052, guest_data::GameObject31E990_vtable},
  };
  for (const CreatorCase& k : cases) {
    for (GuestFn fn : {k.create, k.stub}) {
      clear_calls();
      auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kObj);
      // The fake constructor writes 0x1111 as the object's first word. The creator's own table is
      // found there at the end only if it is stored after the constructor has run.
      auto& ctor = fake(guest_addr::GameObject_Construct, "Construct").does(
          [](GuestContext& g, const FakeCall& f) { st32(f.ecx, 0x1111); g.g_eax = f.ecx; });
      EXPECT_EQ(call_std(fn), 0);
      EXPECT_EQ(c.g_eax, kObj);
      EXPECT_EQ(alloc.calls()[0].args[0], k.size);
      EXPECT_EQ(alloc.calls()[0].args[1], 0u);
      EXPECT_EQ(ctor.calls()[0].ecx, kObj);
      EXPECT_EQ(ld32(kObj), k.vtable);

      // With no memory the answer is 0 and the constructor count stays at 1 from the run above, so
      // nothing is constructed at address 0.
      fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
      EXPECT_EQ(call_std(fn), 0);
      EXPECT_EQ(c.g_eax, 0u);
      EXPECT_EQ(ctor.calls().size(), 1u);
    }
  }
}

TEST_F(SmallClassesTest, DescriptorGettersAnswerTheirDescriptors) {
  const std::pair<GuestFn, uint32_t> cases[] = {
      {GetClassDescriptor31E0E4, guest_data::ClassDescriptor_31E0E4},
      {GetClassDescriptor31E0F4, guest_data::ClassDescriptor_31E0F4},
      {GetClassDescriptor31E104, guest_data::ClassDescriptor_31E104},
      {GetClassDescriptor31E114, guest_data::ClassDescriptor_31E114},
      {GetClassDescriptor31E124, guest_data::ClassDescriptor_31E124},
      {GetClassDescriptor31E0D4, guest_data::ClassDescriptor_31E0D4},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(call_std(k.first), 0);
    EXPECT_EQ(c.g_eax, k.second);
  }
  // 16 bytes apart in the title image.
  EXPECT_EQ(guest_data::ClassDescriptor_31E0E4 - guest_data::ClassDescriptor_31E0D4, 16u);
}

// The answer is -1 whether or not the cursor has an entry; only the virtual call depends on it.
TEST_F(SmallClassesTest, NotifyEntry58AnswersMinusOne) {
  put_object(kEntry, kVtable);
  st32(kVtable + 4 * 58, kFn);
  auto& slot = fake(kFn, "Slot58");
  auto& get = fake(guest_addr::ObjectTableCursor_GetEntry, "GetEntry").returns(kEntry);
  EXPECT_EQ(call_std(ObjectTableCursor_NotifyEntry58), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(get.calls()[0].ecx, guest_data::ObjectTableCursor);
  ASSERT_EQ(slot.calls().size(), 1u);
  EXPECT_EQ(slot.calls()[0].ecx, kEntry);
  fake(guest_addr::ObjectTableCursor_GetEntry, "GetEntry").returns(0);
  EXPECT_EQ(call_std(ObjectTableCursor_NotifyEntry58), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(slot.calls().size(), 1u);
}

TEST_F(SmallClassesTest, ForwardToSlot121KeepsTheStack) {
  put_object(kObj, kVtable);
  st32(kVtable + 4 * 121, kFn);
  auto& slot = fake(kFn, "Slot121").pops(8).returns(0x55);
  EXPECT_EQ(call_this(Object_ForwardToSlot121, kObj, 7u, 9u), 8);
  ASSERT_EQ(slot.calls().size(), 1u);
  EXPECT_EQ(slot.calls()[0].ecx, kObj);
  EXPECT_EQ(slot.calls()[0].args[0], 7u);
  EXPECT_EQ(slot.calls()[0].args[1], 9u);
  // The slot sees the test's own return address, so control went on to it by a jump. A nested call
  // would have put another return address on the stack and moved the arguments.
  EXPECT_EQ(slot.calls()[0].ret, GuestTest::kTestReturn);
  EXPECT_EQ(c.g_eax, 0x55u);
}

class LinkedSpawnTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj + 4, kScene);
    st32(kObj + 16, kRecord);
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
    put_floats(kRecord + 132, {0.5f, 1.5f, 2.5f});
    st32(kScene + 228, 0x77);
    st32(kRecord + 80, 0x04000012);
    st32(kRecord + 84, 0x01000034);
    // This is the ID that setup copies to +1020 of the spawning object.
    st32(kCreated + 8, 0x9999);
    // Each pops value is 4 bytes per stack argument, so the query with four arguments takes 16.
    // Create gets none because it is called as cdecl, where the caller clears the stack.
    model = &fake(guest_addr::CreateModelForObject, "Model").pops(4);
    query = &fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(0);
    small = &fake(guest_addr::SmallObject_GetRegistered, "Small").returns(0);
    create = &fake(guest_addr::CreateTypedObject, "Create").returns(kCreated);
    group = &fake(guest_addr::SceneObject_SetGroupMask, "Group").pops(8);
  }
  FakeGuestFunction* model;
  FakeGuestFunction* query;
  FakeGuestFunction* small;
  FakeGuestFunction* create;
  FakeGuestFunction* group;
};

TEST_F(LinkedSpawnTest, CreatesTheRecordsObjectAtTheObject) {
  st32(kObj + 1020, 0x1234);
  // Starts with bit 0 set so that the 0x101 expected below shows bit 8 being added without losing
  // the bit already there.
  st32(kCreated + 552, 0x1);
  EXPECT_EQ(call_this(LinkedSpawnObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Model", "Query", "Small", "Create"}));
  EXPECT_EQ(model->calls()[0].ecx, kScene);
  EXPECT_EQ(model->calls()[0].args[0], kRecord);
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{0.5f, 1.5f, 2.5f, 0.0f}));
  EXPECT_EQ(query->calls()[0].args[0], 0x1000000Du);
  EXPECT_EQ(query->calls()[0].args[2], 0u);
  EXPECT_EQ(query->calls()[0].args[3], 0u);
  EXPECT_EQ(small->calls()[0].ecx, guest_data::GameProgress);
  const FakeCall& k = create->calls()[0];
  EXPECT_EQ(k.args[0], 0x01000034u);
  EXPECT_EQ(k.args[1], 0x04000012u);
  // At entry esp points to the return address, and the two IDs fill +4 and +8, so the floats start
  // at +12. They are the four of the scene object, the record's three with a 0, then 0 and 1.
  EXPECT_EQ(floats_at(k.esp + 12, 10),
            (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f, 0.5f, 1.5f, 2.5f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(ld32(kObj + 1020), 0x9999u);
  EXPECT_EQ(ld32(kCreated + 552), 0x101u);
  // Record +36 isn't set in this test; the skip cases below set 0x1000 there and expect this call.
  EXPECT_TRUE(group->calls().empty());
}

TEST_F(LinkedSpawnTest, UsesTheModelPointWhenTheModelHasIt) {
  // The query's second argument points to the buffer for the result, and a nonzero answer makes
  // setup take that point in place of the floats at scene +200.
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([](GuestContext& g, const FakeCall& k) {
    stf32(k.args[1], 7.0f);
    stf32(k.args[1] + 4, 8.0f);
    stf32(k.args[1] + 8, 9.0f);
    stf32(k.args[1] + 12, 1.0f);
    g.g_eax = 1;
  });
  EXPECT_EQ(call_this(LinkedSpawnObject_Setup, kObj), 0);
  EXPECT_EQ(floats_at(create->calls()[0].esp + 12, 4), (std::vector<float>{7.0f, 8.0f, 9.0f, 1.0f}));
}

// A small_mode of 0 means that no small object is registered; other values are the word at its
// +424.
struct SkipCase { const char* name; uint32_t effect, type; uint8_t flags; uint32_t key; uint32_t small_mode; bool made; };

TEST_F(LinkedSpawnTest, CreationIsSkippedByIdsFlagsAndTheSmallObject) {
  // An ID whose low bits are all 0 counts as none, even with its high byte set. The flag 0x08 and
  // the key 0x42000035 block creation only together: 0xF7 is every flag except 0x08, and the
  // object is still made.
  const SkipCase cases[] = {
      {"effect id without low bits", 0x01000000, 0x01000034, 0, 0, 0, false},
      {"type id without low bits", 0x04000012, 0x01000000, 0, 0, 0, false},
      {"flag and key", 0x04000012, 0x01000034, 0x08, 0x42000035, 0, false},
      {"flag without the key", 0x04000012, 0x01000034, 0x08, 0x42000036, 0, true},
      {"key without the flag", 0x04000012, 0x01000034, 0xF7, 0x42000035, 0, true},
      {"small object in mode 3", 0x04000012, 0x01000034, 0, 0, 3, false},
      {"small object in mode 2", 0x04000012, 0x01000034, 0, 0, 2, true},
  };
  for (const SkipCase& k : cases) {
    clear_calls();
    st32(kRecord + 80, k.effect);
    st32(kRecord + 84, k.type);
    st8(guest_data::GameStateFlags, k.flags);
    st32(kRecord + 72, k.key);
    // With 0x1000 here the group mask is set in every case, whether or not an object was made.
    st32(kRecord + 36, 0x1000);
    st32(kSmall + 424, k.small_mode);
    fake(guest_addr::SmallObject_GetRegistered, "Small").returns(k.small_mode != 0 ? kSmall : 0);
    auto& made = fake(guest_addr::CreateTypedObject, "Create").returns(kCreated);
    auto& grouped = fake(guest_addr::SceneObject_SetGroupMask, "Group").pops(8);
    EXPECT_EQ(call_this(LinkedSpawnObject_Setup, kObj), 0) << k.name;
    EXPECT_EQ(made.calls().size(), k.made ? 1u : 0u) << k.name;
    // The mode 3 case starts with 0x9999 left by the case before it, so the 0 read here shows that
    // a skipped creation clears the old ID.
    EXPECT_EQ(ld32(kObj + 1020), k.made ? 0x9999u : 0u) << k.name;
    ASSERT_EQ(grouped.calls().size(), 1u) << k.name;
    EXPECT_EQ(grouped.calls()[0].args[0], guest_data::AssetManager);
    EXPECT_EQ(grouped.calls()[0].args[1], 3u);
  }
}

TEST_F(LinkedSpawnTest, WithoutSceneObjectOrRecordOnlyTheIdIsCleared) {
  for (uint32_t which = 0; which < 2; ++which) {
    clear_calls();
    // Pass 0 has no scene object and pass 1 no record; either one missing ends setup before its
    // first call, though g_eax is still 2.
    st32(kObj + 4, which == 0 ? 0 : kScene);
    st32(kObj + 16, which == 0 ? kRecord : 0);
    st32(kObj + 1020, 0x55);
    EXPECT_EQ(call_this(LinkedSpawnObject_Setup, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(ld32(kObj + 1020), 0u);
    EXPECT_TRUE(call_log().empty());
  }
  // A failed creation leaves the ID at 0.
  st32(kObj + 4, kScene);
  st32(kObj + 16, kRecord);
  fake(guest_addr::CreateTypedObject, "Create").returns(0);
  EXPECT_EQ(call_this(LinkedSpawnObject_Setup, kObj), 0);
  EXPECT_EQ(ld32(kObj + 1020), 0u);
}

TEST_F(LinkedSpawnTest, ReleaseDestroysTheCreatedObjectWhenFound) {
  auto& find = fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kCreated);
  auto& destroy = fake(guest_addr::RegisteredObject_RequestDestroy, "Destroy");
  st32(kObj + 1020, 0x9999);
  EXPECT_EQ(call_this(LinkedSpawnObject_Release, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(find.calls()[0].ecx, guest_data::AssetManager);
  EXPECT_EQ(find.calls()[0].args[0], 0x9999u);
  EXPECT_EQ(find.calls()[0].args[1], 0u);
  ASSERT_EQ(destroy.calls().size(), 1u);
  EXPECT_EQ(destroy.calls()[0].ecx, kCreated);
  // Release leaves the ID in place, so calling it again repeats the lookup.
  EXPECT_EQ(ld32(kObj + 1020), 0x9999u);

  fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(0);
  EXPECT_EQ(call_this(LinkedSpawnObject_Release, kObj), 0);
  EXPECT_EQ(destroy.calls().size(), 1u);

  // ID 0 means nothing was created, so not even the lookup is made.
  st32(kObj + 1020, 0);
  clear_calls();
  EXPECT_EQ(call_this(LinkedSpawnObject_Release, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_TRUE(call_log().empty());
}

}  // namespace character_g_small_classes_test
