/*
 * Cuts length-prefixed frames out of a buffer that may be filled in pieces of any size, at most
 * one frame per call.
 */
#include "app/im/frame_reader.h"

#include <QStringDecoder>
#include <QtEndian>

FrameReader::Result FrameReader::next()
{
    Result r;
    if (m_buffer.size() < 4)
        return r;
    const qint32 n = qFromBigEndian<qint32>(m_buffer.constData());
    if (n < 0 || n > kMaxBodyLength) {
        m_buffer.clear();
        r.status = Status::Invalid;
        r.length = n;
        return r;
    }
    // A body of 10 bytes needs 14 buffered; with 13 the answer is NeedMore and the bytes stay.
    if (m_buffer.size() < qsizetype(n) + 4)
        return r;
    QStringDecoder decoder(QStringDecoder::Utf8);
    r.text = decoder(QByteArrayView(m_buffer).sliced(4, n));
    m_buffer.remove(0, qsizetype(n) + 4);
    r.status = decoder.hasError() ? Status::NotUtf8 : Status::Frame;
    if (r.status == Status::NotUtf8)
        r.text.clear();
    r.length = n;
    return r;
}
