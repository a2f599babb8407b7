// Character B: the fields of the character object that its own routines and the shared input
// routines use, and the fields of the motion record its scene object links at +328.
#pragma once

#include <cstdint>

// Fields of a character (the character base object with character B's extension) by their byte
// offsets; 32-bit words unless marked.
namespace CharacterB {
inline constexpr uint32_t kSceneObject = 4;
inline constexpr uint32_t kControlFlags = 1356;    // 0x10 guarded, 0x80 input blocked
inline constexpr uint32_t kBehaviourFlags = 1360;  // 0x200 guarded stretch
inline constexpr uint32_t kSegments = 1372;        // up to four 32-byte segment records
inline constexpr uint32_t kSegmentPairs = 1500;    // record pairs waiting to be submitted
inline constexpr uint32_t kQueuedStateFlag = 1636; // bit 0 of its low byte: a queued state waits
inline constexpr uint32_t kGuardEndValue = 1828;   // f32
inline constexpr uint32_t kWeightA = 1848;         // f32
inline constexpr uint32_t kWeightB = 1852;         // f32
inline constexpr uint32_t kQueuedState = 2032;
inline constexpr uint32_t kMotionVector = 2132;    // three f32
inline constexpr uint32_t kSpecialAction = 4856;   // 1 = action 4 taken, 2 = action 8 taken
inline constexpr uint32_t kSegmentMode = 4940;

// Flag bits.
inline constexpr uint32_t kControlGuarded = 0x10;
inline constexpr uint32_t kControlInputBlocked = 0x80;
inline constexpr uint32_t kBehaviourGuarded = 0x200;

// Actions of the character's action table.
inline constexpr uint32_t kAction0 = 0;
inline constexpr uint32_t kAction1 = 1;
inline constexpr uint32_t kAction3 = 3;
inline constexpr uint32_t kAction4 = 4;
inline constexpr uint32_t kAction8 = 8;

// Virtual slot of the character that the behaviour notifications go through.
inline constexpr uint32_t kSlotBehaviourDispatch = 123;
}  // namespace CharacterB

// A 32-byte segment record: a point's four words, three words the capture leaves alone, and the
// segment's style word.
namespace CharacterBSegment {
inline constexpr uint32_t kPoint = 0;
inline constexpr uint32_t kStyle = 28;
inline constexpr uint32_t kSize = 32;
inline constexpr uint32_t kStyleValue = 0x60003FFFu;
inline constexpr uint32_t kPointP1 = 0x10000014u;
inline constexpr uint32_t kPointP2 = 0x10000013u;
inline constexpr uint32_t kPointP3 = 0x10000025u;
// The camera owner's slot that draws one segment between two records.
inline constexpr uint32_t kSlotSubmit = 27;
}  // namespace CharacterBSegment

// The character's motion record (the scene object's linked object at +328): the flag byte and
// the contact vector the motion tests dot with.
namespace CharacterBMotionRecord {
inline constexpr uint32_t kFlags10 = 10;        // byte; bit 3 = the contact vector is valid
inline constexpr uint32_t kContactVector = 288; // three f32
inline constexpr uint8_t kFlagContact = 0x08;
}  // namespace CharacterBMotionRecord

// The character's model item (the scene object's first attachment) and its signal.
namespace CharacterBModelItem {
inline constexpr uint32_t kListNode = 4;    // the item's node in the scene object's list
inline constexpr uint32_t kMember260 = 260;
inline constexpr uint32_t kSlotSignal = 19;
inline constexpr uint32_t kSignalCode = 0x02000096u;
}  // namespace CharacterBModelItem

// Character B's behaviour dispatcher: the state's byte in the case index picks one of 50 jump
// stubs (five bytes each, from +0x2C of the dispatcher) whose address the jump table holds; the
// last stub returns at once.
namespace CharacterBDispatch {
inline constexpr uint32_t kPendingReturn = 1368;  // byte
inline constexpr uint32_t kState = 2028;
inline constexpr uint32_t kLastState = 105;
inline constexpr uint32_t kFirstStubOffset = 0x2C;  // from the dispatcher's entry
inline constexpr uint32_t kStubSize = 5;
inline constexpr uint32_t kHandlerStubs = 49;       // stubs 0..48 jump to a handler
inline constexpr uint32_t kReturnStub = 49;
}  // namespace CharacterBDispatch
