// The package viewer's entry information: a header for every entry that has a companion slot and
// lines by the class of its typed ID, printed each frame on the entry-information window.
#include "runtime/core/guest.h"
#include "title/engine/core/typed_id.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/data_packages/package_viewer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_game_state.h"

namespace {

// What the lines read from the objects of the classes.
namespace EntryInfo {
// The class values are case labels for an ID masked with TypedId::kClassMask, so a value with a
// bit outside that mask could never match.
constexpr uint32_t kClassImage = 0x06000000;
constexpr uint32_t kClassLink11 = 0x11000000;
constexpr uint32_t kClassLink19 = 0x19000000;
constexpr uint32_t kClassSection = 0x05000000;
constexpr uint32_t kClassModel = 0x03000000;
constexpr uint32_t kClassMesh = 0x02000000;
constexpr uint32_t kSlotValue = 4;  // in a companion slot
constexpr uint32_t kSlotText = 8;   // self-relative offset of a text
// Class 0x11 keeps its linked key at this offset, class 0x19 at the start of its data.
constexpr uint32_t kLink11Key = 232;
// Marks an absent link. It must be tested before the key is turned into a name.
constexpr uint32_t kNoLink = 0xFFFFFFFF;
// The preview's model instance and its source object.
constexpr uint32_t kPreviewInstance = 260;
constexpr uint32_t kInstanceSource = 160;
constexpr uint32_t kSourceId = 64;
// The source object's item lists: three counts and the self-relative offset of 20-byte items.
constexpr uint32_t kItemCountA = 104;
// The offset counts from the address of this field, not from the start of the object.
constexpr uint32_t kItems = 108;
constexpr uint32_t kItemCountB = 112;
constexpr uint32_t kItemCountC = 120;
constexpr uint32_t kItemSize = 20;
constexpr uint32_t kItemEntry = 12;  // low 24 bits: the +100 table's index
constexpr uint32_t kMeshNameSlot = 12;
constexpr uint32_t kStatSlot = 8;
}  // namespace EntryInfo

}  // namespace

// (data, id): the entry's header and class lines on the entry-information window.
GUEST_FUNCTION(0x1C7780, PackageViewer_ShowEntryInfo) {
  namespace E = EntryInfo;
  // Kept in a local because the this-calls below put their own object in ecx.
  uint32_t self = c.g_ecx;
  uint32_t dp = c.arg(0);
  uint32_t id = c.arg(1);
  uint32_t window = ld32(self + PackageViewer::kEntryInfoWindow);
  // Numbers the guest calls as they happen, so a call's site number depends on the path taken.
  // Arguments are evaluated first: in a print of an id_name the lookup takes the lower number and
  // the print the next.
  uint32_t n = 0;
  auto print = [&](uint32_t format, auto... values) {
    c.icall_cdecl(site(++n), guest_addr::Console_Printf, window, format, values...);
  };
  auto id_name = [&](uint32_t key) {
    c.icall_cdecl(site(++n), guest_addr::Global42585c_Get, key);  // IdName_Get
    return c.g_eax;
  };
  auto find = [&](uint32_t finder, uint32_t what) {
    c.icall_this(site(++n), finder, dp, what);
    return c.g_eax;
  };
  // Follows an entry to the key of the part it belongs to. Only the low 15 bits of the halfword
  // are the part's number, so 0x8003 asks for part 3.
  auto part_key = [&](uint32_t entry) {
    uint32_t row = find(guest_addr::DataPackage_FindEntry16, ld16(entry + TableRow::kPart) & 0x7FFFu);
    return ld32(row + PackagePartEntry::kKey);
  };

  // Without a companion slot nothing is printed, not even the separator. Both exits pop the 8
  // bytes of the two arguments.
  uint32_t slot = find(guest_addr::DataPackage_CompanionSlotById, id);
  if (slot == 0) {
    c.ret(8);
    return;
  }
  uint32_t entry = find(guest_addr::DataPackage_FindEntryById, id);
  print(guest_data::TextSeparator);
  print(guest_data::TextInfoName, guest_self_relative(slot));
  print(guest_data::TextInfoSlotValue, ld32(slot + E::kSlotValue));
  print(guest_data::TextInfoIdName, id_name(ld32(entry + TableRow::kKey)));
  print(guest_data::TextInfoPartName, id_name(part_key(entry)));

  // Only the model and mesh cases depend on the preview item; the others describe the entry from
  // package data alone.
  uint32_t item = ld32(self + PackageViewer::kPreviewItem);
  // The header is already printed here, so a break from a case, or a class without one, still
  // leaves those lines on the window.
  switch (id & TypedId::kClassMask) {
    case E::kClassImage: {
      uint32_t o = find(guest_addr::DataPackage_FindData196, id);
      if (o == 0) break;
      print(guest_data::TextSeparator);
      print(guest_data::TextInfoImageSize, static_cast<uint32_t>(ld16(o + InfoImageHeader::kSize0)), static_cast<uint32_t>(ld16(o + InfoImageHeader::kSize1)),
            static_cast<uint32_t>(ld16(o + InfoImageHeader::kSize2)));
      // The format byte selects a string pointer from a table of 4-byte words: byte 2 reads the
      // pointer at +8.
      print(guest_data::TextInfoImageFormat, ld32(guest_data::ImageFormatNames + 4 * ld8(o + InfoImageHeader::kFormat)));
      print(guest_data::TextInfoImageLevels, static_cast<uint32_t>(ld8(o + InfoImageHeader::kLevels)));
      print(guest_data::TextInfoImageByte18, static_cast<uint32_t>(ld8(o + InfoImageHeader::kByte18)));
      print(guest_data::TextInfoImageByte17, static_cast<uint32_t>(ld8(o + InfoImageHeader::kByte17)));
      break;
    }
    case E::kClassLink11:
    case E::kClassLink19: {
      // The two link classes differ only in the finder and in where the key lies, so this flag
      // chooses both and the printing is shared.
      bool eleven = (id & TypedId::kClassMask) == E::kClassLink11;
      uint32_t o = find(eleven ? guest_addr::DataPackage_FindData156 : guest_addr::DataPackage_FindData164, id);
      if (o == 0) break;
      print(guest_data::TextSeparator);
      uint32_t k = ld32(o + (eleven ? E::kLink11Key : 0));
      if (k != E::kNoLink) {
        print(guest_data::TextInfoLinkedName, id_name(k));
      } else {
        print(guest_data::TextInfoNoLink);
      }
      break;
    }
    case E::kClassSection: {
      uint32_t o = find(guest_addr::PackageRoot_GetSectionData, id);  // DataPackage_FindClass05Object
      if (o == 0) break;
      print(guest_data::TextSeparator);
      print(guest_data::TextInfoClass05Word132, ld32(o + InfoSectionObject::kWord132));
      // The halfwords are signed and are widened as such: 0xFFFF is passed as 0xFFFFFFFF, that is
      // -1, and not as 65535.
      print(guest_data::TextInfoClass05Half8, static_cast<uint32_t>(static_cast<int32_t>(lds16(o + InfoSectionObject::kHalf8))));
      print(guest_data::TextInfoClass05Half16, static_cast<uint32_t>(static_cast<int32_t>(lds16(o + InfoSectionObject::kHalf16))));
      print(guest_data::TextInfoClass05Half48, static_cast<uint32_t>(static_cast<int32_t>(lds16(o + InfoSectionObject::kHalf48))));
      print(guest_data::TextInfoClass05Half24, static_cast<uint32_t>(static_cast<int32_t>(lds16(o + InfoSectionObject::kHalf24))));
      uint32_t p = guest_self_relative(o + InfoSectionObject::kOffset88);
      // A missing target prints 0 instead of being read.
      print(guest_data::TextInfoClass05Offset88, p == 0 ? 0u : ld32(p));
      break;
    }
    case E::kClassModel: {
      uint32_t o = ld32(entry + TableRow::kObject);
      if (o == 0) break;
      print(guest_data::TextInfoModelWord14, static_cast<uint32_t>(ld16(o + InfoModelObject::kWord14)));
      print(guest_data::TextInfoModelByte20, static_cast<uint32_t>(ld8(o + InfoModelObject::kByte20)));
      uint16_t flags = ld16(o + InfoModelObject::kFlags);
      // Two groups of the same three marks, one mark for each flag bit. Both arrays and the print
      // below hold six values, so kFlagCount has to agree with them.
      const uint32_t marks[6] = {guest_data::TextDebugItemLabelA, guest_data::TextDebugItemLabelB,
                                 guest_data::TextFlagMarkC,       guest_data::TextDebugItemLabelA,
                                 guest_data::TextDebugItemLabelB, guest_data::TextFlagMarkC};
      uint32_t t[6];
      for (uint32_t b = 0; b < InfoModelObject::kFlagCount; ++b) {
        // A clear bit gets a filler text, so the format receives six strings whatever the flags
        // are.
        t[b] = (flags >> (InfoModelObject::kFirstFlag + b)) & 1 ? marks[b] : guest_data::TextKeySeparator;
      }
      print(guest_data::TextInfoModelFlags, t[0], t[1], t[2], t[3], t[4], t[5]);
      // The model statistics of the preview's source; a source without its companion slot shows
      // none, an item without one adds nothing.
      if (item == 0) break;
      // Goes from the preview item to its model instance and on to the source object. A null on
      // the way ends the case with the model lines above already shown.
      uint32_t instance = ld32(item + E::kPreviewInstance);
      uint32_t source = instance == 0 ? 0 : ld32(instance + E::kInstanceSource);
      if (source == 0) break;
      // The source's ID is looked up in the data package passed in, so a source that has no entry
      // there shows no statistics.
      uint32_t e2 = find(guest_addr::DataPackage_FindEntryById, ld32(source + E::kSourceId));
      if (e2 == 0) break;
      uint32_t r = find(guest_addr::DataPackage_CompanionSlotByEntry, e2);
      uint32_t o2 = ld32(e2 + TableRow::kObject);
      if (o2 == 0 || r == 0) break;
      // The total starts with the source's own value and grows by that of each listed item: 100
      // with items of 20 and 30 gives 150. An index that is listed twice is added twice.
      uint32_t total = ld32(r + E::kSlotValue);
      // The three lists lie one after another, so one loop covers them: counts 2, 1 and 3 make six
      // items, the last at items + 100.
      uint32_t count = ld32(o2 + E::kItemCountA) + ld32(o2 + E::kItemCountB) + ld32(o2 + E::kItemCountC);
      uint32_t items = guest_self_relative(o2 + E::kItems);
      for (uint32_t k = 0; k < count; ++k) {
        uint32_t index = ld32(items + k * E::kItemSize + E::kItemEntry) & TypedId::kIndexMask;
        c.icall_this(site(++n), guest_addr::IdTable_Entry20, dp + DataPackage::kTable100, index);
        // The row found by the call above is still in eax and has to be read before this lookup
        // replaces it.
        uint32_t s = find(guest_addr::DataPackage_CompanionSlot, ld16(c.g_eax + TableRow::kSlot));
        if (s != 0) total += ld32(s + E::kSlotValue);
      }
      print(guest_data::TextSeparator);
      print(guest_data::TextInfoStatsTitle);
      print(guest_data::TextInfoStatsName, guest_self_relative(r));
      print(guest_data::TextInfoStatsSizes, ld32(r + E::kSlotValue), total);
      print(guest_data::TextInfoStatsWord4, ld32(o2 + InfoSourceObject::kWord4));
      print(guest_data::TextInfoStatsWords132, ld32(o2 + InfoSourceObject::kWord132), ld32(o2 + InfoSourceObject::kWord128));
      print(guest_data::TextInfoStatsIdName, id_name(ld32(e2 + TableRow::kKey)));
      // The offset is added to its own address, r + 8, so 0x20 leads to r + 0x28. A zero offset is
      // not turned into null here but gives r + 8 itself.
      print(guest_data::TextInfoStatsText, r + E::kSlotText + ld32(r + E::kSlotText));
      print(guest_data::TextInfoStatsPartName, id_name(part_key(e2)));
      print(guest_data::TextSeparator);
      print(guest_data::TextInfoStatsBoundsTitle);
      for (uint32_t b = 0; b < InfoSourceObject::kBoundCount; ++b) {
        print(guest_data::TextInfoStatsBound, ld32(o2 + InfoSourceObject::kBounds + 4 * b));
      }
      break;
    }
    case E::kClassMesh: {
      // The mesh lines need a preview to be present, although what they show is read from the
      // entry's object and not from the item.
      if (item == 0) break;
      print(guest_data::TextSeparator);
      uint32_t o = ld32(entry + TableRow::kObject);
      // The separator is out by now, so an entry without an object ends with that line alone.
      if (o == 0) break;
      c.vcall(site(++n), o, E::kMeshNameSlot);
      print(guest_data::TextInfoClass02Slot12, c.g_eax);
      c.icall_this(site(++n), guest_addr::ModelObject_SumEntryDelta, o);  // Class02Object_GetValue
      print(guest_data::TextInfoClass02Value, c.g_eax);
      // The result of this statistic is read from a guest global and not from eax. The global is
      // zeroed first so that a value from an earlier frame cannot remain in it.
      st32(guest_data::PreviewParamLimitA, 0);
      c.vcall(site(++n), o, E::kStatSlot, guest_addr::PackageViewer_StatMaxChunk5, 0u);
      print(guest_data::TextInfoClass02Chunk, ld32(guest_data::PreviewParamLimitA));
      print(guest_data::TextSeparator);
      c.vcall(site(++n), o, E::kStatSlot, guest_addr::PackageViewer_StatFlagBit8, 0u);
      // The yes-or-no statistics are taken from al alone, and each result is saved before the next
      // call overwrites eax.
      bool a = c.al() != 0;
      c.vcall(site(++n), o, E::kStatSlot, guest_addr::PackageViewer_StatTagMask, 0u);
      uint32_t b = c.g_eax;
      c.vcall(site(++n), o, E::kStatSlot, guest_addr::PackageViewer_StatHasBlock68, 0u);
      bool has = c.al() != 0;
      auto yes_no = [](bool v) { return v ? guest_data::TextYes : guest_data::TextNo; };
      print(guest_data::TextInfoClass02Flag8, yes_no(a));
      // The tag lines are shown only when the first flag is set, though all three queries have
      // already run.
      if (a) {
        // Three views of the tag mask: 0 prints yes, no, no; 1 prints no, yes, no; 5 prints no,
        // yes, yes.
        print(guest_data::TextInfoClass02NoTags, yes_no(b == 0));
        print(guest_data::TextInfoClass02Tag0, yes_no((b & 1) != 0));
        print(guest_data::TextInfoClass02OtherTags, yes_no((b & ~1u) != 0));
        print(guest_data::TextInfoClass02Block68, yes_no(has));
      }
      print(guest_data::TextSeparator);
      break;
    }
    default:
      break;
  }
  c.ret(8);
}
