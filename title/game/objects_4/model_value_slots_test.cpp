/*
 * Follows the two value slots through three requests in a row and checks which slot is written,
 * which one the model entry points at and what the getter returns. The fake for the model entry
 * notes the slot's content at the moment of the call, which shows the order of pointing and
 * writing.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"

namespace model_value_slots_test {

constexpr uint32_t kObj = 0x500000;

class ModelValueSlotsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    entry_ = &fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8).does(
        [this](GuestContext&, const FakeCall& k) { slot_at_entry_ = ld32(k.args[0]); });
    restart_ = &fake(guest_addr::GameObject_RestartAnimation, "Restart").pops(4);
    request_ = &fake(guest_addr::GameObject_RequestAnimation, "Request").pops(4);
  }
  FakeGuestFunction* entry_;
  FakeGuestFunction* restart_;
  FakeGuestFunction* request_;
  uint32_t slot_at_entry_ = 0;
};

TEST_F(ModelValueSlotsTest, RequestsAlternateTheSlots) {
  // Both slots and the selector at +1028 start at 0, so slot 0 is current and the first request
  // must move to slot 1 at +1024.
  put_words(kObj + 1020, {0, 0, 0});
  st32(kObj + 588, 0x16000004);
  EXPECT_EQ(call_this(RequestAnimationEx, kObj, 0x09000003u, 1.5f, 0x100u), 12);  // restart byte 0
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Request", "Entry"}));
  EXPECT_EQ(request_->call(0).args[0], 0x09000003u);
  EXPECT_EQ(entry_->call(0).args[0], kObj + 1024);
  EXPECT_EQ(entry_->call(0).args[1], 0u);
  EXPECT_EQ(slot_at_entry_, 0u);  // re-pointed before the value is written
  EXPECT_EQ(ld32(kObj + 1028), 1u);
  EXPECT_EQ(ldf32(kObj + 1024), 1.5f);
  EXPECT_EQ(ld32(kObj + 588), 0u);
  EXPECT_EQ(call_this(GameObject_GetModelValueSlot, kObj), 0);
  EXPECT_EQ(c.fpop(), 1.5);
  EXPECT_EQ(c.g_eax, 1u);

  clear_calls();
  EXPECT_EQ(call_this(RequestAnimationEx, kObj, 0x09000004u, 2.5f, 1u), 12);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Restart", "Entry"}));
  EXPECT_EQ(entry_->call(0).args[0], kObj + 1020);
  // The second request fills slot 0 and leaves the 1.5 of the previous request untouched in slot
  // 1.
  EXPECT_EQ(floats_at(kObj + 1020, 2), (std::vector<float>{2.5f, 1.5f}));
  EXPECT_EQ(ld32(kObj + 1028), 0u);
  call_this(GameObject_GetModelValueSlot, kObj);
  EXPECT_EQ(c.fpop(), 2.5);
  // A third request writes slot 1 again.
  EXPECT_EQ(call_this(GameObject_SetModelValueSlot, kObj, 3.5f), 4);
  // The selector goes from 0 back to 1, so 3.5 replaces the 1.5 while slot 0 keeps 2.5.
  EXPECT_EQ(floats_at(kObj + 1020, 2), (std::vector<float>{2.5f, 3.5f}));
}

}  // namespace model_value_slots_test
