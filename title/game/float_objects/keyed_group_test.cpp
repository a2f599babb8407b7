/*
 * Runs the keyed group's top-up and removal against fakes of the asset manager, the factory and
 * the random source. The lookup fake presents members_ objects at evenly spaced addresses, and the
 * create fake records positions in made_ without raising members_, so a test sets the starting
 * count itself. Expected positions follow from the scripted draws and the constants that SetUp
 * writes into guest memory.
 */
#include <cmath>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/float_objects/float_objects_shared.h"

namespace keyed_group_test {

constexpr uint32_t kOwner = 0x500000;
constexpr uint32_t kScene = 0x501000;
constexpr uint32_t kMembers = 0x510000;  // member i at +0x100 i

class KeyedGroupTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kOwner + 4, kScene);
    st32(kOwner + 16, 0x1234);
    st32(kOwner + 1020, 2);
    put_floats(kScene + 200, {10.0f, 1.0f, 20.0f, 1.0f});
    // The distance scale is loaded with 4 here, so a draw of 0.25 gives a distance of exactly 1.
    put_floats(guest_data::FloatTen, {4.0f});
    put_floats(guest_data::FloatTwoPi, {static_cast<float>(2 * std::numbers::pi)});
    // Continues after the object in the third argument: 0 gives member 0, 0x510100 gives index 2.
    // An index of members_ or more returns 0, which ends the caller's walk.
    find_ = &fake(guest_addr::AssetManager_FindObjectByKeys, "Find").pops(16).does([this](GuestContext& g, const FakeCall& k) {
      uint32_t after = k.args[2];
      uint32_t i = after == 0 ? 0 : (after - kMembers) / 0x100 + 1;
      g.g_eax = i < members_ ? kMembers + 0x100 * i : 0;
    });
    // The position is a local of the routine being tested, so its floats are copied during the
    // call.
    create_ = &fake(guest_addr::RegisteredObject_CreateFromFactory, "Create").pops(20).does([this](GuestContext&, const FakeCall& k) {
      made_.push_back(floats_at(k.args[2], 4));
    });
    fake(guest_addr::Random_Float, "Rand").returns_st0(0.25);
    destroy_ = &fake(guest_addr::RegisteredObject_RequestDestroy, "Destroy");
  }
  uint32_t members_ = 0;
  std::vector<std::vector<float>> made_;
  FakeGuestFunction* find_ = nullptr;
  FakeGuestFunction* create_ = nullptr;
  FakeGuestFunction* destroy_ = nullptr;
};

TEST_F(KeyedGroupTest, TopsUpToFive) {
  members_ = 3;
  EXPECT_EQ(call_this(KeyedGroup_Replenish, kOwner), 0);
  EXPECT_EQ(c.g_eax, 2u);
  ASSERT_EQ(create_->count(), 2u);
  EXPECT_EQ(find_->calls()[0].args[0], 0x41000189u);
  EXPECT_EQ(find_->calls()[0].args[1], 0x42000001u);
  EXPECT_EQ(find_->calls()[0].ecx, guest_data::AssetManager);
  EXPECT_EQ(create_->calls()[0].ecx, kOwner);
  EXPECT_EQ(create_->calls()[0].args[0], 0x41000189u);
  EXPECT_EQ(create_->calls()[0].args[1], 0x41000001u);
  // r = 0.25 x 4 = 1, a = 0.25 x 2 pi = a quarter turn: (0, 0, 1) turned onto +x.
  EXPECT_NEAR(made_[0][0], 11.0f, 1e-6);
  EXPECT_EQ(made_[0][1], 1.0f);
  EXPECT_NEAR(made_[0][2], 20.0f, 1e-6);
  EXPECT_EQ(made_[0][3], 1.0f);
}

// The angle reaches the sine and cosine unrounded: draws 0.37 (distance 1.48) and 0.113 (angle
// 0.113 x 2 pi) about (0.3, 1, 0.7). Worked out with exact fractions from the host's sin and cos
// of the angle, each step rounded to 53 or 24 bits, the terms, the distance and the offset to
// float; a float angle gives z 0x3FE9439C at 0x037F.
TEST_F(KeyedGroupTest, AngleStaysUnroundedForTheTurn) {
  // One place is free, so each run draws twice: even draws are the distance, odd ones the angle.
  members_ = 4;
  put_floats(kScene + 200, {0.3f, 1.0f, 0.7f, 1.0f});
  int draw = 0;
  fake(guest_addr::Random_Float, "Rand").does([&](GuestContext& g, const FakeCall&) {
    g.fpush(static_cast<double>(draw++ % 2 == 0 ? 0.37f : 0.113f));
  });
  // The control words differ in precision bits 8 and 9, and the expected z differs with them while
  // x stays the same.
  struct Case {
    uint16_t cw;
    uint32_t x, z;
  } cases[] = {{0x037F, 0x3FA1E226u, 0x3FE9439Au}, {0x007F, 0x3FA1E226u, 0x3FE9439Cu}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    made_.clear();
    call_this(KeyedGroup_Replenish, kOwner);
    ASSERT_EQ(made_.size(), 1u);
    EXPECT_EQ(bits(made_[0][0]), k.x) << k.cw;
    EXPECT_EQ(bits(made_[0][2]), k.z) << k.cw;
  }
}

// With five members the lookups still run, hence the clear. A wrong state or a zero resource word
// returns before the first lookup, so the log stays empty.
TEST_F(KeyedGroupTest, FiveOrMoreOrWrongStateCreateNothing) {
  members_ = 5;
  call_this(KeyedGroup_Replenish, kOwner);
  EXPECT_EQ(create_->count(), 0u);
  clear_calls();
  members_ = 0;
  st32(kOwner + 1020, 1);
  call_this(KeyedGroup_Replenish, kOwner);
  st32(kOwner + 1020, 2);
  st32(kOwner + 16, 0);
  call_this(KeyedGroup_Replenish, kOwner);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(KeyedGroupTest, RemoveAllFindsTheNextFirst) {
  members_ = 2;
  EXPECT_EQ(call_this(KeyedGroup_RemoveAll, kOwner), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // The second Find needs member 0 as its cursor, so it has to precede that member's Destroy.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "Find", "Destroy", "Find", "Destroy"}));
  EXPECT_EQ(destroy_->calls()[0].ecx, kMembers);
  EXPECT_EQ(destroy_->calls()[1].ecx, kMembers + 0x100);
}

}  // namespace keyed_group_test
