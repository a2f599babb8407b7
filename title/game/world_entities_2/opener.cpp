// The opener: a ring spawner subclass that stands closed until the active character, standing
// close in front of it, accepts its request to open it; the opening animation then runs to its
// last frame, the opened model replaces it and the object's progress flag is set.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/game/progress_flags/progress_record.h"
#include "title/game/world_entities_2/world_entities_2.h"

namespace {

constexpr uint32_t kOpeningVariant = 0x040001CBu;
// This type and the package key below are the same number in two roles: one goes into the model
// attach call, the other is looked up in the key table.
constexpr uint32_t kOpeningType = 0x0100004Cu;
constexpr uint32_t kOpenerPackageKey = 0x0100004Cu;
constexpr uint32_t kClosedItem = 0x02000289u;
constexpr uint32_t kOpenedItem = 0x0200028Au;
constexpr float kRequestDistance = -5.0f;       // the point the character is sent to, in front
constexpr uint32_t kOpenerAngleRateBits = 0x3F9C61AAu;  // 1.2217305
constexpr uint32_t kOpenerSetupFlag = 0x8;
constexpr uint32_t kOpenerGroups = 3;

// Rounds to float at the points where a result is stored or passed as a float argument, and not
// earlier.
float opener_f(double v) { return static_cast<float>(v); }

}  // namespace

// Hands over to Update: once the opening byte is set, Update compares the model's frame with
// kLastFrame. If no model could be attached, kLastFrame keeps its old value and the byte is set
// all the same.
GUEST_FUNCTION(0x164BF0, Opener324848_StartOpening) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  c.icall_this(site(1), guest_addr::SceneObject_DestroyAttachment, scene, game_scene_first_attachment(scene));
  c.icall_this(site(2), guest_addr::GameObject_AttachModelResource, self, kOpeningVariant, kOpeningType, 0u, 0u, 1u);
  uint32_t item = c.g_eax;
  if (item != 0) {
    c.vcall(site(3), item, PlacedModelItem::kSlotFrameRecord);
    uint32_t frames = ld32(c.g_eax + PlacedModelItem::kFrameCount);
    // The count is unsigned and stays at FPU precision until one has been subtracted, since
    // rounding it to float first could change a large result. 31 frames give a last frame of 30,
    // and 0 frames give -1.
    double n = x87_step::fild_unsigned(c, frames);
    stf32(self + OpenerLayout::kLastFrame,
          opener_f(c.fprec_sub(n, static_cast<double>(ldf32(guest_data::FloatOne)))));
    c.icall_this(site(4), guest_addr::ModelItem_ApplyIfResolved, item, 0.0f);
    stf32(item + PlacedModelItem::kRate, 1.0f);
  }
  st8(self + OpenerLayout::kOpening, 1);
  c.ret(0);
}

// Runs three steps in order: finish the opening, take the trigger event, ask the character. The
// early returns belong to the last step, so they cut off neither of the others.
GUEST_FUNCTION(0x165880, Opener324848_Update) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t item = game_scene_first_attachment(scene);
  // The opening animation at its last frame: the opened model, the progress flag, state 2.
  if (ld8(self + OpenerLayout::kOpening) != 0 && item != 0) {
    c.icall_this(site(1), guest_addr::ModelItem_GetFloat252, item);
    double f = c.fpop();
    double last = ldf32(self + OpenerLayout::kLastFrame);
    if (f >= last) {  // an unordered compare counts as less
      c.icall_cdecl(site(2), guest_addr::SortedKeyTable_Find, kOpenerPackageKey);
      c.icall_cdecl(site(3), guest_addr::CreateItemForTypedRecord, c.g_eax, kOpenedItem);
      uint32_t opened = c.g_eax;
      // If the opened model cannot be created, the finished animation stays attached, but the
      // progress flag and state 2 still follow.
      if (opened != 0) {
        c.icall_this(site(4), guest_addr::SceneObject_DestroyAttachment, scene, item);
        c.icall_this(site(5), guest_addr::SceneObject_Attach, scene, opened);
      }
      uint32_t flag = ld32(self + PlacedEntityFields::kProgressFlag);
      if (flag != PlacedEntityFields::kNoProgressFlag)
        c.icall_this(site(6), guest_addr::SetProgressFlag, guest_data::ProgressFlags, flag);
      st32(self + PlacedObject2::kState, 2);
    }
  }
  if (ld32(self + PlacedObject2::kEvent) == kPlacedEventTrigger) {
    // The slot runs while kEvent still holds the trigger, and the flags are read after it returns,
    // so that changes it makes to them are kept.
    c.vcall(site(7), self, PlacedObject2::kSlotEventTaken);
    st32(self + PlacedObject2::kFlags, ld32(self + PlacedObject2::kFlags) | PlacedObject2::kFlagEventTaken);
    st32(self + PlacedObject2::kEvent, 0);
  }
  // The request to the character, while it stands close in front and the counter allows.
  uint32_t character = ld32(guest_data::ActiveCharacter);
  // The character is tested before its scene object is used below. The counter byte is signed, so
  // 0xFD counts as -3 and blocks the request.
  if (character == 0 || ld8(self + OpenerLayout::kAsked) != 0 ||
      static_cast<int8_t>(ld8(guest_data::GameProgressRecord + GameProgressRecord::kGroupA)) <= 0) {
    c.ret(0);
    return;
  }
  uint32_t pos = ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition;
  uint32_t cpos = ld32(guest_data::ActiveCharacterSceneObject) + SceneNode::kPosition;
  // d = this position - the character's is not stored: the tests below read it from the x87 stack.
  double dx = c.fprec(static_cast<double>(ldf32(pos + Vec4::kX)) - ldf32(cpos + Vec4::kX));
  double dy = c.fprec(static_cast<double>(ldf32(pos + Vec4::kY)) - ldf32(cpos + Vec4::kY));
  double dz = c.fprec(static_cast<double>(ldf32(pos + Vec4::kZ)) - ldf32(cpos + Vec4::kZ));
  // Written as a negated compare so that a NaN also leaves; the distance and angle tests below do
  // the same.
  if (!(std::fabs(dy) < ldf32(guest_data::FloatHalf))) {
    c.ret(0);
    return;
  }
  // Distance in the horizontal plane, left squared to spare the root, so the limit is a squared
  // one too: 16 would mean closer than 4 units.
  double sq = c.fprec_add(c.fprec_mul(dz, dz), c.fprec_mul(dx, dx));
  if (!(sq < ldf32(guest_data::Float_2FD964))) {
    c.ret(0);
    return;
  }
  uint32_t scene_now = ld32(self + RegisteredObject::kSceneObject);
  float yaw = ldf32(scene_now + SceneNode::kRotation + Vec4::kY);
  // dx and dz point from the character to the object. For an unturned object, a character 3 units
  // away along -z gives atan2(0, 3) = 0, and one on the other side atan2(0, -3) = pi.
  double heading = c.fprec_sub(x87_step::fpatan(c, dx, dz), static_cast<double>(yaw));
  // The difference can leave the range of one turn: a direction of -3.0 and a yaw of 3.0 give
  // -6.0, although the two are just 0.28 apart.
  c.icall_cdecl(site(8), guest_addr::WrapAngle, opener_f(heading));
  double a = c.fpop();
  if (!(std::fabs(a) < ldf32(guest_data::FloatQuarterPi))) {
    c.ret(0);
    return;
  }
  {
    GuestLocal o(c, Vec4::kSize, 4);
    GuestLocal target(c, Vec4::kSize, 4);
    // Turns the offset (0, 0, -5, 0) by the object's yaw. Its w of 0 leaves the w of the position
    // unchanged in the sum below.
    c.icall_cdecl(site(9), guest_addr::RotateVectorAboutY, o.addr(), 0.0f, 0.0f, kRequestDistance, 0.0f, yaw);
    pos = ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition;
    for (uint32_t k = 0; k < Vec4::kSize; k += 4)
      stf32(target.addr() + k, opener_f(c.fprec(static_cast<double>(ldf32(pos + k)) + ldf32(o.addr() + k))));
    c.vcall(site(10), character, OpenerLayout::kSlotCharacterRequest, target.addr(), self);
    // A refusal leaves kAsked at 0, so the next Update that passes the tests asks again.
    if (c.al() != 0) st8(self + OpenerLayout::kAsked, 1);
  }
  c.ret(0);
}

// Leaves 2 in eax on success and -1 on failure. The model is attached before the resource node is
// tested, so a missing node fails with the model still in the scene.
GUEST_FUNCTION(0x1660B0, Opener324848_Setup) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, kOpenerPackageKey);
  // Read from the object's own flags, before the node's flags are merged in below.
  uint32_t id = (ld32(self + PlacedObject2::kFlags) & PlacedObject2::kFlagRingActive) != 0 ? kOpenedItem : kClosedItem;
  c.icall_cdecl(site(2), guest_addr::CreateItemForTypedRecord, c.g_eax, id);
  uint32_t item = c.g_eax;
  if (item == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_this(site(3), guest_addr::SceneObject_Attach, ld32(self + RegisteredObject::kSceneObject), item);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  uint32_t flags = ld32(self + PlacedObject2::kFlags) | ld32(node + PlacedNode::kFlags);
  // For example, object flags 0x2040 and node flags 0x20 merge to 0x2060; dropping 0x40 and adding
  // 0x8 leaves 0x2028.
  st32(self + PlacedObject2::kFlags, (flags & ~PlacedObject2::kFlagKeepAfterDone) | kOpenerSetupFlag);
  // The helper starts at call site 4 and the next call here uses 6, so 4 and 5 must stay reserved
  // for it.
  placed_entity_read_fade(c, site, 4, self, node);
  st32(self + PlacedEntityFields::kNodeWord, ld32(node + PlacedNode::kWord56));
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  stf32(self + PlacedEntityFields::kBaseAngle,
        opener_f(c.fprec(static_cast<double>(ldf32(scene + SceneNode::kRotation + Vec4::kY)) -
                         ldf32(guest_data::Float_3235F4))));
  st32(self + PlacedEntityFields::kAngleRate, kOpenerAngleRateBits);
  st32(self + PlacedEntityFields::kProgressFlag, ld32(node + PlacedNode::kProgressFlag));
  c.icall_this(site(6), guest_addr::GameObject_SetFlags, self, 0u);
  st32(self + PlacedObject2::kCategories, 0);
  st8(self + OpenerLayout::kOpening, 0);
  st8(self + OpenerLayout::kAsked, 0);
  // Tests the merged flags, so the node can ask for this hook as well.
  if ((ld32(self + PlacedObject2::kFlags) & PlacedObject2::kFlagHook37) != 0)
    c.vcall(site(7), self, PlacedObject2::kSlotHook37, 0u, 0u);
  scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0)
    c.icall_this(site(8), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, kOpenerGroups);
  // The last two hooks run once the fields above are filled, so they see the finished object.
  c.vcall(site(9), self, PlacedObject2::kSlotPlaced);
  c.vcall(site(10), self, PlacedObject2::kSlotParamBlock, self + PlacedObject2::kParamBlock);
  c.g_eax = 2;
  c.ret(0);
}
