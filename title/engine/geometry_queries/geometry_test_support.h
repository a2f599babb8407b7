// Test support for the distance queries: the title constants they read, the two x87 precision
// settings their cases run at, and scripted sub-queries that answer given distances and record
// how they were called.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <initializer_list>
#include <limits>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/engine/geometry_queries/distance_shapes.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_geometry_queries.h"
#include "title/symbols/engine_vector_maths.h"

namespace geometry_test_support {

inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr uint16_t kCwDouble = 0x037F;  // the start-up word: precision control 53 bits
inline constexpr uint16_t kCwSingle = 0x007F;  // x87 precision control 24 bits

struct Vec3 {
  float x, y, z;
};

// A sub-query to script: its guest address, and which argument points at the record or point it
// is given (recorded as `floats` floats).
struct ScriptedTarget {
  uint32_t addr;
  const char* name;
  int record_arg;
  uint32_t floats;
};

// The fixture: unit 1, factor 2, parallel tolerance 1/1000.
class GeometryQueryTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatTwo, 2.0f);
    stf32(guest_data::SegmentParallelTolerance, 0.001f);
  }

  struct SubCall {
    uint32_t ret;
    uint32_t first, second;     // the first two argument words
    std::vector<float> record;  // the record or point given
  };
  std::vector<SubCall> sub_calls;

  // Call i (from 1, across all targets) answers distances[i - 1] (1e9 past the end) in ST0 and
  // writes i + 0.25, i + 0.5, i + 0.75 through its first `outs` out-pointers (arguments 2 on).
  void script(std::initializer_list<ScriptedTarget> targets, std::vector<float> distances,
              int outs) {
    sub_calls.clear();
    for (const ScriptedTarget& target : targets) {
      fake(target.addr, target.name).does([this, target, distances, outs](GuestContext& g,
                                                                           const FakeCall& k) {
        size_t i = sub_calls.size();
        sub_calls.push_back({k.ret, k.args[0], k.args[1],
                             floats_at(k.args[target.record_arg], target.floats)});
        for (int j = 0; j < outs; ++j)
          stf32(k.args[2 + j], static_cast<float>(i + 1) + 0.25f * static_cast<float>(j + 1));
        g.fpush(i < distances.size() ? distances[i] : 1e9f);
      });
    }
  }
  std::vector<uint32_t> rets() const {
    std::vector<uint32_t> out;
    for (const SubCall& k : sub_calls) out.push_back(k.ret);
    return out;
  }
};

// A case of a segment-shape query: the segment (origin, direction), the shape (corner, edge0,
// edge1), and r, s, t and the squared distance as bit patterns at 53-bit and 24-bit precision.
struct SegmentShapeExpected {
  uint32_t r, s, t, q;
};
struct SegmentShapeCase {
  const char* region;
  Vec3 s, d, p, e0, e1;
  SegmentShapeExpected wide, narrow;
};

inline constexpr uint32_t kSegment = 0x500000;
inline constexpr uint32_t kShape = 0x500100;
inline constexpr uint32_t kOutR = 0x500200;
inline constexpr uint32_t kOutS = 0x500204;
inline constexpr uint32_t kOutT = 0x500208;

// The fixture of a segment-shape query: its inputs at kSegment and kShape (w lanes 8, 16 and 1,
// 2, 4), its out-parameters at kOutR, kOutS, kOutT, its table of cases and its point query.
class SegmentShapeQueryTest : public GeometryQueryTest {
 protected:
  SegmentShapeQueryTest(GuestFn query, uint32_t point_query, const char* point_name,
                        std::span<const SegmentShapeCase> cases)
      : query_(query), point_query_(point_query), point_name_(point_name), cases_(cases) {}

  void put_inputs(Vec3 s, Vec3 d, Vec3 p, Vec3 e0, Vec3 e1) {
    put_floats(kSegment + SegmentDesc::kOrigin, {s.x, s.y, s.z, 8.0f});
    put_floats(kSegment + SegmentDesc::kDirection, {d.x, d.y, d.z, 16.0f});
    put_floats(kShape + Triangle::kCorner, {p.x, p.y, p.z, 1.0f});
    put_floats(kShape + Triangle::kEdge0, {e0.x, e0.y, e0.z, 2.0f});
    put_floats(kShape + Triangle::kEdge1, {e1.x, e1.y, e1.z, 4.0f});
  }
  void put_case(const SegmentShapeCase& k) { put_inputs(k.s, k.d, k.p, k.e0, k.e1); }
  // The first case whose name begins with `prefix`.
  const SegmentShapeCase& find(const char* prefix) {
    for (const SegmentShapeCase& k : cases_)
      if (std::strncmp(k.region, prefix, std::strlen(prefix)) == 0) return k;
    ADD_FAILURE() << prefix;
    return cases_[0];
  }
  double run(uint32_t out_r = kOutR, uint32_t out_s = kOutS, uint32_t out_t = kOutT) {
    EXPECT_EQ(call_std(query_, kSegment, kShape, out_r, out_s, out_t), 0);
    return c.fpop();
  }
  // Every case at both precisions, with the query's own sub-queries.
  void check_cases() {
    for (const SegmentShapeCase& k : cases_) {
      for (uint16_t cw : {kCwDouble, kCwSingle}) {
        c.g_fpu_cw = cw;
        const SegmentShapeExpected& want = cw == kCwDouble ? k.wide : k.narrow;
        put_case(k);
        double q = run();
        EXPECT_EQ(bits(static_cast<float>(q)), want.q) << k.region << " cw " << cw;
        EXPECT_EQ(ld32(kOutR), want.r) << k.region << " cw " << cw;
        EXPECT_EQ(ld32(kOutS), want.s) << k.region << " cw " << cw;
        EXPECT_EQ(ld32(kOutT), want.t) << k.region << " cw " << cw;
      }
    }
  }
  // Null out-pointers skip only their own value; the order is r, s, t (the case's own values,
  // at the default precision control).
  void check_out_pointers(const char* region) {
    const SegmentShapeCase& k = find(region);
    put_case(k);
    put_floats(kOutR, {7, 7, 7});
    run(0, kOutS, 0);
    EXPECT_EQ(ldf32(kOutR), 7.0f);
    EXPECT_EQ(ld32(kOutS), k.wide.s);
    EXPECT_EQ(ldf32(kOutT), 7.0f);
    run(kOutR, kOutR, kOutR);
    EXPECT_EQ(ld32(kOutR), k.wide.t);
    EXPECT_EQ(bits(static_cast<float>(run(0, 0, 0))), k.wide.q);
  }
  // A region's case run with scripted sub-queries: their distances in call order, the return
  // addresses expected, and r, s, t and the squared distance reported (NaN: a NaN result).
  struct RegionRow {
    const char* region;
    std::vector<float> distances;
    std::vector<uint32_t> rets;
    std::vector<float> rst;
    float q;
  };
  void check_region_rows(const std::vector<RegionRow>& rows) {
    for (const RegionRow& row : rows) {
      put_case(find(row.region));
      script(row.distances);
      double q = run();
      if (std::isnan(row.q)) {
        EXPECT_TRUE(std::isnan(q)) << row.region;
      } else {
        EXPECT_EQ(q, row.q) << row.region;
      }
      EXPECT_EQ(rets(), row.rets) << row.region;
      EXPECT_EQ(floats_at(kOutR, 3), row.rst) << row.region;
    }
  }
  // The segment-segment query (given an edge record) and the point query (given a point).
  void script(std::vector<float> distances) {
    GeometryQueryTest::script(
        {{guest_addr::SegmentSegment_SqrDistance, "SegmentSegment_SqrDistance", 1, 8},
         {point_query_, point_name_, 0, 4}},
        distances, 2);
  }

 private:
  GuestFn query_;
  uint32_t point_query_;
  const char* point_name_;
  std::span<const SegmentShapeCase> cases_;
};

}  // namespace geometry_test_support
