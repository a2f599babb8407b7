// The Direct3D 11 back end of the GPU: the game window with its swap chain, draws, render
// targets kept by guest surface address, clears and paced presents. Everything runs on the NV2A
// device thread; the first operation creates the device and the window. No Windows header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/gpu_input_hooks.h"
#include "runtime/gpu/gpu_backend.h"

struct StartupHooks;

// The back end's switches as it reads them, once, when it is created.
struct GpuD3d11Config {
  bool no_wbuf = false;        // RECOMP_GPU_NOWBUF: never w-buffered depth
  double pixel_shift = 0;      // RECOMP_GPU_PXSHIFT
  bool widescreen = false;     // bit 0 of RECOMP_VIDEO_FLAGS, when set
  int64_t scale = 0;           // RECOMP_GPU_SCALE; above 0 it replaces the RenderScale setting
  bool no_stencil = false;     // RECOMP_GPU_NOSTENCIL
  int prompts = -1;            // RECOMP_PROMPTS: 1 "kb", 0 "pad", -1 otherwise
  bool trap = false;           // RECOMP_GPU_TRAP
  bool luma = false;           // RECOMP_GPU_LUMA
  std::string dump_dir;        // RECOMP_GPU_DUMP_DIR; empty: the current folder
  std::string shot_prefix;     // RECOMP_SHOT, whole; empty: no timed shots
  std::vector<uint32_t> shot_seconds;  // RECOMP_SHOT_AT with RECOMP_SHOT: the first 16
  bool no_pace = false;        // RECOMP_GPU_NOPACE
  bool fence_mirror = false;   // RECOMP_FENCE_MIRROR: no semaphore hand-over
  bool vsh_dump = false;       // RECOMP_VSH_DUMP_DIR is set
  std::string vsh_dump_dir;
  bool tex_dump = false;       // RECOMP_TEX_DUMP_DIR is set
  std::string tex_dump_dir;
};
GpuD3d11Config gpu_d3d11_config_from_switches();

// The back end: one record of the device, the window, the render targets, the caches, the
// diagnostics and the statistics, with its switches and what it asks of the input library. The
// operations below work on the current back end; with none they do nothing (and answer 0, null
// or false). Its Direct3D device and window are made by its first operation, on the thread that
// runs them (the NV2A device thread), and released by gpu_d3d11_destroy on that thread.
struct GpuD3d11Backend;
// A new back end with its switches and input services; not current.
GpuD3d11Backend* gpu_d3d11_create(const GpuD3d11Config& config, const GpuInputHooks& ops);
// Releases a back end's device, window and caches (the current one is first made none).
void gpu_d3d11_destroy(GpuD3d11Backend* backend);
void gpu_d3d11_set_current(GpuD3d11Backend* backend);
GpuD3d11Backend* gpu_d3d11_current();

// Puts gpu_backend_install into start-up's registration point (the program calls it from its
// device registration; start-up installs the back end unless RECOMP_GPU is "0").
void gpu_d3d11_register(StartupHooks& startup);
// Makes a back end from the switches and the input library's services current (unless one is),
// and hands its operations to the executor and its pass counter to the device thread.
void gpu_backend_install();
const GpuBackendOps* gpu_backend_ops();

int gpu_backend_clear(const GpuSurfaceDesc* surface, const GpuStateSnapshot* state, uint32_t flags,
                      uint32_t colour, uint32_t zs);
int gpu_backend_draw(const GpuSurfaceDesc* surface, const GpuDrawArgs* args);
void gpu_backend_present();
// The device thread's idle, at the end of every pass: the window's messages are pumped when no
// present (or idle) pumped them for 10 ms, once the window exists.
void gpu_backend_idle();
// 1 when the program (by its hash) has a vertex shader, translated and compiled at its first
// call; 0 when it has none: the draw pipeline transforms its vertices on the processor.
int gpu_backend_prepare_vertex_program(uint64_t hash, const uint32_t* words, uint32_t count,
                                       uint32_t input_mask);
// Hands the title's semaphore to the executor once it exists (unless the fence mirror serves).
void gpu_fence_handover();
// Counts one pass of the device thread for the statistics.
void gpu_stats_note_mirror_pass();

// --- for tests and tools ----------------------------------------------------------------------

// Creates the device and window when there are none (as the first operation does).
void gpu_backend_device_init();
// The render scale in force.
uint32_t gpu_backend_scale();
// The render target of a guest surface address, read back as BGRA words of its scaled size;
// false when there is none.
bool gpu_backend_read_target(uint32_t address, std::vector<uint32_t>* pixels, uint32_t* width,
                             uint32_t* height);
// The depth buffer of a guest depth-surface address, read back as its 24-bit depths (0 to
// 0xFFFFFF, the stencil left out) of its scaled size; false when there is none.
bool gpu_backend_read_depth(uint32_t address, std::vector<uint32_t>* values, uint32_t* width,
                            uint32_t* height);
// The guest size of the target at an address (0 × 0 when none).
void gpu_backend_target_size(uint32_t address, uint32_t* width, uint32_t* height);
// Number of render targets in the table, and frames presented so far.
int gpu_backend_target_count();
uint32_t gpu_backend_frame();
// The game window (an HWND).
void* gpu_backend_window();
// The next present writes its picture as a top-down 32-bit BMP (before the swap chain shows it);
// asked for from any thread.
void gpu_backend_screenshot_at_next_present(const char* path);
// Number of pixel shaders in the cache and of blend and depth-stencil state objects made.
uint32_t gpu_backend_pixel_shader_count();
uint32_t gpu_backend_state_objects_made();
// Pixel shaders that did not compile (their draws are skipped), and vertex programs that did
// not (transformed on the processor).
uint32_t gpu_backend_pixel_shader_failures();
uint32_t gpu_backend_vertex_program_failures();
// Draws not made, for the run: their pixel shader did not compile, a pixel they drop needs the
// discard statement that the compiler lacks, or their data is beyond the upload limits.
uint32_t gpu_backend_skipped_draws();
