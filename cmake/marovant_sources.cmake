# marovant_sources(<var> <file>...)
# Sets <var> to the listed files (relative to the current source folder) as
# absolute paths. A listed file that does not exist stops the configure step,
# so a misspelt or removed unit never silently drops out of a target.
function(marovant_sources out)
  set(files)
  foreach(f IN LISTS ARGN)
    cmake_path(ABSOLUTE_PATH f BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE path)
    if(NOT EXISTS ${path})
      message(FATAL_ERROR "${CMAKE_CURRENT_LIST_FILE} lists ${f}, which does not exist (looked for ${path})")
    endif()
    list(APPEND files ${path})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()
