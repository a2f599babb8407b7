// Cloth: point masses joined by distance links and limited links, moved by Verlet integration
// under gravity and wind, held by pinned and grabbed particles and pushed out of collision
// shapes; built from the vertex graph in chunk 3 of a model.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/core/guest.h"
#include "title/common/random_step.h"
#include "title/common/layouts.h"
#include "title/engine/effects/cloth_kernels.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_vector_maths.h"

// Cloth (192 bytes; vtable guest_data::Cloth_vtable). +4..+67 belong to the base class.
namespace Cloth {
inline constexpr uint32_t kVtable = 0;
inline constexpr uint32_t kOwner = 4;           // the owner scene object
inline constexpr uint32_t kBaseFlags = 8;       // byte: 0x20 suspends stepping
inline constexpr uint32_t kWindDirection = 68;  // Vec4
inline constexpr uint32_t kWindLocal = 84;      // Vec4 in the owner's frame
inline constexpr uint32_t kParticles = 100;     // ClothParticle[kParticleCount]
inline constexpr uint32_t kLinks = 104;         // ClothLink[kLinkCount]
inline constexpr uint32_t kLimitLinks = 108;    // LimitLinkArray
inline constexpr uint32_t kShapes = 124;
inline constexpr uint32_t kFramePairs = 128;  // ClothFramePair per particle
inline constexpr uint32_t kRestGrowth = 132;  // f32 per link
inline constexpr uint32_t kShapeCount = 136;
inline constexpr uint32_t kParticleCount = 140;
inline constexpr uint32_t kLinkCount = 144;
inline constexpr uint32_t kIterations = 148;
inline constexpr uint32_t kGrabbed = 152;  // particle index, -1 = none
inline constexpr uint32_t kAnchorSettle = 156;
inline constexpr uint32_t kGrowthSteps = 160;
inline constexpr uint32_t kGravity = 164;         // f32
inline constexpr uint32_t kWindStrength = 168;    // f32
inline constexpr uint32_t kWindJitter = 172;      // f32
inline constexpr uint32_t kTime = 176;            // f32 accumulator
inline constexpr uint32_t kStepsPerSecond = 180;  // f32
inline constexpr uint32_t kWindOn = 184;          // byte
inline constexpr uint32_t kBuilt = 185;           // byte
inline constexpr uint32_t kFramesWanted = 186;    // byte
inline constexpr uint32_t kShapesInWorld = 188;   // bit 0 of the low byte
inline constexpr uint32_t kSize = 192;
inline constexpr uint8_t kSuspended = 0x20;
inline constexpr uint32_t kSlotWriteVertices = 17;  // (model data entry, rig)
inline constexpr uint32_t kShapeSize = 64;
}  // namespace Cloth

// The owner scene object's bytes that the build sets (1 and 0).
namespace ClothOwner {
inline constexpr uint32_t kRotationMode = 128;  // byte: 0 = +216 holds a quaternion
inline constexpr uint32_t kMatrix = 136;        // 64-byte world matrix
inline constexpr uint32_t kAttachments = 316;   // List; item = node - 4
inline constexpr uint32_t kRotation = 216;      // 16 bytes
inline constexpr uint32_t kMatrixValid = 126;   // byte
inline constexpr uint32_t kCullMode = 344;      // byte; the cloth build sets it to 1
inline constexpr uint32_t kVisibility = 345;    // byte, 0 when built; bit 1 holds the update
inline constexpr uint8_t kHoldCloth = 0x02;
}  // namespace ClothOwner

// The rest of ClothParticle (64 bytes; position, previous position, the flag word with bit 0
// pinned and its size in the cloth kernels' header).
namespace ClothParticle {
inline constexpr uint32_t kForce = 32;
inline constexpr uint32_t kMass = 48;        // f32, ONE at construction
inline constexpr uint32_t kDamping = 52;     // f32
inline constexpr uint32_t kWord56 = 56;      // f32, 0 at construction
inline constexpr uint32_t kGrabbedFlag = 2;  // bit 1 of kFlags
}  // namespace ClothParticle

// ClothLimitLink (32 bytes).
namespace ClothLimitLink {
inline constexpr uint32_t kA = 0;
inline constexpr uint32_t kB = 4;
inline constexpr uint32_t kRestSq = 8;
inline constexpr uint32_t kStiffness = 12;
inline constexpr uint32_t kMaxSq = 16;
inline constexpr uint32_t kMinSq = 20;
inline constexpr uint32_t kKind = 24;
inline constexpr uint32_t kEnabled = 28;  // byte
inline constexpr uint32_t kSize = 32;
}  // namespace ClothLimitLink

// LimitLinkArray (16 bytes): {capacity, growth step, count, elements}.
namespace LimitLinkArray {
inline constexpr uint32_t kCapacity = 0;
inline constexpr uint32_t kGrowth = 4;
inline constexpr uint32_t kCount = 8;
inline constexpr uint32_t kElements = 12;
}  // namespace LimitLinkArray

// ClothFramePair (8 bytes): two link indices, -1 = none.
namespace ClothFramePair {
inline constexpr uint32_t kFirst = 0;
inline constexpr uint32_t kSecond = 4;
inline constexpr uint32_t kSize = 8;
}  // namespace ClothFramePair

// The model object as the cloth build reads it, its point records and chunk 3.
namespace ClothModel {
inline constexpr uint32_t kPoints = 92;      // self-relative point table
inline constexpr uint32_t kChunkMask = 136;  // u16
inline constexpr uint32_t kChunk = 3;
inline constexpr uint32_t kPointSize = 24;  // position x, y, z, packed normal
inline constexpr uint32_t kPointNormal = 12;
inline constexpr uint32_t kWriteLimit = 120;  // u32: vertices written only while <= 360
inline constexpr uint32_t kWriteLimitMax = 360;
inline constexpr uint32_t kSlotVertexData = 5;   // (rig, 1): the rig's vertex data, or 0
inline constexpr uint32_t kSlotReleaseData = 6;  // (rig)
}  // namespace ClothModel

// ClothVertexCopy (4 bytes): {source vertex, copy vertex}.
namespace ClothVertexCopy {
inline constexpr uint32_t kSource = 0;
inline constexpr uint32_t kCopy = 2;
inline constexpr uint32_t kSize = 4;
}  // namespace ClothVertexCopy

namespace ClothModelChunk3 {
inline constexpr uint32_t kVertexCount = 0;  // u16
inline constexpr uint32_t kCopyCount = 2;    // u16
inline constexpr uint32_t kLimitCount = 4;   // u16
inline constexpr uint32_t kCopies = 8;       // self-relative
inline constexpr uint32_t kLimits = 12;      // self-relative
inline constexpr uint32_t kVertices = 16;    // self-relative offsets, one word per vertex
}  // namespace ClothModelChunk3

namespace ClothVertexRecord {
inline constexpr uint32_t kNeighbourCount = 0;  // u16
inline constexpr uint32_t kVertex = 2;          // u16 model vertex index
inline constexpr uint32_t kFlags = 9;           // byte, bit 7 pinned
inline constexpr uint32_t kNeighbours = 10;     // u16 each
inline constexpr uint8_t kPinned = 0x80;
}  // namespace ClothVertexRecord

namespace ClothLimitRecord {
inline constexpr uint32_t kKind = 0;
inline constexpr uint32_t kA = 4;  // u16
inline constexpr uint32_t kB = 6;  // u16
inline constexpr uint32_t kMinFactor = 8;
inline constexpr uint32_t kMaxFactor = 12;
inline constexpr uint32_t kSlack = 16;
inline constexpr uint32_t kSize = 20;
}  // namespace ClothLimitRecord

// The subclasses' own fields and start values.
namespace ClothCollider {
inline constexpr uint32_t kLastRotation = 192;  // Quat
inline constexpr uint32_t kLastPosition = 208;  // Vec4
inline constexpr uint32_t kAnchorKey = 224;
inline constexpr uint32_t kFlag228 = 228;     // byte
inline constexpr uint32_t kLimitCount = 232;  // second limited-link array: count, pointer
inline constexpr uint32_t kLimitLinks = 236;
inline constexpr uint32_t kContacts = 240;
inline constexpr uint32_t kContactCount = 244;
inline constexpr uint32_t kContactSpheres = 248;
inline constexpr uint32_t kContactParticles = 252;
inline constexpr uint32_t kNode = 256;  // node override (0 = the owner)
inline constexpr uint32_t kContactRadius = 260;  // f32
inline constexpr uint32_t kRigContacts = 264;    // byte: rig contacts enabled
inline constexpr uint32_t kSize = 268;
inline constexpr uint32_t kAnchorSettleStart = 2;
}  // namespace ClothCollider

namespace ClothMesh {
inline constexpr uint32_t kRecords = 192;  // block of 40-byte records
inline constexpr uint32_t kFlag196 = 196;  // byte
inline constexpr uint32_t kFlag197 = 197;  // byte
inline constexpr uint32_t kSize = 200;
}  // namespace ClothMesh

namespace AttachedCloth {
inline constexpr uint32_t kPointKey = 192;
inline constexpr uint32_t kQueried = 196;
inline constexpr uint32_t kPlaced = 200;
inline constexpr uint32_t kReseed = 204;
inline constexpr uint32_t kSize = 208;
inline constexpr uint32_t kReseedStart = 2;
}  // namespace AttachedCloth

namespace ClothDefaults {
inline constexpr uint32_t kLimitGrowth = 16;
inline constexpr uint32_t kIterations = 4;
}  // namespace ClothDefaults

// The owner's first attachment item as the cloth update reads it.
namespace ClothOwnerItem {
inline constexpr uint32_t kNodeOffset = 4;  // the list links the item's node at +4
inline constexpr uint32_t kData = 28;       // its data (table at +36)
inline constexpr uint32_t kDataTable = 36;
inline constexpr uint32_t kKey = 32;
inline constexpr uint32_t kRig = 260;  // the ModelRig
}  // namespace ClothOwnerItem

// ClothContact (44 bytes): the deepest hit kept for one contact particle.
namespace ClothContact {
inline constexpr uint32_t kPoint = 0;
inline constexpr uint32_t kNormal = 16;
inline constexpr uint32_t kDepth = 32;
inline constexpr uint32_t kValid = 36;  // byte
inline constexpr uint32_t kSize = 44;
}  // namespace ClothContact

// A contact sphere (a Shape of kind 0, 64 bytes) and a rig query hit (68 bytes).
namespace ClothContactSphere {
inline constexpr uint32_t kCentre = 0;
inline constexpr uint32_t kRadius = 16;
inline constexpr uint32_t kKind = 60;
inline constexpr uint32_t kSize = 64;
}  // namespace ClothContactSphere

namespace ClothContactHit {
inline constexpr uint32_t kNormal = 0;
inline constexpr uint32_t kPoint = 32;
inline constexpr uint32_t kDepth = 56;
inline constexpr uint32_t kSphere = 62;  // byte: low 7 bits
inline constexpr uint32_t kSize = 68;
inline constexpr uint32_t kSphereMask = 0x7F;
inline constexpr uint32_t kPrepareMode = 4;
}  // namespace ClothContactHit

// The transform record an attachment query fills: position, then rotation.
namespace ClothAnchor {
inline constexpr uint32_t kPosition = 0;
inline constexpr uint32_t kRotation = 16;
inline constexpr uint32_t kSize = 48;
}  // namespace ClothAnchor

// A normal packed into 32 bits: x and y times PackNormalScaleXY, z times PackNormalScaleZ, each
// converted to an integer (truncated or rounded to nearest; out of range or NaN gives
// 0x80000000) and kept as 11, 11 and 10 bits (x in bits 0-10, y in 11-21, z in 22-31).
inline uint32_t cloth_pack_normal(const GuestContext& c, const std::array<float, 4>& n,
                                  bool truncate) {
  float xy = ldf32(guest_data::PackNormalScaleXY);
  float z = ldf32(guest_data::PackNormalScaleZ);
  auto convert = [&c, truncate](float v) {
    return static_cast<uint32_t>(sse_cvt_to_int32(static_cast<double>(v), c.g_mxcsr, truncate));
  };
  return (convert(n[0] * xy) & 0x7FFu) | ((convert(n[1] * xy) & 0x7FFu) << 11) |
         ((convert(n[2] * z) & 0x3FFu) << 22);
}

// ClothMesh neighbour ring (40 bytes, one per particle).
namespace ClothMeshRing {
inline constexpr uint32_t kNeighbours = 0;  // u32 particle indices
inline constexpr uint32_t kFlags = 28;      // byte per consecutive pair
inline constexpr uint32_t kCount = 36;      // u16, 1 to 4
inline constexpr uint32_t kSize = 40;
inline constexpr uint32_t kMaxNeighbours = 4;
}  // namespace ClothMeshRing

// Chunk 3 of a built cloth's model when its vertices may be written (the model's write limit),
// or 0. The directory lookup returns to `ret`.
inline uint32_t cloth_writable_chunk(GuestContext& c, uint32_t ret, uint32_t cloth,
                                     uint32_t model) {
  if (ld8(cloth + Cloth::kBuilt) == 0 ||
      ld32(model + ClothModel::kWriteLimit) > ClothModel::kWriteLimitMax ||
      (ld16(model + ClothModel::kChunkMask) & (1u << ClothModel::kChunk)) == 0)
    return 0;
  c.icall_this(ret, guest_addr::ChunkDirectory_Find, model, ClothModel::kChunk);
  return c.g_eax;
}

// A.position - B.position of link e of the cloth's link array.
inline std::array<float, 4> cloth_link_delta(uint32_t cloth, int32_t e) {
  uint32_t link = ld32(cloth + Cloth::kLinks) + static_cast<uint32_t>(e) * ClothLink::kSize;
  std::array<float, 4> a = GuestVec4{ld32(link + ClothLink::kA) + ClothParticle::kPosition}.load();
  std::array<float, 4> b = GuestVec4{ld32(link + ClothLink::kB) + ClothParticle::kPosition}.load();
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2], a[3] - b[3]};
}

// The shared random seed advanced once; its upper 31 bits as a float, scaled into [0, 1) on the
// x87 stack (the product is kept for the steps that follow it).
inline double cloth_random(const GuestContext& c) {
  uint32_t seed = next_random_seed(ld32(guest_data::RandomSeed));
  st32(guest_data::RandomSeed, seed);
  return c.fprec_mul(static_cast<float>(static_cast<int32_t>(seed >> 1)),
                     ldf32(guest_data::RandomFloatScale));
}

// The wind strength's random-walk step of a fixed step, kept within [HALF, ONE]; the draw and its
// product stay on the x87 stack until the strength is stored.
inline void cloth_step_wind_strength(const GuestContext& c, uint32_t cloth) {
  const float one = ldf32(guest_data::FloatOne);
  const float half = ldf32(guest_data::FloatHalf);
  double r = c.fprec_sub(cloth_random(c), half);
  float strength = static_cast<float>(c.fprec_add(ldf32(cloth + Cloth::kWindStrength),
                                                  c.fprec_mul(r, ldf32(guest_data::Float_2F0AA4))));
  if (strength > one) strength = one;
  if (strength < half) strength = half;
  stf32(cloth + Cloth::kWindStrength, strength);
}
