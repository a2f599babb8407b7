// Diagnostics of the software draw pipeline: the texture-use table and texture dumps, the
// triangle-count line and the first framebuffer dumps of screen-space draws, and the
// fixed-function and vertex-program traces. Standard error and dump files only; none of it
// changes what is drawn. Device thread. No Windows header.
#pragma once

#include <cstdint>
#include <string>

// A primitive whose stage 0 is usable: counts its texture, dumping new ones (RECOMP_TEX_DUMP).
void tex_use_track();
// Writes the current stage-0 texture as a 24-bit BMP (when RECOMP_TEX_DUMP is set): not where its
// path passes the system's 259 characters, which one line says the first time.
void tex_dump(uint32_t index);
// The texture-use lines of the executor's summary.
void tex_use_report();
// After a screen-space primitive: the triangle line and the first framebuffer dumps.
void sw_diag_screen_primitive(uint32_t triangles_before);
// After a fixed-function primitive was transformed (ffp_batches already counted).
void ffp_trace(const float (*transformed)[32], uint32_t n);
// After a vertex-program primitive was transformed on the processor.
void vsh_trace(const float (*transformed)[32], uint32_t n);


// The folder of the GPU diagnostics' dump files: RECOMP_GPU_DUMP_DIR, else the current folder.
// Returns the path of a file name in it.
std::string gpu_dump_path(const char* file_name);

// The spike detector (RECOMP_SPIKE) on a vertex-program batch about to go to the back end:
// vertices = the batch's input columns (attribute_count four-float columns per vertex), indices
// rebased to first, defaults of the attributes the mask leaves out.
void spike_check(const float* vertices, const uint32_t* indices, uint32_t index_count,
                 uint32_t first, uint32_t vertex_count, uint32_t input_mask,
                 uint32_t attribute_count, const float (*defaults)[4], uint64_t program);
// Writes spk<n>_<kind>.txt to the dump folder: the program, the inputs (for a hit), the constants
// against the history of this (program, vertex count) and the program's instructions.
void spike_dump(uint64_t program, uint32_t vertex_count, const char* kind, uint32_t vertex,
                const float (*inputs)[4], uint32_t input_count);
