/*
 * Checks a small reference to one mesh triangle against a hand-built package, record array and
 * mesh in guest memory. The fixture writes that graph afresh for each test, init fills the
 * reference, and the tests then ask it for the face word, the package record, the corners or a
 * colour. Answers depend on the generation held in the reference matching the package's, so tests
 * change words of the graph between calls to see an answer vanish or return. The nearest-point
 * routine is a fake that hands back chosen weights, which keeps the expected colours simple.
 */
#include "title/engine/lists/entry_ref.h"

#include <cstring>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_lists.h"

namespace entry_ref_test {

constexpr uint32_t kRef = 0x500000;
constexpr uint32_t kPackage = 0x510000;
constexpr uint32_t kData = 0x511000;
constexpr uint32_t kRecordArray = 0x512000;
constexpr uint32_t kChunks = 0x513000;
constexpr uint32_t kChunk1 = 0x514000;
constexpr uint32_t kColourObject = 0x515000;
constexpr uint32_t kMesh = 0x520000;
constexpr uint32_t kMeshVtable = 0x521000;
constexpr uint32_t kBorrow = 0x522000;   // slot 5
constexpr uint32_t kGiveBack = 0x523000;  // slot 6
constexpr uint32_t kVertices = 0x530000;
// Holds the negated values of kVertices, so the sign of a result tells which array was read.
constexpr uint32_t kOtherVertices = 0x531000;
constexpr uint32_t kColours = 0x532000;
constexpr uint32_t kIndices = 0x533000;
constexpr uint32_t kFace = 0x540000;
constexpr uint32_t kIndex = 0x541000;
constexpr uint32_t kSource = 0x542000;
constexpr uint32_t kOut = 0x550000;
constexpr uint32_t kOut2 = 0x551000;
constexpr uint32_t kPoint = 0x552000;

// SetUp rebuilds the whole graph for each test. s_ and t_ may still be changed after it, because
// the fake reads them when it is called.
class EntryRefTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::PadPressureScale, 0.5f);
    stf32(guest_data::FloatOne, 1.0f);
    put_words(kPackage + 36, {kData, 7});
    st32(kData + 72, kRecordArray);
    st32(kRecordArray + 8, kChunks);
    // Slot 1 of the chunk table: record index 70 with 64 records per chunk gives chunk 70 / 64 = 1
    // and record 70 % 64 = 6.
    st32(kChunks + 4, kChunk1);
    st32(kMesh, kMeshVtable);
    put_vtable(kMeshVtable, {0, 0, 0, 0, 0, kBorrow, kGiveBack});
    st32(kMesh + 76, kPackage);
    // A self-relative field holds the target minus the field's own address, here 0x530000 -
    // 0x52005C = 0xFFA4.
    st32(kMesh + 92, kVertices - (kMesh + 92));
    st32(kMesh + 96, kColours - (kMesh + 96));
    st32(kMesh + 108, kIndices - (kMesh + 108));
    // Triangle: first index position 3; indices 2, 0, 1.
    st16(kFace + 6, 0xBEEF);
    st16(kFace + 8, 3);
    st16(kIndices + 6, 2);
    st16(kIndices + 8, 0);
    st16(kIndices + 10, 1);
    for (uint32_t v = 0; v < 3; ++v) {
      // Vertex v gets the position 10v + 1, 10v + 2, 10v + 3, so vertex 2 reads 21, 22, 23. The 99
      // at +12 must not turn up as a corner's fourth lane, and the last two floats are the pair at
      // +16.
      float b = static_cast<float>(10 * v);
      put_floats(kVertices + 24 * v, {b + 1, b + 2, b + 3, 99, b + 4, b + 5});
      put_floats(kOtherVertices + 24 * v, {-b - 1, -b - 2, -b - 3, 99, -b - 4, -b - 5});
    }
    // Colours: vertex v = 0x(v)(20 v)(40 v)(60 v) as bytes 3, 2, 1, 0.
    st32(kColours + 0, 0xFF020406);
    st32(kColours + 4, 0xFF0A0C0E);
    st32(kColours + 8, 0xFF121416);
    st16(kIndex, 70);  // chunk 1, record 6
    st32(kChunk1 + 6 * 80 + 20, kColourObject);
    st32(kColourObject + 24, 0x08060402);
    // Replaces the nearest-point search. It copies the 12 floats at ECX during the call, while the
    // caller's triangle still exists, and writes the two edge weights through its second and third
    // arguments.
    closest_ = &fake(guest_addr::Triangle_ClosestPoint, "Triangle_ClosestPoint")
                   .pops(12)
                   .returns_st0(3.0)
                   .does([this](GuestContext&, const FakeCall& k) {
                     triangle_ = floats_at(k.ecx, 12);
                     stf32(k.args[1], s_);
                     stf32(k.args[2], t_);
                   });
  }
  void init(uint32_t mesh = kMesh, uint32_t source = 0) {
    call_this(EntryRef_Init, kRef, mesh, source, kIndex, kFace);
  }
  float s_ = 0.25f;
  float t_ = 0.5f;
  std::vector<float> triangle_;
  FakeGuestFunction* closest_ = nullptr;
};

TEST_F(EntryRefTest, InitCapturesThePackageGenerationOnlyWithAMesh) {
  EXPECT_EQ(call_this(EntryRef_Init, kRef, kMesh, kSource, kIndex, kFace), 16);
  for (auto [off, want] : {std::pair{0u, kPackage}, std::pair{4u, 7u}, std::pair{8u, kMesh},
                           std::pair{12u, kSource}, std::pair{16u, kIndex}, std::pair{20u, kFace}})
    EXPECT_EQ(ld32(kRef + off), want) << off;
  // Marker words show that a zero mesh leaves the package and generation words unwritten, while
  // the mesh word itself becomes 0.
  put_words(kRef, {0x1111, 0x2222});
  call_this(EntryRef_Init, kRef, 0u, 0u, kIndex, kFace);
  EXPECT_EQ(ld32(kRef), 0x1111u);
  EXPECT_EQ(ld32(kRef + 4), 0x2222u);
  EXPECT_EQ(ld32(kRef + 8), 0u);
}

TEST_F(EntryRefTest, StaleAfterTheGenerationMovesUntilRefreshed) {
  init();
  call_this(EntryRef_GetU16At6, kRef);
  EXPECT_EQ(c.g_eax, 0xBEEFu);
  call_this(EntryRef_GetPackageRecord, kRef);
  EXPECT_EQ(c.g_eax, kChunk1 + 6 * 80);
  st32(kPackage + 40, 8);  // reloaded
  call_this(EntryRef_GetU16At6, kRef);
  EXPECT_EQ(c.g_eax, 0u);
  call_this(EntryRef_GetPackageRecord, kRef);
  EXPECT_EQ(c.g_eax, 0u);
  put_floats(kOut, {9, 9, 9, 9});
  EXPECT_EQ(call_this(EntryRef_GetColour, kRef, kOut, 3u, kPoint), 12);
  EXPECT_EQ(c.g_eax, kOut);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{0, 0, 0, 0}));
  put_floats(kOut, {9, 9, 9, 9});
  call_this(EntryRef_GetVertexColour, kRef, kOut, kPoint);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{0, 0, 0, 0}));
  // Unlike the colour queries, which write zeros when stale, the triangle query answers AL = 0 and
  // leaves the marker in its corner output.
  st32(kOut2, 0xAAAA);
  EXPECT_EQ(call_this(EntryRef_GetTriangle, kRef, kOut2, kOut), 8);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(ld32(kOut2), 0xAAAAu);
  EXPECT_EQ(call_this(EntryRef_Refresh, kRef), 0);
  EXPECT_EQ(ld32(kRef + 4), 8u);
  call_this(EntryRef_GetU16At6, kRef);
  EXPECT_EQ(c.g_eax, 0xBEEFu);
}

TEST_F(EntryRefTest, FlagWordAnswersWithoutAMeshAsLongAsThePackageMatches) {
  // Built by hand, because EntryRef_Init with a zero mesh would not write the package and
  // generation words.
  put_words(kRef, {kPackage, 7, 0, 0, kIndex, kFace});
  call_this(EntryRef_GetU16At6, kRef);
  EXPECT_EQ(c.g_eax, 0xBEEFu);
  call_this(EntryRef_GetPackageRecord, kRef);
  EXPECT_EQ(c.g_eax, 0u);
  st32(kRef, 0);
  call_this(EntryRef_GetU16At6, kRef);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(EntryRefTest, RecordColourMapsByteNToLaneN) {
  init();
  EXPECT_EQ(call_this(EntryRef_GetRecordColour, kRef, kOut), 4);
  EXPECT_EQ(c.g_eax, kOut);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{1, 2, 3, 4}));  // 2, 4, 6, 8 x 0.5
  // No loaded data: no record, zeros.
  st32(kPackage + 36, 0);
  call_this(EntryRef_GetRecordColour, kRef, kOut);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{0, 0, 0, 0}));
}

TEST_F(EntryRefTest, TriangleFromTheMeshOrABorrowedVertexArray) {
  init();
  EXPECT_EQ(call_this(EntryRef_GetTriangle, kRef, kOut, kOut2), 8);
  EXPECT_EQ(c.al(), 1u);
  // The corners follow the index order 2, 0, 1, and the fourth lane is 1 instead of the vertex's
  // 99.
  EXPECT_EQ(floats_at(kOut, 12),
            (std::vector<float>{21, 22, 23, 1, 1, 2, 3, 1, 11, 12, 13, 1}));
  EXPECT_EQ(floats_at(kOut2, 6), (std::vector<float>{24, 25, 4, 5, 14, 15}));
  // A vertex source whose bit 0 is clear: still the mesh's own array, no slots.
  auto& borrow = fake(kBorrow, "borrow").pops(8).returns(kOtherVertices);
  auto& give_back = fake(kGiveBack, "give back").pops(4);
  // 0x2 sets a neighbouring bit, so testing the whole byte for nonzero would borrow here and fail
  // the count below.
  st8(kSource + 12, 0x2);
  init(kMesh, kSource);
  call_this(EntryRef_GetTriangle, kRef, kOut, kOut2);
  EXPECT_EQ(borrow.count(), 0u);
  st8(kSource + 12, 0x1);
  call_this(EntryRef_GetTriangle, kRef, kOut, kOut2);
  ASSERT_EQ(borrow.count(), 1u);
  EXPECT_EQ(borrow.call(0).args[0], kSource);
  EXPECT_EQ(borrow.call(0).args[1], 1u);
  EXPECT_EQ(give_back.call(0).args[0], kSource);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{-21, -22, -23, 1}));
  EXPECT_EQ(call_log().back(), "give back");
}

TEST_F(EntryRefTest, VertexColourInterpolatesBytesTwoOneZeroAtTheNearestPoint) {
  init();
  put_floats(kPoint, {5, 5, 5, 1});
  EXPECT_EQ(call_this(EntryRef_GetVertexColour, kRef, kOut, kPoint), 8);
  EXPECT_EQ(c.g_eax, kOut);
  // Triangle: V0 = vertex 2, E0 = vertex 0 - vertex 2, E1 = vertex 1 - vertex 2, w lanes 0.
  EXPECT_EQ(triangle_, (std::vector<float>{21, 22, 23, 0, -20, -20, -20, 0, -10, -10, -10, 0}));
  EXPECT_EQ(closest_->call(0).args[0], kPoint);
  // C0 = vertex 2's (0x12, 0x14, 0x16) -> bytes 2,1,0 = 0x12, 0x14, 0x16 x 0.5 = 9, 10, 11;
  // C1 = vertex 0's 1, 2, 3; C2 = vertex 1's 5, 6, 7.
  float c0[3] = {9, 10, 11}, c1[3] = {1, 2, 3}, c2[3] = {5, 6, 7};
  std::vector<float> want;
  // Lane 0 is 9 + 0.25 * (1 - 9) = 7, then 7 + 0.5 * (5 - 9) = 5; lanes 1 and 2 come to 6 and 7
  // the same way.
  for (int n = 0; n < 3; ++n) want.push_back((c0[n] + 0.25f * (c1[n] - c0[n])) + 0.5f * (c2[n] - c0[n]));
  want.push_back(1.0f);
  EXPECT_EQ(floats_at(kOut, 4), want);
  EXPECT_EQ(c.g_esp, kStackTop);
}

TEST_F(EntryRefTest, ColourByFlags) {
  init();
  struct Case {
    uint32_t flags;
    bool vertex;
    bool product;
  };
  // Bit 1 selects the vertex colour. Bit 0 multiplies it by the record colour and counts only
  // together with bit 1, so 1 alone gives the plain record colour. 0x102 shows that the higher bit
  // set there changes nothing.
  const Case cases[] = {{0, false, false}, {1, false, false}, {0x102, true, false},
                        {2, true, false}, {3, true, true}};
  s_ = 0.0f;
  t_ = 0.0f;  // the colour of V0 (vertex 2): 9, 10, 11, A
  for (const Case& k : cases) {
    closest_->clear();
    call_this(EntryRef_GetColour, kRef, kOut, k.flags, kPoint);
    std::vector<float> want = !k.vertex ? std::vector<float>{1, 2, 3, 4}
                              : k.product ? std::vector<float>{9, 20, 33, 4}
                                          : std::vector<float>{9, 10, 11, 1};
    EXPECT_EQ(floats_at(kOut, 4), want) << k.flags;
    EXPECT_EQ(closest_->count(), k.vertex ? 1u : 0u) << k.flags;
  }
}

// The lane-by-lane product is an x87 step before its store. With K = 0x1E1041C7 the vertex lanes
// 18K, 20K, 22K times the record lanes 2K, 4K, 6K are float denormals (worked out apart): lanes 1
// and 2 differ between the 24-bit step at 0x007F and the single rounding at 0x037F.
TEST_F(EntryRefTest, ColourProductIsAnX87Step) {
  init();
  // Stored as raw bits so that K is exact. Lane 3 stays a normal float: 1.0 times 8K adds 3 to K's
  // exponent, giving 0x1F9041C7 under both control words.
  st32(guest_data::PadPressureScale, 0x1E1041C7u);
  s_ = 0.0f;
  t_ = 0.0f;
  const struct {
    uint16_t cw;
    std::vector<uint32_t> want;
  } cases[] = {{0x007F, {0x0016DCD5, 0x0032CE4A, 0x0053D462, 0x1F9041C7}},
               {0x037F, {0x0016DCD5, 0x0032CE4B, 0x0053D461, 0x1F9041C7}}};
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    call_this(EntryRef_GetColour, kRef, kOut, 3u, kPoint);
    // Compares the stored words, not float values, so the exact bit pattern of each lane is
    // pinned.
    EXPECT_EQ(words_at(kOut, 4), k.want) << std::hex << k.cw;
  }
}

}  // namespace entry_ref_test
