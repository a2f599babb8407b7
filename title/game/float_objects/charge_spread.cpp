// The spread shots of the charge slot gated by the last progress counter: three launched objects
// in a fan, aimed along the character's facing or along the camera's view.
#include <cstring>

#include "title/game/float_objects/float_objects_shared.h"

namespace {

constexpr uint32_t kSpreadKey41 = 0x410000D0;
constexpr uint32_t kSpreadKey42 = 0x41000001;
constexpr uint32_t kSpreadSound = 0x1AF000E0;
constexpr uint32_t kSideAngle = 0xBEA0D97Cu;   // -pi/10
// Applied to a direction already turned by kSideAngle: -18 + 36 degrees gives +18, the mirror
// image of the second shot.
constexpr uint32_t kMirrorAngle = 0x3F20D97Cu;  // pi/5
// The spins are kept as float bits so that st32 can write them unchanged.
constexpr uint32_t kCentreSpinA = 0x3E4CCCCDu;  // 0.2
constexpr uint32_t kSpin = 0x3ECCCCCDu;         // 0.4

float spread_bits(uint32_t b) {
  float f;
  std::memcpy(&f, &b, 4);
  return f;
}

// Takes the call site as a parameter, so each of the three creations passes its own. Returns 0
// when no object was made, which callers must test before using it.
uint32_t spread_create(GuestContext& c, uint32_t ret, uint32_t start) {
  c.icall_this(ret, guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, kSpreadKey41, kSpreadKey42, start,
               0u, 0u);
  return c.g_eax;
}

}  // namespace

// (start, direction): AL = 1 when all three objects flew; the direction ends as the third shot's.
GUEST_FUNCTION(0x0E2570, ChargeSlot_FireSpread) {
  uint32_t self = c.g_ecx;
  uint32_t start = c.arg(0);
  uint32_t dir = c.arg(1);
  // Stays 0 until the third object has been set up, so a volley cut short answers 0 even though
  // its earlier shots remain in flight.
  uint8_t answer = 0;
  {
    // The inner block ends the life of these guest locals before c.ret(8) pops the arguments.
    GuestLocal rot(c, Vec4::kSize);
    GuestLocal turned(c, Vec4::kSize);
    // Needs an active character: its scene object supplies the shots' rotation and the place of
    // the sound.
    uint32_t scene = ld32(ld32(guest_data::ActiveCharacter) + RegisteredObject::kSceneObject);
    guest_copy(rot.addr(), scene + SceneObjectApi::kRotation, Vec4::kSize);
    uint32_t p1 = spread_create(c, site(1), start);
    if (p1 != 0) {
      // The centre shot takes the caller's direction at full length; only the later shots are
      // slowed.
      c.icall_this(site(2), guest_addr::Character_SetMotionFromVector, p1, dir);
      c.icall_this(site(3), guest_addr::ObjectModel_SetVector216, p1, rot.addr());
      st32(p1 + LaunchedShot::kSpinA, kCentreSpinA);
      st32(p1 + LaunchedShot::kSpinB, kSpin);
      c.icall_cdecl(site(4), guest_addr::Sound_StartAtObject, kSpreadSound,
                    ld32(ld32(guest_data::ActiveCharacter) + RegisteredObject::kSceneObject));
      // One unit is spent per volley, once the first object exists. If the second or third
      // creation fails it is still spent; if the first fails, nothing is. A count of 3 becomes 2,
      // and 0 or -3 ends as 0.
      float_objects_spend(guest_data::GameProgressRecord + GameProgressRecord::kGroupE);
      uint32_t p2 = spread_create(c, site(5), start);
      if (p2 != 0) {
        float_objects_rotate_y(c, site(6), turned.addr(), dir, spread_bits(kSideAngle));
        double half = static_cast<double>(ldf32(guest_data::FloatHalf));
        // Writes the turned vector back to the caller's direction at half length, so a length of 4
        // becomes 2. The third shot starts from this result.
        for (uint32_t i = 0; i < 4; ++i)
          stf32(dir + 4 * i, static_cast<float>(c.fprec(static_cast<double>(ldf32(turned.addr() + 4 * i)) * half)));
        c.icall_this(site(7), guest_addr::Character_SetMotionFromVector, p2, dir);
        double roll = float_objects_random(c, site(8));
        // Only Z is replaced, by a random fraction of a full turn; the other components keep the
        // character's rotation.
        stf32(rot.addr() + Vec4::kZ,
              static_cast<float>(
                  c.fprec_mul(roll, static_cast<double>(ldf32(guest_data::FloatTwoPi)))));
        c.icall_this(site(9), guest_addr::ObjectModel_SetVector216, p2, rot.addr());
        st32(p2 + LaunchedShot::kSpinA, kSpin);
        st32(p2 + LaunchedShot::kSpinB, kSpin);
        uint32_t p3 = spread_create(c, site(10), start);
        if (p3 != 0) {
          // The direction was halved for the second shot, so it is only turned here. Halving again
          // would make the two side shots unequal.
          float_objects_rotate_y(c, site(11), turned.addr(), dir, spread_bits(kMirrorAngle));
          guest_copy(dir, turned.addr(), Vec4::kSize);
          c.icall_this(site(12), guest_addr::Character_SetMotionFromVector, p3, dir);
          float_objects_random(c, site(13));  // drawn and dropped
          // The rotation still holds the second shot's roll, so both side shots share it.
          c.icall_this(site(14), guest_addr::ObjectModel_SetVector216, p3, rot.addr());
          st32(p3 + LaunchedShot::kSpinA, kSpin);
          st32(p3 + LaunchedShot::kSpinB, kSpin);
          // Set only for a full volley. While it is above 0, ChargeSlot_UpdateCharge accepts no
          // press.
          st32(self + ChargeSlot::kLockout, ChargeSlot::kSpreadLockout);
          answer = 1;
        }
      }
    }
  }
  c.set_al(answer);
  c.ret(8);
}

// (mode, unused): works out the start point and direction of a spread and fires it. Mode 0 aims
// along the character's facing from its attachment point, mode 1 along the camera's view. The
// guest reads the camera owner and its current camera without a test; without them mode 1 fires
// nothing and answers 0.
GUEST_FUNCTION(0x0E5670, ChargeSlot_FireAimedSpread) {
  uint32_t self = c.g_ecx;
  uint32_t mode = c.arg(0);
  uint32_t fired = 0;
  // Tells a spread that was fired, whatever its answer, from one never attempted.
  bool answered = false;
  {
    GuestLocal rec(c, AttachPointQuery::kTransformSize);
    GuestLocal facing(c, Vec4::kSize);
    GuestLocal moved(c, Vec4::kSize);
    GuestLocal start(c, Vec4::kSize);
    GuestLocal dir(c, Vec4::kSize);
    GuestLocal v(c, Vec4::kSize);
    GuestLocal w(c, Vec4::kSize);
    // Length given to the aim vector in both modes.
    double reach = static_cast<double>(ldf32(guest_data::Float_2F7758));
    if (mode == 0) {
      uint32_t ch = ld32(guest_data::ActiveCharacter);
      c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, ld32(ch + RegisteredObject::kSceneObject),
                   SpawnedEffect::kAttachPoint, rec.addr(), 0u, 0u);
      // Without an attachment point there is no start position, so nothing is fired.
      if (c.g_eax != 0) {
        guest_copy(start.addr(), rec.addr() + AttachPointQuery::kPoint, Vec4::kSize);
        c.icall_this(site(2), guest_addr::Character_GetRotatedNegZAxis, ld32(guest_data::ActiveCharacter),
                     facing.addr());
        c.icall_this(site(3), guest_addr::Character_GetOffsetPosition, ld32(guest_data::ActiveCharacter),
                     moved.addr());
        // Direction = k * moved + reach * facing. With k = 1, moved z = 0.25, reach = 2 and facing
        // z = -1, the z component is 0.25 - 2 = -1.75.
        double k = static_cast<double>(ldf32(ld32(guest_data::ActiveCharacter) + CharacterObject::kMotionScale));
        for (uint32_t i = 0; i < 4; ++i) {
          // Both products stay doubles, rounded only to the current x87 precision, and become a
          // float once, after the sum. Storing them as floats earlier could change the last bit.
          double a = c.fprec(k * static_cast<double>(ldf32(moved.addr() + 4 * i)));
          double b = c.fprec(reach * static_cast<double>(ldf32(facing.addr() + 4 * i)));
          stf32(dir.addr() + 4 * i, static_cast<float>(c.fprec(a + b)));
        }
        // The spread overwrites the direction it is given, which here is a local copy.
        c.call_this(site(4), ChargeSlot_FireSpread, self, start.addr(), dir.addr());
        answered = true;
      }
    } else if (mode == 1) {
      uint32_t owner = ld32(guest_data::CameraOwnerPtr);
      uint32_t cam = owner == 0 ? 0 : ld32(owner + CameraOwner::kCurrent);
      if (cam != 0) {
        double d[4];
        // Each difference is rounded to a float before normalising; the fourth component is then
        // replaced by 0.
        for (uint32_t i = 0; i < 4; ++i)
          d[i] = static_cast<float>(c.fprec(static_cast<double>(ldf32(cam + Camera::kLookAt + 4 * i)) -
                                            static_cast<double>(ldf32(cam + Camera::kEye + 4 * i))));
        FloatObjectsVec n = float_objects_normalise(c, {{d[0], d[1], d[2], 0.0}});
        float nx = static_cast<float>(n.v[0]);
        float ny = static_cast<float>(n.v[1]);
        float nz = static_cast<float>(n.v[2]);
        c.icall_cdecl(site(5), guest_addr::ClampedArcSin, ny);
        // The arc sine comes back on the x87 stack and must be popped to keep that stack balanced.
        // The sine is the unit view's y, so straight up gives a quarter turn before the limits
        // apply.
        float pitch = static_cast<float>(c.fpop());
        // Arc tangent of x over z with both signs kept, so a view along +Z has yaw 0.
        float yaw = static_cast<float>(x87_step::fpatan(c, nx, nz));
        stf32(start.addr() + Vec4::kX, ldf32(cam + Camera::kEye + Vec4::kX));
        // The start is shifted along the world axes, not the view's: an eye at (1, 2, 3) gives (1,
        // 1.5, 3.25) with a half of 0.5 and a quarter of 0.25.
        stf32(start.addr() + Vec4::kY,
              static_cast<float>(c.fprec(static_cast<double>(ldf32(cam + Camera::kEye + Vec4::kY)) -
                                         static_cast<double>(ldf32(guest_data::FloatHalf)))));
        stf32(start.addr() + Vec4::kZ,
              static_cast<float>(c.fprec(static_cast<double>(ldf32(cam + Camera::kEye + Vec4::kZ)) +
                                         static_cast<double>(ldf32(guest_data::FloatQuarter)))));
        st32(start.addr() + Vec4::kW, ld32(cam + Camera::kEye + Vec4::kW));
        // Limits how steeply the shots go up or down; yaw is not limited.
        if (pitch > ldf32(guest_data::Float_31BA00)) {
          pitch = ldf32(guest_data::Float_31BA00);
        } else if (pitch < ldf32(guest_data::FloatMinusQuarterPi)) {
          pitch = ldf32(guest_data::FloatMinusQuarterPi);
        }
        float_objects_put4(v.addr(), 0.0f, 0.0f, 1.0f, 0.0f);
        // Starts from +Z and tilts before turning: the X rotation is right only while the vector
        // still lies along Z. The pitch is negated because a positive X rotation takes +Z towards
        // -Y.
        float_objects_rotate_x(c, site(6), w.addr(), v.addr(), -pitch);
        float_objects_rotate_y(c, site(7), v.addr(), w.addr(), yaw);
        for (uint32_t i = 0; i < 4; ++i)
          stf32(dir.addr() + 4 * i, static_cast<float>(c.fprec(reach * static_cast<double>(ldf32(v.addr() + 4 * i)))));
        c.call_this(site(8), ChargeSlot_FireSpread, self, start.addr(), dir.addr());
        answered = true;
      }
    }
    // EAX is saved while the guest locals still exist and put back after the block, so the
    // spread's answer is passed on.
    fired = c.g_eax;
  }
  if (answered) {
    c.g_eax = fired;
  } else {
    // Other modes, a missing attachment point and a missing camera all end here with AL = 0.
    c.set_al(0);
  }
  c.ret(8);
}
