// The two-file sound data loader: a load command copies the two name blocks and starts a state
// machine that the engine's update steps once per update, never blocking: file 1's header and
// data block (relocated in place, its sample memory reserved), then file 2's data, published for
// the streams.
#include "runtime/core/guest.h"
#include "title/common/case_rank.h"
#include "title/engine/sound/queue/sound_commands.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_sound.h"

namespace {

constexpr uint32_t kLoaderReadTag = 0x2000000;  // the last argument of every loader read
constexpr uint32_t kLoaderStates = 8;
constexpr uint32_t kLoaderSteps = 7;       // states 1..7; the table's other body is idle
constexpr uint32_t kLoaderHeaderFlag = 1;  // AllocBlock flag of a header buffer

// Read from the engine on each use, since the handle must outlive a single step: one step opens
// the file and a later one polls and closes it.
uint32_t loader_handle(uint32_t engine) { return ld32(engine + SoundVoiceEngine::kLoaderHandle); }

// Polls once and returns, so a state that gets false just leaves and is tried again on the next
// step.
bool loader_read_done(GuestContext& c, uint32_t ret, uint32_t engine) {
  c.vcall(ret, engine, SoundVoiceEngine::kSlotIsReadDone, loader_handle(engine));
  return c.g_eax != 0;
}

// States 1 and 5: open the file and read its header into a new buffer; a failed open stays.
bool loader_open_header(GuestContext& c, GuestSite site, int n, uint32_t engine, uint32_t names,
                        uint32_t header_field) {
  c.vcall(site(n), engine, SoundVoiceEngine::kSlotOpenFile, names, 1u, 0xFFFFFFFFu);
  uint32_t handle = c.g_eax;
  // Stored before the check, so a failed open leaves 0xFFFFFFFF here. The state does not advance
  // then, and the next step opens again and overwrites it.
  st32(engine + SoundVoiceEngine::kLoaderHandle, handle);
  if (handle == 0xFFFFFFFFu) return false;
  c.vcall(site(n + 1), engine, SoundVoiceEngine::kSlotAllocBlock, SoundFileHeader::kSize,
          kLoaderHeaderFlag);
  uint32_t header = c.g_eax;
  st32(engine + header_field, header);
  // Starts the read without waiting for it. The following state must see it done before it looks
  // at the header.
  c.vcall(site(n + 2), engine, SoundVoiceEngine::kSlotReadFile, handle, 0u, SoundFileHeader::kSize,
          header, kLoaderReadTag);
  return true;
}

}  // namespace

// (names1, names2): starts a load when the loader is idle, at file 2 when file 1 is loaded.
GUEST_FUNCTION(0x264820, SoundVoiceEngine_StartLoad) {
  uint32_t self = c.g_ecx;
  // A request made while a load is running is dropped, because later states still read the name
  // blocks. The arguments are popped either way.
  if (ld32(self + SoundVoiceEngine::kLoaderState) == 0) {
    guest_copy(self + SoundVoiceEngine::kFile1Name, c.arg(0), SoundNameBlock::kSize);
    guest_copy(self + SoundVoiceEngine::kFile2Name, c.arg(1), SoundNameBlock::kSize);
    st32(self + SoundVoiceEngine::kLoaderState,
         ld32(self + SoundVoiceEngine::kFile1Loaded) != 0 ? 4 : 1);
  }
  c.ret(8);
}

// One step of the loader. The step is picked through the title's table of the eight states; its
// case bodies lie in the order of the steps of states 1 to 7, and any other body of the routine
// (the idle state's) does nothing.
GUEST_FUNCTION(0x264990, SoundVoiceEngine_StepLoader) {
  namespace e = SoundVoiceEngine;
  namespace h = SoundFileHeader;
  uint32_t self = c.g_ecx;
  uint32_t state = ld32(self + e::kLoaderState);
  // Keeps the table read below within its eight entries. The state is left as it is.
  if (state >= kLoaderStates) {
    c.ret(0);
    return;
  }
  const uint32_t table = guest_data::SoundVoiceEngine_StepLoader_JumpTable;
  uint32_t target = ld32(table + 4 * state);
  int32_t rank = routine_case_rank(table, kLoaderStates, guest_addr::SoundVoiceEngine_StepLoader,
                                   table, target);
  // A target that has no rank is run where it lies. That body does its own return, so there is no
  // c.ret here.
  if (rank < 0) {
    c.ijump(target);
    return;
  }
  // Ranks count from 0 and steps from 1: rank 0 is step 1 and rank 6 is step 7. Rank 7 becomes
  // step 0, which falls to the default case.
  uint32_t step = static_cast<uint32_t>(rank) < kLoaderSteps ? static_cast<uint32_t>(rank) + 1 : 0;
  // Advances from the state read on entry, so one call moves the loader by one state at most.
  auto next = [&] { st32(self + e::kLoaderState, state + 1); };
  switch (step) {
    case 1:
      if (loader_open_header(c, site, 1, self, self + e::kFile1Name, e::kFile1Header)) next();
      break;
    case 2: {
      // While the read is pending the state stays at 2 and nothing else is touched.
      if (!loader_read_done(c, site(4), self)) break;
      uint32_t header = ld32(self + e::kFile1Header);
      int32_t v = lds32(header + h::kVersion);
      int32_t k = lds32(header + h::kKind);
      // Either the exact version or the wildcard is accepted.
      if (v == h::kVersionWanted || v == h::kVersionAny) {
        st32(self + e::kHeaderValid, 1);
      } else {
        sound_engine_log(c, site(5), self,
                         v > h::kVersionWanted ? guest_data::TextLoadVersionNewer
                                               : guest_data::TextLoadVersionOlder);
        sound_engine_log(c, site(6), self, guest_data::TextLoadVersionWanted,
                         static_cast<uint32_t>(h::kVersionWanted), static_cast<uint32_t>(v));
      }
      if (ld32(self + e::kHeaderValid) != 0) {
        // The wildcard version also waives the kind check. For other versions a wrong kind takes
        // back the acceptance given above.
        if (k != h::kKindWanted && v != h::kVersionAny) {
          sound_engine_log(
              c, site(7), self,
              k > h::kKindWanted ? guest_data::TextLoadKindHigher : guest_data::TextLoadKindLower);
          sound_engine_log(c, site(8), self, guest_data::TextLoadKindWanted,
                           static_cast<uint32_t>(h::kKindWanted), static_cast<uint32_t>(k));
          st32(self + e::kHeaderValid, 0);
        }
        if (v == h::kVersionAny) sound_engine_log(c, site(9), self, guest_data::TextLoadAnyVersion);
        if (ld32(self + e::kHeaderValid) != 0)
          sound_engine_log(c, site(10), self, guest_data::TextLoadHeaderGood,
                           static_cast<uint32_t>(h::kVersionWanted),
                           static_cast<uint32_t>(h::kKindWanted));
      }
      uint32_t size = ld32(header + h::kDataSize);
      // This size marks a file without data. Both fields are cleared so that state 3 skips the
      // relocation and the sum.
      if (size == h::kNoDataSize) {
        sound_engine_log(c, site(11), self, guest_data::TextLoadNoData);
        st32(self + e::kFile1Data, 0);
        st32(self + e::kFile1HasEntries, 0);
      } else {
        c.vcall(site(12), self, e::kSlotAllocBlock, size, 0u);
        uint32_t block = c.g_eax;
        st32(self + e::kFile1Data, block);
        c.vcall(site(13), self, e::kSlotReadFile, loader_handle(self),
                ld32(header + h::kDataOffset), size, block, kLoaderReadTag);
      }
      // The data offset and size were the last uses of the header, so its buffer can go while the
      // data read is still running.
      c.vcall(site(14), self, e::kSlotFreeBlock, header);
      next();
      break;
    }
    case 3: {
      // A rejected header ends the load here without polling the read. File 1 still counts as
      // loaded, so the next StartLoad begins at state 4.
      if (ld32(self + e::kHeaderValid) == 0) {
        st32(self + e::kFile1Loaded, 1);
        c.vcall(site(15), self, e::kSlotCloseFile, loader_handle(self));
        st32(self + e::kLoaderState, 0);
        break;
      }
      if (!loader_read_done(c, site(16), self)) break;
      uint32_t block = ld32(self + e::kFile1Data);
      if (block != 0) {
        // The file stores offsets from the start of the block, and adding the block's address
        // turns them into pointers: offset 16 in a block at 0x810000 becomes 0x810010. This must
        // happen once only, which holds because the state moves on in the same call.
        st32(block + SoundDataBlock::kRecords, ld32(block + SoundDataBlock::kRecords) + block);
        st32(block + SoundDataBlock::kEntries, ld32(block + SoundDataBlock::kEntries) + block);
        st32(self + e::kFile1HasEntries, ld32(block + SoundDataBlock::kRecordCount) != 0 ? 1 : 0);
      }
      uint32_t reserve = 0;
      // This flag also guards the null block: state 2 cleared it when there was no data, so the
      // block is not read then.
      if (ld32(self + e::kFile1HasEntries) != 0) {
        int32_t count = lds32(block + SoundDataBlock::kRecordCount);
        uint32_t records = ld32(block + SoundDataBlock::kRecords);
        uint32_t sum = 0;
        for (int32_t i = 0; i < count; ++i) {
          uint32_t r = records + static_cast<uint32_t>(i) * SoundBankParams::kSize;
          // The record's kind acts as a multiplier, so a record of kind 0 adds nothing. Sizes of
          // 100 and 50 with kinds 1 and 0 sum to 100.
          sum += ld32(r + SoundBankParams::kSizeKb) * ld32(r + SoundBankParams::kKind);
        }
        // Kilobytes to bytes: 100 becomes 102400.
        reserve = sum << 10;
      }
      // Called even when nothing is needed, with 0.
      c.vcall(site(17), self, e::kSlotReserveSampleMemory, reserve);
      st32(self + e::kFile1Loaded, 1);
      c.vcall(site(18), self, e::kSlotCloseFile, loader_handle(self));
      next();
      break;
    }
    case 4:
      // A zero in this word of the name block means that no second file was named. The load then
      // ends after three log lines, with the stream globals untouched.
      if (ld32(self + e::kFile2NameWord32) != 0) {
        for (uint32_t g = 0; g < e::kGroupCount; ++g)
          st32(self + e::kGroups + g * SoundGroup::kSize + SoundGroup::kReload, 1);
        // Streams are marked not ready before the base and table are replaced. State 7 sets the
        // flag again once the new table is filled.
        st32(guest_data::StreamReady, 0);
        st32(self + e::kFile2Header, 0);
        next();
      } else {
        sound_engine_log(c, site(19), self, guest_data::TextLoadRule);
        sound_engine_log(c, site(20), self, guest_data::TextLoadNoSecondFile);
        sound_engine_log(c, site(21), self, guest_data::TextLoadRule);
        st32(self + e::kLoaderState, 0);
      }
      break;
    case 5:
      if (loader_open_header(c, site, 22, self, self + e::kFile2Name, e::kFile2Header)) next();
      break;
    case 6: {
      if (!loader_read_done(c, site(25), self)) break;
      // The file is closed after its header and opened again below for the data, so the stored
      // handle changes within this state.
      c.vcall(site(26), self, e::kSlotCloseFile, loader_handle(self));
      uint32_t header = ld32(self + e::kFile2Header);
      // Without a header buffer there is nothing to load from, so the loader goes idle and
      // StreamReady stays 0.
      if (header == 0) {
        st32(self + e::kLoaderState, 0);
        break;
      }
      st32(guest_data::StreamBankBase, ld32(header + h::kFile2Value));
      // Only whole words are loaded: a size of 10 gives 2 words, so 8 bytes are allocated and
      // read.
      uint32_t words = ld32(header + h::kDataSize) >> 2;
      if (ld32(self + e::kDiagFadeLog) != 0)
        sound_engine_log(c, site(27), self, guest_data::TextLoadSecondWords, words);
      c.vcall(site(28), self, e::kSlotAllocBlock, words * 4, 0u);
      uint32_t buffer = c.g_eax;
      c.vcall(site(29), self, e::kSlotOpenFile, self + e::kFile2Name, 1u, 0xFFFFFFFFu);
      uint32_t handle = c.g_eax;
      // The table's address is published before its contents have arrived. StreamReady is still 0
      // at this point.
      st32(guest_data::StreamBankTable, buffer);
      st32(self + e::kLoaderHandle, handle);
      c.vcall(site(30), self, e::kSlotReadFile, handle, ld32(header + h::kDataOffset), words * 4,
              buffer, kLoaderReadTag);
      next();
      break;
    }
    case 7:
      if (!loader_read_done(c, site(31), self)) break;
      c.vcall(site(32), self, e::kSlotCloseFile, loader_handle(self));
      // The header was kept through state 6 for its offset and size, and no later state reads it.
      c.vcall(site(33), self, e::kSlotFreeBlock, ld32(self + e::kFile2Header));
      st32(self + e::kLoaderState, 0);
      // Set last, when the table's read is known to be complete.
      st32(guest_data::StreamReady, 1);
      break;
    default:
      break;
  }
  c.ret(0);
}
