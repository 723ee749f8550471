# The launcher's skinned controls on the class library: drawing objects,
# bitmap button, bitmap slider, layout tables and the skinned message box.
add_library(launcher_ui_controls STATIC
    ${CMAKE_CURRENT_LIST_DIR}/dib.cpp
    ${CMAKE_CURRENT_LIST_DIR}/key_colour_region.cpp
    ${CMAKE_CURRENT_LIST_DIR}/progress_mem_dc.cpp
    ${CMAKE_CURRENT_LIST_DIR}/transparent_static.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bmp_button.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bitmap_slider.cpp
    ${CMAKE_CURRENT_LIST_DIR}/control_layout.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bitmap_dialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bmp_message_box.cpp)
target_include_directories(launcher_ui_controls PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# TransparentBlt lives in msimg32.
target_link_libraries(launcher_ui_controls PUBLIC classlib msimg32)
