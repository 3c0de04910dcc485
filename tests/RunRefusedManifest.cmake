# Runs the resource table generator (SCRIPT) on a manifest it must refuse,
# prints what it printed, then whether it ended with a failure. A test judged
# by its output has its exit status ignored, so the test's expression asks
# for the refusal's message and for that last line together.
execute_process(COMMAND ${CMAKE_COMMAND} -DMANIFEST=${MANIFEST} -DOUTPUT=${OUTPUT} -P ${SCRIPT}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
message("${output}")
if(result MATCHES "^[1-9][0-9]*$")
  message("the generator refused the manifest (exit status ${result})")
else()
  message("the generator did not refuse the manifest (${result})")
endif()
