#pragma once
// Private copies of the system's SDL 1.2 library for the player's SDL tests:
// their program in the tree without the sanitizers (tarnello_tests_sdl), and
// the player's road through its copy again under AddressSanitizer and
// UndefinedBehaviorSanitizer (tarnello_tests_sdl_player of the sanitized
// tree: a copy is opened there without RTLD_DEEPBIND, which the sanitizers
// refuse; only beside an SDL in the process's global scope would it need it).
#include <string>

namespace tarnello::test {

// The installed SDL 1.2 library file (links followed); empty when missing.
std::string SystemSDLLibrary();
// Copies the installed library to AFolder/AName (a byte copy: its own
// inode, so an independent SDL instance once loaded). False when it cannot.
bool CopySDLLibrary(const std::string& AFolder, const std::string& AName);

}  // namespace tarnello::test
