# The manual: docs/man/NAME.SECTION.md, plain Markdown that reads as the docs, made into
# the man pages at build time by lowdown, so the two cannot say different things. The
# pages carry the project's version and no date, so a commit gives the same pages.
#
#   kiv_manual_pages(<list var of the .gz pages>)
find_program(KIV_LOWDOWN lowdown)

function(kiv_manual_pages pages_var)
  set(pages "")
  if(NOT KIV_LOWDOWN)
    message(WARNING "lowdown not found: no man pages (scripts/setup installs it)")
    set(${pages_var} "" PARENT_SCOPE)
    return()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/*.md)
  foreach(source IN LISTS sources)
    get_filename_component(page_name ${source} NAME_WLE)  # kiv-render.1
    get_filename_component(section ${page_name} EXT)
    string(SUBSTRING ${section} 1 -1 section)
    get_filename_component(title ${page_name} NAME_WLE)
    set(page ${CMAKE_BINARY_DIR}/man/man${section}/${page_name})
    add_custom_command(
      OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man/man${section}
      # No smart typography: "--set" must stay two hyphens. No emphasis inside words:
      # FX_PERF and Motion_Sens keep their underscores, as on the web.
      COMMAND ${KIV_LOWDOWN} -s -Tman --out-no-smarty --parse-no-intraemph --parse-no-metadata
              -M title=${title} -M section=${section}
              "-M" "source=Kiv Sorvaneth ${PROJECT_VERSION}" "-M" "volume=Kiv Sorvaneth manual"
              -o ${page} ${source}
      # -n: no name or time in the gzip header.
      COMMAND gzip -9nf ${page}
      DEPENDS ${source}
      COMMENT "Writing the man page ${page_name}"
      VERBATIM)
    list(APPEND pages ${page}.gz)
  endforeach()
  add_custom_target(kiv_man_pages ALL DEPENDS ${pages})
  set(${pages_var} ${pages} PARENT_SCOPE)
endfunction()
