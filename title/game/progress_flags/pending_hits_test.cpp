#include "title/game/progress_flags/pending_hits.h"

#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_progress_flags.h"

namespace pending_hits_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kSource = 0x520000;
constexpr uint32_t kPads = 0x530000;

class PendingHitsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.5f);
    stf32(guest_data::FloatThousandth, 0.001f);
    stf32(guest_data::FloatHalf, 0.5f);
    st32(kChar + 4, kScene);
    put_floats(kScene + 200, {10, 20, 30, 1});
    put_floats(kSource + 24, {7, 16, 30, 0});
    flags_ = &fake(guest_addr::Character_TestFlags, "TestFlags").pops(4).returns(0);
    refuses_ = &fake(guest_addr::Character_TestStateTable34To77, "RefusesHits").pops(4).does([this](GuestContext& g, const FakeCall&) {
      g.set_al(refuse_);
    });
    set_state_ = &fake(guest_addr::Character_SetBehaviourState, "SetBehaviourState").pops(12).does([](GuestContext& g, const FakeCall& k) {
      st32(g.g_ecx + 2028, k.args[0]);
    });
    rumble_ = &fake(guest_addr::PadManager_RequestRumble, "RequestRumble").pops(12);
    motion_ = &fake(guest_addr::Character_TestMotionCondition, "TestMotionCondition").pops(4).does([this](GuestContext& g, const FakeCall&) {
      g.set_al(motion_answer_);
    });
    clamp_ = &fake(guest_addr::GameProgress_SetClampedInt4, "SetClampedInt4").pops(4).does([](GuestContext& g, const FakeCall& k) {
      st32(g.g_ecx + 4, k.args[0]);
    });
    st32(guest_data::PadManagerObject, kPads);
    st8(guest_data::ActivePadIndex, 2);
    // States 34..67: even states take the amount, odd ones do nothing.
    put_words(guest_data::Character_ApplyPendingHit_JumpTable, {0x0CAF23, 0x0CAF41});
    for (uint32_t s = 0; s < 34; ++s) st8(guest_data::Character_ApplyPendingHit_CaseIndex + s, s & 1);
  }
  void offer_from(uint32_t amount, uint32_t kind, uint32_t priority, uint32_t rumble = 1) {
    EXPECT_EQ(call_this(Character_OfferHitFrom, kChar, amount, kind, priority, kSource, 2.5f, rumble), 24);
  }
  void apply() { EXPECT_EQ(call_this(Character_ApplyPendingHit, kChar), 0); }
  // A whole 56-byte record offered by value: its words on the stack above the return address.
  using Record = std::array<uint32_t, 14>;
  void offer_record(const Record& words) {
    EXPECT_EQ(std::apply([this](auto... w) { return call_this(Character_OfferHit, kChar, w...); }, words), 56);
  }
  FakeGuestFunction *flags_, *refuses_, *set_state_, *rumble_, *motion_, *clamp_;
  uint8_t refuse_ = 0, motion_answer_ = 0;
};

TEST_F(PendingHitsTest, OffersKeepTheHighestPriority) {
  st32(kChar + 1572, 0x44);
  offer_from(5, 7, 3);
  EXPECT_EQ(ld32(kChar + 1528), 5u);
  EXPECT_EQ(ld32(kChar + 1532), 7u);
  EXPECT_EQ(ld32(kChar + 1536), 3u);
  EXPECT_EQ(floats_at(kChar + 1540, 8), (std::vector<float>{7, 16, 30, 0, 3, 4, 0, 1}));
  EXPECT_EQ(ld32(kChar + 1572), 0x44u);
  EXPECT_EQ(ldf32(kChar + 1576), 2.5f);
  EXPECT_EQ(ld8(kChar + 1580), 1u);
  EXPECT_EQ(flags_->call(0).args[0], 3u);
  offer_from(9, 1, 3);  // equal priority: refused
  EXPECT_EQ(ld32(kChar + 1528), 5u);
  // A whole record by value, of higher priority: 53 bytes copied.
  Record words{};
  words[0] = 11;
  words[1] = 5;
  words[2] = 4;
  words[11] = 0x99;
  words[13] = 0xAABBCC01u;
  st8(kChar + 1581, 0x77);
  offer_record(words);
  EXPECT_EQ(ld32(kChar + 1528), 11u);
  EXPECT_EQ(ld32(kChar + 1536), 4u);
  EXPECT_EQ(ld32(kChar + 1572), 0x99u);
  EXPECT_EQ(ld8(kChar + 1580), 1u);
  EXPECT_EQ(ld8(kChar + 1581), 0x77u);
}

// A record offered by value replaces the pending one only with a greater priority (unsigned): an
// equal one leaves the first, and nothing of the refused record is copied.
TEST_F(PendingHitsTest, RecordOffersNeedAGreaterPriority) {
  struct Case {
    uint32_t priority;
    bool taken;
  };
  const Record pending = {5, 7, 4, 0x40E00000u, 0x41800000u, 0x41F00000u, 0, 0x40400000u, 0x40800000u, 0, 0x3F800000u, 0x44, 0x40200000u, 0x55667701u};
  for (const Case& k : {Case{0, false}, Case{3, false}, Case{4, false}, Case{5, true}, Case{0x80000000u, true}}) {
    for (uint32_t i = 0; i < 14; ++i) st32(kChar + 1528 + 4 * i, pending[i]);
    Record offer = {9, 3, k.priority, 1, 2, 3, 4, 5, 6, 7, 8, 0x99, 0x3F000000u, 0xAABBCC02u};
    offer_record(offer);
    Record want = pending;
    if (k.taken) {
      want = offer;
      want[13] = (pending[13] & 0xFFFFFF00u) | (offer[13] & 0xFFu);  // 53 bytes: +1581.. stay
    }
    EXPECT_EQ(words_at(kChar + 1528, 14), std::vector<uint32_t>(want.begin(), want.end())) << "priority " << k.priority;
  }
}

TEST_F(PendingHitsTest, RefusedOffersChangeNothing) {
  st32(kChar + 2028, 15);
  offer_from(5, 7, 3);
  st32(kChar + 2028, 0);
  flags_->returns(2);
  offer_from(5, 7, 3);
  flags_->returns(0);
  refuse_ = 1;
  offer_from(5, 7, 3);
  EXPECT_EQ(ld32(kChar + 1536), 0u);
}

TEST_F(PendingHitsTest, TakingAHitByKind) {
  struct Case {
    uint32_t kind;
    uint8_t motion;
    uint32_t state;
    std::vector<float> knock;
  };
  const Case cases[] = {
      {1, 1, 67, {9, 9, 9, 9}},
      {1, 0, 34, {9, 9, 9, 9}},
      {3, 0, 34, {9, 9, 9, 9}},
      {5, 0, 34, {3, 4, 0, 1}},
      {7, 0, 34, {0.3f, 0.4f, 0, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.kind);
    put_floats(kChar + 2292, {9, 9, 9, 9});
    motion_answer_ = k.motion;
    st32(kChar + 2028, 0);
    offer_from(0, k.kind, 1, 0);
    apply();
    EXPECT_EQ(ld32(kChar + 2028), k.state);
    EXPECT_EQ(floats_at(kChar + 2292, 4), k.knock);
    EXPECT_EQ(ld32(kChar + 1536), 0u);
  }
  EXPECT_EQ(rumble_->count(), 0u);
  // A short push of another kind: no knock-back.
  put_floats(kSource + 24, {10, 20, 29.99f, 0});
  put_floats(kChar + 2292, {9, 9, 9, 9});
  offer_from(0, 7, 1, 0);
  apply();
  EXPECT_EQ(floats_at(kChar + 2292, 4), (std::vector<float>{9, 9, 9, 9}));
}

// The knock-back of another kind: the push's squared length, its root, the reciprocal and the unit
// vector stay on the x87 stack; only the knock-back, recoil x the unit vector, is stored. Push
// (0.1391, 1.4475, 1.0285) with the recoil 0.5, and a second push with the recoil 3 (the test's own
// value of the constant), where a unit vector stored as floats would give y and z 0x400DD750 and
// 0xBDD2FB6C at 0x037F. Worked out with exact fractions, each step rounded to 53 or 24 bits and
// the stores to float.
TEST_F(PendingHitsTest, KnockBackBitExact) {
  struct Case {
    uint16_t cw;
    float recoil;
    std::vector<float> push;
    std::vector<uint32_t> knock;
  };
  const std::vector<float> push_a = {0.1391f, 1.4475f, 1.0285f, 0};
  const std::vector<float> push_b = {0x1.c29204p+0f, 0x1.ee857cp+0f, -0x1.6fc9fap-4f, 0};
  const Case cases[] = {{0x037F, 0.5f, push_a, {0x3D1FF119u, 0x3ED00C45u, 0x3E93D34Eu}},
                        {0x007F, 0.5f, push_a, {0x3D1FF118u, 0x3ED00C44u, 0x3E93D34Du}},
                        {0x037F, 3.0f, push_b, {0x40013C1Du, 0x400DD751u, 0xBDD2FB6Bu}},
                        {0x007F, 3.0f, push_b, {0x40013C1Cu, 0x400DD750u, 0xBDD2FB6Au}}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    stf32(guest_data::FloatHalf, k.recoil);
    put_words(kChar + 1528, {0, 7, 1});  // amount, kind, priority
    for (uint32_t i = 0; i < 4; ++i) stf32(kChar + 1556 + 4 * i, k.push[i]);
    st8(kChar + 1580, 0);
    apply();
    EXPECT_EQ(words_at(kChar + 2292, 3), k.knock) << std::hex << k.cw << " " << k.recoil;
  }
}

TEST_F(PendingHitsTest, TakingAHitRumblesAndLowersTheValueOnce) {
  st32(guest_data::ProgressClampedValue, 30);
  offer_from(12, 3, 1, 1);
  apply();
  ASSERT_EQ(rumble_->count(), 1u);
  EXPECT_EQ(rumble_->call(0).ecx, kPads);
  EXPECT_EQ(std::vector<uint32_t>(rumble_->call(0).args, rumble_->call(0).args + 3), (std::vector<uint32_t>{2, 0x80, 20}));
  ASSERT_EQ(clamp_->count(), 1u);
  EXPECT_EQ(clamp_->call(0).ecx, guest_data::GameProgressRecord);
  EXPECT_EQ(ld32(guest_data::ProgressClampedValue), 18u);
  apply();  // taken already
  EXPECT_EQ(clamp_->count(), 1u);
  // An amount above the value leaves 0; state 67 (odd) takes nothing.
  offer_from(50, 3, 1, 0);
  apply();
  EXPECT_EQ(ld32(guest_data::ProgressClampedValue), 0u);
  motion_answer_ = 1;
  offer_from(50, 1, 1, 0);
  st32(guest_data::ProgressClampedValue, 30);
  apply();
  EXPECT_EQ(ld32(guest_data::ProgressClampedValue), 30u);
}

TEST_F(PendingHitsTest, State35WhenTheValueIsLow) {
  struct Case {
    uint32_t value, bits, apply;
    uint8_t want;
    size_t calls;
  };
  const Case cases[] = {{32, 0, 1, 1, 1}, {33, 0, 1, 0, 0}, {32, 0x4, 1, 0, 0}, {0, 0x4, 1, 1, 1}, {5, 0, 0, 1, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.value);
    set_state_->clear();
    st32(guest_data::ProgressClampedValue, k.value);
    st32(guest_data::ProgressDerivedBits, k.bits);
    EXPECT_EQ(call_this(Character_TryEnterState35, kChar, k.apply), 4);
    EXPECT_EQ(c.al(), k.want);
    EXPECT_EQ(set_state_->count(), k.calls);
  }
  EXPECT_EQ(ld32(kChar + 2028), 35u);
}

}  // namespace pending_hits_test
