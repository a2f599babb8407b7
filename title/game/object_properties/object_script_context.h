// ObjectScriptContext: the script interpreter's context extended with a link back to the game
// object that owns it (GameObject +860), a script key, a frame timer and two flag bits.
#pragma once

#include <cstdint>

namespace ObjectScriptContext {
// The base interpreter context's part.
inline constexpr uint32_t kStatus = 12;          // status word
inline constexpr uint32_t kLocalCount = 19;      // u8 count of local variables
inline constexpr uint32_t kLocals = 24;          // the local variable array (32-bit entries)
inline constexpr uint32_t kRunningThread = 196;  // the running ScriptThread
// This class's part.
inline constexpr uint32_t kObject = 200;         // the bound game object, 0 = none
inline constexpr uint32_t kScriptKey = 204;
inline constexpr uint32_t kTimerStart = 208;     // a frame-counter value
inline constexpr uint32_t kFlags = 212;
inline constexpr uint32_t kSize = 216;

inline constexpr uint32_t kFlagMainRunning = 1;  // entry 256 was running at the last check
inline constexpr uint32_t kFlagGameCounter = 2;  // the timer counts with the game-state counter

inline constexpr uint32_t kMainEntry = 256;
inline constexpr uint32_t kEndEntry = 255;

inline constexpr uint32_t kSlotDeletingDestruct = 0;
inline constexpr uint32_t kSlotExecuteOpcode = 1;
inline constexpr uint32_t kSlotIsWaitSatisfied = 2;
}  // namespace ObjectScriptContext

// What the script routines read of the game object and of the records around it.
namespace ScriptedObject {
inline constexpr uint32_t kScriptContext = 860;    // GameObject: its ObjectScriptContext, 0 none
inline constexpr uint32_t kNodeFlags = 32;         // ResourceNode: flag word
inline constexpr uint32_t kNodeHasScript = 0x04000000;
inline constexpr uint32_t kNodeScriptIndex = 48;   // ResourceNode: s32 script index, < 0 none
// Virtual slots of the game object.
inline constexpr uint32_t kSlotWaitSatisfied = 87;
inline constexpr uint32_t kSlotScriptCall117 = 117;
inline constexpr uint32_t kSlotScriptCall118 = 118;
inline constexpr uint32_t kSlotBusy119 = 119;
// The wait codes this class answers itself.
inline constexpr int32_t kWaitAlways5 = -5;
inline constexpr int32_t kWaitNotBusy = -3;
inline constexpr int32_t kWaitAlways1 = -1;
}  // namespace ScriptedObject

// The heads-up screen object that the game state holds (GameState +132), as the scripts use it.
namespace ScriptScreen {
inline constexpr uint32_t kDialogueTextId = 456;  // the text ID the dialogue box shows
inline constexpr uint32_t kTimerRunning = 582;    // byte
inline constexpr uint32_t kShown = 584;           // byte
inline constexpr uint32_t kTimerShown = 586;      // byte
inline constexpr uint32_t kCounterShown = 600;    // s32: counter mode, the count shown
inline constexpr uint32_t kCounterTotal = 604;    // s32: counter mode, the total
inline constexpr uint32_t kCounterKind = 608;     // s32: counter mode, the icon kind
}  // namespace ScriptScreen

// ScriptInstruction: one 8-byte instruction of an object script.
namespace ScriptInstruction {
inline constexpr uint32_t kOpcode = 0;        // u8
inline constexpr uint32_t kOperandByte = 1;   // u8 (A)
inline constexpr uint32_t kDestination = 3;   // u8 destination variable index (D)
inline constexpr uint32_t kOperand = 4;       // operand word (V)
}  // namespace ScriptInstruction

namespace ScriptedObjectRefs {
inline constexpr uint32_t kPackageRefs = 532;  // GameObject: its PackageRefList
}  // namespace ScriptedObjectRefs
