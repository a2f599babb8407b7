/*
 * Checks the rising platform's setup, update, trigger and saving, and the switching of children by
 * height, on hand-laid guest memory with recording fakes for the outside calls. The fixture builds
 * one object with its vtable, scene and placement node and gives the global rates round values, so
 * that expected heights can be worked out in the head. Tests write the object's fields directly,
 * call a routine and read back memory, recorded arguments or the slice of the call log made since
 * a mark. Update depends on what earlier calls left in the object and in the global shake
 * cooldown, so the longer tests rely on the order of their steps.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"

namespace rising_platform_test {

constexpr uint32_t kObj = 0x530000;
constexpr uint32_t kVtable = 0x531000;
constexpr uint32_t kScene = 0x532000;
constexpr uint32_t kNode = 0x533000;
constexpr uint32_t kSlot37 = 0x560000;
constexpr uint32_t kOwner = 0x534000, kCamera = 0x535000, kPads = 0x536000;

class RisingPlatformTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Slots other than 37 stay 0, so a virtual call through a wrong slot would not reach the fake.
    std::vector<uint32_t> slots(38, 0);
    slots[37] = kSlot37;
    for (size_t i = 0; i < slots.size(); ++i) st32(kVtable + 4 * static_cast<uint32_t>(i), slots[i]);
    st32(kObj, kVtable);
    st32(kObj + 4, kScene);
    st32(kObj + 16, kNode);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    // With 60 and 1 a placed delay of 0.5 becomes 30 updates, and the speed is simply the rise in
    // each update.
    stf32(guest_data::FrameRateF, 60.0f);
    stf32(guest_data::BaseOverFrameRate, 1.0f);
    st32(guest_data::PadManagerObject, kPads);
    st8(guest_data::ActivePadIndex, 2);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCamera);
    fake(kSlot37, "S37").pops(8);
    fake(guest_addr::GameObject_SnapshotTransform, "Snap");
    fake(guest_addr::Object_ClearModelSlotA, "A");
    fake(guest_addr::Object_ClearModelSlotB, "B");
    fake(guest_addr::Object_UpdateMotionRecordLoad, "Scale");
    fake(guest_addr::TimedObject_MoveAndCarry, "Carry");
    // Empty slots are the default, so the tests that are not about children do not need to build
    // one.
    child_ = &fake(guest_addr::RegisteredObject_GetResourceChild, "Child").pops(4).returns(0);
    rumble_ = &fake(guest_addr::PadManager_RequestRumble, "Rumble").pops(12);
    shake_ = &fake(guest_addr::Camera_StartTimedEffect, "Shake").pops(16);
    flag_ = &fake(guest_addr::SetProgressFlag, "Flag").pops(4);
  }
  std::vector<std::string> since(size_t mark) {
    return std::vector<std::string>(call_log().begin() + mark, call_log().end());
  }
  void update() { call_this(RisingPlatform_Update, kObj); }
  // The values met in these tests are 0 for idle, 1 for waiting, 2 for rising and 3 for finished.
  uint32_t state() { return ld32(kObj + 1176); }
  // The height at 1100 is also the y of the offset vector at 1096, which the test of the children
  // writes as a whole.
  float height() { return ldf32(kObj + 1100); }
  FakeGuestFunction *child_, *rumble_, *shake_, *flag_;
};

TEST_F(RisingPlatformTest, SetupTakesThePlacementAndRaisesTheSceneByTheHeight) {
  fake(guest_addr::CreateModelForObject, "Model").pops(4);
  put_floats(kNode + 52, {-100.0f, 2.0f, 0.5f, 50.0f});
  st32(kNode + 84, 0x44000021u);
  stf32(kScene + 204, 10.0f);
  // A clear saved bit selects the fresh start, where the target is copied from the placed height.
  st32(kObj + 1188, 0);
  EXPECT_EQ(call_this(RisingPlatform_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(height(), -100.0f);
  EXPECT_EQ(ldf32(kObj + 1184), 2.0f);
  EXPECT_EQ(ldf32(kObj + 1180), 30.0f);
  EXPECT_EQ(ldf32(kObj + 1196), 50.0f);
  EXPECT_EQ(ld32(kObj + 1200), 0x44000021u);
  EXPECT_EQ(ldf32(kObj + 1192), -100.0f);
  EXPECT_EQ(state(), 0u);
  EXPECT_EQ(ldf32(kScene + 204), -90.0f);
  EXPECT_TRUE(flag_->calls().empty());
}

TEST_F(RisingPlatformTest, SetupAfterLoadingAFinishedPlatform) {
  fake(guest_addr::CreateModelForObject, "Model").pops(4);
  put_floats(kNode + 52, {-100.0f, 2.0f, 0.5f, 50.0f});
  st32(kNode + 84, 0x44000021u);
  stf32(kScene + 204, 10.0f);
  // With the saved bit set, the saved target 0 wins over the placed height of -100, so the scene's
  // y stays at 10. The state still starts as idle and not as finished.
  st32(kObj + 1188, 1);
  stf32(kObj + 1192, 0.0f);
  call_this(RisingPlatform_Setup, kObj);
  EXPECT_EQ(height(), 0.0f);
  EXPECT_EQ(ldf32(kScene + 204), 10.0f);
  ASSERT_EQ(flag_->calls().size(), 1u);
  EXPECT_EQ(flag_->calls()[0].ecx, guest_data::ProgressFlags);
  EXPECT_EQ(flag_->calls()[0].args[0], 0x44000021u);
  EXPECT_EQ(state(), 0u);
}

TEST_F(RisingPlatformTest, SetupWithoutSceneOnlyResetsStepAndFlag) {
  st32(kObj + 4, 0);
  // Rising is set beforehand so that the last check can show that setup left the state alone.
  st32(kObj + 1176, 2);
  size_t mark = call_log().size();
  EXPECT_EQ(call_this(RisingPlatform_Setup, kObj), 0);
  EXPECT_TRUE(since(mark).empty());
  EXPECT_EQ(ld32(kObj + 1196), 0u);
  EXPECT_EQ(ld32(kObj + 1200), 0x44000000u);
  EXPECT_EQ(state(), 2u);
}

TEST_F(RisingPlatformTest, TriggerRaisesTheTargetOrSendsItToZero) {
  stf32(kObj + 1196, 50.0f);
  stf32(kObj + 1192, -100.0f);
  EXPECT_EQ(call_this(RisingPlatform_Trigger, kObj, 0u, 0u), 8);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ldf32(kObj + 1192), -50.0f);
  EXPECT_EQ(ld32(kObj + 1188) & 1, 1u);
  EXPECT_EQ(state(), 1u);
  // A step of 0 sends the target to 0 wherever it stood, here from -50, and a platform that is
  // already rising goes back to waiting.
  stf32(kObj + 1196, 0.0f);
  st32(kObj + 1176, 2);
  call_this(RisingPlatform_Trigger, kObj, 0u, 0u);
  EXPECT_EQ(ld32(kObj + 1192), 0u);
  EXPECT_EQ(state(), 1u);
}

// Step 50 from height -100, speed 30 per frame step: the first trigger rises to -50 and idles,
// the second finishes at 0 with the progress flag.
TEST_F(RisingPlatformTest, StagesRiseToTheirTargets) {
  stf32(kObj + 1100, -100.0f);
  stf32(kObj + 1184, 30.0f);
  stf32(kObj + 1196, 50.0f);
  stf32(kObj + 1192, -100.0f);
  st32(kObj + 1200, 0x44000021u);
  stf32(kObj + 1180, 1.0f);
  call_this(RisingPlatform_Trigger, kObj, 0u, 0u);
  update();  // delay 1 -> 0
  EXPECT_EQ(state(), 1u);
  EXPECT_EQ(ldf32(kObj + 1180), 0.0f);
  EXPECT_TRUE(rumble_->calls().empty());
  update();  // starts rising: -70
  EXPECT_EQ(state(), 2u);
  EXPECT_EQ(height(), -70.0f);
  update();  // -40 > -50: clamped, idle
  EXPECT_EQ(height(), -50.0f);
  EXPECT_EQ(state(), 0u);
  EXPECT_TRUE(flag_->calls().empty());
  // The target goes from -50 to 0. The first stage used up the delay and the trigger does not
  // refill it, so the next update rises at once.
  call_this(RisingPlatform_Trigger, kObj, 0u, 0u);
  EXPECT_EQ(ldf32(kObj + 1192), 0.0f);
  update();  // delay already 0: rises to -20
  update();  // 10 > 0: finished
  EXPECT_EQ(height(), 0.0f);
  EXPECT_EQ(state(), 3u);
  ASSERT_EQ(flag_->calls().size(), 1u);
  EXPECT_EQ(flag_->calls()[0].args[0], 0x44000021u);
  // The first recorded rumble belongs to the update that began the rise; the waiting update before
  // it made none.
  const FakeCall& r = rumble_->calls()[0];
  EXPECT_EQ(r.ecx, kPads);
  EXPECT_EQ(r.args[0] & 0xFF, 2u);
  EXPECT_EQ(r.args[1], 76u);
  EXPECT_EQ(r.args[2], 2u);
}

TEST_F(RisingPlatformTest, ShakeCooldownIsSharedAndSetWithoutACameraOwner) {
  st32(guest_data::RisingPlatformShakeCooldown, 0);
  st32(kObj + 1176, 2);
  // Low enough to stay in the rising state throughout: 22 updates at speed 1 end at -978, still
  // below the target of 0.
  stf32(kObj + 1100, -1000.0f);
  stf32(kObj + 1192, 0.0f);
  stf32(kObj + 1184, 1.0f);
  update();
  ASSERT_EQ(shake_->calls().size(), 1u);
  EXPECT_EQ(shake_->calls()[0].ecx, kCamera);
  // The effect's float arguments travel as 32-bit stack words, so they are compared by their bits.
  EXPECT_EQ(shake_->calls()[0].args[0], bits(0.1f));
  EXPECT_EQ(shake_->calls()[0].args[1], bits(0.05f));
  EXPECT_EQ(shake_->calls()[0].args[2], bits(25.0f));
  EXPECT_EQ(shake_->calls()[0].args[3], bits(3.1415927f));
  EXPECT_EQ(ld32(guest_data::RisingPlatformShakeCooldown), 20u);
  // Twenty updates bring the cooldown from 20 to 0 without a second shake. The next update would
  // shake again, but with the owner gone it only restarts the cooldown.
  for (int i = 0; i < 20; ++i) update();
  EXPECT_EQ(shake_->calls().size(), 1u);
  EXPECT_EQ(ld32(guest_data::RisingPlatformShakeCooldown), 0u);
  st32(guest_data::CameraOwnerPtr, 0);
  update();
  EXPECT_EQ(shake_->calls().size(), 1u);
  EXPECT_EQ(ld32(guest_data::RisingPlatformShakeCooldown), 20u);
}

TEST_F(RisingPlatformTest, ChildrenFollowTheOffsetUntilFinished) {
  constexpr uint32_t kChild = 0x537000, kChildObj = 0x538000, kChildScene = 0x539000;
  // Only slot 3 holds a child. child_ is pointed at the new fake so that the counts below are read
  // from it.
  child_ = &fake(guest_addr::RegisteredObject_GetResourceChild, "Child").pops(4).does(
      [](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0] == 3 ? kChild : 0; });
  put_floats(kChild + 4, {1.0f, 2.0f, 3.0f});
  st32(kChild + 188, kChildObj);
  st32(kChildObj + 4, kChildScene);
  // The first three floats are added to the child's 1, 2 and 3, while the fourth is taken over
  // alone, which gives 11, 22, 33 and 0.5.
  put_floats(kObj + 1096, {10.0f, 20.0f, 30.0f, 0.5f});
  st8(kChildScene + 126, 1);
  // An idle platform still places its children. A finished one does not even ask for them, so the
  // count stays at 8 after the second update.
  st32(kObj + 1176, 0);
  update();
  EXPECT_EQ(child_->calls().size(), 8u);
  EXPECT_EQ(floats_at(kChildScene + 200, 4), (std::vector<float>{11.0f, 22.0f, 33.0f, 0.5f}));
  EXPECT_EQ(ld8(kChildScene + 126), 0u);
  st32(kObj + 1176, 3);
  update();
  EXPECT_EQ(child_->calls().size(), 8u);
}

TEST_F(RisingPlatformTest, SaveMovesTheBitAndTheTarget) {
  constexpr uint32_t kStream = 0x53C000;
  fake(guest_addr::GetBitStream, "Stream").returns(kStream);
  auto& bitsf = fake(guest_addr::BitStream_SerializeBits, "Bits").pops(8);
  auto& word = fake(guest_addr::BitStream_Serialize32, "Word").pops(4);
  size_t mark = call_log().size();
  EXPECT_EQ(call_this(RisingPlatform_SerializeState, kObj), 0);
  // The stream is fetched again before the second item, and the bit goes before the target.
  EXPECT_EQ(since(mark), (std::vector<std::string>{"Stream", "Bits", "Stream", "Word"}));
  EXPECT_EQ(bitsf.calls()[0].args[0], 1u);
  EXPECT_EQ(bitsf.calls()[0].args[1], kObj + 1188);
  EXPECT_EQ(word.calls()[0].args[0], kObj + 1192);
}

TEST_F(RisingPlatformTest, ChildrenByHeightSwitchOffAtOrBelow) {
  auto& data = fake(guest_addr::RegisteredObject_GetResourceData, "Data").pops(8);
  auto& off = fake(guest_addr::RegisteredObject_Deactivate, "Off");
  auto& on = fake(guest_addr::RegisteredObject_Reactivate, "On");
  constexpr uint32_t kKindRec = 0x53A000, kOtherRec = 0x53A100;
  // The two kinds differ by one, so the check shows that the whole word has to match.
  st32(kKindRec, 0x410000DDu);
  st32(kOtherRec, 0x410000DEu);
  stf32(kScene + 204, 5.0f);
  // Slots 0..4: at, below, above (off), above (on), wrong kind.
  struct Child {
    float y;
    uint32_t rec;
    uint8_t activity;
  } children[] = {{5.0f, kKindRec, 0}, {4.0f, kKindRec, 0}, {6.0f, kKindRec, 1},
                  {6.0f, kKindRec, 0}, {1.0f, kOtherRec, 0}};
  // Each child gets its own 0x1000 block with the scene at 0x800 inside it, so an object's address
  // tells its slot: 0x542000 is slot 2.
  for (uint32_t i = 0; i < 5; ++i) {
    uint32_t obj = 0x540000 + 0x1000 * i;
    st32(obj + 4, obj + 0x800);
    stf32(obj + 0x800 + 204, children[i].y);
    st32(obj + 12, children[i].rec);
    st8(obj + 548, children[i].activity);
  }
  // Slots 5 to 7 come back empty, and the loop must still ask for all 8.
  data.does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.args[0] < 5 ? 0x540000 + 0x1000 * k.args[0] : 0;
  });
  EXPECT_EQ(call_this(Object_UpdateChildrenByHeight, kObj), 0);
  EXPECT_EQ(data.calls().size(), 8u);
  EXPECT_EQ(data.calls()[0].args[1], 0u);
  // Slots 0 and 1 go off, at and below the height of 5. Slot 4 lies lower still but is of the
  // wrong kind, and slot 3 is above and already on, so neither leads to a call.
  ASSERT_EQ(off.calls().size(), 2u);
  EXPECT_EQ(off.calls()[0].ecx, 0x540000u);
  EXPECT_EQ(off.calls()[1].ecx, 0x541000u);
  ASSERT_EQ(on.calls().size(), 1u);
  EXPECT_EQ(on.calls()[0].ecx, 0x542000u);
}

}  // namespace rising_platform_test
