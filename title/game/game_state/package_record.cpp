// The area's Package record (construction, creator, destructors), the named-value lookup, the
// section entries of a loaded package and the constant getters of this code range.
#include "title/game/game_state/package_record.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/platform.h"

// The title keeps an exception frame around the construction whose handler no document gives; no
// exception reaches it here, so it stays out.
GUEST_FUNCTION(0x24880, PackageBase_ctor) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::RateNode_ctor, self);
  st32(self, guest_data::Package_vtable);
  c.icall_this(site(2), guest_addr::CellSet_ctor, self + AreaPackage::kCellSet);
  st32(self + AreaPackage::kWord796, 0);
  st32(self + AreaPackage::kWord804, 0);
  st32(self + AreaPackage::kWord808, 0);
  st32(self + AreaPackage::kWord800, AreaPackage::kWord800Initial);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x249A0, Package2F1498_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, AreaPackage::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.call_this(site(2), PackageBase_ctor, block);
    st32(block, guest_data::Object2F1498_vtable);
    st32(block + AreaPackage::kWord816, 0);
  }
  c.g_eax = block;
  c.ret(0);
}

GUEST_FUNCTION(0x24990, Package2F1498_dtor) { c.ijump(guest_addr::Package_dtor); }

GUEST_FUNCTION(0x24920, PackageBase_DeletingDtor) { deleting_dtor(c, site, guest_addr::Package_dtor); }

GUEST_FUNCTION(0x24970, Package2F1498_DeletingDtor) { deleting_dtor(c, site, Package2F1498_dtor); }

GUEST_FUNCTION(0x24090, TaskNodeDtor_DeletingDtor24090) { deleting_dtor(c, site, guest_addr::TaskNode_dtor); }

// (name, table, count), cdecl: the value of the first entry named exactly name, or -1.
GUEST_FUNCTION(0x23240, LookupNamedValue) {
  uint32_t name = c.arg(0);
  uint32_t table = c.arg(1);
  int32_t count = static_cast<int32_t>(c.arg(2));
  uint32_t result = 0xFFFFFFFFu;
  {
    GuestLocal strings(c, NamedValue::kStrings * NamedValue::kStringSize, 4);
    uint32_t wanted = strings.addr();
    uint32_t candidate = strings.addr() + NamedValue::kStringSize;
    c.icall_std(site(1), guest_addr::Crt_ArrayConstructDestructible, strings.addr(), NamedValue::kStringSize,
                NamedValue::kStrings, static_cast<uint32_t>(guest_addr::WordHandle_ctor),
                static_cast<uint32_t>(guest_addr::RefString_dtor));
    c.icall_this(site(2), guest_addr::RefString_AssignCStr, wanted, name);
    for (int32_t i = 0; i < count; ++i) {
      uint32_t entry = table + static_cast<uint32_t>(i) * NamedValue::kSize;
      c.icall_this(site(3), guest_addr::RefString_AssignCStr, candidate, ld32(entry + NamedValue::kName));
      c.icall_this(site(4), guest_addr::RefString_CompareNoCase, wanted, candidate);
      if ((c.g_eax & 0xFFu) == 0) {
        result = ld32(entry + NamedValue::kValue);
        break;
      }
    }
    c.icall_std(site(5), guest_addr::Crt_ArrayDestruct, strings.addr(), NamedValue::kStringSize, NamedValue::kStrings,
                static_cast<uint32_t>(guest_addr::RefString_dtor));
  }
  c.g_eax = result;
  c.ret(0);
}

// (i): the address of 16-byte entry i of the IdTable in ECX (16 i when it has no entries).
GUEST_FUNCTION(0x23550, IdTable_EntryAt) {
  c.g_eax = guest_self_relative(c.g_ecx + PackageSections::kOffset) + c.arg(0) * PackageSections::kEntrySize;
  c.ret(4);
}

// (section ID): the data block of the section in the loaded package data in ECX, or 0.
GUEST_FUNCTION(0x23580, PackageRoot_GetSectionData) {
  uint32_t table = c.g_ecx + PackageSections::kTable;
  c.icall_cdecl(site(1), guest_addr::IdTable_Find, c.arg(0), table, PackageSections::kEntrySize);
  int32_t index = static_cast<int32_t>(c.g_eax);
  uint32_t data = 0;
  if (index >= 0) {
    c.call_this(site(2), IdTable_EntryAt, table, static_cast<uint32_t>(index));
    if (c.g_eax != 0) data = ld32(c.g_eax + PackageSections::kEntryData);
  }
  c.g_eax = data;
  c.ret(4);
}

// The constant getters of this code range: class descriptors, the asset manager and two sizes.
GUEST_FUNCTION(0x23F20, ClassDescriptorGetter23f20) {
  c.g_eax = guest_data::ClassDescriptor_2F13FC;
  c.ret(0);
}

GUEST_FUNCTION(0x24080, ClassDescriptorGetter24080) {
  c.g_eax = guest_data::SmallObject_ClassDescriptor;
  c.ret(0);
}

// The last byte of the getter above, an entry of its own: returns at once.
GUEST_FUNCTION(0x24085, EmptyRoutine24085) { c.ret(0); }

GUEST_FUNCTION(0x24790, ClassDescriptorGetter24790) {
  c.g_eax = guest_data::ClassDescriptor_2F1300;
  c.ret(0);
}

GUEST_FUNCTION(0x24810, AssetManagerGetter24810) {
  c.g_eax = guest_data::AssetManager;
  c.ret(0);
}

GUEST_FUNCTION(0x248F0, ClassDescriptorGetter248f0) {
  c.g_eax = guest_data::ClassDescriptor_339CE0;
  c.ret(0);
}

GUEST_FUNCTION(0x24900, ClassDescriptorGetter24900) {
  c.g_eax = guest_data::ClassDescriptor_2F1480;
  c.ret(0);
}

GUEST_FUNCTION(0x24910, PackageBase_SizeGetter) {
  c.g_eax = AreaPackage::kBaseSize;
  c.ret(0);
}

GUEST_FUNCTION(0x24940, ClassDescriptorGetter24940) {
  c.g_eax = guest_data::ClassDescriptor_2F1ED0;
  c.ret(0);
}

GUEST_FUNCTION(0x24950, ClassDescriptorGetter24950) {
  c.g_eax = guest_data::ClassDescriptor_2F1500;
  c.ret(0);
}

GUEST_FUNCTION(0x24960, Package_SizeGetter) {
  c.g_eax = AreaPackage::kSize;
  c.ret(0);
}
