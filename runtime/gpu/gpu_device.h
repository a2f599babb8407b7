// The GPU front end as one device: the device thread and its tables, the walkers, the executor,
// the graphics-state record, flip pacing, the vertex-program store, the diagnostics and the
// software renderer keep their state in one record, created with the front end's switches and
// destroyed by its owner. One device is current; the functions of the front end work on it. The
// game program creates its device from the switches when the device thread starts (after the
// environment defaults are applied); tests create one with the switches they want. No Windows
// header.
#pragma once

#include <cstdint>
#include <string>

// The switches of the front end, read once when the device is created (the defaults are the
// switches' own for an unset variable).
struct GpuConfig {
  bool pb_exec = false;   // the walkers hand parameters to the executor
  bool pb_scan = false;   // the walkers run (without executing) and report the method inventory
  bool dma_walk = false;  // the DMA walker instead of the scan walker
  // Flip pacing: 0 off, 1 on, 2 edge; the switch's text, for the line that reports the choice
  // (flip_pacing_given: the switch was set with a value).
  int flip_pacing = 0;
  bool flip_pacing_given = false;
  std::string flip_pacing_text;
  int64_t report_ms = 10000;   // the period of the pushbuffer report, in ms
  bool poke_given = false;     // RECOMP_POKE was set
  std::string poke;            // address[:value] entries held in guest memory
  std::string dsp_ack;         // DSP command-word addresses completed at once
  bool exec_verbose = false;   // per-method, draw and flip lines
  bool trace_methods = false;  // the frame trace lists every method
  std::string frame_trace;     // the frame trace's trigger file ("" off)
  std::string fb_dump_flips;   // "1", or a trigger file: framebuffer dumps at flips ("" off)
  bool raster_test = false;    // a self-test triangle after every clear
  std::string fb_dump;         // the prefix of framebuffer dumps ("" none)
  std::string peek;            // guest words the report prints
  std::string peek_chain;      // a pointer chain the report follows
  bool unhandled_all = false;  // the report lists every unhandled method
  bool find_nan = false;       // the report searches guest RAM for NaN matrices
  bool find_quad = false;      // the first report searches guest RAM for a 640 x 480 quad
  bool tex_state = false;      // the report prints the texture stage 0 methods
  bool vsh_dump = false;       // vertex-program listings and constant lines
  // The software renderer.
  int raster_threads = -1;        // raster threads asked for (-1: the processor's count less 4)
  bool clip_near_z = true;        // clipping at the viewport's near depth
  bool no_combiners = false;      // the register combiners are ignored
  bool swizzled_rt = true;        // swizzled colour surfaces are drawn
  bool gpu_vsh = true;            // vertex-program draws go to the back end
  bool inline_cpu = false;        // inline-array draws are transformed on the processor
  bool no_vsh = false;            // vertex programs are not run
  bool ffp_flip_normals = false;  // normals facing away from the eye are flipped
  int64_t vsh_trace = 0;          // vertex-program batches traced
  bool ffp_trace = false;         // fixed-function transforms traced
  std::string tex_dump;           // the prefix of texture dumps ("" none)
  int64_t tex_dump_every = 0;     // a texture is dumped again every this many uses (0 never)
  bool spike = false;             // the spike detector looks at vertex-program batches
};
GpuConfig gpu_config_from_switches();

struct GpuDevice;
// Creates a device with every module in its starting state; it is not made current.
GpuDevice* gpu_create(const GpuConfig& config);
// Destroys a device: stops its thread (waiting up to a second) and frees its buffers; the
// current device is first made none.
void gpu_destroy(GpuDevice* device);
void gpu_set_current(GpuDevice* device);
GpuDevice* gpu_current();
// The current device's switches (there must be one).
const GpuConfig& gpu_config();
