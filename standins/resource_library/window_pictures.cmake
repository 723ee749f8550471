# The frame picture and the server tree's row bitmaps, and the resource script
# of the launcher's frame and main window (window_resources.rc, included by
# brevanix_resources.rc): drawn before the library is built, and a change of
# either redraws and relinks.
set(window_pictures ${RESOURCE_LIBRARY_PICTURES}/frame.png)
add_custom_command(OUTPUT ${window_pictures}
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/make_window_pictures.py ${RESOURCE_LIBRARY_PICTURES}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/make_window_pictures.py ${CMAKE_CURRENT_SOURCE_DIR}/window_pictures.py
            ${CMAKE_SOURCE_DIR}/launcher/resources/make_pictures.py
    COMMENT "Drawing the launcher frame's pictures"
    VERBATIM)
add_custom_target(window_pictures DEPENDS ${window_pictures})
add_dependencies(resource_library window_pictures)
set_property(SOURCE brevanix_resources.rc APPEND PROPERTY OBJECT_DEPENDS
             ${window_pictures} ${CMAKE_CURRENT_SOURCE_DIR}/window_resources.rc)
