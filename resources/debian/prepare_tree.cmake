# Run by cpack on the staged tree before it builds the package (CPACK_PRE_BUILD_SCRIPTS): strips
# the ELF files as Debian's dh_strip does, and adds to Depends what dpkg-shlibdeps finds they
# need. CPack's own dpkg-shlibdeps step is off because it also writes postinst and postrm scripts
# calling ldconfig whenever a library lies under /usr/lib; ours are private to the program, loaded
# by path, and need no ldconfig.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
set(elf_files)
foreach(file IN LISTS staged)
  file(READ "${file}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    list(APPEND elf_files "${file}")
  endif()
endforeach()
if(NOT elf_files)
  message(FATAL_ERROR "prepare_tree: no ELF file in ${CPACK_TEMPORARY_DIRECTORY}")
endif()

execute_process(COMMAND ${CPACK_TESSARINE_STRIP} --remove-section=.comment --remove-section=.note --strip-unneeded
  ${elf_files} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "prepare_tree: strip failed")
endif()

# dpkg-shlibdeps wants a debian/control in its working folder, even an empty one.
set(work "${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps")
file(WRITE "${work}/debian/control" "")
execute_process(COMMAND dpkg-shlibdeps -O ${elf_files}
  WORKING_DIRECTORY "${work}" RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT output MATCHES "shlibs:Depends=([^\n]*)")
  message(FATAL_ERROR "prepare_tree: dpkg-shlibdeps failed: ${errors}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_DEBIAN_PACKAGE_DEPENDS}, ${CMAKE_MATCH_1}")
