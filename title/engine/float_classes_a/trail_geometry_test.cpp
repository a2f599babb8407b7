// A trail emitter's frame: geometry from the ring of rows, the length and the life. Two columns,
// a ring of four rows; every position is a small whole number so that the expected values are
// exact.
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/float_classes_a/trail_emitter.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace trail_geometry_test {

constexpr uint32_t kEmitter = 0x510000;
constexpr uint32_t kEntry = 0x520000;
constexpr uint32_t kDef = 0x521000;
constexpr uint32_t kCells = 0x530000;
constexpr uint32_t kOffsets = 0x530200;
constexpr uint32_t kTable = 0x530400;
constexpr uint32_t kColumn0 = 0x530500;
constexpr uint32_t kColumn1 = 0x530600;
constexpr uint32_t kColours = 0x531000;
constexpr uint32_t kSet = 0x540000;
constexpr uint32_t kSetVtable = 0x541000;
constexpr uint32_t kSlotExpire = 0x600030;
constexpr uint32_t kP = 2;
constexpr uint32_t kR = 4;

uint32_t cell(uint32_t q, uint32_t j) { return kCells + 16 * (q * kP + j); }
uint32_t offset(uint32_t q, uint32_t j) { return kOffsets + 16 * (q * kP + j); }
uint32_t record(uint32_t j, uint32_t r) { return (j == 0 ? kColumn0 : kColumn1) + 32 * r; }

class TrailTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatHundred, 100.0f);
    stf32(guest_data::FloatColourMax, 255.0f);
    stf32(guest_data::ScaledTickOverFrameRate, 0.5f);
    st32(kEntry + TrailPackage::kEntryRecord, kDef);
    get_ = &fake(guest_addr::PackageRef_Get164, "Get164").returns(kEntry);
    put_floats(kDef + TrailDef::kWidthNew, {2.0f, 0.0f, 0.5f});  // widths 2 and 0, pivot 0.5
    st32(kDef + TrailDef::kColours, kColours - (kDef + TrailDef::kColours));
    put_floats(kColours,
               {100, 50, 200, 255, 300, -5, std::numeric_limits<float>::quiet_NaN(), 40.7f});
    put_words(kEmitter + EmitterBase::kRows, {kR});
    put_words(kEmitter + EmitterBase::kColumns, {kP, 1, kTable, kCells, kOffsets});
    put_words(kTable, {kColumn0, kColumn1});
    stf32(kEmitter + EmitterBase::kAlpha, 1.0f);
    stf32(kEmitter + EmitterBase::kShrink, 1.0f);
    st32(kEmitter + EmitterBase::kSet, kSet);
    put_vtable(kSetVtable, {0x600000, 0x600010, 0x600020, kSlotExpire});
    put_object(kSet, kSetVtable);
    expire_ = &fake(kSlotExpire, "Expire").pops(4);
    // Row q: column 0 at (q, 0, 0, 1), column 1 at (q, 2, 0, 1); older offsets (j + 1, 0, 0, 0).
    for (uint32_t q = 0; q < kR; ++q) {
      put_floats(cell(q, 0), {static_cast<float>(q), 0, 0, 1});
      put_floats(cell(q, 1), {static_cast<float>(q), 2, 0, 1});
      for (uint32_t j = 0; j < kP; ++j)
        put_floats(offset(q, j), {static_cast<float>(j + 1), 0, 0, 0});
    }
    for (uint32_t i = 0; i < 64; ++i) st32(kColumn0 + 4 * i, 0xEEEEEEEEu);
  }
  void set_length(float l) { stf32(kEmitter + EmitterBase::kLength, l); }
  std::vector<float> position(uint32_t j, uint32_t r) { return floats_at(record(j, r), 4); }
  FakeGuestFunction* get_ = nullptr;
  FakeGuestFunction* expire_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// EmitterBase_BuildGeometry
// ---------------------------------------------------------------------------------------------

// L = 3: ring rows 1, 2, 3 become rows 0, 1, 2; the head row's offsets come from its pivot.
TEST_F(TrailTest, GeometryWithoutTaper) {
  set_length(3.0f);
  EXPECT_EQ(call_this(EmitterBase_BuildGeometry, kEmitter), 0);
  EXPECT_EQ(floats_at(offset(1, 0), 4), (std::vector<float>{0, 1, 0, 0}));
  EXPECT_EQ(floats_at(offset(1, 1), 4), (std::vector<float>{0, -1, 0, 0}));
  EXPECT_EQ(position(0, 0), (std::vector<float>{1, 1, 0, 1}));
  EXPECT_EQ(position(1, 0), (std::vector<float>{1, -1, 0, 1}));
  EXPECT_EQ(position(0, 1), (std::vector<float>{3, 0, 0, 1}));
  EXPECT_EQ(position(1, 1), (std::vector<float>{4, 0, 0, 1}));
  EXPECT_EQ(position(0, 2), (std::vector<float>{4, 0, 0, 1}));
  EXPECT_EQ(position(1, 2), (std::vector<float>{5, 0, 0, 1}));
  EXPECT_EQ(ld32(record(0, 3)), 0xEEEEEEEEu) << "the fourth row is not written";
  EXPECT_EQ(ld32(record(0, 0) + TrailRecord::kAlong), 0xEEEEEEEEu);
  // Colours: the table's, clamped (300 to 255; -5 and NaN to 0) and truncated (40.7 to 40).
  EXPECT_EQ(ld32(record(0, 1) + TrailRecord::kColour), 0xFFC83264u);
  EXPECT_EQ(ld32(record(1, 1) + TrailRecord::kColour), 0x280000FFu);
  std::vector<float> scratch = floats_at(guest_data::TrailColourScratch, 4);
  EXPECT_EQ(scratch[0], 300.0f);
  EXPECT_EQ(scratch[1], -5.0f);
  EXPECT_TRUE(std::isnan(scratch[2]));
  EXPECT_EQ(scratch[3], 40.7f);
}

// The rows wrap from the ring's last row to its first.
TEST_F(TrailTest, GeometryWrapsTheRing) {
  set_length(2.0f);
  st32(kEmitter + EmitterBase::kHead, 3);
  call_this(EmitterBase_BuildGeometry, kEmitter);
  EXPECT_EQ(position(0, 0), (std::vector<float>{3, 1, 0, 1}));  // head row 3
  EXPECT_EQ(position(0, 1), (std::vector<float>{1, 0, 0, 1}));  // ring row 0
}

// Taper: widths 2, 1.5, 1, 0.5 for L = 4 around the rows' midpoints (q, 1, 0, 1).
TEST_F(TrailTest, GeometryWithTaper) {
  set_length(4.0f);
  st32(kEmitter + EmitterBase::kFadeFlags, EmitterBase::kFadeWidth);
  call_this(EmitterBase_BuildGeometry, kEmitter);
  EXPECT_EQ(position(0, 0), (std::vector<float>{1, 3, 0, 1}));  // 2 x (0, 1, 0, 0)
  EXPECT_EQ(position(1, 1), (std::vector<float>{5, 1, 0, 1}));  // 1.5 x (2, 0, 0, 0)
  EXPECT_EQ(position(0, 2), (std::vector<float>{4, 1, 0, 1}));  // 1 x (1, 0, 0, 0)
  EXPECT_EQ(position(1, 3), (std::vector<float>{1, 1, 0, 1}));  // 0.5 x (2, 0, 0, 0)
}

// Colour fade with factors A = 0, B = 1: f = 1 - r / L; alpha fade likewise, times the alpha
// multiplier.
TEST_F(TrailTest, GeometryFadesColours) {
  set_length(4.0f);
  st32(kEmitter + EmitterBase::kFadeFlags, EmitterBase::kFadeColour | EmitterBase::kFadeAlpha);
  put_floats(kEmitter + EmitterBase::kColourA, {0, 0, 0, 0, 1, 1, 1, 1});
  stf32(kEmitter + EmitterBase::kAlpha, 0.5f);
  call_this(EmitterBase_BuildGeometry, kEmitter);
  const uint32_t want[4] = {0x7FC83264u, 0x5F96254Bu, 0x3F641932u, 0x1F320C19u};
  // r = 0: (100, 50, 200, 127.5); r = 1: (75, 37.5, 150, 95.625); r = 2: (50, 25, 100, 63.75);
  // r = 3: (25, 12.5, 50, 31.875).
  for (uint32_t r = 0; r < 4; ++r)
    EXPECT_EQ(ld32(record(0, r) + TrailRecord::kColour), want[r]) << r;
}

// The fade factor f = ONE - r x inv keeps the product on the x87 stack; f is stored before the
// colour products. L = 3.7f, inv = 1 / L as a float: for the fourth row, worked out with exact
// fractions, f is 0x3E41BAD2 from the double steps and 0x3E41BAD0 from the 24-bit steps. A red of
// 1 with the factors A = 0 and B = 1 leaves f itself in the scratch colour of the last record.
TEST_F(TrailTest, GeometryFadeFactorAtEachPrecision) {
  set_length(3.7f);
  st32(kEmitter + EmitterBase::kFadeFlags, EmitterBase::kFadeColour);
  put_floats(kEmitter + EmitterBase::kColourA, {0, 0, 0, 0, 1, 1, 1, 1});
  put_floats(kColours + 16, {1, 0, 0, 0});
  const std::pair<uint32_t, uint32_t> cases[] = {{0x037F, 0x3E41BAD2}, {0x007F, 0x3E41BAD0}};
  for (const auto& [cw, f] : cases) {
    c.g_fpu_cw = cw;
    EXPECT_EQ(call_this(EmitterBase_BuildGeometry, kEmitter), 0);
    EXPECT_EQ(ld32(guest_data::TrailColourScratch), f) << std::hex << cw;
    EXPECT_EQ(ld32(record(1, 3) + TrailRecord::kColour), 0u);
  }
}

// A length above the ring's rows (grown from R - 0.5) writes the ring's rows and no more.
TEST_F(TrailTest, GeometryStopsAtTheRingSize) {
  set_length(4.5f);
  call_this(EmitterBase_BuildGeometry, kEmitter);
  EXPECT_EQ(position(0, 3), (std::vector<float>{1, 0, 0, 1}));  // ring row 0
  EXPECT_EQ(ld32(kColumn0 + 32 * 4), 0xEEEEEEEEu) << "no fifth record in column 0";
  EXPECT_EQ(ld32(kColumn1 + 32 * 4 + TrailRecord::kColour), 0u) << "nor in column 1";
}

TEST_F(TrailTest, GeometryNothingWithoutLengthOrDefinition) {
  set_length(0.0f);
  call_this(EmitterBase_BuildGeometry, kEmitter);
  EXPECT_EQ(ld32(record(0, 0)), 0xEEEEEEEEu);
  EXPECT_EQ(floats_at(offset(1, 0), 4), (std::vector<float>{0, 1, 0, 0})) << "offsets still";
  get_->returns(0);
  set_length(2.0f);
  put_floats(offset(1, 0), {9, 9, 9, 9});
  call_this(EmitterBase_BuildGeometry, kEmitter);
  EXPECT_EQ(floats_at(offset(1, 0), 4), (std::vector<float>{9, 9, 9, 9}));
}

// ---------------------------------------------------------------------------------------------
// EmitterBase_StepLength
// ---------------------------------------------------------------------------------------------

TEST_F(TrailTest, StepLength) {
  struct Case {
    float length;
    uint32_t head;
    uint8_t captured, finishing;
    float length_after;
    uint32_t head_after;
    uint8_t gone;
    bool built;
  };
  const Case cases[] = {
      {0.0f, 2, 1, 0, 1.0f, 1, 0, false},  // no geometry yet; the head moves back
      {3.5f, 2, 1, 0, 4.5f, 1, 0, true},   // only L < R is tested before adding
      {4.0f, 2, 1, 0, 4.0f, 1, 0, true},   // full
      {2.0f, 0, 1, 0, 3.0f, 3, 0, true},   // the head wraps to R - 1
      {2.0f, 2, 0, 0, 1.0f, 2, 0, true},   // nothing captured: shrinks
      {2.5f, 2, 1, 1, 1.5f, 1, 0, true},   // finishing: shrinks though captured
      {0.0f, 2, 0, 0, 0.0f, 2, 1, false},  // used up: gone
      {-0.5f, 2, 0, 1, -0.5f, 2, 1, false},
  };
  for (const auto& k : cases) {
    set_length(k.length);
    st32(kEmitter + EmitterBase::kHead, k.head);
    st8(kEmitter + EmitterBase::kCaptured, k.captured);
    st8(kEmitter + EmitterBase::kFinishing, k.finishing);
    st8(kEmitter + EmitterBase::kGone, 0);
    get_->clear();
    EXPECT_EQ(call_this(EmitterBase_StepLength, kEmitter), 0);
    EXPECT_EQ(ldf32(kEmitter + EmitterBase::kLength), k.length_after) << k.length;
    EXPECT_EQ(ld32(kEmitter + EmitterBase::kHead), k.head_after) << k.length;
    EXPECT_EQ(ld8(kEmitter + EmitterBase::kGone), k.gone) << k.length;
    EXPECT_EQ(get_->count(), k.built ? 1u : 0u) << k.length;
    EXPECT_EQ(ld8(kEmitter + EmitterBase::kCaptured), 0u);
  }
}

// ---------------------------------------------------------------------------------------------
// EmitterBase_Update
// ---------------------------------------------------------------------------------------------

TEST_F(TrailTest, UpdateAgesTheEmitter) {
  stf32(kEmitter + EmitterBase::kAge, 1.0f);
  stf32(kEmitter + EmitterBase::kLifeRate, 3.0f);
  c.g_eax = 0;
  EXPECT_EQ(call_this(EmitterBase_Update, kEmitter, kSet), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ldf32(kEmitter + EmitterBase::kAge), 2.5f);  // 1 + 3 x 0.5
  EXPECT_EQ(expire_->count(), 0u);
  // Without a definition nothing happens.
  get_->returns(0);
  c.g_eax = 0xFFFFFFFFu;
  call_this(EmitterBase_Update, kEmitter, kSet);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ldf32(kEmitter + EmitterBase::kAge), 2.5f);
}

TEST_F(TrailTest, UpdateEndsTheLife) {
  struct Case {
    float age, length;
    uint8_t persistent, gone, finishing;
    bool over;
  };
  const Case cases[] = {
      {99.0f, 2.0f, 0, 0, 0, false},
      {100.0f, 2.0f, 0, 0, 0, true},   // the age reaches the end
      {100.0f, 2.0f, 1, 0, 0, false},  // persistent and still long
      {100.0f, -1.0f, 1, 1, 0, true},  // persistent, gone and used up
      {50.0f, -1.0f, 1, 1, 0, false},  // gone but young
      {10.0f, -1.0f, 1, 0, 1, true},   // finishing and used up
      {std::numeric_limits<float>::quiet_NaN(), 2.0f, 0, 0, 0, false},
  };
  for (const auto& k : cases) {
    stf32(kEmitter + EmitterBase::kAge, k.age);
    stf32(kEmitter + EmitterBase::kLifeRate, 0.0f);
    set_length(k.length);
    st8(kEmitter + EmitterBase::kPersistent, k.persistent);
    st8(kEmitter + EmitterBase::kGone, k.gone);
    st8(kEmitter + EmitterBase::kFinishing, k.finishing);
    expire_->clear();
    call_this(EmitterBase_Update, kEmitter, kSet);
    EXPECT_EQ(c.al(), k.over ? 0u : 1u) << k.age << " " << k.length;
    ASSERT_EQ(expire_->count(), k.over ? 1u : 0u);
    if (k.over) {
      EXPECT_EQ(expire_->call(0).ecx, kSet);
      EXPECT_EQ(expire_->call(0).args[0], kEmitter);
    }
  }
}

// Released with 2.5 rows and a shrink of 1: 1.5, 0.5, -0.5, ending on the third update.
TEST_F(TrailTest, FinishingEmitterEndsOnTheThirdUpdate) {
  set_length(2.5f);
  st8(kEmitter + EmitterBase::kFinishing, 1);
  st8(kEmitter + EmitterBase::kPersistent, 1);
  for (int n = 1; n <= 3; ++n) {
    call_this(EmitterBase_Update, kEmitter, kSet);
    EXPECT_EQ(c.al(), n < 3 ? 1u : 0u) << n;
  }
  EXPECT_EQ(ldf32(kEmitter + EmitterBase::kLength), -0.5f);
  EXPECT_EQ(expire_->count(), 1u);
}

}  // namespace trail_geometry_test
