// World-entity classes, second group: the layouts of the placed entities (the ring spawner family,
// the opener, the path rider and the shockwave) and the records their methods read.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/game_object_utils.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/game_world_entities_4.h"
#include "title/symbols/game_world_entities_5.h"
#include "title/symbols/platform.h"

// The 24 bytes the placed entities lay out after their ObjectParamBlock member.
namespace PlacedEntityFields {
inline constexpr uint32_t kProgressFlag = 1164;   // ProgressFlagId, 0x44000000 or 0 = none
inline constexpr uint32_t kNodeWord = 1168;       // copied from the ResourceNode
inline constexpr uint32_t kBaseAngle = 1172;      // f32 radians
inline constexpr uint32_t kAngleRate = 1176;      // f32
inline constexpr uint32_t kDismissLevel = 1180;   // f32, the level the dismiss sends
inline constexpr uint32_t kFadeDistance = 1184;   // f32, fully opaque within it
inline constexpr uint32_t kEnd = 1188;

inline constexpr uint32_t kNoProgressFlag = 0x44000000u;
}  // namespace PlacedEntityFields

// The ResourceNode words the placed entities read (class-specific meanings of the level data).
namespace PlacedNode {
inline constexpr uint32_t kFlags = 36;          // ORed into the object's +952
inline constexpr uint32_t kMemberKind = 52;     // the ring's member kind, the path asset ID
inline constexpr uint32_t kWord56 = 56;
inline constexpr uint32_t kAngleWord = 60;      // f32 base angle input
inline constexpr uint32_t kRateWord = 64;       // f32 angle rate input
inline constexpr uint32_t kMemberCount = 72;    // low 16 bits
inline constexpr uint32_t kProgressFlag = 80;
inline constexpr uint32_t kOptions = 92;        // bit 1: the fade distance is given in +96
inline constexpr uint32_t kFadeDistance = 96;   // f32
inline constexpr uint32_t kOwner = 168;         // object whose slot 45 answers a fade distance
inline constexpr uint32_t kVariantKey = 192;

inline constexpr uint32_t kFadeGiven = 0x2;
inline constexpr uint32_t kSlotOwnerFade = 45;
}  // namespace PlacedNode

// The GameObject words the placed entities use by their meaning here.
namespace PlacedObject2 {
inline constexpr uint32_t kFlags = GameObject::kWord952;
inline constexpr uint32_t kState = GameObject::kBehaviourState;
inline constexpr uint32_t kEvent = GameObject::kEventId;
inline constexpr uint32_t kMode848 = GameObject::kStepMode;
inline constexpr uint32_t kMode850 = GameObject::kStepBudgetA;
inline constexpr uint32_t kCategories = GameObject::kQueryFlags;
inline constexpr uint32_t kParamBlock = 1020;
inline constexpr uint32_t kSpawnedOwnerId = 568;   // serial ID of the object that spawned it

inline constexpr uint32_t kFlagHook37 = 0x20;
inline constexpr uint32_t kFlagKeepAfterDone = 0x40;
inline constexpr uint32_t kFlagEventTaken = 0x80;
inline constexpr uint32_t kFlagVariantDone = 0x400;
inline constexpr uint32_t kFlagNoFade = 0x800;
inline constexpr uint32_t kFlagComplete = 0x1000;
inline constexpr uint32_t kFlagRingActive = 0x2000;
inline constexpr uint32_t kFlagGroup2 = 0x4000;
inline constexpr uint32_t kFlagPlaced = 1u << 18;   // set by the model set-up

inline constexpr uint8_t kModeVanished = 0x40;

// Virtual slots of the placed entities.
inline constexpr uint32_t kSlotHook37 = 37;
inline constexpr uint32_t kSlotSetUpHook = 41;
inline constexpr uint32_t kSlotParamBlock = 83;
inline constexpr uint32_t kSlotEventTaken = 86;
inline constexpr uint32_t kSlotPlaced = 121;
inline constexpr uint32_t kSlotVanishType = 126;
inline constexpr uint32_t kSlotRingLiftA = 128;
inline constexpr uint32_t kSlotRingLiftB = 129;
}  // namespace PlacedObject2

// The model item (the scene object's first attachment) fields the placed entities write.
namespace PlacedModelItem {
inline constexpr uint32_t kVisible = 16;       // byte, bit 0
inline constexpr uint32_t kModelRecord = 28;   // the model record handed to spawns
inline constexpr uint32_t kRed = 76;
inline constexpr uint32_t kGreen = 80;
inline constexpr uint32_t kBlue = 84;
inline constexpr uint32_t kAlpha = 88;
inline constexpr uint32_t kDrawBits = 100;     // byte, bit 1 translucent
inline constexpr uint32_t kRate = 248;         // f32 playback rate

inline constexpr uint8_t kTranslucent = 0x02;
inline constexpr uint32_t kSlotFrameRecord = 24;  // answers a record whose +4 is the frame count
inline constexpr uint32_t kFrameCount = 4;
}  // namespace PlacedModelItem

// The camera the fade measures from: the CameraOwner's current camera and its position.
namespace PlacedCamera {
inline constexpr uint32_t kCurrent = 1208;
inline constexpr uint32_t kPosition = 644;    // Vec4
}  // namespace PlacedCamera

// RingSpawner323208: member slots, child, keys and the done bits.
namespace RingSpawnerLayout {
inline constexpr uint32_t kMembers = 1188;     // four pointers
inline constexpr uint32_t kChild = 1204;
inline constexpr uint32_t kVariantKey = 1208;
inline constexpr uint32_t kMemberKind = 1212;
inline constexpr uint32_t kMemberCount = 1216;  // u16
inline constexpr uint32_t kDoneBits = 1218;     // u16
inline constexpr uint32_t kSize = 1220;

inline constexpr uint32_t kSlots = 4;
inline constexpr uint16_t kChildDone = 0x20;
inline constexpr uint16_t kSavedDoneBits = 0x1F;
inline constexpr uint32_t kSavedFlags = 0x3000;
inline constexpr uint32_t kVariantClose = 0x41000028u;
inline constexpr uint32_t kFirstKind = 0x52100001u;
inline constexpr uint32_t kKindCount = 16;

// The member and child objects the spawner watches and releases.
inline constexpr uint32_t kMemberReleased = 1060;   // byte
inline constexpr uint32_t kChildReleased = 1080;    // byte
inline constexpr uint8_t kChildMarkBit = 0x10;      // in the child's byte +848
inline constexpr uint32_t kMemberFinishedAbove = 3;
inline constexpr uint32_t kChildFinishedFrom = 6;

// The extra record a member creator receives: its target point.
inline constexpr uint32_t kExtraTarget = 16;        // Vec4
}  // namespace RingSpawnerLayout

// Opener324848: the opener's own bytes after the ring spawner layout.
namespace OpenerLayout {
inline constexpr uint32_t kLastFrame = 1220;   // f32
inline constexpr uint32_t kOpening = 1224;     // byte
inline constexpr uint32_t kAsked = 1225;       // byte
inline constexpr uint32_t kSize = 1228;
inline constexpr uint32_t kSlotCharacterRequest = 141;
}  // namespace OpenerLayout

// PathRider323410: its follower, speed, marker and camera flag.
namespace PathRiderLayout {
inline constexpr uint32_t kFollower = 1164;
inline constexpr uint32_t kSpeed = 1168;       // f32
inline constexpr uint32_t kMarker = 1172;      // serial ID of the bound marker
inline constexpr uint32_t kCamera = 1176;      // byte
inline constexpr uint32_t kSize = 1180;

inline constexpr uint32_t kFollowerSize = 60;
inline constexpr uint32_t kFollowerPosition = 8;   // Vec4
inline constexpr uint32_t kFollowerPitch = 24;
inline constexpr uint32_t kFollowerYaw = 28;
inline constexpr uint32_t kFollowerRoll = 36;

inline constexpr uint32_t kRemoveTimer = 936;    // CountdownTimer of the removal delay
inline constexpr uint32_t kSpawnedFlags = 552;     // bit 0x20: placing failed
inline constexpr uint32_t kSpawnedOwner = 568;     // serial ID of the rider
inline constexpr uint32_t kPlaceFailed = 0x20;
inline constexpr uint32_t kFlagHook = 0x2;
inline constexpr uint32_t kFlagCameraOption = 0x4000;
inline constexpr uint32_t kFlagFinished = 0x8000;
inline constexpr uint32_t kFlagRepeatable = 1u << 17;
}  // namespace PathRiderLayout

// Shockwave323A08: the wave's radius, growth and the animation bytes.
namespace ShockwaveLayout {
inline constexpr uint32_t kRadius = 1188;
inline constexpr uint32_t kStep = 1192;
inline constexpr uint32_t kMaxRadius = 1196;
inline constexpr uint32_t kLastFrame = 1200;
inline constexpr uint32_t kPlaying = 1204;     // byte
inline constexpr uint32_t kRunning = 1205;     // byte
inline constexpr uint32_t kSize = 1208;

inline constexpr uint32_t kSlotHitValue = 32;
inline constexpr uint32_t kSlotCharacterHit = 121;
}  // namespace ShockwaveLayout

// The InteractionRecord the title hands to the interaction methods.
namespace PlacedInteraction {
inline constexpr uint32_t kResult = 60;
inline constexpr uint32_t kCategory = 64;
}  // namespace PlacedInteraction

// The animation event all three react to.
inline constexpr uint32_t kPlacedEventTrigger = 0x16000023u;

// The scene object's first attachment item of an object, or 0.
inline uint32_t placed_first_item(uint32_t self) {
  return game_scene_first_attachment(ld32(self + RegisteredObject::kSceneObject));
}

// Reads a placed entity's fade distance from its node (given there, or asked of the node's owner
// through its slot 45), lowers it by ten and applies the fade; calls at site(n) and site(n + 1).
void placed_entity_read_fade(GuestContext& c, GuestSite site, int n, uint32_t self, uint32_t node);
