# Wallet asset catalogue and built-in chain and token icons.
if(TARGET qv_wallet_pages)
  qv_add_test(tst_wallet_images SOURCES tst_wallet_images.cpp LIBS qv_wallet_pages)
endif()
