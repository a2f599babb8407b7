/*
 * Checks how a view's movie is started, updated and stopped, with the movie player and the string
 * reference calls faked. The fixture puts the application's name and the path pieces into guest
 * memory, and the fake open call records the path it is given. The view's done byte is the state
 * that links the three functions.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/app_stages.h"
#include "title/engine/core/memory.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"

namespace view_movie_test {

constexpr uint32_t kView = 0x500000;
constexpr uint32_t kApp = 0x510000;
constexpr uint32_t kNameChars = 0x520000;
constexpr uint32_t kMovie = 0x530000;
using Log = std::vector<std::string>;

class ViewMovieTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::ApplicationObject, kApp);
    guest_write_string(kNameChars, "torvale");
    // The address of the characters is written at the name field itself, so this relies on
    // RefString::kChars being 0.
    st32(kApp + Application::kName, kNameChars);
    guest_write_string(unplaced_datum(guest_unplaced_data::MovieFolderText), "\\media\\");
    guest_write_string(unplaced_datum(guest_unplaced_data::MovieExtText), ".xmv");
    add_ref_ = &fake(guest_addr::RefString_AddRef, "AddRef");
    release_ = &fake(guest_addr::RefString_Release, "Release");
    open_ =
        &fake(guest_addr::Movie_Open, "Movie_Open").does([this](GuestContext&, const FakeCall& k) {
          path_ = guest_string(k.args[0]);
          EXPECT_EQ(k.args[1], 0u);
        });
  }
  FakeGuestFunction *add_ref_, *release_, *open_;
  std::string path_;
};

TEST_F(ViewMovieTest, StartBuildsThePathFromTheApplicationsName) {
  // Set to 1 first, so the 0 read below shows that starting clears it.
  st8(kView + TextConsole::kMovieDone, 1);
  guest_write_string(kMovie, "intro");
  EXPECT_EQ(call_this(ArrayHost_StartMovie, kView, kMovie), 4);
  EXPECT_EQ(path_, "D:\\torvale\\media\\intro.xmv");
  EXPECT_EQ(ld8(kView + TextConsole::kMovieDone), 0);
  EXPECT_EQ(call_log(), (Log{"AddRef", "Movie_Open", "Release"}));
  // The shared copy is a string of its own: the application's name stays.
  EXPECT_NE(add_ref_->call(0).ecx, kApp + Application::kName);
  EXPECT_EQ(release_->call(0).ecx, add_ref_->call(0).ecx);
  EXPECT_EQ(ld32(kApp + Application::kName), kNameChars);
  st32(kApp + Application::kName, 0);  // an empty name
  call_this(ArrayHost_StartMovie, kView, kMovie);
  // A null name adds nothing, so the drive's backslash meets the folder's.
  EXPECT_EQ(path_, "D:\\\\media\\intro.xmv");
}

TEST_F(ViewMovieTest, APathThatDoesNotFitIsRefused) {
  guest_write_string(kMovie, std::string(490, 'm'));  // 511 characters and the zero: fits
  call_this(ArrayHost_StartMovie, kView, kMovie);
  EXPECT_EQ(path_.size(), 511u);
  open_->clear();
  release_->clear();
  // The pieces reach 508 characters before the extension, and 508 + 4 hits the 512 limit, so the
  // last piece is the one refused.
  guest_write_string(kMovie,
                     std::string(491, 'm'));  // 3 + 7 + 7 + 491 + 4 = 512: no room for the zero
  call_this(ArrayHost_StartMovie, kView, kMovie);
  EXPECT_EQ(open_->count(), 0u);
  // The shared copy is released on the refused path too, or its reference would leak.
  EXPECT_EQ(release_->count(), 1u);
  EXPECT_EQ(ld8(kView + TextConsole::kMovieDone), 0);  // the next update reports it done
}

TEST_F(ViewMovieTest, UpdateDrawsWhilePlayingAndStopEndsTheMovie) {
  FakeGuestFunction& playing = fake(guest_addr::Movie_IsPlaying, "IsPlaying").returns(1);
  FakeGuestFunction& update = fake(guest_addr::Movie_Update, "Movie_Update");
  FakeGuestFunction& close = fake(guest_addr::Movie_Close, "Movie_Close");
  call_this(ArrayHost_UpdateMovie, kView);
  EXPECT_EQ(update.count(), 1u);
  EXPECT_EQ(ld8(kView + TextConsole::kMovieDone), 0);
  playing.returns(0);
  call_this(ArrayHost_UpdateMovie, kView);
  // The update that finds the player idle sets the done byte and draws nothing, so the count stays
  // at 1.
  EXPECT_EQ(update.count(), 1u);
  EXPECT_EQ(ld8(kView + TextConsole::kMovieDone), 1);
  // Cleared again so that the 1 below can come only from the stop.
  st8(kView + TextConsole::kMovieDone, 0);
  call_this(ArrayHost_StopMovie, kView);
  EXPECT_EQ(close.count(), 1u);
  EXPECT_EQ(ld8(kView + TextConsole::kMovieDone), 1);
}

}  // namespace view_movie_test
