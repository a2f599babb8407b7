// Diagnostics of the software draw pipeline: the texture-use table and texture dumps, the
// triangle-count line and the first framebuffer dumps of screen-space draws, and the
// fixed-function and vertex-program traces. Standard error and dump files only; none of it
// changes what is drawn. Device thread. No Windows header.
#pragma once

#include <cstdint>

// A primitive whose stage 0 is usable: counts its texture, dumping new ones (RECOMP_TEX_DUMP).
void tex_use_track();
// Writes the current stage-0 texture as a 24-bit BMP (when RECOMP_TEX_DUMP is set).
void tex_dump(uint32_t index);
// The texture-use lines of the executor's summary.
void tex_use_report();
// After a screen-space primitive: the triangle line and the first framebuffer dumps.
void sw_diag_screen_primitive(uint32_t triangles_before);
// After a fixed-function primitive was transformed (ffp_batches already counted).
void ffp_trace(const float (*transformed)[32], uint32_t n);
// After a vertex-program primitive was transformed on the processor.
void vsh_trace(const float (*transformed)[32], uint32_t n);

void sw_diag_reset_for_test();
