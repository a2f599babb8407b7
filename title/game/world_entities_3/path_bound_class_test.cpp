/*
 * Runs the setup, tunings, creation and destruction of a path-bound object on guest memory laid
 * out by hand, with fakes standing in for the functions they call. The fixture links an object to
 * a scene node, a record and a vtable, so the code under test reaches its data through the same
 * pointers as in the game. Tests then compare the call log, the arguments and the words written
 * back into the object. Fakes succeed by default, and a test that needs a failure changes a return
 * value, which lasts for the rest of that test.
 */
#include "title/game/world_entities_3/entity_test_fixture.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_world_entities_3.h"

namespace path_bound_class_test {

// The blocks lie 0x10000 bytes apart, so field offsets such as 1252 in one block cannot run into
// the next.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kRef = 0x530000;
constexpr uint32_t kVtable = 0x540000;
constexpr uint32_t kSlot127 = 0x1000, kSlot41 = 0x1010, kSlot126 = 0x1020, kRefDelete = 0x1030;

class PathBoundClassTest : public entity_test_fixture::EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    // Slots 41, 126 and 127 lead to fakes and the other entries are zero, so setup may call
    // through no other slot. Entry i sits at byte 4 * i, which puts slot 127 at 508.
    for (uint32_t i = 0; i < 130; ++i) st32(kVtable + 4 * i, i == 127 ? kSlot127 : i == 41 ? kSlot41 : i == 126 ? kSlot126 : 0);
    st32(kObj, kVtable);
    st32(kObj + 4, kScene);
    st32(kObj + 16, kRecord);
    // Setup merges this word into the flags at 952. With 0x1 already there the result is 0x11,
    // which shows that the old bit survives.
    put_words(kRecord + 36, {0x10});
    put_words(kRecord + 52, {0x2B000001, 0x0D000000});
    st32(kRecord + 84, 0x77);
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
    // The 0.75 is at scene offset 220, and setup has to copy it to 1192 of the object.
    put_floats(kScene + 216, {0.0f, 0.75f, 0.0f, 0.0f});
    put_floats(kObj + 1188, {2.5f});
    st32(kObj + 952, 0x1);
    attach_ = &fake(guest_addr::GameObject_AttachAnimatedModel, "Attach").pops(16).returns(0x600000);
    create_ = &fake(guest_addr::AssetRefB_Create, "RefCreate").pops(8).returns(kRef);
    s127_ = &fake(kSlot127, "Slot127").pops(4).returns(0);
    s41_ = &fake(kSlot41, "Slot41").returns(0);
    // Setup still answers 2 although this slot returns -1, so its result does not decide success.
    s126_ = &fake(kSlot126, "Slot126").returns(0xFFFFFFFFu);
    fake(guest_addr::GameObject_ShrinkScale, "Shrink");
    mask_ = &fake(guest_addr::Object_SetModelGroupMask, "Mask").pops(4);
    flags_ = &fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
    // The projected point differs from the scene position in x, y and z, so a test can tell a
    // projected value from a copied one.
    project_ = &fake(guest_addr::PathAsset_ProjectPosition, "Project").pops(12).does([](GuestContext&, const FakeCall& k) {
      put_floats_at(k.args[1], {1.5f, 4.0f, 3.5f, 1.0f});
    });
  }
  // Static, so the lambda above can call it without capturing the fixture.
  static void put_floats_at(uint32_t at, std::initializer_list<float> v) {
    for (float f : v) {
      stf32(at, f);
      at += 4;
    }
  }
  FakeGuestFunction *attach_, *create_, *s127_, *s41_, *s126_, *mask_, *flags_, *project_;
};

TEST_F(PathBoundClassTest, SetupBindsAndProjects) {
  EXPECT_EQ(call_this(PathBoundObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // The order matters: the reference must exist before the projection can use it as its object,
  // and slot 126 runs once the position is final.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Attach", "RefCreate", "Slot127", "Slot41", "Shrink", "Mask", "Flags",
                                                  "Project", "Slot126"}));
  EXPECT_EQ(attach_->calls().back().args[0], 0x03000002u);
  EXPECT_EQ(attach_->calls().back().args[3], 1u);
  EXPECT_EQ(create_->calls().back().args[0], 0x2B000001u);
  EXPECT_EQ(create_->calls().back().args[1], 0x0D000000u);
  EXPECT_EQ(ld32(kObj + 1224), kRef);
  EXPECT_EQ(ld32(kObj + 952), 0x11u);
  EXPECT_EQ(s127_->calls().back().args[0], 0x77u);
  EXPECT_EQ(mask_->calls().back().args[0], 1u);
  EXPECT_EQ(flags_->calls().back().args[0], 0x8FFu);
  // The new reference is the object of the call. The point is read from the scene node and the
  // result goes straight into the object at 672, with the float at 1188 as the last argument.
  EXPECT_EQ(project_->calls().back().ecx, kRef);
  EXPECT_EQ(project_->calls().back().args[0], kScene + 200);
  EXPECT_EQ(project_->calls().back().args[1], kObj + 672);
  EXPECT_EQ(project_->calls().back().arg_f32(2), 2.5f);
  EXPECT_EQ(floats_at(kObj + 672, 4), (std::vector<float>{1.5f, 4.0f, 3.5f, 1.0f}));
  // The height of the projected point, 4, is kept a second time at 1248.
  EXPECT_EQ(ldf32(kObj + 1248), 4.0f);
  EXPECT_EQ(ldf32(kObj + 1192), 0.75f);
}

// Makes setup fail at ever earlier steps. Each change stays in force for the later runs, so the
// expected log gets shorter from one run to the next.
TEST_F(PathBoundClassTest, SetupFailures) {
  struct Case {
    const char* what;
    std::vector<std::string> log;
  };
  auto run = [&](std::vector<std::string> log) {
    // A run that got as far as the reference leaves it and the merged flags behind, so both are
    // put back before the next one.
    clear_calls();
    st32(kObj + 952, 0x1);
    st32(kObj + 1224, 0);
    EXPECT_EQ(call_this(PathBoundObject_Setup, kObj), 0);
    EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
    EXPECT_EQ(call_log(), log);
  };
  s41_->returns(0xFFFFFFFFu);
  run({"Attach", "RefCreate", "Slot127", "Slot41"});
  s127_->returns(0xFFFFFFFFu);
  run({"Attach", "RefCreate", "Slot127"});
  EXPECT_EQ(ld32(kObj + 1224), kRef);  // kept for the destructor
  // With no reference the flags keep their 0x1, which shows that the record's bits are merged only
  // after the reference has been created.
  create_->returns(0);
  run({"Attach", "RefCreate"});
  EXPECT_EQ(ld32(kObj + 952), 0x1u);
  // The record is not needed for the attachment, so that call still happens before setup gives up.
  st32(kObj + 16, 0);
  run({"Attach"});
  attach_->returns(0);
  run({"Attach"});
  // Without a scene node setup fails before its first call.
  st32(kObj + 4, 0);
  run({});
}

// The rows share one object, and each tuning has to overwrite the six fields left by the row
// before. The radius goes to 1188, the field that setup hands to the projection.
TEST_F(PathBoundClassTest, TuningsStoreTheirTables) {
  struct Case {
    GuestFn fn;
    float range, near_sq, divisor, radius, project;
    uint32_t flag;
  };
  for (const Case& k : {Case{PathBoundObject_SetTuning1, 14, 17, 30, 2.5f, 0.65f, 0x44000163},
                        Case{PathBoundObject_SetTuning2, 14, 17, 25, 3.5f, 1.2f, 0x44000168},
                        Case{PathBoundObject_SetTuning3, 12, 15, 20, 2.5f, 0.8f, 0x44000165},
                        Case{PathBoundObject_SetTuning4, 12, 15, 14, 3.0f, 1.0f, 0x44000166},
                        Case{PathBoundObject_SetTuning5, 12, 15, 30, 5.0f, 0.8f, 0x44000167},
                        Case{PathBoundObject_SetTuning6, 12, 15, 20, 10.0f, 1.0f, 0x44000164}}) {
    EXPECT_EQ(call_this(k.fn, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(ldf32(kObj + 1204), k.range);
    EXPECT_EQ(ldf32(kObj + 1232), k.near_sq);
    EXPECT_EQ(ldf32(kObj + 1236), k.divisor);
    EXPECT_EQ(ldf32(kObj + 1188), k.radius);
    EXPECT_EQ(ldf32(kObj + 1240), k.project);
    EXPECT_EQ(ld32(kObj + 1228), k.flag);
  }
}

TEST_F(PathBoundClassTest, CreatorAndDescriptor) {
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kObj);
  auto& ctor = fake(guest_addr::BehaviourObject_Construct, "Ctor");
  // Fills the words from 1224 to 1252 with 5 at the front and 9 at the end, since 1224 + 4 * 7 =
  // 1252. The zeros expected below must therefore come from the creator, not from fresh memory.
  put_words(kObj + 1224, {5, 0, 0, 0, 0, 0, 0, 9});
  EXPECT_EQ(call_std(PathBoundObject_Create), 0);
  EXPECT_EQ(c.g_eax, kObj);
  // The size is 1256 bytes, so the word at 1252 is the last one in the object.
  EXPECT_EQ(alloc.calls().back().args[0], 1256u);
  EXPECT_EQ(ctor.calls().back().ecx, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::PathBoundObject_vtable);
  EXPECT_EQ(ld32(kObj + 1224), 0u);
  EXPECT_EQ(ld32(kObj + 1252), 0u);
  // When the allocation fails the creator must return null without running the constructor on it.
  alloc.returns(0);
  clear_calls();
  call_std(PathBoundObject_Create);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Alloc"}));
  // The object pointer is null here, because the descriptor does not depend on an instance.
  call_this(PathBoundObject_GetDescriptor, 0u);
  EXPECT_EQ(c.g_eax, guest_data::TypeDescriptor328A74);
}

TEST_F(PathBoundClassTest, DestructorReleasesReferenceAndCompanion) {
  constexpr uint32_t kRefVtable = 0x550000, kCompanion = 0x560000;
  // The reference is released through slot 0 of its own vtable, so it needs a vtable of its own
  // with that one entry.
  put_vtable(kRefVtable, {kRefDelete});
  st32(kRef, kRefVtable);
  auto& del = fake(kRefDelete, "RefDelete").pops(4);
  auto& find = fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kCompanion);
  auto& destroy = fake(guest_addr::RegisteredObject_RequestDestroy, "Destroy");
  fake(guest_addr::GameObject_Destruct, "Base");
  st32(kObj + 1224, kRef);
  st32(kObj + 1252, 0x4321);
  EXPECT_EQ(call_this(PathBoundObject_Destruct, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"RefDelete", "Find", "Destroy", "Base"}));
  // The argument 1 asks the deleting destructor to free the memory as well.
  EXPECT_EQ(del.calls().back().args[0], 1u);
  EXPECT_EQ(find.calls().back().ecx, guest_data::AssetManager);
  // The companion is stored as an id and not as a pointer, so it has to be looked up before it can
  // be asked to go.
  EXPECT_EQ(find.calls().back().args[0], 0x4321u);
  EXPECT_EQ(find.calls().back().args[1], 0u);
  EXPECT_EQ(destroy.calls().back().ecx, kCompanion);
  EXPECT_EQ(ld32(kObj + 1224), 0u);
  EXPECT_EQ(ld32(kObj + 1252), 0u);
  // The fixture had pointed the object at the test vtable, so this value was written by the
  // destructor itself.
  EXPECT_EQ(ld32(kObj), guest_data::PathBoundObject_vtable);
  // A companion that no longer exists stays recorded.
  clear_calls();
  find.returns(0);
  // The reference was cleared by the first run, so only the companion is left to handle and
  // RefDelete drops out of the log.
  st32(kObj + 1252, 0x4321);
  call_this(PathBoundObject_Destruct, kObj);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "Base"}));
  EXPECT_EQ(ld32(kObj + 1252), 0x4321u);
  // The id is still recorded from the run above, which makes the lookup the first call of the
  // destructor that runs inside.
  expect_deleting_dtor(PathBoundObject_DeletingDestructor, guest_addr::MemFree, kObj,
                       [&](uint32_t, uint32_t) {
                         ASSERT_FALSE(call_log().empty());
                         EXPECT_EQ(call_log().front(), "Find");
                       });
}

}  // namespace path_bound_class_test
