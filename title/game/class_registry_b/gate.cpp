// The character-swap gate (LinkFlagObjectB): set-up from the placement, the mode-0 set-up with
// its rider, the refresh that opens the gate when the progress changes, the end of a switch, the
// small per-mode steps and the seating of the kind-6 rider.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/class_registry_b/flag_objects.h"
#include "title/game/class_registry_b/timed_mover.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"

// The gate's modes: variants, texts and opening rules.
namespace GateMode {
inline constexpr uint32_t kClosed0 = 0x04000126u;
inline constexpr uint32_t kOpen0 = 0x04000111u;
inline constexpr uint32_t kRider = 0x04000112u;
inline constexpr uint32_t kOwnType = 0x01000000u;
inline constexpr uint32_t kPadType = 0x01000161u;
inline constexpr uint32_t kClosedText0 = 0x2800013Au;
inline constexpr uint32_t kNoText = 0x28000000u;
inline constexpr uint32_t kNoRecord80 = 0x05000000u;
inline constexpr uint32_t kRiderModel = 0x02000106u;
inline constexpr uint32_t kFollowCamera = 0x11;
// The update sets bit 21 in the camera's flag word and LinkFlagObjectB_EndRide clears it, so both
// ends of a ride have to use the same bit.
inline constexpr uint32_t kRideCameraBit = 1u << 21;
inline constexpr uint32_t kCameraHeld = 0x4u;
}  // namespace GateMode

// The gate's placement record.
namespace GatePlacement {
inline constexpr uint32_t kFlags = 36;
inline constexpr uint32_t kZoneRadius = 52;   // f32
inline constexpr uint32_t kMode = 56;
inline constexpr uint32_t kText = 60;
inline constexpr uint32_t kSecondText = 64;
inline constexpr uint32_t kTimeFactor = 68;   // f32
inline constexpr uint32_t kRecordType = 76;
inline constexpr uint32_t kRecord80 = 80;
// The type record's creator block (+36) and its rider type word (+4).
inline constexpr uint32_t kTypeCreatorBlock = 36;
inline constexpr uint32_t kCreatorRiderType = 4;
}  // namespace GatePlacement

// The character fields the gate writes.
namespace GateCharacter {
inline constexpr uint32_t kKind = 1352;
inline constexpr uint32_t kFlags4968 = 4968;
inline constexpr uint32_t kYaw4992 = 4992;
inline constexpr uint32_t kGateHeight = 5008;     // f32
inline constexpr uint32_t kRiderKind = 6;
inline constexpr uint32_t kModelFlags = 8;        // byte of the motion record
inline constexpr uint32_t kMotionRecord = 328;    // of the character's scene object
inline constexpr uint32_t kModelByte476 = 476;
inline constexpr uint32_t kInZone = 0x40;
inline constexpr uint32_t kSlotModelPosition = 20;
inline constexpr uint32_t kSlotModelVelocity = 15;
inline constexpr uint32_t kSlotControl = 126;
}  // namespace GateCharacter

// GameProgressRecord fields the gates write.
namespace GateProgress {
// The word is shared by the timeout and both timers. Each writer changes its own bit with an or or
// a mask, because a plain store would lose the others.
inline constexpr uint32_t kDerivedBits = 40;
inline constexpr uint32_t kTimeLimit = 44;        // f32
// Each timer is a pair of floats: a start puts the same time in both words, and
// LinkFlagObjectB_PollTimerButton reads the first word of timer A as the time left.
inline constexpr uint32_t kTimerA = 48;           // f32, f32
inline constexpr uint32_t kTimerB = 56;           // f32, f32
inline constexpr uint32_t kBitTimeout = 0x800;
inline constexpr uint32_t kBitTimerA = 0x1000;
inline constexpr uint32_t kBitTimerB = 0x2000;
inline constexpr uint32_t kPadWords = 68;         // the pad block's held words, one per pad
inline constexpr uint32_t kCameraOwnerCamera = 1208;
inline constexpr uint32_t kCameraFlags = 904;
inline constexpr uint32_t kCameraType = 988;
}  // namespace GateProgress

namespace {

// One row for each gate mode: the model variants for closed and open, the type they are attached
// with, the matching texts, the progress flag to test and the count that opens the gate.
struct GateModeRow {
  uint32_t closed, open, type, closed_text, open_text, flag, count;
};
// The index is the gate's mode. Row 1 is blank because mode 1 polls a button and has no closed or
// open variant. The frame step repeats the thresholds 8, 40 and 24 and the two flag ids as
// literals, so a change here has to be made there too.
constexpr GateModeRow kGateModes[4] = {
    {GateMode::kClosed0, GateMode::kOpen0, GateMode::kOwnType, GateMode::kClosedText0, GateMode::kNoText, 0, 8},
    {0, 0, 0, 0, 0, 0, 0},
    {0x0400020Au, 0x04000209u, GateMode::kPadType, 0x2800042Bu, 0x2800010Eu, 0x440000DBu, 40},
    {0x04000208u, 0x04000207u, GateMode::kPadType, 0x2800042Cu, 0x28000110u, 0x440000D9u, 24},
};
// These floats are kept as raw bits so that st32 can store them, or a guest call can take them,
// without a conversion.
constexpr uint32_t kGateTimeLimitBits = 0x44610000u;  // 900.0
constexpr uint32_t kRiderOffsetSetUpBits = 0xC0900000u;  // -4.5
constexpr uint32_t kRiderOffsetSeatBits = 0xC0400000u;   // -3.0
constexpr uint32_t kGateTwoBits = 0x40000000u;
constexpr uint32_t kGateOneBits = 0x3F800000u;
constexpr uint32_t kGateZoneDefaultBits = 0x3FC00000u;  // 1.5

// The count is a byte returned in AL, so the upper bits of EAX are masked off before it is
// compared or stored.
uint32_t gate_count(GuestContext& c, GuestSite site, uint32_t n) {
  c.icall_this(site(n), guest_addr::GameProgress_GetByte86, guest_data::GameProgressRecord);
  return c.g_eax & 0xFF;
}

// The result goes to GateCountFlag, a global word and not a field of the gate. Run this for the
// gate's own flag before gate_opens, which for modes 2 and 3 reads whatever value was left there.
void gate_test_flag(GuestContext& c, GuestSite site, uint32_t n, uint32_t flag) {
  c.icall_this(site(n), guest_addr::TestProgressFlag, guest_data::ProgressFlags, flag, guest_data::GateCountFlag);
}

// In mode 0 flag 1 or 8 stands in for the count, but flag 4 overrules everything: count 3 with
// flags 8 opens, count 12 with flags 4 stays closed. In modes 2 and 3 flag 8 replaces the count
// alone, and the progress flag must still be set. Any other mode, including 0xFFFFFFFF, gives
// false, so a true result also means that the mode is a valid index into kGateModes.
bool gate_opens(uint32_t mode, uint32_t count, uint32_t flags) {
  if (mode == 0) return (count >= 8 || (flags & 9) != 0) && (flags & 4) == 0;
  if (mode == 2 || mode == 3) return (count >= kGateModes[mode].count || (flags & 8) != 0) && ld32(guest_data::GateCountFlag) != 0;
  return false;
}

uint32_t gate_camera() { return ld32(ld32(guest_data::CameraOwnerPtr) + GateProgress::kCameraOwnerCamera); }

uint32_t gate_character_model(uint32_t character) {
  return ld32(ld32(character + RegisteredObject::kSceneObject) + GateCharacter::kMotionRecord);
}

// The length and the current clock are stored together, since the update's countdown tick works
// from both. A new length with an old clock would count time that passed before the start.
void gate_start_timer(uint32_t self, uint32_t bits) {
  st32(self + LinkFlagObjectB::kTimer, bits);
  st32(self + LinkFlagObjectB::kStartTime, ld32(guest_data::GameClock));
}

// Seats the kind-6 rider on the gate at the offset y: the rotation, the position, the model, the
// control slot and the follow camera.
void gate_seat_rider(GuestContext& c, GuestSite site, uint32_t self, uint32_t offset_bits) {
  uint32_t character = ld32(guest_data::ActiveCharacter);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t model = gate_character_model(character);
  // The frame step seats the rider while this byte is 0, so setting it first makes the seating
  // happen once.
  st8(self + LinkFlagObjectB::kNotSeated, 1);
  // Bits 0 and 1 of the motion record's flag byte stay set while the gate holds the character; the
  // end of the switch or the release in the update clears both.
  st8(model + GateCharacter::kModelFlags, ld8(model + GateCharacter::kModelFlags) | 3);
  c.icall_this(site(1), guest_addr::CharacterD_SetPartRotations, character, scene + MoverScene::kRotation, 1u);
  // The offset has to be stored before the loop below, which adds the whole offset vector to the
  // gate's position. A negative y also makes the update raise the rider from here.
  st32(self + LinkFlagObjectB::kRiderOffsetY, offset_bits);
  uint32_t char_scene = ld32(character + RegisteredObject::kSceneObject);
  {
    GuestLocal pos(c, Vec4::kSize, 4);
    GuestLocal zero(c, Vec4::kSize, 4);
    for (uint32_t i = 0; i < 4; ++i)
      stf32(pos + 4 * i, ldf32(scene + MoverScene::kPosition + 4 * i) + ldf32(self + LinkFlagObjectB::kRiderOffset + 4 * i));
    // The position goes both to the scene object and, through the model's slot, to the motion
    // record, so that the two agree. A change to one alone would leave them apart.
    GuestVec4{char_scene + MoverScene::kPosition}.copy_from(GuestVec4{pos.addr()});
    // The stored transform was built from the old position, so it is marked as no longer valid.
    st8(char_scene + MoverScene::kTransformValid, 0);
    c.vcall(site(2), model, GateCharacter::kSlotModelPosition, pos.addr());
    guest_fill32(zero.addr(), 0, 4);
    c.vcall(site(3), model, GateCharacter::kSlotModelVelocity, zero.addr());
  }
  c.vcall(site(4), character, GateCharacter::kSlotControl, 1u);
  c.icall_cdecl(site(5), guest_addr::CameraCreateByType, GateMode::kFollowCamera, 1u, scene, 0u, 0u);
  // The camera is read again after CameraCreateByType, so that the held flag goes to the camera
  // now in use and not to one fetched earlier.
  uint32_t camera = gate_camera();
  st32(camera + GateProgress::kCameraFlags, ld32(camera + GateProgress::kCameraFlags) | GateMode::kCameraHeld);
  c.vcall(site(6), camera, 16);
}

void gate_attach(GuestContext& c, GuestSite site, uint32_t n, uint32_t self, uint32_t type, uint32_t variant) {
  c.icall_this(site(n), guest_addr::LinkFlagObjectB_AttachModelVariant, self, type, variant);
}

// The open text of mode 0: the placement's text when the gate is a rider gate, else none.
uint32_t gate_open_text0(uint32_t self) {
  // The resource node can be null, and a text word of 0 counts as no text. Both cases end in
  // kNoText, as does a gate whose flag 1 is clear.
  uint32_t record = ld32(self + RegisteredObject::kResourceNode);
  uint32_t text = record != 0 ? ld32(record + GatePlacement::kText) : 0;
  return (ld32(self + LinkFlagObjectB::kFlags) & 1) && text != 0 ? text : GateMode::kNoText;
}

}  // namespace

GUEST_FUNCTION(0x973B0, LinkFlagObjectB_PlaceRider) {
  uint32_t self = c.g_ecx;
  uint32_t character = ld32(guest_data::ActiveCharacter);
  // For other kinds nothing is changed, and kNotSeated keeps its value too, so the frame step may
  // call again on a later frame.
  if (ld32(character + GateCharacter::kKind) == GateCharacter::kRiderKind) gate_seat_rider(c, site, self, kRiderOffsetSeatBits);
  c.ret(0);
}

GUEST_FUNCTION(0x98360, LinkFlagObjectB_SetUpMode0) {
  uint32_t self = c.g_ecx;
  st8(self + LinkFlagObjectB::kNotSeated, 1);
  st32(self + LinkFlagObjectB::kItemSwitched, 0);
  // The default stays in place when the node, its type record or the creator block is missing;
  // each pointer is tested before the next one is read.
  uint32_t rider_type = GateMode::kOwnType;
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) {
    c.icall_this(site(1), guest_addr::ResourceNode_FindTypeRecord, node);
    uint32_t record = c.g_eax;
    if (record != 0 && ld32(record + GatePlacement::kTypeCreatorBlock) != 0)
      rider_type = ld32(ld32(record + GatePlacement::kTypeCreatorBlock) + GatePlacement::kCreatorRiderType);
  }
  uint32_t flags = ld32(self + LinkFlagObjectB::kFlags);
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (ld32(character + GateCharacter::kKind) == GateCharacter::kRiderKind) {
    uint32_t model = gate_character_model(character);
    // A rider at a gate without flag 1 gets the rider variant. The latch blocks the button, and
    // kNotSeated 0 with RiderActive 0 lets the frame step seat the rider, after which the update
    // raises it.
    if ((flags & 1) == 0) {
      gate_attach(c, site, 2, self, GateMode::kOwnType, GateMode::kRider);
      st8(self + LinkFlagObjectB::kButtonLatch, 1);
      st8(self + LinkFlagObjectB::kNotSeated, 0);
      st8(guest_data::RiderActive, 0);
    } else if ((flags & 2) == 0 && (flags & 0x8000) == 0) {
      // This case needs flag 1 set and both 2 and 0x8000 clear. With 1 and 0x8000 set but 2 clear,
      // none of the rider cases applies and no model is attached here.
      st8(self + LinkFlagObjectB::kFlag, 1);
      c.icall_this(site(3), guest_addr::GameObject_AttachModelResource, self, GateMode::kRiderModel, rider_type, 0u, 0u, 1u);
      // RiderActive set at this point means that the character arrives riding, so it is held at
      // once and given a one-second countdown, which the update ticks before it releases the
      // rider.
      if (ld8(guest_data::RiderActive)) {
        uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
        st8(model + GateCharacter::kModelFlags, ld8(model + GateCharacter::kModelFlags) | 3);
        gate_start_timer(self, kGateOneBits);
        st32(character + GateCharacter::kFlags4968, ld32(character + GateCharacter::kFlags4968) | GateCharacter::kInZone);
        stf32(character + GateCharacter::kGateHeight,
              ldf32(scene + MoverScene::kPosition + Vec4::kY) + ldf32(guest_data::Float_2F1A40));
        st32(character + GateCharacter::kYaw4992, ld32(scene + MoverScene::kYaw));
      }
    } else if (flags & 2) {
      // Flags 1 and 2 are both set here. The rider starts 4.5 below the gate, deeper than the 3.0
      // used by LinkFlagObjectB_PlaceRider, unless bit 0 of the character's flag word is already
      // set.
      st8(model + GateCharacter::kModelFlags, ld8(model + GateCharacter::kModelFlags) | 3);
      if ((ld32(character + GateCharacter::kFlags4968) & 1) == 0) {
        gate_seat_rider(c, site, self, kRiderOffsetSetUpBits);
        // The timer is started after the seating, and the update ticks it before it moves the
        // rider.
        gate_start_timer(self, kGateTwoBits);
      }
    }
  } else if ((flags & 1) == 0) {
    // A character of another kind is not riding, so the global is cleared before the gate picks
    // its open or closed variant.
    st8(guest_data::RiderActive, 0);
    uint32_t count = gate_count(c, site, 4);
    if (gate_opens(0, count, flags)) {
      gate_attach(c, site, 5, self, GateMode::kOwnType, GateMode::kOpen0);
    } else {
      gate_attach(c, site, 5, self, GateMode::kOwnType, GateMode::kClosed0);
      st32(self + LinkFlagObjectB::kText, GateMode::kClosedText0);
    }
  }
  c.ret(0);
}

GUEST_FUNCTION(0x99000, LinkFlagObjectB_SetUp) {
  uint32_t self = c.g_ecx;
  // The count at set-up is the baseline for LinkFlagObjectB_RefreshGate, which reacts to a count
  // that differs from it.
  st32(self + LinkFlagObjectB::kSeenCount, gate_count(c, site, 1));
  // All ones means no mode. If the scene object or the record is missing this value stays, the
  // set-up branches below are skipped, and the frame step treats it as a mode above 3.
  st32(self + LinkFlagObjectB::kMode, 0xFFFFFFFFu);
  // All ones also marks that no linked object has been created; the frame step creates one when it
  // finds this value and then stores the real id.
  st32(self + LinkFlagObjectB::kLinkedId, 0xFFFFFFFFu);
  for (uint32_t b : {LinkFlagObjectB::kFlag, LinkFlagObjectB::kReady, LinkFlagObjectB::kButtonLatch,
                     LinkFlagObjectB::kResourcesAsked, LinkFlagObjectB::kByte1120})
    st8(self + b, 0);
  for (uint32_t w : {LinkFlagObjectB::kZoneRadius, LinkFlagObjectB::kTimeFactor, LinkFlagObjectB::kItemSwitched,
                     LinkFlagObjectB::kFlags, LinkFlagObjectB::kSwitchBits, LinkFlagObjectB::kModel})
    st32(self + w, 0);
  st32(self + LinkFlagObjectB::kText, GateMode::kNoText);
  st32(self + LinkFlagObjectB::kSecondText, GateMode::kNoText);
  // 1 means that the question may be asked. The frame step sets it to 0 on asking and back to 1
  // when the gate is no longer on offer.
  st8(self + LinkFlagObjectB::kMessageLatch, 1);
  st8(self + LinkFlagObjectB::kNotSeated, 1);
  st32(self + LinkFlagObjectB::kRecordType, GateMode::kOwnType);
  st32(self + LinkFlagObjectB::kRecord80, GateMode::kNoRecord80);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t record = ld32(self + RegisteredObject::kResourceNode);
  if (scene != 0 && record != 0) {
    float zero = ldf32(guest_data::FloatZero);
    st32(self + LinkFlagObjectB::kFlags, ld32(record + GatePlacement::kFlags));
    // A zero in the record leaves the default, here and for the texts and the time factor. A
    // radius left at 0 gives an empty zone, because a squared distance cannot be below 0.
    if (ldf32(record + GatePlacement::kZoneRadius) != zero) st32(self + LinkFlagObjectB::kZoneRadius, ld32(record + GatePlacement::kZoneRadius));
    st32(self + LinkFlagObjectB::kMode, ld32(record + GatePlacement::kMode));
    if (ld32(record + GatePlacement::kText) != 0) st32(self + LinkFlagObjectB::kText, ld32(record + GatePlacement::kText));
    if (ld32(record + GatePlacement::kSecondText) != 0) st32(self + LinkFlagObjectB::kSecondText, ld32(record + GatePlacement::kSecondText));
    if (ldf32(record + GatePlacement::kTimeFactor) != zero) st32(self + LinkFlagObjectB::kTimeFactor, ld32(record + GatePlacement::kTimeFactor));
    // The record type has no such test: it is copied as it stands, even when it is 0.
    st32(self + LinkFlagObjectB::kRecordType, ld32(record + GatePlacement::kRecordType));
    uint32_t r80 = ld32(record + GatePlacement::kRecord80);
    st32(self + LinkFlagObjectB::kRecord80, r80 == GateMode::kNoRecord80 ? 0u : r80);
  }
  // The offset is cleared before LinkFlagObjectB_SetUpMode0 runs, because that step may seat the
  // rider and store -4.5 in it. Clearing it later would undo the seating.
  guest_fill32(self + LinkFlagObjectB::kRiderOffset, 0, 4);
  c.icall_this(site(2), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 3u);
  uint32_t mode = ld32(self + LinkFlagObjectB::kMode);
  uint32_t flags = ld32(self + LinkFlagObjectB::kFlags);
  if (mode == 0) {
    c.icall_this(site(3), guest_addr::LinkFlagObjectB_SetUpMode0, self);
    if ((flags & 1) == 0) {
      // For a mode-0 gate without flag 1 the placement's radius and texts give way to 1.5 and no
      // text. This has to follow the set-up call, which may write a text of its own.
      st32(self + LinkFlagObjectB::kZoneRadius, kGateZoneDefaultBits);
      st32(self + LinkFlagObjectB::kText, GateMode::kNoText);
      st32(self + LinkFlagObjectB::kSecondText, GateMode::kNoText);
    }
  } else if (mode == 2 || mode == 3) {
    const GateModeRow& row = kGateModes[mode];
    // The flag is tested first because gate_opens reads the result from GateCountFlag. A mode-2
    // gate with count 40 and the flag set gets its open variant; with count 39 and flag 8 clear it
    // gets the closed one.
    gate_test_flag(c, site, 4, row.flag);
    bool open = gate_opens(mode, ld32(self + LinkFlagObjectB::kSeenCount), flags);
    gate_attach(c, site, 5, self, row.type, open ? row.open : row.closed);
    st32(self + LinkFlagObjectB::kText, open ? row.open_text : row.closed_text);
  }
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x98150, LinkFlagObjectB_RefreshGate) {
  uint32_t self = c.g_ecx;
  uint32_t mode = ld32(self + LinkFlagObjectB::kMode);
  if (mode == 2 || mode == 3) gate_test_flag(c, site, 1, kGateModes[mode].flag);
  uint32_t count = gate_count(c, site, 2);
  // The work below is skipped until the count or the tested flag differs from the last one seen,
  // so a steady state costs two queries a frame and attaches no model.
  if (count != ld32(self + LinkFlagObjectB::kSeenCount) || ld32(guest_data::GateCountFlag) != ld32(guest_data::GateCountFlagPrev)) {
    uint32_t flags = ld32(self + LinkFlagObjectB::kFlags);
    if (gate_opens(mode, count, flags)) {
      // Indexing is in range here because gate_opens gives true for modes 0, 2 and 3 alone.
      const GateModeRow& row = kGateModes[mode];
      // The search for the closed variant shows whether the gate still has to change. If it is not
      // attached, no second open model is added and the text alone is set.
      c.icall_this(site(3), guest_addr::SceneObject_FindAttachmentByKey, ld32(self + RegisteredObject::kSceneObject), row.closed);
      uint32_t item = c.g_eax;
      if (item != 0) {
        // The old item is marked with 0x10 and the gate's pointer to it dropped before the new
        // variant is attached, so later mode changes cannot reach the old item.
        st8(item + FlagModelItem::kFlags, ld8(item + FlagModelItem::kFlags) | 0x10);
        st32(self + LinkFlagObjectB::kModel, 0);
        st32(self + LinkFlagObjectB::kItemSwitched, 0);
        gate_attach(c, site, 4, self, row.type, row.open);
      }
      st32(self + LinkFlagObjectB::kText, mode == 0 ? gate_open_text0(self) : row.open_text);
    } else if (mode == 2 || mode == 3) {
      st32(self + LinkFlagObjectB::kText, kGateModes[mode].closed_text);
    }
  }
  // Both baselines are stored on every path, so one change is handled once.
  st32(self + LinkFlagObjectB::kSeenCount, count);
  st32(guest_data::GateCountFlagPrev, ld32(guest_data::GateCountFlag));
  c.ret(0);
}

// The end of a switch (message 0x16000004): the camera released and the gate's model or the
// rider restored.
GUEST_FUNCTION(0x98580, LinkFlagObjectB_EndRide) {
  uint32_t self = c.g_ecx;
  // The update calls this on each run, but the bit makes it act once for each switch-end message:
  // the message handler sets it and the body clears it.
  if (ld32(self + LinkFlagObjectB::kSwitchBits) & 1) {
    uint32_t camera = gate_camera();
    st32(camera + GateProgress::kCameraFlags, ld32(camera + GateProgress::kCameraFlags) & ~GateMode::kRideCameraBit);
    st32(self + LinkFlagObjectB::kSwitchBits, ld32(self + LinkFlagObjectB::kSwitchBits) & ~1u);
    uint32_t character = ld32(guest_data::ActiveCharacter);
    uint32_t kind = ld32(character + GateCharacter::kKind);
    // These are the kinds that give the gate back its own model. If the rider variant is not
    // attached, the model and kItemSwitched are left as they are.
    if (kind == 1 || kind == 7 || kind == 8) {
      c.icall_this(site(1), guest_addr::SceneObject_FindAttachmentByKey, ld32(self + RegisteredObject::kSceneObject),
                   GateMode::kRider);
      uint32_t item = c.g_eax;
      if (item != 0) {
        st8(item + FlagModelItem::kFlags, ld8(item + FlagModelItem::kFlags) | 0x10);
        st32(self + LinkFlagObjectB::kModel, 0);
        gate_attach(c, site, 2, self, GateMode::kOwnType,
                    (ld32(self + LinkFlagObjectB::kFlags) & 4) ? GateMode::kClosed0 : GateMode::kOpen0);
        st32(self + LinkFlagObjectB::kItemSwitched, 0);
      }
    } else if (kind == GateCharacter::kRiderKind) {
      uint32_t model = gate_character_model(character);
      // 0xFC clears bits 0 and 1, the pair set while the character was held, and keeps the other
      // six.
      st8(model + GateCharacter::kModelFlags, ld8(model + GateCharacter::kModelFlags) & 0xFC);
      st8(model + GateCharacter::kModelByte476, 0);
      // With RiderActive at 1 the update no longer raises the rider at a gate without flag 2, and
      // it blocks the gate's button.
      st8(guest_data::RiderActive, 1);
      float y = ldf32(ld32(character + RegisteredObject::kSceneObject) + MoverScene::kPosition + Vec4::kY);
      stf32(self + LinkFlagObjectB::kRiderOffsetY, y - ldf32(guest_data::FloatFive));
    }
    // This store belongs to both branches and runs for other kinds too, so a handled switch leaves
    // no message behind.
    st32(self + LinkFlagObjectB::kLastMessage, 0);
  }
  c.ret(0);
}

namespace {
// Shared body of the two timer starts. It takes the gate from ECX and makes the guest return
// itself, so the wrappers below must not add a return.
void gate_timer(GuestContext& c, uint32_t record_field, uint32_t bit) {
  uint32_t self = c.g_ecx;
  // The product is rounded by fprec and then to a float. Both steps matter for a bit-exact result,
  // so do not fold them into one float multiplication.
  float t = static_cast<float>(c.fprec(static_cast<double>(ldf32(guest_data::Float_2F0790)) * ldf32(self + LinkFlagObjectB::kTimeFactor)));
  uint32_t record = guest_data::GameProgressRecord;
  stf32(record + record_field, t);
  stf32(record + record_field + WordPair::kSecond, t);
  st32(record + GateProgress::kDerivedBits, ld32(record + GateProgress::kDerivedBits) | bit);
  // The gate stays on offer, but kReady goes back to 0, as the timer has just been started.
  st8(self + LinkFlagObjectB::kFlag, 1);
  st8(self + LinkFlagObjectB::kReady, 0);
  c.ret(0);
}
}  // namespace

GUEST_FUNCTION(0x97540, LinkFlagObjectB_StartTimerA) { gate_timer(c, GateProgress::kTimerA, GateProgress::kBitTimerA); }
GUEST_FUNCTION(0x97590, LinkFlagObjectB_StartTimerB) { gate_timer(c, GateProgress::kTimerB, GateProgress::kBitTimerB); }

// Mode 1's step. It uses timer A, which the mode-2 step starts, so the two gates work together
// through the progress record.
GUEST_FUNCTION(0x98C00, LinkFlagObjectB_PollTimerButton) {
  uint32_t self = c.g_ecx;
  uint32_t record = guest_data::GameProgressRecord;
  float zero = ldf32(guest_data::FloatZero);
  float left = ldf32(record + GateProgress::kTimerA);
  st8(self + LinkFlagObjectB::kFlag, 1);
  // Time left makes the gate ready: 12.5 gives 1, while 0 or less gives 0.
  st8(self + LinkFlagObjectB::kReady, left <= zero ? 0 : 1);
  uint32_t pad = ld32(guest_data::PadManagerObject);
  // One word for each pad: with pad index 1 the read is at 68 + 4 = 72 from the pad object.
  uint32_t held = ld32(pad + GateProgress::kPadWords + 4 * ld8(guest_data::ActivePadIndex));
  if ((held & 0x1000) == 0) {
    c.ret(0);
    return;
  }
  // The press decides by the time left. At 0 the timeout bit 0x800 is set and the limit becomes
  // 900.0; at 12.5 the bit is cleared and the limit is not touched.
  if (left <= zero) {
    st32(record + GateProgress::kDerivedBits, ld32(record + GateProgress::kDerivedBits) | GateProgress::kBitTimeout);
    st32(record + GateProgress::kTimeLimit, kGateTimeLimitBits);
  } else {
    st32(record + GateProgress::kDerivedBits, ld32(record + GateProgress::kDerivedBits) & ~GateProgress::kBitTimeout);
  }
  // A press takes the gate off offer for this frame; without one the method has already returned
  // with kFlag at 1.
  st8(self + LinkFlagObjectB::kFlag, 0);
  c.ret(0);
}
