// Whether a frame of the title has reached the screen; see frame_presented.h.
#include "runtime/core/frame_presented.h"

#include <atomic>

namespace {
std::atomic<bool> s_presented{false};
}  // namespace

void frame_presented_note() { s_presented.store(true, std::memory_order_relaxed); }

bool frame_presented() { return s_presented.load(std::memory_order_relaxed); }
