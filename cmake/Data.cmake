# The program folder holds the language, project and picture folders beside the executables;
# they are copied on every build so an edited sample reaches the program at once.
set(_velmora_data_commands)
foreach(folder language projects library samples)
  if(EXISTS ${CMAKE_SOURCE_DIR}/data/${folder})
    list(APPEND _velmora_data_commands COMMAND ${CMAKE_COMMAND} -E copy_directory
      ${CMAKE_SOURCE_DIR}/data/${folder} ${CMAKE_BINARY_DIR}/bin/${folder})
  endif()
endforeach()
if(_velmora_data_commands)
  add_custom_target(velmora_data ALL ${_velmora_data_commands} VERBATIM)
endif()

# Installed: the data folder under share/velmora, where the installed programs look for it when
# nothing lies beside them (src/base/DataFolder.h).
include(GNUInstallDirs)
foreach(folder language projects library samples)
  if(EXISTS ${CMAKE_SOURCE_DIR}/data/${folder})
    install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/${folder} DESTINATION ${CMAKE_INSTALL_DATADIR}/velmora)
  endif()
endforeach()
