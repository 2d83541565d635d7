# The library's layers, lowest first. Each layer is a target that sees only
# what it may use: the folders of the tree it may include and the libraries it
# may link (docs/architecture.md, "Layers").
#
#   utilities    in-house helpers: the standard library, the platform layer
#                (qzwin32, qzpalu) and the status library (qzmdbgu, with the
#                object library under it); besides them only types: the host's
#                data types (oxkrt/hostDataTypes.h alone) and the tracing
#                tool's entry points, both bound by name at run time
#   hostbinding  the binding to the host run-time: utilities, the host's
#                types, the generated host functions and the public header
#   source       the export layers: both of the above and the driver framework
#
# The library's sources include their headers from the tree's root
# ("utilities/...", "hostbinding/...", "source/..."). A layer does not get the
# root itself as an include directory: it gets a root of its own in the build
# tree that holds links to the folders (and single headers) it may include and
# nothing else, so an include of a higher layer names no file and fails to
# build. Each entry of a layer's LINKS is <name in its root>=<path in the tree>
# (or an absolute path, for a generated file).
#
# An include relative to the including file ("../source/...") is not looked up
# in the include root; the layer check reads every source for those and
# refuses one that climbs out of what its layer sees (checkIncludes.py).

set(QZ_LAYER_ROOTS ${CMAKE_BINARY_DIR}/objects/layers)

set(QZ_LAYER_utilities_LINKS utilities=utilities
    oxkrt/hostDataTypes.h=standins/oxkrt/include/oxkrt/hostDataTypes.h)
set(QZ_LAYER_utilities_LIBS qz_common qzwin32 qzpalu qzmdbgu QzPeekrLog_api)
set(QZ_LAYER_utilities_INCLUDES "")

# qz_public_headers(<out>): the public header, the umbrella of generated
# declarations it includes and the headers the umbrella includes
# (codegen/CMakeLists.txt), which are installed beside it.
function(qz_public_headers out)
  set(${out} ${CMAKE_SOURCE_DIR}/include/qzoxkai_nr_mbcs.h ${QZ_PUBLIC_GENERATED_HEADERS} PARENT_SCOPE)
endfunction()

# The host binding sees, of what is generated, only its own host functions
# and the public header's declarations (as installed: a root of links of its
# own, public/), not the generated parts of the export layers.
qz_public_headers(publicHeaders)
set(QZ_LAYER_public_LINKS "")
foreach(header ${publicHeaders})
  get_filename_component(name ${header} NAME)
  list(APPEND QZ_LAYER_public_LINKS ${name}=${header})
endforeach()
set(QZ_LAYER_public_LIBS "")
set(QZ_LAYER_public_INCLUDES "")

set(QZ_LAYER_hostbinding_LINKS utilities=utilities hostbinding=hostbinding
    hostFunctions.h=${QZ_CODEGEN_DIR}/hostFunctions.h)
set(QZ_LAYER_hostbinding_LIBS qzoxkai_utilities oxkrt_types)
set(QZ_LAYER_hostbinding_INCLUDES ${QZ_LAYER_ROOTS}/public)

set(QZ_LAYER_source_LINKS utilities=utilities hostbinding=hostbinding source=source)
set(QZ_LAYER_source_LIBS qzoxkai_hostbinding qzvyxfu)
# Everything generated for the library, and the timed-loop library's
# interfaces (the library binds it at run time).
set(QZ_LAYER_source_INCLUDES ${QZ_CODEGEN_DIR} ${CMAKE_SOURCE_DIR}/standins/oxkalarms/include)

# Areas inside a layer's folder, each a row: "only <folder> <area>..." lets the
# folder's sources include, of its sibling areas, only the ones named (the
# lower layers stay open to it); "top <folder> <area>..." makes the named
# areas of the folder include only downward: no other area of the folder
# includes them, nor one of them another.
set(QZ_AREA_RULES
  # The text for people is below the frame, which reports through it.
  "only source/qzoxkai/text"
  "only source/qzoxkai/frame text"
  # The areas of the configuration store, the device services and
  # calibration build on the frame and the text, not on each other (the
  # store also on the task utilities' store locations and qualified names,
  # the device services on their argument conversions).
  "only source/qzoxkai/store frame text tasks"
  "only source/qzoxkai/devices frame text tasks"
  "only source/qzoxkai/calibration frame text"
  # The same areas of the simulated framework sit on top of its other areas.
  "top standins/qzvyxfu/src store devices calibration")

# The include root of each layer, made again at every configure.
foreach(layer public utilities hostbinding source)
  set(dir ${QZ_LAYER_ROOTS}/${layer})
  file(REMOVE_RECURSE ${dir})
  foreach(entry ${QZ_LAYER_${layer}_LINKS})
    string(REPLACE "=" ";" entry ${entry})
    list(GET entry 0 name)
    list(GET entry 1 path)
    get_filename_component(parent ${dir}/${name} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT IS_ABSOLUTE ${path})
      set(path ${CMAKE_SOURCE_DIR}/${path})
    endif()
    file(CREATE_LINK ${path} ${dir}/${name} SYMBOLIC RESULT linked)
    if(NOT linked EQUAL 0)
      message(FATAL_ERROR "the include root of layer ${layer} needs a link to ${path}: ${linked}")
    endif()
  endforeach()
endforeach()

# qz_layer(<target> <layer>): compiles <target> in the context of <layer>,
# its include root and its libraries, and hands both on to what links it.
function(qz_layer target layer)
  if(NOT DEFINED QZ_LAYER_${layer}_LINKS)
    message(FATAL_ERROR "qz_layer: no layer ${layer}")
  endif()
  target_include_directories(${target} PUBLIC ${QZ_LAYER_ROOTS}/${layer} ${QZ_LAYER_${layer}_INCLUDES})
  target_link_libraries(${target} PUBLIC ${QZ_LAYER_${layer}_LIBS})
endfunction()

# qz_layer_check(): a test that an include of a higher layer, or of the driver
# framework below the export layers, or of the export layers' generated parts
# below them, fails to build, and that no source includes past its layer or
# its area's rules by a path relative to itself.
# Each probe is an object library compiled in one layer's context; the test
# builds them all and expects exactly the probes of a lower layer that
# includes a higher one to fail, each for the missing file, while the probes
# that include their own or a lower layer build (so that a failure means the
# layering and nothing else).
function(qz_layer_check)
  set(dir ${CMAKE_SOURCE_DIR}/cmake/layerProbes)
  set(probes "")
  foreach(probe
      "utilities utilities pass utilities/statusRecord.h"
      "utilities hostbinding fail hostbinding/hostStrings.h"
      "utilities source fail source/qzoxkai/frame/tTaskMutexLock.h"
      "utilities framework fail qzvyx/tTask.h"
      "utilities hostFunctions fail oxkrt/hostFunctions.h"
      "utilities generated fail hostFunctions.h"
      "hostbinding utilities pass utilities/statusRecord.h"
      "hostbinding hostFunctions pass hostFunctions.h"
      "hostbinding publicHeader pass qzoxkai_nr_mbcs.h"
      "hostbinding generatedExports fail generatedAccessorRows.h"
      "hostbinding source fail source/qzoxkai/frame/tTaskMutexLock.h"
      "hostbinding framework fail qzvyx/tTask.h"
      "source hostbinding pass hostbinding/hostStrings.h"
      "source framework pass qzvyx/tTask.h")
    separate_arguments(probe)
    list(GET probe 0 layer)
    list(GET probe 1 includes)
    list(GET probe 2 outcome)
    list(GET probe 3 header)
    set(target qz_layerProbe_${layer}_${includes})
    add_library(${target} OBJECT EXCLUDE_FROM_ALL ${dir}/probe.cpp)
    target_compile_definitions(${target} PRIVATE "QZ_PROBE_HEADER=\"${header}\"")
    qz_layer(${target} ${layer})
    list(APPEND probes "${target}:${outcome}:${header}")
  endforeach()
  # What each layer sees and the area rules, for the reading of the includes.
  set(rules "")
  foreach(layer utilities hostbinding source)
    set(paths "")
    foreach(entry ${QZ_LAYER_${layer}_LINKS})
      string(REGEX REPLACE "^[^=]*=" "" path ${entry})
      if(NOT IS_ABSOLUTE ${path})
        list(APPEND paths ${path})
      endif()
    endforeach()
    string(REPLACE ";" "," paths "${paths}")
    string(APPEND rules "layer ${layer}=${paths}\n")
  endforeach()
  foreach(row ${QZ_AREA_RULES})
    string(APPEND rules "${row}\n")
  endforeach()
  set(rulesFile ${QZ_LAYER_ROOTS}/includeRules.txt)
  file(WRITE ${rulesFile} "${rules}")
  add_test(NAME layers.higherIncludesFail
           COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} "-DPROBES=${probes}"
                   -DPYTHON=${Python3_EXECUTABLE} -DTREE=${CMAKE_SOURCE_DIR} -DRULES=${rulesFile}
                   -P ${dir}/checkLayers.cmake)
  set_tests_properties(layers.higherIncludesFail PROPERTIES LABELS layers RUN_SERIAL TRUE)
endfunction()
