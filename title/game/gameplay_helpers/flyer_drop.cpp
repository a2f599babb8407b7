// The path flyer's drop attack: when its interval has run out and a target qualifies, every
// attachment is told where to drop a projectile from and where to aim.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/gameplay_helpers/flyer_group.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_world_entities_8.h"
#include "title/symbols/platform.h"

namespace {

namespace PF = PathFlyer;
namespace FD = FlyerDrop;

double drop_k(uint32_t addr) { return ldf32(addr); }

// The angle is pushed, replaced by its sine or cosine and popped, so the x87 stack ends at the
// depth it had before.
double drop_trig(GuestContext& c, double angle, bool sine) {
  c.fpush(angle);
  if (sine) {
    x87_op_fsin(c);
  } else {
    x87_op_fcos(c);
  }
  return c.fpop();
}

}  // namespace

// Takes the flyer in ecx and passes a chain of gates: the timer, a qualifying target, then a new
// record. Failing one ends the call with no notification and without restarting the interval. Past
// them, the drop point S and the aim point T go into the record, which is sent to the attachments
// and then destroyed.
GUEST_FUNCTION(0x15C1D0, PathFlyer_DropAttack) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + PF::kSceneObject);
  GuestLocal frame(c, 16 * 4 + 64, 4);  // S, T, o, spare, then M
  uint32_t s = frame.addr();
  uint32_t t = s + 16;
  uint32_t o = s + 32;
  uint32_t m = s + 64;
  guest_copy(s, scene + SceneNode::kPosition, 16);
  // T starts at the flyer's own position because the list branch replaces only its y, which leaves
  // the aim at the flyer's x and z.
  guest_copy(t, scene + SceneNode::kPosition, 16);
  uint32_t character_scene = ld32(guest_data::ActiveCharacterSceneObject);
  // Every exit goes through here, so that the frame is released before c.ret.
  auto done = [&] {
    frame.release();
    c.ret(0);
  };
  c.icall_this(site(1), guest_addr::CountdownTimer_Update, self + FD::kTimer);
  if (c.al() == 0) {
    done();
    return;
  }
  double px = drop_k(s + Vec4::kX), pz = drop_k(s + Vec4::kZ);
  uint32_t list = ld32(self + PF::kDropTargets);
  if (list == 0) {
    double d2;
    if (character_scene != 0) {
      double dx = c.fprec(px - drop_k(character_scene + SceneNode::kPosition + Vec4::kX));
      double dz = c.fprec(pz - drop_k(character_scene + SceneNode::kPosition + Vec4::kZ));
      d2 = c.fprec(c.fprec(dx * dx) + c.fprec(dz * dz));
    } else {
      // With no character the sentinel has to fail the distance test below, since the copy after
      // it reads from character_scene. kDropDistanceSq must therefore not exceed the sentinel.
      d2 = drop_k(guest_data::LargeDistanceSentinel);
    }
    // The limit is already squared, so no root is needed. A distance equal to the limit does not
    // qualify, nor does a NaN.
    if (!(d2 < drop_k(self + PF::kDropDistanceSq))) {
      done();
      return;
    }
    guest_copy(t, character_scene + SceneNode::kPosition, 16);
  } else {
    uint32_t asset = ld32(ld32(list + FD::kRefItem) + FD::kItemAsset);
    int32_t n = lds32(asset + FD::kListCount);
    uint32_t entries = guest_self_relative(asset + FD::kListEntries);
    bool found = false;
    for (int32_t i = 0; i < n && entries != 0; ++i) {
      uint32_t e = entries + static_cast<uint32_t>(i) * FD::kEntrySize;
      // The stored value is halved before use, so it acts as a diameter: 10 gives r = 5 and r2 =
      // 25, and a flyer 3 off in x and 4 off in z is just inside.
      double r = c.fprec(drop_k(e + FD::kEntryRadius) * drop_k(guest_data::FloatHalf));
      double r2 = c.fprec(r * r);
      double dx = c.fprec(px - drop_k(e + Vec4::kX));
      double dz = c.fprec(pz - drop_k(e + Vec4::kZ));
      if (!(c.fprec(c.fprec(dx * dx) + c.fprec(dz * dz)) <= r2)) continue;
      // With this flag the character must be inside the same entry as the flyer; height plays no
      // part in either test.
      if ((ld32(self + PF::kBehaviour) & FD::kNeedCharacter) != 0) {
        // Without a controlled character the character test fails (its position would be
        // read from low memory).
        if (character_scene == 0) continue;
        double cx = c.fprec(drop_k(character_scene + SceneNode::kPosition + Vec4::kX) - drop_k(e + Vec4::kX));
        double cz = c.fprec(drop_k(character_scene + SceneNode::kPosition + Vec4::kZ) - drop_k(e + Vec4::kZ));
        if (c.fprec(c.fprec(cx * cx) + c.fprec(cz * cz)) > r2) continue;
      }
      // The first matching entry wins, so list order matters where entries overlap.
      st32(t + Vec4::kY, ld32(e + Vec4::kY));
      found = true;
      break;
    }
    if (!found) {
      done();
      return;
    }
  }
  // Created only once a target is settled, so the exits above have no record to free.
  c.icall_std(site(2), guest_addr::SmallRecord28_Create, FD::kRecordGrowth);
  uint32_t rec = c.g_eax;
  if (rec == 0) {
    done();
    return;
  }
  if ((ld32(self + PF::kBehaviour) & FD::kUseOffset) != 0) {
    double x = drop_k(scene + SceneNode::kRotation + Vec4::kX);
    double y = drop_k(scene + SceneNode::kRotation + Vec4::kY);
    double z = drop_k(scene + SceneNode::kRotation + Vec4::kZ);
    double cx = drop_trig(c, x, false), sx = drop_trig(c, x, true);
    double cy = drop_trig(c, y, false), sy = drop_trig(c, y, true);
    double cz = drop_trig(c, z, false), sz = drop_trig(c, z, true);
    auto mul = [&](double a, double b) { return c.fprec_mul(a, b); };
    // Each row is the image of one axis turned about z, then y, then x. With z alone at 90
    // degrees, row 0 is (0, 1, 0) and row 1 is (-1, 0, 0). The last row carries no translation, as
    // S already holds the position.
    const float rows[16] = {
        static_cast<float>(mul(cy, cz)),
        static_cast<float>(c.fprec(mul(mul(sx, sy), cz) + mul(cx, sz))),
        static_cast<float>(c.fprec(mul(sx, sz) - mul(mul(cx, sy), cz))),
        0.0f,
        static_cast<float>(-mul(cy, sz)),
        static_cast<float>(c.fprec(mul(cx, cz) - mul(mul(sx, sy), sz))),
        static_cast<float>(c.fprec(mul(mul(cx, sy), sz) + mul(sx, cz))),
        0.0f,
        static_cast<float>(sy),
        static_cast<float>(-mul(sx, cy)),
        static_cast<float>(mul(cx, cy)),
        0.0f,
        0.0f, 0.0f, 0.0f, 1.0f};
    for (uint32_t i = 0; i < 16; ++i) stf32(m + 4 * i, rows[i]);
    c.icall_std(site(3), guest_addr::Xgx_VectorTransform, o, self + FD::kDropOffset, m);
    // Adds the turned offset to S alone, w included; T keeps its place.
    for (uint32_t i = 0; i < 4; ++i)
      stf32(s + 4 * i, static_cast<float>(c.fprec(drop_k(s + 4 * i) + drop_k(o + 4 * i))));
  }
  // S goes in before T, and the frame holding both stays alive until the listeners have run.
  c.icall_this(site(4), guest_addr::PairArray_AppendB, rec, s, 0u);
  c.icall_this(site(5), guest_addr::PairArray_AppendB, rec, t, 0u);
  c.icall_this(site(6), guest_addr::ListenerRegistry_NotifyAllAttachments, guest_data::ListenerRegistry, self, rec,
               FD::kNotifyMessage);
  // The record is gone once the notification returns, so a listener must not keep its address. The
  // destructor runs first, while the memory is still held.
  c.icall_this(site(7), guest_addr::SmallRecord28_dtor, rec);
  c.icall_cdecl(site(8), guest_addr::MemFree, rec);
  // Restarted only after a drop has been sent. The interval is read after the notification, so a
  // change made to it by a listener counts at once.
  st32(self + FD::kTimer, ld32(self + FD::kInterval));
  st32(self + FD::kTimerClock, ld32(guest_data::GameClock));
  done();
}
