// Layouts shared by the fifth group of game-object classes: the twenty-byte data table of a
// package's data root, the fields of placed objects these classes read, and the report record
// handed to the active character.
#pragma once

#include <cstdint>

// The data root of a loaded package keeps an IdTable of 20-byte entries at +100.
namespace DataTable20Root {
inline constexpr uint32_t kTable = 100;       // IdTable
inline constexpr uint32_t kEntrySize = 20;
inline constexpr uint32_t kEntryValue = 12;   // u32 of an entry, used as a pointer by callers
}  // namespace DataTable20Root

// Fields of a ResourceNode read by these classes.
namespace Objects5Resource {
inline constexpr uint32_t kKindId = 60;       // kind ID (class 0x50)
}  // namespace Objects5Resource

// The tracker's list of linked objects and the linked timer's own node.
namespace TrackerObject {
inline constexpr uint32_t kLinkedList = 1208;  // ListNode {previous, next, owner}
}  // namespace TrackerObject

namespace LinkedTimerObject {
inline constexpr uint32_t kTrackerNode = 1044;  // ListNode
}  // namespace LinkedTimerObject

// The 40-byte stack record passed to the active character's virtual slot 121: only the
// reporting object's position at +24..+36 is written.
namespace ReportRecord40 {
inline constexpr uint32_t kPosition = 24;     // Vec4
inline constexpr uint32_t kSize = 40;
}  // namespace ReportRecord40

// What these objects hand the active character.
namespace CharacterContact {
inline constexpr uint32_t kSlotReportValue = 32;   // of the reporting object: no arguments, EAX
inline constexpr uint32_t kSlotReport = 121;       // of the character: six words, pops 24
inline constexpr uint32_t kSlotContact = 122;      // of the character: fourteen words, pops 56
inline constexpr uint32_t kKindContact = 0x20;
}  // namespace CharacterContact

// The linked points record filled by GameObject_GetShape.
namespace LinkedPoints {
inline constexpr uint32_t kFloat32 = 32;
inline constexpr uint32_t kFloat36 = 36;
inline constexpr uint32_t kFloat40 = 40;
}  // namespace LinkedPoints
