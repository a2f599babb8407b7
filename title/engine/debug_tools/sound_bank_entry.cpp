#include "title/engine/debug_tools/sound_bank_entry.h"

#include "runtime/core/guest.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_sound.h"

namespace {

void bank_record_init(uint32_t self) {
  st32(self, guest_data::Node339abc_vtable);
  st32(self + Node339abc::kLinkA, 0);
  st32(self + Node339abc::kLinkB, 0);
  st32(self + Node339abc::kDescriptor, 0);
  st32(self + Node339abc::kName, ld32(guest_data::SoundBankDefaultName));
  st32(self + Node339abc::kKeptBuffer, 0);
  st32(self + Node339abc::kState, 0);
  st32(self + Node339abc::kRegisterWord, 0);
}

// Steps of both name setters (call sites first .. first + 2): a fresh descriptor with the size
// and the word, filled by the package manager from the name. A descriptor that cannot be
// allocated is not filled: the record keeps none (the title would write over guest address 0).
void bank_record_set_name(GuestContext& c, GuestSite site, int first, uint32_t self,
                          uint32_t name, uint32_t size, uint32_t word) {
  uint32_t old = ld32(self + Node339abc::kDescriptor);
  if (old != 0) {
    c.icall_cdecl(site(first), guest_addr::MemFree, old);
    st32(self + Node339abc::kDescriptor, 0);
  }
  c.icall_cdecl(site(first + 1), guest_addr::MemAlloc, BankDescriptor::kSize, 0u);
  uint32_t d = c.g_eax;
  if (d != 0) {
    for (uint32_t i = 0; i < BankDescriptor::kPartCount; ++i) {
      st32(d + i * BankDescriptor::kPartSize + BankDescriptor::kPartName, 0);
      st32(d + i * BankDescriptor::kPartSize + BankDescriptor::kPartWord, 0);
    }
    st32(d + BankDescriptor::kBankId, 0);
    st32(d + BankDescriptor::kBuffer, 0);
    st32(d + BankDescriptor::kDataSize, size);
    st32(d + BankDescriptor::kCreationWord, word);
    st32(self + Node339abc::kDescriptor, d);
    c.icall_this(site(first + 2), guest_addr::PackageManager_FillRequest,
                 ld32(guest_data::PackageManager), d, name);
  }
  st32(self + Node339abc::kName, name);
}

}  // namespace

GUEST_FUNCTION(0x1E2D30, Node339abc_ctor) {
  bank_record_init(c.g_ecx);
  c.g_eax = c.g_ecx;
  c.ret(0);
}

GUEST_FUNCTION(0x1E2E00, Node339abc_New) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, Node339abc::kSize, 0u);
  if (c.g_eax != 0) bank_record_init(c.g_eax);
  c.ret(0);
}

// (pointer to the name word, size, word).
GUEST_FUNCTION(0x1E2B30, Node339abc_SetNameRef) {
  bank_record_set_name(c, site, 1, c.g_ecx, ld32(c.arg(0)), c.arg(1), c.arg(2));
  c.ret(12);
}

// (name word, size, word).
GUEST_FUNCTION(0x1E2BB0, Node339abc_SetName) {
  bank_record_set_name(c, site, 1, c.g_ecx, c.arg(0), c.arg(1), c.arg(2));
  c.ret(12);
}

GUEST_FUNCTION(0x1E2D60, Node339abc_ctorNameRef) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), Node339abc_ctor, self);
  c.call_this(site(2), Node339abc_SetNameRef, self, c.arg(0), c.arg(1), c.arg(2));
  c.g_eax = self;
  c.ret(12);
}

GUEST_FUNCTION(0x1E2DB0, Node339abc_ctorName) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), Node339abc_ctor, self);
  c.call_this(site(2), Node339abc_SetName, self, c.arg(0), c.arg(1), c.arg(2));
  c.g_eax = self;
  c.ret(12);
}

// this = a descriptor (slot): the identifier from the package manager's serial, which advances
// within 24 bits.
GUEST_FUNCTION(0x1E2990, BankDescriptor_AssignId) {
  uint32_t pm = ld32(guest_data::PackageManager);
  uint32_t serial = ld32(pm + BankPackageManager::kBankSerial);
  st32(pm + BankPackageManager::kBankSerial, (serial + 1) & BankPackageManager::kSerialMask);
  st32(c.g_ecx + BankDescriptor::kBankId, (serial << BankDescriptor::kSlotBits) + c.arg(0));
  c.ret(4);
}

// Frees the loaded buffer and the kept one.
GUEST_FUNCTION(0x1E29C0, Node339abc_FreeBuffers) {
  uint32_t self = c.g_ecx;
  uint32_t d = ld32(self + Node339abc::kDescriptor);
  if (d != 0 && ld32(d + BankDescriptor::kBuffer) != 0) {
    c.icall_cdecl(site(1), guest_addr::MemFree, ld32(d + BankDescriptor::kBuffer));
    st32(d + BankDescriptor::kBuffer, 0);
  }
  uint32_t kept = ld32(self + Node339abc::kKeptBuffer);
  if (kept != 0) {
    c.icall_cdecl(site(2), guest_addr::MemFree, kept);
    st32(self + Node339abc::kKeptBuffer, 0);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x1E2A00, Node339abc_FreeBuffersOk) {
  c.call_this(site(1), Node339abc_FreeBuffers, c.g_ecx);
  c.set_al(1);
  c.ret(0);
}

// (heap): AL = the registration result, 0 when no size is known or the heap has no room. A
// record without a descriptor answers 0 (the title would write into guest address 0).
GUEST_FUNCTION(0x1E2C30, Node339abc_Load) {
  uint32_t self = c.g_ecx;
  uint32_t heap = c.arg(0);
  uint32_t d = ld32(self + Node339abc::kDescriptor);
  if (d == 0) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  if (ld32(self + Node339abc::kKeptBuffer) != 0 || ld32(d + BankDescriptor::kBuffer) != 0) {
    c.call_this(site(1), Node339abc_FreeBuffersOk, self);
  }
  uint32_t size = ld32(d + BankDescriptor::kDataSize);
  if (size == 0) {
    c.icall_this(site(2), guest_addr::PackageManager_FindEntry2, ld32(guest_data::PackageManager),
                 ld32(self + Node339abc::kName));
    uint32_t entry = c.g_eax;
    if (entry != 0) size = ld32(entry + BankPackageManager::kEntryDataSize);
    if (size == 0) {
      c.icall_this(site(3), guest_addr::RefString_GetFileSize, d);
      size = c.g_eax;
    }
    if (size == 0) {
      st32(self + Node339abc::kState, Node339abc::kStateLoadFailed);
      c.g_eax = 0;
      c.ret(4);
      return;
    }
  }
  size = (size + Node339abc::kSizeUnit - 1) & ~(Node339abc::kSizeUnit - 1);
  st32(d + BankDescriptor::kDataSize, size);
  c.icall_this(site(4), guest_addr::Heap_Alloc, heap, size, Node339abc::kHeapFlags);
  st32(d + BankDescriptor::kBuffer, c.g_eax);
  if (c.g_eax == 0) {
    c.ret(4);
    return;
  }
  c.icall_cdecl(site(5), guest_addr::LoadRequest_SubmitRead, d,
                ld32(self + Node339abc::kRegisterWord));
  c.ret(4);
}

GUEST_FUNCTION(0x1E2CE0, Node339abc_LoadDefaultHeap) {
  c.call_this(site(1), Node339abc_Load, c.g_ecx, ld32(guest_data::HeapTable));
  c.ret(0);
}

// AL = 1 when the sound system's slot holds this bank's serial with the registered state.
GUEST_FUNCTION(0x1E2A40, Node339abc_IsRegistered) {
  uint32_t d = ld32(c.g_ecx + Node339abc::kDescriptor);
  uint8_t result = 0;
  if (d != 0) {
    uint32_t id = ld32(d + BankDescriptor::kBankId);
    c.icall_this(site(1), guest_addr::SoundQueue_GetPackageSlot,
                 ld32(guest_data::SoundQueueObject), id & BankDescriptor::kSlotMask);
    uint32_t w = c.g_eax;
    result = ((w ^ id) >> BankDescriptor::kSlotBits) == 0 &&
             (w & BankDescriptor::kSlotMask) == BankSlot::kStateRegistered;
  }
  c.set_al(result);
  c.ret(0);
}

namespace {

// The descriptor's buffer goes to the kept-buffer word with an owner link; the descriptor is
// freed (call sites first, first + 1).
void bank_record_detach(GuestContext& c, GuestSite site, int first, uint32_t self) {
  uint32_t d = ld32(self + Node339abc::kDescriptor);
  if (d == 0) return;
  c.icall_cdecl(site(first), guest_addr::MemSetOwnerSlot, ld32(d + BankDescriptor::kBuffer),
                self + Node339abc::kKeptBuffer);
  c.icall_cdecl(site(first + 1), guest_addr::MemFree, d);
  st32(self + Node339abc::kDescriptor, 0);
}

}  // namespace

GUEST_FUNCTION(0x1E2CF0, Node339abc_Unload) {
  uint32_t self = c.g_ecx;
  bank_record_detach(c, site, 1, self);
  st32(self + Node339abc::kState, Node339abc::kStateUnloaded);
  c.set_al(1);
  c.ret(0);
}

GUEST_FUNCTION(0x1E2AF0, Node339abc_DetachBuffer) {
  bank_record_detach(c, site, 1, c.g_ecx);
  c.ret(0);
}

// Takes the record out of the package manager and frees its buffers and descriptor.
GUEST_FUNCTION(0x1E2A80, Node339abc_dtor) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::Node339abc_vtable);
  c.icall_this(site(1), guest_addr::PackageManager_ReleaseEntry, ld32(guest_data::PackageManager),
               self);
  uint32_t d = ld32(self + Node339abc::kDescriptor);
  if (d != 0 && ld32(d + BankDescriptor::kBuffer) != 0) {
    c.icall_cdecl(site(2), guest_addr::MemFree, ld32(d + BankDescriptor::kBuffer));
  }
  uint32_t kept = ld32(self + Node339abc::kKeptBuffer);
  if (kept != 0) c.icall_cdecl(site(3), guest_addr::MemFree, kept);
  c.icall_cdecl(site(4), guest_addr::MemFree, d);
  st32(self + Node339abc::kDescriptor, 0);
  c.ret(0);
}
