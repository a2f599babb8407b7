// The data root of a package as the float classes read it, and a model instance's slot made
// current.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/float_classes_b/anim_clip.h"
#include "title/engine/float_classes_b/model_instance.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"

// The loaded data root of a PackageFile, 0 without a package or while it is not loaded.
inline uint32_t package_file_root(uint32_t package) {
  return package == 0 ? 0 : ld32(package + PackageFile::kDataPackage);
}

// The root a clip's routines pass on: its own package's data root.
inline uint32_t anim_clip_root(uint32_t clip) { return package_file_root(ld32(clip + AnimClip::kPackage)); }

// Slot n made current (+76, +80), its record created first when missing (MemAlloc at ret_alloc,
// the slot record's constructor at ret_ctor); answers the record, 0 when it could not be made.
inline uint32_t model_instance_make_slot_current(GuestContext& c, uint32_t ret_alloc, uint32_t ret_ctor,
                                                 uint32_t self, uint32_t n) {
  uint32_t slot = self + ModelInstance::kSlotRecords + 4 * n;
  if (ld32(slot) == 0) {
    c.icall_cdecl(ret_alloc, guest_addr::MemAlloc, ModelLodSlot::kSize, 0u);
    uint32_t block = c.g_eax;
    if (block != 0) {
      c.icall_this(ret_ctor, guest_addr::RigLayer_ctor, block);
      block = c.g_eax;
    }
    st32(slot, block);
  }
  uint32_t r = ld32(slot);
  st32(self + ModelInstance::kSlotIndex, n);
  st32(self + ModelInstance::kSlotRecord, r);
  return r;
}
