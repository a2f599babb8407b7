// The frame clock that counts frames in fixed steps of a sixtieth of a second, and the histogram
// of frame-time samples shown by the debug statistics pages.
#include "title/engine/float_classes_b/frame_clock.h"

#include <cmath>

#include "runtime/core/guest.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_vector_maths.h"

GUEST_FUNCTION(0x21EAC0, FrameClock_ctor) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::FrameClock_vtable);
  st32(self + FrameClock::kFrame, 0xFFFFFFFFu);
  st32(self + FrameClock::kElapsedLow, 0);
  st32(self + FrameClock::kElapsedHigh, 0);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x21EAE0, FrameClock_dtor) {
  st32(c.g_ecx, guest_data::FrameClock_vtable);
  c.ret(0);
}

// The argument is not read.
GUEST_FUNCTION(0x21EAF0, FrameClock_Tick) {
  uint32_t self = c.g_ecx;
  st32(self + FrameClock::kFrame, ld32(self + FrameClock::kFrame) + 1);
  uint64_t elapsed = (static_cast<uint64_t>(ld32(self + FrameClock::kElapsedHigh)) << 32) |
                     ld32(self + FrameClock::kElapsedLow);
  elapsed += FrameClock::kTickTime;
  st32(self + FrameClock::kElapsedLow, static_cast<uint32_t>(elapsed));
  st32(self + FrameClock::kElapsedHigh, static_cast<uint32_t>(elapsed >> 32));
  c.ret(4);
}

// Counts, total, sum and ring cleared; the bounds stay.
GUEST_FUNCTION(0x21EB10, SampleHistogram_Reset) {
  uint32_t self = c.g_ecx;
  st32(self + SampleHistogram::kTotal, 0);
  st32(self + SampleHistogram::kSum, 0);
  int32_t n = lds16(self + SampleHistogram::kBucketCount);
  if (n > 0) guest_fill32(ld32(self + SampleHistogram::kCounts), 0, static_cast<uint32_t>(n));
  st16(self + SampleHistogram::kRingSlot, 0);
  guest_fill32(self + SampleHistogram::kRing, 0, SampleHistogram::kRingSize);
  c.ret(0);
}

// Bucket i takes bounds[i] <= v < bounds[i + 1], the last one also v = bounds[n]; a sample outside
// every bucket is only kept in the ring.
GUEST_FUNCTION(0x21EBA0, SampleHistogram_Add) {
  uint32_t self = c.g_ecx;
  int32_t v = static_cast<int32_t>(c.arg(0));
  uint32_t bounds = ld32(self + SampleHistogram::kBounds);
  uint32_t counts = ld32(self + SampleHistogram::kCounts);
  if (bounds != 0 && counts != 0 && ld8(self + SampleHistogram::kFrozen) == 0) {
    uint32_t slot = ld16(self + SampleHistogram::kRingSlot);
    st32(self + SampleHistogram::kRing + 4 * slot, static_cast<uint32_t>(v));
    slot += 1;
    if (slot == SampleHistogram::kRingSize) slot = 0;
    st16(self + SampleHistogram::kRingSlot, static_cast<uint16_t>(slot));
    int32_t n = lds16(self + SampleHistogram::kBucketCount);
    for (int32_t i = 0; i < n; ++i) {
      int32_t low = lds32(bounds + 4 * static_cast<uint32_t>(i));
      int32_t high = lds32(bounds + 4 * static_cast<uint32_t>(i + 1));
      if (v >= low && (v < high || (i == n - 1 && v <= high))) {
        uint32_t count = counts + 4 * static_cast<uint32_t>(i);
        st32(count, ld32(count) + 1);
        st32(self + SampleHistogram::kSum, ld32(self + SampleHistogram::kSum) + static_cast<uint32_t>(v));
        st32(self + SampleHistogram::kTotal, ld32(self + SampleHistogram::kTotal) + 1);
        break;
      }
    }
  }
  c.ret(4);
}

// The bucket's bounds and count, and its share of the counted samples in hundredths, rounded
// (0.5 + 100 r, truncated).
GUEST_FUNCTION(0x21EC50, SampleHistogram_GetBucket) {
  uint32_t self = c.g_ecx;
  uint32_t i = c.arg(0);
  uint32_t bounds = ld32(self + SampleHistogram::kBounds);
  uint32_t count = ld32(ld32(self + SampleHistogram::kCounts) + 4 * i);
  st32(c.arg(1), ld32(bounds + 4 * i));
  st32(c.arg(2), ld32(bounds + 4 * (i + 1)));
  st32(c.arg(3), count);
  st32(c.arg(4), 0);
  int32_t total = lds32(self + SampleHistogram::kTotal);
  if (total != 0) {
    double r = c.fprec_div(static_cast<double>(static_cast<int32_t>(count)), static_cast<double>(total));
    double x = c.fprec(static_cast<double>(ldf32(guest_data::FloatHalf)) +
                       c.fprec(static_cast<double>(ldf32(guest_data::FloatHundred)) * r));
    st32(c.arg(4), static_cast<uint32_t>(sse_cvt_to_int32(x, 0, true)));
  }
  c.ret(20);
}

GUEST_FUNCTION(0x21ECC0, SampleHistogram_GetMean) {
  uint32_t self = c.g_ecx;
  int32_t total = lds32(self + SampleHistogram::kTotal);
  if (total == 0) {
    c.fpush(static_cast<double>(ldf32(guest_data::FloatZero)));
  } else {
    c.fpush(c.fprec_div(static_cast<double>(lds32(self + SampleHistogram::kSum)),
                        static_cast<double>(total)));
  }
  c.ret(0);
}
