// The object factory: key pairs resolved to the 40-byte ObjectTemplates of the title's template
// table, objects created from them and started, optionally for a ResourceNode.
#pragma once

#include <cstdint>

// ObjectTemplate: one entry of the template table; its first eight bytes are the ObjectKeyPair
// that names the kind and variant of the objects it makes.
namespace ObjectTemplate {
inline constexpr uint32_t kKeyPair = 0;
inline constexpr uint32_t kKey41 = 0;
inline constexpr uint32_t kKey42 = 4;
inline constexpr uint32_t kCreationRecord = 8;   // {node set-up routine, create routine}
inline constexpr uint32_t kNodeSetup = 8;
inline constexpr uint32_t kCreate = 12;
inline constexpr uint32_t kTypeDescriptor = 16;
inline constexpr uint32_t kSceneCreator = 20;    // creator of the object's scene object (ECX = node)
inline constexpr uint32_t kSaveSize = 24;
inline constexpr uint32_t kNodeSize = 28;
inline constexpr uint32_t kNodeConstruct = 32;
inline constexpr uint32_t kNodeDestroy = 36;
inline constexpr uint32_t kSize = 40;
}  // namespace ObjectTemplate

// A creation record {set-up routine, create routine}: the template's own or one a node supplies.
namespace CreationRecord {
inline constexpr uint32_t kCreate = 4;
}  // namespace CreationRecord

// The ObjectFactory global: the three view points, then the node system's counters.
namespace ObjectFactory {
inline constexpr uint32_t kViewPoints = 0;       // three 24-byte ViewPoints
inline constexpr uint32_t kSuspendCount = 72;
inline constexpr uint32_t kLoadCount = 76;
inline constexpr uint32_t kWord80 = 80;
inline constexpr uint32_t kWord80Initial = 0x7FFFFFFFu;
inline constexpr uint32_t kInitialStamp = 1;

inline constexpr uint32_t kAnyVariantAsNone = 0xFFFFFFFFu;  // key42 -1 reads as the wildcard
inline constexpr uint32_t kFactoryMade = 8;      // RegisteredObject activity bit
}  // namespace ObjectFactory
