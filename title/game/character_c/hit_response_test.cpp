#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_progress_flags.h"

namespace hit_response_test {

constexpr uint32_t kChar = 0x500000;

class HitResponseTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.001f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::Float_2F61A0, 3.0f);
    clear_ = &fake(guest_addr::Character_ClearWord1536, "Clear").does(
        [](GuestContext&, const FakeCall& k) { st32(k.ecx + 1536, 0); });
    state_ = &fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
    st32(kChar + 1536, 1);
    st32(kChar + 5004, 160);
    put_floats(kChar + 1556, {0, 0, -4, 9});
  }
  FakeGuestFunction* clear_;
  FakeGuestFunction* state_;
};

TEST_F(HitResponseTest, AHitTakesEnergyKnocksBackAndEntersState34) {
  st32(kChar + 1528, 40);
  EXPECT_EQ(call_this(CharacterC_TakePendingHit, kChar), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Clear", "SetState"}));
  EXPECT_EQ(ld32(kChar + 5004), 120u);
  EXPECT_EQ(ld32(kChar + 1536), 0u);
  // (0, 0, -4) has length 4: the unit direction times 3, w = 0 x 3.
  EXPECT_EQ(floats_at(kChar + 2292, 4), (std::vector<float>{0, 0, -3, 0}));
  EXPECT_EQ(state_->calls()[0].args[0], 34u);
  EXPECT_EQ(state_->calls()[0].args[1], 0u);
  EXPECT_EQ(state_->calls()[0].args[2], 0u);
}

TEST_F(HitResponseTest, KnockBackNormalisedWithTheKeptLengthAtBothControlWords) {
  // The sum of squares, its root, 1 / len and the unit direction stay on the x87 stack; only the
  // knock-back, the unit direction times 3, is stored. Worked out with exact fractions, each x87
  // step rounded to 53 or to 24 bits, each store to a float (a unit direction stored as floats
  // would give y and z 0x400DD750 and 0xBDD2FB6C at 0x037F).
  put_floats(kChar + 1556, {0x1.c29204p+0f, 0x1.ee857cp+0f, -0x1.6fc9fap-4f, 9});
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> knock;
  };
  for (const Case& k : {Case{0x037F, {0x40013C1D, 0x400DD751, 0xBDD2FB6B, 0}},
                        Case{0x007F, {0x40013C1C, 0x400DD750, 0xBDD2FB6A, 0}}}) {
    c.g_fpu_cw = k.cw;
    st32(kChar + 1536, 1);
    call_this(CharacterC_TakePendingHit, kChar);
    EXPECT_EQ(words_at(kChar + 2292, 4), k.knock) << std::hex << k.cw;
  }
}

TEST_F(HitResponseTest, EnergyStopsAtZero) {
  struct Case {
    uint32_t strength;
    uint32_t energy;
    uint32_t left;
  };
  for (const Case& k : {Case{200, 50, 0}, Case{0, 50, 50}, Case{0xFFFFFFFFu, 50, 0}, Case{50, 50, 0}}) {
    st32(kChar + 1536, 1);
    st32(kChar + 1528, k.strength);
    st32(kChar + 5004, k.energy);
    call_this(CharacterC_TakePendingHit, kChar);
    EXPECT_EQ(ld32(kChar + 5004), k.left) << k.strength;
  }
  EXPECT_EQ(state_->calls().size(), 4u);  // a hit of strength 0 still knocks back
}

TEST_F(HitResponseTest, AShortDirectionIsNotNormalised) {
  stf32(guest_data::FloatZero, 0.5f);  // the zero bound also becomes the fourth component
  put_floats(kChar + 1556, {0, 0.0f, 0.0f, 9});
  call_this(CharacterC_TakePendingHit, kChar);
  EXPECT_EQ(floats_at(kChar + 2292, 4), (std::vector<float>{0, 0, 0, 1.5f}));
}

TEST_F(HitResponseTest, NoHitOrHitsHeldLeaveEverything) {
  st32(kChar + 1536, 0);
  call_this(CharacterC_TakePendingHit, kChar);
  st32(kChar + 1536, 1);
  st32(kChar + 1356, 0x10);
  call_this(CharacterC_TakePendingHit, kChar);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld32(kChar + 1536), 1u);  // the hit stays pending
  EXPECT_EQ(ld32(kChar + 5004), 160u);
}

TEST_F(HitResponseTest, InputBlockReturnsToTheStartStateWithTheControllerBlocked) {
  fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
  fake(guest_addr::Character_SuppressAllActions, "Suppress");
  for (uint8_t flag : {0, 1}) {
    clear_calls();
    st8(guest_data::ObjectTableCursorFlags, flag);
    st32(kChar + 1360, 0xFFFFFFFFu);
    st32(kChar + 1356, 0x11);
    uint32_t seen_flags = 0;
    state_->does([&](GuestContext&, const FakeCall& k) { seen_flags = ld32(k.ecx + 1356); });
    EXPECT_EQ(call_this(CharacterC_BlockInputAndReturn, kChar, 7u, 8u), 8);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"SetState", "Consume", "Suppress"}));
    EXPECT_EQ(state_->calls()[0].args[0], flag ? 102u : 1u);
    EXPECT_EQ(state_->calls()[0].args[1], 0u);
    EXPECT_EQ(seen_flags, 0x11u);
    EXPECT_EQ(ld32(kChar + 1360), 0xFFFFFDFFu);
    EXPECT_EQ(ld32(kChar + 1356), 0x81u);
    EXPECT_EQ(ldf32(kChar + 1828), 150.0f);
  }
}

}  // namespace hit_response_test
