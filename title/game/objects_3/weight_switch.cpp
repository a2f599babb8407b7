// The weight switch: it sinks while the load on its model reaches the threshold and rises when
// the load drops below it, announcing its down and up states, and shows its up or down model.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_3/objects_3.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"

namespace {

namespace WS = WeightSwitchFields;

constexpr uint32_t kRisingBody = guest_addr::WeightSwitch_Update + 0x7E;
constexpr uint32_t kSinkingBody = guest_addr::WeightSwitch_Update + 0xF3;
constexpr uint32_t kCommonEnd = guest_addr::WeightSwitch_Update + 0x1DF;
constexpr uint32_t kStates = 5;
constexpr uint32_t kLinkedRisingBody = guest_addr::LinkedWeightSwitch_Update + 0x131;
constexpr uint32_t kLinkedSinkingBody = guest_addr::LinkedWeightSwitch_Update + 0x1A9;
constexpr uint32_t kLinkedCommonEnd = guest_addr::LinkedWeightSwitch_Update + 0x225;
constexpr uint32_t kLinkedUp = 2;  // linked states
constexpr uint32_t kLinkedDown = 1;
constexpr uint32_t kLinkedDownToo = 16;

uint32_t scene_of(uint32_t self) { return ld32(self + RegisteredObject::kSceneObject); }

// The load resting on the switch's model; a switch without a model record carries none.
double weight_switch_load(GuestContext& c, uint32_t site_id, uint32_t self) {
  uint32_t scene = scene_of(self);
  uint32_t record = scene != 0 ? ld32(scene + PlacedScene::kModelRecord) : 0;
  if (record == 0) return ldf32(guest_data::FloatZero);
  c.icall_this(site_id, guest_addr::Object_SumChainedFloat564, record);
  return c.fpop();
}

// Step 3 of both updates: the load turns a resting switch; a state above 4 is reset. Answers
// false when the state was reset (the update then ends).
bool weight_switch_load_test(GuestContext& c, uint32_t site_id, uint32_t self) {
  double load = weight_switch_load(c, site_id, self);
  uint16_t state = ld16(self + WS::kState);
  if (!(load >= static_cast<double>(ldf32(self + WS::kLoadThreshold)))) {
    if (state == WS::kDown) st16(self + WS::kState, WS::kRising);
  } else if (state == WS::kUp) {
    st16(self + WS::kState, WS::kSinking);
  }
  if (ld16(self + WS::kState) >= kStates) {
    st16(self + WS::kState, WS::kUp);
    return false;
  }
  return true;
}

// The scene object's first attachment gets the model variant through its slot 6. A switch
// without a scene object has nothing to show.
void show_variant(GuestContext& c, uint32_t site_id, uint32_t self, uint32_t variant) {
  uint32_t scene = scene_of(self);
  uint32_t head = scene != 0 ? ld32(scene + WS::kAttachmentHead) : 0;
  if (head == 0 || head == WS::kAttachmentLink) return;
  uint32_t item = head - WS::kAttachmentLink;
  c.vcall(site_id, item, WS::kSlotVariant, ld32(item + WS::kAttachmentWord), variant);
}

void finish(GuestContext& c, uint32_t site_id, uint32_t self) {
  c.icall_this(site_id, guest_addr::TimedObject_MoveAndCarry, self);
  c.g_eax = 2;
  c.ret(0);
}

}  // namespace

// Shows the up model in state 0 and the down model otherwise.
GUEST_FUNCTION(0x58750, WeightSwitch_SelectModelVariant) {
  uint32_t self = c.g_ecx;
  show_variant(c, site(1), self,
               ld16(self + WS::kState) == WS::kUp ? WS::kModelUp : WS::kModelDown);
  c.ret(0);
}

GUEST_FUNCTION(0x58F80, WeightSwitch_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t scene = scene_of(self);
  if (scene == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, WS::kModelUp,
               WS::kModelType, 0u, 0u, 1u);
  scene = scene_of(self);
  uint32_t record = ld32(scene + PlacedScene::kModelRecord);
  if (record != 0) {
    st16(record + WS::kRecordHalf224, WS::kRecordHalfValue);
    st32(record + WS::kRecordFloat228, WS::kRecordFloatBits);
  }
  if (ld32(self + GameObject::kBehaviourState) == 0) st32(self + GameObject::kBehaviourState, 2);
  GuestVec4 pos{scene + RiserPlacement::kScenePosition};
  GuestVec4{self + WS::kUpPosition}.copy_from(pos);
  GuestVec4{self + WS::kDownPosition}.copy_from(pos);
  uint32_t down_y = self + WS::kDownPosition + Vec4::kY;
  stf32(down_y, ldf32(down_y) - ldf32(self + WS::kTravel));
  if ((ld32(self + GameObject::kWord952) & WS::kStayDownFlag) != 0 &&
      (ld16(self + WS::kDownState) & ld32(self + GameObject::kBehaviourState)) != 0) {
    st32(self + WS::kHeight, ld32(down_y));
    st16(self + WS::kState, WS::kLocked);
  }
  c.call_this(site(2), WeightSwitch_SelectModelVariant, self);
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x5A230, WeightSwitch_Update) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_SnapshotTransform, self);
  c.icall_this(site(2), guest_addr::Object_ClearModelSlotA, self);
  c.icall_this(site(3), guest_addr::Object_ClearModelSlotB, self);
  if (ld16(self + WS::kState) == WS::kLocked || !weight_switch_load_test(c, site(4), self)) {
    finish(c, site(5), self);
    return;
  }
  uint32_t target = ld32(guest_data::WeightSwitch_Update_JumpTable + 4 * ld16(self + WS::kState));
  float up_y = ldf32(self + WS::kUpPosition + Vec4::kY);
  float down_y = ldf32(self + WS::kDownPosition + Vec4::kY);
  if (target == kRisingBody) {
    stf32(self + WS::kHeight, ldf32(self + WS::kHeight) + ldf32(self + WS::kRiseStep));
    if (ldf32(self + WS::kHeight) >= up_y) {
      stf32(self + WS::kHeight, up_y);
      st16(self + WS::kState, WS::kUp);
      uint16_t up = ld16(self + WS::kUpState);
      st32(self + GameObject::kBehaviourState, up);
      c.icall_this(site(6), guest_addr::Object_NotifyListeners, self, static_cast<uint32_t>(up),
                   0u);
      c.call_this(site(7), WeightSwitch_SelectModelVariant, self);
      c.icall_cdecl(site(8), guest_addr::Sound_StartAtObject, WS::kSoundUp, scene_of(self));
    }
  } else if (target == kSinkingBody) {
    stf32(self + WS::kHeight, ldf32(self + WS::kHeight) - ldf32(self + WS::kSinkStep));
    if (ldf32(self + WS::kHeight) < down_y) {
      stf32(self + WS::kHeight, down_y);
      bool stay = (ld32(self + GameObject::kWord952) & WS::kStayDownFlag) != 0;
      st16(self + WS::kState, stay ? WS::kLocked : WS::kDown);
      uint32_t flag = ld32(self + WS::kProgressFlag);
      if (flag != 0)
        c.icall_this(site(9), guest_addr::SetProgressFlag, guest_data::ProgressFlags, flag);
      uint16_t down = ld16(self + WS::kDownState);
      c.icall_this(site(10), guest_addr::Object_NotifyListeners, self, static_cast<uint32_t>(down),
                   0u);
      st32(self + GameObject::kBehaviourState, down);
      c.call_this(site(11), WeightSwitch_SelectModelVariant, self);
      if ((ld32(self + GameObject::kWord952) & WS::kSendValueFlag) != 0) {
        c.icall_std(site(12), guest_addr::SmallRecord28_Create, WS::kPairCapacity);
        uint32_t list = c.g_eax;
        if (list != 0) {
          c.icall_this(site(13), guest_addr::PairArray_Append, list, ld32(self + WS::kBottomValue),
                       0u);
          c.icall_this(site(14), guest_addr::Object_NotifyAllAttachments, self,
                       ld32(self + GameObject::kBehaviourState), list);
          c.icall_std(site(15), guest_addr::SmallRecord28_Delete, list);
        }
      }
      c.icall_cdecl(site(16), guest_addr::Sound_StartAtObject, WS::kSoundDown, scene_of(self));
    }
  } else if (target != kCommonEnd) {
    c.ijump(target, 0);
    return;
  }
  finish(c, site(17), self);
}

// The linked switch: while up or locked down it follows the state of the object in its resource
// slot 0 (2 sends it to the top, 1 or 16 to the bottom, locked); otherwise it moves by the load
// like the plain switch, announcing the linked state at the top and 1 at the bottom.
GUEST_FUNCTION(0x590B0, LinkedWeightSwitch_Update) {
  uint32_t self = c.g_ecx;
  uint16_t state = ld16(self + WS::kState);
  if (state == WS::kUp || state == WS::kLocked) {
    c.icall_this(site(1), guest_addr::RegisteredObject_GetResourceData, self, 0u, 1u);
    uint32_t linked_obj = c.g_eax;
    if (linked_obj != 0)
      st32(self + WS::kLinkedState, ld32(linked_obj + GameObject::kBehaviourState));
    uint32_t linked = ld32(self + WS::kLinkedState);
    if (linked != ld32(self + WS::kLinkedActedOn)) {
      if (linked == kLinkedUp) {
        st32(self + WS::kHeight, ld32(self + WS::kUpPosition + Vec4::kY));
        st16(self + WS::kState, WS::kUp);
        c.call_this(site(2), WeightSwitch_SelectModelVariant, self);
      } else if (linked == kLinkedDown || linked == kLinkedDownToo) {
        st32(self + WS::kHeight, ld32(self + WS::kDownPosition + Vec4::kY));
        st16(self + WS::kState, WS::kLocked);
        show_variant(c, site(3), self, WS::kModelDown);
      }
      st32(self + WS::kLinkedActedOn, linked);
    }
  }
  c.icall_this(site(4), guest_addr::GameObject_SnapshotTransform, self);
  c.icall_this(site(5), guest_addr::Object_ClearModelSlotA, self);
  c.icall_this(site(6), guest_addr::Object_ClearModelSlotB, self);
  if (ld16(self + WS::kState) == WS::kLocked || !weight_switch_load_test(c, site(7), self)) {
    finish(c, site(8), self);
    return;
  }
  uint32_t target =
      ld32(guest_data::LinkedWeightSwitch_Update_JumpTable + 4 * ld16(self + WS::kState));
  float up_y = ldf32(self + WS::kUpPosition + Vec4::kY);
  float down_y = ldf32(self + WS::kDownPosition + Vec4::kY);
  if (target == kLinkedRisingBody) {
    stf32(self + WS::kHeight, ldf32(self + WS::kHeight) + ldf32(self + WS::kRiseStep));
    if (ldf32(self + WS::kHeight) >= up_y) {
      stf32(self + WS::kHeight, up_y);
      st16(self + WS::kState, WS::kUp);
      st32(self + GameObject::kBehaviourState, kLinkedUp);
      c.icall_this(site(9), guest_addr::Object_NotifyListeners, self, ld32(self + WS::kLinkedState),
                   0u);
      c.call_this(site(10), WeightSwitch_SelectModelVariant, self);
      c.icall_cdecl(site(11), guest_addr::Sound_StartAtObject, WS::kSoundUp, scene_of(self));
    }
  } else if (target == kLinkedSinkingBody) {
    stf32(self + WS::kHeight, ldf32(self + WS::kHeight) - ldf32(self + WS::kSinkStep));
    if (ldf32(self + WS::kHeight) < down_y) {
      stf32(self + WS::kHeight, down_y);
      st16(self + WS::kState, WS::kDown);
      c.icall_this(site(12), guest_addr::ListenerRegistry_NotifyMaskBits,
                   guest_data::ListenerRegistry, self, kLinkedDown, 0u);
      st32(self + GameObject::kBehaviourState, kLinkedDown);
      c.call_this(site(13), WeightSwitch_SelectModelVariant, self);
      c.icall_cdecl(site(14), guest_addr::Sound_StartAtObject, WS::kSoundDown, scene_of(self));
    }
  } else if (target != kLinkedCommonEnd) {
    c.ijump(target, 0);
    return;
  }
  finish(c, site(15), self);
}
