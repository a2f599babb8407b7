/*
 * Runs the creators, small methods, accessors and destructors on objects laid out in guest memory,
 * with the functions they call replaced by fakes that record each call. A test plants words, makes
 * the call, then checks EAX, the popped byte count, the object's words and the order in the call
 * log. Offsets, sizes and ids are mostly written as plain numbers, so a changed layout constant in
 * the code shows up as a failure. The fakes stay live through a test, so an answer changed halfway
 * steers the next call down another path.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_6.h"

namespace group_classes_test {

// The two addresses lie 0x10000 bytes apart, far more than the largest object created here (1524
// bytes), so the object and the table cannot overlap.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kVtable = 0x510000;

class GroupClassesTest : public GuestTest {};

TEST_F(GroupClassesTest, CreatorsBuildTheirBasesAndTables) {
  // A clock other than zero, so that the timer's last reading can be told apart from its zero
  // remaining time.
  stf32(guest_data::GameClock, 8.0f);
  auto& go = fake(guest_addr::GameObject_Construct, "GameObject_Construct");
  auto& anim = fake(guest_addr::AnimatedGameObjectBase_Construct, "AnimatedBase");
  auto& block = fake(guest_addr::ObjectParamBlock_ctor, "ParamBlock");
  struct Case {
    GuestFn fn;
    uint32_t alias, size, vtable;
  } cases[] = {{BareGroupObject_Create, guest_addr::BareGroupObject_Create_Entry566E0, 1052, guest_data::BareGroupObject_vtable},
               {AnimatedGroupObject_Create, guest_addr::AnimatedGroupObject_Create_Entry567C0, 1524,
                guest_data::AnimatedGroupObject_vtable},
               {ParamBlockGroupObject_Create, guest_addr::ParamBlockGroupObject_Create_Entry56850, 1200,
                guest_data::ParamBlockGroupObject_vtable}};
  for (const Case& k : cases) {
    // Each creator runs twice, first by its function and then by its second guest address, and
    // both passes must meet the same expectations.
    for (int via_alias = 0; via_alias < 2; ++via_alias) {
      auto run = [&] { via_alias != 0 ? icall_std(k.alias) : call_std(k.fn); };
      // The allocator fails at first: the creator must answer 0 and make no further call, which
      // the one-entry log proves.
      auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
      // Drops the records of earlier passes, so that alloc.call(0) and the log positions refer to
      // this pass only.
      clear_calls();
      run();
      EXPECT_EQ(c.g_eax, 0u);
      EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc"}));
      EXPECT_EQ(alloc.call(0).args[0], k.size);
      alloc.returns(kObj);
      run();
      EXPECT_EQ(c.g_eax, kObj);
      EXPECT_EQ(ld32(kObj), k.vtable);
      // The log was not cleared between the two runs: entry 0 is the failed allocation, entry 1
      // the successful one, and entry 2 the first constructor. The size 1524 picks out the
      // animated creator.
      EXPECT_EQ(call_log()[2], k.size == 1524 ? "AnimatedBase" : "GameObject_Construct");
    }
  }
  EXPECT_EQ(go.calls().back().ecx, kObj);
  EXPECT_EQ(anim.calls().size(), 0u);  // cleared with the call records of the last creator
  // The parameter block is constructed inside the object, 1020 bytes from its start.
  EXPECT_EQ(block.call(0).ecx, kObj + 1020);
  // These floats were written by the animated creator and are still there, because with faked
  // constructors the later parameter-block passes write only the table word.
  EXPECT_EQ(floats_at(kObj + 1504, 2), (std::vector<float>{0.0f, 8.0f}));
}

TEST_F(GroupClassesTest, AnimatedSetupAndSetupWithIdsContinueInTheSharedSetUps) {
  stf32(guest_data::GameClock, 8.0f);
  auto& shared = fake(guest_addr::GameObjectP_Setup, "Shared").returns(2);
  // A mode other than 0 is planted so that the check below proves the set-up really stores 0.
  st32(kObj + 1520, 5);
  EXPECT_EQ(call_this(AnimatedGroupObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(shared.call(0).ecx, kObj);
  // The shared set-up sees the test's own return address, which holds only if it was reached by a
  // jump; a nested call would show a different one.
  EXPECT_EQ(shared.call(0).ret, kTestReturn);
  EXPECT_EQ(floats_at(kObj + 1224, 2), (std::vector<float>{3.0f, 8.0f}));
  EXPECT_EQ(ld32(kObj + 1520), 0u);
  // The fake fails on purpose: its -1 has to reach the caller unchanged.
  auto& record = fake(guest_addr::ExpandingRing_SetUpShared, "RecordModel").returns(0xFFFFFFFFu);
  EXPECT_EQ(call_this(AnimatedObject_SetupWithIds, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(record.call(0).ecx, kObj);
  EXPECT_EQ(ld32(kObj + 1188), 0x010000EDu);
  EXPECT_EQ(ld32(kObj + 1192), 0x020000DBu);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1196), 20.0f);
}

TEST_F(GroupClassesTest, SmallMethods) {
  // Offset 4 holds the scene object, which the spawn must receive as its second argument.
  st32(kObj + 4, 0x520000);
  auto& spawn = fake(guest_addr::SpawnTypedObjectAtObject, "Spawn").returns(0x530000);
  EXPECT_EQ(call_this(GroupObject_SpawnPuff, kObj), 0);
  // The spawn's answer must survive the store to the word at 944.
  EXPECT_EQ(c.g_eax, 0x530000u);
  EXPECT_EQ(std::vector<uint32_t>(spawn.call(0).args, spawn.call(0).args + 3),
            (std::vector<uint32_t>{0x0400006Au, 0x520000u, 0}));
  EXPECT_EQ(ld32(kObj + 944), 0xFFFFFFFFu);
  stf32(guest_data::Float_2F2EA8, 1.75f);
  EXPECT_EQ(call_this(GroupObject_GetConstant, kObj), 0);
  EXPECT_EQ(c.fpop(), 1.75);
  // The upper half is a marker: a 32-bit store in place of the 16-bit one would wipe out 0xABCD.
  st32(kObj + 1020, 0xABCD0000u);
  EXPECT_EQ(call_this(GroupObject_ReceiveToggle, kObj, 1u, 0u), 8);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kObj + 1020), 0xABCD0001u);
  // Message 5 is neither toggle, so the word keeps its 1 while EAX still echoes the message.
  call_this(GroupObject_ReceiveToggle, kObj, 5u, 0u);
  EXPECT_EQ(c.g_eax, 5u);
  EXPECT_EQ(ld32(kObj + 1020), 0xABCD0001u);
  call_this(GroupObject_ReceiveToggle, kObj, 0x1000u, 0u);
  EXPECT_EQ(ld32(kObj + 1020), 0xABCD0000u);
  // The fill reaches one word beyond each end of the cleared range, so the words at 1024 and 1060
  // act as guards against a wrong start or count.
  for (uint32_t off = 1024; off <= 1060; off += 4) st32(kObj + off, 7);
  EXPECT_EQ(call_this(GroupObject_ClearWords1028, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  for (uint32_t off = 1028; off <= 1056; off += 4) EXPECT_EQ(ld32(kObj + off), 0u) << off;
  EXPECT_EQ(ld32(kObj + 1024), 7u);
  EXPECT_EQ(ld32(kObj + 1060), 7u);
}

TEST_F(GroupClassesTest, VariantModelSetup) {
  st32(kObj, kVtable);
  // Table entries are four bytes wide, so slot 37 lies 148 bytes into the table.
  st32(kVtable + 4 * 37, 0x600000);
  auto& slot = fake(0x600000, "Slot37").pops(8);
  // The callee pops its own arguments: five words make 20 bytes, and the slot's two make 8. A
  // wrong count would leave the guest stack unbalanced.
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20);
  // This first call relies on the word at kObj + 4 still being zero, which stands for an object
  // without a scene object.
  call_this(GroupObject_SetupVariantModel, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_TRUE(call_log().empty());
  st32(kObj + 4, 0x520000);
  call_this(GroupObject_SetupVariantModel, kObj);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(std::vector<uint32_t>(attach.call(0).args, attach.call(0).args + 5),
            (std::vector<uint32_t>{0x02000175u, 0, 0, 0, 1}));
  EXPECT_EQ(slot.calls().size(), 1u);
  // The earlier refused call logged nothing, so these two entries belong to the second call and
  // also fix the order: the model first, then the slot.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Attach", "Slot37"}));
}

TEST_F(GroupClassesTest, KeyedSmallObjectC) {
  auto& base = fake(guest_addr::SmallObject_ctor, "SmallObject_ctor");
  // The parameters 4 and 6 differ so that a swap of their two fields would be noticed. The result
  // 16 is the byte count popped for four arguments.
  EXPECT_EQ(call_this(KeyedSmallObjectC_Construct, kObj, 0x010000EDu, 4u, 6u, 0u), 16);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(base.call(0).ecx, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::KeyedSmallObjectC_vtable);
  EXPECT_EQ(ld32(kObj + 220), 0x010000EDu);
  EXPECT_EQ(ld32(kObj + 140), 4u);
  EXPECT_EQ(ld32(kObj + 144), 6u);
  EXPECT_EQ(ld32(kObj + 224), 0u);
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  call_std(KeyedSmallObjectC_Create);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(alloc.call(0).args[0], 300u);
  alloc.returns(0x540000);
  call_std(KeyedSmallObjectC_Create);
  EXPECT_EQ(c.g_eax, 0x540000u);
  EXPECT_EQ(ld32(0x540000), guest_data::KeyedSmallObjectC_vtable);
  // The base constructor is a fake that writes nothing, so a zero key shows that the creator
  // itself stores none.
  EXPECT_EQ(ld32(0x540000 + 220), 0u);
}

TEST_F(GroupClassesTest, AccessorsAndTypeQueries) {
  // Four different values, so an accessor that reads a neighbouring word gives a wrong answer.
  st32(guest_data::StaticWord349078, 1);
  st32(guest_data::StaticWord34907C, 2);
  st32(guest_data::StaticWord3490F0, 3);
  st32(guest_data::StaticWord3490F4, 4);
  // For records and type descriptors the wanted value is the guest address itself; for the four
  // words it is the number planted above.
  struct Case {
    GuestFn fn;
    uint32_t want;
  } cases[] = {{GetStaticRecord349080, guest_data::StaticRecord349080}, {GetStaticWord349078, 1},
               {GetStaticWord34907c, 2}, {GetStaticWord3490f0, 3}, {GetStaticWord3490f4, 4},
               {GetStaticRecord3490f8, guest_data::StaticRecord3490F8},
               {GetTypeDescriptor2ffe2c, guest_data::TypeDescriptor2FFE2C},
               {GetTypeDescriptor32bf3c, guest_data::TypeDescriptor32BF3C},
               {GetTypeDescriptor2ffe60, guest_data::TypeDescriptor2FFE60},
               {GetTypeDescriptor2ffe74, guest_data::TypeDescriptor2FFE74},
               {GetTypeDescriptor2ffe84, guest_data::TypeDescriptor2FFE84},
               {GetTypeDescriptor2ffe94, guest_data::TypeDescriptor2FFE94},
               {GetTypeDescriptor2ffea4, guest_data::TypeDescriptor2FFEA4},
               {GetTypeDescriptor32bf6c, guest_data::TypeDescriptor32BF6C},
               {GetTypeDescriptor2ffed4, guest_data::TypeDescriptor2FFED4},
               {GetTypeDescriptor2ffeb4, guest_data::TypeDescriptor2FFEB4},
               {GetTypeDescriptor2ffe1c, guest_data::TypeDescriptor2FFE1C},
               {TypeGetter30206C, guest_data::TypeDescriptor30206C},
               {TypeGetter30208C, guest_data::TypeDescriptor30208C},
               {TypeGetter3020CC, guest_data::TypeDescriptor3020CC},
               {TypeGetter3020DC, guest_data::TypeDescriptor3020DC}};
  for (const Case& k : cases) {
    EXPECT_EQ(call_this(k.fn, kObj), 0);
    EXPECT_EQ(c.g_eax, k.want);
  }
}

// Both destructors run their bodies, the base destructor included, inside the title's exception
// frame with the group's unwind handler, and unlink it again.
TEST_F(GroupClassesTest, PlacedGroupDestructorsRunInsideTheExceptionFrame) {
  // The word at the FS base heads the exception frame chain; its value before the calls is what
  // each destructor must put back.
  const uint32_t outer = ld32(c.g_fs_base);
  std::vector<uint32_t> handlers;
  fake(guest_addr::GameObject_Destruct, "GameObject_Destruct").does([&](GuestContext& g, const FakeCall&) {
    const uint32_t frame = ld32(g.g_fs_base);
    // A handler counts only if a new frame was linked whose first word leads back to the outer
    // one; the handler is then the second word. Otherwise 0 is recorded, and the final comparison
    // fails.
    handlers.push_back(frame != outer && ld32(frame) == outer ? ld32(frame + 4) : 0);
  });
  fake(guest_addr::ListNode_Unlink, "Unlink");
  // With no owned object the delete call is skipped, so this test needs no fake for it.
  st32(kObj + 1028, 0);
  call_this(TimerVariantObject_Destruct, kObj);
  EXPECT_EQ(ld32(c.g_fs_base), outer);
  call_this(ParamBlockObject_Destruct, kObj);
  EXPECT_EQ(ld32(c.g_fs_base), outer);
  EXPECT_EQ(handlers, (std::vector<uint32_t>{guest_addr::PlacedGroupDestructors_Unwind,
                                             guest_addr::PlacedGroupDestructors_Unwind}));
}

TEST_F(GroupClassesTest, PlacedGroupDestructors) {
  auto& base = fake(guest_addr::GameObject_Destruct, "GameObject_Destruct");
  auto& owned_del = fake(0x600000, "OwnedDelete").pops(4);
  // The owned object at 0x560000 points to a table at 0x561000 whose first entry is the fake, so
  // the delete goes through slot 0.
  st32(0x560000, 0x561000);
  st32(0x561000, 0x600000);
  // This is a callable and not a plain address because the destructor zeroes the pointer; a
  // further run must have it planted again or the delete would be skipped.
  auto place_owned = [&] {
    st32(kObj + 1028, 0x560000);
    return kObj;
  };
  expect_deleting_dtor(TimerVariantObject_Delete, guest_addr::MemFree, place_owned, [&](uint32_t self, uint32_t) {
    EXPECT_EQ(ld32(self), guest_data::TimerVariantObject_vtable);
    EXPECT_EQ(ld32(self + 1028), 0u);
    EXPECT_EQ(owned_del.calls().back().args[0], 1u);
    EXPECT_EQ(base.calls().back().ecx, self);
  });
  // The count is taken before a run with a null owned pointer, which must not add a delete call.
  size_t deletes = owned_del.calls().size();
  st32(kObj + 1028, 0);
  call_this(TimerVariantObject_Destruct, kObj);
  EXPECT_EQ(owned_del.calls().size(), deletes);
  auto& unlink = fake(guest_addr::ListNode_Unlink, "Unlink");
  expect_deleting_dtor(ParamBlockObject_Delete, guest_addr::MemFree, kObj, [&](uint32_t self, uint32_t) {
    EXPECT_EQ(ld32(self), guest_data::ParamBlockObject3024E8_vtable);
    EXPECT_EQ(unlink.calls().back().ecx, self + 884);
    EXPECT_EQ(base.calls().back().ecx, self);
  });
}

}  // namespace group_classes_test
