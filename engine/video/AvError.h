// FFmpeg's text for one of its error codes, shared by the video decoder and the recorder.
#pragma once

#include <string>

extern "C" {
#include <libavutil/error.h>
}

namespace engine {

inline std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace engine
