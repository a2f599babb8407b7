/*
 * Checks how render clients and the model part arrays built from them come and go, by running the
 * guest routines against simulated memory. The fixture puts recording fakes in place of the
 * renderer's register and unregister calls, the vertex buffer release and vtable slot 1, so a test
 * can compare which objects were seen and in what order. Slot 0 keeps the address of the deleting
 * destructor. The array tests run on a fake title heap, which also shows whether a block is still
 * live and how large it is.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/large_routine_driver/render_clients.h"
#include "title/engine/resources/record_arrays.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"

namespace render_clients_test {

constexpr uint32_t kRenderer = 0x540000;
constexpr uint32_t kClient = 0x500000;
constexpr uint32_t kHolder = 0x501000;
constexpr uint32_t kSlot1 = 0x570010;

// Registration fakes that keep the order of the objects they saw.
template <class Base>
class RenderClientsFixture : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    // The client routines find the renderer through this global; args() later expects the same
    // value in ECX.
    st32(guest_data::RendererObject, kRenderer);
    // Both fakes take one stack argument and pop its 4 bytes themselves, which keeps the guest
    // stack balanced.
    add_ = &this->fake(guest_addr::Renderer_RegisterDeviceObject, "Add").pops(4);
    remove_ = &this->fake(guest_addr::Renderer_UnregisterDeviceObject, "Remove").pops(4);
    vb_ = &this->fake(guest_addr::VertexBuffer_UnbindAndWait, "VbRelease");
    this->put_vtable(guest_data::ModelPartBuffers_vtable, {guest_addr::ModelPartBuffers_VecDelete, kSlot1});
    slot1_ = &this->fake(kSlot1, "Slot1");
  }
  // Lists the first argument of each recorded call in call order, so comparing the result with a
  // vector checks the objects, their number and their order at once.
  std::vector<uint32_t> args(FakeGuestFunction* f) {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < f->count(); ++i) {
      EXPECT_EQ(f->call(i).ecx, kRenderer);
      out.push_back(f->call(i).args[0]);
    }
    return out;
  }
  FakeGuestFunction *add_, *remove_, *vb_, *slot1_;
};

using RenderClientTest = RenderClientsFixture<GuestTest>;
using PartArrayTest = RenderClientsFixture<FakeTitleHeapTest>;

TEST_F(RenderClientTest, ConstructorRegistersDestructorUnregisters) {
  // The result matches the argument bytes popped: 0 here, 4 for the routines below that take a
  // count or flags.
  EXPECT_EQ(call_this(RenderClient_ctor, kClient), 0);
  EXPECT_EQ(c.g_eax, kClient);
  EXPECT_EQ(ld32(kClient), guest_data::RenderClient_vtable);
  EXPECT_EQ(args(add_), (std::vector<uint32_t>{kClient}));
  // Overwrites the vtable so that the check after the destructor proves a fresh store, not the
  // constructor's leftover.
  st32(kClient, 0x1234);
  call_this(RenderClient_dtor, kClient);
  EXPECT_EQ(ld32(kClient), guest_data::RenderClient_vtable);
  EXPECT_EQ(args(remove_), (std::vector<uint32_t>{kClient}));
}

TEST_F(RenderClientTest, DeleteUnregistersAndFreesOnBit0) {
  // The log's first entry must be the unregistering, so the client leaves the renderer's list
  // before its memory can be freed.
  expect_deleting_dtor(RenderClient_Delete, guest_addr::MemFree, kClient, [&](uint32_t self, uint32_t) {
    EXPECT_EQ(ld32(self), guest_data::RenderClient_vtable);
    EXPECT_EQ(call_log()[0], "Remove");
  });
}

TEST_F(RenderClientTest, DeleteTailFinishesTheDeletionFromTheUnregisteringCall) {
  auto& mem_free = fake(guest_addr::MemFree, "MemFree");
  for (uint32_t flags : {0u, 1u}) {
    mem_free.clear();
    remove_->clear();
    uint32_t esp0 = c.g_esp;
    // Rebuilds the stack as it stands in the middle of the deletion: four words, 16 bytes. The
    // unregister call pops the argument, and the tail pops ESI, the return address and the flags,
    // which brings ESP back to esp0.
    c.push(flags);
    c.push(0x5EED0000u);  // the caller's return address
    c.push(0xAAAA5555u);  // the caller's ESI
    c.push(kClient);      // the argument of the call
    c.g_esi = kClient;
    c.g_ecx = kRenderer;
    RenderClient_DeleteTail();
    EXPECT_EQ(c.g_esp, esp0 + 0u) << flags;  // return address and flags gone
    EXPECT_EQ(c.g_esi, 0xAAAA5555u);
    EXPECT_EQ(c.g_eax, kClient);
    EXPECT_EQ(args(remove_), (std::vector<uint32_t>{kClient}));
    // Works as a count because the flags are only 0 or 1: no free for 0, one for 1.
    EXPECT_EQ(mem_free.count(), flags);
  }
}

TEST_F(PartArrayTest, CreateBuildsRegisteredEmptyPartsAndClearTakesThemDown) {
  EXPECT_EQ(call_this(Array104_Create, kHolder, 3u), 4);
  uint32_t first = ld32(kHolder + Array104::kData);
  ASSERT_NE(first, 0u);
  // 3 * 104 + 4 = 316 bytes: the extra word in front of the first element holds the count.
  EXPECT_EQ(alloc_->call(0).args[0], 3 * 104u + 4u);
  EXPECT_EQ(ld32(first - ArrayCookie::kSize), 3u);
  EXPECT_EQ(ld32(kHolder + Array104::kCount), 3u);
  std::vector<uint32_t> parts = {first, first + 104, first + 208};
  EXPECT_EQ(args(add_), parts);
  for (uint32_t p : parts) {
    EXPECT_EQ(ld32(p), guest_data::ModelPartBuffers_vtable);
    EXPECT_EQ(ld32(p + ModelPartBuffers::kWord100), 0u);
    EXPECT_EQ(ld32(p + ModelPartBuffers::kBuffer2), 0u);
    EXPECT_EQ(ld32(p + ModelPartBuffers::kWord40 + 4), 0x51515151u);  // not touched
  }
  uint32_t block = heap_.alloc(32);
  // Only the middle part owns a block, so the position of its MemFree in the log shows when that
  // part was released.
  st32(parts[1] + ModelPartBuffers::kBlock0, block);
  clear_calls();
  EXPECT_EQ(call_this(Array104_Clear, kHolder), 0);
  EXPECT_EQ(slot1_->count(), 3u);
  EXPECT_EQ(slot1_->call(1).ecx, parts[1]);
  EXPECT_FALSE(heap_.live(block));
  // Slot 1 and the release run forwards through the array, but the destructors run from the last
  // element to the first.
  EXPECT_EQ(args(remove_), (std::vector<uint32_t>{parts[2], parts[1], parts[0]}));
  EXPECT_FALSE(heap_.live(first - 4));
  EXPECT_EQ(ld32(kHolder + Array104::kData), 0u);
  EXPECT_EQ(ld32(kHolder + Array104::kCount), 0u);
  std::vector<std::string> head = call_log().first(3);
  EXPECT_EQ(head, (std::vector<std::string>{"Slot1", "Slot1", "MemFree"}));  // part 1 releases after its slot 1
  // Clearing again does nothing.
  clear_calls();
  call_this(Array104_ClearAlias, kHolder);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(PartArrayTest, EmptyArrayAndAllocationFailure) {
  // A count of zero still allocates the 4-byte count word, so the element pointer is not null and
  // the clear has a block to free.
  call_this(Array104_Create, kHolder, 0u);
  uint32_t first = ld32(kHolder + Array104::kData);
  EXPECT_EQ(heap_.size(first - 4), 4u);
  EXPECT_EQ(ld32(first - 4), 0u);
  call_this(Array104_Clear, kHolder);
  EXPECT_FALSE(heap_.live(first - 4));
  EXPECT_EQ(slot1_->count(), 0u);
  EXPECT_EQ(remove_->count(), 0u);
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  call_this(Array104_Create, kHolder, 5u);
  EXPECT_EQ(ld32(kHolder + Array104::kData), 0u);
  // The count is stored even when the allocation fails, so a nonzero count does not prove that
  // elements exist.
  EXPECT_EQ(ld32(kHolder + Array104::kCount), 5u);
  call_this(Array104_Clear, kHolder);
  EXPECT_EQ(ld32(kHolder + Array104::kCount), 5u);  // the clear tests +0 first: nothing changes
}

TEST_F(PartArrayTest, ReleaseFreesBlocksThenBuffersThenTheMainBlock) {
  uint32_t part = 0x520000;
  uint32_t b84 = heap_.alloc(8), b92 = heap_.alloc(8), b24 = heap_.alloc(8);
  // Fills all 26 words (104 bytes) with a nonzero marker, so cleared and untouched fields can be
  // told apart.
  for (uint32_t i = 0; i < 26; ++i) st32(part + 4 * i, 0x99);
  // The zero entries here and in the next line must be skipped, leaving two block frees and two
  // buffer releases.
  put_words(part + ModelPartBuffers::kBlock0, {b84, 0, b92});
  put_words(part + ModelPartBuffers::kBuffer0, {0, 0x7000, 0x7100});
  st32(part + ModelPartBuffers::kBlock, b24);
  EXPECT_EQ(call_this(ModelPartBuffers_Release, part), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"MemFree", "MemFree", "VbRelease", "VbRelease", "MemFree"}));
  EXPECT_EQ(free_->call(2).args[0], b24);
  EXPECT_EQ(vb_->call(0).args[0], 0x7000u);
  for (uint32_t off : {12u, 16u, 20u, 24u, 28u, 32u, 36u, 40u, 84u, 88u, 92u, 100u}) {
    EXPECT_EQ(ld32(part + off), 0u) << off;
  }
  EXPECT_EQ(ld32(part + 44), 0x99u);
  EXPECT_EQ(ld32(part + 96), 0x99u);
  EXPECT_EQ(ld32(part + 4), 0x99u);  // still registered
}

TEST_F(PartArrayTest, ExtCreateZeroesTheRecordsAndClearSkipsSlot1) {
  call_this(Array104Ext_Create, kHolder, 2u);
  uint32_t records = ld32(kHolder + Array104Ext::kRecords);
  ASSERT_NE(records, 0u);
  // Two records of 20 bytes make 40 bytes, the ten words checked next.
  EXPECT_EQ(heap_.size(records), 40u);
  for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(ld32(records + 4 * i), 0u);
  EXPECT_EQ(ld32(kHolder + Array104Ext::kCount), 2u);
  uint32_t first = ld32(kHolder + Array104Ext::kElements);
  call_this(Array104Ext_ClearAlias, kHolder);
  EXPECT_EQ(slot1_->count(), 0u);
  EXPECT_EQ(remove_->count(), 2u);
  EXPECT_FALSE(heap_.live(records));
  EXPECT_FALSE(heap_.live(first - 4));
  EXPECT_EQ(ld32(kHolder + Array104Ext::kElements), 0u);
  EXPECT_EQ(ld32(kHolder + Array104Ext::kRecords), 0u);
  EXPECT_EQ(ld32(kHolder + Array104Ext::kCount), 0u);
}

TEST_F(PartArrayTest, VecDeleteOfOnePart) {
  uint32_t part = heap_.alloc(104);
  // Flag 1 frees the object itself; flag 2 below treats the pointer as the first element of a
  // counted array.
  EXPECT_EQ(call_this(ModelPartBuffers_VecDelete, part, 1u), 4);
  EXPECT_EQ(c.g_eax, part);
  EXPECT_EQ(args(remove_), (std::vector<uint32_t>{part}));
  EXPECT_FALSE(heap_.live(part));
  uint32_t other = 0x530000;
  call_this(ModelPartBuffers_VecDelete, other, 0u);
  EXPECT_EQ(c.g_eax, other);
  EXPECT_EQ(ld32(other), guest_data::RenderClient_vtable);
  // Array without freeing: unregistered, the block address returned, nothing freed.
  call_this(Array104_Create, kHolder, 2u);
  uint32_t first = ld32(kHolder + Array104::kData);
  free_->clear();
  call_this(ModelPartBuffers_VecDelete, first, 2u);
  EXPECT_EQ(c.g_eax, first - 4);
  EXPECT_EQ(free_->count(), 0u);
  // Without the free flag the block stays with the caller, so the test frees it from its real
  // start, 4 bytes before the first element.
  heap_.free(first - 4);
}

}  // namespace render_clients_test
