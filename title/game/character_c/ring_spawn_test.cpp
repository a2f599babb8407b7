/*
 * These tests run SatelliteRing_RunSpawnSlots on a three-slot ring laid out in guest memory, with
 * a fake standing in for each guest function it calls. SetUp arranges the slots so that one call
 * shows three outcomes: slot 0 counts down, slot 1 has no satellite and is skipped, and slot 2 has
 * run out and fires. The fakes write known numbers into the record passed along the chain, so the
 * position seen by the factory proves both the order of the calls and that they share one record.
 * A test then changes one word or one fake and calls the routine again.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_progress_flags.h"

namespace ring_spawn_test {

constexpr uint32_t kRing = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kItemVtable = 0x530000;
constexpr uint32_t kObj = 0x540000;
constexpr uint32_t kFn = 0x600000;

// Satellite objects lie 0x1000 apart, so slot 2 holds 0x562000.
uint32_t item(uint32_t i) { return 0x560000 + 0x1000 * i; }

class RingSpawnTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    st32(kRing + 4, kScene);
    // Four different values, so that a swapped or missing component shows up in the copy handed to
    // the created object.
    put_floats(kScene + 216, {0.5f, 0.25f, 0.125f, 1});
    st32(kRing + 1048, 3);
    for (uint32_t i : {0u, 2u}) {
      put_object(item(i), kItemVtable);
      st32(kRing + 1124 + 4 * i, item(i));
    }
    // With 0.5 per step, 1.0 is still counting, while 0.0 has run out; the middle zero belongs to
    // the slot without a satellite and must stay as it is.
    put_floats(kRing + 1204, {1.0f, 0.0f, 0.0f});
    // Entry 12 of the satellite's table, at byte 48, is the point query.
    st32(kItemVtable + 4 * 12, kFn);
    // Four stack words (id, record, zero, answer) make the 16 bytes popped; the satellite itself
    // arrives in ecx.
    point_ = &fake(kFn, "Point").pops(16).does([](GuestContext& g, const FakeCall& k) {
      for (uint32_t i = 0; i < 3; ++i) stf32(k.args[1] + 4 * i, static_cast<float>(i + 1));
      st32(k.args[3], 1);
      g.g_eax = 1;
    });
    matrix_ = &fake(guest_addr::SceneNode_BuildLocalMatrix, "Matrix").pops(4);
    // Adding 10 to x marks the record as transformed: the query's 1 becomes 11 only if this runs
    // after the query and before the factory.
    apply_ = &fake(guest_addr::TransformRecord_ApplyMatrix, "Apply").pops(4).does(
        [](GuestContext&, const FakeCall& k) { stf32(k.ecx, ldf32(k.ecx) + 10.0f); });
    factory_ = &fake(guest_addr::RegisteredObject_CreateFromFactory, "Factory").pops(20).returns(kObj);
    // The position is copied during the call, because the record is a local of the routine and is
    // gone once it returns.
    factory_->does([this](GuestContext&, const FakeCall& k) { at_.push_back(floats_at(k.args[2], 3)); });
    motion_ = &fake(guest_addr::Character_SetMotionFromVector, "Motion").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { motion_v_ = floats_at(k.args[0], 4); });
    orient_ = &fake(guest_addr::ObjectModel_SetVector216, "Orient").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { orient_v_ = floats_at(k.args[0], 4); });
  }
  FakeGuestFunction* point_;
  FakeGuestFunction* matrix_;
  FakeGuestFunction* apply_;
  FakeGuestFunction* factory_;
  FakeGuestFunction* motion_;
  FakeGuestFunction* orient_;
  std::vector<std::vector<float>> at_;
  std::vector<float> motion_v_, orient_v_;
};

TEST_F(RingSpawnTest, CountingSlotsRunDownAndARunOutSlotFires) {
  EXPECT_EQ(call_this(SatelliteRing_RunSpawnSlots, kRing, 0.0f), 4);
  // Slot 0 goes from 1.0 to 0.5. Slot 2 gets the fixed 120, since the ring has no resource node
  // here.
  EXPECT_EQ(floats_at(kRing + 1204, 3), (std::vector<float>{0.5f, 0.0f, 120.0f}));  // the empty slot untouched
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Point", "Matrix", "Apply", "Factory", "Motion", "Orient"}));
  const FakeCall& p = point_->calls()[0];
  EXPECT_EQ(p.ecx, item(2));
  EXPECT_EQ(p.args[0], 0x10000005u);
  EXPECT_EQ(p.args[2], 0u);
  EXPECT_EQ(matrix_->calls()[0].ecx, kScene);
  EXPECT_EQ(apply_->calls()[0].ecx, p.args[1]);
  EXPECT_EQ(apply_->calls()[0].args[0], matrix_->calls()[0].args[0]);
  const FakeCall& f = factory_->calls()[0];
  EXPECT_EQ(f.ecx, kRing);
  EXPECT_EQ(f.args[0], 0x4100013Fu);
  EXPECT_EQ(f.args[1], 0x41000001u);
  EXPECT_EQ(at_[0], (std::vector<float>{11, 2, 3}));
  EXPECT_EQ(motion_v_, (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(orient_v_, (std::vector<float>{0.5f, 0.25f, 0.125f, 1}));
  EXPECT_EQ(ld32(kObj + 1024) & 1u, 1u);
}

// The interval is spread times random plus shortest: 2 * 0.5 + 4 = 5, with the shortest time at
// node + 64 and the spread at node + 68.
TEST_F(RingSpawnTest, TheResourceNodeSetsARandomInterval) {
  st32(kRing + 16, kNode);
  stf32(kNode + 64, 4.0f);
  stf32(kNode + 68, 2.0f);
  auto& random = fake(guest_addr::Random_Float, "Random").returns_st0(0.5);
  // Zero and a negative time both count as run out, as only a time above zero keeps counting.
  put_floats(kRing + 1204, {0.0f, 0.0f, -1.0f});
  call_this(SatelliteRing_RunSpawnSlots, kRing, 0.0f);
  EXPECT_EQ(floats_at(kRing + 1204, 3), (std::vector<float>{5.0f, 0.0f, 5.0f}));
  EXPECT_EQ(random.calls().size(), 2u);
  EXPECT_EQ(random.calls()[0].ecx, guest_data::GameRandomSeed);
  EXPECT_EQ(at_.size(), 2u);
}

// The timer is set before the factory is called, so a failed creation waits a full interval
// instead of trying again on the next step.
TEST_F(RingSpawnTest, AFailedFactoryLeavesTheSlotReArmed) {
  factory_->returns(0);
  call_this(SatelliteRing_RunSpawnSlots, kRing, 0.0f);
  EXPECT_EQ(ldf32(kRing + 1212), 120.0f);
  EXPECT_TRUE(motion_->calls().empty());
}

TEST_F(RingSpawnTest, ASatelliteThatDoesNotAnswerGivesTheRingsOrigin) {
  point_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  call_this(SatelliteRing_RunSpawnSlots, kRing, 0.0f);
  // The cleared record plus the 10 added by the matrix fake gives x = 10.
  EXPECT_EQ(at_[0], (std::vector<float>{10, 0, 0}));
}

TEST_F(RingSpawnTest, NoSlotsNoWork) {
  st32(kRing + 1048, 0);
  call_this(SatelliteRing_RunSpawnSlots, kRing, 0.0f);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(floats_at(kRing + 1204, 3), (std::vector<float>{1.0f, 0.0f, 0.0f}));
}

}  // namespace ring_spawn_test
