/*
 * Checks both turret launch hooks against faked calls, from the factory call to the binding of the
 * object left at the muzzle. The fixture gives the turret a scene, a serial ID and a resource
 * node, and the fakes hand back fixed addresses for the projectile and the left object. Each test
 * runs a hook and then compares the order of the calls, their arguments and the words written to
 * the two objects. Failures are produced by making a fake return 0.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_progress_flags.h"

namespace turret_launch_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kChar = 0x530000;
constexpr uint32_t kProjectile = 0x540000;
constexpr uint32_t kLeft = 0x550000;
// The three vectors lie 16 bytes apart, which is just the room that four floats take.
constexpr uint32_t kP = 0x560000, kD = 0x560010, kQ = 0x560020;

class TurretLaunchTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj + 4, kScene);
    st32(kObj + 8, 0x66);
    st32(kObj + 16, kNode);
    st32(kNode + 40, 0x01000321);
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
    st32(guest_data::ActiveCharacter, kChar);
    st32(kChar + 8, 0x99);
    // With 4.0 here the expected velocity comes out only if the factor is read from guest memory;
    // a built-in 0.75 would give 0.375 for x instead of 2.
    stf32(guest_data::FloatThreeQuarters, 4.0f);
    put_floats(kD, {0.5f, -0.25f, 2.0f, 1.5f});
    put_floats(kQ, {0.1f, 0.2f, 0.3f, 0.4f});
    st32(kProjectile + 1024, 0x40);
    create_ = &fake(guest_addr::RegisteredObject_CreateFromFactory, "Factory").pops(20).returns(kProjectile);
    motion_ = &fake(guest_addr::Character_SetMotionFromVector, "Motion").pops(4).does([this](GuestContext&, const FakeCall& k) {
      // The vector has to be copied during the call, because launch keeps it in a guest local that
      // is gone when the hook returns.
      velocity_ = floats_at(k.args[0], 4);
    });
    rotate_ = &fake(guest_addr::ObjectModel_SetVector216, "Rotation").pops(4).does([this](GuestContext&, const FakeCall& k) {
      rotation_ = floats_at(k.args[0], 4);
    });
    // No pops here, unlike the other fakes: this call is cdecl, so the caller clears the
    // arguments.
    typed_ = &fake(guest_addr::CreateTypedObject, "Typed").returns(kLeft);
    bind_ = &fake(guest_addr::SpawnedObject_BindToObjectById, "Bind").pops(16).returns(1);
  }
  std::vector<float> velocity_, rotation_;
  FakeGuestFunction* create_;
  FakeGuestFunction* motion_;
  FakeGuestFunction* rotate_;
  FakeGuestFunction* typed_;
  FakeGuestFunction* bind_;
};

TEST_F(TurretLaunchTest, LaunchBuildsTheProjectileAndLeavesABoundObject) {
  struct Case {
    GuestFn fn;
    uint32_t key, left_type;
  };
  for (const Case& k : {Case{TurretObject_LaunchProjectile124, 0x41000124, 0x010000D7},
                        Case{TurretObject_LaunchProjectile16A, 0x4100016A, 0x01000321}}) {
    clear_calls();
    // The previous pass left 0x41 here. Going back to 0x40 makes each hook set bit 0 itself and
    // shows that the other bit is kept.
    st32(kProjectile + 1024, 0x40);
    EXPECT_EQ(call_this(k.fn, kObj, kP, kD, kQ), 12);
    EXPECT_EQ(c.al(), 1);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Factory", "Motion", "Rotation", "Typed", "Bind"}));
    const FakeCall& f = create_->call(0);
    EXPECT_EQ(f.ecx, kObj);
    EXPECT_EQ(f.args[0], k.key);
    EXPECT_EQ(f.args[1], 0x41000001u);
    EXPECT_EQ(f.args[2], kP);
    EXPECT_EQ(f.args[3], 0u);
    EXPECT_EQ(f.args[4], 0u);
    EXPECT_EQ(motion_->call(0).ecx, kProjectile);
    EXPECT_EQ(velocity_, (std::vector<float>{2.0f, -1.0f, 8.0f, 6.0f}));  // w scaled too
    EXPECT_EQ(rotate_->call(0).ecx, kProjectile);
    EXPECT_EQ(rotation_, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(ldf32(kProjectile + 1056), 0.25f);
    EXPECT_EQ(ld32(kProjectile + 1024), 0x41u);
    EXPECT_EQ(ld32(kProjectile + 1028), 0x99u);
    const FakeCall& t = typed_->call(0);
    // The first hook has a fixed type, while the second takes the word put at +40 of the node.
    EXPECT_EQ(t.args[0], k.left_type);
    EXPECT_EQ(t.args[1], 0x040000BBu);
    EXPECT_EQ(t.arg_f32(2), 1.0f);
    // The position starts at argument 2, so argument 4 is z.
    EXPECT_EQ(t.arg_f32(4), 3.0f);
    EXPECT_EQ(bind_->call(0).ecx, kLeft);
    // The left object is bound through the turret's serial ID, not its address.
    EXPECT_EQ(bind_->call(0).args[0], 0x66u);
    EXPECT_EQ(bind_->call(0).args[1], 0x1000002Bu);
  }
}

TEST_F(TurretLaunchTest, NoProjectileNoFurtherCall) {
  create_->returns(0);
  for (GuestFn fn : {TurretObject_LaunchProjectile124, TurretObject_LaunchProjectile16A}) {
    clear_calls();
    // AL starts as 1, so the 0 read below must have been produced during the call.
    c.g_eax = 0x12345601;
    EXPECT_EQ(call_this(fn, kObj, kP, kD, kQ), 12);
    EXPECT_EQ(c.al(), 0);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Factory"}));
  }
}

TEST_F(TurretLaunchTest, WithoutANodeTheDefaultTypeAndAFailedBindingIsMarked) {
  st32(kObj + 16, 0);
  bind_->returns(0);
  st32(kLeft + 552, 0x4);
  EXPECT_EQ(call_this(TurretObject_LaunchProjectile16A, kObj, kP, kD, kQ), 12);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(typed_->call(0).args[0], 0x010000BDu);
  // The failed binding adds 0x20 to the 0x4 already there, and the launch still reports 1.
  EXPECT_EQ(ld32(kLeft + 552), 0x24u);

  // The first half called Bind once, so the log is emptied before the count of 0 is checked.
  clear_calls();
  typed_->returns(0);
  EXPECT_EQ(call_this(TurretObject_LaunchProjectile124, kObj, kP, kD, kQ), 12);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(bind_->count(), 0u);
}

}  // namespace turret_launch_test
