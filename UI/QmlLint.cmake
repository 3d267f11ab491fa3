# qmllint over every QML file of the screens, as the ctest "qml_lint" (tools/qmllint/lint_qml.py).
#
# qmllint learns the types the program registers from C++ from one module folder per import name
# (qmldir and qmltypes), generated here from the classes' own QML_NAMED_ELEMENT declarations by moc
# and qmltyperegistrar. It cannot learn the objects the program publishes with setContextProperty:
# those are declared in UI/QmlDeclaredNames.txt, and the check accepts unqualified access to them
# and to nothing else.
if(NOT TARGET Qt6::qmllint OR NOT TARGET Qt6::qmltyperegistrar OR NOT TARGET Qt6::moc)
  message(STATUS "qmllint or qmltyperegistrar missing: no QML lint test")
  return()
endif()

set(corvane_qml_lint_imports ${CMAKE_BINARY_DIR}/qmllint-imports)
set(corvane_qml_lint_moc_includes)
foreach(qt_target Qt6::Core Qt6::Gui Qt6::Qml Qt6::Quick)
  get_target_property(qt_includes ${qt_target} INTERFACE_INCLUDE_DIRECTORIES)
  foreach(include ${qt_includes})
    list(APPEND corvane_qml_lint_moc_includes -I${include})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES corvane_qml_lint_moc_includes)
# Qt's own classes (the base classes and property types) come from the metatypes Qt installs.
get_filename_component(qt_metatypes_dir ${Qt6_DIR}/../../metatypes ABSOLUTE)
set(corvane_qml_lint_qt_metatypes)
foreach(module core gui qml quick)
  list(APPEND corvane_qml_lint_qt_metatypes ${qt_metatypes_dir}/qt6${module}_none_metatypes.json)
endforeach()
string(REPLACE ";" "," corvane_qml_lint_qt_metatypes "${corvane_qml_lint_qt_metatypes}")

# corvane_qml_lint_module(<import name> <headers...>): the module folder of one import name; the
# first header declares the exported class, the others its C++ base classes.
set(corvane_qml_lint_outputs)
function(corvane_qml_lint_module uri)
  set(dir ${corvane_qml_lint_imports}/${uri})
  file(WRITE ${dir}/qmldir.in "module ${uri}\ntypeinfo plugins.qmltypes\ndepends QtQuick\n")
  configure_file(${dir}/qmldir.in ${dir}/qmldir COPYONLY)
  set(commands)
  set(jsons)
  foreach(header ${ARGN})
    get_filename_component(class ${header} NAME_WE)
    list(APPEND commands COMMAND Qt6::moc --output-json ${corvane_qml_lint_moc_includes} -I${CMAKE_SOURCE_DIR}
         -o ${dir}/moc_${class}.cpp ${CMAKE_SOURCE_DIR}/${header})
    list(APPEND jsons ${dir}/moc_${class}.cpp.json)
  endforeach()
  list(TRANSFORM ARGN PREPEND ${CMAKE_SOURCE_DIR}/ OUTPUT_VARIABLE header_paths)
  add_custom_command(OUTPUT ${dir}/plugins.qmltypes
    ${commands}
    COMMAND Qt6::qmltyperegistrar --import-name ${uri} --major-version 1 --minor-version 0
            --foreign-types ${corvane_qml_lint_qt_metatypes} --generate-qmltypes ${dir}/plugins.qmltypes
            -o ${dir}/registrations.cpp ${jsons}
    DEPENDS ${header_paths}
    COMMENT "Describing the QML module ${uri} to qmllint"
    VERBATIM)
  set(corvane_qml_lint_outputs ${corvane_qml_lint_outputs} ${dir}/plugins.qmltypes PARENT_SCOPE)
endfunction()

corvane_qml_lint_module(CorvaneType Source/UI/UIType.h)
corvane_qml_lint_module(CustomQuickWindow Source/UI/Quick/CustomQuickWindow.h)
corvane_qml_lint_module(SoftwareGlow Source/UI/Quick/SoftwareGlow.h Source/UI/Quick/SoftwarePaintedItem.h)
corvane_qml_lint_module(SoftwarePlate Source/UI/Quick/SoftwarePlate.h Source/UI/Quick/SoftwarePaintedItem.h)
corvane_qml_lint_module(WheelPixels Source/UI/Quick/WheelPixels.h)
corvane_qml_lint_module(CaptureDebugImage Source/UI/CaptureDebugImage.h)
corvane_qml_lint_module(AIDebugImage Source/Tracker/AIDebugImage.h)
add_custom_target(corvane_qml_lint_modules ALL DEPENDS ${corvane_qml_lint_outputs})

add_test(NAME qml_lint
  COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tools/qmllint/lint_qml.py
          --qmllint $<TARGET_FILE:Qt6::qmllint>
          --import ${corvane_qml_lint_imports}
          --declared-names ${CMAKE_SOURCE_DIR}/UI/QmlDeclaredNames.txt
          --window ${CMAKE_SOURCE_DIR}/UI/Application.qml
          --sources ${CMAKE_SOURCE_DIR}/Source
          ${CMAKE_SOURCE_DIR}/UI)
set_tests_properties(qml_lint PROPERTIES LABELS app TIMEOUT 120)

# The check itself, on a fixture: declared names and a file's ids inside its components pass, an
# undeclared name and a declared name that nothing publishes fail.
set(corvane_qml_lint_fixture ${CMAKE_SOURCE_DIR}/tests/app/UI/qmllint)
add_test(NAME qml_lint_fixture
  COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tools/qmllint/lint_qml.py
          --qmllint $<TARGET_FILE:Qt6::qmllint>
          --declared-names ${corvane_qml_lint_fixture}/names.txt
          --sources ${corvane_qml_lint_fixture}
          --window ${corvane_qml_lint_fixture}/Window.qml
          ${corvane_qml_lint_fixture})
set_tests_properties(qml_lint_fixture PROPERTIES LABELS app TIMEOUT 60
  PASS_REGULAR_EXPRESSION "'retiredRows' is declared but neither published nor a window property.*Screen.qml:9:27: Unqualified access.*2 QML files, 1 warnings; accepted: 2 uses of the 3 declared names, 1 uses of a file's ids")
