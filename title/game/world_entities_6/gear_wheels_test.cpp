/*
 * Runs the wheels' guest functions on objects laid out by hand in guest memory and checks the
 * words they leave behind. The base fixture builds one wheel with a scene object, a resource node
 * and a vtable whose driven slot answers whatever the test has chosen. The first tests call the
 * factories, receivers and turn steps directly. The derived fixture adds fakes for the record and
 * listener calls, so that whole updates can be checked by call order and by the pairs they append.
 * Field offsets are written as plain numbers, so a changed layout shows up as a failure.
 */
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_world_entities_6.h"

namespace gear_wheels_test {

// The fake objects lie 0x10000 apart, far more than the offsets used in them, so a write to one
// cannot land in another. kSlot124 is the address of a fake function, not of data.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kNode = 0x530000;
constexpr uint32_t kRecord = 0x540000;
constexpr uint32_t kPairs = 0x550000;
constexpr uint32_t kSlot124 = 0x560000;
constexpr uint32_t kBlock = 0x570000;
// Stands for the head of the exception chain at the FS base. A factory links its own frame there
// and must have put this value back when it returns.
constexpr uint32_t kFsFrame = 0x4800;

class GearWheelsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The code under test loads its constants from guest memory, so they have to be set before any
    // call. With 0.5 as the fraction, a driven step moves the speed half way to the target.
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatTen, 10.0f);
    stf32(guest_data::FloatTenth, 0.1f);
    stf32(guest_data::Float_2F3888, 0.5f);
    stf32(guest_data::GameClock, 6.0f);
    st32(c.g_fs_base, kFsFrame);
    put_object(kObj, kVtable);
    put_vtable(kVtable, {});
    // Vtable entries are four bytes wide, so slot 124 is at byte 496. TurnStep calls it to ask
    // whether the wheel is driven.
    st32(kVtable + 4 * 124, kSlot124);
    st32(kObj + 4, kScene);
    st32(kObj + 16, kNode);
  }
  bool driven_ = false;
  // The lambda reads driven_ at the time of the call, so a test can switch the wheel between two
  // steps without a new fake.
  FakeGuestFunction& slot124_ = fake(kSlot124, "Driven").does([this](GuestContext& g, const FakeCall&) {
    g.g_eax = driven_ ? 1 : 0;
  });
  // Starts from the opposite of what it expects: the world-valid byte is 1 and EAX is all ones.
  // The step passes only if it clears both that byte and AL itself.
  void turn(void (*fn)(), float angle) {
    stf32(kScene + 224, angle);
    st8(kScene + 126, 1);
    c.g_eax = 0xFFFFFFFFu;
    EXPECT_EQ(call_this(fn, kObj), 0);
    EXPECT_EQ(c.al(), 0u);
    EXPECT_EQ(ld8(kScene + 126), 0u);
  }
};

TEST_F(GearWheelsTest, FactoriesAndConstructor) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
  auto& base = fake(guest_addr::SegmentObject_Construct, "Base");
  // Fills 1032 to 1063 with nines, so a field the constructor writes can be told from one it
  // leaves alone.
  put_words(kBlock + 1032, {9, 9, 9, 9, 9, 9, 9, 9});
  EXPECT_EQ(call_std(WorldEntity32FE08_CreateStub), 0);
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_EQ(alloc.calls()[0].args[0], 1056u);
  EXPECT_EQ(base.calls()[0].ecx, kBlock);
  EXPECT_EQ(ld32(kBlock), guest_data::WorldEntity32FE08_vtable);
  EXPECT_EQ(ld32(kBlock + 1032), 0u);
  EXPECT_EQ(ld32(kBlock + 1036), 0u);
  EXPECT_EQ(ld32(kBlock + 1040), 9u);  // left to the set-up
  EXPECT_EQ(floats_at(kBlock + 1048, 2), (std::vector<float>{0.0f, 6.0f}));
  EXPECT_EQ(ld32(c.g_fs_base), kFsFrame);

  put_words(kBlock + 1032, {9, 9, 9, 9, 9, 9, 9, 9});
  EXPECT_EQ(call_std(WorldEntity330000_Create), 0);
  EXPECT_EQ(alloc.calls()[1].args[0], 1064u);
  EXPECT_EQ(ld32(kBlock), guest_data::WorldEntity330000_vtable);
  // The timer with the clock of 6, then the accumulator and the factor at 1056 and 1060, which
  // only the larger wheel has.
  EXPECT_EQ(floats_at(kBlock + 1048, 4), (std::vector<float>{0.0f, 6.0f, 0.0f, 0.0f}));
  EXPECT_EQ(ld32(kBlock + 1032), 0u);
  EXPECT_EQ(ld32(kBlock + 1036), 0u);

  // With no memory the factory must answer 0, skip the base constructor and still unlink its
  // exception frame.
  alloc.returns(0);
  clear_calls();
  EXPECT_EQ(call_std(WorldEntity330000_CreateStub), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_TRUE(base.calls().empty());
  EXPECT_EQ(ld32(c.g_fs_base), kFsFrame);
}

TEST_F(GearWheelsTest, DestructorsAndDescriptors) {
  auto& base = fake(guest_addr::SegmentObject_Destruct, "Base");
  expect_deleting_dtor(PlainEntity_DeletingDestruct, guest_addr::MemFree, kObj,
                       [&](uint32_t self, uint32_t) {
                         // Shows that the jump to the base destructor was taken and that ECX still
                         // held the object.
                         ASSERT_FALSE(base.calls().empty());
                         EXPECT_EQ(base.calls().back().ecx, self);
                       });
  const std::pair<void (*)(), uint32_t> cases[] = {
      {GetTypeDescriptor32FD44, guest_data::TypeDescriptor32FD44},
      {GetTypeDescriptor32FD54, guest_data::TypeDescriptor32FD54},
      {GetTypeDescriptor32FD64, guest_data::TypeDescriptor32FD64},
      {GetTypeDescriptor32FD74, guest_data::TypeDescriptor32FD74},
      {GetTypeDescriptor32FD84, guest_data::TypeDescriptor32FD84},
      {GetTypeDescriptor32FD94, guest_data::TypeDescriptor32FD94}};
  for (auto [fn, want] : cases) {
    EXPECT_EQ(call_this(fn, kObj), 0);
    EXPECT_EQ(c.g_eax, want);
  }
}

TEST_F(GearWheelsTest, InitAndReceivers) {
  put_floats(kObj + 1040, {3.0f, 3.0f});
  stf32(kNode + 52, 4.5f);
  EXPECT_EQ(call_this(WorldEntity32FE08_InitFromResource, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(floats_at(kObj + 1040, 2), (std::vector<float>{0.0f, 4.5f}));
  // Without a node the target must fall back to 0 and not keep the 4.5 from the call before.
  st32(kObj + 16, 0);
  call_this(WorldEntity32FE08_InitFromResource, kObj);
  EXPECT_EQ(floats_at(kObj + 1040, 2), (std::vector<float>{0.0f, 0.0f}));

  // The record points to its pairs at offset 24; a pair is the key followed by the value. The
  // message numbers 77 and 1 below make no difference to the result.
  st32(kRecord + 24, kPairs);
  put_words(kPairs, {0x48000003});
  stf32(kPairs + 4, 2.5f);
  EXPECT_EQ(call_this(WorldEntity32FE08_ReceiveRate, kObj, 77u, kRecord), 8);
  EXPECT_EQ(ldf32(kObj + 1036), 2.5f);
  EXPECT_EQ(c.g_eax, kPairs);
  EXPECT_EQ(c.g_edx, bits(2.5f));
  EXPECT_EQ(call_this(WorldEntity330000_ReceiveFactor, kObj, 1u, kRecord), 8);
  EXPECT_EQ(ldf32(kObj + 1060), 2.5f);
  // A null record still pops 8 bytes, and the factor keeps the 2.5 from the call before.
  EXPECT_EQ(call_this(WorldEntity330000_ReceiveFactor, kObj, 1u, 0u), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ldf32(kObj + 1060), 2.5f);
}

TEST_F(GearWheelsTest, PlainWheelDrivenAndCoasting) {
  put_floats(kObj + 1024, {0.1f});
  // From 1036 on: coast rate 0.1, speed 1, target 3, no time left, last clock 0. The input step at
  // 1024 is 0.1 as well, so the two turns differ only in sign.
  put_floats(kObj + 1036, {0.1f, 1.0f, 3.0f, 0.0f, 0.0f});
  driven_ = true;
  turn(WorldEntity32FE08_TurnStep, 1.0f);
  EXPECT_EQ(ldf32(kScene + 224), 1.0f - 0.1f);
  EXPECT_EQ(ldf32(kObj + 1032), 0.1f);
  EXPECT_EQ(ld32(kObj + 956) & 1u, 1u);
  // speed + 0.5 x (3 - 1) = 2; the timer is re-armed to it.
  EXPECT_EQ(ldf32(kObj + 1040), 2.0f);
  EXPECT_EQ(floats_at(kObj + 1048, 2), (std::vector<float>{2.0f, 6.0f}));

  driven_ = false;
  // One second after the drive the time left is 2 - (7 - 6) = 1.
  stf32(guest_data::GameClock, 7.0f);
  turn(WorldEntity32FE08_TurnStep, 1.0f);
  EXPECT_EQ(ldf32(kScene + 224), 1.0f + 0.1f);
  EXPECT_EQ(ld32(kObj + 956) & 1u, 0u);
  EXPECT_EQ(floats_at(kObj + 1048, 2), (std::vector<float>{1.0f, 7.0f}));
  EXPECT_EQ(ldf32(kObj + 1040), static_cast<float>(1.0f / 3.0f));  // (1 / 3) x 1

  stf32(guest_data::GameClock, 9.0f);
  turn(WorldEntity32FE08_TurnStep, 0.0f);
  EXPECT_EQ(floats_at(kObj + 1048, 2), (std::vector<float>{0.0f, 9.0f}));  // clamped at 0
  // The clock moves on to 12 but the stored one stays at 9, because a timer at zero is skipped
  // altogether.
  stf32(guest_data::GameClock, 12.0f);
  turn(WorldEntity32FE08_TurnStep, 0.0f);
  EXPECT_EQ(floats_at(kObj + 1048, 2), (std::vector<float>{0.0f, 9.0f}));  // left alone
  EXPECT_EQ(ldf32(kObj + 1040), 0.0f);
}

// The plain wheel's speed bit for bit. Driven: 0.45 + (6.6 - 0.45) x 0.37, the product kept on
// the x87 stack until the speed is stored. Coasting towards the target 2.57: the time left
// 8.09 - (26.44 - 26.36) is stored, 1 / 2.57 stays on the stack for the speed. Worked out with
// exact fractions, each step rounded to 53 or 24 bits by the control word, the stores to float.
TEST_F(GearWheelsTest, PlainWheelSpeedBitExact) {
  put_floats(guest_data::Float_2F3888, {0.37f});
  struct Case {
    // The precision field of 0x007F is zero, which rounds each step to 24 bits. The driven and
    // coasting results of the two rows differ by one in the last place, so a missing or extra
    // rounding makes a row fail; the time left is the same in both.
    uint16_t cw;
    uint32_t driven, left, coasting;
  } cases[] = {{0x037F, 0x402E6E97u, 0x410028F6u, 0x40477888u}, {0x007F, 0x402E6E98u, 0x410028F6u, 0x40477889u}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kObj + 1036, {0.1f, 0.45f, 6.6f, 0.0f, 0.0f});
    driven_ = true;
    turn(WorldEntity32FE08_TurnStep, 1.0f);
    EXPECT_EQ(ld32(kObj + 1040), k.driven) << k.cw;
    // Replaces the target, the time left and the last clock, so the coasting half does not depend
    // on the timer the driven half has just set.
    put_floats(kObj + 1044, {2.57f, 8.09f, 26.36f});
    stf32(guest_data::GameClock, 26.44f);
    driven_ = false;
    turn(WorldEntity32FE08_TurnStep, 1.0f);
    EXPECT_EQ(ld32(kObj + 1048), k.left) << k.cw;
    EXPECT_EQ(ld32(kObj + 1040), k.coasting) << k.cw;
  }
}

TEST_F(GearWheelsTest, AccumulatorWheelStopsAtItsBounds) {
  driven_ = true;
  struct Case { float acc, step; float acc2, last, angle; };
  // Inside the bounds the wheel turns by minus the step. The other two rows cross 10 and 0: the
  // accumulator stops at the bound, and both the last step and the turn are 0.
  const Case cases[] = {{5.0f, 1.0f, 6.0f, 1.0f, -1.0f},
                        {9.5f, 1.0f, 10.0f, 0.0f, 0.0f},
                        {0.5f, -1.0f, 0.0f, 0.0f, 0.0f}};
  for (const Case& k : cases) {
    stf32(kObj + 1056, k.acc);
    stf32(kObj + 1024, k.step);
    turn(WorldEntity330000_TurnStep, 0.0f);
    EXPECT_EQ(ldf32(kObj + 1056), k.acc2);
    EXPECT_EQ(ldf32(kObj + 1032), k.last);
    EXPECT_EQ(ldf32(kScene + 224), k.angle);
  }
  driven_ = false;
  stf32(kObj + 1036, 0.25f);
  turn(WorldEntity330000_TurnStep, 1.0f);
  EXPECT_EQ(ldf32(kScene + 224), 1.25f);
  EXPECT_EQ(ld32(kObj + 956) & 1u, 0u);
}

// Adds fakes for what an update calls after the turn step. The pops values are the argument bytes
// each callee removes, which keeps the guest stack balanced.
class WheelUpdateTest : public GearWheelsTest {
 protected:
  std::vector<std::pair<uint32_t, uint32_t>> pairs_;
  FakeGuestFunction& create_ = fake(guest_addr::SmallRecord28_Create, "Create").pops(4).returns(kRecord);
  // Append gets the value first and the key second; the pair is stored the other way round, as key
  // and value.
  FakeGuestFunction& append_ = fake(guest_addr::PairArray_Append, "Append").pops(8).does(
      [this](GuestContext&, const FakeCall& k) { pairs_.push_back({k.args[1], k.args[0]}); });
  FakeGuestFunction& notify_ = fake(guest_addr::ListenerRegistry_NotifyAllAttachments, "Notify").pops(12);
  FakeGuestFunction& dtor_ = fake(guest_addr::SmallRecord28_dtor, "Dtor");
  FakeGuestFunction& free_ = fake(guest_addr::MemFree, "Free");
  // Clears the input step as the update expects, so a wheel that sent its input step instead of
  // its last step would send 0 and fail.
  FakeGuestFunction& clear_ = fake(guest_addr::SegmentObject_SetField1024, "Clear").pops(4).does(
      [](GuestContext& g, const FakeCall&) { st32(g.g_ecx + 1024, 0); });
};

TEST_F(WheelUpdateTest, DrivenPlainWheelSendsItsLastStep) {
  driven_ = true;
  stf32(kObj + 1024, 0.2f);
  stf32(kObj + 1036, 0.7f);
  st32(kNode + 36, 0);
  EXPECT_EQ(call_this(WorldEntity32FE08_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Driven", "Clear", "Create", "Append", "Notify",
                                                  "Dtor", "Free"}));
  EXPECT_EQ(create_.calls()[0].args[0], 10u);
  ASSERT_EQ(pairs_.size(), 1u);
  EXPECT_EQ(pairs_[0].first, 0x48000003u);
  EXPECT_EQ(pairs_[0].second, bits(0.2f));
  EXPECT_EQ(notify_.calls()[0].ecx, guest_data::ListenerRegistry);
  EXPECT_EQ(notify_.calls()[0].args[0], kObj);
  EXPECT_EQ(notify_.calls()[0].args[1], kRecord);
  EXPECT_EQ(notify_.calls()[0].args[2], 0xFFFFFFFFu);
  EXPECT_EQ(free_.calls()[0].args[0], kRecord);
  EXPECT_EQ(ldf32(kObj + 1024), 0.0f);
  // The driven wheel did not use its coast rate of 0.7, yet the update clears it.
  EXPECT_EQ(ldf32(kObj + 1036), 0.0f);
}

TEST_F(WheelUpdateTest, ForcedWheelSendsTwoPairs) {
  // driven_ stays false, so the turn step coasts and clears the driven bit; only this flag in the
  // node sets it again.
  st32(kNode + 36, 0x8000);
  put_floats(kObj + 1040, {1.5f, 4.0f});
  fake(guest_addr::CountdownTimer_UpdateB, "Left").returns_st0(2.0);
  call_this(WorldEntity32FE08_Update, kObj);
  EXPECT_EQ(ld32(kObj + 956) & 1u, 1u);
  ASSERT_EQ(pairs_.size(), 2u);
  EXPECT_EQ(pairs_[0].first, 0x48000003u);
  EXPECT_EQ(pairs_[0].second, bits(0.5f));  // (1 / 4) x 2
  EXPECT_EQ(pairs_[1].first, 0x48000003u);
  // Compared with the field as it is after the update, since the coasting step has already
  // replaced the 1.5 set above.
  EXPECT_EQ(pairs_[1].second, bits(ldf32(kObj + 1040)));
}

TEST_F(WheelUpdateTest, CoastingWheelSendsNothingAndAFailedRecordIsSkipped) {
  st32(kNode + 36, 0);
  call_this(WorldEntity32FE08_Update, kObj);
  EXPECT_TRUE(create_.calls().empty());
  driven_ = true;
  // A null record must end the broadcast before the notification, while the coast rate is still
  // cleared.
  create_.returns(0);
  call_this(WorldEntity32FE08_Update, kObj);
  EXPECT_EQ(create_.calls().size(), 1u);
  EXPECT_TRUE(notify_.calls().empty());
  EXPECT_EQ(ldf32(kObj + 1036), 0.0f);
}

TEST_F(WheelUpdateTest, AccumulatorWheelSendsTheScaledDrive) {
  // Accumulator 4 and factor 2.5 should send 4 x 0.1 x 2.5 = 1. The wheel is not driven here,
  // which shows that this class sends while coasting too.
  put_floats(kObj + 1056, {4.0f, 2.5f});
  stf32(kObj + 1036, 0.3f);
  EXPECT_EQ(call_this(WorldEntity330000_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  ASSERT_EQ(pairs_.size(), 1u);
  EXPECT_EQ(pairs_[0].second, bits(4.0f * 0.1f * 2.5f));
  EXPECT_EQ(ldf32(kObj + 1036), 0.3f);  // not cleared by this update
}

}  // namespace gear_wheels_test
