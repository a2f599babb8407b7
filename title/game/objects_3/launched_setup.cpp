// The launched object's set-up: motion parameters from its node or its spawner's record, a model
// item and a random tilt for spawned objects, the floor height, the marker item and the lifetime.
#include <bit>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_3/objects_3.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_state_object.h"

// thiscall (parameter record or 0), pops 4; EAX = 2, or -1. Without a scene object the height
// query counts as failed and the steps on the scene object are left out.
GUEST_FUNCTION(0x54590, LaunchedObject_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t params = c.arg(0);
  guest_fill32(self + LaunchedObjectFields::kVelocity, 0, 4);
  st32(self + LaunchedObjectFields::kState, 0);
  // The wait timer starts at zero, stamped with the current clock, so no time is owed when the
  // object first begins to wait.
  st32(self + LaunchedObjectFields::kWaitTimer + CountdownTimer::kRemaining, 0);
  st32(self + LaunchedObjectFields::kWaitTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  st32(self + LaunchedObjectFields::kBlinkPhase, 0);
  st32(self + LaunchedObjectFields::kBlinkStep, 0);
  // The answer starts at -1, and one of the two branches below must run to its end to make it 2. A
  // failed height query later turns it back to -1.
  uint32_t result = 0xFFFFFFFFu;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  // An object with a node takes its parameters from there and ignores the record argument. The
  // answer of the model call isn't looked at, so this branch gives 2 even when that call returns
  // 0.
  if (node != 0) {
    c.icall_this(site(1), guest_addr::LoadMotionParameters, self);
    c.icall_this(site(2), guest_addr::Object_CreateModelFromMember16, self);
    result = 2;
  } else {
    if (params != 0) {
      guest_copy(self + LaunchedObjectFields::kParams, params, 4 * LaunchedObjectFields::kParamWords);
    } else {
      guest_fill32(self + LaunchedObjectFields::kParams, 0, LaunchedObjectFields::kParamWords);
      // Must follow the fill, which would wipe it. The other words stay zero, so the flags are
      // clear and the lifetime timer below is not started.
      st32(self + LaunchedObjectFields::kItemId, LaunchedObjectFields::kDefaultItem);
    }
    c.icall_cdecl(site(3), guest_addr::SortedKeyTable_Find, LaunchedObjectFields::kModelRecord);
    uint32_t record = c.g_eax;
    // If the record isn't found or no item is made, nothing is attached or tilted and the result
    // stays -1, but the rest of the set-up still runs.
    if (record != 0) {
      c.icall_cdecl(site(4), guest_addr::CreateItemForTypedRecord, record, ld32(self + LaunchedObjectFields::kItemId));
      uint32_t item = c.g_eax;
      if (item != 0) {
        c.icall_this(site(5), guest_addr::SceneObject_Attach, scene, item);
        c.icall_this(site(6), guest_addr::Random_Float, guest_data::GameRandomSeed);
        double r = c.fpop();
        // The two products are rounded separately under the FPU control word, the inner one first,
        // so regrouping them can change the last bit of the tilt.
        double k = c.fprec_mul(ldf32(guest_data::FloatDegreesToRadians), c.fprec_mul(ldf32(guest_data::Float_2F775C), r));
        uint32_t rot = scene + LaunchedObjectFields::kSceneRotation;
        stf32(rot + Vec4::kX, static_cast<float>(c.fprec_add(ldf32(rot + Vec4::kX), k)));
        stf32(rot + Vec4::kZ, static_cast<float>(c.fprec_add(ldf32(rot + Vec4::kZ), k)));
        // The rotation was written straight into the scene object, so its transform is marked as
        // not valid. The height step below does the same after moving the position.
        st8(scene + PlacedScene::kTransformValid, 0);
        result = 2;
      }
    }
  }
  bool answered = false;
  {
    GuestLocal answer(c, LaunchedObjectFields::kHeightAnswerSize);
    if (scene != 0) {
      c.icall_cdecl(site(7), guest_addr::InvokeLinked324Slot75, answer.addr(), scene);
      answered = c.al() != 0;
    }
    if (answered) {
      uint32_t height = ld32(answer.addr() + LaunchedObjectFields::kHeightAnswerWord);
      // The height is stored as raw bits and read as a float just for the sum. Only an object with
      // a node is raised: y 2.0 with a height of 0.75 becomes 2.75, while a spawned one keeps its
      // position.
      st32(self + LaunchedObjectFields::kFloorOffset, height);
      if (node != 0) {
        uint32_t y = scene + LaunchedObjectFields::kScenePosition + Vec4::kY;
        stf32(y, static_cast<float>(c.fprec_add(ldf32(y), std::bit_cast<float>(height))));
        st8(scene + PlacedScene::kTransformValid, 0);
      }
    } else {
      result = 0xFFFFFFFFu;
    }
  }
  c.icall_this(site(8), guest_addr::GameObject_EnsureAttachment, self, LaunchedObjectFields::kMarkerOptions,
               ld32(guest_data::MarkerHeight), LaunchedObjectFields::kMarkerItem, LaunchedObjectFields::kMarkerRecord);
  if (scene != 0) {
    c.icall_this(site(9), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager,
                 LaunchedObjectFields::kGroupMask);
  }
  c.icall_this(site(10), guest_addr::GameObject_SetFlags, self, LaunchedObjectFields::kObjectFlags);
  // The flags come from the node or the record, so this test has to follow the parameter loading.
  // With the bit clear, the lifetime timer's words are left as they were.
  if ((ld8(self + LaunchedObjectFields::kParams) & LaunchedObjectFields::kFlagLifetime) != 0) {
    st32(self + LaunchedObjectFields::kLifeTimer + CountdownTimer::kRemaining, ld32(self + LaunchedObjectFields::kLifetime));
    st32(self + LaunchedObjectFields::kLifeTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  }
  c.g_eax = result;
  c.ret(4);
}
