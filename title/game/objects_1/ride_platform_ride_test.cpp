/*
 * Exercises boarding and docking of the ride platform with the engine calls around them replaced
 * by fakes. The fixture builds a platform, a character, a five-point path, a camera and eight
 * possible children, each with a vtable whose slots lead to fake addresses. Tests choose the
 * flags, the area key and the mask of present children, run one step, then look at the recorded
 * arguments and the guest memory. The shared call log is used where the order of calls matters, as
 * in docking.
 */
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_8.h"

namespace ride_platform_ride_test {

constexpr uint32_t kObj = 0x530000, kVtable = 0x531000, kScene = 0x532000;
constexpr uint32_t kChar = 0x533000, kCharVtable = 0x534000, kCharScene = 0x535000;
constexpr uint32_t kF = 0x536000, kItem = 0x537000, kAsset = 0x538000;
constexpr uint32_t kArea = 0x539000;
constexpr uint32_t kCamera = 0x53A000, kCameraVtable = 0x53B000;
constexpr uint32_t kChildVtable = 0x53C000;
constexpr uint32_t kSlot44 = 0x560000, kSlot143 = 0x560100, kSlot22 = 0x560200, kSlot23 = 0x560300,
                   kCam32 = 0x560400, kCam16 = 0x560500;

// Children lie 0x1000 apart, so slot 7 ends up at 0x547000, below the fake code addresses.
uint32_t child_at(uint32_t slot) { return 0x540000 + 0x1000 * slot; }

// A free function, so the captureless lambda that plays Advance can call it.
void put_words_f(uint32_t at, std::vector<float> v) {
  for (size_t i = 0; i < v.size(); ++i) stf32(at + 4 * static_cast<uint32_t>(i), v[i]);
}

class RidePlatformRideTest : public GuestTest {
 protected:
  // Platform scene and carry position start at the same point, and the character stands one unit
  // away on x, y and z, so a carry shows up as the platform's displacement added to (11, 2, 21,
  // 1).
  void SetUp() override {
    GuestTest::SetUp();
    table(kVtable, {{44, kSlot44}});
    table(kCharVtable, {{143, kSlot143}});
    table(kCameraVtable, {{16, kCam16}, {32, kCam32}});
    table(kChildVtable, {{22, kSlot22}, {23, kSlot23}});
    st32(kObj, kVtable);
    st32(kObj + 4, kScene);
    st32(kObj + 8, 0x4444);
    st32(kObj + 1196, kF);
    st32(kChar, kCharVtable);
    st32(kChar + 4, kCharScene);
    st32(guest_data::ActiveCharacter, kChar);
    st32(kF + 4, kItem);
    st32(kItem + 8, kAsset);
    st32(kAsset + 72, 5);
    st32(kCamera, kCameraVtable);
    stf32(guest_data::RaisedPointHeight, 2.0f);
    stf32(guest_data::GameClock, 8.0f);
    put_floats(kScene + 200, {10.0f, 1.0f, 20.0f, 0.0f});
    put_floats(kCharScene + 200, {11.0f, 2.0f, 21.0f, 1.0f});
    put_floats(kCharScene + 216, {0.1f, 0.2f, 0.3f, 0.0f});
    put_floats(kObj + 1024, {10.0f, 1.0f, 20.0f, 0.0f});
    in_ = &fake(guest_addr::Object_IsInLinkList, "In").pops(4).returns(1);
    create_ = &fake(guest_addr::CreateLinkedObject41000176, "Create").returns(0x99);
    show_ = &fake(guest_addr::CallObjectSlot480ById, "Show");
    move_ = &fake(guest_addr::SetObjectPositionById, "MoveMarker");
    press_ = &fake(guest_addr::Input_TakeNewlyPressed, "Press").returns(0);
    notify_ = &fake(guest_addr::ListenerRegistry_NotifyMaskBits, "Notify").pops(12);
    engage_ = &fake(guest_addr::Character_SetModelLockAndNotify, "Engage").pops(4).returns(1);
    release_ = &fake(guest_addr::Character_ClearModelLock, "Release").returns(1);
    area_ = &fake(guest_addr::FindSmallObjectAtCharacter, "Area").returns(kArea);
    // Bit n of children_ decides whether slot n has a child. The mask is read at the time of the
    // call, so tests can set it after SetUp.
    child_ = &fake(guest_addr::RegisteredObject_GetResourceChild, "Child").pops(4).does(
        [this](GuestContext& g, const FakeCall& k) { g.g_eax = children_ & (1u << k.args[0]) ? child_at(k.args[0]) : 0; });
    fake(guest_addr::CameraOwner_GetCurrentCamera, "Cam").returns(kCamera);
    // Pops 32 bytes, for the eight words of position and rotation.
    carry_ = &fake(kSlot143, "Carry").pops(32);
    request_ = &fake(kSlot44, "Request").pops(4);
    for (uint32_t i = 0; i < 8; ++i) st32(child_at(i), kChildVtable);
  }
  void table(uint32_t vt, std::vector<std::pair<uint32_t, uint32_t>> slots) {
    for (auto [n, a] : slots) st32(vt + 4 * n, a);
  }
  CallRecord<std::string> since(size_t mark) { return call_log().from(mark); }
  // Turns four recorded argument words back into floats. Position starts at argument 0 and
  // rotation at 4.
  std::vector<float> carried(size_t i, int from) {
    std::vector<float> v;
    for (int j = 0; j < 4; ++j) {
      uint32_t w = carry_->calls()[i].args[from + j];
      float f;
      std::memcpy(&f, &w, 4);
      v.push_back(f);
    }
    return v;
  }
  uint32_t children_ = 0;
  FakeGuestFunction *in_, *create_, *show_, *move_, *press_, *notify_, *engage_, *release_, *area_,
      *child_, *carry_, *request_;
};

// The platform's height of 1 plus the raise of 2 gives 3. It appears as argument 2, since the id
// comes first and x second.
TEST_F(RidePlatformRideTest, MarkerIsCreatedOnceShownAndPlacedAboveThePlatform) {
  st32(kObj + 1252, 1);
  st32(kObj + 1248, 0x800);
  // All bits set is the "no marker yet" value; the first update must replace it with the created
  // id 0x99.
  st32(kObj + 1296, 0xFFFFFFFFu);
  EXPECT_EQ(call_this(RidePlatform_UpdateBoarding, kObj), 0);
  ASSERT_EQ(create_->calls().size(), 1u);
  EXPECT_EQ(create_->calls()[0].args[0], 0x4444u);
  EXPECT_EQ(create_->calls()[0].args[2], bits(3.0f));
  EXPECT_EQ(ld32(kObj + 1296), 0x99u);
  EXPECT_EQ(show_->calls()[0].args[0], 0x99u);
  EXPECT_EQ(show_->calls()[0].args[1], 1u);
  EXPECT_EQ(move_->calls()[0].args[2], bits(3.0f));
  call_this(RidePlatform_UpdateBoarding, kObj);
  EXPECT_EQ(create_->calls().size(), 1u);
  // Off the platform: hidden, and the press latch is left alone.
  EXPECT_EQ(press_->calls().size(), 2u);
  // With the rider gone the marker gets a hide call and the press count stays at 2, because the
  // step returns before it asks for input.
  in_->returns(0);
  call_this(RidePlatform_UpdateBoarding, kObj);
  EXPECT_EQ(show_->calls().back().args[1], 0u);
  EXPECT_EQ(press_->calls().size(), 2u);
}

// Follows a whole start: ready flag, message, lock, request, follower placed at point 0 with limit
// 1, and the carry. The Advance fake supplies the new point, from which the displacement results.
TEST_F(RidePlatformRideTest, PressStartsTheRideForwardsFromTheFirstPoint) {
  auto& set = fake(guest_addr::PathFollower_SetPoint, "Set").pops(4);
  auto& dir = fake(guest_addr::PathFollower_SetDirectionByLimit, "Dir").pops(4);
  auto& adv = fake(guest_addr::PathFollower_Advance, "Adv").pops(8).does(
      [](GuestContext&, const FakeCall&) { put_words_f(kF + 8, {12.0f, 1.5f, 20.0f, 0.0f}); });
  auto& pos = fake(guest_addr::SceneObject_SetPosition, "Pos").pops(4);
  st32(kObj + 1252, 1);
  st32(kObj + 1248, 0x800);
  st32(kObj + 1296, 0x99);
  st32(kArea + 220, 0x0100005B);
  press_->returns(0x1000);
  EXPECT_EQ(call_this(RidePlatform_UpdateBoarding, kObj), 0);
  EXPECT_EQ(press_->calls()[0].args[0], 0x1000u);
  EXPECT_EQ(press_->calls()[0].args[1], 1u);
  EXPECT_EQ(ld32(kObj + 1252), 0u);
  EXPECT_EQ(notify_->calls()[0].args[1], 1u);
  EXPECT_EQ(engage_->calls()[0].ecx, kChar);
  EXPECT_EQ(engage_->calls()[0].args[0], kObj);
  EXPECT_EQ(request_->calls()[0].args[0], 0x020001D4u);
  EXPECT_EQ(area_->calls()[0].args[0], 0u);
  EXPECT_EQ(set.calls()[0].args[0], 0u);
  EXPECT_EQ(dir.calls()[0].args[0], 1u);
  EXPECT_EQ(adv.calls()[0].args[0], bits(0.1f));
  EXPECT_EQ(adv.calls()[0].args[1], 0u);
  EXPECT_EQ(pos.calls()[0].args[0], kObj + 1024);
  EXPECT_EQ(floats_at(kObj + 1024, 4), (std::vector<float>{12.0f, 1.5f, 20.0f, 0.0f}));
  // The character moves by the platform's displacement (2, 0.5, 0, 0) and keeps its rotation.
  ASSERT_EQ(carry_->calls().size(), 1u);
  EXPECT_EQ(carried(0, 0), (std::vector<float>{13.0f, 2.5f, 21.0f, 1.0f}));
  EXPECT_EQ(carried(0, 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.0f}));
  // The snapshot must hold the new platform position, not the one before the start.
  EXPECT_EQ(floats_at(kObj + 704, 4), (std::vector<float>{12.0f, 1.5f, 20.0f, 0.0f}));
}

// The path has 5 points, so the backward area selects index 4 with limit 0.
TEST_F(RidePlatformRideTest, BackwardAreaStartsAtTheLastPointAndOtherAreasDoNotMove) {
  auto& set = fake(guest_addr::PathFollower_SetPoint, "Set").pops(4);
  auto& dir = fake(guest_addr::PathFollower_SetDirectionByLimit, "Dir").pops(4);
  fake(guest_addr::PathFollower_Advance, "Adv").pops(8);
  fake(guest_addr::SceneObject_SetPosition, "Pos").pops(4);
  st32(kObj + 1248, 0x800);
  press_->returns(1);
  st32(kArea + 220, 0x0100003B);
  st32(kObj + 1252, 1);
  call_this(RidePlatform_UpdateBoarding, kObj);
  EXPECT_EQ(set.calls()[0].args[0], 4u);
  EXPECT_EQ(dir.calls()[0].args[0], 0u);
  st32(kArea + 220, 0x01000001);
  // The first start cleared the ready flag, so it is set again before the second press.
  st32(kObj + 1252, 1);
  call_this(RidePlatform_UpdateBoarding, kObj);
  EXPECT_EQ(set.calls().size(), 1u);
  ASSERT_EQ(carry_->calls().size(), 2u);
  // With an unrelated area the follower is not touched, and the character receives its own
  // position back, a carry with zero displacement.
  EXPECT_EQ(carried(1, 0), (std::vector<float>{11.0f, 2.0f, 21.0f, 1.0f}));
}

// Child 1 has the dock kind at 196 and child 3 the camera kind at 192 with the start flag 0x1000,
// so each must trigger its own reaction and no other.
TEST_F(RidePlatformRideTest, StartUpdatesChildrenAndTakesTheCamera) {
  fake(guest_addr::PathFollower_SetPoint, "Set").pops(4);
  auto& update = fake(guest_addr::SmallClass_Update135BC0, "Upd");
  auto& s22 = fake(kSlot22, "S22");
  auto& c32 = fake(kCam32, "C32").pops(8);
  auto& c16 = fake(kCam16, "C16");
  area_->returns(0);
  children_ = (1u << 1) | (1u << 3);
  st32(child_at(1) + 196, 0x4200001A);
  st32(child_at(3) + 192, 0x41000089);
  st32(child_at(3) + 36, 0x1000);
  st32(kCamera + 988, 7);
  st32(kCamera + 904, 1);
  st32(kObj + 1248, 0x800 | 0x2000 | 0x4000);
  st32(kObj + 1252, 1);
  press_->returns(1);
  call_this(RidePlatform_UpdateBoarding, kObj);
  ASSERT_EQ(update.calls().size(), 1u);
  EXPECT_EQ(update.calls()[0].ecx, child_at(1));
  EXPECT_EQ(s22.calls()[0].ecx, child_at(3));
  EXPECT_EQ(c32.calls()[0].args[0], kScene);
  EXPECT_EQ(c32.calls()[0].args[1], 0u);
  // The flag word was 1; the added bit 4 leaves the old bit in place.
  EXPECT_EQ(ld32(kCamera + 904), 5u);
  EXPECT_EQ(c16.calls().size(), 1u);
  EXPECT_TRUE(carry_->calls().empty());  // no area: no carry
}

// Index 4 is the last of five points, so slot 7 supplies the dock. Moving from (10, 1, 20) to (14,
// 1, 25) shifts the character by (4, 0, 5).
TEST_F(RidePlatformRideTest, DockSnapsToTheEndChildAndReleases) {
  auto& update = fake(guest_addr::SmallClass_Update135BC0, "Upd");
  auto& leave = fake(guest_addr::Object_RemoveRider, "Leave").pops(4);
  children_ = 1u << 7;
  st32(child_at(7) + 196, 0x4200001A);
  put_floats(child_at(7) + 4, {14.0f, 1.0f, 25.0f});
  st32(kF + 52, 4);
  st32(kObj + 1248, 0x1000);
  st32(kObj + 1252, 0);
  size_t mark = call_log().size();
  EXPECT_EQ(call_this(RidePlatform_Dock, kObj), 0);
  // The unlock fake returns 1, and that value has to be what Dock leaves in al.
  EXPECT_EQ(c.al(), 1u);
  // Only the last six calls are compared, because the child lookups come before them in the log.
  std::vector<std::string> tail = since(mark).last(6);
  EXPECT_EQ(tail, (std::vector<std::string>{"Upd", "Leave", "Carry", "Notify", "Request", "Release"}));
  EXPECT_EQ(floats_at(kObj + 1024, 4), (std::vector<float>{14.0f, 1.0f, 25.0f, 0.0f}));
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{14.0f, 1.0f, 25.0f, 0.0f}));
  EXPECT_EQ(carried(0, 0), (std::vector<float>{15.0f, 2.0f, 26.0f, 1.0f}));
  EXPECT_EQ(update.calls()[0].ecx, child_at(7));
  EXPECT_EQ(leave.calls()[0].args[0], kChar);
  EXPECT_EQ(floats_at(kObj + 1224, 2), (std::vector<float>{2.0f, 8.0f}));
  EXPECT_EQ(notify_->calls()[0].args[1], 2u);
  EXPECT_EQ(ld32(kObj + 1252), 1u);
  EXPECT_EQ(request_->calls()[0].args[0], 0x020001D5u);
}

// All eight children have the dock kind here, so it must be the index 2 in the middle of the path
// that prevents the snap.
TEST_F(RidePlatformRideTest, DockAtAMiddlePointOnlyReleases) {
  children_ = 0xFF;
  for (uint32_t i = 0; i < 8; ++i) st32(child_at(i) + 196, 0x4200001A);
  st32(kF + 52, 2);
  st32(kObj + 1248, 0x800);
  call_this(RidePlatform_Dock, kObj);
  EXPECT_TRUE(carry_->calls().empty());
  EXPECT_EQ(ld32(kObj + 1252), 1u);
  EXPECT_EQ(release_->calls().size(), 1u);
  // Point 0 with a dock child of the wrong kind in slot 6: no snap either.
  st32(kF + 52, 0);
  st32(child_at(6) + 196, 0x42000001);
  call_this(RidePlatform_Dock, kObj);
  EXPECT_TRUE(carry_->calls().empty());
  // Neither start flag: nothing at all.
  st32(kObj + 1248, 0x4000);
  size_t mark = call_log().size();
  // 0x4000 alone is the camera flag and does not allow docking, so not even a child lookup may be
  // logged.
  call_this(RidePlatform_Dock, kObj);
  EXPECT_TRUE(since(mark).empty());
}

// The follower stands at a middle point, which shows that the camera goes back to the character's
// scene object even without a snap. The child's end flag is 0x2000, in contrast to 0x1000 at the
// start.
TEST_F(RidePlatformRideTest, DockHandsTheCameraBack) {
  auto& s23 = fake(kSlot23, "S23");
  auto& c32 = fake(kCam32, "C32").pops(8);
  children_ = 1u << 2;
  st32(child_at(2) + 192, 0x41000089);
  st32(child_at(2) + 36, 0x2000);
  st32(kF + 52, 2);
  st32(kObj + 1248, 0x800 | 0x4000);
  call_this(RidePlatform_Dock, kObj);
  EXPECT_EQ(c32.calls()[0].ecx, kCamera);
  EXPECT_EQ(c32.calls()[0].args[0], kCharScene);
  EXPECT_EQ(s23.calls()[0].ecx, child_at(2));
}

}  // namespace ride_platform_ride_test
