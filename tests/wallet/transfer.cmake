# The transfer page with its fee tiers, the transaction history and detail.
if(TARGET qv_wallet_pages)
  qv_add_test(tst_wallet_transfer SOURCES tst_wallet_transfer.cpp LIBS qv_wallet_pages qv_fakes)
endif()
if(TARGET qv_wallet_pages)
  qv_add_test(tst_wallet_history SOURCES tst_wallet_history.cpp LIBS qv_wallet_pages)
endif()
