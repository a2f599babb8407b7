/*
 * Checks the companion display's functions on an object placed by hand in guest memory, with base
 * classes, view, factory and lookups faked. The tests go from construction through spawning,
 * placing and scaling to the retired state, reading raw offsets where the code uses named ones.
 * Mode bits at 1020 steer most of it: 2 and 4 select the view angle, the top two bits select
 * growing or shrinking, and bit 1 stops updates. The lookup fake hands back the NPC, or 0 to show
 * what happens without one.
 */
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_7.h"

namespace companion_display_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kVt = 0x520000;
constexpr uint32_t kNpc = 0x530000;
constexpr uint32_t kNpcScene = 0x531000;
// The view is a member inside the object, so its checks use this address plus the view's own
// offsets.
constexpr uint32_t kView = kObj + 1032;

// Supplies the display, the NPC and their scene objects, each with a serial ID at +8 and a scene
// pointer at +4 where a test needs them. The constants are exact in binary, so scale steps can be
// compared without drift.
class CompanionTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kVt);
    st32(kObj + 4, kScene);
    st32(kObj + 8, 0x321);
    st32(kNpc + 4, kNpcScene);
    st32(kNpc + 8, 0x123);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatTwo, 2.0f);
    // The scale change per update: 0.25 takes a display from 0.5 to full size in two calls.
    stf32(guest_data::Float_2F0AA4, 0.25f);
    // The factor applied to the height of the fallback point.
    stf32(guest_data::Float_3090D0, 3.0f);
    // Slot 120 shows the object with argument 1 and hides it with 0; the vtable entry below leads
    // to this fake.
    show_ = &fake(0x600000, "Slot120").pops(4);
    st32(kVt + 4 * 120, 0x600000);
  }
  FakeGuestFunction* show_ = nullptr;
};

// Goes through the life of the object in order. The word at the FS base is the head of the
// exception-handler chain, so it must be the same after construction and destruction as before.
TEST_F(CompanionTest, ConstructCreateInitAndDestroy) {
  fake(guest_addr::GameObject_Construct, "Ctor");
  auto& view = fake(guest_addr::RenderTextureView_Construct, "ViewCtor");
  uint32_t fs0 = ld32(c.g_fs_base);
  EXPECT_EQ(call_this(NpcCompanionDisplay_Construct, kObj), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(ld32(c.g_fs_base), fs0);
  EXPECT_EQ(view.call(0).ecx, kView);
  EXPECT_EQ(ld32(kObj), guest_data::NpcCompanionDisplay_vtable);
  EXPECT_EQ(ld32(kView), guest_data::NpcCompanionView_vtable);
  // Width and height first, then the rectangle as x, y, width, height: a 128 by 128 square at the
  // origin.
  EXPECT_EQ(std::vector<uint32_t>({ld32(kView + 1232), ld32(kView + 1236), ld32(kView + 1240), ld32(kView + 1244),
                                   ld32(kView + 1248), ld32(kView + 1252)}),
            (std::vector<uint32_t>{128, 128, 0, 0, 128, 128}));
  EXPECT_EQ(ld32(kView + 120), 0x800000F0u);
  // Fills mode, type and variant with junk, so the zero read afterwards must come from Init.
  guest_fill(kObj + 1020, 0x55, 12);
  EXPECT_EQ(call_this(NpcCompanionDisplay_Init, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObj + 1020), 0u);
  EXPECT_EQ(ld32(kObj + 2328), 0u);
  EXPECT_FLOAT_EQ(ldf32(kObj + 2324), 4.0f);
  EXPECT_FLOAT_EQ(ldf32(kObj + 2332), 1.0f);
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kObj);
  call_std(NpcCompanionDisplay_Create);
  EXPECT_EQ(alloc.call(0).args[0], 2336u);
  EXPECT_EQ(c.g_eax, kObj);
  call_this(NpcCompanionDisplay_GetTypeDescriptor, kObj);
  EXPECT_EQ(c.g_eax, guest_data::NpcCompanionDisplay_TypeDescriptor);
  auto& vd = fake(guest_addr::RenderTextureView_Destruct, "ViewDtor");
  auto& base = fake(guest_addr::GameObject_Destruct, "Dtor");
  // Destroys and frees through the helper; the view fake must have received the member's address,
  // not the object's.
  expect_deleting_dtor(NpcCompanionDisplay_DeletingDestruct, guest_addr::MemFree, kObj, [&](uint32_t, uint32_t) {});
  EXPECT_EQ(vd.call(0).ecx, kView);
  EXPECT_FALSE(base.calls().empty());
  EXPECT_EQ(ld32(c.g_fs_base), fs0);
  auto& fwd = fake(guest_addr::PictureSurface_Destruct, "Forward");
  expect_deleting_dtor(NpcCompanionView_DeletingDestruct, guest_addr::MemFree, kView, [&](uint32_t, uint32_t) {});
  EXPECT_EQ(fwd.call(0).ecx, kView);
}

// Starts from shrinking plus follow and camera-relative. Appear and Disappear swap only the top
// two bits, so the low 6 survives both, and Retire adds bit 1 to make 7.
TEST_F(CompanionTest, AppearDisappearRetire) {
  st32(kObj + 1020, 0x40000006);
  call_this(NpcCompanionDisplay_Appear, kObj);
  EXPECT_EQ(ld32(kObj + 1020), 0x80000006u);
  EXPECT_EQ(show_->call(0).args[0], 1u);
  call_this(NpcCompanionDisplay_Disappear, kObj);
  EXPECT_EQ(ld32(kObj + 1020), 0x40000006u);
  auto& unbind = fake(guest_addr::RenderTextureView_Detach, "Unbind");
  EXPECT_EQ(call_this(NpcCompanionDisplay_Retire, kObj), 0);
  EXPECT_EQ(ld32(kObj + 1020), 0x40000007u);
  EXPECT_EQ(unbind.call(0).ecx, kView);
}

TEST_F(CompanionTest, ViewDistanceFromTheNpcModel) {
  auto& find = fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kNpc);
  // Bit 0 makes the marker query succeed and bit 1 the fallback query. The fake writes the height
  // 1.5 even when it reports failure, so a distance of 4 shows that the code obeys the return
  // value and ignores the buffer.
  uint32_t answer = 0;
  auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does(
      [&](GuestContext& g, const FakeCall& k) {
        stf32(k.args[1] + 4, 1.5f);
        g.g_eax = (k.args[0] == 0x10000027u ? answer & 1 : answer & 2);
      });
  // An unrelated starting value shows that the default is written even when there is no NPC.
  stf32(kObj + 2324, 9.0f);
  call_this(NpcCompanionDisplay_UpdateViewDistance, kObj);
  EXPECT_FLOAT_EQ(ldf32(kObj + 2324), 4.0f);
  EXPECT_TRUE(find.calls().empty());
  st32(kObj + 2328, 0x123);
  call_this(NpcCompanionDisplay_UpdateViewDistance, kObj);
  EXPECT_FLOAT_EQ(ldf32(kObj + 2324), 4.0f);
  EXPECT_EQ(query.call(0).ecx, kNpcScene);
  EXPECT_EQ(query.call(0).args[2], 0x44u);
  EXPECT_EQ(query.call(1).args[0], 0x1000002Eu);
  answer = 2;
  call_this(NpcCompanionDisplay_UpdateViewDistance, kObj);
  // Fallback point: 1.5 × 3.
  EXPECT_FLOAT_EQ(ldf32(kObj + 2324), 4.5f);
  answer = 1;
  call_this(NpcCompanionDisplay_UpdateViewDistance, kObj);
  EXPECT_FLOAT_EQ(ldf32(kObj + 2324), 1.5f);
}

// Walks through each source of the angle with distance 2, so every expected component is -2 times
// a sine or cosine.
TEST_F(CompanionTest, PlaceViewFromYawBearingAndCamera) {
  fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kNpc);
  // Returns the argument unwrapped on the x87 stack; the angles used here are small enough to need
  // no wrapping.
  fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) {
    g.fpush(std::bit_cast<float>(k.args[0]));
  });
  stf32(kObj + 2324, 2.0f);
  // Without the NPC: angle 0.
  call_this(NpcCompanionDisplay_PlaceView, kObj);
  // Float comparison treats -0 and 0 as equal, so the sign of the zero x is not checked.
  EXPECT_EQ(floats_at(kView + 1276, 4), (std::vector<float>{-0.0f, 0.0f, -2.0f, 0.0f}));
  EXPECT_FLOAT_EQ(ldf32(kView + 1264), 1.0f);
  st32(kObj + 2328, 0x123);
  // Yaw 0, bearing 0, follow and camera-relative but no camera: A = 0.
  st32(kObj + 1020, 6);
  call_this(NpcCompanionDisplay_PlaceView, kObj);
  EXPECT_EQ(floats_at(kView + 1276, 4), (std::vector<float>{-0.0f, 0.0f, -2.0f, 0.0f}));
  // Yaw only (no follow): A = yaw.
  st32(kObj + 1020, 0);
  stf32(kNpcScene + 220, 0.5f);
  call_this(NpcCompanionDisplay_PlaceView, kObj);
  EXPECT_FLOAT_EQ(ldf32(kView + 1276), -2.0f * std::sin(0.5f));
  // Follow with a camera: A = heading - (bearing - yaw).
  constexpr uint32_t kOwner = 0x540000, kCamera = 0x541000;
  st32(guest_data::CameraOwnerPtr, kOwner);
  st32(kOwner + 1208, kCamera);
  auto& heading = fake(guest_addr::Camera_ViewHeading, "Heading").does([](GuestContext& g, const FakeCall&) { g.fpush(1.0); });
  // Bearing 0.75 less yaw 0.5 is 0.25, and heading 1 less 0.25 is the 0.75 used below.
  stf32(kNpc + 1040, 0.75f);
  st32(kObj + 1020, 6);
  call_this(NpcCompanionDisplay_PlaceView, kObj);
  EXPECT_EQ(heading.call(0).ecx, kCamera);
  EXPECT_FLOAT_EQ(ldf32(kView + 1276), -2.0f * std::sin(0.75f));
  EXPECT_FLOAT_EQ(ldf32(kView + 1284), -2.0f * std::cos(0.75f));
  // Follow without camera-relative: A = yaw - (bearing - yaw) = 0.25.
  st32(kObj + 1020, 2);
  call_this(NpcCompanionDisplay_PlaceView, kObj);
  EXPECT_FLOAT_EQ(ldf32(kView + 1276), -2.0f * std::sin(0.25f));
}

// A failed query leaves the default two units up; a successful one replaces all four components, w
// included. The return value 4 is the single argument popped from the stack.
TEST_F(CompanionTest, MarkerPoint) {
  auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(0);
  constexpr uint32_t kOut = 0x550000;
  EXPECT_EQ(call_this(NpcCompanionDisplay_GetMarkerPoint, kObj, kOut), 4);
  EXPECT_EQ(c.g_eax, kOut);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{0.0f, 2.0f, 0.0f, 0.0f}));
  EXPECT_EQ(query.call(0).args[2], 4u);
  query.returns(1).does([](GuestContext&, const FakeCall& k) {
    stf32(k.args[1], 1.0f);
    stf32(k.args[1] + 4, 5.0f);
    stf32(k.args[1] + 8, 2.0f);
    stf32(k.args[1] + 12, 1.0f);
  });
  call_this(NpcCompanionDisplay_GetMarkerPoint, kObj, kOut);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{1.0f, 5.0f, 2.0f, 1.0f}));
}

// Spawns twice: first with a factory that fails, giving 0 and no set-up, then with one that
// returns the object, giving its serial ID 0x321.
TEST_F(CompanionTest, SpawnAndSetup) {
  std::vector<float> p, r;
  auto& create = fake(guest_addr::ObjectFactory_Create, "Create").pops(20).returns(0).does(
      [&](GuestContext&, const FakeCall& k) {
        // Read during the call, because both arguments point to temporary stack copies.
        p = floats_at(k.args[2], 4);
        r = floats_at(k.args[3], 4);
      });
  put_floats(kNpcScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
  put_floats(kNpcScene + 216, {0.0f, 0.5f, 0.0f, 0.0f});
  call_std(NpcCompanionDisplay_Spawn, kNpc, 0x01000001u, 0x04000002u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(std::vector<uint32_t>(create.call(0).args, create.call(0).args + 2),
            (std::vector<uint32_t>{0x41000153u, 0x42000001u}));
  EXPECT_EQ(create.call(0).args[4], 0u);
  EXPECT_EQ(p, (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
  EXPECT_EQ(r, (std::vector<float>{0.0f, 0.5f, 0.0f, 0.0f}));
  create.returns(kObj);
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20);
  fake(guest_addr::RenderTextureView_CreateSurface, "Picture");
  auto& bind = fake(guest_addr::RenderTextureView_AttachToObject, "Bind").pops(12);
  // The lookup finds nothing, so the distance remains at its default of 4 even though the NPC's ID
  // has been stored.
  fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(0);
  call_std(NpcCompanionDisplay_Spawn, kNpc, 0x01000001u, 0x04000002u);
  EXPECT_EQ(c.g_eax, 0x321u);
  EXPECT_EQ(std::vector<uint32_t>(attach.call(0).args, attach.call(0).args + 5),
            (std::vector<uint32_t>{0x04000002u, 0x01000001u, 0, 0, 0}));
  EXPECT_EQ(bind.call(0).ecx, kView);
  EXPECT_EQ(std::vector<uint32_t>(bind.call(0).args, bind.call(0).args + 3), (std::vector<uint32_t>{kScene, 0x06000094u, kNpc}));
  EXPECT_EQ(ld32(kObj + 2328), 0x123u);
  EXPECT_EQ(ld32(kView + 120), 0x80000000u);
  // Growing together with follow and camera-relative.
  EXPECT_EQ(ld32(kObj + 1020), 0x80000006u);
  EXPECT_EQ(floats_at(kScene + 232, 4), (std::vector<float>{0.05f, 0.05f, 0.05f, 0.0f}));
  EXPECT_FLOAT_EQ(ldf32(kObj + 2332), 0.05f);
  EXPECT_EQ(show_->call(0).args[0], 1u);
  EXPECT_FLOAT_EQ(ldf32(kObj + 2324), 4.0f);
}

// No follow bit is set, so the updates change only the scale. Growth and shrinkage each end by
// clearing their bit, and hiding happens once, on the update that ends the shrinking.
TEST_F(CompanionTest, GrowShrinkAndRetiredUpdate) {
  st32(kObj + 1020, 0x80000000u);
  stf32(kObj + 2332, 0.5f);
  EXPECT_EQ(call_this(NpcCompanionDisplay_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_FLOAT_EQ(ldf32(kObj + 2332), 0.75f);
  EXPECT_EQ(floats_at(kScene + 232, 4), (std::vector<float>{0.75f, 0.75f, 0.75f, 0.0f}));
  call_this(NpcCompanionDisplay_Update, kObj);
  EXPECT_FLOAT_EQ(ldf32(kObj + 2332), 1.0f);
  EXPECT_EQ(ld32(kObj + 1020), 0u);
  st32(kObj + 1020, 0x40000000u);
  call_this(NpcCompanionDisplay_Update, kObj);
  EXPECT_FLOAT_EQ(ldf32(kObj + 2332), 0.75f);
  call_this(NpcCompanionDisplay_Update, kObj);
  EXPECT_TRUE(show_->calls().empty());
  call_this(NpcCompanionDisplay_Update, kObj);  // 0.5 - 0.25 = 0.25, not above the step
  EXPECT_EQ(show_->calls().size(), 1u);
  EXPECT_EQ(show_->call(0).args[0], 0u);
  EXPECT_FLOAT_EQ(ldf32(kObj + 2332), 0.05f);
  EXPECT_EQ(ld32(kObj + 1020), 0u);
  // Retired and growing at once: the early return wins, so the scale stays at 0.05 and EAX is -1.
  st32(kObj + 1020, 0x80000001u);
  call_this(NpcCompanionDisplay_Update, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(ldf32(kObj + 2332), 0.05f);
}

}  // namespace companion_display_test

