#pragma once
// The executable's version block: a small string table embedded at build time
// in its own ELF section and read back from the executable file at run time.
//
// Block layout (all lengths are single bytes):
//   "KVER"  magic
//   0x01    layout version
//   T       number of tables
//   T times: 8 ASCII bytes table key (language and code page in hex, "041103A4"),
//            E number of entries,
//            E times: name length, name bytes, value length, value bytes.
// Zero bytes may follow the last table.
#include <map>
#include <optional>
#include <string>
#include <string_view>

inline constexpr const char* kVersionSectionName = ".kaltemor_version";

using VersionTable = std::map<std::string, std::string>;
using VersionTables = std::map<std::string, VersionTable>;

// The bytes of the named section of an ELF file, or nothing when the file is
// not a readable ELF file or has no such section with contents.
std::optional<std::string> ReadElfSection(const std::string& path, const std::string& sectionName);

// The tables of a version block, or nothing when the bytes are not one.
std::optional<VersionTables> ParseVersionBlock(std::string_view bytes);

// The tables of the version block of an executable file, or nothing when it
// has none or it cannot be read.
std::optional<VersionTables> ReadVersionBlock(const std::string& exePath);
