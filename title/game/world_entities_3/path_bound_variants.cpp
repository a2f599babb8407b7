// The path-bound subclasses: their creators, shared deleting destructor and descriptor getters,
// the seventh tuning, the two set-ups, the flag serialisation, the rotation ease, the circle step
// of the roaming target and the random-yaw spawn of a factory template.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_3/entity_calls.h"
#include "title/game/world_entities_3/world_entities_3.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_3.h"
#include "title/symbols/platform.h"

namespace {

using namespace entity_calls;
namespace PB = PathBoundObject;
namespace PV = PathBoundVariant;

// Answer of both set-ups when a step they depend on fails; success is 2 in either.
constexpr uint32_t kVariantFailed = 0xFFFFFFFFu;
constexpr uint32_t kVariantMarkId = 0x0D00000Eu;
constexpr uint32_t kVariantMarker = 0x01000013u;
constexpr uint32_t kVariantMarkerModel = 0x0300002Bu;
constexpr uint32_t kVariantKey41 = 0x41000007u;
constexpr uint32_t kVariantKey42 = 0x42000002u;
constexpr uint32_t kVariantSerialBits = 2;
constexpr float kVariantEaseDivisor = 15.0f;
// The draw is reduced modulo 10. Remainders 0 and 1 turn the angle up and the other eight turn it
// down, so the target drifts mostly one way round its circle.
constexpr uint32_t kVariantCircleDraw = 10;
constexpr uint32_t kVariantCircleUp = 2;

double var_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

// For methods without stack arguments: the answer goes into EAX and ret(0) pops nothing extra.
// This ends the guest call, so a caller must not return a second time after it.
void var_answer(GuestContext& c, uint32_t v) {
  c.g_eax = v;
  c.ret(0);
}

// Common body of the creators: allocates the block, runs the base constructor, clears two fields
// and installs the variant's vtable. If the allocation answers 0, construction is skipped and the
// creator answers 0 too, so its callers have to test for that.
void variant_create(GuestContext& c, GuestSite site, uint32_t size, uint32_t vtable) {
  uint32_t eh = guest_eh_link(c, guest_addr::PathBoundObjectCreate_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    // State 0 is entered just before the constructor and only with a real block, which tells an
    // unwind during construction from one during the allocation.
    guest_eh_set_state(eh, 0);
    c.icall_this(site(2), guest_addr::BehaviourObject_Construct, block);
    st32(block + PB::kPathRef, 0);
    st32(block + PB::kCompanion, 0);
    // Has to follow the base constructor: whatever that call left in the first word is replaced,
    // and the finished object dispatches to its variant.
    st32(block, vtable);
  }
  // Reached with or without a block, so the link made at the top is removed on both paths.
  guest_eh_unlink(c, eh);
  var_answer(c, block);
}

}  // namespace

GUEST_FUNCTION(0x174CC0, PathBoundVariant1_Create) { variant_create(c, site, PB::kSize, guest_data::PathBoundVariant1_vtable); }
// The entry form has no ret of its own: the creator it forwards to already sets EAX and returns,
// and a second return would unbalance the guest stack.
GUEST_FUNCTION(0x174D60, PathBoundVariant1_CreateEntry) { PathBoundVariant1_Create(); }
GUEST_FUNCTION(0x174D70, PathBoundVariant2_Create) { variant_create(c, site, PB::kSize, guest_data::PathBoundVariant2_vtable); }
GUEST_FUNCTION(0x174DF0, PathBoundVariant2_CreateEntry) { PathBoundVariant2_Create(); }
GUEST_FUNCTION(0x174E00, PathBoundVariant3_Create) { variant_create(c, site, PB::kSize, guest_data::PathBoundVariant3_vtable); }
GUEST_FUNCTION(0x174E80, PathBoundVariant3_CreateEntry) { PathBoundVariant3_Create(); }
GUEST_FUNCTION(0x174E90, PathBoundVariant4_Create) { variant_create(c, site, PB::kSize, guest_data::PathBoundVariant4_vtable); }
GUEST_FUNCTION(0x174F10, PathBoundVariant4_CreateEntry) { PathBoundVariant4_Create(); }
GUEST_FUNCTION(0x174F20, PathBoundVariant5_Create) { variant_create(c, site, PB::kSize, guest_data::PathBoundVariant5_vtable); }
GUEST_FUNCTION(0x174FA0, PathBoundVariant5_CreateEntry) { PathBoundVariant5_Create(); }
// The large size leaves room for one more word, the rotation target. The creator does not clear
// it; PathBoundVariant_SetUpFlagged gives it its first value, which PathBoundVariant_EaseRotationX
// then reads.
GUEST_FUNCTION(0x174FB0, PathBoundVariant6_Create) {
  variant_create(c, site, PV::kLargeSize, guest_data::PathBoundVariant6_vtable);
}
GUEST_FUNCTION(0x175320, PathBoundVariant7_Create) {
  variant_create(c, site, PV::kLargeSize, guest_data::PathBoundVariant7_vtable);
}
GUEST_FUNCTION(0x1753A0, PathBoundVariant7_CreateEntry) { PathBoundVariant7_Create(); }
GUEST_FUNCTION(0x1753B0, PathBoundVariant8_Create) { variant_create(c, site, PB::kSize, guest_data::PathBoundVariant8_vtable); }
GUEST_FUNCTION(0x175430, PathBoundVariant8_CreateEntry) { PathBoundVariant8_Create(); }

GUEST_FUNCTION(0x175A40, PathBoundVariant9_Create) { variant_create(c, site, PB::kSize, guest_data::PathBoundVariant9_vtable); }
GUEST_FUNCTION(0x175AD0, PathBoundVariant9_CreateEntry) { PathBoundVariant9_Create(); }

GUEST_FUNCTION(0x174D40, PathBoundVariant_DeletingDestructor) {
  deleting_dtor(c, site, guest_addr::PathBoundVariant_Destruct);
}

// The getters read nothing from the object: each answers the fixed address of a guest data block,
// so they work for an instance in whatever state.
GUEST_FUNCTION(0x174170, PathBoundVariant_GetDescriptorA) { var_answer(c, guest_data::PathBoundVariant_DescriptorA); }
GUEST_FUNCTION(0x174220, PathBoundVariant_GetDescriptorB) { var_answer(c, guest_data::PathBoundVariant_DescriptorB); }
GUEST_FUNCTION(0x174230, PathBoundVariant_GetDescriptorC) { var_answer(c, guest_data::PathBoundVariant_DescriptorC); }
GUEST_FUNCTION(0x174240, PathBoundVariant_GetDescriptorD) { var_answer(c, guest_data::PathBoundVariant_DescriptorD); }
GUEST_FUNCTION(0x174250, PathBoundVariant_GetDescriptorE) { var_answer(c, guest_data::PathBoundVariant_DescriptorE); }
GUEST_FUNCTION(0x174260, PathBoundVariant_GetDescriptorF) { var_answer(c, guest_data::PathBoundVariant_DescriptorF); }
GUEST_FUNCTION(0x1742E0, PathBoundVariant_GetDescriptorG) { var_answer(c, guest_data::PathBoundVariant_DescriptorG); }
GUEST_FUNCTION(0x1742F0, PathBoundVariant_GetDescriptorH) { var_answer(c, guest_data::PathBoundVariant_DescriptorH); }
GUEST_FUNCTION(0x174380, PathBoundVariant_GetDescriptorI) { var_answer(c, guest_data::PathBoundVariant_DescriptorI); }

// The seventh tuning; a class with a sub-object first marks its model's member.
GUEST_FUNCTION(0x174180, PathBoundObject_SetTuning7) {
  uint32_t self = c.g_ecx;
  // Without a scene object only the marking is skipped; the tuning values below are written all
  // the same.
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    uint32_t head = ld32(scene + SceneObject::kAttachHead);
    uint32_t cls = ld32(self + PB::kClassFlags);
    // The attach head points at the list node inside a tree node, so taking kListNode off gives
    // the tree node itself. A head equal to kListNode is therefore a null node, just like 0. With
    // an offset of 4, head 0x600004 yields 0x600000 and head 4 is skipped. Class flags 1 pass the
    // test while 3 fail it, because the second bit vetoes the first.
    if (head != 0 && head != TreeNode::kListNode && (cls & PB::kClassSubObject) != 0 &&
        (cls & PB::kClassNoSubObject) == 0) {
      c.icall_this(site(1), guest_addr::MarkMember260Dirty, self, head - TreeNode::kListNode, kVariantMarkId);
    }
  }
  st32(self + PB::kRange, 0x41700000u);         // 15.0
  st32(self + PB::kNearSq, 0x41900000u);        // 18.0
  st32(self + PB::kEaseDivisor, 0x41F00000u);   // 30.0
  // PathBound_StepCircleTarget reads this field as the radius of its circle.
  st32(self + PB::kRadius, 0x40600000u);        // 3.5
  st32(self + PB::kProjectParam, 0x3F99999Au);  // 1.2
  st32(self + PB::kProgressFlag, 0x44000162u);
  var_answer(c, 2);
}

// The two low bits of the class flags go through the save stream.
GUEST_FUNCTION(0x174200, PathBoundVariant_SerializeFlags) {
  uint32_t self = c.g_ecx;
  // Without a resource node the stream is not even fetched and the flags stay as they are.
  if (ld32(self + RegisteredObject::kResourceNode) != 0) {
    c.icall_cdecl(site(1), guest_addr::GetBitStream);
    c.icall_this(site(2), guest_addr::BitStream_SerializeBits, c.g_eax, kVariantSerialBits, self + PB::kClassFlags);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x174270, PathBoundVariant_SetUpFlagged) {
  uint32_t self = c.g_ecx;
  // The base set-up comes first: unless it answers 2, the class flags and the rotation target keep
  // their old values. On success the flag is ORed in, so the other bits survive; 1 becomes
  // 0x40001.
  c.icall_this(site(1), guest_addr::PathBoundObject_Setup, self);
  if (c.g_eax != 2) return var_answer(c, kVariantFailed);
  st32(self + PB::kClassFlags, ld32(self + PB::kClassFlags) | PV::kClassFlagged);
  stf32(self + PV::kRotationTarget, 0.0f);
  var_answer(c, 2);
}

// AL = 1 once the model's first rotation angle reached its target (the easing's answer).
GUEST_FUNCTION(0x1742A0, PathBoundVariant_EaseRotationX) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t result;
  {
    // The easing works through a guest address, so the angle is eased in a stack copy and written
    // back afterwards. The inner scope gives those four bytes back before the method returns.
    GuestLocal angle(c, 4, 4);
    st32(angle.addr(), ld32(scene + SceneNode::kRotation + Vec4::kX));
    result = ease_angle(c, site(1), angle.addr(), ldf32(self + PV::kRotationTarget), kVariantEaseDivisor);
    st32(scene + SceneNode::kRotation + Vec4::kX, ld32(angle.addr()));
  }
  // The rotation has just changed, so the world transform derived from the old angle must not
  // count as valid any longer.
  st8(scene + SceneNode::kWorldValid, 0);
  var_answer(c, result);
}

// The roaming target's next point on the circle of radius +1188 about the path point.
GUEST_FUNCTION(0x174300, PathBound_StepCircleTarget) {
  uint32_t self = c.g_ecx;
  uint32_t r = draw_int(c, site(1)) % kVariantCircleDraw;
  double step = var_f(guest_data::Float_306C70);
  double a = var_f(self + PV::kCircleAngle);
  // The angle accumulates from call to call. It is rounded to float by the store and then read
  // back, so sine and cosine see the stored value. With a step of 0.5, draws 10 and 21 add it and
  // draws 2 and 19 subtract it.
  stf32(self + PV::kCircleAngle, static_cast<float>(r < kVariantCircleUp ? c.fprec(a + step) : c.fprec(a - step)));
  float angle = ldf32(self + PV::kCircleAngle);
  double radius = var_f(self + PB::kRadius);
  uint32_t point = self + GameObject::kHomePosition, target = self + GameObject::kTargetPoint;
  // The height is taken over from the home position; W of the target is left untouched.
  st32(target + Vec4::kY, ld32(point + Vec4::kY));
  // Centre minus sine and cosine times the radius, so angle 0 lies along negative Z. With centre
  // (10, 20), radius 2 and angle 0.5 the target is about (9.04, 18.24).
  stf32(target + Vec4::kX,
        static_cast<float>(
            c.fprec(var_f(point + Vec4::kX) - c.fprec_mul(x87_step::fsin(c, angle), radius))));
  stf32(target + Vec4::kZ,
        static_cast<float>(
            c.fprec(var_f(point + Vec4::kZ) - c.fprec_mul(x87_step::fcos(c, angle), radius))));
  c.ret(0);
}

// A set-up of its own: the marker's model, home and path point at the position, roaming (state
// 26) for a random number of frames.
GUEST_FUNCTION(0x174390, PathBoundVariant_SetUpRoaming) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, kVariantMarker);
  uint32_t record = c.g_eax;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // This check and the one on the item come before the object itself is changed, so a failed
  // set-up leaves its fields alone.
  if (scene == 0) return var_answer(c, kVariantFailed);
  c.icall_cdecl(site(2), guest_addr::CreateItemForTypedRecord, record, kVariantMarkerModel);
  uint32_t item = c.g_eax;
  if (item == 0) return var_answer(c, kVariantFailed);
  c.icall_this(site(3), guest_addr::SceneObject_Attach, scene, item);
  c.icall_this(site(4), guest_addr::GameObject_SetModeAndStep, self, 0u);
  // The target keeps only Y and W of this copy, as X and Z are replaced below. The home position
  // becomes the centre that PathBound_StepCircleTarget turns about.
  for (uint32_t to : {self + GameObject::kTargetPoint, self + PB::kAnchor, self + GameObject::kHomePosition})
    GuestVec4{to}.copy_from(GuestVec4{scene + SceneNode::kPosition});
  st32(self + PB::kStartYaw, ld32(scene + SceneNode::kRotation + Vec4::kY));
  stf32(self + PB::kRoamAngle, 0.0f);
  float yaw = ldf32(self + PB::kStartYaw);
  double k = var_f(guest_data::FloatOneAndHalf);
  // Moves the first target away from the anchor along the start yaw. With k = 1.5, position (1, 2,
  // 3) and yaw 0 it becomes (1, 2, 1.5).
  stf32(self + GameObject::kTargetPoint + Vec4::kX,
        static_cast<float>(c.fprec(var_f(self + PB::kAnchor + Vec4::kX) -
                                   c.fprec_mul(x87_step::fsin(c, yaw), k))));
  stf32(self + GameObject::kTargetPoint + Vec4::kZ,
        static_cast<float>(c.fprec(var_f(self + PB::kAnchor + Vec4::kZ) -
                                   c.fprec_mul(x87_step::fcos(c, yaw), k))));
  c.vcall(site(5), self, PV::kSlotCameraSetup, self + PV::kParamBlock);
  double r = draw_float(c, site(6));
  // The duration is (1 + r) times a factor times the frame rate: r = 0.5, factor 2 and rate 60
  // give 180 frames. Crt_ftol takes its operand from the x87 stack, so the push has to come
  // directly before that call.
  c.fpush(c.fprec(
      c.fprec(c.fprec_add(var_f(guest_data::FloatOne), r) * var_f(guest_data::Float_2F1A40)) *
      var_f(guest_data::FrameRateF)));
  c.icall(site(7), guest_addr::Crt_ftol);
  // Only the low 16 bits are kept, so a count of 65536 would be stored as 0.
  st32(self + PV::kFrameCount, c.g_eax & 0xFFFFu);
  st32(self + GameObject::kBehaviourState, PV::kStateRoam);
  var_answer(c, 2);
}

// cdecl (position by value): a factory template at the position with a random yaw.
GUEST_FUNCTION(0x1744F0, SpawnTemplateAtPointRandomYaw) {
  // The position was passed by value, so its four words lie among the arguments and their address
  // can go to the factory without a copy.
  uint32_t position = c.arg_addr(0);
  {
    GuestLocal rot(c, Vec4::kSize, 4);
    double r = draw_float(c, site(1));
    stf32(rot + Vec4::kX, 0.0f);
    // A draw of 0.25 gives a quarter turn; X and Z stay 0, so the object is turned about the
    // vertical axis alone.
    stf32(rot + Vec4::kY, static_cast<float>(c.fprec_mul(r, var_f(guest_data::FloatTwoPi))));
    stf32(rot + Vec4::kZ, 0.0f);
    stf32(rot + Vec4::kW, 0.0f);
    c.icall_this(site(2), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, kVariantKey41, kVariantKey42,
                 position, rot.addr(), 0u);
  }
  // EAX is left as the factory set it, so the caller receives the created object.
  c.ret(0);
}
