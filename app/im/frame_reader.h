#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Reassembles the IM link's frames from the bytes of the stream: a signed
// 32-bit big-endian body length, then that many bytes of UTF-8 JSON text.
class FrameReader
{
public:
    static constexpr int kMaxBodyLength = 61440;

    enum class Status {
        Frame,    // `text` holds the next frame's body
        NeedMore, // no whole frame buffered yet
        Invalid,  // a length outside 0..kMaxBodyLength: the stream is out of step
        NotUtf8,  // a whole frame whose body is not UTF-8; it was dropped
    };

    struct Result
    {
        Status status = Status::NeedMore;
        QString text;
        qint32 length = 0; // the length read, for Invalid
    };

    void append(const QByteArray &bytes) { m_buffer.append(bytes); }
    // Takes the next frame off the buffer. After Invalid the buffer is empty.
    Result next();
    void clear() { m_buffer.clear(); }
    qsizetype buffered() const { return m_buffer.size(); }

private:
    QByteArray m_buffer;
};
