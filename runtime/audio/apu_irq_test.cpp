// The APU interrupt: from a status bit through the line to the title's routine on vector 5.
#include <gtest/gtest.h>

#include <string>

#include "runtime/audio/apu.h"
#include "runtime/audio/apu_host.h"
#include "runtime/kernel/threads/interrupts_test_fixture.h"

namespace {

class ApuIrq : public InterruptsTest {
 protected:
  void SetUp() override {
    InterruptsTest::SetUp();
    s = apu_state_create(guest_base);
    ASSERT_NE(s, nullptr);
    s->guest_ok = [](uint32_t g, uint32_t size) { return g >= 0x10000 && uint64_t{g} + size <= kRamSize; };
  }
  void TearDown() override {
    apu_state_destroy(s);
    InterruptsTest::TearDown();
  }
  std::string deliver() {
    apu_lock(s->sync);
    testing::internal::CaptureStderr();
    apu_deliver_interrupt(s);
    std::string err = testing::internal::GetCapturedStderr();
    apu_unlock(s->sync);
    return err;
  }
  MCPXAPUState* s = nullptr;
};

TEST_F(ApuIrq, EnabledStatusRunsTheRoutineUntilCleared) {
  FakeGuestFunction& isr = fake(kRoutine, "apu_isr").pops(8).returns(1);
  const uint32_t object = connect(5, kRoutine, 0xC0DE, kObj);
  const GuestRegisters before = GuestRegisters::save(c);

  // Enable off: the status bit is kept, the line stays down, nothing runs.
  apu_raise(s, kApuIntPeriodBit);
  apu_update_irq(s);
  deliver();
  EXPECT_EQ(isr.count(), 0u);

  apu_reg_write(s, kApuIntEnable, 0x9, 4);
  apu_update_irq(s);
  const std::string err = deliver();
  ASSERT_EQ(isr.count(), 1u);
  EXPECT_EQ(isr.call(0).ret, 0xDEADBEEFu);
  EXPECT_EQ(isr.call(0).args[0], object);
  EXPECT_EQ(isr.call(0).args[1], 0xC0DEu);
  EXPECT_NE(err.find("[APU] interrupt delivered to 0x00200000 -> claimed\n"), std::string::npos) << err;
  const GuestRegisters after = GuestRegisters::save(c);
  EXPECT_EQ(after.esp, before.esp) << "the thread's registers are given back";
  EXPECT_EQ(irql_current(), 0);

  // Until the title clears the bit, every pass runs the routine again.
  deliver();
  EXPECT_EQ(isr.count(), 2u);
  apu_reg_write(s, kApuIntStatus, kApuIntPeriodBit, 4);
  deliver();
  EXPECT_EQ(isr.count(), 2u);
}

// An interrupt routine that is an unplaced function, by its synthetic address, is delivered to as
// a placed one is: the delivery's check and the run resolve it alike.
TEST_F(ApuIrq, UnplacedRoutineIsDeliveredTo) {
  FakeGuestFunction& isr = fake_unplaced("Apu_TestUnplacedIsr").pops(8).returns(1);
  const uint32_t routine = unplaced_guest_address("Apu_TestUnplacedIsr");
  ASSERT_NE(routine, 0u);
  const uint32_t object = connect(5, routine, 0xC0DE, kObj);
  apu_reg_write(s, kApuIntEnable, 0x9, 4);
  apu_raise(s, kApuIntPeriodBit);
  apu_update_irq(s);
  const std::string err = deliver();
  ASSERT_EQ(isr.count(), 1u);
  EXPECT_EQ(isr.call(0).args[0], object);
  EXPECT_NE(err.find("[APU] interrupt delivered to 0xFC000000 -> claimed\n"), std::string::npos)
      << err;
}

// Each delivery runs the routine on an interrupt stack and gives the stack back: the sixteen are
// shared with the timer's and the USB controllers' interrupts, so more deliveries than there are
// stacks all run, on the first stack each time, and every stack is free after. (Last of the file:
// its deliveries use up the first three delivery lines that the cases above read.)
TEST_F(ApuIrq, EveryDeliveryGivesItsInterruptStackBack) {
  FakeGuestFunction& isr = fake(kRoutine, "apu_isr").pops(8).returns(1);
  connect(5, kRoutine, 0xC0DE, kObj);
  apu_reg_write(s, kApuIntEnable, 0x9, 4);
  apu_raise(s, kApuIntPeriodBit);
  apu_update_irq(s);
  ASSERT_EQ(irq_stack_slot_count(), 16);
  constexpr uint32_t kDeliveries = 40;
  for (uint32_t i = 0; i < kDeliveries; ++i) deliver();
  ASSERT_EQ(isr.count(), kDeliveries);
  for (uint32_t i = 0; i < kDeliveries; ++i) {
    // The routine's return address sits at the top of the first stack.
    EXPECT_EQ(isr.call(i).esp, irq_stack_slot_esp(0) - 12) << i;
  }
  int taken[16];
  for (int i = 0; i < 16; ++i) {
    taken[i] = irq_stack_slot_acquire();
    EXPECT_EQ(taken[i], i);
  }
  for (int slot : taken) irq_stack_slot_release(slot);
}

}  // namespace
