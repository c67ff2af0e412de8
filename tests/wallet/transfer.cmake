# The transfer page with its fee tiers, the transaction history and detail.
if(TARGET qv_wallet_pages)
  qv_add_test(tst_wallet_transfer SOURCES tst_wallet_transfer.cpp LIBS qv_wallet_pages qv_fakes)
endif()
if(TARGET qv_wallet_pages)
  qv_add_test(tst_wallet_history SOURCES tst_wallet_history.cpp LIBS qv_wallet_pages)
endif()
if(TARGET qv_wallet_pages)
  # The transfer end to end on a local anvil node (skipped when scripts/setup has not installed it).
  qv_add_test(tst_wallet_transfer_anvil SOURCES tst_wallet_transfer_anvil.cpp LIBS qv_wallet_pages
            ENV QV_ANVIL_PATH=${PROJECT_SOURCE_DIR}/third_party/anvil/anvil)
endif()
