/*
 * Turns one video stream into RGBA pictures with a pull loop: ReadFrame asks the codec for a
 * picture first and feeds it another packet only when none is ready. Open sets up the demuxer and
 * codec, then calls ReadFrame itself and parks the result in firstFrame for the caller's first
 * read. Rewind seeks the same demuxer and flushes the codec, after which the same loop carries on.
 * Width and height are fixed in Open before any conversion, and later pictures are scaled to them.
 */
#include "engine/video/VideoDecoder.h"
#include "engine/video/AvError.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <system_error>

namespace engine {

// Owns the FFmpeg handles. Each is null until Open creates it, and the free calls below accept
// null, so Open may return at any step and leave the cleanup to the destructor.
struct VideoDecoder::Impl {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int streamIndex = -1;
    AVRational timeBase{1, 1};
    int64_t startTime = 0;  // the stream's first timestamp, in timeBase units
    bool draining = false;  // the demuxer is done; the decoder gives back what it holds

    ~Impl() {
        av_packet_free(&packet);
        av_frame_free(&frame);
        sws_freeContext(scaler);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

// Defined here because unique_ptr can delete Impl only where the type is complete.
VideoDecoder::~VideoDecoder() = default;

std::unique_ptr<VideoDecoder> VideoDecoder::Open(const std::filesystem::path& path, std::string& error) {
    const std::string file = path.string();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = file + ": no such video file";
        return nullptr;
    }
    av_log_set_level(AV_LOG_ERROR);  // a damaged file is reported here, once, with its name
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<VideoDecoder> decoder(new VideoDecoder());
    decoder->impl = std::make_unique<Impl>();
    decoder->path = path;
    Impl& v = *decoder->impl;
    // On failure this frees the context and sets v.format back to null, leaving nothing to close
    // twice.
    int result = avformat_open_input(&v.format, file.c_str(), nullptr, nullptr);
    if (result < 0) {
        error = file + ": not a video file (" + AvError(result) + ")";
        return nullptr;
    }
    result = avformat_find_stream_info(v.format, nullptr);
    if (result < 0) {
        error = file + ": not a video file (" + AvError(result) + ")";
        return nullptr;
    }
    const AVCodec* codec = nullptr;
    v.streamIndex = av_find_best_stream(v.format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (v.streamIndex < 0 || !codec) {
        error = file + (v.streamIndex == AVERROR_DECODER_NOT_FOUND ? ": no decoder for its video" : ": holds no video");
        return nullptr;
    }
    AVStream* stream = v.format->streams[v.streamIndex];
    v.codec = avcodec_alloc_context3(codec);
    v.frame = av_frame_alloc();
    v.packet = av_packet_alloc();
    if (!v.codec || !v.frame || !v.packet) {
        error = "out of memory for the video decoder";
        return nullptr;
    }
    // Copies the container's size, format and extra data into the codec context; avcodec_open2
    // needs them, so this comes first.
    avcodec_parameters_to_context(v.codec, stream->codecpar);
    v.codec->thread_count = 1;  // small videos on the frame loop: no threads of the decoder's own
    result = avcodec_open2(v.codec, codec, nullptr);
    if (result < 0) {
        error = file + ": the " + codec->name + " decoder did not open (" + AvError(result) + ")";
        return nullptr;
    }
    decoder->width = v.codec->width;
    decoder->height = v.codec->height;
    // Checked before any picture buffer is sized: at the limit a picture takes 4096 x 4096 x 4 =
    // 67,108,864 bytes.
    if (decoder->width < 1 || decoder->height < 1 || decoder->width > MAX_SIDE || decoder->height > MAX_SIDE) {
        error = file + ": a video of " + std::to_string(decoder->width) + "x" + std::to_string(decoder->height) +
                " pixels is not played (1 to " + std::to_string(MAX_SIDE) + " a side)";
        return nullptr;
    }
    v.timeBase = stream->time_base;
    v.startTime = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    const AVRational rate = av_guess_frame_rate(v.format, stream, nullptr);
    // A rate of 30000/1001 gives 1001/30000, about 0.0334 seconds; an unknown rate keeps the
    // default of 1/25.
    if (rate.num > 0 && rate.den > 0) decoder->frameDuration = av_q2d(av_inv_q(rate));
    // The first picture now: a file whose stream does not decode is refused here.
    std::string why;
    if (decoder->ReadFrame(decoder->firstFrame, why) != Result::FRAME) {
        error = file + ": no picture decodes" + (why.empty() ? std::string() : " (" + why + ")");
        return nullptr;
    }
    // Raised only after the read above: with the flag already set, ReadFrame would hand back the
    // empty firstFrame instead of decoding.
    decoder->hasFirstFrame = true;
    return decoder;
}

VideoDecoder::Result VideoDecoder::ReadFrame(Frame& out, std::string& error) {
    if (!impl) return Result::END;
    if (hasFirstFrame) {
        hasFirstFrame = false;
        out = std::move(firstFrame);
        return Result::FRAME;
    }
    Impl& v = *impl;
    while (true) {
        int result = avcodec_receive_frame(v.codec, v.frame);
        if (result == 0) {
            // Every picture comes out at the first picture's size, whatever the stream does later.
            v.scaler = sws_getCachedContext(v.scaler, v.frame->width, v.frame->height,
                                            static_cast<AVPixelFormat>(v.frame->format), width, height, AV_PIX_FMT_RGBA,
                                            SWS_BILINEAR, nullptr, nullptr, nullptr);
            if (!v.scaler) {
                av_frame_unref(v.frame);
                error = "no colour conversion for the video's pictures";
                return Result::ERROR;
            }
            out.rgba.resize(static_cast<size_t>(width) * height * 4);
            uint8_t* target[4] = {out.rgba.data(), nullptr, nullptr, nullptr};
            // Rows are packed with no padding, as VideoPlayer::ShowPicture expects when it copies
            // width * 4 bytes a row.
            const int stride[4] = {width * 4, 0, 0, 0};
            sws_scale(v.scaler, v.frame->data, v.frame->linesize, 0, v.frame->height, target, stride);
            // With a time base of 1/12800 and a start of 1024, a timestamp of 1536 gives 512/12800
            // = 0.04 seconds. Times before the start are clamped to 0.
            const int64_t pts = v.frame->best_effort_timestamp;
            out.time = pts != AV_NOPTS_VALUE
                           ? std::max(0.0, static_cast<double>(pts - v.startTime) * av_q2d(v.timeBase))
                           : static_cast<double>(framesRead) * frameDuration;
            ++framesRead;
            av_frame_unref(v.frame);
            return Result::FRAME;
        }
        if (result == AVERROR_EOF) return Result::END;
        if (result != AVERROR(EAGAIN)) {
            error = "the video does not decode (" + AvError(result) + ")";
            return Result::ERROR;
        }
        // No packets are left to feed, so a decoder still asking for one has nothing more to give.
        if (v.draining) return Result::END;
        result = av_read_frame(v.format, v.packet);
        if (result < 0) {
            // The end of the file (or a cut one): the decoder gives back the pictures it still holds.
            v.draining = true;
            avcodec_send_packet(v.codec, nullptr);
            continue;
        }
        // Packets of other streams, such as sound, are dropped; result then keeps the read's
        // success. Damaged data is tolerated below, so one bad packet does not end the video.
        if (v.packet->stream_index == v.streamIndex) result = avcodec_send_packet(v.codec, v.packet);
        av_packet_unref(v.packet);
        if (result < 0 && result != AVERROR(EAGAIN) && result != AVERROR_INVALIDDATA) {
            error = "the video does not decode (" + AvError(result) + ")";
            return Result::ERROR;
        }
    }
}

bool VideoDecoder::Rewind(std::string& error) {
    if (!impl) return false;
    Impl& v = *impl;
    // A parked first picture is dropped, or it would come out once from firstFrame and again from
    // the decoder.
    hasFirstFrame = false;
    const int result = av_seek_frame(v.format, v.streamIndex, v.startTime, AVSEEK_FLAG_BACKWARD);
    if (result < 0) {
        error = path.string() + ": cannot go back to the start (" + AvError(result) + ")";
        return false;
    }
    // Must follow the seek: it discards pictures from the old position and takes the codec out of
    // draining, where it would go on answering AVERROR_EOF.
    avcodec_flush_buffers(v.codec);
    v.draining = false;
    framesRead = 0;
    return true;
}

}  // namespace engine
