// The package viewer: the engine's debug asset browser, a full-screen console window (its first
// 624 bytes are the console window base) that lists a loaded package's tables, previews the
// selected entry and offers all through a menu tree.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/engine/core/ref_string.h"
#include "title/engine/core/string_array.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"

namespace PackageViewer {
inline constexpr uint32_t kSize = 1392;
inline constexpr uint32_t kVtable = 0x0;
inline constexpr uint32_t kConsoleFlags = 112;  // u32, renderer item and console flags
inline constexpr uint32_t kInitialFlags = 0x30011E;
inline constexpr uint32_t kMenuRoot = 220;  // u32, the root NamedList node
inline constexpr uint32_t kMatrix1 = 624;   // 16 f32
inline constexpr uint32_t kMatrix2 = 688;
inline constexpr uint32_t kViewMatrix = 752;
inline constexpr uint32_t kViewMember = 816;
inline constexpr uint32_t kPaused = 1000;     // byte
inline constexpr uint32_t kPackageSwitch = 1001;  // byte
inline constexpr uint32_t kMotion = 1002;     // byte
inline constexpr uint32_t kLighting = 1003;   // byte
inline constexpr uint32_t kSwitch1004 = 1004;  // byte
inline constexpr uint32_t kPageIndex = 1008;   // s32
inline constexpr uint32_t kShownIndex = 1012;  // s32
inline constexpr uint32_t kSubIndex = 1016;    // s32
inline constexpr uint32_t kPreviewParamA = 1020;  // f32
inline constexpr uint32_t kPreviewParamB = 1024;  // f32
inline constexpr uint32_t kPageKind = 1028;       // u32
inline constexpr uint32_t kFieldOfView = 1032;    // f32, degrees
inline constexpr uint32_t kHeldTime = 1036;       // f32
inline constexpr uint32_t kViewerKey = 1040;      // s32, -1 = none
inline constexpr uint32_t kRenderParams = 1044;   // RenderParams, 48 bytes
inline constexpr uint32_t kLightBlock = 1092;     // 128 bytes
inline constexpr uint32_t kPreviewItem = 1220;
inline constexpr uint32_t kPackageMenu = 1224;
inline constexpr uint32_t kToolsMenu = 1228;
inline constexpr uint32_t kContentsMenu = 1232;
inline constexpr uint32_t kActionsMenu = 1236;
inline constexpr uint32_t kMenu100 = 1240;  // the contents submenus of the tables
inline constexpr uint32_t kMenu132 = 1244;
inline constexpr uint32_t kMenu108 = 1248;
inline constexpr uint32_t kAnimationsSubmenu = 1252;
inline constexpr uint32_t kMenu124 = 1256;
inline constexpr uint32_t kMenu156 = 1260;
inline constexpr uint32_t kMenu196 = 1264;
inline constexpr uint32_t kMenu164 = 1268;
inline constexpr uint32_t kPackageSubmenus = 1272;  // 6 u32
inline constexpr uint32_t kPackageSubmenu7 = 1296;
inline constexpr uint32_t kRecentKeys = 1300;  // 5 u32
inline constexpr uint32_t kRecentCount = 5;
inline constexpr uint32_t kPointerMotionX = 1320;  // s32
inline constexpr uint32_t kPointerMotionY = 1324;  // s32
inline constexpr uint32_t kDragRequest = 1328;     // byte
inline constexpr uint32_t kRotateRequest = 1329;   // byte
inline constexpr uint32_t kZoomRequestA = 1330;    // byte
inline constexpr uint32_t kZoomRequestB = 1331;    // byte
inline constexpr uint32_t kTimeAccumulator = 1332;  // f32
inline constexpr uint32_t kPointerX = 1336;         // s32
inline constexpr uint32_t kPointerY = 1340;         // s32
inline constexpr uint32_t kImageScale = 1344;       // f32
inline constexpr uint32_t kRepeatFloats = 1348;     // 4 f32
inline constexpr uint32_t kEntryInfoWindow = 1364;
inline constexpr uint32_t kPackageInfoWindow = 1368;
inline constexpr uint32_t kKeptTexts = 1372;  // StringArray
inline constexpr uint32_t kPathConsole = 1388;

inline constexpr uint32_t kFirstPageKind = 0x1000;

// The render parameters and light block of the preview (offsets inside them).
inline constexpr uint32_t kParamsColour = 0;  // 4 f32
inline constexpr uint32_t kParamsLights = 16;
inline constexpr uint32_t kParamsWord20 = 20;
inline constexpr uint32_t kParamsFlags = 24;    // u16
inline constexpr uint32_t kParamsMode = 26;     // byte
inline constexpr uint32_t kParamsByte27 = 27;
inline constexpr uint32_t kParamsValue = 28;    // u16
inline constexpr uint32_t kParamsHalfs = 32;    // 4 u16
inline constexpr uint32_t kParamsBlends = 40;   // 2 bytes: the layer blends
inline constexpr uint16_t kParamsValueInitial = 0x7FFF;
inline constexpr uint32_t kLightZeroBytes = 96;  // the directions and colours (ViewerFrame)

// Virtual slot of the preview item that deletes it.
inline constexpr uint32_t kItemDeleteSlot = 0;
}  // namespace PackageViewer

// The menu commands and their texts the constructor enters.
namespace PackageViewerCommand {
inline constexpr uint32_t kRebuild = 0x10000;
inline constexpr uint32_t kCommand10002 = 0x10002;
inline constexpr uint32_t kCommand10003 = 0x10003;
inline constexpr uint32_t kShowEntry = 0x50000;
inline constexpr uint32_t kCompanion = (1u << 17) | (1u << 18);
}  // namespace PackageViewerCommand

// The menu node fields the viewer's menu opening writes.
namespace ViewerMenuNode {
inline constexpr uint32_t kSize = 28;
inline constexpr uint32_t kVisible = 4;  // byte
inline constexpr uint32_t kHasCloseButton = 24;  // byte
inline constexpr uint32_t kHasPinButton = 25;    // byte
inline constexpr uint32_t kPinned = 26;           // byte
}  // namespace ViewerMenuNode

// The debug settings table entries that the viewer's group marks.
namespace ViewerSettings {
inline constexpr uint32_t kEntries = 20;  // in the table: the entry array
inline constexpr uint32_t kEntrySize = 48;
inline constexpr uint32_t kEntryWord10 = 10;  // u16, set to 1 for the viewer's group
inline constexpr uint32_t kByteSetting = 8;   // setting type of a byte switch
}  // namespace ViewerSettings

// PackageInfoWindow (648 bytes): a debug property page showing package or entry information.
namespace PackageInfoWindow {
inline constexpr uint32_t kSize = 648;
inline constexpr uint32_t kConsoleFlags = 112;
inline constexpr uint32_t kColour = 120;
inline constexpr uint32_t kViewer = 640;  // the owning PackageViewer
inline constexpr uint32_t kKind = 644;    // 1 = entry information, 0 = package information
inline constexpr uint32_t kEntryFlags = 0x451E;
inline constexpr uint32_t kEntryColour = 0x20101010;  // bytes 0x10, 0x10, 0x10, 0x20
inline constexpr int32_t kEntryX = 4;
inline constexpr int32_t kEntryY = 30;
inline constexpr int32_t kEntryMargin = 8;  // subtracted from the screen width
inline constexpr int32_t kEntryHeight = 256;
}  // namespace PackageInfoWindow

// The renderer object's screen width (u16).
namespace ViewerRenderer {
inline constexpr uint32_t kScreenWidth = 10;
inline constexpr uint32_t kScreenHeight = 12;
}  // namespace ViewerRenderer

// The preview item's fields the viewer places (a scene node).
namespace PreviewItem {
inline constexpr uint32_t kMatrixValid = 126;  // byte
inline constexpr uint32_t kPosition = 200;     // 4 f32
inline constexpr uint32_t kRotation = 216;     // 4 f32, the fourth is w
}  // namespace PreviewItem

// The view member's fields the page reset writes.
namespace ViewerViewMember {
inline constexpr uint32_t kEye = 28;     // 4 f32
inline constexpr uint32_t kTarget = 44;  // 4 f32
inline constexpr uint32_t kPrintFlags = 100;  // byte: bit 0 eye, bit 1 target
}  // namespace ViewerViewMember

// The quad record the image page hands to the console base.
namespace ViewerQuad {
inline constexpr uint32_t kColour = 0;
inline constexpr uint32_t kRect = 4;  // 4 u16
inline constexpr uint32_t kZero = 12;  // 2 u32
inline constexpr uint32_t kScale = 20;  // 2 f32
inline constexpr uint32_t kSize = 28;
inline constexpr uint32_t kConsoleSlot = 43;
}  // namespace ViewerQuad

// The package menus: the package manager's directory records and the menu codes.
namespace ViewerPackageMenus {
inline constexpr uint32_t kManagerDirectories = 12;  // in the manager: the directory pointers
inline constexpr uint32_t kDirectoryRecords = 28;   // in a directory: its 16-byte record array
inline constexpr uint32_t kRecordsCount = 8;
inline constexpr uint32_t kRecordsData = 12;
inline constexpr uint32_t kRecordPath = 0;     // in a PackageFileRecord: its path text
inline constexpr uint32_t kRecordState = 56;   // u32, 0xF0 when listed normally
inline constexpr uint32_t kListedState = 0xF0;
inline constexpr uint32_t kPackageClass = 0x01000000;  // class of a package key
inline constexpr uint32_t kFlagGroupB = 1u << 2;
inline constexpr uint32_t kFlagFlagged = 1u << 4;
inline constexpr uint32_t kFlagHidden = 1u << 30;
inline constexpr uint32_t kToggleCommand = 1u << 18;
inline constexpr uint32_t kBuckets = 26;
inline constexpr uint32_t kTextBuffer = 128;
inline constexpr uint32_t kMenuSlots = 7;  // +1272 .. +1296
}  // namespace ViewerPackageMenus

// The command codes of the viewer's menus.
namespace ViewerCommand {
inline constexpr uint32_t kRebuildPage = 0x10000;
inline constexpr uint32_t kRebuildPackageMenus = 1u << 17;
inline constexpr uint32_t kRenderModeFirst = (1u << 16) | (1u << 17);  // .. 0x30006
inline constexpr uint32_t kRenderModeCount = 7;
inline constexpr uint32_t kToggleSwitch = 1u << 18;
inline constexpr uint32_t kShowEntry = 0x50000;
inline constexpr uint32_t kCompanion = (1u << 17) | (1u << 18);
inline constexpr uint32_t kPackageInfo = (1u << 16) | (1u << 17) | (1u << 18);
inline constexpr uint32_t kEntryInfo = 1u << 19;
inline constexpr uint32_t kDebugPageFirst = 0x90000;  // .. 0x90002
inline constexpr uint32_t kClose = 0xFFFFFFFF;
inline constexpr uint32_t kFirstPackageKey = 0x01000000;
inline constexpr uint32_t kKindMask = 0xF000;
inline constexpr uint32_t kIndexMask = 0xFFF;
inline constexpr uint32_t kSubChoiceKind = 0x5000;
inline constexpr uint32_t kModelPage = 0x2000;
}  // namespace ViewerCommand

// The global render parameters' fields the render-mode commands write.
namespace ViewerRenderMode {
inline constexpr uint32_t kFlags = 24;  // u16, bit 0
inline constexpr uint32_t kMode = 26;   // byte
}  // namespace ViewerRenderMode

// What the table pages read besides the viewer's fields.
namespace ViewerPage {
inline constexpr uint32_t kWindowWidth = 32;   // s32, in the viewer's console base
inline constexpr uint32_t kWindowHeight = 36;  // s32
inline constexpr uint32_t kColumns = 154;      // u16
inline constexpr uint32_t kRows = 156;         // u16
inline constexpr uint32_t kView = 308;         // the asset manager's view object
inline constexpr uint16_t kReadOutColumnsBack = 14;
inline constexpr uint16_t kReadOutRowsBack = 7;
inline constexpr uint32_t kEntryObjectStatSlot = 8;  // (callback, context)
inline constexpr uint32_t kImageSlot = 39;           // the viewer's (record, 0)
inline constexpr uint32_t kAnimationClass = 0x8D000000;
// The view object's one-element array of 64-byte view records.
inline constexpr uint32_t kViewArray = 92;
inline constexpr uint32_t kViewRecordScale = 16;  // f32
inline constexpr uint32_t kViewRecordWord60 = 60;
// The preview's read-out sources on the model page.
inline constexpr uint32_t kItemInstance = 260;  // the preview's ModelInstance
inline constexpr uint32_t kItemWord288 = 288;
inline constexpr uint32_t kObjectFloat40 = 40;
// The image record (a PackageRecord) of the image page.
inline constexpr uint32_t kRecordImage = 16;        // u32, image header: u16 width +16, height +18
inline constexpr uint32_t kImageWidth = 16;
inline constexpr uint32_t kImageHeight = 18;
inline constexpr uint32_t kRecordImageObject = 20;  // u32, its byte +12 counts levels
inline constexpr uint32_t kImageObjectLevels = 12;
inline constexpr uint32_t kRecordFlags = 30;        // byte
inline constexpr uint32_t kImageColour = 0x70808080;  // bytes 0x80, 0x80, 0x80, 0x70
inline constexpr uint32_t kPadNewlyPressed = 68;  // pad manager: port 0's new presses
inline constexpr uint32_t kPadImageBit = 1u << 13;  // pressed: the image page calls the record
}  // namespace ViewerPage

// What the frame writes in the view member, the preview item and the light block.
namespace ViewerFrame {
inline constexpr uint32_t kViewport = 56;        // 4 s32 in the viewer's console base
inline constexpr uint32_t kViewFloats = 104;     // 2 f32, in the viewer and in the view member
inline constexpr uint32_t kViewSize = 112;       // ViewerHalfPair in the view member, set to 400
inline constexpr uint16_t kViewSizeValue = 400;
inline constexpr uint32_t kViewByte116 = 116;
inline constexpr uint32_t kViewUpdateSlot = 1;
inline constexpr uint32_t kRendererAfterMatrixSlot = 8;
inline constexpr uint32_t kRendererBeforeDrawSlot = 6;
inline constexpr uint32_t kParamLimit = 100;
inline constexpr uint32_t kEarlyEndIndex = 0x4000;
// The preview item (a scene node with a rate).
inline constexpr uint32_t kItemFlags = 100;      // u16: bit 11 pair 1 shown, bit 12 pair 2
inline constexpr uint32_t kItemPair1 = 108;      // ViewerHalfPair: frame n, n + 1
inline constexpr uint32_t kItemPair2 = 112;      // ViewerHalfPair
inline constexpr uint32_t kItemFraction1 = 116;  // byte
inline constexpr uint32_t kItemFraction2 = 117;  // byte
inline constexpr uint32_t kItemTransform = 124;  // byte, |= 3
inline constexpr uint32_t kItemRotationMode = 128;  // byte
inline constexpr uint32_t kItemScale = 232;      // 4 f32
inline constexpr uint32_t kItemRate = 248;       // f32
// The light block: three directions, three colours, the ambient colour.
inline constexpr uint32_t kLightDirections = 0;
inline constexpr uint32_t kLightColours = 48;
inline constexpr uint32_t kLightAmbient = 96;  // 4 f32: r, g, b and a fourth
inline constexpr uint32_t kLightFurther = 112;  // 4 words the constructor sets; the frame leaves them
inline constexpr uint32_t kLightCount = 3;
inline constexpr uint16_t kParamsLightsUsed = 1u << 6;
}  // namespace ViewerFrame

// Two 16-bit words: a frame pair of the preview item {n, n + 1}, the view member's size.
namespace ViewerHalfPair {
inline constexpr uint32_t kFirst = 0;
inline constexpr uint32_t kSecond = 2;
inline constexpr uint32_t kSize = 4;
}  // namespace ViewerHalfPair

// A rectangle of four s32 {x, y, width, height} as the console operations take it.
namespace ViewerRect {
inline constexpr uint32_t kX = 0;
inline constexpr uint32_t kY = 4;
inline constexpr uint32_t kWidth = 8;
inline constexpr uint32_t kHeight = 12;
inline constexpr uint32_t kSize = 16;
}  // namespace ViewerRect

// The pointer input record: s32 pixel positions.
namespace PointerInput {
inline constexpr uint32_t kX = 0;
inline constexpr uint32_t kY = 4;
}  // namespace PointerInput

// What the entry information reads of the objects of the entries.
namespace InfoImageHeader {  // the +196 row's image header
inline constexpr uint32_t kSize0 = 0;  // 3 u16
inline constexpr uint32_t kSize1 = 2;
inline constexpr uint32_t kSize2 = 4;
inline constexpr uint32_t kLevels = 12;  // byte
inline constexpr uint32_t kByte17 = 17;
inline constexpr uint32_t kByte18 = 18;
inline constexpr uint32_t kFormat = 19;  // byte: index of the format's name
}  // namespace InfoImageHeader

namespace InfoSectionObject {  // the class-0x05 object
inline constexpr uint32_t kHalf8 = 8;  // s16
inline constexpr uint32_t kHalf16 = 16;
inline constexpr uint32_t kHalf24 = 24;
inline constexpr uint32_t kHalf48 = 48;
inline constexpr uint32_t kOffset88 = 88;  // s32, self-relative
inline constexpr uint32_t kWord132 = 132;
}  // namespace InfoSectionObject

namespace InfoModelObject {  // the class-0x03 object
inline constexpr uint32_t kWord14 = 14;  // u16
inline constexpr uint32_t kFlags = 16;   // u16, bits 8 to 13 shown
inline constexpr uint32_t kByte20 = 20;
inline constexpr uint32_t kFirstFlag = 8;
inline constexpr uint32_t kFlagCount = 6;
}  // namespace InfoModelObject

namespace InfoSourceObject {  // the preview source's object
inline constexpr uint32_t kWord4 = 4;
inline constexpr uint32_t kBounds = 48;  // 4 words
inline constexpr uint32_t kBoundCount = 4;
inline constexpr uint32_t kWord128 = 128;
inline constexpr uint32_t kWord132 = 132;
}  // namespace InfoSourceObject

// An identity 4x4 matrix of floats (one: the bits of 1.0 as the title image holds them).
inline void viewer_put_identity(uint32_t m, uint32_t one) {
  for (uint32_t i = 0; i < 16; ++i) st32(m + 4 * i, i % 5 == 0 ? one : 0);
}

// The last component of a path text, split at the delimiters, into the RefString at out (shared,
// one reference of its own). Calls return to ret.
inline void viewer_last_path_component(GuestContext& c, uint32_t ret, uint32_t path, uint32_t out) {
  GuestLocal parts(c, StringArray::kSize, 4);
  GuestLocal text(c, RefString::kSize, 4);
  GuestLocal delimiters(c, RefString::kSize, 4);
  guest_fill32(parts.addr(), 0, 4);
  c.icall_this(ret, guest_addr::RefString_InitFromCStr, text.addr(), path);
  c.icall_this(ret, guest_addr::RefString_InitFromCStr, delimiters.addr(), guest_data::TextPathDelimiters);
  c.icall_this(ret, guest_addr::RefString_Split, text.addr(), parts.addr(), delimiters.addr(), 0u);
  int32_t count = lds32(parts + StringArray::kCount);
  st32(out, count > 0 ? ld32(ld32(parts + StringArray::kData) + 4 * static_cast<uint32_t>(count - 1)) : 0);
  c.icall_this(ret, guest_addr::RefString_AddRef, out);
  c.icall_this(ret, guest_addr::RefString_Release, delimiters.addr());
  c.icall_this(ret, guest_addr::RefString_Release, text.addr());
  c.icall_this(ret, guest_addr::StringArray_Clear, parts.addr());
}

// Adds an entry (text, code) to a menu node through a temporary RefString of the text: a submenu
// (the new node comes back) or a plain entry. The calls return to ret.
inline uint32_t viewer_menu_add(GuestContext& c, uint32_t ret, uint32_t menu, uint32_t text, uint32_t code,
                                bool submenu) {
  GuestLocal name(c, RefString::kSize, 4);
  st32(name.addr(), 0);
  c.icall_this(ret, guest_addr::RefString_InitFromCStr, name.addr(), text);
  c.icall_this(ret, submenu ? guest_addr::NamedList_Add : guest_addr::NamedList_AddExisting, menu,
               name.addr(), code);
  uint32_t node = c.g_eax;
  c.icall_this(ret, guest_addr::RefString_Release, name.addr());
  return node;
}

// Makes a package-information window of a kind once (a property page with the window class's
// table, its owner and kind), stores it in the viewer's field, places it below the menu bar across
// the screen (height: the given one, or the screen's less the margin when 0), colours it and hands
// it to the renderer. Without memory for it nothing is made. The calls return to ret.
inline uint32_t viewer_make_info_window(GuestContext& c, uint32_t ret, uint32_t viewer, uint32_t field,
                                        uint32_t kind, uint32_t flags, int32_t height, int32_t height_margin,
                                        uint32_t colour) {
  c.icall_cdecl(ret, guest_addr::MemAlloc, PackageInfoWindow::kSize, 0u);
  uint32_t window = c.g_eax;
  if (window == 0) return 0;
  c.icall_this(ret, guest_addr::TextTablePage_ctor, window);  // PropertyPage_ctor
  st32(window, guest_data::PackageInfoWindow_vtable);
  st32(window + PackageInfoWindow::kViewer, viewer);
  st32(window + PackageInfoWindow::kKind, kind);
  st32(viewer + field, window);
  st32(window + PackageInfoWindow::kConsoleFlags, flags);
  uint32_t renderer = ld32(guest_data::RendererObject);
  {
    GuestLocal rect(c, 16, 4);
    st32(rect + ViewerRect::kX, static_cast<uint32_t>(PackageInfoWindow::kEntryX));
    st32(rect + ViewerRect::kY, static_cast<uint32_t>(PackageInfoWindow::kEntryY));
    st32(rect + ViewerRect::kWidth, static_cast<uint32_t>(ld16(renderer + ViewerRenderer::kScreenWidth) -
                                         PackageInfoWindow::kEntryMargin));
    st32(rect + ViewerRect::kHeight, static_cast<uint32_t>(height != 0 ? height
                                                      : ld16(renderer + ViewerRenderer::kScreenHeight) - height_margin));
    c.icall_this(ret, guest_addr::Console_SetRect, window, rect.addr());
  }
  st32(window + PackageInfoWindow::kColour, colour);
  c.icall_this(ret, guest_addr::Renderer_AddItem, renderer, window);
  return window;
}
