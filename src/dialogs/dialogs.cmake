# The dialog windows of the program.
file(GLOB dialog_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp ${CMAKE_CURRENT_LIST_DIR}/*.h)
add_library(pellmarch_dialogs STATIC ${dialog_sources})
target_include_directories(pellmarch_dialogs PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# The dialogs read the main window's globals (uMain.h), use its dialog seam and general error
# box, and call the core for the change log, the activity log and the version texts; the
# window library links the dialogs in turn, and CMake repeats such a pair of static
# libraries on the link line.
target_link_libraries(pellmarch_dialogs PUBLIC Qt6::Widgets pellmarch_language pellmarch_sites
  pellmarch_mainwindow)
include(${CMAKE_CURRENT_LIST_DIR}/licence.cmake)
