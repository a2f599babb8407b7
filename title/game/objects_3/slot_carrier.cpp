// The slot carrier: rises from and sinks back to its base point carrying the object of one of its
// resource slots, and answers the messages that load, raise, release and forward.
#include <bit>

#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/common/layouts.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_core/resource_node.h"
#include "title/game/objects_3/objects_3.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_3.h"

namespace {

namespace Carrier = SlotCarrierObject;

// The two case bodies of the update's jump table that do something (the third only returns 2).
constexpr uint32_t kCarrierWaitBody = guest_addr::SlotCarrierObject_Update + 0x22;
// Rising and sinking share this body; the update looks at the state again inside it to choose the
// direction.
constexpr uint32_t kCarrierMoveBody = guest_addr::SlotCarrierObject_Update + 0x63;
constexpr uint32_t kCarrierIdleBody = guest_addr::SlotCarrierObject_Update + 0x35C;

// The slots that hold an object to carry. The -1 set at the start, the ring slot and the slot used
// for forwarding all fall outside, so callers can test an unset slot without a separate check.
bool carrier_slot_carried(int32_t slot) { return slot >= 1 && slot <= 5; }

// The caller hands in its own call site as ret, so the call is made under the site number of the
// function that notifies, not of this helper.
void carrier_notify(GuestContext& c, uint32_t ret, uint32_t self, uint32_t message, uint32_t slot) {
  c.icall_this(ret, guest_addr::ListenerRegistry_NotifySlot, guest_data::ListenerRegistry, self, message, slot);
}

// Q = base + (z step, step, z step, z step) with z the title zero.
void carrier_offset(GuestContext& c, GuestVec4 q, GuestVec4 base, double step) {
  // With a zero factor only the second component moves: base (1, 2, 3, 0) and step 1 give (1, 3,
  // 3, 0). The products are still formed and added to the other components, so a non-zero factor
  // would shift them too. Each operation is rounded by the current x87 precision.
  double z = ldf32(guest_data::FloatZero);
  double zs = c.fprec_mul(z, step);
  const double off[4] = {zs, step, zs, zs};
  for (int i = 0; i < 4; ++i) q.set(i, static_cast<float>(c.fprec_add(base.get(i), off[i])));
}

}  // namespace

// A 1,056-byte block with the carrier built in it, or 0.
GUEST_FUNCTION(0x56470, SlotCarrierObject_Create) {
  // A failed allocation leaves EAX at 0, which is also the value returned, so the null path needs
  // no store.
  c.icall_cdecl(site(1), guest_addr::MemAlloc, Carrier::kSize, 0u);
  uint32_t self = c.g_eax;
  if (self != 0) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, self);
    // Stored after the base constructor has run, so that the carrier's own vtable is the one that
    // remains.
    st32(self, guest_data::SlotCarrierObject_vtable);
    st32(self + Carrier::kTimer + CountdownTimer::kRemaining, 0);
    // The clock is copied as a raw word. The timer thus starts with nothing remaining and the
    // present time as its last reading; message 128 sets it running.
    st32(self + Carrier::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    c.g_eax = self;
  }
  c.ret(0);
}

// The creator entered past its exception-frame set-up: the same allocation and construction.
GUEST_ENTRY(0x56486, SlotCarrierObject_CreateInFrame, SlotCarrierObject_Create);

GUEST_FUNCTION(0x564F0, SlotCarrierObject_CreateStub) { SlotCarrierObject_Create(); }

// A missing model or node turns the result into -1 but does not end the set-up. The remaining
// fields and the group mask are still handled, so the object is left in a defined state even when
// the start reports failure.
GUEST_FUNCTION(0x55300, SlotCarrierObject_Start) {
  uint32_t self = c.g_ecx;
  // The virtual call comes first, so the resets below have the last word on these fields.
  c.vcall(site(1), self, PlacedSlots::kSetupDone, 0u, 0u);
  st32(self + Carrier::kDistanceSq, 0);
  st8(self + Carrier::kGuard, 0);
  st32(self + Carrier::kState, Carrier::kStateRest);
  // -1 is neither a carried slot nor the ring slot, so until message 128 picks one, message 16
  // only sends a notification.
  st32(self + Carrier::kSlot, 0xFFFFFFFFu);
  uint32_t result = 2;
  c.icall_this(site(2), guest_addr::Object_CreateModelFromMember16, self);
  if (c.g_eax == 0) result = 0xFFFFFFFFu;
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) {
    st32(self + Carrier::kParamWord, ld32(node + PlacedParamWords::kPlacementFlags));
    st32(self + Carrier::kSpeed, ld32(node + PlacedParamWords::kWord52));
    // The rise is kept squared so that the update can compare it with squared distances: 1.5 is
    // stored as 2.25. Squaring drops the sign.
    double h = ldf32(node + PlacedParamWords::kWord56);
    stf32(self + Carrier::kRiseSq, static_cast<float>(c.fprec_mul(h, h)));
  } else {
    result = 0xFFFFFFFFu;
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    c.icall_this(site(3), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, Carrier::kGroupMask);
  }
  c.g_eax = result;
  c.ret(0);
}

GUEST_FUNCTION(0x553A0, SlotCarrierObject_Update) {
  uint32_t self = c.g_ecx;
  uint32_t state = ld32(self + Carrier::kState);
  // The comparison is unsigned, so a negative state is refused as well and the jump table is not
  // read beyond its end.
  if (state >= Carrier::kStates) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  // The choice is made by the address in the guest's own table, not by the state number, so a
  // change to the table in guest memory changes what a state does.
  uint32_t target = ld32(guest_data::SlotCarrierObject_Update_JumpTable + 4 * state);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (target == kCarrierWaitBody) {
    c.icall_this(site(1), guest_addr::CountdownTimer_TickRunning, self + Carrier::kTimer);
    // AL at zero means the wait has ended. Until then the update returns 2 and leaves the state as
    // it is.
    if (c.al() == 0) {
      c.icall_cdecl(site(2), guest_addr::Sound_StartAtObject, Carrier::kSoundArrive, scene);
      carrier_notify(c, site(3), self, 0x10, 0);
      // Written after the notification, so sinking wins over a state that a listener may set on
      // this carrier during the call.
      st32(self + Carrier::kState, Carrier::kStateSinking);
    }
  } else if (target == kCarrierMoveBody) {
    {
      // The inner braces end the life of the three locals before the slot object is placed and the
      // function returns.
      GuestLocal pl(c, 16), ql(c, 16), tl(c, 16);
      GuestVec4 p{pl.addr()}, q{ql.addr()}, t{tl.addr()};
      p.copy_from(GuestVec4{scene + Carrier::kScenePosition});
      // Without a resource node there is no base point: the carrier then measures from the origin.
      guest_fill32(tl.addr(), 0, 4);
      uint32_t node = ld32(self + RegisteredObject::kResourceNode);
      if (node != 0) {
        // Three words are copied, so the fourth component of the base point stays at the zero
        // filled in above.
        for (int i = 0; i < 3; ++i) st32(t.at(i), ld32(node + ResourceNode::kPosition + 4 * i));
      }
      double step = c.fprec_mul(ldf32(self + Carrier::kSpeed), ldf32(guest_data::BaseOverFrameRate));
      double d2;
      if (state == Carrier::kStateRising) {
        // The new point is worked out first and judged afterwards. With the base at height 2, a
        // rise of 2.5 and a step of 1, the third update reaches 5; 9 is at least 6.25, so the
        // carrier is put back to 4.5 and the state becomes top.
        carrier_offset(c, q, p, step);
        c.icall_cdecl(site(4), guest_addr::DistanceSquared3D, q.addr, t.addr);
        d2 = c.fpop();
        float rise = ldf32(self + Carrier::kRiseSq);
        if (d2 >= rise) {
          // The root is taken only of a value not below the title zero; a negative one gives that
          // zero as the height.
          double r = rise >= ldf32(guest_data::FloatZero) ? c.fprec_sqrt(rise) : ldf32(guest_data::FloatZero);
          carrier_offset(c, q, t, r);
          // Measured again from the corrected point, because the sinking phase compares its first
          // step with the distance stored here.
          c.icall_cdecl(site(5), guest_addr::DistanceSquared3D, q.addr, t.addr);
          d2 = c.fpop();
          st32(self + Carrier::kState, Carrier::kStateTop);
        }
      } else {
        carrier_offset(c, q, p, -step);
        c.icall_cdecl(site(6), guest_addr::DistanceSquared3D, q.addr, t.addr);
        d2 = c.fpop();
        // Sinking shortens the distance until the base is passed, so a growing distance marks the
        // passage. From 0.5 above, a step of 1 ends 0.5 below: 0.25 is not greater than 0.25 and
        // the carrier goes on. The next step gives 2.25 and snaps it to the base. If the stored
        // distance is still 0, any step that ends off the base snaps at once.
        if (d2 > ldf32(self + Carrier::kDistanceSq)) {
          q.copy_from(t);
          st32(self + Carrier::kState, Carrier::kStateBase);
          // Listeners run before the new position and distance are stored, so during this call the
          // scene object still holds the position of the previous update.
          carrier_notify(c, site(7), self, 0x20, 0);
          d2 = 0.0;
        }
      }
      stf32(self + Carrier::kDistanceSq, static_cast<float>(d2));
      GuestVec4{scene + Carrier::kScenePosition}.copy_from(q);
      // The position was written directly, so the flag is cleared to keep the transform from
      // counting as valid for the old place.
      st8(scene + PlacedScene::kTransformValid, 0);
    }
    // Comes after the position store, and also runs in the update that reaches the top or the
    // base, so the slot object is placed for the final point too.
    c.icall_this(site(8), guest_addr::SlotCarrierObject_PlaceSlotObject, self);
  } else if (target != kCarrierIdleBody) {
    // A table entry that matches none of the known bodies is followed as a guest jump, and the
    // code there takes over the return.
    c.ijump(target, 0);
    return;
  }
  c.g_eax = 2;
  c.ret(0);
}

// Five launched objects in a ring around the carrier, each thrown outwards.
GUEST_FUNCTION(0x55720, SlotCarrierObject_SpawnRing) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  {
    GuestLocal rec(c, 4 * Carrier::kRingRecordWords), pos(c, 16), zero(c, 16), dir(c, 16);
    // One record serves all five creations; it is filled once, before the loop.
    const uint32_t words[Carrier::kRingRecordWords] = {
        2u, std::bit_cast<uint32_t>(625.0f), std::bit_cast<uint32_t>(900.0f), std::bit_cast<uint32_t>(0.25f),
        std::bit_cast<uint32_t>(0.08f), std::bit_cast<uint32_t>(0.1f), std::bit_cast<uint32_t>(4.0f),
        std::bit_cast<uint32_t>(0.7853982f), std::bit_cast<uint32_t>(20.0f), 0x010000EDu, 0x0400024Eu, 0x02000220u};
    for (uint32_t i = 0; i < Carrier::kRingRecordWords; ++i) st32(rec.addr() + 4 * i, words[i]);
    guest_fill32(zero.addr(), 0, 4);
    GuestVec4 pv{pos.addr()}, dv{dir.addr()};
    for (uint32_t i = 0; i < Carrier::kRingCount; ++i) {
      // The angle stays a double on its way into sine and cosine. Storing it to a float first
      // would change the last bits of the positions.
      double a = c.fprec_mul(static_cast<double>(i), ldf32(guest_data::Float_3003A0));
      c.fpush(a);
      x87_op_fsin(c);
      double s = c.fpop();
      c.fpush(a);
      x87_op_fcos(c);
      double co = c.fpop();
      GuestVec4 p{scene + Carrier::kScenePosition};
      // Sine goes to x and cosine to z, so the first object, at angle 0, stands 2 units along
      // positive z from the carrier.
      pv.set(0, static_cast<float>(c.fprec_add(p.get(0), c.fprec_mul(2.0, s))));
      pv.set(1, p.get(1));
      pv.set(2, static_cast<float>(c.fprec_add(p.get(2), c.fprec_mul(2.0, co))));
      pv.set(3, p.get(3));
      double k = ldf32(guest_data::Float_2F0AA4);
      // The same sine and cosine scaled by another factor make the direction point away from the
      // centre. The upward part is fixed at 0.4 and the vector is not normalised.
      dv.set(0, static_cast<float>(c.fprec_mul(k, s)));
      dv.set(1, 0.4f);
      dv.set(2, static_cast<float>(c.fprec_mul(k, co)));
      dv.set(3, 0.0f);
      c.icall_this(site(1), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, Carrier::kRingKey41,
                   Carrier::kRingKey42, pos.addr(), zero.addr(), rec.addr());
      // A creation that gives 0 is skipped and the ring goes on with the next object.
      if (c.g_eax != 0) c.icall_this(site(2), guest_addr::LaunchedObject_Launch, c.g_eax, dir.addr());
    }
  }
  c.ret(0);
}

// thiscall (message, parameter record, a third word), pops 12.
GUEST_FUNCTION(0x560B0, SlotCarrierObject_Receive) {
  uint32_t self = c.g_ecx;
  int32_t message = static_cast<int32_t>(c.arg(0));
  uint32_t param = c.arg(1);
  // Read before the switch, so the cases work with the slot as it was when the message came in;
  // only message 128 replaces it.
  int32_t slot = lds32(self + Carrier::kSlot);
  switch (message) {
    case 128: {
      // A null record keeps the earlier slot and skips the loading, but the wait below still
      // starts.
      if (param != 0) {
        slot = lds32(ld32(param + Carrier::kParamRecord) + Carrier::kParamValue);
        st32(self + Carrier::kSlot, static_cast<uint32_t>(slot));
        if (carrier_slot_carried(slot)) {
          c.icall_this(site(1), guest_addr::RegisteredObject_GetResourceChild, self, static_cast<uint32_t>(slot));
          // The child's load state is set before its data is requested, so the request already
          // sees the new state.
          if (c.g_eax != 0) st32(c.g_eax + Carrier::kLoadState, 1);
          c.icall_this(site(2), guest_addr::RegisteredObject_GetResourceData, self, static_cast<uint32_t>(slot), 1u);
        }
      }
      // Reached from any state and for any slot, so a repeated message 128 restarts the wait from
      // its full length.
      st32(self + Carrier::kState, Carrier::kStateWait);
      st32(self + Carrier::kTimer + CountdownTimer::kRemaining, Carrier::kWaitSecondsBits);
      st32(self + Carrier::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
      break;
    }
    case 4096:
      if (carrier_slot_carried(slot)) {
        st32(self + Carrier::kState, Carrier::kStateReleased);
        carrier_notify(c, site(3), self, 2, static_cast<uint32_t>(slot));
      }
      break;
    case 32: {
      // The sound comes before the slot check and is heard even when nothing is carried.
      c.icall_cdecl(site(4), guest_addr::Sound_StartAtObject, Carrier::kSoundRelease,
                    ld32(self + RegisteredObject::kSceneObject));
      if (!carrier_slot_carried(slot)) break;
      c.icall_this(site(5), guest_addr::RegisteredObject_GetResourceData, self, static_cast<uint32_t>(slot), 0u);
      uint32_t data = c.g_eax;
      if (data == 0) break;
      c.vcall(site(6), data, SlotCarrierPlacement::kSlotTypeDescriptor);
      // Only objects whose class chain holds this descriptor are asked about their state; a yes
      // keeps them from being released. Other classes go straight to the load-state test.
      if (class_chain_contains(c.g_eax, guest_data::TypeDescriptor2FFEC4)) {
        c.icall_this(site(7), guest_addr::State956_IsOneOrTwo, data);
        if (c.al() != 0) break;
      }
      uint32_t node = ld32(data + RegisteredObject::kResourceNode);
      if (node != 0) {
        uint32_t load = ld32(node + Carrier::kLoadState);
        // Just load states 2 and 3 lead to a release; in any other state the object is left alone.
        if (load == 2 || load == 3) c.icall_this(site(8), guest_addr::RegisteredObject_UnloadOrDestroy, data);
      }
      break;
    }
    case 1:
    case 2:
      // One slot is left out of the first forward. The others, including -1, are passed on as they
      // stand.
      if (slot != static_cast<int32_t>(Carrier::kSkippedForwardSlot)) {
        c.icall_this(site(9), guest_addr::Object_NotifySlot, self, static_cast<uint32_t>(message),
                     static_cast<uint32_t>(slot));
      }
      // The guard is held during the call, so if the forward brings message 1 or 2 back to this
      // carrier, the nested call does not forward to this slot again. Its first forward above
      // still takes place.
      if (ld8(self + Carrier::kGuard) == 0) {
        st8(self + Carrier::kGuard, 1);
        c.icall_this(site(10), guest_addr::Object_NotifySlot, self, static_cast<uint32_t>(message), Carrier::kForwardSlot);
        st8(self + Carrier::kGuard, 0);
      }
      break;
    case 16:
      if (carrier_slot_carried(slot)) {
        st32(self + Carrier::kState, Carrier::kStateRising);
      } else {
        // The ring is launched before the notification. This branch leaves the state alone, so a
        // carrier without a carried slot does not start to rise.
        if (slot == static_cast<int32_t>(Carrier::kRingSlot)) c.call_this(site(11), SlotCarrierObject_SpawnRing, self);
        carrier_notify(c, site(12), self, 32, 0);
      }
      break;
    default:
      break;
  }
  c.ret(12);
}
