# Helpers that keep the per-folder CMake files short. Sources are collected by
# glob so that a new class pair needs no CMake edit.

# The project's own code is warning-free, and GCC builds keep it so: its warnings are errors. A unity
# batch #includes its sources, so GCC takes their anonymous namespaces for a header's and reports
# every file-local fixture as -Wsubobject-linkage; that warning is off in unity-built targets.
set(CORVANE_WARNINGS -Wall -Wextra)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND CORVANE_WARNINGS -Werror $<$<AND:$<COMPILE_LANGUAGE:CXX>,$<BOOL:$<TARGET_PROPERTY:UNITY_BUILD>>>:-Wno-subobject-linkage>)
endif()

# Unity builds: a target's sources are compiled a batch at a time, so the heavy headers (Qt,
# GoogleTest) are parsed and their templates instantiated once per batch instead of once per file.
# A source that cannot share a batch (names that clash with another file's) is marked with
# corvane_alone().
# The batch sizes follow the build profile. A developer's build ("developer") compiles the program's
# areas a file at a time, so touching one source recompiles that file only. A build from scratch ("ci",
# what .ci/run builds) takes large batches: each batch parses the common headers once and emits the
# common template instances once, which is what a cold build spends most of its time on.
option(CORVANE_UNITY_BUILD "Compile the libraries, test binaries and tools in batches of sources" ON)
set(CORVANE_BUILD_PROFILE developer CACHE STRING "developer (small batches, quick rebuilds) or ci (large batches, quick cold builds)")
set_property(CACHE CORVANE_BUILD_PROFILE PROPERTY STRINGS developer ci)
if(CORVANE_BUILD_PROFILE STREQUAL "ci")
  set(CORVANE_UNITY_BATCH_SIZE 32)        # libraries, tools and test binaries
  set(CORVANE_APP_UNITY_BATCH_SIZE 32)    # the program's areas
  set(CORVANE_APP_TESTS_BATCH_SIZE 16)    # the program's test files
elseif(CORVANE_BUILD_PROFILE STREQUAL "developer")
  set(CORVANE_UNITY_BATCH_SIZE 8)
  set(CORVANE_APP_UNITY_BATCH_SIZE 1)
  set(CORVANE_APP_TESTS_BATCH_SIZE 4)
else()
  message(FATAL_ERROR "CORVANE_BUILD_PROFILE is developer or ci, not '${CORVANE_BUILD_PROFILE}'")
endif()
# Sources whose file-local names clash with those of another file of their target once they share a
# large batch: compiled on their own in the ci profile.
set(CORVANE_LARGE_BATCH_LONERS
  support/http/HttpRequestExecutor.cpp qirstream/model/CuboidArea.cpp qirstream/bridge/StreamStarter.cpp
  Source/Platform/Installation.cpp Source/Platform/Log.cpp Source/Platform/NetworkInfo.cpp
  Source/Platform/QuitSignalHandler.cpp Source/Tracker/ProcessTracker.cpp tools/bridge-sim/src/V2Api.cpp
  tests/common/pipewire/PipeWireTestServer.cpp tests/support/threads/OperationTest.cpp
  tests/support/threads/SignalTest.cpp tests/support/json/JSONReaderTest.cpp
  tests/support/json/JSONWriterTest.cpp tests/qirstream/bridge/StreamStarterTest.cpp
  tests/qirsdk/upnp/SsdpReplyTest.cpp tests/app/Platform/FilesTest.cpp tests/app/Audio/MusicAnalyserTest.cpp
  Source/UI/Settings.cpp tests/app/AudioCapture/PulseAudioTest.cpp tests/app/Graphics/BlackBarDetectorTest.cpp
  tests/common/app/ProgramAnalyticsPeer.cpp)
# corvane_unity(<target> [<batch size>])
function(corvane_unity target)
  set(size ${CORVANE_UNITY_BATCH_SIZE})
  if(ARGC GREATER 1)
    set(size ${ARGV1})
  endif()
  if(NOT CORVANE_UNITY_BUILD)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${size})
  if(CORVANE_BUILD_PROFILE STREQUAL "ci")
    get_target_property(sources ${target} SOURCES)
    foreach(loner ${CORVANE_LARGE_BATCH_LONERS})
      list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${loner}$")
    endforeach()
    get_target_property(all_sources ${target} SOURCES)
    list(REMOVE_ITEM all_sources ${sources})
    if(all_sources)
      set_source_files_properties(${all_sources} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endif()
endfunction()

# corvane_alone(<target> <sources...>): compiled on their own, outside the target's batches.
function(corvane_alone target)
  set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# Precompiled headers: the standard library, GoogleTest and the Qt headers that nearly every test
# file of the program includes are parsed once per target instead of once per file. Only headers we
# do not write go in, so touching a project header never rebuilds a precompiled header.
# The Qt Gui headers declare Xlib's Display: a file that uses that name for a helper of its own is
# compiled with corvane_without_pch.
option(CORVANE_PRECOMPILED_HEADERS "Precompile the common system headers of the heaviest targets" ON)
set(CORVANE_PCH_STD
  <algorithm> <atomic> <chrono> <condition_variable> <cstdint> <cstdlib> <cstring> <filesystem>
  <fstream> <functional> <map> <memory> <mutex> <optional> <sstream> <string> <thread> <vector>)
set(CORVANE_PCH_QT_CORE
  <QByteArray> <QCoreApplication> <QList> <QObject> <QPointer> <QString> <QTemporaryDir> <QTimer>
  <QVariant>)
set(CORVANE_PCH_QT_GUI_QML <QColor> <QImage> <QQmlContext> <QQmlEngine>)
set(CORVANE_PCH_QT_TEST <QSignalSpy> <QtTest/QTest>)
# corvane_without_pch(<target> <sources...>): compiled without the target's precompiled header, and
# so outside its batches too.
function(corvane_without_pch target)
  set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON
                              SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
# corvane_precompile(<target> <headers...>)
function(corvane_precompile target)
  if(CORVANE_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} PRIVATE ${ARGN})
    # With the headers precompiled, GCC 12 inlines std::string's copy differently and reports
    # out-of-bounds copies, overflows and over-reads in string concatenations that cannot happen.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
    endif()
  endif()
endfunction()

# Test code is compiled with less optimisation and line tables only: it is built far more often
# than it runs, and the libraries under test keep the build type's flags.
set(CORVANE_TEST_CODE_OPTIONS -O1 -g1)
# At -O1 under the address and undefined-behaviour sanitizers' instrumentation, GCC 12 takes members
# of std::regex's own automaton states for maybe uninitialized; the other builds keep the warning.
if(CORVANE_SANITIZER STREQUAL "asan" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND CORVANE_TEST_CODE_OPTIONS -Wno-maybe-uninitialized)
endif()

# corvane_own_files(<out> <folder> <patterns...>): the folder's files that match the patterns, in it
# and in its sub-folders, except those of a sub-folder with a CMakeLists.txt of its own (a library
# of its own, such as a room of an area).
function(corvane_own_files out folder)
  list(TRANSFORM ARGN PREPEND ${folder}/ OUTPUT_VARIABLE globs)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${globs})
  file(GLOB_RECURSE own_lists CONFIGURE_DEPENDS ${folder}/*/CMakeLists.txt)
  foreach(list_file IN LISTS own_lists)
    get_filename_component(sub_folder ${list_file} DIRECTORY)
    list(FILTER files EXCLUDE REGEX "^${sub_folder}/")
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# corvane_library(<name> <folder> [DEPENDS <targets>...])
function(corvane_library name folder)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  corvane_own_files(sources ${folder} *.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    set(scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope} ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} ${scope} Threads::Threads ${ARG_DEPENDS})
  if(sources)
    target_compile_options(${name} PRIVATE ${CORVANE_WARNINGS})
    corvane_unity(${name})
  endif()
endfunction()

# corvane_add_sanitizer_suppressions(<executable>)
# In a sanitizer build, links the suppressions of the libraries we do not build (with their reasons)
# into an executable the tests run: test binaries, and the tools and program they start.
function(corvane_add_sanitizer_suppressions binary)
  if(CORVANE_SANITIZER STREQUAL "tsan")
    target_sources(${binary} PRIVATE ${CMAKE_SOURCE_DIR}/tests/sanitizers/TsanSuppressions.cpp)
  elseif(CORVANE_SANITIZER STREQUAL "asan")
    target_sources(${binary} PRIVATE ${CMAKE_SOURCE_DIR}/tests/sanitizers/LsanSuppressions.cpp)
  endif()
endfunction()

# corvane_test_suite(<binary> <label> <folder> [DEPENDS <targets>...] [TIMEOUT <seconds>])
# One test binary per library; every test case becomes a ctest test with the label.
function(corvane_test_suite binary label folder)
  cmake_parse_arguments(ARG "" "TIMEOUT" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${binary} ${sources})
  corvane_add_sanitizer_suppressions(${binary})
  target_compile_options(${binary} PRIVATE ${CORVANE_WARNINGS} ${CORVANE_TEST_CODE_OPTIONS})
  corvane_unity(${binary})
  target_link_libraries(${binary} PRIVATE ${ARG_DEPENDS} GTest::gmock GTest::gtest_main)
  target_compile_definitions(${binary} PRIVATE
    CORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}" CORVANE_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${binary}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${label} TIMEOUT ${ARG_TIMEOUT})
endfunction()

# corvane_test_timeouts(<binary> <regex> <seconds> [<regex> <seconds>...])
# The time limits of the binary's tests whose names match a regular expression, instead of the
# suite's: for tests that take long by what they do (a product time-out they wait out, a walk over
# many screens). Each limit keeps a wide margin over what the test takes on a busy machine. The tests
# are discovered when ctest runs, so a script that ctest runs after the discovery sets the limits.
function(corvane_test_timeouts binary)
  set(text "")
  set(limits ${ARGN})
  while(limits)
    list(POP_FRONT limits pattern seconds)
    string(APPEND text "foreach(test IN LISTS ${binary}_TESTS)\n"
      "  if(test MATCHES [==[${pattern}]==])\n"
      "    set_tests_properties(\"\${test}\" PROPERTIES TIMEOUT ${seconds})\n"
      "  endif()\n"
      "endforeach()\n")
  endwhile()
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${binary}_timeouts.cmake)
  file(WRITE ${script} "${text}")
  # After the discovery's own include file, in the folder whose tests it adds.
  get_target_property(folder ${binary} SOURCE_DIR)
  set_property(DIRECTORY ${folder} APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# corvane_tool(<binary> <sources...> DEPENDS <targets>...)
function(corvane_tool binary)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  add_executable(${binary} ${ARG_UNPARSED_ARGUMENTS})
  corvane_add_sanitizer_suppressions(${binary})
  target_compile_options(${binary} PRIVATE ${CORVANE_WARNINGS})
  corvane_unity(${binary})
  target_link_libraries(${binary} PRIVATE ${ARG_DEPENDS})
endfunction()

# corvane_app_library(<name> <folder> [DEPENDS <targets>...])
# One library per program area (Source/<Area>/). Every app library is linked into the one app test
# binary, so an area registers itself here instead of in tests/CMakeLists.txt.
function(corvane_app_library name folder)
  corvane_library(${name} ${folder} ${ARGN})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  get_target_property(unity ${name} UNITY_BUILD)
  if(unity AND CORVANE_APP_UNITY_BATCH_SIZE GREATER 1)
    corvane_unity(${name} ${CORVANE_APP_UNITY_BATCH_SIZE})
  elseif(unity)
    set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
  endif()
  set_property(GLOBAL APPEND PROPERTY CORVANE_APP_LIBRARIES ${name})
endfunction()
