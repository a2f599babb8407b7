// Test support shared by the constraint routine tests: the title constants, bodies with a
// virtual table of fakes, and stand-ins for the vector rotation and the axis-angle turn that
// compute what those routines compute and record what they were given.
#pragma once

#include <cmath>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/float_routines/rigid_body.h"
#include "title/engine/large_float_pair/constraint_solver.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_large_float_pair.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"

namespace constraint_test_support {

using constraint_solver::Lanes;

// One call of the rotation stand-in: the quaternion and input it saw, the output it wrote.
struct Rotation {
  uint32_t ret;
  Lanes q, in, out;
};

// One call of the turn stand-in: the axis-angle record it was given, the turn it wrote.
struct Turn {
  uint32_t ret, out;
  Lanes axis_angle, turn;
};

class ConstraintTest : public GuestTest {
 protected:
  static constexpr uint32_t kBodyVt = 0x560000;
  static constexpr uint32_t kTypeQuery = 0x570000;
  static constexpr uint32_t kWake = 0x570100;
  static constexpr uint32_t kShapeSetQuery = 0x570200;
  static constexpr uint32_t kPlainDescriptor = 0x580000;  // a root class: no turns
  static constexpr uint32_t kDerivedDescriptor = 0x580010;  // derives from the turning class

  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatTwo, 2.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatMinusOne, -1.0f);
    stf32(guest_data::FloatHundredth, 0.01f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.001f);
    stf32(guest_data::NormaliseMinLength, 0.0001f);
    st32(kPlainDescriptor, 0);
    st32(guest_data::OrientedBody_TypeDescriptor, kPlainDescriptor);
    st32(kDerivedDescriptor, guest_data::OrientedBody_TypeDescriptor);
    st32(kBodyVt + 4 * RigidBodyResponse::kSlotGetType, kTypeQuery);
    st32(kBodyVt + 4 * RigidBody::kSlotSetAwake, kWake);
    st32(kBodyVt + 4 * RigidBody::kSlotContactSource, kShapeSetQuery);
    wake_ = &fake(kWake, "Body_SetAwake").pops(4).does([](GuestContext&, const FakeCall& k) {
      st8(k.ecx + RigidBody::kAwake, static_cast<uint8_t>(k.args[0]));
    });
    rotate_ = &fake(guest_addr::QuatRotateVector, "QuatRotateVector")
                   .pops(8)
                   .does([this](GuestContext& g, const FakeCall& k) {
                     Rotation r{k.ret, constraint_solver::load_lanes(k.ecx),
                                constraint_solver::load_lanes(k.args[1]), {}};
                     r.out = rotate(r.q, r.in);
                     constraint_solver::store_lanes(k.args[0], r.out);
                     rotations_.push_back(r);
                     g.g_eax = k.args[0];
                   });
    turn_ = &fake(guest_addr::QuatFromAxisAngleB, "QuatFromAxisAngleB")
                 .pops(4)
                 .does([this](GuestContext&, const FakeCall& k) {
                   Turn t{k.ret, k.ecx, constraint_solver::load_lanes(k.args[0]), {}};
                   t.turn = turn_of(t.axis_angle);
                   constraint_solver::store_lanes(k.ecx, t.turn);
                   turns_.push_back(t);
                 });
  }

  // The rotation as the title computes it (factor 2, single precision, w = +0).
  static Lanes rotate(const Lanes& q, const Lanes& v) {
    const float k = 2.0f;
    const float ux = k * v.x, uy = k * v.y, uz = k * v.z;
    const float tx = uz * q.y - q.z * uy;
    const float ty = q.z * ux - uz * q.x;
    const float tz = q.x * uy - q.y * ux;
    return {v.x + (q.w * tx + (tz * q.y - q.z * ty)), v.y + (ty * q.w + (q.z * tx - tz * q.x)),
            v.z + (tz * q.w + (ty * q.x - q.y * tx)), 0.0f};
  }

  // The turn of an axis-angle record: half the angle, its sine on the axis, its cosine as w.
  static Lanes turn_of(const Lanes& r) {
    const double h = static_cast<double>(r.w) * 0.5;
    const double s = std::sin(h);
    return {static_cast<float>(s * r.x), static_cast<float>(s * r.y), static_cast<float>(s * r.z),
            static_cast<float>(std::cos(h))};
  }

  void put_body(uint32_t body, uint32_t descriptor) {
    put_object(body, kBodyVt);
    st8(body + RigidBody::kAwake, 1);
    put_lanes(body + RigidBody::kOrientation, {0, 0, 0, 1});
    put_lanes(body + RigidBody::kInverseInertia, {1, 1, 1, 1});
    stf32(body + RigidBody::kMass, 1.0f);
    stf32(body + RigidBody::kInverseMass, 1.0f);
    descriptors_.push_back({body, descriptor});
  }

  // The class query answers each body's descriptor.
  void answer_type_queries() {
    type_ = &fake(kTypeQuery, "Body_GetType").does([this](GuestContext& g, const FakeCall& k) {
      g.g_eax = 0;
      for (const auto& [body, d] : descriptors_)
        if (body == k.ecx) g.g_eax = d;
    });
  }

  void put_lanes(uint32_t at, const Lanes& v) { constraint_solver::store_lanes(at, v); }
  Lanes lanes(uint32_t at) const { return constraint_solver::load_lanes(at); }

  std::vector<uint32_t> rotation_returns() const {
    std::vector<uint32_t> r;
    for (const auto& x : rotations_) r.push_back(x.ret);
    return r;
  }

  // The callee-saved registers the callers keep their loop state in.
  void set_kept_registers() {
    c.g_esi = 0x11111111;
    c.g_edi = 0x22222222;
    c.g_ebx = 0x33333333;
    c.g_ebp = 0x44444444;
  }
  void expect_kept_registers() const {
    EXPECT_EQ(c.g_esi, 0x11111111u);
    EXPECT_EQ(c.g_edi, 0x22222222u);
    EXPECT_EQ(c.g_ebx, 0x33333333u);
    EXPECT_EQ(c.g_ebp, 0x44444444u);
    EXPECT_EQ(c.g_esp, kStackTop);
  }

  std::vector<std::pair<uint32_t, uint32_t>> descriptors_;
  std::vector<Rotation> rotations_;
  std::vector<Turn> turns_;
  FakeGuestFunction* wake_ = nullptr;
  FakeGuestFunction* rotate_ = nullptr;
  FakeGuestFunction* turn_ = nullptr;
  FakeGuestFunction* type_ = nullptr;
};

inline void expect_lanes(const Lanes& got, const Lanes& want, const char* what) {
  EXPECT_EQ(got.x, want.x) << what << " x";
  EXPECT_EQ(got.y, want.y) << what << " y";
  EXPECT_EQ(got.z, want.z) << what << " z";
  EXPECT_EQ(got.w, want.w) << what << " w";
}

}  // namespace constraint_test_support
