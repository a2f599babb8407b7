/*
 * Checks the constructors, factories, getters and destructor stub of the placed entities against
 * fakes of the allocator and the two base constructors. Tests seed guest memory with marker
 * values, run a function, then compare the stored words, the returned EAX and the recorded calls.
 * The base fake writes a marker vtable and the member fake records which vtable it finds, which
 * together reveal the order of the stores. Factory tests also compare the exception chain head
 * before and after the call.
 */
#include <string>
#include <vector>

#include "title/game/world_entities_2/placed_fixture.h"

namespace constructors_test {

using placed_fixture::kObj;

// The allocator fake returns this one address each time, so a case starts with whatever the
// previous one left in the block.
constexpr uint32_t kBlock = 0x700000;

class ConstructorsTest : public placed_fixture::PlacedTest {
 protected:
  void SetUp() override {
    PlacedTest::SetUp();
    alloc_ = &fake(guest_addr::MemAlloc, "Alloc").returns(kBlock);
    base_ = &fake(guest_addr::GameObject_Construct, "Base").does([](GuestContext& g, const FakeCall& k) {
      // The marker differs from the class vtables, so a class that has not yet stored its own
      // shows up as 0x11111111.
      st32(k.ecx, 0x11111111);  // the base's own vtable
      g.g_eax = k.ecx;
    });
    member_ = &fake(guest_addr::ObjectParamBlock_ctor, "Member").does([](GuestContext&, const FakeCall& k) {
      // The param block lies at +1020, so subtracting 1020 leads back to the object's first word:
      // for a factory, 0x7003FC - 0x3FC = 0x700000.
      vtable_at_member_ = ld32(k.ecx - 1020);
    });
  }
  FakeGuestFunction* alloc_ = nullptr;
  FakeGuestFunction* base_ = nullptr;
  FakeGuestFunction* member_ = nullptr;
  // Static so that the captureless lambda can write it. It outlives a single test, so it means
  // something only right after a construction.
  static inline uint32_t vtable_at_member_ = 0;
};

TEST_F(ConstructorsTest, RingFamilyConstructors) {
  struct Case {
    void (*fn)();
    uint32_t vtable;
  };
  const Case cases[] = {{RingSpawner323208_Construct, guest_data::RingSpawner323208_vtable},
                        {RingSpawner324438_Construct, guest_data::RingSpawner324438_vtable},
                        {RingSpawner324640_Construct, guest_data::RingSpawner324640_vtable},
                        {Opener324848_Construct, guest_data::Opener324848_vtable}};
  for (const Case& k : cases) {
    // Fills ten dwords, +1188 to +1224, up to the opener's 1228-byte end. With a non-zero pattern
    // the test can tell cleared fields from untouched ones.
    for (uint32_t off = 1188; off < 1228; off += 4) st32(kObj + off, 0xA5A5A5A5);
    EXPECT_EQ(call_this(k.fn, kObj), 0);
    EXPECT_EQ(c.g_eax, kObj);
    EXPECT_EQ(ld32(kObj), k.vtable);
    for (uint32_t off = 1188; off <= 1204; off += 4) EXPECT_EQ(ld32(kObj + off), 0u);
    EXPECT_EQ(ld16(kObj + 1218), 0u);
    EXPECT_EQ(ld32(kObj + 1208), 0xA5A5A5A5u);  // the keys and the count are not written
    EXPECT_EQ(ld16(kObj + 1216), 0xA5A5u);
    EXPECT_EQ(ld32(kObj + 1220), 0xA5A5A5A5u);
    // The last recorded call belongs to the current case, because the log is not cleared inside
    // this loop.
    EXPECT_EQ(member_->calls().back().ecx, kObj + 1020);
  }
  // Four constructors with two calls each, base and member, make eight; any further call to a fake
  // would raise the count.
  EXPECT_EQ(call_log().size(), 8u);
}

TEST_F(ConstructorsTest, PathRiderConstructAndCreate) {
  // Four non-zero floats cover +1164 to +1179. The lowest byte of 5.0f (0x40A00000) is 0, so
  // reading 1 at +1176 proves that the byte was stored.
  put_floats(kObj + 1164, {5.0f, 5.0f, 5.0f, 5.0f});
  EXPECT_EQ(call_this(PathRider323410_Construct, kObj), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(vtable_at_member_, guest_data::PathRider323410_vtable);  // stored before the member
  EXPECT_EQ(ld32(kObj), guest_data::PathRider323410_vtable);
  EXPECT_EQ(ld32(kObj + 1164), 0u);
  EXPECT_EQ(ld32(kObj + 1168), 0u);
  EXPECT_EQ(ld32(kObj + 1172), 0u);
  EXPECT_EQ(ld8(kObj + 1176), 1);
  uint32_t fs_before = ld32(c.g_fs_base);
  EXPECT_EQ(call_std(PathRider323410_CreateStub), 0);
  EXPECT_EQ(c.g_eax, kBlock);
  // The direct constructor call above allocates nothing, so call 0 is the factory's request.
  EXPECT_EQ(alloc_->call(0).args[0], 1180u);
  EXPECT_EQ(alloc_->call(0).args[1], 0u);
  EXPECT_EQ(ld8(kBlock + 1176), 1);
  EXPECT_EQ(ld32(kBlock), guest_data::PathRider323410_vtable);
  // The head of the exception chain is back at its old value, so the factory has unlinked its
  // frame.
  EXPECT_EQ(ld32(c.g_fs_base), fs_before);
}

TEST_F(ConstructorsTest, FactoriesAllocateTheirSizeAndStoreTheirVtable) {
  struct Case {
    void (*fn)();
    uint32_t size;
    uint32_t vtable;
    bool early;  // vtable stored before the member
  };
  const Case cases[] = {{Entity30AFD0_Create, 1188, guest_data::Entity30AFD0_vtable, true},
                        {Entity3235F8_CreateStub, 1188, guest_data::Entity3235F8_vtable, false},
                        {Entity323800_CreateStub, 1188, guest_data::Entity323800_vtable, false},
                        {Entity323C18_CreateStub, 1188, guest_data::Entity323C18_vtable, false},
                        {Entity323E20_CreateStub, 1188, guest_data::Entity323E20_vtable, false},
                        {Entity324028_CreateStub, 1188, guest_data::Entity324028_vtable, false},
                        {Entity324230_CreateStub, 1188, guest_data::Entity324230_vtable, false},
                        {Entity30B3C8_CreateStub, 1188, guest_data::Entity30B3C8_vtable, false},
                        {Entity30B5D8_CreateStub, 1188, guest_data::Entity30B5D8_vtable, false},
                        {Shockwave323A08_CreateStub, 1208, guest_data::Shockwave323A08_vtable, false}};
  uint32_t fs_before = ld32(c.g_fs_base);
  for (const Case& k : cases) {
    // Seeds the two shockwave bytes. The other classes end at 1188 and leave +1204 alone, so the
    // check after the loop depends on the shockwave being the last case.
    st16(kBlock + 1204, 0xFFFF);
    clear_calls();
    EXPECT_EQ(call_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(alloc_->call(0).args[0], k.size);
    // The exact list fixes the order as well as the number of calls.
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Alloc", "Base", "Member"}));
    EXPECT_EQ(ld32(kBlock), k.vtable);
    // An early class shows its own vtable to the member constructor; the others still show the
    // base marker.
    EXPECT_EQ(vtable_at_member_, k.early ? k.vtable : 0x11111111u);
    EXPECT_EQ(ld32(c.g_fs_base), fs_before);
  }
  EXPECT_EQ(ld16(kBlock + 1204), 0u);  // the shockwave's two bytes
}

TEST_F(ConstructorsTest, RingFactoriesCallTheirConstructor) {
  struct Case {
    void (*fn)();
    uint32_t ctor;
    uint32_t size;
  };
  const Case cases[] = {{RingSpawner323208_Create, guest_addr::RingSpawner323208_Construct, 1220},
                        {RingSpawner324438_CreateStub, guest_addr::RingSpawner324438_Construct, 1220},
                        {RingSpawner324640_CreateStub, guest_addr::RingSpawner324640_Construct, 1220},
                        {Opener324848_CreateStub, guest_addr::Opener324848_Construct, 1228}};
  for (const Case& k : cases) {
    // Replacing the constructor at its guest address limits this test to the size, the object
    // passed in ECX and the result; the stores are covered by RingFamilyConstructors.
    auto& ctor = fake(k.ctor, "Ctor").returns(kBlock);
    clear_calls();
    EXPECT_EQ(call_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(alloc_->call(0).args[0], k.size);
    EXPECT_EQ(ctor.call(0).ecx, kBlock);
  }
}

TEST_F(ConstructorsTest, FailedAllocationConstructsNothing) {
  alloc_->returns(0);
  uint32_t fs_before = ld32(c.g_fs_base);
  // The list takes in the different construct paths: a called constructor, the rider's in-place
  // body, the shockwave's own lambda, and the plain classes with early and late vtables.
  for (auto fn : {RingSpawner323208_Create, Opener324848_CreateStub, PathRider323410_CreateStub,
                  Shockwave323A08_CreateStub, Entity30AFD0_Create, Entity30B5D8_CreateStub}) {
    clear_calls();
    EXPECT_EQ(call_std(fn), 0);
    EXPECT_EQ(c.g_eax, 0u);
    // A lone Alloc entry shows that neither base constructor ran on address 0.
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Alloc"}));
    EXPECT_EQ(ld32(c.g_fs_base), fs_before);
  }
}

TEST_F(ConstructorsTest, SubclassGettersAndDestruction) {
  const std::pair<void (*)(), uint32_t> getters[] = {
      {RingSpawner324438_GetTypeDescriptor, guest_data::RingSpawner324438_TypeDescriptor},
      {RingSpawner324640_GetTypeDescriptor, guest_data::RingSpawner324640_TypeDescriptor},
      {Opener324848_GetTypeDescriptor, guest_data::Opener324848_TypeDescriptor}};
  for (const auto& [fn, want] : getters) {
    EXPECT_EQ(call_std(fn), 0);
    EXPECT_EQ(c.g_eax, want);
  }
  // The getter loads its value from guest memory, so the test has to put 3.0f there first.
  put_floats(guest_data::FloatThree, {3.0f});
  EXPECT_EQ(call_std(GetFloat2F1324), 0);
  // Popping also takes the result off the x87 stack. The comparison can be exact because 3.0 has
  // no rounding in either width.
  EXPECT_EQ(c.fpop(), 3.0);
  auto& dtor = fake(guest_addr::RingSpawner323208_Destruct, "Destruct");
  EXPECT_EQ(call_this(RingSpawner323208_DestructStub, kObj), 0);
  EXPECT_EQ(dtor.call(0).ecx, kObj);
  expect_deleting_dtor(RingSpawnerSubclass_DeletingDestruct, guest_addr::MemFree, kObj,
                       [&](uint32_t self, uint32_t) {
                         // Checked first because back() on an empty list is undefined; the
                         // assertion leaves the lambda on failure.
                         ASSERT_FALSE(dtor.calls().empty());
                         EXPECT_EQ(dtor.calls().back().ecx, self);
                       });
}

}  // namespace constructors_test
