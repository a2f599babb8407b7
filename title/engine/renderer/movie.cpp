// The movie player over the platform movie decoder: two packed-YUV frame textures in title-heap
// memory, decoded into alternately and drawn every game frame into the console's rectangle.
#include "title/engine/renderer/movie.h"
#include "runtime/core/dispatch.h"
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/renderer/screen_pass.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/platform.h"

namespace {

uint32_t state(uint32_t field) { return guest_data::MoviePlayerState + field; }
uint32_t second_heap() { return ld32(guest_data::HeapTableSlot1); }

}  // namespace

// () -> EAX: 1 while a movie is open and playing.
GUEST_FUNCTION(0x232240, Movie_IsPlaying) {
  c.g_eax =
      (ld32(state(MoviePlayer::kDecoder)) != 0 && ld8(state(MoviePlayer::kPlaying)) != 0) ? 1u : 0u;
  c.ret(0);
}

// (x, y, width, height), cdecl: the shown frame stretched over the rectangle.
GUEST_FUNCTION(0x232260, Movie_DrawFrame) {
  uint32_t shown = ld32(state(MoviePlayer::kDisplayIndex));
  c.icall_cdecl(site(1), guest_addr::RenderSubmit,
                ld32(state(MoviePlayer::kFrameTextures) + 4 * shown), c.arg_f32(0), c.arg_f32(1),
                c.arg_f32(2), c.arg_f32(3), MoviePlayer::kDrawFlags, 0.0f,
                ld32(state(MoviePlayer::kWidth)), ld32(state(MoviePlayer::kHeight)), 0.0f, 0.0f,
                ScreenCapture::kGrey);
  c.ret(0);
}

// (buffer), cdecl -> EAX: a texture header over the buffer's 128-byte aligned texels, 0 when the
// heap has no room for the header.
GUEST_FUNCTION(0x2322C0, Movie_CreateFrameTexture) {
  uint32_t buffer = c.arg(0);
  c.icall_this(site(1), guest_addr::Heap_Alloc, second_heap(), MoviePlayer::kHeaderSize, 0u);
  uint32_t header = c.g_eax;
  if (header == 0) {
    c.ret(0);
    return;
  }
  uint32_t width = ld32(state(MoviePlayer::kWidth));
  c.icall_std(site(2), guest_addr::Xgx_SetTextureHeader, width, ld32(state(MoviePlayer::kHeight)),
              1u, 0u, MoviePlayer::kFormatYuy2, 0u, header, 0u, width * 2);
  c.icall_std(site(3), guest_addr::Gfx_SetResourceData, header,
              (buffer + MoviePlayer::kBufferAlignMask) & ~MoviePlayer::kBufferAlignMask);
  c.g_eax = header;
  c.ret(0);
}

// (), cdecl: everything of the open movie released and freed, the state zeroed, and the sound
// system told the movie is over. Safe with nothing open. Without a sound queue the command is not
// posted.
GUEST_FUNCTION(0x232310, Movie_Close) {
  uint32_t stream = ld32(state(MoviePlayer::kAudioStream));
  if (stream != 0) c.icall_std(site(1), ld32(ld32(stream) + MoviePlayer::kStreamRelease), stream);
  uint32_t decoder = ld32(state(MoviePlayer::kDecoder));
  if (decoder != 0) c.icall_std(site(2), guest_addr::Mdec_Close, decoder);
  for (uint32_t i = 0; i < 2; ++i) {
    uint32_t surface = ld32(state(MoviePlayer::kFrameSurfaces) + 4 * i);
    if (surface != 0) c.icall_std(site(3), guest_addr::Gfx_Release, surface);
    uint32_t texture = ld32(state(MoviePlayer::kFrameTextures) + 4 * i);
    if (texture != 0 &&
        ld32(ld32(guest_data::RendererObject) + MoviePlayer::kRendererReleases) != 0) {
      if (ld32(guest_data::RenderStateShadow) != 0) {
        st32(guest_data::RenderStateShadow, 0u);
        c.icall_std(site(4), guest_addr::Gfx_SetTexture, 0u, 0u);
      }
      c.icall_std(site(5), guest_addr::Gfx_BlockUntilNotBusy, texture);
      c.icall_this(site(6), guest_addr::Heap_FreeUser, second_heap(), texture);
    }
    uint32_t buffer = ld32(state(MoviePlayer::kFrameBuffers) + 4 * i);
    if (buffer != 0) c.icall_this(site(7), guest_addr::Heap_FreeUser, second_heap(), buffer);
  }
  guest_fill32(guest_data::MoviePlayerState, 0u, MoviePlayer::kWords);
  uint32_t queue = ld32(guest_data::SoundQueueObject);
  if (queue != 0) c.icall_this(site(8), guest_addr::SoundQueue_PostCmd22, queue);
  c.ret(0);
}

// Movie_Open's end after the first frame: entered with its locals released (ESP at its return
// address). The cache write-back is not carried out: it is reported as an untranslated
// instruction and the state stays as it is. EAX = 1.
GUEST_FUNCTION(0x23256C, Movie_OpenWriteBack) {
  unimpl_trap("wbinvd", guest_addr::Movie_OpenWriteBack);
  c.g_eax = 1;
  c.ret(0);
}

// (path, audio track), cdecl, no result: EAX = 1 once the first frame is in texture 0 (the
// write-back entry's answer), while a failure leaves nothing open and returns with EAX as
// Movie_Close leaves it. Without a sound queue the command is not posted.
GUEST_FUNCTION(0x2323C0, Movie_Open) {
  uint32_t path = c.arg(0);
  int32_t track = static_cast<int32_t>(c.arg(1));
  c.call_cdecl(site(1), Movie_Close);
  uint32_t queue = ld32(guest_data::SoundQueueObject);
  if (queue != 0) c.icall_this(site(2), guest_addr::SoundQueue_PostCmd23, queue);
  bool opened = false;
  {
    GuestLocal result(c, 4);
    GuestLocal descriptor(c, MovieDescriptor::kSize);
    guest_fill32(descriptor.addr(), 0u, MovieDescriptor::kSize / 4);
    c.icall_std(site(3), guest_addr::Mdec_Open, MoviePlayer::kOpenFlags, path,
                state(MoviePlayer::kDecoder));
    uint32_t decoder = ld32(state(MoviePlayer::kDecoder));
    bool ok = decoder != 0;
    if (ok) {
      c.icall_std(site(4), guest_addr::Mdec_GetDescriptor, decoder, descriptor.addr());
      int32_t width = lds32(descriptor + MovieDescriptor::kWidth);
      int32_t height = lds32(descriptor + MovieDescriptor::kHeight);
      st32(state(MoviePlayer::kWidth), static_cast<uint32_t>(width));
      st32(state(MoviePlayer::kHeight), static_cast<uint32_t>(height));
      ok = width >= MoviePlayer::kMinSize && width <= MoviePlayer::kMaxSize &&
           height >= MoviePlayer::kMinSize && height <= MoviePlayer::kMaxSize;
      for (uint32_t i = 0; ok && i < 2; ++i) {
        uint32_t size = static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 4 +
                        MoviePlayer::kBufferSlack;
        c.icall_this(site(5), guest_addr::Heap_Alloc, second_heap(), size, 0u);
        uint32_t buffer = c.g_eax;
        st32(state(MoviePlayer::kFrameBuffers) + 4 * i, buffer);
        c.call_cdecl(site(6), Movie_CreateFrameTexture, buffer);
        uint32_t texture = c.g_eax;
        st32(state(MoviePlayer::kFrameTextures) + 4 * i, texture);
        uint32_t surface = 0;
        if (texture != 0) {
          c.icall_std(site(7), guest_addr::Gfx_GetSurfaceLevel, texture, 0u);
          surface = c.g_eax;
        }
        st32(state(MoviePlayer::kFrameSurfaces) + 4 * i, surface);
        ok = buffer != 0 && texture != 0 && surface != 0;
      }
    }
    if (ok) {
      int32_t tracks = lds32(descriptor + MovieDescriptor::kAudioTracks);
      if (tracks != 0) {
        uint32_t t = track < tracks ? static_cast<uint32_t>(track) : 0u;
        c.icall_std(site(8), guest_addr::Mdec_EnableAudioTrack, decoder, t, 0u, 0u, 0u);
        c.icall_std(site(9), guest_addr::Mdec_GetAudioStream, decoder, t,
                    state(MoviePlayer::kAudioStream));
        c.icall_cdecl(site(10), guest_addr::SoundMovieAudio_Route,
                      ld32(state(MoviePlayer::kAudioStream)));
      }
      c.icall_cdecl(site(11), guest_addr::SoundMovieAudio_SetVolume,
                    ld32(state(MoviePlayer::kAudioStream)), ld32(guest_data::MovieVolume));
      st8(state(MoviePlayer::kPlaying), 1);
      st32(state(MoviePlayer::kDecodeIndex), 1u);
      st32(state(MoviePlayer::kDisplayIndex), 0u);
      st8(state(MoviePlayer::kSkipNextDecode), 1);
      for (;;) {
        c.icall_std(site(12), guest_addr::Mdec_GetNextFrame, decoder,
                    ld32(state(MoviePlayer::kFrameSurfaces)), result.addr(), 0u);
        uint32_t r = ld32(result.addr());
        if (r == MovieDecode::kEnded || r == MovieDecode::kFailed) break;
        if (r == MovieDecode::kNewFrame) {
          opened = true;
          break;
        }
      }
    }
  }
  if (!opened) {
    c.call_cdecl(site(13), Movie_Close);
    c.ret(0);
    return;
  }
  Movie_OpenWriteBack();
}

namespace {

// The rest of a step once the decode result is known: the audio serviced, the shown frame drawn,
// then the textures swapped on a new frame, or the movie closed at its end. The rectangle is the
// step's arguments.
void finish_step(GuestContext& c, GuestSite site, uint32_t r) {
  c.icall(site(2), guest_addr::Dsound_DoWork);
  c.call_cdecl(site(3), Movie_DrawFrame, c.arg_f32(0), c.arg_f32(1), c.arg_f32(2), c.arg_f32(3));
  if (r == MovieDecode::kNewFrame) {
    uint32_t decode = ld32(state(MoviePlayer::kDecodeIndex));
    st32(state(MoviePlayer::kDisplayIndex), decode);
    st32(state(MoviePlayer::kDecodeIndex), (decode + 1) % 2);
    st32(state(MoviePlayer::kFramesDecoded), ld32(state(MoviePlayer::kFramesDecoded)) + 1);
    st8(state(MoviePlayer::kPlaying), 1);
  } else if (r == MovieDecode::kEnded || r == MovieDecode::kFailed) {
    st8(state(MoviePlayer::kPlaying), 0);
    c.call_cdecl(site(4), Movie_Close);
  } else {
    st8(state(MoviePlayer::kPlaying), 1);
  }
  c.ret(0);
}

}  // namespace

// The step's continuation after a new frame was decoded: entered with the step's locals released
// (ESP at its return address, the rectangle above it). The cache write-back is reported as an
// untranslated instruction; then the next step is told to skip its decode and the step finishes.
GUEST_FUNCTION(0x2325C2, Movie_StepWriteBack) {
  unimpl_trap("wbinvd", guest_addr::Movie_StepWriteBack);
  st8(state(MoviePlayer::kSkipNextDecode), 1);
  finish_step(c, site, MovieDecode::kNewFrame);
}

// (x, y, width, height), cdecl: one step: a frame decoded into the hidden texture unless the last
// step brought one, the audio serviced, the shown frame drawn, then the textures swapped on a new
// frame, or the movie closed at its end.
GUEST_FUNCTION(0x232580, Movie_DecodeAndDraw) {
  uint32_t decoder = ld32(state(MoviePlayer::kDecoder));
  if (decoder == 0) {
    c.ret(0);
    return;
  }
  uint32_t r = MovieDecode::kNone;
  if (ld8(state(MoviePlayer::kSkipNextDecode)) != 0) {
    st8(state(MoviePlayer::kSkipNextDecode), 0);
  } else {
    {
      GuestLocal result(c, 4);
      st32(result.addr(), MovieDecode::kNone);
      uint32_t target =
          ld32(state(MoviePlayer::kFrameSurfaces) + 4 * ld32(state(MoviePlayer::kDecodeIndex)));
      c.icall_std(site(1), guest_addr::Mdec_GetNextFrame, decoder, target, result.addr(), 0u);
      r = ld32(result.addr());
    }
    if (r == MovieDecode::kNewFrame) {
      Movie_StepWriteBack();
      return;
    }
    st8(state(MoviePlayer::kSkipNextDecode), 0);
    st32(state(MoviePlayer::kMissedPolls), ld32(state(MoviePlayer::kMissedPolls)) + 1);
  }
  finish_step(c, site, r);
}

// (), cdecl: one step into the console's pixel rectangle; nothing without a console.
GUEST_FUNCTION(0x232660, Movie_Update) {
  uint32_t console = ld32(guest_data::CurrentConsole);
  if (console == 0) {
    c.ret(0);
    return;
  }
  uint32_t rect = console + MovieConsole::kRect;
  c.call_cdecl(site(1), Movie_DecodeAndDraw, static_cast<float>(lds32(rect + ViewRect::kX)),
               static_cast<float>(lds32(rect + ViewRect::kY)),
               static_cast<float>(lds32(rect + ViewRect::kWidth)),
               static_cast<float>(lds32(rect + ViewRect::kHeight)));
  c.ret(0);
}
