# One static library per layer folder. Sources are picked up from the folder
# (and its sub-folders) so that adding a unit needs no build-file edit.
function(tarnello_layer target dir)
  cmake_parse_arguments(L "" "" "DEPENDS;SYSTEM" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${CMAKE_SOURCE_DIR}/${dir}/*.cpp" "${CMAKE_SOURCE_DIR}/${dir}/*.c")
  # Sub-layers living below this folder belong to their own targets.
  foreach(exclude IN LISTS TARNELLO_LAYER_EXCLUDES_${target})
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${exclude}/")
  endforeach()
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${L_DEPENDS} ${L_SYSTEM})
    if(TARNELLO_CI_BUILD)
      tarnello_unity_sources(${target} BASE ${CMAKE_SOURCE_DIR} APART ${TARNELLO_UNITY_APART} SOURCES ${sources})
      if(target IN_LIST TARNELLO_CI_UNOPTIMISED_LAYERS)
        target_compile_options(${target} PRIVATE -O0)
      endif()
    endif()
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${L_DEPENDS} ${L_SYSTEM})
  endif()
endfunction()

# A cold build made once (tools/test.sh's trees) compiles a layer's sources
# sixteen at a time: the headers they share are parsed once per batch. A source
# that includes the X11 headers (their macros would leak into the sources
# after it), or whose file-local helpers share a name with another source's,
# is compiled on its own: list it in TARNELLO_UNITY_APART.
set(TARNELLO_UNITY_APART
  engine/decoder/FFDecodeInfo.cpp
  engine/decoder/FFDecodeVideo.cpp
  platform/gdi/Shapes.cpp
  platform/gdi/Text.cpp
  platform/net/SmtpMail.cpp
  platform/rtl/Files.cpp
  skin/controls/SkinCheckRadio.cpp
  skin/controls/SkinCtrls.cpp
  skin/controls/SkinGauges.cpp
  skin/controls/SkinPanels.cpp
  skin/controls/SkinScrollBars.cpp
  skin/controls/SkinToolBar.cpp
  skin/core/SkinGlow.cpp
  skin/core/SkinIni.cpp
  skin/forms/SkinMenuBar.cpp
  skin/lists/SkinFontCombos.cpp
  skin/lists/SkinPageControl.cpp)
# The cold build compiles these layers unoptimised: with the sanitizers
# they took a quarter of its time at -O1 (half as much at -O0), and the
# tests spend little of theirs in them. The platform layer and the skin
# core, which draw the pixels, and the engine and the application core,
# which the fuzz targets read with, keep -O1: with every layer at -O0 the
# heaviest test groups took twice as long.
# (A tree that builds the program as users get it, optimised, sets the list
# empty.)
set(TARNELLO_CI_UNOPTIMISED_LAYERS tarnello_skin_controls tarnello_skin_forms tarnello_skin_lists tarnello_app
    CACHE STRING "Layers the cold test build compiles unoptimised")
# Batches the target's sources; a source that includes the X11 headers, or
# whose path relative to BASE is listed in APART, is compiled on its own.
function(tarnello_unity_sources target)
  cmake_parse_arguments(U "" "BASE" "APART;SOURCES" ${ARGN})
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  foreach(source IN LISTS U_SOURCES)
    file(RELATIVE_PATH relative ${U_BASE} ${source})
    file(STRINGS ${source} x11_includes REGEX "^#include <X11/")
    if(x11_includes OR relative IN_LIST U_APART)
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()
