// EffectInstance (620 bytes): the title's live particle effect, its definition record EffectDef,
// its particle records and keys, and the title-image constants and globals they use.
#pragma once

#include <cstdint>

// --- EffectInstance --------------------------------------------------------------------------
inline constexpr uint32_t kEffectInstanceVtable = 0x33A624;
inline constexpr uint32_t kEffectInstanceClass = 0x33A5F0;
inline constexpr uint32_t kEffectInstanceSize = 620;

inline constexpr uint32_t kFxPackage = 16;
inline constexpr uint32_t kFxDefId = 20;
inline constexpr uint32_t kFxField24 = 24;
inline constexpr uint32_t kFxRenderParams = 32;  // 48-byte render-parameter record
inline constexpr uint32_t kFxOwner = 80;
inline constexpr uint32_t kFxPtr84 = 84;
inline constexpr uint32_t kFxPtr88 = 88;
inline constexpr uint32_t kFxSpawnCallback = 92;
inline constexpr uint32_t kFxArray104 = 96;
inline constexpr uint32_t kFxAssetClass = 100;
inline constexpr uint32_t kFxRefPackage = 104;  // placement reference {package, ID, cache}
inline constexpr uint32_t kFxRefId = 108;
inline constexpr uint32_t kFxRefCache = 112;
inline constexpr uint32_t kFxField116 = 116;
inline constexpr uint32_t kFxFlags = 120;  // 16-bit flag word
inline constexpr uint32_t kFxWord122 = 122;
inline constexpr uint32_t kFxVectors = 124;  // five 16-byte vectors: +124, +140, +172, +188, +204
inline constexpr uint32_t kFxTint = 156;
inline constexpr uint32_t kFxVecABase = 172;
inline constexpr uint32_t kFxVecASpread = 188;
inline constexpr uint32_t kFxAccel = 204;
inline constexpr uint32_t kFxDamping = 220;
inline constexpr uint32_t kFxPosition = 236;
inline constexpr uint32_t kFxAngles = 252;
inline constexpr uint32_t kFxVelocity = 268;
inline constexpr uint32_t kFxScale = 284;
inline constexpr uint32_t kFxTinted = 300;
inline constexpr uint32_t kFxField316 = 316;
inline constexpr uint32_t kFxInvRate = 320;
inline constexpr uint32_t kFxRate = 324;
inline constexpr uint32_t kFxField328 = 328;
inline constexpr uint32_t kFxPolarBase = 332;
inline constexpr uint32_t kFxPolarSpread = 336;
inline constexpr uint32_t kFxAzimuthBase = 340;
inline constexpr uint32_t kFxAzimuthSpread = 344;
inline constexpr uint32_t kFxSpeedBase = 348;
inline constexpr uint32_t kFxSpeedSpread = 352;
inline constexpr uint32_t kFxSpeedBonus = 356;
inline constexpr uint32_t kFxSpawnAcc = 360;
inline constexpr uint32_t kFxTime = 364;
inline constexpr uint32_t kFxField368 = 368;
inline constexpr uint32_t kFxTimeRate = 372;
inline constexpr uint32_t kFxPhase = 376;
inline constexpr uint32_t kFxIntensity = 380;
inline constexpr uint32_t kFxStep = 384;
inline constexpr uint32_t kFxCountLimit = 388;
inline constexpr uint32_t kFxPhaseDir = 392;
inline constexpr uint32_t kFxFrameIndex = 396;
inline constexpr uint32_t kFxFrameStep = 400;
inline constexpr uint32_t kFxNearDist = 404;
inline constexpr uint32_t kFxNearIntensity = 408;
inline constexpr uint32_t kFxNearCount = 412;
inline constexpr uint32_t kFxFarDist = 416;
inline constexpr uint32_t kFxFarIntensity = 420;
inline constexpr uint32_t kFxFarCount = 424;
inline constexpr uint32_t kFxParticles = 428;
inline constexpr uint32_t kFxCapacity = 432;
inline constexpr uint32_t kFxNextUnused = 436;
inline constexpr uint32_t kFxLive = 440;
inline constexpr uint32_t kFxAltFrames = 444;
inline constexpr uint32_t kFxColourMode = 448;
inline constexpr uint32_t kFxPhaseMode = 452;
inline constexpr uint32_t kFxFrameMode = 456;
inline constexpr uint32_t kFxKind = 460;
inline constexpr uint32_t kFxHandler = 464;
inline constexpr uint32_t kFxEnabled = 468;
inline constexpr uint32_t kFxShown = 469;
inline constexpr uint32_t kFxHandlerInUse = 470;
inline constexpr uint32_t kFxByte471 = 471;
inline constexpr uint32_t kFxTintSwitch = 472;
inline constexpr uint32_t kFxLocalSpace = 473;
inline constexpr uint32_t kFxVelocityMode = 474;
inline constexpr uint32_t kFxSpawnStopped = 475;
inline constexpr uint32_t kFxPairs = 476;
inline constexpr uint32_t kFxDistanceLod = 477;
inline constexpr uint32_t kFxWrapped = 478;
inline constexpr uint32_t kFxSuspended = 479;
inline constexpr uint32_t kFxPrewarm = 480;
inline constexpr uint32_t kFxDef = 484;
inline constexpr uint32_t kFxMatrix = 488;  // 4x4; row 3 (+536..+548) the translation
inline constexpr uint32_t kFxMatrixRow3 = 536;
inline constexpr uint32_t kFxDefIndex = 552;
inline constexpr uint32_t kFxField556 = 556;
inline constexpr uint32_t kFxField560 = 560;
inline constexpr uint32_t kFxLeaf = 564;  // five words and the byte +584
inline constexpr uint32_t kFxLeafByte = 584;
inline constexpr uint32_t kFxSlots = 588;  // eight words

// Virtual slots of an effect object.
inline constexpr uint32_t kFxSlotDeletingDtor = 1;
inline constexpr uint32_t kFxSlotTick = 4;
inline constexpr uint32_t kFxSlotDraw = 5;
inline constexpr uint32_t kFxSlotSpawnAt = 6;
inline constexpr uint32_t kFxSlotUpdate = 7;
inline constexpr uint32_t kFxSlotSpawnDir = 8;

// --- EffectDef -------------------------------------------------------------------------------
inline constexpr uint32_t kDefUsed = 4;
inline constexpr uint32_t kDefRefId = 8;
inline constexpr uint32_t kDefKind = 12;
inline constexpr uint32_t kDefBox = 16;
inline constexpr uint32_t kDefFlags = 48;
inline constexpr uint32_t kDefWord50 = 50;
inline constexpr uint32_t kDefPrewarm = 52;
inline constexpr uint32_t kDefRate = 60;
inline constexpr uint32_t kDefWord64 = 64;
inline constexpr uint32_t kDefByte68 = 68;
inline constexpr uint32_t kDefBoxCentre = 72;
inline constexpr uint32_t kDefBoxHalf = 84;
inline constexpr uint32_t kDefJitter = 108;
inline constexpr uint32_t kDefAccel = 120;
inline constexpr uint32_t kDefDamping = 132;
inline constexpr uint32_t kDefRanges = 144;  // six words
inline constexpr uint32_t kDefLifeBase = 168;
inline constexpr uint32_t kDefLifeSpread = 172;
inline constexpr uint32_t kDefNearDist = 176;
inline constexpr uint32_t kDefNearIntensity = 180;
inline constexpr uint32_t kDefCountCap = 184;
inline constexpr uint32_t kDefFarDist = 188;
inline constexpr uint32_t kDefFarIntensity = 192;
inline constexpr uint32_t kDefFarCount = 196;
inline constexpr uint32_t kDefDistanceLod = 200;
inline constexpr uint32_t kDefFrameMode = 204;
inline constexpr uint32_t kDefColourMode = 208;
inline constexpr uint32_t kDefPhaseMode = 212;
inline constexpr uint32_t kDefWord216 = 216;
inline constexpr uint32_t kDefSampling = 220;
inline constexpr uint32_t kDefPairs = 224;  // 16-bit word; its low byte is the pairs byte
inline constexpr uint32_t kDefLocalSpace = 226;
inline constexpr uint32_t kDefSlotHeader = 228;
inline constexpr uint32_t kDefFrameCount = 236;
inline constexpr uint32_t kDefFrameTable = 240;
inline constexpr uint32_t kDefAsset = 244;
inline constexpr uint32_t kDefAssetId = 248;  // also the alternative frame table's offset
inline constexpr uint32_t kDefKeys = 252;

// --- EffectParticle (156 bytes) and EffectKey (16 bytes) -------------------------------------
inline constexpr uint32_t kParticleSize = 156;
inline constexpr uint32_t kPtAgeRate = 0;
inline constexpr uint32_t kPtAge = 4;
inline constexpr uint32_t kPtBaseRot = 8;
inline constexpr uint32_t kPtCursor = 12;
inline constexpr uint32_t kPtPos = 16;
inline constexpr uint32_t kPtVel = 32;
inline constexpr uint32_t kPtVecA = 48;
inline constexpr uint32_t kPtVecB = 64;
inline constexpr uint32_t kPtColour = 80;
inline constexpr uint32_t kPtColourRate = 96;
inline constexpr uint32_t kPtVecARate = 112;
inline constexpr uint32_t kPtVecBRate = 128;
inline constexpr uint32_t kPtPacked = 144;
inline constexpr uint32_t kPtFrame = 152;

inline constexpr uint32_t kKeySize = 16;
inline constexpr uint32_t kKeyKind = 0;
inline constexpr uint32_t kKeyTime = 4;
inline constexpr uint32_t kKeyValue = 8;
inline constexpr uint32_t kKeySlope = 12;

// --- title-image constants ----------------------------------------------------------------------
inline constexpr uint32_t kFxOne = 0x2EF21C;         // the unit constant
inline constexpr uint32_t kFxZero = 0x2EE790;        // zero (free-record mark, pre-warm default)
inline constexpr uint32_t kFxTmax = 0x2EFCAC;        // end of a particle's normalised life
inline constexpr uint32_t kFxHalf = 0x2EE91C;        // lifetime-spread factor of the count
inline constexpr uint32_t kFxColourMax = 0x2F0B7C;   // colour channel limit
inline constexpr uint32_t kFxDrawScale = 0x32EAE8;   // signed unit draw: u x this - one
inline constexpr uint32_t kFxNoOverride = 0x2F0A04;  // instance walk's "no age override"
inline constexpr uint32_t kFxRotWrap = 0x2F0DA8;     // wrap of the keyed rotation
inline constexpr uint32_t kFxUnsignedBias = 0x2F0E44;
inline constexpr uint32_t kFxCallbackThreshold = 0x2F0DBC;
inline constexpr uint32_t kFxFrameScale = 0x2F3014;
inline constexpr uint32_t kFxRotScale = 0x33A650;
inline constexpr uint32_t kFxRotOffset = 0x2F6198;
inline constexpr uint32_t kFxDirOffset = 0x33A64C;
inline constexpr uint32_t kFxDirWrap = 0x33A648;
inline constexpr uint32_t kFxPhaseScale = 0x33A664;
inline constexpr uint32_t kFxFrameStepGlobal = 0x34EC70;

// The title's one global random seed and its step.
inline constexpr uint32_t kFxRandomSeed = 0x34ED1C;
inline constexpr uint32_t kFxRandomMul = 1664525;
inline constexpr uint32_t kFxRandomAdd = 1013904223;

// Jump tables of the key walks.
inline constexpr uint32_t kApplyKeysTable = 0x202CB4;
inline constexpr uint32_t kApplyKeysNoColourTable = 0x202A4C;
inline constexpr uint32_t kColourKeysTable = 0x201CA8;
inline constexpr uint32_t kInitKindTable = 0x2037CC;

// Title globals.
inline constexpr uint32_t kAssetManagerGlobal = 0x470590;
inline constexpr uint32_t kTickPtr84 = 0x4702D8;
inline constexpr uint32_t kTickPtr88 = 0x470098;
inline constexpr uint32_t kSampleQuery = 0x47A6A8;

// Platform routines.
inline constexpr uint32_t kFxCrtFtol = 0x2740A8;
inline constexpr uint32_t kFxCrtPow = 0x2749B8;
inline constexpr uint32_t kFxArrayConstruct = 0x11000;
inline constexpr uint32_t kFxVectorTransform = 0x296237;
inline constexpr uint32_t kFxMatrixMultiply = 0x29657D;

// Engine core.
inline constexpr uint32_t kFxMemAlloc = 0x1B7D20;
inline constexpr uint32_t kFxMemRealloc = 0x1B7D40;
inline constexpr uint32_t kFxMemFree = 0x1B7D90;
inline constexpr uint32_t kFxIdTableFind = 0x1CE6D0;
