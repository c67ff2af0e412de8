#pragma once

// The icon of a chain or a token, size x size. With an image address, that
// picture (through the shared image cache); while it loads or when it fails,
// the local choice: a built-in icon for the chain id or token address when
// there is one, else the icon store's picture ("wallet.icon_store" + "/images/app/"
// + "<chainType>_chain_<chainId>" or "<chainType>_token_<address>" + ".png"),
// and while that loads or when it fails the default: the unknown-chain picture
// for a chain, a LetterAvatar of the token's name (an empty circle without a
// name) for a token. A token address that is empty or "native" makes a chain icon.

#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

namespace qv::wallet {

class NetworkIconView : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *kIconStoreSetting = "wallet.icon_store";

    NetworkIconView(QString chainId, QString chainType, QString tokenAddress, QString name, int size,
                    QString imageUrl = {}, QWidget *parent = nullptr);

    bool onlyChain() const;
    // The built-in asset path for this chain or token, or none.
    std::optional<QString> builtInIcon() const;
    // The icon store's address for this chain or token.
    QString iconStoreUrl() const;

    enum class Shown { Image, BuiltIn, Store, Default };
    Shown shown() const;

    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void load();

    QString m_chainId;
    QString m_chainType;
    QString m_tokenAddress;
    QString m_name;
    int m_size;
    QString m_imageUrl;
    QImage m_image;      // from m_imageUrl
    QImage m_storeImage; // from the icon store
    bool m_requested = false;
};

} // namespace qv::wallet
