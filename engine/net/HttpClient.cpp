/*
 * Runs HTTP transfers on one libcurl multi handle, driven by whoever calls Poll. Send wraps the
 * request in a shared State and puts it in the waiting list; the next Poll starts it and moves it
 * to the running list, where libcurl's callbacks fill in the response. A transfer ends through
 * Release, which frees its resources, and Finish, which sets the result that handles see. The
 * client and the handles share the State, so a response outlives the transfer and even the client.
 * The URL helpers at the end use the same libcurl parser as the request check.
 */
#include "engine/net/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <mutex>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "engine/core/Log.h"

namespace engine::net {
namespace {

constexpr const char* LOG_CONTEXT = "HTTP";
constexpr const char* USER_AGENT = "Blockfall";
constexpr const char* ALLOWED_PROTOCOLS = "http,https";

std::string Lower(std::string_view text) {
    std::string lower(text);
    // The character functions need a non-negative value, hence unsigned char: a plain char above
    // 127 could be negative.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

std::string Trim(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return std::string(text.substr(begin, end - begin));
}

void InitCurlOnce() {
    // libcurl's global set-up has to come before other use of the library, and once is enough
    // however many clients are made.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The scheme and host of a URL through libcurl's own parser, so we judge a URL the way it is fetched.
bool ParseUrl(std::string_view url, std::string& scheme, std::string& host) {
    CURLU* parsed = curl_url();
    if (!parsed) return false;
    bool ok = curl_url_set(parsed, CURLUPART_URL, std::string(url).c_str(), 0) == CURLUE_OK;
    char* part = nullptr;
    if (ok && curl_url_get(parsed, CURLUPART_SCHEME, &part, 0) == CURLUE_OK) {
        scheme = Lower(part);
        // Strings returned by curl_url_get belong to the caller and have to be released with
        // curl_free.
        curl_free(part);
    } else {
        ok = false;
    }
    part = nullptr;
    if (ok && curl_url_get(parsed, CURLUPART_HOST, &part, 0) == CURLUE_OK) {
        host = Lower(part);
        curl_free(part);
    } else {
        ok = false;
    }
    curl_url_cleanup(parsed);
    return ok && !host.empty();
}

}  // namespace

std::optional<std::string> HttpResponse::Header(std::string_view name) const {
    const std::string wanted = Lower(name);
    // OnHeader stores names in lower case, so only the wanted name needs converting. For a
    // repeated header the first value wins.
    for (const auto& [key, value] : headers)
        if (key == wanted) return value;
    return std::nullopt;
}

const char* ToString(HttpResponse::Result result) {
    switch (result) {
        case HttpResponse::Result::PENDING: return "pending";
        case HttpResponse::Result::COMPLETED: return "completed";
        case HttpResponse::Result::NETWORK_ERROR: return "network error";
        case HttpResponse::Result::TIMEOUT: return "timeout";
        case HttpResponse::Result::TOO_LARGE: return "too large";
        case HttpResponse::Result::FILE_ERROR: return "file error";
        case HttpResponse::Result::CANCELLED: return "cancelled";
        case HttpResponse::Result::INVALID_REQUEST: return "invalid request";
    }
    return "unknown";
}

// Everything about one request. While the transfer runs, libcurl holds raw pointers into this
// object (the callback data, the error buffer and the private pointer), so it must stay at its
// address and alive until Release has removed the easy handle.
struct HttpRequestHandle::State {
    HttpRequest request;
    HttpResponse response;
    bool cancelRequested = false;
    // Transfer state, touched only by the client.
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::filesystem::path tempPath;
    FILE* file = nullptr;
    bool tooLarge = false;
    bool fileFailed = false;
};

bool HttpRequestHandle::IsDone() const { return state && state->response.result != HttpResponse::Result::PENDING; }

const HttpResponse& HttpRequestHandle::GetResponse() const {
    // An empty handle gets this shared blank response, whose result stays PENDING, in line with
    // IsDone returning false.
    static const HttpResponse none;
    return state ? state->response : none;
}

void HttpRequestHandle::Cancel() const {
    // Only a flag is set; Poll does the stopping. A request that is already done keeps its result.
    if (state) state->cancelRequested = true;
}

struct HttpClient::Impl {
    using State = HttpRequestHandle::State;
    CURLM* multi = nullptr;
    std::vector<std::shared_ptr<State>> waiting;  // sent, not yet handed to libcurl
    std::vector<std::shared_ptr<State>> running;

    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        State& state = *static_cast<State*>(user);
        const size_t bytes = size * count;
        // Checked before the chunk is stored, so the limit is never passed: with a limit of 100
        // and 90 bytes received, a chunk of 20 is refused and bodyBytes stays 90.
        if (state.response.bodyBytes + bytes > state.request.maxBodyBytes) {
            state.tooLarge = true;
            return 0;  // libcurl stops the transfer with a write error
        }
        state.response.bodyBytes += bytes;
        if (state.file) {
            if (std::fwrite(data, 1, bytes, state.file) != bytes) {
                state.fileFailed = true;
                return 0;
            }
        } else {
            state.response.body.append(data, bytes);
        }
        return bytes;
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        State& state = *static_cast<State*>(user);
        const std::string_view line(data, size * count);
        // Every answer (a redirect, "100 Continue") starts with its status line: keep only the last one's headers.
        if (line.starts_with("HTTP/")) {
            state.response.headers.clear();
        } else if (const size_t colon = line.find(':'); colon != std::string_view::npos) {
            state.response.headers.emplace_back(Lower(Trim(line.substr(0, colon))), Trim(line.substr(colon + 1)));
        }
        return size * count;
    }

    // Sets the final result, which makes IsDone true. Failures lose their status and partial body,
    // but headers and bodyBytes keep what had arrived.
    void Finish(State& state, HttpResponse::Result result, std::string error) {
        state.response.result = result;
        state.response.error = std::move(error);
        if (result != HttpResponse::Result::COMPLETED) {
            state.response.status = 0;
            state.response.body.clear();
        }
    }

    // Frees whatever the transfer holds and resets each field, so it works on a half-started
    // request and may be called twice. The easy handle leaves the multi handle before being
    // cleaned up, and the header list goes after the easy handle that refers to it. A null easy
    // also tells Poll to drop the request from the running list.
    void Release(State& state) {
        if (state.easy) {
            curl_multi_remove_handle(multi, state.easy);
            curl_easy_cleanup(state.easy);
            state.easy = nullptr;
        }
        if (state.headerList) {
            curl_slist_free_all(state.headerList);
            state.headerList = nullptr;
        }
        if (state.file) {
            std::fclose(state.file);
            state.file = nullptr;
        }
        // Any temporary file still named here is deleted, which is why Complete clears the path
        // after a successful rename.
        if (!state.tempPath.empty()) {
            std::error_code ignored;
            std::filesystem::remove(state.tempPath, ignored);
            state.tempPath.clear();
        }
    }

    // Opens the temporary file beside the target, unique to this process and transfer.
    bool OpenTempFile(State& state) {
        const std::filesystem::path& target = state.request.downloadTo;
        std::error_code ec;
        // An error here needs no check of its own: without the folder, mkstemp fails just below.
        if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
        std::string pattern = target.string() + ".part-XXXXXX";
        // mkstemp replaces the six X characters in place, so pattern then holds the real name.
        // Being in the target's folder, the file can later be renamed without crossing file
        // systems.
        const int fd = mkstemp(pattern.data());
        if (fd < 0) return false;
        state.file = fdopen(fd, "wb");
        if (!state.file) {
            close(fd);
            // tempPath isn't set yet, so Release wouldn't find this file and it has to be removed
            // here.
            std::filesystem::remove(pattern, ec);
            return false;
        }
        state.tempPath = pattern;
        return true;
    }

    // Prepares one transfer and hands it to libcurl. A request that fails on the way is finished
    // at once and never enters the running list; from the temporary file onwards, that means
    // calling Release first.
    void Start(const std::shared_ptr<State>& statePtr) {
        State& state = *statePtr;
        const HttpRequest& request = state.request;
        if (!IsHttpUrl(request.url)) {
            Finish(state, HttpResponse::Result::INVALID_REQUEST, "not an http or https URL: " + request.url);
            return;
        }
        if (!request.downloadTo.empty() && !OpenTempFile(state)) {
            Finish(state, HttpResponse::Result::FILE_ERROR, "cannot create a file beside " + request.downloadTo.string());
            return;
        }
        state.easy = curl_easy_init();
        if (!state.easy) {
            Release(state);
            Finish(state, HttpResponse::Result::INVALID_REQUEST, "curl_easy_init failed");
            return;
        }
        CURL* easy = state.easy;
        for (const auto& [name, value] : request.headers)
            state.headerList = curl_slist_append(state.headerList, (name + ": " + value).c_str());
        bool ok = curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str()) == CURLE_OK;
        // The protocol limits must be accepted, for the first URL and for redirects alike;
        // otherwise ok turns false and the request is refused rather than sent without them.
        ok = ok && curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, ALLOWED_PROTOCOLS) == CURLE_OK;
        ok = ok && curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, ALLOWED_PROTOCOLS) == CURLE_OK;
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
        // Keeps libcurl from using signals for its timeouts, which would affect the whole process.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_USERAGENT, USER_AGENT);
        // libcurl wants milliseconds: 2.5 seconds becomes 2500. It reads 0 as no time limit, so a
        // timeout of 0 seconds doesn't mean "give up at once".
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeoutSeconds * 1000.0f));
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeoutSeconds * 1000.0f));
        // Lets libcurl refuse a body whose announced length is too big before reading it. OnBody
        // still counts bytes, as a server need not announce a length.
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
        // libcurl keeps a pointer to this list rather than a copy, so the list stays in the State
        // until Release.
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, state.headerList);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::OnBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &state);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &state);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, state.errorBuffer);
        // Lets Poll get from a finished easy handle back to its State.
        curl_easy_setopt(easy, CURLOPT_PRIVATE, &state);
        if (!ok || curl_multi_add_handle(multi, easy) != CURLM_OK) {
            Release(state);
            Finish(state, HttpResponse::Result::INVALID_REQUEST, "libcurl refused the request for " + request.url);
            return;
        }
        running.push_back(statePtr);
    }

    // Turns libcurl's outcome into a response. Any answer from the server counts as COMPLETED: a
    // 404 for a download ends that way too, with fileWritten false and its temporary file deleted
    // by Release.
    void Complete(State& state, CURLcode code) {
        if (code == CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(state.easy, CURLINFO_RESPONSE_CODE, &status);
            state.response.status = status;
            if (state.file) {
                // The file is renamed into place only when it holds a whole, non-empty 200 body.
                bool written = std::fflush(state.file) == 0 && fsync(fileno(state.file)) == 0;
                // fclose stands first so that the file is closed even if flushing failed. Its own
                // result counts as well, since a late write error can show up there.
                written = std::fclose(state.file) == 0 && written;
                state.file = nullptr;
                if (!written) {
                    Release(state);
                    Finish(state, HttpResponse::Result::FILE_ERROR, "cannot write " + state.request.downloadTo.string());
                    return;
                }
                if (status == 200 && state.response.bodyBytes > 0) {
                    std::error_code ec;
                    std::filesystem::rename(state.tempPath, state.request.downloadTo, ec);
                    if (ec) {
                        Release(state);
                        Finish(state, HttpResponse::Result::FILE_ERROR,
                               "cannot rename into " + state.request.downloadTo.string() + ": " + ec.message());
                        return;
                    }
                    state.tempPath.clear();
                    state.response.fileWritten = true;
                }
            }
            Release(state);
            Finish(state, HttpResponse::Result::COMPLETED, {});
            return;
        }
        // The buffer usually has more detail than the general text for the code, but libcurl may
        // leave it empty.
        std::string error = state.errorBuffer[0] ? state.errorBuffer : curl_easy_strerror(code);
        HttpResponse::Result result = HttpResponse::Result::NETWORK_ERROR;
        // When OnBody stops a transfer, libcurl reports a plain write error whatever the reason,
        // so the two flags tell an oversized body from a failed file write.
        if (code == CURLE_OPERATION_TIMEDOUT) result = HttpResponse::Result::TIMEOUT;
        else if (state.tooLarge || code == CURLE_FILESIZE_EXCEEDED) result = HttpResponse::Result::TOO_LARGE;
        else if (state.fileFailed) result = HttpResponse::Result::FILE_ERROR;
        else if (code == CURLE_UNSUPPORTED_PROTOCOL || code == CURLE_URL_MALFORMAT) result = HttpResponse::Result::INVALID_REQUEST;
        Release(state);
        Finish(state, result, std::move(error));
    }

    // One step for all requests: start the waiting ones, stop the cancelled ones, let libcurl move
    // data, then complete what has finished.
    void Poll() {
        for (const auto& state : waiting) {
            // A request cancelled before its first Poll ends here without touching the network.
            if (state->cancelRequested) Finish(*state, HttpResponse::Result::CANCELLED, "cancelled");
            else Start(state);
        }
        waiting.clear();
        for (const auto& state : running) {
            if (!state->cancelRequested || !state->easy) continue;
            Release(*state);
            Finish(*state, HttpResponse::Result::CANCELLED, "cancelled");
        }
        int stillRunning = 0;
        curl_multi_perform(multi, &stillRunning);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            State* state = nullptr;
            // libcurl's message is valid only until its easy handle is removed, so the State and
            // the result code are both taken from it before Complete calls Release.
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &state);
            if (state) Complete(*state, message->data.result);
        }
        // Erasing waits until the messages are handled, because this list may hold the last
        // reference to a State that the loop reaches by raw pointer.
        std::erase_if(running, [](const std::shared_ptr<State>& state) { return state->easy == nullptr; });
    }
};

HttpClient::HttpClient() : impl(std::make_unique<Impl>()) {
    InitCurlOnce();
    impl->multi = curl_multi_init();
    if (!impl->multi) Log::Error("curl_multi_init failed: no request will be sent", LOG_CONTEXT);
}

HttpClient::~HttpClient() {
    // Handles may outlive the client, so every unfinished request gets a final result here;
    // otherwise its holder would wait forever. Release needs the multi handle, which is therefore
    // cleaned up last.
    for (const auto& state : impl->running) {
        impl->Release(*state);
        impl->Finish(*state, HttpResponse::Result::CANCELLED, "the client was closed");
    }
    for (const auto& state : impl->waiting) impl->Finish(*state, HttpResponse::Result::CANCELLED, "the client was closed");
    if (impl->multi) curl_multi_cleanup(impl->multi);
}

HttpRequestHandle HttpClient::Send(HttpRequest request) {
    auto state = std::make_shared<HttpRequestHandle::State>();
    state->request = std::move(request);
    // Without a multi handle Poll does nothing, so the request must be finished right here to
    // become done.
    if (!impl->multi) impl->Finish(*state, HttpResponse::Result::INVALID_REQUEST, "no libcurl multi handle");
    else impl->waiting.push_back(state);
    return HttpRequestHandle(std::move(state));
}

HttpRequestHandle HttpClient::Get(std::string url, float timeoutSeconds) {
    HttpRequest request;
    request.url = std::move(url);
    request.timeoutSeconds = timeoutSeconds;
    // The connect limit never exceeds the total: a timeout of 3 gives 3 seconds to connect, and
    // one of 60 leaves the default 10.
    request.connectTimeoutSeconds = std::min(request.connectTimeoutSeconds, timeoutSeconds);
    return Send(std::move(request));
}

void HttpClient::Poll() {
    if (impl->multi) impl->Poll();
}

size_t HttpClient::GetPendingCount() const { return impl->waiting.size() + impl->running.size(); }

bool IsHttpUrl(std::string_view url) {
    std::string scheme, host;
    return ParseUrl(url, scheme, host) && (scheme == "http" || scheme == "https");
}

bool IsHttpsUrl(std::string_view url) {
    std::string scheme, host;
    return ParseUrl(url, scheme, host) && scheme == "https";
}

bool IsLoopbackUrl(std::string_view url) {
    std::string scheme, host;
    if (!ParseUrl(url, scheme, host)) return false;
    if (host == "localhost" || host == "[::1]" || host == "::1") return true;
    // 127.0.0.0/8 written as four decimal parts
    unsigned a = 0, b = 0, c = 0, d = 0;
    char tail = 0;
    return std::sscanf(host.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) == 4 && a == 127 && b < 256 &&
           c < 256 && d < 256;
}

std::string UrlEncode(std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string encoded;
    // Works byte by byte, so a space becomes "%20" and a two-byte UTF-8 letter such as C3 A9
    // becomes "%C3%A9". The unsigned type keeps c >> 4 within the 16 digits.
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += HEX[c >> 4];
            encoded += HEX[c & 15];
        }
    }
    return encoded;
}

}  // namespace engine::net
