// The group spawner: a game object that spawns children into its own group chain once per
// period, fills its ten slot records from its resource node's spawn chain, takes its settings from
// its node and a data-package table, and releases everything it holds when it is triggered.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/lists/lists.h"
#include "title/game/gameplay_helpers/package_entry_ref.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_interface/game_object_classes.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/objects_6/objects_6.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

namespace {

// The same item index is used for the row count and for the address of the rows, so both calls
// must keep using it together.
constexpr uint32_t kSpawnTableItem = 0;
constexpr float kTargetBehind = -16.0f;  // the factory child heads 16 units behind the spawn point
// Means that the node names no spawn table. The set-up treats an entry whose index bits are zero
// in the same way.
constexpr uint32_t kNoEntry = 0xFFFFFFFFu;

// There is no range check, so k must be below kSlotCount. A child keeps the address returned here
// as its slot link, so the records have to stay in place.
uint32_t spawner_slot(uint32_t self, uint32_t k) {
  return self + GroupSpawnerFields::kSlots + k * SpawnSlotRecord::kSize;
}

// sin and cos of an angle as the x87 gives them (not rounded: they are not stored).
double spawner_sin(GuestContext& c, float a) {
  // The push and the pop balance, leaving the x87 stack as deep as it was.
  c.fpush(static_cast<double>(a));
  x87_op_fsin(c);
  return c.fpop();
}
double spawner_cos(GuestContext& c, float a) {
  c.fpush(static_cast<double>(a));
  x87_op_fcos(c);
  return c.fpop();
}

// The row-vector rotation matrix Rz(c) Ry(b) Rx(a) of the spawner's three angles: every product
// a single-precision float, the sines and cosines as the x87 leaves them.
void spawner_build_matrix(GuestContext& c, uint32_t m, float a, float b, float cc) {
  // UpdateSpawning transforms (0, 0, -16, 0), so just row 2, (sin b, -cos b sin a, cos b cos a),
  // reaches its result and cc has no effect there. Zero angles give the identity. With a = b = 0
  // and cc a quarter turn, the first two rows are about (0, 1, 0) and (-1, 0, 0).
  double sa = spawner_sin(c, a), ca = spawner_cos(c, a);
  double sb = spawner_sin(c, b), cb = spawner_cos(c, b);
  double sc = spawner_sin(c, cc), kc = spawner_cos(c, cc);
  // Rounding each product to float makes the grouping significant: regrouping a nested mul can
  // change the last bit of an element.
  auto mul = [&](double x, double y) { return static_cast<float>(c.fprec_mul(x, y)); };
  GuestMat4 mat{m};
  mat.set(0, 0, mul(cb, kc));
  mat.set(0, 1, mul(sc, ca) + mul(mul(kc, sb), sa));
  mat.set(0, 2, mul(sc, sa) - mul(mul(ca, kc), sb));
  mat.set(0, 3, 0.0f);
  mat.set(1, 0, -mul(cb, sc));
  mat.set(1, 1, mul(kc, ca) - mul(mul(sb, sc), sa));
  mat.set(1, 2, mul(sa, kc) + mul(mul(ca, sb), sc));
  mat.set(1, 3, 0.0f);
  mat.set(2, 0, static_cast<float>(sb));
  mat.set(2, 1, -mul(cb, sa));
  mat.set(2, 2, mul(cb, ca));
  mat.set(2, 3, 0.0f);
  mat.set(3, 0, 0.0f);
  mat.set(3, 1, 0.0f);
  mat.set(3, 2, 0.0f);
  mat.set(3, 3, 1.0f);
}

}  // namespace

// The creator: a 1236-byte block and the spawner's constructor.
GUEST_FUNCTION(0x83300, GroupSpawner30C758_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, GroupSpawnerFields::kSize, 0u);
  // A failed allocation answers 0 and skips the constructor. Otherwise EAX is whatever the
  // constructor left there.
  uint32_t block = c.g_eax;
  if (block == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  c.icall_this(site(2), guest_addr::SpawnerBase_Construct, block);
  c.ret(0);
}

// The set-up: group mask, settings, model or attachment, spawn table, state, slots and budget.
// EAX = the state word, or -1 without a scene object.
GUEST_FUNCTION(0x831F0, GroupSpawner30C758_Setup) {
  uint32_t self = c.g_ecx;
  // UpdateSpawning reads a budget of 0 as no limit. The working budget is stored at the end of the
  // set-up, so the calls in between see 0, and it stays 0 if there is no scene object.
  st32(self + GroupSpawnerFields::kBudget, 0);
  st32(self + GroupSpawnerFields::kSpawned, 0);
  uint32_t scene = ld32(self + AnimObj::kSceneObject);
  if (scene == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager,
               GroupSpawnerFields::kSetupGroupMask);
  // Has to precede the code below, which uses the model value and the table entry copied here.
  c.icall_this(site(2), guest_addr::GroupSpawner_ApplyNodeSettings, self);
  // A spawner already triggered gets an attachment from its type record and keeps its bits, so its
  // step goes on skipping the spawning. Otherwise a model is created and the whole word is
  // cleared, including the live latch.
  if ((ld32(self + AnimObj::kSpentBits) & GroupSpawnerFields::kTriggered) != 0) {
    c.icall_this(site(3), guest_addr::ResourceNode_FindTypeRecord, ld32(self + AnimObj::kModelSet));
    c.icall_this(site(4), guest_addr::RegisteredObject_CreateAttachment, self,
                 ld32(self + GroupSpawnerFields::kModelValue), c.g_eax);
  } else {
    c.icall_this(site(5), guest_addr::CreateModelForObject, scene, ld32(self + AnimObj::kModelSet));
    st32(self + AnimObj::kSpentBits, 0);
  }
  // The table is applied after the node settings so that its non-zero values replace those of the
  // node.
  uint32_t entry = ld32(self + GroupSpawnerFields::kTableEntry);
  if (entry != kNoEntry && (entry & AnimObj::kIdIndexMask) != 0) {
    c.icall_this(site(6), guest_addr::ResourceNode_FindTypeRecord, ld32(self + AnimObj::kModelSet));
    c.icall_this(site(7), guest_addr::GroupSpawner_ApplyPackageRecords, self, c.g_eax);
  }
  c.vcall(site(8), self, GroupSpawnerFields::kSlotSetupState);
  st32(self + AnimObj::kState, c.g_eax);
  // The argument 0 fills the records without making children; these come later from the timed
  // step.
  c.icall_this(site(9), guest_addr::GroupSpawner_InitSlots, self, 0u);
  c.vcall(site(10), self, GroupSpawnerFields::kSlotHook37, 0u, 0u);
  c.icall_this(site(11), guest_addr::GameObject_SetFlags, self, 0u);
  st32(self + GroupSpawnerFields::kBudget, GroupSpawnerFields::kBudgetAfterSetup);
  // Read back from memory, so that a state stored by slot 37 or by SetFlags is the one returned.
  c.g_eax = ld32(self + AnimObj::kState);
  c.ret(0);
}

// Copies the spawner's settings from its resource node.
GUEST_FUNCTION(0x828C0, GroupSpawner_ApplyNodeSettings) {
  uint32_t self = c.g_ecx;
  uint32_t node = ld32(self + AnimObj::kModelSet);
  // Without a node the settings keep the values they had.
  if (node == 0) {
    c.ret(0);
    return;
  }
  st32(self + AnimObj::kObjectBits, ld32(node + NodeSettings::kWord36));
  st32(self + GroupSpawnerFields::kTableEntry, ld32(node + NodeSettings::kWord52));
  st32(self + GroupSpawnerFields::kTableKey, ld32(node + NodeSettings::kWord56));
  uint32_t area = ld32(node + NodeSettings::kWord60);
  // A record already held blocks another creation, so running this twice doesn't replace it.
  // Without a scene object none is created.
  if (area != 0 && ld32(self + AnimObj::kSceneObject) != 0 && ld32(self + GroupSpawnerFields::kAreaRecord) == 0) {
    c.icall_std(site(1), guest_addr::AssetRefB_Create, area, 0u);
    st32(self + GroupSpawnerFields::kAreaRecord, c.g_eax);
  }
  // Both limits are copied even when zero. A high limit of 0 is reached by a live count of 0, so
  // nothing is spawned unless a table row raises it.
  st32(self + GroupSpawnerFields::kHighLive, ld32(node + NodeSettings::kWord64));
  st32(self + GroupSpawnerFields::kLowLive, ld32(node + NodeSettings::kWord68));
  st32(self + AnimObj::kQueryFlags, ld32(node + NodeSettings::kWord72));
  st32(self + GroupSpawnerFields::kTriggerType, ld32(node + NodeSettings::kWord76));
  uint32_t value = ld32(node + NodeSettings::kWord80);
  // Here a zero in the node means that the present model value is kept.
  if (value != 0) st32(self + GroupSpawnerFields::kModelValue, value);
  c.ret(0);
}

// (type record): applies every row of the spawn table whose key is +1168, in row order.
GUEST_FUNCTION(0x82960, GroupSpawner_ApplyPackageRecords) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  {
    // The reference is built by hand on the guest stack, so its vtable and fields must be set
    // before Bind is called on it. The inner scope ends its lifetime before the return.
    GuestLocal ref(c, PackageEntryRef::kSize);
    st32(ref + PackageEntryRef::kVtable, guest_data::PackageEntryRef_vtable);
    st32(ref + PackageEntryRef::kTable, 0);
    st32(ref + PackageEntryRef::kWord8, PackageEntryRef::kWord8Initial);
    c.icall_this(site(1), guest_addr::PackageEntryRef_Bind, ref.addr(), record,
                 ld32(self + GroupSpawnerFields::kTableEntry));
    // If the bind fails, the settings from the node stand.
    if (c.g_eax != 0) {
      c.icall_this(site(2), guest_addr::PackageEntryRef_GetItemWord, ref.addr(), kSpawnTableItem);
      uint32_t rows_count = c.g_eax;
      c.icall_this(site(3), guest_addr::PackageEntryRef_GetItem, ref.addr(), kSpawnTableItem);
      uint32_t rows = c.g_eax;
      uint32_t key = ld32(self + GroupSpawnerFields::kTableKey);
      for (uint32_t i = 0; i < rows_count; ++i) {
        uint32_t row = rows + i * SpawnTableRow::kSize;
        // The loop doesn't stop at a match. Of several rows with the same key, the last non-zero
        // value wins for each field: periods of 2, 3 and 0 leave 3.
        if (ld32(row + SpawnTableRow::kKey) != key) continue;
        // A zero in a row means that the value isn't given, so a table can't set one of these
        // fields to zero.
        auto copy_word = [&](uint32_t from, uint32_t to) {
          uint32_t v = ld32(row + from);
          if (v != 0) st32(self + to, v);
        };
        copy_word(SpawnTableRow::kParamA, GroupSpawnerFields::kFactoryParams);
        copy_word(SpawnTableRow::kParamB, GroupSpawnerFields::kFactoryParamB);
        // Both limits are 16-bit and zero-extended, so 0xFFFF becomes 65535 and stays positive in
        // the signed comparisons of UpdateSpawning.
        uint16_t low = ld16(row + SpawnTableRow::kLowLive);
        if (low != 0) st32(self + GroupSpawnerFields::kLowLive, low);
        uint16_t high = ld16(row + SpawnTableRow::kHighLive);
        if (high != 0) st32(self + GroupSpawnerFields::kHighLive, high);
        float period = ldf32(row + SpawnTableRow::kPeriod);
        if (period != ldf32(guest_data::FloatZero)) stf32(self + GroupSpawnerFields::kPeriod, period);
        copy_word(SpawnTableRow::kWord20, GroupSpawnerFields::kTable1212);
        copy_word(SpawnTableRow::kWord24, GroupSpawnerFields::kTable1216);
        copy_word(SpawnTableRow::kWord32, GroupSpawnerFields::kTable1224);
        copy_word(SpawnTableRow::kWord36, GroupSpawnerFields::kTable1228);
        copy_word(SpawnTableRow::kWord40, GroupSpawnerFields::kTable1232);
      }
    }
  }
  c.ret(4);
}

// (spawn now): rebuilds the slot records from the node's spawn chain (child slot 0 of each
// record), spawning each slot's child at once when asked. The records hold ten: a longer chain
// stops at the tenth rather than write past them.
GUEST_FUNCTION(0x83170, GroupSpawner_InitSlots) {
  uint32_t self = c.g_ecx;
  uint8_t spawn_now = static_cast<uint8_t>(c.arg(0));
  // The records are cleared before the node is looked at, so no old entry survives a missing node
  // or a shorter chain. This drops the references to earlier children but doesn't destroy them.
  for (uint32_t k = 0; k < GroupSpawnerFields::kSlotCount; ++k) {
    uint32_t slot = spawner_slot(self, k);
    st32(slot + SpawnSlotRecord::kSpawnRecord, 0);
    st32(slot + SpawnSlotRecord::kChild, 0);
    st16(slot + SpawnSlotRecord::kWord, 0);
  }
  uint32_t node = ld32(self + AnimObj::kModelSet);
  if (node == 0) {
    c.ret(4);
    return;
  }
  uint32_t n = 0;
  c.icall_this(site(1), guest_addr::ResourceNode_GetChild, node, 0u);
  uint32_t child = c.g_eax;
  // A chain of twelve records fills slots 0 to 9 and ends with n = 10; the last two are ignored.
  while (child != 0 && n < GroupSpawnerFields::kSlotCount) {
    st32(spawner_slot(self, n) + SpawnSlotRecord::kSpawnRecord, child);
    // The spawn record must already be in the slot, because SpawnForSlot reads it from there. The
    // walk goes on whether or not a child was made.
    if (spawn_now != 0) c.icall_this(site(2), guest_addr::GroupSpawner_SpawnForSlot, self, n);
    c.icall_this(site(3), guest_addr::ResourceNode_GetChild, child, 0u);
    child = c.g_eax;
    ++n;
  }
  st32(self + GroupSpawnerFields::kSlotsFilled, n);
  c.ret(4);
}

// Destroys every child behind the spawner in its group chain and unlinks the spawner; EAX = 2.
GUEST_FUNCTION(0x82A80, GroupSpawner_DestroyGroup) {
  uint32_t self = c.g_ecx;
  // Starting behind its own node keeps the spawner out of the destruction.
  c.icall_std(site(1), guest_addr::ListNode_NextPayload, self + AnimObj::kGroupNode);
  uint32_t member = c.g_eax;
  while (member != 0) {
    // The successor has to be fetched first, since the node that leads to it is part of the member
    // about to be destroyed.
    c.icall_std(site(2), guest_addr::ListNode_NextPayload, member + AnimObj::kGroupNode);
    uint32_t next = c.g_eax;
    c.icall_this(site(3), guest_addr::RegisteredObject_Destroy, member);
    member = next;
  }
  // Done last, because the walk starts from the spawner's own node.
  c.icall_this(site(4), guest_addr::ListNode_Unlink, self + AnimObj::kGroupNode);
  c.g_eax = 2;
  c.ret(0);
}

// The spawner's step: spawning runs until it is triggered; EAX = the state word.
GUEST_FUNCTION(0x832D0, GroupSpawner_Step) {
  uint32_t self = c.g_ecx;
  // The state is 2 while UpdateSpawning runs. That routine also answers 2 on each of its paths, so
  // a triggered and an untriggered step report the same state.
  st32(self + AnimObj::kState, 2);
  if ((ld32(self + AnimObj::kSpentBits) & GroupSpawnerFields::kTriggered) == 0) {
    c.icall_this(site(1), guest_addr::GroupSpawner_UpdateSpawning, self);
    st32(self + AnimObj::kState, c.g_eax);
  }
  c.g_eax = ld32(self + AnimObj::kState);
  c.ret(0);
}

// One spawn per period within the budget and the live-count hysteresis; EAX = 2.
GUEST_FUNCTION(0x82E00, GroupSpawner_UpdateSpawning) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::CountdownTimer_Update, self + GroupSpawnerFields::kTimer);
  // AL = 0 means that the period has not run out. The timer is rearmed at the end of this routine,
  // so the early returns below leave it as the update left it.
  if (c.al() == 0) {
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  // Counts what follows the spawner's node, so the spawner isn't included in the live count.
  c.icall_std(site(2), guest_addr::ListNode_CountAfter, self + AnimObj::kGroupNode);
  int32_t live = static_cast<int32_t>(c.g_eax);
  int32_t budget = static_cast<int32_t>(ld32(self + GroupSpawnerFields::kBudget));
  // The budget limits the total spawned since the set-up, not the number alive, so the loss of a
  // child doesn't give any of it back.
  if (budget != 0 && static_cast<int32_t>(ld32(self + GroupSpawnerFields::kSpawned)) >= budget) {
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  uint32_t flags = ld32(self + AnimObj::kSpentBits);
  // With a high limit of 5 and a low limit of 2, the latch is set at 5 live children and still
  // blocks at 4, 3 and 2. At 1 it is cleared and spawning resumes in the same call.
  if (live >= static_cast<int32_t>(ld32(self + GroupSpawnerFields::kHighLive))) {
    st32(self + AnimObj::kSpentBits, flags | GroupSpawnerFields::kLiveLatch);
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  if ((flags & GroupSpawnerFields::kLiveLatch) != 0) {
    if (live >= static_cast<int32_t>(ld32(self + GroupSpawnerFields::kLowLive))) {
      c.g_eax = 2;
      c.ret(0);
      return;
    }
    st32(self + AnimObj::kSpentBits, flags & ~GroupSpawnerFields::kLiveLatch);
  }
  // The class can refuse the spawn here by answering AL = 0, after the limits have been passed.
  c.vcall(site(3), self, GroupSpawnerFields::kSlotSpawnNow);
  if (c.al() == 0) {
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  {
    GuestLocal p(c, Vec4::kSize);
    GuestLocal o(c, Vec4::kSize);
    c.vcall(site(4), self, GroupSpawnerFields::kSlotSpawnPoint);
    // The point is copied at once from the address returned in EAX, so the virtual calls that
    // follow can't alter the values used here.
    guest_copy(p.addr(), c.g_eax, Vec4::kSize);
    uint32_t scene = ld32(self + AnimObj::kSceneObject);
    guest_copy(o.addr(), scene + SceneObjectApi::kRotation, Vec4::kSize);
    c.vcall(site(5), self, GroupSpawnerFields::kSlotPickSlot);
    int32_t k = static_cast<int32_t>(c.g_eax);
    // The index is signed: a negative answer means no slot, and the child is made directly at the
    // spawn point without a slot record.
    if (k >= 0) {
      // Counted before the outcome is known, so an attempt that yields no child still uses up
      // budget. The branch without a slot counts a child once it has accepted.
      st32(self + GroupSpawnerFields::kSpawned, ld32(self + GroupSpawnerFields::kSpawned) + 1);
      c.icall_this(site(6), guest_addr::GroupSpawner_SpawnForSlotAt, self, static_cast<uint32_t>(k), p.addr(),
                   o.addr());
    } else {
      c.vcall(site(7), self, GroupSpawnerFields::kSlotFactory, p.addr(), ld32(self + GroupSpawnerFields::kFactoryParams),
              ld32(self + GroupSpawnerFields::kFactoryParamB));
      uint32_t child = c.g_eax;
      if (child != 0) {
        uint32_t child_scene = ld32(child + AnimObj::kSceneObject);
        if (child_scene != 0) {
          // The facing is set before the child is asked to accept, so it is already turned when
          // slot kSlotChildAccept runs.
          GuestLocal facing(c, Vec4::kSize);
          guest_copy(facing.addr(), o.addr(), Vec4::kSize);
          c.icall_this(site(8), guest_addr::SceneObject_SetVector216, child_scene, facing.addr());
        }
        // The second argument is 0 because there is no spawn record on this path; SpawnForSlot
        // passes its own.
        c.vcall(site(9), child, GroupSpawnerFields::kSlotChildAccept, self + GroupSpawnerFields::kFactoryParams, 0u);
        if (c.g_eax == GroupSpawnerFields::kChildAccepted) {
          st32(self + GroupSpawnerFields::kSpawned, ld32(self + GroupSpawnerFields::kSpawned) + 1);
          c.icall_this(site(10), guest_addr::GameObject_AdoptFollower, self, child);
          GuestLocal m(c, Matrix4::kSize);
          GuestLocal v(c, Vec4::kSize);
          GuestLocal d(c, Vec4::kSize);
          // The first three words of the scene object's rotation serve as the angles. With zero
          // angles the offset is (0, 0, -16, 0), so a child spawned at (5, 0, 20) heads for (5, 0,
          // 4).
          spawner_build_matrix(c, m.addr(), ldf32(o + Vec4::kX), ldf32(o + Vec4::kY), ldf32(o + Vec4::kZ));
          stf32(v + Vec4::kX, 0.0f);
          stf32(v + Vec4::kY, 0.0f);
          stf32(v + Vec4::kZ, kTargetBehind);
          // With w = 0 the offset is a pure direction, so w of the target stays that of the spawn
          // point.
          stf32(v + Vec4::kW, 0.0f);
          c.icall_std(site(11), guest_addr::Xgx_VectorTransform, d.addr(), v.addr(), m.addr());
          c.icall_this(site(12), guest_addr::GameObject_SetTargetPoint, child,
                       ldf32(p + Vec4::kX) + ldf32(d + Vec4::kX), ldf32(p + Vec4::kY) + ldf32(d + Vec4::kY),
                       ldf32(p + Vec4::kZ) + ldf32(d + Vec4::kZ), ldf32(p + Vec4::kW) + ldf32(d + Vec4::kW));
        } else {
          // A refused child was never adopted, so it has to be destroyed here or nothing in this
          // routine would hold it.
          c.icall_this(site(13), guest_addr::RegisteredObject_Destroy, child);
        }
      }
    }
  }
  // The next period starts even if no child came out of this attempt. The period is copied as a
  // raw word, which keeps its float bits, and the current clock is stored as the new starting
  // time.
  st32(self + GroupSpawnerFields::kTimer + CountdownTimer::kRemaining, ld32(self + GroupSpawnerFields::kPeriod));
  st32(self + GroupSpawnerFields::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  c.g_eax = 2;
  c.ret(0);
}

// (slot): the factory makes the slot's child at its spawn record's position; a child that accepts
// the spawner joins its chain. EAX = the child or 0.
GUEST_FUNCTION(0x82B90, GroupSpawner_SpawnForSlot) {
  uint32_t self = c.g_ecx;
  uint32_t k = c.arg(0);
  uint32_t slot = spawner_slot(self, k);
  uint32_t rec = ld32(slot + SpawnSlotRecord::kSpawnRecord);
  // A slot beyond the end of the node's chain has no spawn record and produces nothing.
  if (rec == 0) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  uint32_t child;
  {
    GuestLocal v(c, Vec4::kSize);
    st32(v + Vec4::kX, ld32(rec + SpawnRecordNode::kPosition + Vec4::kX));
    st32(v + Vec4::kY, ld32(rec + SpawnRecordNode::kPosition + Vec4::kY));
    st32(v + Vec4::kZ, ld32(rec + SpawnRecordNode::kPosition + Vec4::kZ));
    // The record supplies three coordinates; w is set to 0 for the factory.
    stf32(v + Vec4::kW, 0.0f);
    c.vcall(site(1), self, GroupSpawnerFields::kSlotFactory, v.addr(), ld32(self + GroupSpawnerFields::kFactoryParams),
            ld32(self + GroupSpawnerFields::kFactoryParamB));
    child = c.g_eax;
  }
  if (child == 0) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  // The child decides whether it joins. Until it accepts, neither the chain nor the slot refers to
  // it.
  c.vcall(site(2), child, GroupSpawnerFields::kSlotChildAccept, self + GroupSpawnerFields::kFactoryParams, rec);
  if (c.g_eax == GroupSpawnerFields::kChildAccepted) {
    // Inserted directly behind the spawner, so the newest child comes first in a walk of the
    // group.
    c.icall_this(site(3), guest_addr::ListNode_InsertAfterIfUnlinked, self + AnimObj::kGroupNode,
                 child + AnimObj::kGroupNode);
    // The link goes both ways: the child holds the address of its slot record, and the record
    // holds the child. Code that breaks one side has to see to the other.
    st32(child + AnimObj::kSlotLink, slot);
    st32(slot + SpawnSlotRecord::kChild, child);
    c.g_eax = child;
  } else {
    // A refusal destroys the child and leaves the slot record as it was.
    c.icall_this(site(4), guest_addr::RegisteredObject_Destroy, child);
    c.g_eax = 0;
  }
  c.ret(4);
}

// (slot, position, orientation): spawns the slot's child, makes where it was made its target and
// moves it to the given position and orientation. EAX = the child or 0.
GUEST_FUNCTION(0x82C60, GroupSpawner_SpawnForSlotAt) {
  uint32_t self = c.g_ecx;
  uint32_t k = c.arg(0);
  uint32_t position = c.arg(1);
  uint32_t orientation = c.arg(2);
  // The child is made at the position of its spawn record first, and the steps below rely on that.
  c.icall_this(site(1), guest_addr::GroupSpawner_SpawnForSlot, self, k);
  uint32_t child = c.g_eax;
  uint32_t scene = child != 0 ? ld32(child + AnimObj::kSceneObject) : 0;
  if (scene != 0) {
    uint32_t pos = scene + SceneObjectApi::kPosition;
    // The target has to be taken before the move, since the copy below overwrites the position.
    // The child thus appears at the given point and heads for the place of its spawn record.
    c.icall_this(site(2), guest_addr::GameObject_SetTargetPoint, child, ld32(pos + Vec4::kX), ld32(pos + Vec4::kY),
                 ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW));
    guest_copy(pos, position, Vec4::kSize);
    // Cleared after the position and again after the rotation, so the world data isn't marked
    // valid once either has changed.
    st8(scene + SceneObjectApi::kWorldValid, 0);
    guest_copy(scene + SceneObjectApi::kRotation, orientation, Vec4::kSize);
    st8(scene + SceneObjectApi::kWorldValid, 0);
  }
  // A child without a scene object is returned all the same, with no target set and no move made.
  c.g_eax = child;
  c.ret(12);
}

// The trigger: spawning ends; the sound, one object of the trigger type and the message to the
// model go out at once, then the class's slot 86 takes over.
GUEST_FUNCTION(0x82AC0, GroupSpawner_Trigger) {
  uint32_t self = c.g_ecx;
  // Set before anything else, so the calls below already see the spawner as triggered; Step stops
  // spawning on this bit.
  st32(self + AnimObj::kSpentBits, ld32(self + AnimObj::kSpentBits) | GroupSpawnerFields::kTriggered);
  uint32_t scene = ld32(self + AnimObj::kSceneObject);
  c.icall_cdecl(site(1), guest_addr::Sound_StartAtObject, GroupSpawnerFields::kTriggerSound, scene);
  uint32_t item = object_interface_model_item_of_scene(scene);
  // Without a model item there is neither a typed object nor a message, but the sound has been
  // started and slot 86 still follows.
  if (item != 0) {
    c.icall_cdecl(site(2), guest_addr::SpawnTypedObjectAtObject, ld32(self + GroupSpawnerFields::kTriggerType), scene,
                  0u);
    uint32_t node = ld32(self + AnimObj::kModelSet);
    // The type record is a fallback: it is used if the first spawn answered 0 and the spawner has
    // a node. The model word is then read through the record's entry pointer.
    if (c.g_eax == 0 && node != 0) {
      c.icall_this(site(3), guest_addr::ResourceNode_FindTypeRecord, node);
      uint32_t rec = c.g_eax;
      if (rec != 0) {
        c.icall_cdecl(site(4), guest_addr::SpawnTypedObjectAtObjectPosition,
                      ld32(ld32(rec + NodeTypeRecord::kEntry) + NodeTypeRecord::kModelWord),
                      ld32(self + GroupSpawnerFields::kTriggerType), scene, 0u);
      }
    }
  }
  uint32_t value = ld32(self + GroupSpawnerFields::kModelValue);
  // The message needs the model item; a spawner without one skips it.
  if (value != GroupSpawnerFields::kNoModelValue && value != AnimObj::kNoId && item != 0) {
    c.vcall(site(5), item, GroupSpawnerFields::kSlotItemMessage, ld32(item + ModelItemPackage::kPackage), value);
    c.icall_this(site(6), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager,
                 GroupSpawnerFields::kTriggerGroupMask);
  }
  // A tail jump: slot 86 receives the spawner in ECX and returns straight to the caller of this
  // routine, which is why there is no c.ret here. At four bytes an entry, its address is read from
  // vtable offset 344.
  c.g_ecx = self;
  c.ijump(ld32(ld32(self) + 4 * GroupSpawnerFields::kSlotFinish));
}

// (contact): every contact triggers; EAX = 1 for a contact of kind bit 19, else 2.
GUEST_FUNCTION(0x82D50, GroupSpawner_OnContact) {
  uint32_t self = c.g_ecx;
  uint32_t contact = c.arg(0);
  // Whatever the trigger leaves in EAX is discarded, as the answer depends on the contact alone.
  c.icall_this(site(1), guest_addr::GroupSpawner_Trigger, self);
  // Bit 19 is 0x80000: a mask of 0x80001 answers 1, while a mask of 0x1 answers 2.
  c.g_eax = (ld32(contact + HitRecord::kMask) & GroupSpawnerFields::kContactKindBit) != 0 ? 1 : 2;
  c.ret(4);
}

// Whether the active character stands inside the spawner's area; AL = 0 without an area record.
GUEST_FUNCTION(0x82D30, GroupSpawner_TestCharacterInArea) {
  uint32_t self = c.g_ecx;
  uint32_t area = ld32(self + GroupSpawnerFields::kAreaRecord);
  if (area == 0) {
    // Sets just AL, so callers must not read the rest of EAX as part of the answer.
    c.set_al(0);
    c.ret(0);
    return;
  }
  // The test gets the address of the character's position, not a copy, and its result is passed on
  // unchanged.
  c.icall_this(site(1), guest_addr::PointListAsset_TestPosition, area,
               ld32(guest_data::ActiveCharacterSceneObject) + SceneObjectApi::kPosition);
  c.ret(0);
}
