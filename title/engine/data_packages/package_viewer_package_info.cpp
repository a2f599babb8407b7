// The package viewer's package information: the package-information window's property table
// filled from the selected package (header words, table counts, class sizes, the companion texts
// and one group per part with the entries it holds).
#include <tuple>

#include "runtime/core/guest.h"
#include "title/engine/core/ref_string.h"
#include "title/engine/core/typed_id.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/data_packages/package_viewer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/game_global_setup.h"

namespace {

constexpr uint32_t kPropertyTable = 636;  // in the window
constexpr uint32_t kAddGroupSlot = 2;     // (label, parent, 0): the group's handle
constexpr uint32_t kKeptGrowth = 0x2000;
constexpr uint32_t kPartClass = 0x23000000;
// The upper half of the key decides and the lower half is free, so 0x08020009 counts as a section.
constexpr uint32_t kSectionKeyMask = 0xFFFF0000;
constexpr uint32_t kSectionKey = 0x08020000;
constexpr uint32_t kNameSkip = 3;  // the global name without its first three characters
constexpr uint32_t kDetailClasses = 6;
constexpr uint32_t kFoldedClass = 1;  // the class index whose slots fold +8 into +4
constexpr uint32_t kItemsCount = 132;  // in a +132 entry's object: 132-byte items from +180
constexpr uint32_t kItemsFirst = 180;
constexpr uint32_t kItemSize = 132;
// The companion data's text record and a companion slot.
constexpr uint32_t kTextRecord = 8;  // in the companion: self-relative offset of the text record
constexpr uint32_t kRecordTextA = 20, kRecordTextB = 4, kRecordCount = 8, kRecordList = 12;
constexpr uint32_t kInfoSlotValue = 4, kInfoSlotPending = 8;

// Builds the lines of one property table: labels and values are RefStrings formatted from the
// title's texts; value texts stay alive in the viewer's kept texts.
struct InfoWriter {
  GuestContext& c;
  GuestSite site;
  uint32_t viewer;
  uint32_t table;
  // Number of the last call made. The functions start their writer at 0 and take the numbers for
  // their direct calls from next() too, so that no two calls in one run share a number.
  uint32_t n;

  uint32_t next() { return site(++n); }
  // A formatted text in a fresh RefString at handle; its characters (the empty text for none).
  template <class... A>
  uint32_t format(uint32_t handle, uint32_t fmt, A... values) {
    // A word of 0 marks a RefString without text, as the check after the call shows, so the handle
    // starts out empty instead of holding whatever was on the stack.
    st32(handle, 0);
    c.icall_cdecl(next(), guest_addr::RefString_Format, handle, fmt, values...);
    uint32_t chars = ld32(handle);
    return chars == 0 ? guest_data::TextEmpty : chars;
  }
  template <class... A>
  uint32_t group(uint32_t parent, uint32_t fmt, A... values) {
    GuestLocal label(c, RefString::kSize, 4);
    uint32_t text = format(label.addr(), fmt, values...);
    c.vcall(next(), table, kAddGroupSlot, text, parent, 0u);
    // Read before the release below, since that call may leave another value in g_eax.
    uint32_t handle = c.g_eax;
    c.icall_this(next(), guest_addr::RefString_Release, label.addr());
    return handle;
  }
  void integer(uint32_t parent, uint32_t fmt, uint32_t value) {
    GuestLocal label(c, RefString::kSize, 4);
    uint32_t text = format(label.addr(), fmt);
    c.icall_this(next(), guest_addr::NamedTable_AddPointerEntry, table, text, parent, value, 1u, 0u);  // PropertyTable_AddInt
    c.icall_this(next(), guest_addr::RefString_Release, label.addr());
  }
  // A text line: label from (label_fmt, label values), value from (value_fmt, value values).
  template <class... L, class... W>
  void text(uint32_t parent, uint32_t flag, uint32_t label_fmt, std::tuple<L...> label_values,
            uint32_t value_fmt, std::tuple<W...> value_values) {
    // Label and value each need their own argument list, which is why both arrive as tuples;
    // std::apply opens them into the arguments of format.
    GuestLocal label(c, RefString::kSize, 4);
    GuestLocal value(c, RefString::kSize, 4);
    uint32_t l = std::apply([&](auto... v) { return format(label.addr(), label_fmt, v...); }, label_values);
    uint32_t v = std::apply([&](auto... w) { return format(value.addr(), value_fmt, w...); }, value_values);
    // The table is given the bare characters at v, so the string goes to the kept texts before the
    // local is released; otherwise the line could point at freed text. The label gets no such
    // holder.
    c.icall_this(next(), guest_addr::StringArray_Add, viewer + PackageViewer::kKeptTexts, value.addr());
    c.icall_this(next(), guest_addr::NamedTable_AddTextEntry, table, l, parent, v, flag, 0u);  // PropertyTable_AddText
    c.icall_this(next(), guest_addr::RefString_Release, value.addr());
    c.icall_this(next(), guest_addr::RefString_Release, label.addr());
  }
};

// Follows a self-relative offset, whose target is the field's own address plus the word stored in
// it: 0x100 stored at record + 20 leads to record + 0x114. A result of 0 becomes the empty text,
// so that a %s format can take it.
uint32_t text_or_empty(uint32_t field) {
  uint32_t t = guest_self_relative(field);
  return t == 0 ? guest_data::TextEmpty : t;
}

uint32_t part_size(uint32_t row) {
  return ld32(row + PackagePartEntry::kEnd) - ld32(row + PackagePartEntry::kStart);
}

}  // namespace

// (data, part index, property table, group): the part's subgroup with its size and class sizes,
// and in the group the entries of the six detail classes and of the +132 table that the part holds.
GUEST_FUNCTION(0x1C6B60, PackageViewer_AddPartDetails) {
  uint32_t self = c.g_ecx;
  uint32_t dp = c.arg(0);
  uint32_t i = c.arg(1);
  uint32_t table = c.arg(2);
  uint32_t group = c.arg(3);
  InfoWriter w{c, site, self, table, 0};
  uint32_t sub = w.group(group, guest_data::TextPackageInfo337CF0, i);
  c.icall_this(w.next(), guest_addr::DataPackage_FindEntry16, dp, i);
  uint32_t row = c.g_eax;
  // A part without a row loses just its size line; the sums and entries below are still worked
  // out.
  if (row != 0) {
    w.text(sub, 0, guest_data::TextPackageInfo337CCC, std::tuple{i}, guest_data::TextPackageInfo337CD4,
           std::tuple{part_size(row)});
  }
  // Two independent steps per class: a size line in the subgroup if the class has any bytes in
  // this part, then a line in the group for each entry the part holds. A sum of 0 does not stop
  // the search for entries.
  for (uint32_t k = 0; k < kDetailClasses; ++k) {
    uint32_t cls = ld32(guest_data::PartDetailClasses + 4 * k);
    c.icall_std(w.next(), guest_addr::PackageViewer_SumClassSizes, dp, cls, i);
    uint32_t sum = c.g_eax;
    if (sum != 0) {
      w.text(sub, 0, guest_data::TextPackageInfo337CAC, std::tuple{i, k}, guest_data::TextPackageInfo337CB4,
             std::tuple{ld32(guest_data::PartDetailClassNames + 4 * k), sum});
    }
    // The sum above takes the bare class, but lookups need the flag in the id. Entry j is base |
    // j, so class 0x0D000000 is searched as 0x8D000000, 0x8D000001 and so on.
    uint32_t base = cls | TypedId::kPlainFlag;
    c.icall_this(w.next(), guest_addr::DataPackage_TableForId, dp, base);
    uint32_t descriptor = c.g_eax;
    if (descriptor == 0) continue;
    // The count is a signed 16-bit word, so j is compared as signed and a negative count gives no
    // passes.
    for (uint32_t j = 0; static_cast<int32_t>(j) < lds16(descriptor + IdTable::kCount); ++j) {
      c.icall_this(w.next(), guest_addr::DataPackage_FindEntryById, dp, base | j);
      uint32_t entry = c.g_eax;
      c.icall_this(w.next(), guest_addr::DataPackage_CompanionSlotByEntry, dp, entry);
      uint32_t slot = c.g_eax;
      // The part number is the low 15 bits of the halfword, so 0x8002 still means part 2. Entries
      // without a companion slot are skipped as well, because the value and name on the line come
      // from the slot.
      if (slot == 0 || (ld16(entry + TableRow::kPart) & 0x7FFFu) != i) continue;
      // Done before the line is written so that it shows the full value: 5 at +4 and 7 at +8
      // become 12 and 0. Clearing +8 keeps a second fill from adding the 7 again. This changes the
      // companion data itself, not a copy.
      if (k == kFoldedClass) {
        st32(slot + kInfoSlotValue, ld32(slot + kInfoSlotValue) + ld32(slot + kInfoSlotPending));
        st32(slot + kInfoSlotPending, 0);
      }
      w.text(group, 1, guest_data::TextPackageInfo337C9C, std::tuple{ld32(guest_data::PartDetailEntryNames + 4 * k), j},
             guest_data::TextPackageInfo337C90, std::tuple{ld32(slot + kInfoSlotValue), guest_self_relative(slot)});
    }
  }
  uint32_t t132 = dp + DataPackage::kTable132;
  for (uint32_t j = 0; static_cast<int32_t>(j) < lds16(t132 + IdTable::kCount); ++j) {
    c.icall_cdecl(w.next(), guest_addr::IdTable_Find, j, t132, TableRow::kSize16);
    // The search leaves a row index in g_eax, not an address, hence the scaling by the row size.
    uint32_t entry = id_table_entry_base(t132) + c.g_eax * TableRow::kSize16;
    c.icall_cdecl(w.next(), guest_addr::PackageRef_GetPart, dp,
                  static_cast<uint32_t>(ld16(entry + TableRow::kSlot)));  // DataPackage_CompanionSlotFor
    uint32_t r = c.g_eax;
    if (r == 0 || (ld16(entry + TableRow::kPart) & 0x7FFFu) != i) continue;
    uint32_t name = text_or_empty(r);
    w.text(group, 1, guest_data::TextPackageInfo337C7C, std::tuple{j}, guest_data::TextStringFormat, std::tuple{name});
    uint32_t object = ld32(entry + TableRow::kObject);
    uint32_t count = object == 0 ? 0 : ld32(object + kItemsCount);
    // Items are looked at only when the entry itself lies in part i. Item k starts at object + 180
    // + 132 * k, so item 1 is at +312. Its first word is an id, and the index found for it in the
    // part table tells which part it belongs to; items of other parts get no line.
    for (uint32_t k = 0; k < count; ++k) {
      uint32_t item = object + kItemsFirst + kItemSize * k;
      c.icall_cdecl(w.next(), guest_addr::IdTable_Find, ld32(item), dp + DataPackage::kPartTable,
                    PackagePartEntry::kSize);
      if (c.g_eax != i) continue;
      w.text(group, 1, guest_data::TextPackageInfo337C68, std::tuple{j, k}, guest_data::TextPackageInfo337C50,
             std::tuple{k, name});
    }
  }
  c.ret(16);
}

// Clears and refills the package-information window from the selected package.
GUEST_FUNCTION(0x1C6FA0, PackageViewer_FillPackageInfo) {
  uint32_t self = c.g_ecx;
  uint32_t window = ld32(self + PackageViewer::kPackageInfoWindow);
  if (window == 0) {
    c.ret(0);
    return;
  }
  uint32_t table = ld32(window + kPropertyTable);
  InfoWriter w{c, site, self, table, 0};
  // The table is cleared before the kept texts are emptied, because its lines point into those
  // texts.
  c.icall_this(w.next(), guest_addr::NamedTable_Clear, table);  // PropertyTable_Clear
  c.icall_this(w.next(), guest_addr::StringArray_SetSize, self + PackageViewer::kKeptTexts, 0u, kKeptGrowth);
  c.icall_cdecl(w.next(), guest_addr::SortedKeyTable_Find, ld32(self + PackageViewer::kViewerKey));
  uint32_t package = c.g_eax;
  uint32_t dp = package == 0 ? 0 : ld32(package + PackageFile::kDataPackage);
  // The old lines are gone by now, so a key that is not found, or a package without data, leaves
  // the window empty instead of showing the previous package.
  if (dp == 0) {
    c.ret(0);
    return;
  }
  c.icall_this(w.next(), guest_addr::DataPackage_GetCompanionData, dp);
  uint32_t companion = c.g_eax;
  if (companion == 0) {
    c.ret(0);
    return;
  }
  // If this is 0, the two header texts are shown empty and the group with the list of texts is
  // left out.
  uint32_t record = guest_self_relative(companion + kTextRecord);
  uint32_t g1 = w.group(0, guest_data::TextPackageInfo337FB8);
  uint32_t g2 = w.group(0, guest_data::TextPackageInfo337FA8);
  uint32_t g3 = w.group(0, guest_data::TextPackageInfo337F98);
  uint32_t g4 = w.group(0, guest_data::TextPackageInfo337F88);

  w.integer(g1, guest_data::TextPackageInfo337F80, ld32(dp + DataPackage::kWord8));
  w.integer(g1, guest_data::TextPackageInfo337F74, ld32(dp + DataPackage::kKey));
  w.integer(g1, guest_data::TextPackageInfo337F68, ld32(dp + DataPackage::kWord20));
  w.integer(g1, guest_data::TextPackageInfo337F5C, ld32(dp + DataPackage::kWord16));
  w.integer(g1, guest_data::TextPackageInfo337F4C,
            static_cast<uint32_t>(static_cast<int32_t>(lds16(dp + DataPackage::kPartTable))));
  w.text(g1, 1, guest_data::TextPackageInfo337F40, std::tuple{}, guest_data::TextStringFormat,
         std::tuple{record == 0 ? guest_data::TextEmpty : text_or_empty(record + kRecordTextA)});
  w.text(g1, 1, guest_data::TextPackageInfo337F34, std::tuple{}, guest_data::TextStringFormat,
         std::tuple{record == 0 ? guest_data::TextEmpty : text_or_empty(record + kRecordTextB)});

  // Pairs of a table's offset in the data package and its label. The offsets rise in eights from
  // 100 to 180 and then jump to 196; 188 has no line.
  const uint32_t counts[12][2] = {
      {100, guest_data::TextPackageInfo337F24}, {108, guest_data::TextPackageInfo337F14},
      {116, guest_data::TextPackageInfo337F04}, {124, guest_data::TextPackageInfo337EF8},
      {132, guest_data::TextPackageInfo337EEC}, {140, guest_data::TextPackageInfo337EDC},
      {148, guest_data::TextPackageInfo337ECC}, {156, guest_data::TextPackageInfo337EBC},
      {164, guest_data::TextPackageInfo337EB0}, {172, guest_data::TextPackageInfo337EA0},
      {180, guest_data::TextPackageInfo337E94}, {196, guest_data::TextPackageInfo337E84}};
  for (const auto& k : counts) {
    w.integer(g2, k[1], static_cast<uint32_t>(static_cast<int32_t>(lds16(dp + k[0] + IdTable::kCount))));
  }
  w.text(g2, 0, guest_data::TextPackageInfo337E80, std::tuple{}, guest_data::TextPackageInfo337E80, std::tuple{});
  // The class numbers are shifted into the top byte, so 0x0D becomes 0x0D000000. Unlike in the
  // part details, a sum of 0 gets a line here.
  const uint32_t sums[10][2] = {
      {0x02, guest_data::TextPackageInfo337E70}, {0x0D, guest_data::TextPackageInfo337E60},
      {0x04, guest_data::TextPackageInfo337E54}, {0x09, guest_data::TextPackageInfo337E44},
      {0x0A, guest_data::TextPackageInfo337E34}, {0x11, guest_data::TextPackageInfo337E24},
      {0x19, guest_data::TextPackageInfo337E18}, {0x14, guest_data::TextPackageInfo337E08},
      {0x07, guest_data::TextPackageInfo337DFC}, {0x06, guest_data::TextPackageInfo337DEC}};
  for (const auto& k : sums) {
    c.icall_std(w.next(), guest_addr::PackageViewer_SumClassSizes, dp, k[0] << 24, 0xFFFFFFFFu);
    w.integer(g2, k[1], c.g_eax);
  }

  uint32_t texts = record == 0 ? 0 : ld32(record + kRecordCount);
  if (texts != 0) {
    uint32_t g5 = w.group(0, guest_data::TextPackageInfo337DDC);
    // The offset at +12 counts from its own address: 0x200 stored there puts the list at record +
    // 0x20C.
    uint32_t list = record + kRecordList + ld32(record + kRecordList);
    uint32_t offset = 0;
    for (uint32_t k = 0; k < texts; ++k) {
      uint32_t s = list + offset;
      w.text(g5, 0, guest_data::TextPackageInfo337DD4, std::tuple{offset}, guest_data::TextStringFormat,
             std::tuple{s});
      // The texts lie back to back, each with a closing zero, so the step is the length plus one:
      // a three-letter text at 0 is followed by the next at 4. The labels show this offset, not
      // the index k.
      offset += guest_strlen(s) + 1;
    }
  }

  // total adds up the sizes of the class 0x23 parts and counter numbers the section parts from 0.
  // g6 waits for the first class 0x23 part, so a package without one shows no empty group.
  uint32_t total = 0, counter = 0, g6 = 0;
  bool have_g6 = false;
  for (uint32_t i = 0; static_cast<int32_t>(i) < lds16(dp + DataPackage::kPartTable + IdTable::kCount); ++i) {
    c.icall_this(w.next(), guest_addr::DataPackage_FindEntry16, dp, i);
    uint32_t row = c.g_eax;
    // Rows that are missing or have the key 0xFFFFFFFF are passed over but still use up an index,
    // so the part numbers in the labels can have gaps.
    if (row == 0) continue;
    uint32_t key = ld32(row + PackagePartEntry::kKey);
    if (key == 0xFFFFFFFFu) continue;
    uint32_t size = part_size(row);
    if ((key & TypedId::kClassMask) == kPartClass) {
      if (!have_g6) {
        g6 = w.group(g4, guest_data::TextPackageInfo337DC4);
        have_g6 = true;
      }
      w.text(g6, 0, guest_data::TextPackageInfo337DA0, std::tuple{i}, guest_data::TextPackageInfo337DAC,
             std::tuple{key, size});
      total += size;
    } else if ((key & kSectionKeyMask) == kSectionKey) {
      // Sections are named by counter, not by part index: if part 2 is the first section, it is
      // number 0. The counter moves on only after the group and the size line have both used it.
      uint32_t g = w.group(g4, guest_data::TextPackageInfo337D8C, counter);
      c.call_this(w.next(), PackageViewer_AddPartDetails, self, dp, i, table, g);
      w.text(g3, 0, guest_data::TextPackageInfo337D64, std::tuple{i}, guest_data::TextPackageInfo337D70,
             std::tuple{counter, size});
      ++counter;
    } else {
      c.icall_cdecl(w.next(), guest_addr::Global42585c_Get, key);  // IdName_Get
      // Kept in a local because the calls below change g_eax. The name is fetched for part 0 too,
      // although that part has a fixed label.
      uint32_t name = c.g_eax;
      uint32_t g = i == 0 ? w.group(g4, guest_data::TextPackageInfo337D54)
                          : w.group(g4, guest_data::TextStringFormat, name + kNameSkip);
      c.call_this(w.next(), PackageViewer_AddPartDetails, self, dp, i, table, g);
      if (i == 0) {
        w.text(g3, 0, guest_data::TextPackageInfo337D64, std::tuple{i}, guest_data::TextPackageInfo337D38,
               std::tuple{size});
      } else {
        w.text(g3, 0, guest_data::TextPackageInfo337D64, std::tuple{i}, guest_data::TextPackageInfo337D28,
               std::tuple{name + kNameSkip, size});
      }
    }
  }
  // No line for a total of 0, as in a package without class 0x23 parts.
  if (total != 0) {
    w.text(g3, 0, guest_data::TextPackageInfo337D00, std::tuple{}, guest_data::TextPackageInfo337D0C,
           std::tuple{total});
  }
  c.ret(0);
}
