// The movie feed: the record the host movie player writes and the movie decoder's stand-ins read,
// whether the player is playing the movie the title just opened. The stand-ins open the ".wmv" copy of a movie through the kernel (which
// starts the player) and wait while this answers true. The player sets it only once its thread
// exists and clears it on every way its thread ends, set-up failures included, so a stand-in
// never waits on a player that failed or never started. Any thread may call these.
#pragma once

#include <cstdint>

// The player's thread runs (true) or has ended (false).
void movie_feed_set_playing(bool playing);
bool movie_feed_playing();
// Movies the player has started in this run (a stand-in can tell that a player ran at all).
uint32_t movie_feed_started();
// Not playing, nothing started (start of a run, tests).
void movie_feed_reset();
