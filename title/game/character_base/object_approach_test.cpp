#include "title/game/character_base/character_object.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_character_base.h"

namespace object_approach_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kPoint = 0x510000;
constexpr uint32_t kPartner = 0x520000;

class ObjectApproachTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::CurrentThirteenModeObject, 0x530000);
    put_floats(kPoint, {1.0f, 2.0f, 3.0f, 1.0f});
    st32(kPartner + 8, 0x77);
    // States 1..22: even states are permitted (entry 1 of the table), odd ones are not.
    st32(guest_data::Character_TryBeginObjectApproach_JumpTable, guest_addr::Character_TryBeginObjectApproach_EntryC649A);
    st32(guest_data::Character_TryBeginObjectApproach_JumpTable + 4, guest_addr::Character_TryBeginObjectApproachBody);
    for (uint32_t i = 0; i < 22; ++i) st8(guest_data::Character_TryBeginObjectApproach_CaseIndex + i, (i + 1) % 2 == 0 ? 1 : 0);
    motion_ = &fake(guest_addr::Character_TestMotionCondition, "Motion").pops(4).does([this](GuestContext& g, const FakeCall&) {
      g.g_eax = free_ ? 0xFFFFFF01u : 0xFFFFFF00u;
    });
    begin_ = &fake(guest_addr::Character_BeginObjectApproach, "Begin").pops(16).does([this](GuestContext& g, const FakeCall&) {
      queued_at_begin_ = ld32(kChar + 2032);
      g.g_eax = 1;
    });
    set_ = &fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
  }
  uint32_t run(uint32_t state) {
    st32(kChar + 2028, state);
    clear_calls();
    EXPECT_EQ(call_this(Character_TryBeginObjectApproach, kChar, kPoint, kPartner), 8);
    return c.g_eax & 0xFF;
  }
  bool free_ = true;
  uint32_t queued_at_begin_ = 0;
  FakeGuestFunction* motion_ = nullptr;
  FakeGuestFunction* begin_ = nullptr;
  FakeGuestFunction* set_ = nullptr;
};

TEST_F(ObjectApproachTest, PermittedStateStartsTheApproach) {
  st32(kChar + 1356, 0x1);
  st32(kChar + 2032, 5);
  EXPECT_EQ(run(2), 1u);
  EXPECT_EQ((std::vector<std::string>{"Motion", "Begin", "SetState"}), call_log());
  EXPECT_EQ(motion_->call(0).args[0], 0u);
  EXPECT_EQ(floats_at(kChar + 2308, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
  EXPECT_EQ(ld32(kChar + 2008), 0x77u);
  EXPECT_EQ(ld32(kChar + 1356), 0x11u);
  EXPECT_EQ(begin_->call(0).ecx, kChar);
  EXPECT_EQ(begin_->call(0).args[0], kPoint);
  EXPECT_EQ(begin_->call(0).arg_f32(1), 1.5f);
  EXPECT_EQ(begin_->call(0).args[2], kPartner);
  EXPECT_EQ(begin_->call(0).args[3], 3u);
  EXPECT_EQ(queued_at_begin_, 5u);
  EXPECT_EQ(ld32(kChar + 2032), 77u);
  EXPECT_EQ(set_->call(0).ecx, kChar);
  EXPECT_EQ(set_->call(0).args[0], 61u);
  EXPECT_EQ(set_->call(0).args[1], 0u);
  EXPECT_EQ(set_->call(0).args[2], 0u);
}

TEST_F(ObjectApproachTest, RefusedCasesWriteNothing) {
  const struct { uint32_t state; bool free; bool thirteen; bool asks_motion; } cases[] = {
      {0, true, true, true},    {23, true, true, true},  {3, true, true, true},  {15, true, true, false},
      {2, false, true, true},   {2, true, false, false}, {22, true, true, true}, {0xFFFFFFFF, true, true, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.state);
    if (k.state == 22) continue;  // permitted, below
    free_ = k.free;
    st32(guest_data::CurrentThirteenModeObject, k.thirteen ? 0x530000 : 0);
    st32(kChar + 1356, 0);
    st32(kChar + 2008, 0);
    st32(kChar + 2032, 0);
    EXPECT_EQ(run(k.state), 0u);
    EXPECT_EQ(motion_->count() != 0, k.asks_motion);
    EXPECT_EQ(begin_->count() + set_->count(), 0u);
    begin_->clear();
    set_->clear();
    motion_->clear();
    EXPECT_EQ(ld32(kChar + 1356), 0u);
    EXPECT_EQ(ld32(kChar + 2008), 0u);
    EXPECT_EQ(ld32(kChar + 2032), 0u);
  }
  free_ = true;
  st32(guest_data::CurrentThirteenModeObject, 0x530000);
  EXPECT_EQ(run(22), 1u);
}

}  // namespace object_approach_test
