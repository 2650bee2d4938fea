# Tests of the interface language: the catalogues against the key list, the switch, the
# composed texts and reads of keys during a switch. The executable has its own main(), which
# creates the QCoreApplication that translators need.
file(GLOB language_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
add_executable(language_tests ${language_tests} ${CMAKE_CURRENT_LIST_DIR}/test_main.cpp)
target_link_libraries(language_tests PRIVATE pellmarch_ui pellmarch_sites
  pellmarch_testsupport Qt6::Core GTest::gtest Threads::Threads)
target_compile_definitions(language_tests PRIVATE
  PELLMARCH_BUILD_CATALOGUE_DIR="${PELLMARCH_BUILD_CATALOGUE_DIR}"
  PELLMARCH_CATALOGUE_SOURCE_DIR="${PELLMARCH_CATALOGUE_SOURCE_DIR}"
  PELLMARCH_INSTALL_CATALOGUE_DIR="${PELLMARCH_INSTALL_CATALOGUE_DIR}"
  PELLMARCH_LRELEASE="${PELLMARCH_LRELEASE_COMMAND}")
add_dependencies(language_tests pellmarch_catalogues)
gtest_discover_tests(language_tests PROPERTIES LABELS gui TIMEOUT 120
  ENVIRONMENT QT_QPA_PLATFORM=offscreen DISCOVERY_TIMEOUT 60)
