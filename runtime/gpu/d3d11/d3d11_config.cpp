#include <algorithm>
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
  if (const char* shot = env_text(EnvSwitch::kShot)) {
    // At most 259 characters (of its UTF-8 text), the longest path.
    c.shot_prefix.assign(shot, host_path_prefix_bytes(shot, 259));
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
