/*
 * Runs guest constructors, factories and destructors against a block at a fixed address and checks
 * the bytes, registers and call order they leave behind. Calls into the rest of the engine are
 * replaced by named fakes that log themselves, so a test can compare the whole sequence and read
 * the ECX and stack arguments each fake received. Words are seeded before a call so that a stored
 * value can be told from one left untouched. The head of the exception frame chain is preset in
 * the fixture, and tests compare it afterwards to show that each frame a routine linked was
 * unlinked again.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_world_entities_6.h"

namespace group_classes_test {

constexpr uint32_t kBlock = 0x500000;
// Stands for the frame already linked when guest code starts. Walks along the chain stop on
// reaching this value, and it must be back at the FS base after a call.
constexpr uint32_t kFsFrame = 0x4800;

class GroupClassesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Set to a value unlike the other defaults, so a field holding 3.5 after construction can be
    // recognised as a copy of the clock.
    stf32(guest_data::GameClock, 3.5f);
    st32(c.g_fs_base, kFsFrame);
  }
};

// One row for each factory and its stub, which must behave alike. The constructor address is
// faked, so the vtable word found in the block afterwards cannot have come from that constructor.
struct FactoryCase {
  void (*create)();
  void (*stub)();
  uint32_t size;
  uint32_t handler;
  uint32_t ctor;
  uint32_t vtable;
};

TEST_F(GroupClassesTest, FactoriesAllocateTheirSizeAndConstruct) {
  const FactoryCase cases[] = {
      {WorldEntity32EAF0_Create, WorldEntity32EAF0_CreateStub, 1248,
       guest_addr::WorldEntity32EAF0_Create_ExceptionHandler, guest_addr::GameObject_Construct,
       guest_data::WorldEntity32EAF0_vtable},
      {WorldEntity32ECD8_Create, WorldEntity32ECD8_CreateStub, 1204,
       guest_addr::WorldEntity32EAF0_Create_ExceptionHandler, guest_addr::GameObject_Construct,
       guest_data::WorldEntity32ECD8_vtable},
      {WorldEntity32F1A0_Create, WorldEntity32F1A0_CreateStub, 1188,
       guest_addr::WorldEntityFactory_ExceptionHandler, guest_addr::HandleTimedObject_Construct,
       guest_data::WorldEntity32F1A0_vtable},
      {WorldEntity32EFA0_Create, WorldEntity32EFA0_CreateStub, 1180,
       guest_addr::WorldEntityFactory_ExceptionHandler, guest_addr::HandleTimedObject_Construct,
       guest_data::WorldEntity32EFA0_vtable},
      {WorldEntity32F3A0_Create, WorldEntity32F3A0_CreateStub, 1212,
       guest_addr::WorldEntityFactory_ExceptionHandler, guest_addr::TimedObject_Construct,
       guest_data::WorldEntity32F3A0_vtable},
      {WorldEntity32F590_Create, WorldEntity32F590_CreateStub, 1176,
       guest_addr::WorldEntityFactory_ExceptionHandler, guest_addr::TimedObject_Construct,
       guest_data::WorldEntity32F590_vtable},
      {WorldEntity32F780_Create, WorldEntity32F780_CreateStub, 1176,
       guest_addr::WorldEntityFactory_ExceptionHandler, guest_addr::TimedObject_Construct,
       guest_data::WorldEntity32F780_vtable},
      {WorldEntity32F970_Create, WorldEntity32F970_CreateStub, 1024,
       guest_addr::WorldEntityFactory_ExceptionHandler, guest_addr::GameObject_Construct,
       guest_data::WorldEntity32F970_vtable},
      {WorldEntity32FB58_Create, WorldEntity32FB58_CreateStub, 1188,
       guest_addr::WorldEntityFactory_ExceptionHandler, guest_addr::TimedObject_Construct,
       guest_data::WorldEntity32FB58_vtable},
  };
  // These are reached from the constructor of the switch post and from the other class with a
  // parameter block; faking them keeps the run inside the code under test.
  fake(guest_addr::SwitchFollowerObject_Reset, "InitFields");
  fake(guest_addr::ObjectParamBlock_ctor, "Params");
  for (const FactoryCase& k : cases) {
    // Nine rows, each run directly and through its stub, with allocation succeeding and failing,
    // give 36 passes.
    for (bool stub : {false, true}) {
      for (bool ok : {true, false}) {
        SCOPED_TRACE(k.size);
        // A zero result plays a failed allocation. The factory must then answer 0 and skip
        // construction.
        auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(ok ? kBlock : 0);
        uint32_t handler = 0;
        // The handler has to be read while the constructor is running, because the factory unlinks
        // its frame before it returns. A derived constructor may link a frame of its own inside
        // the factory's, so the head of the chain is not necessarily the one wanted.
        auto& ctor = fake(k.ctor, "Ctor").does([&](GuestContext& g, const FakeCall&) {
          // The factory's own frame is the outermost one linked.
          uint32_t frame = ld32(g.g_fs_base);
          while (ld32(frame) != kFsFrame) frame = ld32(frame);
          // In an x86 exception frame the first word links to the previous frame and the second,
          // at +4, holds the handler address.
          handler = ld32(frame + 4);
        });
        // Seeds 1176, 1180 and 1184 with A1, A2 and A3, and 1020 with B1, the last word of the
        // 1024-byte object. The checks below use them to tell fields a factory writes from fields
        // it leaves alone.
        put_words(kBlock + 1176, {0xA1, 0xA2, 0xA3});
        put_words(kBlock + 1020, {0xB1});
        uint32_t esp = c.g_esp;
        // The call helper returns the number of argument bytes the callee popped; the factories
        // take none. ESP is compared separately to catch an unbalanced stack on either allocation
        // path.
        EXPECT_EQ(call_std(stub ? k.stub : k.create), 0);
        EXPECT_EQ(c.g_esp, esp);
        EXPECT_EQ(ld32(c.g_fs_base), kFsFrame);
        EXPECT_EQ(alloc.calls()[0].args[0], k.size);
        EXPECT_EQ(alloc.calls()[0].args[1], 0u);
        if (ok) {
          EXPECT_EQ(c.g_eax, kBlock);
          EXPECT_EQ(ctor.calls()[0].ecx, kBlock);
          EXPECT_EQ(handler, k.handler);
          EXPECT_EQ(ld32(kBlock), k.vtable);
        } else {
          EXPECT_EQ(c.g_eax, 0u);
          EXPECT_TRUE(ctor.calls().empty());
        }
        // This class has nothing written at 1176 or 1184 by its factory, so the seeds survive,
        // whether or not the allocation succeeded.
        if (k.vtable == guest_data::WorldEntity32FB58_vtable) {
          EXPECT_EQ(ld32(kBlock + 1176), 0xA1u);  // left as allocated
          EXPECT_EQ(ld32(kBlock + 1184), 0xA3u);
        }
        if (k.vtable == guest_data::WorldEntity32F970_vtable) {
          EXPECT_EQ(ld32(kBlock + 1020), 0xB1u);
        }
        // Here the seeds A2 and A3 must have been replaced by zero. They are the last two words of
        // the 1188-byte object, and the destructor test passes the address of the first one to the
        // sound list calls.
        if (ok && k.vtable == guest_data::WorldEntity32F1A0_vtable) {
          EXPECT_EQ(ld32(kBlock + 1180), 0u);
          EXPECT_EQ(ld32(kBlock + 1184), 0u);
        }
        // Removes the vtable of this pass, so the next pass cannot succeed on a stale one.
        st32(kBlock, 0);
      }
    }
  }
}

// Checks a three-stage build: the base constructor, then the reset of the intermediate class, then
// the parameter block. The vtable is sampled during the reset, since the final table overwrites
// the intermediate one before the constructor returns.
TEST_F(GroupClassesTest, SwitchPostConstructorBuildsTheBaseThenItsOwnFields) {
  uint32_t vtable_at_init = 0;
  fake(guest_addr::GameObject_Construct, "Base");
  fake(guest_addr::SwitchFollowerObject_Reset, "InitFields").does([&](GuestContext& g, const FakeCall&) {
    vtable_at_init = ld32(g.g_ecx);
  });
  auto& params = fake(guest_addr::ObjectParamBlock_ctor, "Params");
  // Both seeds are the opposite of what is expected: the byte must become 1, and the word must
  // lose its low half while keeping its high half.
  st8(kBlock + 1232, 0);
  st32(kBlock + 1220, 0xFFFFFFFFu);
  EXPECT_EQ(call_this(WorldEntity32EAF0_Construct, kBlock), 0);
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Base", "InitFields", "Params"}));
  EXPECT_EQ(vtable_at_init, guest_data::SwitchFollowerObject_vtable);
  EXPECT_EQ(ld32(kBlock), guest_data::WorldEntity32EAF0_vtable);
  // The block starts at 1068 and the first two floats checked below sit 144 bytes later, at 1212.
  // The pop-up class has the same spacing, 1020 to 1164.
  EXPECT_EQ(params.calls()[0].ecx, kBlock + 1068);
  EXPECT_EQ(ld32(kBlock + 956), 2u);
  EXPECT_EQ(floats_at(kBlock + 1212, 2), (std::vector<float>{6.0f, 2.0f}));
  EXPECT_EQ(ld32(kBlock + 1220), 0xFFFF0000u);  // a 16-bit state word
  // The second float, at 1228, is the clock value set in the fixture.
  EXPECT_EQ(floats_at(kBlock + 1224, 2), (std::vector<float>{0.0f, 3.5f}));
  EXPECT_EQ(ld8(kBlock + 1232), 1u);
  EXPECT_EQ(ld32(kBlock + 1236), 0x04000175u);
  EXPECT_EQ(ld32(kBlock + 1240), 0x04000176u);
  // This is the last word of the object: 1244 + 4 gives the 1248 bytes its factory allocates.
  EXPECT_EQ(ld32(kBlock + 1244), 0x04000177u);
  EXPECT_EQ(ld32(c.g_fs_base), kFsFrame);
}

TEST_F(GroupClassesTest, PopUpAndTipperConstructorsSetTheirDefaults) {
  fake(guest_addr::GameObject_Construct, "Base");
  fake(guest_addr::TimedObject_Construct, "Timed");
  auto& params = fake(guest_addr::ObjectParamBlock_ctor, "Params");
  // All bits set, so the check for 0xFFFF0000 shows a 16-bit store of zero.
  put_words(kBlock + 1176, {0xFFFFFFFFu});
  EXPECT_EQ(call_this(WorldEntity32ECD8_Construct, kBlock), 0);
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_EQ(params.calls()[0].ecx, kBlock + 1020);
  EXPECT_EQ(ld32(kBlock), guest_data::WorldEntity32ECD8_vtable);
  EXPECT_EQ(floats_at(kBlock + 1164, 3), (std::vector<float>{6.0f, 14.0f, 2.0f}));
  EXPECT_EQ(ld32(kBlock + 1176), 0xFFFF0000u);
  // Clock copies land at 1184 and 1192. The six floats end at 1180 + 24 = 1204, the size its
  // factory requests.
  EXPECT_EQ(floats_at(kBlock + 1180, 6), (std::vector<float>{0.0f, 3.5f, 0.0f, 3.5f, 0.0f, 0.0f}));
  EXPECT_EQ(ld32(kBlock + 956), 2u);

  // Seeded again because the first constructor already left 0xFFFF0000 at 1176, which would
  // satisfy the check for the second one without any store.
  put_words(kBlock + 1176, {0xFFFFFFFFu});
  put_words(kBlock + 1208, {0xFFFFFFFFu});
  EXPECT_EQ(call_this(WorldEntity32F3A0_Construct, kBlock), 0);
  EXPECT_EQ(ld32(kBlock), guest_data::WorldEntity32F3A0_vtable);
  EXPECT_EQ(ld32(kBlock + 1176), 0xFFFF0000u);
  // Seven floats run from 1180 to 1207, with the clock copy last at 1204. The state word at 1208
  // then completes the 1212-byte object.
  EXPECT_EQ(floats_at(kBlock + 1180, 7),
            (std::vector<float>{0.65f, 2.0f, 1.0f, 0.2f, 0.01f, 0.0f, 3.5f}));
  EXPECT_EQ(ld32(kBlock + 1208), 0xFFFF0000u);
}

// The list is asked first whether anything is playing, and StopList runs just when the answer is
// yes. Stop runs in both cases, and the base destructor comes last.
TEST_F(GroupClassesTest, SoundToggleDestructorStopsItsSounds) {
  for (bool active : {true, false}) {
    // The flag is captured by value because the fake from the last pass, answering 0, is still in
    // use for the deleting destructor after the loop.
    fake(guest_addr::SoundList_IsAnyActive, "Active").does([active](GuestContext& g, const FakeCall&) {
      g.g_eax = active ? 1 : 0;
    });
    auto& stop_list = fake(guest_addr::Sound_StopList, "StopList");
    auto& stop = fake(guest_addr::SoundList_Stop, "Stop").pops(4);
    auto& base = fake(guest_addr::HandleTimedObject_Destruct, "Base");
    // The log is compared as a whole, so entries from the previous pass must go.
    clear_calls();
    // Clears the vtable word, so finding the class's table there afterwards proves the destructor
    // stored it.
    st32(kBlock, 0);
    EXPECT_EQ(call_this(WorldEntity32F1A0_Destruct, kBlock), 0);
    EXPECT_EQ(ld32(kBlock), guest_data::WorldEntity32F1A0_vtable);
    if (active) {
      EXPECT_EQ(call_log(), (std::vector<std::string>{"Active", "StopList", "Stop", "Base"}));
      EXPECT_EQ(stop_list.calls()[0].ecx, kBlock + 1180);
    } else {
      EXPECT_EQ(call_log(), (std::vector<std::string>{"Active", "Stop", "Base"}));
    }
    EXPECT_EQ(stop.calls()[0].ecx, kBlock + 1180);
    EXPECT_EQ(stop.calls()[0].args[0], 0u);
    EXPECT_EQ(base.calls()[0].ecx, kBlock);
    EXPECT_EQ(ld32(c.g_fs_base), kFsFrame);
  }
  // The class's own destructor: its table stored over another word, its sounds stopped, then
  // the base destructor.
  expect_deleting_dtor(
      WorldEntity32F1A0_DeletingDestruct, guest_addr::MemFree,
      [&] {
        st32(kBlock, 0);
        return kBlock;
      },
      [&](uint32_t self, uint32_t) {
        EXPECT_EQ(ld32(self), guest_data::WorldEntity32F1A0_vtable);
        // StopList is absent because the last fake installed by the loop reports no active sound.
        EXPECT_EQ(call_log().first(3), (std::vector<std::string>{"Active", "Stop", "Base"}));
      });
}

// The stub must pass the object on in ECX unchanged and reach the base destructor exactly once.
TEST_F(GroupClassesTest, DestructStubContinuesInTheBaseDestructor) {
  auto& base = fake(guest_addr::HandleTimedObject_Destruct, "Base");
  EXPECT_EQ(call_this(HandleTimedObject_DestructStub, kBlock), 0);
  EXPECT_EQ(base.calls().size(), 1u);
  EXPECT_EQ(base.calls()[0].ecx, kBlock);
}

TEST_F(GroupClassesTest, DescriptorGettersAnswerTheirRecords) {
  const std::pair<void (*)(), uint32_t> cases[] = {
      {GetTypeDescriptor32EAB4, guest_data::TypeDescriptor32EAB4},
      {GetTypeDescriptor32EAC4, guest_data::TypeDescriptor32EAC4},
      {GetTypeDescriptor32EEBC, guest_data::TypeDescriptor32EEBC},
      {GetTypeDescriptor32EECC, guest_data::TypeDescriptor32EECC},
      {GetTypeDescriptor32EEDC, guest_data::TypeDescriptor32EEDC},
      {GetTypeDescriptor32EEEC, guest_data::TypeDescriptor32EEEC},
      {GetTypeDescriptor32EEFC, guest_data::TypeDescriptor32EEFC},
      {GetTypeDescriptor32EF0C, guest_data::TypeDescriptor32EF0C},
      {GetTypeDescriptor32EF1C, guest_data::TypeDescriptor32EF1C},
  };
  for (auto [fn, want] : cases) {
    // Each getter is called with an object in ECX and must answer the fixed address of its record
    // in EAX.
    EXPECT_EQ(call_this(fn, kBlock), 0);
    EXPECT_EQ(c.g_eax, want);
  }
}

}  // namespace group_classes_test
