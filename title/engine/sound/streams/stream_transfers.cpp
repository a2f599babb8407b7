// The transfers of filled packets into the stream voices' rings: for every channel with a queued
// transfer one chunk of at most the channel's limit is copied at a time, never across the ring's
// wrap length and never over the position the voice is playing; a completed packet is handed back
// to the refill and the channel's packet and descriptor indices move on.
#include "runtime/core/guest.h"
#include "title/engine/sound/streams/stream_channel.h"
#include "title/symbols/engine_sound.h"

namespace {

constexpr uint32_t kTransferNoPosition = 0xFFFFFFFFu;  // -1: the voice is not playing yet
constexpr uint32_t kTransferPositionUnusable = 0xFFFFFFFEu;
constexpr uint32_t kTransferWrapLine = 641;

// Starts the slot's next chunk unless it would cover the voice's play position.
void transfer_start(GuestContext& c, GuestSite site, uint32_t slot, uint32_t ch) {
  namespace t = StreamTransferSlot;
  namespace s = StreamChannel;
  uint32_t pos = kTransferNoPosition;
  if (ld32(ch + s::kVoiceStarted) != 0) {
    c.icall_cdecl(site(1), guest_addr::SoundChannel_GetPosition, ld32(slot + t::kVoice));
    pos = c.g_eax;
    if (pos == kTransferPositionUnusable) return;
  } else if (ld32(ch + s::kPrimed) != 0) {
    return;
  }
  const int32_t wrap = lds32(ch + s::kWrapLength);
  // A channel without a wrap length has no ring to copy into (and the reduction below would
  // never end).
  if (wrap <= 0) return;
  const int32_t copied = lds32(slot + t::kCopied);
  int32_t n = lds32(slot + t::kBytes) - copied;
  if (n > lds32(ch + s::kMaxTransfer)) n = lds32(ch + s::kMaxTransfer);
  while (lds32(slot + t::kRingOffset) + copied >= wrap)
    st32(slot + t::kRingOffset, static_cast<uint32_t>(lds32(slot + t::kRingOffset) - wrap));
  const int32_t start = lds32(slot + t::kRingOffset) + copied;
  if (start + n > wrap) n = wrap - start;
  const int32_t play = static_cast<int32_t>(pos);
  if (pos == kTransferNoPosition || start + n < play || play < start) {
    if (n != 0)
      c.icall_cdecl(site(2), guest_addr::SoundChannel_Feed, ld32(slot + t::kVoice),
                    static_cast<uint32_t>(start), ld32(slot + t::kSource) + copied,
                    static_cast<uint32_t>(n), ld32(ch + s::kChannelCount));
    st32(slot + t::kInFlight, 1);
    st32(slot + t::kChunk, static_cast<uint32_t>(n));
  }
}

// Completes the chunk in flight: at the packet's end the packet holds data again for the refill
// and the next packet and descriptor copy are taken.
void transfer_complete(GuestContext& c, GuestSite site, uint32_t slot, uint32_t ch) {
  namespace t = StreamTransferSlot;
  namespace s = StreamChannel;
  // The completion check is the engine's one-word entry that answers 1; it removes its word.
  c.icall_std(site(3), guest_addr::SoundVoiceEngine_ReturnOne, ld32(slot + t::kVoice));
  if (c.g_eax == 0) return;
  st32(slot + t::kInFlight, 0);
  const uint32_t chunk = ld32(slot + t::kChunk);
  st32(ch + s::kTransferEnd, ld32(slot + t::kRingOffset) + ld32(slot + t::kCopied) + chunk);
  st32(ch + s::kTransferSeen2, 1);
  st32(ch + s::kTransferSeen, 1);
  st32(slot + t::kCopied, ld32(slot + t::kCopied) + chunk);
  if (ld32(slot + t::kCopied) == ld32(slot + t::kBytes)) {
    const uint32_t next = ch + s::kNextPacket;
    st32(ld32(ch + s::kPackets + 4 * ld32(next)) + StreamPacket::kHoldsData, 1);
    st32(slot + t::kState, 0);
    st32(next, ld32(next) + 1);
    const uint32_t edx = c.g_edx;
    c.g_eax = next;
    c.g_edx = ch;
    c.icall_cdecl(site(4), guest_addr::Stream_WrapPacketIndex, kTransferWrapLine);
    c.g_edx = edx;
    int32_t d = lds32(ch + s::kDescriptorIndex);
    if (d == -1) d = 0;
    st32(ch + s::kDescriptorIndex,
         static_cast<uint32_t>((d + 1) % static_cast<int32_t>(t::kDescriptorCopies)));
  }
  if (ld32(ch + s::kPrimed) == 0) st32(ch + s::kPrimed, 1);
}

}  // namespace

// Starts and completes the chunk copies of the seven transfer slots.
GUEST_FUNCTION(0x26B4E0, Stream_ServiceTransfers) {
  namespace t = StreamTransferSlot;
  for (uint32_t i = 0; i < StreamChannel::kCount; ++i) {
    const uint32_t slot = guest_data::StreamTransferSlots + i * t::kSize;
    const uint32_t ch = ld32(slot + t::kChannel);
    if (ld32(slot + t::kState) == t::kStatePending && ld32(slot + t::kInFlight) == 0)
      transfer_start(c, site, slot, ch);
    if (ld32(slot + t::kInFlight) != 0) transfer_complete(c, site, slot, ch);
  }
  c.ret(0);
}
