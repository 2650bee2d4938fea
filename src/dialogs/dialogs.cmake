# The dialog windows of the program.
file(GLOB dialog_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp ${CMAKE_CURRENT_LIST_DIR}/*.h)
add_library(pellmarch_dialogs STATIC ${dialog_sources})
target_include_directories(pellmarch_dialogs PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# The dialogs use the main window's dialog seam and general error box, and the main window
# shows the dialogs: the two static libraries name each other, which the linker resolves.
target_link_libraries(pellmarch_dialogs PUBLIC Qt6::Widgets pellmarch_language pellmarch_sites
  pellmarch_mainwindow)
