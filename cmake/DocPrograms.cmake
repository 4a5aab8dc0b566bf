# quillby_doc_program(target markdown): builds the document's first C++ block, verbatim, as a
# program linked with the toolkit, so that the program a reader copies is known to compile.
function(quillby_doc_program target markdown)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${markdown})
    file(READ ${markdown} text)
    string(REGEX MATCH "```cpp\n([^`]*)```" block "${text}")
    if(NOT block)
        message(FATAL_ERROR "${markdown} has no C++ block")
    endif()
    set(source ${CMAKE_CURRENT_BINARY_DIR}/doc-programs/${target}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "${CMAKE_MATCH_1}" @ONLY)
    add_executable(${target} ${source})
    target_link_libraries(${target} PRIVATE quillby::quillby)
endfunction()
