/*
 * Runs the path object's guest routines against fake callees and hand-laid guest memory. A base
 * fixture supplies an object with a model, a table of placeholder functions and a small point
 * path, and a derived one adds what the per-frame step needs. The tests write fields by numeric
 * offset, call one routine, then check the bytes it popped, its answer, the arguments the fakes
 * recorded and the memory left behind. Two of them compare exact float bits under two x87
 * precision settings. Constants in guest data are given values that make the arithmetic easy to
 * follow, not necessarily those of the real program.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_interface/object_interface_test_support.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_3.h"
#include "title/symbols/engine_large_routine_driver.h"

namespace animated_path_object_test {

using namespace object_interface_support;

constexpr uint32_t kVt = 0x5F0000;
constexpr uint32_t kSlotBase = 0x5F1000;
// Gives each table slot its own address, 16 bytes apart, so a test can fake slot 40 or 41 by
// number without touching the rest.
uint32_t slot_fn(uint32_t n) { return kSlotBase + 0x10 * n; }
// Three separate blocks for the chain the path code follows: follower to item to asset.
constexpr uint32_t kFollower = 0x530000;
constexpr uint32_t kCacheItem = 0x531000;
constexpr uint32_t kAsset = 0x532000;

// Base fixture: offsets are written as plain numbers, so a changed layout constant in the code
// under test shows up as a failure instead of moving both sides together.
class AnimatedPathObjectTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object_with_model();
    // 90 entries reach well past slot 41, the highest one these tests fake.
    for (uint32_t i = 0; i < 90; ++i) st32(kVt + 4 * i, slot_fn(i));
    put_object(kObj, kVt);
    put_floats(guest_data::FloatOne, {1.0f});
    stf32(guest_data::FloatZero, 0.0f);
  }
  // A follower over an asset of n points at x = 10 i, z = 0, the current index given.
  void put_path(uint32_t n, uint32_t index) {
    // Links object, follower, item and asset. Tests whose code builds the follower itself call
    // this from the fake initialiser.
    st32(kObj + 1172, kFollower);
    st32(kFollower + 4, kCacheItem);
    st32(kCacheItem + 8, kAsset);
    st32(kAsset + 72, n);
    // The field holds a distance from itself: kAsset + 76 + (0x100 - 76) = kAsset + 0x100.
    st32(kAsset + 76, 0x100 - 76);  // points at kAsset + 0x100
    // Points are 40 bytes apart. Just the three coordinates are written, so the flag byte at +28
    // is up to the test.
    for (uint32_t i = 0; i < n; ++i) put_floats(kAsset + 0x100 + 40 * i, {10.0f * i, 1.0f, 0.0f});
    st32(kFollower + 52, index);
  }
};

TEST_F(AnimatedPathObjectTest, SetupTypePicksFromTheClassList) {
  put_words(guest_data::AnimatedPathObject_ModelTypes, {0x0100013A, 0x0100013F, 0x010000BF, 0xFFFFFFFF});
  auto& rnd = fake(guest_addr::Random_Int, "Rand").returns(7);
  // 3 is not the continue answer, so the routine must return it itself and leave slot 41 alone.
  auto& setup = fake(guest_addr::GameObjectP_Setup, "Setup").returns(3);
  EXPECT_EQ(call_this(AnimatedPathObject_SetupType, kObj), 0);
  EXPECT_EQ(c.g_eax, 3u);
  EXPECT_EQ(rnd.call(0).ecx, guest_data::GameRandomSeed);
  EXPECT_EQ(ld32(kObj + 856), 0x0100013Fu);  // 7 mod 3 = 1
  EXPECT_EQ(ld32(kObj + 952) & 3u, 3u);
  EXPECT_EQ(ld32(kObj + 944), 3u);
  // 2: continues in slot 41, whose answer is returned.
  fake(slot_fn(41), "Slot41").returns(0x41);
  // The fake stays at 2 from here on, so the empty-list run below also passes through slot 41.
  setup.returns(2);
  EXPECT_EQ(call_this(AnimatedPathObject_SetupType, kObj), 0);
  EXPECT_EQ(c.g_eax, 0x41u);
  // An empty list: -1 and no random number.
  put_words(guest_data::AnimatedPathObject_ModelTypes, {0xFFFFFFFF});
  EXPECT_EQ(call_this(AnimatedPathObject_SetupType, kObj), 0);
  EXPECT_EQ(ld32(kObj + 856), 0xFFFFFFFFu);
  // Two draws from the first two runs; the empty list adds none.
  EXPECT_EQ(rnd.calls().size(), 2u);
}

TEST_F(AnimatedPathObjectTest, SetupShapeSizesTheModelByType) {
  // Four arguments of four bytes each.
  auto& ensure = fake(guest_addr::GameObject_EnsureAttachment, "Ensure").pops(16);
  std::vector<double> draws = {0.5, 0.25};
  // The counter runs on across the cases. Each call draws twice, so 0.5 is always the size draw
  // and 0.25 the rate draw.
  size_t d = 0;
  fake(guest_addr::Random_Float, "RandF").does([&](GuestContext& g, const FakeCall&) {
    g.fpush(draws[d++ % 2]);
  });
  // The constants all differ, so reading the wrong one for a type gives a wrong size or rate.
  stf32(guest_data::RandomRateSpan, 2.0f);
  stf32(guest_data::Float_30E26C, 4.0f);
  stf32(guest_data::Float_30E270, 0.5f);
  stf32(guest_data::Float_30E278, 8.0f);
  stf32(guest_data::Float_30E27C, 16.0f);
  stf32(guest_data::Float_2F3018, 3.0f);
  stf32(guest_data::Float_2F0AF0, 5.0f);
  // The expected pairs work out to 2.0 and 1.5, 1.5 and 1.5, then 11.0 and 7.0 for a type that is
  // not in the list.
  struct Case {
    uint32_t type;
    float s, u;
  } cases[] = {{0x0100013A, 1.0f + 0.5f * 2.0f, 0.5f + 0.25f * 4.0f},
               {0x0100013F, 0.5f + 0.5f * 2.0f, 0.5f + 0.25f * 4.0f},
               {0x01000001, 3.0f + 0.5f * 16.0f, 5.0f + 0.25f * 8.0f}};
  for (const Case& k : cases) {
    st32(kObj + 856, k.type);
    // Reset to opaque values for each case, so the zeros and the flags checked below must come
    // from this call. 0x01 with the two fading bits added is 0x07.
    put_floats(kItem + 76, {1, 1, 1, 1});
    st8(kItem + 100, 0x01);
    EXPECT_EQ(call_this(AnimatedPathObject_SetupShape, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(floats_at(kScene + 232, 4), (std::vector<float>{k.s, k.s, k.s, 0.0f})) << k.type;
    EXPECT_EQ(ldf32(kItem + 248), k.u);
    EXPECT_EQ(floats_at(kItem + 76, 4), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(ld8(kItem + 100), 0x07u);
  }
  // Arguments 0 and 1 are the two zeros, so the identifiers sit at 2 and 3.
  EXPECT_EQ(ensure.call(0).args[2], 0x0200005Fu);
  EXPECT_EQ(ensure.call(0).args[3], 0x0100000Du);
  EXPECT_EQ(ldf32(kObj + 1356), 8.0f);
  EXPECT_EQ(ldf32(kObj + 1368), 18.0f);
  EXPECT_EQ(ldf32(kObj + 1400), 26.0f);
  EXPECT_EQ(ldf32(kObj + 1376), 6.0f);
  EXPECT_EQ(ldf32(kObj + 1380), 3.0f);
  EXPECT_EQ(ldf32(kObj + 564), 3.0f);
  EXPECT_EQ(lds32(kObj + 980), -1);
}

// The two draws answered as doubles (0.644876628097, 0.603853724008) scale their spans in one
// rounding each and the sums with the bases are stored: 1.2435 + r1 x 0.1945 and 0.6802 + r2 x
// 0.3406. Worked out with exact fractions, each step rounded to 53 or 24 bits and the stores to
// float.
TEST_F(AnimatedPathObjectTest, SetupShapeBitExact) {
  fake(guest_addr::GameObject_EnsureAttachment, "Ensure").pops(16);
  std::vector<double> draws = {0.644876628097, 0.603853724008};
  size_t d = 0;
  fake(guest_addr::Random_Float, "RandF").does([&](GuestContext& g, const FakeCall&) { g.fpush(draws[d++ % 2]); });
  stf32(guest_data::Float_2F3018, 1.2435f);
  stf32(guest_data::Float_30E27C, 0.1945f);
  stf32(guest_data::Float_2F0AF0, 0.6802f);
  stf32(guest_data::Float_30E278, 0.3406f);
  // An unlisted type takes the last branch, the one that reads the four constants set above.
  st32(kObj + 856, 0x01000001);
  // Bits 8 and 9 of the control word choose the precision, and clearing them selects 24 bits. The
  // results differ by one last place in opposite directions, the size down and the rate up, so a
  // missing rounding step cannot hide as a constant bias.
  struct Case {
    uint16_t cw;
    uint32_t s, u;
  } cases[] = {{0x037F, 0x3FAF390Du, 0x3F62C88Bu}, {0x007F, 0x3FAF390Cu, 0x3F62C88Cu}};
  for (const Case& k : cases) {
    // Has to be set before the call, because the rounding helpers follow the control word in
    // force.
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(AnimatedPathObject_SetupShape, kObj), 0);
    EXPECT_EQ(bits(ldf32(kScene + 232)), k.s) << k.cw;
    EXPECT_EQ(bits(ldf32(kItem + 248)), k.u) << k.cw;
  }
}

TEST_F(AnimatedPathObjectTest, TurnToTarget) {
  put_floats(kScene + 216, {0.1f, 0.2f, 0.3f, 0.4f});
  // The elevation and yaw answers differ from each other and from the start angles, so mixed-up
  // arguments would show.
  auto& elev = fake(guest_addr::GameObject_ElevationToPoint, "Elev").pops(4).returns_st0(0.5);
  auto& yawf = fake(guest_addr::GameObject_YawFromPoint, "Yaw").pops(4).returns_st0(1.5);
  int n = 0;
  // Answers by call order: 0.25 for the pitch blend and 0.75 for the yaw blend, which pins pitch
  // as the first call.
  auto& lerp = fake(guest_addr::AngleLerp, "Lerp").does([&](GuestContext& g, const FakeCall&) {
    g.fpush(++n == 1 ? 0.25 : 0.75);
  });
  EXPECT_EQ(call_this(AnimatedPathObject_TurnToTarget, kObj, bits(0.1f)), 4);
  // 1.5 is the yaw to the target; the blended 0.75 goes into the rotation instead.
  EXPECT_EQ(c.fpop(), 1.5);
  EXPECT_EQ(elev.call(0).args[0], kObj + 740);
  EXPECT_EQ(yawf.call(0).args[0], kObj + 740);
  EXPECT_EQ(lerp.call(0).args[0], bits(0.1f));
  EXPECT_EQ(lerp.call(0).args[1], bits(0.5f));
  EXPECT_EQ(lerp.call(1).args[0], bits(0.2f));
  EXPECT_EQ(lerp.call(1).args[1], bits(1.5f));
  // Pitch and yaw take the blended values while the roll keeps its 0.3.
  EXPECT_EQ(floats_at(kScene + 216, 3), (std::vector<float>{0.25f, 0.75f, 0.3f}));
  // Clears the scene pointer. The zero constant is set to 0.125 so that the test can tell a load
  // from guest data from a literal 0.
  st32(kObj + 4, 0);
  stf32(guest_data::FloatZero, 0.125f);
  EXPECT_EQ(call_this(AnimatedPathObject_TurnToTarget, kObj, bits(0.1f)), 4);
  EXPECT_EQ(c.fpop(), 0.125);
}

TEST_F(AnimatedPathObjectTest, LeaveOnce) {
  // The fake must record the new animation at +964, because the second call is stopped by exactly
  // that value.
  auto& req = fake(guest_addr::GameObject_RequestAnimation, "Request").pops(4).does(
      [](GuestContext&, const FakeCall& k) { st32(k.ecx + 964, k.args[0]); });
  fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  fake(guest_addr::GameObject_LeaveFlaggedList, "Leave");
  // A non-zero event, so the check for 0 further down proves that it was cleared.
  st32(kObj + 588, 0x16000001);
  EXPECT_EQ(call_this(AnimatedPathObject_Leave, kObj, 1u, 2u, 3u), 12);
  // Fixes the order too: the request comes before the entry is bound, and leaving the list comes
  // last.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Request", "Entry", "Mask", "Leave"}));
  EXPECT_EQ(req.call(0).args[0], 0x09000073u);
  EXPECT_EQ(mask.call(0).args[0], guest_data::AssetManager);
  EXPECT_EQ(mask.call(0).args[1], 0u);
  EXPECT_EQ(ld32(kObj + 588), 0u);
  EXPECT_EQ(call_this(AnimatedPathObject_Leave, kObj, 1u, 2u, 3u), 12);
  // Still one request after two calls, though both removed 12 bytes.
  EXPECT_EQ(req.calls().size(), 1u);
}

TEST_F(AnimatedPathObjectTest, ScaleLinkedPoints) {
  constexpr uint32_t kRec = 0x540000;
  // The fake answers 1 but fills nothing in; the record's contents come from the loop below.
  auto& shape = fake(guest_addr::GameObject_GetShape, "Shape").pops(4).returns(1);
  stf32(guest_data::FloatOneAndHalf, 1.5f);
  stf32(guest_data::Float_2FD954, 3.0f);
  struct Case {
    // From 2.0 by 2.0: 2 x 1.5 = 3 and 2 x 3 = 6 for the first type, 3 and 3 for the next two,
    // unchanged for an unlisted one.
    uint32_t type;
    float w, d;
  } cases[] = {{0x0100013A, 3.0f, 6.0f}, {0x010000BF, 3.0f, 3.0f}, {0x0100013F, 3.0f, 3.0f},
               {0x01000001, 2.0f, 2.0f}};
  for (const Case& k : cases) {
    st32(kObj + 856, k.type);
    // Written again for each case because the routine scales in place; otherwise the factors would
    // multiply up.
    put_floats(kRec + 32, {2.0f, 2.0f});
    EXPECT_EQ(call_this(AnimatedPathObject_ScaleLinkedPoints, kObj, kRec), 4);
    EXPECT_EQ(c.g_eax, 1u);
    EXPECT_EQ(floats_at(kRec + 32, 2), (std::vector<float>{k.w, k.d}));
  }
  shape.returns(0);
  EXPECT_EQ(call_this(AnimatedPathObject_ScaleLinkedPoints, kObj, kRec), 4);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(AnimatedPathObjectTest, PathStep) {
  // A squared limit, so a point counts as close within a distance of 2.
  stf32(guest_data::Float_2FC2AC, 4.0f);
  stf32(guest_data::FloatTenth, 0.5f);
  stf32(guest_data::BaseOverFrameRate, 0.25f);
  // Writes the index at +52 as the step expects, since it reads the index back after this call.
  auto& set_point = fake(guest_addr::PathFollower_SetPoint, "SetPoint").pops(4).does(
      [](GuestContext&, const FakeCall& k) { st32(k.ecx + 52, k.args[0]); });
  auto& target = fake(guest_addr::GameObject_SetTargetPoint, "Target").pops(16);
  fake(guest_addr::GameObject_ElevationToPoint, "Elev").pops(4).returns_st0(0);
  fake(guest_addr::GameObject_YawFromPoint, "Yaw").pops(4).returns_st0(0);
  auto& lerp = fake(guest_addr::AngleLerp, "Lerp").returns_st0(0);
  auto& move = fake(guest_addr::GameObject_MoveLocalAndSnap, "Move");
  // Far from point 1: the target is point 1.
  put_path(3, 1);
  // Ten units away in x gives 100, far above 4, so the index stays at 1.
  put_floats(kScene + 200, {0, 0, 0, 1});
  EXPECT_EQ(call_this(AnimatedPathObject_PathStep, kObj), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_TRUE(set_point.calls().empty());
  EXPECT_EQ(target.call(0).args[0], bits(10.0f));
  EXPECT_EQ(target.call(0).args[3], 0u);
  // 0.5 x 0.25 = 0.125, the share handed to the first blend.
  EXPECT_EQ(lerp.call(0).args[2], bits(0.125f));
  EXPECT_EQ(move.calls().size(), 1u);
  // Close to point 1: on to point 2, whose no-fade flag starts the fade.
  st8(kAsset + 0x100 + 80 + 28, 0x04);
  // Point 1 is at (10, 0), so the offsets are 1 and 1 and the sum 2 is below 4. The height of 0
  // against the point's 1 plays no part.
  put_floats(kScene + 200, {11, 0, 1, 1});
  EXPECT_EQ(call_this(AnimatedPathObject_PathStep, kObj), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(set_point.call(0).args[0], 2u);
  EXPECT_EQ(target.call(1).args[0], bits(20.0f));
  EXPECT_EQ(ld8(kObj + 1504), 1u);
  // Close to the last point: ended, no target.
  put_floats(kScene + 200, {20, 0, 1, 1});
  // The follower is now at index 2 of three points, at (20, 0); the sum is 1 and there is no next
  // point.
  EXPECT_EQ(call_this(AnimatedPathObject_PathStep, kObj), 0);
  EXPECT_EQ(c.al(), 0u);
  // Both counts stay at two, so the ending step neither aimed nor moved.
  EXPECT_EQ(target.calls().size(), 2u);
  EXPECT_EQ(move.calls().size(), 2u);
}

// Fixture for the per-frame step: fakes the family step and slot 40, which every run that is not
// cut short calls before returning.
class BehaviourTest : public AnimatedPathObjectTest {
 protected:
  void SetUp() override {
    AnimatedPathObjectTest::SetUp();
    fake(guest_addr::GameObjectP_EnterState2, "Family");
    slot40_ = &fake(slot_fn(40), "Slot40");
    // Any value but 2 will do: an answer of 2 then shows that the step wrote the life word itself.
    st32(kObj + 944, 5);
  }
  uint32_t step() {
    EXPECT_EQ(call_this(AnimatedPathObject_BehaviourStep, kObj), 0);
    return c.g_eax;
  }
  // Kept so that tests can count how many steps got as far as slot 40.
  FakeGuestFunction* slot40_;
};

TEST_F(BehaviourTest, NoModelEnds) {
  // Replaces the fixture's object set-up with one that has no model.
  put_object_with_model(0);
  EXPECT_EQ(step(), 0xFFFFFFFFu);
  EXPECT_TRUE(slot40_->calls().empty());
}

TEST_F(BehaviourTest, FadeReachesTheEnd) {
  // Half of the gap to 1 is closed per step, and the fade ends at 0.9.
  stf32(guest_data::Float_2F7768, 0.5f);
  stf32(guest_data::Float_30E270, 0.9f);
  st8(kObj + 1504, 1);
  st8(kItem + 100, 0x07);
  put_floats(kItem + 76, {0.0f, 0.0f, 0.0f, 0.0f});
  EXPECT_EQ(step(), 2u);
  EXPECT_EQ(floats_at(kItem + 76, 4), (std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f}));
  // Three values reach 0.9 while 0.7 reaches 0.85, so a single late value must hold the fade open.
  put_floats(kItem + 76, {0.8f, 0.8f, 0.8f, 0.7f});
  EXPECT_EQ(step(), 2u);
  EXPECT_EQ(ld8(kObj + 1504), 1u);  // 0.85 is short of 0.9
  // Each 0.8 becomes 0.9, equal to the threshold, so the comparison has to accept equality.
  put_floats(kItem + 76, {0.8f, 0.8f, 0.8f, 0.8f});
  EXPECT_EQ(step(), 2u);
  EXPECT_EQ(ld8(kObj + 1504), 0u);
  // The values jump to exactly 1 and do not stay at 0.9.
  EXPECT_EQ(floats_at(kItem + 76, 4), (std::vector<float>{1, 1, 1, 1}));
  EXPECT_EQ(ld8(kItem + 100), 0x01u);
  // Fading or not, a live step goes on to slot 40.
  EXPECT_EQ(slot40_->calls().size(), 3u);
}

// Each fade step v - 0.2179 x (v - 1) keeps v - 1 and the product on the x87 stack: from
// (0.3638, 0.2739, 0.0626, 0.0411), worked out with exact fractions, each step rounded to 53 or
// 24 bits and the stores to float.
TEST_F(BehaviourTest, FadeStepBitExact) {
  stf32(guest_data::Float_2F7768, 0.2179f);
  stf32(guest_data::Float_30E270, 0.9f);
  st8(kItem + 100, 0x07);
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> params;
  };
  // The two precisions differ by one last place in each value, upwards for the third and downwards
  // for the other three.
  const Case cases[] = {{0x037F, {0x3F009F1Fu, 0x3EDD3E77u, 0x3E88A1CDu, 0x3E8005CFu}},
                        {0x007F, {0x3F009F1Eu, 0x3EDD3E76u, 0x3E88A1CEu, 0x3E8005CEu}}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    // Set again for each case along with the values, so both start from the same state. No value
    // gets near 0.9, so the fade does not end here.
    st8(kObj + 1504, 1);
    put_floats(kItem + 76, {0.3638f, 0.2739f, 0.0626f, 0.0411f});
    EXPECT_EQ(step(), 2u);
    std::vector<uint32_t> got;
    for (float f : floats_at(kItem + 76, 4)) got.push_back(bits(f));
    EXPECT_EQ(got, k.params) << k.cw;
  }
}

TEST_F(BehaviourTest, StartBuildsTheFollower) {
  st32(kObj + 964, 0x09000004);
  // The path asset id, expected below as the first argument of the initialiser.
  st32(kObj + 556, 0x0B000123);
  st32(kObj + 588, 0x16000001);
  // The allocation hands out the address that put_path uses, so the path laid down later belongs
  // to this follower.
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kFollower);
  // The constructor gives the follower the base follower's table, as it does on the console.
  fake(guest_addr::PathFollower_Construct, "Construct")
      .does([](GuestContext& g, const FakeCall& k) {
        st32(k.ecx, guest_data::PathFollower_vtable);
        g.g_eax = k.ecx;
      });
  auto& init = fake(guest_addr::PathFollower_Init, "Init").pops(12).does(
      [this](GuestContext& g, const FakeCall&) {
        // Lays out the path during initialisation, because the step reads the point count right
        // after this call succeeds.
        put_path(3, 0);
        g.g_eax = 1;
      });
  // The entries come from the entry getter, called by its address with the point index; slot 1 of
  // the table is the point copier, which takes an output and an index.
  put_vtable(guest_data::PathFollower_vtable,
             {guest_addr::PathFollower_DeletingDtor, guest_addr::PathFollower_GetPoint,
              guest_addr::PathFollower_GetPointDistance});
  // Faked purely to show that it is not called.
  auto& point = fake(guest_addr::PathFollower_GetPoint, "Point");
  auto& entry =
      fake(guest_addr::PathFollower_GetEntry, "Entry").does([](GuestContext& g, const FakeCall& k) {
        // Returns the address of the point, from which the step reads the flag byte at +28.
        g.g_eax = kAsset + 0x100 + 40 * k.args[0];
      });
  auto& start = fake(guest_addr::GameObject_RequestAnimation, "Request").pops(4);
  fake(guest_addr::GameObject_SetModelEntryValue, "EntryValue").pops(8);
  EXPECT_EQ(step(), 2u);
  EXPECT_EQ(alloc.call(0).args[0], 60u);
  EXPECT_EQ(init.call(0).args[0], 0x0B000123u);
  EXPECT_EQ(init.call(0).args[1], 0u);
  EXPECT_EQ(init.call(0).args[2], 1u);
  ASSERT_EQ(entry.calls().size(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(entry.call(i).ecx, kFollower);
    EXPECT_EQ(entry.call(i).args[0], i);
    // The return address carries the call's site number, 8 in the step, which ties these calls to
    // the loop over the points.
    EXPECT_EQ(entry.call(i).ret, guest_addr::AnimatedPathObject_BehaviourStep + 8);
  }
  EXPECT_TRUE(point.calls().empty()) << "the table's slot 1 is not the entry getter";
  EXPECT_EQ(ld8(kObj + 1504), 1u);
  EXPECT_EQ(start.call(0).args[0], 0x090000E0u);
  EXPECT_EQ(ld8(kObj + 560) & 1u, 1u);
  EXPECT_EQ(ld32(kObj + 1172), kFollower);
  // The event set above has been consumed at the end of the step.
  EXPECT_EQ(ld32(kObj + 588), 0u);
  // A no-fade point: no fade.
  init.does([this](GuestContext& g, const FakeCall&) {
    put_path(3, 0);
    // Flags point 1: one stride of 40 plus the flag offset 28.
    st8(kAsset + 0x100 + 40 + 28, 0x04);
    g.g_eax = 1;
  });
  // The faked request leaves the current animation as it was, so this step runs the start phase
  // again.
  EXPECT_EQ(step(), 2u);
  EXPECT_EQ(ld8(kObj + 1504), 0u);
}

TEST_F(BehaviourTest, StartFailures) {
  st32(kObj + 964, 0x09000004);
  // First failure: no memory. The step ends and the follower field holds null.
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(0);
  EXPECT_EQ(step(), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kObj + 1172), 0u);
  alloc.returns(kFollower);
  fake(guest_addr::PathFollower_Construct, "Construct")
      .does([](GuestContext& g, const FakeCall& k) {
        st32(k.ecx, guest_data::PathFollower_vtable);
        g.g_eax = k.ecx;
      });
  // Second failure: the follower exists but its path cannot be set up, so it has to be deleted.
  fake(guest_addr::PathFollower_Init, "Init").pops(12).returns(0);
  // Slot 0 is enough, since the failure path makes no other call through the table.
  put_vtable(guest_data::PathFollower_vtable, {guest_addr::PathFollower_DeletingDtor});
  auto& del = fake(guest_addr::PathFollower_DeletingDtor, "Delete");
  EXPECT_EQ(step(), 0xFFFFFFFFu);
  EXPECT_EQ(del.call(0).ecx, kFollower);
  // Argument 1 asks the destructor to free the memory as well.
  EXPECT_EQ(del.call(0).args[0], 1u);
  EXPECT_EQ(ld32(kObj + 1172), 0u);
  // Neither failure gets as far as slot 40.
  EXPECT_TRUE(slot40_->calls().empty());
}

TEST_F(BehaviourTest, MovePhaseEvents) {
  auto& move = fake(guest_addr::GameObject_MoveLocalAndSnap, "Move");
  auto& spawn = fake(guest_addr::SpawnTypedObjectAtObject, "Spawn");
  st32(kObj + 964, 0x09000028);
  // The spawn event acts without ending the object, so this step still answers 2.
  st32(kObj + 588, 0x16000016);
  EXPECT_EQ(step(), 2u);
  EXPECT_EQ(spawn.call(0).args[0], 0x0400006Au);
  EXPECT_EQ(spawn.call(0).args[1], kScene);
  // The leave animation shares the branch of the move animation; here it is used to test the end
  // event.
  st32(kObj + 964, 0x09000073);
  st32(kObj + 588, 0x16000020);
  EXPECT_EQ(step(), 0xFFFFFFFFu);
  // The early return leaves the event in place, unlike a completed step.
  EXPECT_EQ(ld32(kObj + 588), 0x16000020u);
  EXPECT_EQ(move.calls().size(), 2u);
  // Both steps moved the object, but just the first one reached slot 40.
  EXPECT_EQ(slot40_->calls().size(), 1u);
}

TEST_F(BehaviourTest, PathEndCountsIntoTheGroup) {
  st32(kObj + 964, 0x0900003B);
  st8(kObj + 560, 1);
  stf32(guest_data::Float_2FC2AC, 4.0f);
  // Two points with index 1 current: already the last one, and the object stands exactly on it.
  put_path(2, 1);
  put_floats(kScene + 200, {10, 0, 0, 1});
  constexpr uint32_t kFirst = 0x540000;
  // Starts at 4 rather than 0, so the 5 below shows an increment and not a store of 1.
  st32(kFirst + 1044, 4);
  auto& first = fake(guest_addr::ListNode_FirstPayload, "First").pops(4).returns(kFirst);
  st32(kObj + 588, 0x16000001);
  EXPECT_EQ(step(), 0xFFFFFFFFu);
  // The argument is the address of the object's own group link, not the object.
  EXPECT_EQ(first.call(0).args[0], kObj + 884);
  EXPECT_EQ(ld32(kFirst + 1044), 5u);
  EXPECT_EQ(ld32(kObj + 588), 0x16000001u);
  // Without the follower bit the path is not stepped.
  st8(kObj + 560, 0);
  // The object still stands on the last point, so the answer 2 and the unchanged count show that
  // the bit alone held the path step back.
  EXPECT_EQ(step(), 2u);
  EXPECT_EQ(ld32(kFirst + 1044), 5u);
}

TEST_F(BehaviourTest, WalkSwitchesOnTheEvent) {
  st32(kObj + 964, 0x090000E0);
  st32(kObj + 588, 0x16000018);
  // Below 1.0, so the event may switch the animation. Mode bit 0 is not set in this test, which
  // keeps the path step out of it.
  stf32(kObj + 1440, 0.5f);
  auto& req = fake(guest_addr::GameObject_RequestAnimation, "Request").pops(4);
  fake(guest_addr::GameObject_SetModelEntryValue, "EntryValue").pops(8);
  st32(kObj + 856, 0x0100013A);
  EXPECT_EQ(step(), 2u);
  EXPECT_EQ(req.call(0).args[0], 0x09000135u);
  // Set again before each step because a completed step clears it.
  st32(kObj + 588, 0x16000018);
  st32(kObj + 856, 0x01000001);
  EXPECT_EQ(step(), 2u);
  EXPECT_EQ(req.call(1).args[0], 0x0900003Bu);
  st32(kObj + 588, 0x16000018);
  // Exactly 1.0 fails the strict comparison, so the event passes without a third request.
  stf32(kObj + 1440, 1.0f);
  EXPECT_EQ(step(), 2u);
  EXPECT_EQ(req.calls().size(), 2u);
}

}  // namespace animated_path_object_test
