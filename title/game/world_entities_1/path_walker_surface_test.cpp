#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_1/world_entity_fixture.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_1.h"

namespace path_walker_surface_test {

using world_entity_fixture::kEnt;
using world_entity_fixture::kScene;

class SurfaceTest : public world_entity_fixture::WorldEntityTest {
 protected:
  void SetUp() override {
    WorldEntityTest::SetUp();
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::NormaliseMinLength_2F03A0, {1e-4f});
    put_floats(guest_data::FloatTen, {10.0f});
    put_floats(guest_data::Float_2FD954, {2.0f});
    put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
    put_floats(kEnt + 1216, {0.0f, 0.0f, -5.0f, 0.0f});
    axis_ = &fake(guest_addr::Character_GetRotatedNegZAxis, "Axis").pops(4).does([this](GuestContext&, const FakeCall& k) {
      put_floats(k.args[0], {0.0f, 0.0f, -1.0f, 0.0f});
    });
    seg_ = &fake(guest_addr::Segment_Set, "Segment").pops(24).does([this](GuestContext&, const FakeCall& k) {
      start_ = floats_at(k.args[0], 4);
      delta_ = floats_at(k.args[1], 4);
      stf32(k.ecx + 144, 1.0f);
    });
    query_ = &fake(guest_addr::AssetManager_SegmentQueryPackage, "Query").pops(8).does([](GuestContext&, const FakeCall& k) {
      stf32(k.args[0] + 144, 0.5f);
    });
    tri_ = &fake(guest_addr::EntryRef_GetTriangle, "Triangle").pops(8).does([this](GuestContext& g, const FakeCall& k) {
      put_floats(k.args[0], {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0});
      g.g_eax = hit_ ? 1 : 0;
    });
    basis_ = &fake(guest_addr::VectorRoutineB, "Basis").does([this](GuestContext&, const FakeCall& k) {
      forward_ = floats_at(k.args[1], 4);
      up_ = floats_at(k.args[2], 4);
    });
    euler_ = &fake(guest_addr::RotationToEuler, "Euler").pops(8).does([this](GuestContext&, const FakeCall& k) {
      put_floats(k.args[0], {0.1f, 0.2f, 0.3f, 0.0f});
    });
  }
  FakeGuestFunction *axis_ = nullptr, *seg_ = nullptr, *query_ = nullptr, *tri_ = nullptr, *basis_ = nullptr,
                    *euler_ = nullptr;
  std::vector<float> start_, delta_, forward_, up_;
  bool hit_ = true;
};

TEST_F(SurfaceTest, ForwardProbeOnAFlatFloor) {
  EXPECT_EQ(call_this(PathWalker322E60_AlignToSurface, kEnt, 1u), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Axis", "Axis", "Segment", "Query", "Triangle", "Basis", "Euler"}));
  EXPECT_EQ(axis_->call(0).args[0], kEnt + 1264);
  EXPECT_EQ(floats_at(kEnt + 1264, 4), (std::vector<float>{0.0f, 0.0f, -1.0f, 0.0f}));
  EXPECT_EQ(start_, (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(delta_, (std::vector<float>{0.0f, 0.0f, -10.0f, 0.0f}));
  EXPECT_EQ(query_->call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(query_->call(0).args[1], 0u);
  EXPECT_EQ(floats_at(kEnt + 1248, 4), (std::vector<float>{0.0f, 0.0f, -5.0f, 0.0f}));
  EXPECT_EQ(tri_->call(0).ecx, seg_->call(0).ecx + 148);
  // Normal (0, -1, 0): not flipped, the probe axis is level. Facing: from the target toward the object.
  EXPECT_EQ(up_, (std::vector<float>{0.0f, -1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(forward_, (std::vector<float>{0.0f, 0.0f, 1.0f, 0.0f}));
  EXPECT_EQ(floats_at(kEnt + 1284, 4), (std::vector<float>{0.0f, 0.0f, 5.0f, 1.0f}));
  EXPECT_EQ(euler_->call(0).args[1], 4u);
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.0f}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
}

TEST_F(SurfaceTest, NormalAgainstTheProbeDirectionIsFlipped) {
  put_floats(kEnt + 1264, {0.0f, -1.0f, 0.0f, 0.0f});
  call_this(PathWalker322E60_AlignToSurface, kEnt, 0u);
  EXPECT_EQ(up_, (std::vector<float>{-0.0f, 1.0f, -0.0f, -0.0f}));
  EXPECT_EQ(floats_at(kEnt + 1264, 4), (std::vector<float>{0.0f, -1.0f, 0.0f, 0.0f}));  // not rewritten
}

TEST_F(SurfaceTest, ContactProbeStartsBehindTheOffsetAndStopsWithoutATriangle) {
  put_floats(kEnt + 1248, {0.0f, 0.0f, -5.0f, 0.0f});
  put_floats(kScene + 216, {9.0f, 9.0f, 9.0f, 9.0f});
  hit_ = false;
  call_this(PathWalker322E60_AlignToSurface, kEnt, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Segment", "Query", "Triangle"}));
  EXPECT_EQ(start_, (std::vector<float>{0.0f, 0.0f, 5.0f, 1.0f}));
  EXPECT_EQ(delta_, (std::vector<float>{0.0f, 0.0f, -10.0f, 0.0f}));
  EXPECT_EQ(floats_at(kEnt + 1248, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));  // 5 - 10 x 0.5 less P
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{9.0f, 9.0f, 9.0f, 9.0f}));
}

// The products inside each component, the squared lengths, roots and scale factors and the
// vectors the routine does not store (the probe end, the hit point, the triangle's edges, the
// normal, the side and facing axes) stay on the x87 stack; the segment, the offsets and the two
// axes handed on are floats. A contact probe from (1.1, 2.3, -0.7) with offset (0.3, -1.7, 0.2),
// probe factor 1.7, hit fraction 0.37, the triangle (0.1, 0.2, 0.3), (1.3, 0.1, -0.2),
// (0.4, -0.3, 1.7), probe direction (0.1, -0.9, 0.3) and target (3.3, 0.4, 5.1, 0.5). Worked out
// with exact fractions, each step rounded to 53 or 24 bits and the stored components to float
// (the normal is flipped, so its w is -0); every vector stored as floats would give the segment z
// 0x3EAE147C, the offset (0xBDE3F140, 0x3F217590, 0xBD97F628), the up z 0x3E953401 and the
// forward axis (0xBEA8576D, 0x3EB0231C, 0xBF6127EE) at 0x037F.
TEST_F(SurfaceTest, ContactProbeBitExact) {
  put_floats(guest_data::Float_2FD954, {1.7f});
  fake(guest_addr::AssetManager_SegmentQueryPackage, "Query").pops(8).does([](GuestContext&, const FakeCall& k) {
    stf32(k.args[0] + 144, 0.37f);
  });
  fake(guest_addr::EntryRef_GetTriangle, "Triangle").pops(8).does([this](GuestContext& g, const FakeCall& k) {
    put_floats(k.args[0], {0.1f, 0.2f, 0.3f, 0, 1.3f, 0.1f, -0.2f, 0, 0.4f, -0.3f, 1.7f, 0});
    g.g_eax = 1;
  });
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> delta, offset, up, forward;
  };
  const Case cases[] = {
      {0x037F,
       {0x3F028F5Du, 0xC038F5C3u, 0x3EAE147Bu, 0u},
       {0xBDE3F140u, 0x3F21758Eu, 0xBD97F629u, 0u},
       {0x3E4C2C39u, 0x3F6F82A5u, 0x3E953402u, 0x80000000u},
       {0xBEA8576Du, 0x3EB0231Du, 0xBF6127EDu, 0u}},
      {0x007F,
       {0x3F028F5Du, 0xC038F5C3u, 0x3EAE147Cu, 0u},
       {0xBDE3F140u, 0x3F21758Cu, 0xBD97F628u, 0u},
       {0x3E4C2C39u, 0x3F6F82A5u, 0x3E953401u, 0x80000000u},
       {0xBEA8576Eu, 0x3EB0231Cu, 0xBF6127EFu, 0u}},
  };
  auto as_bits = [](const std::vector<float>& v) {
    std::vector<uint32_t> b;
    for (float f : v) b.push_back(bits(f));
    return b;
  };
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kScene + 200, {1.1f, 2.3f, -0.7f, 1.0f});
    put_floats(kEnt + 1248, {0.3f, -1.7f, 0.2f, 0.0f});
    put_floats(kEnt + 1264, {0.1f, -0.9f, 0.3f, 0.0f});
    put_floats(kEnt + 1216, {3.3f, 0.4f, 5.1f, 0.5f});
    call_this(PathWalker322E60_AlignToSurface, kEnt, 0u);
    EXPECT_EQ(as_bits(delta_), k.delta) << k.cw;
    EXPECT_EQ(as_bits(floats_at(kEnt + 1248, 4)), k.offset) << k.cw;
    EXPECT_EQ(as_bits(up_), k.up) << k.cw;
    EXPECT_EQ(as_bits(forward_), k.forward) << k.cw;
    EXPECT_EQ(as_bits(floats_at(kEnt + 1284, 4)), (std::vector<uint32_t>{0xC00CCCCCu, 0x3FF33333u, 0xC0B99999u, 0x3F000000u}))
        << k.cw;
  }
}

}  // namespace path_walker_surface_test
