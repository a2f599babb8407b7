// The back end's caches by key (pixel shaders by combiner key, vertex shaders by program hash,
// input layouts by attribute mask, textures by address and shape): a fixed number of chains, the
// caller choosing the chain of a key; a new entry goes to the head of its chain, a lookup takes
// the first entry whose key has the same bytes. Entries live until removed or cleared. No Windows
// header: tested on both hosts with stand-in values.
#pragma once

#include <cstdint>
#include <cstring>

template <typename Key, typename Value, uint32_t Chains>
class KeyedChains {
 public:
  struct Entry {
    Key key;
    Value value;
    Entry* next;
  };

  KeyedChains() = default;
  KeyedChains(const KeyedChains&) = delete;
  KeyedChains& operator=(const KeyedChains&) = delete;
  ~KeyedChains() {
    clear([](Value&) {});
  }

  Entry* find(uint32_t chain, const Key& k) const {
    for (Entry* e = heads_[chain]; e; e = e->next)
      if (std::memcmp(&e->key, &k, sizeof k) == 0) return e;
    return nullptr;
  }
  Entry* add(uint32_t chain, const Key& k, const Value& v) {
    heads_[chain] = new Entry{k, v, heads_[chain]};
    return heads_[chain];
  }
  // Removes the entries `drop` chooses, chain by chain and each chain from its head, handing
  // each value to `release` first.
  template <typename Drop, typename Release>
  void remove_if(Drop drop, Release release) {
    for (Entry*& head : heads_) {
      Entry** link = &head;
      while (Entry* e = *link) {
        if (drop(*e)) {
          *link = e->next;
          release(e->value);
          delete e;
        } else {
          link = &e->next;
        }
      }
    }
  }
  template <typename Release>
  void clear(Release release) {
    remove_if([](const Entry&) { return true; }, release);
  }

 private:
  Entry* heads_[Chains] = {};
};
