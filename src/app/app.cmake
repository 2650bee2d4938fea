# One copy per application folder (target pellmarch_instance): the lock and the channel
# through which a second start raises the running window. The only user of QtNetwork.
add_library(pellmarch_instance STATIC
  ${CMAKE_CURRENT_LIST_DIR}/uSingleInstance.cpp ${CMAKE_CURRENT_LIST_DIR}/uSingleInstance.h
  ${CMAKE_CURRENT_LIST_DIR}/uInstanceLock.cpp ${CMAKE_CURRENT_LIST_DIR}/uInstanceLock.h)
target_include_directories(pellmarch_instance PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(pellmarch_instance PUBLIC pellmarch_ui PRIVATE Qt6::Network)

# The program: entry, the seven windows, the event loop.
add_executable(pellmarch ${CMAKE_CURRENT_LIST_DIR}/pellmarch.cpp)
target_link_libraries(pellmarch PRIVATE pellmarch_mainwindow pellmarch_instance)

install(TARGETS pellmarch RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/resources/pellmarch.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/pellmarch.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
