// Render records: the record constructor and copy, the appending of record copies to one of the
// view's render lists, and the appending of instance-record copies to a growable instance list.
#include "title/engine/renderer/render_record.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/vector_maths/effect_instance.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"

namespace {

// The record's fields in order, as {offset, bytes}; padding between them is not copied.
struct RecordField {
  uint32_t offset;
  uint32_t bytes;
};
constexpr RecordField kRenderRecordFields[] = {
    {RenderRecord::kOwner, 4},
    {RenderRecord::kDrawable, 4},
    {RenderRecord::kInstance, 4},
    {RenderRecord::kModelMatrix, Matrix4::kSize},
    {RenderRecord::kViewMatrix, Matrix4::kSize},
    {RenderRecord::kModelViewProjection, Matrix4::kSize},
    {RenderRecord::kCombinedMatrix, Matrix4::kSize},
    {RenderRecord::kSpareMatrix, Matrix4::kSize},
    {RenderRecord::kFog, FogSettings::kSize},
    {RenderRecord::kRangeBias, 4},
    {RenderRecord::kRangeScale, 4},
    {RenderRecord::kRangeOverride, 1},
    {RenderRecord::kProjectorPass, 1},
    {RenderRecord::kParamsBit5, 1},
    {RenderRecord::kParamsBit4, 1},
    {RenderRecord::kTintColour, Vec4::kSize},
    {RenderRecord::kSecondColour, Vec4::kSize},
    {RenderRecord::kParams, RenderParams::kSize},
    {RenderRecord::kFlipWinding, 1},
    {RenderRecord::kSpareWord, 4},
    {RenderRecord::kPose, 4},
    {RenderRecord::kLightCount, 4},
    {RenderRecord::kLights, 4 * RenderRecord::kMaxLights},
};

constexpr RecordField kInstanceRecordFields[] = {
    {InstanceRecord::kMatrix, Matrix4::kSize},
    {InstanceRecord::kScalar, 4},
    {InstanceRecord::kFlagsWord, 2},
    {InstanceRecord::kSampleCount, 2},
    {InstanceRecord::kOwner, 4},
    {InstanceRecord::kInstance, 4},
};

template <size_t N>
void record_copy_fields(uint32_t destination, uint32_t source, const RecordField (&fields)[N]) {
  for (const RecordField& f : fields)
    guest_copy(destination + f.offset, source + f.offset, f.bytes);
}

}  // namespace

// Constructor: fog off and the render parameters at the record defaults (colour 1, 1, 1, 1, no
// colour source, level 0x7FFF, everything else 0); every other field as it was. EAX = record.
GUEST_UNPLACED(RenderRecord_Init) {
  uint32_t record = c.g_ecx;
  st8(record + RenderRecord::kFog + FogSettings::kEnabled, 0);
  uint32_t params = record + RenderRecord::kParams;
  uint32_t unit = ld32(guest_data::FloatOne);
  st32(params + RenderParams::kColour + Vec4::kX, unit);
  st32(params + RenderParams::kColour + Vec4::kY, unit);
  st32(params + RenderParams::kColour + Vec4::kZ, unit);
  st32(params + RenderParams::kColour + Vec4::kW, unit);
  st32(params + RenderParams::kColourSource, 0);
  st32(params + RenderParams::kWord20, 0);
  st16(params + RenderParams::kFlags, 0);
  st8(params + RenderParams::kPriority, 0);
  st8(params + RenderParams::kByte27, 0);
  st16(params + RenderParams::kLevel, RenderParams::kDefaultLevel);
  st16(params + RenderParams::kLayer0FrameA, 0);
  st16(params + RenderParams::kLayer0FrameB, 0);
  st16(params + RenderParams::kLayer1FrameA, 0);
  st16(params + RenderParams::kLayer1FrameB, 0);
  st8(params + RenderParams::kLayer0Blend, 0);
  st8(params + RenderParams::kLayer1Blend, 0);
  c.g_eax = record;
  c.ret(0);
}

// (source) on the destination: every field in order, all four light entries included.
// EAX = destination.
GUEST_UNPLACED(RenderRecord_Copy) {
  uint32_t destination = c.g_ecx;
  record_copy_fields(destination, c.arg(0), kRenderRecordFields);
  c.g_eax = destination;
  c.ret(4);
}

// (source, n) on the list -> the index of the first new record. A full list grows by whole
// growth steps (at least one) through MemRealloc. When the heap cannot give the larger block the
// list stays as it was and nothing is appended, so that no copy is written through a missing
// block and the count never covers records that do not exist.
GUEST_UNPLACED(InstanceList_AppendCopies) {
  uint32_t list = c.g_ecx;
  uint32_t source = c.arg(0);
  int32_t n = static_cast<int32_t>(c.arg(1));
  int32_t first = lds32(list + InstanceList::kCount);
  int32_t needed = first + n;
  int32_t capacity = lds32(list + InstanceList::kCapacity);
  if (needed > capacity) {
    int32_t step = lds32(list + InstanceList::kGrowthStep);
    int32_t grown = capacity + step;
    // The step is positive in every list the title makes; a list whose step is not would loop
    // for ever below, so it grows to the needed count at once.
    if (step <= 0)
      grown = needed;
    else if (needed > 0)
      while (grown < needed) grown += step;
    c.icall_cdecl(site(1), guest_addr::MemRealloc, ld32(list + InstanceList::kRecords),
                  static_cast<uint32_t>(grown) * InstanceRecord::kSize);
    if (c.g_eax == 0) {
      c.g_eax = static_cast<uint32_t>(first);
      c.ret(8);
      return;
    }
    st32(list + InstanceList::kRecords, c.g_eax);
    st32(list + InstanceList::kCapacity, static_cast<uint32_t>(grown));
  }
  uint32_t records = ld32(list + InstanceList::kRecords);
  for (int32_t i = 0; i < n; ++i)
    record_copy_fields(records + static_cast<uint32_t>(first + i) * InstanceRecord::kSize, source,
                       kInstanceRecordFields);
  st32(list + InstanceList::kCount, static_cast<uint32_t>(needed));
  c.g_eax = static_cast<uint32_t>(first);
  c.ret(8);
}

// (source, n) on the list -> the index of the first new record. A list without room for n more
// grows first through the view's list growth. That growth answers nothing; when it has not made
// room (the heap could not give the larger block) nothing is appended, so that no copy is written
// past the record block and the count never covers records that do not exist.
GUEST_UNPLACED(RenderList_AppendCopies) {
  uint32_t list = c.g_ecx;
  uint32_t source = c.arg(0);
  int32_t n = static_cast<int32_t>(c.arg(1));
  int32_t first = lds32(list + RenderList::kCount);
  int32_t needed = first + n;
  if (needed > lds32(list + RenderList::kCapacity)) {
    c.ucall_this(site(1), guest_unplaced::RenderList_Grow, list, static_cast<uint32_t>(needed));
    if (needed > lds32(list + RenderList::kCapacity) || ld32(list + RenderList::kRecords) == 0) {
      c.g_eax = static_cast<uint32_t>(first);
      c.ret(8);
      return;
    }
  }
  uint32_t records = ld32(list + RenderList::kRecords);
  for (int32_t i = 0; i < n; ++i)
    c.call_this(site(2), RenderRecord_Copy,
                records + static_cast<uint32_t>(first + i) * RenderRecord::kSize, source);
  st32(list + RenderList::kCount, static_cast<uint32_t>(needed));
  c.g_eax = static_cast<uint32_t>(first);
  c.ret(8);
}

// (owner, instance, matrix source) on the instance record: owner and instance stored, the
// 16-float matrix copied, the scalar, the flag word and the sample count cleared. Pops 12.
GUEST_UNPLACED(InstanceRecord_Init) {
  uint32_t record = c.g_ecx;
  st32(record + InstanceRecord::kOwner, c.arg(0));
  st32(record + InstanceRecord::kInstance, c.arg(1));
  guest_copy(record + InstanceRecord::kMatrix, c.arg(2), Matrix4::kSize);
  stf32(record + InstanceRecord::kScalar, 0.0f);
  st16(record + InstanceRecord::kFlagsWord, 0);
  st16(record + InstanceRecord::kSampleCount, 0);
  c.ret(12);
}

// (collector, instance) on the mesh block -> the index of the new record: one instance record
// {the collector's matrix, the mesh, the instance} appended to the collector's list.
GUEST_UNPLACED(MeshBlock_CaptureInstance) {
  uint32_t mesh = c.g_ecx;
  uint32_t collector = c.arg(0);
  uint32_t instance = c.arg(1);
  {
    GuestLocal record(c, InstanceRecord::kSize, 4);
    c.call_this(site(3), InstanceRecord_Init, record.addr(), mesh, instance,
                collector + InstanceCollector::kMatrix);
    c.call_this(site(4), InstanceList_AppendCopies, collector + InstanceCollector::kList,
                record.addr(), 1u);
  }
  c.ret(8);
}
