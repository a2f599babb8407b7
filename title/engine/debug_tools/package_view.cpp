// The inspector page's package manager view: the entries of the manager's two lists by path (with
// the loaded objects of package files), and every loaded package with its sorted records.
#include "runtime/core/guest.h"
#include "title/engine/core/string_array.h"
#include "title/engine/debug_tools/debug_pages.h"
#include "title/engine/debug_tools/browse_page.h"
#include "title/engine/debug_tools/named_table.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/engine/core/ref_string.h"

namespace {

// The seen-array of path pointers: {capacity, count, block}.
struct PackageSeen {
  // The first count words of the block are in use, out of room for capacity words. A zero block
  // means nothing has been allocated yet, so the owner frees it only when it is non-zero.
  uint32_t capacity = 0;
  uint32_t count = 0;
  uint32_t block = 0;
};

// A RefString's characters, or the empty text when it has none.
uint32_t package_chars(uint32_t string) {
  // The argument is the address of the string object, whose first word points to the characters,
  // so a zeroed string object gives the empty text.
  const uint32_t chars = ld32(string);
  return chars != 0 ? chars : guest_data::TextEmpty;
}

// True when the path is already listed; otherwise it is appended.
bool package_seen(GuestContext& c, uint32_t ret, PackageSeen& seen, uint32_t path) {
  // Addresses are compared, not characters, so equal text stored at two addresses counts as two
  // paths.
  for (uint32_t i = 0; i < seen.count; ++i) {
    if (ld32(seen.block + 4 * i) == path) return true;
  }
  // Growth goes to the smallest multiple of the step that holds one more word. The first append
  // passes block 0 to the realloc, and the returned address replaces the old one because the block
  // may move.
  if (seen.count + 1 > seen.capacity) {
    uint32_t capacity = PackageView::kSeenStep;
    while (capacity < seen.count + 1) capacity += PackageView::kSeenStep;
    c.icall_cdecl(ret, guest_addr::MemRealloc, seen.block, capacity * 4);
    seen.block = c.g_eax;
    seen.capacity = capacity;
  }
  st32(seen.block + 4 * seen.count, path);
  ++seen.count;
  return false;
}

}  // namespace

// Takes the page in ECX and fills its table in three phases. Group slots come back in EAX and are
// copied out at once, since the next guest call may overwrite it. Texts built in f1 and the
// package group names are added to the page's names array before the table gets their characters,
// because f1 and f2 are reformatted for later rows. Row names built in f2 are not added there.
GUEST_FUNCTION(0x1DC870, InspectorPage_FillPackageTable) {
  const uint32_t self = c.g_ecx;
  const uint32_t table = ld32(self + TextTablePage::kTable);
  const uint32_t pm = ld32(guest_data::PackageManager);
  const uint32_t names = self + InspectorPage::kNames;
  const uint32_t add_text = guest_addr::NamedTable_AddTextEntry;
  const uint32_t format = guest_addr::RefString_Format;
  {
    GuestLocal strings(c, 4 * RefString::kSize, 4);  // F1, F2, L and the path
    GuestLocal separators(c, RefString::kSize, 4);
    GuestLocal tokens(c, StringArray::kSize, 4);
    GuestLocal sorted(c, StringArray::kSize, 4);  // {capacity, step, count, block}
    // The four strings sit one after another in a single block. Only f1 and f2 are zeroed here, as
    // they live through all phases; leaf and path_s are set anew for each listed entry.
    const uint32_t f1 = strings.addr();
    const uint32_t f2 = f1 + RefString::kSize;
    const uint32_t leaf = f2 + RefString::kSize;
    const uint32_t path_s = leaf + RefString::kSize;
    st32(f1, 0);
    st32(f2, 0);
    PackageSeen seen;
    uint32_t r = 0;
    // A negative slot means the root group has not been requested yet, so an empty list adds no
    // root to the table.
    int32_t g1 = -1;
    int32_t g2 = -1;
    // Phase 1: list B, by path, with the loaded objects of package files.
    for (uint32_t node = ld32(pm + PackageView::kListB); node != 0;) {
      // Links point at the node inside an entry, so the entry's start is found by subtracting the
      // node's offset. The next link is read before the body, which lets the later continue move
      // on.
      const uint32_t entry = node - PackageView::kEntryNode;
      node = ld32(entry + PackageView::kEntryNext);
      if (g1 < 0) {
        c.vcall(site(1), table, NamedTableLayout::kGetGroupSlot, guest_data::TextInspectorListBRoot,
                0u, 0u);
        g1 = static_cast<int32_t>(c.g_eax);
      }
      const uint32_t path = ld32(entry + PackageView::kEntryPath);
      // Skipping here, before any string of this entry is set up, leaves nothing to release.
      if (package_seen(c, site(2), seen, path)) continue;
      c.icall_this(site(3), guest_addr::StringArray_Init, tokens.addr(), 0u,
                   NamedTableArray::kKeepGrowBy);
      c.icall_this(site(4), guest_addr::RefString_InitFromCStr, path_s, path);
      c.icall_this(site(4), guest_addr::RefString_InitFromCStr, separators.addr(),
                   guest_data::TextPathDelimiters);
      c.icall_this(site(5), guest_addr::RefString_Split, path_s, tokens.addr(), separators.addr(),
                   0u);
      // The piece count is taken from EAX before the release call below can overwrite it.
      const uint32_t t = c.g_eax;
      c.icall_this(site(6), guest_addr::RefString_Release, separators.addr());
      // The last path element (none when the path has no element).
      st32(leaf, t == 0 ? 0 : ld32(ld32(tokens + StringArray::kData) + 4 * (t - 1)));
      // The leaf was copied as a bare pointer from the token array, so it needs its own reference
      // to balance its release at the end of the iteration.
      c.icall_this(site(7), guest_addr::RefString_AddRef, leaf);
      c.vcall(site(8), table, NamedTableLayout::kGetGroupSlot, package_chars(leaf),
              static_cast<uint32_t>(g1), 0u);
      const uint32_t g = c.g_eax;
      c.icall_this(site(9), add_text, table, package_chars(leaf), g, path, 0u, 0u);
      // Slot 0 returns the entry's class descriptor, whose first word leads to the next descriptor
      // in the chain. The walk looks for the package-file class and ends at zero, so classes
      // derived from it match too.
      c.vcall(site(10), entry, 0);
      for (uint32_t desc = c.g_eax; desc != 0; desc = ld32(desc)) {
        if (desc != guest_data::PackageObjectClassTagB) continue;
        const uint32_t file = ld32(entry + PackageView::kEntryFile);
        // The count is a signed 16-bit value, so zero or a negative number lists no objects.
        const int32_t count = lds16(file + PackageView::kFileIdCount);
        // The stored offset is relative to its own field, not to the file: a field at file + 88
        // holding 8 puts the records at file + 96.
        const uint32_t records =
            file + PackageView::kFileIdRecords + ld32(file + PackageView::kFileIdRecords);
        for (int32_t k = 0; k < count; ++k) {
          const uint32_t rec = records + PackageView::kIdRecordSize * static_cast<uint32_t>(k);
          const uint32_t object = ld32(rec + PackageView::kIdRecordObject);
          if (object == 0 || ld32(object + PackageView::kObjectState) != PackageView::kObjectLoaded)
            continue;
          const uint32_t id = ld32(rec);
          // IDs of this class are formatted from the ID alone. The others also pass a base address
          // derived from the global getter's result, and the kind bits choose between two formats
          // with the same arguments.
          if ((id & PackageView::kClassMask) == PackageView::kClass23) {
            c.icall_cdecl(site(11), format, f1, guest_data::TextInspectorClass23IdFormat, id);
          } else {
            c.icall_cdecl(site(12), guest_addr::Global42585c_Get);
            const uint32_t base = c.g_eax + PackageView::kIdNameOffset;
            const uint32_t fmt = (id & PackageView::kKindMask) == PackageView::kKind0802
                                     ? guest_data::TextInspectorClass08IdFormat
                                     : guest_data::TextInspectorObjectIdFormat;
            c.icall_cdecl(site(11), format, f1, fmt, base, id);
          }
          c.icall_this(site(13), guest_addr::StringArray_Add, names, f1);
          c.icall_cdecl(site(11), format, f2, guest_data::TextInspectorObjectEntryFormat, r);
          c.icall_this(site(14), add_text, table, package_chars(f2), g, package_chars(f1), 0u, 0u);
          // The number runs on across all files of list B and advances only for listed objects, so
          // skipped records leave no gaps.
          ++r;
        }
        // One match is enough; leaving the chain here keeps the objects from being listed again.
        break;
      }
      c.icall_this(site(15), guest_addr::RefString_Release, leaf);
      c.icall_this(site(15), guest_addr::RefString_Release, path_s);
      c.icall_this(site(16), guest_addr::StringArray_Clear, tokens.addr());
    }
    // Phase 2: list A, numbered, the seen-array started again.
    if (seen.block != 0) c.icall_cdecl(site(17), guest_addr::MemFree, seen.block);
    // Clearing the struct drops the freed address, so the next append allocates afresh. It also
    // lets a path already shown under list B appear under list A.
    seen = PackageSeen{};
    uint32_t s = 0;
    for (uint32_t node = ld32(pm + PackageView::kListA); node != 0;) {
      const uint32_t entry = node - PackageView::kEntryNode;
      node = ld32(entry + PackageView::kEntryNext);
      if (g2 < 0) {
        c.vcall(site(18), table, NamedTableLayout::kGetGroupSlot,
                guest_data::TextInspectorListARoot, 0u, 0u);
        g2 = static_cast<int32_t>(c.g_eax);
      }
      const uint32_t path = ld32(entry + PackageView::kEntryPath);
      if (package_seen(c, site(2), seen, path)) continue;
      c.icall_cdecl(site(11), format, f2, guest_data::TextInspectorListAFormat, s);
      // These rows pass 1 where the rows of the other phases pass 0, and the path pointer goes in
      // directly as the text.
      c.icall_this(site(14), add_text, table, package_chars(f2), static_cast<uint32_t>(g2), path,
                   1u, 0u);
      ++s;
    }
    // Phase 3: the loaded packages with their sorted records.
    const uint32_t n = ld32(pm + PackageView::kLoadedCount);
    for (uint32_t k = 0; k < n; ++k) {
      const uint32_t package = ld32(ld32(pm + PackageView::kLoaded) + 4 * k);
      c.icall_cdecl(site(11), format, f2, guest_data::TextInspectorPackageGroupFormat, k);
      c.icall_this(site(13), guest_addr::StringArray_Add, names, f2);
      c.vcall(site(19), table, NamedTableLayout::kGetGroupSlot, package_chars(f2), 0u, 0u);
      const uint32_t g3 = c.g_eax;
      c.icall_cdecl(site(11), format, f2, guest_data::TextInspectorPackageEntryFormat, k);
      // The name field holds the address of a string object, which package_chars then reads, so a
      // string without characters shows as empty text.
      c.icall_cdecl(site(11), format, f1, guest_data::TextInspectorPackageNameFormat,
                    package_chars(ld32(package + PackageView::kPackageName)));
      c.icall_this(site(13), guest_addr::StringArray_Add, names, f1);
      c.icall_this(site(14), add_text, table, package_chars(f2), g3, package_chars(f1), 0u, 0u);
      const int32_t m = lds32(package + PackageView::kRecordCount);
      // A package without records keeps its group and name row, and nothing is allocated for it.
      if (m <= 0) continue;
      uint32_t capacity = PackageView::kRecordStep;
      while (capacity < static_cast<uint32_t>(m)) capacity += PackageView::kRecordStep;
      // Sorting works on a private copy, so the package's own record order stays as it was.
      c.icall_cdecl(site(20), guest_addr::MemRealloc, 0u, capacity * PackageView::kRecordSize);
      const uint32_t copy = c.g_eax;
      guest_copy(copy, ld32(package + PackageView::kRecords),
                 static_cast<uint32_t>(m) * PackageView::kRecordSize);
      // The array header is filled in by hand around the copy, with the capacity rounded up to the
      // step. Its elements are whole records, and the block is freed directly rather than through
      // StringArray_Clear.
      st32(sorted + StringArray::kCapacity, capacity);
      st32(sorted + StringArray::kGrowBy, PackageView::kRecordStep);
      st32(sorted + StringArray::kCount, static_cast<uint32_t>(m));
      st32(sorted + StringArray::kData, copy);
      c.icall_this(site(21), guest_addr::PackageDirectory_SortByName, sorted.addr());
      for (int32_t i = 0; i < m; ++i) {
        c.icall_cdecl(site(11), format, f2, guest_data::TextInspectorRecordFormat,
                      static_cast<uint32_t>(i));
        // Rows are read through copy, which relies on the sort working in place. The text is the
        // pointer in the record's first word, not an address inside the block freed below.
        c.icall_this(site(14), add_text, table, package_chars(f2), g3,
                     ld32(copy + PackageView::kRecordSize * static_cast<uint32_t>(i)), 0u, 0u);
      }
      c.icall_cdecl(site(22), guest_addr::MemFree, copy);
    }
    if (seen.block != 0) c.icall_cdecl(site(17), guest_addr::MemFree, seen.block);
    // f1 and f2 still hold their last formatted texts, so their references are dropped once, after
    // all phases.
    c.icall_this(site(15), guest_addr::RefString_Release, f1);
    c.icall_this(site(15), guest_addr::RefString_Release, f2);
  }
  // The inner block has ended by now, so the GuestLocal objects are destroyed before the return.
  c.ret(0);
}
