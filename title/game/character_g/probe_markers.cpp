// Character G's probe marker steps: each runs one of the object selections on its own record
// and keeps a marker object bound to the selected object.
#include <bit>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_g/character_g.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_3.h"

namespace {

// Finds the marker, binds it to the record's selection (creating it at the selected object
// when missing) or releases it when nothing is selected. Call sites from `n` on.
void marker_update(GuestContext& c, const GuestSite& site, uint32_t n, uint32_t self, uint32_t record,
                   uint32_t field, uint32_t spawn) {
  // The field holds the marker's serial, not a pointer, so the marker is looked up afresh on each
  // step. An answer of 0 leads to the creation path below.
  c.icall_this(site(n), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, ld32(self + field), 0u);
  uint32_t marker = c.g_eax;
  // Reads the record that the caller's selection step was just run on, so that step has to come
  // first.
  c.icall_this(site(n + 1), guest_addr::LookupRegistryObjectByField56, record);
  uint32_t selected = c.g_eax;
  if (selected == 0) {
    if (marker != 0) {
      // The bit is ORed in so the other flags survive: 0x100 becomes 0x120. The serial in the
      // character's field is left as it was.
      st32(marker + LinkedSpawnObject::kObjectFlags,
           ld32(marker + LinkedSpawnObject::kObjectFlags) | LinkedSpawnStep::kObjectReleased);
    }
    return;
  }
  if (marker == 0) {
    // A view of the selected object's scene position, so a new marker starts where that object
    // stands.
    GuestVec4 pos{ld32(selected + ObjectSelection::kObjectScene) + CharacterGScene::kPosition};
    c.icall_cdecl(site(n + 2), guest_addr::CreateTypedObject, CharacterGHeldEffects::kEffectType, spawn, pos.get(0),
                  pos.get(1), pos.get(2), pos.get(3), 0.0f, 0.0f, 0.0f, 0.0f, 0u, 1.0f);
    marker = c.g_eax;
    // After a failed creation the field is unchanged, and the next step with a selection goes
    // through the lookup again.
    if (marker == 0) return;
  }
  // An existing marker is bound again on every step, which lets it follow a change of selection.
  c.icall_this(site(n + 3), guest_addr::SpawnedObject_BindToObjectById, marker,
               ld32(selected + ObjectSelection::kObjectSerial), CharacterGMarkers::kPoint, 0u, 0u);
  if (c.al() != 0) {
    // The serial is stored after a successful bind and not before, so a new marker that could not
    // be bound is never remembered.
    st32(self + field, ld32(marker + ObjectSelection::kObjectSerial));
    st32(marker + LinkedSpawnObject::kObjectFlags,
         ld32(marker + LinkedSpawnObject::kObjectFlags) | CharacterGMarkers::kBound);
  } else {
    // A failed bind releases the marker whether it was found or has just been created.
    st32(marker + LinkedSpawnObject::kObjectFlags,
         ld32(marker + LinkedSpawnObject::kObjectFlags) | LinkedSpawnStep::kObjectReleased);
  }
}

}  // namespace

// (unused), pops 4: the cone-scored selection along the character's up axis, marker A.
GUEST_FUNCTION(0x12FE40, CharacterG_ProbeMarkerStepA) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + CharacterG::kSceneObject);
  GuestVec4 rot{scene + CharacterGScene::kOrientation};
  GuestVec4 pos{scene + CharacterGScene::kPosition};
  float up[4];
  {
    // The output vector lives on the guest stack for this scope only, so its components are copied
    // to host floats before it ends.
    GuestLocal out(c, Vec4::kSize, 4);
    // Turns the local axis (0, 1, 0) by the scene object's orientation to get the character's up
    // direction.
    c.icall_cdecl(site(1), guest_addr::RotateVector, out.addr(), 0.0f, 1.0f, 0.0f, 0.0f, rot.get(0), rot.get(1),
                  rot.get(2), rot.get(3), CharacterGMove::kRotationMode);
    for (int i = 0; i < 4; ++i) up[i] = GuestVec4{out.addr()}.get(i);
  }
  uint32_t record = self + CharacterG::kConeRecord;
  c.icall_this(site(2), guest_addr::Character_LargeStep12E440, record, CharacterGMarkers::kMaskA, pos.get(0),
               pos.get(1), pos.get(2), pos.get(3), up[0], up[1], up[2], up[3], CharacterGMarkers::kMaxCount,
               CharacterGMarkers::kRangeA, CharacterGMarkers::kMinDotA);
  // The shared update numbers its call sites from 3 to 6, following the two used above.
  marker_update(c, site, 3, self, record, CharacterGMarkers::kMarkerA, CharacterGMarkers::kSpawnA);
  c.ret(4);
}

// (unused), pops 4: the landing-predicted selection along the measured motion, marker B.
GUEST_FUNCTION(0x12FFE0, CharacterG_ProbeMarkerStepB) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + CharacterG::kSceneObject);
  GuestVec4 pos{scene + CharacterGScene::kPosition};
  float v[4];
  {
    GuestLocal out(c, Vec4::kSize, 4);
    c.icall_this(site(1), guest_addr::Character_GetOffsetPosition, self, out.addr());
    // Each component becomes 1.5 * (offset * frame scale): an offset of -2 with scale 2 gives -6.
    // The inner product is passed through fprec before the outer one, so regrouping the factors
    // could change the last bit.
    double k = ldf32(guest_data::FloatOneAndHalf);
    double scale = ldf32(self + CharacterG::kFrameScale);
    for (int i = 0; i < 4; ++i) {
      v[i] = static_cast<float>(c.fprec(k * c.fprec(static_cast<double>(GuestVec4{out.addr()}.get(i)) * scale)));
    }
  }
  uint32_t record = self + CharacterG::kLandingRecord;
  // The last argument is kept as a bit pattern and reinterpreted, which passes the exact float
  // without decimal rounding.
  c.icall_this(site(2), guest_addr::Character_LargeStep12DB60, record, CharacterGMarkers::kMaskB, pos.get(0),
               pos.get(1), pos.get(2), pos.get(3), v[0], v[1], v[2], v[3], CharacterGMarkers::kMaxCount,
               CharacterGMarkers::kRadiusB, CharacterGMarkers::kFullTimeB, CharacterGMarkers::kRangeB,
               std::bit_cast<float>(CharacterGMarkers::kAccelBBits));
  marker_update(c, site, 3, self, record, CharacterGMarkers::kMarkerB, CharacterGMarkers::kSpawnB);
  c.ret(4);
}
