/*
 * Checks construction, creation and destruction of the shop host and its confirmation dialog
 * against fake guest functions. The fixture gives the host's table a class-record function and
 * replaces the base constructors, the registry and the allocator with fakes that record their
 * calls. Each test then runs a guest function and compares registers, guest memory and the call
 * log. Objects live at fixed guest addresses, and their fields are compared by plain byte offset,
 * so a changed layout constant shows up here.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"

namespace shop_host_class_test {

constexpr uint32_t kHost = 0x590000;
constexpr uint32_t kDialog = 0x591000;
constexpr uint32_t kClassFn = 0x592000;
constexpr uint32_t kRecord = 0x593000;
constexpr uint32_t kDialogVt = 0x594000;
constexpr uint32_t kDestroyFn = 0x595000;
constexpr uint32_t kNone = 0xFFFFFFFFu;

class ShopHostClassTest : public GuestTest {
 protected:
  // Lays out the guest memory and fakes that the tests share. The allocator returns the dialog's
  // address by default, which fits a direct call of the host constructor, where the dialog is the
  // one thing allocated.
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::ShopHostScreen_vtable, kClassFn);
    fake(kClassFn, "ClassRecord").returns(kRecord);
    base_ = &fake(guest_addr::ScreenItemB_Construct, "BaseConstruct");
    // Three stack arguments of four bytes make the 12 bytes popped. The result 3 differs from the
    // host's address, so a constructor that merely passed on a callee's result would be noticed.
    add_ = &fake(guest_addr::ScreenRegistry_Add, "RegistryAdd").pops(12).returns(3);
    alloc_ = &fake(guest_addr::MemAlloc, "MemAlloc").returns(kDialog);
    ctor_ = &fake(guest_addr::ScreenObject_ctor, "ScreenObjectCtor");
    // Fills the 20 words from 340 to 416, up to the end of the 420-byte host, with a pattern, so a
    // field that was written can be told from one that was left alone.
    for (uint32_t a = 340; a < 420; a += 4) st32(kHost + a, 0xA5A5A5A5u);
    st32(kDialog + 348, 0xA5A5A5A5u);
  }
  FakeGuestFunction* base_ = nullptr;
  FakeGuestFunction* add_ = nullptr;
  FakeGuestFunction* alloc_ = nullptr;
  FakeGuestFunction* ctor_ = nullptr;
};

TEST_F(ShopHostClassTest, ConstructBuildsTheHostAndItsDialog) {
  EXPECT_EQ(call_this(ShopHostScreen_Construct, kHost), 0);
  EXPECT_EQ(c.g_eax, kHost);
  // The order matters: the class record has to be fetched before the registry call that uses its
  // name, and the dialog is built after the host is registered.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"BaseConstruct", "ClassRecord", "RegistryAdd", "MemAlloc",
                                                  "ScreenObjectCtor"}));
  EXPECT_EQ(base_->call(0).ecx, kHost);
  EXPECT_EQ(ld32(kHost), guest_data::ShopHostScreen_vtable);
  EXPECT_EQ(add_->call(0).ecx, guest_data::ScreenRegistry);
  EXPECT_EQ(add_->call(0).args[0], kHost);
  EXPECT_EQ(add_->call(0).args[1], kRecord + 4);  // the class's name
  EXPECT_EQ(add_->call(0).args[2], 0u);
  EXPECT_EQ(alloc_->call(0).args[0], 356u);
  EXPECT_EQ(alloc_->call(0).args[1], 0u);
  EXPECT_EQ(ctor_->call(0).ecx, kDialog);
  EXPECT_EQ(ld32(guest_data::ShopConfirmDialogInstance), kDialog);
  EXPECT_EQ(ld32(kDialog), guest_data::ShopConfirmDialog_vtable);
  EXPECT_EQ(ld32(kDialog + 348), 0u);
  EXPECT_EQ(ld32(kHost + 348), 0u);
  EXPECT_EQ(ld32(kHost + 356), guest_data::LinkedScreenItemMember_vtable);
  EXPECT_EQ(ld32(kHost + 364), 0x61000005u);
  EXPECT_EQ(ld32(kHost + 384), 29u);
  EXPECT_EQ(ld8(kHost + 400), 0u);
  EXPECT_EQ(ld8(kHost + 401), 0u);
  EXPECT_EQ(ld8(kHost + 402), 0u);
  EXPECT_EQ(ld8(kHost + 403), 0xA5u);  // padding untouched
  EXPECT_EQ(ld32(kHost + 404), kNone);
  EXPECT_EQ(ld32(kHost + 408), kNone);
}

TEST_F(ShopHostClassTest, ConstructWithoutRoomForTheDialog) {
  alloc_->returns(0);
  // A nonzero old value makes the check below meaningful: the global becomes 0 because the
  // constructor stores the failed result, not because it started that way.
  st32(guest_data::ShopConfirmDialogInstance, 0x123456);
  call_this(ShopHostScreen_Construct, kHost);
  EXPECT_EQ(ld32(guest_data::ShopConfirmDialogInstance), 0u);
  EXPECT_EQ(ctor_->calls().size(), 0u);
  EXPECT_EQ(c.g_eax, kHost);
}

TEST_F(ShopHostClassTest, CreateAllocatesAndConstructs) {
  bool room = true;
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").does([&](GuestContext& g, const FakeCall& k) {
    // The requested size tells the two allocations apart: 420 bytes yields the host, any other
    // size the dialog, and with no room both yield 0.
    g.g_eax = !room ? 0 : k.args[0] == 420 ? kHost : kDialog;
  });
  EXPECT_EQ(call_std(ShopHostScreen_Create), 0);
  EXPECT_EQ(c.g_eax, kHost);
  EXPECT_EQ(alloc.call(0).args[0], 420u);
  // The recorded return address is the function's address plus the call site's number, here 1.
  EXPECT_EQ(alloc.call(0).ret, guest_addr::ShopHostScreen_Create + 1);
  EXPECT_EQ(ld32(kHost), guest_data::ShopHostScreen_vtable);
  EXPECT_EQ(base_->call(0).ecx, kHost);
  EXPECT_EQ(ld32(guest_data::ShopConfirmDialogInstance), kDialog);
  room = false;
  EXPECT_EQ(call_std(ShopHostScreen_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  // The count stays at 1 from the first creation, so the failed one never reached the constructor.
  EXPECT_EQ(base_->calls().size(), 1u);
}

TEST_F(ShopHostClassTest, DestructDestroysTheDialog) {
  auto& base = fake(guest_addr::ScreenItemB_Destruct, "BaseDestruct");
  put_object(kDialog, kDialogVt);
  // The destroy function sits at byte 112 of the dialog's table, which is entry 28 at four bytes
  // each.
  st32(kDialogVt + 112, kDestroyFn);
  auto& destroy = fake(kDestroyFn, "Destroy").pops(4).does([](GuestContext&, const FakeCall&) {
    // Runs in the middle of the destructor and pins the order: the global may be cleared only
    // after the dialog's destroy call.
    EXPECT_EQ(ld32(guest_data::ShopConfirmDialogInstance), kDialog);
  });
  st32(guest_data::ShopConfirmDialogInstance, kDialog);
  // A wrong table word, so the later check proves that the destructor writes the class's table
  // itself.
  st32(kHost, 0x1234);
  EXPECT_EQ(call_this(ShopHostScreen_Destruct, kHost), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Destroy", "BaseDestruct"}));
  EXPECT_EQ(destroy.call(0).ecx, kDialog);
  EXPECT_EQ(destroy.call(0).args[0], 1u);
  EXPECT_EQ(destroy.call(0).ret, guest_addr::ShopHostScreen_Destruct + 1);
  EXPECT_EQ(base.call(0).ecx, kHost);
  EXPECT_EQ(ld32(kHost), guest_data::ShopHostScreen_vtable);
  EXPECT_EQ(ld32(guest_data::ShopConfirmDialogInstance), 0u);
  // Without a dialog only the base runs.
  EXPECT_EQ(call_this(ShopHostScreen_Destruct, kHost), 0);
  // The first run cleared the global, so the second skips the dialog: destroy stays at 1 call
  // while the base reaches 2.
  EXPECT_EQ(destroy.calls().size(), 1u);
  EXPECT_EQ(base.calls().size(), 2u);
}

TEST_F(ShopHostClassTest, DialogClass) {
  EXPECT_EQ(call_std(ShopConfirmDialog_Create), 0);
  EXPECT_EQ(c.g_eax, kDialog);
  EXPECT_EQ(alloc_->call(0).args[0], 356u);
  EXPECT_EQ(ctor_->call(0).ecx, kDialog);
  EXPECT_EQ(ld32(kDialog), guest_data::ShopConfirmDialog_vtable);
  EXPECT_EQ(ld32(kDialog + 348), 0u);
  // With the allocator now failing, creation must return 0 and leave the constructor count at 1.
  alloc_->returns(0);
  call_std(ShopConfirmDialog_Create);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ctor_->calls().size(), 1u);

  auto& base = fake(guest_addr::ScreenBase_Destruct, "ScreenBaseDestruct");
  // Both words are spoiled first, so the checks after the call show that the destructor rewrote
  // them.
  st32(kDialog, 0x1111);
  st32(kDialog + 348, 9);
  EXPECT_EQ(call_this(ShopConfirmDialog_Destruct, kDialog), 0);
  EXPECT_EQ(ld32(kDialog), guest_data::ShopConfirmDialog_vtable);
  EXPECT_EQ(ld32(kDialog + 348), 0u);
  EXPECT_EQ(base.call(0).ecx, kDialog);
  // The callback repeats the two field checks for the deleting form, with MemFree given as the
  // function that frees the object.
  expect_deleting_dtor(ShopConfirmDialog_DeletingDestruct, guest_addr::MemFree, kDialog,
                       [&](uint32_t self, uint32_t) {
                         EXPECT_EQ(ld32(self), guest_data::ShopConfirmDialog_vtable);
                         EXPECT_EQ(ld32(self + 348), 0u);
                       });

  EXPECT_EQ(call_this(GetClassRecord_335DD8, kDialog), 0);
  EXPECT_EQ(c.g_eax, guest_data::TypeDescriptor_335DD8);
}

}  // namespace shop_host_class_test
