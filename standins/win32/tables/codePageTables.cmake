# The code-page tables of the layer, generated from codepages.txt into the build tree.
set(qzCodePageTables ${CMAKE_CURRENT_BINARY_DIR}/generated/codepageTables.inc)
add_custom_command(OUTPUT ${qzCodePageTables}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/codePageTables.py generate
          ${CMAKE_CURRENT_LIST_DIR}/codepages.txt ${qzCodePageTables}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/codePageTables.py ${CMAKE_CURRENT_LIST_DIR}/codepages.txt
  COMMENT "Generating the code-page tables")
target_sources(qzwin32 PRIVATE ${qzCodePageTables})
target_include_directories(qzwin32 PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
