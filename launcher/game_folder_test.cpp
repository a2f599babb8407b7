#include "launcher/game_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

void put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = uint8_t(x >> (8 * i));
}

// A default.xbe start: header with the base and certificate addresses, certificate after it.
std::vector<uint8_t> make_xbe(uint32_t title_id, uint32_t version, uint32_t base = 0x10000,
                              uint32_t cert = 0x10000 + 0x180) {
  std::vector<uint8_t> v(0x400, 0);
  std::memcpy(v.data(), "XBEH", 4);
  put32(v, 260, base);
  put32(v, 280, cert);
  const size_t c = cert - base;
  if (c + 176 <= v.size()) {
    put32(v, c + 8, title_id);
    put32(v, c + 172, version);
  }
  return v;
}

TEST(XbeRelease, CertificateVersionNamesTheRelease) {
  struct Case {
    uint32_t title, version;
    int release;
  } cases[] = {
      {kTorvaleTitleId, 1, kReleaseUs},
      {kTorvaleTitleId, 2, kReleaseEuropean},
      {kTorvaleTitleId, 0, kReleaseNone},
      {kTorvaleTitleId, 3, kReleaseNone},
      {0x4D530004, 1, kReleaseNone},  // another game
      {0x4D530004, 2, kReleaseNone},
  };
  for (const Case& c : cases) {
    const auto xbe = make_xbe(c.title, c.version);
    EXPECT_EQ(xbe_release_from_image(xbe.data(), xbe.size()), c.release)
        << std::hex << c.title << " v" << c.version;
  }
}

TEST(XbeRelease, DamagedHeadersReadAsNeither) {
  auto xbe = make_xbe(kTorvaleTitleId, 2);
  ASSERT_EQ(xbe_release_from_image(xbe.data(), xbe.size()), kReleaseEuropean);

  auto bad_magic = xbe;
  bad_magic[3] = 'X';
  EXPECT_EQ(xbe_release_from_image(bad_magic.data(), bad_magic.size()), kReleaseNone);

  // Certificate address equal to or below the base address.
  for (uint32_t cert : {0x10000u, 0x0FFF0u}) {
    auto v = make_xbe(kTorvaleTitleId, 2, 0x10000, cert);
    EXPECT_EQ(xbe_release_from_image(v.data(), v.size()), kReleaseNone) << std::hex << cert;
  }
  // Shorter than the header, and a certificate beyond the end of the data.
  EXPECT_EQ(xbe_release_from_image(xbe.data(), 383), kReleaseNone);
  EXPECT_EQ(xbe_release_from_image(xbe.data(), 0x180 + 175), kReleaseNone);
  auto far = make_xbe(kTorvaleTitleId, 2, 0x10000, 0xFFFFFFF0u);
  EXPECT_EQ(xbe_release_from_image(far.data(), far.size()), kReleaseNone);

  // The two-step form wants exactly the sizes it reads.
  uint32_t off = 0;
  EXPECT_FALSE(xbe_cert_offset(xbe.data(), 383, &off));
  ASSERT_TRUE(xbe_cert_offset(xbe.data(), 384, &off));
  EXPECT_EQ(off, 0x180u);
  EXPECT_EQ(xbe_release_from_cert(xbe.data() + off, 175), kReleaseNone);
}

TEST(LauncherPath, JoinReplacesTheFileName) {
  wchar_t out[kLauncherPathChars];
  ASSERT_TRUE(launcher_path_join(L"C:\\Games\\Torvale\\torvale_launcher.exe", L"game_files", out));
  EXPECT_EQ(std::wstring(out), L"C:\\Games\\Torvale\\game_files");

  EXPECT_FALSE(launcher_path_join(L"no-backslash.exe", L"game_files", out));
  EXPECT_EQ(out[0], L'\0');
}

TEST(LauncherPath, OverlongPathsGiveEmpty) {
  wchar_t out[kLauncherPathChars];
  // A module path that filled the 260-character buffer was cut: never used.
  std::wstring full = L"C:\\" + std::wstring(256, L'a');
  full.resize(kLauncherPathChars, L'b');
  EXPECT_FALSE(launcher_path_join(full.c_str(), L"x", out));
  EXPECT_EQ(out[0], L'\0');

  // The joined path fits exactly (259 characters) or not at all.
  const std::wstring dir = L"C:\\" + std::wstring(245, L'd') + L"\\";  // 249 characters
  EXPECT_TRUE(launcher_path_join((dir + L"l.exe").c_str(), L"game_files", out));  // 259
  EXPECT_EQ(std::wstring(out).size(), 259u);
  EXPECT_FALSE(launcher_path_join((dir + L"l.exe").c_str(), L"game_files1", out));  // 260
  EXPECT_EQ(out[0], L'\0');
}

TEST(LauncherPath, GameFolderNeverADriveRoot) {
  const wchar_t* refused[] = {L"",       L"\\",       L"/",           L"C:",
                              L"C:\\",   L"C:/",      L"D:\\\\",       L"\\\\server\\share",
                              L"\\\\server\\share\\", L"\\\\server"};
  for (const wchar_t* dir : refused) EXPECT_FALSE(game_dir_acceptable(dir)) << "refused";
  EXPECT_FALSE(game_dir_acceptable(nullptr));
  const std::wstring too_long = L"C:\\" + std::wstring(257, L'x');  // 260 characters
  EXPECT_FALSE(game_dir_acceptable(too_long.c_str()));

  const wchar_t* accepted[] = {L"C:\\Games\\game_files", L"\\\\server\\share\\game_files",
                               L"H:/torvale-qev/game_files", L"relative"};
  for (const wchar_t* dir : accepted) EXPECT_TRUE(game_dir_acceptable(dir));
  EXPECT_TRUE(game_dir_acceptable((L"C:\\" + std::wstring(256, L'x')).c_str()));  // 259
}

}  // namespace
