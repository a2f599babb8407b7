// The packets of the stream channels: their assignment (a music channel alone uses all four music
// packets and hands two over when its partner starts), the preparation of a packet's next read
// from the stream's segment table, the step to the next packet, the position-marker test, the
// release of a stream's packets, the queueing of a packet's copy into the voice ring, and the
// channel's diagnostic line.
#include <vector>

#include "runtime/core/guest.h"
#include "title/engine/sound/streams/stream_channel.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_sound.h"

namespace {

constexpr uint32_t kPacketNoHandle = 0xFFFFFFFFu;
constexpr uint32_t kPacketOpenPool = 1;
constexpr uint32_t kPacketMarkerNone = 0xFFFFFFFFu;
constexpr uint32_t kPacketWrapLine = 0x360;
constexpr uint32_t kPacketAdvanceLine = 0x65B;
constexpr uint32_t kPacketStateNameBytes = 50;
constexpr uint32_t kPacketClearWords = (StreamPacket::kSize - StreamPacket::kReadEnd) / 4;

uint32_t packet_engine() { return ld32(guest_data::SoundVoiceEngineInstance); }

uint32_t packet_at(uint32_t k) { return guest_data::StreamPackets + k * StreamPacket::kSize; }

uint32_t packet_slot(uint32_t ch, uint32_t k) { return ch + StreamChannel::kPackets + 4 * k; }
uint32_t packet_of(uint32_t ch, uint32_t k) { return ld32(packet_slot(ch, k)); }

uint32_t packet_current(uint32_t ch) {
  return packet_of(ch, ld32(ch + StreamChannel::kCurrentPacket));
}

// x truncated toward zero to a multiple of 64.
int32_t packet_t64(int32_t x) {
  return static_cast<int32_t>(static_cast<uint32_t>(x < 0 ? x + 63 : x) & ~63u);
}

void packet_set_marker(uint32_t m, uint32_t active, uint32_t armed, uint32_t position) {
  st32(m + StreamMarker::kActive, active);
  st32(m + StreamMarker::kArmed, armed);
  st32(m + StreamMarker::kPosition, position);
}

// Gives packet p to the channel as its k-th packet, with a handle of its own on the stream's file.
void packet_give(GuestContext& c, uint32_t ret_open, uint32_t ret_log, uint32_t ch, uint32_t p,
                 uint32_t k) {
  const uint32_t engine = packet_engine();
  guest_fill32(p + StreamPacket::kReadEnd, 0, kPacketClearWords);
  st32(packet_slot(ch, k), p);
  c.vcall(ret_open, engine, SoundVoiceEngine::kSlotOpenFile, ch + StreamChannel::kParams,
          kPacketOpenPool, kPacketNoHandle);
  st32(p + StreamPacket::kHandle, c.g_eax);
  if (c.g_eax == kPacketNoHandle)
    sound_engine_log(c, ret_log, engine, guest_data::TextLogStreamOpenFailed,
                     ld32(ch + StreamChannel::kIndex));
}

// Aborts the outstanding reads of the given packets (marking them abandoned); true when none was.
bool packet_reads_settled(GuestContext& c, GuestSite site, const std::vector<uint32_t>& packets) {
  const uint32_t engine = packet_engine();
  bool settled = true;
  for (uint32_t p : packets) {
    c.vcall(site(1), engine, SoundVoiceEngine::kSlotIsReadDone, ld32(p + StreamPacket::kHandle));
    if (c.g_eax == 0) {
      c.vcall(site(2), engine, SoundVoiceEngine::kSlotCancelRead,
              ld32(p + StreamPacket::kHandle));
      st32(p + StreamPacket::kAbandoned, 1);
      settled = false;
    }
  }
  return settled;
}

// An index wrapped through one of the two wrap routines (they take it by address).
int32_t packet_wrap(GuestContext& c, uint32_t ret, uint32_t routine, uint32_t ch, int32_t index) {
  GuestLocal slot(c, 4, 4);
  st32(slot.addr(), static_cast<uint32_t>(index));
  const uint32_t esi = c.g_esi;
  c.g_edx = ch;
  if (routine == guest_addr::Stream_WrapPacketIndex) {
    c.g_eax = slot.addr();
    c.icall_cdecl(ret, routine, kPacketWrapLine);
  } else {
    c.g_esi = slot.addr();
    c.icall_cdecl(ret, routine);
  }
  c.g_esi = esi;
  return lds32(slot.addr());
}

// The index at `at` brought into 0 .. count - 1; a count that is not above 0 is reported and the
// index left alone (wrapping by it would never end).
void packet_wrap_index(uint32_t at, int32_t count) {
  int32_t v = lds32(at);
  while (v < 0) v += count;
  while (v >= count) v -= count;
  st32(at, static_cast<uint32_t>(v));
}

}  // namespace

// EAX = the index's address, EDX = the channel, one stack word (a line number for the report):
// the index wrapped into the channel's packet count.
GUEST_FUNCTION(0x26A190, Stream_WrapPacketIndex) {
  const uint32_t at = c.g_eax;
  const uint32_t ch = c.g_edx;
  const int32_t count = lds32(ch + StreamChannel::kPacketCount);
  if (count <= 0) {
    sound_engine_log(c, site(1), packet_engine(), guest_data::TextLogStreamNoPackets,
                     ld32(ch + StreamChannel::kIndex), c.arg(0));
  } else {
    packet_wrap_index(at, count);
  }
  c.ret(0);
}

// ESI = the index's address, EDX = the channel: the same with the copy of the packet count.
GUEST_FUNCTION(0x26A1E0, Stream_WrapPacketIndexCopy) {
  const uint32_t at = c.g_esi;
  const uint32_t ch = c.g_edx;
  const int32_t count = lds32(ch + StreamChannel::kPacketCountCopy);
  if (count <= 0) {
    sound_engine_log(c, site(1), packet_engine(), guest_data::TextLogStreamNoPacketsCopy,
                     ld32(ch + StreamChannel::kIndex));
  } else {
    packet_wrap_index(at, count);
  }
  c.ret(0);
}

// cdecl (channel): EAX = 1 when the channel has its packets, 0 when it must try again later.
GUEST_FUNCTION(0x26A230, Stream_AssignPackets) {
  namespace s = StreamChannel;
  const uint32_t ch = c.arg(0);
  const uint32_t engine = packet_engine();
  auto done = [&](uint32_t result) {
    c.g_eax = result;
    c.ret(0);
  };
  auto give_list = [&](const std::vector<uint32_t>& list) {
    for (uint32_t k = 0; k < list.size(); ++k) packet_give(c, site(1), site(2), ch, list[k], k);
    st32(ch + s::kPacketCount, static_cast<uint32_t>(list.size()));
  };
  if (ld32(ch + s::kStopRequested) != 0) return done(0);
  const bool running = ld32(ch + s::kRunning) != 0;
  if (ld32(ch + s::kChannelCount) == 1) {
    if (!running) {
      const int32_t index = lds32(ch + s::kIndex) - 1;
      const uint32_t first =
          packet_at(s::kPacketsPerBankChannel * static_cast<uint32_t>(index > 0 ? index : 0));
      give_list({first, first + StreamPacket::kSize});
    }
    return done(1);
  }
  const uint32_t q = guest_data::StreamChannels + (1 - ld32(ch + s::kIndex)) * s::kSize;
  const bool partner_free = ld32(q + s::kState) == 0;
  if (running) {
    if (ld32(ch + s::kPacketCount) != s::kMusicPackets && partner_free) {
      packet_give(c, site(3), site(4), ch, packet_of(q, 0), 2);
      packet_give(c, site(5), site(6), ch, packet_of(q, 1), 3);
      st32(ch + s::kPacketCount, s::kMusicPackets);
      if (ld32(ch + s::kNextPacket) == 1) {
        const uint32_t p0 = packet_of(ch, 0);
        st32(packet_slot(ch, 0), packet_of(ch, 1));
        st32(packet_slot(ch, 1), p0);
        st32(ch + s::kCurrentPacket, 1 - ld32(ch + s::kCurrentPacket));
        st32(ch + s::kNextPacket, 0);
      }
    }
    return done(1);
  }
  if (partner_free) {
    give_list({packet_at(0), packet_at(1), packet_at(2), packet_at(3)});
    return done(1);
  }
  const uint32_t partner_count = ld32(q + s::kPacketCount);
  if (partner_count == s::kMusicPackets) {
    if (ld32(q + s::kStopRequested) != 0) return done(0);
    const int32_t keep0 = lds32(q + s::kNextPacket);
    const int32_t keep1 =
        packet_wrap(c, site(7), guest_addr::Stream_WrapPacketIndexCopy, q, keep0 + 1);
    std::vector<uint32_t> handed;
    for (int32_t k = 0; k < static_cast<int32_t>(s::kMusicPackets); ++k)
      if (k != keep0 && k != keep1) handed.push_back(packet_of(q, static_cast<uint32_t>(k)));
    if (!packet_reads_settled(c, site, handed)) return done(0);
    const uint32_t kept0 = packet_of(q, static_cast<uint32_t>(keep0));
    const uint32_t kept1 = packet_of(q, static_cast<uint32_t>(keep1));
    for (uint32_t p : handed)
      c.vcall(site(8), engine, SoundVoiceEngine::kSlotCloseFile, ld32(p + StreamPacket::kHandle));
    int32_t idx = 0;
    for (int32_t i = 1; i <= 2; ++i) {
      idx = packet_wrap(c, site(9), guest_addr::Stream_WrapPacketIndex, q,
                        lds32(q + s::kCurrentPacket) - i);
      const uint32_t p = packet_of(q, static_cast<uint32_t>(idx));
      if (ld32(p + StreamPacket::kReadBusy) == 0 && ld32(p + StreamPacket::kBusy) != 0) break;
    }
    if (idx == keep0) {
      st32(q + s::kCurrentPacket, 1);
    } else {
      st32(q + s::kCurrentPacket, 0);
      idx = keep1;
    }
    const uint32_t from = packet_of(q, static_cast<uint32_t>(idx));
    st32(q + s::kReadPosition, ld32(from + StreamPacket::kReadEnd));
    st32(q + s::kSegment, ld32(from + StreamPacket::kEndSegment));
    st32(q + s::kSection, ld32(from + StreamPacket::kEndSection));
    st32(q + s::kPacketCount, partner_count - 2);
    st32(packet_slot(q, 0), kept0);
    st32(packet_slot(q, 1), kept1);
    st32(q + s::kNextPacket, 0);
    if (handed.size() != s::kBankPackets)
      sound_engine_log(c, site(10), engine, guest_data::TextLogStreamFreePackets,
                       static_cast<uint32_t>(handed.size()));
    handed.resize(s::kBankPackets, packet_at(0));
    give_list(handed);
    return done(1);
  }
  if (partner_count == s::kBankPackets) {
    std::vector<uint32_t> list;
    for (uint32_t k = 0; k < s::kMusicPackets; ++k) {
      const uint32_t p = packet_at(k);
      if (p != packet_of(q, 0) && p != packet_of(q, 1)) list.push_back(p);
    }
    if (list.size() != s::kBankPackets)
      sound_engine_log(c, site(11), engine, guest_data::TextLogStreamFreePackets,
                       static_cast<uint32_t>(list.size()));
    list.resize(s::kBankPackets, packet_at(0));
    give_list(list);
    return done(1);
  }
  give_list({packet_at(0), packet_at(1)});
  done(1);
}

// EAX = the channel, ECX = the marker: EAX = 1 (and the marker made inactive) once the play
// position has passed it; an armed marker first has to see the position below it or a wrap.
GUEST_FUNCTION(0x26A730, StreamMarker_Test) {
  const uint32_t ch = c.g_eax;
  const uint32_t m = c.g_ecx;
  const int32_t play = lds32(ch + StreamChannel::kPlayPosition);
  bool wrapped = play < lds32(ch + StreamChannel::kPlayPositionPrevious);
  const int32_t position = lds32(m + StreamMarker::kPosition);
  if (ld32(m + StreamMarker::kArmed) != 0 && (play < position || wrapped)) {
    st32(m + StreamMarker::kArmed, 0);
    wrapped = false;
  }
  uint32_t fired = 0;
  if (ld32(m + StreamMarker::kArmed) == 0 && (position < play || wrapped)) {
    st32(m + StreamMarker::kActive, 0);
    fired = 1;
  }
  c.g_eax = fired;
  c.ret(0);
}

// ECX = the channel: the next packet becomes the current one, its data placed right after the
// old packet's in the ring, and the read position moves past the old packet.
GUEST_FUNCTION(0x26A7A0, Stream_AdvancePacket) {
  namespace s = StreamChannel;
  const uint32_t ch = c.g_ecx;
  const int32_t count = lds32(ch + s::kPacketCount);
  if (count == 0) {
    // A running channel always has packets; without any there is nothing to move to.
    sound_engine_log(c, site(1), packet_engine(), guest_data::TextLogStreamNoPackets,
                     ld32(ch + s::kIndex), kPacketAdvanceLine);
    c.ret(0);
    return;
  }
  const uint32_t old = packet_current(ch);
  st32(ch + s::kCurrentPacket,
       static_cast<uint32_t>((lds32(ch + s::kCurrentPacket) + 1) % count));
  const uint32_t next = packet_current(ch);
  uint32_t offset = ld32(old + StreamPacket::kRingOffset) + ld32(old + StreamPacket::kBytes);
  if (offset == ld32(ch + s::kRingSize)) offset = 0;
  st32(next + StreamPacket::kNextRingOffset, offset);
  st32(ch + s::kReadPosition, ld32(old + StreamPacket::kReadEnd));
  c.ret(0);
}

// EBX = the channel: EAX = 1 once its packets are released (their handles closed), 0 while reads
// were still outstanding (they are aborted and marked abandoned; call again later).
GUEST_FUNCTION(0x26A850, Stream_ReleasePackets) {
  const uint32_t ch = c.g_ebx;
  const uint32_t count = ld32(ch + StreamChannel::kPacketCount);
  uint32_t released = 1;
  if (count != 0) {
    std::vector<uint32_t> packets;
    for (uint32_t k = 0; k < count; ++k) packets.push_back(packet_of(ch, k));
    if (!packet_reads_settled(c, site, packets)) {
      released = 0;
    } else {
      for (uint32_t p : packets)
        c.vcall(site(3), packet_engine(), SoundVoiceEngine::kSlotCloseFile,
                ld32(p + StreamPacket::kHandle));
      st32(ch + StreamChannel::kPacketCount, 0);
    }
  }
  c.g_eax = released;
  c.ret(0);
}

// ESI = the channel: its diagnostic line, in four parts.
GUEST_FUNCTION(0x26A910, Stream_LogChannel) {
  namespace s = StreamChannel;
  const uint32_t ch = c.g_esi;
  const uint32_t engine = packet_engine();
  sound_engine_log(c, site(1), engine,
                   ld32(ch + s::kVoicePaused) == 0 ? guest_data::TextLogStreamFlagOff
                                                   : guest_data::TextLogStreamFlagOn);
  sound_engine_log(c, site(2), engine, guest_data::TextLogStreamIdentity, ld32(ch + s::kIndex),
                   ld32(ch + s::kPlayToken));
  sound_engine_log(c, site(3), engine,
                   ld32(ch + s::kIsMusic) == 0 ? guest_data::TextLogStreamBank
                                               : guest_data::TextLogStreamMusic);
  sound_engine_log(c, site(4), engine, guest_data::TextLogStreamState,
                   unplaced_datum(guest_unplaced_data::StreamStateNames) +
                       kPacketStateNameBytes * ld32(ch + s::kState),
                   ld32(ch + s::kReadPosition), ld32(ch + s::kStartGate), ld32(ch + s::kSegment));
  c.ret(0);
}

// ECX = the channel, (atRingStart): prepares the current packet's next read: its ring offset,
// its byte count and the markers and boundary the stream's segment table puts into its span.
GUEST_FUNCTION(0x26A9C0, Stream_PreparePacket) {
  namespace s = StreamChannel;
  namespace p = StreamPacket;
  namespace g = StreamSegment;
  const uint32_t ch = c.g_ecx;
  const uint32_t at_start = c.arg(0);
  const uint32_t pk = packet_current(ch);
  auto finish = [&] {
    st32(pk + p::kEndSegment, ld32(ch + s::kSegment));
    st32(pk + p::kEndSection, ld32(ch + s::kSection));
  };
  st32(pk + p::kBytes, 0);
  st32(pk + p::kEndOfData, 1);
  if (ld32(ch + s::kCurrentPacket) == ld32(ch + s::kNextPacket) &&
      ld32(pk + p::kHoldsData) == 0 && ld32(ch + s::kRefillPrimed) == 1) {
    c.ret(4);
    return;
  }
  st32(pk + p::kHoldsData, 0);
  st32(pk + p::kEndOfData, 0);
  st32(pk + p::kRingOffset, ld32(pk + p::kNextRingOffset));
  for (uint32_t m : {p::kEndMarker, p::kSectionMarker, p::kCueMarker})
    packet_set_marker(pk + m, 0, 0, kPacketMarkerNone);
  const int32_t ring = lds32(ch + s::kRingSize);
  int32_t size = ring;
  if (at_start == 0) {
    size -= lds32(pk + p::kRingOffset);
  } else {
    st32(pk + p::kRingOffset, 0);
  }
  if (size > ring) size = ring;
  st32(pk + p::kBoundary, 0);
  st32(pk + p::kBytes, static_cast<uint32_t>(size));
  st32(pk + p::kFromMemory, 0);
  if (ld32(ch + s::kEndOfData) != 0) {
    const int32_t limit = lds32(ch + s::kMaxTransfer);
    if (lds32(pk + p::kBytes) > limit) st32(pk + p::kBytes, static_cast<uint32_t>(limit));
    st32(pk + p::kFromMemory, 1);
    c.ret(4);
    return;
  }
  const int32_t pos = lds32(ch + s::kReadPosition);
  auto segment = [&] { return ld32(ch + s::kSegment); };
  while (lds32(segment() + g::kEnd) < pos) st32(ch + s::kSegment, segment() + g::kSize);
  while (lds32(segment() + g::kEnd) < pos + size) {
    const uint32_t seg = segment();
    const uint32_t type = ld32(seg + g::kType);
    const int32_t span = packet_t64(lds32(seg + g::kEnd) - pos);
    if (type != g::kTypeJumpUnmarked && ld32(ch + s::kSectionRequest) != 0 &&
        ld32(ch + s::kSectionMarker + StreamMarker::kActive) == 0) {
      packet_set_marker(pk + p::kSectionMarker, 1, 1,
                        ld32(pk + p::kRingOffset) + ld32(pk + p::kBytes));
      st32(ch + s::kSectionRequest, 0);
      if (ld32(ch + s::kSectionRequestNext) != 0) {
        st32(ch + s::kSectionRequest, ld32(ch + s::kSectionRequestNext));
        st32(ch + s::kSectionRequestNext, 0);
      }
    }
    if (type == g::kTypeEndMarked || type == g::kTypeEnd) {
      st32(pk + p::kBytes, static_cast<uint32_t>(span));
      if (type == g::kTypeEndMarked) st32(ch + s::kEndSegmentType5, 1);
      packet_set_marker(pk + p::kEndMarker, 1, 1,
                        ld32(pk + p::kRingOffset) + ld32(pk + p::kBytes));
      st32(ch + s::kEndOfData, 1);
      finish();
      c.ret(4);
      return;
    }
    if (type != g::kTypeJumpUnmarked) {
      st32(pk + p::kBoundary, 1);
      st32(pk + p::kBoundaryOffset, static_cast<uint32_t>(span));
    }
    if (type == g::kTypeJump || type == g::kTypeJumpUnmarked) {
      st32(pk + p::kBytes, static_cast<uint32_t>(span));
      st32(pk + p::kReadEnd, static_cast<uint32_t>(packet_t64(lds32(seg + g::kJumpTarget))));
      const uint32_t target = ld32(ch + s::kSegmentBase) + g::kSize * ld32(seg + g::kJumpSegment);
      st32(ch + s::kSegment, target);
      st32(ch + s::kSection, ld32(ch + s::kSectionBase) +
                                 g::kSectionSize * ld32(target + g::kSectionIndex));
      finish();
      c.ret(4);
      return;
    }
    st32(ch + s::kSegment, seg + g::kSize);
  }
  finish();
  st32(pk + p::kReadEnd, static_cast<uint32_t>(pos + lds32(pk + p::kBytes)));
  c.ret(4);
}

// ECX = the channel, EDX = its SoundChannel, three stack words (ring offset, source, bytes) the
// caller removes: the channel's transfer slot is filled and marked pending.
GUEST_FUNCTION(0x26AD60, Stream_QueueTransfer) {
  namespace t = StreamTransferSlot;
  const uint32_t ch = c.g_ecx;
  const uint32_t slot = guest_data::StreamTransferSlots + t::kSize * ld32(ch + StreamChannel::kIndex);
  st32(slot + t::kVoice, c.g_edx);
  st32(slot + t::kRingOffset, c.arg(0));
  st32(slot + t::kSource, c.arg(1));
  st32(slot + t::kBytes, c.arg(2));
  st32(slot + t::kCopied, 0);
  st32(slot + t::kWord20, 0);
  st32(slot + t::kState, t::kStatePending);
  st32(slot + t::kChannel, ch);
  st32(slot + t::kInFlight, 0);
  c.ret(0);
}
