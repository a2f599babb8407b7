// Virtual methods of the point-list object: laying the ten global point-list queries along its
// list, passing its flag word through the bit stream, and creating its model.
#include "runtime/core/guest.h"
#include "title/game/character_a_states_3/character_a_states_3.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"

namespace {
namespace PL = PointListObject;
namespace PQ = PointListQueryRecord;
constexpr uint32_t kPointListGroupMask = 3;
constexpr uint32_t kPointListAnswer = 2;

void point_list_init(GuestContext& c, uint32_t ret, uint32_t record, uint32_t id, float d) {
  c.icall_this(ret, guest_addr::PointListQuery_Init, record, id, 0u, d, 0u);
}
}  // namespace

// No arguments; EAX = 2. The ten queries are laid at 0, step, ..., 9 x step along the list, step
// a tenth of the list's length; then the object's slot 37 runs with (0, 0).
GUEST_FUNCTION(0xFBAA0, PointListObject_InitQueries) {
  uint32_t self = c.g_ecx;
  uint32_t set = ld32(self + PL::kModelSet);
  uint32_t id = set != 0 ? ld32(set + PointListModelSet::kPointList) : 0;
  if (id != 0) {
    uint32_t first = guest_data::PointListQueries;
    point_list_init(c, site(1), first, id, 0.0f);
    if (static_cast<int32_t>(c.g_eax) >= 0) {
      c.icall_this(site(2), guest_addr::PointListQuery_LengthToPoint, first, id, 0u);
      float step = static_cast<float>(c.fprec_mul(c.fpop(), ldf32(guest_data::FloatTenth)));
      float d = 0.0f;
      for (uint32_t i = 0; i < PQ::kCount; ++i) {
        point_list_init(c, site(3), first + i * PQ::kSize, id, d);
        d = static_cast<float>(c.fprec(static_cast<double>(d) + step));
      }
    }
  }
  c.vcall(site(4), self, PL::kSlotAfterQueries, 0u, 0u);
  c.g_eax = kPointListAnswer;
  c.ret(0);
}

// No arguments; EAX = what the bit stream's 32-bit serialiser answers for the flag word.
GUEST_FUNCTION(0xFBB40, PointListObject_SerializeFlag) {
  uint32_t self = c.g_ecx;
  c.icall(site(1), guest_addr::GetBitStream);
  c.icall_this(site(2), guest_addr::BitStream_Serialize32, c.g_eax, self + PL::kFlags);
  c.ret(0);
}

// No arguments; EAX = 2. Without a scene object nothing is done: the group mask needs one.
GUEST_FUNCTION(0xFBB60, PointListObject_CreateModel) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + PL::kSceneObject);
  uint32_t set = ld32(self + PL::kModelSet);
  if (scene != 0) {
    if (set != 0) c.icall_this(site(1), guest_addr::CreateModelForObject, scene, set);
    c.icall_this(site(2), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, kPointListGroupMask);
  }
  c.g_eax = kPointListAnswer;
  c.ret(0);
}
