/*
 * Runs Gfx_CreateTextureFromFileEx with the file, texture, lock and release calls faked. SetUp
 * arranges a load that succeeds; a failure test then changes what one step answers, calls load()
 * and checks the result, the out word and the cleanup calls. The fakes' pointers are kept in the
 * fixture so that tests can change answers and count calls.
 */
#include "runtime/core/testing/guest_test.h"
#include "title/platform/gfx_resources.h"
#include "title/platform/xapi_save.h"
#include "title/symbols/platform.h"

namespace gfx_texture_file_test {

constexpr uint32_t kPath = 0x500000;
constexpr uint32_t kOut = 0x500100;
constexpr uint32_t kTexture = 0x510000;
constexpr uint32_t kTexels = 0x520000;
constexpr uint32_t kHandle = 0x44;
constexpr uint32_t kDxt1 = 0xC;
// 128 x 128 blocks of 8 bytes, 131072 in all.
constexpr uint32_t kLevelBytes = 512 * 512 / 2;  // DXT1: 8 bytes a 4 x 4 block

class GfxTextureFileTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    guest_write_string(kPath, "D:\\error.img");
    // A nonzero filler, so that a 0 found here after a failure proves the call cleared it.
    st32(kOut, 0xEEEEEEEE);
    // The faked creation only returns kTexture, so the header must already be there: the level's
    // size is worked out from it. Its data address differs from kTexels, which shows that the read
    // goes to the address the lock answers.
    gfx_fill_texture_header(kTexture, 512, 512, 1, kDxt1, 0x700000, 0);
    // The pops are the stdcall argument bytes: 28 for seven words, 20 for five, 4 for one.
    open_ = &fake(guest_addr::Xapi_CreateFileA, "CreateFile").pops(28).returns(kHandle);
    create_ = &fake(guest_addr::Gfx_CreateTexture, "CreateTexture").pops(28).returns(kTexture);
    fake(guest_addr::Gfx_LockTextureRect, "Lock").pops(20).returns(0).does(
        [](GuestContext&, const FakeCall& k) {
          st32(k.args[2] + GfxLockedRect::kPitch, 512 * 2);
          st32(k.args[2] + GfxLockedRect::kTexels, kTexels);
        });
    // Argument 1 is the destination and argument 3 the address of the byte count. Only the first
    // texel word is written, enough to show where the data went. file_bytes_ is looked up when the
    // read happens, so a test can change it after SetUp.
    read_ = &fake(guest_addr::Xapi_ReadFile, "ReadFile").pops(20).does(
        [this](GuestContext& g, const FakeCall& k) {
          st32(k.args[1], 0x12345678);
          st32(k.args[3], file_bytes_);
          g.g_eax = 1;
        });
    release_ = &fake(guest_addr::Gfx_Release, "Release").pops(4);
    close_ = &fake(guest_addr::Xapi_CloseHandle, "Close").pops(4).returns(1);
  }
  // Passes all 14 arguments, hence the 56 bytes popped, and hands back the result from eax.
  uint32_t load() {
    EXPECT_EQ(call_std(Gfx_CreateTextureFromFileEx, 0x900u, kPath, 512u, 512u, 1u, 0u, kDxt1, 0u,
                       0xFFFFFFFFu, 0xFFFFFFFFu, 0u, 0u, 0u, kOut),
              56);
    return c.g_eax;
  }
  // The byte count the faked read reports; the whole level unless a test lowers it.
  uint32_t file_bytes_ = kLevelBytes;
  FakeGuestFunction* open_ = nullptr;
  FakeGuestFunction* create_ = nullptr;
  FakeGuestFunction* read_ = nullptr;
  FakeGuestFunction* release_ = nullptr;
  FakeGuestFunction* close_ = nullptr;
};

// The file opened for reading, the texture made at the size and format asked, level 0's texels
// read from the file in one go, the file closed; the texture goes to out.
TEST_F(GfxTextureFileTest, ReadsTheFirstLevelIntoANewTexture) {
  EXPECT_EQ(load(), 0u);
  EXPECT_EQ(ld32(kOut), kTexture);
  EXPECT_EQ(guest_string(open_->call(0).args[0]), "D:\\error.img");
  EXPECT_EQ(open_->call(0).args[1], XapiFile::kGenericRead);
  EXPECT_EQ(open_->call(0).args[4], XapiFile::kOpenExisting);
  EXPECT_EQ(create_->call(0).args[0], 512u);
  EXPECT_EQ(create_->call(0).args[1], 512u);
  EXPECT_EQ(create_->call(0).args[5], kDxt1);
  EXPECT_EQ(read_->call(0).args[0], kHandle);
  EXPECT_EQ(read_->call(0).args[1], kTexels);
  EXPECT_EQ(read_->call(0).args[2], kLevelBytes);
  EXPECT_EQ(ld32(kTexels), 0x12345678u);
  EXPECT_EQ(release_->count(), 0u);
  EXPECT_EQ(close_->call(0).args[0], kHandle);
}

// The open fails before a texture is made, and there is no handle to close.
TEST_F(GfxTextureFileTest, AMissingFileFailsWithNoTexture) {
  open_->returns(XapiFile::kInvalidHandle);
  EXPECT_EQ(load(), 0x80004005u);
  EXPECT_EQ(ld32(kOut), 0u);
  EXPECT_EQ(create_->count(), 0u);
  EXPECT_EQ(close_->count(), 0u);
}

// A file shorter than the level: the texture is released, out stays 0, the file is closed.
TEST_F(GfxTextureFileTest, AShortFileFailsAndReleasesTheTexture) {
  // One byte short is enough to fail, since the count must equal the level's size exactly.
  file_bytes_ = kLevelBytes - 1;
  EXPECT_EQ(load(), 0x80004005u);
  EXPECT_EQ(ld32(kOut), 0u);
  ASSERT_EQ(release_->count(), 1u);
  EXPECT_EQ(release_->call(0).args[0], kTexture);
  EXPECT_EQ(close_->count(), 1u);
}

// A read the system reports as failed (whatever count it left) and a lock without texels fail
// alike: the texture is released, out stays 0, the file is closed.
TEST_F(GfxTextureFileTest, AFailedReadOrLockFailsAndReleasesTheTexture) {
  // The failed read still reports the full count, so only its 0 in eax gives it away. With no
  // texels the read must not be tried at all, hence 0 reads.
  const struct {
    const char* what;
    bool read_fails;
    uint32_t texels;
    uint32_t reads;
  } cases[] = {{"the read fails", true, kTexels, 1}, {"no texels", false, 0, 0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    st32(kOut, 0xEEEEEEEE);
    // Fakes are installed again for each case, so the counts below belong to that case alone. They
    // capture k by reference and may run only within this iteration.
    fake(guest_addr::Gfx_LockTextureRect, "Lock").pops(20).returns(0).does(
        [&k](GuestContext&, const FakeCall& call) {
          st32(call.args[2] + GfxLockedRect::kPitch, 512 * 2);
          st32(call.args[2] + GfxLockedRect::kTexels, k.texels);
        });
    read_ = &fake(guest_addr::Xapi_ReadFile, "ReadFile").pops(20).does(
        [&k](GuestContext& g, const FakeCall& call) {
          st32(call.args[3], kLevelBytes);
          g.g_eax = k.read_fails ? 0 : 1;
        });
    release_ = &fake(guest_addr::Gfx_Release, "Release").pops(4);
    close_ = &fake(guest_addr::Xapi_CloseHandle, "Close").pops(4).returns(1);
    EXPECT_EQ(load(), 0x80004005u);
    EXPECT_EQ(ld32(kOut), 0u);
    EXPECT_EQ(read_->count(), k.reads);
    ASSERT_EQ(release_->count(), 1u);
    EXPECT_EQ(release_->call(0).args[0], kTexture);
    EXPECT_EQ(close_->count(), 1u);
  }
}

TEST_F(GfxTextureFileTest, NoMemoryForTheTexture) {
  // The file is already open when creation answers 0, so it must still be closed, though nothing
  // is read.
  create_->returns(0);
  EXPECT_EQ(load(), 0x8007000Eu);
  EXPECT_EQ(ld32(kOut), 0u);
  EXPECT_EQ(read_->count(), 0u);
  EXPECT_EQ(close_->count(), 1u);
}

}  // namespace gfx_texture_file_test
