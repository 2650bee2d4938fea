# The English and German catalogues of the interface language (target pellmarch_catalogues);
# the language module itself (ulanguage.cpp) is part of pellmarch_ui.
#
# The catalogues are id-based Qt Linguist files compiled with lrelease. The compiled .qm files
# go beside the program in the build tree (build/src/app/translations, next to
# build/src/app/pellmarch), so a program started from the build tree finds them, and
# `cmake --install` puts them under <datadir>/pellmarch/translations.

# Cache entries, so that the tests (another folder scope) see the same folders.
set(PELLMARCH_CATALOGUE_SOURCE_DIR ${PROJECT_SOURCE_DIR}/resources/translations
  CACHE INTERNAL "Folder of the catalogue sources")
set(PELLMARCH_BUILD_CATALOGUE_DIR ${CMAKE_BINARY_DIR}/src/app/translations
  CACHE INTERNAL "Folder of the compiled catalogues in the build tree")
set(PELLMARCH_INSTALL_CATALOGUE_DIR ${CMAKE_INSTALL_FULL_DATADIR}/pellmarch/translations
  CACHE INTERNAL "Folder of the installed catalogues")

if(TARGET Qt6::lrelease)
  set(pellmarch_lrelease $<TARGET_FILE:Qt6::lrelease>)
else()
  find_program(PELLMARCH_LRELEASE_PROGRAM lrelease HINTS /usr/lib/qt6/bin REQUIRED)
  set(pellmarch_lrelease ${PELLMARCH_LRELEASE_PROGRAM})
endif()
# The tests compile catalogues of their own with the same tool.
set(PELLMARCH_LRELEASE_COMMAND ${pellmarch_lrelease} CACHE INTERNAL "lrelease of the build")

set(pellmarch_qm_files "")
foreach(lang en de)
  set(ts ${PELLMARCH_CATALOGUE_SOURCE_DIR}/pellmarch_${lang}.ts)
  set(qm ${PELLMARCH_BUILD_CATALOGUE_DIR}/pellmarch_${lang}.qm)
  add_custom_command(
    OUTPUT ${qm}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PELLMARCH_BUILD_CATALOGUE_DIR}
    COMMAND ${pellmarch_lrelease} -idbased -silent ${ts} -qm ${qm}
    DEPENDS ${ts}
    COMMENT "Compiling the ${lang} catalogue"
    VERBATIM)
  list(APPEND pellmarch_qm_files ${qm})
endforeach()
add_custom_target(pellmarch_catalogues ALL DEPENDS ${pellmarch_qm_files})
install(FILES ${pellmarch_qm_files} DESTINATION ${CMAKE_INSTALL_DATADIR}/pellmarch/translations)
