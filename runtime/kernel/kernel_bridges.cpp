// The map from kernel ordinal to bridge: every domain's table, one line each. An ordinal may
// appear in one table only (the tests check the whole list).
#include "runtime/kernel/console.h"
#include "runtime/kernel/crypto.h"
#include "runtime/kernel/files/info.h"
#include "runtime/kernel/files/io.h"
#include "runtime/kernel/files/open.h"
#include "runtime/kernel/files/paths.h"
#include "runtime/kernel/io_manager.h"
#include "runtime/kernel/kernel_call.h"
#include "runtime/kernel/kernel_data.h"
#include "runtime/kernel/memory.h"
#include "runtime/kernel/processor.h"
#include "runtime/kernel/rtl_format.h"
#include "runtime/kernel/rtl_string.h"
#include "runtime/kernel/threads/clock.h"
#include "runtime/kernel/threads/critical_section.h"
#include "runtime/kernel/threads/handles.h"
#include "runtime/kernel/threads/irq.h"
#include "runtime/kernel/threads/sync.h"
#include "runtime/kernel/threads/threads.h"
#include "runtime/kernel/threads/timers.h"

// Gathers the domain tables for kernel_bridge_map_build, which keeps the first bridge it meets for
// an ordinal and refuses later ones, so the order here would decide a clash. A new domain must be
// added to this list; otherwise its ordinals get no bridge and calls to them are answered with 0
// and a warning.
std::span<const std::span<const KernelBridgeEntry>> kernel_bridge_tables() {
  static const std::span<const KernelBridgeEntry> tables[] = {
      kernel_bridges_data(),       kernel_bridges_console(),    kernel_bridges_processor(),
      kernel_bridges_rtl_format(), kernel_bridges_rtl_string(), kernel_bridges_crypto(),
      kernel_bridges_threads(),
      kernel_bridges_objects(),
      kernel_bridges_sync(),
      kernel_bridges_critical_section(),
      kernel_bridges_paths(),
      kernel_bridges_open(),
      kernel_bridges_io(),
      kernel_bridges_info(),
      kernel_bridges_irq(),
      kernel_bridges_timers(),
      kernel_bridges_clock(),
      kernel_bridges_memory(),
      kernel_bridges_io_manager(),
  };
  // The span refers to the static array above, which is filled on the first call and stays valid
  // for the rest of the run.
  return tables;
}
