/*
 * Turns the environment switches into a GpuConfig, builds a device from it, tears the device down
 * again, and holds the atomic pointer to the current device. gpu_create passes the same config to
 * the make function of each module and leaves publishing to the caller: gpu_set_current stores
 * with release and gpu_current loads with acquire, so a thread that sees the pointer also sees the
 * finished record. Teardown must end the device thread before the pointer is cleared and the parts
 * are freed.
 */
#include "runtime/gpu/gpu_device.h"

#include <cstring>

#include "runtime/core/env_switches.h"
#include "runtime/gpu/gpu_device_record.h"

std::atomic<GpuDevice*> g_gpu_current{nullptr};
std::atomic<const GpuBackendOps*> g_gpu_backend_before_device{nullptr};

namespace {

// A null from env_text becomes an empty string, since building a std::string from a null pointer
// is undefined. Unset and set-but-empty look the same afterwards, which is why poke_given is kept
// beside poke.
std::string text_of(EnvSwitch s) {
  const char* v = env_text(s);
  return v ? v : "";
}

}  // namespace

GpuConfig gpu_config_from_switches() {
  GpuConfig c;
  c.pb_exec = env_set(EnvSwitch::kPbExec);
  c.pb_scan = env_set(EnvSwitch::kPbScan);
  const char* walk = env_text(EnvSwitch::kPbWalk);
  c.dma_walk = walk != nullptr && std::strcmp(walk, "dma") == 0;
  const char* pacing = env_set(EnvSwitch::kFlipPacing) ? env_text(EnvSwitch::kFlipPacing) : nullptr;
  c.flip_pacing_given = pacing != nullptr;
  if (pacing) {
    c.flip_pacing_text = pacing;
    // Empty text and "0" give 0, "edge" gives 2 and other text gives 1, so "1", "on" and "Edge"
    // all choose 1.
    c.flip_pacing = !*pacing || std::strcmp(pacing, "0") == 0 ? 0
                    : std::strcmp(pacing, "edge") == 0        ? 2
                                                              : 1;
  }
  c.report_ms = env_int(EnvSwitch::kPbReportMs);
  c.poke_given = env_set(EnvSwitch::kPoke);
  if (c.poke_given) c.poke = text_of(EnvSwitch::kPoke);
  c.dsp_ack = text_of(EnvSwitch::kDspAck);
  c.exec_verbose = env_set(EnvSwitch::kPbExecVerbose);
  c.trace_methods = env_set(EnvSwitch::kFrameTraceMethods);
  c.frame_trace = text_of(EnvSwitch::kFrameTrace);
  c.fb_dump_flips = text_of(EnvSwitch::kFbDumpFlips);
  c.raster_test = env_set(EnvSwitch::kRasterTest);
  c.fb_dump = text_of(EnvSwitch::kFbDump);
  c.peek = text_of(EnvSwitch::kPeek);
  c.peek_chain = text_of(EnvSwitch::kPeekChain);
  c.unhandled_all = env_set(EnvSwitch::kPbUnhandledAll);
  c.find_nan = env_set(EnvSwitch::kFindNan);
  c.find_quad = env_set(EnvSwitch::kFindQuad);
  c.tex_state = env_set(EnvSwitch::kTexState);
  c.vsh_dump = env_set(EnvSwitch::kVshDump);
  // The field is touched only when the switch is set, so that its default of -1 survives
  // otherwise.
  if (env_set(EnvSwitch::kRasterThreads))
    c.raster_threads = static_cast<int>(env_int(EnvSwitch::kRasterThreads));
  c.clip_near_z = env_flag(EnvSwitch::kClipNearZ);
  c.no_combiners = env_set(EnvSwitch::kNoCombiners);
  c.swizzled_rt = env_flag(EnvSwitch::kSwizzledRt);
  c.gpu_vsh = env_flag(EnvSwitch::kGpuVsh);
  c.inline_cpu = env_set(EnvSwitch::kInlineCpu);
  c.no_vsh = env_set(EnvSwitch::kNoVsh);
  c.ffp_flip_normals = env_set(EnvSwitch::kFfpFlipNormals);
  c.vsh_trace = env_int(EnvSwitch::kVshTrace);
  c.ffp_trace = env_set(EnvSwitch::kFfpTrace);
  c.tex_dump = text_of(EnvSwitch::kTexDump);
  c.tex_dump_every = env_int(EnvSwitch::kTexDumpEvery);
  c.spike = env_set(EnvSwitch::kSpike);
  return c;
}

GpuDevice* gpu_create(const GpuConfig& config) {
  auto* d = new GpuDevice;
  d->config = config;
  // This clears the whole graphics state, so backend_ops has to be assigned after it or the
  // pointer would be wiped.
  std::memset(static_cast<void*>(&d->state), 0, sizeof d->state);
  d->state.backend_ops = g_gpu_backend_before_device.load(std::memory_order_acquire);
  d->device = nv2a_device_state_make(config);
  d->walker = pb_walker_state_make(config);
  d->exec = nv2a_exec_state_make(config);
  d->flip = flip_pacing_state_make(config);
  d->vsh = vsh_state_make(config);
  d->diag = nv2a_diag_state_make(config);
  d->raster = sw_raster_state_make(config);
  d->fragment = sw_fragment_state_make(config);
  d->pipeline = sw_pipeline_state_make(config);
  d->sw_diag = sw_diag_state_make(config);
  return d;
}

void gpu_destroy(GpuDevice* device) {
  if (device == nullptr) return;
  // The thread works on the current device: it ends before the device stops being current. One
  // that does not end keeps its device (and guest memory) as they are.
  if (!nv2a_device_state_free(device->device)) return;
  // The pointer is cleared only if it still names this device; destroying a device that is not
  // current leaves the current one in place. A failed exchange writes the pointer it found into
  // its first argument, hence the local copy.
  GpuDevice* expected = device;
  g_gpu_current.compare_exchange_strong(expected, nullptr);
  pb_walker_state_free(device->walker);
  nv2a_exec_state_free(device->exec);
  flip_pacing_state_free(device->flip);
  vsh_state_free(device->vsh);
  nv2a_diag_state_free(device->diag);
  sw_raster_state_free(device->raster);  // stops the raster workers
  sw_fragment_state_free(device->fragment);
  sw_pipeline_state_free(device->pipeline);
  sw_diag_state_free(device->sw_diag);
  nv2a_state_free_buffers(device->state);
  delete device;
}

// Only the pointer changes: the device that was current is neither stopped nor freed, and its
// owner must still pass it to gpu_destroy.
void gpu_set_current(GpuDevice* device) { g_gpu_current.store(device, std::memory_order_release); }
GpuDevice* gpu_current() { return g_gpu_current.load(std::memory_order_acquire); }
const GpuConfig& gpu_config() { return gpu_device().config; }
