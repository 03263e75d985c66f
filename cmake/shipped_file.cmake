# Puts a shipped file (configuration, template) into a directory without ever replacing the
# sysop's own copy: a missing file is copied; one that differs from the shipped file is kept,
# and the shipped one goes beside it as NAME.new, with a note. Used by the build (cmake -P,
# with SHIPPED_SOURCE and SHIPPED_DIR) and by the install.
function(lomarix_place_shipped source dir)
  get_filename_component(name "${source}" NAME)
  set(target "${dir}/${name}")
  if(NOT EXISTS "${target}")
    file(MAKE_DIRECTORY "${dir}")
    execute_process(COMMAND "${CMAKE_COMMAND}" -E copy "${source}" "${target}"
      RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "Cannot write ${target}")
    endif()
    message(STATUS "Installing: ${target}")
    return()
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${source}" "${target}"
    RESULT_VARIABLE differs OUTPUT_QUIET ERROR_QUIET)
  if(NOT differs)
    # Yours is the shipped one; an older .new beside it is stale.
    file(REMOVE "${target}.new")
    message(STATUS "Up-to-date: ${target}")
    return()
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E copy "${source}" "${target}.new"
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "Cannot write ${target}.new")
  endif()
  message(STATUS "Kept your ${target}; the shipped ${name} is ${target}.new")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED SHIPPED_SOURCE)
  lomarix_place_shipped("${SHIPPED_SOURCE}" "${SHIPPED_DIR}")
  if(DEFINED SHIPPED_STAMP)
    get_filename_component(stamp_dir "${SHIPPED_STAMP}" DIRECTORY)
    file(MAKE_DIRECTORY "${stamp_dir}")
    file(TOUCH "${SHIPPED_STAMP}")
  endif()
endif()
