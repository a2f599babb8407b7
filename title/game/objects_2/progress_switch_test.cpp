/*
 * Builds a progress switch in guest memory and runs its routines against recording fakes, checking
 * the object's words, the registers and the arguments the fakes received. The fixture links the
 * object to its scene, record and type record and starts with all progress flags clear; a test
 * then picks which flags read as set. Setting a flag is only recorded and never changes what a
 * later flag test answers, so a test must install the wanted flags before the call. Two tests go
 * through a small trampoline that builds the stack and registers by hand and then enters a routine
 * part way through.
 */
#include <set>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_objects_1.h"

namespace progress_switch_test {

constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kTypeRecord = 0x530000;
constexpr uint32_t kTypeWord = 0x531000;
constexpr uint32_t kItem = 0x540000;
constexpr uint32_t kContact = 0x550000;
constexpr uint32_t kScreen = 0x560000;

class ProgressSwitchTest : public GuestTest {
 protected:
  // The links here lead the init routine from the object to its record at +16 and from the type
  // record to the type word, whose second word, 0x01000099, comes back as the second argument of
  // the attach call.
  void SetUp() override {
    GuestTest::SetUp();
    st32(kSelf + 4, kScene);
    st32(kSelf + 16, kRecord);
    st32(kTypeRecord + 36, kTypeWord);
    st32(kTypeWord + 4, 0x01000099);
    fake(guest_addr::ResourceNode_FindTypeRecord, "Type").returns(kTypeRecord);
    // The pops value is the number of argument bytes the callee removes. It must match the real
    // routine, or the caller's stack pointer is off after the call.
    attach = &fake(guest_addr::GameObject_AttachModelById, "Attach").pops(8).returns(kItem);
    fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
    fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
    mode = &fake(guest_addr::ModelItem_SetMode, "Mode").pops(4);
    pkg = &fake(guest_addr::PackageObject_SetState128ById, "Package").returns(1);
    set = &fake(guest_addr::SetProgressFlag, "Set").pops(4);
    // A default for tests that never mention flags; calling flags again replaces the answer.
    flags({});
  }
  // The answer goes through the pointer in the second argument, while EAX is 1 whether the flag is
  // set or not. The set is captured by value because the fake outlives this call.
  void flags(std::set<uint32_t> on) {
    fake(guest_addr::TestProgressFlag, "Test").pops(8).does([on](GuestContext& g, const FakeCall& q) {
      st32(q.args[1], on.count(q.args[0]) ? 1u : 0u);
      g.g_eax = 1;
    });
  }
  // Flattens the first two arguments of the recorded calls in call order, so {0x02000001, 1,
  // 0x02000002, 0} means two calls: state 1 for the first object, then state 0 for the second.
  std::vector<uint32_t> packages() {
    std::vector<uint32_t> v;
    for (const FakeCall& q : pkg->calls()) {
      v.push_back(q.args[0]);
      v.push_back(q.args[1]);
    }
    return v;
  }
  FakeGuestFunction *attach, *mode, *pkg, *set;
};

TEST_F(ProgressSwitchTest, CreateAndInit) {
  for (uint32_t entry : {guest_addr::ProgressSwitch_Create, guest_addr::ProgressSwitch_Create_Entry4C920}) {
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0x580000);
    fake(guest_addr::GameObject_Construct, "Ctor");
    EXPECT_EQ(icall_std(entry), 0);
    EXPECT_EQ(alloc.call(0).args[0], 1052u);
    EXPECT_EQ(ld32(0x580000), guest_data::ProgressSwitch_vtable);
  }
  // Ids with nothing below their top byte are treated as empty: 0x44000000 and 0x28000000 end up
  // as 0 in the object, but 0x04000000 is replaced by the default 0x040000B7, which is also the id
  // attached.
  put_words(kRecord + 52, {0x44000000, 0x44000050, 0x28000000, 0x04000000, 0x02000001, 0x02000002});
  EXPECT_EQ(call_this(ProgressSwitch_Init, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kSelf + 1020), 0u);
  EXPECT_EQ(ld32(kSelf + 1028), 0u);
  EXPECT_EQ(ld32(kSelf + 1032), 0x040000B7u);
  EXPECT_EQ(attach->call(0).args[0], 0x040000B7u);
  EXPECT_EQ(attach->call(0).args[1], 0x01000099u);
  EXPECT_EQ(ld32(kSelf + 1044), kItem);
  EXPECT_EQ(ld32(kSelf + 1048), 0u);
  EXPECT_EQ(mode->call(0).args[0], 1u);
  EXPECT_EQ(packages(), (std::vector<uint32_t>{0x02000001, 1, 0x02000002, 0}));
  // Its own flag already set: found done.
  flags({0x44000050});
  // Cleared so that packages() shows the second init alone. The mode fake keeps its calls, which
  // is why the last one is read below.
  pkg->clear();
  EXPECT_EQ(call_this(ProgressSwitch_Init, kSelf), 0);
  // Init stores 2 for a switch found done, while a contact stores 1. The model mode and both
  // package states are the reverse of the fresh case.
  EXPECT_EQ(ld32(kSelf + 1048), 2u);
  EXPECT_EQ(mode->calls().back().args[0], 0u);
  EXPECT_EQ(packages(), (std::vector<uint32_t>{0x02000001, 0, 0x02000002, 1}));
  // Without a record the answer is -1 instead of 2.
  st32(kSelf + 16, 0);
  EXPECT_EQ(call_this(ProgressSwitch_Init, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

// Takes one switch through the conditions in turn: the contact's byte at +64, the enabling flag,
// and a state word at +1048 that must still be 0. A refused contact still pops its argument and
// returns 1, so the state word is what tells the cases apart.
TEST_F(ProgressSwitchTest, ContactSwitchesOnceWhileEnabled) {
  auto& notify = fake(guest_addr::ListenerRegistry_NotifyMaskBits, "Notify").pops(12);
  auto& show = fake(guest_addr::ScreenObject_Member396Request, "Show").pops(8);
  st32(guest_data::GameStateInGameScreen, kScreen);
  // In order from +1020: enabling flag, own flag, the word handed to the screen request, model id,
  // and the two package objects. The second package is 0 and gets no call, so packages() holds a
  // single pair below.
  put_words(kSelf + 1020, {0x44000010, 0x440000A3, 0x28000007, 0x040000B7, 0x02000001, 0});
  st32(kSelf + 1044, kItem);
  st8(kContact + 64, 0);
  EXPECT_EQ(call_this(ProgressSwitch_OnContact, kSelf, kContact), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kSelf + 1048), 0u);
  st8(kContact + 64, 1);
  call_this(ProgressSwitch_OnContact, kSelf, kContact);  // enabling flag clear
  EXPECT_EQ(ld32(kSelf + 1048), 0u);
  // The switch's own flag is the last of the five: this contact also sets the completion flag.
  flags({0x44000010, 0x4400009E, 0x4400009F, 0x440000A0, 0x440000A1, 0x440000A2});
  call_this(ProgressSwitch_OnContact, kSelf, kContact);
  EXPECT_EQ(ld32(kSelf + 1048), 1u);
  EXPECT_EQ(set->call(0).args[0], 0x440000A3u);
  EXPECT_EQ(set->count(), 1u);  // the fake's flags do not change: four of five
  EXPECT_EQ(show.call(0).ecx, kScreen);
  EXPECT_EQ(show.call(0).args[0], 0x28000007u);
  EXPECT_EQ(show.call(0).arg_f32(1), 240.0f);
  EXPECT_EQ(notify.call(0).args[0], kSelf);
  EXPECT_EQ(packages(), (std::vector<uint32_t>{0x02000001, 0}));
  // The contact before left 1 here, which would block the next one.
  st32(kSelf + 1048, 0);
  // Now 0x440000A3 reads as set and 0x440000A2 does not. The latter is outside the group of five,
  // so the group is complete and 0x4400013E is set after the switch's own flag.
  flags({0x44000010, 0x4400009E, 0x4400009F, 0x440000A0, 0x440000A1, 0x440000A3});
  set->clear();
  call_this(ProgressSwitch_OnContact, kSelf, kContact);
  // Asserted, not just expected, because the next line reads the second call.
  ASSERT_EQ(set->count(), 2u);
  EXPECT_EQ(set->call(1).args[0], 0x4400013Eu);
  // Switched: further contacts change nothing.
  set->clear();
  call_this(ProgressSwitch_OnContact, kSelf, kContact);
  EXPECT_EQ(set->count(), 0u);
}

// Stands for the contact routine's flow up to an entry: the local word and ESI saved, ESI = this.
enum class SwitchResume { k4B880, k4B881, k4B8A6 };
// The trampoline is mapped as a plain function without parameters, so the test passes its choice
// through these two globals and must set them before the call.
SwitchResume g_switch_resume = SwitchResume::k4B880;
uint32_t g_switch_flag = 0;

// Pushes the local word and then the caller's ESI, as the contact routine would have done by then.
// The entries undo both pushes themselves, which the test sees in the popped byte count and the
// restored ESI.
void switch_trampoline() {
  GuestContext& g = guest_ctx();
  uint32_t self = g.g_ecx;
  g.push(0x0BADF00D);  // the local word, not cleared by the entries
  g.push(g.g_esi);
  g.g_esi = self;
  switch (g_switch_resume) {
    case SwitchResume::k4B880:
      g.g_eax = g_switch_flag;
      // With ESI on top of the stack, the local word lies at ESP + 4. This entry expects its
      // address in ECX and pushes it itself.
      g.g_ecx = g.g_esp + 4;
      ProgressSwitch_OnContact_Entry4B880();
      break;
    case SwitchResume::k4B881:
      // Here the address is already pushed as an argument. ESP + 4 is worked out before the push
      // moves ESP, so it still names the local word.
      g.push(g.g_esp + 4);
      g.g_eax = g_switch_flag;
      // A junk value, to show that this entry takes the pointer from the stack and not from ECX.
      g.g_ecx = 0x1234;
      ProgressSwitch_OnContact_Entry4B881();
      break;
    case SwitchResume::k4B8A6:
      // This entry lies beyond the enabling test, so it needs the model item in ECX and no flag in
      // EAX.
      g.g_ecx = ld32(self + 1044);
      ProgressSwitch_OnContact_Entry4B8A6();
      break;
  }
}

constexpr uint32_t kTrampoline = 0x610000;
constexpr uint32_t kSavedEsi = 0x5E5E5E5E;

// An enabling word of 0 means no flag is needed: 0 is not in the set of flags that read as set,
// yet the first pass switches just as the second does. ESI is loaded once, so the first pass must
// restore it for the second.
TEST_F(ProgressSwitchTest, ContactKeepsEsi) {
  c.g_esi = kSavedEsi;
  st8(kContact + 64, 1);
  fake(guest_addr::ListenerRegistry_NotifyMaskBits, "Notify").pops(12);
  for (uint32_t enable : {0u, 0x44000010u}) {
    st32(kSelf + 1020, enable);
    st32(kSelf + 1048, 0);
    flags({0x44000010});
    EXPECT_EQ(call_this(ProgressSwitch_OnContact, kSelf, kContact), 4);
    EXPECT_EQ(c.g_eax, 1u);
    EXPECT_EQ(c.g_esi, kSavedEsi);
    EXPECT_EQ(ld32(kSelf + 1048), 1u);
  }
}

TEST_F(ProgressSwitchTest, EntriesResumeTheContact) {
  map(kTrampoline, switch_trampoline);
  auto& notify = fake(guest_addr::ListenerRegistry_NotifyMaskBits, "Notify").pops(12);
  st32(guest_data::GameStateInGameScreen, 0);
  // The reverse of the contact test's packages: the first is 0 and the second present, so the one
  // call expected is {0x02000002, 1}.
  put_words(kSelf + 1020, {0x44000010, 0x440000A3, 0, 0x040000B7, 0, 0x02000002});
  st32(kSelf + 1044, kItem);
  g_switch_flag = 0x44000010;
  // enabled is what the fake answers for the enabling flag, and switches is the expected outcome.
  // They differ for 4B8A6 alone, which never asks for that flag.
  struct Case { SwitchResume at; bool enabled; bool switches; const char* name; };
  const Case cases[] = {
      {SwitchResume::k4B880, true, true, "4B880"},   {SwitchResume::k4B880, false, false, "4B880 off"},
      {SwitchResume::k4B881, true, true, "4B881"},   {SwitchResume::k4B881, false, false, "4B881 off"},
      {SwitchResume::k4B8A6, false, true, "4B8A6"},
  };
  for (const Case& k : cases) {
    g_switch_resume = k.at;
    st32(kSelf + 1048, 0);
    c.g_esi = kSavedEsi;
    clear_calls();
    CallRecord<uint32_t> tested("the tested flags");
    // The lambda holds this pass's record by reference, so each pass has to install a fresh fake
    // before it calls the trampoline.
    fake(guest_addr::TestProgressFlag, "Test").pops(8).does([&, k](GuestContext& g, const FakeCall& q) {
      tested.push_back(q.args[0]);
      EXPECT_EQ(q.ecx, guest_data::ProgressFlags);
      // Apart from the enabling flag, 0x440000A1 alone reads as clear, which keeps the group
      // incomplete.
      bool on = q.args[0] == 0x44000010 ? k.enabled : q.args[0] != 0x440000A1;
      st32(q.args[1], on ? 1u : 0u);
      g.g_eax = 1;
    });
    EXPECT_EQ(icall_this(kTrampoline, kSelf, kContact), 4) << k.name;
    EXPECT_EQ(c.g_eax, 1u) << k.name;
    EXPECT_EQ(c.g_esi, kSavedEsi) << k.name;
    EXPECT_EQ(ld32(kSelf + 1048), k.switches ? 1u : 0u) << k.name;
    if (!k.switches) {
      // A disabled switch stops after one flag test and leaves the model alone.
      EXPECT_EQ(tested, (std::vector<uint32_t>{0x44000010})) << k.name;
      EXPECT_EQ(mode->count(), 0u);
      continue;
    }
    EXPECT_EQ(mode->call(0).ecx, kItem);
    EXPECT_EQ(mode->call(0).args[0], 0u);
    EXPECT_EQ(set->call(0).args[0], 0x440000A3u);
    EXPECT_EQ(notify.count(), 1u);
    EXPECT_EQ(packages(), (std::vector<uint32_t>{0x02000002, 1}));
    // Only the last five are compared because two of the entries read the enabling flag first. The
    // list also shows that the clear 0x440000A1 does not end the scan: 0x440000A3 is still read
    // after it.
    std::vector<uint32_t> group = tested.last(5);
    EXPECT_EQ(group, (std::vector<uint32_t>{0x4400009E, 0x4400009F, 0x440000A0, 0x440000A1, 0x440000A3})) << k.name;
    EXPECT_EQ(set->count(), 1u);  // 0x440000A1 is clear: not complete
  }
}

TEST_F(ProgressSwitchTest, CreatorEntryLinksTheFramePushedBeforeIt) {
  constexpr uint32_t kPrevious = 0x7F00;
  constexpr uint32_t kHandler = 0x7E00;
  st32(c.g_fs_base, kPrevious);
  // Pushed in reverse, so that in memory the frame reads previous link, handler, state. The word
  // at the FS base is the head of the exception chain, and the entry has to point it at this
  // frame.
  map(kTrampoline, [] {
    GuestContext& g = guest_ctx();
    g.push(0xFFFFFFFFu);
    g.push(kHandler);
    g.push(ld32(g.g_fs_base));
    ProgressSwitch_Create_Entry4C8BE();
  });
  uint32_t frame = 0;
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").does([&](GuestContext& g, const FakeCall&) {
    // Captured while the frame is linked, since the later checks need its address after the chain
    // has been restored.
    frame = ld32(g.g_fs_base);
    EXPECT_EQ(ld32(frame), kPrevious);
    EXPECT_EQ(ld32(frame + 4), kHandler);
    EXPECT_EQ(ld32(frame + 8), 0xFFFFFFFFu);
    g.g_eax = 0x580000;
  });
  auto& ctor = fake(guest_addr::GameObject_Construct, "Ctor").does([&](GuestContext& g, const FakeCall&) {
    EXPECT_EQ(ld32(g.g_fs_base), frame);
    EXPECT_EQ(ld32(frame + 8), 0u);  // inside the construction's region
  });
  EXPECT_EQ(icall_std(kTrampoline), 0);
  EXPECT_EQ(c.g_eax, 0x580000u);
  EXPECT_EQ(alloc.call(0).args[0], 1052u);
  EXPECT_EQ(ctor.call(0).ecx, 0x580000u);
  EXPECT_EQ(ld32(0x580000), guest_data::ProgressSwitch_vtable);
  EXPECT_EQ(ld32(c.g_fs_base), kPrevious);
  // The frame's stack has been released by now, but its words still hold what was last written:
  // the state went from 0 back to -1.
  EXPECT_EQ(ld32(frame + 8), 0xFFFFFFFFu);
  // A failed allocation: 0, the frame unlinked all the same.
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  EXPECT_EQ(icall_std(kTrampoline), 0);
  EXPECT_EQ(c.g_eax, 0u);
  // Still the one call from the first run, so the constructor was skipped.
  EXPECT_EQ(ctor.count(), 1u);
  EXPECT_EQ(ld32(c.g_fs_base), kPrevious);
}

}  // namespace progress_switch_test
