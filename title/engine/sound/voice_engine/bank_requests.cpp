// The bank traffic beside the command handlers: a bank request queued in the ring of ten, a file
// opened with an asynchronous read into a new block, a bank's parameter record looked up in the
// data of sound file 1, and the step that unloads a group once none of its voices plays.
#include "runtime/core/guest.h"
#include "title/engine/sound/queue/sound_commands.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint32_t kBankReadTag = 0x3000000;
constexpr uint32_t kBankKeyMask = 0xFFFFF;  // a bank key's number: a typed ID and its number agree
constexpr uint32_t kDefaultParamsKind = 10;
constexpr uint32_t kUnloadLogPeriod = 120;
constexpr uint32_t kGroupLoaded = 7;
constexpr uint32_t kGroupFreed = 3;

}  // namespace

// (key, body): the next record of the ring takes the request (nothing checks that it is read).
GUEST_FUNCTION(0x264650, SoundVoiceEngine_QueueBankRequest) {
  namespace e = SoundVoiceEngine;
  uint32_t self = c.g_ecx;
  uint32_t key = c.arg(0);
  uint32_t body = c.arg(1);
  if (ld32(self + e::kDiagFadeLog) != 0)
    sound_engine_log(c, site(1), self, guest_data::TextBankQueue, key);
  uint32_t index = ld32(self + e::kBankRingWrite);
  uint32_t r = self + e::kBankRing + index * SoundBankRequest::kSize;
  st32(self + e::kBankRingWrite, (index + 1) % e::kBankRingLength);
  st32(r + SoundBankRequest::kKey, key);
  guest_copy(r + SoundBankRequest::kNames, body, SoundNameBlock::kSize);
  if (ld32(self + e::kDiagFlags) != 0 && ld32(self + e::kPendingUnloads) != 0)
    sound_engine_log(c, site(2), self, guest_data::TextBankQueueLoaded, key,
                     ld32(self + e::kPendingUnloads));
  c.ret(8);
}

// (name, handleOut, offset, bytes, allocFlag): EAX = a new block the file's span is being read
// into, or 0 (the file did not open, or no block: then it is closed again).
GUEST_FUNCTION(0x264710, SoundVoiceEngine_OpenAndRead) {
  namespace e = SoundVoiceEngine;
  uint32_t self = c.g_ecx;
  uint32_t handle_out = c.arg(1);
  uint32_t offset = c.arg(2);
  uint32_t bytes = c.arg(3);
  uint32_t flag = c.arg(4);
  c.vcall(site(1), self, e::kSlotOpenFile, c.arg(0), 1u, 0xFFFFFFFFu);
  uint32_t handle = c.g_eax;
  st32(handle_out, handle);
  uint32_t block = 0;
  if (handle != 0xFFFFFFFFu) {
    c.vcall(site(2), self, e::kSlotAllocBlock, bytes, flag);
    block = c.g_eax;
    if (block != 0) {
      c.vcall(site(3), self, e::kSlotReadFile, handle, offset, bytes, block, kBankReadTag);
    } else {
      sound_engine_log(c, site(4), self, guest_data::TextBankNoBlock);
      c.vcall(site(5), self, e::kSlotCloseFile, handle);
    }
  }
  c.g_eax = block;
  c.ret(20);
}

// (key): EAX = the bank's parameter record in file 1's data, or the default {0, 0, 10}. A key
// that is not there is reported and switches the lookup off: every later call answers the default.
GUEST_FUNCTION(0x264870, SoundVoiceEngine_FindEntryParams) {
  namespace e = SoundVoiceEngine;
  uint32_t self = c.g_ecx;
  uint32_t key = c.arg(0);
  const uint32_t fallback = guest_data::SoundEntryParamsDefault;
  st32(fallback + SoundBankParams::kRecordId, 0);
  st32(fallback + SoundBankParams::kSizeKb, 0);
  st32(fallback + SoundBankParams::kKind, kDefaultParamsKind);
  if (ld32(self + e::kFile1HasEntries) == 0) {
    c.g_eax = fallback;
    c.ret(4);
    return;
  }
  uint32_t block = ld32(self + e::kFile1Data);
  uint32_t k = key & kBankKeyMask;
  uint32_t entries = ld32(block + SoundDataBlock::kEntries);
  uint32_t entry_count = ld32(block + SoundDataBlock::kEntryCount);
  uint32_t records = ld32(block + SoundDataBlock::kRecords);
  uint32_t record_count = ld32(block + SoundDataBlock::kRecordCount);
  for (uint32_t i = 0; i < entry_count; ++i) {
    uint32_t entry = entries + i * SoundBankKeyEntry::kSize;
    if (ld32(entry + SoundBankKeyEntry::kKey) != k) continue;
    uint32_t id = ld32(entry + SoundBankKeyEntry::kRecordId);
    for (uint32_t j = 0; j < record_count; ++j) {
      uint32_t r = records + j * SoundBankParams::kSize;
      if (ld32(r + SoundBankParams::kRecordId) == id) {
        c.g_eax = r;
        c.ret(4);
        return;
      }
    }
  }
  c.icall_cdecl(site(1), guest_addr::Crt_printf, guest_data::TextParamsMissing);
  c.icall_cdecl(site(2), guest_addr::Crt_printf, guest_data::TextParamsKey, key);
  for (uint32_t i = 0; i < entry_count; ++i) {
    uint32_t entry = entries + i * SoundBankKeyEntry::kSize;
    c.icall_cdecl(site(3), guest_addr::Crt_printf, guest_data::TextParamsEntry, i);
    c.icall_cdecl(site(4), guest_addr::Crt_printf, guest_data::TextParamsEntryKey,
                  ld32(entry + SoundBankKeyEntry::kKey));
    c.icall_cdecl(site(5), guest_addr::Crt_printf, guest_data::TextParamsEntryRecord,
                  ld32(entry + SoundBankKeyEntry::kRecordId));
  }
  c.icall_cdecl(site(6), guest_addr::Crt_printf, guest_data::TextParamsEnd);
  st32(self + e::kFile1HasEntries, 0);
  c.g_eax = fallback;
  c.ret(4);
}

// (groupIndex): while a voice of the group is active nothing happens (a note now and then);
// then the group's samples are released (when its load had finished) and its blocks given back.
GUEST_FUNCTION(0x264490, SoundVoiceEngine_StepGroupUnload) {
  namespace e = SoundVoiceEngine;
  uint32_t self = c.g_ecx;
  uint32_t index = c.arg(0);
  for (uint32_t v = ld32(self + e::kActiveHead); v != 0; v = ld32(v + SoundVoice::kNext)) {
    if (ld32(v + SoundVoice::kGroup) != index) continue;
    if (lds32(v + SoundVoice::kOrder) % static_cast<int32_t>(kUnloadLogPeriod) == 0)
      sound_engine_log(c, site(1), self, guest_data::TextUnloadWaits,
                       ld32(v + SoundVoice::kSoundId));
    c.ret(4);
    return;
  }
  // The disabled trace prints of the walk.
  c.icall_cdecl(site(2), guest_addr::EmptyFunction, guest_data::TextUnloadTraceA);
  c.icall_cdecl(site(3), guest_addr::EmptyFunction, guest_data::TextUnloadTraceB);
  for (uint32_t v = ld32(self + e::kActiveHead); v != 0; v = ld32(v + SoundVoice::kNext)) {
    c.icall_cdecl(site(4), guest_addr::EmptyFunction, guest_data::TextKeySeparator);
    c.icall_cdecl(site(5), guest_addr::EmptyFunction, guest_data::TextUnloadTraceVoice,
                  ld32(v + SoundVoice::kGroup), index);
  }
  uint32_t g = self + e::kGroups + index * SoundGroup::kSize;
  st32(g + SoundGroup::kStopState, kGroupFreed);
  if (ld32(g + SoundGroup::kLoadStatus) == kGroupLoaded) {
    st32(self + e::kPendingUnloads, ld32(self + e::kPendingUnloads) - 1);
    if (ld32(self + e::kDiagFadeLog) != 0)
      sound_engine_log(c, site(6), self, guest_data::TextUnloadRelease,
                       ld32(g + SoundGroup::kBankKey));
    c.vcall(site(7), self, e::kSlotReleaseSampleData, ld32(g + SoundGroup::kSampleBase));
    uint32_t samples = ld32(g + SoundGroup::kSamples);
    for (uint32_t i = 0; i < ld32(g + SoundGroup::kSampleCount); ++i)
      c.vcall(site(8), self, e::kSlotReleaseSample, samples + i * SoundSampleRecord::kSize);
  }
  c.vcall(site(9), self, e::kSlotFreeBlock, ld32(g + SoundGroup::kIdBlock));
  c.vcall(site(10), self, e::kSlotFreeBlock, ld32(g + SoundGroup::kSampleBlock));
  if (ld32(g + SoundGroup::kSampleOffset) != 0)
    c.vcall(site(11), self, e::kSlotFreeBlock, ld32(g + SoundGroup::kSampleOffset));
  st32(g + SoundGroup::kLoaded, 0);
  st32(g + SoundGroup::kUnloading, 0);
  if (ld32(self + e::kDiagFadeLog) != 0)
    sound_engine_log(c, site(12), self, guest_data::TextUnloadDone, ld32(g + SoundGroup::kBankKey));
  c.ret(4);
}
