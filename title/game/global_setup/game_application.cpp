// The game application class: construction and destruction, the creation of the screens, the
// renderer, the pad manager and the sound system, the frame update and the shut-down; the
// renderer and pad manager subclasses and the heap callback.
#include "title/game/global_setup/game_application.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/global_setup/object_tree.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/platform.h"

namespace {

// MemAlloc(size, 0) and, on success, the constructor; EAX-like result: the object or 0.
uint32_t app_create(GuestContext& c, uint32_t alloc_site, uint32_t ctor_site, uint32_t size,
                    uint32_t ctor) {
  c.icall_cdecl(alloc_site, guest_addr::MemAlloc, size, 0u);
  uint32_t block = c.g_eax;
  if (block == 0) return 0;
  c.icall_this(ctor_site, ctor, block);
  return c.g_eax;
}

}  // namespace

// EAX = this.
GUEST_FUNCTION(0x17980, GameApplication_ctor) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::EngineApplication_ctor, self);
  st32(self, guest_data::GameApplication_vtable);
  c.icall_this(site(2), guest_addr::RefString_AssignCStr, self + GameApplication::kName,
               guest_data::TextApplicationName);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x179D0, GameApplication_dtor) {
  st32(c.g_ecx, guest_data::GameApplication_vtable);
  c.ijump(guest_addr::EngineApplication_dtor);
}

GUEST_FUNCTION(0x17B80, GameApplication_DeletingDtor) {
  deleting_dtor(c, site, GameApplication_dtor);
}

// The shared screens, the options screen, the main screen object and the camera holder; EAX from
// the last call.
GUEST_FUNCTION(0x179E0, GameApplication_CreateScreens) {
  c.icall(site(1), guest_addr::FrontEndSave_CreateInstance);
  c.icall(site(2), guest_addr::MapPanel_CreateShared);
  c.icall(site(3), guest_addr::OptionsScreen_Build);
  c.icall(site(4), guest_addr::SecondScreen_Make);
  st32(guest_data::MainScreenObjectPtr,
       app_create(c, site(5), site(6), GameApplication::kScreenSize,
                  guest_addr::ShopHostScreen_Construct));
  app_create(c, site(7), site(8), GameApplication::kCameraOwnerSize, guest_addr::CameraOwner_ctor);
  c.icall(site(9), guest_addr::PauseScreen_CreateShared);
  c.icall(site(10), guest_addr::AreaMenuScreen_CreateShared);
  c.ret(0);
}

// The game state and the front-end tree released, the shared screens destroyed; AL = 1.
GUEST_FUNCTION(0x17A90, GameApplication_Shutdown) {
  c.icall(site(1), guest_addr::EmptyFunction);
  st32(guest_data::GameState + GameApplication::kGameStateWord128, 0);
  c.icall_cdecl(site(2), guest_addr::TaskNode_DestroyTree, guest_data::GameState);
  c.icall(site(3), guest_addr::SharedScreen_MarkLeave);
  c.icall_cdecl(site(4), guest_addr::TaskNode_DestroyTree, guest_data::FrontEndRoot);
  c.icall(site(5), guest_addr::FrontEndSave_Destroy);
  c.icall(site(6), guest_addr::SharedScreen_Release);
  c.icall(site(7), guest_addr::MapPanel_DestroyShared);
  c.icall(site(8), guest_addr::OptionsScreen_Release);
  c.icall(site(9), guest_addr::SecondScreen_Release);
  uint32_t screen = ld32(guest_data::MainScreenObjectPtr);
  if (screen != 0) {
    c.vcall(site(10), screen, GameApplication::kScreenDeleteSlot, 1u);
    st32(guest_data::MainScreenObjectPtr, 0);
  }
  c.icall(site(11), guest_addr::PauseScreen_DestroyShared);
  c.icall(site(12), guest_addr::AreaMenuScreen_DestroyShared);
  c.set_al(1);
  c.ret(0);
}

GUEST_FUNCTION(0x17B00, GameApplication_ForwardA) { c.ijump(guest_addr::Application_FrameStep); }
GUEST_FUNCTION(0x17B10, GameApplication_ForwardB) {
  c.ijump(guest_addr::Application_FrameRenderer);
}
GUEST_FUNCTION(0x17B20, GameApplication_CreateSoundSystem) {
  c.ijump(guest_addr::SoundQueue_Create);
}

// The heap's callback: the asset references updated; EAX = the update's answer.
GUEST_FUNCTION(0x17B30, HeapCallback_UpdateAssetRefs) {
  c.icall_this(site(1), guest_addr::AssetRefManager_Update, guest_data::AssetRefManager, 1u);
  c.ret(0);
}

GUEST_FUNCTION(0x17B40, GameApplication_GetConstantPointer) {
  c.g_eax = guest_data::GameApplication_ConstantRecord;
  c.ret(0);
}

// The title's renderer published and initialised; AL = 1, or 0 when either fails.
GUEST_FUNCTION(0x17BA0, GameApplication_CreateRenderer) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, GameApplication::kRendererSize, 0u);
  uint32_t renderer = c.g_eax;
  if (renderer != 0) {
    c.icall_this(site(2), guest_addr::Renderer_ctor, renderer);
    renderer = c.g_eax;
    st32(renderer, guest_data::TitleRenderer_vtable);
  }
  c.icall_cdecl(site(3), guest_addr::Renderer_SetObject, renderer);
  if (c.al() == 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  c.vcall(site(4), ld32(guest_data::RendererObject), GameApplication::kRendererInitSlot);
  if (c.al() == 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  c.icall_this(site(5), guest_addr::CellEnvironmentSettings_Init,
               guest_data::CellEnvironmentSettingsObject);
  c.icall_this(site(6), guest_addr::PackageManager_RegisterDebugSettings,
               ld32(guest_data::PackageManager));
  c.set_al(1);
  c.ret(0);
}

// The global text replaced through a temporary string, then the engine's subsystems; EAX from
// the last call.
GUEST_FUNCTION(0x17C80, GameApplication_SetGlobalText) {
  uint32_t self = c.g_ecx;
  {
    GuestLocal text(c, 4, 4);
    c.icall_this(site(1), guest_addr::RefString_InitFromCStr, text.addr(),
                 guest_data::TextApplicationGlobal);
    c.icall_this(site(2), guest_addr::RefString_Assign, guest_data::ApplicationGlobalText,
                 text.addr());
    c.icall_this(site(3), guest_addr::RefString_Release, text.addr());
  }
  c.icall_this(site(4), guest_addr::Application_CreateSubsystems, self);
  c.ret(0);
}

// EAX = a new title pad manager (also the global one), or 0.
GUEST_FUNCTION(0x17CF0, TitlePadManager_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, GameApplication::kPadManagerSize, 0u);
  uint32_t pads = c.g_eax;
  if (pads != 0) {
    c.icall_this(site(2), guest_addr::PadManager_ctor, pads);
    pads = c.g_eax;
    st32(pads, guest_data::TitlePadManager_vtable);
  }
  st32(guest_data::TitlePadManagerPointer, pads);
  c.g_eax = pads;
  c.ret(0);
}

// AL = 1 when the pad manager is published and ready.
GUEST_FUNCTION(0x17D60, GameApplication_CreatePadManager) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), TitlePadManager_Create, self);
  c.icall_cdecl(site(2), guest_addr::PadManager_SetObject, c.g_eax);
  if (c.al() == 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  c.icall_this(site(3), guest_addr::ReturnTrue, ld32(guest_data::PadManagerObject));
  c.set_al(c.al() != 0 ? 1 : 0);
  c.ret(0);
}

// With a camera holder: the packages, asset references and front-end tree stepped, the sound
// level from the option slider, the exit word when the front end asks; always the sound step.
GUEST_FUNCTION(0x17E00, GameApplication_FrameUpdate) {
  if (ld32(guest_data::CameraOwnerPtr) != 0) {
    c.icall_this(site(1), guest_addr::AssetManager_UpdatePackages, guest_data::AssetManager);
    c.icall_this(site(2), guest_addr::AssetRefManager_Update, guest_data::AssetRefManager, 0u);
    c.icall_this(site(3), guest_addr::TaskNode_Update22950, guest_data::FrontEndRoot);
    c.fpush(static_cast<double>(ldf32(guest_data::OptionsFloatSlider)));
    c.icall(site(4), guest_addr::Crt_ftol);
    c.icall_cdecl(site(5), guest_addr::Sound_PostCmd8, c.g_eax);
    if (lds32(guest_data::FrontEndRoot + TaskNode::kState) == TaskNode::kStateInitial &&
        ld32(guest_data::FrontEndRoot + TaskNode::kState2) != 0) {
      st32(guest_data::GameApplicationInstance + GameApplication::kExit, 1);
    }
  }
  c.icall_this(site(6), guest_addr::SoundLevelRequest_Step, guest_data::ProximityLevelMin);
  c.icall_this(site(7), guest_addr::EmptyFunction, guest_data::SettingsBlock);
  c.ret(0);
}

// Virtual slot 2 of this with the 640 x 480 display record; EAX = its answer.
GUEST_FUNCTION(0x17E70, SubmitDisplayRecord) {
  uint32_t self = c.g_ecx;
  uint32_t result;
  {
    GuestLocal record(c, DisplayRecord::kSize, 4);
    const uint16_t halves[] = {640, 480, 32, 640, 480, 32, 24, 1};
    for (uint32_t i = 0; i < DisplayRecord::kHalfCount; ++i) {
      st16(record + DisplayRecord::kHalves + 2 * i, halves[i]);
    }
    st32(record + DisplayRecord::kWord16, 0);
    st8(record + DisplayRecord::kByte20, 1);
    c.vcall(site(1), self, GameApplication::kSubmitDisplaySlot, record.addr());
    result = c.g_eax;
  }
  c.g_eax = result;
  c.ret(0);
}

GUEST_FUNCTION(0x17B70, TitlePadManager_dtor) { c.ijump(guest_addr::PadManager_dtor); }
GUEST_FUNCTION(0x17B50, TitlePadManager_DeletingDtor) {
  deleting_dtor(c, site, TitlePadManager_dtor);
}
GUEST_FUNCTION(0x17C70, TitleRenderer_dtor) { c.ijump(guest_addr::Renderer_dtor); }
GUEST_FUNCTION(0x17C50, TitleRenderer_DeletingDtor) { deleting_dtor(c, site, TitleRenderer_dtor); }
