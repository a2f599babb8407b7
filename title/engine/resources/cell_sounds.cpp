// The cell set's sounds and upkeep: a sound source played or moved in a slot, the slots aged
// and stale sounds stopped, the 256-bit mask merged, pending cell levels merged; the cells'
// trigger lists run into the slots and the view point's ambient emitters started and marked.
#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/resources/cell_set.h"
#include "title/engine/resources/record_arrays.h"
#include "title/engine/resources/section.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"

namespace {

// Guest functions that keep the cell set's sound slots and its list of ambient items in guest
// memory, and pass the playing itself to other guest routines. A trigger picks a slot,
// CellSound_Update acts on the class held in bits 24 to 30 of the sound id, and a success stamps
// the slot with the current frame. CellSet_UpdateSounds reads those stamps: a slot not renewed is
// first marked, then stopped one pass later. Ambient emitters use no slot; the flags that
// CellSet_UpdateAmbientSounds writes on the list's items are read and cleared by
// CellSet_UpdateSounds, so the two have to take turns.
uint32_t sound_class(uint32_t id) { return (id >> 24) & 0x7F; }

uint32_t cell_set_slot(uint32_t self, uint32_t k) {
  return self + CellSet::kSlots + CellSet::kSlotSize * k;
}

// The request and setting classes, shared by the source update and the ambient pass.
void sound_request(GuestContext& c, uint32_t ret, uint32_t id, uint32_t word, uint32_t a,
                   uint32_t b) {
  const uint32_t manager = ld32(guest_data::ActiveAssetManager);
  if (manager != 0) c.vcall(ret, manager, SoundClass::kAssetManagerSlot, id, word, a, b);
}
void sound_setting(GuestContext& c, uint32_t ret, uint32_t value) {
  const uint32_t queue = ld32(guest_data::SoundQueueObject);
  if (queue != 0) c.icall_this(ret, guest_addr::SetField76, queue, value);
}

// The emitter's distance test from the view point: squared distance <= radius squared. The
// differences, their squares and sums and the radius's square are x87 steps that nothing stores
// before the compare.
bool emitter_in_reach(const GuestContext& c, uint32_t e) {
  // From the origin, an emitter at (3, 4, 0) gives 9 + 16 + 0 = 25, which a radius of 5 just
  // reaches.
  const double dx = c.fprec_sub(ldf32(guest_data::ViewPoint + Vec4::kX),
                                ldf32(e + SoundEmitter::kPosition + Vec4::kX));
  const double dy = c.fprec_sub(ldf32(guest_data::ViewPoint + Vec4::kY),
                                ldf32(e + SoundEmitter::kPosition + Vec4::kY));
  const double dz = c.fprec_sub(ldf32(guest_data::ViewPoint + Vec4::kZ),
                                ldf32(e + SoundEmitter::kPosition + Vec4::kZ));
  const double r = ldf32(e + SoundEmitter::kRadius);
  const double d2 =
      c.fprec_add(c.fprec_add(c.fprec_mul(dx, dx), c.fprec_mul(dy, dy)), c.fprec_mul(dz, dz));
  // A zero radius gets no bank distance here, unlike in CellSet_TriggerSounds, so it reaches only
  // the emitter's own position.
  return d2 <= c.fprec_mul(r, r);
}

}  // namespace

// (source, slot, x, y, z, w, smooth): AL = 0, or EAX = 1 when a sound could not be started.
GUEST_FUNCTION(0x1EEE10, CellSound_Update) {
  const uint32_t source = c.arg(0), slot = c.arg(1);
  // The 4 skips the return address and 4 * 2 the first two arguments, so this is the address of
  // the four floats on the guest stack. Smoothing writes back into them, and the copy at the end
  // stores whatever they then hold.
  const uint32_t position = c.g_esp + 4 + 4 * 2;  // the x, y, z, w arguments
  const bool smooth = (c.arg(6) & 0xFF) != 0;
  const uint32_t id = ld32(source + SoundEmitter::kId);
  const uint32_t kind = sound_class(id);
  {
    GuestLocal v(c, 32, 16);
    const uint32_t zeros = v.addr(), delta = v + 16;
    if (kind == SoundClass::kSound && ld32(slot + SoundSlot::kItem) == 0) {
      guest_fill32(zeros, 0, 4);
      c.icall_this(site(1), guest_addr::SoundQueue_StartOnList2, slot, id, position, zeros,
                   ld32(source + SoundEmitter::kVolume), ld32(source + SoundEmitter::kRadius),
                   static_cast<uint32_t>(ld8(source + SoundEmitter::kParameter)), 0u);
      // Leaves before the position is copied, so a failed start writes none of the slot's fields
      // here. The local is released by hand because ret runs inside its scope.
      if (c.g_eax == 0) {
        v.release();
        c.g_eax = 1;
        c.ret(28);
        return;
      }
      st32(slot + SoundSlot::kState, SoundSlot::kStatePlaying);
      st32(slot + SoundSlot::kSoundId, id);
    } else if (kind == SoundClass::kSound) {
      st8(ld32(slot + SoundSlot::kItem) + SoundItem::kMoved, SoundItem::kMovedValue);
      if (smooth) {
        // Goes half of the remaining way, w included: from 0 towards 2 gives 0 + (2 - 0) * 0.5 =
        // 1, and a second call with the same target gives 1.5.
        const float k = ldf32(guest_data::FloatHalf);
        for (uint32_t a = 0; a < 4; ++a) {
          const float p = ldf32(slot + SoundSlot::kPosition + 4 * a);
          const float t = ldf32(position + 4 * a);
          stf32(position + 4 * a, p + (t - p) * k);
        }
      }
      // Old position minus new one, so it points against the movement: 0 to 1 gives -1. It has to
      // be taken before the final copy overwrites the old position.
      for (uint32_t a = 0; a < 4; ++a)
        stf32(delta + 4 * a, ldf32(slot + SoundSlot::kPosition + 4 * a) - ldf32(position + 4 * a));
      c.icall_this(site(2), guest_addr::SoundList_SendCmd30, slot, position, delta);
      // Also brings back a slot that CellSet_UpdateSounds had marked for stopping, if the sound is
      // updated before the next pass.
      st32(slot + SoundSlot::kState, SoundSlot::kStatePlaying);
      c.icall_this(site(3), guest_addr::SoundList_SetValueAll, slot,
                   static_cast<uint32_t>(ld8(source + SoundEmitter::kParameter)));
    } else if (kind == SoundClass::kRequest) {
      // Requests and settings leave the slot's state alone, so a free slot stays free and the next
      // trigger pass sends them again.
      sound_request(c, site(4), id, ld32(source + SoundEmitter::kFlags),
                    ld8(source + SoundEmitter::kRequest2), ld8(source + SoundEmitter::kRequest1));
    } else if (kind == SoundClass::kSetting) {
      sound_setting(c, site(5), ld8(source + SoundEmitter::kParameter));
    }
  }
  guest_copy(slot + SoundSlot::kPosition, position, 16);
  c.set_al(0);
  c.ret(28);
}

// (group mask): the stamps of the playing slots of those groups made one frame older.
GUEST_FUNCTION(0x1EF0A0, CellSet_AgeSlots) {
  const uint32_t self = c.g_ecx;
  const uint32_t mask = c.arg(0);
  for (uint32_t k = 0; k < CellSet::kSlotCount; ++k) {
    const uint32_t slot = cell_set_slot(self, k);
    if ((ld32(slot + SoundSlot::kChannels) & mask) != 0 &&
        lds32(slot + SoundSlot::kState) == SoundSlot::kStatePlaying)
      st32(slot + SoundSlot::kFrame, ld32(slot + SoundSlot::kFrame) - 1);
  }
  c.ret(4);
}

// The released items of the plain list stopped and detached, the rest unmarked; stale slots
// marked, marked ones stopped.
GUEST_FUNCTION(0x1EF160, CellSet_UpdateSounds) {
  const uint32_t self = c.g_ecx;
  const uint32_t queue = ld32(guest_data::SoundQueueObject);
  if (queue == 0) {
    c.ret(0);
    return;
  }
  for (uint32_t item = ld32(self + CellSet::kSounds); item != 0;) {
    // Read before the detach, which may clear the item's own link.
    const uint32_t next = ld32(item + SoundItem::kNext);
    if ((ld8(item + SoundItem::kFlags) & SoundItem::kRelease) != 0) {
      c.icall_this(site(1), guest_addr::SoundQueue_PostStop, queue, item);
      c.icall_this(site(2), guest_addr::ListNode_Detach, item);
    } else {
      // Clearing makes the mark last one pass: an item that the ambient pass does not mark again
      // is found at 0 there and set for release.
      st8(item + SoundItem::kFlags, 0);
    }
    item = next;
  }
  for (uint32_t k = 0; k < CellSet::kSlotCount; ++k) {
    const uint32_t slot = cell_set_slot(self, k);
    const uint32_t item = ld32(slot + SoundSlot::kItem);
    const int32_t state = lds32(slot + SoundSlot::kState);
    if (item == 0 || state == SoundSlot::kStateIdle) continue;
    if (state == 1 || state == SoundSlot::kStatePlaying) {
      // Unsigned compare: at frame 100 the limit is 99, so a stamp of 98 is stale while one from
      // the frame before still passes. The slot is only marked here and stopped in the next pass.
      if (ld32(slot + SoundSlot::kFrame) < ld32(guest_data::ModelFrameCounter) - 1)
        st32(slot + SoundSlot::kState, SoundSlot::kStateStop);
    } else if (state == SoundSlot::kStateStop) {
      c.icall_this(site(3), guest_addr::SoundQueue_PostStop, queue, item);
      st32(slot + SoundSlot::kState, SoundSlot::kStateIdle);
    }
  }
  c.ret(0);
}

// (eight words, force): ORed in (forced, or the first merge), ANDed in (later merges), or
// ignored after a forced merge.
GUEST_FUNCTION(0x1EF1F0, CellSet_MergeMask) {
  const uint32_t self = c.g_ecx;
  const uint32_t words = c.arg(0);
  const bool force = (c.arg(1) & 0xFF) != 0;
  const uint8_t mode = ld8(self + CellSet::kMergeMode);
  const uint32_t mask = self + CellSet::kLevelMask;
  // The first merge has to OR, as ANDing into an empty mask would give 0. So 0xF0 goes in whole, a
  // second merge of 0x3C narrows it to 0x30, and a forced 0x01 widens it to 0x31.
  if (force || mode == MaskMerge::kEmpty) {
    for (uint32_t i = 0; i < CellSet::kLevelMaskWords; ++i)
      st32(mask + 4 * i, ld32(mask + 4 * i) | ld32(words + 4 * i));
    // After a forced merge neither branch fits an unforced call, so while the mode stays so only
    // further forced ones change the mask.
    st8(self + CellSet::kMergeMode, force ? MaskMerge::kForced : MaskMerge::kAccumulated);
  } else if (mode == MaskMerge::kAccumulated) {
    for (uint32_t i = 0; i < CellSet::kLevelMaskWords; ++i)
      st32(mask + 4 * i, ld32(mask + 4 * i) & ld32(words + 4 * i));
  }
  c.ret(8);
}

// Each cell's pending level merged into its level; a requested cell marked.
GUEST_FUNCTION(0x1EF420, CellSet_MergeCellLevels) {
  const uint32_t self = c.g_ecx;
  const int32_t cells = lds32(self + CellSet::kStateCount);
  for (int32_t i = 0; i < cells; ++i) {
    const uint32_t r =
        ld32(self + CellSet::kStateData) + CellState::kSize * static_cast<uint32_t>(i);
    // Both bytes are signed. A positive level beats zero or a negative one, two of the same sign
    // give the smaller, and a pending 0 changes nothing: (3, 5) gives 3, (-2, 5) gives 5, (-2, -7)
    // gives -7, (4, -7) gives 4.
    const int8_t a = static_cast<int8_t>(ld8(r + CellState::kLevel));
    const int8_t b = static_cast<int8_t>(ld8(r + CellState::kPendingLevel));
    int8_t level = a;
    if (b > 0) {
      level = a > 0 ? (a < b ? a : b) : b;
    } else if (b < 0) {
      level = a <= 0 ? (a < b ? a : b) : a;
    }
    st8(r + CellState::kLevel, static_cast<uint8_t>(level));
    if (ld8(r + CellState::kRequest) != 0) st8(r + CellState::kMark, 1);
  }
  c.ret(0);
}

// (section, portal or 0, location code, channel mask, tag): the cell's triggers whose channel
// is in the mask run into the slots.
GUEST_FUNCTION(0x1F0F60, CellSet_TriggerSounds) {
  const uint32_t self = c.g_ecx;
  const uint32_t section = c.arg(0), portal = c.arg(1), code = c.arg(2) & 0xFFFF, mask = c.arg(3),
                 tag = c.arg(4);
  // Only the low byte picks the cell, while all 16 bits are kept as the slot's location: 0x0203 is
  // cell 3, stored as 0x0203.
  const uint32_t r = section + Section::kCells + SectionCell::kSize * (code & 0xFF);
  const uint32_t count = ld32(r + SectionCell::kTriggerCount);
  const uint32_t triggers = guest_self_relative(r + SectionCell::kTriggers);
  if (triggers != 0 && count != 0) {
    GuestLocal out(c, 16, 16);
    const uint32_t emitters = guest_self_relative(section + Section::kEmitters);
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t t = triggers + 4 * i;
      const uint32_t channel = 1u << (ld8(t) & 31);
      if ((mask & channel) == 0) continue;
      const uint32_t e = emitters + SoundEmitter::kSize * ld16(t + SoundTrigger::kEmitter);
      const uint32_t id = ld32(e + SoundEmitter::kId);
      uint32_t slot = 0;
      // A sound already in a slot is updated there rather than given a second one. With no tag on
      // either side it matches from whatever location, otherwise the location code must be equal.
      for (uint32_t k = 0; k < CellSet::kSlotCount && slot == 0; ++k) {
        const uint32_t s = cell_set_slot(self, k);
        if (lds32(s + SoundSlot::kState) != 0 && ld32(s + SoundSlot::kSoundId) == id &&
            ((tag == 0 && ld32(s + SoundSlot::kTag) == 0) ||
             ld16(s + SoundSlot::kLocation) == code))
          slot = s;
      }
      for (uint32_t k = 0; k < CellSet::kSlotCount && slot == 0; ++k) {
        const uint32_t s = cell_set_slot(self, k);
        if (lds32(s + SoundSlot::kState) == 0) slot = s;
      }
      // Goes on rather than ending the loop, since a later trigger may find its own sound already
      // in a slot.
      if (slot == 0) continue;
      uint32_t position = guest_data::ViewPoint;
      uint32_t flag = 0;
      if (portal != 0) {
        c.icall_this(site(1), guest_addr::ShapeQuery_Run, portal, guest_data::ViewPoint,
                     out.addr());
        // The query leaves its distance on the x87 stack, and it must be popped to keep that stack
        // balanced.
        const double d = c.fpop();
        float radius = ldf32(e + SoundEmitter::kRadius);
        // A zero radius on a sound stands for the bank entry's distance, a signed 16-bit number;
        // the other classes keep the zero.
        if (sound_class(id) == SoundClass::kSound && radius == ldf32(guest_data::FloatZero)) {
          c.icall_std(site(2), guest_addr::SoundQueue_FindBankEntry, id);
          radius = static_cast<float>(lds16(c.g_eax + SoundBankEntry::kMaxDistance));
        }
        // A distance equal to the radius is still in reach. Skipping does not renew the stamp of a
        // slot that already plays the sound, so it can go stale.
        if (d > static_cast<double>(radius)) continue;
        position = out.addr();
        flag = 1;
      }
      c.call_std(site(3), CellSound_Update, e, slot, ld32(position), ld32(position + Vec4::kY),
                 ld32(position + Vec4::kZ), ld32(position + Vec4::kW), flag);
      // A failed start must not stamp the slot. On success the new frame number keeps it alive,
      // and the single channel bit is what CellSet_AgeSlots tests.
      if (c.al() == 0) {
        st16(slot + SoundSlot::kLocation, static_cast<uint16_t>(code));
        st32(slot + SoundSlot::kTag, tag);
        st32(slot + SoundSlot::kFrame, ld32(guest_data::ModelFrameCounter));
        st32(slot + SoundSlot::kChannels, channel);
      }
    }
  }
  c.ret(20);
}

// (section, section cell of the view point): the ambient items marked in reach or for release,
// then the eligible emitters in reach that are not playing started.
GUEST_FUNCTION(0x1F1180, CellSet_UpdateAmbientSounds) {
  const uint32_t self = c.g_ecx;
  const uint32_t section = c.arg(0), r = c.arg(1);
  if (ld32(guest_data::SoundQueueObject) == 0) {
    c.ret(8);
    return;
  }
  const int32_t n = lds16(r + SectionCell::kAmbientCount);
  const uint32_t list = guest_self_relative(r + SectionCell::kAmbientList);
  const uint32_t emitters = guest_self_relative(section + Section::kEmitters);
  auto emitter = [&](int32_t k) {
    return emitters + SoundEmitter::kSize * ld16(list + 2 * static_cast<uint32_t>(k));
  };
  auto eligible = [&](uint32_t e) {
    if ((ld32(e + SoundEmitter::kFlags) & SoundEmitter::kFlagAnyCell) != 0) return true;
    const uint32_t state =
        ld32(self + CellSet::kStateData) + CellState::kSize * ld32(e + SoundEmitter::kCell);
    return ld8(state + CellState::kRequest) != 0;
  };
  // One is added so that emitter 0 does not share the handle value 0.
  auto handle_of = [&](int32_t k) {
    return static_cast<uint32_t>(ld16(list + 2 * static_cast<uint32_t>(k))) + 1;
  };
  for (uint32_t item = ld32(self + CellSet::kSounds); item != 0;
       item = ld32(item + SoundItem::kNext)) {
    const uint32_t handle = ld32(item + SoundItem::kHandle) & SoundItem::kHandleMask;
    int32_t match = -1;
    for (int32_t k = 0; k < n && match < 0; ++k)
      if (handle == handle_of(k) && eligible(emitter(k))) match = k;
    // The in-reach mark replaces an earlier release mark, and only an item at 0 is set for
    // release. With several calls between two CellSet_UpdateSounds passes, one hit is therefore
    // enough to keep the item.
    if (match >= 0 && emitter_in_reach(c, emitter(match))) {
      st8(item + SoundItem::kFlags, SoundItem::kInReach);
    } else if (ld8(item + SoundItem::kFlags) == 0) {
      st8(item + SoundItem::kFlags, SoundItem::kReleaseAll);
    }
  }
  for (int32_t k = 0; k < n; ++k) {
    const uint32_t e = emitter(k);
    // The off flag bars only new starts: the marking loop above does not look at it, so an item
    // already playing goes on.
    if ((ld32(e + SoundEmitter::kFlags) & SoundEmitter::kFlagOff) != 0 || !eligible(e)) continue;
    bool playing = false;
    for (uint32_t item = ld32(self + CellSet::kSounds); item != 0 && !playing;
         item = ld32(item + SoundItem::kNext))
      playing = (ld32(item + SoundItem::kHandle) & SoundItem::kHandleMask) == handle_of(k);
    if (playing || !emitter_in_reach(c, e)) continue;
    const uint32_t id = ld32(e + SoundEmitter::kId);
    const uint32_t kind = sound_class(id);
    if (kind == SoundClass::kSound) {
      GuestLocal v(c, 32, 16);
      guest_copy(v.addr(), e + SoundEmitter::kPosition, 12);
      st32(v + Vec4::kW, 0);
      guest_fill32(v + 16, 0, 4);
      c.icall_this(site(1), guest_addr::SoundQueue_StartOnList2, self + CellSet::kSounds, id,
                   v.addr(), v + 16, ld32(e + SoundEmitter::kVolume),
                   ld32(e + SoundEmitter::kRadius),
                   static_cast<uint32_t>(ld8(e + SoundEmitter::kParameter)), 0u);
      // The handle is what the loops above find the item by: emitter 0 gets 1 plus the tag bits. A
      // failed start leaves no item, so the next call tries again.
      if (c.g_eax != 0) st32(c.g_eax + SoundItem::kHandle, handle_of(k) | SoundItem::kAmbientTag);
    } else if (kind == SoundClass::kRequest) {
      sound_request(c, site(2), id, ld32(e + SoundEmitter::kFlags),
                    ld8(e + SoundEmitter::kRequest2), ld8(e + SoundEmitter::kRequest1));
    } else if (kind == SoundClass::kSetting) {
      sound_setting(c, site(3), ld8(e + SoundEmitter::kParameter));
    }
  }
  c.ret(8);
}
