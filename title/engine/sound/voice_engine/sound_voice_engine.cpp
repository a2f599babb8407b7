// The sound voice engine object: construction of its levels, voices, cues, groups and listener,
// the voice lists, and the small record resets it uses.
#include "title/engine/sound/voice_engine/sound_voice_engine.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/engine/sound/channels/sound_channel_manager.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"

namespace {

// Puts the sound engine's single large guest-memory record into its starting state and maintains
// the links its voices are listed by. Records are reached by byte offset from an address passed in
// ECX; voices lie end to end from +2404, 896 bytes apart, so voice 1 is at +3300. Construction
// clears the voices and then chains them into the free list, and the handle lookup walks the
// active list through the same next links. The fader reset instead finds the engine through a
// global pointer, which must be set before it runs.
uint32_t engine_voice(uint32_t engine, uint32_t i) {
  return engine + SoundVoiceEngine::kVoices + i * SoundVoice::kSize;
}

}  // namespace

// The levels and faders, the 60 voices cleared and linked into the free list, the cues and
// groups cleared, the status and key tables cleared, and the listener at the title's default
// position with an identity orientation.
GUEST_FUNCTION(0x266910, SoundVoiceEngineBase_ctor) {
  namespace e = SoundVoiceEngine;
  uint32_t self = c.g_ecx;
  st32(self + e::kVtable, guest_data::SoundVoiceEngineBase_vtable);
  // Two adjacent 16-byte faders, master and music, are zeroed as 8 words. This bypasses
  // SoundFader_Reset, so their all-voices byte starts at 0, not 1.
  guest_fill32(self + e::kMasterFader, 0, 2 * SoundFader::kSize / 4);
  for (uint32_t off : {e::kFile1HasEntries, e::kImmediateMode, e::kFadeRequest, e::kFadeRequestNext,
                       e::kLastUpdateClock})
    st32(self + off, 0);
  // The count comes from the field offsets, (476 - 452) / 4 = 6 words, so a field inserted between
  // the two is cleared as well. The output mode itself is left for its own store below.
  guest_fill32(self + e::kFrameTime, 0, (e::kOutputMode - e::kFrameTime) / 4);  // +452 .. +472
  st32(self + e::kStartLoadMeter, 0);
  st32(self + e::kMusicClassLevel, 60);
  st32(self + e::kMusicWasPlaying, 0);
  st32(self + e::kMusicPlaying, 0);
  st32(self + e::kExemptStreamed, 0);
  st32(self + e::kDuckHoldMs, 1);
  st32(self + e::kDuckTarget, 100);
  st32(self + e::kDuckStart, 0);
  st32(self + e::kMasterLevel, 100);
  st32(self + e::kSecondaryLevel, 100);
  st32(self + e::kDuckOwner, 0);
  st32(self + e::kDuckOwnerFlag, 0);
  st32(self + e::kOtherClassLevel, 100);
  st32(self + e::kMasterTarget, 0);
  guest_fill32(self + e::kMasterOutput, 0,
               (e::kPendingUnloads - e::kMasterOutput) / 4);  // +568 .. +588
  st32(self + e::kOutputMode, 1);
  // Must come before the linking call below: clearing a voice also wipes its next and previous
  // links.
  for (uint32_t i = 0; i < e::kVoiceCount; ++i)
    c.call_this(site(1), SoundVoice_Clear, engine_voice(self, i));
  // Only the in-use word is reset; the other three words of each cue keep whatever the memory
  // held.
  for (uint32_t i = 0; i < e::kCueCount; ++i)
    st32(self + e::kCues + i * SoundCue::kSize + SoundCue::kInUse, 0);
  // Clears 68 / 4 = 17 of the 18 words in each group; the last one, the reload word, is not
  // written.
  for (uint32_t i = 0; i < e::kGroupCount; ++i)
    guest_fill32(self + e::kGroups + i * SoundGroup::kSize, 0, SoundGroup::kReload / 4);
  c.call_this(site(2), SoundVoiceEngine_LinkVoices, self);
  st32(self + e::kPendingUnloads, 0);
  guest_fill32(self + e::kGroupKeys, 0, e::kGroupCount);
  guest_fill32(self + e::kVoiceWords, 0, e::kVoiceCount);
  // 174 words from +1256 end exactly at +1952, the listener count, which is set next. The header's
  // named fields inside that range, such as the read shares and sample totals, are zeroed here
  // too.
  guest_fill32(self + e::kStatus, 0, e::kStatusWords);
  st32(self + e::kListenerCount, 1);
  // The float is carried as its raw 32-bit pattern, so it is copied without any floating-point
  // conversion.
  uint32_t one = ld32(guest_data::FloatOne);
  for (uint32_t r = 0; r < 3; ++r)
    for (uint32_t col = 0; col < 3; ++col)
      st32(self + e::kListenerRows + r * SoundVector3::kSize + 4 * col, r == col ? one : 0u);
  guest_fill32(self + e::kListenerPositions, 0, e::kListenerSlots * SoundVector3::kSize / 4);
  uint32_t pos = self + e::kListenerPosition;
  st32(pos + SoundVector3::kX, ld32(guest_data::ListenerDefaultX));
  st32(pos + SoundVector3::kY, ld32(guest_data::ListenerDefaultY));
  st32(pos + SoundVector3::kZ, ld32(guest_data::ListenerDefaultZ));
  guest_fill32(self + e::kListenerVelocity, 0, SoundVector3::kSize / 4);
  uint32_t d = ld32(guest_data::Float_2F0D9C);
  uint32_t y = self + e::kListenerYAxis;
  st32(y + SoundVector3::kX, 0);
  st32(y + SoundVector3::kY, d);
  st32(y + SoundVector3::kZ, 0);
  uint32_t z = self + e::kListenerZAxis;
  st32(z + SoundVector3::kX, 0);
  st32(z + SoundVector3::kY, 0);
  st32(z + SoundVector3::kZ, d);
  // Nine words, which include the diagnostic switches and the force-2D option, so these all start
  // off.
  guest_fill32(self + e::kChildStart, 0,
               (e::kLastVoicePass - e::kChildStart) / 4);  // +2104 .. +2136
  st32(self + e::kLastVoicePass, 0xFFFFFFFFu);
  st32(self + e::kVoicePassReset, 1);
  // Three words: the elapsed time, sum and count of the voice-pass timing. The fill stops before
  // the started-ID table.
  guest_fill32(self + e::kVoicePassElapsed, 0, (e::kStartedIds - e::kVoicePassElapsed) / 4);
  st32(self + e::kFile1Loaded, 0);
  st32(self + e::kLoaderHandle, 0);
  st32(self + e::kLoaderState, 0);
  st32(self + e::kFile2Header, 0);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x266C30, SoundVoiceEngineBase_dtor) {
  // Only the vtable pointer is put back to the base class's; no voice is stopped and no memory is
  // released here.
  st32(c.g_ecx + SoundVoiceEngine::kVtable, guest_data::SoundVoiceEngineBase_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x2674C0, SoundVoiceEngineBase_DeletingDtor) {
  deleting_dtor(c, site, SoundVoiceEngineBase_dtor);
}

GUEST_FUNCTION(0x2650F0, SoundVoice_Clear) {
  // All 224 words go, links included, so clearing a voice that is still on a list would cut the
  // chain at that voice.
  guest_fill32(c.g_ecx, 0, SoundVoice::kSize / 4);
  c.ret(0);
}

// Idle at level 0, applying to every voice; the fade-out enable is whether the engine's master
// fader is fading out at this moment.
GUEST_FUNCTION(0x2650C0, SoundFader_Reset) {
  uint32_t self = c.g_ecx;
  uint32_t engine = ld32(guest_data::SoundVoiceEngineInstance);
  st32(self + SoundFader::kState, 0);
  st32(self + SoundFader::kLevel, 0);
  st32(self + SoundFader::kRate, 0);
  st8(self + SoundFader::kMusicStreams, 0);
  st8(self + SoundFader::kGroup, 0);
  st8(self + SoundFader::kAllVoices, 1);
  // The state is read after the stores above. If the fader being reset is the master fader itself,
  // its state is already 0 here, so the flag comes out 0 even if it was falling a moment before.
  bool fading_out = lds32(engine + SoundVoiceEngine::kMasterFader + SoundFader::kState) ==
                    SoundFader::kStateFallingOut;
  st8(self + SoundFader::kFadeOutEnable, fading_out ? 1 : 0);
  c.ret(0);
}

// Active list empty; the free list runs through the 60 voices in order.
GUEST_FUNCTION(0x263DD0, SoundVoiceEngine_LinkVoices) {
  uint32_t self = c.g_ecx;
  uint32_t count = SoundVoiceEngine::kVoiceCount;
  // Voices are not stopped or cleared here; any that were active simply become part of the free
  // list.
  st32(self + SoundVoiceEngine::kActiveHead, 0);
  st32(self + SoundVoiceEngine::kFreeHead, engine_voice(self, 0));
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t v = engine_voice(self, i);
    // The ends of the chain are marked with 0: voice 0 has no previous, and voice 59 has no next
    // because 59 + 1 is not below 60.
    st32(v + SoundVoice::kNext, i + 1 < count ? engine_voice(self, i + 1) : 0u);
    st32(v + SoundVoice::kPrevious, i > 0 ? engine_voice(self, i - 1) : 0u);
  }
  c.ret(0);
}

// (handle): EAX = the first active nested voice whose owner handle is handle, or 0.
GUEST_FUNCTION(0x263E70, SoundVoiceEngine_FindVoiceByHandle) {
  uint32_t handle = c.arg(0);
  uint32_t found = 0;
  for (uint32_t v = ld32(c.g_ecx + SoundVoiceEngine::kActiveHead); v != 0 && found == 0;
       v = ld32(v + SoundVoice::kNext)) {
    // The parent test skips top-level voices even when their handle matches. It matters for handle
    // 0, which a cleared voice also holds.
    if (ld32(v + SoundVoice::kOwnerHandle) == handle && ld32(v + SoundVoice::kParent) != 0)
      found = v;
  }
  c.g_eax = found;
  // The callee removes its one 4-byte argument from the stack.
  c.ret(4);
}
