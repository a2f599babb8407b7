/*
 * Builds a title image in a zero-filled buffer and wraps it into an XBE for the test program. The
 * buffer is filled in layers (thunk table, initialiser table, declared slots, bindings, then the
 * caller's words), so a later layer overwrites an earlier one at the same address. Inheritance
 * comes last because it fills just the slots that are still zero. The buffer is then cut into a
 * code and a data section, and the result also lists where each written binding went.
 */
#include "program/testing/title_image_writer.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "program/startup.h"
#include "runtime/core/guest_slots.h"
#include "runtime/core/xbe_test_writer.h"
#include "title/platform/crt_initialisers.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/table/guest_function_table.h"

namespace {

// The three kernel imports whose slots are known, with their ordinals.
struct KnownImport {
  uint32_t slot;
  uint32_t ordinal;
};
constexpr KnownImport kKnownImports[] = {
    {0x2EE180, 277},  // RtlEnterCriticalSection
    {0x2EE184, 294},  // RtlLeaveCriticalSection
    {0x2EE188, 291},  // RtlInitializeCriticalSection
};
// The top bit of a thunk word marks an import by ordinal, with the ordinal in the low bits: 277
// (0x115) is stored as 0x80000115.
constexpr uint32_t kImportByOrdinal = 0x80000000u;

// Words are addressed by guest address; the buffer's first byte is 0x11000. A read outside the
// image answers 0, the same as a word nobody wrote.
class ImageBytes {
 public:
  ImageBytes() : bytes_(TitleImage::kEnd - TitleImage::kCodeFirst, 0) {}
  void put32(uint32_t address, uint32_t value) {
    if (address < TitleImage::kCodeFirst || address + 4 > TitleImage::kEnd) {
      std::fprintf(stderr, "[IMAGE] 0x%08X lies outside the image; not written\n", address);
      return;
    }
    std::memcpy(bytes_.data() + (address - TitleImage::kCodeFirst), &value, 4);
  }
  uint32_t get32(uint32_t address) const {
    uint32_t value = 0;
    if (address >= TitleImage::kCodeFirst && address + 4 <= TitleImage::kEnd) {
      std::memcpy(&value, bytes_.data() + (address - TitleImage::kCodeFirst), 4);
    }
    return value;
  }
  std::vector<uint8_t> range(uint32_t first, uint32_t end) const {
    return {bytes_.begin() + (first - TitleImage::kCodeFirst),
            bytes_.begin() + (end - TitleImage::kCodeFirst)};
  }

 private:
  std::vector<uint8_t> bytes_;
};

// The range holds 360 words: 359 imports and the closing zero. The three known slots leave 356 for
// the other ordinals, so the ascending run ends at 359, and 360 to 377 get no slot.
void write_thunk_table(ImageBytes& image) {
  std::vector<uint32_t> ordinals;
  for (uint32_t ordinal = 1; ordinal < 378; ++ordinal) {
    bool known = false;
    for (const KnownImport& k : kKnownImports) known = known || k.ordinal == ordinal;
    if (!known) ordinals.push_back(ordinal);
  }
  size_t next = 0;
  for (uint32_t at = TitleImage::kThunkTable; at + 4 < TitleImage::kThunkTableEnd; at += 4) {
    uint32_t ordinal = 0;
    for (const KnownImport& k : kKnownImports) {
      if (k.slot == at) ordinal = k.ordinal;
    }
    // Known slots take nothing from the list, so the run goes on unbroken after them: 46 at
    // 0x2EE17C, 47 at 0x2EE18C.
    if (ordinal == 0 && next < ordinals.size()) ordinal = ordinals[next++];
    image.put32(at, kImportByOrdinal | ordinal);
  }
  image.put32(TitleImage::kThunkTableEnd - 4, 0);  // the table's end
}

// The table's order is the writer's choice: the heaps' set-up first (every other initialiser may
// allocate), then the others in address order.
void write_initialiser_table(ImageBytes& image) {
  uint32_t at = TitleImage::kInitialiserTable;
  image.put32(at, 0);
  image.put32(at += 4, guest_addr::GlobalInit_282010);
  for (uint32_t address : crt_initialiser_addresses()) {
    // The heaps' set-up is already in and must not stand in the table twice. `at` is stepped
    // before each write, so it ends on the last word written and the closing zero goes one word
    // further.
    if (address != guest_addr::GlobalInit_282010) image.put32(at += 4, address);
  }
  image.put32(at + 4, 0);
}

void write_declared_slots(ImageBytes& image) {
  size_t count = 0;
  const GuestSlotRow* rows = guest_declared_slots(&count);
  for (size_t i = 0; i < count; ++i) {
    // A row without a function address leaves its slot zero, open to a caller's word or an
    // inherited entry.
    if (rows[i].function != 0) image.put32(rows[i].table + 4 * rows[i].slot, rows[i].function);
  }
}

// The table of a binding: its own, or the one of its rule's tables that `tables` names (a rule of
// one table names its table itself), with the rule's anchor written into it; 0 when none is named.
uint32_t binding_table(ImageBytes& image, const ImageBinding& b,
                       const std::vector<TitleImageTableChoice>& tables) {
  if (b.rule == nullptr) return b.table;
  const ImageTableRule& r = *b.rule;
  uint32_t table = r.table_count == 1 ? r.tables[0] : 0;
  for (const TitleImageTableChoice& k : tables) {
    if (r.name != std::string(k.rule)) continue;
    for (uint32_t t = 0; t < r.table_count; ++t) {
      // A choice that names a table the rule does not list is ignored; among several valid ones
      // the last wins.
      if (r.tables[t] == k.table) table = k.table;
    }
  }
  if (table == 0) {
    std::fprintf(stderr, "[IMAGE] %s: no table chosen of those its rule names; %s not written\n",
                 r.name, b.name);
    return 0;
  }
  image.put32(table + 4 * r.anchor_slot, r.anchor_word);
  return table;
}

std::vector<TitleImageBound> write_bindings(ImageBytes& image,
                                            const std::vector<TitleImageChoice>& choices,
                                            const std::vector<TitleImageTableChoice>& tables) {
  std::map<std::string, uint32_t> addresses;
  std::vector<TitleImageBound> bound;
  for (size_t i = 0; i < guest_image_binding_count; ++i) {
    const ImageBinding& b = guest_image_bindings[i];
    // A name keeps the address of its first binding, since emplace leaves an existing entry alone,
    // so one function in two tables has one address. New names get 0x2E8000, 0x2E8010 and so on.
    // This happens before the slot and table are settled: a skipped binding still uses up an
    // address, and the others do not move with the choices.
    auto [it, added] = addresses.emplace(
        b.name, TitleImage::kBoundCodeBase +
                    TitleImage::kBoundCodeStride * static_cast<uint32_t>(addresses.size()));
    uint32_t slot = b.slots[0];
    if (b.slot_count > 1) {
      bool chosen = false;
      for (const TitleImageChoice& k : choices) {
        if (b.name == std::string(k.function)) {
          slot = k.slot;
          chosen = true;
        }
      }
      if (!chosen) {
        std::fprintf(stderr, "[IMAGE] %s: no slot chosen of those the image decides; not written\n",
                     b.name);
        continue;
      }
    }
    const uint32_t table = binding_table(image, b, tables);
    if (table == 0) continue;
    image.put32(table + 4 * slot, it->second);
    bound.push_back({b.name, it->second, table, slot});
  }
  return bound;
}

}  // namespace

TitleImageResult title_image_write(const std::vector<TitleImageWord>& words,
                                   const std::vector<TitleImageChoice>& choices,
                                   const std::vector<TitleImageInherit>& inherits,
                                   const std::vector<TitleImageTableChoice>& tables) {
  ImageBytes image;
  write_thunk_table(image);
  write_initialiser_table(image);
  write_declared_slots(image);
  TitleImageResult result;
  result.bound = write_bindings(image, choices, tables);
  for (const TitleImageWord& w : words) image.put32(w.address, w.value);
  // In the order given, so that a table inherits from a base that has inherited already.
  for (const TitleImageInherit& k : inherits) {
    for (uint32_t slot = 0; slot < k.slots; ++slot) {
      // Zero counts as empty even where a caller's word put it there. A base slot that is itself
      // zero leaves the derived one zero.
      if (image.get32(k.derived + 4 * slot) == 0) {
        image.put32(k.derived + 4 * slot, image.get32(k.base + 4 * slot));
      }
    }
  }

  TestXbe x;
  x.base = TitleImage::kBase;
  x.entry_point = kTitleEntryPoint;
  x.kernel_thunk = TitleImage::kThunkTable;
  x.tls = true;
  // Start and end are equal, so the template has no bytes in the file; the block's 64 zero bytes
  // come from the zero-fill size alone.
  x.tls_raw_start = TitleImage::kTlsTemplate;
  x.tls_raw_end = TitleImage::kTlsTemplate;
  x.tls_index = TitleImage::kTlsIndex;
  x.tls_zero_fill = TitleImage::kTlsZeroFill;
  x.sections = {
      {".text", kXbeSectionExecutable, TitleImage::kCodeFirst,
       TitleImage::kCodeEnd - TitleImage::kCodeFirst,
       image.range(TitleImage::kCodeFirst, TitleImage::kCodeEnd)},
      {".data", 0, TitleImage::kDataFirst, TitleImage::kEnd - TitleImage::kDataFirst,
       image.range(TitleImage::kDataFirst, TitleImage::kEnd)}};
  result.xbe = test_xbe_write(x);
  return result;
}
