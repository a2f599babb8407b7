/*
 * Checks both halves of the rolling body's part in a two-body collision, and its creator. The
 * fixture links a pair record to two owners and the second owner to the other body, so that
 * RollingBody_RespondToPair can walk from the record to its opponent. The opponent's class query
 * and velocity slot are faked, the latter keeping the vector it was given. Positions and flags
 * carry over between calls within a test. Creation runs on a fake heap, once with memory and once
 * without.
 */
#include <cstdint>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_global_setup.h"

namespace rolling_body_pair_test {

constexpr uint32_t kBody = 0x500000;
constexpr uint32_t kOther = 0x510000;
constexpr uint32_t kOwner = 0x520000;
constexpr uint32_t kOtherOwner = 0x521000;
constexpr uint32_t kPair = 0x530000;
constexpr uint32_t kVtable = 0x540000;
constexpr uint32_t kDerived = 0x541000;  // a descriptor derived from the rolling body's
constexpr uint32_t kDescriptorFn = 0x120000;
constexpr uint32_t kTakeFn = 0x120010;

using V = std::vector<float>;

class PairTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::Float_2F0790, 0.5f);
    stf32(guest_data::Float_2F0D9C, 7.0f);
    st32(kBody + 4, kOwner);
    st32(kOther, kVtable);
    // Only the other body gets a function table, because the response makes its virtual calls on
    // that body alone.
    put_vtable(kVtable, {0, 0, kDescriptorFn, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kTakeFn});
    // The first word of a descriptor links to its parent, so this one passes the class check by
    // way of the chain and not by equality.
    st32(kDerived, guest_data::RollingBody_TypeDescriptor);
    descriptor_ = &fake(kDescriptorFn, "descriptor").returns(kDerived);
    take_ = &fake(kTakeFn, "take velocity").pops(4).does([this](GuestContext&, const FakeCall& k) {
      // The vector is copied during the call, because the guest local that holds it is gone once
      // the response returns.
      taken_ = floats_at(k.args[0], 4);
    });
    // The side byte at 232 is not written, so it reads as 0 from fresh memory: kOwner and this
    // body are side 0, the other is side 1.
    put_words(kPair + 80, {kOwner, kOtherOwner});
    st32(kOtherOwner + 328, kOther);
    put_floats(kPair + 32, {1, 0, 0, 0});
    stf32(kPair + 216, 0.2f);
    // Two 16-bit flag words, 7 for each side, so that a mask applied to the wrong side would show.
    put_words(kPair + 224, {0x00070007u});
    for (uint32_t b : {kBody, kOther}) {
      stf32(b + 240, 1.5f);  // bounce factor
      stf32(b + 236, 2.0f);  // mass
      // Positions start at zero and previous positions at nine, which reveals whose previous
      // position gets written.
      put_floats(b + 88, {0, 0, 0, 0, 9, 9, 9, 9});
    }
  }
  void respond(V mine, V theirs) {
    put_floats(kBody + 120, {mine[0], mine[1], mine[2], mine[3]});
    put_floats(kOther + 120, {theirs[0], theirs[1], theirs[2], theirs[3]});
    // Pops the 4 bytes of the pair pointer on each path, including the early returns.
    EXPECT_EQ(call_this(RollingBody_RespondToPair, kBody, kPair), 4);
  }
  V taken_;
  FakeGuestFunction* descriptor_ = nullptr;
  FakeGuestFunction* take_ = nullptr;
};

TEST_F(PairTest, FillsOnlyItsSide) {
  // Side 1 moves every expected offset by one element: 4 bytes for the words, 16 for the position,
  // 2 for the group and flags, 1 for the filled byte.
  st8(kPair + 232, 1);
  put_floats(kBody + 88, {1, 2, 3, 4});
  stf32(kBody + 228, 0.75f);
  st16(kBody + 60, 0x1234);
  st16(kBody + 62, 0x5678);
  put_words(kPair + 80, {0xAAAA, 0xBBBB});
  EXPECT_EQ(call_this(RollingBody_FillPairSide, kBody, kPair), 4);
  EXPECT_EQ(c.al(), 1u);
  // The first owner word and the first position must survive, which shows that the other side's
  // entries are not touched.
  EXPECT_EQ(ld32(kPair + 80), 0xAAAAu);
  EXPECT_EQ(ld32(kPair + 84), kOwner);
  EXPECT_EQ(ld32(kPair + 92), kBody + 268);
  EXPECT_EQ(ld32(kPair + 100), kOwner + 136);
  EXPECT_EQ(floats_at(kPair + 16, 4), (V{1, 2, 3, 4}));
  EXPECT_EQ(floats_at(kPair, 4), (V{0, 0, 0, 0}));
  EXPECT_EQ(ldf32(kPair + 172), 0.75f);
  EXPECT_EQ(ldf32(kPair + 180), 7.0f);
  EXPECT_EQ(ld16(kPair + 222), 0x1234u);
  EXPECT_EQ(ld16(kPair + 226), 0x5678u);
  EXPECT_EQ(ld8(kPair + 229), 1u);
  EXPECT_EQ(ld8(kPair + 228), 0u);
}

TEST_F(PairTest, ApproachingBodiesExchangeTheImpulse) {
  respond({-1, 0, 0, 0}, {1, 0, 0, 0});
  // vn = -2, j = 0.5 x 3 x -2 = -3, reduced mass 1: this body gets -1 + 0.5 x 3.
  EXPECT_EQ(floats_at(kBody + 120, 4), (V{0.5f, 0, 0, 0}));
  EXPECT_EQ(taken_, (V{-0.25f, 0, 0, 0}));  // (1 - 1.5) x 0.5
  EXPECT_EQ(floats_at(kOther + 120, 4), (V{1, 0, 0, 0}));  // the slot takes it over
  EXPECT_EQ(take_->call(0).ecx, kOther);
  // Pushed apart by 0.5 x 0.2 along the normal; the other's previous position follows it.
  EXPECT_EQ(floats_at(kBody + 88, 8), (V{0.1f, 0, 0, 0, 9, 9, 9, 9}));
  EXPECT_EQ(floats_at(kOther + 88, 8), (V{-0.1f, 0, 0, 0, -0.1f, 0, 0, 0}));
  // Only this body's flag word is masked, from 7 to 2; side 1 keeps its 7.
  EXPECT_EQ(ld16(kPair + 224), 0x2u);
  EXPECT_EQ(ld16(kPair + 226), 0x7u);
}

TEST_F(PairTest, SeparatingOrTouchingBodies) {
  respond({1, 0, 0, 0}, {-1, 0, 0, 0});  // moving apart: only the flags
  EXPECT_EQ(take_->count(), 0u);
  EXPECT_EQ(floats_at(kBody + 120, 4), (V{1, 0, 0, 0}));
  EXPECT_EQ(ld16(kPair + 224), 0x2u);
  respond({0, 1, 0, 0}, {0, 0, 0, 0});  // vn = 0: no impulse, still handed over and pushed
  EXPECT_EQ(taken_, (V{0, 0, 0, 0}));
  // The first call left the position at zero, so 0.1 is the push of this second call alone: 0.5 x
  // 0.2.
  EXPECT_EQ(ldf32(kBody + 88), 0.1f);
}

TEST_F(PairTest, OnlyAgainstRollingBodies) {
  // Nothing is stored at this address, so the chain ends there without reaching the rolling body's
  // descriptor.
  descriptor_->returns(0x542000);  // a root descriptor of another class
  respond({-1, 0, 0, 0}, {1, 0, 0, 0});
  // Still 7, not 2: a refused opponent returns before the flags are masked.
  EXPECT_EQ(ld16(kPair + 224), 0x7u);
  // With no body behind the owner the response must stop before it asks for a descriptor.
  st32(kOtherOwner + 328, 0);
  respond({-1, 0, 0, 0}, {1, 0, 0, 0});
  EXPECT_EQ(ld16(kPair + 224), 0x7u);
  EXPECT_EQ(take_->count(), 0u);
}

class CreateTest : public FakeTitleHeapTest {};

TEST_F(CreateTest, CreatesAConstructedBody) {
  stf32(guest_data::FloatOne, 1.0f);
  // The base constructor is faked, so the fields checked below come from the body's own
  // construction.
  auto& base = fake(guest_addr::Node339b18_ctor, "Node339b18_ctor");
  EXPECT_EQ(call_std(RollingBody_Create), 0);
  uint32_t body = c.g_eax;
  ASSERT_NE(body, 0u);
  EXPECT_EQ(heap_.size(body), 348u);
  EXPECT_EQ(base.call(0).ecx, body);
  EXPECT_EQ(ld32(body), guest_data::RollingBody_vtable);
  EXPECT_EQ(ld32(body + 12), 0u);
  EXPECT_EQ(ld32(body + 56), 0u);
  EXPECT_EQ(ld32(body + 68), 0u);
  EXPECT_EQ(ld32(body + 340), 0u);
  EXPECT_EQ(ldf32(body + 336), 1.0f);
  // A failed allocation must give a null result without constructing anything, so the base
  // constructor's count stays at the 1 of the first creation.
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  call_std(RollingBody_Create);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(base.count(), 1u);
}

}  // namespace rolling_body_pair_test
