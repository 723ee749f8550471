# Helpers shared by every area of the tree.

# Adds every direct subfolder of the calling folder that has a CMakeLists.txt,
# so areas can add their tests, stand-ins and benchmarks without editing a
# shared list.
function(brevanix_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
