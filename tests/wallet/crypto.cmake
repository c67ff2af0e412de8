# Wallet keys, vault envelope, signing, amounts and the walletcli tool.
# The installed word list's path comes from the environment (in the flags it
# would keep ccache from sharing objects between clones).
qv_add_test(tst_keys SOURCES tst_keys.cpp LIBS qv_wallet ENV QV_BIP39_ENGLISH_PATH=${QV_BIP39_ENGLISH})
qv_add_test(tst_vault_crypto SOURCES tst_vault_crypto.cpp LIBS qv_wallet)
qv_add_test(tst_signing SOURCES tst_signing.cpp LIBS qv_wallet)
qv_add_test(tst_amounts SOURCES tst_amounts.cpp LIBS qv_wallet)
if(TARGET walletcli)
  qv_add_test(tst_walletcli SOURCES tst_walletcli.cpp LIBS Qt6::Core
            ENV QV_WALLETCLI_PATH=$<TARGET_FILE:walletcli>
            DEPENDS walletcli)
endif()
