/*
 * Maps integer ids to shared picture sources under a mutex, and passes "new frame" notices from
 * any thread to the registry's own thread through a queued call.
 */
#include "platform/texture_registry.h"

#include <QMetaObject>
#include <QPointer>

TextureRegistry::TextureRegistry(QObject *parent) : QObject(parent) {}

TextureRegistry::~TextureRegistry() = default;

qint64 TextureRegistry::registerTexture(std::shared_ptr<TextureSource> source)
{
    std::lock_guard lock(m_mutex);
    const qint64 id = m_nextId++;
    m_textures.insert(id, std::move(source));
    return id;
}

void TextureRegistry::unregisterTexture(qint64 id)
{
    std::lock_guard lock(m_mutex);
    m_textures.remove(id);
}

std::shared_ptr<TextureSource> TextureRegistry::texture(qint64 id) const
{
    std::lock_guard lock(m_mutex);
    return m_textures.value(id);
}

QImage TextureRegistry::latestFrame(qint64 id) const
{
    // The shared pointer keeps the source alive if it is unregistered meanwhile, and the copy runs
    // without m_mutex held.
    const auto source = texture(id);
    return source ? source->copyPixelBuffer() : QImage();
}

void TextureRegistry::markTextureFrameAvailable(qint64 id)
{
    QPointer<TextureRegistry> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, id] {
            // Looked up again on delivery: a texture unregistered after the notice was queued
            // emits nothing.
            if (self && self->texture(id))
                emit self->frameAvailable(id);
        },
        Qt::QueuedConnection);
}
