/*
 * Encodes RGBA pictures into a video file with FFmpeg. Open prepares the container, encoder and
 * colour conversion, AddFrame converts and encodes one picture at a time, and Finish drains the
 * encoder and closes the file. Impl owns the FFmpeg objects and frees those that exist, so Open
 * can stop at any step by dropping the recorder. After a failed frame AddFrame refuses further
 * ones, yet Finish still tries to complete the file. The destructor runs Finish too.
 */
#include "engine/render/VideoRecorder.h"
#include "engine/video/AvError.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "engine/core/Log.h"

namespace engine {
namespace {

constexpr const char* LOG_TAG = "Record";

}  // namespace

struct VideoRecorder::Impl {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    bool headerWritten = false;
    bool finished = false;

    // Members may still be null when Open stopped early, and these free functions accept that. The
    // file is closed before the format context that holds its handle; formats flagged AVFMT_NOFILE
    // do their own output and have no handle to close here.
    ~Impl() {
        av_packet_free(&packet);
        av_frame_free(&frame);
        sws_freeContext(scaler);
        avcodec_free_context(&codec);
        if (format) {
            if (format->pb && !(format->oformat->flags & AVFMT_NOFILE)) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    // Sends a frame (null: drain) and writes every packet that comes out.
    int Encode(AVFrame* input) {
        int result = avcodec_send_frame(codec, input);
        if (result < 0) return result;
        while (true) {
            result = avcodec_receive_packet(codec, packet);
            // One frame may give no packet or several, so the encoder is emptied each time. EAGAIN
            // means it wants more input and EOF that draining is complete; both count as success.
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return 0;
            if (result < 0) return result;
            // The encoder counts in frames, but writing the header may have given the stream a
            // finer unit. At 30 fps with a stream unit of 1/15360 s, timestamp 3 becomes 1536.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // This call takes over the packet's data and leaves the packet blank, ready for the
            // next round.
            result = av_interleaved_write_frame(format, packet);
            if (result < 0) return result;
        }
    }
};

VideoRecorder::~VideoRecorder() {
    Finish();
}

std::unique_ptr<VideoRecorder> VideoRecorder::Open(const std::filesystem::path& path, int width, int height, int fps,
                                                   std::string& error) {
    // A width or height of 1 would be rounded down to 0 below, and a rate of 0 would make the time
    // base invalid.
    if (width < 2 || height < 2 || fps < 1) {
        error = "a video needs at least 2 × 2 pixels and 1 frame a second";
        return nullptr;
    }
    // The level applies to FFmpeg's logging in the whole process, not just to this recorder.
    av_log_set_level(AV_LOG_WARNING);  // the encoder's own banner is not the game's business
    std::unique_ptr<VideoRecorder> recorder(new VideoRecorder());
    recorder->impl = std::make_unique<Impl>();
    recorder->sourceWidth = width;
    recorder->sourceHeight = height;
    recorder->fps = fps;
    Impl& v = *recorder->impl;
    const std::string file = path.string();
    int result = avformat_alloc_output_context2(&v.format, nullptr, nullptr, file.c_str());
    if (result < 0 || !v.format) {
        error = file + ": no video container for this file name (" + AvError(result) + ")";
        return nullptr;
    }
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!encoder) encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!encoder) {
        error = "no H.264 or MPEG-4 video encoder in this FFmpeg";
        return nullptr;
    }
    recorder->codecName = encoder->name;
    v.stream = avformat_new_stream(v.format, nullptr);
    v.codec = avcodec_alloc_context3(encoder);
    v.frame = av_frame_alloc();
    v.packet = av_packet_alloc();
    if (!v.stream || !v.codec || !v.frame || !v.packet) {
        error = "out of memory for the video encoder";
        return nullptr;
    }
    // 4:2:0 chroma takes even sizes.
    v.codec->width = width & ~1;
    // Clearing the lowest bit drops an odd last column or row: 541 × 961 is encoded as 540 × 960.
    v.codec->height = height & ~1;
    v.codec->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick lasts one frame, which lets AddFrame use the frame count as the timestamp.
    v.codec->time_base = AVRational{1, fps};
    v.codec->framerate = AVRational{fps, 1};
    // At most two seconds between key frames, 60 frames at 30 fps, so seeking never has far to
    // decode.
    v.codec->gop_size = fps * 2;
    v.codec->max_b_frames = 0;
    if (encoder->id == AV_CODEC_ID_MPEG4) v.codec->bit_rate = 4'000'000;
    // Some containers keep the codec's headers in their own header instead of in the stream. The
    // encoder has to know this before it is opened.
    if (v.format->oformat->flags & AVFMT_GLOBALHEADER) v.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    if (encoder->id == AV_CODEC_ID_H264) {
        av_dict_set(&options, "preset", "veryfast", 0);
        av_dict_set(&options, "crf", "20", 0);
    }
    result = avcodec_open2(v.codec, encoder, &options);
    // Options the encoder did not recognise remain in the dictionary instead of failing the open,
    // so it is freed whatever the result.
    av_dict_free(&options);
    if (result < 0) {
        error = std::string("the ") + encoder->name + " encoder did not open (" + AvError(result) + ")";
        return nullptr;
    }
    // Copied only after opening, when the encoder has filled in its final parameters and header
    // data.
    avcodec_parameters_from_context(v.stream->codecpar, v.codec);
    v.stream->time_base = v.codec->time_base;
    v.stream->avg_frame_rate = v.codec->framerate;
    if (!(v.format->oformat->flags & AVFMT_NOFILE)) {
        result = avio_open(&v.format->pb, file.c_str(), AVIO_FLAG_WRITE);
        if (result < 0) {
            error = file + ": cannot be written (" + AvError(result) + ")";
            return nullptr;
        }
    }
    result = avformat_write_header(v.format, nullptr);
    if (result < 0) {
        error = file + ": the video header could not be written (" + AvError(result) + ")";
        return nullptr;
    }
    // Finish writes a trailer only when this is set, since a trailer without a header is not
    // allowed. If a later step of Open fails, the destructor still ends the file properly.
    v.headerWritten = true;
    v.frame->format = v.codec->pix_fmt;
    v.frame->width = v.codec->width;
    v.frame->height = v.codec->height;
    // The buffer's size follows from the format, width and height set just above.
    if (av_frame_get_buffer(v.frame, 0) < 0) {
        error = "out of memory for the video frames";
        return nullptr;
    }
    v.scaler = sws_getContext(v.codec->width, v.codec->height, AV_PIX_FMT_RGBA, v.codec->width, v.codec->height,
                              AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!v.scaler) {
        error = "no colour conversion for the video frames";
        return nullptr;
    }
    Log::Info("Recording " + file + " (" + std::to_string(v.codec->width) + "x" + std::to_string(v.codec->height) +
                  ", " + std::to_string(fps) + " fps, " + recorder->codecName + ")",
              LOG_TAG);
    return recorder;
}

bool VideoRecorder::AddFrame(std::span<const uint8_t> rgba) {
    if (!impl || impl->finished || failed) return false;
    Impl& v = *impl;
    // The cast makes the whole product size_t, so large sizes don't overflow int. A 540 × 960
    // frame needs 2,073,600 bytes; bytes beyond the needed size are ignored.
    if (rgba.size() < static_cast<size_t>(sourceWidth) * sourceHeight * 4) {
        Log::Error("A recorded frame is smaller than the video's size; recording stops", LOG_TAG);
        failed = true;
        return false;
    }
    // The encoder may still hold the previous picture's buffer; in that case the frame gets a new
    // one, so the old picture isn't overwritten.
    if (av_frame_make_writable(v.frame) < 0) {
        failed = true;
        return false;
    }
    const uint8_t* source[1] = {rgba.data()};
    // The stride spans the full source row even when the last column is dropped: at width 541 it
    // is 2164 bytes, of which 2160 are read.
    const int stride[1] = {sourceWidth * 4};
    sws_scale(v.scaler, source, stride, 0, v.codec->height, v.frame->data, v.frame->linesize);
    v.frame->pts = frameCount;
    const int result = v.Encode(v.frame);
    if (result < 0) {
        Log::Error("A frame could not be encoded (" + AvError(result) + "); recording stops", LOG_TAG);
        failed = true;
        return false;
    }
    // Raised only after success, so timestamps run on without gaps.
    ++frameCount;
    return true;
}

bool VideoRecorder::Finish() {
    // Later calls answer true whatever the first one returned, so the first answer is the one that
    // tells of a failure.
    if (!impl || impl->finished) return true;
    Impl& v = *impl;
    v.finished = true;
    bool ok = !failed;
    if (v.headerWritten) {
        // The null frame brings out the pictures the encoder still holds. They must be written
        // before the trailer, which closes the container.
        if (v.Encode(nullptr) < 0) ok = false;
        if (av_write_trailer(v.format) < 0) ok = false;
    }
    if (v.format && v.format->pb && !(v.format->oformat->flags & AVFMT_NOFILE)) avio_closep(&v.format->pb);
    Log::Info("Recorded " + std::to_string(frameCount) + " frames", LOG_TAG);
    return ok;
}

}  // namespace engine
