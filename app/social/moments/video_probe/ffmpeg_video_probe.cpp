// FFmpeg's side of the video probe, built as a module of its own that the
// moments load on first use (see video_probe_module.h).

#include "app/social/moments/video_probe_module.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <memory>
#include <utility>

namespace {

// These deleters let unique_ptr own the FFmpeg objects, so the early returns below free whatever
// was already made. Most of FFmpeg's free functions take the address of the pointer and null it;
// here that is the operator's own parameter.
struct FormatCloser
{
    void operator()(AVFormatContext *c) const { avformat_close_input(&c); }
};
struct CodecFreer
{
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct FrameFreer
{
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
struct PacketFreer
{
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};
struct SwsFreer
{
    void operator()(SwsContext *s) const { sws_freeContext(s); }
};

// The first decodable frame of the stream as RGB, null when there is none.
QImage firstFrame(AVFormatContext *format, int streamIndex)
{
    const AVStream *stream = format->streams[streamIndex];
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return {};
    std::unique_ptr<AVCodecContext, CodecFreer> context(avcodec_alloc_context3(codec));
    // The stream's parameters have to be in the context before avcodec_open2, because the decoder
    // sets itself up from them.
    if (!context || avcodec_parameters_to_context(context.get(), stream->codecpar) < 0
        || avcodec_open2(context.get(), codec, nullptr) < 0)
        return {};
    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    bool flushing = false;
    // A pass reads at most one packet and asks the decoder once for a frame. Packets of other
    // streams and the passes after the end of the file count towards the 600 too, which bounds the
    // work on a file that yields no picture.
    for (int packets = 0; packets < 600; ++packets) {
        if (!flushing) {
            const int read = av_read_frame(format, packet.get());
            if (read < 0) {
                flushing = true;
                // A null packet starts draining: frames the decoder held back for reordering can
                // still come out, and nothing more is read.
                avcodec_send_packet(context.get(), nullptr);
            } else {
                if (packet->stream_index == streamIndex)
                    avcodec_send_packet(context.get(), packet.get());
                // av_read_frame hands over a reference for packets of other streams as well, so it
                // is dropped in both cases.
                av_packet_unref(packet.get());
            }
        }
        const int got = avcodec_receive_frame(context.get(), frame.get());
        if (got == 0) {
            const int w = frame->width;
            const int h = frame->height;
            if (w <= 0 || h <= 0)
                return {};
            std::unique_ptr<SwsContext, SwsFreer> sws(sws_getContext(w, h, AVPixelFormat(frame->format), w, h,
                                                                      AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr,
                                                                      nullptr));
            if (!sws)
                return {};
            QImage image(w, h, QImage::Format_RGB888);
            uint8_t *planes[4] = {image.bits(), nullptr, nullptr, nullptr};
            // QImage pads its lines to 4 bytes, so the stride is not simply 3 * w: a width of 5
            // gives 16 bytes, not 15.
            int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
            sws_scale(sws.get(), frame->data, frame->linesize, 0, h, planes, strides);
            return image;
        }
        // EAGAIN only means that the decoder needs more input. Before draining, other errors also
        // go on to the next packet.
        if (got == AVERROR_EOF || (flushing && got != AVERROR(EAGAIN)))
            return {};
    }
    return {};
}

} // namespace

// C linkage keeps the name unmangled, so it can be looked up by the string in the header.
extern "C" Q_DECL_EXPORT int qvVideoProbeAbi()
{
    return kVideoProbeAbi;
}

extern "C" Q_DECL_EXPORT void qvProbeVideo(const QByteArray &file, qint64 maxDurationMs, ProbedVideo *out)
{
    *out = ProbedVideo();
    AVFormatContext *raw = nullptr;
    if (avformat_open_input(&raw, file.constData(), nullptr, nullptr) < 0)
        return;
    std::unique_ptr<AVFormatContext, FormatCloser> format(raw);
    // Status is set to the failure of the coming step before that step runs, so a plain return
    // reports the right one.
    out->status = ProbedVideo::Status::CannotRead;
    if (avformat_find_stream_info(format.get(), nullptr) < 0)
        return;
    const int streamIndex = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    out->status = ProbedVideo::Status::NoVideo;
    if (streamIndex < 0)
        return;
    out->status = ProbedVideo::Status::Ok;
    const AVStream *stream = format->streams[streamIndex];
    // The container's length is in microseconds: 2500000 / 1000 gives 2500 ms. The stream's is in
    // its own time base: 2560 ticks of 1/1024 s also give 2500 ms.
    if (format->duration > 0)
        out->durationMs = format->duration / (AV_TIME_BASE / 1000);
    else if (stream->duration > 0)
        out->durationMs = qint64(std::floor(stream->duration * av_q2d(stream->time_base) * 1000));
    qint64 width = stream->codecpar->width;
    qint64 height = stream->codecpar->height;
    const AVRational sar = stream->sample_aspect_ratio.num > 0 ? stream->sample_aspect_ratio
                                                               : stream->codecpar->sample_aspect_ratio;
    // Non-square pixels stretch the width: 720 wide at 16:15 is shown 768 wide.
    if (sar.num > 0 && sar.den > 0 && sar.num != sar.den)
        width = width * sar.num / sar.den;
    if (const uint8_t *matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr)) {
        const double rotation = std::fabs(av_display_rotation_get(reinterpret_cast<const int32_t *>(matrix)));
        // A quarter turn either way swaps the sides; 0 and 180 keep them.
        if (std::lround(rotation) % 180 == 90)
            std::swap(width, height);
    }
    out->width = width;
    out->height = height;
    if (out->durationMs <= maxDurationMs)
        out->firstFrame = firstFrame(format.get(), streamIndex);
}
