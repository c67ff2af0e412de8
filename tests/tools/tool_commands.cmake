# The command-line tools and scripts as the README has people run them.
foreach(_case meeting-cli-unreachable meeting-cli-words deploy-dev-token-amounts deploy-dev-token-bad-inputs dev-keyring-lasts help-exits-zero client-without-display client-dead-display make-configures-when-needed run-dev-root-first)
  add_test(NAME tst_tool_${_case} COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tool_commands_test.sh ${_case})
  set_tests_properties(tst_tool_${_case} PROPERTIES TIMEOUT 120
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;MEETING_CLI=$<TARGET_FILE:meeting_cli>;WALLETCLI=$<TARGET_FILE:walletcli>;DEPLOY_DEV_TOKEN=${PROJECT_SOURCE_DIR}/scripts/deploy-dev-token;DEV_KEYRING=${PROJECT_SOURCE_DIR}/scripts/dev-keyring;QV_VIZO=$<TARGET_FILE:Qv_Vizo>;LAV_FAKE_SERVER=$<TARGET_FILE:lav_fake_server>;LAV_PROBE=$<TARGET_FILE:lav_probe>;LAV_CALL_DEMO=$<TARGET_FILE:lav_call_demo>;AMRTOOL=$<TARGET_FILE:amrtool>;IMCLI=$<TARGET_FILE:imcli>;QV_DEVSERVER=$<TARGET_FILE:qv_devserver>;PROJECT_ROOT=${PROJECT_SOURCE_DIR}")
endforeach()
# One Python start a bad input: slow on a loaded machine.
set_tests_properties(tst_tool_deploy-dev-token-bad-inputs PROPERTIES TIMEOUT 300)
