// The movie feed record (movie_feed.h).
#include "runtime/core/movie_feed.h"

#include <atomic>

namespace {
std::atomic<bool> s_movie_playing{false};
std::atomic<uint32_t> s_movies_started{0};
}  // namespace

void movie_feed_set_playing(bool playing) {
  // exchange gives the state before, so only a change from not playing to playing counts: the
  // calls true, true, false, true add two.
  if (playing && !s_movie_playing.exchange(true)) s_movies_started.fetch_add(1);
  if (!playing) s_movie_playing.store(false);
}
bool movie_feed_playing() { return s_movie_playing.load(); }
uint32_t movie_feed_started() { return s_movies_started.load(); }
void movie_feed_reset() {
  s_movie_playing.store(false);
  s_movies_started.store(0);
}
