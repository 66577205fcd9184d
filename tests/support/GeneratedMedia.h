#pragma once
// Media the ffmpeg tool generates from its lavfi sources, made once per test
// run. Many tests make the same clip into folders of their own, and each
// start of the tool costs more than a small clip's encoding: a command that
// generates purely from lavfi sources into a container whose bytes do not
// vary from one run to the next is run once, into a shared folder under
// $TARNELLO_TEST_TMP, and every caller gets a copy of that file (its own,
// to overwrite, truncate or delete). Any other command runs as it is.
#include <string>

namespace tarnello::test {

// Runs ACommand (an ffmpeg command line without its output) writing AFile,
// as the shell would run ACommand + " '" + AFile + "'", or copies the file an
// identical command made earlier in the run. The command's exit status (-1
// when it did not exit); a command that fails leaves nothing for later ones.
int MakeGeneratedMedia(const std::string& ACommand, const std::string& AFile);

// Whether MakeGeneratedMedia may give a copy for this command and output:
// every input a lavfi source, nothing else read or written, no shell syntax
// beyond quoting, and a container known to come out the same each time.
bool GeneratedMediaIsShared(const std::string& ACommand, const std::string& AFile);

// The folder of the shared files.
std::string GeneratedMediaFolder();

}  // namespace tarnello::test
