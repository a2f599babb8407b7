// The bank load queue: the ring of ten bank requests served one bank at a time in asynchronous
// steps (header, ID table, sample table, sample data, registration), the group marked loaded and
// faded in at the end; and the unloads, which fade a group out before its voices are stopped.
#include "runtime/core/guest.h"
#include "title/engine/sound/queue/sound_commands.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"

namespace {

constexpr uint32_t kBankPoolTag = 0x3000000;
// The same bits serve twice: here as the result of a key lookup that found no slot, below as the
// unload argument for all banks. A bank therefore cannot use 0xFFFFFFFF as its key.
constexpr uint32_t kBankNoSlot = 0xFFFFFFFFu;
constexpr uint32_t kBankAllKeys = 0xFFFFFFFFu;
constexpr uint32_t kBankSourceLine = 522;
constexpr uint32_t kBankResidentKind = 1;
constexpr uint32_t kBankKbBytes = 1024;
constexpr uint32_t kBankHeaderAllocFlag = 1;
constexpr uint32_t kBankTableAllocFlag = 0;
constexpr uint32_t kBankLoadDone = 7;
constexpr int32_t kBankFadeInRate = 10000;  // full level after 1,000 ms

// The steps of the request at the read index.
enum BankStep : uint32_t {
  kStepTake = 0,
  kStepHeader = 1,
  kStepIdTable = 2,
  kStepSampleTable = 3,
  kStepSampleData = 4,
  kStepRegister = 6,
  kStepFinish = 7,
};

// No range check: a slot of kBankNoSlot yields a meaningless address, so callers must test the
// slot before they read through the result.
uint32_t bank_group(uint32_t engine, uint32_t slot) {
  return engine + SoundVoiceEngine::kGroups + slot * SoundGroup::kSize;
}

bool bank_group_live(uint32_t g) {
  // A group that is fading out no longer counts as live even if kLoaded is still set. UnloadBank
  // relies on this to count a group's unload once.
  return ld32(g + SoundGroup::kLoaded) != 0 && ld32(g + SoundGroup::kUnloading) == 0;
}

// The bank parameter record of a key.
uint32_t bank_info(GuestContext& c, uint32_t ret, uint32_t engine, uint32_t key) {
  c.icall_this(ret, guest_addr::SoundVoiceEngine_FindEntryParams, engine, key);
  return c.g_eax;
}

// Starts the read of a span of the bank file into a new block: the block, or 0.
uint32_t bank_read(GuestContext& c, uint32_t ret, uint32_t engine, uint32_t names,
                   uint32_t offset, uint32_t bytes, uint32_t flag) {
  // The handle goes to the one global SoundBankFileHandle, where bank_read_done picks it up. Just
  // one bank read can therefore be in flight, and a step must see the previous one closed before
  // it starts the next.
  c.icall_this(ret, guest_addr::SoundVoiceEngine_OpenAndRead, engine, names,
               guest_data::SoundBankFileHandle, offset, bytes, flag);
  return c.g_eax;
}

// True once the read in flight is done; its file is then closed.
bool bank_read_done(GuestContext& c, GuestSite site, uint32_t engine, int n) {
  const uint32_t handle = ld32(guest_data::SoundBankFileHandle);
  c.vcall(site(n), engine, SoundVoiceEngine::kSlotIsReadDone, handle);
  // Nothing has changed at this point, so the caller can leave its step as it is and ask again on
  // the next call.
  if (c.g_eax == 0) return false;
  // Takes the site number after n, which is why the callers' numbering skips one after each use of
  // this helper.
  c.vcall(site(n + 1), engine, SoundVoiceEngine::kSlotCloseFile, handle);
  return true;
}

}  // namespace

// One step of the bank load queue; the steps of the request at the read index run in order within
// the call as long as each completes.
GUEST_FUNCTION(0x267600, SoundVoiceEngine_StepBankQueue) {
  namespace e = SoundVoiceEngine;
  const uint32_t self = c.g_ecx;
  if (ld32(self + e::kBankRingWrite) == ld32(self + e::kBankRingRead)) {
    c.ret(0);
    return;
  }
  const uint32_t r = self + e::kBankRing + ld32(self + e::kBankRingRead) * SoundBankRequest::kSize;
  const uint32_t key = ld32(r + SoundBankRequest::kKey);
  c.icall_this(site(1), guest_addr::SoundVoiceEngine_FindOrAddBankKey, self, key);
  const uint32_t slot = c.g_eax;
  // Computed before the slot is known to be valid. The take step drops a request with kBankNoSlot
  // before it reads anything through g.
  const uint32_t g = bank_group(self, slot);
  const uint32_t copy = guest_data::SoundBankLoadCopy;
  // Gives up the current request. The key, slot and group above still belong to the old one, so
  // each path that calls this also leaves the loop.
  auto advance = [&](uint32_t ret) {
    c.icall_this(ret, guest_addr::SoundVoiceEngine_AdvanceBankRequest, self);
  };
  auto set_step = [&](uint32_t step) { st32(self + e::kBankStep, step); };
  // A local is enough: the register step sets it and continues straight into the finish step
  // within the same call.
  bool failed = false;
  // Inside the switch, continue goes round again and runs the step just set, while break reaches
  // the break below the switch and ends the call. The step is kept in guest memory, so the next
  // call resumes there.
  for (;;) {
    // Read again on each pass because the header step stores a new block here, which the following
    // steps need.
    const uint32_t header = ld32(guest_data::SoundBankHeaderBuffer);
    switch (ld32(self + e::kBankStep)) {
      case kStepTake: {
        // Leaving without advance keeps the request queued for the next call; the cases below that
        // call advance drop it for good.
        if (ld32(self + e::kFile1Loaded) == 0) break;
        if (ld32(self + e::kHeaderValid) == 0) {
          sound_engine_log(c, site(2), self, guest_data::TextLogBankLoadDisabled);
          advance(site(3));
          break;
        }
        if (slot == kBankNoSlot) {
          sound_engine_log(c, site(4), self, guest_data::TextLogBankNoSlot,
                           guest_data::TextBankQueueSourceName, kBankSourceLine);
          advance(site(5));
          break;
        }
        if (ld32(self + e::kPendingUnloads) != 0) break;
        // A bank that is already loaded is skipped unless a reload was asked for; the flag is
        // cleared below so that it counts for one load.
        if (ld32(g + SoundGroup::kLoaded) != 0 && ld32(g + SoundGroup::kReload) == 0) {
          advance(site(6));
          break;
        }
        st32(g + SoundGroup::kReload, 0);
        const uint32_t info = bank_info(c, site(7), self, key);
        // A resident bank displaces the live banks that share its record id. With id 5, each live
        // group whose parameters also give 5 is unloaded, which can include this bank's own old
        // group on a reload.
        if (ld32(info + SoundBankParams::kKind) == kBankResidentKind) {
          const uint32_t family = ld32(info + SoundBankParams::kRecordId);
          for (uint32_t j = 0; j < e::kGroupCount; ++j) {
            const uint32_t other = bank_group(self, j);
            if (!bank_group_live(other)) continue;
            const uint32_t other_key = ld32(other + SoundGroup::kBankKey);
            const uint32_t other_info = bank_info(c, site(8), self, other_key);
            if (ld32(other_info + SoundBankParams::kRecordId) == family)
              c.call_this(site(9), SoundVoiceEngine_UnloadBank, self, other_key);
          }
        }
        set_step(kStepHeader);
        continue;
      }
      case kStepHeader: {
        // The take step may just have started unloads, so the count is checked again here. As the
        // step has already moved on, waiting does not repeat the take step's checks and unloads.
        if (ld32(self + e::kPendingUnloads) != 0) break;
        // From here on, a path that gives up has to call kSlotEndBankLoad as well as advance, as
        // the failed reads below do.
        c.vcall(site(10), self, e::kSlotBeginBankLoad, kBankPoolTag);
        const uint32_t block = bank_read(c, site(11), self, r + SoundBankRequest::kNames, 0u,
                                         SoundBankHeader::kSize, kBankHeaderAllocFlag);
        st32(guest_data::SoundBankHeaderBuffer, block);
        if (block == 0) {
          advance(site(12));
          c.vcall(site(13), self, e::kSlotEndBankLoad);
          break;
        }
        st32(g + SoundGroup::kLoadStatus, 0);
        st32(g + SoundGroup::kStopState, 0);
        set_step(kStepIdTable);
        continue;
      }
      case kStepIdTable: {
        if (!bank_read_done(c, site, self, 14)) break;
        // The header's fields may be read now that its read is done. The names are patched in a
        // copy, so the request in the ring stays as it was queued; the later reads and the sample
        // data load use this copy.
        guest_copy(copy, r + SoundBankRequest::kNames, SoundNameBlock::kSize);
        st32(copy + SoundNameBlock::kFileOffset, ld32(header + SoundBankHeader::kNameWord16));
        st32(copy + SoundNameBlock::kLength, ld32(header + SoundBankHeader::kNameWord32));
        const uint32_t block = bank_read(c, site(16), self, copy,
                                         ld32(header + SoundBankHeader::kIdBlockOffset),
                                         ld32(header + SoundBankHeader::kIdBlockSize),
                                         kBankTableAllocFlag);
        st32(g + SoundGroup::kIdBlock, block);
        if (block == 0) {
          // Only the header block exists at this point. When the sample table read fails, the ID
          // block has to be freed too.
          c.vcall(site(17), self, e::kSlotFreeBlock, header);
          advance(site(18));
          c.vcall(site(19), self, e::kSlotEndBankLoad);
          break;
        }
        set_step(kStepSampleTable);
        continue;
      }
      case kStepSampleTable: {
        if (!bank_read_done(c, site, self, 20)) break;
        const uint32_t ids = ld32(g + SoundGroup::kIdBlock);
        // The block starts with its entry count and the entries follow 4 bytes in; the sample
        // block has the same layout. Neither may be read before bank_read_done returns true.
        st32(g + SoundGroup::kEntryCount, ld32(ids));
        st32(g + SoundGroup::kEntries, ids + 4);
        const uint32_t block = bank_read(c, site(22), self, copy,
                                         ld32(header + SoundBankHeader::kSampleBlockOffset),
                                         ld32(header + SoundBankHeader::kSampleBlockSize),
                                         kBankTableAllocFlag);
        st32(g + SoundGroup::kSampleBlock, block);
        if (block == 0) {
          c.vcall(site(23), self, e::kSlotFreeBlock, header);
          c.vcall(site(24), self, e::kSlotFreeBlock, ld32(g + SoundGroup::kIdBlock));
          advance(site(25));
          c.vcall(site(26), self, e::kSlotEndBankLoad);
          break;
        }
        set_step(kStepSampleData);
        continue;
      }
      case kStepSampleData: {
        if (!bank_read_done(c, site, self, 27)) break;
        const uint32_t samples = ld32(g + SoundGroup::kSampleBlock);
        st32(g + SoundGroup::kSamples, samples + 4);
        st32(g + SoundGroup::kSampleCount, ld32(samples));
        // An empty bank is not a failure: it skips the data load and still ends up marked as
        // loaded, with a sample count of 0.
        if (ld32(samples) == 0) {
          sound_engine_log(c, site(29), self, guest_data::TextLogBankNoSamples);
          set_step(kStepFinish);
          continue;
        }
        st32(g + SoundGroup::kSampleOffset, 0);
        const uint32_t info = bank_info(c, site(30), self, key);
        // The size comes from the bank's parameters in KB, so 512 becomes 524288 bytes. The result
        // is stored unchecked; the register step treats 0 as a failed load.
        c.vcall(site(31), self, e::kSlotLoadSampleData, copy,
                ld32(info + SoundBankParams::kSizeKb) * kBankKbBytes);
        st32(guest_data::SoundBankDataCursor, c.g_eax);
        set_step(kStepRegister);
        continue;
      }
      case kStepRegister: {
        // Kept in guest memory because this step can wait over several calls. It still holds the
        // start of the data until the samples are registered.
        uint32_t cursor = ld32(guest_data::SoundBankDataCursor);
        if (cursor == 0) {
          c.icall_this(site(32), guest_addr::SoundVoiceEngine_StopGroup, self, slot);
          failed = true;
          set_step(kStepFinish);
          continue;
        }
        c.vcall(site(33), self, e::kSlotIsSampleDataLoaded);
        if (c.g_eax == 0) break;
        c.vcall(site(34), self, e::kSlotEndBankLoad);
        st32(g + SoundGroup::kSampleBase, cursor);
        st32(guest_data::SoundBankDataStart, cursor);
        const uint32_t count = ld32(g + SoundGroup::kSampleCount);
        // The samples lie back to back, so each address is the start plus the sizes before it:
        // sizes 0x100, 0x80 and 0x40 give offsets 0, 0x100 and 0x180.
        for (uint32_t i = 0; i < count; ++i) {
          const uint32_t rec = ld32(g + SoundGroup::kSamples) + i * SoundSampleRecord::kSize;
          st32(rec + SoundSampleRecord::kDataOrSlot, cursor);
          // A loop must start inside the sample. With length 1000 a start of 999 is kept, while
          // 1000 is logged and set to 0 before the record is registered. The sound lookup serves
          // the log line alone.
          if (ld32(rec + SoundSampleRecord::kLength) <= ld32(rec + SoundSampleRecord::kLoopStart)) {
            c.icall_this(site(35), guest_addr::SoundVoiceEngine_FindSoundForSample, self, slot, i);
            sound_engine_log(c, site(36), self, guest_data::TextLogSampleBadLoop, c.g_eax);
            st32(rec + SoundSampleRecord::kLoopStart, 0);
          }
          c.vcall(site(37), self, e::kSlotRegisterSample, rec);
          st32(rec + SoundSampleRecord::kBankOffset,
               ld32(rec + SoundSampleRecord::kBankOffset) + ld32(g + SoundGroup::kSampleOffset));
          cursor += ld32(rec + SoundSampleRecord::kDataSize);
          st32(guest_data::SoundBankDataCursor, cursor);
        }
        if (ld32(self + e::kDiagFadeLog) != 0)
          sound_engine_log(c, site(38), self, guest_data::TextLogBankSamplesLoaded, count, slot);
        set_step(kStepFinish);
        continue;
      }
      case kStepFinish: {
        // The paths without samples and with a failed data load arrive here without having ended
        // the bank load.
        c.vcall(site(39), self, e::kSlotEndBankLoad);
        // Written on failure as well, so this status means that the request is over; kLoaded tells
        // whether the bank can be used.
        st32(g + SoundGroup::kLoadStatus, kBankLoadDone);
        st32(g + SoundGroup::kBankKey, key);
        if (!failed) {
          st32(g + SoundGroup::kLoaded, 1);
          const uint32_t fader = g + SoundGroup::kFader;
          c.icall_this(site(40), guest_addr::SoundFader_Reset, fader);
          st8(fader + SoundFader::kGroup, 1);
          // Immediate mode puts the group at full level with the fader at rest. Otherwise state 1
          // starts the fade-in at the rate set below.
          if (ld32(self + e::kImmediateMode) == 1) {
            st32(fader + SoundFader::kState, 0);
            st32(fader + SoundFader::kLevel, static_cast<uint32_t>(SoundFader::kFullLevel));
          } else {
            st32(fader + SoundFader::kState, 1);
          }
          st32(fader + SoundFader::kRate, static_cast<uint32_t>(kBankFadeInRate));
        } else {
          sound_engine_log(c, site(41), self, guest_data::TextLogBankLoadFailed, key);
        }
        // The header was needed up to the table reads and is released on success and failure
        // alike.
        c.vcall(site(42), self, e::kSlotFreeBlock, header);
        // Moves the ring on directly, wrapping from the last place to 0. The break that follows
        // leaves the next request to the next call, so a call completes at most one bank.
        st32(self + e::kBankRingRead, (ld32(self + e::kBankRingRead) + 1) % e::kBankRingLength);
        set_step(kStepTake);
        break;
      }
      default:
        break;
    }
    break;
  }
  c.ret(0);
}

// (key): starts the unload of a loaded bank: its group fades out (the fader's end stops its
// voices) and counts as an unload in progress; in immediate mode its voices stop at once.
GUEST_FUNCTION(0x2674E0, SoundVoiceEngine_UnloadBank) {
  namespace e = SoundVoiceEngine;
  const uint32_t self = c.g_ecx;
  const uint32_t key = c.arg(0);
  if (ld32(self + e::kDiagFadeLog) != 0) {
    sound_engine_log(c, site(1), self, guest_data::TextLogLoadedBanksHeader);
    for (uint32_t j = 0; j < e::kGroupCount; ++j) {
      const uint32_t g = bank_group(self, j);
      // The bank being unloaded is left out, so the list shows what stays loaded.
      if (bank_group_live(g) && ld32(g + SoundGroup::kBankKey) != key)
        sound_engine_log(c, site(2), self, guest_data::TextLogLoadedBankKey,
                         ld32(g + SoundGroup::kBankKey));
    }
    sound_engine_log(c, site(3), self, guest_data::TextSeparator);
  }
  uint32_t slot = kBankNoSlot;
  // Stops at the first match. Unlike the lookup in the load queue it never adds the key, so
  // unloading an unknown bank changes nothing.
  for (uint32_t j = 0; j < e::kGroupCount && slot == kBankNoSlot; ++j)
    if (ld32(self + e::kGroupKeys + 4 * j) == key) slot = j;
  // The slot test must come first, as the group address is meaningless without a slot. A group
  // already unloading fails the second test, so repeated requests do not raise the pending count
  // again.
  if (slot != kBankNoSlot && bank_group_live(bank_group(self, slot))) {
    const uint32_t g = bank_group(self, slot);
    if (ld32(self + e::kDiagFadeLog) != 0)
      sound_engine_log(c, site(4), self, guest_data::TextLogBankUnload, key);
    st32(g + SoundGroup::kUnloading, 1);
    st32(g + SoundGroup::kStopState, 1);
    st32(g + SoundGroup::kFader + SoundFader::kState,
         static_cast<uint32_t>(SoundFader::kStateFallingOut));
    // While this count is not 0, the take and header steps of the load queue wait, which keeps a
    // new bank from starting to load during a fade-out.
    st32(self + e::kPendingUnloads, ld32(self + e::kPendingUnloads) + 1);
    if (ld32(self + e::kImmediateMode) == 1)
      c.icall_this(site(5), guest_addr::SoundVoiceEngine_StopGroup, self, slot);
  }
  c.ret(4);
}

// (key or -1): the unload command. -1 unloads every loaded bank that is not resident (kind 1);
// another key unloads that bank unless it is resident.
GUEST_FUNCTION(0x268B10, SoundVoiceEngine_UnloadBanks) {
  namespace e = SoundVoiceEngine;
  const uint32_t self = c.g_ecx;
  const uint32_t key = c.arg(0);
  if (ld32(self + e::kDiagFadeLog) != 0)
    sound_engine_log(c, site(1), self, guest_data::TextLogUnloadBanks, key);
  if (key == kBankAllKeys) {
    for (uint32_t j = 0; j < e::kGroupCount; ++j) {
      const uint32_t g = bank_group(self, j);
      if (!bank_group_live(g)) continue;
      // Each group is looked up by its own stored key. Unloading it marks the group but does not
      // move the others, so the walk can go on.
      const uint32_t group_key = ld32(g + SoundGroup::kBankKey);
      if (ld32(bank_info(c, site(2), self, group_key) + SoundBankParams::kKind) !=
          kBankResidentKind)
        c.call_this(site(3), SoundVoiceEngine_UnloadBank, self, group_key);
    }
  } else if (ld32(bank_info(c, site(4), self, key) + SoundBankParams::kKind) !=
             kBankResidentKind) {
    // No check for a loaded bank is needed here, since UnloadBank ignores a key without a live
    // group.
    c.call_this(site(5), SoundVoiceEngine_UnloadBank, self, key);
  }
  c.ret(4);
}
