#include "title/platform/crt_exit.h"

#include <mutex>
#include <new>

#include "runtime/core/guest.h"
#include "runtime/core/process_end.h"
#include "title/symbols/platform.h"

namespace {

std::mutex s_exit_list_lock;
std::vector<uint32_t> s_exit_list;

// Takes the most recently registered routine off the list; false when the list is empty.
bool crt_exit_list_take_last(uint32_t& routine) {
  std::lock_guard<std::mutex> hold(s_exit_list_lock);
  if (s_exit_list.empty()) return false;
  routine = s_exit_list.back();
  s_exit_list.pop_back();
  return true;
}

}  // namespace

std::vector<uint32_t> crt_exit_list() {
  std::lock_guard<std::mutex> hold(s_exit_list_lock);
  return s_exit_list;
}

void crt_run_exit_routines(GuestContext& c, uint32_t ret) {
  uint32_t routine = 0;
  while (crt_exit_list_take_last(routine)) {
    if (routine != 0) c.icall(ret, routine);
  }
}

void crt_exit_list_reset() {
  std::lock_guard<std::mutex> hold(s_exit_list_lock);
  s_exit_list.clear();
}

// atexit(routine), cdecl: appends the routine under the exit-list lock; EAX = 0, or -1 when the
// list cannot grow.
GUEST_FUNCTION(0x274095, Crt_atexit) {
  uint32_t routine = c.arg(0);
  uint32_t result = 0;
  {
    std::lock_guard<std::mutex> hold(s_exit_list_lock);
    try {
      s_exit_list.push_back(routine);
    } catch (const std::bad_alloc&) {
      result = 0xFFFFFFFFu;
    }
  }
  c.g_eax = result;
  c.ret(0);
}

// The array destructor iterator (array, element size, count, element destructor), stdcall, pops
// 16: the destructor runs with ECX = each element, from the last element to the first.
GUEST_FUNCTION(0x2741D3, Crt_ArrayDestruct) {
  uint32_t array = c.arg(0);
  uint32_t size = c.arg(1);
  uint32_t count = c.arg(2);
  uint32_t dtor = c.arg(3);
  for (uint32_t i = count; i-- > 0;) c.icall_this(site(1), dtor, array + i * size);
  c.ret(16);
}

// exit(status), cdecl: the exit processing runs the registered routines from the most recently
// registered back to the first (a routine that registers another has it run next), then the
// program ends with the status (or the code of a failure told before) through the process's one
// end, which runs none of the host's exit handlers.
GUEST_FUNCTION(0x275B6B, Crt_exit) {
  uint32_t status = c.arg(0);
  crt_run_exit_routines(c, site(1));
  process_end_portable(status, HostEnd::kNoHandlers);
}
