# What the main window decides, kept free of window code so it is tested on
# its own: the game start, the link pages, the update display by status code
# and the server tree's probe threads.
add_library(launcher_window_logic STATIC
  game_command_line.cpp
  game_start.cpp
)
target_include_directories(launcher_window_logic PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(launcher_window_logic PUBLIC launcher_zone_list launcher_update launcher_support PRIVATE shell32)

