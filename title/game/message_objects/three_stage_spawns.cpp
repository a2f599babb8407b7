// The three-stage object's move to the centre, its escort object, the marker of the set-up, the
// objects spawned from the factory on events, its message handler and the focus camera's point.
#include <atomic>
#include <bit>

#include "runtime/core/guest.h"
#include "title/common/case_rank.h"
#include "title/common/class_chain.h"
#include "title/common/layouts.h"
#include "title/game/camera_modes/camera.h"
#include "title/game/game_state/small_object.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/game/message_objects/three_stage_object.h"
#include "title/game/object_core/node_table.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_world_object_modes.h"

namespace {
namespace T = ThreeStageObject;
namespace F = ThreeStageFactory;

// It has static storage so that it outlasts a single message; the handler passes it on with each
// event in its range.
std::atomic<bool> three_stage_message_reported{false};

uint32_t three_stage_scene(uint32_t object) { return ld32(object + RegisteredObject::kSceneObject); }

// The height under the object: link 4's scene y less one.
float three_stage_ground_y(GuestContext& c, uint32_t self) {
  // Link 4 must be resolved before this is called. The height follows the link's current scene
  // position, so it changes as the platform moves.
  uint32_t l5 = ld32(self + T::kLink4);
  return static_cast<float>(
      c.fprec_sub(ldf32(three_stage_scene(l5) + SceneObjectApi::kPosition + Vec4::kY), ldf32(guest_data::FloatOne)));
}

// Position and rotation are passed as raw words, so floats must already be bit patterns. The
// created object is left in EAX and has to be read before the next guest call.
void three_stage_create_typed(GuestContext& c, uint32_t ret, uint32_t model, uint32_t type, const uint32_t pos[4],
                              const uint32_t rot[4]) {
  c.icall_cdecl(ret, guest_addr::CreateTypedObject, model, type, pos[0], pos[1], pos[2], pos[3], rot[0], rot[1], rot[2],
                rot[3], 0u, ThreeStageSpawn::kScale);
}

constexpr uint32_t kNoVector[4] = {0, 0, 0, 0};
}  // namespace

GUEST_FUNCTION(0xB4C20, ThreeStageObject_PlaceEscortObject) {
  uint32_t self = c.g_ecx;
  // The escort shares the object's x, z and w but takes its height from the platform, not from the
  // object's own point.
  float y = three_stage_ground_y(c, self);
  uint32_t pos[4] = {ld32(self + T::kPoint + Vec4::kX), std::bit_cast<uint32_t>(y), ld32(self + T::kPoint + Vec4::kZ),
                     ld32(self + T::kPoint + Vec4::kW)};
  // An object is made only while none is recorded. If creation fails the field stays 0, and the
  // next call tries again.
  if (ld32(self + T::kEscort) == 0) {
    three_stage_create_typed(c, site(1), ThreeStageSpawn::kModel, ThreeStageSpawn::kEscortType, pos, kNoVector);
    st32(self + T::kEscort, c.g_eax);
  }
  uint32_t escort = ld32(self + T::kEscort);
  if (escort != 0) {
    uint32_t scene = three_stage_scene(escort);
    // This also runs for an escort made just above, so new and old ones end up at the same
    // position.
    for (uint32_t i = 0; i < 4; ++i) st32(scene + SceneObjectApi::kPosition + 4 * i, pos[i]);
    st8(scene + SceneObjectApi::kWorldValid, 0);
  }
  c.ret(0);
}

// The move towards the centre, undone when it would leave the movement bound.
GUEST_FUNCTION(0xB53E0, ThreeStageObject_StepMoveToTarget) {
  uint32_t self = c.g_ecx;
  float step = static_cast<float>(c.fprec_mul(ldf32(self + T::kSpeed), ldf32(guest_data::Float_3176C0)));
  uint32_t saved[4];
  // The whole point is saved as words, so an undone step restores it bit for bit.
  for (uint32_t i = 0; i < 4; ++i) saved[i] = ld32(self + T::kPoint + 4 * i);
  // Despite the method's name, the point moves towards the circle's centre, by at most the step
  // computed above if the callee keeps to its name.
  c.icall_cdecl(site(1), guest_addr::StepVectorTowards, self + T::kPoint, self + T::kCentre, step, 0u);
  // The callee leaves a float on the x87 stack. It is not used, but it must be popped or the stack
  // would fill up over repeated calls.
  c.fpop();
  uint32_t bound = ld32(self + T::kMoveBound);
  if (bound != 0) {
    c.icall_this(site(2), guest_addr::PointListAsset_TestPosition, bound, self + T::kPoint);
    // A non-zero answer rejects the whole step; no shorter or sideways move is tried. With no
    // bound recorded, every step is accepted.
    if (c.al() != 0) {
      for (uint32_t i = 0; i < 4; ++i) st32(self + T::kPoint + 4 * i, saved[i]);
    }
  }
  uint32_t scene = three_stage_scene(self);
  // The scene gets the point only after the test, so a rejected position does not reach it. The
  // escort follows last because it is placed from the same point.
  GuestVec4{scene + SceneObjectApi::kPosition}.copy_from(GuestVec4{self + T::kPoint});
  st8(scene + SceneObjectApi::kWorldValid, 0);
  c.icall_this(site(3), guest_addr::ThreeStageObject_PlaceEscortObject, self);
  c.vcall(site(4), self, T::kSlotPlaceStep, T::kTenthBits);
  c.fpop();
  c.ret(0);
}

// The marker of the area: the record of the small object at the character marked, the index of
// the progress area noted, the marker spawned. The title marks the record without a test for a
// small object at the character; with none there is no record to mark, and that step is skipped.
GUEST_FUNCTION(0xB4920, ThreeStageObject_SpawnAreaMarker) {
  c.icall_cdecl(site(1), guest_addr::FindSmallObjectAtCharacter, 0u);
  uint32_t here = c.g_eax;
  if (here != 0) {
    // Records lie one after another, so the address is the table's start plus the index times the
    // record size.
    uint32_t record = guest_data::SmallObjectRecords + SmallObjectRecord::kSize * ld32(here + SmallObject::kIndex);
    c.icall_this(site(2), guest_addr::SmallObjectRecord_SetWithGlobal, record, F::kMarkerRecordId);
  }
  c.icall_this(site(3), guest_addr::FindSmallObjectByKeys, guest_data::SmallObjectRegistry, F::kMarkerModel, 0u);
  uint32_t found = c.g_eax;
  if (found != 0) {
    c.vcall(site(4), found, 0);
    // The index is noted only when the type reported by the found object has the expected class in
    // its chain; otherwise the progress area keeps its former value.
    if (class_chain_contains(c.g_eax, guest_data::TypeDescriptor2FBFB4)) {
      st32(guest_data::GameProgressAreaIndex, ld32(found + SmallObject::kIndex));
    }
  }
  uint32_t v[4];
  // The same default vector serves as both position and rotation of the marker.
  for (uint32_t i = 0; i < 4; ++i) v[i] = ld32(guest_data::DefaultOrientation + 4 * i);
  three_stage_create_typed(c, site(5), F::kMarkerModel, F::kMarkerType, v, v);
  c.ret(0);
}

// A shot from the factory at one of two attachment points, with its effect bound to it and chained
// to this object. Where no attachment answers, the point is this object's own position; where the
// factory makes nothing, nothing more is done.
GUEST_FUNCTION(0xB4D00, ThreeStageObject_SpawnFromFactory) {
  uint32_t self = c.g_ecx;
  uint32_t flag = c.arg(0);
  uint32_t scene = three_stage_scene(self);
  // Declared outside the block because the two guest locals end with it, while the shot is needed
  // until the method returns.
  uint32_t shot = 0;
  {
    GuestLocal record(c, F::kQueryRecordSize);
    GuestLocal copy(c, Vec4::kSize);
    GuestVec4{record.addr()}.copy_from(GuestVec4{scene + SceneObjectApi::kPosition});
    // The record was filled with the object's own position first, and that is what remains if the
    // query writes nothing. A non-zero flag picks the low point and zero the high one.
    c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, scene, flag != 0 ? F::kPointLow : F::kPointHigh,
                 record.addr(), F::kQueryFlags, 0u);
    GuestVec4{copy.addr()}.copy_from(GuestVec4{record.addr()});
    c.icall_this(site(2), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, F::kKey41, F::kKey42, copy.addr(),
                 0u, 0u);
    // EAX has to be saved here, as the random call below would overwrite it.
    shot = c.g_eax;
  }
  // The draw comes before the test for a shot, so the shared random sequence advances even when
  // the factory made nothing.
  c.icall_this(site(3), guest_addr::Random_Float, guest_data::GameRandomSeed);
  double r = c.fpop();
  // The speed is one half plus a random share of the second constant. It stays a double until it
  // is stored in the shot.
  double speed = c.fprec_add(ldf32(guest_data::FloatHalf), c.fprec_mul(ldf32(guest_data::Float_315098), r));
  if (shot == 0) return c.ret(4);
  uint32_t type = F::kEffectSmall;
  // In this one animation the shot is enlarged on all three axes, its speed is multiplied and the
  // larger effect is chosen. The three changes belong together.
  if (ld32(scene + SceneObjectApi::kCurrentAnimation) == T::kAnimIdleB) {
    uint32_t shot_scene = three_stage_scene(shot);
    for (uint32_t i = 0; i < 3; ++i) stf32(shot_scene + SceneObjectApi::kScale + 4 * i, F::kLargeScale);
    st32(shot_scene + SceneObjectApi::kScale + Vec4::kW, 0);
    st8(shot_scene + SceneObjectApi::kWorldValid, 0);
    speed = c.fprec_mul(speed, ldf32(guest_data::Float_3090D0));
    type = F::kEffectLarge;
  }
  three_stage_create_typed(c, site(4), ThreeStageSpawn::kModel, type, kNoVector, kNoVector);
  uint32_t effect = c.g_eax;
  // A missing effect skips only the binding; the shot still gets its speed, its owner and its
  // place in the chain.
  if (effect != 0) {
    // The effect is tied to the shot's serial number, not to its address.
    c.icall_this(site(5), guest_addr::SpawnedObject_BindToObjectById, effect, ld32(shot + RegisteredObject::kSerialId),
                 F::kBindKey, 0u, 0.0f);
  }
  stf32(shot + F::kShotSpeed, static_cast<float>(speed));
  st32(shot + F::kShotOwner, self);
  // The object's own group link is the anchor, so the shot is inserted directly after it.
  c.icall_this(site(6), guest_addr::ListNode_InsertAfterIfUnlinked, self + GameObject::kGroupLink,
               shot + GameObject::kGroupLink);
  c.ret(4);
}

// Events 0x16000004..0x1600004E pick an action through the title's byte and jump tables; the
// base handler runs last and its EAX is the answer.
GUEST_FUNCTION(0xB4E90, ThreeStageObject_OnMessage) {
  uint32_t self = c.g_ecx;
  uint32_t message = c.arg(0);
  uint32_t parameter = c.arg(1);
  // The subtraction is unsigned, so one comparison covers both ends of the range. Event 0x16000003
  // wraps to 0xFFFFFFFF and fails, while 0x1600004E gives 0x4A, the last index accepted.
  uint32_t index = ld32(message + MessageRecord::kId) - F::kFirstEvent;
  int32_t action = -1;
  if (index <= F::kEventSpan) {
    // Two lookups are needed: the byte table turns the event into an entry, and the jump table
    // turns the entry into a case number. Outside the range the action stays -1, which matches no
    // case.
    uint32_t entry = ld8(guest_data::ThreeStageObject_OnMessage_CaseIndex + index);
    action = routine_case_or_none(guest_data::ThreeStageObject_OnMessage_JumpTable, F::kActions,
                                  guest_addr::ThreeStageObject_OnMessage, guest_data::ThreeStageObject_OnMessage_JumpTable,
                                  entry, static_cast<int32_t>(F::kActions), "ThreeStageObject_OnMessage",
                                  three_stage_message_reported);
  }
  switch (action) {
    case 0:
      // The message only raises this flag, which the set-up clears; nothing else happens here.
      st8(self + T::kReactPending, 1);
      break;
    case 1:
      c.call_this(site(1), ThreeStageObject_SpawnFromFactory, self, 0u);
      break;
    case 2:
      c.call_this(site(2), ThreeStageObject_SpawnFromFactory, self, 1u);
      break;
    case 3: {
      // The position is copied to host memory because the guest record ends with the inner block,
      // before the object is created.
      uint32_t pos[4];
      {
        GuestLocal record(c, F::kQueryRecordSize);
        uint32_t scene = three_stage_scene(self);
        GuestVec4{record.addr()}.copy_from(GuestVec4{scene + SceneObjectApi::kPosition});
        c.icall_this(site(3), guest_addr::SceneObject_QueryAttachments, scene, F::kPointDrop, record.addr(),
                     F::kQueryFlags, 0u);
        for (uint32_t i = 0; i < 4; ++i) pos[i] = ld32(record.addr() + 4 * i);
      }
      // x and z come from the attachment point, but the height is replaced by the one under the
      // object, so the drop appears at the platform.
      pos[1] = std::bit_cast<uint32_t>(three_stage_ground_y(c, self));
      three_stage_create_typed(c, site(4), ThreeStageSpawn::kModel, F::kDropType, pos, kNoVector);
      break;
    }
    default:
      break;
  }
  // The base handler gets the unchanged message for every event, whether or not an action was
  // taken.
  c.icall_this(site(5), guest_addr::EventObjectBase_OnMessage, self, message, parameter);
  c.ret(8);
}

// The point the focus camera looks at: the object's position, or in mode 9 its model position or
// a point beyond the aim on the side away from the character.
GUEST_FUNCTION(0xB5D60, ThreeStageObject_UpdateCameraFocus) {
  uint32_t self = c.g_ecx;
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  // Without a camera owner, a current camera or the focus type nothing is written, so another
  // camera's fields are not touched.
  if (owner == 0) return c.ret(0);
  uint32_t cam = ld32(owner + CameraOwner::kCurrent);
  if (cam == 0 || lds32(cam + Camera::kType) != FocusCamera::kTypeFocus) return c.ret(0);
  uint32_t out = cam + FocusCamera::kPoint;
  if (lds32(self + T::kMode) != T::kModeStrike) {
    GuestVec4{out}.copy_from(GuestVec4{three_stage_scene(self) + SceneObjectApi::kPosition});
    return c.ret(0);
  }
  // With no link flags set there is no aim to use, and the model's position is taken instead.
  if (ld32(self + T::kLinkFlags) == 0) {
    {
      GuestLocal local(c, Vec4::kSize);
      c.icall_this(site(1), guest_addr::Object_GetModelPosition, self, local.addr());
      // The result is read through the address returned in EAX, and it must be copied before the
      // local's block ends.
      GuestVec4{out}.copy_from(GuestVec4{c.g_eax});
    }
    return c.ret(0);
  }
  uint32_t aim = self + T::kAim;
  uint32_t cp = ld32(guest_data::ActiveCharacterSceneObject) + SceneObjectApi::kPosition;
  double z0 = ldf32(guest_data::FloatZero);
  // The direction from the character to the aim is kept level by a zero y. The focus point
  // therefore keeps the aim's height.
  double u[4] = {c.fprec_sub(ldf32(aim + Vec4::kX), ldf32(cp + Vec4::kX)), 0.0,
                 c.fprec_sub(ldf32(aim + Vec4::kZ), ldf32(cp + Vec4::kZ)), z0};
  double s = c.fprec_add(c.fprec_add(c.fprec_mul(u[2], u[2]), c.fprec_mul(u[1], u[1])), c.fprec_mul(u[0], u[0]));
  // A sum of squares fails this test only when it is not a number, and then no root is taken.
  if (s >= z0) {
    double len = c.fprec_sqrt(s);
    // A vector at or below the minimum length is left as it is. That avoids dividing by almost
    // nothing, and the offset added below is then tiny.
    if (len > static_cast<double>(ldf32(guest_data::NormaliseMinLength_2F03A0))) {
      double f = c.fprec_div(ldf32(guest_data::FloatOne), len);
      for (uint32_t i = 0; i < 4; ++i) u[i] = c.fprec_mul(u[i], f);
    }
  }
  double k = ldf32(guest_data::Float_307ECC);
  for (uint32_t i = 0; i < 4; ++i) {
    // The focus lies k units past the aim, seen from the character. With the character at the
    // origin and the aim at x = 3, z = 4, the direction is (0.6, 0, 0.8), so x becomes 3 + 0.6k
    // and z becomes 4 + 0.8k.
    stf32(out + 4 * i, static_cast<float>(c.fprec_add(ldf32(aim + 4 * i), c.fprec_mul(k, u[i]))));
  }
  c.ret(0);
}
