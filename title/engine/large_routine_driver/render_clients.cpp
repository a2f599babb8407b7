// Render clients and the model-part buffer arrays: registration with the renderer object, the
// release of a part's buffers and blocks, the counted arrays' creation, clearing and deletion.
#include "title/engine/large_routine_driver/render_clients.h"
#include "title/engine/resources/record_arrays.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"

namespace {

uint32_t renderer_object() { return ld32(guest_data::RendererObject); }

// One element of a new array: registered as a client, then a ModelPartBuffers with its words 0.
void construct_part(GuestContext& c, uint32_t ret, uint32_t element) {
  st32(element, guest_data::RenderClient_vtable);
  c.icall_this(ret, guest_addr::Renderer_RegisterDeviceObject, renderer_object(), element);
  st32(element, guest_data::ModelPartBuffers_vtable);
  for (uint32_t off : {ModelPartBuffers::kWord100, ModelPartBuffers::kWord12, ModelPartBuffers::kWord16,
                       ModelPartBuffers::kWord20, ModelPartBuffers::kBlock, ModelPartBuffers::kBlock0,
                       ModelPartBuffers::kBlock1, ModelPartBuffers::kBlock2, ModelPartBuffers::kBuffer0,
                       ModelPartBuffers::kBuffer1, ModelPartBuffers::kBuffer2, ModelPartBuffers::kWord40}) {
    st32(element + off, 0);
  }
}

// MemAlloc(n x 104 + 4); the count word and the elements; EAX-style result: first element or 0.
uint32_t create_parts(GuestContext& c, GuestSite site, int32_t n) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, static_cast<uint32_t>(n) * ModelPartBuffers::kSize + ArrayCookie::kSize,
                0u);
  uint32_t block = c.g_eax;
  if (block == 0) return 0;
  st32(block + ArrayCookie::kCount, static_cast<uint32_t>(n));
  uint32_t first = block + ArrayCookie::kSize;
  for (int32_t i = 0; i < n; ++i) construct_part(c, site(2), first + ModelPartBuffers::kSize * static_cast<uint32_t>(i));
  return first;
}

// The array's deletion: through the first element's slot 0 with flags 3 when it counts elements,
// else the block freed directly.
void delete_parts(GuestContext& c, GuestSite site, uint32_t first) {
  if (ld32(first - ArrayCookie::kSize) != 0) {
    c.vcall(site(3), first, RenderClient::kSlotDelete, ModelPartBuffers::kFlagArray | ModelPartBuffers::kFlagFree);
  } else {
    c.icall_cdecl(site(4), guest_addr::MemFree, first - ArrayCookie::kSize);
  }
}

}  // namespace

GUEST_FUNCTION(0x250390, RenderClient_ctor) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::RenderClient_vtable);
  c.icall_this(site(1), guest_addr::Renderer_RegisterDeviceObject, renderer_object(), self);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x2503B0, RenderClient_dtor) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::RenderClient_vtable);
  c.icall_this(site(1), guest_addr::Renderer_UnregisterDeviceObject, renderer_object(), self);
  c.ret(0);
}

// (part): frees the blocks and vertex buffers it holds and clears its words; stays registered.
GUEST_FUNCTION(0x2503D0, ModelPartBuffers_Release) {
  uint32_t self = c.g_ecx;
  uint32_t n = 0;
  for (uint32_t off : {ModelPartBuffers::kBlock0, ModelPartBuffers::kBlock1, ModelPartBuffers::kBlock2}) {
    ++n;
    uint32_t block = ld32(self + off);
    if (block != 0) c.icall_cdecl(site(n), guest_addr::MemFree, block);
  }
  for (uint32_t off : {ModelPartBuffers::kBuffer0, ModelPartBuffers::kBuffer1, ModelPartBuffers::kBuffer2}) {
    ++n;
    uint32_t buffer = ld32(self + off);
    if (buffer != 0) c.icall_cdecl(site(n), guest_addr::VertexBuffer_UnbindAndWait, buffer);
  }
  uint32_t block = ld32(self + ModelPartBuffers::kBlock);
  if (block != 0) {
    c.icall_cdecl(site(7), guest_addr::MemFree, block);
    st32(self + ModelPartBuffers::kBlock, 0);
  }
  for (uint32_t off : {ModelPartBuffers::kWord100, ModelPartBuffers::kWord12, ModelPartBuffers::kWord16,
                       ModelPartBuffers::kWord20, ModelPartBuffers::kBlock0, ModelPartBuffers::kBlock1,
                       ModelPartBuffers::kBlock2, ModelPartBuffers::kBuffer0, ModelPartBuffers::kBuffer1,
                       ModelPartBuffers::kBuffer2, ModelPartBuffers::kWord40}) {
    st32(self + off, 0);
  }
  c.ret(0);
}

// (holder, n): a new counted array of n parts; the holder's old contents are overwritten.
GUEST_FUNCTION(0x250470, Array104_Create) {
  uint32_t holder = c.g_ecx;
  int32_t n = static_cast<int32_t>(c.arg(0));
  st32(holder + Array104::kData, create_parts(c, site, n));
  st32(holder + Array104::kCount, static_cast<uint32_t>(n));
  c.ret(4);
}

// (holder): each part's slot 1 and release, then the array deleted; the holder emptied.
GUEST_FUNCTION(0x250520, Array104_Clear) {
  uint32_t holder = c.g_ecx;
  uint32_t first = ld32(holder + Array104::kData);
  if (first != 0) {
    for (int32_t i = 0; i < lds32(holder + Array104::kCount); ++i) {
      uint32_t element = ld32(holder + Array104::kData) + ModelPartBuffers::kSize * static_cast<uint32_t>(i);
      c.vcall(site(1), element, RenderClient::kSlotRelease);
      c.call_this(site(2), ModelPartBuffers_Release, element);
    }
    delete_parts(c, site, ld32(holder + Array104::kData));
    st32(holder + Array104::kData, 0);
    st32(holder + Array104::kCount, 0);
  }
  c.ret(0);
}

// (holder, n): the parts as Array104_Create, and a zeroed block of n 20-byte records.
GUEST_FUNCTION(0x2505A0, Array104Ext_Create) {
  uint32_t holder = c.g_ecx;
  int32_t n = static_cast<int32_t>(c.arg(0));
  st32(holder + Array104Ext::kElements, create_parts(c, site, n));
  uint32_t bytes = static_cast<uint32_t>(n) * Array104Ext::kRecordSize;
  c.icall_cdecl(site(5), guest_addr::MemAlloc, bytes, 0u);
  uint32_t records = c.g_eax;
  st32(holder + Array104Ext::kRecords, records);
  if (records != 0) guest_fill(records, 0, bytes);
  st32(holder + Array104Ext::kCount, static_cast<uint32_t>(n));
  c.ret(4);
}

// (holder): each part released (no slot 1), the array deleted, the records freed.
GUEST_FUNCTION(0x250680, Array104Ext_Clear) {
  uint32_t holder = c.g_ecx;
  if (ld32(holder + Array104Ext::kElements) != 0) {
    for (int32_t i = 0; i < lds32(holder + Array104Ext::kCount); ++i) {
      uint32_t element = ld32(holder + Array104Ext::kElements) + ModelPartBuffers::kSize * static_cast<uint32_t>(i);
      c.call_this(site(1), ModelPartBuffers_Release, element);
    }
    delete_parts(c, site, ld32(holder + Array104Ext::kElements));
    st32(holder + Array104Ext::kElements, 0);
  }
  uint32_t records = ld32(holder + Array104Ext::kRecords);
  if (records != 0) {
    c.icall_cdecl(site(5), guest_addr::MemFree, records);
    st32(holder + Array104Ext::kRecords, 0);
  }
  st32(holder + Array104Ext::kCount, 0);
  c.ret(0);
}

// The deleting destructor of the base class: unregistered, freed on bit 0.
GUEST_FUNCTION(0x250700, RenderClient_Delete) {
  deleting_dtor_with(c, site, [&](uint32_t self) {
    st32(self, guest_data::RenderClient_vtable);
    c.icall_this(site(1), guest_addr::Renderer_UnregisterDeviceObject, renderer_object(), self);
  });
}

// Entered at the unregistering call of RenderClient_Delete: the object pushed as its argument,
// ECX = the renderer, ESI = the object, the caller's ESI, the return address and the flags above.
GUEST_FUNCTION(0x250710, RenderClient_DeleteTail) {
  c.icall(site(1), guest_addr::Renderer_UnregisterDeviceObject);
  c.g_ecx = c.g_esi;
  c.g_esi = c.pop();
  deleting_dtor_frame(c, site(2), [](uint32_t) {});
}

GUEST_FUNCTION(0x250730, Array104_ClearAlias) { Array104_Clear(); }

// Slot 0 of the parts: one part (flags bit 1 clear) or a counted array from its first element,
// unregistered from the last to the first; the block is freed on bit 0. EAX = the object or block.
GUEST_FUNCTION(0x250740, ModelPartBuffers_VecDelete) {
  uint32_t self = c.g_ecx;
  uint32_t flags = c.arg(0);
  if ((flags & ModelPartBuffers::kFlagArray) == 0) {
    deleting_dtor_frame(c, site(2), [&](uint32_t part) {
      st32(part, guest_data::RenderClient_vtable);
      c.icall_this(site(1), guest_addr::Renderer_UnregisterDeviceObject, renderer_object(), part);
    });
    return;
  }
  uint32_t block = self - ArrayCookie::kSize;
  uint32_t n = ld32(block + ArrayCookie::kCount);
  for (uint32_t i = n; i-- > 0;) {
    uint32_t element = self + ModelPartBuffers::kSize * i;
    st32(element, guest_data::RenderClient_vtable);
    c.icall_this(site(3), guest_addr::Renderer_UnregisterDeviceObject, renderer_object(), element);
  }
  bool free_block = (flags & ModelPartBuffers::kFlagFree) != 0;
  if (free_block) c.icall_cdecl(site(4), guest_addr::MemFree, block);
  c.g_eax = block;
  c.ret(4);
}

GUEST_FUNCTION(0x2507D0, Array104Ext_ClearAlias) { Array104Ext_Clear(); }
