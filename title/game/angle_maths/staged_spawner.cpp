// The staged spawner: spawns one object, switches its model, spawns a second and finally tells
// its attachments and removes or switches its model, the stage reached saved with the game; it
// sinks like the step-drop object on drop notifications.
#include "title/game/angle_maths/staged_spawner.h"

#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/angle_maths/step_drop.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"

namespace {

// Widened to double so that sums are formed at full width and narrowed to f32 only where they are
// stored.
double ss_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

// Guest arguments are 32-bit words, so a float is passed by its bit pattern: 1.0f goes as
// 0x3F800000.
uint32_t ss_bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// The first item of the scene object's attachment list (its model), or 0.
uint32_t ss_model(uint32_t scene) {
  // The list links point at the node embedded in the item, so its offset is taken off to reach the
  // item's start. An empty list has to be caught first, or the subtraction would turn 0 into a
  // bogus non-zero address.
  uint32_t head = ld32(scene + SceneObject::kAttachHead);
  return head != 0 ? head - TreeNode::kListNode : 0;
}

// The item must not be 0, since its package record is read here; the callers check. The object
// appears at the scene object's current position with the default orientation. Both vectors go by
// value as raw words, with no float conversion.
void ss_spawn(GuestContext& c, uint32_t ret, uint32_t item, uint32_t id, uint32_t scene) {
  uint32_t pos = scene + SceneNode::kPosition;
  uint32_t o = guest_data::DefaultOrientation;
  c.icall_cdecl(ret, guest_addr::SpawnAtPosition, ld32(item + SpawnerModelItem::kRecord), id,
                ld32(pos + Vec4::kX), ld32(pos + Vec4::kY), ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW),
                ld32(o + Vec4::kX), ld32(o + Vec4::kY), ld32(o + Vec4::kZ), ld32(o + Vec4::kW), 0u, ss_bits(1.0f));
}

}  // namespace

// (ignored) -> 2, or -1 without a scene object, resource record or model.
GUEST_FUNCTION(0x34990, StagedSpawner_SetUp) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t res = ld32(self + RegisteredObject::kResourceNode);
  // Tested before the first store, so this failure leaves the object unchanged.
  if (scene == 0 || res == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(4);
    return;
  }
  // Copies 20 bytes, the five words at +52 to +68 of the resource, onto +1020 to +1036 of the
  // object. The field constants must keep the resource's order: first spawn, middle model, second
  // spawn, final model, end value.
  guest_copy(self + StagedSpawnerFields::kFirstSpawn, res + StagedSpawnerResource::kWords, 20);
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self,
               ld32(res + StagedSpawnerResource::kMiddleModel), 0u, 0u, 0u, 1u);
  // On this failure the five words are already copied, but the object is not activated and its
  // state, rest height and speed are not set.
  if (c.g_eax == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(4);
    return;
  }
  c.icall_this(site(2), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager,
               StagedSpawnerFields::kGroupMask);
  c.vcall(site(3), self, StagedSpawnerFields::kSlotActivate, 0u, 0u);
  c.icall_this(site(4), guest_addr::GameObject_SetFlags, self, 1u);
  // The rest height starts at the object's own height, so Step does not let it fall until a drop
  // lowers the rest height.
  st32(self + StagedSpawnerFields::kRestHeight, ld32(scene + SceneNode::kPosition + Vec4::kY));
  st32(self + StagedSpawnerFields::kFallSpeed, 0);
  // Only the state is reset here. The stage flags are not written, so the resume stage can still
  // act on them.
  st32(self + StagedSpawnerFields::kState, 0);
  c.g_eax = 2;
  c.ret(4);
}

// The two stage bits through the save data's bit stream.
GUEST_FUNCTION(0x34A50, StagedSpawner_SaveFlags) {
  uint32_t self = c.g_ecx;
  if (ld32(self + RegisteredObject::kResourceNode) != 0) {
    c.icall_std(site(1), guest_addr::GetBitStream);
    // The stream is the eax left by the call above, so nothing may come between the two. The mask
    // 3 covers bits 0 and 1 of the flags word, which is passed by address.
    c.icall_this(site(2), guest_addr::BitStream_SerializeBits, c.g_eax, 3u, self + StagedSpawnerFields::kStageFlags);
  }
  c.ret(0);
}

// (ignored, drop record): the rest height one step lower and the fall speed from the record.
GUEST_FUNCTION(0x34A70, StagedSpawner_OnDrop) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(1);
  if (record != 0) {
    uint32_t step = ld32(record + StepDropRecord::kStep);
    uint32_t rest = self + StagedSpawnerFields::kRestHeight;
    // Subtracts from the rest height and not from the current height, so drops arriving during a
    // fall add up. A rest of 5.0 and a step height of 1.0 give 4.0.
    stf32(rest, static_cast<float>(c.fprec(ss_f(rest) - ss_f(step + StepDropRecord::kStepHeight))));
    // Replaces any speed already gained; the word is copied as it stands.
    st32(self + StagedSpawnerFields::kFallSpeed, ld32(step + StepDropRecord::kStartSpeed));
  }
  c.ret(8);
}

// (flag): the attachments told the end value and 100.0 (flag set) or 0.0; the model removed or
// rebuilt as the final model; state 6.
GUEST_FUNCTION(0x35720, StagedSpawner_Release) {
  uint32_t self = c.g_ecx;
  uint32_t flag = c.arg(0);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // Fetched before the attachments are notified, so the item removed or rebuilt below is the one
  // that headed the list on entry.
  uint32_t item = ss_model(scene);
  c.icall_std(site(1), guest_addr::SmallRecord28_Create, StagedSpawnerFields::kListCapacity);
  uint32_t list = c.g_eax;
  // Without a list only the notification is skipped; the model change and the new state still
  // follow.
  if (list != 0) {
    c.icall_this(site(2), guest_addr::PairArray_Append, list, ld32(self + StagedSpawnerFields::kEndValue),
                 StagedSpawnerFields::kKeyValue);
    // Only the low byte of the flag counts, so 0x100 would be told as 0.0. Both entries carry the
    // same key, so their order, end value first, is what tells them apart.
    c.icall_this(site(3), guest_addr::PairArray_Append, list, ss_bits((flag & 0xFFu) != 0 ? 100.0f : 0.0f),
                 StagedSpawnerFields::kKeyValue);
    c.icall_this(site(4), guest_addr::ListenerRegistry_NotifyAllAttachments, guest_data::ListenerRegistry, self,
                 list, 0xFFFFFFFFu);
    // The list belongs to this function: it is destroyed and then freed, once the notification is
    // done with it.
    c.icall_this(site(5), guest_addr::SmallRecord28_dtor, list);
    c.icall_cdecl(site(6), guest_addr::MemFree, list);
  }
  if (ld32(self + StagedSpawnerFields::kFinalModel) == StagedSpawnerFields::kRemoveModel) {
    c.icall_this(site(7), guest_addr::SceneObject_DestroyAttachment, scene, item);
    // Clears bit 0 and keeps the rest of the byte: 0x03 becomes 0x02.
    st8(self + StagedSpawnerFields::kFlags848, static_cast<uint8_t>(ld8(self + StagedSpawnerFields::kFlags848) & ~1u));
    c.vcall(site(8), self, StagedSpawnerFields::kSlotAfterRemove);
  } else {
    c.vcall(site(9), item, StagedSpawnerFields::kSlotRebuild, ld32(item + SpawnerModelItem::kRecord),
            ld32(self + StagedSpawnerFields::kFinalModel));
  }
  // State 6 equals kStates and so fails Step's range check: from here on Step only handles the
  // fall.
  st32(self + StagedSpawnerFields::kState, StagedSpawnerFields::kReleasedState);
  c.ret(4);
}

namespace {

enum class SpawnerStage { kResume, kFirstSpawn, kMiddleModel, kSecondSpawn, kNothing };

struct SpawnerCase {
  uint32_t body;
  SpawnerStage stage;
};

// Keyed by the guest address of each case body, not by state number. Which state runs which stage
// is decided by the jump table in guest memory, where several states may share a body.
const SpawnerCase kSpawnerCases[] = {
    {guest_addr::StagedSpawner_Step_Entry35991, SpawnerStage::kResume},
    {guest_addr::StagedSpawner_Step_Entry359C3, SpawnerStage::kFirstSpawn},
    {guest_addr::StagedSpawner_Step_Entry35A4A, SpawnerStage::kMiddleModel},
    {guest_addr::StagedSpawner_Step_Entry35A6F, SpawnerStage::kSecondSpawn},
    {guest_addr::StagedSpawner_Step_Entry35AEB, SpawnerStage::kNothing},
};

}  // namespace

// -> 2: the fall to the rest height, then the handler the title's table gives the state.
GUEST_FUNCTION(0x35910, StagedSpawner_Step) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t y_at = scene + SceneNode::kPosition + Vec4::kY;
  double rest = ss_f(self + StagedSpawnerFields::kRestHeight);
  if (ss_f(y_at) > rest) {
    uint32_t speed = self + StagedSpawnerFields::kFallSpeed;
    // The speed grows before it is used and is read back as the stored f32. With height 5.0, rest
    // 4.0, speed 0.25 and an increment of 0.5, the speed becomes 0.75 and the height 4.25. The
    // next step would reach 3.0, so it is held at 4.0 and the speed is cleared.
    stf32(speed, static_cast<float>(c.fprec(ss_f(speed) + ss_f(guest_data::FloatHundredth))));
    // The new height is tested as the x87 holds it and rounded where it is stored.
    double y_new = c.fprec(ss_f(y_at) - ss_f(speed));
    if (y_new < rest) {
      y_new = rest;
      st32(speed, 0);
    }
    stf32(y_at, static_cast<float>(y_new));
    // The height has changed, so the node's world data no longer counts as valid.
    st8(scene + SceneNode::kWorldValid, 0);
  }
  uint32_t state = ld32(self + StagedSpawnerFields::kState);
  if (state < StagedSpawnerFields::kStates) {
    uint32_t target = ld32(guest_data::StagedSpawner_Step_JumpTable + 4 * state);
    const SpawnerCase* found = nullptr;
    for (const SpawnerCase& k : kSpawnerCases) {
      if (k.body == target) found = &k;
    }
    if (found == nullptr) {
      // An unrecognised target is run as guest code. It finishes the call itself, so eax and the
      // return are left to it.
      c.ijump(target);
      return;
    }
    uint32_t item = ss_model(scene);
    uint32_t flags = ld32(self + StagedSpawnerFields::kStageFlags);
    switch (found->stage) {
      case SpawnerStage::kResume:
        // Bit 1 is tested first because it outranks bit 0. An object already released is released
        // again with the flag set, so its attachments are told 100.0 instead of 0.0.
        if (flags & 2u) {
          c.call_this(site(1), StagedSpawner_Release, self, 1u);
        } else {
          // With bit 0 set the first spawn is not repeated: the state goes to 3 instead of 1.
          st32(self + StagedSpawnerFields::kState, (flags & 1u) ? 3u : 1u);
        }
        break;
      case SpawnerStage::kFirstSpawn:
        if (item != 0) ss_spawn(c, site(2), item, ld32(self + StagedSpawnerFields::kFirstSpawn), scene);
        // Overwrites the whole word, so flags of 0x81 become 1. The stage advances even when there
        // was no model to spawn from.
        st32(self + StagedSpawnerFields::kStageFlags, 1);
        st32(self + StagedSpawnerFields::kState, 3);
        break;
      case SpawnerStage::kMiddleModel:
        if (item != 0) {
          c.vcall(site(3), item, StagedSpawnerFields::kSlotRebuild, ld32(item + SpawnerModelItem::kRecord),
                  ld32(self + StagedSpawnerFields::kMiddleModel));
        }
        st32(self + StagedSpawnerFields::kState, 4);
        break;
      case SpawnerStage::kSecondSpawn:
        if (item != 0) ss_spawn(c, site(4), item, ld32(self + StagedSpawnerFields::kSecondSpawn), scene);
        // Keeps bit 0, so 1 becomes 3. Release sets the state itself, hence no store of it here.
        st32(self + StagedSpawnerFields::kStageFlags, ld32(self + StagedSpawnerFields::kStageFlags) | 2u);
        c.call_this(site(5), StagedSpawner_Release, self, 0u);
        break;
      case SpawnerStage::kNothing:
        break;
    }
  }
  c.g_eax = 2;
  c.ret(0);
}
