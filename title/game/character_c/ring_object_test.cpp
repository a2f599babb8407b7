/*
 * Tests the rotation about Z alone, then the whole ring set-up on a guest object with a scene
 * object, a node and two small vtables. The fakes hand out a fixed item and a fresh address for
 * each child, so the tests can read back what the set-up wrote into every one of them.
 * Random_Float answers a constant, which makes phases, rates and scales computable by hand. Some
 * cases run under two x87 control words and compare bit patterns, because the order and number of
 * roundings are part of the expected result.
 */
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"

namespace ring_object_test {

constexpr uint32_t kOut = 0x500000;
constexpr uint32_t kRing = 0x510000;
constexpr uint32_t kRingVtable = 0x511000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kNode = 0x530000;
constexpr uint32_t kItem = 0x540000;
constexpr uint32_t kItemVtable = 0x541000;
constexpr uint32_t kChildBase = 0x560000;  // child i at kChildBase + 0x1000 i
// Base for the fake virtual methods: + 0x10 is the item's slot 6, + 0x20 the ring's slot 83.
constexpr uint32_t kFn = 0x600000;

class RotateAboutZTest : public GuestTest {};

TEST_F(RotateAboutZTest, TurnsXAndYAndKeepsZAndW) {
  // Z is a NaN pattern and W is minus zero. Both are compared as words below, since a NaN equals
  // nothing and minus zero equals plain zero as a float.
  EXPECT_EQ(call_std(RotateVectorAboutZ, kOut, 0.0f, 3.0f, 0x7FC00001u, 0x80000000u, 1.0471976f), 0);
  EXPECT_EQ(c.g_eax, kOut);
  EXPECT_NEAR(ldf32(kOut), -3.0 * std::sqrt(3.0) / 2.0, 1e-6);  // -3 sin 60°
  EXPECT_NEAR(ldf32(kOut + 4), 1.5, 1e-6);                      // 3 cos 60°
  EXPECT_EQ(ld32(kOut + 8), 0x7FC00001u);
  EXPECT_EQ(ld32(kOut + 12), 0x80000000u);

  // An angle of 0 has sine 0 and cosine 1, so the result can be compared exactly.
  call_std(RotateVectorAboutZ, kOut, 2.0f, 1.0f, 5.0f, 6.0f, 0.0f);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{2, 1, 5, 6}));
  // A quarter turn takes (2, 1) to (-1, 2), only nearly, because the float angle is not exactly pi
  // / 2.
  call_std(RotateVectorAboutZ, kOut, 2.0f, 1.0f, 5.0f, 6.0f, static_cast<float>(std::numbers::pi / 2));
  EXPECT_NEAR(ldf32(kOut), -1.0, 1e-6);
  EXPECT_NEAR(ldf32(kOut + 4), 2.0, 1e-6);
}

TEST_F(RotateAboutZTest, ProductsOfTheUnroundedSineAndCosineAtBothControlWords) {
  // Below pi/4, FSIN and FCOS give the correctly rounded doubles; each product with them is one x87
  // rounding, the difference or sum a second one before the store. Worked out in python with exact
  // fractions, each step rounded to 53 or to 24 bits, math.sin / math.cos for the two instructions.
  struct Case {
    uint16_t cw;
    uint32_t x, y;
  };
  // The expected words of the two cases differ by one in the last place, so a rounding left out or
  // added would show.
  for (const Case& k : {Case{0x037F, 0x4007AF2B, 0x40208C12}, Case{0x007F, 0x4007AF2A, 0x40208C11}}) {
    c.g_fpu_cw = k.cw;
    call_std(RotateVectorAboutZ, kOut, 0x1.9e68a0p+1f, 0x1.1b1078p-1f, 5.0f, 6.0f, 0x1.666666p-1f);
    EXPECT_EQ(ld32(kOut), k.x) << std::hex << k.cw;
    EXPECT_EQ(ld32(kOut + 4), k.y) << std::hex << k.cw;
  }
}

// The defaults describe a set-up that succeeds; each test replaces the one fake or field it is
// about.
class RingObjectTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatFifty, 50.0f);
    stf32(guest_data::FloatTwenty, 20.0f);
    stf32(guest_data::Float_2F0AF0, 1.0f);
    stf32(guest_data::Float_2F7758, 2.0f);
    st32(guest_data::CurrentNodeIndex, 0x55000009u);
    put_object(kRing, kRingVtable);
    st32(kRing + 4, kScene);
    st32(kRing + 16, kNode);
    put_floats(kScene + 200, {1, 2, 3, 4});
    st32(kNode + 36, 0xABC);
    stf32(kNode + 52, 7.5f);
    // 300 lies above the cap and the -5 below it is negative, so the two limits test both sides of
    // the signed minimum.
    st32(kNode + 56, 300);
    st32(kNode + 60, static_cast<uint32_t>(-5));
    stf32(kNode + 64, 2.0f);
    stf32(kNode + 68, 4.0f);
    put_object(kItem, kItemVtable);
    // Entries are four bytes wide, so slot 6 lies at byte 24.
    st32(kItemVtable + 4 * 6, kFn + 0x10);
    st32(kRingVtable + 4 * 83, kFn + 0x20);
    fake(guest_addr::NewObject396, "NewItem").returns(kItem);
    find_ = &fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x777);
    fake(kFn + 0x10, "ShowItem").pops(8);
    fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
    fake(guest_addr::AnimatedModel_SetChannelPruning, "SetSlot").pops(12);
    rate_ = &fake(guest_addr::RateNode_SetRate, "SetRate").pops(4);
    query_ = &fake(guest_addr::PointListQuery_Init, "QueryInit").pops(16).returns(0);
    flags_ = &fake(guest_addr::GameObject_SetFlags, "SetFlags").pops(4);
    fake(guest_addr::SceneObject_SetGroupMask, "GroupMask").pops(8);
    made_ = 0;
    // Child addresses follow the order of creation, not the slot number; the two differ once a
    // record is missing.
    fake(guest_addr::CreateItemForTypedRecord, "MakeChild").does([this](GuestContext& g, const FakeCall& k) {
      EXPECT_EQ(k.args[1], 0x03000007u);
      g.g_eax = kChildBase + 0x1000 * made_++;
    });
    // A draw of 0.5 adds half of each spread.
    fake(guest_addr::Random_Float, "Random").returns_st0(0.5);
    slot83_ = &fake(kFn + 0x20, "Slot83").pops(4);
  }
  FakeGuestFunction* find_;
  FakeGuestFunction* rate_;
  FakeGuestFunction* query_;
  FakeGuestFunction* flags_;
  FakeGuestFunction* slot83_;
  uint32_t made_;
};

TEST_F(RingObjectTest, EarlyExitsAnswerMinusOne) {
  fake(guest_addr::NewObject396, "NewItem").returns(0);
  EXPECT_EQ(call_this(RingObject_Setup, kRing), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"NewItem"}));

  fake(guest_addr::NewObject396, "NewItem").returns(kItem);
  // The item is made before the node is tested, so the log still shows that one call.
  st32(kRing + 16, 0);
  clear_calls();
  call_this(RingObject_Setup, kRing);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"NewItem"}));

  st32(kRing + 16, kNode);
  query_->returns(0xFFFFFFFFu);
  clear_calls();
  // A marker value: it must survive, since the set-up writes 100 there only after the query has
  // succeeded.
  st32(kRing + 1060, 0x1234);
  call_this(RingObject_Setup, kRing);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log().back(), "QueryInit");
  EXPECT_EQ(ld32(kRing + 1060), 0x1234u);
  EXPECT_EQ(query_->calls()[0].ecx, kRing + 1092);
  EXPECT_EQ(query_->calls()[0].args[0], 0x55000009u);
}

TEST_F(RingObjectTest, SetsUpTheModelItemAndTheParameters) {
  EXPECT_EQ(call_this(RingObject_Setup, kRing), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(find_->calls()[0].args[0], 0x01000158u);
  EXPECT_EQ(rate_->calls()[0].ecx, kItem);
  // The first rate call belongs to the ring's own item, ahead of those for the children.
  EXPECT_EQ(rate_->calls()[0].arg_f32(0), 60.0f);
  EXPECT_EQ(floats_at(kItem + 232, 4), (std::vector<float>{1, 1, 1, 0}));
  EXPECT_EQ(ld8(kItem + 124), 19u);
  EXPECT_EQ(flags_->calls()[0].args[0], 63u);
  EXPECT_EQ(floats_at(kRing + 1020, 4), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(ldf32(kRing + 1060), 100.0f);
  EXPECT_EQ(ldf32(kRing + 1052), 7.5f);
  EXPECT_EQ(ld32(kRing + 1040), 255u);    // 300 capped
  EXPECT_EQ(ld32(kRing + 1044), 0xABCu);
  EXPECT_EQ(ld32(kRing + 1048), 10u);
  EXPECT_EQ(slot83_->calls()[0].args[0], kRing + 1244);
  // The init slot has to be the last call, after all children are made.
  EXPECT_EQ(call_log().back(), "Slot83");
}

TEST_F(RingObjectTest, ChildrenSitOnTheCircleWithRandomPhaseRateAndScale) {
  call_this(RingObject_Setup, kRing);
  ASSERT_EQ(made_, 10u);
  for (uint32_t i = 0; i < 10; ++i) {
    uint32_t child = kChildBase + 0x1000 * i;
    EXPECT_EQ(ld32(kRing + 1124 + 4 * i), child);
    // Six steps make a full turn, so children 6 to 9 share the angles of 0 to 3. Child 0 has i % 6
    // + 1 = 1, which is 60 degrees.
    double angle = std::numbers::pi / 3 * static_cast<double>(i % 6 + 1);
    // Turning (0, 3) by the angle gives (-3 sin, 3 cos). The tolerance leaves room for the float
    // error that grows as each position is turned from the one before.
    EXPECT_NEAR(ldf32(child + 200), -3 * std::sin(angle), 1e-5) << i;
    EXPECT_NEAR(ldf32(child + 204), 3 * std::cos(angle), 1e-5) << i;
    EXPECT_EQ(ld32(child + 208), 0u);
    EXPECT_EQ(ld32(kRing + 1164 + 4 * i), static_cast<uint32_t>(-5));  // only the upper bound applies
    EXPECT_EQ(ldf32(kRing + 1204 + 4 * i), 2.0f * static_cast<float>(i) + 2.0f) << i;  // i x 2 + 4 x 0.5
    EXPECT_EQ(floats_at(child + 232, 4), (std::vector<float>{2, 2, 2, 0}));           // 1 + 2 x 0.5
    EXPECT_EQ(ld8(child + 124), 19u);
    // Offset by one because call 0 set the rate of the ring's own item.
    EXPECT_EQ(rate_->calls()[1 + i].ecx, child);
    EXPECT_EQ(rate_->calls()[1 + i].arg_f32(0), 60.0f);  // 50 + 20 x 0.5
  }
}

TEST_F(RingObjectTest, PhaseRateAndScaleKeepTheRandomProductAtBothControlWords) {
  // Random_Float leaves a double of 53 bits: each product with it is one x87 rounding from the exact
  // value, kept for the sum that is stored (or passed). Worked out in python with exact fractions,
  // each step rounded to 53 or to 24 bits.
  fake(guest_addr::Random_Float, "Random").returns_st0(0x1.42b5af5c3f0cdp-1);
  stf32(kNode + 64, 0x1.7ae148p-2f);  // phase step
  stf32(kNode + 68, 0x1.e66666p+0f);  // phase spread
  stf32(guest_data::Float_2F0AF0, 0x1.99999ap-1f);
  stf32(guest_data::Float_2F7758, 0x1.ccccccp-2f);
  struct Case {
    uint16_t cw;
    uint32_t phase3, phase7, rate, scale;
  };
  for (const Case& k : {Case{0x037F, 0x4013AEFD, 0x4072674F, 0x427A6C63, 0x3F8AB471},
                        Case{0x007F, 0x4013AEFE, 0x40726750, 0x427A6C64, 0x3F8AB470}}) {
    c.g_fpu_cw = k.cw;
    // The set-up runs once for each control word; without the reset the second run's children
    // would get addresses after the first ten.
    made_ = 0;
    // Makes index 0 the ring's own item again, so 1 + 3 is child 3 in both runs.
    rate_->clear();
    call_this(RingObject_Setup, kRing);
    ASSERT_EQ(made_, 10u);
    EXPECT_EQ(ld32(kRing + 1204 + 4 * 3), k.phase3) << std::hex << k.cw;
    EXPECT_EQ(ld32(kRing + 1204 + 4 * 7), k.phase7) << std::hex << k.cw;
    // The argument is compared as a word, since the two rates differ only in the last bit.
    EXPECT_EQ(rate_->calls()[1 + 3].args[0], k.rate) << std::hex << k.cw;
    EXPECT_EQ(ld32(kChildBase + 0x1000 * 3 + 232), k.scale) << std::hex << k.cw;
  }
}

TEST_F(RingObjectTest, AMissingChildRecordLeavesItsSlotAndItsTurn) {
  int finds = 0;
  // The first lookup is for the ring's own item and the second for child 0, so the third one,
  // which fails, belongs to child 1.
  fake(guest_addr::SortedKeyTable_Find, "Find").does([&](GuestContext& g, const FakeCall&) { g.g_eax = ++finds == 3 ? 0 : 0x777; });
  auto& random = fake(guest_addr::Random_Float, "Random").returns_st0(0.5);
  // Slot 1 lies at 1124 + 4. The marker shows that a missing child's slot is really cleared and
  // not just left alone.
  st32(kRing + 1128, 0xDEAD);
  call_this(RingObject_Setup, kRing);
  EXPECT_EQ(ld32(kRing + 1128), 0u);
  EXPECT_EQ(made_, 9u);
  EXPECT_EQ(random.calls().size(), 27u);  // three for each child that exists
  // The child in slot 2 is the second one made, so it sits at 120 degrees, the place child 1 would
  // have taken, and not at 180.
  uint32_t child_of_slot2 = ld32(kRing + 1132);
  EXPECT_NEAR(ldf32(child_of_slot2 + 200), -3 * std::sin(2 * std::numbers::pi / 3), 1e-5);
}

}  // namespace ring_object_test
