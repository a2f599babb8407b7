// The asset manager's point markers: adding, initialising, ageing and removing them, and keeping
// the packed point array in step with the list.
#include "title/game/object_core/point_markers.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/object_registry.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_object_core.h"

namespace {

uint32_t marker_array() {
  return ld32(ld32(guest_data::AssetManager + AssetManagerPoints::kBlock)) + AssetManagerPoints::kArrayInRecord;
}

}  // namespace

// (value, count); EAX = the index of the first copy: count copies of the 16 bytes at value
// appended, the array grown by whole steps when needed.
GUEST_FUNCTION(0x2BE80, PointArray_AppendCopies) {
  uint32_t self = c.g_ecx;
  uint32_t value = c.arg(0);
  int32_t count = static_cast<int32_t>(c.arg(1));
  int32_t size = lds32(self + PointArray::kCount);
  int32_t needed = size + count;
  int32_t capacity = lds32(self + PointArray::kCapacity);
  if (needed > capacity) {
    int32_t step = lds32(self + PointArray::kStep);
    int32_t grown = capacity + step;
    while (grown < needed) grown += step;
    c.icall_cdecl(site(1), guest_addr::MemRealloc, ld32(self + PointArray::kData),
                  static_cast<uint32_t>(grown) * PointArray::kElementSize);
    st32(self + PointArray::kData, c.g_eax);
    st32(self + PointArray::kCapacity, static_cast<uint32_t>(grown));
  }
  uint32_t data = ld32(self + PointArray::kData);
  for (int32_t i = 0; i < count; ++i) {
    guest_copy(data + static_cast<uint32_t>(size + i) * PointArray::kElementSize, value, PointArray::kElementSize);
  }
  st32(self + PointArray::kCount, static_cast<uint32_t>(needed));
  c.g_eax = static_cast<uint32_t>(size);
  c.ret(8);
}

// The array emptied and refilled from the list, head first.
GUEST_FUNCTION(0x2C190, AssetManager_RebuildPointArray) {
  uint32_t self = c.g_ecx;
  uint32_t array = marker_array();
  uint32_t data = ld32(array + PointArray::kData);
  if (data != 0) c.icall_cdecl(site(1), guest_addr::MemFree, data);
  st32(array + PointArray::kData, 0);
  st32(array + PointArray::kCapacity, 0);
  st32(array + PointArray::kCount, 0);
  uint32_t list = self + AssetManagerFields::kPointMarkers;
  for (uint32_t m = ld32(list + RegistryList::kHead); m != 0; m = ld32(m + RegistryLink::kNext)) {
    c.call_this(site(2), PointArray_AppendCopies, array, m + PointMarker::kPoint, 1u);
  }
  c.ret(0);
}

// (point): the marker's point, its copy in the array and its location code.
GUEST_FUNCTION(0x2C120, PointMarker_Init) {
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  st32(self + PointMarker::kCountdown, 0);
  st32(self + PointMarker::kLink + RegistryLink::kOwner, self);
  guest_fill32(self + PointMarker::kPoint, 0u, 4);
  st16(self + PointMarker::kLocation, PointMarker::kNoLocation);
  GuestVec4{self + PointMarker::kPoint}.copy_from(GuestVec4{point});
  c.call_this(site(1), PointArray_AppendCopies, marker_array(), point, 1u);
  {
    GuestLocal code(c, 4, 4);
    c.icall_this(site(2), guest_addr::AssetManager_LocatePoint, guest_data::AssetManager, code.addr(), point);
    st16(self + PointMarker::kLocation, ld16(code.addr()));
  }
  c.ret(4);
}

// (point by value); EAX = the new marker at the head of the list, or 0.
GUEST_FUNCTION(0x2C290, AssetManager_AddPointMarker) {
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg_addr(0);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, PointMarker::kSize, 0u);
  uint32_t m = c.g_eax;
  if (m != 0) {
    st32(m + RegistryLink::kNext, 0);
    st32(m + RegistryLink::kPrevious, 0);
    st32(m + RegistryLink::kList, 0);
    guest_fill32(m + PointMarker::kPoint, 0u, 4);
    st32(m + PointMarker::kCountdown, 0);
    st32(m + RegistryLink::kOwner, m);
    st16(m + PointMarker::kLocation, PointMarker::kNoLocation);
    c.call_this(site(2), PointMarker_Init, m, point);
    uint32_t list = self + AssetManagerFields::kPointMarkers;
    uint32_t head = ld32(list + RegistryList::kHead);
    st32(m + RegistryLink::kList, list);
    st32(m + RegistryLink::kNext, head);
    st32(m + RegistryLink::kPrevious, 0);
    if (head != 0) {
      st32(head + RegistryLink::kPrevious, m);
    } else {
      st32(list + RegistryList::kTail, m);
    }
    st32(list + RegistryList::kHead, m);
    st32(list + RegistryList::kCount, ld32(list + RegistryList::kCount) + 1);
  }
  c.g_eax = m;
  c.ret(16);
}

// (marker): off its list, freed, and the array rebuilt.
GUEST_FUNCTION(0x2C350, ListNode_RemoveAndFree) {
  uint32_t self = c.g_ecx;
  uint32_t m = c.arg(0);
  registry_link_unlink(m);
  c.icall_cdecl(site(1), guest_addr::MemFree, m);
  c.call_this(site(2), AssetManager_RebuildPointArray, self);
  c.ret(4);
}

// Counting markers count down; one that reaches 0 is removed as by ListNode_RemoveAndFree.
GUEST_FUNCTION(0x2C3B0, AssetManager_AgePointMarkers) {
  uint32_t self = c.g_ecx;
  uint32_t list = self + AssetManagerFields::kPointMarkers;
  uint32_t m = ld32(list + RegistryList::kHead);
  while (m != 0) {
    uint32_t next = ld32(m + RegistryLink::kNext);
    uint32_t left = ld32(m + PointMarker::kCountdown);
    if (left != 0) {
      st32(m + PointMarker::kCountdown, left - 1);
      if (left - 1 == 0) {
        registry_link_unlink(m);
        c.icall_cdecl(site(1), guest_addr::MemFree, m);
        c.call_this(site(2), AssetManager_RebuildPointArray, self);
      }
    }
    m = next;
  }
  c.ret(0);
}
