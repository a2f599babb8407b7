/*
 * Drives the mover's update one frame at a time and checks the scene position, state, stored
 * squared distance and listener messages after it. The fixture supplies the jump table, a home
 * point at (1, 2, 3) and a speed that works out at one unit per update, so most expected positions
 * can be added up by hand. One test compares exact bits instead, to pin down where values are
 * rounded.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_objects_3.h"

namespace directed_mover_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kNode = 0x520000;

class DirectedMoverTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    uint32_t u = guest_addr::DirectedMoverObject_Update;
    // States 0 and 2 rest, 1 and 3 move; the update compares these entries with its own two body
    // addresses.
    put_words(guest_data::DirectedMoverObject_Update_JumpTable, {u + 0x372, u + 0x22, u + 0x372, u + 0x22});
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    st32(kObj + 4, kScene);
    st32(kObj + 16, kNode);
    put_floats(kNode + 4, {1.0f, 2.0f, 3.0f});
    // The w of 0.5 makes the fourth component move too, which shows that it is stepped but left
    // out of the distance.
    put_floats(kObj + 1024, {0.0f, 0.0f, -1.0f, 0.5f});  // direction
    stf32(kObj + 1044, 2.0f);   // speed: one unit per update at frame 0.5
    stf32(kObj + 1048, 6.25f);  // travel 2.5
    notify_ = &fake(guest_addr::ListenerRegistry_NotifySlot, "Notify").pops(12);
  }
  uint32_t update() {
    // Set before each call, so a zero afterwards proves that this update cleared it.
    st8(kScene + 126, 1);
    EXPECT_EQ(call_this(DirectedMoverObject_Update, kObj), 0);
    return c.g_eax;
  }
  std::vector<float> pos() const { return floats_at(kScene + 200, 4); }
  FakeGuestFunction* notify_ = nullptr;
};

TEST_F(DirectedMoverTest, ExtendsStepByStepAndSnapsToTheEnd) {
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 0.0f});
  st32(kObj + 1020, 1);
  EXPECT_EQ(update(), 2u);
  EXPECT_EQ(pos(), (std::vector<float>{1.0f, 2.0f, 2.0f, 0.5f}));
  // One unit along z gives 1.0; the 0.5 gained in w does not count.
  EXPECT_FLOAT_EQ(ldf32(kObj + 1052), 1.0f);
  EXPECT_EQ(ld8(kScene + 126), 0u);
  update();
  EXPECT_EQ(pos(), (std::vector<float>{1.0f, 2.0f, 1.0f, 1.0f}));
  EXPECT_FLOAT_EQ(ldf32(kObj + 1052), 4.0f);
  EXPECT_TRUE(notify_->calls().empty());
  update();  // 9 >= 6.25: snap to home + direction x 2.5
  // From home, z is 3 - 2.5 = 0.5 and w is 0 + 0.5 * 2.5 = 1.25, since home has no w of its own.
  EXPECT_EQ(pos(), (std::vector<float>{1.0f, 2.0f, 0.5f, 1.25f}));
  EXPECT_EQ(ld32(kObj + 1020), 2u);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1052), 6.25f);
  ASSERT_EQ(notify_->calls().size(), 1u);
  EXPECT_EQ(notify_->call(0).ecx, guest_data::ListenerRegistry);
  EXPECT_EQ(notify_->call(0).args[0], kObj);
  EXPECT_EQ(notify_->call(0).args[1], 0x10u);
  EXPECT_EQ(notify_->call(0).args[2], 1u);
  update();  // extended: resting
  EXPECT_EQ(pos(), (std::vector<float>{1.0f, 2.0f, 0.5f, 1.25f}));
  EXPECT_EQ(ld8(kScene + 126), 1u);
}

TEST_F(DirectedMoverTest, StepSquaredDistanceAndLengthStayOnTheStack) {
  // speed x frame time stays on the x87 stack for the products stored in V; the squared distance
  // from home is kept until stored in +1052, and sqrt(+1048) until the end point is stored. Expected
  // bits from a separate model with exact fractions, each x87 step (the root included) rounded to 53
  // or 24 bits and each store to a float.
  put_floats(kNode + 4, {0x1.39d5bep+1f, 0x1.ffd76p+0f, 0x1.0fcf12p+1f});
  // Hexadecimal floats fix the exact input bits, which the expected words depend on.
  put_floats(kObj + 1024, {-0x1.faf55p-1f, 0x1.8a6376p-1f, -0x1.6a2bf0p-1f, 0x1.9f387cp-1f});
  stf32(kObj + 1044, 0x1.cbe4aep+0f);
  stf32(guest_data::BaseOverFrameRate, 0x1.4c428cp-6f);
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> moved;  // the position, then +1052
    std::vector<uint32_t> end;
  };
  // The second control word selects 24-bit precision. Its y, w and squared distance after the move
  // differ from the first case in the last bits, for example 0x401397e0 against 0x401397df.
  for (const Case& k : {Case{0x037F, {0x3f8dc3df, 0x401397df, 0x3fffc407, 0x3ff328f4, 0x3ff55e6a},
                             {0xc0266010, 0x40bdbbaa, 0xbfbe1cd3, 0x40846534}},
                        Case{0x007F, {0x3f8dc3df, 0x401397e0, 0x3fffc407, 0x3ff328f5, 0x3ff55e6c},
                             {0xc026600f, 0x40bdbba9, 0xbfbe1cd2, 0x40846534}}}) {
    c.g_fpu_cw = k.cw;
    st32(kObj + 1020, 1);
    // Far beyond the distance reached, so the first update only moves.
    stf32(kObj + 1048, 100.0f);
    put_floats(kScene + 200, {0x1.24c3ccp+0f, 0x1.23983p+1f, 0x1.031078p+1f, 0x1.dec1a6p+0f});
    update();
    std::vector<uint32_t> moved = words_at(kScene + 200, 4);
    moved.push_back(ld32(kObj + 1052));
    EXPECT_EQ(moved, k.moved) << std::hex << k.cw;
    // The travel is now about 26 squared units and the position lies far outside it, so this
    // update ends the move. The end point comes from home, direction and length, so the 20s leave
    // no trace in it.
    stf32(kObj + 1048, 0x1.a06f66p+4f);
    put_floats(kScene + 200, {20, 20, 20, 0});
    update();
    EXPECT_EQ(ld32(kObj + 1020), 2u);
    EXPECT_EQ(words_at(kScene + 200, 4), k.end) << std::hex << k.cw;
  }
}

TEST_F(DirectedMoverTest, NegativeTravelSnapsToHome) {
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 0.0f});
  // No squared distance is below -1, so the first update ends the move, with length zero.
  stf32(kObj + 1048, -1.0f);
  st32(kObj + 1020, 1);
  update();
  EXPECT_EQ(pos(), (std::vector<float>{1.0f, 2.0f, 3.0f, 0.0f}));
  EXPECT_EQ(ld32(kObj + 1020), 2u);
  EXPECT_EQ(notify_->calls().size(), 1u);
}

TEST_F(DirectedMoverTest, RetractsUntilItHasPassedHome) {
  put_floats(kScene + 200, {1.0f, 2.0f, 1.5f, 1.0f});
  st32(kObj + 1020, 3);
  // The stored distance the first step is compared with; 0.25 is not greater, so the retraction
  // goes on.
  stf32(kObj + 1052, 6.25f);
  update();
  EXPECT_EQ(pos(), (std::vector<float>{1.0f, 2.0f, 2.5f, 0.5f}));
  EXPECT_FLOAT_EQ(ldf32(kObj + 1052), 0.25f);
  update();  // 3.5 is 0.25 from home: not greater, goes on
  EXPECT_EQ(pos(), (std::vector<float>{1.0f, 2.0f, 3.5f, 0.0f}));
  EXPECT_TRUE(notify_->calls().empty());
  update();  // 4.5: 2.25 > 0.25, passed home: snap with w = 0
  // Without the snap, w would be -0.5 after three steps from 1.0; it takes home's zero instead.
  EXPECT_EQ(pos(), (std::vector<float>{1.0f, 2.0f, 3.0f, 0.0f}));
  EXPECT_EQ(ld32(kObj + 1020), 0u);
  EXPECT_EQ(ld32(kObj + 1052), 0u);
  ASSERT_EQ(notify_->calls().size(), 1u);
  EXPECT_EQ(notify_->call(0).args[1], 0x20u);
}

TEST_F(DirectedMoverTest, RestingStatesDoNothingAndHighStatesFail) {
  put_floats(kScene + 200, {5.0f, 5.0f, 5.0f, 5.0f});
  for (uint32_t s : {0u, 2u}) {
    st32(kObj + 1020, s);
    EXPECT_EQ(update(), 2u);
  }
  // The first value past the four table entries.
  st32(kObj + 1020, 4);
  EXPECT_EQ(update(), 0xFFFFFFFFu);
  EXPECT_EQ(pos(), (std::vector<float>{5.0f, 5.0f, 5.0f, 5.0f}));
  EXPECT_EQ(ld8(kScene + 126), 1u);
}

}  // namespace directed_mover_test
