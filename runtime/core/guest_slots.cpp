#include "runtime/core/guest_slots.h"

#include <algorithm>
#include <cstdio>

namespace {

// Constant-initialised, so the generated registrar may run in any order of static initialisation.
const GuestSlotRow* s_slot_rows = nullptr;
size_t s_slot_count = 0;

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

}  // namespace

GuestSlotRegistrar::GuestSlotRegistrar(const GuestSlotRow* rows, size_t count) {
  s_slot_rows = rows;
  s_slot_count = count;
}

const GuestSlotRow* guest_declared_slot(uint32_t table, uint32_t slot) {
  const GuestSlotRow* end = s_slot_rows + s_slot_count;
  const GuestSlotRow* it = std::lower_bound(
      s_slot_rows, end, table, [](const GuestSlotRow& r, uint32_t t) { return r.table < t; });
  for (; it != end && it->table == table; ++it) {
    if (it->slot == slot) return it;
  }
  return nullptr;
}

const GuestSlotRow* guest_declared_table(uint32_t table, size_t* count) {
  const GuestSlotRow* end = s_slot_rows + s_slot_count;
  const GuestSlotRow* first = std::lower_bound(
      s_slot_rows, end, table, [](const GuestSlotRow& r, uint32_t t) { return r.table < t; });
  const GuestSlotRow* last = first;
  while (last != end && last->table == table) ++last;
  *count = static_cast<size_t>(last - first);
  return first;
}

const GuestSlotRow* guest_declared_slots(size_t* count) {
  *count = s_slot_count;
  return s_slot_rows;
}

void guest_check_vcall(uint32_t table, uint32_t slot, uint32_t pushed) {
  const GuestSlotRow* row = guest_declared_slot(table, slot);
  if (row == nullptr || row->iface.unchecked) return;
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

GuestSlotCall guest_slot_call_enter(const GuestSlotRow* row, uint32_t target) {
  GuestSlotCall previous = s_slot_call;
  s_slot_call = {row, target};
  return previous;
}

void guest_slot_call_leave(GuestSlotCall previous) { s_slot_call = previous; }
