# cmake -DFOLDER_DIR=<dir> -DFOLDER=<name> -DALLOWED=<a,b,...> [-DSTAMP=<file>] -P CheckFolderIncludes.cmake
#
# Fails when a header or source of one qirstream folder includes a qirstream folder outside
# ALLOWED (the folder itself and the folders it links to). Writes STAMP when all is well.

cmake_minimum_required(VERSION 3.20)

string(REPLACE "," ";" allowed "${ALLOWED}")
file(GLOB_RECURSE files ${FOLDER_DIR}/*.h ${FOLDER_DIR}/*.cpp)
list(SORT files)

set(violations "")
foreach(file IN LISTS files)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]qirstream/")
  foreach(line IN LISTS lines)
    if(line MATCHES "qirstream/([A-Za-z0-9_]+)/")
      set(included ${CMAKE_MATCH_1})
      if(NOT included IN_LIST allowed)
        file(RELATIVE_PATH shown ${FOLDER_DIR}/.. ${file})
        string(STRIP "${line}" line)
        string(APPEND violations "\n  qirstream/${shown}: ${line}")
      endif()
    endif()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "qirstream/${FOLDER} may include only qirstream/{${ALLOWED}}; "
                      "these includes reach a folder above it:${violations}")
endif()

if(STAMP)
  file(WRITE ${STAMP} "")
endif()
