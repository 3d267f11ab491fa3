# The QML screens and components, compiled into corvane_ui under qrc:/UI/.
qt_add_resources(corvane_ui "corvane_ui_qml"
  PREFIX "/"
  BASE ${CMAKE_SOURCE_DIR}
  FILES ${CMAKE_SOURCE_DIR}/UI/LOADER_Splash.qml ${CMAKE_SOURCE_DIR}/UI/LOADER_AppUpdate.qml
        ${CMAKE_SOURCE_DIR}/UI/Application.qml)
