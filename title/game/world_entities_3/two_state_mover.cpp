// The two-state mover base: construction, the three creators, destructors, descriptors, the
// request, the placement at the offset, the set-up, the section record's flag and the tests of
// a line against a sphere and of a blocked path.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/camera_modes/camera.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_3/world_entities_3.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_3.h"
#include "title/symbols/platform.h"

namespace {

namespace TM = TwoStateMover;

// Serves two purposes: the answer of a set-up that cannot go on, and, read as -1, the section
// record number that stands for none.
constexpr uint32_t kMoverFailed = 0xFFFFFFFFu;
constexpr uint32_t kMoverGroupMask = 3;
constexpr uint32_t kMoverSlotNoSave = 32;
constexpr uint32_t kMoverSlotPlaced = 37;
constexpr uint32_t kMoverSlotReady = 121;
constexpr float kMoverNearRadius = 1.0f;
constexpr float kMoverCameraRadius = 2.5f;
// The tested line starts 5 units down the object's negative local x axis and its direction is 10
// long, so it spans the object evenly. At x = 10 without rotation it runs from 5 to 15.
constexpr float kMoverBack = -5.0f;
constexpr float kMoverAcross = 10.0f;
constexpr uint32_t kMoverSphereSize = 20;   // {centre Vec4, radius}
constexpr uint32_t kMoverSphereRadius = 16;
constexpr uint32_t kMoverLineSize = 32;     // {point Vec4, direction Vec4}
constexpr uint32_t kMoverHitsSize = 32;     // two points

// Widens the load to double, so that a sum is rounded only where fprec and the cast to float are
// applied.
double mover_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

void mover_answer(GuestContext& c, uint32_t v) {
  c.g_eax = v;
  c.ret(0);
}

template <class Fields>
void mover_create(GuestContext& c, GuestSite site, uint32_t size, Fields fields);

// The section record this object marks, or 0.
uint32_t mover_section_record(GuestContext& c, uint32_t ret_data, uint32_t ret_record, uint32_t self) {
  // Answers 0 as soon as one step fails: no resource node, no data behind the node, or no record
  // for the stored number. The callers therefore need just one test before they touch the flag
  // byte.
  uint32_t record = ld32(self + RegisteredObject::kResourceNode);
  if (record == 0) return 0;
  c.icall_this(ret_data, guest_addr::ResourceNode_GetData, record);
  if (c.g_eax == 0) return 0;
  c.icall_this(ret_record, guest_addr::Section_GetRecord68, c.g_eax, ld32(self + TM::kSectionRecord));
  return c.g_eax;
}

}  // namespace

// Builds the object on a block the caller supplies and answers that same block. The base
// constructor runs first; the vtable is stored after it, so this class's table stays whatever the
// base wrote there.
GUEST_FUNCTION(0x176A40, TwoStateMover_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  st32(self, guest_data::TwoStateMover_vtable);
  st32(self + TM::kSounds, 0);
  st32(self + TM::kSoundsTail, 0);
  // A new object rests at end 2, the same end the set-up falls back to when the state names
  // neither.
  st32(self + TM::kStateBits, TM::kAtEnd2);
  // With a zero offset, placing the model puts it exactly on the home point.
  for (uint32_t k : {Vec4::kW, Vec4::kZ, Vec4::kY, Vec4::kX}) st32(self + TM::kOffset + k, 0);
  st32(self + TM::kRequest, 0);
  st32(self + TM::kSectionRecord, kMoverFailed);
  mover_answer(c, self);
}

namespace {

// Shared body of the three creators. The callback runs after the base constructor, which lets a
// derived creator replace the vtable and fill the fields behind the base's 1052 bytes. It is
// skipped together with the constructor when there is no block.
template <class Fields>
void mover_create(GuestContext& c, GuestSite site, uint32_t size, Fields fields) {
  uint32_t eh = guest_eh_link(c, guest_addr::TwoStateMoverCreate_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    // From here the block exists but is not yet a finished object, so the frame has to be in
    // region 0 before the constructor is called.
    guest_eh_set_state(eh, 0);
    c.call_this(site(2), TwoStateMover_Construct, block);
    fields(block);
  }
  // Runs with or without a block; otherwise the exception chain would go on pointing into this
  // frame after the return.
  guest_eh_unlink(c, eh);
  mover_answer(c, block);
}

}  // namespace

// The empty callback leaves the object as the base constructor made it.
GUEST_FUNCTION(0x176AF0, TwoStateMover_Create) { mover_create(c, site, TM::kSize, [](uint32_t) {}); }
GUEST_FUNCTION(0x176B50, TwoStateMover_CreateEntry) { TwoStateMover_Create(); }

GUEST_FUNCTION(0x176B60, SlidingMover_Create) {
  mover_create(c, site, SlidingMover::kSize, [](uint32_t b) {
    stf32(b + SlidingMover::kTravel, 5.0f);
    stf32(b + SlidingMover::kLower, 5.0f);
    // The rates are stored as bit patterns; 0x3DCCCCCD is the float nearest to 0.1.
    st32(b + SlidingMover::kRise, 0x3DCCCCCDu);  // 0.1
    st32(b + SlidingMover::kFall, 0x3DCCCCCDu);
    // Must come after the base constructor, which has just stored the base class's table in this
    // word.
    st32(b, guest_data::SlidingMover_vtable);
    stf32(b + SlidingMover::kUpper, 0.0f);
  });
}
GUEST_FUNCTION(0x176C00, SlidingMover_CreateEntry) { SlidingMover_Create(); }

GUEST_FUNCTION(0x176C10, AnimatedTwoStateMover_Create) {
  mover_create(c, site, AnimatedTwoStateMover::kSize, [](uint32_t b) {
    st32(b, guest_data::AnimatedTwoStateMover_vtable);
    // The exponent gives 32 and the mantissa 1.84375, and 32 * 1.84375 = 59.
    st32(b + AnimatedTwoStateMover::kLastTime, 0x426C0000u);  // 59.0
    st8(b + AnimatedTwoStateMover::kLatch, 1);
    stf32(b + AnimatedTwoStateMover::kRadius, 4.0f);
  });
}
GUEST_FUNCTION(0x176CA0, AnimatedTwoStateMover_CreateEntry) { AnimatedTwoStateMover_Create(); }

// Stops the sounds the object started.
GUEST_FUNCTION(0x175C40, TwoStateMover_Destruct) {
  uint32_t self = c.g_ecx;
  uint32_t eh = guest_eh_link(c, guest_addr::TwoStateMoverDestruct_Unwind);
  // Puts this class's table back first, so that a virtual call made while a derived object is torn
  // down resolves to the base class.
  st32(self, guest_data::TwoStateMover_vtable);
  guest_eh_set_state(eh, 0);
  uint32_t list = self + TM::kSounds;
  // Sound_StopList runs only if something in the list is active, while SoundList_Stop runs either
  // way. Both must come before the base destructor, as the list lies inside the object.
  c.icall_this(site(1), guest_addr::SoundList_IsAnyActive, list);
  if (c.al() != 0) c.icall_this(site(2), guest_addr::Sound_StopList, list);
  c.icall_this(site(3), guest_addr::SoundList_Stop, list, 0u);
  // Leaves region 0, so that the region's clean-up is not repeated if the base destructor unwinds.
  guest_eh_set_state(eh, -1);
  c.icall_this(site(4), guest_addr::GameObject_Destruct, self);
  guest_eh_unlink(c, eh);
  c.ret(0);
}

// The derived form adds no clean-up of its own and works on the same object pointer.
GUEST_FUNCTION(0x176AE0, TwoStateMoverDerived_Destruct) { TwoStateMover_Destruct(); }
GUEST_FUNCTION(0x176430, TwoStateMover_DeletingDestructor) { deleting_dtor(c, site, TwoStateMover_Destruct); }
GUEST_FUNCTION(0x176AB0, TwoStateMoverDerived_DeletingDestructor) {
  deleting_dtor(c, site, TwoStateMoverDerived_Destruct);
}

// The descriptors are fixed addresses, so these answers do not depend on the object passed.
GUEST_FUNCTION(0x175CC0, TwoStateMover_GetDescriptor) { mover_answer(c, guest_data::TwoStateMover_TypeDescriptor); }
GUEST_FUNCTION(0x176AA0, SlidingMover_GetDescriptor) { mover_answer(c, guest_data::SlidingMover_TypeDescriptor); }
GUEST_FUNCTION(0x176AD0, AnimatedTwoStateMover_GetDescriptor) {
  mover_answer(c, guest_data::AnimatedTwoStateMover_TypeDescriptor);
}

// (request, unused): EAX = the request.
GUEST_FUNCTION(0x175B90, TwoStateMover_SetRequest) {
  // Replaces the whole request word: a request still waiting there is lost, not merged.
  st32(c.g_ecx + TM::kRequest, c.arg(0));
  c.g_eax = c.arg(0);
  // Pops both arguments, 4 bytes each, although the second is not read.
  c.ret(8);
}

// The model stands at the home point plus the offset.
GUEST_FUNCTION(0x175BA0, TwoStateMover_PlaceAtOffset) {
  // The object must already have a scene object, since its position is written without a test.
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // Adds all four components, w included: home (1, 2, 3, 4) plus offset (0.5, -1, 0, 1) gives
  // (1.5, 1, 3, 5).
  for (uint32_t k : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW})
    stf32(scene + SceneNode::kPosition + k,
          static_cast<float>(c.fprec(mover_f(self + GameObject::kHomePosition + k) + mover_f(self + TM::kOffset + k))));
  // The position has changed, so the world transform held by the node no longer counts as valid.
  st8(scene + SceneNode::kWorldValid, 0);
  c.ret(0);
}

// -1 without a scene object; otherwise continues in the class's slot 121.
GUEST_FUNCTION(0x175CD0, TwoStateMover_SetUp) {
  uint32_t self = c.g_ecx;
  // Set-up starts at rest: travel bits are dropped and an end already reached is kept. 0x11
  // becomes 0x01, while 0x10 loses its only bit and becomes 0x02 through the next line.
  uint32_t state = ld32(self + TM::kStateBits) & ~(TM::kToEnd1 | TM::kToEnd2);
  if ((state & (TM::kAtEnd1 | TM::kAtEnd2)) == 0) state |= TM::kAtEnd2;
  // Stored before the scene test, so the state is tidied even when the set-up fails.
  st32(self + TM::kStateBits, state);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene == 0) return mover_answer(c, kMoverFailed);
  c.icall_this(site(1), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, kMoverGroupMask);
  c.icall_this(site(2), guest_addr::RegisteredObject_GetResourceChild, self, 0u);
  // Three outcomes: without a resource child the state above stands; with a child and data, the
  // data's state word replaces it whole, travel bits included; with a child but no data, the
  // class's slot 32 is called.
  if (c.g_eax != 0) {
    c.icall_this(site(3), guest_addr::RegisteredObject_GetResourceData, self, 0u, 1u);
    if (c.g_eax != 0)
      st32(self + TM::kStateBits, ld32(c.g_eax + TM::kStateBits));
    else
      c.vcall(site(4), self, kMoverSlotNoSave);
  }
  // Finds the section record nearest to the model and keeps its number for the two flag functions.
  // If the node or its data is absent, the number stays as it was, -1 after construction.
  uint32_t record = ld32(self + RegisteredObject::kResourceNode);
  if (record != 0) {
    c.icall_this(site(5), guest_addr::ResourceNode_GetData, record);
    if (c.g_eax != 0) {
      c.icall_this(site(6), guest_addr::Section_FindClosestRecord68, c.g_eax, scene + SceneNode::kPosition);
      st32(self + TM::kSectionRecord, c.g_eax);
    }
  }
  c.icall_this(site(7), guest_addr::Object_SaveModelTransform, self);
  c.icall_this(site(8), guest_addr::GameObject_SnapshotTransform, self);
  c.vcall(site(9), self, kMoverSlotPlaced, 0u, 0u);
  c.icall_this(site(10), guest_addr::GameObject_SetFlags, self, 1u);
  // A tail jump: slot 121 takes over this call's stack and its EAX becomes the answer. ECX is
  // loaded again because the calls above may have changed it.
  c.g_ecx = self;
  c.ijump(ld32(ld32(self) + 4 * kMoverSlotReady));
}

GUEST_FUNCTION(0x175DF0, TwoStateMover_ClearSectionFlag) {
  uint32_t rec = mover_section_record(c, site(1), site(2), c.g_ecx);
  // Clears bit 0 alone; the other seven bits of the byte keep their values, so 0xF1 becomes 0xF0.
  if (rec != 0) st8(rec + TM::kRecordFlagByte, ld8(rec + TM::kRecordFlagByte) & 0xFEu);
  c.ret(0);
}

GUEST_FUNCTION(0x175E20, TwoStateMover_SetSectionFlag) {
  uint32_t rec = mover_section_record(c, site(1), site(2), c.g_ecx);
  if (rec != 0) st8(rec + TM::kRecordFlagByte, ld8(rec + TM::kRecordFlagByte) | 0x01u);
  c.ret(0);
}

// (point, direction, sphere): AL = 1 when the line meets the sphere.
GUEST_FUNCTION(0x175F80, TwoStateMover_LineHitsSphere) {
  uint32_t point = c.arg(0), direction = c.arg(1), sphere = c.arg(2);
  uint32_t hits;
  {
    // The first 32 bytes hold the line and the last 32 receive the hit points. The copy is needed
    // because Ray_IntersectSphere takes point and direction as one block, while the caller may
    // hold them apart.
    GuestLocal frame(c, kMoverLineSize + kMoverHitsSize, 4);
    GuestVec4{frame.addr()}.copy_from(GuestVec4{point});
    GuestVec4{frame.addr() + Vec4::kSize}.copy_from(GuestVec4{direction});
    c.icall_cdecl(site(1), guest_addr::Ray_IntersectSphere, frame.addr(), sphere, frame.addr() + kMoverLineSize);
    hits = c.g_eax;
  }
  // The count is compared as signed, so a negative answer counts as a miss like 0. The hit points
  // themselves are dropped.
  c.set_al(static_cast<int32_t>(hits) > 0 ? 1 : 0);
  c.ret(12);
}

// AL = 1 when the line across the object's local x axis meets a sphere about its reference point
// or about the camera.
GUEST_FUNCTION(0x176450, TwoStateMover_IsPathBlocked) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  bool blocked = false;
  {
    GuestLocal frame(c, 6 * Vec4::kSize + Matrix4::kSize + kMoverSphereSize, 4);
    uint32_t q = frame.addr(), o1 = q + Vec4::kSize, dir = o1 + Vec4::kSize, v = dir + Vec4::kSize,
             turned = v + Vec4::kSize, o2 = turned + Vec4::kSize, mat = o2 + Vec4::kSize, sphere = mat + Matrix4::kSize;
    // The object's slot 33 fills in the reference point, which supplies both the height of the
    // first line and the centre of the first sphere.
    c.vcall(site(1), self, TM::kSlotReference, q);
    uint32_t pos = scene + SceneNode::kPosition;
    double half = mover_f(guest_data::FloatHalf);
    c.icall_this(site(2), guest_addr::BuildRotationMatrix, mat, scene + SceneNode::kRotation, CloneItem::kRotationMode);
    GuestVec4 vv{v};
    // The fourth component is 0, so the vector is turned as a direction and picks up no
    // translation.
    vv.set(0, kMoverBack);
    vv.set(1, 0.0f);
    vv.set(2, 0.0f);
    vv.set(3, 0.0f);
    c.icall_std(site(3), guest_addr::Xgx_VectorTransform, turned, v, mat);
    // The start is the model's position plus the turned vector, except that the height comes from
    // the reference point plus a half. Position (10, 0, 20, 1) and reference height 1 give (5,
    // 1.5, 20, 1) when nothing is turned.
    stf32(o1 + Vec4::kX, static_cast<float>(c.fprec(mover_f(pos + Vec4::kX) + mover_f(turned + Vec4::kX))));
    stf32(o1 + Vec4::kY,
          static_cast<float>(c.fprec(c.fprec(mover_f(q + Vec4::kY) + half) + mover_f(turned + Vec4::kY))));
    stf32(o1 + Vec4::kZ, static_cast<float>(c.fprec(mover_f(pos + Vec4::kZ) + mover_f(turned + Vec4::kZ))));
    stf32(o1 + Vec4::kW, static_cast<float>(c.fprec(mover_f(pos + Vec4::kW) + mover_f(turned + Vec4::kW))));
    // Only x changes; the zeros set above still hold, so the direction is the local x axis at
    // length 10.
    vv.set(0, kMoverAcross);
    c.icall_std(site(4), guest_addr::Xgx_VectorTransform, dir, v, mat);
    GuestVec4{sphere}.copy_from(GuestVec4{q});
    stf32(sphere + kMoverSphereRadius, kMoverNearRadius);
    c.call_this(site(5), TwoStateMover_LineHitsSphere, self, o1, dir, sphere);
    blocked = c.al() != 0;
    uint32_t owner = ld32(guest_data::CameraOwnerPtr);
    uint32_t cam = owner != 0 ? ld32(owner + CameraOwner::kCurrent) : 0;
    // Without a camera there is nothing more to test.
    if (!blocked && cam != 0) {
      // The second test is reached only if the first found nothing. It keeps the start's x, z and
      // w and the same direction, but moves the line to the eye's height plus a half: 4 becomes
      // 4.5.
      uint32_t eye = cam + Camera::kEye;
      GuestVec4{o2}.copy_from(GuestVec4{o1});
      stf32(o2 + Vec4::kY, static_cast<float>(c.fprec(mover_f(eye + Vec4::kY) + half)));
      GuestVec4{sphere}.copy_from(GuestVec4{eye});
      stf32(sphere + kMoverSphereRadius, kMoverCameraRadius);
      c.call_this(site(6), TwoStateMover_LineHitsSphere, self, o2, dir, sphere);
      blocked = c.al() != 0;
    }
  }
  c.set_al(blocked ? 1 : 0);
  c.ret(0);
}
