/*
 * Runs the look-at modifier's constructor, slot setup and per-frame update on guest memory, with
 * the heap, bone lookup and matrix routines replaced by fakes. The base fixture plants the
 * constants the modifier reads and a bump allocator; the derived one constructs a modifier, gives
 * it four slots, enables it and links a small skeleton. Each update test then sets target and
 * current look, calls the update, and reads the results back from the modifier's fields, the slot
 * array and the recorded turn angles. Because the faked matrices are identities, the expected
 * angles and weights follow by hand from the look direction alone.
 */
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/vector_maths/animated_model.h"
#include "title/engine/vector_maths/pose_modifiers.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace look_at_test {

constexpr uint32_t kLa = 0x500000;
constexpr uint32_t kInstance = 0x510000;
constexpr uint32_t kRootNode = 0x520000;
constexpr uint32_t kBones = 0x530000;  // bone n at kBones + 72 n
constexpr uint32_t kSlotBlocks = 0x600000;

class LookAtTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatMinusOne, -1.0f);
    stf32(guest_data::NormaliseMinLength, 0.0001f);
    // The limits and steps expected below follow from the values planted here, not from the
    // constants' names: this one becomes kMaxTurn, so the largest look step is 0.2.
    stf32(guest_data::FloatTenth, 0.2f);
    stf32(guest_data::FloatTwo, 2.0f);
    stf32(guest_data::FloatHundredth, 0.01f);
    stf32(guest_data::Float_30E270, 0.3f);
    stf32(guest_data::FloatThousandth, 0.05f);
    stf32(guest_data::Float_318B8C, -0.05f);
    // Blocks come 0x1000 apart starting at kSlotBlocks, so next_ is the address the following
    // allocation will answer; the slot tests fill that block beforehand.
    alloc_ = &fake(guest_addr::MemAlloc, "MemAlloc").does([this](GuestContext& g, const FakeCall&) {
      g.g_eax = alloc_fails_ ? 0 : next_;
      next_ += 0x1000;
    });
    free_ = &fake(guest_addr::MemFree, "MemFree");
  }

  uint32_t slot(uint32_t i) const {
    return ld32(kLa + LookAtModifier::kSlots) + LookAtSlot::kSize * i;
  }

  uint32_t next_ = kSlotBlocks;
  bool alloc_fails_ = false;
  FakeGuestFunction* alloc_ = nullptr;
  FakeGuestFunction* free_ = nullptr;
};

TEST_F(LookAtTest, ConstructorDefaults) {
  // call_this answers the number of argument bytes the function pops: 0 here, 4 for
  // Object_InitIdSlots and 8 for LookAtModifier_Update.
  EXPECT_EQ(call_this(LookAtModifier_ctor, kLa), 0);
  EXPECT_EQ(c.g_eax, kLa);
  EXPECT_EQ(ld32(kLa), guest_data::LookAtModifier_vtable);
  // Eight floats cover two adjacent vectors, kTarget and then kLook, which both start along the
  // rest direction.
  EXPECT_EQ(floats_at(kLa + LookAtModifier::kTarget, 8),
            (std::vector<float>{0, 0, -1, 0, 0, 0, -1, 0}));
  EXPECT_EQ(floats_at(kLa + LookAtModifier::kLastBone, 16),
            (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  EXPECT_EQ(floats_at(kLa + LookAtModifier::kRest, 4), (std::vector<float>{0, 0, -1, 0}));
  // Five adjacent floats: the largest turn, the two side limits, then the down and up limits.
  EXPECT_EQ(floats_at(kLa + LookAtModifier::kMaxTurn, 5), (std::vector<float>{0.2f, 1, 1, 2, 2}));
  EXPECT_EQ(ld32(kLa + LookAtModifier::kHoldLength), 60u);
  EXPECT_EQ(ld32(kLa + LookAtModifier::kStartBone), 0x0E000000u);
  EXPECT_EQ(ld32(kLa + LookAtModifier::kSlotCount), 1u);
  EXPECT_EQ(ld32(kLa + LookAtModifier::kSlots), kSlotBlocks);
  EXPECT_EQ(ld32(kSlotBlocks + LookAtSlot::kBoneId), 0x0E000009u);
  EXPECT_EQ(alloc_->call(0).args[0], 12u);
  const uint8_t bytes[] = {0, 1, 1, 0, 0};
  for (uint32_t i = 0; i < 5; ++i)
    EXPECT_EQ(ld8(kLa + LookAtModifier::kEnabled + i), bytes[i]) << i;
}

// Chains of up to four slots use fixed IDs that end in 9, while five to nine slots count down from
// 9 at the last slot. For n = 1 slot 0 is first given 6 and then overwritten with 9. For n = 10 no
// ID is written, so the fill pattern must survive.
TEST_F(LookAtTest, InitIdSlotsNumbersTheChain) {
  const struct {
    uint32_t n;
    std::vector<uint32_t> ids;
  } cases[] = {
      {1, {0x09}}, {2, {0x06, 0x09}}, {3, {0x06, 0x07, 0x09}}, {4, {0x06, 0x07, 0x08, 0x09}},
      {5, {0x05, 0x06, 0x07, 0x08, 0x09}}, {9, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {10, {0x51515151, 0x51515151, 0x51515151, 0x51515151, 0x51515151, 0x51515151, 0x51515151, 0x51515151,
            0x51515151, 0x51515151}},
  };
  for (const auto& k : cases) {
    clear_calls();
    // A recognisable old pointer shows that the previous array is the block handed to MemFree.
    put_words(kLa + LookAtModifier::kSlots, {0x700000});
    st8(kLa + LookAtModifier::kResolveBones, 0);
    // Fills the block about to be allocated, so that fields the function leaves alone, such as
    // each weight, can be told from written ones.
    for (uint32_t i = 0; i < 12 * k.n; i += 4) st32(next_ + i, 0x51515151);
    EXPECT_EQ(call_this(Object_InitIdSlots, kLa, k.n), 4);
    EXPECT_EQ(free_->call(0).args[0], 0x700000u);
    EXPECT_EQ(alloc_->call(0).args[0], 12 * k.n);
    EXPECT_EQ(ld32(kLa + LookAtModifier::kSlotCount), k.n);
    EXPECT_EQ(ld8(kLa + LookAtModifier::kResolveBones), 1u);
    for (uint32_t i = 0; i < k.n; ++i) {
      uint32_t expect = k.ids[i] == 0x51515151 ? 0x51515151 : 0x0E000000 + k.ids[i];
      EXPECT_EQ(ld32(slot(i) + LookAtSlot::kBoneId), expect) << k.n << " " << i;
      EXPECT_EQ(ld32(slot(i) + LookAtSlot::kWeight), 0x51515151u);
    }
  }
  // 0 keeps the old slots and count.
  clear_calls();
  EXPECT_EQ(call_this(Object_InitIdSlots, kLa, 0u), 4);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld32(kLa + LookAtModifier::kSlotCount), 10u);
}

// An enabled modifier on a model whose root is at the origin: the direction to the target is the
// target itself. Bones: the start bone 0 with the chain 6 -> 7 -> 8 -> 9 below it (first-child
// links), numbered like their IDs. The matrix routines are identity fakes; the axis-angle fake
// records the angle of each turn.
class LookAtUpdateTest : public LookAtTest {
 protected:
  void SetUp() override {
    LookAtTest::SetUp();
    call_this(LookAtModifier_ctor, kLa);
    // Must follow the constructor, which resets the slot pointer and count. Four slots get the IDs
    // 6, 7, 8 and 9, matching the bones linked below.
    call_this(Object_InitIdSlots, kLa, 4u);
    st8(kLa + LookAtModifier::kEnabled, 1);
    st32(kInstance + 4, 0x540000);
    auto identity = [](uint32_t m) {
      for (uint32_t i = 0; i < 16; ++i) stf32(m + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
    };
    fake(guest_addr::EngineObject_GetRootNode, "RootOwner").returns(kRootNode);
    fake(guest_addr::Matrix4_InverseRigid, "InverseRigid")
        .pops(4)
        .does([=](GuestContext& g, const FakeCall& k) {
          // The result goes to the matrix passed as argument and its address into EAX, because the
          // update copies the inverse from there.
          identity(k.args[0]);
          g.g_eax = k.args[0];
        });
    fake(guest_addr::Matrix4_Inverse, "Inverse")
        .pops(4)
        .does([=](GuestContext& g, const FakeCall& k) {
          identity(k.args[0]);
          g.g_eax = k.args[0];
        });
    fake(guest_addr::QuatToMatrix, "QuatToMatrix")
        .pops(4)
        .does([=](GuestContext&, const FakeCall& k) { identity(k.ecx); });
    axis_ = &fake(guest_addr::Matrix4_FromAxisAngle, "AxisAngle")
                 .pops(4)
                 .does([=, this](GuestContext&, const FakeCall& k) {
                   // The fourth component of the argument vector is the angle. The look's own step
                   // passes through here as well as the slot turns, so angles_ holds exactly one
                   // entry per slot only when the look does not move.
                   angles_.push_back(ldf32(k.args[0] + 12));
                   identity(k.ecx);
                 });
    to_quat_ = &fake(guest_addr::MatrixToQuat, "MatrixToQuat").pops(4);
    fake(guest_addr::Object_FindRecord72, "FindRecord72")
        .pops(8)
        .does([this](GuestContext& g, const FakeCall& k) {
          // Bones are found by the low half of the ID, so 0x0E000009 gives bone 9; clearing its
          // present_ entry makes the lookup answer 0.
          uint32_t low = k.args[0] & 0xFFFF;
          g.g_eax = (low < 16 && present_[low]) ? kBones + 72 * low : 0;
        });
    for (uint32_t n : {0u, 6u, 7u, 8u, 9u}) {
      present_[n] = true;
      st16(kBones + 72 * n + BoneRecord::kNumber, static_cast<uint16_t>(n));
    }
    st32(kBones + BoneRecord::kFirstChild, kBones + 72 * 6);
    for (uint32_t n = 6; n < 9; ++n)
      st32(kBones + 72 * n + BoneRecord::kFirstChild, kBones + 72 * (n + 1));
  }

  // Target and current look both along d: the look does not move.
  void look_along(std::vector<float> d) {
    // d must have unit length: the update normalises the target direction but takes kLook as
    // stored when it computes the angle between them.
    put_floats(kLa + LookAtModifier::kTarget, {d[0], d[1], d[2], 0});
    put_floats(kLa + LookAtModifier::kLook, {d[0], d[1], d[2], 0});
  }
  std::vector<float> weights() const {
    std::vector<float> w;
    for (uint32_t i = 0; i < 4; ++i) w.push_back(ldf32(slot(i) + LookAtSlot::kWeight));
    return w;
  }

  bool present_[16] = {};
  std::vector<float> angles_;
  FakeGuestFunction* axis_ = nullptr;
  FakeGuestFunction* to_quat_ = nullptr;
};

TEST_F(LookAtUpdateTest, VerticalAxisSharesEqually) {
  look_along({1, 0, 0});  // rest (0, 0, -1): the axis n = (0, -1, 0), h = 1, a quarter turn
  EXPECT_EQ(call_this(LookAtModifier_Update, kLa, kInstance, 0u), 8);
  // With h = 1 and four slots, the first three get 1 / 4 and the last gets (4 - 1 * 3) / 4, also
  // 0.25.
  EXPECT_EQ(weights(), (std::vector<float>{0.25f, 0.25f, 0.25f, 0.25f}));
  EXPECT_EQ(ld32(kLa + LookAtModifier::kLimitFlags), 0x30u);  // side 1, n.y < 0, no limit
  // With h = 1 only the vertical limit counts: 0 * 1 + 1 * 2 = 2, above the quarter turn of about
  // 1.57.
  EXPECT_EQ(ld8(kLa + LookAtModifier::kHeld), 0u);
  EXPECT_EQ(ld8(kLa + LookAtModifier::kResolveBones), 0u);
  EXPECT_EQ(ld32(slot(3) + LookAtSlot::kBoneNumber), 9u);
  float quarter = static_cast<float>(std::numbers::pi / 2);
  ASSERT_EQ(angles_.size(), 4u);
  for (float a : angles_) EXPECT_NEAR(a, quarter * 0.25f, 1e-6);
  EXPECT_EQ(floats_at(kLa + LookAtModifier::kLook, 4), (std::vector<float>{1, 0, 0, 0}));
}

TEST_F(LookAtUpdateTest, HorizontalAxisOnSide1GoesToTheLastSlotAndHitsTheLimit) {
  look_along({0, 1, 0});  // n = (1, 0, 0), h = 0, side 1; limit 1.0 below the quarter turn
  EXPECT_EQ(call_this(LookAtModifier_Update, kLa, kInstance, 0u), 8);
  // h = 0 on side 1 leaves the first three slots at 0 / 4 and gives the last (4 - 0) / 4 = 1.
  EXPECT_EQ(weights(), (std::vector<float>{0, 0, 0, 1}));
  // 0x10 marks side 1, and 0x02 is the side 1 limit bit, chosen because |n.x| exceeds |n.y|.
  EXPECT_EQ(ld32(kLa + LookAtModifier::kLimitFlags), 0x12u);
  EXPECT_EQ(ld8(kLa + LookAtModifier::kHeld), 1u);
  ASSERT_EQ(angles_.size(), 4u);
  EXPECT_EQ(angles_[3], 1.0f);  // clamped to the limit
  // Held: the look stays where it was although the target moved.
  angles_.clear();
  put_floats(kLa + LookAtModifier::kTarget, {0, 0.8f, 0.6f, 0});
  // 0x100 lies outside the six low bits the update recomputes. The word becomes 0x110 on the way,
  // and only the held branch puts the saved value back.
  st32(kLa + LookAtModifier::kLimitFlags, 0x100);
  EXPECT_EQ(call_this(LookAtModifier_Update, kLa, kInstance, 0u), 8);
  EXPECT_EQ(floats_at(kLa + LookAtModifier::kLook, 4), (std::vector<float>{0, 1, 0, 0}));
  EXPECT_EQ(ld32(kLa + LookAtModifier::kLimitFlags), 0x100u);  // restored
}

TEST_F(LookAtUpdateTest, TurningHoldsTheLookAtRestForTheHoldLength) {
  look_along({0, 0, -1});
  st32(kLa + LookAtModifier::kHoldLength, 3);
  put_floats(kLa + LookAtModifier::kTarget, {1, 0, 0, 0});
  std::vector<uint32_t> holds;
  // Only the low byte of the argument counts, so 0x101 reads as 1. That update loads the hold with
  // 3 and already uses one up, leaving 2.
  for (uint32_t turning : {0x100u | 1u, 0u, 0u, 0u}) {
    call_this(LookAtModifier_Update, kLa, kInstance, turning);
    holds.push_back(ld32(kLa + LookAtModifier::kHold));
  }
  EXPECT_EQ(holds, (std::vector<uint32_t>{2, 1, 0, 0}));
  // While held the look stayed at rest; the last update turned it towards the target by half the
  // angle, but no more than the largest turn.
  EXPECT_EQ(std::count(angles_.begin(), angles_.end(), 0.2f), 1);
}

TEST_F(LookAtUpdateTest, MissingSlotBoneStopsBeforeTheBones) {
  present_[8] = false;
  look_along({1, 0, 0});
  EXPECT_EQ(call_this(LookAtModifier_Update, kLa, kInstance, 0u), 8);
  // The flag is cleared only after all slot bones are found, so the next update starts the lookup
  // again from slot 0.
  EXPECT_EQ(ld8(kLa + LookAtModifier::kResolveBones), 1u);
  EXPECT_EQ(to_quat_->count(), 0u);
  // The look is stored before the bone lookup, so it is kept even though no bone turns.
  EXPECT_EQ(floats_at(kLa + LookAtModifier::kLook, 4), (std::vector<float>{1, 0, 0, 0}));
  // Without a start bone the modifier disables itself.
  present_[0] = false;
  EXPECT_EQ(call_this(LookAtModifier_Update, kLa, kInstance, 0u), 8);
  EXPECT_EQ(ld8(kLa + LookAtModifier::kEnabled), 0u);
}

TEST_F(LookAtUpdateTest, NoSlotArrayIsNeverWritten) {
  st32(kLa + LookAtModifier::kSlots, 0);
  // With a null array, slot 0 would occupy the 12 bytes from address 0, so a stray slot write
  // would show up in the words at 0 or 8.
  st32(8, 0x12345678);
  look_along({1, 0, 0});
  EXPECT_EQ(call_this(LookAtModifier_Update, kLa, kInstance, 0u), 8);
  EXPECT_EQ(ld32(0), 0u);
  EXPECT_EQ(ld32(8), 0x12345678u);
  EXPECT_EQ(to_quat_->count(), 0u);
}

}  // namespace look_at_test
