# Installing Kaltemor as a desktop program: the installed executable, the
# launcher, its icons, the AppStream metadata and the Debian package.
# `cmake --install <build>` and `cpack` in the build folder use these rules.

include(GNUInstallDirs)

# The desktop id names the launcher, the icon and the metadata alike.
set(KALTEMOR_APP_ID jp.kaltemor.Kaltemor)
set(KALTEMOR_SCREENSHOT_URL https://kaltemor.jp/docs/kaltemor-main-window.png)
set(KALTEMOR_RELEASE_DATE 2026-12-16)
set(KALTEMOR_ICON_SIZES 16 22 24 32 48 64 128 256)
set(KPACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)

# The copy that gets installed: the same program, built to keep Env in the
# user's configuration folder. build/Kaltemor stays the portable one.
add_executable(kaltemor_installed ${CMAKE_SOURCE_DIR}/src/app/main.cpp ${KALTEMOR_EXE_SOURCES})
target_link_libraries(kaltemor_installed PRIVATE kaltemor_ui)
target_compile_definitions(kaltemor_installed PRIVATE KALTEMOR_INSTALLED)
set_target_properties(kaltemor_installed PROPERTIES
  OUTPUT_NAME Kaltemor
  RUNTIME_OUTPUT_DIRECTORY ${KPACKAGING_OUT}/bin)

# The launcher icons, drawn by the program's own icon code at each size.
add_executable(kaltemor-icons ${CMAKE_CURRENT_LIST_DIR}/icon_writer.cpp ${CMAKE_SOURCE_DIR}/src/app/app_icons.cpp)
target_include_directories(kaltemor-icons PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(kaltemor-icons PRIVATE Qt6::Gui)
set_target_properties(kaltemor-icons PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KPACKAGING_OUT}/bin-tools)
set(KICON_FILES)
foreach(size IN LISTS KALTEMOR_ICON_SIZES)
  list(APPEND KICON_FILES ${KPACKAGING_OUT}/icons/hicolor/${size}x${size}/apps/${KALTEMOR_APP_ID}.png)
endforeach()
add_custom_command(OUTPUT ${KICON_FILES}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:kaltemor-icons> ${KPACKAGING_OUT}/icons/hicolor ${KALTEMOR_APP_ID} ${KALTEMOR_ICON_SIZES}
  DEPENDS kaltemor-icons
  COMMENT "Drawing the launcher icons")
add_custom_target(kaltemor_launcher_icons ALL DEPENDS ${KICON_FILES})

configure_file(${CMAKE_CURRENT_LIST_DIR}/kaltemor.desktop.in
  ${KPACKAGING_OUT}/${KALTEMOR_APP_ID}.desktop @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/kaltemor.metainfo.xml.in
  ${KPACKAGING_OUT}/${KALTEMOR_APP_ID}.metainfo.xml @ONLY)

# kaltemor-wmf draws metafiles for the program and must sit beside it.
install(TARGETS kaltemor_installed kaltemor-exif kaltemor-wmf RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${KPACKAGING_OUT}/${KALTEMOR_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${KPACKAGING_OUT}/${KALTEMOR_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${KPACKAGING_OUT}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

# The Debian package: `make deb`, or `cpack -G DEB` in the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kaltemor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Kaltemor authors")
set(CPACK_PACKAGE_CONTACT "Kaltemor authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rename camera JPEG files after their shooting time")
set(CPACK_PACKAGE_DESCRIPTION
  "Kaltemor lists the JPEG files of a camera folder, previews each with its EXIF
shooting time and renames the whole list to YYYYMMDD-HHMMSS.jpg in one go,
optionally moving them into a destination folder with one subfolder per day.
It never overwrites a file. Its texts are in Japanese.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The windows' texts are Japanese; this font has the metrics they were laid out for.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-gothic")
include(CPack)
