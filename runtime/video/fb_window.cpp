/*
 * Takes the guest's framebuffer from the hooks to a host picture and supplies the arithmetic the
 * window loop needs. At a flip, fb_capture_surface checks the guest range, converts the rows into
 * one of two buffers and then publishes that buffer's index, which fb_latest_capture follows. The
 * hooks share the atomics of the current output's FbState, and most of them simply return when
 * there is no output. The overlay part works on a register snapshot and keeps a copy of the last
 * picture drawn, so it can repeat it without reading the guest again. The remaining functions
 * compute fit, scale, dump timing and flip rate from their arguments alone, and write the dump.
 */
#include "runtime/video/fb_window.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "runtime/core/memory_layout.h"
#include "runtime/video/video_bmp.h"
#include "runtime/video/video_output.h"
#include "runtime/video/yuv601.h"

namespace {

// Copies the word instead of casting the pointer, so the snapshot needs no particular alignment.
uint32_t reg32(const uint8_t* regs, uint32_t offset) {
  uint32_t v;
  std::memcpy(&v, regs + offset, 4);
  return v;
}

FbDevice* current_fb() {
  VideoOutput* o = video_output_current();
  return o != nullptr ? &o->fb : nullptr;
}

}  // namespace

// Unlike the hooks, these two dereference the current output unchecked, so one must exist.
FbState& fb_state() { return video_output_current()->fb.state; }
FbOverlaySource& fb_overlay_source() { return video_output_current()->fb.overlay_source; }

// A null address asks only whether the override is set; otherwise *address becomes 0 when it is
// not.
bool fb_fixed_address(uint32_t* address) {
  const VideoOutput* o = video_output_current();
  const bool set = o != nullptr && o->config.fixed_set;
  if (address != nullptr) *address = set ? o->config.fixed_address : 0;
  return set;
}

int fb_window_start() {
  VideoOutput* o = video_output_current();
  if (o == nullptr || !o->config.window) return 0;
  FbDevice& fb = o->fb;
  int idle = 0;
  // The exchange from 0 to 1 lets a single caller start the thread; others see 1 and return. The
  // flag goes back to 0 if the start fails, so a later call can try again.
  if (!fb.state.running.compare_exchange_strong(idle, 1)) return 1;
  if (fb.ops.start_thread == nullptr || !fb.ops.start_thread(o)) {
    fb.state.running.store(0);
    return 0;
  }
  return 1;
}

void fb_set_address(uint32_t address, uint32_t pitch) {
  FbDevice* fb = current_fb();
  if (fb == nullptr) return;
  uint32_t fixed = 0;
  fb->state.display_address.store(fb_fixed_address(&fixed) ? fixed : address);
  if (pitch != 0) fb->state.display_pitch.store(pitch);
}

uint32_t fb_set_row_factor(uint32_t factor) {
  // The factor multiplies the pitch in the row step, so a 0 would make every row repeat the first
  // one.
  const uint32_t stored = factor == 0 ? 1 : factor;
  if (FbDevice* fb = current_fb()) fb->state.row_factor.store(stored);
  return stored;
}

void fb_note_flip(uint32_t draws) {
  FbDevice* fb = current_fb();
  if (fb == nullptr) return;
  fb->state.flip_count.fetch_add(1);
  fb->state.last_draws.exchange(draws);
}

void fb_capture_surface(uint32_t address, uint32_t pitch) {
  FbDevice* fb = current_fb();
  if (fb == nullptr || fb->state.running.load() == 0 || address == 0 || pitch == 0 ||
      fb_fixed_address(nullptr)) {
    return;
  }
  // The index starts at -1, which selects buffer 0; after that the target alternates 1, 0, 1.
  const int target = fb->state.latest_capture.load() == 0 ? 1 : 0;
  uint32_t* buffer = fb->captures[target].load();
  if (buffer == nullptr) {
    buffer = new (std::nothrow) uint32_t[kFbPixels];
    if (buffer == nullptr) return;
    fb->captures[target].store(buffer);
  }
  if (!fb_convert_guest(buffer, address, pitch, fb->state.row_factor.load())) return;
  // Published last: a reader that sees the new index finds a stored buffer with a complete
  // picture, and a refused surface leaves the previous capture current.
  fb->state.latest_capture.store(target);
}

const uint32_t* fb_latest_capture() {
  const FbDevice* fb = current_fb();
  if (fb == nullptr) return nullptr;
  const int latest = fb->state.latest_capture.load();
  return latest < 0 ? nullptr : fb->captures[latest].load();
}

int fb_set_title(const char16_t* text, int count) {
  FbDevice* fb = current_fb();
  if (text == nullptr || fb == nullptr) return 0;
  int n = 0;
  while (n < count && n < kFbTitleChars && text[n] != 0) {
    fb->state.title[n] = text[n];
    ++n;
  }
  // n is at most 47 and the array holds 48 characters, so the terminator fits. With nothing copied
  // the old title stays.
  if (n > 0) fb->state.title[n] = 0;
  return n;
}

// --- conversions -------------------------------------------------------------------------------

void fb_convert_row(uint32_t* out, const uint8_t* src, uint32_t bytes_per_pixel) {
  switch (bytes_per_pixel) {
    case 4:
      std::memcpy(out, src, kFbWidth * 4);
      break;
    case 8:
      for (uint32_t x = 0; x < kFbWidth; ++x) std::memcpy(&out[x], src + 8 * x, 4);
      break;
    case 2:
      for (uint32_t x = 0; x < kFbWidth; ++x) {
        const uint32_t v = src[2 * x] | (uint32_t{src[2 * x + 1]} << 8);
        // Scales each field to the full 0 to 255 range: 0x8410 has fields 16, 32 and 16, which
        // become 131, 129 and 131, giving 0x00838183.
        const uint32_t r = (v >> 11) * 255 / 31;
        const uint32_t g = ((v >> 5) & 63) * 255 / 63;
        const uint32_t b = (v & 31) * 255 / 31;
        out[x] = (r << 16) | (g << 8) | b;
      }
      break;
    default:
      // The source is not read here, which is why fb_convert_surface may be given a null one for
      // these pixel sizes.
      std::memset(out, 0, kFbWidth * 4);
      break;
  }
}

uint64_t fb_surface_span(uint32_t pitch, uint32_t row_factor) {
  const uint32_t bpp = fb_bytes_per_pixel(pitch);
  if (bpp != 2 && bpp != 4 && bpp != 8) return 0;
  const uint64_t step = uint64_t{pitch} * (bpp == 8 ? row_factor : 1);
  // The last row counts only its 640 pixels, not the padding after them: pitch 2600 gives 2600 *
  // 479 + 2560 = 1247960 bytes.
  return step * (kFbHeight - 1) + uint64_t{kFbWidth} * bpp;
}

void fb_convert_surface(uint32_t* image, const uint8_t* src, uint32_t pitch, uint32_t row_factor) {
  const uint32_t bpp = fb_bytes_per_pixel(pitch);
  const uint64_t step = uint64_t{pitch} * (bpp == 8 ? row_factor : 1);
  for (uint32_t row = 0; row < kFbHeight; ++row) {
    fb_convert_row(image + size_t{row} * kFbWidth, src == nullptr ? nullptr : src + step * row, bpp);
  }
}

bool fb_guest_range_ok(uint32_t address, uint64_t size) {
  if (size == 0) return true;
  const uint64_t end = uint64_t{address} + size;
  // An end of exactly 4 GB is allowed, since the last byte is then 0xFFFFFFFF.
  if (end > 0x100000000ull) return false;
  // Every window is page-aligned: one word per page touched, and the last word.
  const uint64_t last = size >= 4 ? end - 4 : address;
  // From 0x80100F00 with size 0x200 this probes 0x80100F00 and 0x80101000, and the return probes
  // the last word at 0x801010FC.
  for (uint64_t a = address; a < last; a = (a & ~uint64_t{0xFFF}) + 0x1000) {
    if (!poke_address_ok(static_cast<uint32_t>(a))) return false;
  }
  return poke_address_ok(static_cast<uint32_t>(last));
}

bool fb_convert_guest(uint32_t* image, uint32_t address, uint32_t pitch, uint32_t row_factor) {
  const uint64_t span = fb_surface_span(pitch, row_factor);
  if (span == 0) {
    fb_convert_surface(image, nullptr, pitch, row_factor);  // black rows, nothing read
    return true;
  }
  uint8_t* base = mem_guest_base();
  if (base == nullptr || !fb_guest_range_ok(address, span)) return false;
  fb_convert_surface(image, base + address, pitch, row_factor);
  return true;
}

// --- video overlay -----------------------------------------------------------------------------

bool fb_overlay_draw(const uint8_t* regs, const uint8_t* bytes, uint32_t length, uint32_t* image,
                     uint32_t width, uint32_t height, int buffer) {
  // For buffer 0 or 1 this is both the byte distance to the buffer's own registers and the shift
  // to its bit in 0x700, bit 0 or bit 4.
  const uint32_t i4 = 4 * static_cast<uint32_t>(buffer);
  if (((reg32(regs, 0x700) >> i4) & 1) == 0 || (reg32(regs, 0x704) & 1) != 0) return false;
  const uint32_t in_size = reg32(regs, 0x928 + i4);
  const uint32_t in_w = in_size & 0x7FF, in_h = (in_size >> 16) & 0x7FF;
  const uint32_t out_size = reg32(regs, 0x950 + i4);
  const uint32_t out_w = out_size & 0xFFF, out_h = (out_size >> 16) & 0xFFF;
  const uint32_t format = reg32(regs, 0x958 + i4);
  const uint32_t pitch = format & 0x1FFF;
  const uint64_t bytes_needed = uint64_t{in_h} * pitch;
  // These checks keep the pixel reads below inside bytes. Two pixels share four bytes, so the
  // width must be even and the pitch at least twice the width.
  if (in_w == 0 || in_h == 0 || out_w == 0 || out_h == 0 || (in_w & 1) != 0 || pitch < 2 * in_w ||
      ((format >> 16) & 3) != 1 || bytes_needed > length ||
      reg32(regs, 0x920 + i4) + bytes_needed > reg32(regs, 0x908 + i4)) {
    return false;
  }
  const bool keyed = (format & (1u << 20)) != 0;
  const uint32_t key = reg32(regs, 0xB00) & 0xFFFFFF;
  const uint32_t point = reg32(regs, 0x930 + i4);
  const uint64_t hstep = reg32(regs, 0x938 + i4), vstep = reg32(regs, 0x940 + i4);
  const uint32_t out_point = reg32(regs, 0x948 + i4);
  const uint32_t out_x = out_point & 0xFFF, out_y = (out_point >> 16) & 0xFFF;
  for (uint32_t r = 0; r < out_h && out_y + r < height; ++r) {
    // Source positions have 20 fraction bits: a step of 0x100000 moves one row per output row, and
    // 0x80000 shows each row twice.
    const uint64_t t = ((point & ~0x1FFFFu) + r * vstep) >> 20;
    if (t >= in_h) continue;
    for (uint32_t c = 0; c < out_w && out_x + c < width; ++c) {
      // The low 15 bits of point carry four fraction bits, so 0x18 starts at 1.5 and the first
      // pixel taken is 1.
      const uint64_t s = ((uint64_t{point & 0x7FFF} << 16) + c * hstep) >> 20;
      if (s >= in_w) continue;
      uint32_t& pixel = image[size_t{out_y + r} * width + out_x + c];
      if (keyed && (pixel & 0xFFFFFF) != key) continue;
      // Each pair is stored as Y0 U Y1 V. For s = 3 the pair starts at byte 4, Y is byte 6, and U
      // and V are bytes 5 and 7.
      const uint8_t* pair = bytes + pitch * t + (s & ~uint64_t{1}) * 2;
      const int y = pair[(s & 1) * 2], u = pair[1], v = pair[3];
      const Yuv601Rgb rgb = yuv601_studio_rgb(y, u, v);
      pixel = 0xFF000000u | uint32_t{rgb.r} << 16 | uint32_t{rgb.g} << 8 | rgb.b;
    }
  }
  return true;
}

void fb_overlay_reset(FbDevice& fb) {
  fb.overlay.valid = false;
  fb.overlay.bytes.clear();
  // clear alone would keep the capacity allocated.
  fb.overlay.bytes.shrink_to_fit();
}

void fb_overlay_compose(FbDevice& fb, uint32_t* image) {
  uint8_t regs[kFbOverlayRegsBytes];
  FbOverlayCache& cache = fb.overlay;
  if (fb.overlay_source.read == nullptr || !fb.overlay_source.read(regs)) return;
  const bool stop = (reg32(regs, 0x704) & 1) != 0;
  // The stop bit drops the cached picture and ends the call. An all-ones size register for the
  // cached buffer drops only the cache, and buffers in use are still examined.
  if (stop || (cache.valid && reg32(regs, 0x928 + 4 * cache.buffer) == 0xFFFFFFFFu)) {
    fb_overlay_reset(fb);
    if (stop) return;
  }
  bool drawn = false;
  for (int i = 0; i < 2; ++i) {
    if (((reg32(regs, 0x700) >> (4 * i)) & 1) == 0) continue;
    const uint64_t size =
        uint64_t{(reg32(regs, 0x928 + 4 * i) >> 16) & 0x7FF} * (reg32(regs, 0x958 + 4 * i) & 0x1FFF);
    const uint64_t start = uint64_t{reg32(regs, 0x900 + 4 * i)} + reg32(regs, 0x920 + 4 * i);
    if (size == 0 || start + size > 0x4000000) continue;
    const uint32_t guest = 0x80000000u + static_cast<uint32_t>(start);
    if (mem_guest_base() == nullptr || !fb_guest_range_ok(guest, size)) continue;
    // Drawing from a private copy means the cache holds exactly the bytes that were drawn,
    // whatever the guest writes there later.
    std::vector<uint8_t> bytes(mem_guest_base() + guest, mem_guest_base() + guest + size);
    if (!fb_overlay_draw(regs, bytes.data(), static_cast<uint32_t>(size), image, kFbWidth,
                         kFbHeight, i)) {
      continue;
    }
    cache.valid = true;
    cache.bytes = std::move(bytes);
    std::memcpy(cache.regs, regs, sizeof regs);
    cache.buffer = i;
    // Reported only after the copy and the drawing, when the guest's bytes are no longer needed.
    if (fb.overlay_source.buffer_done != nullptr) fb.overlay_source.buffer_done(i);
    drawn = true;
  }
  // Also reached when a buffer was in use but refused. The saved registers go with the saved
  // bytes, so position and scaling are those of the cached picture.
  if (!drawn && cache.valid) {
    fb_overlay_draw(cache.regs, cache.bytes.data(),
                    static_cast<uint32_t>(cache.bytes.size()), image, kFbWidth, kFbHeight,
                    cache.buffer);
  }
}

// --- the window loop's decisions ---------------------------------------------------------------

FbRect fb_fit(int w, int h) {
  FbRect r{};
  // True when the area is wider than 4:3, so the height limits: 1920 x 1080 gives 1440 x 1080 at x
  // = 240. The 64-bit products avoid overflow.
  if (int64_t{640} * h < int64_t{480} * w) {
    r.height = h;
    r.width = static_cast<int>(int64_t{640} * h / 480);
  } else {
    r.width = w;
    r.height = static_cast<int>(int64_t{480} * w / 640);
  }
  r.x = (w - r.width) / 2;
  r.y = (h - r.height) / 2;
  return r;
}

int fb_window_scale(int requested, int work_width, int work_height, int frame_width,
                    int frame_height) {
  // A request outside 1 to 8 counts as 2. Scale 1 is the floor, even where that window does not
  // fit.
  int n = requested >= 1 && requested <= 8 ? requested : 2;
  while (n > 1 && (640 * n + frame_width > work_width || 480 * n + frame_height > work_height)) --n;
  return n;
}

bool fb_dump_due(uint64_t pass, int64_t every) {
  return every >= 1 ? pass % static_cast<uint64_t>(every) == 0 : pass == 600;
}

double fb_flip_rate(uint32_t flips, uint32_t flips_before, uint64_t elapsed_ms, bool first) {
  if (first || elapsed_ms == 0) return 0.0;
  // The unsigned difference survives a wrap of the counter: from 0xFFFFFFFB to 5 is 10 flips.
  return static_cast<double>(flips - flips_before) * 1000.0 / static_cast<double>(elapsed_ms);
}

bool fb_write_bmp(const FbState& state, const char* path, const uint32_t* image,
                  bool* failure_told) {
  // The address only decides whether a dump is made and appears in the log line; the pixels come
  // from image.
  const uint32_t address = state.display_address.load();
  if (image == nullptr || address == 0 || path == nullptr) return false;
  if (!bmp24_write_telling(path, image, kFbWidth, kFbHeight, "FBWIN", "the previous dump stays",
                           failure_told)) {
    return false;
  }
  std::fprintf(stderr, "  [FBWIN] wrote %s (%ux%u from 0x%08X)\n", path, kFbWidth, kFbHeight,
               address);
  return true;
}
