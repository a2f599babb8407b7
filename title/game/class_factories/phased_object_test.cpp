/*
 * Runs the phased object's methods, and helpers that share its layout, against guest memory laid
 * out by the fixture, with their callees replaced by recording fakes. A test writes fields, calls
 * through call_this, compares the returned count of popped argument bytes, then checks registers,
 * memory and the order of fake calls. Recorded calls pile up within a test until cleared, so later
 * counts include earlier steps. Several tests repeat one input under control words 0x037F and
 * 0x007F to prove which intermediate values stay on the x87 stack, since a value stored too early
 * would change the last bit.
 */
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"

namespace phased_object_test {

// The addresses lie 0x10000 apart, far more than the largest offset used from them (kObj + 1036),
// so a write through one never lands in another.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kVtable = 0x520000;
constexpr uint32_t kChar = 0x530000, kCharVtable = 0x531000;

// Supplies one object with its vtable, scene object and constants. A test that needs another
// answer from WrapAngle fakes the same address again, and one that needs another constant stores
// over it.
class PhasedObjectTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kObj, kVtable);
    // Each slot gets its own fake address: slot 83 sits at kVtable + 332 and points to 0x521530.
    // It is the only one of the four that takes an argument word, hence its pop of 4 bytes.
    for (uint32_t slot : {32u, 43u, 83u, 123u}) {
      st32(kVtable + 4 * slot, 0x521000 + 16 * slot);
      slots_[slot] = &fake(0x521000 + 16 * slot, "Slot" + std::to_string(slot)).pops(slot == 83 ? 4 : 0);
    }
    // The methods reach the position through the pointer at kObj + 4: x, y, z, w from scene + 200,
    // and the yaw in radians at scene + 220.
    st32(kObj + 4, kScene);
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
    stf32(kScene + 220, 0.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    // One update takes this 0.5 off the countdown, so a countdown of 0.25 ends at -0.25.
    stf32(guest_data::TickOverFrameRate, 0.5f);
    stf32(guest_data::WindClothMeshWindY, 2.0f);
    stf32(guest_data::Float_30EA9C, -100.0f);
    stf32(guest_data::Float_2F0A9C, 10.0f);
    stf32(guest_data::Float_308C0C, 20.0f);
    stf32(guest_data::Float_30EAA4, 2.0f);
    stf32(guest_data::FloatHundred, 100.0f);
    // The angle constants are built from the float pi here, so the sector cases below can hit
    // their boundaries exactly.
    stf32(guest_data::FloatPi, std::numbers::pi_v<float>);
    stf32(guest_data::Float_311514, -3 * std::numbers::pi_v<float> / 4);
    stf32(guest_data::FloatMinusQuarterPi, -std::numbers::pi_v<float> / 4);
    stf32(guest_data::FloatThreeQuarterPi, 3 * std::numbers::pi_v<float> / 4);
    stf32(guest_data::FloatQuarterPi, std::numbers::pi_v<float> / 4);
    // A quarter is exact in binary, so the draws below give round sums that can be compared with
    // EXPECT_EQ.
    random_ = &fake(guest_addr::Random_Float, "Random").returns_st0(0.25);
    // Hands its argument back unchanged, which lets a test see the angle before wrapping in the
    // method's own result.
    wrap_ = &fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(0)); });
  }
  // Filled by fakes while the guest call is still running, because the stack words they copy
  // belong to that call.
  std::vector<float> offset_;
  std::vector<uint32_t> words_;
  // Indexed by vtable slot number, so 124 entries make room for slot 123; entries for slots
  // without a fake stay null.
  FakeGuestFunction* slots_[124] = {};
  FakeGuestFunction *random_, *wrap_;
};

TEST_F(PhasedObjectTest, ResetAndCountdownTests) {
  // 0x0101 sets the bytes at 1032 and 1033 together, so the 16-bit read after the reset shows that
  // both were cleared.
  put_words(kObj + 1020, {1, 2, 3, 0x0101});
  EXPECT_EQ(call_this(PhasedObject_ResetBlock, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ((std::vector<uint32_t>{ld32(kObj + 1020), ld32(kObj + 1024), ld32(kObj + 1028), ld16(kObj + 1032)}),
            (std::vector<uint32_t>{0, 0, 0, 0}));
  // The comparison is strict and fails for NaN: 2.0 equals the limit and answers 0, and only 2.5
  // answers 1.
  for (float v : {2.0f, 2.5f, std::nanf("")}) {
    stf32(kObj + 1020, v);
    EXPECT_EQ(call_this(PhasedObject_IsCountdownAbove, kObj), 0);
    EXPECT_EQ(c.al(), v == 2.5f ? 1 : 0);
  }
  // With no active character set the answer is 0, and `this` plays no part, so a null one will do.
  EXPECT_EQ(call_this(ActiveCharacter_TestFlags3, 0u), 0);
  EXPECT_EQ(c.al(), 0);
  st32(guest_data::ActiveCharacter, kChar);
  // The callee answers 2 while the method must answer 1: a nonzero result is turned into a plain 0
  // or 1.
  auto& flags = fake(guest_addr::Character_TestFlags, "Flags").pops(4).returns(2);
  EXPECT_EQ(call_this(ActiveCharacter_TestFlags3, 0u), 0);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(flags.call(0).args[0], 3u);
  flags.returns(0);
  EXPECT_EQ(call_this(ActiveCharacter_TestFlags3, 0u), 0);
  EXPECT_EQ(c.al(), 0);
}

// The first update meets event 0x16000004: it applies the camera axes before calling slot 43, sets
// the byte at 1032, clears the event word and steps the countdown.
TEST_F(PhasedObjectTest, BaseUpdateConsumesTheStepEventAndCountsDown) {
  auto& axes = fake(guest_addr::GameObject_ApplyCameraAxes, "Axes").pops(4);
  st32(kObj + 588, 0x16000004);
  stf32(kObj + 1020, 0.25f);
  EXPECT_EQ(call_this(PhasedObject_BaseUpdate, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Axes", "Slot43"}));
  EXPECT_EQ(axes.call(0).args[0], kObj + 1036);
  EXPECT_EQ(ld8(kObj + 1032), 1);
  EXPECT_EQ(ld32(kObj + 588), 0u);
  EXPECT_EQ(ldf32(kObj + 1020), -0.25f);
  clear_calls();
  // With byte 1033 set and a different event, the update calls slot 43 alone, clears byte 1032 and
  // leaves the event word in place. The countdown is already below zero and is not stepped again.
  st8(kObj + 1033, 1);
  st32(kObj + 588, 0x16000005);
  EXPECT_EQ(call_this(PhasedObject_BaseUpdate, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Slot43"}));
  EXPECT_EQ(ld8(kObj + 1032), 0);
  EXPECT_EQ(ld32(kObj + 588), 0x16000005u);
  EXPECT_EQ(ldf32(kObj + 1020), -0.25f);
}

TEST_F(PhasedObjectTest, PhaseAndCountdownDraws) {
  EXPECT_EQ(call_this(Object_SetPhase1028, kObj, -100.0f), 4);
  EXPECT_EQ(ldf32(kObj + 1028), -100.0f);  // equal to the threshold: kept
  EXPECT_EQ(random_->count(), 0u);
  // A phase under the threshold of -100 asks for a random one, so the stored value is the draw
  // itself, 0.25.
  EXPECT_EQ(call_this(Object_SetPhase1028, kObj, -1000.0f), 4);
  EXPECT_EQ(ldf32(kObj + 1028), 0.25f);

  // A spread of zero stores the base 5 without drawing: the single draw counted below belongs to
  // the phase call above.
  EXPECT_EQ(call_this(PhasedObject_SetCountdownRandom, kObj, 5.0f, 0.0f), 8);
  EXPECT_EQ(ldf32(kObj + 1020), 5.0f);
  EXPECT_EQ(random_->count(), 1u);
  // Base plus spread times draw: 5 + 4 × 0.25 = 6. The two calls after it give 10 × 0.25 = 2.5 and
  // 130 + 20 × 0.25 = 135, each with one draw, which makes four in all.
  EXPECT_EQ(call_this(PhasedObject_SetCountdownRandom, kObj, 5.0f, 4.0f), 8);
  EXPECT_EQ(ldf32(kObj + 1020), 6.0f);
  EXPECT_EQ(call_this(PhasedObject_RandomizeCountdown, kObj), 0);
  EXPECT_EQ(ldf32(kObj + 1020), 2.5f);
  EXPECT_EQ(call_this(PhasedObject_RandomizeCountdown130, kObj), 0);
  EXPECT_EQ(ldf32(kObj + 1020), 135.0f);
  EXPECT_EQ(random_->count(), 4u);
}

// The random countdowns keep spread × r on the x87 stack for the sum; only the sum is stored.
// Expected bits from exact fractions, each step rounded to 53 or 24 bits, the store to a float.
TEST_F(PhasedObjectTest, CountdownDrawsKeepTheProductOnTheX87Stack) {
  // The draw is about 0.860, so the first countdown is roughly 2.673 + 4.966 × 0.860 = 6.944. The
  // factors are full 24-bit values, so their product does not fit a float and its rounding
  // matters.
  random_->returns_st0(0x1.b84aeap-1f);
  stf32(guest_data::Float_308C0C, 0x1.44b7b2p+2f);
  for (auto [cw, set, long_draw] : {std::tuple<uint16_t, uint32_t, uint32_t>{0x037F, 0x40DE3587, 0x43065CF5},
                                    {0x007F, 0x40DE3588, 0x43065CF6}}) {
    // Under 0x007F the product is rounded to 24 bits before the addition, and the sum ends one
    // unit higher in the last place than under 0x037F.
    c.g_fpu_cw = cw;
    EXPECT_EQ(call_this(PhasedObject_SetCountdownRandom, kObj, 0x1.5629fep+1f, 0x1.3dda3ep+2f), 8);
    EXPECT_EQ(ld32(kObj + 1020), set) << std::hex << cw;
    EXPECT_EQ(call_this(PhasedObject_RandomizeCountdown130, kObj), 0);
    EXPECT_EQ(ld32(kObj + 1020), long_draw) << std::hex << cw;
  }
}

TEST_F(PhasedObjectTest, RelativeHeadingAndSectors) {
  // The object at (1, 2, 3); the point at (1, 0, 0): bearing atan2(0, 3) = 0.
  EXPECT_EQ(call_this(Object_RelativeHeadingToPoint, kObj, 1.0f, 0.0f, 0.0f, 0.0f), 16);
  // The offset is the object less the point, and the result is 1 + 2 × wrapped angle with the
  // fixture's constants: a bearing of 0 gives 1. The point's y and w have no effect, as the next
  // call shows with 9 in both.
  EXPECT_EQ(c.fpop(), 1.0);
  EXPECT_EQ(call_this(Object_RelativeHeadingToPoint, kObj, 0.0f, 9.0f, 3.0f, 9.0f), 16);  // atan2(1, 0)
  // Here the offset is (1, 0), so the bearing is pi/2 and the answer is 1 + 2 × pi/2 = 1 + pi.
  EXPECT_FLOAT_EQ(static_cast<float>(c.fpop()), 1.0f + std::numbers::pi_v<float>);

  struct Case {
    float wrapped;
    int32_t sector;
  };
  // Dividing by 4 is exact in binary, so -3 * q and 3 * q round to the same floats as the
  // thresholds stored in SetUp.
  const float q = std::numbers::pi_v<float> / 4;
  // A boundary belongs to the sector further from zero: -3q gives -2 and -q gives -1, while q
  // gives 1 and 3q gives 2. Strictly between -q and q the sector is 0, and NaN ends there too
  // because it passes no threshold.
  for (const Case& k : {Case{-3 * q, -2}, Case{-2.9f * q, -1}, Case{-q, -1}, Case{-0.5f * q, 0}, Case{0.0f, 0},
                        Case{q, 1}, Case{2 * q, 1}, Case{3 * q, 2}, Case{std::nanf(""), 0}}) {
    // The wrapped angle is forced for each case, so the point passed below can stay the same
    // throughout.
    fake(guest_addr::WrapAngle, "Wrap").does([k](GuestContext& g, const FakeCall&) { g.fpush(k.wrapped); });
    EXPECT_EQ(call_this(Object_HeadingSectorToPoint, kObj, 4.0f, 2.0f, 7.0f, 1.0f), 16);
    EXPECT_EQ(static_cast<int32_t>(c.g_eax), k.sector) << k.wrapped;
  }
}

// The offsets go from the x87 stack into FPATAN; the angle less the yaw is stored for WrapAngle,
// and K_offset + K_scale × the wrapped angle is answered in ST0. Expected values from exact
// fractions, each x87 step rounded to 53 or 24 bits, atan2 of the C library, the stores to floats.
TEST_F(PhasedObjectTest, RelativeHeadingKeepsItsStepsOnTheX87Stack) {
  auto& wrap = fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(0)); });
  struct Case {
    // Only x and z are listed, for the object and then the point, since the height takes no part
    // in the bearing. The last member, k, goes into Float_30EAA4, the factor of the wrapped angle.
    float pos[2], p[2], yaw, k;
    uint16_t cw;
    uint32_t arg;
    double result;
  };
  // Each input appears once per control word. In the first pair the stored angle is the same and
  // only the result differs; in the second pair the angle given to WrapAngle already differs in
  // its last bit.
  const Case cases[] = {
      {{0x1.9e2dc2p-5f, 0x1.abb018p+0f}, {0x1.014a92p-3f, -0x1.47eb9cp-1f}, -0x1.51b904p-6f, 0x1.fa82ep-4f, 0x037F,
       0xBC42496A, 0x1.ff3fcbc899f7ap-1},
      {{0x1.9e2dc2p-5f, 0x1.abb018p+0f}, {0x1.014a92p-3f, -0x1.47eb9cp-1f}, -0x1.51b904p-6f, 0x1.fa82ep-4f, 0x007F,
       0xBC42496A, 0x1.ff3fccp-1},
      {{-0x1.18ceeap+1f, 0x1.0ad44p+1f}, {0x1.952866p+0f, -0x1.7836c8p+0f}, -0x1.2b2a88p-7f, 0x1.d69f82p-2f, 0x037F,
       0xBF4E7C0B, 0x1.4233cdf416b5p-1},
      {{-0x1.18ceeap+1f, 0x1.0ad44p+1f}, {0x1.952866p+0f, -0x1.7836c8p+0f}, -0x1.2b2a88p-7f, 0x1.d69f82p-2f, 0x007F,
       0xBF4E7C0A, 0x1.4233dp-1},
  };
  for (const Case& k : cases) {
    put_floats(kScene + 200, {k.pos[0], 2.0f, k.pos[1], 1.0f});
    stf32(kScene + 220, k.yaw);
    stf32(guest_data::Float_30EAA4, k.k);
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(Object_RelativeHeadingToPoint, kObj, k.p[0], 0.0f, k.p[1], 0.0f), 16);
    // Compared as a double without tolerance, because a detour of the result through a float would
    // drop bits of the 0x037F answer.
    EXPECT_EQ(c.fpop(), k.result) << std::hex << k.cw << " " << k.yaw;
    // Calls accumulate over the cases, so the newest one is read.
    EXPECT_EQ(wrap.call(wrap.count() - 1).args[0], k.arg) << std::hex << k.cw << " " << k.yaw;
  }
}

// atan2 of the stored offset plus π stays on the x87 stack for the yaw's subtraction; the angle
// handed to WrapAngle is stored. Expected bits from exact fractions, each step rounded to 53 or 24
// bits, atan2 of the C library, the store to a float.
TEST_F(PhasedObjectTest, SectorAngleKeepsTheSumOnTheX87Stack) {
  // Zero is enough as an answer, since this test looks only at the argument.
  auto& wrap = fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall&) { g.fpush(0.0); });
  put_floats(kScene + 200, {0x1.952866p+0f, 2.0f, -0x1.7836c8p+0f, 1.0f});
  stf32(kScene + 220, 0x1.7c7e8p+0f);
  // The steps are about -0.8144 for the atan2, 2.3272 after adding pi and 0.8409 after taking off
  // the yaw of 1.4863. Storing the sum before the subtraction would lose the bit that tells the
  // two rows apart.
  for (auto [cw, want] : {std::pair<uint16_t, uint32_t>{0x037F, 0x3F57467D}, {0x007F, 0x3F57467C}}) {
    c.g_fpu_cw = cw;
    EXPECT_EQ(call_this(Object_HeadingSectorToPoint, kObj, -0x1.d40386p+1f, 2.0f, 0x1.bcb716p+1f, 1.0f), 16);
    EXPECT_EQ(wrap.call(wrap.count() - 1).args[0], want) << std::hex << cw;
  }
}

TEST_F(PhasedObjectTest, SectorArgumentsHoldTheOffset) {
  fake(guest_addr::WrapAngle, "Wrap").does([this](GuestContext& g, const FakeCall& k) {
    // The 12 bytes skipped are WrapAngle's return address, its one argument and the caller's own
    // return address.
    offset_ = floats_at(k.esp + 12, 4);  // the caller's argument words
    g.fpush(0.0);
  });
  EXPECT_EQ(call_this(Object_HeadingSectorToPoint, kObj, 4.0f, 2.0f, 7.0f, 1.0f), 16);
  // The point less the object: (4, 2, 7, 1) - (1, 2, 3, 1). This is the opposite sense to
  // Object_RelativeHeadingToPoint, which is why the sector method adds pi to its atan2.
  EXPECT_EQ(offset_, (std::vector<float>{3.0f, 0.0f, 4.0f, 0.0f}));
}

TEST_F(PhasedObjectTest, SendDirectionToTheActiveCharacter) {
  put_object(kChar, kCharVtable);
  // The message goes out as a virtual call through slot 122 of the character, with 14 argument
  // words, hence 56 bytes popped by the callee.
  st32(kCharVtable + 4 * 122, 0x532000);
  auto& contact = fake(0x532000, "Contact").pops(56).returns(0x66).does([this](GuestContext&, const FakeCall& k) {
    words_.clear();
    for (uint32_t i = 0; i < 14; ++i) words_.push_back(ld32(k.esp + 4 + 4 * i));
  });
  st32(guest_data::ActiveCharacter, kChar);
  slots_[32]->returns(0x44);
  EXPECT_EQ(call_this(Object_SendDirectionToActiveCharacter, kObj, 32u, 10.0f, 0.0f), 12);
  EXPECT_EQ(c.g_eax, 0x66u);
  EXPECT_EQ(contact.call(0).ecx, kChar);
  // At angle 0 the sine is 0 and the cosine 1, so the vector's x is 1 and its z is 1 - 100 = -99.
  float dz = 1.0f - 100.0f;
  uint32_t dz_bits;
  std::memcpy(&dz_bits, &dz, 4);
  // Words 3 to 6 are the object's position, 7 to 10 the computed vector, word 11 the caller's 10.0
  // and word 12 what slot 32 answered.
  EXPECT_EQ(words_, (std::vector<uint32_t>{32, 0, 1, 0x3F800000, 0x40000000, 0x40400000, 0x3F800000, 0x3F800000, 0, dz_bits,
                                           0, 0x41200000, 0x44, 0}));
}

TEST_F(PhasedObjectTest, SendDirectionKeepsTheSineProductOnTheX87Stack) {
  // 1 - 100 sin a and 1 - 100 cos a with the sine, cosine and products kept. Expected bits from
  // exact fractions, each step rounded to 53 or 24 bits, sine and cosine of the C library (a
  // below pi/4), the stores to floats.
  put_object(kChar, kCharVtable);
  st32(kCharVtable + 4 * 122, 0x532000);
  fake(0x532000, "Contact").pops(56).returns(0x66).does([this](GuestContext&, const FakeCall& k) {
    words_.clear();
    for (uint32_t i = 0; i < 14; ++i) words_.push_back(ld32(k.esp + 4 + 4 * i));
  });
  st32(guest_data::ActiveCharacter, kChar);
  struct Case {
    uint16_t cw;
    uint32_t x, z;
  };
  // Only x shows the difference between the precisions; z comes out as the same float under both.
  for (const Case& k : {Case{0x037F, 0xC27E0561, 0xC296D3E1}, Case{0x007F, 0xC27E0560, 0xC296D3E1}}) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(Object_SendDirectionToActiveCharacter, kObj, 32u, 10.0f, 0x1.66f588p-1f), 12);
    // Stops the test before the indexing below if the character was never called, as the vector
    // would then be empty.
    ASSERT_EQ(words_.size(), 14u);
    EXPECT_EQ(words_[7], k.x) << std::hex << k.cw;
    EXPECT_EQ(words_[9], k.z) << std::hex << k.cw;
  }
}

TEST_F(PhasedObjectTest, RequestAnimationWithPhase) {
  constexpr uint32_t kItem = 0x540000;
  auto& has = fake(guest_addr::ResourceObj_HasEntry140, "Has").pops(4).returns(0);
  auto& request = fake(guest_addr::GameObject_RequestAnimation, "Request").pops(4);
  auto& restart = fake(guest_addr::GameObject_RestartAnimation, "Restart").pops(4);
  auto& entry = fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
  // The scene holds the item's address plus 4, and the method takes the 4 off again before asking
  // the item.
  st32(kScene + 316, kItem + 4);
  EXPECT_EQ(call_this(Object_RequestAnimationWithPhase, kObj, 0x09000007u, 0.5f, 0u), 12);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(has.call(0).ecx, kItem);
  EXPECT_EQ(request.count(), 0u);
  has.returns(1);
  // 0x100 still leads to a plain request and not a restart: only the low byte of the last argument
  // decides.
  EXPECT_EQ(call_this(Object_RequestAnimationWithPhase, kObj, 0x09000007u, 0.5f, 0x100u), 12);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(request.call(0).args[0], 0x09000007u);
  EXPECT_EQ(ldf32(kObj + 1028), 0.5f);
  // 0x3F000000 is 0.5, the phase just stored at 1028, passed on as raw bits together with entry 0.
  EXPECT_EQ(entry.call(0).args[0], 0x3F000000u);
  EXPECT_EQ(entry.call(0).args[1], 0u);
  EXPECT_EQ(ld32(kObj + 1024), 0x09000007u);
  st32(kScene + 316, 4);  // an empty list: no test, requested anyway
  // This call restarts because the low byte is 1, and its phase under -100 is replaced by the
  // draw. The count of Has stays at 2 from the two earlier calls.
  EXPECT_EQ(call_this(Object_RequestAnimationWithPhase, kObj, 0x09000008u, -1000.0f, 1u), 12);
  EXPECT_EQ(has.count(), 2u);
  EXPECT_EQ(restart.call(0).args[0], 0x09000008u);
  EXPECT_EQ(ldf32(kObj + 1028), 0.25f);
}

TEST_F(PhasedObjectTest, PickAssetPointAwayFromTheObject) {
  constexpr uint32_t kRecord = 0x550000, kResult = 0x560000, kIndex = 0x560010;
  auto& find = fake(guest_addr::AssetManager_Find, "Find").pops(4).returns(kRecord);
  st32(kRecord + 72, 3);
  // The offset counts from its own field: 76 + 4 = 80. Entries are 40 bytes apart, and distance
  // uses x and z only, so entry 0 counts as on the object although its y is 3 higher.
  st32(kRecord + 76, 4);  // table at +80
  put_floats(kRecord + 80, {1.0f, 5.0f, 3.0f});         // entry 0: on the object
  put_floats(kRecord + 120, {1.0f, 6.0f, 10.0f});       // entry 1: 7 away
  put_floats(kRecord + 160, {20.0f, 7.0f, 3.0f});       // entry 2: 19 away
  std::vector<uint32_t> draws{0, 4, 2};
  size_t next = 0;
  // An extra draw would make at() throw, so a loop that runs too long cannot pass unnoticed.
  auto& rnd = fake(guest_addr::Random_Int, "RandomInt").does([&](GuestContext& g, const FakeCall&) { g.g_eax = draws.at(next++); });
  EXPECT_EQ(call_this(Object_PickAssetPointAwayFrom, kObj, kResult, 0x0C000001u, 10.0f, kIndex), 16);
  EXPECT_EQ(c.g_eax, kResult);
  EXPECT_EQ(find.call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(rnd.count(), 3u);  // 0 (too close), 4 mod 3 = 1 (7 away), 2 (19 away)
  EXPECT_EQ(floats_at(kResult, 4), (std::vector<float>{20.0f, 7.0f, 3.0f, 0.0f}));
  EXPECT_EQ(ld32(kIndex), 2u);

  // A minimum at zero: entry 0, no draw.
  st32(kIndex, 9);
  // A minimum of zero is met without a test, and the 9 in the index word is replaced by 0.
  EXPECT_EQ(call_this(Object_PickAssetPointAwayFrom, kObj, kResult, 0x0C000001u, 0.0f, kIndex), 16);
  EXPECT_EQ(rnd.count(), 3u);
  EXPECT_EQ(ld32(kIndex), 0u);
  EXPECT_EQ(floats_at(kResult, 4), (std::vector<float>{1.0f, 5.0f, 3.0f, 0.0f}));

  // No entry far enough and no entries to draw from: the loop gives up instead of spinning.
  st32(kRecord + 72, 0);
  // The last argument, the index address, may be zero when the caller does not want the index.
  EXPECT_EQ(call_this(Object_PickAssetPointAwayFrom, kObj, kResult, 0x0C000001u, 10.0f, 0u), 16);
  EXPECT_EQ(rnd.count(), 3u);
  EXPECT_EQ(floats_at(kResult, 4), (std::vector<float>{1.0f, 5.0f, 3.0f, 0.0f}));

  // Without a record the index is not written.
  find.returns(0);
  st32(kIndex, 9);
  EXPECT_EQ(call_this(Object_PickAssetPointAwayFrom, kObj, kResult, 0x0C000001u, 10.0f, kIndex), 16);
  EXPECT_EQ(ld32(kIndex), 9u);
}

// The draws go on until a point far enough comes, however many miss first; only a table without
// such a point keeps the first point drawn.
TEST_F(PhasedObjectTest, PickAssetPointDrawsUntilAPointFarEnoughComes) {
  constexpr uint32_t kRecord = 0x550000, kResult = 0x560000, kIndex = 0x560010;
  fake(guest_addr::AssetManager_Find, "Find").pops(4).returns(kRecord);
  st32(kRecord + 72, 2);
  st32(kRecord + 76, 4);
  put_floats(kRecord + 80, {1.0f, 5.0f, 3.0f});    // entry 0: on the object
  put_floats(kRecord + 120, {20.0f, 7.0f, 3.0f});  // entry 1: 19 away
  uint32_t misses = 0, drawn = 0;
  auto& rnd = fake(guest_addr::Random_Int, "RandomInt").does([&](GuestContext& g, const FakeCall&) {
    // Answers entry 0 for the first `misses` draws and entry 1 from then on, so 100 misses need
    // exactly 101 draws.
    g.g_eax = drawn++ < misses ? 0u : 1u;
  });
  for (uint32_t n : {100u, 101u, 400u}) {
    misses = n;
    drawn = 0;
    rnd.clear();
    st32(kIndex, 9);
    EXPECT_EQ(call_this(Object_PickAssetPointAwayFrom, kObj, kResult, 0x0C000001u, 10.0f, kIndex),
              16);
    EXPECT_EQ(rnd.count(), n + 1) << n;
    EXPECT_EQ(ld32(kIndex), 1u) << n;
    EXPECT_EQ(floats_at(kResult, 4), (std::vector<float>{20.0f, 7.0f, 3.0f, 0.0f})) << n;
  }
  // Both points too close: the loop would never end; one draw, and that point is kept.
  put_floats(kRecord + 120, {1.0f, 7.0f, 12.0f});  // 9 away
  misses = 0;
  drawn = 0;
  rnd.clear();
  EXPECT_EQ(call_this(Object_PickAssetPointAwayFrom, kObj, kResult, 0x0C000001u, 10.0f, kIndex),
            16);
  EXPECT_EQ(rnd.count(), 1u);
  EXPECT_EQ(ld32(kIndex), 1u);
  EXPECT_EQ(floats_at(kResult, 4), (std::vector<float>{1.0f, 7.0f, 12.0f, 0.0f}));
}

TEST_F(PhasedObjectTest, PickAssetPointComparesTheKeptDistance) {
  // Entry 0 lies at dx = 2 - 2^-22, dz = 2^-10 - 2^-34 from the object: its distance is below the
  // minimum 2 with 53-bit steps (drawn again: entry 1) and rounds to 2 with 24-bit steps (taken).
  // Exact fractions, each step rounded.
  constexpr uint32_t kRecord = 0x550000, kResult = 0x560000, kIndex = 0x560010;
  fake(guest_addr::AssetManager_Find, "Find").pops(4).returns(kRecord);
  st32(kRecord + 72, 2);
  st32(kRecord + 76, 4);
  // The squares add up to 4 - 2^-44 + 2^-68, just short of the squared minimum 4. That gap
  // survives 53-bit steps but not 24-bit ones.
  put_floats(kScene + 200, {3.0f, 2.0f, 0x1.fffffep-11f, 1.0f});
  put_floats(kRecord + 80, {0x1.000004p+0f, 5.0f, 0.0f});
  put_floats(kRecord + 120, {50.0f, 6.0f, 50.0f});
  std::vector<uint32_t> draws{0, 1};
  size_t next = 0;
  // The modulo starts the sequence over if a call draws more than twice.
  fake(guest_addr::Random_Int, "RandomInt").does([&](GuestContext& g, const FakeCall&) { g.g_eax = draws.at(next++ % 2); });
  for (auto [cw, index] : {std::pair<uint16_t, uint32_t>{0x037F, 1}, {0x007F, 0}}) {
    c.g_fpu_cw = cw;
    next = 0;
    EXPECT_EQ(call_this(Object_PickAssetPointAwayFrom, kObj, kResult, 0x0C000001u, 2.0f, kIndex), 16);
    EXPECT_EQ(ld32(kIndex), index) << std::hex << cw;
  }
}

TEST_F(PhasedObjectTest, RecreateModelAndSlot123) {
  fake(guest_addr::GameObject_ShrinkScale, "Shrink");
  auto& create = fake(guest_addr::CreateModelForObject, "Create").pops(4);
  fake(guest_addr::GameObject_RequestAnimation, "Request").pops(4);
  fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
  // The word at +16 decides whether anything happens: while it is nonzero the model is rebuilt.
  st32(kObj + 16, 0x570000);
  EXPECT_EQ(call_this(Object_RecreateModelAndReset, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // The model must exist before slot 83 gets the parameter block. Random between Request and Entry
  // shows that the new animation, 0x09000002, starts at a random phase.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Shrink", "Create", "Slot83", "Request", "Random", "Entry"}));
  EXPECT_EQ(create.call(0).ecx, kScene);
  EXPECT_EQ(slots_[83]->call(0).args[0], kObj + 1036);
  EXPECT_EQ(ld32(kObj + 1024), 0x09000002u);
  clear_calls();
  // With zero there the method answers -1 and calls nothing, not even the scale change.
  st32(kObj + 16, 0);
  EXPECT_EQ(call_this(Object_RecreateModelAndReset, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_TRUE(call_log().empty());
  // The slot's own answer, 7, is dropped and 2 is returned instead.
  slots_[123]->returns(7);
  EXPECT_EQ(call_this(Object_CallSlot123Return2, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(slots_[123]->count(), 1u);
}

}  // namespace phased_object_test
