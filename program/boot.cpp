// Start-up steps shared by the game program and the title's run in the tests; see boot.h.
#include "program/boot.h"

#include <cstdio>
#include <cstring>

#include "runtime/core/dispatch.h"
#include "runtime/core/guest_alloc.h"
#include "runtime/core/guest_context.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/guest_unplaced_data.h"
#include "runtime/core/memory_layout.h"
#include "runtime/core/xbe.h"
#include "runtime/kernel/files/paths.h"
#include "runtime/kernel/kernel_call.h"
#include "runtime/kernel/processor.h"
#include "runtime/kernel/threads/clock.h"
#include "runtime/kernel/threads/irq.h"
#include "runtime/kernel/threads/threads.h"
#include "runtime/kernel/threads/vblank.h"
#include "title/table/guest_function_table.h"

void boot_install_title() {
  dispatch_set_table(guest_function_table, guest_function_count);
  dispatch_set_unplaced(guest_unplaced_table, guest_unplaced_count);
  kernel_register_with_layout();  // the layout hands the thunk table to the kernel
  cpu_lock_register_hooks();      // guest-thread mark and guest CPU lock in the kernel call path
  irq_register_hooks();           // interrupts' safe point, the lock's raised-thread question
  vblank_register_hooks();        // the processor's vblank count
  processor_register_io();        // CPUID, RDTSC, IN and OUT for translated code
  kernel_time_init();             // the time base of the clocks
}

bool boot_memory_layout(const uint8_t* image, size_t size) {
  if (!xbox_MemoryLayoutInit(image, size)) return false;
  guest_base = mem_guest_base();
  // The unplaced functions that the image's virtual tables hold: their words are their addresses.
  dispatch_bind_image(guest_image_bindings, guest_image_binding_count, xbe_image_range.lo,
                      xbe_image_range.hi);
  // The title's globals whose guest address is not known live in the guest heap.
  unplaced_data_set_allocator([](uint32_t bytes) { return guest_heap_alloc(bytes, 16); });
  return true;
}

std::string boot_layout_cannot_run(const uint8_t* image, size_t size) {
  char why[200];
  const XbeLoadResult& loaded = xbe_last_load;
  if (loaded.section_count == 0) return "it has no sections";
  if (loaded.sections_loaded == 0 && loaded.section_errors == 0) {
    std::snprintf(why, sizeof why, "none of its %u sections could be placed in guest memory",
                  loaded.section_count);
    return why;
  }
  if (loaded.section_errors != 0) {
    std::snprintf(why, sizeof why, "the data of %d of its %u sections is not in it",
                  loaded.section_errors, loaded.section_count);
    return why;
  }
  const MemoryLayoutInfo& layout = layout_info();
  if (layout.kernel_thunk_address == 0) return "its kernel thunk table lies outside guest memory";
  // The image's own span, from its header (the layout only placed it: it has read it whole).
  uint32_t base = 0, image_size = 0;
  if (size >= kXbeOffSizeOfImage + 4) {
    std::memcpy(&base, image + kXbeOffBaseAddress, 4);
    std::memcpy(&image_size, image + kXbeOffSizeOfImage, 4);
  }
  const uint64_t end = uint64_t{base} + image_size;
  if (layout.kernel_thunk_address < base || uint64_t{layout.kernel_thunk_address} + 4 > end) {
    std::snprintf(why, sizeof why,
                  "its kernel thunk table at 0x%08X lies outside its image at 0x%08X to 0x%08llX",
                  layout.kernel_thunk_address, base, static_cast<unsigned long long>(end));
    return why;
  }
  return std::string();
}

void boot_kernel(const char* game_dir) {
  kernel_init();
  paths_init(game_dir);
}

std::string boot_thunk_bridge() {
  if (kernel_thunk_bridge_install() != 0) return std::string();
  uint32_t table = 0;
  kernel_thunk_table_get(&table, nullptr);
  char why[120];
  std::snprintf(why, sizeof why, "its kernel thunk table at 0x%08X imports nothing from the kernel",
                table);
  return why;
}

bool boot_main_thread() {
  GuestContext& c = guest_ctx();
  const MemoryLayoutInfo& layout = layout_info();
  c.g_esp = layout.main_stack_base + layout.main_stack_size - 16;
  return dispatch_build_flat_table();
}
