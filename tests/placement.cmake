ts_add_test(NAME tst_placementtext SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_placementtext.cpp LIBS ts_placement)
ts_add_test(NAME tst_placement SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_placement.cpp LIBS ts_placement)
ts_add_test(NAME tst_placementhook SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_placementhook.cpp LIBS ts_placement)
# The window fits a small screen at every scale factor: one run per factor, on an offscreen screen
# of 1024 x 700 pixels.
add_executable(tst_screenfit ${CMAKE_CURRENT_SOURCE_DIR}/tst_screenfit.cpp)
target_link_libraries(tst_screenfit PRIVATE ts_build_options Qt6::Test ts_placement)
foreach(scale 1 1.5 2)
  add_test(NAME tst_screenfit_${scale} COMMAND tst_screenfit)
  set_tests_properties(tst_screenfit_${scale} PROPERTIES TIMEOUT 120 ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_CURRENT_SOURCE_DIR}/data/screens/small.json;QT_SCALE_FACTOR=${scale}")
endforeach()
