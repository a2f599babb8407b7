// The map screens: the shared map panel (a ScreenObjectA showing one area of the world), the
// notice it sends its owner, the area table with its save-data flags, the map sheets and the
// progress markers the panel draws.
#pragma once

#include <cstdint>

// MapPanel: a ScreenObjectA (728 bytes) extended to 812 bytes.
namespace MapPanel {
inline constexpr uint32_t kObjectId = 72;       // TaskNode object ID
inline constexpr uint32_t kDelegate = 84;       // TaskNode: receives the owning group
inline constexpr uint32_t kCounter = 112;       // TaskNode counter word
inline constexpr uint32_t kZoom = 728;          // f32: pixels per world unit
inline constexpr uint32_t kView = 732;          // Vec4 {x, y, z, w}
inline constexpr uint32_t kViewX = 732;
inline constexpr uint32_t kViewY = 736;
inline constexpr uint32_t kViewZ = 740;
inline constexpr uint32_t kViewW = 744;
inline constexpr uint32_t kSavedView = 748;     // Vec4: where the view is heading
inline constexpr uint32_t kSelectedMarker = 764;  // s32, -1 = none
inline constexpr uint32_t kBasePicture = 768;   // ResourceHandle
inline constexpr uint32_t kMessage = 780;       // PanelMessage
inline constexpr uint32_t kFirstCellBit = 808;  // s32: first save bit of the revealed cells
inline constexpr uint32_t kSize = 812;

inline constexpr uint32_t kViewWords = 4;
inline constexpr int32_t kNoCells = 0x7FFFFFFF;  // no save bits reserved yet
inline constexpr int32_t kNoMarker = -1;

// screenFlags bits that choose the panel's behaviour.
inline constexpr uint32_t kPans = 0x01;         // the stick pans the view (own slot 40)
inline constexpr uint32_t kStepsAreas = 0x02;   // page buttons step between flagged areas
inline constexpr uint32_t kAreaMode = 0x04;     // areas with markers; a marker is selected
inline constexpr uint32_t kFramed = 0x08;       // a frame and a dark border around the map
inline constexpr uint32_t kFixedViews = 0x10;   // open areas; fixed view points for some

// screenFlags the attach functions give the panel.
inline constexpr uint32_t kFlagsMode1 = kStepsAreas | kAreaMode;
inline constexpr uint32_t kFlagsMode3 = kFixedViews;
inline constexpr uint32_t kFlagsDefault = kPans | kStepsAreas;

// Own virtual slots.
inline constexpr uint32_t kSlotNotify = 3;      // (message address, 0)
inline constexpr uint32_t kSlotDestroy = 28;    // (1)
inline constexpr uint32_t kSlotPan = 40;        // no arguments

// Colours (channel 0 in the low byte).
inline constexpr uint32_t kNeutral = 0x80808080u;
inline constexpr uint32_t kShade = 0x80000000u;  // black at half opacity
inline constexpr uint32_t kVisitedDark = 0xFF404040u;
inline constexpr uint32_t kVisitedLight = 0xFF606060u;
inline constexpr uint8_t kBlinkBit = 0x10;      // of the counter's low byte

// Pictures and texts.
inline constexpr uint32_t kDefaultPackage = 0x010000BCu;
inline constexpr uint32_t kDefaultPicture = 0x0600006Du;
inline constexpr uint32_t kMarkerPackage = 0x01000028u;
inline constexpr uint32_t kFontId = 0x07000001u;
inline constexpr uint32_t kNoMapText = 0x28000880u;
inline constexpr uint32_t kMarkerPictureA = 0x060000A6u;  // markers of kTypeA
inline constexpr uint32_t kMarkerPictureB = 0x060000A5u;  // markers of kTypeB
inline constexpr uint32_t kArrowPicture = 0x060000A4u;
inline constexpr uint32_t kTextFormat = 4;
inline constexpr float kTextScale = 1.0f;
inline constexpr float kDefaultMarkerHalfSize = 10.0f;

// The framed panel: frame inset, border inset and map inset, in pixels.
inline constexpr int32_t kFrameInset = 16;
inline constexpr int32_t kBorderInset = 4;
inline constexpr int32_t kMapInset = 8;
inline constexpr uint32_t kShadeSteps = 16;
inline constexpr uint32_t kShadeEdges = 15;

// The map page's placement of the panel (1280 x 960 screen space).
inline constexpr float kAttachX = 40.0f;
inline constexpr float kAttachY = 40.0f;
inline constexpr float kAttachSide = 800.0f;
inline constexpr uint32_t kAttachLinkFlags = 8;  // the child is notified

// Sounds.
inline constexpr uint32_t kSoundArea = 0x1AF00010u;
inline constexpr uint32_t kSoundMarker = 0x1AF00015u;

// Packages the panel's asset step keeps.
inline constexpr uint32_t kPackageA = 0x010000BCu;
inline constexpr uint32_t kPackageB = 0x01000028u;

// Fixed view points: the area keys that may have one.
inline constexpr uint32_t kFixedKeyFirst = 0x01000037u;
inline constexpr uint32_t kFixedKeyLast = 0x0100005Du;
inline constexpr uint32_t kFixedCases = 5;
}  // namespace MapPanel

// PanelMessage: the 28-byte notice a map panel sends its owner (also embedded at MapPanel +780).
namespace PanelMessage {
inline constexpr uint32_t kVtable = 0;
inline constexpr uint32_t kSender = 4;   // object ID of the panel
inline constexpr uint32_t kKind = 8;
inline constexpr uint32_t kDetail = 12;
inline constexpr uint32_t kKeyA = 16;
inline constexpr uint32_t kKeyB = 20;
inline constexpr uint32_t kMarker = 24;  // marker record or 0
inline constexpr uint32_t kSize = 28;

inline constexpr int32_t kKindMarkerRequest = 1;
inline constexpr int32_t kKindArea = 2;
inline constexpr int32_t kDetailNone = 0;
inline constexpr int32_t kDetailArea = 1;
inline constexpr int32_t kDetailAreaAndMarker = 2;
}  // namespace PanelMessage

// AreaTable: 8-byte entries {keyA, keyB}; an entry's index is its row in the flag matrix.
namespace AreaTable {
inline constexpr uint32_t kKeyA = 0;
inline constexpr uint32_t kKeyB = 4;
inline constexpr uint32_t kEntrySize = 8;
inline constexpr int32_t kNoArea = -1;
}  // namespace AreaTable

// AreaFlagTable: a bit matrix of two flags per listed area, with the area the map shows.
namespace AreaFlagTable {
inline constexpr uint32_t kContainer = 0;    // the save BitStream, 0 while reserving
inline constexpr uint32_t kFirstBit = 4;
inline constexpr uint32_t kBitsPerArea = 8;
inline constexpr uint32_t kAreaCount = 12;
inline constexpr uint32_t kCurrentKeyA = 16;
inline constexpr uint32_t kCurrentKeyB = 20;
inline constexpr uint32_t kFilter = 24;      // s32 compared with a marker's s16 +2
inline constexpr uint32_t kSize = 28;

inline constexpr uint32_t kColumns = 2;
inline constexpr int32_t kEntered = 0;       // column: flag 0, set when the area is entered
inline constexpr int32_t kOpened = 1;        // column: flag 1
inline constexpr int32_t kNoBits = 0x7FFFFFFF;
inline constexpr uint32_t kSaveBitStore = 8608;  // of the game progress
}  // namespace AreaFlagTable

// MapSheet: 52-byte records of the sheet table (world x and z on the ground plane).
namespace MapSheet {
inline constexpr uint32_t kKeyA = 0;
inline constexpr uint32_t kKeyB = 4;       // -1 = any
inline constexpr uint32_t kKind = 8;
inline constexpr uint32_t kPackageKey = 12;
inline constexpr uint32_t kPictureId = 16;
inline constexpr uint32_t kXLeft = 20;
inline constexpr uint32_t kZTop = 24;
inline constexpr uint32_t kXRight = 28;
inline constexpr uint32_t kZBottom = 32;
inline constexpr uint32_t kULeft = 36;     // kind 1: kMarkerHalfSize
inline constexpr uint32_t kVTop = 40;
inline constexpr uint32_t kURight = 44;    // kind 1: kCellWidth
inline constexpr uint32_t kVBottom = 48;   // kind 1: kCellDepth
inline constexpr uint32_t kMarkerHalfSize = 36;
inline constexpr uint32_t kCellWidth = 44;
inline constexpr uint32_t kCellDepth = 48;
inline constexpr uint32_t kSize = 52;

inline constexpr int32_t kKindBase = 0;
inline constexpr int32_t kKindCells = 1;
inline constexpr int32_t kKindPicture = 2;
inline constexpr int32_t kAnyKeyB = -1;

// A picture record's image header and its size in texels.
inline constexpr uint32_t kRecordImage = 16;
inline constexpr uint32_t kImageWidth = 16;   // u16
inline constexpr uint32_t kImageHeight = 18;  // u16
}  // namespace MapSheet

// MapMarker: the fields of a game-progress marker record the map reads.
namespace MapMarker {
inline constexpr uint32_t kOwnerValue = 2;  // s16
inline constexpr uint32_t kX = 4;
inline constexpr uint32_t kY = 8;
inline constexpr uint32_t kZ = 12;
inline constexpr uint32_t kFlags = 20;      // byte
inline constexpr uint32_t kType = 24;       // TypedId

inline constexpr uint8_t kVisited = 0x01;
inline constexpr uint32_t kTypeA = 0x4A00000Bu;
inline constexpr uint32_t kTypeB = 0x4A000012u;
inline constexpr uint32_t kKindMap = 1;     // the marker kind the map counts
}  // namespace MapMarker

// MapPage: a ScreenItemA leaf that borrows the shared panel.
namespace MapPage {
inline constexpr uint32_t kOwnerGroup = 788;  // ScreenItemA: the owning group
inline constexpr uint32_t kPanel = 816;
inline constexpr uint32_t kGroupMode = 420;   // s32 of the owning group
inline constexpr int32_t kMode1 = 1;
inline constexpr int32_t kMode3 = 3;
}  // namespace MapPage

// The quads the map hands its draw target beyond the 28-byte screen quad, and the draw target's
// slots and text box.
namespace MapQuads {
inline constexpr uint32_t kRotatedAngle = 28;     // f32
inline constexpr uint32_t kRotatedReserved = 32;  // f32
inline constexpr uint32_t kRotatedSize = 36;
inline constexpr uint32_t kPictureId = 28;        // of a picture quad
inline constexpr uint32_t kPicturePackageKey = 32;
inline constexpr uint32_t kPicturePackage = 36;
inline constexpr uint32_t kPictureSize = 40;

inline constexpr uint32_t kTargetSlotRotated = 42;
inline constexpr uint32_t kTargetSlotSelect = 39;
inline constexpr uint32_t kTargetSlotQuad = 43;
inline constexpr uint32_t kTargetTextBox = 988;  // {x, y, width, height}, s32
}  // namespace MapQuads

// The fields of the active character's scene object the map reads.
namespace MapCharacterScene {
inline constexpr uint32_t kPosition = 200;  // four words x, y, z, w
inline constexpr uint32_t kX = 200;
inline constexpr uint32_t kZ = 208;
inline constexpr uint32_t kHeading = 220;   // f32
}  // namespace MapCharacterScene
