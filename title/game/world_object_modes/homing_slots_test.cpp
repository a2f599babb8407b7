/*
 * Checks the two routines that run a block of four 28-byte slots in emulated guest memory: the one
 * that fills them and the one that asks whether their objects are gone. The fixture writes easily
 * traced numbers over the shared guest constants, and each test replaces the engine calls with
 * fakes, so the results depend only on slot arithmetic and on what the fakes return. Expectations
 * read raw offsets inside a slot: object id at 0, velocity at 4, active flag at 20, timer at 24.
 */
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_object_modes.h"

namespace homing_slots_test {

constexpr uint32_t kObj = 0x500000;

class HomingSlotsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatTenth, 2.0f);   // Ka
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatHalfPi, std::numbers::pi_v<float> / 2);  // Kb
    stf32(guest_data::Float_307ECC, 0.5f);  // Kc
    stf32(guest_data::FloatFive, 1.0f);     // Kd
  }
  // Offsets are written out here instead of taken from the layout constants, so a changed layout
  // shows up as a failure. Slot 3, for example, starts at kObj + 1380.
  uint32_t slot(uint32_t i) { return kObj + 1296 + 28 * i; }
};

TEST_F(HomingSlotsTest, SetUpPreparesFourSlots) {
  auto& rnd = fake(guest_addr::Random_Float, "rand").returns_st0(0.5);
  for (uint32_t i = 0; i < 4; ++i) {
    // Junk in the id and in the velocity's fourth lane proves that the set-up clears both.
    st32(slot(i), 0x99);
    st32(slot(i) + 16, 0x12345678);
  }
  EXPECT_EQ(call_this(ThirteenModeObject_InitHomingSlots, kObj), 0);
  EXPECT_EQ(rnd.count(), 4u);
  EXPECT_EQ(rnd.call(0).ecx, guest_data::GameRandomSeed);
  for (uint32_t i = 0; i < 4; ++i) {
    double theta = i * (std::numbers::pi / 2);
    auto v = floats_at(slot(i) + 4, 4);
    EXPECT_EQ(ld32(slot(i)), 0u);
    EXPECT_NEAR(v[0], 2.0 * std::sin(theta), 1e-6) << i;
    EXPECT_EQ(v[1], 3.0f);  // 0.5 x 2 + 2
    EXPECT_NEAR(v[2], 2.0 * std::cos(theta), 1e-6) << i;
    EXPECT_EQ(v[3], 0.0f);
    EXPECT_EQ(ld32(slot(i) + 20), 1u);
    // The delays come out as 1, 1.5, 2 and 2.5.
    EXPECT_EQ(ldf32(slot(i) + 24), 1.0f + 0.5f * i);
  }
}

TEST_F(HomingSlotsTest, SineIsTakenAsAFloat) {
  // x = Ka x float(sin(i x Kb)) + 0 x cos: the sine is stored as a float before the product, so
  // slots 1 and 2 come out one unit away from a product with the sine's full width.
  stf32(guest_data::FloatTenth, 0x1.717fd4p+1f);   // Ka
  // This value is short enough for i x Kb to be exact even at 24 bits for i up to 3, so one set of
  // expected words serves both control words.
  stf32(guest_data::FloatHalfPi, 0x1.70385p-1f);   // Kb
  fake(guest_addr::Random_Float, "rand").returns_st0(0.5);
  const uint32_t x[4] = {0x00000000u, 0x3FF36A0Bu, 0x403721BEu, 0x4019D99Bu};
  for (uint16_t cw : {uint16_t{0x037F}, uint16_t{0x007F}}) {
    SCOPED_TRACE(testing::Message() << "cw 0x" << std::hex << cw);
    c.g_fpu_cw = cw;
    call_this(ThirteenModeObject_InitHomingSlots, kObj);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(slot(i) + 4), x[i]) << i;
  }
}

TEST_F(HomingSlotsTest, GoneOnlyWhenNoObjectIsFound) {
  for (uint32_t i = 0; i < 4; ++i) st32(slot(i), 0x10 + i);
  std::vector<uint32_t> present;
  auto& find = fake(guest_addr::AssetManager_FindObjectById, "find").pops(8).does(
      [&](GuestContext& g, const FakeCall& k) {
        g.g_eax = std::find(present.begin(), present.end(), k.args[0]) != present.end() ? 0x700000 : 0;
      });
  c.g_eax = 0xFFFFFF00;
  EXPECT_EQ(call_this(ThirteenModeObject_HomingObjectsGone, kObj), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(find.count(), 4u);
  // Only slot 1's id is registered now, which is enough to turn the answer to 0.
  present = {0x11};
  call_this(ThirteenModeObject_HomingObjectsGone, kObj);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(find.count(), 8u);  // no early exit
  // Calls 4 to 7 belong to the second run and follow slot order.
  EXPECT_EQ(find.call(4).args[0], 0x10u);
  EXPECT_EQ(find.call(7).args[0], 0x13u);
  EXPECT_EQ(find.call(4).args[1], 0u);
}

}  // namespace homing_slots_test
