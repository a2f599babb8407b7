// The per-update step of the seven stream channels: the start sequence, the music levels, fades
// and cross-fades of the music pair, the voice's play position and the position markers, packet
// refills from the file, the hand-off of filled packets to the transfers, the start of a primed
// voice, and the stops (which wait for outstanding reads).
#include "runtime/core/guest.h"
#include "title/engine/sound/streams/stream_channel.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_sound.h"

namespace {

constexpr uint32_t kUpdateDebugPeriod = 120;
constexpr uint32_t kUpdateNoPacketsLine = 2123;
// Top of the fade scale; fade levels are held between 0 and this value.
constexpr int32_t kUpdateFullLevel = 10000000;
constexpr uint32_t kUpdateFadeOut = 0xFFFFFFFFu;  // -1
constexpr uint32_t kUpdateGateStarted = 2;
constexpr uint32_t kUpdateCueTimeout = 240;
constexpr uint32_t kUpdateBankReadTag = 0x1000000;
// Read sequence numbers stay within 24 bits, so the bank tag 0x1000000 added to one never collides
// with a music read's number.
constexpr uint32_t kUpdateSequenceMask = 0xFFFFFF;
constexpr uint32_t kUpdateStopWarn = 500;
constexpr uint32_t kUpdateNone = 0xFFFFFFFFu;
constexpr uint32_t kUpdateStartIdle = 2;

uint32_t update_channel(uint32_t i) {
  return guest_data::StreamChannels + i * StreamChannel::kSize;
}

// The channel stores pointers to its packets, so k must be below the channel's packet count.
uint32_t update_packet(uint32_t ch, uint32_t k) {
  return ld32(ch + StreamChannel::kPackets + 4 * k);
}

void update_add(uint32_t at, int32_t delta) {
  st32(at, static_cast<uint32_t>(lds32(at) + delta));
}

// StreamMarker_Test (channel in EAX, marker in ECX).
bool update_marker_fired(GuestContext& c, uint32_t ret, uint32_t ch, uint32_t marker) {
  c.g_eax = ch;
  c.g_ecx = marker;
  c.icall_cdecl(ret, guest_addr::StreamMarker_Test);
  return c.g_eax != 0;
}

// Stream_ReleasePackets (channel in EBX): true once released.
bool update_release(GuestContext& c, uint32_t ret, uint32_t ch) {
  // The callee takes its channel in EBX, a register the guest caller expects unchanged, so the old
  // value goes back before the result in EAX is examined.
  const uint32_t ebx = c.g_ebx;
  c.g_ebx = ch;
  c.icall_cdecl(ret, guest_addr::Stream_ReleasePackets);
  c.g_ebx = ebx;
  return c.g_eax != 0;
}

void update_stop(GuestContext& c, uint32_t ret, uint32_t i) {
  c.icall_cdecl(ret, guest_addr::Stream_Stop, i);
}

// The cue marker's action: the cue value moves on.
void update_cue(uint32_t engine, uint32_t ch) {
  namespace s = StreamChannel;
  // The engine's current value is recorded as seen, then the pending value becomes the channel's
  // own. Clearing the armed flag keeps the marker and the timeout from both acting on the same
  // cue.
  st32(engine + SoundVoiceEngine::kCueValueSeen, ld32(engine + SoundVoiceEngine::kCueValue));
  st32(ch + s::kCueValue, ld32(ch + s::kCuePending));
  st32(ch + s::kCuePending, 0);
  st32(ch + s::kCueArmed, 0);
}

// One nonzero value out of three is enough. The same test gates the start sequence and the start
// of a primed voice, so with both faders at 0 and no override neither goes ahead.
bool update_levels_allow_start(uint32_t engine) {
  namespace e = SoundVoiceEngine;
  return ld32(engine + e::kStreamStartOverride) != 0 ||
         ld32(engine + e::kMusicFader + SoundFader::kLevel) != 0 ||
         ld32(engine + e::kMasterFader + SoundFader::kLevel) != 0;
}

// The music block of a running channel: resume memory, rate, cross-fade start and the fade step.
void update_music(GuestContext& c, GuestSite site, uint32_t engine, uint32_t i, uint32_t ch) {
  namespace s = StreamChannel;
  namespace e = SoundVoiceEngine;
  // Looks at the newest resume entry and the one before it, wrapping from index 0 to the last. The
  // loop leaves at the first match, so if both hold this stream's id only the newer position is
  // refreshed.
  const int32_t latest = lds32(guest_data::StreamResumeIndex);
  for (int32_t k : {latest, latest - 1 < 0 ? StreamResumeEntry::kCount - 1 : latest - 1}) {
    const uint32_t entry =
        guest_data::StreamResumeTable + static_cast<uint32_t>(k) * StreamResumeEntry::kSize;
    if (ld32(entry + StreamResumeEntry::kId) == ld32(ch + s::kStreamId)) {
      st32(entry + StreamResumeEntry::kPosition, ld32(ch + s::kReadPosition));
      break;
    }
  }
  // Stream_Update clears this flag before its channel loop, so it ends up set when at least one
  // music channel got this far in the current update.
  st32(engine + e::kMusicPlaying, 1);
  if (ld32(ch + s::kVoicePaused) == 0)
    c.icall_cdecl(site(3), guest_addr::SoundChannel_SetRateDirect, ld32(ch + s::kVoice),
                  ld32(ch + s::kSampleRate));
  // Holds for the music pair alone: channel 0 gives 1 and 1 gives 0, while a higher index would
  // wrap to an address far outside the channels.
  const uint32_t partner = update_channel(1 - i);
  // The cross-fade begins only when this stream has data in its ring, so the old stream is not
  // faded out before the new one is able to follow.
  if (ld32(ch + s::kPrimed) != 0 &&
      (ld32(ch + s::kVoiceStarted) == 0 || ld8(ch + s::kReleaseAfterWait) != 0)) {
    if (ld8(ch + s::kWaitsPartner) != 0) {
      // The wait is the time the partner needs to fade to silence, plus one. A level of 10,000,000
      // at rate 10,000 gives 1001, which update_running counts down by the frame time.
      st32(partner + s::kFadeDirection, kUpdateFadeOut);
      st32(partner + s::kFadeRate, ld32(ch + s::kPartnerRate));
      const int32_t rate = lds32(ch + s::kPartnerRate);
      // A partner rate of 0 would divide by zero: the wait is then the shortest.
      const int32_t wait = rate != 0 ? lds32(partner + s::kFadeLevel) / rate + 1 : 1;
      st32(ch + s::kCrossFadeWait, static_cast<uint32_t>(wait));
      st8(ch + s::kWaitsPartner, 0);
    } else if (ld8(ch + s::kReleaseAfterWait) != 0 && ld32(ch + s::kCrossFadeWait) == 0) {
      // Reached only once the wait is back at 0. As the wait is set in the other branch, set-up
      // and release cannot happen in the same update.
      st8(ch + s::kReleaseAfterWait, 0);
      st8(ch + s::kVoiceHeld, 0);
      c.icall_cdecl(site(4), guest_addr::Stream_ResumeVoice, ch);
    }
  }
  const uint32_t direction = ld32(ch + s::kFadeDirection);
  // A fade stands still until the voice is heard, so a fade-in is not used up while the stream is
  // still loading or held.
  if (direction != 0 && ld32(ch + s::kVoiceStarted) != 0 && ld8(ch + s::kVoiceHeld) == 0) {
    // The step scales with frame time, which keeps a fade's length independent of the update rate:
    // 16 times a rate of 10,000 is 160,000, so a full fade-in takes 63 updates. The product is
    // formed unsigned, so an overflow wraps.
    const int32_t step = static_cast<int32_t>(static_cast<uint32_t>(lds32(engine + e::kFrameTime)) *
                                              ld32(ch + s::kFadeRate));
    if (direction == 1) {
      // One-shot: the partner's fade-out starts with the first step of this fade-in, and the
      // cleared flag keeps later steps from starting it again.
      if (ld8(ch + s::kStartsPartner) != 0) {
        st32(partner + s::kFadeDirection, kUpdateFadeOut);
        st32(partner + s::kFadeRate, ld32(ch + s::kPartnerRate));
        st8(ch + s::kStartsPartner, 0);
      }
      update_add(ch + s::kFadeLevel, step);
      if (lds32(ch + s::kFadeLevel) > kUpdateFullLevel) {
        st32(ch + s::kFadeLevel, kUpdateFullLevel);
        st32(ch + s::kFadeDirection, 0);
      }
    } else {
      // Every direction other than 0 and 1 fades out. Once the level passes below 0 it is clamped
      // and the channel stopped; a level of exactly 0 still takes another step first.
      update_add(ch + s::kFadeLevel, -step);
      if (lds32(ch + s::kFadeLevel) < 0) {
        st32(ch + s::kFadeLevel, 0);
        st32(ch + s::kFadeDirection, 0);
        update_stop(c, site(5), i);
      }
    }
  }
}

// The refill loop: prepare, read (or fill from memory) and advance packets while allowed.
void update_refill(GuestContext& c, GuestSite site, uint32_t engine, uint32_t ch, uint32_t cur,
                   bool hold) {
  namespace s = StreamChannel;
  namespace p = StreamPacket;
  namespace e = SoundVoiceEngine;
  for (;;) {
    uint32_t pk = update_packet(ch, cur);
    // The first packet skips these checks because no read has been issued for the channel yet.
    // From the second packet on, each one must pass them.
    if (ld32(ch + s::kRefillPrimed) != 0) {
      // The transfer sets kHoldsData to 1 when a packet's last chunk has been copied. A 0 here
      // means that the refill has caught up with a packet whose contents are still waiting, and
      // going on would overwrite them.
      if (cur == ld32(ch + s::kNextPacket) && ld32(pk + p::kHoldsData) == 0) break;
      // Another read goes out only when the handle's previous one is finished, which usually ends
      // the loop after a single file read.
      c.vcall(site(10), engine, e::kSlotIsReadDone, ld32(pk + p::kHandle));
      if (c.g_eax == 0) break;
      if (ld32(pk + p::kAbandoned) != 0 || hold) break;
    }
    st32(ch + s::kPacketCountCopy, ld32(ch + s::kPacketCount));
    c.g_ecx = ch;
    c.icall_this(site(11), guest_addr::Stream_PreparePacket, ch, 0u);
    // Fetched again from the channel, so the fields below belong to whatever packet the slot holds
    // after the preparation.
    pk = update_packet(ch, cur);
    // Leaves before the advance, so the current packet index stays on the packet that marks the
    // end.
    if (ld32(pk + p::kEndOfData) != 0) break;
    // A packet with no bytes is neither read nor marked busy, but the index still moves past it.
    if (ld32(pk + p::kBytes) != 0) {
      if (ld32(pk + p::kFromMemory) != 0) {
        c.icall_cdecl(site(12), guest_addr::Sound_ZeroFill, ld32(pk + p::kBytes),
                      ld32(pk + p::kBuffer));
      } else {
        const uint32_t sequence = ld32(ch + s::kReadSequence);
        const uint32_t tag = (ld32(ch + s::kIsMusic) != 0 ? 0u : kUpdateBankReadTag) + sequence;
        c.vcall(site(13), engine, e::kSlotReadFile, ld32(pk + p::kHandle),
                ld32(ch + s::kDataOffset) + ld32(ch + s::kReadPosition), ld32(pk + p::kBytes),
                ld32(pk + p::kBuffer), tag);
        // Restarts at 0 after 0xFFFFFF, so the number never spills into the tag bit above it.
        st32(ch + s::kReadSequence, sequence + 1 > kUpdateSequenceMask ? 0 : sequence + 1);
      }
      // Memory-filled packets are marked busy too and go through the same poll. That poll runs
      // before the refill, so the mark is cleared in the next update at the earliest and the
      // hand-off waits until then.
      st32(pk + p::kReadBusy, 1);
      st32(pk + p::kBusy, 1);
    }
    c.icall_this(site(14), guest_addr::Stream_AdvancePacket, ch);
    cur = ld32(ch + s::kCurrentPacket);
    st32(ch + s::kRefillPrimed, 1);
  }
}

// The hand-off of the next filled packet (and the markers of the last descriptor copy).
void update_hand_off(GuestContext& c, GuestSite site, uint32_t i, uint32_t ch, uint32_t next) {
  namespace s = StreamChannel;
  namespace p = StreamPacket;
  // Each channel owns the transfer slot of the same index, which takes one packet at a time. A
  // primed channel whose voice has not started is skipped as well, since the transfer would not
  // copy for it.
  const uint32_t slot = guest_data::StreamTransferSlots + i * StreamTransferSlot::kSize;
  const uint32_t state = ld32(ch + s::kState);
  if (ld32(slot + StreamTransferSlot::kState) == StreamTransferSlot::kStatePending ||
      state == s::kStateNoHandOff || state == s::kStateNoHandOff2 ||
      (ld32(ch + s::kPrimed) != 0 && ld32(ch + s::kVoiceStarted) == 0))
    return;
  const int32_t last = lds32(ch + s::kDescriptorIndex);
  if (last != -1) {
    const int32_t copies = static_cast<int32_t>(StreamTransferSlot::kDescriptorCopies);
    // Picks the copy of the packet transferred last. The first packet goes into copy 0 and its
    // completion moves the index from -1 to 1, so 1 - 1 finds it again. With five copies, index 0
    // gives 4; the added count keeps the remainder from going negative.
    const uint32_t j = static_cast<uint32_t>(((last - 1) % copies + copies) % copies);
    const uint32_t copy = ch + s::kDescriptors + j * p::kSize;
    struct Take {
      uint32_t channel_marker, packet_marker, armed;
    };
    const Take takes[] = {{s::kEndMarker, p::kEndMarker, s::kEndArmed},
                          {s::kSectionMarker, p::kSectionMarker, s::kSectionArmed},
                          {s::kCueMarker, p::kCueMarker, s::kCueArmed}};
    for (const Take& t : takes) {
      // A marker still active on the channel is not replaced, so an event that has yet to fire is
      // not lost to a later packet's.
      if (ld32(ch + t.channel_marker + StreamMarker::kActive) != 0 ||
          ld32(copy + t.packet_marker + StreamMarker::kActive) == 0)
        continue;
      // Only the cue has a time limit: if its marker never fires, update_running applies the cue
      // after 240 updates.
      if (t.armed == s::kCueArmed) st32(ch + s::kCueTimeout, kUpdateCueTimeout);
      st32(ch + t.armed, 1);
      guest_copy(ch + t.channel_marker, copy + t.packet_marker, StreamMarker::kSize);
    }
  }
  const uint32_t pk = update_packet(ch, next);
  // The file read behind this packet is unfinished, so its buffer must not be copied yet; the
  // hand-off is tried again next update.
  if (ld32(pk + p::kReadBusy) != 0) return;
  // An index of -1 uses copy 0, in step with the transfer's completion, which also treats -1 as 0.
  // The snapshot keeps the markers available after the packet itself has been refilled.
  const uint32_t into = last == -1 ? ch + s::kDescriptors
                                   : ch + s::kDescriptors + static_cast<uint32_t>(last) * p::kSize;
  guest_copy(into, pk, p::kSize);
  const uint32_t edx = c.g_edx;
  c.g_ecx = ch;
  c.g_edx = ld32(ch + s::kVoice);
  c.icall_cdecl(site(15), guest_addr::Stream_QueueTransfer, ld32(pk + p::kRingOffset),
                ld32(pk + p::kBuffer), ld32(pk + p::kBytes));
  c.g_edx = edx;
}

// A running channel's work; false when the rest (the start gate) is to be skipped.
void update_running(GuestContext& c, GuestSite site, uint32_t engine, uint32_t i, uint32_t ch) {
  namespace s = StreamChannel;
  namespace p = StreamPacket;
  namespace e = SoundVoiceEngine;
  // Both indices are taken once, before the calls below. The refill moves the channel's current
  // index on, but the distance, the hold rule and the hand-off all work from these values.
  const uint32_t cur = ld32(ch + s::kCurrentPacket);
  const uint32_t next = ld32(ch + s::kNextPacket);
  // A channel that has run out of segments is stopped here, ahead of the stop test, so a stop
  // request made by this call is handled in the same update.
  if (ld32(ch + s::kSegment) == 0) update_stop(c, site(20), i);
  bool gate_only = false;
  if (ld32(ch + s::kStopRequested) != 0) {
    // Nothing is freed or marked stopped until the packets are released, because reads may still
    // be writing into their buffers.
    if (update_release(c, site(21), ch)) {
      // Two-channel streams have their table in an allocated block; bank streams use a fixed area,
      // which must not be given to the engine's free call.
      if (ld32(ch + s::kChannelCount) == 2)
        c.vcall(site(22), engine, e::kSlotFreeBlock, ld32(ch + s::kTable));
      st32(ch + s::kState, s::kStateStopped);
      st32(ch + s::kStopRequested, 0);
      return;
    }
    // While the release is outstanding the refill and hand-off are skipped, so no new read
    // prolongs the wait; only the start gate below is still evaluated.
    gate_only = true;
  }
  if (!gate_only) {
    c.icall_cdecl(site(23), guest_addr::Stream_AssignPackets, ch);
    if (ld32(ch + s::kIsMusic) != 0) update_music(c, site, engine, i, ch);
    if (ld32(ch + s::kCrossFadeWait) != 0) {
      update_add(ch + s::kCrossFadeWait, -lds32(engine + e::kFrameTime));
      if (lds32(ch + s::kCrossFadeWait) <= 0) {
        // A held voice is set playing at once. Otherwise the gate is opened, and the start at the
        // end of this function follows when the ring is primed and the levels allow it.
        if (ld8(ch + s::kVoiceHeld) != 0) {
          c.icall_cdecl(site(24), guest_addr::SoundChannel_SetPlaying, ld32(ch + s::kVoice));
          st8(ch + s::kVoiceHeld, 0);
          st32(ch + s::kVoicePaused, 0);
        } else {
          st32(ch + s::kStartGate, 1);
        }
        st32(ch + s::kCrossFadeWait, 0);
      }
    }
    if (ld32(ch + s::kVoiceStarted) != 0 && ld32(ch + s::kVoicePaused) == 0) {
      st32(ch + s::kPlayPositionPrevious, ld32(ch + s::kPlayPosition));
      st32(ch + s::kVoicePositionPrevious, ld32(ch + s::kVoicePosition));
      c.icall_cdecl(site(25), guest_addr::SoundChannel_GetPosition, ld32(ch + s::kVoice));
      st32(ch + s::kVoicePosition, c.g_eax);
      // A position lower than the last one means the voice has gone round its ring, so the pass
      // flips between 0 and 1. With a wrap length of 0x8000, going from 0x7F00 to 0x100 on pass 0
      // gives play position 0x8100. A full round between two updates would go unnoticed.
      if (lds32(ch + s::kVoicePosition) < lds32(ch + s::kVoicePositionPrevious))
        st32(ch + s::kPassIndex, ld32(ch + s::kPassIndex) == 0 ? 1 : 0);
      st32(ch + s::kPlayPosition,
           ld32(ch + s::kPassIndex) * ld32(ch + s::kWrapLength) + ld32(ch + s::kVoicePosition));
    }
    // Counts how many packets the refill is ahead of the transfer, round the packet ring: current
    // 0 and next 2 of three packets give -2 + 3 = 1.
    int32_t d = static_cast<int32_t>(cur) - static_cast<int32_t>(next);
    if (cur < next) d += lds32(ch + s::kPacketCount);
    st32(ch + s::kDistancePrevious, ld32(ch + s::kDistance));
    st32(ch + s::kDistance, static_cast<uint32_t>(d));

    // Tested before the cue marker, so when both fire in one update the section's reset to 0 does
    // not wipe out the new cue value.
    if (ld32(ch + s::kSectionMarker + StreamMarker::kActive) != 0 &&
        ld32(ch + s::kSectionArmed) != 0 &&
        update_marker_fired(c, site(26), ch, ch + s::kSectionMarker)) {
      st32(ch + s::kCueValue, 0);
      st32(ch + s::kSectionArmed, 0);
    }
    if (ld32(ch + s::kCueMarker + StreamMarker::kActive) != 0 && ld32(ch + s::kCueArmed) != 0 &&
        update_marker_fired(c, site(27), ch, ch + s::kCueMarker))
      update_cue(engine, ch);
    // Skipped when the marker has just fired, since that disarmed the cue. Otherwise the timer
    // loses one for each update.
    if (ld32(ch + s::kCueArmed) != 0) {
      update_add(ch + s::kCueTimeout, -1);
      if (ld32(ch + s::kCueTimeout) == 0) update_cue(engine, ch);
    }
    // Returning here keeps the channel from refilling, handing over a packet or starting its voice
    // in the update in which its end was reached.
    if (ld32(ch + s::kEndMarker + StreamMarker::kActive) != 0 && ld32(ch + s::kEndArmed) != 0 &&
        update_marker_fired(c, site(28), ch, ch + s::kEndMarker)) {
      st32(ch + s::kEndStopped, 1);
      update_stop(c, site(29), i);
      return;
    }
    const int32_t count = lds32(ch + s::kPacketCount);
    // Has to come before the two loops below: with a count of 0 they would add or subtract nothing
    // and never finish.
    if (count < 1) {
      // A running channel always has packets; without any there is nothing to refill or hand
      // over this update.
      sound_engine_log(c, site(30), engine, guest_data::TextLogStreamNoPackets, i,
                       kUpdateNoPacketsLine);
      return;
    }
    // The packet before the current one, wrapped: current 0 of three packets gives 2.
    int32_t k = static_cast<int32_t>(cur) - 1;
    while (k < 0) k += count;
    while (k >= count) k -= count;
    // The refill may go on while it is level with the next packet to transfer or one ahead of it.
    // With current 3 and next 1, for instance, it holds. The value is not recomputed as the refill
    // advances.
    const bool hold = !(cur == next || next == static_cast<uint32_t>(k));
    for (uint32_t n = 0; n < static_cast<uint32_t>(count); ++n) {
      const uint32_t pk = update_packet(ch, n);
      // Abandoned packets keep their busy mark here, so this poll never makes one available for
      // hand-off.
      if (ld32(pk + p::kReadBusy) != 1 || ld32(pk + p::kAbandoned) != 0) continue;
      c.vcall(site(31), engine, e::kSlotIsReadDone, ld32(pk + p::kHandle));
      if (c.g_eax != 0) st32(pk + p::kReadBusy, 0);
    }
    update_refill(c, site, engine, ch, cur, hold);
    update_hand_off(c, site, i, ch, next);
  }
  // The transfer service sets the primed flag after the channel loop, so a voice starts no sooner
  // than the update after its first chunk was copied.
  if (ld32(ch + s::kPrimed) != 0 && ld32(ch + s::kVoiceStarted) == 0 &&
      ld32(ch + s::kStartGate) != 0 && update_levels_allow_start(engine)) {
    c.icall_cdecl(site(32), guest_addr::SoundChannel_RestartDirect, ld32(ch + s::kVoice),
                  ld32(ch + s::kGateValue));
    st32(ch + s::kVoiceStarted, 1);
    // Marks the gate as used. It stays nonzero, and the started flag is what prevents a second
    // start.
    st32(ch + s::kStartGate, kUpdateGateStarted);
  }
}

// The stop handling of a channel that is not running: its packets released, an outstanding
// header read of the start sequence ended and the request dropped; a stop that waits long is
// reported once.
void update_stop_pending(GuestContext& c, GuestSite site, uint32_t engine, uint32_t ch) {
  namespace s = StreamChannel;
  namespace e = SoundVoiceEngine;
  if (ld32(ch + s::kStopRequested) != 0 && update_release(c, site(40), ch)) {
    const uint32_t state = ld32(ch + s::kState);
    if (state != 0) {
      // States strictly between these two belong to a start in progress, when the channel still
      // has its file handle and its request is at the head of the ring.
      if (state > kUpdateStartIdle && state < s::kStateSetUp) {
        c.vcall(site(41), engine, e::kSlotIsReadDone, ld32(ch + s::kFileHandle));
        // An unfinished read is cancelled, while a finished one only leaves the file to be closed.
        if (c.g_eax == 0) {
          c.vcall(site(42), engine, e::kSlotCancelRead, ld32(ch + s::kFileHandle));
        } else {
          c.vcall(site(43), engine, e::kSlotCloseFile, ld32(ch + s::kFileHandle));
        }
        // The start may have been interrupted before the table block was allocated, so the pointer
        // is tested first.
        if (ld32(ch + s::kChannelCount) == 2 && ld32(ch + s::kTable) != 0)
          c.vcall(site(44), engine, e::kSlotFreeBlock, ld32(ch + s::kTable));
        // The ring's head is this channel's own request. Dropping it and returning to idle
        // together lets the next request start; with only one of the two the sequence would resume
        // a dead entry or skip a live one.
        st32(guest_data::StreamRequestReadIndex,
             (ld32(guest_data::StreamRequestReadIndex) + 1) % StreamRequest::kRingLength);
        st32(guest_data::StreamStartState, kUpdateStartIdle);
      }
      st32(ch + s::kState, s::kStateStopped);
    }
    // A stop that took 500 or more updates is reported when it finally completes, in addition to
    // the earlier report made while waiting.
    if (ld32(ch + s::kStopWaits) > kUpdateStopWarn - 1)
      sound_engine_log(c, site(45), engine, guest_data::TextLogStreamStopLate,
                       ld32(ch + s::kIndex), ld32(ch + s::kStopWaits));
    st32(ch + s::kStopRequested, 0);
  }
  // Still set only when the packets could not be released above. The equality test reports once,
  // on the update that finds 500 waits already counted.
  if (ld32(ch + s::kStopRequested) != 0) {
    const uint32_t waited = ld32(ch + s::kStopWaits);
    st32(ch + s::kStopWaits, waited + 1);
    if (waited == kUpdateStopWarn)
      sound_engine_log(c, site(46), engine, guest_data::TextLogStreamStopSlow,
                       ld32(ch + s::kIndex));
  }
}

}  // namespace

// One update of all seven stream channels.
GUEST_FUNCTION(0x26BCF0, Stream_Update) {
  namespace s = StreamChannel;
  namespace e = SoundVoiceEngine;
  const uint32_t engine = ld32(guest_data::SoundVoiceEngineInstance);
  c.vcall(site(1), engine, e::kSlotPreUpdate);
  c.icall_cdecl(site(2), guest_addr::Stream_Setup);
  // Runs before the channel loop, so a channel that the sequence sets running gets its first
  // refill in the same update.
  if (update_levels_allow_start(engine)) c.icall_cdecl(site(50), guest_addr::Stream_StepStart);
  c.icall_cdecl(site(51), guest_addr::Stream_ApplyMusicLevels);
  const bool debug = ld32(engine + e::kDiagStreams) != 0;
  if (debug) {
    st32(guest_data::StreamDebugCount, ld32(guest_data::StreamDebugCount) + 1);
    if (ld32(guest_data::StreamDebugCount) % kUpdateDebugPeriod == 0)
      sound_engine_log(c, site(52), engine, guest_data::TextLogStreamTable);
  }
  st32(guest_data::StreamFrameCount, ld32(guest_data::StreamFrameCount) + 1);
  // Cleared before the loop and set again by each music channel that does its work, so it never
  // carries over from an earlier update.
  st32(engine + e::kMusicPlaying, 0);
  for (uint32_t i = 0; i < s::kCount; ++i) {
    const uint32_t ch = update_channel(i);
    if (debug && ld32(guest_data::StreamDebugCount) % kUpdateDebugPeriod == 0) {
      // The logger takes its channel in ESI, which is put back afterwards for the guest caller.
      const uint32_t esi = c.g_esi;
      c.g_esi = ch;
      c.icall_cdecl(site(53), guest_addr::Stream_LogChannel);
      c.g_esi = esi;
    }
    // A channel counts as running only when its state allows it and its running flag is set.
    // During the start sequence the flag is still 0, so a stop requested then goes to the handler
    // that also ends the request.
    const uint32_t state = ld32(ch + s::kState);
    if (state == 0 || state == s::kStateQueued || state == s::kStateStopped ||
        ld32(ch + s::kRunning) == 0) {
      update_stop_pending(c, site, engine, ch);
    } else {
      update_running(c, site, engine, i, ch);
    }
    // Read afresh, so a channel stopped a moment ago is freed in the same update. One without the
    // auto-free flag stays in the stopped state.
    if (ld32(ch + s::kAutoFree) != 0 && ld32(ch + s::kState) == s::kStateStopped) {
      st32(ch + s::kState, 0);
      st32(ch + s::kRunning, 0);
    }
  }
  // Placed after the loop so that packets handed over in this update can have their first chunk
  // copied at once.
  c.icall_cdecl(site(54), guest_addr::Stream_ServiceTransfers);
  // The override is good for one update: both the start sequence and the voice gates have
  // consulted it by now.
  st32(engine + e::kStreamStartOverride, 0);
  c.vcall(site(55), engine, e::kSlotPostUpdate);
  c.ret(0);
}
