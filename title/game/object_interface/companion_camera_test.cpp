/*
 * Drives the companion, type-8 camera, attachment and keyed entry routines on a prepared object,
 * with the engine functions they call replaced by fakes. The fakes record arguments and, where a
 * routine goes on to use the outcome, supply one: a companion in EAX or a newly installed camera.
 * Fields are addressed by plain offsets, so a change in the layout constants shows up here as a
 * failure.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_interface/object_interface_test_support.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_object_modes.h"

namespace companion_camera_test {

using namespace object_interface_support;

constexpr uint32_t kCompanion = 0x530000;
// These addresses lie 4096 bytes apart, more than the highest offset used on them, +1208 on
// kOwner, so the objects do not overlap.
constexpr uint32_t kOwner = 0x531000, kCam = 0x532000, kCamScene = 0x533000, kItem2 = 0x534000;

class CompanionCameraTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object_with_model();
  }
};

TEST_F(CompanionCameraTest, CreateCompanion) {
  std::vector<uint32_t> req;
  // The request is a guest local that ends with the routine, so the fake copies its eight words
  // during the call. It pops 4 bytes because the callee removes the single pointer argument.
  auto& create = fake(guest_addr::GameObject_CreateSequenceObject, "Create").pops(4).does(
      [&](GuestContext& g, const FakeCall& k) {
        for (uint32_t i = 0; i < 8; ++i) req.push_back(ld32(k.args[0] + 4 * i));
        g.g_eax = kCompanion;
      });
  auto& mode7 = fake(guest_addr::FindSummonedObjectAndSetState7, "Mode7");
  st32(kObj + 8, 0x44);
  st32(kCompanion + 8, 0x55);
  put_floats(kScene + 200, {1, 2, 3, 4});
  // The last two arguments are cut to bytes: 0x133 becomes 0x33 and 0x244 becomes 0x44.
  EXPECT_EQ(call_this(GameObject_CreateCompanion, kObj, 0x11u, 0x22u, 0x133u, 0x244u), 16);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(create.call(0).ecx, kObj);
  // The last word is compared with itself because the routine sets just its two low bytes. Those
  // are checked next: 0x33 lowest and 0x44 above it give 0x4433.
  EXPECT_EQ(req, (std::vector<uint32_t>{0x11, 0x22, 0x44, bits(1.0f), bits(2.0f), bits(3.0f),
                                        bits(4.0f), req[7]}));
  EXPECT_EQ(req[7] & 0xFFFF, 0x4433u);
  EXPECT_EQ(mode7.call(0).args[0], 0u);
  EXPECT_EQ(ld32(kObj + 1016), 0x55u);
  // A failing factory: nothing else.
  st32(kObj + 1016, 7);
  // The 7 planted at +1016 must survive, and the single state call counted below is still the one
  // from the first run.
  create.does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  EXPECT_EQ(call_this(GameObject_CreateCompanion, kObj, 0x11u, 0x22u, 1u, 2u), 16);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(kObj + 1016), 7u);
  EXPECT_EQ(mode7.calls().size(), 1u);
}

TEST_F(CompanionCameraTest, StartCamera8) {
  st32(guest_data::CameraOwnerPtr, kOwner);
  // Installs the camera as the owner's current one, because the routine reads that pointer again
  // after the creation call. Later calls in this test therefore find a current camera.
  auto& create = fake(guest_addr::CameraCreateByType, "Create").does(
      [](GuestContext&, const FakeCall&) { st32(kOwner + 1208, kCam); });
  st32(kCam + 4, kCamScene);
  // Item mode 3: nothing.
  st32(kItem2 + 272, 3);
  // The four arguments, 16 bytes, are popped even when the item's mode rules the camera out.
  EXPECT_EQ(call_this(GameObject_StartCamera8, kObj, kItem2, 0u, 0u, 9u), 16);
  EXPECT_TRUE(create.calls().empty());
  // No current camera: (8, 0, 0, 0, 0), then the value to the new one.
  st32(kItem2 + 272, 0);
  EXPECT_EQ(call_this(GameObject_StartCamera8, kObj, kItem2, 0u, 0u, 9u), 16);
  std::vector<uint32_t> a(create.call(0).args, create.call(0).args + 5);
  EXPECT_EQ(a, (std::vector<uint32_t>{8, 0, 0, 0, 0}));
  EXPECT_EQ(ld32(kCam + 996), 9u);
  EXPECT_EQ(ld32(kCamScene + 352), 0u);
  // With a current camera and a marked scene object: (8, 2, 0, 0, 17), the mark passed on.
  st32(kScene + 352, 1);
  EXPECT_EQ(call_this(GameObject_StartCamera8, kObj, kItem2, 0u, 0u, 10u), 16);
  std::vector<uint32_t> b(create.call(1).args, create.call(1).args + 5);
  EXPECT_EQ(b, (std::vector<uint32_t>{8, 2, 0, 0, 17}));
  EXPECT_EQ(ld32(kCam + 996), 10u);
  EXPECT_EQ(ld32(kCamScene + 352), 1u);
  // With the mark gone but a camera still current, the last argument drops from 17 to 1.
  st32(kScene + 352, 0);
  EXPECT_EQ(call_this(GameObject_StartCamera8, kObj, kItem2, 0u, 0u, 10u), 16);
  EXPECT_EQ(create.call(2).args[4], 1u);
}

TEST_F(CompanionCameraTest, AttachmentsActive) {
  st8(kItem + 16, 0x0A);
  st8(kItem + 126, 1);
  // The argument is cut to its low byte, so 0x101 means on and 0x100 below means off. On turns
  // 0x0A into 0x0B and clears the byte at +126; off turns 0x0B back into 0x0A.
  EXPECT_EQ(call_this(GameObject_SetAttachmentsActive, kObj, 0x101u), 4);
  EXPECT_EQ(ld8(kItem + 16), 0x0Bu);
  EXPECT_EQ(ld8(kItem + 126), 0u);
  st32(kObj + 596, kItem2);
  st8(kItem2 + 16, 0x0B);
  EXPECT_EQ(call_this(GameObject_SetAttachmentsActive, kObj, 0x100u), 4);
  EXPECT_EQ(ld8(kItem + 16), 0x0Au);
  EXPECT_EQ(ld8(kItem2 + 16), 0x0Au);
}

TEST_F(CompanionCameraTest, KeyedEntry) {
  auto& add = fake(guest_addr::KeyedArray16_AddUnique, "Add").pops(12);
  auto& rm = fake(guest_addr::KeyedArray16_RemoveKey, "Remove").pops(4);
  EXPECT_EQ(call_this(GameObject_SetModelKeyedEntry, kObj, 1u), 4);
  // The array is embedded in the object, so the model receives its address, kObj + 864, and not a
  // copy.
  EXPECT_EQ(ld32(kItem + 96), kObj + 864);
  EXPECT_EQ(ld16(kItem + 100), 0x80u);
  EXPECT_EQ(add.call(0).ecx, kObj + 864);
  EXPECT_EQ(add.call(0).args[0], 0x060000A0u);
  EXPECT_EQ(add.call(0).args[1], 0x01000040u);
  EXPECT_EQ(add.call(0).args[2], 0x060000E4u);
  EXPECT_EQ(call_this(GameObject_SetModelKeyedEntry, kObj, 0u), 4);
  EXPECT_EQ(rm.call(0).ecx, kObj + 864);
  EXPECT_EQ(rm.call(0).args[0], 0x060000A0u);
  // Without a model nothing is added; without a scene object nothing at all.
  put_object_with_model(0);
  EXPECT_EQ(call_this(GameObject_SetModelKeyedEntry, kObj, 1u), 4);
  EXPECT_EQ(add.calls().size(), 1u);
  // The scene object is tested before the choice between adding and removing, so even a removal is
  // skipped.
  st32(kObj + 4, 0);
  EXPECT_EQ(call_this(GameObject_SetModelKeyedEntry, kObj, 0u), 4);
  EXPECT_EQ(rm.calls().size(), 1u);
}

}  // namespace companion_camera_test
