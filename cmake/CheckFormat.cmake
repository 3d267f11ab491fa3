# Runs clang-format --dry-run -Werror over every C++ header and source below the folders given in
# FOLDERS (comma-separated, relative to REPOSITORY) and fails on the first file that is not formatted
# in the style of its nearest .clang-format.
#   cmake -DCLANG_FORMAT=<path> -DREPOSITORY=<dir> -DFOLDERS=Source,tools -P CheckFormat.cmake
string(REPLACE "," ";" folders "${FOLDERS}")
set(files)
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE found ${REPOSITORY}/${folder}/*.h ${REPOSITORY}/${folder}/*.cpp)
  list(APPEND files ${found})
endforeach()
if(NOT files)
  message(FATAL_ERROR "no C++ files below ${FOLDERS}")
endif()
list(SORT files)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror ${files}
                RESULT_VARIABLE result ERROR_VARIABLE report)
if(NOT result EQUAL 0)
  message("${report}")
  message(FATAL_ERROR "not formatted: run clang-format -i on the files named above")
endif()
list(LENGTH files count)
message(STATUS "${count} files formatted")
