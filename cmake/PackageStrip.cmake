# Run by CPack on the staged package (CPACK_PRE_BUILD_SCRIPTS): strips every ELF file the way
# Debian's dh_strip does, leaving the symbols that dynamic linking needs.
find_program(STRIP strip REQUIRED)
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file IN LISTS staged)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  file(READ "${file}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    execute_process(
      COMMAND "${STRIP}" --remove-section=.comment --remove-section=.note --strip-unneeded "${file}"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
