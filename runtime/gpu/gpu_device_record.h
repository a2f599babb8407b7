// The GPU front end's device record, as the front end's own files see it. Each module keeps its
// part in a record of its own type, defined in the module's source, made and freed by the device.
#pragma once

#include <atomic>

#include "runtime/gpu/gpu_device.h"
#include "runtime/gpu/nv2a_device.h"
#include "runtime/gpu/nv2a_state.h"

struct Nv2aDeviceState;
struct PbWalkerState;
struct Nv2aExecState;
struct FlipPacingState;
struct VshState;
struct Nv2aDiagState;
struct SwRasterState;
struct SwFragmentState;
struct SwPipelineState;
struct SwDiagState;

// Who touches what: config is set at creation and only read after. The device thread (started by
// nv2a_device_thread_start, ended by nv2a_device_thread_stop or gpu_destroy) is the only thread
// that touches the graphics state and every module's part while it runs, with two exceptions
// noted in the device part: the fence-mirror table (appended by the start-up thread, its count an
// atomic) and the thread's stop flag (an atomic). The raster workers read the graphics state and
// the rasteriser's switches while they draw a flush the device thread has published and waits
// for. Tests touch any part from the one test thread while the device thread is not running; the
// clocks and test sources are set that way too.
struct GpuDevice {
  GpuConfig config;
  Nv2aState state;  // the graphics-state record
  GpuClocks clocks;
  Nv2aDeviceState* device = nullptr;  // the device thread and its tables
  PbWalkerState* walker = nullptr;
  Nv2aExecState* exec = nullptr;
  FlipPacingState* flip = nullptr;
  VshState* vsh = nullptr;
  Nv2aDiagState* diag = nullptr;
  // The software renderer: the rasteriser (with its workers), the fragment stage, the draw
  // pipeline and its diagnostics.
  SwRasterState* raster = nullptr;
  SwFragmentState* fragment = nullptr;
  SwPipelineState* pipeline = nullptr;
  SwDiagState* sw_diag = nullptr;
};

// Each module's part, made from the switches and freed with the device.
Nv2aDeviceState* nv2a_device_state_make(const GpuConfig& config);
// Stops the device thread first; false (nothing freed) when it did not end.
bool nv2a_device_state_free(Nv2aDeviceState* s);
PbWalkerState* pb_walker_state_make(const GpuConfig& config);
void pb_walker_state_free(PbWalkerState* s);
Nv2aExecState* nv2a_exec_state_make(const GpuConfig& config);
void nv2a_exec_state_free(Nv2aExecState* s);
FlipPacingState* flip_pacing_state_make(const GpuConfig& config);
void flip_pacing_state_free(FlipPacingState* s);
VshState* vsh_state_make(const GpuConfig& config);
void vsh_state_free(VshState* s);
Nv2aDiagState* nv2a_diag_state_make(const GpuConfig& config);
void nv2a_diag_state_free(Nv2aDiagState* s);
SwRasterState* sw_raster_state_make(const GpuConfig& config);
void sw_raster_state_free(SwRasterState* s);
SwFragmentState* sw_fragment_state_make(const GpuConfig& config);
void sw_fragment_state_free(SwFragmentState* s);
SwPipelineState* sw_pipeline_state_make(const GpuConfig& config);
void sw_pipeline_state_free(SwPipelineState* s);
SwDiagState* sw_diag_state_make(const GpuConfig& config);
void sw_diag_state_free(SwDiagState* s);
// Frees the graphics state's depth buffers.
void nv2a_state_free_buffers(Nv2aState& s);

// The current device: set by the device thread's start in the game program (or by a test), read
// by every function of the front end, on every method the walkers hand over.
extern std::atomic<GpuDevice*> g_gpu_current;
// The current device (there must be one).
inline GpuDevice& gpu_device() { return *g_gpu_current.load(std::memory_order_acquire); }
// The back end installed while there was no device (the game program installs it at start-up,
// before the memory layout starts the device thread, which makes the device): a device made
// later starts with it.
extern std::atomic<const GpuBackendOps*> g_gpu_backend_before_device;
