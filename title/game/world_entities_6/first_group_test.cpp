/*
 * Checks a group of game-object functions by running them on hand-built records in guest memory
 * and comparing registers, fields and recorded calls. The shared fixture lays out one object, its
 * scene, a character and their vtables, and the piston and dial fixtures add the fields their
 * updates read. Functions that the tested code calls are replaced by fakes, which log calls in
 * order, record arguments and supply the results that steer a branch. Factories come first, then a
 * piston that runs through numbered states, then a dial that turns a needle by a value, and last a
 * plain model object. Fields are addressed by byte offset from the object's start, so a change of
 * layout must be matched in both the set-up and the expectations.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_6.h"

namespace first_group_test {

// Guest addresses for the records and fake functions. They lie at least 0x1000 bytes apart, more
// than the largest allocation tested (1504 bytes), so writes to one record do not reach the next.
constexpr uint32_t kBlock = 0x500000;
constexpr uint32_t kObj = 0x510000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kVtable = 0x530000;
constexpr uint32_t kNode = 0x540000;
constexpr uint32_t kChar = 0x550000;
constexpr uint32_t kCharVtable = 0x560000;
constexpr uint32_t kSlot32 = 0x570000;
constexpr uint32_t kSlot37 = 0x571000;
constexpr uint32_t kCharSlot = 0x572000;
constexpr uint32_t kFirstItem = 0x580000;
constexpr uint32_t kNeedle = 0x590000;
constexpr uint32_t kModel = 0x5A0000;
constexpr uint32_t kRecord = 0x5B0000;
// Stands for the frame already linked at the fs base before a call. The factory test expects this
// same value there afterwards, which shows that the factory's own frame was taken off.
constexpr uint32_t kFsFrame = 0x4800;

class FirstGroupTest : public GuestTest {
 protected:
  // Slot n of a vtable is at byte 4 * n, so slot 32 is at 128 and slot 121 at 484. The single
  // slots are stored after put_vtable so that their fake addresses are the ones that remain.
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    // An odd but exactly representable time, so a field that reads 7.25 can be recognised as
    // copied from the clock.
    stf32(guest_data::GameClock, 7.25f);
    st32(c.g_fs_base, kFsFrame);
    put_object(kObj, kVtable);
    put_vtable(kVtable, {});
    st32(kVtable + 4 * 32, kSlot32);
    st32(kVtable + 4 * 37, kSlot37);
    put_object(kChar, kCharVtable);
    put_vtable(kCharVtable, {});
    st32(kCharVtable + 4 * 121, kCharSlot);
  }
  // A result of 0 drives the failed-allocation path. The factory test calls this every round and
  // expects one recorded call, so it relies on a new registration starting with an empty call
  // list.
  FakeGuestFunction& alloc_(bool ok) {
    return fake(guest_addr::MemAlloc, "MemAlloc").returns(ok ? kBlock : 0);
  }
};

// --- factories -------------------------------------------------------------------------------

struct FactoryCase {
  void (*create)();
  // A second entry point to the same factory, held to the same expectations as create.
  void (*stub)();
  uint32_t size;
  // Expected in the second word of the factory's frame while the constructor runs.
  uint32_t handler;
  uint32_t ctor;  // the base or the whole constructor
  uint32_t vtable;  // 0: the constructor writes it
};

// Seven factories, two entry points and two allocation results give 28 rounds.
TEST_F(FirstGroupTest, FactoriesAllocateConstructAndUnlinkTheirFrame) {
  const FactoryCase cases[] = {
      {WorldEntity3090E0_Create, WorldEntity3090E0_CreateStub, 1232,
       guest_addr::WorldEntityFactoryA_ExceptionHandler, guest_addr::TrackerObject_Construct, 0},
      {WorldEntity32DFD8_Create, WorldEntity32DFD8_CreateStub, 1040,
       guest_addr::WorldEntityFactoryA_ExceptionHandler, guest_addr::GameObject_Construct,
       guest_data::WorldEntity32DFD8_vtable},
      {WorldEntity3092C8_Create, WorldEntity3092C8_CreateStub, 1056,
       guest_addr::WorldEntityFactoryA_ExceptionHandler, guest_addr::LinkedTimerObject_Construct, 0},
      {WorldEntity32E1C0_Create, WorldEntity32E1C0_CreateStub, 1504,
       guest_addr::WorldEntityFactoryA_ExceptionHandler,
       guest_addr::AnimatedGameObjectBase_Construct, guest_data::WorldEntity32E1C0_vtable},
      {WorldEntity32E6E8_Create, WorldEntity32E6E8_CreateStub, 1040,
       guest_addr::WorldEntityFactoryB_ExceptionHandler, guest_addr::GameObject_Construct,
       guest_data::WorldEntity32E6E8_vtable},
      {WorldEntity32E8D0_Create, WorldEntity32E8D0_CreateStub, 1024,
       guest_addr::WorldEntityFactoryB_ExceptionHandler, guest_addr::GameObject_Construct,
       guest_data::WorldEntity32E8D0_vtable},
      {WorldEntity32E500_Create, WorldEntity32E500_CreateStub, 1048,
       guest_addr::WorldEntityFactoryB_ExceptionHandler, guest_addr::GameObject_Construct,
       guest_data::WorldEntity32E500_vtable},
  };
  for (const FactoryCase& k : cases) {
    for (bool stub : {false, true}) {
      for (bool ok : {true, false}) {
        SCOPED_TRACE(k.size);
        auto& alloc = alloc_(ok);
        uint32_t seen_handler = 0;
        // The frame is linked only during the factory call, so the handler and state have to be
        // read from inside the constructor fake. Returning ecx in eax hands the object pointer
        // back as a constructor does.
        auto& ctor = fake(k.ctor, "Ctor").does([&](GuestContext& g, const FakeCall&) {
          uint32_t frame = ld32(g.g_fs_base);
          seen_handler = ld32(frame + 4);
          EXPECT_EQ(ld32(frame + 8), 0u);  // state 0 while constructing
          g.g_eax = g.g_ecx;
        });
        uint32_t esp = c.g_esp;
        EXPECT_EQ(call_std(stub ? k.stub : k.create), 0);
        // An equal stack pointer shows that the factory removed its frame and all arguments it
        // pushed, on the failure path too.
        EXPECT_EQ(c.g_esp, esp);
        EXPECT_EQ(ld32(c.g_fs_base), kFsFrame);
        ASSERT_EQ(alloc.calls().size(), 1u);
        EXPECT_EQ(alloc.calls()[0].args[0], k.size);
        EXPECT_EQ(alloc.calls()[0].args[1], 0u);
        if (ok) {
          EXPECT_EQ(c.g_eax, kBlock);
          ASSERT_EQ(ctor.calls().size(), 1u);
          EXPECT_EQ(ctor.calls()[0].ecx, kBlock);
          EXPECT_EQ(seen_handler, k.handler);
          // With the constructor faked, nothing writes the vtable of a case marked 0, so there is
          // nothing to compare.
          if (k.vtable != 0) {
            EXPECT_EQ(ld32(kBlock), k.vtable);
          }
        } else {
          EXPECT_EQ(c.g_eax, 0u);
          // A null block must skip construction and come back as a null result.
          EXPECT_TRUE(ctor.calls().empty());
        }
        // Clears the vtable word. Otherwise the value left by create would satisfy the check for
        // the stub, which expects the same one.
        st32(kBlock, 0);
      }
    }
  }
}

TEST_F(FirstGroupTest, InlineConstructorsSetTheirDefaults) {
  alloc_(true);
  // These fakes write nothing to the block, so the values found there afterwards come from the
  // factory's own code.
  fake(guest_addr::GameObject_Construct, "Ctor");
  fake(guest_addr::AnimatedGameObjectBase_Construct, "Ctor");
  // Distinct markers show which words are left alone: 1020 and 1028 keep theirs, while 1024, 1032
  // and 1036 are overwritten.
  put_words(kBlock + 1020, {0xAAAA, 0xBBBB, 0xCCCC, 0xDDDD, 0xEEEE});
  call_std(WorldEntity32DFD8_Create);
  EXPECT_EQ(ld32(kBlock + 1020), 0xAAAAu);  // not written
  EXPECT_EQ(ld32(kBlock + 1024), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kBlock + 1028), 0xCCCCu);  // not written
  EXPECT_EQ(ldf32(kBlock + 1032), 0.0f);
  EXPECT_EQ(ldf32(kBlock + 1036), 7.25f);

  call_std(WorldEntity32E1C0_Create);
  EXPECT_EQ(ld32(kBlock + 852), 0x0300002Eu);
  EXPECT_EQ(ld32(kBlock + 856), 0x0100013Bu);

  // An integer 1 read as a float is a tiny number, neither 0.0 nor 1.0, so each of the five floats
  // must really be written to pass.
  put_words(kBlock + 1020, {1, 1, 1, 1, 1});
  call_std(WorldEntity32E6E8_Create);
  EXPECT_EQ(floats_at(kBlock + 1020, 5),
            (std::vector<float>{0.0f, 0.0f, 1.0f, 0.0f, 4.712389f}));
  // The bit pattern of 4.712389f, three quarters of a full turn in radians, checked exactly as
  // well as by value.
  EXPECT_EQ(ld32(kBlock + 1036), 0x4096CBE4u);

  put_words(kBlock + 956, {5});
  // Seven words cover 1020 to 1044. The 7 lands on 1032, the state word, which has to survive
  // construction.
  put_words(kBlock + 1020, {1, 1, 1, 7, 1, 1, 1});
  call_std(WorldEntity32E500_Create);
  EXPECT_EQ(ld32(kBlock + 956), 0u);
  EXPECT_EQ(floats_at(kBlock + 1020, 3), (std::vector<float>{1.0f, 0.5f, 9.0f}));
  EXPECT_EQ(ld32(kBlock + 1032), 7u);  // the state is left to the set-up
  EXPECT_EQ(floats_at(kBlock + 1036, 3), (std::vector<float>{0.0f, 0.0f, 7.25f}));
}

TEST_F(FirstGroupTest, DescriptorGettersAnswerTheirRecords) {
  const std::pair<void (*)(), uint32_t> cases[] = {
      {GetTypeDescriptor32DF64, guest_data::TypeDescriptor32DF64},
      {GetTypeDescriptor32DF84, guest_data::TypeDescriptor32DF84},
      {GetTypeDescriptor32E4AC, guest_data::TypeDescriptor32E4AC},
      {GetTypeDescriptor32E4BC, guest_data::TypeDescriptor32E4BC},
      {GetTypeDescriptor32E4CC, guest_data::TypeDescriptor32E4CC},
  };
  for (auto [fn, want] : cases) {
    // The return value is the number of argument bytes popped, 0 here, and the descriptor's
    // address is the answer in eax.
    EXPECT_EQ(call_this(fn, kObj), 0);
    EXPECT_EQ(c.g_eax, want);
  }
}

// --- the piston ------------------------------------------------------------------------------

class PistonTest : public FirstGroupTest {
 protected:
  void SetUp() override {
    FirstGroupTest::SetUp();
    st32(kObj + 4, kScene);
    st32(guest_data::ActiveCharacter, kChar);
    // Step per update when extending, step when retracting, and full reach. The state is kept at
    // 1032, the current offset at 1036 and the hold timer from 1040.
    put_floats(kObj + 1020, {1.0f, 0.5f, 9.0f});
  }
  // The fakes are registered by member initialisers, so they exist before SetUp runs. The pops
  // value is the argument bytes the callee removes: 4 for one argument, 20 for the five of the hit
  // call.
  FakeGuestFunction& place_ = fake(guest_addr::PlaceAlongLocalY, "Place").pops(4);
  FakeGuestFunction& sound_ = fake(guest_addr::Sound_StartAtObject, "Sound");
  FakeGuestFunction& slot32_ = fake(kSlot32, "Slot32").pops(4).returns(0x3232);
  FakeGuestFunction& hit_ = fake(kCharSlot, "Hit").pops(20);
  // Read when the touch fake is called, not when it is registered, so a test can set it at any
  // time before an update.
  bool touching_ = false;
  FakeGuestFunction& touch_ = fake(guest_addr::Object_TouchesActiveCharacter, "Touch")
                                  .does([this](GuestContext& g, const FakeCall& k) {
                                    // The caller must prepare the result record before the touch
                                    // test: all ones at +56 and zero at +68.
                                    EXPECT_EQ(ld32(k.args[1] + 56), 0xFFFFFFFFu);
                                    EXPECT_EQ(ld32(k.args[1] + 68), 0u);
                                    g.g_eax = touching_ ? 1 : 0;
                                  });
  // Runs one update and checks that the last placement received the offset as it stands after the
  // move, not before it.
  void update() {
    EXPECT_EQ(call_this(WorldEntity32E500_Update, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(place_.calls().back().args[0], ld32(kObj + 1036));
  }
};

TEST_F(PistonTest, SetupReadsTheResourceAndTurnsANegativeReach) {
  fake(guest_addr::GameObject_SnapshotTransform, "Snapshot");
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20);
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  auto& slot37 = fake(kSlot37, "Slot37").pops(8);
  st32(kObj + 16, kNode);
  // The reach of -4.0 is stored as 4.0 at 1028, and 0.25 becomes the retract step at 1024. The
  // zero between them leaves 1020 at the fixture's 1.0.
  put_floats(kNode + 52, {-4.0f, 0.0f, 0.25f});
  // Starts in a state other than rest so that the reset to 0 can be seen.
  st32(kObj + 1032, 3);
  EXPECT_EQ(call_this(WorldEntity32E500_Init, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Snapshot", "Attach", "Mask", "Slot37"}));
  EXPECT_EQ(attach.calls()[0].args[0], 0x020000DDu);
  EXPECT_EQ(attach.calls()[0].args[4], 1u);
  EXPECT_EQ(mask.calls()[0].ecx, kScene);
  EXPECT_EQ(mask.calls()[0].args[0], guest_data::AssetManager);
  EXPECT_EQ(mask.calls()[0].args[1], 1u);
  EXPECT_EQ(slot37.calls()[0].args[0], 0u);
  EXPECT_EQ(floats_at(kObj + 1020, 3), (std::vector<float>{1.0f, 0.25f, 4.0f}));
  EXPECT_EQ(ld32(kObj + 956), 1u);
  EXPECT_EQ(ld32(kObj + 1032), 0u);

  // Without a scene the set-up answers -1 and stops before its first call.
  st32(kObj + 4, 0);
  clear_calls();
  EXPECT_EQ(call_this(WorldEntity32E500_Init, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(PistonTest, MessageOneStartsOnlyFromRestAndIsAlwaysForwarded) {
  auto& notify = fake(guest_addr::ListenerRegistry_NotifySlot, "Notify").pops(12);
  // Message, state before, state after. Only message 1 in state 0 changes anything; a piston that
  // is extending, holding or retracting carries on undisturbed.
  const uint32_t cases[][3] = {{1, 0, 1}, {1, 1, 1}, {1, 2, 2}, {1, 3, 3}, {2, 0, 0}};
  for (auto& k : cases) {
    st32(kObj + 1032, k[1]);
    EXPECT_EQ(call_this(WorldEntity32E500_HandleMessage, kObj, k[0], 0x99u), 8);
    EXPECT_EQ(ld32(kObj + 1032), k[2]);
    EXPECT_EQ(notify.calls().back().ecx, guest_data::ListenerRegistry);
    EXPECT_EQ(notify.calls().back().args[0], kObj);
    EXPECT_EQ(notify.calls().back().args[1], k[0]);
    // The second parameter, 0x99, is not passed on; listeners get 0 in its place.
    EXPECT_EQ(notify.calls().back().args[2], 0u);
  }
}

TEST_F(PistonTest, ExtendsInNineUpdatesHoldsRetractsInEighteen) {
  auto& timer = fake(guest_addr::CountdownTimer_Update, "Timer");
  st32(kObj + 1032, 1);
  // Each update adds 1.0, so the offset is 8.0 after the loop and the state is still 1. The ninth
  // reaches 9.0, moves to state 2 and plays the sound once.
  for (int i = 1; i <= 8; ++i) {
    update();
    EXPECT_EQ(ld32(kObj + 1032), 1u);
  }
  EXPECT_TRUE(sound_.calls().empty());
  update();
  EXPECT_EQ(ldf32(kObj + 1036), 9.0f);
  EXPECT_EQ(ld32(kObj + 1032), 2u);
  ASSERT_EQ(sound_.calls().size(), 1u);
  EXPECT_EQ(sound_.calls()[0].args[0], 0x1AF00169u);
  EXPECT_EQ(sound_.calls()[0].args[1], kScene);
  // Entering the hold loads the timer at 1040 with 0.1 and the current clock.
  EXPECT_EQ(floats_at(kObj + 1040, 2), (std::vector<float>{0.1f, 7.25f}));
  EXPECT_EQ(touch_.calls().size(), 9u);  // also in the update that reached full reach

  // The faked timer decides when the hold ends: 0 stays in state 2, nonzero moves to state 3. That
  // update only changes the state, so the offset is still 9.0 when retraction begins.
  timer.returns(0);
  update();
  EXPECT_EQ(ld32(kObj + 1032), 2u);
  EXPECT_EQ(timer.calls().back().ecx, kObj + 1040);
  timer.returns(1);
  update();
  EXPECT_EQ(ld32(kObj + 1032), 3u);
  // The count has not grown, so holding does not test for contact.
  EXPECT_EQ(touch_.calls().size(), 9u);

  // Seventeen steps of 0.5 take 9.0 down to 0.5, and the eighteenth reaches 0.0 and returns to
  // rest. The timer is then loaded with 2.0.
  for (int i = 1; i <= 17; ++i) update();
  EXPECT_EQ(ld32(kObj + 1032), 3u);
  EXPECT_EQ(ldf32(kObj + 1036), 0.5f);
  update();
  EXPECT_EQ(ld32(kObj + 1032), 0u);
  EXPECT_EQ(ldf32(kObj + 1036), 0.0f);
  EXPECT_EQ(floats_at(kObj + 1040, 2), (std::vector<float>{2.0f, 7.25f}));
}

TEST_F(PistonTest, RetractionOvershootIsClampedAndFullReachCopied) {
  // Steps that do not divide the reach evenly. Retracting gives 0.5 - 0.75 = -0.25, stored as 0.0;
  // extending gives 3.0 + 2.5 = 5.5, stored as the full reach of 4.0.
  put_floats(kObj + 1020, {2.5f, 0.75f, 4.0f});
  st32(kObj + 1032, 3);
  stf32(kObj + 1036, 0.5f);
  update();
  EXPECT_EQ(ldf32(kObj + 1036), 0.0f);
  EXPECT_EQ(ld32(kObj + 1032), 0u);

  st32(kObj + 1032, 1);
  stf32(kObj + 1036, 3.0f);
  update();
  EXPECT_EQ(ldf32(kObj + 1036), 4.0f);
  EXPECT_EQ(ld32(kObj + 1032), 2u);
}

TEST_F(PistonTest, APushHitIsPassedToTheActiveCharacter) {
  touching_ = true;
  st32(kObj + 1032, 1);
  update();
  // The object's slot 32 has to run before the hit because its result is the hit's last argument.
  // Placement comes after both.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Touch", "Slot32", "Hit", "Place"}));
  EXPECT_EQ(touch_.calls()[0].args[0], kScene);
  EXPECT_EQ(slot32_.calls()[0].ecx, kObj);
  EXPECT_EQ(slot32_.calls()[0].args[0], 1u);
  const FakeCall& hit = hit_.calls()[0];
  EXPECT_EQ(hit.ecx, kChar);
  EXPECT_EQ(hit.args[0], 32u);
  EXPECT_EQ(hit.args[1], 0u);
  EXPECT_EQ(hit.args[2], 1u);
  // The character receives a pointer 4 bytes into the record that the touch test was given.
  EXPECT_EQ(hit.args[3], touch_.calls()[0].args[1] + 4);
  EXPECT_EQ(hit.args[4], 0x3232u);

  // No active character: nobody to tell.
  st32(guest_data::ActiveCharacter, 0);
  // Back to the start of an extension with contact still reported, so only the absent character
  // can explain why no second hit is recorded.
  st32(kObj + 1032, 1);
  stf32(kObj + 1036, 0.0f);
  update();
  EXPECT_EQ(hit_.calls().size(), 1u);
}

TEST_F(PistonTest, IdleAndUnknownStatesOnlyPlace) {
  // State 4 has no behaviour of its own and acts like rest: the offset stays put, but the object
  // is still placed.
  for (uint32_t state : {0u, 4u}) {
    st32(kObj + 1032, state);
    stf32(kObj + 1036, 1.5f);
    clear_calls();
    update();
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Place"}));
    EXPECT_EQ(place_.calls().back().ecx, kObj);
    EXPECT_EQ(ldf32(kObj + 1036), 1.5f);
  }
}

// --- the dial and the plain model object -------------------------------------------------------

class DialTest : public FirstGroupTest {
 protected:
  void SetUp() override {
    FirstGroupTest::SetUp();
    st32(kObj + 4, kScene);
    put_floats(kObj + 1020, {0.0f, 0.0f, 1.0f, 0.0f, 4.712389f});
    // The needle is reached through object +4, scene +316 and item +8. Both stored links point 4
    // bytes past the start of their target, so the offsets used here are counted from the record's
    // start, not from the link.
    st32(kScene + 316, kFirstItem + 4);
    st32(kFirstItem + 8, kNeedle + 4);
    // The old angle of 9.0 at 224 and the 1 in byte 126 differ from what an update writes, so an
    // untouched needle can be told from an updated one.
    put_floats(kNeedle + 216, {0.5f, 0.25f, 9.0f, 1.0f});
    st8(kNeedle + 126, 1);
  }
};

TEST_F(DialTest, UpdateTurnsTheNeedleByTheValue) {
  c.g_fpu_cw = 0x007F;
  // The angle is start - (value - base) / range * (end - start). With base and start 0 and range
  // 1, a value of 0.5 gives -0.5 * 4.712389 = -2.3561945.
  const std::pair<float, float> cases[] = {{0.0f, 0.0f}, {0.5f, -2.3561945f}, {1.0f, -4.712389f}};
  for (auto [value, want] : cases) {
    stf32(kObj + 1020, value);
    // Set again in every round because the update clears it.
    st8(kNeedle + 126, 1);
    EXPECT_EQ(call_this(WorldEntity32E6E8_Update, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    // Comparing bits also tells 0.0 from -0.0, which compare equal as floats.
    EXPECT_EQ(bits(ldf32(kNeedle + 224)), bits(want));
    EXPECT_EQ(floats_at(kNeedle + 216, 2), (std::vector<float>{0.5f, 0.25f}));
    EXPECT_EQ(ldf32(kNeedle + 228), 1.0f);
    EXPECT_EQ(ld8(kNeedle + 126), 0u);
  }
  // Base and range move the sweep: (3 - 1) / 4 of the way from 1.0 to 3.0.
  put_floats(kObj + 1020, {3.0f, 1.0f, 4.0f, 1.0f, 3.0f});
  call_this(WorldEntity32E6E8_Update, kObj);
  // Half of the sweep of 2.0 is 1.0, and the start of 1.0 less that is 0.0.
  EXPECT_EQ(ldf32(kNeedle + 224), 0.0f);
}

// value 0.37, base 0.11, range 1.3, start 0.1, end 4.712389: the difference, quotient, sweep and
// product stay on the x87 stack until the angle is stored. Expected bits from the formula with
// each step rounded once (to a double at 0x037F, to 24 bits at 0x007F), worked out apart with
// exact fractions; the steps rounded to floats give 0xBF528DE8 at 0x037F.
TEST_F(DialTest, UpdateKeepsTheStepsAtBothPrecisions) {
  const struct {
    // The x87 control word: 0x037F keeps 53-bit steps and 0x007F keeps 24-bit ones. Roughly, 0.26
    // / 1.3 = 0.2, times 4.612389 is 0.92248, and 0.1 less that is -0.82248. The two results
    // differ by one unit in the last place, so only a bit comparison separates them.
    uint16_t cw;
    uint32_t angle;
  } cases[] = {{0x037F, 0xBF528DE9}, {0x007F, 0xBF528DE8}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    put_floats(kObj + 1020, {0.37f, 0.11f, 1.3f, 0.1f, 4.712389f});
    call_this(WorldEntity32E6E8_Update, kObj);
    EXPECT_EQ(ld32(kNeedle + 224), k.angle);
  }
}

TEST_F(DialTest, AZeroRangeWritesTheInfiniteAngle) {
  // Start and end keep the fixture's values. 1.0 / 0.0 is infinite, stays so when multiplied by
  // the sweep, and turns negative when subtracted from the start. It is stored without a clamp.
  put_floats(kObj + 1020, {1.0f, 0.0f, 0.0f});
  call_this(WorldEntity32E6E8_Update, kObj);
  EXPECT_TRUE(std::isinf(ldf32(kNeedle + 224)));
  EXPECT_LT(ldf32(kNeedle + 224), 0.0f);
}

TEST_F(DialTest, UpdateWithoutANeedleChangesNothing) {
  stf32(kObj + 1020, 0.5f);
  // The chain is cut one link at a time from the needle end: the item's needle, the scene's first
  // item, then the object's scene. Each cut still answers 2, unlike the set-up, which gives -1
  // without a scene.
  st32(kFirstItem + 8, 0);
  call_this(WorldEntity32E6E8_Update, kObj);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ldf32(kNeedle + 224), 9.0f);
  EXPECT_EQ(ld8(kNeedle + 126), 1u);
  st32(kScene + 316, 0);
  call_this(WorldEntity32E6E8_Update, kObj);
  st32(kObj + 4, 0);
  call_this(WorldEntity32E6E8_Update, kObj);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ldf32(kNeedle + 224), 9.0f);
}

TEST_F(DialTest, MessageTakesTheValueAndGoesToEveryAttachment) {
  auto& notify =
      fake(guest_addr::ListenerRegistry_NotifyAllAttachments, "Notify").pops(12);
  constexpr uint32_t kParam = 0x5C0000;
  // The value is found through two steps: the parameter's word at +24 points to a record, and the
  // float is at +4 in that record.
  st32(kParam + 24, kRecord);
  stf32(kRecord + 4, 0.75f);
  EXPECT_EQ(call_this(WorldEntity32E6E8_HandleMessage, kObj, 0x16000001u, kParam), 8);
  EXPECT_EQ(ldf32(kObj + 1020), 0.75f);
  const FakeCall& k = notify.calls()[0];
  EXPECT_EQ(k.ecx, guest_data::ListenerRegistry);
  // Here the original parameter is forwarded, and it comes before the message number.
  EXPECT_EQ((std::vector<uint32_t>{k.args[0], k.args[1], k.args[2]}),
            (std::vector<uint32_t>{kObj, kParam, 0x16000001u}));

  // Another message leaves the value alone and may carry a null parameter, which is forwarded as
  // it is.
  EXPECT_EQ(call_this(WorldEntity32E6E8_HandleMessage, kObj, 7u, 0u), 8);
  EXPECT_EQ(ldf32(kObj + 1020), 0.75f);
  EXPECT_EQ(notify.calls().size(), 2u);
  EXPECT_EQ(notify.calls()[1].args[1], 0u);
}

TEST_F(DialTest, SetupAttachesTheNeedleAtRest) {
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(kModel);
  // The word at +28 of the attached model is passed on as the first argument when the needle is
  // created.
  st32(kModel + 28, 0x5D0000);
  auto& create = fake(guest_addr::CreateItemForTypedRecord, "Create").returns(kNeedle);
  auto& join = fake(guest_addr::SceneObject_Attach, "Join").pops(4);
  auto& rotate = fake(guest_addr::SceneObject_SetVector216, "Rotate").pops(4).does(
      [this](GuestContext&, const FakeCall& k) {
        // Checked during the call, while the four floats behind the pointer are sure to hold what
        // the caller passed.
        EXPECT_EQ(floats_at(k.args[0], 4), (std::vector<float>{0, 0, 0, 0}));
      });
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  auto& slot37 = fake(kSlot37, "Slot37").pops(8);
  // Nonzero values make the clearing visible, and the 0x80 at +16 shows that bit 0 is added
  // without losing the other bits: 0x80 becomes 0x81.
  put_floats(kNeedle + 200, {1, 2, 3, 4});
  put_words(kNeedle + 16, {0x80});
  EXPECT_EQ(call_this(WorldEntity32E6E8_Init, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"Attach", "Create", "Join", "Rotate", "Mask", "Slot37"}));
  EXPECT_EQ(attach.calls()[0].args[0], 0x020000DEu);
  EXPECT_EQ(create.calls()[0].args[0], 0x5D0000u);
  EXPECT_EQ(create.calls()[0].args[1], 0x020000DFu);
  EXPECT_EQ(join.calls()[0].ecx, kScene);
  EXPECT_EQ(join.calls()[0].args[0], kNeedle);
  EXPECT_EQ(rotate.calls()[0].ecx, kNeedle);
  EXPECT_EQ(floats_at(kNeedle + 200, 4), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(ld8(kNeedle + 128), 2u);
  EXPECT_EQ(ld8(kNeedle + 124), 19u);
  EXPECT_EQ(ld8(kNeedle + 16), 0x81u);
  EXPECT_EQ(ld8(kNeedle + 126), 0u);
  EXPECT_EQ(mask.calls()[0].args[1], 3u);
  EXPECT_EQ(slot37.calls()[0].ecx, kObj);

  // No model: no needle, but the groups and the slot still run.
  attach.returns(0);
  clear_calls();
  call_this(WorldEntity32E6E8_Init, kObj);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Attach", "Mask", "Slot37"}));
  // Without a scene even the attach is skipped, unlike the case above, where only the needle is
  // left out.
  st32(kObj + 4, 0);
  clear_calls();
  call_this(WorldEntity32E6E8_Init, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(DialTest, PlainModelObjectAttachesAndJoinsGroups) {
  fake(guest_addr::GameObject_SnapshotTransform, "Snapshot");
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20);
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  EXPECT_EQ(call_this(WorldEntity32E8D0_Init, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // The log ends at the group mask: unlike the piston and the dial, this set-up makes no slot 37
  // call.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Snapshot", "Attach", "Mask"}));
  EXPECT_EQ(attach.calls()[0].args[0], 0x020000DAu);
  EXPECT_EQ(mask.calls()[0].args[1], 3u);
  st32(kObj + 4, 0);
  EXPECT_EQ(call_this(WorldEntity32E8D0_Init, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

}  // namespace first_group_test
