# Sourced by the scripts that clear or give back the folders a run worked in
# (tools/test.sh, tools/e2e-x11.sh). Every function here holds under
# set -euo pipefail.
#
# The end-to-end run makes a folder read-only for root too (chattr +i) and
# gives it back only when it ends (its exit trap). A run ended from outside
# (SIGKILL, a power cut) leaves it so, and nothing under it can then be
# removed: the next run lifts the flag before it clears the folder.

# writable_again PATH: PATH and everything under it lose the immutable and
# append-only flags (where chattr can: as root, on a file system that keeps
# them) and their owner may write them again. No symbolic link is followed,
# PATH itself included: a link planted in the folder leaves the tree it
# names as it was.
writable_again() {
  [[ -e "$1" && ! -L "$1" ]] || return 0
  if command -v chattr >/dev/null 2>&1; then
    find -P "$1" ! -type l -exec chattr -i -a {} + 2>/dev/null || true
  fi
  find -P "$1" ! -type l -exec chmod u+w {} + 2>/dev/null || true
}

# remove_tree PATH: removes PATH with everything under it, also what a run
# that was killed left read-only.
remove_tree() {
  writable_again "$1"
  rm -rf "$1"
}
