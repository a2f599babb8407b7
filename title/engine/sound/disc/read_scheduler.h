// The disc read scheduler: one object in static storage that keeps at most one asynchronous disc
// read in flight, picked across three pools of read requests.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"

// ReadSchedulerBase, with the fields of the derived DiscReadScheduler after it (1,208 bytes).
namespace ReadScheduler {
inline constexpr uint32_t kVtable = 0x0;
inline constexpr uint32_t kKeptSlotBusy = 0x4;   // cache mode
inline constexpr uint32_t kSlotBuffers = 0x8;    // two guest addresses
inline constexpr uint32_t kSlotStates = 0x10;    // two: 0 free, 1 reading, 2 kept
inline constexpr uint32_t kKeptRequests = 0x18;  // two ReadRequest pointers
inline constexpr uint32_t kCurrentSlot = 0x20;   // s32, -1 none free
inline constexpr uint32_t kChunkBytes = 0x24;
inline constexpr uint32_t kSectorBytes = 0x28;
inline constexpr uint32_t kPollMode = 0x2C;  // byte
inline constexpr uint32_t kPools = 0x30;     // three ReadRequestPool pointers, kinds 0..2
inline constexpr uint32_t kPool0 = 0x30;
inline constexpr uint32_t kPool1 = 0x34;
inline constexpr uint32_t kPool2 = 0x38;
inline constexpr uint32_t kFilterOn = 0x40;     // group filter on
inline constexpr uint32_t kFilterGroup = 0x44;  // the group (bits 24..31) the filter admits
inline constexpr uint32_t kPaused = 0x48;
inline constexpr uint32_t kReadInFlight = 0x4C;
inline constexpr uint32_t kBusy = 0x50;
inline constexpr uint32_t kReadBytes = 0x54;
inline constexpr uint32_t kUsefulBytes = 0x58;
inline constexpr uint32_t kSlotRequests = 0x5C;  // two
inline constexpr uint32_t kSlotPools = 0x64;     // two
inline constexpr uint32_t kLastPass = 0x6C;      // time count
inline constexpr uint32_t kPeriodStart = 0x70;
inline constexpr uint32_t kReadStart = 0x74;
inline constexpr uint32_t kBusyTimes = 0x78;  // three, by pool kind
inline constexpr uint32_t kShare0 = 0x84;     // last period's share of kind 0, percent
inline constexpr uint32_t kShare1 = 0x88;
inline constexpr uint32_t kShare2 = 0x8C;
inline constexpr uint32_t kLargestSeek = 0x90;  // largest seek of the last period
inline constexpr uint32_t kPeriodLargestSeek = 0x94;
inline constexpr uint32_t kHeadPosition = 0x98;
inline constexpr uint32_t kPartBases = 0x9C;  // 256 u32
inline constexpr uint32_t kPartTableValid = 0x49C;
inline constexpr uint32_t kReadHandle = 0x4A0;  // DiscReadScheduler: file of the read, -1 none
inline constexpr uint32_t kOverlapped = 0x4A4;  // DiscReadScheduler: 20-byte OVERLAPPED
inline constexpr uint32_t kSize = 1208;

inline constexpr uint32_t kPoolCount = 3;
inline constexpr uint32_t kPartCount = 256;

// Virtual slots.
inline constexpr uint32_t kSlotAbortNotice = 2;
inline constexpr uint32_t kSlotStartUp = 3;
inline constexpr uint32_t kSlotOpen = 4;
inline constexpr uint32_t kSlotStartRead = 5;
inline constexpr uint32_t kSlotClose = 6;
inline constexpr uint32_t kSlotFileSize = 7;
inline constexpr uint32_t kSlotPoll = 8;
inline constexpr uint32_t kSlotSortKey = 9;
inline constexpr uint32_t kSlotTime = 10;
inline constexpr uint32_t kSlotLog = 11;

// ReadScheduler_Init's arguments at sound start-up.
inline constexpr uint32_t kStartChunkBytes = 0x20000;
inline constexpr uint32_t kStartSectorBytes = 0x800;
}  // namespace ReadScheduler

// The OVERLAPPED block of the read in flight.
namespace ReadOverlapped {
inline constexpr uint32_t kInternal = 0x0;
inline constexpr uint32_t kInternalHigh = 0x4;
inline constexpr uint32_t kOffset = 0x8;
inline constexpr uint32_t kOffsetHigh = 0xC;
inline constexpr uint32_t kEvent = 0x10;
inline constexpr uint32_t kSize = 20;
}  // namespace ReadOverlapped

// ReadRequestPool (20 bytes): one kind's array of read requests.
namespace ReadRequestPool {
inline constexpr uint32_t kVtable = 0x0;
inline constexpr uint32_t kRecords = 0x4;
inline constexpr uint32_t kCursor = 0x8;
inline constexpr uint32_t kCount = 0xC;   // a power of two
inline constexpr uint32_t kOwner = 0x10;  // the scheduler
inline constexpr uint32_t kSize = 20;

inline constexpr uint32_t kCount0 = 64;
inline constexpr uint32_t kCount1 = 64;
inline constexpr uint32_t kCount2 = 16;

// Virtual slots the scheduler calls.
inline constexpr uint32_t kSlotDeliver = 0;   // (request, slot index): non-zero when taken
inline constexpr uint32_t kSlotSlotFree = 1;  // (slot index): non-zero when given back
inline constexpr uint32_t kSlotKind = 2;      // (): 0, 1 or 2
}  // namespace ReadRequestPool

// ReadRequest (472 bytes): one file read of a pool (named apart from the package read request).
namespace DiscReadRequest {
inline constexpr uint32_t kState = 0x0;  // 0 idle, 1 queued, 2 reading, 3 free
inline constexpr uint32_t kOpen = 0x4;
inline constexpr uint32_t kNameBlock = 0x8;   // the caller's SoundNameBlock, 416 bytes
inline constexpr uint32_t kBaseOffset = 0x8;  // name block +0
inline constexpr uint32_t kFileName = 0x2C;   // name block +36
inline constexpr uint32_t kPartFile = 0x1A4;  // u16, name block +412
inline constexpr uint32_t kHandle = 0x1A8;    // -1 closed
inline constexpr uint32_t kFileOffset = 0x1AC;
inline constexpr uint32_t kExactLeft = 0x1B0;
inline constexpr uint32_t kBytesLeft = 0x1B4;
inline constexpr uint32_t kReadDestination = 0x1B8;
inline constexpr uint32_t kCallerDestination = 0x1BC;
inline constexpr uint32_t kPriority = 0x1C0;  // bits 24..31 group, 0..23 priority
inline constexpr uint32_t kCancel = 0x1C4;
inline constexpr uint32_t kFinished = 0x1C8;
inline constexpr uint32_t kReleaseRequested = 0x1CC;
inline constexpr uint32_t kTag = 0x1D0;
inline constexpr uint32_t kPartNumber = 0x1D4;
inline constexpr uint32_t kSize = 472;

inline constexpr uint32_t kStateIdle = 0;
inline constexpr uint32_t kStateQueued = 1;
inline constexpr uint32_t kStateReading = 2;
inline constexpr uint32_t kStateFree = 3;
inline constexpr uint32_t kInitialPriority = 15;
}  // namespace DiscReadRequest

// ReadHandle: (pool kind + 1) << 24 | record index.
namespace ReadHandle {
inline constexpr uint32_t kKindShift = 24;
inline constexpr uint32_t kIndexMask = 0xFFFFFF;
inline constexpr uint32_t kNone = 0xFFFFFFFF;
}  // namespace ReadHandle

// The scheduler's log line (virtual slot 11), variadic: the caller pushes the object, the format
// and the values and removes them after the call.
template <typename... A>
inline void read_scheduler_log(GuestContext& c, uint32_t ret, uint32_t scheduler, uint32_t format,
                               A... values) {
  c.g_ecx = scheduler;
  c.icall_cdecl(ret, ld32(ld32(scheduler) + 4 * ReadScheduler::kSlotLog), scheduler, format,
                values...);
}

// An entry of the disc scan table (8 bytes).
namespace DiscScanEntry {
inline constexpr uint32_t kNumber = 0;   // s32 from the file name, -1 none
inline constexpr uint32_t kSortKey = 4;  // physical sort key
inline constexpr uint32_t kSize = 8;
}  // namespace DiscScanEntry
