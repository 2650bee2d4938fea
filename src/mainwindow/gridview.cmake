# The Qt view of the addon table: model over the one TStringGrid, painting delegate, view.
add_library(pellmarch_gridview STATIC ${CMAKE_CURRENT_SOURCE_DIR}/uGridView.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/uGridView.h)
set_target_properties(pellmarch_gridview PROPERTIES AUTOMOC ON)
target_include_directories(pellmarch_gridview PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(pellmarch_gridview PUBLIC Qt6::Widgets pellmarch_table)
