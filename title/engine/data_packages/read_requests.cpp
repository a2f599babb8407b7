// Handing a read request to the sound worker, and the loadable object of a sound bank.
#include <algorithm>

#include "runtime/core/guest.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/data_packages/package_manager.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/platform.h"

// Builds the ReadDescriptor of a request and queues it through the sound queue's read entry with
// the buffer, the priority key and the ticket. The path is formatted apart and cut to the
// descriptor's field, so that a long file name cannot write past the descriptor.
GUEST_FUNCTION(0x1CECE0, LoadRequest_SubmitRead) {
  uint32_t request = c.arg(0);
  uint32_t key = c.arg(1);
  uint32_t name = ld32(request + ReadRequest::kLocations + RequestLocation::kName);
  uint32_t room = guest_strlen(guest_data::TextStringFormat) + guest_strlen(name) + 1;
  {
    GuestLocal desc(c, ReadDescriptor::kSize, 4);
    GuestLocal path(c, room, 4);
    for (uint32_t k = 0; k < PackageDirLocation::kCount; ++k) {
      uint32_t loc = request + ReadRequest::kLocations + k * RequestLocation::kSize;
      st32(desc.addr() + ReadDescriptor::kOffsets + 4 * k,
           ld32(loc + RequestLocation::kOffset) + ld32(request + ReadRequest::kFileOffset));
      st32(desc.addr() + ReadDescriptor::kZeros + 4 * k, 0);
    }
    c.icall_cdecl(site(1), guest_addr::Crt_sprintf, path.addr(), guest_data::TextStringFormat,
                  name);  // String_FormatInto
    uint32_t length = std::min(guest_strlen(path.addr()), ReadDescriptor::kPathBytes - 1);
    guest_copy(desc.addr() + ReadDescriptor::kPath, path.addr(), length);
    st8(desc.addr() + ReadDescriptor::kPath + length, 0);
    st32(desc.addr() + ReadDescriptor::kByteSize, ld32(request + ReadRequest::kByteSize));
    st16(desc.addr() + ReadDescriptor::kPresent,
         static_cast<uint16_t>(static_cast<int16_t>(
             lds8(request + ReadRequest::kLocations + RequestLocation::kPresent))));
    c.vcall(site(2), ld32(guest_data::SoundQueueObject), ReadDescriptor::kQueueReadSlot,
            desc.addr(), ld32(request + ReadRequest::kBuffer), key,
            ld32(request + ReadRequest::kTicket));
  }
  c.set_al(1);
  c.ret(0);
}

// Sound banks are read into the second heap.
GUEST_FUNCTION(0x1CBA30, SoundBankEntry_BeginLoad) {
  c.icall_this(site(1), guest_addr::Node339abc_Load, c.g_ecx,
               ld32(guest_data::HeapTableSlot1));  // LoadEntry_BeginLoadOnHeap
  c.ret(0);
}

// A loaded bank without its magic is the title's assertion trap.
GUEST_FUNCTION(0x1CBA40, SoundBankEntry_FinishLoad) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Node339abc_Unload, self);  // LoadEntry_FinishLoad
  uint32_t block = ld32(self + PackageObject::kBlock);
  uint32_t ok = 0;
  if (block != 0) {
    c.icall_cdecl(site(2), guest_addr::MemSetBlockFlag, block, 1u);
    if (ld32(block + SoundBankData::kMagic) != SoundBankData::kMagicValue) {
      title_precondition_stop("SoundBankEntry_FinishLoad: the sound bank does not begin with MUSX", site.entry);
    }
    st32(self + SoundBankLoadEntry::kBankWord32, ld32(block + SoundBankData::kWord32));
    st32(self + SoundBankLoadEntry::kBankWord36, ld32(block + SoundBankData::kWord36));
    ok = 1;
  }
  c.g_eax = ok;
  c.ret(0);
}

GUEST_FUNCTION(0x1CBA90, SoundBankEntry_Unload) {
  c.ijump(guest_addr::Node339abc_FreeBuffersOk);  // LoadEntry_Unload
}
