#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_5.h"

namespace fading_push_hazard_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kNode = 0x520000;

class FadingPushHazardTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj + 4, kScene);
    st8(kScene + 126, 1);
    put_floats(kScene + 220, {0.25f});
    st16(kNode + 100, 0x8001);
    put_floats(guest_data::FloatFive, {5.0f});
    put_floats(guest_data::FloatTwoPi, {6.0f});
    stf32(guest_data::GameClock, 42.0f);
    attach_ = &fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(kNode);
    rint_ = &fake(guest_addr::Random_Int, "Int");
    rfloat_ = &fake(guest_addr::Random_Float, "Float").returns_st0(0.5);
  }
  FakeGuestFunction* attach_ = nullptr;
  FakeGuestFunction* rint_ = nullptr;
  FakeGuestFunction* rfloat_ = nullptr;
};

TEST_F(FadingPushHazardTest, SetupArmsTimerAndHeading) {
  struct Case {
    uint32_t draw;
    float seconds;
  };
  uint32_t top0 = c.g_fpu_top;
  for (const Case& k : {Case{0, 5.0f}, Case{4, 9.0f}, Case{7, 7.0f}, Case{0xFFFFFFFFu, 5.0f}}) {
    clear_calls();
    rint_->returns(k.draw);
    EXPECT_EQ(call_this(FadingPushHazard_Setup, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(attach_->call(0).ecx, kObj);
    EXPECT_EQ(attach_->call(0).args[0], 0x02000186u);
    EXPECT_EQ(attach_->call(0).args[1], 0x010000EEu);
    EXPECT_EQ(attach_->call(0).args[2], 0u);
    EXPECT_EQ(attach_->call(0).args[3], 0u);
    EXPECT_EQ(attach_->call(0).args[4], 1u);
    EXPECT_EQ(rint_->call(0).ecx, guest_data::GameRandomSeed);
    EXPECT_EQ(rfloat_->call(0).ecx, guest_data::GameRandomSeed);
    EXPECT_EQ(floats_at(kObj + 1020, 2), (std::vector<float>{k.seconds, 42.0f})) << k.draw;
    EXPECT_EQ(floats_at(kScene + 220, 1), (std::vector<float>{3.0f}));
    EXPECT_EQ(ld8(kScene + 126), 0u);
    EXPECT_EQ(ld16(kNode + 100), 0x8003u);
    EXPECT_EQ(c.g_fpu_top, top0);
  }
}

TEST_F(FadingPushHazardTest, NoModelChangesNothing) {
  attach_->returns(0);
  EXPECT_EQ(call_this(FadingPushHazard_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(rint_->count(), 0u);
  EXPECT_EQ(ld32(kObj + 1020), 0u);
  EXPECT_EQ(floats_at(kScene + 220, 1), (std::vector<float>{0.25f}));
  EXPECT_EQ(ld8(kScene + 126), 1u);
}

}  // namespace fading_push_hazard_test
