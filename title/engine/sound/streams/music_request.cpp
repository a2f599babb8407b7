// The music command: records the requested track and its fades for the engine's music switch.
#include "runtime/core/guest.h"
#include "title/engine/sound/queue/sound_commands.h"
#include "title/engine/sound/streams/stream_channel.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_sound.h"

namespace {

constexpr int32_t kMusicFadeTimeMax = 150;

// Limits a fade time to 0 through 150 before it is turned into a rate: -5 becomes 0 and 200
// becomes 150.
int32_t music_fade_time(int32_t t) {
  if (t < 0) return 0;
  return t > kMusicFadeTimeMax ? kMusicFadeTimeMax : t;
}

uint32_t music_word(uint32_t value) {
  return value != 0 ? guest_data::TextWordOn : guest_data::TextWordOff;
}

}  // namespace

// cdecl (number, w12, a, b, c, name block, d).
GUEST_FUNCTION(0x26AFE0, SoundMusic_Request) {
  namespace r = SoundMusicRequest;
  uint32_t number = c.arg(0);
  uint32_t w12 = c.arg(1);
  int32_t fade_a = music_fade_time(static_cast<int32_t>(c.arg(2)));
  int32_t fade_b = music_fade_time(static_cast<int32_t>(c.arg(3)));
  uint32_t cross = c.arg(4);
  uint32_t block = c.arg(5);
  uint32_t restart = c.arg(6);
  uint32_t engine = ld32(guest_data::SoundVoiceEngineInstance);
  uint32_t req = guest_data::SoundMusicRequest;
  bool diag = ld32(engine + SoundVoiceEngine::kDiagFadeLog) != 0;
  // Asking again for the recorded track without a restart leaves the whole request as it is, so
  // new fade times or a new name block passed with it have no effect.
  if (ld32(req + r::kTrack) == number && restart == 0) {
    if (diag) sound_engine_log(c, site(1), engine, guest_data::TextLogMusicRepeated);
  } else {
    st32(req + r::kPending, 1);
    st32(req + r::kTrack, number);
    st32(req + r::kSerial, w12);
    // Each rate comes back in EAX, so it must be stored before the next call replaces it. The
    // first time sets the partner's rate, the second the fade-in rate.
    c.icall_std(site(2), guest_addr::SoundFader_RateForTime, static_cast<uint32_t>(fade_a));
    st32(req + r::kPartnerRate, c.g_eax);
    c.icall_std(site(3), guest_addr::SoundFader_RateForTime, static_cast<uint32_t>(fade_b));
    st32(req + r::kFadeInRate, c.g_eax);
    st32(req + r::kCrossFade, cross);
    // The block is copied whole, so the request does not depend on the caller's memory afterwards.
    guest_copy(req + r::kParams, block, SoundNameBlock::kSize);
    st32(req + r::kRestart, restart);
  }
  // Logged for repeated requests too, with the limited times rather than the ones passed in.
  if (diag)
    sound_engine_log(c, site(4), engine, guest_data::TextLogMusicRequest,
                     static_cast<uint32_t>(fade_b), static_cast<uint32_t>(fade_a), music_word(cross),
                     number, w12, music_word(restart));
  c.ret(0);
}
