// The application base class's subsystem hooks: create hooks that allocate, construct and
// publish the engine's singletons, destroy hooks that hand each singleton to its own shut-down
// routine, and frame hooks that give each subsystem its share of the frame.
//
// A create hook allocates, runs the constructor only when the allocation gave a block, and
// publishes the object or 0. The title then ran the hook's set-up step on whatever was published;
// here a set-up step that would go through a null object is skipped instead (the hook answers as
// it would without that step), so a failed allocation never makes the hooks write at guest 0.
#include "title/engine/core/subsystem_hooks.h"

#include "runtime/core/guest.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_objects_3.h"

namespace {

// MemAlloc(size, 0) from the hook's first call site and, when that gave a block, the constructor
// on it from the second; answers the object (the constructor's EAX) or 0.
uint32_t allocate_and_construct(GuestContext& c, GuestSite site, uint32_t size, uint32_t ctor) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t block = c.g_eax;
  if (block == 0) return 0;
  c.icall_this(site(2), ctor, block);
  return c.g_eax;
}

}  // namespace

// --- publishing --------------------------------------------------------------------------------

// RendererObject = renderer; AL = 1.
GUEST_FUNCTION(0x1C1120, Renderer_SetObject) {
  st32(guest_data::RendererObject, c.arg(0));
  c.set_al(1);
  c.ret(0);
}

// --- create hooks ------------------------------------------------------------------------------

// The renderer: allocated, constructed, published, initialised through its slot 1; when that
// answers true the asset manager is set up. Answers slot 1's answer (false without a renderer).
GUEST_FUNCTION(0x1C0AB0, Application_CreateRenderer) {
  uint32_t renderer =
      allocate_and_construct(c, site, Singletons::kRendererSize, guest_addr::Renderer_ctor);
  c.call_cdecl(site(3), Renderer_SetObject, renderer);
  if (c.al() == 0) {
    c.ret(0);
    return;
  }
  renderer = ld32(guest_data::RendererObject);
  if (renderer == 0) {  // no renderer to initialise: the title called through a null object here
    c.set_al(0);
    c.ret(0);
    return;
  }
  c.vcall(site(4), renderer, Singletons::kRendererSlotInit);
  if (c.al() == 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  c.icall_this(site(5), guest_addr::CellEnvironmentSettings_Init,
               guest_data::CellEnvironmentSettingsObject);  // AssetManager_Init
  c.set_al(1);
  c.ret(0);
}

// The sound manager: allocated, constructed, published as the sound queue object, initialised
// through its slot 1. Answers slot 1's answer (false without a manager).
GUEST_FUNCTION(0x1C0B40, SoundQueue_Create) {
  uint32_t manager =
      allocate_and_construct(c, site, Singletons::kSoundManagerSize, guest_addr::SoundManager_ctor);
  c.icall_cdecl(site(3), guest_addr::SoundQueue_SetObject, manager);  // SoundQueue_SetObject
  if (c.al() == 0) {
    c.ret(0);
    return;
  }
  manager = ld32(guest_data::SoundQueueObject);
  if (manager == 0) {  // no manager to initialise: the title called through a null object here
    c.set_al(0);
    c.ret(0);
    return;
  }
  c.vcall(site(4), manager, Singletons::kSoundManagerSlotInit);
  if (c.al() == 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  c.icall_this(site(5), guest_addr::EmptyFunction,
               ld32(guest_data::SoundQueueObject));  // EmptyFunction
  c.set_al(1);
  c.ret(0);
}

// A 256-byte block that nothing reads afterwards; answers true.
GUEST_FUNCTION(0x1C0B90, Application_CreateBuffer256) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, Singletons::kBuffer256Size, 0u);
  st32(guest_data::Buffer256Object, c.g_eax);
  c.set_al(1);
  c.ret(0);
}

// The two-word block of the package and debug code; answers true.
GUEST_FUNCTION(0x1C0BB0, Application_CreateWordPair) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, Singletons::kWordPairSize, 0u);
  st32(guest_data::PointerInputObject, c.g_eax);
  c.set_al(1);
  c.ret(0);
}

// The package manager: allocated, constructed, published, initialised (its answer ignored).
// Answers true once published.
GUEST_FUNCTION(0x1C0BD0, Application_CreatePackageManager) {
  uint32_t manager = allocate_and_construct(c, site, Singletons::kPackageManagerSize,
                                            guest_addr::PackageManager_ctor);
  c.icall_cdecl(site(3), guest_addr::PackageManager_SetInstance, manager);
  if (c.al() == 0) {
    c.ret(0);
    return;
  }
  manager = ld32(guest_data::PackageManager);
  // Without a manager the title initialised a null object; that step is skipped.
  if (manager != 0)
    c.icall_this(site(4), guest_addr::PackageManager_RegisterDebugSettings,
                 manager);  // PackageManager_Init
  c.set_al(1);
  c.ret(0);
}

// A hook with nothing to create: the shared empty routine, then true.
GUEST_FUNCTION(0x1C0C10, Application_CreateStub) {
  c.icall(site(1), guest_addr::EmptyFunction);  // EmptyFunction, ECX as it came
  c.set_al(1);
  c.ret(0);
}

// The debug settings table: allocated, constructed, then installed (which publishes it and
// registers the root settings); answers the installer's answer as a bool. Without a table the
// title installed a null object, whose settings went to guest 0; here 0 is published directly
// and the hook answers false.
GUEST_FUNCTION(0x1C0C20, Application_CreateNamedTable) {
  uint32_t table =
      allocate_and_construct(c, site, Singletons::kNamedTableSize, guest_addr::SettingsTable_ctor);
  if (table == 0) {
    st32(guest_data::NamedTableObject, 0);
    c.set_al(0);
    c.ret(0);
    return;
  }
  c.icall_cdecl(site(3), guest_addr::SettingsTable_InstallGlobal, table);  // NamedTable_Install
  c.set_al(c.al() != 0 ? 1 : 0);
  c.ret(0);
}

// The debug item list: allocated, initialised, installed (0 when the allocation failed, which
// the installer handles); answers the installer's EAX.
GUEST_FUNCTION(0x1C0C60, Application_CreateDebugItemList) {
  uint32_t list =
      allocate_and_construct(c, site, DebugItemList::kSize, guest_addr::DebugItemList_Init);
  c.icall_cdecl(site(3), guest_addr::DebugItemList_Install, list);
  c.ret(0);
}

// --- destroy hooks: each continues in the subsystem's own shut-down routine --------------------

// Deletes the renderer through its slot 0; RendererObject keeps the old pointer.
GUEST_FUNCTION(0x1C1130, Renderer_Destroy) {
  uint32_t renderer = ld32(guest_data::RendererObject);
  if (renderer != 0) c.vcall(site(1), renderer, Singletons::kRendererSlotDelete, 1u);
  c.ret(0);
}

GUEST_FUNCTION(0x1C0C90, Application_DestroyRenderer) {
  static_cast<void>(c);
  Renderer_Destroy();  // continues there; it returns to our caller
}

GUEST_FUNCTION(0x1C0CA0, Application_DestroyPadManager) { c.ijump(guest_addr::PadManager_Destroy); }

GUEST_FUNCTION(0x1C0CB0, Application_DestroyAssets) {
  c.ijump(guest_addr::AssetManager_ShutdownHook);  // Assets_Shutdown
}

GUEST_FUNCTION(0x1C0CC0, Application_DestroySoundQueue) {
  c.ijump(guest_addr::SoundQueue_Shutdown);  // SoundQueue_Shutdown
}

GUEST_FUNCTION(0x1C0CD0, Application_DestroyPackageManager) {
  c.ijump(guest_addr::PackageManager_Destroy);  // PackageManager_Destroy
}

GUEST_FUNCTION(0x1C0CE0, Application_DestroyNamedTable) {
  c.ijump(guest_addr::SettingsTable_DestroyGlobal);  // NamedTable_DestroyInstance
}

GUEST_FUNCTION(0x1C0CF0, Application_DestroyDebugItemList) {
  c.ijump(guest_addr::DebugItemList_Destroy);
}

// --- frame hooks -------------------------------------------------------------------------------

// The renderer's frame: its slot 9, the item pass, and its slot 10, which returns to our caller.
GUEST_FUNCTION(0x1C0DA0, Application_FrameRenderer) {
  c.vcall(site(1), ld32(guest_data::RendererObject), Singletons::kRendererSlotFrameBefore);
  c.icall_this(site(2), guest_addr::RendererBase_FrameItems,
               ld32(guest_data::RendererObject));  // FrameItems
  uint32_t renderer = ld32(guest_data::RendererObject);
  c.g_ecx = renderer;
  c.ijump(ld32(ld32(renderer) + 4 * Singletons::kRendererSlotFrameAfter));
}

// The asset manager's frame (ECX still the application), then the assets' renderer step.
GUEST_FUNCTION(0x1C0DC0, Application_FrameAssets) {
  c.icall(site(1), guest_addr::RenderParams_ApplyGlobalMode);  // AssetManager_Frame
  c.g_ecx = ld32(guest_data::RendererObject);
  c.ijump(guest_addr::Renderer_SweepItems);  // Assets_RendererFrame
}

// Polls the pads, then updates their action words.
GUEST_FUNCTION(0x1C0DD0, Application_FramePads) {
  c.icall_this(site(1), guest_addr::PadManager_Poll, ld32(guest_data::PadManagerObject));
  c.g_ecx = ld32(guest_data::PadManagerObject);
  c.ijump(guest_addr::PadManagerBase_UpdateActions);
}

GUEST_FUNCTION(0x1C0DF0, Application_FrameSound) {
  c.g_ecx = ld32(guest_data::SoundQueueObject);
  c.ijump(guest_addr::SoundQueue_Update);  // SoundQueue_Update
}

GUEST_FUNCTION(0x1C0E00, Application_FramePackages) {
  c.g_ecx = ld32(guest_data::PackageManager);
  c.ijump(guest_addr::PackageManager_Tick);  // PackageManager_Frame
}

// The title heap's periodic maintenance: context 0, one pass.
GUEST_FUNCTION(0x1C0E10, Application_FrameHeap) {
  c.icall_cdecl(site(1), guest_addr::Heap_Maintain, Singletons::kFrameHeapContext,
                Singletons::kFrameHeapPasses);
  c.ret(0);
}
