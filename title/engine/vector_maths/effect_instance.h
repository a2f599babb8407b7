// EffectInstance (620 bytes): the title's live particle effect, its definition record EffectDef,
// its particle records and keys, and the case entries of the key walks' jump tables.
#pragma once

#include <cstdint>

// EffectInstance (virtual table guest_data::EffectInstance_vtable, base EffectNode).
namespace EffectInstance {
inline constexpr uint32_t kSize = 620;
inline constexpr uint32_t kPackage = 16;
inline constexpr uint32_t kDefId = 20;
inline constexpr uint32_t kDefGeneration = 24;  // the definition reference's generation, -1
inline constexpr uint32_t kRenderParams = 32;  // 48-byte render-parameter record
inline constexpr uint32_t kOwner = 80;
inline constexpr uint32_t kScreenMatrixPtr = 84;  // address of the screen matrix, set by every tick
inline constexpr uint32_t kViewMatrixPtr = 88;    // address of the view matrix, set by every tick
inline constexpr uint32_t kSpawnCallback = 92;
inline constexpr uint32_t kArray104 = 96;
inline constexpr uint32_t kAssetClass = 100;
inline constexpr uint32_t kRefPackage = 104;  // placement reference {package, ID, cache}
inline constexpr uint32_t kRefId = 108;
inline constexpr uint32_t kRefCache = 112;
inline constexpr uint32_t kField116 = 116;
inline constexpr uint32_t kFlags = 120;      // 16-bit flag word
inline constexpr uint32_t kFlagsHigh = 121;  // its high byte (bits 8-15), read alone
inline constexpr uint32_t kWord122 = 122;
inline constexpr uint32_t kVectors = 124;  // five 16-byte vectors: +124, +140, +172, +188, +204
inline constexpr uint32_t kTint = 156;
inline constexpr uint32_t kVecABase = 172;
inline constexpr uint32_t kVecASpread = 188;
inline constexpr uint32_t kAccel = 204;
inline constexpr uint32_t kDamping = 220;
inline constexpr uint32_t kPosition = 236;
inline constexpr uint32_t kAngles = 252;
inline constexpr uint32_t kVelocity = 268;
inline constexpr uint32_t kScale = 284;
inline constexpr uint32_t kTinted = 300;
inline constexpr uint32_t kField316 = 316;
inline constexpr uint32_t kInvRate = 320;
inline constexpr uint32_t kRate = 324;
inline constexpr uint32_t kField328 = 328;
inline constexpr uint32_t kPolarBase = 332;
inline constexpr uint32_t kPolarSpread = 336;
inline constexpr uint32_t kAzimuthBase = 340;
inline constexpr uint32_t kAzimuthSpread = 344;
inline constexpr uint32_t kSpeedBase = 348;
inline constexpr uint32_t kSpeedSpread = 352;
inline constexpr uint32_t kSpeedBonus = 356;
inline constexpr uint32_t kSpawnAcc = 360;
inline constexpr uint32_t kTime = 364;
inline constexpr uint32_t kLifetimeSpread = 368;
inline constexpr uint32_t kTimeRate = 372;
inline constexpr uint32_t kPhase = 376;
inline constexpr uint32_t kIntensity = 380;
inline constexpr uint32_t kStep = 384;
inline constexpr uint32_t kCountLimit = 388;
inline constexpr uint32_t kPhaseDir = 392;
inline constexpr uint32_t kFrameIndex = 396;
inline constexpr uint32_t kFrameStep = 400;
inline constexpr uint32_t kNearDist = 404;
inline constexpr uint32_t kNearIntensity = 408;
inline constexpr uint32_t kNearCount = 412;
inline constexpr uint32_t kFarDist = 416;
inline constexpr uint32_t kFarIntensity = 420;
inline constexpr uint32_t kFarCount = 424;
inline constexpr uint32_t kParticles = 428;
inline constexpr uint32_t kCapacity = 432;
inline constexpr uint32_t kNextUnused = 436;
inline constexpr uint32_t kLive = 440;
inline constexpr uint32_t kAltFrames = 444;
inline constexpr uint32_t kColourMode = 448;
inline constexpr uint32_t kPhaseMode = 452;
inline constexpr uint32_t kFrameMode = 456;
inline constexpr uint32_t kKind = 460;
inline constexpr uint32_t kHandler = 464;
inline constexpr uint32_t kEnabled = 468;
inline constexpr uint32_t kShown = 469;
inline constexpr uint32_t kHandlerInUse = 470;
inline constexpr uint32_t kByte471 = 471;
inline constexpr uint32_t kTintSwitch = 472;
inline constexpr uint32_t kLocalSpace = 473;
inline constexpr uint32_t kVelocityMode = 474;
inline constexpr uint32_t kSpawnStopped = 475;
inline constexpr uint32_t kPairs = 476;
inline constexpr uint32_t kDistanceLod = 477;
inline constexpr uint32_t kWrapped = 478;
inline constexpr uint32_t kSuspended = 479;
inline constexpr uint32_t kPrewarm = 480;
inline constexpr uint32_t kDef = 484;
inline constexpr uint32_t kMatrix = 488;  // 4x4; row 3 (+536..+548) the translation
inline constexpr uint32_t kMatrixRow3 = 536;
inline constexpr uint32_t kDefIndex = 552;
inline constexpr uint32_t kField556 = 556;
inline constexpr uint32_t kField560 = 560;
inline constexpr uint32_t kLeaf = 564;  // five words and the byte +584
inline constexpr uint32_t kLeafByte = 584;
inline constexpr uint32_t kDefSlotValues = 588;  // eight words: the definition's slots 0 to 7

// Virtual slots of an effect object.
inline constexpr uint32_t kSlotDeletingDtor = 1;
inline constexpr uint32_t kSlotTick = 4;
inline constexpr uint32_t kSlotDraw = 5;
inline constexpr uint32_t kSlotSpawnAt = 6;
inline constexpr uint32_t kSlotUpdate = 7;
inline constexpr uint32_t kSlotSpawnDir = 8;

// The record that a placement reference's lookup answers holds the referenced object at +12.
inline constexpr uint32_t kRefObject = 12;
// The source node's matrix that the placement copies.
inline constexpr uint32_t kSourceMatrix = 136;
// The asset records of an asset of the second class: 8 bytes each; the asset's element count.
inline constexpr uint32_t kAssetRecordSize = 8;
inline constexpr uint32_t kAssetElementCount = 80;  // u16 of the asset object

// The kind handler's virtual slots.
inline constexpr uint32_t kHandlerSlotDelete = 0;
inline constexpr uint32_t kHandlerSlotSetup = 1;
inline constexpr uint32_t kHandlerSlotUpdate = 2;
inline constexpr uint32_t kHandlerSlotRelease = 3;
inline constexpr uint32_t kHandlerSize = 16;
}  // namespace EffectInstance

// The render-parameter record (48 bytes) and its flag word.
namespace RenderParams {
inline constexpr uint32_t kSize = 48;
inline constexpr uint32_t kColour = 0;         // four factors
inline constexpr uint32_t kColourSource = 16;  // object holding a 4-float colour, or 0
inline constexpr uint32_t kWord20 = 20;
inline constexpr uint32_t kFlags = 24;  // u16; bits 1 and 2 switch the tint on
inline constexpr uint32_t kPriority = 26;
inline constexpr uint32_t kByte27 = 27;
inline constexpr uint32_t kLevel = 28;         // s16, 0x7FFF by default
inline constexpr uint32_t kWord30 = 30;        // u16, copied from the object's record
// Two animation layers: frames A and B of each (u16) and the blend between them (byte).
inline constexpr uint32_t kLayer0FrameA = 32;
inline constexpr uint32_t kLayer0FrameB = 34;
inline constexpr uint32_t kLayer1FrameA = 36;
inline constexpr uint32_t kLayer1FrameB = 38;
inline constexpr uint32_t kLayer0Blend = 40;
inline constexpr uint32_t kLayer1Blend = 41;
inline constexpr uint32_t kDefaultLevel = 0x7FFF;
inline constexpr uint32_t kFactorCount = 4;
inline constexpr uint16_t kValueOne = 0x7FFF;  // +28 in fixed point
}  // namespace RenderParams

// The sample query record (guest_data::EffectSampleQuery) that the emission hands to the
// referenced object and the point generator.
namespace SampleQuery {
inline constexpr uint32_t kWord8 = 8;
inline constexpr uint32_t kMatrix = 16;
}  // namespace SampleQuery

// EffectDef: the effect's definition record in its package.
namespace EffectDef {
inline constexpr uint32_t kUsed = 4;
inline constexpr uint32_t kRefId = 8;
inline constexpr uint32_t kKind = 12;
inline constexpr uint32_t kBox = 16;
inline constexpr uint32_t kFlags = 48;
inline constexpr uint32_t kWord50 = 50;
inline constexpr uint32_t kPrewarm = 52;
inline constexpr uint32_t kRate = 60;
inline constexpr uint32_t kWord64 = 64;
inline constexpr uint32_t kByte68 = 68;
inline constexpr uint32_t kBoxCentre = 72;
inline constexpr uint32_t kBoxHalf = 84;
inline constexpr uint32_t kJitter = 108;
inline constexpr uint32_t kAccel = 120;
inline constexpr uint32_t kDamping = 132;
inline constexpr uint32_t kRanges = 144;  // six words
inline constexpr uint32_t kLifeBase = 168;
inline constexpr uint32_t kLifeSpread = 172;
inline constexpr uint32_t kNearDist = 176;
inline constexpr uint32_t kNearIntensity = 180;
inline constexpr uint32_t kCountCap = 184;
inline constexpr uint32_t kFarDist = 188;
inline constexpr uint32_t kFarIntensity = 192;
inline constexpr uint32_t kFarCount = 196;
inline constexpr uint32_t kDistanceLod = 200;
inline constexpr uint32_t kFrameMode = 204;
inline constexpr uint32_t kColourMode = 208;
inline constexpr uint32_t kPhaseMode = 212;
inline constexpr uint32_t kWord216 = 216;
inline constexpr uint32_t kSampling = 220;
inline constexpr uint32_t kPairs = 224;  // 16-bit word; its low byte is the pairs byte
inline constexpr uint32_t kLocalSpace = 226;
inline constexpr uint32_t kSlotHeader = 228;
inline constexpr uint32_t kFrameCount = 236;
inline constexpr uint32_t kFrameTable = 240;
inline constexpr uint32_t kAsset = 244;
inline constexpr uint32_t kAssetId = 248;  // also the alternative frame table's offset
inline constexpr uint32_t kKeys = 252;
}  // namespace EffectDef

// EffectParticle (156 bytes).
namespace EffectParticle {
inline constexpr uint32_t kSize = 156;
inline constexpr uint32_t kAgeRate = 0;
inline constexpr uint32_t kAge = 4;
inline constexpr uint32_t kBaseRot = 8;
inline constexpr uint32_t kCursor = 12;
inline constexpr uint32_t kPos = 16;
inline constexpr uint32_t kVel = 32;
inline constexpr uint32_t kVecA = 48;
inline constexpr uint32_t kVecB = 64;
inline constexpr uint32_t kColour = 80;
inline constexpr uint32_t kColourRate = 96;
inline constexpr uint32_t kVecARate = 112;
inline constexpr uint32_t kVecBRate = 128;
inline constexpr uint32_t kPacked = 144;
inline constexpr uint32_t kFrame = 152;
}  // namespace EffectParticle

// EffectKey (16 bytes); the list ends with kind -1.
namespace EffectKey {
inline constexpr uint32_t kSize = 16;
inline constexpr uint32_t kKind = 0;
inline constexpr uint32_t kTime = 4;
inline constexpr uint32_t kValue = 8;
inline constexpr uint32_t kSlope = 12;
inline constexpr uint32_t kEnd = 0xFFFFFFFFu;
}  // namespace EffectKey

// The case entries of the key walks' jump tables, by what each does to the particle.
// guest_data::EffectInstance_ApplyKeys_JumpTable: the ten kinds.
namespace ApplyKeysCase {
inline constexpr uint32_t kSet64 = 0x202AFD;
inline constexpr uint32_t kSet68 = 0x202B0F;
inline constexpr uint32_t kRotate = 0x202B21;
inline constexpr uint32_t kJitter48 = 0x202B45;
inline constexpr uint32_t kJitter52 = 0x202BA3;
inline constexpr uint32_t kJitter56 = 0x202C01;
inline constexpr uint32_t kSet80 = 0x202C5C;
inline constexpr uint32_t kSet84 = 0x202C68;
inline constexpr uint32_t kSet88 = 0x202C74;
inline constexpr uint32_t kSet92 = 0x202C80;
}  // namespace ApplyKeysCase

// guest_data::EffectInstance_ApplyKeysNoColour_JumpTable: kinds 6 to 8 do nothing.
namespace ApplyKeysNoColourCase {
inline constexpr uint32_t kSet64 = 0x2028BD;
inline constexpr uint32_t kSet68 = 0x2028CF;
inline constexpr uint32_t kRotate = 0x2028E1;
inline constexpr uint32_t kJitter48 = 0x202905;
inline constexpr uint32_t kJitter52 = 0x202963;
inline constexpr uint32_t kJitter56 = 0x2029BE;
inline constexpr uint32_t kNone = 0x202A24;
inline constexpr uint32_t kSet92 = 0x202A19;
}  // namespace ApplyKeysNoColourCase

// guest_data::EffectInstance_ApplyColourKeysAt_JumpTable: colour channels 0 to 3 (kinds 6 to 9).
namespace ColourKeysCase {
inline constexpr uint32_t kChannel0 = 0x201C27;
inline constexpr uint32_t kChannel1 = 0x201C41;
inline constexpr uint32_t kChannel2 = 0x201C5B;
inline constexpr uint32_t kChannel3 = 0x201C75;
}  // namespace ColourKeysCase
