// RecordNode and ViewNode: two small rate-node classes. A record node carries a 48-byte record
// that it hands out during the query and collection traversals of a node tree; a view node
// carries four view values and a 640 x 480 screen rectangle and answers the transform pass.
#pragma once

#include <cstdint>

// RecordNode (312 bytes; virtual table guest_data::RecordNode_vtable), over the 260-byte RateNode.
namespace RecordNode {
inline constexpr uint32_t kSize = 312;
inline constexpr uint32_t kRecord = 260;       // NodeRecord48
inline constexpr uint32_t kRecordWords = 12;
inline constexpr uint32_t kKey = 308;          // record key, -1 after construction
// Virtual slots the traversals call.
inline constexpr uint32_t kSlotCollect = 11;
inline constexpr uint32_t kSlotQuery = 12;
inline constexpr uint32_t kChildFlag = 0x80;   // traversal flag: pass on to the children
}  // namespace RecordNode

// NodeRecord48: the record a record node carries (offsets inside the record).
namespace NodeRecord48 {
inline constexpr uint32_t kFloat0 = 0;         // seven floats +0..+24
inline constexpr uint32_t kFloat4 = 4;
inline constexpr uint32_t kFloat8 = 8;
inline constexpr uint32_t kFloat12 = 12;
inline constexpr uint32_t kFloat16 = 16;
inline constexpr uint32_t kFloat20 = 20;
inline constexpr uint32_t kFloat24 = 24;
inline constexpr uint32_t kWeight = 28;        // float, ONE after an initialisation
inline constexpr uint32_t kVector = 32;        // three floats
inline constexpr uint32_t kHalf44 = 44;
inline constexpr uint32_t kByte46 = 46;
inline constexpr uint32_t kByte47 = 47;        // the initialising record's byte
inline constexpr uint32_t kSize = 48;
}  // namespace NodeRecord48

// The package record a record node or a view node is initialised from.
namespace NodeInitRecord {
inline constexpr uint32_t kKey = 12;
inline constexpr uint32_t kByte16 = 16;
inline constexpr uint32_t kValue20 = 20;       // record node: the vector x; view node: +264
inline constexpr uint32_t kValue24 = 24;       // record node: the vector y; view node: +268
inline constexpr uint32_t kValue28 = 28;       // record node: the vector z; view node: +260
inline constexpr uint32_t kValue32 = 32;       // view node: +272
}  // namespace NodeInitRecord

// ViewNode (292 bytes; virtual table guest_data::ViewNode_vtable), over the 260-byte RateNode.
namespace ViewNode {
inline constexpr uint32_t kSize = 292;
inline constexpr uint32_t kValue260 = 260;     // four floats
inline constexpr uint32_t kValue264 = 264;
inline constexpr uint32_t kValue268 = 268;
inline constexpr uint32_t kValue272 = 272;
inline constexpr uint32_t kRectX = 276;
inline constexpr uint32_t kRectY = 280;
inline constexpr uint32_t kRectWidth = 284;
inline constexpr uint32_t kRectHeight = 288;
inline constexpr uint32_t kScreenWidth = 640;
inline constexpr uint32_t kScreenHeight = 480;
}  // namespace ViewNode

// The byte of traversal pass flags (guest_data::VisitMode): bit 0 marks the transform pass.
namespace TraversalPass {
inline constexpr uint8_t kTransform = 0x01;
}  // namespace TraversalPass
