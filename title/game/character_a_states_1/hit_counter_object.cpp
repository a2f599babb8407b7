// The hit-counter object: counts the impacts character A deals it in its plunge impact state,
// drops a ring record per counted hit, swaps its model and spawns an object at its hit limit, and
// saves its counter with the game.
#include <algorithm>
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_a_states_1/hit_counter_object.h"
#include "title/game/object_core/character_distance.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_4.h"

namespace {

namespace HO = HitCounterObject;
namespace HN = HitCounterNode;

constexpr uint32_t kImpactState = 14;
constexpr uint32_t kIdClassBit = 0x02000000;
constexpr int32_t kMaxHitLimit = 255;
constexpr int32_t kMaxRingCount = 64;

// The minimum is signed, so 300 becomes 255 but -1 stays -1. Both callers then compare it as
// unsigned, where -1 is 0xFFFFFFFF, a limit the counter cannot reach.
int32_t hit_limit(uint32_t node) {
  return std::min(static_cast<int32_t>(ld32(node + HN::kHitLimit)), kMaxHitLimit);
}

// The model of the second typed record, attached when the node names one and it can be made.
void attach_second_model(GuestContext& c, GuestSite site, uint32_t scene, uint32_t node) {
  uint32_t id = ld32(node + HN::kSecondModel);
  // An ID of 0 and one holding only the class bit both mean that there is no second model.
  if ((id & ~kIdClassBit) == 0) return;
  // The result serves only as a check that a record exists; the record used below comes from the
  // type lookup.
  c.icall_this(site(20), guest_addr::ResourceNode_GetIndexedRecord, node);
  if (c.g_eax == 0) return;
  c.icall_this(site(21), guest_addr::ResourceNode_FindTypeRecord, node);
  // Kept in a local because the next call overwrites EAX.
  uint32_t record = c.g_eax;
  c.icall_cdecl(site(22), guest_addr::CreateItemForTypedRecord, record, id);
  uint32_t item = c.g_eax;
  if (item != 0) c.icall_this(site(23), guest_addr::SceneObject_Attach, scene, item);
}

}  // namespace

// Thiscall, no arguments: EAX = 2 after building the look the counter selects, -1 without a scene
// object or resource node.
GUEST_FUNCTION(0xEF3A0, HitCounterObject_SetUpModel) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + HO::kSceneObject);
  uint32_t node = ld32(self + HO::kResourceNode);
  if (scene == 0 || node == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  uint32_t limit = static_cast<uint32_t>(hit_limit(node));
  // Only the low byte is compared, and the field itself is left as it is. With a limit of 3, a
  // counter of 0x102 counts as 2 and gives the first model, while 3 gives the second. A limit of 0
  // gives the second model from the start.
  if ((ld32(self + HO::kHits) & 0xFF) < limit) {
    c.icall_this(site(1), guest_addr::CreateModelForObject, scene, node);
    c.icall_this(site(2), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager,
                 3u);
  } else {
    attach_second_model(c, site, scene, node);
  }
  // Runs after either branch, and also when no second model could be attached.
  c.vcall(site(3), self, HO::kSlotMember, self + HO::kMember1024);
  c.g_eax = 2;
  c.ret(0);
}

// Thiscall, no arguments: counts one impact of the active character in state 14 inside the
// object's cylinder.
GUEST_FUNCTION(0xEF470, HitCounterObject_TakeHit) {
  uint32_t self = c.g_ecx;
  uint32_t count = ld32(self + HO::kHits) & 0xFF;
  // The upper bits are dropped before the checks that can end the call, so even an impact that is
  // not counted normalises the field.
  st32(self + HO::kHits, count);
  uint32_t node = ld32(self + HO::kResourceNode);
  if (node == 0) return c.ret(0);
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  if (ch == 0 || ld32(ch + CharacterAState::kBehaviourState) != kImpactState) return c.ret(0);
  float reach = ldf32(node + HN::kReach);
  float half = ldf32(node + HN::kHalfHeight);
  uint32_t ch_scene = ld32(ch + CharacterAState::kSceneObject);
  uint32_t ch_pos = ch_scene + CharacterAScene::kPosition;
  uint32_t pos = ld32(self + HO::kSceneObject) + CharacterAScene::kPosition;
  float dx = ldf32(ch_pos + Vec4::kX) - ldf32(pos + Vec4::kX);
  float dy = ldf32(ch_pos + Vec4::kY) - ldf32(pos + Vec4::kY);
  float dz = ldf32(ch_pos + Vec4::kZ) - ldf32(pos + Vec4::kZ);
  // A node with a missing or tiny half height gets 0.5 in its place; otherwise a height of 0 would
  // reject every impact.
  if (half < ldf32(guest_data::FloatHundredth)) half = 0.5f;
  // Written as a negated less-than so that a NaN distance leaves too. A distance equal to the half
  // height is outside.
  if (!(std::fabs(static_cast<double>(dy)) < half)) return c.ret(0);
  // Height is left out here, as the cylinder test above dealt with it. Comparing squares avoids a
  // root: dx = 1 and dz = 1 with a reach of 2 give 2 < 4, a hit.
  double dist2 = c.fprec(c.fprec(static_cast<double>(dx) * dx) + c.fprec(static_cast<double>(dz) * dz));
  if (!(dist2 < c.fprec(static_cast<double>(reach) * reach))) return c.ret(0);
  int32_t limit = hit_limit(node);
  int32_t rings = std::min(static_cast<int32_t>(ld32(node + HN::kRingCount)), kMaxRingCount);
  uint32_t n = count + 1;
  // Stored before the limit is tested, so impacts beyond it still raise the counter. The sum is
  // not masked: after 255 the field holds 256 until the next call reduces it to 0.
  st32(self + HO::kHits, n);
  if (n > static_cast<uint32_t>(limit)) return c.ret(0);
  // With a limit of 3, hits 1 and 2 only add a ring record, hit 3 also swaps the model and spawns
  // the object, and hit 4 has already returned above.
  if (n == static_cast<uint32_t>(limit)) {
    uint32_t scene = ld32(self + HO::kSceneObject);
    c.icall_this(site(1), guest_addr::SceneObject_GetFirstAttachment, scene);
    uint32_t first = c.g_eax;
    // The current model goes before the second is attached. If the node has no usable second
    // model, the object is left without one.
    if (first != 0) c.icall_this(site(2), guest_addr::SceneObject_DestroyAttachment, scene, first);
    attach_second_model(c, site, scene, node);
    // The spawned object appears at the character's position, not at that of the hit object.
    c.icall_cdecl(site(3), guest_addr::CreateTypedObject, ld32(node + HN::kSpawnClass),
                  ld32(node + HN::kSpawnType), ldf32(ch_pos + Vec4::kX), ldf32(ch_pos + Vec4::kY),
                  ldf32(ch_pos + Vec4::kZ), ldf32(ch_pos + Vec4::kW), 0.0f, 0.0f, 0.0f, 0.0f, 0u,
                  1.0f);
  }
  {
    GuestLocal r(c, PoolRecord::kSize);
    // Must come before the field writes below, which replace the values it sets up.
    c.icall_this(site(4), guest_addr::PoolRecord_Init, r.addr());
    guest_copy(r + PoolRecord::kPosition, ch_pos, Vec4::kSize);
    stf32(r + PoolRecord::kFloat32, 0.0f);
    stf32(r + PoolRecord::kFloat36, 0.9f);
    stf32(r + PoolRecord::kFloat40, 3.0f);
    stf32(r + PoolRecord::kFloat44, 1.5f);
    stf32(r + PoolRecord::kAngle, ldf32(ch_scene + CharacterAScene::kYaw));
    // Stored as raw float bits, hence the integer write.
    st32(r + PoolRecord::kAngleRange, PoolRecord::kTwoPiBits);
    st32(r + PoolRecord::kWord60, 0);
    // Keeps the low 16 bits, so a negative ring count such as -2 is stored as 0xFFFE.
    st16(r + PoolRecord::kHalf64, static_cast<uint16_t>(rings));
    st16(r + PoolRecord::kFlags, 2);
    st32(r + PoolRecord::kWord56, 0);
    c.icall_this(site(5), guest_addr::RecordPool_Add, guest_data::RecordPool, r.addr());
  }
  c.ret(0);
}

// Thiscall, no arguments: the counter travels as an 8-bit field of the save stream.
GUEST_FUNCTION(0xEF720, HitCounterObject_SerializeHits) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::GetBitStream);
  // The stream is taken from the EAX that GetBitStream left, so no other call may come between the
  // two.
  c.icall_this(site(2), guest_addr::BitStream_SerializeBits, c.g_eax, 0xFFu, self + HO::kHits);
  c.ret(0);
}
