# Wallet management: details, sub-wallets, key export, network sync, nodes,
# custom networks, the QR scanner and the DApp risk check sheet.
if(TARGET qv_wallet_pages)
  find_library(QV_QRENCODE_LIB qrencode REQUIRED)
  qv_add_test(tst_wallet_risk_qr SOURCES tst_wallet_risk_qr.cpp LIBS qv_wallet_pages qv_fakes ${QV_QRENCODE_LIB})
endif()
if(TARGET qv_wallet_pages)
  qv_add_test(tst_wallet_manage SOURCES tst_wallet_manage.cpp LIBS qv_wallet_pages qv_fakes
            ENV QV_ANVIL_PATH=${PROJECT_SOURCE_DIR}/third_party/anvil/anvil)
endif()
