// The NV2A device thread and its register window at guest 0xFD000000.
//
// The window is 16 MB of plain memory the title reads and writes directly; one host thread keeps
// it plausible. On every pass it acknowledges the busy and pending bits the title waits on, keeps
// the FIFO status bits set, completes fences, re-applies held guest words, completes listed DSP
// command words and follows the pushbuffer from the last put position to DMA_PUT, which runs
// every NV2A method through the executor. All GPU work happens on this thread. No Windows header.
#pragma once

#include <cstdint>

struct StartupHooks;

inline constexpr uint32_t kNv2aRegPmcIntr = 0x000100;
inline constexpr uint32_t kNv2aRegPfb410 = 0x100410;
inline constexpr uint32_t kNv2aRegPgraphB10 = 0x400B10;
inline constexpr uint32_t kNv2aRegPcrtcIntr = 0x600100;
inline constexpr uint32_t kNv2aRegPcrtcStart = 0x600800;
inline constexpr uint32_t kNv2aRegDmaPut = 0x800040;
inline constexpr uint32_t kNv2aRegDmaGet = 0x800044;
inline constexpr uint32_t kNv2aBusyAckCount = 6;
inline constexpr uint32_t kFenceMirrorMax = 4;
inline constexpr uint32_t kPokeHoldMax = 8;
inline constexpr uint32_t kDspAckMax = 8;

// Host address of an NV2A register (offset from 0xFD000000), or null when the window does not
// exist or offset + 4 exceeds the window.
uint32_t* nv2a_register_ptr(uint32_t offset);

// One acknowledgement pass: clears the busy and pending bits (PMC bit 24 and PCRTC bit 0 stay
// while the vblank is live; the PFB bit stays while a flip is held).
void nv2a_busy_ack(int flip_held);
void nv2a_busy_ack_all();

// Appends a fence mirror (0, or -1 when the table holds 4 entries already).
int fence_mirror_add(uint32_t device_pointer, uint32_t put_offset, uint32_t get_offset);
// The first valid fence word address of the mirrors in [0x80000000, 0x83FFFFFC], or 0.
uint32_t fence_mirror_probe();

// Parses the device's RECOMP_POKE into the hold table (up to 8 address[:value] entries).
void poke_hold();
// Parses the device's RECOMP_DSP_ACK into the device thread's acknowledgement list (up to 8
// addresses).
void dsp_ack_arm();

// One pass of the device thread (everything but the final yield).
void nv2a_device_pass();

// Starts the current device's thread (arming the DSP list and the holds first; with no current
// device, one is made from the switches and made current); called by the layout once the window
// exists. A thread that cannot be started ends the program with exit code 1, after the line
// "[gpu] <host call> (the NV2A device thread) failed: 0x<error>".
void nv2a_device_thread_start();
// Stops it: sets the stop flag and waits up to wait_ms. True when the thread has ended (or never
// ran); false when it is still running, so the window must stay mapped.
bool nv2a_device_thread_stop(uint32_t wait_ms);

// Fills the layout's device-thread start and stop points and the program's fence-mirror point.
void gpu_register(StartupHooks& startup);

// The standalone video-overlay device never exists here: no snapshot is ever made.
struct Nv2aPvideoSnapshot {
  uint32_t regs[1024];
  uint32_t flags;
};
bool nv2a_pvideo_read_overlay(Nv2aPvideoSnapshot* out);
void nv2a_pvideo_buffer_done(int buffer);

// The clocks of the front end (null: the host's): the millisecond tick of the device thread and
// the nanosecond clock of flip pacing. Part of the current device; tests install fakes.
struct GpuClocks {
  uint32_t (*tick_ms)() = nullptr;
  uint64_t (*now_ns)() = nullptr;
};
GpuClocks& gpu_clocks();
uint32_t gpu_tick_ms();
uint64_t gpu_now_ns();

// For tests: where the acknowledgement asks whether the vblank is live (null: vblank_is_live).
void nv2a_set_vblank_live_source_for_test(int (*live)());
// For tests: what starts the device thread (null: gpu_thread_create).
struct GpuThreadFailure;
using Nv2aThreadCreate = void* (*)(void (*fn)(void*), void* arg, GpuThreadFailure* failure);
void nv2a_set_thread_create_for_test(Nv2aThreadCreate create);
