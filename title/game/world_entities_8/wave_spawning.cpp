// Wave spawning and the bookkeeping of the wave members: the spawner, letting members go,
// counting the members that are done and marking the member nearest to the active character.
#include <limits>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_8/world_entities_8.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_world_entities_8.h"

namespace {

namespace WL = WaveLeader;

// Sets the bit by OR so the member's other flags survive: 0x80 becomes 0x280. The link slot is not
// touched; callers clear it or leave it unfilled.
void let_member_go(uint32_t member) {
  st32(member + WL::kMemberFlags, ld32(member + WL::kMemberFlags) | WL::kMemberLetGo);
}

}  // namespace

GUEST_FUNCTION(0x198F10, WaveLeaderObject_ReleaseLinked) {
  uint32_t self = c.g_ecx;
  for (uint32_t i = 0; i < WL::kLinkSlots; ++i) {
    uint32_t member = ld32(self + WL::kLinks + 4 * i);
    if (member == 0) continue;
    let_member_go(member);
    st32(self + WL::kLinks + 4 * i, 0u);
  }
  c.ret(0);
}

// Leaves 2 in eax once a wave has been worked through, even if no member came of it, and -1 when
// no wave slot is left or the lookup gives 0. The wave counter moves only in the first case, so a
// failed lookup is tried again with the same slot.
GUEST_FUNCTION(0x199470, WaveLeaderObject_SpawnWave) {
  uint32_t self = c.g_ecx;
  bool kind4 = ld32(self + WL::kFactoryKey) == WL::kFactory4;
  // Comes before both early exits, so the old members are let go even when no new wave follows. It
  // also empties slots that the loop below may skip; otherwise they would keep old members.
  c.call_this(site(1), WaveLeaderObject_ReleaseLinked, self);
  int32_t w = lds32(self + WL::kWavesSpawned);
  if (w >= static_cast<int32_t>(WL::kWaveSlots)) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_cdecl(site(2), guest_addr::LookupIdOrNone, ld32(self + WL::kWaveList + 4 * static_cast<uint32_t>(w)));
  uint32_t asset = c.g_eax;
  if (asset == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  int32_t n = lds32(asset + WL::kAssetCount);
  // The entry index is also the link slot, so a count of 12 is cut to 10 to stay inside the array.
  // A count of 0 skips the loop and the wave still counts.
  if (n > static_cast<int32_t>(WL::kLinkSlots)) n = WL::kLinkSlots;
  uint32_t entries = guest_self_relative(asset + WL::kAssetEntries);
  for (int32_t i = 0; i < n; ++i) {
    uint32_t entry = entries + static_cast<uint32_t>(i) * WL::kEntrySize;
    GuestLocal pos(c, Vec4::kSize);
    GuestLocal record(c, WL::kRecordSize);
    // W is set to zero instead of copied, because the fourth word of an entry is not a coordinate:
    // the kind-4 branch reads it as the radius.
    st32(pos + Vec4::kX, ld32(entry + Vec4::kX));
    st32(pos + Vec4::kY, ld32(entry + Vec4::kY));
    st32(pos + Vec4::kZ, ld32(entry + Vec4::kZ));
    stf32(pos + Vec4::kW, 0.0f);
    c.icall_this(site(3), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, ld32(self + WL::kFactoryKey),
                 WL::kFactoryAny, pos.addr(), 0u, 0u);
    uint32_t obj = c.g_eax;
    // Slot i stays 0, so the links can have gaps and the loops over them must test each slot.
    if (obj == 0) continue;
    if (kind4) {
      // The angle is a constant minus the entry's half-word times two factors, with c.fprec
      // applied after each step; regrouping the products could change the rounding.
      double u = ld16(entry + WL::kEntryHalf20);
      double a = c.fprec(u * static_cast<double>(ldf32(guest_data::FloatTwoPi)));
      a = c.fprec(a * static_cast<double>(ldf32(guest_data::Float_2F619C)));
      a = c.fprec(static_cast<double>(ldf32(guest_data::Float_31C75C)) - a);
      stf32(record + WL::kRecordAngle, static_cast<float>(a));
      st32(record + WL::kRecordRadius, ld32(entry + WL::kEntryWord12));
      stf32(record + WL::kRecordValue, static_cast<float>(ld16(entry + WL::kEntryHalf22)));
      st32(record + WL::kRecordFlags, ld32(entry + WL::kEntryFlags));
      c.icall_this(site(4), guest_addr::TwinPointBehaviourObject_Place, obj, record.addr());
    } else {
      c.icall_this(site(5), guest_addr::PointWanderer_AttachAreaRef, obj, ld32(self + WL::kMemberWordA),
                   ld32(self + WL::kMemberWordB));
      // The object already exists here, so it is marked as let go before the link step is skipped.
      // Only -1 counts as failure.
      if (c.g_eax == 0xFFFFFFFFu) {
        let_member_go(obj);
        continue;
      }
    }
    c.icall_this(site(6), guest_addr::GameObject_CreateLinkedObject, obj, ld32(self + WL::kLinkArgument), 1u);
    if (c.g_eax != 0) {
      // Flag and slot are set together, only after the link call succeeded.
      st32(obj + WL::kMemberFlags, ld32(obj + WL::kMemberFlags) | WL::kMemberLinked);
      st32(self + WL::kLinks + 4 * static_cast<uint32_t>(i), obj);
    } else {
      let_member_go(obj);
    }
  }
  st32(self + WL::kWavesSpawned, ld32(self + WL::kWavesSpawned) + 1);
  c.g_eax = 2;
  c.ret(0);
}

// Unlinks the members that are done and counts the rest; the screen counter follows. Without a
// screen object the counter is left alone (the title would write into page zero).
GUEST_FUNCTION(0x1991C0, WaveLeaderObject_CountLinked) {
  uint32_t self = c.g_ecx;
  uint32_t count = 0;
  for (uint32_t i = 0; i < WL::kLinkSlots; ++i) {
    uint32_t member = ld32(self + WL::kLinks + 4 * i);
    if (member == 0) continue;
    if (ld32(member + WL::kState) == WL::kStateDone) {
      // The mark is a slot number, so it is reset when its slot is emptied. The value for none,
      // 0xFFFFFFFF, matches no slot.
      if (ld32(self + WL::kMarked) == i) st32(self + WL::kMarked, 0xFFFFFFFFu);
      // Emptying the slot keeps a later call from adding the same member to the done count again.
      st32(self + WL::kLinks + 4 * i, 0u);
      st16(self + WL::kDone, static_cast<uint16_t>(ld16(self + WL::kDone) + 1));
    } else {
      ++count;
    }
  }
  uint32_t screen = ld32(guest_data::GameStateInGameScreen);
  if (screen != 0) {
    if (ld32(screen + WL::kScreenKind) == 0) {
      st8(screen + WL::kScreenShown, 1);
      st32(screen + WL::kScreenKind, ld32(self + WL::kKind));
    }
    st32(screen + WL::kScreenTotal, ld16(self + WL::kTotal));
    st32(screen + WL::kScreenDone, ld16(self + WL::kDone));
  }
  c.g_eax = count;
  c.ret(0);
}

// Only members in the approach state compete. With no candidate, the stored mark and the flags
// stay as they were.
GUEST_FUNCTION(0x1992D0, WaveLeaderObject_MarkNearestLinked) {
  uint32_t self = c.g_ecx;
  int32_t best = -1;
  double nearest = std::numeric_limits<float>::max();
  for (uint32_t i = 0; i < WL::kLinkSlots; ++i) {
    uint32_t member = ld32(self + WL::kLinks + 4 * i);
    if (member == 0 || ld32(member + WL::kState) != WL::kStateApproach) continue;
    uint32_t scene = ld32(member + RegisteredObject::kSceneObject);
    c.icall_cdecl(site(1), guest_addr::DistanceSquaredFromActiveCharacter, scene + EntityScene::kPosition, 0.0f);
    double d = c.fpop();
    // The strict comparison gives a tie to the lower slot, and a NaN distance never wins.
    if (d < nearest) {
      nearest = d;
      best = static_cast<int32_t>(i);
    }
  }
  if (best != -1) {
    st32(self + WL::kMarked, static_cast<uint32_t>(best));
    uint32_t member = ld32(self + WL::kLinks + 4 * static_cast<uint32_t>(best));
    st32(member + WL::kMemberFlags, ld32(member + WL::kMemberFlags) | WL::kMemberMarked);
  }
  c.ret(0);
}
