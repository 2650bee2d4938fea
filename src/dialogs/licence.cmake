# The about window shows the full GNU GPL version 3. The text is taken from the system copy
# that Debian ships (package base-files) and compiled into the dialogs' resources, so the
# program carries the published document itself rather than a retyped copy.
set(PELLMARCH_LICENCE_SOURCE /usr/share/common-licenses/GPL-3)
if(NOT EXISTS ${PELLMARCH_LICENCE_SOURCE})
  message(FATAL_ERROR "The licence text ${PELLMARCH_LICENCE_SOURCE} is missing; it comes with "
    "the Debian package base-files (apt-get install --reinstall base-files).")
endif()

# A copy beside a generated .qrc in the build folder; configure_file re-runs CMake when the
# system file changes.
set(licence_dir ${CMAKE_CURRENT_BINARY_DIR}/licence)
configure_file(${PELLMARCH_LICENCE_SOURCE} ${licence_dir}/GPL-3 COPYONLY)
file(CONFIGURE OUTPUT ${licence_dir}/licence.qrc CONTENT
  "<RCC>\n  <qresource prefix=\"/licence\">\n    <file>GPL-3</file>\n  </qresource>\n</RCC>\n")
target_sources(pellmarch_dialogs PRIVATE ${licence_dir}/licence.qrc)
set_target_properties(pellmarch_dialogs PROPERTIES AUTORCC ON)
