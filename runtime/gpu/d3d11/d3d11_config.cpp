#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/core/env_switches.h"
#include "runtime/core/host_path.h"
#include "runtime/gpu/d3d11/d3d11_backend.h"

GpuD3d11Config gpu_d3d11_config_from_switches() {
  GpuD3d11Config c;
  c.no_wbuf = env_set(EnvSwitch::kGpuNoWbuf);
  c.pixel_shift = env_real(EnvSwitch::kGpuPxShift);
  c.widescreen = env_set(EnvSwitch::kVideoFlags) && (env_int(EnvSwitch::kVideoFlags) & 1) != 0;
  c.scale = env_int(EnvSwitch::kGpuScale);
  c.no_stencil = env_set(EnvSwitch::kGpuNoStencil);
  const char* prompts = env_text(EnvSwitch::kPrompts);
  c.prompts = prompts && std::strcmp(prompts, "kb") == 0    ? 1
              : prompts && std::strcmp(prompts, "pad") == 0 ? 0
                                                            : -1;
  c.trap = env_set(EnvSwitch::kGpuTrap);
  c.luma = env_set(EnvSwitch::kGpuLuma);
  if (const char* dir = env_text(EnvSwitch::kGpuDumpDir)) c.dump_dir = dir;
  const char* shot = env_text(EnvSwitch::kShot);
  // Taken whole (the pictures are written in the long-path form, host_file.h); one that no path
  // with its "-<second>.bmp" could hold is refused, never shortened to a path not named.
  constexpr size_t kShotSuffixUnits = 15;  // "-4294967295.bmp"
  if (shot != nullptr && host_path_units(shot) + kShotSuffixUnits > kHostLongPathUnits - 4) {
    std::fprintf(stderr,
                 "[gpu] RECOMP_SHOT is longer than a path can be (%zu characters): no timed "
                 "screenshots\n",
                 host_path_units(shot));
    shot = nullptr;
  }
  if (shot != nullptr) {
    c.shot_prefix = shot;
    if (const char* at = env_text(EnvSwitch::kShotAt)) {
      while (*at && c.shot_seconds.size() < 16) {
        c.shot_seconds.push_back(static_cast<uint32_t>(std::strtoul(at, nullptr, 10)));
        const char* comma = std::strchr(at, ',');
        if (!comma) break;
        at = comma + 1;
      }
    }
  }
  c.no_pace = env_set(EnvSwitch::kGpuNoPace);
  c.fence_mirror = env_set(EnvSwitch::kFenceMirror);
  if (const char* dir = env_text(EnvSwitch::kVshDumpDir)) {
    c.vsh_dump = true;
    c.vsh_dump_dir = dir;
  }
  if (const char* dir = env_text(EnvSwitch::kTexDumpDir)) {
    c.tex_dump = true;
    c.tex_dump_dir = dir;
  }
  return c;
}
