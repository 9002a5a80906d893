# The real executable in a real X server without a screen, driven by xdotool.
find_program(XVFB_RUN xvfb-run)
find_program(XDOTOOL xdotool)
if(XVFB_RUN AND XDOTOOL)
  set(KSMOKE_DIR ${CMAKE_CURRENT_LIST_DIR})
  add_test(NAME smoke_start_exit
    COMMAND ${XVFB_RUN} -a -s "-screen 0 1024x768x24"
            bash ${KSMOKE_DIR}/start_exit_smoke.sh $<TARGET_FILE:Kaltemor>)
  add_test(NAME smoke_preview_date
    COMMAND ${XVFB_RUN} -a -s "-screen 0 1024x768x24"
            bash ${KSMOKE_DIR}/preview_date_smoke.sh $<TARGET_FILE:Kaltemor>
            ${CMAKE_SOURCE_DIR}/../shared/corpus/exif-samples/Canon_40D.jpg "2008:05:30 15:56:01")
  add_test(NAME smoke_window_places
    COMMAND ${XVFB_RUN} -a -s "-screen 0 1024x768x24"
            bash ${KSMOKE_DIR}/window_places_smoke.sh $<TARGET_FILE:Kaltemor>
            ${CMAKE_SOURCE_DIR}/../shared/corpus/exif-samples/Canon_40D.jpg)
  add_test(NAME smoke_window_decorations
    COMMAND ${XVFB_RUN} -a -s "-screen 0 1024x768x24"
            bash ${KSMOKE_DIR}/window_decorations_smoke.sh $<TARGET_FILE:Kaltemor>
            ${CMAKE_SOURCE_DIR}/../shared/corpus/exif-samples/Canon_40D.jpg)
  set_tests_properties(smoke_start_exit smoke_preview_date smoke_window_places
    smoke_window_decorations PROPERTIES
    ENVIRONMENT QT_QPA_PLATFORM=xcb
    SKIP_RETURN_CODE 77
    TIMEOUT 120
    RESOURCE_LOCK x11_smoke)
else()
  message(STATUS "xvfb-run or xdotool missing: no smoke tests")
endif()
