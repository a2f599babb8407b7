/*
 * Checks keyed small objects, static accessors, type getters and empty methods by calling them as
 * guest functions and reading eax, the popped byte count and guest memory. Engine routines they
 * depend on are faked, which exposes the receiver, the arguments and the order of calls.
 * Constructors must fill the key and parameter fields, while creators must leave them alone. The
 * functions that end in a jump are checked by the state their target receives.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"

namespace placed_small_objects_test {

constexpr uint32_t kObj = 0x500000;

class PlacedSmallObjectsTest : public GuestTest {};

TEST_F(PlacedSmallObjectsTest, KeyedConstructorsAndCreators) {
  // Registered once outside the loop, so its calls add up over both cases. That is why the checks
  // use the newest call and a saved count rather than index 0.
  auto& base = fake(guest_addr::SmallObject_ctor, "SmallObject_ctor");
  struct Case {
    GuestFn ctor, create;
    uint32_t vtable;
  } cases[] = {{KeyedSmallObjectA_Construct, KeyedSmallObjectA_Create,
                guest_data::KeyedSmallObject302E78_vtable},
               {KeyedSmallObjectB_Construct, KeyedSmallObjectB_Create_5A860,
                guest_data::KeyedSmallObject3055D8_vtable}};
  for (const Case& k : cases) {
    // Four different values show which argument lands in which field, and the result 16 is the
    // four words popped by the callee.
    EXPECT_EQ(call_this(k.ctor, kObj, 0x010000A2u, 4u, 5u, 7u), 16);
    EXPECT_EQ(c.g_eax, kObj);
    EXPECT_EQ(base.calls().back().ecx, kObj);
    EXPECT_EQ(ld32(kObj), k.vtable);
    // Argument order is not field order: the first and last arguments go to 220 and 224, the
    // middle two to 140 and 144.
    EXPECT_EQ(ld32(kObj + 220), 0x010000A2u);
    EXPECT_EQ(ld32(kObj + 140), 4u);
    EXPECT_EQ(ld32(kObj + 144), 5u);
    EXPECT_EQ(ld32(kObj + 224), 7u);
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
    // The constructor check above has already recorded calls, so the failed creation is judged by
    // the count staying the same.
    size_t before = base.calls().size();
    call_std(k.create);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(alloc.call(0).args[0], 296u);
    EXPECT_EQ(base.calls().size(), before);
    // A second address keeps the created object apart from the one constructed above at kObj.
    alloc.returns(0x510000);
    // Planted in the key field before creation. It must still be 0x99 afterwards, which shows that
    // the creator sets the table but no key.
    st32(0x510000 + 220, 0x99);
    call_std(k.create);
    EXPECT_EQ(c.g_eax, 0x510000u);
    EXPECT_EQ(ld32(0x510000), k.vtable);
    EXPECT_EQ(ld32(0x510000 + 220), 0x99u);
  }
}

TEST_F(PlacedSmallObjectsTest, AccessorsActivationAndDestructor) {
  // Three different values tell the word getters apart and separate a loaded word from an address.
  st32(guest_data::StaticWord349148, 1);
  st32(guest_data::StaticWord34914C, 2);
  st32(guest_data::StaticWord349160, 3);
  struct Case {
    GuestFn fn;
    // For the word getters this is the stored value; for the record getters it is the record's own
    // address.
    uint32_t want;
  } cases[] = {{GetStaticWord349148, 1},
               {GetStaticWord34914C, 2},
               {GetStaticRecord349150, guest_data::StaticRecord349150},
               {GetStaticWord349160, 3},
               {GetStaticRecord349164, guest_data::StaticRecord349164}};
  for (const Case& k : cases) {
    EXPECT_EQ(call_this(k.fn, kObj), 0);
    EXPECT_EQ(c.g_eax, k.want);
  }
  // The fake removes its one 4-byte argument, so the stack is level again when the function jumps
  // on to the activation.
  auto& flag = fake(guest_addr::SetProgressFlag, "SetProgressFlag").pops(4);
  auto& act = fake(guest_addr::SmallObject_Activate23d90, "Activate");
  EXPECT_EQ(call_this(KeyedSmallObject_ActivateWithFlag, kObj), 0);
  // The target sees the test's own return address. A nested call would have pushed a different
  // one.
  EXPECT_EQ(act.call(0).ret, kTestReturn);  // continues in the base activation
  EXPECT_EQ(flag.call(0).ecx, guest_data::ProgressFlags);
  EXPECT_EQ(flag.call(0).args[0], 0x4400013Cu);
  // The flag call ran with ProgressFlags in ecx, so this shows the object was put back before the
  // jump.
  EXPECT_EQ(act.call(0).ecx, kObj);
  // The flag has to be set before the activation starts, not after it.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"SetProgressFlag", "Activate"}));
  auto& d = fake(guest_addr::GameObject_Destruct, "GameObject_Destruct");
  EXPECT_EQ(call_this(PlacedObject_Destruct, kObj), 0);
  EXPECT_EQ(d.call(0).ecx, kObj);
}

TEST_F(PlacedSmallObjectsTest, TypeGettersAnswerTheirDescriptorsAndPopNothing) {
  // Pairs a getter with its descriptor address. A new getter needs a row here to be covered.
  struct Case {
    GuestFn fn;
    uint32_t want;
  } cases[] = {
      {TypeGetter3020EC, guest_data::TypeDescriptor3020EC},
      {TypeGetter332AB0, guest_data::TypeDescriptor332AB0},
      {TypeGetter301F7C, guest_data::TypeDescriptor301F7C},
      {TypeGetter301FBC, guest_data::TypeDescriptor301FBC},
      {TypeGetter301FCC, guest_data::TypeDescriptor301FCC},
      {TypeGetter301FAC, guest_data::TypeDescriptor301FAC},
      {TypeGetter301FEC, guest_data::TypeDescriptor301FEC},
      {TypeGetter301FFC, guest_data::TypeDescriptor301FFC},
      {TypeGetter30200C, guest_data::TypeDescriptor30200C},
      {TypeGetter30203C, guest_data::TypeDescriptor30203C},
      {TypeGetter30201C, guest_data::TypeDescriptor30201C},
      {TypeGetter30202C, guest_data::TypeDescriptor30202C},
      {TypeGetter30204C, guest_data::TypeDescriptor30204C},
      {TypeGetter30205C, guest_data::TypeDescriptor30205C},
      {TypeGetter30207C, guest_data::TypeDescriptor30207C},
      {TypeGetter30209C, guest_data::TypeDescriptor30209C},
      {TypeGetter30210C, guest_data::TypeDescriptor30210C},
      {TypeGetter301F8C, guest_data::TypeDescriptor301F8C},
      {TypeGetter301F9C, guest_data::TypeDescriptor301F9C},
      {TypeGetter301FDC, guest_data::TypeDescriptor301FDC},
      {TypeGetter3020AC, guest_data::TypeDescriptor3020AC},
      {TypeGetter3020BC, guest_data::TypeDescriptor3020BC},
      {TypeGetter3020FC, guest_data::TypeDescriptor3020FC},
      {TypeGetter305594, guest_data::TypeDescriptor305594},
  };
  for (const Case& k : cases) {
    // A marker in eax makes a getter that forgets to write its result fail.
    c.g_eax = 0xDEADBEEFu;
    EXPECT_EQ(call_this(k.fn, 0x500000), 0) << std::hex << k.want;
    EXPECT_EQ(c.g_eax, k.want);
    // The same answer for a null receiver shows that the getter does not depend on the object.
    EXPECT_EQ(call_this(k.fn, 0), 0);
    EXPECT_EQ(c.g_eax, k.want);
  }
}

TEST_F(PlacedSmallObjectsTest, EmptyMethodsKeepEaxAndPopNothing) {
  for (GuestFn fn : {EmptyReturn59405, EmptyReturn5A405, EmptyReturn5A41C, EmptyReturn5A7D5}) {
    // The marker must survive, since these methods return without writing a result.
    c.g_eax = 0x1234u;
    EXPECT_EQ(call_this(fn, 0x500000), 0);
    EXPECT_EQ(c.g_eax, 0x1234u);
  }
}

}  // namespace placed_small_objects_test
