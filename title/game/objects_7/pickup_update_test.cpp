/*
 * Checks Pickup_Update, Pickup_FrameStep and Pickup_FinishEffect on a pickup laid out by hand in
 * guest memory. The word at object +956 is the state: the update tests follow 0 flight, 3 rest, 4
 * hop, 5 collect and 6 finish, while Pickup_FrameStep carries 1 through 2 to 3. Fakes take the
 * place of virtual slots and engine functions, record their arguments and supply distances;
 * results are then read from guest memory, EAX and the call log. Several tests update the same
 * object repeatedly, so later checks depend on the fields that earlier calls left behind.
 */
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_4.h"

namespace pickup_update_test {

// The blocks lie 0x10000 bytes apart, so field offsets such as +1061 stay inside their own block.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kVt = 0x520000;
constexpr uint32_t kItem = 0x530000;

// Holds one pickup with its scene object and vtable. It starts without a linked item, so tests
// that look at the item have to link it themselves.
class PickupUpdateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kVt);
    st32(kObj + 4, kScene);
    // The update loads its float constants from guest memory, so the expected numbers depend on
    // these values. For example, 0.05 is the fall per flight update and 0.125 the step added at
    // scene +220.
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatTen, 10.0f);
    stf32(guest_data::FloatTenth, 0.1f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatThree, 3.0f);
    stf32(guest_data::Float_2FCE70, 0.05f);
    stf32(guest_data::Float_308C0C, 100.0f);
    stf32(guest_data::Float_311A60, 2.0f);
    stf32(guest_data::Float_2FCE58, 0.5f);
    stf32(guest_data::Float_311A5C, 0.25f);
    stf32(guest_data::Float_2F0AA4, 0.5f);
    stf32(guest_data::Float_311A64, 0.125f);
    const uint32_t base = guest_addr::Pickup_Update;
    // Indexed by state 0 to 6, with states 1 and 2 sharing a target. The table has to be filled
    // before the first update, which dispatches through it.
    const uint32_t cases[7] = {base + 0xD6, base + 0x16A, base + 0x16A, base + 0x1BB, base + 0x331, base + 0x483, base + 0x4A3};
    for (uint32_t i = 0; i < 7; ++i) st32(guest_data::Pickup_Update_JumpTable + 4 * i, cases[i]);
    // The test in slot 121 passes by default; a case that needs a refusal overrides the result
    // with 0.
    test_ = &fake(0x600000, "Test").returns(1);
    effect_ = &fake(0x601000, "Effect");
    finish_ = &fake(0x602000, "Finish");
    fake(0x603000, "Slot125");
    fake(0x604000, "Slot40");
    st32(kVt + 4 * 121, 0x600000);
    st32(kVt + 4 * 122, 0x601000);
    st32(kVt + 4 * 124, 0x602000);
    st32(kVt + 4 * 125, 0x603000);
    st32(kVt + 4 * 40, 0x604000);
    // The argument is just a guest address, so the four floats are copied during the call, before
    // later code can reuse that memory. ECX is kept to tell which object was scaled.
    scale_ = &fake(guest_addr::SceneObject_SetScale, "SetScale").pops(4).does([this](GuestContext&, const FakeCall& k) {
      scaled_ = floats_at(k.args[0], 4);
      scaled_who_ = k.ecx;
    });
  }
  FakeGuestFunction *test_ = nullptr, *effect_ = nullptr, *finish_ = nullptr, *scale_ = nullptr;
  std::vector<float> scaled_;
  uint32_t scaled_who_ = 0;
};

// A nonzero byte at +1060 ends the update before it makes a call, with EAX = -1 instead of the 2
// of a completed update.
TEST_F(PickupUpdateTest, DisabledDoesNothing) {
  st8(kObj + 1060, 1);
  st32(kObj + 952, 0x1000);
  EXPECT_EQ(call_this(Pickup_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(PickupUpdateTest, FadeWhileNotCollectable) {
  // The link points 4 bytes into the item, so the code has to subtract 4 before it uses item
  // offsets such as +88.
  st32(kScene + 316, kItem + 4);
  st32(kObj + 956, 3);
  test_->returns(0);
  auto& dist = fake(guest_addr::DistanceFromActiveCharacter, "Distance").does([](GuestContext& g, const FakeCall&) {
    g.fpush(4.0);
  });
  call_this(Pickup_Update, kObj);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(dist.call(0).args[0], kScene + 200);
  EXPECT_EQ(ld8(kObj + 1061), 1u);
  EXPECT_EQ(ld8(kItem + 100) & 2u, 2u);
  // The distance of 4.0 gives 4.0 / 10 = 0.4 as the fade, and the three floats in front of it are
  // set to 1.
  EXPECT_FLOAT_EQ(ldf32(kItem + 88), 0.4f);
  EXPECT_EQ(floats_at(kItem + 76, 3), (std::vector<float>{1.0f, 1.0f, 1.0f}));
  // Far away: the fade stays as it was.
  dist.does([](GuestContext& g, const FakeCall&) { g.fpush(40.0); });
  call_this(Pickup_Update, kObj);
  EXPECT_FLOAT_EQ(ldf32(kItem + 88), 0.4f);
  // The test passes: the fade is removed.
  test_->returns(1);
  call_this(Pickup_Update, kObj);
  EXPECT_EQ(ld8(kObj + 1061), 0u);
  EXPECT_EQ(ld8(kItem + 100) & 2u, 0u);
  EXPECT_FLOAT_EQ(ldf32(kItem + 88), 1.0f);
  // The test is asked only in states 0 and 3.
  size_t asked = test_->calls().size();
  st32(kObj + 956, 1);
  call_this(Pickup_Update, kObj);
  EXPECT_EQ(test_->calls().size(), asked);
}

TEST_F(PickupUpdateTest, FlightMovesGrowsAndLands) {
  // The fake writes 0.5 at once, so the expected scale does not depend on the easing formula.
  auto& ease = fake(guest_addr::EaseFloatTowards, "Ease").does([](GuestContext&, const FakeCall& k) {
    stf32(k.args[0], 0.5f);
  });
  std::vector<float> moved;
  auto& translate = fake(guest_addr::SceneObject_Translate, "Translate").pops(4).does(
      [&](GuestContext&, const FakeCall& k) { moved = floats_at(k.args[0], 4); });
  put_floats(kObj + 1020, {1.0f, 2.0f, 3.0f, 0.0f});
  stf32(kObj + 1036, 1.5f);
  st32(kObj + 956, 0);
  call_this(Pickup_Update, kObj);
  EXPECT_EQ(ease.call(0).args[0], kObj + 1040);
  EXPECT_EQ(ease.call(0).args[1], bits(1.0f));
  EXPECT_EQ(ease.call(0).args[2], bits(30.0f));
  EXPECT_EQ(scaled_, (std::vector<float>{0.5f, 0.5f, 0.5f, 0.0f}));
  EXPECT_FLOAT_EQ(ldf32(kObj + 1036), 0.5f);
  // The move takes the velocity before the fall is applied: y goes out as 2.0 and is then lowered
  // by 0.05 to 1.95. The countdown at +1036 loses 1 in the same update, from 1.5 to 0.5.
  EXPECT_EQ(moved, (std::vector<float>{1.0f, 2.0f, 3.0f, 0.0f}));
  EXPECT_FLOAT_EQ(ldf32(kObj + 1024), 1.95f);
  EXPECT_EQ(ld8(kObj + 604) & 4u, 4u);
  call_this(Pickup_Update, kObj);
  // With the countdown used up, the update still scales but no longer translates, and sets state
  // 3. That is why three updates give three scale calls and two moves.
  stf32(kObj + 1036, 0.0f);
  call_this(Pickup_Update, kObj);
  EXPECT_EQ(ld32(kObj + 956), 3u);
  EXPECT_EQ(translate.calls().size(), 2u);
  EXPECT_EQ(scale_->calls().size(), 3u);
}

TEST_F(PickupUpdateTest, RestCullAndAttractionStart) {
  st32(kObj + 956, 3);
  st32(kObj + 952, 0x2000);
  constexpr uint32_t kCamera = 0x540000;
  auto& cam = fake(guest_addr::CameraOwner_GetCurrentCamera, "Camera").returns(0);
  fake(guest_addr::Camera_GetVector644, "CameraPoint").pops(4);
  // The fakes read these two by reference, so changing them later changes the distances without
  // installing new fakes.
  double d3 = 150.0, dxz = 4.0;
  fake(guest_addr::Distance3D, "Distance3D").does([&](GuestContext& g, const FakeCall&) { g.fpush(d3); });
  fake(guest_addr::DistanceXZ, "DistanceXZ").does([&](GuestContext& g, const FakeCall&) { g.fpush(dxz); });
  call_this(Pickup_Update, kObj);
  EXPECT_EQ(c.g_eax, 2u);  // no camera: no cull
  // With a camera present, 150 exceeds the limit of 100 from the set-up: the update ends right
  // after the distance call, with EAX = -1.
  cam.returns(kCamera);
  clear_calls();
  call_this(Pickup_Update, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log().back(), "Distance3D");
  // Near enough with the attraction flag: the hop starts.
  st32(kObj + 952, 0x80);
  stf32(kObj + 1044, 20.0f);
  d3 = 10.0;
  auto& remove = fake(guest_addr::GameObject_RemoveAttachment, "Remove");
  fake(guest_addr::RecordPool_GetCollectPoint, "CollectPoint").pops(4);
  // The expected lifts fit the root of twice a height, where the height is half the distance held
  // between 0.1 and 3. Distance 4 gives height 2 and root of 4; 10 is cut from 5 to 3, root of 6;
  // 0.1 is raised from 0.05 to 0.1, root of 0.2.
  struct Case {
    double dxz;
    float lift;
  };
  for (const Case& k : {Case{4.0, std::sqrt(4.0f)}, Case{10.0, std::sqrt(6.0f)}, Case{0.1, std::sqrt(0.2f)}}) {
    // Starting a hop leaves the object in state 4, so each case has to put it back to rest first.
    st32(kObj + 956, 3);
    dxz = k.dxz;
    call_this(Pickup_Update, kObj);
    EXPECT_EQ(ld32(kObj + 956), 4u);
    EXPECT_FLOAT_EQ(ldf32(kObj + 1052), k.lift);
    EXPECT_FLOAT_EQ(ldf32(kObj + 1056), 0.0f);
  }
  EXPECT_EQ(remove.calls().size(), 3u);
  // Without the flag, or with a failing test, no attraction.
  st32(kObj + 956, 3);
  st32(kObj + 952, 0);
  call_this(Pickup_Update, kObj);
  EXPECT_EQ(ld32(kObj + 956), 3u);
}

TEST_F(PickupUpdateTest, AttractionHopArrivesAndShrinks) {
  st32(kObj + 956, 4);
  st32(kScene + 316, kItem + 4);
  put_floats(kScene + 200, {0.0f, 1.0f, 0.0f, 1.0f});
  stf32(kObj + 1052, 2.0f);
  stf32(kObj + 1056, 0.0f);
  stf32(guest_data::RecordPool + 9652, 4.0f);
  stf32(guest_data::RecordPool + 9620, 0.5f);
  stf32(guest_data::RecordPool + 9624, 8.0f);
  fake(guest_addr::RecordPool_GetCollectPoint, "CollectPoint").pops(4);
  double remaining = 4.0;
  std::vector<uint32_t> step_args;
  fake(guest_addr::StepVectorTowards, "Step").does([&](GuestContext& g, const FakeCall& k) {
    step_args = std::vector<uint32_t>(k.args + 2, k.args + 4);
    g.fpush(remaining);
  });
  std::vector<float> placed;
  fake(guest_addr::SceneObject_SetPosition, "SetPosition").pops(4).does([&](GuestContext&, const FakeCall& k) {
    placed = floats_at(k.args[0], 4);
  });
  call_this(Pickup_Update, kObj);
  EXPECT_EQ(placed, (std::vector<float>{0.0f, 2.0f, 0.0f, 1.0f}));  // y + 0.5 x 2
  // The lift drops by 0.25 after it has moved the object, while the approach speed at +1056 rises
  // from 0 to 2.0. The raised speed is already the one handed to the step below.
  EXPECT_FLOAT_EQ(ldf32(kObj + 1052), 1.75f);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1056), 2.0f);
  EXPECT_EQ(step_args, (std::vector<uint32_t>{bits(2.0f), 2}));
  // The item shrinks, not the pickup's scene object: 4.0 remaining over the 8.0 at RecordPool +
  // 9624 gives 0.5.
  EXPECT_EQ(scaled_who_, kItem);
  EXPECT_EQ(scaled_, (std::vector<float>{0.5f, 0.5f, 0.5f, 0.0f}));
  EXPECT_EQ(ld8(kItem + 124) & 2u, 2u);
  EXPECT_EQ(ld32(kObj + 956), 4u);
  // A remaining distance of 0.5, no more than the value at RecordPool + 9620, moves on to state 5
  // and skips the scaling, so the scale count stays at 1.
  remaining = 0.5;
  call_this(Pickup_Update, kObj);
  EXPECT_EQ(ld32(kObj + 956), 5u);
  EXPECT_EQ(scale_->calls().size(), 1u);
}

// The shrink scale s = r / shrink is tested against its floor unrounded: r = 0.3 (a double from the
// step) over 1.0 lies below the floor 0.3f, so at 0x037F the scale is the 0.1 floor value; at
// 0x007F s rounds to 0.3f, which is not below, and is the scale.
TEST_F(PickupUpdateTest, ShrinkScaleIsTestedBeforeItIsRounded) {
  // The x87 control word sets the precision of the division: 0x037F keeps a 64-bit significand,
  // 0x007F rounds to 24 bits. As a double 0.3 is slightly less than 0.3f, so only the wide mode
  // sees it below the floor.
  const struct {
    uint16_t cw;
    float scale;
  } cases[] = {{0x037F, 0.1f}, {0x007F, 0.3f}};
  st32(kScene + 316, kItem + 4);
  // This moves the compared floor but not the value used below it, which stays 0.1. The two
  // outcomes can therefore be told apart.
  stf32(guest_data::FloatTenth, 0.3f);
  // Kept well under the step result of 0.3, so that the hop does not count as arrived and the
  // scaling is reached.
  stf32(guest_data::RecordPool + 9620, 0.01f);
  stf32(guest_data::RecordPool + 9624, 1.0f);
  fake(guest_addr::RecordPool_GetCollectPoint, "CollectPoint").pops(4);
  fake(guest_addr::StepVectorTowards, "Step").returns_st0(0.3);
  fake(guest_addr::SceneObject_SetPosition, "SetPosition").pops(4);
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    st32(kObj + 956, 4);
    call_this(Pickup_Update, kObj);
    EXPECT_EQ(scaled_who_, kItem) << std::hex << k.cw;
    EXPECT_EQ(scaled_, (std::vector<float>{k.scale, k.scale, k.scale, 0.0f})) << std::hex << k.cw;
  }
}

// State 5 runs the effect once and passes to state 6. State 6 calls the finish slot on each update
// and returns early, so the value at scene +220 rises from 1.0 to 1.125 just once.
TEST_F(PickupUpdateTest, CollectFinishAndSpin) {
  auto& remove = fake(guest_addr::GameObject_RemoveAttachment, "Remove");
  st32(kObj + 956, 5);
  st32(kObj + 952, 0x1000);
  stf32(kScene + 220, 1.0f);
  call_this(Pickup_Update, kObj);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(effect_->calls().size(), 1u);
  EXPECT_EQ(remove.calls().size(), 1u);
  EXPECT_EQ(ld32(kObj + 956), 6u);
  EXPECT_FLOAT_EQ(ldf32(kScene + 220), 1.125f);
  clear_calls();
  call_this(Pickup_Update, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Finish"}));
  // The finish adds bit 0x4000 and keeps the 0x1000 that was there.
  EXPECT_EQ(ld32(kObj + 952), 0x5000u);
  EXPECT_FLOAT_EQ(ldf32(kScene + 220), 1.125f);
  call_this(Pickup_Update, kObj);
  EXPECT_EQ(finish_->calls().size(), 2u);
  // A state above the table: only the end of the update.
  st32(kObj + 956, 9);
  clear_calls();
  call_this(Pickup_Update, kObj);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Slot125", "Slot40"}));
}

// The word at +588 drives the two transitions and is cleared once handled, so one value cannot
// trigger twice; with 0 the state stays at 2. The result in EAX is also stored at +944.
TEST_F(PickupUpdateTest, FrameStepAppearStates) {
  auto& invoke = fake(guest_addr::GameObject_InvokeFirstAttachment, "Invoke").pops(8);
  st32(kObj + 956, 1);
  st32(kObj + 588, 0x16000004);
  EXPECT_EQ(call_this(Pickup_FrameStep, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObj + 944), 2u);
  EXPECT_EQ(invoke.call(0).args[0], 0x040001C1u);
  EXPECT_EQ(ld32(kObj + 956), 2u);
  EXPECT_EQ(ld32(kObj + 588), 0u);
  call_this(Pickup_FrameStep, kObj);
  EXPECT_EQ(ld32(kObj + 956), 2u);
  st32(kObj + 588, 0xFFFFFFFFu);
  call_this(Pickup_FrameStep, kObj);
  EXPECT_EQ(invoke.call(1).args[0], 0x040001BAu);
  EXPECT_EQ(ld32(kObj + 956), 3u);
  EXPECT_EQ(ld32(kObj + 588), 0u);
  st8(kObj + 1060, 1);
  call_this(Pickup_FrameStep, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kObj + 944), 0xFFFFFFFFu);
}

// Flag 0x1000 at +952 chooses the path: clear, the ID from slot 123 goes to the first attachment;
// set, an effect is spawned at the scene position from the item's type word and that ID.
TEST_F(PickupUpdateTest, FinishEffect) {
  fake(0x605000, "FinishId").returns(0x04000123);
  st32(kVt + 4 * 123, 0x605000);
  auto& invoke = fake(guest_addr::GameObject_InvokeFirstAttachment, "Invoke").pops(8);
  call_this(Pickup_FinishEffect, kObj);
  EXPECT_EQ(invoke.call(0).args[0], 0x04000123u);
  EXPECT_EQ(invoke.call(0).args[1], 0u);
  std::vector<uint32_t> words;
  auto& spawn = fake(guest_addr::SpawnAtPosition, "Spawn").does([&](GuestContext&, const FakeCall& k) {
    words = std::vector<uint32_t>(k.args, k.args + 6);
  });
  st32(kObj + 952, 0x1000);
  clear_calls();
  call_this(Pickup_FinishEffect, kObj);
  EXPECT_TRUE(call_log().empty());  // no model item: neither the ID nor the spawn
  st32(kScene + 316, kItem + 4);
  st32(kItem + 28, 0x01000055);
  st8(kItem + 16, 3);
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
  call_this(Pickup_FinishEffect, kObj);
  EXPECT_EQ(words, (std::vector<uint32_t>{0x01000055u, 0x04000123u, bits(1.0f), bits(2.0f), bits(3.0f), bits(1.0f)}));
  EXPECT_EQ(spawn.calls().size(), 1u);
  // The spawned effect replaces the item on screen: bit 0 of its flags is cleared and the other
  // bits stay, 3 becoming 2.
  EXPECT_EQ(ld8(kItem + 16), 2u);
}

}  // namespace pickup_update_test

