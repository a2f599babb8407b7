#include "runtime/core/kernel_imports.h"

#include <atomic>

namespace {

// Written at start-up before the title's threads run, read by any thread afterwards.
std::atomic<uint32_t> s_slots[kKernelImportOrdinalMax + 1];

}  // namespace

uint32_t kernel_import_slot(uint32_t ordinal) {
  if (ordinal > kKernelImportOrdinalMax) return 0;
  return s_slots[ordinal].load(std::memory_order_acquire);
}

void kernel_import_slot_record(uint32_t ordinal, uint32_t slot) {
  if (ordinal == 0 || ordinal > kKernelImportOrdinalMax || slot == 0) return;
  uint32_t none = 0;
  s_slots[ordinal].compare_exchange_strong(none, slot, std::memory_order_acq_rel);
}

void kernel_import_slots_reset() {
  for (auto& s : s_slots) s.store(0, std::memory_order_release);
}
