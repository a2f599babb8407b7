// The node-set charge slot, character A's fourth mode object: a charge slot that strings its
// linked node set from the character's attachment point to a target, with the effect objects at
// both ends.
#include <bit>

#include "title/game/float_objects/float_objects_shared.h"

namespace {

// Y part of the local direction (0, 0.2, -1, 0) that UpdateLink rotates and scales. It is held as
// float bits and cast back where it is used.
constexpr uint32_t kLinkLift = 0x3E4CCCCDu;  // 0.2

// Address of the node set embedded in the slot. LinkedNodeSet offsets count from this result,
// ChargeSlot and NodeSetChargeSlot offsets from self, so mixing the two bases reads the wrong
// field.
uint32_t slot_set(uint32_t self) { return self + NodeSetChargeSlot::kNodeSet; }

// Retires the object of the serial ID when it is found.
void slot_retire_id(GuestContext& c, uint32_t ret, uint32_t id) {
  // An ID that no longer resolves gives 0 and is passed over. The caller's stored ID is left as it
  // was, so a caller that wants it cleared must do that itself.
  uint32_t o = float_objects_find(c, ret, id);
  if (o != 0) float_objects_retire(o);
}

// Widens the float so that sums run in double and round step by step through fprec; only the final
// store narrows to float again.
double slot_ld(uint32_t a) { return static_cast<double>(ldf32(a)); }

}  // namespace

// Clears just the refresh timer, both effect IDs and the flags. The other slot fields keep what
// the memory held: Reset with a nonzero argument zeroes the charge, target, hold and state fields,
// and a start in Toggle sets the lifetime.
GUEST_FUNCTION(0x0E8760, NodeSetChargeSlot_Construct) {
  uint32_t self = c.g_ecx;
  st32(self + ChargeSlot::kRefreshTimer, 0);
  st32(self + ChargeSlot::kEffectId, 0);
  st32(self + ChargeSlot::kFlags, 0);
  st32(self, guest_data::NodeSetChargeSlot_vtable);
  c.icall_this(site(1), guest_addr::LinkedNodeSet_Construct, slot_set(self));
  st32(self + NodeSetChargeSlot::kSecondEffectId, 0);
  c.g_eax = self;
  c.ret(0);
}

// Passes the active character pointer on as it stands, without a null test, and changes no field
// of the slot itself.
GUEST_FUNCTION(0x0E8790, NodeSetChargeSlot_SetUp) {
  c.icall_this(site(1), guest_addr::SetUpItemGroup47, slot_set(c.g_ecx), ld32(guest_data::ActiveCharacter));
  c.ret(0);
}

// Stops the set first, then hides it, then silences it. State and effect IDs stay; it is Reset
// with 0 that retires the effect objects.
GUEST_FUNCTION(0x0E87A0, NodeSetChargeSlot_Shutdown) {
  uint32_t s = slot_set(c.g_ecx);
  c.icall_this(site(1), guest_addr::LinkedNodeSet_Stop, s);
  c.icall_this(site(2), guest_addr::LinkedNodeSet_SetShown, s, 0u);
  // The flags are read after the stop and the hide, so a change those calls make to them counts. A
  // silent set, or one without an owner, skips the sound list.
  if ((ld32(s + LinkedNodeSet::kFlags) & LinkedNodeSet::kSilent) == 0 && ld32(s + LinkedNodeSet::kOwner) != 0) {
    c.icall_this(site(3), guest_addr::SoundList_IsAnyActive, s + LinkedNodeSet::kSounds);
    if (c.al() != 0) c.icall_this(site(4), guest_addr::Sound_StopList, s + LinkedNodeSet::kSounds);
  }
  c.ret(0);
}

// (flags): bit 0 starts the link from the attachment point along the forward axis; otherwise the
// slot retires (or, without bit 1 while the lifetime has not run down, only notes the request).
// AL = 1.
GUEST_FUNCTION(0x0E87F0, NodeSetChargeSlot_Toggle) {
  uint32_t self = c.g_ecx;
  uint32_t flags = c.arg(0);
  uint32_t s = slot_set(self);
  if ((flags & ChargeSlot::kAttach) != 0) {
    // A nonzero answer refuses the start: nothing is written, yet AL is still 1, so the caller
    // cannot tell a refused start from a made one.
    c.vcall(site(1), self, ChargeSlot::kSlotRefresh);
    if (c.al() == 0) {
      // This word is also the slot's kReach (set offset 168 is slot offset 228), so UpdateLink
      // begins its easing from this value. It must be stored before the loop below, which reads it
      // back as amp.
      st32(s + LinkedNodeSet::kAmplitude, NodeSetChargeSlot::kStartReach);
      stf32(s + LinkedNodeSet::kTargetLevel, 1.0f);
      stf32(s + LinkedNodeSet::kLevel, 0.0f);
      st32(s + LinkedNodeSet::kWord192, 0);
      GuestLocal f(c, Vec4::kSize);
      GuestLocal p(c, Vec4::kSize);
      c.icall_std(site(2), guest_addr::ActiveCharacter_GetForwardAxis, f.addr());
      c.icall_std(site(3), guest_addr::ActiveCharacter_GetAttachPoint06, p.addr());
      // Without an attachment point the end, target point and direction keep their old values, but
      // the lifetime and state below are set all the same.
      if (c.al() != 0) {
        double k = slot_ld(guest_data::Float_31BA14);
        double amp = slot_ld(s + LinkedNodeSet::kAmplitude);
        for (uint32_t i = 0; i < 4; ++i) {
          // Q = P + (k F) amp, rounded after each operation. With k = 2, amp = 0.1, F.z = -1 and
          // P.z = 3, z becomes 3 - 0.2 = 2.8; w stays 1 when the axis has w = 0.
          float q = static_cast<float>(c.fprec(slot_ld(p.addr() + 4 * i) + c.fprec(c.fprec(k * slot_ld(f.addr() + 4 * i)) * amp)));
          stf32(s + LinkedNodeSet::kEnd + 4 * i, q);
          // UpdateLink aims at this saved point for as long as no target object matches.
          stf32(self + NodeSetChargeSlot::kTargetPoint + 4 * i, q);
        }
        guest_copy(s + LinkedNodeSet::kDirection, f.addr(), Vec4::kSize);
      }
      st32(self + NodeSetChargeSlot::kLifetime, NodeSetChargeSlot::kLifetimeSeconds);
      st32(self + NodeSetChargeSlot::kState, static_cast<uint32_t>(NodeSetChargeSlot::kStarted));
    }
    c.set_al(1);
    c.ret(4);
    return;
  }
  // The bound itself still declines: with a threshold of 10, a lifetime of 10 only sets the bit,
  // while 5 goes on to retire. The force bit skips the test.
  if ((flags & ChargeSlot::kForce) == 0 &&
      slot_ld(self + NodeSetChargeSlot::kLifetime) >= slot_ld(guest_data::PanSideSectorWidth)) {
    // ORed in so that the other flag bits survive; state, hold and effects are not touched.
    st32(self + ChargeSlot::kFlags, ld32(self + ChargeSlot::kFlags) | NodeSetChargeSlot::kDeclined);
    c.set_al(1);
    c.ret(4);
    return;
  }
  c.vcall(site(4), self, ChargeSlot::kSlotRefresh);
  // The state moves to retiring only on a nonzero refresh answer, but the effects below are
  // retired either way.
  if (c.al() != 0) {
    st32(self + NodeSetChargeSlot::kState, static_cast<uint32_t>(NodeSetChargeSlot::kRetiring));
    // The retiring state lasts while UpdateLink counts this hold down to below zero.
    st32(self + NodeSetChargeSlot::kHold, NodeSetChargeSlot::kRetireHold);
  }
  slot_retire_id(c, site(5), ld32(self + ChargeSlot::kEffectId));
  slot_retire_id(c, site(6), ld32(self + NodeSetChargeSlot::kSecondEffectId));
  // Only a forced retire stops the set here. Otherwise UpdateLink goes on stepping it through the
  // retiring state.
  if ((flags & ChargeSlot::kForce) != 0) c.icall_this(site(7), guest_addr::LinkedNodeSet_Stop, s);
  c.set_al(1);
  c.ret(4);
}

// (enable): as the charge slot's reset, with the target fields and the node set.
GUEST_FUNCTION(0x0E8A70, NodeSetChargeSlot_Reset) {
  uint32_t self = c.g_ecx;
  // With no active character neither form of the reset does anything, and AL = 0 reports that.
  if (ld32(guest_data::ActiveCharacter) == 0) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  if (c.arg(0) != 0) {
    // One zero word serves each field, being both 0.0 and the idle state. The lifetime, the flags
    // and the two effect IDs are not in the list and keep their values.
    for (uint32_t off : {ChargeSlot::kChargeTime, ChargeSlot::kChargeLimit, ChargeSlot::kLockout, ChargeSlot::kChargeState,
                         ChargeSlot::kActionFlag, ChargeSlot::kRefreshTimer, NodeSetChargeSlot::kTargetId,
                         NodeSetChargeSlot::kTargetPoint + Vec4::kX, NodeSetChargeSlot::kTargetPoint + Vec4::kY,
                         NodeSetChargeSlot::kTargetPoint + Vec4::kZ, NodeSetChargeSlot::kTargetPoint + Vec4::kW,
                         NodeSetChargeSlot::kHold, NodeSetChargeSlot::kState})
      st32(self + off, 0);
    c.set_al(1);
    c.ret(4);
    return;
  }
  // The disabling form stops and hides the set, then retires both effects. State and stored IDs
  // stay, and AL is 0 as in the case without a character.
  c.icall_this(site(1), guest_addr::LinkedNodeSet_Stop, slot_set(self));
  c.icall_this(site(2), guest_addr::LinkedNodeSet_HideAndSilence, slot_set(self));
  slot_retire_id(c, site(3), ld32(self + ChargeSlot::kEffectId));
  slot_retire_id(c, site(4), ld32(self + NodeSetChargeSlot::kSecondEffectId));
  c.set_al(0);
  c.ret(4);
}

// One frame of the slot: the charge refresh, the lifetime, and by the state the link to the target
// (with its message and the two effect objects), the wind-down, or nothing. The guest reads the
// character's scene object and first attachment without a test once the attachment point has
// answered; a missing one adds nothing to the rotation here.
GUEST_FUNCTION(0x0E9C60, NodeSetChargeSlot_UpdateLink) {
  uint32_t self = c.g_ecx;
  uint32_t s = slot_set(self);
  double z = slot_ld(guest_data::FloatZero);
  double dt = slot_ld(guest_data::BaseOverFrameRate);
  double one = slot_ld(guest_data::FloatOne);
  // The refresh of a charge slot.
  double refresh = slot_ld(self + ChargeSlot::kRefreshTimer);
  // Lowered only while above zero, so it can pass zero once (0.2 - 0.5 = -0.3) and then rests
  // there.
  if (refresh > z) stf32(self + ChargeSlot::kRefreshTimer, static_cast<float>(c.fprec(refresh - dt)));
  c.vcall(site(1), self, ChargeSlot::kSlotRefresh);
  // Re-arming comes after the countdown, so a refreshed frame ends with the full time on the
  // timer.
  if (c.al() != 0) st32(self + ChargeSlot::kRefreshTimer, ChargeSlot::kRefreshSeconds);
  c.icall_this(site(2), guest_addr::ChargeSlot_UpdateCharge, self);
  // The lifetime.
  double life = slot_ld(self + NodeSetChargeSlot::kLifetime);
  // Written as a negated >= so that a NaN also counts as run out. A lifetime of exactly 0 is still
  // lowered, to -0.5 at dt 0.5, and the next frame takes this branch.
  if (!(life >= z)) {
    st32(self + NodeSetChargeSlot::kState, static_cast<uint32_t>(NodeSetChargeSlot::kRetiring));
    st32(self + NodeSetChargeSlot::kHold, NodeSetChargeSlot::kRetireHold);
  } else {
    stf32(self + NodeSetChargeSlot::kLifetime, static_cast<float>(c.fprec(life - dt)));
  }
  // What the frame ends with: kEffects keeps the effect objects up and then falls into kEase,
  // kEase eases the reach and steps the set, and kIdle retires the end effect.
  enum class Next { kIdle, kEase, kEffects };
  Next next = Next::kIdle;
  // Read after the lifetime test, so a lifetime that has run out winds the link down in the same
  // frame.
  int32_t state = lds32(self + NodeSetChargeSlot::kState);
  {
    // p is the attachment point, t the target point, e the link's end, d its direction, r the
    // character's rotation, v the local direction and m the message to the target.
    GuestLocal p(c, Vec4::kSize);
    GuestLocal t(c, Vec4::kSize);
    GuestLocal e(c, Vec4::kSize);
    GuestLocal d(c, Vec4::kSize);
    GuestLocal r(c, Vec4::kSize);
    GuestLocal v(c, Vec4::kSize);
    GuestLocal m(c, TargetMessage::kSize);
    if (state == NodeSetChargeSlot::kStarted || state == NodeSetChargeSlot::kTargeted) {
      bool linked = false;
      c.icall_std(site(3), guest_addr::ActiveCharacter_GetAttachPoint06, p.addr());
      if (c.al() != 0) {
        uint32_t target = float_objects_find(c, site(4), ld32(self + NodeSetChargeSlot::kTargetId));
        uint32_t ch = ld32(guest_data::ActiveCharacter);
        uint32_t scene = ch == 0 ? 0 : ld32(ch + RegisteredObject::kSceneObject);
        uint32_t item = object_interface_model_item_of_scene(scene);
        for (uint32_t i = 0; i < 4; ++i) {
          // The scene object's rotation and its item's are added component by component, for
          // example 0.1 + 1.0 = 1.1.
          double a = scene == 0 ? 0.0 : slot_ld(scene + SceneObjectApi::kRotation + 4 * i);
          if (item != 0) a = c.fprec(a + slot_ld(item + SceneObjectApi::kRotation + 4 * i));
          stf32(r.addr() + 4 * i, static_cast<float>(a));
        }
        // Taken once, before the easing below changes the field, so the direction and the link's
        // end use the same reach.
        double k = slot_ld(self + NodeSetChargeSlot::kReach);
        float_objects_put4(v.addr(), 0.0f, std::bit_cast<float>(kLinkLift), -1.0f, 0.0f);
        float_objects_rotate(c, site(5), d.addr(), v.addr(), r.addr());
        for (uint32_t i = 0; i < 4; ++i) stf32(d.addr() + 4 * i, static_cast<float>(c.fprec(k * slot_ld(d.addr() + 4 * i))));
        bool matched = false;
        if (target != 0) {
          c.icall_cdecl(site(6), guest_addr::GetActiveCharacterKindMask);
          // The kind mask comes straight from the EAX of the call above; no other guest call may
          // stand between them.
          c.vcall(site(7), target, NodeSetChargeSlot::kSlotMatches, c.g_eax | NodeSetChargeSlot::kQueryBits);
          matched = c.al() != 0;
        }
        if (matched) {
          c.icall_std(site(8), guest_addr::Object_GetTargetPoint, t.addr(), target,
                      SpawnedEffect::kScaleOne);
          // Only the point and the flags are filled in, so the rest of the message has to be
          // zeroed first.
          guest_fill32(m.addr(), 0, TargetMessage::kSize / 4);
          // The message carries the attachment point, where the link comes from, not the target's
          // own point.
          guest_copy(m.addr() + TargetMessage::kPoint, p.addr(), Vec4::kSize);
          c.icall_cdecl(site(9), guest_addr::GetActiveCharacterKindMask);
          st32(m.addr() + TargetMessage::kFlags, c.g_eax | NodeSetChargeSlot::kMessageBits);
          c.vcall(site(10), target, NodeSetChargeSlot::kSlotMessage, m.addr());
        } else {
          // With no target, or one that does not match, the link keeps pointing at the last saved
          // point.
          guest_copy(t.addr(), self + NodeSetChargeSlot::kTargetPoint, Vec4::kSize);
        }
        guest_copy(self + NodeSetChargeSlot::kTargetPoint, t.addr(), Vec4::kSize);
        // Below the limit the end runs part of the way: P.x = 1, T.x = 5 and k = 0.5 give 1 + 0.5
        // x 4 = 3. At the limit or above, the end is the target point exactly.
        if (k < slot_ld(guest_data::Float_30E270)) {
          for (uint32_t i = 0; i < 4; ++i) {
            double pi = slot_ld(p.addr() + 4 * i);
            stf32(e.addr() + 4 * i,
                  static_cast<float>(c.fprec(pi + c.fprec(k * c.fprec(slot_ld(t.addr() + 4 * i) - pi)))));
          }
          double reach = slot_ld(self + NodeSetChargeSlot::kReach);
          // Moves the reach towards 1 by a fixed share of what is left: 0.5 with a factor of 0.5
          // becomes 0.75. The easing at the end of the frame then adds its own share.
          stf32(self + NodeSetChargeSlot::kReach,
                static_cast<float>(c.fprec(reach + c.fprec(c.fprec(one - reach) * slot_ld(guest_data::FollowEasingFactor)))));
        } else {
          guest_copy(e.addr(), t.addr(), Vec4::kSize);
        }
        // Restarts the set with fresh ends in each linked frame, ahead of the step below.
        c.icall_this(site(11), guest_addr::LinkedNodeSet_Start, s, p.addr(), e.addr(), d.addr());
        linked = true;
      }
      double hold = slot_ld(self + NodeSetChargeSlot::kHold);
      // In these two states a hold that has run out drops a targeted slot back to started.
      if (!(hold >= z)) {
        st32(self + NodeSetChargeSlot::kState, static_cast<uint32_t>(NodeSetChargeSlot::kStarted));
      } else {
        stf32(self + NodeSetChargeSlot::kHold, static_cast<float>(c.fprec(hold - dt)));
      }
      if (!linked) {
        next = Next::kIdle;
      } else if (lds32(self + NodeSetChargeSlot::kState) == NodeSetChargeSlot::kRetiring) {
        next = Next::kEase;
      } else {
        next = Next::kEffects;
      }
    } else if (state == NodeSetChargeSlot::kRetiring) {
      bool linked = true;
      double hold = slot_ld(self + NodeSetChargeSlot::kHold);
      // A hold of exactly 0 still gives one more eased frame; the frame that finds it below zero
      // goes idle. No new start is made here, so the set keeps its last ends.
      if (!(hold >= z)) {
        st32(self + NodeSetChargeSlot::kState, static_cast<uint32_t>(NodeSetChargeSlot::kIdle));
        linked = false;
      } else {
        stf32(self + NodeSetChargeSlot::kHold, static_cast<float>(c.fprec(hold - dt)));
      }
      // The end effect goes in the first retiring frame; the effect bound to the character is left
      // alone here.
      uint32_t x = float_objects_find(c, site(12), ld32(self + NodeSetChargeSlot::kSecondEffectId));
      if (x != 0) {
        float_objects_retire(x);
        st32(self + NodeSetChargeSlot::kSecondEffectId, 0);
      }
      next = linked ? Next::kEase : Next::kIdle;
    }
    if (next == Next::kEffects) {
      uint32_t x = float_objects_find(c, site(13), ld32(self + ChargeSlot::kEffectId));
      if (x == 0) {
        x = float_objects_spawn(c, site(14), NodeSetChargeSlot::kLinkEffect, guest_data::DefaultOrientation,
                                guest_data::DefaultOrientation);
        if (x != 0) {
          uint32_t ch = ld32(guest_data::ActiveCharacter);
          c.icall_this(site(15), guest_addr::SpawnedObject_BindToObjectById, x, ld32(ch + RegisteredObject::kSerialId),
                       SpawnedEffect::kAttachPoint, 0u, 0u);
          // The ID is stored only once the bind has held. A new effect that cannot be bound is
          // retired at once, and the next linked frame tries again.
          if (c.al() != 0) {
            st32(self + ChargeSlot::kEffectId, ld32(x + RegisteredObject::kSerialId));
          } else {
            float_objects_retire(x);
          }
        }
      }
      uint32_t y = float_objects_find(c, site(16), ld32(self + NodeSetChargeSlot::kSecondEffectId));
      if (y == 0) {
        y = float_objects_spawn(c, site(17), NodeSetChargeSlot::kEndEffect, guest_data::DefaultOrientation,
                                guest_data::DefaultOrientation);
        if (y != 0) st32(self + NodeSetChargeSlot::kSecondEffectId, ld32(y + RegisteredObject::kSerialId));
      }
      if (y != 0) {
        uint32_t ys = ld32(y + RegisteredObject::kSceneObject);
        // The end effect is not bound to anything, so it is moved by hand each frame. kEndPoint is
        // the set's own kEnd seen from the slot.
        guest_copy(ys + SceneObjectApi::kPosition, self + NodeSetChargeSlot::kEndPoint, Vec4::kSize);
        // Goes with the position write: without it the scene object would keep its old valid mark
        // after the move.
        st8(ys + SceneObjectApi::kWorldValid, 0);
      }
      next = Next::kEase;
    }
  }
  if (next == Next::kEase) {
    double reach = slot_ld(self + NodeSetChargeSlot::kReach);
    // The second easing of a linked frame, and the only one while retiring: 0.75 with a factor of
    // 0.25 becomes 0.8125.
    stf32(self + NodeSetChargeSlot::kReach,
          static_cast<float>(c.fprec(reach + c.fprec(c.fprec(one - reach) * slot_ld(guest_data::FloatTenth)))));
    c.icall_this(site(18), guest_addr::LinkedNodeSet_Step, s);
  } else {
    // Reached when idle or without an attachment point. Clearing the ID lets a later linked frame
    // spawn a new end effect.
    uint32_t x = float_objects_find(c, site(19), ld32(self + NodeSetChargeSlot::kSecondEffectId));
    if (x != 0) {
      float_objects_retire(x);
      st32(self + NodeSetChargeSlot::kSecondEffectId, 0);
    }
  }
  c.ret(0);
}
