// Primitive tables, fan and quad expansion, the vertex ring's placement and the statistics line.
#include "runtime/video/device/d3d8_draw.h"

#include <cstdio>
#include <cstring>

// Gives the rules a draw needs: a primitive type and count yield a topology and a number of
// vertices, fans and quads are rewritten as triangle lists, and a ring cursor yields the place for
// a block of vertices. Topology, output count and expansion have to agree on types 6 and 8,
// because the expansion writes exactly the output count. No state is kept here: the cursor and the
// statistics counters belong to the caller.
uint32_t d3d8_primitive_topology(uint32_t type) {
  switch (type) {
    case 1:
      return kTopologyPointList;
    case 2:
      return kTopologyLineList;
    case 3:
      return kTopologyLineStrip;
    case 4:
    case 6:
    case 8:
      return kTopologyTriangleList;
    case 5:
      return kTopologyTriangleStrip;
    default:
      return kTopologyNone;
  }
}

uint32_t d3d8_primitive_vertices(uint32_t type, uint32_t count) {
  switch (type) {
    case 1:
      return count;
    case 2:
      return 2 * count;
    case 3:
      return count + 1;
    case 4:
    case 6:
      return 3 * count;
    case 5:
      return count + 2;
    case 8:
      return 6 * count;
    default:
      return 0;
  }
}

// Fan and quad counts are widened before the arithmetic: 4 x 0x40000000 would come to 0 in 32
// bits.
uint64_t d3d8_source_vertices(uint32_t type, uint32_t count) {
  switch (type) {
    case 6:
      return static_cast<uint64_t>(count) + 2;
    case 8:
      return 4ull * count;
    default:
      return d3d8_primitive_vertices(type, count);
  }
}

void d3d8_expand_primitives(uint32_t type, uint32_t count, const uint8_t* src, uint32_t stride,
                            uint8_t* dst) {
  auto put = [&](uint64_t index) {
    std::memcpy(dst, src + index * stride, stride);
    dst += stride;
  };
  for (uint64_t i = 0; i < count; ++i) {
    // Anything but 6 takes the quad path, so only types 6 and 8 may come here.
    if (type == 6) {
      put(0);
      put(i + 1);
      put(i + 2);
    } else {
      put(4 * i);
      put(4 * i + 1);
      put(4 * i + 2);
      put(4 * i);
      put(4 * i + 2);
      put(4 * i + 3);
    }
  }
}

bool d3d8_ring_place(uint32_t* cursor, uint64_t size, uint32_t* offset, bool* discard) {
  // Refused before any output is written, so cursor, offset and discard keep their values.
  if (size > kD3D8RingBytes) return false;
  *discard = *cursor + size > kD3D8RingBytes;
  // Starting over at 0 needs the discard map, because the GPU may still be reading earlier blocks.
  if (*discard) *cursor = 0;
  *offset = *cursor;
  *cursor = static_cast<uint32_t>((*cursor + size + 15) & ~uint64_t{15});
  return true;
}

uint32_t d3d8_sample_count(uint32_t type) {
  const uint32_t a = type & 0xF, b = (type >> 4) & 0xF;
  const uint32_t n = (a ? a : 1) * (b ? b : 1);
  return n ? n : 1;
}

uint32_t d3d8_msaa_choose(uint32_t wanted, bool (*supported)(uint32_t, void*), void* ctx) {
  if (wanted <= 1 || supported(wanted, ctx)) return wanted;
  // A refused 6 tries 4, 2 and 1 in turn.
  for (uint32_t n : {9u, 8u, 4u, 2u, 1u}) {
    if (n < wanted && supported(n, ctx)) return n;
  }
  return 0;
}

uint32_t d3d8_fvf_position_size(uint32_t fvf) {
  const uint32_t type = (fvf >> 1) & 7;
  switch (type) {
    case 0:
      return 0;
    case 1:
      return 12;
    case 2:
      return 16;
    default:
      return 4 * type + 4;
  }
}

int d3d8_stats_line(char* out, size_t size, uint64_t elapsed_ms, const D3D8Stats& s) {
  const double secs = static_cast<double>(elapsed_ms) / 1000.0;
  const double fps =
      elapsed_ms ? static_cast<double>(s.present) * 1000.0 / static_cast<double>(elapsed_ms) : 0.0;
  return std::snprintf(out, size,
                       "  [D3D] %.1fs: %u present (%.1f fps), %u begin, %u end, %u clear, %u draw, "
                       "%u xform, %u rs, %u tex\n",
                       secs, s.present, fps, s.begin, s.end, s.clear, s.draw, s.transform,
                       s.render_state, s.texture);
}

bool d3d8_stats_present(D3D8DeviceRecord& r, uint64_t now_ms, char* out, size_t size) {
  r.stats.present++;
  // The first present only starts the clock, but it is counted in the first report.
  if (!r.report_tick_set) {
    r.report_tick_set = true;
    r.last_report_tick = now_ms;
  }
  const uint64_t elapsed = now_ms - r.last_report_tick;
  if (elapsed <= 1999) return false;
  // The line has to be written before the counters are cleared.
  d3d8_stats_line(out, size, elapsed, r.stats);
  r.stats = {};
  r.last_report_tick = now_ms;
  return true;
}
