// Where the title imports each kernel export: the guest address of the thunk-table slot that
// holds an ordinal's import, for stand-ins that call a kernel export the way the title's code
// does (through that slot).
//
//   uint32_t slot = kernel_import_slot(255);   // PsCreateSystemThreadEx
//   if (slot != 0) c.icall_std(ret, ld32(slot), args...);
//
// The kernel replacement records every ordinal it finds while it rewrites the title's thunk
// table at start-up; before that, and for ordinals the title does not import, the lookup answers
// 0. The slots keep their guest addresses through the rewrite, so a call through ld32(slot) after
// it reaches the kernel bridge.
#pragma once

#include <cstdint>

// Kernel export ordinals run from 1 to 378.
inline constexpr uint32_t kKernelImportOrdinalMax = 378;

// Guest address of the slot that imports `ordinal`; 0 when the title does not import it (or
// the table was not installed yet). An ordinal imported by two slots answers the first recorded.
uint32_t kernel_import_slot(uint32_t ordinal);

// For the kernel replacement: notes that the slot at guest address `slot` imports `ordinal`.
// The first slot recorded for an ordinal stays; ordinals outside 1..378 and slot 0 are ignored.
void kernel_import_slot_record(uint32_t ordinal, uint32_t slot);
// Forgets every recorded slot.
void kernel_import_slots_reset();
