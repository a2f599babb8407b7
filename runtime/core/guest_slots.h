// Declared virtual slots: which function a slot of a title virtual table holds, where the
// documentation gives it.
//
// The slot list (title/symbols/slots.list: table, slot, function) is turned by the generator into
// a table of rows, each with the function's declared interface, that test programs link and
// register here (a program without it has no declared slots). With RECOMP_GUEST_CHECKS the kit's
// virtual-call form checks each call through an object whose virtual table is a declared one
// against the row of the slot it calls: the bytes the caller pushes must be those the function
// removes. The test fixture's fakes installed in a declared slot answer as its function's row.
//
// A table that the slot list declares by a rule (`table NAME where SLOT holds FUNCTION`, with the
// tables it may be) has no address of its own: its rows hold for an object whose virtual table is
// the one the rule finds in guest memory, the only one of the rule's tables whose anchor slot
// holds the anchor, for the slots that lie before the next table the symbol lists know of.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/core/guest_checks.h"

struct ImageTableRule;  // runtime/core/dispatch.h

struct GuestSlotRow {
  uint32_t table;     // guest address of the virtual table (0 in the rows of a rule's table)
  uint32_t slot;      // the word at table + 4 x slot
  uint32_t function;  // guest address of the function it holds (0 for one without an address)
  const char* table_name;
  const char* function_name;
  GuestIface iface;  // the function's declared interface
};

// The rows of a table that a rule finds.
struct GuestFoundSlots {
  const ImageTableRule* rule;
  const GuestSlotRow* rows;  // sorted by slot, each slot once
  size_t count;
};

struct GuestSlotRegistrar {
  // `rows` sorted by (table, slot), each pair once; `found`, the tables found by a rule.
  GuestSlotRegistrar(const GuestSlotRow* rows, size_t count, const GuestFoundSlots* found = nullptr,
                     size_t found_count = 0);
};

// The row of slot `slot` of the declared table at `table` (a known one, or the one a rule finds),
// or null.
const GuestSlotRow* guest_declared_slot(uint32_t table, uint32_t slot);
// The rows of the table at `table` (count 0 when it is not a declared table); of a table a rule
// finds, those of the slots before its end.
const GuestSlotRow* guest_declared_table(uint32_t table, size_t* count);
// Every declared row of a known table, sorted by (table, slot).
const GuestSlotRow* guest_declared_slots(size_t* count);

// The caller's side of a call through slot `slot` of the object whose virtual table is `table`,
// which pushed `pushed` bytes of arguments: when the slot is declared, the bytes must be those its
// function removes (a cdecl function removes none, and a virtual call's callee removes what was
// pushed). A fault is reported through guest_check_report, naming the function and the slot.
void guest_check_vcall(uint32_t table, uint32_t slot, uint32_t pushed);

// The declared slot the call being made goes through, while the kit's virtual-call form runs it
// (null otherwise): the test fixture's fakes at its target follow that slot's row. `target` is
// the word the call reads from the slot.
struct GuestSlotCall {
  const GuestSlotRow* row;
  uint32_t target;
};
GuestSlotCall guest_slot_call_current();
// Set by the virtual-call form around the call (with the checks only); nests.
GuestSlotCall guest_slot_call_enter(const GuestSlotRow* row, uint32_t target);
void guest_slot_call_leave(GuestSlotCall previous);
