// The dynamics world: its per-frame step in equal sub-steps (three body passes, the asset
// manager's collision pass, the constraint driver and the post-step pass), the constraint driver
// that hands every record to the handler of its kind, the growable record lists, and the removal
// of a body with every record that names it.
#include "title/engine/large_routine_driver/dynamics_world.h"

#include <bit>

#include "runtime/core/guest.h"
#include "title/common/case_rank.h"
#include "title/engine/float_routines/constraint.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_large_float_pair.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

// A body takes part in the world's passes while active and not excluded by its flag byte.
bool world_body_takes_part(uint32_t body) {
  return ld8(body + WorldBody::kActive) != 0 && (ld8(body + WorldBody::kFlags) & WorldBody::kExcluded) == 0;
}

// One pass over the body list: the count is read once, the array address for every element.
template <typename Call>
void world_body_pass(uint32_t world, bool post_step, Call&& call) {
  uint32_t count = ld32(world + DynamicsWorld::kBodies + PtrArray::kCount);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t body = ld32(ld32(world + DynamicsWorld::kBodies + PtrArray::kEntries) + 4 * i);
    if (!world_body_takes_part(body)) continue;
    if (post_step && ld8(body + WorldBody::kPostStep) == 0) continue;
    call(body);
  }
}

// The case addresses of the driver's two tables, by kind.
struct SolveCases {
  uint32_t table;
  uint32_t cases[ConstraintKind::kCount];
};

const SolveCases kKeptCases = {
    guest_data::DynamicsWorld_SolveConstraints_JumpTable,
    {guest_addr::DynamicsWorld_SolveConstraints_Entry2491F5,
     guest_addr::DynamicsWorld_SolveConstraints_Entry2491FC,
     guest_addr::DynamicsWorld_SolveConstraints_Entry249203,
     guest_addr::DynamicsWorld_SolveConstraints_Entry249214}};
const SolveCases kStepCases = {
    guest_data::DynamicsWorld_SolveConstraints_StepJumpTable,
    {guest_addr::DynamicsWorld_SolveConstraints_Entry249245,
     guest_addr::DynamicsWorld_SolveConstraints_Entry24924C,
     guest_addr::DynamicsWorld_SolveConstraints_Entry249253,
     guest_addr::DynamicsWorld_SolveConstraints_Entry249264}};

// Hands records 0 .. count-1 of a list to their handlers; false when a table word named no case
// and the routine jumped there.
bool solve_list(GuestContext& c, GuestSite site, uint32_t list, int32_t count,
                const SolveCases& cases, uint32_t dt_bits) {
  for (int32_t i = 0; i < count; ++i) {
    uint32_t record = ld32(list + PtrArray::kEntries) + ConstraintRecord::kSize * static_cast<uint32_t>(i);
    uint32_t kind = ld32(record + ConstraintRecord::kKind);
    if (kind >= ConstraintKind::kCount) continue;
    uint32_t target = ld32(cases.table + 4 * kind);
    if (target == cases.cases[ConstraintKind::kJoint]) {
      c.icall_this(site(2), guest_addr::Constraint_SolveKind0, record);
    } else if (target == cases.cases[ConstraintKind::kAngularLimit]) {
      c.icall_this(site(3), guest_addr::Constraint_SolveAngularLimit, record);
    } else if (target == cases.cases[ConstraintKind::kBodyContact]) {
      uint32_t body = ld32(record + ConstraintRecord::kBodyA);
      c.vcall(site(4), body, WorldBody::kSlotResolveContact, record, dt_bits);
    } else if (target == cases.cases[ConstraintKind::kPairContact]) {
      c.icall_this(site(5), guest_addr::Constraint_SolveContact, record, dt_bits);
    } else {
      c.ijump(target, 4);
      return false;
    }
  }
  return true;
}

// The field a removal table's entry selects for a record: the case bodies lie in the order the
// kinds list them (first body: +32, then +0; second body: +36, then +4, then none).
uint32_t record_body(uint32_t record, uint32_t table, const uint32_t* fields, int32_t field_count) {
  uint32_t kind = ld32(record + ConstraintRecord::kKind);
  if (kind >= ConstraintKind::kCount) return 0;
  int32_t rank = routine_case_rank(table, ConstraintKind::kCount, guest_addr::DynamicsWorld_RemoveBodyRecords,
                                   guest_data::DynamicsWorld_RemoveBodyRecords_FirstJumpTable,
                                   ld32(table + 4 * kind));
  if (rank < 0 || rank >= field_count) return 0;
  if (fields[rank] == ~0u) return 0;
  return ld32(record + fields[rank]);
}

constexpr uint32_t kFirstFields[2] = {ConstraintRecord::kBodyA, ConstraintKind::kPairFirst};
constexpr uint32_t kSecondFields[3] = {ConstraintRecord::kBodyB, ConstraintKind::kPairSecond, ~0u};

void remove_records(uint32_t list, uint32_t body, uint32_t first_table, uint32_t second_table) {
  uint32_t i = 0;
  while (static_cast<int32_t>(i) < lds32(list + PtrArray::kCount)) {
    int32_t count = lds32(list + PtrArray::kCount);
    uint32_t record = ld32(list + PtrArray::kEntries) + ConstraintRecord::kSize * i;
    bool names = record_body(record, first_table, kFirstFields, 2) == body;
    if (!names) names = record_body(record, second_table, kSecondFields, 3) == body;
    if (!names) {
      ++i;
      continue;
    }
    if (static_cast<int32_t>(i + 1) < count) {
      guest_copy(record, record + ConstraintRecord::kSize,
                 ConstraintRecord::kSize * (static_cast<uint32_t>(count) - i - 1));
    }
    st32(list + PtrArray::kCount, static_cast<uint32_t>(count - 1));
  }
}

}  // namespace

// (world, body): drops every record of both lists that names the body (by its kind's fields).
GUEST_FUNCTION(0x248F60, DynamicsWorld_RemoveBodyRecords) {
  uint32_t world = c.g_ecx;
  uint32_t body = c.arg(0);
  remove_records(world + DynamicsWorld::kRecords, body,
                 guest_data::DynamicsWorld_RemoveBodyRecords_FirstJumpTable,
                 guest_data::DynamicsWorld_RemoveBodyRecords_SecondJumpTable);
  remove_records(world + DynamicsWorld::kStepRecords, body,
                 guest_data::DynamicsWorld_RemoveBodyRecords_StepFirstJumpTable,
                 guest_data::DynamicsWorld_RemoveBodyRecords_StepSecondJumpTable);
  c.ret(4);
}

// (world, body): takes the body out of the body list (the first match at each place; the next
// place is examined after a removal too) and drops its records.
GUEST_FUNCTION(0x249130, DynamicsWorld_RemoveBody) {
  uint32_t world = c.g_ecx;
  uint32_t body = c.arg(0);
  uint32_t list = world + DynamicsWorld::kBodies;
  for (uint32_t i = 0; i < ld32(list + PtrArray::kCount); ++i) {
    uint32_t entries = ld32(list + PtrArray::kEntries);
    if (ld32(entries + 4 * i) != body) continue;
    uint32_t count = ld32(list + PtrArray::kCount);
    if (i + 1 < count) guest_copy(entries + 4 * i, entries + 4 * (i + 1), 4 * (count - i - 1));
    st32(list + PtrArray::kCount, count - 1);
  }
  c.call_this(site(1), DynamicsWorld_RemoveBodyRecords, world, body);
  c.ret(4);
}

// (world, dt): one random draw per non-empty list, then the solver passes over both lists, the
// parity word toggled and the per-step list emptied.
GUEST_FUNCTION(0x249190, DynamicsWorld_SolveConstraints) {
  uint32_t world = c.g_ecx;
  uint32_t dt_bits = c.arg(0);
  int32_t kept = lds32(world + DynamicsWorld::kRecords + PtrArray::kCount);
  int32_t step = lds32(world + DynamicsWorld::kStepRecords + PtrArray::kCount);
  if (kept != 0) c.icall_this(site(1), guest_addr::Random_Int, guest_data::GameRandomSeed);
  if (step != 0) c.icall_this(site(6), guest_addr::Random_Int, guest_data::GameRandomSeed);
  if (ld32(world + DynamicsWorld::kPasses) != 0) {
    uint32_t pass = 0;
    do {
      if (!solve_list(c, site, world + DynamicsWorld::kRecords, kept, kKeptCases, dt_bits)) return;
      if (!solve_list(c, site, world + DynamicsWorld::kStepRecords, step, kStepCases, dt_bits)) return;
      ++pass;
    } while (pass < ld32(world + DynamicsWorld::kPasses));
  }
  st32(guest_data::DynamicsWorld_SolveParity, ld32(guest_data::DynamicsWorld_SolveParity) == 0 ? 1u : 0u);
  st32(world + DynamicsWorld::kStepRecords + PtrArray::kCount, 0);
  c.ret(4);
}

// (world, dt): halves dt until it fits the maximum sub-step, then runs that many sub-steps.
GUEST_FUNCTION(0x2492D0, DynamicsWorld_Step) {
  uint32_t world = c.g_ecx;
  float dt = c.arg_f32(0);
  float max_step = ldf32(world + DynamicsWorld::kMaxStep);
  float step = dt;
  uint32_t n = 1;
  if (static_cast<double>(max_step) < static_cast<double>(dt)) {
    float half = ldf32(guest_data::FloatHalf);
    do {
      step = static_cast<float>(c.fprec(static_cast<double>(step) * static_cast<double>(half)));
      n *= 2;
    } while (static_cast<double>(step) > static_cast<double>(max_step));
    stf32(c.arg_addr(0), step);
  }
  uint32_t step_bits = std::bit_cast<uint32_t>(step);
  for (uint32_t k = 0; k < n; ++k) {
    world_body_pass(world, false, [&](uint32_t body) { c.vcall(site(1), body, WorldBody::kSlotStepA, step_bits); });
    world_body_pass(world, false, [&](uint32_t body) { c.vcall(site(2), body, WorldBody::kSlotStepB); });
    world_body_pass(world, false, [&](uint32_t body) { c.vcall(site(3), body, WorldBody::kSlotStepC, step_bits); });
    c.icall_this(site(4), guest_addr::AssetManager_CollideObjects, ld32(guest_data::ActiveAssetManager));
    c.call_this(site(5), DynamicsWorld_SolveConstraints, world, step_bits);
    world_body_pass(world, true, [&](uint32_t body) { c.vcall(site(6), body, WorldBody::kSlotPostStep); });
  }
  c.ret(4);
}

// (list, src, n): appends n copies of one 64-byte record, growing by the list's step; EAX = the
// count before.
GUEST_FUNCTION(0x249400, ConstraintList_Append) {
  uint32_t list = c.g_ecx;
  uint32_t src = c.arg(0);
  int32_t n = static_cast<int32_t>(c.arg(1));
  int32_t count = lds32(list + PtrArray::kCount);
  int32_t needed = count + n;
  int32_t capacity = lds32(list + PtrArray::kCapacity);
  if (needed > capacity) {
    int32_t grow = lds32(list + PtrArray::kGrowBy);
    int32_t capacity_new = capacity + grow;
    // A growth step of 0 or less would never reach the count: take the count itself then.
    if (grow <= 0 && capacity_new < needed) capacity_new = needed;
    while (needed > 0 && capacity_new < needed) capacity_new += grow;
    c.icall_cdecl(site(1), guest_addr::MemRealloc, ld32(list + PtrArray::kEntries),
                  static_cast<uint32_t>(capacity_new) * ConstraintRecord::kSize);
    st32(list + PtrArray::kEntries, c.g_eax);
    st32(list + PtrArray::kCapacity, static_cast<uint32_t>(capacity_new));
  }
  for (int32_t i = 0; i < n; ++i) {
    uint32_t dst = ld32(list + PtrArray::kEntries) + ConstraintRecord::kSize * static_cast<uint32_t>(count + i);
    guest_copy(dst, src, ConstraintRecord::kSize);
  }
  st32(list + PtrArray::kCount, static_cast<uint32_t>(count + n));
  c.g_eax = static_cast<uint32_t>(count);
  c.ret(8);
}
