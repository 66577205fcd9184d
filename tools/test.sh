#!/usr/bin/env bash
# Builds Tarnello with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# every test, the SDL tests and the end-to-end run (both with
# UndefinedBehaviorSanitizer only), then the fuzz stage. Installs what is
# missing first. Tests that need an X display get one from xvfb-run, the
# end-to-end run starts its own Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh

# Each stage's start, with the time since the script's, for the log.
stage() { printf '== %s (at %d:%02d)\n' "$1" $((SECONDS / 60)) $((SECONDS % 60)); }
stage "the build of the test programs"

jobs=$(nproc)
build=build/test
# A compiler cache, where one is installed, makes rebuilds of several work
# trees cheap; the build does not need it.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# Line tables (-g1) are all the sanitizers' stack traces need; full debug
# information makes the build a third slower. TARNELLO_CI_BUILD compiles the
# test programs for this one run: unoptimised, several sources at a time.
# clang compiles the sanitized tree in about two thirds of GCC's time, and
# its UndefinedBehaviorSanitizer keeps checks that GCC's optimiser folds away
# (an overflow in a result later thrown away). The same tree builds the fuzz
# stage's targets (tools/fuzz.sh): its libraries carry the fuzzer's coverage
# counters, which cost the tests little, instead of a second build of every
# library for the fuzzer alone.
fuzz_seconds=${TARNELLO_FUZZ_SECONDS:-10}
fuzz_tree=OFF
[[ "$fuzz_seconds" != 0 ]] && fuzz_tree=ON
cmake -S . -B "$build" -G Ninja "${launcher[@]}" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" \
  -DTARNELLO_SANITIZE=ON -DTARNELLO_TESTS=ON -DTARNELLO_CI_BUILD=ON -DTARNELLO_FUZZ="$fuzz_tree"
cmake --build "$build" -j "$jobs"

stage "the tests"

# The later stages' programs build at the lowest priority while the tests
# run, which leave a core idle now and then (tests waiting on the X server,
# on timers, on a clip played in real time), one after the other: the SDL
# tree (the player's SDL tests and the program for the end-to-end run: SDL
# copies are opened with RTLD_DEEPBIND, which AddressSanitizer refuses, so a
# tree with UndefinedBehaviorSanitizer only; no other test program of the
# tree is built), then the player's ThreadSanitizer program. Each is waited
# for where its stage begins; what still builds when the script ends ends
# with it.
sdl=build/sdl
tsan=build/tsan
# Every tree and program here is compiled with clang (the ThreadSanitizer
# programs link the SDL tree's platform library, so they take its compiler).
cxx=clang++
mkdir -p build
rm -f build/sdl-build.status build/tsan-player-build.status
# The player's threads under ThreadSanitizer (run in the stage of those
# programs below): tests/engine/PlayerThreadsTest.cpp with the player's units
# and the engine units they call, instrumented, on the SDL tree's platform
# library (built with UndefinedBehaviorSanitizer only, whose runtime comes
# along); the FFmpeg libraries are loaded at run time, uninstrumented. Each
# unit is compiled on its own, $jobs at a time, with ThreadSanitizer only
# (the other trees check the rest; it compiles a third faster). The standard
# library's timed mutexes are made to wait through a call the runtime knows
# (tests/engine/TSanTimedLocks.h).
build_player_tsan() {
  local out="$tsan/player" src
  local sources=(engine/player/*.cpp engine/decoder/*.cpp engine/libsdl/SDLLoader.cpp
    engine/bindings/FFLoad.cpp engine/bindings/SharedLibrary.cpp
    engine/filters/FilterChain.cpp engine/filters/Rotate.cpp
    engine/common/{EngineRegistry,EngineSource,FFBaseComponent,FFLog,FFTexts,MainThread,OptionTable}.cpp
    engine/common/{ProgramFiles,SourceReaders,StreamSpecifiers,TextFormat,UnicodeProtocol}.cpp
    tests/engine/EngineTestSupport.cpp tests/engine/PlayerThreadsTest.cpp)
  local compile=("$cxx")
  if command -v ccache >/dev/null 2>&1; then compile=(ccache "${compile[@]}"); fi
  local ffmpeg="libavcodec libavdevice libavfilter libavformat libavutil libswresample libswscale"
  compile+=(-include tests/engine/TSanTimedLocks.h -std=c++20 -O1 -g1 -fsanitize=thread -I.
    $(pkg-config --cflags $ffmpeg))
  # (every unit each time: an object left from an earlier run is never linked)
  rm -rf "$out"
  for src in "${sources[@]}"; do mkdir -p "$out/$(dirname "$src")"; done
  printf '%s\n' "${sources[@]}" | xargs -P "$jobs" -I{} "${compile[@]}" -c {} -o "$out/{}.o" || return 1
  local objects=("${sources[@]/%/.o}")
  "$cxx" -fsanitize=thread -fsanitize=undefined "${objects[@]/#/$out/}" "$sdl/platform/libtarnello_platform.a" \
    $(pkg-config --libs freetype2 fontconfig libpng libjpeg zlib libcurl x11 xext) \
    -lgtest -lgtest_main -pthread -ldl -o "$tsan/player_tests"
}
(
  renice -n 19 -p "$BASHPID" >/dev/null
  if cmake -S . -B "$sdl" -G Ninja "${launcher[@]}" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
       -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" \
       -DTARNELLO_UBSAN=ON -DTARNELLO_TESTS=ON -DTARNELLO_CI_BUILD=ON &&
     cmake --build "$sdl" -j "$jobs" --target tarnello_tests_sdl tarnello; then
    echo 0 >build/sdl-build.status
    if build_player_tsan; then
      echo 0 >build/tsan-player-build.status
    else
      echo 1 >build/tsan-player-build.status
    fi
  else
    echo 1 >build/sdl-build.status
    echo 1 >build/tsan-player-build.status
  fi
) >build/later-builds.log 2>&1 &
later_builds=$!
# kill_tree PID: ends PID and every process under it.
kill_tree() {
  local child
  for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do
    kill_tree "$child"
  done
  kill "$1" 2>/dev/null || true
}
trap 'kill_tree "$later_builds"' EXIT
# await_build NAME: waits until the background build NAME has ended; shows
# its log's end and stops the script if it failed.
await_build() {
  while [[ ! -f "build/$1.status" ]] && kill -0 "$later_builds" 2>/dev/null; do
    sleep 1
  done
  if [[ "$(cat "build/$1.status" 2>/dev/null)" != 0 ]]; then
    tail -n 50 build/later-builds.log
    echo "$1: the build failed; see build/later-builds.log"
    exit 1
  fi
}

mkdir -p "$build/test-tmp"
root=$(pwd)
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TARNELLO_SOURCE_DIR="$root"
export TARNELLO_TEST_TMP="$root/$build/test-tmp"
# The update check never reaches the network from a test run.
export TARNELLO_UPDATE_URL=""
# ctest starts the tests it last saw take longest first, so that none of them
# is left running alone at the end; a fresh tree has no such record yet and
# takes the one kept in tests/ctest-costs.txt (seconds each took here; a test
# not listed counts as quick).
costs="$build/Testing/Temporary/CTestCostData.txt"
if [[ ! -f "$costs" ]]; then
  mkdir -p "$(dirname "$costs")"
  cp tests/ctest-costs.txt "$costs"
fi
# One virtual display serves the whole run; headless tests ignore it. It
# never resets: an X server resets when its last client leaves, and a test
# that opens the display just then is refused (a test that closes its
# connections and opens a new one met that now and then on two cores, when
# no other test held the display).
xserver="-screen 0 1280x1024x24 -nolisten tcp -noreset"
tests_status=0
xvfb-run -a -s "$xserver" \
  ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@" || tests_status=$?
# The tests that skipped, counted one by one: ctest lists a group whose
# tests all skipped as not run, but a skip inside a group that passed shows
# only in the group's output.
skipped_list="$build/skipped-tests.txt"
sed -n 's/^\[  SKIPPED \] \(.*\) ([0-9]* ms)$/\1/p' "$build/Testing/Temporary/LastTest.log" 2>/dev/null |
  sort -u >"$skipped_list" || true
echo "Skipped tests: $(wc -l <"$skipped_list") (named in $skipped_list)"
[[ "$tests_status" == 0 ]] || exit "$tests_status"

# The player's SDL tests, in the tree built beside the tests.
await_build sdl-build
stage "the SDL tests"
mkdir -p "$sdl/test-tmp"
TARNELLO_TEST_TMP="$root/$sdl/test-tmp" xvfb-run -a -s "$xserver" \
  "$sdl/tests/tarnello_tests_sdl" --gtest_brief=1

# The end-to-end run (tools/e2e-x11.sh): the program itself driven with
# xdotool on an X display of its own; its pictures stay in the test folder.
# It runs the program of the SDL tree: the trim and edit windows play through
# SDL copies, which AddressSanitizer refuses. It mostly waits (on the
# program, its conversions and clips played in real time), so the stages
# below run beside it; its log is shown when it ends, and the script waits
# for it last.
stage "the end-to-end run (beside the stages below)"
rm -rf "$build/test-tmp/e2e"
e2e_log="$build/e2e.log"
bash tools/e2e-x11.sh "$root/$sdl/tarnello" "$root/$build/test-tmp/e2e" >"$e2e_log" 2>&1 &
e2e=$!
trap 'kill_tree "$later_builds"; kill_tree "$e2e"' EXIT

# The conversion scheduler's tests once more under ThreadSanitizer: a small
# program of the scheduler unit and its tests, not a second engine build.
stage "the ThreadSanitizer programs"
mkdir -p "$tsan"
"$cxx" -std=c++20 -O1 -g1 -fsanitize=thread -I. engine/transcode/Scheduler.cpp \
  tests/engine/SchedulerTest.cpp -lgtest -lgtest_main -pthread -o "$tsan/scheduler_tests"
TSAN_OPTIONS="halt_on_error=1" "$tsan/scheduler_tests" --gtest_brief=1

# The logger's threaded tests under ThreadSanitizer the same way: the logger
# unit and its few engine helpers instrumented, the platform library taken
# from the SDL tree above (built with UndefinedBehaviorSanitizer only). The
# dynamic-type check stays out of this program: the runtime probes memory for
# it through one process-wide pipe, which ThreadSanitizer then reports as a
# race of its own when two threads check at once (the other trees keep it).
"$cxx" -std=c++20 -O1 -g1 -fsanitize=thread -fsanitize=undefined -fno-sanitize=vptr -I. engine/common/FFLog.cpp \
  engine/common/FFBaseComponent.cpp engine/common/TextFormat.cpp engine/common/MainThread.cpp \
  tests/engine/LoggerThreadsTest.cpp "$sdl/platform/libtarnello_platform.a" \
  $(pkg-config --libs freetype2 fontconfig libpng libjpeg zlib libcurl x11 xext) \
  -lgtest -lgtest_main -pthread -o "$tsan/logger_tests"
TSAN_OPTIONS="halt_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  "$tsan/logger_tests" --gtest_brief=1

# The player's threads (built beside the tests, above). What the FFmpeg
# libraries themselves call into the C library is left out
# (tests/tsan-ffmpeg-internals.supp says why); any other race fails.
await_build tsan-player-build
TSAN_OPTIONS="halt_on_error=1 suppressions=$root/tests/tsan-ffmpeg-internals.supp" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" "$tsan/player_tests" --gtest_brief=1

# The fuzz stage (tools/fuzz.sh): the targets of the test tree (built with
# it), every stored regression input once, then each target for a short
# time, two targets at a time. TARNELLO_FUZZ_SECONDS sets the time per target
# (10 by default); 0 leaves the stage out.
if [[ "$fuzz_seconds" != 0 ]]; then
  stage "the fuzz stage"
  FUZZ_TREE="$build" FUZZ_JOBS="$jobs" FUZZ_PARALLEL=${FUZZ_PARALLEL:-$(( jobs < 2 ? jobs : 2 ))} \
    bash tools/fuzz.sh "$fuzz_seconds"
fi

stage "the end of the end-to-end run"
if ! wait "$e2e"; then
  cat "$e2e_log"
  echo "end to end: failed (its log: $e2e_log)"
  exit 1
fi
cat "$e2e_log"
stage "done"
