// The mapping seam under the guest memory layout: shared sections, views and commits at fixed
// host addresses, page protection, and the host reservation that keeps the 4 GB guest window to
// ourselves. memory_layout_win32.cpp realises it on the Windows memory API (placeholders where
// the system has them), memory_layout_posix.cpp on mmap so the host build can run the layout.
//
// A fixed-address call inside the held reservation first carves its range out of it; outside a
// reservation it succeeds only where the host range is free (never replaces another mapping).
#pragma once

#include <cstddef>
#include <cstdint>

using LayoutSection = void*;  // an unnamed shared, pagefile-backed memory object

LayoutSection los_section_create(size_t size, unsigned long* error);
void los_section_close(LayoutSection section);

// Maps a read-write view of the first `size` bytes of the section at `at`, or anywhere when `at`
// is null. Null (and the error) when the view could not be placed exactly there.
uint8_t* los_map_view(LayoutSection section, size_t size, uint8_t* at, unsigned long* error);
void los_unmap_view(uint8_t* view, size_t size);

// Commits zeroed read-write memory at `at`; null with the error when that range is not free.
uint8_t* los_commit(uint8_t* at, size_t size, unsigned long* error);
void los_free(uint8_t* p, size_t size);

bool los_protect_noaccess(uint8_t* p, size_t size);
long los_page_size();

// The held reservation. los_reserve_window tries to reserve `reserve_size` bytes and place the
// RAM view at its start, printing the lines of each fallback; it returns the RAM view or null
// (then the layout goes on with its fixed address list), and tells what it holds.
struct LayoutReservation {
  const char* text;    // the reservation text of the start-up report
  uint8_t* base;       // held reservation, null when nothing is held
  size_t size;
};
uint8_t* los_reserve_window(LayoutSection ram, size_t ram_size, size_t reserve_size,
                            LayoutReservation* out);
// Gives back [p, p + size) of the held reservation (when it covers that range) so someone else
// may reserve it.
void los_reservation_release_range(uint8_t* p, size_t size);
// Turns every part of the held reservation that nothing was mapped into into an ordinary
// no-access reservation.
void los_reservation_seal();
// Releases what is left of the held reservation.
void los_reservation_release();

// Prints the "occupant" line describing what holds the host address, when the system can tell.
void los_describe_occupant(uint8_t* at);

// The host platform's last step of a successful layout (arming the write watch on Windows).
void los_layout_complete();
