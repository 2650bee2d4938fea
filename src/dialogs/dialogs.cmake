# The dialog windows of the program (target pellmarch_dialogs): about, short help, change
# log, the add dialog with its searches, and the status and waving windows.
file(GLOB dialog_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp ${CMAKE_CURRENT_LIST_DIR}/*.h)
add_library(pellmarch_dialogs STATIC ${dialog_sources})
target_include_directories(pellmarch_dialogs PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# The dialogs use the shared layer (the language, the dialog seam, the general error box,
# the shared globals and icons) and call the core for the change log, the activity log and
# the version texts; they know nothing of the main window, which creates and shows them.
target_link_libraries(pellmarch_dialogs PUBLIC pellmarch_ui pellmarch_sites)
include(${CMAKE_CURRENT_LIST_DIR}/licence.cmake)
