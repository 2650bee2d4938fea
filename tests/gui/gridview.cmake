# The table view: model, painting rules, row filter, offscreen.
find_package(Qt6 REQUIRED COMPONENTS Test)
add_executable(gridview_tests ${CMAKE_CURRENT_SOURCE_DIR}/gui/gridview_test.cpp)
target_link_libraries(gridview_tests PRIVATE pellmarch_gridview Qt6::Widgets Qt6::Test GTest::gtest)
gtest_discover_tests(gridview_tests
  PROPERTIES LABELS gui TIMEOUT 120 ENVIRONMENT QT_QPA_PLATFORM=offscreen
  DISCOVERY_TIMEOUT 60)
