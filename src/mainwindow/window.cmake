# The main window (target pellmarch_mainwindow): components, commands, start-up and closing,
# the seam for modal boxes, and the icons.
add_library(pellmarch_mainwindow STATIC
  ${CMAKE_CURRENT_LIST_DIR}/uMain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uMain_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uMain_startup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uMain.h
  ${CMAKE_CURRENT_LIST_DIR}/uDialogSeam.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uDialogSeam.h
  ${PROJECT_SOURCE_DIR}/resources/pellmarch.qrc)
set_target_properties(pellmarch_mainwindow PROPERTIES AUTOMOC ON AUTORCC ON)
target_compile_definitions(pellmarch_mainwindow PRIVATE PELLMARCH_VERSION="${PROJECT_VERSION}")
target_include_directories(pellmarch_mainwindow PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(pellmarch_mainwindow PUBLIC
  Qt6::Widgets Qt6::Svg pellmarch_language pellmarch_gridview pellmarch_table pellmarch_sites
  pellmarch_dialogs)
