#pragma once

#include "app/wallet/services/hive/custom_rpc_model.h"
#include "app/wallet/storage/keys/wallet_result.h"

#include <QList>

#include <memory>

namespace qv::wallet {

class Box;
class BoxEngine;

// The user's custom RPC nodes (box "custom_rpc"), keyed by CustomRPCModel::key().
class CustomRPCManager
{
public:
    static constexpr QStringView kBoxName = u"custom_rpc";

    static Result<std::unique_ptr<CustomRPCManager>> init(BoxEngine &engine);
    static std::unique_ptr<CustomRPCManager> disabled();

    // The stored nodes of one chain, in box order; empty without a box.
    QList<CustomRPCModel> getList(const QString &chainid, const QString &chainType) const;
    // Stores the model under its key (an equal node is replaced). Without a box
    // both do nothing and succeed.
    Status add(const CustomRPCModel &model);
    Status remove(const CustomRPCModel &model);

    Box *box() const { return m_box; }

private:
    explicit CustomRPCManager(Box *box) : m_box(box) {}
    Box *m_box;
};

} // namespace qv::wallet
