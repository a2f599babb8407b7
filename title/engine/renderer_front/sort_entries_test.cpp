/*
 * Exercises the entry sorts and the entry drawing on arrays laid out by hand in guest memory, 16
 * bytes an entry. The sort tests tag each entry with its starting index, sort in place and read
 * the tags back, so both the order and the treatment of equal keys show. The drawing tests replace
 * the record draw, the visibility test and the item's virtual draw with fakes, then check the call
 * log, the arguments and the item's mark byte. Fakes and memory are set up before each call, and
 * the log is cleared wherever a later count depends on it.
 */
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/renderer/render_record.h"
#include "title/engine/renderer_front/view_base.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"

namespace sort_entries_test {

constexpr uint32_t kEntries = 0x540000;

class SortEntriesTest : public GuestTest {
 protected:
  // Entries with the given keys; each entry's second word is its original index.
  void put(const std::vector<float>& keys) {
    for (uint32_t i = 0; i < keys.size(); ++i) {
      stf32(kEntries + 16 * i, keys[i]);
      // The last three words follow from the index, so an exchange that moved only part of an
      // entry would break the pairing that order() checks.
      put_words(kEntries + 16 * i + 4, {i, 0x100 + i, 1});
    }
  }
  std::vector<uint32_t> order(size_t n) const {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < n; ++i) {
      out.push_back(ld32(kEntries + 16 * i + 4));
      EXPECT_EQ(ld32(kEntries + 16 * i + 8), 0x100 + out.back());  // entries move whole
    }
    return out;
  }
  void sort(GuestFn fn, int32_t count) {
    EXPECT_EQ(call_std(fn, kEntries, static_cast<uint32_t>(count)), 0);  // cdecl
  }
};

TEST_F(SortEntriesTest, KeysSortBothWaysStably) {
  put({3, 1, 2});
  sort(RenderSortEntry_SortAscending, 3);
  EXPECT_EQ(order(3), (std::vector<uint32_t>{1, 2, 0}));
  // The sort works in place, so the keys are written afresh before the other direction runs.
  put({3, 1, 2});
  sort(RenderSortEntry_SortDescending, 3);
  EXPECT_EQ(order(3), (std::vector<uint32_t>{0, 2, 1}));
  // Equal keys show stability: ascending, the 1s at indices 1 and 3 come first and the 2s at 0 and
  // 2 follow, each pair in its starting order.
  put({2, 1, 2, 1});
  sort(RenderSortEntry_SortAscending, 4);
  EXPECT_EQ(order(4), (std::vector<uint32_t>{1, 3, 0, 2}));
  put({2, 1, 2, 1});
  sort(RenderSortEntry_SortDescending, 4);
  EXPECT_EQ(order(4), (std::vector<uint32_t>{0, 2, 1, 3}));
}

TEST_F(SortEntriesTest, ShortOrNegativeCountsAndNotANumberKeys) {
  // A count of 1 leaves no pair to compare, and 0 or -5 starts the outer loop below zero, so the
  // unsorted keys 2, 1 must stay put.
  for (int32_t count : {0, 1, -5}) {
    put({2, 1});
    sort(RenderSortEntry_SortAscending, count);
    EXPECT_EQ(order(2), (std::vector<uint32_t>{0, 1})) << count;
  }
  // A NaN never compares, so it never moves past its neighbours.
  put({std::numeric_limits<float>::quiet_NaN(), 1, 0});
  // The first pass leaves the NaN in place and exchanges 1 and 0; the second pass exchanges
  // nothing and ends the sort.
  sort(RenderSortEntry_SortAscending, 3);
  EXPECT_EQ(order(3), (std::vector<uint32_t>{0, 2, 1}));
}

constexpr uint32_t kItems = 0x600000;  // item n at + 0x1000 n, its set entry at + 0x800
constexpr uint32_t kItemTable = 0x580000;
constexpr uint32_t kRecords = 0x560000;

class DrawAllTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    draw_ = &fake_unplaced(guest_unplaced::RenderRecord_Draw).pops(4);
    // The failing answer 0x100 has a zero low byte but is not zero as a word, so a caller that
    // tested all of eax instead of al would take the item as visible.
    visible_ = &fake(guest_addr::EffectInstance_ViewTest, "Visible").does(
        [this](GuestContext& g, const FakeCall& k) { g.g_eax = visible_items_.count(k.ecx) ? 1 : 0x100; });
    render_ = &fake(0x590000, "Render").pops(4);
    // Only the sixth slot holds a function, so "Render" is logged only when the call goes through
    // that slot.
    put_vtable(kItemTable, {0, 0, 0, 0, 0, 0x590000});
  }
  uint32_t item(uint32_t n) const { return kItems + 0x1000 * n; }
  uint32_t entry_of(uint32_t n) const { return item(n) + 0x800; }
  // Item n: both draw bytes as given, cull flags, mark; entry n points at it.
  void put_item(uint32_t n, uint8_t a, uint8_t b, uint8_t cull, uint8_t mark) {
    put_object(item(n), kItemTable);
    st8(item(n) + ParticleItem::kDrawFlagA, a);
    st8(item(n) + ParticleItem::kDrawFlagB, b);
    st8(item(n) + ParticleItem::kCullFlags, cull);
    st8(item(n) + ParticleItem::kCulledMark, mark);
    put_words(entry_of(n), {0x4B, item(n)});
  }
  void put_entry(uint32_t i, int32_t kind, uint32_t record, uint32_t entry) {
    // The key is always 0, as drawing follows array position and does not read it.
    put_words(kEntries + 16 * i, {0, record, entry, static_cast<uint32_t>(kind)});
  }
  FakeGuestFunction* draw_ = nullptr;
  FakeGuestFunction* visible_ = nullptr;
  FakeGuestFunction* render_ = nullptr;
  std::set<uint32_t> visible_items_;
};

TEST_F(DrawAllTest, RecordsAndItemsAreDrawnInArrayOrder) {
  const uint32_t record = kRecords;
  st32(record + RenderRecord::kDrawable, 0x570000);
  // The mark starts at 1 so that clearing it can be seen.
  put_item(0, 1, 1, 0, 1);
  visible_items_ = {item(0)};
  // The item stands before the record, so the log would differ if records were drawn first.
  put_entry(0, 2, 0, entry_of(0));
  put_entry(1, 1, record, 0);
  put_entry(2, 0, record, 0);  // kinds other than 1 and 2 are skipped
  put_entry(3, 3, record, entry_of(0));
  EXPECT_EQ(call_std(RenderSortEntry_DrawAll, kEntries, 4u), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Visible", "Render", "RenderRecord_Draw"}));
  EXPECT_EQ(render_->call(0).ecx, item(0));
  EXPECT_EQ(render_->call(0).args[0], 1u);
  EXPECT_EQ(ld8(item(0) + ParticleItem::kCulledMark), 0u) << "cleared when drawn";
  EXPECT_EQ(draw_->call(0).ecx, 0x570000u) << "on the record's drawable";
  EXPECT_EQ(draw_->call(0).args[0], record);
}

TEST_F(DrawAllTest, ItemsThatCannotBeDrawnAreSkippedOrMarked) {
  struct Case {
    uint8_t a, b, cull, mark;
    bool visible;
    bool tested;
    uint8_t mark_after;
  };
  // The first two cases lack one draw byte and keep their mark without a visibility test. The
  // other three fail the test: 0x80 sets the mark, 0x40 does not, and with no flag an old mark of
  // 1 stays.
  for (const Case& k : {Case{0, 1, 0x80, 0, true, false, 0}, Case{1, 0, 0x80, 1, true, false, 1},
                        Case{1, 1, 0x80, 0, false, true, 1}, Case{1, 1, 0x40, 0, false, true, 0},
                        Case{1, 1, 0x00, 1, false, true, 1}}) {
    put_item(1, k.a, k.b, k.cull, k.mark);
    visible_items_.clear();
    if (k.visible) visible_items_.insert(item(1));
    put_entry(0, 2, 0, entry_of(1));
    clear_calls();
    call_std(RenderSortEntry_DrawAll, kEntries, 1u);
    EXPECT_EQ(visible_->count(), k.tested ? 1u : 0u);
    EXPECT_EQ(render_->count(), 0u);
    EXPECT_EQ(ld8(item(1) + ParticleItem::kCulledMark), k.mark_after);
  }
  // An entry without a set entry, or a set entry without an item, is skipped.
  put_entry(0, 2, 0, 0);
  put_words(entry_of(2), {0, 0});
  put_entry(1, 2, 0, entry_of(2));
  clear_calls();
  call_std(RenderSortEntry_DrawAll, kEntries, 2u);
  EXPECT_TRUE(call_log().empty());
  call_std(RenderSortEntry_DrawAll, kEntries, 0u);
  // The count is read as signed, so -1 draws nothing; read as unsigned it would run far past the
  // array.
  call_std(RenderSortEntry_DrawAll, kEntries, static_cast<uint32_t>(-1));
  EXPECT_TRUE(call_log().empty());
}

}  // namespace sort_entries_test
