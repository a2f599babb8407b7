// Stand-ins for the platform movie decoder, the audio library's periodic work and the graphics
// library's resource-data setter. The title's own movie format cannot be decoded here and no host
// movie player is built in, so an open finds no player: it fails, leaving the decoder word as it
// was, and the title treats the movie as finished at once. The other entries answer as a decoder
// at its end would: a 640 x 480 movie without audio tracks, no stream, "ended" for every frame.
#include "title/platform/movie_decoder.h"
#include "runtime/core/guest.h"
#include "title/symbols/platform.h"

// (flags, path, decoder out), stdcall -> EAX status: no player, so no decoder.
GUEST_FUNCTION(0x2BED4D, Mdec_Open) {
  c.g_eax = MdecAnswer::kFailed;
  c.ret(12);
}

// (decoder), stdcall: nothing is held.
GUEST_FUNCTION(0x2BF291, Mdec_Close) {
  c.g_eax = MdecAnswer::kOk;
  c.ret(4);
}

// (decoder, descriptor), stdcall: 640 x 480, no audio track; the word at +8 is left.
GUEST_FUNCTION(0x2BF375, Mdec_GetDescriptor) {
  uint32_t desc = c.arg(1);
  st32(desc + MdecAnswer::kDescWidth, MdecAnswer::kWidth);
  st32(desc + MdecAnswer::kDescHeight, MdecAnswer::kHeight);
  st32(desc + MdecAnswer::kDescAudioTracks, MdecAnswer::kAudioTracks);
  c.g_eax = MdecAnswer::kOk;
  c.ret(8);
}

// (decoder, track, 0, 0, 0), stdcall: no stream is made.
GUEST_FUNCTION(0x2BF3E2, Mdec_EnableAudioTrack) {
  c.g_eax = MdecAnswer::kOk;
  c.ret(20);
}

// (decoder, track, stream out), stdcall: no stream (0).
GUEST_FUNCTION(0x2BF561, Mdec_GetAudioStream) {
  st32(c.arg(2), 0u);
  c.g_eax = MdecAnswer::kOk;
  c.ret(12);
}

// (decoder, surface, result out, 0), stdcall: "ended".
GUEST_FUNCTION(0x2BF580, Mdec_GetNextFrame) {
  st32(c.arg(2), MdecAnswer::kEnded);
  c.g_eax = MdecAnswer::kOk;
  c.ret(16);
}

// (), the audio library's periodic work: the host mixer services the streams itself.
GUEST_FUNCTION(0x2B5F5F, Dsound_DoWork) { c.ret(0); }

// (resource, address), stdcall: the data word takes the address's low 28 bits.
GUEST_FUNCTION(0x288E30, Gfx_SetResourceData) {
  st32(c.arg(0) + GfxResource::kData, c.arg(1) & GfxResource::kDataMask);
  c.ret(8);
}
