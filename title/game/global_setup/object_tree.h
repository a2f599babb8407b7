// The common bases of the object tree: the TaskNode base construction, the screen-object bases
// ScreenObject and ScreenObjectA, and ObjectParamBlock, the member block that game objects,
// screen objects and typed objects embed.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/symbols/game_game_state.h"

// TaskNode (the root class of the object tree): the fields its constructors and the small task
// methods of the front end touch.
namespace TaskNode {
inline constexpr uint32_t kVtable = 0;
inline constexpr uint32_t kParent = 4;
inline constexpr uint32_t kLinkA = 8;   // self link; +12, +16, +20 follow
inline constexpr uint32_t kLinkB = 24;  // self link; +28, +32, +36 follow
inline constexpr uint32_t kLinkC = 40;  // self link; +44 (child list head), +48, +52 follow
inline constexpr uint32_t kGroupWords = 4;  // in each group, the three words after the link
inline constexpr uint32_t kGroupWordCount = 3;
inline constexpr uint32_t kChildList = 44;
inline constexpr uint32_t kLinkTail = 56;  // this + 8
inline constexpr uint32_t kFlags = 60;
inline constexpr uint32_t kSerial = 72;
inline constexpr uint32_t kAssetId = 76;
inline constexpr uint32_t kRamp = 80;   // pointer to a Ramp
inline constexpr uint32_t kState = 88;  // 3 finished, 4 initial
inline constexpr uint32_t kState2 = 92;
inline constexpr uint32_t kFlags100 = 100;
inline constexpr uint32_t kFrameCounter = 112;
inline constexpr uint32_t kSize = 120;

inline constexpr uint32_t kFlagHolderMade = 0x08;
inline constexpr uint32_t kFlagScreen = 0x10;
inline constexpr uint32_t kFlagRunning = 0x80;
inline constexpr int32_t kStateFinished = 3;
inline constexpr int32_t kStateInitial = 4;
}  // namespace TaskNode

// The link fields of the TaskNode base, stored by every constructor that builds one before it
// calls TaskNode_InitFields: vtable, three self-linked groups and the tail link.
inline void task_node_store_links(uint32_t self) {
  st32(self + TaskNode::kVtable, guest_data::TaskNode_vtable);
  for (uint32_t group : {TaskNode::kLinkA, TaskNode::kLinkB, TaskNode::kLinkC}) {
    st32(self + group, self);
    guest_fill32(self + group + TaskNode::kGroupWords, 0u, TaskNode::kGroupWordCount);
  }
  st32(self + TaskNode::kLinkTail, self + TaskNode::kLinkA);
}

// ScreenObject (348 bytes): a TaskNode with two 1280 x 960 screen rectangles, a tint and a fade ramp.
namespace ScreenObject {
inline constexpr uint32_t kSelfRef = 120;
inline constexpr uint32_t kLinkWords124 = 124;  // seven words +124..+148 around the +136 link
inline constexpr uint32_t kLinkWords124Count = 7;
inline constexpr uint32_t kChildListOwner = 136;  // this + 120
inline constexpr uint32_t kSiblingOwner = 152;
inline constexpr uint32_t kChildDescCount = 156;
inline constexpr uint32_t kChildDescs = 160;
inline constexpr uint32_t kMarginX = 164;  // four words: the two margins and the two anchors
inline constexpr uint32_t kScreenFlags = 180;  // bit 0x10: tested by the release routine
inline constexpr uint32_t kColour = 184;  // 0x80000000 after construction
inline constexpr uint32_t kDrawTarget = 188;
inline constexpr uint32_t kLayout = 192;    // six words, handed to the placement routine
inline constexpr uint32_t kLayoutWords = 6;
inline constexpr uint32_t kRectWidth = 216;    // f32
inline constexpr uint32_t kRectHeight = 220;   // f32
inline constexpr uint32_t kWord224 = 224;      // a menu screen's style (MenuScreen::kStyle)
inline constexpr uint32_t kWords228 = 228;     // three words
inline constexpr uint32_t kFitLayout = 240;     // six words +240..+260
inline constexpr uint32_t kWord272 = 272;
inline constexpr uint32_t kWords276 = 276;     // three words
inline constexpr uint32_t kRect2Width = 264;   // f32
inline constexpr uint32_t kRect2Height = 268;  // f32
inline constexpr uint32_t kOwnSurface = 288;    // optional member object
inline constexpr uint32_t kSurfaceHost = 292;
inline constexpr uint32_t kTint = 296;  // TintRamp: value, rate, counter, parent, four channel targets
inline constexpr uint32_t kWord308 = 308;
inline constexpr uint32_t kScale312 = 312;  // three f32, 1.0
inline constexpr uint32_t kWord324 = 324;
inline constexpr uint32_t kChildTint = 328;
inline constexpr uint32_t kFadeRamp = 332;  // three words: value, rate, counter
inline constexpr uint32_t kFadeSpeed = 344;  // f32, 1.0
inline constexpr uint32_t kSize = 348;

inline constexpr float kScreenWidth = 1280.0f;
inline constexpr float kScreenHeight = 960.0f;
inline constexpr uint32_t kColourInitial = 0x80000000u;
inline constexpr int32_t kNoSerial = -1;
}  // namespace ScreenObject

// ScreenObjectA (at least 728 bytes): a ScreenObject with an embedded ObjectParamBlock.
namespace ScreenObjectA {
inline constexpr uint32_t kParams = 444;    // ObjectParamBlock
inline constexpr uint32_t kOutlineTint = 696;  // four words
inline constexpr uint32_t kScale712 = 712;  // three f32, 1.0
inline constexpr uint32_t kWord724 = 724;
inline constexpr uint32_t kSize = 728;
}  // namespace ScreenObjectA

// ObjectParamBlock (144 bytes).
namespace ObjectParamBlock {
inline constexpr uint32_t kVtable = 0;
inline constexpr uint32_t kWords4 = 4;  // 24 words, +4..+96
inline constexpr uint32_t kWords4Count = 24;
inline constexpr uint32_t kHalf100 = 100;    // three f32, 0.5
inline constexpr uint32_t kOne112 = 112;     // f32, 1.0
inline constexpr uint32_t kHalf116 = 116;    // f32, 0.5
inline constexpr uint32_t kFactor120 = 120;  // f32, 0.08
inline constexpr uint32_t kWord124 = 124;
inline constexpr uint32_t kWord128 = 128;
inline constexpr uint32_t kWord132 = 132;  // s32, 1
inline constexpr uint32_t kWord136 = 136;
inline constexpr uint32_t kWord140 = 140;
inline constexpr uint32_t kSize = 144;
}  // namespace ObjectParamBlock
