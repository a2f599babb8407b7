// The engine's singletons: the guest globals that publish them, the sizes their create hooks
// allocate, and the virtual slots the hooks call on them.
#pragma once

#include <cstdint>

#include "title/engine/core/debug_item_list.h"
#include "title/engine/core/package_fixup.h"
#include "title/engine/core/pad_manager.h"
#include "title/engine/core/renderer_base.h"

// Singleton pointers, 0 until their create hook runs (the renderer, pad manager and package
// manager pointers are kRendererObject, kPadManagerObject and kPackageManagerInstance, the
// settings table kSettingsTableObject).
inline constexpr uint32_t kSingletonSoundQueue = 0x470410;
// kDebugItemListPointer (0x46FF94) is the debug item list's own.
// Two blocks the create hooks allocate and never free: 256 bytes (nothing reads it) and two
// words read by the package and debug code.
inline constexpr uint32_t kSingletonBuffer256 = 0x44F9F8;
inline constexpr uint32_t kSingletonWordPair = 0x47A248;
// The asset manager, an engine object set up by the renderer's create hook.
inline constexpr uint32_t kAssetManagerObject = 0x47055C;

// Sizes of the singletons allocated here.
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

// The debug settings table (its pointer at kSettingsTableObject): groups are 48-byte records in
// the array that +20 points to; a group is shown once its 16-bit word +10 is 1. Byte toggles are
// registered as settings of kind 8.
inline constexpr uint32_t kSettingsTableGroups = 20;
inline constexpr uint32_t kSettingsTableGroupSize = 48;
inline constexpr uint32_t kSettingsTableGroupShown = 10;
inline constexpr uint32_t kSettingsKindByte = 8;
