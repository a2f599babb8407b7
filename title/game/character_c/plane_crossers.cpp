// Character C's plane-crossing marker: every satellite ring object near character C whose
// position crossed the plane through character C across its forward axis starts withdrawing.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_c/character_c.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/platform.h"

namespace {
namespace SR = SatelliteRing;
namespace SS = SatelliteRingSpawn;
}  // namespace

// Walks the rings by key and compares two positions of each against the plane: the snapshot kept
// in the ring and the current one of its scene object. Only a change of side within the radius
// writes the state.
GUEST_FUNCTION(0x112040, CharacterC_MarkPlaneCrossers) {
  uint32_t self = c.g_ecx;
  // A zero third key argument starts the search; the call at the loop's end passes the last object
  // found to get the next.
  c.icall_this(site(1), guest_addr::AssetManager_FindObjectByKeys, guest_data::AssetManager, SS::kRingKey,
               SS::kAnySecondKey, 0u, 0u);
  uint32_t obj = c.g_eax;
  const double k0 = ldf32(guest_data::FloatZero);
  while (obj != 0) {
    {
      // The inner braces end these guest locals before the next search call.
      GuestLocal matrix(c, SS::kMatrixSize), axis(c, 16), forward(c, 16);
      uint32_t scene = ld32(self + CharacterC::kSceneObject);
      c.icall_this(site(2), guest_addr::BuildRotationMatrix, matrix.addr(), scene + CharacterCSetup::kSceneOrientation,
                   SS::kRotationMode);
      GuestVec4 ax{axis.addr()};
      ax.set(0, 0.0f);
      ax.set(1, 0.0f);
      // The unit Z axis turned by the character's rotation gives the plane's normal; an identity
      // rotation leaves (0, 0, 1, 0).
      ax.set(2, 1.0f);
      ax.set(3, 0.0f);
      c.icall_std(site(3), guest_addr::Xgx_VectorTransform, forward.addr(), axis.addr(), matrix.addr());
      GuestVec4 f{forward.addr()};
      GuestVec4 cp{ld32(self + CharacterC::kSceneObject) + CharacterCSetup::kScenePosition};
      GuestVec4 p{ld32(obj + SR::kSceneObject) + SR::kNodePosition};
      GuestVec4 q{obj + SR::kBaseSnapshot};
      // d = p - c and e = q - c stay on the x87 stack for the distance and the two sides; neither
      // is stored.
      double d[4], e[4];
      for (uint32_t i = 0; i < 4; ++i) {
        d[i] = c.fprec_sub(p.get(i), cp.get(i));
        e[i] = c.fprec_sub(q.get(i), cp.get(i));
      }
      // Squared distance over x, y and z, so no root is needed. The terms are added in the order
      // y, z, x, which matters because each sum is rounded.
      double r2 = c.fprec_add(c.fprec_add(c.fprec_mul(d[1], d[1]), c.fprec_mul(d[2], d[2])), c.fprec_mul(d[0], d[0]));
      if (r2 < ldf32(guest_data::Float_2F0DB0)) {
        // Signed distance along the normal. The fourth component is weighted by k0, not by the
        // turned axis's W.
        auto side = [&](const double* v) {
          double s = c.fprec_add(c.fprec_add(c.fprec_mul(v[1], f.get(1)), c.fprec_mul(v[2], f.get(2))),
                                 c.fprec_mul(v[0], f.get(0)));
          return c.fprec_add(s, c.fprec_mul(v[3], k0));
        };
        double se = side(e);
        double sd = side(d);
        // A ring now on the plane counts with the front: sd = 0 and se = -1 is a crossing, sd = 0
        // and se = 1 is not. A snapshot exactly on the plane never counts.
        bool crossed = sd < k0 ? se > k0 : se < k0;
        if (crossed) st32(obj + SR::kState, SR::kWithdrawing);
      }
    }
    c.icall_this(site(4), guest_addr::AssetManager_FindObjectByKeys, guest_data::AssetManager, SS::kRingKey,
                 SS::kAnySecondKey, obj, 0u);
    obj = c.g_eax;
  }
  c.g_eax = SS::kCharacterDone;
  c.ret(0);
}
