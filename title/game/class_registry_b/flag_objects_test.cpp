/*
 * Tests the flag classes' creators, destructors and methods and the camera's view vectors on guest
 * memory, with the engine functions they call replaced by recording fakes. The tests seed fields
 * at literal byte offsets, call the guest function, and compare the removed argument bytes, EAX,
 * the stored fields and the recorded calls. Since the offsets are written out again here, moving a
 * field in the layout header makes these tests fail instead of following along. Calls pile up
 * within a test until clear_calls, which is why the loops look at the latest call through back().
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_8.h"

namespace flag_objects_test {

// Guest addresses 64 KiB apart, far more than the largest object here (1124 bytes), so writes to
// one block can't reach the next.
constexpr uint32_t kObject = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kItem = 0x520000;
constexpr uint32_t kRecord = 0x530000;

class FlagObjectsTest : public GuestTest {};

TEST_F(FlagObjectsTest, CreatorsStoreTheirFields) {
  // Each creator gets the same block, so the cases run over each other's leftovers unless the
  // fields are refilled.
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kObject);
  fake(guest_addr::GameObject_Construct, "Ctor");
  stf32(guest_data::GameClock, 33.0f);
  struct Case {
    GuestFn fn;
    uint32_t size, vtable;
  };
  // The cases go through the CreateEntry addresses, which covers the forwarding and the creators
  // behind it at once.
  for (const Case& k : {Case{LinkFlagObjectA_CreateEntry, 1044, guest_data::LinkFlagObjectA_vtable},
                        Case{LinkFlagObjectB_CreateEntry, 1124, guest_data::LinkFlagObjectB_vtable},
                        Case{LinkFlagObjectC_CreateEntry, 1028, guest_data::LinkFlagObjectC_vtable},
                        Case{ScreenFlagObject_CreateEntry, 1032, guest_data::ScreenFlagObject_vtable}}) {
    // Twenty words from +1020 on, enough to cover class B's linked id at +1084 (word 16). A field
    // that the creator doesn't write reads back as 9 for a byte or 0x09090909 for a word.
    guest_fill32(kObject + 1020, 0x09090909u, 20);
    uint32_t handler = 0;
    // The handler has to be caught while the constructor runs, as the creator unlinks its frame
    // before it returns. FS:[0] points at the newest exception record, and the handler address is
    // its second word, at +4.
    fake(guest_addr::GameObject_Construct, "Ctor").does([&](GuestContext& g, const FakeCall&) { handler = ld32(ld32(g.g_fs_base) + 4); });
    EXPECT_EQ(call_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, kObject);
    EXPECT_EQ(alloc.calls().back().args[0], k.size);
    EXPECT_EQ(ld32(kObject), k.vtable);
    EXPECT_EQ(handler, guest_addr::LinkFlagObject_Create_ExceptionHandler);
    // The size is unique to each class, so it serves to pick the field checks.
    if (k.size == 1044) {
      EXPECT_EQ(ld8(kObject + 1020), 0u);
      EXPECT_EQ(ld32(kObject + 1032), 0u);
      EXPECT_EQ(ld8(kObject + 1036), 0u);
      // Still the fill value: the creator must leave the message byte alone.
      EXPECT_EQ(ld8(kObject + 1022), 9u);
    } else if (k.size == 1124) {
      EXPECT_EQ(ld8(kObject + 1020), 0u);
      EXPECT_EQ(ld32(kObject + 1052), 0u);
      EXPECT_EQ(ldf32(kObject + 1056), 33.0f);
      EXPECT_EQ(ld32(kObject + 1084), 0x09090909u);
    } else if (k.size == 1028) {
      EXPECT_EQ(ld32(kObject + 1020), 0u);
      EXPECT_EQ(ld8(kObject + 1024), 1u);
      EXPECT_EQ(ld8(kObject + 1025), 0u);
    } else {
      EXPECT_EQ(ld8(kObject + 1020), 0u);
      EXPECT_EQ(ld8(kObject + 1021), 9u);
    }
  }
  // Out of memory: the creator must skip the stores and answer 0 instead of writing through a null
  // block.
  alloc.returns(0);
  EXPECT_EQ(call_std(LinkFlagObjectB_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(FlagObjectsTest, FlagMethodsEndInReturnTwo) {
  // The fake answers 0, so the 2 expected in EAX can only come from ReturnTwo.
  auto& flag = fake(guest_addr::SetObjectFlag1020ById, "Flag").returns(0);
  fake(guest_addr::ReturnTwo, "ReturnTwo").returns(2);
  // Words 0, 3 and 16 land at +1020, +1032 and +1084, the linked ids of classes C, A and B.
  // Distinct values show that each method reads its own class's offset.
  put_words(kObject + 1020, {0x11, 0, 0, 0x33, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x84});
  struct Case {
    GuestFn fn;
    uint32_t id;
  };
  for (const Case& k : {Case{LinkFlagObjectA_FlagLinkedObject, 0x33}, Case{LinkFlagObjectB_FlagLinkedObject, 0x84},
                        Case{LinkFlagObjectC_FlagLinkedObject, 0x11}}) {
    // ESI is callee-saved in the x86 conventions, so the method has to hand it back unchanged.
    c.g_esi = 0x1234;
    EXPECT_EQ(call_this(k.fn, kObject), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(c.g_esi, 0x1234u);
    EXPECT_EQ(flag.calls().back().args[0], k.id);
  }
}

TEST_F(FlagObjectsTest, MessageTwoMarksThePad) {
  // The second argument is 2 while the message isn't, which would set the byte if the method
  // compared the wrong argument.
  for (uint32_t m : {0u, 1u, 3u}) {
    EXPECT_EQ(call_this(LinkFlagObjectA_OnMessage, kObject, m, 2u), 8);
    EXPECT_EQ(ld8(kObject + 1022), 0u);
  }
  EXPECT_EQ(call_this(LinkFlagObjectA_OnMessage, kObject, 2u, 0u), 8);
  EXPECT_EQ(ld8(kObject + 1022), 1u);
}

TEST_F(FlagObjectsTest, AttachVariantOnceThenSwitchMode) {
  st32(kObject + 4, kScene);
  auto& find = fake(guest_addr::SortedKeyTable_Find, "Find").returns(kRecord);
  auto& create = fake(guest_addr::CreateItemForTypedRecord, "Create").returns(kItem);
  auto& attach = fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
  auto& mode = fake(guest_addr::ModelItem_SetMode, "Mode").pops(4);
  // A non-zero word at +36 counts as an item description; without it no item would be created.
  st32(kRecord + 36, 1);
  EXPECT_EQ(call_this(LinkFlagObjectA_AttachModelVariant, kObject, 0x01000161u, 0x0400020Bu), 8);
  EXPECT_EQ(find.call(0).args[0], 0x01000161u);
  EXPECT_EQ(create.call(0).args[0], kRecord);
  EXPECT_EQ(create.call(0).args[1], 0x0400020Bu);
  EXPECT_EQ(ld32(kObject + 1040), kItem);
  EXPECT_EQ(attach.call(0).ecx, kScene);
  EXPECT_EQ(attach.call(0).args[0], kItem);
  EXPECT_EQ(mode.call(0).args[0], 0u);
  EXPECT_EQ(ld8(kItem + 124), 19u);
  clear_calls();
  // Another variant on purpose: the log must hold the mode call alone, with no lookup, creation or
  // attach.
  call_this(LinkFlagObjectA_AttachModelVariant, kObject, 0x01000161u, 0x04000275u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Mode"}));
  EXPECT_EQ(mode.calls().back().args[0], 2u);
  // A record without an item description: nothing.
  st32(kRecord + 36, 0);
  // Class B keeps its item at +1088, not +1040. It must be 0 here or the call would stop at the
  // mode switch.
  st32(kObject + 1088, 0);
  clear_calls();
  call_this(LinkFlagObjectB_AttachModelVariant, kObject, 0x01000161u, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find"}));
  // Class B's own type: the placement's type record; none without a placement.
  auto& own = fake(guest_addr::ResourceNode_FindTypeRecord, "Own").returns(kRecord);
  st32(kRecord + 36, 1);
  clear_calls();
  call_this(LinkFlagObjectB_AttachModelVariant, kObject, 0x01000000u, 5u);
  // With +16 still 0 there is no placement node, so neither lookup may run, not even the table's.
  EXPECT_TRUE(call_log().empty());
  st32(kObject + 16, 0x540000);
  call_this(LinkFlagObjectB_AttachModelVariant, kObject, 0x01000000u, 5u);
  EXPECT_EQ(own.call(0).ecx, 0x540000u);
  EXPECT_EQ(ld32(kObject + 1088), kItem);
}

TEST_F(FlagObjectsTest, CameraViewVectorsRoundTrip) {
  constexpr uint32_t kCamera = 0x550000, kA = 0x560000, kB = 0x560100;
  // The eight words are vectors A and B by value. The last is a NaN pattern, which never compares
  // equal as a float, so the checks use raw words and also show that the copy keeps the exact
  // bits. It lands at +672, which is 660 + 12.
  EXPECT_EQ(call_this(Camera_SetViewVectors, kCamera, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 0x7FC00001u), 32);
  EXPECT_EQ(ld32(kCamera + 644), 1u);
  EXPECT_EQ(ld32(kCamera + 672), 0x7FC00001u);
  EXPECT_EQ(ld32(kCamera + 676), 1u);
  EXPECT_EQ(call_this(Camera_GetSavedViewVectors, kCamera, kA, kB), 8);
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(ld32(kA + 4 * i), i + 1);
    // B was passed as 5, 6, 7 and the NaN, so element i is i + 5 except for the last.
    EXPECT_EQ(ld32(kB + 4 * i), i == 3 ? 0x7FC00001u : i + 5);
  }
}

TEST_F(FlagObjectsTest, RunResourceChild) {
  // The real lookup removes its slot argument itself, so the fake pops 4 bytes to keep the stack
  // level across both lookups.
  auto& child = fake(guest_addr::RegisteredObject_GetResourceChild, "Child").pops(4).returns(0);
  auto& update = fake(guest_addr::SmallClass_Update135BC0, "Update");
  EXPECT_EQ(call_this(LinkFlagObjectB_RunResourceChild, kObject, 6u), 4);
  EXPECT_EQ(update.count(), 0u);
  child.returns(0x570000);
  call_this(LinkFlagObjectB_RunResourceChild, kObject, 7u);
  EXPECT_EQ(child.calls().back().args[0], 7u);
  EXPECT_EQ(update.call(0).ecx, 0x570000u);
}

TEST_F(FlagObjectsTest, DestructorsAndGetters) {
  auto& base = fake(guest_addr::GameObject_Destruct, "Base");
  struct Case {
    GuestFn fn;
    uint32_t vtable;
  };
  for (const Case& k : {Case{LinkFlagObjectA_DeletingDestruct, guest_data::LinkFlagObjectA_vtable},
                        Case{LinkFlagObjectB_DeletingDestruct, guest_data::LinkFlagObjectB_vtable},
                        Case{LinkFlagObjectC_DeletingDestruct, guest_data::LinkFlagObjectC_vtable}}) {
    // The faked base destructor writes nothing, so the vtable read back afterwards is the one the
    // class's own destructor stored.
    expect_deleting_dtor(k.fn, guest_addr::MemFree, kObject, [&](uint32_t self, uint32_t) {
      EXPECT_EQ(base.calls().back().ecx, self);
      EXPECT_EQ(ld32(self), k.vtable);
    });
  }
  auto& screen = fake(guest_addr::ScreenFlagObject_Destruct, "Screen");
  expect_deleting_dtor(ScreenFlagObject_DeletingDestruct, guest_addr::MemFree, kObject,
                       [&](uint32_t self, uint32_t) { EXPECT_EQ(screen.calls().back().ecx, self); });
  // A null this is enough, since the getters don't touch the object.
  call_this(LinkFlagObjectA_GetTypeDescriptor, 0);
  EXPECT_EQ(c.g_eax, guest_data::LinkFlagObjectA_TypeDescriptor);
  call_this(ScreenFlagObject_GetTypeDescriptor, 0);
  EXPECT_EQ(c.g_eax, guest_data::ScreenFlagObject_TypeDescriptor);
}

}  // namespace flag_objects_test
