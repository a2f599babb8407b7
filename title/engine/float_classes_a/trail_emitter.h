// Ribbon-trail emitters and the effect sets that own them. An emitter samples a row of points from
// its attach object each frame into a ring of rows, which becomes a grid of vertex records drawn
// as triangle strips; it lives for its definition's lifetime and its length in rows grows and
// shrinks with what it captures.
#pragma once

#include <cstdint>

#include "title/engine/effects/trail_emitter.h"

// EmitterBase (204 bytes; vtable guest_data::PointGrid_vtable) over the effect node (+0..+83).
namespace EmitterBase {
inline constexpr uint32_t kVtable = 0;
inline constexpr uint32_t kDefRef = 16;  // PackageRef of the TrailDef
inline constexpr uint32_t kDefPackage = 16;
inline constexpr uint32_t kDefId = 20;
inline constexpr uint32_t kDefGeneration = 24;
inline constexpr uint32_t kSet = 80;  // the owning EffectSet
inline constexpr uint32_t kEffectId = 84;
inline constexpr uint32_t kAttachObject = 88;
inline constexpr uint32_t kAttachItem = 92;
inline constexpr uint32_t kLifetime = 96;      // f32
inline constexpr uint32_t kLifeRate = 100;     // f32
inline constexpr uint32_t kRows = 104;         // R
inline constexpr uint32_t kLength = 108;       // f32 rows in use
inline constexpr uint32_t kShrink = 112;       // f32 per frame
inline constexpr uint32_t kColumns = 116;      // P
inline constexpr uint32_t kHead = 120;         // ring row of the next capture
inline constexpr uint32_t kColumnTable = 124;  // P pointers to R TrailRecords
inline constexpr uint32_t kCells = 128;        // R x P Vec4
inline constexpr uint32_t kOffsets = 132;      // R x P Vec4
inline constexpr uint32_t kBlock = 136;        // the one owned allocation
inline constexpr uint32_t kAge = 140;          // f32
inline constexpr uint32_t kQueryMode = 144;
inline constexpr uint32_t kSegments = 148;
inline constexpr uint32_t kSamplingOff = 152;  // byte
inline constexpr uint32_t kGone = 153;         // byte
inline constexpr uint32_t kPersistent = 154;   // byte
inline constexpr uint32_t kCaptured = 155;     // byte
inline constexpr uint32_t kFinishing = 156;    // byte
inline constexpr uint32_t kUserTag = 160;
inline constexpr uint32_t kFadeFlags = 164;  // bit 0 width, bit 1 alpha, bit 2 colour
inline constexpr uint32_t kAlpha = 168;      // f32
inline constexpr uint32_t kColourA = 172;    // f32 red, green, blue, then alpha A at +184
inline constexpr uint32_t kAlphaA = 184;
inline constexpr uint32_t kColourB = 188;  // f32 red, green, blue, then alpha B at +200
inline constexpr uint32_t kAlphaB = 200;
inline constexpr uint32_t kSize = 204;
inline constexpr uint32_t kEmitterSize = 208;  // the Emitter subclass
inline constexpr uint32_t kCellSize = 16;
inline constexpr uint32_t kSlotDelete = 1;  // virtual slots
inline constexpr uint32_t kSlotDraw = 3;
inline constexpr uint32_t kFadeWidth = 1;
inline constexpr uint32_t kFadeAlpha = 2;
inline constexpr uint32_t kFadeColour = 4;
}  // namespace EmitterBase

// The rest of TrailRecord (32 bytes; one vertex of the trail grid): the texture coordinates along
// and across the trail and the size are in the trail drawing's header.
namespace TrailRecord {
inline constexpr uint32_t kPosition = 0;
inline constexpr uint32_t kColour = 28;  // bytes red, green, blue, alpha
}  // namespace TrailRecord

// TrailDef: an emitter's definition in a data package (the blend flags, the fade switches and the
// texture are in the trail drawing's header).
namespace TrailDef {
inline constexpr uint32_t kLifetime = 8;
inline constexpr uint32_t kTexStep = 12;  // f32 along the trail per row
inline constexpr uint32_t kTexSpan = 16;  // f32 across the columns
inline constexpr uint32_t kRows = 20;
inline constexpr uint32_t kWidthTaper = 28;
inline constexpr uint32_t kWidthNew = 32;
inline constexpr uint32_t kWidthOld = 36;
inline constexpr uint32_t kPivot = 40;
inline constexpr uint32_t kAlphaB = 48;
inline constexpr uint32_t kAlphaA = 52;
inline constexpr uint32_t kColourB = 60;  // red, green, blue
inline constexpr uint32_t kColourA = 72;  // red, green, blue
inline constexpr uint32_t kColumns = 84;
inline constexpr uint32_t kPointIds = 88;  // self-relative
inline constexpr uint32_t kColours = 92;   // self-relative
inline constexpr uint32_t kSwitchOn = 1;   // the fade switches count only when exactly 1
}  // namespace TrailDef

// EffectSet (24 bytes; vtable guest_data::EffectSet_vtable): a growable array of emitters.
namespace EffectSet {
inline constexpr uint32_t kVtable = 0;
inline constexpr uint32_t kArray = 4;  // {capacity, growth step, count, data}
inline constexpr uint32_t kCapacity = 4;
inline constexpr uint32_t kGrowth = 8;
inline constexpr uint32_t kCount = 12;
inline constexpr uint32_t kItems = 16;
inline constexpr uint32_t kUpdateSuspended = 20;  // byte
inline constexpr uint32_t kDrawSuspended = 21;    // byte
inline constexpr uint32_t kSize = 24;
inline constexpr uint32_t kDefaultGrowth = 4;
inline constexpr uint32_t kGrowthStep = 40;
inline constexpr uint32_t kSlotRelease = 2;  // virtual slots taking an emitter
inline constexpr uint32_t kSlotExpire = 3;
inline constexpr uint32_t kRendererSlotMatrix = 8;  // RendererObject slot: the matrix changed
inline constexpr uint32_t kItemSlotQuery = 12;      // attach item: (ID, record, mode, out)
inline constexpr uint32_t kQueryRecordSize = 48;    // position, rotation, scale
}  // namespace EffectSet

// The loaded package as the emitters read it.
namespace TrailPackage {
inline constexpr uint32_t kRoot = 36;
inline constexpr uint32_t kEntryRecord = 12;  // in the resolved entry: the TrailDef
}  // namespace TrailPackage
