#include "app/wallet/storage/kv/storage_impl.h"

#include "app/wallet/storage/kv/kv_secret_store.h"
#include "app/wallet/storage/kv/number_format.h"
#include "app/wallet/storage/kv/wallet_folders.h"
#include "platform/log.h"

#include <QDateTime>
#include <QDir>

namespace qv::wallet {

namespace {
const std::string kCurrentAccount = "current_account";
const std::string kDbUuid = "db_uuid";
const std::string kAppConfig = "app_config";
const std::string kInstallDate = "install_date";
const std::string kToken = "token";
} // namespace

Result<std::unique_ptr<StorageImpl>> StorageImpl::init(const WalletFolders &folders, KvSecretStore *secrets)
{
    if (!folders.isInitialized())
        return fail(QStringLiteral("application support folder not resolved"));
    const QString docs = folders.documentsDir();
    if (docs.isEmpty())
        return fail(QStringLiteral("no documents folder"));
    WalletFolders::adoptSharedFiles(docs, folders.sharedDocumentsDir(), folders.appSupportDir(), kFileName.toString());
    auto store = std::make_unique<KvFileStore>(QDir(docs).filePath(kFileName.toString()));
    if (!store->load())
        qv::log::debugLine(qv::log::wallet(), u"[KvStore] ", QStringLiteral("unreadable store, starting empty"));
    return std::unique_ptr<StorageImpl>(new StorageImpl(std::move(store), secrets));
}

StorageImpl::StorageImpl(std::unique_ptr<KvFileStore> store, KvSecretStore *secrets)
    : m_store(std::move(store)), m_secrets(secrets)
{
    // A token found in the plain file (written by an older program) moves into
    // the secret store; without one it stays where it is.
    if (const std::optional<QString> plain = m_store->text(kToken); plain && m_secrets) {
        if (m_secrets->write(kTokenSecretKey.toString(), *plain)) {
            m_token = plain;
            m_store->remove(kToken);
            if (const Status written = m_store->flush(); !written)
                qv::log::debugLine(qv::log::wallet(), u"[KvStore] ", written.error());
        }
    }
}

StorageImpl::StoredAccount StorageImpl::getCurrentAccount() const
{
    StoredAccount out;
    if (!m_store->contains(kCurrentAccount))
        return out;
    Json v = m_store->value(kCurrentAccount);
    if (v.is_null())
        return out;
    if (!v.is_object()) {
        out.status = StoredAccount::Status::NotAnObject;
        return out;
    }
    out.status = StoredAccount::Status::Found;
    out.value = std::move(v);
    return out;
}

Status StorageImpl::changeCurrentAccount(const Json &account)
{
    m_store->set(kCurrentAccount, account);
    return m_store->flush();
}

Status StorageImpl::deleteData()
{
    m_store->remove(kCurrentAccount);
    return m_store->flush();
}

QString StorageImpl::readDbUuid()
{
    const std::optional<QString> stored = m_store->text(kDbUuid);
    if (stored && !stored->isEmpty())
        return *stored;
    // Written at once: the id names the database file, and a window starting
    // next must find this one, not make its own.
    const QString id = wallet::uuid();
    m_store->set(kDbUuid, qv::json::utf8(id));
    if (!m_store->flush())
        qv::log::debugLine(qv::log::wallet(), u"[KvStore] ", QStringLiteral("db_uuid not written yet; kept for this process"));
    return id;
}

Status StorageImpl::saveFirstInstallDate()
{
    const std::optional<QString> stored = m_store->text(kInstallDate);
    if (stored && !stored->isEmpty())
        return {};
    const qint64 seconds = QDateTime::currentMSecsSinceEpoch() / 1000;
    m_store->set(kInstallDate, std::to_string(seconds));
    return m_store->flush();
}

std::optional<QString> StorageImpl::installDate() const
{
    return m_store->text(kInstallDate);
}

std::optional<QString> StorageImpl::appConfig() const
{
    return m_store->text(kAppConfig);
}

std::optional<QString> StorageImpl::token() const
{
    if (m_token)
        return m_token;
    if (m_secrets)
        return m_secrets->read(kTokenSecretKey.toString());
    return m_store->text(kToken); // left by an older program, no secret store to move it to
}

Status StorageImpl::saveAppConfig(const QString &text)
{
    m_store->set(kAppConfig, qv::json::utf8(text));
    return m_store->flush();
}

Status StorageImpl::saveToken(const QString &text)
{
    m_token = text;
    if (m_store->contains(kToken)) {
        m_store->remove(kToken);
        if (const Status written = m_store->flush(); !written)
            qv::log::debugLine(qv::log::wallet(), u"[KvStore] ", written.error());
    }
    if (m_secrets && !m_secrets->write(kTokenSecretKey.toString(), text))
        return fail(QStringLiteral("the secret store did not take the token"));
    return {};
}

} // namespace qv::wallet
