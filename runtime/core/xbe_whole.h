// What a default.xbe file is: damaged (the memory layout cannot read it whole, or its layout
// fields are impossible), another game, another version of this game, or the US or European
// release. The game program judges its default.xbe before it builds anything from it, and the
// launcher's installer judges the copy it is about to install, both with `xbe_judge_file`, so that
// the two programs never say different things of one file.
//
// No Windows header and no guest memory: the launcher builds this file into itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The game's own title ID in the certificate (shown to players as QX-417).
inline constexpr uint32_t kXbeGameTitleId = 0x515801A1;

enum class XbeDamage : uint8_t {
  kNone = 0,            // whole
  kUnreadable,          // a read of the file failed
  kNoMagic,             // it does not begin with "XBEH"
  kHeaderCut,           // it ends inside its image header or inside the headers its header gives
  kHeadersImpossible,   // its size of headers does not hold the image header, or its image size
                        // does not hold its headers (an image size of 0)
  kCertificateOutside,  // its certificate does not lie inside its headers
  kSectionHeadersPast,  // its section headers do not lie inside the file and its headers
  kSectionOutside,      // a section lies outside base .. base + image size, or outside guest RAM
  kSectionDataPast,     // the data of one or more sections runs past its end
  kEntryOutside,        // its entry point lies outside base .. base + image size
  kNoSections,          // its section count is 0: nothing of it would be placed
  kEntryInNoSection,    // its entry point lies inside its image but in none of its sections
  kThunkOutside,        // its kernel thunk table address decodes, with either key, to no
                        // address inside base .. base + image size
};

enum class XbeVerdict : uint8_t {
  kUs,              // whole, the game's title ID, certificate version 1
  kEuropean,        // whole, the game's title ID, certificate version 2
  kDamaged,         // see `damage` and `reason`
  kAnotherGame,     // whole, another title ID
  kAnotherVersion,  // whole, the game's title ID, a certificate version of neither release
};

struct XbeJudgement {
  XbeVerdict verdict = XbeVerdict::kDamaged;
  XbeDamage damage = XbeDamage::kNone;
  uint64_t file_size = 0;
  uint32_t section_count = 0;  // the header's section count, once read
  uint32_t title_id = 0;       // the certificate's, once read (whole files only)
  uint32_t cert_version = 0;
  std::string reason;          // what is wrong with a damaged file, as the end of a sentence

  bool whole() const { return damage == XbeDamage::kNone; }
  // The US or European release: the game programs start it.
  bool the_game() const { return verdict == XbeVerdict::kUs || verdict == XbeVerdict::kEuropean; }
};

// Reads `bytes` bytes at `offset` of the file being judged; true only when all were read.
using XbeFileRead = bool (*)(void* context, uint64_t offset, void* buffer, uint32_t bytes);

// Judges a file of `file_size` bytes read through `read`: its 384-byte image header, its headers'
// and image's sizes, the place of its certificate and section headers, that it has sections, each
// section's place and data (min(raw size, virtual size) bytes at its raw offset, as the layout
// copies it; a section without data is whole), its entry point (inside its image and inside one
// of its sections), its kernel thunk table address (decoded with the retail or the debug key,
// inside its image), then its certificate's title ID and version. Reads the
// image header, the section headers (only once they are known to lie inside the headers) and the
// certificate, nothing of the sections' data, and never past `file_size`.
XbeJudgement xbe_judge_file(XbeFileRead read, void* context, uint64_t file_size);
// The same over an image held in memory.
XbeJudgement xbe_judge_image(const uint8_t* image, size_t size);

// What the judgement found, as the end of a sentence about the file: the reason of a damaged
// file, the title ID of another game's, the certificate version of another version's; empty for
// either release.
std::string xbe_judgement_text(const XbeJudgement& j);

// The judgement as the rest of a sentence that names the file, with its values: "is damaged or
// incomplete: <reason>", "belongs to another game: <title ID>", "is of another version of the game:
// <certificate version>", "is the US release", "is the European release". Both programs write it
// to standard error after the file's path; their boxes say the verdict in plain words only.
std::string xbe_judgement_said(const XbeJudgement& j);

// What lies where a default.xbe should be. Only a file is judged; anything else of that name is
// one finding, which both programs tell in the same words: the game program in its box when it
// finds no game files, the launcher when it installs from a copy and in its line on the installed
// game files.
enum class XbePlace : uint8_t {
  kFile,        // a file: the judgement tells what it is
  kNothing,     // nothing of that name
  kFolder,      // a folder
  kNotAFile,    // something that is no file: a pipe or a device
  kBrokenLink,  // a link that leads nowhere
};

// The finding, as words that follow "Found there: ", "Game files: " and the like: empty for a file
// and for nothing.
const char* xbe_place_text(XbePlace place);

// Windows (xbe_whole_win32.cpp): what lies at `path` (the path of a default.xbe), the entry
// itself first (a link is seen as a link), then what it leads to, opened for no access (so that a
// pipe does not wait for its other end). Under Wine a Unix link that leads nowhere is shown to no
// Windows program: it reads as nothing.
XbePlace xbe_place_at(const wchar_t* path);
// Windows: the judgement of the default.xbe at `path` (a file only: anything else of that name, or
// a file that cannot be opened, is damaged, unreadable).
XbeJudgement xbe_judge_wide_path(const wchar_t* path);
