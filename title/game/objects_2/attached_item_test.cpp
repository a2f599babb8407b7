/*
 * Runs the attached item's update, creator and destructors against fake engine functions and
 * checks the guest memory they leave behind. The fixture lays out one object with a scene, a
 * placement record and a view, and each run stands for one frame. State carries over between runs
 * inside a test, so the order of the steps matters: creation is retried until it succeeds, and the
 * fade moves through overshoot, limit, exit and re-entry. The last test checks both creator
 * entries and the deletion of the area.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/objects_2/countdown_event.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"

namespace attached_item_test {

// The addresses lie at least 0x1000 apart, so the field offsets used here, the largest being 1032,
// cannot run from one fake object into the next.
constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kTypeRecord = 0x521000;
constexpr uint32_t kItem = 0x530000;
constexpr uint32_t kArea = 0x540000;
constexpr uint32_t kAreaVtable = 0x541000;
constexpr uint32_t kOwner = 0x550000;
constexpr uint32_t kArray = 0x551000;
constexpr uint32_t kView = 0x552000;
constexpr uint32_t kFn = 0x600000;

// The default setting is a working creation path with the character outside. Tests change single
// answers through the stored fake pointers.
class AttachedItemTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The object finds its scene at offset 4 and its placement record at offset 16. The word at 52
    // of that record must come out as the second argument of the item creation.
    st32(kSelf + 4, kScene);
    st32(kSelf + 16, kRecord);
    st32(kRecord + 52, 0x02000077);
    st32(guest_data::CameraOwnerPtr, kOwner);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    stf32(guest_data::FloatHundredth, 0.5f);  // fade 0.25 a frame
    fake(guest_addr::ResourceNode_FindTypeRecord, "TypeRecord").returns(kTypeRecord);
    create = &fake(guest_addr::CreateItemForTypedRecord, "Create").returns(kItem);
    // A pops value is the number of argument bytes the callee removes, here one word. The creation
    // call is cdecl, so its fake has none.
    attach = &fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
    fake(guest_addr::Object_EnsureSub212, "Sub212").returns(kArray);
    get = &fake(guest_addr::KeyValueArray_Get, "Get").pops(4).returns(kView);
    bind = &fake(guest_addr::EffectInstance_CopyMatrixFrom, "Bind").pops(4);
    inside = &fake(guest_addr::TestActiveCharacterAgainstRecord, "Inside").returns(0);
  }
  // The log is cleared first, so call(0) and the counts refer to this frame alone. The update must
  // pop nothing and answer 2 on every path.
  void run() {
    clear_calls();
    EXPECT_EQ(call_this(AttachedItemObject_Update, kSelf), 0);
    EXPECT_EQ(c.g_eax, 2u);
  }
  FakeGuestFunction *create, *attach, *get, *bind, *inside;
};

TEST_F(AttachedItemTest, TheItemIsCreatedOnceAndRetriedUntilMade) {
  // A creation result of 0 must leave the flag at 1032 clear. The area word at 1020 is also 0,
  // which ends the update after two calls.
  create->returns(0);
  run();
  EXPECT_EQ(ld32(kSelf + 1032), 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"TypeRecord", "Create"}));  // no area: stops there
  create->returns(kItem);
  run();
  EXPECT_EQ(call_log(), (std::vector<std::string>{"TypeRecord", "Create", "Attach", "Sub212", "Get", "Bind"}));
  EXPECT_EQ(create->call(0).args[0], kTypeRecord);
  EXPECT_EQ(create->call(0).args[1], 0x02000077u);
  EXPECT_EQ(attach->call(0).ecx, kScene);
  EXPECT_EQ(attach->call(0).args[0], kItem);
  EXPECT_EQ(get->call(0).ecx, kArray);
  EXPECT_EQ(get->call(0).args[0], kItem);
  EXPECT_EQ(bind->call(0).ecx, kView);
  EXPECT_EQ(bind->call(0).args[0], kItem);
  EXPECT_EQ(ld32(kSelf + 1024), kItem);
  EXPECT_EQ(ld32(kSelf + 1032), 1u);
  // With the item made and still no area, a further frame calls none of the fakes.
  run();
  EXPECT_TRUE(call_log().empty());
  // Without a scene object the item is made but not attached, and made again next frame.
  st32(kSelf + 1032, 0);
  st32(kSelf + 4, 0);
  run();
  EXPECT_EQ(attach->count(), 0u);
  EXPECT_EQ(ld32(kSelf + 1032), 0u);
}

// Creation is bypassed by presetting the flag and the item, so that the log and memory show the
// fade alone. The step is 0.5 times 0.5, or 0.25 a frame.
TEST_F(AttachedItemTest, FadesInWhileInsideAndResetsOnceOnLeaving) {
  st32(kSelf + 1032, 1);
  st32(kSelf + 1024, kItem);
  st32(kSelf + 1020, kArea);
  stf32(kSelf + 1028, 0.0f);
  st8(kItem + 100, 0);
  inside->returns(1);
  run();
  EXPECT_EQ(inside->call(0).ecx, kArea);
  EXPECT_EQ(get->call(0).args[0], kItem);
  EXPECT_EQ(ld8(kView + 468), 1u);
  EXPECT_EQ(ldf32(kSelf + 1028), 0.25f);
  EXPECT_EQ(floats_at(kItem + 76, 4), (std::vector<float>{1.0f, 1.0f, 1.0f, 0.25f}));
  EXPECT_EQ(ld8(kItem + 100), 0x02u);
  // Still below one, so a full step is added before the limit is noticed on the following run.
  stf32(kSelf + 1028, 0.875f);
  run();
  EXPECT_EQ(ldf32(kSelf + 1028), 1.125f);  // the step may pass the limit
  run();
  EXPECT_EQ(ldf32(kSelf + 1028), 1.0f);     // then it is set to exactly one
  EXPECT_EQ(ld8(kItem + 100), 0u);
  // The limit branch changes the object's fade and the item's flag only, so the item keeps the
  // last stepped value.
  EXPECT_EQ(ldf32(kItem + 88), 1.125f);
  inside->returns(0);
  run();
  EXPECT_EQ(ld8(kView + 468), 0u);
  EXPECT_EQ(ldf32(kSelf + 1028), 0.01f);
  EXPECT_EQ(floats_at(kItem + 76, 4), (std::vector<float>{1.0f, 1.0f, 1.0f, 0.01f}));
  EXPECT_EQ(ld8(kItem + 100), 0x02u);
  // A value set by hand shows whether a second frame outside writes the fade again; 0.5 must
  // survive.
  stf32(kSelf + 1028, 0.5f);
  run();
  EXPECT_EQ(ldf32(kSelf + 1028), 0.5f);  // only once
  // Entering again starts from the current value.
  inside->returns(1);
  run();
  EXPECT_EQ(ldf32(kSelf + 1028), 0.75f);
  // No view record: nothing.
  get->returns(0);
  // Neither the fade nor the area test may be reached, although the character would count as
  // inside.
  run();
  EXPECT_EQ(ldf32(kSelf + 1028), 0.75f);
  EXPECT_EQ(inside->count(), 0u);
}

TEST_F(AttachedItemTest, CreatorAndDestructors) {
  for (uint32_t entry : {guest_addr::AttachedItemObject_Create, guest_addr::AttachedItemObject_Create_Entry451E0}) {
    // The 0xCD fill shows which words the creator itself writes: 1020 becomes 0 while 1024 keeps
    // the pattern.
    guest_fill(0x580000, 0xCD, 1036);
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0x580000);
    fake(guest_addr::GameObject_Construct, "Ctor");
    EXPECT_EQ(icall_std(entry), 0);
    EXPECT_EQ(c.g_eax, 0x580000u);
    EXPECT_EQ(alloc.call(0).args[0], 1036u);
    EXPECT_EQ(ld32(0x580000), guest_data::AttachedItemObject_vtable);
    EXPECT_EQ(ld32(0x580000 + 1020), 0u);
    EXPECT_EQ(ld32(0x580000 + 1024), 0xCDCDCDCDu);
    fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
    EXPECT_EQ(icall_std(entry), 0);
    EXPECT_EQ(c.g_eax, 0u);
  }
  // The area's delete function sits in slot 0 of its vtable.
  put_object(kArea, kAreaVtable);
  st32(kAreaVtable, kFn);
  auto& del = fake(kFn, "DeleteArea").pops(4);
  fake(guest_addr::GameObject_Destruct, "Base");
  for (uint32_t area : {kArea, 0u}) {
    del.clear();
    expect_deleting_dtor(AttachedItemObject_DeletingDtor, guest_addr::MemFree, [&] {
      // A false vtable word is planted so that the later check proves the destructor stores its
      // own.
      st32(kSelf, 0x1234);
      st32(kSelf + 1020, area);
      return kSelf;
    }, [&](uint32_t, uint32_t) {
      EXPECT_EQ(ld32(kSelf), guest_data::AttachedItemObject_vtable);
      std::vector<std::string> want = {"DeleteArea", "Base"};
      if (area == 0) want.erase(want.begin());
      // Only the start of the log is compared. The area must go before the base part, and with no
      // area the base call comes first.
      EXPECT_EQ(std::vector<std::string>(call_log().begin(), call_log().begin() + want.size()), want);
      if (area) {
        EXPECT_EQ(del.calls().back().args[0], 1u);
      }
    });
  }
}

}  // namespace attached_item_test
