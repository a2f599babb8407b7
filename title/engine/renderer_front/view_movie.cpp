// A view's full-motion movie: started by name from the title's drive and folder, advanced once a
// frame, stopped; the view's movieDone byte tells whether one still runs.
#include "runtime/core/guest.h"
#include "title/engine/core/app_stages.h"
#include "title/engine/core/memory.h"
#include "title/engine/core/ref_string.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"

namespace {

constexpr uint32_t kMoviePathSize = 512;
constexpr char kMovieDrive[] = "D:\\";

}  // namespace

// (name): the path "D:\" + the application's name + the movie folder + name + the extension is
// handed to the movie player. A path that does not fit its 512-byte buffer is refused (the next
// update then finds no movie and reports it done). Pops 4.
GUEST_UNPLACED(ArrayHost_StartMovie) {
  const uint32_t self = c.g_ecx;
  const uint32_t name = c.arg(0);
  st8(self + TextConsole::kMovieDone, 0);
  {
    // A shared copy of the application's name, a local RefString, and the path buffer.
    GuestLocal frame(c, 4 + kMoviePathSize);
    const uint32_t copy = frame + 0;
    const uint32_t path = frame + 4;
    st32(copy + RefString::kChars,
         ld32(ld32(guest_data::ApplicationObject) + Application::kName + RefString::kChars));
    c.icall_this(site(1), guest_addr::RefString_AddRef, copy);
    guest_write_string(path, kMovieDrive);
    uint32_t at = sizeof kMovieDrive - 1;
    bool fits = true;
    const uint32_t chars = ld32(copy + RefString::kChars);
    for (uint32_t part : {chars, unplaced_datum(guest_unplaced_data::MovieFolderText), name,
                          unplaced_datum(guest_unplaced_data::MovieExtText)}) {
      const uint32_t len = part == 0 ? 0 : guest_strlen(part);
      if (at + len >= kMoviePathSize) {
        fits = false;
        break;
      }
      if (len != 0) guest_copy(path + at, part, len);
      at += len;
    }
    st8(path + at, 0);
    if (fits) c.icall_cdecl(site(2), guest_addr::Movie_Open, path, 0u);
    c.icall_this(site(3), guest_addr::RefString_Release, copy);
  }
  c.ret(4);
}

// Once a frame: the view's movie is done when the player no longer plays; otherwise the frame is
// drawn.
GUEST_UNPLACED(ArrayHost_UpdateMovie) {
  const uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::Movie_IsPlaying);
  if (c.g_eax == 0) {
    st8(self + TextConsole::kMovieDone, 1);
  } else {
    c.icall_cdecl(site(2), guest_addr::Movie_Update);
  }
  c.ret(0);
}

// Stops the player; the view's movie is done.
GUEST_UNPLACED(ArrayHost_StopMovie) {
  const uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::Movie_Close);
  st8(self + TextConsole::kMovieDone, 1);
  c.ret(0);
}
