/*
 * Runs the guest functions of the event object base on hand-laid guest memory, with most of their
 * callees replaced by fakes. SetUp links one object, its scene, the active character and a camera
 * through the same global pointers the functions read, and each test then overwrites just the
 * words its case needs. A test calls a function, then checks EAX or AL, the words left in memory,
 * and the arguments and order the fakes recorded. The number a call helper returns is the count of
 * argument bytes the function removed: 0 for no arguments, 8 for two, 12 for three.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_world_entities_3.h"
#include "title/symbols/game_world_entities_6.h"
#include "title/symbols/platform.h"

namespace event_object_base_test {

using Log = std::vector<std::string>;

// The blocks lie far enough apart that the highest offset written in one stays below the next:
// kOwner + 1208 is 0x5334B8, under kCamera at 0x534000.
constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kOwner = 0x533000;
constexpr uint32_t kCamera = 0x534000;
constexpr uint32_t kCharacter = 0x530000;
constexpr uint32_t kCharacterScene = 0x532000;

class EventObjectBaseTest : public GuestTest {
 protected:
  // The camera is reached through its owner's word +1208, so a test can take it away by clearing
  // that word alone. The object's position has four different values, which makes a swapped or
  // dropped component show.
  void SetUp() override {
    GuestTest::SetUp();
    st32(kSelf + 4, kScene);
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCamera);
    st32(guest_data::ActiveCharacter, kCharacter);
    st32(kCharacter + 4, kCharacterScene);
    st32(guest_data::ActiveCharacterSceneObject, kCharacterScene);
    // A clock that is not zero lets the construction test tell a timer word taken from the clock
    // from one that was merely cleared.
    put_floats(guest_data::GameClock, {8.0f});
  }
};

TEST_F(EventObjectBaseTest, ConstructAndCreate) {
  fake(guest_addr::GameObject_Construct, "Base");
  auto& block = fake(guest_addr::ObjectParamBlock_ctor, "Block");
  // The pattern fills the object's own 272 bytes, so a zero found afterwards was written by the
  // constructor. Word +1020 must still hold the pattern, because construction leaves the camera
  // mode unset.
  for (uint32_t i = 1020; i < 1292; i += 4) st32(kSelf + i, 0xAAAAAAAA);
  EXPECT_EQ(call_this(EventObjectBase_Construct, kSelf), 0);
  EXPECT_EQ(c.g_eax, kSelf);
  EXPECT_EQ(ld32(kSelf), guest_data::EventObjectBase_vtable);
  EXPECT_EQ(block.call(0).ecx, kSelf + 1128);
  for (uint32_t w : {1028u, 1032u, 1036u, 1048u, 1272u, 1280u, 1288u}) EXPECT_EQ(ld32(kSelf + w), 0u) << w;
  EXPECT_EQ(ldf32(kSelf + 1276), 8.0f);
  EXPECT_EQ(ld32(kSelf + 1020), 0xAAAAAAAAu);
  // Only the allocation is faked here, so the real constructor runs on the returned block. The
  // second allocation gives 0, and Create must then answer 0 without constructing anything.
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0x580000);
  EXPECT_EQ(icall_std(guest_addr::EventObjectBase_Create), 0);
  EXPECT_EQ(c.g_eax, 0x580000u);
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  EXPECT_EQ(icall_std(guest_addr::EventObjectBase_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_this(EventObjectBase_GetDescriptor, kSelf), 0);
  EXPECT_EQ(c.g_eax, guest_data::EventObjectBase_ClassDescriptor);
}

TEST_F(EventObjectBaseTest, CameraModes) {
  auto& create = fake(guest_addr::CameraCreateByType, "Create");
  struct Case { int32_t mode, requested, type; size_t creates; uint32_t made; uint32_t mode_after; uint32_t eax; };
  // The mode afterwards follows the type of the camera found on entry: type 1 gives 1, type 13
  // gives 0 and type 2 gives 2. The first row therefore ends in mode 1 although a type 13 camera
  // was just asked for. The made column is compared only in rows that create a camera.
  const Case cases[] = {
      {1, 0, 1, 1, 13, 1, 0},          // the focus camera made; the mode from the old camera
      {0, 1, 13, 1, 1, 0, kCamera},    // the normal camera made; the focus camera still fed
      {1, 0, 2, 0, 0, 2, 0},           // another type: nothing made
      {0, 0, 13, 0, 0, 0, kCamera},
  };
  for (const Case& k : cases) {
    create.clear();
    put_words(kSelf + 1020, {static_cast<uint32_t>(k.mode), static_cast<uint32_t>(k.requested)});
    st32(kCamera + 988, static_cast<uint32_t>(k.type));
    // The point is zeroed for each row, so the 1, 2, 3, 4 found under a type 13 camera was copied
    // from the scene by this very call.
    put_floats(kCamera + 996, {0, 0, 0, 0});
    EXPECT_EQ(call_this(EventObjectBase_SyncCamera, kSelf), 0);
    EXPECT_EQ(c.g_eax, k.eax);
    EXPECT_EQ(create.count(), k.creates);
    if (k.creates != 0) {
      EXPECT_EQ(create.call(0).args[0], k.made);
    }
    EXPECT_EQ(ld32(kSelf + 1020), k.mode_after);
    if (k.type == 13) {
      EXPECT_EQ(floats_at(kCamera + 996, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
    }
  }
  // With no current camera, SyncCamera must return 0 instead of reading a type through a null
  // pointer.
  st32(kOwner + 1208, 0);
  EXPECT_EQ(call_this(EventObjectBase_SyncCamera, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0u);
  // Leaving: only from the focus camera.
  create.clear();
  // Mode 2 is not the focus camera, so nothing is created and AL just gives the mode back.
  st32(kSelf + 1020, 2);
  EXPECT_EQ(call_this(EventObjectBase_LeaveFocusCamera, kSelf), 0);
  EXPECT_EQ(c.al(), 2u);
  EXPECT_EQ(create.count(), 0u);
  st32(kSelf + 1020, 0);
  create.returns(1);
  EXPECT_EQ(call_this(EventObjectBase_LeaveFocusCamera, kSelf), 0);
  EXPECT_EQ(create.call(0).args[0], 1u);
  EXPECT_EQ(c.al(), 1u) << "the creation's answer";
  EXPECT_EQ(call_this(EventObjectBase_SetNormalCameraMode, kSelf), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kSelf + 1024), 1u);
}

TEST_F(EventObjectBaseTest, SpawnSlots) {
  // The slots hold a finished object, nothing, and a live one. The empty middle slot must be
  // passed over, not followed as an address.
  put_words(kSelf + 1280, {0x540000, 0, 0x541000});
  st32(0x540000 + 956, 28);
  st32(0x541000 + 956, 3);
  EXPECT_EQ(call_this(EventObjectBase_DropFinishedSpawns, kSelf), 0);
  EXPECT_EQ(ld32(kSelf + 1280), 0u);
  EXPECT_EQ(ld32(kSelf + 1288), 0x541000u);
  auto& hud = fake(guest_addr::ScreenObject_SetByte585Word616, "Hud").pops(8);
  st32(guest_data::GameStateInGameScreen, 0x550000);
  EXPECT_EQ(call_this(EventObjectBase_EndAndRelease, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(hud.call(0).ecx, 0x550000u);
  // 0x20000 is bit 17, kReleaseHeld. The object gets the bit before or as its slot is emptied;
  // afterwards the base no longer refers to it.
  EXPECT_EQ(ld32(0x541000 + 952), 0x20000u);
  EXPECT_EQ(ld32(kSelf + 1288), 0u);
}

// Each of the three slots, the last (+1288) among them, forgets its object once that object's
// state word is 28, and keeps the others, whose states are one either side of it.
TEST_F(EventObjectBaseTest, DropFinishedSpawnsReachesEverySlot) {
  const uint32_t objects[3] = {0x540000, 0x541000, 0x542000};
  for (uint32_t finished = 0; finished < 3; ++finished) {
    SCOPED_TRACE(finished);
    // All three slots are filled again on every pass, since the pass before emptied one.
    put_words(kSelf + 1280, {objects[0], objects[1], objects[2]});
    // Slots 0 and 2 get 27 and slot 1 gets 29 unless finished. With slot 0 finished the states are
    // 28, 29, 27, so a "greater or equal" or "less or equal" test in place of equality would drop
    // a live object.
    for (uint32_t i = 0; i < 3; ++i) st32(objects[i] + 956, i == finished ? 28 : 27 + 2 * (i & 1));
    EXPECT_EQ(call_this(EventObjectBase_DropFinishedSpawns, kSelf), 0);
    for (uint32_t i = 0; i < 3; ++i)
      EXPECT_EQ(ld32(kSelf + 1280 + 4 * i), i == finished ? 0u : objects[i]) << i;
  }
}

TEST_F(EventObjectBaseTest, SpawnRingPlacesObjectsRoundTheObject) {
  put_floats(guest_data::FloatTwo, {2.0f});
  stf64(guest_data::Double_317F80, 0.0);
  stf64(guest_data::Double_2F8958, 0.0);
  // The character is 4 away from the object in x and level with it in z, so the expected x follows
  // from simple arithmetic.
  put_floats(kCharacterScene + 200, {5.0f, 9.0f, 3.0f, 4.0f});
  // The fake transform copies its input vector to its output, which keeps the matrix out of the
  // expected positions.
  fake(guest_addr::Xgx_VectorTransform, "Transform").pops(12).does([](GuestContext&, const FakeCall& k) {
    for (uint32_t i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, ld32(k.args[1] + 4 * i));
  });
  std::vector<float> xs, ys;
  uint32_t made = 0;
  // Each spawn gets its own address, 0x100 apart. The counter is not reset between calls, so the
  // slots show which spawn filled them.
  fake(guest_addr::SpawnTemplateAtPointRandomYaw, "Spawn").does([&](GuestContext& g, const FakeCall& k) {
    xs.push_back(k.arg_f32(0));
    ys.push_back(k.arg_f32(1));
    g.g_eax = 0x560000 + 0x100 * made++;
  });
  constexpr uint32_t kPoint = 0x570000;
  put_floats(kPoint, {0.0f, 10.0f, 0.0f, 0.0f});
  st32(kSelf + 1028, 0);
  EXPECT_EQ(call_this(EventObjectBase_SpawnRing, kSelf, 1u, kPoint), 8);
  // Count 1: the direction to the character reversed: x 1 - 4.
  EXPECT_EQ(xs, (std::vector<float>{-3.0f}));
  // The height comes from the given point, not the object: 10 plus the 2 in FloatTwo.
  EXPECT_EQ(ys, (std::vector<float>{12.0f}));
  EXPECT_EQ(ld32(kSelf + 1280), 0x560000u);
  xs.clear();
  EXPECT_EQ(call_this(EventObjectBase_SpawnRing, kSelf, 5u, kPoint), 8);
  EXPECT_EQ(xs.size(), 3u);  // three slots at most
  // The first call used 0x560000, so the second stores 0x560100, 0x560200 and 0x560300, the last
  // in slot 2.
  EXPECT_EQ(ld32(kSelf + 1288), 0x560000u + 0x300);
  st32(kSelf + 1028, 3);
  xs.clear();
  EXPECT_EQ(call_this(EventObjectBase_SpawnRing, kSelf, 2u, kPoint), 8);
  EXPECT_TRUE(xs.empty());
  // With word +1028 at 3 nothing is spawned, yet the slot filled by the call before is emptied.
  EXPECT_EQ(ld32(kSelf + 1280), 0u);
}

TEST_F(EventObjectBaseTest, EffectEventSpawnsRumblesAndShakes) {
  put_floats(guest_data::Float_2F61A4, {100.0f});
  put_floats(guest_data::FloatDegreesToRadians, {0.5f});
  st32(kCamera + 988, 13);
  st32(guest_data::PadManagerObject, 0x5A0000);
  st8(guest_data::ActivePadIndex, 2);
  st32(kSelf + 856, 0x01000111);
  // The query answers 1 for found and writes 6.0 as the first float of the record; that value must
  // come out as the position given to the creation.
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([](GuestContext& g, const FakeCall& k) {
    stf32(k.args[1], 6.0f);
    g.g_eax = 1;
  });
  auto& create = fake(guest_addr::CreateTypedObject, "Create");
  auto& rumble = fake(guest_addr::PadManager_RequestRumble, "Rumble").pops(12);
  auto& shake = fake(guest_addr::CameraType13_StartShake, "Shake").pops(12);
  auto& store = fake(guest_addr::GameObject_StoreMessageId, "Store").pops(8).returns(0);
  constexpr uint32_t kMessage = 0x580000;
  // These words fall on +12, +16, +20 and +24: the event id, an unused zero, the spawn type and
  // the point id. The five floats after them start at +28.
  put_words(kMessage + 12, {0x16000046, 0, 0x04000123, 0x10000006});
  put_floats(kMessage + 28, {3.7f, 1.5f, 4.0f, 2.0f, 3.0f});
  EXPECT_EQ(call_this(EventObjectBase_OnMessage, kSelf, kMessage, 9u), 8);
  EXPECT_EQ(call_log(), (Log{"Query", "Create", "Rumble", "Shake", "Store"}));
  EXPECT_EQ(create.call(0).args[0], 0x01000111u);
  EXPECT_EQ(create.call(0).args[1], 0x04000123u);
  EXPECT_EQ(create.call(0).arg_f32(2), 6.0f);
  // The strength ends at kRumbleMax, 255, while the pad index 2 and the length 2.0 both arrive as
  // the integer 2.
  EXPECT_EQ((std::vector<uint32_t>(rumble.call(0).args, rumble.call(0).args + 3)), (std::vector<uint32_t>{2, 255, 2}));
  EXPECT_EQ(rumble.call(0).ecx, 0x5A0000u);
  EXPECT_EQ(shake.call(0).ecx, kCamera);
  EXPECT_EQ(shake.call(0).arg_f32(0), 1.5f);
  // The rate 4.0 is multiplied by the 0.5 set as the degree factor, giving 2.0. The length 3.7 on
  // the next line is cut to the whole number 3, not rounded to 4.
  EXPECT_EQ(shake.call(0).arg_f32(1), 2.0f);
  EXPECT_EQ(shake.call(0).args[2], 3u);
  EXPECT_EQ(store.call(0).args[1], 9u);
  EXPECT_EQ(ld32(kSelf + 588), 0u);  // the fake store does not write it back
  // Another event: only the store.
  clear_calls();
  st32(kMessage + 12, 0x16000047);
  EXPECT_EQ(call_this(EventObjectBase_OnMessage, kSelf, kMessage, 0u), 8);
  EXPECT_EQ(call_log(), (Log{"Store"}));
  // An event the base does not act on leaves its id in word +588, where the effect event left 0.
  EXPECT_EQ(ld32(kSelf + 588), 0x16000047u);
}

TEST_F(EventObjectBaseTest, FocusCameraShakeAndPoint) {
  auto& shake = fake(guest_addr::CameraType13_StartShake, "Shake").pops(12);
  st32(kCamera + 988, 13);
  EXPECT_EQ(call_std(FocusCamera_Shake, 1.0f, 2.0f, 3u), 12);
  EXPECT_EQ(shake.call(0).ecx, kCamera);
  // The fake sees the test's own return address, so the shake is entered by a jump, not a nested
  // call. Its removal of 12 bytes is then what clears FocusCamera_Shake's arguments.
  EXPECT_EQ(shake.call(0).ret, kTestReturn);
  put_floats(kCamera + 644, {5.0f, 6.0f, 7.0f, 8.0f});
  EXPECT_EQ(call_std(FocusCamera_GetPoint, 0x590000u), 4);
  EXPECT_EQ(floats_at(0x590000, 4), (std::vector<float>{5.0f, 6.0f, 7.0f, 8.0f}));
  st32(kCamera + 988, 1);
  EXPECT_EQ(call_std(FocusCamera_Shake, 1.0f, 2.0f, 3u), 12);
  EXPECT_EQ(shake.count(), 1u);
  EXPECT_EQ(call_std(FocusCamera_GetPoint, 0x590000u), 4);
  // With another camera type the output is overwritten with zeros, so a caller does not keep the
  // 5, 6, 7, 8 of the earlier call.
  EXPECT_EQ(floats_at(0x590000, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
  // The camera's shake not there: its three words are still removed.
  st32(kCamera + 988, 13);
  map(guest_addr::CameraType13_StartShake, nullptr);
  EXPECT_EQ(call_std(FocusCamera_Shake, 1.0f, 2.0f, 3u), 12);
}

}  // namespace event_object_base_test
