# Address and DApp risk checks, risk labels and DApp favourites.
qv_add_test(tst_risk_tips SOURCES tst_risk_tips.cpp LIBS qv_wallet_pages qv_fakes)
