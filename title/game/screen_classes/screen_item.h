// The screen item: one element of a screen group, bound to an element record of the group's
// layout and playing one keyed track of keyframes at a time.
#pragma once

#include <cstdint>

// One keyframe of a track (24 bytes): rectangle, colour, frame number and key flags.
namespace ScreenKeyframe {
inline constexpr uint32_t kX = 0;        // f32, screen units of the 1280 x 960 space
inline constexpr uint32_t kY = 4;        // f32
inline constexpr uint32_t kWidth = 8;    // f32
inline constexpr uint32_t kHeight = 12;  // f32
inline constexpr uint32_t kColour = 16;  // four bytes, channel 0 first
inline constexpr uint32_t kChannels = 4;
inline constexpr uint32_t kFrame = 20;   // u16
inline constexpr uint32_t kFlags = 22;   // u16, low four bits select frame edges
inline constexpr uint32_t kWordsBeforeFrame = 20;  // x, y, width, height, colour
inline constexpr uint32_t kSize = 24;
}  // namespace ScreenKeyframe

// A keyed track inside an element record: an 8-byte head, then its keyframes.
namespace ScreenTrack {
inline constexpr uint32_t kKey = 0;            // class-0x61 ID
inline constexpr uint32_t kKeyframeCount = 4;  // byte
inline constexpr uint32_t kRate = 5;           // byte, frames per second
inline constexpr uint32_t kEndFrame = 6;       // u16
inline constexpr uint32_t kKeyframes = 8;
}  // namespace ScreenTrack

// The element record's head (read-only layout data).
namespace ScreenElementRecord {
inline constexpr uint32_t kDepth = 0;        // byte
inline constexpr uint32_t kParentIndex = 1;  // signed byte, -1 for none
inline constexpr uint32_t kElementFlags = 2;  // u16
inline constexpr uint32_t kBuildFlags = 4;   // byte
inline constexpr uint32_t kBuildDrawFrame = 0x04;
inline constexpr uint32_t kModeFlags = 6;    // u16
inline constexpr uint32_t kResourceId = 8;
inline constexpr uint32_t kAssetId = 12;
inline constexpr uint32_t kAltResourceId = 16;
inline constexpr uint32_t kKey = 20;
inline constexpr uint32_t kType = 24;
inline constexpr uint32_t kElementId = 28;
inline constexpr uint32_t kSecondId = 32;
inline constexpr uint32_t kTexRange = 36;  // four floats
inline constexpr uint32_t kTrackCount = 52;
inline constexpr uint32_t kTracks = 56;
}  // namespace ScreenElementRecord

// ScreenItemA (816 bytes): the screen-object fields up to +727, then the playback state and the
// item tree links.
namespace ScreenItemA {
inline constexpr uint32_t kTaskFlags = 60;     // u32; bit 0x40 keeps the node out of child drawing
inline constexpr uint32_t kTaskHidden = 0x40;
inline constexpr uint32_t kLayoutX = 204;      // f32, in the layout box at +192
inline constexpr uint32_t kLayoutY = 208;
inline constexpr uint32_t kLayoutDepth = 212;
inline constexpr uint32_t kLayoutWidth = 216;
inline constexpr uint32_t kLayoutHeight = 220;
inline constexpr uint32_t kLayoutFlags = 224;  // layout box flags
inline constexpr uint32_t kTint = 296;         // TintRamp: value, rate, counter first
inline constexpr uint32_t kTintValue = 0;
inline constexpr uint32_t kTintRate = 4;
inline constexpr uint32_t kTintCounter = 8;
inline constexpr uint32_t kItemMode = 348;
inline constexpr uint32_t kModelX = 428;       // f32
inline constexpr uint32_t kModelY = 432;
inline constexpr uint32_t kModelDepth = 436;
inline constexpr uint32_t kModelScale = 440;
inline constexpr uint32_t kTexRange = 616;     // texLeft, texRight, texTop, texBottom
inline constexpr uint32_t kShadowFlag = 688;
inline constexpr uint32_t kCurrentWords = 6;   // +732..+752
inline constexpr uint32_t kPlayState = 728;    // i32
inline constexpr uint32_t kCurrent = 732;      // a keyframe's layout: the evaluated values
inline constexpr uint32_t kTime = 756;         // f32, in frames
inline constexpr uint32_t kLoop = 760;         // byte
inline constexpr uint32_t kBound = 761;        // byte
inline constexpr uint32_t kPrivateKeys = 762;  // byte
inline constexpr uint32_t kCloseRequested = 763;  // byte
inline constexpr uint32_t kRestartAtZero = 764;   // byte
inline constexpr uint32_t kRecord = 768;
inline constexpr uint32_t kSharedKeys = 772;
inline constexpr uint32_t kActiveKeys = 776;
inline constexpr uint32_t kTrack = 780;
inline constexpr uint32_t kKeyCount = 784;     // i32
inline constexpr uint32_t kGroup = 788;
inline constexpr uint32_t kParent = 792;
inline constexpr uint32_t kFirstChild = 796;
inline constexpr uint32_t kLastChild = 800;
inline constexpr uint32_t kNextSibling = 804;
inline constexpr uint32_t kPrevSibling = 808;
inline constexpr uint32_t kChildCount = 812;
inline constexpr uint32_t kSize = 816;

inline constexpr int32_t kStopped = 0;
inline constexpr int32_t kPlaying = 1;
inline constexpr int32_t kWrapped = 3;
inline constexpr int32_t kFinished = 4;

inline constexpr uint32_t kSlotClose = 4;  // TaskNode slot 4 (argument 0 closes)
inline constexpr uint32_t kAltPackage = 0x0100002Du;  // package of the alternative resource
inline constexpr uint32_t kBoxFlagsFromRecord = 24;
}  // namespace ScreenItemA

// Object sizes of the leaf item classes built on the screen item.
namespace ScreenLeafItems {
inline constexpr uint32_t kProgressPanelSize = 896;
inline constexpr uint32_t kKindSelectorSize = 824;
inline constexpr uint32_t kKindSelectorRow = 816;  // i32, the selected row
}  // namespace ScreenLeafItems
