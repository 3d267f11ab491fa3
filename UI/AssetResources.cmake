# The pictures, fonts, shaders and translation catalogues compiled into corvane_ui, beside the QML
# screens of QmlResources.cmake. Pictures and fonts are committed files; the shaders are compiled
# with qsb from the GLSL sources in Shaders/, and the catalogues are written from the message
# tables in UI/translations/ (tools/i18n/make_catalogues.py) and compiled with lrelease.
# The data files that the tracker reads (":/appwhitelist.json", ":/filterlist.txt",
# ":/AIModels/mapping.json") are compiled in by corvane_tracker.

find_program(CORVANE_LRELEASE lrelease HINTS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS} /usr/lib/qt6/bin
             NO_CACHE REQUIRED)
find_program(CORVANE_QSB qsb HINTS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS} /usr/lib/qt6/bin NO_CACHE REQUIRED)

set(corvane_assets_dir ${CMAKE_CURRENT_BINARY_DIR}/assets)

# Pictures and fonts, under qrc:/UI/Images/ and qrc:/UI/Fonts/.
file(GLOB_RECURSE corvane_pictures CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/UI/Images/*.png ${CMAKE_SOURCE_DIR}/UI/Images/*.jpg)
file(GLOB corvane_fonts CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/UI/Fonts/*.ttf ${CMAKE_SOURCE_DIR}/UI/Fonts/*.qml ${CMAKE_SOURCE_DIR}/UI/Fonts/qmldir)
qt_add_resources(corvane_ui "corvane_ui_pictures"
  PREFIX "/"
  BASE ${CMAKE_SOURCE_DIR}
  OPTIONS -no-compress
  FILES ${corvane_pictures} ${corvane_fonts})

# Shaders, under qrc:/Shaders/<name>.qsb.
set(corvane_shader_sources
  GaussianBlur.vert GaussianBlur.frag GaussianBlurDS.vert GaussianBlurDS.frag
  GaussianBlurDSFallback.vert GaussianBlurDSFallbackR15S17.frag GaussianBlurDSFallbackR20S17.frag
  OpacityMask.frag BlendMultiply.frag MenuGlow.frag)
set(corvane_shaders)
foreach(shader ${corvane_shader_sources})
  set(output ${corvane_assets_dir}/Shaders/${shader}.qsb)
  set(batchable)
  if(shader MATCHES "\\.vert$")
    set(batchable -b)  # Qt Quick batches the geometry of the items its vertex shaders draw
  endif()
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${corvane_assets_dir}/Shaders
    COMMAND ${CORVANE_QSB} ${batchable} --glsl "100 es,120,150" --hlsl 50 --msl 12
            -o ${output} ${CMAKE_SOURCE_DIR}/Shaders/${shader}
    DEPENDS ${CMAKE_SOURCE_DIR}/Shaders/${shader}
    COMMENT "Compiling shader ${shader}")
  list(APPEND corvane_shaders ${output})
endforeach()

# Translation catalogues, under qrc:/translations/Locales/tarvo_<code>.qm.
set(corvane_languages cs da de en es fi fr it ja ko nb nl pl pt ru sv tr zh_CN zh_TW)
set(corvane_ts_dir ${CMAKE_CURRENT_BINARY_DIR}/translations)
file(GLOB corvane_translation_tables CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/UI/translations/*.tsv)
set(corvane_ts_files)
set(corvane_catalogues)
foreach(language ${corvane_languages})
  list(APPEND corvane_ts_files ${corvane_ts_dir}/tarvo_${language}.ts)
endforeach()
add_custom_command(OUTPUT ${corvane_ts_files}
  COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tools/i18n/make_catalogues.py
          ${CMAKE_SOURCE_DIR}/UI/translations/messages.tsv ${CMAKE_SOURCE_DIR}/UI/translations ${corvane_ts_dir}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/i18n/make_catalogues.py ${corvane_translation_tables}
  COMMENT "Writing the translation catalogues")
# Every text of the message table is translated in every language table, save the reviewed list
# of texts that stay as they are (UI/translations/kept-as-english.txt).
add_test(NAME translations_complete
  COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tools/i18n/check_translations.py
          ${CMAKE_SOURCE_DIR}/UI/translations/messages.tsv ${CMAKE_SOURCE_DIR}/UI/translations
          ${CMAKE_SOURCE_DIR}/UI/translations/kept-as-english.txt)
set_tests_properties(translations_complete PROPERTIES LABELS app TIMEOUT 60)
# No text reaches the screen past the catalogues (QML literals bound to shown texts, C++ literals
# given to the tray, window titles and messages) save the reviewed list of texts shown as written
# (UI/translations/shown-as-written.txt).
add_test(NAME translations_shown_as_written
  COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tools/i18n/check_screen_texts.py UI Source
          UI/translations/shown-as-written.txt
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
set_tests_properties(translations_shown_as_written PROPERTIES LABELS app TIMEOUT 60)
foreach(language ${corvane_languages})
  set(output ${corvane_assets_dir}/translations/Locales/tarvo_${language}.qm)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CORVANE_LRELEASE} -silent ${corvane_ts_dir}/tarvo_${language}.ts -qm ${output}
    DEPENDS ${corvane_ts_dir}/tarvo_${language}.ts
    COMMENT "Compiling the ${language} translation catalogue")
  list(APPEND corvane_catalogues ${output})
endforeach()

qt_add_resources(corvane_ui "corvane_ui_compiled_assets"
  PREFIX "/"
  BASE ${corvane_assets_dir}
  OPTIONS -no-compress
  FILES ${corvane_shaders} ${corvane_catalogues})
