/*
 * Plays a media file with FFmpeg. A read thread opens the file when open does not block the
 * caller, demuxes into one packet backlog per stream, decodes, runs video through a filter for the
 * playback speed, and queues pictures and interleaved 16-bit sound chunks. A presenter thread
 * scales each picture the clock has reached into a bitmap for onPicture and queues the end event,
 * while the mixer pulls the sound through fillPcm. While that sound plays it drives the clock;
 * otherwise the millisecond tick, scaled by the speed, does. All state shared by these threads and
 * the public calls is guarded by m, and every queued picture and chunk carries the serial of its
 * seek or close, so older ones are dropped.
 */
#include "media/AVPlayer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/hwcontext.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdarg>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "core/MyLog.h"
#include "core/StringUtilsSystem.h"
#include "media/AudioOut.h"
#include "media/MediaSources.h"
#include "media/MediaTime.h"
#include "ui/App.h"

namespace media {

namespace {

// These are the queue limits: the read thread stops decoding a stream once its queue holds 8
// pictures or half a second of sound, and the presenter or mixer wakes it again when it takes from
// the queue.
constexpr std::size_t kMaxFrames = 8;
constexpr double kMaxSoundSeconds = 0.5;
// Packets read ahead for one stream while the other one's queue is full.
constexpr std::size_t kMaxBacklogBytes = 64u << 20;
// Tolerance in seconds when a frame's time is compared with the clock or a seek target.
constexpr double kEpsilon = 1e-6;
// A picture this far behind the clock is not shown.
constexpr double kLateSeconds = 0.1;
// The sound clock moves on between two mixer calls by at most this much.
constexpr std::int64_t kSoundExtrapolateMs = 50;
// With sound that does not start, the clock runs on the tick after this long.
constexpr std::int64_t kSoundStartWaitMs = 500;

// Returns FFmpeg's text for an error code, for the log and for failure reasons.
std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

// time is in seconds from the source's start, with startTime taken off and already turned back
// from the speed filter's stretched timestamps. serial is readSerial at decoding time; it is
// compared with serial to drop pictures of an earlier seek.
struct QueuedFrame {
    FramePtr frame;
    double time = 0;
    int serial = 0;
};

// frames() counts sample frames, so with two channels 2048 samples make 1024 frames. offset counts
// the frames the mixer or a skip has already used.
struct SoundChunk {
    std::vector<std::int16_t> samples;  // interleaved stereo
    std::size_t offset = 0;             // frames taken
    double time = 0;                    // of the first sample
    int serial = 0;
    std::size_t frames() const { return samples.size() / AudioOut::kChannels; }
};

// The process's hardware decoding device, made once; nothing when there is none.
AVBufferRef* vaapiDevice() {
    // The device is created at most once per process, under the lock. A failure is remembered
    // through tried, so later decoders go to software without trying again. Each decoder takes its
    // own reference to the device.
    static std::mutex mutex;
    static bool tried = false;
    static AVBufferRef* device = nullptr;
    std::lock_guard lock(mutex);
    if (!tried) {
        tried = true;
        const int ret = av_hwdevice_ctx_create(&device, AV_HWDEVICE_TYPE_VAAPI, nullptr, nullptr, 0);
        if (ret < 0) {
            device = nullptr;
            mlog::info("VAAPI not available (" + avError(ret) + "), decoding in software");
        } else {
            mlog::info("VAAPI decoding available");
        }
    }
    return device;
}

// This is set as the decoder's get_format. It picks VAAPI frames whenever the decoder offers them,
// and otherwise leaves the pick to FFmpeg's default.
AVPixelFormat pickHardwareFormat(AVCodecContext* ctx, const AVPixelFormat* formats) {
    for (const AVPixelFormat* p = formats; *p != AV_PIX_FMT_NONE; ++p) {
        if (*p == AV_PIX_FMT_VAAPI) return *p;
    }
    return avcodec_default_get_format(ctx, formats);
}

// Walks the codec's hardware configurations until none is left. It returns true only for a VAAPI
// configuration that works with a device context, which is the kind openDecoder hands over.
bool codecSupportsVaapi(const AVCodec* codec) {
    for (int i = 0;; ++i) {
        const AVCodecHWConfig* config = avcodec_get_hw_config(codec, i);
        if (!config) return false;
        if ((config->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX) && config->device_type == AV_HWDEVICE_TYPE_VAAPI)
            return true;
    }
}

// FFmpeg's own messages go to the program log's debug level instead of the console.
void logLine(void* avcl, int level, const char* format, va_list args) {
    // FFmpeg log levels grow toward less severe, so only errors and worse pass, and only while
    // debug logging is on. Trailing line ends are cut off.
    if (level > AV_LOG_ERROR || mlog::debugLevel <= 0) return;
    char line[1024];
    int prefix = 1;
    av_log_format_line2(avcl, level, format, args, line, sizeof line, &prefix);
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    mlog::debug("FFmpeg: " + text);
}

void routeLog() {
    static std::once_flag once;
    // The callback is process-wide, so it is set only once, by whichever player is made first.
    std::call_once(once, [] { av_log_set_callback(&logLine); });
}

}  // namespace

// Any value other than PLAY and PAUSED reads as STOPPED.
const char* playerStateText(PlayerState state) {
    switch (state) {
        case PlayerState::PLAY: return "PLAY";
        case PlayerState::PAUSED: return "PAUSED";
        case PlayerState::STOPPED: break;
    }
    return "STOPPED";
}

// Holds the shared state of one player. As a PcmSource it lets the mixer pull its sound through
// fillPcm. The sections below say which thread may touch each field and which fields need m.
struct AVPlayer::Impl : PcmSource {
    AVPlayer* owner = nullptr;
    std::string name;
    bool sound = false;
    AudioOut* audio = nullptr;

    // These settings are stored without m by the owner's calls and are read by open, by the
    // decoder set-up and by the clock.
    std::atomic<bool> openBlocking{true};
    std::atomic<bool> hwDecoding{false};
    std::atomic<bool> musicThroughMixer{false};
    std::atomic<bool> tickClock{false};
    std::string seekErrorText = "Seek: ";
    std::atomic<double> volume{1.0};

    mutable std::mutex m;
    std::condition_variable readCv, presentCv, doneCv;
    std::thread reader, presenter;
    // Set by close under m. Both loops and FFmpeg's interrupt callback read it; the callback uses
    // it to abort an open or read that is blocked in I/O.
    bool quit = false;
    // Counts what may give the read thread work (room in a queue, a seek).
    std::uint64_t readWake = 0;
    // Queued events of this opening live as long as it.
    std::shared_ptr<int> alive = std::make_shared<int>(0);

    // ---- The open file
    std::string file;
    // opening means the read thread is still opening the file (the non-blocking case); opened
    // means the streams and decoders are ready. open and close set them, and readLoop ends
    // opening.
    bool opened = false;
    bool opening = false;
    bool music = false;
    AVFormatContext* fmt = nullptr;
    AVCodecContext* vdec = nullptr;
    AVCodecContext* adec = nullptr;
    // -1 means no stream; aIdx also becomes -1 when the sound decoder fails to open.
    int vIdx = -1;
    int aIdx = -1;
    AVRational vtb{0, 1};
    AVRational atb{0, 1};
    double startTime = 0;
    double durationSec = 0;
    // Length of one picture in seconds, 0.04 until the stream's frame rate is known. It stands in
    // for a missing timestamp and extends lastFrameEnd.
    double frameDur = 0.04;
    int width = 0;
    int height = 0;
    // The sample aspect ratio of the video, which videoWidth uses.
    AVRational aspect{1, 1};
    SwrContext* swr = nullptr;
    // The mixer channel, -1 while not attached. It is atomic because setVolume reads it without m.
    std::atomic<int> channel{-1};

    // ---- Read thread only
    std::deque<AVPacket*> vBacklog, aBacklog;
    // Bytes of the packets in both backlogs. Reading stops at kMaxBacklogBytes, so one stream's
    // packets cannot pile up without limit while the other stream's queue is full.
    std::size_t backlogBytes = 0;
    // demuxEof means the file gives no more packets. The flush flags give each decoder its end
    // packet only once. vDone and aDone are set after a decoder has given its last frame.
    bool demuxEof = false;
    bool vFlushSent = false, aFlushSent = false;
    bool vDone = false, aDone = false;
    // The serial of the last seek this thread carried out; each decoded frame is tagged with it.
    int readSerial = 0;
    std::optional<double> dropBefore;     // pictures before this are sought through
    std::optional<double> soundDropBefore;
    // The last picture before a seek target. It is held until a later picture shows whether it or
    // that later one is the sought picture.
    std::optional<QueuedFrame> candidate;
    double lastPts = 0;
    bool readErrorLogged = false;
    AVFilterGraph* graph = nullptr;
    AVFilterContext* bufferSrc = nullptr;
    AVFilterContext* bufferSink = nullptr;
    // The speed, size and pixel format the filter graph was built for; a decoded picture that
    // differs in any of them rebuilds the graph. graphFactor is hundredths/100 and turns the
    // filter's timestamps back.
    int graphHundredths = 100;
    int graphW = 0, graphH = 0, graphFmt = -1;
    AVRational graphFactor{1, 1};
    std::string graphText;

    // ---- Under m
    std::deque<QueuedFrame> frames;
    std::deque<SoundChunk> chunks;
    // Seconds of sound still queued, counted from each chunk's offset. It is compared with
    // kMaxSoundSeconds and reported by stats.
    double chunkSeconds = 0;
    bool eof = false;  // the read side has nothing more for this serial
    // End times of the last picture and the last sound queued in this serial. Once eof is set,
    // they cap the clock and give the end time.
    double lastFrameEnd = 0;
    double lastSoundEnd = 0;
    // A seek waiting for the read thread, which takes and clears it.
    std::optional<double> seekTarget;
    PlayerState state = PlayerState::STOPPED;
    int serial = 0;
    // Presentation-time factor in hundredths. speedRate is 100 / wantHundredths, so 200 moves the
    // clock half a second per second, and 50 moves it two seconds per second.
    int wantHundredths = 100;
    // The tick clock: position anchorPos at tick anchorTick, moving on while running is true.
    double anchorPos = 0;
    std::int64_t anchorTick = 0;
    bool running = false;
    // soundMaster means the mixer's sound drives the clock. Once soundStarted is true, soundPos at
    // soundTick is the position of the last sample handed to the mixer.
    bool soundMaster = false;
    bool soundStarted = false;
    double soundPos = 0;
    std::int64_t soundTick = 0;
    // endSent limits the end event to one per play-through. endAfterSeek lets the end come after a
    // seek even while paused or stopped.
    bool endSent = false;
    bool endAfterSeek = false;
    // False until the first picture after a seek or open is shown. That picture is shown whatever
    // its time, and lateness counts only after it.
    bool shownThisSerial = false;
    // True while the presenter delivers a picture outside m; waitForDueFrame does not count as
    // caught up meanwhile.
    bool presenting = false;
    PictureTarget target;
    // Set by setPictureTarget so that the presenter delivers the last picture again at the new
    // size.
    bool targetChanged = false;
    FramePtr lastShown;
    // Time of the picture in lastShown, or -1 before any picture is shown.
    double shownTime = -1;
    std::int64_t presented = 0;
    std::int64_t late = 0;
    // For music: where play starts from, as set by seek.
    double musicStart = 0;

    // ---- Presenter only
    SwsContext* sws = nullptr;

    ~Impl() override = default;

    static std::int64_t tick() { return core::Clock::tickMs(); }

    // ---- Events

    void queueEvent(bool end, const std::string& reason) {
        // The event runs later on the UI thread. close replaces alive, so the weak token then
        // fails to lock, and events of a closed opening are dropped before owner is used.
        std::weak_ptr<int> token = alive;
        AVPlayer* player = owner;
        ui::App::instance().queue([token, player, end, reason] {
            if (!token.lock()) return;
            if (end) {
                if (player->onEnd) player->onEnd();
            } else if (player->onFailure) {
                player->onFailure(reason);
            }
        });
    }

    void fail(const std::string& what, const std::string& reason) {
        mlog::error("Can´t open media file: " + what + ": " + reason);
        queueEvent(false, reason);
    }

    // ---- Clock (under m)

    double speedRate() const { return 100.0 / static_cast<double>(wantHundredths); }

    // There are three cases while running. When sound drives the clock and has started, the result
    // is the last sound position plus the time since, at most 50 ms. When sound drives the clock
    // but has not started, the result stays at the anchor for up to 500 ms and then follows the
    // tick. Otherwise the tick drives it: anchorPos 10 with 400 ms passed at wantHundredths 200
    // gives 10 + 0.4 × 0.5 = 10.2. After eof the result is held at the later end time, but never
    // below anchorPos.
    double clockLocked() const {
        double pos = anchorPos;
        if (running) {
            const std::int64_t now = tick();
            if (soundMaster && soundStarted) {
                pos = soundPos + static_cast<double>(std::min(now - soundTick, kSoundExtrapolateMs)) / 1000.0;
            } else if (soundMaster && now - anchorTick < kSoundStartWaitMs) {
                pos = anchorPos;
            } else {
                pos = anchorPos + static_cast<double>(now - anchorTick) / 1000.0 * speedRate();
            }
        }
        if (eof) {
            const double end = std::max(lastFrameEnd, lastSoundEnd);
            if (end > 0 && pos > end) pos = std::max(end, anchorPos);
        }
        return pos;
    }

    // Takes the current position as the new anchor, so a change of clock source continues from the
    // same place without a jump.
    void reanchorLocked() {
        anchorPos = clockLocked();
        anchorTick = tick();
        if (soundMaster) {
            soundPos = anchorPos;
            soundTick = anchorTick;
        }
    }

    // ---- Opening

    static int interrupt(void* opaque) {
        // FFmpeg calls this during blocking I/O; returning 1 after close has set quit aborts the
        // open or read.
        auto* self = static_cast<Impl*>(opaque);
        std::lock_guard lock(self->m);
        return self->quit ? 1 : 0;
    }

    // On failure the context is freed, reason says why, and null comes back. Video decoders get
    // frame and slice threads. When hardware decoding is on and both the codec and the device
    // allow it, they also get a VAAPI device reference with pickHardwareFormat.
    AVCodecContext* openDecoder(AVStream* st, bool video, std::string& reason) {
        const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
        if (!codec) {
            reason = std::string("no decoder for ") + avcodec_get_name(st->codecpar->codec_id);
            return nullptr;
        }
        AVCodecContext* ctx = avcodec_alloc_context3(codec);
        if (!ctx || avcodec_parameters_to_context(ctx, st->codecpar) < 0) {
            avcodec_free_context(&ctx);
            reason = "decoder set-up failed";
            return nullptr;
        }
        ctx->pkt_timebase = st->time_base;
        if (video) {
            ctx->thread_count = TStringUtils::getNumberOfThreads();
            ctx->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
            if (hwDecoding && codecSupportsVaapi(codec)) {
                if (AVBufferRef* device = vaapiDevice()) {
                    ctx->hw_device_ctx = av_buffer_ref(device);
                    ctx->get_format = &pickHardwareFormat;
                }
            }
        }
        const int ret = avcodec_open2(ctx, codec, nullptr);
        if (ret < 0) {
            avcodec_free_context(&ctx);
            reason = "can't open the decoder: " + avError(ret);
            return nullptr;
        }
        return ctx;
    }

    // Opens the file, picks one video stream and one sound stream, and opens their decoders and
    // the resampler; otherwise it returns false with reason set. Whatever was set up before a
    // failure stays until freeMedia.
    bool openMedia(std::string& reason) {
        AVDictionary* opts = nullptr;
        const bool web = isWebMedia(file);
        // Formats and protocols are limited to the whitelists. Web media also verifies TLS and
        // gives up on I/O after 15 s, since rw_timeout is in microseconds.
        av_dict_set(&opts, "format_whitelist", kFormatWhitelist, 0);
        av_dict_set(&opts, "protocol_whitelist", web ? kWebProtocols : kFileProtocols, 0);
        if (web) {
            av_dict_set(&opts, "tls_verify", "1", 0);
            av_dict_set(&opts, "rw_timeout", "15000000", 0);
        }
        AVFormatContext* ctx = avformat_alloc_context();
        ctx->interrupt_callback.callback = &Impl::interrupt;
        ctx->interrupt_callback.opaque = this;
        // On failure avformat_open_input frees ctx itself, so fmt is left unset.
        int ret = avformat_open_input(&ctx, mediaUrl(file).c_str(), nullptr, &opts);
        av_dict_free(&opts);
        if (ret < 0) {
            reason = avError(ret);
            return false;
        }
        fmt = ctx;
        ret = avformat_find_stream_info(fmt, nullptr);
        if (ret < 0) {
            reason = avError(ret);
            return false;
        }
        vIdx = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        // An attached picture, such as cover art, is not treated as video.
        if (vIdx >= 0 && (fmt->streams[vIdx]->disposition & AV_DISPOSITION_ATTACHED_PIC)) vIdx = -1;
        // Without a sound output the file plays silently.
        aIdx = sound && audio && audio->isOpen() ? av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) : -1;
        // av_find_best_stream returns a negative error code when it finds no stream; these lines
        // turn every such code into -1.
        if (vIdx < 0) vIdx = -1;
        if (aIdx < 0) aIdx = -1;
        if (vIdx < 0 && aIdx < 0) {
            reason = sound ? "no video or sound in the file" : "no video in the file";
            return false;
        }
        // The demuxer drops the packets of all other streams.
        for (unsigned i = 0; i < fmt->nb_streams; ++i) {
            if (static_cast<int>(i) != vIdx && static_cast<int>(i) != aIdx) fmt->streams[i]->discard = AVDISCARD_ALL;
        }
        // startTime is taken off every timestamp, so positions start at 0.
        startTime = fmt->start_time != AV_NOPTS_VALUE ? static_cast<double>(fmt->start_time) / AV_TIME_BASE : 0;
        if (fmt->duration != AV_NOPTS_VALUE && fmt->duration > 0)
            durationSec = static_cast<double>(fmt->duration) / AV_TIME_BASE;
        if (vIdx >= 0) {
            AVStream* st = fmt->streams[vIdx];
            vdec = openDecoder(st, true, reason);
            if (!vdec) return false;
            vtb = st->time_base;
            width = st->codecpar->width;
            height = st->codecpar->height;
            const AVRational sar = av_guess_sample_aspect_ratio(fmt, st, nullptr);
            if (sar.num > 0 && sar.den > 0) aspect = sar;
            const AVRational rate = av_guess_frame_rate(fmt, st, nullptr);
            // Example: a guessed rate of 30000/1001 gives a frameDur of about 0.0334 s.
            if (rate.num > 0 && rate.den > 0) frameDur = av_q2d(av_inv_q(rate));
        }
        if (aIdx >= 0) {
            AVStream* st = fmt->streams[aIdx];
            adec = openDecoder(st, false, reason);
            if (!adec) {
                // The pictures play on without the sound.
                mlog::error("Can´t play the sound of " + file + ": " + reason);
                st->discard = AVDISCARD_ALL;
                aIdx = -1;
                // A file with sound only fails here.
                if (vIdx < 0) return false;
            } else {
                atb = st->time_base;
                AVChannelLayout in{};
                // An unspecified layout or channel count is replaced by the default layout for
                // that count, with at least one channel.
                if (adec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || adec->ch_layout.nb_channels <= 0)
                    av_channel_layout_default(&in, std::max(1, adec->ch_layout.nb_channels));
                else
                    av_channel_layout_copy(&in, &adec->ch_layout);
                AVChannelLayout out{};
                av_channel_layout_default(&out, AudioOut::kChannels);
                // The resampler converts to AudioOut's rate and channel count, as interleaved
                // signed 16-bit samples.
                ret = swr_alloc_set_opts2(&swr, &out, AV_SAMPLE_FMT_S16, AudioOut::kRate, &in, adec->sample_fmt,
                                          adec->sample_rate, 0, nullptr);
                av_channel_layout_uninit(&in);
                av_channel_layout_uninit(&out);
                if (ret < 0 || swr_init(swr) < 0) {
                    reason = "can't convert the sound";
                    return false;
                }
            }
        }
        return true;
    }

    // ---- Filter (read thread)

    void freeGraph() {
        avfilter_graph_free(&graph);
        bufferSrc = bufferSink = nullptr;
        graphText.clear();
    }

    // Builds the presentation-time filter for `hundredths` and the frame's size and format.
    bool buildGraph(int hundredths, const AVFrame* f) {
        // The parameters are recorded first. At 100 hundredths, or after a failure, pictures of
        // this size and format then pass unfiltered, without a rebuild for each one. On failure
        // graphFactor goes back to 1.
        freeGraph();
        graphHundredths = hundredths;
        graphW = f->width;
        graphH = f->height;
        graphFmt = f->format;
        graphFactor = av_make_q(hundredths, 100);
        if (hundredths == 100) return true;
        graph = avfilter_graph_alloc();
        if (!graph) return false;
        graph->nb_threads = 1;
        char args[256];
        // The buffer source takes the picture's size and pixel format, the stream's time base, and
        // the sample aspect, using at least 1 for each part when it is unknown.
        snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d", f->width,
                 f->height, f->format, vtb.num, vtb.den, std::max(1, f->sample_aspect_ratio.num),
                 std::max(1, f->sample_aspect_ratio.den));
        const std::string text = speedFilterText(hundredths);
        AVFilterInOut* outputs = avfilter_inout_alloc();
        AVFilterInOut* inputs = avfilter_inout_alloc();
        // Each step runs only if the one before it succeeded; the in and out lists are freed
        // either way.
        int ret = avfilter_graph_create_filter(&bufferSrc, avfilter_get_by_name("buffer"), "in", args, nullptr, graph);
        if (ret >= 0)
            ret = avfilter_graph_create_filter(&bufferSink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                               graph);
        if (ret >= 0) {
            outputs->name = av_strdup("in");
            outputs->filter_ctx = bufferSrc;
            inputs->name = av_strdup("out");
            inputs->filter_ctx = bufferSink;
            ret = avfilter_graph_parse_ptr(graph, text.c_str(), &inputs, &outputs, nullptr);
        }
        if (ret >= 0) ret = avfilter_graph_config(graph, nullptr);
        avfilter_inout_free(&inputs);
        avfilter_inout_free(&outputs);
        if (ret < 0) {
            mlog::error("Can´t set the speed filter " + text + ": " + avError(ret));
            freeGraph();
            graphFactor = av_make_q(1, 1);
            return false;
        }
        graphText = text;
        return true;
    }

    // ---- Read thread

    void readLoop() {
        // With a non-blocking open, the file is opened here. On failure the thread ends with
        // opening cleared and doneCv woken.
        if (!opened) {
            std::string reason;
            const bool ok = openMedia(reason);
            const bool audioOpen = audio && audio->isOpen();
            if (!ok) {
                // The failure is queued before the open ends, so whoever waits for the open
                // finds its event.
                bool quitting = false;
                {
                    std::lock_guard lock(m);
                    quitting = quit;
                }
                if (!quitting) fail(file, reason);
                std::lock_guard lock(m);
                opening = false;
                doneCv.notify_all();
                return;
            }
            // The clock source is chosen under m and the mixer is attached outside it. The
            // presenter is then woken, since it presents nothing until opened is set.
            std::unique_lock lk(m);
            opening = false;
            opened = true;
            startSoundLocked(audioOpen);
            lk.unlock();
            attachSound();
            presentCv.notify_all();
        }
        AVPacket* pkt = av_packet_alloc();
        AVFrame* decoded = av_frame_alloc();
        std::unique_lock lk(m);
        while (!quit) {
            // A pending seek is taken first and carried out without m; the loop then starts over
            // with the new serial.
            if (seekTarget) {
                const double target = *seekTarget;
                seekTarget.reset();
                const int s = serial;
                lk.unlock();
                doSeek(target, s);
                lk.lock();
                continue;
            }
            if (!soundMaster) dropLateSoundLocked();
            // Each pass does one piece of work: a video step when its queue has room, otherwise a
            // sound step, otherwise one packet read. A read needs room in some queue, a demuxer
            // that has not ended, and a backlog under 64 MiB.
            const bool vRoom = vIdx >= 0 && !vDone && frames.size() < kMaxFrames;
            const bool aRoom = aIdx >= 0 && !aDone && chunkSeconds < kMaxSoundSeconds;
            const std::uint64_t seen = readWake;
            lk.unlock();
            bool worked = false;
            if (vRoom) worked = pumpVideo(decoded);
            if (!worked && aRoom) worked = pumpAudio(decoded);
            if (!worked && !demuxEof && (vRoom || aRoom) && backlogBytes < kMaxBacklogBytes) worked = readPacket(pkt);
            lk.lock();
            // eof is set only when both streams are done, no seek is waiting and the read thread
            // is on the current serial, so a seek made meanwhile is not marked as ended.
            if ((vIdx < 0 || vDone) && (aIdx < 0 || aDone) && !eof && !seekTarget && readSerial == serial) {
                eof = true;
                presentCv.notify_all();
                doneCv.notify_all();
            }
            // readWake was read before m was released, so a wake-up given in between changes it
            // and the wait is skipped.
            if (!worked && readWake == seen && !quit && !seekTarget) readCv.wait(lk);
        }
        lk.unlock();
        av_frame_free(&decoded);
        av_packet_free(&pkt);
    }

    // A read error and the end both set demuxEof and count as work done; only one read error is
    // logged per opening. Packets of the two chosen streams are copied into their backlogs.
    bool readPacket(AVPacket* pkt) {
        const int ret = av_read_frame(fmt, pkt);
        if (ret < 0) {
            if (ret != AVERROR_EOF && !readErrorLogged) {
                readErrorLogged = true;
                mlog::error("Media file " + file + " ends early: " + avError(ret));
            }
            demuxEof = true;
            return true;
        }
        if (pkt->stream_index == vIdx || pkt->stream_index == aIdx) {
            backlogBytes += static_cast<std::size_t>(pkt->size);
            (pkt->stream_index == vIdx ? vBacklog : aBacklog).push_back(av_packet_clone(pkt));
        }
        av_packet_unref(pkt);
        return true;
    }

    // The backlog must not be empty. The byte count is kept from going below zero.
    AVPacket* takeBacklog(std::deque<AVPacket*>& backlog) {
        AVPacket* p = backlog.front();
        backlog.pop_front();
        backlogBytes -= std::min(backlogBytes, static_cast<std::size_t>(p->size));
        return p;
    }

    void clearBacklogs() {
        for (auto* backlog : {&vBacklog, &aBacklog}) {
            for (AVPacket* p : *backlog) av_packet_free(&p);
            backlog->clear();
        }
        backlogBytes = 0;
    }

    // One step of the video decoder; false when it needs packets that are not there.
    bool pumpVideo(AVFrame* decoded) {
        // A received frame goes to handleVideoFrame. EAGAIN feeds one backlog packet, or, after
        // the demuxer has ended, the flush packet once. Any other result, the end included,
        // finishes the stream. A picture held as the seek candidate is then queued as the sought
        // one, so the picture nearest the target is not lost.
        const int ret = avcodec_receive_frame(vdec, decoded);
        if (ret == 0) {
            handleVideoFrame(decoded);
            av_frame_unref(decoded);
            return true;
        }
        if (ret == AVERROR(EAGAIN)) {
            if (!vBacklog.empty()) {
                AVPacket* p = takeBacklog(vBacklog);
                avcodec_send_packet(vdec, p);
                av_packet_free(&p);
                return true;
            }
            if (demuxEof && !vFlushSent) {
                avcodec_send_packet(vdec, nullptr);
                vFlushSent = true;
                return true;
            }
            return false;
        }
        if (ret != AVERROR_EOF) mlog::error("Video decoding of " + file + " stopped: " + avError(ret));
        vDone = true;
        if (candidate) {
            QueuedFrame c = std::move(*candidate);
            candidate.reset();
            pushFrame(std::move(c), true);
        }
        return true;
    }

    void handleVideoFrame(AVFrame* decoded) {
        FramePtr sw(av_frame_alloc());
        // A VAAPI frame is copied to memory, and a failed copy drops the picture. A software frame
        // is moved, which leaves decoded empty.
        if (decoded->format == AV_PIX_FMT_VAAPI) {
            if (av_hwframe_transfer_data(sw.get(), decoded, 0) < 0) return;
            av_frame_copy_props(sw.get(), decoded);
        } else {
            av_frame_move_ref(sw.get(), decoded);
        }
        // Without a timestamp the picture follows the one before it: lastPts 2.00 and frameDur
        // 0.04 give 2.04. pts is then set back from that time, so the filter gets an increasing
        // timestamp.
        std::int64_t pts = sw->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE) pts = sw->pts;
        double srcTime = pts == AV_NOPTS_VALUE ? lastPts + frameDur : av_q2d(vtb) * static_cast<double>(pts) - startTime;
        lastPts = srcTime;
        sw->pts = pts == AV_NOPTS_VALUE ? static_cast<std::int64_t>((srcTime + startTime) / av_q2d(vtb)) : pts;

        int want = 100;
        {
            std::lock_guard lock(m);
            want = wantHundredths;
        }
        // The filter is rebuilt whenever the wanted speed, or the picture's size or format,
        // differs from what it was built for.
        if (want != graphHundredths || sw->width != graphW || sw->height != graphH || sw->format != graphFmt)
            buildGraph(want, sw.get());
        // The filter's presentation time, back in seconds of the source.
        double time = srcTime;
        if (graph) {
            // If the sink has no picture to give yet, nothing is queued for this input.
            if (av_buffersrc_add_frame_flags(bufferSrc, sw.get(), AV_BUFFERSRC_FLAG_KEEP_REF) < 0) return;
            FramePtr out(av_frame_alloc());
            if (av_buffersink_get_frame(bufferSink, out.get()) < 0) return;
            // Example: out->pts 8000 with time base 1/1000 and hundredths 200 gives 8.0 / 2 = 4.0
            // s before startTime comes off.
            time = av_q2d(vtb) * static_cast<double>(out->pts) / av_q2d(graphFactor) - startTime;
            sw = std::move(out);
        }
        QueuedFrame q{std::move(sw), time, readSerial};
        // Example with a target of 10.0 and pictures at 9.96 and 10.04: 9.96 is held, then pushed
        // as the sought picture, and 10.04 is queued as usual. With 9.96 and 10.00 instead, 10.00
        // is exact, so the held picture is dropped and 10.00 becomes the sought one.
        if (dropBefore) {
            // Seeking: the last picture that starts at or before the target is the one.
            if (srcTime + kEpsilon < *dropBefore) {
                candidate = std::move(q);
                return;
            }
            const bool exact = srcTime <= *dropBefore + kEpsilon;
            dropBefore.reset();
            if (exact) candidate.reset();
            if (candidate) {
                QueuedFrame c = std::move(*candidate);
                candidate.reset();
                pushFrame(std::move(c), true);
            }
            pushFrame(std::move(q), exact);
            return;
        }
        pushFrame(std::move(q), false);
    }

    void pushFrame(QueuedFrame q, bool sought) {
        std::lock_guard lock(m);
        // Pictures of an earlier serial are dropped. lastFrameEnd grows even for a picture that is
        // late.
        if (q.serial != serial) return;
        lastFrameEnd = std::max(lastFrameEnd, q.time + frameDur);
        // While playing, after the first picture of the serial, a picture that ends more than 0.1
        // s before the clock is counted in late and not queued. A sought picture is always queued.
        if (!sought && state == PlayerState::PLAY && shownThisSerial &&
            q.time + frameDur < clockLocked() - kLateSeconds) {
            ++late;
            return;
        }
        frames.push_back(std::move(q));
        presentCv.notify_all();
    }

    bool pumpAudio(AVFrame* decoded) {
        // Same steps as pumpVideo, for the sound decoder.
        const int ret = avcodec_receive_frame(adec, decoded);
        if (ret == 0) {
            handleAudioFrame(decoded);
            av_frame_unref(decoded);
            return true;
        }
        if (ret == AVERROR(EAGAIN)) {
            if (!aBacklog.empty()) {
                AVPacket* p = takeBacklog(aBacklog);
                avcodec_send_packet(adec, p);
                av_packet_free(&p);
                return true;
            }
            if (demuxEof && !aFlushSent) {
                avcodec_send_packet(adec, nullptr);
                aFlushSent = true;
                return true;
            }
            return false;
        }
        if (ret != AVERROR_EOF) mlog::error("Sound decoding of " + file + " stopped: " + avError(ret));
        aDone = true;
        return true;
    }

    void handleAudioFrame(AVFrame* f) {
        std::int64_t pts = f->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE) pts = f->pts;
        // The output is sized by swr_get_out_samples and cut to the number swr_convert gave.
        const int outMax = swr_get_out_samples(swr, f->nb_samples);
        if (outMax <= 0) return;
        SoundChunk chunk;
        chunk.samples.resize(static_cast<std::size_t>(outMax) * AudioOut::kChannels);
        std::uint8_t* out[1] = {reinterpret_cast<std::uint8_t*>(chunk.samples.data())};
        const int n = swr_convert(swr, out, outMax, const_cast<const std::uint8_t**>(f->extended_data), f->nb_samples);
        if (n <= 0) return;
        chunk.samples.resize(static_cast<std::size_t>(n) * AudioOut::kChannels);
        // Without a timestamp the chunk follows the one converted before it; lastSoundEndRead then
        // moves to this chunk's end.
        chunk.time = pts == AV_NOPTS_VALUE ? lastSoundEndRead : av_q2d(atb) * static_cast<double>(pts) - startTime;
        chunk.serial = readSerial;
        lastSoundEndRead = chunk.time + static_cast<double>(n) / AudioOut::kRate;
        // After a seek, chunks that end at or before the target are dropped, and the first chunk
        // past it starts at the target. skip is (target − time) × AudioOut::kRate frames, at most
        // the whole chunk.
        if (soundDropBefore) {
            const double end = lastSoundEndRead;
            if (end <= *soundDropBefore) return;
            if (chunk.time < *soundDropBefore) {
                const auto skip = static_cast<std::size_t>((*soundDropBefore - chunk.time) * AudioOut::kRate);
                chunk.offset = std::min(skip, chunk.frames());
            }
            soundDropBefore.reset();
        }
        std::lock_guard lock(m);
        if (chunk.serial != serial) return;
        lastSoundEnd = std::max(lastSoundEnd, lastSoundEndRead);
        // On the tick clock sound that is already past goes.
        if (!soundMaster && state == PlayerState::PLAY && lastSoundEndRead < clockLocked() - kLateSeconds) return;
        // chunkSeconds grows only by the frames that were not skipped.
        chunkSeconds += static_cast<double>(chunk.frames() - chunk.offset) / AudioOut::kRate;
        chunks.push_back(std::move(chunk));
    }
    double lastSoundEndRead = 0;

    void doSeek(double target, int newSerial) {
        // Runs on the read thread without m. It asks for a position at or before the target, from
        // which decoding reads forward to it. It then flushes the decoders, resets the resampler,
        // the filter and the per-stream state, and sets both drop points to the target.
        clearBacklogs();
        candidate.reset();
        const auto ts = static_cast<std::int64_t>((target + startTime) * AV_TIME_BASE);
        const int ret = avformat_seek_file(fmt, -1, INT64_MIN, ts, ts, 0);
        if (ret < 0) {
            mlog::error(seekErrorText + avError(ret));
            // From the start, reading through to the target.
            avformat_seek_file(fmt, -1, INT64_MIN, 0, 0, 0);
        }
        if (vdec) avcodec_flush_buffers(vdec);
        if (adec) avcodec_flush_buffers(adec);
        if (swr) swr_init(swr);
        freeGraph();
        graphHundredths = 100;
        graphW = graphH = 0;
        graphFmt = -1;
        graphFactor = av_make_q(1, 1);
        demuxEof = false;
        vFlushSent = aFlushSent = false;
        // A missing stream counts as done from the start.
        vDone = vIdx < 0;
        aDone = aIdx < 0;
        readSerial = newSerial;
        lastPts = target;
        lastSoundEndRead = target;
        dropBefore = target;
        soundDropBefore = target;
    }

    // On the tick clock sound that is past goes, taken by the mixer or not.
    void dropLateSoundLocked() {
        // Runs only while running. Chunks of an old serial, and chunks that end more than 0.1 s
        // before the clock, go from the front; the first current chunk stops the loop.
        if (!running || chunks.empty()) return;
        const double now = clockLocked();
        while (!chunks.empty()) {
            const SoundChunk& c = chunks.front();
            if (c.serial == serial && c.time + static_cast<double>(c.frames()) / AudioOut::kRate >= now - kLateSeconds)
                break;
            chunkSeconds -= static_cast<double>(c.frames() - c.offset) / AudioOut::kRate;
            chunks.pop_front();
        }
        if (chunks.empty()) chunkSeconds = 0;
    }

    // ---- Sound (mixer thread)

    void fillPcm(std::int16_t* out, int frameCount) override {
        // Runs on the mixer thread. The buffer is zeroed first, so any part left unfilled is
        // silence, and so is all of it unless playing.
        std::fill(out, out + static_cast<std::size_t>(frameCount) * AudioOut::kChannels, 0);
        std::lock_guard lock(m);
        if (state != PlayerState::PLAY) return;
        // The clock is needed only when the tick drives it.
        const double now = soundMaster ? 0 : clockLocked();
        int filled = 0;
        bool took = false;
        while (filled < frameCount && !chunks.empty()) {
            SoundChunk& c = chunks.front();
            if (c.serial != serial) {
                chunkSeconds -= static_cast<double>(c.frames() - c.offset) / AudioOut::kRate;
                chunks.pop_front();
                took = true;
                continue;
            }
            const double at = c.time + static_cast<double>(c.offset) / AudioOut::kRate;
            if (!soundMaster) {
                // On the tick clock the sound follows the clock: old samples go, early ones wait.
                if (at < now - kLateSeconds) {
                    // Example: with the clock at 5.0 and the chunk's next sample at 4.8, about 0.2
                    // s of frames plus one are skipped, but no more than what is left of the
                    // chunk.
                    const auto skip = std::min(c.frames() - c.offset,
                                               static_cast<std::size_t>((now - at) * AudioOut::kRate) + 1);
                    c.offset += skip;
                    chunkSeconds -= static_cast<double>(skip) / AudioOut::kRate;
                    took = true;
                    if (c.offset >= c.frames()) chunks.pop_front();
                    continue;
                }
                // A chunk more than 0.2 s ahead of the clock waits, and the rest of the buffer
                // stays silent.
                if (at > now + 2 * kLateSeconds) break;
            }
            const std::size_t n = std::min(c.frames() - c.offset, static_cast<std::size_t>(frameCount - filled));
            std::copy_n(c.samples.data() + c.offset * AudioOut::kChannels, n * AudioOut::kChannels,
                        out + static_cast<std::size_t>(filled) * AudioOut::kChannels);
            c.offset += n;
            filled += static_cast<int>(n);
            chunkSeconds -= static_cast<double>(n) / AudioOut::kRate;
            took = true;
            // With sound driving, the clock position becomes the end of what was just handed over,
            // stamped with the tick.
            if (soundMaster) {
                soundPos = c.time + static_cast<double>(c.offset) / AudioOut::kRate;
                soundTick = tick();
                soundStarted = true;
            }
            if (c.offset >= c.frames()) chunks.pop_front();
        }
        if (chunks.empty()) chunkSeconds = 0;
        if (soundMaster && chunks.empty() && eof && soundStarted) {
            // The sound ended: the pictures go on with the tick.
            anchorPos = soundPos;
            anchorTick = tick();
            soundMaster = false;
        }
        // Anything taken frees room, so the read thread is woken.
        if (took) {
            ++readWake;
            readCv.notify_one();
        }
    }

    // audioOpen is asked before m is taken: the mixer's thread takes m under the mixer's lock.
    void startSoundLocked(bool audioOpen) { soundMaster = aIdx >= 0 && !tickClock && audioOpen; }

    void attachSound() {
        // Attached once per opening, outside m, with the current volume.
        if (aIdx >= 0 && audio && channel < 0) {
            channel = audio->attach(this);
            audio->setChannelVolume(channel, volume);
        }
    }

    // ---- Presenter

    void presentLoop() {
        std::unique_lock lk(m);
        while (!quit) {
            // For music, the loop polls every 20 ms whether the mixer's music has finished while
            // playing, and then sends the end. musicFinished is asked without m.
            if (music) {
                const bool playing = state == PlayerState::PLAY;
                lk.unlock();
                const bool finished = playing && audio->musicFinished();
                lk.lock();
                if (finished && state == PlayerState::PLAY && !endSent) endLocked(durationSec);
                doneCv.notify_all();
                presentCv.wait_for(lk, std::chrono::milliseconds(20));
                continue;
            }
            if (opened) presentDueLocked(lk);
            doneCv.notify_all();
            if (quit) break;
            presentCv.wait_for(lk, std::chrono::milliseconds(nextWaitMsLocked()));
        }
    }

    int nextWaitMsLocked() const {
        // Waits until the front picture is due, between 1 and 10 ms. A picture due in 4 ms at
        // hundredths 100 gives 4 ms; at 200 the same 4 ms of source become 8 ms.
        if (!opened || state != PlayerState::PLAY || frames.empty()) return 10;
        const double ahead = (frames.front().time - clockLocked()) / speedRate();
        return static_cast<int>(std::clamp(ahead * 1000.0, 1.0, 10.0));
    }

    void presentDueLocked(std::unique_lock<std::mutex>& lk) {
        // Pictures of an earlier serial are dropped first.
        while (!frames.empty() && frames.front().serial != serial) {
            frames.pop_front();
            ++readWake;
        }
        const double pos = clockLocked();
        std::optional<QueuedFrame> pick;
        while (!frames.empty()) {
            QueuedFrame& f = frames.front();
            // Every picture already due is taken and only the last one is kept; the others are
            // counted in late. The first picture of a serial is taken whatever its time.
            if (f.time > pos + kEpsilon && shownThisSerial) break;
            if (pick) ++late;
            pick = std::move(f);
            frames.pop_front();
            shownThisSerial = true;
        }
        if (pick) {
            ++readWake;
            readCv.notify_one();
        }
        // When only the target changed, the last picture is delivered again.
        if (pick || (targetChanged && lastShown)) {
            if (pick) {
                lastShown = std::move(pick->frame);
                shownTime = pick->time;
                ++presented;
            }
            targetChanged = false;
            const PictureTarget t = target;
            const double time = shownTime;
            AVFrame* frame = lastShown.get();
            // deliver runs without m; presenting marks that a picture is on its way.
            presenting = true;
            lk.unlock();
            deliver(frame, time, t);
            lk.lock();
            presenting = false;
        }
        checkEndLocked(clockLocked());
    }

    double endTimeLocked() const { return std::max(lastFrameEnd, lastSoundEnd); }

    bool endDueLocked(double pos) const {
        // The end needs all of these: not sent yet, eof, no pictures queued, no sound queued while
        // sound drives the clock, playing or a seek since, and the clock at the end time.
        if (endSent || !eof || !frames.empty()) return false;
        if (soundMaster && !chunks.empty()) return false;
        if (state != PlayerState::PLAY && !endAfterSeek) return false;
        return pos + kEpsilon >= endTimeLocked();
    }

    void checkEndLocked(double pos) {
        if (endDueLocked(pos)) endLocked(endTimeLocked());
    }

    void endLocked(double end) {
        // Stops the clock at the end, so the position stays there, and queues the end event.
        endSent = true;
        endAfterSeek = false;
        anchorPos = std::max(end, anchorPos);
        anchorTick = tick();
        running = false;
        state = PlayerState::STOPPED;
        mlog::info(name + " player: end of " + file);
        queueEvent(true, {});
    }

    void deliver(AVFrame* frame, double time, const PictureTarget& t) {
        // Does nothing without a target or onPicture. A width or height of 0 in the target takes
        // the picture's own.
        if (t.none || !owner->onPicture) return;
        const int fw = frame->width, fh = frame->height;
        if (fw <= 0 || fh <= 0) return;
        const int w = t.width > 0 ? t.width : fw;
        const int h = t.height > 0 ? t.height : fh;
        // Unless stretched, the picture keeps its aspect and is centred. Example: a 1920×1080
        // target and a 1440×1080 picture with square samples give 1.78 > 1.33, so dw is 1440 and
        // dx is 240.
        int dw = w, dh = h, dx = 0, dy = 0;
        if (!t.stretch) {
            const double sar = frame->sample_aspect_ratio.num > 0 && frame->sample_aspect_ratio.den > 0
                                   ? av_q2d(frame->sample_aspect_ratio)
                                   : 1.0;
            const double videoAspect = static_cast<double>(fw) * sar / fh;
            if (static_cast<double>(w) / h > videoAspect) {
                dw = std::max(1, static_cast<int>(std::lround(h * videoAspect)));
            } else {
                dh = std::max(1, static_cast<int>(std::lround(w / videoAspect)));
            }
            dx = (w - dw) / 2;
            dy = (h - dh) / 2;
        }
        // The scaler is reused while its parameters stay the same; fast targets use the faster
        // bilinear scaling.
        sws = sws_getCachedContext(sws, fw, fh, static_cast<AVPixelFormat>(frame->format), dw, dh, AV_PIX_FMT_BGRA,
                                   t.fast ? SWS_FAST_BILINEAR : SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (!sws) return;
        // The bitmap starts black, which gives the bars. The picture is scaled into it at row dy
        // and column dx, with a row length of w × 4 bytes.
        auto picture = std::make_shared<ui::Bitmap>(w, h, ui::kBlack);
        std::uint8_t* dst[4] = {reinterpret_cast<std::uint8_t*>(picture->pixels().data() + static_cast<std::size_t>(dy) * w + dx),
                                nullptr, nullptr, nullptr};
        const int stride[4] = {w * 4, 0, 0, 0};
        sws_scale(sws, frame->data, frame->linesize, 0, fh, dst, stride);
        owner->onPicture(picture, time);
    }

    // ---- Caught up (under m)

    bool caughtUpLocked() const {
        // Caught up means nothing is due. That requires all of these: no open or seek in progress,
        // no picture being delivered, and no picture of an old serial. It also requires that the
        // serial's first picture was shown or the file ended before one, no target change is
        // pending, no due picture is waiting, more pictures are coming or eof is set, and no end
        // is due but unsent. Music and a player with no file are always caught up.
        if (opening) return false;
        if (!opened || music) return true;
        if (presenting || seekTarget) return false;
        if (!frames.empty() && frames.front().serial != serial) return false;
        const double pos = clockLocked();
        if (vIdx >= 0) {
            if (!shownThisSerial) return eof && frames.empty();
            if (targetChanged) return false;
            if (!frames.empty() && frames.front().time <= pos + kEpsilon) return false;
            if (frames.empty() && !eof) return false;
        }
        return !endDueLocked(pos);
    }

    // ---- Tear-down (threads joined)

    void freeMedia() {
        // Called only with both threads joined; it frees the queues and all FFmpeg contexts.
        clearBacklogs();
        frames.clear();
        chunks.clear();
        chunkSeconds = 0;
        candidate.reset();
        lastShown.reset();
        freeGraph();
        swr_free(&swr);
        sws_freeContext(sws);
        sws = nullptr;
        avcodec_free_context(&vdec);
        avcodec_free_context(&adec);
        avformat_close_input(&fmt);
    }
};

AVPlayer::AVPlayer(std::string name, bool sound, AudioOut* audio) : d(std::make_unique<Impl>()) {
    // From the first player on, FFmpeg's log goes to the program log.
    routeLog();
    d->owner = this;
    d->name = std::move(name);
    d->sound = sound;
    d->audio = audio;
}

AVPlayer::~AVPlayer() { close(); }

const std::string& AVPlayer::name() const { return d->name; }

void AVPlayer::setOpenBlocking(bool blocking) { d->openBlocking = blocking; }
void AVPlayer::setHardwareDecoding(bool on) { d->hwDecoding = on; }
void AVPlayer::setMusicThroughMixer(bool on) { d->musicThroughMixer = on; }

void AVPlayer::setTickClock(bool on) {
    // Switching to the tick while sound drives the clock re-anchors first, so the position does
    // not jump.
    d->tickClock = on;
    std::lock_guard lock(d->m);
    if (on && d->soundMaster) {
        d->reanchorLocked();
        d->soundMaster = false;
    }
}

void AVPlayer::setSeekErrorText(const std::string& text) { d->seekErrorText = text; }

void AVPlayer::setVolume(double volume) {
    Impl& i = *d;
    // The volume is clamped to 0..1 and applied to the attached channel and to loaded music.
    i.volume = std::clamp(volume, 0.0, 1.0);
    if (!i.audio) return;
    if (const int ch = i.channel; ch >= 0) i.audio->setChannelVolume(ch, i.volume);
    if (i.music) i.audio->setMusicVolume(i.volume);
}

bool AVPlayer::open(const std::string& file) {
    // Any previous file is closed first. An empty name fails with a queued failure event.
    close();
    Impl& i = *d;
    {
        std::lock_guard lock(i.m);
        i.file = file;
        i.state = PlayerState::STOPPED;
    }
    if (file.empty()) {
        i.fail(file, "no file");
        return false;
    }
    // A music file that the mixer loads is played by the mixer, and only the presenter runs, to
    // notice the end.
    if (i.musicThroughMixer && i.sound && i.audio && isMusicFile(file) && i.audio->loadMusic(file)) {
        i.audio->setMusicVolume(i.volume);
        const double length = std::max(0.0, i.audio->musicDuration());
        std::lock_guard lock(i.m);
        i.music = true;
        i.opened = true;
        i.durationSec = length;
        i.presenter = std::thread([&i] { i.presentLoop(); });
        return true;
    }
    // A blocking open opens the file here and returns false on failure. Otherwise open returns
    // true at once, and the read thread opens the file, reporting a failure only through
    // onFailure.
    if (i.openBlocking) {
        std::string reason;
        if (!i.openMedia(reason)) {
            i.freeMedia();
            i.fail(file, reason);
            return false;
        }
        const bool audioOpen = i.audio && i.audio->isOpen();
        {
            std::lock_guard lock(i.m);
            i.opened = true;
            i.startSoundLocked(audioOpen);
        }
        i.attachSound();
    } else {
        std::lock_guard lock(i.m);
        i.opening = true;
    }
    i.reader = std::thread([&i] { i.readLoop(); });
    i.presenter = std::thread([&i] { i.presentLoop(); });
    return true;
}

void AVPlayer::close() {
    Impl& i = *d;
    {
        // quit stops both threads and interrupts FFmpeg. The threads are then joined, the mixer
        // channel is detached and the media is freed.
        std::lock_guard lock(i.m);
        i.quit = true;
    }
    i.readCv.notify_all();
    i.presentCv.notify_all();
    if (i.reader.joinable()) i.reader.join();
    if (i.presenter.joinable()) i.presenter.join();
    // The mixer stops asking before the queues go.
    if (const int ch = i.channel; ch >= 0 && i.audio) i.audio->detach(ch);
    i.channel = -1;
    if (i.music && i.audio) i.audio->unloadMusic();
    i.freeMedia();
    std::lock_guard lock(i.m);
    i.quit = false;
    // A new alive token drops every event still queued for the closed opening.
    i.alive = std::make_shared<int>(0);
    i.opened = i.opening = i.music = false;
    i.file.clear();
    i.vIdx = i.aIdx = -1;
    i.startTime = i.durationSec = 0;
    i.frameDur = 0.04;
    i.width = i.height = 0;
    i.aspect = {1, 1};
    i.demuxEof = i.vFlushSent = i.aFlushSent = i.vDone = i.aDone = false;
    i.dropBefore.reset();
    i.soundDropBefore.reset();
    i.readErrorLogged = false;
    i.lastPts = i.lastSoundEndRead = 0;
    i.graphHundredths = 100;
    i.graphW = i.graphH = 0;
    i.graphFmt = -1;
    i.graphFactor = av_make_q(1, 1);
    i.eof = false;
    i.lastFrameEnd = i.lastSoundEnd = 0;
    i.seekTarget.reset();
    i.state = PlayerState::STOPPED;
    // readSerial and serial move on together, so nothing left over from the closed opening matches
    // them.
    i.readSerial = ++i.serial;
    i.wantHundredths = 100;
    i.anchorPos = 0;
    i.anchorTick = Impl::tick();
    i.running = i.soundMaster = i.soundStarted = false;
    i.soundPos = 0;
    i.endSent = i.endAfterSeek = i.shownThisSerial = i.presenting = false;
    i.shownTime = -1;
    i.presented = i.late = 0;
    i.musicStart = 0;
}

bool AVPlayer::isOpen() const {
    std::lock_guard lock(d->m);
    return d->opened || d->opening;
}

const std::string& AVPlayer::file() const { return d->file; }

void AVPlayer::play() {
    Impl& i = *d;
    std::unique_lock lk(i.m);
    if (!i.opened && !i.opening) return;
    if (i.state == PlayerState::PLAY) return;
    // After the end has been reached, play starts again from 0.
    if (i.endSent) {
        // Played to the end: again from the start.
        lk.unlock();
        seek(0);
        lk.lock();
    }
    // Music resumes when it was paused mid-track, and otherwise plays from musicStart.
    if (i.music) {
        const bool paused = i.state == PlayerState::PAUSED;
        const double from = i.musicStart;
        i.state = PlayerState::PLAY;
        i.endSent = false;
        lk.unlock();
        // The mixer is asked without m: its thread takes m under the mixer's lock.
        const bool resume = paused && i.audio->musicPosition() >= 0 && !i.audio->musicFinished();
        if (resume) i.audio->resumeMusic();
        else i.audio->playMusic(from);
        i.presentCv.notify_all();
        return;
    }
    // The tick clock starts from the anchor. Sound has not started yet, so while sound drives the
    // clock, it waits up to 500 ms for it.
    i.state = PlayerState::PLAY;
    i.anchorTick = Impl::tick();
    i.soundPos = i.anchorPos;
    i.soundTick = i.anchorTick;
    i.soundStarted = false;
    i.running = true;
    i.endAfterSeek = false;
    i.presentCv.notify_all();
}

void AVPlayer::pause() {
    Impl& i = *d;
    std::unique_lock lk(i.m);
    if (i.state != PlayerState::PLAY) return;
    if (i.music) {
        i.state = PlayerState::PAUSED;
        lk.unlock();
        i.audio->pauseMusic();
        return;
    }
    // The current position is frozen in the anchor.
    i.anchorPos = i.clockLocked();
    i.anchorTick = Impl::tick();
    i.running = false;
    i.state = PlayerState::PAUSED;
    i.presentCv.notify_all();
}

void AVPlayer::stop() {
    Impl& i = *d;
    if (!isOpen()) return;
    // Pauses, seeks to 0 and then marks the player stopped; clearing endAfterSeek keeps that seek
    // from sending an end.
    pause();
    seek(0);
    std::unique_lock lk(i.m);
    i.state = PlayerState::STOPPED;
    i.endAfterSeek = false;
    if (i.music) {
        lk.unlock();
        i.audio->pauseMusic();
    }
}

PlayerState AVPlayer::state() const {
    std::lock_guard lock(d->m);
    return d->state;
}

double AVPlayer::position() const {
    Impl& i = *d;
    std::unique_lock lk(i.m);
    if (i.music) {
        // For music: the mixer's position once started, otherwise musicStart. It is also
        // musicStart when the mixer gives no position.
        const bool started = i.state != PlayerState::STOPPED || i.endSent;
        const double start = i.musicStart;
        lk.unlock();
        const double p = started ? i.audio->musicPosition() : -1;
        return p >= 0 ? p : start;
    }
    // Never below 0.
    return std::max(0.0, i.clockLocked());
}

std::int64_t AVPlayer::currentTime() const { return toMediaTime(position()); }

bool AVPlayer::seek(double seconds) {
    Impl& i = *d;
    std::unique_lock lk(i.m);
    if (!i.opened && !i.opening) return false;
    // Negative targets become 0. For music the target is only remembered unless the mixer is
    // playing or paused.
    seconds = std::max(0.0, seconds);
    if (i.music) {
        i.musicStart = seconds;
        const bool playing = i.state != PlayerState::STOPPED;
        lk.unlock();
        return !playing || i.audio->seekMusic(seconds);
    }
    // A new serial makes every queued picture and chunk stale. The queues and end times are
    // cleared, the clock moves to the target at once, and the read thread is woken to seek.
    ++i.serial;
    i.seekTarget = seconds;
    i.frames.clear();
    i.chunks.clear();
    i.chunkSeconds = 0;
    i.eof = false;
    i.lastFrameEnd = i.lastSoundEnd = 0;
    i.anchorPos = seconds;
    i.anchorTick = Impl::tick();
    i.soundPos = seconds;
    i.soundTick = i.anchorTick;
    i.soundStarted = false;
    i.shownThisSerial = false;
    i.endSent = false;
    i.endAfterSeek = true;
    ++i.readWake;
    i.readCv.notify_all();
    i.presentCv.notify_all();
    return true;
}

double AVPlayer::duration() const {
    std::lock_guard lock(d->m);
    return d->durationSec;
}

int AVPlayer::videoWidth() const {
    std::lock_guard lock(d->m);
    // Display width from the sample aspect: 720 with 16/15 gives 768.
    if (d->width <= 0 || d->height <= 0) return 0;
    return static_cast<int>(std::lround(d->width * av_q2d(d->aspect)));
}

int AVPlayer::videoHeight() const {
    std::lock_guard lock(d->m);
    return d->height;
}

bool AVPlayer::hasVideo() const {
    std::lock_guard lock(d->m);
    return d->vIdx >= 0;
}

bool AVPlayer::hasSound() const {
    std::lock_guard lock(d->m);
    return d->aIdx >= 0 || d->music;
}

void AVPlayer::setSpeedHundredths(int hundredths) {
    // Values below 1 are ignored. The clock is re-anchored so the position does not jump; the
    // filter follows from the next decoded picture.
    if (hundredths < 1) return;
    Impl& i = *d;
    std::lock_guard lock(i.m);
    if (hundredths == i.wantHundredths) return;
    i.anchorPos = i.clockLocked();
    i.anchorTick = Impl::tick();
    i.wantHundredths = hundredths;
    i.presentCv.notify_all();
}

int AVPlayer::speedHundredths() const {
    std::lock_guard lock(d->m);
    return d->wantHundredths;
}

std::string AVPlayer::speedFilter() const {
    std::lock_guard lock(d->m);
    // Empty at 100, otherwise the filter text for the current speed.
    return d->wantHundredths == 100 ? std::string() : speedFilterText(d->wantHundredths);
}

void AVPlayer::setPictureTarget(const PictureTarget& target) {
    std::lock_guard lock(d->m);
    // An equal target changes nothing; a new one makes the presenter deliver the last picture
    // again.
    if (d->target == target) return;
    d->target = target;
    d->targetChanged = true;
    d->presentCv.notify_all();
}

PictureTarget AVPlayer::pictureTarget() const {
    std::lock_guard lock(d->m);
    return d->target;
}

bool AVPlayer::waitForDueFrame(int timeoutMs) {
    Impl& i = *d;
    std::unique_lock lk(i.m);
    // Wakes the presenter, then waits until caughtUpLocked holds or the time is up; the presenter
    // notifies doneCv on each pass.
    i.presentCv.notify_all();
    return i.doneCv.wait_for(lk, std::chrono::milliseconds(timeoutMs), [&i] { return i.caughtUpLocked(); });
}

PlayerStats AVPlayer::stats() const {
    std::lock_guard lock(d->m);
    PlayerStats s;
    s.presented = d->presented;
    s.late = d->late;
    s.queuedFrames = d->frames.size();
    s.queuedSoundSeconds = d->chunkSeconds;
    s.shownTime = d->shownTime;
    return s;
}

}  // namespace media
