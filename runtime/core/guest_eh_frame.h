// The exception-registration frame that the title's compiler builds on the guest stack in
// constructors, destructors, creators and initialisers, linked at the head of the thread's
// exception chain (the word FS:[0], the first word of the thread block).
//
//   uint32_t eh = guest_eh_link(c, 0x27E828);  // PUSH -1 / PUSH handler / MOV EAX, FS:[0] /
//                                              // PUSH EAX / MOV FS:[0], ESP
//   ...
//   guest_eh_set_state(eh, 0);                 // MOV [frame + 8], 0 (e.g. [EBP-4])
//   ...
//   guest_eh_unlink(c, eh);                    // MOV ECX, [frame] / MOV FS:[0], ECX; ESP back
//
// The frame, 12 bytes at the guest address that guest_eh_link returns (ESP after the link):
//
//   frame + 0   previous head of the chain (the old FS:[0])
//   frame + 4   guest address of the handler (the function's unwind code)
//   frame + 8   state word: -1 on entry, the number of the region the code is in after
//
// In a function with an EBP frame the link follows PUSH EBP / MOV EBP, ESP, so the state word is
// [EBP-4], the handler [EBP-8] and the previous head [EBP-12]. The link leaves the previous head
// in EAX, as the guest's MOV EAX, FS:[0] does. The unlink puts the previous head back into FS:[0]
// and ESP at frame + 12 (where it was before the link; in an EBP function that is EBP, ready for
// the epilogue); which register the guest used to carry the word back differs from function to
// function, so the unlink writes none.
#pragma once

#include <cassert>
#include <cstdint>

#include "runtime/core/guest_context.h"
#include "runtime/core/guest_memory.h"

inline constexpr uint32_t kGuestEhPrevious = 0;
inline constexpr uint32_t kGuestEhHandler = 4;
inline constexpr uint32_t kGuestEhState = 8;
inline constexpr uint32_t kGuestEhFrameBytes = 12;

// Links a frame with state -1 and the handler at FS:[0]; returns the frame's guest address.
inline uint32_t guest_eh_link(GuestContext& c, uint32_t handler) {
  c.push(0xFFFFFFFFu);
  c.push(handler);
  c.g_eax = ld32(c.g_fs_base);
  c.push(c.g_eax);
  st32(c.g_fs_base, c.g_esp);
  return c.g_esp;
}

// The frame's state word (the region the function is in; -1 outside all of them).
inline void guest_eh_set_state(uint32_t frame, int32_t state) {
  st32(frame + kGuestEhState, static_cast<uint32_t>(state));
}

inline int32_t guest_eh_state(uint32_t frame) {
  return static_cast<int32_t>(ld32(frame + kGuestEhState));
}

// Unlinks the frame: FS:[0] = the previous head, ESP = frame + 12.
inline void guest_eh_unlink(GuestContext& c, uint32_t frame) {
  // ESP above the frame here means the frame's stack was given back already.
  assert(c.g_esp <= frame && "exception frame unlinked after its stack was released");
  st32(c.g_fs_base, ld32(frame + kGuestEhPrevious));
  c.g_esp = frame + kGuestEhFrameBytes;
}
