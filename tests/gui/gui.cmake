# Tests of the main window, driven through the real TForm1 on the offscreen platform. Every
# modal box is answered through the dialog seam, so nothing waits for a person.
find_package(Qt6 REQUIRED COMPONENTS Test Network)
file(GLOB mainwindow_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/mainwindow_*_test.cpp)
add_executable(mainwindow_tests ${mainwindow_test_sources} ${CMAKE_CURRENT_LIST_DIR}/GuiTestMain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GuiTestSupport.cpp)
set_target_properties(mainwindow_tests PROPERTIES AUTOMOC ON)
target_include_directories(mainwindow_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(mainwindow_tests PRIVATE pellmarch_mainwindow pellmarch_instance
  pellmarch_testsupport GTest::gtest Qt6::Test Qt6::Widgets Qt6::Network)

# A twin of the program for the tests that start it as a child: built from the program's own
# entry, with its boxes answered at once and printed (ScriptedBoxesChild.cpp), so no box
# waits for a person. It sits beside the program, where the catalogues are; it is not
# installed.
add_executable(pellmarch_scripted ${PROJECT_SOURCE_DIR}/src/app/pellmarch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptedBoxesChild.cpp)
target_link_libraries(pellmarch_scripted PRIVATE pellmarch_mainwindow pellmarch_instance)
set_target_properties(pellmarch_scripted PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY $<TARGET_FILE_DIR:pellmarch>)
# The single-instance guard in processes of its own (InstanceProbe.cpp): many starts at once,
# and a lock held the way older copies held it.
add_executable(pellmarch_instance_probe ${CMAKE_CURRENT_LIST_DIR}/InstanceProbe.cpp)
target_link_libraries(pellmarch_instance_probe PRIVATE pellmarch_instance)
add_dependencies(mainwindow_tests pellmarch pellmarch_scripted pellmarch_instance_probe)
target_compile_definitions(mainwindow_tests PRIVATE
  PELLMARCH_PROGRAM="$<TARGET_FILE:pellmarch>"
  PELLMARCH_SCRIPTED_PROGRAM="$<TARGET_FILE:pellmarch_scripted>"
  PELLMARCH_INSTANCE_PROBE="$<TARGET_FILE:pellmarch_instance_probe>")
if(PELLMARCH_BUILD_CATALOGUE_DIR)
  target_compile_definitions(mainwindow_tests PRIVATE
    PELLMARCH_TEST_CATALOGUE_DIR="${PELLMARCH_BUILD_CATALOGUE_DIR}")
endif()
if(TARGET pellmarch_catalogues)
  add_dependencies(mainwindow_tests pellmarch_catalogues)
endif()
gtest_discover_tests(mainwindow_tests
  PROPERTIES LABELS gui TIMEOUT 120 ENVIRONMENT QT_QPA_PLATFORM=offscreen
  DISCOVERY_TIMEOUT 60)
