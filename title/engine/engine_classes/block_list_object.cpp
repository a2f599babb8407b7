// The block-list object base class, and three small renderer-side routines: an accessor of a
// 16-byte-aligned object, the binding that hands a package record to the view, and the set of
// eight graphics-object definitions.
#include "title/engine/engine_classes/block_list_object.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

GUEST_FUNCTION(0x2376C0, BlockListObject_Construct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::BlockListObject_vtable);
  st32(self + BlockListObject::kAddressA, guest_data::BlockListObject_AddressA);
  st32(self + BlockListObject::kAddressB, guest_data::BlockListObject_AddressB);
  stf32(self + BlockListObject::kParam0, 0.0f);
  st32(self + BlockListObject::kParam1, ld32(guest_data::FloatMinusOne));
  stf32(self + BlockListObject::kParam2, 0.0f);
  st32(self + BlockListObject::kParam3, ld32(guest_data::FloatOne));
  st32(self + BlockListObject::kParam4, ld32(guest_data::Float_338B24));
  c.g_eax = self;
  c.ret(0);
}

// Every block and every block of its sub-list, each link read before its block is released.
GUEST_FUNCTION(0x237360, BlockListObject_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::BlockListObject_vtable);
  uint32_t block = ld32(self + BlockListObject::kBlocks);
  while (block != 0) {
    uint32_t next = ld32(block + ListBlock::kNext);
    uint32_t sub = ld32(block + ListBlock::kSubList);
    while (sub != 0) {
      uint32_t sub_next = ld32(sub + ListBlock::kNext);
      c.icall_cdecl(site(1), guest_addr::MemFree, sub);
      sub = sub_next;
    }
    c.icall_cdecl(site(2), guest_addr::MemFree, block);
    block = next;
  }
  c.ret(0);
}

GUEST_FUNCTION(0x237720, BlockListObject_Delete) {
  deleting_dtor(c, site, BlockListObject_Destruct);
}

// this + 16 for a 16-byte-aligned object; any other is refused (the title stops there).
GUEST_FUNCTION(0x23D6D0, Object_GetOffset16) {
  uint32_t self = c.g_ecx;
  if (self % IdRecordBinding::kAlign != 0) {
    title_precondition_stop("Object_GetOffset16: object not 16-byte aligned", site.entry);
  }
  c.g_eax = self + IdRecordBinding::kBlock;
  c.ret(0);
}

// The view being drawn gets slot 30 (0), slot 32 (the package record of the ID, or 0) and slot
// 33 (the value, the block's address).
GUEST_FUNCTION(0x23D6E0, IdRecordBinding_Apply) {
  uint32_t self = c.g_ecx;
  if (ld32(guest_data::CurrentConsole) != 0) {
    c.icall_this(site(1), guest_addr::Package_FindRecord196, ld32(guest_data::CurrentPackageRoot),
                 ld32(self + IdRecordBinding::kId));
    uint32_t record = c.g_eax;
    c.vcall(site(2), ld32(guest_data::CurrentConsole), IdRecordBinding::kSlotBegin, 0u);
    c.vcall(site(3), ld32(guest_data::CurrentConsole), IdRecordBinding::kSlotRecord, record);
    c.vcall(site(4), ld32(guest_data::CurrentConsole), IdRecordBinding::kSlotValues,
            ld32(self + IdRecordBinding::kValue), self + IdRecordBinding::kBlock);
  }
  c.ret(8);
}

GUEST_FUNCTION(0x23D730, DefinitionSet8_CreateObjects) {
  uint32_t self = c.g_ecx;
  for (uint32_t i = 0; i < DefinitionSet8::kCount; ++i) {
    uint32_t def = ld32(self + DefinitionSet8::kDefinitions + 4 * i);
    if (def == 0) continue;
    c.icall_std(site(1), guest_addr::Gfx_CreateObjectFromDefinition, def,
                self + DefinitionSet8::kObjects + 4 * i);
  }
  c.ret(0);
}
