// The point-table follower's movement step: the twin of the path follower's advance over the
// owner's table of 20-byte rows, with its own end events, no distance clamp, no row-change event,
// no interpolation in a call that passed an end, and no reversed yaw.
#include <array>
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/listeners/path_follower.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_listeners.h"

namespace {

// There is no range check: i has to lie in 0 to count - 1, which is why the curve code folds or
// clamps its neighbours before it asks for a row.
uint32_t table_row(uint32_t self, int32_t i) {
  return ld32(self + PathRecordD::kTable) + static_cast<uint32_t>(i) * PathRecordDRow::kSize;
}

double table_row_distance(uint32_t self, int32_t i) {
  return ldf32(table_row(self, i) + PathRecordDRow::kDistance);
}

// Stops on row i: the current point through PathRecordD_GetPoint.
void table_stop_on(GuestContext& c, uint32_t ret, uint32_t self, int32_t i) {
  {
    // The buffer lives on the guest stack for this block, so the point must be copied out before
    // the block ends. It is read through the address returned in EAX. The caller passes its own
    // call site number, which keeps the two stops distinct.
    GuestLocal buf(c, Vec4::kSize, 4);
    c.icall_this(ret, guest_addr::PathRecordD_GetPoint, self, buf.addr(), static_cast<uint32_t>(i));
    GuestVec4{self + PathRecordD::kPoint}.copy_from(GuestVec4{c.g_eax});
  }
}

// The operand order matters: fpatan takes the arctangent of ST1 over ST0, so y is pushed first. It
// replaces both with one result, and the pop leaves the stack balanced.
double table_atan2(GuestContext& c, double y, double x) {
  c.fpush(y);
  c.fpush(x);
  x87_op_fpatan(c);
  return c.fpop();
}

}  // namespace

// (float distance, byte smooth), removes 8.
GUEST_FUNCTION(0x152A10, PathRecordD_Advance) {
  uint32_t self = c.g_ecx;
  float d = c.arg_f32(0);
  uint8_t smooth = static_cast<uint8_t>(c.arg(1));
  // The full length includes the closing stretch from the last row back to row 0. It is rounded to
  // float here, while the distance compared with it below is not.
  float length = static_cast<float>(c.fprec(static_cast<double>(ldf32(self + PathRecordD::kLength)) +
                                            ldf32(self + PathRecordD::kClosing)));
  GuestVec4 pos{self + PathRecordD::kPoint};
  // pos refers to the record itself and is overwritten below, so the starting point has to be
  // copied now for the movement test and the angles.
  const std::array<float, 4> old = pos.load();
  int32_t count = lds32(self + PathRecordD::kCount);
  int32_t last = count - 1;
  // Cleared ahead of the zero-distance return, so a call that doesn't move still drops the events
  // of the previous one.
  st8(self + PathRecordD::kEvents, 0);
  double zero = ldf32(guest_data::FloatZero);
  if (d == zero) {
    c.ret(8);
    return;
  }
  int8_t dir = static_cast<int8_t>(ld8(self + PathRecordD::kDirection));
  // From here on d is signed along the table: 10 with direction -1 becomes -10. The pitch at the
  // end uses this signed value too.
  d = static_cast<float>(c.fprec_mul(static_cast<double>(d), dir));
  // The new path distance stays on the x87 stack through the end tests and the row search; only
  // its store to the record rounds it.
  double p = c.fprec(static_cast<double>(ldf32(self + PathRecordD::kDistance)) + d);
  uint16_t mode = ld16(self + PathRecordD::kMode);
  // Landing exactly on the end counts as reaching it. With length 30 and closing 10, a loop going
  // from 35 by 10 gets 45 and wraps to 5 on row 0. One length is taken off per call, however long
  // the step.
  if (p >= length) {
    st8(self + PathRecordD::kEvents, PathFollower::kReachedEnd);
    if (mode & PathFollower::kLoop) {
      st32(self + PathRecordD::kIndex, 0);
      p = c.fprec(p - length);
    } else if (mode & PathFollower::kPingPong) {
      // The turn flips the mode bit and the direction byte together, so that the next call runs
      // back. The overshoot is not mirrored: 25 + 10 on a length of 30 is stored as 35, and the
      // row index stays as it was.
      st16(self + PathRecordD::kMode, static_cast<uint16_t>(mode | PathFollower::kBackward));
      st8(self + PathRecordD::kDirection, static_cast<uint8_t>(-dir));
    } else {
      // A one-way path ends exactly on the last row, and the return skips the angles, so yaw,
      // pitch and turn keep their values.
      stf32(self + PathRecordD::kDistance, length);
      st32(self + PathRecordD::kIndex, static_cast<uint32_t>(last));
      table_stop_on(c, site(1), self, last);
      c.ret(8);
      return;
    }
  } else if (p <= zero) {
    st8(self + PathRecordD::kEvents, PathFollower::kReachedStart);
    if (mode & PathFollower::kLoop) {
      st32(self + PathRecordD::kIndex, static_cast<uint32_t>(last));
      p = c.fprec(static_cast<double>(length) + p);
    } else if (mode & PathFollower::kPingPong) {
      st16(self + PathRecordD::kMode, static_cast<uint16_t>(mode & ~PathFollower::kBackward));
      st8(self + PathRecordD::kDirection, static_cast<uint8_t>(-dir));
    } else {
      st32(self + PathRecordD::kDistance, 0);
      st32(self + PathRecordD::kIndex, 0);
      table_stop_on(c, site(2), self, 0);
      c.ret(8);
      return;
    }
  }
  stf32(self + PathRecordD::kDistance, static_cast<float>(p));

  uint8_t events = ld8(self + PathRecordD::kEvents);
  // After an end event the index chosen above stands and no search is made. Otherwise the search
  // starts one row below the current one, so a call can climb any number of rows but drop by one
  // at most. A distance equal to a row's own selects that row: with rows at 0, 10 and 20, p = 10
  // gives row 1.
  if (events == 0) {
    int32_t cur = lds32(self + PathRecordD::kIndex);
    int32_t i = cur - 1 > 0 ? cur - 1 : 0;
    while (i < last && !(table_row_distance(self, i + 1) > p)) ++i;
    st32(self + PathRecordD::kIndex, static_cast<uint32_t>(i));
  }

  int32_t i = lds32(self + PathRecordD::kIndex);
  float t;
  // The last row's segment is the closing one, so its share is measured from the table length
  // without the closing stretch: p = 35 with length 30 and closing 10 gives 0.5.
  if (i == last) {
    t = static_cast<float>(c.fprec(c.fprec(p - ldf32(self + PathRecordD::kLength)) /
                                   ldf32(self + PathRecordD::kClosing)));
  } else {
    double di = table_row_distance(self, i);
    t = static_cast<float>(c.fprec(c.fprec(p - di) /
                                   c.fprec(table_row_distance(self, i + 1) - di)));
  }

  if (smooth == 0) {
    // The row's point is written first and then serves as the start of the interpolation. When an
    // end was passed, it is the final answer.
    pos.copy_from(GuestVec4{table_row(self, i) + PathRecordDRow::kPoint});
    if (events == 0) {
      GuestVec4 next{table_row(self, i == last ? 0 : i + 1) + PathRecordDRow::kPoint};
      for (uint32_t k = 0; k < 3; ++k) {
        double x = pos.get(k);
        pos.set(k, static_cast<float>(c.fprec(x + c.fprec(static_cast<double>(t) * c.fprec(next.get(k) - x)))));
      }
      // The fourth component is not weighted by t: it takes the whole difference and so lands on
      // the next row's value.
      double w = pos.get(3);
      pos.set(3, static_cast<float>(c.fprec(w + c.fprec(next.get(3) - w))));
    }
  } else {
    // The curve needs the rows on either side of the segment. With four rows and i = 3, a loop
    // uses rows 2, 3, 0 and 1; without the loop flag the indices clamp to 2, 3, 3 and 3.
    int32_t i0 = i - 1, i2 = i + 1, i3 = i + 2;
    if (ld16(self + PathRecordD::kMode) & PathFollower::kLoop) {
      if (i0 < 0) i0 += count;
      if (i2 > last) i2 -= count;
      if (i3 > last) i3 -= count;
    } else {
      if (i0 < 0) i0 = 0;
      if (i2 > last) i2 = last;
      if (i3 > last) i3 = last;
    }
    double half = ldf32(guest_data::FloatHalf);
    double five = ldf32(guest_data::FloatFive);
    double four = ldf32(guest_data::FloatFour);
    double three = ldf32(guest_data::FloatThree);
    double tt = t;
    double t2 = c.fprec(tt * tt);
    double t3 = c.fprec(t2 * tt);
    // A Catmull-Rom curve: t = 0 gives p1 and t = 1 gives p2. Each operation is rounded to the
    // current x87 precision, so regrouping the terms can change the resulting bits. The fourth
    // component is left as it was.
    for (uint32_t k = 0; k < 3; ++k) {
      double p0 = ldf32(table_row(self, i0) + 4 * k);
      double p1 = ldf32(table_row(self, i) + 4 * k);
      double p2 = ldf32(table_row(self, i2) + 4 * k);
      double p3 = ldf32(table_row(self, i3) + 4 * k);
      double a = c.fprec(c.fprec(c.fprec(c.fprec(p0 + p0) - c.fprec(five * p1)) + c.fprec(four * p2)) - p3);
      double b = c.fprec(c.fprec(p3 + c.fprec(c.fprec(three * p1) - c.fprec(three * p2))) - p0);
      double v = c.fprec(c.fprec(t2 * a) + c.fprec(t3 * b));
      v = c.fprec(v + c.fprec(tt * c.fprec(p2 - p0)));
      v = c.fprec(v + c.fprec(p1 + p1));
      pos.set(k, static_cast<float>(c.fprec(half * v)));
    }
  }

  const std::array<float, 4> now = pos.load();
  double threshold = ldf32(guest_data::FloatThousandth);
  bool moved = false;
  for (uint32_t k = 0; k < 4; ++k) {
    // All four components count, so a change in the fourth alone is a move as well. The negated
    // test also treats a NaN difference as movement.
    if (!(std::fabs(c.fprec(static_cast<double>(old[k]) - now[k])) < threshold)) moved = true;
  }
  if (moved) {
    // The old yaw is kept before it is overwritten because the turn is the new yaw minus this one.
    float h0 = ldf32(self + PathRecordD::kYaw);
    stf32(self + PathRecordD::kYaw,
          static_cast<float>(table_atan2(c, c.fprec(static_cast<double>(old[0]) - now[0]),
                                         c.fprec(static_cast<double>(old[2]) - now[2]))));
    // With this flag set, pitch and turn keep their values while the yaw above is still updated.
    if (!(ld16(self + PathRecordD::kMode) & PathFollower::kKeepPitchTurn)) {
      stf32(self + PathRecordD::kPitch,
            static_cast<float>(table_atan2(c, c.fprec(static_cast<double>(old[1]) - now[1]), d)));
      float turn = static_cast<float>(c.fprec(static_cast<double>(ldf32(self + PathRecordD::kYaw)) - h0));
      // The wrapped angle comes back on the x87 stack, and the pop both fetches it and removes it.
      c.icall_cdecl(site(3), guest_addr::WrapAngle, turn);
      stf32(self + PathRecordD::kTurn, static_cast<float>(c.fpop()));
    }
  }
  c.ret(8);
}
