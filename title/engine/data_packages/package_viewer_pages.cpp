// The package viewer's table pages: each shows the selected entry of one table of the package with
// a header, its preview and its information, and some an extra (a time read-out, the asset
// manager's view of the entry, a scaled image).
#include "runtime/core/guest.h"
#include "title/engine/core/typed_id.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/data_packages/data_package_util.h"
#include "title/engine/data_packages/package_viewer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

namespace P = ViewerPage;

// What sets one plain page apart from another: the table's offset inside the package data, the
// class bits that are OR-ed into its entry ids, and the guest address of its header format.
struct PageTable {
  uint32_t table;
  uint32_t cls;
  uint32_t header;
};

// Shared steps 1 and 2: the page's data and table count (0: nothing to show) and the clamped
// index.
struct PageState {
  uint32_t dp;
  // Widened from a signed 16-bit field, so the largest clamped index is 32766 and never reaches
  // the class bits in the top byte of an id.
  int32_t count;
  uint32_t index;
};

// Pages call this first and do their work only when the returned count is not 0. A null package
// leaves dp at 0, and the count is then read at the table's offset from guest address 0.
PageState page_start(uint32_t self, uint32_t package, uint32_t table) {
  PageState s{};
  s.dp = package == 0 ? 0 : ld32(package + PackageFile::kDataPackage);
  s.count = lds16(s.dp + table + IdTable::kCount);
  // Returns before the store below, so an empty table leaves the viewer's page index as it was.
  if (s.count == 0) return s;
  int32_t index = lds32(self + PackageViewer::kPageIndex);
  // The upper bound is applied before the lower one. With three entries an index of 7 becomes 2
  // and -4 becomes 0.
  if (s.count - 1 < index) index = s.count - 1;
  if (index <= 0) index = 0;
  // The clamped value is written back, so the next page call starts from an index that was valid
  // for this table.
  st32(self + PackageViewer::kPageIndex, static_cast<uint32_t>(index));
  s.index = static_cast<uint32_t>(index);
  return s;
}

// The stored index counts from 0 and the shown one from 1: index 1 of three entries is printed
// with the numbers 2 and 3.
void print_header(GuestContext& c, uint32_t ret, uint32_t self, uint32_t header, const PageState& s) {
  c.icall_cdecl(ret, guest_addr::Console_Printf, self, header, s.index + 1, static_cast<uint32_t>(s.count));
}

// Makes the part of an entry available when its object is not there yet.
void ensure_entry_part(GuestContext& c, uint32_t ret, uint32_t dp, uint32_t id) {
  // The id must carry its class bits. The result comes back in g_eax and has to be read before
  // another guest call replaces it.
  c.icall_this(ret, guest_addr::DataPackage_FindEntryById, dp, id);
  uint32_t entry = c.g_eax;
  if (entry != 0 && ld32(entry + TableRow::kObject) == 0) {
    // Only the low 15 bits of the row's part field are the part number, so the top bit is masked
    // off: 0x8003 asks for part 3.
    c.icall_this(ret, guest_addr::DataPackage_EnsurePart, dp,
                 static_cast<uint32_t>(ld16(entry + TableRow::kPart) & 0x7FFFu), 0u, 0u);
  }
}

// The read-out at (columns - 14, rows - 7): a float passed through Float_Identity and printed as a
// double with the paused or running format.
void print_read_out(GuestContext& c, uint32_t ret, uint32_t self, float value) {
  // The subtraction is done in 16 bits, as the column and row fields are. An 80 by 30 console puts
  // the read-out at column 66, row 23.
  c.icall_this(ret, guest_addr::Console_SetCursor, self,
               static_cast<uint32_t>(static_cast<uint16_t>(ld16(self + P::kColumns) - P::kReadOutColumnsBack)),
               static_cast<uint32_t>(static_cast<uint16_t>(ld16(self + P::kRows) - P::kReadOutRowsBack)));
  c.icall_cdecl(ret, guest_addr::Float_Identity, value);
  // Float_Identity leaves its result on the x87 stack. It must be popped here, both to get the
  // value and to keep that stack balanced.
  double shown = c.fpop();
  c.icall_cdecl(ret, guest_addr::Console_Printf, self,
                ld8(self + PackageViewer::kPaused) != 0 ? guest_data::TextPreviewTimePaused
                                                        : guest_data::TextPreviewTimeRunning,
                shown);
}

// The plain page: header, preview, information.
void plain_page(GuestContext& c, GuestSite site, const PageTable& t) {
  // The viewer arrives in ecx and the package on the stack. Both are taken before the first guest
  // call, which may overwrite the registers.
  uint32_t self = c.g_ecx;
  uint32_t package = c.arg(0);
  PageState s = page_start(self, package, t.table);
  if (s.count != 0) {
    print_header(c, site(1), self, t.header, s);
    // The class fills the high bits and the index the low ones, so index 1 with class 0x91000000
    // is id 0x91000001.
    uint32_t id = s.index | t.cls;
    c.icall_this(site(2), guest_addr::PackageViewer_SetUpPreview, self, package, id);
    c.icall_this(site(3), guest_addr::PackageViewer_ShowEntryInfo, self, s.dp, id);
  }
  // Outside the condition on purpose: the one stack argument has to be popped even when the table
  // is empty.
  c.ret(4);
}

}  // namespace

// Like the plain page, but the entry's object first gets a virtual call with the StatMaxChunk5
// address. That call is skipped when the row is not found or has no object; the header, preview
// and information follow either way.
GUEST_FUNCTION(0x1C7F30, PackageViewer_Page100) {
  uint32_t self = c.g_ecx;
  uint32_t package = c.arg(0);
  PageState s = page_start(self, package, DataPackage::kTable100);
  if (s.count != 0) {
    uint32_t id = s.index | 0x82000000u;
    uint32_t table = s.dp + DataPackage::kTable100;
    c.icall_cdecl(site(1), guest_addr::IdTable_Find, id, table, TableRow::kSize20);
    int32_t found = static_cast<int32_t>(c.g_eax);
    // A negative result means not found and gives entry 0. Otherwise it is a row number, scaled by
    // the row size from the table's first entry.
    uint32_t entry = found < 0 ? 0 : id_table_entry_base(table) + static_cast<uint32_t>(found) * TableRow::kSize20;
    uint32_t object = entry == 0 ? 0 : ld32(entry + TableRow::kObject);
    if (object != 0) {
      c.vcall(site(2), object, P::kEntryObjectStatSlot, guest_addr::PackageViewer_StatMaxChunk5, 0u);
    }
    print_header(c, site(3), self, guest_data::TextPageHeader100, s);
    c.icall_this(site(4), guest_addr::PackageViewer_SetUpPreview, self, package, id);
    c.icall_this(site(5), guest_addr::PackageViewer_ShowEntryInfo, self, s.dp, id);
  }
  c.ret(4);
}

// The sequence page: plus the preview's time read-out.
GUEST_FUNCTION(0x1C8010, PackageViewer_Page124) {
  uint32_t self = c.g_ecx;
  uint32_t package = c.arg(0);
  PageState s = page_start(self, package, DataPackage::kTable124);
  if (s.count != 0) {
    print_header(c, site(1), self, guest_data::TextPageHeader124, s);
    uint32_t id = s.index | 0x84000000u;
    c.icall_this(site(2), guest_addr::PackageViewer_SetUpPreview, self, package, id);
    c.icall_this(site(3), guest_addr::PackageViewer_ShowEntryInfo, self, s.dp, id);
    // Read after SetUpPreview, so that an item stored by that call is used at once. Without an
    // item no read-out is printed.
    uint32_t item = ld32(self + PackageViewer::kPreviewItem);
    if (item != 0) {
      c.icall_this(site(4), guest_addr::ModelItem_GetFloat252, item);
      print_read_out(c, site(5), self, static_cast<float>(c.fpop()));
    }
  }
  c.ret(4);
}

// The camera page: the entry goes to the asset manager, which renders the window's view of it;
// no preview item.
GUEST_FUNCTION(0x1C8120, PackageViewer_Page132) {
  uint32_t self = c.g_ecx;
  uint32_t package = c.arg(0);
  PageState s = page_start(self, package, DataPackage::kTable132);
  if (s.count != 0) {
    print_header(c, site(1), self, guest_data::TextPageHeader132, s);
    uint32_t id = s.index | 0x85000000u;
    // Set before the part is requested and the entry handed to the asset manager, so both run with
    // the flag on.
    st8(guest_data::PackageAutoReleaseFlag, 1);
    ensure_entry_part(c, site(2), s.dp, id);
    uint32_t manager = ld32(guest_data::ActiveAssetManager);
    c.icall_this(site(3), guest_addr::AssetManager_AddPackage, manager, package, id, 0u);  // AssetManager_ShowEntry
    c.icall_this(site(4), guest_addr::AssetManager_UpdatePackages, ld32(guest_data::ActiveAssetManager));
    {
      // The 64 bytes hold one 4x4 float matrix. The block keeps it alive for both calls, as the
      // draw call reads what the transpose wrote.
      GuestLocal matrix(c, 64, 4);
      c.icall_this(site(5), guest_addr::Matrix4_Transpose, guest_data::ViewMatrix, matrix.addr());
      c.icall_this(site(6), guest_addr::TextConsole_UpdateAndDrawInstance, self, self + PackageViewer::kViewMember,
                   matrix.addr());  // ArrayHost_RenderView
    }
    uint32_t array = ld32(self + P::kView) + P::kViewArray;
    // Makes room for one 64-byte record. A capacity above 1 is used as it is; an array with no
    // elements goes through its own growth, and one that already has an element is resized to
    // exactly one record.
    if (lds32(array + GrowArray::kCapacity) <= 1) {
      if (lds32(array + GrowArray::kCount) < 1) {
        c.icall_this(site(7), guest_addr::Array64_Grow, array, 1u);
      } else {
        c.icall_cdecl(site(8), guest_addr::MemRealloc, ld32(array + GrowArray::kData), GrowArray::kSize64);
        // The reallocation may move the block, so the new address must be stored before the record
        // is written.
        st32(array + GrowArray::kData, c.g_eax);
        st32(array + GrowArray::kCapacity, 1);
      }
    }
    // The count is set, not increased: each call overwrites the first record instead of adding
    // another.
    st32(array + GrowArray::kCount, 1);
    // Loaded only now, because either way of making room can change the data pointer.
    uint32_t record = ld32(array + GrowArray::kData);
    guest_copy(record, self + PackageViewer::kViewMember + ViewerViewMember::kEye, 16);
    st32(record + P::kViewRecordScale, ld32(guest_data::Float_308C0C));
    st32(record + P::kViewRecordWord60, 0);
    c.icall_this(site(9), guest_addr::PackageViewer_ShowEntryInfo, self, s.dp, id);
  }
  c.ret(4);
}

// Index 2 of this table becomes id 0x91000002.
GUEST_FUNCTION(0x1C82C0, PackageViewer_Page156) {
  plain_page(c, site, {DataPackage::kTable156, 0x91000000u, guest_data::TextPageHeader156});
}

GUEST_FUNCTION(0x1C8350, PackageViewer_Page164) {
  plain_page(c, site, {DataPackage::kTable164, 0x99000000u, guest_data::TextPageHeader164});
}

// The model page: a new preview binds the chosen animation; the read-out shows the preview's
// rate-scaled value.
GUEST_FUNCTION(0x1C83E0, PackageViewer_Page108) {
  uint32_t self = c.g_ecx;
  uint32_t package = c.arg(0);
  PageState s = page_start(self, package, DataPackage::kTable108);
  if (s.count != 0) {
    print_header(c, site(1), self, guest_data::TextPageHeader108, s);
    uint32_t id = s.index | 0x83000000u;
    // Must be sampled before SetUpPreview, which can store an item. Afterwards a new preview could
    // not be told from an old one.
    bool fresh = ld32(self + PackageViewer::kPreviewItem) == 0;
    c.icall_this(site(2), guest_addr::PackageViewer_SetUpPreview, self, package, id);
    uint32_t sub = ld32(self + PackageViewer::kSubIndex);
    // The sub index counts from 1, with 0 for no animation. A value of 3 picks animation 2, and an
    // existing preview keeps the binding it has.
    if (fresh && sub != 0) {
      uint32_t animation = (sub - 1) | P::kAnimationClass;
      ensure_entry_part(c, site(3), s.dp, animation);
      GuestLocal pair(c, 8, 4);
      st32(pair + PackageRef::kPackage, package);
      // The reference holds the bare index, while the lookup above needs the same index with its
      // class bits.
      st32(pair + PackageRef::kId, sub - 1);
      c.icall_this(site(4), guest_addr::AnimatedModel_SetOverlayRef, ld32(self + PackageViewer::kPreviewItem),
                   pair.addr());
    }
    c.icall_this(site(5), guest_addr::PackageViewer_ShowEntryInfo, self, s.dp, id);
    // Unlike the sequence page, this page prints a read-out even without a preview item; it then
    // shows 0.
    float value = 0.0f;
    uint32_t item = ld32(self + PackageViewer::kPreviewItem);
    if (item != 0 && ld32(item + P::kItemInstance) != 0) {
      uint32_t p = ld32(item + P::kItemWord288);
      // The word points 4 bytes past the start of the object, so a value of 4 stands for object 0
      // and leaves the read-out at 0.
      if (p - 4 != 0) {
        uint32_t object = p - 4;
        // Room for the two floats the call writes. Only the first goes into the product: 1.5 with
        // a factor of 3.0 shows 4.5.
        GuestLocal floats(c, 8, 4);
        c.icall_this(site(6), guest_addr::BlendTrack_GetSpanAndRate, object, floats.addr(),
                     floats.addr() + 4);  // Object_GetFloatPair
        // An x87 product (rounded with the x87's wide exponent), stored as the float argument.
        value = static_cast<float>(c.fprec_mul(ldf32(floats.addr()), ldf32(object + P::kObjectFloat40)));
      }
    }
    print_read_out(c, site(7), self, value);
  }
  c.ret(4);
}

// The image page: the record's image scaled and centred in the window, with its flags line.
GUEST_FUNCTION(0x1C8690, PackageViewer_Page196) {
  uint32_t self = c.g_ecx;
  uint32_t package = c.arg(0);
  PageState s = page_start(self, package, DataPackage::kTable196);
  if (s.count != 0) {
    uint32_t record = package_record(s.dp, s.index);
    print_header(c, site(1), self, guest_data::TextPageHeader196, s);
    uint32_t image_object = ld32(record + P::kRecordImageObject);
    // The flags are printed only for an image object with more than one level. A flag that is off
    // passes the empty text, so the format gets its three strings in either case.
    if (image_object != 0 && ld8(image_object + P::kImageObjectLevels) > 1) {
      uint8_t flags = ld8(record + P::kRecordFlags);
      c.icall_cdecl(site(2), guest_addr::Console_Printf, self, guest_data::TextImageFlagsFormat,
                    (flags & 0x02) != 0 ? guest_data::TextImageFlagBit1 : guest_data::TextEmpty,
                    (flags & 0x08) != 0 ? guest_data::TextImageFlagBit3 : guest_data::TextEmpty,
                    (flags & 0x10) != 0 ? guest_data::TextImageFlagBit4 : guest_data::TextEmpty);
    }
    c.icall_cdecl(site(3), guest_addr::Console_Printf, self, guest_data::TextImageLineEnd);
    uint32_t id = s.index | 0x86000000u;
    ensure_entry_part(c, site(4), s.dp, id);
    c.vcall(site(5), self, P::kImageSlot, record, 0u);
    // Read after the part request and the virtual call, so an image that either one puts into the
    // record is picked up.
    uint32_t image = ld32(record + P::kRecordImage);
    uint32_t w = image == 0 ? 0 : ld16(image + P::kImageWidth);
    uint32_t h = image == 0 ? 0 : ld16(image + P::kImageHeight);
    double scale = static_cast<double>(ldf32(self + PackageViewer::kImageScale));
    // Truncates toward zero after a product whose rounding follows the guest's x87 precision. 100
    // x 0.96f therefore gives 95 or, at 24 bits, 96.
    int32_t sw = sse_cvt_to_int32(c.fprec_mul(static_cast<double>(w), scale), c.g_mxcsr, true);
    int32_t sh = sse_cvt_to_int32(c.fprec_mul(static_cast<double>(h), scale), c.g_mxcsr, true);
    {
      GuestLocal rect(c, 16, 4);
      // Signed arithmetic lets an image larger than the window start at a negative position: 800
      // in a 640 wide window gives -80. Without an image the size is 0 and the position is the
      // window's centre.
      st32(rect + ViewerRect::kX, static_cast<uint32_t>((lds32(self + P::kWindowWidth) - sw) / 2));
      st32(rect + ViewerRect::kY, static_cast<uint32_t>((lds32(self + P::kWindowHeight) - sh) / 2));
      st32(rect + ViewerRect::kWidth, static_cast<uint32_t>(sw));
      st32(rect + ViewerRect::kHeight, static_cast<uint32_t>(sh));
      c.icall_this(site(6), guest_addr::PackageViewer_DrawImageQuad, self, P::kImageColour, rect.addr());
    }
    if ((ld32(ld32(guest_data::PadManagerObject) + P::kPadNewlyPressed) & P::kPadImageBit) != 0) {
      c.icall_this(site(7), guest_addr::AssetBinding_SetFlag2, record + PackageRecord::kObject);  // PackageRecordObject_OnImagePage
    }
    // This page never calls SetUpPreview; it draws the image itself and asks for the preview
    // information directly.
    c.icall_this(site(8), guest_addr::PackageViewer_ShowPreviewInfo, self, s.dp, id);
    c.icall_this(site(9), guest_addr::PackageViewer_ShowEntryInfo, self, s.dp, id);
  }
  c.ret(4);
}
