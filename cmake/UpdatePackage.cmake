# The update package: an FA2 archive packed by fa2 from a folder that holds UPDATE.INI and the
# update files, one entry per file, named after it. UPDATE.INI is kept in the folder in UTF-8 or
# Shift-JIS and written in Shift-JIS with CR LF, the form the program reads (tools/sjistext: a
# text in any other encoding fails the build with its line and column); every
# other file is packed byte for byte. File names are UTF-8 there and become Shift-JIS entry
# names (at most 14 bytes each); the folder's subfolders are not packed, since an entry name has
# no folder (UPDATE.INI says where each file goes). Every entry takes the time of its file in
# the folder. The archive is packed at the optimal level, where an entry that does not get
# smaller is stored plain, and then decoded back by `fa2 test`, so a fault of the packer or the
# decoder fails the build instead of shipping a setup that cannot update.
#
# add_update_package(<target> <folder> <archive>): the target builds <archive> from <folder>.
# In the win32 build fa2 is the host-tools build's (cmake/HostTools.cmake).
function(add_update_package target folder archive)
  if(NOT EXISTS ${folder}/UPDATE.INI)
    message(FATAL_ERROR "update package ${folder} has no UPDATE.INI")
  endif()
  build_tool(fa2 tool tool_depends)
  get_filename_component(staging ${archive} DIRECTORY)
  set(ini ${staging}/UPDATE.INI)

  file(GLOB entries LIST_DIRECTORIES false CONFIGURE_DEPENDS ${folder}/*)
  list(REMOVE_ITEM entries ${folder}/UPDATE.INI)
  list(SORT entries)

  add_shift_jis_text(${folder}/UPDATE.INI ${ini})
  add_custom_command(
    OUTPUT ${archive}
    COMMAND ${tool} pack --level optimal ${archive} ${ini} ${entries}
    COMMAND ${tool} test ${archive}
    DEPENDS ${ini} ${entries} ${tool_depends}
    COMMENT "Packing the update package ${folder}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${archive})
endfunction()
