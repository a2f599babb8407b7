/*
 * Runs the holder, creator and descriptor routines against simulated guest memory, with fakes
 * standing at the guest addresses they call. A test writes a holder's words, calls a routine with
 * the holder as this, then checks EAX, the bytes of arguments popped, the recorded calls and the
 * words left in memory. Holders reach a task in three ways: a held instance, a reference to a
 * pointer kept elsewhere, or the create function of a descriptor. The later tests cover the
 * constructors of the derived holders, the descriptor queries and the create functions, which
 * allocate a block and construct it inside an exception frame.
 */
#include "title/game/global_setup/task_holder.h"

#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/global_setup/menu_screen.h"
#include "title/game/global_setup/object_tree.h"
#include "title/game/global_setup/task_sequence.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/game_global_setup.h"

namespace task_holder_test {

constexpr uint32_t kHolder = 0x500000;
constexpr uint32_t kHolderVtable = 0x501000;
constexpr uint32_t kHook = 0x601000;  // the holder's configure hook (slot 1)
constexpr uint32_t kDescriptor = 0x502000;
constexpr uint32_t kCreate = 0x602000;
constexpr uint32_t kTask = 0x510000;
constexpr uint32_t kTaskVtable = 0x511000;
constexpr uint32_t kTaskSlots = 0x611000;  // the task's slot n at kTaskSlots + 16 n
// The word that kInstanceRef points at; tests store 0 or kTask here to make the reference empty or
// filled.
constexpr uint32_t kRef = 0x503000;
// The block that the faked MemAlloc hands to the create functions.
constexpr uint32_t kBlock = 0x520000;

// Shared setup: a holder with serial -1 and a hookable vtable, a descriptor whose create word is
// kCreate, and a task whose slots lead to distinct fake addresses. The holder's instance,
// reference and descriptor words are left to the tests, since they decide which path is taken.
class TaskHolderTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_vtable(kHolderVtable, {0x600000, kHook, 0x600008});
    put_object(kHolder, kHolderVtable);
    st32(kHolder + TaskHolder::kSerial, 0xFFFFFFFFu);
    st32(kDescriptor + ClassDescriptor::kCreate, kCreate);
    // Fifty slots reach past the highest one faked here, slot 45. Slot 39, for example, leads to
    // 0x611000 + 16 * 39 = 0x611270.
    for (uint32_t n = 0; n < 50; ++n) st32(kTaskVtable + 4 * n, kTaskSlots + 16 * n);
    put_object(kTask, kTaskVtable);
    // Bit 0x8 starts clear so that marking a new task is visible: 0x6 becomes 0xE.
    st32(kTask + TaskNode::kFlags, 0x6);
  }
  // Puts a fake where SetUp pointed slot n of the task's vtable. The pops value is in bytes, so a
  // slot taking one word needs 4.
  FakeGuestFunction& task_slot(uint32_t n, const std::string& name, uint32_t pops) {
    return fake(kTaskSlots + 16 * n, name).pops(pops);
  }
};

// The descriptor is filled in as well, so creation would be possible; the held instance has to win
// over it. The unchanged flags show that a held task is not marked again.
TEST_F(TaskHolderTest, AHeldTaskIsAnsweredWithoutCalls) {
  auto& create = fake(kCreate, "create").returns(kTask);
  auto& hook = fake(kHook, "hook").pops(4);
  st32(kHolder + TaskHolder::kInstance, kTask);
  st32(kHolder + TaskHolder::kDescriptor, kDescriptor);
  EXPECT_EQ(call_this(TaskHolder_Instantiate, kHolder), 0);
  EXPECT_EQ(c.g_eax, kTask);
  EXPECT_TRUE(create.calls().empty());
  EXPECT_TRUE(hook.calls().empty());
  EXPECT_EQ(ld32(kTask + TaskNode::kFlags), 0x6u);
}

// A reference that is set but leads to 0 ends the search: the answer is 0, and the descriptor is
// not used as a fallback.
TEST_F(TaskHolderTest, AReferenceToAZeroWordAnswersZeroFromBothOperations) {
  auto& create = fake(kCreate, "create").returns(kTask);
  st32(kHolder + TaskHolder::kInstanceRef, kRef);
  st32(kRef, 0);
  st32(kHolder + TaskHolder::kDescriptor, kDescriptor);
  for (GuestFn fn : {TaskHolder_Instantiate, TaskHolder_GetOrCreate}) {
    // A leftover value in EAX proves that the 0 is really written by the routine.
    c.g_eax = 0xDEAD;
    EXPECT_EQ(call_this(fn, kHolder), 0);
    EXPECT_EQ(c.g_eax, 0u);
  }
  EXPECT_TRUE(call_log().empty());
  EXPECT_TRUE(create.calls().empty());
  // Once the word is filled, the same reference yields the task, so the pointer is read at call
  // time.
  st32(kRef, kTask);
  call_this(TaskHolder_Instantiate, kHolder);
  EXPECT_EQ(c.g_eax, kTask);
}

// Neither an instance nor a reference is set here, which leaves the descriptor's create function
// as the source of the task.
TEST_F(TaskHolderTest, ANewTaskIsMarkedBeforeTheConfigureHookRuns) {
  auto& create = fake(kCreate, "create").returns(kTask);
  uint32_t flags_at_hook = 0, serial_at_hook = 0;
  auto& hook = fake(kHook, "hook").pops(4);
  // The fields are captured while the hook runs, because a check after the call could not tell
  // whether the marking came before or after it.
  hook.does([&](GuestContext&, const FakeCall&) {
    flags_at_hook = ld32(kTask + TaskNode::kFlags);
    serial_at_hook = ld32(kTask + TaskNode::kSerial);
  });
  st32(kHolder + TaskHolder::kDescriptor, kDescriptor);
  EXPECT_EQ(call_this(TaskHolder_Instantiate, kHolder), 0);
  EXPECT_EQ(c.g_eax, kTask);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"create", "hook"}));
  // The return address identifies the call site: the create call is expected to record the
  // routine's entry plus 1.
  EXPECT_EQ(create.calls()[0].ret, guest_addr::TaskHolder_Instantiate + 1);
  EXPECT_EQ(hook.calls()[0].ecx, kHolder);
  EXPECT_EQ(hook.calls()[0].args[0], kTask);
  EXPECT_EQ(flags_at_hook, 0xEu);
  // The serial comes from the holder, where SetUp stored -1.
  EXPECT_EQ(serial_at_hook, 0xFFFFFFFFu);
  // The holder itself keeps no pointer to the task.
  EXPECT_EQ(ld32(kHolder + TaskHolder::kInstance), 0u);
}

// A create function that fails (the title heap is exhausted) makes both operations answer 0
// without touching the low page, where the title would have marked the missing task.
TEST_F(TaskHolderTest, AFailedCreationAnswersZeroAndWritesNothing) {
  fake(kCreate, "create").returns(0);
  auto& hook = fake(kHook, "hook").pops(4);
  st32(kHolder + TaskHolder::kDescriptor, kDescriptor);
  // A store through a task pointer of 0 lands at the bare field offset, so the patterns at 60 and
  // 72 would reveal any marking of the missing task.
  st32(60, 0x11111111u);
  st32(72, 0x22222222u);
  // MenuHolder_Instantiate is included because it goes on to copy menu parameters into its task,
  // and so must also stop when there is none.
  for (GuestFn fn : {TaskHolder_Instantiate, TaskHolder_GetOrCreate, MenuHolder_Instantiate}) {
    c.g_eax = 0xDEAD;
    EXPECT_EQ(call_this(fn, kHolder), 0);
    EXPECT_EQ(c.g_eax, 0u);
  }
  EXPECT_TRUE(hook.calls().empty());
  EXPECT_EQ(ld32(60), 0x11111111u);
  EXPECT_EQ(ld32(72), 0x22222222u);
}

// Unlike a plain instantiate, which returns a held task without calls, GetOrCreate passes the
// holder through slot 39 even when the task already exists. Two rounds must therefore give two
// reads.
TEST_F(TaskHolderTest, GetOrCreateHandsTheHolderToTheTaskOnEveryCall) {
  auto& read = task_slot(TaskHolder::kTaskReadHolderSlot, "slot39", 4);
  st32(kHolder + TaskHolder::kInstance, kTask);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(call_this(TaskHolder_GetOrCreate, kHolder), 0);
    EXPECT_EQ(c.g_eax, kTask);
  }
  ASSERT_EQ(read.calls().size(), 2u);
  EXPECT_EQ(read.calls()[1].ecx, kTask);
  EXPECT_EQ(read.calls()[1].args[0], kHolder);
}

TEST_F(TaskHolderTest, DeletingDtorsResetTheBaseVtableAndFreeOnBitZero) {
  for (GuestFn fn : {TaskHolder_DeletingDtor, TaskHolderSub_DeletingDtor}) {
    // The setup lambda puts the test vtable back first, so the base vtable seen by the check must
    // have been stored by the destructor.
    expect_deleting_dtor(
        fn, guest_addr::MemFree,
        [&] {
          put_object(kHolder, kHolderVtable);
          return kHolder;
        },
        [&](uint32_t, uint32_t) { EXPECT_EQ(ld32(kHolder), guest_data::TaskHolder_vtable); });
  }
  put_object(kHolder, kHolderVtable);
  EXPECT_EQ(call_this(TaskHolder_dtor, kHolder), 0);
  EXPECT_EQ(ld32(kHolder), guest_data::TaskHolder_vtable);
}

TEST_F(TaskHolderTest, PromptHolderConstructsAndConfiguresOnEveryCall) {
  constexpr uint32_t kData = 0x2EEF10;
  // The result of call_this is the number of argument bytes popped; the one stack word here gives
  // 4.
  EXPECT_EQ(call_this(PromptHolder_ctor, kHolder, kData), 4);
  EXPECT_EQ(c.g_eax, kHolder);
  EXPECT_EQ(ld32(kHolder), guest_data::PromptHolder_vtable);
  EXPECT_EQ(ld32(kHolder + 4), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kHolder + 8), 0u);
  EXPECT_EQ(ld32(kHolder + 12), 0u);
  EXPECT_EQ(ld32(kHolder + 16), guest_data::PromptTask_ClassDescriptor);
  EXPECT_EQ(ld32(kHolder + 20), kData);

  // The task's own vtable leads only to kTaskSlots addresses, so a call recorded here went
  // straight to the Configure routine and not through a slot.
  auto& configure = fake(guest_addr::PromptTask_Configure, "Configure").pops(4);
  st32(kHolder + TaskHolder::kInstance, kTask);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(call_this(PromptHolder_Instantiate, kHolder), 0);
    EXPECT_EQ(c.g_eax, kTask);
  }
  ASSERT_EQ(configure.calls().size(), 2u);
  EXPECT_EQ(configure.calls()[0].ecx, kTask);
  EXPECT_EQ(configure.calls()[0].args[0], kHolder);
  EXPECT_EQ(configure.calls()[0].ret, guest_addr::PromptHolder_Instantiate + 2);

  // Earlier calls are dropped before the empty case: with no held instance and a reference leading
  // to 0, Configure must not run on a missing task.
  configure.clear();
  st32(kHolder + TaskHolder::kInstance, 0);
  st32(kHolder + TaskHolder::kInstanceRef, kRef);
  st32(kRef, 0);
  call_this(PromptHolder_Instantiate, kHolder);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_TRUE(configure.calls().empty());
}

TEST_F(TaskHolderTest, PanelHolderCtorLeavesThePanelParameters) {
  // The fill exposes any word the constructor skips. It runs past kSize so that the word at 68 can
  // show that nothing is written beyond the record.
  for (uint32_t off = 0; off < PanelHolder::kSize + 8; off += 4) st32(kHolder + off, 0xA5A5A5A5u);
  EXPECT_EQ(
      call_this(PanelHolder_ctor, kHolder, guest_data::GlobalPanelHolderData, 0x28000737u, 0u, 30u),
      16);
  EXPECT_EQ(c.g_eax, kHolder);
  struct Word {
    uint32_t offset, value;
  };
  const Word words[] = {
      {0, guest_data::PanelHolder_vtable},
      {4, 0xFFFFFFFFu},
      {8, 0},
      {12, 0},
      {16, guest_data::PanelHolder_DefaultDescriptor},
      {20, 0x0100002Du},
      {24, 0x28000737u},
      {28, 0},
      {32, 0},
      {36, guest_data::GlobalPanelHolderData},
      {40, 0},
      {44, 0x30},
      {48, 0},
      {52, 0},
      {56, 0},
      {60, 30},
      {64, 0x3F800000u},
      {68, 0xA5A5A5A5u},
  };
  // The offset is printed on failure, since the loop would otherwise not tell which word differs.
  for (const Word& w : words) EXPECT_EQ(ld32(kHolder + w.offset), w.value) << w.offset;
}

TEST_F(TaskHolderTest, PanelHolderInitTailTakesTheIdFromEdx) {
  // A non-zero fill separates the words that the routine stores from those it leaves alone, and
  // shows how the flags are combined.
  for (uint32_t off = 0; off < PanelHolder::kSize; off += 4) st32(kHolder + off, 0x01000000u);
  c.g_edx = 0x22000001u;
  // The id slot on the stack (0x9999) is ignored but still popped, hence five words and 20 bytes.
  EXPECT_EQ(call_this(PanelHolder_InitTail, kHolder, 0x1111u, 0x9999u, 5u, 6u, 2.0f), 20);
  EXPECT_EQ(ld32(kHolder + PanelHolder::kId), 0x22000001u);     // not the stack's id
  // 0x30 is merged into the old 0x01000000. A caller that wants exactly 0x30, as the constructor
  // test expects, has to clear the word beforehand.
  EXPECT_EQ(ld32(kHolder + PanelHolder::kFlags), 0x01000030u);  // no clearing first
  EXPECT_EQ(ld32(kHolder + PanelHolder::kData), 0x1111u);
  EXPECT_EQ(ld32(kHolder + PanelHolder::kA), 5u);
  EXPECT_EQ(ld32(kHolder + PanelHolder::kB), 6u);
  EXPECT_EQ(ldf32(kHolder + PanelHolder::kScale), 2.0f);
  // The layout size and the instance keep the fill, so setting them is up to whoever calls this
  // routine.
  EXPECT_EQ(ld32(kHolder + PanelHolder::kLayoutWidth), 0x01000000u);
  EXPECT_EQ(ld32(kHolder + TaskHolder::kInstance), 0x01000000u);
}

TEST_F(TaskHolderTest, MenuHolderCopiesTheMenuParametersOnEveryCall) {
  constexpr uint32_t kItems = 0x347628;
  // The arguments come as descriptor, items, count, while the record stores the count before the
  // items. The descriptor goes into both words 16 and 20.
  EXPECT_EQ(call_this(MenuHolder_ctor, kHolder, kDescriptor, kItems, 8u), 12);
  EXPECT_EQ(c.g_eax, kHolder);
  EXPECT_EQ(ld32(kHolder), guest_data::MenuHolder_vtable);
  EXPECT_EQ(ld32(kHolder + 4), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kHolder + 16), kDescriptor);
  EXPECT_EQ(ld32(kHolder + 20), kDescriptor);
  EXPECT_EQ(ld32(kHolder + 24), 8u);
  EXPECT_EQ(ld32(kHolder + 28), kItems);
  // The layout size and the style are not arguments; the constructor supplies these defaults
  // itself.
  EXPECT_EQ(ldf32(kHolder + 32), 640.0f);
  EXPECT_EQ(ldf32(kHolder + 36), 480.0f);
  EXPECT_EQ(ld32(kHolder + 40), 3u);

  put_vtable(kHolderVtable, {0x600000, kHook, 0x600008});
  put_object(kHolder, kHolderVtable);
  auto& create = fake(kCreate, "create").returns(kTask);
  st32(kHolder + TaskHolder::kInstance, kTask);
  EXPECT_EQ(call_this(MenuHolder_Instantiate, kHolder), 0);
  EXPECT_EQ(c.g_eax, kTask);
  EXPECT_TRUE(create.calls().empty());
  // The parameters reach a task that was already held, so the copy is not tied to creation.
  EXPECT_EQ(ld32(kTask + MenuScreen::kItems), kItems);
  EXPECT_EQ(ld32(kTask + MenuScreen::kItemCount), 8u);
  EXPECT_EQ(ldf32(kTask + MenuScreen::kLayoutWidth), 640.0f);
  EXPECT_EQ(ldf32(kTask + MenuScreen::kLayoutHeight), 480.0f);
  EXPECT_EQ(ld32(kTask + MenuScreen::kStyle), 3u);
}

// The order matters to the item: slot 39 reads the holder, and the menu pointer must be in place
// by the time slot 45 takes the settings.
TEST_F(TaskHolderTest, MenuItemHolderTellsTheItemItsMenuThenItsSettings) {
  constexpr uint32_t kMenu = 0x530000;
  auto& read = task_slot(TaskHolder::kTaskReadHolderSlot, "slot39", 4);
  auto& settings = task_slot(MenuItemScreen::kTakeSettingsSlot, "slot45", 4);
  uint32_t menu_at_settings = 0;
  // Samples the menu field during slot 45, which a check after the call could not date.
  settings.does([&](GuestContext&, const FakeCall&) {
    menu_at_settings = ld32(kTask + MenuItemScreen::kMenu);
  });
  st32(kHolder + TaskHolder::kInstance, kTask);
  st32(kHolder + MenuItemHolder::kItemFlags, 0x4);
  EXPECT_EQ(call_this(MenuItemHolder_Instantiate, kHolder, kMenu), 4);
  EXPECT_EQ(c.g_eax, kTask);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot39", "slot45"}));
  EXPECT_EQ(settings.calls()[0].args[0], kHolder);
  EXPECT_EQ(read.calls()[0].args[0], kHolder);
  EXPECT_EQ(menu_at_settings, kMenu);
  EXPECT_EQ(ld32(kTask + MenuItemScreen::kItemFlags), 0x4u);

  // Without a task neither slot is called, yet the menu argument must still be popped, so the
  // result stays 4.
  clear_calls();
  st32(kHolder + TaskHolder::kInstance, 0);
  st32(kHolder + TaskHolder::kInstanceRef, kRef);
  st32(kRef, 0);
  EXPECT_EQ(call_this(MenuItemHolder_Instantiate, kHolder, kMenu), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_TRUE(call_log().empty());
}

// The callee removes its own arguments, so even a method that does nothing has to pop the right
// amount or the caller's stack would be off.
TEST_F(TaskHolderTest, EmptyMethodsPopTheirArguments) {
  EXPECT_EQ(call_this(EmptyMethod, kHolder), 0);
  EXPECT_EQ(call_this(EmptyMethod_14988, kHolder), 0);
  EXPECT_EQ(call_this(EmptyMethod1, kHolder, 1u), 4);
}

TEST_F(TaskHolderTest, DescriptorQueriesAnswerTheirDescriptors) {
  struct Query {
    GuestFn fn;
    uint32_t descriptor;
  };
  const Query queries[] = {
      {TaskClass_GetDescriptor_12090, guest_data::ClassDescriptor_2EE678},
      {TaskClass_GetDescriptor_128C0, guest_data::ClassDescriptor_2EE668},
      {PromptTask_GetDescriptor, guest_data::PromptTask_ClassDescriptor},
      {TaskClass_GetDescriptor_12B70, guest_data::ClassDescriptor_2EE688},
      {FrontEndPanel_GetDescriptor, guest_data::FrontEndPanel_ClassDescriptor},
      {TaskClass_GetDescriptor_12E20, guest_data::ClassDescriptor_2EE6A8},
      {TaskClass_GetDescriptor_13030, guest_data::ClassDescriptor_2EE6B8},
      {TaskClass_GetDescriptor_132C0, guest_data::ClassDescriptor_2EE6C8},
      {TaskClass_GetDescriptor_13560, guest_data::ClassDescriptor_2EE6D8},
      {TaskClass_GetDescriptor_13770, guest_data::ClassDescriptor_2EE6F8},
      {TaskClass_GetDescriptor_14D40, guest_data::ClassDescriptor_33627C},
      {TaskClass_GetDescriptor_14DD0, guest_data::ClassDescriptor_33626C},
      {TaskClass_GetDescriptor_14E70, guest_data::ClassDescriptor_2EF00C},
      {TaskClass_GetDescriptor_14F10, guest_data::ClassDescriptor_2EF0CC},
      {TaskClass_GetDescriptor_14F30, guest_data::ClassDescriptor_2EF0DC},
      {TaskClass_GetDescriptor_14FC0, guest_data::ClassDescriptor_2EF01C},
  };
  for (const Query& q : queries) {
    // The same task is passed to every query, so the differing answers must come from the
    // functions and not from the object.
    EXPECT_EQ(call_this(q.fn, kTask), 0);
    EXPECT_EQ(c.g_eax, q.descriptor);
  }
}

// One create function with what it should do. Some classes share a constructor, such as
// ScreenObjectA_ctor for two screens; for them the vtable stored afterwards makes the difference.
struct CreateCase {
  GuestFn fn;
  // Guest address of the create function, used to check the allocation's return address and to
  // label failures.
  uint32_t entry;
  uint32_t size;
  uint32_t ctor;
  uint32_t vtable;  // stored after the constructor, or 0
};

TEST_F(TaskHolderTest, CreateFunctionsAllocateAndConstructInsideAnExceptionFrame) {
  const CreateCase cases[] = {
      {GameStartTask_Create, guest_addr::GameStartTask_Create, 45768,
       guest_addr::GameStartTask_ctor, 0},
      {FrontEndRoot_Create, guest_addr::FrontEndRoot_Create, 144, guest_addr::FrontEndRoot_ctor, 0},
      {TaskSequence_Create, guest_addr::TaskSequence_Create, 148, guest_addr::TaskSequence_ctor, 0},
      {PromptTask_Create, guest_addr::PromptTask_Create, 148, guest_addr::PromptTask_ctor, 0},
      {PackageTask_Create, guest_addr::PackageTask_Create, 144, guest_addr::PackageTask_ctor, 0},
      {FrontEndScreen_Create, guest_addr::FrontEndScreen_Create, 376,
       guest_addr::FrontEndScreen_ctor, 0},
      {PlainScreenA_Create, guest_addr::PlainScreenA_Create, 728, guest_addr::ScreenObjectA_ctor,
       guest_data::PlainScreenA_vtable},
      {TimedScreen_Create, guest_addr::TimedScreen_Create, 732, guest_addr::ScreenObjectA_ctor,
       guest_data::TimedScreen_vtable},
      {StorageCheckScreen_Create, guest_addr::StorageCheckScreen_Create, 364,
       guest_addr::ScreenObject_ctor, guest_data::StorageCheckScreen_vtable},
      {IntroSequence_Create, guest_addr::IntroSequence_Create, 152, guest_addr::TaskSequence_ctor,
       guest_data::IntroSequence_vtable},
  };
  constexpr uint32_t kOuterFrame = 0x7000;
  // The word at the FS base heads the chain of exception frames, as in 32-bit Windows. A known
  // outer frame lets the test check both the link and its restoration.
  st32(c.g_fs_base, kOuterFrame);
  for (const CreateCase& k : cases) {
    // Each function runs once with a block and once with a failed allocation.
    for (uint32_t block : {kBlock, 0u}) {
      clear_calls();
      // The fake constructor does not write to the block, so this marker survives unless the
      // create function itself stores a vtable.
      st32(kBlock, 0x12345678);
      auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(block);
      uint32_t handler = 0, state = 0;
      // The frame exists only during the call, so it is inspected from inside the constructor:
      // link at +0, handler at +4, state at +8.
      auto& ctor = fake(k.ctor, "ctor").does([&](GuestContext& g, const FakeCall&) {
        uint32_t frame = ld32(g.g_fs_base);
        EXPECT_EQ(ld32(frame), kOuterFrame);
        handler = ld32(frame + 4);
        state = ld32(frame + 8);
        // Answers this in EAX, as the holder constructors tested above do.
        g.g_eax = g.g_ecx;
      });
      EXPECT_EQ(call_this(k.fn, 0u), 0);
      EXPECT_EQ(c.g_eax, block) << k.entry;
      // The outer frame must be back at the head of the chain on both paths, including the one
      // where allocation fails.
      EXPECT_EQ(ld32(c.g_fs_base), kOuterFrame);
      ASSERT_EQ(alloc.calls().size(), 1u);
      EXPECT_EQ(alloc.calls()[0].args[0], k.size) << k.entry;
      EXPECT_EQ(alloc.calls()[0].args[1], 0u);
      EXPECT_EQ(alloc.calls()[0].ret, k.entry + 1);
      // A block of 0 must not be constructed, and the frame values below were then not captured,
      // so the remaining checks are skipped.
      if (block == 0) {
        EXPECT_TRUE(ctor.calls().empty()) << k.entry;
        continue;
      }
      ASSERT_EQ(ctor.calls().size(), 1u) << k.entry;
      EXPECT_EQ(ctor.calls()[0].ecx, kBlock);
      EXPECT_EQ(handler, guest_addr::TaskCreate_Unwind);
      EXPECT_EQ(state, 0u);
      EXPECT_EQ(ld32(kBlock), k.vtable != 0 ? k.vtable : 0x12345678u) << k.entry;
    }
  }
  // The start-up sequence's own fields.
  EXPECT_EQ(ld32(kBlock + TaskSequence::kTable), guest_data::OwnedObjectArray);
  // These fields are still readable after the loops because IntroSequence is the last case, and
  // its final round, with a block of 0, rewrites only the marker word of kBlock.
  EXPECT_EQ(ld32(kBlock + TaskSequence::kCount), 3u);
  EXPECT_EQ(ld32(kBlock + IntroSequence::kPause), 30u);
}

}  // namespace task_holder_test
