// The interactive NPC and the world around it: reach and the interaction prompt, the look-at
// controller, the message filter, the marker above it; its set-up from the resource node, its
// release, and the held item shown in place of its attachments.
#include <bit>
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_7/interactive_npc.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_world_entities_8.h"

namespace {

namespace Npc = InteractiveNpc;

// Start of an array of words, one for each pad, indexed by the active pad: index 1 reads the word
// at offset 72.
constexpr uint32_t kPadNewlyPressed = 68;
constexpr uint32_t kPadConsumedButton = 0x1000;
constexpr uint32_t kCameraOwnerCamera = 1208;
constexpr uint32_t kCameraType = 988;
constexpr uint32_t kCameraTypeFiltered = 8;
constexpr uint8_t kMessageKindFiltered = 5;
// The same point is queried in two ways: the world form has the NPC's position taken off again,
// the local form is used directly as an offset.
constexpr uint32_t kMarkerPoint = 0x10000027u;
constexpr uint32_t kMarkerQueryWorld = 0x40;
constexpr uint32_t kMarkerQueryLocal = 0x4;
constexpr float kMarkerStartY = 2.0f;
constexpr float kMarkerStaticY = 3.75f;
// Guest stack room for the point queries; only the first four floats of a result are read here.
constexpr uint32_t kMarkerRecordSize = 48;
constexpr uint32_t kNpcModelVariant = 0x0300002Eu;
constexpr uint32_t kNpcRaisedModel = 0x01000063u;
constexpr uint32_t kNpcAttachmentParam = 0x0200005Fu;
constexpr uint32_t kNpcAttachmentType = 0x0100000Du;
constexpr uint32_t kNpcAreaNone = 0x0B000000u;
constexpr float kNpcModelRate = 60.0f;
constexpr float kNpcController120 = 0.15f;
// Vtable slot 0 is called with 1 to destroy an object and free its memory, as with a deleting
// destructor.
constexpr uint32_t kNpcSlotDelete = 0;
constexpr uint8_t kHeldLayer = 19;
constexpr uint32_t kHeldEntryBits = 0x10100;

uint32_t npc_links_flags(uint32_t self) { return ld32(self + InteractiveNpc::kFlags); }
// Clears before it sets, so a bit named in both masks ends up set. The word is read afresh on each
// call, which keeps changes made by guest calls in between.
void npc_links_set(uint32_t self, uint32_t clear, uint32_t set) {
  st32(self + InteractiveNpc::kFlags, (npc_links_flags(self) & ~clear) | set);
}

}  // namespace

// Sets or clears the in-reach bit, then decides whether to start the prompt event. Reach needs a
// height gap of at most FloatTwo, plus either a short enough distance or the forced bit; forcing
// waives the distance but not the height. An NPC that is out of reach keeps its forced bit, so the
// interaction can still happen on a later call.
GUEST_FUNCTION(0x8F1E0, InteractiveNpc_UpdateReach) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t cs = ld32(guest_data::ActiveCharacterSceneObject);
  // The title reads the character's scene object unchecked; without one it is out of reach.
  if (cs == 0) {
    npc_links_set(self, NpcFlags::kInReach, 0);
    c.ret(0);
    return;
  }
  double dy = std::fabs(c.fprec_sub(ldf32(scene + SceneNode::kPosition + Vec4::kY), ldf32(cs + SceneNode::kPosition + Vec4::kY)));
  bool near = ldf32(self + Npc::kDistance) <= ldf32(guest_data::Float_2F7754) ||
              (npc_links_flags(self) & NpcFlags::kForced) != 0;
  if (dy > ldf32(guest_data::FloatTwo) || !near) {
    npc_links_set(self, NpcFlags::kInReach, 0);
    c.ret(0);
    return;
  }
  // The bit is set before interaction is ruled out, so an NPC with interaction off still counts as
  // in reach.
  npc_links_set(self, 0, NpcFlags::kInReach);
  if ((npc_links_flags(self) & NpcFlags::kInteractionOff) != 0) {
    c.ret(0);
    return;
  }
  uint32_t character = ld32(guest_data::ActiveCharacter);
  c.icall_this(site(1), guest_addr::EmptyFunction, character);
  // Read again because the guest call above may have changed the flags.
  uint32_t flags = npc_links_flags(self);
  bool interact = false;
  // Suppression wins over both other bits. A forced interaction needs no button, while a talk NPC
  // interacts only when the character reports the press.
  if ((flags & NpcFlags::kSuppressed) == 0) {
    if ((flags & NpcFlags::kForced) != 0) {
      interact = true;
    } else if ((flags & NpcFlags::kTalk) != 0) {
      c.icall_this(site(2), guest_addr::Character_WasAction3Pressed, character);
      interact = c.al() != 0;
    }
  }
  if (interact) {
    // Clears the button bit from the active pad's word so that code reading it later does not act
    // on the same press. A forced interaction clears it too.
    uint32_t pad = ld32(guest_data::PadManagerObject);
    uint32_t word = pad + kPadNewlyPressed + 4 * ld8(guest_data::ActivePadIndex);
    st32(word, ld32(word) & ~kPadConsumedButton);
    uint32_t member = ld32(self + GameObject::kWord860);
    if (member != 0) {
      // An event that is already running is left to go on; starting it again is avoided.
      c.icall_this(site(3), guest_addr::ScriptMachine_IsEventRunning, member, Npc::kEventPrompt);
      if (c.al() == 0) c.icall_this(site(4), guest_addr::ScriptMachine_StartEvent, member, Npc::kEventPrompt);
    }
    // Forcing works once: the bit is dropped even if there was no script machine or its event was
    // already running.
    npc_links_set(self, NpcFlags::kForced, 0);
  }
  c.ret(0);
}

// Points the NPC's controller at a spot above the active character. Only an animated NPC without
// companion mode is handled; others return with the controller untouched, while a handled NPC
// whose look-at bit is off, or with no character around, has its target released.
GUEST_FUNCTION(0x8EE70, InteractiveNpc_UpdateLookAt) {
  uint32_t self = c.g_ecx;
  if (ld32(self + Npc::kMode) != Npc::kModeAnimated || (npc_links_flags(self) & NpcFlags::kCompanionMode) != 0) {
    c.ret(0);
    return;
  }
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if ((npc_links_flags(self) & NpcFlags::kLookAt) == 0 || character == 0) {
    c.icall_this(site(1), guest_addr::GameObject_ReleaseControllerTarget, self);
    c.ret(0);
    return;
  }
  uint32_t cs = ld32(guest_data::ActiveCharacterSceneObject);
  GuestVec4 p{cs + SceneNode::kPosition};
  // A host copy of the position, so raising y below does not move the character.
  float v[4] = {p.get(0), p.get(1), p.get(2), p.get(3)};
  c.icall_this(site(2), guest_addr::Character_QueryAttachmentValue, character);
  // The height comes back on the x87 stack and has to be popped, or the stack would stay one entry
  // too deep. It is added to y together with FloatOne: with y 2, height 1.5 and FloatOne at 1, the
  // target is at 4.5.
  double h = c.fpop();
  v[1] = static_cast<float>(c.fprec_add(c.fprec_add(v[1], h), ldf32(guest_data::FloatOne)));
  // Floats go to the guest as raw bit patterns in stack words. The point is set before the next
  // call, which receives the address of the object's own target point.
  c.icall_this(site(3), guest_addr::GameObject_SetTargetPointOnly, self, std::bit_cast<uint32_t>(v[0]),
               std::bit_cast<uint32_t>(v[1]), std::bit_cast<uint32_t>(v[2]), std::bit_cast<uint32_t>(v[3]));
  c.icall_this(site(4), guest_addr::GameObject_SetControllerTarget, self, self + GameObject::kTargetPoint, 1u);
  c.ret(0);
}

// Swallows messages of kind 5 while the current camera is of type 8; others to the base handler.
GUEST_FUNCTION(0x8F120, InteractiveNpc_HandleMessage) {
  uint32_t self = c.g_ecx;
  // The message is the last of four stack words, which is why the swallowing path returns with 16
  // bytes to remove.
  uint32_t msg = c.arg(3);
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  // With no camera owner the camera counts as 0, which sends the message on to the base handler.
  uint32_t camera = owner != 0 ? ld32(owner + kCameraOwnerCamera) : 0;
  if (ld8(msg) == kMessageKindFiltered && (npc_links_flags(self) & NpcFlags::kFilterOff) == 0 && camera != 0 &&
      ld32(camera + kCameraType) == kCameraTypeFiltered) {
    c.g_eax = 1;
    c.ret(16);
    return;
  }
  // A jump rather than a call: the base handler sees the same four arguments and its result goes
  // straight to the caller.
  c.ijump(guest_addr::RegisteredObject_HandleAttachmentRecord, 16);
}

// Reduces the screen's answer to exactly 0 or 1 in AL, and gives 0 when there is no in-game
// screen.
GUEST_FUNCTION(0x8EF60, InteractiveNpc_IsScreenObjectActive) {
  uint32_t screen = ld32(guest_data::GameStateInGameScreen);
  if (screen == 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::ScreenObject_IsModeActive, screen);
  c.set_al(c.al() != 0 ? 1 : 0);
  c.ret(0);
}

// Makes the marker only if none is recorded, so repeated calls do not stack up markers. What is
// kept is an id, not a pointer, and a result of 0 leaves the field empty so that the next call
// tries again. The position is passed as raw words.
GUEST_FUNCTION(0x8EF80, InteractiveNpc_CreateMarker) {
  uint32_t self = c.g_ecx;
  if (ld32(self + Npc::kMarker) == 0) {
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    GuestVec4 p{scene + SceneNode::kPosition};
    c.icall_cdecl(site(1), guest_addr::CreateLinkedObject41000176, ld32(self + RegisteredObject::kSerialId),
                  ld32(p.at(0)), ld32(p.at(1)), ld32(p.at(2)), ld32(p.at(3)));
    st32(self + Npc::kMarker, c.g_eax);
  }
  c.ret(0);
}

// Brings the marker into line with the flags, then moves it to the NPC's position plus an offset.
// The offset depends on the case: the companion's marker point, an attachment point, a path
// computed from the frame counter, or a fixed height.
GUEST_FUNCTION(0x8F510, InteractiveNpc_UpdateMarker) {
  uint32_t self = c.g_ecx;
  uint32_t flags = npc_links_flags(self);
  // With interaction off the talk bit is masked out, so the comparison below cannot succeed.
  // Otherwise a marker is wanted only with talk set and suppression clear.
  uint32_t m = (flags & NpcFlags::kInteractionOff) != 0 ? (flags & NpcFlags::kSuppressed)
                                                         : (flags & (NpcFlags::kSuppressed | NpcFlags::kTalk));
  bool wanted = m == NpcFlags::kTalk;
  uint32_t marker = ld32(self + Npc::kMarker);
  if (marker != 0 && !wanted) {
    // The marker is flagged through its id and then forgotten, so a later change of the flags
    // creates a new one.
    c.icall_cdecl(site(1), guest_addr::SetObjectFlag1020ById, marker);
    st32(self + Npc::kMarker, 0);
  } else if (marker == 0 && wanted) {
    c.call_this(site(2), InteractiveNpc_CreateMarker, self);
  }
  // Read again since either branch may have changed it; creation may also have returned 0, and
  // then there is nothing to place.
  marker = ld32(self + Npc::kMarker);
  if (marker == 0) {
    c.ret(0);
    return;
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  GuestVec4 pos{scene + SceneNode::kPosition};
  // Starting offset, kept when the companion is not found or returns no object, and when the mode
  // is neither animated nor static.
  float o[4] = {ldf32(guest_data::FloatZero), kMarkerStartY, 0.0f, 0.0f};
  {
    // Lives on the guest stack until the block ends, so the values needed from it are copied into
    // o before that.
    GuestLocal rec(c, kMarkerRecordSize);
    uint32_t mode = ld32(self + Npc::kMode);
    if ((flags & NpcFlags::kCompanionMode) != 0) {
      c.icall_this(site(3), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, ld32(self + Npc::kCompanion), 0u);
      if (c.g_eax != 0) {
        c.icall_this(site(4), guest_addr::NpcCompanionDisplay_GetMarkerPoint, c.g_eax, rec.addr());
        // The point is read through the returned pointer rather than from the buffer passed in.
        uint32_t point = c.g_eax;
        for (uint32_t k = 0; k < 4; ++k) o[k] = ldf32(point + 4 * k);
      }
    } else if (mode == Npc::kModeAnimated) {
      c.icall_this(site(5), guest_addr::SceneObject_QueryAttachments, scene, kMarkerPoint, rec.addr(), kMarkerQueryWorld, 0u);
      if (c.g_eax != 0) {
        // The query answers in world space, and the sum at the end adds the NPC's position again,
        // so it is taken off here. A point at y 12 over an NPC at y 10 gives offset 2 and ends at
        // 12.
        for (uint32_t k = 0; k < 4; ++k) o[k] = static_cast<float>(c.fprec_sub(ldf32(rec.addr() + 4 * k), pos.get(k)));
      } else {
        // Without the attachment point the marker circles the NPC: x and z follow sine and cosine
        // with radius FloatOneAndHalf, and y swings by FloatHalf around Float_30EAAC. At frame 0
        // the offset is x 0, y at its highest and z at the full radius. The counter is converted
        // as unsigned, so values from 0x80000000 up do not turn the angle negative.
        double n = x87_step::fild_unsigned(c, ld32(guest_data::FrameCounter));
        double t = c.fprec_mul(n, ldf32(guest_data::Float_311510));
        double r = ldf32(guest_data::FloatOneAndHalf);
        o[0] = static_cast<float>(c.fprec_mul(r, x87_step::fsin(c, t)));
        o[1] = static_cast<float>(c.fprec_add(ldf32(guest_data::Float_30EAAC),
                                              c.fprec_mul(ldf32(guest_data::FloatHalf), x87_step::fcos(c, t))));
        o[2] = static_cast<float>(c.fprec_mul(r, x87_step::fcos(c, t)));
        o[3] = 0.0f;
      }
    } else if (mode == Npc::kModeStatic) {
      // The fixed height stands unless the query below finds the point; its local result is
      // already an offset, so no position is subtracted.
      o[0] = 0.0f;
      o[1] = kMarkerStaticY;
      o[2] = 0.0f;
      o[3] = 0.0f;
      c.icall_this(site(6), guest_addr::SceneObject_QueryAttachments, scene, kMarkerPoint, rec.addr(), kMarkerQueryLocal, 0u);
      if (c.g_eax != 0) {
        for (uint32_t k = 0; k < 4; ++k) o[k] = ldf32(rec.addr() + 4 * k);
      }
    }
  }
  float w[4];
  // All four components are summed, the fourth included.
  for (uint32_t k = 0; k < 4; ++k) w[k] = static_cast<float>(c.fprec_add(pos.get(k), o[k]));
  c.icall_cdecl(site(7), guest_addr::SetObjectPositionById, marker, std::bit_cast<uint32_t>(w[0]),
                std::bit_cast<uint32_t>(w[1]), std::bit_cast<uint32_t>(w[2]), std::bit_cast<uint32_t>(w[3]));
  c.ret(0);
}

// EAX = 2, or -1 without a resource node.
GUEST_FUNCTION(0x8F8B0, InteractiveNpc_InitFromRecord) {
  uint32_t self = c.g_ecx;
  uint32_t r = ld32(self + RegisteredObject::kResourceNode);
  if (r == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  // Copies the resource node into the object, then attaches the model, makes the companion and
  // starts the idle animation. The flag bits and the mode must be settled first, since the later
  // steps branch on them.
  st32(self + Npc::kModelType, ld32(r + NpcNode::kModelType));
  st32(self + Npc::kModeId, ld32(r + NpcNode::kModeId));
  uint32_t area = ld32(r + NpcNode::kAreaId);
  // Both ways of saying that there is no area become 0, so that later code needs only a test
  // against zero.
  st32(self + Npc::kAreaId, (area == kNpcAreaNone || area == 0xFFFFFFFFu) ? 0u : area);
  uint32_t nf = ld32(r + NpcNode::kFlags);
  // The node's low three bits each turn on one NPC flag. Bit 8 has no flag of its own: it asks for
  // an area reference, made only when there is an area and given up again in
  // InteractiveNpc_Release.
  if ((nf & 1) != 0) npc_links_set(self, 0, NpcFlags::kEnsureOption);
  if ((nf & 2) != 0) npc_links_set(self, 0, NpcFlags::kCompanionMode);
  if ((nf & 4) != 0) npc_links_set(self, 0, NpcFlags::kCallSlot114);
  if ((nf & 8) != 0 && ld32(self + Npc::kAreaId) != 0) {
    c.icall_std(site(1), guest_addr::AssetRefB_Create, ld32(self + Npc::kAreaId), 0xFFFFFFFFu);
    st32(self + Npc::kAreaRef, c.g_eax);
  }
  // The class is the id's top byte without its highest bit: 0x0300002E gives 0x03000000 and so
  // animated. For a class other than these two the mode keeps the value it had.
  uint32_t cls = ld32(self + Npc::kModeId) & 0x7F000000u;
  if (cls == 0x02000000u) st32(self + Npc::kMode, Npc::kModeStatic);
  if (cls == 0x03000000u) st32(self + Npc::kMode, Npc::kModeAnimated);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  bool companion = (npc_links_flags(self) & NpcFlags::kCompanionMode) != 0;
  if (ld32(self + Npc::kMode) == Npc::kModeAnimated) {
    // One model stands higher, so its scene object is lifted by FloatTwo before the model is
    // attached. The world-valid byte is cleared along with the move, as the position has changed.
    if (ld32(self + Npc::kModelType) == kNpcRaisedModel) {
      st8(scene + SceneNode::kWorldValid, 0);
      stf32(scene + SceneNode::kPosition + Vec4::kY,
            static_cast<float>(c.fprec_add(ldf32(scene + SceneNode::kPosition + Vec4::kY), ldf32(guest_data::FloatTwo))));
    }
    // In the animated case the resource is the fixed model variant, while the static case below
    // passes the node's own mode id. A companion NPC gets its model too, with the fourth argument
    // 0 instead of 1.
    c.icall_this(site(2), guest_addr::GameObject_AttachModelResource, self, kNpcModelVariant, ld32(self + Npc::kModelType),
                 companion ? 0u : 1u, 0u, 1u);
    uint32_t item = c.g_eax;
    // Attaching can give back 0; then pruning, rate and controller settings are skipped but the
    // set-up goes on.
    if (item != 0) {
      for (uint32_t i = 0; i < 3; ++i) c.icall_this(site(3), guest_addr::AnimatedModel_SetChannelPruning, item, i, 6u, 1u);
      c.icall_this(site(4), guest_addr::RateNode_SetRate, item, kNpcModelRate);
      if (!companion) {
        c.icall_this(site(5), guest_addr::RegisteredObject_SetFlagBit, self, 2u);
        c.icall_this(site(6), guest_addr::GameObject_SetControllerValue120, self, kNpcController120);
        c.icall_this(site(7), guest_addr::GameObject_SetControllerParams, self, 1.4f, 1.4f, 1.2f, 1.0f);
      }
    }
  } else if (ld32(self + Npc::kMode) == Npc::kModeStatic) {
    c.icall_this(site(8), guest_addr::GameObject_AttachModelResource, self, ld32(self + Npc::kModeId),
                 ld32(self + Npc::kModelType), 0u, 0u, 0u);
  }
  if (companion) {
    c.icall_this(site(9), guest_addr::ResourceNode_FindTypeRecord, r);
    uint32_t t = c.g_eax;
    // The companion key is two steps away, in the type data that the record points to. If no
    // record is found, no companion is made.
    if (t != 0) {
      c.icall_cdecl(site(10), guest_addr::NpcCompanionDisplay_Spawn, self, ld32(ld32(t + NpcHeldDescription::kRecordData) + NpcTypeData::kCompanionKey),
                    ld32(r + NpcNode::kCompanionWord));
      st32(self + Npc::kCompanion, c.g_eax);
      // Only when a companion was really made does the NPC's scene object lose bit 0 of its flag
      // byte.
      if (c.g_eax != 0) st8(scene + NpcAttachedItem::kFlags, ld8(scene + NpcAttachedItem::kFlags) & 0xFEu);
    }
  }
  // The idle animation comes after the model is in place, and the two virtual calls follow it; the
  // second receives the address of the NPC's own parameter block.
  c.icall_this(site(11), guest_addr::InteractiveNpc_PlayAnimation, self, Npc::kAnimIdle, 0u);
  c.vcall(site(12), self, Npc::kSlot37, 0u, 0u);
  c.vcall(site(13), self, Npc::kSlot83, self + Npc::kParams);
  c.g_eax = 2;
  c.ret(0);
}

// Runs the record set-up and then adds what depends on its outcome: group mask, attachments and
// script context. Returns 2, or -1 when the record set-up fails, in which case none of the rest is
// done.
GUEST_FUNCTION(0x8FE40, InteractiveNpc_Setup) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), InteractiveNpc_InitFromRecord, self);
  if (c.g_eax != 2) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // Taken after the record set-up, because that is where companion mode, the attachment option and
  // the slot 114 request are put into the flags.
  uint32_t flags = npc_links_flags(self);
  uint32_t mode = ld32(self + Npc::kMode);
  if (mode == Npc::kModeStatic) {
    // Static NPCs get group mask 2 and animated ones 1. The scene object may be absent, and then
    // only this call is skipped.
    if (scene != 0) c.icall_this(site(2), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 2u);
  } else if (mode == Npc::kModeAnimated) {
    if (scene != 0) c.icall_this(site(3), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 1u);
    c.icall_this(site(4), guest_addr::GameObject_SetFlags, self, 1u);
    if ((flags & NpcFlags::kCompanionMode) == 0) {
      c.icall_this(site(5), guest_addr::GameObject_EnsureAttachment, self, (flags & NpcFlags::kEnsureOption) != 0 ? 4u : 0u,
                   0u, kNpcAttachmentParam, kNpcAttachmentType);
    }
    c.icall_this(site(6), guest_addr::RegisteredObject_SetFlag4, self);
    if ((flags & NpcFlags::kCallSlot114) != 0) c.vcall(site(7), self, Npc::kSlot114, 0u);
  }
  // Done whatever the mode, even if it is neither static nor animated; the scaling after it is
  // left out for a companion NPC.
  c.icall_this(site(8), guest_addr::GameObject_CreateScriptContext, self);
  if ((flags & NpcFlags::kCompanionMode) == 0) c.icall_this(site(9), guest_addr::GameObject_ShrinkScale, self);
  c.g_eax = 2;
  c.ret(0);
}

// Gives up what the NPC holds: screen counter, marker, companion, held item and area reference.
// The marker and area fields are zeroed once handled, so a second release does not touch them
// again.
GUEST_FUNCTION(0x8F820, InteractiveNpc_Release) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_DeleteScreenCounter, self);
  uint32_t marker = ld32(self + Npc::kMarker);
  if (marker != 0) {
    c.icall_cdecl(site(2), guest_addr::SetObjectFlag1020ById, marker);
    st32(self + Npc::kMarker, 0);
  }
  c.vcall(site(3), self, Npc::kSlot117);
  uint32_t companion = ld32(self + Npc::kCompanion);
  if (companion != 0) {
    // The companion is kept by id and looked up now, since it may have gone before the NPC; a
    // lookup that finds nothing is simply skipped.
    c.icall_this(site(4), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, companion, 0u);
    if (c.g_eax != 0) c.icall_this(site(5), guest_addr::NpcCompanionDisplay_Retire, c.g_eax);
  }
  // Goes through the detach function rather than deleting the item directly, so that the
  // attachment list, the held field and the saved animation are dealt with together.
  if (ld32(self + Npc::kHeldItem) != 0) c.call_this(site(6), InteractiveNpc_DetachHeldItem, self);
  uint32_t area = ld32(self + Npc::kAreaRef);
  if (area != 0) {
    c.vcall(site(7), area, kNpcSlotDelete, 1u);
    st32(self + Npc::kAreaRef, 0);
  }
  c.g_eax = 2;
  c.ret(0);
}

// AL = 1 when the held item was made and attached in place of the other attachments.
GUEST_FUNCTION(0x8EFD0, InteractiveNpc_AttachHeldItem) {
  uint32_t self = c.g_ecx;
  // Two stack words: a default record and the description of the item. Both are removed on return,
  // hence ret(8) on every path.
  uint32_t def = c.arg(0), d = c.arg(1);
  // One held item at a time: a second one is refused.
  if (ld32(self + Npc::kHeldItem) != 0) {
    c.set_al(0);
    c.ret(8);
    return;
  }
  uint32_t b = def;
  // A key B of 0xFFFFFFFF means that the caller's record is used; otherwise the table result
  // replaces it, even if that is 0.
  if (ld32(d + NpcHeldDescription::kKeyB) != 0xFFFFFFFFu) {
    c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, ld32(d + NpcHeldDescription::kKeyB));
    b = c.g_eax;
  }
  c.icall_cdecl(site(2), guest_addr::SortedKeyTable_Find, ld32(d + NpcHeldDescription::kKeyA));
  uint32_t a = c.g_eax;
  // Both records and their data are checked before anything is allocated, so these refusals have
  // nothing to clean up.
  if (b == 0 || ld32(b + NpcHeldDescription::kRecordData) == 0 || a == 0 ||
      ld32(a + NpcHeldDescription::kRecordData) == 0) {
    c.set_al(0);
    c.ret(8);
    return;
  }
  c.icall_cdecl(site(3), guest_addr::NewObject396);
  uint32_t item = c.g_eax;
  if (item == 0) {
    c.set_al(0);
    c.ret(8);
    return;
  }
  bool ok;
  {
    // Two record-and-word pairs for the bind. The first is always b with word B; the second is a
    // with word A, unless word A is 0xFFFFFFFF, when it repeats the first. Record a must have been
    // found even in that case, as the check above comes earlier.
    GuestLocal y(c, WordPair::kSize), x(c, WordPair::kSize);
    uint32_t wb = ld32(d + NpcHeldDescription::kWordB), wa = ld32(d + NpcHeldDescription::kWordA);
    st32(y.addr() + WordPair::kFirst, b);
    st32(y.addr() + WordPair::kSecond, wb);
    st32(x.addr() + WordPair::kFirst, wa == 0xFFFFFFFFu ? b : a);
    st32(x.addr() + WordPair::kSecond, wa == 0xFFFFFFFFu ? wb : wa);
    c.icall_this(site(4), guest_addr::AnimatedModel_Bind, item, y.addr(), x.addr());
    ok = c.al() != 0;
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (ok) {
    c.icall_this(site(5), guest_addr::ModelItem_GetEntryFirstItem, item, 0u);
    uint32_t e = c.g_eax;
    if (e != 0) {
      // Clears bit 0 and sets the held bits without disturbing the others: an entry word of 0x3
      // becomes 0x10102.
      st32(e + NpcAttachedItem::kEntryFlags, (ld32(e + NpcAttachedItem::kEntryFlags) & ~1u) | kHeldEntryBits);
      c.icall_this(site(6), guest_addr::BlendTrack_LoadKeys, e, ld32(b + NpcHeldDescription::kRecordData), d);
    }
    // The item's rate starts at 0, and it goes on the held layer.
    st32(item + NpcAttachedItem::kRate, 0);
    st8(item + NpcAttachedItem::kLayer, kHeldLayer);
  }
  if (!ok || scene == 0) {
    // The item is of no use any more: deleted rather than left behind.
    c.vcall(site(7), item, kNpcSlotDelete, 1u);
    c.set_al(0);
    c.ret(8);
    return;
  }
  c.icall_this(site(8), guest_addr::SceneObject_Attach, scene, item);
  st32(item + NpcAttachedItem::kOwner, scene);
  st32(self + Npc::kHeldItem, item);
  // The current animation must be saved before the sentinel overwrites it, because detaching puts
  // this saved value back.
  st32(self + Npc::kSavedAnim, ld32(self + Npc::kAnim));
  st32(self + Npc::kAnim, Npc::kHeldSentinel);
  stf32(self + Npc::kHeldTime, 0.0f);
  c.set_al(1);
  c.ret(8);
}

// Updates the flags of the scene object's attachments, destroys the held item and restores the
// saved animation. Without a held item or a scene object it does nothing, and the held field then
// keeps its value.
GUEST_FUNCTION(0x8F790, InteractiveNpc_DetachHeldItem) {
  uint32_t self = c.g_ecx;
  uint32_t held = ld32(self + Npc::kHeldItem);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (held == 0 || scene == 0) {
    c.ret(0);
    return;
  }
  for (uint32_t node = ld32(scene + SceneObject::kAttachHead); node != 0;) {
    // The list links point at a node inside the item, so the node's offset is taken off to get the
    // item's start.
    uint32_t item = node - NpcAttachedItem::kNode;
    if (item == held) {
      // Bit 0 is cleared on the held item and set on the others, whose world-valid byte is cleared
      // as well. The set uses a 16-bit write, but only bit 0 changes.
      st8(item + NpcAttachedItem::kFlags, ld8(item + NpcAttachedItem::kFlags) & 0xFEu);
    } else {
      st16(item + NpcAttachedItem::kFlags, ld16(item + NpcAttachedItem::kFlags) | 1u);
      st8(item + NpcAttachedItem::kWorldValid, 0);
    }
    node = ld32(item + NpcAttachedItem::kNext);
  }
  // Destroyed only after the walk is over, because the loop reads the next link out of each item,
  // the held one included.
  c.icall_this(site(1), guest_addr::SceneObject_DestroyAttachment, scene, held);
  st32(self + Npc::kHeldItem, 0);
  st32(self + Npc::kAnim, ld32(self + Npc::kSavedAnim));
  c.ret(0);
}

