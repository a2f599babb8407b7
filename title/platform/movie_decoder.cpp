// Stand-ins for the platform movie decoder, the audio library's periodic work and the graphics
// library's resource-data setter. The title's own movie format is not decoded here: the runtime's
// host movie player plays the ".wmv" copy of a movie in a window of its own. An open replaces the
// path's extension by ".wmv" and opens that file through the kernel's NtCreateFile (through the
// title's import slot), which starts the player; the kernel's file handle is the decoder. The open
// fails, leaving the decoder word as it was, when the file does not open or no player started for
// it. The decoder then reports one first frame (the title's open waits for one), no new frame
// while the player plays and "ended" once it has stopped, so the title shows its movie screen for
// as long as the movie plays. The movie is described as 640 x 480 without audio tracks (the player
// plays the sound itself).
#include "title/platform/movie_decoder.h"

#include <cstdio>
#include <string>

#include "runtime/core/guest.h"
#include "runtime/core/kernel_imports.h"
#include "runtime/core/movie_feed.h"
#include "title/platform/xapi_save.h"
#include "title/symbols/platform.h"

namespace {

// The open decoder: the kernel's handle of the ".wmv" copy, and whether its first frame was given.
// The player plays one movie at a time, so one decoder is open at a time.
struct MdecState {
  uint32_t handle = 0;
  bool first_frame_given = false;
};
MdecState g_mdec;

// Calls kernel export `ordinal` (stdcall) through its import slot; an export the title does not
// import answers "not implemented" without a call.
template <class... A>
uint32_t mdec_kernel(GuestContext& c, uint32_t ret, uint32_t ordinal, A... args) {
  const uint32_t slot = kernel_import_slot(ordinal);
  if (slot == 0) {
    std::fprintf(stderr, "  [MDEC] kernel export %u is not imported by the title\n", ordinal);
    std::fflush(stderr);
    return NtStatus::kNotImplemented;
  }
  c.icall_std(ret, ld32(slot), static_cast<uint32_t>(args)...);
  return c.g_eax;
}

// The ".wmv" copy's path of the title's movie path, or "" when it is empty or too long.
std::string mdec_host_path(uint32_t path) {
  if (path == 0) return {};
  // Read one character past the longest path taken: a longer one is refused whole, never cut.
  const std::string text = guest_string(path, MdecAnswer::kPathMax + 1);
  if (text.size() > MdecAnswer::kPathMax) return {};
  std::string base = text;
  const size_t dot = text.rfind('.');
  const size_t separator = text.find_last_of("\\/:");
  if (dot != std::string::npos && (separator == std::string::npos || dot > separator))
    base = text.substr(0, dot);
  if (base.empty() || (separator != std::string::npos && separator + 1 == base.size())) return {};
  std::string out = base + MdecAnswer::kHostExtension;
  if (out.size() > MdecAnswer::kPathMax) return {};
  return out;
}

// Opens the copy for reading through NtCreateFile; the handle, or 0.
uint32_t mdec_open_copy(GuestContext& c, GuestSite site, const std::string& path) {
  const uint32_t length = static_cast<uint32_t>(path.size());
  GuestLocal local(c, ObjectAttributes::kSize + ObjectString::kSize + XapiHandleOut::kSize +
                          length + 1);
  const uint32_t attributes = local.addr();
  const uint32_t name = attributes + ObjectAttributes::kSize;
  const uint32_t out = name + ObjectString::kSize;
  const uint32_t text = out + XapiHandleOut::kSize;
  guest_write_string(text, path);
  st16(name + ObjectString::kLength, static_cast<uint16_t>(length));
  st16(name + ObjectString::kMaxLength, static_cast<uint16_t>(length + 1));
  st32(name + ObjectString::kBuffer, text);
  st32(attributes + ObjectAttributes::kRootDirectory, 0);
  st32(attributes + ObjectAttributes::kObjectName, name);
  st32(attributes + ObjectAttributes::kAttributes, ObjectAttributes::kCaseInsensitive);
  st32(out + XapiHandleOut::kHandle, 0);
  const uint32_t status = mdec_kernel(
      c, site(1), XapiKernel::kNtCreateFile, out + XapiHandleOut::kHandle,
      XapiFile::kGenericRead | NtFile::kSynchronize, attributes, out + XapiHandleOut::kStatusBlock,
      0u, XapiFile::kAttributeNormal, NtFile::kShareReadWrite, NtFile::kOpen,
      NtFile::kSynchronousIo | NtFile::kNonDirectoryFile);
  const uint32_t handle = ld32(out + XapiHandleOut::kHandle);
  if (NtStatus::is_error(status) || status == NtStatus::kPending || handle == 0 ||
      handle == XapiFile::kInvalidHandle)
    return 0;
  return handle;
}

}  // namespace

// (flags, path, decoder out), stdcall -> EAX status: the decoder (the copy's kernel handle) once
// the copy opened and the host player started for it; a failure status and the word unchanged
// otherwise.
GUEST_FUNCTION(0x2BED4D, Mdec_Open) {
  const uint32_t out = c.arg(2);
  uint32_t status = MdecAnswer::kFailed;
  const std::string path = mdec_host_path(c.arg(1));
  if (!path.empty() && out != 0) {
    const uint32_t started = movie_feed_started();
    const uint32_t handle = mdec_open_copy(c, site, path);
    if (handle != 0 && movie_feed_started() != started && movie_feed_playing()) {
      g_mdec.handle = handle;
      g_mdec.first_frame_given = false;
      st32(out, handle);
      status = MdecAnswer::kOk;
    } else if (handle != 0) {
      std::fprintf(stderr, "  [MDEC] no movie player started for %s\n", path.c_str());
      std::fflush(stderr);
      mdec_kernel(c, site(2), XapiKernel::kNtClose, handle);
    }
  }
  c.g_eax = status;  // set last: the kernel calls leave their own status in EAX
  c.ret(12);
}

// (decoder), stdcall: the copy's file closed. The player plays on to its end on its own.
GUEST_FUNCTION(0x2BF291, Mdec_Close) {
  const uint32_t decoder = c.arg(0);
  if (decoder != 0 && decoder == g_mdec.handle) {
    g_mdec = MdecState{};
    mdec_kernel(c, site(1), XapiKernel::kNtClose, decoder);
  }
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

// (decoder, surface, result out, 0), stdcall: "ended" once the player has stopped (or for a
// decoder that is not open); while it plays, one first frame, then "no new frame".
GUEST_FUNCTION(0x2BF580, Mdec_GetNextFrame) {
  const uint32_t decoder = c.arg(0);
  uint32_t result = MdecAnswer::kEnded;
  if (decoder != 0 && decoder == g_mdec.handle && movie_feed_playing()) {
    result = g_mdec.first_frame_given ? MdecAnswer::kNoFrame : MdecAnswer::kNewFrame;
    g_mdec.first_frame_given = true;
  }
  st32(c.arg(2), result);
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
