// Contact handlers with a decision of their own: a hard hit strikes and stops while a slow touch
// turns along the motion; an owner of one family class takes the fallback while other contacts
// bounce.
#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/game/object_family/behaviour_steps.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"

using family_fp::Vec;

namespace {

// This bit of the object's mode byte picks kTurnFlagsAlt over kTurnFlags. With a kind mask of
// 0x2000 the strike flags become 0x2000 | 0x10801 = 0x12801, against 0x12001 when the bit is
// clear.
constexpr uint8_t kTurnModeMask = 0x1;
constexpr uint32_t kTurnFlags = 0x10001;
constexpr uint32_t kTurnFlagsAlt = 0x10801;
constexpr uint32_t kCharacterStruckWord = 1812;
constexpr uint32_t kModelSetWord = 192;
constexpr uint8_t kBounceAsksShape = 0x10;
constexpr uint8_t kBounceTakesRunIn = 0x4;
constexpr uint8_t kShapeIgnoresContacts = 0x8;
// The shape flags are tested one byte up, so on this little-endian layout kShapeIgnoresContacts
// (0x8) stands for bit 11 of the whole word, 0x800.
constexpr uint32_t kShapeFlagsHigh = FamilyContactShape::kFlags + 1;

// Each exit of the three handlers ends here. Only AL carries the answer, and the return pops the
// three 4-byte stack arguments, so a handler must not touch its arguments afterwards.
void contact_answer(GuestContext& c, uint8_t al) {
  c.set_al(al);
  c.ret(12);
}

}  // namespace

// (other, contact, unread f32): AL = 1 when a fast object struck and stopped, 0 when it turned.
GUEST_FUNCTION(0xD6B50, FamilyObject_ContactPushOutStopOrTurn) {
  uint32_t self = c.g_ecx;
  uint32_t other = c.arg(0);
  uint32_t contact = c.arg(1);
  // This exit comes before the first write, so an other object without the contacts flag leaves
  // position and motion as they were.
  if ((ld8(other + FamilyScene::kFlags) & FamilyScene::kFlagContacts) == 0) return contact_answer(c, 0);
  uint32_t so = family_steps::scene_of(self);
  uint32_t pos = so + FamilyScene::kPosition;
  // The push-out is subtracted: position (1, 2, 3) with push-out (0.5, -1, 0) becomes (0.5, 3, 3).
  float x = static_cast<float>(family_fp::sub(c, ldf32(pos + Vec4::kX), ldf32(contact + FamilyContactResult::kPushOut + Vec4::kX)));
  float y = static_cast<float>(family_fp::sub(c, ldf32(pos + Vec4::kY), ldf32(contact + FamilyContactResult::kPushOut + Vec4::kY)));
  float z = static_cast<float>(family_fp::sub(c, ldf32(pos + Vec4::kZ), ldf32(contact + FamilyContactResult::kPushOut + Vec4::kZ)));
  stf32(pos + Vec4::kY, y);
  stf32(pos + Vec4::kX, x);
  stf32(pos + Vec4::kZ, z);
  // W is written back unchanged; the push-out's own W is not applied.
  st32(pos + Vec4::kW, ld32(pos + Vec4::kW));
  // The position has just moved, so the matrix flag is dropped to keep an older matrix from
  // passing as current.
  st8(so + FamilyScene::kMatrixValid, 0);
  uint32_t record = family_steps::record_of(self);
  // The Y lane of w comes from the record's vertical speed, which is kept apart from the velocity.
  // That is why the stores below always split Y off again.
  Vec w = family_fp::round4(family_fp::motion_of(c, record));
  c.icall(site(1), guest_addr::GetActiveCharacterKindMask);
  uint32_t flags = c.g_eax | ((ld8(self + FamilyObject::kMode) & kTurnModeMask) != 0 ? kTurnFlagsAlt : kTurnFlags);
  // Squared length is compared, so no root is needed, and the limit itself counts as slow: with a
  // limit of 4, a speed of 2 still turns.
  if (family_fp::sq3(c, w[0], w[2], w[1]) > ldf32(guest_data::Float_318258)) {
    c.icall_this(site(2), guest_addr::SceneObject_GetLink324, other);
    uint32_t owner = c.g_eax;
    // The owner may refuse the strike. That skips only the delivery; the object is stopped below
    // in either case.
    c.vcall(site(3), owner, FamilyObject::kSlotAcceptsStrike, flags);
    if (c.al() != 0) {
      uint32_t taken;
      {
        GuestLocal result(c, FamilyContactResult::kSize, 4);
        st32(result + FamilyContactResult::kCode, 0);
        guest_fill32(result + FamilyContactResult::kPushOut, 0, 4);
        // This takes the velocity as stored in the record, not w, and must run before the record
        // is zeroed below.
        guest_copy(result + FamilyContactResult::kMotion, record + FamilyMotionRecord::kVelocity, Vec4::kSize);
        guest_copy(result + FamilyContactResult::kPosition, pos, Vec4::kSize);
        // The owner sees the flags it was asked about plus the delivered bit, for example 0x12801
        // becoming 0x92801.
        st32(result + FamilyContactResult::kFlags, flags | FamilyContactResult::kFlagDelivered);
        c.vcall(site(4), owner, FamilyObject::kSlotTakeStrike, result.addr());
        taken = c.g_eax;
      }
      uint32_t model = ld32(owner + FamilyObject::kModelSet);
      uint32_t character = ld32(guest_data::ActiveCharacter);
      // The whole of EAX counts as the strike's result here, not just AL, and either pointer may
      // be null, in which case the character's word keeps its old value.
      if (taken != 0 && model != 0 && character != 0) st32(character + kCharacterStruckWord, ld32(model + kModelSetWord));
    }
    uint32_t k0 = ld32(guest_data::FloatZero);
    st32(record + FamilyMotionRecord::kVelocity + Vec4::kX, k0);
    st32(record + FamilyMotionRecord::kVelocity + Vec4::kY, 0);
    st32(record + FamilyMotionRecord::kVelocity + Vec4::kZ, k0);
    st32(record + FamilyMotionRecord::kVelocity + Vec4::kW, k0);
    st32(record + FamilyMotionRecord::kVelocity + Vec4::kY, 0);
    stf32(record + FamilyMotionRecord::kVerticalSpeed, static_cast<float>(family_fp::mul(c, 0.0, ldf32(guest_data::Float_2F0790))));
    return contact_answer(c, 1);
  }
  // From here on the contact is a slow one. The object is faced along the full motion, Y included,
  // before the record is rewritten.
  family_steps::face(c, site(5), self, w, family_steps::SumOrder::kXZY);
  family_fp::store(record + FamilyMotionRecord::kVelocity, w);
  st32(record + FamilyMotionRecord::kVelocity + Vec4::kY, 0);
  // Vertical motion goes back to the record in its own unit: with a factor of 0.5, a Y of 2 is
  // stored as 1.
  stf32(record + FamilyMotionRecord::kVerticalSpeed, static_cast<float>(family_fp::mul(c, w[1], ldf32(guest_data::Float_2F0790))));
  contact_answer(c, 0);
}

// (other, contact, unread f32): pushed out of the contact; a fast run into the surface is
// reflected about the contact normal and damped by how head-on it was. AL = 1 when taken.
GUEST_FUNCTION(0xDAB90, FamilyObject_ContactBounce) {
  uint32_t self = c.g_ecx;
  uint32_t contact = c.arg(1);
  uint8_t mode = ld8(self + FamilyObject::kMode);
  if ((mode & kBounceAsksShape) != 0) {
    bool ignore;
    {
      GuestLocal shape(c, FamilyContactShape::kSize, 16);
      c.vcall(site(1), self, FamilyObject::kSlotShape, shape.addr());
      // The shape's flags are read only when the slot answered nonzero, because otherwise nothing
      // says that the block was filled in.
      ignore = c.al() != 0 && (ld8(shape + kShapeFlagsHigh) & kShapeIgnoresContacts) != 0;
    }
    if (ignore) return contact_answer(c, 0);
  }
  uint32_t so = family_steps::scene_of(self);
  uint32_t pos = so + FamilyScene::kPosition;
  Vec n;
  // Negated, the push-out points the way the object is moved, so it serves both as displacement
  // and as surface normal: (-1, 0, 0) gives (1, 0, 0).
  for (int i = 0; i < 4; ++i) n[i] = -static_cast<double>(ldf32(contact + FamilyContactResult::kPushOut + 4 * static_cast<uint32_t>(i)));
  for (uint32_t i = 0; i < 3; ++i)
    stf32(pos + 4 * i, static_cast<float>(family_fp::add(c, ldf32(pos + 4 * i), n[static_cast<int>(i)])));
  st32(pos + Vec4::kW, ld32(pos + Vec4::kW));
  st8(so + FamilyScene::kMatrixValid, 0);
  uint32_t record = family_steps::record_of(self);
  Vec v = family_fp::round4(family_fp::motion_of(c, record));
  // The contact's W must not leak into the normal, either in normalise or in the reflection call.
  n[3] = 0.0;
  Vec nn = family_fp::normalise(c, n);
  Vec vn = family_fp::normalise(c, v);
  // This is the cosine between normal and motion: -1 for a head-on run, 0 for a graze, positive
  // when the object is already leaving.
  double e = family_fp::add(c, family_fp::add(c, family_fp::mul(c, nn[2], vn[2]), family_fp::mul(c, nn[1], vn[1])),
                            family_fp::mul(c, nn[0], vn[0]));
  uint8_t answer = 0;
  if (e <= family_fp::k0()) {
    // In this mode the contact is taken after the push-out alone, and the motion record keeps its
    // values.
    if ((mode & kBounceTakesRunIn) != 0) return contact_answer(c, 1);
    if (family_fp::sq3(c, v[2], v[0], v[1]) > ldf32(guest_data::Float_318258)) {
      GuestLocal res(c, Vec4::kSize, 4);
      GuestLocal normal(c, Vec4::kSize, 4);
      GuestLocal vec(c, Vec4::kSize, 4);
      family_fp::store(normal.addr(), n);
      family_fp::store(vec.addr(), v);
      c.icall_cdecl(site(2), guest_addr::Vector_ReflectAboutNormal, res.addr(), normal.addr(), vec.addr());
      // The damping factor falls as the hit gets more direct: with constants 1 and 0.75, e = -1
      // gives 0.25, e = -0.5 gives 0.625 and a graze near 0 keeps almost all speed.
      double g = family_fp::add(c, family_fp::k2(), family_fp::mul(c, ldf32(guest_data::FloatThreeQuarters), e));
      v = family_fp::round4(family_fp::scale4(c, family_fp::load(res.addr()), g));
      answer = 1;
    }
  }
  // Slow and departing contacts arrive here too, with v still the motion read above, so the store
  // changes little for them and the answer stays 0.
  stf32(record + FamilyMotionRecord::kVelocity + Vec4::kZ, static_cast<float>(v[2]));
  stf32(record + FamilyMotionRecord::kVelocity + Vec4::kX, static_cast<float>(v[0]));
  stf32(record + FamilyMotionRecord::kVelocity + Vec4::kY, static_cast<float>(v[1]));
  stf32(record + FamilyMotionRecord::kVelocity + Vec4::kW, static_cast<float>(v[3]));
  stf32(record + FamilyMotionRecord::kVerticalSpeed, static_cast<float>(family_fp::mul(c, v[1], ldf32(guest_data::Float_2F0790))));
  st32(record + FamilyMotionRecord::kVelocity + Vec4::kY, 0);
  contact_answer(c, answer);
}

// (other, contact, f32): an owner of the class with descriptor 09 (or one derived from it) takes
// the fallback; any other contact bounces.
GUEST_FUNCTION(0xDBC10, FamilyObject_ContactFallbackOrBounce) {
  uint32_t self = c.g_ecx;
  uint32_t other = c.arg(0);
  c.icall_this(site(1), guest_addr::SceneObject_GetLink324, other);
  c.vcall(site(2), c.g_eax, FamilyObject::kSlotDescriptor);
  uint32_t d = c.g_eax;
  bool match = false;
  // The walk starts at the owner's own descriptor and climbs the parent links until a match or a
  // zero link. The first descriptor is read before any zero test, so slot 0 must return a real
  // one.
  for (;;) {
    if (d == guest_data::FamilyClassDescriptor09) {
      match = true;
      break;
    }
    d = ld32(d + FamilyClassDescriptor::kParent);
    if (d == 0) break;
  }
  if (!match) {
    // The bounce pops the arguments pushed for this call and leaves its answer in AL; this
    // handler's own three are still to be popped.
    c.call_this(site(3), FamilyObject_ContactBounce, self, other, c.arg(1), c.arg(2));
    return contact_answer(c, c.al());
  }
  // The fallback's result is ignored: the contact counts as taken, and this handler itself moves
  // nothing.
  c.vcall(site(4), self, FamilyObject::kSlotFallback, 0u);
  contact_answer(c, 1);
}
