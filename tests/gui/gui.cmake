# Tests of the main window, driven through the real TForm1 on the offscreen platform. Every
# modal box is answered through the dialog seam, so nothing waits for a person.
find_package(Qt6 REQUIRED COMPONENTS Test)
file(GLOB gui_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
add_executable(gui_tests ${gui_test_sources} ${CMAKE_CURRENT_LIST_DIR}/GuiTestMain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GuiTestSupport.cpp)
set_target_properties(gui_tests PROPERTIES AUTOMOC ON)
target_include_directories(gui_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(gui_tests PRIVATE pellmarch_mainwindow pellmarch_dialogs pellmarch_testsupport
  GTest::gtest Qt6::Test Qt6::Widgets)
if(PELLMARCH_BUILD_CATALOGUE_DIR)
  target_compile_definitions(gui_tests PRIVATE
    PELLMARCH_TEST_CATALOGUE_DIR="${PELLMARCH_BUILD_CATALOGUE_DIR}")
endif()
if(TARGET pellmarch_catalogues)
  add_dependencies(gui_tests pellmarch_catalogues)
endif()
gtest_discover_tests(gui_tests
  PROPERTIES LABELS gui TIMEOUT 120 ENVIRONMENT QT_QPA_PLATFORM=offscreen
  DISCOVERY_TIMEOUT 60)
