// The music switch, once per engine update: a pending music request keeps the music channel that
// already plays the track (unless a restart is forced), stops the other, asks for a channel when
// none was kept, and sets up the fade and cross-fade of the channel that is to play.
#include "runtime/core/guest.h"
#include "title/engine/sound/streams/stream_channel.h"
#include "title/symbols/engine_sound.h"

namespace {

uint32_t music_channel(uint32_t c) { return guest_data::StreamChannels + c * StreamChannel::kSize; }

}  // namespace

// The partner of the channel to play is the other of the music pair. Should the stream code ever
// answer a channel outside the pair, it has no partner here (the guest would reach a record
// before or after the pair).
GUEST_FUNCTION(0x2640A0, SoundVoiceEngine_SwitchMusic) {
  namespace m = SoundMusicRequest;
  namespace s = StreamChannel;
  const uint32_t request = guest_data::SoundMusicRequest;
  if (ld32(request + m::kPending) == 0) {
    c.ret(0);
    return;
  }
  uint32_t serial = ld32(request + m::kSerial);
  st32(guest_data::StreamSerial, serial);
  uint32_t restart = ld32(guest_data::SoundMusicRestart);
  st32(guest_data::StreamRestartFlag, restart);
  uint32_t id = ld32(request + m::kTrack);
  uint32_t token = (serial << s::kTokenShift) | id;
  int32_t kept = -1;
  for (uint32_t ch = 0; ch < s::kMusicPair; ++ch) {
    uint32_t rec = music_channel(ch);
    if (ld8(rec + s::kMusic) == 0) continue;
    if (ld32(rec + s::kPlayToken) != token || restart != 0)
      c.icall_cdecl(site(1), guest_addr::Stream_Stop, ld32(rec + s::kIndex));
    else
      kept = static_cast<int32_t>(ch);
  }
  uint32_t n;
  if (kept < 0) {
    c.icall_cdecl(site(2), guest_addr::Stream_Request, id, 0u, guest_data::SoundMusicRequestBlock);
    if (c.g_eax == 0xFFFFFFFFu) {
      c.ret(0);
      return;
    }
    n = c.g_eax;
  } else {
    n = static_cast<uint32_t>(kept);
  }
  uint32_t rec = music_channel(n);
  st32(rec + s::kFadeRate, ld32(request + m::kFadeInRate));
  st32(rec + s::kFadeLevel, 0);
  st32(rec + s::kPartnerRate, ld32(request + m::kPartnerRate));
  st32(rec + s::kFadeDirection, 1);
  for (uint32_t byte :
       {s::kPartnerFadeOut, s::kStartsPartner, s::kWaitsPartner, s::kReleaseAfterWait})
    st8(rec + byte, 0);
  if (kept >= 0)
    st8(rec + s::kReleaseAfterWait, 1);
  else
    st8(rec + s::kMusic, 0);
  bool cross = ld32(request + m::kCrossFade) != 0;
  uint32_t partner = n < s::kMusicPair ? music_channel(1 - n) : 0;
  if (!cross && partner != 0 && ld32(partner + s::kState) != 0) {
    st8(rec + s::kWaitsPartner, 1);
    st8(partner + s::kPartnerFadeOut, 1);
    st32(request + m::kPending, 0);
    c.ret(0);
    return;
  }
  if (cross) st8(rec + s::kStartsPartner, 1);
  st32(request + m::kPending, 0);
  st32(rec + s::kStartGate, 1);
  c.ret(0);
}
