# Puts a shipped file (configuration, template) into a directory without ever replacing the
# sysop's own copy. A missing file is copied. A file that is still exactly what was shipped
# last time (the reference copy kept in `reference_dir`) was never edited and is updated. Any
# other file that differs from the shipped one is the sysop's: it is kept, and the shipped one
# goes beside it as NAME.new, with a note. The reference copy is then the new shipped file.
# Used by the build (cmake -P with SHIPPED_SOURCE, SHIPPED_DIR, SHIPPED_REFERENCE_DIR and
# SHIPPED_STAMP) and by the install.
function(lomarix_copy from to)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E copy "${from}" "${to}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "Cannot write ${to}")
  endif()
endfunction()

function(lomarix_same a b result)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${a}" "${b}"
    RESULT_VARIABLE differs OUTPUT_QUIET ERROR_QUIET)
  if(differs)
    set(${result} FALSE PARENT_SCOPE)
  else()
    set(${result} TRUE PARENT_SCOPE)
  endif()
endfunction()

function(lomarix_place_shipped source dir reference_dir)
  get_filename_component(name "${source}" NAME)
  set(target "${dir}/${name}")
  set(reference "${reference_dir}/${name}")
  file(MAKE_DIRECTORY "${dir}" "${reference_dir}")
  set(unedited FALSE)
  if(EXISTS "${target}" AND EXISTS "${reference}")
    lomarix_same("${target}" "${reference}" unedited)
  endif()
  if(NOT EXISTS "${target}" OR unedited)
    lomarix_copy("${source}" "${target}")
    file(REMOVE "${target}.new")
    message(STATUS "Installing: ${target}")
  else()
    lomarix_same("${source}" "${target}" same)
    if(same)
      # Yours is the shipped one; an older .new beside it is stale.
      file(REMOVE "${target}.new")
      message(STATUS "Up-to-date: ${target}")
    else()
      lomarix_copy("${source}" "${target}.new")
      message(STATUS "Kept your ${target}; the shipped ${name} is ${target}.new")
    endif()
  endif()
  lomarix_copy("${source}" "${reference}")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED SHIPPED_SOURCE)
  lomarix_place_shipped("${SHIPPED_SOURCE}" "${SHIPPED_DIR}" "${SHIPPED_REFERENCE_DIR}")
  if(DEFINED SHIPPED_STAMP)
    get_filename_component(stamp_dir "${SHIPPED_STAMP}" DIRECTORY)
    file(MAKE_DIRECTORY "${stamp_dir}")
    file(TOUCH "${SHIPPED_STAMP}")
  endif()
endif()
