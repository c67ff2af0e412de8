#pragma once

#include <QHash>
#include <QImage>
#include <QObject>

#include <memory>
#include <mutex>

// A source of video pictures that a window paints from (the latest frame only).
// Written from media threads, read by the UI thread: implementations lock.
class TextureSource
{
public:
    virtual ~TextureSource() = default;
    // The newest picture, or a null image.
    virtual QImage copyPixelBuffer() const = 0;
};

// One window's textures: integer ids for pictures that other threads keep fresh,
// and a signal when a new one is there. Ids start at 1 and are never reused.
//
// registerTexture / unregisterTexture / texture: UI thread.
// markTextureFrameAvailable: any thread (the signal arrives on the UI thread).
class TextureRegistry : public QObject
{
    Q_OBJECT
public:
    explicit TextureRegistry(QObject *parent = nullptr);
    ~TextureRegistry() override;

    qint64 registerTexture(std::shared_ptr<TextureSource> source);
    void unregisterTexture(qint64 id);
    std::shared_ptr<TextureSource> texture(qint64 id) const;
    // The texture's newest picture; a null image for an unknown id.
    QImage latestFrame(qint64 id) const;

    void markTextureFrameAvailable(qint64 id);

signals:
    void frameAvailable(qint64 id);

private:
    mutable std::mutex m_mutex;
    QHash<qint64, std::shared_ptr<TextureSource>> m_textures;
    qint64 m_nextId = 1;
};
