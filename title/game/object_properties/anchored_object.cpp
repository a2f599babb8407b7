// The anchored object's methods: animation starts, notifications from its anchor and partner,
// the launch of the anchor towards the partner and the hit handler.
#include "title/game/object_properties/anchored_object.h"

#include <cmath>

#include "runtime/core/guest.h"
#include "title/game/object_core/game_object.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/game_world_entities_4.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_scene_base.h"

namespace {

namespace Ao = AnchoredObject;

constexpr uint32_t kAoAttachLink = 4;
constexpr uint32_t kAoScenePosition = 200;
constexpr float kAoLaunchSpeed = 0.1125f;
// One of these bits is enough to make a hit count. Together they are 0xB19, so a record with flags
// 0x004 alone is ignored.
constexpr uint32_t kAoHitBits = 0x001 | 0x008 | 0x010 | 0x100 | 0x200 | 0x800;
constexpr uint32_t kAoHitFlagsOffset = 64;
constexpr uint32_t kAoSlotAcceptHit = 69;
constexpr uint32_t kAoSlotHitReaction = 70;

double ao_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

// The first attachment of the object's scene object, or 0.
uint32_t ao_first_item(uint32_t self) {
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t head = scene != 0 ? ld32(scene + SceneObject::kAttachHead) : 0;
  // The list head points at the link inside the item, 4 bytes in. An empty list has to be caught
  // first, or 0 - 4 would pass for a valid address.
  return head != 0 ? head - kAoAttachLink : 0;
}

// Anchor and partner are kept as serial ids and looked up again at each use, so no pointer is held
// from one frame to the next. Serial 0 means no link and skips the lookup; callers treat a 0
// result as an object that is gone.
uint32_t ao_find_by_serial(GuestContext& c, uint32_t ret, uint32_t serial) {
  if (serial == 0) return 0;
  c.icall_this(ret, guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, serial, 0u);
  return c.g_eax;
}

}  // namespace

// thiscall (id, phase, restart), ret 12: AL = 0 when the model lacks the animation.
GUEST_FUNCTION(0x7EFC0, AnchoredObject_PlayAnimation) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  float phase = c.arg_f32(1);
  uint8_t restart = static_cast<uint8_t>(c.arg(2));
  uint32_t item = ao_first_item(self);
  // Without an attachment there is nothing to ask, so the animation is requested anyway and the
  // method answers 1.
  if (item != 0) {
    c.icall_this(site(1), guest_addr::ResourceObj_HasEntry140, item, id);
    if (c.al() == 0) {
      // Leaves before any write, so the phase and the current animation stay as they were.
      c.set_al(0);
      c.ret(12);
      return;
    }
  }
  if (restart != 0) c.icall_this(site(2), guest_addr::GameObject_RestartAnimation, self, id);
  else c.icall_this(site(3), guest_addr::GameObject_RequestAnimation, self, id);
  // A phase under this threshold asks for a random one. The generator answers on the x87 stack,
  // and the pop takes it off again.
  if (static_cast<double>(phase) < ao_f(guest_data::Float_30EA9C)) {
    c.icall_this(site(4), guest_addr::Random_Float, guest_data::GameRandomSeed);
    phase = static_cast<float>(c.fpop());
  }
  // The phase must be stored before the next call, which is given the field's address and not the
  // value.
  stf32(self + Ao::kPhase, phase);
  c.icall_this(site(5), guest_addr::GameObject_SetModelEntryValue, self, self + Ao::kPhase, 0u);
  // Update picks its branch by this id, so it changes only after the request has been made.
  st32(self + Ao::kAnimation, id);
  c.set_al(1);
  c.ret(12);
}

// Replaces a phase under the threshold just as PlayAnimation does, but writes the field alone and
// does not call SetModelEntryValue.
GUEST_FUNCTION(0x7E920, AnchoredObject_SetPhase) {
  uint32_t self = c.g_ecx;
  float phase = c.arg_f32(0);
  if (static_cast<double>(phase) < ao_f(guest_data::Float_30EA9C)) {
    c.icall_this(site(1), guest_addr::Random_Float, guest_data::GameRandomSeed);
    phase = static_cast<float>(c.fpop());
  }
  stf32(self + Ao::kPhase, phase);
  c.ret(4);
}

// Answers 1 until the ending animation is the current one. A hit on a model that lacks that
// animation therefore leaves the answer at 1. The one argument is removed but not read.
GUEST_FUNCTION(0x7E660, AnchoredObject_IsActive) {
  c.set_al(ld32(c.g_ecx + Ao::kAnimation) != Ao::kEndAnimation ? 1 : 0);
  c.ret(4);
}

// thiscall (which), ret 4: 0 the partner launched us, 1 the partner is gone, 2 the anchor is.
GUEST_FUNCTION(0x7E620, AnchoredObject_Notify) {
  uint32_t self = c.g_ecx;
  switch (c.arg(0)) {
    case 0: st32(self + Ao::kState, Ao::kStateLaunchedByPartner); break;
    case 1: st32(self + Ao::kPartner, 0); break;
    // With this link at 0, the next Update releases the object, unless it is already in the hit
    // state.
    case 2: st32(self + Ao::kAnchor, 0); break;
    default: break;
  }
  c.ret(4);
}

GUEST_FUNCTION(0x7EA00, AnchoredObject_DetachPartner) {
  uint32_t self = c.g_ecx;
  // The partner has to be looked up before this object's own link is cleared. Both ends are then
  // cut, so neither side keeps the other's serial; the anchor link is left alone.
  uint32_t partner = ao_find_by_serial(c, site(1), ld32(self + Ao::kPartner));
  if (partner != 0) st32(partner + Ao::kPartner, 0);
  st32(self + Ao::kPartner, 0);
  c.g_eax = 2;
  c.ret(0);
}

// thiscall (ignored float), ret 4: sends the anchor towards the partner.
GUEST_FUNCTION(0x7E960, AnchoredObject_Launch) {
  uint32_t self = c.g_ecx;
  uint32_t anchor = ao_find_by_serial(c, site(1), ld32(self + Ao::kAnchor));
  uint32_t partner = ao_find_by_serial(c, site(2), ld32(self + Ao::kPartner));
  // Both ends must still exist; otherwise nothing is launched and both states stay as they are.
  if (anchor != 0 && partner != 0) {
    c.icall_cdecl(site(3), guest_addr::Distance3D,
                  ld32(anchor + RegisteredObject::kSceneObject) + kAoScenePosition,
                  ld32(partner + RegisteredObject::kSceneObject) + kAoScenePosition);
    // The launch distance is the gap between the two positions less a fixed margin from guest
    // data.
    double d = c.fprec_sub(c.fpop(), ao_f(guest_data::Float_30EAA0));
    c.icall_this(site(4), guest_addr::BlastObject_Launch, anchor, ldf32(self + Ao::kHeading),
                 static_cast<float>(d), kAoLaunchSpeed);
    st32(self + Ao::kState, Ao::kStateLaunched);
    // The partner gets the same state that Notify sets for code 0, and its own Update reacts to it
    // on a later run.
    st32(partner + Ao::kState, Ao::kStateLaunchedByPartner);
  }
  c.ret(4);
}

// thiscall (hit record), ret 4: a real hit ends the object and stops its anchor. EAX = 1.
GUEST_FUNCTION(0x7F050, AnchoredObject_ReceiveHit) {
  uint32_t self = c.g_ecx;
  uint32_t flags = ld32(c.arg(0) + kAoHitFlagsOffset);
  if ((flags & kAoHitBits) == 0) {
    c.g_eax = 1;
    c.ret(4);
    return;
  }
  // Set before anything else because Update checks this state: it lets the ending play out even if
  // the anchor disappears meanwhile.
  st32(self + Ao::kState, Ao::kStateHit);
  uint32_t item = ao_first_item(self);
  // An object without an attachment counts as having the ending, as in PlayAnimation. If a model
  // lacks it, the current animation and phase stay.
  bool has_end = item == 0;
  if (item != 0) {
    c.icall_this(site(1), guest_addr::ResourceObj_HasEntry140, item, Ao::kEndAnimation);
    has_end = c.al() != 0;
  }
  if (has_end) {
    // Requested directly rather than through PlayAnimation, so phase 0.0 is used as it stands and
    // not compared with the random threshold. Update depends on it to recognise the first pass of
    // the ending.
    c.icall_this(site(2), guest_addr::GameObject_RequestAnimation, self, Ao::kEndAnimation);
    stf32(self + Ao::kPhase, 0.0f);
    c.icall_this(site(3), guest_addr::GameObject_SetModelEntryValue, self, self + Ao::kPhase, 0u);
    st32(self + Ao::kAnimation, Ao::kEndAnimation);
  }
  // The slot gets the whole flag word, not the part under the mask. Its answer in AL decides about
  // the reaction and the mark that makes Update run slot 71.
  c.vcall(site(4), self, kAoSlotAcceptHit, flags);
  if (c.al() != 0) {
    c.vcall(site(5), self, kAoSlotHitReaction, 0.5f);
    st8(self + Ao::kHitAccepted, 1);
  }
  // The anchor is triggered whether or not the hit was accepted.
  uint32_t anchor = ao_find_by_serial(c, site(6), ld32(self + Ao::kAnchor));
  if (anchor != 0) c.icall_this(site(7), guest_addr::BlastObject_Trigger, anchor);
  c.g_eax = 1;
  c.ret(4);
}

namespace {

namespace Br = BurstRecord;

constexpr uint32_t kReleasedKey = 0x4100009C;
constexpr uint32_t kReleasedKey2 = 0x42000001;
constexpr uint32_t kAoShowItem = 0x020000BA;
constexpr uint32_t kReleasedSlot41 = 41;
constexpr uint32_t kReleasedBehaviour = 1516;
constexpr uint32_t kReleasedHidden = 0x80000000u;
constexpr uint32_t kReleasedQuery = 980;
constexpr uint32_t kReleasedQueryFlags = 0x3499;
constexpr uint32_t kAoSceneRotation = 216;
constexpr uint32_t kAoSceneYawWord = 220;
constexpr uint32_t kSlotBurstAnswer = 75;
constexpr float kAoFullTurn = 6.2831855f;

}  // namespace

// Leaves an object of type (0x4100009C, 0x42000001) in this object's place, hidden until shown.
GUEST_FUNCTION(0x7EA40, AnchoredObject_Release) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t obj = 0;
  {
    // The factory gets copies of position and rotation in guest stack space, not pointers into
    // this object's scene.
    GuestLocal pos(c, 16, 4);
    GuestLocal rot(c, 16, 4);
    guest_copy(pos.addr(), scene + kAoScenePosition, Vec4::kSize);
    guest_copy(rot.addr(), scene + kAoSceneRotation, Vec4::kSize);
    c.icall_this(site(1), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, kReleasedKey,
                 kReleasedKey2, pos.addr(), rot.addr(), 0u);
    obj = c.g_eax;
  }
  // If nothing could be created, the method ends without further effect.
  if (obj != 0) {
    c.vcall(site(2), obj, kReleasedSlot41);
    c.icall_this(site(3), guest_addr::SceneObject_BroadcastSlot19,
                 ld32(obj + RegisteredObject::kSceneObject), kAoShowItem, 0u);
    // The hidden bit is added to whatever flags the new object has, while the query word below is
    // replaced outright.
    st32(obj + kReleasedBehaviour, ld32(obj + kReleasedBehaviour) | kReleasedHidden);
    st32(obj + kReleasedQuery, kReleasedQueryFlags);
  }
  c.ret(0);
}

// thiscall (minimum, maximum), ret 8: adds a burst of between minimum and maximum to the record
// pool at this object. The record's bytes 16..31, which no field names, are zeroed rather than
// handing the pool whatever the stack held.
GUEST_FUNCTION(0x7F140, GameObject_AddBurstRecord) {
  uint32_t self = c.g_ecx;
  uint32_t minimum = c.arg(0);
  uint32_t maximum = c.arg(1);
  {
    GuestLocal answer(c, Br::kAnswerBytes, 4);
    GuestLocal record(c, Br::kSize, 4);
    // The slot fills the answer with a size and a height. AL = 0 means no burst here: no record is
    // added and AL stays 0.
    c.vcall(site(1), self, kSlotBurstAnswer, answer.addr());
    if (c.al() == 0) {
      c.set_al(0);
    } else {
      uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
      uint32_t r = record.addr();
      guest_fill32(r, 0, Br::kSize / 4);
      guest_copy(r + Br::kPosition, scene + kAoScenePosition, Vec4::kSize);
      double size = ao_f(answer + Br::kAnswerSize);
      // The record holds the height relative to the object: an answer of 5 at a position with y =
      // 3 is stored as 2.
      stf32(r + Br::kHeight, static_cast<float>(c.fprec(ao_f(answer + Br::kAnswerHeight) -
                                                         ao_f(scene + kAoScenePosition + Vec4::kY))));
      stf32(r + Br::kLift, static_cast<float>(c.fprec(ao_f(guest_data::FloatThreeTenths) * size)));
      st32(r + Br::kSize7, ld32(answer + Br::kAnswerSize));
      stf32(r + Br::kLow, static_cast<float>(c.fprec(ao_f(guest_data::FloatHalf) * size)));
      st32(r + Br::kYaw, ld32(scene + kAoSceneYawWord));
      stf32(r + Br::kTurn, kAoFullTurn);
      st32(r + Br::kDelayStep, 0);
      st32(r + Br::kKindId, 0);
      uint32_t count = minimum;
      // Equal bounds must skip the draw, since the remainder would divide by 0. Otherwise the
      // maximum itself is not reached: 3 and 7 give a remainder of 0 to 3 and so a count of 3 to
      // 6. The subtraction is unsigned, so the maximum must not be below the minimum.
      if (minimum != maximum) {
        c.icall_this(site(2), guest_addr::Random_Int, guest_data::GameRandomSeed);
        count = minimum + c.g_eax % (maximum - minimum);
      }
      // The record has 16 bits for the count, so only the low half of a larger value is kept.
      st16(r + Br::kCount, static_cast<uint16_t>(count));
      st16(r + Br::kFlags, 0);
      c.icall_this(site(3), guest_addr::RecordPool_Add, guest_data::RecordPool, r);
    }
  }
  c.ret(8);
}

namespace {

constexpr uint32_t kAoIdleAnimation = 0x09000002;
// A phase for PlayAnimation and SetPhase, which draw a random one instead when it lies under their
// threshold.
constexpr float kAoHiddenPhase = -1000.0f;
constexpr uint32_t kAoSlotApplyParams = 83;
constexpr uint32_t kAoGroupMask = 1;
constexpr uint32_t kAoFlags = 1;
// This byte of a scene object is cleared after each direct write of its yaw below.
constexpr uint32_t kAoSceneWorldValid = 126;
constexpr uint32_t kAoStatePlaced = 1;

}  // namespace

// Registers with the anchor (resource slot 0) and faces the partner (slot 1); when the anchor is
// farther from the partner than this object is, it is placed in front of this object. EAX = 2,
// or -1 without an anchor.
GUEST_FUNCTION(0x7FC50, AnchoredObject_SetUp) {
  uint32_t self = c.g_ecx;
  // All links and states are reset before the first early exit, so a partly set up object holds no
  // stale serials.
  st32(self + Ao::kWord1044, 0);
  st32(self + Ao::kAnimation, 0);
  st32(self + Ao::kPhase, 0);
  st32(self + Ao::kAnchor, 0);
  st32(self + Ao::kPartner, 0);
  st32(self + Ao::kState, 0);
  st8(self + Ao::kFinished, 0);
  st8(self + Ao::kHitAccepted, 0);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (scene == 0 || node == 0) {
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::CreateModelForObject, scene, node);
  // The model has to be created first, because PlayAnimation looks for the animation in the scene
  // object's first attachment.
  c.call_this(site(2), AnchoredObject_PlayAnimation, self, kAoIdleAnimation, kAoHiddenPhase, 0u);
  c.icall_this(site(3), guest_addr::SceneObject_BroadcastSlot19, scene, kAoShowItem, 0u);
  c.icall_this(site(4), guest_addr::RegisteredObject_GetResourceData, self, 0u, 1u);
  uint32_t anchor = c.g_eax;
  c.icall_this(site(5), guest_addr::RegisteredObject_GetResourceData, self, 1u, 1u);
  uint32_t partner = c.g_eax;
  if (anchor == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  st32(self + Ao::kAnchor, ld32(anchor + RegisteredObject::kSerialId));
  // The anchor learns this object's serial, so the link can be followed from both sides.
  c.icall_this(site(6), guest_addr::BlastObject_AddLink, anchor,
               ld32(self + RegisteredObject::kSerialId));
  // Without a partner there is no heading to work out. State 0 stays, and the scale, parameter,
  // group and flag steps at the end are skipped as well.
  if (partner == 0) {
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  st32(self + Ao::kPartner, ld32(partner + RegisteredObject::kSerialId));
  uint32_t sp = scene + kAoScenePosition;
  uint32_t anchor_scene = ld32(anchor + RegisteredObject::kSceneObject);
  uint32_t bp = ld32(partner + RegisteredObject::kSceneObject) + kAoScenePosition;
  uint32_t ap = anchor_scene + kAoScenePosition;
  // fpatan divides the value pushed first by the one pushed second, so this order gives atan2(dx,
  // dz). Half a turn is then added. With the partner straight ahead at dx = 0, dz = 5, the angle
  // is 0 and the heading is pi.
  c.fpush(c.fprec(ao_f(bp + Vec4::kX) - ao_f(sp + Vec4::kX)));
  c.fpush(c.fprec(ao_f(bp + Vec4::kZ) - ao_f(sp + Vec4::kZ)));
  x87_op_fpatan(c);
  float heading = static_cast<float>(c.fprec_add(c.fpop(), ao_f(guest_data::FloatPi)));
  stf32(self + Ao::kHeading, heading);
  stf32(scene + kAoSceneYawWord, heading);
  st8(scene + kAoSceneWorldValid, 0);
  c.icall_cdecl(site(7), guest_addr::Distance3D, sp, ap);
  double ds = c.fpop();
  c.icall_cdecl(site(8), guest_addr::Distance3D, bp, ap);
  double db = c.fpop();
  // The anchor goes to the nearer side: at 3 from this object and 5 from the partner it is placed
  // here, the other way round this object stays in state 0. Equal distances do not place it
  // either.
  if (db > ds) {
    st32(self + Ao::kState, kAoStatePlaced);
    stf32(anchor_scene + kAoSceneYawWord, heading);
    st8(anchor_scene + kAoSceneWorldValid, 0);
    GuestLocal at(c, 16, 4);
    double h = static_cast<double>(heading);
    double reach = ao_f(guest_data::Float_30EAB0);
    c.fpush(h);
    x87_op_fsin(c);
    double sn = c.fpop();
    c.fpush(h);
    x87_op_fcos(c);
    double cs = c.fpop();
    // Subtracting along the heading moves towards the partner, because of the added half turn: at
    // heading pi the sine is 0 and the cosine -1, so z grows by the reach. Y and W come from this
    // object, which puts the anchor level with it.
    stf32(at + Vec4::kX, static_cast<float>(c.fprec(ao_f(sp + Vec4::kX) - c.fprec_mul(reach, sn))));
    st32(at + Vec4::kY, ld32(sp + Vec4::kY));
    stf32(at + Vec4::kZ, static_cast<float>(c.fprec(ao_f(sp + Vec4::kZ) - c.fprec_mul(reach, cs))));
    st32(at + Vec4::kW, ld32(sp + Vec4::kW));
    c.icall_this(site(9), guest_addr::SceneObject_SetPosition, anchor_scene, at.addr());
  }
  c.icall_this(site(10), guest_addr::GameObject_ShrinkScale, self);
  c.vcall(site(11), self, kAoSlotApplyParams, self + Ao::kParams);
  c.icall_this(site(12), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager,
               kAoGroupMask);
  c.icall_this(site(13), guest_addr::GameObject_SetFlags, self, kAoFlags);
  c.g_eax = 2;
  c.ret(0);
}

namespace {

constexpr uint32_t kAoReachQuery = 0x10000040;
constexpr uint32_t kAoReachFlags = 0x14;
constexpr uint32_t kAoAnswerBytes = 48;
constexpr uint32_t kAoAnswerWord1 = 4;
constexpr uint32_t kAoAnswerWord2 = 8;
constexpr uint32_t kAoFinishedEvent = 0x16000004;
constexpr uint32_t kAoSlotHitLoop = 71;
constexpr uint32_t kAoSlot43 = 43;
constexpr uint32_t kAoWait = 0x0900012F;
constexpr uint32_t kAoTense = 0x09000131;
constexpr uint32_t kAoFollow = 0x09000132;
constexpr uint32_t kAoBurst = 10;
constexpr uint32_t kAoSpawnType = 0x0400006A;
constexpr uint32_t kAoItemType = 28;
constexpr float kAoSpawnScale = 0.5f;
constexpr uint32_t kAoStateWaiting = 2;
constexpr uint32_t kAoStatePartnerLaunch = 4;

// Measures the reach of the object's attachments and holds the anchor at it. Returns whether an
// attachment answered; the answer's word 1 goes to *word1 and the reach to *reach.
bool ao_measure(GuestContext& c, uint32_t ret_query, uint32_t ret_set, uint32_t ret_offset,
                uint32_t self, uint32_t anchor, bool through_offset, double* word1, double* reach) {
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t sp = scene + kAoScenePosition;
  GuestLocal answer(c, kAoAnswerBytes, 4);
  c.icall_this(ret_query, guest_addr::SceneObject_QueryAttachments, scene, kAoReachQuery,
               answer.addr(), kAoReachFlags, 0u);
  // With no answer the outputs keep the caller's values and the anchor is not moved.
  if (c.g_eax == 0) return false;
  *word1 = ao_f(answer + kAoAnswerWord1);
  // The sign of the answer's second word does not matter: -2.5 and 2.5 both give a reach of 3.5.
  double r = c.fprec(ao_f(guest_data::FloatOne) + std::fabs(ao_f(answer + kAoAnswerWord2)));
  *reach = r;
  float heading = ldf32(self + Ao::kHeading);
  GuestLocal at(c, 16, 4);
  // Starting from a full copy keeps this object's Y and W; the sine and cosine branch below
  // replaces X and Z alone.
  guest_copy(at.addr(), sp, Vec4::kSize);
  if (through_offset) {
    c.icall_cdecl(ret_offset, guest_addr::Vector_SubtractHeadingOffset, at.addr(), heading,
                  static_cast<float>(r));
  } else {
    // The same placement as in SetUp, with the measured reach in place of the fixed one.
    double h = static_cast<double>(heading);
    c.fpush(h);
    x87_op_fsin(c);
    double sn = c.fpop();
    c.fpush(h);
    x87_op_fcos(c);
    double cs = c.fpop();
    stf32(at + Vec4::kX, static_cast<float>(c.fprec(ao_f(sp + Vec4::kX) - c.fprec_mul(r, sn))));
    stf32(at + Vec4::kZ, static_cast<float>(c.fprec(ao_f(sp + Vec4::kZ) - c.fprec_mul(r, cs))));
  }
  c.icall_this(ret_set, guest_addr::SceneObject_SetPosition,
               ld32(anchor + RegisteredObject::kSceneObject), at.addr());
  return true;
}

}  // namespace

// The per-frame update: waits, measures, launches the anchor, follows the launch and plays the
// ending. EAX = 2 to stay, -1 when the object has ended.
GUEST_FUNCTION(0x7FEE0, AnchoredObject_Update) {
  uint32_t self = c.g_ecx;
  // Read once at the start and cleared on the normal way out, so one finished event drives one
  // step.
  bool finished = ld32(self + GameObject::kEventId) == kAoFinishedEvent;
  st8(self + Ao::kFinished, finished ? 1 : 0);
  uint32_t anchor = ao_find_by_serial(c, site(1), ld32(self + Ao::kAnchor));
  c.icall_this(site(2), guest_addr::GameObject_ApplyCameraAxes, self, self + Ao::kParams);
  if (ld8(self + Ao::kHitAccepted) != 0) c.vcall(site(3), self, kAoSlotHitLoop);
  c.vcall(site(4), self, kAoSlot43);
  // A lost anchor normally ends the object at once and leaves its replacement. After a hit the
  // object stays, so that the ending below can finish.
  if (anchor == 0 && ld32(self + Ao::kState) != Ao::kStateHit) {
    st32(self + Ao::kAnchor, 0);
    c.call_this(site(5), AnchoredObject_Release, self);
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  // Read after the virtual calls above, which may have changed it. A state set inside the switch
  // takes effect in the next update.
  uint32_t state = ld32(self + Ao::kState);
  double word1 = 0, reach = 0;
  switch (ld32(self + Ao::kAnimation)) {
    case kAoWait:
      if (state == kAoStateWaiting && anchor != 0 &&
          ao_measure(c, site(6), site(7), site(8), self, anchor, false, &word1, &reach)) {
        // A first word of 0 or more records the current reach as reference; a negative one
        // launches. With a reference of 3.0 and a reach of 3.5 the argument would be 0.5, though
        // Launch does not read it.
        if (word1 < ao_f(guest_data::FloatZero)) {
          c.call_this(site(9), AnchoredObject_Launch, self,
                      static_cast<float>(c.fprec(reach - ao_f(self + Ao::kReference))));
        } else {
          stf32(self + Ao::kReference, static_cast<float>(reach));
        }
      }
      if (finished) c.call_this(site(10), AnchoredObject_PlayAnimation, self, kAoIdleAnimation, kAoHiddenPhase, 0u);
      break;
    case kAoIdleAnimation:
      if (state == kAoStatePlaced) {
        // The object whose SetUp placed the anchor goes from idle to waiting here; the state must
        // become 2 as well, or the wait branch would not measure.
        c.call_this(site(11), AnchoredObject_PlayAnimation, self, kAoWait, 0.0f, 0u);
        st32(self + Ao::kState, kAoStateWaiting);
      } else if (state == kAoStatePartnerLaunch) {
        // The state stays at 4, so each return to idle under it leads back here.
        c.call_this(site(12), AnchoredObject_PlayAnimation, self, kAoTense, 0.0f, 0u);
      } else if (finished) {
        c.call_this(site(13), AnchoredObject_SetPhase, self, kAoHiddenPhase);
      }
      break;
    case kAoTense:
      // The phase tells two uses of this animation apart. Entered with 0.0 it leaves the anchor
      // alone; entered with 2.0, after an arrival, it holds the anchor at the measured reach. The
      // two measured values are not used.
      if (ao_f(self + Ao::kPhase) > ao_f(guest_data::FloatOneAndHalf) && anchor != 0) {
        ao_measure(c, site(14), site(15), site(16), self, anchor, true, &word1, &reach);
      }
      if (finished) {
        // A low phase means the launch is still to be followed; a high one means the anchor is
        // already held, so the object returns to idle.
        if (ao_f(self + Ao::kPhase) < ao_f(guest_data::FloatHalf)) {
          c.call_this(site(17), AnchoredObject_PlayAnimation, self, kAoFollow, kAoHiddenPhase, 0u);
        } else {
          c.call_this(site(18), AnchoredObject_PlayAnimation, self, kAoIdleAnimation, 0.0f, 0u);
        }
      }
      break;
    case kAoFollow:
      if (anchor != 0) {
        c.icall_this(site(19), guest_addr::BlastObject_CheckArrival, anchor, self);
        // AL = 0 ends the following. State 1 makes this object the one holding the anchor, so once
        // the tense animation is over, idle leads it into waiting.
        if (c.al() == 0) {
          c.call_this(site(20), AnchoredObject_PlayAnimation, self, kAoTense, 2.0f, 0u);
          st32(self + Ao::kState, kAoStatePlaced);
        }
      }
      break;
    case Ao::kEndAnimation:
      if (finished) {
        // The ending plays twice. ReceiveHit starts it with phase 0.0, so the first finish replays
        // it with 1.0, using a restart because the id is the same. The second finish fails this
        // test and goes on to the burst.
        if (ao_f(self + Ao::kPhase) < ao_f(guest_data::FloatHalf)) {
          c.call_this(site(21), AnchoredObject_PlayAnimation, self, Ao::kEndAnimation, 1.0f, 1u);
        } else {
          // Equal bounds give exactly 10 without a random draw.
          c.call_this(site(22), GameObject_AddBurstRecord, self, kAoBurst, kAoBurst);
          uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
          c.icall_this(site(23), guest_addr::SceneObject_GetFirstAttachment, scene);
          uint32_t item = c.g_eax;
          // An object without an attachment here has no resource word to spawn with.
          if (item != 0) {
            uint32_t sp = scene + kAoScenePosition;
            uint32_t o = guest_data::DefaultOrientation;
            c.icall_cdecl(site(24), guest_addr::SpawnAtPosition, ld32(item + kAoItemType),
                          kAoSpawnType, ld32(sp + Vec4::kX), ld32(sp + Vec4::kY),
                          ld32(sp + Vec4::kZ), ld32(sp + Vec4::kW), ld32(o + Vec4::kX),
                          ld32(o + Vec4::kY), ld32(o + Vec4::kZ), ld32(o + Vec4::kW), 0.0f, 1.0f);
            uint32_t spawned = c.g_eax;
            // Both the spawned object and its scene object may be absent, in which case the
            // scaling is skipped.
            uint32_t spawned_scene =
                spawned != 0 ? ld32(spawned + RegisteredObject::kSceneObject) : 0;
            if (spawned_scene != 0) {
              GuestLocal scale(c, 16, 4);
              stf32(scale + Vec4::kX, kAoSpawnScale);
              stf32(scale + Vec4::kY, kAoSpawnScale);
              stf32(scale + Vec4::kZ, kAoSpawnScale);
              stf32(scale + Vec4::kW, 0.0f);
              c.icall_this(site(25), guest_addr::SceneObject_SetScale, spawned_scene, scale.addr());
            }
          }
          // Tells the caller that the object is over; the event id needs no clearing on this path.
          c.g_eax = 0xFFFFFFFFu;
          c.ret(0);
          return;
        }
      }
      break;
    default:
      break;
  }
  // Marks the event as used. Left in place, it would count as finished again in the next update
  // and skip an animation.
  st32(self + GameObject::kEventId, 0);
  c.g_eax = 2;
  c.ret(0);
}
