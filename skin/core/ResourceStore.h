#pragma once
// The program's own resources: named pictures packed at build time into one
// file beside the program ("tarnello.res"), addressed as the bitmap library
// addresses a module's resources, by the file and a name.
//
// Layout, all integers 32-bit little-endian: "TRES", the version (1), the
// entry count; then per entry its type (2 for a bitmap), the name's length
// and bytes, the data's length and bytes (a bitmap's data is a whole BMP
// file). Names compare without regard to case.
#include <cstdint>
#include <string>
#include <vector>

inline constexpr std::uint32_t kResourceBitmap = 2;
inline constexpr const char* kProgramResourceFile = "tarnello.res";

struct TResourceEntry {
    std::uint32_t Type = kResourceBitmap;
    std::string Name;
    std::vector<std::uint8_t> Data;
};

// Writes a store (replacing the file); EFCreateError or EWriteError when it
// cannot.
void WriteResourceStore(const std::string& AFileName, const std::vector<TResourceEntry>& AEntries);
// The data of one resource: False when the file or the resource is not
// there; a file that is not a store, or a damaged one, raises EReadError.
bool ReadResource(const std::string& AFileName, std::uint32_t AType, const std::string& AName,
                  std::vector<std::uint8_t>& AData);
// The program's own store: "tarnello.res" in the program's folder.
std::string ProgramResourceFile();
