# The library's version in the forms the build needs, all from one packed
# version (the platform's tSSVersion: major in the top byte, then the minor,
# update and phase nibbles, then a 12-bit build).

# qz_version_from_packed(<packed> <oldest compatible>): before project(), sets
#   QZ_PACKED_VERSION, QZ_OLDEST_COMPATIBLE_VERSION  the two, in decimal
#   QZ_VERSION       major.minor.update.build, the project version
#   QZ_VERSION_TEXT  the text the version exports print: "25.0.1f5" (phase
#                    letters d, a, b, f; phase 0 and any above 4 print as f)
function(qz_version_from_packed packed oldest)
  math(EXPR decimal "${packed}" OUTPUT_FORMAT DECIMAL)
  math(EXPR oldestDecimal "${oldest}" OUTPUT_FORMAT DECIMAL)
  math(EXPR major "(${decimal} >> 24) & 0xFF")
  math(EXPR minor "(${decimal} >> 20) & 0xF")
  math(EXPR update "(${decimal} >> 16) & 0xF")
  math(EXPR phase "(${decimal} >> 12) & 0xF")
  math(EXPR build "${decimal} & 0xFFF")
  if(phase GREATER 4)
    set(phase 0)
  endif()
  string(SUBSTRING "fdabf" ${phase} 1 letter)
  set(QZ_PACKED_VERSION ${decimal} PARENT_SCOPE)
  set(QZ_OLDEST_COMPATIBLE_VERSION ${oldestDecimal} PARENT_SCOPE)
  set(QZ_VERSION ${major}.${minor}.${update}.${build} PARENT_SCOPE)
  set(QZ_VERSION_TEXT "${major}.${minor}.${update}${letter}${build}" PARENT_SCOPE)
endfunction()

# qz_version_resource(<target>): the Windows version resource of a module:
# file and product version (the project version, and the version text), the
# product name and the file's own names.
function(qz_version_resource target)
  set(QZ_RESOURCE_MODULE ${target})
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  set(QZ_RESOURCE_FILE_NAME ${CMAKE_SHARED_LIBRARY_PREFIX}${name}${CMAKE_SHARED_LIBRARY_SUFFIX})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/versionResource.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
