// The shared front-end controller: construction and destruction, its creators, the menu it opens,
// the shared-screen helpers, and its activation and release.
#include "title/game/object_core/front_end_controller.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/global_setup/menu_screen.h"
#include "title/game/global_setup/object_tree.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

namespace ControllerConst {
inline constexpr uint32_t kSound = 0x1B00002Cu;
inline constexpr uint32_t kOwnerFlags = 112;     // of the camera owner
inline constexpr uint32_t kOwnerWord120 = 120;
inline constexpr uint32_t kOwnerFlagShown = 0x2;
inline constexpr uint32_t kOwnerWord120Value = 0x80000000u;
inline constexpr uint32_t kFlagNoReturn = 0x800;   // TaskNode +60
inline constexpr uint32_t kReturnWord = 352;       // of the screen the front end returns to
inline constexpr uint32_t kLeaveCommand = 3;
inline constexpr uint32_t kScreenHidden = 0x8;     // TaskNode +60 of the second screen
}  // namespace ControllerConst

void release_slot(GuestContext& c, uint32_t ret, uint32_t slot) {
  uint32_t p = ld32(slot);
  if (p != 0) {
    c.vcall(ret, p, FrontEndController::kSlotDelete, 1u);
    st32(slot, 0);
  }
}

}  // namespace

// EAX = this.
GUEST_FUNCTION(0x33E70, FrontEndController_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ScreenObject_ctor, self);
  st32(self, guest_data::FrontEndController_vtable);
  c.icall_this(site(2), guest_addr::PromptTask_ctor, self + FrontEndController::kMemberNode);
  uint32_t menu = self + FrontEndController::kMemberMenu;
  c.icall_this(site(3), guest_addr::ScreenObject_ctor, menu);
  st32(menu, guest_data::MenuScreen_vtable);
  st32(menu + MenuScreen::kFirstNode, 0);
  st32(menu + MenuScreen::kLastNode, 0);
  st32(menu + MenuScreen::kNodeCount, 0);
  st32(menu + MenuScreen::kWord360, 0);
  c.icall_this(site(4), guest_addr::Init364Block, menu);
  st32(menu, guest_data::MenuScreen2F4C10_vtable);
  st32(self + FrontEndController::kFlags, 0);
  st32(self + FrontEndController::kOwnedMenu, 0);
  st32(self + FrontEndController::kMemberNodeWord500, 0);
  c.icall_this(site(5), guest_addr::SetField76, self, guest_data::FrontEndControllerAssetList);
  st32(self + FrontEndController::kState, 0);
  st32(self + FrontEndController::kPendingState, 0);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x33FB0, FrontEndController_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::FrontEndController_vtable);
  uint32_t owned = ld32(self + FrontEndController::kOwnedMenu);
  if (owned != 0) {
    c.vcall(site(1), owned, FrontEndController::kSlotDelete, 1u);
    st32(self + FrontEndController::kOwnedMenu, 0);
  }
  c.icall_this(site(2), guest_addr::ScreenBase_Destruct, self + FrontEndController::kMemberMenu);
  st32(self + FrontEndController::kMemberNode, guest_data::TaskNode_vtable);
  c.icall_this(site(3), guest_addr::ScreenBase_Destruct, self);
  c.ret(0);
}

GUEST_FUNCTION(0x33F90, FrontEndController_DeletingDestructor) {
  deleting_dtor(c, site, FrontEndController_Destruct);
}

GUEST_FUNCTION(0x34140, FrontEndController_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, FrontEndController::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) c.call_this(site(2), FrontEndController_Construct, block);
  c.g_eax = block;
  c.ret(0);
}

// EAX = what the field reset answers: the owned menu made on first use, the pending state taken.
GUEST_FUNCTION(0x341A0, FrontEndController_OpenMenu) {
  uint32_t self = c.g_ecx;
  if (ld32(self + FrontEndController::kOwnedMenu) == 0) {
    c.icall_cdecl(site(1), guest_addr::MenuScreen2F4D98_Create);
    st32(self + FrontEndController::kOwnedMenu, c.g_eax);
  }
  st32(self + FrontEndController::kState, ld32(self + FrontEndController::kPendingState));
  c.icall_this(site(2), guest_addr::ClearField112, self);
  c.ret(0);
}

// The shared controller goes to state 1; the menu enters as its flags say.
GUEST_FUNCTION(0x31A10, SharedScreen_SetState1) {
  uint32_t shared = ld32(guest_data::SharedControllerSlot);
  if (shared != 0) st32(shared + FrontEndController::kState, 1);
  c.ijump(guest_addr::MenuScreen_Cancel);
}

GUEST_FUNCTION(0x31A40, SharedScreen_Release) {
  release_slot(c, site(1), guest_data::SharedControllerSlot);
  c.ret(0);
}

GUEST_FUNCTION(0x31A60, SharedScreen_MarkLeave) {
  uint32_t shared = ld32(guest_data::SharedControllerSlot);
  if (shared != 0) {
    st32(shared + FrontEndController::kFlags, ld32(shared + FrontEndController::kFlags) | FrontEndController::kFlagLeave);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x31F40, SecondScreen_Make) {
  c.icall_this(site(1), guest_addr::MenuHolder_Instantiate, guest_data::SecondScreenHolder);
  uint32_t screen = c.g_eax;
  st32(guest_data::SecondScreenSlot, screen);
  if (screen != 0) {
    st32(screen + TaskNode::kFlags, ld32(screen + TaskNode::kFlags) & ~ControllerConst::kScreenHidden);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x31A80, SecondScreen_Release) {
  release_slot(c, site(1), guest_data::SecondScreenSlot);
  c.ret(0);
}

// The controller under the overlay, the camera owner's screen shown, the front-end sounds; then
// the ramp steps.
GUEST_FUNCTION(0x31E40, FrontEndController_Activate) {
  uint32_t self = c.g_ecx;
  st32(self + FrontEndController::kPendingState, 0);
  c.icall_this(site(1), guest_addr::TaskNode_AttachToOwner, self, ld32(guest_data::OverlayObjectPtr));
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  st32(owner + ControllerConst::kOwnerFlags, ld32(owner + ControllerConst::kOwnerFlags) | ControllerConst::kOwnerFlagShown);
  st32(owner + ControllerConst::kOwnerWord120, ControllerConst::kOwnerWord120Value);
  c.icall_cdecl(site(2), guest_addr::Sound_PlayStream, ControllerConst::kSound, 1u, 1u, 1u, 0u);
  c.icall_cdecl(site(3), guest_addr::Sound_PostCmd9, ld32(guest_data::OptionsVolume));
  c.g_ecx = self;
  c.ijump(guest_addr::TaskNode_BeginOpen);
}

// The front end hands back to the screen it returns to (unless told not to), clears the world's
// objects, and releases itself.
GUEST_FUNCTION(0x31EA0, FrontEndController_Release) {
  uint32_t self = c.g_ecx;
  if ((ld32(self + TaskNode::kFlags) & ControllerConst::kFlagNoReturn) == 0 &&
      (ld32(self + FrontEndController::kFlags) & FrontEndController::kFlagLeave) == 0) {
    uint32_t screen = ld32(guest_data::FrontEndReturnScreen);
    st32(screen + ControllerConst::kReturnWord, ld32(guest_data::FrontEndGameStartTask));
    c.icall_this(site(1), guest_addr::TaskNode_AddChildResetting, guest_data::FrontEndRoot, screen, 1u);
  }
  c.icall_cdecl(site(2), guest_addr::Sound_PostCmd13, ControllerConst::kLeaveCommand, 0u);
  c.icall_this(site(3), guest_addr::AssetManager_DestroyAllObjects, guest_data::AssetManager);
  c.icall_this(site(4), guest_addr::AssetManager_SweepRemovedSceneObjects, guest_data::AssetManager);
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenObject_Release);
}

namespace {

namespace DrawConst {
inline constexpr uint32_t kColourMember = 296;
inline constexpr uint32_t kDefaultColour = 0x80808080u;
inline constexpr uint32_t kFontPackage = 0x01000028u;
inline constexpr uint32_t kFont = 0x07000001u;
inline constexpr uint32_t kSequenceMode = 4;
inline constexpr uint32_t kRendererWidth = 10;   // u16
inline constexpr uint32_t kRendererHeight = 12;  // u16
inline constexpr int32_t kBoxWidth = 300;
inline constexpr int32_t kBoxHeight = 90;
inline constexpr int32_t kBoxPercent = 74;
inline constexpr uint32_t kText = 0x280005B9u;
inline constexpr uint32_t kTextX = 988;          // of the text-drawing object
inline constexpr uint32_t kTextY = 992;
inline constexpr uint32_t kTextWidth = 996;
inline constexpr uint32_t kTextHeight = 1000;
}  // namespace DrawConst

}  // namespace

// (text object): the "press a button" text in its box while waiting for a press, then the
// children.
GUEST_FUNCTION(0x320A0, FrontEndController_Draw) {
  uint32_t self = c.g_ecx;
  uint32_t t = c.arg(0);
  if (ld32(self + FrontEndController::kState) == 1) {
    uint32_t colour;
    {
      GuestLocal out(c, 4, 4);
      c.icall_this(site(1), guest_addr::TintRamp_ModulateColour, self + DrawConst::kColourMember, out.addr(),
                   DrawConst::kDefaultColour);
      colour = ld32(c.g_eax);
    }
    c.icall_this(site(2), guest_addr::TextRenderer_BeginPrint, t, DrawConst::kFontPackage, DrawConst::kFont, colour, 1.0f,
                 DrawConst::kSequenceMode);
    uint32_t renderer = ld32(guest_data::RendererObject);
    int32_t width = ld16(renderer + DrawConst::kRendererWidth);
    int32_t height = ld16(renderer + DrawConst::kRendererHeight);
    int32_t x = width / 2 - DrawConst::kBoxWidth / 2;
    int32_t y = height * DrawConst::kBoxPercent / 100;
    c.icall_this(site(3), guest_addr::ScreenObject_DrawFrame, t, static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                 static_cast<uint32_t>(DrawConst::kBoxWidth), static_cast<uint32_t>(DrawConst::kBoxHeight), 0u, 0u,
                 DrawConst::kDefaultColour, 0u);
    st32(t + DrawConst::kTextX, static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(x))));
    st32(t + DrawConst::kTextY, static_cast<uint32_t>(y));
    st32(t + DrawConst::kTextWidth, static_cast<uint32_t>(DrawConst::kBoxWidth));
    st32(t + DrawConst::kTextHeight, static_cast<uint32_t>(DrawConst::kBoxHeight));
    c.icall_this(site(4), guest_addr::TextRenderer_PrintTextById, t, DrawConst::kText);
  }
  c.icall_this(site(5), guest_addr::TaskNode_UpdateChildren, self, t);
  c.ret(4);
}
