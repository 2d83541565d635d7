# Installs the build into a fresh prefix and checks what is there.
#   cmake -DBUILD_DIR=... -DPREFIX=... -DEXPECTED=<relative paths> -DINCLUDE_DIR=<relative>
#         -DC_COMPILER=... -DCXX_COMPILER=... -P checkInstall.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()
set(missing "")
foreach(file ${EXPECTED})
  if(NOT EXISTS ${PREFIX}/${file})
    list(APPEND missing ${file})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "not installed: ${missing}\ninstalled:\n${output}")
endif()
# The public header and every header it includes came along.
file(WRITE ${PREFIX}/probe.c "#include <qzoxkai_nr_mbcs.h>\n")
foreach(pair "c;${C_COMPILER}" "c++;${CXX_COMPILER}")
  list(GET pair 0 language)
  list(GET pair 1 compiler)
  execute_process(COMMAND ${compiler} -fsyntax-only -Werror -x ${language} -I${PREFIX}/${INCLUDE_DIR} ${PREFIX}/probe.c
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the installed public header does not compile as ${language}:\n${output}")
  endif()
endforeach()
message(STATUS "installed into ${PREFIX}: ${EXPECTED}")
