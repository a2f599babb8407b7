/*
 * Runs the mesh contact gathering on a small hand-built query, instance and mesh in guest memory,
 * with the shape test replaced by a fake. The fixture lays out one group of three triangles and
 * two shapes, and the fake accepts shape 0 and rejects the other. Each test then changes a few
 * words of that layout, calls the routine and checks the stored records, the contact count and
 * which fakes were called. The offsets are written as plain numbers, so a change to the layout
 * constants must be matched here.
 */
#include "title/engine/lists/mesh_contacts.h"

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace mesh_contacts_test {

constexpr uint32_t kQuery = 0x500000;
constexpr uint32_t kInstance = 0x510000;
constexpr uint32_t kMesh = 0x520000;
constexpr uint32_t kMeshVtable = 0x521000;
constexpr uint32_t kBorrow = 0x522000;
constexpr uint32_t kGiveBack = 0x523000;
constexpr uint32_t kVertices = 0x530000;
constexpr uint32_t kGroups = 0x531000;
constexpr uint32_t kContacts = 0x540000;
constexpr uint32_t kShapes = 0x550000;
constexpr uint32_t kSource = 0x560000;
constexpr uint32_t kBounds = 0x570000;

class ContactsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    // With identity matrices the mesh, query and world frames coincide, so the expected
    // coordinates can be read straight from the vertex table.
    for (uint32_t m : {kQuery + 116u, kQuery + 180u, kQuery + 252u, kInstance}) identity(m);
    // These are the contact array, a count of 0 and a capacity of 8.
    put_words(kQuery + 12, {kContacts, 0, 8});
    put_floats(kQuery + 24, {0, 0, 0, 1});
    stf32(kQuery + 40, 5.0f);
    st32(kQuery + 244, kShapes);
    st8(kQuery + 324, 2);
    put_words(kInstance + 64, {kMesh, 0});
    st32(kMesh, kMeshVtable);
    put_vtable(kMeshVtable, {0, 0, 0, 0, 0, kBorrow, kGiveBack});
    // Self-relative fields hold the distance from their own address to the target, hence the
    // subtraction of kMesh + 92.
    st32(kMesh + 92, kVertices - (kMesh + 92));
    st32(kMesh + 104, kGroups - (kMesh + 104));
    // Vertices: 0 (0,0,0), 1 (1,0,0), 2 (0,1,0), 3 (100,100,100), 4 (101,100,100), 5 (100,101,100).
    const float pos[6][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {100, 100, 100}, {101, 100, 100}, {100, 101, 100}};
    // The 7 lies just past the position; it would show up in the tested triangle if the routine
    // took w from the vertex instead of setting it to 1.
    for (uint32_t i = 0; i < 6; ++i) put_floats(kVertices + 24 * i, {pos[i][0], pos[i][1], pos[i][2], 7});
    // One group: the near triangle, the far one, the near one again with a repeated vertex.
    st16(kGroups, 1);
    st16(kGroups + 8 + 2, 3);
    put_tri(kGroups + 12, 0, 1, 2);
    put_tri(kGroups + 22, 3, 4, 5);
    put_tri(kGroups + 32, 0, 1, 1);
    // The triangle's 12 floats are copied during the call because the routine reuses that buffer
    // for the next triangle. The points get w = 9 so that the later clearing to 0 is visible. The
    // shape's index comes from its address, at 64 bytes per shape.
    test_ = &fake(guest_addr::Shape_ContactTriangle, "TestTriangle")
                .pops(16)
                .does([this](GuestContext& g, const FakeCall& k) {
                  tested_.push_back(floats_at(k.args[0], 12));
                  stf32(k.args[1], 0.5f);
                  put_floats(k.args[2], {1, 2, 3, 9});
                  put_floats(k.args[3], {4, 5, 6, 9});
                  uint32_t shape = (k.ecx - kShapes) / 64;
                  g.fpush(shape == 0 ? 1.0 : -1.0);
                });
  }
  void identity(uint32_t m) {
    for (uint32_t i = 0; i < 16; ++i) stf32(m + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
  }
  void put_tri(uint32_t at, uint16_t a, uint16_t b, uint16_t cc) {
    st16(at, a);
    st16(at + 2, b);
    st16(at + 4, cc);
  }
  FakeGuestFunction* test_ = nullptr;
  std::vector<std::vector<float>> tested_;
};

TEST_F(ContactsTest, StoresAcceptedShapeContactsWithNormalsAndWorldPoints) {
  EXPECT_EQ(call_this(ContactQuery_CollectMeshContacts, kQuery, kInstance), 4);
  // Two near triangles x two shapes tested; the far triangle culled.
  EXPECT_EQ(test_->count(), 4u);
  // Corner (0,0,0,1), then the edges to vertices 1 and 2, whose w is 1 - 1 = 0.
  EXPECT_EQ(tested_[0], (std::vector<float>{0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0}));
  EXPECT_EQ(test_->call(1).ecx, kShapes + 64);
  EXPECT_EQ(ld32(kQuery + 16), 2u);  // shape 0 accepted for each
  EXPECT_EQ(floats_at(kContacts, 4), (std::vector<float>{0, 0, 1, 0}));
  EXPECT_EQ(floats_at(kContacts + 16, 8), (std::vector<float>{1, 2, 3, 0, 4, 5, 6, 0}));
  EXPECT_EQ(ld32(kContacts + 48), kGroups + 8);
  EXPECT_EQ(ld32(kContacts + 52), kInstance);
  EXPECT_EQ(ldf32(kContacts + 56), 0.5f);
  EXPECT_EQ(ld16(kContacts + 60), 0u);
  EXPECT_EQ(ld8(kContacts + 62), 0u);
  // The degenerate triangle (index 2): normal (A, 0, 0, 0).
  EXPECT_EQ(floats_at(kContacts + 68, 4), (std::vector<float>{1, 0, 0, 0}));
  // The index is the position in the group, so the culled triangle at index 1 still counts.
  EXPECT_EQ(ld16(kContacts + 68 + 60), 2u);
  // The stack pointer must be back where it began, which fails if the local block or the argument
  // is left on the stack.
  EXPECT_EQ(c.g_esp, kStackTop);
}

TEST_F(ContactsTest, NothingWhenNearlyFullOutOfBoundsOrWithoutTriangles) {
  // 8 - 1 <= 7 holds, so the routine returns before any shape test although one record is free.
  st32(kQuery + 16, 7);  // capacity - 1
  call_this(ContactQuery_CollectMeshContacts, kQuery, kInstance);
  EXPECT_EQ(test_->count(), 0u);
  st32(kQuery + 16, 0);
  // A bounds record whose test answers 0.
  st32(kMesh + 68, kBounds - (kMesh + 68));
  st32(kBounds, 0x20);
  auto& touches = fake(guest_addr::SphereTree_ContainsPoint, "TouchesSphere").returns(0);
  auto& borrow = fake(kBorrow, "borrow").pops(8).returns(kVertices);
  // The source asks for borrowed vertices, so the borrow count below shows that neither early exit
  // reaches that step.
  st32(kInstance + 68, kSource);
  st8(kSource + 12, 1);
  call_this(ContactQuery_CollectMeshContacts, kQuery, kInstance);
  EXPECT_EQ(touches.call(0).args[0], kBounds + 4);
  EXPECT_EQ(touches.call(0).args[1], kBounds + 0x20);
  EXPECT_EQ(touches.call(0).args[3], 0x40A00000u);  // 5.0
  EXPECT_EQ(test_->count(), 0u);
  // No triangle groups: the vertex array is not even asked for.
  touches.returns(1);
  // The bounds test now passes, which leaves the zero group offset as the reason for returning.
  st32(kMesh + 104, 0);
  call_this(ContactQuery_CollectMeshContacts, kQuery, kInstance);
  EXPECT_EQ(borrow.count(), 0u);
  EXPECT_EQ(test_->count(), 0u);
}

TEST_F(ContactsTest, AFullArrayStopsAndStillReleasesTheBorrowedVertices) {
  auto& borrow = fake(kBorrow, "borrow").pops(8).returns(kVertices);
  auto& give_back = fake(kGiveBack, "give back").pops(4);
  st32(kInstance + 68, kSource);
  st8(kSource + 12, 1);
  st8(kQuery + 324, 1);
  // The opening check lets this through, since 2 - 1 <= 0 is false. With one shape, the two near
  // triangles then fill exactly the two records.
  put_words(kQuery + 16, {0, 2});  // capacity 2
  call_this(ContactQuery_CollectMeshContacts, kQuery, kInstance);
  EXPECT_EQ(ld32(kQuery + 16), 2u);
  EXPECT_EQ(test_->count(), 2u);  // never called with the array full
  EXPECT_EQ(borrow.count(), 1u);
  // The release call is given the source, not the vertex array that was borrowed.
  EXPECT_EQ(give_back.call(0).args[0], kSource);
}

TEST_F(ContactsTest, NoShapesMeansNoContacts) {
  // The triangles still go through culling and transforming, but the shape loop has no rounds, so
  // the count stays 0.
  st8(kQuery + 324, 0);
  call_this(ContactQuery_CollectMeshContacts, kQuery, kInstance);
  EXPECT_EQ(test_->count(), 0u);
  EXPECT_EQ(ld32(kQuery + 16), 0u);
}

}  // namespace mesh_contacts_test
