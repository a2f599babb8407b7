#include "runtime/gpu/d3d11/d3d11_diag.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>
#include <vector>

#include "runtime/core/host_file.h"
#include "runtime/core/host_path.h"
#include "runtime/gpu/bmp_header.h"
#include "runtime/gpu/d3d11/d3d11_logic.h"
#include "runtime/gpu/dump_path.h"
#include "runtime/gpu/gpu_words.h"

std::string trace_draw_text(uint32_t target, uint32_t depth, const GpuDrawArgs& a,
                            TraceTargetLookup lookup) {
  std::string t;
  const GpuStateSnapshot& s = *a.state;
  GpuVertex v0{};
  if (!a.batch && a.vertices && a.vertex_count) v0 = a.vertices[0];
  append_format(t, "draw rt %08X ds %08X n %u p0 %.1f %.1f z %.1f rhw %.4f c %08X t", target, depth,
                a.vertex_count, v0.x, v0.y, v0.z, v0.rhw, v0.diffuse);
  for (int i = 0; i < 4; ++i) {
    const GpuTextureDesc* tex = a.stages[i];
    if (i == 0 && !tex) tex = a.simple_texture;
    append_format(t, " %08X", tex ? tex->address : 0);
  }
  append_format(
      t,
      " bl %u %X %X zt %u f %X w %u at %u f %X r %u cm %X cull %u st %u rc %d prog %X sf %X ref "
      "%X m %X wm %X ops %X %X %X\n",
      s.v[0], s.v[1], s.v[2], s.v[8], s.v[9], s.v[10], s.v[5], s.v[6], s.v[7], s.v[11], s.v[12],
      s.v[18], a.combiners ? 1 : 0, a.combiners ? a.combiners->stage_program : 0, s.v[19], s.v[20],
      s.v[21], s.v[22], s.v[23], s.v[24], s.v[25]);
  append_format(t, "   depth range %g..%g bits %u zfunc %X near_z %g control0 %08X poly %u %g %g\n",
                word_as_float(s.v[16]), word_as_float(s.v[17]), s.v[28], s.v[9],
                a.batch ? a.batch->near_z : 0.0f, s.v[32], s.v[29], word_as_float(s.v[30]),
                word_as_float(s.v[31]));
  for (int i = 0; i < 4; ++i) {
    const GpuTextureDesc* tex = nullptr;
    if (a.combiners) {
      const uint32_t mode = (a.combiners->stage_program >> (5 * i)) & 31;
      if (a.stages[i] && mode >= 1 && mode <= 3) tex = a.stages[i];
    } else if (i == 0) {
      tex = a.simple_texture;
    }
    if (!tex) continue;
    const TraceTargetHit hit = !tex->cube && lookup ? lookup(*tex) : TraceTargetHit{};
    append_format(
        t,
        "   st%d %08X %ux%u pitch %u fmt %02X norm %u addr %u/%u filt %08X lv %u -> %08X %ux%u "
        "off %.1f,%.1f\n",
        i, tex->address, tex->width, tex->height, tex->pitch, tex->format, tex->normalized,
        tex->address_u, tex->address_v, tex->filter, tex->levels, hit.address, hit.width,
        hit.height, hit.ox, hit.oy);
  }
  return t;
}

std::string trace_clear_text(uint32_t surface, const GpuStateSnapshot& s, uint32_t flags,
                             uint32_t colour, uint32_t zs) {
  std::string t;
  append_format(t, "clear rt %08X zeta %08X flags %X argb %08X zs %08X rect %08X %08X bits %u\n",
                surface, s.v[15], flags, colour, zs, s.v[26], s.v[27], s.v[28]);
  return t;
}

std::string dump_folder_path(const std::string& folder, const char* name) {
  if (folder.empty()) return name;
  const char last = folder.back();
  return folder + (last != '/' && last != '\\' ? "/" : "") + name;
}

std::string vsh_dump_path(const std::string& folder, int number, uint32_t count) {
  std::string path = folder;
  append_format(path, "\\vsh%03d_%uins.hlsl", number, count);
  return path;
}

std::string dump_trigger_path(const char* dump_folder) {
  std::string f = dump_folder ? dump_folder : "";
  while (!f.empty() && (f.back() == '/' || f.back() == '\\')) f.pop_back();
  const size_t cut = f.find_last_of("/\\");
  if (cut == std::string::npos) return kGpuDumpTrigger;
  return f.substr(0, cut + 1) + kGpuDumpTrigger;
}

std::string frame_trace_file(FrameTrace& t, const char* name) {
  std::string path = dump_folder_path(t.folder, name);
  if (!dump_path_fits(path, t.refused, "[gpu] RECOMP_GPU_DUMP_DIR", t.folder,
                      "a dump's path there passes 259 characters; the frame traces and dumps "
                      "are not written"))
    path.clear();
  return path;
}

void frame_trace_begin(FrameTrace& t, uint32_t frame) {
  const char* name = nullptr;
  if (t.dump_pending) {
    t.dump_pending = false;
    t.dump_this_frame = true;
    std::snprintf(t.name, sizeof t.name, "%sframe.txt", t.dump_prefix);
    name = t.name;
  } else {
    t.dump_this_frame = false;
    if (t.trap) {
      name = (frame & 1) ? "t1.txt" : "t0.txt";
    } else {
      const std::string trigger = dump_trigger_path(t.folder.c_str());
      std::error_code ec;
      if (!std::filesystem::exists(host_fs_path(trigger), ec)) return;
      // The developer's file, removed itself: never what a link of its name leads to.
      host_file_remove(trigger.c_str());
      t.dump_this_frame = true;
      t.dump_prefix[0] = '\0';
      name = "frame.txt";
    }
  }
  const std::string path = frame_trace_file(t, name);
  if (!path.empty()) t.file = std::fopen(path.c_str(), "w");
}

void frame_trace_bloom(FrameTrace& t, uint32_t frame, double brightest) {
  if (t.bloom_triggers < 4 && brightest > 1 && frame >= t.bloom_next_frame) {
    std::snprintf(t.dump_prefix, sizeof t.dump_prefix, "b%u_", t.bloom_triggers);
    t.dump_pending = true;
    t.bloom_next_frame = frame + 90;
    ++t.bloom_triggers;
  }
}

void frame_trace_luma(FrameTrace& t, double mean, double previous) {
  if (t.trap && t.trap_hits < 6 && mean < 1 && previous > 5) t.trap_pending = true;
}

void frame_trace_close(FrameTrace& t) {
  if (t.file) std::fclose(t.file);
  t.file = nullptr;
}

void frame_trace_end(FrameTrace& t, uint32_t frame, uint32_t present_address,
                     const TargetInfo* targets, int count,
                     void (*dump)(void* context, int index, const char* file_name), void* context) {
  if (!t.file) return;
  std::fprintf(t.file, "present %08X\n", present_address);
  if (t.dump_this_frame) {
    for (int i = 0; i < count; ++i) {
      const TargetInfo& r = targets[i];
      if (r.last_frame != frame) continue;
      std::fprintf(t.file, "target %08X %ux%u pitch %u bpp %u\n", r.address, r.width, r.height,
                   r.pitch, r.bytes_per_pixel);
      char name[48];
      std::snprintf(name, sizeof name, "%s%08X.tga", t.dump_prefix, r.address);
      dump(context, i, name);
    }
    frame_trace_close(t);
    return;
  }
  frame_trace_close(t);
  if (t.trap_pending) {
    t.trap_pending = false;
    const char* cur = (frame & 1) ? "t1.txt" : "t0.txt";
    const char* prev = (frame & 1) ? "t0.txt" : "t1.txt";
    const auto copy = [&t](const char* from, const char* to) {
      const std::string target = frame_trace_file(t, to);
      if (target.empty()) return;
      std::error_code ec;
      std::filesystem::copy_file(host_fs_path(dump_folder_path(t.folder, from)),
                                 host_fs_path(target),
                                 std::filesystem::copy_options::overwrite_existing, ec);
    };
    char name[32];
    std::snprintf(name, sizeof name, "hit%u_cur.txt", t.trap_hits);
    copy(cur, name);
    std::snprintf(name, sizeof name, "hit%u_prev.txt", t.trap_hits);
    copy(prev, name);
    std::fprintf(stderr, "[trap] hit %u at frame %u\n", t.trap_hits, frame);
    ++t.trap_hits;
  }
}

std::string timed_shot_path(const std::string& prefix, const std::vector<uint32_t>& seconds,
                            int next, uint32_t elapsed_ms) {
  if (prefix.empty() || next >= static_cast<int>(seconds.size())) return {};
  if (elapsed_ms < uint64_t{seconds[next]} * 1000) return {};
  std::string path = prefix;
  append_format(path, "-%d.bmp", static_cast<int>(seconds[next]));
  return path;
}

std::string frame_stats_timing(const FrameStats& s, uint32_t passes, int64_t freq) {
  const double n = s.frames ? s.frames : 1;
  const double d = 1000.0 / static_cast<double>(freq) / n;
  std::string t;
  append_format(t, "[tm] ms/frame: outside-flip %.1f (draw %.1f) present %.1f pace %.1f\n",
                static_cast<double>(s.outside_ticks) * d, static_cast<double>(s.draw_ticks) * d,
                static_cast<double>(s.present_ticks) * d, static_cast<double>(s.pace_ticks) * d);
  append_format(t,
                "[tk] kicks/frame %.1f spin ms/frame %.1f longest %.1f ms; passes/frame %.1f "
                "longest %.1f ms\n",
                s.kicks / n, static_cast<double>(s.spin_ticks) * d,
                static_cast<double>(s.longest_spin) * 1000.0 / static_cast<double>(freq),
                passes / n,
                static_cast<double>(s.longest_pass_gap) * 1000.0 / static_cast<double>(freq));
  return t;
}

std::string frame_stats_totals(const FrameStats& s, int64_t elapsed, int64_t freq) {
  const double seconds = static_cast<double>(elapsed) / static_cast<double>(freq);
  const uint32_t n = s.frames ? s.frames : 1;
  std::string t;
  append_format(t,
                "[gpu] %.1f fps, per frame: %u draws %u tris %u tex-checks; uploads %u (%u MB) new "
                "shaders %u; skipped draws %u\n",
                s.frames / seconds, s.draws / n, s.tris / n, s.tex_checks / n, s.uploads,
                s.upload_bytes >> 20, s.new_shaders, s.skipped_draws);
  return t;
}

void write_tga32(const char* path, const uint8_t* pixels, size_t row_pitch, uint32_t w,
                 uint32_t h) {
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return;
  uint8_t header[18];
  tga_header(header, w, h);
  std::fwrite(header, 1, 18, f);
  for (uint32_t y = 0; y < h; ++y) std::fwrite(pixels + size_t{y} * row_pitch, 1, size_t{w} * 4, f);
  std::fclose(f);
}

bool write_bmp32(const char* path, const uint8_t* pixels, size_t row_pitch, uint32_t w, uint32_t h,
                 bool swap_red_blue) {
  // Made whole in memory and written in one step (host_file.h): a picture is either there whole,
  // at the path named, however long, or not at all, with a line that says why.
  std::vector<uint8_t> file;
  try {
    file.resize(54 + size_t{w} * h * 4);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "  [gpu] %s was not written: no memory for a %ux%u picture\n", path, w, h);
    return false;
  }
  bmp32_header(file.data(), w, h);
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* src = pixels + size_t{y} * row_pitch;
    uint8_t* row = file.data() + 54 + size_t{y} * w * 4;
    for (uint32_t x = 0; x < w; ++x) {
      row[x * 4 + 0] = src[x * 4 + (swap_red_blue ? 2 : 0)];
      row[x * 4 + 1] = src[x * 4 + 1];
      row[x * 4 + 2] = src[x * 4 + (swap_red_blue ? 0 : 2)];
      row[x * 4 + 3] = 0xFF;
    }
  }
  return host_file_write_whole(path, file.data(), file.size(), "[gpu]");
}

void tga_header(uint8_t h[18], uint32_t width, uint32_t height) {
  std::memset(h, 0, 18);
  h[2] = 2;
  h[12] = static_cast<uint8_t>(width);
  h[13] = static_cast<uint8_t>(width >> 8);
  h[14] = static_cast<uint8_t>(height);
  h[15] = static_cast<uint8_t>(height >> 8);
  h[16] = 32;
  h[17] = 0x20;
}

void bmp32_header(uint8_t h[54], uint32_t width, uint32_t height) {
  bmp_header(h, width, height, 32, true);
}

double sampled_brightness(const uint8_t* p, size_t row_pitch, uint32_t width, uint32_t height,
                          uint32_t step) {
  if (width == 0 || height == 0 || step == 0) return 0;
  double sum = 0;
  for (uint32_t y = 0; y < height; y += step)
    for (uint32_t x = 0; x < width; x += step) {
      const uint8_t* px = p + y * row_pitch + size_t{x} * 4;
      sum += (px[0] + px[1] + px[2]) / 3.0;
    }
  const double samples =
      static_cast<double>((height + step - 1) / step) * ((width + step - 1) / step);
  return sum / samples;
}

double row_brightness(const uint8_t* row, uint32_t count) {
  double sum = 0;
  uint32_t n = 0;
  for (uint32_t x = 0; x < count; x += 7, ++n) sum += (row[x * 4] + row[x * 4 + 1] + row[x * 4 + 2]) / 3.0;
  return n ? sum / n : 0;
}

bool luma_jump(double previous, double mean) {
  return previous > 0 && (mean > previous * 1.35 + 4 || mean < previous / 1.35 - 4);
}

std::string shader_message(const void* buffer, size_t size) {
  const char* m = static_cast<const char*>(buffer);
  return std::string(m, m ? strnlen(m, size) : 0);
}
