// Movie decoding with libavformat, libavcodec, libswscale and libswresample.
//
// A movie file is outside input. It is read only through our own I/O context over the file the
// search path gives (never by FFmpeg's protocols), only the container formats of movies are
// probed, and a format that wants to open further files (playlists, references) is refused.
// Pictures are converted into a buffer of our own and copied out row by row, so a picture of any
// size never writes past what the caller asked for.
#include "kuv/movie/decoder.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/file.h"

namespace kuv::movie {
namespace {

constexpr int kIoBufferBytes = 32768;
constexpr int64_t kMaxPixels = int64_t{kMaxSide} * kMaxSide;
constexpr int kOutputRate = 48000;
// The container formats a movie may come in.
constexpr const char* kFormats = "mpeg,mpegts,mpegvideo,asf,avi,mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,ogg,nut,m4v";

std::string av_error_text(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// FFmpeg's own messages would go to stderr; the platform logs its own line instead.
void quiet_ffmpeg() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// The entry the search path gave: a descriptor and the entry's place in it.
struct Source {
  int fd = -1;
  int64_t base = 0;
  int64_t size = 0;
  int64_t pos = 0;
};

int read_packet(void* opaque, uint8_t* buf, int len) {
  Source* s = static_cast<Source*>(opaque);
  const int64_t left = s->size - s->pos;
  if (left <= 0) return AVERROR_EOF;
  const size_t want = static_cast<size_t>(std::min<int64_t>(len, left));
  const ssize_t n = ::pread(s->fd, buf, want, static_cast<off_t>(s->base + s->pos));
  if (n <= 0) return n == 0 ? AVERROR_EOF : AVERROR(EIO);
  s->pos += n;
  return static_cast<int>(n);
}

int64_t seek(void* opaque, int64_t offset, int whence) {
  Source* s = static_cast<Source*>(opaque);
  int64_t to;
  switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: return s->size;
    case SEEK_SET: to = offset; break;
    case SEEK_CUR: to = s->pos + offset; break;
    case SEEK_END: to = s->size + offset; break;
    default: return AVERROR(EINVAL);
  }
  if (to < 0 || to > s->size) return AVERROR(EINVAL);
  s->pos = to;
  return to;
}

// Formats that name other files (playlists, segment lists) get nothing.
int refuse_open(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

}  // namespace

// An opened container: our I/O context, the format context and the source under them.
struct Input {
  Source source;
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;

  ~Input() {
    if (format) avformat_close_input(&format);
    if (io) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
    if (source.fd >= 0) ::close(source.fd);
  }

  // 1 opened, -1 absent, 0 refused (ERROR says why).
  int open(const std::string& name, std::string& error) {
    quiet_ffmpeg();
    uint32_t info[3] = {};
    source.fd = KuvFileCreate(name.c_str(), info);
    if (source.fd < 0) return -1;
    source.base = info[0];
    source.size = info[2];
    uint8_t* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
    if (!buffer) return error = "out of memory", 0;
    io = avio_alloc_context(buffer, kIoBufferBytes, 0, &source, read_packet, nullptr, seek);
    if (!io) {
      av_free(buffer);
      return error = "out of memory", 0;
    }
    format = avformat_alloc_context();
    if (!format) return error = "out of memory", 0;
    format->pb = io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    format->io_open = refuse_open;
    format->format_whitelist = av_strdup(kFormats);
    int rc = avformat_open_input(&format, "", nullptr, nullptr);
    if (rc < 0) return error = "not a movie (" + av_error_text(rc) + ")", 0;  // format is freed
    rc = avformat_find_stream_info(format, nullptr);
    if (rc < 0) return error = "no stream information (" + av_error_text(rc) + ")", 0;
    return 1;
  }
};

// A decoder of one stream of an input.
struct Stream {
  int index = -1;
  AVCodecContext* codec = nullptr;
  ~Stream() { avcodec_free_context(&codec); }

  // Opens the best stream of TYPE: false with ERROR when there is none or it cannot be decoded.
  bool open(AVFormatContext* format, AVMediaType type, std::string& error) {
    const AVCodec* decoder = nullptr;
    const char* kind = av_get_media_type_string(type);
    index = av_find_best_stream(format, type, -1, -1, &decoder, 0);
    if (index == AVERROR_DECODER_NOT_FOUND) {
      const int any = av_find_best_stream(format, type, -1, -1, nullptr, 0);
      const char* codec_name = any >= 0 ? avcodec_get_name(format->streams[any]->codecpar->codec_id) : "unknown";
      return error = std::string("no decoder for the ") + kind + " codec " + codec_name, false;
    }
    if (index < 0 || !decoder) return error = std::string("no ") + kind + " stream", false;
    codec = avcodec_alloc_context3(decoder);
    if (!codec) return error = "out of memory", false;
    int rc = avcodec_parameters_to_context(codec, format->streams[index]->codecpar);
    codec->thread_count = 1;
    if (rc >= 0) rc = avcodec_open2(codec, decoder, nullptr);
    if (rc < 0) return error = "cannot decode (" + av_error_text(rc) + ")", false;
    return true;
  }
};

// Receives the next frame of STREAM, reading packets as needed: false at the end.
bool receive(AVFormatContext* format, Stream& stream, AVPacket* packet, AVFrame* frame, bool& flushed) {
  for (;;) {
    const int rc = avcodec_receive_frame(stream.codec, frame);
    if (rc == 0) return true;
    if (rc != AVERROR(EAGAIN) || flushed) return false;
    const int read = av_read_frame(format, packet);
    if (read < 0) {
      avcodec_send_packet(stream.codec, nullptr);
      flushed = true;
      continue;
    }
    // A damaged packet is passed over; the decoder goes on with the next one.
    if (packet->stream_index == stream.index) avcodec_send_packet(stream.codec, packet);
    av_packet_unref(packet);
  }
}

struct Decoder::State {
  Input input;
  Stream video;
  AVPacket* packet = av_packet_alloc();
  AVFrame* ahead = av_frame_alloc();
  AVFrame* current = av_frame_alloc();
  bool flushed = false;
  SwsContext* scaler = nullptr;
  uint8_t* planes[4] = {};
  int lines[4] = {};
  int scaled_w = 0, scaled_h = 0;
  // What the scaler was last told (the colours and the conversion they were told for).
  std::array<int, 7> colours_told = {-1};

  void set_colours(const AVFrame& f, int w, int h);

  ~State() {
    av_packet_free(&packet);
    av_frame_free(&ahead);
    av_frame_free(&current);
    sws_freeContext(scaler);
    av_freep(&planes[0]);
  }
};

namespace {

// The YUV matrix of picture F as libswscale names it: the one the stream gives, else BT.709 for
// pictures of HD size and BT.601 for smaller ones (what encoders assume when they say nothing).
int colour_matrix(const AVFrame& f) {
  switch (f.colorspace) {
    case AVCOL_SPC_BT709: return SWS_CS_ITU709;
    case AVCOL_SPC_FCC: return SWS_CS_FCC;
    case AVCOL_SPC_SMPTE240M: return SWS_CS_SMPTE240M;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return SWS_CS_BT2020;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M: return SWS_CS_ITU601;
    default: return f.height >= 720 || f.width >= 1280 ? SWS_CS_ITU709 : SWS_CS_ITU601;
  }
}

bool full_range(const AVFrame& f) {
  switch (f.format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P: return true;
    default: return f.color_range == AVCOL_RANGE_JPEG;
  }
}

}  // namespace

// Tells the scaler the range and matrix of a YUV picture (left to its defaults, full-range
// pictures from phones and cameras would come out washed out, HD colours slightly off).
void Decoder::State::set_colours(const AVFrame& f, int w, int h) {
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f.format));
  if (!d || (d->flags & AV_PIX_FMT_FLAG_RGB) || d->nb_components < 3) return;
  // The details are told once per conversion: telling them rebuilds the scaler's tables.
  const int matrix = colour_matrix(f);
  const std::array<int, 7> told = {matrix, full_range(f) ? 1 : 0, f.format, f.width, f.height, w, h};
  if (told == colours_told) return;
  colours_told = told;
  sws_setColorspaceDetails(scaler, sws_getCoefficients(matrix), full_range(f) ? 1 : 0, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0,
                           1 << 16, 1 << 16);
}

Decoder::Decoder() : s_(std::make_unique<State>()) {}
Decoder::~Decoder() = default;

int Decoder::open(const std::string& name, std::string& error) {
  if (!s_->packet || !s_->ahead || !s_->current) return error = "out of memory", 0;
  const int opened = s_->input.open(name, error);
  if (opened <= 0) return opened;
  AVFormatContext* format = s_->input.format;
  if (!s_->video.open(format, AVMEDIA_TYPE_VIDEO, error)) return 0;
  AVStream* stream = format->streams[s_->video.index];
  const int w = stream->codecpar->width, h = stream->codecpar->height;
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide || int64_t{w} * h > kMaxPixels)
    return error = "picture size " + std::to_string(w) + " x " + std::to_string(h) + " refused", 0;
  width_ = w;
  height_ = h;
  const AVRational rate = av_guess_frame_rate(format, stream, nullptr);
  frame_us_ = rate.num > 0 && rate.den > 0 ? av_rescale(1000000, rate.den, rate.num) : 33333;
  frame_us_ = std::clamp<int64_t>(frame_us_, 1000, 1000000);
  // Only the video stream's packets are needed here.
  for (unsigned i = 0; i < format->nb_streams; ++i)
    if (static_cast<int>(i) != s_->video.index) format->streams[i]->discard = AVDISCARD_ALL;
  return 1;
}

bool Decoder::next() {
  State& s = *s_;
  av_frame_unref(s.ahead);
  if (!receive(s.input.format, s.video, s.packet, s.ahead, s.flushed)) return false;
  if (s.ahead->width <= 0 || s.ahead->height <= 0 || s.ahead->width > kMaxSide || s.ahead->height > kMaxSide)
    return false;
  const int64_t pts = s.ahead->best_effort_timestamp;
  const int64_t index = next_index_ + 1;
  int64_t time = next_time_us_ + frame_us_;
  if (pts != AV_NOPTS_VALUE) {
    if (!have_first_pts_) first_pts_ = pts, have_first_pts_ = true;
    const AVRational base = s.input.format->streams[s.video.index]->time_base;
    time = av_rescale_q(pts - first_pts_, base, AVRational{1, 1000000});
  }
  if (index == 0) time = 0;
  // Pictures never go back in time.
  if (index > 0 && time <= next_time_us_) time = next_time_us_ + 1;
  next_index_ = index;
  next_time_us_ = time;
  return true;
}

void Decoder::promote() {
  av_frame_unref(s_->current);
  av_frame_move_ref(s_->current, s_->ahead);
}

bool Decoder::picture(int w, int h, std::vector<uint32_t>& out) {
  State& s = *s_;
  const AVFrame* f = s.current;
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide || f->width <= 0 || f->height <= 0 || !f->data[0])
    return false;
  s.scaler = sws_getCachedContext(s.scaler, f->width, f->height, static_cast<AVPixelFormat>(f->format), w, h,
                                  AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!s.scaler) return false;
  s.set_colours(*f, w, h);
  if (s.scaled_w != w || s.scaled_h != h) {
    av_freep(&s.planes[0]);
    s.scaled_w = s.scaled_h = 0;
    if (av_image_alloc(s.planes, s.lines, w, h, AV_PIX_FMT_BGRA, 64) < 0) return false;
    s.scaled_w = w;
    s.scaled_h = h;
  }
  if (sws_scale(s.scaler, f->data, f->linesize, 0, f->height, s.planes, s.lines) != h) return false;
  out.resize(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    std::memcpy(out.data() + static_cast<size_t>(y) * w, s.planes[0] + static_cast<size_t>(y) * s.lines[0],
                static_cast<size_t>(w) * 4);
  return true;
}

namespace {

// Converts decoded audio frames to 16-bit stereo at 48 kHz. It is set up from the frames
// themselves, not from the stream's header, and again whenever they change (a header may say
// less than the frames carry, and joined streams change rate or channels on the way).
class Resampler {
 public:
  ~Resampler() { swr_free(&swr_); }
  // Converts FRAME (null: what is still buffered) and appends to OUT; false past LIMIT frames or
  // when FRAME cannot be converted.
  bool convert(const AVFrame* frame, std::vector<int16_t>& out, size_t limit) {
    if (frame && !same_input(*frame)) {
      if (swr_ && !convert(nullptr, out, limit)) return false;
      if (!open(*frame)) return false;
    }
    if (!swr_) return true;
    const int in_count = frame ? frame->nb_samples : 0;
    const int room = swr_get_out_samples(swr_, in_count);
    if (room < 0) return false;
    const size_t at = out.size();
    if (at / 2 + static_cast<size_t>(room) > limit) return false;
    out.resize(at + static_cast<size_t>(room) * 2);
    uint8_t* dst = reinterpret_cast<uint8_t*>(out.data() + at);
    const int got = swr_convert(swr_, &dst, room, frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr,
                                in_count);
    out.resize(at + static_cast<size_t>(std::max(got, 0)) * 2);
    return got >= 0;
  }

 private:
  bool same_input(const AVFrame& f) const {
    return swr_ && f.format == format_ && f.sample_rate == rate_ && f.ch_layout.nb_channels == channels_;
  }

  bool open(const AVFrame& f) {
    swr_free(&swr_);
    format_ = f.format;
    rate_ = f.sample_rate;
    channels_ = f.ch_layout.nb_channels;
    if (rate_ <= 0 || channels_ <= 0 || channels_ > 64) return false;
    AVChannelLayout in;
    if (f.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
      av_channel_layout_default(&in, channels_);
    else if (av_channel_layout_copy(&in, &f.ch_layout) < 0)
      return false;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    int rc = swr_alloc_set_opts2(&swr_, &stereo, AV_SAMPLE_FMT_S16, kOutputRate, &in,
                                 static_cast<AVSampleFormat>(format_), rate_, 0, nullptr);
    av_channel_layout_uninit(&in);
    // Mono goes to both sides at its full level, as the mixer plays a mono sound file.
    const double both[2] = {1.0, 1.0};
    if (rc >= 0 && channels_ == 1) rc = swr_set_matrix(swr_, both, 1);
    if (rc < 0 || swr_init(swr_) < 0) {
      swr_free(&swr_);
      return false;
    }
    return true;
  }

  SwrContext* swr_ = nullptr;
  int format_ = -1, rate_ = 0, channels_ = 0;
};

// The first time of stream INDEX of FORMAT in microseconds, AV_NOPTS_VALUE when unknown.
int64_t stream_start_us(const AVFormatContext* format, int index) {
  if (index < 0) return AV_NOPTS_VALUE;
  const AVStream* stream = format->streams[index];
  if (stream->start_time == AV_NOPTS_VALUE) return AV_NOPTS_VALUE;
  return av_rescale_q(stream->start_time, stream->time_base, AVRational{1, 1000000});
}

// Lines the track up with the first picture: the part before it is cut, silence is put before
// a track that begins after it. The pictures' times count from their first one, the track's
// samples from its start, so the two only agree when they start together.
void align_to_video(std::vector<int16_t>& samples, int64_t audio_start_us, int64_t video_start_us, size_t limit) {
  if (audio_start_us == AV_NOPTS_VALUE || video_start_us == AV_NOPTS_VALUE || samples.empty()) return;
  const int64_t gap_frames = av_rescale(audio_start_us - video_start_us, kOutputRate, 1000000);
  if (gap_frames < 0) {
    const size_t cut = std::min(samples.size(), static_cast<size_t>(-gap_frames) * 2);
    samples.erase(samples.begin(), samples.begin() + static_cast<ptrdiff_t>(cut));
  } else if (gap_frames > 0) {
    const size_t room = limit > samples.size() / 2 ? limit - samples.size() / 2 : 0;
    const size_t pad = std::min(room, static_cast<size_t>(gap_frames));
    samples.insert(samples.begin(), pad * 2, int16_t{0});
  }
}

}  // namespace

bool decode_movie_audio(const std::string& name, audio::Pcm& out) {
  out = audio::Pcm{};
  std::string error;
  Input input;
  if (input.open(name, error) <= 0) return false;
  Stream stream;
  if (!stream.open(input.format, AVMEDIA_TYPE_AUDIO, error)) return false;
  const int video = av_find_best_stream(input.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const int64_t video_start_us = stream_start_us(input.format, video);
  for (unsigned i = 0; i < input.format->nb_streams; ++i)
    if (static_cast<int>(i) != stream.index) input.format->streams[i]->discard = AVDISCARD_ALL;
  const AVRational base = input.format->streams[stream.index]->time_base;
  Resampler resampler;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  bool flushed = false, ok = packet && frame;
  int64_t audio_start_us = AV_NOPTS_VALUE;
  while (ok && receive(input.format, stream, packet, frame, flushed)) {
    if (audio_start_us == AV_NOPTS_VALUE && frame->best_effort_timestamp != AV_NOPTS_VALUE)
      audio_start_us = av_rescale_q(frame->best_effort_timestamp, base, AVRational{1, 1000000});
    ok = resampler.convert(frame, out.samples, audio::kMaxFrames);
    av_frame_unref(frame);
  }
  if (ok) resampler.convert(nullptr, out.samples, audio::kMaxFrames);
  av_packet_free(&packet);
  av_frame_free(&frame);
  align_to_video(out.samples, audio_start_us, video_start_us, audio::kMaxFrames);
  out.rate = kOutputRate;
  out.channels = 2;
  // A track longer than the mixer takes plays as far as it was decoded.
  return !out.samples.empty();
}

}  // namespace kuv::movie
