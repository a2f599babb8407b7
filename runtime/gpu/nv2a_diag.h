// Diagnostics of the NV2A front end, all on the device thread and on standard error: the
// periodic report, the frame trace switched on by a trigger file, verbose method, draw and flip
// lines, framebuffer dumps to BMP files and guest-memory peeks. None changes the graphics state.
// No Windows header.
#pragma once

#include <cstdint>

void nv2a_report();
// Called at every flip increment.
void frame_trace_step();
// 1 while a frame is being traced.
int frame_trace_active();
// Per-method lines (verbose and trace), for every executed triple.
void nv2a_diag_method(uint32_t subchannel, uint32_t method, uint32_t param);
// The trace line of a few methods (P_READ, P_WRITE, colour offset, clear).
void nv2a_diag_trace_method(uint32_t method, uint32_t param);
// After each draw.
void nv2a_diag_draw();
// At FLIP_STALL: the trace line before the flip, the dump and the verbose line after it.
void nv2a_diag_flip_stall_trace();
void nv2a_diag_flip_stall_after();
// One framebuffer dump (when RECOMP_FB_DUMP is set): none where its path passes the system's 259
// characters, which one line says the first time.
void fb_dump_bmp();
// Whether framebuffer dumps are taken at flips (the device's RECOMP_FB_DUMP_FLIPS).
bool fb_dump_flip_mode();
void peek_report();
void peek_chain_report();
