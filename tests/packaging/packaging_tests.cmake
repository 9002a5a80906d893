# The launcher and the metadata as the desktop tools see them, the Debian
# package's content, and the installed program in a real X server.
set(KPACKAGING_TEST_DIR ${CMAKE_CURRENT_LIST_DIR})

add_test(NAME desktop_entry_validates
  COMMAND bash ${KPACKAGING_TEST_DIR}/validate.sh desktop
          ${CMAKE_BINARY_DIR}/packaging/${KALTEMOR_APP_ID}.desktop)
add_test(NAME metainfo_validates
  COMMAND bash ${KPACKAGING_TEST_DIR}/validate.sh metainfo
          ${CMAKE_BINARY_DIR}/packaging/${KALTEMOR_APP_ID}.metainfo.xml)

list(JOIN KALTEMOR_ICON_SIZES " " KICON_SIZE_WORDS)
add_test(NAME deb_package_content
  COMMAND bash ${KPACKAGING_TEST_DIR}/deb_package_test.sh ${CMAKE_BINARY_DIR}
          ${KALTEMOR_APP_ID} ${PROJECT_VERSION} "${KICON_SIZE_WORDS}")
set_tests_properties(deb_package_content PROPERTIES TIMEOUT 300)

find_program(XVFB_RUN xvfb-run)
find_program(XDOTOOL xdotool)
if(XVFB_RUN AND XDOTOOL)
  add_test(NAME smoke_installed_read_only
    COMMAND bash ${KPACKAGING_TEST_DIR}/installed_smoke.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(smoke_installed_read_only PROPERTIES
    TIMEOUT 180
    RESOURCE_LOCK x11_smoke)
endif()
