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
