/*
 * Runs the guest functions of the turnable parts object on simulated guest memory, with the engine
 * calls replaced by fakes that record their arguments. A base fixture lays out one object, its
 * scene object and three part keys; two derived fixtures add what building the parts and the
 * per-frame update need. The tests call a guest function and check memory, EAX, the recorded calls
 * and the argument bytes it pops. Fields are often preset to a wrong value first, so that the
 * right one has to be written to pass.
 */
#include "title/game/object_properties/turnable_parts_object.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_world_entities_8.h"

namespace turnable_parts_object_test {

namespace Tp = TurnablePartsObject;
namespace Part = TurnablePart;
using Log = std::vector<std::string>;

// Guest addresses at least 0x1000 bytes apart, so the 1208-byte object cannot run into its scene
// or a part.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kPart1 = 0x520000;
constexpr uint32_t kPart2 = 0x521000;
constexpr uint32_t kPart3 = 0x522000;
constexpr uint32_t kOut = 0x530000;

// A part is reached from the object through its scene object and then by key, so the scene pointer
// and the keys are in place before a test starts.
class TurnablePartsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj + RegisteredObject::kSceneObject, kScene);
    st32(kObj + Tp::kPart1, 0x0200009A);
    st32(kObj + Tp::kPart2, 0x02000099);
    // Part 3 gets a key here although the object's own default for it is 0, so tests can tell a
    // part that is refused from one that is not configured.
    st32(kObj + Tp::kPart3, 0x02000077);
  }
  // Parts found by key; `present` lists the keys that have a part.
  FakeGuestFunction& parts(std::vector<uint32_t> present) {
    // Pops one argument, the key. A key that is not listed gives 0, which the code under test has
    // to take as a missing part. A listed key other than the first two gives kPart3.
    return fake(guest_addr::SceneObject_FindAttachmentByKey, "FindAttachment")
        .pops(4)
        .does([present](GuestContext& g, const FakeCall& k) {
          g.g_eax = 0;
          for (uint32_t key : present) {
            if (key != k.args[0]) continue;
            g.g_eax = key == 0x0200009A ? kPart1 : key == 0x02000099 ? kPart2 : kPart3;
          }
        });
  }
};

// The fakes write nothing to the object, so the table pointer found in its first word was stored
// by Create itself. The parameter block sits inside the object, 1064 bytes in.
TEST_F(TurnablePartsTest, CreateBuildsTheBaseTableAndParamBlock) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kObj);
  auto& base = fake(guest_addr::GameObject_Construct, "GameObject_Construct").returns(kObj);
  auto& params = fake(guest_addr::ObjectParamBlock_ctor, "ObjectParamBlock_ctor");
  EXPECT_EQ(call_std(TurnablePartsObject_Create), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(alloc.call(0).args[0], 1208u);
  EXPECT_EQ(base.call(0).ecx, kObj);
  EXPECT_EQ(params.call(0).ecx, kObj + 1064);
  EXPECT_EQ(call_log(), (Log{"MemAlloc", "GameObject_Construct", "ObjectParamBlock_ctor"}));
  EXPECT_EQ(ld32(kObj), guest_data::TurnablePartsObject_vtable);

  clear_calls();
  // A failed allocation has to end in a null result before either constructor runs, so the log
  // holds the allocation alone.
  alloc.returns(0);
  EXPECT_EQ(icall_std(guest_addr::TurnablePartsObject_Create_Entry7E4A0), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), (Log{"MemAlloc"}));
}

TEST_F(TurnablePartsTest, DefaultIds) {
  put_words(kObj + Tp::kPackage, {1, 2, 3, 4, 5});
  c.g_eax = 9;
  EXPECT_EQ(call_this(TurnablePartsObject_SetDefaultIds, kObj), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kObj + Tp::kPackage), 0x0100006Bu);
  EXPECT_EQ(ld32(kObj + Tp::kPart1), 0x0200009Au);
  EXPECT_EQ(ld32(kObj + Tp::kPart2), 0x02000099u);
  EXPECT_EQ(ld32(kObj + Tp::kPackage3), 0u);
  // SetUp stored 0x02000077 here, so the 0 must have been written. By default part 3 has neither a
  // package nor a key.
  EXPECT_EQ(ld32(kObj + Tp::kPart3), 0u);
}

TEST_F(TurnablePartsTest, CompanionMethods) {
  auto& flag = fake(guest_addr::SetObjectFlag1020ById, "SetObjectFlag1020ById").returns(1);
  auto& two = fake(guest_addr::ReturnTwo, "ReturnTwo").returns(2);
  auto& slot = fake(guest_addr::CallObjectSlot480ById, "CallObjectSlot480ById");
  st32(kObj + Tp::kCompanion, 0x1234);
  EXPECT_EQ(call_this(TurnablePartsObject_FlagLinkedObject, kObj), 0);
  EXPECT_EQ(flag.call(0).args[0], 0x1234u);
  EXPECT_EQ(two.call(0).ecx, kObj);
  // The return address seen by ReturnTwo is the test's own, so it is reached by a tail jump and
  // its 2 becomes the result of the method.
  EXPECT_EQ(two.call(0).ret, kTestReturn);
  EXPECT_EQ(c.g_eax, 2u);

  // Only the low byte of the argument counts, and the companion is sent its logical inverse. 0x100
  // has a low byte of 0, so 0 is stored and 1 is sent; 0xFF is stored as it is and sends 0.
  const struct {
    uint32_t b, sent;
  } cases[] = {{0, 1}, {1, 0}, {0xFF, 0}, {0x100, 1}};
  for (const auto& k : cases) {
    // Cleared for each case, so call(0) below is the call made by this case.
    slot.clear();
    EXPECT_EQ(call_this(TurnablePartsObject_SetLinkedState, kObj, k.b), 4);
    EXPECT_EQ(ld8(kObj + Tp::kCompanionState), k.b & 0xFF);
    EXPECT_EQ(slot.call(0).args[0], 0x1234u);
    EXPECT_EQ(slot.call(0).args[1], k.sent) << k.b;
  }
}

// EAX returns the mode found on entry: 0 lets the kick start and 2 means one is already running.
TEST_F(TurnablePartsTest, StartKickOnlyFromIdle) {
  EXPECT_EQ(call_this(TurnablePartsObject_StartKick, kObj), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kObj + Tp::kKickMode), 2u);
  EXPECT_EQ(ldf32(kObj + Tp::kKickTarget), -0.5f);
  EXPECT_EQ(ldf32(kObj + Tp::kKickOffset), 0.0f);
  EXPECT_EQ(ldf32(kObj + Tp::kKickStep), 0.4f);

  // An offset in mid-kick shows that a second start leaves the running kick alone instead of
  // resetting the offset to 0.
  stf32(kObj + Tp::kKickOffset, 0.25f);
  EXPECT_EQ(call_this(TurnablePartsObject_StartKick, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ldf32(kObj + Tp::kKickOffset), 0.25f);
}

// Part 3 exists and holds nines, so the zeros expected for index 2 come from the index being
// refused and not from a failed lookup. An index of 0xFFFFFFFF is refused too.
TEST_F(TurnablePartsTest, GetPartRotationOfParts1And2Only) {
  parts({0x0200009A, 0x02000099, 0x02000077});
  put_words(kPart1 + Part::kRotation, {1, 2, 3, 4});
  put_words(kPart2 + Part::kRotation, {5, 6, 7, 8});
  put_words(kPart3 + Part::kRotation, {9, 9, 9, 9});
  const struct {
    uint32_t which;
    std::vector<uint32_t> words;
  } cases[] = {{0, {1, 2, 3, 4}}, {1, {5, 6, 7, 8}}, {2, {0, 0, 0, 0}}, {0xFFFFFFFFu, {0, 0, 0, 0}}};
  for (const auto& k : cases) {
    // Filler, so the zeros for a refused index have to be written to the output.
    put_words(kOut, {0xAA, 0xAA, 0xAA, 0xAA});
    EXPECT_EQ(call_this(TurnablePartsObject_GetPartRotation, kObj, kOut, k.which), 8);
    EXPECT_EQ(c.g_eax, kOut);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(kOut + 4 * i), k.words[i]) << k.which;
  }
  parts({});
  put_words(kOut, {0xAA, 0xAA, 0xAA, 0xAA});
  // A valid index whose part is missing gives zeros as well, so a caller cannot tell the two cases
  // apart by the result.
  EXPECT_EQ(call_this(TurnablePartsObject_GetPartRotation, kObj, kOut, 1u), 8);
  EXPECT_EQ(ld32(kOut), 0u);
}

// Unlike the getter, the setter accepts index 2. The words are small integers, which shows that
// the rotation is copied bit for bit.
TEST_F(TurnablePartsTest, SetPartRotationOfAnyOfTheThree) {
  auto& find = parts({0x0200009A, 0x02000099, 0x02000077});
  put_words(kOut, {11, 12, 13, 14});
  const uint32_t part_of[] = {kPart1, kPart2, kPart3};
  for (uint32_t which = 0; which < 3; ++which) {
    // Set beforehand to show that writing a rotation also clears the part's valid byte.
    st8(part_of[which] + Part::kTransformValid, 1);
    EXPECT_EQ(call_this(TurnablePartsObject_SetPartRotation, kObj, which, kOut), 8);
    EXPECT_EQ(ld32(part_of[which] + Part::kRotation), 11u);
    EXPECT_EQ(ld32(part_of[which] + Part::kRotationW), 14u);
    EXPECT_EQ(ld8(part_of[which] + Part::kTransformValid), 0u);
    EXPECT_EQ(find.calls().back().ecx, kScene);
  }
  find.clear();
  // An index past the last part has to be rejected before the lookup, so no search is recorded.
  EXPECT_EQ(call_this(TurnablePartsObject_SetPartRotation, kObj, 3u, kOut), 8);
  EXPECT_EQ(find.count(), 0u);
}

// Adds a method table, the creation and attachment fakes and a scene with a known position and
// rotation, so that the whole build sequence can run and be logged.
class TurnableSetUpTest : public TurnablePartsTest {
 protected:
  static constexpr uint32_t kVtable = 0x540000;
  static constexpr uint32_t kSlots = 0x610000;
  void SetUp() override {
    TurnablePartsTest::SetUp();
    // Every slot gets its own address, 16 bytes from the next, so a virtual call can be faked by
    // its slot number.
    for (uint32_t n = 0; n < 130; ++n) st32(kVtable + 4 * n, kSlots + 16 * n);
    put_object(kObj, kVtable);
    // Slot 121 sets package 0x01000001 for parts 1 and 2, and part 3 by the test's words.
    fake(kSlots + 16 * 121, "slot121").does([this](GuestContext&, const FakeCall&) {
      st32(kObj + Tp::kPackage, 0x01000001);
      st32(kObj + Tp::kPackage3, package3_);
    });
    fake(kSlots + 16 * 41, "slot41");
    slot83_ = &fake(kSlots + 16 * 83, "slot83").pops(4);
    // Key 0 finds nothing. Other keys give 0x700000 plus their low byte, so 0x01000001 gives
    // 0x700001 and the creation call can be traced back to its package.
    find_ = &fake(guest_addr::SortedKeyTable_Find, "SortedKeyTable_Find").does(
        [](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0] == 0 ? 0 : 0x700000 + (k.args[0] & 0xFF); });
    create_ = &fake(guest_addr::CreateItemForTypedRecord, "CreateItem").does(
        [](GuestContext& g, const FakeCall& k) {
          g.g_eax = k.args[1] == 0x0200009A ? kPart1 : k.args[1] == 0x02000099 ? kPart2 : kPart3;
        });
    attach_ = &fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
    fake(guest_addr::SceneObject_SetGroupMask, "SetGroupMask").pops(8);
    fake(guest_addr::RegisteredObject_SetFlag4, "SetFlag4");
    linked_ = &fake(guest_addr::CreateLinkedObject41000176, "CreateLinked").returns(0x4321);
    slot480_ = &fake(guest_addr::CallObjectSlot480ById, "CallObjectSlot480ById");
    parts({0x0200009A, 0x02000099, 0x02000077});
    st32(kObj + RegisteredObject::kSerialId, 0x77);
    stf32(guest_data::RaisedPointHeight, 1.5f);
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
    // Four distinct words, so each can be followed to where it is copied. The second is the yaw,
    // 0x3F000000, which is 0.5 as a float.
    put_words(kScene + 216, {0x11, 0x3F000000, 0x33, 0x44});
    st8(kScene + 126, 1);
  }
  // Read when the slot 121 fake runs and not when it is made, so a test can change it after the
  // fixture is set up. Zero means no package for part 3.
  uint32_t package3_ = 0;
  FakeGuestFunction* slot83_ = nullptr;
  FakeGuestFunction* find_ = nullptr;
  FakeGuestFunction* create_ = nullptr;
  FakeGuestFunction* attach_ = nullptr;
  FakeGuestFunction* linked_ = nullptr;
  FakeGuestFunction* slot480_ = nullptr;
};

TEST_F(TurnableSetUpTest, BuildsTwoPartsAndHandsThemTheOrientation) {
  // A kick left running, to show that building the parts returns the object to idle.
  st32(kObj + Tp::kKickMode, 2);
  EXPECT_EQ(call_this(TurnablePartsObject_SetUp, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // Slot 121 comes first because the package searches use the ids it writes. Each part is then
  // found, created and attached in turn, and the three lookups by key follow once the parts are
  // attached.
  EXPECT_EQ(call_log(),
            (Log{"slot121", "SortedKeyTable_Find", "CreateItem", "Attach", "SortedKeyTable_Find",
                 "CreateItem", "Attach", "SetGroupMask", "FindAttachment", "FindAttachment",
                 "FindAttachment", "SetFlag4", "slot41", "CreateLinked", "CallObjectSlot480ById",
                 "slot83"}));
  EXPECT_EQ(ld32(kScene + 384), 2u);
  EXPECT_EQ(create_->call(0).args[0], 0x700001u);
  EXPECT_EQ(attach_->call(0).ecx, kScene);
  EXPECT_EQ(attach_->call(1).args[0], kPart2);
  EXPECT_EQ(ld8(kPart1 + Part::kTransformFlags), 0x13u);
  // The second part tilted by pi/8; all parts take the yaw and the fourth word; the scene's are cleared.
  EXPECT_EQ(ldf32(kPart2 + Part::kRotation), 0.3926991f);
  EXPECT_EQ(ld32(kPart2 + Part::kYaw), 0x3F000000u);
  EXPECT_EQ(ld32(kPart2 + Part::kRotationW), 0x44u);
  // The scene's first rotation word, 0x11, is not handed on: part 1 gets 0 there and part 2 gets
  // the tilt.
  EXPECT_EQ(ld32(kPart1 + Part::kRotation), 0u);
  EXPECT_EQ(ld32(kPart1 + Part::kYaw), 0x3F000000u);
  EXPECT_EQ(ld32(kPart3 + Part::kYaw), 0x3F000000u);  // found by key even though not built
  // The yaw now lives in the parts, so the scene's first three rotation words are zeroed. The
  // fourth stays, and the valid byte is cleared because the rotation changed.
  EXPECT_EQ(ld32(kScene + 216), 0u);
  EXPECT_EQ(ld32(kScene + 220), 0u);
  EXPECT_EQ(ld32(kScene + 224), 0u);
  EXPECT_EQ(ld32(kScene + 228), 0x44u);
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(ld32(kObj + Tp::kKickMode), 0u);
  // The companion above the object.
  EXPECT_EQ(linked_->call(0).args[0], 0x77u);
  EXPECT_EQ(linked_->call(0).arg_f32(1), 1.0f);
  // The scene's y of 2.0 plus the raised point height of 1.5.
  EXPECT_EQ(linked_->call(0).arg_f32(2), 3.5f);
  EXPECT_EQ(linked_->call(0).arg_f32(3), 3.0f);
  EXPECT_EQ(linked_->call(0).arg_f32(4), 1.0f);
  EXPECT_EQ(ld32(kObj + Tp::kCompanion), 0x4321u);
  EXPECT_EQ(slot480_->call(0).args[0], 0x4321u);
  EXPECT_EQ(slot480_->call(0).args[1], 1u);
  EXPECT_EQ(slot83_->call(0).args[0], kObj + 1064);
}

// Part 3 is built only when both its package and its key are non-zero.
TEST_F(TurnableSetUpTest, PartThreeNeedsItsPackageAndType) {
  package3_ = 0x01000003;
  EXPECT_EQ(call_this(TurnablePartsObject_SetUp, kObj), 0);
  EXPECT_EQ(create_->count(), 3u);
  EXPECT_EQ(find_->call(2).args[0], 0x01000003u);
  EXPECT_EQ(create_->call(2).args[1], 0x02000077u);

  clear_calls();
  create_->clear();
  // Slot 121 sets the package again on the second run, so the zero key alone is what leaves part 3
  // out.
  st32(kObj + Tp::kPart3, 0);
  EXPECT_EQ(call_this(TurnablePartsObject_SetUp, kObj), 0);
  EXPECT_EQ(create_->count(), 2u);
}

TEST_F(TurnableSetUpTest, MissingPackageOrItemLeavesThePartOut) {
  create_->returns(0);
  EXPECT_EQ(call_this(TurnablePartsObject_SetUp, kObj), 0);
  EXPECT_EQ(attach_->count(), 0u);
  // The run before stored 0x4321, so a failed creation has to overwrite the old companion id with
  // 0.
  linked_->returns(0);
  EXPECT_EQ(call_this(TurnablePartsObject_SetUp, kObj), 0);
  EXPECT_EQ(ld32(kObj + Tp::kCompanion), 0u);
}

// By default there is no companion, the mount point query goes unanswered and part 3 is missing.
// Each test then switches on just what it needs.
class TurnableUpdateTest : public TurnablePartsTest {
 protected:
  static constexpr uint32_t kCompanion = 0x560000;
  static constexpr uint32_t kCompanionScene = 0x561000;
  void SetUp() override {
    TurnablePartsTest::SetUp();
    // This x87 control word selects 24-bit precision and rounding to nearest, with the exceptions
    // masked. The exact float comparisons below depend on it.
    c.g_fpu_cw = 0x007F;
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHundredth, 0.01f);
    stf32(guest_data::Float_2F0AA4, 0.01f);
    stf32(guest_data::RaisedPointHeight, 1.5f);
    put_floats(kScene + 200, {4.0f, 5.0f, 6.0f, 1.0f});
    find_ = &fake(guest_addr::AssetManager_FindObjectById, "FindObjectById").pops(8).returns(0);
    query_ = &fake(guest_addr::SceneObject_QueryAttachments, "QueryAttachments").pops(16).returns(0);
    axes_ = &fake(guest_addr::GameObject_ApplyCameraAxes, "ApplyCameraAxes").pops(4);
    // Argument 0 is the output, 1 to 4 the vector and 5 the angle. The fake passes z through, so
    // the offset can still be recognised in the next rotation.
    about_x_ = &fake(guest_addr::RotateVectorAboutX, "RotateAboutX")
                    .does([](GuestContext&, const FakeCall& k) {
                      put_floats_at(k.args[0], {0.0f, 0.0f, k.arg_f32(3), 0.0f});
                    });
    // Fixed eighth-free fractions of a power of two, so the vector itself is exact and only the
    // addition to the mount point can round.
    about_y_ = &fake(guest_addr::RotateVectorAboutY, "RotateAboutY")
                    .does([](GuestContext&, const FakeCall& k) {
                      put_floats_at(k.args[0], {0.25f, 0.5f, 0.75f, 0.0f});
                    });
    parts({0x0200009A, 0x02000099});
    put_floats(kPart2 + Part::kRotation, {0.1f, 0.2f, 0.0f, 0.0f});
  }
  // Static, so the fakes' lambdas can call it without capturing the fixture.
  static void put_floats_at(uint32_t addr, std::initializer_list<float> v) {
    uint32_t a = addr;
    for (float x : v) {
      stf32(a, x);
      a += 4;
    }
  }
  // Writes the kick fields directly, so a test can begin in any phase without stepping through the
  // updates before it.
  void kick(float target, float offset, float step) {
    st32(kObj + Tp::kKickMode, 2);
    stf32(kObj + Tp::kKickTarget, target);
    stf32(kObj + Tp::kKickOffset, offset);
    stf32(kObj + Tp::kKickStep, step);
  }
  FakeGuestFunction* find_ = nullptr;
  FakeGuestFunction* query_ = nullptr;
  FakeGuestFunction* axes_ = nullptr;
  FakeGuestFunction* about_x_ = nullptr;
  FakeGuestFunction* about_y_ = nullptr;
};

TEST_F(TurnableUpdateTest, IdlePartTwoFollowsTheMountPointAndTheCompanionFollowsTheObject) {
  put_vtable(0x562000, {});
  put_object(kCompanion, 0x562000);
  st32(kCompanion + RegisteredObject::kSceneObject, kCompanionScene);
  find_->returns(kCompanion);
  st32(kObj + Tp::kCompanion, 0x55);
  st8(kCompanionScene + 126, 1);
  EXPECT_EQ(call_this(TurnablePartsObject_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(find_->call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(find_->call(0).args[0], 0x55u);
  EXPECT_EQ(find_->call(0).args[1], 0u);
  // The companion takes the object's position with y raised by 1.5, from 5.0 to 6.5.
  EXPECT_EQ(floats_at(kCompanionScene + 200, 4), (std::vector<float>{4.0f, 6.5f, 6.0f, 1.0f}));
  EXPECT_EQ(ld8(kCompanionScene + 126), 0u);
  EXPECT_EQ(query_->call(0).ecx, kScene);
  EXPECT_EQ(query_->call(0).args[0], 0x1000002Du);
  EXPECT_EQ(query_->call(0).args[2], 4u);
  EXPECT_EQ(axes_->call(0).args[0], kObj + 1064);
  // With the query unanswered, part 2 falls back to a fixed mount point. No offset is applied
  // while idle, so the rotation helpers stay unused.
  EXPECT_EQ(floats_at(kPart2 + Part::kPosition, 4), (std::vector<float>{0.0f, 1.38f, -2.18f, 0.0f}));
  EXPECT_EQ(about_x_->count(), 0u);

  // An answered query gives the mount point.
  query_->does([](GuestContext&, const FakeCall& k) { put_floats_at(k.args[1], {7, 8, 9, 1}); });
  query_->returns(1);
  EXPECT_EQ(call_this(TurnablePartsObject_Update, kObj), 0);
  EXPECT_EQ(floats_at(kPart2 + Part::kPosition, 4), (std::vector<float>{7, 8, 9, 1}));
}

// Part 2 is present but still must not move, because the update needs part 1 as well. A running
// kick goes back to idle so that it does not wait for the part.
TEST_F(TurnableUpdateTest, WithoutPartOneNothingMovesAndAKickIsCancelled) {
  parts({0x02000099});
  put_floats(kPart2 + Part::kPosition, {9, 9, 9, 9});
  EXPECT_EQ(call_this(TurnablePartsObject_Update, kObj), 0);
  EXPECT_EQ(floats_at(kPart2 + Part::kPosition, 4), (std::vector<float>{9, 9, 9, 9}));
  kick(-0.5f, 0.0f, 0.4f);
  EXPECT_EQ(call_this(TurnablePartsObject_Update, kObj), 0);
  EXPECT_EQ(ld32(kObj + Tp::kKickMode), 0u);
  EXPECT_EQ(floats_at(kPart2 + Part::kPosition, 4), (std::vector<float>{9, 9, 9, 9}));
  EXPECT_EQ(about_x_->count(), 0u);
}

TEST_F(TurnableUpdateTest, OutwardStepPushesPartTwoAlongItsFacing) {
  // The same values that StartKick writes, so this is the first update of a fresh kick.
  kick(-0.5f, 0.0f, 0.4f);
  EXPECT_EQ(call_this(TurnablePartsObject_Update, kObj), 0);
  // A third of 0.5 with 1/3 rounded to a float.
  float third = static_cast<float>(0.5f * static_cast<float>(1.0 / 3.0));
  EXPECT_EQ(ldf32(kObj + Tp::kKickOffset), third);
  EXPECT_EQ(ldf32(kObj + Tp::kKickTarget), -0.5f);
  EXPECT_EQ(ld32(kObj + Tp::kKickMode), 2u);
  // The offset is the z of a vector that is turned about x by part 2's tilt, 0.1, and then about y
  // by its yaw, 0.2.
  EXPECT_EQ(about_x_->call(0).arg_f32(3), third);
  EXPECT_EQ(about_x_->call(0).arg_f32(5), 0.1f);
  EXPECT_EQ(about_y_->call(0).arg_f32(5), 0.2f);
  EXPECT_EQ(about_y_->call(0).arg_f32(3), third);
  // The mount point plus the turned vector: y is 1.38 + 0.5 and z is -2.18 + 0.75, or -1.43.
  EXPECT_EQ(floats_at(kPart2 + Part::kPosition, 4),
            (std::vector<float>{0.25f, 1.38f + 0.5f, -2.18f + 0.75f, 0.0f}));
}

TEST_F(TurnableUpdateTest, TurnRoundAndEnd) {
  // An offset of 0.49 is about 0.01 short of the full 0.5, close enough for this update to turn
  // the kick round.
  kick(-0.5f, 0.49f, 0.4f);
  EXPECT_EQ(call_this(TurnablePartsObject_Update, kObj), 0);
  // The bits of 1.0e-5: the target goes from -0.5 to just above zero for the way back, and the
  // step starts again from 0.
  EXPECT_EQ(ld32(kObj + Tp::kKickTarget), 0x3727C5ACu);
  EXPECT_EQ(ldf32(kObj + Tp::kKickStep), 0.0f);
  EXPECT_EQ(ld32(kObj + Tp::kKickMode), 2u);

  // Return phase: the step limit goes to 0.2, the offset falls by a third; below 0.01 it ends.
  stf32(kObj + Tp::kKickOffset, 0.012f);
  EXPECT_EQ(call_this(TurnablePartsObject_Update, kObj), 0);
  EXPECT_EQ(ldf32(kObj + Tp::kKickStep), 0.2f);
  // A third off 0.012 leaves about 0.008, which lies between the two bounds and under the 0.01
  // that ends the kick.
  EXPECT_LT(ldf32(kObj + Tp::kKickOffset), 0.01f);
  EXPECT_GT(ldf32(kObj + Tp::kKickOffset), 0.007f);
  EXPECT_EQ(ld32(kObj + Tp::kKickMode), 0u);
  EXPECT_EQ(about_x_->count(), 2u);  // pushed out in the ending frame too

  // The way back from further out: 0.3 falls by a third to about 0.2, still well above 0.01, so
  // the kick goes on.
  kick(1.0e-5f, 0.3f, 0.0f);
  EXPECT_EQ(call_this(TurnablePartsObject_Update, kObj), 0);
  EXPECT_EQ(ld32(kObj + Tp::kKickMode), 2u);
  EXPECT_GT(ldf32(kObj + Tp::kKickOffset), 0.19f);
}

TEST_F(TurnableUpdateTest, PointPositions) {
  auto& rotate = fake(guest_addr::RotateVector, "RotateVector").does(
      [](GuestContext&, const FakeCall& k) { put_floats_at(k.args[0], {1.0f, 2.0f, 3.0f, 0.0f}); });
  put_words(kScene + 216, {0x11, 0x22, 0x33, 0x44});
  put_floats(kPart2 + Part::kPosition, {0.5f, 0.25f, 0.125f, 1.0f});
  EXPECT_EQ(call_this(TurnablePartsObject_GetPointPosition, kObj, kOut, 0u), 8);
  EXPECT_EQ(c.g_eax, kOut);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{4.0f, 5.0f, 6.0f, 1.0f}));
  EXPECT_EQ(call_this(TurnablePartsObject_GetPointPosition, kObj, kOut, 1u), 8);
  // Point 1 is the scene's position plus part 2's position turned by the scene's rotation. The
  // fake returns (1, 2, 3, 0), so (4, 5, 6, 1) becomes (5, 7, 9, 1).
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{5.0f, 7.0f, 9.0f, 1.0f}));
  // Arguments 1 to 4 carry part 2's position and those from 5 on the scene's rotation words.
  const FakeCall& r = rotate.call(0);
  EXPECT_EQ(r.arg_f32(1), 0.5f);
  EXPECT_EQ(r.arg_f32(4), 1.0f);
  EXPECT_EQ(r.args[5], 0x11u);
  EXPECT_EQ(r.args[7], 0x33u);
  // Only part 1 missing: zeros.
  parts({0x02000099});
  EXPECT_EQ(call_this(TurnablePartsObject_GetPointPosition, kObj, kOut, 1u), 8);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{0, 0, 0, 0}));
  // Refilled, because the call before left zeros there and would hide an unwritten output for the
  // unknown index.
  put_floats(kOut, {1, 1, 1, 1});
  EXPECT_EQ(call_this(TurnablePartsObject_GetPointPosition, kObj, kOut, 2u), 8);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{0, 0, 0, 0}));
}

}  // namespace turnable_parts_object_test
