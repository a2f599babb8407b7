/*
 * Runs the WorldEntity330E08 and WorldEntity3310F8 routines against a small hand-built guest
 * memory image and checks what they store, return and call. The fixture places one object, its
 * scene and an active character at fixed addresses and aims the object's vtable at addresses where
 * fakes can answer. A test writes the fields a routine reads, runs it through call_std or
 * call_this, then compares c.g_eax, guest memory, the x87 stack or the recorded calls. The value
 * those two helpers return is checked against four bytes for each stack argument passed. State
 * carries over from step to step within a test, so the order of its steps matters.
 */
#include <bit>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/random_step.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_6.h"
#include "title/symbols/game_object_core.h"

namespace animated_entity_test {

// The blocks lie 0x10000 apart. The largest field offset used here is 1556, so a write to one
// block's field cannot land in its neighbour.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kNode = 0x530000;
constexpr uint32_t kChar = 0x540000;
constexpr uint32_t kCharScene = 0x550000;
constexpr uint32_t kRecord = 0x560000;
constexpr uint32_t kPeer = 0x570000;
constexpr uint32_t kTarget = 0x580000;
constexpr uint32_t kTargetScene = 0x590000;
constexpr uint32_t kSlotBase = 0x600000;  // slot n answers at kSlotBase + 0x100 n
constexpr uint32_t kFsFrame = 0x4800;

uint32_t slot_at(uint32_t n) { return kSlotBase + 0x100 * n; }

// Shared setup: an object with a scene and a filled vtable, an active character with its own scene
// object, and fakes for the animation and object creation calls that several tests inspect.
class AnimatedEntityTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // A known word at the fs base lets CreatorsAndDescriptors check that the creators leave it as
    // they found it.
    st32(c.g_fs_base, kFsFrame);
    // The routines load these floats from guest memory, so expected results depend on the values
    // here. GameClock is 6.0, which is why 6.0 turns up as the time stamp in several expectations,
    // and RandomFloatScale is 1/2^31, which maps a 31-bit draw to a fraction.
    const std::pair<uint32_t, float> constants[] = {
        {guest_data::FloatZero, 0.0f}, {guest_data::FloatOne, 1.0f},
        {guest_data::FloatFive, 5.0f}, {guest_data::FloatTenth, 0.1f},
        {guest_data::FloatTen, 10.0f}, {guest_data::FloatHalf, 0.5f},
        {guest_data::FloatThreeQuarters, 0.75f}, {guest_data::Float_2FE094, 1.25f},
        {guest_data::FloatThreeTenths, 0.3f}, {guest_data::RandomFloatScale, 1.0f / 2147483648.0f},
        {guest_data::GameClock, 6.0f}};
    for (auto [at, v] : constants) stf32(at, v);
    put_object(kObj, kVtable);
    put_vtable(kVtable, {});
    // Gives a distinct address to slots 0 to 189, enough for 184, the highest one faked here. That
    // slot sits at vtable byte 736 and answers at 0x60B800.
    for (uint32_t n = 0; n < 190; ++n) st32(kVtable + 4 * n, slot_at(n));
    st32(kObj + 4, kScene);
    st32(guest_data::ActiveCharacter, kChar);
    // A marker value: Reset is expected to copy it to +1508 when it falls back to the active
    // character.
    st32(kChar + 8, 0x777);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    // The four components differ so that a test can tell which one reached which argument, such as
    // 1.0 in args[0] and 4.0 in args[3].
    put_floats(kCharScene + 200, {1, 2, 3, 4});
  }
  // pops is the number of argument bytes the fake removes from the guest stack, four per argument.
  // It has to match what the calling routine pushed, or the stack is off after the call.
  FakeGuestFunction& slot(uint32_t n, const char* name, int pops = 0) {
    return fake(slot_at(n), name).pops(pops);
  }
  // These member fakes are registered while the fixture is constructed, before SetUp runs. Typed
  // has no pops even though its arguments are read later, because there the caller removes them.
  FakeGuestFunction& restart_ = fake(guest_addr::GameObject_RestartAnimation, "Restart").pops(4);
  FakeGuestFunction& request_ = fake(guest_addr::GameObject_RequestAnimation, "Request").pops(4);
  FakeGuestFunction& entry_ = fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
  FakeGuestFunction& typed_ = fake(guest_addr::CreateTypedObject, "Typed");
};

TEST_F(AnimatedEntityTest, CreatorsAndDescriptors) {
  // Handing out kObj as the allocation makes the creator build in a known block, so the fields it
  // writes can be read back directly.
  fake(guest_addr::MemAlloc, "MemAlloc").returns(kObj);
  auto& base = fake(guest_addr::AnimatedGameObjectBase_Construct, "Base");
  EXPECT_EQ(call_std(WorldEntity330E08_CreateJump), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(base.calls()[0].ecx, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::WorldEntity330E08_vtable);
  EXPECT_EQ(floats_at(kObj + 1528, 2), (std::vector<float>{0.0f, 6.0f}));
  EXPECT_EQ(ld32(kObj + 852), 0x0300002Eu);
  EXPECT_EQ(ld32(kObj + 856), 0x0100006Eu);
  EXPECT_EQ(call_std(WorldEntity3310F8_CreateJump), 0);
  EXPECT_EQ(ld32(kObj), guest_data::WorldEntity3310F8_vtable);
  EXPECT_EQ(ld32(c.g_fs_base), kFsFrame);
  // From here the allocation fails, and the creator must pass the null on as its result.
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  EXPECT_EQ(call_std(WorldEntity3310F8_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_this(WorldEntity330E08_GetTypeDescriptor, kObj), 0);
  EXPECT_EQ(c.g_eax, guest_data::TypeDescriptor330DD4);
  EXPECT_EQ(call_this(WorldEntity3310F8_GetTypeDescriptor, kObj), 0);
  EXPECT_EQ(c.g_eax, guest_data::TypeDescriptor330DE4);
}

TEST_F(AnimatedEntityTest, InitFromResource) {
  // Run before +16 holds a node: the routine returns 0.
  EXPECT_EQ(call_this(WorldEntity330E08_InitFromResource, kObj), 0);
  EXPECT_EQ(c.g_eax, 0u);
  st32(kObj + 16, kNode);
  put_words(kNode + 36, {0xABC});
  // These words start at node +52 and are spread over the object: +52 goes to +1276, +56 to +1500,
  // +60 to +1192, +68 to +980 and +72 to +1188. The zero at +64 leaves the 0x99 already in +1196
  // alone, and the zero at +76 becomes a count of 1.
  put_words(kNode + 52, {0x1235, 3, 0x60, 0, 0x68, 0x72, 0});
  put_floats(kNode + 80, {0.0f});
  put_words(kObj + 1196, {0x99});
  EXPECT_EQ(call_this(WorldEntity330E08_InitFromResource, kObj), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kObj + 952), 0xABCu);
  EXPECT_EQ(ld16(kObj + 1276), 0x1235u);
  EXPECT_EQ(ld32(kObj + 1500), 3u);
  EXPECT_EQ(ld32(kObj + 1192), 0x60u);
  EXPECT_EQ(ld32(kObj + 1196), 0x99u);  // zero keeps
  EXPECT_EQ(ld32(kObj + 980), 0x68u);
  EXPECT_EQ(ld32(kObj + 1188), 0x72u);
  EXPECT_EQ(ldf32(kObj + 1520), 2.0f);  // the zero constant keeps the pause
  EXPECT_EQ(ld32(kObj + 1516), 1u);
  // The low three bits of the word give the starting value: 0x1235 & 7 is 5, stored as 5.0.
  EXPECT_EQ(ldf32(kObj + 1436), 5.0f);  // 0x1235 & 7
  EXPECT_EQ(floats_at(kObj + 1220, 3), (std::vector<float>{2.0f, 2.0f, 6.0f}));
  // A nonzero count is taken as it is, both as the result and in +1516, and a nonzero float at +80
  // replaces the default of 2.0.
  put_words(kNode + 76, {4});
  put_floats(kNode + 80, {0.75f});
  call_this(WorldEntity330E08_InitFromResource, kObj);
  EXPECT_EQ(c.g_eax, 4u);
  EXPECT_EQ(ld32(kObj + 1516), 4u);
  EXPECT_EQ(ldf32(kObj + 1520), 0.75f);
}

TEST_F(AnimatedEntityTest, InitAsSpawned) {
  auto& linked = fake(guest_addr::GameObject_SetLinkedWordBits, "Bits").pops(4);
  // The routine must return this 5 even though Slot137 and Target are called afterwards.
  slot(41, "Slot41").returns(5);
  slot(137, "Slot137");
  auto& target = fake(guest_addr::GameObject_SetTargetPoint, "Target").pops(16);
  put_words(kRecord + 12, {0x12, 0, 0x20, 0x24, 0x28});
  // Only the second component is nonzero, to show the lift: the scene's y goes from 1.0 to 1.3,
  // which is FloatThreeTenths added.
  put_floats(kScene + 200, {0, 1.0f, 0, 0});
  EXPECT_EQ(call_this(WorldEntity330E08_InitAsSpawned, kObj, kRecord), 4);
  EXPECT_EQ(c.g_eax, 5u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Bits", "Bits", "Slot41", "Slot137", "Target"}));
  EXPECT_EQ(linked.calls()[1].args[0], 0xFu);
  EXPECT_EQ(ld32(kObj + 1500), 8u);
  EXPECT_EQ(ld32(kObj + 1196), 0x20u);
  EXPECT_EQ(ld32(kObj + 1192), 0x24u);
  EXPECT_EQ(ld32(kObj + 1200), 0x28u);
  EXPECT_EQ(ld32(kObj + 980), 0x12u);
  EXPECT_EQ(ld32(kObj + 952), 0x43u);
  EXPECT_EQ(ld8(kObj + 1556), 1u);
  EXPECT_EQ(ld8(kObj + 1524), 1u);
  EXPECT_EQ(floats_at(kObj + 1528, 2), (std::vector<float>{0.5f, 6.0f}));
  // The target point is the position of the active character's scene object, {1, 2, 3, 4}, not the
  // object's own.
  EXPECT_EQ(target.calls()[0].args[0], bits(1.0f));
  EXPECT_EQ(target.calls()[0].args[3], bits(4.0f));
  EXPECT_EQ(ldf32(kScene + 204), 1.3f);
}

TEST_F(AnimatedEntityTest, ResetClampsTheScaleAndFollowsTheCharacter) {
  slot(37, "Slot37", 8);
  slot(184, "IdleTest", 16).returns(0);
  fake(guest_addr::GameObject_EnsureAttachment, "Attach").pops(16);
  auto& data = fake(guest_addr::RegisteredObject_GetResourceData, "Data").pops(8).returns(0);
  st32(kObj + 16, kNode);
  // Pairs of input and stored scale. 9.0 is cut to 5.0 and 0.05 raised to 0.1, but 0.0 gives 1.0
  // rather than the lower limit, so zero has to be tested for before clamping.
  const std::pair<float, float> scales[] = {{2.0f, 2.0f}, {9.0f, 5.0f}, {0.05f, 0.1f}, {0.0f, 1.0f}};
  for (auto [in, want] : scales) {
    stf32(kNode + 84, in);
    EXPECT_EQ(call_this(WorldEntity330E08_Reset, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(ldf32(kObj + 628), want);
    EXPECT_EQ(floats_at(kScene + 232, 4), (std::vector<float>{want, want, want, 1.0f}));
    EXPECT_EQ(floats_at(kObj + 772, 3), (std::vector<float>{want, want, want}));
  }
  EXPECT_EQ(ld32(kObj + 1508), 0x777u);
  EXPECT_EQ(data.calls()[0].args[0], 7u);
  // 0xBF800000 is the bit pattern of -1.0f.
  EXPECT_EQ(ld32(kObj + 1536), 0xBF800000u);
  EXPECT_EQ(floats_at(kObj + 1492, 2), (std::vector<float>{1.0f, 6.0f}));
  EXPECT_EQ(ld8(kObj + 1343) & 1u, 1u);
  EXPECT_EQ(restart_.calls().back().args[0], 0x09000002u);  // back to idle
  // A resource object in slot 7 is followed; bit 0x200 of +92 requests its animation.
  constexpr uint32_t kOther = 0x5B0000;
  st32(kOther + 8, 0x888);
  data.returns(kOther);
  st32(kNode + 92, 0x200);
  auto& s127 = slot(127, "Slot127");
  // Drops the calls recorded by the loop above, so the count for Slot127 and the empty restart
  // list describe this one Reset.
  clear_calls();
  call_this(WorldEntity330E08_Reset, kObj);
  EXPECT_EQ(ld32(kObj + 1508), 0x888u);
  EXPECT_EQ(ld32(kObj + 1296), 0x09000117u);
  EXPECT_EQ(s127.calls().size(), 1u);
  EXPECT_TRUE(restart_.calls().empty());
}

TEST_F(AnimatedEntityTest, ActionEventSetsTheIdleCount) {
  st32(guest_data::RandomSeed, 1);
  st32(kRecord + 12, 0x16000001);
  st32(kObj + 968, 0);
  EXPECT_EQ(call_this(WorldEntity330E08_ReceiveEvent, kObj, kRecord, 0u), 8);
  EXPECT_EQ(c.g_eax, 0u);
  // The order of the two draws matters: the first supplies the fraction in +1452 and the second
  // the count in +968. The low two bits of the second plus 5 give a count from 5 to 8.
  uint32_t s1 = next_random_seed(1), s2 = next_random_seed(s1);
  EXPECT_EQ(ld32(guest_data::RandomSeed), s2);
  EXPECT_EQ(ld32(kObj + 968), (s2 & 3u) + 5u);
  EXPECT_EQ(ldf32(kObj + 1452), static_cast<float>(static_cast<double>(s1 >> 1) / 2147483648.0));
  EXPECT_EQ(ld32(kObj + 588), 0x16000001u);
  // The same event with a count still running takes one off it and stores 10.0 in +1452, instead
  // of starting a new count.
  call_this(WorldEntity330E08_ReceiveEvent, kObj, kRecord, 0u);
  EXPECT_EQ(ld32(kObj + 968), (s2 & 3u) + 4u);
  EXPECT_EQ(ldf32(kObj + 1452), 10.0f);
  // A different event code is recorded in +588 but leaves the count as it was.
  st32(kRecord + 12, 0x16000005);
  call_this(WorldEntity330E08_ReceiveEvent, kObj, kRecord, 0u);
  EXPECT_EQ(ld32(kObj + 588), 0x16000005u);
  EXPECT_EQ(ld32(kObj + 968), (s2 & 3u) + 4u);
}

TEST_F(AnimatedEntityTest, AnimationEvents) {
  auto& spawn = fake(guest_addr::SpawnTypedObjectAtObject, "Spawn");
  auto& s169 = slot(169, "Slot169");
  auto& s86 = slot(86, "Slot86");
  slot(184, "IdleTest", 16);
  // The code in +588 selects the reaction. This one spawns an object at the scene, provided that
  // scene +316 is nonzero.
  st32(kObj + 588, 0x16000016);
  EXPECT_EQ(call_this(WorldEntity330E08_HandleAnimationEvents, kObj), 0);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_TRUE(spawn.calls().empty());  // no attachment
  st32(kScene + 316, 0x5C0004);
  call_this(WorldEntity330E08_HandleAnimationEvents, kObj);
  EXPECT_EQ(spawn.calls()[0].args[0], 0x0400006Au);
  EXPECT_EQ(spawn.calls()[0].args[1], kScene);
  st32(kObj + 588, 0x16000019);
  // 0x1000 alone does not lead to the slot 169 call, while 0x3000 does, so bit 0x2000 is what
  // counts.
  st16(kObj + 1276, 0x1000);
  call_this(WorldEntity330E08_HandleAnimationEvents, kObj);
  EXPECT_TRUE(s169.calls().empty());
  st16(kObj + 1276, 0x3000);
  call_this(WorldEntity330E08_HandleAnimationEvents, kObj);
  EXPECT_EQ(s169.calls().size(), 1u);
  // Of the codes tried here whose result is checked, this one returns 1 in al. It also calls slot
  // 86 and sets +944 to all ones.
  st32(kObj + 588, 0x16000020);
  call_this(WorldEntity330E08_HandleAnimationEvents, kObj);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(s86.calls().size(), 1u);
  EXPECT_EQ(ld32(kObj + 944), 0xFFFFFFFFu);
  st32(kObj + 588, 0x16000001);
  call_this(WorldEntity330E08_HandleAnimationEvents, kObj);
  EXPECT_EQ(restart_.calls().back().args[0], 0x09000002u);
}

TEST_F(AnimatedEntityTest, Contacts) {
  auto& hit = slot(153, "Hit", 12);
  auto& touched = slot(79, "Touched");
  struct Case { uint32_t w, flags952, anim, result; size_t hits, touches; };
  // Bit 0x100000 returns 2 whether or not the hit is delivered, and animation 0x09000028, the one
  // ReactToHit requests for a hurt object, holds the hit back. For 0x11, bit 0x8000 of +952 turns
  // the hit into a touch. In the last row neither call is made.
  const Case cases[] = {{0x100000, 0, 0, 2, 1, 0}, {0x100000, 0, 0x09000028, 2, 0, 0},
                        {0x11, 0x8000, 0, 0, 0, 1}, {0x11, 0, 0, 0, 1, 0},
                        {0x02, 0x8000, 0x09000073, 0, 0, 0}};
  for (const Case& k : cases) {
    st32(kRecord + 64, k.w);
    st32(kObj + 952, k.flags952);
    st32(kObj + 964, k.anim);
    // Calls accumulate across rows, so they are cleared to make the counts below apply to one row.
    clear_calls();
    EXPECT_EQ(call_this(WorldEntity330E08_OnContact, kObj, kRecord), 4);
    EXPECT_EQ(c.g_eax, k.result);
    EXPECT_EQ(hit.calls().size(), k.hits);
    EXPECT_EQ(touched.calls().size(), k.touches);
    if (k.hits) {
      EXPECT_EQ(hit.calls()[0].args[0], bits(0.5f));
      EXPECT_EQ(hit.calls()[0].args[2], k.w);
    }
  }
}

TEST_F(AnimatedEntityTest, HitsHurtThenKill) {
  auto& s56 = slot(56, "S56", 4);
  auto& s52 = slot(52, "S52");
  auto& s57 = slot(57, "S57", 4);
  // A nonzero health makes the hit a hurt reaction: the first argument, 0.7, lands in +1452 and
  // the hurt animation is requested.
  stf32(kObj + 1436, 1.0f);
  EXPECT_EQ(call_this(WorldEntity330E08_ReactToHit, kObj, bits(0.7f), 1u, 0x100u), 12);
  EXPECT_EQ(request_.calls()[0].args[0], 0x09000028u);
  EXPECT_EQ(ldf32(kObj + 1452), 0.7f);
  EXPECT_EQ(ld8(kObj + 1348) & 1u, 1u);
  EXPECT_EQ(entry_.calls()[0].args[0], kObj + 1452);
  // Group masks, first match in the order 0x88, 0x44, 0x22.
  call_this(WorldEntity330E08_ReactToHit, kObj, 0u, 0u, 0xCCu);
  EXPECT_EQ(s56.calls().size(), 1u);
  call_this(WorldEntity330E08_ReactToHit, kObj, 0u, 0u, 0x66u);
  EXPECT_EQ(s52.calls().size(), 1u);
  call_this(WorldEntity330E08_ReactToHit, kObj, 0u, 0u, 0x22u);
  EXPECT_EQ(s57.calls()[0].args[0], 0x22u);
  // Health 0: death with the effect object, once.
  stf32(kObj + 1436, 0.0f);
  put_floats(kScene + 200, {1, 2, 3, 4});
  clear_calls();
  call_this(WorldEntity330E08_ReactToHit, kObj, 0u, 0u, 0x11u);
  EXPECT_EQ(typed_.calls()[0].args[0], 0x01000040u);
  EXPECT_EQ(typed_.calls()[0].args[1], 0x04000068u);
  EXPECT_EQ(request_.calls()[0].args[0], 0x09000073u);
  EXPECT_EQ(ld8(kObj + 956) & 8u, 8u);
  EXPECT_EQ(ldf32(kObj + 1452), 0.0f);
  EXPECT_EQ(ldf32(kObj + 1536), 1.0f);
  // The request is a fake that changes no state, so the test has to store the running animation
  // itself.
  st32(kObj + 964, 0x09000073);
  clear_calls();
  call_this(WorldEntity330E08_ReactToHit, kObj, 0u, 0u, 0x100u);
  EXPECT_TRUE(call_log().empty());  // ignored during the death animation
  st32(kObj + 964, 0x09000002);
  call_this(WorldEntity330E08_ReactToHit, kObj, 0u, 0u, 0x100u);
  EXPECT_TRUE(typed_.calls().empty());  // dies again without a second effect
  EXPECT_EQ(ldf32(kObj + 1452), 1.0f);
  // This is the byte InitAsSpawned sets to 1. While it is set hits have no effect, yet the early
  // exit must still remove all 12 bytes of arguments.
  st8(kObj + 1524, 1);
  clear_calls();
  EXPECT_EQ(call_this(WorldEntity330E08_ReactToHit, kObj, 0u, 0u, 0x100u), 12);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(AnimatedEntityTest, AnimationStarters) {
  auto& idle = slot(184, "IdleTest", 16).returns(1);
  // Starting from all ones makes the cleared bits visible: 0x79 means 0x86 was cleared in +1347,
  // and 0xEF means 0x10 was cleared in +1348.
  st8(kObj + 1347, 0xFF);
  st8(kObj + 1348, 0xFF);
  EXPECT_EQ(call_this(WorldEntity330E08_ReturnToIdle, kObj), 0);
  EXPECT_EQ(idle.calls()[0].args[0], bits(1.0f));
  EXPECT_EQ(idle.calls()[0].args[3], bits(4.0f));
  EXPECT_EQ(restart_.calls()[0].args[0], 0x09000002u);
  EXPECT_EQ(ldf32(kObj + 1452), 10.0f);
  EXPECT_EQ(ld32(kObj + 968), 4u);
  EXPECT_EQ(ld8(kObj + 1347), 0x79u);
  EXPECT_EQ(ld8(kObj + 1348), 0xEFu);

  auto& group = fake(guest_addr::ListenerRegistry_NotifyGroup, "Group").pops(8);
  // Bit 10 is 0x400, the same value that the group notification is expected to carry in its second
  // argument.
  st16(kObj + 1342, 1u << 10);
  st8(kObj + 1347, 0xFF);
  EXPECT_EQ(call_this(WorldEntity330E08_PlayAnimationD3, kObj, bits(0.25f)), 4);
  EXPECT_EQ(restart_.calls().back().args[0], 0x090000D3u);
  EXPECT_EQ(ldf32(kObj + 1216), 0.25f);
  EXPECT_EQ(entry_.calls().back().args[0], kObj + 1216);
  EXPECT_EQ(group.calls()[0].args[1], 0x400u);
  EXPECT_EQ(ld8(kObj + 1347), 0x74u);

  auto& random = fake(guest_addr::Random_Float, "Random").returns_st0(0.5);
  // With bit 0x10 of +1348 clear, the argument is the wait itself. A zero argument asks for a
  // random one instead, ten times the draw.
  st8(kObj + 1348, 0);
  EXPECT_EQ(call_this(WorldEntity330E08_PlayAnimation2A, kObj, bits(3.0f)), 4);
  EXPECT_EQ(ldf32(kObj + 1452), 3.0f);
  EXPECT_EQ(request_.calls().back().args[0], 0x0900002Au);
  call_this(WorldEntity330E08_PlayAnimation2A, kObj, bits(0.0f));
  EXPECT_EQ(ldf32(kObj + 1452), 5.0f);  // 10 x 0.5
  EXPECT_EQ(random.calls()[0].ecx, guest_data::GameRandomSeed);
  // The forced wait: 0.5 + random, 1.0 inside (0.75, 1], capped at 1.5 above 1.25.
  auto& flags = fake(guest_addr::Character_TestFlags, "Flags").pops(4).returns(0);
  // Worked through: 0.1 gives 0.6 as it is, 0.4 gives 0.9 and is moved up to 1.0, 0.7 gives 1.2 as
  // it is, and 0.9 gives 1.4 and becomes 1.5. The 3.0 passed in is ignored.
  const std::pair<double, float> cases[] = {{0.1, 0.6f}, {0.4, 1.0f}, {0.7, 1.2f}, {0.9, 1.5f}};
  for (auto [r, want] : cases) {
    random.returns_st0(r);
    // The routine clears this bit when it uses it, so every pass has to set it again.
    st8(kObj + 1348, 0x10);
    call_this(WorldEntity330E08_PlayAnimation2A, kObj, bits(3.0f));
    EXPECT_EQ(ldf32(kObj + 1452), want) << r;
    EXPECT_EQ(ld8(kObj + 1348), 0u);
  }
  flags.returns(0x200);
  st8(kObj + 1348, 0x10);
  call_this(WorldEntity330E08_PlayAnimation2A, kObj, bits(3.0f));
  EXPECT_EQ(ldf32(kObj + 1452), 1.5f);
}

TEST_F(AnimatedEntityTest, EngagedPeersSkipTheObjectItself) {
  EXPECT_EQ(call_this(WorldEntity330E08_CountEngagedPeers, kObj), 0);
  EXPECT_EQ(c.g_eax, 0u);  // unlinked
  constexpr uint32_t kPeer2 = 0x5D0000;
  // The object under test sits in the middle of the chain, so the walk has to step over it and
  // carry on to kPeer2.
  std::vector<uint32_t> chain = {kPeer, kObj, kPeer2};
  fake(guest_addr::ListNode_FirstPayload, "First").pops(4).returns(kPeer);
  fake(guest_addr::ListNode_NextPayload, "Next").pops(4).does([&](GuestContext& g, const FakeCall& k) {
    // The walk passes the address of a link embedded at +884, so subtracting 884 recovers the
    // owner. For the last owner the loop finds no successor and eax stays 0, which ends the walk.
    uint32_t owner = k.args[0] - 884;
    g.g_eax = 0;
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
      if (chain[i] == owner) g.g_eax = chain[i + 1];
    }
  });
  // A nonzero +888 marks the object as linked. Without it the call above returned 0.
  st32(kObj + 888, 1);
  // Bit 10 of +1346 marks an engaged peer. The object has it too but must not count itself, and
  // kPeer2 has bit 11 instead, so the expected count is 1.
  st16(kPeer + 1346, 1u << 10);
  st16(kObj + 1346, 1u << 10);
  st16(kPeer2 + 1346, 0x800);
  EXPECT_EQ(call_this(WorldEntity330E08_CountEngagedPeers, kObj), 0);
  EXPECT_EQ(c.g_eax, 1u);
}

TEST_F(AnimatedEntityTest, PointWaitDrawsInTheRange) {
  constexpr uint32_t kEntry = 0x5E0000;
  auto& entry = fake(guest_addr::GameObject_GetPathEntry1168, "Entry").pops(12).does(
      [](GuestContext& g, const FakeCall& k) {
        // The fake fills two outputs: a pointer to the range, two 16-bit words at entry +20, and
        // the flags, where bit 0 asks for a wait.
        st32(k.args[0], kEntry + 20);
        st32(k.args[1], 0x1);
        g.g_eax = kEntry;
      });
  auto& pick = fake(guest_addr::GameObjectP_PickWaypoint, "Pick");
  st16(kEntry + 20, 2);
  st16(kEntry + 22, 6);
  st32(guest_data::RandomSeed, 0);
  st32(kObj + 1208, 3);
  st32(kObj + 736, 0x1234);
  EXPECT_EQ(call_this(WorldEntity330E08_StartPointWait, kObj), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kObj + 736), 0u);
  EXPECT_EQ(entry.calls()[0].args[2], 3u);
  uint32_t seed = next_random_seed(0);
  // The wait is low + (high - low) * fraction, here 2 + 4 * fraction, where the fraction is the
  // 31-bit draw divided by 2^31.
  float want = static_cast<float>(2.0 + 4.0 * static_cast<int32_t>(seed >> 1) / 2147483648.0);
  EXPECT_NEAR(ldf32(kObj + 1456), want, 1e-6);
  EXPECT_EQ(ldf32(kObj + 1460), 6.0f);
  EXPECT_TRUE(pick.calls().empty());
  // No wait flag: the next waypoint instead.
  entry.does([](GuestContext& g, const FakeCall& k) {
    st32(k.args[1], 0x2);
    g.g_eax = kEntry;
  });
  // Stands in for choosing a waypoint by writing +736 of the object in ecx. The routine must
  // return that field as it is after the call.
  pick.does([](GuestContext& g, const FakeCall&) { st32(g.g_ecx + 736, 0x99); });
  call_this(WorldEntity330E08_StartPointWait, kObj);
  EXPECT_EQ(c.g_eax, 0x99u);
  // Bit 8 of +956 is the one ReactToHit sets on death. With it set the result is 0, although +736
  // still holds 0x99.
  st8(kObj + 956, 8);
  call_this(WorldEntity330E08_StartPointWait, kObj);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(AnimatedEntityTest, ApproachPointReactions) {
  auto& flags = fake(guest_addr::Character_TestFlags, "Flags").pops(4).returns(0x200);
  auto& leave = slot(149, "Leave", 4);
  auto& home = slot(151, "Home", 4);
  auto& steer = fake(guest_addr::GameObject_SteerQueryOnRecord, "Steer").pops(4).returns(1);
  auto& target = fake(guest_addr::GameObject_SetTargetPoint, "Target").pops(16);
  fake(guest_addr::GameObject_FaceTargetGuarded, "Face").pops(4).returns_st0(0.0);
  auto& move = fake(guest_addr::GameObjectP_MoveInAreaByRootMotion, "Move");
  slot(34, "Turn", 4).returns_st0(0.0);
  put_floats(kRecord, {5, 6, 7, 8});
  EXPECT_EQ(call_this(WorldEntity330E08_ApproachPoint, kObj, kRecord), 4);
  EXPECT_EQ(leave.calls()[0].args[0], bits(2.0f));
  // This bit makes a later PlayAnimation2A use the forced wait.
  EXPECT_EQ(ld8(kObj + 1348), 0x10u);
  flags.returns(0);
  put_floats(kObj + 672, {1, 2, 3, 4});
  clear_calls();
  call_this(WorldEntity330E08_ApproachPoint, kObj, kRecord);
  EXPECT_EQ(home.calls()[0].args[0], 1u);
  // The point at +672 is copied into the object at +740 and +736 is aimed at the copy, so the
  // destination lies in the object's own storage.
  EXPECT_EQ(floats_at(kObj + 740, 4), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(ld32(kObj + 736), kObj + 740);
  EXPECT_EQ(ld16(kObj + 560), 0x20u);
  st16(kObj + 560, 0x10);
  clear_calls();
  // Face and Turn return a float on the x87 stack that the routine has to discard. An unchanged
  // top shows that no register stays occupied after the call.
  uint32_t top = c.g_fpu_top;
  call_this(WorldEntity330E08_ApproachPoint, kObj, kRecord);
  EXPECT_EQ(c.g_fpu_top, top);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Flags", "Steer", "Target", "Face", "Move"}));
  EXPECT_EQ(target.calls()[0].args[0], bits(5.0f));
  EXPECT_EQ(move.calls()[0].ecx, kObj);
  // When the steer query fails, the object turns through slot 34 instead of setting and facing the
  // record's point, and it still moves.
  steer.returns(0);
  clear_calls();
  call_this(WorldEntity330E08_ApproachPoint, kObj, kRecord);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Flags", "Steer", "Turn", "Move"}));
}

TEST_F(AnimatedEntityTest, TurnTowardTarget) {
  auto& lerp = fake(guest_addr::AngleLerp, "Lerp").returns_st0(0.5);
  EXPECT_EQ(call_this(WorldEntity330E08_TurnTowardTarget, kObj, bits(0.25f)), 4);
  // The result comes back on the x87 stack, so each call needs one fpop before the next check.
  // With no target in +1504 it is 0.0.
  EXPECT_EQ(c.fpop(), 0.0);
  st32(kObj + 1504, kTarget);
  st32(kTarget + 4, kTargetScene);
  put_floats(kScene + 200, {0, 0, 0, 0});
  put_floats(kTargetScene + 200, {0.5f, 0, 0.5f, 0});
  call_this(WorldEntity330E08_TurnTowardTarget, kObj, bits(0.25f));
  EXPECT_EQ(c.fpop(), 0.0);  // too close
  EXPECT_TRUE(lerp.calls().empty());
  // The target is now 3 away along negative z, and the expected angle is 0, so z enters the
  // arctangent negated.
  put_floats(kTargetScene + 200, {0, 0, -3, 0});
  put_floats(kScene + 216, {0, 0.1f, 0, 0});
  call_this(WorldEntity330E08_TurnTowardTarget, kObj, bits(0.25f));
  EXPECT_EQ(c.fpop(), 0.0);  // atan2(0, 3)
  EXPECT_EQ(lerp.calls()[0].args[0], bits(0.1f));
  EXPECT_EQ(lerp.calls()[0].args[2], bits(0.25f));
  // The smoothed angle from AngleLerp goes into the scene, while the value returned above is the
  // raw angle to the target.
  EXPECT_EQ(ldf32(kScene + 220), 0.5f);
}

TEST_F(AnimatedEntityTest, TurnTowardTargetTakesTheAngleOfTheKeptOffset) {
  // The offset to the target needs more than 24 bits at 53-bit steps; FPATAN takes it as the x87
  // holds it and its result is never rounded by the control word. Worked out in python: each
  // difference rounded to 53 or 24 bits, then math.atan2 (the angle is below pi/4). Rounding the
  // offset to floats at 0x037F gives the 0x007F angle.
  fake(guest_addr::AngleLerp, "Lerp").returns_st0(0.5);
  st32(kObj + 1504, kTarget);
  st32(kTarget + 4, kTargetScene);
  put_floats(kScene + 200, {0x1.859862p+6f, 0, 0x1.a3c672p+6f, 0});
  put_floats(kTargetScene + 200, {0x1.4f5148p-5f, 0, -0x1.29b3a0p+7f, 0});
  // Bits 8 and 9 of the control word set the precision, and 0x007F selects 24 bits. The two
  // expected angles are about 1.2e-8 apart, less than one float step near 0.37, so the check
  // compares the bits of the doubles.
  for (auto [cw, want] : {std::pair<uint16_t, uint64_t>{0x037F, 0x3FD77167FADB2EB9ull}, {0x007F, 0x3FD7716807E735C7ull}}) {
    c.g_fpu_cw = cw;
    EXPECT_EQ(call_this(WorldEntity330E08_TurnTowardTarget, kObj, bits(0.25f)), 4);
    EXPECT_EQ(std::bit_cast<uint64_t>(c.fpop()), want) << std::hex << cw;
  }
}

}  // namespace animated_entity_test
