// The entry points of the Direct3D-8-style layer that its user calls directly: the factory and
// the resource creations (also reachable through the device's operation table). Everything else
// goes through the objects' tables (d3d8_types.h); the device record's accessors are in
// d3d8_record.h. Implemented on Direct3D 11 (Windows only).
#pragma once

#include <cstdint>

#include "runtime/video/device/d3d8_record.h"
#include "runtime/video/device/d3d8_types.h"

// The Windows services of a layer (d3d8_layer_create(d3d8_layer_host_ops())).
D3D8LayerOps d3d8_layer_host_ops();

// The current layer's factory with its count set to 1 (the argument is ignored); null without a
// current layer.
D3D8Factory* Direct3DCreate8(uint32_t sdk_version);

D3D8Result d3d8_create_vertex_buffer(uint32_t length, uint32_t usage, uint32_t fvf,
                                     D3D8Buffer** out);
D3D8Result d3d8_create_index_buffer(uint32_t length, uint32_t usage, uint32_t format,
                                    D3D8Buffer** out);
D3D8Result d3d8_create_texture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                               uint32_t format, D3D8Texture** out);
D3D8Result d3d8_create_cube_texture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format,
                                    D3D8CubeTexture** out);
D3D8Result d3d8_create_volume_texture(uint32_t width, uint32_t height, uint32_t depth,
                                      uint32_t levels, uint32_t usage, uint32_t format,
                                      D3D8VolumeTexture** out);
D3D8Result d3d8_create_image_surface(uint32_t width, uint32_t height, uint32_t format,
                                     D3D8Surface** out);
