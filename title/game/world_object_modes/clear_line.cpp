// A wanted point pulled back to the clear part of the straight line from a start position (or
// from the active character), keeping a margin before the obstacle.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_base/character_object.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

constexpr uint32_t kClearKindTall = 2;
constexpr uint32_t kClearKindFour = 4;
constexpr uint32_t kClearNoFlags = 0;

float cl_f32(double v) { return static_cast<float>(v); }

// The shared algorithm: out gets the farthest free point of start -> point (past it by the
// margin), pulled back by the margin; AL = 1 when the line is blocked.
void clamp_to_clear_line(GuestContext& c, uint32_t ret, const float point[4], const float start[4],
                         uint32_t out, float margin) {
  double k0 = ldf32(guest_data::FloatZero);
  // D = point - start stays on the x87 stack; n (needed after the cast) and the end E are stored.
  double d[4];
  for (int i = 0; i < 4; ++i) d[i] = c.fprec_sub(point[i], start[i]);
  double l2 = c.fprec_mul(d[0], d[0]);
  l2 = c.fprec_add(l2, c.fprec_mul(d[1], d[1]));
  l2 = c.fprec_add(l2, c.fprec_mul(d[2], d[2]));
  float n[4] = {cl_f32(d[0]), cl_f32(d[1]), cl_f32(d[2]), static_cast<float>(k0)};
  if (!(l2 < k0)) {
    double len = c.fprec_sqrt(l2);
    if (len > static_cast<double>(ldf32(guest_data::NormaliseMinLength_2F03A0))) {
      double q = c.fprec_div(ldf32(guest_data::FloatOne), len);
      for (int i = 0; i < 3; ++i) n[i] = cl_f32(c.fprec_mul(d[i], q));
      n[3] = cl_f32(c.fprec(k0 * q));
    }
  }
  float e[4];
  for (int i = 0; i < 4; ++i) e[i] = cl_f32(c.fprec_add(d[i], c.fprec(static_cast<double>(margin) * n[i])));
  c.icall_cdecl(ret, guest_addr::Segment_CastFraction, start[0], start[1], start[2], start[3], e[0],
                e[1], e[2], e[3], kClearNoFlags);
  double t = c.fpop();
  GuestVec4 o{out};
  for (uint32_t i = 0; i < 4; ++i) {
    double reached = c.fprec(static_cast<double>(start[i]) + c.fprec_mul(t, e[i]));
    o.set(i, cl_f32(c.fprec(reached - c.fprec(static_cast<double>(margin) * n[i]))));
  }
  bool clear = t > static_cast<double>(ldf32(guest_data::Float_315094));
  c.set_al(clear ? 0 : 1);
}

}  // namespace

// cdecl -> ST0: the height above the active character that its lines start from, by its kind.
GUEST_FUNCTION(0x09BB50, ActiveCharacterKindValue) {
  uint32_t kind = ld32(ld32(guest_data::ActiveCharacter) + CharacterObject::kKind);
  uint32_t source = guest_data::FloatHalf;
  if (kind == kClearKindTall) {
    source = guest_data::FloatThree;
  } else if (kind == kClearKindFour) {
    source = guest_data::FloatOneAndHalf;
  }
  c.fpush(ldf32(source));
  c.ret(0);
}

// cdecl (Vec4 point, out, margin, height) -> AL: from the active character raised by height.
GUEST_FUNCTION(0x09D890, ClampToClearLineFromActiveCharacter) {
  float point[4] = {c.arg_f32(0), c.arg_f32(1), c.arg_f32(2), c.arg_f32(3)};
  uint32_t out = c.arg(4);
  float margin = c.arg_f32(5);
  float height = c.arg_f32(6);
  GuestVec4 q{ld32(guest_data::ActiveCharacterSceneObject) + CharacterScene::kPosition};
  float start[4] = {q.get(0), cl_f32(c.fprec(static_cast<double>(q.get(1)) + height)), q.get(2),
                    q.get(3)};
  clamp_to_clear_line(c, site(1), point, start, out, margin);
  c.ret(0);
}

// cdecl (Vec4 point, Vec4 start, out, margin) -> AL.
GUEST_FUNCTION(0x09DB90, ClampToClearLine) {
  float point[4] = {c.arg_f32(0), c.arg_f32(1), c.arg_f32(2), c.arg_f32(3)};
  float start[4] = {c.arg_f32(4), c.arg_f32(5), c.arg_f32(6), c.arg_f32(7)};
  clamp_to_clear_line(c, site(1), point, start, c.arg(8), c.arg_f32(9));
  c.ret(0);
}
