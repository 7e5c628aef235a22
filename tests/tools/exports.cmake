add_test(NAME plugin_exports
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tools/exports.sh $<TARGET_FILE:Kiv_Sorvaneth>)
