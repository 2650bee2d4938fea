# The main window (target pellmarch_mainwindow): components, commands, start-up and closing,
# the seam for modal boxes, and the icons.
# Every uMain_*.cpp is one concern of the window (commands, start-up, runs, overlay, ...).
file(GLOB mainwindow_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/uMain*.cpp)
file(GLOB mainwindow_resources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/*.qrc)
add_library(pellmarch_mainwindow STATIC
  ${mainwindow_sources}
  ${CMAKE_CURRENT_LIST_DIR}/uMain.h
  ${CMAKE_CURRENT_LIST_DIR}/uDialogSeam.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uDialogSeam.h
  ${mainwindow_resources})
set_target_properties(pellmarch_mainwindow PROPERTIES AUTOMOC ON AUTORCC ON)
target_compile_definitions(pellmarch_mainwindow PRIVATE PELLMARCH_VERSION="${PROJECT_VERSION}")
target_include_directories(pellmarch_mainwindow PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(pellmarch_mainwindow PUBLIC
  Qt6::Widgets Qt6::Svg pellmarch_language pellmarch_gridview pellmarch_table pellmarch_sites
  pellmarch_dialogs)
