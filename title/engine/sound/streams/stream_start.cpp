// Stream requests and the start sequence: a request takes a free stream channel and joins a ring
// of 64; the request at the ring's head is then started step by step (packets, file open, header
// read, table read, play position), each call going as far as the completed reads allow.
#include <vector>

#include "runtime/core/guest.h"
#include "title/engine/sound/queue/sound_commands.h"
#include "title/engine/sound/streams/stream_channel.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_sound.h"

namespace {

// One all-ones value serves for no free channel, an absent bank stream, a failed open and an unset
// descriptor index.
constexpr uint32_t kStartNone = 0xFFFFFFFFu;
// Shares the StreamStartState word with the channel states used as cases in Stream_StepStart, so
// it must differ from each of them.
constexpr uint32_t kStartIdle = 2;
constexpr uint32_t kStartOpenPool = 1;
constexpr uint32_t kStartReadTag = 0x2000000;
constexpr uint32_t kStartMaxTransfer = 8192;
constexpr uint32_t kStartFullVolume = 100;
constexpr uint32_t kStartFirstBankChannel = 2;
constexpr uint32_t kStartBankRate = 22050;
constexpr uint32_t kStartMusicRate = 44100;
constexpr uint32_t kStartBankRing = 0x10000;
constexpr uint32_t kStartMusicRing = 1u << 17;
// Half the ring in both cases, 0x8000 of 0x10000 here and 0x10000 of 0x20000 for music, and the
// same number Stream_Setup passes when it creates the voice.
constexpr uint32_t kStartBankWrap = 0x8000;
constexpr uint32_t kStartMusicWrap = 0x10000;
constexpr uint32_t kStartBankChannels = 1;
constexpr uint32_t kStartMusicChannels = 2;

uint32_t start_engine() { return ld32(guest_data::SoundVoiceEngineInstance); }

uint32_t start_channel(uint32_t index) {
  return guest_data::StreamChannels + index * StreamChannel::kSize;
}

uint32_t start_request(uint32_t index) {
  return guest_data::StreamRequestRing + index * StreamRequest::kSize;
}

// The stream bank's offset of stream ~id (-1 for an absent stream).
uint32_t start_bank_offset(uint32_t bank_index) {
  // The global holds a pointer to the table, hence two loads. Stream id -3 gives index ~(-3) = 2,
  // the word at byte 8.
  return ld32(ld32(guest_data::StreamBankTable) + 4 * bank_index);
}

// The head request is done with: the ring moves on and the sequence is idle again.
void start_finish() {
  // Index 63 is followed by 0. The channel's own state is not touched here.
  st32(guest_data::StreamRequestReadIndex,
       (ld32(guest_data::StreamRequestReadIndex) + 1) % StreamRequest::kRingLength);
  st32(guest_data::StreamStartState, kStartIdle);
}

// Both words must move together: Stream_StepStart picks its step from the global one, while
// Stream_Request and StreamChannel_IsFinished look at the channel's.
void start_set_state(uint32_t ch, uint32_t state) {
  st32(guest_data::StreamStartState, state);
  st32(ch + StreamChannel::kState, state);
}

// State 2: the channel re-initialised for the head request, keeping its fade fields, start gate,
// auto-free flag, start argument, voice and parameter block.
void start_prepare(uint32_t request) {
  namespace s = StreamChannel;
  const uint32_t index = ld32(request + StreamRequest::kChannel);
  const int32_t id = lds32(request + StreamRequest::kId);
  const uint32_t ch = start_channel(index);
  // These copies must be taken before the fill below, which wipes the whole record. The fade
  // fields sit at the start of the channel, and kFadeWords is their length in bytes.
  std::vector<uint8_t> fades(s::kFadeWords), params(SoundNameBlock::kSize);
  guest_read_bytes(ch, fades.data(), s::kFadeWords);
  guest_read_bytes(ch + s::kParams, params.data(), SoundNameBlock::kSize);
  const uint32_t gate = ld32(ch + s::kStartGate), auto_free = ld32(ch + s::kAutoFree),
                 gate_value = ld32(ch + s::kGateValue), voice = ld32(ch + s::kVoice);
  // The count is in 32-bit words. A field not saved above starts from zero, so a new field that
  // has to survive from the request to the start must be saved and restored here too.
  guest_fill32(ch, 0, s::kSize / 4);
  guest_write_bytes(ch, fades.data(), s::kFadeWords);
  guest_write_bytes(ch + s::kParams, params.data(), SoundNameBlock::kSize);
  st32(ch + s::kStartGate, gate);
  st32(ch + s::kAutoFree, auto_free);
  st32(ch + s::kGateValue, gate_value);
  st32(ch + s::kVoice, voice);
  const uint32_t serial = ld32(guest_data::StreamSerial);
  // Keeps the serial as it is now, so a start spread over several calls uses one value even if
  // StreamSerial changes meanwhile.
  st32(guest_data::StreamStartSerial, serial);
  st32(guest_data::StreamStartChannel, ch);
  st32(guest_data::StreamStartId, static_cast<uint32_t>(id));
  st32(guest_data::StreamStartBankIndex, static_cast<uint32_t>(id));
  st32(ch + s::kIndex, index);
  st32(ch + s::kState, s::kStateQueued);
  st32(ch + s::kStreamId, static_cast<uint32_t>(id));
  // For music the serial sits above the id, so the same stream started under another serial gets
  // another token, as long as the id stays below bit kTokenShift.
  st32(ch + s::kPlayToken, (serial << s::kTokenShift) | static_cast<uint32_t>(id));
  st32(ch + s::kDescriptorIndex, kStartNone);
  st32(ch + s::kMaxTransfer, kStartMaxTransfer);
  if (id < 0) {
    // Replaces the raw id stored above: id -5 becomes bank index 4, which the open step uses to
    // find the header.
    st32(guest_data::StreamStartBankIndex, ~static_cast<uint32_t>(id));
    st32(ch + s::kChannelCount, kStartBankChannels);
    st32(ch + s::kSampleRate, kStartBankRate);
    st32(ch + s::kIsMusic, 0);
    st32(ch + s::kRingSize, kStartBankRing);
    st32(ch + s::kWrapLength, kStartBankWrap);
  } else {
    st32(ch + s::kChannelCount, kStartMusicChannels);
    st32(ch + s::kSampleRate, kStartMusicRate);
    st32(ch + s::kIsMusic, 1);
    st32(ch + s::kRingSize, kStartMusicRing);
    st32(ch + s::kWrapLength, kStartMusicWrap);
    st32(ch + s::kSectionRequest, 1);
    // Overrides the flag restored above, so a music channel starts with auto-free set whatever it
    // held before.
    st32(ch + s::kAutoFree, 1);
  }
  start_set_state(ch, s::kStatePackets);
}

// State 5: the segment and section pointers, the read position (music: the section of the start
// serial, or where the stream was left), the volume; the channel runs.
void start_play_position(GuestContext& c, GuestSite site, uint32_t ch) {
  namespace s = StreamChannel;
  const uint32_t engine = start_engine();
  const uint32_t t = ld32(ch + s::kTable);
  // The table stores offsets from its own start; adding t turns them into guest addresses.
  const uint32_t segments = t + ld32(t + StreamTable::kSegments);
  const uint32_t sections = t + ld32(t + StreamTable::kSections);
  st32(ch + s::kSegmentBase, segments);
  st32(ch + s::kSegment, segments);
  st32(ch + s::kSectionBase, sections);
  st32(ch + s::kSection, sections);
  if (lds32(guest_data::StreamStartId) >= 0) {
    const uint32_t serial = ld32(guest_data::StreamStartSerial);
    st32(engine + SoundVoiceEngine::kCueValue, serial);
    st32(engine + SoundVoiceEngine::kCueValueSeen, serial);
    // The serial kept by start_prepare is the section number, so it must be a valid index into
    // this table's sections.
    const uint32_t section = sections + StreamSegment::kSectionSize * serial;
    st32(ch + s::kSection, section);
    st32(ch + s::kSegment,
         segments + StreamSegment::kSize * ld32(section + StreamSection::kFirstSegment));
    const int32_t start = lds32(section + StreamSection::kStart);
    // Rounds to a multiple of 64 towards zero: 130 becomes 128, and -70 becomes -7 after the
    // addition, then -64. Masking alone would take -70 to -128.
    st32(ch + s::kReadPosition,
         static_cast<uint32_t>(start < 0 ? start + 63 : start) & ~63u);
    // The search must come before the note. Noting first could make this stream the newest entry,
    // and the search would then match that entry instead of the one from its last play. With the
    // restart flag set, the section start stands and nothing is noted.
    if (ld32(guest_data::StreamRestartFlag) == 0) {
      c.icall_cdecl(site(20), guest_addr::Stream_FindResume, ch);
      c.icall_cdecl(site(21), guest_addr::Stream_NoteResume, ch);
    }
    st32(engine + SoundVoiceEngine::kMusicPlaying, 1);
    st32(ch + s::kSectionRequestNext, 0);
  } else {
    st32(ch + s::kReadPosition, 0);
  }
  st32(ch + s::kStreamVolume, ld32(t + StreamTable::kVolume));
  st32(ch + s::kVolume, kStartFullVolume);
  c.icall_cdecl(site(22), guest_addr::Stream_ApplyMusicLevels);
  // Only the channel's word is written, because start_finish sets the sequence's own state back to
  // idle just below.
  st32(ch + s::kState, s::kStateRunning);
  st32(ch + s::kRunning, 1);
  start_finish();
}

}  // namespace

// Advances the start sequence of the request at the head of the ring as far as it can.
GUEST_FUNCTION(0x26B6D0, Stream_StepStart) {
  namespace s = StreamChannel;
  namespace e = SoundVoiceEngine;
  const uint32_t r = ld32(guest_data::StreamRequestReadIndex);
  // Equal indices mean an empty ring.
  if (r == ld32(guest_data::StreamRequestWriteIndex)) {
    c.ret(0);
    return;
  }
  const uint32_t request = start_request(r);
  // Checked on each call before the sequence goes on, so a request can be dropped at whatever step
  // it waits. The next request is looked at on the next call.
  if (ld32(request + StreamRequest::kState) == StreamRequest::kStateCancelled) {
    start_finish();
    c.ret(0);
    return;
  }
  const uint32_t engine = start_engine();
  // One buffer holds the header from the read until the table step has used it, so only one
  // request can be in these steps at a time.
  const uint32_t header = ld32(guest_data::StreamHeaderBuffer);
  // A continue goes straight on to the next state. A break leaves the switch and then the loop, so
  // the same state is tried again on the next call.
  for (;;) {
    // Loaded again on each pass because start_prepare changes it. In the idle state it still names
    // the previous request's channel and is not used.
    const uint32_t ch = ld32(guest_data::StreamStartChannel);
    switch (ld32(guest_data::StreamStartState)) {
      case kStartIdle:
        start_prepare(request);
        continue;
      case s::kStatePackets:
        // The start waits here while the flag is set, and the requests behind it wait too, unless
        // this one is marked cancelled.
        if (ld32(ch + s::kStopRequested) != 0) break;
        c.icall_cdecl(site(1), guest_addr::Stream_AssignPackets, ch);
        // Zero leaves the state as it is, so the packets are asked for again on the next call.
        if (c.g_eax == 0) break;
        start_set_state(ch, s::kStateOpen);
        st32(ch + s::kPacketCountCopy, ld32(ch + s::kPacketCount));
        continue;
      case s::kStateOpen: {
        const bool music = lds32(guest_data::StreamStartId) >= 0;
        // Music opens the file named in the channel's own parameter block; bank streams all open
        // the engine's second file and differ only in the offset they read from.
        c.vcall(site(2), engine, e::kSlotOpenFile,
                music ? ch + s::kParams : engine + e::kFile2Name, kStartOpenPool, kStartNone);
        const uint32_t h = c.g_eax;
        st32(ch + s::kFileHandle, h);
        if (h == kStartNone) {
          sound_engine_log(c, site(3), engine, guest_data::TextLogStreamFileMissing);
          start_finish();
          break;
        }
        if (music) {
          c.vcall(site(4), engine, e::kSlotReadFile, h, 0u, StreamFileHeader::kSize, header,
                  kStartReadTag);
          start_set_state(ch, s::kStateMusicHeader);
        } else {
          // A bank header is read together with its table, so this branch skips the music header
          // state and waits for the table directly.
          c.vcall(site(5), engine, e::kSlotReadFile, h,
                  start_bank_offset(ld32(guest_data::StreamStartBankIndex)) +
                      ld32(guest_data::StreamBankBase),
                  StreamBankHeader::kSize, header, kStartReadTag);
          start_set_state(ch, s::kStateTable);
        }
        continue;
      }
      case s::kStateMusicHeader: {
        if (ld32(ch + s::kStopRequested) != 0) break;
        c.vcall(site(6), engine, e::kSlotIsReadDone, ld32(ch + s::kFileHandle));
        // The read has not finished; the next call asks again.
        if (c.g_eax == 0) break;
        // The file is opened again below for the table read, and kFileHandle then holds the new
        // handle, which the table state waits on and closes.
        c.vcall(site(7), engine, e::kSlotCloseFile, ld32(ch + s::kFileHandle));
        // The table's size comes from the header, so this cannot run before the read is known to
        // be complete.
        c.vcall(site(8), engine, e::kSlotAllocBlock, ld32(header + StreamFileHeader::kTableSize),
                0u);
        const uint32_t block = c.g_eax;
        st32(ch + s::kTable, block);
        // Without a block the request is dropped and the ring moves on.
        if (block == 0) {
          sound_engine_log(c, site(9), engine, guest_data::TextLogStreamNoTableBlock,
                           guest_data::StreamTableBlockName);
          start_finish();
          break;
        }
        c.vcall(site(10), engine, e::kSlotOpenFile, ch + s::kParams, kStartOpenPool, kStartNone);
        const uint32_t h = c.g_eax;
        st32(ch + s::kFileHandle, h);
        c.vcall(site(11), engine, e::kSlotReadFile, h,
                ld32(header + StreamFileHeader::kTableOffset),
                ld32(header + StreamFileHeader::kTableSize), block, kStartReadTag);
        start_set_state(ch, s::kStateTable);
        continue;
      }
      case s::kStateTable: {
        if (ld32(ch + s::kStopRequested) != 0) break;
        c.vcall(site(12), engine, e::kSlotIsReadDone, ld32(ch + s::kFileHandle));
        if (c.g_eax == 0) break;
        if (lds32(guest_data::StreamStartId) >= 0) {
          c.vcall(site(13), engine, e::kSlotCloseFile, ld32(ch + s::kFileHandle));
          st32(ch + s::kDataOffset, ld32(header + StreamFileHeader::kDataOffset));
        } else {
          // The header's offset counts from the start of the bank, so the bank's base is added to
          // get a file offset.
          st32(ch + s::kDataOffset, ld32(guest_data::StreamBankBase) +
                                        ld32(header + StreamBankHeader::kDataOffset));
          // Each bank channel has a fixed record: channel 2 uses record 0 and channel 6 record 4.
          // The index must be at least 2, or the unsigned subtraction wraps.
          const uint32_t t = guest_data::StreamBankTables +
                             (ld32(ch + s::kIndex) - kStartFirstBankChannel) *
                                 StreamBankHeader::kRecordSize;
          st32(ch + s::kTable, t);
          // The table is copied out because the next start reads its own header into the same
          // buffer.
          guest_copy(t, header + StreamBankHeader::kTable, StreamBankHeader::kTableBytes);
          st32(guest_data::StreamHeaderCopy, header);
          c.vcall(site(14), engine, e::kSlotCloseFile, ld32(ch + s::kFileHandle));
        }
        start_set_state(ch, s::kStateSetUp);
        continue;
      }
      case s::kStateSetUp:
        start_play_position(c, site, ch);
        // The loop must end here: the ring has moved on, but request still points at the finished
        // entry.
        break;
      default:
        break;
    }
    break;
  }
  c.ret(0);
}

// cdecl (id, unused, params or 0): EAX = the channel that will play the stream, or -1 (streams not
// ready, an absent bank stream, or no free channel). Music (id >= 0) uses channels 0 and 1, bank
// streams (~id) channels 2 to 6.
GUEST_FUNCTION(0x26C720, Stream_Request) {
  namespace s = StreamChannel;
  const int32_t id = static_cast<int32_t>(c.arg(0));
  const uint32_t params = c.arg(2);
  const uint32_t engine = start_engine();
  auto done = [&](uint32_t result) {
    c.g_eax = result;
    c.ret(0);
  };
  if (ld32(guest_data::StreamReady) == 0) {
    if (ld32(engine + SoundVoiceEngine::kDiagStartLog) != 0)
      sound_engine_log(c, site(1), engine, guest_data::TextLogStreamsNotReady);
    return done(kStartNone);
  }
  uint32_t first = 0, last = s::kMusicPair - 1;
  if (id < 0) {
    // Tested before a channel is chosen, so an absent stream uses up neither a channel nor a ring
    // entry.
    if (start_bank_offset(~static_cast<uint32_t>(id)) == kStartNone) {
      sound_engine_log(c, site(2), engine, guest_data::TextLogStreamAbsent);
      return done(kStartNone);
    }
    first = s::kMusicPair;
    last = s::kCount - 1;
  }
  uint32_t index = kStartNone;
  // Takes the lowest free channel in the range; the second condition ends the loop at the first
  // hit.
  for (uint32_t i = first; i <= last && index == kStartNone; ++i)
    if (ld32(start_channel(i) + s::kState) == 0) index = i;
  if (index == kStartNone) return done(kStartNone);
  const uint32_t w = ld32(guest_data::StreamRequestWriteIndex);
  const uint32_t request = start_request(w);
  st32(request + StreamRequest::kId, static_cast<uint32_t>(id));
  st32(request + StreamRequest::kChannel, index);
  // The ring entry is reused, so a cancelled mark left from an earlier request must be cleared.
  st32(request + StreamRequest::kState, 0);
  const uint32_t ch = start_channel(index);
  // Cleared now rather than in start_prepare, which keeps the gate and auto-free words, so what
  // the caller sets between the request and the start is not lost.
  for (uint32_t f : {s::kAutoFree, s::kRunning, s::kStartGate, s::kVoicePaused, s::kPausedByMusic})
    st32(ch + f, 0);
  // A nonzero state claims the channel, so another request made before the start cannot pick it.
  st32(ch + s::kState, s::kStateQueued);
  guest_copy(ch + s::kParams, params != 0 ? params : engine + SoundVoiceEngine::kFile2Name,
             SoundNameBlock::kSize);
  st32(ch + s::kRequestIndex, w);
  // start_prepare carries the fade fields over, so the last stream's fades have to be cleared
  // here.
  guest_fill32(ch, 0, s::kFadeWords / 4);
  // Moved only once the entry is filled in, since Stream_StepStart treats the head entry as valid
  // as soon as the two indices differ.
  st32(guest_data::StreamRequestWriteIndex, (w + 1) % StreamRequest::kRingLength);
  // With an otherwise empty ring this begins the new request at once; if not, it moves the older
  // head request along.
  c.call_cdecl(site(3), Stream_StepStart);
  // Set last, because the calls made by the step overwrite EAX. The index is returned even if the
  // start is still waiting.
  done(index);
}
