// Contact bodies: small spheres tested against the active character's shape on one update in
// four, reporting contact by a character slot or a contact message, the body's accessors, and a
// body kept above the surface height that another object publishes.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/class_factories/class_layouts.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_interface.h"

namespace {

// ContactBody: a small body with a position, a vector every contact clears and a frame phase.
namespace ContactBodyRecord {
inline constexpr uint32_t kPosition = 16;  // Vec4
inline constexpr uint32_t kVector = 32;    // Vec4
inline constexpr uint32_t kPhase = 148;
}  // namespace ContactBodyRecord

// The shape records of the test and the contact message built over the contact record.
namespace ContactShapes {
inline constexpr uint32_t kBodyShape = 0;       // 48 bytes
inline constexpr uint32_t kCharacterShape = 48; // filled by the character's linked object
inline constexpr uint32_t kContact = 112;       // contact record, then the message
inline constexpr uint32_t kZero = 192;          // a zero vector
inline constexpr uint32_t kSize = 208;

inline constexpr uint32_t kRadius = 32;         // f32
inline constexpr uint32_t kKind = 47;           // u8
inline constexpr uint8_t kSphere = 1;
inline constexpr float kBodyRadius = 0.5f;
inline constexpr uint32_t kContactMode = 60;
inline constexpr uint32_t kContactModeValue = 2;
inline constexpr uint32_t kShapeCode = 44;      // u16 of the character shape

inline constexpr uint32_t kMessageCode = 0;
inline constexpr uint32_t kMessageWords = 8;    // eight words 0 from +8
inline constexpr uint32_t kMessageZeros = 8;
inline constexpr uint32_t kMessagePosition = 40;
inline constexpr uint32_t kMessageKind = 64;
inline constexpr uint32_t kMessageKindValue = 0x80001;
}  // namespace ContactShapes

namespace ContactCharacter {
inline constexpr uint32_t kScene = 4;
inline constexpr uint32_t kState = 2028;
inline constexpr uint32_t kHeldState = 75;
inline constexpr uint32_t kFlag16 = 16;
inline constexpr uint32_t kBusyMask = 0x103;
inline constexpr uint32_t kSlotTouch = 137;
inline constexpr uint32_t kSlotMessage = 121;
inline constexpr uint32_t kMessageType = 32;
}  // namespace ContactCharacter

namespace ContactSurface {
inline constexpr uint32_t kOwnerOffset = 124;   // Vec4 of the owner
inline constexpr uint32_t kPackage = 0x010000DBu;
inline constexpr uint32_t kSpawn = 0x040001FEu;
}  // namespace ContactSurface

bool on_phase(uint32_t body) {
  return ((ld32(guest_data::SteppedFrameCount) ^ ld32(body + ContactBodyRecord::kPhase)) & 3) == 0;
}

}  // namespace

GUEST_FUNCTION(0xAFEC0, ContactBody_GetPosition) {
  uint32_t out = c.arg(0);
  GuestVec4{out}.copy_from(GuestVec4{c.g_ecx + ContactBodyRecord::kPosition});
  c.g_eax = out;
  c.ret(4);
}

GUEST_FUNCTION(0xAFEE0, ContactBody_SetVector32) {
  GuestVec4{c.g_ecx + ContactBodyRecord::kVector}.copy_from(GuestVec4{c.arg(0)});
  c.ret(4);
}

GUEST_FUNCTION(0xB0280, ContactBody_SetPosition) {
  GuestVec4{c.g_ecx + ContactBodyRecord::kPosition}.copy_from(GuestVec4{c.arg(0)});
  c.ret(4);
}

namespace {

// The shared test: the body on its phase, a sphere of 0.5 at its position against the character's
// shape. True on contact; `frame` holds the records. Four call sites from `first`.
bool touches_character(GuestContext& c, GuestSite site, uint32_t first, uint32_t body, uint32_t frame) {
  namespace S = ContactShapes;
  if (body == 0 || !on_phase(body)) return false;
  uint32_t shape = frame + S::kBodyShape;
  c.call_this(site(first), ContactBody_GetPosition, body, shape);
  stf32(shape + S::kRadius, S::kBodyRadius);
  st8(shape + S::kKind, S::kSphere);
  st32(frame + S::kContact + S::kContactMode, S::kContactModeValue);
  uint32_t char_scene = ld32(ld32(guest_data::ActiveCharacter) + ContactCharacter::kScene);
  c.icall_cdecl(site(first + 1), guest_addr::InvokeLinked324Slot75, frame + S::kCharacterShape, char_scene);
  if (c.al() == 0) return false;
  c.icall_cdecl(site(first + 2), guest_addr::ShapePair_Test, shape, frame + S::kCharacterShape, char_scene,
                frame + S::kContact);
  return c.al() != 0;
}

bool character_flags(GuestContext& c, uint32_t ret, uint32_t character, uint32_t mask) {
  c.icall_this(ret, guest_addr::Character_TestFlags, character, mask);
  return c.g_eax != 0;
}

}  // namespace

GUEST_FUNCTION(0xAFD90, ContactBody_TouchCharacterSlot137) {
  uint32_t body = c.arg(0);
  {
    GuestLocal frame(c, ContactShapes::kSize);
    if (touches_character(c, site, 1, body, frame.addr())) {
      uint32_t ch = ld32(guest_data::ActiveCharacter);
      if (ld32(ch + ContactCharacter::kState) != ContactCharacter::kHeldState &&
          !character_flags(c, site(5), ch, ContactCharacter::kFlag16) &&
          !character_flags(c, site(6), ch, ContactCharacter::kBusyMask)) {
        c.vcall(site(7), ch, ContactCharacter::kSlotTouch, 0u);
      }
      uint32_t zero = frame + ContactShapes::kZero;
      guest_fill32(zero, 0, 4);
      c.call_this(site(8), ContactBody_SetVector32, body, zero);
    }
  }
  c.ret(4);
}

GUEST_FUNCTION(0xAFF30, ContactBody_TouchCharacterMessage) {
  namespace S = ContactShapes;
  uint32_t body = c.arg(0);
  {
    GuestLocal frame(c, S::kSize);
    uint32_t f = frame.addr();
    if (touches_character(c, site, 1, body, f)) {
      uint32_t ch = ld32(guest_data::ActiveCharacter);
      if (!character_flags(c, site(5), ch, ContactCharacter::kBusyMask)) {
        uint32_t msg = f + S::kContact;
        st32(msg + S::kMessageCode, ld16(f + S::kCharacterShape + S::kShapeCode));
        guest_fill32(msg + S::kMessageWords, 0, S::kMessageZeros);
        GuestVec4{msg + S::kMessagePosition}.copy_from(GuestVec4{body + ContactBodyRecord::kPosition});
        st32(msg + S::kMessageKind, S::kMessageKindValue);
        c.vcall(site(6), ch, ContactCharacter::kSlotMessage, ContactCharacter::kMessageType, 0u, 1u, msg,
                guest_data::TouchContactConstant, 0u);
      }
      guest_fill32(body + ContactBodyRecord::kVector, 0, 4);
    }
  }
  c.ret(4);
}

GUEST_FUNCTION(0xB00D0, ContactBody_SurfaceUpdate) {
  uint32_t owner = c.g_ecx;
  uint32_t body = c.arg(0);
  c.call_std(site(1), ContactBody_TouchCharacterMessage, body);
  uint32_t off = owner + ContactSurface::kOwnerOffset;
  uint32_t pos = body + ContactBodyRecord::kPosition;
  float q[4];
  for (uint32_t i = 0; i < 4; ++i) {
    q[i] = static_cast<float>(c.fprec(static_cast<double>(ldf32(pos + 4 * i)) + ldf32(off + 4 * i)));
  }
  double surface = ldf32(guest_data::SurfaceHeight);
  c.fcom(q[1], surface);
  if (c.g_fpu_cmp == -1) {
    float y = static_cast<float>(c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) + surface));
    {
      GuestLocal v(c, Vec4::kSize);
      const float lifted[4] = {q[0], y, q[2], q[3]};
      for (uint32_t i = 0; i < 4; ++i) {
        stf32(v + 4 * i, static_cast<float>(c.fprec(static_cast<double>(lifted[i]) - ldf32(off + 4 * i))));
      }
      c.call_this(site(2), ContactBody_SetPosition, body, v.addr());
    }
    guest_fill32(body + ContactBodyRecord::kVector, 0, 4);
    if (on_phase(body)) {
      c.icall_cdecl(site(3), guest_addr::CreateTypedObject, ContactSurface::kPackage, ContactSurface::kSpawn, q[0], y, q[2],
                    q[3], 0u, 0u, 0u, 0u, 0u, 1.0f);
    }
  }
  c.ret(4);
}
