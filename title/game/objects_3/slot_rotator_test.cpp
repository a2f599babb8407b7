#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_3.h"

namespace slot_rotator_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kList = 0x530000;
constexpr float kQuarter = 1.5707964f;

class SlotRotatorTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::GameClock, 3.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatTwoPi, 6.2831855f);
    // AngleDifference(x, y): y - x brought within half a turn.
    fake(guest_addr::AngleDifference, "AngleDifference").does([](GuestContext& g, const FakeCall& k) {
      double d = static_cast<double>(std::bit_cast<float>(k.args[1])) - std::bit_cast<float>(k.args[0]);
      if (d > std::numbers::pi) d -= 2 * std::numbers::pi;
      if (d < -std::numbers::pi) d += 2 * std::numbers::pi;
      g.fpush(d);
    });
    alloc_ = &fake(guest_addr::SmallRecord28_Create, "Create").pops(4).returns(kList);
    fake(guest_addr::PairArray_AppendIndices, "Append").pops(4);
    set_at_ = &fake(guest_addr::PairArray_SetAt, "SetAt").pops(12);
    notify_ = &fake(guest_addr::ListenerRegistry_NotifyAttachment, "Notify").pops(16);
    fake(guest_addr::SmallRecord28_dtor, "Dtor");
    fake(guest_addr::MemFree, "MemFree");
  }
  void update() {
    EXPECT_EQ(call_this(SlotRotatorObject_Update, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
  }
  float angle(uint32_t i) const { return ldf32(kObj + 1024 + 4 * i); }
  FakeGuestFunction* alloc_ = nullptr;
  FakeGuestFunction* set_at_ = nullptr;
  FakeGuestFunction* notify_ = nullptr;
};

TEST_F(SlotRotatorTest, CreateConstructsTheDefaults) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  fake(guest_addr::GameObject_Construct, "GameObject_Construct");
  call_std(SlotRotatorObject_CreateStub);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(alloc.call(0).args[0], 1164u);
  alloc.returns(kObj);
  for (uint32_t off = 1020; off < 1164; off += 4) st32(kObj + off, 0xA5A5A5A5u);
  call_std(SlotRotatorObject_Create);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::SlotRotatorObject_vtable);
  EXPECT_EQ(floats_at(kObj + 1056, 3), (std::vector<float>{4.0f, 4.0f, kQuarter}));
  EXPECT_EQ(ld32(kObj + 1020), 0u);
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(ld32(kObj + 1024 + 4 * i), 0u);
    EXPECT_EQ(floats_at(kObj + 1068 + 8 * i, 2), (std::vector<float>{0.0f, 3.0f}));
    EXPECT_EQ(ld16(kObj + 1132 + 2 * i), 0u);
    EXPECT_EQ(ld16(kObj + 1148 + 2 * i), 0u);
  }
}

TEST_F(SlotRotatorTest, LoadParametersTakeNonZeroWordsAndScaleTheAngle) {
  stf32(guest_data::Float_2F619C, 0.5f);
  put_floats(kObj + 1020, {0.0f});
  put_floats(kObj + 1056, {4.0f, 4.0f, kQuarter});
  st32(kObj + 16, kNode);
  st32(kNode + 36, 0x99);
  put_floats(kNode + 52, {0.125f, 0.0f, -3.0f, 0.25f});
  EXPECT_EQ(call_this(SlotRotatorObject_LoadParameters, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObj + 952), 0x99u);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1020), 0.125f);
  EXPECT_EQ(floats_at(kObj + 1056, 2), (std::vector<float>{4.0f, -3.0f}));
  EXPECT_EQ(bits(ldf32(kObj + 1064)), bits(0.78539819f));  // 0.25 x 6.2831855 x 0.5
  st32(kNode + 56, 0x80000000u);  // -0.0 is a non-zero word
  call_this(SlotRotatorObject_LoadParameters, kObj);
  EXPECT_EQ(ld32(kObj + 1056), 0x80000000u);
  st32(kObj + 16, 0);
  st32(kObj + 952, 0);
  call_this(SlotRotatorObject_LoadParameters, kObj);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObj + 952), 0u);
}

// +1064 = (word x 6.2831855) x K with the first product rounded to a float before the second:
// 0.433 and K = 0.5475 give 0x3FBEA937 at both control words, where a product kept on the x87
// stack would give 0x3FBEA938 at 0x037F. Worked out with exact fractions.
TEST_F(SlotRotatorTest, AngleParameterRoundsAfterEachProduct) {
  stf32(guest_data::Float_2F619C, 0.5475f);
  st32(kObj + 16, kNode);
  put_floats(kNode + 52, {0.0f, 0.0f, 0.0f, 0.433f});
  for (uint32_t cw : {0x037Fu, 0x007Fu}) {
    c.g_fpu_cw = cw;
    st32(kObj + 1064, 0);
    call_this(SlotRotatorObject_LoadParameters, kObj);
    EXPECT_EQ(ld32(kObj + 1064), 0x3FBEA937u) << std::hex << cw;
  }
}

TEST_F(SlotRotatorTest, TheTailStoresTheScaledValueAndPopsThePushedWord) {
  stf32(guest_data::Float_2F619C, 2.0f);
  uint32_t esp0 = c.g_esp;
  c.push(0x1234u);  // the return address
  c.push(0x5678u);  // the word pushed on entry
  c.g_ecx = kObj;
  uint32_t top0 = c.g_fpu_top;
  c.fpush(0.5);
  SlotRotatorObject_LoadParametersTail();
  EXPECT_EQ(c.g_esp, esp0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(c.g_fpu_top, top0);
  EXPECT_EQ(bits(ldf32(kObj + 1064)), bits(6.2831855f));
}

TEST_F(SlotRotatorTest, FirstUpdateStartsEverySlotHoldingAndReportsFiveAngles) {
  update();
  EXPECT_EQ(alloc_->call(0).args[0], 1u);
  EXPECT_EQ(floats_at(kObj + 1024, 5), (std::vector<float>{0.0f, kQuarter, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(floats_at(kObj + 1076, 2), (std::vector<float>{2.0f, 3.0f}));
  EXPECT_EQ(ld16(kObj + 1150), 1u);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(ld16(kObj + 1132 + 2 * i), 2u) << i;
  for (uint32_t i = 5; i < 8; ++i) EXPECT_EQ(ld16(kObj + 1132 + 2 * i), 0u) << i;
  ASSERT_EQ(notify_->calls().size(), 5u);
  for (uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(set_at_->call(i).ecx, kList);
    EXPECT_EQ(set_at_->call(i).args[0], bits(angle(i)));
    EXPECT_EQ(set_at_->call(i).args[1], 0u);
    EXPECT_EQ(set_at_->call(i).args[2], 0x48000003u);
    EXPECT_EQ(notify_->call(i).ecx, guest_data::ListenerRegistry);
    EXPECT_EQ(notify_->call(i).args[0], kObj);
    EXPECT_EQ(notify_->call(i).args[1], kList);
    EXPECT_EQ(notify_->call(i).args[2], i);
    EXPECT_EQ(notify_->call(i).args[3], 0u);
  }
  EXPECT_EQ(call_log().last(2), (std::vector<std::string>{"Dtor", "MemFree"}));
}

TEST_F(SlotRotatorTest, TurnsByTheStepAndSnapsOntoTheTarget) {
  stf32(kObj + 1020, 0.5f);
  put_floats(kObj + 1056, {4.0f, 4.0f});
  update();  // start: slot 0 holds at 0 with no hold time
  update();  // hold over: turning towards the quarter turn
  EXPECT_EQ(ld16(kObj + 1132), 1u);
  EXPECT_EQ(ld16(kObj + 1148), 1u);
  EXPECT_EQ(floats_at(kObj + 1068, 2), (std::vector<float>{4.0f, 3.0f}));
  EXPECT_FLOAT_EQ(angle(0), 0.5f);
  update();
  EXPECT_FLOAT_EQ(angle(0), 1.0f);
  update();
  EXPECT_FLOAT_EQ(angle(0), 1.5f);
  update();
  EXPECT_EQ(bits(angle(0)), bits(kQuarter));
  EXPECT_EQ(bits(angle(1)), bits(kQuarter));  // slot 1 still holds its start angle
}

// Turning down past zero wraps to the top of the turn, which lies past the target: snapped.
TEST_F(SlotRotatorTest, TurningDownPastZeroWrapsAndSnaps) {
  stf32(kObj + 1020, 0.5f);
  st16(kObj + 1132, 2);
  put_floats(kObj + 1068, {10.0f, 3.0f});
  stf32(kObj + 1024, 0.2f);
  update();
  EXPECT_EQ(bits(angle(0)), bits(0.0f));
  stf32(kObj + 1024, 1.0f);
  update();
  EXPECT_FLOAT_EQ(angle(0), 0.5f);
}

TEST_F(SlotRotatorTest, TurningUpPastTheTurnWrapsDown) {
  stf32(kObj + 1020, 0.5f);
  st16(kObj + 1132 + 2, 1);
  st16(kObj + 1148 + 2, 0);
  put_floats(kObj + 1076, {10.0f, 3.0f});
  stf32(kObj + 1028, 6.0f);  // slot 1 turning up to 0
  update();
  EXPECT_EQ(bits(angle(1)), bits(0.0f));  // 6.5 - turn = 0.2168 lies past 0: snapped
  stf32(kObj + 1028, 5.0f);
  update();
  EXPECT_FLOAT_EQ(angle(1), 5.5f);
}

// The turn's sign tests read the title's zero constant: with another value there, each of the
// three tests follows it (answers of AngleDifference between that value and 0.0).
TEST_F(SlotRotatorTest, TheTurnTestsCompareWithTheZeroConstant) {
  struct Case {
    double first, second;
    float angle;
  };
  const Case cases[] = {
      {0.1, 0.1, 1.125f},      // below the constant: turned up, not snapped
      {0.5, 0.1, kQuarter},    // turned down, then below the constant: snapped
      {-0.1, 0.1, 1.125f},     // turned up, still below the constant: not snapped
  };
  stf32(guest_data::FloatZero, 0.25f);
  for (const Case& k : cases) {
    std::vector<double> answers = {k.first, k.second};
    size_t next = 0;
    fake(guest_addr::AngleDifference, "AngleDifference")
        .does([&answers, &next](GuestContext& g, const FakeCall&) { g.fpush(answers[next++]); });
    stf32(kObj + 1020, 0.125f);
    for (uint32_t i = 1; i < 5; ++i) st16(kObj + 1132 + 2 * i, 0);  // the others start again
    st16(kObj + 1132, 1);  // slot 0 turning towards its second angle, the quarter turn
    st16(kObj + 1148, 1);
    put_floats(kObj + 1068, {10.0f, 3.0f});
    stf32(kObj + 1024, 1.0f);
    update();
    EXPECT_EQ(next, 2u) << k.first;
    EXPECT_EQ(bits(angle(0)), bits(k.angle)) << k.first;
  }
}

TEST_F(SlotRotatorTest, AFailedListStillTurnsTheSlots) {
  alloc_->returns(0);
  stf32(kObj + 1020, 0.5f);
  update();
  update();
  EXPECT_FLOAT_EQ(angle(0), 0.5f);
  EXPECT_TRUE(notify_->calls().empty());
  for (const std::string& n : call_log()) {
    EXPECT_TRUE(n == "Create" || n == "AngleDifference") << n;
  }
}

}  // namespace slot_rotator_test
