# Include floors. A folder of this repository may include its own headers and those of the libraries
# it links, directly or through another library. CheckFolderIncludes.cmake reads every header and
# source of a folder and names each include that reaches any other folder; it runs before the
# folder's library compiles (so such an include fails the build) and again as a ctest.

# The functions below are called from several folders: they find the script beside this file and
# keep no directory variables.

# corvane_include_roots(<out>): the repository's folders that hold C++ headers; an area's include of
# any of them is checked.
function(corvane_include_roots out)
  set(${out} Source support qirstream qirsdk Sonvale tools tests bench fuzz PARENT_SCOPE)
endfunction()

# corvane_check_includes(<target> <folder dir> <folder name> TEST <test> LABEL <label>
#                        CHECKED <include roots...> ALLOWED <include prefixes...> [ROOMS <folders...>])
# ROOMS: the folders (relative to the repository) that hold a library of their own inside a checked
# folder, such as Source/Light/Sync inside Source/Light. Their files are not the outer folder's, and
# an include of one is allowed only when the room itself is.
function(corvane_check_includes target dir name)
  cmake_parse_arguments(ARG "" "TEST;LABEL" "CHECKED;ALLOWED;ROOMS" ${ARGN})
  set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/CheckFolderIncludes.cmake)
  string(REPLACE ";" "," checked "${ARG_CHECKED}")
  string(REPLACE ";" "," allowed "${ARG_ALLOWED}")
  string(REPLACE ";" "," rooms "${ARG_ROOMS}")
  set(check_args -DFOLDER_DIR=${dir} -DFOLDER=${name} -DREPOSITORY=${CMAKE_SOURCE_DIR}
                 -DCHECKED=${checked} -DALLOWED=${allowed} -DROOMS=${rooms})
  corvane_own_files(files ${dir} *.h *.cpp)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/layering/${target}.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} ${check_args} -DSTAMP=${stamp} -P ${script}
    DEPENDS ${files} ${script}
    COMMENT "Checking the includes of ${name}"
    VERBATIM)
  add_custom_target(${target}_layering DEPENDS ${stamp})
  add_dependencies(${target} ${target}_layering)

  add_test(NAME ${ARG_TEST} COMMAND ${CMAKE_COMMAND} ${check_args} -P ${script})
  set_tests_properties(${ARG_TEST} PROPERTIES LABELS ${ARG_LABEL} TIMEOUT 60)
endfunction()

# corvane_linked_folders(<out> <target>): the repository folders (relative to its root) that the
# target and every library it links, directly or through another library's public links, are built
# from. Libraries from outside the repository have none.
function(corvane_linked_folders out target)
  set(folders)
  set(seen ${target})
  set(queue ${target})
  get_target_property(links ${target} LINK_LIBRARIES)
  while(queue)
    list(POP_FRONT queue current)
    get_target_property(source_dir ${current} SOURCE_DIR)
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${source_dir})
    if(folder AND NOT folder MATCHES "^\\.\\.")
      list(APPEND folders ${folder})
    endif()
    get_target_property(public ${current} INTERFACE_LINK_LIBRARIES)
    foreach(item IN LISTS links public)
      # A static library's private links ($<LINK_ONLY:...>) and other conditions are not its interface.
      if(item MATCHES "\\$<" OR NOT TARGET "${item}")
        continue()
      endif()
      get_target_property(aliased ${item} ALIASED_TARGET)
      if(aliased)
        set(item ${aliased})
      endif()
      get_target_property(imported ${item} IMPORTED)
      if(NOT item IN_LIST seen AND NOT imported)
        list(APPEND seen ${item})
        list(APPEND queue ${item})
      endif()
    endforeach()
    # Past the target itself only what its libraries pass on counts.
    set(links)
  endwhile()
  list(REMOVE_DUPLICATES folders)
  set(${out} ${folders} PARENT_SCOPE)
endfunction()

# corvane_area_names(<area> <target out> <test suffix out>): Light/Sync is the library
# corvane_light_sync with the ctest app_layering_Light_Sync.
function(corvane_area_names area target_out suffix_out)
  string(REPLACE "/" "_" suffix ${area})
  string(TOLOWER ${suffix} lower)
  set(${target_out} corvane_${lower} PARENT_SCOPE)
  set(${suffix_out} ${suffix} PARENT_SCOPE)
endfunction()

# corvane_check_area_includes(<areas...>): the program's areas (Source/<Area>/, library
# corvane_<area>), lowest floor first. An area split in rooms lists each room as an area of its own
# (Light/Monitors, Light, Light/Sync: library corvane_light_monitors, ...), and the outer folder's
# files are then only those outside its rooms. An area may link only the areas listed before it, and
# include only the folders it links; each area gets the check and a ctest app_layering_<Area>.
function(corvane_check_area_includes)
  corvane_include_roots(roots)
  set(rooms ${ARGN})
  list(FILTER rooms INCLUDE REGEX "/")
  list(TRANSFORM rooms PREPEND Source/)
  set_property(GLOBAL PROPERTY CORVANE_AREA_ROOMS ${rooms})
  set(below)
  foreach(area IN LISTS ARGN)
    corvane_area_names(${area} target suffix)
    if(NOT TARGET ${target})
      message(FATAL_ERROR "Source/${area} declares no library ${target}")
    endif()
    corvane_linked_folders(allowed ${target})
    foreach(folder IN LISTS allowed)
      if(folder MATCHES "^Source/(.+)$" AND NOT CMAKE_MATCH_1 STREQUAL area
         AND NOT CMAKE_MATCH_1 IN_LIST below)
        message(FATAL_ERROR "Source/${area} links Source/${CMAKE_MATCH_1}, which is not on a floor below "
                            "it: list the areas in Source/CMakeLists.txt lowest first, without cycles")
      endif()
    endforeach()
    set_property(GLOBAL PROPERTY CORVANE_AREA_INCLUDES_${suffix} ${allowed})
    corvane_check_includes(${target} ${CMAKE_SOURCE_DIR}/Source/${area} Source/${area}
      TEST app_layering_${suffix} LABEL app CHECKED ${roots} ALLOWED ${allowed} ROOMS ${rooms})
    list(APPEND below ${area})
  endforeach()
endfunction()

# corvane_include_check_fails(<test> <folder dir> AS <area> EXPECT <regex> [UNREPORTED <regex>])
# A ctest that runs an area's check on another folder (a fixture) and passes only when the check
# reports the EXPECT include and nothing that matches UNREPORTED.
function(corvane_include_check_fails test dir)
  cmake_parse_arguments(ARG "" "AS;EXPECT;UNREPORTED" "" ${ARGN})
  set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/CheckFolderIncludes.cmake)
  corvane_area_names(${ARG_AS} target suffix)
  get_property(allowed GLOBAL PROPERTY CORVANE_AREA_INCLUDES_${suffix})
  if(NOT allowed)
    message(FATAL_ERROR "${test}: no area ${ARG_AS} has been checked yet")
  endif()
  get_property(rooms GLOBAL PROPERTY CORVANE_AREA_ROOMS)
  corvane_include_roots(roots)
  string(REPLACE ";" "," checked "${roots}")
  string(REPLACE ";" "," allowed "${allowed}")
  string(REPLACE ";" "," rooms "${rooms}")
  add_test(NAME ${test} COMMAND ${CMAKE_COMMAND} -DFOLDER_DIR=${dir} -DFOLDER=Source/${ARG_AS}
    -DREPOSITORY=${CMAKE_SOURCE_DIR} -DCHECKED=${checked} -DALLOWED=${allowed} -DROOMS=${rooms} -P ${script})
  # The check's exit code alone would also pass on a broken script: the report must name the include.
  set_tests_properties(${test} PROPERTIES LABELS app TIMEOUT 60 PASS_REGULAR_EXPRESSION "${ARG_EXPECT}")
  if(ARG_UNREPORTED)
    set_tests_properties(${test} PROPERTIES FAIL_REGULAR_EXPRESSION "${ARG_UNREPORTED}")
  endif()
endfunction()

# corvane_check_range_for_loops(<target> TEST <test>): no range-for in the repository's folders
# walks a list reached through a temporary (CheckRangeForTemporaries.cmake). The check runs in the
# default build (target <target>, rerun when a header or source changes) and again as a ctest.
function(corvane_check_range_for_loops target)
  cmake_parse_arguments(ARG "" "TEST" "" ${ARGN})
  set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/CheckRangeForTemporaries.cmake)
  corvane_include_roots(roots)
  set(dirs)
  set(globs)
  foreach(root IN LISTS roots)
    if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${root})
      list(APPEND dirs ${CMAKE_SOURCE_DIR}/${root})
      list(APPEND globs ${CMAKE_SOURCE_DIR}/${root}/*.h ${CMAKE_SOURCE_DIR}/${root}/*.cpp)
    endif()
  endforeach()
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${globs})
  string(REPLACE ";" "," dirs "${dirs}")
  set(check_args -DDIRS=${dirs} -DREPOSITORY=${CMAKE_SOURCE_DIR})
  set(stamp ${CMAKE_BINARY_DIR}/layering/range_for_loops.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} ${check_args} -DSTAMP=${stamp} -P ${script}
    DEPENDS ${files} ${script}
    COMMENT "Checking the range-for loops"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${stamp})

  add_test(NAME ${ARG_TEST} COMMAND ${CMAKE_COMMAND} ${check_args} -P ${script})
  set_tests_properties(${ARG_TEST} PROPERTIES LABELS app TIMEOUT 60)
endfunction()
