# Wallet history: token transfers backfilled from contract-call receipts.
qv_add_test(tst_contract_call_transfers SOURCES tst_contract_call_transfers.cpp LIBS qv_wallet qv_fakes)
