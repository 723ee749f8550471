# The skinned message box's and progress bars' pictures and their resource
# script (skinned_controls.rc, included by brevanix_resources.rc). Both join
# the library's list of picture dependencies, so a change redraws and relinks.
add_custom_command(OUTPUT ${RESOURCE_LIBRARY_PICTURES}/message_box.bmp
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/make_skinned_controls.py ${RESOURCE_LIBRARY_PICTURES}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/make_skinned_controls.py ${CMAKE_SOURCE_DIR}/launcher/resources/make_pictures.py
    COMMENT "Drawing the skinned controls' pictures"
    VERBATIM)
list(APPEND resource_library_pictures ${RESOURCE_LIBRARY_PICTURES}/message_box.bmp
     ${CMAKE_CURRENT_SOURCE_DIR}/skinned_controls.rc)

# The faces of the main window's buttons (main_window_faces.rc).
add_custom_command(OUTPUT ${RESOURCE_LIBRARY_PICTURES}/face_1062.bmp
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/make_main_window_faces.py ${RESOURCE_LIBRARY_PICTURES}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/make_main_window_faces.py ${CMAKE_CURRENT_SOURCE_DIR}/make_skinned_controls.py
            ${CMAKE_SOURCE_DIR}/launcher/resources/make_pictures.py
    COMMENT "Drawing the main window's button faces"
    VERBATIM)
list(APPEND resource_library_pictures ${RESOURCE_LIBRARY_PICTURES}/face_1062.bmp
     ${CMAKE_CURRENT_SOURCE_DIR}/main_window_faces.rc)
