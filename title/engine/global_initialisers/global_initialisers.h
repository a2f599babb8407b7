// The title's dynamic initialisers of global objects and the exit routines that destroy them.
//
// The runtime library's start-up calls every initialiser once, before the title's main routine.
// Most construct one object at a fixed address and hand the address of its exit routine to
// atexit; the exit processing (only reached through the runtime library's exit function) runs the
// registered routines from the last registered back to the first.
//
// Every initialiser and exit routine takes no arguments, returns nothing anybody reads and leaves
// ESI, EDI, EBX and EBP as it found them.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/symbols/platform.h"

// Words of global records that only the initialisers and exit routines touch (their owners name
// no field for them).
namespace GlobalExitFields {
// The sound-bank list {allocated, grow-by, count, array}: the array of bank pointers.
inline constexpr uint32_t kSoundBankArray = 12;
// The reward table's two blocks, each a pointer followed by a 16-bit count.
inline constexpr uint32_t kRewardBlockA = 0;
inline constexpr uint32_t kRewardCountA = 4;
inline constexpr uint32_t kRewardBlockB = 20;
inline constexpr uint32_t kRewardCountB = 24;
}  // namespace GlobalExitFields

// Title-image data that the initialisers and exit routines name but that has no symbol row of its
// own yet (other libraries' tests write these addresses out as numbers).
namespace GlobalImageData {
inline constexpr uint32_t kPromptHolderData0 = 0x2EEF10;  // prompt data of owned element 0
inline constexpr uint32_t kPromptHolderData1 = 0x2EEF04;  // prompt data of owned element 1
inline constexpr uint32_t kOptionsMenuItems = 0x347628;   // the options menu's 8 item holders
}  // namespace GlobalImageData

namespace GlobalInit {
// The element size of the static MenuItemHolder arrays and of the owned-object array.
inline constexpr uint32_t kHolderArrayStride = 72;
inline constexpr uint32_t kOwnedArrayCount = 3;
// The inverse of the bone register permutation: 30 words.
inline constexpr uint32_t kBoneRegisters = 30;
// The cleared blocks of the render-state and texture-stage shadows (words).
inline constexpr uint32_t kRenderStateShadowClearFrom = 16;  // bytes into the render-state shadow
inline constexpr uint32_t kRenderStateShadowClearWords = 166;
inline constexpr uint32_t kTextureStageShadowWords = 128;
// The pair registry's first reservation: the capacity grows in steps of 16 from 16 until it holds
// 512 pairs of 8 bytes.
inline constexpr uint32_t kPairRegistryStep = 16;
inline constexpr uint32_t kPairRegistryWanted = 512;
inline constexpr uint32_t kPairRegistryPairSize = 8;
// The frame timer's starting rates.
inline constexpr uint32_t kFrameTimerRate = 60;
inline constexpr uint32_t kFrameTimerWindow = 120;
// The ten point-list query records of 36 bytes.
inline constexpr uint32_t kPointListQueries = 10;
inline constexpr uint32_t kPointListQuerySize = 36;
}  // namespace GlobalInit

// The six seeded tuning floats (guest_data::SeededFloats), in the order they are drawn.
namespace SeededFloats {
inline constexpr uint32_t kFirst = 0;
inline constexpr uint32_t kSecond = 4;
inline constexpr uint32_t kThird = 8;
inline constexpr uint32_t kFourth = 12;
inline constexpr uint32_t kFifth = 16;
inline constexpr uint32_t kSixth = 20;
inline constexpr uint32_t kCount = 6;
}  // namespace SeededFloats

// Hands an exit routine to atexit and removes the argument as the initialisers do (POP ECX), so
// ECX holds the routine's address afterwards. atexit's result is not looked at.
inline void global_register_exit(GuestContext& c, uint32_t ret, uint32_t exit_routine) {
  c.icall_cdecl(ret, guest_addr::Crt_atexit, exit_routine);
  c.g_ecx = exit_routine;
}

// A construct-and-register initialiser: the constructor with ECX = the object and its stack
// arguments (which it pops), then atexit(exit routine).
template <class... A>
inline void global_construct(GuestContext& c, GuestSite site, uint32_t ctor, uint32_t object,
                             uint32_t exit_routine, A... args) {
  c.icall_this(site(1), ctor, object, args...);
  global_register_exit(c, site(2), exit_routine);
  c.ret(0);
}

// A register-only initialiser: its object is initialised data of the title image.
inline void global_register_only(GuestContext& c, GuestSite site, uint32_t exit_routine) {
  global_register_exit(c, site(1), exit_routine);
  c.ret(0);
}

// An exit routine of the destructor form: ECX = the object, then a jump to the destructor, which
// returns straight to the exit routine's caller.
inline void global_exit_jump(GuestContext& c, uint32_t dtor, uint32_t object) {
  c.g_ecx = object;
  c.ijump(dtor);
}

// An exit routine of the array form: the runtime library's array destructor (which pops its four
// arguments) destroys the elements from the last to the first.
inline void global_exit_array(GuestContext& c, GuestSite site, uint32_t array, uint32_t size,
                              uint32_t count, uint32_t dtor) {
  c.icall_std(site(1), guest_addr::Crt_ArrayDestruct, array, size, count, dtor);
  c.ret(0);
}

// An exit routine that passes a word to MemFree untested and leaves the word as it is.
void global_exit_free_word(GuestContext& c, GuestSite site, uint32_t word);

// An exit routine step: when the word is non-zero, MemFree on it, then the word = 0.
void global_free_and_clear(GuestContext& c, uint32_t ret, uint32_t word);
