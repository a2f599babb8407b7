// Volume nodes: the world transform, inverse and forward axis of a node's placement, its volume
// shape, and the watch of the active character crossing its front plane through the window.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_g/character_g.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

namespace {

float volume_f32(double v) { return static_cast<float>(v); }

// The rotation rows of RotationZ(c) x RotationY(b) x RotationX(a). The sines and cosines stay
// on the x87 stack as FSIN and FCOS leave them; only the products are stored.
void volume_write_matrix(GuestContext& c, uint32_t self, uint32_t m) {
  GuestVec4 ang{self + VolumeNode::kAngles};
  double s[3], co[3];
  for (int i = 0; i < 3; ++i) {
    c.fpush(static_cast<double>(ang.get(i)));
    x87_op_fsin(c);
    s[i] = c.fpop();
    c.fpush(static_cast<double>(ang.get(i)));
    x87_op_fcos(c);
    co[i] = c.fpop();
  }
  double sa = s[0], ca = co[0], sb = s[1], cb = co[1], sc = s[2], cc = co[2];
  // Rounds each product to the precision the FPU control word sets, so the grouping of the factors
  // below is part of the result: (sb * cc) * sa and sb * (cc * sa) may differ in the last bit.
  auto mul = [&](double x, double y) { return c.fprec_mul(x, y); };
  GuestMat4 mat{m};
  // Row 3 is not written here, so the caller has to fill it. With angles (0, pi/2, 0), sb is 1 and
  // cb about 0, which makes row 2 close to (1, 0, 0).
  mat.set(0, 0, volume_f32(mul(cb, cc)));
  mat.set(0, 1, volume_f32(c.fprec(mul(mul(sb, cc), sa) + mul(sc, ca))));
  mat.set(0, 2, volume_f32(c.fprec(mul(sa, sc) - mul(mul(ca, sb), cc))));
  mat.set(0, 3, 0.0f);
  mat.set(1, 0, volume_f32(-mul(cb, sc)));
  mat.set(1, 1, volume_f32(c.fprec(mul(ca, cc) - mul(mul(sa, sb), sc))));
  mat.set(1, 2, volume_f32(c.fprec(mul(sa, cc) + mul(mul(sb, sc), ca))));
  mat.set(1, 3, 0.0f);
  mat.set(2, 0, volume_f32(sb));
  mat.set(2, 1, volume_f32(-mul(sa, cb)));
  mat.set(2, 2, volume_f32(mul(ca, cb)));
  mat.set(2, 3, 0.0f);
}

// Puts the position in row 3, the translation row for row vectors, and touches no other row, so it
// can follow volume_write_matrix on the same matrix.
void volume_write_translation(uint32_t self, uint32_t m) {
  GuestMat4 mat{m};
  mat.set(3, 0, ldf32(self + VolumeNode::kPosition));
  mat.set(3, 1, ldf32(self + VolumeNode::kPosY));
  mat.set(3, 2, ldf32(self + VolumeNode::kPosZ));
  mat.set(3, 3, 1.0f);
}

}  // namespace

// Rebuilds what is derived from the placement. It has to run again after the position, angles,
// window sources or shape change, because VolumeNode_UpdateCrossing and the side test read the
// stored results and do not refresh them.
GUEST_FUNCTION(0x136470, VolumeNode_UpdateTransform) {
  uint32_t self = c.g_ecx;
  uint32_t world = self + VolumeNode::kWorld;
  volume_write_matrix(c, self, world);
  // Row 3 holds no translation while the forward axis goes through the matrix, so the axis comes
  // out as the pure rotation of (0, 0, 1), which is rotation row 2.
  GuestMat4{world}.set(3, 0, 0.0f);
  GuestMat4{world}.set(3, 1, 0.0f);
  GuestMat4{world}.set(3, 2, 0.0f);
  GuestMat4{world}.set(3, 3, 1.0f);
  GuestVec4 forward{self + VolumeNode::kForward};
  forward.set(0, 0.0f);
  forward.set(1, 0.0f);
  forward.set(2, 1.0f);
  forward.set(3, 0.0f);
  {
    GuestLocal out(c, Vec4::kSize, 4);
    c.icall_std(site(1), guest_addr::Xgx_VectorTransform, out.addr(), forward.at(0), world);
    forward.copy_from(GuestVec4{out.addr()});
  }
  volume_write_translation(self, world);
  {
    GuestLocal inverse(c, Matrix4::kSize, 4);
    GuestLocal copy(c, Matrix4::kSize, 4);
    // Needs the finished world matrix, translation included: the inverse later takes a world point
    // into the node's own axes for the window test. The result is found through EAX, so it is
    // copied before another call can change the register.
    c.icall_this(site(2), guest_addr::Matrix4_Inverse, world, inverse.addr());
    guest_copy(copy.addr(), c.g_eax, Matrix4::kSize);
    guest_copy(self + VolumeNode::kInverse, copy.addr(), Matrix4::kSize);
  }
  st32(self + VolumeNode::kWindowA, ld32(self + VolumeNode::kWindowASource));
  st32(self + VolumeNode::kWindowB, ld32(self + VolumeNode::kWindowBSource));
  uint8_t options = ld8(self + VolumeNode::kPlacementOptions);
  uint32_t flags_at = self + VolumeNode::kFlags;
  // Options add bits and do not take them away, so an update with the options cleared leaves both
  // flags as they were. An options value of 3 adds 0x20 and 0x100.
  if ((options & 1u) != 0) st32(flags_at, ld32(flags_at) | VolumeNode::kFlagRectangle);
  if ((options & 2u) != 0) st32(flags_at, ld32(flags_at) | VolumeNode::kFlagEntriesOff);
  // Passes on the shape at kShape, so for a volume node VolumeNode_LoadShapeRecord has to run
  // before this.
  if ((ld32(self + VolumeNode::kPlacementFlags) & VolumeNode::kPlacementVolume) != 0) {
    st32(flags_at, ld32(flags_at) | VolumeNode::kFlagVolume);
    GuestLocal local(c, Matrix4::kSize, 4);
    GuestLocal offset(c, Vec4::kSize, 4);
    GuestLocal quat(c, Vec4::kSize, 4);
    volume_write_matrix(c, self, local.addr());
    volume_write_translation(self, local.addr());
    guest_fill32(offset.addr(), 0, 4);
    c.icall_this(site(3), guest_addr::TransformRecord_SetRelative, self + VolumeNode::kVolume, self + VolumeNode::kShape,
                 offset.addr(), local.addr());
    c.icall_this(site(4), guest_addr::Quat_Inverse, self + VolumeNode::kVolumeQuat, quat.addr());
    c.icall_this(site(5), guest_addr::QuatToMatrix, self + VolumeNode::kVolumeMatrix, c.g_eax);
    // Row 3 has to come after QuatToMatrix, which is handed the whole matrix to write. It takes
    // the offset, and its last entry ends as 1 whatever the offset's fourth component is.
    GuestVec4 row3{self + VolumeNode::kVolumeMatrixRow3};
    GuestVec4 p{offset.addr()};
    row3.set(0, p.get(0));
    row3.set(1, p.get(1));
    row3.set(2, p.get(2));
    row3.set(3, p.get(3));
    row3.set(3, 1.0f);
  }
  c.ret(0);
}

// Works on the same context: ECX still holds the node and the called function does the return, so
// a second ret here would unbalance the stack.
GUEST_FUNCTION(0x136840, VolumeNode_UpdateTransformEntry) { VolumeNode_UpdateTransform(); }

// The keys lie past the end of an unkeyed node's 516 bytes, so this is for the 528-byte nodes.
// self is kept from before the call, as ECX need not survive it.
GUEST_FUNCTION(0x136810, KeyedVolumeNode_UpdateTransform) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), VolumeNode_UpdateTransform, self);
  st32(self + VolumeNode::kKey1, ld32(self + VolumeNode::kKey1Source));
  st32(self + VolumeNode::kKey2, ld32(self + VolumeNode::kKey2Source));
  st32(self + VolumeNode::kKey3, ld32(self + VolumeNode::kKey3Source));
  c.ret(0);
}

// (cursor, record, data), pops 12; EAX = the cursor past what was read.
GUEST_FUNCTION(0x1367A0, VolumeNode_LoadShapeRecord) {
  uint32_t self = c.g_ecx;
  uint32_t cursor = c.arg(0);
  uint32_t record = c.arg(1);
  uint32_t data = c.arg(2);
  // The record's flag decides whether an index word is in the stream. Reading one without the flag
  // would shift whatever is read next, so the other branch returns the cursor unmoved and zeroes
  // the shape.
  if ((ld32(record + VolumeNode::kPlacementRecordFlags) & VolumeNode::kPlacementVolume) != 0) {
    uint32_t index = ld32(cursor);
    uint32_t section_at = data + VolumeNode::kDataSection;
    // Offsets are signed and count from the field that holds them. With 12 at data + 88 the
    // section is data + 100; 32 at section + 16 puts the table at data + 148, and index 2 picks
    // data + 244, at 48 bytes a shape.
    uint32_t section = section_at + static_cast<uint32_t>(lds32(section_at));
    uint32_t table_at = section + VolumeNode::kSectionTable;
    int32_t table_offset = lds32(table_at);
    uint32_t table = table_offset != 0 ? table_at + static_cast<uint32_t>(table_offset) : 0;
    c.icall_this(site(1), guest_addr::VolumeShapeRecord_Copy, self + VolumeNode::kShape,
                 table + index * VolumeNode::kShapeSize);
    c.g_eax = cursor + 4;
  } else {
    guest_fill32(self + VolumeNode::kShape, 0, VolumeNode::kShapeWords);
    c.g_eax = cursor;
  }
  c.ret(12);
}

// (point by value), pops 16; EAX = 1 on the node's side 1.
GUEST_FUNCTION(0x135430, VolumeNode_TestPointForCharacter) {
  uint32_t self = c.g_ecx;
  float px = c.arg_f32(0), py = c.arg_f32(1), pz = c.arg_f32(2), pw = c.arg_f32(3);
  uint32_t answer;
  // A volume node ignores the point passed in and tests the active character's position, so
  // ActiveCharacterSceneObject must be set by then.
  if ((ld32(self + VolumeNode::kFlags) & VolumeNode::kFlagVolume) != 0) {
    GuestVec4 pos{ld32(guest_data::ActiveCharacterSceneObject) + CharacterGScene::kPosition};
    c.icall_cdecl(site(1), guest_addr::TransformRoutineA, pos.get(0), pos.get(1), pos.get(2), pos.get(3),
                  self + VolumeNode::kVolume, self + VolumeNode::kVolumeMatrix);
    answer = c.g_eax != 0 ? 1 : 0;
  } else {
    GuestVec4 f{self + VolumeNode::kForward};
    auto mul = [&](double a, double b) { return c.fprec_mul(a, b); };
    // Distance along forward, summed as y and z, then w, then x, with each step rounded in that
    // order. For forward (0, 0, 1, 0) and a node at z = 3, a point at z = 2 gives -1 and answers
    // 1; z = 3 gives 0 and answers 0, as does a NaN, which is not below zero.
    double d = c.fprec(mul(f.get(1), c.fprec(static_cast<double>(py) - ldf32(self + VolumeNode::kPosY))) +
                       mul(f.get(2), c.fprec(static_cast<double>(pz) - ldf32(self + VolumeNode::kPosZ))));
    d = c.fprec(d + mul(f.get(3), pw));
    d = c.fprec(d + mul(f.get(0), c.fprec(static_cast<double>(px) - ldf32(self + VolumeNode::kPosition))));
    answer = d < ldf32(guest_data::FloatZero) ? 1 : 0;
  }
  c.g_eax = answer;
  c.ret(16);
}

// (point address), pops 4; EAX = 4, or the answer of the crossing slot it notified.
GUEST_FUNCTION(0x135510, VolumeNode_UpdateCrossing) {
  // Takes the current side from the side slot and compares it with the one kept from the last
  // update. A change of side, or a notification still pending, leads to the window test, and a
  // pass there to the in or out slot.
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  uint32_t flags_at = self + VolumeNode::kFlags;
  GuestVec4 p{point};
  uint32_t answer = 4;
  c.vcall(site(1), self, VolumeNode::kSlotSide, p.get(0), p.get(1), p.get(2), p.get(3));
  uint32_t f = ld32(flags_at);
  f = c.g_eax != 0 ? (f | VolumeNode::kFlagSide) : (f & ~VolumeNode::kFlagSide);
  st32(flags_at, f);
  // The countdown suspends notification. The side bit is already current, but with kFlagKnown
  // cleared the next update cannot take a difference from the old side for a crossing. The pending
  // bits stay.
  if (ld32(guest_data::PlacementCountdown) != 0) {
    st32(flags_at, ld32(flags_at) & ~VolumeNode::kFlagKnown);
    c.g_eax = 4;
    c.ret(4);
    return;
  }
  uint32_t ev;
  // Being on one side cancels the pending bit of the other. A pending bit of the same side sets
  // ev, so the slot is called again without a change of side, as long as the point passes the
  // window test.
  if ((f & VolumeNode::kFlagSide) != 0) {
    f &= ~VolumeNode::kFlagPendingOut;
    st32(flags_at, f);
    ev = (f & VolumeNode::kFlagPendingIn) != 0 ? 1 : 0;
  } else {
    f &= ~VolumeNode::kFlagPendingIn;
    st32(flags_at, f);
    ev = (f & VolumeNode::kFlagPendingOut) != 0 ? 2 : 0;
  }
  f = ld32(flags_at);
  bool changed = (f & VolumeNode::kFlagKnown) != 0 &&
                 ((f & VolumeNode::kFlagSide) != 0) != ((f & VolumeNode::kFlagPrevSide) != 0);
  if (changed || ev != 0) {
    bool inside = true;
    if ((f & VolumeNode::kFlagVolume) == 0) {
      GuestLocal l(c, Vec4::kSize, 4);
      GuestLocal v(c, Vec4::kSize, 4);
      GuestVec4 vv{v.addr()};
      vv.set(0, p.get(0));
      vv.set(1, p.get(1));
      vv.set(2, p.get(2));
      vv.set(3, 1.0f);
      c.icall_std(site(2), guest_addr::Xgx_VectorTransform, l.addr(), v.addr(), self + VolumeNode::kInverse);
      double lx = GuestVec4{l.addr()}.get(0), ly = GuestVec4{l.addr()}.get(1);
      double k = ldf32(guest_data::FloatHalf);
      double a = ldf32(self + VolumeNode::kWindowA), b = ldf32(self + VolumeNode::kWindowB);
      if ((f & VolumeNode::kFlagRectangle) != 0) {
        double ka = c.fprec(k * a), kb = c.fprec(k * b);
        // Strict, so a point on the edge is outside: with a = 2 and k = 0.5, lx = 1 fails. The
        // negated comparisons let a NaN coordinate pass.
        inside = !(-ka >= lx) && !(lx >= ka) && !(-kb >= ly) && !(ly >= kb);
      } else {
        double ba = c.fprec(b / a), ab = c.fprec(a / b);
        // The ellipse test (lx / half a)^2 + (ly / half b)^2 <= 1 with both sides multiplied by a
        // * b / 4. For a = 4, b = 2 and k = 0.5 the point (2, 0) gives s2 = 2 and t = 2, so unlike
        // the rectangle the edge counts as inside.
        double s2 = c.fprec(c.fprec(lx * c.fprec(lx * ba)) + c.fprec(ly * c.fprec(ly * ab)));
        double t = c.fprec(c.fprec(c.fprec(c.fprec(k * a) * c.fprec(k * b)) * ab) * ba);
        inside = !(t < s2);
      }
    }
    if (inside) {
      // The pending bit is stored before the call and the flags are read again after it, so a slot
      // that clears the bit has its change kept.
      if ((f & VolumeNode::kFlagSide) != 0) {
        st32(flags_at, f | VolumeNode::kFlagPendingIn);
        c.vcall(site(3), self, VolumeNode::kSlotCrossIn);
      } else {
        st32(flags_at, f | VolumeNode::kFlagPendingOut);
        c.vcall(site(4), self, VolumeNode::kSlotCrossOut);
      }
      answer = c.g_eax;
    }
  }
  // Also runs when the window test failed, so a crossing beside the window is used up: moving into
  // the window later on the same side notifies nothing. A crossing to side 1 through the window
  // takes the flags from 0x22 to 0x2F.
  uint32_t g = ld32(flags_at);
  g = (g & ~VolumeNode::kFlagPrevSide) | ((g & VolumeNode::kFlagSide) != 0 ? VolumeNode::kFlagPrevSide : 0u);
  st32(flags_at, g | VolumeNode::kFlagKnown);
  c.g_eax = answer;
  c.ret(4);
}

// Answers 4, the same value as an update without a crossing, when there is no active character or
// entries are off; otherwise the slot's EAX passes through.
GUEST_FUNCTION(0x135760, VolumeNode_DispatchActiveCharacter) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(guest_data::ActiveCharacterSceneObject);
  if (scene == 0 || (ld32(self + VolumeNode::kFlags) & VolumeNode::kFlagEntriesOff) != 0) {
    c.g_eax = 4;
  } else {
    c.vcall(site(1), self, VolumeNode::kSlotDispatch, scene + CharacterGScene::kPosition);
  }
  c.ret(0);
}

// Gives the same answers as VolumeNode_DispatchActiveCharacter, but tests the flag first, so the
// scene global is not read when entries are off.
GUEST_FUNCTION(0x135790, VolumeNode_DispatchActiveCharacterB) {
  uint32_t self = c.g_ecx;
  if ((ld32(self + VolumeNode::kFlags) & VolumeNode::kFlagEntriesOff) != 0) {
    c.g_eax = 4;
    c.ret(0);
    return;
  }
  uint32_t scene = ld32(guest_data::ActiveCharacterSceneObject);
  if (scene == 0) {
    c.g_eax = 4;
  } else {
    c.vcall(site(1), self, VolumeNode::kSlotDispatch, scene + CharacterGScene::kPosition);
  }
  c.ret(0);
}

// (unused), pops 4.
GUEST_FUNCTION(0x1357C0, VolumeNode_DebugOutline) {
  uint32_t self = c.g_ecx;
  if (ld8(guest_data::VolumeNodeDebugOutlineSwitch) != 0) {
    uint32_t flags_at = self + VolumeNode::kFlags;
    uint32_t colour = VolumeNode::kColourBase;
    if ((ld32(flags_at) & VolumeNode::kFlagSide) != 0) colour += VolumeNode::kColourSide;
    // The activated bit lasts for one pass: it is cleared here, even on a node without a volume,
    // and its colour replaces the sum of base and side. With the switch off the bit stays set.
    if ((ld32(flags_at) & VolumeNode::kFlagActivated) != 0) {
      st32(flags_at, ld32(flags_at) & ~VolumeNode::kFlagActivated);
      colour = VolumeNode::kColourActivated;
    }
    if ((ld32(flags_at) & VolumeNode::kFlagVolume) != 0) {
      c.icall_std(site(1), guest_addr::Volume_InspectByKind, self + VolumeNode::kVolume, colour);
    }
  }
  c.ret(4);
}
