# The skinned scroll bars and the scroll frame that puts them around a control.
add_library(launcher_skinned_scroll STATIC
    scroll_bar_geometry.cpp skin_cells.cpp control_window_class.cpp sk_scroll_bar.cpp
    parent_notifications.cpp scroll_clip_window.cpp sk_scroll_wnd.cpp)
target_include_directories(launcher_skinned_scroll PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(launcher_skinned_scroll PUBLIC classlib user32 gdi32)
