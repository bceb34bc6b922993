# Builds each forbidden-include probe of tazuneko_layer_probe and requires
# its compile to fail because the compiler cannot find the header: a probe
# that compiles shows a layer reaching a folder it must not, and a probe
# that fails for any other reason proves nothing, so both are faults.
#
#   cmake -D BUILD_DIR=... -D SOURCE_DIR=... -D "PROBES=target=header;..." -P CheckLayerProbes.cmake
set(faults 0)
foreach(probe ${PROBES})
  string(REPLACE "=" ";" parts "${probe}")
  list(GET parts 0 target)
  list(GET parts 1 header)
  if(NOT EXISTS "${SOURCE_DIR}/${header}")
    message(SEND_ERROR "${target}: ${header} is no longer in the tree; configure the build again")
    math(EXPR faults "${faults} + 1")
    continue()
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} --build "${BUILD_DIR}" --target "${target}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  # The words of gcc, then of clang.
  string(FIND "${output}" "${header}: No such file or directory" missing)
  if(missing EQUAL -1)
    string(FIND "${output}" "'${header}' file not found" missing)
  endif()
  if(result EQUAL 0)
    message(SEND_ERROR "${target}: a layer that must not reach ${header} compiled it")
    math(EXPR faults "${faults} + 1")
  elseif(missing EQUAL -1)
    message(SEND_ERROR "${target}: the compile failed, but not for want of ${header}:\n${output}")
    math(EXPR faults "${faults} + 1")
  else()
    message(STATUS "${target}: ${header} is out of reach")
  endif()
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} layer probe(s) failed")
endif()
