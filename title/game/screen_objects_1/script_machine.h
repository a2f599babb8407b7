// The bytecode script machine that game objects embed: its record, the thread record, the layout
// of a script inside its resource and the instruction format.
#pragma once

#include <cstdint>

// ScriptMachine (200 bytes, no base class).
namespace ScriptMachine {
inline constexpr uint32_t kThreadCount = 4;      // s32, occupied thread slots
inline constexpr uint32_t kBudget = 8;           // u32 (low byte used): steps per frame of new threads
inline constexpr uint32_t kStatus = 12;          // u32
inline constexpr uint32_t kLayoutWord20 = 16;    // u16, copy of the layout's +20
inline constexpr uint32_t kTotalVars = 18;       // u8, machine variables plus thread locals
inline constexpr uint32_t kMachineVars = 19;     // u8
inline constexpr uint32_t kRoutineCount = 20;    // u8
inline constexpr uint32_t kResumeSlot = 21;      // u8, where the thread stepping continues
inline constexpr uint32_t kVariables = 24;       // guest pointer to the machine variables
inline constexpr uint32_t kCode = 28;            // guest pointer to the first instruction
inline constexpr uint32_t kRoutines = 32;        // guest pointer to the ScriptRoutine table
inline constexpr uint32_t kBlock36 = 36;         // guest pointer into the layout (+22)
inline constexpr uint32_t kEvents = 40;          // guest pointer to the 16-byte event table
inline constexpr uint32_t kSource = 44;          // guest pointer to the bound script source
inline constexpr uint32_t kEmbedded = 48;        // ScriptThread used by immediate runs
inline constexpr uint32_t kSlots = 132;          // 16 guest pointers to ScriptThread, 0 = free
inline constexpr uint32_t kCurrent = 196;        // the thread being stepped or run
inline constexpr uint32_t kSize = 200;

inline constexpr uint32_t kSlotCount = 16;
inline constexpr uint32_t kDefaultBudget = 5;
inline constexpr uint32_t kEventCount = 16;      // entries of the event table
inline constexpr int32_t kFirstTableEvent = 255; // events from here go through the event table
inline constexpr uint32_t kSetupEvent = 256;

// Virtual slots.
inline constexpr uint32_t kSlotCommand = 1;      // (instruction, cursor): codes above 60
inline constexpr uint32_t kSlotWaitTest = 2;     // (negative wait word): AL != 0 when it is over

// Status words.
inline constexpr uint32_t kStatusUnhandled = 9;
inline constexpr uint32_t kStatusNoTable = 17;

// Start results.
inline constexpr uint32_t kNothingStarted = 0xFF;
inline constexpr uint32_t kThreadEnded = 0xEE;   // a frame step whose thread ended and was freed
}  // namespace ScriptMachine

// ScriptThread (84 bytes).
namespace ScriptThread {
inline constexpr uint32_t kWait = 0;             // s32: >0 frames to wait, <0 a condition, 0 runs
inline constexpr uint32_t kAge = 4;              // u32
inline constexpr uint32_t kLocals = 8;           // guest pointer to the locals
inline constexpr uint32_t kFrames = 12;          // 6 call frames of 4 bytes
inline constexpr uint32_t kRepeats = 36;         // 8 u16 repeat counters
inline constexpr uint32_t kCursor = 52;          // u16, next instruction
inline constexpr uint32_t kConditions = 54;      // 8 u8 truth values of open if-blocks
inline constexpr uint32_t kSwitches = 62;        // 8 u8 variable numbers of open switches
inline constexpr uint32_t kRepeatDepth = 70;     // u8
inline constexpr uint32_t kConditionDepth = 71;  // u8
inline constexpr uint32_t kCallDepth = 72;       // u8
inline constexpr uint32_t kSwitchDepth = 73;     // u8
inline constexpr uint32_t kAtomic = 74;          // u8
inline constexpr uint32_t kRoutine = 75;         // u8
inline constexpr uint32_t kPaused = 76;          // u8
inline constexpr uint32_t kStepBudget = 77;      // s8
inline constexpr uint32_t kSlot = 78;            // u8
inline constexpr uint32_t kWhileHead = 80;       // u8
inline constexpr uint32_t kSize = 84;
}  // namespace ScriptThread

// One call frame of a thread (4 bytes).
namespace ScriptCallFrame {
inline constexpr uint32_t kReturn = 0;           // u16, instruction to return to
inline constexpr uint32_t kConditionAtomic = 2;  // u8: condition depth x 16 + atomic flag
inline constexpr uint32_t kSwitchRepeat = 3;     // u8: switch depth x 16 + repeat depth
inline constexpr uint32_t kSize = 4;
}  // namespace ScriptCallFrame

// ScriptRoutine (16 bytes).
namespace ScriptRoutine {
inline constexpr uint32_t kStart = 0;            // u16, first instruction
inline constexpr uint32_t kDisabled = 2;         // u8
inline constexpr uint32_t kImmediate = 14;       // u8, run to completion in the embedded thread
inline constexpr uint32_t kSize = 16;
}  // namespace ScriptRoutine

// ScriptLayout: the read-only head of a script inside its resource data.
namespace ScriptLayout {
inline constexpr uint32_t kEvents = 4;           // 16 bytes
inline constexpr uint32_t kWord20 = 20;          // u16
inline constexpr uint32_t kBlock = 22;           // 7 bytes
inline constexpr uint32_t kTotalVars = 29;       // u8
inline constexpr uint32_t kMachineVars = 30;     // u8
inline constexpr uint32_t kRoutineCount = 31;    // u8
inline constexpr uint32_t kRoutines = 36;        // ScriptRoutine x count, then the instructions
}  // namespace ScriptLayout

// The chain from a resource's data block to its script layout (self-relative offsets).
namespace ScriptSource {
inline constexpr uint32_t kNode = 16;            // the source object's resource node
inline constexpr uint32_t kNodeIndex = 48;       // the node's s32 index of the script
inline constexpr uint32_t kDataSection = 88;     // data block: offset of the script section
inline constexpr uint32_t kSectionEntries = 8;   // script section: offset of the entry array
inline constexpr uint32_t kEntrySize = 8;        // entry: +0 offset of the layout
}  // namespace ScriptSource

// One 8-byte instruction.
namespace ScriptOp {
inline constexpr uint32_t kCode = 0;             // u8 opcode
inline constexpr uint32_t kB1 = 1;
inline constexpr uint32_t kB2 = 2;
inline constexpr uint32_t kB3 = 3;
inline constexpr uint32_t kImm = 4;              // s32; its low byte is B4
inline constexpr uint32_t kSize = 8;

inline constexpr uint8_t kLastTableCode = 60;    // codes above go to the command hook
inline constexpr uint8_t kAtomicFollow4 = 4;     // codes that make a true condition atomic
inline constexpr uint8_t kAtomicFollow5 = 5;
inline constexpr uint8_t kTableHeader = 56;
inline constexpr uint8_t kFirstTableCode = 2;
inline constexpr uint32_t kTableCodes = 59;

// Step results.
inline constexpr uint8_t kEnded = 0x1C;
inline constexpr uint8_t kYield = 0xBB;

inline constexpr uint8_t kAllThreads = 0xFE;     // thread selectors
inline constexpr uint8_t kAllRoutines = 0xFF;
inline constexpr uint8_t kDropResult = 15;       // result variable of a call that drops the value
inline constexpr uint32_t kIndirectTable = 0x10000;  // table instructions: the index is in var B4
inline constexpr uint8_t kImmediateOperand = 0x40;   // reversed arithmetic: IMM is the left operand
}  // namespace ScriptOp
