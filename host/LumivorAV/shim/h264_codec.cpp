/*
 * Wraps OpenH264 behind the H264Encoder and H264Decoder interfaces. The encoder object starts
 * empty and needs a successful open before encode, while the decoder sets itself up in its
 * constructor. Both own their codec instance and release it in the destructor. Pictures pass
 * through I420Frame, whose planes are tightly packed, so the decoder removes the library's row
 * padding.
 */
#include "h264_codec.h"

#include <cstring>
#include <wels/codec_api.h>

namespace lav {
namespace {

class OpenH264Encoder : public H264Encoder
{
public:
    ~OpenH264Encoder() override
    {
        if (m_enc) {
            m_enc->Uninitialize();
            WelsDestroySVCEncoder(m_enc);
        }
    }

    bool open(const EncoderSettings &s, std::string &error) override
    {
        if (WelsCreateSVCEncoder(&m_enc) != 0 || !m_enc) {
            error = "编码器创建失败";
            return false;
        }
        SEncParamExt p;
        m_enc->GetDefaultParams(&p);
        p.iUsageType = CAMERA_VIDEO_REAL_TIME;
        p.iPicWidth = s.width;
        p.iPicHeight = s.height;
        p.fMaxFrameRate = float(s.fps);
        p.iTargetBitrate = s.bitrate;
        // The cap is given in bytes, the library wants bits: the default 100000 bytes/s becomes
        // 800000 bit/s, equal to the default average bitrate.
        p.iMaxBitrate = s.maxBytesPerSecond * 8;
        p.iRCMode = RC_BITRATE_MODE;
        p.uiIntraPeriod = uint32_t(s.keyFrameInterval);
        p.eSpsPpsIdStrategy = CONSTANT_ID;
        p.bEnableFrameSkip = true; // lets the rate control hold the byte-rate cap
        p.iMultipleThreadIdc = 1;
        p.iSpatialLayerNum = 1;
        p.iTemporalLayerNum = 1;
        p.iNumRefFrame = 1;
        // The single spatial layer has its own size, rate and bitrate fields, which must agree
        // with the picture-level values above.
        SSpatialLayerConfig &layer = p.sSpatialLayers[0];
        layer.iVideoWidth = s.width;
        layer.iVideoHeight = s.height;
        layer.fFrameRate = float(s.fps);
        layer.iSpatialBitrate = s.bitrate;
        layer.iMaxSpatialBitrate = s.maxBytesPerSecond * 8;
        layer.uiProfileIdc = PRO_BASELINE;
        layer.sSliceArgument.uiSliceMode = SM_SINGLE_SLICE;
        if (m_enc->InitializeExt(&p) != 0) {
            error = "视频编码器准备失败";
            return false;
        }
        int format = videoFormatI420;
        m_enc->SetOption(ENCODER_OPTION_DATAFORMAT, &format);
        return true;
    }

    bool encode(const I420Frame &f, int64_t timestampMs, bool forceKeyFrame, std::vector<uint8_t> &out,
                bool &keyFrame) override
    {
        out.clear();
        keyFrame = false;
        if (!m_enc)
            return false;
        if (forceKeyFrame)
            m_enc->ForceIntraFrame(true);
        SSourcePicture pic {};
        pic.iColorFormat = videoFormatI420;
        pic.iPicWidth = f.width;
        pic.iPicHeight = f.height;
        pic.iStride[0] = f.width;
        pic.iStride[1] = pic.iStride[2] = f.width / 2;
        // The library's picture struct has non-const plane pointers, hence the casts; the frame
        // must stay alive until EncodeFrame returns.
        pic.pData[0] = const_cast<uint8_t *>(f.y.data());
        pic.pData[1] = const_cast<uint8_t *>(f.u.data());
        pic.pData[2] = const_cast<uint8_t *>(f.v.data());
        pic.uiTimeStamp = timestampMs;
        SFrameBSInfo info {};
        if (m_enc->EncodeFrame(&pic, &info) != cmResultSuccess)
            return false;
        // A skipped frame is a success with `out` empty and keyFrame false, so callers must check
        // `out` before sending.
        if (info.eFrameType == videoFrameTypeSkip)
            return true;
        keyFrame = info.eFrameType == videoFrameTypeIDR;
        for (int l = 0; l < info.iLayerNum; ++l) {
            const SLayerBSInfo &layer = info.sLayerInfo[l];
            // A layer's NAL units lie back to back in pBsBuf with only their lengths listed, so
            // the sum is the number of bytes to copy: lengths 12, 8 and 500 give one copy of 520
            // bytes. Appending layer by layer keeps the stream order.
            size_t size = 0;
            for (int n = 0; n < layer.iNalCount; ++n)
                size += size_t(layer.pNalLengthInByte[n]);
            out.insert(out.end(), layer.pBsBuf, layer.pBsBuf + size);
        }
        return true;
    }

private:
    ISVCEncoder *m_enc = nullptr;
};

class OpenH264Decoder : public H264Decoder
{
public:
    OpenH264Decoder()
    {
        // A null m_dec is the mark of a failed setup; the constructor reports nothing, and decode
        // then returns false for each call.
        if (WelsCreateDecoder(&m_dec) != 0 || !m_dec) {
            m_dec = nullptr;
            return;
        }
        SDecodingParam p {};
        p.sVideoProperty.eVideoBsType = VIDEO_BITSTREAM_AVC;
        p.eEcActiveIdc = ERROR_CON_DISABLE;
        if (m_dec->Initialize(&p) != 0) {
            WelsDestroyDecoder(m_dec);
            m_dec = nullptr;
        }
    }
    ~OpenH264Decoder() override
    {
        if (m_dec) {
            m_dec->Uninitialize();
            WelsDestroyDecoder(m_dec);
        }
    }

    bool decode(const uint8_t *data, size_t len, I420Frame &picture) override
    {
        if (!m_dec)
            return false;
        uint8_t *planes[3] = {};
        SBufferInfo info {};
        const DECODING_STATE st = m_dec->DecodeFrameNoDelay(data, int(len), planes, &info);
        // False covers more than errors: input that yields no picture, such as parameter sets
        // alone, also ends here, with `picture` left untouched.
        if (st != dsErrorFree || info.iBufferStatus != 1)
            return false;
        const int w = info.UsrData.sSystemBuffer.iWidth;
        const int h = info.UsrData.sSystemBuffer.iHeight;
        const int ys = info.UsrData.sSystemBuffer.iStride[0];
        const int cs = info.UsrData.sSystemBuffer.iStride[1];
        picture.allocate(w, h);
        // The planes belong to the decoder, so the pixels are copied out before the next decode.
        // Rows go one by one because the stride can exceed the width: with width 640 and stride
        // 704, row 2 is read at 1408 and written at 1280.
        for (int r = 0; r < h; ++r)
            std::memcpy(picture.y.data() + size_t(r) * size_t(w), planes[0] + size_t(r) * size_t(ys), size_t(w));
        // Both chroma planes share the stride cs and have half the rows and half the columns of
        // luma.
        for (int r = 0; r < h / 2; ++r) {
            std::memcpy(picture.u.data() + size_t(r) * size_t(w / 2), planes[1] + size_t(r) * size_t(cs),
                        size_t(w / 2));
            std::memcpy(picture.v.data() + size_t(r) * size_t(w / 2), planes[2] + size_t(r) * size_t(cs),
                        size_t(w / 2));
        }
        return true;
    }

private:
    ISVCDecoder *m_dec = nullptr;
};

} // namespace

std::unique_ptr<H264Encoder> createOpenH264Encoder()
{
    return std::make_unique<OpenH264Encoder>();
}

std::unique_ptr<H264Decoder> createOpenH264Decoder()
{
    return std::make_unique<OpenH264Decoder>();
}

} // namespace lav
