# Runs when ctest starts (a test include file, see tarnello_test_suite in
# CMakeLists.txt): lists the tests of one test program and adds them to ctest
# in groups, each group one run of the program.
#
# A test program's start and end cost more than most of its tests (the
# sanitizers register and later scan millions of instrumented globals, about
# 0.4 s of processor time a run): a run per test spent more time there than
# in the tests. A group holds up to MAX tests of one suite that take the same
# place on the shared X display (alongside the others, taking turns with the
# pointer or with the compositing manager's selection, or alone), or, among
# the tests alongside the others, several small suites whole; a failing
# group's output names the failing tests.
#
# Variables: PROGRAM, WRAPPER, OWN_DISPLAY (the script that runs a command
# on an X display of its own), DIR (working directory), POINTER_FILTER,
# COMPOSITOR_FILTER, SCREEN_FILTER, WINDOW_MANAGER_FILTER (tests left out:
# they run under a window manager in entries of their own), TIMEOUT (each
# group's time limit in seconds), MAX,
# OUT (the ctest file written and included).

function(tarnello_list_tests program filter out_var)
  execute_process(COMMAND "${program}" --gtest_list_tests "--gtest_filter=${filter}"
                  WORKING_DIRECTORY "${DIR}" OUTPUT_VARIABLE listed RESULT_VARIABLE result
                  TIMEOUT 120)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Could not list the tests of ${program} (${result}):\n${listed}")
  endif()
  string(REPLACE ";" "\\;" listed "${listed}")
  string(REPLACE "\n" ";" lines "${listed}")
  set(names "")
  set(suite "")
  foreach(line IN LISTS lines)
    # "Suite." (a typed suite adds "  # TypeParam = ..."), then "  Test"
    # (a parameterised one adds "  # GetParam() = ...").
    string(REGEX REPLACE " *#.*" "" line "${line}")
    if(line STREQUAL "")
      continue()
    endif()
    if(line MATCHES "^  (.+)$")
      list(APPEND names "${suite}${CMAKE_MATCH_1}")
    else()
      set(suite "${line}")
    endif()
  endforeach()
  set(${out_var} "${names}" PARENT_SCOPE)
endfunction()

# The group in group (tests of group_suite, its part-th group) as ctest's lines.
macro(tarnello_emit_group)
  if(group)
    list(JOIN group ":" group_filter)
    set(test_name "${group_suite}${suffix}")
    if(group_more GREATER 0)
      set(test_name "${test_name}+${group_more}")
    endif()
    if(part GREATER 0)
      set(test_name "${test_name}#${part}")
    endif()
    string(APPEND script "add_test([==[${test_name}]==] bash [==[${WRAPPER}]==] --seconds=${TIMEOUT} "
                         "${launcher}[==[${PROGRAM}]==] "
                         "[==[--gtest_filter=${group_filter}]==])\n")
    string(APPEND script "set_tests_properties([==[${test_name}]==] PROPERTIES WORKING_DIRECTORY [==[${DIR}]==] "
                         "TIMEOUT ${ctest_timeout} SKIP_RETURN_CODE 77 ${properties})\n")
  endif()
endmacro()

# The group ends itself at TIMEOUT, naming the test that was running;
# ctest's own limit, a little later, only stands behind it.
math(EXPR ctest_timeout "${TIMEOUT} + 60")
set(script "")
if(NOT EXISTS "${PROGRAM}")
  get_filename_component(missing "${PROGRAM}" NAME)
  string(APPEND script "add_test(${missing}_NOT_BUILT ${missing}_NOT_BUILT)\n")
else()
  tarnello_list_tests("${PROGRAM}" "*" listed_all)
  tarnello_list_tests("${PROGRAM}" "${POINTER_FILTER}" listed_pointer)
  tarnello_list_tests("${PROGRAM}" "${SCREEN_FILTER}" listed_screen)
  tarnello_list_tests("${PROGRAM}" "${COMPOSITOR_FILTER}" listed_compositor)
  set(listed_window_manager "")
  if(WINDOW_MANAGER_FILTER)
    tarnello_list_tests("${PROGRAM}" "${WINDOW_MANAGER_FILTER}" listed_window_manager)
  endif()
  # Each test in one kind: alone; with the pointer (and the compositor's
  # selection); with the compositor's selection; alongside the others.
  set(kind_screen ${listed_screen})
  set(kind_pointer ${listed_pointer})
  set(kind_compositor ${listed_compositor})
  set(kind_normal ${listed_all})
  foreach(taken IN LISTS listed_screen)
    list(REMOVE_ITEM kind_pointer "${taken}")
    list(REMOVE_ITEM kind_compositor "${taken}")
  endforeach()
  foreach(taken IN LISTS listed_pointer)
    list(REMOVE_ITEM kind_compositor "${taken}")
  endforeach()
  foreach(taken IN LISTS listed_screen listed_pointer listed_compositor)
    list(REMOVE_ITEM kind_normal "${taken}")
  endforeach()
  # The window manager's tests have entries of their own.
  foreach(taken IN LISTS listed_window_manager)
    foreach(kind normal pointer compositor screen)
      list(REMOVE_ITEM kind_${kind} "${taken}")
    endforeach()
  endforeach()
  foreach(kind normal pointer compositor screen)
    set(suffix ":${kind}")
    set(launcher "")
    if(kind STREQUAL "normal")
      set(suffix "")
      set(properties "")
    elseif(kind STREQUAL "pointer")
      set(properties "RESOURCE_LOCK [==[x-pointer;x-compositor]==]")
    elseif(kind STREQUAL "compositor")
      set(properties "RESOURCE_LOCK x-compositor")
    else()
      # Alone on a display of its own, beside the others on theirs.
      set(properties "")
      set(launcher "bash [==[${OWN_DISPLAY}]==] ")
    endif()
    # The tests of each suite of this kind.
    foreach(name IN LISTS kind_${kind})
      string(REGEX REPLACE "\\..*$" "" suite "${name}")
      if(NOT DEFINED "count_${kind}_${suite}")
        set("count_${kind}_${suite}" 0)
      endif()
      math(EXPR "count_${kind}_${suite}" "${count_${kind}_${suite}} + 1")
    endforeach()
    set(group "")
    set(group_suite "")
    set(group_more 0)
    set(last_suite "")
    set(part 0)
    foreach(name IN LISTS kind_${kind})
      string(REGEX REPLACE "\\..*$" "" suite "${name}")
      list(LENGTH group size)
      if(NOT suite STREQUAL last_suite)
        # Suites of fewer than MAX tests alongside the others share a run
        # while they fit whole: a group "Suite+N" holds N suites after the
        # one it is named after (a run of its own each cost more than their
        # tests). A larger suite, or a suite taking turns or a display,
        # keeps runs of its own.
        set(joins FALSE)
        set(suite_size ${count_${kind}_${suite}})
        if(kind STREQUAL "normal" AND size GREATER 0 AND group_small AND suite_size LESS MAX)
          math(EXPR total "${size} + ${suite_size}")
          if(total LESS_EQUAL MAX)
            set(joins TRUE)
          endif()
        endif()
        if(joins)
          math(EXPR group_more "${group_more} + 1")
        else()
          tarnello_emit_group()
          set(group "")
          set(part 0)
          set(group_more 0)
          set(group_suite "${suite}")
          set(group_small FALSE)
          if(suite_size LESS MAX)
            set(group_small TRUE)
          endif()
        endif()
        set(last_suite "${suite}")
      elseif(size EQUAL MAX)
        tarnello_emit_group()
        set(group "")
        math(EXPR part "${part} + 1")
      endif()
      list(APPEND group "${name}")
    endforeach()
    tarnello_emit_group()
  endforeach()
endif()
file(WRITE "${OUT}" "${script}")
include("${OUT}")
