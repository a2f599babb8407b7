// The three-stage object's set-up: its model item, its facing, the focus camera, the stage's
// point lists and links, the circle it moves on, and the arrangement of the stage it was saved in.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/message_objects/three_stage_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_class_factories.h"

namespace {
namespace T = ThreeStageObject;
namespace SC = ThreeStageScene;

uint32_t three_stage_scene_of(uint32_t object) { return ld32(object + RegisteredObject::kSceneObject); }

// The y comes through the scene object, so `object` must be non-zero. The raw float is returned
// for the caller to subtract from at the precision it has set.
float three_stage_scene_y(uint32_t object) {
  return ldf32(three_stage_scene_of(object) + SceneObjectApi::kPosition + Vec4::kY);
}
}  // namespace

// EAX = 2 on every path.
GUEST_FUNCTION(0xB5FF0, ThreeStageObject_SetUp) {
  // The scene object and, below, the character's scene object are each read once and kept in host
  // variables for the whole set-up. Nearly every later step writes through these two addresses.
  uint32_t self = c.g_ecx;
  uint32_t scene = three_stage_scene_of(self);
  st32(scene + SceneObjectApi::kCurrentAnimation, T::kAnimReset);

  // The model item.
  c.icall(site(1), guest_addr::NewObject396);
  // With no item the whole block is skipped, including the flag on this object, and the rest of
  // the set-up runs unchanged.
  uint32_t item = c.g_eax;
  if (item != 0) {
    // The resource is looked up first because its address leaves in EAX, which the attach call
    // would overwrite. The item is attached to the scene before its load slot is called.
    c.icall_cdecl(site(2), guest_addr::SortedKeyTable_Find, SC::kModelResource);
    uint32_t res = c.g_eax;
    c.icall_this(site(3), guest_addr::SceneObject_Attach, scene, item);
    c.vcall(site(4), item, SC::kSlotItemLoad, res, SC::kModelVariant);
    for (uint32_t i = 0; i < SC::kChannels; ++i) {
      // Each channel has its own call site: three channels use sites 5, 6 and 7, and the rate call
      // below starts at 8. More channels would need the later site numbers moved.
      c.icall_this(site(5 + i), guest_addr::AnimatedModel_SetChannelPruning, item, i,
                   static_cast<uint32_t>(SC::kChannelValue), SC::kChannelFlag);
    }
    st8(item + SC::kItemTransformFlags, SC::kItemTransformValue);
    c.icall_this(site(8), guest_addr::RateNode_SetRate, item, SC::kItemRate);
    c.icall_this(site(9), guest_addr::RegisteredObject_SetFlag4, self);
  }

  // Facing away from the character.
  uint32_t pos = scene + SceneObjectApi::kPosition;
  uint32_t character_scene = ld32(guest_data::ActiveCharacterSceneObject);
  uint32_t cpos = character_scene + SceneObjectApi::kPosition;
  // The differences run from the character to this object, and they stay doubles so that they are
  // not rounded to float before the arc tangent.
  double dx = c.fprec_sub(ldf32(pos + Vec4::kX), ldf32(cpos + Vec4::kX));
  double dz = c.fprec_sub(ldf32(pos + Vec4::kZ), ldf32(cpos + Vec4::kZ));
  // FPATAN divides the second stack entry by the top one, so dx goes first and dz last. That gives
  // a yaw measured from +z: dx = 3 and dz = 4 give about 0.6435.
  c.fpush(dx);
  c.fpush(dz);
  x87_op_fpatan(c);
  uint32_t rot = scene + SceneObjectApi::kRotation;
  stf32(rot + Vec4::kY, static_cast<float>(c.fpop()));
  st32(rot + Vec4::kX, 0);
  st32(rot + Vec4::kZ, 0);
  st32(rot + Vec4::kW, 0);
  // The rotation was written straight into memory, so the valid flag is cleared here. The same
  // store follows each direct write of a position below.
  st8(scene + SceneObjectApi::kWorldValid, 0);

  // The zero fill comes before the non-zero contact words, since a fill that covers them would
  // erase them if it ran later.
  guest_fill32(self + EventObjectBase::kRecord, 0, EventObjectBase::kRecordWords);
  st32(self + ThreeStageRecord::kContactMask, 0xFFFFFFFFu);
  st32(self + ThreeStageRecord::kContactQueryFlags, ThreeStageRecord::kContactQueryFlagsValue);
  st32(self + ThreeStageRecord::kWord1112, 0);

  // The focus camera is made on the character's scene object for every stage. Only the ended stage
  // replaces it further down.
  c.icall_cdecl(site(10), guest_addr::CameraCreateByType, static_cast<uint32_t>(FocusCamera::kTypeFocus),
                FocusCamera::kCreateMode, character_scene, 0u, 0u);
  if (scene != 0) {
    c.icall_this(site(11), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, SC::kGroupMask);
  }
  st32(scene + SC::kParamData, self + EventObjectBase::kParamBlockData);
  // The flag is merged with an OR so that the other render bits survive, and it is set only once
  // the parameter pointer above is in place.
  st16(scene + SC::kRenderFlags, static_cast<uint16_t>(ld16(scene + SC::kRenderFlags) | SC::kUsesParamData));
  c.vcall(site(12), self, T::kSlotParamBlock, self + EventObjectBase::kParamBlock);
  c.icall_this(site(13), guest_addr::GameObject_SetFlags, self, SC::kFlagsMask);
  c.icall_this(site(14), guest_addr::Object_EnsureSub212, ld32(guest_data::CameraOwnerPtr));
  uint32_t keys = c.g_eax;
  if (keys != 0) {
    c.icall_this(site(15), guest_addr::KeyValueArray_Set, keys, SC::kCameraKey, guest_data::TypeDescriptor_3170C4);
  }

  // Links and spawned objects are zeroed before the loaders run, so a slot that no loader fills
  // reads as "none". The stage and the phase are not reset here, because the branches below depend
  // on their incoming values.
  guest_fill32(self + T::kLinks, 0, T::kLinkCount);
  st32(self + T::kLinkFlags, 0);
  st32(self + T::kEscort, 0);
  guest_fill32(self + T::kSpawned, 0, T::kSpawnedCount);
  st8(self + T::kReactPending, 0);
  c.icall_this(site(16), guest_addr::ThreeStageObject_LoadStageRefs, self);
  // This zero is the base to which the lowering of a resumed stage is added later.
  st32(self + T::kTotalLowering, 0);
  st32(self + T::kHits, 0);
  st32(self + T::kCountdown, 0);
  st32(self + T::kCycleCount, 0);
  // The value is a float held as its bit pattern, so it is stored as a word without conversion.
  st32(self + T::kSpeed, T::kSpeedBits);
  st32(self + T::kMode, 0);
  c.icall_std(site(17), guest_addr::AssetRefB_Create, ThreeStageCircle::kBoundId, 0u);
  st32(self + T::kMoveBound, c.g_eax);

  // The circle: centre and radii from the first entry of the circle record. An entry offset of 0
  // names no entry (the title would read guest address 0): the fields then keep their values.
  c.icall_cdecl(site(18), guest_addr::LookupIdOrNone, ThreeStageCircle::kId);
  uint32_t record = c.g_eax;
  if (record != 0) {
    // The stored offset counts from its own field, not from the start of the record. With 8 stored
    // at record + 76, the entry begins at record + 84.
    uint32_t at = record + ThreeStageCircle::kEntryOffset;
    uint32_t offset = ld32(at);
    if (offset != 0) {
      uint32_t e = at + offset;
      // The record holds full widths and the object keeps half of each: 10 and 30 become radii 5
      // and 15.
      double k = ldf32(guest_data::FloatHalf);
      st32(self + T::kCentre + Vec4::kX, ld32(e + Vec4::kX));
      st32(self + T::kCentre + Vec4::kY, ld32(e + Vec4::kY));
      st32(self + T::kCentre + Vec4::kZ, ld32(e + Vec4::kZ));
      st32(self + T::kCentre + Vec4::kW, 0);
      stf32(self + T::kInnerRadius, static_cast<float>(c.fprec_mul(ldf32(e + ThreeStageCircle::kInner), k)));
      stf32(self + T::kOuterRadius, static_cast<float>(c.fprec_mul(ldf32(e + ThreeStageCircle::kOuter), k)));
    }
  }
  st32(self + T::kCirclePhase, T::kCirclePhaseBits);

  double h = ldf32(guest_data::FloatOne);
  // The object keeps its x and z and takes its height from the circle, one unit above the centre.
  // From (3, 0, 4) with a centre at y = 5 the point becomes (3, 6, 4), which is then copied back
  // to the scene so both agree.
  GuestVec4{self + T::kPoint}.copy_from(GuestVec4{pos});
  stf32(self + T::kPoint + Vec4::kY, static_cast<float>(c.fprec_add(ldf32(self + T::kCentre + Vec4::kY), h)));
  GuestVec4{pos}.copy_from(GuestVec4{self + T::kPoint});
  st8(scene + SceneObjectApi::kWorldValid, 0);
  // Copied after the height is corrected, so target and point start out equal.
  GuestVec4{self + T::kTarget}.copy_from(GuestVec4{self + T::kPoint});

  st32(self + T::kCompanionId, 0);
  c.icall_this(site(19), guest_addr::Random_Int, guest_data::GameRandomSeed);
  // The remainder is taken before the base is added, so the length lies from the base up to base +
  // range - 1. With base 100, range 400 and a draw of 1001 it is 100 + 201 = 301.
  st32(self + T::kIdleLength, SC::kIdleBase + c.g_eax % SC::kIdleRange);
  st32(self + T::kIdleCount, 0);
  // From here on the links may be read; before this call they are still the zeros written above.
  c.icall_this(site(20), guest_addr::ThreeStageObject_ResolveLinks, self);

  // The local names count from one and the fields from zero: l5 is link 4, and l1 below is link 0.
  uint32_t l5 = ld32(self + T::kLink4);
  if (l5 != 0) {
    uint32_t l5_scene = three_stage_scene_of(l5);
    st32(l5_scene + SceneObjectApi::kPosition + Vec4::kY, T::kSink4Bits);
    st8(l5_scene + SceneObjectApi::kWorldValid, 0);
    // The platform gets the same height as its scene object, passed as float bits. This happens
    // before the stage is looked at, so the stage branches start from the sunk height.
    c.icall_this(site(21), guest_addr::HeightPlatform_SetHeight, l5, T::kSink4Bits);
  }

  // The stage is read as signed, so a stored 0xFFFFFFFF is -1 and falls to the last branch with
  // the other unlisted values.
  int32_t stage = lds32(self + T::kStage);
  bool place = false;
  if (stage == 1 || stage == 2) {
    // Descent: the arrangement lowered by one step per completed stage, the meter reduced.
    double d = ldf32(guest_data::Float_3176C8);
    double m = ldf32(guest_data::Float_3176C4);
    stf32(self + T::kHeightStep, 0.0f);
    stf32(self + EventObjectBase::kMeter, 1.0f);
    // Each pass stores its sum as a float before the next one, so a single multiplication could
    // differ in the last bit. With a step of 2 and a meter loss of 0.25, stage 2 gives a height
    // step of 4 and a meter of 0.5.
    for (int32_t i = 0; i < stage; ++i) {
      stf32(self + T::kHeightStep, static_cast<float>(c.fprec_add(ldf32(self + T::kHeightStep), d)));
      stf32(self + EventObjectBase::kMeter, static_cast<float>(c.fprec_sub(ldf32(self + EventObjectBase::kMeter), m)));
    }
    double step = ldf32(self + T::kHeightStep);
    // Links 0 to 4 must be resolved when this branch runs, since their fields are used directly.
    uint32_t l1 = ld32(self + T::kLink0);
    uint32_t l1_pos = three_stage_scene_of(l1) + SceneObjectApi::kPosition;
    // The lowered height is used twice, for the link's own height field and for the character
    // standing on it: 50 with a step of 4 gives 46.
    float y1 = static_cast<float>(c.fprec_sub(ldf32(l1_pos + Vec4::kY), step));
    stf32(l1 + ThreeStageLink::kHeight, y1);
    st32(cpos + Vec4::kX, ld32(l1_pos + Vec4::kX));
    stf32(cpos + Vec4::kY, y1);
    st32(cpos + Vec4::kZ, ld32(l1_pos + Vec4::kZ));
    st32(cpos + Vec4::kW, ld32(l1_pos + Vec4::kW));
    st8(character_scene + SceneObjectApi::kWorldValid, 0);
    for (uint32_t field : {T::kLink1, T::kLink2, T::kLink3}) {
      uint32_t link = ld32(self + field);
      // Only the height field is written; the link's scene position is left as it was.
      stf32(link + ThreeStageLink::kHeight, static_cast<float>(c.fprec_sub(three_stage_scene_y(link), step)));
    }
    c.icall_this(site(22), guest_addr::HeightPlatform_SetHeight, l5,
                 static_cast<float>(c.fprec_sub(three_stage_scene_y(l5), step)));
    float y = static_cast<float>(c.fprec_sub(ldf32(self + T::kPoint + Vec4::kY), step));
    stf32(self + T::kPoint + Vec4::kY, y);
    stf32(pos + Vec4::kY, y);
    st8(scene + SceneObjectApi::kWorldValid, 0);
    // The copy must precede the height below, which would otherwise be overwritten. Point and
    // target then differ: the point is at 6 - 4 = 2 and the target at 46 - 1 = 45.
    GuestVec4{self + T::kTarget}.copy_from(GuestVec4{self + T::kPoint});
    float ty = static_cast<float>(c.fprec_sub(y1, h));
    stf32(self + T::kTarget + Vec4::kY, ty);
    stf32(self + T::kCentre + Vec4::kY, ty);
    // The object passes through the descend mode so that its entry routine runs before the idle
    // one.
    three_stage_switch_mode(c, site(23), site(24), self, T::kModeDescend, guest_addr::ThreeStageObject_EnterMode10);
    // Both values are read back from the object after the entry routine has run, so a change made
    // there counts.
    stf32(self + T::kTotalLowering, static_cast<float>(c.fprec_add(ldf32(self + T::kTotalLowering),
                                                                    ldf32(self + T::kHeightStep))));
    three_stage_switch_mode(c, site(25), site(26), self, T::kModeCircleIdle, guest_addr::ThreeStageObject_EnterMode0);
  } else if (stage == T::kStageEnded) {
    // The ending was reached: link 4 shows its end model, the camera goes back to the character.
    c.vcall(site(27), self, T::kSlotSetActive, 0u);
    if (l5 != 0) {
      uint32_t item5 = object_interface_model_item(l5);
      if (item5 != 0) st8(item5 + SC::kItemFlags, static_cast<uint8_t>(ld8(item5 + SC::kItemFlags) | SC::kItemHidden));
      c.icall_this(site(28), guest_addr::GameObject_AttachModelResource, l5, SC::kEndVariant, 0u, 0u, 0u, 0u);
    }
    // The mode is stored directly, so no entry routine runs for it.
    st32(self + T::kMode, static_cast<uint32_t>(T::kModeHandOver));
    if (ld32(self + T::kPhase) != 0) {
      // The phase is cleared before the call, so anything the character's routine reads from this
      // object already sees the encounter as left.
      st32(self + T::kPhase, 0);
      c.vcall(site(29), ld32(guest_data::ActiveCharacter), EncounterCharacter::kSlotLeaveEncounter, 1u);
    }
    c.icall_cdecl(site(30), guest_addr::CameraCreateByType, static_cast<uint32_t>(FocusCamera::kTypeNormal),
                  FocusCamera::kCreateMode, ld32(guest_data::ActiveCharacterSceneObject), 0u, 0u);
    // This path returns early: the strike set, the character's yaw and the opening phase are left
    // alone, and the stage keeps its value.
    c.g_eax = 2;
    return c.ret(0);
  } else {
    // The correction is stored at once because the tail hands the stage on to the strike set.
    if (stage != 0) st32(self + T::kStage, 0);
    place = true;
  }
  if (place) {
    // Unlike the lowered stages, the character gets the link's unchanged position, and a missing
    // link just leaves the character in place.
    uint32_t l1 = ld32(self + T::kLink0);
    if (l1 != 0) {
      GuestVec4{cpos}.copy_from(GuestVec4{three_stage_scene_of(l1) + SceneObjectApi::kPosition});
      st8(character_scene + SceneObjectApi::kWorldValid, 0);
    }
    stf32(self + EventObjectBase::kMeter, 1.0f);
  }

  // Tail.
  uint32_t l6 = ld32(self + T::kStrikeSet);
  if (l6 != 0) st32(l6 + ThreeStageLink::kStrikeStage, ld32(self + T::kStage));
  st32(character_scene + SceneObjectApi::kYaw, 0);
  st8(character_scene + SceneObjectApi::kWorldValid, 0);
  // The phase is set before the marker is spawned, and an object already in the opening phase gets
  // no second marker.
  if (lds32(self + T::kPhase) != T::kPhaseOpening) {
    st32(self + T::kPhase, static_cast<uint32_t>(T::kPhaseOpening));
    c.icall_this(site(31), guest_addr::ThreeStageObject_SpawnAreaMarker, self);
  }
  c.g_eax = 2;
  c.ret(0);
}
