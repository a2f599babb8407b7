/*
 * Runs the creators, the keyed constructor and its methods, the four-reference destructor and the
 * type-descriptor getters against fake guest functions, then checks guest memory and the recorded
 * calls. Where the code under test calls out, a fake is installed at that guest address first, so
 * argument values, order and return addresses can be compared afterwards. Sizes and field offsets
 * are written as plain numbers instead of the class constants, so a changed constant makes a test
 * fail. The value given back by icall_std and call_this is the number of argument bytes the callee
 * popped.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"

namespace group_members_test {

constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kBlock = 0x580000;
// Table shared by the fake references; its slot 0 is pointed at kFn, so a delete through the table
// reaches the fake.
constexpr uint32_t kRefVtable = 0x590000;
constexpr uint32_t kFn = 0x600000;

class GroupMembersTest : public GuestTest {};

TEST_F(GroupMembersTest, CreatorsBuildTheirClasses) {
  struct Case { uint32_t entry; uint32_t size; uint32_t base; uint32_t vtable; bool timer; };
  const Case cases[] = {
      {guest_addr::KeyedSmallObject2FABD0_Create, 296, guest_addr::SmallObject_ctor, guest_data::KeyedSmallObject2FABD0_vtable, false},
      {guest_addr::FourRefObject_Create, 1060, guest_addr::GameObject_Construct, guest_data::FourRefObject_vtable, false},
      {guest_addr::FourRefObject_Create_Entry45260, 1060, guest_addr::GameObject_Construct, guest_data::FourRefObject_vtable, false},
      {guest_addr::CycleTimedObject_Create, 1208, guest_addr::TimedObject_Construct, guest_data::CycleTimedObject_vtable, true},
      {guest_addr::CycleTimedObject_Create_Entry452F0, 1208, guest_addr::TimedObject_Construct, guest_data::CycleTimedObject_vtable, true},
  };
  stf32(guest_data::GameClock, 3.5f);
  for (const Case& k : cases) {
    // The fill covers 1300 bytes, more than the largest size of 1208, so a word the creator does
    // not write still reads 0xCDCDCDCD.
    guest_fill(kBlock, 0xCD, 1300);
    clear_calls();
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
    auto& base = fake(k.base, "Base");
    EXPECT_EQ(icall_std(k.entry), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(alloc.call(0).args[0], k.size);
    EXPECT_EQ(alloc.call(0).args[1], 0u);
    EXPECT_EQ(base.call(0).ecx, kBlock);
    EXPECT_EQ(ld32(kBlock), k.vtable);
    // The timer's remaining time is at +1176 and its last clock at +1180: the first is zeroed and
    // the second copied from GameClock, which gives {0, 3.5}.
    if (k.timer) {
      EXPECT_EQ(floats_at(kBlock + 1176, 2), (std::vector<float>{0.0f, 3.5f}));
    }
    // A 296-byte object ends before +1020, so the check applies to the larger classes.
    if (k.size != 296) {
      EXPECT_EQ(ld32(kBlock + 1020), 0xCDCDCDCDu);  // owned words left for the set-up
    }
    // With a failed allocation the creator must answer 0 and must not run the base constructor on
    // address 0.
    fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
    auto& base2 = fake(k.base, "Base");
    EXPECT_EQ(icall_std(k.entry), 0);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(base2.count(), 0u);
  }
}

TEST_F(GroupMembersTest, KeyedConstructorAndMethods) {
  auto& ctor = fake(guest_addr::SmallObject_ctor, "Ctor");
  // The four words are the 16 bytes popped. They land at +220, +140, +144 and +224 in argument
  // order.
  EXPECT_EQ(call_this(KeyedSmallObject2FABD0_Construct, kSelf, 0x0100005Bu, 2u, 3u, 0x0500000Cu), 16);
  EXPECT_EQ(c.g_eax, kSelf);
  EXPECT_EQ(ctor.call(0).ecx, kSelf);
  EXPECT_EQ(ld32(kSelf), guest_data::KeyedSmallObject2FABD0_vtable);
  EXPECT_EQ(ld32(kSelf + 220), 0x0100005Bu);
  EXPECT_EQ(ld32(kSelf + 224), 0x0500000Cu);
  EXPECT_EQ(ld32(kSelf + 140), 2u);
  EXPECT_EQ(ld32(kSelf + 144), 3u);
  put_words(guest_data::KeyedSmallObject2FABD0_Word0, {0x11, 0x22});
  EXPECT_EQ(call_this(KeyedSmallObject_GetWord0, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0x11u);
  EXPECT_EQ(call_this(KeyedSmallObject_GetWord1, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0x22u);
  EXPECT_EQ(call_this(KeyedSmallObject_GetRecord, kSelf), 0);
  EXPECT_EQ(c.g_eax, guest_data::KeyedSmallObject2FABD0_Record);
  auto& set = fake(guest_addr::SetProgressFlag, "Set").pops(4);
  // The activation is entered by a jump, so it sees the test's own return address and not one
  // inside KeyedSmallObject_Activate.
  auto& activate = fake(guest_addr::SmallObject_Activate23d90, "Activate");
  EXPECT_EQ(call_this(KeyedSmallObject_Activate, kSelf), 0);
  EXPECT_EQ(activate.call(0).ret, kTestReturn);  // continues in the base activation
  EXPECT_EQ(set.call(0).ecx, guest_data::ProgressFlags);
  EXPECT_EQ(set.call(0).args[0], 0x44000132u);
  EXPECT_EQ(activate.call(0).ecx, kSelf);
  EXPECT_EQ(activate.call(0).ret, kTestReturn);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Ctor", "Set", "Activate"}));
}

TEST_F(GroupMembersTest, FourRefDestructorDeletesTheReferencesAndKeepsTheWords) {
  // The second reference is null and must be skipped, leaving three deletions in slot order.
  const uint32_t refs[4] = {0x5A0000, 0, 0x5A1000, 0x5A2000};
  std::vector<uint32_t> deleted;
  for (uint32_t r : refs) {
    if (r) put_object(r, kRefVtable);
  }
  st32(kRefVtable, kFn);
  fake(kFn, "DeleteRef").pops(4).does([&](GuestContext&, const FakeCall& q) {
    EXPECT_EQ(q.args[0], 1u);
    deleted.push_back(q.ecx);
  });
  fake(guest_addr::GameObject_Destruct, "Base");
  expect_deleting_dtor(FourRefObject_DeletingDtor, guest_addr::MemFree, [&] {
    // A table word that differs from the class's own, so the later check proves that the
    // destructor writes its table back.
    st32(kSelf, 0x1234);
    put_words(kSelf + 1020, {refs[0], refs[1], refs[2], refs[3]});
    deleted.clear();
    return kSelf;
  }, [&](uint32_t, uint32_t) {
    EXPECT_EQ(deleted, (std::vector<uint32_t>{0x5A0000, 0x5A1000, 0x5A2000}));
    EXPECT_EQ(ld32(kSelf), guest_data::FourRefObject_vtable);
    EXPECT_EQ(ld32(kSelf + 1020), 0x5A0000u);
    EXPECT_EQ(ld32(kSelf + 1032), 0x5A2000u);
    // Entries 0 to 2 are the three deletions, so the base destructor runs after the references are
    // gone.
    EXPECT_EQ(call_log()[3], "Base");
  });
}

TEST_F(GroupMembersTest, TypeDescriptorGetters) {
  struct Case { GuestFn fn; uint32_t desc; };
  const Case cases[] = {
      {GetTypeDescriptor_2FA65C, guest_data::TypeDescriptor2FA65C}, {GetTypeDescriptor_2FA6AC, guest_data::TypeDescriptor2FA6AC},
      {GetTypeDescriptor_2FA6BC, guest_data::TypeDescriptor2FA6BC}, {GetTypeDescriptor_2FA66C, guest_data::TypeDescriptor2FA66C},
      {GetTypeDescriptor_2FA67C, guest_data::TypeDescriptor2FA67C}, {GetTypeDescriptor_2FA68C, guest_data::TypeDescriptor2FA68C},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(call_this(k.fn, kSelf), 0);
    EXPECT_EQ(c.g_eax, k.desc);
  }
}

}  // namespace group_members_test
