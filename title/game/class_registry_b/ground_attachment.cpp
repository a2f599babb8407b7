// The ground attachment of a game object (the item at +596): sized from its bounds or a fixed
// size, then kept on the ground under its owner and shrunk with the owner's height above it.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/segment_query.h"
#include "title/game/class_registry_b/timed_mover.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"

namespace {

constexpr uint32_t kGroundSceneScale = 232;
// Two bits tested together: 0x01 stays set and repeats the ground placement on every update, while
// 0x04 asks for one placement and is cleared afterwards.
constexpr uint8_t kKeepOnGround = 0x05;
constexpr uint8_t kOwnBounds = 0x02;
// Set once the item has been sized or placed. With neither ground bit set, it allows later updates
// to return early.
constexpr uint8_t kPlaced = 0x08;
constexpr uint8_t kPlaceOnce = 0x04;
// Consulted only on the ground path, where it replaces the probe with a height stored in the
// object.
constexpr uint8_t kFixedHeight = 0x10;
constexpr float kDefaultSize = 3.0f;

// Only x and z vary; y and w stay 1, so the item is resized across the ground and not in
// thickness.
void ground_set_scale(GuestContext& c, GuestSite site, uint32_t n, uint32_t item, float x, float z) {
  GuestLocal v(c, Vec4::kSize, 4);
  GuestVec4{v.addr()}.store({x, 1.0f, z, 1.0f});
  c.icall_this(site(n), guest_addr::SceneObject_SetScale, item, v.addr());
}

// Changes one bit and writes the others back as they were, since the flags byte is shared.
void ground_show(uint32_t item, bool on) {
  uint8_t b = ld8(item + TreeNode::kFlags);
  st8(item + TreeNode::kFlags, on ? (b | SecondAttachment::kNodeActive) : (b & ~SecondAttachment::kNodeActive));
}

}  // namespace

// Runs in three stages: an early exit, the choice of a base size for x and z, then either a plain
// resize or a placement on the ground with that size multiplied by a height factor.
GUEST_FUNCTION(0x9B590, GameObject_UpdateGroundAttachment) {
  uint32_t self = c.g_ecx;
  uint32_t item = ld32(self + GameObject::kSecondAttachment);
  if (item == 0) {
    c.ret(0);
    return;
  }
  uint8_t b = ld8(self + GameObject::kSecondAttachmentOptions);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  double unit = ldf32(guest_data::FloatOne);
  // An item already placed and not bound to the ground needs new work only when the owner's scale
  // differs from (1, 1, 1, 0). The fourth component is therefore compared with zero, not with one.
  if ((b & kKeepOnGround) == 0 && (b & kPlaced)) {
    double tol = ldf32(guest_data::FloatThousandth);
    uint32_t s = scene + kGroundSceneScale;
    auto near = [&](uint32_t at) { return std::fabs(c.fprec(static_cast<double>(ldf32(at)) - unit)) < tol; };
    if (near(s + Vec4::kX) && near(s + Vec4::kY) && near(s + Vec4::kZ) && std::fabs(static_cast<double>(ldf32(s + Vec4::kW))) < tol) {
      c.ret(0);
      return;
    }
  }
  float size1, size2;
  if (b & kOwnBounds) {
    GuestLocal bounds(c, SecondAttachment::kBoundsSize, 4);
    c.icall_this(site(1), guest_addr::SceneNode_AnyInTreeSlot25, item, bounds.addr(), 0u);
    // The corner farther from the origin decides the size, whatever its sign: x corners of -2 and
    // 1.5 give 2.
    auto larger_abs = [](float p, float q) { return std::fabs(p) < std::fabs(q) ? std::fabs(q) : std::fabs(p); };
    size1 = larger_abs(ldf32(bounds + SecondAttachment::kCorner1 + Vec4::kX), ldf32(bounds + SecondAttachment::kCorner2 + Vec4::kX));
    size2 = larger_abs(ldf32(bounds + SecondAttachment::kCorner1 + Vec4::kZ), ldf32(bounds + SecondAttachment::kCorner2 + Vec4::kZ));
  } else {
    bool shaped;
    {
      GuestLocal record(c, AttachPointRecord::kSize, 4);
      c.vcall(site(2), self, GameObjectShape::kSlotShape, record.addr());
      shaped = c.al() != 0;
    }
    // Without a shape the item is hidden and the options stay unchanged, so the next update asks
    // again.
    if (!shaped) {
      ground_show(item, false);
      c.ret(0);
      return;
    }
    // This scale is applied before the final one, so this path calls SetScale twice unless the
    // item ends up hidden.
    ground_set_scale(c, site, 3, item, kDefaultSize, kDefaultSize);
    size1 = size2 = kDefaultSize;
  }
  if ((b & kKeepOnGround) == 0) {
    // The byte is read again instead of reusing b, which keeps bits that the calls above may have
    // changed.
    st8(self + GameObject::kSecondAttachmentOptions, ld8(self + GameObject::kSecondAttachmentOptions) | kPlaced);
    ground_set_scale(c, site, 4, item, size1, size2);
    c.ret(0);
    return;
  }
  float p[4];
  for (uint32_t i = 0; i < 4; ++i) p[i] = ldf32(scene + MoverScene::kPosition + 4 * i);
  float g;
  if (b & kFixedHeight) {
    g = ldf32(self + GameObject::kSecondAttachmentParam);
  } else {
    // The probe starts half a unit above the owner and reaches the query depth below it.
    GuestLocal query(c, SecondAttachment::kQuerySize, 4);
    GuestLocal start(c, Vec4::kSize, 4);
    c.icall_this(site(5), guest_addr::VectorRecords4_Construct, query.addr());
    float above = static_cast<float>(c.fprec(static_cast<double>(p[1]) + ldf32(guest_data::FloatHalf)));
    float below = static_cast<float>(c.fprec(static_cast<double>(p[1]) - ldf32(guest_data::Float_2FD964)));
    GuestVec4{start.addr()}.store({p[0], above, p[2], p[3]});
    c.icall_this(site(6), guest_addr::PointProbe_Init, query.addr(), start.addr(), below, above, 0u, 0u);
    // Sign-extended to a full word: a byte of 0xFE reaches the query as 0xFFFFFFFE.
    st32(query + PointProbe::kWord2, static_cast<uint32_t>(static_cast<int32_t>(lds8(self + GameObject::kByte605))));
    st32(query + PointProbe::kWord3, 0);
    c.icall_this(site(7), guest_addr::AssetManager_PackageCallAtPoint, guest_data::AssetManager, query.addr());
    g = ldf32(query + PointProbe::kSlots + PointProbe::kSlotValue);
  }
  // The factor is 1 at ground level and falls linearly with height. With a coefficient of 0.25, an
  // owner at 3 over ground at 1 gives 1 - 2 x 0.25 = 0.5, and an owner at 9 gives -1, which hides
  // the item. Each step goes through fprec because the rounding precision affects the stored
  // scale.
  double f = c.fprec(unit - c.fprec(c.fprec(static_cast<double>(p[1]) - g) * ldf32(guest_data::Float_2F0AA4)));
  if (f < ldf32(guest_data::FloatZero)) {
    ground_show(item, false);
  } else {
    ground_set_scale(c, site, 8, item, static_cast<float>(c.fprec(size1 * f)), static_cast<float>(c.fprec(size2 * f)));
    GuestLocal at(c, Vec4::kSize, 4);
    // Takes x, z and w from the owner but the height from the ground.
    GuestVec4{at.addr()}.store({p[0], g, p[2], p[3]});
    c.icall_this(site(9), guest_addr::SceneObject_SetPosition, item, at.addr());
    ground_show(item, true);
    st8(item + MoverScene::kTransformValid, 0);
  }
  // Reached by the hidden case too, so a place-once request is used up even when the owner was too
  // high: 0x14 becomes 0x18.
  st8(self + GameObject::kSecondAttachmentOptions,
      (ld8(self + GameObject::kSecondAttachmentOptions) | kPlaced) & static_cast<uint8_t>(~kPlaceOnce));
  c.ret(0);
}
