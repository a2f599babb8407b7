// The trail emitter base: creation, destruction and set-up from the package definition (the ring
// of rows, the vertex grid with its texture coordinates, the life and the colour factors).
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/engine/float_classes_a/trail_emitter.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

constexpr uint32_t kAlignedBlock = 1;  // MemAlloc flags: the block starts on 16 bytes

// Room for the column table's P pointers, rounded to 16 bytes.
uint32_t column_table_size(uint32_t columns) { return (columns * 4 + 16) & ~15u; }

}  // namespace

// No object. EAX = a new EmitterBase, or 0 when the allocation fails.
GUEST_FUNCTION(0x205FF0, EmitterBase_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, EmitterBase::kSize, 0u);
  uint32_t e = c.g_eax;
  if (e != 0) {
    c.icall_this(site(2), guest_addr::EffectNode_ctor, e);
    st32(e + EmitterBase::kCells, 0);
    st32(e + EmitterBase::kOffsets, 0);
    st32(e + EmitterBase::kColumnTable, 0);
    st32(e + EmitterBase::kBlock, 0);
    st32(e + EmitterBase::kVtable, guest_data::PointGrid_vtable);
  }
  c.g_eax = e;
  c.ret(0);
}

DELETING_DTOR_BODY(emitter_base_dtor, EmitterBase_DeletingDtor) {
  uint32_t e = c.g_ecx;
  st32(e + EmitterBase::kVtable, guest_data::PointGrid_vtable);
  uint32_t block = ld32(e + EmitterBase::kBlock);
  if (block != 0) {
    c.icall_cdecl(site(1), guest_addr::MemFree, block);
    st32(e + EmitterBase::kBlock, 0);
  }
  c.icall_this(site(2), guest_addr::EffectNode_dtor, e);
  c.ret(0);
}

// this = emitter; (flags). Pops 4; EAX = this.
GUEST_FUNCTION(0x206420, EmitterBase_DeletingDtor) { deleting_dtor(c, site, emitter_base_dtor); }

// this = emitter; (package, definition ID, query mode, persistent, rows or 0). Pops 20; AL = 1
// when set up, 0 without the package, its data, the definition or the block.
GUEST_FUNCTION(0x206470, EmitterBase_Init) {
  uint32_t e = c.g_ecx;
  uint32_t package = c.arg(0);
  uint32_t id = c.arg(1);
  uint32_t mode = c.arg(2);
  uint32_t persistent = c.arg(3);
  uint32_t rows = c.arg(4);
  st32(e + EmitterBase::kDefPackage, package);
  st32(e + EmitterBase::kDefId, id);
  st32(e + EmitterBase::kDefGeneration, 0xFFFFFFFFu);
  if (package == 0 || ld32(package + TrailPackage::kRoot) == 0) {
    c.set_al(0);
    c.ret(20);
    return;
  }
  c.icall_this(site(1), guest_addr::PackageRef_Get164, e + EmitterBase::kDefRef);
  uint32_t def = c.g_eax != 0 ? ld32(c.g_eax + TrailPackage::kEntryRecord) : 0;
  if (def == 0) {
    c.set_al(0);
    c.ret(20);
    return;
  }
  st32(e + EmitterBase::kQueryMode, mode);
  st32(e + EmitterBase::kEffectId, id);
  st32(e + EmitterBase::kLifetime, ld32(def + TrailDef::kLifetime));
  stf32(e + EmitterBase::kLifeRate, ldf32(guest_data::FloatHundred) /
                                        ldf32(def + TrailDef::kLifetime) *
                                        ldf32(guest_data::Float_2F0A98));
  st8(e + EmitterBase::kPersistent, static_cast<uint8_t>(persistent));
  st32(e + EmitterBase::kRows, rows != 0 ? rows : ld32(def + TrailDef::kRows));
  uint32_t p = ld32(def + TrailDef::kColumns);
  uint32_t r = ld32(e + EmitterBase::kRows);
  uint32_t cells = p * r * EmitterBase::kCellSize;
  uint32_t size = column_table_size(p) + p * r * 64;
  c.icall_cdecl(site(2), guest_addr::MemAlloc, size, kAlignedBlock);
  uint32_t block = c.g_eax;
  st32(e + EmitterBase::kBlock, block);
  if (block == 0) {
    c.set_al(0);
    c.ret(20);
    return;
  }
  guest_fill(block, 0, size);
  st32(e + EmitterBase::kCells, block);
  st32(e + EmitterBase::kOffsets, block + cells);
  uint32_t table = block + 2 * cells;
  st32(e + EmitterBase::kColumnTable, table);
  uint32_t column = table + column_table_size(p);
  for (uint32_t j = 0; j < p; ++j) {
    guest_fill(column, 0, r * TrailRecord::kSize);
    st32(table + 4 * j, column);
    if (column == 0) {
      c.set_al(0);
      c.ret(20);
      return;
    }
    column += r * TrailRecord::kSize;
  }
  float tex_step = ldf32(def + TrailDef::kTexStep);
  float tex_span = ldf32(def + TrailDef::kTexSpan);
  if (tex_step != 0.0f || tex_span != 0.0f) {
    // x87: the span over (P - 1) as an unsigned count, stored as a float; each coordinate a
    // product of a float by a whole number, stored as a float.
    float step =
        static_cast<float>(c.fprec_div(static_cast<double>(tex_span), static_cast<double>(p - 1)));
    for (uint32_t row = 0; row < r; ++row) {
      float along =
          static_cast<float>(c.fprec_mul(static_cast<double>(tex_step), static_cast<double>(row)));
      for (uint32_t j = 0; j < p; ++j) {
        uint32_t rec = ld32(table + 4 * j) + row * TrailRecord::kSize;
        stf32(rec + TrailRecord::kAlong, along);
        stf32(rec + TrailRecord::kAcross,
              static_cast<float>(c.fprec_mul(static_cast<double>(step), static_cast<double>(j))));
      }
    }
  }
  const uint32_t one = ld32(guest_data::FloatOne);
  st8(e + EmitterBase::kCaptured, 0);
  stf32(e + EmitterBase::kAge, 0.0f);
  st8(e + EmitterBase::kGone, 0);
  st32(e + EmitterBase::kSegments, 1);
  stf32(e + EmitterBase::kLength, 0.0f);
  st32(e + EmitterBase::kHead, 0);
  st8(e + EmitterBase::kSamplingOff, 0);
  st8(e + EmitterBase::kFinishing, 0);
  st32(e + EmitterBase::kShrink, one);
  st32(e + EmitterBase::kAlpha, one);
  uint32_t fade = 0;
  if (ld32(def + TrailDef::kWidthTaper) == TrailDef::kSwitchOn) fade |= EmitterBase::kFadeWidth;
  if (ld32(def + TrailDef::kAlphaFade) == TrailDef::kSwitchOn) fade |= EmitterBase::kFadeAlpha;
  if (ld32(def + TrailDef::kColourFade) == TrailDef::kSwitchOn) fade |= EmitterBase::kFadeColour;
  st32(e + EmitterBase::kFadeFlags, fade);
  const float k = ldf32(guest_data::ColourScale);
  for (uint32_t i = 0; i < 3; ++i) {
    stf32(e + EmitterBase::kColourA + 4 * i, k * ldf32(def + TrailDef::kColourA + 4 * i));
  }
  stf32(e + EmitterBase::kAlphaA, k * ldf32(def + TrailDef::kAlphaA));
  for (uint32_t i = 0; i < 3; ++i) {
    stf32(e + EmitterBase::kColourB + 4 * i, k * ldf32(def + TrailDef::kColourB + 4 * i));
  }
  stf32(e + EmitterBase::kAlphaB, k * ldf32(def + TrailDef::kAlphaB));
  st32(e + EmitterBase::kColumns, p);
  c.set_al(1);
  c.ret(20);
}

// this = emitter; (package, definition ID, attach object, attach item, query mode, persistent,
// rows). Pops 28; AL as EmitterBase_Init answers. The attach object and item are kept whatever
// the set-up answers.
GUEST_FUNCTION(0x2073B0, Emitter_Setup) {
  uint32_t e = c.g_ecx;
  st32(e + EmitterBase::kAttachObject, c.arg(2));
  st32(e + EmitterBase::kAttachItem, c.arg(3));
  c.call_this(site(1), EmitterBase_Init, e, c.arg(0), c.arg(1), c.arg(4), c.arg(5), c.arg(6));
  c.ret(28);
}
