// GameState: the task node that stands for the game in progress, with its transition task, its
// in-game screen, the pause state and the frame-step mode.
#pragma once

#include <cstdint>

namespace GameState {
inline constexpr uint32_t kTransition = 120;    // TransitionTask
inline constexpr uint32_t kKeysEnabled = 124;   // in-game keys checked while non-zero
inline constexpr uint32_t kSharedScreen = 128;
inline constexpr uint32_t kInGameScreen = 132;  // 700-byte screen object, a child task
inline constexpr uint32_t kFlags = 136;
inline constexpr uint32_t kWord140 = 140;
inline constexpr uint32_t kWord144 = 144;
inline constexpr uint32_t kStepFlags = 148;
inline constexpr uint32_t kStepRate = 152;      // frames per step, 0 = frozen until a press
inline constexpr uint32_t kStepCounter = 156;
inline constexpr uint32_t kSize = 160;

inline constexpr uint32_t kFlagPaused = 0x1;
inline constexpr uint32_t kFlagScreenRunning = 0x2;
inline constexpr uint32_t kFlagKeysSuspended = 0x4;
inline constexpr uint32_t kFlag8 = 0x8;
inline constexpr uint32_t kStepMode = 0x1;
inline constexpr uint32_t kStepDue = 0x2;

inline constexpr uint32_t kTransitionSize = 176;
inline constexpr uint32_t kInGameScreenSize = 700;
inline constexpr uint32_t kSlotScreenDelete = 28;
inline constexpr uint32_t kSlotPause = 31;      // of a registered object in the pause list
inline constexpr uint32_t kSlotClose = 4;
inline constexpr uint32_t kScreenPausedFlag = 0x20;  // TaskNode flag of the in-game screen
}  // namespace GameState

// The words of the pad manager the frame step reads.
namespace PadWords {
inline constexpr uint32_t kHeldPort0 = 4;      // held buttons of port p at kHeldPort0 + 4 p
inline constexpr uint32_t kHeldPort2 = 12;
inline constexpr uint32_t kPressedPort2 = 76;
inline constexpr uint32_t kStepKey = 0x4;
inline constexpr uint32_t kRateUp = 1u << 20;
inline constexpr uint32_t kRateDown = 0x400000;
inline constexpr uint32_t kRateKeys = 0x500000;
inline constexpr uint32_t kPauseButton = 1u << 18;
inline constexpr uint32_t kSwitchButton = 1u << 19;
inline constexpr uint32_t kShowButton = 0x800000;
}  // namespace PadWords

// A node of the asset manager's pause list.
namespace PauseListNode {
inline constexpr uint32_t kNext = 0;
inline constexpr uint32_t kObject = 12;
}  // namespace PauseListNode

// The objects whose +624 is a Ramp (the fade of the camera owner's +1360 object, the overlay).
namespace FadeHolder {
inline constexpr uint32_t kRamp = 624;
inline constexpr uint32_t kCameraFadeObject = 1360;  // in the camera owner
inline constexpr uint32_t kFadeRate = 0x3D4CCCCDu;   // 0.05f
}  // namespace FadeHolder

// The idle countdown's flag word.
namespace IdleCountdown {
inline constexpr uint32_t kArmed = 0x1;
inline constexpr uint32_t kExpirySound = 5;
}  // namespace IdleCountdown

// TransitionTask (176 bytes): the task node that moves the game from one place to another.
namespace TransitionTask {
inline constexpr uint32_t kRamp = 120;          // fade Ramp, or 0
inline constexpr uint32_t kSoundBank = 124;     // -1 = none
inline constexpr uint32_t kPauseWithScreen = 128;
inline constexpr uint32_t kResetWorld = 132;
inline constexpr uint32_t kDestination = 136;
inline constexpr uint32_t kRecord = 140;        // progress record to load
inline constexpr uint32_t kHold = 144;
inline constexpr uint32_t kRepeat = 148;
inline constexpr uint32_t kWord152 = 152;
inline constexpr uint32_t kState = 156;         // 0..6, 1 = idle
inline constexpr uint32_t kElapsed = 160;       // f32 seconds
inline constexpr uint32_t kWord164 = 164;
inline constexpr uint32_t kReturnTarget = 168;
inline constexpr uint32_t kMinimumTime = 172;   // f32 seconds
inline constexpr uint32_t kSize = 176;

inline constexpr uint32_t kStateStart = 0;
inline constexpr uint32_t kStateIdle = 1;
inline constexpr uint32_t kStateFadingOut = 2;
inline constexpr uint32_t kStateSwitch = 3;
inline constexpr uint32_t kStateClosing = 4;
inline constexpr uint32_t kStateReturnStarting = 5;
inline constexpr uint32_t kStateDestinationStarting = 6;
inline constexpr uint32_t kNoBank = 0xFFFFFFFFu;
}  // namespace TransitionTask

// The constants of the transition's fades and requests.
namespace TransitionTimes {
inline constexpr float kLoadReturnSeconds = 4.0f;
inline constexpr float kFadeRate = 0.05f;
inline constexpr uint32_t kFadeRateBits = 0x3D4CCCCDu;  // 0.05f, pushed as an immediate
inline constexpr uint32_t kFadeSound = 5;
inline constexpr uint32_t kEndSound = 2;
}  // namespace TransitionTimes

// The keys of GameState_TravelToSmallObject.
namespace TravelKeys {
inline constexpr uint32_t kClassMask = 0x7F000000u;
inline constexpr uint32_t kClassMaskFull = 0xFF000000u;
inline constexpr uint32_t kPackageClass = 0x01000000u;
inline constexpr uint32_t kKeyedLimit = 0xFFFFFFFDu;   // key2 - 1 at most this: neither 0 nor -1
inline constexpr uint32_t kOpenValue = 0x4A000011u;
inline constexpr uint32_t kSlotMoveTo = 143;          // of the active character
}  // namespace TravelKeys

// The start node's placement as the travel reads it.
namespace StartNodePlacement {
inline constexpr uint32_t kPosition = 4;    // three f32
inline constexpr uint32_t kRotation = 132;  // three f32
}  // namespace StartNodePlacement

// The interim screen's drawing.
namespace InterimDraw {
inline constexpr uint32_t kPackage = 0x01000028u;
inline constexpr uint32_t kPrintEntry = 0x07000001u;
inline constexpr uint32_t kTextColour = 0x80006000u;
inline constexpr uint32_t kPrintMode = 4;
inline constexpr int32_t kMargin = 32;
inline constexpr uint32_t kLoadingEntry = 0x0600001Du;
inline constexpr uint32_t kSlotBindSprite = 39;
inline constexpr uint32_t kDimColour = 0x80000000u;
inline constexpr uint32_t kDisplayWidth = 10;   // u16 of the renderer object
inline constexpr uint32_t kDisplayHeight = 12;  // u16 of the renderer object
inline constexpr uint32_t kSprites = 30;
inline constexpr uint32_t kStreakColour = 0x00004000u;
inline constexpr uint32_t kSlowText = 0x28000851u;
}  // namespace InterimDraw

// ScreenQuad (28 bytes): the quad a drawing object's slot 43 adds.
namespace InterimQuad {
inline constexpr uint32_t kColour = 0;
inline constexpr uint32_t kLeft = 4;     // s16
inline constexpr uint32_t kTop = 6;      // s16
inline constexpr uint32_t kWidth = 8;    // u16
inline constexpr uint32_t kHeight = 10;  // u16
inline constexpr uint32_t kU0 = 12;
inline constexpr uint32_t kV0 = 16;
inline constexpr uint32_t kU1 = 20;
inline constexpr uint32_t kV1 = 24;
inline constexpr uint32_t kSize = 28;
}  // namespace InterimQuad

// InterimScreen (300 bytes): a SmallObject with its own state word.
namespace InterimScreenFields {
inline constexpr uint32_t kState = 296;
inline constexpr uint32_t kSize = 300;
inline constexpr uint32_t kShown = 1;
inline constexpr uint32_t kSlow = 2;
inline constexpr uint32_t kSlowMinimumTime = 0x40000000u;  // 2.0f
}  // namespace InterimScreenFields
