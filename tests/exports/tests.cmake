add_test(NAME TesselExports COMMAND ${CMAKE_CURRENT_LIST_DIR}/check_exports.sh $<TARGET_FILE:Tessel>)
set_tests_properties(TesselExports PROPERTIES LABELS unit)
