# Checks of what the build makes, run by ctest (label "build").

# qz_binary_path_check(<module target>): the built module holds no path of the
# machine that built it (the source tree, the build tree), as the strings of
# the file show them in one-byte or UTF-16 text.
function(qz_binary_path_check target)
  set(paths ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
  foreach(p ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
    file(REAL_PATH ${p} real)
    list(APPEND paths ${real})
  endforeach()
  list(REMOVE_DUPLICATES paths)
  add_test(NAME build.noBuildPathInModule
           COMMAND ${CMAKE_COMMAND} "-DMODULE=$<TARGET_FILE:${target}>" "-DPATHS=${paths}"
                   -P ${CMAKE_SOURCE_DIR}/cmake/checkBinaryPaths.cmake)
  set_tests_properties(build.noBuildPathInModule PROPERTIES LABELS build)
endfunction()

# qz_install_check(): `cmake --install` into a prefix of the build tree puts
# the module, its public headers and, when the build has one, its
# module-definition file there, and the installed public header compiles on
# its own as C and as C++.
function(qz_install_check module)
  set(expected ${CMAKE_INSTALL_INCLUDEDIR}/qzoxkai_nr_mbcs.h ${CMAKE_INSTALL_INCLUDEDIR}/oxkrt/hostDataTypes.h)
  if(WIN32)
    list(APPEND expected ${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${module}>
                         ${CMAKE_INSTALL_LIBDIR}/$<TARGET_LINKER_FILE_NAME:${module}>)
  else()
    list(APPEND expected ${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:${module}>)
  endif()
  foreach(def ${QZ_MODULE_DEF_FILE})
    get_filename_component(name ${def} NAME)
    list(APPEND expected ${CMAKE_INSTALL_LIBDIR}/${name})
  endforeach()
  add_test(NAME build.installLayout
           COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DPREFIX=${CMAKE_BINARY_DIR}/installCheck
                   "-DEXPECTED=${expected}" -DINCLUDE_DIR=${CMAKE_INSTALL_INCLUDEDIR}
                   -DC_COMPILER=${CMAKE_C_COMPILER} -DCXX_COMPILER=${CMAKE_CXX_COMPILER}
                   -P ${CMAKE_SOURCE_DIR}/cmake/checkInstall.cmake)
  set_tests_properties(build.installLayout PROPERTIES LABELS build)
endfunction()
