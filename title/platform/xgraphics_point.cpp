// Stand-in for the graphics extension library's point transform: a position as (x, y, z, 1)
// times a 4 x 4 matrix (row-vector convention, element (r, c) at byte 4 x (4r + c)), summed in
// index order under the precision control like the other transforms.
#include <array>

#include "runtime/core/guest.h"
#include "title/symbols/platform.h"

// (out, v, M): out[j] = x M0j + y M1j + z M2j + M3j, four components. EAX = out. All inputs are
// read before the output is written.
GUEST_FUNCTION(0x29614D, Xgx_Vec3Transform) {
  uint32_t out = c.arg(0);
  GuestVec3 in{c.arg(1)};
  const float v[3] = {in.get(0), in.get(1), in.get(2)};
  const std::array<float, 16> m = GuestMat4{c.arg(2)}.flat().load();
  std::array<float, 4> r;
  for (int j = 0; j < 4; ++j) {
    double sum = c.fprec(static_cast<double>(v[0]) * static_cast<double>(m[j]));
    for (int k = 1; k < 3; ++k)
      sum = c.fprec(sum + c.fprec(static_cast<double>(v[k]) * static_cast<double>(m[4 * k + j])));
    r[j] = static_cast<float>(c.fprec(sum + static_cast<double>(m[12 + j])));
  }
  GuestVec4{out}.store(r);
  c.g_eax = out;
  c.ret(12);
}
