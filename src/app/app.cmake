# The program: entry, the seven windows, the event loop.
add_executable(pellmarch ${CMAKE_CURRENT_LIST_DIR}/pellmarch.cpp)
target_link_libraries(pellmarch PRIVATE pellmarch_mainwindow)

install(TARGETS pellmarch RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/resources/pellmarch.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/pellmarch.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
