// The arc projectile's destructor and its three-point arc path: the start, a point a short way
// along the direction to the target and lowered, and a point farther along at the target's
// height. Also two one-line methods of the same group of classes.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/game/listeners/path_follower.h"
#include "title/game/world_entities_1/arc_projectile.h"
#include "title/game/world_entities_1/world_entity.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_1.h"

// Sets the class's own vtable first, then has the owned path destroy itself through its virtual
// slot, and runs the base destructor last. A path of 0 means no arc was built and skips the
// virtual call, which would otherwise go through a null object.
GUEST_FUNCTION(0x160050, ArcProjectile_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::Entity322558_vtable);
  uint32_t path = ld32(self + Entity322558::kPath);
  if (path != 0) c.vcall(site(1), path, WorldEntity::kSlotDestroy, 1u);
  c.icall_this(site(2), guest_addr::GameObject_Destruct, self);
  c.ret(0);
}

GUEST_FUNCTION(0x160110, ArcProjectile_DeletingDestruct) { deleting_dtor(c, site, ArcProjectile_Destruct); }

GUEST_FUNCTION(0x1600B0, EntityTypeDescriptorG_Get) {
  c.g_eax = guest_data::EntityTypeDescriptorG;
  c.ret(0);
}

// Pops its one stack argument and leaves eax as it was.
GUEST_FUNCTION(0x160016, Entity_IgnoreOneArg) { c.ret(4); }

// Takes pointers to the start and the target on the stack and answers the record in eax, or 0 when
// allocation fails. Both returns pop the two pointers, 8 bytes.
GUEST_FUNCTION(0x1609F0, ArcProjectile_BuildArcPath) {
  uint32_t self = c.g_ecx;
  uint32_t a = c.arg(0);
  uint32_t b = c.arg(1);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, Entity322558::kPathRecordSize, 0u);
  uint32_t rec = c.g_eax;
  if (rec != 0) {
    c.icall_this(site(2), guest_addr::PathRecordD_Construct, rec);
    rec = c.g_eax;
  }
  // Stored before the null check, so a failed allocation leaves 0 here, which the destructor reads
  // as no path.
  st32(self + Entity322558::kPath, rec);
  // Without a record the guest would measure through a null pointer: nothing more is done.
  if (rec == 0) {
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  c.icall_this(site(3), guest_addr::PathRecordD_Init, rec, Entity322558::kArcPoints, 0u);
  if (c.al() != 0) {
    float d[4], n[4];
    float s = 0.0f;
    for (uint32_t k = 0; k < 4; ++k) {
      d[k] = ldf32(b + 4 * k) - ldf32(a + 4 * k);
      n[k] = d[k];
      float sq = d[k] * d[k];
      s = (k == 0) ? sq : s + sq;
    }
    // The negated test also lets a NaN sum through; the length test below then fails and n stays
    // equal to d.
    if (!(s < ldf32(guest_data::FloatZero))) {
      float len = static_cast<float>(x87_step::fsqrt(c, static_cast<double>(s)));
      // A length at or below the minimum keeps n = d, so equal ends give a zero direction instead
      // of a division by zero.
      if (len > ldf32(guest_data::NormaliseMinLength)) {
        float r = ldf32(guest_data::FloatOne) / len;
        for (uint32_t k = 0; k < 4; ++k) n[k] = d[k] * r;
      }
    }
    uint32_t table = ld32(rec + PathRecordD::kTable);
    uint32_t p0 = table;
    uint32_t p1 = table + PathRecordDRow::kSize;
    uint32_t p2 = table + 2 * PathRecordDRow::kSize;
    float mid = ldf32(guest_data::FloatFour);
    float far = ldf32(guest_data::FloatTwenty);
    for (uint32_t k = 0; k < 4; ++k) {
      float ak = ldf32(a + 4 * k);
      st32(p0 + PathRecordDRow::kPoint + 4 * k, ld32(a + 4 * k));
      stf32(p1 + PathRecordDRow::kPoint + 4 * k, ak + mid * n[k]);
      stf32(p2 + PathRecordDRow::kPoint + 4 * k, ak + far * n[k]);
    }
    // Replaces the y from the loop: with start y 2 and an offset of 1.5 the middle point lies at
    // 0.5, whatever the slope to the target.
    stf32(p1 + PathRecordDRow::kPoint + Vec4::kY, ldf32(a + Vec4::kY) - ldf32(guest_data::Float_2FD954));
    st32(p2 + PathRecordDRow::kPoint + Vec4::kY, ld32(b + Vec4::kY));
  }
  c.icall_this(site(4), guest_addr::PathRecordD_MeasureLengths, rec);
  c.g_eax = ld32(self + Entity322558::kPath);
  c.ret(8);
}
