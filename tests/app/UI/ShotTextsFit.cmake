# cmake -DSHOT=<corvane-shot> -DLANGUAGE=<code> -DSCREENS=<screen,...> -DOUTPUT=<folder> -P ShotTextsFit.cmake
# Opens each screen in the language with corvane-shot and fails when a text is cut short there
# (elided, or longer than its lines allow), a picture or another text is painted over it, or it
# still shows its source text.
string(REPLACE "," ";" screens "${SCREENS}")
file(MAKE_DIRECTORY ${OUTPUT})
set(problems "")
foreach(screen ${screens})
  execute_process(COMMAND ${SHOT} --lang ${LANGUAGE} ${screen} ${OUTPUT}/${LANGUAGE}-${screen}.png
    RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_QUIET TIMEOUT 20)
  if(NOT result EQUAL 0)
    string(APPEND problems "${screen}: corvane-shot failed (${result}): ${errors}\n")
  endif()
  string(REGEX MATCHALL "(text cut short|text covered|source text shown): [^\n]*" found "${errors}")
  foreach(line ${found})
    string(APPEND problems "${screen}: ${line}\n")
  endforeach()
endforeach()
if(NOT problems STREQUAL "")
  message(FATAL_ERROR "In ${LANGUAGE}:\n${problems}")
endif()
