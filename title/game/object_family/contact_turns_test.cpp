/*
 * Runs the three contact handlers against hand-laid guest memory, with fakes standing in for the
 * owner's virtual slots and the engine calls. The fixture wires an other object to an owner, the
 * owner to a table, and the table to fakes that accept and take strikes. Each test then sets
 * velocity, mode or descriptors, calls a handler through run_contact, and checks AL, position and
 * the motion record. Inputs are chosen around a squared-speed limit of 4, so that exact float
 * comparison works.
 */
#include "title/game/object_family/family_flight_test_support.h"

namespace contact_turns_test {

using namespace family_flight_test;

constexpr uint32_t kOther = 0x6D0000, kOwner = 0x6D1000, kOwnerVt = 0x6D2000, kContact = 0x6D8000;
constexpr uint32_t kAccept = 0x6D4000, kTake = 0x6D5000, kDesc = 0x6D3000;

class ContactTurnTest : public FlightTest {
 protected:
  FakeGuestFunction* accept_ = nullptr;
  FakeGuestFunction* take_ = nullptr;
  // Holds a copy of the strike block made during the call, since the block is a local of the
  // handler and is gone once it returns.
  std::vector<uint32_t> record_;
  void SetUp() override {
    FlightTest::SetUp();
    // The limit is compared with a squared speed, so 4 means a speed of 2.
    stf32(guest_data::Float_318258, 4.0f);
    stf32(guest_data::FloatThreeQuarters, 0.75f);
    st8(kOther + 16, 1);
    st32(kOther + 324, kOwner);
    st32(kOwner, kOwnerVt);
    st32(kOwnerVt, 0x6D9000);
    fake(0x6D9000, "Descriptor").returns(kDesc);
    // Slots 45 and 49 are reached as byte offsets, four bytes for each table entry.
    st32(kOwnerVt + 4 * 45, kAccept);
    st32(kOwnerVt + 4 * 49, kTake);
    accept_ = &fake(kAccept, "Accept").pops(4).returns(1);
    take_ = &fake(kTake, "Take").pops(4).returns(1).does([&](GuestContext&, const FakeCall& k) {
      record_.clear();
      for (uint32_t i = 0; i < 18; ++i) record_.push_back(ld32(k.args[0] + 4 * i));
    });
    fake(guest_addr::GetActiveCharacterKindMask, "Mask").returns(0x2000);
    fake(guest_addr::SceneObject_GetLink324, "Owner").does([](GuestContext& g, const FakeCall& k) { g.g_eax = ld32(k.ecx + 324); });
    // The W of 9 is a marker: were it applied, the position's W would no longer read 1.
    put_floats(kContact + 8, {0.5f, -1, 0, 9});
  }
  uint8_t run_contact(GuestFn fn) {
    // Twelve bytes popped is checked on every run, so each exit path a test reaches must clear its
    // three arguments.
    EXPECT_EQ(call_this(fn, kObject, kOther, kContact, 0.0f), 12);
    return c.al();
  }
};

TEST_F(ContactTurnTest, StopOrTurnNeedsAnActiveOther) {
  st8(kOther + 16, 0);
  EXPECT_EQ(run_contact(FamilyObject_ContactPushOutStopOrTurn), 0);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1, 2, 3, 1}));
}

TEST_F(ContactTurnTest, HardHitStrikesAndStops) {
  constexpr uint32_t kModelSet = 0x6DA000, kChar = 0x6DB000;
  st32(kOwner + 16, kModelSet);
  st32(kModelSet + 192, 0x777);
  st32(guest_data::ActiveCharacter, kChar);
  put_floats(kRecord + 232, {3, 0, 0, 1});
  stf32(kRecord + 124, 1.0f);  // W = (3, 2, 0, 1): 13 > 4
  // The low mode bit selects the alternative flags, giving 0x2000 | 0x10801 in the check below.
  st8(kObject + 1024, 1);
  EXPECT_EQ(run_contact(FamilyObject_ContactPushOutStopOrTurn), 1);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{0.5f, 3, 3, 1}));
  EXPECT_EQ(accept_->call(0).args[0], 0x12801u);
  EXPECT_EQ(record_[16], 0x92801u);
  EXPECT_EQ(record_[10], bits(0.5f));  // the position after the push-out
  EXPECT_EQ(ld32(kChar + 1812), 0x777u);
  EXPECT_EQ(floats_at(kRecord + 232, 4), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(ldf32(kRecord + 124), 0.0f);
  // The second run has the owner refuse: Take stays at one call and the character's word at 5, yet
  // the velocity is still zeroed.
  accept_->returns(0);
  st32(kChar + 1812, 5);
  put_floats(kRecord + 232, {3, 0, 0, 1});
  EXPECT_EQ(run_contact(FamilyObject_ContactPushOutStopOrTurn), 1);
  EXPECT_EQ(take_->calls().size(), 1u);
  EXPECT_EQ(ld32(kChar + 1812), 5u);
  EXPECT_EQ(floats_at(kRecord + 232, 4), (std::vector<float>{0, 0, 0, 0}));
}

TEST_F(ContactTurnTest, SlowTouchTurnsAlongTheMotion) {
  put_floats(kRecord + 232, {2, 0, 0, 1});  // 4: not above the limit
  EXPECT_EQ(run_contact(FamilyObject_ContactPushOutStopOrTurn), 0);
  EXPECT_TRUE(accept_->calls().empty());
  EXPECT_EQ(floats_at(kRecord + 232, 4), (std::vector<float>{2, 0, 0, 1}));
  // Motion along +X gives a quarter turn, and the expected angle has a further half turn added.
  EXPECT_FLOAT_EQ(ldf32(kScene + 220), static_cast<float>(std::numbers::pi / 2 + std::numbers::pi));
}

TEST_F(ContactTurnTest, FallbackForTheTestedClass) {
  // The tested descriptor sits two parent links above the owner's own, so a check of the first
  // descriptor alone would fail here.
  uint32_t grand = guest_data::FamilyClassDescriptor09;
  st32(kDesc, 0x6DC000);
  st32(0x6DC000, grand);
  EXPECT_EQ(run_contact(FamilyObject_ContactFallbackOrBounce), 1);
  EXPECT_EQ(fallback_->call(0).args[0], 0u);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1, 2, 3, 1}));
}

TEST_F(ContactTurnTest, BounceReflectsAFastRunIntoTheSurface) {
  put_floats(kContact + 8, {-1, 0, 0, 0});  // pushed back along +x
  put_floats(kRecord + 232, {-3, 0, 0, 0});
  auto& reflect = fake(guest_addr::Vector_ReflectAboutNormal, "Reflect").does([](GuestContext& g, const FakeCall& k) {
    // The fake returns a fixed 4 instead of a true reflection, so the damped result is a round 4 x
    // 0.25 = 1.
    put_floats_at(k.args[0], {4, 0, 0, 0});
    g.g_eax = k.args[0];
  });
  EXPECT_EQ(run_contact(FamilyObject_ContactFallbackOrBounce), 1);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{2, 2, 3, 1}));
  // The normal handed over is the negated push-out.
  EXPECT_EQ(floats_at(reflect.call(0).args[1], 4), (std::vector<float>{1, 0, 0, 0}));
  // e = -1: g = 1 - 0.75
  EXPECT_EQ(floats_at(kRecord + 232, 4), (std::vector<float>{1, 0, 0, 0}));
}

TEST_F(ContactTurnTest, BounceCases) {
  put_floats(kContact + 8, {-1, 0, 0, 0});
  // Normal and motion both point along +X, so e = 1 and no reflection is tried.
  put_floats(kRecord + 232, {3, 0, 0, 0});  // moving away
  stf32(kRecord + 124, 1.0f);
  EXPECT_EQ(run_contact(FamilyObject_ContactBounce), 0);
  EXPECT_EQ(floats_at(kRecord + 232, 4), (std::vector<float>{3, 0, 0, 0}));
  EXPECT_EQ(ldf32(kRecord + 124), 1.0f);  // 2 x 0.5
  put_floats(kRecord + 232, {-2, 0, 0, 0});  // 4: not above the limit
  stf32(kRecord + 124, 0.0f);
  EXPECT_EQ(run_contact(FamilyObject_ContactBounce), 0);
  EXPECT_EQ(ldf32(kRecord + 232), -2.0f);
  // Mode bit 0x4 answers 1 but leaves the velocity at -3, though this run is fast enough to be
  // reflected.
  st8(kObject + 1024, 4);
  put_floats(kRecord + 232, {-3, 0, 0, 0});
  EXPECT_EQ(run_contact(FamilyObject_ContactBounce), 1);
  EXPECT_EQ(ldf32(kRecord + 232), -3.0f);
  st8(kObject + 1024, 0x10);
  st32(kObjectVt + 4 * 75, 0x6DD000);
  // Byte 45 is the high byte of the shape's flags, where 8 means that contacts are ignored.
  fake(0x6DD000, "Shape").pops(4).returns(1).does([](GuestContext&, const FakeCall& k) { st8(k.args[0] + 45, 8); });
  // The earlier runs each pushed X by 1, so the position is reset before checking that an ignored
  // contact does not move it.
  put_floats(kScene + 200, {1, 2, 3, 1});
  EXPECT_EQ(run_contact(FamilyObject_ContactBounce), 0);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1, 2, 3, 1}));
}

}  // namespace contact_turns_test
