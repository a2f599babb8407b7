// The back end's cache of Direct3D state objects by key (blend, depth-stencil, sampler and
// rasterizer states): a fixed table searched in the order the objects were made, compared byte by
// byte. No Windows header: tested on both hosts with stand-in objects.
#pragma once

#include <cstring>

template <typename Key, typename Object, int Capacity = 512>
struct StateCache {
  static constexpr int kCapacity = Capacity;
  static constexpr int kOverflow = 8;
  Key keys[kCapacity];
  Object* objects[kCapacity];
  int count = 0;
  // An object made while the table is full is kept in a small ring of its own and handed back for
  // release when the ring comes round again, so that a full cache never leaks one object per
  // draw while the eight latest stay alive.
  Object* overflow[kOverflow] = {};
  int overflow_next = 0;

  Object* find(const Key& k) const {
    for (int i = 0; i < count; ++i)
      if (std::memcmp(&keys[i], &k, sizeof k) == 0) return objects[i];
    return nullptr;
  }
  // Keeps an object made for a key; answers the object it pushed out of the overflow ring (for
  // the caller to release), or null.
  Object* put(const Key& k, Object* o) {
    if (count < kCapacity) {
      keys[count] = k;
      objects[count++] = o;
      return nullptr;
    }
    Object* out = overflow[overflow_next];
    overflow[overflow_next] = o;
    overflow_next = (overflow_next + 1) % kOverflow;
    return out;
  }
  // Hands every object kept to `release` and empties the cache.
  template <typename Release>
  void clear(Release release) {
    for (int i = 0; i < count; ++i) release(objects[i]);
    for (Object*& o : overflow) {
      if (o) release(o);
      o = nullptr;
    }
    count = 0;
    overflow_next = 0;
  }
};
