# Wallet keys, vault envelope, signing, amounts and the walletcli tool.
qv_add_test(tst_keys SOURCES tst_keys.cpp LIBS qv_wallet)
# The installed word list's path, for this file only (an absolute path in every
# wallet file's flags would keep ccache from sharing them between clones).
set_property(SOURCE tst_keys.cpp APPEND PROPERTY COMPILE_DEFINITIONS QV_BIP39_ENGLISH_PATH="${QV_BIP39_ENGLISH}")
qv_add_test(tst_vault_crypto SOURCES tst_vault_crypto.cpp LIBS qv_wallet)
qv_add_test(tst_signing SOURCES tst_signing.cpp LIBS qv_wallet)
qv_add_test(tst_amounts SOURCES tst_amounts.cpp LIBS qv_wallet)
if(TARGET walletcli)
  qv_add_test(tst_walletcli SOURCES tst_walletcli.cpp LIBS Qt6::Core)
  target_compile_definitions(tst_walletcli PRIVATE QV_WALLETCLI_PATH="$<TARGET_FILE:walletcli>")
  add_dependencies(tst_walletcli walletcli)
endif()
