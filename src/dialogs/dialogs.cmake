# The dialog windows of the program.
add_library(pellmarch_dialogs STATIC
  ${CMAKE_CURRENT_LIST_DIR}/uInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uHelp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uAniWave.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uStatus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uAddonChanges.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uAddNew.cpp)
target_include_directories(pellmarch_dialogs PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(pellmarch_dialogs PUBLIC Qt6::Widgets)
