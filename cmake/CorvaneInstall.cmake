# The installed layout (cmake --install build --prefix P) and the Debian package (cpack -G DEB).
#   P/bin/Corvane                          the program
#   P/libexec/corvane/                     its helper executables
#   P/share/Corvane/                       its resource folder (beside bin/, where the program looks),
#                                          with the licences page LICENSES.html
#   P/lib/<arch>/corvane/Sonvale.driver/   the loopback audio plug-in bundle
#   P/share/applications, icons, metainfo  the menu entry, its icons and the software-centre entry
# Developer tools, test peers and benchmarks are not installed.
include(GNUInstallDirs)

set(CORVANE_APP_ID com.dravlen.Corvane)
set(CORVANE_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging/linux)

install(TARGETS Corvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Debian's usual hardening of the linked files the package installs: read-only relocations, bound
# at start.
foreach(installed Corvane corvane-audio-watchdog Sonvale)
  if(TARGET ${installed})
    target_link_options(${installed} PRIVATE -Wl,-z,relro -Wl,-z,now)
  endif()
endforeach()
foreach(helper corvane-audio-watchdog)
  if(TARGET ${helper})
    install(TARGETS ${helper} RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/corvane)
  endif()
endforeach()

# The resource folder holds what is delivered beside the program rather than built into it (the AI
# model file); the program's own data files are compiled in.
install(DIRECTORY DESTINATION ${CMAKE_INSTALL_DATADIR}/Corvane)
install(FILES ${CORVANE_PACKAGING_DIR}/resource-folder.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/Corvane RENAME README)
# The third-party licences as a page, which the About screen opens: written into the build's own
# resource folder (build/share/Corvane beside build/bin), so the program run from the build finds
# it where the installed one does.
set(corvane_licences_page ${CMAKE_BINARY_DIR}/${CMAKE_INSTALL_DATADIR}/Corvane/LICENSES.html)
add_custom_command(OUTPUT ${corvane_licences_page}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_SOURCE_DIR}/LICENSES -DOUTPUT=${corvane_licences_page}
          -P ${CMAKE_SOURCE_DIR}/cmake/WriteLicencesPage.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/LICENSES ${CMAKE_SOURCE_DIR}/cmake/WriteLicencesPage.cmake
  COMMENT "Writing the licences page")
add_custom_target(corvane_licences_page ALL DEPENDS ${corvane_licences_page})
add_dependencies(Corvane corvane_licences_page)
install(FILES ${corvane_licences_page} DESTINATION ${CMAKE_INSTALL_DATADIR}/Corvane)

if(TARGET Sonvale)
  set(sonvale_destination ${CMAKE_INSTALL_LIBDIR}/corvane/Sonvale.driver)
  # Only the library: its bundle description and icon are read by the macOS audio server alone.
  install(TARGETS Sonvale LIBRARY DESTINATION ${sonvale_destination})
endif()

install(FILES ${CORVANE_PACKAGING_DIR}/${CORVANE_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${CORVANE_PACKAGING_DIR}/${CORVANE_APP_ID}.metainfo.xml
               ${CMAKE_BINARY_DIR}/packaging/${CORVANE_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${CORVANE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${CORVANE_PACKAGING_DIR}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

# Debian's documentation files: the copyright (the program's notice and the third-party licences)
# and a native package's compressed change log.
file(READ ${CMAKE_SOURCE_DIR}/LICENSES corvane_third_party_licences)
file(READ ${CORVANE_PACKAGING_DIR}/copyright corvane_copyright_head)
file(WRITE ${CMAKE_BINARY_DIR}/packaging/copyright "${corvane_copyright_head}\n${corvane_third_party_licences}")
set(corvane_changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
configure_file(${CORVANE_PACKAGING_DIR}/changelog ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
find_program(GZIP_PROGRAM gzip REQUIRED)
execute_process(COMMAND ${GZIP_PROGRAM} -9nf ${CMAKE_BINARY_DIR}/packaging/changelog)
configure_file(${CORVANE_PACKAGING_DIR}/Corvane.1 ${CMAKE_BINARY_DIR}/packaging/Corvane.1 @ONLY)
execute_process(COMMAND ${GZIP_PROGRAM} -9nf ${CMAKE_BINARY_DIR}/packaging/Corvane.1)
install(FILES ${CMAKE_BINARY_DIR}/packaging/Corvane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
set(corvane_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/corvane)
install(FILES ${CMAKE_BINARY_DIR}/packaging/copyright ${corvane_changelog} DESTINATION ${corvane_doc_dir})

set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VENDOR "Dravlen")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Corvane developers <corvane@dravlen.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sync Qir lights with the screen, games and music")
set(CPACK_PACKAGE_DESCRIPTION "Corvane drives Qir smart lights in real time from what happens on
the computer: it pairs with the Qir Bridge on the local network and
streams a colour for every light many times a second, following the
screen (Video), a game (Games), the music (Audio) or a scene.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the program loads at run time besides the libraries it links: the QML modules its screens
# import, those Qt's own modules import in turn (the non-native file dialog reads folders through
# Qt.labs.folderlistmodel; ctest package_qml_depends checks the list) and Qt's X11 platform plug-in.
# Qt's Wayland platform plug-in is recommended: without it the program runs through Xwayland.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qml6-module-qtqml, qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-layouts, qml6-module-qtquick-window, qml6-module-qtqml-workerscript, qml6-module-qtqml-models, qml6-module-qtquick-templates, qml6-module-qtquick-dialogs, qml6-module-qtquick-shapes, qml6-module-qt-labs-folderlistmodel, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, qt6-wayland")
include(CPack)

# Every QML module the program can import at run time must come with the Depends above.
find_package(Python3 COMPONENTS Interpreter)
set(corvane_system_qml_dir ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_QML})
if(Python3_Interpreter_FOUND AND EXISTS ${corvane_system_qml_dir})
  add_test(NAME package_qml_depends
           COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/packaging/check_qml_depends.py
                   --qml-dir ${corvane_system_qml_dir} --depends "${CPACK_DEBIAN_PACKAGE_DEPENDS}" ${CMAKE_SOURCE_DIR}/UI)
  set_tests_properties(package_qml_depends PROPERTIES LABELS app TIMEOUT 120)
endif()
