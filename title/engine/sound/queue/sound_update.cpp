// The sound queue's per-frame update (listeners, settings, the timed hand-over, retiring items),
// the listener records, the hearing test and the tracked sounds' step.
#include "title/engine/sound/queue/sound_update.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/lists/lists.h"
#include "title/engine/sound/queue/sound_command_build.h"
#include "title/engine/sound/queue/sound_commands.h"
#include "title/engine/sound/queue/sound_items.h"
#include "title/engine/sound/queue/sound_queue.h"
#include "title/engine/sound/queue/sound_tables.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"

namespace {

uint32_t sound_listener_at(uint32_t queue, int32_t i) {
  return ld32(ld32(queue + SoundQueue::kListenerData) + 4 * static_cast<uint32_t>(i));
}

// The distance word a start record carries: truncated toward zero.
uint32_t sound_truncate(float d) {
  return static_cast<uint32_t>(sse_cvt_to_int32(static_cast<double>(d), 0, true));
}

// A matrix row normalised to unit length K unless it is too short (or not a number), with its
// fourth word 0.
void sound_store_axis(GuestContext& c, uint32_t dst, uint32_t row) {
  float x = ldf32(row + Vec4::kX);
  float y = ldf32(row + Vec4::kY);
  float z = ldf32(row + Vec4::kZ);
  float s = (z * z + y * y) + x * x;
  if (s == s) {
    c.fpush(static_cast<double>(s));
    x87_op_fsqrt(c);
    float length = static_cast<float>(c.fpop());
    if (length > ldf32(guest_data::NormaliseMinLength_2F03A0)) {
      float f = ldf32(guest_data::FloatOne) / length;
      x = x * f;
      y = y * f;
      z = z * f;
    }
  }
  stf32(dst + Vec4::kX, x);
  stf32(dst + Vec4::kY, y);
  stf32(dst + Vec4::kZ, z);
  stf32(dst + Vec4::kW, 0.0f);
}

}  // namespace

// Once per game frame: the active listeners (command 14 each) and their number (command 15), the
// settings (command 18), the timed hand-over, then the items: young ones stay (and count as
// started), a lifetime that runs out frees its item, and an item the engine no longer plays is
// freed unless it is tracked.
GUEST_FUNCTION(0x1CD0F0, SoundQueue_Update) {
  uint32_t self = c.g_ecx;
  st32(self + SoundQueue::kListenersSent, 0);
  for (int32_t i = 0; i < lds32(self + SoundQueue::kListenerCount); ++i) {
    uint32_t l = sound_listener_at(self, i);
    if (ld8(l + SoundListener::kActive) == 0) continue;
    c.icall_this(site(1), guest_addr::SoundQueue_PostListener, self, l + SoundListener::kPosition,
                 l + SoundListener::kVelocity, l + SoundListener::kFront, l + SoundListener::kTop,
                 l + SoundListener::kRight, ld32(self + SoundQueue::kListenersSent));
    st32(self + SoundQueue::kListenersSent, ld32(self + SoundQueue::kListenersSent) + 1);
  }
  uint32_t r = sound_cmd_begin(self, SoundCommand::kListenerCount, CmdWord::kSize);
  st32(r + CmdWord::kValue, ld32(self + SoundQueue::kListenersSent));
  sound_cmd_append(c, site(2), self);
  c.icall_this(site(3), guest_addr::SoundQueue_PostCmd18, self, ld32(self + SoundQueue::kCmd18Value),
               static_cast<uint32_t>(lds8(self + SoundQueue::kModeA)),
               static_cast<uint32_t>(lds8(self + SoundQueue::kModeB)));
  c.icall_this(site(4), guest_addr::SoundQueue_Tick, self, SoundUpdate::kTickIntervalMs);
  for (uint32_t node = ld32(self + SoundQueue::kActiveList + List::kHead); node != 0;) {
    uint32_t next = ld32(node + ListNode::kNext);
    uint32_t item = ld32(node + ListNode::kOwner);
    int8_t age = lds8(item + SoundItem::kAge);
    if (age <= static_cast<int8_t>(SoundItem::kYoungAge)) {
      st8(item + SoundItem::kStarted, 1);
      st8(item + SoundItem::kAge, static_cast<uint8_t>(age + 1));
      node = next;
      continue;
    }
    bool free_it = false;
    uint16_t lifetime = ld16(item + SoundItem::kLifetime);
    if (lifetime != 0) {
      st16(item + SoundItem::kLifetime, static_cast<uint16_t>(lifetime - 1));
      free_it = lifetime == 1;
    }
    if (!free_it) {
      c.icall_this(site(5), guest_addr::SoundQueue_IsItemActive, self, item);
      if (c.al() == 0) {
        if (ld8(item + SoundItem::kTracked) != 0)
          st8(item + SoundItem::kStarted, 0);
        else
          free_it = true;
      }
    }
    if (free_it) {
      c.icall_this(site(6), guest_addr::ListNode_Detach, item);
      c.icall_this(site(7), guest_addr::List_Remove, self + SoundQueue::kActiveList,
                   item + SoundItem::kActiveNode);
      c.icall_this(site(8), guest_addr::SoundItemPool_Free, self + SoundQueue::kItemPool, item);
    }
    node = next;
  }
  c.ret(0);
}

// EAX = a new active listener at the origin facing +z, or 0 when it cannot be allocated.
GUEST_FUNCTION(0x1CD4E0, SoundQueue_AddListener) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::MemAlloc, SoundListener::kSize, 0u);
  uint32_t l = c.g_eax;
  if (l != 0) {
    const float k = ldf32(guest_data::FloatOne);
    for (uint32_t off = 0; off < SoundListener::kActive; off += 4) stf32(l + off, 0.0f);
    stf32(l + SoundListener::kFront + Vec4::kZ, k);
    stf32(l + SoundListener::kTop + Vec4::kY, k);
    stf32(l + SoundListener::kRight + Vec4::kX, k);
    st8(l + SoundListener::kActive, 1);
    uint32_t count = ld32(self + SoundQueue::kListenerCount);
    if (count + 1 > ld32(self + SoundQueue::kListeners + SoundArray::kCapacity))
      c.icall_this(site(2), guest_addr::Array_Resize, self + SoundQueue::kListeners, count + 1);
    st32(ld32(self + SoundQueue::kListenerData) + 4 * count, l);
    st32(self + SoundQueue::kListenerCount, count + 1);
  }
  c.g_eax = l;
  c.ret(0);
}

// (listener): out of the array (searched from the end) and freed; one not in the array is left.
GUEST_FUNCTION(0x1CC440, SoundQueue_RemoveListener) {
  uint32_t self = c.g_ecx;
  uint32_t l = c.arg(0);
  int32_t count = lds32(self + SoundQueue::kListenerCount);
  for (int32_t i = count - 1; i >= 0; --i) {
    if (sound_listener_at(self, i) != l) continue;
    uint32_t data = ld32(self + SoundQueue::kListenerData);
    if (i + 1 < count)
      guest_copy(data + 4 * static_cast<uint32_t>(i), data + 4 * static_cast<uint32_t>(i + 1),
                 4 * static_cast<uint32_t>(count - 1 - i));
    st32(self + SoundQueue::kListenerCount, static_cast<uint32_t>(count - 1));
    if (l != 0) c.icall_cdecl(site(1), guest_addr::MemFree, l);
    break;
  }
  c.ret(4);
}

// this = a listener (position, velocity, matrix): the vectors copied, the matrix's rows 2, 1 and
// 0 normalised into front, top and right.
GUEST_FUNCTION(0x1CC0E0, SoundListener_Set) {
  uint32_t l = c.g_ecx;
  uint32_t m = c.arg(2);
  guest_copy(l + SoundListener::kPosition, c.arg(0), SoundListener::kVectorBytes);
  guest_copy(l + SoundListener::kVelocity, c.arg(1), SoundListener::kVectorBytes);
  sound_store_axis(c, l + SoundListener::kFront, m + 2 * SoundListener::kVectorBytes);
  sound_store_axis(c, l + SoundListener::kTop, m + 1 * SoundListener::kVectorBytes);
  sound_store_axis(c, l + SoundListener::kRight, m + 0 * SoundListener::kVectorBytes);
  c.ret(12);
}

// (position, f32 radius): AL = an active listener among those the last update sent lies strictly
// closer than the radius (the distance over all four components).
GUEST_FUNCTION(0x1CCE30, SoundQueue_IsNearListener) {
  uint32_t self = c.g_ecx;
  uint32_t p = c.arg(0);
  float radius = c.arg_f32(1);
  int32_t n = lds32(self + SoundQueue::kListenerCount);
  int32_t sent = lds32(self + SoundQueue::kListenersSent);
  if (sent < n) n = sent;
  bool near = false;
  for (int32_t i = 0; i < n && !near; ++i) {
    uint32_t l = sound_listener_at(self, i);
    if (ld8(l + SoundListener::kActive) == 0) continue;
    uint32_t lp = l + SoundListener::kPosition;
    float dx = ldf32(p + Vec4::kX) - ldf32(lp + Vec4::kX);
    float dy = ldf32(p + Vec4::kY) - ldf32(lp + Vec4::kY);
    float dz = ldf32(p + Vec4::kZ) - ldf32(lp + Vec4::kZ);
    float dw = ldf32(p + Vec4::kW) - ldf32(lp + Vec4::kW);
    float s = ((dx * dx + dy * dy) + dz * dz) + dw * dw;
    float distance = 0.0f;
    if (!(s < 0.0f)) {
      c.fpush(static_cast<double>(s));
      x87_op_fsqrt(c);
      distance = static_cast<float>(c.fpop());
    }
    near = radius > distance;
  }
  c.set_al(near ? 1 : 0);
  c.ret(8);
}

// this = a tracked item (position, vector): in an enabled zone and within hearing it is started
// (with the entry's distances unless it has its own) or moved; otherwise a started item gets a
// stop command, on every step until the update sees the instance gone.
GUEST_FUNCTION(0x1CD220, SoundItem_UpdateTracked) {
  uint32_t item = c.g_ecx;
  uint32_t p = c.arg(0);
  uint32_t v = c.arg(1);
  uint32_t queue = ld32(guest_data::SoundQueueObject);
  uint32_t am = ld32(guest_data::ActiveAssetManager);
  uint16_t code = SoundUpdate::kNoLocation;
  {
    GuestLocal location(c, 4);
    st32(location.addr(), 0);
    c.icall_this(site(1), guest_addr::AssetManager_LocatePoint, am, location.addr(), p);
    code = ld16(location.addr());
  }
  bool heard_zone = false;
  if (code != SoundUpdate::kNoLocation) {
    c.icall_this(site(2), guest_addr::AssetManager_CellFlag108, am,
                 static_cast<uint32_t>(static_cast<int16_t>(code)));
    heard_zone = c.al() != 0;
  }
  if (heard_zone) {
    uint32_t id = ld32(item + SoundItem::kSoundId);
    float radius = ldf32(item + SoundItem::kMaxDistance);
    if (radius == 0.0f) {
      c.icall_std(site(3), guest_addr::SoundQueue_FindBankEntry, id);
      radius = static_cast<float>(lds16(c.g_eax + SoundBankEntry::kMaxDistance));
    }
    c.icall_this(site(4), guest_addr::SoundQueue_IsNearListener, queue, p, radius);
    if (c.al() != 0) {
      if (ld8(item + SoundItem::kStarted) != 0) {
        c.icall_this(site(5), guest_addr::SoundQueue_PostCmd30, queue, item, p, v);
      } else {
        c.icall_std(site(6), guest_addr::SoundQueue_FindBankEntry, ld32(item + SoundItem::kSoundId));
        uint32_t e = c.g_eax;
        float lo, hi;
        if (ldf32(item + SoundItem::kMaxDistance) != 0.0f) {
          lo = ldf32(item + SoundItem::kMinDistance);
          hi = ldf32(item + SoundItem::kMaxDistance);
        } else {
          lo = static_cast<float>(lds16(e + SoundBankEntry::kMinDistance));
          hi = static_cast<float>(lds16(e + SoundBankEntry::kMaxDistance));
        }
        st8(item + SoundItem::kStopOnRelease, ld8(e + SoundBankEntry::kStopOnRelease));
        st8(item + SoundItem::kStarted, 1);
        c.icall_this(site(7), guest_addr::SoundQueue_PostStart, queue, sound_item_id24(item), p, v,
                     sound_item_handle(item), 0xFFFFFFFFu, sound_truncate(lo), sound_truncate(hi),
                     0u);
      }
      c.ret(8);
      return;
    }
  }
  if (ld8(item + SoundItem::kStarted) != 0)
    c.icall_this(site(8), guest_addr::SoundQueue_PostStop, queue, item);
  c.ret(8);
}

// this = an owner list (position, vector): tracked items take their step, the others move.
GUEST_FUNCTION(0x1CD450, SoundList_SendCmd30) {
  uint32_t list = c.g_ecx;
  uint32_t p = c.arg(0);
  uint32_t v = c.arg(1);
  for (uint32_t item = ld32(list + List::kHead); item != 0; item = ld32(item + ListNode::kNext)) {
    if (ld8(item + SoundItem::kTracked) != 0)
      c.call_this(site(1), SoundItem_UpdateTracked, item, p, v);
    else
      c.icall_this(site(2), guest_addr::SoundQueue_PostCmd30, ld32(guest_data::SoundQueueObject),
                   item, p, v);
  }
  c.ret(8);
}
