// The disc read request operations: open a request in a pool, queue a read on it, ask whether it
// is done, cancel or release it, and register a multi-part file set ordered by disc position.
#include <algorithm>
#include <vector>

#include "runtime/core/guest.h"
#include "title/engine/sound/disc/read_scheduler.h"
#include "title/engine/sound/queue/sound_commands.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/platform.h"

namespace {

inline constexpr uint32_t kReadAnyKey = 0xFFFFFFFF;
inline constexpr uint32_t kReadKeyIndexMask = 0xFF;
inline constexpr uint32_t kReadTagShift = 8;
inline constexpr uint32_t kPartNameBuffer = 256;  // the formatted part name on the stack

// The record a handle (or key) names, or 0 for an index past the pool. The guest takes the
// record without that check; a failed open's -1 would then reach 16 MB past the array.
uint32_t read_record(uint32_t pool, uint32_t index) {
  if (index >= ld32(pool + ReadRequestPool::kCount)) return 0;
  return ld32(pool + ReadRequestPool::kRecords) + index * DiscReadRequest::kSize;
}

// The part number of a part file: the three characters after the first '.' of the name's first
// 94, as decimal digits (not checked); false when there is no '.'.
bool read_part_number(uint32_t name, uint32_t* number) {
  for (uint32_t i = 0; i < SoundNameBlock::kNameBytes; ++i) {
    if (ld8(name + i) != '.') continue;
    uint32_t d1 = ld8(name + (i + 1)), d2 = ld8(name + (i + 2)), d3 = ld8(name + (i + 3));
    *number = 100 * (d1 - '0') + 10 * (d2 - '0') + (d3 - '0');
    return true;
  }
  return false;
}

}  // namespace

// (key, nameBlock): EAX = the key's low byte once that record, free, is claimed with the name
// block and the tag; -1 when it is not free (or past the pool).
GUEST_FUNCTION(0x260E40, ReadRequestPool_Claim) {
  uint32_t self = c.g_ecx;
  uint32_t key = c.arg(0);
  uint32_t block = c.arg(1);
  uint32_t index = key & kReadKeyIndexMask;
  uint32_t r = read_record(self, index);
  if (r == 0 || ld32(r + DiscReadRequest::kState) != DiscReadRequest::kStateFree) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(8);
    return;
  }
  st32(r + DiscReadRequest::kState, DiscReadRequest::kStateIdle);
  st32(r + DiscReadRequest::kTag,
       static_cast<uint32_t>(static_cast<int32_t>(key) >> kReadTagShift));
  st32(r + DiscReadRequest::kOpen, 0);
  st32(r + DiscReadRequest::kCancel, 0);
  guest_copy(r + DiscReadRequest::kNameBlock, block, SoundNameBlock::kSize);
  if (ld16(r + DiscReadRequest::kPartFile) != 0) {
    uint32_t number = 0;
    if (read_part_number(r + DiscReadRequest::kFileName, &number))
      st32(r + DiscReadRequest::kPartNumber, number);
  }
  c.g_eax = index;
  c.ret(8);
}

// (nameBlock, key): with key -1 the first free record from the cursor on, else the key's record;
// EAX = its index or -1. A full pool logs.
GUEST_FUNCTION(0x260F10, ReadRequestPool_Open) {
  uint32_t self = c.g_ecx;
  uint32_t block = c.arg(0);
  uint32_t key = c.arg(1);
  if (key != kReadAnyKey) {
    c.call_this(site(1), ReadRequestPool_Claim, self, key, block);
    if (c.g_eax != 0xFFFFFFFFu) c.g_eax = key & kReadKeyIndexMask;
    c.ret(8);
    return;
  }
  uint32_t count = ld32(self + ReadRequestPool::kCount);
  uint32_t cursor = ld32(self + ReadRequestPool::kCursor);
  for (uint32_t t = 0; t < count; ++t) {
    uint32_t index = (cursor + t) & (count - 1);
    c.call_this(site(2), ReadRequestPool_Claim, self, index, block);
    if (c.g_eax != 0xFFFFFFFFu) {
      c.g_eax = index;
      c.ret(8);
      return;
    }
  }
  read_scheduler_log(c, site(3), ld32(self + ReadRequestPool::kOwner),
                     guest_data::TextReadPoolFull);
  c.g_eax = 0xFFFFFFFFu;
  c.ret(8);
}

// (nameBlock): a plain file in pool 0 (the part-file flag cleared first).
GUEST_FUNCTION(0x261570, ReadScheduler_OpenInPool0) {
  uint32_t block = c.arg(0);
  st16(block + SoundNameBlock::kBuilt, 0);
  c.call_this(site(1), ReadRequestPool_Open, ld32(c.g_ecx + ReadScheduler::kPool0), block,
              kReadAnyKey);
  c.ret(4);
}

// (nameBlock): the same in pool 1.
GUEST_FUNCTION(0x261590, ReadScheduler_OpenInPool1) {
  uint32_t block = c.arg(0);
  st16(block + SoundNameBlock::kBuilt, 0);
  c.call_this(site(1), ReadRequestPool_Open, ld32(c.g_ecx + ReadScheduler::kPool1), block,
              kReadAnyKey);
  c.ret(4);
}

// (nameBlock, key): continues in pool 2's open with the arguments as they are.
GUEST_FUNCTION(0x2615B0, ReadScheduler_OpenInPool2) {
  c.g_ecx = ld32(c.g_ecx + ReadScheduler::kPool2);
  ReadRequestPool_Open();
}

// (handle, offset, bytes, destination, priority): queues a read of the span, widened to whole
// sectors; the caller's destination must have room in front for the part of the first sector
// before the offset, and the widened destination must be word-aligned (else it is logged and
// nothing is queued).
GUEST_FUNCTION(0x260FA0, ReadRequestPool_Queue) {
  uint32_t self = c.g_ecx;
  uint32_t r = read_record(self, c.arg(0) & ReadHandle::kIndexMask);
  if (r == 0) {
    c.ret(20);
    return;
  }
  uint32_t bytes = c.arg(2);
  uint32_t destination = c.arg(3);
  uint32_t owner = ld32(self + ReadRequestPool::kOwner);
  uint32_t sector = ld32(owner + ReadScheduler::kSectorBytes);
  st32(r + DiscReadRequest::kExactLeft, bytes);
  st32(r + DiscReadRequest::kCallerDestination, destination);
  uint32_t start = ld32(r + DiscReadRequest::kBaseOffset) + c.arg(1);
  uint32_t read_destination = destination;
  uint32_t read_bytes = bytes;
  if (sector != 0) {
    uint32_t miss = start & (sector - 1);
    read_destination = destination - miss;
    read_bytes = bytes + miss;
    if ((read_destination & 3) != 0) {
      read_scheduler_log(c, site(1), owner, guest_data::TextReadMisaligned);
      c.ret(20);
      return;
    }
    start &= ~(sector - 1);
    read_bytes = (read_bytes + sector - 1) & ~(sector - 1);
  }
  st32(r + DiscReadRequest::kPriority, c.arg(4));
  st32(r + DiscReadRequest::kBytesLeft, read_bytes);
  st32(r + DiscReadRequest::kReadDestination, read_destination);
  st32(r + DiscReadRequest::kFileOffset, start);
  st32(r + DiscReadRequest::kFinished, 0);
  st32(r + DiscReadRequest::kReleaseRequested, 0);
  st32(r + DiscReadRequest::kState, DiscReadRequest::kStateQueued);
  st8(guest_data::ReadWorkPending, 1);
  c.ret(20);
}

// (handle): an idle or queued request is closed and freed by the next pass; a reading or free one
// is only logged (its name, its state, the pool's kind).
GUEST_FUNCTION(0x261050, ReadRequestPool_Cancel) {
  uint32_t self = c.g_ecx;
  uint32_t r = read_record(self, c.arg(0) & ReadHandle::kIndexMask);
  if (r != 0) {
    uint32_t state = ld32(r + DiscReadRequest::kState);
    if (state == DiscReadRequest::kStateIdle || state == DiscReadRequest::kStateQueued) {
      st32(r + DiscReadRequest::kCancel, 1);
    } else {
      uint32_t owner = ld32(self + ReadRequestPool::kOwner);
      read_scheduler_log(c, site(1), owner, guest_data::TextReadCancelName,
                         r + DiscReadRequest::kFileName);
      read_scheduler_log(c, site(2), owner, guest_data::TextReadCancelState, state);
      c.vcall(site(3), self, ReadRequestPool::kSlotKind);
      read_scheduler_log(c, site(4), owner, guest_data::TextReadCancelKind, c.g_eax);
    }
  }
  c.ret(4);
}

// (handle): abandons a queued or reading request (a reading one with the owner's abort notice);
// releasing a free record only logs.
GUEST_FUNCTION(0x2610D0, ReadRequestPool_Release) {
  uint32_t self = c.g_ecx;
  uint32_t r = read_record(self, c.arg(0) & ReadHandle::kIndexMask);
  if (r != 0 && ld32(r + DiscReadRequest::kReleaseRequested) != 1) {
    uint32_t state = ld32(r + DiscReadRequest::kState);
    uint32_t owner = ld32(self + ReadRequestPool::kOwner);
    if (state == DiscReadRequest::kStateQueued) {
      st32(r + DiscReadRequest::kReleaseRequested, 1);
    } else if (state == DiscReadRequest::kStateReading) {
      c.vcall(site(1), owner, ReadScheduler::kSlotAbortNotice);
      st32(r + DiscReadRequest::kReleaseRequested, 1);
    } else if (state == DiscReadRequest::kStateFree) {
      read_scheduler_log(c, site(2), owner, guest_data::TextReadReleaseFree,
                         r + DiscReadRequest::kFileName);
    }
  }
  c.ret(4);
}

// (handle): EAX = 1 when released and not reading, free, or idle; else 0. (A handle past the pool
// answers 1, like an unknown kind.)
GUEST_FUNCTION(0x261130, ReadRequestPool_IsDone) {
  uint32_t r = read_record(c.g_ecx, c.arg(0) & ReadHandle::kIndexMask);
  uint32_t done = 1;
  if (r != 0) {
    uint32_t state = ld32(r + DiscReadRequest::kState);
    if (ld32(r + DiscReadRequest::kReleaseRequested) != 0 &&
        state != DiscReadRequest::kStateReading) {
      done = 1;
    } else {
      done = (state == DiscReadRequest::kStateFree || state == DiscReadRequest::kStateIdle) ? 1 : 0;
    }
  }
  c.g_eax = done;
  c.ret(4);
}

// (handle): the pool by the handle's kind byte; an unknown kind answers 1.
GUEST_FUNCTION(0x2615C0, ReadScheduler_IsDone) {
  uint32_t handle = c.arg(0);
  uint32_t kind = handle >> ReadHandle::kKindShift;
  if (kind >= 1 && kind <= ReadScheduler::kPoolCount) {
    c.call_this(site(1), ReadRequestPool_IsDone,
                ld32(c.g_ecx + ReadScheduler::kPools + 4 * (kind - 1)), handle);
  } else {
    c.g_eax = 1;
  }
  c.ret(4);
}

// (count, nameBlock): opens parts 0..count-1 of the set named after the block's first name (cut
// after its '.'), takes each part's sort key and size, orders the parts by key and gives each the
// sum of the sizes before it as its base. A failed open ends it with the table invalid. Parts past
// the 256-entry table get no base (the guest would write past the object).
GUEST_FUNCTION(0x261640, ReadScheduler_RegisterPartFiles) {
  uint32_t self = c.g_ecx;
  uint32_t count = c.arg(0);
  uint32_t block = c.arg(1);
  std::vector<uint32_t> order(count), keys(count), sizes(count);
  bool opened_all = true;
  {
    GuestLocal record(c, DiscReadRequest::kSize);
    GuestLocal cut(c, SoundNameBlock::kNameBytes + 2);
    GuestLocal name(c, kPartNameBuffer);
    guest_copy(cut.addr(), block + SoundNameBlock::kNames, SoundNameBlock::kNameBytes);
    st8(cut + SoundNameBlock::kNameBytes, 0);
    for (uint32_t i = 0; i < SoundNameBlock::kNameBytes; ++i) {
      if (ld8(cut + i) == '.') {
        st8(cut + (i + 1), 0);
        break;
      }
    }
    for (uint32_t i = 0; i < count && opened_all; ++i) {
      order[i] = i;
      c.icall_cdecl(site(1), guest_addr::Crt_sprintf, name.addr(), guest_data::TextPartFileName,
                    cut.addr(), i);
      guest_copy(record + DiscReadRequest::kFileName, name.addr(), SoundNameBlock::kNameBytes);
      c.vcall(site(2), self, ReadScheduler::kSlotOpen, record.addr());
      if (c.g_eax == 0) {
        opened_all = false;
        break;
      }
      c.vcall(site(3), self, ReadScheduler::kSlotSortKey, record.addr());
      keys[i] = c.g_eax & 0xFFFFu;
      c.vcall(site(4), self, ReadScheduler::kSlotFileSize, record.addr());
      sizes[i] = c.g_eax;
      c.vcall(site(5), self, ReadScheduler::kSlotClose, record.addr());
    }
  }
  if (!opened_all) {
    c.ret(8);
    return;
  }
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (uint32_t j = 0; j + 1 < count; ++j) {
      if (keys[order[j]] > keys[order[j + 1]]) {
        std::swap(order[j], order[j + 1]);
        swapped = true;
      }
    }
  }
  uint32_t total = 0;
  for (uint32_t j = 0; j < count; ++j) {
    if (order[j] < ReadScheduler::kPartCount)
      st32(self + ReadScheduler::kPartBases + 4 * order[j], total);
    total += sizes[order[j]];
  }
  st32(self + ReadScheduler::kPartTableValid, 1);
  read_scheduler_log(c, site(6), self, guest_data::TextPartTableHeader);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t base =
        i < ReadScheduler::kPartCount ? ld32(self + ReadScheduler::kPartBases + 4 * i) : 0;
    read_scheduler_log(c, site(7), self, guest_data::TextPartTableLine, i, base);
  }
  c.ret(8);
}
