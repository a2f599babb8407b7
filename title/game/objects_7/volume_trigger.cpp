// The volume resource node with its shape record, and the volume trigger object: its lifecycle,
// small methods, set-up (the oriented volume) and per-frame step (distance, entry report).
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_7/volume_trigger.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/platform.h"

namespace {

namespace Trigger = VolumeTriggerObject;

// Drops the model item: marked with bit 0x10 and forgotten.
void trigger_drop_model(uint32_t self) {
  uint32_t item = ld32(self + Trigger::kModel);
  if (item == 0) return;
  // The item is only marked, not freed here. Clearing the pointer afterwards makes a repeated drop
  // do nothing.
  st8(item + VolumeTriggerModel::kFlags, ld8(item + VolumeTriggerModel::kFlags) | Trigger::kModelDropped);
  st32(self + Trigger::kModel, 0);
}

// The clear mask is applied first, so a bit given in both masks ends up set.
void trigger_set_flags(uint32_t self, uint32_t clear, uint32_t set) {
  st32(self + Trigger::kFlags, (ld32(self + Trigger::kFlags) & ~clear) | set);
}

// Marks the places where a kept x87 value is rounded to a float.
float trigger_f(double v) { return static_cast<float>(v); }

}  // namespace

// Allocates and builds a resource node, returning 0 when the allocation fails. The query part is
// constructed in place inside the node, so it has no allocation of its own here.
GUEST_FUNCTION(0x8DAF0, VolumeResourceNode_Create) {
  uint32_t eh = guest_eh_link(c, guest_addr::VolumeObject_Create_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, VolumeResourceNode::kSize, 0u);
  uint32_t self = c.g_eax;
  guest_eh_set_state(eh, 0);
  if (self != 0) {
    st32(self, guest_data::ResourceNode_vtable);
    c.icall_this(site(2), guest_addr::ModelQuery_Construct, self + VolumeResourceNode::kQuery);
    st32(self + VolumeResourceNode::kWord144, 0);
    st32(self + VolumeResourceNode::kWord152, 0);
    st16(self + VolumeResourceNode::kHalf156, 0);
    // Initialisation runs while the base vtable is in place; the node's own table is written only
    // afterwards, so virtual calls made during it would reach the base entries.
    c.icall_this(site(3), guest_addr::ResourceNode_Init, self);
    st32(self, guest_data::VolumeResourceNode_vtable);
  }
  guest_eh_unlink(c, eh);
  c.g_eax = self;
  c.ret(0);
}

// EAX = the cursor after the read: four bytes on when the description carries a shape record.
GUEST_FUNCTION(0x8DF00, VolumeResourceNode_LoadRecord) {
  uint32_t self = c.g_ecx;
  uint32_t cursor = c.arg(0), description = c.arg(1), root = c.arg(2);
  if ((ld32(description + VolumeShapeSource::kDescriptionFlags) & VolumeResourceNode::kHasShape) == 0) {
    // Without a shape the record is zeroed, so no old contents remain, and the cursor is returned
    // unmoved because nothing was read.
    guest_fill32(self + VolumeResourceNode::kShape, 0, VolumeShapeRecord::kSize / 4);
    c.g_eax = cursor;
    c.ret(12);
    return;
  }
  // The description stream holds an index only; the record itself lies in a table reached from the
  // root.
  uint32_t index = ld32(cursor);
  c.icall_cdecl(site(1), guest_addr::EmptyFunction, 0u, guest_data::VolumeResourceNode_LoadTraceArg, index);
  // Both offsets are relative to the field that holds them, not to the root: a field at address A
  // holding 0x40 points to A + 0x40. The first leads to the table, the second from there to the
  // record array.
  uint32_t table = root + VolumeShapeSource::kRootTable + ld32(root + VolumeShapeSource::kRootTable);
  uint32_t array = table + VolumeShapeSource::kTableArray + ld32(table + VolumeShapeSource::kTableArray);
  // The record is copied by value into the node, with the index scaled by the record size.
  c.call_this(site(2), VolumeShapeRecord_Copy, self + VolumeResourceNode::kShape, array + index * VolumeShapeRecord::kSize);
  c.g_eax = cursor + 4;
  c.ret(12);
}

// Copies field by field in each field's own width and the tail as raw words, so no value is
// converted on the way. EAX returns the destination.
GUEST_FUNCTION(0x8DF80, VolumeShapeRecord_Copy) {
  uint32_t self = c.g_ecx, src = c.arg(0);
  st32(self + VolumeShapeRecord::kWord0, ld32(src + VolumeShapeRecord::kWord0));
  st16(self + VolumeShapeRecord::kHalf4, ld16(src + VolumeShapeRecord::kHalf4));
  st8(self + VolumeShapeRecord::kKind, ld8(src + VolumeShapeRecord::kKind));
  st8(self + VolumeShapeRecord::kByte7, ld8(src + VolumeShapeRecord::kByte7));
  for (uint32_t k = 0; k < VolumeShapeRecord::kTailWords; ++k) {
    st32(self + VolumeShapeRecord::kSizes + 4 * k, ld32(src + VolumeShapeRecord::kSizes + 4 * k));
  }
  c.g_eax = self;
  c.ret(4);
}

// Runs the base constructor first, then clears the trigger's own fields and installs its vtable.
// Setup later fills the entry key, entry id and node flags from the resource node.
GUEST_FUNCTION(0x8E1B0, VolumeTriggerObject_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  st32(self + Trigger::kFlags, 0);
  st32(self + Trigger::kEntryKey, 0);
  st32(self + Trigger::kEntryId, 0);
  st32(self + Trigger::kNodeFlags, 0);
  st32(self + Trigger::kScreenId, 0);
  st32(self + Trigger::kModel, 0);
  // Cleared so that the first ready query can start the ready event.
  st8(self + Trigger::kReported, 0);
  st32(self, guest_data::VolumeTriggerObject_vtable);
  // Until the first step measures a distance, the trigger counts as far away.
  stf32(self + Trigger::kDistance, Trigger::kFarDistance);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x8E200, VolumeTriggerObject_Create) {
  uint32_t eh = guest_eh_link(c, guest_addr::VolumeObject_Create_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, Trigger::kSize, 0u);
  uint32_t self = c.g_eax;
  guest_eh_set_state(eh, 0);
  // The result is the allocated address, or 0 without construction when memory runs out.
  if (self != 0) c.call_this(site(2), VolumeTriggerObject_Construct, self);
  guest_eh_unlink(c, eh);
  c.g_eax = self;
  c.ret(0);
}

GUEST_ENTRY(0x8E260, VolumeTriggerObject_Create_Entry8E260, VolumeTriggerObject_Create);

// Restores the trigger's own vtable, removes the screen counter, then runs the base destructor.
// The model item is not dropped here; Shutdown, ReleaseModel and Step do that.
GUEST_FUNCTION(0x8D940, VolumeTriggerObject_Destruct) {
  uint32_t self = c.g_ecx;
  uint32_t eh = guest_eh_link(c, guest_addr::VolumeTriggerObject_Destruct_Unwind);
  st32(self, guest_data::VolumeTriggerObject_vtable);
  guest_eh_set_state(eh, 0);
  c.icall_this(site(1), guest_addr::GameObject_DeleteScreenCounter, self);
  // The state returns to -1 once the trigger's own clean-up is over, before the base destructor
  // takes the object.
  guest_eh_set_state(eh, -1);
  c.icall_this(site(2), guest_addr::GameObject_Destruct, self);
  guest_eh_unlink(c, eh);
  c.ret(0);
}

GUEST_FUNCTION(0x8DB80, VolumeTriggerObject_DeletingDestruct) { deleting_dtor(c, site, VolumeTriggerObject_Destruct); }

// 3 ready, 4 ready and answered; any other state of the resource node as it is.
GUEST_FUNCTION(0x8D990, VolumeTriggerObject_QueryReadyState) {
  uint32_t self = c.g_ecx;
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  // Without a node there is no state to ask for: 0, as an unanswered call gives.
  uint32_t s = 0;
  if (node != 0) {
    c.vcall(site(1), node, VolumeTriggerNode::kSlotReadyState);
    s = c.g_eax;
  }
  // Only the ready state is refined below; a node in another state gives its answer unchanged,
  // even when the ready answer is forced.
  if (s == Trigger::kReady) {
    uint32_t member = ld32(self + GameObject::kWord860);
    // The forced flag answers at once, without starting the event or marking it as reported.
    if ((ld32(self + Trigger::kFlags) & Trigger::kReadyForced) != 0) {
      s = Trigger::kReadyAnswered;
    } else if (member != 0) {
      // The first query starts the event and already counts as answered. Later ones give 4 while
      // the event runs and 3 when it has ended, so the event is not started again by asking.
      if (ld8(self + Trigger::kReported) == 0) {
        c.icall_this(site(2), guest_addr::ScriptMachine_StartEvent, member, Trigger::kReadyEvent);
        st8(self + Trigger::kReported, 1);
        s = Trigger::kReadyAnswered;
      } else {
        c.icall_this(site(3), guest_addr::ScriptMachine_IsEventRunning, member, Trigger::kReadyEvent);
        s = c.al() != 0 ? Trigger::kReadyAnswered : Trigger::kReady;
      }
    }
  }
  c.g_eax = s;
  c.ret(0);
}

// The distance times the title's hundred, converted to an integer in EDX:EAX.
GUEST_FUNCTION(0x8D9F0, VolumeTriggerObject_GetScaledDistance) {
  uint32_t self = c.g_ecx;
  // The product is left on the x87 stack for the conversion routine, which is entered by a jump
  // and so returns straight to the caller. It truncates: a distance of 1.256 becomes 125.
  c.fpush(c.fprec_mul(ldf32(self + Trigger::kDistance), ldf32(guest_data::FloatHundred)));
  c.ijump(guest_addr::Crt_ftol);
}

// Finished makes Step return -1 and stop running the script. The forced ready answer is withdrawn
// in the same write.
GUEST_FUNCTION(0x8DA10, VolumeTriggerObject_Finish) {
  uint32_t self = c.g_ecx;
  trigger_set_flags(self, Trigger::kReadyForced, Trigger::kFinished);
  c.icall_this(site(1), guest_addr::GameObject_SetScreenCounterValue, self, Trigger::kFinishCode);
  c.ret(0);
}

// Unlike Finish, this leaves the script running in each step; Step then returns 0 instead of 2 and
// marks the resource node. If both flags are set, finished wins.
GUEST_FUNCTION(0x8DA30, VolumeTriggerObject_Suspend) {
  uint32_t self = c.g_ecx;
  trigger_set_flags(self, Trigger::kReadyForced, Trigger::kSuspended);
  c.icall_this(site(1), guest_addr::GameObject_SetScreenCounterValue, self, Trigger::kFinishCode);
  c.ret(0);
}

// Mode 1 goes to an existing model only; unlike ShowModel, this does not create one.
GUEST_FUNCTION(0x8DA50, VolumeTriggerObject_PlayModel) {
  uint32_t item = ld32(c.g_ecx + Trigger::kModel);
  if (item != 0) c.icall_this(site(1), guest_addr::ModelItem_SetMode, item, 1u);
  c.ret(0);
}

GUEST_FUNCTION(0x8DA70, VolumeTriggerObject_StopModel) {
  uint32_t item = ld32(c.g_ecx + Trigger::kModel);
  if (item != 0) c.icall_this(site(1), guest_addr::ModelItem_SetMode, item, 0u);
  c.ret(0);
}

// Codes 1 and 0 force and release the ready answer; others go to the base handler.
GUEST_FUNCTION(0x8DA90, VolumeTriggerObject_HandleCommand) {
  uint32_t self = c.g_ecx;
  uint32_t code = c.arg(0);
  if (code == 1 || code == 0) {
    if (code == 1) {
      // From here on a ready node is reported as 4, whatever the ready event is doing, until code
      // 0, Finish or Suspend clears the bit.
      trigger_set_flags(self, 0, Trigger::kReadyForced);
    } else {
      trigger_set_flags(self, Trigger::kReadyForced, 0);
    }
    c.ret(4);
    return;
  }
  // A jump, not a call: the argument stays on the stack, and the base handler takes it and returns
  // to the caller.
  c.ijump(guest_addr::GameObject_HandleScriptEvent, 4);
}

GUEST_FUNCTION(0x8DBA0, VolumeTriggerObject_SetScreenId) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t screen = ld32(guest_data::GameStateInGameScreen);
  // The top byte of the id gives its class. An id of another class, or a call with no game screen
  // present, leaves the stored id as it was.
  if ((id & 0xFF000000u) == Trigger::kScreenClass && screen != 0) {
    c.icall_this(site(1), guest_addr::ScreenObject_Member396Request, screen, id, Trigger::kScreenRequestTime);
    st32(self + Trigger::kScreenId, id);
  }
  c.ret(4);
}

GUEST_FUNCTION(0x8DC70, VolumeTriggerObject_ShowModel) {
  uint32_t self = c.g_ecx;
  uint32_t item = ld32(self + Trigger::kModel);
  // An existing model is only switched to mode 2; it is not created or attached again.
  if (item != 0) {
    c.icall_this(site(1), guest_addr::ModelItem_SetMode, item, 2u);
    c.ret(0);
    return;
  }
  // The key was copied from the resource node in Setup, so a model cannot be found by it before
  // then.
  c.icall_cdecl(site(2), guest_addr::SortedKeyTable_Find, ld32(self + Trigger::kEntryKey));
  uint32_t record = c.g_eax;
  // A record whose flags word is zero yields no model, just like a missing record.
  if (record != 0 && ld32(record + VolumeTriggerNode::kFlags) != 0) {
    c.icall_cdecl(site(3), guest_addr::CreateItemForTypedRecord, record, ld32(self + Trigger::kEntryId));
    st32(self + Trigger::kModel, c.g_eax);
  }
  item = ld32(self + Trigger::kModel);
  // Read again because creation may have returned 0; only a real item is attached to the trigger's
  // scene object.
  if (item != 0) {
    c.icall_this(site(4), guest_addr::SceneObject_Attach, ld32(self + RegisteredObject::kSceneObject), item);
    // A new model starts in mode 0, so it takes a further call, such as PlayModel, to change that.
    c.icall_this(site(5), guest_addr::ModelItem_SetMode, item, 0u);
    st8(item + VolumeTriggerModel::kLayer, Trigger::kModelDrawLayer);
  }
  c.ret(0);
}

// The model is dropped before the virtual hook runs, so the hook finds the trigger without one.
// The screen id is passed on last, as 0 if none was ever accepted.
GUEST_FUNCTION(0x8DFF0, VolumeTriggerObject_Shutdown) {
  uint32_t self = c.g_ecx;
  trigger_drop_model(self);
  c.vcall(site(1), self, Trigger::kSlotShutdownHook);
  c.icall_this(site(2), guest_addr::ScriptCmd_StepScreenIfWord456, self, ld32(self + Trigger::kScreenId));
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x8E190, VolumeTriggerObject_ReleaseModel) {
  trigger_drop_model(c.g_ecx);
  c.ret(0);
}

// EAX = 2, or -1 when the counter member cannot be made.
GUEST_FUNCTION(0x8DCF0, VolumeTriggerObject_Setup) {
  uint32_t self = c.g_ecx;
  // The script context comes first: if it cannot be made, Setup returns before touching the entry
  // fields, the model or the volume.
  c.icall_this(site(1), guest_addr::GameObject_CreateScriptContext, self);
  if (c.al() == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) {
    // These copies must precede the model creation below, since the key and id are what a model is
    // looked up by.
    st32(self + Trigger::kEntryKey, ld32(node + VolumeTriggerNode::kEntryKey));
    st32(self + Trigger::kEntryId, ld32(node + VolumeTriggerNode::kEntryId));
    st32(self + Trigger::kNodeFlags, ld32(node + VolumeTriggerNode::kFlags));
    if ((ld32(self + Trigger::kNodeFlags) & Trigger::kCreateModel) != 0) {
      c.icall_this(site(2), guest_addr::Object_CreateModelFromMember16, self);
    }
    if ((ld32(node + VolumeTriggerNode::kFlags32) & VolumeTriggerNode::kVolumeFlag) != 0) {
      trigger_set_flags(self, 0, Trigger::kVolumeActive);
    }
  }
  // The node is used without a test in this block, which relies on the flag having been set from a
  // present node.
  if ((ld32(self + Trigger::kFlags) & Trigger::kVolumeActive) != 0) {
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    GuestLocal m(c, Matrix4::kSize), v(c, Vec4::kSize), q(c, Vec4::kSize);
    // Builds the world matrix for row vectors from the scene object's three angles: the z turn
    // applies first, then y, then x. All zero gives the identity; a quarter turn in y alone gives
    // a first row of (0, 0, -1) and a third row of (1, 0, 0).
    double a = ldf32(scene + SceneNode::kRotation + Vec4::kX);
    double b = ldf32(scene + SceneNode::kRotation + Vec4::kY);
    double cc_ = ldf32(scene + SceneNode::kRotation + Vec4::kZ);
    // The sines and cosines stay as the x87 leaves them; each product is stored as a float.
    double sa = x87_step::fsin(c, a), ca = x87_step::fcos(c, a);
    double sb = x87_step::fsin(c, b), cb = x87_step::fcos(c, b);
    double sc = x87_step::fsin(c, cc_), cc = x87_step::fcos(c, cc_);
    // Rounds every product to a float before it is added or subtracted. Folding the sums into
    // longer expressions would change the last bits of the matrix.
    auto mul = [&](double x, double y) { return trigger_f(c.fprec_mul(x, y)); };
    float ccsb = mul(cc, sb), sbsc = mul(sb, sc);
    GuestMat4 mat{m.addr()};
    mat.set(0, 0, mul(cb, cc));
    mat.set(0, 1, trigger_f(c.fprec_add(mul(sc, ca), mul(sa, ccsb))));
    mat.set(0, 2, trigger_f(c.fprec_sub(mul(sa, sc), mul(ccsb, ca))));
    mat.set(0, 3, 0.0f);
    mat.set(1, 0, -mul(cb, sc));
    mat.set(1, 1, trigger_f(c.fprec_sub(mul(cc, ca), mul(sa, sbsc))));
    mat.set(1, 2, trigger_f(c.fprec_add(mul(sa, cc), mul(sbsc, ca))));
    mat.set(1, 3, 0.0f);
    mat.set(2, 0, trigger_f(sb));
    mat.set(2, 1, -mul(sa, cb));
    mat.set(2, 2, mul(cb, ca));
    mat.set(2, 3, 0.0f);
    // Copies all four position components into the last row, so w has to be set to 1 afterwards,
    // not before.
    GuestVec4{mat.at(3, 0)}.copy_from(GuestVec4{scene + SceneNode::kPosition});
    mat.set(3, 3, ldf32(guest_data::FloatOne));
    // This vector goes in as zero and is read back below as the translation of the volume matrix.
    guest_fill32(v.addr(), 0, 4);
    c.icall_this(site(3), guest_addr::TransformRecord_SetRelative, self + Trigger::kVolume,
                 node + VolumeResourceNode::kShape, v.addr(), m.addr());
    // The matrix is built from the inverse of the volume's orientation, so it turns the opposite
    // way to the volume itself.
    c.icall_this(site(4), guest_addr::Quat_Inverse, self + Trigger::kVolumeQuat, q.addr());
    c.icall_this(site(5), guest_addr::QuatToMatrix, self + Trigger::kVolumeMatrix, q.addr());
    GuestMat4 vm{self + Trigger::kVolumeMatrix};
    // The translation row is filled in after the quaternion conversion, which works on the same
    // matrix and could otherwise overwrite it.
    vm.set(3, 0, ldf32(v.addr() + Vec4::kX));
    vm.set(3, 1, ldf32(v.addr() + Vec4::kY));
    vm.set(3, 2, ldf32(v.addr() + Vec4::kZ));
    vm.set(3, 3, ldf32(guest_data::FloatOne));
  }
  c.vcall(site(6), self, Trigger::kSlot37, 0u, 0u);
  c.g_eax = 2;
  c.ret(0);
}

// EAX = -1 once finished, 0 while suspended, else 2.
GUEST_FUNCTION(0x8E030, VolumeTriggerObject_Step) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t char_scene = ld32(guest_data::ActiveCharacterSceneObject);
  if (ld32(guest_data::ActiveCharacter) == 0) {
    // Stored as a raw word, so the constant is a bit pattern and not a number to convert.
    st32(self + Trigger::kDistance, Trigger::kNoCharacterDistance);
  } else {
    // Only x and z count, so height is ignored: offsets of 3 and 4 give a distance of 5 however
    // far above the character is.
    double dx = c.fprec_sub(ldf32(scene + SceneNode::kPosition + Vec4::kX), ldf32(char_scene + SceneNode::kPosition + Vec4::kX));
    double dz = c.fprec_sub(ldf32(scene + SceneNode::kPosition + Vec4::kZ), ldf32(char_scene + SceneNode::kPosition + Vec4::kZ));
    double s = c.fprec_add(c.fprec_mul(dx, dx), c.fprec_mul(dz, dz));
    double zero = ldf32(guest_data::FloatZero);
    // The test for a negative sum keeps the square root from being given one.
    stf32(self + Trigger::kDistance, trigger_f(s < zero ? zero : c.fprec_sqrt(s)));
  }
  uint32_t item = ld32(self + Trigger::kModel);
  // A model that reports itself finished is let go here, so a later ShowModel creates a new one.
  if (item != 0 && ld8(item + VolumeTriggerModel::kFinished) != 0) trigger_drop_model(self);
  // The volume test reads the character's scene object unchecked: without one it is skipped.
  if ((ld32(self + Trigger::kFlags) & Trigger::kVolumeActive) != 0 && char_scene != 0) {
    // The position is passed by value as four raw words, followed by the addresses of the volume
    // and its matrix.
    c.icall_cdecl(site(1), guest_addr::TransformRoutineA, ld32(char_scene + SceneNode::kPosition + Vec4::kX),
                  ld32(char_scene + SceneNode::kPosition + Vec4::kY), ld32(char_scene + SceneNode::kPosition + Vec4::kZ),
                  ld32(char_scene + SceneNode::kPosition + Vec4::kW), self + Trigger::kVolume,
                  self + Trigger::kVolumeMatrix);
    if (c.g_eax != 0) {
      // The enter event starts only on the change from outside to inside. Staying inside does
      // nothing more, and leaving clears the bit so that the next entry reports again. The bit is
      // set even when there is no script member to receive the event.
      if ((ld32(self + Trigger::kFlags) & Trigger::kInside) == 0) {
        trigger_set_flags(self, 0, Trigger::kInside);
        uint32_t member = ld32(self + GameObject::kWord860);
        if (member != 0) c.icall_this(site(2), guest_addr::ScriptMachine_StartEvent, member, Trigger::kEnterEvent);
      }
    } else {
      trigger_set_flags(self, Trigger::kInside, 0);
    }
  }
  // The script runs after the distance and volume have been updated, so it sees this frame's
  // values.
  if ((ld32(self + Trigger::kFlags) & Trigger::kFinished) == 0) {
    c.icall_this(site(3), guest_addr::GameObject_RunScript, self);
  }
  // The flags are read again because the script may have finished or suspended the trigger during
  // this very step.
  uint32_t flags = ld32(self + Trigger::kFlags);
  if ((flags & Trigger::kFinished) != 0) {
    c.g_eax = 0xFFFFFFFFu;
  } else if ((flags & Trigger::kSuspended) != 0) {
    uint32_t node = ld32(self + RegisteredObject::kResourceNode);
    // The mark is added with an OR, so the node's other marks survive.
    if (node != 0) st8(node + VolumeTriggerNode::kMarks, ld8(node + VolumeTriggerNode::kMarks) | VolumeTriggerNode::kSuspendedMark);
    c.g_eax = 0;
  } else {
    c.g_eax = 2;
  }
  c.ret(0);
}

// Turns the trigger about the vertical axis to face the active character, changing only the y
// angle of its rotation.
GUEST_FUNCTION(0x8DBE0, VolumeTriggerObject_FaceActiveCharacter) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t char_scene = ld32(guest_data::ActiveCharacterSceneObject);
  // The offset to the character stays on the x87 stack into the arctangent.
  double d[4];
  for (uint32_t k = 0; k < 4; ++k) {
    d[k] = c.fprec_sub(ldf32(char_scene + SceneNode::kPosition + 4 * k), ldf32(scene + SceneNode::kPosition + 4 * k));
  }
  // The rotation is about to change, so the scene object's world transform is flagged as no longer
  // valid.
  st8(scene + SceneNode::kWorldValid, 0);
  // The added pi is needed because the object's forward direction is -z. A character straight
  // along +z gives an arctangent of 0 and a yaw of pi; one along +x gives pi/2 + pi = 3pi/2.
  double yaw = c.fprec_add(x87_step::fpatan(c, d[0], d[2]), ldf32(guest_data::FloatPi));
  stf32(scene + SceneNode::kRotation + Vec4::kY, trigger_f(yaw));
  c.ret(0);
}

