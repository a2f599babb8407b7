// The disc read scheduler's pass, once per sound-manager update: kept slots given back, the pool-2
// status published to the engine, cancelled requests closed and freed, the read in flight polled
// and completed, otherwise the next request picked across the pools (1, then 0, then 2) and its
// chunk started, and the per-period load and seek statistics.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/sound/disc/read_scheduler.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint32_t kPassPeriod = 1000;  // time counts of one statistics period
// Layout of a status word: the state in the low byte, bit 7 set once finished, the tag from bit 8
// up. State 1, finished, tag 0x123456 gives 0x12345681.
constexpr uint32_t kPassStateMask = 0xFF;
constexpr uint32_t kPassFinishedBit = 0x80;
constexpr uint32_t kPassTagShift = 8;
// The group is the top byte of the priority word and is compared in place, so the filter group
// must be stored unshifted: priority 0x05000001 belongs to group 0x05000000.
constexpr uint32_t kPassGroupMask = 0xFF000000;
// An answer other than these two means the read is still going on and leaves its state as it is.
constexpr uint32_t kPassPollComplete = 1;
constexpr uint32_t kPassPollFailed = 2;

// The index is not checked here; callers keep it below the pool's count.
uint32_t pass_record(uint32_t pool, uint32_t index) {
  return ld32(pool + ReadRequestPool::kRecords) + index * DiscReadRequest::kSize;
}

// The bytes-left test matters for kept chunks: a request whose last chunk sits in a slot buffer
// stays queued with 0 bytes left until the slot is given back, and must not be read again
// meanwhile.
bool pass_candidate(uint32_t r) {
  return ld32(r + DiscReadRequest::kState) == DiscReadRequest::kStateQueued &&
         ld32(r + DiscReadRequest::kReleaseRequested) == 0 &&
         ld32(r + DiscReadRequest::kCancel) == 0 && ld32(r + DiscReadRequest::kBytesLeft) != 0;
}

// The request's position on the disc: its file offset, plus its part's base for a part file. (A
// part number past the 256-entry table has no base: the guest would read beyond the object.)
uint32_t pass_position(uint32_t scheduler, uint32_t r) {
  uint32_t position = ld32(r + DiscReadRequest::kFileOffset);
  if (ld16(r + DiscReadRequest::kPartFile) != 0) {
    uint32_t part = ld32(r + DiscReadRequest::kPartNumber);
    if (part < ReadScheduler::kPartCount)
      position += ld32(scheduler + ReadScheduler::kPartBases + 4 * part);
  }
  return position;
}

// The unsigned difference is read as signed, so a seek backwards works too: position 200 with the
// head at 1000 gives -800, hence 800. This holds while the two lie less than 2 GB apart.
uint32_t pass_distance(uint32_t scheduler, uint32_t r) {
  int32_t d = static_cast<int32_t>(pass_position(scheduler, r) -
                                   ld32(scheduler + ReadScheduler::kHeadPosition));
  return static_cast<uint32_t>(d < 0 ? -d : d);
}

// Closes (through the scheduler's slot 6 when open) and frees a cancelled record that is not
// being read.
void pass_free_cancelled(GuestContext& c, uint32_t ret, uint32_t scheduler, uint32_t r,
                         bool clear_release) {
  // A record being read is left alone until the poll has taken it out of the reading state.
  if (ld32(r + DiscReadRequest::kState) == DiscReadRequest::kStateReading ||
      ld32(r + DiscReadRequest::kCancel) == 0)
    return;
  // The close call comes first, while the record still has its handle and open flag.
  if (ld32(r + DiscReadRequest::kOpen) != 0) c.vcall(ret, scheduler, ReadScheduler::kSlotClose, r);
  st32(r + DiscReadRequest::kHandle, 0xFFFFFFFFu);
  st32(r + DiscReadRequest::kOpen, 0);
  st32(r + DiscReadRequest::kCancel, 0);
  // Where the flag is kept, the record cannot be picked, even if queued again, until something
  // else clears it.
  if (clear_release) st32(r + DiscReadRequest::kReleaseRequested, 0);
  st32(r + DiscReadRequest::kState, DiscReadRequest::kStateFree);
}

// The pool's cursor moves on by one.
void pass_advance_cursor(uint32_t pool) {
  uint32_t count = ld32(pool + ReadRequestPool::kCount);
  // The mask wraps the cursor only when the count is a power of two: with 64 records, 63 + 1
  // becomes 0.
  st32(pool + ReadRequestPool::kCursor, (ld32(pool + ReadRequestPool::kCursor) + 1) & (count - 1));
}

}  // namespace

// EAX = the index of the pool's next request to read, or -1. With the group filter on, a request
// of group 0 first (with a message), else the first of the filter group; otherwise the lowest
// priority word, and with a part table also nearer the head than the best so far.
GUEST_FUNCTION(0x260C00, ReadRequestPool_Pick) {
  uint32_t self = c.g_ecx;
  uint32_t owner = ld32(self + ReadRequestPool::kOwner);
  uint32_t count = ld32(self + ReadRequestPool::kCount);
  uint32_t cursor = ld32(self + ReadRequestPool::kCursor);
  // Records are visited from the cursor round to the one before it: with cursor 10 of 64, step 57
  // is record 67 & 63 = 3.
  auto index_at = [&](uint32_t i) { return (cursor + i) & (count - 1); };
  uint32_t best = 0xFFFFFFFFu;
  if (ld32(owner + ReadScheduler::kFilterOn) != 0) {
    for (uint32_t i = 0; i < count && best == 0xFFFFFFFFu; ++i) {
      uint32_t r = pass_record(self, index_at(i));
      if (pass_candidate(r) && (ld32(r + DiscReadRequest::kPriority) & kPassGroupMask) == 0) {
        c.icall_cdecl(site(1), guest_addr::Crt_printf, guest_data::TextReadGroupZero);
        best = index_at(i);
      }
    }
    uint32_t group = ld32(owner + ReadScheduler::kFilterGroup);
    // Skipped when a group 0 request was found. If the filter group has no candidate either, the
    // answer is -1 although other groups may have requests waiting.
    for (uint32_t i = 0; i < count && best == 0xFFFFFFFFu; ++i) {
      uint32_t r = pass_record(self, index_at(i));
      if (pass_candidate(r) && (ld32(r + DiscReadRequest::kPriority) & kPassGroupMask) == group)
        best = index_at(i);
    }
  } else {
    uint32_t best_priority = 0xFFFFFFFFu;
    uint32_t best_distance = 0xFFFFFFFFu;
    bool parts = ld32(owner + ReadScheduler::kPartTableValid) != 0;
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t r = pass_record(self, index_at(i));
      if (!pass_candidate(r)) continue;
      uint32_t p = ld32(r + DiscReadRequest::kPriority);
      // The strict comparison leaves equal priorities to the one visited first. The second test
      // lets the first candidate in even when its priority is 0xFFFFFFFF.
      if (!(p < best_priority || best == 0xFFFFFFFFu)) continue;
      if (!parts) {
        best = index_at(i);
        best_priority = p;
      } else {
        uint32_t distance = pass_distance(owner, r);
        // A better priority alone is not enough here. With the head at 1000, a priority 9 request
        // at 1200 visited first (distance 200) holds against a priority 1 request at 900000. The
        // outcome thus depends on visiting order: had the priority 1 request come first, the other
        // would have failed the priority test.
        if (distance < best_distance) {
          best = index_at(i);
          best_priority = p;
          best_distance = distance;
        }
      }
    }
  }
  c.g_eax = best;
  c.ret(0);
}

// (slot): a request whose last chunk is in (and not kept) is finished: the pool's cursor moves
// on, and a pool-2 request is cancelled for the next pass to free, any other becomes idle.
GUEST_FUNCTION(0x261250, ReadScheduler_FinishSlot) {
  uint32_t self = c.g_ecx;
  uint32_t k = c.arg(0);
  uint32_t r = ld32(self + ReadScheduler::kSlotRequests + 4 * k);
  // A request may have chunks in both slots, so it counts as kept while either entry still names
  // it. Callers giving a slot back must clear that slot's entry first, or the request would not
  // finish.
  bool kept = ld32(guest_data::ReadCacheMode) == 1 &&
              (r == ld32(self + ReadScheduler::kKeptRequests) ||
               r == ld32(self + ReadScheduler::kKeptRequests + WordPair::kSecond));
  // With bytes left the request simply stays queued, and a later pass reads its next chunk.
  if (!kept && ld32(r + DiscReadRequest::kBytesLeft) == 0) {
    uint32_t pool = ld32(self + ReadScheduler::kSlotPools + 4 * k);
    pass_advance_cursor(pool);
    st32(r + DiscReadRequest::kFinished, 1);
    // The pool tells its own kind, which decides how the request ends.
    c.vcall(site(1), pool, ReadRequestPool::kSlotKind);
    if (c.g_eax == 2)
      st32(r + DiscReadRequest::kCancel, 1);
    else
      st32(r + DiscReadRequest::kState, DiscReadRequest::kStateIdle);
  }
  c.ret(4);
}

// EAX = 0 after a failed read, else 1: polls the read in flight and hands a completed chunk to
// its pool's consumer (a released request's chunk is dropped; a refused one is offered again).
GUEST_FUNCTION(0x2612C0, ReadScheduler_PollRead) {
  uint32_t self = c.g_ecx;
  c.vcall(site(1), self, ReadScheduler::kSlotPoll);
  uint32_t answer = c.g_eax;
  // The slot arrays are filled in by the pass before it starts a read, so they name the request
  // and pool this poll is about.
  uint32_t k = ld32(self + ReadScheduler::kCurrentSlot);
  uint32_t r = ld32(self + ReadScheduler::kSlotRequests + 4 * k);
  uint32_t pool = ld32(self + ReadScheduler::kSlotPools + 4 * k);
  uint32_t slot_state = self + ReadScheduler::kSlotStates + 4 * k;
  if (answer == kPassPollFailed) {
    // Offset, destination and bytes left are untouched, so the same chunk is read again when the
    // request is next picked.
    st32(r + DiscReadRequest::kState, DiscReadRequest::kStateQueued);
    st32(self + ReadScheduler::kReadInFlight, 0);
    st32(slot_state, 0);
    // Without this flag the next pass would not look for a request.
    st8(guest_data::ReadWorkPending, 1);
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  if (answer == kPassPollComplete) {
    st32(r + DiscReadRequest::kState, DiscReadRequest::kStateQueued);
    st8(guest_data::ReadWorkPending, 1);
    // The data is no longer wanted, so the request ends here whatever bytes remain. The idle state
    // set below does not hinder a cancelled pool-2 record from being freed, as the cleanup spares
    // only records being read.
    if (ld32(r + DiscReadRequest::kReleaseRequested) != 0) {
      pass_advance_cursor(pool);
      st32(r + DiscReadRequest::kFinished, 1);
      c.vcall(site(2), pool, ReadRequestPool::kSlotKind);
      if (c.g_eax == 2) st32(r + DiscReadRequest::kCancel, 1);
      st32(r + DiscReadRequest::kState, DiscReadRequest::kStateIdle);
      st32(slot_state, 0);
      st32(self + ReadScheduler::kReadInFlight, 0);
    } else {
      c.vcall(site(3), pool, ReadRequestPool::kSlotDeliver, r, k);
      // On a refusal nothing has been counted yet and the in-flight flag stays set, so the next
      // poll that reports completion offers the same chunk again.
      if (c.g_eax != 0) {
        c.vcall(site(4), self, ReadScheduler::kSlotTime);
        uint32_t now = c.g_eax;
        c.vcall(site(5), pool, ReadRequestPool::kSlotKind);
        uint32_t kind = c.g_eax;
        uint32_t busy = self + ReadScheduler::kBusyTimes + 4 * kind;
        // The time runs from before the file was opened, so a slow open counts as load of this
        // kind.
        st32(busy, ld32(busy) + (now - ld32(self + ReadScheduler::kReadStart)));
        uint32_t bytes = ld32(self + ReadScheduler::kReadBytes);
        // The start of the read put the head at the chunk's first byte; this moves it past the
        // last one.
        st32(self + ReadScheduler::kHeadPosition,
             ld32(self + ReadScheduler::kHeadPosition) + bytes);
        st32(r + DiscReadRequest::kBytesLeft, ld32(r + DiscReadRequest::kBytesLeft) - bytes);
        // Useful bytes can be fewer than those read: with 60 left and a read of 100, this goes to
        // 0 and not below.
        st32(r + DiscReadRequest::kExactLeft,
             ld32(r + DiscReadRequest::kExactLeft) - ld32(self + ReadScheduler::kUsefulBytes));
        // The next chunk continues where this one ended: after 131072 bytes, both destinations and
        // the file offset are 131072 further on.
        for (uint32_t field : {DiscReadRequest::kReadDestination,
                               DiscReadRequest::kCallerDestination, DiscReadRequest::kFileOffset})
          st32(r + field, ld32(r + field) + bytes);
        st32(self + ReadScheduler::kReadInFlight, 0);
        if (ld32(guest_data::ReadKeepFlags + 4 * kind) != 0) {
          st32(self + ReadScheduler::kKeptRequests + 4 * k, r);
          // State 2 marks a slot that holds a delivered chunk. The request is finished only after
          // the pool reports the slot free, in a later pass.
          st32(slot_state, 2);
        } else {
          c.call_this(site(6), ReadScheduler_FinishSlot, self, k);
        }
      }
    }
  }
  c.g_eax = 1;
  c.ret(0);
}

// (request, readBytes, usefulBytes, keep): opens the file when needed (a failed open is logged
// and the request stays queued), starts the chunk's read into a slot buffer (kept) or the
// request's destination, and moves the head.
GUEST_FUNCTION(0x261470, ReadScheduler_StartRead) {
  uint32_t self = c.g_ecx;
  uint32_t r = c.arg(0);
  uint32_t bytes = c.arg(1);
  uint32_t keep = c.arg(3);
  // Set before the open, so a failed open also leaves the scheduler busy; the pass clears the flag
  // when it finds no request.
  st32(self + ReadScheduler::kBusy, 1);
  c.vcall(site(1), self, ReadScheduler::kSlotTime);
  st32(self + ReadScheduler::kReadStart, c.g_eax);
  if (ld32(r + DiscReadRequest::kOpen) == 0) {
    c.vcall(site(2), self, ReadScheduler::kSlotOpen, r);
    // The request is still queued and no read is in flight, so a later pass tries the open again.
    if (c.g_eax == 0) {
      read_scheduler_log(c, site(3), self, guest_data::TextReadOpenFailed,
                         r + DiscReadRequest::kFileName);
      c.ret(16);
      return;
    }
    st32(r + DiscReadRequest::kOpen, 1);
  }
  st32(r + DiscReadRequest::kState, DiscReadRequest::kStateReading);
  uint32_t k = ld32(self + ReadScheduler::kCurrentSlot);
  if (keep != 0) {
    // State 1 marks the slot as being filled, which keeps the pass from choosing it or asking for
    // it back.
    st32(self + ReadScheduler::kSlotStates + 4 * k, 1);
    c.vcall(site(4), self, ReadScheduler::kSlotStartRead, r,
            ld32(self + ReadScheduler::kSlotBuffers + 4 * k), bytes);
  } else {
    c.vcall(site(5), self, ReadScheduler::kSlotStartRead, r,
            ld32(r + DiscReadRequest::kReadDestination), bytes);
  }
  // Must come before the head is moved below, or each distance would be 0.
  uint32_t distance = pass_distance(self, r);
  if (static_cast<int32_t>(distance) > lds32(self + ReadScheduler::kPeriodLargestSeek))
    st32(self + ReadScheduler::kPeriodLargestSeek, distance);
  st32(self + ReadScheduler::kHeadPosition, pass_position(self, r));
  if (ld8(self + ReadScheduler::kPollMode) == 0) {
    // The flag goes up before the poll, because a read that is already complete clears it again
    // inside that call. Such a read is delivered, and perhaps finished, in the pass that started
    // it.
    st32(self + ReadScheduler::kReadInFlight, 1);
    c.call_this(site(6), ReadScheduler_PollRead, self);
  }
  c.ret(16);
}

// One scheduling pass; EAX = the busy flag.
GUEST_FUNCTION(0x261900, ReadScheduler_Update) {
  namespace s = ReadScheduler;
  uint32_t self = c.g_ecx;
  bool cache = ld32(guest_data::ReadCacheMode) == 1;
  if (cache) {
    st32(self + s::kKeptSlotBusy, 0);
    for (uint32_t i = 0; i < 2; ++i) {
      if (ld32(self + s::kSlotStates + 4 * i) != 2) continue;
      c.vcall(site(1), ld32(self + s::kSlotPools + 4 * i), ReadRequestPool::kSlotSlotFree, i);
      if (c.g_eax != 0) {
        // Cleared before the finish call, which would otherwise still see the request as kept and
        // do nothing.
        st32(self + s::kKeptRequests + 4 * i, 0);
        st32(self + s::kSlotStates + 4 * i, 0);
        c.call_this(site(2), ReadScheduler_FinishSlot, self, i);
      } else {
        st32(self + s::kKeptSlotBusy, 1);
      }
    }
  }
  uint32_t pool2 = ld32(self + s::kPool2);
  uint32_t engine = ld32(guest_data::SoundVoiceEngineInstance);
  // Published before the cleanup below, so the engine sees a pool-2 request as finished once
  // before its record becomes free.
  for (uint32_t i = 0; i < ReadRequestPool::kCount2; ++i) {
    uint32_t r = pass_record(pool2, i);
    uint32_t word = (ld32(r + DiscReadRequest::kState) & kPassStateMask) |
                    (ld32(r + DiscReadRequest::kFinished) != 0 ? kPassFinishedBit : 0) |
                    (ld32(r + DiscReadRequest::kTag) << kPassTagShift);
    st32(engine + SoundVoiceEngine::kStatus + 4 * i, word);
  }
  for (uint32_t i = 0; i < ld32(pool2 + ReadRequestPool::kCount); ++i) {
    uint32_t r = pass_record(pool2, i);
    // A released request that is being read is not cancelled here; the poll drops its chunk when
    // the read completes.
    if (ld32(r + DiscReadRequest::kReleaseRequested) != 0 &&
        ld32(r + DiscReadRequest::kState) == DiscReadRequest::kStateQueued)
      st32(r + DiscReadRequest::kCancel, 1);
    pass_free_cancelled(c, site(3), self, r, true);
  }
  for (uint32_t i = 0; i < ReadRequestPool::kCount0; ++i) {
    pass_free_cancelled(c, site(4), self, pass_record(ld32(self + s::kPool0), i), false);
    pass_free_cancelled(c, site(5), self, pass_record(ld32(self + s::kPool1), i), false);
  }
  if (ld32(self + s::kReadInFlight) != 0) {
    if (ld8(self + s::kPollMode) == 0) c.call_this(site(6), ReadScheduler_PollRead, self);
  } else {
    bool slot_free = true;
    if (cache) {
      int32_t slot = -1;
      // Takes the first free slot. With both in use the index is -1, and slot_free then keeps it
      // from being used for a read.
      if (ld32(self + s::kSlotStates) == 0)
        slot = 0;
      else if (ld32(self + s::kSlotStates + WordPair::kSecond) == 0)
        slot = 1;
      st32(self + s::kCurrentSlot, static_cast<uint32_t>(slot));
      slot_free = slot >= 0;
    }
    if (ld8(guest_data::ReadWorkPending) != 0 && slot_free && ld32(self + s::kPaused) == 0) {
      // A pool is asked only when those before it have nothing to read, so a steady supply in pool
      // 1 holds back the other two whatever their priorities.
      const uint32_t order[3] = {s::kPool1, s::kPool0, s::kPool2};
      uint32_t pool = 0;
      uint32_t index = 0xFFFFFFFFu;
      for (uint32_t p = 0; p < 3 && index == 0xFFFFFFFFu; ++p) {
        pool = ld32(self + order[p]);
        c.call_this(site(7), ReadRequestPool_Pick, pool);
        index = c.g_eax;
      }
      if (index == 0xFFFFFFFFu) {
        // With the filter on, requests of other groups may still be queued, so the work flag has
        // to survive for when the filter changes.
        if (ld32(self + s::kFilterOn) == 0) st8(guest_data::ReadWorkPending, 0);
        st32(self + s::kBusy, 0);
      } else {
        uint32_t r = pass_record(pool, index);
        uint32_t k = ld32(self + s::kCurrentSlot);
        // Stored before the start call, because the poll made inside it looks up the request and
        // pool here.
        st32(self + s::kSlotRequests + 4 * k, r);
        st32(self + s::kSlotPools + 4 * k, pool);
        uint32_t left = ld32(r + DiscReadRequest::kBytesLeft);
        // A pool-1 request is read whole, in one read straight to its destination, without the
        // chunk limit.
        if (pool == ld32(self + s::kPool1)) {
          st32(self + s::kReadBytes, left);
          c.call_this(site(8), ReadScheduler_StartRead, self, r, left, left, 0u);
        } else {
          uint32_t kind = pool == ld32(self + s::kPool0) ? 0 : 2;
          uint32_t keep = ld32(guest_data::ReadKeepFlags + 4 * kind);
          uint32_t chunk = ld32(self + s::kChunkBytes);
          // A request of 300000 bytes with chunks of 131072 takes three reads: 131072, 131072 and
          // 37856.
          uint32_t bytes = left < chunk ? left : chunk;
          st32(self + s::kReadBytes, bytes);
          if (keep == 1) {
            uint32_t exact = ld32(r + DiscReadRequest::kExactLeft);
            st32(self + s::kUsefulBytes, exact < bytes ? exact : bytes);
          }
          c.call_this(site(9), ReadScheduler_StartRead, self, r, bytes,
                      ld32(self + s::kUsefulBytes), keep);
        }
      }
    }
  }
  c.vcall(site(10), self, s::kSlotTime);
  uint32_t now = c.g_eax;
  st32(self + s::kLastPass, now);
  uint32_t busy = 0;
  for (uint32_t kind = 0; kind < s::kPoolCount; ++kind)
    busy += ld32(self + s::kBusyTimes + 4 * kind);
  uint32_t elapsed = now - ld32(self + s::kPeriodStart);
  // Dividing by the larger of the two keeps the shares within 100 together. Busy time can exceed
  // the elapsed time when a read began in an earlier period: 5000 busy in 1999 elapsed gives 100,
  // not 250. The span is above 1000 whenever it is used, so it cannot be 0.
  uint32_t span = busy > elapsed ? busy : elapsed;
  if (elapsed > kPassPeriod) {
    for (uint32_t kind = 0; kind < s::kPoolCount; ++kind) {
      uint32_t share = ld32(self + s::kBusyTimes + 4 * kind) * 100 / span;
      st32(self + s::kShare0 + 4 * kind, share > 100 ? 100 : share);
      st32(self + s::kBusyTimes + 4 * kind, 0);
    }
    st32(self + s::kLargestSeek, ld32(self + s::kPeriodLargestSeek));
    st32(self + s::kPeriodLargestSeek, 0);
    st32(self + s::kPeriodStart, now);
  }
  c.g_eax = ld32(self + s::kBusy);
  c.ret(0);
}

// The registers are passed on unchanged, so ECX still holds the scheduler, and the pass makes the
// return itself.
GUEST_FUNCTION(0x261DB0, ReadScheduler_UpdateEntry) { ReadScheduler_Update(); }
