/*
 * Exercises the spin-pair holder on emulated guest memory, from reset and binding through placing,
 * spinning and clearing to the layout of pairs on anchors. The first fixture gives every slot its
 * own A and B with scene objects; the second builds on it with the constants, tables and random
 * source the arrangement reads. Engine calls are faked, so draws and resource lookups are fixed
 * per test. Expected values are worked out from constants picked to be easy to follow.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_7.h"

namespace spin_pair_test {

constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kObjects = 0x600000;  // A of slot i at +0x2000 i, B at +0x2000 i + 0x1000
constexpr uint32_t kAnchor = 0x5F0000;

uint32_t slot(uint32_t i) { return kSelf + 1024 + 32 * i; }
uint32_t obj_a(uint32_t i) { return kObjects + 0x2000 * i; }
uint32_t obj_b(uint32_t i) { return kObjects + 0x2000 * i + 0x1000; }
// The scene object sits inside its owner's 0x1000 block, above the ramp step at +1308, so the two
// never overlap.
uint32_t scene_of(uint32_t o) { return o + 0x800; }

class SpinPairTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    for (uint32_t i = 0; i < 6; ++i) {
      st32(obj_a(i) + 4, scene_of(obj_a(i)));
      st32(obj_b(i) + 4, scene_of(obj_b(i)));
    }
    st32(kAnchor + 4, scene_of(kAnchor));
  }
  // Writes A, B and the anchor as three neighbouring words, then the active byte. Height and spin
  // values are left for the test to set.
  void bind(uint32_t i, uint8_t active) {
    put_words(slot(i), {obj_a(i), obj_b(i), kAnchor});
    st8(slot(i) + 16, active);
  }
};

TEST_F(SpinPairTest, ResetDrawsEachLimit) {
  stf32(guest_data::FloatOne, 1.0f);
  stf32(guest_data::Float_2F7768, 0.5f);
  // The 200 bytes cover the word at +1020, the six slots and the level at +1216, so each zero
  // found later must have been written by the reset.
  guest_fill(kSelf + 1020, 0xAB, 200);
  double r = 0.0;
  auto& rnd = fake(guest_addr::Random_Float, "Random").does([&](GuestContext& g, const FakeCall&) {
    // Every draw is 0.25 higher than the last, which ties each limit to its own draw: slot 0 gets
    // 0.5 x 1.25 = 0.625 and slot 5 gets 0.5 x 2.5 = 1.25.
    r += 0.25;
    g.fpush(r);
  });
  auto& two = fake(guest_addr::ReturnTwo, "Two").returns(2);
  EXPECT_EQ(call_this(SpinPairHolderObject_Reset, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(two.count(), 1u);
  EXPECT_EQ(rnd.count(), 6u);
  EXPECT_EQ(rnd.call(0).ecx, guest_data::GameRandomSeed);
  EXPECT_EQ(ld32(kSelf + 1020), 0u);
  EXPECT_EQ(ld32(kSelf + 1216), 0u);
  for (uint32_t i = 0; i < 6; ++i) {
    for (uint32_t at : {0u, 4u, 8u, 12u, 20u}) EXPECT_EQ(ld32(slot(i) + at), 0u) << i << " " << at;
    // Read as a byte because the reset clears just that one; the three bytes after it keep the
    // fill.
    EXPECT_EQ(ld8(slot(i) + 16), 0u);
    EXPECT_EQ(ldf32(slot(i) + 28), 0.25f);
    EXPECT_EQ(ldf32(slot(i) + 24), 0.5f * (1.0f + 0.25f * (i + 1)));
  }
}

// The limit K2 x (K1 + r) keeps the sum on the x87 stack and rounds the product when it is
// stored: K1 = 1, K2 = 0.3 and the draw r = 0.0938595868 (at 0x007F as that control word leaves
// it, 0.09385958313941956) give 0x3EA80450 at 0x037F and 0x3EA8044F at 0x007F; a sum rounded to
// a float first would give 0x3EA8044F at 0x037F too. Worked out with exact fractions.
TEST_F(SpinPairTest, ResetLimitKeepsTheSumUnrounded) {
  stf32(guest_data::FloatOne, 1.0f);
  stf32(guest_data::Float_2F7768, 0.3f);
  fake(guest_addr::ReturnTwo, "Two").returns(2);
  struct Case {
    uint32_t cw;
    double r;
    uint32_t limit;
  };
  for (Case k : {Case{0x037F, 0.0938595868, 0x3EA80450u}, Case{0x007F, 0.09385958313941956, 0x3EA8044Fu}}) {
    // On the x87, 0x037F selects extended precision and 0x007F single precision, so the same
    // formula rounds its sum differently in the two cases.
    c.g_fpu_cw = k.cw;
    fake(guest_addr::Random_Float, "Random").returns_st0(k.r);
    call_this(SpinPairHolderObject_Reset, kSelf);
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(ld32(slot(i) + 24), k.limit) << std::hex << k.cw << " " << i;
  }
}

TEST_F(SpinPairTest, BindEmptiesSlotsWithoutBothObjects) {
  fake(guest_addr::RegisteredObject_GetResourceData, "Data").pops(8).does([](GuestContext& g, const FakeCall& q) {
    // Slot 2 finds no A, and the second fake below gives slot 3 an A without a B: the two ways a
    // pair can be incomplete.
    g.g_eax = q.args[0] == 2 ? 0 : obj_a(q.args[0]);
  });
  auto& loaded = fake(guest_addr::RegisteredObject_GetResourceDataLoaded, "B").pops(4).does([](GuestContext& g, const FakeCall& q) {
    g.g_eax = q.ecx == obj_a(3) ? 0 : q.ecx + 0x1000;
  });
  for (uint32_t i = 0; i < 6; ++i) {
    // Old contents must not survive in slots that end up empty, above all the B word of slot 2,
    // for which no second lookup is made.
    put_words(slot(i), {0x77, 0x88});
    st8(scene_of(obj_a(i)) + 16, 0xFF);
    st8(scene_of(obj_b(i)) + 16, 0xFF);
  }
  EXPECT_EQ(call_this(SpinPairHolderObject_BindPairs, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(loaded.call(0).args[0], 1u);
  for (uint32_t i = 0; i < 6; ++i) {
    bool bound = i != 2 && i != 3;
    EXPECT_EQ(ld32(slot(i)), bound ? obj_a(i) : 0u) << i;
    EXPECT_EQ(ld32(slot(i) + 4), bound ? obj_b(i) : 0u) << i;
    // Binding drops the shown bit alone, 0xFF to 0xFE, and objects of an incomplete pair keep
    // their flags.
    EXPECT_EQ(ld8(scene_of(obj_a(i)) + 16), bound ? 0xFEu : 0xFFu) << i;
    EXPECT_EQ(ld8(scene_of(obj_b(i)) + 16), bound ? 0xFEu : 0xFFu) << i;
  }
}

TEST_F(SpinPairTest, StepsPlacementAndClear) {
  bind(0, 1);
  // The active values 1, 2 and 0 separate the two tests in use: the step reset wants exactly 1,
  // while placement takes any nonzero byte.
  bind(1, 2);
  bind(2, 0);
  put_floats(scene_of(kAnchor) + 200, {1.0f, 2.0f, 3.0f, 4.0f});
  for (uint32_t i = 0; i < 3; ++i) stf32(slot(i) + 12, 0.5f + i);
  EXPECT_EQ(call_this(SpinPairHolderObject_ResetPairSteps, kSelf), 0);
  EXPECT_EQ(ldf32(obj_a(0) + 1308), 0.1f);
  EXPECT_EQ(ldf32(obj_b(0) + 1308), 0.1f);
  EXPECT_EQ(ld32(obj_a(1) + 1308), 0u);  // active byte 2: no step reset
  EXPECT_EQ(call_this(SpinPairHolderObject_PlacePairs, kSelf), 0);
  EXPECT_EQ(floats_at(scene_of(obj_a(0)) + 200, 4), (std::vector<float>{1.0f, 2.5f, 3.0f, 4.0f}));
  // Slot 1 has height 1.5, so the anchor's 2 becomes 3.5; B gets the same position as A.
  EXPECT_EQ(floats_at(scene_of(obj_b(1)) + 200, 4), (std::vector<float>{1.0f, 3.5f, 3.0f, 4.0f}));
  EXPECT_EQ(floats_at(scene_of(obj_a(2)) + 200, 4), (std::vector<float>{0, 0, 0, 0}));
  // Set just before clearing, to show that rate, limit and increment outlive it.
  stf32(slot(0) + 20, 0.75f);
  stf32(slot(0) + 24, 0.9f);
  stf32(slot(0) + 28, 0.3f);
  st8(scene_of(obj_a(0)) + 16, 0x03);
  EXPECT_EQ(call_this(SpinPairHolderObject_ClearPairs, kSelf), 0);
  EXPECT_EQ(ld8(scene_of(obj_a(0)) + 16), 0x02u);
  for (uint32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(ld32(slot(i) + 8), 0u);
    EXPECT_EQ(ld32(slot(i) + 12), 0u);
    EXPECT_EQ(ld8(slot(i) + 16), 0u);
  }
  EXPECT_EQ(ld32(slot(0)), obj_a(0));  // still bound
  EXPECT_EQ(floats_at(slot(0) + 20, 3), (std::vector<float>{0.75f, 0.9f, 0.3f}));
}

// K3 0.5 (rate step), K4 -3, K5 3, K6 1.
TEST_F(SpinPairTest, SpinRampsTheRateAndWrapsTheYaw) {
  stf32(guest_data::Float_2FC2A4, 0.5f);
  // Whole numbers stand in for pi so that sums are exact in binary and can be compared for
  // equality.
  stf32(guest_data::FloatMinusPi, -3.0f);
  stf32(guest_data::FloatPi, 3.0f);
  stf32(guest_data::Float_2F1A28, 1.0f);
  bind(0, 1);
  struct Case { float rate, limit, yaw, step, inc; float want_rate, want_yaw, want_step; };
  const Case cases[] = {
      {0.0f, 2.0f, 1.0f, 0.25f, 0.25f, 0.5f, 1.5f, 0.5f},
      {1.75f, 2.0f, 0.0f, 0.875f, 0.25f, 2.0f, 2.0f, 1.0f},   // the limit and the step cap
      {1.0f, 2.0f, 1.75f, 0.0f, 0.0f, 1.5f, -3.0f, 0.0f},     // above K5: K4
      {0.5f, 2.0f, -3.5f, 0.0f, 0.0f, 1.0f, -2.5f, 0.0f},     // 1 - 3.5 = -2.5: kept
      {0.5f, 2.0f, -4.5f, 0.0f, 0.0f, 1.0f, -3.0f, 0.0f},     // below K4: v + K5 = 4, then above K5: K4
      {-1.0f, 2.0f, -2.75f, 0.0f, 0.0f, -0.5f, 2.5f, 0.0f},   // below K4: restarts at v + K5, the yaw dropped
  };
  for (const Case& k : cases) {
    put_floats(slot(0) + 20, {k.rate, k.limit, k.inc});
    stf32(scene_of(obj_a(0)) + 220, k.yaw);
    stf32(obj_a(0) + 1308, k.step);
    // Preset to 1 so that the zero checked afterwards proves the spin cleared it.
    st8(scene_of(obj_a(0)) + 126, 1);
    EXPECT_EQ(call_this(SpinPairHolderObject_SpinPairs, kSelf), 0);
    EXPECT_EQ(ldf32(slot(0) + 20), k.want_rate) << k.rate << " " << k.yaw;
    float want_yaw = k.want_yaw;
    EXPECT_EQ(ldf32(scene_of(obj_a(0)) + 220), want_yaw) << k.rate << " " << k.yaw;
    // B is half a turn on and not wrapped: a yaw of 2.5 for A leaves 5.5 for B.
    EXPECT_EQ(ldf32(scene_of(obj_b(0)) + 220), 3.0f + want_yaw);
    EXPECT_EQ(ld8(scene_of(obj_a(0)) + 126), 0u);
    EXPECT_EQ(ldf32(obj_a(0) + 1308), k.want_step);
    EXPECT_EQ(ldf32(obj_b(0) + 1308), k.want_step);
  }
}

}  // namespace spin_pair_test

namespace spin_pair_arrange_test {

using spin_pair_test::kSelf;
using spin_pair_test::obj_a;
using spin_pair_test::obj_b;
using spin_pair_test::scene_of;
using spin_pair_test::slot;
constexpr uint32_t kAnchors[3] = {0x5E0000, 0x5E1000, 0x5E2000};

class ArrangeTest : public spin_pair_test::SpinPairTest {
 protected:
  void SetUp() override {
    SpinPairTest::SetUp();
    stf32(guest_data::FloatTwo, 2.0f);          // H
    stf32(guest_data::FloatOneAndHalf, 1.5f);   // K7
    stf32(guest_data::Float_2FC2A8, 0.5f);      // K8
    st32(kSelf + 1216, 1);                      // level 1: t = 2 + n
    for (uint32_t i = 0; i < 6; ++i) put_words(slot(i), {obj_a(i), obj_b(i)});
    // Every limit entry carries its own index, so the value found in a slot tells which entry was
    // read.
    for (uint32_t t = 0; t < 8; ++t) st32(guest_data::SpinPairLimitTable + 4 * t, 0x100 + t);
    rnd = &fake(guest_addr::Random_Int, "Random").returns(0);
  }
  // At level 1 the clamped count reaches entries 3 and 4 alone, at byte offsets 12 and 16, so no
  // other entry needs a value.
  void pairs(int32_t n_for_t3, int32_t n_for_t4) {
    st32(guest_data::SpinPairCountTable + 12, static_cast<uint32_t>(n_for_t3));
    st32(guest_data::SpinPairCountTable + 16, static_cast<uint32_t>(n_for_t4));
  }
  // Forgets earlier random calls, so each test counts the draws of its last arrangement. The slots
  // are not reset here. The 20 is the five arguments popped.
  void arrange(uint32_t flags, int32_t count) {
    rnd->clear();
    EXPECT_EQ(call_this(SpinPairHolderObject_ArrangePairs, kSelf, flags, static_cast<uint32_t>(count), kAnchors[0],
                        kAnchors[1], kAnchors[2]), 20);
  }
  // The anchor index (0..2) of each active slot, -1 for an inactive one.
  std::vector<int> layout() {
    std::vector<int> v;
    for (uint32_t i = 0; i < 6; ++i) {
      int a = -1;
      if (ld8(slot(i) + 16) == 1) {
        for (int j = 0; j < 3; ++j) {
          if (ld32(slot(i) + 8) == kAnchors[j]) a = j;
        }
      }
      v.push_back(a);
    }
    return v;
  }
  FakeGuestFunction* rnd;
};

TEST_F(ArrangeTest, NoGroupChangesNothing) {
  // Every flag bit except the three that select anchors is set, so the call must return before
  // drawing or writing a limit.
  pairs(4, 4);
  arrange(0x1FFFFFFF, 1);
  EXPECT_EQ(layout(), (std::vector<int>{-1, -1, -1, -1, -1, -1}));
  EXPECT_EQ(rnd->count(), 0u);
  EXPECT_EQ(ld32(slot(0) + 24), 0u);
}

TEST_F(ArrangeTest, OneGroupFillsFromSlotZero) {
  pairs(3, 5);
  // Counts of -4 and 0 are raised to 1, so all three rounds read entry 3 and give the same layout.
  for (int32_t count : {-4, 0, 1}) {
    arrange(1u << 30, count);
    EXPECT_EQ(layout(), (std::vector<int>{1, 1, 1, -1, -1, -1})) << count;
  }
  EXPECT_EQ(floats_at(slot(0) + 12, 1)[0], 2.0f);
  EXPECT_EQ(floats_at(slot(1) + 12, 1)[0], 4.0f);
  EXPECT_EQ(floats_at(slot(2) + 12, 1)[0], 6.0f);
  // Activation: enabled, steps 0.1, increment (1.5 x 1 + 1) x 0.5, limit from entry t = 3.
  EXPECT_EQ(ld16(scene_of(obj_a(0)) + 16), 1u);
  EXPECT_EQ(ld16(scene_of(obj_b(2)) + 16), 1u);
  EXPECT_EQ(ldf32(obj_b(1) + 1308), 0.1f);
  EXPECT_EQ(ldf32(slot(0) + 28), 1.25f);
  EXPECT_EQ(ld32(slot(0) + 24), 0x103u);
  // Slot 5 stays outside both layouts; its flags go from 0xFF to 0xFE because the final pass hides
  // unused pairs.
  st8(scene_of(obj_a(5)) + 16, 0xFF);
  arrange(1u << 29, 7);  // count above 2 behaves as 2: t = 4, five pairs
  EXPECT_EQ(layout(), (std::vector<int>{2, 2, 2, 2, 2, -1}));
  EXPECT_EQ(ldf32(slot(4) + 12), 10.0f);
  EXPECT_EQ(ldf32(slot(0) + 28), 1.75f);  // (1.5 + 2) x 0.5
  EXPECT_EQ(ld8(scene_of(obj_a(5)) + 16), 0xFEu);
}

TEST_F(ArrangeTest, ThreeGroupsSplitByTheRandomNumber) {
  struct Case { int32_t n; uint32_t r; std::vector<int> layout; };
  // The draw counts modulo 3: with four pairs a draw of 4 gives group 1 the extra one, and with
  // five pairs a draw of 7 leaves group 1 with one. Two pairs still give each group one.
  const Case cases[] = {
      {2, 0, {0, -1, 1, -1, 2, -1}}, {4, 0, {0, 0, 1, -1, 2, -1}}, {4, 4, {0, -1, 1, 1, 2, -1}},
      {4, 2, {0, -1, 1, -1, 2, 2}},  {5, 0, {0, -1, 1, 1, 2, 2}},  {5, 7, {0, 0, 1, -1, 2, 2}},
      {6, 1, {0, 0, 1, 1, 2, 2}},
  };
  for (const Case& k : cases) {
    // Arranging never clears an active byte, so marks from the previous case would otherwise show
    // up in this layout.
    for (uint32_t i = 0; i < 6; ++i) st8(slot(i) + 16, 0);
    pairs(k.n, k.n);
    rnd->returns(k.r);
    arrange(0xE0000000, 1);
    EXPECT_EQ(rnd->count(), 1u);
    EXPECT_EQ(rnd->call(0).ecx, guest_data::GameRandomSeed);
    EXPECT_EQ(layout(), k.layout) << k.n << " " << k.r;
    // Slot 4 is the first slot of the third group, hence one step high.
    EXPECT_EQ(ldf32(slot(4) + 12), 2.0f);  // heights restart for each group
  }
}

TEST_F(ArrangeTest, TwoGroupsDrawOnlyForThreePairs) {
  struct Case { uint32_t flags; int32_t n; uint32_t r; bool drew; std::vector<int> layout; };
  // The flags select anchors 0 and 1, then 0 and 2, then 1 and 2. Four pairs place just two and
  // draw nothing; with three, an even draw favours the first selected group and an odd one the
  // second.
  const Case cases[] = {
      {0xC0000000, 4, 0, false, {0, -1, 1, -1, -1, -1}},
      {0xA0000000, 3, 6, true, {0, 0, -1, -1, 2, -1}},
      {0x60000000, 3, 7, true, {-1, -1, 1, -1, 2, 2}},
  };
  for (const Case& k : cases) {
    for (uint32_t i = 0; i < 6; ++i) st8(slot(i) + 16, 0);
    pairs(k.n, k.n);
    rnd->returns(k.r);
    arrange(k.flags, 1);
    EXPECT_EQ(rnd->count(), k.drew ? 1u : 0u);
    EXPECT_EQ(layout(), k.layout) << std::hex << k.flags;
  }
}

}  // namespace spin_pair_arrange_test
