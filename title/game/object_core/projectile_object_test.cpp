/*
 * Runs the projectile's routines on hand-built guest memory, with the engine calls they make
 * replaced by fakes. The fixture plants the float constants, a scene object and a launch record,
 * and each test then adds the fakes and fields it needs. Results are read back from registers,
 * from the arguments the fakes recorded and from the object's memory. Most fields are addressed by
 * plain byte offsets, so moving a field in the header makes these tests fail.
 */
#include "title/game/object_core/projectile_object.h"

#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"

namespace projectile_object_test {

// The blocks lie 0x10000 bytes apart, so fields such as the launcher's flags at +1220 cannot run
// into the next block.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kRec = 0x510000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kLauncher = 0x530000;

class ProjectileTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The code loads 0, 0.5 and 1 from guest data, so they must be in place before any call.
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatOne, 1.0f);
    st32(kObj + 4, kScene);
    // From (0, 0, 0) to (12, 2, 16): h = 20, m = sqrt(20); speed sqrt(20)/10 makes a = 2, Q = 10.
    put_floats(kRec, {0.0f, 0.0f, 0.0f, 1.0f, 12.0f, 2.0f, 16.0f, 1.0f});
    // The speed is negative on purpose: the flight must come out the same, because only its
    // magnitude counts.
    stf32(kRec + 32, -static_cast<float>(std::sqrt(20.0) / 10.0) * 1.0f);
    stf32(kRec + 36, -0.04f);
    put_words(kRec + 60, {77, 0x01000005, 0x42000009});
    // Five stack arguments make the 20 bytes popped. Setup only tests the result for zero, so any
    // other value means success.
    attach_ = &fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(0x540000);
  }
  // Kept so that a test can read the recorded call or switch the attachment to failure.
  FakeGuestFunction* attach_;
};

TEST_F(ProjectileTest, SetupWorksOutTheFlight) {
  // The 4 is the number of stack bytes the routine pops for its one argument, not its result,
  // which is in AL.
  EXPECT_EQ(call_this(ProjectileObject_Setup, kObj, kRec), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(std::vector<uint32_t>(attach_->call(0).args, attach_->call(0).args + 5),
            (std::vector<uint32_t>{0x42000009, 0x01000005, 0, 0, 1}));
  std::vector<float> v = floats_at(kObj + 1036, 4);
  float q = ldf32(kObj + 1052);
  // A tolerance is needed because the record holds the speed rounded to float.
  EXPECT_NEAR(q, 10.0f, 1e-4);
  EXPECT_NEAR(v[0], 2.0f * 12.0f / 20.0f, 1e-5);  // a x dx / h
  EXPECT_NEAR(v[2], 2.0f * 16.0f / 20.0f, 1e-5);
  // Works out to (2 + 2) / 10 = 0.4.
  EXPECT_NEAR(v[1], (2.0f - 0.5f * (-0.04f * 10.0f) * 10.0f) / 10.0f, 1e-5);  // (dy - c g Q^2) / Q
  EXPECT_EQ(ld32(kObj + 1048), 0u);
  EXPECT_EQ(floats_at(kObj + 1020, 4), (std::vector<float>{12.0f, 2.0f, 16.0f, 1.0f}));
  EXPECT_EQ(ldf32(kObj + 1056), -0.04f);
  EXPECT_EQ(ld32(kObj + 1060), 77u);
}

// The flight bit for bit, from (1.6081, 1.0226, 1.4498) to (0.8214, -0.1089, -1.0979) at speed
// 1.093 under gravity -0.0715: the distances, roots, the speed, the time and the height terms stay
// on the x87 stack until each is stored. Worked out with exact fractions, each step rounded to 53
// or 24 bits and the stores to float.
TEST_F(ProjectileTest, SetupBitExact) {
  // Ten floats reach up to +40, so the launcher id and model words from SetUp stay in place.
  put_floats(kRec, {1.6081f, 1.0226f, 1.4498f, 1.0f, 0.8214f, -0.1089f, -1.0979f, 1.0f, 1.093f, -0.0715f});
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> out;  // velocity x, y, z, then the flight time
  };
  // The control words differ only in the precision field, and 0x007F selects 24-bit steps. That
  // moves the flight time by one unit in the last place, from 0x3FBF3A72 to 0x3FBF3A73, so a
  // skipped or merged rounding can show up here.
  const Case cases[] = {{0x037F, {0xBF06CE28u, 0xBF34373Fu, 0xBFDA47F3u, 0x3FBF3A72u}},
                        {0x007F, {0xBF06CE27u, 0xBF34373Du, 0xBFDA47F2u, 0x3FBF3A73u}}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(ProjectileObject_Setup, kObj, kRec), 4);
    std::vector<uint32_t> got;
    // Comparing bit patterns catches a difference of a single unit that a float tolerance would
    // hide.
    for (float f : floats_at(kObj + 1036, 3)) got.push_back(bits(f));
    got.push_back(bits(ldf32(kObj + 1052)));
    EXPECT_EQ(got, k.out) << k.cw;
  }
}

TEST_F(ProjectileTest, LaunchThroughTheFactory) {
  auto& create = fake(guest_addr::ObjectFactory_Create, "Create").pops(20).returns(kObj);
  EXPECT_EQ(call_std(ProjectileObject_Launch, kRec), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(create.call(0).ecx, guest_data::ObjectFactory);
  EXPECT_EQ(std::vector<uint32_t>(create.call(0).args, create.call(0).args + 5),
            (std::vector<uint32_t>{0x41000032u, 0x4200006Eu, kRec, 0, 0}));
  // The factory still hands out the object, but its set-up now fails. The 5 planted below shows
  // that the -1 is written by Launch.
  attach_->returns(0);
  st32(kObj + 944, 5);
  call_std(ProjectileObject_Launch, kRec);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(lds32(kObj + 944), -1);
  // With no object from the factory, Launch must skip the set-up and return 0.
  create.returns(0);
  call_std(ProjectileObject_Launch, kRec);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(ProjectileTest, StepFliesThenArrives) {
  put_floats(kObj + 1036, {1.0f, 0.5f, 2.0f, 0.0f});
  // The count of 1.5 falls to 0.5 and then -0.5, so two calls move the projectile and the third
  // arrives.
  put_floats(kObj + 1052, {1.5f, -0.25f});
  st32(kObj + 1060, 77);
  std::vector<float> vy_seen;
  // The argument points into the object, whose vy changes right after the move, so the value has
  // to be read during the call.
  auto& translate = fake(guest_addr::SceneObject_Translate, "Translate").pops(4).does([&](GuestContext&, const FakeCall& k) {
    vy_seen.push_back(ldf32(k.args[0] + 4));
  });
  auto& find = fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kLauncher);
  auto& spawn = fake(guest_addr::SpawnTypedObjectAtObject, "Spawn");
  EXPECT_EQ(call_this(ProjectileObject_Step, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(translate.call(0).ecx, kScene);
  EXPECT_EQ(translate.call(0).args[0], kObj + 1036);
  EXPECT_EQ(ldf32(kObj + 1052), 0.5f);
  EXPECT_EQ(ldf32(kObj + 1040), 0.25f);
  call_this(ProjectileObject_Step, kObj);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ldf32(kObj + 1052), -0.5f);
  // One bit is already set, so the expected 0x11 shows that arrival adds its bit and keeps the
  // others.
  st32(kLauncher + 1220, 0x01);
  call_this(ProjectileObject_Step, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(find.call(0).args[0], 77u);
  EXPECT_EQ(find.call(0).args[1], 0u);
  EXPECT_EQ(ld32(kLauncher + 1220), 0x11u);
  EXPECT_EQ(spawn.call(0).args[0], 0x0400016Du);
  EXPECT_EQ(spawn.call(0).args[1], kScene);
  EXPECT_EQ(vy_seen, (std::vector<float>{0.5f, 0.25f}));  // gravity is added after each move
  // Arrival leaves the count at -0.5, so another call arrives again. This time no launcher is
  // found, yet a second impact must be spawned.
  find.returns(0);
  call_this(ProjectileObject_Step, kObj);
  EXPECT_EQ(spawn.count(), 2u);
}

TEST_F(ProjectileTest, CreatorsAndDescriptor) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  call_std(ProjectileObject_Create);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(alloc.call(0).args[0], 1064u);
  alloc.returns(kObj);
  // The fake constructor writes no vtable, so the one checked below must come from Create, reached
  // here through the stub.
  fake(guest_addr::GameObject_Construct, "GameObjectCtor");
  call_std(ProjectileObject_CreateStub);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::ProjectileObject_vtable);
  call_this(ProjectileObject_GetTypeDescriptor, kObj);  // a virtual slot: a this-call
  EXPECT_EQ(c.g_eax, guest_data::ProjectileObject_TypeDescriptor);
}

}  // namespace projectile_object_test
