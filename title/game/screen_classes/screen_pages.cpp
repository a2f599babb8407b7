// Three page classes on the screen group (creators, singletons, releases, type getters and the
// destructor pair), two bare screen classes and small overrides of screen classes.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/game/screen_classes/screen_group.h"
#include "title/game/screen_classes/screen_pages.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

// The words that differ between the pages, so one creator and one getter serve them. `singleton`
// is the guest address of the word that holds the page, not the page itself.
struct PageClass {
  uint32_t vtable;
  uint32_t layout;
  uint32_t singleton;
};

constexpr PageClass kPage4B{guest_data::ScreenPage4B_vtable, 0x6100004Bu, guest_data::ScreenPage4BSingleton};
constexpr PageClass kPage4C{guest_data::ScreenPage4C_vtable, 0x6100004Cu, guest_data::ScreenPage4CSingleton};
constexpr PageClass kPage5F{guest_data::ScreenPage5F_vtable, 0x6100005Fu, guest_data::ScreenPage5FSingleton};

// MemAlloc, the screen group construction and the page's own words; the page or 0.
uint32_t pages_create(GuestContext& c, GuestSite site, const PageClass& page) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, ScreenItemB::kSize, 0u);
  uint32_t obj = c.g_eax;
  if (obj != 0) {
    c.icall_this(site(2), guest_addr::ScreenItemB_Construct, obj);
    // Written after the group construction, so the page's values replace whatever that call left
    // there. The creator touches neither the singleton word nor the task flags.
    st32(obj, page.vtable);
    st32(obj + ScreenItemB::kPackageKey, guest_data::ScreenPagePackageKey);
    st32(obj + ScreenItemB::kOwnedBlock, 0);
    st32(obj + ScreenItemB::kLayoutId, page.layout);
  }
  return obj;
}

// The singleton, made on first use and destroyed with its node when detached.
uint32_t pages_get(GuestContext& c, GuestSite site, const PageClass& page) {
  uint32_t obj = ld32(page.singleton);
  if (obj == 0) {
    obj = pages_create(c, site, page);
    // Stored even when it is 0: a failed allocation leaves the word empty, and the next call tries
    // again.
    st32(page.singleton, obj);
    if (obj != 0) {
      // ORed in so the flags left by the construction stay, for example 0x01 becomes 0x09. The
      // creators do not add this bit themselves.
      st32(obj + ScreenPages::kTaskFlags, ld32(obj + ScreenPages::kTaskFlags) | ScreenPages::kDestroyOnDetach);
    }
  }
  return obj;
}

// Same course as pages_create, but only the vtable word is replaced. The block is 348 bytes and
// the page's own words start at that offset, so they must not be written to a bare screen.
uint32_t bare_create(GuestContext& c, GuestSite site, uint32_t vtable) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, ScreenPages::kBareSize, 0u);
  uint32_t obj = c.g_eax;
  if (obj != 0) {
    c.icall_this(site(2), guest_addr::ScreenObject_ctor, obj);
    st32(obj, vtable);
  }
  return obj;
}

void pages_result(GuestContext& c, uint32_t value) {
  c.g_eax = value;
  c.ret(0);
}

}  // namespace

GUEST_FUNCTION(0x1B7B70, ScreenPage4B_Create) { pages_result(c, pages_create(c, site, kPage4B)); }
GUEST_FUNCTION(0x1B7C00, ScreenPage4C_Create) { pages_result(c, pages_create(c, site, kPage4C)); }
GUEST_FUNCTION(0x1B7C90, ScreenPage5F_Create) { pages_result(c, pages_create(c, site, kPage5F)); }
GUEST_FUNCTION(0x1B6DB0, ScreenPage4B_Get) { pages_result(c, pages_get(c, site, kPage4B)); }
GUEST_FUNCTION(0x1B7160, ScreenPage4C_Get) { pages_result(c, pages_get(c, site, kPage4C)); }
GUEST_FUNCTION(0x1B7910, ScreenPage5F_Get) { pages_result(c, pages_get(c, site, kPage5F)); }

// Empties the singleton word before the jump, so the next Get builds a new page instead of
// returning the released one. The jump leaves ecx alone, so the group release works on the same
// page.
GUEST_FUNCTION(0x1B6620, ScreenPage4B_Release) {
  st32(guest_data::ScreenPage4BSingleton, 0);
  c.ijump(guest_addr::ScreenItemB_Release);
}

GUEST_FUNCTION(0x1B6650, ScreenPage4C_Release) {
  st32(guest_data::ScreenPage4CSingleton, 0);
  c.ijump(guest_addr::ScreenItemB_Release);
}

// Unlike the two releases this one ends here: it calls nothing and leaves the page itself
// untouched.
GUEST_FUNCTION(0x1B6730, ScreenPage5F_Forget) {
  st32(guest_data::ScreenPage5FSingleton, 0);
  c.ret(0);
}

GUEST_FUNCTION(0x1B6DA0, ScreenPage4B_GetType) { pages_result(c, guest_data::ScreenPage4B_TypeDescriptor); }
GUEST_FUNCTION(0x1B7150, ScreenPage4C_GetType) { pages_result(c, guest_data::ScreenPage4C_TypeDescriptor); }
GUEST_FUNCTION(0x1B78D0, ScreenPage5F_GetType) { pages_result(c, guest_data::ScreenPage5F_TypeDescriptor); }
GUEST_FUNCTION(0x1B64E0, ScreenType_Get336E20) { pages_result(c, guest_data::ClassDescriptor_336E20); }
GUEST_FUNCTION(0x1B64F0, ScreenType_Get336E30) { pages_result(c, guest_data::ClassDescriptor_336E30); }

GUEST_FUNCTION(0x1B7900, ScreenPage_Destruct) { c.ijump(guest_addr::ScreenItemB_Destruct); }

GUEST_FUNCTION(0x1B78E0, ScreenPage_DeletingDtor) { deleting_dtor(c, site, ScreenPage_Destruct); }

GUEST_FUNCTION(0x1B6570, BareScreenA_Create) { pages_result(c, bare_create(c, site, guest_data::BareScreenA_vtable)); }
GUEST_FUNCTION(0x1B6500, BareScreenB_Create) { pages_result(c, bare_create(c, site, guest_data::BareScreenB_vtable)); }

// Clears the camera owner's paused mark, drops the hold on the game state, resumes the game and
// continues in the screen-object release.
GUEST_FUNCTION(0x1B6450, Screen_ReleaseResumingGame) {
  // Kept because the calls below put the game state in ecx, while the final release needs the
  // screen there.
  uint32_t self = c.g_ecx;
  uint32_t target = ld32(ld32(guest_data::CameraOwnerPtr) + ScreenPages::kCameraDrawTarget);
  // Only this one bit is dropped: 0x8001 becomes 0x0001. The owner and its draw target are read
  // without a check, so both must exist when the screen is released.
  st32(target + ScreenPages::kTargetWord, ld32(target + ScreenPages::kTargetWord) & ~ScreenPages::kTargetPaused);
  c.icall_this(site(1), guest_addr::TaskNode_ReleaseHoldRecursive, guest_data::GameState, 0u);
  c.icall_this(site(2), guest_addr::GameState_Resume, guest_data::GameState, 1u);
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenObject_Release);
}

// target: the screens' text style and sequence on the target, then the children drawn into it.
GUEST_FUNCTION(0x1B6490, Screen_BindStyleToTarget) {
  uint32_t self = c.g_ecx;
  uint32_t target = c.arg(0);
  c.icall_this(site(1), guest_addr::TextRenderer_BeginPrint, target, ScreenPages::kStylePackage,
               ScreenPages::kStyleFont, ScreenPages::kStyleColour, 1.0f, 0u);
  // Set after BeginPrint, so the margin wins over any box position that call writes.
  st32(target + ScreenPages::kTextBoxX, ScreenPages::kTextBoxMargin);
  st32(target + ScreenPages::kTextBoxY, ScreenPages::kTextBoxMargin);
  c.icall_this(site(2), guest_addr::TextRenderer_PrintBlockAlt, target, guest_data::ScreenStyleSequence);
  c.icall_this(site(3), guest_addr::TaskNode_UpdateChildren, self, target);
  c.ret(4);
}

// The 4 is the size of the draw's one argument, removed from the stack even when nothing is mapped
// at the target.
GUEST_FUNCTION(0x1B6630, ScreenItem_DrawForward) { c.ijump(guest_addr::ScreenItem_Draw, 4); }

GUEST_FUNCTION(0x1B6640, ScreenItemB_ActivateWithBackdrop) {
  uint32_t self = c.g_ecx;
  // Must be set before the jump, because the activation has to find it on entry: 0x03 goes in as
  // 0x83.
  st32(self + ScreenItemB::kFlags, ld32(self + ScreenItemB::kFlags) | ScreenItemB::kFlagExtraObject);
  c.ijump(guest_addr::ScreenItemB_Activate);
}

GUEST_FUNCTION(0x1B7A90, Screen_ResetMatrix360) {
  uint32_t self = c.g_ecx;
  const uint32_t m = self + ScreenPages::kModelMatrix;
  // Writes 16 floats, the 64 bytes from offset 360 to 423, with 1 where row equals column and 0
  // elsewhere.
  for (uint32_t row = 0; row < 4; ++row) {
    for (uint32_t col = 0; col < 4; ++col) stf32(m + Matrix4::element(row, col), row == col ? 1.0f : 0.0f);
  }
  c.g_eax = self;
  c.ret(0);
}
