/*
 * Checks CharacterA_UpdateSlotEmitters with its emitter, model-point and point-grid calls faked.
 * The fakes compute answers from their arguments: the look-up and spawn fakes choose by slot key,
 * and the model-point fake derives coordinates from the point ID, so a swapped slot or point shows
 * up as a wrong number. Each test seeds the smoothed level at +4884 and the request at +4888, or
 * leaves them alone, runs one update and examines the spawns, the points set and the marks.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_base.h"

namespace slot_emitters_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x530000;
constexpr uint32_t kE1 = 0x610000;
constexpr uint32_t kE2 = 0x620000;

// The three constants below are powers of two, so the expected floats come out exact and can be
// compared with plain equality.
class SlotEmittersTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    stf32(guest_data::Float_2F61A0, 0.5f);   // smoothing
    stf32(guest_data::Float_2F0AA4, 0.25f);  // threshold
    // Deliberately not a half in the arithmetic sense: at 0.5 the middle point would be the same
    // from either end, while 0.25 shows which end the code starts from.
    stf32(guest_data::FloatHalf, 0.25f);     // middle-point factor
    // Reads found1_ and found2_ at the time of the call, so a test can set them after SetUp has
    // installed the fake.
    find_ = &fake(guest_addr::FindEmitterByOwnerAndKey, "Find")
                 .does([this](GuestContext& g, const FakeCall& k) {
                   g.g_eax = k.args[1] == 1 ? found1_ : found2_;
                 });
    // The slot key is the fourth argument of a spawn, but the second of a look-up.
    spawn_ = &fake(guest_addr::SpawnEmitterByKey, "Spawn").does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.args[3] == 1 ? kE1 : kE2;
    });
    point_ = &fake(guest_addr::Character_GetModelPointById, "GetPoint")
                  .pops(12)
                  .does([](GuestContext& g, const FakeCall& k) {
                    // The low byte of the ID becomes the base, so point 0x13 yields 19, 20, 21,
                    // 22.
                    float base = static_cast<float>(k.args[0] & 0xFF);  // 0x13, 0x18, ...
                    for (int i = 0; i < 4; ++i) stf32(k.args[2] + 4 * i, base + i);
                    g.g_eax = 1;
                  });
    set_point_ = &fake(guest_addr::PointGrid_SetPoint, "SetPoint")
                      .pops(8)
                      .does([this](GuestContext&, const FakeCall& k) {
                        // The coordinates are copied during the call because the point records
                        // live in a local block of the function and cannot be relied on after it
                        // returns.
                        set_.push_back({k.ecx, k.args[1], ldf32(k.args[0]), ldf32(k.args[0] + 12)});
                      });
    mark_ = &fake(guest_addr::PointGrid_SetChanged, "Mark");
  }
  struct Set {
    uint32_t emitter, index;
    float x, w;
    bool operator==(const Set& o) const {
      return emitter == o.emitter && index == o.index && x == o.x && w == o.w;
    }
  };
  // Zero means that the look-up finds no emitter.
  uint32_t found1_ = 0, found2_ = 0;
  std::vector<Set> set_;
  FakeGuestFunction* find_ = nullptr;
  FakeGuestFunction* spawn_ = nullptr;
  FakeGuestFunction* point_ = nullptr;
  FakeGuestFunction* set_point_ = nullptr;
  FakeGuestFunction* mark_ = nullptr;
};

TEST_F(SlotEmittersTest, RequestAboveThresholdSpawnsAndLaysOutPoints) {
  stf32(kChar + 4884, 0.0f);
  stf32(kChar + 4888, 0.75f);  // smoothed: 0 + 0.75 * 0.5 = 0.375 > 0.25
  EXPECT_EQ(call_this(CharacterA_UpdateSlotEmitters, kChar), 0);
  EXPECT_EQ(ldf32(kChar + 4884), 0.375f);
  EXPECT_EQ(ldf32(kChar + 4888), 0.0f);
  ASSERT_EQ(spawn_->count(), 2u);
  const FakeCall& s = spawn_->call(0);
  EXPECT_EQ(s.args[0], 0x01000040u);
  EXPECT_EQ(s.args[1], 0x19000003u);
  EXPECT_EQ(s.args[2], kScene);
  EXPECT_EQ(s.args[3], 1u);
  EXPECT_EQ(s.args[4], 0xFFFFFFFFu);
  EXPECT_EQ(s.args[6], 20u);
  EXPECT_EQ(ld32(kChar + 4876), kE1);
  EXPECT_EQ(ld32(kChar + 4880), kE2);
  // Four model points are fetched; the two middle points are computed, so they cause no call here.
  ASSERT_EQ(point_->count(), 4u);
  EXPECT_EQ(point_->call(0).args[0], 0x10000013u);
  EXPECT_EQ(point_->call(3).args[0], 0x10000019u);
  // Middle points: M2 = P19 + (P14 - P19) / 4 -> x = 25 + (20 - 25) / 4 = 23.75, w = 28 - 1.25;
  // M1 = P18 + (P13 - P18) / 4 -> x = 24 + (19 - 24) / 4 = 22.75.
  EXPECT_EQ(set_, (std::vector<Set>{{kE2, 0, 20, 23},
                                    {kE2, 2, 25, 28},
                                    {kE1, 0, 19, 22},
                                    {kE1, 2, 24, 27},
                                    {kE2, 1, 23.75f, 26.75f},
                                    {kE1, 1, 22.75f, 25.75f}}));
  // The level is above the threshold, so nothing is marked as falling.
  EXPECT_EQ(mark_->count(), 0u);
}

// Equality is the edge case: the level no longer counts as above, yet the six points are still set
// before both emitters are marked.
TEST_F(SlotEmittersTest, AtTheThresholdExistingEmittersAreMarkedAndNothingSpawns) {
  found1_ = kE1;
  found2_ = kE2;
  stf32(kChar + 4884, 0.5f);
  stf32(kChar + 4888, 0.0f);  // 0.5 + (0 - 0.5) * 0.5 = 0.25, equal to the threshold
  EXPECT_EQ(call_this(CharacterA_UpdateSlotEmitters, kChar), 0);
  EXPECT_EQ(spawn_->count(), 0u);
  EXPECT_EQ(set_point_->count(), 6u);
  ASSERT_EQ(mark_->count(), 2u);
  EXPECT_EQ(mark_->call(0).ecx, kE1);
  EXPECT_EQ(mark_->call(1).ecx, kE2);
}

// Only slot 2 has an emitter and there is no request, so nothing is spawned to complete the pair.
TEST_F(SlotEmittersTest, OneEmitterSetsNoPointsAndOnlyItIsMarked) {
  found2_ = kE2;
  st32(kChar + 4876, 0x999);  // overwritten by the look-up
  EXPECT_EQ(call_this(CharacterA_UpdateSlotEmitters, kChar), 0);
  EXPECT_EQ(ld32(kChar + 4876), 0u);
  EXPECT_EQ(point_->count(), 0u);
  EXPECT_EQ(set_point_->count(), 0u);
  ASSERT_EQ(mark_->count(), 1u);
  EXPECT_EQ(mark_->call(0).ecx, kE2);
}

// Level 0 and request 1.0 give 0.5, above the threshold, so both spawns are tried. Failure leaves
// the slots at zero; no points are set, and nothing is marked because the level is not falling.
TEST_F(SlotEmittersTest, FailedSpawnLeavesZero) {
  spawn_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  stf32(kChar + 4888, 1.0f);
  EXPECT_EQ(call_this(CharacterA_UpdateSlotEmitters, kChar), 0);
  EXPECT_EQ(ld32(kChar + 4876), 0u);
  EXPECT_EQ(ld32(kChar + 4880), 0u);
  EXPECT_EQ(set_point_->count(), 0u);
  EXPECT_EQ(mark_->count(), 0u);
}

}  // namespace slot_emitters_test
