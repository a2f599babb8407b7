// Surface references: made from a mesh, face and record, stale as soon as the package's
// generation moves on (every reader then answers zeros), and read for the face's flags, the
// triangle's vertices, the record's colour and the colour interpolated at a point.
#include "title/engine/lists/entry_ref.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_lists.h"

namespace {

bool entry_live(uint32_t self) {
  if (ld32(self + EntryRef::kMesh) == 0) return false;
  return ld32(ld32(self + EntryRef::kPackage) + EntryMesh::kPackageGeneration) ==
         ld32(self + EntryRef::kGeneration);
}

void entry_capture(uint32_t self, uint32_t mesh) {
  uint32_t package = ld32(mesh + EntryMesh::kPackage);
  st32(self + EntryRef::kPackage, package);
  st32(self + EntryRef::kGeneration, ld32(package + EntryMesh::kPackageGeneration));
}

void entry_zero(uint32_t out) {
  for (uint32_t n = 0; n < 4; ++n) stf32(out + 4 * n, 0.0f);
}

// The vertex array: the mesh's own, or the one its slot 5 gives for a vertex source that asks
// for it (released through slot 6 after the read).
struct EntryVertices {
  uint32_t array;
  bool borrowed;
};

EntryVertices entry_vertices(GuestContext& c, uint32_t ret, uint32_t mesh, uint32_t source) {
  if (source != 0 && (ld8(source + EntryMesh::kSourceFlags) & 1) != 0) {
    c.vcall(ret, mesh, EntryMesh::kSlotVertices, source, 1u);
    return {c.g_eax, true};
  }
  return {guest_self_relative(mesh + EntryMesh::kVertices), false};
}

void entry_triangle(uint32_t self, uint32_t mesh, uint32_t idx[3]) {
  uint32_t table = guest_self_relative(mesh + EntryMesh::kIndices);
  uint32_t first = ld16(ld32(self + EntryRef::kFace) + EntryMesh::kFaceFirst);
  for (uint32_t k = 0; k < 3; ++k) idx[k] = ld16(table + 2 * first + 2 * k);
}

}  // namespace

// (mesh, vertexSource, recordIndex, face); with a mesh the package and its generation are
// captured, without one they stay as they were.
GUEST_FUNCTION(0x1F3DE0, EntryRef_Init) {
  uint32_t self = c.g_ecx;
  uint32_t mesh = c.arg(0);
  st32(self + EntryRef::kMesh, mesh);
  st32(self + EntryRef::kVertexSource, c.arg(1));
  st32(self + EntryRef::kRecordIndex, c.arg(2));
  st32(self + EntryRef::kFace, c.arg(3));
  if (mesh != 0) entry_capture(self, mesh);
  c.ret(16);
}

GUEST_FUNCTION(0x1F3E10, EntryRef_Refresh) {
  uint32_t self = c.g_ecx;
  uint32_t mesh = ld32(self + EntryRef::kMesh);
  if (mesh != 0) entry_capture(self, mesh);
  c.ret(0);
}

// EAX = the face's flag word, or 0 when the package is missing or has moved on (the mesh word
// is not tested here).
GUEST_FUNCTION(0x1F3E30, EntryRef_GetU16At6) {
  uint32_t self = c.g_ecx;
  uint32_t package = ld32(self + EntryRef::kPackage);
  uint32_t result = 0;
  if (package != 0 &&
      ld32(package + EntryMesh::kPackageGeneration) == ld32(self + EntryRef::kGeneration))
    result = ld16(ld32(self + EntryRef::kFace) + EntryMesh::kFaceFlags);
  c.g_eax = result;
  c.ret(0);
}

// EAX = the package record the record index names (64 records of 80 bytes per chunk), or 0
// when stale. A package without loaded data answers 0 too, where the title would read through
// address 0.
GUEST_FUNCTION(0x1F3E50, EntryRef_GetPackageRecord) {
  uint32_t self = c.g_ecx;
  uint32_t result = 0;
  if (entry_live(self)) {
    uint32_t package = ld32(ld32(self + EntryRef::kMesh) + EntryMesh::kPackage);
    uint32_t data = package != 0 ? ld32(package + EntryMesh::kPackageData) : 0;
    if (data != 0) {
      uint32_t index = ld16(ld32(self + EntryRef::kRecordIndex));
      uint32_t chunks = ld32(ld32(data + EntryMesh::kDataRecords) + EntryMesh::kRecordChunks);
      result = ld32(chunks + 4 * (index / EntryMesh::kRecordsPerChunk)) +
               EntryMesh::kRecordSize * (index % EntryMesh::kRecordsPerChunk);
    }
  }
  c.g_eax = result;
  c.ret(0);
}

// out = the record's packed colour, byte n into lane n, each x K; zeros without a record.
GUEST_FUNCTION(0x1F3EB0, EntryRef_GetRecordColour) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  c.call_this(site(1), EntryRef_GetPackageRecord, self);
  uint32_t record = c.g_eax;
  uint32_t colour =
      record != 0 ? ld32(ld32(record + EntryMesh::kRecordColourObject) + EntryMesh::kColourWord) : 0;
  float k = ldf32(guest_data::PadPressureScale);
  for (uint32_t n = 0; n < 4; ++n)
    stf32(out + 4 * n, static_cast<float>((colour >> (8 * n)) & 0xFF) * k);
  c.g_eax = out;
  c.ret(4);
}

// out = the vertex colours (bytes 2, 1, 0 of each colour word, x K) interpolated at the triangle
// point nearest to point; lane 3 is A. Zeros when stale.
GUEST_FUNCTION(0x1F3F70, EntryRef_GetVertexColour) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t point = c.arg(1);
  if (!entry_live(self)) {
    entry_zero(out);
    c.g_eax = out;
    c.ret(8);
    return;
  }
  uint32_t mesh = ld32(self + EntryRef::kMesh);
  uint32_t source = ld32(self + EntryRef::kVertexSource);
  EntryVertices v = entry_vertices(c, site(1), mesh, source);
  uint32_t idx[3];
  entry_triangle(self, mesh, idx);
  uint32_t colours = guest_self_relative(mesh + EntryMesh::kColours);
  float k = ldf32(guest_data::PadPressureScale);
  float pos[3][3];
  float col[3][3];
  for (uint32_t j = 0; j < 3; ++j) {
    uint32_t vertex = v.array + EntryMesh::kVertexSize * idx[j];
    for (uint32_t n = 0; n < 3; ++n) pos[j][n] = ldf32(vertex + 4 * n);
    uint32_t word = ld32(colours + 4 * idx[j]);
    for (uint32_t n = 0; n < 3; ++n)
      col[j][n] = static_cast<float>((word >> (8 * (2 - n))) & 0xFF) * k;
  }
  if (v.borrowed) c.vcall(site(2), mesh, EntryMesh::kSlotReleaseVertices, source);
  float one = ldf32(guest_data::FloatOne);
  float s, t;
  {
    GuestLocal locals(c, Triangle::kSize + WordPair::kSize, 4);  // the triangle, then s and t
    uint32_t tri = locals.addr();
    uint32_t st = tri + Triangle::kSize;
    for (uint32_t n = 0; n < 3; ++n) {
      stf32(tri + Triangle::kCorner + 4 * n, pos[0][n]);
      stf32(tri + Triangle::kEdge0 + 4 * n, pos[1][n] - pos[0][n]);
      stf32(tri + Triangle::kEdge1 + 4 * n, pos[2][n] - pos[0][n]);
    }
    stf32(tri + Triangle::kCorner + Vec4::kW, 0.0f);
    stf32(tri + Triangle::kEdge0 + Vec4::kW, 0.0f);
    stf32(tri + Triangle::kEdge1 + Vec4::kW, 0.0f);
    c.icall_this(site(3), guest_addr::Triangle_ClosestPoint, tri, point, st + WordPair::kFirst,
                 st + WordPair::kSecond);
    c.fpop();
    s = ldf32(st + WordPair::kFirst);
    t = ldf32(st + WordPair::kSecond);
  }
  for (uint32_t n = 0; n < 3; ++n)
    stf32(out + 4 * n, (col[0][n] + s * (col[1][n] - col[0][n])) + t * (col[2][n] - col[0][n]));
  stf32(out + Vec4::kW, (s * 0.0f + one) + t * 0.0f);
  c.g_eax = out;
  c.ret(8);
}

// out = the record colour (flags bit 1 clear), the vertex colour at point (bit 1), or their
// lane-by-lane product (bits 1 and 0); zeros when stale. Only the low byte of flags is read.
GUEST_FUNCTION(0x1F4670, EntryRef_GetColour) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  uint8_t flags = static_cast<uint8_t>(c.arg(1));
  uint32_t point = c.arg(2);
  if (!entry_live(self)) {
    entry_zero(out);
  } else if ((flags & EntryMesh::kFlagVertexColour) == 0) {
    c.call_this(site(1), EntryRef_GetRecordColour, self, out);
  } else {
    c.call_this(site(2), EntryRef_GetVertexColour, self, out, point);
    if ((flags & EntryMesh::kFlagModulate) != 0) {
      GuestLocal record(c, 16, 4);
      c.call_this(site(3), EntryRef_GetRecordColour, self, record.addr());
      for (uint32_t n = 0; n < 4; ++n)
        stf32(out + 4 * n,  // an x87 product (rounded with the x87's wide exponent), then stored
              static_cast<float>(c.fprec_mul(ldf32(out + 4 * n), ldf32(record.addr() + 4 * n))));
    }
  }
  c.g_eax = out;
  c.ret(12);
}

// outPositions = the three vertices (x, y, z, A); outPairs = their two floats at +16 and +20.
// AL = 1, or 0 (nothing written) when stale.
GUEST_FUNCTION(0x1F4770, EntryRef_GetTriangle) {
  uint32_t self = c.g_ecx;
  uint32_t positions = c.arg(0);
  uint32_t pairs = c.arg(1);
  if (!entry_live(self)) {
    c.set_al(0);
    c.ret(8);
    return;
  }
  uint32_t mesh = ld32(self + EntryRef::kMesh);
  uint32_t source = ld32(self + EntryRef::kVertexSource);
  EntryVertices v = entry_vertices(c, site(1), mesh, source);
  uint32_t idx[3];
  entry_triangle(self, mesh, idx);
  uint32_t one = ld32(guest_data::FloatOne);
  for (uint32_t k = 0; k < 3; ++k) {
    uint32_t vertex = v.array + EntryMesh::kVertexSize * idx[k];
    guest_copy(positions + Vec4::kSize * k, vertex, 12);
    st32(positions + Vec4::kSize * k + Vec4::kW, one);
    st32(pairs + WordPair::kSize * k, ld32(vertex + EntryMesh::kVertexPair));
    st32(pairs + WordPair::kSize * k + WordPair::kSecond,
         ld32(vertex + EntryMesh::kVertexPair + WordPair::kSecond));
  }
  if (v.borrowed) c.vcall(site(2), mesh, EntryMesh::kSlotReleaseVertices, source);
  c.set_al(1);
  c.ret(8);
}
