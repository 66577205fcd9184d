#pragma once
// Private copies of the system's SDL 1.2 library for the tests of this
// program (which runs without AddressSanitizer: SDL copies are opened with
// RTLD_DEEPBIND).
#include <string>

namespace tarnello::test {

// The installed SDL 1.2 library file (links followed); empty when missing.
std::string SystemSDLLibrary();
// Copies the installed library to AFolder/AName (a byte copy: its own
// inode, so an independent SDL instance once loaded). False when it cannot.
bool CopySDLLibrary(const std::string& AFolder, const std::string& AName);

}  // namespace tarnello::test
