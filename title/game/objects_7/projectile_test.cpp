/*
 * Runs the projectile functions, the emitter-pair helpers and the motion-vector getter against
 * hand-made guest memory, with the functions they call replaced by fakes. The fixture links an
 * object to a scene, a motion record and an active character. A test then adds the vtable slots it
 * needs, makes the call and reads back registers, memory and the call log. Where the order of
 * effects matters, as when a projectile ends or hits, the whole log is compared.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/platform.h"

namespace projectile_test {

// Test-chosen guest addresses, spaced at least 0x1000 apart so that the largest offsets used here,
// such as 1352 in the character, stay clear of the next block.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kVt = 0x520000;
constexpr uint32_t kRec = 0x530000;
constexpr uint32_t kLauncher = 0x531000;
constexpr uint32_t kMotion = 0x540000;
constexpr uint32_t kChar = 0x550000;
constexpr uint32_t kCharVt = 0x551000;
constexpr uint32_t kSet = 0x560000;
constexpr uint32_t kSetVt = 0x561000;

class ProjectileTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Word 0 of the object is its vtable and word 4 its scene. Virtual slot n is read at vtable +
    // 4 * n, so tests plant their fakes there.
    st32(kObj, kVt);
    st32(kObj + 4, kScene);
    st32(kScene + 328, kMotion);
    // The scene position. Later tests look for exactly these four values in the arguments of the
    // spark and in the hit record.
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
    put_floats(guest_data::DefaultOrientation, {0.0f, 0.0f, 0.0f, 1.0f});
    st32(guest_data::ActiveCharacter, kChar);
    st32(kChar, kCharVt);
  }
};

TEST_F(ProjectileTest, CreateLinksTheFrameAndBuildsTheClass) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  auto& ctor = fake(guest_addr::GameObject_Construct, "Ctor");
  // On 32-bit Windows this word heads the chain of exception frames, so it must hold the same
  // value again once the creator has unlinked its own.
  uint32_t fs0 = ld32(c.g_fs_base);
  EXPECT_EQ(call_std(Projectile_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_TRUE(ctor.calls().empty());
  // Non-zero filler shows which words the creator writes: 1028 and 1032 become 0, while 1020 and
  // 1024 keep 7 and 8.
  put_floats(kObj + 1020, {7.0f, 8.0f, 9.0f, 9.0f});
  alloc.returns(kObj);
  call_std(Projectile_Create);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(ld32(c.g_fs_base), fs0);
  // Call 0 was the failed allocation. The size 1036 ends right after the last float, at 1032 + 4.
  EXPECT_EQ(alloc.call(1).args[0], 1036u);
  EXPECT_EQ(ctor.call(0).ecx, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::Projectile_vtable);
  EXPECT_EQ(floats_at(kObj + 1020, 4), (std::vector<float>{7.0f, 8.0f, 0.0f, 0.0f}));
  c.g_eax = 0;
  call_this(Projectile_GetTypeDescriptor, kObj);
  EXPECT_EQ(c.g_eax, guest_data::Projectile_TypeDescriptor);
}

TEST_F(ProjectileTest, RestrictToGroup0ContinuesInSlot41) {
  auto& group = fake(guest_addr::SceneObject_SetGroupMask, "Group").pops(8);
  auto& s41 = fake(0x600000, "Slot41").pops(4).returns(0x77);
  st32(kVt + 4 * 41, 0x600000);
  // The value returned by call_this is the number of stack bytes the function pops: 4 for its
  // single argument.
  EXPECT_EQ(call_this(Projectile_RestrictToGroup0, kObj, 9u), 4);
  EXPECT_EQ(c.g_eax, 0x77u);
  EXPECT_EQ(group.call(0).args[0], guest_data::AssetManager);
  EXPECT_EQ(group.call(0).args[1], 1u);
  EXPECT_EQ(s41.call(0).ecx, kObj);
  EXPECT_EQ(s41.call(0).args[0], 9u);
  // Without a scene the group call is skipped, so its count stays at 1, but slot 41 still runs a
  // second time.
  st32(kObj + 4, 0);
  call_this(Projectile_RestrictToGroup0, kObj, 9u);
  EXPECT_EQ(group.calls().size(), 1u);
  EXPECT_EQ(s41.calls().size(), 2u);
}

TEST_F(ProjectileTest, MarkRecordInBothStates) {
  st32(kRec + 60, 0x10);
  st32(kObj + 956, 0);
  EXPECT_EQ(call_this(Projectile_MarkRecordAndTestActive, kObj, kRec), 4);
  EXPECT_EQ(c.al(), 1u);
  // Bit 2 is added to what was there, 0x10 | 2 = 0x12. It is set whatever word 956 holds; only the
  // result in AL depends on that word, 1 when it is zero and 0 when it is one.
  EXPECT_EQ(ld32(kRec + 60), 0x12u);
  st32(kRec + 60, 0);
  st32(kObj + 956, 1);
  call_this(Projectile_MarkRecordAndTestActive, kObj, kRec);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(kRec + 60), 2u);
}

TEST_F(ProjectileTest, SpawnersHandTheRecordToTheFactory) {
  std::vector<float> rot;
  // The rotation arrives as an address, so it is copied inside the fake, while the call is still
  // running. Five arguments make the 20 popped bytes.
  auto& create = fake(guest_addr::ObjectFactory_Create, "Create").pops(20).returns(kObj).does(
      [&](GuestContext&, const FakeCall& k) { rot = floats_at(k.args[3], 4); });
  // Word 0 of the record names the launcher, whose rotation lies at 216. The position is not
  // copied: the factory gets its address, kRec + 4.
  st32(kRec, kLauncher);
  put_floats(kLauncher + 216, {0.5f, 1.0f, 0.0f, 0.0f});
  EXPECT_EQ(call_std(Projectile_SpawnFromRecord, kRec), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(create.call(0).ecx, guest_data::ObjectFactory);
  EXPECT_EQ(std::vector<uint32_t>(create.call(0).args, create.call(0).args + 3),
            (std::vector<uint32_t>{0x410000F2u, 0x42000056u, kRec + 4}));
  EXPECT_EQ(create.call(0).args[4], kRec);
  EXPECT_EQ(rot, (std::vector<float>{0.5f, 1.0f, 0.0f, 0.0f}));
  EXPECT_FLOAT_EQ(ldf32(kObj + 1032), 0.0f);
  call_std(Projectile_SpawnFromRecordHalfSpeed, kRec);
  EXPECT_EQ(create.call(1).args[1], 0x42000001u);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1032), 0.5f);
  // Now the factory fails. The field is cleared first, as the 0.5 left by the previous call would
  // spoil the last check, which wants no speed written.
  create.returns(0);
  stf32(kObj + 1032, 0.0f);
  call_std(Projectile_SpawnFromRecordHalfSpeed, kRec);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1032), 0.0f);
}

TEST_F(ProjectileTest, FinishSparksEndsAndRemovesTheEmitters) {
  std::vector<uint32_t> words;
  // The spark takes two keys and then the position by value, so the four floats are compared as
  // raw bits.
  fake(guest_addr::CreateTypedObject, "Spark").returns(0x1234).does([&](GuestContext&, const FakeCall& k) {
    words = std::vector<uint32_t>(k.args, k.args + 6);
  });
  fake(0x600000, "Slot121");
  st32(kVt + 4 * 121, 0x600000);
  auto& remove = fake(guest_addr::GameObject_RemoveEmitterPair19, "Remove");
  EXPECT_EQ(call_this(Projectile_Finish, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // The spark comes first, then virtual slot 121, then the removal of the emitters.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Spark", "Slot121", "Remove"}));
  EXPECT_EQ(words, (std::vector<uint32_t>{0x01000040u, 0x04000068u, bits(1.0f), bits(2.0f), bits(3.0f), bits(1.0f)}));
  EXPECT_EQ(remove.call(0).ecx, kObj);
}

TEST_F(ProjectileTest, StopParksTheProjectile) {
  // Captures the vector handed to the motion record, which has to be all zero.
  std::vector<float> v;
  auto& set = fake(guest_addr::MotionRecord_SetFromVector, "SetFromVector").pops(4).does(
      [&](GuestContext&, const FakeCall& k) { v = floats_at(k.args[0], 4); });
  constexpr uint32_t kItem = 0x570000;
  st8(kMotion + 8, 1);
  // The scene points 4 bytes into the item, so item + 16 is pointer + 12. Only the lowest bit of
  // that byte is cleared: 0x0F becomes 0x0E.
  st32(kScene + 316, kItem + 4);
  st8(kItem + 16, 0x0F);
  EXPECT_EQ(call_this(Projectile_Stop, kObj), 0);
  // Bit 4 is added to the flags already set: 1 | 4 = 5.
  EXPECT_EQ(ld8(kMotion + 8), 5u);
  EXPECT_EQ(set.call(0).ecx, kMotion);
  EXPECT_EQ(v, (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(ld8(kItem + 16), 0x0Eu);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1020), 50.0f);
  // This is the word Projectile_MarkRecordAndTestActive looks at, so a stopped projectile makes
  // that function answer 0.
  EXPECT_EQ(ld32(kObj + 956), 1u);
  // No attachment: nothing cleared, the rest the same.
  st32(kScene + 316, 0);
  // Reset so that the 1 seen afterwards can only come from the second call.
  st32(kObj + 956, 0);
  call_this(Projectile_Stop, kObj);
  EXPECT_EQ(ld32(kObj + 956), 1u);
}

TEST_F(ProjectileTest, HitCallsTheCharacterUnlessShielded) {
  fake(0x600000, "Slot121");
  fake(0x601000, "Slot32").returns(0x42);
  st32(kVt + 4 * 121, 0x600000);
  st32(kVt + 4 * 32, 0x601000);
  auto& report = fake(0x602000, "Report").pops(24);
  st32(kCharVt + 4 * 121, 0x602000);
  fake(guest_addr::GameObject_RemoveEmitterPair19, "Remove");
  auto& flags = fake(guest_addr::Character_TestFlags, "TestFlags").pops(4).returns(0x10);
  auto& find = fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(0);
  // Kind 3 with the flag: only the end.
  st32(kChar + 1352, 3);
  // A non-zero start value proves that the 0 in EAX is set by the function.
  c.g_eax = 5;
  EXPECT_EQ(call_this(Projectile_HitActiveCharacter, kObj, 0u), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Slot121", "Remove", "TestFlags"}));
  EXPECT_EQ(flags.call(0).args[0], 0x10u);
  // Kind 2 is hit even with the flag.
  clear_calls();
  st32(kChar + 1352, 2);
  st32(kObj + 1044, 77);
  call_this(Projectile_HitActiveCharacter, kObj, 0u);
  // TestFlags is missing from the log: for kind 2 the flag is not even asked for. Find comes last
  // and returns 0 here, so no object is notified.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Slot121", "Remove", "Slot32", "Report", "Find"}));
  uint32_t rec = report.call(0).args[3];
  // The result of slot 32, 0x42, is passed on as the fifth argument. The fourth is the address of
  // a hit record with the scene position at 20.
  EXPECT_EQ(std::vector<uint32_t>(report.call(0).args, report.call(0).args + 6),
            (std::vector<uint32_t>{0x20, 2, 1, rec, 0x42, 1}));
  EXPECT_EQ(floats_at(rec + 20, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
  EXPECT_EQ(find.call(0).args[0], 77u);
  EXPECT_EQ(find.call(0).args[1], 0u);
  // The notified object gets slot 50.
  constexpr uint32_t kOther = 0x580000;
  st32(kOther, 0x581000);
  st32(0x581000 + 4 * 50, 0x603000);
  auto& told = fake(0x603000, "Told").pops(4);
  find.returns(kOther);
  // Kind 1 with the flag clear is hit as well, which gives the second report since the calls were
  // cleared.
  flags.returns(0);
  st32(kChar + 1352, 1);
  call_this(Projectile_HitActiveCharacter, kObj, 0u);
  EXPECT_EQ(told.call(0).ecx, kOther);
  EXPECT_EQ(report.calls().size(), 2u);
}

TEST_F(ProjectileTest, EmitterPairSpawnAndRemove) {
  std::vector<std::vector<uint32_t>> spawns;
  fake(guest_addr::SpawnEmitterByKey, "Spawn").returns(0).does([&](GuestContext&, const FakeCall& k) {
    spawns.emplace_back(k.args, k.args + 7);
  });
  st32(kObj + 856, 0x01000094u);
  // The stack pointer must come back unchanged after both seven-argument spawns.
  uint32_t esp0 = c.g_esp;
  EXPECT_EQ(call_this(GameObject_SpawnEmitterPair19, kObj), 0);
  EXPECT_EQ(c.g_esp, esp0);
  ASSERT_EQ(spawns.size(), 2u);
  // Both spawns take their first key from word 856 of the object; they differ only in the second
  // key and in the fourth argument, 1 or 2.
  EXPECT_EQ(spawns[0], (std::vector<uint32_t>{0x01000094u, 0x19000005u, kScene, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, 20}));
  EXPECT_EQ(spawns[1], (std::vector<uint32_t>{0x01000094u, 0x19000006u, kScene, 2, 0xFFFFFFFFu, 0xFFFFFFFFu, 20}));

  constexpr uint32_t kOwner = 0x590000;
  st32(guest_data::CameraOwnerPtr, kOwner);
  auto& ensure = fake(guest_addr::Object_EnsureSub216, "Ensure").returns(kSet);
  // The fake below captures this by reference, so changing it later makes the second emitter turn
  // up. The first key is never found.
  uint32_t found_second = 0;
  auto& findem = fake(guest_addr::EffectSet_FindEmitter, "Find").pops(8).does([&](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.args[0] == 0x19000006u ? found_second : 0u;
  });
  auto& remove = fake(0x604000, "Remove").pops(4);
  st32(kSet, kSetVt);
  st32(kSetVt + 8, 0x604000);
  clear_calls();
  call_this(GameObject_RemoveEmitterPair19, kObj);
  // Both keys are looked up even when the first is missing, and nothing is removed when neither is
  // found.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Ensure", "Find", "Ensure", "Find"}));
  EXPECT_EQ(ensure.call(0).ecx, kOwner);
  EXPECT_EQ(findem.call(0).args[1], kScene);
  found_second = 0x5A0000;
  clear_calls();
  call_this(GameObject_RemoveEmitterPair19, kObj);
  // The set is fetched once more before the removal, which goes through its virtual slot 2, at
  // vtable + 8.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Ensure", "Find", "Ensure", "Find", "Ensure", "Remove"}));
  EXPECT_EQ(remove.call(0).args[0], 0x5A0000u);
  EXPECT_EQ(remove.call(0).ecx, kSet);
}

TEST_F(ProjectileTest, MotionVectorGetter) {
  put_floats(kMotion + 232, {1.0f, 0.0f, -2.0f, 0.5f});
  EXPECT_EQ(call_this(MotionRecord_GetVector232, kMotion, 0x5B0000u), 4);
  // The caller supplies the buffer for the vector, and its address comes back in EAX.
  EXPECT_EQ(c.g_eax, 0x5B0000u);
  EXPECT_EQ(floats_at(0x5B0000, 4), (std::vector<float>{1.0f, 0.0f, -2.0f, 0.5f}));
}

}  // namespace projectile_test
