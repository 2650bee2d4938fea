# Every uMain_*.cpp is one concern of the window (commands, start-up, runs, overlay, ...).
file(GLOB mainwindow_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/uMain*.cpp)
add_library(pellmarch_mainwindow STATIC
  ${mainwindow_sources}
  ${CMAKE_CURRENT_LIST_DIR}/uMain.h
  ${PROJECT_SOURCE_DIR}/resources/animations.qrc)
set_target_properties(pellmarch_mainwindow PROPERTIES AUTOMOC ON AUTORCC ON)
target_compile_definitions(pellmarch_mainwindow PRIVATE PELLMARCH_VERSION="${PROJECT_VERSION}")
target_include_directories(pellmarch_mainwindow PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(pellmarch_mainwindow PUBLIC pellmarch_dialogs pellmarch_ui pellmarch_table
  pellmarch_gridview)
