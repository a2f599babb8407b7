// Methods that create something at a named attachment point of the object: a record-pool entry,
// or a configured entity on a circle around the object (the two resource spawners).
#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/object_properties/animation_state_object.h"
#include "title/game/objects_5/objects_5.h"
#include "title/game/world_entities_4/record_pool.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_world_entities_4.h"
#include "title/symbols/game_world_entities_6.h"

namespace {

constexpr uint32_t kEmitPoint = 0x10000005;
constexpr uint32_t kSpawnPoint = 0x1000000E;
constexpr uint32_t kSpawnQueryFlags = 0x10;
// Float values kept as bits so that they can be stored as words: 1.0, 0.25 and two pi.
constexpr uint32_t kEmitOne = 0x3F800000u;
constexpr uint32_t kEmitQuarter = 0x3E800000u;
constexpr uint32_t kEmitTwoPi = 0x40C90FDBu;
constexpr uint16_t kEmitValue = 25;
constexpr uint16_t kEmitFlags = 60;
constexpr uint32_t kSpawnSpeed = 0x43480000u;   // 200.0
constexpr uint32_t kSpawnRate = 0x3E0F5C29u;    // 0.14
constexpr uint16_t kSpawnCount = 32;
constexpr uint32_t kSpawnAModel = 0x010000EE;
constexpr uint32_t kSpawnAVariant = 0x02000108;
constexpr uint32_t kSpawnAVariantKeyed = 0x02000185;
constexpr uint32_t kSpawnAType = 0x040002A3;
constexpr uint32_t kSpawnAKey41 = 0x41000146;
constexpr uint32_t kSpawnAKey42 = 0x42000001;
constexpr uint32_t kSpawnAFlags = 0x4368;
// Differs from the plain flags by the bit 0x2000 alone, which goes with the two key words.
constexpr uint32_t kSpawnAFlagsKeyed = 0x6368;
constexpr uint32_t kSpawnBModel = 0x0100014F;
constexpr uint32_t kSpawnBVariant = 0x04000289;
constexpr uint32_t kSpawnBType = 0x0400028A;
constexpr uint32_t kSpawnBFlags = 0x4160;

// The caller passes its own call site value, so each draw keeps a distinct return site. The float
// result is popped here, leaving the FPU stack level.
double emit_random(GuestContext& c, uint32_t ret) {
  c.icall_this(ret, guest_addr::Random_Float, guest_data::GameRandomSeed);
  return c.fpop();
}

double emit_k(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

// The x-z distance of the object from P (0.0 for a sum below the zero constant).
double emit_distance(GuestContext& c, uint32_t own, float px, float pz) {
  // Height is ignored: an object 3 away in x and 4 in z is at distance 5 whatever its y. Each step
  // is rounded by fprec, as the guest's FPU would do it.
  double dx = c.fprec(static_cast<double>(ldf32(own + Vec4::kX)) - static_cast<double>(px));
  double dz = c.fprec(static_cast<double>(ldf32(own + Vec4::kZ)) - static_cast<double>(pz));
  double sum = c.fprec(c.fprec(dx * dx) + c.fprec(dz * dz));
  if (sum < emit_k(guest_data::FloatZero)) return 0.0;
  c.fpush(sum);
  x87_op_fsqrt(c);
  return c.fpop();
}

// Fills the common words of the configured spawn record around the object: D along heading A.
void emit_fill_spawn(GuestContext& c, uint32_t rec, uint32_t scene, uint32_t node, double d, double a, double y_add,
                     bool add_y) {
  // Fills only what both spawners share; the model and ID words, the keys and the flags are left
  // to the caller. The attachment node must already have been filled by a successful query.
  uint32_t own = scene + SceneObjectApi::kPosition;
  st32(rec + ConfiguredSpawnRecord::kOwner, scene);
  guest_copy(rec + ConfiguredSpawnRecord::kLaunch, node + AttachmentPointNode::kPoint, Vec4::kSize);
  st32(rec + ConfiguredSpawnRecord::kSpeed, kSpawnSpeed);
  c.fpush(a);
  x87_op_fsin(c);
  double s = c.fpop();
  c.fpush(a);
  x87_op_fcos(c);
  double co = c.fpop();
  uint32_t t = rec + ConfiguredSpawnRecord::kTarget;
  // The offset is subtracted, so heading 0 points towards -z: from x 1, z 3 with d = 5 the target
  // is x 1, z -2.
  stf32(t + Vec4::kX, static_cast<float>(
                          c.fprec(static_cast<double>(ldf32(own + Vec4::kX)) - c.fprec_mul(d, s))));
  // Without add_y the height is copied as a word and y_add is ignored; with it the sum is rounded
  // to float.
  if (add_y) {
    stf32(t + Vec4::kY, static_cast<float>(c.fprec(static_cast<double>(ldf32(own + Vec4::kY)) + y_add)));
  } else {
    st32(t + Vec4::kY, ld32(own + Vec4::kY));
  }
  stf32(t + Vec4::kZ, static_cast<float>(c.fprec(static_cast<double>(ldf32(own + Vec4::kZ)) -
                                                 c.fprec_mul(d, co))));
  st32(t + Vec4::kW, ld32(own + Vec4::kW));
  st16(rec + ConfiguredSpawnTail::kCount, kSpawnCount);
  st32(rec + ConfiguredSpawnTail::kRate, kSpawnRate);
}

}  // namespace

// A record-pool entry at the attachment point 0x10000005; EAX = the pool's answer, AL = 0
// without the point.
GUEST_FUNCTION(0x68ED0, Object_EmitPoolRecordAtPoint) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  {
    GuestLocal node(c, AttachmentPointNode::kSize);
    GuestLocal rec(c, PoolRecordDesc::kSize);
    c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, scene, kEmitPoint, node.addr(), 0u, 0u);
    // The node is read only after a non-zero answer; without the point no record is built and the
    // pool is not called.
    if (c.g_eax == 0) {
      c.set_al(0);
    } else {
      // Taken twice from the same field: the raw word goes into the record unchanged, the double
      // is the base for the scaled values.
      uint32_t raw = ld32(node + AttachmentPointNode::kValue);
      double value = static_cast<double>(ldf32(node + AttachmentPointNode::kValue));
      // Default values first. The writes after the position call replace all of them except
      // kDelayStep, which keeps its zero, so the later block must stay after this one.
      st32(rec + PoolRecordDesc::kHeight, kEmitOne);
      st32(rec + PoolRecordDesc::kStartScatter, 0);
      st32(rec + PoolRecordDesc::kRingBase, kEmitOne);
      st32(rec + PoolRecordDesc::kRingScatter, kEmitQuarter);
      st32(rec + PoolRecordDesc::kStartAngle, 0);
      st32(rec + PoolRecordDesc::kAngleRange, kEmitTwoPi);
      st32(rec + PoolRecordDesc::kDelayStep, 0);
      st32(rec + PoolRecordDesc::kKindId, 0);
      st16(rec + PoolRecordDesc::kValue, 0);
      st16(rec + PoolRecordDesc::kFlags, 0);
      // Receives the address of the record itself, so the position is not copied separately.
      c.icall_this(site(2), guest_addr::GameObject_GetPointPosition, self, rec.addr());
      st32(rec + PoolRecordDesc::kRingBase, raw);
      // Scatter values follow the point's value: with factors of 0.3 and 0.5, a value of 2.0 gives
      // a start scatter of 0.6 and a ring scatter of 1.0.
      stf32(rec + PoolRecordDesc::kStartScatter,
            static_cast<float>(c.fprec(value * emit_k(guest_data::FloatThreeTenths))));
      stf32(rec + PoolRecordDesc::kHeight, 0.0f);
      stf32(rec + PoolRecordDesc::kRingScatter, static_cast<float>(c.fprec(value * emit_k(guest_data::FloatHalf))));
      st32(rec + PoolRecordDesc::kStartAngle, ld32(scene + SceneObjectApi::kYaw));
      st32(rec + PoolRecordDesc::kAngleRange, kEmitTwoPi);
      st32(rec + PoolRecordDesc::kKindId, 0);
      st16(rec + PoolRecordDesc::kValue, kEmitValue);
      st16(rec + PoolRecordDesc::kFlags, kEmitFlags);
      // Nothing afterwards writes EAX, so the pool's answer reaches the caller as it is.
      c.icall_this(site(3), guest_addr::RecordPool_Add, guest_data::RecordPool, rec.addr());
    }
  }
  c.ret(0);
}

// (P x, y, z, w, angle offset a, ignored): a configured entity on a circle around the object at
// the attachment point 0x1000000E.
GUEST_FUNCTION(0x6A550, ResourceSpawnerA_SpawnNear) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // Of the point P only x and z are read; its y and w do not affect the result.
  float px = c.arg_f32(0);
  float pz = c.arg_f32(2);
  // The address of the argument's stack slot, because the angle is changed in place and read back
  // later.
  uint32_t a_slot = c.arg_addr(4);
  {
    GuestLocal node(c, AttachmentPointNode::kSize);
    GuestLocal rec(c, ConfiguredSpawnTail::kReserve);
    c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, scene, kSpawnPoint, node.addr(), kSpawnQueryFlags, 0u);
    // Without the attachment point nothing is spawned and no random number is drawn, so the shared
    // seed does not advance here.
    if (c.g_eax != 0) {
      // The angle is drawn before the distance; swapping the two would hand each value to the
      // other use.
      double r = emit_random(c, site(2));
      double a = c.fprec(static_cast<double>(ldf32(a_slot)) +
                         c.fprec_mul(r, emit_k(guest_data::Float_30ABEC)));
      a = c.fprec(a - emit_k(guest_data::FloatFive));
      // The store rounds the angle to float, and the heading below is computed from that rounded
      // value, not from the double.
      stf32(a_slot, static_cast<float>(a));
      uint32_t own = scene + SceneObjectApi::kPosition;
      double dist = emit_distance(c, own, px, pz);
      // The radius is the distance to P plus a random part: a distance of 5, a draw of 0.5 and a
      // factor of 3 give 6.5.
      double d =
          c.fprec_add(dist, c.fprec_mul(emit_random(c, site(3)), emit_k(guest_data::FloatThree)));
      double heading = c.fprec(c.fprec(static_cast<double>(ldf32(a_slot)) * emit_k(guest_data::FloatTwoPi)) *
                               emit_k(guest_data::Float_2F619C));
      // The scaled angle is relative to the way the object faces, so the same angle lands
      // elsewhere once the object has turned.
      heading = c.fprec(static_cast<double>(ldf32(scene + SceneObjectApi::kYaw)) + heading);
      emit_fill_spawn(c, rec.addr(), scene, node.addr(), d, heading, 0.0, false);
      // One option bit selects the second model word, the two key words and the flags together;
      // they have to stay in step.
      bool keyed = (ld8(self + ResourceSpawnerA::kOptions) & 1u) != 0;
      st32(rec + ConfiguredSpawnRecord::kModelA, kSpawnAModel);
      st32(rec + ConfiguredSpawnRecord::kModelB, keyed ? kSpawnAVariantKeyed : kSpawnAVariant);
      st32(rec + ConfiguredSpawnRecord::kIdA, kSpawnAModel);
      st32(rec + ConfiguredSpawnRecord::kIdB, kSpawnAType);
      if (keyed) {
        st32(rec + ConfiguredSpawnTail::kKey41, kSpawnAKey41);
        st32(rec + ConfiguredSpawnTail::kKey42, kSpawnAKey42);
      }
      c.icall_cdecl(site(4), guest_addr::SpawnConfiguredEntity, rec.addr(), keyed ? kSpawnAFlagsKeyed : kSpawnAFlags);
    }
  }
  // Pops six argument words, including the last one, which is not read.
  c.ret(24);
}

// (P x, y, z, w, ignored): as the first spawner with a drawn angle, a raised point and its own IDs.
GUEST_FUNCTION(0x6AD20, ResourceSpawnerB_SpawnNear) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  float px = c.arg_f32(0);
  float pz = c.arg_f32(2);
  {
    GuestLocal node(c, AttachmentPointNode::kSize);
    GuestLocal rec(c, ConfiguredSpawnTail::kReserve);
    c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, scene, kSpawnPoint, node.addr(), kSpawnQueryFlags, 0u);
    if (c.g_eax != 0) {
      // The angle is the draw scaled and shifted: with factors 5 and 2, draws from 0 to 1 map to
      // -2 to 3. Unlike in the first spawner it has no caller's part and is not rounded to float
      // before use.
      double r = c.fprec(c.fprec_mul(emit_random(c, site(2)), emit_k(guest_data::FloatFive)) -
                         emit_k(guest_data::FloatTwo));
      uint32_t own = scene + SceneObjectApi::kPosition;
      double dist = emit_distance(c, own, px, pz);
      // Here the second draw is added unscaled, so the radius grows by the draw itself.
      double d = c.fprec_add(dist, emit_random(c, site(3)));
      double heading = c.fprec(c.fprec(r * emit_k(guest_data::FloatTwoPi)) * emit_k(guest_data::Float_2F619C));
      heading = c.fprec(static_cast<double>(ldf32(scene + SceneObjectApi::kYaw)) + heading);
      // Passing true raises the target above the object's own y by the given constant; x and z
      // follow the same rule as for the first spawner.
      emit_fill_spawn(c, rec.addr(), scene, node.addr(), d, heading, emit_k(guest_data::Float_2FD954), true);
      st32(rec + ConfiguredSpawnRecord::kModelA, kSpawnBModel);
      st32(rec + ConfiguredSpawnRecord::kModelB, kSpawnBVariant);
      st32(rec + ConfiguredSpawnRecord::kIdA, kSpawnBModel);
      st32(rec + ConfiguredSpawnRecord::kIdB, kSpawnBType);
      // The flags are fixed here: this spawner has no keyed form and writes no key words.
      c.icall_cdecl(site(4), guest_addr::SpawnConfiguredEntity, rec.addr(), kSpawnBFlags);
    }
  }
  // Five argument words, one fewer than the first spawner, since no angle is passed in.
  c.ret(20);
}
