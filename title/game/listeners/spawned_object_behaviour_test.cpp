/*
 * Runs the spawned object's initialisation, event, placing, binding and update routines against
 * hand-laid guest memory, with the guest routines they call replaced by recording fakes. The base
 * fixture links one object to a scene object, a model item and a target that the faked lookup
 * returns for a single serial ID. The faked setters really write into the scene memory, so most
 * update results are read back from there. The event fixture adds the two dispatch tables. Field
 * offsets are written as plain numbers and not through the layout constants, so a changed constant
 * shows up as a failing test.
 */
#include <cmath>
#include <map>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/listeners/spawned_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"

namespace spawned_object_behaviour_test {

// A free function, because the fakes' lambdas that call it capture nothing and so cannot reach the
// fixture's own put_floats.
void put_floats_at(uint32_t addr, std::initializer_list<float> values) {
  for (float v : values) {
    stf32(addr, v);
    addr += 4;
  }
}

// The blocks lie far enough apart that the largest offset used, 1208 from kOwner, stays inside its
// own block. The two slot functions can sit 16 bytes apart because they serve only as call
// targets.
constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kItem = 0x520000;       // the model item, first attachment of kScene
constexpr uint32_t kTarget = 0x530000;     // a registered object found by serial ID
constexpr uint32_t kTargetScene = 0x540000;
constexpr uint32_t kReceiverVtable = 0x550000;
constexpr uint32_t kSlot19Fn = 0x558000;
constexpr uint32_t kSlot5Fn = 0x558010;
constexpr uint32_t kSubObject = 0x560000;
constexpr uint32_t kOwner = 0x570000;
constexpr uint32_t kCamera = 0x578000;
// The one serial ID that the faked lookup resolves. Tests use 5 or 1 when they need an object that
// is not there.
constexpr uint32_t kTargetSerial = 0x777;

class SpawnedObjectBehaviourTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kSelf + 4, kScene);
    // The attachment head points at the link 4 bytes into the item, and the code under test
    // subtracts those 4 bytes again to reach kItem.
    st32(kScene + 316, kItem + 4);
    st32(kItem + 32, 0x0400006A);
    st32(kTarget + 4, kTargetScene);
    put_floats(kTargetScene + 200, {10, 20, 30, 1});
    put_floats(kTargetScene + 216, {0.5f, 1.5f, 2.5f, 3.5f});
    put_floats(kScene + 200, {1, 2, 3, 4});
    put_floats(kScene + 216, {0, 0, 0, 9});
    put_vtable(kReceiverVtable, {});
    st32(kReceiverVtable + 4 * 19, kSlot19Fn);
    st32(kReceiverVtable + 4 * 5, kSlot5Fn);
    st32(kSubObject, kReceiverVtable);
    st32(kTarget, kReceiverVtable);
    // Both slots take two words, so each fake removes 8 bytes, as the real callee would.
    slot19_ = &fake(kSlot19Fn, "Slot19").pops(8);
    slot5_ = &fake(kSlot5Fn, "Slot5").pops(8);
    find_ = &fake(guest_addr::AssetManager_FindObjectById, "FindObjectById").pops(8).does(
        [](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0] == kTargetSerial ? kTarget : 0; });
    // Copies all four words to the scene object's position, which lets a test see the fourth word
    // as well as the three axes.
    set_pos_ = &fake(guest_addr::SceneObject_SetPosition, "SetPosition").pops(4).does(
        [](GuestContext&, const FakeCall& k) {
          for (uint32_t i = 0; i < 16; i += 4) st32(k.ecx + 200 + i, ld32(k.args[0] + i));
        });
    set_216_ = &fake(guest_addr::SceneObject_SetVector216, "SetVector216").pops(4).does(
        [](GuestContext&, const FakeCall& k) {
          for (uint32_t i = 0; i < 16; i += 4) st32(k.ecx + 216 + i, ld32(k.args[0] + i));
        });
    // By default no attachment answers a query. Tests that need an answer switch the result to 1.
    query_ = &fake(guest_addr::SceneObject_QueryAttachments, "QueryAttachments").pops(16).returns(0);
    // The update reads its constants from guest memory, so they must be planted here. If FloatOne
    // were left at 0, for instance, every direction longer than the minimum would be scaled to
    // nothing.
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatThree, 3.0f);
    stf32(guest_data::FloatPi, 3.14159274f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.0001f);
  }
  int32_t update() {
    // Nothing is passed on the stack, so nothing may be removed. The result is turned into a
    // signed number so that the tests can compare it with -1.
    EXPECT_EQ(call_this(SpawnedObject_Update, kSelf), 0);
    return static_cast<int32_t>(c.g_eax);
  }
  void bind(uint32_t flags) {
    // Replaces the whole flag word, so the caller has to include the bound bit, 1, along with its
    // options.
    st32(kSelf + 552, flags);
    st32(kSelf + 564, kTargetSerial);
  }
  FakeGuestFunction *slot19_, *slot5_, *find_, *set_pos_, *set_216_, *query_;
};

TEST_F(SpawnedObjectBehaviourTest, InitClearsTheOwnFieldsButTheBoundId) {
  auto& base = fake(guest_addr::ReturnTrue, "ReturnTrue").returns(1);
  // Covers the seven words from 552 to 576. Filling them with 0x55 shows which ones were really
  // cleared; only the bound ID at 564 may keep the value.
  for (uint32_t off = 552; off < 580; off += 4) st32(kSelf + off, 0x55);
  EXPECT_EQ(call_this(SpawnedObject_Init, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(base.call(0).ecx, kSelf);
  for (uint32_t off = 552; off < 580; off += 4) EXPECT_EQ(ld32(kSelf + off), off == 564 ? 0x55u : 0u) << off;
  // When the base refuses, the flag word must stay as it was although the result is still 2.
  base.returns(0);
  st32(kSelf + 552, 0x55);
  EXPECT_EQ(call_this(SpawnedObject_Init, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kSelf + 552), 0x55u);
}

class SpawnedObjectEventTest : public SpawnedObjectBehaviourTest {
 protected:
  void SetUp() override {
    SpawnedObjectBehaviourTest::SetUp();
    // Offsets of the case bodies from the routine's entry. The entry is added when the jump table
    // is filled, and the routine takes it away again to pick its case. The last offset is the
    // empty case.
    const uint32_t cases[7] = {0x2A, 0x37, 0x44, 0x51, 0x85, 0xB9, 0xDA};
    for (uint32_t i = 0; i < 7; ++i) {
      st32(guest_data::SpawnedObject_HandleEvent_JumpTable + 4 * i, guest_addr::SpawnedObject_HandleEvent + cases[i]);
    }
    // All 39 entries start at the empty case, index 6, so that an event with no explicit mapping
    // does nothing.
    for (uint32_t k = 0; k <= 38; ++k) st8(guest_data::SpawnedObject_HandleEvent_CaseIndex + k, 6);
    // k 0..5 -> cases 0..5; k 38 -> case 2.
    for (uint32_t k = 0; k < 6; ++k) st8(guest_data::SpawnedObject_HandleEvent_CaseIndex + k, static_cast<uint8_t>(k));
    st8(guest_data::SpawnedObject_HandleEvent_CaseIndex + 38, 2);
    find_id_ = &fake(guest_addr::ModelItem_FindId, "ModelItem_FindId").pops(4).returns(kSubObject);
  }
  void event(uint32_t id) {
    // The ID is the fourth word of the record, the model ID the sixth and the value the seventh.
    // EAX starts at 0x99 so that the expected 0 must have been written by the routine.
    put_words(kEvent, {0, 0, 0, id, 0, 0x0E000005, 0x1234});
    c.g_eax = 0x99;
    EXPECT_EQ(call_this(SpawnedObject_HandleEvent, kSelf, kEvent), 4);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(ld32(kSelf + 556), id);
  }
  static constexpr uint32_t kEvent = 0x590000;
  FakeGuestFunction* find_id_ = nullptr;
};

TEST_F(SpawnedObjectEventTest, FlagEvents) {
  event(0x1600001A);
  event(0x1600001B);
  EXPECT_EQ(ld32(kSelf + 560), 12u);
  // 0x16000040 lies 38 above the first ID, the last table entry, and maps to case 2. That adds 16
  // to the 12 already there, giving 28.
  event(0x16000040);
  EXPECT_EQ(ld32(kSelf + 560), 28u);
  event(0x16000030);  // the empty case
  event(0x16000041);  // outside the table
  // One below the first ID. The unsigned subtraction wraps to 0xFFFFFFFF and the range check
  // rejects it.
  event(0x16000019);
  EXPECT_EQ(ld32(kSelf + 560), 28u);
  EXPECT_EQ(find_id_->count() + slot19_->count() + slot5_->count(), 0u);
}

TEST_F(SpawnedObjectEventTest, ModelEventsCallTheFoundSubObject) {
  // The two events lie 3 and 4 above the first ID and so reach the two model cases, which pass 0
  // and 1 as the second argument.
  event(0x1600001D);
  event(0x1600001E);
  ASSERT_EQ(slot19_->count(), 2u);
  EXPECT_EQ(find_id_->call(0).ecx, kItem);
  EXPECT_EQ(find_id_->call(0).args[0], 0x0E000005u);
  EXPECT_EQ(slot19_->call(0).ecx, kSubObject);
  EXPECT_EQ(slot19_->call(0).args[0], 0x1234u);
  EXPECT_EQ(slot19_->call(0).args[1], 0u);
  EXPECT_EQ(slot19_->call(1).args[1], 1u);
  // First the part is not found, then the model itself is missing. The first still asks
  // ModelItem_FindId, the second does not, hence three lookups but still two slot calls.
  find_id_->returns(0);
  event(0x1600001D);
  st32(kScene + 316, 0);
  event(0x1600001E);
  EXPECT_EQ(slot19_->count(), 2u);
  EXPECT_EQ(find_id_->count(), 3u);
}

TEST_F(SpawnedObjectEventTest, ForwardEventGoesToTheForwardObject) {
  st32(kSelf + 568, kTargetSerial);
  event(0x1600001F);
  ASSERT_EQ(slot5_->count(), 1u);
  EXPECT_EQ(find_->call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(find_->call(0).args[1], 0u);
  EXPECT_EQ(slot5_->call(0).ecx, kTarget);
  EXPECT_EQ(slot5_->call(0).args[0], kEvent);
  EXPECT_EQ(slot5_->call(0).args[1], 0u);
  // An ID that finds nothing: the event is dropped quietly and the count stays at 1.
  st32(kSelf + 568, 0x1);
  event(0x1600001F);
  EXPECT_EQ(slot5_->count(), 1u);
}

TEST_F(SpawnedObjectBehaviourTest, PlaceAtObjectById) {
  // One word for the ID and four for the offset make the 20 bytes removed.
  EXPECT_EQ(call_this(SpawnedObject_PlaceAtObjectById, kSelf, kTargetSerial, 0.5f, 1.5f, 2.5f, 3.0f), 20);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld32(kSelf + 552), 1u);
  EXPECT_EQ(ld32(kSelf + 564), kTargetSerial);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{10, 20, 30, 1}));
  EXPECT_EQ(floats_at(kItem + 200, 4), (std::vector<float>{0.5f, 1.5f, 2.5f, 3.0f}));
  // Without a model the object still moves but the answer is 0.
  st32(kScene + 316, 0);
  put_floats(kScene + 200, {0, 0, 0, 0});
  // Set beforehand so that the clearing of the valid byte can be seen.
  st8(kScene + 126, 1);
  EXPECT_EQ(call_this(SpawnedObject_PlaceAtObjectById, kSelf, kTargetSerial, 0.0f, 0.0f, 0.0f, 0.0f), 20);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{10, 20, 30, 1}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
  // An unknown ID: only the flag and the ID.
  st32(kSelf + 552, 0x100);
  EXPECT_EQ(call_this(SpawnedObject_PlaceAtObjectById, kSelf, 0x5u, 0.0f, 0.0f, 0.0f, 0.0f), 20);
  EXPECT_EQ(c.al(), 0u);
  // The bound bit joins the 0x100 that was already set, and the new ID is kept although the lookup
  // failed.
  EXPECT_EQ(ld32(kSelf + 552), 0x101u);
  EXPECT_EQ(ld32(kSelf + 564), 5u);
}

TEST_F(SpawnedObjectBehaviourTest, BindToObjectById) {
  constexpr uint32_t kOrientation = 0x5A0000;
  put_floats(kOrientation, {1, 2, 3, 4});
  EXPECT_EQ(call_this(SpawnedObject_BindToObjectById, kSelf, kTargetSerial, 0x10000003u, kOrientation, 4u), 16);
  // The target exists but the query returns 0, so the flag is set while the key stays 0.
  EXPECT_EQ(c.al(), 0u);  // no attachment answers
  EXPECT_EQ(ld32(kSelf + 552), 1u);
  EXPECT_EQ(ld32(kSelf + 572), 0u);
  EXPECT_EQ(query_->call(0).ecx, kTargetScene);
  EXPECT_EQ(query_->call(0).args[0], 0x10000003u);
  // The query flags given to the bind are 4, yet the query itself must run with 0; the 4 turns up
  // only in the stored field further down.
  EXPECT_EQ(query_->call(0).args[2], 0u);
  EXPECT_EQ(query_->call(0).args[3], 0u);
  query_->returns(1);
  EXPECT_EQ(call_this(SpawnedObject_BindToObjectById, kSelf, kTargetSerial, 0x10000003u, kOrientation, 4u), 16);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld32(kSelf + 572), 0x10000003u);
  EXPECT_EQ(ld32(kSelf + 576), 4u);
  ASSERT_EQ(set_216_->count(), 1u);
  EXPECT_EQ(set_216_->call(0).ecx, kItem);
  EXPECT_EQ(floats_at(kItem + 216, 4), (std::vector<float>{1, 2, 3, 4}));
  // With no orientation the bind still goes through, but the setter is not called again.
  EXPECT_EQ(call_this(SpawnedObject_BindToObjectById, kSelf, kTargetSerial, 0x10000003u, 0u, 0u), 16);
  EXPECT_EQ(set_216_->count(), 1u);
}

TEST_F(SpawnedObjectBehaviourTest, ModelTypeId) {
  EXPECT_EQ(call_this(SpawnedObject_GetModelTypeId, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0x0400006Au);
  st32(kScene + 316, 0);
  EXPECT_EQ(call_this(SpawnedObject_GetModelTypeId, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(SpawnedObjectBehaviourTest, UpdateEnds) {
  struct Case {
    uint32_t flags, last_event;
    bool attachment;
    int32_t result;
  };
  // The fourth row shows flag 2 holding off the ended event, and the fifth that flag 0x20 finishes
  // the object by itself. The last row is bound to ID 5, which the faked lookup does not know.
  const Case cases[] = {
      {0, 0, true, 2},           {0, 0, false, -1},         {0, 0xFFFFFFFF, true, -1},
      {2, 0xFFFFFFFF, true, 2},  {0x20, 0, true, -1},       {1, 0, true, -1},  // bound object gone
  };
  for (const Case& k : cases) {
    st32(kSelf + 552, k.flags);
    st32(kSelf + 556, k.last_event);
    st32(kSelf + 564, 0x5);
    st32(kScene + 316, k.attachment ? kItem + 4 : 0);
    EXPECT_EQ(update(), k.result) << k.flags;
  }
  // The rows that keep running neither follow an object nor face the camera, so no position is
  // written at all.
  EXPECT_EQ(set_pos_->count(), 0u);
}

TEST_F(SpawnedObjectBehaviourTest, UpdateFollowsTheBoundObjectAxisByAxis) {
  bind(1 | 4 | 16 | 0x200);  // keep x and z, clear the first angle
  EXPECT_EQ(update(), 2);
  // Only y comes from the target at (10, 20, 30); x, z and the fourth word stay the object's own.
  // The first angle is 0 and not the target's 0.5.
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1, 20, 3, 4}));
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{0, 1.5f, 2.5f, 3.5f}));
  bind(1);
  EXPECT_EQ(update(), 2);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{10, 20, 30, 4}));
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{0.5f, 1.5f, 2.5f, 3.5f}));
}

TEST_F(SpawnedObjectBehaviourTest, UpdateFollowsTheAnsweringAttachment) {
  bind(1);
  st32(kSelf + 572, 0x10000003);
  st32(kSelf + 576, 4);
  // The faked query writes its position into the node whose address it is given, as the update
  // expects. These values must win over the target's own (10, 20, 30).
  query_->returns(1).does([](GuestContext&, const FakeCall& k) { put_floats_at(k.args[1], {7, 8, 9}); });
  auto& angles = fake(guest_addr::Transform_GetAngles, "Transform_GetAngles").pops(8).does(
      [](GuestContext&, const FakeCall& k) { put_floats_at(k.args[0], {0.1f, 0.2f, 0.3f, 0.4f}); });
  EXPECT_EQ(update(), 2);
  EXPECT_EQ(query_->call(0).args[0], 0x10000003u);
  EXPECT_EQ(query_->call(0).args[2], 4u);
  // The rotation handed on for conversion lies 16 bytes into the same node, right after its
  // position.
  EXPECT_EQ(angles.call(0).ecx, query_->call(0).args[1] + 16);
  EXPECT_EQ(angles.call(0).args[1], 4u);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{7, 8, 9, 4}));
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
}

TEST_F(SpawnedObjectBehaviourTest, UpdateFacesTheCamera) {
  auto& vec = fake(guest_addr::Camera_GetVector644, "Camera_GetVector644").pops(4).does(
      [](GuestContext&, const FakeCall& k) { put_floats_at(k.args[0], {1, 2, 13, 7}); });
  auto& asin = fake(guest_addr::ClampedArcSin, "ClampedArcSin").returns_st0(0.125);
  st32(kSelf + 552, 0x100);
  // No camera owner: nothing.
  EXPECT_EQ(update(), 2);
  EXPECT_EQ(vec.count(), 0u);
  st32(guest_data::CameraOwnerPtr, kOwner);
  // An owner without a current camera must be treated like no owner at all.
  st32(kOwner + 1208, 0);
  EXPECT_EQ(update(), 2);
  EXPECT_EQ(vec.count(), 0u);
  st32(kOwner + 1208, kCamera);
  EXPECT_EQ(update(), 2);
  EXPECT_EQ(vec.call(0).ecx, kCamera);
  // D = (0, 0, 10) scaled to (0, 0, 1); not bound: the position stays.
  EXPECT_EQ(asin.call(0).arg_f32(0), 0.0f);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(floats_at(kScene + 216, 4),
            (std::vector<float>{0.125f, static_cast<float>(std::atan2(0.0, 1.0) + 3.14159274f), 0, 9}));
  // Bound: Q = P + 3 D.
  bind(0x101 | 4 | 8 | 16);
  EXPECT_EQ(update(), 2);
  // All three axes are kept, so the start is the object's own (1, 2, 3). The unit direction (0, 0,
  // 1) times 3 moves z from 3 to 6.
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1, 2, 6, 4}));
  // A camera at the position: the zero difference is used unscaled.
  put_floats(kScene + 200, {1, 2, 13, 0});
  st32(kSelf + 552, 0x100);
  EXPECT_EQ(update(), 2);
  // With x and z both 0 the arctangent gives 0, so the turn is pi alone.
  EXPECT_EQ(floats_at(kScene + 216, 3), (std::vector<float>{0.125f, 3.14159274f, 0}));
}

// Facing the camera bit for bit: the camera at (-0.3309, -1.3906, -2.7845) seen from
// (-2.8353, -0.2106, -1.0892). The squared length, the root and its reciprocal stay on the x87
// stack for the unit vector, which is stored; the turn is atan2(x, z) + pi, rounded once. Worked
// out with exact fractions, each step rounded to 53 or 24 bits, the arctangent the C library's and
// the stores rounded to float.
TEST_F(SpawnedObjectBehaviourTest, FacingTheCameraBitExact) {
  fake(guest_addr::Camera_GetVector644, "Camera_GetVector644").pops(4).does([](GuestContext&, const FakeCall& k) {
    put_floats_at(k.args[0], {-0.3309f, -1.3906f, -2.7845f, 7});
  });
  auto& asin = fake(guest_addr::ClampedArcSin, "ClampedArcSin").returns_st0(0.125);
  st32(guest_data::CameraOwnerPtr, kOwner);
  st32(kOwner + 1208, kCamera);
  st32(kSelf + 552, 0x100);
  struct Case {
    uint16_t cw;
    // For each control word the expected bits differ by one in the last place, which is what
    // proves that the precision setting is honoured.
    uint32_t up, turn;  // the unit vector's y (handed to the arcsine) and the turn
  } cases[] = {{0x037F, 0xBEBA1B76u, 0x40A9D6BBu}, {0x007F, 0xBEBA1B77u, 0x40A9D6BCu}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kScene + 200, {-2.8353f, -0.2106f, -1.0892f, 4});
    EXPECT_EQ(update(), 2);
    // The fake's records pile up over both cases, so the newest call is the one to check.
    EXPECT_EQ(bits(asin.calls().back().arg_f32(0)), k.up) << k.cw;
    EXPECT_EQ(bits(ldf32(kScene + 220)), k.turn) << k.cw;
  }
}

}  // namespace spawned_object_behaviour_test
