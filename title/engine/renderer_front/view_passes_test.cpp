#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/core/memory.h"
#include "title/engine/renderer/mesh_block.h"
#include "title/engine/renderer/render_record.h"
#include "title/engine/renderer_front/view_base.h"
#include "title/engine/vector_maths/effect_registry.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace view_passes_test {

constexpr uint32_t kView = 0x600000;
constexpr uint32_t kSet = 0x610000;
constexpr uint32_t kSetEntries = 0x611000;
constexpr uint32_t kItems = 0x640000;   // item n at + 0x400 n
constexpr uint32_t kMeshes = 0x620000;  // mesh n at + 0x100 n
constexpr uint32_t kRecords = 0x680000;
constexpr uint32_t kMatrices = 0x630000;
constexpr uint32_t kTable = 0x580000;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// (key, kind, record or set entry) of one drawn entry.
using Drawn = std::tuple<float, int32_t, uint32_t>;

class PriorityPassTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    put_floats(unplaced_datum(guest_unplaced_data::KeyCentreScale), {0.5f});
    put_floats(unplaced_datum(guest_unplaced_data::PointW), {1.0f});
    put_floats(unplaced_datum(guest_unplaced_data::TypeSortBias), {100.0f});
    put_floats(unplaced_datum(guest_unplaced_data::PrioritySortScale), {10.0f});
    // The transform answers (0, 0, z, w) from the matrix's first two words; the product writes
    // the left operand's first word as the result's.
    fake(guest_addr::Xgx_VectorTransform, "Transform").pops(12).does([](GuestContext&, const FakeCall& k) {
      st32(k.args[0] + 8, ld32(k.args[2]));
      st32(k.args[0] + 12, ld32(k.args[2] + 4));
    });
    multiply_ = &fake(guest_addr::Xgx_MatrixMultiply, "Multiply").pops(12).does(
        [](GuestContext&, const FakeCall& k) { put_words_at(k.args[0], ld32(k.args[1])); });
    fake_unplaced(guest_unplaced::RenderSortEntry_DrawAll).does([this](GuestContext&, const FakeCall& k) {
      std::vector<Drawn> d;
      for (uint32_t i = 0; i < k.args[1]; ++i) {
        const uint32_t e = k.args[0] + 16 * i;
        const int32_t kind = static_cast<int32_t>(ld32(e + 12));
        d.emplace_back(ldf32(e), kind, ld32(e + (kind == 1 ? 4 : 8)));
      }
      drawn_.push_back(d);
    });
    st32(kView + TextConsole::kParticleSet, kSet);
    put_words(kSet + EffectRegistry::kOwners, {16, 40, 0, kSetEntries});
  }
  static void put_words_at(uint32_t at, uint32_t w) { st32(at, w); }
  void put_record(uint32_t i, int32_t type, int16_t priority, float w) {
    const uint32_t r = kRecords + RenderRecord::kSize * i;
    const uint32_t mesh = type < 0 ? 0 : kMeshes + 0x100 * i;
    st32(r + RenderRecord::kDrawable, mesh);
    put_floats(r + RenderRecord::kCombinedMatrix, {0, w});
    if (mesh != 0) {
      st8(mesh + MeshBlock::kDrawType, static_cast<uint8_t>(type));
      st16(mesh + MeshBlock::kSortPriority, static_cast<uint16_t>(priority));
    }
  }
  uint32_t list(uint32_t count) {
    const uint32_t l = view_render_list(kView, 0);
    put_words(l, {count, 16, count, kRecords});
    return l;
  }
  // Item j with its kind and bias; with a depth it gets both matrices, the second's first word
  // being the depth.
  void put_item(uint32_t j, int32_t kind, float bias, float depth = kNaN) {
    const uint32_t item = kItems + 0x400 * j;
    st32(item + ParticleItem::kKind, static_cast<uint32_t>(kind));
    stf32(item + ParticleItem::kSortBias, bias);
    const bool placed = !std::isnan(depth);
    st32(item + ParticleItem::kFirstMatrix, placed ? kMatrices + 0x100 * j : 0);
    st32(item + ParticleItem::kSecondMatrix, placed ? kMatrices + 0x100 * j + 0x40 : 0);
    if (placed) put_floats(kMatrices + 0x100 * j + 0x40, {depth, 0});
    put_words(kSetEntries + 8 * j, {0x4B, item});
    st32(kSet + EffectRegistry::kOwnerCount, std::max(ld32(kSet + EffectRegistry::kOwnerCount), j + 1));
  }
  uint32_t entry(uint32_t j) const { return kSetEntries + 8 * j; }
  uint32_t record(uint32_t i) const { return kRecords + RenderRecord::kSize * i; }
  FakeGuestFunction* multiply_ = nullptr;
  std::vector<std::vector<Drawn>> drawn_;
};

TEST_F(PriorityPassTest, RecordsAndItemsOfTheModeAreDrawnByClassLargestKeyFirst) {
  put_record(0, 1, -5, 3);  // type 1: positive whatever its priority, w + 100
  put_record(1, 0, -1, 4);  // negative: -1 x 10 + 4
  put_record(2, 0, 0, 7);   // zero: w
  put_record(3, 2, 0, 2);   // type 2: negative, 0 x 10 + 2
  put_record(4, -1, 0, 0);  // no drawable
  put_record(5, 0, 2, 1);   // positive: 2 x 10 + 1
  put_item(0, 1, 0, 5);     // mode 3 takes kind 1: 5 + 100
  put_item(1, 3, 7);        // kind 3 without matrices: 0 + 100
  put_item(2, 0, -3);       // kind 0 is not mode 3's
  put_item(3, 2, 1);        // nor kind 2
  const uint32_t l = list(6);
  EXPECT_EQ(call_this(ArrayHost_DrawPriorityList, kView, l, 0x103u), 8);
  ASSERT_EQ(drawn_.size(), 3u);
  EXPECT_EQ(drawn_[0], (std::vector<Drawn>{{105, 2, entry(0)}, {103, 1, record(0)},
                                           {100, 2, entry(1)}, {21, 1, record(5)}}));
  EXPECT_EQ(drawn_[1], (std::vector<Drawn>{{7, 1, record(2)}}));
  EXPECT_EQ(drawn_[2], (std::vector<Drawn>{{2, 1, record(3)}, {-6, 1, record(1)}}));
  // Each class has room for its records and every item.
  ASSERT_EQ(alloc_->count(), 3u);
  EXPECT_EQ(alloc_->call(0).args[0], 6u * 16);
  EXPECT_EQ(alloc_->call(1).args[0], 5u * 16);
  EXPECT_EQ(alloc_->call(2).args[0], 6u * 16);
  EXPECT_EQ(free_->count(), 3u);
  EXPECT_EQ(ld32(l + 8), 0u);
  EXPECT_EQ(multiply_->call(0).args[1], kMatrices + 0x40) << "second matrix on the left";
  EXPECT_EQ(multiply_->call(0).args[2], kMatrices);
}

// A record's key sortPriority x PrioritySortScale + w keeps the product on the x87 stack until
// the key is stored. Priority 3, scale 1.7, w 3.3: a rounded product gives 0x41066667 at 53 bits
// too. Worked out with exact fractions rounded to 53 or 24 bits at each step.
TEST_F(PriorityPassTest, PriorityKeyKeepsTheProductUnrounded) {
  put_floats(unplaced_datum(guest_unplaced_data::PrioritySortScale), {1.7f});
  struct Case {
    uint16_t cw;
    uint32_t key;
  };
  for (const Case& k : {Case{0x037F, 0x41066666u}, Case{0x007F, 0x41066667u}}) {
    c.g_fpu_cw = k.cw;
    drawn_.clear();
    put_record(0, 0, 3, 3.3f);
    call_this(ArrayHost_DrawPriorityList, kView, list(1), 0u);
    ASSERT_EQ(drawn_.size(), 1u) << "only the positive class has entries";
    ASSERT_EQ(drawn_[0].size(), 1u);
    EXPECT_EQ(bits(std::get<0>(drawn_[0][0])), k.key) << k.cw;
  }
}

TEST_F(PriorityPassTest, ItemsOfModeZeroAreClassedByTheirBias) {
  put_item(0, 0, -3);
  put_item(1, 0, 0, 4);
  put_item(2, 0, 2);
  put_item(3, 0, kNaN);  // skipped
  put_item(4, 1, 0);     // mode 0 takes kind 0 only
  call_this(ArrayHost_DrawPriorityList, kView, list(0), 0u);
  ASSERT_EQ(drawn_.size(), 3u);
  EXPECT_EQ(drawn_[0], (std::vector<Drawn>{{2, 2, entry(2)}}));
  EXPECT_EQ(drawn_[1], (std::vector<Drawn>{{4, 2, entry(1)}}));
  EXPECT_EQ(drawn_[2], (std::vector<Drawn>{{-3, 2, entry(0)}}));
}

TEST_F(PriorityPassTest, ModeFourTakesKindsTwoAndFourIntoTheNegativeClass) {
  put_item(0, 2, 1, 3);
  put_item(1, 4, -2);
  put_item(2, 1, 0);
  call_this(ArrayHost_DrawPriorityList, kView, list(0), 4u);
  // Every class is allotted the item count; only the negative one gets entries.
  ASSERT_EQ(drawn_.size(), 3u);
  EXPECT_TRUE(drawn_[0].empty());
  EXPECT_TRUE(drawn_[1].empty());
  EXPECT_EQ(drawn_[2], (std::vector<Drawn>{{4, 2, entry(0)}, {-2, 2, entry(1)}}));
}

TEST_F(PriorityPassTest, HiddenParticlesAndFailedAllocationsDrawNoItems) {
  put_record(0, 0, 0, 1);
  put_item(0, 0, 0);
  st8(kSet + EffectRegistry::kHeld, 1);
  call_this(ArrayHost_DrawPriorityList, kView, list(1), 0u);
  ASSERT_EQ(drawn_.size(), 3u);
  EXPECT_EQ(drawn_[1], (std::vector<Drawn>{{1, 1, record(0)}}));
  EXPECT_TRUE(drawn_[0].empty());
  drawn_.clear();
  // A class whose entries the heap cannot give is skipped; the list is still emptied.
  alloc_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  const uint32_t l = list(1);
  call_this(ArrayHost_DrawPriorityList, kView, l, 0u);
  EXPECT_TRUE(drawn_.empty());
  EXPECT_EQ(ld32(l + 8), 0u);
}

class ProjectedBoxTest : public GuestTest {};

TEST_F(ProjectedBoxTest, TheBoxIsOutlinedAtItsProjectedBounds) {
  put_floats(unplaced_datum(guest_unplaced_data::PointW), {1.0f});
  put_floats(unplaced_datum(guest_unplaced_data::TypeSortBias), {1e30f});
  put_floats(unplaced_datum(guest_unplaced_data::BoundsInitMax), {-1e30f});
  put_floats(unplaced_datum(guest_unplaced_data::ProjectScaleX), {320.0f});
  put_floats(unplaced_datum(guest_unplaced_data::ProjectScaleY), {240.0f});
  // x, y and z kept; w = z.
  put_floats(kMatrices, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0});
  put_floats(0x650000, {-1, -1, 2});
  put_floats(0x650010, {1, 1, 4});
  auto& line = fake(0x590000, "DrawLine").pops(20);
  st32(kTable + 4 * ConsoleWindow::kSlotDrawLine, 0x590000);
  put_object(kView, kTable);
  EXPECT_EQ(call_this(ArrayHost_DrawProjectedBox, kView, kMatrices, 0x650000u, 0x650010u,
                      0x650020u, 0x650030u),
            20);
  // The last corner (-1, 1, 4) has w 4: x (-1/4 + 1) x 320 = 240 ... (1/4 + 1) x 320 = 400;
  // y (1 - (-1) x 1/4) x 240 = 300 ... (1 - 1 x 1/4) x 240 = 180.
  EXPECT_EQ(floats_at(0x650020, 4), (std::vector<float>{240, 300, 2, 4}));
  EXPECT_EQ(floats_at(0x650030, 4), (std::vector<float>{400, 180, 4, 4}));
  ASSERT_EQ(line.count(), 4u);
  const std::vector<std::vector<int32_t>> expected = {
      {400, 300, 240, 300}, {240, 300, 240, 180}, {240, 180, 400, 180}, {400, 180, 400, 300}};
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(line.call(i).args[0], 0xFFFFFFFFu);
    EXPECT_EQ(std::vector<int32_t>(line.call(i).args + 1, line.call(i).args + 5), expected[i]) << i;
  }
}

// The extent d = max - min and the projection's steps stay on the x87 stack; the corners and the
// projected bounds are stored as floats. Box (-2.9, -0.1, 1.1) to (5.3, 1.1, 2.4) through a
// transform that keeps x, y, z and gives w = z, PointW 1, scales 321.3 and 241.7: the corner x
// min + d is 5.3 itself at 53 bits (0x40A9999B when d is rounded), and every projected value
// differs in its last place between the two precisions. Worked out with exact fractions rounded
// to 53 or 24 bits at each step.
TEST_F(ProjectedBoxTest, TheBoundsKeepTheirStepsUnrounded) {
  put_floats(unplaced_datum(guest_unplaced_data::PointW), {1.0f});
  put_floats(unplaced_datum(guest_unplaced_data::TypeSortBias), {1e30f});
  put_floats(unplaced_datum(guest_unplaced_data::BoundsInitMax), {-1e30f});
  put_floats(unplaced_datum(guest_unplaced_data::ProjectScaleX), {321.3f});
  put_floats(unplaced_datum(guest_unplaced_data::ProjectScaleY), {241.7f});
  fake(guest_addr::Xgx_VectorTransform, "Transform").pops(12).does(
      [](GuestContext&, const FakeCall& k) {
        for (uint32_t i = 0; i < 3; ++i) st32(k.args[0] + 4 * i, ld32(k.args[1] + 4 * i));
        st32(k.args[0] + 12, ld32(k.args[1] + 8));
      });
  fake(0x590000, "DrawLine").pops(20);
  st32(kTable + 4 * ConsoleWindow::kSlotDrawLine, 0x590000);
  put_object(kView, kTable);
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> min, max;
  };
  for (const Case& k : {Case{0x037F, {0xC285DFFFu, 0x437BC555u, 0x3F8CCCCDu, 0x4019999Au},
                             {0x4480DACCu, 0x4302EBBCu, 0x4019999Au, 0x4019999Au}},
                        Case{0x007F, {0xC285E001u, 0x437BC554u, 0x3F8CCCCDu, 0x4019999Au},
                             {0x4480DACDu, 0x4302EBBBu, 0x4019999Au, 0x4019999Au}}}) {
    c.g_fpu_cw = k.cw;
    put_floats(0x650000, {-2.9f, -0.1f, 1.1f});
    put_floats(0x650010, {5.3f, 1.1f, 2.4f});
    call_this(ArrayHost_DrawProjectedBox, kView, kMatrices, 0x650000u, 0x650010u, 0x650020u,
              0x650030u);
    std::vector<uint32_t> min, max;
    for (uint32_t i = 0; i < 4; ++i) {
      min.push_back(ld32(0x650020 + 4 * i));
      max.push_back(ld32(0x650030 + 4 * i));
    }
    EXPECT_EQ(min, k.min) << k.cw;
    EXPECT_EQ(max, k.max) << k.cw;
  }
}

}  // namespace view_passes_test
