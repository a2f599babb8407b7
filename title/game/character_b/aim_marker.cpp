// Character B's aim marker: searches the best target in front of the launch point and keeps a
// marker object on it, flagging the marker as not placed when there is none.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

namespace {

namespace M = CharacterBAimMarker;

// Bits are only added, so earlier ones stay: a flag word of 0x1 marked not placed becomes 0x21.
void aim_marker_flag(uint32_t marker, uint32_t bits) {
  st32(marker + M::kMarkerFlags, ld32(marker + M::kMarkerFlags) | bits);
}

}  // namespace

// thiscall (mode), 4 bytes released.
GUEST_FUNCTION(0x1059A0, CharacterB_UpdateAimMarker) {
  uint32_t self = c.g_ecx;
  uint32_t mode = c.arg(0);
  const uint32_t record = self + CharacterBProjectile::kAimRecord;
  {
    GuestLocal point(c, Vec4::kSize, 4);
    GuestLocal direction(c, Vec4::kSize, 4);
    c.icall_this(site(1), guest_addr::CharacterB_GetLaunchPointAndDirection, self, point.addr(), direction.addr());
    // Both locals are released by hand, last one first, because c.ret needs the guest stack back
    // at its entry level and the end of the block would come too late.
    if (c.al() == 0) {
      direction.release();
      point.release();
      c.ret(4);
      return;
    }
    GuestVec4 p{point.addr()};
    GuestVec4 d{direction.addr()};
    // The vectors are passed as raw 32-bit words, which keeps their float bits exact. The search's
    // answer is not taken from a register; the lookup on the same record below yields the target.
    c.icall_this(site(2), guest_addr::Character_LargeStep12E440, record,
                 (mode & M::kModeCounted) != 0 ? M::kSearchCounted : M::kSearchPlain, ld32(p.at(0)), ld32(p.at(1)),
                 ld32(p.at(2)), ld32(p.at(3)), ld32(d.at(0)), ld32(d.at(1)), ld32(d.at(2)), ld32(d.at(3)),
                 M::kSearchSlots, 100.0f, 0.95f);
  }
  // Fetched before the target is known, since an existing marker has to be flagged even when there
  // is no target.
  c.icall_this(site(3), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
               ld32(self + M::kMarkerSerial), 0u);
  uint32_t marker = c.g_eax;
  c.icall_this(site(4), guest_addr::LookupRegistryObjectByField56, record);
  uint32_t target = c.g_eax;
  if (target == 0) {
    if (marker != 0) aim_marker_flag(marker, M::kNotPlaced);
    c.ret(4);
    return;
  }
  uint32_t target_scene = ld32(target + CharacterB::kSceneObject);
  GuestVec4 p{target_scene + CharacterBSetup::kScenePosition};
  if (marker == 0) {
    c.icall_cdecl(site(5), guest_addr::CreateTypedObject, M::kMarkerId, M::kMarkerType, ld32(p.at(0)), ld32(p.at(1)),
                  ld32(p.at(2)), ld32(p.at(3)), 0u, 0u, 0u, 0u, 0u, 1.0f);
    marker = c.g_eax;
    if (marker == 0) {
      c.ret(4);
      return;
    }
  }
  bool placed;
  {
    // Offset from the target's scene position: 1 along y by default. If the call below answers, it
    // becomes q - p, for example (2, 4, 6, 8) - (1, 2, 3, 4) = (1, 2, 3, 4).
    float offset[4] = {0.0f, 1.0f, 0.0f, 0.0f};
    GuestLocal q(c, Vec4::kSize, 4);
    c.icall_cdecl(site(6), guest_addr::InvokeLinked324Slot75, q.addr(), target_scene);
    if (c.al() != 0) {
      GuestVec4 qv{q.addr()};
      for (int i = 0; i < 4; ++i) {
        offset[i] = static_cast<float>(c.fprec(static_cast<double>(qv.get(i)) - p.get(i)));
      }
    }
    c.icall_this(site(7), guest_addr::SpawnedObject_PlaceAtObjectById, marker,
                 ld32(target + CharacterBProjectile::kSerialId), offset[0], offset[1], offset[2], offset[3]);
    placed = c.al() != 0;
  }
  if (placed) {
    // The serial is saved only after placing succeeds, so a failure leaves the old one for the
    // next call's lookup.
    st32(self + M::kMarkerSerial, ld32(marker + CharacterBProjectile::kSerialId));
    aim_marker_flag(marker, M::kPlaced);
  } else {
    aim_marker_flag(marker, M::kNotPlaced);
  }
  c.ret(4);
}
