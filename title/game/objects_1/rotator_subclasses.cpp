// Initialisers and saved state of the three rotator classes (hit spinner, flip wheel, push wheel)
// and the hit spinner's switch of the model entry it shows.
#include "runtime/core/guest.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/model_query.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_core/resource_node.h"
#include "title/game/objects_1/object_classes.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_scene_setters.h"

namespace {

// The scene object's first attached item, or 0.
uint32_t rotator_first_item(uint32_t scene) {
  // The head points at a link inside the item, so the offset is taken off to reach the item's
  // start: with an offset of 4, kItem + 4 gives kItem. An empty list is caught first, because
  // subtracting from 0 would wrap to a non-zero address.
  uint32_t head = ld32(scene + FirstAttachment::kHead);
  if (head == 0) return 0;
  return head - FirstAttachment::kNodeOffset;
}

// Bit 0 of the word at `field` through the save stream.
void rotator_serialize_bit(GuestContext& c, GuestSite site, uint32_t field) {
  // Saved before the first call, which may change ecx. The helper also performs the guest return,
  // so a caller must do nothing after it.
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::GetBitStream);
  c.icall_this(site(2), guest_addr::BitStream_SerializeBits, c.g_eax, 1u, self + field);
  c.ret(0);
}

}  // namespace

// The guest links an exception frame around the model query; its handler's address is not known
// here, so the frame is left out (it adds no behaviour).
GUEST_FUNCTION(0x3A2F0, HitSpinner_Init) {
  uint32_t self = c.g_ecx;
  // Defaults are stored for all fields first; the placement then overwrites some of them. An
  // object lacking its scene object or node therefore still ends up with defined values.
  for (uint32_t f : {HitSpinner::kSpeed, HitSpinner::kConfiguredSpeed, HitSpinner::kHitPeriod,
                     HitSpinner::kHitterMask, HitSpinner::kSpinFlags, HitSpinner::kTargetSpeed,
                     HitSpinner::kPlacementFlags, HitSpinner::kSoundLevel, HitSpinner::kState}) {
    st32(self + f, 0);
  }
  st32(self + HitSpinner::kWord1080, 0xFFFFFFFFu);
  st32(self + HitSpinner::kProgressFlag, RotatorBaseFields::kNoFlag);
  st32(self + HitSpinner::kLastMessage, HitSpinner::kInitialMessage);
  st8(self + HitSpinner::kOverride, 0);
  st32(self + HitSpinner::kActiveModelId, HitSpinner::kNoModel);
  st32(self + HitSpinner::kIdleModelId, HitSpinner::kNoModel);
  st8(self + HitSpinner::kSoundStarted, 0);
  st32(self + HitSpinner::kLoopSoundId, HitSpinner::kNoSound);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (scene != 0 && node != 0) {
    // Copied as raw words, floats included, so the speed keeps its sign until the test further
    // down.
    st32(self + HitSpinner::kConfiguredSpeed, ld32(node + LevelPlacement::kParam52));
    st32(self + HitSpinner::kHitPeriod, ld32(node + LevelPlacement::kParam56));
    st32(self + HitSpinner::kHitterMask, ld32(node + LevelPlacement::kParam60));
    st32(self + HitSpinner::kSpinFlags, ld32(node + LevelPlacement::kParam72));
    st32(self + HitSpinner::kProgressFlag, ld32(node + LevelPlacement::kParam76));
    st32(self + HitSpinner::kLoopSoundId, ld32(node + LevelPlacement::kParam80));
    uint32_t flags = ld32(node + LevelPlacement::kFlags);
    st32(self + HitSpinner::kPlacementFlags, flags);
    if ((flags & HitSpinner::kPlacementMaskBit) != 0) {
      st32(self + HitSpinner::kState, HitSpinner::kStateByMask);
    }
    // The idle model is looked up just when the scene has an attached item; otherwise the id keeps
    // its none value.
    if (rotator_first_item(scene) != 0) {
      uint32_t area = ld32(node + ResourceNode::kOwner);
      c.icall_this(site(1), guest_addr::SmallObject_GetMember240, area);
      // Each call leaves its result in eax, which must be read before the next call replaces it.
      // The chain runs from the node's owner through a record and a resource to the package.
      uint32_t record = ld32(c.g_eax + RotatorPlacement::kWord20);
      uint32_t resource = ld32(record + RotatorPlacement::kWord120);
      c.icall_this(site(2), guest_addr::ResourceObj_GetObject132, resource);
      uint32_t package = c.g_eax;
      {
        // The query lives in guest stack memory and is constructed and destructed by explicit
        // calls. Its id has to be read before the destruct call.
        GuestLocal query(c, ModelQuery::kSize);
        c.icall_this(site(3), guest_addr::ModelQuery_Construct, query.addr());
        c.icall_this(site(4), guest_addr::ResourceNode_GetIndexedRecord, node);
        c.icall_this(site(5), guest_addr::ModelQuery_Fill, query.addr(), c.g_eax, package, node);
        st32(self + HitSpinner::kIdleModelId, ld32(query + ModelQuery::kTypedId));
        c.icall_this(site(6), guest_addr::ModelQuery_Destruct, query.addr());
      }
    }
    uint32_t model = ld32(node + LevelPlacement::kParam64);
    // One special value means that the following word holds the model: 0x04000000 followed by
    // 0x0200AAAA selects 0x0200AAAA.
    if (model == HitSpinner::kModelFromNext) model = ld32(node + LevelPlacement::kParam68);
    st32(self + HitSpinner::kActiveModelId, model);
  }
  // Read back from the object, so without a placement it is the default 0 and nothing is reversed.
  float speed = ldf32(self + HitSpinner::kConfiguredSpeed);
  if (static_cast<double>(speed) < static_cast<double>(ldf32(guest_data::FloatZero))) {
    // The direction moves into a flag bit and the speed becomes a magnitude: -2.5 with flags 0x5
    // gives 2.5 and, the bit being 0x8, flags 0xD. The bits from the placement are kept.
    st32(self + HitSpinner::kSpinFlags, ld32(self + HitSpinner::kSpinFlags) | HitSpinner::kReversed);
    stf32(self + HitSpinner::kConfiguredSpeed,
          static_cast<float>(c.fprec(static_cast<double>(speed) *
                                     static_cast<double>(ldf32(guest_data::FloatMinusOne)))));
  }
  c.icall_this(site(7), guest_addr::GameObject_SetFlags, self, HitSpinner::kSetFlags);
  // Comes last, when all the fields above hold their final values, and runs with or without a
  // placement.
  c.vcall(site(8), self, LevelObjectSlots::kSlot37, 0u, 0u);
  c.g_eax = 2;
  c.ret(0);
}

// Shows the model entry `id` unless it is one of the two none values or already shown. The
// first attached item must exist once the entry is to change.
GUEST_FUNCTION(0x3A4E0, HitSpinner_SetModelId) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  // Returns before the scene object is read, so these two ids are harmless even when nothing is
  // attached.
  if (id == HitSpinner::kNoModel || id == HitSpinner::kModelFromNext) {
    c.ret(4);
    return;
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t item = rotator_first_item(scene);
  uint32_t current = HitSpinner::kNoModel;
  if (item != 0) {
    c.icall_this(site(1), guest_addr::PackageRef_Get108, ld32(item + FirstAttachment::kPackageRef));
    // The first word of the returned entry is its id. With no entry, `current` stays at the none
    // value, which cannot equal `id` here, so the new entry is shown.
    if (c.g_eax != 0) current = ld32(c.g_eax);
  }
  if (id == current && current != HitSpinner::kNoModel) {
    c.ret(4);
    return;
  }
  c.vcall(site(2), item, HitSpinner::kSlotShowEntry, ld32(item + FirstAttachment::kPackageRef), id);
  c.ret(4);
}

GUEST_FUNCTION(0x3A5B0, HitSpinner_SerializeState) {
  rotator_serialize_bit(c, site, HitSpinner::kState);
}

GUEST_FUNCTION(0x3A5D0, FlipWheel_Init) {
  // The scene object must exist, since its rotation is read without a test; the node may be 0, and
  // then the progress flag keeps its earlier value.
  uint32_t self = c.g_ecx;
  st32(self + FlipWheel::kActiveSlot, 1);
  st32(self + FlipWheel::kFlipRate, 0);
  st32(self + FlipWheel::kSpeed, 0);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // The target starts at the scene's present first angle, so there is no difference to turn
  // through at the start.
  st32(self + FlipWheel::kTargetAngle, ld32(scene + SceneNode::kRotation));
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) {
    st32(self + RotatorBaseFields::kProgressFlag, ld32(node + RotatorPlacement::kParam84));
  }
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x3A610, FlipWheel_SerializeState) {
  rotator_serialize_bit(c, site, FlipWheel::kFlags);
}

GUEST_FUNCTION(0x3A630, PushWheel_Init) {
  uint32_t self = c.g_ecx;
  st32(self + PushWheel::kSpeed, 0);
  st32(self + PushWheel::kNotchAngle, 0);
  double k = ldf32(guest_data::FrameRateF);
  // Twice the frame rate constant, so 30 gives 60. The sum is rounded at the x87 precision before
  // it is narrowed to float.
  stf32(self + PushWheel::kIdleTime, static_cast<float>(c.fprec(k + k)));
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  // Without a node the progress flag is left as it was. The kFlags word, whose bit 0 is saved, is
  // not set here either.
  if (node != 0) {
    st32(self + RotatorBaseFields::kProgressFlag, ld32(node + RotatorPlacement::kParam84));
  }
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x3A670, PushWheel_SerializeState) {
  rotator_serialize_bit(c, site, PushWheel::kFlags);
}
