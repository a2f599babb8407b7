#pragma once
// Layouts shared by the sixth group of world-entity classes.
#include <cstdint>

// The class parameter words of a placed object's ResourceNode (a zero word keeps the default).
namespace EntityClassParams {
inline constexpr uint32_t kWord52 = 52;
inline constexpr uint32_t kWord56 = 56;
inline constexpr uint32_t kWord60 = 60;
inline constexpr uint32_t kWord68 = 68;
}  // namespace EntityClassParams

// Virtual slots of the game objects that these classes call.
namespace EntitySlots {
inline constexpr uint32_t kSlot32 = 32;       // answers the word passed with a push hit
inline constexpr uint32_t kSlot37 = 37;       // set-up step called with (0, 0)
inline constexpr uint32_t kCharacterHit = 121;  // on the active character
}  // namespace EntitySlots

// The 76-byte event record filled by the push-event broadcast.
namespace PushEventRecord {
inline constexpr uint32_t kBody = 4;     // what the character is handed
inline constexpr uint32_t kWord56 = 56;  // -1 before the broadcast
inline constexpr uint32_t kWord68 = 68;  // 0 before the broadcast
inline constexpr uint32_t kSize = 76;
}  // namespace PushEventRecord

// The first class of the group: a game object with a word and a timer.
namespace WorldEntity32DFD8 {
inline constexpr uint32_t kWord1024 = 1024;
inline constexpr uint32_t kTimer = 1032;  // CountdownTimer
inline constexpr uint32_t kSize = 1040;
}  // namespace WorldEntity32DFD8

namespace WorldEntity32E1C0 {
inline constexpr uint32_t kSize = 1504;
inline constexpr uint32_t kModelVariant = 0x0300002E;
inline constexpr uint32_t kModelType = 0x0100013B;
}  // namespace WorldEntity32E1C0

// The extending piston.
namespace WorldEntity32E500 {
inline constexpr uint32_t kDirection = 956;    // bit 0: the extension runs the other way
inline constexpr uint32_t kExtendStep = 1020;  // f32 per update
inline constexpr uint32_t kRetractStep = 1024;
inline constexpr uint32_t kReach = 1028;
inline constexpr uint32_t kState = 1032;       // 0 idle, 1 extending, 2 holding, 3 retracting
inline constexpr uint32_t kExtension = 1036;
inline constexpr uint32_t kTimer = 1040;       // CountdownTimer
inline constexpr uint32_t kSize = 1048;
inline constexpr uint32_t kModelVariant = 0x020000DD;
inline constexpr uint32_t kGroupMask = 1;
inline constexpr uint32_t kSoundFullReach = 0x1AF00169;
inline constexpr uint32_t kTrigger = 1;        // the message that starts an extension
inline constexpr uint32_t kHitMessage = 32;
}  // namespace WorldEntity32E500

// The dial: a value turns the needle (second attachment) between two angles.
namespace WorldEntity32E6E8 {
inline constexpr uint32_t kValue = 1020;
inline constexpr uint32_t kBase = 1024;
inline constexpr uint32_t kRange = 1028;
inline constexpr uint32_t kStartAngle = 1032;
inline constexpr uint32_t kEndAngle = 1036;
inline constexpr uint32_t kSize = 1040;
inline constexpr uint32_t kEndAngleBits = 0x4096CBE4;  // three quarters of a turn
inline constexpr uint32_t kModelVariant = 0x020000DE;
inline constexpr uint32_t kNeedleId = 0x020000DF;
inline constexpr uint32_t kGroupMask = 3;
inline constexpr uint32_t kModelPackage = 28;          // word of the model item
inline constexpr uint32_t kMessageRecord = 24;         // parameter word: record holding the value
inline constexpr uint32_t kMessageValue = 4;           // word of that record
inline constexpr uint8_t kNeedleRotationMode = 2;
inline constexpr uint8_t kNeedleTransformFlags = 19;
}  // namespace WorldEntity32E6E8

namespace WorldEntity32E8D0 {
inline constexpr uint32_t kSize = 1024;
inline constexpr uint32_t kModelVariant = 0x020000DA;
inline constexpr uint32_t kGroupMask = 3;
}  // namespace WorldEntity32E8D0
