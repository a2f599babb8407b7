// ParticleSystem: the 16-byte object an emitter node owns when it plays particles, with the
// element array of one of three families (A, B, C); the element record of family A; and what the
// families share: the definition's tracks, the phase stepper, the colour packing and the title's
// global random step. The emitter node's fields and the definition record are those of
// EffectInstance and EffectDef (title/engine/vector_maths/effect_instance.h).
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/common/random_step.h"
#include "title/common/layouts.h"
#include "title/engine/vector_maths/effect_instance.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

// ParticleSystem (base virtual table guest_data::ParticleSystem_vtable; the families'
// EffectKindHandler1_vtable, EffectKindHandler3_vtable and EffectKindHandler4_vtable).
namespace ParticleSystem {
inline constexpr uint32_t kSize = 16;
inline constexpr uint32_t kArrayBytes = 4;   // capacity x element size
inline constexpr uint32_t kScaledCount = 8;  // capacity x 44 (A) or x 64 (B, C)
inline constexpr uint32_t kElements = 12;    // the element array, 0 when none
inline constexpr uint32_t kElementSizeA = 116;
inline constexpr uint32_t kElementSizeBC = 100;
inline constexpr uint32_t kScaleA = 44;
inline constexpr uint32_t kScaleBC = 64;
// Virtual slots.
inline constexpr uint32_t kSlotDelete = 0;
inline constexpr uint32_t kSlotInit = 1;
inline constexpr uint32_t kSlotUpdate = 2;
inline constexpr uint32_t kSlotRelease = 3;
}  // namespace ParticleSystem

// ParticleElementA: the 116-byte element of family A.
namespace ParticleElementA {
inline constexpr uint32_t kSize = 116;
inline constexpr uint32_t kLifeRate = 0;     // the free-slot marker while the slot is free
inline constexpr uint32_t kAge = 4;
inline constexpr uint32_t kKeyIndex = 8;     // next key to apply; -1 after death
inline constexpr uint32_t kPacked = 12;      // packed colour, component 3 in the top byte
inline constexpr uint32_t kPosition = 16;
inline constexpr uint32_t kVelocity = 32;
inline constexpr uint32_t kKeyed = 48;       // keyed vector
inline constexpr uint32_t kKeyedRate = 64;
inline constexpr uint32_t kColour = 80;      // components 0 to 3
inline constexpr uint32_t kColourRate = 96;
inline constexpr uint32_t kFrame = 112;      // sprite frame chosen at spawn
}  // namespace ParticleElementA

// ColourTracks: the eight floats the colour-track evaluation writes, the colour components 0 to 3
// and then their rates (copied as they are to ParticleElementA::kColour and kColourRate).
namespace ColourTracks {
inline constexpr uint32_t kColour = 0;
inline constexpr uint32_t kRate = 16;
inline constexpr uint32_t kSize = 32;
}  // namespace ColourTracks

// The emitter node's flag bytes (the low and high byte of EffectInstance::kFlags).
namespace ParticleNodeFlags {
inline constexpr uint32_t kModeByte = 120;
inline constexpr uint8_t kOneShot = 0x01;
inline constexpr uint32_t kTrackByte = 121;
inline constexpr uint8_t kStartAgeTrack = 0x01;  // a new element's age from the type-11 track
inline constexpr uint8_t kNodeTrack = 0x02;      // the node value follows the type-10 track
}  // namespace ParticleNodeFlags

// Key types of the definition's key list.
namespace ParticleKeyType {
inline constexpr int32_t kColourFirst = 6;  // 6 to 9: colour components 0 to 3
inline constexpr uint32_t kColourCount = 4;
inline constexpr int32_t kNodeTrack = 10;
inline constexpr int32_t kStartAge = 11;
inline constexpr uint32_t kTableEntries = 10;  // the key walk's switch: types 0 to 9
}  // namespace ParticleKeyType

// The node's phase modes and colour mode.
namespace ParticlePhaseMode {
inline constexpr uint32_t kWrap = 0;
inline constexpr uint32_t kBounce = 1;
inline constexpr uint32_t kRandom = 2;
inline constexpr uint32_t kColourFromPhase = 1;  // EffectInstance::kColourMode
}  // namespace ParticlePhaseMode

// One step of the title's global random seed, inline as the particle routines do it; answers
// the new seed shifted right once (a non-negative 31-bit integer).
inline uint32_t particle_random_draw() {
  uint32_t s = next_random_seed(ld32(guest_data::RandomSeed));
  st32(guest_data::RandomSeed, s);
  return s >> 1;
}

// One colour component clamped to the channel bound and 0, through the title's float-to-integer
// routine, low 8 bits.
inline uint32_t particle_colour_byte(GuestContext& c, uint32_t ret, float x) {
  float bound = ldf32(guest_data::FloatColourMax);
  float v;
  if (!(bound > x)) {
    v = bound;
  } else if (0.0f >= x) {
    v = 0.0f;
  } else {
    v = x;
  }
  c.fpush(static_cast<double>(v));
  c.icall(ret, guest_addr::Crt_ftol);
  return c.g_eax & 0xFFu;
}

// The four components at `colour` packed into one word, component 3 in the top byte; the four
// conversions return to ret0 .. ret3.
inline uint32_t particle_pack_colour(GuestContext& c, const uint32_t (&ret)[4], uint32_t colour) {
  uint32_t b0 = particle_colour_byte(c, ret[0], ldf32(colour + Vec4::kX));
  uint32_t b1 = particle_colour_byte(c, ret[1], ldf32(colour + Vec4::kY));
  uint32_t b2 = particle_colour_byte(c, ret[2], ldf32(colour + Vec4::kZ));
  uint32_t b3 = particle_colour_byte(c, ret[3], ldf32(colour + Vec4::kW));
  return (b3 << 24) | (b2 << 16) | (b1 << 8) | b0;
}

// A signed draw: float(seed >> 1) x scale - ONE in single precision, about -1 to 1.
inline float particle_signed_draw() {
  float u = static_cast<float>(static_cast<int32_t>(particle_random_draw()));
  return u * ldf32(guest_data::SignedDrawScale) - ldf32(guest_data::FloatOne);
}

// What spawning reads of the emitter node beyond EffectInstance's named fields.
namespace ParticleSpawn {
inline constexpr uint32_t kOwnerTable = 36;      // in the geometry owner (EffectInstance::kRefPackage)
inline constexpr uint8_t kOneSpread = 0x40;      // mode byte: one spread for the keyed vector
inline constexpr uint32_t kBoxHalf = EffectInstance::kVectors + 16;  // three half-extents
// Limits of the batches.
inline constexpr uint32_t kCallbackBatch = 64;
inline constexpr uint32_t kCallbackPrime = 8;
inline constexpr uint32_t kCallbackStride = 7;
inline constexpr uint32_t kGeometryBatch = 32;
inline constexpr uint32_t kPairStride = 14;
inline constexpr uint32_t kGeometryBatchBytes = 1024;
// Geometry sampling flags.
inline constexpr uint32_t kSampleSingle = 0x1;   // the definition's sampling word is 0
inline constexpr uint32_t kSamplePairs = 0x2;    // the definition's pairs word is not 0
inline constexpr uint32_t kObjectSlotPrepare = 13;  // the scene object's sampler preparation
}  // namespace ParticleSpawn

// The sprite-frame modes.
namespace ParticleFrameMode {
inline constexpr uint32_t kCycle = 0;
inline constexpr uint32_t kPingPong = 1;
inline constexpr uint32_t kRandom = 2;
}  // namespace ParticleFrameMode

// SpawnSampler (guest_data::SpawnSampler): the shared sampler a scene object prepares.
namespace SpawnSampler {
inline constexpr uint32_t kParam = 8;    // float, 0.0 before preparation
inline constexpr uint32_t kMatrix = 16;  // Matrix4: the spawn matrix
}  // namespace SpawnSampler

// ParticleElementBC: the 100-byte element of families B and C (+0..+44 as family A's).
namespace ParticleElementBC {
inline constexpr uint32_t kSize = 100;
inline constexpr uint32_t kLifeRate = 0;
inline constexpr uint32_t kAge = 4;
inline constexpr uint32_t kKeyIndex = 8;
inline constexpr uint32_t kPacked = 12;     // packed colour of +48..+60
inline constexpr uint32_t kPosition = 16;
inline constexpr uint32_t kVelocity = 32;
inline constexpr uint32_t kColour = 48;     // family B: colour components 0 to 3
inline constexpr uint32_t kColourRate = 64;
inline constexpr uint32_t kScalars = 80;    // family B: keyed scalars 0 to 2, then 0.0
inline constexpr uint32_t kScalar0 = 80;
inline constexpr uint32_t kScalar1 = 84;
inline constexpr uint32_t kScalar2 = 88;
inline constexpr uint32_t kEntry = 96;      // entry word taken from the definition's list
}  // namespace ParticleElementBC

// The definition's random spreads of family B's keyed scalars 0 to 2 (floats).
namespace ParticleDefB {
inline constexpr uint32_t kScalarSpread0 = 108;
inline constexpr uint32_t kScalarSpread1 = 112;
inline constexpr uint32_t kScalarSpread2 = 116;
}  // namespace ParticleDefB

// The case bodies of family B's key walk (guest_data::ParticleSystemB_ApplyKeys_JumpTable).
namespace ApplyKeysBCase {
inline constexpr uint32_t kScalar0 = 0x259E6D;  // draws; spread from the definition's +108
inline constexpr uint32_t kScalar1 = 0x259EA3;  // draws unless one spread
inline constexpr uint32_t kScalar2 = 0x259EDE;
inline constexpr uint32_t kColour0 = 0x259F1B;
inline constexpr uint32_t kColour1 = 0x259F2F;
inline constexpr uint32_t kColour2 = 0x259F43;
inline constexpr uint32_t kColour3 = 0x259F57;
inline constexpr uint32_t kNothing = 0x259F69;
}  // namespace ApplyKeysBCase

// The spawn context object of families B and C.
namespace SpawnContext {
inline constexpr uint32_t kFlags = 16;      // byte: bit 3 = no spawning at its matrix or part
inline constexpr uint8_t kNoSpawn = 0x08;
inline constexpr uint32_t kMatrix = 136;    // Matrix4, translation in its row 3 (+48)
inline constexpr uint32_t kRow3 = 48;
}  // namespace SpawnContext

// Family B and C spawning reads its rate here (not the distance-dependent one).
namespace ParticleSpawnBC {
inline constexpr uint32_t kRate = 408;      // EffectInstance::kNearIntensity
}  // namespace ParticleSpawnBC

// The case bodies of family C's key walk (guest_data::ParticleSystemC_ApplyKeys_JumpTable). In
// family C the element's +48 block is a keyed vector with rates and +80 the colour.
namespace ApplyKeysCCase {
inline constexpr uint32_t kKeyed0 = 0x25819A;
inline constexpr uint32_t kKeyed1 = 0x2581A6;
inline constexpr uint32_t kKeyed2 = 0x2581B2;
inline constexpr uint32_t kColour0 = 0x2581BE;
inline constexpr uint32_t kColour1 = 0x2581CD;
inline constexpr uint32_t kColour2 = 0x2581DC;
inline constexpr uint32_t kColour3 = 0x2581EB;
inline constexpr uint32_t kNothing = 0x2581F8;
}  // namespace ApplyKeysCCase

// Family C's use of the element's blocks.
namespace ParticleElementC {
inline constexpr uint32_t kKeyed = ParticleElementBC::kColour;       // +48, rates at +64
inline constexpr uint32_t kKeyedRate = ParticleElementBC::kColourRate;
inline constexpr uint32_t kColour = ParticleElementBC::kScalars;     // +80, no rates
}  // namespace ParticleElementC
