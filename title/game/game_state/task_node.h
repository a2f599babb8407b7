// The task-node tree: every task and screen object of the title is a TaskNode that owns a list of
// children, runs an eight-state machine through its virtual slots and carries the counters, the
// ramp and the asset list that pause, open, close and feed it.
#pragma once

#include <cstdint>

// TaskNode (120 bytes), the whole record as the tree code reads and writes it.
namespace TaskNodeRec {
inline constexpr uint32_t kVtable = 0;
inline constexpr uint32_t kParent = 4;       // the node it was last linked under
inline constexpr uint32_t kSelf = 8;         // its own address; its child list points here
inline constexpr uint32_t kLink0 = 12;       // TaskLink in the parent's child list
inline constexpr uint32_t kLink1 = 28;       // TaskLink in an owner's attachment list
inline constexpr uint32_t kChildren = 44;    // TaskList of list index 0
inline constexpr uint32_t kFlags = 60;
inline constexpr uint32_t kPauseCount = 64;  // s32
inline constexpr uint32_t kHoldCount = 68;   // s32, the suspend count
inline constexpr uint32_t kSerial = 72;
inline constexpr uint32_t kAssetList = 76;   // zero-terminated typed-ID list, or 0
inline constexpr uint32_t kRamp = 80;        // Ramp, or 0
inline constexpr uint32_t kHandler = 84;     // object whose slot 2 takes the node's messages
inline constexpr uint32_t kState = 88;
inline constexpr uint32_t kRequested = 92;
inline constexpr uint32_t kSkipFrames = 96;
inline constexpr uint32_t kGranted = 100;
inline constexpr uint32_t kPending = 104;
inline constexpr uint32_t kHeld = 108;
inline constexpr uint32_t kFrames = 112;
inline constexpr uint32_t kClosingFrames = 116;
inline constexpr uint32_t kSize = 120;
// List index k: the list at kChildren + kListStride k, a child's link at kLink0 + kListStride k.
inline constexpr uint32_t kListStride = 16;

inline constexpr uint32_t kFlagClosing = 0x01;
inline constexpr uint32_t kFlagManaged = 0x02;
inline constexpr uint32_t kFlagSweepOn = 0x04;
inline constexpr uint32_t kFlagDispose = 0x08;
inline constexpr uint32_t kFlagDrawn = 0x10;
inline constexpr uint32_t kFlagPaused = 0x20;
inline constexpr uint32_t kFlagNotDrawn = 0x40;
inline constexpr uint32_t kFlagBusy = 0x80;
inline constexpr uint32_t kFlagRampRunning = 0x100;
inline constexpr uint32_t kFlagRampOnOpen = 0x200;
inline constexpr uint32_t kFlagRampOnClose = 0x400;
inline constexpr uint32_t kFlagStartRequest = 0x800;
inline constexpr uint32_t kFlagNoStartSlot = 0x1000;
inline constexpr uint32_t kFlagNoOpenRamp = 0x2000;
inline constexpr uint32_t kFlagAcquiring = 0x10000;
inline constexpr uint32_t kFlagPolling = 1u << 17;
inline constexpr uint32_t kFlagReleasing = 1u << 18;
inline constexpr uint32_t kFlagAssetMissing = 1u << 19;
inline constexpr uint32_t kAssetRequestMask = (1u << 16) | (1u << 17) | (1u << 18);
inline constexpr uint32_t kAssetFlagsMask = 0xF0000;
inline constexpr uint32_t kFlagsInitial = 0x06;

inline constexpr uint32_t kStateInitial = 4;
inline constexpr uint32_t kStateWaiting = 7;
inline constexpr uint32_t kStateSettled = 3;
inline constexpr uint32_t kEntryHookStates = 5;  // states 0 to 4 have an entry hook
inline constexpr uint32_t kHandlerStates = 8;
inline constexpr uint32_t kStateLoopLimit = 1000;
inline constexpr uint32_t kRampRate = 0x3D4CCCCDu;  // 0.05f, pushed as an immediate

// Asset-list operations of the asset reference manager's request routine.
inline constexpr uint32_t kAssetAcquire = 1;
inline constexpr uint32_t kAssetRelease = 2;

// Virtual slots.
inline constexpr uint32_t kSlotReset = 0;
inline constexpr uint32_t kSlotAssetHook = 1;
inline constexpr uint32_t kSlotHandlerMessage = 2;  // of the handler object
inline constexpr uint32_t kSlotClose = 4;
inline constexpr uint32_t kSlotBeforeDestroy = 5;
inline constexpr uint32_t kSlot7 = 7;
inline constexpr uint32_t kSlotReady = 10;
inline constexpr uint32_t kSlotEnter0 = 6;
inline constexpr uint32_t kSlotEnter1 = 9;
inline constexpr uint32_t kSlotEnter2 = 12;
inline constexpr uint32_t kSlotEnter3 = 15;
inline constexpr uint32_t kSlotEnter4 = 18;
inline constexpr uint32_t kSlotRun0 = 8;
inline constexpr uint32_t kSlotRun1 = 11;
inline constexpr uint32_t kSlotRun2 = 13;
inline constexpr uint32_t kSlotRun3 = 16;
inline constexpr uint32_t kSlotRun3Paused = 17;
inline constexpr uint32_t kSlotRun3Closing = 20;
inline constexpr uint32_t kSlotCanRemove = 21;
inline constexpr uint32_t kSlotDraw = 23;
inline constexpr uint32_t kSlotNotified = 24;
inline constexpr uint32_t kSlotSelect = 25;
inline constexpr uint32_t kSlotPrepared = 26;
inline constexpr uint32_t kSlotStart = 27;
inline constexpr uint32_t kSlotDispose = 28;
}  // namespace TaskNodeRec

// TaskLink (16 bytes): how a node sits in a list.
namespace TaskLink {
inline constexpr uint32_t kNext = 0;
inline constexpr uint32_t kPrev = 4;
inline constexpr uint32_t kList = 8;   // the TaskList holding it, 0 when unlinked
inline constexpr uint32_t kOwner = 12;
inline constexpr uint32_t kSize = 16;
}  // namespace TaskLink

// TaskList (16 bytes).
namespace TaskList {
inline constexpr uint32_t kFirst = 0;
inline constexpr uint32_t kLast = 4;
inline constexpr uint32_t kCount = 8;
inline constexpr uint32_t kOwnerRef = 12;  // the owning node's self word
inline constexpr uint32_t kSize = 16;
}  // namespace TaskList

// A message handed to TaskNode_HandleMessage: bit 0 of the byte at +10 asks the node to close.
namespace TaskMessage {
inline constexpr uint32_t kFlags = 10;
inline constexpr uint8_t kFlagClose = 0x01;
}  // namespace TaskMessage

// The flags of TaskNode_AddChild (low byte).
namespace TaskAddFlags {
inline constexpr uint32_t kAtHead = 0x01;        // first in the list, or before this node
inline constexpr uint32_t kBeside = 0x02;        // next to this node in the list that holds it
inline constexpr uint32_t kUnderParent = 0x04;   // into this node's parent's list
inline constexpr uint32_t kNotify = 0x08;        // the child's slot 24
inline constexpr uint32_t kRequestStart = 0x10;  // the child's requested state = 0
inline constexpr uint32_t kNoLink = 0x20;
inline constexpr uint32_t kStart = 0x40;         // the child's slot 27
inline constexpr uint32_t kMask = 0xFF;
}  // namespace TaskAddFlags

// The counted draw list of a screen object, beside its task children.
namespace ScreenDrawList {
inline constexpr uint32_t kList = 124;  // CountedList of the parent screen
inline constexpr uint32_t kLink = 140;  // a child screen's link in it
}  // namespace ScreenDrawList
