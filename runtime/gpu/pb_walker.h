// The pushbuffer walkers. The title's graphics library writes NV2A commands into contiguous guest
// memory and moves DMA_PUT; the walkers decode method headers, jumps, calls and returns between
// the last position and put, and hand every (subchannel, method, parameter) to the executor.
//
// The scan walker (default) walks byte ranges that the device thread gives it and follows the jump
// at the buffer end across a wrap. The DMA walker (RECOMP_PB_WALK=dma) keeps its own position,
// carries an unfinished method over to the next walk, publishes its progress in DMA_GET and
// restarts when the title moves DMA_GET. Device thread only. No Windows header.
#pragma once

#include <cstdint>

// 1 for the DMA walker, 0 for the scan walker (the device's RECOMP_PB_WALK).
int pb_walk_mode();
// 1 when the device was made with RECOMP_PB_EXEC or RECOMP_PB_SCAN: otherwise the walkers do
// nothing.
int pb_exec_enabled();
// 1 when the device was made with RECOMP_PB_EXEC: only then are parameters executed.
int pb_exec();

// Scan-walks [from, to) (guest addresses in the contiguous window).
void pb_walk_segment(uint32_t from, uint32_t to);
// Scan-walks up to the first jump after from (at most length bytes); its target without the
// window bit, or 0.
uint32_t pb_walk_wrap(uint32_t from, uint32_t length);
// Places the DMA walker at get AND 0x0FFFFFFC.
void pb_walk_reset(uint32_t get);
// Runs the DMA walker up to put AND 0x0FFFFFFC.
void pb_walk(uint32_t put);
// 1 while a walker is inside a called subroutine.
int pb_in_call();
// The periodic report.
void pb_report();
// The label of a method for the inventory report ("" when unlisted).
const char* nv2a_method_name(uint32_t method);

// The vblank count sampled when the last scan segment or wrap walk began.
uint32_t walk_vblank();

struct PbStats {
  uint32_t segments, words, jumps, calls, unrecognised, cuts, wraps, bad_targets;
  uint32_t inventory_entries;
};
PbStats pb_stats();
// The inventory count of a (subchannel, method) pair (0 when not seen).
uint32_t pb_inventory_count(uint32_t subchannel, uint32_t method);
// The DMA walker's position (0xFFFFFFFF before it is placed).
uint32_t pb_dma_position();

// Where the executor's calls go; nv2a_method_execute unless a test installs another (in the
// current device).
using PbExecuteFn = void (*)(uint32_t subchannel, uint32_t method, uint32_t param);
void pb_set_execute_for_test(PbExecuteFn fn);
