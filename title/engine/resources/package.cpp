// The package object: the asset manager's record of one loaded level region, created through
// the typed-record creator mechanism, initialised from its package file and section, destroyed
// with its cell set.
#include "runtime/core/guest.h"
#include "title/engine/lists/bounding_box.h"
#include "title/engine/resources/section.h"
#include "title/engine/vector_maths/package_tables.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"

// EAX = a new bare Package (cell set empty, state 4), or 0 when the allocation fails.
GUEST_FUNCTION(0x1F2150, Package_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, Package::kSize, 0u);
  const uint32_t p = c.g_eax;
  if (p != 0) {
    c.icall_this(site(2), guest_addr::RateNode_ctor, p);
    st32(p + Package::kVtable, guest_data::Package_vtable);
    c.icall_this(site(3), guest_addr::CellSet_ctor, p + Package::kCellSet);
    st32(p + Package::kHits, 0);
    st32(p + Package::kHitCount, 0);
    st32(p + Package::kHitData, 0);
    st32(p + Package::kHitStep, Package::kHitStepCreated);
  }
  c.g_eax = p;
  c.ret(0);
}

// (package file, package ID), virtual slot 6: AL = 1 when the package's section was found and
// its cell set loaded.
GUEST_FUNCTION(0x1F1FD0, Package_Init) {
  const uint32_t self = c.g_ecx;
  const uint32_t file = c.arg(0), id = c.arg(1);
  st32(self + Package::kFile, file);
  st32(self + Package::kId, id);
  st32(self + Package::kGeneration, 0xFFFFFFFFu);
  const uint32_t root = file != 0 ? ld32(file + DataPackage::kRoot) : 0;
  const uint32_t section = root != 0
                               ? root_entry_object(c, site(1), root + PackageDataRoot::kSections,
                                                   id, PackageDataRoot::kEntrySize16)
                               : 0;
  if (section == 0) {
    c.set_al(0);
    c.ret(8);
    return;
  }
  c.icall_this(site(2), guest_addr::CellSet_Load, self + Package::kCellSet, file, id);
  st32(self + Package::kHitStep, Package::kHitStepInitialised);
  {
    GuestLocal box(c, BoundingBox::kSize);
    c.icall_this(site(3), guest_addr::ResourceObj_GetBounds, section, box.addr(), root);
    guest_copy(self + Package::kBounds, box.addr(), BoundingBox::kSize);
  }
  c.set_al(1);
  c.ret(8);
}

// The owned block freed, the cell set destroyed, then the rate node's destructor.
GUEST_FUNCTION(0x1F1F90, Package_dtor) {
  const uint32_t self = c.g_ecx;
  st32(self + Package::kVtable, guest_data::Package_vtable);
  st32(self + Package::kSlot, 0xFFFFFFFFu);
  c.icall_cdecl(site(1), guest_addr::MemFree, ld32(self + Package::kHitData));
  c.icall_this(site(2), guest_addr::CellSet_dtor, self + Package::kCellSet);
  c.g_ecx = self;
  c.ijump(guest_addr::RateNode_dtor);
}
