// The portable rules of the Direct3D-8-style device's draws: primitive types to topologies and
// vertex counts, the expansion of fans and quads into triangle lists, the placement of immediate
// vertices in the dynamic ring, FVF position sizes, multisample counts and the statistics line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/video/device/d3d8_record.h"

// Direct3D 11 primitive topologies by number.
enum : uint32_t {
  kTopologyNone = 0,
  kTopologyPointList = 1,
  kTopologyLineList = 2,
  kTopologyLineStrip = 3,
  kTopologyTriangleList = 4,
  kTopologyTriangleStrip = 5,
};

// Topology and vertex count of `count` primitives of a Direct3D 8 type (1 points, 2 lines,
// 3 line strip, 4 triangles, 5 strip, 6 fan, 8 quads); 0 for any other type.
uint32_t d3d8_primitive_topology(uint32_t type);
uint32_t d3d8_primitive_vertices(uint32_t type, uint32_t count);

// Fans (6) and quads (8) become triangle lists: fan triangle i is (0, i+1, i+2); quad i is
// (4i, 4i+1, 4i+2) and (4i, 4i+2, 4i+3). Writes d3d8_primitive_vertices(type, count) vertices of
// `stride` bytes to dst; the source holds count + 2 (fan) or 4 x count (quads) vertices.
void d3d8_expand_primitives(uint32_t type, uint32_t count, const uint8_t* src, uint32_t stride,
                            uint8_t* dst);
inline bool d3d8_needs_expansion(uint32_t type) { return type == 6 || type == 8; }
// Vertices the caller's data holds for `count` primitives of a type.
uint64_t d3d8_source_vertices(uint32_t type, uint32_t count);

// The 4 MB immediate-vertex ring: where a block of `size` bytes goes. False when it is larger
// than the ring. Otherwise *offset is where it is written, *discard tells that the cursor went
// back to 0 (map with discard, else without overwrite), and the cursor moves to the next
// multiple of 16 after the block.
inline constexpr uint32_t kD3D8RingBytes = 0x400000;
bool d3d8_ring_place(uint32_t* cursor, uint64_t size, uint32_t* offset, bool* discard);

// (type & 0xF, or 1) x ((type >> 4) & 0xF, or 1), at least 1.
uint32_t d3d8_sample_count(uint32_t multisample_type);
// The sample count a render target gets when `wanted` is asked: wanted when supported, else the
// first supported of 9, 8, 4, 2, 1 below it; 0 when none is. `supported(n)` asks the device.
uint32_t d3d8_msaa_choose(uint32_t wanted, bool (*supported)(uint32_t samples, void* ctx),
                          void* ctx);

// FVF helpers: pre-transformed when (FVF & 0xE) == 4; the position's size in bytes (0 for type
// 0, 12 XYZ, 16 XYZRHW, 4 x type + 4 for types 3 to 7).
inline bool d3d8_fvf_pretransformed(uint32_t fvf) { return (fvf & 0xE) == 4; }
uint32_t d3d8_fvf_position_size(uint32_t fvf);

// The statistics line of Present ("  [D3D] %.1fs: %u present (%.1f fps), ...").
int d3d8_stats_line(char* out, size_t size, uint64_t elapsed_ms, const D3D8Stats& stats);
// Present's statistics step at `now_ms`: counts the present, and when 2000 ms have passed since
// the last report writes the line to `out`, zeroes the counters and answers true.
bool d3d8_stats_present(D3D8DeviceRecord& record, uint64_t now_ms, char* out, size_t size);
