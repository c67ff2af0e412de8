# Wallet screens: the host and start-up, the home and assets controllers, the
# shared dialogs and widgets, onboarding.
if(TARGET qv_wallet_pages)
  qv_add_test(tst_wallet_host SOURCES tst_wallet_host.cpp LIBS qv_wallet_pages qv_fakes)
  qv_add_test(tst_dapp_web3_gate SOURCES tst_dapp_web3_gate.cpp LIBS qv_wallet_pages qv_fakes)
  qv_add_test(tst_wallet_home_controllers SOURCES tst_wallet_home_controllers.cpp LIBS qv_wallet_pages qv_fakes
            ENV QV_ANVIL_PATH=${PROJECT_SOURCE_DIR}/third_party/anvil/anvil)
  qv_add_test(tst_wallet_dialogs SOURCES tst_wallet_dialogs.cpp ${PROJECT_SOURCE_DIR}/tools/uishots/legibility.cpp LIBS qv_wallet_pages)
  qv_add_test(tst_wallet_onboarding SOURCES tst_wallet_onboarding.cpp LIBS qv_wallet_pages qv_fakes)
endif()
