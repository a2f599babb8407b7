// The layout's mapping seam on mmap, for the host build: sections are memfd objects, the held
// reservation is one PROT_NONE mapping, and views or commits inside it replace its pages. Outside
// a reservation a fixed mapping never replaces what is there (MAP_FIXED_NOREPLACE).
#include <errno.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

#include "runtime/core/memory_layout_os.h"

namespace {

struct Section {
  int fd;
};

uint8_t* g_held = nullptr;
size_t g_held_size = 0;

bool in_held(uint8_t* p, size_t size) {
  return g_held && p >= g_held && p + size <= g_held + g_held_size;
}

uint8_t* map_fixed(uint8_t* at, size_t size, int prot, int flags, int fd, unsigned long* error) {
  int placement = in_held(at, size) ? MAP_FIXED : MAP_FIXED_NOREPLACE;
  void* p = mmap(at, size, prot, flags | placement, fd, 0);
  if (p == MAP_FAILED) {
    *error = static_cast<unsigned long>(errno);
    return nullptr;
  }
  if (p != at) {  // an old kernel that ignores MAP_FIXED_NOREPLACE
    munmap(p, size);
    *error = EEXIST;
    return nullptr;
  }
  return at;
}

// Returns [p, p + size) to the reservation, or to the system outside it.
void give_back(uint8_t* p, size_t size) {
  if (in_held(p, size))
    mmap(p, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0);
  else
    munmap(p, size);
}

}  // namespace

LayoutSection los_section_create(size_t size, unsigned long* error) {
  int fd = memfd_create("guest-section", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) {
    *error = static_cast<unsigned long>(errno);
    if (fd >= 0) close(fd);
    return nullptr;
  }
  return new Section{fd};
}

void los_section_close(LayoutSection section) {
  auto* s = static_cast<Section*>(section);
  close(s->fd);
  delete s;
}

uint8_t* los_map_view(LayoutSection section, size_t size, uint8_t* at, unsigned long* error) {
  int fd = static_cast<Section*>(section)->fd;
  if (!at) {
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
      *error = static_cast<unsigned long>(errno);
      return nullptr;
    }
    return static_cast<uint8_t*>(p);
  }
  return map_fixed(at, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, error);
}

void los_unmap_view(uint8_t* view, size_t size) { give_back(view, size); }

uint8_t* los_commit(uint8_t* at, size_t size, unsigned long* error) {
  return map_fixed(at, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                   -1, error);
}

void los_free(uint8_t* p, size_t size) { give_back(p, size); }

bool los_protect_noaccess(uint8_t* p, size_t size) { return mprotect(p, size, PROT_NONE) == 0; }

long los_page_size() { return sysconf(_SC_PAGESIZE); }

uint8_t* los_reserve_window(LayoutSection ram, size_t ram_size, size_t reserve_size,
                            LayoutReservation* out) {
  void* base = mmap(nullptr, reserve_size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                    -1, 0);
  if (base == MAP_FAILED) {
    std::fprintf(stderr,
                 "xbox_MemoryLayoutInit: VirtualAlloc2 placeholder reservation of %zu MB failed "
                 "(error %d); falling back\n",
                 reserve_size >> 20, errno);
    return nullptr;
  }
  g_held = static_cast<uint8_t*>(base);
  g_held_size = reserve_size;
  unsigned long error = 0;
  uint8_t* view = los_map_view(ram, ram_size, g_held, &error);
  if (!view) {
    std::fprintf(stderr,
                 "xbox_MemoryLayoutInit: placeholder reservation at %p could not take the RAM "
                 "view (error %lu); falling back\n",
                 base, error);
    los_reservation_release();
    return nullptr;
  }
  *out = LayoutReservation{"placeholder (VirtualAlloc2 + MapViewOfFile3)", g_held, g_held_size};
  return view;
}

void los_reservation_release_range(uint8_t* p, size_t size) {
  if (in_held(p, size)) munmap(p, size);
}

// The unused parts of the reservation already are no-access mappings nobody else can take.
void los_reservation_seal() {}

void los_reservation_release() {
  if (!g_held) return;
  munmap(g_held, g_held_size);
  g_held = nullptr;
  g_held_size = 0;
}

void los_describe_occupant(uint8_t*) {}

void los_layout_complete() {}
