// The character's response to a contact with an object volume: pushed out of solid volumes (with
// a knock-back off spheres and capsules), or the object's answer taken as the reaction code.
#include "title/game/progress_flags/contact_response.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/progress_flags/motion_body.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"

namespace {

float resp_add(GuestContext& c, float a, float b) {
  return static_cast<float>(c.fprec(static_cast<double>(a) + static_cast<double>(b)));
}

double resp_sq(GuestContext& c, float a) { return c.fprec_mul(a, a); }

// v += d over four floats.
void resp_add_vec(GuestContext& c, uint32_t at, const float d[4]) {
  for (uint32_t i = 0; i < 4; ++i) stf32(at + 4 * i, resp_add(c, ldf32(at + 4 * i), d[i]));
}

// n scaled to unit length when its length (from the squared length q) is long enough.
void resp_normalise(GuestContext& c, float n[4], double q) {
  // A q below the bound or a length not above the minimum leaves n unscaled, so callers then use
  // the raw vector. A NaN q passes this line but fails the negated test below.
  if (q < static_cast<double>(ldf32(guest_data::FloatZero))) return;
  double len = c.fprec_sqrt(q);
  if (!(len > static_cast<double>(ldf32(guest_data::NormaliseMinLength_2F03A0)))) return;
  double f = c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) / len);
  for (int i = 0; i < 4; ++i) n[i] = static_cast<float>(c.fprec(static_cast<double>(n[i]) * f));
}

}  // namespace

GUEST_FUNCTION(0x0CAF80, Character_RespondToContact) {
  uint32_t self = c.g_ecx;
  int32_t answer = static_cast<int32_t>(c.arg(0));
  uint32_t hit = c.arg(1);
  float x = ldf32(hit + ContactHit::kContact + Vec4::kX);
  float y = ldf32(hit + ContactHit::kContact + Vec4::kY);
  float z = ldf32(hit + ContactHit::kContact + Vec4::kZ);
  float k0 = ldf32(guest_data::FloatZero);

  // A nonzero query selects the push, which never reads the answer; otherwise only the reaction
  // code and perhaps the knock-back change. The two refusals below return before anything is
  // written.
  if (ld32(hit + ContactHit::kQuery) != 0) {
    c.icall_this(site(1), guest_addr::Character_TestFlags, self, ContactResponse::kNoPushTest);
    if (c.g_eax != 0) {
      c.ret(8);
      return;
    }
    uint32_t character = ld32(guest_data::ActiveCharacter);
    if ((character != 0 && ld32(character + ContactResponse::kKind) == ContactResponse::kUnpushedKind) ||
        (ld32(self + ContactResponse::kFlags) & ContactResponse::kFlagNotPushed) != 0) {
      c.ret(8);
      return;
    }
    // Only a y below k0 counts, so with k0 = 0 the push is never downwards: y = -0.2 lifts by 0.2,
    // y = 0.3 gives no vertical move.
    float yp = !(y >= k0) ? y : 0.0f;
    const float push[4] = {-x, -yp, -z, 0.0f};
    uint32_t scene = ld32(self + ContactResponse::kScene);
    {
      GuestLocal pos(c, Vec4::kSize, 4);
      uint32_t from = scene + MotionScene::kPosition;
      stf32(pos + Vec4::kX, static_cast<float>(c.fprec(static_cast<double>(ldf32(from + Vec4::kX)) - x)));
      stf32(pos + Vec4::kY, static_cast<float>(c.fprec(static_cast<double>(ldf32(from + Vec4::kY)) - yp)));
      stf32(pos + Vec4::kZ, static_cast<float>(c.fprec(static_cast<double>(ldf32(from + Vec4::kZ)) - z)));
      st32(pos + Vec4::kW, ld32(from + Vec4::kW));
      c.icall_this(site(2), guest_addr::SceneObject_SetPosition, scene, pos.addr());
    }
    // A scene object without a motion body has no correction vector to add to.
    uint32_t body = ld32(scene + ContactResponse::kSceneMotion);
    // The correction vector takes the same shift as the position, so the two stay in step.
    if (body != 0) resp_add_vec(c, body + MotionBody432::kCorrection, push);
    uint32_t kind = ld32(hit + ContactHit::kVolumeKind);
    if (kind == ContactHit::kKindBox) {
      // The sum is added to, not replaced, so pushes from several boxes accumulate here.
      resp_add_vec(c, self + ContactResponse::kBoxPushSum, push);
      st32(self + ContactResponse::kFlags, ld32(self + ContactResponse::kFlags) | ContactResponse::kFlagBoxPushed);
    }
    if ((kind == ContactHit::kKindSphere || kind == ContactHit::kKindCapsule) &&
        (ld32(hit + ContactHit::kVolumeMask) & ContactResponse::kVolumeNoKnock) == 0 &&
        yp < ldf32(guest_data::Float_318B8C)) {
      // Only x and z count, so the knock-back has no vertical part. The threshold applies to the
      // squared length, while resp_normalise tests the length itself against another constant.
      double h = c.fprec(resp_sq(c, z) + resp_sq(c, x));
      if (h > static_cast<double>(ldf32(guest_data::NormaliseMinLength))) {
        float n[4] = {x, 0.0f, z, k0};
        resp_normalise(c, n, h);
        double scale = static_cast<double>(ldf32(guest_data::Float_318B88));
        for (uint32_t i = 0; i < 4; ++i) {
          // This overwrites any earlier knock-back. Unlike the recoil at the end, n is not
          // negated, so the sign of the loaded scale decides the direction.
          stf32(self + ContactResponse::kKnockBack + 4 * i, static_cast<float>(c.fprec(scale * static_cast<double>(n[i]))));
        }
      }
    }
    c.ret(8);
    return;
  }

  uint32_t code_at = self + ContactResponse::kReaction;
  int32_t code = lds32(code_at);
  // Codes have a rank: hold stays whatever the answer, weak gives way only to hold, and any other
  // code is replaced by the answer.
  if (code == ContactResponse::kReactionHold) {
  } else if (code == ContactResponse::kReactionWeak) {
    if (answer == ContactResponse::kReactionHold) code = ContactResponse::kReactionHold;
  } else {
    code = answer;
  }
  st32(code_at, static_cast<uint32_t>(code));
  // The stored code is tested, not the answer, so once hold is set each later contact that gets
  // here can renew the knock-back, even with a different answer.
  if (code != ContactResponse::kReactionHold) {
    c.ret(8);
    return;
  }
  double q = c.fprec(c.fprec(resp_sq(c, x) + resp_sq(c, y)) + resp_sq(c, z));
  // At or below this bound the previous knock-back stays in place.
  if (q > static_cast<double>(ldf32(guest_data::FloatThousandth))) {
    float n[4] = {x, y, z, k0};
    resp_normalise(c, n, q);
    double recoil = static_cast<double>(ldf32(guest_data::FloatHalf));
    for (uint32_t i = 0; i < 4; ++i) {
      // The recoil points against the contact vector on all three axes. With a recoil of 0.5, (3,
      // 0, 4) normalises to (0.6, 0, 0.8) and stores about (-0.3, 0, -0.4).
      stf32(self + ContactResponse::kKnockBack + 4 * i, -static_cast<float>(c.fprec(recoil * static_cast<double>(n[i]))));
    }
  }
  c.ret(8);
}
