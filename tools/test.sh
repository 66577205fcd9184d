#!/usr/bin/env bash
# Runs every test of Tarnello: the player's SDL tests and the end-to-end run
# on the program as shipped (clang, Release), every other test in a tree
# with AddressSanitizer and UndefinedBehaviorSanitizer (clang), the threaded
# units under ThreadSanitizer, then the fuzz stage. Installs what is missing
# first.
# Tests that need an X display get one from xvfb-run, the end-to-end run
# starts its own Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."

# Background jobs are ended with the script, and only while they are its own
# (tools/background-jobs.sh).
source tools/background-jobs.sh
# A folder an earlier run left read-only is cleared all the same.
source tools/writable-folders.sh
# Background work of this script, ended with it (see the traps below).
background=()
trap 'background_end_trees "${background[@]}"' EXIT
# On SIGINT or SIGTERM the command ends at once, with every process it
# started (what has not ended five seconds after SIGTERM is killed), and
# exits non-zero. A command in the foreground would hold the signal's trap
# until it ended, so each long one runs as a background job the script
# waits for (`waited`): the wait gives way to the trap at once.
ended_by() {
  trap "" INT TERM
  background_end_trees_surely 5 "${background[@]}"
  background=()
  echo "the test command was ended ($1)"
  exit "$2"
}
trap 'ended_by SIGINT 130' INT
trap 'ended_by SIGTERM 143' TERM
waited() {
  "$@" &
  local job=$!
  background+=("$job")
  wait "$job"
}

waited bash tools/install-deps.sh

# Each stage's start, with the time since the script's, for the log.
stage() { printf '== %s (at %d:%02d)\n' "$1" $((SECONDS / 60)) $((SECONDS % 60)); }
jobs=$(nproc)
build=build/test
shipped=build/shipped
tsan=build/tsan
# Every tree and program here is compiled with clang: it compiles in about
# two thirds of GCC's time, and its UndefinedBehaviorSanitizer keeps checks
# that GCC's optimiser folds away (an overflow in a result later thrown away).
cxx=clang++
# A compiler cache, where one is installed, makes rebuilds of several work
# trees cheap; the build does not need it.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
root=$(pwd)
# The C library's allocator asks the kernel for huge pages (where it gives
# them on request: transparent huge pages "madvise" or "always"; elsewhere,
# or with an older C library, the setting does nothing). The compilers and
# linkers then take a tenth of the page faults: a tree of the time holding the
# player's SDL tests alone (since replaced by the program's tree) built in
# 342 instead of 499 processor-seconds. The sanitized test
# programs allocate through their sanitizer, which the setting does not
# touch.
export GLIBC_TUNABLES="${GLIBC_TUNABLES:+$GLIBC_TUNABLES:}glibc.malloc.hugetlb=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TARNELLO_SOURCE_DIR="$root"
# The update check never reaches the network from a test run.
export TARNELLO_UPDATE_URL=""
# One virtual display serves each stage that needs one; headless tests ignore
# it. It never resets: an X server resets when its last client leaves, and a
# test that opens the display just then is refused (a test that closes its
# connections and opens a new one met that now and then on two cores, when
# no other test held the display).
xserver="-screen 0 1280x1024x24 -nolisten tcp -noreset"

# The test programs, with AddressSanitizer and UndefinedBehaviorSanitizer,
# are configured and built from the start, beside every stage before the
# tests, at a lower priority: the program's tree (below), the SDL tests and
# the end-to-end run, get the processor whenever they ask, and this build takes
# the rest (a configure step, a lone link, a test waiting on a clip leave a
# processor to it). Its output goes to build/test-build.log, whose end is
# shown if it fails; the tests stage waits for it.
# Line tables (-g1) are all the sanitizers' stack traces need; full debug
# information makes the build a third slower. TARNELLO_CI_BUILD compiles the
# test programs for this one run: unoptimised, several sources at a time.
# The same tree builds the fuzz stage's targets and seed corpora
# (tools/fuzz.sh): the layers they read with carry the fuzzer's coverage
# counters, which cost the tests little, instead of a second build of those
# layers for the fuzzer alone.
fuzz_seconds=${TARNELLO_FUZZ_SECONDS:-10}
fuzz_tree=OFF
[[ "$fuzz_seconds" != 0 ]] && fuzz_tree=ON
build_test_programs() {
  cmake -S . -B "$build" -G Ninja "${launcher[@]}" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" \
    -DTARNELLO_SANITIZE=ON -DTARNELLO_TESTS=ON -DTARNELLO_CI_BUILD=ON -DTARNELLO_FUZZ="$fuzz_tree" || return 1
  cmake --build "$build" -j "$jobs" --target all
}
# The tests that skipped, every stage's, one by one: tests/gtest-group.sh
# writes each group's skipped tests here.
skipped_list="$root/$build/skipped-tests.txt"
mkdir -p "$build"
rm -f "$skipped_list"
touch "$skipped_list"
export TARNELLO_SKIPPED_TESTS="$skipped_list"
stage "the build of the test programs (beside the stages below)"
mkdir -p build
rm -f build/test-build.status
(
  renice -n 10 -p "$BASHPID" >/dev/null
  status=0
  build_test_programs || status=1
  echo "$status" >build/test-build.status
) >build/test-build.log 2>&1 &
background+=($!)
test_build=$!

# The program as shipped (clang, Release, as tools/run.sh builds it, but its
# sources compiled in batches as in the other trees), in a tree of its own,
# where a compiler warning is an error (a user's build with a newer compiler
# only shows it): the player's SDL tests and the end-to-end run use it. (The SDL
# tests run here under the C library's debugging allocator, below; the
# player's road through its SDL copy runs under the sanitizers as well, a
# small program of the test programs' tree.) It is built
# with the optimiser users get; its sources are compiled sixteen at a time,
# as in the other trees, none of them unoptimised.
stage "the build of the program as shipped, with the SDL tests"
waited cmake -S . -B "$shipped" -G Ninja "${launcher[@]}" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Release -DTARNELLO_TESTS=ON -DTARNELLO_CI_BUILD=ON -DTARNELLO_CI_UNOPTIMISED_LAYERS= \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
waited cmake --build "$shipped" -j "$jobs" --target tarnello_tests_sdl tarnello xgrab

stage "the SDL tests"
mkdir -p "$shipped/test-tmp"
# The SDL tests and the end-to-end run's program run under the C library's
# debugging allocator, which marks the end of every block and checks it when
# the block is freed: this tree has no AddressSanitizer, and that does not
# see what the uninstrumented FFmpeg and SDL code writes anyway. (A preloaded
# allocator also shows the SDL copies allocating and freeing through the
# process's allocator, as under any allocator a user preloads.)
heap_checks=(env LD_PRELOAD=libc_malloc_debug.so.0 GLIBC_TUNABLES="$GLIBC_TUNABLES:glibc.malloc.check=3")
# Each program here runs through tests/gtest-group.sh, as ctest's groups do:
# it passes only when every test it started reported its result, within the
# time limit of a group (a hang fails, naming the test that hung).
TARNELLO_TEST_TMP="$root/$shipped/test-tmp" waited xvfb-run -a -s "$xserver" \
  "${heap_checks[@]}" bash tests/gtest-group.sh "$shipped/tests/tarnello_tests_sdl"
# (The pictures of every size through the buffers FFmpeg's code writes to,
# tests/engine/PictureSizesTest.cpp, run each case again in a process of its
# own, under the same allocator.)

# The end-to-end run (tools/e2e-x11.sh): the program itself driven with
# xdotool on an X display of its own; its pictures stay in the test folder.
# It mostly waits (on the program, its conversions and clips played in real
# time), so it runs beside the test programs' build, which builds at a lower
# priority: the program driven gets the processor whenever it asks, as on a
# quiet machine, and the build has the rest. Its log is shown when it ends,
# and the script waits for it last.
stage "the end-to-end run (beside the stages below)"
e2e_work="$root/$build/e2e"
# (an earlier run ended from outside may have left a folder read-only here)
remove_tree "$e2e_work"
mkdir -p "$e2e_work"
e2e_log="$root/$build/e2e.log"
TARNELLO_E2E_PROGRAM_ENV="${heap_checks[*]:1}" \
  bash tools/e2e-x11.sh "$root/$shipped/tarnello" "$e2e_work" >"$e2e_log" 2>&1 &
e2e=$!
background+=("$e2e")

# The ThreadSanitizer programs build at the lowest priority, beside the
# tests (once the test programs are built, below), and are waited for where
# their stage begins; what still builds when the script ends ends with it.
# - The conversion scheduler: the scheduler unit and its tests, not a second
#   engine build.
# - The logger's threaded tests: the logger unit and its few engine helpers
#   instrumented, the platform library taken from the program's tree. The
#   dynamic-type check stays out of this program: the runtime probes memory
#   for it through one process-wide pipe, which ThreadSanitizer then reports
#   as a race of its own when two threads check at once (the other trees keep
#   it).
# - The player's threads: tests/engine/PlayerThreadsTest.cpp with the
#   player's units and the engine units they call, instrumented, on the
#   program's tree's platform library; the FFmpeg libraries are loaded at
#   run time, uninstrumented. Each
#   unit is compiled on its own, $jobs at a time, with ThreadSanitizer only
#   (the other trees check the rest; it compiles a third faster). The
#   standard library's timed mutexes are made to wait through a call the
#   runtime knows (tests/engine/TSanTimedLocks.h).
mkdir -p "$tsan"
rm -f build/tsan-build.status
build_tsan_programs() {
  local out="$tsan/player" src
  local x11libs
  x11libs=$(pkg-config --libs freetype2 fontconfig libpng libjpeg zlib libcurl x11 xext)
  # The screen read on another thread while the windows' thread changes them
  # (tests/platform/backend/ScreenThreadsTest.cpp): the test on the whole
  # platform layer instrumented, in a tree of its own compiled in batches of
  # units as the other trees are (the program's tree's library is batched
  # too, so a few instrumented units cannot be linked in its stead). The
  # layer is compiled unoptimised (about a minute and a half on two
  # processors), and the test changes the window a tenth as many times
  # under ThreadSanitizer: it takes about twenty seconds.
  local screen="$tsan/platform"
  cmake -S . -B "$screen" -G Ninja "${launcher[@]}" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1 -fsanitize=thread" \
    -DCMAKE_C_FLAGS_DEBUG="-O0 -g1 -fsanitize=thread" -DTARNELLO_CI_BUILD=ON || return 1
  cmake --build "$screen" -j "$jobs" --target tarnello_platform || return 1
  "$cxx" -std=c++20 -O1 -g1 -fsanitize=thread -I. -Itests \
    $(pkg-config --cflags freetype2 fontconfig libpng libjpeg zlib libcurl x11 xext) \
    tests/platform/backend/ScreenThreadsTest.cpp "$screen/platform/libtarnello_platform.a" $x11libs \
    -lgtest -lgtest_main -pthread -ldl -o "$tsan/screen_tests" || return 1
  "$cxx" -std=c++20 -O1 -g1 -fsanitize=thread -I. engine/transcode/Scheduler.cpp \
    tests/engine/SchedulerTest.cpp -lgtest -lgtest_main -pthread -o "$tsan/scheduler_tests" || return 1
  "$cxx" -std=c++20 -O1 -g1 -fsanitize=thread -fsanitize=undefined -fno-sanitize=vptr -I. engine/common/FFLog.cpp \
    engine/common/FFBaseComponent.cpp engine/common/TextFormat.cpp engine/common/MainThread.cpp \
    tests/engine/LoggerThreadsTest.cpp "$shipped/platform/libtarnello_platform.a" $x11libs \
    -lgtest -lgtest_main -pthread -o "$tsan/logger_tests" || return 1
  local sources=(engine/player/*.cpp engine/decoder/*.cpp engine/libsdl/SDLLoader.cpp
    engine/bindings/FFLoad.cpp engine/bindings/SharedLibrary.cpp
    engine/filters/FilterChain.cpp engine/filters/Rotate.cpp engine/filters/UprightTurn.cpp
    engine/common/{EngineRegistry,EngineSource,FFBaseComponent,FFLog,FFTexts,MainThread,OptionTable}.cpp
    engine/common/{ProgramFiles,SourceReaders,StreamSpecifiers,TextFormat,TimeStampLeaps,UnicodeProtocol}.cpp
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
  "$cxx" -fsanitize=thread -fsanitize=undefined "${objects[@]/#/$out/}" "$shipped/platform/libtarnello_platform.a" \
    $x11libs -lgtest -lgtest_main -pthread -ldl -o "$tsan/player_tests"
}
stage "the end of the test programs' build"
while [[ ! -f build/test-build.status ]] && background_ours "$test_build"; do
  sleep 1
done
if [[ "$(cat build/test-build.status 2>/dev/null)" != 0 ]]; then
  grep -E "error:|FAILED:" build/test-build.log | head -n 40 || true
  tail -n 60 build/test-build.log
  echo "the test programs: the build failed; see build/test-build.log"
  exit 1
fi
tail -n 1 build/test-build.log

# The fuzz targets are built with the test programs (they are part of the
# tree's "all"); their seed corpora are written beside the tests, at the
# lowest priority: the tests do not need them, and the processor time the
# tests leave while they wait (on a clip played in real time, an X server)
# writes them. The fuzz stage waits for them.
# So are the ThreadSanitizer programs (the time they took beside the test
# programs' build, at the lowest priority, delayed the tests by as much).
(
  renice -n 19 -p "$BASHPID" >/dev/null
  status=0
  build_tsan_programs || status=1
  echo "$status" >build/tsan-build.status
) >build/tsan-build.log 2>&1 &
tsan_build=$!
background+=("$tsan_build")
rm -f build/fuzz-build.status
if [[ "$fuzz_tree" == ON ]]; then
  (
    renice -n 19 -p "$BASHPID" >/dev/null
    status=0
    cmake --build "$build" -j "$jobs" --target fuzz || status=1
    echo "$status" >build/fuzz-build.status
  ) >build/fuzz-build.log 2>&1 &
  fuzz_build=$!
  background+=("$fuzz_build")
fi

stage "the tests"
mkdir -p "$build/test-tmp"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export TARNELLO_TEST_TMP="$root/$build/test-tmp"
# ctest starts the tests it last saw take longest first, so that none of them
# is left running alone at the end; a fresh tree has no such record yet and
# takes the one kept in tests/ctest-costs.txt (seconds each took here; a test
# not listed counts as quick).
costs="$build/Testing/Temporary/CTestCostData.txt"
if [[ ! -f "$costs" ]]; then
  mkdir -p "$(dirname "$costs")"
  cp tests/ctest-costs.txt "$costs"
fi
# A group the kept record does not name (a group's name changes with the
# suites it holds) starts last, and a long one then runs alone at the end
# while the other processor waits: say so, for the record to be renewed.
unlisted=$(ctest --test-dir "$build" -N | sed -n 's/^ *Test *#[0-9]*: //p' | sort |
  comm -23 - <(cut -d' ' -f1 tests/ctest-costs.txt | sort) | wc -l)
if ((unlisted > 0)); then
  echo "tests/ctest-costs.txt names no time for $unlisted groups: they start last (copy $costs after a run)"
fi
# One group more than there are processors: many groups spend part of their
# time waiting (on a clip played in real time, an X server, a window
# manager), and the extra group fills those waits (on two processors the
# stage took 8% less time than with two groups at once).
# TARNELLO_TEST_JOBS sets another number.
tests_status=0
waited xvfb-run -a -s "$xserver" \
  ctest --test-dir "$build" --output-on-failure -j "${TARNELLO_TEST_JOBS:-$((jobs + 1))}" "$@" || tests_status=$?
# The tests that skipped, counted one by one (ctest lists a group whose
# tests all skipped as not run, but a skip inside a group that passed shows
# only in the group's output): the SDL stage's, these, and once it has run
# the ThreadSanitizer stage's.
say_skipped() {
  sort -o "$skipped_list" "$skipped_list"
  echo "Skipped tests: $(wc -l <"$skipped_list") (named in $skipped_list)"
}
if [[ "$tests_status" != 0 ]]; then
  say_skipped
  exit "$tests_status"
fi

stage "the ThreadSanitizer programs"
while [[ ! -f build/tsan-build.status ]] && background_ours "$tsan_build"; do
  sleep 1
done
if [[ "$(cat build/tsan-build.status 2>/dev/null)" != 0 ]]; then
  tail -n 50 build/tsan-build.log
  echo "the ThreadSanitizer programs: the build failed; see build/tsan-build.log"
  exit 1
fi
TSAN_OPTIONS="halt_on_error=1" waited bash tests/gtest-group.sh "$tsan/scheduler_tests"
TSAN_OPTIONS="halt_on_error=1" waited bash tests/gtest-group.sh "$tsan/logger_tests"
TSAN_OPTIONS="halt_on_error=1" waited bash tests/gtest-group.sh "$tsan/screen_tests"

# The player's threads: what the FFmpeg libraries themselves call into the C
# library is left out (tests/tsan-ffmpeg-internals.supp says why); any other
# race fails.
TSAN_OPTIONS="halt_on_error=1 suppressions=$root/tests/tsan-ffmpeg-internals.supp" \
  waited bash tests/gtest-group.sh "$tsan/player_tests"
say_skipped

# The fuzz stage (tools/fuzz.sh): the targets of the test tree (built with
# it), every stored regression input once, then each target for a short
# time, two targets at a time. TARNELLO_FUZZ_SECONDS sets the time per target
# (10 by default); 0 leaves the stage out.
if [[ "$fuzz_seconds" != 0 ]]; then
  stage "the fuzz stage"
  while [[ ! -f build/fuzz-build.status ]] && background_ours "$fuzz_build"; do
    sleep 1
  done
  if [[ "$(cat build/fuzz-build.status 2>/dev/null)" != 0 ]]; then
    grep -E "error:|FAILED:" build/fuzz-build.log | head -n 40 || true
    tail -n 60 build/fuzz-build.log
    echo "the fuzz targets: the build failed; see build/fuzz-build.log"
    exit 1
  fi
  FUZZ_TREE="$build" FUZZ_JOBS="$jobs" FUZZ_PARALLEL=${FUZZ_PARALLEL:-$(( jobs < 2 ? jobs : 2 ))} \
    waited bash tools/fuzz.sh "$fuzz_seconds"
fi

stage "the end of the end-to-end run"
if ! wait "$e2e"; then
  cat "$e2e_log"
  echo "end to end: failed (its log: $e2e_log)"
  exit 1
fi
cat "$e2e_log"
stage "done"
