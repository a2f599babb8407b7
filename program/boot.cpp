// Start-up steps shared by the game program and the title's run in the tests; see boot.h.
#include "program/boot.h"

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

void boot_kernel(const char* game_dir) {
  kernel_init();
  paths_init(game_dir);
}

void boot_thunk_bridge() { kernel_thunk_bridge_install(); }

bool boot_main_thread() {
  GuestContext& c = guest_ctx();
  const MemoryLayoutInfo& layout = layout_info();
  c.g_esp = layout.main_stack_base + layout.main_stack_size - 16;
  return dispatch_build_flat_table();
}
