# Builds each layer probe and compares the outcome with the expected one, then
# reads the sources' includes (checkIncludes.py with the rules file).
#   cmake -DBUILD_DIR=<build tree> -DPROBES=<target>:<pass|fail>:<header>;...
#         -DPYTHON=<python> -DTREE=<source tree> -DRULES=<rules file> -P checkLayers.cmake
# A probe expected to fail must fail for its header, which its layer's include
# root does not hold; one expected to pass shows that the context is sound.
set(failures 0)
foreach(probe ${PROBES})
  string(REPLACE ":" ";" fields "${probe}")
  list(GET fields 0 target)
  list(GET fields 1 expected)
  list(GET fields 2 header)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${target}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(FIND "${output}" "${header}" named)
  if(expected STREQUAL "pass")
    if(result EQUAL 0)
      message(STATUS "${target}: builds, as it may include ${header}")
    else()
      message(SEND_ERROR "${target}: expected to build, but including ${header} failed:\n${output}")
      math(EXPR failures "${failures} + 1")
    endif()
  elseif(result EQUAL 0)
    message(SEND_ERROR "${target}: including ${header} built, but that layer must not see it")
    math(EXPR failures "${failures} + 1")
  elseif(named EQUAL -1 OR NOT output MATCHES "No such file|file not found")
    message(SEND_ERROR "${target}: failed, but not for the missing ${header}:\n${output}")
    math(EXPR failures "${failures} + 1")
  else()
    message(STATUS "${target}: including ${header} fails to build, as it must")
  endif()
endforeach()
# The includes of the sources themselves: the check's own cases first, then the tree.
foreach(what --self-test ${TREE})
  execute_process(COMMAND ${PYTHON} ${CMAKE_CURRENT_LIST_DIR}/checkIncludes.py ${what} --rules ${RULES}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  message(STATUS "checkIncludes.py ${what}:\n${output}")
  if(NOT result EQUAL 0)
    message(SEND_ERROR "checkIncludes.py ${what} refused includes or failed")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} layer probe(s) gave the wrong outcome")
endif()
