// The view's priority pass, which sorts one render list together with the particle-set items of
// the pass's kind into three classes by priority and draws each class back to front, and the
// projected outline of a box.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/core/memory.h"
#include "title/engine/renderer/mesh_block.h"
#include "title/engine/renderer/render_record.h"
#include "title/engine/renderer_front/view_base.h"
#include "title/engine/vector_maths/effect_registry.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace {

enum SortClass { kPositive = 0, kZero = 1, kNegative = 2, kClasses = 3 };

SortClass class_of(float priority) {
  return priority < 0 ? kNegative : priority > 0 ? kPositive : kZero;
}

// The class of a record's drawable: draw types 2 and 4 negative, 1 and 3 positive, any other by
// the sign of its sort priority.
SortClass record_class(uint32_t mesh) {
  const uint8_t type = ld8(mesh + MeshBlock::kDrawType);
  if (type == 2 || type == 4) return kNegative;
  if (type == 1 || type == 3) return kPositive;
  return class_of(static_cast<float>(static_cast<int16_t>(ld16(mesh + MeshBlock::kSortPriority))));
}

// Whether an item of `kind` takes part in a pass of `mode`.
bool item_matches(int32_t kind, uint8_t mode) {
  return kind == mode || (mode == 4 && kind == 2) || (mode == 3 && kind == 1);
}

struct ClassEntries {
  uint32_t entries = 0;
  int32_t count = 0;   // allotted
  int32_t filled = 0;
};

void append(ClassEntries& cls, float key, uint32_t record, uint32_t item, int32_t kind) {
  if (cls.entries == 0 || cls.filled >= cls.count) return;
  const uint32_t e = cls.entries + RenderSortEntry::kSize * static_cast<uint32_t>(cls.filled);
  stf32(e + RenderSortEntry::kKey, key);
  st32(e + RenderSortEntry::kRecord, record);
  st32(e + RenderSortEntry::kItem, item);
  st32(e + RenderSortEntry::kKind, static_cast<uint32_t>(kind));
  ++cls.filled;
}

// (x, y, z, w) transformed by the matrix at `matrix`, into `out`.
void transform(GuestContext& c, uint32_t ret, uint32_t out, float x, float y, float z, float w,
               uint32_t matrix) {
  GuestLocal v(c, Vec4::kSize, 16);
  stf32(v + Vec4::kX, x);
  stf32(v + Vec4::kY, y);
  stf32(v + Vec4::kZ, z);
  stf32(v + Vec4::kW, w);
  c.icall_std(ret, guest_addr::Xgx_VectorTransform, out, v.addr(), matrix);
}

}  // namespace

// this = view (list, mode): the list's records and the particle set's items of the mode's kinds,
// in three classes (positive, zero, negative priority), each sorted largest key first and drawn,
// the positive class first; the list is emptied. Pops 8.
GUEST_UNPLACED(ArrayHost_DrawPriorityList) {
  const uint32_t self = c.g_ecx;
  const uint32_t list = c.arg(0);
  const uint8_t mode = static_cast<uint8_t>(c.arg(1));
  const float point_w = ldf32(unplaced_datum(guest_unplaced_data::PointW));
  const float centre = ldf32(unplaced_datum(guest_unplaced_data::KeyCentreScale));
  const float type_bias = ldf32(unplaced_datum(guest_unplaced_data::TypeSortBias));
  const float priority_scale = ldf32(unplaced_datum(guest_unplaced_data::PrioritySortScale));
  const int32_t records = static_cast<int32_t>(ld32(list + RenderList::kCount));

  ClassEntries cls[kClasses];
  for (int32_t i = 0; i < records; ++i) {
    const uint32_t mesh =
        ld32(ld32(list + RenderList::kRecords) + RenderRecord::kSize * static_cast<uint32_t>(i) +
             RenderRecord::kDrawable);
    if (mesh != 0) ++cls[record_class(mesh)].count;
  }
  c.icall_this(site(1), guest_addr::Object_EnsureSub212, self);
  const uint32_t set = c.g_eax;
  // A particle set that could not be made has no items (the title would read through 0).
  const int32_t items = set != 0 ? static_cast<int32_t>(ld32(set + EffectRegistry::kOwnerCount)) : 0;
  for (ClassEntries& k : cls) {
    k.count += items;
    if (k.count == 0) continue;
    const uint32_t bytes = static_cast<uint32_t>(k.count) * RenderSortEntry::kSize;
    c.icall_cdecl(site(2), guest_addr::MemAlloc, bytes, 0u);
    k.entries = c.g_eax;
    // A class whose entries the heap cannot give is skipped for this frame.
    if (k.entries != 0) guest_fill32(k.entries, 0, bytes / 4);
  }

  {
    GuestLocal out(c, Vec4::kSize, 16);
    for (int32_t i = 0; i < records; ++i) {
      const uint32_t record =
          ld32(list + RenderList::kRecords) + RenderRecord::kSize * static_cast<uint32_t>(i);
      const uint32_t mesh = ld32(record + RenderRecord::kDrawable);
      if (mesh == 0) continue;
      float p[3];
      for (uint32_t k = 0; k < 3; ++k) p[k] = view_sort_point(c, mesh, k, centre);
      transform(c, site(3), out.addr(), p[0], p[1], p[2], point_w,
                record + RenderRecord::kCombinedMatrix);
      const float w = ldf32(out + Vec4::kW);
      const uint8_t type = ld8(mesh + MeshBlock::kDrawType);
      const float priority =
          static_cast<float>(static_cast<int16_t>(ld16(mesh + MeshBlock::kSortPriority)));
      const SortClass k = record_class(mesh);
      float key;
      if (type == 1 || type == 3) {
        key = w + type_bias;
      } else if (k == kZero) {
        key = w;
      } else {
        key = static_cast<float>(
            c.fprec(c.fprec(static_cast<double>(priority) * priority_scale) + w));
      }
      append(cls[k], key, record, 0, RenderSortEntry::kKindRecord);
    }

    GuestLocal m(c, Matrix4::kSize, 16);
    for (int32_t j = 0; j < items; ++j) {
      if (ld8(set + EffectRegistry::kHeld) == 1) continue;
      const uint32_t entry = ld32(set + EffectRegistry::kOwnerData) +
                             KeyValueArray::kEntrySize * static_cast<uint32_t>(j);
      const uint32_t item = ld32(entry + ParticleItem::kEntryItem);
      if (item == 0) continue;  // an entry whose object has gone has nothing to draw
      const int32_t kind = static_cast<int32_t>(ld32(item + ParticleItem::kKind));
      if (!item_matches(kind, mode)) continue;
      float depth = 0.0f;
      const uint32_t first = ld32(item + ParticleItem::kFirstMatrix);
      const uint32_t second = ld32(item + ParticleItem::kSecondMatrix);
      if (first != 0 && second != 0) {
        c.icall_std(site(4), guest_addr::Xgx_MatrixMultiply, m.addr(), second, first);
        transform(c, site(5), out.addr(), ldf32(item + ParticleItem::kPosition + Vec4::kX),
                  ldf32(item + ParticleItem::kPosition + Vec4::kY),
                  ldf32(item + ParticleItem::kPosition + Vec4::kZ), point_w, m.addr());
        depth = ldf32(out + Vec4::kZ);
      }
      const float bias = ldf32(item + ParticleItem::kSortBias);
      SortClass k;
      float key;
      if (kind == 2 || kind == 4) {
        k = kNegative;
        key = depth + bias;
      } else if (kind == 1 || kind == 3) {
        k = kPositive;
        key = depth + type_bias;
      } else {
        if (std::isnan(bias)) continue;
        k = class_of(bias);
        key = k == kZero ? depth : depth + bias;
      }
      append(cls[k], key, 0, entry, RenderSortEntry::kKindItem);
    }
  }

  for (ClassEntries& k : cls) {
    if (k.entries == 0) continue;
    c.ucall_cdecl(site(6), guest_unplaced::RenderSortEntry_SortDescending, k.entries, k.filled);
    c.ucall_cdecl(site(7), guest_unplaced::RenderSortEntry_DrawAll, k.entries, k.filled);
    c.icall_cdecl(site(8), guest_addr::MemFree, k.entries);
  }
  st32(list + RenderList::kCount, 0);
  c.ret(8);
}

// this = view (matrix, boxMin, boxMax, outMin, outMax): the box's eight corners projected, their
// screen bounds written to outMin and outMax (both divided by the last corner's w) and outlined in
// white with the view's line operation. Pops 20.
GUEST_UNPLACED(ArrayHost_DrawProjectedBox) {
  const uint32_t self = c.g_ecx;
  const uint32_t matrix = c.arg(0), box_min = c.arg(1), box_max = c.arg(2);
  const uint32_t out_min = c.arg(3), out_max = c.arg(4);
  const float point_w = ldf32(unplaced_datum(guest_unplaced_data::PointW));
  const float lo[3] = {ldf32(box_min + Vec4::kX), ldf32(box_min + Vec4::kY),
                       ldf32(box_min + Vec4::kZ)};
  float hi[3];
  // The corners are stored for the transform; the extent d = max - min stays on the x87 stack.
  for (uint32_t k = 0; k < 3; ++k) {
    hi[k] = static_cast<float>(
        c.fprec(lo[k] + c.fprec(static_cast<double>(ldf32(box_max + 4 * k)) - lo[k])));
  }
  const float corners[8][3] = {{lo[0], lo[1], lo[2]}, {hi[0], lo[1], lo[2]},
                               {hi[0], lo[1], hi[2]}, {lo[0], lo[1], hi[2]},
                               {lo[0], hi[1], lo[2]}, {hi[0], hi[1], lo[2]},
                               {hi[0], hi[1], hi[2]}, {lo[0], hi[1], hi[2]}};
  const float start_min = ldf32(unplaced_datum(guest_unplaced_data::TypeSortBias));
  const float start_max = ldf32(unplaced_datum(guest_unplaced_data::BoundsInitMax));
  for (uint32_t k = 0; k < 3; ++k) {
    stf32(out_min + 4 * k, start_min);
    stf32(out_max + 4 * k, start_max);
  }
  {
    GuestLocal out(c, Vec4::kSize, 16);
    for (const auto& corner : corners) {
      transform(c, site(1), out.addr(), corner[0], corner[1], corner[2], point_w, matrix);
      const float w = ldf32(out + Vec4::kW);
      stf32(out_min + Vec4::kW, w);
      stf32(out_max + Vec4::kW, w);
      for (uint32_t k = 0; k < 3; ++k) {
        const float v = ldf32(out + 4 * k);
        if (v < ldf32(out_min + 4 * k)) stf32(out_min + 4 * k, v);
        if (v > ldf32(out_max + 4 * k)) stf32(out_max + 4 * k, v);
      }
    }
  }
  const float scale_x = ldf32(unplaced_datum(guest_unplaced_data::ProjectScaleX));
  const float scale_y = ldf32(unplaced_datum(guest_unplaced_data::ProjectScaleY));
  // Each projected value is stored once; its steps stay on the x87 stack.
  for (uint32_t bound : {out_min, out_max}) {
    const double w = ldf32(bound + Vec4::kW);
    const double x = ldf32(bound + Vec4::kX);
    const double y = ldf32(bound + Vec4::kY);
    stf32(bound + Vec4::kX,
          static_cast<float>(c.fprec(c.fprec(c.fprec(x / w) + point_w) * scale_x)));
    stf32(bound + Vec4::kY, static_cast<float>(c.fprec(
                                c.fprec(point_w - c.fprec(y * c.fprec(point_w / w))) * scale_y)));
  }
  auto screen = [](float v) { return sse_cvt_to_int32(v, 0, true); };
  const int32_t min_x = screen(ldf32(out_min + Vec4::kX)), min_y = screen(ldf32(out_min + Vec4::kY));
  const int32_t max_x = screen(ldf32(out_max + Vec4::kX)), max_y = screen(ldf32(out_max + Vec4::kY));
  const uint32_t white = 0xFFFFFFFF;
  c.vcall(site(2), self, ConsoleWindow::kSlotDrawLine, white, max_x, min_y, min_x, min_y);
  c.vcall(site(3), self, ConsoleWindow::kSlotDrawLine, white, min_x, min_y, min_x, max_y);
  c.vcall(site(4), self, ConsoleWindow::kSlotDrawLine, white, min_x, max_y, max_x, max_y);
  c.vcall(site(5), self, ConsoleWindow::kSlotDrawLine, white, max_x, max_y, max_x, min_y);
  c.ret(20);
}
