// The model queries of an entry reference list, forwarded to the package objects its entries
// name, and the advance of those entries' load states.
#include "title/engine/engine_classes/entry_ref_list.h"

#include "runtime/core/guest.h"
#include "title/engine/core/typed_id.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/engine_classes/model_nodes.h"
#include "title/engine/engine_classes/model_queries.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"

namespace {

// The object entry j names in the owner's loaded package, or 0.
uint32_t entry_ref_object(GuestContext& c, uint32_t ret, uint32_t self, uint32_t j) {
  // Both loads happen on each lookup, so a list always searches whatever package its owner names
  // at that moment.
  uint32_t package = ld32(ld32(self + EntryRefList::kOwner) + PackageFile::kDataPackage);
  c.icall_this(ret, guest_addr::Package_FindEntry92, package,
               ld32(self + EntryRefList::kEntries + j * EntryRefList::kEntrySize));
  return c.g_eax;
}

}  // namespace

// Passes the argument to slot 10 of each object found. The objects' answers are dropped and the
// result is always 0.
GUEST_FUNCTION(0x2360D0, EntryRefList_BroadcastSlot10) {
  uint32_t self = c.g_ecx;
  uint32_t a = c.arg(0);
  // The count is one byte, so a list has at most 255 entries. It is read again on each pass, after
  // the guest calls.
  for (uint32_t j = 0; j < ld8(self + EntryRefList::kCount); ++j) {
    uint32_t object = entry_ref_object(c, site(1), self, j);
    if (object != 0) c.vcall(site(2), object, ModelObject::kSlotQueryColumn, a);
  }
  c.g_eax = 0;
  c.ret(4);
}

// ORs the objects' answers together. The third stack argument is popped but not read; the objects
// get 0 in its place.
GUEST_FUNCTION(0x236120, EntryRefList_QueryBox) {
  uint32_t self = c.g_ecx;
  uint32_t query = c.arg(0);
  uint32_t base = c.arg(1);
  uint32_t result = 0;
  for (uint32_t j = 0; j < ld8(self + EntryRefList::kCount); ++j) {
    uint32_t object = entry_ref_object(c, site(1), self, j);
    if (object == 0) continue;
    c.vcall(site(2), object, ModelObject::kSlotQueryBox, query, model_leaf_record(base, object),
            0u);
    result |= c.g_eax;
    // The flag is tested against the accumulated result, so a zero answer never ends the search,
    // even with the flag set.
    if (result != 0 && ld8(query + BoxQuery::kStopFirst) != 0) break;
  }
  c.g_eax = result;
  c.ret(12);
}

// Unlike the box query this has no early exit: each object found is asked, and the answers are
// ORed.
GUEST_FUNCTION(0x2361C0, EntryRefList_CollectAtPoint) {
  uint32_t self = c.g_ecx;
  uint32_t ctx = c.arg(0);
  uint32_t base = c.arg(1);
  uint32_t flags = c.arg(2);
  uint32_t tag = c.arg(3);
  uint32_t result = 0;
  for (uint32_t j = 0; j < ld8(self + EntryRefList::kCount); ++j) {
    uint32_t object = entry_ref_object(c, site(1), self, j);
    if (object == 0) continue;
    c.vcall(site(2), object, ModelObject::kSlotCollectAtPoint, ctx, model_leaf_record(base, object),
            flags, tag);
    result |= c.g_eax;
  }
  c.g_eax = result;
  c.ret(16);
}

// Each entry word indexes the package's +92 table directly; the part-table entry it names is
// advanced when its typed ID has the class 0x23.
GUEST_FUNCTION(0x237120, EntryRefList_AdvanceStates) {
  uint32_t self = c.g_ecx;
  uint32_t package = c.arg(0);
  for (uint32_t j = 0; j < ld8(self + EntryRefList::kCount); ++j) {
    // Here the word is a table index, not the typed ID that the queries look up. Word 2 gives the
    // table entry 32 bytes in.
    uint32_t word = ld32(self + EntryRefList::kEntries + j * EntryRefList::kEntrySize);
    uint32_t r = guest_self_relative(package + DataPackage::kTable92 + IdTable::kEntries) +
                 word * EntryRefList::kTableEntrySize;
    uint32_t i = ld16(r + EntryRefList::kEntryNumber) & EntryRefList::kEntryNumberMask;
    uint32_t part = guest_self_relative(package + DataPackage::kPartTable + IdTable::kEntries) +
                    i * EntryRefList::kTableEntrySize;
    // The mask drops bit 31 and the low 24 bits, so 0xA3000012 still compares equal to 0x23000000.
    if ((ld32(part) & EntryRefList::kIdClassMask) == EntryRefList::kAdvancedClass) {
      // The callee gets the part entry's number, not its address.
      c.icall_this(site(1), guest_addr::PackageEntry_AdvanceState, package, i);
    }
  }
  c.ret(4);
}
