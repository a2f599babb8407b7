// The arc projectile's life: its construction and factory, its spawn by an arc thrower, and its
// per-frame update, which grows it and raises its fade value up to scale 2.0, then shrinks and
// fades it, moves it along its path and spins it until it hands over to the end spawn.
#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/listeners/path_follower.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_1/arc_projectile.h"
#include "title/game/world_entities_1/world_entity.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_1.h"

namespace {

constexpr uint32_t kProjectileMinScaleBits = 0x38D1B717u;  // 0.0001
// Kept as bits because Update writes this exact word when it clamps the scale and then compares
// against it to detect full size.
constexpr uint32_t kProjectileFullScaleBits = 0x40000000u; // 2.0
constexpr uint32_t kProjectileAdvanceMode = 1;
constexpr uint8_t kProjectilePathEnd = 0x01;
constexpr uint32_t kProjectileEnded = 1;

}  // namespace

GUEST_FUNCTION(0x162340, Entity322558_Construct) {
  uint32_t self = c.g_ecx;
  // The base constructor runs first; the vtable and fields written afterwards then replace
  // whatever it left in those places.
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  st32(self, guest_data::Entity322558_vtable);
  st32(self + Entity322558::kTimer + CountdownTimer::kRemaining, 0);
  // The timer starts with nothing remaining and the current game clock as its last reading, so its
  // first elapsed time is not counted from zero.
  st32(self + Entity322558::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  st32(self + Entity322558::kWord1032, 0);
  st32(self + GameObject::kBehaviourState, 0);
  // Update hands over to the end spawn at once while this is 0, so a path has to be attached
  // before the first update that is meant to move the projectile.
  st32(self + Entity322558::kPath, 0);
  st32(self + Entity322558::kWord1080, 0);
  st32(self + Entity322558::kWord1076, 0);
  st32(self + Entity322558::kWord1072, 0);
  st32(self + Entity322558::kWord1068, 0);
  st32(self + Entity322558::kCreatorSerial, 0);
  st8(self + Entity322558::kByte1092, 0);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x162680, Entity322558_New) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, Entity322558::kSize, 0u);
  uint32_t block = c.g_eax;
  // A failed allocation returns 0 before the constructor can write to the block.
  if (block == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  c.call_this(site(2), Entity322558_Construct, block);
  c.g_eax = block;
  c.ret(0);
}

// New runs on the same guest frame and already does the return, so a second c.ret here would
// unbalance the stack.
GUEST_FUNCTION(0x1626E0, Entity322558_Create) { Entity322558_New(); }

GUEST_FUNCTION(0x1623B0, Entity322558_GetTypeDescriptor) {
  c.g_eax = guest_data::Entity322558_TypeDescriptor;
  c.ret(0);
}

// thiscall on the creating thrower (x, y, z, w by value), pops 16.
GUEST_FUNCTION(0x162260, Entity322740_SpawnObject4100012D) {
  uint32_t self = c.g_ecx;
  uint32_t pt[4] = {c.arg(0), c.arg(1), c.arg(2), c.arg(3)};
  // The point's y is raised by the FloatOne constant before it reaches Setup. The spawn position
  // below is the thrower's own and is not raised.
  float raised = c.arg_f32(1) + ldf32(guest_data::FloatOne);
  std::memcpy(&pt[1], &raised, 4);
  // The raised y is also written back to its stack argument, which keeps guest memory in step with
  // the local copy.
  st32(c.arg_addr(1), pt[1]);
  uint32_t made = 0;
  {
    GuestLocal p(c, 16, 4);
    GuestLocal r(c, 16, 4);
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    guest_copy(p.addr(), scene + SceneNode::kPosition, 16);
    guest_copy(r.addr(), scene + SceneNode::kRotation, 16);
    c.icall_this(site(1), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, Entity322558::kSpawnKind,
                 Entity322558::kSpawnVariant, p.addr(), r.addr(), 0u);
    made = c.g_eax;
    // If the factory gives nothing, setup and linking are skipped and 0 is returned; the 16
    // argument bytes are popped either way.
    if (made != 0) {
      c.icall_this(site(2), guest_addr::Entity322558_Setup, made, self, pt[0], pt[1], pt[2], pt[3]);
      // The new object is linked after its creator through the group link that both carry, once
      // Setup has run on it.
      c.icall_this(site(3), guest_addr::ListNode_InsertAfterIfUnlinked, self + GameObject::kGroupLink,
                   made + GameObject::kGroupLink);
    }
  }
  c.g_eax = made;
  c.ret(16);
}

GUEST_FUNCTION(0x161760, Entity322558_Update) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t motion = ld32(scene + SceneObject::kLinkB);
  // The motion is read further down, so an object without one ends here with -1 before anything is
  // changed.
  if (motion == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  uint32_t life = ld32(self + GameObject::kBehaviourState);
  if (life != 0) {
    // State 1 reports -1 and any other nonzero state reports 2; neither grows, moves or spins the
    // projectile.
    c.g_eax = life == kProjectileEnded ? 0xFFFFFFFFu : 2u;
    c.ret(0);
    return;
  }
  double dt = static_cast<double>(ldf32(guest_data::BaseOverFrameRate));
  uint32_t scale_at = self + Entity322558::kScale;
  uint32_t fade_at = self + Entity322558::kFade;
  // Adds or subtracts rate x frame time. The product is rounded on its own and the sum is stored
  // as a float, so the limit checks that follow see the stored value.
  auto add = [&](uint32_t at, uint32_t rate, bool up) {
    double step = c.fprec(static_cast<double>(ldf32(rate)) * dt);
    double v = up ? c.fprec(static_cast<double>(ldf32(at)) + step) : c.fprec(static_cast<double>(ldf32(at)) - step);
    stf32(at, static_cast<float>(v));
  };
  if (ld8(self + Entity322558::kShrinking) != 0) {
    add(scale_at, guest_data::Float_2FCE58, false);
    // The scale is held at 0.0001 rather than 0, so the shrinking projectile never gets a zero or
    // negative scale.
    if (ldf32(scale_at) <= ldf32(guest_data::FloatTenThousandth)) st32(scale_at, kProjectileMinScaleBits);
    add(fade_at, guest_data::FloatHundredth, false);
    if (ldf32(fade_at) <= ldf32(guest_data::FloatZero)) stf32(fade_at, 0.0f);
  } else {
    add(scale_at, guest_data::Float_2F0AA4, true);
    if (ldf32(scale_at) >= ldf32(guest_data::FloatTwo)) st32(scale_at, kProjectileFullScaleBits);
    add(fade_at, guest_data::FloatHundredth, true);
    if (ldf32(fade_at) >= ldf32(guest_data::FloatOne)) stf32(fade_at, 1.0f);
    // The clamp above writes this exact word, so the comparison of bits is reliable. Shrinking
    // begins with the next update, and the fade value turns around with it wherever it stands,
    // even below 1.0.
    if (ld32(scale_at) == kProjectileFullScaleBits) st8(self + Entity322558::kShrinking, 1);
  }
  float scale = ldf32(scale_at);
  st32(scene + SceneNode::kScale + Vec4::kW, 0);
  stf32(scene + SceneNode::kScale + Vec4::kX, scale);
  stf32(scene + SceneNode::kScale + Vec4::kY, scale);
  stf32(scene + SceneNode::kScale + Vec4::kZ, scale);
  // The scale was written directly into the node, so the world data must be marked stale by hand.
  st8(scene + SceneNode::kWorldValid, 0);
  uint32_t head = ld32(scene + SceneObject::kAttachHead);
  // Without a model attachment the guest would write through a null pointer: no colour then.
  if (head != 0) {
    // The list head points at the link inside the model item, so the link's offset is subtracted
    // to reach the item itself.
    uint32_t model = head - EntityModelItem::kListNode;
    stf32(model + ProjectileModelColour::kR, 1.0f);
    stf32(model + ProjectileModelColour::kG, 1.0f);
    stf32(model + ProjectileModelColour::kB, 1.0f);
    // The fade value is copied as raw bits into the alpha, after this update's change, so size and
    // opacity belong to the same frame.
    st32(model + ProjectileModelColour::kA, ld32(fade_at));
  }
  // g_eax is not set after the call, so Update returns whatever the end spawn leaves there.
  auto hand_over = [&](uint32_t ret) {
    c.g_ecx = self;
    c.icall_this(ret, guest_addr::PathAnimatedObject_SpawnAtSelf, self);
    c.ret(0);
  };
  uint32_t path = ld32(self + Entity322558::kPath);
  // This check must precede the advance, which works on the path record. The scale and colour have
  // already been updated for this frame.
  if (path == 0) return hand_over(site(1));
  if (ldf32(motion + ArcShotMotion::kValue228) > ldf32(guest_data::FloatTenThousandth)) return hand_over(site(2));
  // The path advances by half the frame time used for the scale and fade.
  float step = static_cast<float>(c.fprec(dt * static_cast<double>(ldf32(guest_data::FloatHalf))));
  c.icall_this(site(3), guest_addr::PathRecordD_Advance, path, step, kProjectileAdvanceMode);
  {
    GuestLocal p(c, 16, 4);
    guest_copy(p.addr(), path + PathRecordD::kPoint, 16);
    c.icall_this(site(4), guest_addr::SceneObject_SetPosition, scene, p.addr());
  }
  st8(scene + SceneNode::kWorldValid, 0);
  uint32_t roll = scene + SceneNode::kRotation + Vec4::kZ;
  // The roll falls by a fixed amount per update and is not scaled by the frame time, unlike the
  // growth and the path step.
  stf32(roll, static_cast<float>(c.fprec(static_cast<double>(ldf32(roll)) - static_cast<double>(ldf32(guest_data::Float_315CBC)))));
  // The end event is read after the advance, so the projectile already stands at the path's latest
  // point when the end spawn takes over.
  if ((ld8(path + PathRecordD::kEvents) & kProjectilePathEnd) != 0) return hand_over(site(5));
  c.g_eax = 2;
  c.ret(0);
}
