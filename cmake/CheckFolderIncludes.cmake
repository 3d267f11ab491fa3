# cmake -DFOLDER_DIR=<dir> -DFOLDER=<name> -DREPOSITORY=<dir> -DCHECKED=<root,...> -DALLOWED=<prefix,...>
#       [-DROOMS=<folder,...>] [-DSTAMP=<file>] -P CheckFolderIncludes.cmake
#
# Fails when a header or source under FOLDER_DIR includes a path that begins with one of the CHECKED
# roots (folders of this repository, e.g. "Source" or "qirstream") but with none of the ALLOWED
# prefixes (the folder itself and the folders of the libraries it links, e.g. "Source/Config").
# An include that climbs out with ".." is refused as well, since it would pass unseen. FOLDER names
# the folder in the message; files are shown relative to REPOSITORY. Writes STAMP when all is well.
#
# ROOMS names folders (relative to REPOSITORY) that are libraries of their own inside another folder,
# such as Source/Light/Sync inside Source/Light. A room's files are left to its own check, and an
# include belongs to the deepest allowed folder or room it lies under: "Source/Light/Sync/X.h" is
# refused to a folder that may include Source/Light but not Source/Light/Sync.

cmake_minimum_required(VERSION 3.20)

string(REPLACE "," ";" checked "${CHECKED}")
string(REPLACE "," ";" allowed "${ALLOWED}")
string(REPLACE "," ";" rooms "${ROOMS}")

# Whether <path> lies under one of the <prefixes> (a prefix matches whole path components only).
function(path_under out path prefixes)
  foreach(prefix IN LISTS prefixes)
    string(FIND "${path}" "${prefix}/" position)
    if(position EQUAL 0)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# Whether <path> lies under an allowed folder, and under no room inside it that is not allowed.
function(path_allowed out path)
  set(deepest "")
  foreach(folder IN LISTS allowed rooms)
    path_under(under "${path}" "${folder}")
    string(LENGTH "${folder}" length)
    string(LENGTH "${deepest}" deepest_length)
    if(under AND length GREATER deepest_length)
      set(deepest ${folder})
    endif()
  endforeach()
  if(deepest AND deepest IN_LIST allowed)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

file(GLOB_RECURSE files ${FOLDER_DIR}/*.h ${FOLDER_DIR}/*.cpp)
foreach(room IN LISTS rooms)
  path_under(inner "${REPOSITORY}/${room}" "${FOLDER_DIR}")
  if(inner)
    list(FILTER files EXCLUDE REGEX "^${REPOSITORY}/${room}/")
  endif()
endforeach()
list(SORT files)

set(violations "")
foreach(file IN LISTS files)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "include[ \t]*[\"<]([^\">]+)[\">]")
      continue()
    endif()
    set(included ${CMAKE_MATCH_1})
    path_under(is_checked "${included}" "${checked}")
    path_allowed(is_allowed "${included}")
    if(included MATCHES "(^|/)\\.\\./" OR (is_checked AND NOT is_allowed))
      file(RELATIVE_PATH shown ${REPOSITORY} ${file})
      string(STRIP "${line}" line)
      string(APPEND violations "\n  ${shown}: ${line}")
    endif()
  endforeach()
endforeach()

if(violations)
  string(REPLACE ";" ", " allowed_text "${allowed}")
  message(FATAL_ERROR "${FOLDER} may include only {${allowed_text}}; "
                      "these includes reach a folder it does not link:${violations}")
endif()

if(STAMP)
  file(WRITE ${STAMP} "")
endif()
