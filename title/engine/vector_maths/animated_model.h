// The animated model: a scene node that owns a model instance loaded from a data package, three
// animation slots of tracks and a list of attached effects. Record offsets and the guest addresses
// of the routines it calls.
#pragma once

#include <cstdint>

// AnimatedModel (396 bytes; virtual table 0x33A3F8).
inline constexpr uint32_t kAnimatedModelSize = 396;
inline constexpr uint32_t kAnimatedModelVtable = 0x33A3F8;
inline constexpr uint32_t kNodePackageRef = 28;  // PackageRef {package, ID, generation, entry}
inline constexpr uint32_t kNodeRate = 248;       // float
inline constexpr uint32_t kModelInstance = 260;  // guest pointer to the ModelInstance
inline constexpr uint32_t kModelWord264 = 264;
inline constexpr uint32_t kModelLevelTable = 268;  // 24-byte level entries
inline constexpr uint32_t kModelEffects = 272;     // {head, tail} of attached effects
inline constexpr uint32_t kModelSlotCount = 280;   // byte
inline constexpr uint32_t kModelDrawAttachments = 281;  // byte
inline constexpr uint32_t kModelLevelCount = 282;  // byte
inline constexpr uint32_t kModelLevel = 283;       // byte
inline constexpr uint32_t kModelSlots = 284;       // three AnimSlot records
inline constexpr uint32_t kModelWord380 = 380;
inline constexpr uint32_t kModelWord384 = 384;
inline constexpr uint32_t kModelWord388 = 388;
inline constexpr uint32_t kModelBlock392 = 392;  // title-heap block freed by the destructor

// AnimSlot (32 bytes).
inline constexpr uint32_t kAnimSlotSize = 32;
inline constexpr uint32_t kSlotHead = 0;
inline constexpr uint32_t kSlotTail = 4;
inline constexpr uint32_t kSlotFlags = 8;    // u16
inline constexpr uint32_t kSlotMode = 10;    // byte
inline constexpr uint32_t kSlotWeight = 12;  // float
inline constexpr uint32_t kSlotMasks = 16;   // four u32 bone masks

// ModelInstance (332 bytes) fields written here.
inline constexpr uint32_t kModelInstanceSize = 332;
inline constexpr uint32_t kInstanceOwner = 4;
inline constexpr uint32_t kInstanceFlags15 = 15;  // byte; bit 3 = a source is set
inline constexpr uint32_t kInstanceWord60 = 60;
inline constexpr uint32_t kInstanceSourceRef = 132;  // PackageRef of the instance's source

// Packages: +36 is the data root; in the root, the 32-byte model-resource table.
inline constexpr uint32_t kPackageRoot = 36;
inline constexpr uint32_t kRootResources32 = 108;
inline constexpr uint32_t kResourceObject = 12;  // in a 32-byte entry: the loaded object
inline constexpr uint32_t kResourceEntry28 = 28;  // in a 32-byte entry: ID of the 28-byte entry
inline constexpr uint32_t kEntry28Model = 16;     // in a 28-byte entry: ID of the model to load
inline constexpr uint32_t kTypedIdClassModel = 0x0D;

// Title-image constants and records.
inline constexpr uint32_t kModelFloatOne = 0x2EF21C;
inline constexpr uint32_t kAnimatedModelTypeRecordA = 0x33A464;
inline constexpr uint32_t kAnimatedModelTypeRecordB = 0x33A474;

// Routines of other subsystems.
inline constexpr uint32_t kMemAlloc = 0x1B7D20;       // cdecl (size, flags)
inline constexpr uint32_t kMemFree = 0x1B7D90;        // cdecl (block)
inline constexpr uint32_t kRateNodeCtor = 0x1E7470;   // thiscall
inline constexpr uint32_t kRateNodeDtor = 0x1E7510;   // thiscall
inline constexpr uint32_t kEffectListReleaseAll = 0x257590;
inline constexpr uint32_t kEffectListReleaseIfAny = 0x257750;
inline constexpr uint32_t kAnimatedModelUnload = 0x1F9FA0;
inline constexpr uint32_t kAnimatedModelPlayOnSlot = 0x1FA600;  // thiscall (slot, ID, flags)
inline constexpr uint32_t kDataPackageFindEntry32 = 0xC9740;    // thiscall root (ID), pops 4
inline constexpr uint32_t kDataPackageFindEntry28 = 0xC97C0;    // thiscall root (ID), pops 4
inline constexpr uint32_t kModelInstanceCtor = 0x212BB0;        // thiscall
inline constexpr uint32_t kModelInstanceLoad = 0x2100F0;        // thiscall (pair*), pops 4, AL
inline constexpr uint32_t kModelInstanceSourceChanged = 0x20E3E0;  // thiscall
inline constexpr uint32_t kPackageRefInit = 0x1C2020;           // thiscall (pair*), pops 4
inline constexpr uint32_t kIdTableFind = 0x1CE6D0;              // cdecl (ID, table, entry size)
