# The QML screens and components, compiled into corvane_ui under qrc:/UI/. Every .qml, .js and
# qmldir file of the UI tree is taken, so a new screen needs no edit here.
file(GLOB_RECURSE corvane_ui_qml_files CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/UI/*.qml ${CMAKE_SOURCE_DIR}/UI/*.js ${CMAKE_SOURCE_DIR}/UI/*qmldir)
qt_add_resources(corvane_ui "corvane_ui_qml"
  PREFIX "/"
  BASE ${CMAKE_SOURCE_DIR}
  FILES ${corvane_ui_qml_files})

# Every screen imports the font singleton of UI/Fonts. Until that folder holds its qmldir, a
# stand-in with the same names (system families) is generated so that the screens still load.
if(NOT EXISTS ${CMAKE_SOURCE_DIR}/UI/Fonts/qmldir)
  set(corvane_fonts_standin ${CMAKE_BINARY_DIR}/ui-fonts-standin)
  file(WRITE ${corvane_fonts_standin}/UI/Fonts/qmldir "singleton Fonts Fonts.qml\n")
  file(WRITE ${corvane_fonts_standin}/UI/Fonts/Fonts.qml [=[
pragma Singleton
import QtQuick

// Stand-in of the font singleton: the system's sans-serif family in three weights.
QtObject {
    readonly property QtObject fontRegular: QtObject { readonly property string zvname: "DejaVu Sans"; readonly property string name: zvname }
    readonly property QtObject fontBold: QtObject { readonly property string zvname: "DejaVu Sans"; readonly property string name: zvname }
    readonly property QtObject fontLight: QtObject { readonly property string zvname: "DejaVu Sans"; readonly property string name: zvname }
}
]=])
  qt_add_resources(corvane_ui "corvane_ui_fonts_standin"
    PREFIX "/"
    BASE ${corvane_fonts_standin}
    FILES ${corvane_fonts_standin}/UI/Fonts/qmldir ${corvane_fonts_standin}/UI/Fonts/Fonts.qml)
endif()

# The screens are checked with qmllint (ctest "qml_lint").
include(${CMAKE_CURRENT_LIST_DIR}/QmlLint.cmake)
