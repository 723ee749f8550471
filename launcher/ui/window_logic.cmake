# What the main window decides, kept free of window code so it is tested on
# its own: the game start, the link pages, the update display by status code
# and the server tree's probe threads.
add_library(launcher_window_logic STATIC
  game_command_line.cpp
  game_start.cpp
  web_pages.cpp
  update_display.cpp
  probe_threads.cpp
  server_choice.cpp
  browser_host_handler.cpp
  web_page_host.cpp
  private_messages.cpp
  round_trip_display.cpp
  back_download_servers.cpp
  browser_view.cpp
  browser_event_sink.cpp
)
target_include_directories(launcher_window_logic PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(launcher_window_logic PUBLIC launcher_zone_list launcher_update launcher_support PRIVATE shell32 oleaut32 ole32 uuid)

# The hosts of the game's web sites: set them for the publisher's sites when
# configuring. The test page lies on a web server of the local network.
set(BREVANIX_PAGE_HOST_SERVICE "service.pelmora.example" CACHE STRING "Customer-service site host (link page 1)")
set(BREVANIX_PAGE_HOST_ACCOUNT "account.pelmora.example" CACHE STRING "Account site host (recharge and registration pages)")
set(BREVANIX_PAGE_HOST_OFFICIAL "www.pelmora.example" CACHE STRING "Official site host (official-site and download pages)")
set(BREVANIX_PAGE_HOST_FORUM "forum.pelmora.example" CACHE STRING "Forum site host (link page 5)")
set(BREVANIX_PAGE_HOST_NEWS "news.pelmora.example" CACHE STRING "News site host (the page inside the main window)")
set(BREVANIX_PAGE_HOST_TEST "test-page.lan.example" CACHE STRING "Local-network web server of the test page (port 8833)")
configure_file(web_hosts.h.in ${CMAKE_CURRENT_BINARY_DIR}/generated/web_hosts.h @ONLY)
target_include_directories(launcher_window_logic PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
