// Emulation of one host instruction that faulted on a trapped device-register page.
//
// Device registers the title programs directly live in guest pages that are kept no-access, so
// every access raises an access violation in translated code. The decoder reads the x86-64
// instruction at the faulting instruction pointer, performs the access through the device's read
// and write callbacks, writes a loaded value into the destination register, sets CF, ZF, SF and
// OF for the forms that define them (PF and AF keep their old values) and moves the instruction
// pointer past the instruction. It knows nothing of the device: the caller passes the offset of
// the access inside the device's window; the decoder never computes an effective address.
//
// Recognised forms: MOV to and from a register (0x88-0x8B), MOV of an immediate (0xC6, 0xC7),
// MOVZX of a byte or word (0x0F 0xB6, 0x0F 0xB7), ADD/OR/AND/SUB/XOR/CMP with a register
// (0x00-0x3D) or an immediate (0x80, 0x81, 0x83), TEST with a register (0x84, 0x85) or an
// immediate (0xF6, 0xF7), with the 0x66 and REX prefixes (0xF2 and 0xF3 are skipped). Anything
// else (ADC, SBB, MOVSX, LOCK, string moves, the 0x67 and segment prefixes) is refused before any
// callback runs, and the context is left as it was. So are the register-only forms (ModRM mod 3)
// of every opcode, which cannot fault on a device page. The code bytes are read only as far as
// the bytes before them say the instruction goes (an opcode it does not decode is refused before
// a byte after it is read) and never past the 15th, so an instruction at the end of a readable
// page is decoded without touching the page after it.
//
// The decoder has no state: it runs on the faulting thread inside the exception handler.
#pragma once

#include <cstdint>

// Device callbacks. Sizes are 1, 2, 4 or 8; the decoder masks a read's result to the size where
// it uses it, and hands writes a value already masked to the size.
using MmioReadFn = uint64_t (*)(void* device, uint32_t offset, unsigned size);
using MmioWriteFn = void (*)(void* device, uint32_t offset, uint64_t value, unsigned size);

// The parts of a saved thread context the decoder works on: the sixteen general registers in
// encoding order (RAX, RCX, RDX, RBX, RSP, RBP, RSI, RDI, R8..R15, contiguous), the flags word and
// the instruction pointer, which addresses the code bytes of the faulting instruction.
struct MmioDecodeContext {
  uint64_t* gpr = nullptr;
  uint32_t* eflags = nullptr;
  uint64_t* rip = nullptr;
};

inline constexpr uint32_t kMmioFlagCF = 1u << 0;
inline constexpr uint32_t kMmioFlagZF = 1u << 6;
inline constexpr uint32_t kMmioFlagSF = 1u << 7;
inline constexpr uint32_t kMmioFlagOF = 1u << 11;

// Emulates the instruction at *ctx.rip against the device; true when it was recognised and done
// (registers, flags and the instruction pointer updated), false when it was not (nothing changed,
// no callback ran). Both callbacks must be given.
bool mmio_decode_access(const MmioDecodeContext& ctx, void* device, uint32_t offset,
                        MmioReadFn read, MmioWriteFn write);

// Bytes of ModRM, SIB and displacement that start at modrm.
unsigned mmio_decode_modrm_length(const uint8_t* modrm);

// General register number 0..15 of the context.
uint64_t& mmio_decode_context_reg(const MmioDecodeContext& ctx, unsigned number);

// The same decoder on the host's own saved thread context (a Windows x64 CONTEXT record): non-zero
// when the access was emulated. Defined in the Windows build only.
int mmio_emulate_access(void* host_context, uint32_t offset, void* device, MmioReadFn read,
                        MmioWriteFn write);
