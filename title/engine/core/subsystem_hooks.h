// The engine's singletons: the guest globals that publish them, the sizes their create hooks
// allocate, and the virtual slots the hooks call on them.
#pragma once

#include <cstdint>

#include "title/engine/core/debug_item_list.h"
#include "title/engine/core/package_fixup.h"
#include "title/engine/core/pad_manager.h"
#include "title/engine/core/renderer_base.h"

// The singleton pointers are guest_data symbols, 0 until their create hook runs: RendererObject,
// PadManagerObject, SoundQueueObject, PackageManager, NamedTableObject (the settings table) and
// DebugItemListPointer. Two blocks the create hooks allocate and never free: Buffer256Object
// (256 bytes, nothing reads it) and PointerInputObject (two words read by the package and debug
// code). CellEnvironmentSettingsObject is the engine object that the renderer's create hook sets
// up.

// Sizes of the singletons allocated here.
namespace Singletons {
inline constexpr uint32_t kRendererSize = 2436;
inline constexpr uint32_t kSoundManagerSize = 3896;
inline constexpr uint32_t kPackageManagerSize = 112;
inline constexpr uint32_t kNamedTableSize = 60;
inline constexpr uint32_t kBuffer256Size = 256;
inline constexpr uint32_t kWordPairSize = 8;

// Renderer virtual slots: deleting destructor (flags), initialisation (answers a bool), the two
// per-frame steps around the item pass, and the start-up step of the start-up stage.
inline constexpr uint32_t kRendererSlotDelete = 0;
inline constexpr uint32_t kRendererSlotInit = 1;
inline constexpr uint32_t kRendererSlotFrameBefore = 9;
inline constexpr uint32_t kRendererSlotFrameAfter = 10;
inline constexpr uint32_t kRendererSlotStartUp = 16;
// Sound manager: its initialisation slot (answers a bool).
inline constexpr uint32_t kSoundManagerSlotInit = 1;

// Heap maintenance arguments of the heap frame hook: context 0, one pass.
inline constexpr uint32_t kFrameHeapContext = 0;
inline constexpr uint32_t kFrameHeapPasses = 1;
}  // namespace Singletons
