// The layout's mapping seam on the Windows memory API.
//
// With VirtualAlloc2 and MapViewOfFile3 the whole 4 GB guest window is held as one placeholder
// reservation; every view or commit inside it first splits its range off the placeholder and then
// replaces it, and what stays unused is turned into an ordinary no-access reservation, so nothing
// else in the process can land inside the guest window. Without placeholders (older systems, and
// Wine, which refuses them) a free 4 GB window is probed and the layout maps at fixed addresses
// inside it.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "runtime/core/memory_layout_os.h"
#include "runtime/core/watch.h"

#ifndef MEM_RESERVE_PLACEHOLDER
#define MEM_RESERVE_PLACEHOLDER 0x00040000
#endif
#ifndef MEM_REPLACE_PLACEHOLDER
#define MEM_REPLACE_PLACEHOLDER 0x00004000
#endif
#ifndef MEM_PRESERVE_PLACEHOLDER
#define MEM_PRESERVE_PLACEHOLDER 0x00000002
#endif

namespace {

using VirtualAlloc2Fn = PVOID(WINAPI*)(HANDLE, PVOID, SIZE_T, ULONG, ULONG, void*, ULONG);
using MapViewOfFile3Fn = PVOID(WINAPI*)(HANDLE, HANDLE, PVOID, ULONG64, SIZE_T, ULONG, ULONG,
                                        void*, ULONG);

using UnmapViewOfFile2Fn = BOOL(WINAPI*)(HANDLE, PVOID, ULONG);

VirtualAlloc2Fn g_virtual_alloc2 = nullptr;
MapViewOfFile3Fn g_map_view3 = nullptr;
UnmapViewOfFile2Fn g_unmap_view2 = nullptr;

// The held placeholder reservation and the ranges carved out of it (sorted by address).
struct Range {
  uint8_t* lo;
  uint8_t* hi;
};
uint8_t* g_held = nullptr;
size_t g_held_size = 0;
bool g_sealed = false;
std::vector<Range> g_carved;

bool lookup_placeholder_api() {
  HMODULE kb = GetModuleHandleW(L"kernelbase.dll");
  if (!kb) kb = LoadLibraryW(L"kernelbase.dll");
  if (!kb) return false;
  g_virtual_alloc2 = reinterpret_cast<VirtualAlloc2Fn>(
      reinterpret_cast<void*>(GetProcAddress(kb, "VirtualAlloc2")));
  g_map_view3 = reinterpret_cast<MapViewOfFile3Fn>(
      reinterpret_cast<void*>(GetProcAddress(kb, "MapViewOfFile3")));
  g_unmap_view2 = reinterpret_cast<UnmapViewOfFile2Fn>(
      reinterpret_cast<void*>(GetProcAddress(kb, "UnmapViewOfFile2")));
  return g_virtual_alloc2 && g_map_view3;
}

bool in_held(uint8_t* p, size_t size) {
  return g_held && !g_sealed && p >= g_held && p + size <= g_held + g_held_size;
}

void note_carved(uint8_t* p, size_t size) {
  g_carved.push_back({p, p + size});
  std::sort(g_carved.begin(), g_carved.end(),
            [](const Range& a, const Range& b) { return a.lo < b.lo; });
}

void forget_carved(uint8_t* p) {
  g_carved.erase(std::remove_if(g_carved.begin(), g_carved.end(),
                                [p](const Range& r) { return r.lo == p; }),
                 g_carved.end());
}

// Splits [p, p + size) off the placeholder region that holds it. Splitting a range that already is
// a whole placeholder region fails harmlessly.
void split_placeholder(uint8_t* p, size_t size) {
  VirtualFree(p, size, MEM_RELEASE | MEM_PRESERVE_PLACEHOLDER);
}

// The parts of the held reservation not carved out, in address order.
std::vector<Range> uncarved() {
  std::vector<Range> gaps;
  uint8_t* at = g_held;
  for (const Range& r : g_carved) {
    if (r.lo > at) gaps.push_back({at, r.lo});
    at = std::max(at, r.hi);
  }
  if (g_held && at < g_held + g_held_size) gaps.push_back({at, g_held + g_held_size});
  return gaps;
}

}  // namespace

LayoutSection los_section_create(size_t size, unsigned long* error) {
  HANDLE h = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                                static_cast<DWORD>(static_cast<uint64_t>(size) >> 32),
                                static_cast<DWORD>(size), nullptr);
  if (!h) *error = GetLastError();
  return h;
}

void los_section_close(LayoutSection section) { CloseHandle(section); }

uint8_t* los_map_view(LayoutSection section, size_t size, uint8_t* at, unsigned long* error) {
  if (at && in_held(at, size)) {
    split_placeholder(at, size);
    void* v = g_map_view3(section, GetCurrentProcess(), at, 0, size, MEM_REPLACE_PLACEHOLDER,
                          PAGE_READWRITE, nullptr, 0);
    if (v != at) {
      *error = GetLastError();
      return nullptr;
    }
    note_carved(at, size);
    return at;
  }
  void* v = MapViewOfFileEx(section, FILE_MAP_ALL_ACCESS, 0, 0, size, at);
  if (!v) {
    *error = GetLastError();
    return nullptr;
  }
  if (at && v != at) {
    UnmapViewOfFile(v);
    *error = ERROR_INVALID_ADDRESS;
    return nullptr;
  }
  return static_cast<uint8_t*>(v);
}

void los_unmap_view(uint8_t* view, size_t size) {
  bool carved = std::any_of(g_carved.begin(), g_carved.end(),
                            [view](const Range& r) { return r.lo == view; });
  if (carved && g_held && !g_sealed && g_unmap_view2) {
    // Give the range back to the placeholder so the reservation stays whole.
    if (g_unmap_view2(GetCurrentProcess(), view, MEM_PRESERVE_PLACEHOLDER)) {
      forget_carved(view);
      return;
    }
  }
  UnmapViewOfFile(view);
  forget_carved(view);
  (void)size;
}

uint8_t* los_commit(uint8_t* at, size_t size, unsigned long* error) {
  if (at && in_held(at, size)) {
    split_placeholder(at, size);
    void* p = g_virtual_alloc2(GetCurrentProcess(), at, size,
                               MEM_RESERVE | MEM_COMMIT | MEM_REPLACE_PLACEHOLDER, PAGE_READWRITE,
                               nullptr, 0);
    if (p != at) {
      *error = GetLastError();
      return nullptr;
    }
    note_carved(at, size);
    return at;
  }
  void* p = VirtualAlloc(at, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (!p) {
    *error = GetLastError();
    return nullptr;
  }
  if (at && p != at) {
    VirtualFree(p, 0, MEM_RELEASE);
    *error = ERROR_INVALID_ADDRESS;
    return nullptr;
  }
  return static_cast<uint8_t*>(p);
}

void los_free(uint8_t* p, size_t size) {
  forget_carved(p);
  VirtualFree(p, 0, MEM_RELEASE);
  (void)size;
}

bool los_protect_noaccess(uint8_t* p, size_t size) {
  DWORD old = 0;
  return VirtualProtect(p, size, PAGE_NOACCESS, &old) != 0;
}

long los_page_size() {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  return static_cast<long>(si.dwPageSize);
}

uint8_t* los_reserve_window(LayoutSection ram, size_t ram_size, size_t reserve_size,
                            LayoutReservation* out) {
  if (lookup_placeholder_api()) {
    void* base = g_virtual_alloc2(GetCurrentProcess(), nullptr, reserve_size,
                                  MEM_RESERVE | MEM_RESERVE_PLACEHOLDER, PAGE_NOACCESS, nullptr, 0);
    if (base) {
      g_held = static_cast<uint8_t*>(base);
      g_held_size = reserve_size;
      g_sealed = false;
      g_carved.clear();
      split_placeholder(g_held, ram_size);
      void* view = g_map_view3(ram, GetCurrentProcess(), g_held, 0, ram_size,
                               MEM_REPLACE_PLACEHOLDER, PAGE_READWRITE, nullptr, 0);
      if (view == g_held) {
        note_carved(g_held, ram_size);
        *out = LayoutReservation{"placeholder (VirtualAlloc2 + MapViewOfFile3)", g_held,
                                 g_held_size};
        return g_held;
      }
      std::fprintf(stderr,
                   "xbox_MemoryLayoutInit: placeholder reservation at %p could not take the RAM "
                   "view (error %lu); falling back\n",
                   base, GetLastError());
      if (view) UnmapViewOfFile(view);
      g_carved.clear();
      los_reservation_release();
    } else {
      std::fprintf(stderr,
                   "xbox_MemoryLayoutInit: VirtualAlloc2 placeholder reservation of %zu MB failed "
                   "(error %lu); falling back\n",
                   reserve_size >> 20, GetLastError());
    }
  } else {
    std::fprintf(stderr,
                 "xbox_MemoryLayoutInit: VirtualAlloc2/MapViewOfFile3 not found in kernelbase.dll; "
                 "falling back to an unreserved 4 GB window\n");
  }
  // Probe: find a free window of the size, give it back, and map the RAM view at its start.
  void* probe = VirtualAlloc(nullptr, reserve_size, MEM_RESERVE, PAGE_NOACCESS);
  if (!probe) return nullptr;
  VirtualFree(probe, 0, MEM_RELEASE);
  void* view = MapViewOfFileEx(ram, FILE_MAP_ALL_ACCESS, 0, 0, ram_size, probe);
  if (view != probe) {
    if (view) UnmapViewOfFile(view);
    return nullptr;
  }
  *out = LayoutReservation{"probed free window (not held; racy)", nullptr, 0};
  return static_cast<uint8_t*>(view);
}

void los_reservation_release_range(uint8_t* p, size_t size) {
  if (!in_held(p, size)) return;
  split_placeholder(p, size);
  if (VirtualFree(p, 0, MEM_RELEASE)) note_carved(p, size);
}

void los_reservation_seal() {
  if (!g_held || g_sealed) return;
  for (const Range& gap : uncarved()) {
    size_t size = static_cast<size_t>(gap.hi - gap.lo);
    split_placeholder(gap.lo, size);
    g_virtual_alloc2(GetCurrentProcess(), gap.lo, size, MEM_RESERVE | MEM_REPLACE_PLACEHOLDER,
                     PAGE_NOACCESS, nullptr, 0);
  }
  g_sealed = true;
}

void los_reservation_release() {
  if (!g_held) return;
  // Every reservation left in the window is ours (placeholder regions, or their sealed
  // replacements); views and commits were released by their owners before.
  uint8_t* at = g_held;
  uint8_t* end = g_held + g_held_size;
  while (at < end) {
    MEMORY_BASIC_INFORMATION mbi;
    if (VirtualQuery(at, &mbi, sizeof mbi) == 0 || mbi.RegionSize == 0) break;
    uint8_t* next = static_cast<uint8_t*>(mbi.BaseAddress) + mbi.RegionSize;
    if (mbi.State == MEM_RESERVE && mbi.AllocationBase == mbi.BaseAddress)
      VirtualFree(mbi.BaseAddress, 0, MEM_RELEASE);
    at = next;
  }
  g_held = nullptr;
  g_held_size = 0;
  g_sealed = false;
  g_carved.clear();
}

void los_describe_occupant(uint8_t* at) {
  MEMORY_BASIC_INFORMATION mbi;
  if (VirtualQuery(at, &mbi, sizeof mbi) == 0) return;
  std::fprintf(stderr, "    occupant: base %p alloc-base %p size 0x%zx state 0x%lx type 0x%lx\n",
               mbi.BaseAddress, mbi.AllocationBase, static_cast<size_t>(mbi.RegionSize),
               static_cast<unsigned long>(mbi.State), static_cast<unsigned long>(mbi.Type));
}

void los_layout_complete() { watch_init(); }
