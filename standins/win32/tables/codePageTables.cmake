# The code-page tables of the Linux layer, generated from codepages.txt into
# the build tree. qz_code_page_tables(<target>) gives <target> the generated
# codepageTables.inc that src/codepage.cpp includes.
set(QZ_CODE_PAGE_TABLES_DIR ${CMAKE_CURRENT_LIST_DIR})
function(qz_code_page_tables target)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_generated)
  set(out ${dir}/codepageTables.inc)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${Python3_EXECUTABLE} ${QZ_CODE_PAGE_TABLES_DIR}/codePageTables.py generate
            ${QZ_CODE_PAGE_TABLES_DIR}/codepages.txt ${out}
    DEPENDS ${QZ_CODE_PAGE_TABLES_DIR}/codePageTables.py ${QZ_CODE_PAGE_TABLES_DIR}/codepages.txt
    COMMENT "Generating the code-page tables for ${target}")
  target_sources(${target} PRIVATE ${out})
  target_include_directories(${target} PRIVATE ${dir})
endfunction()
