#include "runtime/core/guest_unplaced_data.h"

#include "runtime/core/guest_memory.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

std::mutex s_lock;
UnplacedDataAllocator s_allocate = nullptr;
// Never destroyed: guest threads (the timer thread's interrupt routines among them) look their
// data up until the process ends, also while the exit handlers run.
std::unordered_map<std::string, uint32_t>& unplaced_addresses() {
  static auto* addresses = new std::unordered_map<std::string, uint32_t>;
  return *addresses;
}

}  // namespace

uint32_t unplaced_datum(const GuestUnplacedDatum& datum) {
  std::lock_guard<std::mutex> hold(s_lock);
  auto& addresses = unplaced_addresses();
  auto it = addresses.find(datum.name);
  if (it != addresses.end()) return it->second;
  uint32_t addr = s_allocate != nullptr ? s_allocate(datum.size) : 0;
  if (addr == 0) {
    std::fprintf(stderr, "[DATA] no guest memory for %s (%u bytes)\n", datum.name, datum.size);
    std::fflush(stderr);
    return 0;
  }
  if (datum.start != 0 && datum.size >= 4) {
    st32(addr, static_cast<uint32_t>(datum.start));
    if (datum.size >= 8) st32(addr + 4, static_cast<uint32_t>(datum.start >> 32));
  }
  addresses.emplace(datum.name, addr);
  return addr;
}

void unplaced_data_set_allocator(UnplacedDataAllocator allocate) {
  std::lock_guard<std::mutex> hold(s_lock);
  s_allocate = allocate;
  unplaced_addresses().clear();
}
