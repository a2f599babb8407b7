// The framebuffer window: an optional host window that shows the guest's video output straight
// from guest memory. This header is the portable half: the hooks the kernel, the memory layout
// and the NV2A executor call (cheap and safe whether or not the window runs), the surface
// conversions, the video-overlay drawing, the picture's fit and the window loop's small
// decisions. The window, its thread and GDI painting are in fb_window_win32.cpp.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

struct VideoOutput;

inline constexpr uint32_t kFbWidth = 640;
inline constexpr uint32_t kFbHeight = 480;
inline constexpr uint32_t kFbPixels = kFbWidth * kFbHeight;
inline constexpr int kFbTitleChars = 47;

// --- hooks -------------------------------------------------------------------------------------

// The hooks work on the current video output and do nothing (answer 0) without one.

// Starts the window thread when RECOMP_FB_WINDOW is set and it does not run yet; non-zero while
// it runs (or was just started), 0 when the window is not wanted or its thread could not start.
int fb_window_start();
// Records the surface the window shows before the first captured flip. RECOMP_FB_VA, when set,
// replaces the address; a pitch of 0 keeps the recorded pitch.
void fb_set_address(uint32_t address, uint32_t pitch);
// Stores the vertical sample factor for 8-byte pixels (0 is stored as 1) and gives it back.
uint32_t fb_set_row_factor(uint32_t factor);
// Counts a flip and keeps the frame's draw count (both atomically).
void fb_note_flip(uint32_t draws);
// At a flip: converts the surface into the capture buffer the window is not showing and makes it
// the latest. Nothing while the window does not run, for a zero address or pitch, with
// RECOMP_FB_VA set, or when the surface does not lie wholly in guest memory that exists.
void fb_capture_surface(uint32_t address, uint32_t pitch);
// Copies the title's name (up to count characters, 47 at most, stopping at a NUL) into the window
// title and terminates it when anything was copied; gives the number of characters copied.
int fb_set_title(const char16_t* text, int count);

// --- state the window thread reads -------------------------------------------------------------

struct FbState {
  std::atomic<int> running{0};
  std::atomic<int> latest_capture{-1};
  std::atomic<uint32_t> display_address{0};
  std::atomic<uint32_t> display_pitch{0};
  std::atomic<uint32_t> row_factor{1};
  std::atomic<uint32_t> flip_count{0};
  std::atomic<uint32_t> last_draws{0};
  char16_t title[kFbTitleChars + 1] = u"Marrowkeep";
};
// The current video output's state (there must be one).
FbState& fb_state();

// The latest completed capture (kFbPixels words), or null when there is none yet.
const uint32_t* fb_latest_capture();

// RECOMP_FB_VA as the current video output read it: whether it is set, and its address.
bool fb_fixed_address(uint32_t* address);

// Host services of the hooks: the window thread's start for a video output (true when the thread
// was created; it runs the window for that output). From the Windows side; tests pass their own.
struct FbHostOps {
  bool (*start_thread)(VideoOutput* output) = nullptr;
};

// The source of the overlay registers (the standalone NV2A device's video block). Left empty in
// this system, where no such device exists: the overlay is then never composed.
inline constexpr uint32_t kFbOverlayRegsBytes = 4096;
struct FbOverlaySource {
  bool (*read)(uint8_t regs[kFbOverlayRegsBytes]) = nullptr;
  void (*buffer_done)(int buffer) = nullptr;
};

// The last overlay drawn, drawn again while no buffer is reported in use (window thread only).
struct FbOverlayCache {
  bool valid = false;
  std::vector<uint8_t> bytes;
  uint8_t regs[kFbOverlayRegsBytes] = {};
  int buffer = 0;
};

// The framebuffer window's part of the video output. The hooks (any thread) write state and the
// captures; the window thread reads them and owns the overlay cache and the window.
struct FbDevice {
  FbState state;
  FbHostOps ops;
  FbOverlaySource overlay_source;
  // The two capture buffers, allocated on first use by the flip hook, freed with the device.
  std::atomic<uint32_t*> captures[2] = {nullptr, nullptr};
  FbOverlayCache overlay;
  std::atomic<void*> window{nullptr};  // the open window (an HWND), set by the window thread
  std::atomic<int> key_traces{0};
  FbDevice() = default;
  FbDevice(const FbDevice&) = delete;
  FbDevice& operator=(const FbDevice&) = delete;
  ~FbDevice() {
    for (auto& c : captures) delete[] c.exchange(nullptr);
  }
};

// The current video output's overlay source (there must be one).
FbOverlaySource& fb_overlay_source();

// --- conversions -------------------------------------------------------------------------------

// Bytes per pixel of a surface: pitch / 640.
inline uint32_t fb_bytes_per_pixel(uint32_t pitch) { return pitch / kFbWidth; }

// Converts one 640-pixel row to 0x00RRGGBB words by its pixel size: 4 copies, 8 takes the first
// word of each pair, 2 widens R5G6B5, anything else gives black.
void fb_convert_row(uint32_t* out, const uint8_t* src, uint32_t bytes_per_pixel);

// The guest bytes the conversion of a surface reads, from its first byte: 0 for pixel sizes that
// read nothing.
uint64_t fb_surface_span(uint32_t pitch, uint32_t row_factor);

// Converts 480 rows of a host copy of a surface; rows step by pitch, times the row factor for
// 8-byte pixels.
void fb_convert_surface(uint32_t* image, const uint8_t* src, uint32_t pitch, uint32_t row_factor);

// Whether every byte of [address, address + size) lies in guest memory that exists.
bool fb_guest_range_ok(uint32_t address, uint64_t size);

// Converts the surface at a guest address into image; false (image untouched) when the surface
// does not lie wholly in guest memory that exists.
bool fb_convert_guest(uint32_t* image, uint32_t address, uint32_t pitch, uint32_t row_factor);

// --- video overlay -----------------------------------------------------------------------------

// Draws overlay buffer i (YUY2) from its register snapshot into the 640 x 480 image; false when
// the registers do not describe a drawable buffer or the bytes are too short.
bool fb_overlay_draw(const uint8_t* regs, const uint8_t* bytes, uint32_t length, uint32_t* image,
                     uint32_t width, uint32_t height, int buffer);

// Composes the output's reported overlay over the image (or the cached one when neither buffer is
// drawn).
void fb_overlay_compose(FbDevice& fb, uint32_t* image);
// Frees the overlay cache (the window thread's end).
void fb_overlay_reset(FbDevice& fb);

// --- the window loop's decisions ---------------------------------------------------------------

// Where the picture goes in a client area, keeping 4:3 (integer arithmetic).
struct FbRect {
  int x, y, width, height;
};
FbRect fb_fit(int client_width, int client_height);

// The picture scale: requested (1 to 8), made smaller while a window of 640n x 480n client area
// plus its frame does not fit the work area.
int fb_window_scale(int requested, int work_width, int work_height, int frame_width,
                    int frame_height);

// Whether this pass (counted from 1) writes the dump: every N-th pass for N >= 1, else the 600th.
bool fb_dump_due(uint64_t pass, int64_t every);

// Flips per second since the last title update (0 on the first one).
double fb_flip_rate(uint32_t flips, uint32_t flips_before, uint64_t elapsed_ms, bool first);

// Writes the image as a 24-bit bottom-up BMP, whole (bmp24_write); false (nothing written, no
// line) without an image or a known display address. A write that fails keeps the previous dump
// and says so in one line, the first time only: *failure_told, the caller's and kept across its
// dumps, records that the line was given.
bool fb_write_bmp(const FbState& state, const char* path, const uint32_t* image,
                  bool* failure_told);
