// The game application's start-up stage: the renderer named, the package table registered, the
// common package found; then either the text container, the screens and the camera holder on
// the display, or (when the application was started with the package viewer's switch) two
// full-screen item objects.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/core/string_array.h"
#include "title/engine/lists/lists.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/game/global_setup/game_application.h"
#include "title/game/global_setup/object_tree.h"
#include "title/game/global_setup/package_task.h"
#include "title/game/global_setup/save_image.h"
#include "title/game/global_setup/text_container.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_world_entities_2.h"

namespace {

namespace start_up {
constexpr uint32_t kRendererName = 44;  // RefString of the renderer object
constexpr uint32_t kRendererHeight = 12;
constexpr uint32_t kItemFlags = 112;
// The two items of the second way get their colour here; the camera holder gets 0 here and its
// colour at +304.
constexpr uint32_t kItemColour = 120;
// The pair at +104 and +108 is derived from the width and height at +32 and +36, so it has to be
// computed again if those change.
constexpr uint32_t kItemScaleX = 104;
constexpr uint32_t kItemScaleY = 108;
constexpr uint32_t kItemWidth = 32;
constexpr uint32_t kItemHeight = 36;
constexpr uint32_t kHolderFlags = 0x14201F;
constexpr uint32_t kHolderColour304 = 304;
constexpr uint32_t kHolderColour = 0x803C3C3Cu;  // the bytes 0x3C, 0x3C, 0x3C, 0x80
constexpr uint32_t kHolderLayoutSlot = 48;
constexpr uint32_t kItemHostFlags = 0x2002;
constexpr uint32_t kItemHostColour = 0x806E0000u;  // the bytes 0x00, 0x00, 0x6E, 0x80
constexpr uint32_t kItemHostSize = 624;
constexpr uint32_t kViewSize = 1392;
constexpr uint32_t kCommonPackage = 0x01000028;
constexpr uint32_t kVibration = 2924;  // the pad block's per-port byte
}  // namespace start_up

// Console_SetRect through a local record.
void start_up_rect(GuestContext& c, uint32_t ret, uint32_t item, uint32_t x, uint32_t y, uint32_t w,
                   uint32_t h) {
  // The record has to be in guest memory because the callee takes a guest address, and it lasts
  // only for this call. The ret argument is the caller's own site, so each use of the helper keeps
  // a distinct return address.
  GuestLocal rect(c, 16, 4);
  st32(rect + ViewRect::kX, x);
  st32(rect + ViewRect::kY, y);
  st32(rect + ViewRect::kWidth, w);
  st32(rect + ViewRect::kHeight, h);
  c.icall_this(ret, guest_addr::Console_SetRect, item, rect.addr());
}

// +104 and +108 = the item's width and height times the constant, in the x87 precision.
void start_up_scale(GuestContext& c, uint32_t item) {
  double f = ldf32(guest_data::FloatHalf);
  // The size is read back from the item, as a signed word, and not taken from the numbers given to
  // start_up_rect. The callers therefore set the rectangle first. With a width of 640 and a factor
  // of 0.5, +104 becomes 320.0.
  c.fpush(static_cast<double>(lds32(item + start_up::kItemWidth)));
  c.st(0) = c.fprec_mul(c.st(0), f);
  stf32(item + start_up::kItemScaleX, static_cast<float>(c.fpop()));
  c.fpush(static_cast<double>(lds32(item + start_up::kItemHeight)));
  c.st(0) = c.fprec_mul(c.st(0), f);
  stf32(item + start_up::kItemScaleY, static_cast<float>(c.fpop()));
}

}  // namespace

// AL = 1 on both ways.
//
// A failed allocation of an item on the second way leaves it 0 and skips its set-up (the title
// would configure the low page); so does a missing camera holder on the normal way.
GUEST_FUNCTION(0x17ED0, GameApplication_StartUp) {
  uint32_t self = c.g_ecx;
  uint32_t renderer = ld32(guest_data::RendererObject);
  {
    // The temporary string is made, assigned to the renderer's name and released, in that order;
    // the braces end its stack slot before the calls that follow.
    GuestLocal text(c, 4, 4);
    c.icall_this(site(1), guest_addr::RefString_InitFromCStr, text.addr(),
                 guest_data::TextRendererName);
    c.icall_this(site(2), guest_addr::RefString_Assign, renderer + start_up::kRendererName,
                 text.addr());
    c.icall_this(site(3), guest_addr::RefString_Release, text.addr());
  }
  // The package table goes in before the search for the common package's key, and that order must
  // stay.
  c.icall_this(site(4), guest_addr::PackageManager_AddPackage, ld32(guest_data::PackageManager),
               guest_data::StartUpPackageTable);
  c.icall_cdecl(site(5), guest_addr::SortedKeyTable_Find, start_up::kCommonPackage);
  st32(guest_data::TextIconPackage, c.g_eax);
  // Stays false for an empty argument list, which selects the normal way.
  bool found = false;
  uint32_t app = ld32(guest_data::ApplicationObject);
  uint32_t list = app + TitleApp::kArguments;
  // The loop does not stop at a match, so the option word may stand at any position. Each pass
  // makes its own copy of the word and releases it, which keeps the strings balanced.
  for (int32_t i = 0; i < lds32(list + StringArray::kCount); ++i) {
    GuestLocal text(c, 4, 4);
    c.icall_this(site(6), guest_addr::RefString_InitFromCStr, text.addr(),
                 guest_data::RelaunchOptionWord);
    // The comparison takes the address of the list's element, not the pointer stored in it; for i
    // = 2 that is the data address plus 8.
    c.icall_cdecl(site(7), guest_addr::RefString_Equals,
                  ld32(list + StringArray::kData) + 4 * static_cast<uint32_t>(i), text.addr());
    // AL has to be saved now, since the release that follows may overwrite EAX.
    uint8_t equal = c.al();
    c.icall_this(site(8), guest_addr::RefString_Release, text.addr());
    if (equal != 0) found = true;
  }
  // The renderer's address is read again, so a change made by the calls above would be picked up.
  renderer = ld32(guest_data::RendererObject);
  // Width and height are 16-bit fields; a 32-bit read would take in the neighbouring bytes.
  uint32_t w = ld16(renderer + OverlayPanel::kRendererWidth);
  uint32_t h = ld16(renderer + start_up::kRendererHeight);
  if (!found) {
    c.icall(site(9), guest_addr::EmptyFunction);
    st8(self + GameApplication::kTextSlot, 0);
    c.icall_this(site(10), guest_addr::IdContainer_ctor, guest_data::TextIdContainer, 0u);
    // The slot is read back after the container's constructor, and this one value goes both to the
    // sound call and to the options' profile word.
    uint8_t slot = ld8(self + GameApplication::kTextSlot);
    c.icall_cdecl(site(11), guest_addr::Sound_ClearPackageSlot, static_cast<uint32_t>(slot));
    st32(guest_data::OptionsBlock + OptionsBlock::kProfile, slot);
    st32(guest_data::FrontEndRoot + TaskNode::kState2, 0);
    c.icall_this(site(12), guest_addr::GameApplication_CreateScreens, self);
    // The holder is looked up after the screens are created, so one that this call sets up is
    // found.
    uint32_t holder = ld32(guest_data::CameraOwnerPtr);
    if (holder != 0) {
      st32(holder + start_up::kItemFlags, start_up::kHolderFlags);
      st32(holder + start_up::kHolderColour304, start_up::kHolderColour);
      // The flags and the colour are stored before this virtual call, so the method already sees
      // them.
      c.vcall(site(13), holder, start_up::kHolderLayoutSlot);
      start_up_rect(c, site(14), holder, 0, 0, w, h);
      st32(holder + start_up::kItemColour, 0);
      start_up_scale(c, holder);
      // The holder joins the renderer last, once its rectangle, colour and scale are set.
      c.icall_this(site(15), guest_addr::Renderer_AddItem, ld32(guest_data::RendererObject),
                   holder);
    }
    // Zeroing both ends makes the list empty without visiting any node it may have held.
    st32(guest_data::FlaggedObjectList + List::kHead, 0);
    st32(guest_data::FlaggedObjectList + List::kTail, 0);
    c.icall_cdecl(site(16), guest_addr::Sound_PostCmd4, 0xFFFFFFFFu);
    c.icall_cdecl(site(17), guest_addr::Heap_SetRecoveryEnabled, 1u);
    // The second callback is given as 0; the first is a guest function's address, not a host
    // pointer.
    c.icall_cdecl(site(18), guest_addr::Heap_SetRecoveryCallbacks,
                  guest_addr::HeapCallback_UpdateAssetRefs, 0u);
    c.icall_this(site(19), guest_addr::ObjectFactory_Init, guest_data::ObjectFactory,
                 guest_data::TitleObjectTemplateTable, ld32(guest_data::TitleObjectTemplateCount));
    c.g_ecx = guest_data::ProximityLevelMin;  // the title calls the empty method on the level word
    c.icall_std(site(20), guest_addr::IgnoreArgument, 100u);
    // The active pad's index picks the byte: for pad 1 it is the one at +2925.
    st8(ld32(guest_data::PadManagerObject) + start_up::kVibration +
            ld32(guest_data::ActivePadIndex),
        1);
    c.icall_cdecl(site(21), guest_addr::Sound_SetCmd18Value, 0u);
    st32(guest_data::StartUpWord46FF9C, 0);
    // This sets AL and leaves the rest of EAX as the last call left it, so a caller should test
    // the low byte alone.
    c.set_al(1);
    c.ret(0);
    return;
  }
  c.icall_cdecl(site(22), guest_addr::MemAlloc, start_up::kItemHostSize, 0u);
  uint32_t item = c.g_eax;
  if (item != 0) {
    c.icall_this(site(23), guest_addr::ArrayHost_ctor, item);
    // The constructor's returned address is the one used from here on, so the second test below
    // also covers a 0 from it.
    item = c.g_eax;
  }
  // The global is written even when the allocation failed, so it then holds 0 and not an old
  // address.
  st32(guest_data::StartUpItemObject, item);
  if (item != 0) {
    st32(item + start_up::kItemFlags, start_up::kItemHostFlags);
    start_up_rect(c, site(24), item, 0, 0, w, h);
    st32(item + start_up::kItemColour, start_up::kItemHostColour);
    start_up_scale(c, item);
    c.icall_this(site(25), guest_addr::Renderer_AddItem, ld32(guest_data::RendererObject), item);
  }
  c.icall_cdecl(site(26), guest_addr::MemAlloc, start_up::kViewSize, 0u);
  uint32_t view = c.g_eax;
  if (view != 0) {
    c.icall_this(site(27), guest_addr::DefaultFovView_ctor, view);
    // Unlike the first item, the view is not stored in a global here; the renderer is the one
    // place its address goes.
    view = c.g_eax;
  }
  if (view != 0) {
    // The view starts 16 lines down and is 16 shorter, so its bottom edge stays on the screen's: a
    // height of 480 gives 464. The subtraction is unsigned, so it relies on a height of at least
    // 16.
    start_up_rect(c, site(28), view, 0, 16, w, h - 16);
    // No flags are written for the view, so it keeps those it has after its constructor.
    st32(view + start_up::kItemColour, start_up::kItemHostColour);
    start_up_scale(c, view);
    c.icall_this(site(29), guest_addr::Renderer_AddItem, ld32(guest_data::RendererObject), view);
  }
  c.set_al(1);
  c.ret(0);
}
