// The camera holder: the chain of active cameras, its overlay panels and their toggles.
#pragma once

#include <cstdint>

namespace CameraOwner {
inline constexpr uint32_t kMenuRoot = 220;  // the camera debug menu's root node
inline constexpr uint32_t kCurrent = 1208;  // head of the active chain
inline constexpr uint32_t kWord1212 = 1212;
inline constexpr uint32_t kCameraMenu = 1220;  // the camera submenu node
inline constexpr uint32_t kStringTables = 1248;
inline constexpr uint32_t kPanelA = 1232;   // SampleGraphPanel
inline constexpr uint32_t kPanelB = 1236;   // SampleGraphPanel
inline constexpr uint32_t kPanelC = 1240;   // HeapSumPanel
inline constexpr uint32_t kToggleA = 1244;  // byte: panels A and B shown
inline constexpr uint32_t kToggleB = 1245;  // byte: panel C shown
inline constexpr uint32_t kCameraView = 1252;
inline constexpr uint32_t kOverlay = 1360;
inline constexpr uint32_t kSize = 1364;
}  // namespace CameraOwner

// The camera fields the chain walk uses.
namespace ChainCamera {
inline constexpr uint32_t kSceneObject = 4;
inline constexpr uint32_t kSerial = 8;
inline constexpr uint32_t kActivation = 548;  // byte; bits 1 and 2 ask for the activation hook
inline constexpr uint32_t kNextId = 552;      // 0x33FFFFFF = none
inline constexpr uint32_t kFlags = 904;       // bit 0x80000: stays when the chain is popped past it
inline constexpr uint32_t kNoNext = 0x33FFFFFF;
inline constexpr uint32_t kFlagStays = 0x80000;
inline constexpr uint32_t kFlagMarked = 0x4;
inline constexpr uint32_t kScenePersistent = 352;  // the scene object's word, bit 0
inline constexpr uint32_t kActivateSlot = 11;
inline constexpr uint32_t kAlreadyInChainSlot = 35;
// Push flags (the low byte of the push's second argument).
inline constexpr uint32_t kPushOver = 0x01;
inline constexpr uint32_t kPushReplace = 0x02;
inline constexpr uint32_t kPushNotify = 0x04;
inline constexpr uint32_t kPushMark = 0x08;
inline constexpr uint32_t kPushPersistent = 0x10;
}  // namespace ChainCamera

// The camera debug menu's root node and its leaf.
namespace CameraMenuRoot {
inline constexpr uint32_t kNodeSize = 28;
inline constexpr uint32_t kNodeByte4 = 4;
inline constexpr uint32_t kLeafCode = 0x100000;
}  // namespace CameraMenuRoot

// The overlay panels: item flags and their own fields.
namespace OverlayPanel {
inline constexpr uint32_t kItemFlags = 112;
inline constexpr uint32_t kFlagCreated = 0x1000;
inline constexpr uint32_t kFlagHidden = 0x8000;
inline constexpr uint32_t kGraphSize = 668;
inline constexpr uint32_t kGraphColour = 648;
inline constexpr uint32_t kGraphSamples = 640;
inline constexpr uint32_t kGraphScale = 644;
inline constexpr uint32_t kGraphByte652 = 652;
inline constexpr uint32_t kGraphByte653 = 653;
inline constexpr uint32_t kGraphByte654 = 654;
inline constexpr uint32_t kHeapSize = 640;
inline constexpr uint32_t kHeapColour = 628;
inline constexpr uint32_t kHeapScale = 624;
inline constexpr uint32_t kHeapByte632 = 632;
inline constexpr uint32_t kColour = 0x80505050u;  // the bytes 0x50, 0x50, 0x50, 0x80
inline constexpr uint32_t kOverlaySize = 1208;
inline constexpr uint32_t kOverlayFlags = 0x18;
inline constexpr uint32_t kRendererWidth = 10;  // u16 of the renderer object
}  // namespace OverlayPanel
