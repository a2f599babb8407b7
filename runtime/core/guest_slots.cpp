/*
 * Looks up the declared interface of a virtual table's slot and checks virtual calls against it.
 * The registrar keeps only pointers to the row arrays, so these must outlive the lookups. A lookup
 * searches the sorted known rows first, then falls back to the tables of rules, which it
 * identifies by reading guest memory. The current slot call is separate, per-thread state that is
 * swapped on enter and put back on leave.
 */
#include "runtime/core/guest_slots.h"

#include <algorithm>
#include <cstdio>

#include "runtime/core/dispatch.h"
#include "runtime/core/guest_memory.h"

namespace {

// Constant-initialised, so the generated registrar may run in any order of static initialisation.
const GuestSlotRow* s_slot_rows = nullptr;
size_t s_slot_count = 0;
const GuestFoundSlots* s_found = nullptr;
size_t s_found_count = 0;

thread_local GuestSlotCall s_slot_call{nullptr, 0};

const char* conv_name(GuestConv conv) {
  switch (conv) {
    case GuestConv::kCdecl:
      return "cdecl";
    case GuestConv::kStdcall:
      return "stdcall";
    case GuestConv::kThiscall:
      return "thiscall";
    case GuestConv::kFastcall:
      return "fastcall";
    case GuestConv::kRegs:
      return "regs";
  }
  return "?";
}

// The rows of a known table at `table` (count 0 when there are none).
const GuestSlotRow* known_table_rows(uint32_t table, size_t* count) {
  const GuestSlotRow* end = s_slot_rows + s_slot_count;
  // The binary search relies on the rows being sorted by table; before registration the range is
  // empty and the count comes out 0.
  const GuestSlotRow* first = std::lower_bound(
      s_slot_rows, end, table, [](const GuestSlotRow& r, uint32_t t) { return r.table < t; });
  const GuestSlotRow* last = first;
  while (last != end && last->table == table) ++last;
  *count = static_cast<size_t>(last - first);
  return first;
}

// The rows of the table a rule finds at `table`, those of the slots before the table's end (count
// 0 when no rule finds it): `table` is one of the rule's tables, and the only one whose anchor slot
// holds the anchor, as the loaded image's bindings find it.
const GuestSlotRow* found_table_rows(uint32_t table, size_t* count) {
  *count = 0;
  for (size_t f = 0; f < s_found_count; ++f) {
    const ImageTableRule& r = *s_found[f].rule;
    uint32_t k = 0;
    while (k < r.table_count && r.tables[k] != table) ++k;
    if (k == r.table_count) continue;
    // Holders are counted over all the rule's tables, so a second table with the anchor word makes
    // the rule match none.
    uint32_t holders = 0;
    for (uint32_t t = 0; t < r.table_count; ++t) {
      holders += ld32(r.tables[t] + 4 * r.anchor_slot) == r.anchor_word ? 1 : 0;
    }
    if (holders != 1 || ld32(table + 4 * r.anchor_slot) != r.anchor_word) continue;
    // An absent or zero end means the top of the 32-bit address space. The sums are 64-bit so that
    // a table near the top cannot wrap and pass the test. With a table at 0x2A0000 ending at
    // 0x2A000C, slot 2 ends exactly there and is kept, while slot 3 would end at 0x2A0010 and
    // stops the count.
    const uint64_t end = r.table_ends != nullptr && r.table_ends[k] != 0 ? r.table_ends[k]
                                                                          : uint64_t{1} << 32;
    const GuestSlotRow* rows = s_found[f].rows;
    size_t n = 0;
    while (n < s_found[f].count && uint64_t{table} + 4 * uint64_t{rows[n].slot} + 4 <= end) ++n;
    *count = n;
    return rows;
  }
  return nullptr;
}

}  // namespace

// Replaces any earlier registration rather than adding to it, and takes no lock.
GuestSlotRegistrar::GuestSlotRegistrar(const GuestSlotRow* rows, size_t count,
                                       const GuestFoundSlots* found, size_t found_count) {
  s_slot_rows = rows;
  s_slot_count = count;
  s_found = found;
  s_found_count = found_count;
}

const GuestSlotRow* guest_declared_slot(uint32_t table, uint32_t slot) {
  size_t count = 0;
  const GuestSlotRow* rows = guest_declared_table(table, &count);
  for (size_t i = 0; i < count; ++i) {
    if (rows[i].slot == slot) return &rows[i];
  }
  return nullptr;
}

const GuestSlotRow* guest_declared_table(uint32_t table, size_t* count) {
  const GuestSlotRow* rows = known_table_rows(table, count);
  // Known rows win, and guest memory is not read when there are no rules.
  if (*count != 0 || s_found_count == 0) return rows;
  const GuestSlotRow* found = found_table_rows(table, count);
  return found != nullptr ? found : rows;
}

const GuestSlotRow* guest_declared_slots(size_t* count) {
  *count = s_slot_count;
  return s_slot_rows;
}

void guest_check_vcall(uint32_t table, uint32_t slot, uint32_t pushed) {
  const GuestSlotRow* row = guest_declared_slot(table, slot);
  if (row == nullptr || row->iface.unchecked) return;
  // A cdecl row counts as removing 0 whatever its pops field says, so a call that pushes nothing
  // passes.
  const uint32_t removes = row->iface.conv == GuestConv::kCdecl ? 0u : row->iface.pops;
  if (pushed == removes) return;
  char what[256];
  if (row->iface.conv == GuestConv::kCdecl) {
    std::snprintf(what, sizeof what,
                  "called through slot %u of %s with %u bytes pushed, a virtual call whose callee "
                  "removes them: the function it holds is cdecl and removes none",
                  slot, row->table_name, pushed);
  } else {
    std::snprintf(what, sizeof what,
                  "called through slot %u of %s with %u bytes pushed: the function it holds is %s "
                  "and removes %u",
                  slot, row->table_name, pushed, conv_name(row->iface.conv), removes);
  }
  guest_check_report(row->function_name, row->function, what);
}

GuestSlotCall guest_slot_call_current() { return s_slot_call; }

// The caller must keep the returned value and hand it to guest_slot_call_leave, or an outer call's
// row is lost after a nested one.
GuestSlotCall guest_slot_call_enter(const GuestSlotRow* row, uint32_t target) {
  GuestSlotCall previous = s_slot_call;
  s_slot_call = {row, target};
  return previous;
}

void guest_slot_call_leave(GuestSlotCall previous) { s_slot_call = previous; }
