# The asset views: dashboard, assets page, token management, receive page.
if(TARGET qv_wallet_pages)
  find_package(ZXing REQUIRED)
  qv_add_test(tst_wallet_assets SOURCES tst_wallet_assets.cpp LIBS qv_wallet_pages qv_fakes)
  # A token deployed on a local node by the development script, added by its contract.
  qv_add_test(tst_wallet_token_pages SOURCES tst_wallet_token_pages.cpp LIBS qv_wallet_pages qv_fakes
            ENV QV_ANVIL_PATH=${PROJECT_SOURCE_DIR}/third_party/anvil/anvil
                QV_DEPLOY_TOKEN=${PROJECT_SOURCE_DIR}/scripts/deploy-dev-token)
endif()
