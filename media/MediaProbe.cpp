/*
 * Opens a file or web address with FFmpeg, limited to the whitelisted demuxers and protocols, and
 * reads its stream information. It fills a ProbeResult with the format name, the duration, one
 * StreamInfo per stream and a flag for an index that points past the end of the file. After a
 * successful open, every return path closes the format context.
 */
#include "media/MediaProbe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "media/MediaSources.h"

namespace media {

ProbeResult probeMedia(const std::string& file) {
    ProbeResult info;
    AVDictionary* opts = nullptr;
    const bool web = isWebMedia(file);
    // The whitelists are passed as open options, so a container that refers to other files or
    // protocols cannot make the demuxer open them.
    av_dict_set(&opts, "format_whitelist", kFormatWhitelist, 0);
    av_dict_set(&opts, "protocol_whitelist", web ? kWebProtocols : kFileProtocols, 0);
    // Only web addresses get certificate verification; local files use the file protocol alone.
    if (web) av_dict_set(&opts, "tls_verify", "1", 0);
    AVFormatContext* fmt = nullptr;
    int ret = avformat_open_input(&fmt, mediaUrl(file).c_str(), nullptr, &opts);
    // avformat_open_input consumes the options it recognises and leaves the rest in the
    // dictionary, so freeing it here releases both.
    av_dict_free(&opts);
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    // On failure avformat_open_input frees the context itself and sets it to null, so nothing is
    // closed on this path.
    if (ret < 0) {
        av_strerror(ret, text, sizeof text);
        info.error = text;
        return info;
    }
    ret = avformat_find_stream_info(fmt, nullptr);
    if (ret < 0) {
        av_strerror(ret, text, sizeof text);
        info.error = text;
        avformat_close_input(&fmt);
        return info;
    }
    info.ok = true;
    info.format = fmt->iformat->name;
    // FFmpeg's duration is in AV_TIME_BASE units (microseconds), so 90500000 gives 90.5 s. An
    // unknown or non-positive duration leaves 0.
    if (fmt->duration != AV_NOPTS_VALUE && fmt->duration > 0)
        info.duration = static_cast<double>(fmt->duration) / AV_TIME_BASE;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVStream* st = fmt->streams[i];
        const AVCodecParameters* par = st->codecpar;
        StreamInfo s;
        s.codec = avcodec_get_name(par->codec_id);
        if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
            s.kind = "video";
            s.width = par->width;
            s.height = par->height;
            // The const_cast is needed only because the call takes a non-const stream. A rate
            // without a positive numerator and denominator leaves fps at 0.
            const AVRational rate = av_guess_frame_rate(fmt, const_cast<AVStream*>(st), nullptr);
            if (rate.num > 0 && rate.den > 0) s.fps = av_q2d(rate);
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
            s.kind = "audio";
            s.sampleRate = par->sample_rate;
            s.channels = par->ch_layout.nb_channels;
        } else {
            s.kind = "other";
        }
        info.streams.push_back(s);
        // The last index entry's byte position plus its size is compared with the file size. An
        // entry at 9000000 with size 50000 in a 9020000-byte file ends past the end, so truncated
        // is set.
        const int entries = avformat_index_get_entries_count(st);
        if (entries > 0 && fmt->pb) {
            const AVIndexEntry* last = avformat_index_get_entry(const_cast<AVStream*>(st), entries - 1);
            const std::int64_t size = avio_size(fmt->pb);
            // avio_size returns a negative value when the size is unknown, and that case is
            // skipped, as are streams without an index or an I/O context.
            if (last && size > 0 && last->pos + last->size > size) info.truncated = true;
        }
    }
    avformat_close_input(&fmt);
    return info;
}

}  // namespace media
