// The frames of the title that reached the screen; see frame_presented.h.
#include "runtime/core/frame_presented.h"

#include <atomic>

namespace {
std::atomic<uint64_t> s_presented{0};
}  // namespace

void frame_presented_note() { s_presented.fetch_add(1, std::memory_order_relaxed); }

uint64_t frames_presented() { return s_presented.load(std::memory_order_relaxed); }
