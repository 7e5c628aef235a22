# The man pages as built for the package: each renders with man without a warning, has the
# sections a reader looks for, and describes every option its tool's --help lists.
if(TARGET kiv_man_pages AND TARGET kiv-render)
  add_test(NAME manual_pages
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/manual_pages_test.sh ${CMAKE_BINARY_DIR}/man
                   ${CMAKE_BINARY_DIR}/tests/manual_pages
                   $<TARGET_FILE:kiv-render> $<TARGET_FILE:kiv-preview>
                   $<TARGET_FILE:kiv-batch> $<TARGET_FILE:kiv-bench>)
  set_tests_properties(manual_pages PROPERTIES TIMEOUT 120 LABELS package)
endif()

# The parameter guide matches the plug-in's parameters, ranges and defaults.
if(TARGET kiv-render)
  add_test(NAME parameter_guide
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/parameter_guide_test.sh $<TARGET_FILE:kiv-render>
                   ${CMAKE_SOURCE_DIR}/docs ${CMAKE_BINARY_DIR}/tests/parameter_guide)
  set_tests_properties(parameter_guide PROPERTIES TIMEOUT 60 LABELS render)
endif()
