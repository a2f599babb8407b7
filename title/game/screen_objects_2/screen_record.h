// The screen-object record shared by every front-end and on-screen-display object, the layout
// box it embeds and the tint record that fades what it draws.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"

// ScreenRecord: the 348-byte screen-object record (a TaskNode of 120 bytes, then the screen
// part): two screen lists, two layout boxes, a tint, a fade ramp and an optional own surface.
namespace ScreenRecord {
inline constexpr uint32_t kVtable = 0;
inline constexpr uint32_t kFlags = 60;         // TaskNode flags
inline constexpr uint32_t kState = 88;         // TaskNode state: 3 = contents are drawn
inline constexpr uint32_t kCounter = 112;      // TaskNode counter word
inline constexpr uint32_t kSelfRef = 120;
inline constexpr uint32_t kChildList = 124;    // head {first, last, count}
inline constexpr uint32_t kChildFirst = 124;
inline constexpr uint32_t kChildLast = 128;
inline constexpr uint32_t kChildCount = 132;
inline constexpr uint32_t kChildOwnerRef = 136;  // address of selfRef
inline constexpr uint32_t kSiblingLink = 140;  // node {next, previous, list, owner}
inline constexpr uint32_t kSiblingNext = 140;
inline constexpr uint32_t kSiblingPrev = 144;
inline constexpr uint32_t kSiblingList = 148;
inline constexpr uint32_t kSiblingOwner = 152;
inline constexpr uint32_t kChildDescCount = 156;
inline constexpr uint32_t kChildDescs = 160;
inline constexpr uint32_t kMarginX = 164;
inline constexpr uint32_t kMarginY = 168;
inline constexpr uint32_t kAnchorX = 172;
inline constexpr uint32_t kAnchorY = 176;
inline constexpr uint32_t kScreenFlags = 180;
inline constexpr uint32_t kColour = 184;
inline constexpr uint32_t kDrawTarget = 188;
inline constexpr uint32_t kLayout = 192;       // ScreenBox
inline constexpr uint32_t kFitLayout = 240;    // ScreenBox
inline constexpr uint32_t kOwnSurface = 288;
inline constexpr uint32_t kSurfaceHost = 292;
inline constexpr uint32_t kTint = 296;         // TintRamp
inline constexpr uint32_t kChildTint = 328;
inline constexpr uint32_t kFade = 332;         // Ramp {value, rate, counter}
inline constexpr uint32_t kFadeValue = 332;
inline constexpr uint32_t kFadeRate = 336;
inline constexpr uint32_t kFadeCounter = 340;
inline constexpr uint32_t kFadeSpeed = 344;
inline constexpr uint32_t kSize = 348;
inline constexpr uint32_t kSizeA = 728;        // the ScreenObjectA record

// screenFlags bits.
inline constexpr uint32_t kFadeRises = 0x02;
inline constexpr uint32_t kDrawBackground = 0x04;
inline constexpr uint32_t kOwnSurfaceAttached = 0x10;
inline constexpr uint32_t kDrawFrame = 0x80;
inline constexpr uint32_t kFollowSurfaceRamp = 0x100;
inline constexpr uint32_t kLeftOutOfLayout = 0x800;

inline constexpr int32_t kStateDrawn = 3;
inline constexpr uint32_t kTaskFlagScreen = 0x10;  // TaskNode flags: cleared by an own surface

// Virtual slots the base services call.
inline constexpr uint32_t kSlotDeletingDtor = 0;
inline constexpr uint32_t kSlotDrawContents = 22;
inline constexpr uint32_t kSlotContentSize = 29;
inline constexpr uint32_t kSlotChildNotify = 30;
}  // namespace ScreenRecord

// The intrusive list the screen lists use: a head {first, last, count} followed by its owner
// reference, a node {next, previous, list head} followed by its owner.
namespace ScreenListLink {
inline constexpr uint32_t kFirst = 0;
inline constexpr uint32_t kLast = 4;
inline constexpr uint32_t kCount = 8;
inline constexpr uint32_t kHeadOwnerRef = 12;
inline constexpr uint32_t kNext = 0;
inline constexpr uint32_t kPrev = 4;
inline constexpr uint32_t kList = 8;
inline constexpr uint32_t kNodeOwner = 12;
}  // namespace ScreenListLink

// ScreenBox: the 48-byte layout box in the 1280 x 960 screen space.
namespace ScreenBox {
inline constexpr uint32_t kParent = 0;
inline constexpr uint32_t kMorphTarget = 4;
inline constexpr uint32_t kSurface = 8;
inline constexpr uint32_t kX = 12;
inline constexpr uint32_t kY = 16;
inline constexpr uint32_t kReserved = 20;  // f32, zeroed with the position, not read
inline constexpr uint32_t kWidth = 24;
inline constexpr uint32_t kHeight = 28;
inline constexpr uint32_t kFlags = 32;
inline constexpr uint32_t kMorphRamp = 36;  // Ramp {value, step, count}
inline constexpr uint32_t kMorphValue = 36;
inline constexpr uint32_t kMorphStep = 40;
inline constexpr uint32_t kMorphCount = 44;
inline constexpr uint32_t kSize = 48;

inline constexpr uint32_t kCentreX = 0x01;
inline constexpr uint32_t kCentreY = 0x02;
inline constexpr uint32_t kRelativeToParent = 0x04;
inline constexpr uint32_t kWidthOnSurface = 0x08;
inline constexpr uint32_t kHeightOnSurface = 0x10;

inline constexpr uint32_t kLeadWords = 6;  // parent, morph target, surface, x, y, reserved
inline constexpr float kFullWidth = 1280.0f;
inline constexpr float kFullHeight = 960.0f;
}  // namespace ScreenBox

// ChildDescriptor: 68-byte records from which a container creates its screen children; virtual
// slot 3 creates the child and answers it, or 0.
namespace ChildDescriptor {
inline constexpr uint32_t kSize = 68;
inline constexpr uint32_t kSlotCreate = 3;
}  // namespace ChildDescriptor

// TintRamp: 32 bytes, a Ramp {value, rate, counter}, a parent tint and four channel targets.
namespace TintRamp {
inline constexpr uint32_t kValue = 0;
inline constexpr uint32_t kRate = 4;
inline constexpr uint32_t kCounter = 8;
inline constexpr uint32_t kParent = 12;
inline constexpr uint32_t kTargets = 16;  // four floats, channel 0 first
inline constexpr uint32_t kSize = 32;

inline constexpr int kChannels = 4;
inline constexpr float kChannelScale = 128.0f;  // the scale ModulateColour hands each channel
}  // namespace TintRamp

// ScreenMessage: the base of the small polymorphic records screens pass each other (8 bytes);
// ScreenMessageA and ScreenMessageB add a word (12 bytes).
namespace ScreenMessage {
inline constexpr uint32_t kVtable = 0;
inline constexpr uint32_t kWord4 = 4;
inline constexpr uint32_t kWord8 = 8;
inline constexpr uint32_t kSize = 8;
inline constexpr uint32_t kSizeAB = 12;
}  // namespace ScreenMessage

// SurfaceTarget: the 1208-byte draw target a screen object can own as its render surface.
namespace SurfaceTarget {
inline constexpr uint32_t kItemNode = 4;
inline constexpr uint32_t kViewport = 56;  // {x, y, width, height}, s32 pixels
inline constexpr uint32_t kViewX = 56;
inline constexpr uint32_t kViewY = 60;
inline constexpr uint32_t kViewWidth = 64;
inline constexpr uint32_t kViewHeight = 68;
inline constexpr uint32_t kRamp = 624;
inline constexpr uint32_t kObjectList = 636;
inline constexpr uint32_t kViewParams = 1008;  // ScreenViewParams
inline constexpr uint32_t kSize = 1208;
}  // namespace SurfaceTarget

// ScreenViewParams: the view record of a draw target, the fields the base view set-up writes.
namespace ScreenViewParams {
inline constexpr uint32_t kWords28 = 28;  // four floats +28..+40
inline constexpr uint32_t kWords44 = 44;  // four floats +44..+56
inline constexpr uint32_t kWord52 = 52;
inline constexpr uint32_t kDebugFlags = 100;  // byte
inline constexpr uint32_t kCentreX = 104;
inline constexpr uint32_t kCentreY = 108;
inline constexpr uint32_t kWidth16 = 112;  // u16
inline constexpr uint32_t kMode16 = 114;   // u16
inline constexpr uint32_t kByte116 = 116;
inline constexpr uint32_t kSlotApply = 1;

inline constexpr uint16_t kModeValue = 1152;
inline constexpr uint8_t kByte116Value = 1;
inline constexpr uint8_t kDebugCentre = 0x40;
inline constexpr uint8_t kDebugSize = 0x80;
inline constexpr uint8_t kDebugTarget = 0x02;
inline constexpr uint8_t kDebugEye = 0x01;
}  // namespace ScreenViewParams

// The pixel size a layout box maps onto: its surface's, or the screen's (the renderer object).
namespace ScreenPixelSize {
inline constexpr uint32_t kSurfaceWidth = 32;   // u16 of a draw target
inline constexpr uint32_t kSurfaceHeight = 36;  // u16
inline constexpr uint32_t kScreenWidth = 10;    // u16 of the renderer object
inline constexpr uint32_t kScreenHeight = 12;   // u16
}  // namespace ScreenPixelSize

// The text-console fields of a draw target that a layout box sizes.
namespace LayoutConsole {
inline constexpr uint32_t kRememberedRect = 88;  // {x, y, width, height}
inline constexpr uint32_t kCentreX = 104;        // f32
inline constexpr uint32_t kCentreY = 108;        // f32
inline constexpr uint32_t kSlotSetRect = 40;
}  // namespace LayoutConsole

// ScreenModel: the model block of a ScreenObjectA (offsets from the object's start).
namespace ScreenModel {
inline constexpr uint32_t kItemMode = 348;
inline constexpr uint32_t kLoadState = 352;
inline constexpr uint32_t kScene = 356;
inline constexpr uint32_t kModelMatrix = 360;
inline constexpr uint32_t kModelX = 428;
inline constexpr uint32_t kModelY = 432;
inline constexpr uint32_t kModelDepth = 436;
inline constexpr uint32_t kModelScale = 440;
inline constexpr uint32_t kTexLeft = 616;
inline constexpr uint32_t kTexRight = 620;
inline constexpr uint32_t kTexTop = 624;
inline constexpr uint32_t kTexBottom = 628;
inline constexpr uint32_t kAssetId = 632;
inline constexpr uint32_t kPendingAssetId = 636;
inline constexpr uint32_t kItemKey = 640;
inline constexpr uint32_t kAssetObject = 644;
inline constexpr uint32_t kDrawList = 648;
inline constexpr uint32_t kSubId = 652;
inline constexpr uint32_t kPendingSubId = 656;
inline constexpr uint32_t kSubArg = 660;
inline constexpr uint32_t kWord664 = 664;
inline constexpr uint32_t kTextPackage = 668;
inline constexpr uint32_t kTextPackageId = 672;
inline constexpr uint32_t kSubText = 676;
inline constexpr uint32_t kText = 680;
inline constexpr uint32_t kItemWeight = 684;
inline constexpr uint32_t kItemVariant = 690;  // u16

inline constexpr uint32_t kInitialItemMode = 4;
inline constexpr float kInitialAngle = 0.6981317f;  // 40 degrees in radians
inline constexpr float kInitialModelX = 500.0f;
inline constexpr float kInitialModelY = 850.0f;
inline constexpr float kInitialDepth = 10.0f;
inline constexpr float kInitialScale = 5.0f;
inline constexpr uint32_t kNoId = 0xFFFFFFFFu;
inline constexpr uint32_t kCommonPictures = 0x01000028u;  // the common picture package
inline constexpr uint32_t kTextPackageIdValue = 0x07000001u;
inline constexpr uint32_t kNoTextId = 0x28000000u;
inline constexpr uint32_t kClassPackage = 0x01000000u;
inline constexpr uint32_t kClassPicture = 0x06000000u;

// loadState values.
inline constexpr uint32_t kIdle = 0;
inline constexpr uint32_t kPackageRequested = 1;
inline constexpr uint32_t kItemRequested = 2;
inline constexpr uint32_t kReady = 3;

// TaskNode flags and states used by the binding.
inline constexpr uint32_t kTaskRebinding = 0x800;
inline constexpr uint32_t kTaskRebindPending = 0x2000;

// The scene member and the loaded package.
inline constexpr uint32_t kSceneSize = 388;
inline constexpr uint32_t kSceneWord380 = 380;
inline constexpr uint32_t kSceneWord384 = 384;
inline constexpr uint32_t kSceneWord384Value = 3;
inline constexpr uint32_t kPackageData = 36;     // of an asset object
inline constexpr uint32_t kPackageIdTable = 196;  // of the package data
inline constexpr uint32_t kIdEntrySize = 28;
inline constexpr uint32_t kIdEntryKey = 4;  // u16, masked with 0x7FFF
inline constexpr uint32_t kItemKeyMask = 0x7FFF;
inline constexpr uint32_t kSurfaceItemFlags = 112;
inline constexpr uint32_t kSurfaceItemFlag = 0x4;
inline constexpr uint32_t kSurfaceColour = 120;
inline constexpr uint32_t kSurfaceColourValue = 0x808020C0u;
}  // namespace ScreenModel

// ScreenAssetRecord: the creation record ScreenObject_BindFromRecord reads.
namespace ScreenAssetRecord {
inline constexpr uint32_t kAssetId = 20;
inline constexpr uint32_t kSubId = 24;
inline constexpr uint32_t kX = 28;
inline constexpr uint32_t kY = 32;
inline constexpr uint32_t kSubText = 36;
inline constexpr uint32_t kText = 40;
inline constexpr uint32_t kFlags = 44;  // byte
inline constexpr uint32_t kBoxFlags = 48;
inline constexpr uint32_t kSequence = 52;
inline constexpr uint32_t kMarginX = 56;
inline constexpr uint32_t kMarginY = 60;
inline constexpr uint32_t kWeight = 64;

inline constexpr uint8_t kHasX = 0x01;
inline constexpr uint8_t kHasY = 0x02;
inline constexpr uint8_t kHasBoxFlags = 0x04;
inline constexpr uint8_t kHasMargins = 0x10;
inline constexpr uint8_t kHasWeight = 0x20;
inline constexpr float kDefaultX = 640.0f;
inline constexpr float kDefaultY = 480.0f;
}  // namespace ScreenAssetRecord

// The light block of a ScreenObjectA (its ObjectParamBlock at +444): three directional lights
// and an ambient colour.
namespace ScreenLights {
inline constexpr uint32_t kBlock = 444;  // from the screen object
inline constexpr uint32_t kStride = 16;  // per light
inline constexpr uint32_t kDirection = 4;   // x, y, z, w
inline constexpr uint32_t kColour = 52;     // r, g, b, 0
inline constexpr uint32_t kAmbient = 100;   // three floats and a word
inline constexpr uint32_t kAmbientW = 112;
inline constexpr uint32_t kSceneCopy = 140;
inline constexpr float kAmbientLevel = 0.75f;
}  // namespace ScreenLights

// The scene member fields the model drawing writes.
namespace ScreenScene {
inline constexpr uint32_t kColour = 76;  // four floats: channels 0, 2, 1, 3
inline constexpr uint32_t kColour1 = 80;
inline constexpr uint32_t kColour2 = 84;
inline constexpr uint32_t kColour3 = 88;
inline constexpr uint32_t kLightDirections = 92;
inline constexpr uint32_t kFlags = 100;  // u16
inline constexpr uint32_t kLightBlock = 380;
inline constexpr uint16_t kLightingOn = 0x40;
inline constexpr uint8_t kColourBelowFull = 0x04;
inline constexpr uint8_t kAlphaBelowFull = 0x02;
inline constexpr uint32_t kSlotDraw = 9;
}  // namespace ScreenScene

// A model item as the screen object prepares it for drawing.
namespace ScreenModelItem {
inline constexpr uint32_t kFlags124 = 124;  // byte, bit 0 cleared on attach
inline constexpr uint32_t kColour = 132;
inline constexpr uint32_t kDirtyTarget = 260;
inline constexpr uint32_t kWeight = 984;
inline constexpr uint32_t kParams = 988;  // four words
inline constexpr uint32_t kMode = 1004;
inline constexpr uint32_t kSlotVariant = 66;
inline constexpr uint32_t kSlotFinish = 67;
inline constexpr uint32_t kRecordKind = 36;  // of a package record: 0 = nothing to create
inline constexpr float kRate = 60.0f;
inline constexpr uint32_t kBlinkColour = 0x80787878u;
inline constexpr uint32_t kDimmedByte = 748;  // of a ScreenItemA: bit 0 dims the colours
inline constexpr uint32_t kClassSubArg = 0x03000000u;
inline constexpr uint32_t kLightsFlag = 0x1000;  // screenFlags: set up the lights on attach
inline constexpr uint32_t kBlinkDrawBit = 0x08;  // of the TaskNode counter
inline constexpr uint32_t kBlinkColourBit = 0x10;
}  // namespace ScreenModelItem

// The placement of a model: the view record fields read and the screen-object fields used.
namespace ScreenPlacement {
inline constexpr uint32_t kAspectFlag = 117;  // byte of ScreenViewParams
}  // namespace ScreenPlacement

// FrontQuad: the 28-byte screen quad the quad renderer draws.
namespace FrontQuad {
inline constexpr uint32_t kColour = 0;
inline constexpr uint32_t kX = 4;        // s16
inline constexpr uint32_t kY = 6;        // s16
inline constexpr uint32_t kWidth = 8;    // u16
inline constexpr uint32_t kHeight = 10;  // u16
inline constexpr uint32_t kTexLeft = 12;
inline constexpr uint32_t kTexTop = 16;
inline constexpr uint32_t kTexRight = 20;
inline constexpr uint32_t kTexBottom = 24;
inline constexpr uint32_t kSize = 28;

inline constexpr uint32_t kObjectQuad = 588;  // a picture-showing screen object's quad
inline constexpr uint32_t kSlotSelectTexture = 39;
inline constexpr uint32_t kSlotDraw = 43;
inline constexpr uint32_t kCommonPackage = 0x01000050u;
inline constexpr uint32_t kPlainTexture = 0x0600001Du;
inline constexpr uint32_t kTextureHeader = 16;  // of a texture resource: its header
inline constexpr uint32_t kHeaderWidth = 16;    // u16
inline constexpr uint32_t kHeaderHeight = 18;   // u16
inline constexpr uint32_t kPulseMask = 15;

// Frame flags.
inline constexpr uint32_t kTop = 0x01;
inline constexpr uint32_t kBottom = 0x02;
inline constexpr uint32_t kLeft = 0x04;
inline constexpr uint32_t kRight = 0x08;
inline constexpr uint32_t kStretchSides = 0x10;
}  // namespace FrontQuad

// The element fields and services of a ScreenObjectA's drawing and measuring.
namespace ScreenElement {
inline constexpr uint32_t kTaskFlagsByte = 60;  // bit 0x40: drawing suppressed
inline constexpr uint32_t kHoldCount = 68;
inline constexpr uint8_t kSuppressed = 0x40;
inline constexpr uint32_t kViewAngle = 424;
inline constexpr uint32_t kFontPackage = 668;
inline constexpr uint32_t kFontId = 672;
inline constexpr uint32_t kShadowFlag = 688;
inline constexpr uint32_t kOutlineFlag = 692;
inline constexpr uint32_t kOutlineTint = 696;
inline constexpr uint32_t kDefaultFont = 0x07000001u;
inline constexpr int32_t kScreenMargin = 32;
inline constexpr int32_t kShadowOffset = 2;
inline constexpr uint32_t kShadowColour = 0x80000000u;  // bytes {0, 0, 0, 128}
inline constexpr uint32_t kOutlineThickness = 1;
inline constexpr uint32_t kOutlineEdges = 15;
// Own virtual slots.
inline constexpr uint32_t kSlotDrawModel = 32;
inline constexpr uint32_t kSlotFinishModel = 33;
inline constexpr uint32_t kSlotDrawPicture = 34;
inline constexpr uint32_t kSlotTexts = 35;
inline constexpr uint32_t kSlotDrawText = 36;
inline constexpr uint32_t kSlotFillQuad = 37;
inline constexpr uint32_t kSlotPrepareModel = 38;
// Draw target slots and fields.
inline constexpr uint32_t kTargetSlotPictureState = 38;
inline constexpr uint32_t kTargetSlotPicture = 39;
inline constexpr uint32_t kTargetDebugRecord = 1008;
inline constexpr uint32_t kTargetDebugFlags = 1108;  // byte, 0x20 traces drawing
inline constexpr uint8_t kTraceDrawing = 0x20;
inline constexpr uint32_t kTargetDrawState = 1125;   // byte
// CameraOwner: the font and the text-layout service.
inline constexpr uint32_t kOwnerFont = 168;
inline constexpr uint32_t kOwnerSlotLayoutB = 59;
inline constexpr uint32_t kOwnerSlotLayoutA = 60;
// The renderer's rectangle as CopyVector56 gives it.
inline constexpr uint32_t kScreenRectWidth = 8;
inline constexpr uint32_t kScreenRectHeight = 12;
// The scene member.
inline constexpr uint32_t kSceneState = 316;
inline constexpr uint32_t kSceneMatrix = 136;
inline constexpr uint32_t kSceneByte124 = 124;
inline constexpr uint32_t kSceneByte126 = 126;
}  // namespace ScreenElement

// The 332-byte record the text-layout service fills.
namespace TextLayoutRecord {
inline constexpr uint32_t kLineCount = 0;  // s8
inline constexpr uint32_t kHeight = 10;    // s16, height - 1
inline constexpr uint32_t kLineWidth = 18; // u16 of the first line
inline constexpr uint32_t kLineStart = 20; // u16 of the first line
inline constexpr uint32_t kLineStride = 16;
inline constexpr uint32_t kSize = 332;
}  // namespace TextLayoutRecord

// MenuBlock: the fields a MenuScreen adds to the screen-object record (436 bytes).
namespace MenuBlock {
inline constexpr uint32_t kItems = 348;  // head {first, last, count}
inline constexpr uint32_t kItemsLast = 352;
inline constexpr uint32_t kItemsCount = 356;
inline constexpr uint32_t kWord360 = 360;
inline constexpr uint32_t kMenuState = 364;
inline constexpr uint32_t kSubScreen = 368;
inline constexpr uint32_t kItemDescs = 372;
inline constexpr uint32_t kItemDescCount = 376;
inline constexpr uint32_t kMarginX = 380;
inline constexpr uint32_t kMarginY = 384;
inline constexpr uint32_t kAnchorX = 388;
inline constexpr uint32_t kAnchorY = 392;
inline constexpr uint32_t kDecorDescs = 396;  // two words
inline constexpr uint32_t kDecor = 404;       // two words
inline constexpr uint32_t kMenuFlags = 416;
inline constexpr uint32_t kMenuResult = 420;
inline constexpr uint32_t kSelectedId = 424;
inline constexpr uint32_t kCancelId = 428;
inline constexpr uint32_t kSize = 436;

inline constexpr uint32_t kObjectId = 72;  // of any task node
inline constexpr uint32_t kActive = 0x01;
inline constexpr uint32_t kFinished = 0x02;
inline constexpr uint32_t kCancelChooses = 0x08;
inline constexpr int32_t kRunning = 1;
inline constexpr int32_t kWaiting = 2;
inline constexpr uint32_t kItemDescSize = 72;
inline constexpr uint32_t kItemDescSlotCreate = 4;
inline constexpr uint32_t kSlotAddItem = 38;
inline constexpr uint32_t kSlotChoose = 41;
inline constexpr uint32_t kSlotClose = 4;
inline constexpr uint32_t kSlotForward = 39;
inline constexpr uint32_t kLinkFlags = 8;
inline constexpr uint32_t kSubScreenLinkFlags = 20;
inline constexpr uint32_t kOwnerDrawTarget = 1360;  // of the CameraOwner
}  // namespace MenuBlock

// MenuItemBlock: the fields a MenuItem adds to the element record (752 bytes).
namespace MenuItemBlock {
inline constexpr uint32_t kNode = 728;  // {next, previous, list, owner}
inline constexpr uint32_t kSize = 752;
}  // namespace MenuItemBlock

// The parent of a screen object as its sibling list names it (list head -> owner reference ->
// owner word), or 0 when it is in no list or the list has no owner.
inline uint32_t screen_parent_of(uint32_t object) {
  uint32_t list = ld32(object + ScreenRecord::kSiblingList);
  if (list == 0) return 0;
  uint32_t owner_ref = ld32(list + ScreenListLink::kHeadOwnerRef);
  return owner_ref != 0 ? ld32(owner_ref) : 0;
}
