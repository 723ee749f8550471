# The launcher's frame and main window on the class library and the skinned
# controls: the layered frame, the colour-keyed control container, the server
# tree and the main window with its update display.
add_library(launcher_window STATIC
  layered_window.cpp
  system_error_exit.cpp
  frame_picture.cpp
  launcher_message_box.cpp
  control_container.cpp
  transparent_dlg.cpp
  server_tree.cpp
  main_window_layout.cpp
  ui_calls.cpp
  auto_update_dlg.cpp
  web_browser.cpp
  closing_wait.cpp
  launcher_frame.cpp
)
target_include_directories(launcher_window PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(launcher_window PUBLIC launcher_ui_controls launcher_skinned_scroll launcher_window_logic launcher_settings_dialogs launcher_update
                      launcher_support classlib gdiplus ole32 oleaut32 uuid)
