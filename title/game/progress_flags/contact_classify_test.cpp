#include "title/game/progress_flags/contact_classify.h"

#include <map>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_progress_flags.h"

namespace contact_classify_test {

constexpr uint32_t kBody = 0x500000;
constexpr uint32_t kScene = 0x508000;
constexpr uint32_t kPool = 0x510000;
constexpr uint32_t kContacts = 0x520000;
constexpr uint32_t kTables = 0x540000;  // one triangle table per contact, 0x100 apart
constexpr uint32_t kVtable = 0x550000;
constexpr uint32_t kSlot14 = 0x700000;
constexpr uint32_t kCharacter = 0x560000;

struct Answers {
  uint32_t sf = 0;
  uint8_t footprint = 1, prism = 0;
};

class ContactClassifyTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.001f);
    stf32(guest_data::Float_2F0AF0, 0.5f);
    stf32(guest_data::FloatTenth, 0.1f);
    stf32(guest_data::Float_2FC2A8, 0.25f);
    stf32(guest_data::Float_318BFC, 0.5f);
    stf32(guest_data::Float_318BF8, 0.5f);
    st32(kBody, kVtable);
    st32(kBody + 4, kScene);
    put_floats(kScene + 216, {0.1f, 0.2f, 0.3f, 0.4f});
    st32(kVtable + 56, kSlot14);
    slot14_ = &fake(kSlot14, "slot 14").pops(4);
    st32(kPool + 12, kContacts);
    st32(kPool + 244, kBody + 352);
    stf32(kBody + 368, 1.0f);
    fake(guest_addr::CollisionContact_GetSurfaceFlags, "GetSurfaceFlags").does([this](GuestContext& g, const FakeCall& k) {
      g.g_eax = answers_[k.args[0]].sf;
    });
    footprint_ = &fake(guest_addr::CollisionContact_PointInFootprint, "PointInFootprint").does([this](GuestContext& g, const FakeCall& k) {
      g.set_al(answers_[k.args[0]].footprint);
    });
    prism_ = &fake(guest_addr::CollisionContact_PointInPrism, "PointInPrism").does([this](GuestContext& g, const FakeCall& k) {
      g.set_al(answers_[k.args[0]].prism);
    });
    rotate_ = &fake(guest_addr::Vector_InverseRotate, "Vector_InverseRotate").does([this](GuestContext& g, const FakeCall& k) {
      put_floats(k.args[0], {rotated_[0], rotated_[1], rotated_[2], rotated_[3]});
      g.g_eax = k.args[0];
    });
  }
  uint32_t contact(uint32_t i) { return kContacts + 68 * i; }
  // A contact with normal n (flipped when `reversed`), centre b, point q, triangle flags tf.
  uint32_t add(std::initializer_list<float> n, std::initializer_list<float> b, std::initializer_list<float> q,
               uint8_t tf = 0, Answers a = {}, bool reversed = false, uint8_t kind = 7) {
    uint32_t i = ld32(kPool + 16);
    uint32_t ct = contact(i);
    put_floats(ct, n);
    put_floats(ct + 16, b);
    put_floats(ct + 32, q);
    st32(ct + 48, kTables + 0x100 * i);
    st16(ct + 60, 2);
    st8(kTables + 0x100 * i + 4 + 20 + 6, tf);
    st8(ct + 62, reversed ? 0x80 : 0);
    st8(ct + 63, kind);
    answers_[ct] = a;
    st32(kPool + 16, i + 1);
    return ct;
  }
  void classify() { EXPECT_EQ(call_this(MotionBody_ClassifyContacts_CE660, kBody, kPool), 4); }
  uint16_t word() { return ld16(kBody + 10); }
  uint8_t kind(uint32_t ct) { return ld8(ct + 63); }

  std::map<uint32_t, Answers> answers_;
  float rotated_[4] = {0, 1, 0, 0};
  FakeGuestFunction *slot14_, *footprint_, *prism_, *rotate_;
};

TEST_F(ContactClassifyTest, EmptyPoolChangesNothing) {
  guest_fill(kBody + 8, 0x3C, 420);
  classify();
  for (uint32_t off = 8; off < 428; off += 4) EXPECT_EQ(ld32(kBody + off), 0x3C3C3C3Cu) << off;
}

TEST_F(ContactClassifyTest, FacingContactOnlyGetsKindThree) {
  uint32_t a = add({0, 1, 0, 0}, {0, 0, 0, 0}, {0, 0.5f, 0, 0}, 0, {0x4 | 0x100});
  uint32_t b = add({0, 1, 0, 0}, {0, 0, 0, 0}, {0, 0.5f, 0, 0}, 0x80, {0x200});
  classify();
  EXPECT_EQ(kind(a), 3u);
  EXPECT_EQ(kind(b), 3u);
  EXPECT_EQ(ld32(kBody + 348), 0x104u);
  EXPECT_EQ(floats_at(kBody + 224, 4), (std::vector<float>{0, 0.5f, 0, 0}));
  EXPECT_EQ(word(), 0u);
  EXPECT_EQ(slot14_->count(), 0u);
}

TEST_F(ContactClassifyTest, FloorUnderTheCentre) {
  // A reversed normal: M = (0, 1, 0), written back with w = 0.
  uint32_t ct = add({0, -1, 0, 5}, {0, 0.5f, 0, 0}, {1, 0, 2, 0}, 0x2 | 0x10 | 0x80, {0x20}, true);
  st32(kBody + 336, 9);
  classify();
  EXPECT_EQ(kind(ct), 2u);
  EXPECT_EQ(word(), 0x1 | 0x800 | 0x20);
  EXPECT_EQ(floats_at(ct, 4), (std::vector<float>{-0.0f, 1, -0.0f, 0}));
  EXPECT_EQ(ld32(kBody + 336), 0u);
  EXPECT_EQ(floats_at(kBody + 256, 4), (std::vector<float>{-0.0f, 1, -0.0f, 0}));
  EXPECT_EQ(floats_at(kBody + 304, 4), (std::vector<float>{1, 0, 2, 0}));
  EXPECT_EQ(floats_at(kBody + 208, 4), (std::vector<float>{-0.0f, 1, -0.0f, 0}));
  EXPECT_EQ(ld32(kBody + 344), 0x20u);
  EXPECT_EQ(ld32(kBody + 348), 0x20u);
  ASSERT_EQ(slot14_->count(), 1u);
  EXPECT_EQ(slot14_->call(0).args[0], ct);
  // The footprint got the contact and its centre by value.
  ASSERT_EQ(footprint_->count(), 1u);
  EXPECT_EQ(footprint_->call(0).args[0], ct);
  EXPECT_EQ(footprint_->call(0).arg_f32(2), 0.5f);
}

TEST_F(ContactClassifyTest, FloorOutsideItsFootprintIsNothing) {
  Answers a;
  a.footprint = 0;
  uint32_t ct = add({0, 1, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 0, 0}, 0, a);
  classify();
  EXPECT_EQ(kind(ct), 0u);
  EXPECT_EQ(word(), 0u);
}

TEST_F(ContactClassifyTest, FloorSurfaceVariants) {
  uint32_t a = add({0, 1, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 0, 0}, 0, {0x4});
  classify();
  EXPECT_EQ(kind(a), 3u);
  EXPECT_EQ(word(), 0u);
  EXPECT_EQ(ld32(kBody + 344), 0x4u);
  // Surface flag 0x2 under a kind-2 character: floor bit, kind 3, no footprint test.
  st32(guest_data::ActiveCharacter, kCharacter);
  st32(kCharacter + 1352, 2);
  st32(kPool + 16, 0);
  uint32_t b = add({0, 1, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 0, 0}, 0, {0x2});
  classify();
  EXPECT_EQ(kind(b), 3u);
  EXPECT_EQ(word(), 0x1u);
  EXPECT_EQ(footprint_->count(), 0u);
}

TEST_F(ContactClassifyTest, FlaggedFloorNeedsItsDepth) {
  uint32_t deep = add({0, 1, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 0, 0}, 0, {0x1});       // depth 0.5
  uint32_t shallow = add({0, 1, 0, 0}, {0, 0.95f, 0, 0}, {0, 0, 0, 0}, 0, {0x3});  // depth 0.05
  classify();
  EXPECT_EQ(kind(deep), 5u);
  EXPECT_EQ(kind(shallow), 7u);
  EXPECT_EQ(word(), 0x401u);
  EXPECT_EQ(ld32(kBody + 344), 0x1u);
  EXPECT_EQ(ld32(kBody + 348), 0x3u);
}

TEST_F(ContactClassifyTest, FlaggedFloorComparesTheKeptDepth) {
  // The squared length, its root and r - len stay on the x87 stack for the compare with 0.1: the
  // depth is just below 0.1 with 53-bit steps (the kind stays) and rounds above it with 24-bit ones
  // (a flagged floor). Worked out with exact fractions, each x87 step (the root included) rounded to
  // 53 or 24 bits.
  struct Case {
    uint16_t cw;
    uint8_t kind;
  };
  for (const Case& k : {Case{0x037F, 7}, Case{0x007F, 5}}) {
    c.g_fpu_cw = k.cw;
    st32(kPool + 16, 0);
    uint32_t ct = add({0, 1, 0, 0}, {0, 0, 0, 0}, {0x1.67c8a2p-2f, -0x1.84fedap-1f, 0x1.5292e2p-2f, 0}, 0, {0x1});
    classify();
    EXPECT_EQ(kind(ct), k.kind) << std::hex << k.cw;
  }
}

TEST_F(ContactClassifyTest, WallAheadAndBeside) {
  uint32_t ct = add({-1, 0, 0, 0}, {0, 0, 0, 0}, {0.5f, 0, 0, 0});
  classify();
  EXPECT_EQ(kind(ct), 0u);
  EXPECT_EQ(word(), 0x4 | 0x2 | 0x8);
  EXPECT_EQ(floats_at(kBody + 288, 4), (std::vector<float>{-1, 0, 0, 0}));
  EXPECT_EQ(floats_at(kBody + 304, 4), (std::vector<float>{0.5f, 0, 0, 0}));
  ASSERT_EQ(rotate_->count(), 1u);
  const FakeCall& k = rotate_->call(0);
  EXPECT_EQ(k.arg_f32(1), 0.5f);
  EXPECT_EQ(k.args[4], 0u);
  EXPECT_EQ(k.arg_f32(5), 0.1f);
  EXPECT_EQ(k.arg_f32(7), 0.3f);
  // Beside (R.x beyond a = 0.25): a wall, not ahead.
  st16(kBody + 10, 0);
  rotated_[0] = 0.3f;
  classify();
  EXPECT_EQ(word(), 0x4 | 0x2);
  // Point (almost) at the centre, L below k0: len 0, never ahead.
  stf32(guest_data::FloatZero, 0.01f);
  st16(kBody + 10, 0);
  st32(kPool + 16, 0);
  rotated_[0] = 0;
  add({-1, 0, 0, 0}, {0, 0, 0, 0}, {0.001f, 0, 0, 0});
  classify();
  EXPECT_EQ(word(), 0x4 | 0x2);
}

TEST_F(ContactClassifyTest, WallSectorComparesTheKeptHalfLength) {
  // a = 0.5 x len stays on the x87 stack for the compare with R.x: R.x is the 24-bit a, below the
  // 53-bit one (ahead, bit 0x8) and equal to the 24-bit one (beside). Worked out with exact
  // fractions, each x87 step (the root included) rounded to 53 or 24 bits.
  rotated_[0] = 0x1.d558b4p-1f;
  rotated_[1] = 10.0f;
  struct Case {
    uint16_t cw;
    uint16_t word;
  };
  for (const Case& k : {Case{0x037F, 0x4 | 0x2 | 0x8}, Case{0x007F, 0x4 | 0x2}}) {
    c.g_fpu_cw = k.cw;
    st16(kBody + 10, 0);
    st32(kPool + 16, 0);
    add({1, 0, 0, 0}, {0, 0, 0, 0}, {-0x1.34e204p+0f, 0x1.1b6d8ap-2f, 0x1.5a3412p+0f, 0});
    classify();
    EXPECT_EQ(word(), k.word) << std::hex << k.cw;
  }
}

TEST_F(ContactClassifyTest, WallInItsPrism) {
  Answers a;
  a.prism = 1;
  add({-1, 0, 0, 0}, {0, 0, 0, 0}, {0.5f, 0, 0, 0}, 0x8, a);
  rotated_[1] = 0;
  classify();
  EXPECT_EQ(word(), 0x4 | 0x2 | 0x10);
  EXPECT_EQ(floats_at(kBody + 208, 4), (std::vector<float>{-1, 0, 0, 0}));
  EXPECT_EQ(prism_->count(), 1u);
}

TEST_F(ContactClassifyTest, IgnoredSurfaceKeepsItsKind) {
  uint32_t ct = add({0, 1, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 0, 0}, 0, {0x8000});
  classify();
  EXPECT_EQ(kind(ct), 7u);
  EXPECT_EQ(ld32(kBody + 348), 0x8000u);
  EXPECT_EQ(word(), 0u);
}

TEST_F(ContactClassifyTest, SpecialSurfaceOnlyForSomeCharacters) {
  for (uint32_t character_kind : {1u, 4u, 7u, 8u, 3u}) {
    SCOPED_TRACE(character_kind);
    st32(guest_data::ActiveCharacter, kCharacter);
    st32(kCharacter + 1352, character_kind);
    st32(kPool + 16, 0);
    st16(kBody + 10, 0);
    uint32_t ct = add({0, 1, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 0, 0}, 0x10 | 0x20);
    classify();
    bool special = character_kind != 3;
    EXPECT_EQ(kind(ct), special ? 3u : 2u);
    // 0x100: with tf 0x20 on the special path; within kDeep (depth 0.5) on the other.
    EXPECT_EQ(word(), special ? 0x20 | 0x100 : 0x1 | 0x20 | 0x100);
  }
}

TEST_F(ContactClassifyTest, TriangleFlagFourNeverMakesAFloor) {
  uint32_t ct = add({0, 1, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 0, 0}, 0x4 | 0x40, {0x40});
  classify();
  EXPECT_EQ(kind(ct), 0u);  // a wall
  EXPECT_EQ(word(), 0x200 | 0x80 | 0x40 | 0x1000 | 0x2 | 0x8);
  st32(kPool + 16, 0);
  st16(kBody + 10, 0);
  add({-1, 0, 0, 0}, {0, 0, 0, 0}, {0.5f, 0, 0, 0}, 0x4);
  rotated_[1] = 0;
  classify();
  EXPECT_EQ(word(), 0x4 | 0x2000 | 0x2);
}

}  // namespace contact_classify_test
