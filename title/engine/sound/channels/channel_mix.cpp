// A channel's mix parameters, once per mixer fill: the distance attenuation against the listener,
// the level as a gain, the direction as side and front cosines, the panner of the output mode,
// and the six clamped output gains; then the resampling step.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/case_rank.h"
#include "title/engine/sound/channels/sound_channel_manager.h"
#include "title/engine/sound/mixer/sound_mixer.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

// The 32 bytes of locals: the direction from the listener and a copy of one listener axis.
namespace ChannelMixFrame {
inline constexpr uint32_t kDirection = 0;
inline constexpr uint32_t kAxis = 16;
inline constexpr uint32_t kSize = 32;
}  // namespace ChannelMixFrame

// The output modes the mode table knows, and the panner ranks among its case bodies.
inline constexpr uint32_t kMixLastOutputMode = 5;
inline constexpr uint32_t kMixModeEntries = 6;
inline constexpr int32_t kMixPanSingle = 0;
inline constexpr int32_t kMixPanStereo = 1;
inline constexpr int32_t kMixPanSurround = 2;

// The level as an integer 0..100: truncated (NaN and out of range give 0x80000000), clamped.
int32_t mix_level_percent(double level) {
  int32_t g = sse_cvt_to_int32(level, 0, true);
  if (g < 0) g = 0;
  if (g > 100) g = 100;
  return g;
}

// z, y, x in that order of accumulation, clamped to [-1, full scale].
double mix_cosine(GuestContext& c, uint32_t axis, uint32_t dir) {
  GuestVec3 u{axis};
  GuestVec3 r{dir};
  double s = c.fprec(static_cast<double>(u.get(2)) * r.get(2));
  s = c.fprec(s + c.fprec(static_cast<double>(u.get(1)) * r.get(1)));
  s = c.fprec(s + c.fprec(static_cast<double>(u.get(0)) * r.get(0)));
  float v = static_cast<float>(s);
  if (static_cast<double>(v) < static_cast<double>(ldf32(guest_data::FloatMinusOne)))
    v = ldf32(guest_data::FloatMinusOne);
  if (static_cast<double>(v) > static_cast<double>(ldf32(guest_data::FloatOne)))
    v = ldf32(guest_data::FloatOne);
  return v;
}

}  // namespace

GUEST_FUNCTION(0x2643B0, SoundVoiceEngine_GetOutputMode) {
  c.g_eax = ld32(c.g_ecx + SoundVoiceEngine::kOutputMode);
  c.ret(0);
}

GUEST_FUNCTION(0x262EB0, SoundChannel_ComputeMix) {
  uint32_t self = c.g_ecx;
  const double one = ldf32(guest_data::FloatOne);
  double level = ldf32(self + SoundChannel::kLevel);
  {
    GuestLocal frame(c, ChannelMixFrame::kSize);
    if (ld8(self + SoundChannel::kPositional) != 0) {
      uint32_t manager = ld32(guest_data::SoundChannelManagerInstance);
      GuestVec3 listener{manager + SoundChannelManager::kListenerPosition};
      GuestVec3 pos{self + SoundChannel::kPosition};
      double dx = c.fprec(static_cast<double>(listener.get(0)) - pos.get(0));
      double dy = c.fprec(static_cast<double>(listener.get(1)) - pos.get(1));
      double dz = c.fprec(static_cast<double>(listener.get(2)) - pos.get(2));
      double s = c.fprec(c.fprec(dy * dy) + c.fprec(dz * dz));
      s = c.fprec(c.fprec(dx * dx) + s);
      c.fpush(s);
      x87_op_fsqrt(c);
      double d = static_cast<float>(c.fpop());
      double min = ldf32(self + SoundChannel::kMinDistance);
      double max = ldf32(self + SoundChannel::kMaxDistance);
      double a = 0.0;
      if (!std::isnan(d) && !(d > min)) {
        a = one;
      } else if (std::isnan(d) || d < max) {
        double span = c.fprec(max - min);
        a = span != static_cast<double>(ldf32(guest_data::FloatZero))
                ? c.fprec(c.fprec(max - d) / span)
                : span;
        a = c.fprec(a * a);
      }
      int32_t g = mix_level_percent(c.fprec(level * a));
      stf32(self + SoundChannel::kGain,
            static_cast<float>(
                c.fprec_mul(static_cast<double>(g), ldf32(guest_data::FloatHundredth))));
      // The direction, source minus listener, normalised.
      uint32_t dir = frame + ChannelMixFrame::kDirection;
      GuestVec3 r{dir};
      for (uint32_t i = 0; i < 3; ++i)
        r.set(i, static_cast<float>(c.fprec(static_cast<double>(pos.get(i)) - listener.get(i))));
      c.icall_std(site(1), guest_addr::Vector3_Normalize, dir);
      uint32_t axis = frame + ChannelMixFrame::kAxis;
      guest_copy(axis, manager + SoundChannelManager::kListenerSide, SoundVector3::kSize);
      c.icall_std(site(2), guest_addr::Vector3_Normalize, axis);
      double side = mix_cosine(c, axis, dir);
      guest_copy(axis, manager + SoundChannelManager::kListenerFront, SoundVector3::kSize);
      c.icall_std(site(3), guest_addr::Vector3_Normalize, axis);
      double front = mix_cosine(c, axis, dir);
      stf32(self + SoundChannel::kSideCosine, static_cast<float>(side));
      stf32(self + SoundChannel::kFrontCosine, static_cast<float>(front));
    } else {
      int32_t g = mix_level_percent(level);
      stf32(self + SoundChannel::kGain,
            static_cast<float>(
                c.fprec_mul(static_cast<double>(g), ldf32(guest_data::FloatHundredth))));
    }
  }
  guest_fill32(self + SoundChannel::kGains, 0, SoundChannel::kGainCount);
  double gain = ldf32(self + SoundChannel::kGain);
  if (gain != 0.0) {
    c.call_this(site(4), SoundVoiceEngine_GetOutputMode,
                ld32(guest_data::SoundVoiceEngineInstance));
    uint32_t mode = c.g_eax;
    if (mode <= kMixLastOutputMode) {
      // The table names case bodies of this routine, in the order single, stereo, surround, and
      // the body that calls no panner.
      const uint32_t table = guest_data::SoundChannel_ComputeMix_JumpTable;
      int32_t rank = routine_case_rank(table, kMixModeEntries, guest_addr::SoundChannel_ComputeMix,
                                       table, ld32(table + 4 * mode));
      if (rank == kMixPanSingle) c.icall_this(site(5), guest_addr::SoundChannel_PanSingle, self);
      if (rank == kMixPanStereo) c.icall_this(site(6), guest_addr::SoundChannel_PanStereo, self);
      if (rank == kMixPanSurround)
        c.icall_this(site(7), guest_addr::SoundChannel_PanSurround, self);
    }
    st32(self + SoundChannel::kGainSend, ld32(self + SoundChannel::kSendLevel));
    for (uint32_t i = 0; i < SoundChannel::kGainCount; ++i) {
      uint32_t at = self + SoundChannel::kGains + 4 * i;
      float v = static_cast<float>(c.fprec(static_cast<double>(ldf32(at)) * gain));
      if (static_cast<double>(v) < 0.0) v = 0.0f;
      if (static_cast<double>(v) > one) v = static_cast<float>(one);
      stf32(at, v);
    }
  }
  c.ret(0);
}

// The mix, then the resampling step from the data rate, the playback rate and the output rate.
GUEST_FUNCTION(0x2638A0, SoundChannel_Update) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), SoundChannel_ComputeMix, self);
  st32(self + SoundChannel::kStep, SoundChannelStep::of_channel(self));
  c.ret(0);
}
