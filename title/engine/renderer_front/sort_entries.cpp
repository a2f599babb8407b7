// In-place sorts of render sort entries {key, record, item, kind} by their key: a bubble sort that
// shortens each pass and stops after a pass without an exchange, so it is stable and an array
// already in order costs one pass.
#include "runtime/core/guest.h"
#include "title/engine/renderer/render_record.h"
#include "title/engine/renderer_front/view_base.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

constexpr uint32_t kSortEntryBytes = 16;

template <class Before>
void sort_entries(uint32_t entries, int32_t count, Before before) {
  for (int32_t n = count - 1; n >= 0; --n) {
    bool swapped = false;
    for (int32_t i = 1; i <= n; ++i) {
      const uint32_t a = entries + static_cast<uint32_t>(i - 1) * kSortEntryBytes;
      const uint32_t b = a + kSortEntryBytes;
      if (before(ldf32(b), ldf32(a))) {
        uint8_t tmp[kSortEntryBytes];
        for (uint32_t k = 0; k < kSortEntryBytes; ++k) tmp[k] = ld8(a + k);
        guest_copy(a, b, kSortEntryBytes);
        for (uint32_t k = 0; k < kSortEntryBytes; ++k) st8(b + k, tmp[k]);
        swapped = true;
      }
    }
    if (!swapped) return;
  }
}

}  // namespace

// cdecl (entries, count): smallest key first; a key that is not a number never moves.
GUEST_UNPLACED(RenderSortEntry_SortAscending) {
  sort_entries(c.arg(0), static_cast<int32_t>(c.arg(1)), [](float x, float y) { return x < y; });
  c.ret(0);
}

// cdecl (entries, count): largest key first.
GUEST_UNPLACED(RenderSortEntry_SortDescending) {
  sort_entries(c.arg(0), static_cast<int32_t>(c.arg(1)), [](float x, float y) { return x > y; });
  c.ret(0);
}

// cdecl (entries, count): each entry in array order: a record through the per-record draw on its
// drawable; a particle item, when both its draw bytes are set and it passes its visibility test,
// through its own draw with 1 (its failure mark cleared), else marked when it asks for the mark.
GUEST_UNPLACED(RenderSortEntry_DrawAll) {
  const uint32_t entries = c.arg(0);
  const int32_t count = static_cast<int32_t>(c.arg(1));
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t e = entries + RenderSortEntry::kSize * static_cast<uint32_t>(i);
    const int32_t kind = static_cast<int32_t>(ld32(e + RenderSortEntry::kKind));
    if (kind == RenderSortEntry::kKindRecord) {
      const uint32_t record = ld32(e + RenderSortEntry::kRecord);
      c.ucall_this(site(1), guest_unplaced::RenderRecord_Draw,
                   ld32(record + RenderRecord::kDrawable), record);
    } else if (kind == RenderSortEntry::kKindItem) {
      const uint32_t entry = ld32(e + RenderSortEntry::kItem);
      if (entry == 0) continue;
      const uint32_t item = ld32(entry + ParticleItem::kEntryItem);
      if (item == 0 || ld8(item + ParticleItem::kDrawFlagB) == 0 ||
          ld8(item + ParticleItem::kDrawFlagA) == 0) {
        continue;
      }
      c.icall_this(site(2), guest_addr::EffectInstance_ViewTest, item);
      if (c.al() == 1) {
        c.vcall(site(3), item, ParticleItem::kSlotRender, 1u);
        st8(item + ParticleItem::kCulledMark, 0);
      } else if ((ld8(item + ParticleItem::kCullFlags) & ParticleItem::kMarkOnFailure) != 0) {
        st8(item + ParticleItem::kCulledMark, 1);
      }
    }
  }
  c.ret(0);
}
